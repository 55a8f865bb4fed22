#include "platform/remote/HttpTransport.h"

#include <QEventLoop>
#include <QNetworkReply>
#include <QTimer>

HttpTransport::HttpTransport(int timeoutMs) : timeoutMs_(timeoutMs) {}

SoapResponse HttpTransport::call(const SoapRequest &req) {
  QNetworkRequest nr(url_);
  nr.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/xml; charset=utf-8"));
  nr.setRawHeader("SOAPAction", "\"urn:Midas-IAppServer#" + soapOperationName(req.operation).toLatin1() + "\"");
  QNetworkReply *reply = nam_.post(nr, encodeRequest(req));

  // The call is synchronous for its caller, as the program expects; a local
  // loop keeps the window painting meanwhile.
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  bool timedOut = false;
  QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
    timedOut = true;
    reply->abort();
  });
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  timer.start(timeoutMs_);
  if (!reply->isFinished())
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  timer.stop();

  const QByteArray body = reply->readAll();
  const auto netError = reply->error();
  const QString errorText = reply->errorString();
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  reply->deleteLater();

  if (timedOut)
    throw ServerError(QStringLiteral("Tempo esgotado aguardando resposta do servidor ") + url_.toString());
  SoapResponse resp;
  QString decodeError;
  // A SOAP fault comes with status 500 and a body: it is an answer.
  if (!body.isEmpty() && decodeResponse(body, req.operation, &resp, &decodeError))
    return resp;
  if (netError != QNetworkReply::NoError)
    throw ServerError(errorText + QStringLiteral(" (") + url_.toString() + u')');
  throw ServerError(QStringLiteral("Resposta inválida do servidor (HTTP %1): %2").arg(status).arg(decodeError));
}
