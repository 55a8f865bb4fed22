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

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

const QString kEmpresa = QStringLiteral(
    "SELECT  EI.CD_TCR, EI.NM_EMPRESA_INTERVENTORA, EI.CD_CNPJ, EI.CD_IE, EI.DS_ENDERECO, EI.DS_BAIRRO, "
    "EI.DS_MUNICIPIO, EI.CD_CEP, EI.CD_UF, EI.DS_FONE, EI.DS_EMAIL, EI.NM_RESPONSAVEL, EI.ID_SITUACAO, "
    "S.DS_SITUACAO, EI.DT_SITUACAO  FROM VAZORO.TBEMPRESA_INTERVENTORA EI  LEFT JOIN VAZORO.TBSITUACAO S ON "
    "(S.ID_SITUACAO=EI.ID_SITUACAO)  WHERE ");

const QString kSeparador = QStringLiteral(" - ");

bool SoDigitos(const QString &t) {
  for (const QChar c : t)
    if (c < u'0' || c > u'9')
      return false;
  return !t.isEmpty();
}

} // namespace

QString TfConsultaInterventoraDetalhada::SqlDaEmpresa(const QString &parametro) {
  if (parametro.contains(kSeparador))
    return kEmpresa + QStringLiteral("EI.CD_TCR=") + QuotedStr(parametro.left(6));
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
  setObjectName(QStringLiteral("fConsultaDesenvolvedoraDetalhada"));
  setWindowTitle(QStringLiteral("Consulta de Empresas Interventores e Tabelas Associadas"));
  resize(1000, 650);

  auto *layout = new QVBoxLayout(this);
  GroupBox1 = new QGroupBox(QStringLiteral("TCR/Inscrição/CNPJ ou parte do nome da interventora:"), this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  auto *topo = new QHBoxLayout(GroupBox1);
  btFechar = new QPushButton(QStringLiteral("&Fechar"), GroupBox1);
  btFechar->setObjectName(QStringLiteral("btFechar"));
  btFechar->setAutoDefault(false);
  topo->addWidget(btFechar);
  btProsseguir = new QPushButton(QStringLiteral("Prosseguir"), GroupBox1);
  btProsseguir->setObjectName(QStringLiteral("btProsseguir"));
  btProsseguir->setDefault(true);
  btProsseguir->setEnabled(false);
  topo->addWidget(btProsseguir);
  cbParametrosConsulta = new QComboBox(GroupBox1);
  cbParametrosConsulta->setObjectName(QStringLiteral("cbParametrosConsulta"));
  cbParametrosConsulta->setEditable(true);
  cbParametrosConsulta->setInsertPolicy(QComboBox::NoInsert);
  cbParametrosConsulta->installEventFilter(this);
  cbParametrosConsulta->lineEdit()->installEventFilter(this);
  topo->addWidget(cbParametrosConsulta, 1);
  btCaixaAlta = new QPushButton(QStringLiteral("Caixa Alta"), GroupBox1);
  btCaixaAlta->setObjectName(QStringLiteral("btCaixaAlta"));
  btCaixaAlta->setAutoDefault(false);
  topo->addWidget(btCaixaAlta);
  layout->addWidget(GroupBox1);

  stInterventora = new QLabel(this);
  stInterventora->setObjectName(QStringLiteral("stInterventora"));
  stInterventora->setAutoFillBackground(true);
  QPalette amarelo = stInterventora->palette();
  amarelo.setColor(QPalette::Window, Qt::yellow);
  stInterventora->setPalette(amarelo);
  layout->addWidget(stInterventora);

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  TabInterventora = new QWidget;
  TabInterventora->setObjectName(QStringLiteral("TabInterventora"));
  PageControl1->addTab(TabInterventora, QStringLiteral("&Interventora"));
  auto *texto = new QVBoxLayout(TabInterventora);
  RichEdit1 = new QTextEdit(TabInterventora);
  RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
  RichEdit1->setReadOnly(true);
  RichEdit1->setLineWrapMode(QTextEdit::NoWrap);
  RichEdit1->setFont(QFont(QStringLiteral("Courier New"), 16));
  texto->addWidget(RichEdit1);
  const auto pagina = [this](QWidget *&aba, const char *nome, const QString &titulo, const char *grade) {
    aba = new QWidget;
    aba->setObjectName(QString::fromLatin1(nome));
    PageControl1->addTab(aba, titulo);
    auto *l = new QVBoxLayout(aba);
    auto *g = new QTableView(aba);
    g->setObjectName(QString::fromLatin1(grade));
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    l->addWidget(g);
    return g;
  };
  DBGrid1 = pagina(TabTecnicos, "TabTecnicos", QStringLiteral("Técnicos"), "DBGrid1");
  DBGrid2 = pagina(TabLacres, "TabLacres", QStringLiteral("Lacres &Externos"), "DBGrid2");
  DBGrid3 = pagina(TabMarcas, "TabMarcas", QStringLiteral("Marcas Credenciadas"), "DBGrid3");
  PageControl1->setVisible(false);
  layout->addWidget(PageControl1, 1);

  stMensagens = new StatusLine(this);
  stMensagens->setObjectName(QStringLiteral("stMensagens"));
  stMensagens->setAlignment(Qt::AlignCenter);
  stMensagens->setBackground(Qt::yellow);
  layout->addWidget(stMensagens);

  const auto liga = [this](ClientDataSet *ds, QTableView *grade) {
    auto *m = new DataSetModel(ds, this);
    m->setReadOnly(true);
    m->attachView(grade);
    OpcoesMenuDaGrade opcoes;
    opcoes.exibirComoTexto = [](QTableView *g) {
      if (fPrincipal)
        fPrincipal->ExibirEmOutroFormato(g);
    };
    opcoes.exportar = [this](QTableView *g) { Exporta(g); };
    AnexaFerramentasDaGrade(grade, opcoes);
    return m;
  };
  dsTecnicos = liga(dm->cdsTempo2, DBGrid1);
  dsLacres = liga(dm->cdsTempo3, DBGrid2);
  dsMarcas = liga(dm->cdsTempo4, DBGrid3);
  ColoreEstadoDeAcesso(dsTecnicos);

  connect(btFechar, &QPushButton::clicked, this, [this] { close(); });
  connect(btProsseguir, &QPushButton::clicked, this, [this] { btProsseguirClick(); });
  connect(btCaixaAlta, &QPushButton::clicked, this, [this] { btCaixaAltaClick(); });
  connect(cbParametrosConsulta, &QComboBox::editTextChanged, this,
          [this](const QString &t) { btProsseguir->setEnabled(!t.isEmpty()); });
  connect(cbParametrosConsulta->lineEdit(), &QLineEdit::textEdited, this, [this] { escolhido_ = false; });
  connect(cbParametrosConsulta, &QComboBox::activated, this, [this] { escolhido_ = true; });
}

TfConsultaInterventoraDetalhada::~TfConsultaInterventoraDetalhada() = default;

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

bool TfConsultaInterventoraDetalhada::eventFilter(QObject *o, QEvent *e) {
  // Entering the search box starts a new search: the last result goes.
  if (e->type() == QEvent::FocusIn && (o == cbParametrosConsulta || o == cbParametrosConsulta->lineEdit()))
    PageControl1->setVisible(false);
  return QDialog::eventFilter(o, e);
}

void TfConsultaInterventoraDetalhada::done(int r) {
  dm->cdsTempo1->Close();
  dm->cdsTempo2->Close();
  dm->cdsTempo3->Close();
  dm->cdsTempo4->Close();
  QDialog::done(r);
}

void TfConsultaInterventoraDetalhada::btCaixaAltaClick() {
  cbParametrosConsulta->setEditText(cbParametrosConsulta->currentText().toUpper());
  escolhido_ = false;
}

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
  PageControl1->setCurrentIndex(0);
  empresa->Open();
  DefineTitulosDasColunas(empresa);
  stInterventora->setText(
      empresa->IsEmpty() ? QString() : empresa->FieldByName(QStringLiteral("NM_EMPRESA_INTERVENTORA"))->AsString());
  stMensagens->clearMessage();
  if (empresa->IsEmpty()) {
    Dialogs::instance().ShowMessage(QStringLiteral("Dados não encontrados para o parâmetro ") + parametro);
    cbParametrosConsulta->setFocus();
    return;
  }
  if (empresa->RecordCount() > 1) {
    // Each company found becomes an item to choose; the typed text stays.
    QStringList itens;
    for (empresa->First(); !empresa->Eof(); empresa->Next())
      itens << empresa->FieldByName(QStringLiteral("CD_TCR"))->AsString() + kSeparador +
                   empresa->FieldByName(QStringLiteral("NM_EMPRESA_INTERVENTORA"))->AsString();
    empresa->First();
    cbParametrosConsulta->clear();
    cbParametrosConsulta->addItems(itens);
    cbParametrosConsulta->setCurrentIndex(-1);
    cbParametrosConsulta->setEditText(parametro);
    escolhido_ = false;
    Dialogs::instance().ShowMessage(QStringLiteral("Mais de uma interventora foi encontrada!\n\nSelecione a empresa "
                                                   "desejada na caixa de seleção acima."));
    return;
  }

  RichEdit1->setPlainText(RegistroEmLinhasPontilhadas(empresa));
  PageControl1->setVisible(true);

  const QString tcr = empresa->FieldByName(QStringLiteral("CD_TCR"))->AsString();
  const struct {
    ClientDataSet *ds;
    QString sql;
    DataSetModel *modelo;
  } tabelas[] = {
      {dm->cdsTempo2, SqlDosTecnicos(tcr), dsTecnicos},
      {dm->cdsTempo3, SqlDosLacres(tcr), dsLacres},
      {dm->cdsTempo4, SqlDasMarcas(tcr), dsMarcas},
  };
  for (const auto &t : tabelas) {
    LimpaClientDataSet(t.ds);
    t.ds->CommandText = t.sql;
    t.ds->Open();
    DefineTitulosDasColunas(t.ds);
    t.modelo->refreshColumns();
  }
}

void TfConsultaInterventoraDetalhada::Exporta(QTableView *grade) {
  auto *modelo = qobject_cast<DataSetModel *>(grade->model());
  if (!modelo)
    return;
  ExportaGradeDaConsulta(modelo->dataSet(), this, stMensagens);
}
