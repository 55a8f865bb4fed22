#include "HttpClient.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>

HttpClient::HttpClient() : nam_(new QNetworkAccessManager) {}

HttpClient::~HttpClient() { delete nam_; }

void HttpClient::setHeader(const QByteArray &name, const QByteArray &value) {
  for (auto &h : headers_) {
    if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
      h.second = value;
      return;
    }
  }
  headers_.append({name, value});
}

HttpResult HttpClient::get(const QUrl &url) { return run(url, nullptr); }

HttpResult HttpClient::download(const QUrl &url, const QString &fileName) {
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly)) {
    HttpResult r;
    r.error = QStringLiteral("Não foi possível criar o arquivo %1: %2").arg(fileName, file.errorString());
    return r;
  }
  HttpResult r = run(url, &file);
  if (!r.ok) {
    file.cancelWriting();
    return r;
  }
  if (!file.commit()) {
    r.ok = false;
    r.error = QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(fileName, file.errorString());
  }
  return r;
}

HttpResult HttpClient::run(const QUrl &url, QIODevice *sink) {
  HttpResult r;
  QNetworkRequest req(url);
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  for (const auto &h : headers_)
    req.setRawHeader(h.first, h.second);

  QNetworkReply *reply = nam_->get(req);
  QEventLoop loop;
  QTimer idle;
  idle.setSingleShot(true);
  bool timedOut = false;
  bool writeFailed = false;
  auto restart = [&] {
    if (timeoutMs_ > 0)
      idle.start(timeoutMs_);
  };
  QObject::connect(&idle, &QTimer::timeout, &loop, [&] {
    timedOut = true;
    reply->abort();
  });
  QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
    restart();
    const QByteArray chunk = reply->readAll();
    r.bytes += chunk.size();
    if (!sink)
      r.body += chunk;
    else if (!writeFailed && sink->write(chunk) != chunk.size())
      writeFailed = true;
  });
  QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64 total) {
    if (progress_)
      progress_(received, total);
  });
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  restart();
  // The window keeps painting, but takes no clicks or keys meanwhile: the
  // download blocks its caller as it always did, without re-entering it.
  if (!reply->isFinished())
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  idle.stop();
  // Data that came with the finish.
  const QByteArray rest = reply->isOpen() ? reply->readAll() : QByteArray();
  r.bytes += rest.size();
  if (!sink)
    r.body += rest;
  else if (!rest.isEmpty() && sink->write(rest) != rest.size())
    writeFailed = true;

  r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  r.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
  const qint64 declared = reply->header(QNetworkRequest::ContentLengthHeader).isValid()
                              ? reply->header(QNetworkRequest::ContentLengthHeader).toLongLong()
                              : -1;
  if (timedOut) {
    r.error = QStringLiteral("Tempo esgotado ao acessar %1").arg(url.toString());
  } else if (r.status != 0 && (r.status < 200 || r.status > 299)) {
    r.error = QStringLiteral("HTTP/1.1 %1 %2").arg(r.status).arg(r.reason);
  } else if (reply->error() != QNetworkReply::NoError) {
    r.error = reply->errorString();
  } else if (r.status == 0) {
    r.error = QStringLiteral("Sem resposta de %1").arg(url.toString());
  } else if (declared >= 0 && r.bytes != declared) {
    r.error = QStringLiteral("Transferência interrompida: %1 de %2 bytes").arg(r.bytes).arg(declared);
  } else if (writeFailed) {
    r.error = QStringLiteral("Falha ao gravar os dados recebidos");
  } else {
    r.ok = true;
  }
  reply->deleteLater();
  return r;
}
