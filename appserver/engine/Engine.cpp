#include "engine/Engine.h"

#include "engine/OraFunctions.h"
#include "engine/OraValue.h"
#include "engine/SqlTranslator.h"

#include <QDir>
#include <QFile>
#include <cctype>
#include <charconv>
#include <limits>
#include <cmath>
#include <sqlite3.h>

OraError::OraError(QString c, QString t, QString d)
    : std::runtime_error((c + QStringLiteral(": ") + t).toStdString()), code(std::move(c)), text(std::move(t)),
      detail(std::move(d)) {}

QString OraError::message() const { return code + QStringLiteral(": ") + text; }

QDateTime EngineClock::now() const {
  if (fixed.isValid())
    return fixed;
  const QDateTime local = QDateTime::currentDateTime().addSecs(offsetSecs);
  return makeDateTime(local.date(), QTime(local.time().hour(), local.time().minute(), local.time().second()));
}

double Engine::statementNow() {
  if (!runNow_)
    runNow_ = ora::toDays(clock_.now());
  return *runNow_;
}

bool EngineClock::parse(const QString &text, EngineClock *clock) {
  const QString t = text.trimmed();
  *clock = EngineClock();
  if (t.isEmpty())
    return true;
  if (t.startsWith(u'+') || t.startsWith(u'-')) {
    bool ok = false;
    clock->offsetSecs = t.toLongLong(&ok);
    return ok;
  }
  for (const char *fmt : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"}) {
    const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(fmt));
    if (dt.isValid()) {
      clock->fixed = makeDateTime(dt.date(), dt.time());
      return true;
    }
  }
  return false;
}

namespace {
// A failed SQLite call in Oracle's words; SQLite's own text stays in detail.
OraError oraError(sqlite3 *db, Dictionary *dict, Statement::Kind kind, const QString &sql) {
  const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
  const QString detail = msg + QStringLiteral(" [") + sql.left(300) + u']';
  auto make = [&](const char *code, const QString &text) { return OraError(QString::fromLatin1(code), text, detail); };
  if (msg.startsWith(QStringLiteral("ORA-"))) {
    const int colon = int(msg.indexOf(u':'));
    return OraError(msg.left(colon), msg.mid(colon + 2), sql.left(300));
  }
  if (msg.startsWith(QStringLiteral("UNIQUE constraint failed: "))) {
    const QStringList parts = msg.mid(26).split(QStringLiteral(", "));
    const QString table = parts.value(0).section(u'.', 0, 0);
    QStringList cols;
    for (const QString &p : parts)
      cols << p.section(u'.', 1);
    QString name = dict ? dict->uniqueConstraint(table, cols) : QString();
    if (name.isEmpty() && dict) {
      // A unique index rather than a constraint: Oracle names the index.
      sqlite3_stmt *il = nullptr;
      const QByteArray q = "SELECT name FROM VAZORO.pragma_index_list('" + table.toUtf8() + "') WHERE \"unique\" = 1";
      if (sqlite3_prepare_v2(db, q.constData(), -1, &il, nullptr) == SQLITE_OK) {
        while (name.isEmpty() && sqlite3_step(il) == SQLITE_ROW) {
          const QString idx = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(il, 0)));
          sqlite3_stmt *ii = nullptr;
          const QByteArray q2 = "SELECT name FROM VAZORO.pragma_index_info('" + idx.toUtf8() + "')";
          QStringList have;
          if (sqlite3_prepare_v2(db, q2.constData(), -1, &ii, nullptr) == SQLITE_OK)
            while (sqlite3_step(ii) == SQLITE_ROW)
              have << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(ii, 0)));
          sqlite3_finalize(ii);
          QStringList a = have, b = cols;
          a.sort();
          b.sort();
          if (a == b && !idx.startsWith(QStringLiteral("sqlite_autoindex")))
            name = idx;
        }
      }
      sqlite3_finalize(il);
    }
    if (name.isEmpty())
      name = table;
    return make("ORA-00001", QStringLiteral("unique constraint (VAZORO.%1) violated").arg(name));
  }
  if (msg.startsWith(QStringLiteral("NOT NULL constraint failed: "))) {
    const QString tc = msg.mid(28);
    const QString col = QStringLiteral("(\"VAZORO\".\"%1\".\"%2\")").arg(tc.section(u'.', 0, 0), tc.section(u'.', 1));
    if (kind == Statement::Update)
      return make("ORA-01407", QStringLiteral("cannot update %1 to NULL").arg(col));
    return make("ORA-01400", QStringLiteral("cannot insert NULL into %1").arg(col));
  }
  if (msg.startsWith(QStringLiteral("no such table")) || msg.startsWith(QStringLiteral("no such view")))
    return make("ORA-00942", QStringLiteral("table or view does not exist"));
  if (msg.startsWith(QStringLiteral("no such column: ")))
    return make("ORA-00904", u'"' + msg.mid(16).section(u'.', -1).toUpper() + QStringLiteral("\": invalid identifier"));
  if (msg.startsWith(QStringLiteral("no such function: ")))
    return make("ORA-00904", u'"' + msg.mid(18).toUpper() + QStringLiteral("\": invalid identifier"));
  if (msg.startsWith(QStringLiteral("ambiguous column name")))
    return make("ORA-00918", QStringLiteral("column ambiguously defined"));
  if (msg.startsWith(QStringLiteral("misuse of aggregate")) || msg.contains(QStringLiteral("misuse of window")))
    return make("ORA-00934", QStringLiteral("group function is not allowed here"));
  if (msg.contains(QStringLiteral("database is locked")) || msg.contains(QStringLiteral("database table is locked")))
    return make("ORA-00054", QStringLiteral("resource busy and acquire with NOWAIT specified or timeout expired"));
  if (msg == u"interrupted")
    return make("ORA-01013", QStringLiteral("user requested cancel of current operation"));
  if (msg.contains(QStringLiteral("parser stack overflow")) ||
      msg.startsWith(QStringLiteral("Expression tree is too large")))
    return make("ORA-00036", QStringLiteral("maximum number of recursive SQL levels (%1) exceeded").arg(kMaxSqlDepth));
  if (msg.contains(QStringLiteral("already exists")))
    return make("ORA-00955", QStringLiteral("name is already used by an existing object"));
  if (msg.contains(QStringLiteral("do not have the same number of result columns")))
    return make("ORA-01789", QStringLiteral("query block has incorrect number of result columns"));
  if (msg.contains(QStringLiteral("syntax error")) || msg.startsWith(QStringLiteral("near ")))
    return make("ORA-00933", QStringLiteral("SQL command not properly ended"));
  return make("ORA-00600", QStringLiteral("internal error code, arguments: [%1]").arg(msg));
}

// A value as it is stored for its declared type. A value of the wrong kind
// is refused as the database refuses it, never stored as 0 or NULL.
struct Stored {
  enum Kind { Null, Int, Real, Text, Blob } kind = Null;
  qint64 i = 0;
  double d = 0;
  QByteArray bytes;
};

Stored storedValue(FieldType type, const QVariant &v) {
  Stored out;
  if (v.isNull() || !v.isValid())
    return out;
  const bool isText = v.typeId() == QMetaType::QString;
  auto invalidNumber = [] { return OraError(QStringLiteral("ORA-01722"), QStringLiteral("invalid number")); };
  switch (type) {
  case FieldType::Integer:
  case FieldType::LargeInt:
  case FieldType::Boolean: {
    bool ok = true;
    if (isText) {
      double d = 0;
      if (!ora::parseNumber(v.toString(), &d))
        throw invalidNumber();
      out.i = v.toString().trimmed().toLongLong(&ok);
      if (!ok) // "1e3", "2.0": a number all the same
        out.i = std::llround(d);
    } else {
      out.i = v.toLongLong(&ok);
      if (!ok || ((v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) && !std::isfinite(v.toDouble())))
        throw invalidNumber();
    }
    out.kind = Stored::Int;
    return out;
  }
  case FieldType::Float:
  case FieldType::Decimal: {
    bool ok = true;
    if (isText)
      ok = ora::parseNumber(v.toString(), &out.d);
    else
      out.d = v.toDouble(&ok);
    // No number column holds NaN or an infinity (SQLite would store NULL).
    if (!ok || !std::isfinite(out.d))
      throw invalidNumber();
    out.kind = Stored::Real;
    return out;
  }
  case FieldType::Date:
  case FieldType::DateTime:
  case FieldType::Timestamp: {
    if (isText) {
      const QByteArray text = v.toString().trimmed().toUtf8();
      if (text.size() >= 10 && text[4] == '-') { // the wire's form, 2025-03-14[T10:15:00.000]
        QVariant dt;
        QString error;
        if (!parseWireValue(FieldType::DateTime, text.constData(), text.constData() + text.size(), &dt, &error))
          throw OraError(error.left(9), error.mid(11));
        out.d = ora::toDays(dt.toDateTime());
      } else {
        const ora::DateError e = ora::defaultToDate(v.toString(), &out.d);
        if (!e.ok())
          throw OraError(e.code, e.text);
      }
    } else {
      const QDateTime dt = normalizeValue(FieldType::DateTime, v).toDateTime();
      if (!dt.isValid())
        throw OraError(QStringLiteral("ORA-01861"), QStringLiteral("literal does not match format string"));
      out.d = ora::toDays(dt);
    }
    out.kind = Stored::Real;
    return out;
  }
  case FieldType::Blob:
    out.bytes = v.toByteArray();
    out.kind = Stored::Blob;
    return out;
  default:
    out.bytes = (type == FieldType::Time ? valueToWire(type, v) : v.toString()).toUtf8();
    out.kind = out.bytes.isEmpty() ? Stored::Null : Stored::Text; // '' is NULL
    return out;
  }
}

