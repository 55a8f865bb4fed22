#include "soap/SoapServer.h"

#include "common/PacketCodec.h"
#include "soap/ConditionalGet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#include <mutex>
#include <thread>
#include <vector>

namespace {
// Parsing and translating recurse with the statement's nesting, which the
// parser bounds well below this.
constexpr uint kWorkerStack = 8 * 1024 * 1024;

const QByteArray kXml = QByteArrayLiteral("text/xml; charset=utf-8");

HttpResponse fault(int status, const QString &text) {
  return HttpResponse{status, kXml, encodeFault(text, QStringLiteral("SOAP-ENV:Client")), {}};
}
// Out of memory for now: a server fault the client may try again, with the
// status the HTTP layer gives it too. Made once: where memory ran out, the
// answer that says so must not need any.
const QString kBusy = QStringLiteral("servidor ocupado, tente novamente");
const HttpResponse &busy() {
  static const HttpResponse r{503, kXml, encodeFault(kBusy), {}};
  return r;
}
// What a request's answer may hold besides its decoding: a whole answer under
// the streaming threshold, or a streamed one's batches and unsent output.
constexpr qint64 kAnswerShare = 24 << 20;
// A streamed answer's next batch is read only while less than this of it
// waits unsent in its connection.
constexpr qint64 kMaxUnsent = 4 << 20;
// A batch of rows and their encoding, at most: the batch being read, the one
// being written and the two pieces they leave fit beside the output not yet
// sent in the answer's share, however wide the rows grow after the first and
// whatever their texts hold. Larger batches cost no less processor (each is
// megabytes already) and hold more while a stream is read.
constexpr qint64 kBatchBytes = (kAnswerShare - kMaxUnsent) / 4;
// What rows hold (their cells and texts) and what their encoding takes, as
// they will be sent: counted as each row was read (see RowSet::weight), so
// a text of quotes, six bytes each once written, weighs what it will take.
qint64 bytesOf(const RowSet &rows) { return rows.weight(); }
// What rows of `cells` cells weigh, at what the `seen` cells read so far
// weighed (`held`) and a quarter more: a batch's allowance, a batch at most.
qint64 batchWeight(qint64 held, qsizetype seen, qsizetype cells) {
  if (seen <= 0)
    return kBatchBytes;
  return qint64(std::min(double(kBatchBytes), double(held) / double(seen) * double(cells) * 1.25));
}
// Rows past what an answer's share holds are no block to keep for the next
// answer: their memory goes back to the system at once.
void letGo(RowSet &rows) {
  if (bytesOf(rows) > kAnswerShare) {
    rows.cells.release();
    rows.bytes.release();
  }
}
// A request's statement stops at its deadline and is answered ORA-01013; one
// still without an answer this much later gets the busy fault and its
// connection closes (HttpLimits::answerTimeoutMs).
constexpr int kAnswerGraceMs = 10000;
// What a read answered in the thread that read its request holds for its
// answer at first (a lookup's is a few KB): one whose rows come to more
// takes what they hold and room for its next rows step by step, leaving the
// quick reads their part (kAnswersPart), or starts again on the pool, where
// it waits for that room.
constexpr qint64 kQuickAnswer = 1 << 20;
// The part of the memory budget a large request (its body over kHereBody)
// and a write leave to the others: lookups go on while large bodies fill
// the rest.
constexpr qint64 kSmallsPart = 16;
// The part a read holding more than a quick answer's share leaves: many
// large answers arriving together leave room for the lookups' quick shares,
// and for the small requests' sixteenth.
constexpr qint64 kAnswersPart = 8;
// The niceness of the threads reading large answers' later batches.
constexpr int kBatchNice = 10;
// The niceness of the threads making new texts of many expressions.
constexpr int kMakeNice = 10;
// New texts waiting for those threads at most (holding no share meanwhile);
// past it one more is refused busy at once.
constexpr int kMakeQueue = 32;
// Set on those threads.
thread_local bool tMaking = false;
// The database pool's priority for a request that comes to it with its body
// (QThreadPool runs higher first); a read that left the thread that read it
// has 0.
constexpr int kNewOnPool = 1;
// A request body up to this size is decoded in the thread that read it, and
// a read it asks for runs there for up to this long before it goes to the
// pool (where it starts again); a read slow to make (a long text) goes
// there before it starts (see Engine::Stop).
constexpr qsizetype kHereBody = 64 * 1024;
constexpr int kHereReadUs = 2000;
// Log lines that come within this many ms of the last written wait to be
// written together; past kLogBurst of them they are written at once.
constexpr int kLogGatherMs = 5;
constexpr qsizetype kLogBurst = 512;
} // namespace

// A thread that runs posted jobs in order.
class SoapServer::Worker {
 public:
  explicit Worker(const QString &name) {
    thread_.setObjectName(name);
    thread_.setStackSize(kWorkerStack);
    context_.moveToThread(&thread_);
    thread_.start();
  }
  ~Worker() {
    thread_.quit();
    thread_.wait();
  }
  void post(std::function<void()> job) { QMetaObject::invokeMethod(&context_, std::move(job), Qt::QueuedConnection); }

 private:
  QThread thread_;
  QObject context_;
};

// A connection with its service. The service's log line is kept by the
// thread that made it and sent to the server's thread with the answer.
struct SoapServer::Side {
  Engine engine;
  std::unique_ptr<AppService> service;
  QString lastLine; // touched only by the thread using the connection
};

// One database: the writing connection with its worker, and reading
// connections opened as threads of the database pool first need them (one
// per thread at most: a thread holds one while it answers).
struct SoapServer::Lane {
  Side write;
  std::unique_ptr<Worker> writer;
  QString file;
  EngineClock clock;
  QString label;

  std::mutex lock;
  std::vector<std::unique_ptr<Side>> readers; // every one opened
  std::vector<Side *> idle;
  qsizetype keepIdle = 1;

  void setUp(Side *side) {
    side->engine.open(file);
    side->engine.setClock(clock);
    side->service = std::make_unique<AppService>(&side->engine);
    side->service->label = label;
    side->service->log = [side](const QString &line) { side->lastLine = line; };
  }
  Side *takeReader() {
    {
      std::lock_guard g(lock);
      if (!idle.empty()) {
        Side *s = idle.back();
        idle.pop_back();
        return s;
      }
    }
    auto side = std::make_unique<Side>();
    setUp(side.get());
    std::lock_guard g(lock);
    if (halted)
      side->engine.halt();
    readers.push_back(std::move(side));
    // A schema change may have come while it opened: it reads the schema anew.
    readers.back()->engine.schemaChanged();
    return readers.back().get();
  }
  // Large answers waiting for their readers hold a reading connection each,
  // so more may be open than the pool has threads; past `keepIdle` idle ones,
  // a reader given back is closed.
  void giveBack(Side *s) {
    std::unique_ptr<Side> surplus;
    {
      std::lock_guard g(lock);
      if (qsizetype(idle.size()) < keepIdle) {
        idle.push_back(s);
        return;
      }
      for (auto it = readers.begin(); it != readers.end(); ++it)
        if (it->get() == s) {
          surplus = std::move(*it);
          readers.erase(it);
          break;
        }
    }
  }
  // The server is ending: every statement of the database stops, and so does
  // every later one, on the connections open now and those still to open.
  void halt() {
    std::lock_guard g(lock);
    halted = true;
    write.engine.halt();
    for (const auto &r : readers)
      r->engine.halt();
  }
  bool halted = false; // under lock
  // The writer changed the schema: every reader drops what it knew of it.
  void schemaChanged() {
    std::lock_guard g(lock);
    for (const auto &r : readers)
      r->engine.schemaChanged();
  }
};

