#pragma once
// Oracle SQL text → tokens → a small syntax tree. Quotes, double-quoted names,
// comments and bind names are tokens of their own, so nothing inside them is
// ever mistaken for a keyword. Errors are OraError with Oracle's codes.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <memory_resource>
#include <string>
#include <vector>

// Comparison with a literal that knows the literal's length at compile time
// (operator== with a char16_t pointer measures it on every call).
template <size_t N>
inline bool eq(const QString &s, const char16_t (&lit)[N]) {
  return s.size() == qsizetype(N - 1) &&
         std::char_traits<char16_t>::compare(reinterpret_cast<const char16_t *>(s.constData()), lit, N - 1) == 0;
}

struct Token {
  enum Kind { End, Ident, QIdent, String, Number, Bind, Op };
  Kind kind = End;
  QString text;          // identifiers upper-cased; strings without quotes; ops as written
  int pos = 0;           // offset in the statement
  bool reserved = false; // an Oracle reserved word, never a name
};

// `check`, when given, runs now and then while the text is read, and throws
// to stop it (a statement's deadline).
std::vector<Token> tokenizeSql(const QString &sql, const std::function<void()> &check = {});

// The text with every literal ('text', numbers) replaced by '?' and comments
// dropped, for the log: values (an enciphered password, a taxpayer's data)
// never reach it. Works on any text, complete or cut anywhere: an unclosed
// quote hides everything after it.
QString withoutLiterals(const QString &text);

struct Select;
struct Expr;
using ExprP = std::shared_ptr<Expr>;
using SelectP = std::shared_ptr<Select>;

struct Expr {
  enum Kind {
    Number,
    String,
    Null,
    Bind,
    Column,
    Star,
    Func,
    Unary,
    Binary,
    Compare,
    And,
    Or,
    Not,
    Between,
    In,
    IsNull,
    Like,
    Exists,
    Subquery,
    Case,
    Cast,
    Extract,
    Rownum,
    Paren
  };
  Kind kind = Null;
  QString text;            // number text, string value, bind name, column name, function, operator
  QString qual;            // Column/Star: qualifier (alias or table; may be "SCHEMA.TABLE")
  bool quoted = false;     // Column: name was double-quoted
  bool negated = false;    // NOT IN / NOT LIKE / NOT BETWEEN / IS NOT NULL / NOT EXISTS
  bool distinct = false;   // aggregate(DISTINCT x)
  std::vector<ExprP> args; // operands; Case: [base?] when/then pairs [else] (see caseBase/caseElse)
  SelectP sub;             // Exists, Subquery, In (subquery form)
  bool caseHasBase = false, caseHasElse = false;
  QString ops;      // Binary: the operator before each operand after the first (+ - * /, | for ||)
  QString castType; // Cast: target type text, e.g. "VARCHAR2(10)"
  int castSize = 0, castScale = 0, castPrecision = 0;
};

struct SelectItem {
  ExprP expr; // null for '*' / 't.*'
  bool star = false;
  QString starQual;
  QString alias;
  bool aliasQuoted = false;
  QString text; // the item's own text, upper-case without blanks (Oracle's default name)
};

struct FromItem {
  QString schema, table; // table source
  SelectP sub;           // or a subquery
  QString alias;
  QString join; // "" (first or comma), "JOIN", "LEFT JOIN", ...
  ExprP on;
  QStringList usingCols;
};

struct OrderItem {
  ExprP expr;
  bool desc = false;
  int nulls = 0; // 0 Oracle default, 1 first, 2 last
};

struct Select {
  // A simple query block, or a compound (parts joined by ops) when parts is not empty.
  bool distinct = false;
  std::vector<SelectItem> items;
  std::vector<FromItem> from;
  ExprP where;
  std::vector<ExprP> groupBy;
  ExprP having;
  std::vector<SelectP> parts;
  QStringList ops; // "UNION", "UNION ALL", "MINUS", "INTERSECT"
  std::vector<OrderItem> orderBy;
  bool forUpdate = false;
};

struct ColumnDef {
  QString name;
  QString type; // as written, upper-case: "VARCHAR2(15)"
  bool notNull = false;
  ExprP defaultExpr;
  QString defaultText; // tokens of the default as written
};

struct ConstraintDef {
  QString name;
  char type = 'P'; // P, U, R, C
  QStringList columns;
  QString refTable;
  QStringList refColumns;
};

struct Statement {
  // The syntax tree's nodes live here; declared first, so it goes last.
  std::shared_ptr<std::pmr::monotonic_buffer_resource> arena;
  enum Kind { Select, Insert, Update, Delete, CreateTable, CreateView, CreateIndex, Drop, Transaction, AlterAdd };
  Kind kind = Select;
  SelectP select; // Select; Insert ... SELECT; CreateView
  QString schema, table, alias;
  QStringList columns;       // Insert column list; Update SET columns; CreateIndex columns
  std::vector<ExprP> values; // Insert VALUES; Update SET values
  ExprP where;
  std::vector<ColumnDef> columnDefs;      // CreateTable / AlterAdd
  std::vector<ConstraintDef> constraints; // CreateTable
  QString objectName;                     // CreateIndex/Drop: the index/object; CreateView: the view
  QString dropKind;                       // TABLE, VIEW, INDEX
  bool unique = false;                    // CreateIndex
  bool orReplace = false;                 // CreateView
  QString transaction;                    // COMMIT, ROLLBACK
};

// The deepest nesting a statement may have (parentheses, NOT, signs and
// subqueries each count one level; the operands of a flat chain do not);
// deeper texts are refused with ORA-00036.
constexpr int kMaxSqlDepth = 200;

// `check` as for tokenizeSql.
Statement parseSql(const QString &sql, const std::function<void()> &check = {});
