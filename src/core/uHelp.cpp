/*
 * Builds the modal Ajuda dialog: a read-only plain-text box whose text is centred, over an OK
 * button centred between stretches that accepts the dialog. The global fHelp is cleared when the
 * dialog it points to is destroyed.
 */
#include "core/uHelp.h"
#include "platform/ui/RegraDoEsc.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTextEdit>
#include <QTextOption>
#include <QVBoxLayout>

// Set by whoever creates the dialog. The destructor nulls it so it never points to a deleted box.
TfHelp *fHelp = nullptr;

TfHelp::TfHelp(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fHelp"));
  setWindowTitle(QStringLiteral("Ajuda"));
  setModal(true);
  resize(520, 320);
  auto *layout = new QVBoxLayout(this);
  Memo1 = new QTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setReadOnly(true);
  // Rich text is refused, so whatever callers put in Memo1 shows as plain text.
  Memo1->setAcceptRichText(false);
  QTextOption centro = Memo1->document()->defaultTextOption();
  centro.setAlignment(Qt::AlignHCenter);
  Memo1->document()->setDefaultTextOption(centro);
  layout->addWidget(Memo1, 1);
  auto *botoes = new QHBoxLayout;
  botoes->addStretch(1);
  btOK = new QPushButton(QStringLiteral("OK"), this);
  btOK->setObjectName(QStringLiteral("btOK"));
  btOK->setDefault(true);
  botoes->addWidget(btOK);
  botoes->addStretch(1);
  layout->addLayout(botoes);
  connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
  RegraDoEsc::respondeAoEsc(btOK);
}

TfHelp::~TfHelp() {
  // Only the registered instance clears the global. Another TfHelp being destroyed leaves it
  // untouched.
  if (fHelp == this)
    fHelp = nullptr;
}
