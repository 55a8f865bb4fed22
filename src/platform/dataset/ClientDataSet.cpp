#include "platform/dataset/ClientDataSet.h"

#include "platform/dataset/DataStore.h"
#include "platform/dataset/FilterExpr.h"
#include "platform/dataset/Formats.h"
#include "platform/dataset/LocalFile.h"
#include "platform/dataset/ValueCompare.h"
#include "platform/remote/ServerConnection.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <utility>
#include <array>
#include <cmath>
#include <exception>
#include <optional>
#include <type_traits>

void Abort() { throw EAbort(); }

namespace {

QString notEditing() { return QStringLiteral("Dataset not in edit or insert mode"); }
QString closedError() { return QStringLiteral("Cannot perform this operation on a closed dataset"); }

QStringList splitFieldList(const QString &list) {
  QStringList out;
  for (const QString &p : list.split(u';'))
    if (!p.trimmed().isEmpty())
      out << p.trimmed();
  return out;
}

bool listHas(const QString &list, const QString &name) {
  for (const QString &p : splitFieldList(list))
    if (p.compare(name, Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

// Whether two field names are the same regardless of case, as
// QString::compare sees it. An open compares every pair of its names, nearly
// always ASCII: those are told apart here without the general case folding.
bool sameFieldName(const QString &a, const QString &b) {
  if (a.size() != b.size())
    return false; // case folding keeps the length in UTF-16 units
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
  for (qsizetype i = 0; i < a.size(); ++i) {
    const char16_t x = a[i].unicode(), y = b[i].unicode();
    if (x >= 0x80 || y >= 0x80)
      return a.compare(b, Qt::CaseInsensitive) == 0;
    if (lower(x) != lower(y))
      return false;
  }
  return true;
}

// Repeated result names: the second NAME becomes NAME_1, the third NAME_2.
QVector<FieldDef> withUniqueNames(const QVector<FieldDef> &fields) {
  QVector<FieldDef> defs = fields;
  for (int i = 0; i < defs.size(); ++i) {
    int seen = 0;
    for (int j = 0; j < i; ++j)
      if (sameFieldName(fields[j].name, fields[i].name))
        ++seen;
    if (seen == 0)
      continue;
    QString candidate;
    for (int k = seen;; ++k) {
      candidate = fields[i].name + u'_' + QString::number(k);
      bool clash = false;
      for (int j = 0; j < defs.size(); ++j)
        if (j != i && sameFieldName(std::as_const(defs)[j].name, candidate))
          clash = true;
      if (!clash)
        break;
    }
    defs[i].name = candidate;
  }
  return defs;
}

// The table an update goes to: the first name after FROM, outside quotes.
QString tableFromSql(const QString &sql) {
  qsizetype i = 0;
  const qsizetype n = sql.size();
  while (i < n) {
    const QChar c = sql[i];
    if (c == u'\'' || c == u'"') {
      const qsizetype end = sql.indexOf(c, i + 1);
      i = end < 0 ? n : end + 1;
      continue;
    }
    if (c.isLetter() || c == u'_') {
      qsizetype j = i;
      while (j < n && (sql[j].isLetterOrNumber() || sql[j] == u'_' || sql[j] == u'$' || sql[j] == u'#'))
        ++j;
      if (QStringView(sql).mid(i, j - i).compare(u"FROM", Qt::CaseInsensitive) == 0) {
        while (j < n && sql[j].isSpace())
          ++j;
        qsizetype k = j;
        while (k < n && (sql[k].isLetterOrNumber() || sql[k] == u'_' || sql[k] == u'.' || sql[k] == u'$' ||
                         sql[k] == u'#' || sql[k] == u'"'))
          ++k;
        return sql.mid(j, k - j).remove(u'"');
      }
      i = j;
      continue;
    }
    ++i;
  }
  return QString();
}

// The first twelve code units of a text as three numbers that order as the
// texts do (case folded for a case-insensitive key).
using Prefix = std::array<quint64, 3>;
Prefix packPrefix(QStringView t, bool ci) {
  Prefix w = {0, 0, 0};
  for (int u = 0; u < 12 && u < t.size(); ++u) {
    const quint64 code = ci ? t[u].toCaseFolded().unicode() : t[u].unicode();
    w[size_t(u / 4)] |= code << (16 * (3 - u % 4));
  }
  return w;
}

// AsInteger and AsFloat read a value alike; an integer rounds a fraction.
template <typename T, typename Text>
T NumberOf(const QVariant &v, FieldType type, Text text, bool (*parse)(const QString &, T *), const QString &bad) {
  if (v.isNull())
    return 0;
  switch (type) {
  case FieldType::Integer:
  case FieldType::LargeInt:
    return T(v.toLongLong());
  case FieldType::Float:
  case FieldType::Decimal:
    if constexpr (std::is_integral_v<T>)
      return T(std::nearbyint(v.toDouble()));
    else
      return v.toDouble();
  case FieldType::Boolean:
    return v.toBool() ? 1 : 0;
  default: {
    T r = 0;
    const QString s = text();
    if (!parse(s, &r))
      throw EDatabaseError(bad.arg(s));
    return r;
  }
  }
}

} // namespace

// ===========================================================================
// Field

Field::Field(ClientDataSet *ds, int index, const FieldDef &def)
    : Required(def.required), ds_(ds), index_(index), def_(def) {}

bool Field::IsTextField() const { return dsvalue::isText(def_.type); }

bool Field::IsNumericField() const {
  switch (def_.type) {
  case FieldType::Integer:
  case FieldType::LargeInt:
  case FieldType::Float:
  case FieldType::Decimal:
    return true;
  default:
    return false;
  }
}

bool Field::IsDateTimeField() const {
  switch (def_.type) {
  case FieldType::Date:
  case FieldType::Time:
  case FieldType::DateTime:
  case FieldType::Timestamp:
    return true;
  default:
    return false;
  }
}

void Field::Clear() { setValue(QVariant()); }

QString Field::TextOf(const QVariant &v, bool display) const {
  if (v.isNull())
    return QString();
  switch (def_.type) {
  case FieldType::String:
  case FieldType::WideString:
  case FieldType::Memo:
    if (display && !EditMask.isEmpty() && def_.type != FieldType::Memo)
      return FormatMaskText(EditMask, v.toString());
    return v.toString();
  case FieldType::Integer:
  case FieldType::LargeInt:
    if (display && !DisplayFormat.isEmpty())
      return FormatFloat(DisplayFormat, double(v.toLongLong()));
    return QString::number(v.toLongLong());
  case FieldType::Float:
  case FieldType::Decimal:
    if (display && !DisplayFormat.isEmpty())
      return FormatFloat(DisplayFormat, v.toDouble());
    return FloatToStr(v.toDouble());
  case FieldType::Date:
    if (display && !DisplayFormat.isEmpty())
      return FormatDateTime(DisplayFormat, QDateTime(v.toDate(), QTime(0, 0), Qt::UTC));
    return DateToStr(v.toDate());
  case FieldType::Time: {
    const QTime t = v.toTime();
    if (display && !DisplayFormat.isEmpty())
      return FormatDateTime(DisplayFormat, QDateTime(QDate(1899, 12, 30), t, Qt::UTC));
    return FormatDateTime(QStringLiteral("hh:nn:ss"), QDateTime(QDate(1899, 12, 30), t, Qt::UTC));
  }
  case FieldType::DateTime:
  case FieldType::Timestamp:
    if (display && !DisplayFormat.isEmpty())
      return FormatDateTime(DisplayFormat, v.toDateTime());
    return DateTimeToStr(v.toDateTime());
  case FieldType::Boolean:
    return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
  case FieldType::Blob:
    return QString::fromLatin1(v.toByteArray());
  }
  return v.toString();
}

QString Field::AsString() const { return TextOf(Value(), false); }
QString Field::DisplayText() const { return TextOf(Value(), true); }

// The value a text stands for in this field: a null QVariant for a blank
// text of a field that is not text (it clears the field), and false with the
// refusal's message when the text is not a value of the field's type.
bool Field::ValueOfText(const QString &s, QVariant *v, QString *erro) const {
  auto invalid = [&](const char *what) {
    if (erro)
      *erro = QStringLiteral("'%1' is not a valid %2").arg(s, QLatin1String(what));
    return false;
  };
  switch (def_.type) {
  case FieldType::String:
  case FieldType::WideString:
  case FieldType::Memo:
    *v = s; // an empty text stays an empty text, not null
    return true;
  case FieldType::Blob:
    *v = s.toLatin1();
    return true;
  default:
    break;
  }
  *v = QVariant();
  if (s.trimmed().isEmpty())
    return true;
  switch (def_.type) {
  case FieldType::Integer:
  case FieldType::LargeInt: {
    qint64 n = 0;
    if (!StrToInt64(s, &n))
      return invalid("integer value");
    if (def_.type == FieldType::Integer && (n > 2147483647LL || n < -2147483648LL)) {
      if (erro)
        *erro = QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is "
                               "-2147483648 to 2147483647")
                    .arg(s, DisplayName());
      return false;
    }
    *v = qlonglong(n);
    return true;
  }
  case FieldType::Float:
  case FieldType::Decimal: {
    double n = 0;
    if (!StrToFloat(s, &n))
      return invalid("floating point value");
    *v = n;
    return true;
  }
  case FieldType::Date: {
    QDate d;
    QDateTime dt;
    if (StrToDate(s, &d))
      *v = d;
    else if (StrToDateTime(s, &dt))
      *v = dt.date();
    else
      return invalid("date");
    return true;
  }
  case FieldType::Time: {
    QTime t;
    if (!StrToTime(s, &t))
      return invalid("time");
    *v = t;
    return true;
  }
  case FieldType::DateTime:
  case FieldType::Timestamp: {
    QDateTime dt;
    if (!StrToDateTime(s, &dt))
      return invalid("date and time");
    *v = dt;
    return true;
  }
  case FieldType::Boolean: {
    const QString u = s.trimmed().toUpper();
    if (u == QLatin1String("TRUE") || u == QLatin1String("T") || u == QLatin1String("S") || u == QLatin1String("SIM") ||
        u == QLatin1String("1"))
      *v = true;
    else if (u == QLatin1String("FALSE") || u == QLatin1String("F") || u == QLatin1String("N") ||
             u == QLatin1String("NAO") || u == QLatin1String("NÃO") || u == QLatin1String("0"))
      *v = false;
    else
      return invalid("boolean value");
    return true;
  }
  default:
    return true;
  }
}

bool Field::Accepts(const QString &s) const {
  QVariant v;
  return ValueOfText(s, &v, nullptr);
}

void Field::setAsString(const QString &s) {
  QVariant v;
  QString erro;
  if (!ValueOfText(s, &v, &erro))
    throw EDatabaseError(erro);
  switch (def_.type) {
  case FieldType::String:
  case FieldType::WideString:
  case FieldType::Memo:
  case FieldType::Blob:
    setValue(v);
    return;
  default:
    break;
  }
  if (v.isNull()) {
    // A blank text, or a type that takes no text: only the blank clears.
    if (s.trimmed().isEmpty())
      Clear();
    return;
  }
  setValue(v);
}

qint64 Field::AsInteger() const {
  const QVariant v = Value();
  return NumberOf<qint64>(
      v, def_.type, [&] { return TextOf(v, false); }, StrToInt64, QStringLiteral("'%1' is not a valid integer value"));
}

void Field::setAsInteger(qint64 v) {
  if (IsTextField())
    setValue(QString::number(v));
  else
    setValue(qlonglong(v));
}

double Field::AsFloat() const {
  const QVariant v = Value();
  return NumberOf<double>(
      v, def_.type, [&] { return TextOf(v, false); }, StrToFloat,
      QStringLiteral("'%1' is not a valid floating point value"));
}

void Field::setAsFloat(double v) {
  if (IsTextField())
    setValue(FloatToStr(v));
  else
    setValue(v);
}

QDateTime Field::AsDateTime() const {
  const QVariant v = Value();
  if (v.isNull())
    return QDateTime();
  switch (def_.type) {
  case FieldType::Date:
    return makeDateTime(v.toDate());
  case FieldType::Time:
    return makeDateTime(QDate(1899, 12, 30), v.toTime());
  case FieldType::DateTime:
  case FieldType::Timestamp:
    return v.toDateTime();
  default: {
    QDateTime r;
    const QString s = TextOf(v, false);
    if (!StrToDateTime(s, &r))
      throw EDatabaseError(QStringLiteral("'%1' is not a valid date and time").arg(s));
    return r;
  }
  }
}

void Field::setAsDateTime(const QDateTime &v) {
  if (!v.isValid()) {
    Clear();
    return;
  }
  if (IsTextField())
    setValue(DateTimeToStr(v));
  else
    setValue(v);
}

bool Field::AsBoolean() const {
  const QVariant v = Value();
  if (v.isNull())
    return false;
  if (def_.type == FieldType::Boolean)
    return v.toBool();
  if (IsNumericField())
    return v.toDouble() != 0;
  const QString u = TextOf(v, false).trimmed().toUpper();
  if (u == QLatin1String("TRUE") || u == QLatin1String("T") || u == QLatin1String("S") || u == QLatin1String("1"))
    return true;
  if (u == QLatin1String("FALSE") || u == QLatin1String("F") || u == QLatin1String("N") || u == QLatin1String("0"))
    return false;
  throw EDatabaseError(QStringLiteral("'%1' is not a valid boolean value").arg(u));
}

void Field::setAsBoolean(bool v) {
  if (def_.type == FieldType::Boolean)
    setValue(v);
  else if (IsNumericField())
    setValue(qlonglong(v ? 1 : 0));
  else
    setValue(v ? QStringLiteral("True") : QStringLiteral("False"));
}

QByteArray Field::AsBytes() const {
  const QVariant v = Value();
  if (v.isNull())
    return QByteArray();
  if (def_.type == FieldType::Blob)
    return v.toByteArray();
  return TextOf(v, false).toUtf8();
}

// ===========================================================================
// ClientDataSet::Impl

struct ClientDataSet::Impl {
  ClientDataSet *q;
  std::shared_ptr<DataStore> store;
  std::vector<int> view; // record ids in view order
  int cur = -1;
  bool bof = true, eof = true;
  DataSetState state = DataSetState::Inactive;
  std::vector<QVariant> buf; // edit buffer
  // While editing, the fields set since Edit: the others are read from the
  // record and a post writes only these back, so editing a few fields of a
  // wide row neither decodes nor re-encodes all its texts.
  std::vector<bool> set;
  int editRec = -1;
  int insertPos = -1;
  bool modified = false;
  bool updateRefused = false; // a control refused to write what it holds (RefuseUpdate)
  struct Key {
    int field;
    bool desc;
    bool ci;
    FieldType type;
  };
  std::vector<Key> keys;
  std::optional<FilterExpr> filter;
  // The last packet's fields as they came and as named here: a query
  // opened again brings the same ones, named the same way.
  QVector<FieldDef> packetFields, packetDefs;
  int disabled = 0;
  bool pendingReset = false;
  int filterRec = -1; // record OnFilterRecord is looking at
  std::vector<QVariant> filterRow; // the values a filter reads, per record
  // First text key of the active index, packed per view row, so a search
  // narrows on contiguous numbers before it compares texts.
  std::vector<Prefix> prefix;
  bool prefixValid = false;
  // The last field list a search named, parsed.
  QString lastFieldList;
  QVector<int> lastFields;

  explicit Impl(ClientDataSet *owner) : q(owner) {}

  bool active() const { return state != DataSetState::Inactive; }
  bool editing() const { return state == DataSetState::Edit || state == DataSetState::Insert; }
  int nf() const { return store ? store->nf : 0; }

  void checkActive() const {
    if (!active())
      throw EDatabaseError(closedError());
  }

  QVariant currentValue(int f) const {
    if (!active())
      return QVariant();
    if (filterRec >= 0)
      return store->value(filterRec, f);
    if (editing())
      return bufValue(f);
    if (cur < 0 || cur >= int(view.size()))
      return QVariant();
    return store->value(view[size_t(cur)], f);
  }

  QVariant bufValue(int f) const {
    if (state == DataSetState::Edit && !set[size_t(f)])
      return store->value(editRec, f);
    return buf[size_t(f)];
  }

  void setFieldValue(Field *field, const QVariant &v) {
    checkActive();
    if (!editing())
      throw EDatabaseError(notEditing());
    if (field->ReadOnly)
      throw EDatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(field->DisplayName()));
    if (field->OnValidate) {
      // The handler sees the new value through the field, as it always did.
      const QVariant old = bufValue(field->Index());
      const bool wasSet = set.empty() || set[size_t(field->Index())];
      buf[size_t(field->Index())] = v;
      if (!set.empty())
        set[size_t(field->Index())] = true;
      try {
        field->OnValidate(*field);
      } catch (...) {
        buf[size_t(field->Index())] = old;
        if (!set.empty())
          set[size_t(field->Index())] = wasSet;
        throw;
      }
    }
    buf[size_t(field->Index())] = v;
    if (!set.empty())
      set[size_t(field->Index())] = true;
    modified = true;
    if (field->OnChange)
      field->OnChange(*field);
    if (!disabled)
      emit q->recordChanged(field->Index());
  }

  // The rows fetched again, keeping the position by record number; what the
  // dataset held (pending changes included) goes.
  void reread() {
    const int recNo = q->RecNo();
    q->LoadFromPacket(q->remote_->GetRecords(q->ProviderName, q->CommandText, q->params_));
    if (recNo > 0 && !q->IsEmpty()) {
      cur = std::min(recNo, q->RecordCount()) - 1;
      bof = eof = false;
    }
    notifyScroll();
  }

  // --- notifications ---------------------------------------------------------
  void notifyDataSet() {
    if (disabled)
      pendingReset = true;
    else
      emit q->dataSetChanged();
  }
  void notifyScroll() {
    if (!disabled)
      emit q->scrolled();
    else
      pendingReset = true;
  }
  void notifyState() {
    if (!disabled)
      emit q->stateChanged();
    else
      pendingReset = true;
  }
  void fire(const Event &e) {
    if (e)
      e(*q);
  }

  // --- ordering ----------------------------------------------------------------
  int compareRecords(int a, int b) const {
    for (const Key &k : keys) {
      int c = dsvalue::compare(store->value(a, k.field), store->value(b, k.field), k.type, k.ci);
      if (c != 0)
        return k.desc ? -c : c;
    }
    return 0;
  }
  bool passes(int id) {
    if (!q->filtered_)
      return true;
    if (filter) {
      // Only the fields the expression reads are made values.
      filterRow.resize(size_t(store->nf));
      for (int f : filter->fields())
        filterRow[size_t(f)] = store->value(id, f);
      if (!filter->matches(filterRow.data(), q->FilterCaseInsensitive, q->FilterNoPartialCompare))
        return false;
    }
    if (q->OnFilterRecord) {
      filterRec = id;
      bool ok = false;
      try {
        ok = q->OnFilterRecord(*q);
      } catch (...) {
        filterRec = -1;
        throw;
      }
      filterRec = -1;
      return ok;
    }
    return true;
  }

  void rebuildView(int keepId) {
    prefixValid = false;
    view.clear();
    if (!store)
      return;
    view.reserve(store->order.size());
    const bool filtering = q->filtered_ && ((filter && !filter->isEmpty()) || q->OnFilterRecord);
    if (filtering) {
      for (int id : store->order)
        if (passes(id))
          view.push_back(id);
    } else {
      view = store->order;
    }
    if (!keys.empty())
      sortView();
    positionOn(keepId);
  }

  // The keys are taken out of the variants once, so the sort compares plain
  // numbers and string views (a wide table sorts in a fraction of a second).
  void sortView() {
    const size_t n = view.size();
    struct Col {
      const Key *key;
      int kind; // 0 text, 1 integer, 2 float, 3 other
      std::vector<QString> owned; // texts made from the store's bytes
      std::vector<QStringView> text;
      std::vector<Prefix> prefix; // first code units, for a cheap first compare
      std::vector<qint64> num;
      std::vector<double> real;
      std::vector<char> null;
    };
    std::vector<Col> cols;
    for (const Key &k : keys) {
      Col c;
      c.key = &k;
      c.null.resize(n);
      switch (k.type) {
      case FieldType::String:
      case FieldType::WideString:
      case FieldType::Memo:
        c.kind = 0;
        c.owned.resize(n);
        c.text.resize(n);
        c.prefix.resize(n);
        break;
      case FieldType::Float:
      case FieldType::Decimal:
        c.kind = 2;
        c.real.resize(n);
        break;
      case FieldType::Blob:
        c.kind = 3;
        break;
      default:
        c.kind = 1;
        c.num.resize(n);
        break;
      }
      for (size_t p = 0; p < n; ++p) {
        const DataStore::Cell &cell = store->row(view[p])[k.field];
        if (cell.kind == RowSet::Null) {
          c.null[p] = 1;
          continue;
        }
        // Cells of the field's own type are read as they lie.
        if (cell.kind != DataStore::Boxed) {
          switch (c.kind) {
          case 0:
            c.owned[p] = QString::fromUtf8(store->view(cell));
            c.text[p] = c.owned[p];
            c.prefix[p] = packPrefix(c.text[p], k.ci);
            continue;
          case 1:
            c.num[p] = cell.i; // integers, booleans and moments (dates, times) in order
            continue;
          case 2:
            c.real[p] = cell.d;
            continue;
          default:
            break;
          }
        }
        const QVariant v = store->value(view[p], k.field);
        if (v.isNull()) {
          c.null[p] = 1;
          continue;
        }
        switch (c.kind) {
        case 0:
          c.owned[p] = v.toString();
          c.text[p] = c.owned[p];
          c.prefix[p] = packPrefix(c.text[p], k.ci);
          break;
        case 2:
          c.real[p] = v.toDouble();
          break;
        case 1:
          // On the scale of the cells: Julian day * 86,400,000 + milliseconds.
          switch (k.type) {
          case FieldType::Date:
            c.num[p] = v.toDate().toJulianDay() * 86400000;
            break;
          case FieldType::Time:
            c.num[p] = v.toTime().msecsSinceStartOfDay();
            break;
          case FieldType::DateTime:
          case FieldType::Timestamp: {
            const QDateTime dt = normalizeValue(k.type, v).toDateTime();
            c.num[p] = dt.date().toJulianDay() * 86400000 + dt.time().msecsSinceStartOfDay();
            break;
          }
          case FieldType::Boolean:
            c.num[p] = v.toBool() ? 1 : 0;
            break;
          default:
            c.num[p] = v.toLongLong();
            break;
          }
          break;
        default:
          break;
        }
      }
      cols.push_back(std::move(c));
    }
    std::vector<int> perm(n);
    for (size_t p = 0; p < n; ++p)
      perm[p] = int(p);
    std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) {
      for (const Col &c : cols) {
        int r;
        if (c.null[size_t(a)] || c.null[size_t(b)]) {
          r = int(c.null[size_t(b)]) - int(c.null[size_t(a)]);
        } else if (c.kind == 0) {
          const auto &pa = c.prefix[size_t(a)], &pb = c.prefix[size_t(b)];
          if (pa != pb)
            r = pa < pb ? -1 : 1;
          else
            r = c.text[size_t(a)].compare(c.text[size_t(b)], c.key->ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
        } else if (c.kind == 1) {
          r = c.num[size_t(a)] < c.num[size_t(b)] ? -1 : c.num[size_t(a)] > c.num[size_t(b)] ? 1 : 0;
        } else if (c.kind == 2) {
          r = c.real[size_t(a)] < c.real[size_t(b)] ? -1 : c.real[size_t(a)] > c.real[size_t(b)] ? 1 : 0;
        } else {
          r = dsvalue::compare(store->value(view[size_t(a)], c.key->field), store->value(view[size_t(b)], c.key->field),
                               c.key->type, c.key->ci);
        }
        if (r != 0)
          return c.key->desc ? r > 0 : r < 0;
      }
      return false;
    });
    std::vector<int> sorted(n);
    for (size_t p = 0; p < n; ++p)
      sorted[p] = view[size_t(perm[p])];
    view.swap(sorted);
  }
  void positionOn(int keepId) {
    cur = -1;
    if (keepId >= 0) {
      auto it = std::find(view.begin(), view.end(), keepId);
      if (it != view.end())
        cur = int(it - view.begin());
    }
    if (cur < 0)
      cur = view.empty() ? -1 : 0;
    bof = cur <= 0;
    eof = view.empty();
  }
  int currentId() const { return cur >= 0 && cur < int(view.size()) ? view[size_t(cur)] : -1; }

