/*
 * Looks up one interventora company by TCR, IE, CNPJ or part of its name, and shows it as dotted
 * text with three grids: technicians, external seals and credentialed ECF brands. A click on
 * Prosseguir validates the text and queries cdsTempo1 with SqlDaEmpresa. Several matches become
 * items of the search box. A single match reads the three grids into cdsTempo2, cdsTempo3 and
 * cdsTempo4 by its CD_TCR. Beyond the shared frame, this window also hides the name line whenever
 * a new search starts.
 */
#include "registries/uConsultaInterventoraDetalhada.h"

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
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>

namespace {

const QString kEmpresa = QStringLiteral(
    "SELECT  EI.CD_TCR, EI.NM_EMPRESA_INTERVENTORA, EI.CD_CNPJ, EI.CD_IE, EI.DS_ENDERECO, EI.DS_BAIRRO, "
    "EI.DS_MUNICIPIO, EI.CD_CEP, EI.CD_UF, EI.DS_FONE, EI.DS_EMAIL, EI.NM_RESPONSAVEL, EI.ID_SITUACAO, "
    "S.DS_SITUACAO, EI.DT_SITUACAO  FROM VAZORO.TBEMPRESA_INTERVENTORA EI  LEFT JOIN VAZORO.TBSITUACAO S ON "
    "(S.ID_SITUACAO=EI.ID_SITUACAO)  WHERE ");

const QString kSeparador = QStringLiteral(" - ");

// The name line goes with the result it names: entering the search box hides it.
class EntradaEscondeONome : public QObject {
 public:
  EntradaEscondeONome(QLabel *nome, QObject *dono) : QObject(dono), nome_(nome) {}
  // Returns false so the focus event still reaches the box; the frame's own filter hides the pages
  // at the same time.
  bool eventFilter(QObject *, QEvent *e) override {
    if (e->type() == QEvent::FocusIn)
      nome_->setVisible(false);
    return false;
  }

 private:
  QLabel *nome_;
};

} // namespace

// The checks run in order. A " - " item takes its first six characters as the TCR. Six digits
// after trimming, such as " 123456 ", are a TCR too. Then 13 digits go to CD_IE, 14 to CD_CNPJ,
// and the rest to a LIKE on the name. kEmpresa ends in WHERE, so each branch appends only its own
// condition.
QString TfConsultaInterventoraDetalhada::SqlDaEmpresa(const QString &parametro) {
  if (parametro.contains(kSeparador))
    return kEmpresa + QStringLiteral("EI.CD_TCR=") + QuotedStr(parametro.left(6));
  // Trimmed only for the TCR test; the IE, CNPJ and name branches use the text as typed.
  const QString aparado = parametro.trimmed();
  if (aparado.length() == 6 && SoDigitos(aparado))
    return kEmpresa + QStringLiteral("EI.CD_TCR=") + QuotedStr(aparado);
  // Thirteen or fourteen characters are an IE or a CNPJ only when they are
  // digits: "COMERCIO LTDA" is a part of a name.
  if (parametro.length() == 13 && SoDigitos(parametro))
    return kEmpresa + QStringLiteral("EI.CD_IE=") + QuotedStr(parametro);
  if (parametro.length() == 14 && SoDigitos(parametro))
    return kEmpresa + QStringLiteral("EI.CD_CNPJ=") + QuotedStr(parametro);
  return kEmpresa + QStringLiteral("EI.NM_EMPRESA_INTERVENTORA LIKE ") + QuotedStr(u'%' + parametro + u'%');
}

// Technicians of the TCR in DT_INICIO order. DECODE turns FL_ACESSO_INICIAL's X, S and N into
// Indefinida, Gerada and Iniciada, and any other value into null.
QString TfConsultaInterventoraDetalhada::SqlDosTecnicos(const QString &tcr) {
  return QStringLiteral("SELECT  CD_CPF, DS_NOME, CD_DOC_IDENTIDADE, CD_TCR_INTERVENTORA, DT_INICIO, DT_FIM,  DECODE "
                        "(  FL_ACESSO_INICIAL,'X', 'Indefinida','S', 'Gerada','N', 'Iniciada'   ) FL_ACESSO_INICIAL, "
                        "DT_ACESSO_VALIDADE, DT_ALT_REGISTRO FROM VAZORO.TBTECNICO_INTERVENTOR WHERE "
                        "CD_TCR_INTERVENTORA=") +
         QuotedStr(tcr) + QStringLiteral(" ORDER BY DT_INICIO");
}

