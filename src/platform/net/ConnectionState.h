#pragma once
// Whether the machine is on a network, as the start checks ask it. A state
// the system cannot tell counts as connected: the server calls that follow
// will say soon enough if it is not.
class ConnectionState {
 public:
  enum State { Unknown, Connected, Disconnected };
  virtual ~ConnectionState() = default;
  virtual State state() const = 0;
  bool isConnected() const { return state() != Disconnected; }

  static ConnectionState &instance();
  static void setInstance(ConnectionState *s); // nullptr restores the system's; not owned
};

class FixedConnectionState : public ConnectionState {
 public:
  explicit FixedConnectionState(State s) : s_(s) {}
  State state() const override { return s_; }
  void set(State s) { s_ = s; }

 private:
  State s_;
};