  void resolveKeys() {
    keys.clear();
    if (!store)
      return;
    QString fieldsList, descList, ciList;
    int options = 0;
    if (!q->indexFieldNames_.isEmpty()) {
      fieldsList = q->indexFieldNames_;
    } else if (!q->indexName_.isEmpty() &&
               q->indexName_.compare(QLatin1String("DEFAULT_ORDER"), Qt::CaseInsensitive) != 0) {
      const IndexDef *def = nullptr;
      for (const IndexDef &d : q->indexDefs_)
        if (d.name.compare(q->indexName_, Qt::CaseInsensitive) == 0)
          def = &d;
      if (!def)
        throw EDatabaseError(QStringLiteral("Index '%1' not found").arg(q->indexName_));
      fieldsList = def->fields;
      descList = def->descFields;
      ciList = def->caseInsFields;
      options = def->options;
    }
    for (const QString &name : splitFieldList(fieldsList)) {
      const int f = store->indexOf(name);
      if (f < 0)
        throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
      keys.push_back({f, (options & int(IndexOption::Descending)) != 0 || listHas(descList, name),
                      (options & int(IndexOption::CaseInsensitive)) != 0 || listHas(ciList, name),
                      store->defs.at(f).type});
    }
  }

  void compileFilter() {
    filter.reset();
    if (store && !q->filter_.trimmed().isEmpty())
      filter = FilterExpr::compile(q->filter_, store->defs);
  }

