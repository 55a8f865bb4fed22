/*
 * Compiles a client filter string into a tree once and then tests rows against it. A Lexer hands
 * out one token per call. A recursive-descent Parser keeps the next unread token in tok_ and
 * builds Node trees by precedence: OR binds loosest, then AND, then NOT, then a comparison or
 * parenthesised group. While parsing, it binds field names to indices and converts literals to
 * each field's type. A depth counter, given back by Level guards, caps nesting. compile keeps the
 * tree and the fields named. matches walks the tree with three-valued logic and accepts a row only
 * on True.
 */
#include "platform/dataset/FilterExpr.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Formats.h"
#include "platform/dataset/ValueCompare.h"

namespace {

// Ne covers both "<>" and "!=".
enum class Op { Eq, Ne, Lt, Le, Gt, Ge };

// pos is where the token starts once blanks are skipped. End and parenthesis tokens leave text
// empty, and the parser's messages test for that to print "(" or ")".
struct Token {
  enum Kind { End, Ident, Str, Num, Sym, LParen, RParen } kind = End;
  QString text;
  qsizetype pos = 0;
};

// The message carries the whole filter text and then the reason in parentheses.
QString badFilter(const QString &text, const QString &why) {
  return QStringLiteral("Expressão de filtro inválida: %1 (%2)").arg(text, why);
}

class Lexer {
 public:
  explicit Lexer(const QString &s) : s_(s) {}
  // Chooses the token kind from its first non-blank character and consumes exactly that token. It
  // returns End once the text is exhausted, so repeated calls at the end keep returning End.
  Token next() {
    while (i_ < s_.size() && s_[i_].isSpace())
      ++i_;
    Token t;
    t.pos = i_;
    if (i_ >= s_.size())
      return t;
    const QChar c = s_[i_];
    // Single-quoted text: a doubled quote stands for one quote, so 'it''s' yields it's. Reaching
    // the end before the closing quote throws.
    if (c == u'\'') {
      t.kind = Token::Str;
      ++i_;
      for (;;) {
        if (i_ >= s_.size())
          throw EDatabaseError(badFilter(s_, QStringLiteral("texto sem aspa final")));
        if (s_[i_] == u'\'') {
          if (i_ + 1 < s_.size() && s_[i_ + 1] == u'\'') {
            t.text += u'\'';
            i_ += 2;
            continue;
          }
          ++i_;
          break;
        }
        t.text += s_[i_++];
      }
      return t;
    }
    // A bracketed or double-quoted name runs to the first closing character, with no escape. The
    // parser never treats these names as keywords, so [null] or "and" name fields.
    if (c == u'[' || c == u'"') {
      const QChar close = c == u'[' ? u']' : u'"';
      const qsizetype end = s_.indexOf(close, i_ + 1);
      if (end < 0)
        throw EDatabaseError(badFilter(s_, QStringLiteral("nome de campo sem fechamento")));
      t.kind = Token::Ident;
      t.text = s_.mid(i_ + 1, end - i_ - 1);
      i_ = end + 1;
      quotedIdent_ = true;
      return t;
    }
    quotedIdent_ = false;
    // A bare name starts with a letter or '_' and may go on with letters, digits, '_', '$' or '#'.
    if (c.isLetter() || c == u'_') {
      qsizetype j = i_;
      while (j < s_.size() && (s_[j].isLetterOrNumber() || s_[j] == u'_' || s_[j] == u'$' || s_[j] == u'#'))
        ++j;
      t.kind = Token::Ident;
      t.text = s_.mid(i_, j - i_);
      i_ = j;
      return t;
    }
    // '-' or '.' starts a number only when a digit follows and numberAllowed_ is set. At most one
    // separator, '.' or ',', is taken, and only before a digit: "1,5" is one Num, while "1,a"
    // stops after "1". The separator is kept as written, and literalFor converts it.
    if (c.isDigit() || ((c == u'-' || c == u'.') && i_ + 1 < s_.size() && s_[i_ + 1].isDigit() && numberAllowed_)) {
      qsizetype j = i_ + 1;
      bool sep = c == u'.';
      while (j < s_.size()) {
        if (s_[j].isDigit()) {
          ++j;
        } else if (!sep && (s_[j] == u'.' || s_[j] == u',') && j + 1 < s_.size() && s_[j + 1].isDigit()) {
          sep = true;
          ++j;
        } else {
          break;
        }
      }
      t.kind = Token::Num;
      t.text = s_.mid(i_, j - i_);
      i_ = j;
      return t;
    }
    if (c == u'(') {
      ++i_;
      t.kind = Token::LParen;
      return t;
    }
    if (c == u')') {
      ++i_;
      t.kind = Token::RParen;
      return t;
    }
    // Two-character operators are tried first, so "<=" is not read as "<" followed by "=".
    static const char *syms[] = {"<>", "!=", "<=", ">=", "=", "<", ">"};
    for (const char *sym : syms) {
      const QString ss = QString::fromLatin1(sym);
      if (QStringView(s_).mid(i_).startsWith(ss)) {
        t.kind = Token::Sym;
        t.text = ss;
        i_ += ss.size();
        return t;
      }
    }
    // Any other character is rejected, including a '-' that has no digit after it.
    throw EDatabaseError(badFilter(s_, QStringLiteral("caractere inesperado '%1'").arg(c)));
  }
  bool lastIdentQuoted() const { return quotedIdent_; }
  void setNumberAllowed(bool on) { numberAllowed_ = on; }

