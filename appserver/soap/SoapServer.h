#pragma once
// The HTTP face of the application server: the three SOAP endpoints, each on
// its own database, and the web site's files folder.
//
// Sockets live in the thread that creates the server; database work never
// runs there. A request is decoded on the database pool (a thread per core);
// a read (AS_GetRecords of a SELECT) is answered on that same thread through
// a reading connection of its own, one per thread at most, so reads run side
// by side under WAL; everything that may write goes to the database's one
// writing connection and its worker, one at a time. A read goes on while the
// writer waits for another process's write lock, and a waiting writer delays
// only the writes of its database. A large answer's later batches are read on
// a pool of their own, and only while its reader takes them; they are written,
// and files read, on another small pool.
#include "common/Endpoints.h"
#include "soap/AppService.h"
#include "soap/HttpServer.h"
#include "soap/MemoryBudget.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

struct SoapServerConfig {
  QString dataDir;  // holds producao.db, treinamento.db, desenvolvimento.db
  QString filesDir; // served at /empresas/sistemas/ecf/files/
  QString clock[3]; // per environment, see EngineClock::parse
  qint64 maxBodyBytes = 256LL * 1024 * 1024;
  int headerTimeoutMs = 10000;
  int idleTimeoutMs = 30000;
  int maxConnectionsPerPeer = 1024;
  int maxConnections = 0; // 0: the descriptor limit less a margin
  // A statement still running this long after its request arrived is stopped
  // (ORA-01013); so is one whose client went away.
  int queryTimeoutMs = 300000;
  // Bytes a second a reader must take of an answer waiting for it.
  qint64 minSendRate = 16 * 1024;
  // Bytes a second a request's body must arrive at (see HttpLimits).
  qint64 minBodyRate = 1024;
  // Memory for all the requests being decoded and answered at once (see
  // MemoryBudget).
  qint64 memoryBudgetBytes = 1024LL * 1024 * 1024;
  // How long a request waits for room in that budget before it is refused
  // as busy.
  int budgetWaitMs = 2000;
  // A query's answer is sent while it is still being read once it reaches
  // this many cells, or its rows and their encoding 10 MB, in batches of as
  // many at most (0: always whole, its share of the memory budget growing
  // with its rows).
  qsizetype streamCells = 131072;
};

class SoapServer {
 public:
  explicit SoapServer(const SoapServerConfig &cfg);
  ~SoapServer();
  // Returns the port bound (0 on failure); port 0 picks a free one.
  quint16 listen(const QHostAddress &address, quint16 port);
  // The writing connection of a database (tools and tests; the engine's own
  // mutex keeps calls from here apart from the worker's).
  Engine *engine(Ambiente a);
  static QString databaseFileName(Ambiente a);
  // Whether a statement only reads, so that it may run on the reading
  // connection: it starts with SELECT, WITH or a parenthesis.
  static bool onlyReads(const QString &sql);
  int openConnections() const { return http_.openConnections(); }
  // What the requests hold of the memory budget now (tests).
  qint64 memoryInUse() const { return budget_.inUse(); }

  // One line per request, called in the server's thread, a few ms after its
  // answer when requests come quickly; the lines still waiting are written
  // as the server is destroyed, so what this writes to must outlive it.
  std::function<void(const QString &)> log;
  // Called in the server's thread after the lines written at one turn: a log
  // that gathers them writes them out now.
  std::function<void()> logWritten;
  // From any thread, when the process must end before the server is
  // destroyed (its stop took too long): writes the lines waiting, with
  // `last` after them, through log and logWritten, the server's thread kept
  // out meanwhile; when that thread is in the middle of its own write (its
  // reader stopped reading), they go to `aside` instead, which must not
  // touch what log and logWritten do.
  void writeLogNow(const QString &last, const std::function<void(const QStringList &)> &aside);
  // Called as the server's end has written its last log line (its members
  // still to be destroyed): writeLogNow may no longer be called.
  std::function<void()> ended;

