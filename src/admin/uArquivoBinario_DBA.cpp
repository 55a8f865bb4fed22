#include "admin/uArquivoBinario_DBA.h"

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
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/RegraDoEsc.h"
#include "platform/ui/StatusLine.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TfArquivoBinario_DBA *fArquivoBinario_DBA = nullptr;

namespace {

// The certificate number as the statements write it: 0-9 only, and it parses.
bool NumeroDoAtestado(const QString &texto, qint64 *numero) {
  if (!SoDigitos(texto))
    return false;
  bool ok = false;
  *numero = texto.toLongLong(&ok);
  return ok;
}
} // namespace

QString RecusaDoEnvioMF(const QString &atestado, const QString &serie, const QString &nomeArquivo, qint64 tamanho,
                        const QString &emailSuporte) {
  const QString numero = atestado.trimmed();
  qint64 n = 0;
  if (EstaEmBranco(numero))
    return QStringLiteral("Número do Atestado não informado!");
  if (!NumeroDoAtestado(numero, &n))
    return QStringLiteral("Número do Atestado deve conter somente dígitos!");
  if (EstaEmBranco(serie))
    return QStringLiteral("Número de fabricação do ECF não informado!");
  // The length as typed: a trailing blank counts here, and only here.
  if (serie.size() > 20)
    return QStringLiteral("Número do ECF excede o máximo de 20 caracteres!");
  return RegraDoArquivoMF(nomeArquivo.trimmed(), serie.trimmed(), tamanho, emailSuporte);
}

TfArquivoBinario_DBA::TfArquivoBinario_DBA(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fArquivoBinario_DBA"));
  if (!fArquivoBinario_DBA)
    fArquivoBinario_DBA = this;
  setWindowTitle(QStringLiteral("Formulário para envio do arquivo de conteúdo da Memória Fiscal do ECF"));
  setFixedSize(800, 400);

  auto *layout = new QVBoxLayout(this);
  const auto grupo = [this](QGroupBox *&gb, const char *nome, const QString &titulo) {
    gb = new QGroupBox(titulo, this);
    gb->setObjectName(QString::fromLatin1(nome));
    return new QVBoxLayout(gb);
  };
  const auto texto = [](QGroupBox *gb, QVBoxLayout *l, QLabel *&st, const char *nome) {
    st = new QLabel(gb);
    st->setObjectName(QString::fromLatin1(nome));
    st->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->addWidget(st);
  };
  const auto edicao = [](QGroupBox *gb, QVBoxLayout *l, QLineEdit *&e, const char *nome, int maximo) {
    e = new QLineEdit(gb);
    e->setObjectName(QString::fromLatin1(nome));
    e->setMaxLength(maximo);
    QPalette p = e->palette();
    p.setColor(QPalette::Base, QColor(255, 255, 0));
    p.setColor(QPalette::Text, Qt::black);
    e->setPalette(p);
    l->addWidget(e);
  };

  auto *l1 = grupo(gbDiretorio, "gbDiretorio", QStringLiteral("Diretório de origem: "));
  Memo1 = new QTextEdit(gbDiretorio);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setReadOnly(true);
  l1->addWidget(Memo1);
  layout->addWidget(gbDiretorio, 1);
  auto *l2 = grupo(gbNomeArq, "gbNomeArq", QStringLiteral("Nome do arquivo: "));
  texto(gbNomeArq, l2, stNomeArq, "stNomeArq");
  layout->addWidget(gbNomeArq);
  auto *l3 = grupo(gbTamanho, "gbTamanho", QStringLiteral("Tamanho: "));
  texto(gbTamanho, l3, stTamanhoArq, "stTamanhoArq");
  auto *pe = new QHBoxLayout;
  auto *la = grupo(gbAtestado, "gbAtestado", QStringLiteral("Número de referência do Atestado:"));
  edicao(gbAtestado, la, EditAtestado, "EditAtestado", 10);
  auto *lf = grupo(gbNrFabricacao, "gbNrFabricacao", QStringLiteral("Nr. Fabricação do ECF:"));
  // A few characters beyond the column, so that the length check can speak.
  edicao(gbNrFabricacao, lf, EditNrFabricacaoECF, "EditNrFabricacaoECF", 30);
  pe->addWidget(gbAtestado);
  pe->addWidget(gbNrFabricacao);
  l3->addLayout(pe);
  layout->addWidget(gbTamanho);

  auto *barra = new QToolBar(this);
  barra->setObjectName(QStringLiteral("ToolBar1"));
  btLocalizarArquivo =
      AdicionaBotaoDaBarra(barra, QStringLiteral("btLocalizarArquivo"), QStringLiteral("Localizar Arquivo"));
  btConfirmar = AdicionaBotaoDaBarra(barra, QStringLiteral("btConfirmar"), QStringLiteral("&Con&firmar"));
  btCancelar = AdicionaBotaoDaBarra(barra, QStringLiteral("btCancelar"), QStringLiteral("&Cancelar"));
  layout->addWidget(barra);

  stMensagens = new StatusLine(this);
  stMensagens->setObjectName(QStringLiteral("stMensagens"));
  stMensagens->setAlignment(Qt::AlignCenter);
  stMensagens->setBackground(QColor(255, 255, 0));
  layout->addWidget(stMensagens);
  stMensagens->setHints([this](const QWidget *w) { return w == btLocalizarArquivo ? DicaDoArquivoMF() : QString(); });

  cdsConsulta = new ClientDataSet(this, QStringLiteral("cdsConsulta"));
  cdsConsulta->setObjectName(QStringLiteral("cdsConsulta"));
  cdsConsulta->ProviderName = QStringLiteral("dspConsulta2");
  cdsBlobDBA = new ClientDataSet(this, QStringLiteral("cdsBlobDBA"));
  cdsBlobDBA->setObjectName(QStringLiteral("cdsBlobDBA"));
  cdsBlobDBA->ProviderName = QStringLiteral("dspArqMF");

  connect(btLocalizarArquivo, &QToolButton::clicked, this, [this] { btLocalizarArquivoClick(); });
  connect(btConfirmar, &QToolButton::clicked, this, [this] { done(QDialog::Accepted); });
  RegraDoEsc::respondeAoEsc(btCancelar);
  connect(btCancelar, &QToolButton::clicked, this, [this] { done(QDialog::Rejected); });
  TeclasDosBotoesMF(btConfirmar);
}

