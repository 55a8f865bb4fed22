#pragma once
// Oracle statement (syntax tree) → SQLite text, with the Oracle type of every
// result column worked out from the schema and the expressions, since SQLite
// values carry no DATE type and no declared sizes.
#include "common/DataPacket.h"
#include "engine/SqlParser.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>

struct sqlite3;

struct ColType {
  enum Kind { Unknown, Text, Char, Number, Date, Blob, Clob };
  Kind kind = Unknown;
  int size = 0;      // Text/Char: declared length
  int precision = 0; // Number: 0 = not declared
  int scale = -1;    // Number: -1 = not declared
  bool notNull = false;
};
ColType parseDeclType(const QString &decl);
FieldDef fieldDefFor(const QString &name, const ColType &t);

struct TableInfo {
  QString name;   // as stored
  QString schema; // "VAZORO" or "temp"
  bool view = false;
  QStringList cols;
  QVector<ColType> types;
  QHash<QString, int> byName; // upper-case name → index
  int indexOf(const QString &col) const;
};

// What the schema file holds, cached until its schema changes.
class Dictionary {
 public:
  explicit Dictionary(sqlite3 *db) : db_(db) {}
  // name upper-case; schema "" (unqualified), or as written ("VAZORO", "vazoro").
  std::shared_ptr<const TableInfo> find(const QString &schema, const QString &name);
  QStringList primaryKey(const QString &table);
  // Constraint of a table over exactly these columns (type 'P' or 'U'), or "".
  QString uniqueConstraint(const QString &table, const QStringList &cols);
  void invalidate();
  sqlite3 *db() const { return db_; }
  // Changes whenever what the dictionary knows may have changed.
  quint64 generation() {
    checkVersion();
    return generation_;
  }

 private:
  void checkVersion();
  sqlite3 *db_;
  int version_ = -1;
  qint64 checkedAt_ = 0;
  quint64 generation_ = 0;
  QHash<QString, std::shared_ptr<const TableInfo>> cache_;
};

struct OutColumn {
  QString name;
  ColType type;
};

struct Translation {
  Statement::Kind kind = Statement::Select;
  QString sql;                // one SQLite statement
  QStringList after;          // DDL: statements that follow it (dictionary rows, triggers)
  QStringList before;         // DDL: statements that precede it
  QVector<OutColumn> columns; // Select: the result columns as Oracle names and types them
  QString table;              // Insert/Update/Delete/DDL: the table
  bool constantCalls = false; // holds a call of literals and binds alone (an RPAD of literals)
  // Translated with CallsOnce::Bound: each expression of constants alone
  // that holds a call, made once a run before the statement runs (with the
  // statement's binds) and given to it as the value of parameter
  // onceIndex(i).
  QStringList once;
  int onceStride = 1;
  int onceIndex(qsizetype i) const { return onceStride * int(i + 1); }
};

// The text with each numbered parameter ?N outside its quotes replaced by
// replace(N), or kept when that gives a null text.
QString replaceNumberedParameters(const QString &sql, const std::function<QString(int)> &replace);

// voke_store(valueSql, ...): the value as column col of t takes it, with the
// column's type, size and Oracle's errors.
QString storeCall(const QString &valueSql, const TableInfo &t, int col);

// What a translation may take. Its text grows at most linearly with the
// statement's (no argument is ever written twice); past perChar characters for
// each one read, plus the floor, it is refused with ORA-04031 before it grows
// further. check runs now and then while it works and throws to stop it.
struct TranslateLimits {
  qsizetype perChar = 16;
  qsizetype floor = 1 << 16;
  std::function<void()> check;
};

// How a text compiled without SQLite's factoring of constants (which codes
// each constant where it is used, not once before the loop) has its calls of
// constants alone (an RPAD of literals) made once a run:
// - Inline: not at all, they are written where they stand;
// - Bound: each largest expression of constants alone that holds such a call
//   is a parameter of its own (Translation::once), a constant to SQLite
//   wherever it stands, as the expression is under the factoring;
// - Subqueries: each such call is a one-row subquery, which SQLite runs once
//   (for a text of more such expressions than SQLite takes parameters).
enum class CallsOnce { Inline, Bound, Subqueries };

// bindTypes: name (upper-case, no ':') → the bound value's type.
Translation translateSql(const QString &sql, Dictionary &dict, const QHash<QString, FieldType> &bindTypes,
                         const TranslateLimits &limits = {}, CallsOnce callsOnce = CallsOnce::Inline);
