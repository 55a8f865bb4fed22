// String concatenations build in one allocation.
#define QT_USE_QSTRINGBUILDER
#include "engine/SqlTranslator.h"

#include "engine/Engine.h"

#include <QSet>
#include <algorithm>
#include <limits>
#include <sqlite3.h>

// ---------------------------------------------------------------------------
// Types and the dictionary

ColType parseDeclType(const QString &declIn) {
  // A declared column type such as "VARCHAR2(15)" or "NUMBER(10,2)" becomes a ColType. Empty text,
  // and any base name not listed below, returns this default-constructed value unchanged.
  ColType t;
  const QString decl = declIn.trimmed().toUpper();
  if (decl.isEmpty())
    return t;
  // The base name is everything before the first '(', trimmed, so two-word names like "DOUBLE
  // PRECISION" or "LONG RAW" match whole. "NUMBER(10,2)" gives base "NUMBER", a = 10 and b = 2;
  // "NUMBER(5)" gives a = 5 and b = -1; "NUMBER" alone leaves a = 0 and b = -1.
  const int paren = int(decl.indexOf(u'('));
  const QString base = (paren < 0 ? decl : decl.left(paren)).trimmed();
  int a = 0, b = -1;
  if (paren >= 0) {
    const QString inner = decl.mid(paren + 1, decl.indexOf(u')') - paren - 1);
    const QStringList parts = inner.split(u',');
    // toInt yields 0 for text that is not a number, so "VARCHAR2(MAX)" would get size 0.
    a = parts.value(0).trimmed().toInt();
    if (parts.size() > 1)
      b = parts[1].trimmed().toInt();
  }
  if (eq(base, u"VARCHAR2") || eq(base, u"VARCHAR") || eq(base, u"NVARCHAR2") || eq(base, u"TEXT")) {
    t.kind = ColType::Text;
    t.size = a;
  } else if (eq(base, u"CHAR") || eq(base, u"NCHAR") || eq(base, u"CHARACTER")) {
    t.kind = ColType::Char;
    // A CHAR with no size, or size 0, is one character wide: "CHAR" gives size 1.
    t.size = a > 0 ? a : 1;
  } else if (eq(base, u"NUMBER") || eq(base, u"NUMERIC") || eq(base, u"DECIMAL")) {
    t.kind = ColType::Number;
    t.precision = a;
    // No parentheses gives scale -1, an unconstrained number. A precision alone gives scale 0:
    // "NUMBER(5)" is (5,0), while "NUMBER" is (0,-1). fieldDefFor relies on this split.
    t.scale = paren < 0 ? -1 : (b < 0 ? 0 : b);
  } else if (eq(base, u"INTEGER") || eq(base, u"INT") || eq(base, u"SMALLINT")) {
    t.kind = ColType::Number;
    // Integer synonyms become NUMBER(38,0), so fieldDefFor maps them to LargeInt.
    t.precision = 38;
    t.scale = 0;
  } else if (eq(base, u"FLOAT") || eq(base, u"REAL") || eq(base, u"DOUBLE PRECISION") || eq(base, u"DOUBLE")) {
    // Floating types keep the default precision and scale, so fieldDefFor maps them to Float.
    t.kind = ColType::Number;
  } else if (eq(base, u"DATE") || base.startsWith(QStringLiteral("TIMESTAMP"))) {
    t.kind = ColType::Date;
  } else if (eq(base, u"BLOB") || eq(base, u"RAW") || eq(base, u"LONG RAW")) {
    t.kind = ColType::Blob;
  } else if (eq(base, u"CLOB") || eq(base, u"LONG") || eq(base, u"NCLOB")) {
    t.kind = ColType::Clob;
  }
  return t;
}

// Maps a ColType to the client's FieldDef. Not-null becomes required, and sizes and precisions are
// carried over.
FieldDef fieldDefFor(const QString &name, const ColType &t) {
  FieldDef f;
  f.name = name;
  f.required = t.notNull;
  switch (t.kind) {
  case ColType::Text:
  case ColType::Char:
  // An untyped column, such as a view's expression column whose type is not known, is presented as
  // a string of whatever size it holds.
  case ColType::Unknown:
    f.type = FieldType::String;
    f.size = t.size;
    break;
  case ColType::Number:
    // Scale 0 with a precision is a whole number: NUMBER(9) fits Integer, while NUMBER(10) and the
    // INTEGER synonyms (38) need LargeInt. NUMBER(10,2) is Decimal. Plain NUMBER (0,-1), and
    // NUMBER(0) (0,0), fall to Float.
    if (t.scale == 0 && t.precision > 0) {
      f.type = t.precision <= 9 ? FieldType::Integer : FieldType::LargeInt;
      f.precision = t.precision;
    } else if (t.scale > 0) {
      f.type = FieldType::Decimal;
      f.precision = t.precision;
      f.scale = t.scale;
    } else {
      f.type = FieldType::Float;
    }
    break;
  case ColType::Date:
    f.type = FieldType::DateTime;
    break;
  case ColType::Blob:
    f.type = FieldType::Blob;
    break;
  case ColType::Clob:
    f.type = FieldType::Memo;
    break;
  }
  return f;
}