// Memory a stream writes its pieces in, mapped apart from the allocator's
// heaps: when its last holder (the stream that keeps it for its next
// pieces, the connection sending the piece written in it) lets go, it goes
// back to the system, or, a batch's block, to the server's BlockPool, never
// kept by an allocator outside the budget.
struct PieceBlock {
  char *data = nullptr;
  qsizetype room = 0;    // mapped
  qsizetype used = 0;    // written by the piece in it
  qsizetype touched = 0; // written by any piece so far: what it holds
  explicit PieceBlock(qsizetype bytes) {
    const qsizetype page = qsizetype(::sysconf(_SC_PAGESIZE));
    room = (bytes + page - 1) / page * page;
    void *p = ::mmap(nullptr, size_t(room), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
      throw std::bad_alloc();
    data = static_cast<char *>(p);
  }
  ~PieceBlock() { ::munmap(data, size_t(room)); }
  // What was written past `bytes` goes back to the system (the block stays
  // mapped whole).
  void trimTo(qsizetype bytes) {
    const qsizetype page = qsizetype(::sysconf(_SC_PAGESIZE));
    const qsizetype keep = (bytes + page - 1) / page * page;
    if (touched > keep && ::madvise(data + keep, size_t(touched - keep), MADV_DONTNEED) == 0)
      touched = keep;
  }
  PieceBlock(const PieceBlock &) = delete;
  PieceBlock &operator=(const PieceBlock &) = delete;
};

// The room of a block a batch's piece is written in (a piece heavier goes
// in a block of its own size): any batch's piece fits any such block.
constexpr qsizetype kBlockRoom = (kBatchBytes + Engine::kRowSlack + (64 << 10) + 4095) / 4096 * 4096;

// Batches' blocks whose answers let go of them, kept for the next answers'
// pieces (their pages already touched: on this kind of machine a page's
// first touch costs more than what is written in it). Each one is counted
// in the memory budget while kept, for what was written in it (kKeptWritten
// at most); it goes back to the system when a request finds no room in the
// budget, when kKeptBlocks are kept already, or once kept unused for kIdle.
class SoapServer::BlockPool : public std::enable_shared_from_this<BlockPool> {
 public:
  // What a stream keeps itself at most (a piece going out and the next
  // batch's being written): more kept here would outlast what the next
  // answer takes.
  static constexpr qsizetype kKeptBlocks = 2;
  // What a kept block holds at most: the next answer's pieces may be
  // smaller than the last one's, and what is kept must not outgrow what its
  // own blocks would hold.
  static constexpr qsizetype kKeptWritten = kBatchBytes / 2;
  static constexpr std::chrono::milliseconds kIdle{2000};

  BlockPool(MemoryBudget *budget, qint64 keep) : budget_(budget), keep_(keep) {}
  // Called, from any thread, when the pool goes from empty to holding a block.
  std::function<void()> onFirstKept;

  // A block for a batch's piece of `bytes` at most (kBlockRoom at most):
  // one kept when there is one, what it held past those bytes given back
  // (an answer of smaller pieces holds no more than its own blocks would),
  // else a new one. Its last holder's letting go brings it back here.
  std::shared_ptr<PieceBlock> take(qsizetype bytes) {
    std::unique_ptr<PieceBlock> b;
    qint64 counted = 0;
    {
      std::lock_guard g(lock_);
      if (!kept_.empty()) {
        Kept k = std::move(kept_.back()); // the last kept: its pages the likeliest still warm
        kept_.pop_back();
        counted = k.counted;
        b = std::move(k.block);
      }
    }
    if (counted > 0)
      budget_->give(counted); // its taker's share counts it from here
    if (b)
      b->trimTo(bytes);
    else
      b = std::make_unique<PieceBlock>(kBlockRoom);
    return std::shared_ptr<PieceBlock>(
        b.release(), [self = shared_from_this()](PieceBlock *p) { self->put(std::unique_ptr<PieceBlock>(p)); });
  }

  // Every block kept goes back to the system (the budget needs the room,
  // or the server ends); with `idleOnly`, only those kept unused past kIdle.
  // True when some are still kept.
  bool drop(bool idleOnly) {
    std::vector<Kept> gone;
    qint64 counted = 0;
    bool left;
    {
      std::lock_guard g(lock_);
      const auto now = std::chrono::steady_clock::now();
      for (auto it = kept_.begin(); it != kept_.end();)
        if (!idleOnly || now - it->since >= kIdle) {
          counted += it->counted;
          gone.push_back(std::move(*it));
          it = kept_.erase(it);
        } else {
          ++it;
        }
      left = !kept_.empty();
    }
    gone.clear(); // unmapped outside the lock
    if (counted > 0)
      budget_->give(counted);
    return left;
  }
  // The server ends: blocks let go from now on go back to the system.
  void close() {
    {
      std::lock_guard g(lock_);
      closed_ = true;
    }
    drop(false);
  }

 private:
  struct Kept {
    std::unique_ptr<PieceBlock> block;
    qint64 counted;
    std::chrono::steady_clock::time_point since;
  };
  void put(std::unique_ptr<PieceBlock> b) {
    {
      std::lock_guard g(lock_);
      if (closed_ || qsizetype(kept_.size()) >= kKeptBlocks)
        return; // unmapped as it goes
    }
    b->trimTo(kKeptWritten);
    const qint64 counted = b->touched;
    b->used = 0;
    if (!budget_->takeSpare(counted, keep_))
      return;
    bool first;
    {
      std::lock_guard g(lock_);
      if (closed_ || qsizetype(kept_.size()) >= kKeptBlocks) {
        budget_->give(counted);
        return;
      }
      first = kept_.empty();
      kept_.push_back(Kept{std::move(b), counted, std::chrono::steady_clock::now()});
    }
    if (first && onFirstKept)
      onFirstKept();
  }

  MemoryBudget *const budget_;
  const qint64 keep_; // the part of the budget kept blocks leave to the others
  std::mutex lock_;
  std::vector<Kept> kept_;
  bool closed_ = false;
};

// A large answer sent while its query is still being read: the opening goes
// out with the first batch, each batch (its cells, or kBatchBytes with their
// encoding, whichever comes first) is written on the pool, one after
// another, and each piece leaves as soon as it is written. The next batch is
// read while the one before is written, once the reader has taken most of
// what was sent before (the connection's output below kMaxUnsent, at most
// two batches in hand); meanwhile the query waits with its statement open and no thread:
// the connection wakes it as its output drains. A reader slower than the
// server's minimum rate is dropped, which wakes it to stop. A query that
// fails after the first batch cannot be a fault (its status line has gone out
// already): the body ends with the error in a trailer. While it waits for its
// reader, its share of the memory budget is what it holds (what it has
// unsent, the blocks it keeps): readers that take their answers slowly leave
// the budget to the lookups; it takes room for its next batch only to read
// it.
class SoapServer::AnswerStream : public std::enable_shared_from_this<AnswerStream> {
 public:
  AnswerStream(SoapServer *server, Lane *lane, Side *side, std::unique_ptr<AppService::Reading> reading,
               HttpServer::Respond respond, std::shared_ptr<Engine::Stop> stop,
               std::shared_ptr<MemoryBudget::Share> share, qint64 base)
      : server_(server), lane_(lane), side_(side), reading_(std::move(reading)), respond_(std::move(respond)),
        stop_(std::move(stop)), share_(std::move(share)), base_(base) {}

  // The worker's thread, with the first batch: it goes out, and the query
  // goes on as the reader takes it.
  void start(RowSet &&first) {
    // Held by the connection until the answer ends.
    output_->setWake([self = shared_from_this()] { self->wake(); });
    // A row heavier than its batch takes its weight beside the share before
    // it is held, waiting for it a while; without room the answer ends busy.
    // Asked only from the pump, which holds the stream.
    // What stays with the rows is added to the share; the database's copy of
    // the row replaces the last row's.
    stop_->weigh = [this](qint64 over, qint64 copies) {
      const qint64 keep = server_->budget_.total() / kAnswersPart;
      const qint64 want = share_->bytes() - copies_ + over + copies;
      if (!share_->growTo(want, 0, keep) && !share_->growTo(want, server_->cfg_.budgetWaitMs, keep))
        return false;
      copies_ = copies;
      return true;
    };
    {
      std::lock_guard g(lock_);
      running_ = true; // the pump below goes on: no wake may start another
    }
    ready(next_++, encodeAnswerOpening(first), false);
    rowHeld_ = reading_->rowHeld();
    add(std::move(first));
    queuePump();
  }

