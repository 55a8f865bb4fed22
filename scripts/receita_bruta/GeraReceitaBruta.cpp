// Writes the demo gross-revenue table (CNPJ root and revenue of 2018) as a
// client-dataset file, the form the main window downloads from the web files
// folder. The same arguments give the same bytes.
//   voke-receita-bruta-demo FILE [RECORDS]
#include "platform/dataset/ClientDataSet.h"

#include <QCoreApplication>
#include <QSet>
#include <QStringList>
#include <cmath>
#include <cstdio>
#include <random>

namespace {
// The demo taxpayers keep the revenue the demo register gives them.
const struct {
  const char *raiz;
  double receita;
} kContribuintesDemo[] = {{"78901234", 1850000.00},  {"89012345", 640000.00}, {"90123456", 3200000.00},
                          {"13579246", 0.0},         {"31415926", 250000.00}, {"27182818", 8000000.00},
                          {"16180339", 40000000.00}, {"14142135", 200000.00}, {"17320508", 150000000.00}};
} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 2) {
    std::fprintf(stderr, "uso: %s ARQUIVO [REGISTROS]\n", qPrintable(args.value(0)));
    return 2;
  }
  bool ok = true;
  const int total = args.size() > 2 ? args[2].toInt(&ok) : 250000;
  if (!ok || total < 1 || total > 5000000) {
    std::fprintf(stderr, "quantidade de registros inválida: %s\n", qPrintable(args.value(2)));
    return 2;
  }

  DataPacket pacote;
  pacote.fields = {FieldDef{QStringLiteral("CD_CNPJ_NUCLEO"), FieldType::String, 8},
                   FieldDef{QStringLiteral("VR_RB_2018"), FieldType::Float}};
  QSet<QString> raizes;
  const auto inclui = [&](const QString &raiz, double receita) {
    raizes.insert(raiz);
    pacote.rows.append({raiz, receita});
  };
  for (const auto &c : kContribuintesDemo)
    if (int(raizes.size()) < total)
      inclui(QString::fromLatin1(c.raiz), c.receita);

  // Revenues spread as in a real register: most firms small, a few large.
  std::mt19937_64 gerador(20180101);
  std::uniform_int_distribution<int> raiz(1, 99999999);
  std::lognormal_distribution<double> receita(13.2, 1.7);
  while (int(raizes.size()) < total) {
    const QString r = QStringLiteral("%1").arg(raiz(gerador), 8, 10, QLatin1Char('0'));
    if (raizes.contains(r))
      continue;
    const double v = std::min(std::round(receita(gerador) * 100.0) / 100.0, 9.9e9);
    inclui(r, v);
  }
  try {
    ClientDataSet ds;
    ds.LoadFromPacket(pacote);
    ds.SaveToFile(args[1]);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
