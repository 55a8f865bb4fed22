#pragma once
// A slow link between the client and a server on loopback, in a thread of
// its own: each request goes on at once, each answer is held until the next
// request arrives (on any connection) or `holdMs` passes, as on a poor link
// where the next request is what makes the last answer come through. The
// client's waits, and whatever the user does during them, meet the timing
// they meet in use.
#include <QString>
#include <memory>

class RelayLento {
 public:
  RelayLento(const QString &upstreamUrl, int holdMs);
  ~RelayLento();
  RelayLento(const RelayLento &) = delete;
  RelayLento &operator=(const RelayLento &) = delete;
  // The same path as upstream's, on the relay's port.
  QString url() const;
  // Client connections accepted so far.
  int connections() const;

  struct Worker;

 private:
  std::unique_ptr<Worker> worker_;
  QString url_;
};
