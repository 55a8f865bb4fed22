#pragma once
// How a request reaches the application server. The SOAP/HTTP transport is
// the program's; the in-process one (tests, benchmark) calls the engine directly.
#include "common/Soap.h"

#include <stdexcept>

// A request that failed: a database error (the fault text, "ORA-..."), a
// refused connection, a timeout. message() is what the user's error
// translation receives.
class ServerError : public std::runtime_error {
 public:
  explicit ServerError(const QString &message, bool outcomeUnknown = false)
      : std::runtime_error(message.toStdString()), message_(message), outcomeUnknown_(outcomeUnknown) {}
  const QString &message() const { return message_; }
  // A request that may change data was sent and no answer came back: it may
  // or may not have been carried out, so the data must be read again before
  // it is tried again.
  bool outcomeUnknown() const { return outcomeUnknown_; }

 private:
  QString message_;
  bool outcomeUnknown_;
};

// What the user is told when a change may or may not have been made.
inline QString outcomeUnknownMessage() {
  return QStringLiteral("A conexão com o servidor foi encerrada antes da resposta: a operação pode ter sido gravada "
                        "ou não. Consulte os dados novamente antes de repetir.");
}

class Transport {
 public:
  virtual ~Transport() = default;
  // The URL the transport talks to (for error texts and their masking).
  virtual void setUrl(const QString &url) = 0;
  // Returns the response, faults included; throws ServerError when no
  // response could be had at all.
  virtual SoapResponse call(const SoapRequest &req) = 0;
};
