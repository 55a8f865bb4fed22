#include "core/uSobre.h"

#include "core/uFunString.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/ui/RegraDoEsc.h"

#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TfSobre *fSobre = nullptr;

TfSobre::TfSobre(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fSobre"));
  setWindowTitle(QStringLiteral("Sobre o programa"));
  setFixedSize(420, 220);
  auto *layout = new QVBoxLayout(this);
  ProductName = new QLabel(QStringLiteral("VOKe"), this);
  ProductName->setObjectName(QStringLiteral("ProductName"));
  QFont grande = ProductName->font();
  grande.setPointSize(grande.pointSize() + 8);
  grande.setBold(true);
  ProductName->setFont(grande);
  ProductName->setAlignment(Qt::AlignCenter);
  layout->addWidget(ProductName);
  Version = new QLabel(this);
  Version->setObjectName(QStringLiteral("Version"));
  Version->setAlignment(Qt::AlignCenter);
  layout->addWidget(Version);
  Comments = new QLabel(this);
  Comments->setObjectName(QStringLiteral("Comments"));
  Comments->setAlignment(Qt::AlignCenter);
  Comments->setWordWrap(true);
  layout->addWidget(Comments, 1);
  OKButton = new QPushButton(QStringLiteral("OK"), this);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  OKButton->setDefault(true);
  layout->addWidget(OKButton, 0, Qt::AlignHCenter);
  RegraDoEsc::respondeAoEsc(OKButton);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

TfSobre::~TfSobre() {
  if (fSobre == this)
    fSobre = nullptr;
}

void TfSobre::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  if (e->spontaneous())
    return;
  Version->setText(QStringLiteral("Versão: ") + VersaoDoExecutavel());
  const DeploymentSettings &cfg = DeploymentSettings::instance();
  QStringList autor;
  for (const char *chave : {"subsecretaria", "nome"}) {
    const QString t = cfg.authorityText(QString::fromLatin1(chave));
    if (!t.isEmpty())
      autor << t;
  }
  Comments->setText(autor.isEmpty() ? QString()
                                    : QStringLiteral("Desenvolvido por: ") + autor.join(QStringLiteral(" - ")));
}