  // After a post: the record goes where the order puts it; one that the
  // filter no longer accepts leaves the view.
  void placeRecord(int id, int preferred, bool isNew) {
    prefixValid = false;
    // An edited record of an unsorted view stays where it is: moving it out
    // and back costs a copy of the whole view per post.
    if (!isNew && keys.empty() && preferred >= 0 && preferred < int(view.size()) && view[size_t(preferred)] == id &&
        passes(id)) {
      cur = preferred;
      return;
    }
    if (!isNew) {
      auto it = std::find(view.begin(), view.end(), id);
      if (it != view.end())
        view.erase(it);
    }
    if (!passes(id)) {
      cur = std::min(cur, int(view.size()) - 1);
      return;
    }
    int pos;
    if (!keys.empty()) {
      auto ub =
          std::upper_bound(view.begin(), view.end(), id, [this](int a, int b) { return compareRecords(a, b) < 0; });
      pos = int(ub - view.begin());
    } else {
      pos = std::clamp(preferred, 0, int(view.size()));
    }
    view.insert(view.begin() + pos, id);
    cur = pos;
  }

  void othersChanged() {
    if (!store)
      return;
    for (ClientDataSet *c : store->cursors)
      if (c != q && c->d->active()) {
        c->d->rebuildView(c->d->currentId());
        c->d->notifyDataSet();
      }
  }