void bindValue(sqlite3_stmt *st, int idx, FieldType type, const QVariant &v) {
  const Stored s = storedValue(type, v);
  switch (s.kind) {
  case Stored::Null:
    sqlite3_bind_null(st, idx);
    break;
  case Stored::Int:
    sqlite3_bind_int64(st, idx, s.i);
    break;
  case Stored::Real:
    sqlite3_bind_double(st, idx, s.d);
    break;
  case Stored::Text:
    sqlite3_bind_text(st, idx, s.bytes.constData(), int(s.bytes.size()), SQLITE_TRANSIENT);
    break;
  case Stored::Blob:
    sqlite3_bind_blob(st, idx, s.bytes.constData(), int(s.bytes.size()), SQLITE_TRANSIENT);
    break;
  }
}

void bindParams(sqlite3_stmt *st, const QVector<Param> &params) {
  const int n = sqlite3_bind_parameter_count(st);
  for (int i = 1; i <= n; ++i) {
    const char *nm = sqlite3_bind_parameter_name(st, i);
    if (!nm || nm[0] == '?') // a value made once a run (bindOnce), or a number none has
      continue;
    const QString name = QString::fromUtf8(nm + 1);
    const Param *found = nullptr;
    for (const Param &p : params)
      if (p.name.compare(name, Qt::CaseInsensitive) == 0) {
        found = &p;
        break;
      }
    if (!found)
      throw OraError(QStringLiteral("ORA-01008"), QStringLiteral("not all variables bound"), name);
    bindValue(st, i, found->type, found->value);
  }
}

// The engine's dates are days since 1899-12-30 (Julian day 2,415,019),
// rounded to the second as fromDays does.
RowSet::Cell momentFromDays(double days) {
  const qint64 secs = qint64(std::llround(days * 86400.0));
  return RowSet::Cell{{qint64(2415019) * 86400000 + secs * 1000}, 0, RowSet::Moment};
}

// The column's value for its Oracle type, read by that type straight off
// SQLite: no QVariant, texts stay UTF-8. The column's value is fetched once
// and read through the value calls (the connection is used by one thread at a
// time, under the engine's lock): a column call per read costs more than the
// read.
RowSet::Cell cellFor(sqlite3_value *v, const ColType &t, RowSet &rs) {
  const int storage = sqlite3_value_type(v);
  if (storage == SQLITE_NULL)
    return RowSet::null();
  auto textOf = [&] {
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
  };
  switch (t.kind) {
  case ColType::Number: {
    const bool integral = t.scale == 0 && t.precision > 0;
    if (storage == SQLITE_INTEGER && integral)
      return RowSet::integer(sqlite3_value_int64(v));
    double d = 0;
    if (storage == SQLITE_TEXT) {
      if (!ora::parseNumber(textOf(), &d))
        return RowSet::null();
    } else {
      d = sqlite3_value_double(v);
    }
    return integral ? RowSet::integer(std::llround(d)) : RowSet::real(d);
  }
  case ColType::Date: {
    double d = 0;
    if (storage == SQLITE_TEXT) {
      if (!ora::defaultToDate(textOf(), &d).ok())
        return RowSet::null();
    } else {
      d = sqlite3_value_double(v);
    }
    return momentFromDays(d);
  }
  case ColType::Text:
  case ColType::Char:
  case ColType::Clob: {
    if (storage == SQLITE_INTEGER) {
      char buf[24];
      const auto r = std::to_chars(buf, buf + sizeof buf, sqlite3_value_int64(v));
      return rs.text(buf, size_t(r.ptr - buf));
    }
    if (storage == SQLITE_FLOAT) {
      const QByteArray n = ora::numberText(sqlite3_value_double(v)).toUtf8();
      return rs.text(n.constData(), size_t(n.size()));
    }
    const char *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
    const int n = sqlite3_value_bytes(v);
    if (n == 0)
      return RowSet::null(); // '' is NULL
    RowSet::Cell c = rs.text(p, size_t(n));
    if (t.kind == ColType::Char) {
      const qsizetype have = utf16Length(QByteArrayView(p, n));
      if (have < t.size) {
        rs.bytes.append(size_t(t.size - have), ' ');
        c.len += quint32(t.size - have);
      }
    }
    return c;
  }
  case ColType::Blob:
    return rs.text(static_cast<const char *>(sqlite3_value_blob(v)), size_t(sqlite3_value_bytes(v)), RowSet::Bytes);
  case ColType::Unknown:
    break;
  }
  switch (storage) {
  case SQLITE_INTEGER:
    return RowSet::integer(sqlite3_value_int64(v));
  case SQLITE_FLOAT:
    return RowSet::real(sqlite3_value_double(v));
  case SQLITE_BLOB:
    return rs.text(static_cast<const char *>(sqlite3_value_blob(v)), size_t(sqlite3_value_bytes(v)), RowSet::Bytes);
  default: {
    const char *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
    const int n = sqlite3_value_bytes(v);
    return n == 0 ? RowSet::null() : rs.text(p, size_t(n));
  }
  }
}

// Columns whose type no declaration gives (dictionary views, NULL literals)
// take it from their values; texts without a declared width get the widest.
void settleTypes(RowSet &rs, const QVector<ColType> &types) {
  const int nf = rs.width();
  const qsizetype rows = rs.rowCount();
  for (int i = 0; i < nf; ++i) {
    FieldDef &f = rs.fields[i];
    if (types[i].kind == ColType::Unknown) {
      bool allInt = true, allNum = true, anyBlob = false, any = false;
      for (qsizetype r = 0; r < rows; ++r) {
        const RowSet::Kind k = rs.row(r)[i].kind;
        if (k == RowSet::Null)
          continue;
        any = true;
        allInt = allInt && k == RowSet::Int;
        allNum = allNum && (k == RowSet::Int || k == RowSet::Real);
        anyBlob = anyBlob || k == RowSet::Bytes;
      }
      if (any && allInt)
        f.type = FieldType::LargeInt;
      else if (any && allNum)
        f.type = FieldType::Float;
      else if (anyBlob)
        f.type = FieldType::Blob;
      else
        f.type = FieldType::String;
      if (f.type == FieldType::String || f.type == FieldType::Blob)
        for (qsizetype r = 0; r < rows; ++r) {
          RowSet::Cell &c = rs.cells[size_t(r * nf + i)];
          if (c.kind == RowSet::Int)
            c = rs.text(QByteArray::number(c.i).constData(), size_t(QByteArray::number(c.i).size()));
          else if (c.kind == RowSet::Real) {
            const QByteArray n = ora::numberText(c.d).toUtf8();
            c = rs.text(n.constData(), size_t(n.size()));
          }
        }
    }
    if (f.type == FieldType::String && f.size <= 0) {
      qsizetype width = 1;
      for (qsizetype r = 0; r < rows; ++r) {
        const RowSet::Cell &c = rs.row(r)[i];
        if (c.kind == RowSet::Text && c.len > width)
          width = qMax(width, utf16Length(rs.view(c)));
      }
      f.size = int(width);
    }
  }
}

const char *kDictionarySql =
    "CREATE TABLE IF NOT EXISTS VAZORO.VOKE_DIC_CONSTRAINTS (CONSTRAINT_NAME TEXT PRIMARY KEY, CONSTRAINT_TYPE TEXT, "
    "TABLE_NAME TEXT, R_CONSTRAINT_NAME TEXT, LAST_CHANGE REAL);"
    "CREATE TABLE IF NOT EXISTS VAZORO.VOKE_DIC_CONS_COLUMNS (CONSTRAINT_NAME TEXT, TABLE_NAME TEXT, COLUMN_NAME TEXT, "
    "POSITION INTEGER);"
    "CREATE TABLE IF NOT EXISTS VAZORO.VOKE_DIC_VIEW_COLUMNS (VIEW_NAME TEXT, COLUMN_ID INTEGER, COLUMN_NAME TEXT, "
    "DATA_TYPE TEXT);";

