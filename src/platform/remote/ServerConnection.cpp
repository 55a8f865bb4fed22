#include "platform/remote/ServerConnection.h"

#include "platform/remote/HttpTransport.h"

ServerConnection::ServerConnection() : transport_(std::make_unique<HttpTransport>()) {}
ServerConnection::ServerConnection(std::unique_ptr<Transport> transport) : transport_(std::move(transport)) {}
ServerConnection::~ServerConnection() = default;

void ServerConnection::setTransport(std::unique_ptr<Transport> transport) {
  transport_ = std::move(transport);
  if (transport_)
    transport_->setUrl(url_);
}

void ServerConnection::setURL(const QString &url) {
  url_ = url;
  if (transport_)
    transport_->setUrl(url);
}

void ServerConnection::Open() {
  if (connected_)
    return;
  if (!transport_)
    throw ServerError(QStringLiteral("Conexão sem transporte definido"));
  if (url_.isEmpty())
    throw ServerError(QStringLiteral("Conexão sem URL definida"));
  connected_ = true;
  ++openCount_;
}

void ServerConnection::Close() {
  if (waiting_ == 0)
    connected_ = false;
}

void ServerConnection::enterBracket(bool open) {
  if (open)
    Open(); // throws before the bracket counts
  ++brackets_;
}

void ServerConnection::leaveBracket() {
  if (brackets_ > 0 && --brackets_ == 0)
    Close();
}

SoapResponse ServerConnection::send(const SoapRequest &req) {
  if (!connected_)
    throw ServerError(QStringLiteral("Conexão com o servidor não está aberta"));
  ++requestCount_;
  struct Waiting {
    int &n;
    explicit Waiting(int &count) : n(count) { ++n; }
    ~Waiting() { --n; }
  } waiting(waiting_);
  SoapResponse resp = transport_->call(req);
  if (resp.fault)
    throw ServerError(resp.faultString);
  return resp;
}

DataPacket ServerConnection::GetRecords(const QString &provider, const QString &commandText,
                                        const QVector<Param> &params) {
  SoapRequest req;
  req.operation = SoapOperation::GetRecords;
  req.provider = provider;
  req.commandText = commandText;
  req.params = params;
  return std::move(send(req).packet);
}

qint64 ServerConnection::Execute(const QString &provider, const QString &commandText, const QVector<Param> &params) {
  SoapRequest req;
  req.operation = SoapOperation::Execute;
  req.provider = provider;
  req.commandText = commandText;
  req.params = params;
  return send(req).rowsAffected;
}

ApplyResult ServerConnection::ApplyUpdates(const QString &provider, const QString &table, const Delta &delta,
                                           int maxErrors) {
  SoapRequest req;
  req.operation = SoapOperation::ApplyUpdates;
  req.provider = provider;
  req.tableName = table;
  req.delta = delta;
  req.maxErrors = maxErrors;
  return send(req).apply;
}