QString TfConsultaInterventoraDetalhada::SqlDosLacres(const QString &tcr) {
  return QStringLiteral("SELECT * FROM VAZORO.TBLAC_EXT_INTERVENTORA WHERE CD_TCR_INTERVENTORA=") + QuotedStr(tcr) +
         QStringLiteral(" ORDER BY DT_EMISSAO");
}

// Quoted aliases keep their case and accents as column names. The WHERE on B's TCR drops rows the
// left join keeps without a credential, so only brands credentialed to this TCR appear, with their
// maker when a CNPJ matches.
QString TfConsultaInterventoraDetalhada::SqlDasMarcas(const QString &tcr) {
  return QStringLiteral("SELECT  A.DS_MARCA_ECF \"Marca\",  A.CD_IE_FAB  \"IE_Fabricante\",  A.CD_CNPJ    "
                        "\"CNPJ_Fabricante\", F.NM_EMPRESA \"Fabricante\",  B.CD_TCR_INTERVENTORA "
                        "\"TCR_Interventora\",  B.DT_INICIO  \"Data_Início\",  B.DT_FIM     \"Data_Fim\"   FROM   "
                        "VAZORO.TBMARCA_ECF A   LEFT JOIN VAZORO.TBMARCA_ECF_CREDENCIADA B ON "
                        "(A.ID_MARCA_ECF=B.ID_MARCA_ECF)   LEFT JOIN VAZORO.TBVOK_FABRICANTE F ON "
                        "(A.CD_CNPJ=F.CD_CNPJ)  WHERE B.CD_TCR_INTERVENTORA=") +
         QuotedStr(tcr);
}

TfConsultaInterventoraDetalhada::TfConsultaInterventoraDetalhada(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("fConsultaInterventoraDetalhada"));
  setWindowTitle(QStringLiteral("Consulta de Empresas Interventores e Tabelas Associadas"));
  resize(1000, 650);

  // A 16-point text font; the frame's handlers keep escolhido_ current through the pointer given.
  const MolduraDaConsulta m =
      MontaMolduraDaConsulta(this, QStringLiteral("TCR/Inscrição/CNPJ ou parte do nome da interventora:"),
                             "TabInterventora", QStringLiteral("&Interventora"), 16, &escolhido_);
  GroupBox1 = m.grupo;
  btFechar = m.fechar;
  btProsseguir = m.prosseguir;
  cbParametrosConsulta = m.parametros;
  btCaixaAlta = m.caixaAlta;
  stInterventora = m.empresa;
  PageControl1 = m.paginas;
  TabInterventora = m.abaTexto;
  RichEdit1 = m.texto;
  stMensagens = m.status;
  // Three grid pages follow the text page, each on its own temporary dataset, so one page's read
  // does not replace another's rows.
  tecnicos_ = AcrescentaGradeDaConsulta(m, this, "TabTecnicos", QStringLiteral("Técnicos"), "DBGrid1", dm->cdsTempo2);
  lacres_ =
      AcrescentaGradeDaConsulta(m, this, "TabLacres", QStringLiteral("Lacres &Externos"), "DBGrid2", dm->cdsTempo3);
  marcas_ =
      AcrescentaGradeDaConsulta(m, this, "TabMarcas", QStringLiteral("Marcas Credenciadas"), "DBGrid3", dm->cdsTempo4);
  TabTecnicos = tecnicos_.aba;
  TabLacres = lacres_.aba;
  TabMarcas = marcas_.aba;
  DBGrid1 = tecnicos_.grade;
  DBGrid2 = lacres_.grade;
  DBGrid3 = marcas_.grade;
  dsTecnicos = tecnicos_.modelo;
  dsLacres = lacres_.modelo;
  dsMarcas = marcas_.modelo;
  ColoreEstadoDeAcesso(dsTecnicos);

  connect(btProsseguir, &QPushButton::clicked, this, [this] { btProsseguirClick(); });
  // Typing a new search hides the result shown, its name line too.
  auto *entrada = new EntradaEscondeONome(stInterventora, this);
  // This filter works beside the frame's own filter on the same two objects: that one hides the
  // pages, this one hides the name line.
  cbParametrosConsulta->installEventFilter(entrada);
  cbParametrosConsulta->lineEdit()->installEventFilter(entrada);
  // textEdited comes only from typing, so an item chosen from the list leaves the name line and
  // pages as focus left them.
  connect(cbParametrosConsulta->lineEdit(), &QLineEdit::textEdited, this, [this] {
    stInterventora->setVisible(false);
    PageControl1->setVisible(false);
  });
}

