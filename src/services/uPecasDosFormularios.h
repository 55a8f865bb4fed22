#pragma once
// Pieces the services' list forms share: their datasets on the login's
// connection, their read-only grids, the reading of a list again each time
// the window comes back to the front, and the taxpayer a form confirmed.
#include "platform/ui/ReleituraNaAtivacao.h"

#include <QString>
#include <functional>

class ClientDataSet;
class QEvent;
class QLineEdit;
class QObject;
class QTableView;
class QWidget;

// A dataset of the form, named `nome`, reading through the login's connection.
ClientDataSet *DataSetDoFormulario(QObject *dono, const QString &nome);
// A grid of whole rows, one selected at a time, never edited in place.
QTableView *GradeSomenteLeitura(QWidget *pai, const char *nome);

// The taxpayer's IE as "Confirmar" checked it (I and J). Every write names
// this IE, never the box's text of the moment. An edit of the box withdraws
// it: the form empties what it showed for that taxpayer, and its actions
// wait for a new confirmation.
class InscricaoConfirmada {
 public:
  // Follows the box; `aoRetirar` runs when an edit withdraws a confirmation.
  void Acompanha(QLineEdit *caixa, std::function<void()> aoRetirar);
  void Confirma(const QString &ie) { ie_ = ie; }
  // Forgets the IE without telling the form (it is emptying itself).
  void Esquece() { ie_.clear(); }
  bool Confirmada() const { return !ie_.isEmpty(); }
  // The 13 digits confirmed; empty when none.
  const QString &IE() const { return ie_; }

 private:
  QString ie_;
  std::function<void()> aoRetirar_;
};
