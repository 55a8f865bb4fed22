#include "certificates/uMotivosBaixaECF.h"

#include "certificates/uVerificaTDM.h"
#include "core/uAplicativo.h"
#include "core/uControles.h"
#include "core/uFunString.h"
#include "core/uLogin.h"
#include "core/uLoginState.h"
#include "platform/dataset/Formats.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/FieldColours.h"
#include "platform/ui/RegraDoEsc.h"
#include "platform/ui/StatusLine.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>

TfMotivosBaixaECF *fMotivosBaixaECF = nullptr;

namespace {
const QString kClique = QStringLiteral("Clique em <Localizar> para procurar o arquivo objeto desta informação");
const QColor kLaranja(0xFF, 0x8C, 0x00);

void Fundo(QWidget *w, const QColor &c) {
  w->setAutoFillBackground(true);
  QPalette p = w->palette();
  p.setColor(QPalette::Window, c);
  w->setPalette(p);
}
} // namespace

TfMotivosBaixaECF::TfMotivosBaixaECF(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fMotivosBaixaECF"));
  fMotivosBaixaECF = this;
  setWindowTitle(QStringLiteral("Formulário auxiliar para Cessação/Cancelamento de ECF"));
  resize(820, 600);
  auto *lay = new QVBoxLayout(this);
  RadioGroup1 = new TRadioGroup(
      QStringLiteral("RadioGroup1"), QStringLiteral("Motivos da Cessação e ou Cancelamento de ECF:  "),
      {QStringLiteral("Foi gerado o arquivo TXT do tipo TDM conforme leiaute estabelecido no Ato COTEPE/ICMS 17/04 "
                      "contendo todos os dados gravados na Memória Fiscal e na Memória de Fita-Detalhe do ECF a que se "
                      "refere esta intervenção ou solicitação."),
       QStringLiteral(
           "NÃO foi gerado o arquivo TXT do tipo TDM conforme leiaute estabelecido no Ato COTEPE/ICMS 17/04. "
           "Entretanto, o arquivo contendo os dados gravados na Memória Fiscal e na Memória de Fita-Detalhe "
           "do ECF a que se refere esta intervenção ou solicitação, foi montado a partir dos arquivos "
           "gerados mensalmente pelo estabelecimento usuário do ECF nos termos da legislação vigente."),
       QStringLiteral(
           "NÃO foi gerado o arquivo TXT do tipo TDM conforme leiaute estabelecido no Ato COTEPE/ICMS 17/04 e "
           "não foi possível montar o arquivo tendo em vista que o estabelecimento deixou de gerar os "
           "arquivos mensalmente.")},
      this);
  lay->addWidget(RadioGroup1, 1);
  StaticText1 =
      new QLabel(QStringLiteral("Assinale a opção acima que corresponda fielmente ao procedimento realizado"), this);
  StaticText1->setObjectName(QStringLiteral("StaticText1"));
  Fundo(StaticText1, QColor(255, 255, 0));
  StaticText1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  lay->addWidget(StaticText1);

  gbInformacoesComplementares = new QGroupBox(QStringLiteral("Informações complementares:"), this);
  gbInformacoesComplementares->setObjectName(QStringLiteral("gbInformacoesComplementares"));
  auto *g = new QVBoxLayout(gbInformacoesComplementares);
  g->addSpacing(16);
  const auto edit = [&](const char *nome, const char *rotulo, int maximo) {
    auto *e = new TLabeledEdit(QString::fromLatin1(nome), QString::fromUtf8(rotulo), gbInformacoesComplementares);
    e->setReadOnly(true);
    e->setMaxLength(maximo);
    e->setFont(QFont(QStringLiteral("Courier New"), 10));
    setFieldBackground(e, QColor(192, 192, 192));
    g->addWidget(e);
    g->addSpacing(16);
    return e;
  };
  labNomeArquivo = edit("labNomeArquivo", "Nome do arquivo texto - TDM:", 43);
  labMD5 = edit("labMD5", "Código de Integridade do arquivo (MD5)", 32);
  auto *linha = new QHBoxLayout;
  btLocalizarTDM = new QPushButton(QStringLiteral("&Localizar"), gbInformacoesComplementares);
  btLocalizarTDM->setObjectName(QStringLiteral("btLocalizarTDM"));
  btLocalizarTDM->setToolTip(QStringLiteral("Localizar arquivo "));
  btLocalizarTDM->setAutoDefault(false);
  stValida = new QLabel(kClique, gbInformacoesComplementares);
  stValida->setObjectName(QStringLiteral("stValida"));
  linha->addWidget(btLocalizarTDM);
  linha->addWidget(stValida, 1);
  g->addLayout(linha);
  ProgressBar1 = new QProgressBar(gbInformacoesComplementares);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setVisible(false);
  g->addWidget(ProgressBar1);
  gbInformacoesComplementares->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  lay->addWidget(gbInformacoesComplementares);

  Memo1 = new QTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setReadOnly(true);
  Memo1->setPlainText(QStringLiteral(
      "A empresa interventora DECLARA que a opção acima assinalada representa a veracidade dos fatos, assumindo "
      "integral \nresponsabilidade por declaração falsa sob as penas da Lei e assumindo, na condição de Depositário "
      "Fiel, a \nresponsabilidade pela guarda do arquivo que deverá ser apresentado ao Fisco quando solicitado."));
  setFieldBackground(Memo1, QColor(255, 255, 0));
  Memo1->setMaximumHeight(80);
  lay->addWidget(Memo1);
  auto *botoes = new QHBoxLayout;
  btConfirmar = new QPushButton(QStringLiteral("&Confirmar       "), this);
  btConfirmar->setObjectName(QStringLiteral("btConfirmar"));
  btCancelar = new QPushButton(QStringLiteral("   Cancelar           "), this);
  btCancelar->setObjectName(QStringLiteral("btCancelar"));
  botoes->addStretch();
  botoes->addWidget(btConfirmar);
  botoes->addWidget(btCancelar);
  lay->addLayout(botoes);

  connect(RadioGroup1, &TRadioGroup::itemIndexChanged, this, [this] { RadioGroup1Click(); });
  connect(btLocalizarTDM, &QPushButton::clicked, this, [this] { btLocalizarTDMClick(); });
  connect(btConfirmar, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
  RegraDoEsc::respondeAoEsc(btCancelar);
  connect(btCancelar, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
}

void TfMotivosBaixaECF::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  if (e->spontaneous())
    return;
  FormShow();
  FormActivate();
}

void TfMotivosBaixaECF::FormShow() {
  RadioGroup1->setTitle(QStringLiteral("Procedimento legal adotado para a situação do ECF:"));
  setWindowTitle(TipoFormularioAuxiliar == 2
                     ? QStringLiteral("Formulário auxiliar para Autorização de Substituição de MFD")
                     : QStringLiteral("Formulário auxiliar para Cessação/Cancelamento de ECF"));
  labNomeArquivo->clear();
  labMD5->clear();
}

void TfMotivosBaixaECF::FormActivate() {
  btConfirmar->setEnabled(false);
  if (!MantemMotivoBaixa)
    RadioGroup1->setItemIndex(-1);
  else
    RadioGroup1Click();
}

void TfMotivosBaixaECF::StatusInicial() {
  Fundo(stValida, palette().color(QPalette::Button));
  stValida->setText(kClique);
}

void TfMotivosBaixaECF::StatusLaranja(const QString &texto) {
  Fundo(stValida, kLaranja);
  stValida->setText(texto);
}

void TfMotivosBaixaECF::RadioGroup1Click() {
  const int i = RadioGroup1->ItemIndex();
  btConfirmar->setEnabled(i >= 0);
  const bool arquivo = i < 2;
  gbInformacoesComplementares->setVisible(arquivo);
  gbInformacoesComplementares->setEnabled(arquivo);
  if (!arquivo) {
    StatusInicial();
    labNomeArquivo->clear();
    labMD5->clear();
  }
}

QString TfMotivosBaixaECF::SecaoDoUsuario() const {
  // A section name made of anything but the login's digits could reach other sections.
  const QString id = fLogin && fLogin->labIdentificador ? fLogin->labIdentificador->text().trimmed() : QString();
  return !id.isEmpty() && std::all_of(id.begin(), id.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }) ? id
                                                                                                            : QString();
}

