// The TDM file check of the cessation declaration: counting the record types
// and the MD5 of a 500,000,000-byte file in one pass.
#include "Bench.h"
#include "certificates/uVerificaTDM.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>

// Writes a 500,000,000-byte file, then times one LeTDM pass over it while sampling resident
// memory.
VOKE_BENCH(tdm) {
  constexpr qint64 kTamanho = 500000000;
  QTemporaryDir pasta;
  const QString nome = pasta.filePath(QStringLiteral("FT0100000123_TDM.txt"));
  {
    QFile f(nome);
    f.open(QIODevice::WriteOnly);
    QByteArray bloco;
    bloco += "E01FT0100000123 FISCALTEC FT-2000 01.00.05\r\nE02000000000000000000000001\r\n";
    const char *tipos[] = {"E05", "E06", "E08", "E12", "E13", "E14", "E15", "E18", "E21"};
    // The block grows until it reaches 1 << 20 = 1,048,576 bytes, its records cycling over the
    // nine types.
    for (int i = 0; bloco.size() < (1 << 20); ++i)
      bloco += QByteArray(tipos[i % 9]) + QByteArray::number(i).rightJustified(10, '0') +
               " 000000123456 DADOS DO REGISTRO DE MEMORIA DE FITA DETALHE 20250314\r\n";
    f.write(bloco);
    // Later copies carry E13 and E14 in place of the header types, so the E01 and E02 records
    // appear only at the start of the file.
    bloco.replace("E01", "E13").replace("E02", "E14");
    while (f.size() < kTamanho)
      f.write(bloco.left(int(std::min<qint64>(bloco.size(), kTamanho - f.size()))));
    f.write("\r\nEAD0123456789ABCDEF\r\n");
  }
  const qint64 base = residentBytes();
  qint64 pico = base;
  QFile f(nome);
  f.open(QIODevice::ReadOnly);
  QElapsedTimer t;
  t.start();
  // The progress callback keeps the highest resident size seen.
  const ResultadoTDM r = LeTDM(f, [&pico](qint64) { pico = std::max(pico, residentBytes()); });
  const double s = t.nsecsElapsed() / 1e9;
  pico = std::max(pico, residentBytes());
  const double mbs = double(r.lidos) / 1e6 / s;
  // The check must find no inconsistencies and return a 32-character MD5.
  const bool ok = InconsistenciasTDM(r, true).isEmpty() && r.md5.size() == 32;
  benchReport("TDM check of 500,000,000 bytes (counts and MD5)", mbs, "MB/s", ">= 150", ok && mbs >= 150);
  const double mb = double(pico - base) / 1e6;
  benchReport("resident memory above the baseline while checking", mb, "MB", "<= 20", mb <= 20);
}
