// The manufacturer's file validator: the scan alone over a generated file of
// a million S lines (distinct keys, acts in memory).
#include "Bench.h"
#include "services/VarreduraDoValidador.h"

#include <algorithm>
#include <ctime>

namespace {

QByteArray Campo(const QByteArray &texto, int tamanho) { return texto.leftJustified(tamanho, ' ', true); }

QByteArray ArquivoS(int detalhes) {
  QByteArray r;
  r.reserve(qsizetype(detalhes) * 145 + 400);
  r += "S1" + Campo("12345678000195", 14) + Campo("FISCALTEC INDUSTRIA DE EQUIPAMENTOS LTDA", 50) +
       Campo("AV DAS INDUSTRIAS, 1000", 50) + "QZ" + "06" + "2021" + Campo("JOSE DA SILVA", 50) + "1\r\n";
  const QByteArray resto = Campo("78901234000105", 14) + Campo("1002003004642", 15) + Campo("0012345", 15) +
                           Campo("11222333000181", 14) + Campo("1002003004154", 15) +
                           Campo("ASSISTEC AUTOMACAO COMERCIAL LTDA", 40) + "QZ\r\n";
  for (int i = 0; i < detalhes; ++i)
    r += "S2FT0101" + Campo("FT01" + QByteArray::number(i).rightJustified(8, '0'), 20) + resto;
  r += "S9" + Campo("12345678000195", 14) + "001" + QByteArray::number(detalhes + 2).rightJustified(6, '0') + "\r\n";
  return r;
}

} // namespace

VOKE_BENCH(validador_varredura) {
  constexpr int kLinhas = 1000000;
  const QByteArray bytes = ArquivoS(kLinhas - 2);
  const AtosPorCodigo atos{{QStringLiteral("FT0101"), {QStringLiteral("ECF-IF"), QStringLiteral("FT0199999999")}}};
  EntradaDaVarredura e;
  e.tipo = TipoDoArquivo(kTipoS);
  e.bytes = bytes;
  e.atos = &atos;
  e.hoje = QDate(2026, 3, 15);
  const qint64 base = residentBytes();
  qint64 pico = base;
  QElapsedTimer t;
  t.start();
  const std::clock_t cpu = std::clock();
  const ResultadoDaVarredura r = VarreArquivo(e, [&pico](int indice, qsizetype) {
    if (indice % 65536 == 0)
      pico = std::max(pico, residentBytes());
    return true;
  });
  const double s = t.nsecsElapsed() / 1e9;
  const double sCpu = double(std::clock() - cpu) / CLOCKS_PER_SEC;
  pico = std::max(pico, residentBytes());
  const bool ok = r.ocorrencias.empty() && r.destinatariosQZ == kLinhas - 2 && r.linhas == kLinhas;
  // On a busy machine the processor time tells what the scan costs.
  std::printf("  %.0f MB file, %d lines, %d findings; %.0f lines per second of processor time\n", bytes.size() / 1e6,
              r.linhas, int(r.ocorrencias.size()), r.linhas / sCpu);
  const double porSegundo = r.linhas / s;
  benchReport("scan of a 1,000,000-line S file", porSegundo, "lines/s", ">= 500,000", ok && porSegundo >= 500000);
  const double mb = double(pico - base) / 1e6;
  benchReport("resident memory above the file while scanning", mb, "MB", "<= 64", mb <= 64);
}