 private:
  // A share is given back down to what is unsent in steps of at least this.
  static constexpr qint64 kSettleStep = 1 << 20;

  // Room for one more batch (under lock_).
  bool room() const {
    return output_->unsent.load(std::memory_order_relaxed) < kMaxUnsent && writing_ < (heavyWriting_ > 0 ? 1 : 2);
  }
  bool stopped() const {
    return failed_.load(std::memory_order_relaxed) || (stop_->gone && stop_->gone->load(std::memory_order_relaxed)) ||
           std::chrono::steady_clock::now() >= stop_->deadline;
  }

  // Any thread: output went out, a batch was written, or the connection
  // closed. The query goes on (on the batch pool) when it waits and may.
  void wake() {
    bool write = false, pump = false;
    {
      std::lock_guard g(lock_);
      if (!writerRunning_ && mayWrite())
        write = writerRunning_ = true;
      if (!running_ && !ended_) {
        if (room() || stopped())
          pump = running_ = true;
        else
          settle();
      }
    }
    if (write)
      server_->pool_.start([self = shared_from_this()] { self->writeBatches(); });
    if (pump)
      queuePump();
  }

  // Under lock_: a batch waits to be written and there is a block for it: a
  // stream writes into two blocks at most (the piece going out, the next),
  // so the next batch waits for the piece before it to have gone out.
  bool mayWrite() const {
    if (toWrite_.empty())
      return false;
    if (ended_ || qsizetype(blocks_.size()) < kKeptBlocks)
      return true;
    return std::any_of(blocks_.begin(), blocks_.end(), [](const auto &b) { return b.use_count() == 1; });
  }

  // Under lock_: what the stream holds now, its next batch aside: its
  // request's decoding, what waits unsent, the batches being written (their
  // rows and their written room), what the database holds of the row read
  // last, and its blocks' room that holds nothing unsent.
  qint64 holding() const {
    qint64 n = base_ + output_->unsent.load(std::memory_order_relaxed) + writingBytes_ +
               rowHeld_.load(std::memory_order_relaxed);
    for (const auto &b : blocks_)
      n += b->touched - (b.use_count() == 1 ? 0 : b->used);
    return n;
  }

  // Under lock_, no pump running: the share holds what the stream holds,
  // once the batches being written are out of hand (until then, all of it).
  // A stream still waiting a while after it first settled waits for a
  // reader slower than itself: the blocks its pieces went out in go (a
  // reader that keeps up finds its stream reading again within moments).
  void settle() {
    if (writing_ > 0 || !waiting_.empty())
      return;
    const auto now = std::chrono::steady_clock::now();
    if (settledAt_ == std::chrono::steady_clock::time_point())
      settledAt_ = now;
    else if (now - settledAt_ >= kKeepBlocksWhileWaiting)
      blocks_.erase(std::remove_if(blocks_.begin(), blocks_.end(), [](const auto &b) { return b.use_count() == 1; }),
                    blocks_.end());
    const qint64 hold = holding();
    if (share_->bytes() - hold >= kSettleStep)
      share_->shrinkTo(hold);
  }

  // The pump's thread, before a batch is read: what the stream holds and
  // room for that batch as the rows so far weigh it (a batch at most),
  // leaving the small requests their part; waiting for it a while when the
  // budget is full. False when there is no room.
  bool regrow() {
    const qint64 keep = server_->budget_.total() / kAnswersPart;
    allowance_ = qMax<qint64>(kQuickAnswer, batchWeight(weightRead_, cellsRead_, server_->cfg_.streamCells));
    qint64 want;
    {
      std::lock_guard g(lock_);
      want = holding() + allowance_;
    }
    copies_ = rowHeld_.load(std::memory_order_relaxed); // replaced as the next row is read
    if (share_->bytes() - want >= kSettleStep)
      share_->shrinkTo(want);
    if (share_->growTo(want, 0, keep))
      return true;
    // Without room for it at once, a batch of a quick answer's (rows heavier
    // than it are weighed as they come).
    want -= allowance_ - qMin(allowance_, kQuickAnswer);
    allowance_ = qMin(allowance_, kQuickAnswer);
    return share_->growTo(want, 0, keep) || share_->growTo(want, server_->cfg_.budgetWaitMs, keep);
  }

  // Under lock_: a block of `bytes` at least that a piece of this answer
  // was written in and that has gone out (the connection let go of it), for
  // the next piece; none when none has.
  std::shared_ptr<PieceBlock> takeBlock(qsizetype bytes) {
    for (auto it = blocks_.begin(); it != blocks_.end(); ++it)
      if (it->use_count() == 1 && (*it)->room >= bytes) {
        std::shared_ptr<PieceBlock> b = std::move(*it);
        blocks_.erase(it);
        std::atomic_thread_fence(std::memory_order_acquire); // its last reader is done with it
        return b;
      }
    return nullptr;
  }
  // Under lock_: a block kept for the pieces after it; past kKeptBlocks that
  // hold nothing unsent, the others are let go.
  void keepBlock(std::shared_ptr<PieceBlock> b) {
    blocks_.push_back(std::move(b));
    qsizetype idle = 0;
    for (auto it = blocks_.end(); it != blocks_.begin();) {
      --it;
      if (it->use_count() == 1 && ++idle > kKeptBlocks)
        it = blocks_.erase(it);
    }
  }

  void queuePump() {
    server_->pumpsQueued_.fetch_add(1, std::memory_order_relaxed);
    server_->batchPool_.start([self = shared_from_this()] {
      try {
        self->pump();
      } catch (const std::bad_alloc &) {
        self->outOfMemory();
      }
    });
  }

  // Memory ran out reading or writing a batch: the query stops, and the body
  // ends where it stands with the busy fault's text (see end).
  void outOfMemory() {
    failed_ = true;
    try {
      bool ended;
      {
        std::lock_guard g(lock_);
        ended = ended_;
      }
      if (!ended) {
        reading_->stop(OraError(QStringLiteral("ORA-01013"),
                                QStringLiteral("user requested cancel of current operation"),
                                QStringLiteral("out of memory")));
        end(RowSet());
      } else {
        breakOff(kBusy);
      }
    } catch (const std::bad_alloc &) {
    }
  }
  // The body ends where it stands, with this error, once.
  void breakOff(const QString &error) {
    {
      std::lock_guard g(lock_);
      if (broken_)
        return;
      broken_ = true;
    }
    HttpResponse r{0, {}, error.toUtf8(), {}, {}, true, true, true};
    r.hold = share_; // what is still to send stays in the budget until it goes
    respond_(std::move(r));
  }