// Oracle's dictionary views over SQLite's catalogue and ours; the engine's own
// tables (VOKE_*) are not part of the schema.
const char *kTempSql =
    "CREATE TEMP VIEW DUAL AS SELECT 'X' AS DUMMY;"
    "CREATE TEMP VIEW ALL_ALL_TABLES AS SELECT 'VAZORO' AS OWNER, name AS TABLE_NAME, voke_num_rows(name) AS NUM_ROWS "
    "FROM VAZORO.sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite~_%' ESCAPE '~' AND name NOT LIKE 'VOKE~_%' ESCAPE '~';"
    "CREATE TEMP VIEW ALL_TAB_COLUMNS AS SELECT 'VAZORO' AS OWNER, m.name AS TABLE_NAME, p.cid + 1 AS COLUMN_ID, "
    "p.name AS COLUMN_NAME, voke_type_part(coalesce(nullif(p.type, ''), v.DATA_TYPE, 'VARCHAR2(4000)'), 'T') AS DATA_TYPE, "
    "voke_type_part(coalesce(nullif(p.type, ''), v.DATA_TYPE, 'VARCHAR2(4000)'), 'L') AS DATA_LENGTH, "
    "voke_type_part(coalesce(nullif(p.type, ''), v.DATA_TYPE, 'VARCHAR2(4000)'), 'P') AS DATA_PRECISION, "
    "voke_type_part(coalesce(nullif(p.type, ''), v.DATA_TYPE, 'VARCHAR2(4000)'), 'S') AS DATA_SCALE, "
    "CASE WHEN p.\"notnull\" THEN 'N' ELSE 'Y' END AS NULLABLE "
    "FROM VAZORO.sqlite_master m JOIN pragma_table_info(m.name, 'VAZORO') p "
    "LEFT JOIN VAZORO.VOKE_DIC_VIEW_COLUMNS v ON v.VIEW_NAME = m.name AND v.COLUMN_NAME = p.name "
    "WHERE m.type IN ('table', 'view') AND m.name NOT LIKE 'sqlite~_%' ESCAPE '~' AND m.name NOT LIKE 'VOKE~_%' ESCAPE '~';"
    "CREATE TEMP VIEW ALL_CONSTRAINTS AS SELECT 'VAZORO' AS OWNER, CONSTRAINT_NAME, CONSTRAINT_TYPE, TABLE_NAME, "
    "NULL AS SEARCH_CONDITION, CASE WHEN R_CONSTRAINT_NAME IS NULL THEN NULL ELSE 'VAZORO' END AS R_OWNER, "
    "R_CONSTRAINT_NAME, CASE WHEN CONSTRAINT_TYPE = 'R' THEN 'NO ACTION' END AS DELETE_RULE, 'ENABLED' AS STATUS, "
    "'NOT DEFERRABLE' AS \"DEFERRABLE\", 'IMMEDIATE' AS \"DEFERRED\", 'VALIDATED' AS VALIDATED, "
    "CASE WHEN CONSTRAINT_NAME LIKE 'SYS~_C%' ESCAPE '~' THEN 'GENERATED NAME' ELSE 'USER NAME' END AS GENERATED, "
    "LAST_CHANGE, CASE WHEN CONSTRAINT_TYPE IN ('P','U') THEN 'VAZORO' END AS INDEX_OWNER, "
    "CASE WHEN CONSTRAINT_TYPE IN ('P','U') THEN CONSTRAINT_NAME END AS INDEX_NAME, NULL AS VIEW_RELATED "
    "FROM VAZORO.VOKE_DIC_CONSTRAINTS;"
    "CREATE TEMP VIEW ALL_CONS_COLUMNS AS SELECT 'VAZORO' AS OWNER, CONSTRAINT_NAME, TABLE_NAME, COLUMN_NAME, POSITION "
    "FROM VAZORO.VOKE_DIC_CONS_COLUMNS;";

