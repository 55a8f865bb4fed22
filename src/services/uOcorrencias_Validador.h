#pragma once
// The hits of the validator's text search: one entry per hit under its line
// in the file, between the start and the end of the text; a click chooses
// the line.
#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

class TfOcorrencias_Validador : public QDialog {
  Q_OBJECT
 public:
  explicit TfOcorrencias_Validador(QWidget *owner = nullptr);

  QLabel *lbCabecalho;
  QListWidget *ListBox1;
  QPushButton *btCancelar;
  QLabel *stMensagens;
  // The row of the entry clicked last (-1 before any): the first and the
  // last are the start and the end of the text, the others its hits.
  int EntradaEscolhida = -1;

  // The number that starts an entry (the text before the first blank, trimmed).
  static int LinhaDaEntrada(const QString &entrada);

 protected:
  void showEvent(QShowEvent *e) override;
};

// The text searched last and the line chosen last (as the list numbers it,
// from 1), kept for the whole run.
extern QString TextoPesquisadoNoValidador;
extern int LinhaEscolhidaNoValidador;
