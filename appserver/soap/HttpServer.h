#pragma once
// The application server's HTTP/1.1 front: sockets, framing, limits and
// timeouts, nothing of SOAP. Requests are parsed by http-parser; every byte is
// read by this code, so no limit depends on what a peer chooses to send:
//  - a body larger than the limit is refused from its Content-Length before
//    any of it is kept, and a chunked one is cut off at the limit;
//  - a request's headers must arrive whole within the header timeout, its
//    body at the minimum body rate, and a connection without a request in
//    progress is closed after the idle timeout;
//  - a body takes its share of the memory budget as it arrives, from its
//    Content-Length or chunk by chunk: one that does not fit, after a short
//    wait, is refused as busy before more of it is read;
//  - one peer address, and all peers together, hold at most a set number of
//    connections: a new one past either is let in once the longest idle
//    connection that carries nothing and was not used in the last seconds
//    (of that peer, or of any) has closed to make room, and is refused at
//    once with 503 when there is none;
//  - a client that shuts down its sending side still gets its answer;
//  - a reader slower than the minimum rate is dropped, and a streamed
//    answer's producer sees what waits unsent (backpressure).
// Connections are served by a few I/O threads (one per core), each
// connection by one of them; the handler runs there and may answer at once or
// later, from any thread: the socket's reading stops meanwhile, so a
// connection holds at most one request and one read buffer.
#include "soap/MemoryBudget.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QTcpServer>
#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

struct HttpLimits {
  qint64 maxBodyBytes = 256LL * 1024 * 1024;
  int headerTimeoutMs = 10000; // from a request's first byte to the end of its headers
  int idleTimeoutMs = 30000;   // keep-alive wait for the next request, and any pause inside one
  // Open connections of one address (a proxy or NAT may carry many clients).
  int maxConnectionsPerPeer = 1024;
  // Open connections in all; 0: the descriptor limit less a margin for the
  // databases and files.
  int maxConnections = 0;
  // A reader that takes less than this many bytes a second of the answer
  // waiting for it, over an idle timeout's window, is dropped.
  qint64 minSendRate = 16 * 1024;
  // A request's body must arrive at this many bytes a second at least, over
  // each idle timeout's window from the end of its headers; a slower one is
  // refused with 408. Low enough for an upload over a poor link (1 MB at
  // 8 KB/s); a body's share of the budget follows its bytes, so a slow one
  // holds no memory it has not sent.
  qint64 minBodyRate = 1024;
  // Threads serving the connections (each connection lives in one); 0: one
  // per core.
  int ioThreads = 0;
  // A request still without its answer this long after it arrived gets 503
  // and its connection closes, whatever held it up (0: no limit). Longer than
  // anything the handler itself waits for.
  int answerTimeoutMs = 0;
};

struct HttpRequest {
  QByteArray method;                            // "GET", "POST", ...
  QByteArray path;                              // as sent, without the query
  QList<QPair<QByteArray, QByteArray>> headers; // as sent (the head is at most 32 KB)
  QByteArray body;
  QHostAddress peer;
  // Set (from the server's thread) once the connection is gone: its client
  // went away or was dropped. Work for the request may stop then.
  std::shared_ptr<std::atomic<bool>> gone;
  // The memory budget taken for it while its body arrived (see
  // HttpServer::reserve); none without a body or a budget.
  std::shared_ptr<MemoryBudget::Share> share;
  // The first header of that name (case-insensitive), or empty.
  QByteArray header(const char *name) const;
};

// What a streamed answer's producer shares with its connection: the bytes
// given and not yet sent, and a call the connection makes in the server's
// thread whenever some of them went out or it closed. The producer makes its
// next part only when there is room for it, and waits without a thread.
class StreamOutput {
 public:
  std::atomic<qint64> unsent{0};
  void setWake(std::function<void()> wake) {
    std::lock_guard g(lock_);
    wake_ = std::move(wake);
  }
  void wake() {
    std::function<void()> f;
    {
      std::lock_guard g(lock_);
      f = wake_;
    }
    if (f)
      f();
  }

 private:
  std::mutex lock_;
  std::function<void()> wake_;
};

struct HttpResponse {
  int status = 200;
  QByteArray contentType;
  QByteArray body;
  QList<QPair<QByteArray, QByteArray>> headers; // more headers (ETag, ...)
  QList<QByteArray> more = {};                  // the body goes on with these, sent as they are
  // A body sent while it is still being made (chunked): the first response
  // sets `chunked`, and each later one given to the same Respond carries more
  // of the body (status and headers unused); the one with `last` ends it.
  // `broken` ends the body where it stands: the answer could not be
  // finished, and the client must not take it for a whole one. With a body
  // (the error's text) it goes out as the trailer X-Soap-Fault, percent-
  // encoded, and the connection closes after it; without one the connection
  // closes at once.
  bool chunked = false;
  bool last = true;
  bool broken = false;
  // The first part of a chunked body may carry this: the connection keeps in
  // it the bytes given and not yet sent and wakes the producer as they go,
  // so that the producer waits for a slow reader instead of piling its
  // answer up in memory.
  std::shared_ptr<StreamOutput> output = {};
  // The share of the memory budget that covers the answer's bytes: the
  // connection holds it until they are sent (giving back what went out) or
  // it closes, so what waits for a reader that takes nothing is counted.
  std::shared_ptr<MemoryBudget::Share> hold = {};
  // What holds the body's bytes when they are memory of the answer's maker
  // (a QByteArray over it, not its own): the connection keeps it until they
  // are sent, or it closes, and lets go of it then.
  std::shared_ptr<const void> keep = {};
};

