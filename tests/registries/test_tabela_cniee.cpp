// The national model table's records, byte for byte, without any window.
#include "registries/TabelaCNIEE.h"
#include "support/TestDb.h"

#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// The hand-written fixture: hexadecimal bytes, "#" comments.
QByteArray RegistroDoFixture() {
  QFile f(sourcePath(QStringLiteral("tests/fixtures/tabela_cniee_modelo.hex")));
  if (!f.open(QIODevice::ReadOnly))
    return {};
  QByteArray bytes;
  for (QByteArray linha : f.readAll().split('\n')) {
    if (const qsizetype comentario = linha.indexOf('#'); comentario >= 0)
      linha.truncate(comentario);
    for (const QByteArray &b : linha.simplified().split(' '))
      if (!b.isEmpty())
        bytes += char(b.toUInt(nullptr, 16));
  }
  return bytes;
}

ModeloCNIEE ModeloDoFixture() {
  return {QStringLiteral("012345"),
          QStringLiteral("ECF-IF"),
          QStringLiteral("AÇÃO Ñ"),
          QStringLiteral("FT-2000"),
          QStringLiteral("01.00.05"),
          3,
          -1,
          QStringLiteral("SIM"),
          QStringLiteral("NÃO"),
          QStringLiteral("DESPACHO SE/QZ 001/2015-A"),
          QStringLiteral("001/2015"),
          QStringLiteral("FT0199999999")};
}

QByteArray Grava(const ModeloCNIEE &m) {
  QByteArray r(TabelaCNIEE::TamanhoRegistro, '\x55'); // every byte must be written
  TabelaCNIEE::GravaRegistro(m, r.data());
  return r;
}

} // namespace

TEST(TabelaCNIEE, HandWrittenRecordDecodesAndEncodesBackByteForByte) {
  const QByteArray registro = RegistroDoFixture();
  ASSERT_EQ(registro.size(), 192);
  const ModeloCNIEE lido = TabelaCNIEE::LeRegistro(registro.constData());
  EXPECT_EQ(lido, ModeloDoFixture());
  EXPECT_EQ(Grava(lido).toHex(' '), registro.toHex(' '));
}

TEST(TabelaCNIEE, WholeRecordsOnlyAndTheRestIgnored) {
  const QByteArray registro = RegistroDoFixture();
  const struct {
    qsizetype bytes;
    int registros;
  } casos[] = {{0, 0}, {191, 0}, {192, 1}, {193, 1}, {383, 1}, {384, 2}, {192 * 3 + 100, 3}};
  for (const auto &c : casos) {
    QByteArray arquivo;
    while (arquivo.size() < c.bytes)
      arquivo += registro;
    arquivo.truncate(c.bytes);
    const QVector<ModeloCNIEE> modelos = TabelaCNIEE::LeTabela(arquivo);
    ASSERT_EQ(modelos.size(), c.registros) << c.bytes;
    for (const ModeloCNIEE &m : modelos)
      EXPECT_EQ(m, ModeloDoFixture()) << c.bytes;
  }
  EXPECT_EQ(TabelaCNIEE::GravaTabela(QVector<ModeloCNIEE>(3, ModeloDoFixture())), registro + registro + registro);
  EXPECT_TRUE(TabelaCNIEE::GravaTabela({}).isEmpty());
}

TEST(TabelaCNIEE, EveryByteOfATextRoundTrips) {
  // Bytes 0x01..0xFF in 30-character pieces through the brand field.
  QByteArray base = RegistroDoFixture();
  for (int inicio = 1; inicio <= 0xFF; inicio += 30) {
    QByteArray registro = base;
    const int n = qMin(30, 0x100 - inicio);
    registro[20] = char(n);
    for (int i = 0; i < 30; ++i)
      registro[21 + i] = i < n ? char(inicio + i) : '\0';
    const ModeloCNIEE m = TabelaCNIEE::LeRegistro(registro.constData());
    ASSERT_EQ(m.MarcaECF.size(), n);
    EXPECT_EQ(Grava(m).toHex(' '), registro.toHex(' ')) << inicio;
  }
}