 private:
  class Worker;
  class AnswerStream;
  class BlockPool;
  struct Lane;
  struct Side;
  void soap(Ambiente a, const HttpRequest &req, HttpServer::Respond respond);
  // The answer in one response (written in parts when large); the share
  // goes with it, held by the connection until its bytes are sent.
  void respondWhole(SoapOperation op, const SoapResponse &resp, const QString &logLine,
                    const std::shared_ptr<MemoryBudget::Share> &share, const HttpServer::Respond &respond);
  // The request in a body, or none when it is refused (answered already).
  std::shared_ptr<SoapRequest> decode(Lane *lane, const QByteArray &body, const HttpServer::Respond &respond);
  // Answers a decoded request: a read in the calling thread (`here`: the
  // thread that read the request, for a moment only), anything else on the
  // database's writer.
  // `estimate` is what decoding it holds (MemoryBudget::estimate), its
  // answer aside: the share holds that and a quick answer's (kQuickAnswer),
  // and what its answer holds as it is read (see read); `large`: its answer
  // showed large already, and it leaves the others their part.
  void work(Lane *lane, std::shared_ptr<SoapRequest> req, const std::shared_ptr<Engine::Stop> &stop,
            std::shared_ptr<MemoryBudget::Share> share, qint64 estimate, const HttpServer::Respond &respond, bool here,
            bool large = false);
  // Queues a read to be made on makePool_ (a text costly to make).
  void make(Lane *lane, const std::shared_ptr<SoapRequest> &req, const std::shared_ptr<Engine::Stop> &stop,
            const std::shared_ptr<MemoryBudget::Share> &share, qint64 estimate, const HttpServer::Respond &respond);
  // Grows a share to `need`, leaving `keep` free, waiting up to waitMs (when
  // fewer than half the pool's threads wait already); false (logged when it
  // may wait) when there is no room.
  bool wholeShare(Lane *lane, MemoryBudget::Share &share, qint64 need, qint64 keep, int waitMs);
  // How a read on a reading connection went, in the calling thread: answered;
  // large, its answer going on being read (the connection with it); stopped
  // at the Stop's yieldAt, nothing answered; or, on a brief run, its answer
  // large and no room for it, nothing answered.
  enum class Outcome { Answered, Streaming, Yielded, NoRoom };
  Outcome read(Lane *lane, Side *side, const SoapRequest &req, const std::shared_ptr<Engine::Stop> &stop,
               const std::shared_ptr<MemoryBudget::Share> &share, qint64 estimate, const HttpServer::Respond &respond);
  void file(const QByteArray &name, const HttpRequest &req, HttpServer::Respond respond);
  // The part of the memory budget a request with a body of that size leaves
  // to small requests.
  qint64 keepFor(qint64 bodyBytes) const;
  HttpResponse tooLarge(qint64 bodyBytes, qint64 estimate) const;
  // Memory ran out while a request was worked on: it alone gets the busy
  // fault.
  void outOfMemory(Lane *lane, const HttpServer::Respond &respond);
  // A line for the log, from any thread: written in the server's thread,
  // in order. The first line after a quiet spell wakes that thread at once;
  // the lines that follow within kLogGatherMs wait for its next turn, which
  // its own timer brings (or a burst of lines), so that under load a request
  // does not wake another thread for its line.
  void logLater(const QString &line);
  // The server's thread: writes the lines waiting, and gathers the next ones
  // for a while.
  void writeLogLines();

  SoapServerConfig cfg_;
  HttpServer http_;
  QThreadPool pool_;   // large answers written, files read
  QThreadPool dbPool_; // requests decoded, reads answered
  // Large answers' later batches read: a request never waits behind them.
  QThreadPool batchPool_;
  // New short texts of many expressions translated, compiled and answered.
  QThreadPool makePool_;
  std::atomic<int> pumpsQueued_{0}; // answers waiting for a thread of batchPool_
  std::atomic<int> makeWaiting_{0}; // requests queued for makePool_, not started yet
  std::atomic<int> roomWaiters_{0}; // threads waiting for room in the budget (wholeShare)
  MemoryBudget budget_;
  std::mutex logLock_;
  std::timed_mutex logWriting_; // held while log and logWritten run
  QStringList logQueue_;  // lines not written yet
  bool logTurn_ = false;  // a turn to write them is posted, or the gathering timer runs
  QTimer logTimer_;       // the server's thread's
  // Blocks of ended answers kept for the next ones (see BlockPool), and the
  // server's thread's timer that gives back those kept unused a while.
  std::shared_ptr<BlockPool> blocks_;
  QTimer blocksTimer_;
  std::unique_ptr<Lane> lanes_[3];
};