class HttpServer : public QTcpServer {
  Q_OBJECT
 public:
  // Delivers the answer to a request, once (a chunked one: its parts in
  // order, from one thread at a time), from any thread; nothing happens when
  // the connection is already gone.
  using Respond = std::function<void(HttpResponse)>;
  // Runs in the connection's thread; an answer given before it returns goes
  // out as it returns.
  using Handler = std::function<void(const HttpRequest &, Respond)>;

  explicit HttpServer(const HttpLimits &limits, QObject *parent = nullptr);
  ~HttpServer() override;
  Handler handler;
  // Rejections the server decides itself (size, timeouts, peer limit),
  // called in the server's thread.
  std::function<void(const QString &)> log;
  // The body of a refusal the server makes itself (400, 408, 413, and 503
  // when the memory budget has no room for a body yet), made in the
  // connection's thread; bodyBytes is the body's length when known (413),
  // textBytes how much of it was known to be text.
  std::function<HttpResponse(int status, qint64 bodyBytes, qint64 textBytes)> errorResponse;
  // Whether a body of this many bytes, its first textBytes known to be text
  // (before a delta's packet), could ever be taken, the server idle. One that
  // could not is refused with 413 at once, from its headers or as soon as
  // its bytes tell. None: any may.
  std::function<bool(qint64 bodyBytes, qint64 textBytes)> fits;
  // The memory a body of `bodyBytes` needs, taken into its request's share
  // (in the connection's thread, without waiting). Called as a body grows:
  // its share follows the bytes it has sent (64 KB at the end of its
  // headers, then at most a megabyte ahead of what came, never past its
  // declared length), so a length claimed and not sent holds next to
  // nothing. `wholeBytes` is the declared length (-1: chunked). None: bodies
  // take nothing.
  enum Room { Reserved, NoRoomYet, NoRoom /* larger than the budget */ };
  std::function<Room(MemoryBudget::Share &share, qint64 bodyBytes, qint64 wholeBytes)> reserve;
  MemoryBudget *budget = nullptr;
  // How long a body whose next share does not fit yet waits for room, its
  // reading stopped, before it is refused.
  int budgetWaitMs = 2000;
  // The error a streamed answer cut short at its deadline ends with (its
  // fault trailer, after the chunk being sent); none: it just closes.
  QByteArray overdueFault;
  int openConnections() const;
  // Stops listening and closes every connection; no handler runs after it.
  void stop();
  // Runs `then` once the answers a handler running in this thread has given
  // went out; at once in any other thread. Work a client need not wait for
  // (the log's turn) goes after its answer this way.
  static void afterAnswers(std::function<void()> then);

 protected:
  void incomingConnection(qintptr fd) override;

 private:
  enum State { Idle, Headers, Body, Busy, Writing, Draining, Closed };
  class Connection;
  struct Slot;
  struct Loop;
  friend class Connection;
  void finished(Connection *c);
  // A connection's place in the counts goes.
  void forget(const Slot &slot);
  // A connection is counted among the going ones (refused, or chosen to
  // make room), which the limits do not count, or again among the live
  // ones; each accept reads the counts instead of looking at every
  // connection. The second under mutex_.
  void countGoing(Slot &slot, bool going);
  void countGoingLocked(Slot &slot, bool going);
  // A connection that could not be made: its socket closed, its place freed.
  void dropSlot(const std::shared_ptr<Slot> &slot, int fd);
  // The longest idle connection that may go (among `among`, or all) and is
  // not going already, other than the newcomer; none when none may. Under
  // mutex_.
  std::shared_ptr<Slot> idlest(const std::list<std::shared_ptr<Slot>> *among, const Slot &newcomer) const;
  // While a newcomer, counted, puts its peer or the server over its limit,
  // chooses connections to make room for it (added to `chosen`, to be
  // closed in their threads by makeRoom); false when none may go: the
  // newcomer is counted as refused, and any chosen for it stay. Under mutex_.
  bool makeRoomLocked(const std::shared_ptr<Slot> &newcomer, std::vector<std::shared_ptr<Slot>> &chosen);
  // In the thread of a connection chosen to make room: it closes, unless a
  // request came on it meanwhile (it stays, and the newcomer looks for room
  // again, or is refused); the newcomer is let in once all chosen for it
  // have closed.
  void makeRoom(const std::shared_ptr<Slot> &chosen);
  // Its connection made in its thread (and refused at once when `refused`).
  // Under mutex_.
  void admitLocked(const std::shared_ptr<Slot> &slot, bool refused);
  // Refused connections wait for their refusal to be read before they
  // close; past the cap and half the spare descriptors, the one that has
  // waited longest closes at once. Under mutex_.
  void shedLocked();
  int connectionCap() const;
  // A line for the log, from any thread.
  void report(const QString &line);
  HttpLimits limits_;
  std::vector<std::unique_ptr<Loop>> loops_;
  static thread_local Loop *tDispatching; // the loop whose handler runs in this thread
  mutable std::mutex mutex_; // what follows, shared by the accepting thread and the loops
  quint64 nextId_ = 1;
  size_t nextLoop_ = 0;
  qsizetype live_ = 0; // connections counted against the limits (see countGoing)
  QHash<quint64, std::shared_ptr<Slot>> connections_;
  struct Peer {
    std::list<std::shared_ptr<Slot>> all; // oldest first
    qsizetype live = 0;                     // of them counted against the limits
  };
  QHash<QHostAddress, Peer> byPeer_;
};
