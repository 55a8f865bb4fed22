#pragma once
// Issued certificates: an intervention company or a technician sees the
// certificates it transmitted, newest first, and opens any of them in the
// document viewer with a double click.
#include <QDialog>

class DataSetModel;
class QTableView;
class QToolButton;
class StatusLine;

class TfAtestadosConcluidos : public QDialog {
  Q_OBJECT
 public:
  explicit TfAtestadosConcluidos(QWidget *owner = nullptr);
  ~TfAtestadosConcluidos() override;

  QToolButton *btFechar;
  QTableView *DBGrid1;
  StatusLine *stMensagem;
  DataSetModel *dsAtestadosDadosBasicos;

  void FormShow();
  void DBGrid1DblClick();

 protected:
  void showEvent(QShowEvent *e) override;
};
