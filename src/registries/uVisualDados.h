#pragma once
// "Visualizador de resultados": the table editor's read-only view of many
// rows, with their export to a workbook. Nothing here deletes a row.
#include <QDialog>

class ClientDataSet;
class DataSetModel;
class QPushButton;
class QTableView;
class StatusLine;

class TfVisualDados : public QDialog {
  Q_OBJECT
 public:
  explicit TfVisualDados(QWidget *owner = nullptr);
  ~TfVisualDados() override;

  QTableView *DBGrid1;
  DataSetModel *DataSource1; // the caller sets its dataset
  QPushButton *btFechar;
  QPushButton *btExportarParaExcel;
  StatusLine *stMensagens;

  void setDataSet(ClientDataSet *ds);
  void btExportarParaExcelClick();

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
};

extern TfVisualDados *fVisualDados;

// Created, rescaled, sized to 90 % of the screen, shown modally over ds and freed.
void MostraVisualDados(ClientDataSet *ds, QWidget *dono);
