#include "core/uDefineResolucaoVideo.h"

#include "core/uControles.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/StatusLine.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

TfDefineResolucaoVideo *fDefineResolucaoVideo = nullptr;

namespace {
// The primary screen's mode as the window system reports it.
bool ModoAtual(QSize *modo) {
  const QScreen *tela = QGuiApplication::primaryScreen();
  if (!tela)
    return false;
  *modo = tela->size() * tela->devicePixelRatio();
  return modo->isValid();
}

// Only the mode the screen already has can be "applied": changing it is the
// window system's business, not this program's.
bool AplicaModo(int largura, int altura) {
  QSize atual;
  if (!ModoAtual(&atual))
    return false;
  return atual == QSize(largura, altura);
}
} // namespace

TfDefineResolucaoVideo::TfDefineResolucaoVideo(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fDefineResolucaoVideo"));
  setWindowTitle(QStringLiteral("Configuração de Vídeo"));
  setFixedSize(500, 300);
  auto *layout = new QVBoxLayout(this);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  RadioGroup1 =
      new TRadioGroup(QStringLiteral("RadioGroup1"), QString(),
                      {QStringLiteral("1600 x 900"), QStringLiteral("1440 x 900"), QStringLiteral("1280 x 768"),
                       QStringLiteral("1024 x 768"), QStringLiteral("Valores originais  ")});
  PageControl1->addTab(RadioGroup1, QStringLiteral("Resoluções Sugeridas"));
  QSize atual;
  const QString modo = ModoAtual(&atual) ? QStringLiteral("\n\nResolução atual informada pelo sistema: %1 x %2.")
                                               .arg(atual.width())
                                               .arg(atual.height())
                                         : QString();
  Memo1 = new QLabel(QStringLiteral("A nova resolução depende dos recursos da placa de vídeo e do monitor, e a "
                                    "alteração pode não ser aceita.\n\nExperimente as resoluções sugeridas na ordem "
                                    "em que são apresentadas.") +
                         modo,
                     this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setWordWrap(true);
  Memo1->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  Memo1->setMargin(8);
  PageControl1->addTab(Memo1, QStringLiteral("Comentários"));
  layout->addWidget(PageControl1, 1);
  AdicionaBotoesConfirmacao(layout, this, btOK, QStringLiteral("btOK"), QStringLiteral("&OK"), true, true, btCancelar,
                            QStringLiteral("&Cancelar"));
  stMensagens = AdicionaLinhaDeMensagens(layout, this, QStringLiteral("Selecione uma resolução sugerida e clique OK"));

  connect(btOK, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
  connect(btCancelar, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
}

TfDefineResolucaoVideo::~TfDefineResolucaoVideo() {
  if (fDefineResolucaoVideo == this)
    fDefineResolucaoVideo = nullptr;
}

void TfDefineResolucaoVideo::done(int r) {
  if (r == QDialog::Accepted && RadioGroup1->ItemIndex() < 0) {
    Dialogs::instance().ShowMessage(QStringLiteral("Resolução não definida!"));
    return;
  }
  QDialog::done(r);
}

bool TfDefineResolucaoVideo::TrocaResolucao(qint16 X, qint16 Y, qint16, qint16) {
  // A mode the window system does not take is this routine's failure: the
  // user is told, as when the change itself breaks.
  bool aplicado = false;
  try {
    aplicado = AplicaModo(X, Y);
  } catch (const std::exception &) {
    aplicado = false;
  }
  if (!aplicado)
    Dialogs::instance().ShowMessage(
        QStringLiteral("Resolução não pode ser reconfigurada com base nos recursos da placa deste monitor de vídeo!"));
  return aplicado;
}

bool TfDefineResolucaoVideo::VoltaResolucao(qint16 a, qint16 b) {
  try {
    return AplicaModo(a, b);
  } catch (const std::exception &) {
    logDropped("volta da resolução anterior");
    return false;
  }
}
