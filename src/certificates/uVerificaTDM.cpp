/*
 * Counts the record types of a TDM file and computes its MD5 in one pass over 1 MiB blocks, so
 * memory use stays the same whatever the file's size. LeTDM fills a ResultadoTDM whose counts
 * follow TiposTDM's order, and InconsistenciasTDM turns those counts into messages. SerieDoTDM
 * needs only the first line, and MinutosEstimadosTDM needs only the size.
 */
#include "certificates/uVerificaTDM.h"

#include <QCryptographicHash>
#include <QIODevice>
#include <algorithm>
#include <cstring>

// This order gives each type's index in ResultadoTDM::contagem, so reordering it moves every
// count.
const std::array<const char *, ResultadoTDM::kTipos> &TiposTDM() {
  static const std::array<const char *, ResultadoTDM::kTipos> tipos{"E01", "E02", "E05", "E06", "E08", "E12",
                                                                    "E13", "E14", "E15", "E18", "E21", "EAD"};
  return tipos;
}

namespace {
// Upper-cases by ASCII arithmetic, requires E first, then matches the second and third characters:
// "e13" becomes "E13" and gives 6. It reads t[0] to t[2], so three characters must be held.
int IndiceDoTipo(const char *t) {
  const auto up = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; };
  const char a = up(t[0]), b = up(t[1]), c = up(t[2]);
  if (a != 'E')
    return -1;
  const auto &tipos = TiposTDM();
  for (int i = 0; i < ResultadoTDM::kTipos; ++i)
    if (tipos[i][1] == b && tipos[i][2] == c)
      return i;
  return -1;
}
} // namespace

// Example: "E01AB123   XYZ\r\n" ends at 14, the field from 3 is "AB123   XYZ" and its first word
// "AB123" is returned; a line of three characters or fewer gives an empty string.
QString SerieDoTDM(QByteArrayView primeiraLinha) {
  qsizetype fim = 0;
  while (fim < primeiraLinha.size() && primeiraLinha[fim] != '\r' && primeiraLinha[fim] != '\n')
    ++fim;
  const QByteArrayView campo = fim > 3 ? primeiraLinha.sliced(3, std::min<qsizetype>(20, fim - 3)) : QByteArrayView();
  return QString::fromLatin1(campo).trimmed().section(u' ', 0, 0);
}

ResultadoTDM LeTDM(QIODevice &arquivo, const std::function<void(qint64)> &progresso) {
  ResultadoTDM r;
  QCryptographicHash md5(QCryptographicHash::Md5);
  constexpr qint64 kBloco = 1 << 20;
  QByteArray bloco(kBloco, Qt::Uninitialized);
  // The start of the current line, kept across blocks until it has three characters.
  char inicio[3];
  int noInicio = 0;
  bool emInicio = true;
  qint64 ultimoAviso = 0;
  for (;;) {
    const qint64 n = arquivo.read(bloco.data(), kBloco);
    if (n < 0) {
      r.erroDeLeitura = true;
      break;
    }
    if (n == 0)
      break;
    md5.addData(QByteArrayView(bloco.constData(), n));
    const char *p = bloco.constData();
    const char *fim = p + n;
    while (p < fim) {
      if (emInicio) {
        // Collects up to three characters of the line's start; when the block ends first, they
        // stay in inicio and the next block completes them.
        while (p < fim && noInicio < 3 && *p != '\n')
          inicio[noInicio++] = *p++;
        if (noInicio == 3) {
          const int i = IndiceDoTipo(inicio);
          if (i >= 0)
            ++r.contagem[size_t(i)];
          emInicio = false;
        } else if (p < fim) { // a line shorter than three characters
          emInicio = false;
        } else {
          break;
        }
      }
      // Skips the rest of the line; with no newline left, emInicio stays false, so the next block
      // goes on skipping to its first newline.
      const char *nl = static_cast<const char *>(memchr(p, '\n', size_t(fim - p)));
      if (!nl) {
        p = fim;
        break;
      }
      p = nl + 1;
      emInicio = true;
      noInicio = 0;
    }
    r.lidos += n;
    // Reports about every 16 MiB, and once more after the loop with the final total, even after a
    // read error.
    if (progresso && r.lidos - ultimoAviso >= 16 * kBloco) {
      ultimoAviso = r.lidos;
      progresso(r.lidos);
    }
  }
  if (progresso)
    progresso(r.lidos);
  if (!r.erroDeLeitura)
    r.md5 = QString::fromLatin1(md5.result().toHex().toUpper());
  return r;
}

QString InconsistenciasTDM(const ResultadoTDM &r, bool exigeEAD) {
  QString texto;
  const auto &tipos = TiposTDM();
  for (int i = 0; i < ResultadoTDM::kTipos; ++i) {
    const QString tipo = QString::fromLatin1(tipos[i]);
    const qint64 n = r.contagem[size_t(i)];
    // E01, E02 and EAD must appear exactly once; every other type must appear at least once.
    const bool unico = tipo == QStringLiteral("E01") || tipo == QStringLiteral("E02") || tipo == QStringLiteral("EAD");
    if (tipo == QStringLiteral("EAD") && !exigeEAD)
      continue;
    // Every finding ends its line but EAD's "only one record".
    const QString quebra = QStringLiteral("\n");
    if (unico && n == 0)
      texto += QStringLiteral("Tipo ") + tipo + QStringLiteral(" não encontrado") + quebra;
    else if (unico && n > 1)
      texto += QStringLiteral("Tipo ") + tipo + QStringLiteral(" deve conter apenas 1 registro (%1)").arg(n) +
               (tipo == QStringLiteral("EAD") ? QString() : quebra);
    else if (!unico && n < 1)
      texto +=
          QStringLiteral("Tipo ") + tipo + QStringLiteral(" deve conter pelo menos 1 registro (%1)").arg(n) + quebra;
  }
  return texto;
}

// Multiplies before dividing to keep the fraction: 1,300,000,000 bytes give 15,600,000,000 /
// 2,600,000,000 = 6 minutes, and a negative size gives 0.
int MinutosEstimadosTDM(qint64 tamanho) { return int(std::max<qint64>(tamanho, 0) * 12 / 2600000000LL); }
