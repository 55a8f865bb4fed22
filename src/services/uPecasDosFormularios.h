#pragma once
// Pieces the services' list forms share: their datasets on the login's
// connection, their read-only grids, and the reading of a list again each
// time the window comes back to the front.
#include <QString>

class ClientDataSet;
class QEvent;
class QObject;
class QTableView;
class QWidget;

// A dataset of the form, named `nome`, reading through the login's connection.
ClientDataSet *DataSetDoFormulario(QObject *dono, const QString &nome);
// A grid of whole rows, one selected at a time, never edited in place.
QTableView *GradeSomenteLeitura(QWidget *pai, const char *nome);

// The list read again at every activation of the window, but for two: the
// showing's own (the showing read it already) and the one a box of the
// reading brings when it closes (or boxes would follow one another without end).
class ReleituraNaAtivacao {
 public:
  // The showing read the list.
  void LidaNaExibicao() { exibicao_ = true; }
  // A box of the reading is (or was just) shown: its closing reads nothing.
  void PulaAProxima() { pula_ = true; }
  // True when `e` activates the visible `janela` and the list is to be read.
  bool DeveReler(const QEvent *e, const QWidget *janela);

 private:
  bool exibicao_ = false;
  bool pula_ = false;
};
