#include "platform/remote/inprocess/InProcessTransport.h"

SoapResponse InProcessTransport::call(const SoapRequest &req) {
  if (!roundTrip_)
    return service_->call(req);
  SoapRequest decoded;
  QString error;
  if (!decodeRequest(encodeRequest(req), &decoded, &error))
    throw ServerError(error);
  const SoapResponse resp = service_->call(decoded);
  SoapResponse back;
  if (!decodeResponse(encodeResponse(req.operation, resp), req.operation, &back, &error))
    throw ServerError(error);
  return back;
}
