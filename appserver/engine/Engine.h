#pragma once
// The application server's database engine: one SQLite file attached as the
// VAZORO schema, answering the Oracle SQL text the client sends.
#include "common/Soap.h"
#include "engine/UseOrder.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;
class Dictionary;
struct Translation;

// A database error in Oracle's words: code "ORA-00942", text
// "table or view does not exist". detail keeps SQLite's own text for the log.
class OraError : public std::runtime_error {
 public:
  OraError(QString code, QString text, QString detail = QString());
  QString code;
  QString text;
  QString detail;
  // The detail is the engine's own words, no value of the client's in it:
  // the log keeps its numbers.
  bool detailIsOwn = false;
  QString message() const; // "ORA-00942: table or view does not exist"
};

// The server clock: the machine's clock, fixed at a moment, or offset.
struct EngineClock {
  QDateTime fixed;       // valid: SYSDATE is always this
  qint64 offsetSecs = 0; // added to the machine clock otherwise
  QDateTime now() const;
  // "2025-03-14 10:15:00" fixes; "+3600" / "-86400" offsets; "" is the real clock.
  static bool parse(const QString &text, EngineClock *clock);
};

class Engine {
  struct Lease;

 public:
  Engine();
  ~Engine();
  Engine(const Engine &) = delete;
  Engine &operator=(const Engine &) = delete;
  // A statement text longer than this takes its time to translate and
  // compile, even when its translation is kept: on a brief run (Stop's
  // yieldAt) it yields before it starts, a new one as costly to make.
  static constexpr qsizetype kLongText = 4096;

  // Opens (creating when absent) the schema file and attaches it as VAZORO.
  void open(const QString &path);
  void close();
  bool isOpen() const;
  QString path() const { return path_; }

  void setClock(const EngineClock &c) { clock_ = c; }
  const EngineClock &clock() const { return clock_; }
  // SYSDATE for the statement running (in days, see OraValue): the clock is
  // read at its first use in a run of a statement and holds for the whole
  // run, every row of it alike; the next run reads it again.
  double statementNow();

  // Each statement is one call; Execute commits on its own.
  DataPacket query(const QString &sql, const QVector<Param> &params = {});
  // The same answer as the server sends it: typed cells and UTF-8 texts.
  RowSet queryRows(const QString &sql, const QVector<Param> &params = {});
  // A query read a batch at a time, so that each can be written and sent
  // while the next is read: the statement stays open between batches (holding
  // its read snapshot), so a caller may stop between them, or go on from
  // another thread. Batches come only when every column's type and width are
  // known before the first row (otherwise the values decide them, and the
  // rows come whole). Nothing else may use this engine meanwhile; the reader
  // must go before the engine does.
  class Reader;
  std::unique_ptr<Reader> openRows(const QString &sql, const QVector<Param> &params = {});
  qint64 execute(const QString &sql, const QVector<Param> &params = {});
  // All rows in one transaction; rows that fail are reported (up to
  // maxErrors, -1 = no limit, 0 = stop at the first), the others applied.
  ApplyResult applyUpdates(const QString &table, const Delta &delta, int maxErrors);
  // The same for a delta as the server decodes it, unpacked a row at a time.
  ApplyResult applyUpdates(const QString &table, const PackedDelta &delta, int maxErrors);

  // Runs a file of statements separated by ';' at line ends (schema and demo data).
  void runScript(const QString &script);
  // Creates a database from the *.sql files of a folder, in name order.
  static void createDatabase(const QString &dbPath, const QString &schemaDir);

  // The raw connection (benchmarks, tools). The engine's mutex does not cover
  // it: use it only where no other thread calls this engine at the same time.
  sqlite3 *handle() const { return db_; }

  // Another connection of this process changed the schema: what this one
  // knows of it is dropped before its next statement. Safe from any thread.
  void schemaChanged() { schemaChanged_ = true; }
  // Called (in the calling thread) after this engine changed the schema.
  std::function<void()> onSchemaChange;

  // The SQLite text a statement becomes (for the log, tests and the benchmark).
  QString translate(const QString &sql, const QVector<Param> &params = {});

  // Statements SQLite has compiled for this connection so far (tests, the
  // benchmark): a repeated text is compiled once, and again after the schema
  // changed.
  quint64 statementsPrepared() const { return prepared_; }
  // What this connection keeps for reuse (translations and compiled
  // statements), and what every connection of the process keeps, in bytes.
  qint64 keptBytes() const { return cacheBytes_ + keptBytes_; }
  // Gives back the pages of the database's cache that no statement holds: a
  // read that waits for its reader between batches, its scan never coming
  // back to the pages behind it, holds only what its answer's share counts.
  void releaseCache();
  static qint64 keptBytesInAll();

