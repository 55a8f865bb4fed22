#pragma once
// The grid tools every list form shares: its pop-up menu items (filter by the
// selected cell, remove the filter, sort by the selected column, count, sum,
// clear a date), the readable column titles and masks, the record as text,
// and the exports to a workbook, to ";" text and to CSV.
//
// A "grid" is a QTableView whose model is a DataSetModel; AnexaFerramentasDaGrade
// gives such a view the usual pop-up menu with one call.
#include <QColor>
#include <QString>
#include <QStringList>
#include <functional>

class ClientDataSet;
class DataSetModel;
class Field;
class QAction;
class QEvent;
class QLabel;
class QMenu;
class QTableView;
class QWidget;

// --- the grid behind the tools --------------------------------------------------
DataSetModel *ModeloDaGrade(QTableView *grade);
ClientDataSet *DataSetDaGrade(QTableView *grade);
// The field of the grid's selected column (nullptr without one).
Field *CampoSelecionado(QTableView *grade);
// The grid's background ("Color" of the grid): the view's base colour.
QColor CorDaGrade(QTableView *grade);
void DefineCorDaGrade(QTableView *grade, const QColor &cor);
// Column widths from the fields' display widths (or sizes), titles and the
// texts of the first rows (sizing by contents would read every row of a
// large result): a date, a number or a CNPJ is not cut.
void LarguraDasColunasPelosCampos(QTableView *grade);
// The same now and again each time the grid's dataset is opened anew (a
// list read again after a save or a search) or its titles are given again.
void LarguraDasColunasACadaAbertura(QTableView *grade);
// The window colour the grids return to.
QColor CorDaJanela();
// Colour of a grid while a filter of the tools is on.
QColor CorDaGradeFiltrada();

// Read-only grids and texts refuse the Delete key, with or without Ctrl:
// true (the key consumed, the refusal shown) when the event is that key.
bool RecusaExclusao(QEvent *evento);

// --- pop-up menu routines ----------------------------------------------------------
bool FiltraPelaCelula(QTableView *grade);
bool DesfazFiltro(QTableView *grade);
// coluna: index of the grid's column, -1 for the selected one.
void ClassificaColuna(QTableView *grade, int coluna, bool somenteAscendente);
void ContaRegistros(ClientDataSet *ds);
void SomaColuna(QTableView *grade);
bool AnulaDataNaGrade(QTableView *grade);
// The field behind a data-aware edit.
bool AnulaDataNoDBEdit(Field *campo);
// Silver for read-only or disabled edits of the form, the window colour otherwise.
void ColoreDBEditsSomenteLeitura(QWidget *formulario);

// The exact sum of a numeric field over the dataset's current view, as the
// text "#,##0.##" gives it. False when the field is not numeric.
bool SomaExataDoCampo(ClientDataSet *ds, Field *campo, QString *soma);

// --- titles and texts -------------------------------------------------------------
// The label for a server column name (upper case compared), empty when unknown.
QString TituloDaColuna(const QString &nomeDoCampo);
// The display format of an integer column: quantities and values are read
// with thousands separators ("1.234"); codes, numbers and years never are
// ("2024", "9101").
QString FormatoDoInteiro(const QString &nomeDoCampo);
void DefineTitulosDasColunas(ClientDataSet *ds);
QString RegistroComoTexto(ClientDataSet *ds);

// --- exports ------------------------------------------------------------------------
// Without a spreadsheet program at hand, the workbook is written to a
// temporary .xlsx file and opened with the program the system associates.
void ExportaParaExcel(ClientDataSet *ds);
// Returns the name written (a ".xls" name becomes ".xlsx"); Esc asks to stop.
// statusLine, when given, shows the progress.
QString ExportaParaExcelComCancelamento(ClientDataSet *ds, const QString &arquivo, QLabel *linhaDeStatus = nullptr);
void ExportaParaArquivoTexto(ClientDataSet *ds, const QString &arquivo);
// dono: the window that owns the cancel question; its status line (a
// StatusLine child), or linhaDeStatus when given, shows the progress.
// Returns false when the export was cancelled or failed. A caller that says
// the outcome in its own words passes dizConclusao false: the routine then
// keeps its success box to itself (the cancel and failure boxes stay).
bool ExportaDataSetParaCSV(ClientDataSet *ds, const QString &arquivo, QWidget *dono, QLabel *linhaDeStatus = nullptr,
                           bool dizConclusao = true);

// Spreadsheet column letters for 1..256; otherwise raises ERotinaErro.
QString LetraDaColuna(int coluna);
QString NomeDaColunaExcel(int coluna);

// --- the pop-up menu ---------------------------------------------------------------
struct MenuDaGrade {
  QMenu *menu = nullptr;
  QAction *Filtro = nullptr;
  QAction *DesativarFiltro = nullptr;
  QAction *Classificar = nullptr;
  QAction *Contar = nullptr;
  QAction *Somar = nullptr;
  QAction *ExibirComoTexto = nullptr;
  QAction *Exportar = nullptr;
  QAction *AnularData = nullptr; // only when asked for
};

struct OpcoesMenuDaGrade {
  bool anularData = false;
  // "Exibir como texto" (the main window's text view); hidden when empty.
  std::function<void(QTableView *)> exibirComoTexto;
  // "Exportar para arquivo .CSV/Excel": asks a file name when empty.
  std::function<void(QTableView *)> exportar;
};

// The folder, under PastaAplicativo, where the list exports are offered.
QString PastaDeConsultasSalvas();

// Gives the grid the list forms' pop-up menu: "&Filtro", "&Desativar filtro",
// "Classificar coluna atual", "Contar linhas da planilha", "Somar
// quantidades/valores", "Exibir como texto", "Exportar para arquivo
// .CSV/Excel" and, when asked, "Anular Campo Data". The menu belongs to the grid.
MenuDaGrade AnexaFerramentasDaGrade(QTableView *grade, const OpcoesMenuDaGrade &opcoes = {});

// "&Desativar filtro": the whole list again, "&Filtro" offered again, the
// window's colour back. Also what a list form does when it closes.
void DesativaFiltroDaGrade(const MenuDaGrade &m, QTableView *grade);

// "Classificar coluna atual" of a read-only grid: its model takes the new
// order with read-only lifted for the length of the sort only.
void ClassificaGradeSomenteLeitura(const MenuDaGrade &m, QTableView *grade);
// "Exibir dados  cadastrais do usuário" added before the export, with a
// separator: the taxpayer of the grid's current row (the data module's
// lookup by IE) in a box.
QAction *AcrescentaDadosCadastraisDoUsuario(const MenuDaGrade &m, QTableView *grade);
