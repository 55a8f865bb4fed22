/*
 * Lets the user choose the new accessory of a PAF/UAP change, either a PAF-ECF program picked by
 * its MD5 or a UAP picked by its registration act and manufacturing number. The type box drives
 * everything else: AplicaTipo enables only the boxes of the chosen type and empties and greys the
 * others, and choosing UAP reloads the list of acts. The "..." button fills the MD5 list through
 * Preenche_ComboMD5, handing it a callback that looks up the developer of the given TCR on the
 * shared dm->cdsTempo1. OK passes through done, which keeps the dialog open while ProblemaDoOK
 * returns a message. The event filter stops typing in the two list boxes, so their text comes from
 * a list item.
 */
#include "services/uDlgComunicacaoAlteracao.h"

#include "core/SqlQuote.h"
#include "core/uAcessorios.h"
#include "core/uControles.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uLogin.h"
#include "core/uValidaFormato.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/remote/ServerConnection.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ModalForm.h"
#include "platform/ui/RegraDoEsc.h"
#include "platform/ui/StatusLine.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TfDlgComunicacaoAlteracao *fDlgComunicacaoAlteracao = nullptr;

namespace {

// Background of a disabled box, set by AplicaTipo.
const QColor kPrata(192, 192, 192);

// Only the Base role changes, which is the colour behind the text of an edit field or an editable
// combo.
void Fundo(QWidget *w, const QColor &c) {
  QPalette p = w->palette();
  p.setColor(QPalette::Base, c);
  w->setPalette(p);
}

// Editable so the text can be shown and selected, but NoInsert means typed text is never added as
// an item; ProblemaDoOK depends on this when it rejects text that findText cannot find.
QComboBox *Lista(const char *nome, QWidget *dono) {
  auto *c = new QComboBox(dono);
  c->setObjectName(QString::fromLatin1(nome));
  c->setEditable(true);
  c->setInsertPolicy(QComboBox::NoInsert);
  return c;
}

} // namespace