TfConsultaInterventoraDetalhada::~TfConsultaInterventoraDetalhada() = default;

// Only program-driven shows run FormShow; a spontaneous show from the window system keeps the
// message and focus.
void TfConsultaInterventoraDetalhada::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  if (!e->spontaneous())
    FormShow();
}

void TfConsultaInterventoraDetalhada::FormShow() {
  stMensagens->setText(
      QStringLiteral("Informe: Inscrição/CNPJ ou parte do nome da interventora e clique em prosseguir"));
  cbParametrosConsulta->setFocus();
}

// All four temporary datasets of the data module are closed, whatever the result.
void TfConsultaInterventoraDetalhada::done(int r) {
  dm->cdsTempo1->Close();
  dm->cdsTempo2->Close();
  dm->cdsTempo3->Close();
  dm->cdsTempo4->Close();
  QDialog::done(r);
}

// Offered items and texts with the separator are left to SqlDaEmpresa's TCR branch. Digits must
// count 6 (TCR), 13 (a valid IE) or 14 (a valid CNPJ). Twelve digits give the length message, and
// 14 digits failing ValidaCNPJ give "CNPJ inválido!".
QString TfConsultaInterventoraDetalhada::ProblemaDoParametro(const QString &texto) const {
  if (escolhido_ || texto.contains(kSeparador))
    return QString();
  if (EstaEmBranco(texto))
    return QStringLiteral("Informe um TCR, IE, CNPJ ou parte do nome da interventora");
  if (!ContemSomenteDigitos(texto))
    return QString(); // a part of the name
  if (texto.length() != 6 && texto.length() != 13 && texto.length() != 14)
    return QStringLiteral("Valor deve corresponder a um TCR, IE ou CNPJ!");
  if (texto.length() == 13 && !ValidaIEQZ(texto))
    return QStringLiteral("Inscrição Estadual inválida!");
  if (texto.length() == 14 && !ValidaCNPJ(texto))
    return QStringLiteral("CNPJ inválido!");
  return QString();
}

void TfConsultaInterventoraDetalhada::btProsseguirClick() {
  RichEdit1->clear();
  stMensagens->showMessage(
      QStringLiteral("Pesquisando informações da Interventora e Tabelas relacionadas. Aguarde..."));
  // Its destructor clears the status message on every way out of the method.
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
  // The text page is made current before the read, so a new result opens on the company's data
  // rather than on the grid viewed last.
  PageControl1->setCurrentIndex(0);
  empresa->Open();
  DefineTitulosDasColunas(empresa);
  stInterventora->setText(
      empresa->IsEmpty() ? QString() : empresa->FieldByName(QStringLiteral("NM_EMPRESA_INTERVENTORA"))->AsString());
  // The name line shows only when a row came back; no match leaves it hidden.
  stInterventora->setVisible(!empresa->IsEmpty());
  stMensagens->clearMessage();
  if (empresa->IsEmpty()) {
    Dialogs::instance().ShowMessage(QStringLiteral("Dados não encontrados para o parâmetro ") + parametro);
    cbParametrosConsulta->setFocus();
    return;
  }
  // The box offers the matches as "TCR - name" with the typed text kept. escolhido_ is cleared, so
  // only choosing an item marks the next click as a TCR search.
  if (empresa->RecordCount() > 1) {
    OfereceEmpresasEncontradas(cbParametrosConsulta, empresa, QStringLiteral("NM_EMPRESA_INTERVENTORA"), parametro);
    escolhido_ = false;
    Dialogs::instance().ShowMessage(QStringLiteral("Mais de uma interventora foi encontrada!\n\nSelecione a empresa "
                                                   "desejada na caixa de seleção acima."));
    return;
  }

  RichEdit1->setPlainText(RegistroEmLinhasPontilhadas(empresa));
  PageControl1->setVisible(true);

  // The single row's CD_TCR keys all three grids; each read empties and reopens its own dataset
  // before titling it.
  const QString tcr = empresa->FieldByName(QStringLiteral("CD_TCR"))->AsString();
  LeGradeDaConsulta(tecnicos_, SqlDosTecnicos(tcr));
  LeGradeDaConsulta(lacres_, SqlDosLacres(tcr));
  LeGradeDaConsulta(marcas_, SqlDasMarcas(tcr));
}
