#pragma once
// The choice of the intervention company a technician linked to more than
// one works for in this session. The rows are the login's company list.
#include <QDialog>

class ClientDataSet;
class DataSetModel;
class QPushButton;
class QTableView;
class StatusLine;

class TfDefineInterventora : public QDialog {
  Q_OBJECT
 public:
  explicit TfDefineInterventora(QWidget *parent = nullptr);
  ~TfDefineInterventora() override;

  QTableView *DBGrid1;
  DataSetModel *dsEmpresas;
  QPushButton *btOK;
  QPushButton *btCancelar;
  StatusLine *stMensagens;

  // The dataset shown (the login's cdsTempo).
  void setDataSet(ClientDataSet *ds);
  void FormShow();
  void done(int r) override;

 protected:
  void showEvent(QShowEvent *e) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  // Entering the grid enables OK.
  void EntraNaGrade();
};

extern TfDefineInterventora *fDefineInterventora;
