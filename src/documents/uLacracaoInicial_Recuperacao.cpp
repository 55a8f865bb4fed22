/*
 * Asks for the accessory of an initial sealing again: a PAF program by its MD5, or a UAP unit by
 * its act and number. On show, FormShow looks up the shown certificate's ECF act in the act table
 * and enables the accessory group only for the types that need one. ApplicationEvents1Message then
 * keeps each box enabled or emptied according to the chosen type. It runs on every application
 * event while the dialog is the active window. An OK close passes through FormCloseQuery, and
 * Valores hands the chosen values to the caller.
 */
#include "documents/uLacracaoInicial_Recuperacao.h"

#include "core/uAcessorios.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uLogin.h"
#include "core/uLoginState.h"
#include "documents/uAtestado.h"
#include "documents/uAtestadoDesenho.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/remote/ServerConnection.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/RegraDoEsc.h"
#include "platform/ui/StatusLine.h"
#include "platform/ui/FieldColours.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QToolBar>
#include <QVBoxLayout>

// Points at the live dialog. The constructor sets it and the destructor clears it only while it
// still points at that dialog.
TfLacracaoInicial_Recuperacao *fLacracaoInicial_Recuperacao = nullptr;

namespace {

const QColor kPrata(192, 192, 192);
const QColor kJanela(255, 255, 255);
const QColor kAmarelo(255, 255, 0);

void Cor(QWidget *w, const QColor &c) { setFieldBackground(w, c); }

// Touches a box only when it holds text, so an already empty box is not edited again.
void Esvazia(QWidget *w) {
  if (auto *c = qobject_cast<QComboBox *>(w)) {
    if (!c->currentText().isEmpty())
      c->setEditText(QString());
  } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
    if (!e->text().isEmpty())
      e->clear();
  }
}

// The certificate the viewer shows.
Registro Atestado() { return RegistroDe(fAtestado ? fAtestado->dsFonteDados.DataSet : nullptr); }

// The application's messages, seen while the dialog shows.
class EventosDaAplicacao : public QObject {
 public:
  explicit EventosDaAplicacao(TfLacracaoInicial_Recuperacao *f) : QObject(f), f_(f) {
    setObjectName(QStringLiteral("ApplicationEvents1"));
  }
  // Every event of the application passes through this filter once it is installed on qApp. It
  // reapplies the rules only while the dialog is active, and it returns false so that no event is
  // consumed.
  bool eventFilter(QObject *, QEvent *) override {
    if (f_->isActiveWindow())
      f_->ApplicationEvents1Message();
    return false;
  }

 private:
  TfLacracaoInicial_Recuperacao *f_;
};

} // namespace

