/*
 * Asks the user to agree or not with a declaration before going on. Pergunta loads the text
 * centred, runs the dialog modally and returns the radio group's index. Prosseguir, Esc and the
 * close box all pass through done or closeEvent, and both refuse to close, with a warning, while
 * no choice is made. Each non-spontaneous showing clears the choice and centres the window. The
 * global pointer names the latest instance built, and a destructor clears it only while it still
 * names that instance.
 */
#include "services/uRetornaConcordoNaoConcordo.h"

#include "core/uControles.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ModalForm.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QTextEdit>
#include <QVBoxLayout>

TfRetornaConcordoNaoConcordo *fRetornaConcordoNaoConcordo = nullptr;

TfRetornaConcordoNaoConcordo::TfRetornaConcordoNaoConcordo(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fRetornaConcordoNaoConcordo"));
  // A later instance replaces the pointer, even when an earlier one is still alive.
  fRetornaConcordoNaoConcordo = this;
  setWindowTitle(QStringLiteral("Declaração de responsabilidade cadastral"));
  // No help or close-only frame of its own: the close box stays, and asks.
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  auto *lay = new QVBoxLayout(this);
  Memo1 = new QTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setReadOnly(true);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setLineWrapMode(QTextEdit::WidgetWidth);
  lay->addWidget(Memo1, 1);
  rgConcordancia = new TRadioGroup(QStringLiteral("rgConcordancia"), QString(),
                                   {QStringLiteral("Concordo"), QStringLiteral("Não concordo")}, this, 2);
  lay->addWidget(rgConcordancia);
  auto *linha = new QHBoxLayout;
  linha->addStretch(1);
  btProsseguir = new QPushButton(QStringLiteral("Prosseguir"), this);
  btProsseguir->setObjectName(QStringLiteral("btProsseguir"));
  btProsseguir->setDefault(true);
  linha->addWidget(btProsseguir);
  linha->addStretch(1);
  lay->addLayout(linha);
  setFixedSize(620, 340);

  // Even though the button is enabled only with a choice, going through done keeps the same check
  // as Esc and the close box.
  connect(btProsseguir, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
  connect(rgConcordancia, &TRadioGroup::itemIndexChanged, this, [this] { AtualizaBotao(); });
  // Esc asks to close like the close box does; the program's Esc rule, which
  // leaves a window without a cancel button as it is, never sees it.
  auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  esc->setContext(Qt::WindowShortcut);
  // The rejected result still needs a choice, and Pergunta ignores exec's result and reads only
  // the index.
  connect(esc, &QShortcut::activated, this, [this] { done(QDialog::Rejected); });
  // No choice yet, so the button starts disabled.
  AtualizaBotao();
}

TfRetornaConcordoNaoConcordo::~TfRetornaConcordoNaoConcordo() {
  // An older instance leaves alone a pointer that a newer instance took over.
  if (fRetornaConcordoNaoConcordo == this)
    fRetornaConcordoNaoConcordo = nullptr;
}

int TfRetornaConcordoNaoConcordo::Pergunta(const QString &declaracao) {
  Memo1->setPlainText(declaracao);
  // Selecting everything first makes the centring apply to every paragraph; the cursor then goes
  // back to the start, so the text is not left selected and the view opens at the top.
  Memo1->selectAll();
  Memo1->setAlignment(Qt::AlignHCenter);
  QTextCursor c = Memo1->textCursor();
  c.movePosition(QTextCursor::Start);
  Memo1->setTextCursor(c);
  exec();
  // The index is returned whether the dialog was accepted or rejected; done keeps it at 0 or 1.
  return rgConcordancia->ItemIndex();
}

void TfRetornaConcordoNaoConcordo::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  // A spontaneous show, sent by the window system, keeps the choice already made.
  if (e->spontaneous())
    return;
  // Every showing asks afresh.
  rgConcordancia->setItemIndex(-1);
  AtualizaBotao();
  CentraJanela(this);
}

bool TfRetornaConcordoNaoConcordo::EscolhaFeita() {
  if (rgConcordancia->ItemIndex() >= 0)
    return true;
  Dialogs::instance().MessageBox(QStringLiteral("Ciência do <Termo de Cadastro> não definida!"),
                                 Dialogs::applicationTitle(), mbOK, MsgIcon::Warning, mbOK, this);
  return false;
}

void TfRetornaConcordoNaoConcordo::AtualizaBotao() { btProsseguir->setEnabled(rgConcordancia->ItemIndex() >= 0); }

void TfRetornaConcordoNaoConcordo::done(int r) {
  if (!EscolhaFeita())
    return;
  QDialog::done(r);
}

void TfRetornaConcordoNaoConcordo::closeEvent(QCloseEvent *e) {
  // A close that arrives while the dialog is hidden goes through without a choice.
  if (!isVisible() || EscolhaFeita()) {
    QDialog::closeEvent(e);
    return;
  }
  // Ignoring keeps the dialog open; EscolhaFeita has already shown the warning.
  e->ignore();
}
