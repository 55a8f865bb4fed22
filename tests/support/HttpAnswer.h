#pragma once
// One HTTP answer read off a connection to its end by its own framing: its
// Content-Length, its chunks and trailer, or the connection's end when it
// has neither. However the bytes arrive (a reader slower than the server
// gets them in full reads of its buffer), what ends the read is the framing,
// never a count of bytes that happens to reach the body's size. Shared by
// the tests and the benchmarks that speak to the server over plain sockets.
#include <QByteArray>
#include <QList>

#include <cerrno>
#include <functional>
#include <sys/socket.h>

struct HttpAnswer {
  int status = 0;
  QByteArray head;    // status line and headers, without the blank line
  QByteArray body;    // a chunked body's chunks joined
  QByteArray trailer; // a chunked body's trailer lines
  QList<qint64> chunkSizes;
  bool chunked = false;
  bool whole = false;   // it ended where its framing says
  qint64 wireBytes = 0; // what it took on the wire, head and framing included

  // A header's value (the first of that name), or empty.
  QByteArray header(const QByteArray &name) const {
    const QByteArray want = name.toLower() + ':';
    for (const QByteArray &line : head.split('\n'))
      if (line.toLower().startsWith(want))
        return line.mid(want.size()).trimmed();
    return {};
  }
};

class HttpAnswerReader {
 public:
  // Takes up to n bytes into p: how many, 0 at the connection's end, < 0
  // when it failed or timed out.
  using Read = std::function<qint64(char *p, qint64 n)>;
  explicit HttpAnswerReader(Read read) : read_(std::move(read)) {}
  // A blocking socket (its receive timeout ends a read that waits too long).
  static Read fromSocket(int fd) {
    return [fd](char *p, qint64 n) -> qint64 {
      for (;;) {
        const ssize_t got = ::recv(fd, p, size_t(n), 0);
        if (got < 0 && errno == EINTR)
          continue;
        return got;
      }
    };
  }

  // The next answer, interim ones (1xx) skipped; `headOnly` for the answer
  // to a HEAD, which has no body whatever its headers say. False when the
  // connection ended or failed before its head was whole; *a then holds
  // what came (whole false).
  bool next(HttpAnswer *a, bool headOnly = false) {
    *a = HttpAnswer();
    do {
      qsizetype end;
      while ((end = pending_.indexOf("\r\n\r\n")) < 0)
        if (!fill())
          return false;
      a->head = pending_.left(end);
      a->wireBytes += end + 4;
      pending_.remove(0, end + 4);
      a->status = a->head.mid(9, 3).toInt();
    } while (a->status >= 100 && a->status < 200);
    if (headOnly || a->status == 204 || a->status == 304) {
      a->whole = true;
      return true;
    }
    if (a->header("Transfer-Encoding").toLower().contains("chunked")) {
      a->chunked = true;
      a->whole = chunks(a);
      return true;
    }
    const QByteArray length = a->header("Content-Length");
    if (length.isEmpty()) { // to the connection's end
      while (fill()) {
      }
      a->body = std::exchange(pending_, {});
      a->wireBytes += a->body.size();
      a->whole = ended_;
      return true;
    }
    const qint64 n = length.toLongLong();
    while (pending_.size() < n)
      if (!fill())
        break;
    a->body = pending_.left(n);
    pending_.remove(0, a->body.size());
    a->wireBytes += a->body.size();
    a->whole = a->body.size() == n;
    return true;
  }

  // Reads what comes until the connection ends; true when it ended (not a
  // failure or a timeout).
  bool toTheEnd() {
    while (fill()) {
    }
    return ended_;
  }
  // Reads once whatever comes; false at the end or on a failure.
  bool fill() {
    char b[65536];
    const qint64 n = read_(b, sizeof b);
    if (n > 0) {
      pending_.append(b, qsizetype(n));
      return true;
    }
    ended_ = n == 0 || errno == ECONNRESET;
    return false;
  }
  // What came past the answers read so far.
  QByteArray &pending() { return pending_; }
  bool ended() const { return ended_; }

 private:
  bool line(qsizetype from, qsizetype *eol) {
    while ((*eol = pending_.indexOf("\r\n", from)) < 0)
      if (!fill())
        return false;
    return true;
  }
  bool chunks(HttpAnswer *a) {
    for (;;) {
      qsizetype eol;
      if (!line(0, &eol))
        return false;
      QByteArray sizeLine = pending_.left(eol);
      if (const qsizetype ext = sizeLine.indexOf(';'); ext >= 0)
        sizeLine.truncate(ext);
      bool ok = false;
      const qint64 size = sizeLine.trimmed().toLongLong(&ok, 16);
      if (!ok || size < 0)
        return false;
      if (size == 0) { // the trailer's lines, up to a blank one
        qsizetype from = eol + 2;
        for (;;) {
          qsizetype e;
          if (!line(from, &e))
            return false;
          if (e == from) {
            a->trailer = pending_.mid(eol + 2, from - (eol + 2));
            a->wireBytes += e + 2;
            pending_.remove(0, e + 2);
            return true;
          }
          from = e + 2;
        }
      }
      while (pending_.size() < eol + 2 + size + 2)
        if (!fill())
          return false;
      a->chunkSizes << size;
      a->body.append(pending_.constData() + eol + 2, qsizetype(size));
      a->wireBytes += eol + 2 + size + 2;
      pending_.remove(0, eol + 2 + size + 2);
    }
  }

  Read read_;
  QByteArray pending_;
  bool ended_ = false;
};
