// The rows as the dataset keeps them (typed cells, texts as UTF-8 in one
// arena): every value reads back as it was given, through a packet, an edit,
// a cancelled change and the local file; orders and searches see the same
// values as before they were packed.
#include "Helpers.h"
#include "common/PacketCodec.h"
#include "platform/dataset/DataStore.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {

struct Case {
  const char *what;
  FieldType type;
  QVariant value;
};

// Values of every kind, with the edges a packing could lose: an empty text
// beside a null one, characters outside the BMP, a lone surrogate, a blob with
// a NUL, dates before the epoch, milliseconds, and values UTF-8 cannot hold or
// that are not plain values (they must come back as given).
std::vector<Case> cases() {
  return {
      {"text", FieldType::String, QStringLiteral("Ação Ltda")},
      {"empty text", FieldType::WideString, QString::fromUtf8("", 0)},
      {"null text", FieldType::WideString, QString()},
      {"text outside the BMP", FieldType::Memo, QString::fromUtf8("a\xF0\x9F\x98\x80z\xEF\xBF\xBD")},
      {"lone surrogate", FieldType::Memo, QString(QChar(0xD800)) + QLatin1Char('x')},
      {"integer", FieldType::Integer, QVariant(qlonglong(-2147483648LL))},
      {"large integer", FieldType::LargeInt, QVariant(qlonglong(9007199254740993LL))},
      {"decimal", FieldType::Decimal, QVariant(-0.1)},
      {"negative zero", FieldType::Float, QVariant(-0.0)},
      {"boolean", FieldType::Boolean, QVariant(true)},
      {"date", FieldType::Date, QVariant(QDate(1899, 12, 30))},
      {"time", FieldType::Time, QVariant(QTime(23, 59, 59, 999))},
      {"date-time", FieldType::DateTime, QVariant(makeDateTime(QDate(1969, 12, 31), QTime(23, 0, 1)))},
      {"timestamp", FieldType::Timestamp, QVariant(makeDateTime(QDate(2026, 2, 28), QTime(0, 0, 0, 7)))},
      {"blob", FieldType::Blob, QVariant(QByteArray("a\0b", 3))},
      {"empty blob", FieldType::Blob, QVariant(QByteArray(""))},
      {"null", FieldType::Integer, QVariant()},
  };
}

void expectSame(const QVariant &got, const QVariant &want, const char *what, const char *road) {
  EXPECT_EQ(got.typeId(), want.typeId()) << what << " " << road;
  EXPECT_EQ(got.isValid(), want.isValid()) << what << " " << road;
  if (want.typeId() == QMetaType::QString) {
    EXPECT_EQ(got.toString(), want.toString()) << what << " " << road;
    EXPECT_EQ(got.toString().isNull(), want.toString().isNull()) << what << " " << road;
  } else if (want.typeId() == QMetaType::Double) {
    EXPECT_EQ(std::signbit(got.toDouble()), std::signbit(want.toDouble())) << what << " " << road;
    EXPECT_EQ(got.toDouble(), want.toDouble()) << what << " " << road;
  } else if (want.typeId() == QMetaType::QDateTime) {
    EXPECT_EQ(got.toDateTime(), want.toDateTime()) << what << " " << road;
    EXPECT_EQ(got.toDateTime().timeSpec(), want.toDateTime().timeSpec()) << what << " " << road;
  } else {
    EXPECT_EQ(got, want) << what << " " << road;
  }
}

TEST(Store, EveryValueReadsBackAsGiven) {
  for (const Case &c : cases()) {
    ClientDataSet ds;
    ds.FieldDefs().append(FieldDef{QStringLiteral("K"), FieldType::Integer, 0, 0, 0, false});
    ds.FieldDefs().append(FieldDef{QStringLiteral("V"), c.type, 0, 15, 2, false});
    ds.CreateDataSet();
    appendRow(ds, {qlonglong(1), c.value});
    expectSame(ds.FieldByName(QStringLiteral("V"))->Value(), c.value, c.what, "posted");
    expectSame(ds.ValueAt(0, 1), c.value, c.what, "grid");

    // Changed and cancelled: the value given first comes back.
    ds.MergeChangeLog();
    ds.Edit();
    ds.FieldByName(QStringLiteral("V"))->setValue(QVariant());
    ds.Post();
    ds.CancelUpdates();
    expectSame(ds.FieldByName(QStringLiteral("V"))->Value(), c.value, c.what, "change cancelled");

    // A packet of the field's own types, as the reader makes them.
    if (hasValueType(c.type, c.value) && c.value.isValid() &&
        !(c.value.typeId() == QMetaType::QString && c.value.toString().isNull())) {
      DataPacket p;
      p.fields = ds.FieldDefs();
      p.rows.append({qlonglong(2), c.value});
      ClientDataSet other;
      other.LoadFromPacket(std::move(p));
      expectSame(other.FieldByName(QStringLiteral("V"))->Value(), c.value, c.what, "packet");
      DataPacket back = other.ToPacket();
      expectSame(back.rows[0][1], c.value, c.what, "packet back");
    }
  }
}

