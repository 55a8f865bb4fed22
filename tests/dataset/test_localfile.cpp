// The local file: values come back identical, damaged files are refused and
// leave the dataset as it was.
#include "Helpers.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

class LocalFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    define(ds);
    ds.CreateDataSet();
    appendRow(ds, {1, QVariant(), QString(), 9999999999999.99, makeDateTime(QDate(2024, 2, 29), QTime(23, 59, 58)),
                   QStringLiteral("Ação: São João\nsegunda linha"), QDate(2020, 2, 1), QTime(7, 8, 9), true,
                   QByteArray("\x00\x01\xff", 3), qlonglong(9007199254740993LL), 0.1});
    appendRow(ds, {2, QStringLiteral("texto"), QStringLiteral("x"), -0.01, QVariant(), QString(), QVariant(),
                   QVariant(), false, QByteArray(), QVariant(), QVariant()});
    appendRow(ds, {3, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                   QVariant(), QVariant(), QVariant()});
    path = dir.filePath(QStringLiteral("Pendentes_12345678901_1.bin"));
  }
  static void define(ClientDataSet &d) {
    auto &fd = d.FieldDefs();
    fd.append(FieldDef{QStringLiteral("ID"), FieldType::Integer, 0, 0, 0, true});
    fd.append(FieldDef{QStringLiteral("NM"), FieldType::WideString, 80, 0, 0, false});
    fd.append(FieldDef{QStringLiteral("TX"), FieldType::String, 6, 0, 0, false});
    fd.append(FieldDef{QStringLiteral("VLR"), FieldType::Decimal, 0, 15, 2, false});
    fd.append(FieldDef{QStringLiteral("DT_INICIALIZACAO"), FieldType::Timestamp, 0, 0, 0, false});
    fd.append(FieldDef{QStringLiteral("DS_MEMORIA"), FieldType::Memo, 0, 0, 0, false});
    fd.append(FieldDef{QStringLiteral("DT"), FieldType::Date, 0, 0, 0, false});
    fd.append(FieldDef{QStringLiteral("HR"), FieldType::Time, 0, 0, 0, false});
    fd.append(FieldDef{QStringLiteral("FL"), FieldType::Boolean, 0, 0, 0, false});
    fd.append(FieldDef{QStringLiteral("BL"), FieldType::Blob, 0, 0, 0, false});
    fd.append(FieldDef{QStringLiteral("GR"), FieldType::LargeInt, 0, 0, 0, false});
    fd.append(FieldDef{QStringLiteral("FT"), FieldType::Float, 0, 0, 0, false});
  }
  static void expectSameRows(ClientDataSet &a, ClientDataSet &b) {
    ASSERT_EQ(a.RecordCount(), b.RecordCount());
    ASSERT_EQ(a.FieldCount(), b.FieldCount());
    for (int r = 0; r < a.RecordCount(); ++r)
      for (int f = 0; f < a.FieldCount(); ++f) {
        const QVariant x = a.ValueAt(r, f), y = b.ValueAt(r, f);
        EXPECT_EQ(x.isNull(), y.isNull()) << "row " << r << " field " << f;
        EXPECT_EQ(x, y) << "row " << r << " field " << a.Fields()[f]->FieldName().toStdString();
      }
  }
  QTemporaryDir dir;
  QString path;
  ClientDataSet ds;
};

TEST_F(LocalFileTest, SaveThenLoadGivesIdenticalValues) {
  ds.SaveToFile(path);
  ClientDataSet back;
  back.LoadFromFile(path);
  EXPECT_TRUE(back.Active());
  EXPECT_EQ(back.FieldDefs(), ds.FieldDefs());
  expectSameRows(ds, back);
  back.First();
  EXPECT_TRUE(back.FieldByName(QStringLiteral("NM"))->IsNull());
  EXPECT_FALSE(back.FieldByName(QStringLiteral("TX"))->IsNull());
  EXPECT_EQ(back.FieldByName(QStringLiteral("VLR"))->AsString(), QStringLiteral("9999999999999,99"));
  EXPECT_EQ(back.FieldByName(QStringLiteral("DT_INICIALIZACAO"))->AsString(), QStringLiteral("29/02/2024 23:59:58"));
  EXPECT_EQ(back.FieldByName(QStringLiteral("DS_MEMORIA"))->AsString(),
            QStringLiteral("Ação: São João\nsegunda linha"));
  EXPECT_EQ(back.ChangeCount(), 0);
}

