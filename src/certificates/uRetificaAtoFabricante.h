#pragma once
// The act the manufacturer gave for an ECF is no longer active: the
// technician picks the active act of the same family, and the certificate's
// ECF data are replaced by that act's.
#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class StatusLine;

class TfRetificaAtoFabricante : public QDialog {
  Q_OBJECT
 public:
  explicit TfRetificaAtoFabricante(QWidget *parent = nullptr);

  QLabel *labAtos;
  QComboBox *ComboAtosAtivos;
  QPushButton *btOK, *btCancelar;
  StatusLine *stMensagens;

  void FormShow();
  // Fills the list with the active acts of the family of the certificate's act.
  void FormActivate();
  // True when the dialog may close with OK (the chosen act copied).
  bool Confirma();

  void done(int r) override;

 protected:
  void showEvent(QShowEvent *e) override;
};

extern TfRetificaAtoFabricante *fRetificaAtoFabricante;
