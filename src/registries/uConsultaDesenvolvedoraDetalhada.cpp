/*
 * Looks up one PAF developer company from the search box and shows it as dotted text lines, plus a
 * grid of its PAF-ECF programs. A click on Prosseguir checks the text with ProblemaDoParametro,
 * then opens SqlDaEmpresa's statement on the data module's cdsTempo1. Several rows become choices
 * in the box. A single row fills the text page and reads the programs into cdsTempo2 by its
 * CD_TCR. The shared frame builds the widgets and keeps escolhido_ current.
 */
#include "registries/uConsultaDesenvolvedoraDetalhada.h"

#include "core/SqlQuote.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uLogin.h"
#include "core/uPrincipal.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StatusLine.h"
#include "registries/uCadastroComum.h"
#include "registries/uConsultaDetalhada.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>

namespace {

const QString kEmpresa = QStringLiteral(
    "SELECT  ED.CD_TCR , ED.NM_EMPRESA , ED.CD_CNPJ , ED.DS_ENDERECO , ED.DS_BAIRRO , ED.DS_CIDADE , ED.CD_CEP , "
    "ED.DS_EMAIL , ED.DS_UF , ED.DS_FONE , ED.ID_SITUACAO , S.DS_SITUACAO, ED.DT_SITUACAO  "
    "FROM VAZORO.TBEMPRESA_DESENVOLVEDORA ED  LEFT JOIN VAZORO.TBSITUACAO S ON (S.ID_SITUACAO=ED.ID_SITUACAO) ");

const QString kSeparador = QStringLiteral(" - ");


} // namespace

// The filter follows the text's shape. An item offered after a multiple match carries " - ", and
// its first six characters are taken as the TCR: "123456 - NOME" gives CD_TCR='123456'. Fourteen
// digits go to CD_CNPJ, and anything else to a LIKE on NM_EMPRESA.
QString TfConsultaDesenvolvedoraDetalhada::SqlDaEmpresa(const QString &parametro) {
  if (parametro.contains(kSeparador))
    return kEmpresa + QStringLiteral(" WHERE ED.CD_TCR=") + QuotedStr(parametro.left(6));
  // Fourteen characters are a CNPJ only when they are digits: a name part
  // of that length is still searched by name.
  if (parametro.length() == 14 && SoDigitos(parametro))
    return kEmpresa + QStringLiteral(" WHERE ED.CD_CNPJ=") + QuotedStr(parametro);
  // "SOFT" becomes LIKE '%SOFT%', so the text may match anywhere in the name.
  return kEmpresa + QStringLiteral(" WHERE ED.NM_EMPRESA LIKE ") + QuotedStr(u'%' + parametro + u'%');
}

// Every PAF-ECF row whose developer TCR equals the shown company's CD_TCR, with the situation's
// description joined in; DISTINCT drops repeated rows.
QString TfConsultaDesenvolvedoraDetalhada::SqlDosProgramas(const QString &tcr) {
  return QStringLiteral(
             "SELECT DISTINCT  PF.CD_MD5,  PF.DS_APLICATIVO,  PF.DS_ARQ_EXEC_PRINC,  PF.NM_TAMANHO,  PF.DT_GERACAO,  "
             "PF.DS_LING_PROG,  PF.DS_SO,  PF.DS_BD,  PF.CD_TCR_EMP_DES,  PF.TP_DESENVOLVIMENTO,  "
             "PF.CD_NUCLEO_CNPJ_EMP_USR,  PF.DS_EMP_USR,  PF.DS_LAUDO_TECNICO,  PF.DS_ORGAO_ANALISADOR,  "
             "PF.CD_DESPACHO_QAL_CONFAZ,  PF.DT_PRAZO_VALIDADE_LAUDO,  PF.ID_SITUACAO,  S.DS_SITUACAO,  "
             "PF.DT_VIGENCIA_PAF,  PF.DS_MOTIVO_SITUACAO,  PF.DT_PRAZO_ATUALIZACAO,  PF.DS_CAIXA_ARQUIVO,  "
             "PF.DS_OBSERVACAO,  PF.CD_VERSAO_ER,  PF.DT_ALT_REGISTRO  FROM VAZORO.TBPAF_ECF PF  "
             "LEFT JOIN VAZORO.TBSITUACAO S ON (S.ID_SITUACAO=PF.ID_SITUACAO) WHERE CD_TCR_EMP_DES=") +
         QuotedStr(tcr);
}