TEST_F(LocalFileTest, LoadKeepsTheDataSetsOwnFields) {
  ds.SaveToFile(path);
  ClientDataSet pend;
  define(pend);
  pend.CreateDataSet();
  Field *vlr = pend.FieldByName(QStringLiteral("VLR"));
  vlr->DisplayLabel = QStringLiteral("Totalizador Geral (GT) - Antes");
  vlr->DisplayFormat = QStringLiteral("#,##0.00");
  pend.LoadFromFile(path);
  EXPECT_EQ(pend.FieldByName(QStringLiteral("VLR")), vlr);
  EXPECT_EQ(vlr->DisplayName(), QStringLiteral("Totalizador Geral (GT) - Antes"));
  pend.First();
  EXPECT_EQ(vlr->DisplayText(), QStringLiteral("9.999.999.999.999,99"));
  expectSameRows(ds, pend);
}

TEST_F(LocalFileTest, DamagedFilesAreRefused) {
  ds.SaveToFile(path);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray whole = f.readAll();
  f.close();

  ClientDataSet target;
  define(target);
  target.CreateDataSet();
  appendRow(target, {77, QStringLiteral("fica"), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                     QVariant(), QVariant(), QVariant(), QVariant()});

  QByteArray flipped = whole;
  flipped[whole.size() / 2] = char(flipped[whole.size() / 2] ^ 0x20);
  QByteArray badVersion = whole;
  badVersion[8] = 9;
  const struct {
    const char *what;
    QByteArray bytes;
    const char *reason;
  } cases[] = {
      {"cut in half", whole.left(whole.size() / 2), "incompleto"},
      {"one byte short", whole.left(whole.size() - 1), "incompleto"},
      {"a flipped bit", flipped, "danificado"},
      {"another version", badVersion, "versão 9"},
      {"not ours", QByteArray("<DATAPACKET Version=\"2.0\"/>"), "não é um arquivo"},
      {"empty", QByteArray(), "não é um arquivo"},
  };
  for (const auto &c : cases) {
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(c.bytes);
    out.close();
    try {
      target.LoadFromFile(path);
      ADD_FAILURE() << "loaded a file " << c.what;
    } catch (const EDatabaseError &e) {
      EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.reason))) << c.what << ": " << e.message().toStdString();
      EXPECT_TRUE(e.message().contains(path));
    }
    // Nothing loaded as empty: the rows in memory stay.
    EXPECT_EQ(target.RecordCount(), 1) << c.what;
  }
  EXPECT_THROW(target.LoadFromFile(dir.filePath(QStringLiteral("nao_existe.bin"))), EDatabaseError);
}

// A file whose header and checksum are right around a hostile payload: the
// checksum protects against accidents, not against someone who writes one.
QByteArray sealed(const QByteArray &payload) {
  QByteArray out("VOKEDSET", 8);
  char b[8];
  qToLittleEndian<quint16>(1, b);
  out.append(b, 2);
  qToLittleEndian<quint16>(0, b);
  out.append(b, 2);
  qToLittleEndian<quint64>(quint64(payload.size()), b);
  out.append(b, 8);
  out.append(payload);
  qToLittleEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef *>(out.constData()), uInt(out.size()))), b);
  out.append(b, 4);
  return out;
}
template <typename T>
QByteArray le(T v) {
  char b[sizeof(T)];
  qToLittleEndian<T>(v, b);
  return QByteArray(b, sizeof(T));
}
QByteArray fieldDef(const QByteArray &name, quint8 code) {
  return le<quint16>(quint16(name.size())) + name + le<quint8>(code) + le<qint32>(10) + le<qint16>(0) + le<qint16>(0) +
         le<quint8>(0);
}