void exec(sqlite3 *db, const QString &sql, Dictionary *dict, Statement::Kind kind) {
  const QByteArray u = sql.toUtf8();
  if (sqlite3_exec(db, u.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
    throw oraError(db, dict, kind, sql);
}
} // namespace

struct Engine::Cached {
  quint64 generation = 0;
  Translation translation;
  qint64 bytes = 0; // what it weighs, its key's text included
};

int Engine::progress(void *engine) {
  const Engine *e = static_cast<Engine *>(engine);
  if (e->halted_.load(std::memory_order_relaxed))
    return 1;
  const Stop *stop = e->stop_.load(std::memory_order_acquire);
  if (!stop)
    return 0;
  if (stop->gone && stop->gone->load(std::memory_order_relaxed))
    return 1;
  const auto now = std::chrono::steady_clock::now();
  if (now >= stop->deadline)
    return 1;
  if (now >= stop->yieldAt) {
    stop->yielded.store(true, std::memory_order_relaxed);
    return 1;
  }
  return 0;
}

bool Engine::stopping() const {
  if (halted_.load(std::memory_order_relaxed))
    return true;
  const Stop *stop = stop_.load(std::memory_order_acquire);
  return stop && ((stop->gone && stop->gone->load(std::memory_order_relaxed)) ||
                  std::chrono::steady_clock::now() >= stop->deadline);
}

namespace {
// Clients repeat a few hundred statement texts; compiling one costs more
// than answering a lookup by key, and translating it about as much. So both
// are kept, each connection's the least recently used first to go, weighed in
// bytes, never counted: a text's weight is its own, and some are megabytes (a
// flat CASE of 50,000 branches, 1.4 MB of text, kept 18 MB: its text and its
// translation in UTF-16, and 12.6 MB compiled; kept by count, each new text
// of 200,000 branches left 67 MiB behind). Measured: a lookup's statement
// holds 2 KB, a list's query with its joins 12 to 25 KB, a read of 141 plain
// columns 75 KB; their translations, key and text, a few KB. All the connections of the process
// together keep no more than 64 MB: there is a reading connection for each
// thread that reads, and one for each large answer waiting for its reader.
// So a connection's room is 6 MB, or its even part of those 64 MB when more
// than ten are open (a third for translations, the rest for statements),
// given up at its next call when more open; an entry over an eighth of its
// room is not worth keeping (made again when it comes again: it is a long
// text, made on the threads that may take their time). A connection that
// finds no room left in the total gives its own oldest entries up first, and
// keeps nothing when it has none.
constexpr qint64 kKeptPerConnection = 6 << 20;
constexpr qint64 kKeptInAll = 64 << 20;
std::atomic<qint64> gKeptInAll{0};
std::atomic<qint64> gConnections{0};

qint64 connectionRoom() {
  return qMin<qint64>(kKeptPerConnection, kKeptInAll / qMax<qint64>(1, gConnections.load(std::memory_order_relaxed)));
}
qint64 translationsRoom() { return connectionRoom() / 3; }
qint64 statementsRoom() { return connectionRoom() - connectionRoom() / 3; }

bool takeKeptRoom(qint64 bytes) {
  qint64 now = gKeptInAll.load(std::memory_order_relaxed);
  do {
    if (now + bytes > kKeptInAll)
      return false;
  } while (!gKeptInAll.compare_exchange_weak(now, now + bytes, std::memory_order_relaxed));
  return true;
}

void giveKeptRoom(qint64 bytes) { gKeptInAll.fetch_sub(bytes, std::memory_order_relaxed); }

// Several clients (and processes) write at once: a statement waits this long
// for another's lock rather than fail.
constexpr int kBusyTimeoutMs = 15000;

OraError cancelled(const QString &why) {
  return OraError(QStringLiteral("ORA-01013"), QStringLiteral("user requested cancel of current operation"), why);
}
} // namespace

// A text longer than this takes its time to translate and compile, even when
// its translation is kept (its statement may be compiled again); a new one
// is costly to make, as a text of many expressions is. A shorter one is
// translated where it is, kept or not: the translations are kept per
// connection, and a lookup sent to the pool for want of one would wait there
// behind the long texts.
constexpr qsizetype kBriefText = Engine::kLongText;
// And a translation longer than this takes its time to compile, however
// short the text it came from.
constexpr qsizetype kBriefTranslation = 4 * kBriefText;

// A short text with more marks of an expression than this ('(' and ','
// inside parentheses, outside literals: a nest of functions, a long IN list)
// takes longer to translate and compile than many lookups take to answer. A
// lookup has a few, a list's query with its joins some 20 to 40. Commas
// outside any parenthesis (the select list, the tables joined) are no mark:
// a record's read of 140 plain columns is quick to make, and the forms send
// many such reads at once.
constexpr qsizetype kBriefMarks = 64;

namespace {
// Whether a text has more than `most` opening parentheses and commas inside
// parentheses, outside its literals, quoted names and comments: read once,
// nothing built. A nest that grows in the compile whatever its marks is told
// by the compile itself (see CompileWatch).
bool moreMarksThan(const QString &sql, qsizetype most) {
  qsizetype marks = 0, depth = 0;
  const QChar *p = sql.constData(), *end = p + sql.size();
  while (p < end) {
    const char16_t c = p->unicode();
    if (c == u'\'' || c == u'"') { // to its closing quote ('' and "" inside are two)
      ++p;
      while (p < end && p->unicode() != c)
        ++p;
      ++p;
    } else if (c == u'-' && p + 1 < end && p[1].unicode() == u'-') {
      while (p < end && p->unicode() != u'\n')
        ++p;
    } else if (c == u'/' && p + 1 < end && p[1].unicode() == u'*') {
      p += 2;
      while (p + 1 < end && !(p->unicode() == u'*' && p[1].unicode() == u'/'))
        ++p;
      p += 2;
    } else {
      if (c == u'(')
        ++depth;
      else if (c == u')' && depth > 0)
        --depth;
      if ((c == u'(' || (c == u',' && depth > 0)) && ++marks > most)
        return true;
      ++p;
    }
  }
  return false;
}
} // namespace

void Engine::yieldIfBrief(bool costlyToMake) const {
  const Stop *stop = stop_.load(std::memory_order_acquire);
  if (!stop || stop->yieldAt == std::chrono::steady_clock::time_point::max())
    return;
  if (costlyToMake)
    stop->costlyToMake.store(true, std::memory_order_relaxed);
  stop->yielded.store(true, std::memory_order_relaxed);
  throw cancelled(QStringLiteral("yielded before its translation"));
}

void Engine::throwIfHalted() const {
  if (halted_.load(std::memory_order_relaxed))
    throw cancelled(QStringLiteral("the server is ending"));
}

int Engine::busy(void *engine, int count) {
  // SQLite's own pace: short sleeps first, then a tenth of a second at most.
  static constexpr int kDelays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
  static constexpr int kSteps = int(sizeof kDelays / sizeof kDelays[0]);
  if (static_cast<Engine *>(engine)->stopping())
    return 0;
  int waited = 0;
  for (int i = 0; i < qMin(count, kSteps); ++i)
    waited += kDelays[i];
  if (count > kSteps)
    waited += (count - kSteps) * kDelays[kSteps - 1];
  const int delay = qMin(kDelays[qMin(count, kSteps - 1)], kBusyTimeoutMs - waited);
  if (delay <= 0)
    return 0;
  sqlite3_sleep(delay);
  return 1;
}

void Engine::halt() {
  halted_.store(true, std::memory_order_relaxed);
  if (db_)
    sqlite3_interrupt(db_);
}

Engine::Engine() = default;
Engine::~Engine() { close(); }

namespace {
// A compile watched on this thread (Engine::prepareKept): SQLite's memory
// passes through the allocator below, which counts what the compile holds
// and fails its next allocation once it holds more than its limit, or once
// its statement must stop or yield (looked at every few allocations). SQLite
// takes a failed allocation as any out of memory: the compile ends, nothing
// of it is kept, the connection goes on. Its parser looks at no stop of its
// own between the tokens of one statement, and a short text may grow in the
// compile past anything its length tells (a column built from the one below
// it, nest after nest: SQLite copies each reference in, 4^10 copies of it).
struct CompileWatch {
  enum Tripped { None, Memory, Stopped, Yielded };
  bool on = false;
  qint64 held = 0;  // allocated less freed since the compile began
  qint64 limit = 0;
  qint64 briefLimit = 0;
  unsigned calls = 0;
  Tripped tripped = None;
  const Engine::Stop *stop = nullptr;
  const std::atomic<bool> *halted = nullptr;
  bool allow(qint64 more) {
    if (tripped != None)
      return false;
    if (held + more > limit) {
      tripped = Memory;
      return false;
    }
    // On a brief run, a compile past what short texts take yields at once,
    // not when the run's time is over.
    if (held + more > briefLimit) {
      tripped = Yielded;
      return false;
    }
    if ((++calls & 63) == 0 && (halted->load(std::memory_order_relaxed) || stop)) {
      if (halted->load(std::memory_order_relaxed)) {
        tripped = Stopped;
        return false;
      }
      const auto now = std::chrono::steady_clock::now();
      if ((stop->gone && stop->gone->load(std::memory_order_relaxed)) || now >= stop->deadline) {
        tripped = Stopped;
        return false;
      }
      if (now >= stop->yieldAt) {
        tripped = Yielded;
        return false;
      }
    }
    return true;
  }
};
thread_local CompileWatch tCompile;
sqlite3_mem_methods gMemory; // SQLite's own allocator, which the one below passes to

void *watchedMalloc(int n) {
  CompileWatch &w = tCompile;
  if (!w.on)
    return gMemory.xMalloc(n);
  if (!w.allow(n))
    return nullptr;
  void *p = gMemory.xMalloc(n);
  if (p)
    w.held += gMemory.xSize(p);
  return p;
}
void watchedFree(void *p) {
  CompileWatch &w = tCompile;
  if (w.on && p)
    w.held -= gMemory.xSize(p);
  gMemory.xFree(p);
}
void *watchedRealloc(void *p, int n) {
  CompileWatch &w = tCompile;
  if (!w.on)
    return gMemory.xRealloc(p, n);
  const qint64 before = p ? gMemory.xSize(p) : 0;
  if (!w.allow(n - before))
    return nullptr;
  void *q = gMemory.xRealloc(p, n);
  if (q)
    w.held += gMemory.xSize(q) - before;
  return q;
}
int memorySize(void *p) { return gMemory.xSize(p); }
int memoryRoundup(int n) { return gMemory.xRoundup(n); }
int memoryInit(void *app) { return gMemory.xInit(app); }
void memoryShutdown(void *app) { gMemory.xShutdown(app); }

// SQLite counts every allocation under one mutex of the whole process unless
// told not to: connections compiling on several threads at once then queue
// there, and every other connection's allocations with them. Nothing here
// reads those counts. Said once, before SQLite starts (later it is refused
// and the counting stays, which is slower but no less right; so is the
// watched allocator, and compiles are then not bounded).
void configureSqliteOnce() {
  static const bool done = [] {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    if (sqlite3_config(SQLITE_CONFIG_GETMALLOC, &gMemory) == SQLITE_OK) {
      sqlite3_mem_methods watched = gMemory;
      watched.xMalloc = watchedMalloc;
      watched.xFree = watchedFree;
      watched.xRealloc = watchedRealloc;
      watched.xSize = memorySize;
      watched.xRoundup = memoryRoundup;
      watched.xInit = memoryInit;
      watched.xShutdown = memoryShutdown;
      sqlite3_config(SQLITE_CONFIG_MALLOC, &watched);
    }
    return true;
  }();
  (void)done;
}
} // namespace

void Engine::open(const QString &path) {
  configureSqliteOnce();
  close();
  std::lock_guard lock(mutex_);
  // The engine's own mutex serializes every call on this connection, so
  // SQLite's per-call locking would only add cost.
  if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK)
    throw OraError(QStringLiteral("ORA-01034"), QStringLiteral("ORACLE not available"));
  path_ = path;
  sqlite3_busy_handler(db_, &Engine::busy, this);
  // "X" is always a name, never SQLite's fallback string literal.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
  registerOraFunctions(db_, this);
  // A long statement looks now and then whether it should stop.
  sqlite3_progress_handler(db_, 4000, &Engine::progress, this);
  const QByteArray attach = "ATTACH DATABASE '" + path.toUtf8().replace("'", "''") + "' AS VAZORO";
  char *err = nullptr;
  if (sqlite3_exec(db_, attach.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
    const QString m = QString::fromUtf8(err);
    sqlite3_free(err);
    close();
    throw OraError(QStringLiteral("ORA-01157"), QStringLiteral("cannot identify/lock data file"), m);
  }
  dict_ = std::make_unique<Dictionary>(db_);
  gConnections.fetch_add(1, std::memory_order_relaxed);
  try {
    exec(db_, QStringLiteral("PRAGMA VAZORO.journal_mode=WAL"), nullptr, Statement::Select);
    exec(db_, QStringLiteral("PRAGMA case_sensitive_like=ON"), nullptr, Statement::Select);
    exec(db_, QString::fromLatin1(kDictionarySql), nullptr, Statement::CreateTable);
    {
      // Files made before constraints had a change date.
      sqlite3_stmt *probe = nullptr;
      const bool has = sqlite3_prepare_v2(db_, "SELECT LAST_CHANGE FROM VAZORO.VOKE_DIC_CONSTRAINTS", -1, &probe,
                                          nullptr) == SQLITE_OK;
      sqlite3_finalize(probe);
      if (!has)
        exec(db_, QStringLiteral("ALTER TABLE VAZORO.VOKE_DIC_CONSTRAINTS ADD COLUMN LAST_CHANGE REAL"), nullptr,
             Statement::AlterAdd);
    }
    exec(db_, QString::fromLatin1(kTempSql), nullptr, Statement::CreateView);
  } catch (...) {
    close();
    throw;
  }
}

void Engine::close() {
  std::lock_guard lock(mutex_);
  forgetSchema();
  const bool counted = dict_ != nullptr; // counted among the open connections
  dict_.reset();
  cache_.reset();
  giveKeptRoom(cacheBytes_);
  cacheBytes_ = 0;
  if (counted)
    gConnections.fetch_sub(1, std::memory_order_relaxed);
  if (db_)
    sqlite3_close_v2(db_);
  db_ = nullptr;
}

bool Engine::isOpen() const { return db_ != nullptr; }

namespace {
// What a translation kept under this key weighs: both texts (UTF-16), the
// columns' names and the table's, and the entry itself.
qint64 translationBytes(const QString &key, const Translation &t) {
  qint64 b = 256 + 2 * (key.size() + t.sql.size() + t.table.size());
  for (const QString &o : t.once)
    b += qint64(sizeof(QString)) + 2 * o.size();
  for (const OutColumn &c : t.columns)
    b += qint64(sizeof(OutColumn)) + 2 * c.name.size();
  return b;
}
// What SQLite's compile of a client's statement may hold. Measured over the
// tests' statements: under 4 KB of text, 150 KB at most (a nest of DECODEs
// 121 KB); a long text up to 134 times its bytes (a UNION of thousands of
// branches, 16 MB for 120 KB). Past it the text is refused with ORA-04031
// instead of taking the server's memory and time: for a short text within
// the 24 MB of its share set aside for its answer. (The demo data's largest
// INSERT ... SELECT, whose row number SQLite copies into a hundred columns
// and every check of the table, held 136 MB while it compiled: a script's
// statement is not bounded.)
constexpr qint64 kCompileFloor = 4 << 20;
constexpr qint64 kCompilePerByte = 160;
// What a compile on a brief run (a connection's own thread) may hold before
// it yields: over a short text's most (150 KB), and no more, as a compile
// that grows spends that thread's time until it yields: 0.7 ms a text at
// 512 KB, 0.4 ms at 256 KB (a 141-column read compiles in under 128 KB).
constexpr qint64 kBriefCompile = 256 << 10;
// SQLite codes each constant of a statement once, before its loop, and looks
// for an equal one among those coded so far: its compile grows with the
// square of its constants (a CASE of 40,000 WHEN branches took 3.4 to 21 s
// on a loaded machine), and that search allocates nothing, so neither its
// deadline nor a memory bound is looked at for seconds (and once one fails
// the compile, the search goes on as long). A translation of more constants
// than this (its literals, NULLs and binds) is compiled without that
// factoring: each constant is coded where it is used, and the compile grows
// with the text (the same CASE read, translated and compiled in 0.6 s,
// 200,000 branches in 3.2 s). Up to it the search is bounded, some eight
// million comparisons. A constant made of functions (an RPAD of 4,000
// characters) is made once a run, not once a row, either way: past the bound
// the largest expression of constants alone around such a call is made before
// the statement runs and given to it as a parameter's value (a constant to
// SQLite wherever it stands, as the expression is under the bound).
constexpr qsizetype kFactoredConstants = 4096;
// The values made once a run are made by statements of this many columns
// (SQLite takes 2,000 at most).
constexpr qsizetype kOnceColumns = 500;

// Whether the SQLite text `sql` holds more than `most` constants: literals,
// NULLs and binds, outside its quoted names. Read once, nothing built.
bool moreConstantsThan(const QByteArray &sql, qsizetype most) {
  qsizetype constants = 0;
  const char *p = sql.constData(), *end = p + sql.size();
  const auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c & 0x80; };
  bool afterWord = false;
  while (p < end) {
    const char c = *p;
    if (c == '\'' || c == '"') { // to its closing quote ('' and "" inside are two)
      for (++p; p < end && *p != c; ++p) {
      }
      ++p;
      if (c == '\'' && ++constants > most)
        return true;
      afterWord = false;
    } else if (c == '?' || (!afterWord && (std::isdigit(static_cast<unsigned char>(c)) || c == ':'))) {
      if (++constants > most)
        return true;
      for (++p; p < end && (word(*p) || *p == '.'); ++p) {
      }
      afterWord = false;
    } else if (!afterWord && (c == 'N' || c == 'n') && end - p >= 4 && qstrnicmp(p, "NULL", 4) == 0 &&
               (end - p == 4 || !word(p[4]))) {
      if (++constants > most)
        return true;
      p += 4;
    } else {
      afterWord = word(c);
      ++p;
    }
  }
  return false;
}
// Whether SQLite compiles this text without its factoring of constants.
bool unfactored(const QByteArray &utf8) { return moreConstantsThan(utf8, kFactoredConstants); }
// The text SQLite is given for a statement: one compiled without the
// factoring has its expressions of constants around a call made once a run,
// as parameters (or, past the parameters SQLite takes, by subqueries).
Translation translateForSqlite(const QString &sql, Dictionary &dict, const QHash<QString, FieldType> &binds,
                               const TranslateLimits &limits) {
  Translation t = translateSql(sql, dict, binds, limits);
  if ((t.kind == Statement::Select || t.kind == Statement::Insert || t.kind == Statement::Update ||
       t.kind == Statement::Delete) &&
      t.constantCalls &&                       // a flat CASE of literals is made once
      t.sql.size() > 2 * kFactoredConstants && // each constant a character and one beside it at least
      unfactored(t.sql.toUtf8())) {
    t = translateSql(sql, dict, binds, limits, CallsOnce::Bound);
    if (qint64(t.onceIndex(t.once.size() - 1)) > sqlite3_limit(dict.db(), SQLITE_LIMIT_VARIABLE_NUMBER, -1))
      t = translateSql(sql, dict, binds, limits, CallsOnce::Subqueries);
  }
  return t;
}
// SQLite's own bit for that factoring (SQLITE_FactorOutConst), cleared
// through its test control (SQLITE_TESTCTRL_OPTIMIZATIONS), which is how its
// optimizations are turned off for one connection.
constexpr int kFactorOutConst = 0x00000008;
} // namespace

