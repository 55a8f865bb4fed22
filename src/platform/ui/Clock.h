#pragma once
// The local clock, for the few places that stamp the local time (the error
// box, file names). Tests fix it. Everything that compares dates uses the
// server's clock instead.
#include <QDateTime>

class Clock {
 public:
  virtual ~Clock() = default;
  virtual QDateTime now() const = 0;

  static Clock &instance();
  // Installs a clock (tests); nullptr restores the system clock. Not owned.
  static void setInstance(Clock *c);
};

class FixedClock : public Clock {
 public:
  explicit FixedClock(const QDateTime &t) : t_(t) {}
  QDateTime now() const override { return t_; }
  void set(const QDateTime &t) { t_ = t; }

 private:
  QDateTime t_;
};
