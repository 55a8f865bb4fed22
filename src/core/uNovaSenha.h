#pragma once
// The password change of a logged user: first the current password, then the
// new one twice; the stored form is the login's (enciphered, state 'N',
// twelve months of validity from the server's date).
#include <QDialog>

class FiltroDaJanelaAtiva;
class QLabel;
class QPushButton;
class StatusLine;
class TLabeledEdit;

class TfNovaSenha : public QDialog {
  Q_OBJECT
 public:
  explicit TfNovaSenha(QWidget *parent = nullptr);
  ~TfNovaSenha() override;

  QLabel *stVencimento;
  TLabeledEdit *labSenhaAtual;
  TLabeledEdit *labNovaSenha;
  TLabeledEdit *labConfirmacao;
  QLabel *labCapsLock;
  QPushButton *btOK;
  QPushButton *btCancelar;
  StatusLine *stMensagem;

  void FormShow();
  // Every attempt to close (OK, Cancel, the close box); false keeps the window open.
  bool FormCloseQuery(bool comOK);
  void AtualizaCapsLock();

  void done(int r) override;

 protected:
  void showEvent(QShowEvent *e) override;
  void closeEvent(QCloseEvent *e) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  // The logged user's password: the login window's password field.
  static QString SenhaAtual();
  static void DefineSenhaAtual(const QString &senha);
  // Stores the new password; false (nothing changed) on any failure.
  bool GravaNovaSenha(const QString &novaSenha);
  bool fechando_ = false;
  // Caps Lock's watch while the window is in use; gone before the window's own parts.
  FiltroDaJanelaAtiva *vigiaDoCapsLock_ = nullptr;
};

extern TfNovaSenha *fNovaSenha;
