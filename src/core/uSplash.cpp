#include "core/uSplash.h"

#include "core/uFunString.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

TfSplash *fSplash = nullptr;

TfSplash::TfSplash(QWidget *parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("fSplash"));
  setWindowTitle(QStringLiteral("About"));
  setFixedSize(420, 260);
  setStyleSheet(QStringLiteral("TfSplash { background: white; border: 1px solid #00548a; }"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 12);

  auto *faixa = new QLabel(this);
  faixa->setObjectName(QStringLiteral("imgLogo"));
  faixa->setFixedHeight(56);
  faixa->setStyleSheet(QStringLiteral("background: #0054a8; color: white; font-size: 26px; font-weight: bold;"));
  faixa->setText(QStringLiteral("  VOKe"));
  layout->addWidget(faixa);

  auto *titulo = new QLabel(QStringLiteral("Atestado de Intervenção Técnica em ECF"), this);
  titulo->setObjectName(QStringLiteral("labTitulo"));
  titulo->setAlignment(Qt::AlignCenter);
  titulo->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: bold; color: #00548a;"));
  layout->addWidget(titulo);

  auto *imagem = new QLabel(this);
  imagem->setObjectName(QStringLiteral("imgFundo"));
  imagem->setStyleSheet(
      QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #93c9ff, stop:1 #ffffff);"));
  imagem->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  layout->addWidget(imagem, 1);

  labVersao = new QLabel(this);
  labVersao->setObjectName(QStringLiteral("labVersao"));
  labVersao->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  labVersao->setContentsMargins(0, 0, 12, 0);
  layout->addWidget(labVersao);

  if (QScreen *s = QGuiApplication::primaryScreen())
    move(s->availableGeometry().center() - rect().center());
}

TfSplash::~TfSplash() {
  if (fSplash == this)
    fSplash = nullptr;
}

void TfSplash::showEvent(QShowEvent *e) {
  labVersao->setText(QStringLiteral("Versao: ") + VersaoDoExecutavel());
  QWidget::showEvent(e);
}

void LiberaSplash() {
  if (fSplash) {
    TfSplash *s = fSplash;
    fSplash = nullptr;
    s->hide();
    s->deleteLater();
  }
}
