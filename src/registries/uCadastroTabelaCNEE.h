#pragma once
// The staff's editor of the national ECF model table (Tabela_CNIEE.bin in the
// program's folder): the file is the whole store. It is downloaded from the
// web files folder when missing, loaded into an in-memory table, edited in the
// grid and written back, whole, when the window closes.
#include "core/uGridTools.h"

#include <QDialog>
#include <QString>

class ClientDataSet;
class DataSetModel;
class DBNavigator;
class QPushButton;
class QTabWidget;
class QTableView;
class StatusLine;
struct ModeloCNIEE;

class TfCadastroTabelaCNEE : public QDialog {
  Q_OBJECT
 public:
  explicit TfCadastroTabelaCNEE(QWidget *owner = nullptr);
  ~TfCadastroTabelaCNEE() override;

  // --- components ----------------------------------------------------------
  QTabWidget *PageControl1;
  QWidget *TabSheet1;
  QTableView *DBGrid1;
  DataSetModel *dsTabModelos;
  ClientDataSet *cdsTabModelos;
  DBNavigator *DBNavigator1;
  QPushButton *btAbrirTabCNEE;
  QPushButton *btFechar;
  StatusLine *stMensagens;
  MenuDaGrade PopupGrade;

  // The file's full path, set at the first activation.
  QString ArquivoTabela;

  // --- operations ------------------------------------------------------------
  // True when a table file is in place afterwards.
  bool DownloadTabelaCNEE();
  void btAbrirTabCNEEClick();
  // True when the file was written.
  bool SalvaTabelaBinaria();

  // --- handlers --------------------------------------------------------------
  void FormShow();
  void FormActivate();
  // The close question; false keeps the window open.
  bool FormCloseQuery();
  void ExportarparaarquivoCSVExcel1Click();
  // A dataset error raised by the grid or the navigator, reported to the user
  // in the data module's words when it has them.
  void MostraErroDoCadastro(const QString &mensagem);
  QString TextoDoErro(const QString &mensagem) const;

  // Every row of the table in its order (a chosen sort included), whatever
  // filter the grid shows.
  QVector<ModeloCNIEE> ModelosDaTabela() const;
  // The least number of rows a save writes.
  static constexpr int MinimoDeRegistros = 881;

 protected:
  void showEvent(QShowEvent *e) override;
  bool event(QEvent *e) override;
  void done(int r) override;

 private:
  void CriaTabela();
  void AtualizaBotoes();
  bool ativado_ = false;
  bool fechando_ = false;
};

extern TfCadastroTabelaCNEE *fCadastroTabelaCNEE;
