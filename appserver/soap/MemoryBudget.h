#pragma once
// One budget of memory for all the requests being decoded and answered at
// once. A request takes its share before its body is decoded (an estimate
// made from the body's bytes, its fields and rows, before anything is
// allocated) and gives it back once answered. One that does not fit waits a
// little for others to finish, then is refused: the server stays up and
// answers "servidor ocupado, tente novamente" instead of running out of
// memory.
#include <QByteArray>
#include <condition_variable>
#include <mutex>

class MemoryBudget {
 public:
  explicit MemoryBudget(qint64 bytes) : total_(bytes) {}
  // Takes `bytes`, waiting up to waitMs for room; false when there is none
  // (or the request alone is larger than the whole budget).
  bool take(qint64 bytes, int waitMs);
  void give(qint64 bytes);
  qint64 inUse() const;
  qint64 total() const { return total_; }

  // What decoding a request body and answering it may hold: the body, its
  // text as decoded, a delta as packed, and an error for each of its rows.
  static qint64 estimate(const QByteArray &body);
  // A delta row's error in the answer: its entry, its line (about 100 bytes
  // for a message of 60 characters) and the room the two take while they
  // grow. Measured: 3,500,000 failing rows took the server ~700 MB.
  static constexpr qint64 kErrorBytes = 256;

  // Held for one request; gives back on leaving.
  class Share {
   public:
    Share(MemoryBudget *b, qint64 bytes) : b_(b), bytes_(bytes) {}
    ~Share() {
      if (b_)
        b_->give(bytes_);
    }
    Share(const Share &) = delete;
    Share &operator=(const Share &) = delete;

   private:
    MemoryBudget *b_;
    qint64 bytes_;
  };

 private:
  const qint64 total_;
  qint64 used_ = 0;
  mutable std::mutex lock_;
  std::condition_variable freed_;
};