  // --- structure ---------------------------------------------------------------
  void createFields(const QVector<FieldDef> &defs) {
    for (Field *f : q->fields_)
      delete f;
    q->fields_.clear();
    ++q->fieldsStamp_;
    for (int i = 0; i < defs.size(); ++i)
      q->fields_.append(new Field(q, i, defs[i]));
  }

  void attach(std::shared_ptr<DataStore> s) {
    detach();
    store = std::move(s);
    store->cursors.push_back(q);
  }
  void detach() {
    if (store) {
      auto &c = store->cursors;
      c.erase(std::remove(c.begin(), c.end(), q), c.end());
    }
    store.reset();
  }

  // Opens the cursor on the store. An index or filter that does not fit the
  // fields is dropped and its error returned, so the dataset is usable and
  // the caller still reports the problem.
  std::exception_ptr becomeActive() {
    lastFieldList.clear();
    state = DataSetState::Browse;
    editRec = -1;
    insertPos = -1;
    modified = false;
    buf.clear();
    set.clear();
    std::exception_ptr err;
    try {
      resolveKeys();
    } catch (...) {
      keys.clear();
      q->indexName_.clear();
      q->indexFieldNames_.clear();
      err = std::current_exception();
    }
    try {
      compileFilter();
    } catch (...) {
      filter.reset();
      q->filtered_ = false;
      if (!err)
        err = std::current_exception();
    }
    rebuildView(-1);
    return err;
  }

  // --- positions ----------------------------------------------------------------
  void moveTo(int pos) {
    q->CheckBrowseMode();
    fire(q->BeforeScroll);
    if (!view.empty())
      cur = std::clamp(pos, 0, int(view.size()) - 1);
    bof = eof = view.empty();
    fire(q->AfterScroll);
    notifyScroll();
  }

  // Lower bound of values on the active index (key count = values count).
  int lowerBound(const QVector<QVariant> &vals, bool partialLast) {
    auto cmp = [&](int id) {
      for (int i = 0; i < vals.size(); ++i) {
        const Key &k = keys[size_t(i)];
        const FieldType t = store->defs.at(k.field).type;
        const QVariant v = store->value(id, k.field);
        int c;
        if (partialLast && i == vals.size() - 1 && dsvalue::isText(t) && !v.isNull() &&
            dsvalue::startsWith(v, vals[i].toString(), k.ci))
          c = 0;
        else
          c = dsvalue::compare(v, vals[i], t, k.ci);
        if (c != 0)
          return k.desc ? -c : c;
      }
      return 0;
    };
    int lo = 0, hi = int(view.size());
    const Key &k0 = keys[0];
    if (!vals.isEmpty() && dsvalue::isText(k0.type) && !k0.desc && !vals[0].isNull()) {
      if (!prefixValid) {
        prefix.resize(view.size());
        QString text;
        for (size_t p = 0; p < view.size(); ++p) {
          const DataStore::Cell &cell = store->row(view[p])[k0.field];
          // Nulls sort first: below any packed text.
          if (cell.kind == RowSet::Null) {
            prefix[p] = Prefix{0, 0, 0};
            continue;
          }
          // The first code units are all the prefix holds.
          if (cell.kind == RowSet::Text)
            text = QString::fromUtf8(store->view(cell).first(std::min<qsizetype>(cell.len, 48)));
          else
            text = store->value(view[p], k0.field).toString();
          prefix[p] = packPrefix(text, k0.ci);
        }
        prefixValid = true;
      }
      const QString text = vals[0].toString();
      const auto pv = packPrefix(text, k0.ci);
      // Nulls and empty texts share the zero prefix: they stay in the range.
      if (pv != Prefix{0, 0, 0}) {
        lo = int(std::lower_bound(prefix.begin(), prefix.end(), pv) - prefix.begin());
        hi = int(std::upper_bound(prefix.begin() + lo, prefix.end(), pv) - prefix.begin());
      }
    }
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      if (cmp(view[size_t(mid)]) < 0)
        lo = mid + 1;
      else
        hi = mid;
    }
    return lo;
  }

  QVector<int> fieldIndexes(const QString &list) const {
    QVector<int> out;
    for (const QString &n : splitFieldList(list)) {
      const int f = store->indexOf(n);
      if (f < 0)
        throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(n));
      out << f;
    }
    return out;
  }

  QVariant keyValue(int f, const QVariant &v) const {
    const FieldType t = store->defs.at(f).type;
    if (v.isNull() || !v.isValid())
      return QVariant();
    if (v.typeId() == QMetaType::QString && !dsvalue::isText(t)) {
      // Texts typed by the user: the program's formats.
      const QString s = v.toString();
      double d;
      qint64 i;
      QDateTime dt;
      QDate dd;
      switch (t) {
      case FieldType::Integer:
      case FieldType::LargeInt:
        if (StrToInt64(s, &i))
          return qlonglong(i);
        break;
      case FieldType::Float:
      case FieldType::Decimal:
        if (StrToFloat(s, &d))
          return d;
        break;
      case FieldType::Date:
        if (StrToDate(s, &dd))
          return dd;
        break;
      case FieldType::DateTime:
      case FieldType::Timestamp:
        if (StrToDateTime(s, &dt))
          return dt;
        break;
      default:
        break;
      }
    }
    return normalizeValue(t, v);
  }

  // First view position matching, or -1.
  int find(const QString &keyFields, const QVariantList &values, LocateOptions options) {
    checkActive();
    if (keyFields != lastFieldList) {
      lastFields = fieldIndexes(keyFields);
      lastFieldList = keyFields;
    }
    const QVector<int> fs = lastFields;
    if (fs.isEmpty() || values.size() != fs.size())
      throw EDatabaseError(QStringLiteral("Locate: %1 campo(s) e %2 valor(es)").arg(fs.size()).arg(values.size()));
    const bool ci = options & int(LocateOption::CaseInsensitive);
    const bool partial = options & int(LocateOption::PartialKey);
    QVector<QVariant> vals;
    for (int i = 0; i < fs.size(); ++i)
      vals << keyValue(fs[i], values[i]);
    auto matches = [&](int id) {
      for (int i = 0; i < fs.size(); ++i) {
        const QVariant a = store->value(id, fs[i]);
        const QVariant &b = vals[i];
        const FieldType t = store->defs.at(fs[i]).type;
        if (a.isNull() || b.isNull()) {
          if (a.isNull() != b.isNull())
            return false;
          continue;
        }
        if (dsvalue::isText(t)) {
          if (partial ? !dsvalue::startsWith(a, b.toString(), ci) : dsvalue::compareNonNull(a, b, t, ci) != 0)
            return false;
        } else if (dsvalue::compareNonNull(a, b, t, false) != 0) {
          return false;
        }
      }
      return true;
    };
    // On the active index the search is a binary one.
    bool indexed = keys.size() >= size_t(fs.size());
    for (int i = 0; indexed && i < fs.size(); ++i) {
      const Key &k = keys[size_t(i)];
      const bool text = dsvalue::isText(store->defs.at(fs[i]).type);
      if (k.field != fs[i] || (text && k.ci != ci) || (partial && text && k.desc))
        indexed = false;
    }
    if (indexed) {
      const int pos = lowerBound(vals, partial);
      if (pos < int(view.size()) && matches(view[size_t(pos)]))
        return pos;
      return -1;
    }
    for (size_t p = 0; p < view.size(); ++p)
      if (matches(view[p]))
        return int(p);
    return -1;
  }

  void checkCanModify() const {
    if (q->ReadOnly)
      throw EDatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
  }

  void checkRequired() {
    for (Field *f : q->fields_) {
      if (!f->Required || f->ReadOnly)
        continue;
      const QVariant v = bufValue(f->Index());
      if (v.isNull() || (dsvalue::isText(f->DataType()) && v.toString().isEmpty()))
        throw EDatabaseError(QStringLiteral("Field '%1' must have a value").arg(f->DisplayName()));
    }
  }

  void commitBuffer() {
    DataStore &s = *store;
    if (state == DataSetState::Edit) {
      const int id = editRec;
      if (q->LogChanges && s.status[size_t(id)] == DataStore::Unmodified) {
        s.originals[id] = s.values(id);
        s.status[size_t(id)] = DataStore::Modified;
      }
      s.setFields(id, buf, set);
      placeRecord(id, cur, false);
    } else {
      const int before = insertPos < int(view.size()) ? view[size_t(insertPos)] : -1;
      const int id = s.append(buf, q->LogChanges ? DataStore::Inserted : DataStore::Unmodified, before);
      placeRecord(id, insertPos, true);
    }
  }

  void endEdit() {
    state = DataSetState::Browse;
    buf.clear();
    set.clear();
    editRec = -1;
    insertPos = -1;
    modified = false;
    bof = eof = view.empty();
  }

  void resetAfterChange() {
    if (pendingReset && !disabled) {
      pendingReset = false;
      emit q->dataSetChanged();
    }
  }

  // Append and Insert differ only in where the new record will go.
  void beginInsert(bool atEnd) {
    checkActive();
    q->CheckBrowseMode();
    checkCanModify();
    fire(q->BeforeInsert);
    fire(q->BeforeScroll);
    insertPos = atEnd ? int(view.size()) : view.empty() ? 0 : std::max(cur, 0);
    state = DataSetState::Insert;
    buf.assign(size_t(nf()), QVariant());
    modified = false;
    notifyState();
    try {
      fire(q->OnNewRecord);
    } catch (...) {
      endEdit();
      notifyState();
      throw;
    }
    modified = false;
    fire(q->AfterInsert);
    fire(q->AfterScroll);
    notifyScroll();
  }

  // The values searched for, typed as the active index's fields.
  QVector<QVariant> searchValues(const QVariantList &values) {
    checkActive();
    q->CheckBrowseMode();
    if (keys.empty())
      throw EDatabaseError(QStringLiteral("Nenhum índice ativo para a pesquisa"));
    QVector<QVariant> vals;
    for (int i = 0; i < values.size() && i < int(keys.size()); ++i)
      vals << keyValue(keys[size_t(i)].field, values[i]);
    return vals;
  }

  // Applies a new order (the setters ended a pending edit before naming
  // it); an index that does not resolve restores the old one.
  void reorder(const QString &oldName, const QString &oldFields) {
    if (!q->Active())
      return;
    try {
      resolveKeys();
    } catch (...) {
      q->indexName_ = oldName;
      q->indexFieldNames_ = oldFields;
      resolveKeys();
      throw;
    }
    rebuildView(currentId());
    notifyDataSet();
  }
};

