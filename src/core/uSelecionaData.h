#pragma once
// One date or a range of dates, remembered per user in CONFIG.INI. With a
// range, dates after the server's day and an inverted range are refused.
#include <QDialog>

class QCheckBox;
class QDateTimeEdit;
class QPushButton;

class TfSelecionaData : public QDialog {
  Q_OBJECT
 public:
  explicit TfSelecionaData(QWidget *parent = nullptr);
  ~TfSelecionaData() override;

  QDateTimeEdit *DateTimePicker1;
  QDateTimeEdit *DateTimePicker2;
  QCheckBox *cbIntervalo; // ticked: a range; not ticked: one date
  QPushButton *btOK;
  QPushButton *btCancelar;

  void FormShow();
  // The refusal of a closing with OK, empty when the dates may go.
  QString VerificaDatas() const;
  void done(int r) override;

 protected:
  void showEvent(QShowEvent *e) override;

 private:
  void AtualizaModo();
  QString Secao() const;
};

extern TfSelecionaData *fSelecionaData;