// A statement in use: reset when the call ends, whatever way it ends, so that
// it holds no read snapshot and no lock between calls.
struct Engine::Lease {
  Engine &e;
  QString text;
  sqlite3_stmt *st = nullptr;
  quint64 generation = e.schemaGeneration_;
  qint64 bytes = -1; // what it weighed when it was kept (-1: new)
  Lease(Engine &engine, const QString &sql) : e(engine), text(sql) {
    st = e.prepareKept(text, &bytes);
    e.runNow_.reset(); // a run of its own: SYSDATE read anew
  }
  Lease(const Lease &) = delete;
  Lease &operator=(const Lease &) = delete;
  ~Lease() {
    e.runNow_.reset();
    if (st)
      e.giveBack(text, st, generation, bytes);
  }
  // The statement of another text in place of this one's.
  void retake(const QString &sql) {
    if (st)
      e.giveBack(text, std::exchange(st, nullptr), generation, bytes);
    text = sql;
    generation = e.schemaGeneration_;
    st = e.prepareKept(text, &bytes);
  }
};

// The values of a translation's expressions made once a run (see
// Translation::once), each of SQLite's own making, or null where making it
// failed.
struct Engine::OnceValues {
  std::vector<sqlite3_value *> values;
  bool failed = false;
  OnceValues() = default;
  OnceValues(const OnceValues &) = delete;
  OnceValues &operator=(const OnceValues &) = delete;
  ~OnceValues() {
    for (sqlite3_value *v : values)
      sqlite3_value_free(v);
  }
};

void Engine::makeOnce(const Translation &t, const QString &sql, const QVector<Param> &params, OnceValues *out) {
  const qsizetype n = t.once.size();
  out->values.assign(size_t(n), nullptr);
  // A stop, or the memory, ends the statement; an error of the expression
  // itself (its own ORA-) is the statement's only where it is used.
  const auto own = [&](int rc) {
    if (rc == SQLITE_INTERRUPT || rc == SQLITE_NOMEM || stopping())
      throw oraError(db_, dict_.get(), t.kind, sql);
  };
  const auto make = [&](qsizetype first, qsizetype count) {
    QString text = QStringLiteral("SELECT ");
    for (qsizetype i = first; i < first + count; ++i)
      text += (i > first ? QStringLiteral(", ") : QString()) + t.once[i];
    Lease side(*this, text);
    if (!side.st)
      throw oraError(db_, dict_.get(), t.kind, sql);
    bindParams(side.st, params);
    const int rc = sqlite3_step(side.st);
    if (rc != SQLITE_ROW) {
      own(rc);
      return false;
    }
    for (qsizetype i = 0; i < count; ++i)
      if (!(out->values[size_t(first + i)] = sqlite3_value_dup(sqlite3_column_value(side.st, int(i)))))
        throw OraError(QStringLiteral("ORA-04030"), QStringLiteral("out of process memory"));
    return true;
  };
  for (qsizetype first = 0; first < n; first += kOnceColumns) {
    const qsizetype count = std::min(kOnceColumns, n - first);
    if (make(first, count))
      continue;
    for (qsizetype i = first; i < first + count; ++i) // which of them failed
      if (!make(i, 1))
        out->failed = true;
  }
}

sqlite3_stmt *Engine::prepareKept(const QString &text, qint64 *bytes) {
  *bytes = -1;
  if (const auto *k = kept_.find(text)) {
    sqlite3_stmt *st = k->second.st;
    *bytes = k->second.bytes; // its room stays taken while it is in use
    keptBytes_ -= k->second.bytes;
    kept_.erase(text); // out while in use: a statement that runs another
    return st;         // (a subquery function) compiles its own
  }
  throwIfHalted(); // and SQLite's parser looks at the interrupt the halt sends
  const QByteArray utf8 = text.toUtf8();
  sqlite3_stmt *st = nullptr;
  // What the compile may hold, and its stop looked at as it goes (see
  // CompileWatch).
  // Bounded for a client's statement (one with a stop: the server's); the
  // schema's and the tools' scripts may take what they take.
  const CompileWatch outer = tCompile;
  const Stop *stop = stop_.load(std::memory_order_acquire);
  const qint64 limit =
      stop ? kCompileFloor + kCompilePerByte * qint64(utf8.size()) : std::numeric_limits<qint64>::max() / 2;
  const qint64 briefLimit = stop && stop->yieldAt != std::chrono::steady_clock::time_point::max()
                               ? kBriefCompile
                               : std::numeric_limits<qint64>::max();
  tCompile = CompileWatch{true, 0, limit, briefLimit, 0, CompileWatch::None, stop, &halted_};
  const bool plain = unfactored(utf8);
  if (plain)
    sqlite3_test_control(SQLITE_TESTCTRL_OPTIMIZATIONS, db_, kFactorOutConst);
  const int rc = sqlite3_prepare_v3(db_, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr);
  if (plain)
    sqlite3_test_control(SQLITE_TESTCTRL_OPTIMIZATIONS, db_, 0);
  const CompileWatch done = std::exchange(tCompile, outer);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(st);
    switch (done.tripped) {
    case CompileWatch::Memory: {
      OraError e(QStringLiteral("ORA-04031"), QStringLiteral("unable to allocate memory for the statement"),
                 QStringLiteral("its compile grew past %1 MB").arg(done.limit >> 20));
      e.detailIsOwn = true;
      throw e;
    }
    case CompileWatch::Yielded:
      // Long in the making, whatever its text looks like: made where it may
      // take its time.
      done.stop->costlyToMake.store(true, std::memory_order_relaxed);
      done.stop->yielded.store(true, std::memory_order_relaxed);
      throw cancelled(QStringLiteral("yielded while it was compiled"));
    case CompileWatch::Stopped:
      throw cancelled(QStringLiteral("stopped while it was compiled"));
    case CompileWatch::None:
      break;
    }
    return nullptr;
  }
  ++prepared_;
  return st;
}

void Engine::giveBack(const QString &text, sqlite3_stmt *st, quint64 generation, qint64 bytes) {
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  const bool taken = bytes >= 0; // a kept one's room in the total is still taken
  if (!taken)                    // SQLite's measure of what the compiled statement holds, and its key
    bytes = 128 + 2 * text.size() + sqlite3_stmt_status(st, SQLITE_STMTSTATUS_MEMUSED, 0);
  const auto drop = [&] {
    sqlite3_finalize(st);
    if (taken)
      giveKeptRoom(bytes);
  };
  const qint64 room = statementsRoom();
  if (!db_ || generation != schemaGeneration_ || kept_.contains(text) || bytes > room / 8)
    return drop();
  while (!kept_.isEmpty() && keptBytes_ + bytes > room)
    dropOldestStatement();
  if (!taken)
    while (!takeKeptRoom(bytes)) {
      if (kept_.isEmpty())
        return drop();
      dropOldestStatement();
    }
  kept_.insert(text, Kept{st, bytes}); // the one used last
  keptBytes_ += bytes;
}

void Engine::dropOldestStatement() {
  const Kept &oldest = kept_.oldest().second;
  sqlite3_finalize(oldest.st);
  keptBytes_ -= oldest.bytes;
  giveKeptRoom(oldest.bytes);
  kept_.dropOldest();
}