  // The batch pool's thread: batch after batch while there is room, in this
  // thread (a hand-off to another would wait for a processor) unless other
  // answers' batches wait for the pool: then they go first and this one
  // takes its turn again.
  void pump() {
    server_->pumpsQueued_.fetch_sub(1, std::memory_order_relaxed);
    // The batch pool's threads yield the processor to the requests' (a
    // thread's own niceness, on Linux).
    static thread_local const bool lowered = ::setpriority(PRIO_PROCESS, ::gettid(), kBatchNice) == 0;
    (void)lowered;
    for (;;) {
      if (stopped()) {
        reading_->stop(OraError(QStringLiteral("ORA-01013"),
                                QStringLiteral("user requested cancel of current operation"),
                                stop_->gone && stop_->gone->load()
                                    ? QStringLiteral("the client went away or read too slowly")
                                    : QStringLiteral("the answer's deadline passed")));
        end(RowSet());
        return;
      }
      // About to wait for its reader (not only for its batches being
      // written): the reading connection keeps no more than its statement
      // holds (its cache, two megabytes, is nowhere in the share).
      if (output_->unsent.load(std::memory_order_relaxed) >= kMaxUnsent)
        side_->engine.releaseCache();
      {
        std::lock_guard g(lock_);
        if (!room()) {
          running_ = false; // woken by the connection or the writer
          settle();
          return;
        }
      }
      if (!regrow()) {
        failed_ = true;
        server_->logLater(lane_->label + QStringLiteral(" busy: no room for an answer's next batch, %1 of %2 MB in use")
                                             .arg(server_->budget_.inUse() >> 20)
                                             .arg(server_->budget_.total() >> 20));
        reading_->stop(OraError(QStringLiteral("ORA-01013"),
                                QStringLiteral("user requested cancel of current operation"),
                                QStringLiteral("no room in memory for its next batch")));
        end(RowSet());
        return;
      }
      RowSet rows;
      bool more;
      {
        side_->engine.setStop(stop_.get());
        more = reading_->next(&rows, server_->cfg_.streamCells, allowance_);
        side_->engine.setStop(nullptr);
      }
      if (!more) {
        end(std::move(rows));
        return;
      }
      rowHeld_ = reading_->rowHeld();
      add(std::move(rows));
      {
        std::lock_guard g(lock_);
        settledAt_ = {};
      }
      if (server_->pumpsQueued_.load(std::memory_order_relaxed) > 0) {
        queuePump();
        return;
      }
    }
  }

  void add(RowSet &&batch) {
    rowsSent_ += batch.rowCount();
    const qint64 weight = bytesOf(batch);
    weightRead_ += weight;
    cellsRead_ += qsizetype(batch.cells.size());
    // A batch past a batch's weight (a row heavier than one) is written alone.
    const bool heavy = weight > kBatchBytes + Engine::kRowSlack;
    bool start;
    {
      std::lock_guard g(lock_);
      ++writing_;
      writingBytes_ += weight;
      heavyWriting_ += heavy ? 1 : 0;
      toWrite_.push_back(ToWrite{std::move(batch), next_++, weight, heavy});
      start = !writerRunning_ && mayWrite();
      writerRunning_ = writerRunning_ || start;
    }
    if (start)
      server_->pool_.start([self = shared_from_this()] { self->writeBatches(); });
  }

  // The pool's thread: the batches read, one after another. Written one at
  // a time, a stream's pieces need no more than two blocks (the one going
  // out, the one being written), each already touched by an earlier piece.
  void writeBatches() {
    for (;;) {
      ToWrite w;
      {
        std::lock_guard g(lock_);
        if (!mayWrite()) { // woken again as a piece goes out
          writerRunning_ = false;
          return;
        }
        w = std::move(toWrite_.front());
        toWrite_.pop_front();
      }
      RowSet &rows = w.rows;
      try {
        // Written into a block an earlier piece went out in, when one has
        // room for it: a stream's pieces reuse the memory they were written
        // in, counted in its share while it keeps it, instead of fresh
        // pages each.
        const qsizetype room = qsizetype(rows.encodedBytes()) + 64;
        std::shared_ptr<PieceBlock> block;
        {
          std::lock_guard g(lock_);
          block = takeBlock(room);
        }
        if (!block) // a block an ended answer left when one is kept; a heavy row's of its own size
          block = room <= kBlockRoom ? server_->blocks_->take(room) : std::make_shared<PieceBlock>(room);
        block->used = writeRowSetRows(block->data, block->room, rows, 0, rows.rowCount());
        block->touched = qMax(block->touched, block->used);
        letGo(rows);     // a heavy batch's blocks are not kept for reuse
        rows.cells = {}; // the memory goes back before the piece waits its turn
        rows.bytes = {};
        const QByteArray piece = QByteArray::fromRawData(block->data, block->used);
        if (block->room <= kBlockRoom) { // a heavy row's room is not kept for the next
          std::lock_guard g(lock_);
          keepBlock(block);
        }
        ready(w.seq, piece, false, std::move(block));
      } catch (const std::bad_alloc &) {
        failed_ = true; // the pump, woken below, ends the answer
      }
      w.rows = RowSet();
      {
        std::lock_guard g(lock_);
        --writing_;
        writingBytes_ -= w.weight;
        heavyWriting_ -= w.heavy ? 1 : 0;
      }
      wake();
    }
  }

  // The rows after the last batch and the closing, or a broken body when the
  // query failed; the reading connection goes back to its database.
  void end(RowSet &&rest) {
    stop_->weigh = nullptr;
    const qint64 total = rest.rowCount();
    SoapResponse resp = reading_->finish(std::move(rest));
    reading_.reset();
    const QString line = std::exchange(side_->lastLine, QString());
    lane_->giveBack(std::exchange(side_, nullptr));
    const bool answered = !resp.fault && !failed_;
    const QByteArray closing = answered ? encodeAnswerClosing(rowsSent_ + total) : QByteArray();
    // The last rows go in a block an earlier piece has left, when there is
    // one, rather than in memory of their own beside it.
    const qsizetype room = qsizetype(resp.answer.encodedBytes()) + closing.size() + 64;
    std::shared_ptr<PieceBlock> block;
    {
      std::lock_guard g(lock_);
      if (answered && resp.answer.rowCount() > 0)
        block = takeBlock(room);
      ended_ = true;
      blocks_.clear(); // what is still unsent goes with its connection
    }
    wake(); // batches read and not yet written no longer wait for a block
    if (!line.isEmpty())
      server_->logLater(line);
    if (!answered) {
      breakOff(failed_ ? kBusy : resp.faultString);
    } else if (block) {
      block->used = writeRowSetRows(block->data, block->room - closing.size(), resp.answer, 0, resp.answer.rowCount());
      std::memcpy(block->data + block->used, closing.constData(), size_t(closing.size()));
      block->used += closing.size();
      block->touched = qMax(block->touched, block->used);
      letGo(resp.answer);
      const QByteArray piece = QByteArray::fromRawData(block->data, block->used);
      ready(next_++, piece, true, std::move(block));
    } else {
      QByteArray out;
      appendAnswerRows(out, resp.answer, 0, resp.answer.rowCount());
      letGo(resp.answer);
      out.append(closing);
      if (out.capacity() - out.size() > 4096) // what waits for the reader is what was written
        out.squeeze();
      ready(next_++, std::move(out), true);
    }
    output_->setWake(nullptr); // the cycle through the connection ends
  }

  // A piece written, in order of `seq` (over memory `keep` holds, if any).
  void ready(qint64 seq, QByteArray bytes, bool last, std::shared_ptr<const void> keep = nullptr) {
    std::lock_guard g(lock_);
    if (broken_)
      return;
    waiting_.emplace(seq, Piece{std::move(bytes), last, std::move(keep)});
    for (auto it = waiting_.find(sent_); it != waiting_.end(); it = waiting_.find(sent_)) {
      HttpResponse r{200, kXml, std::move(it->second.bytes), {}};
      r.keep = std::move(it->second.keep);
      r.chunked = true;
      r.last = it->second.last;
      r.output = output_;
      // The answer's last bytes stay in the budget until they are sent, or
      // the connection goes.
      if (r.last)
        r.hold = share_;
      // Counted at once, before the server's thread takes it.
      output_->unsent.fetch_add(r.body.size(), std::memory_order_relaxed);
      waiting_.erase(it);
      ++sent_;
      respond_(std::move(r)); // under the lock: the pieces are posted in order
    }
  }

