#pragma once
// The declaration of responsibility: the caller puts its text into the memo,
// shows the dialog and reads the choice (0 "Concordo", 1 "Não concordo").
// The dialog does not close, by any means, before a choice is made, so the
// caller always reads one of the two.
#include <QDialog>

class QPushButton;
class QTextEdit;
class TRadioGroup;

class TfRetornaConcordoNaoConcordo : public QDialog {
  Q_OBJECT
 public:
  explicit TfRetornaConcordoNaoConcordo(QWidget *parent = nullptr);
  ~TfRetornaConcordoNaoConcordo() override;

  QTextEdit *Memo1;
  TRadioGroup *rgConcordancia;
  QPushButton *btProsseguir;

  // Shows the dialog with `declaracao` and returns the choice (0 or 1).
  int Pergunta(const QString &declaracao);

  void done(int r) override;

 protected:
  void showEvent(QShowEvent *e) override;
  void closeEvent(QCloseEvent *e) override;

 private:
  bool EscolhaFeita();
  void AtualizaBotao();
};

extern TfRetornaConcordoNaoConcordo *fRetornaConcordoNaoConcordo;