void Engine::dropOldestTranslation() {
  const Cached &oldest = cache_->oldest().second;
  cacheBytes_ -= oldest.bytes;
  giveKeptRoom(oldest.bytes);
  cache_->dropOldest();
}

qint64 Engine::keptBytesInAll() { return gKeptInAll.load(std::memory_order_relaxed); }

void Engine::forgetSchema() {
  for (const auto &[text, k] : kept_) {
    sqlite3_finalize(k.st);
    giveKeptRoom(k.bytes);
  }
  kept_.clear();
  keptBytes_ = 0;
  ++schemaGeneration_;
  if (dict_)
    dict_->invalidate();
}

Translation Engine::translateLocked(const QString &sql, const QVector<Param> &params) {
  if (!db_)
    throw OraError(QStringLiteral("ORA-03114"), QStringLiteral("not connected to ORACLE"));
  throwIfHalted();
  if (schemaChanged_.exchange(false))
    forgetSchema();
  // More connections opened since it kept what it keeps: its room is less.
  if (keptBytes_ > statementsRoom() || cacheBytes_ > translationsRoom()) {
    const qint64 statements = statementsRoom(), translations = translationsRoom();
    while (keptBytes_ > statements)
      dropOldestStatement();
    while (cache_ && cacheBytes_ > translations)
      dropOldestTranslation();
  }
  // The text with each bind's name and type: a bind's type decides types too.
  QString key;
  key.reserve(sql.size() + params.size() * 8);
  key.append(sql);
  for (const Param &p : params)
    key.append(u'\x1f').append(p.name.toUpper()).append(u'=').append(QString::number(int(p.type)));
  if (!cache_)
    cache_ = std::make_unique<UseOrder<Cached>>();
  const quint64 generation = dict_->generation();
  const auto *found = cache_->find(key);
  if (found && found->second.generation == generation) {
    if (sql.size() > kBriefText || found->second.translation.sql.size() > kBriefTranslation)
      yieldIfBrief();
    cache_->used(key);
    return found->second.translation;
  }
  // A new long text, however flat, is made where new texts of many
  // expressions are, in their bounded queue: its making grows faster than
  // its length.
  if (sql.size() > kBriefText)
    yieldIfBrief(true);
  // A new text of many expressions is made where it may take its time.
  if (const Stop *stop = stop_.load(std::memory_order_acquire);
      stop && stop->yieldAt != std::chrono::steady_clock::time_point::max() && moreMarksThan(sql, kBriefMarks))
    yieldIfBrief(true);
  QHash<QString, FieldType> binds;
  for (const Param &p : params)
    binds.insert(p.name.toUpper(), p.type);
  TranslateLimits limits;
  limits.check = [this] {
    if (stopping())
      throw cancelled(QStringLiteral("stopped while it was translated"));
  };
  Translation t = translateForSqlite(sql, *dict_, binds, limits);
  // What a brief run may compile is told by what it compiles.
  if (t.sql.size() > kBriefTranslation)
    yieldIfBrief();
  // Past this connection's room, the ones unused longest go: a stream of
  // texts each new does not push out those clients repeat (a lookup then
  // compiled again would leave the thread that read it for the pool, behind
  // that stream).
  if (found) { // made before the schema changed
    cacheBytes_ -= found->second.bytes;
    giveKeptRoom(found->second.bytes);
    cache_->erase(key);
  }
  const qint64 bytes = translationBytes(key, t);
  const qint64 room = translationsRoom();
  if ((t.kind == Statement::Select || t.kind == Statement::Insert || t.kind == Statement::Update ||
       t.kind == Statement::Delete) &&
      bytes <= room / 8) {
    while (!cache_->isEmpty() && cacheBytes_ + bytes > room)
      dropOldestTranslation();
    bool taken = takeKeptRoom(bytes);
    while (!taken && !cache_->isEmpty()) {
      dropOldestTranslation();
      taken = takeKeptRoom(bytes);
    }
    if (taken) {
      cache_->insert(key, Cached{generation, t, bytes}); // the one used last
      cacheBytes_ += bytes;
    }
  }
  return t;
}

QString Engine::translate(const QString &sql, const QVector<Param> &params) {
  std::lock_guard lock(mutex_);
  if (!db_)
    throw OraError(QStringLiteral("ORA-03114"), QStringLiteral("not connected to ORACLE"));
  QHash<QString, FieldType> binds;
  for (const Param &p : params)
    binds.insert(p.name.toUpper(), p.type);
  return translateForSqlite(sql, *dict_, binds, {}).sql; // never from the cache: this is what a new text costs
}

// A statement under way: compiled (or taken from the kept ones), bound, its
// answer's fields known.
struct Engine::Reader::State {
  enum Shape { Other, Whole, Fraction, Varying };
  Lease lease;
  Statement::Kind kind;
  QString sql;
  int cols = 0;
  QVector<ColType> types;
  QVector<FieldDef> fields;
  std::vector<Shape> shapes;
  bool batching = false;
  qint64 rowHeld = 0; // see Reader::rowHeld
};

