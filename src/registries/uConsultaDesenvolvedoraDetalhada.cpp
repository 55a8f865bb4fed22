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
    "SELECT  ED.CD_TCR , ED.NM_EMPRESA , ED.CD_CNPJ , ED.DS_ENDERECO , ED.DS_BAIRRO , ED.DS_CIDADE , ED.CD_CEP , "
    "ED.DS_EMAIL , ED.DS_UF , ED.DS_FONE , ED.ID_SITUACAO , S.DS_SITUACAO, ED.DT_SITUACAO  "
    "FROM VAZORO.TBEMPRESA_DESENVOLVEDORA ED  LEFT JOIN VAZORO.TBSITUACAO S ON (S.ID_SITUACAO=ED.ID_SITUACAO) ");

const QString kSeparador = QStringLiteral(" - ");

bool SoDigitos(const QString &t) {
  for (const QChar c : t)
    if (c < u'0' || c > u'9')
      return false;
  return !t.isEmpty();
}

} // namespace

QString TfConsultaDesenvolvedoraDetalhada::SqlDaEmpresa(const QString &parametro) {
  if (parametro.contains(kSeparador))
    return kEmpresa + QStringLiteral(" WHERE ED.CD_TCR=") + QuotedStr(parametro.left(6));
  // Fourteen characters are a CNPJ only when they are digits: a name part
  // of that length is still searched by name.
  if (parametro.length() == 14 && SoDigitos(parametro))
    return kEmpresa + QStringLiteral(" WHERE ED.CD_CNPJ=") + QuotedStr(parametro);
  return kEmpresa + QStringLiteral(" WHERE ED.NM_EMPRESA LIKE ") + QuotedStr(u'%' + parametro + u'%');
}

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

  auto *layout = new QVBoxLayout(this);
  GroupBox1 = new QGroupBox(QStringLiteral("CNPJ ou parte do nome da empresa desenvolvedora"), this);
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
  TabDesenvolvedora = new QWidget;
  TabDesenvolvedora->setObjectName(QStringLiteral("TabDesenvolvedora"));
  PageControl1->addTab(TabDesenvolvedora, QStringLiteral("&Desenvolvedora"));
  auto *texto = new QVBoxLayout(TabDesenvolvedora);
  RichEdit1 = new QTextEdit(TabDesenvolvedora);
  RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
  RichEdit1->setReadOnly(true);
  RichEdit1->setLineWrapMode(QTextEdit::NoWrap);
  RichEdit1->setFont(QFont(QStringLiteral("Courier New"), 10));
  texto->addWidget(RichEdit1);
  TabPAF = new QWidget;
  TabPAF->setObjectName(QStringLiteral("TabPAF"));
  PageControl1->addTab(TabPAF, QStringLiteral("PAF"));
  auto *paf = new QVBoxLayout(TabPAF);
  DBGrid1 = new QTableView(TabPAF);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  paf->addWidget(DBGrid1);
  PageControl1->setVisible(false);
  layout->addWidget(PageControl1, 1);

  stMensagens = new StatusLine(this);
  stMensagens->setObjectName(QStringLiteral("stMensagens"));
  stMensagens->setAlignment(Qt::AlignCenter);
  stMensagens->setBackground(Qt::yellow);
  layout->addWidget(stMensagens);

  dsProgramas = new DataSetModel(dm->cdsTempo2, this);
  dsProgramas->setReadOnly(true);
  dsProgramas->attachView(DBGrid1);
  OpcoesMenuDaGrade opcoes;
  opcoes.exibirComoTexto = [](QTableView *g) {
    if (fPrincipal)
      fPrincipal->ExibirEmOutroFormato(g);
  };
  opcoes.exportar = [this](QTableView *) { ExportaProgramas(); };
  PopupGrade = AnexaFerramentasDaGrade(DBGrid1, opcoes);

  connect(btFechar, &QPushButton::clicked, this, [this] { close(); });
  connect(btProsseguir, &QPushButton::clicked, this, [this] { btProsseguirClick(); });
  connect(btCaixaAlta, &QPushButton::clicked, this, [this] { btCaixaAltaClick(); });
  connect(cbParametrosConsulta, &QComboBox::editTextChanged, this,
          [this](const QString &t) { btProsseguir->setEnabled(!t.isEmpty()); });
  connect(cbParametrosConsulta->lineEdit(), &QLineEdit::textEdited, this, [this] { escolhido_ = false; });
  connect(cbParametrosConsulta, &QComboBox::activated, this, [this] { escolhido_ = true; });
}

TfConsultaDesenvolvedoraDetalhada::~TfConsultaDesenvolvedoraDetalhada() = default;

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

bool TfConsultaDesenvolvedoraDetalhada::eventFilter(QObject *o, QEvent *e) {
  // Entering the search box starts a new search: the last result goes.
  if (e->type() == QEvent::FocusIn && (o == cbParametrosConsulta || o == cbParametrosConsulta->lineEdit()))
    PageControl1->setVisible(false);
  return QDialog::eventFilter(o, e);
}

void TfConsultaDesenvolvedoraDetalhada::done(int r) {
  dm->cdsTempo1->Close();
  dm->cdsTempo2->Close();
  QDialog::done(r);
}

void TfConsultaDesenvolvedoraDetalhada::btCaixaAltaClick() {
  cbParametrosConsulta->setEditText(cbParametrosConsulta->currentText().toUpper());
  escolhido_ = false;
}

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
  stInterventora->setText(empresa->IsEmpty() ? QString()
                                             : empresa->FieldByName(QStringLiteral("NM_EMPRESA"))->AsString());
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
                   empresa->FieldByName(QStringLiteral("NM_EMPRESA"))->AsString();
    empresa->First();
    cbParametrosConsulta->clear();
    cbParametrosConsulta->addItems(itens);
    cbParametrosConsulta->setCurrentIndex(-1);
    cbParametrosConsulta->setEditText(parametro);
    escolhido_ = false;
    Dialogs::instance().ShowMessage(QStringLiteral("Mais de uma empresa desenvolvedora foi encontrada!\n\nSelecione a "
                                                   "empresa desejada na caixa de seleção acima."));
    return;
  }

  RichEdit1->setPlainText(RegistroEmLinhasPontilhadas(empresa));
  PageControl1->setVisible(true);

  ClientDataSet *programas = dm->cdsTempo2;
  LimpaClientDataSet(programas);
  programas->CommandText = SqlDosProgramas(empresa->FieldByName(QStringLiteral("CD_TCR"))->AsString());
  programas->Open();
  DefineTitulosDasColunas(programas);
  dsProgramas->refreshColumns();
}

void TfConsultaDesenvolvedoraDetalhada::ExportaProgramas() { ExportaGradeDaConsulta(dm->cdsTempo2, this, stMensagens); }
