#pragma once
// The numbered reports without their window: the menu of the thirteen
// reports, their statements and empty-result messages, the local blanking of
// report 1.1, the grid's colour rules, the text layouts written for the view
// tab and the nesting of that text as a tree.
#include <QColor>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class ClientDataSet;

struct DefinicaoDeRelatorio {
  const char *menu;    // "1 - &Cruzamentos"
  const char *submenu; // "" or "2.1 - Frequências"
  const char *legenda; // the item's caption: the code before its first "-"
};
// The thirteen reports in menu order.
const QList<DefinicaoDeRelatorio> &RelatoriosNumerados();

namespace RelatoriosNumeradosSql {
// Reports 1.1 and 1.2 over transmissions between two dates (the final
// bound is that day at 00:00); the others take no value.
QString Consulta(const QString &codigo, const QDate &inicio = QDate(), const QDate &fim = QDate());
// The empty-result message; empty for the reports that have none.
QString MensagemSemDados(const QString &codigo, const QDate &inicio = QDate(), const QDate &fim = QDate());
// 3.2's note of a certificate (number parsed first).
QString OcorrenciaDoAtestado(const QString &atestado);
} // namespace RelatoriosNumeradosSql

// The six pairs of 1.1 (removed by the certificate, applied by its predecessor).
const QList<QPair<QString, QString>> &ParesDoCruzamento();
// Empties both cells of every pair whose trimmed values are equal, row by
// row, in the client only.
void EliminaParesIguais(ClientDataSet *ds);

// Background of a result cell: yellow, silver, sky blue or the window colour
// (an invalid colour). valorDe reads another column of the same row and
// raises when the column is absent; a failure sets ErroNaPinturaDaGrade.
QColor CorDaCelulaDoRelatorio(const QString &campo, const QString &titulo, const QString &valor,
                              const std::function<QString(const QString &)> &valorDe);

// The report text file of a title: "/" becomes "_".
QString ArquivoDaVisao(const QString &titulo);
// The text lines of a report code over the dataset's current view (empty
// for a code without layout); sets TamanhoFonte for 2.1.5. The one-record
// copy of 1.2 is kept in copia. passo runs now and then (the window paints).
QStringList LinhasDaVisao(const QString &codigo, ClientDataSet *ds, ClientDataSet *copia,
                          const std::function<void()> &passo = {});
// For each line the index of its parent line (-1 for a top-level line): the
// closest earlier line with one leading tab less.
QList<int> PaisDasLinhas(const QStringList &linhas);
