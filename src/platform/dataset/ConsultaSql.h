#pragma once
// Fills a local dataset from a SELECT on a database reached through Qt's SQL
// drivers (the personnel database, outside the application server): one field
// per result column, texts trimmed of the padding fixed-width columns carry,
// so that the rows filter, sort and show like any other dataset's.
#include <QString>

class ClientDataSet;
class QSqlDatabase;

// Replaces the dataset's structure and rows with the statement's result. A
// column name met twice gets "_1", "_2"... A failing statement throws
// EDatabaseError with the driver's text.
void PreencheDaConsulta(ClientDataSet *ds, const QSqlDatabase &banco, const QString &sql);
