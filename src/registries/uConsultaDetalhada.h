#pragma once
// The frame both detailed company queries share: the search group, the found
// company's name, the pages (the company as text, then one grid per related
// table) and the status line, with the search box's behaviour.
#include "core/uGridTools.h"

#include <QString>

class ClientDataSet;
class DataSetModel;
class QComboBox;
class QDialog;
class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableView;
class QTextEdit;
class QWidget;
class StatusLine;

struct MolduraDaConsulta {
  QGroupBox *grupo = nullptr;
  QPushButton *fechar = nullptr;     // "&Fechar": closes the window
  QPushButton *prosseguir = nullptr; // the default button, enabled while the box holds text
  QComboBox *parametros = nullptr;   // what to search, typed or one of the items offered
  QPushButton *caixaAlta = nullptr;  // "Caixa Alta": the box's text in upper case
  QLabel *empresa = nullptr;         // the company found, on yellow
  QTabWidget *paginas = nullptr;     // hidden until one company is shown
  QWidget *abaTexto = nullptr;
  QTextEdit *texto = nullptr; // the company as text, fixed pitch, not wrapped
  StatusLine *status = nullptr;
};
// `escolhido` says whether the box's text is one of the items the last search
// offered: set when one is chosen, cleared by typing and by "Caixa Alta".
// Entering the box hides the pages: the last result goes.
MolduraDaConsulta MontaMolduraDaConsulta(QDialog *janela, const QString &tituloDoGrupo, const char *nomeDaAbaTexto,
                                         const QString &tituloDaAbaTexto, int pontosDaFonte, bool *escolhido);

// A page of related rows: a read-only grid of `ds` with the list's popup
// (its export through ExportaGradeDaConsulta).
struct GradeDaConsulta {
  QWidget *aba = nullptr;
  QTableView *grade = nullptr;
  DataSetModel *modelo = nullptr;
  MenuDaGrade menu;
};
GradeDaConsulta AcrescentaGradeDaConsulta(const MolduraDaConsulta &m, QDialog *janela, const char *nomeDaAba,
                                          const QString &titulo, const char *nomeDaGrade, ClientDataSet *ds);
// The related rows of the company shown read into the page's dataset, titled.
void LeGradeDaConsulta(const GradeDaConsulta &g, const QString &sql);

// Several companies found: each becomes an item "TCR - name" of the box,
// none chosen, the typed text kept.
void OfereceEmpresasEncontradas(QComboBox *parametros, ClientDataSet *empresas, const QString &campoDoNome,
                                const QString &digitado);
