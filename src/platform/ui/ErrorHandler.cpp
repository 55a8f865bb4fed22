/*
 * Sends exceptions that escape event delivery to one installed handler, or to a warning log when
 * none is installed. notify wraps each event in deliverGuarded, which catches anything thrown and
 * passes it on. A flag keeps an exception raised while the handler runs from re-entering it.
 */
#include "ErrorHandler.h"

#include "platform/ui/TrabalhoDaJanela.h"

#include <QDebug>

namespace {
// A function-local static, so the slot is built on first use, whenever that call happens.
ExceptionHandler &handlerSlot() {
  static ExceptionHandler h;
  return h;
}
bool g_inHandler = false;

QString describe(std::exception_ptr e) { return describeException(e); }
} // namespace

QString describeException(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception &x) {
    return QString::fromLocal8Bit(x.what());
  } catch (...) {
    return QStringLiteral("(exceção sem mensagem)");
  }
}

void logDropped(const char *what, std::exception_ptr e) {
  qWarning().noquote() << what << "-" << (e ? describe(e) : QStringLiteral("(sem exceção)"));
}

void setApplicationExceptionHandler(ExceptionHandler handler) { handlerSlot() = std::move(handler); }

void handleApplicationException(std::exception_ptr e) {
  // An error raised while the handler's own box is up must not stack boxes.
  if (!handlerSlot() || g_inHandler) {
    qWarning().noquote() << "exceção não tratada:" << describe(e);
    return;
  }
  // Set before the call and cleared after the try, so a handler that throws still gets later
  // exceptions.
  g_inHandler = true;
  try {
    handlerSlot()(e);
  } catch (...) {
    qWarning().noquote() << "o tratador de exceções falhou:" << describe(std::current_exception());
  }
  g_inHandler = false;
}

bool deliverGuarded(const std::function<bool()> &deliver) {
  try {
    return deliver();
  } catch (...) {
    handleApplicationException(std::current_exception());
    return false;
  }
}

bool VokeApplication::notify(QObject *receiver, QEvent *event) {
  return deliverGuarded([&] {
    // The default delivery is handed to TrabalhoDaJanela::Entrega as a callback; whatever comes
    // back, or is thrown, is what deliverGuarded sees.
    return TrabalhoDaJanela::Entrega(receiver, event, [&] { return QApplication::notify(receiver, event); });
  });
}
