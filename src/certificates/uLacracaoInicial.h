#pragma once
// What an initial sealing needs beyond the certificate form's grid: the
// internal seals applied to the software basic and the MFD, and the
// accessory that works with the ECF (a PAF-ECF program by its MD5, or a UAP
// unit by its act and number). Everything lives in the pending certificate.
#include <QDialog>

class DataBinder;
class Field;
class RecordCopy;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class StatusLine;

class TfLacracaoInicial : public QDialog {
  Q_OBJECT
 public:
  explicit TfLacracaoInicial(QWidget *parent = nullptr);

  QLineEdit *NR_LAC_INT_SB_APLICADA, *NR_LAC_INT_MFD_APLICADA, *NM_FABRICAO_UAP;
  QGroupBox *GroupBoxAcessorios;
  QComboBox *DBComboTipoAcessorio, *dbComboMD5, *dbComboUAP;
  QPushButton *btBuscaMD5, *btOk, *btCancelar;
  StatusLine *stMensagens;
  // What the dialog edits, apart from the pending record until OK.
  RecordCopy *dados;
  DataBinder *dsPendentes;

  void FormShow();
  // The enabling rules of the accessory boxes.
  void AplicaRegras();
  void DBComboTipoAcessorioChange();
  void btBuscaMD5Click();
  // The checks of an OK closing; false: the dialog stays open.
  bool FormCloseQuery();

  void done(int r) override;

 protected:
  void showEvent(QShowEvent *e) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void Habilita(QWidget *w, bool habilitado);
  Field *Campo(const QString &nome) const;
  QString Valor(const char *nome) const;
  // A field emptied, in the dialog's copy when it is one it edits.
  void Esvazia(const QString &nome);
};

extern TfLacracaoInicial *fLacracaoInicial;