TfArquivoBinario_DBA::~TfArquivoBinario_DBA() {
  if (fArquivoBinario_DBA == this)
    fArquivoBinario_DBA = nullptr;
}

void TfArquivoBinario_DBA::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  if (!e->spontaneous())
    FormShow();
}

void TfArquivoBinario_DBA::changeEvent(QEvent *e) {
  QDialog::changeEvent(e);
  if (e->type() == QEvent::ActivationChange && isActiveWindow())
    FormActivate();
}

void TfArquivoBinario_DBA::keyPressEvent(QKeyEvent *e) {
  if (!ReturnNoFormularioMF(this, e, btConfirmar))
    QDialog::keyPressEvent(e);
}

void TfArquivoBinario_DBA::FormShow() {
  stMensagens->showHint(DicaDoArquivoMF());
}

void TfArquivoBinario_DBA::FormActivate() { btConfirmar->setEnabled(true); }

void TfArquivoBinario_DBA::btLocalizarArquivoClick() {
  if (!EscolheArquivoMF(this, OpenDialogBinario, Memo1, stNomeArq, stTamanhoArq).isEmpty())
    btConfirmar->setFocus(Qt::OtherFocusReason);
}

bool TfArquivoBinario_DBA::FormCloseQuery() {
  const QString arquivo = OpenDialogBinario.FileName;
  LembraPastaDoArquivoMF(arquivo);
  const QString nome = QFileInfo(arquivo).fileName().trimmed();
  const qint64 tamanho = arquivo.isEmpty() ? -1 : TamanhoDoArquivo(arquivo);
  QString erro =
      RecusaDoEnvioMF(EditAtestado->text(), EditNrFabricacaoECF->text(), nome, tamanho, Implantacao::EmailSuporte());
  // The stored name is the .zib's: the lookup compares that one.
  if (erro.isEmpty())
    erro = ArquivoMFJaGravado(cdsConsulta, TrocaExtensao(nome, QStringLiteral(".zib")));
  if (!erro.isEmpty()) {
    Dialogs::instance().ShowMessage(erro);
    return false;
  }
  return true;
}

void TfArquivoBinario_DBA::done(int r) {
  if (r == QDialog::Accepted && !ConfirmaComBotaoDesligado(btConfirmar, [this] { return FormCloseQuery(); }))
    return;
  QDialog::done(r);
}

