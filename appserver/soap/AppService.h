#pragma once
// The application server's operations on one database: what the SOAP endpoint
// and the in-process transport both call.
#include "common/Soap.h"
#include "engine/Engine.h"

#include <functional>

class AppService {
 public:
  explicit AppService(Engine *engine) : engine_(engine) {}
  // Never throws: database errors become faults with the ORA- text.
  SoapResponse call(const SoapRequest &req);

  // One line per request; never parameter values.
  std::function<void(const QString &)> log;
  QString label; // environment name in the log

 private:
  Engine *engine_;
};