// Whatever happens inside a call, nothing of it stays open behind it: a
// transaction left open would hide other clients' rows from them and could be
// undone by anyone's later ROLLBACK.
struct Engine::CallEnd {
  Engine &e;
  bool armed = true;
  ~CallEnd() {
    if (!armed)
      return;
    e.runNow_.reset(); // a definition's statements share one SYSDATE, the next call its own
    if (e.db_ && !e.holdTransaction_ && !sqlite3_get_autocommit(e.db_))
      sqlite3_exec(e.db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
};

qint64 Engine::run(const Translation &t, const QString &sql, const QVector<Param> &params, RowSet *answer) {
  switch (t.kind) {
  case Statement::CreateTable:
  case Statement::CreateView:
  case Statement::CreateIndex:
  case Statement::Drop:
  case Statement::AlterAdd: {
    // A definition and its dictionary rows and triggers stand or fall together.
    exec(db_, QStringLiteral("SAVEPOINT voke_ddl"), dict_.get(), t.kind);
    try {
      for (const QString &s : t.before)
        exec(db_, s, dict_.get(), t.kind);
      exec(db_, t.sql, dict_.get(), t.kind);
      for (const QString &s : t.after)
        exec(db_, s, dict_.get(), t.kind);
      if (t.kind == Statement::CreateView)
        for (int i = 0; i < t.columns.size(); ++i) {
          const ColType &c = t.columns[i].type;
          QString decl;
          switch (c.kind) {
          case ColType::Text:
            decl = QStringLiteral("VARCHAR2(%1)").arg(c.size > 0 ? c.size : 4000);
            break;
          case ColType::Char:
            decl = QStringLiteral("CHAR(%1)").arg(c.size);
            break;
          case ColType::Number:
            decl = c.precision > 0 ? QStringLiteral("NUMBER(%1,%2)").arg(c.precision).arg(qMax(c.scale, 0))
                                   : QStringLiteral("NUMBER");
            break;
          case ColType::Date:
            decl = QStringLiteral("DATE");
            break;
          case ColType::Blob:
            decl = QStringLiteral("BLOB");
            break;
          case ColType::Clob:
            decl = QStringLiteral("CLOB");
            break;
          case ColType::Unknown:
            break;
          }
          exec(db_,
               QStringLiteral("INSERT INTO VAZORO.VOKE_DIC_VIEW_COLUMNS VALUES ('%1', %2, '%3', '%4')")
                   .arg(QString(t.table).replace(u'\'', QStringLiteral("''")))
                   .arg(i + 1)
                   .arg(QString(t.columns[i].name).replace(u'\'', QStringLiteral("''")), decl),
               dict_.get(), t.kind);
        }
      if (t.kind == Statement::Drop)
        exec(db_,
             QStringLiteral("DELETE FROM VAZORO.VOKE_DIC_VIEW_COLUMNS WHERE VIEW_NAME = '%1'")
                 .arg(QString(t.table).replace(u'\'', QStringLiteral("''"))),
             dict_.get(), t.kind);
      exec(db_, QStringLiteral("RELEASE voke_ddl"), dict_.get(), t.kind);
    } catch (...) {
      sqlite3_exec(db_, "ROLLBACK TO voke_ddl; RELEASE voke_ddl", nullptr, nullptr, nullptr);
      forgetSchema();
      throw;
    }
    forgetSchema();
    if (onSchemaChange)
      onSchemaChange();
    return 0;
  }
  case Statement::Transaction:
    // Each statement already commits on its own: a COMMIT or ROLLBACK with
    // nothing open succeeds quietly, as on Oracle. Only a schema script runs
    // inside a transaction of its own (createDatabase).
    if (sqlite3_get_autocommit(db_))
      return 0;
    exec(db_, t.sql, dict_.get(), t.kind);
    return 0;
  default:
    break;
  }
  Reader r(*this, t, sql, params, answer != nullptr);
  if (!answer) {
    int rc;
    while ((rc = sqlite3_step(r.s_->lease.st)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
      throw oraError(db_, dict_.get(), t.kind, sql);
  } else {
    answer->fields = r.s_->fields;
    r.step(answer, std::numeric_limits<qsizetype>::max());
  }
  if (t.kind == Statement::Insert || t.kind == Statement::Update || t.kind == Statement::Delete)
    return sqlite3_changes64(db_);
  return 0;
}

Engine::Reader::Reader(Engine &e, const Translation &t, const QString &sql, const QVector<Param> &params, bool rows)
    : e_(e), s_(new State{Lease{e, t.sql}, t.kind, sql, 0, {}, {}, {}, false}) {
  State &s = *s_;
  sqlite3_stmt *st = s.lease.st;
  if (!st) {
    const OraError err = oraError(e.db_, e.dict_.get(), t.kind, sql);
    e.forgetSchema(); // another connection may have changed the schema
    throw err;
  }
  if (!t.once.isEmpty()) {
    // The expressions made once a run: made now, with the statement's binds.
    // One whose making failed is written where it stands instead, and fails
    // where (and only if) the statement comes to it, as it does under
    // SQLite's factoring of constants: a condition tested before the loop,
    // a value of the first row that reaches it.
    OnceValues once;
    e.makeOnce(t, sql, params, &once);
    if (once.failed) {
      s.lease.retake(replaceNumberedParameters(t.sql, [&](int index) {
        const int i = index / t.onceStride - 1;
        return index % t.onceStride == 0 && i >= 0 && i < t.once.size() && !once.values[size_t(i)]
                   ? u'(' + t.once[i] + u')'
                   : QString();
      }));
      st = s.lease.st;
      if (!st)
        throw oraError(e.db_, e.dict_.get(), t.kind, sql);
    }
    for (qsizetype i = 0; i < t.once.size(); ++i)
      if (once.values[size_t(i)])
        sqlite3_bind_value(st, t.onceIndex(i), once.values[size_t(i)]);
  }
  bindParams(st, params);
  s.cols = sqlite3_column_count(st);
  if (!rows)
    return;
  const bool matched = t.columns.size() == s.cols;
  s.types.reserve(s.cols);
  s.fields.reserve(s.cols);
  s.shapes.reserve(size_t(s.cols));
  for (int i = 0; i < s.cols; ++i) {
    OutColumn c;
    if (matched) {
      c = t.columns[i];
    } else {
      c.name = QString::fromUtf8(sqlite3_column_name(st, i)).toUpper();
      const char *decl = sqlite3_column_decltype(st, i);
      c.type = parseDeclType(decl ? QString::fromUtf8(decl) : QString());
    }
    s.types << c.type;
    s.fields << fieldDefFor(c.name, c.type);
  }
  // Batches only when nothing about the fields waits for the values.
  s.batching = s.cols > 0;
  for (int i = 0; s.batching && i < s.cols; ++i)
    s.batching = s.types[i].kind != ColType::Unknown &&
                 !(s.fields[i].type == FieldType::String && s.fields[i].size <= 0);
  for (const ColType &c : s.types)
    s.shapes.push_back(c.kind == ColType::Number ? (c.scale == 0 && c.precision > 0 ? State::Whole : State::Fraction)
                       : c.kind == ColType::Text || c.kind == ColType::Clob ? State::Varying
                                                                            : State::Other);
}

Engine::Reader::Reader(Engine &e) : e_(e), done_(true) {}

Engine::Reader::~Reader() {
  std::lock_guard lock(e_.mutex_);
  s_.reset();
  // Opened as a call of its own: nothing of it stays open behind it.
  CallEnd end{e_, endsCall_};
}

bool Engine::Reader::step(RowSet *answer, qsizetype limit, qint64 bytes) {
  if (done_)
    return false;
  State &s = *s_;
  if (!s.batching)
    limit = std::numeric_limits<qsizetype>::max();
  sqlite3_stmt *st = s.lease.st;
  const int cols = s.cols;
  const Stop *stop = e_.stop_.load(std::memory_order_acquire);
  // A brief run (see Stop::yieldAt) loads no text or blob of kRowSlack or
  // more: the database would copy it before it could be weighed, in a thread
  // that must not wait for room. It yields instead, and is weighed where it
  // may wait.
  const bool brief = stop && stop->yieldAt != std::chrono::steady_clock::time_point::max();
  struct Length {
    sqlite3 *db;
    int was;
    ~Length() {
      if (was >= 0)
        sqlite3_limit(db, SQLITE_LIMIT_LENGTH, was);
    }
  } length{e_.db_, brief ? sqlite3_limit(e_.db_, SQLITE_LIMIT_LENGTH, int(kRowSlack)) : -1};
  qint64 granted = 0; // what Stop::weigh let the rows weigh past `bytes`
  // A text or blob that would take the rows past what they may weigh is
  // weighed before it is copied: its copy in the rows and what it takes
  // written (a blob a third more as base64) stay with them; the database's
  // own copy of the row's long values only until the next row is read.
  auto weigh = [&](sqlite3_value *v, int storage, int i) {
    const qint64 n = sqlite3_value_bytes(v);
    if (n >= kRowSlack)
      s.rowHeld += n;
    const qint64 before = answer->weight() + qint64(sizeof(RowSet::Cell)) + RowSet::kCellMarkup;
    if (before + 7 * n + s.rowHeld - granted - kRowSlack <= bytes) // even written at its longest (six bytes a '"')
      return;
    const bool base64 = storage == SQLITE_BLOB || s.fields[i].type == FieldType::Blob;
    const qint64 written =
        base64 ? (n + 2) / 3 * 4 : n + escapedGrowth(reinterpret_cast<const char *>(sqlite3_value_text(v)), size_t(n));
    const qint64 kept = before + n + written - bytes - granted; // past the allowance, held with the rows
    if (kept + s.rowHeld <= kRowSlack)
      return;
    if (!stop || !stop->weigh)
      return;
    const qint64 over = std::max<qint64>(0, kept);
    if (!stop->weigh(over, kept + s.rowHeld - over)) {
      if (stop->yielded.load(std::memory_order_relaxed))
        throw cancelled(QStringLiteral("yielded for a row's weight"));
      throw NoRoom("no room in the memory budget for a row of " +
                   std::to_string((before + n + written + s.rowHeld - answer->weight()) >> 20) + " MB");
    }
    granted += over;
  };
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    s.rowHeld = 0;
    if (cols == 0) {
      answer->addEmptyRow();
      continue;
    }
    answer->cells.reserve(answer->cells.size() + size_t(cols));
    for (int i = 0; i < cols; ++i) {
      sqlite3_value *v = sqlite3_column_value(st, i);
      // The common shapes inline; everything else through cellFor.
      const int storage = sqlite3_value_type(v);
      if (storage == SQLITE_TEXT || storage == SQLITE_BLOB)
        weigh(v, storage, i);
      RowSet::Cell c;
      if (storage == SQLITE_NULL)
        c = RowSet::null();
      else if (storage == SQLITE_INTEGER && s.shapes[i] == State::Whole)
        c = RowSet::integer(sqlite3_value_int64(v));
      else if (storage == SQLITE_FLOAT && s.shapes[i] == State::Fraction)
        c = RowSet::real(sqlite3_value_double(v));
      else if (storage == SQLITE_TEXT && s.shapes[i] == State::Varying) {
        const char *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
        const int n = sqlite3_value_bytes(v);
        c = n == 0 ? RowSet::null() : answer->text(p, size_t(n)); // '' is NULL
      } else
        c = cellFor(v, s.types[i], *answer);
      answer->cells.push_back(c);
    }
    // What the rows hold, and what they take written (see RowSet::weight).
    // A batch stops before a row would take its cells past the limit: the
    // cells' block is sized for the limit, and one more row would double it.
    if (qsizetype(answer->cells.size()) > limit - cols || answer->weight() >= bytes)
      return true;
  }
  done_ = true;
  if (rc == SQLITE_TOOBIG && brief) {
    stop->yielded.store(true, std::memory_order_relaxed);
    throw cancelled(QStringLiteral("yielded before a long value"));
  }
  if (rc != SQLITE_DONE)
    throw oraError(e_.db_, e_.dict_.get(), s.kind, s.sql);
  settleTypes(*answer, s.types);
  return false;
}

bool Engine::Reader::next(RowSet *rows, qsizetype cells, qint64 bytes) {
  std::lock_guard lock(e_.mutex_);
  if (rows->fields.isEmpty() && s_)
    rows->fields = s_->fields;
  return step(rows, cells, bytes);
}

bool Engine::Reader::batches() const { return s_ && s_->batching; }

qint64 Engine::Reader::rowHeld() const { return s_ && !done_ ? s_->rowHeld : 0; }

void Engine::releaseCache() {
  std::lock_guard lock(mutex_);
  if (db_)
    sqlite3_db_release_memory(db_);
}

std::unique_ptr<Engine::Reader> Engine::openRows(const QString &sql, const QVector<Param> &params) {
  std::lock_guard lock(mutex_);
  CallEnd end{*this};
  const Translation t = translateLocked(sql, params);
  switch (t.kind) {
  case Statement::Select:
  case Statement::Insert:
  case Statement::Update:
  case Statement::Delete:
    break;
  default: // a definition or transaction: done here, no rows
    run(t, sql, params, nullptr);
    return std::unique_ptr<Reader>(new Reader(*this));
  }
  auto r = std::unique_ptr<Reader>(new Reader(*this, t, sql, params, true));
  r->endsCall_ = true;
  end.armed = false; // ended by the reader, once read
  return r;
}


RowSet Engine::queryRows(const QString &sql, const QVector<Param> &params) {
  std::lock_guard lock(mutex_);
  CallEnd end{*this};
  const Translation t = translateLocked(sql, params);
  RowSet rows;
  run(t, sql, params, &rows);
  return rows;
}

DataPacket Engine::query(const QString &sql, const QVector<Param> &params) { return queryRows(sql, params).toPacket(); }

qint64 Engine::execute(const QString &sql, const QVector<Param> &params) {
  std::lock_guard lock(mutex_);
  CallEnd end{*this};
  const Translation t = translateLocked(sql, params);
  return run(t, sql, params, nullptr);
}

namespace {
QString quoteIdent(const QString &s) { return u'"' + QString(s).replace(u'"', QStringLiteral("\"\"")) + u'"'; }

QString storeExpr(const TableInfo &t, int col, int param) {
  return storeCall(QStringLiteral("?%1").arg(param), t, col);
}

bool sameValue(const QVariant &a, const QVariant &b) {
  if (a.isNull() || b.isNull())
    return a.isNull() == b.isNull();
  return a == b;
}
} // namespace

void Engine::applyRow(const QString &table, const QStringList &key, const QVector<FieldDef> &fields,
                      const DeltaRow &row) {
  auto info = dict_->find(QStringLiteral("VAZORO"), table);
  struct Bound {
    FieldType type;
    QVariant value;
  };
  QVector<Bound> binds;
  QString sql;
  Statement::Kind kind = Statement::Insert;
  auto keyWhere = [&]() {
    QStringList conds;
    for (const QString &k : key) {
      const int f = [&] {
        for (int i = 0; i < fields.size(); ++i)
          if (fields[i].name.compare(k, Qt::CaseInsensitive) == 0)
            return i;
        return -1;
      }();
      if (f < 0)
        throw OraError(QStringLiteral("ORA-00904"), u'"' + k + QStringLiteral("\": invalid identifier"),
                       QStringLiteral("key column missing from the delta"));
      const QVariant v = row.oldValues.value(f);
      if (v.isNull()) {
        conds << quoteIdent(info->cols[info->indexOf(k)]) + QStringLiteral(" IS NULL");
      } else {
        binds.append({fields[f].type, v});
        const int c = info->indexOf(k);
        conds << quoteIdent(info->cols[c]) + QStringLiteral(" = ") + storeExpr(*info, c, int(binds.size()));
      }
    }
    return conds.join(QStringLiteral(" AND "));
  };
  switch (row.kind) {
  case DeltaRow::Insert: {
    QStringList cols, vals;
    for (int i = 0; i < fields.size(); ++i) {
      const int c = info->indexOf(fields[i].name);
      const QVariant v = row.newValues.value(i);
      if (c < 0 || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty()))
        continue; // computed columns are not the table's; absent values take the column's default
      binds.append({fields[i].type, v});
      cols << quoteIdent(info->cols[c]);
      vals << storeExpr(*info, c, int(binds.size()));
    }
    sql = QStringLiteral("INSERT INTO VAZORO.%1 (%2) VALUES (%3)")
              .arg(quoteIdent(info->name), cols.join(QStringLiteral(", ")), vals.join(QStringLiteral(", ")));
    if (cols.isEmpty())
      sql = QStringLiteral("INSERT INTO VAZORO.%1 DEFAULT VALUES").arg(quoteIdent(info->name));
    break;
  }
  case DeltaRow::Modify: {
    kind = Statement::Update;
    QStringList sets;
    for (int i = 0; i < fields.size(); ++i) {
      const int c = info->indexOf(fields[i].name);
      if (c < 0 || sameValue(row.oldValues.value(i), row.newValues.value(i)))
        continue;
      binds.append({fields[i].type, row.newValues.value(i)});
      sets << quoteIdent(info->cols[c]) + QStringLiteral(" = ") + storeExpr(*info, c, int(binds.size()));
    }
    if (sets.isEmpty())
      return;
    sql = QStringLiteral("UPDATE VAZORO.%1 SET %2").arg(quoteIdent(info->name), sets.join(QStringLiteral(", ")));
    sql += QStringLiteral(" WHERE ") + keyWhere();
    break;
  }
  case DeltaRow::Delete:
    kind = Statement::Delete;
    sql = QStringLiteral("DELETE FROM VAZORO.%1 WHERE ").arg(quoteIdent(info->name)) + keyWhere();
    break;
  }
  Lease s{*this, sql};
  if (!s.st)
    throw oraError(db_, dict_.get(), kind, sql);
  for (int i = 0; i < binds.size(); ++i)
    bindValue(s.st, i + 1, binds[i].type, binds[i].value);
  if (sqlite3_step(s.st) != SQLITE_DONE)
    throw oraError(db_, dict_.get(), kind, sql);
  if (kind != Statement::Insert && sqlite3_changes64(db_) == 0)
    throw OraError(QStringLiteral("ORA-20001"), QStringLiteral("Record not found or changed by another user"));
}

ApplyResult Engine::applyUpdates(const QString &table, const Delta &delta, int maxErrors) {
  return applyRows(
      table, delta.fields,
      [&](const std::function<bool(const DeltaRow &)> &fn) {
        for (const DeltaRow &r : delta.rows)
          if (!fn(r))
            return;
      },
      maxErrors);
}

ApplyResult Engine::applyUpdates(const QString &table, const PackedDelta &delta, int maxErrors) {
  return applyRows(
      table, delta.fields, [&](const std::function<bool(const DeltaRow &)> &fn) { delta.forEach(fn); }, maxErrors);
}

ApplyResult Engine::applyRows(const QString &tableIn, const QVector<FieldDef> &fields, const DeltaWalk &walk,
                              int maxErrors) {
  std::lock_guard lock(mutex_);
  CallEnd end{*this};
  if (!db_)
    throw OraError(QStringLiteral("ORA-03114"), QStringLiteral("not connected to ORACLE"));
  throwIfHalted();
  QString table = tableIn.trimmed();
  QString schema = QStringLiteral("VAZORO");
  if (table.contains(u'.')) {
    schema = table.section(u'.', 0, 0);
    table = table.section(u'.', 1);
  }
  table = table.startsWith(u'"') ? table.mid(1, table.size() - 2) : table.toUpper();
  auto info = dict_->find(schema, table);
  if (!info || info->view || info->schema != u"VAZORO")
    throw OraError(QStringLiteral("ORA-00942"), QStringLiteral("table or view does not exist"), tableIn);
  QStringList key = dict_->primaryKey(info->name);
  if (key.isEmpty()) // no key: the row is found by all its original values
    for (const FieldDef &f : fields)
      if (info->indexOf(f.name) >= 0 && fieldDefFor(f.name, info->types[info->indexOf(f.name)]).type != FieldType::Blob)
        key << f.name;

  // A value that is not of its field's type refuses the whole delta, before
  // anything is written.
  walk([&](const DeltaRow &r) {
    for (const QVector<QVariant> *values : {&r.oldValues, &r.newValues})
      for (int f = 0; f < values->size() && f < fields.size(); ++f)
        storedValue(fields[f].type, (*values)[f]);
    return true;
  });

  ApplyResult result;
  bool refused = false;
  exec(db_, QStringLiteral("BEGIN IMMEDIATE"), dict_.get(), Statement::Transaction);
  int i = 0;
  // Row i failed: false once more rows failed than allowed, when nothing of
  // the delta is kept.
  auto failed = [&](QString message) {
    ++result.errorCount;
    // Rows failing alike share one text: a delta of a million failing rows
    // does not hold a million copies of it.
    if (!result.errors.isEmpty() && result.errors.constLast().message == message)
      message = result.errors.constLast().message;
    result.errors.append({i, message});
    if (maxErrors >= 0 && result.errorCount > maxErrors) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      refused = true;
      return false;
    }
    return true;
  };
  walk([&](const DeltaRow &row) {
    // A delta stopped part way (its client gone, its deadline passed, the
    // server ending) is undone whole, never kept in part: the error leaves
    // the call, whose end rolls the transaction back. A row's statement is
    // mostly too short for SQLite to ask whether to stop, so it is asked here.
    if (stopping())
      throw cancelled(QStringLiteral("the delta was stopped before its end"));
    if (!row.error.isEmpty()) { // not taken by the reader: nothing of it is written
      if (!failed(row.error))
        return false;
      ++i;
      return true;
    }
    exec(db_, QStringLiteral("SAVEPOINT voke_row"), dict_.get(), Statement::Transaction);
    try {
      applyRow(info->name, key, fields, row);
      exec(db_, QStringLiteral("RELEASE voke_row"), dict_.get(), Statement::Transaction);
    } catch (const OraError &e) {
      if (e.code == u"ORA-01013")
        throw;
      sqlite3_exec(db_, "ROLLBACK TO voke_row; RELEASE voke_row", nullptr, nullptr, nullptr);
      if (!failed(e.message()))
        return false;
    }
    ++i;
    return true;
  });
  if (refused)
    return result;
  try {
    exec(db_, QStringLiteral("COMMIT"), dict_.get(), Statement::Transaction);
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  return result;
}

void Engine::runScript(const QString &script) {
  // Statements end with ';' at the end of a line; '--' lines are comments.
  QString current;
  const auto lines = script.split(u'\n');
  for (const QString &line : lines) {
    const QString t = line.trimmed();
    if (t.startsWith(QStringLiteral("--")) || (t.isEmpty() && current.isEmpty()))
      continue;
    current += line + u'\n';
    if (t.endsWith(u';')) {
      current = current.trimmed();
      current.chop(1);
      execute(current);
      current.clear();
    }
  }
  if (!current.trimmed().isEmpty())
    execute(current);
}

void Engine::createDatabase(const QString &dbPath, const QString &schemaDir) {
  for (const char *suffix : {"", "-wal", "-shm"})
    QFile::remove(dbPath + QString::fromLatin1(suffix));
  Engine e;
  e.open(dbPath);
  QDir dir(schemaDir);
  const auto files = dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
  for (const QString &name : files) {
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::ReadOnly))
      throw OraError(QStringLiteral("ORA-01119"), QStringLiteral("error in creating database file"), name);
    // Each file stands or falls whole.
    e.holdTransaction_ = true;
    try {
      exec(e.handle(), QStringLiteral("BEGIN"), nullptr, Statement::Transaction);
      e.runScript(QString::fromUtf8(f.readAll()));
      exec(e.handle(), QStringLiteral("COMMIT"), nullptr, Statement::Transaction);
      e.holdTransaction_ = false;
    } catch (OraError &err) {
      sqlite3_exec(e.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
      e.holdTransaction_ = false;
      err.detail = name + QStringLiteral(": ") + err.detail;
      throw;
    }
  }
}
