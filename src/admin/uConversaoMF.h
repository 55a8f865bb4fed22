#pragma once
// The conversion of fiscal-memory files to text through the ECF makers' own
// libraries. Each library is a shared object of the maker's library folder;
// it runs in a converter process of its own (voke-mfconv), one per file, so
// that a fault, a hang or a missing export stays there and the run goes on.
#include <QString>
#include <QStringList>
#include <optional>

// The conversion library of a model (the first four characters of a file
// name): the first row of the makers' table whose text contains the model
// (case-sensitive), empty when no row does.
QString BibliotecaDoModelo(const QString &modelo);
// A model of the table's first row, the one the window may skip.
bool ModeloBematech(const QString &modelo);
// The text of a conversion code; codes outside 0 to 8 have their own.
QString TextoDoResultado(int codigo);
// Appends `pasta` to the ":"-separated search path `caminho` unless the text
// already contains it (any letter case). True when it appended.
bool Adiciona_PATH(QString &caminho, const QString &pasta);
// The six work folders of a maker's library folder.
const QStringList &PastasDeTrabalhoDaBiblioteca();
// The start of every log line: "Arquivo: " and the name, cut or padded to 60.
QString ParteDoNomeNoLog(const QString &nome);

// The converter process.
struct ConversorMF {
  // Absolute path of voke-mfconv; empty: beside the running program.
  static QString Programa;
  // A call that takes longer is a hang: the converter is stopped.
  static int LimiteMs;
  // Runs the library `biblioteca` (absolute path) on `arquivo` from the
  // file's folder, with `caminhoDeBibliotecas` as the converter's library
  // search path; with `soVerifica` the library is only loaded and unloaded.
  // The code the library returned (0 for a check that loaded it), or nothing
  // when the library could not be loaded, lacks its export, faulted, hung or
  // gave no code. The window keeps painting while it waits.
  static std::optional<int> Executa(const QString &biblioteca, const QString &arquivo, bool soVerifica,
                                    const QString &caminhoDeBibliotecas);
};