 private:
  // s_ refers to the caller's string, so that text must outlive the lexer.
  const QString &s_;
  qsizetype i_ = 0;
  bool quotedIdent_ = false;
  bool numberAllowed_ = true;
};

} // namespace

// One struct serves every kind. And and Or use a and b, and Not uses a. IsNull and CmpLit use
// field, and CmpField uses field and field2. lit, partial and type apply only to comparisons.
struct FilterExpr::Node {
  enum Kind { And, Or, Not, CmpLit, CmpField, IsNull, Const } kind = Const;
  std::unique_ptr<Node> a, b;
  int field = -1, field2 = -1;
  FieldType type = FieldType::String;
  Op op = Op::Eq;
  QVariant lit;
  bool partial = false; // text literal ending with '*'
  bool negate = false;  // IS NOT NULL
  bool value = true;    // Const

  // Three-valued, as in SQL: a comparison with null is unknown, and NOT of
  // unknown stays unknown, so "not (A='1')" leaves rows with A null out.
  enum Truth { False = 0, True = 1, Unknown = 2 };
  // row is indexed by the field indices bound at parse time. ci asks for case-insensitive text
  // comparison, and noPartial turns off prefix matching on a trailing '*'.
  Truth eval(const QVariant *row, bool ci, bool noPartial) const {
    switch (kind) {
    case And: {
      const Truth x = a->eval(row, ci, noPartial);
      if (x == False)
        return False;
      const Truth y = b->eval(row, ci, noPartial);
      // AND is False if either side is False and True only if both are True. For example, Unknown
      // AND True is Unknown. When a is False, b is not evaluated.
      return y == False ? False : (x == True && y == True) ? True : Unknown;
    }
    case Or: {
      const Truth x = a->eval(row, ci, noPartial);
      if (x == True)
        return True;
      const Truth y = b->eval(row, ci, noPartial);
      return y == True ? True : (x == False && y == False) ? False : Unknown;
    }
    case Not: {
      const Truth x = a->eval(row, ci, noPartial);
      // NOT swaps True and False and leaves Unknown as it is.
      return x == Unknown ? Unknown : x == True ? False : True;
    }
    case IsNull:
      // IS NULL is never Unknown. negate flips the test, so IS NOT NULL on a null value gives
      // False.
      return (row[field].isNull() != negate) ? True : False;
    case Const:
      return value ? True : False;
    case CmpLit: {
      const QVariant &v = row[field];
      if (v.isNull() || lit.isNull())
        return Unknown;
      // A trailing '*' on a text literal means a prefix match, but only for = and <>. For example,
      // NM='ABC*' matches "ABCD".
      if (partial && !noPartial && (op == Op::Eq || op == Op::Ne)) {
        const bool m = dsvalue::startsWith(v, lit.toString(), ci);
        return (op == Op::Eq ? m : !m) ? True : False;
      }
      QVariant l = lit;
      // With any other operator, or when noPartial is set, the stripped '*' is put back and
      // compared as ordinary text.
      if (partial) // '*' taken literally
        l = lit.toString() + u'*';
      // Case-insensitivity is applied only when the field type is text.
      return apply(dsvalue::compareNonNull(v, l, type, ci && dsvalue::isText(type))) ? True : False;
    }
    case CmpField: {
      const QVariant &v = row[field];
      const QVariant &w = row[field2];
      if (v.isNull() || w.isNull())
        return Unknown;
      // The right field's value is first normalised to the left field's type, so both sides
      // compare as that type.
      return apply(dsvalue::compareNonNull(v, normalizeValue(type, w), type, ci && dsvalue::isText(type))) ? True
                                                                                                           : False;
    }
    }
    return False;
  }
  // Turns the sign of a three-way comparison result into the truth of op. For example, c=-1
  // satisfies Lt, Le and Ne.
  bool apply(int c) const {
    switch (op) {
    case Op::Eq:
      return c == 0;
    case Op::Ne:
      return c != 0;
    case Op::Lt:
      return c < 0;
    case Op::Le:
      return c <= 0;
    case Op::Gt:
      return c > 0;
    case Op::Ge:
      return c >= 0;
    }
    return false;
  }
};

