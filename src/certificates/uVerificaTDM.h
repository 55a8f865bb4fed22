#pragma once
// The check of a TDM file (the fiscal data of an ECF saved as text): the
// record types counted in one pass over the bytes, with the file's MD5 in the
// same pass. The file is never held whole in memory.
#include <QByteArrayView>
#include <QString>
#include <array>
#include <functional>

class QIODevice;

struct ResultadoTDM {
  static constexpr int kTipos = 12;
  std::array<qint64, kTipos> contagem{}; // in the order of TiposTDM()
  qint64 lidos = 0;                      // bytes read
  bool erroDeLeitura = false;
  QString md5; // 32 upper-case hexadecimal digits; empty after a read error
};

// "E01", "E02", "E05", "E06", "E08", "E12", "E13", "E14", "E15", "E18", "E21", "EAD".
const std::array<const char *, ResultadoTDM::kTipos> &TiposTDM();

// Reads the device to its end; `progresso` (may be empty) gets the bytes read
// now and then. A line's type is its first three characters, letter case ignored.
ResultadoTDM LeTDM(QIODevice &arquivo, const std::function<void(qint64)> &progresso = {});

// The inconsistencies of the counts (one text per violated rule, in the
// table's order; EAD only for option 1); empty when the file passes.
QString InconsistenciasTDM(const ResultadoTDM &r, bool exigeEAD);

// The ECF a TDM file names: the fabrication number in columns 4 to 23 of its
// first line (the E01 record), up to its first blank; empty when the field
// is blank, as in a file that names no ECF.
QString SerieDoTDM(QByteArrayView primeiraLinha);

// Minutes the check of a file of `tamanho` bytes is estimated to take.
int MinutosEstimadosTDM(qint64 tamanho);