// Field values live in the dataset: the edit buffer or the current row.
QVariant Field::Value() const { return ds_->d->currentValue(index_); }

bool Field::IsNull() const { return Value().isNull(); }

void Field::setValue(const QVariant &v) {
  const bool vText = v.typeId() == QMetaType::QString;
  if (vText && !IsTextField() && def_.type != FieldType::Blob) {
    // A text given to a number or a date is read in the program's formats,
    // and refused when it is not one ("abc" is no integer, not 0).
    setAsString(v.toString());
    return;
  }
  QVariant nv;
  if (IsTextField() && !v.isNull() && !vText) {
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
      nv = FloatToStr(v.toDouble());
      break;
    case QMetaType::QDate:
      nv = DateToStr(v.toDate());
      break;
    case QMetaType::QDateTime:
      nv = DateTimeToStr(v.toDateTime());
      break;
    case QMetaType::Bool:
      nv = v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
      break;
    default:
      nv = normalizeValue(def_.type, v);
    }
  } else {
    nv = normalizeValue(def_.type, v);
  }
  if ((def_.type == FieldType::String || def_.type == FieldType::WideString) && def_.size > 0 &&
      nv.typeId() == QMetaType::QString) {
    const QString s = nv.toString();
    if (s.size() > def_.size)
      nv = s.left(def_.size); // a text field holds its declared width, as it always did
  }
  if (!nv.isNull() && (def_.type == FieldType::Date || def_.type == FieldType::Time ||
                       def_.type == FieldType::DateTime || def_.type == FieldType::Timestamp)) {
    const bool valid = def_.type == FieldType::Date   ? nv.toDate().isValid()
                       : def_.type == FieldType::Time ? nv.toTime().isValid()
                                                      : nv.toDateTime().isValid();
    if (!valid)
      nv = QVariant(); // an invalid date is no date
  }
  ds_->d->setFieldValue(this, nv);
}

// ===========================================================================
// ClientDataSet

ClientDataSet::ClientDataSet(QObject *parent, const QString &name) : QObject(parent), d(std::make_unique<Impl>(this)) {
  if (!name.isEmpty())
    setObjectName(name);
}

ClientDataSet::~ClientDataSet() {
  d->detach();
  for (Field *f : fields_)
    delete f;
}

void ClientDataSet::setParam(const QString &name, FieldType type, const QVariant &value) {
  QString n = name.startsWith(u':') ? name.mid(1) : name;
  for (Param &p : params_)
    if (p.name.compare(n, Qt::CaseInsensitive) == 0) {
      p.type = type;
      p.value = value;
      return;
    }
  params_.append(Param{n, type, value});
}

bool ClientDataSet::Active() const { return d->active(); }
DataSetState ClientDataSet::State() const { return d->state; }
bool ClientDataSet::Modified() const { return d->editing() && d->modified; }

bool ClientDataSet::DiffersFromRecord() const {
  if (d->state == DataSetState::Insert)
    return true;
  if (d->state != DataSetState::Edit || !d->modified)
    return false;
  for (int f = 0; f < d->nf(); ++f) {
    if (size_t(f) >= d->set.size() || !d->set[size_t(f)])
      continue;
    const QVariant novo = d->buf[size_t(f)];
    const QVariant antes = d->store->value(d->editRec, f);
    // An empty text is no value, as the server has it.
    const auto vazio = [](const QVariant &v) {
      return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
    };
    if (vazio(novo) != vazio(antes) || (!vazio(novo) && novo != antes))
      return true;
  }
  return false;
}

void ClientDataSet::Open() {
  if (Active())
    return;
  if (ProviderName.isEmpty()) {
    // A local dataset (the pending certificates have a connection but no
    // provider): opening creates it from its definitions.
    if (!fieldDefs_.isEmpty()) {
      CreateDataSet();
      return;
    }
    throw EDatabaseError(QStringLiteral("Missing data provider or data packet"));
  }
  d->fire(BeforeOpen);
  if (!remote_)
    throw EDatabaseError(QStringLiteral("Missing data provider or data packet"));
  DataPacket p = remote_->GetRecords(ProviderName, CommandText, params_);
  std::exception_ptr err;
  try {
    LoadFromPacket(std::move(p));
  } catch (const EDatabaseError &) {
    // An index or filter that does not fit the new columns: the rows are
    // in; the bracket still closes before the error goes up.
    if (!Active())
      throw;
    err = std::current_exception();
  }
  d->fire(AfterOpen);
  if (!IsEmpty())
    d->fire(AfterScroll);
  if (err)
    std::rethrow_exception(err);
}

void ClientDataSet::Close() {
  if (!Active())
    return;
  d->fire(BeforeClose);
  d->state = DataSetState::Inactive;
  d->buf.clear();
  d->set.clear();
  d->view.clear();
  d->prefixValid = false;
  d->cur = -1;
  d->bof = d->eof = true;
  d->filter.reset();
  d->keys.clear();
  d->detach();
  for (Field *f : fields_)
    delete f;
  fields_.clear();
  ++fieldsStamp_;
  d->fire(AfterClose);
  d->notifyState();
  d->notifyDataSet();
}