namespace {

// Recursive-descent parser. The constructor reads the first token, and from then on tok_ always
// holds the next unconsumed token. quoted_ records whether that token was a bracketed or quoted
// name.
class Parser {
 public:
  Parser(const QString &text, const QVector<FieldDef> &fields) : text_(text), fields_(fields), lex_(text) { advance(); }
  // Any token left after a full expression is an error. For example, "A=1)" fails on the extra
  // ")".
  std::unique_ptr<FilterExpr::Node> parse() {
    auto n = parseOr();
    if (tok_.kind != Token::End)
      fail(QStringLiteral("'%1' inesperado").arg(tok_.text.isEmpty() ? QStringLiteral(")") : tok_.text));
    return n;
  }

 private:
  using Node = FilterExpr::Node;
  [[noreturn]] void fail(const QString &why) { throw EDatabaseError(badFilter(text_, why)); }
  // Parsing, evaluating and freeing the tree all recurse once per level
  // (parenthesis, NOT, each AND/OR of a chain): the tree's height is bounded.
  static constexpr int kMaxDepth = 256;
  int depth_ = 0;
  // Each nesting level counts one. Going past kMaxDepth throws before the recursion can go deeper.
  void deeper() {
    if (++depth_ > kMaxDepth)
      fail(QStringLiteral("expressão aninhada demais (mais de %1 níveis)").arg(kMaxDepth));
  }
  // Counts the levels taken in one parse function. The destructor gives them all back, including
  // when fail throws, so depth_ stays balanced. A chain "a or b or c" takes one level per OR,
  // because each link adds one level to the tree.
  struct Level {
    Parser &p;
    int levels = 0;
    explicit Level(Parser &parser) : p(parser) {}
    void add() {
      ++levels;
      p.deeper();
    }
    ~Level() { p.depth_ -= levels; }
    Level(const Level &) = delete;
    Level &operator=(const Level &) = delete;
  };
  // The lexer's quoted flag changes on the next call, so it is captured together with the token.
  void advance() {
    tok_ = lex_.next();
    quoted_ = lex_.lastIdentQuoted();
  }
  // Keywords match in any case, but never as a quoted name.
  bool isKeyword(const char *kw) const {
    return tok_.kind == Token::Ident && !quoted_ && tok_.text.compare(QLatin1String(kw), Qt::CaseInsensitive) == 0;
  }
  std::unique_ptr<Node> binary(Node::Kind k, std::unique_ptr<Node> a, std::unique_ptr<Node> b) {
    auto n = std::make_unique<Node>();
    n->kind = k;
    n->a = std::move(a);
    n->b = std::move(b);
    return n;
  }
  // Left-associative: "a or b or c" becomes Or(Or(a,b),c).
  std::unique_ptr<Node> parseOr() {
    Level level(*this);
    auto n = parseAnd();
    while (isKeyword("or")) {
      level.add();
      advance();
      n = binary(Node::Or, std::move(n), parseAnd());
    }
    return n;
  }
  std::unique_ptr<Node> parseAnd() {
    Level level(*this);
    auto n = parseNot();
    while (isKeyword("and")) {
      level.add();
      advance();
      n = binary(Node::And, std::move(n), parseNot());
    }
    return n;
  }
  // NOT recurses, so "not not A=1" nests twice and takes two levels.
  std::unique_ptr<Node> parseNot() {
    if (isKeyword("not")) {
      Level level(*this);
      level.add();
      advance();
      auto n = std::make_unique<Node>();
      n->kind = Node::Not;
      n->a = parseNot();
      return n;
    }
    return parsePrimary();
  }
  // The first case-insensitive match wins. Each index goes into used once, in order of first
  // mention. An unknown name throws.
  int fieldIndex(const QString &name) {
    for (int i = 0; i < fields_.size(); ++i)
      if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0) {
        if (!used.contains(i))
          used.append(i);
        return i;
      }
    throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
  }

