#pragma once
// The accessory an initial sealing was made with, asked again when its use
// authorization is missing on the server: a PAF-ECF program by its MD5, or
// a UAP unit by its registration act and number, when the ECF's type needs
// one. The viewer then rebuilds the authorization from the certificate
// shown and these values.
#include <QDialog>

class QComboBox;
class QGroupBox;
class QKeyEvent;
class QLineEdit;
class QPushButton;
class QToolBar;
class StatusLine;

// The dialog's values as the recovery takes them.
struct ValoresDaRecuperacao {
  QString tipo; // "PAF", "UAP" or empty
  QString md5;  // the digest of the chosen program
  QString uap;  // the UAP act
  QString fab;  // the UAP number
};

class TfLacracaoInicial_Recuperacao : public QDialog {
  Q_OBJECT
 public:
  explicit TfLacracaoInicial_Recuperacao(QWidget *parent = nullptr);
  ~TfLacracaoInicial_Recuperacao() override;

  QGroupBox *GroupBoxAcessorios;
  QComboBox *ComboTipoAcessorio, *ComboMD5, *ComboUAP;
  QLineEdit *NM_FABRICAO_UAP;
  QPushButton *btBuscaMD5;
  QToolBar *ToolBar1;
  QPushButton *btOk, *btCancelar;
  StatusLine *stMensagens;
  QObject *ApplicationEvents1;

  void FormShow();
  // The enabling rules of the boxes, applied on every message while the
  // dialog is the active window and when the type changes.
  void ApplicationEvents1Message();
  void ComboTipoAcessorioChange();
  void btBuscaMD5Click() { Preenche_ComboMD5(); }
  // Fills the MD5 list with the programs of the developer TCR (empty: asked).
  void Preenche_ComboMD5(const QString &tcr = QString());
  // Refills the UAP list while the type reads "UAP".
  void Preenche_ComboUAP();
  // Typing in the MD5 list is refused: true when the key was refused.
  bool ComboMD5KeyPress(QKeyEvent *k);
  // The checks of an OK closing; false: the dialog stays open.
  bool FormCloseQuery();

  ValoresDaRecuperacao Valores() const;

  void done(int r) override;

 protected:
  void showEvent(QShowEvent *e) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void Habilita(QWidget *w, bool habilitado);
  bool aplicandoRegras_ = false;
};

extern TfLacracaoInicial_Recuperacao *fLacracaoInicial_Recuperacao;