TfLacracaoInicial_Recuperacao::TfLacracaoInicial_Recuperacao(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fLacracaoInicial_Recuperacao"));
  fLacracaoInicial_Recuperacao = this;
  setWindowTitle(QStringLiteral("Recuperação de Informações adicionais de Lacração Inicial"));
  auto *lay = new QVBoxLayout(this);

  GroupBoxAcessorios = new QGroupBox(QStringLiteral("Informações para inicialização de ECF: "), this);
  GroupBoxAcessorios->setObjectName(QStringLiteral("GroupBoxAcessorios"));
  auto *ga = new QGridLayout(GroupBoxAcessorios);
  // The boxes are editable but use NoInsert, so typed text never becomes an item. The filter goes
  // on both the combo and its line edit, because keys and focus reach the edit; eventFilter maps
  // the edit back to its combo.
  const auto combo = [this](const char *nome, bool colunas) {
    auto *c = new QComboBox(GroupBoxAcessorios);
    c->setObjectName(QString::fromLatin1(nome));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    if (colunas)
      c->setFont(QFont(QStringLiteral("Courier New"), 9));
    c->installEventFilter(this);
    c->lineEdit()->installEventFilter(this);
    return c;
  };
  ComboTipoAcessorio = combo("ComboTipoAcessorio", false);
  ComboTipoAcessorio->addItems({QString(), QStringLiteral("PAF"), QStringLiteral("UAP")});
  ComboMD5 = combo("ComboMD5", true);
  ComboMD5->setMaxVisibleItems(20);
  ComboUAP = combo("ComboUAP", true);
  ComboUAP->setMinimumWidth(640);
  btBuscaMD5 = new QPushButton(QStringLiteral("..."), GroupBoxAcessorios);
  btBuscaMD5->setObjectName(QStringLiteral("btBuscaMD5"));
  btBuscaMD5->setFixedWidth(30);
  btBuscaMD5->setAutoDefault(false);
  NM_FABRICAO_UAP = new QLineEdit(GroupBoxAcessorios);
  NM_FABRICAO_UAP->setObjectName(QStringLiteral("NM_FABRICAO_UAP"));
  NM_FABRICAO_UAP->setMaxLength(10);
  ga->addWidget(new QLabel(QStringLiteral("Tipo Acessório:"), GroupBoxAcessorios), 0, 0);
  ga->addWidget(ComboTipoAcessorio, 1, 0);
  ga->addWidget(new QLabel(QStringLiteral("MD-5"), GroupBoxAcessorios), 2, 0);
  auto *md5 = new QHBoxLayout;
  md5->addWidget(ComboMD5, 1);
  md5->addWidget(btBuscaMD5);
  ga->addLayout(md5, 3, 0);
  ga->addWidget(new QLabel(QStringLiteral("Ato de Registro UAP"), GroupBoxAcessorios), 4, 0);
  ga->addWidget(ComboUAP, 5, 0);
  ga->addWidget(new QLabel(QStringLiteral("Número de Fabricação UAP"), GroupBoxAcessorios), 6, 0);
  ga->addWidget(NM_FABRICAO_UAP, 7, 0);

  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  btOk = new QPushButton(QStringLiteral("Prosseguir"), ToolBar1);
  btOk->setObjectName(QStringLiteral("btOk"));
  btOk->setAutoDefault(false);
  btCancelar = new QPushButton(QStringLiteral("&Cancelar"), ToolBar1);
  btCancelar->setObjectName(QStringLiteral("btCancelar"));
  btCancelar->setAutoDefault(false);
  ToolBar1->addWidget(btOk);
  ToolBar1->addWidget(btCancelar);
  lay->addWidget(ToolBar1);
  lay->addWidget(GroupBoxAcessorios);
  stMensagens = new StatusLine(this);
  stMensagens->setObjectName(QStringLiteral("stMensagens"));
  stMensagens->setBackground(kAmarelo);
  lay->addWidget(stMensagens);
  ApplicationEvents1 = new EventosDaAplicacao(this);

  connect(ComboTipoAcessorio, &QComboBox::currentTextChanged, this,
          [this] { Protegido([this] { ComboTipoAcessorioChange(); }); });
  connect(btBuscaMD5, &QPushButton::clicked, this, [this] { Protegido([this] { btBuscaMD5Click(); }); });
  // Accepting goes through done, which runs FormCloseQuery. Cancel and Esc close without checks.
  connect(btOk, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
  RegraDoEsc::respondeAoEsc(btCancelar);
  connect(btCancelar, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
}

TfLacracaoInicial_Recuperacao::~TfLacracaoInicial_Recuperacao() {
  qApp->removeEventFilter(ApplicationEvents1);
  if (fLacracaoInicial_Recuperacao == this)
    fLacracaoInicial_Recuperacao = nullptr;
}

void TfLacracaoInicial_Recuperacao::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  // Spontaneous shows come from the window system, for example a restore, so the setup runs only
  // when the code shows the dialog.
  if (e->spontaneous())
    return;
  qApp->installEventFilter(ApplicationEvents1);
  Protegido([this] { FormShow(); });
}

void TfLacracaoInicial_Recuperacao::done(int r) {
  // Only an accepting close is checked; a false or failed check keeps the dialog open. The filter
  // is removed before the close so the rules stop running.
  if (r == QDialog::Accepted && !ConfereProtegido([this] { return FormCloseQuery(); }))
    return;
  qApp->removeEventFilter(ApplicationEvents1);
  QDialog::done(r);
}

void TfLacracaoInicial_Recuperacao::FormShow() {
  ClientDataSet *atos = dm->cdsAtoHomologatorio;
  // The act table is opened only once. If it fails to open, the error is added to MensagemRetorno
  // and the table stays inactive, so the lookup below fails and the group is disabled with an
  // empty type.
  if (!atos->Active()) {
    TfAtestado::PausaDaRecuperacao(100);
    stMensagens->showMessage(QStringLiteral("Abrindo tabela de Atos de Registro..."));
    try {
      LimpaClientDataSet(atos);
      atos->CommandText = QStringLiteral(
          "SELECT DISTINCT   A.CD_ATO_HOMOLOGATORIO,  A.DT_ATO_HOMOLOGATORIO,  A.TP_ATO_HOMOLOGATORIO,  "
          "A.DS_MARCA_ECF,  A.DS_MODELO_ECF,  A.ID_STATUS,  DECODE(A.ID_STATUS, "
          "1,'ATIVO',2,'SUSPENSO',4,'CANCELADO',5,'BLOQUEADO',6,'REVOGADO') DS_STATUS ,  "
          "A.DS_VERSAO_SOFTWARE_BASICO,  A.DT_FINAL_AUTORIZACAO,  A.DATA_FINAL_ATUALIZACAO,  A.DT_FINAL_CESSACAO,  "
          "A.CD_FORMATO_NUM_FABRICACAO,  A.QT_LACRES_EXT,  A.DS_MFD,  A.DS_PROTECAO_SB,  A.DS_PROTECAO_MFD,   "
          "A.CD_CNI   from  VazORO.TBATO_HOMOLOGATORIO A  ORDER BY A.CD_ATO_HOMOLOGATORIO");
      withConnection(dm->spc(), [atos] { atos->Open(); });
      MensagemRetorno.clear();
    } catch (const std::exception &) {
      MensagemRetorno += QStringLiteral("Erro ao abrir a tabela de Atos de Registro\n");
    }
  }
  stMensagens->clearMessage();

  const QString ato = TextoDoRegistro(Atestado(), QStringLiteral("CD_ECF_ATO")).trimmed();
  const bool achou = atos->Active() && !ato.isEmpty() &&
                     atos->Locate(QStringLiteral("CD_ATO_HOMOLOGATORIO"), {ato}, int(LocateOption::CaseInsensitive));
  const QString tipo = achou ? DoAtoDeRegistro("TP_ATO_HOMOLOGATORIO") : QString();
  // The type is tested as a substring of "ECF-IF/ECF-MFB", so both ECF-IF and ECF-MFB require an
  // accessory.
  const bool exigido = !tipo.isEmpty() && QStringLiteral("ECF-IF/ECF-MFB").contains(tipo);
  if (!exigido) {
    GroupBoxAcessorios->setEnabled(false);
    GroupBoxAcessorios->setTitle(QStringLiteral("Acessórios: (NÃO EXIGIDO: ") + tipo + u')');
    for (QWidget *w : {static_cast<QWidget *>(ComboTipoAcessorio), static_cast<QWidget *>(ComboUAP),
                       static_cast<QWidget *>(ComboMD5), static_cast<QWidget *>(NM_FABRICAO_UAP)})
      Esvazia(w);
    Dialogs::instance().ShowMessage(QStringLiteral("Tipo de acessórios não exigido para este equipamento!\n\n"
                                                   "Clique OK e <Prosseguir> para gerar a autorização"));
  } else {
    GroupBoxAcessorios->setEnabled(true);
    ComboTipoAcessorio->setEnabled(true);
    GroupBoxAcessorios->setTitle(QStringLiteral("Acessórios ") + tipo);
    if (ComboUAP->isEnabled())
      Preenche_ComboUAP();
  }
  // In both branches the type and the MD5 choice start empty, and the rules are then applied once
  // so that colours and enabling match at once.
  ComboTipoAcessorio->setCurrentIndex(-1);
  Esvazia(ComboTipoAcessorio);
  ComboMD5->clear();
  Esvazia(ComboMD5);
  ApplicationEvents1Message();
}

// An enabled box turns white unless it has focus, which keeps the yellow that eventFilter gave it.
// A disabled box is emptied and turns silver, so no stale value survives into Valores.
void TfLacracaoInicial_Recuperacao::Habilita(QWidget *w, bool habilitado) {
  if (w->isEnabled() != habilitado)
    w->setEnabled(habilitado);
  if (habilitado) {
    if (!w->hasFocus())
      Cor(w, kJanela);
    return;
  }
  Esvazia(w);
  Cor(w, kPrata);
}

void TfLacracaoInicial_Recuperacao::ApplicationEvents1Message() {
  // Emptying boxes here emits text changes that lead back into this method, through
  // ComboTipoAcessorioChange and the application filter. The flag stops that recursion.
  if (aplicandoRegras_)
    return;
  aplicandoRegras_ = true;
  const bool grupo = GroupBoxAcessorios->isEnabled();
  const QString tipo = ComboTipoAcessorio->currentText().trimmed();
  Habilita(ComboTipoAcessorio, grupo);
  // For example, type "PAF" enables the MD5 box and its button and empties the UAP act and number;
  // type "UAP" does the reverse, and an empty type disables all three.
  Habilita(ComboUAP, grupo && tipo == QStringLiteral("UAP"));
  Habilita(NM_FABRICAO_UAP, grupo && tipo == QStringLiteral("UAP"));
  Habilita(ComboMD5, grupo && tipo == QStringLiteral("PAF"));
  if (btBuscaMD5->isEnabled() != ComboMD5->isEnabled())
    btBuscaMD5->setEnabled(ComboMD5->isEnabled());
  aplicandoRegras_ = false;
}

void TfLacracaoInicial_Recuperacao::ComboTipoAcessorioChange() {
  ApplicationEvents1Message();
  if (ComboTipoAcessorio->currentText() == QStringLiteral("UAP"))
    Preenche_ComboUAP();
}

void TfLacracaoInicial_Recuperacao::Preenche_ComboMD5(const QString &tcr) {
  const ResultadoBuscaMD5 r = ::Preenche_ComboMD5(ComboMD5, tcr, stMensagens);
  // A result without a TCR leaves the box as it was.
  if (r.tcr.isEmpty())
    return;
  // A list made anew leaves its box empty.
  ComboMD5->setCurrentIndex(-1);
  Esvazia(ComboMD5);
  // Focus moves to the list only when the TCR was typed in, rows were found and the box is usable.
  if (r.digitado && r.registros > 0 && ComboMD5->isEnabled())
    ComboMD5->setFocus();
}

void TfLacracaoInicial_Recuperacao::Preenche_ComboUAP() {
  ::Preenche_ComboUAP(ComboUAP, ComboTipoAcessorio->currentText(), stMensagens);
  // The list is refilled for any type, but its selection is cleared only while the type reads
  // "UAP".
  if (ComboTipoAcessorio->currentText() == QStringLiteral("UAP")) {
    ComboUAP->setCurrentIndex(-1);
    Esvazia(ComboUAP);
  }
}

bool TfLacracaoInicial_Recuperacao::ComboMD5KeyPress(QKeyEvent *k) {
  // Keys that do not change the text, such as arrows, pass through so the list can still be
  // browsed.
  if (!TeclaAlteraTexto(k))
    return false;
  RecusaDigitacaoNaLista();
  return true;
}

bool TfLacracaoInicial_Recuperacao::FormCloseQuery() {
  // A disabled group means no accessory is required, so the dialog closes at once.
  if (!GroupBoxAcessorios->isEnabled())
    return true;
  QString problema;
  QWidget *foco = nullptr;
  // A false result keeps the dialog open without a message here. A described problem is shown, and
  // focus moves to the box it names if that box is enabled.
  if (!ConfereAcessorios({ComboTipoAcessorio, ComboMD5, ComboUAP, NM_FABRICAO_UAP},
                         TextoDoRegistro(Atestado(), QStringLiteral("CD_ECF_NUMFAB")).trimmed(), problema, foco, {}))
    return false;
  if (problema.isEmpty())
    return true;
  Dialogs::instance().ShowMessage(problema);
  if (foco && foco->isEnabled())
    foco->setFocus();
  return false;
}

ValoresDaRecuperacao TfLacracaoInicial_Recuperacao::Valores() const {
  ValoresDaRecuperacao v;
  v.tipo = ComboTipoAcessorio->currentText().trimmed();
  // The list items carry more than the value, so MD5DoItem and AtoDoItem take the digest and the
  // act out of the chosen text.
  v.md5 = MD5DoItem(ComboMD5->currentText());
  v.uap = AtoDoItem(ComboUAP->currentText());
  v.fab = NM_FABRICAO_UAP->text().trimmed();
  return v;
}

bool TfLacracaoInicial_Recuperacao::eventFilter(QObject *watched, QEvent *event) {
  auto *w = qobject_cast<QWidget *>(watched);
  if (auto *le = qobject_cast<QLineEdit *>(watched); le && qobject_cast<QComboBox *>(le->parentWidget()))
    w = le->parentWidget();
  // A refused key on the MD5 box is consumed here and never reaches the edit.
  if (event->type() == QEvent::KeyPress && w == ComboMD5 && ComboMD5KeyPress(static_cast<QKeyEvent *>(event)))
    return true;
  // Only the three combos take the yellow focus colour; the UAP number box keeps the colour set by
  // Habilita.
  const bool colorido = w == ComboTipoAcessorio || w == ComboMD5 || w == ComboUAP;
  if (colorido && w->isEnabled() && event->type() == QEvent::FocusIn)
    Cor(w, kAmarelo);
  else if (colorido && w->isEnabled() && event->type() == QEvent::FocusOut)
    Cor(w, kJanela);
  return QDialog::eventFilter(watched, event);
}
