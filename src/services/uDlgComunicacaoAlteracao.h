#pragma once
// The choice of the new accessory of a PAF/UAP change: a PAF-ECF program of a
// developer (by its MD5) or a UAP (its registration act and number). The
// caller reads the boxes after an OK.
#include <QDialog>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class StatusLine;
class TLabeledEdit;

class TfDlgComunicacaoAlteracao : public QDialog {
  Q_OBJECT
 public:
  explicit TfDlgComunicacaoAlteracao(QWidget *parent = nullptr);

  QGroupBox *GroupBox1;
  QComboBox *ComboTipoAcessorio;
  QComboBox *ComboMD5;
  QPushButton *btBuscaMD5; // "..."
  TLabeledEdit *labTCRdesenvolvedora;
  TLabeledEdit *labDesenvolvedora;
  QComboBox *ComboUAP;
  TLabeledEdit *NM_FABRICAO_UAP;
  QPushButton *btOK, *btCancelar;
  StatusLine *stMensagens;

  // What the caller reads after an OK.
  QString TipoAcessorio() const;
  QString MD5() const;     // the first 32 characters of the chosen item
  QString AtoUAP() const;  // the first 15 characters of the chosen item, trimmed
  QString NumeroUAP() const;

  // The boxes enabled by the type: a disabled box is emptied and silver.
  void AplicaTipo();
  void btBuscaMD5Click();
  // The checks of an OK; empty when the dialog may close. Shows nothing.
  QString ProblemaDoOK();
  // Clears every box (a new login).
  void Limpa();

 protected:
  void done(int r) override;
  void showEvent(QShowEvent *e) override;
  bool eventFilter(QObject *o, QEvent *e) override;
};

extern TfDlgComunicacaoAlteracao *fDlgComunicacaoAlteracao;