// byName holds upper-cased names (see Dictionary::find), so an upper-case lookup is one hash
// probe. Any other spelling falls back to a case-insensitive scan. Returns -1 when no column
// matches.
int TableInfo::indexOf(const QString &col) const {
  const auto it = byName.constFind(col);
  if (it != byName.constEnd())
    return it.value();
  for (int i = 0; i < cols.size(); ++i)
    if (cols[i].compare(col, Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}

namespace {
// Owns one prepared statement for the dictionary queries below. If preparation fails, st stays
// null and row() reports no rows, so a failed query reads as an empty result. The destructor
// finalizes st.
struct Stmt {
  sqlite3_stmt *st = nullptr;
  Stmt(sqlite3 *db, const QString &sql) {
    const QByteArray u = sql.toUtf8();
    sqlite3_prepare_v2(db, u.constData(), int(u.size()), &st, nullptr);
  }
  ~Stmt() { sqlite3_finalize(st); }
  // Any step result other than a row, whether done or an error, ends the loop the same way.
  bool row() { return st && sqlite3_step(st) == SQLITE_ROW; }
  QString text(int i) const {
    // sqlite3_column_text is called before sqlite3_column_bytes, so the byte count is that of the
    // UTF-8 text just fetched.
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
  }
  int integer(int i) const { return sqlite3_column_int(st, i); }
};

// Wraps text as an SQL string literal and doubles every single quote inside: O'NEIL becomes
// 'O''NEIL'. Text without quotes skips the replace copy.
QString quoteLiteral(const QString &s) {
  if (!s.contains(u'\''))
    return u'\'' + s + u'\'';
  return u'\'' + QString(s).replace(u'\'', QStringLiteral("''")) + u'\'';
}
// Wraps a name in double quotes, doubling any double quote inside. A quoted name keeps its case
// and may be an SQLite keyword.
QString quoteIdent(const QString &s) {
  if (!s.contains(u'"'))
    return u'"' + s + u'"';
  return u'"' + QString(s).replace(u'"', QStringLiteral("\"\"")) + u'"';
}
} // namespace

// Drops every cached TableInfo and bumps generation_. Setting version_ to -1 makes the next
// checkVersion read the schema cookie even within its one-second window.
void Dictionary::invalidate() {
  cache_.clear();
  ++generation_;
  version_ = -1;
}

void Dictionary::checkVersion() {
  // Reading the schema cookie takes the file lock; another process changing
  // the schema is rare, so once a second is soon enough (a table this
  // connection does not know yet is looked up at once, see find()).
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  // A known version checked less than 1000 ms ago is trusted without touching the database.
  if (version_ >= 0 && now - checkedAt_ < 1000)
    return;
  checkedAt_ = now;
  Stmt s(db_, QStringLiteral("PRAGMA VAZORO.schema_version"));
  const int v = s.row() ? s.integer(0) : -1;
  // On any change of the cookie the cache is emptied and generation_ bumped, as invalidate() does,
  // so stale column lists are read again.
  if (v != version_) {
    cache_.clear();
    ++generation_;
    version_ = v;
  }
}

// Returns the columns and types of a table or view, or nullptr when there is none. Results are
// cached under "SCHEMA.NAME" until the schema version changes.
std::shared_ptr<const TableInfo> Dictionary::find(const QString &schemaIn, const QString &nameIn) {
  const QString schema = schemaIn.toUpper();
  // Only the VAZORO schema (any case) or no schema is served. Any other owner is reported as not
  // found.
  if (!schema.isEmpty() && !eq(schema, u"VAZORO"))
    return nullptr;
  checkVersion();
  // The key keeps the schema as written, so an unqualified name and a VAZORO one are cached apart
  // (".T" and "VAZORO.T"). The name itself is not upper-cased, so lookups are exact.
  const QString key = schema + u'.' + nameIn;
  auto it = cache_.constFind(key);
  if (it != cache_.constEnd() && it.value())
    return it.value();
  std::shared_ptr<TableInfo> info;
  // An unqualified name is looked up in temp first, so a temp object (such as DUAL or the
  // dictionary views) shadows a VAZORO table of the same name.
  const QStringList schemas = schema.isEmpty() ? QStringList{QStringLiteral("temp"), QStringLiteral("VAZORO")}
                                               : QStringList{QStringLiteral("VAZORO")};
  for (const QString &sch : schemas) {
    Stmt m(db_, QStringLiteral("SELECT name, type FROM %1.sqlite_master WHERE type IN ('table','view') AND name = ?")
                    .arg(eq(sch, u"temp") ? QStringLiteral("temp") : sch));
    const QByteArray n = nameIn.toUtf8();
    // SQLITE_TRANSIENT has SQLite copy the bytes at bind time. n is reused for the view-columns
    // query below.
    sqlite3_bind_text(m.st, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
    if (!m.row())
      continue;
    info = std::make_shared<TableInfo>();
    info->name = m.text(0);
    info->view = m.text(1) == u"view";
    info->schema = sch;
    // table_info rows give the name in column 1, the declared type in 2, the not-null flag in 3
    // and the key position in 5. Columns are appended in table order, so byName maps each
    // upper-cased name to its position.
    Stmt p(db_, QStringLiteral("PRAGMA %1.table_info(%2)").arg(sch, quoteIdent(info->name)));
    while (p.row()) {
      info->byName.insert(p.text(1).toUpper(), int(info->cols.size()));
      info->cols << p.text(1);
      ColType t = parseDeclType(p.text(2));
      t.notNull = p.integer(3) != 0;
      info->types << t;
    }
    if (eq(sch, u"temp")) {
      // The dictionary views' columns, typed as Oracle's are.
      static const QHash<QString, QString> types = {
          {QStringLiteral("OWNER"), QStringLiteral("VARCHAR2(30)")},
          {QStringLiteral("TABLE_NAME"), QStringLiteral("VARCHAR2(30)")},
          {QStringLiteral("NUM_ROWS"), QStringLiteral("NUMBER")},
          {QStringLiteral("COLUMN_ID"), QStringLiteral("NUMBER")},
          {QStringLiteral("COLUMN_NAME"), QStringLiteral("VARCHAR2(4000)")},
          {QStringLiteral("DATA_TYPE"), QStringLiteral("VARCHAR2(106)")},
          {QStringLiteral("DATA_LENGTH"), QStringLiteral("NUMBER")},
          {QStringLiteral("DATA_PRECISION"), QStringLiteral("NUMBER")},
          {QStringLiteral("DATA_SCALE"), QStringLiteral("NUMBER")},
          {QStringLiteral("NULLABLE"), QStringLiteral("VARCHAR2(1)")},
          {QStringLiteral("CONSTRAINT_NAME"), QStringLiteral("VARCHAR2(30)")},
          {QStringLiteral("CONSTRAINT_TYPE"), QStringLiteral("VARCHAR2(1)")},
          {QStringLiteral("SEARCH_CONDITION"), QStringLiteral("CLOB")},
          {QStringLiteral("R_OWNER"), QStringLiteral("VARCHAR2(30)")},
          {QStringLiteral("R_CONSTRAINT_NAME"), QStringLiteral("VARCHAR2(30)")},
          {QStringLiteral("DELETE_RULE"), QStringLiteral("VARCHAR2(9)")},
          {QStringLiteral("STATUS"), QStringLiteral("VARCHAR2(8)")},
          {QStringLiteral("DEFERRABLE"), QStringLiteral("VARCHAR2(14)")},
          {QStringLiteral("DEFERRED"), QStringLiteral("VARCHAR2(9)")},
          {QStringLiteral("VALIDATED"), QStringLiteral("VARCHAR2(13)")},
          {QStringLiteral("GENERATED"), QStringLiteral("VARCHAR2(14)")},
          {QStringLiteral("LAST_CHANGE"), QStringLiteral("DATE")},
          {QStringLiteral("INDEX_OWNER"), QStringLiteral("VARCHAR2(30)")},
          {QStringLiteral("INDEX_NAME"), QStringLiteral("VARCHAR2(30)")},
          {QStringLiteral("VIEW_RELATED"), QStringLiteral("VARCHAR2(14)")},
          {QStringLiteral("POSITION"), QStringLiteral("NUMBER")},
          {QStringLiteral("DUMMY"), QStringLiteral("VARCHAR2(1)")}};
      // Only columns whose names match these keys exactly are retyped. Others keep the type parsed
      // from their declaration.
      for (int i = 0; i < info->cols.size(); ++i)
        if (types.contains(info->cols[i]))
          info->types[i] = parseDeclType(types.value(info->cols[i]));
    }
    if (info->view && eq(sch, u"VAZORO")) {
      // Expression columns of a view have no declared type; the engine keeps the one it inferred.
      Stmt v(db_,
             QStringLiteral("SELECT COLUMN_NAME, DATA_TYPE FROM VAZORO.VOKE_DIC_VIEW_COLUMNS WHERE VIEW_NAME = ?"));
      sqlite3_bind_text(v.st, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
      while (v.row()) {
        const int i = info->indexOf(v.text(0));
        // Only a column with no usable declared type takes the recorded one, and an empty recorded
        // type is ignored.
        if (i >= 0 && info->types[i].kind == ColType::Unknown && !v.text(1).isEmpty())
          info->types[i] = parseDeclType(v.text(1));
      }
    }
    // The first schema that holds the name wins. Later schemas are not consulted.
    break;
  }
  // Only found objects are cached. A missing name is looked up again on every call, so a table
  // another connection creates is seen at once.
  if (info)
    cache_.insert(key, info);
  return info;
}

// The primary-key columns of a table in key order, read from the engine's constraint dictionary. A
// table created outside it falls back to SQLite's own key.
QStringList Dictionary::primaryKey(const QString &table) {
  QStringList out;
  Stmt s(db_,
         QStringLiteral("SELECT cc.COLUMN_NAME FROM VAZORO.VOKE_DIC_CONSTRAINTS c JOIN VAZORO.VOKE_DIC_CONS_COLUMNS cc "
                        "ON cc.CONSTRAINT_NAME = c.CONSTRAINT_NAME WHERE c.TABLE_NAME = ? AND c.CONSTRAINT_TYPE = 'P' "
                        "ORDER BY cc.POSITION"));
  const QByteArray t = table.toUtf8();
  sqlite3_bind_text(s.st, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
  while (s.row())
    out << s.text(0);
  if (out.isEmpty()) {
    // pk holds each column's position in the primary key (non-zero only for key columns). QMap
    // iterates in key order, so values() lists them in key order. A table without a key returns an
    // empty list.
    Stmt p(db_, QStringLiteral("PRAGMA VAZORO.table_info(%1)").arg(quoteIdent(table)));
    QMap<int, QString> pk;
    while (p.row())
      if (p.integer(5) > 0)
        pk.insert(p.integer(5), p.text(1));
    out = pk.values();
  }
  return out;
}

// Finds a primary or unique constraint of the table whose column set equals cols, and returns its
// name or an empty string. Both lists are sorted before comparing, so (B, A) matches a constraint
// on (A, B). The first constraint SQLite returns that matches is taken.
QString Dictionary::uniqueConstraint(const QString &table, const QStringList &cols) {
  Stmt s(db_, QStringLiteral("SELECT c.CONSTRAINT_NAME, group_concat(cc.COLUMN_NAME, ',') FROM "
                             "(SELECT * FROM VAZORO.VOKE_DIC_CONS_COLUMNS ORDER BY POSITION) cc "
                             "JOIN VAZORO.VOKE_DIC_CONSTRAINTS c ON c.CONSTRAINT_NAME = cc.CONSTRAINT_NAME "
                             "WHERE c.TABLE_NAME = ? AND c.CONSTRAINT_TYPE IN ('P','U') GROUP BY c.CONSTRAINT_NAME"));
  const QByteArray t = table.toUtf8();
  sqlite3_bind_text(s.st, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
  QStringList want = cols;
  want.sort();
  while (s.row()) {
    QStringList have = s.text(1).split(u',');
    have.sort();
    if (have == want)
      return s.text(0);
  }
  return QString();
}

// ---------------------------------------------------------------------------
// Translation

namespace {
// Every translation error leaves through here as an OraError carrying an Oracle code, message and
// optional detail.
[[noreturn]] void fail(const char *code, const QString &text, const QString &detail = QString()) {
  throw OraError(QString::fromLatin1(code), text, detail);
}
[[noreturn]] void invalidIdentifier(const QString &name) {
  fail("ORA-00904", u'"' + name + QStringLiteral("\": invalid identifier"));
}
[[noreturn]] void unimplemented(const QString &what) {
  fail("ORA-03001", QStringLiteral("unimplemented feature"), what);
}

// One translated expression: its SQLite text and the Oracle type it has. literalText marks a
// string literal or text bind, so harmonize and numeric may convert it implicitly.
struct Tx {
  QString sql;
  ColType type;
  bool literalText = false; // a string literal or text bind: converted implicitly
};

// One FROM entry as the columns of a query block see it: either a dictionary table (info) or a
// subquery whose output columns are in subCols.
struct Source {
  QString alias; // upper-case name the query uses for it
  QString table; // table name when a table
  std::shared_ptr<const TableInfo> info;
  QVector<OutColumn> subCols; // subquery columns
  bool isSub = false;
  // The optional side of an outer join: its columns can be null whatever
  // the table declares.
  bool optional = false;
  // info must be set whenever isSub is false: colCount, colName, colType and indexOf all read it
  // directly.
  int colCount() const { return int(isSub ? subCols.size() : info->cols.size()); }
  QString colName(int i) const { return isSub ? subCols[i].name : info->cols[i]; }
  // Columns of an outer join's optional side lose notNull here, so every type derived from them
  // may be null.
  ColType colType(int i) const {
    ColType t = isSub ? subCols[i].type : info->types[i];
    if (optional)
      t.notNull = false;
    return t;
  }
  // An unquoted name on a table uses the case-insensitive TableInfo lookup. A quoted name must
  // match exactly. Subquery columns are scanned in order, case-insensitively unless quoted.
  int indexOf(const QString &c, bool quoted) const {
    if (!isSub && !quoted)
      return info->indexOf(c);
    for (int i = 0; i < colCount(); ++i)
      if (quoted ? colName(i) == c : colName(i).compare(c, Qt::CaseInsensitive) == 0)
        return i;
    return -1;
  }
};

// The sources of one query block, linked to the enclosing block's scope so a correlated subquery
// can resolve outer columns.
struct Scope {
  std::vector<Source> sources;
  const Scope *parent = nullptr;
};

ColType textType(int size = 0) {
  ColType t;
  t.kind = ColType::Text;
  t.size = size;
  return t;
}
// The defaults (0, -1) mean an unconstrained NUMBER, the same as a bare "NUMBER" in parseDeclType.
ColType numberType(int precision = 0, int scale = -1) {
  ColType t;
  t.kind = ColType::Number;
  t.precision = precision;
  t.scale = scale;
  return t;
}
ColType dateType() {
  ColType t;
  t.kind = ColType::Date;
  return t;
}
bool isTextual(const ColType &t) {
  return t.kind == ColType::Text || t.kind == ColType::Char || t.kind == ColType::Clob;
}

bool hasAggregate(const Expr &e);

class Translator {
 public:
  // maxOut_ bounds the SQLite text as floor + perChar × statement length. With floor 10000 and
  // perChar 50, a 200-character statement may grow to 20000 characters. Without limits there is no
  // bound.
  Translator(Dictionary &d, const QHash<QString, FieldType> &binds, const TranslateLimits *limits = nullptr,
             qsizetype textSize = 0, CallsOnce callsOnce = CallsOnce::Inline)
      : dict_(d), binds_(binds), limits_(limits),
        maxOut_(limits ? limits->floor + limits->perChar * textSize : std::numeric_limits<qsizetype>::max()),
        callsOnce_(callsOnce) {}

  Translation run(const Statement &st);

 private:
  Dictionary &dict_;
  const QHash<QString, FieldType> &binds_;
  const TranslateLimits *limits_;
  // The largest SQLite text, in characters, any expression may reach before watch throws
  // ORA-04031.
  qsizetype maxOut_;
  unsigned nodes_ = 0;
  CallsOnce callsOnce_;     // see translateSql
  bool inOnceCall_ = false; // translating the inside of a call made once
  bool constantCalls_ = false;
  // once_ lists the expressions made once in order of first use, so entry k (from 1) is the text
  // behind ?k. onceAt_ finds the number of a text already listed.
  QStringList once_;          // CallsOnce::Bound: the expressions made once, ?1, ?2... in the text
  QHash<QString, qsizetype> onceAt_; // each of them by its text: its number
  QSet<QString> bindsNamed_;  // the binds the text names
  // Set by condition for the top AND of a top-level WHERE. exprLogical compares against it and
  // clears it, so nested ANDs are not taken for the WHERE itself.
  const Expr *whereTop_ = nullptr; // the WHERE being translated, its parentheses taken off

 public:
  // Whether the statement holds a call of constants alone (see translateSql).
  bool constantCalls() const { return constantCalls_; }
  // The expressions made once a run (CallsOnce::Bound), each ?i in the
  // text, i from 1; and how many binds the text names besides.
  const QStringList &once() const { return once_; }
  // Counts distinct bind names: a name used twice counts once, since bindsNamed_ is a set.
  qsizetype bindsNamed() const { return bindsNamed_.size(); }

 private:

 public:
  // Every expression's text passes here: one past the bound ends the
  // translation before anything grows from it, and the halt is looked at.
  void watch(const QString &sql) {
    // The check runs on each expression's text as it is built, so an oversized translation stops
    // before its parents copy it further. e.g. a 20001-character text against a 20000 bound
    // throws.
    if (sql.size() > maxOut_) {
      OraError e(QStringLiteral("ORA-04031"), QStringLiteral("unable to allocate memory for the statement"),
                 QStringLiteral("its translation exceeds %1 characters").arg(maxOut_));
      e.detailIsOwn = true;
      throw e;
    }
    // The halt callback runs on every 256th expression (when the counter's low eight bits wrap to
    // zero), not on each one.
    if (limits_ && limits_->check && (++nodes_ & 255) == 0)
      limits_->check();
  }

 private:
  // ---- sources ----
  Source tableSource(const QString &schema, const QString &table, const QString &alias, QString *sql) {
    // Resolves a FROM table, writes its qualified, quoted SQLite name into *sql, and returns its
    // Source. Without an alias, the table name serves as the alias.
    Source s;
    s.table = table;
    s.alias = alias.isEmpty() ? table : alias;
    // An unqualified DUAL is found through the unqualified lookup, which tries temp first, and is
    // always written as temp.DUAL.
    if (schema.isEmpty() && eq(table, u"DUAL")) {
      s.info = dict_.find(QString(), table);
      *sql = QStringLiteral("temp.DUAL");
    } else {
      s.info = dict_.find(schema, table);
      if (!s.info)
        fail("ORA-00942", QStringLiteral("table or view does not exist"),
             schema.isEmpty() ? table : schema + u'.' + table);
      *sql = (eq(s.info->schema, u"temp") ? QStringLiteral("temp.") : QStringLiteral("VAZORO.")) +
             quoteIdent(s.info->name);
    }
    // "AS alias" is added only when the query gave one. Otherwise SQLite's own table name is what
    // qualified columns refer to.
    if (!alias.isEmpty())
      *sql += QStringLiteral(" AS ") + quoteIdent(alias);
    return s;
  }

  // ---- columns ----
  // "source/COLUMN" when the column belongs to this query block's own sources,
  // "" when it comes from an enclosing query (a constant here) or is unknown.
  static QString columnKey(const Scope &scope, const Expr &e) {
    // Only the last part of a qualifier is compared: "VAZORO.T" matches a source aliased or named
    // T. The key's number is the source's position, e.g. "1/NAME" for NAME of the second source,
    // so the same column written with or without a qualifier gets one key.
    const qsizetype dot = e.qual.lastIndexOf(u'.');
    const QStringView q = dot < 0 ? QStringView(e.qual) : QStringView(e.qual).mid(dot + 1);
    for (size_t i = 0; i < scope.sources.size(); ++i) {
      const Source &s = scope.sources[i];
      if (!q.isEmpty() && q.compare(s.alias, Qt::CaseInsensitive) != 0 && q.compare(s.table, Qt::CaseInsensitive) != 0)
        continue;
      const int c = s.indexOf(e.text, e.quoted);
      if (c >= 0)
        return QString::number(i) + u'/' + s.colName(c).toUpper();
    }
    return QString();
  }

  // Oracle refuses columns that are neither grouped nor inside a group
  // function; SQLite would pick a value from any row of the group.
  void checkGrouped(const ExprP &e, const Scope &scope, const QSet<QString> &groupSql, const QSet<QString> &groupCols,
                    bool hasGroupBy) {
    // Walks an expression of a grouped query and throws when a column of this block appears
    // outside both the GROUP BY and any aggregate.
    if (!e)
      return;
    switch (e->kind) {
    case Expr::Number:
    case Expr::String:
    case Expr::Null:
    case Expr::Bind:
    case Expr::Rownum:
    case Expr::Star:
    case Expr::Exists:
    case Expr::Subquery:
      return;
    // An aggregate call is accepted whole, whatever its arguments hold. MIN and MAX count as
    // aggregates only with one argument. Other functions fall through and are checked argument by
    // argument.
    case Expr::Func:
      if (hasAggregate(*e) && (eq(e->text, u"COUNT") || eq(e->text, u"SUM") || eq(e->text, u"AVG") ||
                               ((eq(e->text, u"MIN") || eq(e->text, u"MAX")) && e->args.size() == 1)))
        return;
      break;
    default:
      break;
    }
    // An expression whose translated text equals a GROUP BY expression's is grouped as a whole.
    // e.g. GROUP BY UPPER(NAME) admits UPPER(NAME) in the select list even though NAME alone is
    // not grouped.
    if (!groupSql.isEmpty() && groupSql.contains(expr(e, &scope).sql))
      return;
    if (e->kind == Expr::Column) {
      const QString key = columnKey(scope, *e);
      // An empty key is a column of an enclosing query, constant within the group, and passes.
      if (key.isEmpty() || groupCols.contains(key))
        return;
      // With a GROUP BY the column is ungrouped (ORA-00979). Without one, the query aggregates
      // into a single group and a plain column cannot join it (ORA-00937).
      if (hasGroupBy)
        fail("ORA-00979", QStringLiteral("not a GROUP BY expression"), e->text);
      fail("ORA-00937", QStringLiteral("not a single-group group function"), e->text);
    }
    for (const ExprP &a : e->args)
      checkGrouped(a, scope, groupSql, groupCols, hasGroupBy);
  }

  // Finds a column's type, searching this block's sources first and then each enclosing scope
  // outward, so the innermost match wins. A null scope, as for a column default, finds nothing.
  bool resolve(const Scope *scope, const Expr &e, ColType *type) const {
    const qsizetype dot = e.qual.lastIndexOf(u'.');
    const QStringView q = dot < 0 ? QStringView(e.qual) : QStringView(e.qual).mid(dot + 1);
    for (const Scope *sc = scope; sc; sc = sc->parent) {
      for (const Source &s : sc->sources) {
        if (!q.isEmpty()) {
          if (q.compare(s.alias, Qt::CaseInsensitive) != 0 && q.compare(s.table, Qt::CaseInsensitive) != 0)
            continue;
        }
        const int i = s.indexOf(e.text, e.quoted);
        if (i >= 0) {
          *type = s.colType(i);
          return true;
        }
      }
    }
    return false;
  }

  // The SQLite text of a column reference, with every part double-quoted.
  QString columnSql(const Expr &e) const {
    if (e.qual.isEmpty())
      return quoteIdent(e.text); // quoted: a name may be a keyword of SQLite's and not of Oracle's
    // The common case, a simple qualifier and names without quotes, is built in one concatenation:
    // T and NAME give "T"."NAME".
    if (!e.qual.contains(u'.') && !e.qual.contains(u'"') && !e.text.contains(u'"'))
      return u'"' + e.qual + QStringLiteral("\".\"") + e.text + u'"'; // one allocation: this runs for every column
    QString out;
    {
      if (!e.qual.contains(u'.')) {
        out = quoteIdent(e.qual) + u'.';
      } else {
        // "VAZORO.T" keeps its schema (VAZORO."T"."COL"). Any other dotted qualifier keeps only
        // its last part.
        const QStringList parts = e.qual.split(u'.');
        if (parts.size() == 2 && parts[0].compare(QStringLiteral("VAZORO"), Qt::CaseInsensitive) == 0)
          out = QStringLiteral("VAZORO.") + quoteIdent(parts[1]) + u'.';
        else
          out = quoteIdent(parts.last()) + u'.';
      }
    }
    return out + quoteIdent(e.text); // quoted: a name may be a keyword of SQLite's and not of Oracle's
  }

  // ---- expressions ----
  Tx numeric(Tx x) {
    // Text-typed values, and literal text or text binds of unknown type, pass through voke_num
    // before arithmetic: -'5' becomes (-voke_num('5')). Numbers and dates pass as they are.
    if (isTextual(x.type) || (x.type.kind == ColType::Unknown && x.literalText))
      x.sql = QStringLiteral("voke_num(") + x.sql + u')';
    return x;
  }
  // The other side of a comparison with a date is converted to a date.
  void harmonize(Tx &a, Tx &b) {
    // Converts one side of a comparison to the other's type. Dates win over numbers, checked in
    // that order: DT = '01/02/2020' wraps the literal in voke_implicit_date, and NR = '5' wraps
    // '5' in voke_num. Only one of the first four cases applies.
    auto isDate = [](const Tx &x) { return x.type.kind == ColType::Date; };
    auto textish = [](const Tx &x) { return isTextual(x.type) || x.literalText; };
    auto isNum = [](const Tx &x) { return x.type.kind == ColType::Number; };
    if (isDate(a) && textish(b))
      b.sql = QStringLiteral("voke_implicit_date(") + b.sql + u')';
    else if (isDate(b) && textish(a))
      a.sql = QStringLiteral("voke_implicit_date(") + a.sql + u')';
    else if (isNum(a) && (b.literalText || isTextual(b.type)))
      b.sql = QStringLiteral("voke_num(") + b.sql + u')'; // Oracle turns the text into a number
    else if (isNum(b) && (a.literalText || isTextual(a.type)))
      a.sql = QStringLiteral("voke_num(") + a.sql + u')';
    // A CHAR column holds its value without the padding: compare the text the same way.
    auto isCharColumn = [](const Tx &x) { return x.type.kind == ColType::Char && !x.literalText; };
    // This second step is independent of the first. Only a Char-typed value that is not itself a
    // literal counts as a CHAR column, since string literals are typed Char too. CD = 'A  ' turns
    // the literal into voke_rtrim('A  ').
    if (isCharColumn(a) && b.literalText)
      b.sql = QStringLiteral("voke_rtrim(") + b.sql + u')';
    else if (isCharColumn(b) && a.literalText)
      a.sql = QStringLiteral("voke_rtrim(") + a.sql + u')';
  }
  // Dates and numbers are turned into text by the engine's functions. Everything else is assumed
  // to be text already.
  QString asText(const Tx &x) {
    if (x.type.kind == ColType::Date)
      return QStringLiteral("voke_datetext(") + x.sql + u')';
    if (x.type.kind == ColType::Number)
      return QStringLiteral("voke_text(") + x.sql + u')';
    return x.sql;
  }

  // Terms joined by sep in groups of at most fan, each group wrapped in
  // open...close: SQLite's expression tree is as deep as a flat chain, and
  // a function takes at most 127 arguments.
  static QString joinGrouped(QStringList terms, const QString &sep, const QString &open, int fan) {
    // e.g. 300 terms with fan 100 become three groups of 100, then those three are joined under
    // one more open...close. open must end in its own opening parenthesis, since only ')' is
    // appended.
    while (terms.size() > fan) {
      QStringList groups;
      for (qsizetype i = 0; i < terms.size(); i += fan)
        groups << open + terms.mid(i, fan).join(sep) + u')';
      terms = std::move(groups);
    }
    return open + terms.join(sep) + u')';
  }

  // The type of a value chosen among several results (CASE, DECODE, NVL...). The first result that
  // is not the literal NULL gives the kind, and textual results give the largest size. THEN 'AB'
  // ELSE 'ABCDE' gives Text of 5. All-NULL results leave the default type.
  ColType mergeTypes(const std::vector<Tx> &results) {
    ColType t;
    int size = 0;
    for (const Tx &r : results) {
      if (eq(r.sql, u"NULL"))
        continue;
      if (t.kind == ColType::Unknown)
        t = r.type;
      if (isTextual(r.type))
        size = qMax(size, r.type.size);
    }
    // A CHAR result becomes plain text, and the merged value is never declared not-null, since any
    // branch may be null.
    if (t.kind == ColType::Char)
      t.kind = ColType::Text;
    if (isTextual(t))
      t.size = size;
    t.notNull = false;
    return t;
  }

  // One function call being translated, with the engine's name of its family.
  struct FuncCall {
    // e refers to the call node, which must outlive the FuncCall.
    const Expr &e;
    const Scope *scope;
    const char *sqlName;
    int count() const { return int(e.args.size()); }
    // Each call translates the argument anew, so a handler translates each argument once and keeps
    // the result.
    Tx arg(Translator *t, int i) const { return t->expr(e.args[size_t(i)], scope); }
  };
  struct FuncSpec;
  static const QHash<QString, FuncSpec> &functions();
  std::vector<Tx> args(const FuncCall &c);
  QStringList alikeArgs(const FuncCall &c, std::vector<Tx> *a);
  QString asDate(const Tx &x);
  Tx fnSysdate(const FuncCall &c);
  Tx fnAggregate(const FuncCall &c);
  Tx fnCoalesce(const FuncCall &c);
  Tx fnNvl2(const FuncCall &c);
  Tx fnGreatestLeast(const FuncCall &c);
  Tx fnDecode(const FuncCall &c);
  Tx fnToDate(const FuncCall &c);
  Tx fnToChar(const FuncCall &c);
  Tx fnToNumber(const FuncCall &c);
  Tx fnTruncRound(const FuncCall &c);
  Tx fnAddMonths(const FuncCall &c);
  Tx fnLastDay(const FuncCall &c);
  Tx fnMonthsBetween(const FuncCall &c);
  Tx fnText(const FuncCall &c);
  Tx fnInstr(const FuncCall &c);
  Tx fnTextToNumber(const FuncCall &c);
  Tx fnNumeric(const FuncCall &c);

  Tx exprNumber(const Expr &e, const Scope *scope);
  Tx exprString(const Expr &e, const Scope *scope);
  Tx exprNull(const Expr &e, const Scope *scope);
  Tx exprBind(const Expr &e, const Scope *scope);
  Tx exprColumn(const Expr &e, const Scope *scope);
  Tx exprStar(const Expr &e, const Scope *scope);
  Tx exprRownum(const Expr &e, const Scope *scope);
  Tx exprParen(const Expr &e, const Scope *scope);
  Tx exprUnary(const Expr &e, const Scope *scope);
  Tx exprBinary(const Expr &e, const Scope *scope);
  Tx exprCompare(const Expr &e, const Scope *scope);
  Tx exprLogical(const Expr &e, const Scope *scope);
  Tx exprNot(const Expr &e, const Scope *scope);
  Tx exprBetween(const Expr &e, const Scope *scope);
  Tx exprIn(const Expr &e, const Scope *scope);
  Tx exprIsNull(const Expr &e, const Scope *scope);
  Tx exprLike(const Expr &e, const Scope *scope);
  Tx exprExists(const Expr &e, const Scope *scope);
  Tx exprSubquery(const Expr &e, const Scope *scope);
  Tx exprCase(const Expr &e, const Scope *scope);
  Tx exprCast(const Expr &e, const Scope *scope);
  Tx exprExtract(const Expr &e, const Scope *scope);
  Tx func(const Expr &e, const Scope *scope);
  Tx expr(const ExprP &e, const Scope *scope);
  Tx exprOf(const Expr &e, const Scope *scope);
  Tx condition(const ExprP &where, const Scope *scope);
  Tx testedOnce(const ExprP &term, const Scope *scope);
  QString madeOnceSql(QString sql);
  QStringList madeOnceRuns(QStringList terms, const std::vector<bool> &once, const QString &sep);
  QString exprList(const std::vector<ExprP> &list, const Scope *scope) {
    QStringList parts;
    for (const ExprP &x : list)
      parts << expr(x, scope).sql;
    return parts.join(QStringLiteral(", "));
  }

 public:
  QString defaultSql(const ExprP &e) { return expr(e, nullptr).sql; }
  // ---- queries ----
  QString select(const Select &s, const Scope *parent, QVector<OutColumn> *cols);

 private:
  QString core(const Select &s, const Scope *parent, QVector<OutColumn> *cols, bool member);
  QString orderBy(const Select &s, const Scope *scope);
  ExprP stripRownum(const ExprP &w, qint64 *limit);
};

bool constantExpr(const Expr &x);
bool holdsCall(const Expr &x);
// A call whose value is the same for every row of a run: a function that is
// neither an aggregate nor SYSDATE, of literals, binds and such calls alone
// (through any operators).
bool constantCall(const Expr &e) {
  // Decided by name alone: any other function qualifies as long as every argument is constant.
  if (eq(e.text, u"SYSDATE") || eq(e.text, u"COUNT") || eq(e.text, u"SUM") || eq(e.text, u"AVG") ||
      eq(e.text, u"MIN") || eq(e.text, u"MAX"))
    return false;
  for (const ExprP &a : e.args)
    if (a && !constantExpr(*a))
      return false;
  return true;
}

// A value the same for every row of a run: literals, binds and calls of
// constants, through any operators.
bool constantExpr(const Expr &x) {
  // Whether a value is constant, judged by kind; unlisted kinds are judged by their children.
  switch (x.kind) {
  case Expr::Number:
  case Expr::String:
  case Expr::Null:
  case Expr::Bind:
    return true;
  case Expr::Column:
  case Expr::Star:
  case Expr::Rownum:
  case Expr::Subquery:
  case Expr::Exists:
    return false;
  case Expr::Func:
    return constantCall(x);
  default:
    // Any other node with a subquery, such as IN (SELECT ...), depends on that subquery's rows and
    // is not constant.
    if (x.sub)
      return false;
    break;
  }
  for (const ExprP &a : x.args)
    if (a && !constantExpr(*a))
      return false;
  return true;
}

// Looks through operands at any depth, but not into subqueries, which args does not hold.
bool holdsCall(const Expr &x) {
  if (x.kind == Expr::Func)
    return true;
  for (const ExprP &a : x.args)
    if (a && holdsCall(*a))
      return true;
  return false;
}

// An expression made once a run past the bound (CallsOnce::Bound): a value
// of constants alone that holds a call, and a single value (not a list).
bool madeOnce(const Expr &x) {
  // e.g. UPPER(:X) || 'A' qualifies. :X + 1 holds no call, and SYSDATE + 1 is not constant. A
  // parenthesized list such as (1, 2) of an IN is refused because it is not a single value.
  return !(x.kind == Expr::Paren && x.args.size() != 1) && holdsCall(x) && constantExpr(x);
}

// Strips single-operand parentheses only. A list (a, b) is returned as is.
const Expr *unparenthesized(const Expr *x) {
  while (x->kind == Expr::Paren && x->args.size() == 1)
    x = x->args[0].get();
  return x;
}

// Whether an aggregate call appears anywhere in the expression's operands. MIN and MAX count only
// with one argument.
bool hasAggregate(const Expr &e) {
  if (e.kind == Expr::Func && (eq(e.text, u"COUNT") || eq(e.text, u"SUM") || eq(e.text, u"AVG") ||
                               ((eq(e.text, u"MIN") || eq(e.text, u"MAX")) && e.args.size() == 1)))
    return true;
  for (const ExprP &a : e.args)
    if (a && hasAggregate(*a))
      return true;
  return false; // subqueries aggregate on their own
}

// Removes ROWNUM comparisons from a WHERE and folds them into *limit, the row count the block may
// return. Only AND chains are searched; ROWNUM under an OR stays and is translated as a row
// number. The tree is shared, so changed nodes are copies.
ExprP Translator::stripRownum(const ExprP &w, qint64 *limit) {
  if (!w)
    return w;
  if (w->kind == Expr::And) {
    std::vector<ExprP> kept;
    bool changed = false;
    for (const ExprP &a : w->args) {
      ExprP x = stripRownum(a, limit);
      // A term changed when stripping returned a different pointer, either null or a rebuilt AND.
      changed = changed || x != a;
      if (x)
        kept.push_back(std::move(x));
    }
    if (!changed)
      return w;
    // Every term removed leaves no WHERE at all (nullptr). A single survivor replaces the AND.
    if (kept.size() <= 1)
      return kept.empty() ? nullptr : kept[0];
    // The AND node is copied, so the parsed statement, which may be translated again, keeps its
    // ROWNUM terms.
    auto e = std::make_shared<Expr>(*w);
    e->args = std::move(kept);
    return e;
  }
  if (w->kind == Expr::Compare) {
    const ExprP &a = w->args[0], &b = w->args[1];
    const bool left = a->kind == Expr::Rownum, right = b->kind == Expr::Rownum;
    if (left || right) {
      const ExprP &v = left ? b : a;
      // Only a numeric literal can be compared with ROWNUM here. Anything else is reported as
      // unimplemented (ORA-03001).
      if (v->kind != Expr::Number)
        unimplemented(QStringLiteral("ROWNUM"));
      const double n = v->text.toDouble();
      QString op = w->text;
      // The comparison is mirrored, so 5 > ROWNUM is handled as ROWNUM < 5, which gives limit
      // ceil(5) - 1 = 4.
      if (right) // n op ROWNUM → ROWNUM op' n
        op = eq(op, u"<")    ? QStringLiteral(">")
             : eq(op, u">")  ? QStringLiteral("<")
             : eq(op, u"<=") ? QStringLiteral(">=")
             : eq(op, u">=") ? QStringLiteral("<=")
                             : op;
      // ROWNUM <= 10 gives 10. ROWNUM < 1 gives 0 (no row). ROWNUM > 0 and ROWNUM >= 1 always hold
      // and give no limit, while ROWNUM > 1 gives 0. ROWNUM <> 3 stops after row 2, giving 2.
      qint64 lim = -1; // -1: no limit from this term
      if (eq(op, u"="))
        lim = n == 1 ? 1 : 0; // ROWNUM = 2 never holds: the first row would have to pass first
      else if (eq(op, u"<="))
        lim = n < 1 ? 0 : qint64(std::floor(n));
      else if (eq(op, u"<"))
        lim = n <= 1 ? 0 : qint64(std::ceil(n)) - 1;
      else if (eq(op, u">"))
        lim = n < 1 ? -1 : 0;
      else if (eq(op, u">="))
        lim = n <= 1 ? -1 : 0;
      else if (eq(op, u"<>"))
        lim = n == 1 ? 0 : (n > 1 ? qint64(std::ceil(n)) - 1 : -1);
      // Several terms keep the smallest limit: ROWNUM <= 10 AND ROWNUM < 5 gives 4. A term with -1
      // leaves the limit as it was.
      if (lim >= 0)
        *limit = *limit < 0 ? lim : qMin(*limit, lim);
      return nullptr;
    }
  }
  return w;
}

// One function per kind of node; each returns the SQLite text and the type
// Oracle would give the value.
Tx Translator::expr(const ExprP &ep, const Scope *scope) {
  // The largest expression of constants alone around a call, as a parameter
  // whose value is made before the statement runs: a constant to SQLite
  // wherever it stands (a condition it tests once before its loop, a HAVING
  // term it moves there, a value in the select list, an ON, an ORDER BY, a
  // CASE, a subquery run for each row), as the same expression is under
  // SQLite's factoring of constants.
  if (callsOnce_ == CallsOnce::Bound && !inOnceCall_ && madeOnce(*ep)) {
    // From here the whole expression is one value. inOnceCall_ keeps its inner calls from becoming
    // parameters or subqueries of their own, and the text becomes a single ?N through madeOnceSql.
    constantCalls_ = true;
    inOnceCall_ = true;
    Tx r = exprOf(*ep, scope);
    inOnceCall_ = false;
    r.sql = madeOnceSql(std::move(r.sql));
    return r;
  }
  // A call of constants alone, as a one-row subquery of its own: SQLite runs
  // one that refers to nothing outside it once a run, and keeps its value.
  // Without that, only whether there is one is told.
  if (!inOnceCall_ && ep->kind == Expr::Func && (callsOnce_ == CallsOnce::Subqueries || !constantCalls_) &&
      constantCall(*ep)) {
    // Recorded in every mode. Outside Subqueries mode this branch is entered only until the first
    // such call has been seen, since only whether there is one matters there.
    constantCalls_ = true;
    if (callsOnce_ == CallsOnce::Subqueries) {
      inOnceCall_ = true;
      Tx r = exprOf(*ep, scope);
      inOnceCall_ = false;
      // A scalar subquery referring to nothing outside: SQLite computes it once per run. The
      // call's own arguments were translated with inOnceCall_ set, so they are not wrapped again.
      r.sql = QStringLiteral("(SELECT ") + r.sql + u')';
      watch(r.sql);
      return r;
    }
  }
  // Every node's text passes watch, so the size bound and the halt check follow the translation
  // node by node.
  Tx r = exprOf(*ep, scope);
  watch(r.sql);
  return r;
}

// A WHERE's terms of constants alone (a condition on calls of constants)
// SQLite tests once, before its loop, with or without its factoring of
// constants; a call in them written as a subquery would make the term one
// it tests on every row. So they are written as they are, where that loop
// runs once a run: in a query that sees no other's columns (a subquery that
// may, run again for each row outside it, keeps its calls made once).
Tx Translator::condition(const ExprP &where, const Scope *scope) {
  // Only a top-level query in Subqueries mode is handled here. A correlated subquery's WHERE, or
  // another mode, takes the plain path.
  if (scope->parent || callsOnce_ != CallsOnce::Subqueries)
    return expr(where, scope);
  const Expr *top = unparenthesized(where.get());
  // A WHERE that is entirely constant and not an AND, e.g. UPPER(:A) = 'X', is written as is,
  // without subquery wrapping, and SQLite tests it once.
  if (top->kind != Expr::And && constantExpr(*top))
    return testedOnce(where, scope);
  // For an AND, exprLogical recognizes the WHERE's own top node through whereTop_. The previous
  // value is restored afterwards, so nested translations leave it intact.
  const Expr *outer = std::exchange(whereTop_, top);
  Tx r = expr(where, scope);
  whereTop_ = outer;
  return r;
}

Tx Translator::testedOnce(const ExprP &term, const Scope *scope) {
  // The old flag is restored rather than cleared, so a term inside a call already made once stays
  // inside it.
  const bool outer = std::exchange(inOnceCall_, true);
  Tx r = expr(term, scope);
  inOnceCall_ = outer;
  return r;
}

// Dispatches a node to its translator by kind. Each returns SQLite text and the Oracle type of the
// value.
Tx Translator::exprOf(const Expr &e, const Scope *scope) {
  switch (e.kind) {
  case Expr::Number:
    return exprNumber(e, scope);
  case Expr::String:
    return exprString(e, scope);
  case Expr::Null:
    return exprNull(e, scope);
  case Expr::Bind:
    return exprBind(e, scope);
  case Expr::Column:
    return exprColumn(e, scope);
  case Expr::Star:
    return exprStar(e, scope);
  case Expr::Rownum:
    return exprRownum(e, scope);
  case Expr::Paren:
    return exprParen(e, scope);
  case Expr::Unary:
    return exprUnary(e, scope);
  case Expr::Binary:
    return exprBinary(e, scope);
  case Expr::Compare:
    return exprCompare(e, scope);
  case Expr::And:
  case Expr::Or:
    return exprLogical(e, scope);
  case Expr::Not:
    return exprNot(e, scope);
  case Expr::Between:
    return exprBetween(e, scope);
  case Expr::In:
    return exprIn(e, scope);
  case Expr::IsNull:
    return exprIsNull(e, scope);
  case Expr::Like:
    return exprLike(e, scope);
  case Expr::Exists:
    return exprExists(e, scope);
  case Expr::Subquery:
    return exprSubquery(e, scope);
  case Expr::Case:
    return exprCase(e, scope);
  case Expr::Cast:
    return exprCast(e, scope);
  case Expr::Extract:
    return exprExtract(e, scope);
  case Expr::Func:
    return func(e, scope);
  }
  return Tx();
}

Tx Translator::exprNumber(const Expr &e, const Scope *) {
  Tx r;
  r.sql = e.text;
  r.type = numberType();
  return r;
}

Tx Translator::exprString(const Expr &e, const Scope *) {
  Tx r;
  // A string literal is typed CHAR of its own length ('ABC' is Char of 3) and marked literalText,
  // so comparisons may convert it to a date or number.
  r.sql = quoteLiteral(e.text);
  r.type = textType(int(e.text.size()));
  r.type.kind = ColType::Char;
  r.literalText = true;
  return r;
}

Tx Translator::exprNull(const Expr &, const Scope *) {
  Tx r;
  r.sql = QStringLiteral("NULL");
  return r;
}

Tx Translator::exprBind(const Expr &e, const Scope *) {
  Tx r;
  // Binds stay named parameters (:NAME) for SQLite. Each distinct name is recorded for the
  // numbering of parameters made once (see translateSql).
  r.sql = u':' + e.text;
  bindsNamed_.insert(e.text);
  const auto it = binds_.constFind(e.text);
  // A bind with no declared type is treated as text, and so may be converted like a literal.
  const FieldType ft = it == binds_.constEnd() ? FieldType::String : it.value();
  switch (ft) {
  case FieldType::Date:
  case FieldType::DateTime:
  case FieldType::Timestamp:
    r.type = dateType();
    break;
  case FieldType::Integer:
  case FieldType::LargeInt:
  case FieldType::Float:
  case FieldType::Decimal:
  case FieldType::Boolean:
    r.type = numberType();
    break;
  case FieldType::Blob:
    r.type.kind = ColType::Blob;
    break;
  default:
    r.type = textType();
    r.literalText = true;
  }
  return r;
}

Tx Translator::exprColumn(const Expr &e, const Scope *scope) {
  Tx r;
  // An unqualified name found in no scope is refused at once with ORA-00904.
  if (!resolve(scope, e, &r.type) && e.qual.isEmpty()) {
    // Not a column of any source: Oracle's pseudo-columns and bare names.
    invalidIdentifier(e.text);
  }
  // A qualified name that was not found still has type Unknown. Looking it up again tells it apart
  // from a found column of Unknown type (a view's untyped column), so only the missing one is
  // refused, reported as QUAL.NAME.
  if (r.type.kind == ColType::Unknown && !e.qual.isEmpty()) {
    ColType t;
    if (!resolve(scope, e, &t))
      invalidIdentifier(e.qual + u'.' + e.text);
  }
  r.sql = columnSql(e);
  return r;
}

Tx Translator::exprStar(const Expr &, const Scope *) {
  Tx r;
  r.sql = QStringLiteral("*");
  return r;
}

Tx Translator::exprRownum(const Expr &, const Scope *) {
  Tx r;
  // Reached only where stripRownum left ROWNUM in place, e.g. in the select list or under an OR.
  // It numbers rows in the order SQLite produces them.
  r.sql = QStringLiteral("row_number() OVER ()");
  r.type = numberType();
  return r;
}

Tx Translator::exprParen(const Expr &e, const Scope *scope) {
  Tx r;
  // A single operand keeps its type inside the parentheses. Several operands form a value list,
  // such as the right side of an IN, with no type.
  if (e.args.size() == 1) {
    r = expr(e.args[0], scope);
    r.sql = u'(' + r.sql + u')';
    return r;
  }
  r.sql = u'(' + exprList(e.args, scope) + u')';
  return r;
}

Tx Translator::exprUnary(const Expr &e, const Scope *scope) {
  Tx r;
  Tx a = numeric(expr(e.args[0], scope));
  r.sql = QStringLiteral("(-") + a.sql + u')';
  r.type = numberType();
  return r;
}

// A chain of one precedence, left to right. It is written flat (a + b - c),
// not one parenthesis per operator: SQLite's parser stack holds about a
// hundred open parentheses.
Tx Translator::exprBinary(const Expr &e, const Scope *scope) {
  // Translates a flat chain of operators of one precedence, accumulating the text in acc.
  const qsizetype n = qsizetype(e.args.size());
  // ops holds the operator before each later operand: a + b - c has ops "+-", so opBefore(1) is
  // '+' and opBefore(2) is '-'. When ops is shorter, the node's own operator is used, with ||
  // standing as '|'.
  const auto opBefore = [&](qsizetype i) -> QChar {
    return e.ops.size() >= i ? e.ops.at(i - 1) : eq(e.text, u"||") ? QChar(u'|') : e.text.at(0);
  };
  // Past this many operands a run of + and - of numbers goes on in groups of
  // its own (a - (b - c + d)): SQLite refuses an expression tree deeper than
  // 1,000.
  constexpr int kRun = 256;
  Tx acc = expr(e.args[0], scope);
  int run = 0;
  QString group; // the open group, its operator and length
  QChar groupOp;
  int groupRun = 0;
  const auto closeGroup = [&] {
    if (group.isEmpty())
      return;
    acc.sql += u' ' + QString(groupOp) + QStringLiteral(" (") + group + u')';
    group.clear();
  };
  for (qsizetype i = 1; i < n;) {
    const QChar op = opBefore(i);
    // A run of || operands becomes one voke_concat call over all of them, numbers and dates turned
    // to text. Its width sums the parts (text size, 10 for a date, 40 otherwise), capped at 4000:
    // 'AB' || NR is Text of 42.
    if (op == u'|') {
      closeGroup();
      QStringList sqls{asText(acc)};
      int size = isTextual(acc.type) ? acc.type.size : acc.type.kind == ColType::Date ? 10 : 40;
      for (; i < n && opBefore(i) == u'|'; ++i) {
        const Tx x = expr(e.args[i], scope);
        sqls << asText(x);
        size += isTextual(x.type) ? x.type.size : x.type.kind == ColType::Date ? 10 : 40;
      }
      acc = Tx();
      // Up to 100 values per voke_concat, nested when longer, since a function takes at most 127
      // arguments.
      acc.sql = joinGrouped(sqls, QStringLiteral(", "), QStringLiteral("voke_concat("), 100);
      acc.type = textType(qMin(size, 4000));
      run = 0;
      continue;
    }
    Tx b = expr(e.args[i++], scope);
    const bool da = acc.type.kind == ColType::Date, db = b.type.kind == ColType::Date;
    // After 256 plain operators, further + and - of non-date operands go into a parenthesized
    // group. With groupOp '-', "- x + y" becomes "- (x - y)", the same value as acc - x + y.
    if ((op == u'+' || op == u'-') && !db && (run >= kRun || !group.isEmpty())) {
      // A group is also closed after 256 operands, and a new one begins.
      if (groupRun >= kRun)
        closeGroup();
      if (group.isEmpty()) {
        group = numeric(b).sql;
        groupOp = op;
        groupRun = 1;
      } else {
        const bool same = op == groupOp; // inside a group after '-' the signs turn
        group += (same ? QStringLiteral(" + ") : QStringLiteral(" - ")) + numeric(b).sql;
        ++groupRun;
      }
      acc.type = da ? dateType() : numberType(); // a date moved by a number stays a date
      continue;
    }
    closeGroup();
    ++run;
    if (op == u'+') {
      if (da && db)
        fail("ORA-00975", QStringLiteral("date + date not allowed"));
      acc.sql = (da ? acc.sql : numeric(acc).sql) + QStringLiteral(" + ") + (db ? b.sql : numeric(b).sql);
      acc.type = (da || db) ? dateType() : numberType();
    } else if (op == u'-') {
      // A number minus a date is refused. A date minus a number is a date, and a date minus a date
      // is a number of days.
      if (db && !da)
        fail("ORA-00932", QStringLiteral("inconsistent datatypes: expected DATE got NUMBER"));
      acc.sql = (da ? acc.sql : numeric(acc).sql) + QStringLiteral(" - ") + (db ? b.sql : numeric(b).sql);
      if (da && db) // whole seconds apart, as DATE values are
        acc.sql = QStringLiteral("round((") + acc.sql + QStringLiteral(") * 86400) / 86400.0");
      acc.type = da && !db ? dateType() : numberType();
    } else if (op == u'*') {
      if (da || db)
        fail("ORA-00932", QStringLiteral("inconsistent datatypes: expected NUMBER got DATE"));
      acc.sql = numeric(acc).sql + QStringLiteral(" * ") + numeric(b).sql;
      acc.type = numberType();
    } else {
      if (da || db)
        fail("ORA-00932", QStringLiteral("inconsistent datatypes: expected NUMBER got DATE"));
      // Division goes through voke_div rather than SQLite's '/'.
      acc.sql = QStringLiteral("voke_div(") + numeric(acc).sql + QStringLiteral(", ") + numeric(b).sql + u')';
      acc.type = numberType();
    }
    // The result of arithmetic is never literal text, so it is not converted implicitly later.
    acc.literalText = false;
  }
  closeGroup();
  acc.literalText = false;
  // The whole chain gets one pair of parentheses, not one per operator.
  acc.sql = u'(' + acc.sql + u')';
  return acc;
}

Tx Translator::exprCompare(const Expr &e, const Scope *scope) {
  Tx r;
  // Both sides are translated first and then harmonized, so '5' compared with a number becomes
  // voke_num('5'). The operator is written as parsed, and the truth value is typed as a number.
  Tx a = expr(e.args[0], scope), b = expr(e.args[1], scope);
  harmonize(a, b);
  r.sql = u'(' + a.sql + u' ' + e.text + u' ' + b.sql + u')';
  r.type = numberType();
  return r;
}

namespace {
// The terms of an AND, through any parentheses: SQLite takes them apart so.
void andTerms(const Expr &e, std::vector<const ExprP *> *out) {
  for (const ExprP &a : e.args) {
    const Expr *x = a.get();
    while (x->kind == Expr::Paren && x->args.size() == 1)
      x = x->args[0].get();
    if (x->kind == Expr::And)
      andTerms(*x, out);
    else
      out->push_back(&a);
  }
}

// How well an index may serve a term: 0 a column equal to something (=, IN,
// IS NULL), 1 a column in a range (<, BETWEEN, LIKE...), 2 nothing.
int indexRank(const Expr &term) {
  const auto bare = [](const ExprP &p) {
    const Expr *x = p.get();
    while (x->kind == Expr::Paren && x->args.size() == 1)
      x = x->args[0].get();
    return x;
  };
  const Expr *t = &term;
  while (t->kind == Expr::Paren && t->args.size() == 1)
    t = t->args[0].get();
  const auto isCol = [&](size_t i) { return t->args.size() > i && bare(t->args[i])->kind == Expr::Column; };
  switch (t->kind) {
  case Expr::Compare:
    if (!isCol(0) && !isCol(1))
      return 2;
    // A = 1 and 1 = A rank 0. A > 1 ranks 1. A <> 1 ranks 2, as do its spellings != and ^=.
    return t->text == u"=" ? 0 : (t->text == u"<>" || t->text == u"!=" || t->text == u"^=") ? 2 : 1;
  case Expr::In:
    return isCol(0) && !t->negated ? 0 : 2;
  case Expr::IsNull:
    // IS NULL ranks as an equality (0) and IS NOT NULL as a range (1). A NOT IN, NOT BETWEEN or
    // NOT LIKE ranks 2.
    return isCol(0) ? (t->negated ? 1 : 0) : 2;
  case Expr::Between:
  case Expr::Like:
    return isCol(0) && !t->negated ? 1 : 2;
  default:
    return 2;
  }
}
} // namespace

// A run of terms made once a run (CallsOnce::Bound) is made as one value:
// SQLite would code each of them on every row it tests them on, a parameter
// as much as a call, without its factoring of constants, which under the
// bound makes such a run (its terms next to one another) once.
QStringList Translator::madeOnceRuns(QStringList terms, const std::vector<bool> &once, const QString &sep) {
  // Terms [A, B*, C*, D], where * is made once, become [A, ?k, D], with ?k standing for (B AND C)
  // (or OR, by sep). Runs are joined in groups of 64 parentheses.
  QStringList out;
  for (qsizetype i = 0; i < terms.size();) {
    if (!once[size_t(i)]) {
      out << std::move(terms[i++]);
      continue;
    }
    QStringList run;
    for (; i < terms.size() && once[size_t(i)]; ++i)
      run << std::move(terms[i]);
    out << madeOnceSql(joinGrouped(std::move(run), sep, QStringLiteral("("), 64));
  }
  return out;
}

// The same expression written twice (a select item and its ORDER BY or
// GROUP BY) is one parameter: SQLite matches the two as it does the
// expressions under the bound.
QString Translator::madeOnceSql(QString sql) {
  // The first sight of a text appends it to once_ and gives it once_.size() as its number,
  // counting from 1. The same text again returns the same ?N: "UPPER(:X)" written twice is ?1 both
  // times.
  qsizetype &at = onceAt_[sql];
  if (at == 0) {
    once_ << std::move(sql);
    at = once_.size();
  }
  return QStringLiteral("?%1").arg(at);
}

Tx Translator::exprLogical(const Expr &e, const Scope *scope) {
  Tx r;
  r.type = numberType();
  constexpr int kFan = 64;
  // Inside a call made once, the whole call is already one parameter, so its inner terms are not
  // numbered separately.
  const bool bound = callsOnce_ == CallsOnce::Bound && !inOnceCall_;
  if (e.kind == Expr::Or) {
    const QString sep = QStringLiteral(" OR ");
    QStringList terms;
    std::vector<bool> once;
    for (const ExprP &a : e.args) {
      // An OR keeps its terms in place; terms made once are translated whole and then merged into
      // runs.
      once.push_back(bound && madeOnce(*a));
      terms << (once.back() ? testedOnce(a, scope) : expr(a, scope)).sql;
    }
    r.sql = joinGrouped(bound ? madeOnceRuns(std::move(terms), once, sep) : terms, sep, QStringLiteral("("), kFan);
    return r;
  }
  const QString sep = QStringLiteral(" AND ");
  std::vector<const ExprP *> parts;
  andTerms(e, &parts);
  constexpr int kInSight = 200; // see below
  // A WHERE's own terms of constants are tested once (see condition).
  const bool where = &e == whereTop_;
  // Cleared at once, so an AND nested inside (an OR, a subquery) is not treated as the WHERE's
  // top.
  whereTop_ = nullptr;
  QStringList terms;
  std::vector<bool> constant(parts.size()), once(parts.size());
  for (size_t i = 0; i < parts.size(); ++i) {
    // Constant terms are tracked for a WHERE's top AND and for any chain longer than 200 terms,
    // which is regrouped below.
    constant[i] = (where || parts.size() > size_t(kInSight)) && constantExpr(**parts[i]);
    once[i] = bound && madeOnce(**parts[i]);
    // Constant WHERE terms and terms made once are translated under testedOnce, so their calls
    // stay inline rather than becoming subqueries or separate parameters.
    terms << ((where && constant[i]) || once[i] ? testedOnce(*parts[i], scope) : expr(*parts[i], scope)).sql;
  }
  // Runs are merged only when the chain is short enough to stay whole. Regrouping below needs
  // terms to stay one per part, indexed like parts, constant and seen.
  if (bound && terms.size() <= kInSight)
    terms = madeOnceRuns(std::move(terms), once, sep);
  // SQLite takes a condition on a view or subquery apart at every AND,
  // through any parentheses, and ANDs the pieces one after another into the
  // view's own WHERE: a long chain would become as deep as it is long there.
  // Up to kInSight terms stay as they are, all in sight of the planner; past
  // that, those an index may serve (equalities first) stay in sight and the
  // rest go in one group a unary plus keeps whole, of the same value, NULL
  // included; the terms of constants alone in a group of their own, still
  // one SQLite tests once before its loop, not on each row beside the others.
  if (terms.size() > kInSight) {
    std::vector<int> order;
    std::vector<int> rank(parts.size());
    QStringList constants;
    for (size_t i = 0; i < parts.size(); ++i) {
      if (constant[i]) {
        constants << terms[qsizetype(i)];
        continue;
      }
      order.push_back(int(i));
      rank[i] = indexRank(**parts[i]);
    }
    // Ordered by rank, equalities first. The stable sort keeps the written order among equal
    // ranks.
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) { return rank[size_t(x)] < rank[size_t(y)]; });
    // One slot is kept for the group of other terms and one for the constants' group, if any, so
    // the result has at most 200 terms. 500 terms with 10 constants keep 198 in sight, 292 in one
    // group, and the constants in another.
    const size_t room = size_t(kInSight - 1 - (constants.isEmpty() ? 0 : 1));
    std::vector<bool> seen(parts.size(), false);
    for (size_t k = 0; k < room && k < order.size(); ++k)
      seen[size_t(order[k])] = true;
    QStringList inSight, rest;
    // Terms in sight stay in their written order. Rank only chooses which ones stay.
    for (qsizetype i = 0; i < terms.size(); ++i)
      if (!constant[size_t(i)])
        (seen[size_t(i)] ? inSight : rest) << terms[i];
    if (!rest.isEmpty())
      inSight << u'+' + joinGrouped(std::move(rest), sep, QStringLiteral("("), kFan);
    if (!constants.isEmpty()) {
      QString group = joinGrouped(std::move(constants), sep, QStringLiteral("("), kFan);
      // Under the bound, if any term was made once, the whole constants' group becomes one
      // parameter. Otherwise it is held whole by a unary plus.
      inSight << (bound && std::find(once.begin(), once.end(), true) != once.end() ? madeOnceSql(std::move(group))
                                                                                    : u'+' + group);
    }
    terms = std::move(inSight);
  }
  r.sql = joinGrouped(terms, sep, QStringLiteral("("), kFan);
  return r;
}

Tx Translator::exprNot(const Expr &e, const Scope *scope) {
  Tx r;
  r.sql = QStringLiteral("(NOT ") + expr(e.args[0], scope).sql + u')';
  r.type = numberType();
  return r;
}

Tx Translator::exprBetween(const Expr &e, const Scope *scope) {
  Tx r;
  // Each bound is harmonized against the tested value: DT BETWEEN '01/01/2020' AND '31/01/2020'
  // converts both literals to dates. The tested value written is the one harmonized against the
  // lower bound.
  Tx a = expr(e.args[0], scope), lo = expr(e.args[1], scope), hi = expr(e.args[2], scope);
  Tx a2 = a;
  harmonize(a, lo);
  harmonize(a2, hi);
  r.sql = u'(' + a.sql + (e.negated ? QStringLiteral(" NOT BETWEEN ") : QStringLiteral(" BETWEEN ")) + lo.sql +
          QStringLiteral(" AND ") + hi.sql + u')';
  r.type = numberType();
  return r;
}

Tx Translator::exprIn(const Expr &e, const Scope *scope) {
  Tx r;
  Tx a = expr(e.args[0], scope);
  QString list;
  if (e.sub) {
    QVector<OutColumn> cols;
    // The subquery form sees the current scope as its parent, so it may refer to outer columns.
    // Its column types are not checked against the left side.
    list = select(*e.sub, scope, &cols);
  } else {
    QStringList items;
    for (size_t i = 1; i < e.args.size(); ++i) {
      // Each item is harmonized against a copy of the left side, so the left side is written once,
      // unconverted, while NR IN ('1', '2') turns each item into voke_num.
      Tx left = a, x = expr(e.args[i], scope);
      harmonize(left, x);
      items << x.sql;
    }
    list = items.join(QStringLiteral(", "));
  }
  r.sql =
      u'(' + a.sql + (e.negated ? QStringLiteral(" NOT IN (") : QStringLiteral(" IN (")) + list + QStringLiteral("))");
  r.type = numberType();
  return r;
}

Tx Translator::exprIsNull(const Expr &e, const Scope *scope) {
  Tx r;
  r.sql =
      u'(' + expr(e.args[0], scope).sql + (e.negated ? QStringLiteral(" IS NOT NULL)") : QStringLiteral(" IS NULL)"));
  r.type = numberType();
  return r;
}

Tx Translator::exprLike(const Expr &e, const Scope *scope) {
  Tx r;
  Tx a = expr(e.args[0], scope), p = expr(e.args[1], scope);
  // Both the value and the pattern are compared as text. A number or date is first turned into
  // text by the engine's functions.
  r.sql = u'(' + asText(a) + (e.negated ? QStringLiteral(" NOT LIKE ") : QStringLiteral(" LIKE ")) + asText(p);
  if (e.args.size() > 2)
    r.sql += QStringLiteral(" ESCAPE ") + expr(e.args[2], scope).sql;
  r.sql += u')';
  r.type = numberType();
  return r;
}

Tx Translator::exprExists(const Expr &e, const Scope *scope) {
  Tx r;
  QVector<OutColumn> cols;
  // The subquery sees the current scope as its parent and may be correlated.
  r.sql = (e.negated ? QStringLiteral("(NOT EXISTS (") : QStringLiteral("(EXISTS (")) + select(*e.sub, scope, &cols) +
          QStringLiteral("))");
  r.type = numberType();
  return r;
}

Tx Translator::exprSubquery(const Expr &e, const Scope *scope) {
  Tx r;
  QVector<OutColumn> cols;
  r.sql = u'(' + select(*e.sub, scope, &cols) + u')';
  // A scalar subquery gives one column. More gives ORA-00913. No column information at all leaves
  // the type unknown.
  if (cols.size() != 1 && !cols.isEmpty())
    fail("ORA-00913", QStringLiteral("too many values"));
  if (!cols.isEmpty()) {
    r.type = cols[0].type;
    // A scalar subquery may return no row, so its value is never declared not-null.
    r.type.notNull = false;
  }
  return r;
}

Tx Translator::exprCase(const Expr &e, const Scope *scope) {
  Tx r;
  // args is laid out as [base] WHEN THEN ... [ELSE]. CASE X WHEN 1 THEN 'A' ELSE 'B' END has [X,
  // 1, 'A', 'B'], so pairsEnd is 3 and the single pair is (1, 'A').
  size_t i = 0;
  QString sql = QStringLiteral("(CASE");
  Tx base;
  if (e.caseHasBase) {
    base = expr(e.args[0], scope);
    sql += u' ' + base.sql;
    i = 1;
  }
  std::vector<Tx> results;
  const size_t pairsEnd = e.args.size() - (e.caseHasElse ? 1 : 0);
  for (; i + 1 < pairsEnd; i += 2) {
    Tx w = expr(e.args[i], scope);
    if (e.caseHasBase) {
      Tx b2 = base;
      // Only the WHEN value is converted to the base's type. The base copy is discarded, so the
      // base is written once, as translated.
      harmonize(b2, w);
    }
    Tx t = expr(e.args[i + 1], scope);
    results.push_back(t);
    sql += QStringLiteral(" WHEN ") + w.sql + QStringLiteral(" THEN ") + t.sql;
  }
  if (e.caseHasElse) {
    Tx el = expr(e.args.back(), scope);
    results.push_back(el);
    sql += QStringLiteral(" ELSE ") + el.sql;
  }
  r.sql = sql + QStringLiteral(" END)");
  r.type = mergeTypes(results);
  return r;
}

Tx Translator::exprCast(const Expr &e, const Scope *scope) {
  Tx r;
  Tx a = expr(e.args[0], scope);
  const QString t = e.castType;
  // Character targets go through voke_cast_char with the stated size, 0 when none was given. The
  // value is turned into text first.
  if (eq(t, u"VARCHAR2") || eq(t, u"VARCHAR") || eq(t, u"CHAR") || eq(t, u"NVARCHAR2") || eq(t, u"NCHAR")) {
    r.sql = QStringLiteral("voke_cast_char(") + asText(a) + QStringLiteral(", %1)").arg(e.castSize);
    r.type = textType(e.castSize);
  } else if (eq(t, u"DATE")) {
    r.sql = a.type.kind == ColType::Date ? a.sql : QStringLiteral("voke_implicit_date(") + a.sql + u')';
    r.type = dateType();
  } else if (eq(t, u"INTEGER") || eq(t, u"INT") || eq(t, u"SMALLINT")) {
    // INTEGER is rounded to 0 decimals. NUMBER(10,2) is rounded to 2 and typed (10,2). A NUMBER
    // without size only converts the value to a number.
    r.sql = QStringLiteral("voke_round_num(") + numeric(a).sql + QStringLiteral(", 0)");
    r.type = numberType(38, 0);
  } else if (eq(t, u"NUMBER") || eq(t, u"NUMERIC") || eq(t, u"DECIMAL") || eq(t, u"FLOAT")) {
    if (e.castSize > 0)
      r.sql = QStringLiteral("voke_round_num(") + numeric(a).sql + QStringLiteral(", %1)").arg(e.castScale);
    else
      r.sql = numeric(a).sql;
    r.type = e.castSize > 0 ? numberType(e.castSize, e.castScale) : numberType();
  } else {
    // Any other target type is refused with ORA-00902 and named in the detail.
    fail("ORA-00902", QStringLiteral("invalid datatype"), t);
  }
  return r;
}

Tx Translator::exprExtract(const Expr &e, const Scope *scope) {
  Tx r;
  Tx a = expr(e.args[0], scope);
  static const QSet<QString> fields = {QStringLiteral("YEAR"), QStringLiteral("MONTH"),  QStringLiteral("DAY"),
                                       QStringLiteral("HOUR"), QStringLiteral("MINUTE"), QStringLiteral("SECOND")};
  // Only the six listed fields are accepted, each as upper-case text. Any other is refused with
  // the missing-parenthesis error. A non-date argument is read as a date through
  // voke_implicit_date.
  if (!fields.contains(e.text))
    fail("ORA-00907", QStringLiteral("missing right parenthesis"));
  r.sql = QStringLiteral("voke_extract('%1', %2)")
              .arg(e.text, a.type.kind == ColType::Date ? a.sql : QStringLiteral("voke_implicit_date(") + a.sql + u')');
  r.type = numberType();
  return r;
}

// ---- functions ----
// The Oracle functions the client uses, as SQLite's engine functions
// (OraFunctions.cpp) implement them: the argument counts Oracle accepts, the
// translation of the call, and for the plain families the engine's name.
struct Translator::FuncSpec {
  // minArgs and maxArgs bound the argument count, checked by func before the handler runs, so
  // handlers index their arguments without checking. sqlName is passed to the handler, and is null
  // where the handler writes its own SQL.
  int minArgs;
  int maxArgs;
  Tx (Translator::*handler)(const FuncCall &);
  const char *sqlName;
};

const QHash<QString, Translator::FuncSpec> &Translator::functions() {
  constexpr int kAny = std::numeric_limits<int>::max();
  // Built once, on the first call, as a function-local static. SYSDATE accepts any number of
  // arguments and ignores them.
  static const QHash<QString, FuncSpec> table = {
      {QStringLiteral("SYSDATE"), {0, kAny, &Translator::fnSysdate, "voke_sysdate"}},
      {QStringLiteral("COUNT"), {1, 1, &Translator::fnAggregate, "COUNT"}},
      {QStringLiteral("SUM"), {1, 1, &Translator::fnAggregate, "SUM"}},
      {QStringLiteral("AVG"), {1, 1, &Translator::fnAggregate, "AVG"}},
      {QStringLiteral("MIN"), {1, 1, &Translator::fnAggregate, "MIN"}},
      {QStringLiteral("MAX"), {1, 1, &Translator::fnAggregate, "MAX"}},
      {QStringLiteral("NVL"), {2, 2, &Translator::fnCoalesce, "coalesce"}},
      {QStringLiteral("COALESCE"), {2, 255, &Translator::fnCoalesce, "coalesce"}},
      {QStringLiteral("NVL2"), {3, 3, &Translator::fnNvl2, nullptr}},
      {QStringLiteral("GREATEST"), {1, 255, &Translator::fnGreatestLeast, "max"}},
      {QStringLiteral("LEAST"), {1, 255, &Translator::fnGreatestLeast, "min"}},
      {QStringLiteral("DECODE"), {3, 255, &Translator::fnDecode, nullptr}},
      {QStringLiteral("TO_DATE"), {1, 3, &Translator::fnToDate, nullptr}},
      {QStringLiteral("TO_CHAR"), {1, 3, &Translator::fnToChar, nullptr}},
      {QStringLiteral("TO_NUMBER"), {1, 2, &Translator::fnToNumber, "voke_to_number"}},
      {QStringLiteral("TRUNC"), {1, 2, &Translator::fnTruncRound, nullptr}},
      {QStringLiteral("ROUND"), {1, 2, &Translator::fnTruncRound, nullptr}},
      {QStringLiteral("ADD_MONTHS"), {2, 2, &Translator::fnAddMonths, "voke_add_months"}},
      {QStringLiteral("LAST_DAY"), {1, 1, &Translator::fnLastDay, "voke_last_day"}},
      {QStringLiteral("MONTHS_BETWEEN"), {2, 2, &Translator::fnMonthsBetween, "voke_months_between"}},
      {QStringLiteral("SUBSTR"), {2, 3, &Translator::fnText, "voke_substr"}},
      {QStringLiteral("UPPER"), {1, 1, &Translator::fnText, "voke_upper"}},
      {QStringLiteral("LOWER"), {1, 1, &Translator::fnText, "voke_lower"}},
      {QStringLiteral("LTRIM"), {1, 2, &Translator::fnText, "voke_ltrim"}},
      {QStringLiteral("RTRIM"), {1, 2, &Translator::fnText, "voke_rtrim"}},
      {QStringLiteral("TRIM"), {3, 3, &Translator::fnText, "voke_trim"}},
      {QStringLiteral("LPAD"), {2, 3, &Translator::fnText, "voke_lpad"}},
      {QStringLiteral("RPAD"), {2, 3, &Translator::fnText, "voke_rpad"}},
      {QStringLiteral("REPLACE"), {2, 3, &Translator::fnText, "voke_replace"}},
      {QStringLiteral("INITCAP"), {1, 1, &Translator::fnText, "voke_initcap"}},
      {QStringLiteral("CHR"), {1, 1, &Translator::fnText, "voke_chr"}},
      {QStringLiteral("TRANSLATE"), {3, 3, &Translator::fnText, "voke_translate"}},
      {QStringLiteral("INSTR"), {2, 4, &Translator::fnInstr, "voke_instr"}},
      {QStringLiteral("LENGTH"), {1, 1, &Translator::fnTextToNumber, "voke_length"}},
      {QStringLiteral("ASCII"), {1, 1, &Translator::fnTextToNumber, "voke_ascii"}},
      {QStringLiteral("ABS"), {1, 1, &Translator::fnNumeric, "abs"}},
      {QStringLiteral("MOD"), {2, 2, &Translator::fnNumeric, "voke_mod"}},
      {QStringLiteral("CEIL"), {1, 1, &Translator::fnNumeric, "voke_ceil"}},
      {QStringLiteral("FLOOR"), {1, 1, &Translator::fnNumeric, "voke_floor"}},
      {QStringLiteral("POWER"), {2, 2, &Translator::fnNumeric, "voke_power"}},
      {QStringLiteral("SIGN"), {1, 1, &Translator::fnNumeric, "voke_sign"}},
  };
  return table;
}

// Looks the name up, checks DISTINCT and the argument count, then hands the call to its handler.
Tx Translator::func(const Expr &e, const Scope *scope) {
  const auto &table = functions();
  const auto it = table.constFind(e.text);
  // An unknown function is reported like an unknown column: ORA-00904 with its name.
  if (it == table.constEnd())
    invalidIdentifier(e.text);
  const FuncSpec &spec = it.value();
  // DISTINCT is allowed only in the aggregate family (COUNT, SUM, AVG, MIN, MAX).
  if (e.distinct && spec.handler != &Translator::fnAggregate)
    fail("ORA-30482", QStringLiteral("DISTINCT option not allowed for this function"));
  const int n = int(e.args.size());
  if (n < spec.minArgs)
    fail("ORA-00938", QStringLiteral("not enough arguments for function"));
  if (n > spec.maxArgs)
    fail("ORA-00939", QStringLiteral("too many arguments for function"));
  return (this->*spec.handler)(FuncCall{e, scope, spec.sqlName});
}

namespace {
// Writes name(arg, arg...). The name must be Latin-1, as every sqlName in the table is.
QString call(const char *name, const QStringList &args) {
  return QString::fromLatin1(name) + u'(' + args.join(QStringLiteral(", ")) + u')';
}
} // namespace

std::vector<Tx> Translator::args(const FuncCall &c) {
  std::vector<Tx> a;
  for (const ExprP &x : c.e.args)
    a.push_back(expr(x, c.scope));
  return a;
}

Tx Translator::fnSysdate(const FuncCall &c) {
  Tx r;
  r.sql = QString::fromLatin1(c.sqlName) + QStringLiteral("()");
  r.type = dateType();
  return r;
}

Tx Translator::fnAggregate(const FuncCall &c) {
  const QString &f = c.e.text;
  Tx r;
  const QString d = c.e.distinct ? QStringLiteral("DISTINCT ") : QString();
  // A star argument is accepted only by COUNT, which becomes COUNT(*). SUM(*) and the others give
  // ORA-00936.
  if (c.e.args[0]->kind == Expr::Star) {
    if (!eq(f, u"COUNT"))
      fail("ORA-00936", QStringLiteral("missing expression"));
    r.sql = QStringLiteral("COUNT(*)");
    r.type = numberType();
    return r;
  }
  Tx a = c.arg(this, 0);
  // MIN and MAX keep their argument's type but may be null. SUM and AVG convert text to numbers.
  // COUNT counts values of any type.
  if (eq(f, u"MIN") || eq(f, u"MAX")) {
    r.sql = f + u'(' + d + a.sql + u')';
    r.type = a.type;
    r.type.notNull = false;
  } else {
    r.sql = f + u'(' + d + (eq(f, u"COUNT") ? a.sql : numeric(a).sql) + u')';
    r.type = numberType();
  }
  return r;
}

// The arguments, the later ones converted to the first one's type, and their SQL.
QStringList Translator::alikeArgs(const FuncCall &c, std::vector<Tx> *a) {
  *a = args(c);
  // The first argument is harmonized against each later one in turn. NVL(TXT_COL, 0) turns TXT_COL
  // into voke_num(TXT_COL), and the later arguments then meet a number. harmonize may convert a
  // later argument instead, in its own slot.
  for (size_t i = 1; i < a->size(); ++i) {
    Tx &first = (*a)[0];
    const QString before = first.sql;
    harmonize(first, (*a)[i]);
    // harmonize changes only the SQL text, so the new type is read from the wrapper it added.
    if (first.sql != before) { // converted once: the type it now has
      first.type = first.sql.startsWith(QLatin1String("voke_implicit_date(")) ? dateType()
                   : first.sql.startsWith(QLatin1String("voke_num("))         ? numberType()
                                                                              : first.type;
      first.literalText = first.literalText && isTextual(first.type);
    }
  }
  QStringList s;
  for (const Tx &x : *a)
    s << x.sql;
  return s;
}

// NVL and COALESCE: the first argument that is not null.
Tx Translator::fnCoalesce(const FuncCall &c) {
  std::vector<Tx> a;
  const QStringList s = alikeArgs(c, &a);
  Tx r;
  // coalesce with every argument in place. NVL has exactly two, COALESCE up to 255.
  r.sql = call(c.sqlName, s);
  r.type = mergeTypes(a);
  return r;
}

Tx Translator::fnNvl2(const FuncCall &c) {
  const std::vector<Tx> a = args(c);
  Tx r;
  // The first argument only decides the branch. The type comes from the second and third.
  r.sql = QStringLiteral("(CASE WHEN %1 IS NOT NULL THEN %2 ELSE %3 END)").arg(a[0].sql, a[1].sql, a[2].sql);
  r.type = mergeTypes({a[1], a[2]});
  return r;
}

Tx Translator::fnGreatestLeast(const FuncCall &c) {
  std::vector<Tx> a;
  const QStringList s = alikeArgs(c, &a);
  Tx r;
  // One argument is returned as it is: a single-argument max() or min() would be SQLite's
  // aggregate, not the multi-value form.
  r.sql = a.size() == 1 ? s[0] : call(c.sqlName, s);
  r.type = a[0].type;
  r.type.notNull = false;
  return r;
}

// DECODE(e, s1, r1, ..., [default]): NULL matches NULL. The key is written
// once, as a CASE's base (a nest of DECODEs must not copy its keys): it and
// each search value that may be NULL go through voke_decode_key, which makes
// a NULL equal to a NULL. As in Oracle, the key takes the first search value's
// type; a later search value of another type is converted to the key's.
Tx Translator::fnDecode(const FuncCall &c) {
  // DECODE(NR, '1', 'A', 'B') keeps the key NR and converts '1' to a number. DECODE(TXT, 1, ...)
  // turns the key into voke_num(TXT) and types it as a number.
  std::vector<Tx> a = args(c);
  const size_t n = a.size();
  Tx key = a[0];
  {
    Tx first = a[1];
    harmonize(key, first);
    if (key.sql != a[0].sql) {
      if (key.sql.startsWith(QLatin1String("voke_implicit_date(")))
        key.type = dateType();
      else if (key.sql.startsWith(QLatin1String("voke_num(")))
        key.type = numberType();
      key.literalText = key.literalText && !(key.type.kind == ColType::Date || key.type.kind == ColType::Number);
    }
  }
  QString sql = QStringLiteral("(CASE voke_decode_key(") + key.sql + u')';
  std::vector<Tx> results;
  size_t i = 1;
  // Pairs are read at (1,2), (3,4)... An odd argument left after them is the default, written as
  // ELSE.
  for (; i + 1 < n; i += 2) {
    Tx k = key, s = a[i];
    harmonize(k, s);
    // A text key is never converted for a later search value. The search value is turned into text
    // instead (a date through voke_datetext), since the key was typed by the first one.
    if (k.sql != key.sql && (isTextual(key.type) || key.literalText))
      s.sql = asText(a[i]); // the key stays as it is: the search value comes to it
    const Expr &x = *c.e.args[i];
    // A number literal, or a non-empty string literal left unconverted, cannot be NULL, so it is
    // compared directly. An empty string, a bind, a column or a converted value goes through
    // voke_decode_key.
    const bool plain = s.sql == a[i].sql && (x.kind == Expr::Number || (x.kind == Expr::String && !x.text.isEmpty()));
    sql += QStringLiteral(" WHEN ") + (plain ? s.sql : QStringLiteral("voke_decode_key(") + s.sql + u')') +
           QStringLiteral(" THEN ") + a[i + 1].sql;
    results.push_back(a[i + 1]);
  }
  if (i < n) {
    sql += QStringLiteral(" ELSE ") + a[i].sql;
    results.push_back(a[i]);
  }
  Tx r;
  r.sql = sql + QStringLiteral(" END)");
  r.type = mergeTypes(results);
  return r;
}

Tx Translator::fnToDate(const FuncCall &c) {
  const int n = c.count();
  Tx a = c.arg(this, 0);
  // TO_DATE of a date with no format returns the value unchanged.
  if (a.type.kind == ColType::Date && n == 1)
    return a;
  Tx r;
  // With a format the value goes to voke_to_date as text, alongside the format. Without one it is
  // read through voke_implicit_date.
  r.sql = n >= 2 ? call("voke_to_date", {asText(a), c.arg(this, 1).sql}) : call("voke_implicit_date", {a.sql});
  r.type = dateType();
  return r;
}

Tx Translator::fnToChar(const FuncCall &c) {
  const int n = c.count();
  const auto &args = c.e.args;
  Tx a = c.arg(this, 0);
  Tx r;
  if (a.type.kind == ColType::Date) {
    r.sql = n >= 2 ? call("voke_to_char_date", {a.sql, c.arg(this, 1).sql}) : call("voke_datetext", {a.sql});
    // A date's width is the literal format's length plus 9, e.g. 'DD/MM/YYYY' (10) gives 19. A
    // non-literal format also gives 10, as does no format.
    r.type = textType(n >= 2 && args[1]->kind == Expr::String ? int(args[1]->text.size()) + 9 : 10);
  } else if (a.type.kind == ColType::Number || (n >= 2 && !isTextual(a.type))) {
    r.sql = n >= 2 ? call("voke_to_char_num", {a.sql, c.arg(this, 1).sql}) : call("voke_text", {a.sql});
    r.type = textType(n >= 2 && args[1]->kind == Expr::String ? int(args[1]->text.size()) + 1 : 40);
  } else {
    r.sql = call("voke_text", {a.sql});
    // Text is passed through voke_text and keeps its size, or 4000 when the size is unknown.
    r.type = textType(a.type.size > 0 ? a.type.size : 4000);
  }
  return r;
}

Tx Translator::fnToNumber(const FuncCall &c) {
  Tx r;
  r.sql = call(c.sqlName, {c.arg(this, 0).sql});
  r.type = numberType();
  return r;
}

// TRUNC and ROUND work on dates and on numbers.
Tx Translator::fnTruncRound(const FuncCall &c) {
  const bool trunc = eq(c.e.text, u"TRUNC");
  Tx a = c.arg(this, 0);
  // The first argument's type decides between the date functions and the numeric ones. The
  // optional second argument is passed as translated.
  const bool date = a.type.kind == ColType::Date;
  QStringList args{a.sql};
  if (c.count() == 2)
    args << c.arg(this, 1).sql;
  Tx r;
  if (date) {
    r.sql = call(trunc ? "voke_trunc_date" : "voke_round_date", args);
    r.type = dateType();
  } else {
    args[0] = numeric(a).sql;
    r.sql = call(trunc ? "voke_trunc_num" : "voke_round_num", args);
    r.type = numberType();
  }
  return r;
}

// A non-date value is read as a date through voke_implicit_date before date arithmetic.
QString Translator::asDate(const Tx &x) {
  return x.type.kind == ColType::Date ? x.sql : call("voke_implicit_date", {x.sql});
}

Tx Translator::fnAddMonths(const FuncCall &c) {
  Tx r;
  r.sql = call(c.sqlName, {asDate(c.arg(this, 0)), numeric(c.arg(this, 1)).sql});
  r.type = dateType();
  return r;
}

Tx Translator::fnLastDay(const FuncCall &c) {
  Tx r;
  r.sql = call(c.sqlName, {asDate(c.arg(this, 0))});
  r.type = dateType();
  return r;
}

Tx Translator::fnMonthsBetween(const FuncCall &c) {
  Tx a = c.arg(this, 0), b = c.arg(this, 1);
  Tx r;
  // Both arguments are passed as translated, with no conversion to dates.
  r.sql = call(c.sqlName, {a.sql, b.sql});
  r.type = numberType();
  return r;
}

// The text family: the first argument as text, the counts as numbers.
Tx Translator::fnText(const FuncCall &c) {
  const QString &f = c.e.text;
  const bool pad = eq(f, u"LPAD") || eq(f, u"RPAD");
  Tx a = c.arg(this, 0);
  // The first argument is always text. SUBSTR's later arguments, and LPAD/RPAD's length, are
  // numbers. Other arguments, such as pad characters or search strings, are text.
  QStringList args{asText(a)};
  for (int i = 1; i < c.count(); ++i) {
    Tx x = c.arg(this, i);
    args << ((eq(f, u"SUBSTR") || (pad && i == 1)) ? numeric(x).sql : asText(x));
  }
  Tx r;
  r.sql = call(c.sqlName, args);
  // The width starts from the source: its text size, 10 for a date, 40 otherwise. LPAD(X, 10)
  // takes its literal length, 10.
  int size = isTextual(a.type) ? a.type.size : a.type.kind == ColType::Date ? 10 : 40;
  if (pad && c.e.args[1]->kind == Expr::Number)
    size = c.e.args[1]->text.toInt();
  // A part of a stated length is no wider than that length (as Oracle
  // describes it): SUBSTR(X, 1, 2) is a column of 2.
  if (eq(f, u"SUBSTR") && c.count() == 3 && c.e.args[2]->kind == Expr::Number) {
    // Only a whole-number literal length narrows the width, and only below the source width:
    // SUBSTR(X, 1, 2) on a VARCHAR2(15) is 2, while a length of '2.5' keeps 15.
    bool whole = false;
    const int length = c.e.args[2]->text.toInt(&whole);
    if (whole && length >= 1 && length < size)
      size = length;
  }
  // CHR always gives one character. REPLACE and TRANSLATE may grow the text, so they get the
  // maximum width, 4000.
  if (eq(f, u"CHR"))
    size = 1;
  if (eq(f, u"REPLACE") || eq(f, u"TRANSLATE"))
    size = 4000;
  r.type = textType(size);
  return r;
}

Tx Translator::fnInstr(const FuncCall &c) {
  // The string and the searched text are text. The start position and occurrence are numbers.
  QStringList args{asText(c.arg(this, 0)), asText(c.arg(this, 1))};
  for (int i = 2; i < c.count(); ++i)
    args << numeric(c.arg(this, i)).sql;
  Tx r;
  r.sql = call(c.sqlName, args);
  r.type = numberType();
  return r;
}

// LENGTH and ASCII: a number from a text.
Tx Translator::fnTextToNumber(const FuncCall &c) {
  Tx r;
  r.sql = call(c.sqlName, {asText(c.arg(this, 0))});
  r.type = numberType();
  return r;
}

// The numeric family: every argument as a number.
Tx Translator::fnNumeric(const FuncCall &c) {
  QStringList args;
  for (int i = 0; i < c.count(); ++i)
    args << numeric(c.arg(this, i)).sql;
  Tx r;
  r.sql = call(c.sqlName, args);
  r.type = numberType();
  return r;
}

// Writes the ORDER BY clause. scope is null for a compound, whose terms name result columns or
// positions.
QString Translator::orderBy(const Select &s, const Scope *scope) {
  if (s.orderBy.empty())
    return QString();
  QStringList terms;
  for (const OrderItem &o : s.orderBy) {
    QString t;
    // A bare unqualified name is written quoted and unresolved, so SQLite can match it to a
    // select-list alias first and to a column otherwise. A numeric position goes through expr as a
    // plain integer.
    if (o.expr->kind == Expr::Column && o.expr->qual.isEmpty()) {
      t = quoteIdent(o.expr->text); // a select alias or a column
    } else {
      t = scope ? expr(o.expr, scope).sql : expr(o.expr, nullptr).sql;
    }
    // Without NULLS FIRST or LAST, NULLs sort last ascending and first descending. The clause is
    // always written out, since SQLite's default order of NULLs differs.
    const bool nullsFirst = o.nulls == 1 || (o.nulls == 0 && o.desc);
    terms << t + (o.desc ? QStringLiteral(" DESC") : QString()) +
                 (nullsFirst ? QStringLiteral(" NULLS FIRST") : QStringLiteral(" NULLS LAST"));
  }
  return QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
}

// Translates a query block, or a compound one part at a time, filling cols with the result
// columns' names and types.
QString Translator::select(const Select &s, const Scope *parent, QVector<OutColumn> *cols) {
  if (s.parts.empty())
    return core(s, parent, cols, false);
  // SQLite takes at most 500 terms in one compound. The terms of one set
  // operator that is associative (UNION ALL, UNION, INTERSECT) are grouped in
  // subqueries of kTerms, those groups again, and so on; otherwise every
  // kTerms terms the compound so far becomes the first term of the rest.
  constexpr int kTerms = 256;
  // A compound is associative when it has no MINUS and uses the same operator throughout: A UNION
  // B UNION C is, while A UNION B UNION ALL C chains instead.
  const bool associative = !s.ops.contains(QStringLiteral("MINUS")) && s.ops.count(s.ops.first()) == s.ops.size();
  QStringList terms; // associative: each term's text
  QString sql;
  int inCompound = 0;
  for (size_t i = 0; i < s.parts.size(); ++i) {
    QVector<OutColumn> partCols;
    const Select &part = *s.parts[i];
    QString p;
    // A part with its own compound or ORDER BY is wrapped as a subquery, since a compound member
    // is written bare.
    if (!part.parts.empty() || !part.orderBy.empty())
      p = QStringLiteral("SELECT * FROM (") + select(part, parent, &partCols) + u')';
    else
      p = core(part, parent, &partCols, true);
    // The first part names the columns. Every later part must have as many, and merges its types
    // in: an unknown type takes the later one, text widths take the larger, and not-null holds
    // only if it holds for every part.
    if (i == 0) {
      *cols = partCols;
    } else {
      if (partCols.size() != cols->size())
        fail("ORA-01789", QStringLiteral("query block has incorrect number of result columns"));
      for (int c = 0; c < cols->size(); ++c) {
        ColType &t = (*cols)[c].type;
        const ColType &o = partCols[c].type;
        if (t.kind == ColType::Unknown)
          t = o;
        else if (isTextual(t) && isTextual(o))
          t.size = qMax(t.size, o.size);
        t.notNull = t.notNull && o.notNull;
      }
      const QString op = s.ops[int(i - 1)];
      // Every 256 terms of a non-associative chain, the text so far is wrapped and becomes the
      // first term of the rest. 600 MINUS terms are wrapped after the 256th and the 512th.
      if (!associative && inCompound >= kTerms) {
        sql = QStringLiteral("SELECT * FROM (") + sql + u')';
        inCompound = 0;
      }
      if (!associative)
        sql += u' ' + (eq(op, u"MINUS") ? QStringLiteral("EXCEPT") : op) + u' ';
    }
    if (associative) {
      terms << p;
    } else {
      sql += p;
      ++inCompound;
    }
  }
  if (associative) {
    const QString sep = u' ' + s.ops.first() + u' ';
    // 600 UNION ALL terms become groups of 256, 256 and 88, joined by UNION ALL at the outer
    // level.
    while (terms.size() > kTerms) {
      QStringList groups;
      for (qsizetype i = 0; i < terms.size(); i += kTerms)
        groups << QStringLiteral("SELECT * FROM (") + terms.mid(i, kTerms).join(sep) + u')';
      terms = std::move(groups);
    }
    sql = terms.join(sep);
  }
  // ORDER BY of a compound names result columns or positions.
  if (!s.orderBy.empty())
    sql += orderBy(s, nullptr);
  return sql;
}

// Translates one query block. member marks a part of a compound, whose LIMIT needs a subquery of
// its own.
QString Translator::core(const Select &s, const Scope *parent, QVector<OutColumn> *cols, bool member) {
  Scope scope;
  scope.parent = parent;
  qint64 limit = -1;
  // ROWNUM terms leave the WHERE and become limit, -1 when there are none.
  ExprP where = stripRownum(s.where, &limit);
  bool aggregate = false;
  for (const SelectItem &it : s.items)
    aggregate = aggregate || (it.expr && hasAggregate(*it.expr));
  const bool grouped = s.distinct || !s.groupBy.empty() || s.having || aggregate;
  // A ROWNUM over a single source is applied to that source's rows before anything else.
  const bool wrapSource = limit >= 0 && s.from.size() == 1;
  // A ROWNUM over a join is supported only without grouping or sorting, and becomes a plain LIMIT
  // at the end.
  if (limit >= 0 && !wrapSource && (grouped || !s.orderBy.empty()))
    unimplemented(QStringLiteral("ROWNUM with ORDER BY over a join"));

  // FROM first: the select list is resolved against it.
  QString from;
  for (const FromItem &f : s.from) {
    QString src;
    Source source;
    if (f.sub) {
      source.isSub = true;
      // A FROM subquery sees the enclosing query's scope, not the sources listed before it in this
      // FROM.
      src = u'(' + select(*f.sub, parent, &source.subCols) + u')';
      source.alias = f.alias;
      if (!f.alias.isEmpty())
        src += QStringLiteral(" AS ") + quoteIdent(f.alias);
    } else {
      source = tableSource(f.schema, f.table, f.alias, &src);
    }
    if (!f.join.isEmpty())
      from += u' ' + f.join + u' ' + src;
    else
      from += (from.isEmpty() ? QString() : QStringLiteral(", ")) + src;
    const bool left = f.join.startsWith(QStringLiteral("LEFT"), Qt::CaseInsensitive);
    const bool right = f.join.startsWith(QStringLiteral("RIGHT"), Qt::CaseInsensitive);
    const bool full = f.join.startsWith(QStringLiteral("FULL"), Qt::CaseInsensitive);
    // The optional side of a join has nullable columns: the new source after LEFT or FULL, and
    // every earlier source before RIGHT or FULL.
    source.optional = left || full;
    if (right || full)
      for (Source &antes : scope.sources)
        antes.optional = true;
    // The source joins the scope before its ON is translated, so the ON sees it and the sources
    // before it.
    scope.sources.push_back(source);
    if (f.on)
      from += QStringLiteral(" ON ") + expr(f.on, &scope).sql;
    else if (!f.usingCols.isEmpty())
      from += QStringLiteral(" USING (") + f.usingCols.join(QStringLiteral(", ")) + u')';
  }

  // The WHERE is translated after every source is in the scope, through condition for its terms of
  // constants.
  QString whereSql = where ? condition(where, &scope).sql : QString();
  if (wrapSource) {
    // ROWNUM picks rows before sorting and grouping: the rows are taken from
    // the source first, the query then runs over them.
    const FromItem &f = s.from[0];
    const Source &src = scope.sources[0];
    // An unaliased subquery is named VOKE_SRC. The scope's alias is updated below to match the
    // name the wrapped rows now carry.
    const QString alias = f.alias.isEmpty() ? (f.sub ? QStringLiteral("VOKE_SRC") : src.info->name) : f.alias;
    QString inner;
    if (f.sub) {
      QVector<OutColumn> ignored;
      // The subquery is translated a second time for the inner text. Its columns were already
      // taken at the first translation.
      inner = u'(' + select(*f.sub, parent, &ignored) + QStringLiteral(") AS ") + quoteIdent(alias);
    } else {
      inner = (eq(src.info->schema, u"temp") ? QStringLiteral("temp.") : QStringLiteral("VAZORO.")) +
              quoteIdent(src.info->name) + QStringLiteral(" AS ") + quoteIdent(alias);
    }
    // Materialized, so that SQLite cannot merge the limit into the outer sort.
    from = QStringLiteral("(WITH VOKE_ROWNUM AS MATERIALIZED (SELECT * FROM ") + inner +
           (whereSql.isEmpty() ? QString() : QStringLiteral(" WHERE ") + whereSql) +
           QStringLiteral(" LIMIT %1) SELECT * FROM VOKE_ROWNUM) AS ").arg(limit) + quoteIdent(alias);
    // e.g. SELECT * FROM T WHERE ROWNUM <= 5 ORDER BY X takes five rows of T inside the WITH, then
    // sorts them. The WHERE has moved inside, so it is not written again outside.
    whereSql.clear();
    scope.sources[0].alias = alias;
  }

  // Grouping is checked when there is a GROUP BY, an aggregate in the select list, or an aggregate
  // in HAVING.
  if (!s.groupBy.empty() || aggregate || (s.having && hasAggregate(*s.having))) {
    // Told apart by their texts as written, none of them made once.
    const bool outerOnce = std::exchange(inOnceCall_, true);
    QSet<QString> groupSql, groupCols;
    for (const ExprP &g : s.groupBy) {
      groupSql.insert(expr(g, &scope).sql);
      if (g->kind == Expr::Column)
        groupCols.insert(columnKey(scope, *g));
    }
    for (const SelectItem &it : s.items) {
      // A star cannot stand in a grouped or aggregated query: ORA-00979 with a GROUP BY, ORA-00937
      // without.
      if (it.star && !s.groupBy.empty())
        fail("ORA-00979", QStringLiteral("not a GROUP BY expression"), QStringLiteral("*"));
      if (it.star)
        fail("ORA-00937", QStringLiteral("not a single-group group function"), QStringLiteral("*"));
      checkGrouped(it.expr, scope, groupSql, groupCols, !s.groupBy.empty());
    }
    checkGrouped(s.having, scope, groupSql, groupCols, !s.groupBy.empty());
    inOnceCall_ = outerOnce;
  }

  QStringList items;
  cols->clear();
  for (const SelectItem &it : s.items) {
    if (it.star) {
      bool any = false;
      for (const Source &src : scope.sources) {
        if (!it.starQual.isEmpty()) {
          // A star's qualifier is matched by its last part against each source's alias or table
          // name. A qualifier matching nothing is refused with ORA-00904.
          const QString q = it.starQual.section(u'.', -1);
          if (q.compare(src.alias, Qt::CaseInsensitive) != 0 && q.compare(src.table, Qt::CaseInsensitive) != 0)
            continue;
        }
        any = true;
        // A subquery's columns already carry their final names (a quoted
        // alias keeps its case); a table's are named in capitals.
        for (int i = 0; i < src.colCount(); ++i)
          cols->append({src.isSub ? src.colName(i) : src.colName(i).toUpper(), src.colType(i)});
      }
      if (!any)
        invalidIdentifier(it.starQual);
      items << (it.starQual.isEmpty() ? QStringLiteral("*")
                                      : quoteIdent(it.starQual.section(u'.', -1)) + QStringLiteral(".*"));
      continue;
    }
    Tx x = expr(it.expr, &scope);
    QString name;
    // An unquoted alias is upper-cased and a quoted one kept. A bare column keeps its name. Any
    // other expression is named by its own text, cut to 30 characters: NVL(A,0) becomes
    // "NVL(A,0)".
    if (!it.alias.isEmpty())
      name = it.aliasQuoted ? it.alias : it.alias.toUpper();
    else if (it.expr->kind == Expr::Column)
      name = it.expr->quoted ? it.expr->text : it.expr->text.toUpper();
    else
      name = it.text.left(30);
    ColType t = x.type;
    // A computed value is plain text even when built from CHAR literals, and may be null whatever
    // its parts declare.
    if (it.expr->kind != Expr::Column && t.kind == ColType::Char)
      t.kind = ColType::Text;
    if (it.expr->kind != Expr::Column)
      t.notNull = false;
    cols->append({name, t});
    // Only an unaliased bare column is written without AS. Every other item is written AS its
    // computed name, so SQLite's result names match cols.
    if (it.alias.isEmpty() && it.expr->kind == Expr::Column)
      items << x.sql; // SQLite names it after the column already; the engine uses its own names
    else
      items << x.sql + QStringLiteral(" AS ") + quoteIdent(name);
  }

  QString sql = QStringLiteral("SELECT ") + (s.distinct ? QStringLiteral("DISTINCT ") : QString()) +
                items.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + from;
  if (!whereSql.isEmpty())
    sql += QStringLiteral(" WHERE ") + whereSql;
  // GROUP BY is translated again, now outside inOnceCall_. An expression made once gets the same
  // ?N as the identical select item (see madeOnceSql).
  if (!s.groupBy.empty())
    sql += QStringLiteral(" GROUP BY ") + exprList(s.groupBy, &scope);
  if (s.having)
    sql += QStringLiteral(" HAVING ") + expr(s.having, &scope).sql;
  sql += orderBy(s, &scope);
  // A compound member carries its LIMIT in a subquery of its own; otherwise the LIMIT would close
  // the whole compound.
  if (limit >= 0 && !wrapSource) {
    if (member)
      sql = QStringLiteral("SELECT * FROM (") + sql + QStringLiteral(" LIMIT %1)").arg(limit);
    else
      sql += QStringLiteral(" LIMIT %1").arg(limit);
  }
  return sql;
}

} // namespace

// Wraps a value bound for column col in voke_store with a letter for the column's kind, its
// precision (numbers) or size, its scale, and the table and column names. A VARCHAR2(15) column
// NAME of T gives voke_store(value, 'V', 15, its scale, 'T', 'NAME').
QString storeCall(const QString &valueSql, const TableInfo &t, int col) {
  const ColType &ct = t.types[col];
  char kind = 'X';
  switch (ct.kind) {
  case ColType::Text:
    kind = 'V';
    break;
  case ColType::Char:
    kind = 'C';
    break;
  case ColType::Number:
    kind = 'N';
    break;
  case ColType::Date:
    kind = 'D';
    break;
  case ColType::Blob:
    kind = 'B';
    break;
  case ColType::Clob:
    kind = 'L';
    break;
  case ColType::Unknown:
    kind = 'X';
    break;
  }
  return QStringLiteral("voke_store(%1, '%2', %3, %4, %5, %6)")
      .arg(valueSql, QChar::fromLatin1(kind))
      .arg(ct.kind == ColType::Number ? ct.precision : ct.size)
      .arg(ct.scale)
      .arg(quoteLiteral(t.name), quoteLiteral(t.cols[col]));
}

namespace {

// Translates SELECT, INSERT, UPDATE, DELETE and CREATE VIEW. Any other kind returns only its kind
// and table.
Translation Translator::run(const Statement &st) {
  Translation tr;
  tr.kind = st.kind;
  tr.table = st.table;
  // UPDATE and DELETE: the table (not a view) as the one source their WHERE sees.
  auto dmlTable = [&](Scope *scope) {
    // Views are refused as targets of UPDATE and DELETE with ORA-00942, as are missing tables.
    auto info = dict_.find(st.schema, st.table);
    if (!info || info->view)
      fail("ORA-00942", QStringLiteral("table or view does not exist"), st.table);
    tr.table = info->name;
    Source src;
    src.table = info->name;
    src.alias = st.alias.isEmpty() ? info->name : st.alias;
    src.info = info;
    scope->sources.push_back(src);
    return info;
  };
  auto aliasSql = [&] { return st.alias.isEmpty() ? QString() : QStringLiteral(" AS ") + quoteIdent(st.alias); };
  switch (st.kind) {
  case Statement::Select:
    // The select list's names and types go to tr.columns.
    tr.sql = select(*st.select, nullptr, &tr.columns);
    return tr;
  case Statement::Insert: {
    auto info = dict_.find(st.schema, st.table);
    if (!info || info->view)
      fail("ORA-00942", QStringLiteral("table or view does not exist"), st.table);
    tr.table = info->name;
    QVector<int> targets;
    // Without a column list every column is a target, in table order.
    if (st.columns.isEmpty()) {
      for (int i = 0; i < info->cols.size(); ++i)
        targets << i;
    } else {
      for (const QString &c : st.columns) {
        const int i = info->indexOf(c);
        if (i < 0)
          invalidIdentifier(c);
        // Each named column must exist (ORA-00904) and appear once (ORA-00957).
        if (targets.contains(i))
          fail("ORA-00957", QStringLiteral("duplicate column name"));
        targets << i;
      }
    }
    QStringList names;
    for (int i : targets)
      names << quoteIdent(info->cols[i]);
    tr.sql = QStringLiteral("INSERT INTO VAZORO.") + quoteIdent(info->name) + QStringLiteral(" (") +
             names.join(QStringLiteral(", ")) + QStringLiteral(") ");
    Scope scope;
    if (!st.select) {
      // Fewer values than targets gives ORA-00947, and more gives ORA-00913.
      if (int(st.values.size()) < targets.size())
        fail("ORA-00947", QStringLiteral("not enough values"));
      if (int(st.values.size()) > targets.size())
        fail("ORA-00913", QStringLiteral("too many values"));
      QStringList vals;
      for (int k = 0; k < targets.size(); ++k) {
        // The VALUES see an empty scope: they may use literals, binds and functions, but not
        // columns.
        Tx v = expr(st.values[size_t(k)], &scope);
        const ColType &ct = info->types[targets[k]];
        QString vs = v.sql;
        // A number cannot go into a date column. A date going into a text column is stored as its
        // text.
        if (ct.kind == ColType::Date && v.type.kind == ColType::Number)
          fail("ORA-00932", QStringLiteral("inconsistent datatypes: expected DATE got NUMBER"));
        if ((isTextual(ct)) && v.type.kind == ColType::Date)
          vs = asText(v);
        vals << storeCall(vs, *info, targets[k]);
      }
      tr.sql += QStringLiteral("VALUES (") + vals.join(QStringLiteral(", ")) + u')';
    } else {
      QVector<OutColumn> cols;
      // Name the query's columns so that each can be checked on its way in.
      Select sel = *st.select;
      Select *first = &sel;
      std::vector<SelectP> partsCopy;
      if (!sel.parts.empty()) {
        sel.parts[0] = std::make_shared<Select>(*sel.parts[0]);
        first = sel.parts[0].get();
      }
      bool star = false;
      for (size_t i = 0; i < first->items.size(); ++i) {
        star = star || first->items[i].star;
        // Items are aliased VOKE_1, VOKE_2... in order, so the outer SELECT can pass each one
        // through voke_store by position.
        first->items[i].alias = QStringLiteral("VOKE_%1").arg(i + 1);
        first->items[i].aliasQuoted = true;
      }
      const QString q = select(sel, nullptr, &cols);
      if (cols.size() < targets.size())
        fail("ORA-00947", QStringLiteral("not enough values"));
      if (cols.size() > targets.size())
        fail("ORA-00913", QStringLiteral("too many values"));
      // A star item takes no alias, so such a query is inserted as it is, without voke_store.
      if (star) {
        tr.sql += q;
      } else {
        QStringList vals;
        for (int k = 0; k < targets.size(); ++k) {
          QString v = quoteIdent(QStringLiteral("VOKE_%1").arg(k + 1));
          if (isTextual(info->types[targets[k]]) && cols[k].type.kind == ColType::Date)
            v = QStringLiteral("voke_datetext(") + v + u')';
          vals << storeCall(v, *info, targets[k]);
        }
        tr.sql += QStringLiteral("SELECT ") + vals.join(QStringLiteral(", ")) + QStringLiteral(" FROM (") + q + u')';
      }
    }
    return tr;
  }
  case Statement::Update: {
    Scope scope;
    auto info = dmlTable(&scope);
    QStringList sets;
    for (int k = 0; k < st.columns.size(); ++k) {
      // Each SET column must exist. Its value sees the target table as its one source.
      const int i = info->indexOf(st.columns[k]);
      if (i < 0)
        invalidIdentifier(st.columns[k]);
      Tx v = expr(st.values[size_t(k)], &scope);
      QString vs = v.sql;
      if (isTextual(info->types[i]) && v.type.kind == ColType::Date)
        vs = asText(v);
      sets << quoteIdent(info->cols[i]) + QStringLiteral(" = ") + storeCall(vs, *info, i);
    }
    tr.sql = QStringLiteral("UPDATE VAZORO.") + quoteIdent(info->name) + aliasSql() + QStringLiteral(" SET ") +
             sets.join(QStringLiteral(", "));
    if (st.where)
      tr.sql += QStringLiteral(" WHERE ") + condition(st.where, &scope).sql;
    return tr;
  }
  case Statement::Delete: {
    Scope scope;
    auto info = dmlTable(&scope);
    tr.sql = QStringLiteral("DELETE FROM VAZORO.") + quoteIdent(info->name) + aliasSql();
    if (st.where)
      tr.sql += QStringLiteral(" WHERE ") + condition(st.where, &scope).sql;
    return tr;
  }
  case Statement::CreateView: {
    QVector<OutColumn> cols;
    Select sel = *st.select;
    if (!st.columns.isEmpty()) {
      Select *first = &sel;
      if (!sel.parts.empty()) {
        sel.parts[0] = std::make_shared<Select>(*sel.parts[0]);
        first = sel.parts[0].get();
      }
      // A column list must name exactly as many columns as the first query block has items:
      // ORA-01730 otherwise. The names become unquoted aliases, and so are upper-cased.
      if (int(first->items.size()) != st.columns.size())
        fail("ORA-01730", QStringLiteral("invalid number of column names specified"));
      for (size_t i = 0; i < first->items.size(); ++i)
        first->items[i].alias = st.columns[int(i)], first->items[i].aliasQuoted = false;
    }
    tr.sql = QStringLiteral("CREATE VIEW VAZORO.") + quoteIdent(st.table) + QStringLiteral(" AS ") +
             select(sel, nullptr, &cols);
    tr.table = st.table;
    tr.columns = cols;
    // OR REPLACE drops the old view and its recorded column types in tr.before, ahead of the
    // CREATE.
    if (st.orReplace)
      tr.before << QStringLiteral("DROP VIEW IF EXISTS VAZORO.") + quoteIdent(st.table)
                << QStringLiteral("DELETE FROM VAZORO.VOKE_DIC_VIEW_COLUMNS WHERE VIEW_NAME = ") +
                       quoteLiteral(st.table);
    return tr;
  }
  default:
    break;
  }
  return tr;
}

QString sqlList(const QStringList &cols) {
  QStringList q;
  for (const QString &c : cols)
    q << quoteIdent(c);
  return q.join(QStringLiteral(", "));
}

// Keys the database assigns to rows inserted with -1 (see docs/engine.md).
QStringList keyTriggers(const QString &table) {
  // For TBECF, a row inserted with NR_PROCESSAMENTO = -1 gets its year (given, or taken from
  // DT_AUTORIZACAO or the current date). The 'E' sequence row for that year is created if missing,
  // then raised to the larger of its value and the year's highest number, plus one. That value
  // becomes the row's number.
  if (eq(table, u"TBECF")) {
    const QString y = QStringLiteral("(CASE WHEN NEW.NR_ANO_AUTORIZACAO <> -1 THEN NEW.NR_ANO_AUTORIZACAO "
                                     "ELSE voke_extract('YEAR', coalesce(NEW.DT_AUTORIZACAO, voke_sysdate())) END)");
    return {
        QStringLiteral(
            "CREATE TRIGGER VAZORO.VOKE_KEY_TBECF AFTER INSERT ON TBECF WHEN NEW.NR_PROCESSAMENTO = -1 BEGIN "
            "INSERT INTO TBSEQUENCIA (TP_SEQUENCIA, NR_ANO, VL_SEQUENCIA) SELECT 'E', %1, 0 "
            "WHERE NOT EXISTS (SELECT 1 FROM TBSEQUENCIA WHERE TP_SEQUENCIA = 'E' AND NR_ANO = %1); "
            "UPDATE TBSEQUENCIA SET VL_SEQUENCIA = max(VL_SEQUENCIA, coalesce((SELECT MAX(NR_PROCESSAMENTO) FROM TBECF "
            "WHERE NR_ANO_AUTORIZACAO = %1), 0)) + 1 WHERE TP_SEQUENCIA = 'E' AND NR_ANO = %1; "
            "UPDATE TBECF SET NR_ANO_AUTORIZACAO = %1, NR_PROCESSAMENTO = (SELECT VL_SEQUENCIA FROM TBSEQUENCIA "
            "WHERE TP_SEQUENCIA = 'E' AND NR_ANO = %1) WHERE rowid = NEW.rowid; END")
            .arg(y)};
  }
  QString key;
  if (eq(table, u"TBHISTORICO_PAF_UAP"))
    key = QStringLiteral("ID_HISTORICO_PAF_UAP");
  else if (eq(table, u"TBMARCA_ECF_CREDENCIADA"))
    key = QStringLiteral("ID_MARCA_CREDENCIADA");
  if (key.isEmpty())
    return {};
  // A row inserted with key -1 or NULL gets one more than the highest positive key: existing keys
  // 1, 2 and 5 give 6. Other tables get no trigger.
  return {QStringLiteral(
              "CREATE TRIGGER VAZORO.VOKE_KEY_%1 AFTER INSERT ON %1 WHEN NEW.%2 = -1 OR NEW.%2 IS NULL BEGIN "
              "UPDATE %1 SET %2 = (SELECT coalesce(MAX(%2), 0) + 1 FROM %1 WHERE %2 > 0) WHERE rowid = NEW.rowid; END")
              .arg(table, key)};
}

// The next number for an unnamed constraint: one past the number of recorded constraints, 1 when
// there are none.
int nextSysNumber(sqlite3 *db) {
  Stmt s(db, QStringLiteral("SELECT COUNT(*) FROM VAZORO.VOKE_DIC_CONSTRAINTS"));
  return s.row() ? s.integer(0) + 1 : 1;
}

// Translates CREATE TABLE, CREATE INDEX, DROP, ALTER TABLE ADD and COMMIT/ROLLBACK. Statements
// that must follow the main one go in tr.after.
Translation translateDdl(const Statement &st, Dictionary &dict, sqlite3 *db, const QHash<QString, FieldType> &binds) {
  Translation tr;
  tr.kind = st.kind;
  tr.table = st.table;
  // Only the VAZORO schema may be named; any other gives ORA-01918.
  if (!st.schema.isEmpty() && !eq(st.schema.toUpper(), u"VAZORO"))
    fail("ORA-01918", QStringLiteral("user '%1' does not exist").arg(st.schema));
  switch (st.kind) {
  case Statement::Transaction:
    tr.sql = st.transaction;
    return tr;
  case Statement::CreateTable: {
    // A table or view already in VAZORO under that name gives ORA-00955.
    if (dict.find(QStringLiteral("VAZORO"), st.table))
      fail("ORA-00955", QStringLiteral("name is already used by an existing object"));
    Translator t(dict, binds);
    QStringList defs;
    QSet<QString> seen;
    for (const ColumnDef &c : st.columnDefs) {
      // A repeated column name gives ORA-00957. seen also lets the constraints below check their
      // columns.
      if (seen.contains(c.name))
        fail("ORA-00957", QStringLiteral("duplicate column name"));
      seen.insert(c.name);
      // The type is written as declared, so parseDeclType reads it back later from table_info.
      QString d = quoteIdent(c.name) + u' ' + c.type;
      if (c.notNull)
        d += QStringLiteral(" NOT NULL");
      if (c.defaultExpr) {
        Statement probe;
        d += QStringLiteral(" DEFAULT (") + t.defaultSql(c.defaultExpr) + u')';
      }
      defs << d;
    }
    // Unnamed constraints are numbered from here: with 12 recorded it gives SYS_C0000013, padded
    // to seven digits.
    int sys = nextSysNumber(db);
    for (const ConstraintDef &k0 : st.constraints) {
      ConstraintDef k = k0;
      // CHECK constraints are neither written nor recorded.
      if (k.type == 'C')
        continue;
      if (k.name.isEmpty())
        k.name = QStringLiteral("SYS_C%1").arg(sys++, 7, 10, QLatin1Char('0'));
      for (const QString &c : k.columns)
        if (!seen.contains(c))
          invalidIdentifier(c);
      QString rName;
      if (k.type == 'P' || k.type == 'U') {
        defs << QStringLiteral("CONSTRAINT %1 %2 (%3)")
                    .arg(quoteIdent(k.name), k.type == 'P' ? QStringLiteral("PRIMARY KEY") : QStringLiteral("UNIQUE"),
                         sqlList(k.columns));
      } else {
        const bool self = k.refTable == st.table;
        if (!self && !dict.find(QStringLiteral("VAZORO"), k.refTable))
          fail("ORA-00942", QStringLiteral("table or view does not exist"), k.refTable);
        QStringList ref = k.refColumns;
        // A foreign key without referenced columns takes the primary key: this statement's own for
        // a self-reference, the dictionary's otherwise.
        if (ref.isEmpty()) {
          if (self) {
            for (const ConstraintDef &o : st.constraints)
              if (o.type == 'P')
                ref = o.columns;
          } else {
            ref = dict.primaryKey(k.refTable);
          }
        }
        if (ref.size() != k.columns.size())
          fail("ORA-02256", QStringLiteral("number of referencing columns must match referenced columns"));
        // A foreign key to another table must match one of its primary or unique constraints
        // (ORA-02270). That constraint's name is recorded as R_CONSTRAINT_NAME.
        rName = self ? QString() : dict.uniqueConstraint(k.refTable, ref);
        if (!self && rName.isEmpty())
          fail("ORA-02270", QStringLiteral("no matching unique or primary key for this column-list"));
        QStringList childMatch, parentMatchOld, notNull, changed, parentChanged;
        for (int i = 0; i < ref.size(); ++i) {
          // With FK (DEPT_ID) REFERENCES D (ID), the child test reads "ID" = NEW."DEPT_ID" and the
          // parent test "DEPT_ID" = OLD."ID".
          childMatch << QStringLiteral("%1 = NEW.%2").arg(quoteIdent(ref[i]), quoteIdent(k.columns[i]));
          parentMatchOld << QStringLiteral("%1 = OLD.%2").arg(quoteIdent(k.columns[i]), quoteIdent(ref[i]));
          notNull << QStringLiteral("NEW.%1 IS NOT NULL").arg(quoteIdent(k.columns[i]));
          parentChanged << QStringLiteral("NEW.%1 IS NOT OLD.%1").arg(quoteIdent(ref[i]));
        }
        const QString parentMsg =
            QStringLiteral("'ORA-02291: integrity constraint (VAZORO.%1) violated - parent key not found'").arg(k.name);
        const QString childMsg =
            QStringLiteral("'ORA-02292: integrity constraint (VAZORO.%1) violated - child record found'").arg(k.name);
        // A child row whose key columns are all non-null must find its parent, or the insert or
        // update aborts with ORA-02291. A row with any null key column is not checked.
        const QString check =
            QStringLiteral("WHEN %1 AND NOT EXISTS (SELECT 1 FROM %2 WHERE %3) BEGIN SELECT RAISE(ABORT, %4); END")
                .arg(notNull.join(QStringLiteral(" AND ")), quoteIdent(k.refTable),
                     childMatch.join(QStringLiteral(" AND ")), parentMsg);
        const QString base = QStringLiteral("VOKE_FK_") + k.name;
        tr.after << QStringLiteral("CREATE TRIGGER VAZORO.%1 BEFORE INSERT ON %2 %3")
                        .arg(quoteIdent(base + QStringLiteral("_I")), quoteIdent(st.table), check);
        tr.after << QStringLiteral("CREATE TRIGGER VAZORO.%1 BEFORE UPDATE OF %2 ON %3 %4")
                        .arg(quoteIdent(base + QStringLiteral("_U")), sqlList(k.columns), quoteIdent(st.table), check);
        const QString childExists = QStringLiteral("EXISTS (SELECT 1 FROM %1 WHERE %2)")
                                        .arg(quoteIdent(st.table), parentMatchOld.join(QStringLiteral(" AND ")));
        // Deleting a parent row that still has children aborts with ORA-02292. The trigger lives
        // on the parent table.
        tr.after << QStringLiteral(
                        "CREATE TRIGGER VAZORO.%1 BEFORE DELETE ON %2 WHEN %3 BEGIN SELECT RAISE(ABORT, %4); END")
                        .arg(quoteIdent(base + QStringLiteral("_D")), quoteIdent(k.refTable), childExists, childMsg);
        // Changing a parent's key aborts only if some key column actually changed (IS NOT also
        // treats NULL to value as a change) and children still use the old key.
        tr.after
            << QStringLiteral(
                   "CREATE TRIGGER VAZORO.%1 BEFORE UPDATE OF %2 ON %3 WHEN (%4) AND %5 BEGIN SELECT RAISE(ABORT, %6); END")
                   .arg(quoteIdent(base + QStringLiteral("_P")), sqlList(ref), quoteIdent(k.refTable),
                        parentChanged.join(QStringLiteral(" OR ")), childExists, childMsg);
      }
      // Primary, unique and foreign keys are recorded with their columns at 1-based positions.
      // primaryKey and uniqueConstraint read these rows.
      tr.after << QStringLiteral(
                      "INSERT INTO VAZORO.VOKE_DIC_CONSTRAINTS (CONSTRAINT_NAME, CONSTRAINT_TYPE, TABLE_NAME, "
                      "R_CONSTRAINT_NAME, LAST_CHANGE) VALUES (%1, '%2', %3, %4, voke_sysdate())")
                      .arg(quoteLiteral(k.name), QChar::fromLatin1(k.type), quoteLiteral(st.table),
                           rName.isEmpty() ? QStringLiteral("NULL") : quoteLiteral(rName));
      for (int i = 0; i < k.columns.size(); ++i)
        tr.after << QStringLiteral(
                        "INSERT INTO VAZORO.VOKE_DIC_CONS_COLUMNS (CONSTRAINT_NAME, TABLE_NAME, COLUMN_NAME, POSITION) "
                        "VALUES (%1, %2, %3, %4)")
                        .arg(quoteLiteral(k.name), quoteLiteral(st.table), quoteLiteral(k.columns[i]))
                        .arg(i + 1);
    }
    tr.sql = QStringLiteral("CREATE TABLE VAZORO.") + quoteIdent(st.table) + QStringLiteral(" (") +
             defs.join(QStringLiteral(", ")) + u')';
    // Tables with database-assigned keys get their trigger after creation.
    tr.after << keyTriggers(st.table);
    return tr;
  }
  case Statement::CreateIndex: {
    auto info = dict.find(QStringLiteral("VAZORO"), st.table);
    if (!info || info->view)
      fail("ORA-00942", QStringLiteral("table or view does not exist"), st.table);
    QStringList cols;
    for (const QString &c : st.columns) {
      const QString name = c.section(u' ', 0, 0);
      if (info->indexOf(name) < 0)
        invalidIdentifier(name);
      // An index entry may carry a suffix after a space (e.g. "NAME DESC"). Only the name is
      // checked and quoted, and the rest follows as written.
      cols << quoteIdent(name) + (c.contains(u' ') ? u' ' + c.section(u' ', 1) : QString());
    }
    tr.sql = QStringLiteral("CREATE %1INDEX VAZORO.%2 ON %3 (%4)")
                 .arg(st.unique ? QStringLiteral("UNIQUE ") : QString(), quoteIdent(st.objectName),
                      quoteIdent(info->name), cols.join(QStringLiteral(", ")));
    return tr;
  }
  case Statement::Drop: {
    if (eq(st.dropKind, u"INDEX")) {
      tr.sql = QStringLiteral("DROP INDEX VAZORO.") + quoteIdent(st.objectName);
      return tr;
    }
    auto info = dict.find(QStringLiteral("VAZORO"), st.table);
    // The kind must match: DROP VIEW of a table, or DROP TABLE of a view, is treated as not found
    // (ORA-00942).
    if (!info || info->view != (eq(st.dropKind, u"VIEW")))
      fail("ORA-00942", QStringLiteral("table or view does not exist"), st.table);
    if (info->view) {
      tr.sql = QStringLiteral("DROP VIEW VAZORO.") + quoteIdent(info->name);
      return tr;
    }
    {
      Stmt refs(db,
                QStringLiteral(
                    "SELECT c.CONSTRAINT_NAME FROM VAZORO.VOKE_DIC_CONSTRAINTS c JOIN VAZORO.VOKE_DIC_CONSTRAINTS p "
                    "ON p.CONSTRAINT_NAME = c.R_CONSTRAINT_NAME WHERE p.TABLE_NAME = %1 AND c.TABLE_NAME <> %1")
                    .arg(quoteLiteral(info->name)));
      // A table whose key another table's foreign key references cannot be dropped (ORA-02449).
      // References from the table to itself do not count.
      if (refs.row())
        fail("ORA-02449", QStringLiteral("unique/primary keys in table referenced by foreign keys"));
    }
    Stmt own(
        db,
        QStringLiteral(
            "SELECT CONSTRAINT_NAME FROM VAZORO.VOKE_DIC_CONSTRAINTS WHERE TABLE_NAME = %1 AND CONSTRAINT_TYPE = 'R'")
            .arg(quoteLiteral(info->name)));
    // The _D and _P triggers of this table's own foreign keys sit on the referenced tables, so
    // they are dropped explicitly. The _I and _U triggers go with the table itself.
    while (own.row())
      for (const char *suffix : {"_D", "_P"})
        tr.after << QStringLiteral("DROP TRIGGER IF EXISTS VAZORO.%1")
                        .arg(quoteIdent(QStringLiteral("VOKE_FK_") + own.text(0) + QLatin1String(suffix)));
    tr.sql = QStringLiteral("DROP TABLE VAZORO.") + quoteIdent(info->name);
    tr.after << QStringLiteral("DELETE FROM VAZORO.VOKE_DIC_CONS_COLUMNS WHERE TABLE_NAME = %1")
                    .arg(quoteLiteral(info->name));
    tr.after << QStringLiteral("DELETE FROM VAZORO.VOKE_DIC_CONSTRAINTS WHERE TABLE_NAME = %1")
                    .arg(quoteLiteral(info->name));
    return tr;
  }
  case Statement::AlterAdd: {
    auto info = dict.find(QStringLiteral("VAZORO"), st.table);
    if (!info || info->view)
      fail("ORA-00942", QStringLiteral("table or view does not exist"), st.table);
    Translator t(dict, binds);
    for (size_t i = 0; i < st.columnDefs.size(); ++i) {
      const ColumnDef &c = st.columnDefs[i];
      if (info->indexOf(c.name) >= 0)
        fail("ORA-01430", QStringLiteral("column being added already exists in table"));
      // SQLite adds one column per ALTER TABLE, so the first goes in tr.sql and each further one
      // in tr.after.
      QString d = QStringLiteral("ALTER TABLE VAZORO.%1 ADD COLUMN %2 %3")
                      .arg(quoteIdent(info->name), quoteIdent(c.name), c.type);
      if (c.defaultExpr)
        d += QStringLiteral(" DEFAULT (") + t.defaultSql(c.defaultExpr) + u')';
      if (c.notNull)
        d += QStringLiteral(" NOT NULL");
      if (i == 0)
        tr.sql = d;
      else
        tr.after << d;
    }
    return tr;
  }
  default:
    break;
  }
  return tr;
}
} // namespace

// Rewrites each ?N in sql through replace, skipping quoted text. A null result keeps ?N as it is.
// When nothing is replaced, the same string is returned without a copy.
QString replaceNumberedParameters(const QString &sql, const std::function<QString(int)> &replace) {
  QString out;
  out.reserve(sql.size());
  const QChar *p = sql.constData(), *end = p + sql.size(), *copied = p;
  while (p < end) {
    const QChar c = *p;
    // A doubled quote inside ('' or "") closes and reopens the quoted text, so the scan stays in
    // step.
    if (c == u'\'' || c == u'"') { // to its closing quote ('' and "" inside are two)
      for (++p; p < end && *p != c; ++p) {
      }
      ++p;
      continue;
    }
    // A '?' not followed by a digit is an unnumbered parameter and is left as it is.
    if (c != u'?' || p + 1 >= end || !p[1].isDigit()) {
      ++p;
      continue;
    }
    const QChar *digits = p + 1, *q = digits;
    while (q < end && q->isDigit())
      ++q;
    const QString with = replace(QStringView(digits, q).toInt());
    if (!with.isNull()) {
      out.append(copied, p - copied).append(with);
      copied = q;
    }
    p = q;
  }
  if (copied == sql.constData())
    return sql;
  out.append(copied, end - copied);
  return out;
}

Translation translateSql(const QString &sql, Dictionary &dict, const QHash<QString, FieldType> &bindTypes,
                         const TranslateLimits &limits, CallsOnce callsOnce) {
  // The halt callback runs while parsing and once more before translating.
  const Statement st = parseSql(sql, limits.check);
  if (limits.check)
    limits.check();
  Translator t(dict, bindTypes, &limits, sql.size(), callsOnce);
  if (st.kind == Statement::CreateTable || st.kind == Statement::CreateIndex || st.kind == Statement::Drop ||
      st.kind == Statement::AlterAdd || st.kind == Statement::Transaction)
    return translateDdl(st, dict, dict.db(), bindTypes);
  // The statement's whole text passes watch once more, since run assembles some text outside expr.
  Translation tr = t.run(st);
  t.watch(tr.sql);
  tr.constantCalls = t.constantCalls();
  if (!t.once().isEmpty()) {
    // SQLite numbers a named bind one past the highest parameter it has
    // seen: with as many free numbers as there are named binds between two
    // of those made once, none is ever given the number of one of these.
    tr.once = t.once();
    // With two named binds the stride is 3, and ?1, ?2 become ?3, ?6. In ":A AND ?3 AND :B AND ?6"
    // SQLite gives :A the number 1 and :B the number 4, never 3 or 6.
    tr.onceStride = int(t.bindsNamed()) + 1;
    // Stride 1 means the text names no binds, and the numbers stay as they are.
    if (tr.onceStride > 1) {
      const int stride = tr.onceStride;
      tr.sql = replaceNumberedParameters(tr.sql, [stride](int i) { return QStringLiteral("?%1").arg(i * stride); });
    }
  }
  return tr;
}
