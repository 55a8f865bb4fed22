#pragma once
// "Intervalo de datas": the transmission interval of the two cross-check
// reports. Made at start-up and kept for the run; the dates come from and go
// back to CONFIG.INI, whichever button closed it.
#include <QDateTime>
#include <QDialog>

class QDateTimeEdit;
class QPushButton;
class StatusLine;

class TfIntervalo_Tempo : public QDialog {
  Q_OBJECT
 public:
  explicit TfIntervalo_Tempo(QWidget *owner = nullptr);
  ~TfIntervalo_Tempo() override;

  QDateTimeEdit *DateTimePicker1; // "Data inicial:"
  QDateTimeEdit *DateTimePicker2; // "Data final:"
  QPushButton *btOK;
  QPushButton *btCancelar;
  StatusLine *stMensagens;

  // The saved dates, or twelve months back and now by the local clock.
  void FormShow();
  // The final date may not come before the initial one, whichever button.
  void done(int r) override;

 protected:
  void showEvent(QShowEvent *e) override;
};

extern TfIntervalo_Tempo *fIntervalo_Tempo;