TfDlgComunicacaoAlteracao::TfDlgComunicacaoAlteracao(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fDlgComunicacaoAlteracao"));
  setWindowTitle(QStringLiteral("Comunicação de alteração de PAF/UAP"));
  auto *layout = new QVBoxLayout(this);
  GroupBox1 = new QGroupBox(
      QStringLiteral("Identificação do Acessório Utilizado com Equipamentos ecf (Novo PAF-ECF ou UAP): "), this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  auto *g = new QGridLayout(GroupBox1);
  g->setVerticalSpacing(4);
  const auto rotulo = [this, g](const char *texto, int linha, int coluna) {
    auto *l = new QLabel(QString::fromUtf8(texto), GroupBox1);
    g->addWidget(l, linha, coluna);
  };
  ComboTipoAcessorio = Lista("ComboTipoAcessorio", GroupBox1);
  // The empty first item plus index -1 leaves the type blank at start, so AplicaTipo disables both
  // the PAF and the UAP boxes.
  ComboTipoAcessorio->addItems({QString(), QStringLiteral("PAF"), QStringLiteral("UAP")});
  ComboTipoAcessorio->setCurrentIndex(-1);
  ComboTipoAcessorio->setFixedWidth(90);
  rotulo("Tipo Acessório:", 0, 0);
  g->addWidget(ComboTipoAcessorio, 1, 0);

  ComboMD5 = Lista("ComboMD5", GroupBox1);
  ComboMD5->setMinimumWidth(520);
  btBuscaMD5 = new QPushButton(QStringLiteral("..."), GroupBox1);
  btBuscaMD5->setObjectName(QStringLiteral("btBuscaMD5"));
  btBuscaMD5->setFixedWidth(30);
  btBuscaMD5->setAutoDefault(false);
  rotulo("MD-5", 2, 0);
  auto *md5 = new QHBoxLayout;
  md5->addWidget(ComboMD5, 1);
  md5->addWidget(btBuscaMD5);
  g->addLayout(md5, 3, 0, 1, 3);

  labTCRdesenvolvedora = new TLabeledEdit(QStringLiteral("labTCRdesenvolvedora"), QStringLiteral("TCR Desenvolvedora"),
                                          GroupBox1);
  labDesenvolvedora = new TLabeledEdit(QStringLiteral("labDesenvolvedora"), QStringLiteral("Empresa Desenvolvedora:"),
                                       GroupBox1);
  // Read-only because only the developer lookup in btBuscaMD5Click fills these two fields.
  for (QLineEdit *e : {static_cast<QLineEdit *>(labTCRdesenvolvedora), static_cast<QLineEdit *>(labDesenvolvedora)})
    e->setReadOnly(true);
  labTCRdesenvolvedora->setFixedWidth(110);
  rotulo("TCR Desenvolvedora", 4, 0);
  rotulo("Empresa Desenvolvedora:", 4, 1);
  // The edits' own labels are hidden because rotulo has already put grid labels above them.
  labTCRdesenvolvedora->EditLabel()->hide();
  labDesenvolvedora->EditLabel()->hide();
  g->addWidget(labTCRdesenvolvedora, 5, 0);
  g->addWidget(labDesenvolvedora, 5, 1, 1, 2);

  ComboUAP = Lista("ComboUAP", GroupBox1);
  ComboUAP->setMinimumWidth(640);
  rotulo("Ato de Registro UAP", 6, 0);
  g->addWidget(ComboUAP, 7, 0, 1, 3);
  NM_FABRICAO_UAP =
      new TLabeledEdit(QStringLiteral("NM_FABRICAO_UAP"), QStringLiteral("Número de Fabricação UAP"), GroupBox1);
  NM_FABRICAO_UAP->EditLabel()->hide();
  NM_FABRICAO_UAP->setMaxLength(10);
  NM_FABRICAO_UAP->setFixedWidth(140);
  rotulo("Número de Fabricação UAP", 8, 0);
  g->addWidget(NM_FABRICAO_UAP, 9, 0);
  g->setColumnStretch(2, 1);
  layout->addWidget(GroupBox1);

  auto *botoes = new QHBoxLayout;
  botoes->addStretch(1);
  btOK = new QPushButton(QStringLiteral("OK"), this);
  btOK->setObjectName(QStringLiteral("btOK"));
  btOK->setAutoDefault(false);
  btCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
  btCancelar->setObjectName(QStringLiteral("btCancelar"));
  btCancelar->setAutoDefault(false);
  botoes->addWidget(btOK);
  botoes->addWidget(btCancelar);
  layout->addLayout(botoes);
  stMensagens = new StatusLine(this);
  stMensagens->setObjectName(QStringLiteral("stMensagens"));
  layout->addWidget(stMensagens);

  // The filter goes on both the combo and its line edit, because key presses in an editable combo
  // reach the line edit; eventFilter checks both objects.
  ComboMD5->installEventFilter(this);
  ComboUAP->installEventFilter(this);
  if (ComboMD5->lineEdit())
    ComboMD5->lineEdit()->installEventFilter(this);
  if (ComboUAP->lineEdit())
    ComboUAP->lineEdit()->installEventFilter(this);

  // activated fires only on a choice made by the user, even when the same type is chosen again,
  // and then drops the developer shown for an earlier search.
  connect(ComboTipoAcessorio, &QComboBox::activated, this, [this] {
    labTCRdesenvolvedora->clear();
    labDesenvolvedora->clear();
  });
  // currentTextChanged also fires on changes made in code, such as Limpa's reset. The UAP list is
  // reloaded each time the text becomes "UAP" and dm exists; AplicaTipo runs in every case.
  connect(ComboTipoAcessorio, &QComboBox::currentTextChanged, this, [this](const QString &t) {
    if (t == QStringLiteral("UAP") && dm)
      Protegido([this] {
        ScopedConnection conexao(dm->spc());
        Preenche_ComboUAP(ComboUAP, ComboTipoAcessorio->currentText(), stMensagens);
      });
    AplicaTipo();
  });
  connect(btBuscaMD5, &QPushButton::clicked, this, [this] { Protegido([this] { btBuscaMD5Click(); }); });
  // OK does not close directly; it goes through the done override, which validates first.
  connect(btOK, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
  RegraDoEsc::respondeAoEsc(btCancelar);
  connect(btCancelar, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
  // The width is at least 720 and the height comes from the layout; the size is fixed, so the
  // dialog cannot be resized.
  setFixedSize(sizeHint().expandedTo(QSize(720, 0)));
  AplicaTipo();
}

QString TfDlgComunicacaoAlteracao::TipoAcessorio() const { return ComboTipoAcessorio->currentText(); }
// An item carries more text after the digest (ProblemaDoOK looks in it for "ATIVO"), so only the
// first 32 characters, the length of a hex MD5, are returned.
QString TfDlgComunicacaoAlteracao::MD5() const { return ComboMD5->currentText().left(32); }
QString TfDlgComunicacaoAlteracao::AtoUAP() const { return ComboUAP->currentText().left(15).trimmed(); }
QString TfDlgComunicacaoAlteracao::NumeroUAP() const { return NM_FABRICAO_UAP->text(); }

// Both the index and the edit text are reset, so no typed text is left behind in an editable
// combo.
void TfDlgComunicacaoAlteracao::Limpa() {
  ComboTipoAcessorio->setCurrentIndex(-1);
  ComboTipoAcessorio->setEditText(QString());
  ComboMD5->clear();
  ComboUAP->clear();
  labTCRdesenvolvedora->clear();
  labDesenvolvedora->clear();
  NM_FABRICAO_UAP->clear();
  AplicaTipo();
}

// The trimmed type decides which boxes are enabled. For example, "PAF" enables the MD5 box and its
// button and empties the UAP act and number. Any other text, including empty, disables all of
// them.
void TfDlgComunicacaoAlteracao::AplicaTipo() {
  const QString tipo = ComboTipoAcessorio->currentText().trimmed();
  // Disabling a box also empties it. Enabling a box keeps whatever it already holds.
  const auto habilita = [](QWidget *w, bool sim) {
    w->setEnabled(sim);
    if (!sim) {
      if (auto *c = qobject_cast<QComboBox *>(w)) {
        c->setCurrentIndex(-1);
        c->setEditText(QString());
      } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
        e->clear();
      }
    }
    Fundo(w, sim ? QApplication::palette().color(QPalette::Base) : kPrata);
  };
  habilita(ComboMD5, tipo == QStringLiteral("PAF"));
  // The button does not go through habilita because it has no text to clear and no background to
  // set.
  btBuscaMD5->setEnabled(tipo == QStringLiteral("PAF"));
  habilita(ComboUAP, tipo == QStringLiteral("UAP"));
  habilita(NM_FABRICAO_UAP, tipo == QStringLiteral("UAP"));
}

// Preenche_ComboMD5 is called with the desenvolvedora callback. An empty TCR in the result ends
// here with nothing changed. Otherwise the selection is cleared so that the user picks a program
// from the new list.
void TfDlgComunicacaoAlteracao::btBuscaMD5Click() {
  // The developer of the TCR first, its name empty when unknown; then its programs.
  const auto desenvolvedora = [this](const QString &tcr) {
    MostraMensagem(stMensagens, QStringLiteral("Pesquisando empresa desenvolvedora. Aguarde..."));
    // The shared dataset is cleared before the query and closed after reading the name, so other
    // users of cdsTempo1 find it free.
    ClientDataSet *t = dm->cdsTempo1;
    LimpaClientDataSet(t);
    t->CommandText = QStringLiteral("SELECT * FROM VAZORO.TBEMPRESA_DESENVOLVEDORA WHERE CD_TCR=") + QuotedStr(tcr);
    t->Open();
    labTCRdesenvolvedora->setText(tcr);
    labDesenvolvedora->setText(t->IsEmpty() ? QString() : t->FieldByName(QStringLiteral("NM_EMPRESA"))->AsString());
    t->Close();
    MostraMensagem(stMensagens, QStringLiteral("Gerando lista de Atos de Registros UAP. Aguarde..."));
  };
  const ResultadoBuscaMD5 r = Preenche_ComboMD5(ComboMD5, QString(), stMensagens, desenvolvedora);
  if (r.tcr.isEmpty())
    return;
  ComboMD5->setCurrentIndex(-1);
  ComboMD5->setEditText(QString());
  ComboMD5->setFocus();
}

// The checks run in order and the first failure is returned. For PAF, an empty box gets one of two
// messages, depending on whether the list was ever filled. Text that is not a list item is
// rejected, and so is an item without "ATIVO".
QString TfDlgComunicacaoAlteracao::ProblemaDoOK() {
  const QString tipo = ComboTipoAcessorio->currentText().trimmed();
  if (tipo.isEmpty())
    return QStringLiteral("<Tipo Acessório> não informado!");
  if (tipo == QStringLiteral("PAF")) {
    const QString item = ComboMD5->currentText();
    // count() == 0 means the "..." button has not filled the list yet, so the message tells the
    // user to click it.
    if (item.trimmed().isEmpty())
      return ComboMD5->count() == 0
                 ? QStringLiteral("MD5 não informado! Clique no botão com os símbolos [...] e informe\no TCR da "
                                  "empresa desenvolvedora para gerar a lista")
                 : QStringLiteral("MD5 inválido! Selecione o <Código MD5> da respectiva lista\nclicando na seta ao "
                                  "lado da caixa de seleção <MD-5>");
    if (ComboMD5->findText(item) < 0)
      return QStringLiteral("MD5 inválido! Selecione o <Código MD5> da respectiva lista\nclicando na seta ao lado da "
                            "caixa de seleção <MD-5>");
    if (!item.contains(QStringLiteral("ATIVO")))
      return QStringLiteral("PAF-ECF ( ") + item + QStringLiteral(" )\nUso não autorizado!");
    return QString();
  }
  if (tipo == QStringLiteral("UAP")) {
    const QString item = ComboUAP->currentText();
    if (item.trimmed().isEmpty())
      return QStringLiteral("<Ato de Registro UAP> não informado!");
    if (ComboUAP->findText(item) < 0)
      return QStringLiteral("Tipo Acessório não selecionado!");
    const QString numero = NM_FABRICAO_UAP->text().trimmed();
    if (numero.isEmpty())
      return QStringLiteral("<Número de Fabricação UAP> não informado!");
    // The number is written into a numeric column: digits only.
    if (!SoDigitos(numero))
      return QStringLiteral("<Número de Fabricação UAP> deve conter somente dígitos!");
    const QString ato = AtoDoItem(item);
    // The status is the text after " -> ". For an item "X -> ATIVO", seta points at the arrow and
    // status is "ATIVO". An item without the arrow gets an empty status and is rejected.
    const qsizetype seta = item.indexOf(QStringLiteral(" -> "));
    const QString status = seta < 0 ? QString() : item.mid(seta + 4).trimmed();
    if (!status.contains(QStringLiteral("ATIVO")))
      return QStringLiteral("Ato de Registro ") + ato + u' ' + status + QStringLiteral(",\nUso não autorizado!");
    if (!LocalizaAtoDeRegistro(ato))
      return QStringLiteral("Ato não encontrado na tabela de Atos de Registro!");
    // The act must exist in the act table. The number is then checked against that act's
    // manufacturing-number format, and ValidaFormato's result is returned as is.
    return ValidaFormato(numero, DoAtoDeRegistro("CD_FORMATO_NUM_FABRICACAO"));
  }
  // A type typed by hand other than PAF or UAP passes: the MD5 text is cleared and an empty result
  // lets the dialog close.
  ComboMD5->setEditText(QString());
  return QString();
}

// Only an accept is validated; a reject closes at once. On a problem the message is shown,
// AplicaTipo runs again and the dialog stays open.
void TfDlgComunicacaoAlteracao::done(int r) {
  if (r == QDialog::Accepted) {
    QString problema;
    Protegido([this, &problema] { problema = ProblemaDoOK(); });
    if (!problema.isEmpty()) {
      Dialogs::instance().ShowMessage(problema);
      AplicaTipo();
      return;
    }
  }
  QDialog::done(r);
}

// A spontaneous show comes from the window system, for example restoring a minimized window. Only
// a show requested by code centres the dialog and re-applies the type.
void TfDlgComunicacaoAlteracao::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  if (e->spontaneous())
    return;
  CentraJanela(this);
  AplicaTipo();
}

// A key press that TeclaAlteraTexto reports as changing the text of either list box, or of its
// line edit, is consumed and handed to RecusaDigitacaoNaLista.
bool TfDlgComunicacaoAlteracao::eventFilter(QObject *o, QEvent *e) {
  if (e->type() == QEvent::KeyPress) {
    const bool lista = o == ComboMD5 || o == ComboUAP || o == ComboMD5->lineEdit() || o == ComboUAP->lineEdit();
    if (lista && TeclaAlteraTexto(static_cast<QKeyEvent *>(e))) {
      RecusaDigitacaoNaLista();
      return true;
    }
  }
  return QDialog::eventFilter(o, e);
}
