#pragma once
// Pieces every registry list form shares: the window's frame, the failure
// messages' ending, the locate box, the export of the list and the
// access-state colours.
#include "core/uGridTools.h"

#include <QString>
#include <functional>

class ClientDataSet;
class DataSetModel;
class QDialog;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTableView;
class QToolBar;
class QToolButton;
class QVBoxLayout;
class StatusLine;

// The frame of a registry list window: a toolbar with "&Fechar Formulário"
// (closes the window), the pages "&Grade" (a read-only grid) and
// "&Manutenção", and the yellow status line at the bottom.
struct MolduraDoCadastro {
  QToolBar *barra = nullptr;
  QToolButton *fechar = nullptr;
  QTabWidget *paginas = nullptr;
  QWidget *abaGrade = nullptr;
  QVBoxLayout *grade = nullptr; // the grid's page, the grid in it
  QTableView *tabela = nullptr;
  QWidget *abaManutencao = nullptr;
  QVBoxLayout *manutencao = nullptr; // the maintenance page, empty
  StatusLine *status = nullptr;
};
MolduraDoCadastro MontaMolduraDoCadastro(QDialog *janela);
// "Localize um nome digitando aqui as iniciais correspondentes: " under the grid.
QLineEdit *AcrescentaLocalizador(const MolduraDoCadastro &m);
// The list's popup: "Exibir como texto" through the main window, the export
// through `exporta`.
MenuDaGrade MenuDaListaDoCadastro(QTableView *grade, std::function<void()> exporta, bool anularData = false);

// "\n\nTente novamente. Se o problema persistir, notifique\no fornecedor pelo
// email " + the support mailbox (a deployment setting).
QString FimDaMensagemDeFalha();

// The locate box: the row nearest to `procurado` in the list's sort order;
// before any sort was chosen the list is in the order of `campoDaOrdem`, and
// the first row not smaller is taken.
void LocalizaNaLista(ClientDataSet *ds, const QString &campoDaOrdem, const QString &procurado);

// "Exportar para arquivo .CSV/Excel" of a registry list: a file name asked,
// ".xls" appended, the workbook written and "Exportação concluída para " +
// the name; a cancelled dialog does nothing; a failure says so.
void ExportaListaDoCadastro(ClientDataSet *ds, QLabel *status);

// The access-state column ("Indefinida" white, "Iniciada" yellow, "Gerada"
// light blue); the other cells keep the grid's colours.
void ColoreEstadoDeAcesso(DataSetModel *modelo);