void TfMotivosBaixaECF::btLocalizarTDMClick() {
  Fundo(stValida, palette().color(QPalette::Button));
  const QString secao = SecaoDoUsuario();
  const QString pasta = ConfigIni && !secao.isEmpty()
                            ? ConfigIni->ReadString(secao, QStringLiteral("pathTDM"), PastaAplicativo)
                            : PastaAplicativo;
  const QString arquivo =
      Dialogs::instance().OpenFileName(QString(), pasta, QStringLiteral("Arquivo texto - TDM (*.txt)"));
  if (stValida->text().contains(QStringLiteral("Atenção:")))
    Fundo(stValida, kLaranja);
  if (arquivo.isEmpty())
    return;
  VerificaArquivo(arquivo);
}

void TfMotivosBaixaECF::VerificaArquivo(const QString &arquivo) {
  btConfirmar->setEnabled(true);
  const QFileInfo info(arquivo);
  const QString nome = info.fileName();
  if (nome.size() > 43) {
    Dialogs::instance().ShowMessage(QStringLiteral("Nome do arquivo, incluindo extensão deve conter no máximo 43 "
                                                   "caracteres!"));
    return;
  }
  if (info.suffix().toUpper() != QStringLiteral("TXT")) {
    Dialogs::instance().ShowMessage(QStringLiteral("Arquivo deve ser do tipo Texto (.txt)!"));
    return;
  }
  QFile f(arquivo);
  QList<QWidget *> botoes{btLocalizarTDM, btConfirmar, btCancelar};
  struct Restaura {
    QList<QWidget *> b;
    QProgressBar *barra;
    ~Restaura() {
      for (QWidget *w : b)
        w->setEnabled(true);
      barra->setVisible(false);
    }
  } restaura{botoes, ProgressBar1};
  if (!f.open(QIODevice::ReadOnly) || f.peek(3) != QByteArrayLiteral("E01")) {
    Dialogs::instance().ShowMessage(
        QStringLiteral("Arquivo inválido!\nConteúdo não atende a um formato TDM esperado."));
    labNomeArquivo->clear();
    labMD5->clear();
    return;
  }
  // A file that names its ECF must name the one of this declaration.
  const QString esperada = SerieDoECF.trimmed();
  const QString doArquivo = SerieDoTDM(f.peek(256));
  if (!esperada.isEmpty() && !doArquivo.isEmpty() && doArquivo.compare(esperada, Qt::CaseInsensitive) != 0) {
    Dialogs::instance().ShowMessage(QStringLiteral("Arquivo inválido!\nO arquivo TDM contém dados do ECF ") + doArquivo +
                                    QStringLiteral(" e não do ECF ") + esperada +
                                    QStringLiteral(", a que se refere esta intervenção ou solicitação."));
    labNomeArquivo->clear();
    labMD5->clear();
    return;
  }
  const qint64 tamanho = std::max<qint64>(f.size(), 0);
  const int minutos = MinutosEstimadosTDM(tamanho);
  if (minutos > 5 &&
      Dialogs::instance().MessageBox(
          QStringLiteral("Arquivo com grande volume de dados: (tamanho = ") +
              FormatFloat(QStringLiteral("#,##0"), double(tamanho)) +
              QStringLiteral(" bytes )\nProcedimento de validação e geração do código MD5 pode demorar.\nTempo "
                             "estimado: ") +
              FormatFloat(QStringLiteral("##0.0"), double(minutos)) +
              QStringLiteral(" minutos\n\nDeseja executar essa tarefa agora?"),
          QStringLiteral("Aviso"), mbYes | mbNo, MsgIcon::Question, mbNo) != mrYes)
    return;
  labNomeArquivo->setText(nome);
  stValida->setText(
      QStringLiteral("Verificando conteúdo do arquivo. Na sequência será gerado o código MD5. Aguarde..."));
  // The bar counts in kilobytes: its range is an int.
  ProgressBar1->setRange(0, int(tamanho / 1024));
  ProgressBar1->setValue(0);
  ProgressBar1->setVisible(true);
  for (QWidget *w : botoes)
    w->setEnabled(false);
  WaitCursor ampulheta;
  const ResultadoTDM r = LeTDM(f, [this](qint64 lidos) {
    ProgressBar1->setValue(int(lidos / 1024));
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  });
  f.close();
  if (r.erroDeLeitura)
    Dialogs::instance().ShowMessage(
        QStringLiteral("Ocorreu um erro na tentativa de transmissão deste arquivo tipo TDM!\n\nArquivo: ") + nome +
        QStringLiteral("\nTamanho: ") + QString::number(tamanho) + QStringLiteral("\nBytes lidos: ") +
        QString::number(r.lidos) + QStringLiteral("\nProgresso atual: ") + QString::number(ProgressBar1->value()) +
        QStringLiteral("\n\nFavor anexar esta mensagem à comunicação do erro"));
  ProgressBar1->setVisible(false);
  const QString inconsistencias = InconsistenciasTDM(r, RadioGroup1->ItemIndex() == 0);
  // What was read before a failure never certifies a file.
  if (!inconsistencias.isEmpty() || r.erroDeLeitura) {
    if (!inconsistencias.isEmpty())
      Dialogs::instance().ShowMessage(QStringLiteral("Concluído!\n\nInconsistências:\n") + inconsistencias);
    labNomeArquivo->clear();
    labMD5->clear();
    StatusInicial();
    return;
  }
  labNomeArquivo->setText(nome);
  labMD5->setText(r.md5);
  StatusLaranja(QStringLiteral("Concluído!  Atenção: qualquer modificação no arquivo implica na perda desta "
                               "certificação"));
  const QString secao = SecaoDoUsuario();
  if (ConfigIni && !secao.isEmpty()) {
    try {
      ConfigIni->WriteString(secao, QStringLiteral("pathTDM"), info.absolutePath());
    } catch (const std::exception &) {
      logDropped("pasta do último arquivo TDM");
    }
  }
}