  struct Piece {
    QByteArray bytes;
    bool last;
    std::shared_ptr<const void> keep;
  };
  SoapServer *server_;
  Lane *lane_;
  Side *side_; // the reading connection, until the answer ends
  std::unique_ptr<AppService::Reading> reading_;
  HttpServer::Respond respond_;
  std::shared_ptr<Engine::Stop> stop_;
  std::shared_ptr<MemoryBudget::Share> share_; // see settle and regrow
  const qint64 base_; // what its decoding holds, its answer aside
  // The pump's own: the next batch's allowance (see regrow), what the
  // database's copy of the row read last holds in the share, and what the
  // batches read so far weighed in their cells.
  qint64 allowance_ = kBatchBytes;
  qint64 copies_ = 0;
  qint64 weightRead_ = 0;
  qsizetype cellsRead_ = 0;
  std::shared_ptr<StreamOutput> output_ = std::make_shared<StreamOutput>();
  qint64 next_ = 0;     // the pump's own (one pump at a time)
  qint64 rowsSent_ = 0; // the same
  std::mutex lock_;
  bool running_ = false; // a pump runs or is queued
  bool ended_ = false;
  int writing_ = 0;      // batches on the pool
  int heavyWriting_ = 0; // of them, heavier than a batch: no other is read meanwhile
  // The batches read and not yet written, in order, and whether a pool
  // thread writes them.
  struct ToWrite {
    RowSet rows;
    qint64 seq = 0;
    qint64 weight = 0;
    bool heavy = false;
  };
  std::deque<ToWrite> toWrite_;
  bool writerRunning_ = false;
  qint64 writingBytes_ = 0; // what they weigh
  // The blocks its pieces were written in: reused once they have gone out.
  std::vector<std::shared_ptr<PieceBlock>> blocks_;
  static constexpr qsizetype kKeptBlocks = 2; // a piece going out, the next being written
  // When it first settled since its last batch was read (see settle).
  std::chrono::steady_clock::time_point settledAt_;
  static constexpr std::chrono::milliseconds kKeepBlocksWhileWaiting{1000};
  // What the reading connection holds of the row read last (a heavy one's
  // copy stays there until the next is read): counted while it waits.
  std::atomic<qint64> rowHeld_{0};
  std::map<qint64, Piece> waiting_;
  qint64 sent_ = 0;
  bool broken_ = false;
  std::atomic<bool> failed_{false}; // memory ran out: the answer ends
};

QString SoapServer::databaseFileName(Ambiente a) {
  switch (a) {
  case Ambiente::Producao:
    return QStringLiteral("producao.db");
  case Ambiente::Treinamento:
    return QStringLiteral("treinamento.db");
  case Ambiente::Desenvolvimento:
    return QStringLiteral("desenvolvimento.db");
  }
  return QString();
}

bool SoapServer::onlyReads(const QString &sql) { return sqlOnlyReads(sql); }

SoapServer::SoapServer(const SoapServerConfig &cfg)
    : cfg_(cfg), http_(HttpLimits{cfg.maxBodyBytes, cfg.headerTimeoutMs, cfg.idleTimeoutMs, cfg.maxConnectionsPerPeer,
                                  cfg.maxConnections, cfg.minSendRate, cfg.minBodyRate, 0,
                                  cfg.queryTimeoutMs + kAnswerGraceMs}),
      budget_(cfg.memoryBudgetBytes) {
  pool_.setMaxThreadCount(qBound(2, QThread::idealThreadCount(), 4));
  pool_.setStackSize(kWorkerStack);
  dbPool_.setMaxThreadCount(qMax(2, QThread::idealThreadCount()));
  dbPool_.setStackSize(kWorkerStack);
  batchPool_.setMaxThreadCount(qMax(2, QThread::idealThreadCount() / 2));
  batchPool_.setStackSize(kWorkerStack);
  makePool_.setMaxThreadCount(qMax(2, QThread::idealThreadCount() / 2));
  makePool_.setStackSize(kWorkerStack);
  for (int i = 0; i < 3; ++i) {
    const auto a = Ambiente(i);
    auto lane = std::make_unique<Lane>();
    if (!EngineClock::parse(cfg_.clock[i], &lane->clock))
      throw std::runtime_error("invalid clock setting: " + cfg_.clock[i].toStdString());
    lane->label = databaseFileName(a).section(u'.', 0, 0);
    lane->file = QDir(cfg_.dataDir).filePath(databaseFileName(a));
    lane->keepIdle = dbPool_.maxThreadCount() + makePool_.maxThreadCount();
    lane->setUp(&lane->write); // the writer first: it sets the file up
    lane->writer = std::make_unique<Worker>(lane->label + QStringLiteral("-escrita"));
    lane->giveBack(lane->takeReader()); // a file that cannot be read fails here, not at the first query
    Lane *l = lane.get();
    lane->write.engine.onSchemaChange = [l] { l->schemaChanged(); };
    lanes_[i] = std::move(lane);
  }

  (void)busy(); // made now, while there is memory for it
  http_.log = [this](const QString &line) { logLater(logSafe(line, kMaxLogDetail)); };
  // A body takes the least its decoding may hold as it arrives, for what it
  // has received: the answer's share and the rest once its bytes are in and
  // it runs (soap), so connections that claim bodies and send nothing hold
  // next to nothing.
  http_.budget = &budget_;
  // A streamed answer cut at its deadline ends as one whose statement was
  // stopped there.
  http_.overdueFault =
      OraError(QStringLiteral("ORA-01013"), QStringLiteral("user requested cancel of current operation"))
          .message()
          .toUtf8();
  http_.budgetWaitMs = cfg_.budgetWaitMs;
  // A declared body's steps go toward what its whole length takes: the
  // bodies arriving together never fill the budget short of their ends, each
  // waiting for the others (see MemoryBudget::takeToward).
  http_.reserve = [this](MemoryBudget::Share &share, qint64 bodyBytes, qint64 wholeBytes) {
    const qint64 keep = keepFor(bodyBytes);
    const qint64 want = MemoryBudget::leastEstimate(bodyBytes);
    if (want + kAnswerShare > budget_.total() - keep)
      return HttpServer::NoRoom;
    const bool room = wholeBytes > 0 ? share.stepTo(want, MemoryBudget::leastEstimate(wholeBytes), keep)
                                     : share.growTo(want, 0, keep);
    return room ? HttpServer::Reserved : HttpServer::NoRoomYet;
  };
  http_.fits = [this](qint64 bodyBytes, qint64 textBytes) {
    return MemoryBudget::leastEstimate(bodyBytes, textBytes) + kAnswerShare <= budget_.total() - keepFor(bodyBytes);
  };
  http_.errorResponse = [this](int status, qint64 bodyBytes, qint64 textBytes) {
    switch (status) {
    case 413:
      if (bodyBytes > cfg_.maxBodyBytes || bodyBytes <= 0)
        return fault(413, QStringLiteral("Requisição excede o tamanho máximo de %1 MB").arg(cfg_.maxBodyBytes >> 20));
      return tooLarge(bodyBytes, MemoryBudget::leastEstimate(bodyBytes, textBytes));
    case 408:
      return fault(408, QStringLiteral("Tempo esgotado esperando a requisição"));
    case 503:
      return busy();
    default:
      return fault(status, QStringLiteral("Requisição HTTP inválida"));
    }
  };
  // Blocks kept for the next answers go when the budget has no room for a
  // request, or when kept unused a while.
  blocks_ = std::make_shared<BlockPool>(&budget_, budget_.total() / kAnswersPart);
  budget_.reclaim = [pool = blocks_] { pool->drop(false); };
  blocksTimer_.setSingleShot(true);
  // On time: a coarse timer may fire a little early, before the blocks are
  // kIdle old, and they would then stay another round.
  blocksTimer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&blocksTimer_, &QTimer::timeout, [this] {
    if (blocks_->drop(true))
      blocksTimer_.start(int(BlockPool::kIdle.count()));
  });
  blocks_->onFirstKept = [this] {
    QMetaObject::invokeMethod(
        &blocksTimer_,
        [this] {
          if (!blocksTimer_.isActive())
            blocksTimer_.start(int(BlockPool::kIdle.count()));
        },
        Qt::QueuedConnection);
  };
  logTimer_.setSingleShot(true);
  logTimer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&logTimer_, &QTimer::timeout, [this] { writeLogLines(); });
  const QByteArray files = filesFolderPath().toUtf8();
  http_.handler = [this, files](const HttpRequest &req, HttpServer::Respond respond) {
    for (int i = 0; i < 3; ++i)
      if (req.path == endpointPath(Ambiente(i)).toUtf8()) {
        if (req.method != "POST")
          return respond(HttpResponse{405, {}, {}, {}});
        return soap(Ambiente(i), req, std::move(respond));
      }
    if (req.path.startsWith(files)) {
      if (req.method != "GET" && req.method != "HEAD")
        return respond(HttpResponse{405, {}, {}, {}});
      return file(req.path.mid(files.size()), req, std::move(respond));
    }
    respond(HttpResponse{404, {}, {}, {}});
  };
}

