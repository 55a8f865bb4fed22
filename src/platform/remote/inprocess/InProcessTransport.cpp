#include "platform/remote/inprocess/InProcessTransport.h"

SoapResponse InProcessTransport::call(const SoapRequest &req) {
  if (!roundTrip_) {
    SoapResponse resp = service_->call(req);
    if (req.operation == SoapOperation::GetRecords && !resp.fault) {
      resp.packet = resp.answer.toPacket();
      resp.answer = RowSet();
    }
    return resp;
  }
  SoapRequest decoded;
  QString error;
  if (!decodeRequest(encodeRequest(req), &decoded, &error)) {
    // What a server answers to a request it refuses: a fault.
    SoapResponse refused;
    refused.fault = true;
    refused.faultString = error;
    return refused;
  }
  const SoapResponse resp = service_->call(decoded);
  SoapResponse back;
  if (!decodeResponse(encodeResponse(req.operation, resp), req.operation, &back, &error))
    throw ServerError(error);
  return back;
}
