#pragma once
// The SQL console's rules, free of the window: what kind of statement a text
// is, the lines of the fix script and of the reasons import, and how the
// reasons file is read.
#include <QString>
#include <QStringList>
#include <optional>

// A statement read as the server's tokenizer reads it: quotes, double-quoted
// names and comments are never keywords.
struct TipoDaSentenca {
  // The first keyword after leading blanks and comments, upper case ("(" for a
  // parenthesis; empty when the text holds none).
  QString palavra;
  // SELECT, WITH or "(": a query opened into the grid; everything else is a
  // command.
  bool consulta = false;
  // WHERE appears as a keyword at the statement's own level: outside
  // parentheses (a subquery's WHERE limits nothing of the statement) and
  // before any ";".
  bool temWhere = false;
  // UPDATE and DELETE are refused without a WHERE.
  bool exigeWhere() const { return palavra == QLatin1String("UPDATE") || palavra == QLatin1String("DELETE"); }
};
TipoDaSentenca ClassificaSentenca(const QString &sql);

// What a script file's line becomes.
enum class LinhaDoScript {
  Executa,  // INSERT, or UPDATE/DELETE with WHERE
  SemWhere, // UPDATE/DELETE without WHERE: skipped, not logged
  Ignora,   // anything else: a query, a comment, a blank line
};
LinhaDoScript ClassificaLinhaDoScript(const QString &linha);

// One line of "Update_PENDENTE_TABECF.txt": the ECF's authorization keyed by
// year, processing number and serial set to "DISPENSADO".
QString LinhaDeCorrecaoDoRecadastramento(qint64 ano, qint64 processamento, const QString &serie);

// The four pieces of a reasons-file line (year, processing number, reason
// code, justification). A piece a short line lacks keeps the previous line's.
struct PecasDoMotivo {
  QString ano, processamento, motivo, justificativa;
};
void LePecasDoMotivo(const QString &linha, PecasDoMotivo &pecas);
// The INSERT of a line's pieces; empty when the year or the processing number
// is not a whole number (the line is not sent).
QString InsertDoMotivo(const PecasDoMotivo &pecas);

// A text file of people: UTF-8, or Windows-1252 when it is not valid UTF-8.
QString TextoDeArquivoDePessoas(const QByteArray &bytes);
// The file's lines without their line ends (a last empty line dropped).
QStringList LinhasDoTexto(const QString &texto);
