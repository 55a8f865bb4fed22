#pragma once
// What the technician roster (A.2) and the manufacturer's credentials of
// intervention companies (D.2) share: a page with the list on the left and,
// on the right, the selected row's situation above its buttons; the
// situation's text; the failure of a credential or discredential.
#include <QString>

class ClientDataSet;
class QGroupBox;
class QHBoxLayout;
class QListWidget;
class QPushButton;
class QTextEdit;
class QVBoxLayout;
class QWidget;
class StatusLine;

struct PaginaDeCredenciamento {
  QGroupBox *gbLista;    // "Empresas interventoras:"
  QListWidget *lista;
  QGroupBox *gbSituacao; // "Situação atual do credenciamento:"
  QVBoxLayout *direita;  // the situation group's column, for what a form adds under the buttons
  QTextEdit *mmSituacao; // read-only, Courier
  QWidget *pnBotoes;
  QHBoxLayout *botoes;
  QPushButton *btCredenciar; // default button; both disabled until a row is selected
  QPushButton *btDescredenciar;
  QPushButton *btFechar;
};

// Builds the page's two groups on `pagina`, the list and its group named as given.
PaginaDeCredenciamento MontaPaginaDeCredenciamento(QWidget *pagina, const QString &nomeDoGrupo,
                                                   const QString &nomeDaLista);

// The forms' yellow line (the status line, the manufacturer's top line).
StatusLine *LinhaAmarela(QWidget *dono, const QString &nome);

// One line per column of the dataset's current row: the title followed by
// dots, cut to 22 characters, ": " and the value. Empty for an empty dataset.
QString SituacaoDoRegistro(ClientDataSet *ds);

// "Ocorreu uma falha ao registrar este credenciamento!..." (or descredenciamento)
// with the support mailbox.
QString FalhaDoCredenciamento(bool credencia);
