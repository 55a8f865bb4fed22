#pragma once
// The technician's declaration before a fiscal-use certificate is sent: the
// "before" data he typed match what he found in the ECF; for an ECF awaiting
// re-registration he also gives the internal seals he applied. The answers
// are stored nowhere: they only gate the confirmation.
#include <QDialog>

class DataBinder;
class RecordCopy;
class QGroupBox;
class QLineEdit;
class QPushButton;
class TRadioGroup;

class TfFlagDialogos : public QDialog {
  Q_OBJECT
 public:
  explicit TfFlagDialogos(QWidget *parent = nullptr);

  TRadioGroup *rgLacres, *rgMFD, *rgLacreMFD, *rgLacreSB;
  QGroupBox *gbRecadastroLacresSBMFD;
  QLineEdit *NR_LAC_INT_SB_APLICADA, *NR_LAC_INT_MFD_APLICADA;
  QPushButton *btConfirmar, *btCancelar;
  // The seals typed here go into the pending record only by "Confirmar".
  RecordCopy *lacres;
  DataBinder *dsPendentes;

  void FormShow();
  // "Confirmar" enabled exactly when every visible question is answered "SIM".
  void AtualizaConfirmar();
  // The checks of an OK closing; false: a message was shown and the dialog stays.
  bool FormCloseQuery();

  void done(int r) override;

 protected:
  void showEvent(QShowEvent *e) override;

 private:
  QList<TRadioGroup *> grupos() const;
};

extern TfFlagDialogos *fFlagDialogos;