SoapServer::~SoapServer() {
  // The statements running stop at once, and those still to come at their
  // start (ORA-01013): a write is undone whole, as when its client goes; each
  // one's log line is written below.
  for (auto &lane : lanes_)
    if (lane)
      lane->halt();
  // Workers first: nothing may answer into a server being taken down. The
  // connections close, their requests gone.
  http_.stop();
  dbPool_.waitForDone();
  makePool_.waitForDone();
  for (auto &lane : lanes_)
    if (lane)
      lane->writer.reset();
  // A written batch wakes its answer's next one, which soon waits for room:
  // nothing is sent any more.
  do {
    batchPool_.waitForDone();
    pool_.waitForDone();
  } while (batchPool_.activeThreadCount() > 0 || pool_.activeThreadCount() > 0);
  blocks_->close();
  // Nothing is answered any more: the lines still waiting are written.
  logTimer_.stop();
  writeLogLines();
  if (ended)
    ended();
}

quint16 SoapServer::listen(const QHostAddress &address, quint16 port) {
  return http_.listen(address, port) ? http_.serverPort() : 0;
}

Engine *SoapServer::engine(Ambiente a) { return &lanes_[int(a)]->write.engine; }

void SoapServer::logLater(const QString &line) {
  bool wake;
  {
    std::lock_guard g(logLock_);
    logQueue_.append(line);
    // A burst does not wait for the timer: the lines waiting stay few.
    wake = !logTurn_ || logQueue_.size() == kLogBurst;
    logTurn_ = true;
  }
  if (wake)
    HttpServer::afterAnswers(
        [this] { QMetaObject::invokeMethod(&logTimer_, [this] { writeLogLines(); }, Qt::QueuedConnection); });
}

void SoapServer::writeLogLines() {
  QStringList lines;
  {
    std::lock_guard g(logLock_);
    lines.swap(logQueue_);
    if (lines.isEmpty()) { // a quiet spell: the next line wakes this thread
      logTurn_ = false;
      return;
    }
  }
  {
    std::lock_guard w(logWriting_);
    if (log)
      for (const QString &l : std::as_const(lines))
        log(l);
    if (logWritten)
      logWritten();
  }
  logTimer_.start(kLogGatherMs);
}

void SoapServer::writeLogNow(const QString &last, const std::function<void(const QStringList &)> &aside) {
  QStringList lines;
  {
    std::lock_guard g(logLock_);
    lines.swap(logQueue_);
  }
  lines << last;
  // A server thread stuck in the middle of its own write is not waited for.
  std::unique_lock w(logWriting_, std::chrono::milliseconds(100));
  if (!w.owns_lock()) {
    if (aside)
      aside(lines);
    return;
  }
  if (log)
    for (const QString &l : std::as_const(lines))
      log(l);
  if (logWritten)
    logWritten();
}

void SoapServer::soap(Ambiente a, const HttpRequest &httpReq, HttpServer::Respond respond) {
  Lane *lane = lanes_[int(a)].get();
  auto stop = std::make_shared<Engine::Stop>();
  stop->gone = httpReq.gone;
  stop->deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(cfg_.queryTimeoutMs);
  // The share its body took as it arrived, grown below to what decoding and
  // answering it may hold, until it is answered.
  auto share = httpReq.share ? httpReq.share : std::make_shared<MemoryBudget::Share>(&budget_);
  // A small request is decoded, and a quick read answered, in the thread that
  // read it: no other thread's turn to wait for, in either direction.
  // Its answer's share at first only what a quick one holds (see read).
  if (httpReq.body.size() <= kHereBody) {
    const qint64 estimate = MemoryBudget::estimate(httpReq.body);
    if (share->growTo(estimate + kQuickAnswer, 0)) {
      if (auto req = decode(lane, httpReq.body, respond))
        work(lane, std::move(req), stop, std::move(share), estimate, respond, true);
      return;
    }
  }
  // Ahead of the reads that left their connection's thread (many large
  // answers asked for at once queue there), as it has had no turn yet.
  dbPool_.start(
      [this, lane, body = httpReq.body, stop, share, respond = std::move(respond)]() mutable {
        try {
          const qint64 estimate = MemoryBudget::estimate(body);
          const qint64 need = estimate + kAnswerShare;
          if (need > budget_.total() - keepFor(body.size())) { // not even on an idle server
            logLater(
                lane->label +
                QStringLiteral(" too large: %1 MB asked of a %2 MB budget").arg(need >> 20).arg(budget_.total() >> 20));
            respond(tooLarge(body.size(), estimate));
            return;
          }
          // Its decoding's share and a quick answer's: a read takes the rest when
          // its answer shows large, anything else before it goes to the writer.
          if (!share->growTo(estimate + kQuickAnswer, cfg_.budgetWaitMs, keepFor(body.size()))) {
            logLater(lane->label + QStringLiteral(" busy: %1 MB asked, %2 of %3 MB in use")
                                       .arg((estimate + kQuickAnswer) >> 20)
                                       .arg(budget_.inUse() >> 20)
                                       .arg(budget_.total() >> 20));
            respond(busy());
            return;
          }
          if (auto req = decode(lane, body, respond))
            work(lane, std::move(req), stop, std::move(share), estimate, respond, false);
        } catch (const std::bad_alloc &) {
          outOfMemory(lane, respond);
        }
      },
      kNewOnPool);
}

bool SoapServer::wholeShare(Lane *lane, MemoryBudget::Share &share, qint64 need, qint64 keep, int waitMs) {
  if (share.growTo(need, 0, keep))
    return true;
  // Half the pool's threads at most wait for room: the others go on with
  // the requests queued behind, and a read past them is refused at once.
  if (waitMs > 0 && roomWaiters_.fetch_add(1, std::memory_order_relaxed) < dbPool_.maxThreadCount() / 2) {
    const bool room = share.growTo(need, waitMs, keep);
    roomWaiters_.fetch_sub(1, std::memory_order_relaxed);
    if (room)
      return true;
  } else if (waitMs > 0) {
    roomWaiters_.fetch_sub(1, std::memory_order_relaxed);
  }
  if (waitMs > 0)
    logLater(lane->label + QStringLiteral(" busy: %1 MB asked, %2 of %3 MB in use")
                               .arg(need >> 20)
                               .arg(budget_.inUse() >> 20)
                               .arg(budget_.total() >> 20));
  return false;
}

// A request that could never be taken, the server idle: 413, with the size a
// request like it may have (what it needs grows with its bytes).
HttpResponse SoapServer::tooLarge(qint64 bodyBytes, qint64 estimate) const {
  const qint64 room = budget_.total() - keepFor(bodyBytes) - kAnswerShare;
  const qint64 most = estimate > 0 ? qint64(double(bodyBytes) * double(room) / double(estimate)) : 0;
  return fault(413, QStringLiteral("Requisição grande demais para a memória do servidor: esta tem %1 MB, e uma como "
                                   "ela pode ter até %2 MB")
                        .arg(qMax<qint64>(1, (bodyBytes + (1 << 19)) >> 20))
                        .arg(qMax<qint64>(0, most >> 20)));
}

