// String concatenations build in one allocation.
#define QT_USE_QSTRINGBUILDER
#include "engine/SqlParser.h"

#include "engine/Engine.h"

#include <QSet>

namespace {
[[noreturn]] void syntax(const char *code, const char *text, const QString &detail = QString()) {
  throw OraError(QString::fromLatin1(code), QString::fromLatin1(text), detail);
}

bool identStart(QChar c) {
  const char16_t u = c.unicode();
  if (u < 128)
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
  return c.isLetter();
}
const QSet<QString> &reserved();
bool identPart(QChar c) {
  const char16_t u = c.unicode();
  if (u < 128)
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_' || u == u'$' ||
           u == u'#';
  return c.isLetterOrNumber();
}
} // namespace

namespace {
// Upper-cased identifiers seen before, per thread: the same table, column and
// key words come back in every statement, so most tokens reuse a shared text.
struct InternEntry {
  QString text;
  bool reserved = false;
};

void internIdentifier(const QChar *src, int len, Token *t) {
  constexpr int kSlots = 4096;
  thread_local std::vector<InternEntry> table(kSlots);
  thread_local int used = 0;
  char16_t buf[64];
  const bool small = len <= 64;
  quint64 h = 1469598103934665603ull;
  for (int k = 0; k < len; ++k) {
    const char16_t u = src[k].unicode();
    const char16_t up = u >= u'a' && u <= u'z' ? char16_t(u - 32) : u < 128 ? u : src[k].toUpper().unicode();
    if (small)
      buf[k] = up;
    h = (h ^ up) * 1099511628211ull;
  }
  if (small) {
    InternEntry &e = table[h % kSlots];
    if (e.text.size() == len && std::char_traits<char16_t>::compare(
                                    reinterpret_cast<const char16_t *>(e.text.constData()), buf, size_t(len)) == 0) {
      t->text = e.text;
      t->reserved = e.reserved;
      return;
    }
    t->text = QString(reinterpret_cast<const QChar *>(buf), len);
    t->reserved = reserved().contains(t->text);
    if (e.text.isEmpty())
      ++used;
    if (used > kSlots / 2) { // keep the table sparse
      for (InternEntry &x : table)
        x = InternEntry();
      used = 1;
    }
    e.text = t->text;
    e.reserved = t->reserved;
    return;
  }
  t->text = QString(len, Qt::Uninitialized);
  QChar *d = t->text.data();
  for (int k = 0; k < len; ++k) {
    const char16_t u = src[k].unicode();
    d[k] = u >= u'a' && u <= u'z' ? QChar(char16_t(u - 32)) : u < 128 ? QChar(u) : src[k].toUpper();
  }
  t->reserved = reserved().contains(t->text);
}
} // namespace

std::vector<Token> tokenizeSql(const QString &sql, const std::function<void()> &check) {
  std::vector<Token> out;
  out.reserve(size_t(sql.size() / 4 + 4));
  const QChar *s = sql.constData();
  const int n = int(sql.size());
  int i = 0;
  unsigned steps = 0;
  while (i < n) {
    if (check && (++steps & 8191) == 0)
      check();
    const QChar c = s[i];
    if (c.unicode() == u' ' || c.unicode() == u'\n' || c.unicode() == u'\t' || c.unicode() == u'\r' || c.isSpace()) {
      ++i;
      continue;
    }
    if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
      while (i < n && s[i] != u'\n')
        ++i;
      continue;
    }
    if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
      const int e = int(sql.indexOf(QStringLiteral("*/"), i + 2));
      i = e < 0 ? n : e + 2;
      continue;
    }
    Token t;
    t.pos = i;
    if (c == u'\'') {
      int j = i + 1;
      {
        // Fast path: no doubled quote inside.
        const int e = int(sql.indexOf(u'\'', j));
        if (e >= 0 && !(e + 1 < n && s[e + 1] == u'\'')) {
          t.kind = Token::String;
          t.text = sql.mid(j, e - j);
          i = e + 1;
          out.push_back(std::move(t));
          continue;
        }
      }
      QString v;
      for (;;) {
        if (j >= n)
          syntax("ORA-01756", "quoted string not properly terminated");
        if (s[j] == u'\'') {
          if (j + 1 < n && s[j + 1] == u'\'') {
            v += u'\'';
            j += 2;
            continue;
          }
          break;
        }
        v += s[j++];
      }
      t.kind = Token::String;
      t.text = v;
      i = j + 1;
    } else if (c == u'"') {
      const int e = int(sql.indexOf(u'"', i + 1));
      if (e < 0)
        syntax("ORA-01740", "missing double quote in identifier");
      if (e == i + 1)
        syntax("ORA-01741", "illegal zero-length identifier");
      t.kind = Token::QIdent;
      t.text = sql.mid(i + 1, e - i - 1);
      i = e + 1;
    } else if (c.isDigit() || (c == u'.' && i + 1 < n && s[i + 1].isDigit())) {
      int j = i;
      while (j < n && s[j].isDigit())
        ++j;
      if (j < n && s[j] == u'.' && !(j + 1 < n && s[j + 1] == u'.')) {
        ++j;
        while (j < n && s[j].isDigit())
          ++j;
      }
      if (j < n && (s[j] == u'e' || s[j] == u'E') && j + 1 < n &&
          (s[j + 1].isDigit() || ((s[j + 1] == u'+' || s[j + 1] == u'-') && j + 2 < n && s[j + 2].isDigit()))) {
        j += 2;
        while (j < n && s[j].isDigit())
          ++j;
      }
      t.kind = Token::Number;
      t.text = sql.mid(i, j - i);
      i = j;
    } else if (identStart(c)) {
      int j = i + 1;
      while (j < n && identPart(s[j]))
        ++j;
      t.kind = Token::Ident;
      internIdentifier(s + i, j - i, &t);
      i = j;
    } else if (c == u':' && i + 1 < n && (identPart(s[i + 1]))) {
      int j = i + 1;
      while (j < n && identPart(s[j]))
        ++j;
      t.kind = Token::Bind;
      t.text = sql.mid(i + 1, j - i - 1).toUpper();
      i = j;
    } else {
      t.kind = Token::Op;
      // Shared texts: operator tokens allocate nothing.
      static const QString two[] = {QStringLiteral("||"), QStringLiteral("<="), QStringLiteral(">="),
                                    QStringLiteral("<>"), QStringLiteral("!="), QStringLiteral("^="),
                                    QStringLiteral("~=")};
      static const QString single = QStringLiteral("(),.;+-*/=<>");
      static const QString singles[] = {QStringLiteral("("), QStringLiteral(")"), QStringLiteral(","),
                                        QStringLiteral("."), QStringLiteral(";"), QStringLiteral("+"),
                                        QStringLiteral("-"), QStringLiteral("*"), QStringLiteral("/"),
                                        QStringLiteral("="), QStringLiteral("<"), QStringLiteral(">")};
      bool done = false;
      if (i + 1 < n)
        for (const QString &op : two)
          if (c == op[0] && s[i + 1] == op[1]) {
            t.text = op;
            i += 2;
            done = true;
            break;
          }
      if (!done) {
        const qsizetype k = single.indexOf(c);
        if (k < 0)
          syntax("ORA-00911", "invalid character", QString(c));
        t.text = singles[k];
        ++i;
      }
    }
    out.push_back(std::move(t));
  }
  Token end;
  end.pos = n;
  out.push_back(end);
  return out;
}

