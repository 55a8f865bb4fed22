/*
 * Builds and fills the validator's closing dialog for an error-free file. Prepara sets the label
 * from the static Texto and decides which button is live. OK is wired to accept and Cancelar to
 * reject, so the caller reads the result of exec to know whether to send.
 */
#include "services/uConfirma_Midia.h"

#include "platform/ui/RegraDoEsc.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfConfirma_Midia::TfConfirma_Midia(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("fConfirma_Midia"));
  setWindowTitle(QStringLiteral("Conclusão da validação do arquivo"));
  setFixedSize(600, 300);
  auto *layout = new QVBoxLayout(this);
  lbTexto = new QLabel(this);
  lbTexto->setObjectName(QStringLiteral("lbTexto"));
  lbTexto->setAlignment(Qt::AlignCenter);
  lbTexto->setWordWrap(true);
  QFont fonte = lbTexto->font();
  fonte.setBold(true);
  lbTexto->setFont(fonte);
  layout->addWidget(lbTexto, 1);
  auto *botoes = new QHBoxLayout;
  botoes->addStretch();
  btOK = new QPushButton(QStringLiteral("Confirmar envio dos dados à QAL/QZ"), this);
  btOK->setObjectName(QStringLiteral("btOK"));
  btCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
  btCancelar->setObjectName(QStringLiteral("btCancelar"));
  RegraDoEsc::respondeAoEsc(btCancelar);
  botoes->addWidget(btOK);
  botoes->addWidget(btCancelar);
  botoes->addStretch();
  layout->addLayout(botoes);
  connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

// Static, so the text can be built without a dialog. The note is appended as given after the
// no-errors line. For example, 120 lines and 3 records give "Total de linhas analisadas: 120" and
// "Total de destinatários QZ: 3".
QString TfConfirma_Midia::Texto(int linhas, int destinatariosQZ, const QString &notaSemMovimento) {
  return QStringLiteral("\n\nValidação C O N C L U Í D A\n\n\nTotal de linhas analisadas: ") + QString::number(linhas) +
         QStringLiteral("\nTotal de destinatários QZ: ") + QString::number(destinatariosQZ) +
         QStringLiteral("\n\nNenhum erro encontrado!\n") + notaSemMovimento;
}

void TfConfirma_Midia::Prepara(int linhas, int destinatariosQZ, const QString &notaSemMovimento) {
  lbTexto->setText(Texto(linhas, destinatariosQZ, notaSemMovimento));
  // With zero or fewer records OK is disabled and Cancelar becomes the default, so Enter closes
  // without sending; with one or more, OK is the default.
  btOK->setEnabled(destinatariosQZ > 0);
  (destinatariosQZ > 0 ? btOK : btCancelar)->setDefault(true);
}