qint64 SoapServer::keepFor(qint64 bodyBytes) const {
  return bodyBytes > kHereBody ? budget_.total() / kSmallsPart : 0;
}

void SoapServer::outOfMemory(Lane *lane, const HttpServer::Respond &respond) {
  // The answer first, made beforehand (one that cannot be handed over closes
  // its connection: see HttpServer's Respond); then the line, if it can be.
  respond(busy());
  try {
    logLater(lane->label + QStringLiteral(" out of memory answering a request"));
  } catch (const std::bad_alloc &) {
  }
}

std::shared_ptr<SoapRequest> SoapServer::decode(Lane *lane, const QByteArray &body,
                                                const HttpServer::Respond &respond) {
  auto req = std::make_shared<SoapRequest>();
  QString error;
  bool decoded = false;
  try {
    decoded = decodeRequest(body, req.get(), &error);
  } catch (const std::bad_alloc &) {
    outOfMemory(lane, respond);
    return nullptr;
  }
  if (!decoded) {
    logLater(logSafe(lane->label + QStringLiteral(" bad request: ") + error, kMaxLogDetail));
    respond(fault(500, error));
    return nullptr;
  }
  return req;
}

void SoapServer::work(Lane *lane, std::shared_ptr<SoapRequest> req, const std::shared_ptr<Engine::Stop> &stop,
                      std::shared_ptr<MemoryBudget::Share> share, qint64 estimate, const HttpServer::Respond &respond,
                      bool here, bool large) {
  // The server never dies of a request: out of memory, it answers a fault.
  auto guarded = [this, lane, respond](const std::function<void()> &run) {
    try {
      run();
    } catch (const std::bad_alloc &) {
      outOfMemory(lane, respond);
    }
  };
  const qint64 whole = estimate + kAnswerShare;
  if (req->operation == SoapOperation::GetRecords && onlyReads(req->commandText)) {
    // Read in this thread; in the one that read the request only for a
    // moment: a longer read starts again on the pool, so the requests of
    // that thread's other connections do not wait behind it.
    // A long text is made on the lowered threads, in their bounded queue,
    // wherever its body was read: it never holds the pool's.
    if (!here && !tMaking && req->commandText.size() > Engine::kLongText) {
      make(lane, req, stop, share, estimate, respond);
      return;
    }
    // Off that thread it takes its share again (given back while it waited
    // for a thread), waiting for it there: a quick answer's, or a whole one's
    // when its answer was seen large.
    if (here)
      stop->yieldAt = std::chrono::steady_clock::now() + std::chrono::microseconds(kHereReadUs);
    else if (!wholeShare(lane, *share, estimate + kQuickAnswer, large ? budget_.total() / kAnswersPart : 0,
                         cfg_.budgetWaitMs)) {
      respond(busy());
      return;
    }
    Side *side = lane->takeReader();
    Outcome done = Outcome::Answered;
    guarded([&] { done = read(lane, side, *req, stop, share, estimate, respond); });
    if (done != Outcome::Streaming)
      lane->giveBack(side);
    if (done == Outcome::Yielded || done == Outcome::NoRoom) {
      stop->yieldAt = std::chrono::steady_clock::time_point::max();
      stop->yielded = false;
      if (stop->costlyToMake.exchange(false, std::memory_order_relaxed)) {
        make(lane, req, stop, share, estimate, respond);
      } else {
        // It holds no share while it waits for a thread: the pool takes it
        // again, whole.
        share->release();
        const bool seenLarge = done == Outcome::NoRoom;
        dbPool_.start([this, lane, req, stop, share, estimate, respond, guarded, seenLarge] {
          guarded([&] { work(lane, req, stop, share, estimate, respond, false, seenLarge); });
        });
      }
    }
    return;
  }
  // Anything else goes to the writer with its whole answer's share, leaving
  // the small requests their part; waiting for it on the pool, not here.
  const qint64 keep = budget_.total() / kSmallsPart;
  if (!wholeShare(lane, *share, whole, keep, here ? 0 : cfg_.budgetWaitMs)) {
    if (!here) {
      respond(busy());
      return;
    }
    dbPool_.start([this, lane, req, stop, share, estimate, respond, guarded] {
      guarded([&] { work(lane, req, stop, share, estimate, respond, false); });
    });
    return;
  }
  lane->writer->post([this, lane, req, share, stop, respond, guarded] {
    Side *side = &lane->write;
    side->lastLine.clear();
    struct Stopping { // only while this request runs
      Engine &e;
      Stopping(Engine &engine, const Engine::Stop *s) : e(engine) { e.setStop(s); }
      ~Stopping() { e.setStop(nullptr); }
    } stopping(side->engine, stop.get());
    guarded([&] { respondWhole(req->operation, side->service->call(*req), side->lastLine, share, respond); });
  });
}

// A new nest of expressions, or a long text: made on threads that leave the
// processor to the requests' own (a thread's niceness, on Linux), so the
// lookups read beside it do not wait for what it costs. Its queue is bounded:
// a flood of such texts is refused at once rather than waiting in memory, and
// one that waits gives its share back meanwhile, so lookups beside the flood
// find room.
void SoapServer::make(Lane *lane, const std::shared_ptr<SoapRequest> &req, const std::shared_ptr<Engine::Stop> &stop,
                      const std::shared_ptr<MemoryBudget::Share> &share, qint64 estimate,
                      const HttpServer::Respond &respond) {
  if (makeWaiting_.fetch_add(1, std::memory_order_relaxed) >= kMakeQueue) {
    makeWaiting_.fetch_sub(1, std::memory_order_relaxed);
    logLater(lane->label + QStringLiteral(" busy: %1 new texts waiting to be made").arg(kMakeQueue));
    respond(busy());
    return;
  }
  share->release();
  makePool_.start([this, lane, req, stop, share, estimate, respond] {
    makeWaiting_.fetch_sub(1, std::memory_order_relaxed);
    static thread_local const bool lowered = ::setpriority(PRIO_PROCESS, ::gettid(), kMakeNice) == 0;
    (void)lowered;
    tMaking = true;
    try {
      work(lane, req, stop, share, estimate, respond, false);
    } catch (const std::bad_alloc &) {
      outOfMemory(lane, respond);
    }
  });
}