QString withoutLiterals(const QString &s) {
  QString out;
  out.reserve(s.size());
  const qsizetype n = s.size();
  auto nameChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#'; };
  qsizetype i = 0;
  while (i < n) {
    const QChar c = s[i];
    if (c == u'\'') {
      qsizetype j = i + 1;
      for (;;) {
        if (j >= n)
          break;
        if (s[j] == u'\'') {
          if (j + 1 < n && s[j + 1] == u'\'') {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      out += u'?';
      i = j + 1;
    } else if (c == u'"') { // a name: kept, and what is inside is not read as text
      const qsizetype close = s.indexOf(u'"', i + 1);
      const qsizetype end = close < 0 ? n : close + 1;
      out += QStringView(s).mid(i, end - i);
      i = end;
    } else if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
      const qsizetype eol = s.indexOf(u'\n', i);
      i = eol < 0 ? n : eol;
    } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
      const qsizetype close = s.indexOf(QStringLiteral("*/"), i + 2);
      i = close < 0 ? n : close + 2;
      out += u' ';
    } else if ((c.isDigit() || (c == u'.' && i + 1 < n && s[i + 1].isDigit())) && (i == 0 || !nameChar(s[i - 1]))) {
      while (i < n && (s[i].isDigit() || s[i] == u'.' ||
                       ((s[i] == u'e' || s[i] == u'E') && i + 1 < n &&
                        (s[i + 1].isDigit() || s[i + 1] == u'+' || s[i + 1] == u'-'))))
        i += (s[i] == u'e' || s[i] == u'E') ? 2 : 1;
      out += u'?';
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

namespace {
const QSet<QString> &reservedWords() {
  static const QSet<QString> r = {
      QStringLiteral("SELECT"),    QStringLiteral("FROM"),     QStringLiteral("WHERE"),   QStringLiteral("GROUP"),
      QStringLiteral("HAVING"),    QStringLiteral("ORDER"),    QStringLiteral("UNION"),   QStringLiteral("MINUS"),
      QStringLiteral("INTERSECT"), QStringLiteral("AND"),      QStringLiteral("OR"),      QStringLiteral("NOT"),
      QStringLiteral("IN"),        QStringLiteral("IS"),       QStringLiteral("NULL"),    QStringLiteral("LIKE"),
      QStringLiteral("BETWEEN"),   QStringLiteral("EXISTS"),   QStringLiteral("CASE"),    QStringLiteral("WHEN"),
      QStringLiteral("THEN"),      QStringLiteral("ELSE"),     QStringLiteral("END"),     QStringLiteral("ON"),
      QStringLiteral("JOIN"),      QStringLiteral("INNER"),    QStringLiteral("LEFT"),    QStringLiteral("RIGHT"),
      QStringLiteral("FULL"),      QStringLiteral("CROSS"),    QStringLiteral("USING"),   QStringLiteral("AS"),
      QStringLiteral("BY"),        QStringLiteral("DISTINCT"), QStringLiteral("ALL"),     QStringLiteral("SET"),
      QStringLiteral("VALUES"),    QStringLiteral("INTO"),     QStringLiteral("FOR"),     QStringLiteral("CONNECT"),
      QStringLiteral("START"),     QStringLiteral("UNIQUE"),   QStringLiteral("NATURAL"), QStringLiteral("OUTER"),
      QStringLiteral("ASC"),       QStringLiteral("DESC"),     QStringLiteral("WITH")};
  return r;
}

} // namespace

namespace {
const QSet<QString> &reserved() { return reservedWords(); }

class Parser {
 public:
  explicit Parser(const QString &sql, const std::function<void()> *check = nullptr)
      : sql_(sql), t_(tokenizeSql(sql, check ? *check : std::function<void()>())),
        arena_(std::make_shared<std::pmr::monotonic_buffer_resource>(16384)), alloc_(arena_.get()),
        check_(check && *check ? check : nullptr) {}

  Statement statement() {
    Statement st;
    st.arena = arena_;
    const Token &first = peek();
    if (first.kind == Token::Op && eq(first.text, u"(")) {
      st.kind = Statement::Select;
      st.select = select();
    } else if (first.kind != Token::Ident) {
      syntax("ORA-00900", "invalid SQL statement");
    } else if (eq(first.text, u"SELECT")) {
      st.kind = Statement::Select;
      st.select = select();
    } else if (eq(first.text, u"INSERT")) {
      insert(st);
    } else if (eq(first.text, u"UPDATE")) {
      update(st);
    } else if (eq(first.text, u"DELETE")) {
      del(st);
    } else if (eq(first.text, u"CREATE")) {
      create(st);
    } else if (eq(first.text, u"DROP")) {
      next();
      st.kind = Statement::Drop;
      st.dropKind = name();
      if (!eq(st.dropKind, u"TABLE") && !eq(st.dropKind, u"VIEW") && !eq(st.dropKind, u"INDEX"))
        syntax("ORA-00950", "invalid DROP option");
      qualifiedName(&st.schema, &st.table);
      st.objectName = st.table;
      if (isKw("CASCADE")) {
        next();
        expectKw("CONSTRAINTS");
      }
    } else if (eq(first.text, u"ALTER")) {
      next();
      expectKw("TABLE");
      qualifiedName(&st.schema, &st.table);
      expectKw("ADD");
      st.kind = Statement::AlterAdd;
      const bool paren = acceptOp("(");
      do
        st.columnDefs.push_back(columnDef());
      while (paren && acceptOp(","));
      if (paren)
        expectOp(")");
    } else if (eq(first.text, u"COMMIT") || eq(first.text, u"ROLLBACK")) {
      st.kind = Statement::Transaction;
      st.transaction = first.text;
      next();
      if (isKw("WORK"))
        next();
      if (isKw("TO"))
        transactionRefused(QStringLiteral("ROLLBACK TO"));
    } else if (eq(first.text, u"BEGIN") || eq(first.text, u"DECLARE") || eq(first.text, u"SAVEPOINT") ||
               eq(first.text, u"START") || (eq(first.text, u"SET") && isKw("TRANSACTION", 1))) {
      // Every request is a transaction of its own: one left open would hide
      // other clients' rows and could be undone by anyone's ROLLBACK.
      transactionRefused(first.text);
    } else {
      syntax("ORA-00900", "invalid SQL statement");
    }
    if (peek().kind != Token::End) {
      if (peek().kind == Token::Op && eq(peek().text, u";"))
        syntax("ORA-00911", "invalid character", QStringLiteral(";"));
      syntax("ORA-00933", "SQL command not properly ended", sql_.mid(peek().pos, 40));
    }
    return st;
  }

 private:
  const QString &sql_;
  std::vector<Token> t_;
  std::shared_ptr<std::pmr::monotonic_buffer_resource> arena_;
  std::pmr::polymorphic_allocator<Expr> alloc_;
  const std::function<void()> *check_; // see parseSql
  unsigned made_ = 0;
  size_t p_ = 0;

  const Token &peek(int k = 0) const {
    const size_t i = qMin(p_ + size_t(k), t_.size() - 1);
    return t_[i];
  }
  const Token &next() {
    const Token &t = t_[p_];
    if (p_ + 1 < t_.size())
      ++p_;
    return t;
  }
  // Called for every token at every level of the grammar: compare by hand.
  template <size_t N>
  bool isKw(const char (&kw)[N], int k = 0) const {
    const Token &t = peek(k);
    if (t.kind != Token::Ident || t.text.size() != qsizetype(N - 1))
      return false;
    const QChar *d = t.text.constData();
    for (size_t i = 0; i < N - 1; ++i)
      if (d[i].unicode() != char16_t(kw[i]))
        return false;
    return true;
  }
  template <size_t N>
  bool isOp(const char (&op)[N], int k = 0) const {
    const Token &t = peek(k);
    if (t.kind != Token::Op || t.text.size() != qsizetype(N - 1))
      return false;
    const QChar *d = t.text.constData();
    return d[0].unicode() == char16_t(op[0]) && (N == 2 || d[1].unicode() == char16_t(op[N - 2]));
  }
  template <size_t N>
  bool acceptKw(const char (&kw)[N]) {
    if (!isKw(kw))
      return false;
    next();
    return true;
  }
  template <size_t N>
  bool acceptOp(const char (&op)[N]) {
    if (!isOp(op))
      return false;
    next();
    return true;
  }
  template <size_t N>
  void expectOp(const char (&op)[N]) {
    if (acceptOp(op))
      return;
    if (QLatin1String(op) == QLatin1String(")"))
      syntax("ORA-00907", "missing right parenthesis");
    if (QLatin1String(op) == QLatin1String("("))
      syntax("ORA-00906", "missing left parenthesis");
    if (QLatin1String(op) == QLatin1String(","))
      syntax("ORA-00917", "missing comma");
    syntax("ORA-00933", "SQL command not properly ended");
  }
  template <size_t N>
  void expectKw(const char (&kw)[N]) {
    if (acceptKw(kw))
      return;
    const QLatin1String k(kw);
    if (k == QLatin1String("FROM"))
      syntax("ORA-00923", "FROM keyword not found where expected");
    if (k == QLatin1String("INTO"))
      syntax("ORA-00925", "missing INTO keyword");
    if (k == QLatin1String("SET"))
      syntax("ORA-00971", "missing SET keyword");
    if (k == QLatin1String("VALUES"))
      syntax("ORA-00926", "missing VALUES keyword");
    if (k == QLatin1String("BY"))
      syntax("ORA-00924", "missing BY keyword");
    if (k == QLatin1String("THEN"))
      syntax("ORA-00905", "missing keyword");
    syntax("ORA-00905", "missing keyword");
  }
  bool isName(int k = 0) const {
    const Token &t = peek(k);
    return t.kind == Token::QIdent || (t.kind == Token::Ident && !t.reserved);
  }
  QString name(bool *quoted = nullptr) {
    const Token &t = peek();
    if (t.kind == Token::QIdent || t.kind == Token::Ident) {
      if (quoted)
        *quoted = t.kind == Token::QIdent;
      return next().text;
    }
    syntax("ORA-00904", "invalid identifier");
  }
  void qualifiedName(QString *schema, QString *table) {
    if (!isName())
      syntax("ORA-00903", "invalid table name");
    QString a = name();
    if (acceptOp(".")) {
      *schema = a;
      if (!isName())
        syntax("ORA-00903", "invalid table name");
      *table = name();
    } else {
      schema->clear();
      *table = a;
    }
  }

  QString textOf(size_t from, size_t to) const {
    QString s;
    for (size_t i = from; i < to; ++i) {
      const Token &t = t_[i];
      switch (t.kind) {
      case Token::String:
        s += u'\'' + QString(t.text).replace(u'\'', QStringLiteral("''")).toUpper() + u'\'';
        break;
      case Token::QIdent:
        s += t.text;
        break;
      case Token::Bind:
        s += u':' + t.text;
        break;
      default:
        s += t.text;
      }
    }
    return s;
  }

  [[noreturn]] static void transactionRefused(const QString &what) {
    throw OraError(QStringLiteral("ORA-03001"), QStringLiteral("unimplemented feature"),
                   what + QStringLiteral(": each request is its own transaction"));
  }

  // ---- nesting ----------------------------------------------------------
  // Every level of the text (parenthesis, NOT, sign, subquery) is a level of
  // recursion here and in the translator: the deepest text is bounded well
  // below what the stack of the parsing thread holds, so a hostile text gets
  // an error instead of taking the server down. The operands of a chain
  // (a OR b OR c, a + b - c, a UNION ALL b) are read in a loop into one node,
  // so a long flat chain is no deeper than its first operand.
  int depth_ = 0;
  void deeper(int levels = 1) {
    depth_ += levels;
    if (depth_ > kMaxSqlDepth)
      throw OraError(QStringLiteral("ORA-00036"),
                     QStringLiteral("maximum number of recursive SQL levels (%1) exceeded").arg(kMaxSqlDepth));
  }
  struct Level {
    Parser &p;
    int levels = 1;
    explicit Level(Parser &parser, int first = 1) : p(parser), levels(first) { p.deeper(first); }
    ~Level() { p.depth_ -= levels; }
    Level(const Level &) = delete;
    Level &operator=(const Level &) = delete;
  };

  // ---- queries ---------------------------------------------------------
  SelectP select() {
    Level level(*this);
    SelectP first = queryTerm();
    SelectP compound; // only when a set operator follows
    for (;;) {
      QString op;
      if (acceptKw("UNION"))
        op = acceptKw("ALL") ? QStringLiteral("UNION ALL") : QStringLiteral("UNION");
      else if (acceptKw("MINUS"))
        op = QStringLiteral("MINUS");
      else if (acceptKw("INTERSECT"))
        op = QStringLiteral("INTERSECT");
      else
        break;
      if (!compound) {
        compound = std::make_shared<Select>();
        compound->parts.push_back(first);
      }
      compound->ops << op;
      compound->parts.push_back(queryTerm());
    }
    SelectP result = compound ? compound : first;
    if (isKw("ORDER")) {
      if (!result->orderBy.empty())
        syntax("ORA-00933", "SQL command not properly ended");
      next();
      expectKw("BY");
      do {
        OrderItem o;
        o.expr = expr();
        if (acceptKw("DESC"))
          o.desc = true;
        else
          acceptKw("ASC");
        if (acceptKw("NULLS")) {
          if (acceptKw("FIRST"))
            o.nulls = 1;
          else {
            expectKw("LAST");
            o.nulls = 2;
          }
        }
        result->orderBy.push_back(o);
      } while (acceptOp(","));
    }
    if (acceptKw("FOR")) {
      expectKw("UPDATE");
      result->forUpdate = true;
      if (acceptKw("OF")) {
        do
          columnRefName();
        while (acceptOp(","));
      }
      acceptKw("NOWAIT");
    }
    return result;
  }

  void columnRefName() {
    name();
    while (acceptOp("."))
      name();
  }

  SelectP queryTerm() {
    if (isOp("(")) {
      next();
      SelectP s = select();
      expectOp(")");
      return s;
    }
    return core();
  }

  SelectP core() {
    auto s = std::make_shared<Select>();
    if (!acceptKw("SELECT"))
      syntax("ORA-00928", "missing SELECT keyword");
    if (acceptKw("DISTINCT") || acceptKw("UNIQUE"))
      s->distinct = true;
    else
      acceptKw("ALL");
    do
      s->items.push_back(selectItem());
    while (acceptOp(","));
    expectKw("FROM");
    fromList(*s);
    for (;;) {
      if (acceptKw("WHERE")) {
        if (s->where)
          syntax("ORA-00933", "SQL command not properly ended");
        s->where = expr();
      } else if (isKw("GROUP")) {
        next();
        expectKw("BY");
        if (!s->groupBy.empty())
          syntax("ORA-00933", "SQL command not properly ended");
        do
          s->groupBy.push_back(expr());
        while (acceptOp(","));
      } else if (acceptKw("HAVING")) {
        if (s->having)
          syntax("ORA-00933", "SQL command not properly ended");
        s->having = expr();
      } else if (isKw("CONNECT") || isKw("START")) {
        throw OraError(QStringLiteral("ORA-03001"), QStringLiteral("unimplemented feature"),
                       QStringLiteral("CONNECT BY"));
      } else {
        break;
      }
    }
    return s;
  }

  SelectItem selectItem() {
    SelectItem it;
    if (isOp("*")) {
      next();
      it.star = true;
      return it;
    }
    if (isName() && isOp(".", 1) && isOp("*", 2)) {
      it.star = true;
      it.starQual = name();
      next();
      next();
      return it;
    }
    if (isName() && isOp(".", 1) && isName(2) && isOp(".", 3) && isOp("*", 4)) {
      it.star = true;
      it.starQual = name();
      next();
      it.starQual += u'.' + name();
      next();
      next();
      return it;
    }
    const size_t from = p_;
    it.expr = expr();
    const size_t to = p_;
    if (acceptKw("AS")) {
      it.alias = name(&it.aliasQuoted);
    } else if (isName()) {
      it.alias = name(&it.aliasQuoted);
    }
    if (it.alias.isEmpty() && it.expr->kind != Expr::Column)
      it.text = textOf(from, to);
    return it;
  }

  FromItem fromItem() {
    FromItem f;
    if (isOp("(")) {
      next();
      f.sub = select();
      expectOp(")");
    } else {
      qualifiedName(&f.schema, &f.table);
    }
    if (isKw("AS"))
      syntax("ORA-00933", "SQL command not properly ended");
    if (isName())
      f.alias = name();
    return f;
  }

  void fromList(Select &s) {
    s.from.push_back(fromItem());
    for (;;) {
      if (acceptOp(",")) {
        s.from.push_back(fromItem());
        continue;
      }
      QString join;
      if (isKw("JOIN")) {
        join = QStringLiteral("JOIN");
      } else if (isKw("INNER") && isKw("JOIN", 1)) {
        next();
        join = QStringLiteral("JOIN");
      } else if (isKw("LEFT") || isKw("RIGHT") || isKw("FULL")) {
        join = peek().text + QStringLiteral(" JOIN");
        next();
        acceptKw("OUTER");
        if (!isKw("JOIN"))
          syntax("ORA-00905", "missing keyword");
      } else if (isKw("CROSS") && isKw("JOIN", 1)) {
        next();
        join = QStringLiteral("CROSS JOIN");
      } else {
        break;
      }
      next(); // JOIN
      FromItem f = fromItem();
      f.join = join;
      if (!eq(join, u"CROSS JOIN")) {
        if (acceptKw("ON")) {
          f.on = expr();
        } else if (acceptKw("USING")) {
          expectOp("(");
          do
            f.usingCols << name();
          while (acceptOp(","));
          expectOp(")");
        } else {
          syntax("ORA-00905", "missing keyword");
        }
      }
      s.from.push_back(std::move(f));
    }
  }

  // ---- expressions -----------------------------------------------------
  ExprP make(Expr::Kind k, const QString &text = QString()) {
    if (check_ && (++made_ & 1023) == 0)
      (*check_)();
    auto e = std::allocate_shared<Expr>(alloc_);
    e->kind = k;
    e->text = text;
    return e;
  }

  ExprP expr() {
    Level level(*this);
    return orExpr();
  }

  // AND and OR chains are one node with every operand (associative in
  // three-valued logic as well).
  template <size_t N, typename Operand>
  ExprP logicalChain(Expr::Kind kind, const char (&word)[N], Operand operand) {
    ExprP first = (this->*operand)();
    if (!isKw(word))
      return first;
    ExprP e = make(kind);
    e->args.push_back(first);
    while (acceptKw(word))
      e->args.push_back((this->*operand)());
    return e;
  }
  ExprP orExpr() { return logicalChain(Expr::Or, "OR", &Parser::andExpr); }
  ExprP andExpr() { return logicalChain(Expr::And, "AND", &Parser::notExpr); }
  ExprP notExpr() {
    if (acceptKw("NOT")) {
      Level level(*this);
      ExprP e = make(Expr::Not);
      e->args = {notExpr()};
      return e;
    }
    return predicate();
  }

  ExprP predicate() {
    if (isKw("EXISTS")) {
      next();
      expectOp("(");
      ExprP e = make(Expr::Exists);
      e->sub = select();
      expectOp(")");
      return e;
    }
    ExprP l = additive();
    const Token &t = peek();
    if (t.kind == Token::Op &&
        (eq(t.text, u"=") || eq(t.text, u"<>") || eq(t.text, u"!=") || eq(t.text, u"^=") || eq(t.text, u"~=") ||
         eq(t.text, u"<") || eq(t.text, u">") || eq(t.text, u"<=") || eq(t.text, u">="))) {
      QString op = next().text;
      if (eq(op, u"!=") || eq(op, u"^=") || eq(op, u"~="))
        op = QStringLiteral("<>");
      ExprP e = make(Expr::Compare, op);
      if (isKw("ANY") || isKw("SOME") || isKw("ALL"))
        throw OraError(QStringLiteral("ORA-03001"), QStringLiteral("unimplemented feature"), QStringLiteral("ANY/ALL"));
      e->args = {l, additive()};
      return e;
    }
    bool neg = false;
    if (isKw("NOT") && (isKw("IN", 1) || isKw("LIKE", 1) || isKw("BETWEEN", 1))) {
      next();
      neg = true;
    }
    if (acceptKw("IN")) {
      ExprP e = make(Expr::In);
      e->negated = neg;
      e->args.push_back(l);
      expectOp("(");
      if (isKw("SELECT") || (isOp("(") && isKw("SELECT", 1))) {
        e->sub = select();
      } else {
        int count = 0;
        do {
          e->args.push_back(expr());
          if (++count > 1000)
            syntax("ORA-01795", "maximum number of expressions in a list is 1000");
        } while (acceptOp(","));
      }
      expectOp(")");
      return e;
    }
    if (acceptKw("LIKE")) {
      ExprP e = make(Expr::Like);
      e->negated = neg;
      e->args = {l, additive()};
      if (acceptKw("ESCAPE"))
        e->args.push_back(additive());
      return e;
    }
    if (acceptKw("BETWEEN")) {
      ExprP e = make(Expr::Between);
      e->negated = neg;
      ExprP lo = additive();
      expectKw("AND");
      e->args = {l, lo, additive()};
      return e;
    }
    if (neg)
      syntax("ORA-00905", "missing keyword");
    if (acceptKw("IS")) {
      ExprP e = make(Expr::IsNull);
      e->negated = acceptKw("NOT");
      if (!acceptKw("NULL"))
        syntax("ORA-00908", "missing NULL keyword");
      e->args = {l};
      return e;
    }
    return l;
  }

  // A chain of operators of one precedence, left to right, as one Binary
  // node: the operands in args, the operator before each later one in ops.
  template <typename Operand, typename IsOp>
  ExprP chain(Operand operand, IsOp isChainOp) {
    ExprP first = (this->*operand)();
    const Token *t = &peek();
    if (t->kind != Token::Op || !isChainOp(t->text))
      return first;
    ExprP e = make(Expr::Binary, t->text);
    e->args.push_back(first);
    while (t->kind == Token::Op && isChainOp(t->text)) {
      const QString op = next().text;
      e->ops += eq(op, u"||") ? QChar(u'|') : op.at(0);
      e->args.push_back((this->*operand)());
      t = &peek();
    }
    return e;
  }
  ExprP additive() {
    return chain(&Parser::multiplicative,
                 [](const QString &op) { return eq(op, u"+") || eq(op, u"-") || eq(op, u"||"); });
  }
  ExprP multiplicative() {
    return chain(&Parser::unary, [](const QString &op) { return eq(op, u"*") || eq(op, u"/"); });
  }
  ExprP unary() {
    if (isOp("-") || isOp("+")) {
      Level level(*this);
      const QString op = next().text;
      ExprP inner = unary();
      if (eq(op, u"+"))
        return inner;
      if (inner->kind == Expr::Number) {
        inner->text = inner->text.startsWith(u'-') ? inner->text.mid(1) : u'-' + inner->text;
        return inner;
      }
      ExprP e = make(Expr::Unary, op);
      e->args = {inner};
      return e;
    }
    return primary();
  }

  void castTypeOf(Expr &e) {
    QString type = name();
    if (eq(type, u"DOUBLE") && acceptKw("PRECISION"))
      type = QStringLiteral("DOUBLE PRECISION");
    e.castType = type;
    if (acceptOp("(")) {
      e.castSize = next().text.toInt();
      if (acceptOp(","))
        e.castScale = next().text.toInt();
      acceptKw("CHAR");
      acceptKw("BYTE");
      expectOp(")");
    }
  }

  ExprP primary() {
    const Token &t = peek();
    switch (t.kind) {
    case Token::Number:
      return make(Expr::Number, next().text);
    case Token::String: {
      const QString v = next().text;
      return v.isEmpty() ? make(Expr::Null) : make(Expr::String, v);
    }
    case Token::Bind:
      return make(Expr::Bind, next().text);
    case Token::QIdent:
      return columnRef();
    case Token::Op:
      if (eq(t.text, u"(")) {
        next();
        if (isKw("SELECT") || (isOp("(") && isKw("SELECT", 1))) {
          ExprP e = make(Expr::Subquery);
          e->sub = select();
          expectOp(")");
          return e;
        }
        ExprP e = make(Expr::Paren);
        do
          e->args.push_back(expr());
        while (acceptOp(","));
        expectOp(")");
        return e;
      }
      syntax("ORA-00936", "missing expression");
    case Token::End:
      syntax("ORA-00936", "missing expression");
    case Token::Ident:
      break;
    }
    const QString &kw = t.text;
    if (eq(kw, u"NULL")) {
      next();
      return make(Expr::Null);
    }
    if (eq(kw, u"CASE"))
      return caseExpr();
    if (eq(kw, u"ROWNUM")) {
      next();
      return make(Expr::Rownum);
    }
    if (eq(kw, u"SYSDATE") || eq(kw, u"CURRENT_DATE") || eq(kw, u"SYSTIMESTAMP")) {
      next();
      return make(Expr::Func, QStringLiteral("SYSDATE"));
    }
    if (eq(kw, u"USER") && !isOp("(", 1)) {
      next();
      return make(Expr::String, QStringLiteral("VAZORO"));
    }
    if (eq(kw, u"CAST") && isOp("(", 1)) {
      next();
      next();
      ExprP e = make(Expr::Cast);
      e->args = {expr()};
      expectKw("AS");
      castTypeOf(*e);
      expectOp(")");
      return e;
    }
    if (eq(kw, u"EXTRACT") && isOp("(", 1)) {
      next();
      next();
      ExprP e = make(Expr::Extract, name());
      expectKw("FROM");
      e->args = {expr()};
      expectOp(")");
      return e;
    }
    if (eq(kw, u"TRIM") && isOp("(", 1)) {
      next();
      next();
      // TRIM([LEADING|TRAILING|BOTH] [set] [FROM] s)
      QString mode = QStringLiteral("BOTH");
      if (isKw("LEADING") || isKw("TRAILING") || isKw("BOTH"))
        mode = next().text;
      ExprP e = make(Expr::Func, QStringLiteral("TRIM"));
      ExprP first;
      if (!isKw("FROM"))
        first = expr();
      if (acceptKw("FROM")) {
        e->args = {expr(), first ? first : make(Expr::String, QStringLiteral(" "))};
      } else {
        if (!first)
          syntax("ORA-00936", "missing expression");
        e->args = {first, make(Expr::String, QStringLiteral(" "))};
      }
      e->args.push_back(make(Expr::String, mode));
      expectOp(")");
      return e;
    }
    if (t.reserved)
      syntax("ORA-00936", "missing expression");
    if (isOp("(", 1)) {
      ExprP e = make(Expr::Func, next().text);
      next();
      if (isOp(")")) {
        next();
        return e;
      }
      if (isOp("*") && isOp(")", 1)) {
        next();
        next();
        e->args.push_back(make(Expr::Star));
        return e;
      }
      if (acceptKw("DISTINCT"))
        e->distinct = true;
      else
        acceptKw("ALL");
      do
        e->args.push_back(expr());
      while (acceptOp(","));
      expectOp(")");
      return e;
    }
    return columnRef();
  }

  ExprP columnRef() {
    bool quoted = false;
    QString last = name(&quoted), qual;
    while (isOp(".") && (peek(1).kind == Token::Ident || peek(1).kind == Token::QIdent)) {
      next();
      qual = qual.isEmpty() ? last : qual + u'.' + last;
      last = name(&quoted);
    }
    ExprP e = make(Expr::Column, last);
    e->quoted = quoted;
    e->qual = qual;
    if (isOp("(") && isOp("+", 1) && isOp(")", 2))
      throw OraError(QStringLiteral("ORA-03001"), QStringLiteral("unimplemented feature"), QStringLiteral("(+)"));
    return e;
  }

  ExprP caseExpr() {
    next(); // CASE
    ExprP e = make(Expr::Case);
    if (!isKw("WHEN")) {
      e->caseHasBase = true;
      e->args.push_back(expr());
    }
    if (!isKw("WHEN"))
      syntax("ORA-00905", "missing keyword");
    while (acceptKw("WHEN")) {
      e->args.push_back(expr());
      expectKw("THEN");
      e->args.push_back(expr());
    }
    if (acceptKw("ELSE")) {
      e->caseHasElse = true;
      e->args.push_back(expr());
    }
    expectKw("END");
    return e;
  }

  // ---- writes ----------------------------------------------------------
  void insert(Statement &st) {
    next();
    expectKw("INTO");
    st.kind = Statement::Insert;
    qualifiedName(&st.schema, &st.table);
    if (isName() && !isKw("VALUES"))
      st.alias = name();
    if (isOp("(") && !isKw("SELECT", 1)) {
      next();
      do {
        QString c = name();
        while (acceptOp("."))
          c = name(); // alias-qualified column
        st.columns << c;
      } while (acceptOp(","));
      expectOp(")");
    }
    if (acceptKw("VALUES")) {
      expectOp("(");
      do
        st.values.push_back(expr());
      while (acceptOp(","));
      expectOp(")");
    } else if (isKw("SELECT") || isOp("(")) {
      st.select = select();
    } else {
      syntax("ORA-00926", "missing VALUES keyword");
    }
  }

  void update(Statement &st) {
    next();
    st.kind = Statement::Update;
    qualifiedName(&st.schema, &st.table);
    if (isName())
      st.alias = name();
    expectKw("SET");
    do {
      QString c = name();
      while (acceptOp("."))
        c = name();
      st.columns << c;
      if (!acceptOp("="))
        syntax("ORA-00927", "missing equal sign");
      st.values.push_back(expr());
    } while (acceptOp(","));
    if (acceptKw("WHERE"))
      st.where = expr();
  }

  void del(Statement &st) {
    next();
    st.kind = Statement::Delete;
    acceptKw("FROM");
    qualifiedName(&st.schema, &st.table);
    if (isName())
      st.alias = name();
    if (acceptKw("WHERE"))
      st.where = expr();
  }

  // ---- definitions -----------------------------------------------------
  QString typeText() {
    QString type = name();
    if (eq(type, u"DOUBLE") && acceptKw("PRECISION"))
      type += QStringLiteral(" PRECISION");
    if (eq(type, u"LONG") && acceptKw("RAW"))
      type += QStringLiteral(" RAW");
    if (acceptOp("(")) {
      type += u'(' + next().text;
      if (acceptOp(","))
        type += u',' + next().text;
      acceptKw("CHAR");
      acceptKw("BYTE");
      expectOp(")");
      type += u')';
    }
    return type;
  }

  ColumnDef columnDef() {
    ColumnDef c;
    c.name = name();
    c.type = typeText();
    for (;;) {
      if (acceptKw("DEFAULT")) {
        const size_t from = p_;
        c.defaultExpr = additive();
        c.defaultText = textOf(from, p_);
      } else if (isKw("NOT") && isKw("NULL", 1)) {
        next();
        next();
        c.notNull = true;
      } else if (acceptKw("NULL")) {
      } else if (isKw("CONSTRAINT") || isKw("PRIMARY") || isKw("UNIQUE") || isKw("REFERENCES") || isKw("CHECK")) {
        ConstraintDef k;
        if (acceptKw("CONSTRAINT"))
          k.name = name();
        k.columns << c.name;
        if (isKw("NOT") && isKw("NULL", 1)) {
          next();
          next();
          c.notNull = true;
          continue;
        }
        constraintBody(k, true);
        if (k.type == 'P')
          c.notNull = true;
        pendingColumnConstraints_.push_back(k);
      } else {
        break;
      }
    }
    return c;
  }

  void constraintBody(ConstraintDef &k, bool inlineColumn) {
    auto cols = [&](QStringList *out) {
      expectOp("(");
      do
        *out << name();
      while (acceptOp(","));
      expectOp(")");
    };
    if (acceptKw("PRIMARY")) {
      expectKw("KEY");
      k.type = 'P';
      if (!inlineColumn)
        cols(&k.columns);
    } else if (acceptKw("UNIQUE")) {
      k.type = 'U';
      if (!inlineColumn)
        cols(&k.columns);
    } else if (acceptKw("CHECK")) {
      k.type = 'C';
      expectOp("(");
      expr();
      expectOp(")");
    } else if (acceptKw("FOREIGN") || inlineColumn) {
      if (!inlineColumn) {
        expectKw("KEY");
        cols(&k.columns);
      }
      expectKw("REFERENCES");
      k.type = 'R';
      QString schema;
      qualifiedName(&schema, &k.refTable);
      if (isOp("("))
        cols(&k.refColumns);
      if (acceptKw("ON")) {
        expectKw("DELETE");
        if (!acceptKw("CASCADE"))
          expectKw("SET");
        acceptKw("NULL");
      }
    } else {
      syntax("ORA-00902", "invalid datatype");
    }
  }

  std::vector<ConstraintDef> pendingColumnConstraints_;

  void create(Statement &st) {
    next();
    if (acceptKw("OR")) {
      expectKw("REPLACE");
      st.orReplace = true;
    }
    if (acceptKw("TABLE")) {
      st.kind = Statement::CreateTable;
      qualifiedName(&st.schema, &st.table);
      expectOp("(");
      do {
        if (isKw("CONSTRAINT") || isKw("PRIMARY") || isKw("UNIQUE") || isKw("FOREIGN") || isKw("CHECK")) {
          ConstraintDef k;
          if (acceptKw("CONSTRAINT"))
            k.name = name();
          constraintBody(k, false);
          st.constraints.push_back(k);
        } else {
          st.columnDefs.push_back(columnDef());
        }
      } while (acceptOp(","));
      expectOp(")");
      for (auto &k : pendingColumnConstraints_)
        st.constraints.push_back(k);
      return;
    }
    if (acceptKw("VIEW") || (acceptKw("FORCE") && acceptKw("VIEW"))) {
      st.kind = Statement::CreateView;
      qualifiedName(&st.schema, &st.table);
      if (acceptOp("(")) {
        do
          st.columns << name();
        while (acceptOp(","));
        expectOp(")");
      }
      expectKw("AS");
      st.select = select();
      return;
    }
    st.unique = acceptKw("UNIQUE");
    if (acceptKw("INDEX")) {
      st.kind = Statement::CreateIndex;
      QString schema;
      qualifiedName(&schema, &st.objectName);
      expectKw("ON");
      qualifiedName(&st.schema, &st.table);
      expectOp("(");
      do {
        st.columns << name();
        if (isKw("ASC") || isKw("DESC"))
          st.columns.last() += u' ' + next().text;
      } while (acceptOp(","));
      expectOp(")");
      return;
    }
    syntax("ORA-00901", "invalid CREATE command");
  }
};
} // namespace

Statement parseSql(const QString &sql, const std::function<void()> &check) {
  Parser p(sql, &check);
  return p.statement();
}
