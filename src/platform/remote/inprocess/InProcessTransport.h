#pragma once
// The application server's service called directly, without HTTP: most tests
// use it, so a form test needs no server process. With roundTrip set, every
// request and response is still encoded and decoded as on the wire.
#include "platform/remote/Transport.h"
#include "soap/AppService.h"

class InProcessTransport : public Transport {
 public:
  explicit InProcessTransport(AppService *service, bool roundTrip = false) : service_(service), roundTrip_(roundTrip) {}
  void setUrl(const QString &) override {}
  SoapResponse call(const SoapRequest &req) override;

 private:
  AppService *service_;
  bool roundTrip_;
};
