#include "engine/Engine.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <sqlite3.h>

OraError::OraError(QString c, QString t, QString d)
    : std::runtime_error((c + QStringLiteral(": ") + t).toStdString()), code(std::move(c)),
      text(std::move(t)), detail(std::move(d)) {}

QString OraError::message() const { return code + QStringLiteral(": ") + text; }

QDateTime EngineClock::now() const {
  if (fixed.isValid())
    return fixed;
  const QDateTime local = QDateTime::currentDateTime().addSecs(offsetSecs);
  return makeDateTime(local.date(), local.time());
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
[[noreturn]] void fail(sqlite3 *db, const QString &context = QString()) {
  const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
  if (msg.contains(QStringLiteral("no such table")))
    throw OraError(QStringLiteral("ORA-00942"), QStringLiteral("table or view does not exist"), msg);
  if (msg.contains(QStringLiteral("no such column")))
    throw OraError(QStringLiteral("ORA-00904"), QStringLiteral("invalid identifier"), msg);
  if (msg.contains(QStringLiteral("UNIQUE constraint")))
    throw OraError(QStringLiteral("ORA-00001"), QStringLiteral("unique constraint violated"), msg);
  throw OraError(QStringLiteral("ORA-00933"), QStringLiteral("SQL command not properly ended"),
                 context.isEmpty() ? msg : msg + QStringLiteral(" [") + context + u']');
}

void sysdateFn(sqlite3_context *ctx, int, sqlite3_value **) {
  auto *engine = static_cast<Engine *>(sqlite3_user_data(ctx));
  const QByteArray s = engine->clock().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
  sqlite3_result_text(ctx, s.constData(), int(s.size()), SQLITE_TRANSIENT);
}

// Minimal rewrite: SYSDATE outside quotes becomes a function call.
QString rewrite(const QString &sql) {
  QString out;
  out.reserve(sql.size() + 16);
  const int n = int(sql.size());
  for (int i = 0; i < n;) {
    const QChar c = sql[i];
    if (c == u'\'' || c == u'"') {
      int j = i + 1;
      while (j < n && sql[j] != c)
        ++j;
      out += QStringView(sql).mid(i, j + 1 - i);
      i = j + 1;
    } else if (c.isLetter() || c == u'_') {
      int j = i;
      while (j < n && (sql[j].isLetterOrNumber() || sql[j] == u'_' || sql[j] == u'$'))
        ++j;
      const QStringView word = QStringView(sql).mid(i, j - i);
      if (word.compare(u"SYSDATE", Qt::CaseInsensitive) == 0)
        out += QStringLiteral("voke_sysdate()");
      else
        out += word;
      i = j;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

void bindParams(sqlite3 *db, sqlite3_stmt *st, const QVector<Param> &params) {
  for (const Param &p : params) {
    const QByteArray name = (QStringLiteral(":") + p.name).toUtf8();
    const int idx = sqlite3_bind_parameter_index(st, name.constData());
    if (idx == 0)
      continue;
    int rc = SQLITE_OK;
    if (p.value.isNull())
      rc = sqlite3_bind_null(st, idx);
    else
      switch (p.type) {
      case FieldType::Integer:
      case FieldType::LargeInt:
        rc = sqlite3_bind_int64(st, idx, p.value.toLongLong());
        break;
      case FieldType::Float:
      case FieldType::Decimal:
        rc = sqlite3_bind_double(st, idx, p.value.toDouble());
        break;
      case FieldType::Blob: {
        const QByteArray b = p.value.toByteArray();
        rc = sqlite3_bind_blob(st, idx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        break;
      }
      default: {
        const QByteArray s = valueToWire(p.type, p.value).toUtf8();
        rc = s.isEmpty() ? sqlite3_bind_null(st, idx)
                         : sqlite3_bind_text(st, idx, s.constData(), int(s.size()), SQLITE_TRANSIENT);
      }
      }
    if (rc != SQLITE_OK)
      fail(db);
  }
}

struct Stmt {
  sqlite3_stmt *st = nullptr;
  ~Stmt() { sqlite3_finalize(st); }
};
} // namespace

Engine::Engine() = default;
Engine::~Engine() { close(); }

void Engine::open(const QString &path) {
  close();
  if (sqlite3_open(":memory:", &db_) != SQLITE_OK)
    throw OraError(QStringLiteral("ORA-01034"), QStringLiteral("ORACLE not available"));
  path_ = path;
  sqlite3_busy_timeout(db_, 10000);
  sqlite3_create_function(db_, "voke_sysdate", 0, SQLITE_UTF8, this, sysdateFn, nullptr, nullptr);
  const QByteArray attach = "ATTACH DATABASE '" + path.toUtf8().replace("'", "''") + "' AS VAZORO";
  char *err = nullptr;
  if (sqlite3_exec(db_, attach.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
    const QString m = QString::fromUtf8(err);
    sqlite3_free(err);
    close();
    throw OraError(QStringLiteral("ORA-01157"), QStringLiteral("cannot identify/lock data file"), m);
  }
  sqlite3_exec(db_, "PRAGMA VAZORO.journal_mode=WAL; CREATE TEMP VIEW DUAL AS SELECT 'X' AS DUMMY;",
               nullptr, nullptr, nullptr);
}

void Engine::close() {
  if (db_)
    sqlite3_close_v2(db_);
  db_ = nullptr;
}

bool Engine::isOpen() const { return db_ != nullptr; }

DataPacket Engine::query(const QString &sql, const QVector<Param> &params) {
  const QByteArray text = rewrite(sql).toUtf8();
  Stmt s;
  if (sqlite3_prepare_v2(db_, text.constData(), int(text.size()), &s.st, nullptr) != SQLITE_OK)
    fail(db_, sql);
  bindParams(db_, s.st, params);
  DataPacket p;
  const int cols = sqlite3_column_count(s.st);
  for (int i = 0; i < cols; ++i) {
    FieldDef f;
    f.name = QString::fromUtf8(sqlite3_column_name(s.st, i)).toUpper();
    const char *decl = sqlite3_column_decltype(s.st, i);
    const QString d = decl ? QString::fromLatin1(decl).toUpper() : QString();
    if (d.startsWith(QStringLiteral("DATE")))
      f.type = FieldType::DateTime;
    else if (d.startsWith(QStringLiteral("NUMBER")) || d.startsWith(QStringLiteral("INT")))
      f.type = FieldType::Float;
    else if (d.contains(QStringLiteral("BLOB")))
      f.type = FieldType::Blob;
    f.size = 255;
    p.fields.append(f);
  }
  static const QRegularExpression kDateText(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
  QVector<bool> allDates(cols, true);
  int rc;
  while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {
    QVector<QVariant> row(cols);
    for (int i = 0; i < cols; ++i) {
      switch (sqlite3_column_type(s.st, i)) {
      case SQLITE_NULL:
        break;
      case SQLITE_INTEGER:
        row[i] = qlonglong(sqlite3_column_int64(s.st, i));
        allDates[i] = false;
        break;
      case SQLITE_FLOAT:
        row[i] = sqlite3_column_double(s.st, i);
        allDates[i] = false;
        break;
      case SQLITE_BLOB:
        row[i] = QByteArray(static_cast<const char *>(sqlite3_column_blob(s.st, i)),
                            sqlite3_column_bytes(s.st, i));
        allDates[i] = false;
        break;
      default: {
        const QString t = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s.st, i)),
                                            sqlite3_column_bytes(s.st, i));
        if (allDates[i] && !kDateText.match(t).hasMatch())
          allDates[i] = false;
        row[i] = t;
      }
      }
    }
    p.rows.append(std::move(row));
  }
  if (rc != SQLITE_DONE)
    fail(db_, sql);
  for (int i = 0; i < cols; ++i)
    if (p.fields[i].type == FieldType::String && allDates[i] && !p.rows.isEmpty())
      p.fields[i].type = FieldType::DateTime;
  for (auto &row : p.rows)
    for (int i = 0; i < cols; ++i)
      if (p.fields[i].type == FieldType::DateTime && row[i].typeId() == QMetaType::QString)
        row[i] = makeDateTime(QDateTime::fromString(row[i].toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss")).date(),
                              QDateTime::fromString(row[i].toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss")).time());
      else
        row[i] = normalizeValue(p.fields[i].type, row[i]);
  return p;
}

qint64 Engine::execute(const QString &sql, const QVector<Param> &params) {
  const QByteArray text = rewrite(sql).toUtf8();
  Stmt s;
  if (sqlite3_prepare_v2(db_, text.constData(), int(text.size()), &s.st, nullptr) != SQLITE_OK)
    fail(db_, sql);
  bindParams(db_, s.st, params);
  int rc;
  while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE)
    fail(db_, sql);
  return sqlite3_changes64(db_);
}

ApplyResult Engine::applyUpdates(const QString &, const Delta &, int) {
  throw OraError(QStringLiteral("ORA-03001"), QStringLiteral("unimplemented feature"));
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
    try {
      e.execute(QStringLiteral("BEGIN"));
      e.runScript(QString::fromUtf8(f.readAll()));
      e.execute(QStringLiteral("COMMIT"));
    } catch (OraError &err) {
      err.detail = name + QStringLiteral(": ") + err.detail;
      throw;
    }
  }
}
