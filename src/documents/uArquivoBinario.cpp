#include "documents/uArquivoBinario.h"

#include "core/SqlQuote.h"
#include "core/uAplicativo.h"
#include "core/uControles.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uLoginServicos.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/remote/ServerConnection.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/RegraDoEsc.h"
#include "platform/ui/StatusLine.h"

#include <QAbstractButton>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QShowEvent>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TfArquivoBinario *fArquivoBinario = nullptr;

namespace {
const QString kSecao = QStringLiteral("PATH");
const QString kChave = QStringLiteral("PathArqMF");
} // namespace

QString DicaDoArquivoMF() { return QStringLiteral("Informe o local do arquivo de Memória Fiscal"); }

QString RegraDoArquivoMF(const QString &nome, const QString &serie, qint64 tamanho, const QString &emailSuporte) {
  const QString S = serie.trimmed();
  const qsizetype L = S.size();
  if (QFileInfo(nome).suffix().toUpper() != QLatin1String("MF") || !nome.contains(u'.'))
    return QStringLiteral("Extensão do arquivo não corresponde ao padrão esperado (.MF)");
  if (nome.left(L) != S)
    return QStringLiteral("Nome do arquivo deve iniciar com o número do ECF (") + serie + u')';
  if (nome.size() != L + 19) {
    QString m = QStringLiteral("Tamanho do nome do arquivo (") + QString::number(nome.size()) +
                QStringLiteral(") não corresponde ao tamanho esperado para este ECF (") + QString::number(L + 19) +
                QStringLiteral(")!");
    const qsizetype branco = nome.indexOf(u' ');
    if (branco >= 0)
      m += QStringLiteral(
               "\nHá espaço(s) no nome do arquivo que devem ser removidos.\nPrimeira ocorrência na posição ") +
           QString::number(branco + 1);
    return m;
  }
  if (tamanho > kTamanhoMaximoMF)
    return QStringLiteral("Tamanho do arquivo excede o tamanho máximo esperado de 10 mb!\nContate o suporte ") +
           emailSuporte + QStringLiteral(" para orientações");
  if (tamanho <= 0)
    return QStringLiteral("Tamanho do arquivo inválido (sem conteúdo?...)!");
  return QString();
}

TfArquivoBinario::TfArquivoBinario(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fArquivoBinario"));
  if (!fArquivoBinario)
    fArquivoBinario = this;
  setWindowTitle(QStringLiteral("Formulário para indicação do arquivo de conteúdo da Memória Fiscal do ECF"));
  setFixedSize(530, 300);

  auto *layout = new QVBoxLayout(this);
  auto *barra = new QToolBar(this);
  barra->setObjectName(QStringLiteral("ToolBar1"));
  btLocalizarArquivo =
      AdicionaBotaoDaBarra(barra, QStringLiteral("btLocalizarArquivo"), QStringLiteral("Localizar Arquivo    "));
  btConfirmar = AdicionaBotaoDaBarra(barra, QStringLiteral("btConfirmar"), QStringLiteral("&Con&firmar    "));
  btCancelar = AdicionaBotaoDaBarra(barra, QStringLiteral("btCancelar"), QStringLiteral("&Cancelar    "));
  layout->addWidget(barra);

  gbDiretorioOrigem = new QGroupBox(QStringLiteral("Diretório de origem: "), this);
  gbDiretorioOrigem->setObjectName(QStringLiteral("gbDiretorioOrigem"));
  auto *l1 = new QVBoxLayout(gbDiretorioOrigem);
  Memo1 = new QTextEdit(gbDiretorioOrigem);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setReadOnly(true);
  l1->addWidget(Memo1);
  layout->addWidget(gbDiretorioOrigem, 1);

  const auto grupo = [this, layout](QGroupBox *&gb, QLabel *&st, const char *nome, const char *nomeSt,
                                    const QString &titulo) {
    gb = new QGroupBox(titulo, this);
    gb->setObjectName(QString::fromLatin1(nome));
    auto *l = new QVBoxLayout(gb);
    st = new QLabel(gb);
    st->setObjectName(QString::fromLatin1(nomeSt));
    st->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->addWidget(st);
    layout->addWidget(gb);
  };
  grupo(gbNomeArq, stNomeArq, "gbNomeArq", "stNomeArq", QStringLiteral("Nome do arquivo: "));
  grupo(gbTamanhoArq, stTamanhoArq, "gbTamanhoArq", "stTamanhoArq", QStringLiteral("Tamanho: "));

  stMensagens = new StatusLine(this);
  stMensagens->setObjectName(QStringLiteral("stMensagens"));
  stMensagens->setAlignment(Qt::AlignCenter);
  stMensagens->setBackground(QColor(255, 255, 0));
  layout->addWidget(stMensagens);
  // The first step's hint, while the focus is on it: once a file is chosen
  // the focus goes on to "Confirmar", and the hint with it.
  stMensagens->setHints([this](const QWidget *w) { return w == btLocalizarArquivo ? DicaDoArquivoMF() : QString(); });

  cdsConsulta = new ClientDataSet(this, QStringLiteral("cdsConsulta"));
  cdsConsulta->setObjectName(QStringLiteral("cdsConsulta"));
  cdsConsulta->ProviderName = QStringLiteral("dspConsulta2");

  connect(btLocalizarArquivo, &QToolButton::clicked, this, [this] { btLocalizarArquivoClick(); });
  connect(btConfirmar, &QToolButton::clicked, this, [this] { done(QDialog::Accepted); });
  RegraDoEsc::respondeAoEsc(btCancelar);
  connect(btCancelar, &QToolButton::clicked, this, [this] { done(QDialog::Rejected); });
  TeclasDosBotoesMF(btConfirmar);
}

