#pragma once
// The validator's closing dialog for a file without errors: the counts, and
// the choice of sending the home-state records to the authority.
#include <QDialog>

class QLabel;
class QPushButton;

class TfConfirma_Midia : public QDialog {
  Q_OBJECT
 public:
  explicit TfConfirma_Midia(QWidget *owner = nullptr);

  // The text shown: lines analysed, home-state records and the no-movement
  // note; OK is enabled only when there is a home-state record to send.
  void Prepara(int linhas, int destinatariosQZ, const QString &notaSemMovimento);
  static QString Texto(int linhas, int destinatariosQZ, const QString &notaSemMovimento);

  QLabel *lbTexto;
  QPushButton *btOK;
  QPushButton *btCancelar;
};