bool TfMotivosBaixaECF::FormCloseQuery() {
  const int opcao = RadioGroup1->ItemIndex();
  QString problema;
  if (opcao < 0) {
    problema = QStringLiteral("Motivo do procedimento realizado não informado!");
  } else if (opcao < 2) {
    const QString nome = labNomeArquivo->text(), md5 = labMD5->text();
    if (nome.trimmed().isEmpty())
      problema = QStringLiteral("Nome do arquivo não informado!");
    else if (nome.trimmed().size() < 10)
      problema =
          QStringLiteral("Exigido um mínimo de 10 caracteres para o nome do arquivo.\n\nSugestão: utilizar o nr. "
                         "do ECF em sua composição!");
    else if (md5.trimmed().isEmpty())
      problema = QStringLiteral("Código MD5 do arquivo não informado!");
    else if (md5.trimmed().size() != 32)
      problema = QStringLiteral("Quantidade de caracteres do <Código MD5> diferente da esperada (32)!");
    else
      problema = MarcaCaracteresNaoHexadecimais(md5);
  }
  if (!problema.isEmpty()) {
    Dialogs::instance().ShowMessage(problema);
    return false;
  }
  if (Dialogs::instance().MessageBox(QStringLiteral("Confirma as informações solicitadas neste formulário?"),
                                     QStringLiteral("Confirmação de informações"), mbYes | mbNo, MsgIcon::Question,
                                     mbNo) != mrYes)
    return false;
  const QString senhor = QStringLiteral("Senhor interventor,\n\n");
  if (TipoFormularioAuxiliar == 2 && opcao == 2) {
    Dialogs::instance().ShowMessage(senhor + QStringLiteral("Para a situação assinalada não é possível a substituição "
                                                            "do dispositivo MFD!"));
    return false;
  }
  if (TipoFormularioAuxiliar == 2)
    Dialogs::instance().ShowMessage(
        senhor + QStringLiteral("Considerando a declaração prestada na tela anterior, será emitida a Autorização "
                                "Eletrônica para Substituição de Dispositivo MFD de Equipamento ECF, relativa ao "
                                "equipamento identificado nesta solicitação. \nEsta empresa ao transmitir a "
                                "solicitação assumirá, na condição de DEPOSITÁRIO FIEL, a responsabilidade pela guarda "
                                "do arquivo eletrônico pelo período de 5(cinco) anos, contados a partir da data de "
                                "transmissão do atestado"));
  else if (opcao < 2)
    Dialogs::instance().ShowMessage(
        senhor + QStringLiteral("Considerando a declaração prestada na tela anterior, será emitida a Autorização "
                                "Eletrônica para Cessação de Uso do Equipamento ECF, relativa ao equipamento "
                                "identificado neste atestado. Esta empresa ao transmitir o atestado em emissão, "
                                "assumirá na condição de DEPOSITÁRIO FIEL a responsabilidade pela guarda do arquivo "
                                "eletrônico pelo período de 5(cinco) anos, contados a partir da data de transmissão do "
                                "atestado"));
  else
    Dialogs::instance().ShowMessage(
        senhor + QStringLiteral("Considerando a declaração prestada na tela anterior, será emitida a Certidão de "
                                "Cancelamento da Autorização de Uso do Equipamento ECF, relativa ao equipamento "
                                "identificado neste atestado, o qual não poderá ser utilizado, mas deverá ser mantido "
                                "em arquivo pelo estabelecimento usuário pelo período de 5(cinco) anos, contados a "
                                "partir da data de transmissão do atestado. A empresa interventora assume a "
                                "responsabilidade de informar ao estabelecimento usuário sobre este procedimento."));
  return true;
}

void TfMotivosBaixaECF::done(int r) {
  if (r == QDialog::Accepted && !FormCloseQuery())
    return;
  QDialog::done(r);
}
