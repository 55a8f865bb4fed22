#pragma once
// One budget of memory for all the requests being received, decoded and
// answered at once. A request takes its share as its body arrives (from its
// declared length, or chunk by chunk), grows it to an estimate made from the
// body's bytes, texts and rows before it is decoded, and gives it back once
// answered. One that does not fit waits a little for others to finish, then
// is refused: the server stays up and answers "servidor ocupado, tente
// novamente" instead of running out of memory.
#include <QByteArray>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <utility>

class MemoryBudget {
 public:
  explicit MemoryBudget(qint64 bytes) : total_(bytes) {}
  // Takes `bytes`, waiting up to waitMs for room, leaving `keep` bytes of the
  // budget free; false when there is none (or the request alone is larger
  // than the whole budget less `keep`).
  bool take(qint64 bytes, int waitMs, qint64 keep = 0);
  void give(qint64 bytes);
  // Takes `bytes` for a share that grows step by step toward a known most
  // (a body as it arrives), without waiting. Such shares wait for one
  // another: were each let grow while there was room, they could all stop
  // short of their most with the budget full, each waiting for the others.
  // So a step is taken only if, once taken, the room left still holds what
  // the nearest of them to its most lacks: that one can always go on to the
  // end, and give its share back. `lacked` is what this share lacks of its
  // most before the step, `lacks` after it (registered under `lacked`).
  bool takeToward(qint64 bytes, qint64 keep, qint64 lacked, qint64 lacks);
  // A share that stops growing toward its most (done, or gone) lacks
  // nothing more.
  void dropLack(qint64 lacked);
  qint64 inUse() const;
  // Memory held only to be reused, counted while it is held: `reclaim`
  // (set before the budget is shared) gives it back, and is called, outside
  // the budget's lock, when a take finds no room. takeSpare counts such
  // memory only when there is room for it now, leaving `keep` free, and no
  // take is waiting.
  std::function<void()> reclaim;
  bool takeSpare(qint64 bytes, qint64 keep);
  qint64 total() const { return total_; }

  // What decoding a request body and answering it may hold, its answer
  // aside: the body, what its texts and parameters become as they are read
  // and run, a delta as packed, and an error for each of its rows.
  static qint64 estimate(const QByteArray &body);
  // The least estimate of any body of that many bytes whose first textBytes
  // are known to be text (before a delta's packet): what it holds as it
  // arrives, before its bytes can be looked at whole.
  static qint64 leastEstimate(qint64 bodyBytes, qint64 textBytes = 0);
  // What a byte of a request's texts costs at most besides the body itself:
  // measured on the server, a statement whose literal is read, translated,
  // prepared and answered took 13 times its bytes at its peak (the body
  // included), a parameter read by the general XML reader 8 times.
  static constexpr qint64 kTextFactor = 13;
  // The same for a delta's bytes (packed at most about twice its bytes).
  static constexpr qint64 kDeltaFactor = 2;
  // A delta row's error in the answer: its entry, its line (about 100 bytes
  // for a message of 60 characters) and the room the two take while they
  // grow. Measured: 3,500,000 failing rows took the server ~700 MB.
  static constexpr qint64 kErrorBytes = 256;

  // Held for one request (taken already); gives back on leaving. It grows
  // as the request's needs are known, from one thread at a time.
  class Share {
   public:
    explicit Share(MemoryBudget *b, qint64 bytes = 0) : b_(b), bytes_(bytes) {}
    Share(const Share &) = delete;
    Share &operator=(const Share &) = delete;
    ~Share() {
      endSteps();
      if (b_)
        b_->give(bytes_);
    }
    // Grows to `bytes` (see take); true when it holds that much or more.
    bool growTo(qint64 bytes, int waitMs, qint64 keep = 0) {
      if (bytes <= bytes_)
        return true;
      endSteps();
      if (!b_->take(bytes - bytes_, waitMs, keep))
        return false;
      bytes_ = bytes;
      return true;
    }
    // Grows to `bytes` as one step toward `most`, at once or not at all
    // (see takeToward).
    bool stepTo(qint64 bytes, qint64 most, qint64 keep) {
      if (bytes <= bytes_)
        return true;
      const qint64 lacked = most_ > 0 ? lacks() : -1;
      const qint64 lacks = qMax<qint64>(0, most - bytes);
      if (!b_->takeToward(bytes - bytes_, keep, lacked, lacks))
        return false;
      bytes_ = bytes;
      most_ = lacks > 0 ? most : 0;
      return true;
    }
    // Grows no more step by step (its body is in).
    void endSteps() {
      if (most_ > 0)
        b_->dropLack(lacks());
      most_ = 0;
    }
    // Gives back what it holds past `bytes`.
    void shrinkTo(qint64 bytes) {
      if (bytes < bytes_) {
        endSteps();
        const qint64 over = bytes_ - bytes;
        bytes_ = bytes;
        b_->give(over);
      }
    }
    qint64 bytes() const { return bytes_; }
    // Gives everything back (a request waiting in a queue holds nothing);
    // growTo takes it again.
    void release() {
      endSteps();
      b_->give(std::exchange(bytes_, 0));
    }

   private:
    qint64 lacks() const { return qMax<qint64>(0, most_ - bytes_); }
    MemoryBudget *b_;
    qint64 bytes_;
    qint64 most_ = 0; // what it grows toward step by step; 0: none
  };

 private:
  // The budget's lock, what is kept only to be reused given back first when
  // `bytes` do not fit in `room`.
  std::unique_lock<std::mutex> lockFor(qint64 bytes, qint64 room);
  const qint64 total_;
  qint64 used_ = 0;
  int waiting_ = 0; // takes waiting for room
  std::multiset<qint64> lacks_; // what the shares growing by steps lack
  mutable std::mutex lock_;
  std::condition_variable freed_;
};
