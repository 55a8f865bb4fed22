/*
 * Builds the shared pieces: datasets tied to the data module's connection and its "dspConsulta"
 * provider, read-only row grids, and the watch on a box that withdraws a confirmed IE.
 */
#include "services/uPecasDosFormularios.h"

#include "core/uDataModulo.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/remote/ServerConnection.h"

#include <QEvent>
#include <QLineEdit>
#include <QTableView>

ClientDataSet *DataSetDoFormulario(QObject *dono, const QString &nome) {
  auto *ds = new ClientDataSet(dono, nome);
  // Without a data module the dataset still gets its provider name but no remote server.
  if (dm)
    ds->setRemoteServer(dm->spc());
  ds->ProviderName = QStringLiteral("dspConsulta");
  return ds;
}

QTableView *GradeSomenteLeitura(QWidget *pai, const char *nome) {
  auto *g = new QTableView(pai);
  g->setObjectName(QString::fromLatin1(nome));
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  return g;
}

void InscricaoConfirmada::Acompanha(QLineEdit *caixa, std::function<void()> aoRetirar) {
  aoRetirar_ = std::move(aoRetirar);
  // The connection lives as long as the box and captures this, so the InscricaoConfirmada must
  // outlive the box.
  QObject::connect(caixa, &QLineEdit::textChanged, caixa, [this](const QString &texto) {
    if (ie_.isEmpty())
      return;
    QString digitos;
    for (QChar c : texto)
      if (c.isDigit())
        digitos += c;
    // Only digits are compared, so an edit that changes mask punctuation but leaves the same
    // digits keeps the confirmation.
    if (digitos == ie_)
      return;
    // Cleared before the callback runs, so Confirmada() is already false inside it.
    ie_.clear();
    if (aoRetirar_)
      aoRetirar_();
  });
}
