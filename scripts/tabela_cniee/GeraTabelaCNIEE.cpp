// Writes the demo's national ECF model table (Tabela_CNIEE.bin) through the
// program's own codec: the models of the demo registration acts first, then
// models of invented makers up to the count asked. The same arguments give
// the same bytes.
//   voke-tabela-cniee-demo FILE [MODELS]
#include "registries/TabelaCNIEE.h"

#include <QCoreApplication>
#include <QSaveFile>
#include <QStringList>
#include <cstdio>

namespace {

// The models of the demo's registration acts (appserver/schema/900_demo.sql).
const ModeloCNIEE kModelosDosAtosDemo[] = {
    {QStringLiteral("FT0101"), QStringLiteral("ECF-IF"), QStringLiteral("FISCALTEC"), QStringLiteral("FT-2000"),
     QStringLiteral("01.00.05"), 2, 2, QStringLiteral("SIM"), QStringLiteral("SIM"),
     QStringLiteral("DESPACHO 001/2015"), QStringLiteral("001/2015"), QStringLiteral("FT0199999999")},
    {QStringLiteral("FT0201"), QStringLiteral("ECF-MFB"), QStringLiteral("FISCALTEC"), QStringLiteral("FT-3000 MFB"),
     QStringLiteral("02.01.00"), 2, 2, QStringLiteral("SIM"), QStringLiteral("SIM"),
     QStringLiteral("DESPACHO 002/2016"), QStringLiteral("002/2016"), QStringLiteral("FT029999999999")},
    {QStringLiteral("PX1001"), QStringLiteral("ECF-PDV"), QStringLiteral("PRINTAX"), QStringLiteral("PX-PDV 10"),
     QStringLiteral("01.03"), 3, 3, QStringLiteral("SIM"), QStringLiteral("NÃO"), QStringLiteral("DESPACHO 015/2014"),
     QStringLiteral("015/2014"), QStringLiteral("INDEFINIDO")},
    {QStringLiteral("PX9901"), QStringLiteral("UAP"), QStringLiteral("PRINTAX"), QStringLiteral("PX-UAP 1"),
     QStringLiteral("1.0"), 0, 0, QStringLiteral("NÃO"), QStringLiteral("NÃO"), QStringLiteral("DESPACHO 003/2017"),
     QStringLiteral("UAP-003/2017"), QStringLiteral("9999999999")},
};

// Invented makers: the two letters that begin their codes and serial numbers.
const struct {
  const char *prefixo;
  const char *marca;
} kFabricantes[] = {
    {"AC", "ACÁCIA AUTOMAÇÃO"},  {"BR", "BRASFISCAL"}, {"CX", "CAIXATEC"},    {"DM", "DIGIMAQ"},
    {"EL", "ELGIN-SUL"},         {"FC", "FISCOMAQ"},   {"GP", "GRAFPRINT"},   {"IM", "IMPRESSORAS ÍRIS"},
    {"KP", "KAPPA SISTEMAS"},    {"LM", "LUMEN"},      {"MC", "MECAF-NORTE"}, {"NP", "NOVAPRINT"},
    {"OR", "ORIGEM TECNOLOGIA"}, {"PT", "PONTUAL"},    {"QT", "QUANTUM"},     {"RS", "RESERVA COMÉRCIO"},
    {"SW", "SWEDATEC"},          {"TR", "TERMOPRINT"}, {"UN", "UNIFISCAL"},   {"VT", "VETOR AUTOMAÇÃO COMERCIAL LTDA"}};
const char *const kTipos[] = {"ECF-IF", "ECF-MFB", "ECF-PDV", "ECF-MR"};

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 2) {
    std::fprintf(stderr, "uso: %s ARQUIVO [MODELOS]\n", qPrintable(args.value(0)));
    return 2;
  }
  bool ok = true;
  const int total = args.size() > 2 ? args[2].toInt(&ok) : 900;
  if (!ok || total < 1 || total > 100000) {
    std::fprintf(stderr, "quantidade de modelos inválida: %s\n", qPrintable(args.value(2)));
    return 2;
  }

  QVector<ModeloCNIEE> modelos;
  for (const ModeloCNIEE &m : kModelosDosAtosDemo)
    if (modelos.size() < total)
      modelos.append(m);
  // Each maker's models numbered 01.. with a version per model; codes are
  // the maker's prefix, the model number and the version number.
  const int fabricantes = int(std::size(kFabricantes));
  for (int i = 0; modelos.size() < total; ++i) {
    const auto &f = kFabricantes[i % fabricantes];
    const int modelo = i / fabricantes + 1;
    const int versao = modelo % 3 + 1;
    const QString prefixo = QString::fromLatin1(f.prefixo);
    const QString tipo = QString::fromLatin1(kTipos[(i + modelo) % 4]);
    const bool mfd = tipo != QLatin1String("ECF-IF");
    const int ano = 2005 + (i % 15);
    const QString ato = QStringLiteral("%1/%2").arg(100 + i % 900, 3, 10, QLatin1Char('0')).arg(ano);
    ModeloCNIEE m;
    m.CodModelo =
        prefixo + QStringLiteral("%1%2").arg(modelo, 2, 10, QLatin1Char('0')).arg(versao, 2, 10, QLatin1Char('0'));
    m.Tipo = tipo;
    m.MarcaECF = QString::fromUtf8(f.marca);
    m.ModeloECF = prefixo + u'-' + QString::number(1000 + modelo * 10) + (mfd ? QStringLiteral(" MFD") : QString());
    m.VersaoSB = QStringLiteral("%1.%2.%3")
                     .arg(versao, 2, 10, QLatin1Char('0'))
                     .arg(modelo % 10, 2, 10, QLatin1Char('0'))
                     .arg(i % 7, 2, 10, QLatin1Char('0'));
    m.QtdeLacresExtSL = 1 + i % 4;
    m.QtdeLacresExtFab = 1 + (i + 1) % 3;
    m.MFD = mfd ? QStringLiteral("SIM") : QStringLiteral("NÃO");
    m.LacreMFD = mfd && i % 2 ? QStringLiteral("SIM") : QStringLiteral("NÃO");
    m.Ato = QStringLiteral("DESPACHO ") + ato;
    m.AtoQZ = ato;
    m.FormatoNumFab = prefixo + QStringLiteral("%1").arg(modelo, 2, 10, QLatin1Char('0')) + QString(8, u'9');
    modelos.append(m);
  }

  QSaveFile arquivo(args[1]);
  if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(TabelaCNIEE::GravaTabela(modelos)) < 0 ||
      !arquivo.commit()) {
    std::fprintf(stderr, "não foi possível gravar %s\n", qPrintable(args[1]));
    return 1;
  }
  return 0;
}
