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
  explicit ServerError(const QString &message) : std::runtime_error(message.toStdString()), message_(message) {}
  const QString &message() const { return message_; }

 private:
  QString message_;
};

class Transport {
 public:
  virtual ~Transport() = default;
  // The URL the transport talks to (for error texts and their masking).
  virtual void setUrl(const QString &url) = 0;
  // Returns the response, faults included; throws ServerError when no
  // response could be had at all.
  virtual SoapResponse call(const SoapRequest &req) = 0;
};
