#pragma once
// Pieces every registry list form shares: the failure messages' ending, the
// locate box, the export of the list and the access-state colours.
#include <QString>

class ClientDataSet;
class DataSetModel;
class QLabel;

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