ResultadoDoEnvioMF TfArquivoBinario_DBA::GravaArquivoBinario_DBA(const QString &Atestado, const QString &ECF,
                                                                 const QString &Arquivo, QString *erro) {
  const auto falha = [erro](const QString &motivo) {
    if (erro)
      *erro = motivo;
    return ResultadoDoEnvioMF::Falhou;
  };
  if (QFileInfo(Arquivo).suffix().toUpper() != QLatin1String("MF")) {
    Dialogs::instance().ShowMessage(QStringLiteral("Função aplicável somente a arquivos de Memória Fiscal (.MF)"));
    return falha(QStringLiteral("Função aplicável somente a arquivos de Memória Fiscal (.MF)"));
  }
  const QString serie = ECF.trimmed();
  qint64 atestado = 0;
  if (!NumeroDoAtestado(Atestado.trimmed(), &atestado))
    return falha(QStringLiteral("Número do Atestado deve conter somente dígitos!"));
  struct Cursor {
    ~Cursor() { QApplication::restoreOverrideCursor(); }
  } cursor;
  QApplication::setOverrideCursor(Qt::WaitCursor);

  const QString zib = NomeDoArquivoZib(PastaAplicativo, Arquivo);
  CompactaArquivo(Arquivo, zib);
  const QString md5 = MD5DoArquivo(Arquivo);
  QFile f(zib);
  if (!f.open(QIODevice::ReadOnly))
    return falha(QStringLiteral("Erro ao ler o arquivo ") + QDir::toNativeSeparators(zib));
  const QByteArray conteudo = f.readAll();
  f.close();
  const QString nomeZib = QFileInfo(zib).fileName();

  ClientDataSet *t2 = dm->cdsTempo2;
  LimpaClientDataSet(t2);
  t2->CommandText = QStringLiteral("SELECT * FROM VAZORO.TBVOK_ARQ_MF WHERE NR_SERIE_EQUIPAMENTO=") +
                    QuotedStr(serie) + QStringLiteral("   AND ID_ATESTADO=") + SqlNumero(atestado);
  withConnection(dm->spc(), [t2] { t2->Open(); });
  const bool existe = !t2->IsEmpty();
  t2->Close();
  if (!existe) {
    QApplication::restoreOverrideCursor();
    const int resposta = Dialogs::instance().MessageBox(
        QStringLiteral("Atestado ou ECF não localizado. Deseja criar o registro com base nos dados informados?"),
        QStringLiteral("Ateñção"), mbYes | mbNo, MsgIcon::Question, mbNo);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (resposta != mrYes)
      return ResultadoDoEnvioMF::Recusado;
  }

  cdsBlobDBA->setRemoteServer(dm->spc());
  cdsBlobDBA->Close();
  cdsBlobDBA->clearParams();
  if (existe) {
    cdsBlobDBA->CommandText =
        QStringLiteral("UPDATE VAZORO.TBVOK_ARQ_MF SET NM_ARQUIVO=:NM_ARQUIVO,  ARQ_MF=:ARQ_MF,  "
                       "CD_MD5_ARQMF=:CD_MD5_ARQMF  WHERE NR_SERIE_EQUIPAMENTO=") +
        QuotedStr(serie) + QStringLiteral("   AND ID_ATESTADO=") + SqlNumero(atestado);
    cdsBlobDBA->setParam(QStringLiteral("NM_ARQUIVO"), FieldType::String, nomeZib);
    cdsBlobDBA->setParam(QStringLiteral("ARQ_MF"), FieldType::Blob, conteudo);
    cdsBlobDBA->setParam(QStringLiteral("CD_MD5_ARQMF"), FieldType::String, md5);
  } else {
    cdsBlobDBA->CommandText = QStringLiteral("INSERT INTO VAZORO.TBVOK_ARQ_MF ( NR_SERIE_EQUIPAMENTO,  ID_ATESTADO,  "
                                             "NM_ARQUIVO,  CD_MD5_ARQMF, ARQ_MF ) VALUES(") +
                              QuotedStr(serie) + u',' + SqlNumero(atestado) + u',' + QuotedStr(nomeZib) + u',' +
                              QuotedStr(md5) + QStringLiteral(", :ARQ_MF )");
    cdsBlobDBA->setParam(QStringLiteral("ARQ_MF"), FieldType::Blob, conteudo);
  }
  QCoreApplication::processEvents();
  try {
    const qint64 linhas = withConnection(dm->spc(), [this] { return cdsBlobDBA->Execute(); });
    cdsBlobDBA->clearParams();
    if (linhas < 1)
      return falha(QStringLiteral("Nenhum registro gravado"));
    return ResultadoDoEnvioMF::Gravado;
  } catch (const std::exception &e) {
    logDropped("envio do arquivo MF pelo administrador");
    cdsBlobDBA->clearParams();
    return falha(QString::fromUtf8(e.what()));
  }
}