TfArquivoBinario::~TfArquivoBinario() {
  if (fArquivoBinario == this)
    fArquivoBinario = nullptr;
}

void TfArquivoBinario::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  if (!e->spontaneous())
    FormShow();
}

void TfArquivoBinario::changeEvent(QEvent *e) {
  QDialog::changeEvent(e);
  if (e->type() == QEvent::ActivationChange && isActiveWindow())
    FormActivate();
}

void TfArquivoBinario::keyPressEvent(QKeyEvent *e) {
  if (!ReturnNoFormularioMF(this, e, btConfirmar))
    QDialog::keyPressEvent(e);
}

void TfArquivoBinario::FormShow() { stMensagens->showHint(DicaDoArquivoMF()); }

void TfArquivoBinario::FormActivate() { btConfirmar->setEnabled(true); }

void TfArquivoBinario::btLocalizarArquivoClick() {
  // A file chosen, the next step is to confirm it.
  if (!EscolheArquivoMF(this, OpenDialogBinario, Memo1, stNomeArq, stTamanhoArq).isEmpty())
    btConfirmar->setFocus(Qt::OtherFocusReason);
}

void TfArquivoBinario::Limpa() {
  Memo1->clear();
  stNomeArq->clear();
  stTamanhoArq->clear();
}

bool TfArquivoBinario::FormCloseQuery() {
  const QString arquivo = OpenDialogBinario.FileName;
  LembraPastaDoArquivoMF(arquivo);
  const QString nome = QFileInfo(arquivo).fileName().trimmed();
  const qint64 tamanho = arquivo.isEmpty() ? -1 : TamanhoDoArquivo(arquivo);
  QString erro = RegraDoArquivoMF(nome, Serie, tamanho, Implantacao::EmailSuporte());
  // Stored names end in ".zib": a .MF name never meets one, which keeps a
  // file sent with an earlier certificate from being refused.
  if (erro.isEmpty())
    erro = ArquivoMFJaGravado(cdsConsulta, nome);
  if (!erro.isEmpty()) {
    Dialogs::instance().ShowMessage(erro);
    return false;
  }
  return true;
}

void TfArquivoBinario::done(int r) {
  if (r == QDialog::Accepted && !ConfirmaComBotaoDesligado(btConfirmar, [this] { return FormCloseQuery(); }))
    return;
  QDialog::done(r);
}

QString EscolheArquivoMF(QWidget *dono, TOpenDialogBinario &dialogo, QTextEdit *pasta, QLabel *nome,
                         QLabel *tamanho) {
  QString inicial = ConfigIni ? ConfigIni->ReadString(kSecao, kChave, PastaAplicativo) : PastaAplicativo;
  if (inicial.isEmpty())
    inicial = PastaAplicativo;
  dialogo.InitialDir = inicial;
  const QString arquivo = Dialogs::instance().OpenFileName(dono->windowTitle(), inicial, QString());
  if (arquivo.isEmpty())
    return arquivo;
  dialogo.FileName = arquivo;
  const QFileInfo info(arquivo);
  pasta->setPlainText(QDir::toNativeSeparators(info.absolutePath()));
  nome->setText(info.fileName());
  tamanho->setText(QString::number(TamanhoDoArquivo(arquivo)) + QStringLiteral(" bytes"));
  return arquivo;
}

void TeclasDosBotoesMF(QToolButton *confirmar) {
  // Set after the caption, whose first mark Qt would take instead.
  confirmar->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F));
}

bool ReturnNoFormularioMF(QWidget *form, QKeyEvent *e, QToolButton *confirmar) {
  if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter)
    return false;
  if ((e->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
    return false;
  auto *botao = qobject_cast<QAbstractButton *>(form->focusWidget());
  if (!botao || !botao->isVisible())
    botao = confirmar;
  if (botao->isEnabled())
    botao->click();
  e->accept();
  return true;
}

void LembraPastaDoArquivoMF(const QString &arquivo) {
  if (ConfigIni && !arquivo.isEmpty())
    ConfigIni->WriteString(kSecao, kChave, QFileInfo(arquivo).absolutePath() + u'/');
}

QString ArquivoMFJaGravado(ClientDataSet *cds, const QString &nomeGravado) {
  LimpaClientDataSet(cds);
  cds->setRemoteServer(dm ? dm->spc() : nullptr);
  cds->CommandText =
      QStringLiteral("SELECT ID_ATESTADO,NR_SERIE_EQUIPAMENTO FROM VAZORO.TBVOK_ARQ_MF WHERE NM_ARQUIVO=") +
      QuotedStr(nomeGravado);
  withConnection(cds->RemoteServer(), [cds] { cds->Open(); });
  QString erro;
  if (!cds->IsEmpty())
    erro = QStringLiteral("Este arquivo já se encontra na base de dados para\no atestado nº ") +
           cds->FieldByName(QStringLiteral("ID_ATESTADO"))->AsString() + QStringLiteral("\ne equipamento nº ") +
           cds->FieldByName(QStringLiteral("NR_SERIE_EQUIPAMENTO"))->AsString();
  cds->Close();
  return erro;
}

bool ConfirmaComBotaoDesligado(QToolButton *botao, const std::function<bool()> &checagens) {
  botao->setEnabled(false);
  bool pode = false;
  try {
    pode = checagens();
  } catch (...) {
    botao->setEnabled(true);
    throw;
  }
  botao->setEnabled(true);
  return pode;
}
