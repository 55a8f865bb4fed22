#pragma once
// The console's generated reports: one family of generators that walk a
// dataset in groups and draw it line by line in a monospaced font under the
// page header of the reports (uRelatoriosImpressao), one member per report
// code; and the data dictionary of the server schema. Free of the console's
// window: its items run the queries and hand the rows over.
#include <QPageLayout>
#include <QString>
#include <QStringList>
#include <functional>

class ClientDataSet;
class PageDocument;
class QLabel;

struct MembroDoGerador {
  QString codigo;
  QString titulo; // printed by the page header
  QPageLayout::Orientation orientacao;
  int tamanhoFonte;      // points
  double margemInferior; // cm
  QString progresso;     // status text while it draws
  int largura;           // characters of a rule
};

// The member of a report code ("H.4.3" shares H.4.2's layout); nullptr for
// a code the family does not print.
const MembroDoGerador *MembroDoCodigo(const QString &codigo);

namespace GeradoresDoGerente {

// The dispatch: the member of CodOpcao draws the rows of ds; any other code
// draws nothing (an empty page). G.2.2 reads each taxpayer's register data
// through leContribuinte (IE in, one-row dataset out, or nullptr).
void Gera(PageDocument &RVS, const QString &CodOpcao, const QString &DescOpcao, ClientDataSet *ds, QLabel *status,
          const std::function<ClientDataSet *(const QString &ie)> &leContribuinte = {});

// Parts of a line: each trimmed and cut or padded to its width, joined by
// the separator.
struct Parte {
  QString texto;
  int largura;
};
QString Linha(std::initializer_list<Parte> partes, const QString &separador = QStringLiteral(" "));

} // namespace GeradoresDoGerente

namespace DicionarioDeDados {

// The data dictionary: the tables of the schema (ALL_ALL_TABLES rows), the
// constraints of all of them (filtered per table here) and, per table, its
// columns read by colunasDe. status shows the progress.
void Gera(PageDocument &RV, ClientDataSet *tabelas, ClientDataSet *restricoes,
          const std::function<ClientDataSet *(const QString &tabela)> &colunasDe, QLabel *status);

} // namespace DicionarioDeDados