TEST_F(LocalFileTest, CountsBeyondTheFileAreRefusedBeforeAnythingIsReserved) {
  const struct {
    const char *what;
    QByteArray payload;
    const char *reason;
  } cases[] = {
      // 32 bytes in all: no fields and 2^32-1 rows of nothing each.
      {"no fields, four billion rows", le<quint32>(0) + le<quint32>(0xFFFFFFFFu), "registros"},
      {"a hundred thousand fields in a few bytes", le<quint32>(100000) + fieldDef("A", 1), "campos"},
      {"four billion fields", le<quint32>(0xFFFFFFFFu), "campos"},
      {"four billion rows of one field", le<quint32>(1) + fieldDef("A", 1) + le<quint32>(0xFFFFFFFFu) + le<quint8>(0),
       "registros"},
      {"a text longer than the file",
       le<quint32>(1) + fieldDef("A", 1) + le<quint32>(1) + le<quint8>(0) + le<quint32>(0xFFFFFFF0u) + "abc",
       "registro 1"},
      {"a field name longer than the file", le<quint32>(1) + le<quint16>(0xFFFF) + QByteArray(20, 'x'), "campo 1"},
      // A byte of null map for eight values: 600,000 such rows would be
      // 4.8 million values from 600 KB.
      {"rows of nothing but nulls, eight values a byte",
       le<quint32>(8) + fieldDef("A", 1) + fieldDef("B", 1) + fieldDef("C", 1) + fieldDef("D", 1) + fieldDef("E", 1) +
           fieldDef("F", 1) + fieldDef("G", 1) + fieldDef("H", 1) + le<quint32>(600000) + QByteArray(600000, '\xff'),
       "registros"},
  };
  ClientDataSet target;
  define(target);
  target.CreateDataSet();
  appendRow(target, {77});
  for (const auto &c : cases) {
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(sealed(c.payload));
    out.close();
    try {
      target.LoadFromFile(path);
      ADD_FAILURE() << "loaded " << c.what;
    } catch (const EDatabaseError &e) {
      EXPECT_TRUE(e.message().contains(QStringLiteral("danificado"))) << c.what;
      EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.reason))) << c.what << ": " << e.message().toStdString();
    }
    EXPECT_EQ(target.RecordCount(), 1) << c.what;
  }
  // The sealing itself is right: a well-formed empty file of one field loads.
  QFile good(path);
  ASSERT_TRUE(good.open(QIODevice::WriteOnly | QIODevice::Truncate));
  good.write(sealed(le<quint32>(1) + fieldDef("ID", 3) + le<quint32>(0)));
  good.close();
  ClientDataSet fresh;
  fresh.LoadFromFile(path);
  EXPECT_EQ(fresh.FieldCount(), 1);
  EXPECT_EQ(fresh.RecordCount(), 0);
}

TEST_F(LocalFileTest, FileMissingAFieldOfTheDataSetIsRefused) {
  ClientDataSet small;
  small.FieldDefs().append(FieldDef{QStringLiteral("ID"), FieldType::Integer, 0, 0, 0, false});
  small.CreateDataSet();
  appendRow(small, {1});
  small.SaveToFile(path);
  try {
    ds.LoadFromFile(path);
    FAIL();
  } catch (const EDatabaseError &e) {
    EXPECT_EQ(e.message(), QStringLiteral("Field 'NM' not found"));
  }
  EXPECT_EQ(ds.RecordCount(), 3);
}

TEST_F(LocalFileTest, StreamsAndSavingOverAGoodFile) {
  QBuffer buf;
  buf.open(QIODevice::ReadWrite);
  ds.SaveToStream(&buf);
  buf.seek(0);
  ClientDataSet back;
  back.LoadFromStream(&buf);
  expectSameRows(ds, back);
  // A save that cannot be written leaves the previous file whole.
  ds.SaveToFile(path);
  const QString blocked = dir.filePath(QStringLiteral("sub/nao/existe.bin"));
  EXPECT_THROW(ds.SaveToFile(blocked), EDatabaseError);
  ClientDataSet again;
  again.LoadFromFile(path);
  EXPECT_EQ(again.RecordCount(), 3);
}

} // namespace
