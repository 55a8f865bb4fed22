#pragma once
// The administrators' SQL console: SQL typed into an editor runs through the
// application server and its result shows in a grid; files of statements
// run line by line; the re-registration fix script and the cancellation
// reasons import; exports; the re-send of a fiscal-memory file a
// certificate lacks. Typed SQL runs only for the identifiers of
// [contas] sql_executar.
#include "core/uGridTools.h"

#include <QDialog>

class ClientDataSet;
class DataSetModel;
class QGroupBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTableView;
class StatusLine;

class TfTesteConsultas : public QDialog {
  Q_OBJECT
 public:
  explicit TfTesteConsultas(QWidget *owner = nullptr);
  ~TfTesteConsultas() override;

  QLabel *stAmbiente;
  QPushButton *btExecutarSQL, *btLimparAspas, *btLimpar, *btExportaCSV, *btExportarExcel, *btGeraScriptTabela,
      *btGeraScriptTexto, *btExecutarScriptArquivo, *btDataHora, *BitBtn1, *btUsuariosECF, *btFechar;
  QGroupBox *gbTabelas;
  QListWidget *lbTabelas;
  QPlainTextEdit *Memo1;
  QTableView *DBGrid1;
  DataSetModel *DataSource1;
  QStatusBar *StatusBar1;
  StatusLine *StaticText1;
  QProgressBar *ProgressBar1;
  ClientDataSet *ClientDataSet1; // the editor's statement and its result
  MenuDaGrade PopupGrade;

  // Whether the logged identifier may run typed SQL.
  static bool PodeExecutarSQL();

  void FormShow();
  // "&Executar", "&Limpar tudo" and "Limpa Aspas SQL" with text in the
  // editor; the exports with rows in the grid.
  void AtualizaBotoes();
  void lbTabelasClick(QListWidgetItem *item);
  void btUsuariosECFClick();
  void btDataHoraClick();
  void btLimparAspasClick();
  void btLimparClick();
  void btExecutarSQLClick();
  void btExecutarScriptArquivoClick();
  void btGeraScriptTabelaClick();
  void btGeraScriptTextoClick();
  void BitBtn1Click();
  void btExportaCSVClick();
  void btExportarExcelClick();

 protected:
  void showEvent(QShowEvent *e) override;
  void resizeEvent(QResizeEvent *e) override;

 private:
  ClientDataSet *DataSetDoGrid() const;
  QString PastaDeScripts() const;
  // The open dialog, the chosen text file read and its lines in the editor;
  // false when nothing was chosen or the file could not be read.
  bool CarregaArquivo(const QString &titulo, QString *arquivo, QStringList *linhas);
  bool ocupado_ = false; // "&Executar" stays disabled while its statement runs
};

extern TfTesteConsultas *fTesteConsultas;