TEST(Store, TextsEditedManyTimesKeepTheirValues) {
  // Replaced texts stay in the arena until they are most of it; then only the
  // live ones are copied. Every row must still read its own text.
  ClientDataSet ds;
  ds.FieldDefs().append(FieldDef{QStringLiteral("N"), FieldType::Integer, 0, 0, 0, false});
  ds.FieldDefs().append(FieldDef{QStringLiteral("T"), FieldType::Memo, 0, 0, 0, false});
  ds.FieldDefs().append(FieldDef{QStringLiteral("B"), FieldType::Blob, 0, 0, 0, false});
  ds.CreateDataSet();
  const int rows = 50;
  for (int r = 0; r < rows; ++r)
    appendRow(ds, {qlonglong(r), QStringLiteral("início %1").arg(r), QByteArray(3, char(r))});
  const QString pad(2000, QLatin1Char('x'));
  for (int round = 0; round < 30; ++round) {
    ds.First();
    while (!ds.Eof()) {
      ds.Edit();
      const qlonglong n = ds.FieldByName(QStringLiteral("N"))->AsInteger();
      ds.FieldByName(QStringLiteral("T"))->setValue(QStringLiteral("%1 é %2 ").arg(round).arg(n) + pad);
      ds.Post();
      ds.Next();
    }
    ds.MergeChangeLog();
  }
  ds.First();
  ds.Delete(); // a dead record's bytes go as well
  ds.MergeChangeLog();
  ds.First();
  for (int r = 1; r < rows; ++r, ds.Next()) {
    EXPECT_EQ(ds.FieldByName(QStringLiteral("T"))->AsString(), QStringLiteral("29 é %1 ").arg(r) + pad);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("B"))->AsBytes(), QByteArray(3, char(r)));
  }
}

TEST(Store, OrdersAndSearchesMixGivenAndPackedValues) {
  // A date field where one value was set as a date-time (kept as given) and
  // one as a date: the order is by the date either way.
  ClientDataSet ds;
  ds.FieldDefs().append(FieldDef{QStringLiteral("D"), FieldType::Date, 0, 0, 0, false});
  ds.FieldDefs().append(FieldDef{QStringLiteral("T"), FieldType::WideString, 20, 0, 0, false});
  ds.CreateDataSet();
  appendRow(ds, {QDate(2021, 3, 1), QStringLiteral("março")});
  appendRow(ds, {makeDateTime(QDate(2020, 1, 1), QTime(12, 0)), QStringLiteral("Ágata")});
  appendRow(ds, {QVariant(), QStringLiteral("abacate")});
  appendRow(ds, {QDate(2020, 6, 1), QString::fromUtf8("\xF0\x9F\x98\x80 riso")});
  appendRow(ds, {QDate(2020, 6, 1), QString(QChar(0xFFFD))});
  ds.setIndexFieldNames(QStringLiteral("D"));
  EXPECT_EQ(column(ds, QStringLiteral("T")),
            (QStringList{"abacate", "Ágata", QString::fromUtf8("\xF0\x9F\x98\x80 riso"), QString(QChar(0xFFFD)), "março"}));
  // Texts in UTF-16 order, as QString compares them: U+FFFD after the
  // surrogate pair of U+1F600.
  ds.setIndexFieldNames(QStringLiteral("T"));
  EXPECT_EQ(column(ds, QStringLiteral("T")),
            (QStringList{"abacate", "março", "Ágata", QString::fromUtf8("\xF0\x9F\x98\x80 riso"), QString(QChar(0xFFFD))}));
  EXPECT_TRUE(ds.Locate(QStringLiteral("T"), {QStringLiteral("ÁGA")},
                        int(LocateOption::CaseInsensitive) | int(LocateOption::PartialKey)));
  EXPECT_EQ(ds.FieldByName(QStringLiteral("D"))->Value().toDate(), QDate(2020, 1, 1));
  EXPECT_TRUE(ds.FindKey({QStringLiteral("março")}));
  ds.setFilter(QStringLiteral("T = 'abacate' or D >= '01/06/2020'"));
  ds.setFiltered(true);
  EXPECT_EQ(ds.RecordCount(), 4);
}