  struct Operand {
    enum Kind { Field, Str, Num, Null, Bool } kind = Null;
    QString text;
    int field = -1;
    bool boolValue = false;
  };
  // Consumes exactly one token. Unquoted null, true and false are keywords, and the same words in
  // brackets are field names. A parenthesis or an operator here is an error.
  Operand parseOperand() {
    Operand o;
    switch (tok_.kind) {
    case Token::Str:
      o.kind = Operand::Str;
      o.text = tok_.text;
      break;
    case Token::Num:
      o.kind = Operand::Num;
      o.text = tok_.text;
      break;
    case Token::Ident:
      if (!quoted_ && tok_.text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0) {
        o.kind = Operand::Null;
      } else if (!quoted_ && (tok_.text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
                              tok_.text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)) {
        o.kind = Operand::Bool;
        o.boolValue = tok_.text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        o.text = tok_.text;
      } else {
        o.kind = Operand::Field;
        o.field = fieldIndex(tok_.text);
        o.text = tok_.text;
      }
      break;
    case Token::End:
      fail(QStringLiteral("expressão incompleta"));
    default:
      fail(QStringLiteral("'%1' inesperado").arg(tok_.text.isEmpty() ? QStringLiteral("(") : tok_.text));
    }
    advance();
    return o;
  }