qint64 ClientDataSet::Execute() {
  if (!remote_)
    throw EDatabaseError(QStringLiteral("Missing data provider or data packet"));
  return remote_->Execute(ProviderName, CommandText, params_);
}

void ClientDataSet::Refresh() {
  CheckBrowseMode();
  if (!remote_ || ProviderName.isEmpty())
    return; // a local dataset has nothing to fetch again
  if (ChangeCount() > 0)
    throw EDatabaseError(QStringLiteral("Must apply updates before refreshing data"));
  d->reread();
}

void ClientDataSet::Append() { d->beginInsert(true); }

void ClientDataSet::Insert() { d->beginInsert(false); }

void ClientDataSet::Edit() {
  d->checkActive();
  if (d->editing())
    return;
  if (d->view.empty()) {
    Insert(); // typing into an empty dataset starts a record
    return;
  }
  d->checkCanModify();
  d->fire(BeforeEdit);
  d->editRec = d->currentId();
  d->buf.assign(size_t(d->nf()), QVariant());
  d->set.assign(size_t(d->nf()), false);
  d->state = DataSetState::Edit;
  d->modified = false;
  d->fire(AfterEdit);
  d->notifyState();
}

void ClientDataSet::RefuseUpdate() { d->updateRefused = true; }

void ClientDataSet::Post() {
  if (!Active() || !d->editing())
    return;
  d->updateRefused = false;
  emit updatingRecord();
  if (!d->editing())
    return;
  // What the user typed was refused and said: the record is not posted with
  // the value before, and the operation that posts it ends here.
  if (std::exchange(d->updateRefused, false))
    throw EAbort();
  d->fire(BeforePost);
  for (;;) {
    try {
      d->checkRequired();
      d->commitBuffer();
      break;
    } catch (EDatabaseError &e) {
      if (!OnPostError)
        throw;
      DataAction action = DataAction::Fail;
      OnPostError(*this, e, action);
      if (action == DataAction::Retry)
        continue;
      if (action == DataAction::Abort)
        throw EAbort();
      throw;
    }
  }
  d->endEdit();
  d->othersChanged();
  d->notifyState();
  d->notifyDataSet();
  d->fire(AfterPost);
}

void ClientDataSet::Cancel() {
  if (!Active() || !d->editing())
    return;
  d->fire(BeforeCancel);
  const bool wasInsert = d->state == DataSetState::Insert;
  d->endEdit();
  if (wasInsert && !d->view.empty())
    d->cur = std::clamp(d->cur, 0, int(d->view.size()) - 1);
  d->notifyState();
  d->notifyDataSet();
  d->fire(AfterCancel);
  // A dropped insert leaves the record it stood on: the current one changed.
  if (wasInsert)
    d->fire(AfterScroll);
}

void ClientDataSet::Delete() {
  d->checkActive();
  if (d->state == DataSetState::Insert) {
    Cancel();
    return;
  }
  if (d->view.empty())
    throw EDatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
  d->checkCanModify();
  d->fire(BeforeDelete);
  d->fire(BeforeScroll);
  const int id = d->state == DataSetState::Edit ? d->editRec : d->currentId();
  d->endEdit();
  d->store->remove(id, LogChanges);
  auto it = std::find(d->view.begin(), d->view.end(), id);
  if (it != d->view.end())
    d->view.erase(it);
  d->prefixValid = false;
  if (d->cur >= int(d->view.size()))
    d->cur = int(d->view.size()) - 1;
  d->bof = d->eof = d->view.empty();
  d->othersChanged();
  d->notifyState();
  d->notifyDataSet();
  d->fire(AfterDelete);
  d->fire(AfterScroll);
}

void ClientDataSet::CheckBrowseMode() {
  d->checkActive();
  if (!d->editing())
    return;
  d->updateRefused = false;
  emit updatingRecord();
  if (std::exchange(d->updateRefused, false))
    throw EAbort();
  if (!d->editing())
    return;
  if (!PostOnLeave) {
    if (DiffersFromRecord())
      throw EAbort();
    Cancel();
    return;
  }
  if (d->modified)
    Post();
  else
    Cancel();
}

bool ClientDataSet::KeepsEdit() const { return !PostOnLeave && Active() && DiffersFromRecord(); }

// --- cursor --------------------------------------------------------------------

void ClientDataSet::First() {
  d->checkActive();
  d->moveTo(0);
  d->bof = true;
  d->eof = d->view.empty();
}

void ClientDataSet::Last() {
  d->checkActive();
  d->moveTo(int(d->view.size()) - 1);
  d->eof = true;
  d->bof = d->view.empty();
}

void ClientDataSet::Next() { MoveBy(1); }
void ClientDataSet::Prior() { MoveBy(-1); }

int ClientDataSet::MoveBy(int distance) {
  d->checkActive();
  CheckBrowseMode();
  d->fire(BeforeScroll);
  int moved = 0;
  const int n = int(d->view.size());
  if (n == 0) {
    d->bof = d->eof = true;
  } else if (distance > 0 && !d->eof) {
    const int target = std::min(d->cur + distance, n - 1);
    moved = target - d->cur;
    d->cur = target;
    d->bof = false;
    if (moved < distance)
      d->eof = true;
  } else if (distance < 0 && !d->bof) {
    const int target = std::max(d->cur + distance, 0);
    moved = target - d->cur;
    d->cur = target;
    d->eof = false;
    if (moved > distance)
      d->bof = true;
  }
  d->fire(AfterScroll);
  d->notifyScroll();
  return moved;
}

bool ClientDataSet::Eof() const { return !Active() || d->eof; }
bool ClientDataSet::Bof() const { return !Active() || d->bof; }

int ClientDataSet::RecNo() const {
  if (!Active() || d->view.empty() || d->state == DataSetState::Insert)
    return d->state == DataSetState::Insert ? -1 : 0;
  return d->cur + 1;
}

void ClientDataSet::setRecNo(int n) {
  d->checkActive();
  if (d->view.empty() || n == RecNo())
    return;
  d->moveTo(n - 1);
  d->bof = d->eof = false;
}

int ClientDataSet::RecordCount() const { return Active() ? int(d->view.size()) : 0; }

Bookmark ClientDataSet::GetBookmark() const {
  if (!Active())
    return -1;
  if (d->state == DataSetState::Edit)
    return d->editRec;
  return d->currentId();
}

bool ClientDataSet::BookmarkValid(Bookmark b) const {
  return Active() && b >= 0 && std::find(d->view.begin(), d->view.end(), int(b)) != d->view.end();
}

void ClientDataSet::GotoBookmark(Bookmark b) {
  d->checkActive();
  auto it = std::find(d->view.begin(), d->view.end(), int(b));
  if (b < 0 || it == d->view.end())
    throw EDatabaseError(QStringLiteral("Record not found"));
  d->moveTo(int(it - d->view.begin()));
  d->bof = d->eof = false;
}

bool ClientDataSet::Locate(const QString &keyFields, const QVariantList &values, LocateOptions options) {
  CheckBrowseMode();
  const int pos = d->find(keyFields, values, options);
  if (pos < 0)
    return false;
  d->moveTo(pos);
  d->bof = d->eof = false;
  return true;
}

QVariant ClientDataSet::Lookup(const QString &keyFields, const QVariantList &values, const QString &resultFields) {
  const int pos = d->find(keyFields, values, 0);
  if (pos < 0)
    return QVariant();
  const QVector<int> rf = d->fieldIndexes(resultFields);
  const int id = d->view[size_t(pos)];
  if (rf.size() == 1)
    return d->store->value(id, rf[0]);
  QVariantList out;
  for (int f : rf)
    out << d->store->value(id, f);
  return out;
}

void ClientDataSet::FindNearest(const QVariantList &values) {
  const QVector<QVariant> vals = d->searchValues(values);
  const int pos = d->lowerBound(vals, false);
  d->moveTo(std::min(pos, int(d->view.size()) - 1));
  d->bof = d->eof = false;
}

bool ClientDataSet::FindKey(const QVariantList &values) {
  const QVector<QVariant> vals = d->searchValues(values);
  const int pos = d->lowerBound(vals, false);
  if (pos >= int(d->view.size()))
    return false;
  const int id = d->view[size_t(pos)];
  for (int i = 0; i < vals.size(); ++i) {
    const Impl::Key &k = d->keys[size_t(i)];
    if (dsvalue::compare(d->store->value(id, k.field), vals[i], d->store->defs.at(k.field).type, k.ci) != 0)
      return false;
  }
  d->moveTo(pos);
  d->bof = d->eof = false;
  return true;
}

// --- fields --------------------------------------------------------------------

Field *ClientDataSet::FindField(const QString &name) const {
  for (Field *f : fields_)
    if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0)
      return f;
  return nullptr;
}