TEST(Store, LocalFileKeepsThePackedValues) {
  // Values of each field's own type: the file gives them back unchanged.
  std::vector<Case> own;
  for (const Case &c : cases())
    if (c.value.isValid() && hasValueType(c.type, c.value) && !(c.value.typeId() == QMetaType::QString && c.value.toString().isNull()) &&
        !(c.value.typeId() == QMetaType::QDate && !c.value.toDate().isValid()) && QByteArray(c.what) != "lone surrogate")
      own.push_back(c);
  ClientDataSet ds;
  for (const Case &c : own)
    ds.FieldDefs().append(FieldDef{QString::fromLatin1(c.what), c.type, 0, 15, 2, false});
  ds.CreateDataSet();
  ds.Append();
  for (size_t f = 0; f < own.size(); ++f)
    ds.Fields()[int(f)]->setValue(own[f].value);
  ds.Post();
  QBuffer file;
  file.open(QIODevice::ReadWrite);
  ds.SaveToStream(&file);
  file.seek(0);
  ClientDataSet back;
  back.LoadFromStream(&file);
  ASSERT_EQ(back.RecordCount(), 1);
  for (size_t f = 0; f < own.size(); ++f)
    expectSame(back.Fields()[int(f)]->Value(), own[f].value, own[f].what, "file");
}

// Rows read off the wire are taken over as the store's cells: each must be
// the cell the store itself makes of the value (so sorting, searching and
// saving see no difference), and read back as the values read before.
TEST(Store, RowsReadOffTheWireAreTheCellsTheStoreWouldMake) {
  std::vector<Case> wire;
  for (const Case &c : cases())
    if (QByteArray(c.what) != "lone surrogate") // no wire can carry it
      wire.push_back(c);
  DataPacket p;
  for (const Case &c : wire)
    p.fields.append(FieldDef{QString::fromLatin1(c.what), c.type, 0, 15, 2, false});
  std::vector<QVariant> row, nulls(wire.size());
  for (const Case &c : wire)
    row.push_back(c.value);
  p.rows.append(QVector<QVariant>(row.begin(), row.end()));
  p.rows.append(QVector<QVariant>(nulls.begin(), nulls.end()));
  QByteArray xml;
  appendPacketXml(xml, p);
  auto read = [&] {
    DataPacket got;
    QString err;
    EXPECT_TRUE(parsePacketXml(xml.constData(), xml.constData() + xml.size(), &got, &err)) << err.toStdString();
    return got;
  };

  // Straight from the reader's cells, and through the values the reader made before.
  DataPacket packed = read(), values = read();
  ASSERT_NE(packed.rows.packed(), nullptr);
  ASSERT_EQ(values.rows.cells().size(), 2 * wire.size()); // read as values
  ASSERT_EQ(values.rows.packed(), nullptr);

  DataStore store;
  store.setDefs(packed.fields);
  const PackedRows &cells = *packed.rows.packed();
  for (size_t f = 0; f < wire.size(); ++f) {
    for (int r = 0; r < 2; ++r) {
      const RowSet::Cell got = cells.cells[size_t(r) * wire.size() + f];
      const RowSet::Cell want = store.encode(int(f), values.rows[r][int(f)]);
      EXPECT_EQ(int(got.kind), int(want.kind)) << wire[f].what << " row " << r;
      if (got.kind == RowSet::Text || got.kind == RowSet::Bytes) {
        EXPECT_EQ(QByteArrayView(cells.bytes.data() + got.off, got.len), store.view(want)) << wire[f].what;
      } else if (got.kind != RowSet::Null) {
        EXPECT_EQ(got.i, want.i) << wire[f].what; // the same bits, doubles included
      }
    }
  }

  ClientDataSet fromCells, fromValues;
  fromCells.LoadFromPacket(std::move(packed));
  fromValues.LoadFromPacket(std::move(values));
  ASSERT_EQ(fromCells.RecordCount(), 2);
  for (int r = 0; r < 2; ++r)
    for (size_t f = 0; f < wire.size(); ++f)
      expectSame(fromCells.ValueAt(r, int(f)), fromValues.ValueAt(r, int(f)), wire[f].what,
                 r ? "null off the wire" : "off the wire");
  // And as given, for the values the wire carries unchanged.
  for (size_t f = 0; f < wire.size(); ++f)
    if (wire[f].value.isValid() && hasValueType(wire[f].type, wire[f].value) &&
        !(wire[f].value.typeId() == QMetaType::QString && wire[f].value.toString().isNull()))
      expectSame(fromCells.ValueAt(0, int(f)), wire[f].value, wire[f].what, "off the wire, as given");
}

} // namespace