  // Converts the operand text to the field's type once, at parse time. A null operand gives a null
  // QVariant, so the comparison evaluates to Unknown. partial is set only for text fields, and the
  // '*' is stripped: 'ABC*' becomes "ABC".
  QVariant literalFor(const Operand &o, FieldType t, bool *partial) {
    *partial = false;
    if (o.kind == Operand::Null)
      return QVariant();
    const QString &s = o.text;
    // fail never returns, so this lambda always throws.
    auto wrong = [&]() -> QVariant {
      fail(QStringLiteral("valor '%1' não serve para o campo do tipo %2").arg(s, fieldTypeName(t)));
    };
    switch (t) {
    case FieldType::String:
    case FieldType::WideString:
    case FieldType::Memo:
      if (s.endsWith(u'*')) {
        *partial = true;
        return s.left(s.size() - 1);
      }
      return s;
    case FieldType::Integer:
    case FieldType::LargeInt: {
      qint64 v = 0;
      // StrToInt64 accepts thousands grouped with dots, so '1.234' reads as 1234.
      if (StrToInt64(s, &v))
        return qlonglong(v);
      double d = 0;
      if (o.kind == Operand::Num && StrToFloat(QString(s).replace(u'.', u','), &d))
        return qlonglong(d); // compared as a number: 2.5 never equals an integer
      return wrong();
    }
    case FieldType::Float:
    case FieldType::Decimal: {
      double d = 0;
      QString n = s;
      // For a Num the lexer keeps '.' as written. StrToFloat takes ',' as the decimal separator
      // and '.' only for grouping, so "1.5" must become "1,5". Quoted text is passed unchanged, so
      // '1.234,5' gives 1234.5.
      if (o.kind == Operand::Num)
        n.replace(u'.', u',');
      if (StrToFloat(n, &d))
        return d;
      return wrong();
    }
    case FieldType::Date: {
      QDate d;
      QDateTime dt;
      // Accepts a date, or a date-time whose time part is dropped.
      if (StrToDate(s, &d))
        return d;
      if (StrToDateTime(s, &dt))
        return dt.date();
      return wrong();
    }
    case FieldType::Time: {
      QTime tm;
      if (StrToTime(s, &tm))
        return tm;
      return wrong();
    }
    case FieldType::DateTime:
    case FieldType::Timestamp: {
      QDateTime dt;
      if (StrToDateTime(s, &dt))
        return dt;
      return wrong();
    }
    case FieldType::Boolean:
      // Accepts the true/false keywords, or the text true/false in any case, or exactly 'T' or
      // 'F'.
      if (o.kind == Operand::Bool)
        return o.boolValue;
      if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s == QLatin1String("T"))
        return true;
      if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || s == QLatin1String("F"))
        return false;
      return wrong();
    case FieldType::Blob:
      fail(QStringLiteral("campo binário não pode ser comparado"));
    }
    return wrong();
  }

  // The lexer yields only the listed symbols, so the only symbol left at the end is ">=".
  static Op opFrom(const QString &s) {
    if (s == QLatin1String("="))
      return Op::Eq;
    if (s == QLatin1String("<>") || s == QLatin1String("!="))
      return Op::Ne;
    if (s == QLatin1String("<"))
      return Op::Lt;
    if (s == QLatin1String("<="))
      return Op::Le;
    if (s == QLatin1String(">"))
      return Op::Gt;
    return Op::Ge;
  }
  // Used when the literal is written first: "10 < A" becomes "A > 10". Eq and Ne stay unchanged.
  static Op mirror(Op op) {
    switch (op) {
    case Op::Lt:
      return Op::Gt;
    case Op::Le:
      return Op::Ge;
    case Op::Gt:
      return Op::Lt;
    case Op::Ge:
      return Op::Le;
    default:
      return op;
    }
  }

  std::unique_ptr<Node> parsePrimary() {
    if (tok_.kind == Token::LParen) {
      Level level(*this);
      level.add();
      advance();
      auto n = parseOr();
      if (tok_.kind != Token::RParen)
        fail(QStringLiteral("falta ')'"));
      advance();
      return n;
    }
    const Operand left = parseOperand();
    // IS [NOT] NULL takes only a field on its left.
    if (isKeyword("is")) {
      advance();
      bool neg = false;
      if (isKeyword("not")) {
        neg = true;
        advance();
      }
      if (!isKeyword("null"))
        fail(QStringLiteral("esperado NULL após IS"));
      advance();
      if (left.kind != Operand::Field)
        fail(QStringLiteral("IS NULL exige um campo"));
      auto n = std::make_unique<Node>();
      n->kind = Node::IsNull;
      n->field = left.field;
      n->negate = neg;
      return n;
    }
    if (tok_.kind != Token::Sym)
      fail(tok_.kind == Token::End ? QStringLiteral("falta o operador de comparação")
                                   : QStringLiteral("'%1' inesperado").arg(tok_.text));
    Op op = opFrom(tok_.text);
    advance();
    const Operand right = parseOperand();
    auto n = std::make_unique<Node>();
    // A field-to-field comparison takes its type from the left field.
    if (left.kind == Operand::Field && right.kind == Operand::Field) {
      n->kind = Node::CmpField;
      n->field = left.field;
      n->field2 = right.field;
      n->type = fields_[left.field].type;
      n->op = op;
      return n;
    }
    // With the literal on the left, the two sides swap and the operator is mirrored. Two literals
    // with no field fail.
    const Operand *f = &left, *l = &right;
    if (left.kind != Operand::Field) {
      if (right.kind != Operand::Field) {
        fail(QStringLiteral("comparação sem campo"));
      }
      f = &right;
      l = &left;
      op = mirror(op);
    }
    n->kind = Node::CmpLit;
    n->field = f->field;
    n->type = fields_[f->field].type;
    n->op = op;
    n->lit = literalFor(*l, n->type, &n->partial);
    return n;
  }

  const QString &text_;
  const QVector<FieldDef> &fields_;
  Lexer lex_;
  Token tok_;
  bool quoted_ = false;

 public:
  QVector<int> used; // fields named, in order of first mention
};

} // namespace

FilterExpr::FilterExpr() = default;
FilterExpr::~FilterExpr() = default;
FilterExpr::FilterExpr(FilterExpr &&) noexcept = default;
FilterExpr &FilterExpr::operator=(FilterExpr &&) noexcept = default;

// Blank text leaves root_ null, so every row matches. Lexer errors on the first token already
// throw from the Parser constructor.
FilterExpr FilterExpr::compile(const QString &text, const QVector<FieldDef> &fields) {
  FilterExpr e;
  if (text.trimmed().isEmpty())
    return e;
  Parser p(text, fields);
  e.root_ = p.parse();
  e.fields_ = p.used;
  return e;
}

// False and Unknown both reject the row.
bool FilterExpr::matches(const QVariant *row, bool caseInsensitive, bool noPartialCompare) const {
  return !root_ || root_->eval(row, caseInsensitive, noPartialCompare) == Node::True;
}
