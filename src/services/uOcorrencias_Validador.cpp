/*
 * Runs the list of the validator's search hits as a modal choice. The constructor builds a
 * fixed-width header and list, a cancel button that rejects (and answers Esc through RegraDoEsc),
 * and a status hint. The dialog itself never fills ListBox1; it only reads what is there. A single
 * click on any entry records its row in EntradaEscolhida, parses the entry's leading number into
 * LinhaEscolhidaNoValidador and accepts. Each showing resets the row to -1 and titles the window
 * with the hit count.
 */
#include "services/uOcorrencias_Validador.h"

#include "platform/ui/RegraDoEsc.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

QString TextoPesquisadoNoValidador;
// 0 means no line chosen yet, since the list numbers its lines from 1.
int LinhaEscolhidaNoValidador = 0;

TfOcorrencias_Validador::TfOcorrencias_Validador(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("fOcorrencias_Validador"));
  resize(760, 420);
  auto *layout = new QVBoxLayout(this);
  QFont fixa(QStringLiteral("Courier New"));
  fixa.setStyleHint(QFont::Monospace);
  fixa.setPixelSize(13);
  lbCabecalho = new QLabel(QStringLiteral("     Linha   Conteúdo da linha"), this);
  lbCabecalho->setObjectName(QStringLiteral("lbCabecalho"));
  lbCabecalho->setFont(fixa);
  layout->addWidget(lbCabecalho);
  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  ListBox1->setFont(fixa);
  layout->addWidget(ListBox1, 1);
  btCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
  btCancelar->setObjectName(QStringLiteral("btCancelar"));
  layout->addWidget(btCancelar, 0, Qt::AlignRight);
  stMensagens = new QLabel(
      QStringLiteral("Dê um duplo clique na linha para encontrar sua ocorrência no arquivo ou clique em <Cancelar>"),
      this);
  stMensagens->setObjectName(QStringLiteral("stMensagens"));
  stMensagens->setWordWrap(true);
  layout->addWidget(stMensagens);
  RegraDoEsc::respondeAoEsc(btCancelar);
  connect(btCancelar, &QPushButton::clicked, this, &QDialog::reject);
  connect(ListBox1, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
    EntradaEscolhida = ListBox1->row(item);
    // The start and end entries are parsed the same way; a text that does not begin with a number
    // yields 0.
    LinhaEscolhidaNoValidador = LinhaDaEntrada(item->text());
    accept();
  });
}

int TfOcorrencias_Validador::LinhaDaEntrada(const QString &entrada) {
  // Example: "   42   x = 1" trims to "42   x = 1", the part before the first blank is "42",
  // giving 42; a non-numeric first part gives 0 through toInt's failure value.
  return entrada.trimmed().section(u' ', 0, 0).toInt();
}

void TfOcorrencias_Validador::showEvent(QShowEvent *e) {
  // The hits only: the first and last entries are the text's start and end.
  EntradaEscolhida = -1;
  // Example: 5 entries give 3 hits; max keeps an empty list, or a list of a single entry, at 0
  // rather than a negative count.
  setWindowTitle(QString::number(std::max(0, ListBox1->count() - 2)) + QStringLiteral(" ocorrências encontradas"));
  QDialog::showEvent(e);
}
