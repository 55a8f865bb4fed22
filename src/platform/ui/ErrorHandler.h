#pragma once
// The one place where an exception that escaped an event handler ends. The
// start-up code installs the handler that tells the user; until then the
// exception is only logged. Either way the event loop carries on.
#include <QApplication>
#include <exception>
#include <functional>

using ExceptionHandler = std::function<void(std::exception_ptr)>;

// Installs the application-wide handler; an empty one goes back to logging.
void setApplicationExceptionHandler(ExceptionHandler handler);
// Hands an exception to the installed handler. A handler that throws itself
// is logged, never rethrown into the event loop.
void handleApplicationException(std::exception_ptr e);

// The text of an exception: its message, or a note that it has none.
QString describeException(std::exception_ptr e);

// Logs an error that a catch handles without telling the user (a fallback
// value, a step that may fail): what was being done and the exception's text.
// Call it inside the catch; the current exception is the default.
void logDropped(const char *what, std::exception_ptr e = std::current_exception());

// Runs `deliver` and sends anything it throws to the handler; returns what
// deliver returned, or false when it threw.
bool deliverGuarded(const std::function<bool()> &deliver);

// The program's application object: every event goes through
// deliverGuarded.
class VokeApplication : public QApplication {
  Q_OBJECT
 public:
  VokeApplication(int &argc, char **argv) : QApplication(argc, argv) {}
  bool notify(QObject *receiver, QEvent *event) override;
};