  // What stops a statement while it steps: its client went away, or its
  // deadline passed. It then ends with ORA-01013, and the connection is free
  // for the next call at once.
  struct Stop {
    std::shared_ptr<const std::atomic<bool>> gone;
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    // A statement still stepping at this moment is stopped the same way and
    // `yielded` set: its caller may run it again where it can take longer.
    // While it is set, a statement that would be long in the making (a long
    // text) yields before it starts.
    std::chrono::steady_clock::time_point yieldAt = std::chrono::steady_clock::time_point::max();
    mutable std::atomic<bool> yielded{false};
    // Set with `yielded` when what yielded is a short text this connection
    // has not translated yet but of many expressions (a nest of functions):
    // its making, not its run, is what takes the time.
    mutable std::atomic<bool> costlyToMake{false};
    // Asked before a text or blob is taken into rows it would take past the
    // weight their reader allowed (Reader::next's `bytes`) by more than
    // kRowSlack. `over`: what the rows will hold past that allowance with it
    // (its copy in the rows and what it takes written), held until they go;
    // `copies`: what the database holds of the row meanwhile (its own copy
    // of each of the row's texts and blobs of kRowSlack or more, this one
    // included, less what the allowance still has room for), given back as
    // the next row is read, so that it replaces the last row's. False when
    // there is no room: the read ends with NoRoom, or yields when `yielded`
    // was set.
    std::function<bool(qint64 over, qint64 copies)> weigh = nullptr;
  };
  // What rows may weigh past what their reader allowed before they are
  // weighed (the last row of a batch of small ones goes past it a little).
  static constexpr qint64 kRowSlack = 1 << 20;
  // A row that found no room for its weight (Stop::weigh).
  struct NoRoom : std::runtime_error {
    using std::runtime_error::runtime_error;
  };
  // For the calls that follow until cleared (nullptr); not owned. The server's
  // worker sets it around each request.
  void setStop(const Stop *stop) { stop_.store(stop, std::memory_order_release); }
  // The server is ending: the statement running now stops, and so does every
  // later call, with ORA-01013; a delta being applied is undone whole. Safe
  // from any thread while the connection is open; there is no way back.
  void halt();

 private:
  Translation translateLocked(const QString &sql, const QVector<Param> &params);
  qint64 run(const Translation &t, const QString &sql, const QVector<Param> &params, RowSet *answer);
  // The rows of a delta, walked in order until the callback returns false.
  using DeltaWalk = std::function<void(const std::function<bool(const DeltaRow &)> &)>;
  ApplyResult applyRows(const QString &table, const QVector<FieldDef> &fields, const DeltaWalk &walk, int maxErrors);
  void applyRow(const QString &table, const QStringList &key, const QVector<FieldDef> &fields, const DeltaRow &row);
  // The compiled statement of a translated text, from the kept ones or new
  // (nullptr when SQLite refuses it: its error stays on the connection);
  // handed back reset, bindings cleared, by the Lease's end. *bytes is what
  // a kept one was weighed at (-1 for a new one: weighed when handed back).
  sqlite3_stmt *prepareKept(const QString &text, qint64 *bytes);
  void giveBack(const QString &text, sqlite3_stmt *st, quint64 generation, qint64 bytes);
  // Makes the expressions of `t` made once a run (Translation::once) with
  // the statement's binds.
  struct OnceValues;
  void makeOnce(const Translation &t, const QString &sql, const QVector<Param> &params, OnceValues *out);
  // The least recently used translation, or kept statement, goes; what it
  // weighed is given back.
  void dropOldestTranslation();
  void dropOldestStatement();
  // What this connection knows of the schema is dropped: the dictionary, and
  // every kept statement with it.
  void forgetSchema();

  struct CallEnd;
  bool holdTransaction_ = false; // createDatabase: a schema file is one transaction
  std::atomic<bool> schemaChanged_{false};
  std::atomic<const Stop *> stop_{nullptr};
  std::atomic<bool> halted_{false};
  static int progress(void *engine);
  // Waits for another connection's lock as SQLite's own busy timeout does,
  // but gives up as soon as the statement would be stopped.
  static int busy(void *engine, int count);
  // Whether the running call is to stop: halted, its client gone or its
  // deadline passed (not its yield).
  bool stopping() const;
  void throwIfHalted() const;
  // The statement yields at once when its Stop lets it run only briefly.
  void yieldIfBrief(bool costlyToMake = false) const;

  sqlite3 *db_ = nullptr;
  QString path_;
  EngineClock clock_;
  // SYSDATE of the run under way, once read; a run starts with none.
  std::optional<double> runNow_;
  std::unique_ptr<Dictionary> dict_;
  // Translations of recent statement texts: clients repeat their queries.
  // Weighed in bytes, as the kept statements are: see Engine.cpp.
  struct Cached;
  std::unique_ptr<UseOrder<Cached>> cache_;
  qint64 cacheBytes_ = 0;
  // Compiled statements by their SQLite text, the least recently used
  // finalized past this connection's room; one in use is out of the table
  // until it is reset.
  struct Kept {
    sqlite3_stmt *st = nullptr;
    qint64 bytes = 0;
  };
  UseOrder<Kept> kept_;
  qint64 keptBytes_ = 0;
  quint64 prepared_ = 0;
  quint64 schemaGeneration_ = 0; // a statement taken before a change is not kept
  std::recursive_mutex mutex_;
};

class Engine::Reader {
 public:
  ~Reader();
  Reader(const Reader &) = delete;
  Reader &operator=(const Reader &) = delete;
  // Appends rows to *rows (its fields set when it has none) until it holds at
  // least `cells` cells or weighs `bytes` (its cells and texts, and what they
  // take written: RowSet::weight), or the
  // rows end; false once they have ended. A query whose fields wait for its
  // values (see queryRows) comes whole: only its bytes stop it, and the rows
  // read so far are not an answer's batch until the rest is in (batches()).
  // Throws OraError (ORA-01013 when stopped, see setStop).
  bool next(RowSet *rows, qsizetype cells, qint64 bytes = std::numeric_limits<qint64>::max());
  // Whether its rows may be sent in batches, each before the next is read.
  bool batches() const;
  // What the database still holds of the row read last: its own copy of its
  // texts and blobs of a megabyte or more, freed only as the next row is read.
  qint64 rowHeld() const;

 private:
  friend class Engine;
  explicit Reader(Engine &e); // nothing to read
  Reader(Engine &e, const Translation &t, const QString &sql, const QVector<Param> &params, bool rows);
  bool step(RowSet *answer, qsizetype limit, qint64 bytes = std::numeric_limits<qint64>::max());
  struct State;
  Engine &e_;
  std::unique_ptr<State> s_;
  bool done_ = false;
  bool endsCall_ = false;
};
