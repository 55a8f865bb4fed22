#include "soap/SoapServer.h"

#include "soap/ConditionalGet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QMimeDatabase>

QString SoapServer::databaseFileName(Ambiente a) {
  switch (a) {
  case Ambiente::Producao:
    return QStringLiteral("producao.db");
  case Ambiente::Treinamento:
    return QStringLiteral("treinamento.db");
  case Ambiente::Desenvolvimento:
    return QStringLiteral("desenvolvimento.db");
  }
  return QString();
}

SoapServer::SoapServer(const SoapServerConfig &cfg) : cfg_(cfg) {
  for (int i = 0; i < 3; ++i) {
    const auto a = Ambiente(i);
    engines_[i] = std::make_unique<Engine>();
    engines_[i]->open(QDir(cfg_.dataDir).filePath(databaseFileName(a)));
    EngineClock clock;
    if (!EngineClock::parse(cfg_.clock[i], &clock))
      throw std::runtime_error("invalid clock setting: " + cfg_.clock[i].toStdString());
    engines_[i]->setClock(clock);
    services_[i] = std::make_unique<AppService>(engines_[i].get());
    services_[i]->label = databaseFileName(a).section(u'.', 0, 0);
    services_[i]->log = [this](const QString &line) {
      if (log)
        log(line);
    };

    http_.route(endpointPath(a), [this, a](const QHttpServerRequest &req) {
      if (req.method() != QHttpServerRequest::Method::Post)
        return QHttpServerResponse(QHttpServerResponder::StatusCode::MethodNotAllowed);
      int status = 200;
      const QByteArray body = handleSoap(a, req.body(), &status);
      return QHttpServerResponse("text/xml; charset=utf-8", body, QHttpServerResponder::StatusCode(status));
    });
  }

  // The files folder: one plain file name under the folder, nothing else.
  http_.route(filesFolderPath() + QStringLiteral("<arg>"), [this](const QString &name, const QHttpServerRequest &req) {
    if (req.method() != QHttpServerRequest::Method::Get && req.method() != QHttpServerRequest::Method::Head)
      return QHttpServerResponse(QHttpServerResponder::StatusCode::MethodNotAllowed);
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name.startsWith(u'.')) {
      if (log)
        log(QStringLiteral("files GET refused name"));
      return QHttpServerResponse(QHttpServerResponder::StatusCode::NotFound);
    }
    QFile f(QDir(cfg_.filesDir).filePath(name));
    if (!f.open(QIODevice::ReadOnly)) {
      if (log)
        log(QStringLiteral("files GET %1 404").arg(name));
      return QHttpServerResponse(QHttpServerResponder::StatusCode::NotFound);
    }
    // A client holding the current file gets no body again.
    const FileValidators v = fileValidators(QFileInfo(f));
    if (notModified(req.value("If-None-Match"), req.value("If-Modified-Since"), v)) {
      if (log)
        log(QStringLiteral("files GET %1 304").arg(name));
      QHttpServerResponse resp(QHttpServerResponder::StatusCode::NotModified);
      resp.addHeader("ETag", v.etag);
      resp.addHeader("Last-Modified", v.lastModified);
      return resp;
    }
    if (log)
      log(QStringLiteral("files GET %1 200 %2 bytes").arg(name).arg(f.size()));
    const QByteArray mime = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension).name().toUtf8();
    QHttpServerResponse resp(mime, f.readAll());
    resp.addHeader("ETag", v.etag);
    resp.addHeader("Last-Modified", v.lastModified);
    return resp;
  });
}

SoapServer::~SoapServer() = default;

quint16 SoapServer::listen(const QHostAddress &address, quint16 port) {
  const int bound = http_.listen(address, port);
  return bound > 0 ? quint16(bound) : 0;
}

QByteArray SoapServer::handleSoap(Ambiente a, const QByteArray &body, int *status) {
  if (body.size() > cfg_.maxBodyBytes) {
    *status = 413;
    if (log)
      log(QStringLiteral("%1 request refused: body of %2 bytes").arg(services_[int(a)]->label).arg(body.size()));
    return encodeFault(QStringLiteral("Requisição excede o tamanho máximo"), QStringLiteral("SOAP-ENV:Client"));
  }
  SoapRequest req;
  QString error;
  if (!decodeRequest(body, &req, &error)) {
    *status = 500;
    if (log)
      log(QStringLiteral("%1 bad request: %2").arg(services_[int(a)]->label, error));
    return encodeFault(error, QStringLiteral("SOAP-ENV:Client"));
  }
  const SoapResponse resp = services_[int(a)]->call(req);
  *status = resp.fault ? 500 : 200;
  return encodeResponse(req.operation, resp);
}