Field *ClientDataSet::FieldByName(const QString &name) const {
  Field *f = FindField(name);
  if (!f)
    throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
  return f;
}

QStringList ClientDataSet::FieldNames() const {
  QStringList out;
  for (Field *f : fields_)
    out << f->FieldName();
  return out;
}

void ClientDataSet::CreateDataSet() {
  if (fieldDefs_.isEmpty())
    throw EDatabaseError(QStringLiteral("No fields defined. Cannot create dataset"));
  Close();
  auto s = std::make_shared<DataStore>();
  s->setDefs(fieldDefs_);
  d->attach(std::move(s));
  d->createFields(fieldDefs_);
  const auto err = d->becomeActive();
  d->notifyState();
  d->notifyDataSet();
  if (err)
    std::rethrow_exception(err);
}

void ClientDataSet::EmptyDataSet() {
  d->checkActive();
  if (d->editing()) {
    d->endEdit();
    d->notifyState();
  }
  d->store->clearRows();
  d->rebuildView(-1);
  d->othersChanged();
  d->notifyDataSet();
}

// --- indexes -------------------------------------------------------------------

void ClientDataSet::AddIndex(const QString &name, const QString &fields, int options, const QString &descFields,
                             const QString &caseInsFields) {
  for (const IndexDef &d0 : indexDefs_)
    if (d0.name.compare(name, Qt::CaseInsensitive) == 0)
      throw EDatabaseError(QStringLiteral("Name not unique in this context"));
  if (Active())
    for (const QString &f : splitFieldList(fields))
      if (!FindField(f))
        throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(f));
  indexDefs_.append(IndexDef{name, fields, options, descFields, caseInsFields});
}

void ClientDataSet::DeleteIndex(const QString &name) {
  for (int i = 0; i < indexDefs_.size(); ++i)
    if (indexDefs_[i].name.compare(name, Qt::CaseInsensitive) == 0) {
      const bool ativo = indexName_.compare(name, Qt::CaseInsensitive) == 0;
      // The active order goes: a pending edit is ended (or kept, and the
      // order with it) first.
      if (ativo && Active())
        CheckBrowseMode();
      indexDefs_.removeAt(i);
      if (ativo) {
        // The order falls back to the natural one.
        indexName_.clear();
        if (Active()) {
          d->keys.clear();
          d->rebuildView(d->currentId());
          d->notifyDataSet();
        }
      }
      return;
    }
  throw EDatabaseError(QStringLiteral("Index '%1' not found").arg(name));
}

void ClientDataSet::setIndexName(const QString &name) {
  // A pending edit is ended (or kept, and the order with it) first.
  if (Active())
    CheckBrowseMode();
  const QString oldName = indexName_, oldFields = indexFieldNames_;
  indexName_ = name;
  indexFieldNames_.clear();
  d->reorder(oldName, oldFields);
}

void ClientDataSet::setIndexFieldNames(const QString &fields) {
  if (Active())
    CheckBrowseMode();
  const QString oldName = indexName_, oldFields = indexFieldNames_;
  indexFieldNames_ = fields;
  indexName_.clear();
  d->reorder(oldName, oldFields);
}

// --- filter --------------------------------------------------------------------

void ClientDataSet::setFilter(const QString &text) {
  if (Active()) {
    // Compiled first: a bad text leaves the dataset as it was.
    std::optional<FilterExpr> f;
    if (!text.trimmed().isEmpty())
      f = FilterExpr::compile(text, d->store->defs);
    CheckBrowseMode();
    filter_ = text;
    d->filter = std::move(f);
    if (filtered_) {
      d->rebuildView(d->currentId());
      d->notifyDataSet();
    }
    return;
  }
  filter_ = text;
}

void ClientDataSet::setFiltered(bool on) {
  if (filtered_ == on)
    return;
  if (Active())
    CheckBrowseMode();
  filtered_ = on;
  if (Active()) {
    d->rebuildView(d->currentId());
    d->notifyDataSet();
  }
}

// --- change log ----------------------------------------------------------------

int ClientDataSet::ChangeCount() const { return d->store ? d->store->changeCount() : 0; }

int ClientDataSet::ApplyUpdates(int maxErrors) {
  d->checkActive();
  CheckBrowseMode();
  DataStore &s = *d->store;
  Delta delta;
  delta.fields = s.defs;
  std::vector<int> ids;
  for (int id = 0; id < int(s.status.size()); ++id) {
    const auto st = s.status[size_t(id)];
    if (st != DataStore::Modified && st != DataStore::Inserted && st != DataStore::Deleted)
      continue;
    DeltaRow r;
    const std::vector<QVariant> values = s.values(id);
    const QVariant *cur = values.data();
    const std::vector<QVariant> *orig = s.originals.count(id) ? &s.originals[id] : nullptr;
    if (st == DataStore::Inserted) {
      r.kind = DeltaRow::Insert;
      r.newValues = QVector<QVariant>(cur, cur + s.nf);
    } else if (st == DataStore::Modified) {
      r.kind = DeltaRow::Modify;
      r.oldValues = QVector<QVariant>(orig->begin(), orig->end());
      r.newValues = QVector<QVariant>(cur, cur + s.nf);
    } else {
      r.kind = DeltaRow::Delete;
      r.oldValues = orig ? QVector<QVariant>(orig->begin(), orig->end()) : QVector<QVariant>(cur, cur + s.nf);
    }
    delta.rows.append(r);
    ids.push_back(id);
  }
  if (ids.empty())
    return 0;
  if (!remote_)
    throw EDatabaseError(QStringLiteral("Missing data provider or data packet"));
  const QString table = UpdateTableName.isEmpty() ? tableFromSql(CommandText) : UpdateTableName;
  if (table.isEmpty())
    throw EDatabaseError(QStringLiteral("Unable to resolve record: table name unknown"));
  // After a change that may or may not have been made, nothing is sent
  // again until the rows are the server's once more.
  if (s.outcomeUnknown)
    throw ServerError(outcomeUnknownMessage());
  ApplyResult res;
  try {
    res = remote_->ApplyUpdates(ProviderName, table, delta, maxErrors);
  } catch (const ServerError &e) {
    if (!e.outcomeUnknown())
      throw;
    s.outcomeUnknown = true;
    // Read again at once, so the user sees what the server holds; when the
    // server is still out of reach the changes stay and wait for a reading.
    if (!ProviderName.isEmpty()) {
      try {
        d->reread();
      } catch (const std::exception &) {
      }
    }
    throw;
  }

  std::vector<QString> errorOf(ids.size());
  std::vector<bool> failed(ids.size(), false);
  for (const ApplyError &e : res.errors)
    if (e.row >= 0 && e.row < int(ids.size())) {
      failed[size_t(e.row)] = true;
      errorOf[size_t(e.row)] = e.message;
    }
  const int errorCount = std::max(res.errorCount, int(res.errors.size()));
  // Past the limit the server rolled the whole delta back.
  const bool rolledBack = maxErrors >= 0 && errorCount > maxErrors;
  const int keep = d->currentId();
  if (!rolledBack)
    for (size_t i = 0; i < ids.size(); ++i)
      if (!failed[i])
        s.merge(ids[i]);
  bool stop = false;
  for (size_t i = 0; i < ids.size() && !stop; ++i) {
    if (!failed[i])
      continue;
    ReconcileAction action = ReconcileAction::Skip;
    const UpdateKind kind = delta.rows[int(i)].kind == DeltaRow::Insert   ? UpdateKind::Insert
                            : delta.rows[int(i)].kind == DeltaRow::Modify ? UpdateKind::Modify
                                                                          : UpdateKind::Delete;
    if (OnReconcileError)
      OnReconcileError(*this, errorOf[i], kind, action);
    switch (action) {
    case ReconcileAction::Skip:
      break;
    case ReconcileAction::Abort:
      stop = true;
      break;
    case ReconcileAction::Merge:
    case ReconcileAction::Correct:
      s.merge(ids[i]);
      break;
    case ReconcileAction::Cancel:
    case ReconcileAction::Refresh:
      s.revert(ids[i]);
      break;
    }
  }
  d->rebuildView(keep);
  d->othersChanged();
  d->notifyDataSet();
  return errorCount;
}

void ClientDataSet::CancelUpdates() {
  if (!Active())
    return;
  if (d->editing())
    Cancel();
  const int keep = d->currentId();
  for (int id = 0; id < int(d->store->status.size()); ++id)
    d->store->revert(id);
  d->rebuildView(keep);
  d->othersChanged();
  d->notifyDataSet();
}