SoapServer::Outcome SoapServer::read(Lane *lane, Side *side, const SoapRequest &req,
                                     const std::shared_ptr<Engine::Stop> &stop,
                                     const std::shared_ptr<MemoryBudget::Share> &share, qint64 estimate,
                                     const HttpServer::Respond &respond) {
  side->lastLine.clear();
  const bool brief = stop->yieldAt != std::chrono::steady_clock::time_point::max();
  const qint64 keep = budget_.total() / kAnswersPart;
  // A row heavier than what its rows were let weigh takes its weight before
  // it is held: at once, or, off the thread that read the request, waiting
  // for it as any share does; without that room the read ends busy (a brief
  // run starts again on the pool first). What stays with the rows is added
  // to the share; the database's copy of the row replaces the last row's.
  qint64 copies = 0; // the database's copy of the row read last, in the share
  stop->weigh = [&](qint64 over, qint64 rowCopies) {
    const qint64 want = share->bytes() - copies + over + rowCopies;
    if (share->growTo(want, 0, keep) || (!brief && wholeShare(lane, *share, want, keep, cfg_.budgetWaitMs))) {
      copies = rowCopies;
      return true;
    }
    if (brief)
      stop->yielded.store(true, std::memory_order_relaxed);
    return false;
  };
  struct Unweigh { // however it leaves: what the hook holds is this call's
    Engine::Stop *stop;
    ~Unweigh() {
      if (stop)
        stop->weigh = nullptr;
    }
  } unweigh{stop.get()};
  // From its translation on: a long one yields at once in the thread that
  // read the request, so that thread answers only what is quick.
  side->engine.setStop(stop.get());
  auto reading = side->service->read(req);
  RowSet first;
  const qsizetype cells = cfg_.streamCells > 0 ? cfg_.streamCells : std::numeric_limits<qsizetype>::max();
  // Its first rows only as far as a quick answer's share holds them.
  bool more = reading->next(&first, cells, kQuickAnswer);
  side->engine.setStop(nullptr);
  // Sent as it is read when its rows may go in batches.
  bool streams = false;
  bool filled = false; // its first batch read
  // An answer that is more than a quick one takes, before each further step
  // of its rows is read, what its rows and their encoding hold and room for
  // that step, leaving the quick reads their part: the rest of a first batch
  // as its rows so far weigh it (a stream's later batches take theirs
  // alike), or, for one made whole, as much again as its rows weigh, a
  // batch at most. Without that room a brief run starts again on the pool,
  // and there it waits for it, or is refused busy.
  bool room = true;
  qint64 allowance = 0;
  while (room && !stop->yielded.load(std::memory_order_relaxed)) {
    const qint64 held = bytesOf(first);
    if (!more && held <= kQuickAnswer)
      break;
    filled = filled || !more || qsizetype(first.cells.size()) >= cells || held >= kBatchBytes;
    streams = filled && more && cfg_.streamCells > 0 && reading->batches();
    if (streams || !more) {
      allowance = 0;
    } else if (!filled) {
      const qint64 rest = qMin<qint64>(kBatchBytes, kQuickAnswer + batchWeight(held, qsizetype(first.cells.size()), cells));
      allowance = qMax<qint64>(kQuickAnswer, rest - held);
    } else {
      allowance = qBound<qint64>(kQuickAnswer, held, kBatchBytes);
    }
    // Without room for that step at once, a step of a quick answer's (rows
    // heavier than it are weighed as they come): an answer that fits the
    // budget is never refused for room it would not fill.
    const qint64 need = estimate + held + copies + allowance;
    const qint64 least = estimate + held + copies + qMin(allowance, kQuickAnswer);
    room = share->growTo(need, 0, keep);
    if (!room) {
      allowance = qMin(allowance, kQuickAnswer);
      room = share->growTo(least, 0, keep) || (!brief && wholeShare(lane, *share, least, keep, cfg_.budgetWaitMs));
    }
    if (!room || streams || !more)
      break;
    side->engine.setStop(stop.get());
    if (!filled) { // the rest of its first batch
      filled = true;
      more = reading->next(&first, cells, held + allowance);
    } else {
      more = reading->next(&first, std::numeric_limits<qsizetype>::max(), held + allowance);
    }
    side->engine.setStop(nullptr);
  }
  const bool yielded = stop->yielded.load(std::memory_order_relaxed);
  if (yielded || !room) {
    reading.reset();
    letGo(first);
    side->lastLine.clear(); // it is told when it ends, elsewhere
    if (yielded)
      return Outcome::Yielded;
    if (brief)
      return Outcome::NoRoom;
    respond(busy());
    return Outcome::Answered;
  }
  stop->yieldAt = std::chrono::steady_clock::time_point::max(); // its later batches take their time
  if (!more) {
    SoapResponse resp = reading->finish(std::move(first));
    reading.reset();
    // Its rows read, the database holds no copy of them, and no more may come.
    if (share->bytes() > estimate + kQuickAnswer)
      share->shrinkTo(qMax(estimate + kQuickAnswer, estimate + bytesOf(resp.answer)));
    respondWhole(req.operation, resp, side->lastLine, share, respond);
    letGo(resp.answer);
    return Outcome::Answered;
  }
  // Large: sent as it is read, the reading connection with it, and its own
  // weighing of its later rows (set before its pump may run).
  stop->weigh = nullptr;
  unweigh.stop = nullptr;
  auto stream = std::make_shared<AnswerStream>(this, lane, side, std::move(reading), respond, stop, share, estimate);
  stream->start(std::move(first));
  return Outcome::Streaming;
}

void SoapServer::respondWhole(SoapOperation op, const SoapResponse &resp, const QString &logLine,
                              const std::shared_ptr<MemoryBudget::Share> &share, const HttpServer::Respond &respond) {
  QList<QByteArray> parts = encodeResponseParts(op, resp);
  // Busy (no room in memory for it) with the status a busy refusal has
  // everywhere else: the client may try again.
  const int status = !resp.fault ? 200 : resp.faultString == kBusy ? 503 : 500;
  HttpResponse out{status, kXml, parts.takeFirst(), {}, std::move(parts)};
  // Its bytes stay in the budget until they are sent, or the connection goes.
  out.hold = share;
  // The line is queued before the answer goes: the client's next request,
  // answered on another thread, cannot have its line written first. (In the
  // thread that read the request the log's turn still waits for the answer.)
  if (!logLine.isEmpty())
    logLater(logLine);
  respond(std::move(out));
}

void SoapServer::file(const QByteArray &rawName, const HttpRequest &req, HttpServer::Respond respond) {
  const QString dir = cfg_.filesDir;
  const bool head = req.method == "HEAD";
  const QByteArray ifNoneMatch = req.header("If-None-Match"), ifModifiedSince = req.header("If-Modified-Since");
  auto serve = [this, rawName, dir, head, ifNoneMatch, ifModifiedSince, respond] {
    const QString name = QString::fromUtf8(QByteArray::fromPercentEncoding(rawName));
    // One plain name: no separators, no leading dot, no control character
    // (a %00 would cut the name short for the file system but not for the
    // type guessed from its extension).
    bool plain = !name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\') && !name.startsWith(u'.');
    for (const QChar c : name)
      plain = plain && c.unicode() >= 0x20 && c.unicode() != 0x7f;
    const QString shown = logSafe(name, 120);
    if (!plain) {
      logLater(QStringLiteral("files GET refused name ") + shown);
      respond(HttpResponse{404, {}, {}, {}});
      return;
    }
    // Whatever links lead through, the file itself must lie inside the folder.
    const QString root = QFileInfo(dir).canonicalFilePath();
    const QFileInfo info(QDir(dir).filePath(name));
    const QString real = info.canonicalFilePath();
    QFile f(real);
    if (root.isEmpty() || real.isEmpty() || !real.startsWith(root + u'/') || !QFileInfo(real).isFile() ||
        !f.open(QIODevice::ReadOnly)) {
      logLater(QStringLiteral("files GET %1 404").arg(shown));
      respond(HttpResponse{404, {}, {}, {}});
      return;
    }
    const QString method = head ? QStringLiteral("HEAD") : QStringLiteral("GET");
    // A client holding the current file gets no body again.
    const FileValidators v = fileValidators(QFileInfo(f));
    const QList<QPair<QByteArray, QByteArray>> validators = {{"ETag", v.etag}, {"Last-Modified", v.lastModified}};
    if (notModified(ifNoneMatch, ifModifiedSince, v)) {
      logLater(QStringLiteral("files %1 %2 304").arg(method, shown));
      respond(HttpResponse{304, {}, {}, validators});
      return;
    }
    const QByteArray bytes = f.readAll();
    logLater(QStringLiteral("files %1 %2 200 %3 bytes").arg(method, shown).arg(bytes.size()));
    const QByteArray mime = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension).name().toUtf8();
    respond(HttpResponse{200, mime, bytes, validators});
  };
  pool_.start([this, serve = std::move(serve), respond = std::move(respond)] {
    try {
      serve();
    } catch (const std::bad_alloc &) {
      respond(busy());
      try {
        logLater(QStringLiteral("files out of memory"));
      } catch (const std::bad_alloc &) {
      }
    }
  });
}