TEST(TabelaCNIEE, CodeInThreePiecesOfTwo) {
  ModeloCNIEE m = ModeloDoFixture();
  m.CodModelo = QStringLiteral("010203");
  const QByteArray r = Grava(m);
  EXPECT_EQ(r.mid(0, 9), QByteArray("\x02"
                                    "01"
                                    "\x02"
                                    "02"
                                    "\x02"
                                    "03"));
  EXPECT_EQ(TabelaCNIEE::LeRegistro(r.constData()).CodModelo, QStringLiteral("010203"));
}

TEST(TabelaCNIEE, LengthBytePastItsFieldReadsTheFieldOnly) {
  QByteArray registro = RegistroDoFixture();
  registro[20] = char(40); // brand: 30 characters at most
  for (int i = 0; i < 30; ++i)
    registro[21 + i] = char('A' + i % 26);
  const ModeloCNIEE m = TabelaCNIEE::LeRegistro(registro.constData());
  EXPECT_EQ(m.MarcaECF, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZABCD"));
  EXPECT_EQ(m.ModeloECF, QStringLiteral("FT-2000")); // the next field is its own
}

TEST(TabelaCNIEE, TextsWrittenCutAndPaddedWithZeros) {
  const struct {
    QString marca;
    QByteArray campo; // the brand's 31 bytes
  } casos[] = {
      {QStringLiteral("Ł"), QByteArray("\x01?") + QByteArray(29, '\0')},
      {QStringLiteral("€Ÿ"), QByteArray("\x02\x80\x9F") + QByteArray(28, '\0')},
      {QString::fromUtf8("A\xF0\x9F\x98\x80"
                         "B"),
       QByteArray("\x03"
                  "A?B") +
           QByteArray(27, '\0')},
      {QString(35, u'X'), QByteArray("\x1E") + QByteArray(30, 'X')},
      {QString(), QByteArray(31, '\0')},
  };
  for (const auto &c : casos) {
    ModeloCNIEE m = ModeloDoFixture();
    m.MarcaECF = c.marca;
    const QByteArray r = Grava(m);
    EXPECT_EQ(r.mid(20, 31).toHex(' '), c.campo.toHex(' ')) << c.marca.toStdString();
    EXPECT_EQ(r.mid(51), RegistroDoFixture().mid(51)) << "the brand stays in its field";
  }
  ModeloCNIEE longo = ModeloDoFixture();
  longo.Ato = QString(26, u'9');
  longo.CodModelo = QStringLiteral("0123456");
  const ModeloCNIEE lido = TabelaCNIEE::LeRegistro(Grava(longo).constData());
  EXPECT_EQ(lido.Ato, QString(25, u'9'));
  EXPECT_EQ(lido.CodModelo, QStringLiteral("012345"));
}

TEST(TabelaCNIEE, IntegersAtTheirUnalignedOffsets) {
  const struct {
    qint32 sl, fab;
  } casos[] = {{3, -1}, {0x12345678, std::numeric_limits<qint32>::min()}, {std::numeric_limits<qint32>::max(), 0}};
  for (const auto &c : casos) {
    ModeloCNIEE m = ModeloDoFixture();
    m.QtdeLacresExtSL = c.sl;
    m.QtdeLacresExtFab = c.fab;
    const QByteArray r = Grava(m);
    EXPECT_EQ(qFromLittleEndian<qint32>(r.constData() + 103), c.sl);
    EXPECT_EQ(qFromLittleEndian<qint32>(r.constData() + 107), c.fab);
    EXPECT_EQ(r.mid(111), RegistroDoFixture().mid(111));
    const ModeloCNIEE lido = TabelaCNIEE::LeRegistro(r.constData());
    EXPECT_EQ(lido.QtdeLacresExtSL, c.sl);
    EXPECT_EQ(lido.QtdeLacresExtFab, c.fab);
  }
}