void ClientDataSet::MergeChangeLog() {
  if (!Active())
    return;
  for (int id = 0; id < int(d->store->status.size()); ++id)
    d->store->merge(id);
}

// --- other ---------------------------------------------------------------------

void ClientDataSet::CloneCursor(ClientDataSet *source, bool reset, bool keepSettings) {
  if (!source || !source->Active())
    throw EDatabaseError(closedError());
  Close();
  d->attach(source->d->store);
  fieldDefs_ = source->d->store->defs;
  d->createFields(fieldDefs_);
  for (int i = 0; i < fields_.size(); ++i) {
    const Field *sf = source->fields_[i];
    Field *f = fields_[i];
    f->Required = sf->Required;
    f->Visible = sf->Visible;
    f->ReadOnly = sf->ReadOnly;
    f->DisplayLabel = sf->DisplayLabel;
    f->EditMask = sf->EditMask;
    f->DisplayFormat = sf->DisplayFormat;
    f->DisplayWidth = sf->DisplayWidth;
  }
  if (reset) {
    filter_.clear();
    filtered_ = false;
    indexName_.clear();
    indexFieldNames_.clear();
  } else if (!keepSettings) {
    filter_ = source->filter_;
    filtered_ = source->filtered_;
    indexDefs_ = source->indexDefs_;
    indexName_ = source->indexName_;
    indexFieldNames_ = source->indexFieldNames_;
    FilterCaseInsensitive = source->FilterCaseInsensitive;
    FilterNoPartialCompare = source->FilterNoPartialCompare;
  }
  ReadOnly = source->ReadOnly;
  const auto err = d->becomeActive();
  d->positionOn(source->d->currentId());
  d->notifyState();
  d->notifyDataSet();
  if (err)
    std::rethrow_exception(err);
}

void ClientDataSet::SaveToFile(const QString &path) const {
  if (!Active())
    throw EDatabaseError(closedError());
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly))
    throw EDatabaseError(QStringLiteral("Não foi possível criar o arquivo %1: %2").arg(path, f.errorString()));
  SaveToStream(&f);
  if (!f.commit())
    throw EDatabaseError(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(path, f.errorString()));
}

void ClientDataSet::SaveToStream(QIODevice *device) const {
  if (!Active())
    throw EDatabaseError(closedError());
  const QByteArray bytes = LocalFile::write(*d->store);
  if (device->write(bytes) != bytes.size())
    throw EDatabaseError(QStringLiteral("Falha ao gravar os dados: %1").arg(device->errorString()));
}

void ClientDataSet::LoadFromFile(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    throw EDatabaseError(QStringLiteral("Não foi possível abrir o arquivo %1: %2").arg(path, f.errorString()));
  const QByteArray bytes = f.readAll();
  if (f.error() != QFileDevice::NoError)
    throw EDatabaseError(QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(path, f.errorString()));
  QString error;
  auto store = LocalFile::read(bytes, &error);
  if (!store)
    throw EDatabaseError(QStringLiteral("Arquivo %1 inválido ou danificado: %2").arg(path, error));
  LocalFile::adopt(*this, std::move(store));
}

void ClientDataSet::LoadFromStream(QIODevice *device) {
  const QByteArray bytes = device->readAll();
  QString error;
  auto store = LocalFile::read(bytes, &error);
  if (!store)
    throw EDatabaseError(QStringLiteral("Dados inválidos ou danificados: %1").arg(error));
  LocalFile::adopt(*this, std::move(store));
}

void ClientDataSet::DisableControls() { ++d->disabled; }

void ClientDataSet::EnableControls() {
  if (d->disabled > 0 && --d->disabled == 0 && d->pendingReset) {
    d->pendingReset = false;
    emit dataSetChanged();
    emit stateChanged();
    emit scrolled();
  }
}

bool ClientDataSet::ControlsDisabled() const { return d->disabled > 0; }

DataPacket ClientDataSet::ToPacket() const {
  DataPacket p;
  if (!Active())
    return p;
  p.fields = d->store->defs;
  p.rows.reset(d->nf());
  p.rows.reserve(int(d->view.size()));
  for (int id : d->view) {
    auto row = p.rows.appendNull();
    for (int f = 0; f < d->nf(); ++f)
      row[f] = d->store->value(id, f);
  }
  return p;
}

void ClientDataSet::LoadFromPacket(const DataPacket &p) {
  DataPacket copy = p;
  LoadFromPacket(std::move(copy));
}

void ClientDataSet::LoadFromPacket(DataPacket &&p) {
  auto s = std::make_shared<DataStore>();
  if (p.fields != d->packetFields) {
    d->packetFields = p.fields;
    d->packetDefs = withUniqueNames(p.fields);
  }
  const QVector<FieldDef> defs = d->packetDefs;
  s->setDefs(defs);
  const size_t rows = size_t(p.rows.size());
  const size_t nf = size_t(defs.size());
  const PackedRows *packed = p.rows.packed();
  bool sameTypes = packed && packed->types.size() == nf && packed->cells.size() == rows * nf;
  for (size_t f = 0; sameTypes && f < nf; ++f)
    sameTypes = packed->types[f] == defs[qsizetype(f)].type;
  if (sameTypes) {
    // Rows read off the wire are already the store's cells, each of the kind
    // encode() makes for its field's type: taken over as they are.
    std::unique_ptr<PackedRows> taken = p.rows.takePacked();
    s->cells = std::move(taken->cells);
    s->bytes = std::move(taken->bytes);
  } else {
    s->cells.resizeZeroed(rows * nf);
  }
  // A packet built by hand with rows of another width leaves them null.
  if (!sameTypes && p.rows.width() == defs.size()) {
    std::vector<QVariant> values = p.rows.takeCells();
    std::vector<FieldType> types;
    for (const FieldDef &f : defs)
      types.push_back(f.type);
    // One pass in memory order; each value is dropped once it is a cell, so
    // the packet's texts go as the store fills. Values read off the wire are
    // already of their field's type; a packet made by hand may hold others.
    for (size_t c = 0, f = 0; c < values.size(); ++c, f = f + 1 == nf ? 0 : f + 1) {
      QVariant &v = values[c];
      if (!v.isValid())
        continue;
      if (!v.isNull() && !hasValueType(types[f], v))
        v = normalizeValue(types[f], v);
      s->cells[c] = s->encode(int(f), v);
      v = QVariant();
    }
  }
  s->status.assign(rows, DataStore::Unmodified);
  s->order.resize(rows);
  for (size_t r = 0; r < rows; ++r)
    s->order[r] = int(r);
  if (Active()) {
    if (d->editing())
      d->endEdit();
    d->detach();
    d->state = DataSetState::Inactive;
  }
  fieldDefs_ = defs;
  d->attach(std::move(s));
  d->createFields(defs);
  const auto err = d->becomeActive();
  d->notifyState();
  d->notifyDataSet();
  if (err)
    std::rethrow_exception(err);
}

QVariant ClientDataSet::ValueAt(int viewRow, int fieldIndex) const {
  if (!Active() || viewRow < 0 || viewRow >= int(d->view.size()) || fieldIndex < 0 || fieldIndex >= d->nf())
    return QVariant();
  if (d->state == DataSetState::Edit && viewRow == d->cur)
    return d->bufValue(fieldIndex);
  return d->store->value(d->view[size_t(viewRow)], fieldIndex);
}

int ClientDataSet::InsertPosition() const { return d->state == DataSetState::Insert ? d->insertPos : -1; }

// Used by the local file loader: replaces rows (and, for a dataset without
// fields, the structure) as an Open would.
void LocalFile::adopt(ClientDataSet &ds, std::unique_ptr<DataStore> loaded) {
  std::shared_ptr<DataStore> target;
  if (!ds.fields_.isEmpty()) {
    // The dataset's own fields stay (labels, masks, formats set by the form);
    // the file must carry each of them with a compatible type.
    QVector<FieldDef> defs;
    for (Field *f : ds.fields_)
      defs << f->Def();
    target = LocalFile::mapOnto(*loaded, defs);
  } else {
    target = std::shared_ptr<DataStore>(std::move(loaded));
  }
  ds.d->fire(ds.BeforeOpen);
  const bool hadFields = !ds.fields_.isEmpty();
  if (ds.d->editing())
    ds.d->endEdit();
  ds.d->attach(target);
  if (!hadFields) {
    ds.fieldDefs_ = target->defs;
    ds.d->createFields(target->defs);
  }
  const auto err = ds.d->becomeActive();
  ds.d->notifyState();
  ds.d->notifyDataSet();
  ds.d->fire(ds.AfterOpen);
  if (!ds.IsEmpty())
    ds.d->fire(ds.AfterScroll);
  if (err)
    std::rethrow_exception(err);
}
