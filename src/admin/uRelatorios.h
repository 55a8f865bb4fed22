#pragma once
// The authority's numbered reports: cross-checks of certificates against the
// certificates they follow, statistics and inconsistency lists. Each report
// runs one query into the result grid; five of them are also laid out as a
// fixed-width text, shown as a tree of topics and printed with the page
// header of the reports (uRelatoriosImpressao).
#include "core/uGridTools.h"
#include "platform/print/ReportSystem.h"

#include <QDate>
#include <QDialog>
#include <QHash>

class ClientDataSet;
class DataSetModel;
class Field;
class QAction;
class QMenu;
class QMenuBar;
class QProgressBar;
class QTabWidget;
class QTableView;
class QToolButton;
class QTreeWidget;
class StatusLine;
struct CellStyle;

class TfRelatorios : public QDialog {
  Q_OBJECT
 public:
  explicit TfRelatorios(QWidget *owner = nullptr);
  ~TfRelatorios() override;

  // --- components ----------------------------------------------------------
  QMenuBar *MainMenu1;
  QToolButton *btImprimir;
  QToolButton *btfechar;
  QTabWidget *PageControl1;
  QWidget *tsResultado;
  QWidget *tsVisualizacao;
  QTableView *DBGrid1;
  DataSetModel *dsRelatorios;
  QTreeWidget *VisaoTreeView;
  QMenu *PopupVisao;
  QAction *AgruparTopicos;
  QAction *ExpandirTopicos;
  StatusLine *stMensagens;
  QProgressBar *ProgressBar1;
  ClientDataSet *cdsTempo; // the one-record copy of report 1.2's layout
  MenuDaGrade PopupGrade;
  ReportSystem RvSystem1;

  // The menu item of a report code ("2.1.3"), nullptr when unknown.
  QAction *Item(const QString &codigo) const;
  // Runs a report as its menu item does.
  void Executa(const QString &codigo);

  // --- handlers --------------------------------------------------------------
  void PageControl1Change();
  void btImprimirClick();
  void DBGrid1CellClick(int linha, int coluna);
  void ExportarClick();
  void ExpandirTopicosClick();
  // Column widths by the columns' kinds.
  void RedimensionarColunas(QTableView *Grade);
  // The print event of RvSystem1: the report text file under the header.
  void Imprime_VisaoTree(PageDocument &RV);

  void done(int r) override;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  // Common steps of a report on ds; false when the result was empty (its
  // message shown) or the query failed.
  bool Consulta(ClientDataSet *ds, const QString &sql, const QString &aguarde, const QString &vazio);
  void Relatorio(const QString &codigo, const QString &legenda);
  bool PedeIntervalo(QDate &inicio, QDate &fim);
  void CarregaVisao(const QStringList &linhas);
  void pintaCelula(int row, const Field &f, CellStyle &st) const;
  QHash<QString, QAction *> itens_;
  bool fechado_ = false;
};

extern TfRelatorios *fRelatorios;