TfConsultaDesenvolvedoraDetalhada::TfConsultaDesenvolvedoraDetalhada(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("fConsultaDesenvolvedoraDetalhada"));
  setWindowTitle(QStringLiteral("Consulta de Empresas Desenvolvedora e Respectivos PAFs"));
  resize(1000, 650);

  // The frame gets a 10-point text font and a pointer to escolhido_, which its box handlers set
  // and clear.
  const MolduraDaConsulta m =
      MontaMolduraDaConsulta(this, QStringLiteral("CNPJ ou parte do nome da empresa desenvolvedora"),
                             "TabDesenvolvedora", QStringLiteral("&Desenvolvedora"), 10, &escolhido_);
  GroupBox1 = m.grupo;
  btFechar = m.fechar;
  btProsseguir = m.prosseguir;
  cbParametrosConsulta = m.parametros;
  btCaixaAlta = m.caixaAlta;
  stInterventora = m.empresa;
  PageControl1 = m.paginas;
  TabDesenvolvedora = m.abaTexto;
  RichEdit1 = m.texto;
  stMensagens = m.status;
  programas_ = AcrescentaGradeDaConsulta(m, this, "TabPAF", QStringLiteral("PAF"), "DBGrid1", dm->cdsTempo2);
  TabPAF = programas_.aba;
  DBGrid1 = programas_.grade;
  dsProgramas = programas_.modelo;
  PopupGrade = programas_.menu;

  connect(btProsseguir, &QPushButton::clicked, this, [this] { btProsseguirClick(); });
}

TfConsultaDesenvolvedoraDetalhada::~TfConsultaDesenvolvedoraDetalhada() = default;

// Only shows the program asks for run FormShow; spontaneous shows from the window system keep the
// current message and focus.
void TfConsultaDesenvolvedoraDetalhada::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  if (!e->spontaneous())
    FormShow();
}

void TfConsultaDesenvolvedoraDetalhada::FormShow() {
  stMensagens->setText(
      QStringLiteral("Informe: CNPJ ou parte do nome da empresa desenvolvedora e clique em prosseguir"));
  cbParametrosConsulta->setFocus();
}

// The data module's shared temporary datasets are closed whatever the dialog's result.
void TfConsultaDesenvolvedoraDetalhada::done(int r) {
  dm->cdsTempo1->Close();
  dm->cdsTempo2->Close();
  QDialog::done(r);
}

// Chosen items and texts with the separator skip the checks, since SqlDaEmpresa reads them by TCR.
// Typed digits must be 13 (a valid IE) or 14 (a valid CNPJ); "123" gives the length message.
QString TfConsultaDesenvolvedoraDetalhada::ProblemaDoParametro(const QString &texto) const {
  if (escolhido_ || texto.contains(kSeparador))
    return QString();
  if (EstaEmBranco(texto))
    return QStringLiteral("Informe uma IE, CNPJ ou parte do nome da empresa desenvolvedora de PAF");
  if (!ContemSomenteDigitos(texto))
    return QString(); // a part of the name
  if (texto.length() != 13 && texto.length() != 14)
    return QStringLiteral("Valor deve corresponder a uma IE ou CNPJ!");
  if (texto.length() == 13 && !ValidaIEQZ(texto))
    return QStringLiteral("Inscrição Estadual inválida!");
  if (texto.length() == 14 && !ValidaCNPJ(texto))
    return QStringLiteral("CNPJ inválido!");
  return QString();
}

void TfConsultaDesenvolvedoraDetalhada::btProsseguirClick() {
  RichEdit1->clear();
  stMensagens->showMessage(
      QStringLiteral("Pesquisando informações da Empresa Desenvolvedora e Tabelas relacionadas. Aguarde..."));
  // Its destructor clears the status message on every return, whichever branch leaves.
  struct Limpa {
    StatusLine *s;
    ~Limpa() { s->clearMessage(); }
  } limpa{stMensagens};
  const QString parametro = cbParametrosConsulta->currentText();
  const QString problema = ProblemaDoParametro(parametro);
  if (!problema.isEmpty()) {
    stMensagens->clearMessage();
    Dialogs::instance().ShowMessage(problema);
    cbParametrosConsulta->setFocus();
    return;
  }

  ClientDataSet *empresa = dm->cdsTempo1;
  LimpaClientDataSet(empresa);
  empresa->CommandText = SqlDaEmpresa(parametro);
  empresa->Open();
  // The name line is filled before the empty check, so a search that finds nothing leaves it
  // blank.
  stInterventora->setText(empresa->IsEmpty() ? QString()
                                             : empresa->FieldByName(QStringLiteral("NM_EMPRESA"))->AsString());
  stMensagens->clearMessage();
  if (empresa->IsEmpty()) {
    Dialogs::instance().ShowMessage(QStringLiteral("Dados não encontrados para o parâmetro ") + parametro);
    cbParametrosConsulta->setFocus();
    return;
  }
  // The box now holds the typed text again, so escolhido_ is cleared; choosing an item and
  // clicking again searches by that item's TCR.
  if (empresa->RecordCount() > 1) {
    OfereceEmpresasEncontradas(cbParametrosConsulta, empresa, QStringLiteral("NM_EMPRESA"), parametro);
    escolhido_ = false;
    Dialogs::instance().ShowMessage(QStringLiteral("Mais de uma empresa desenvolvedora foi encontrada!\n\nSelecione a "
                                                   "empresa desejada na caixa de seleção acima."));
    return;
  }

  RichEdit1->setPlainText(RegistroEmLinhasPontilhadas(empresa));
  PageControl1->setVisible(true);

  // The programs grid is read only for a single company, keyed by that row's CD_TCR.
  LeGradeDaConsulta(programas_, SqlDosProgramas(empresa->FieldByName(QStringLiteral("CD_TCR"))->AsString()));
}
