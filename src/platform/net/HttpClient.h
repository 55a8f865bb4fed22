#pragma once
// HTTP GET for the web site's files folder: into memory, or into a file that
// is replaced only when a 2xx answer arrived whole. The call blocks the
// caller, as the program's downloads always did, but keeps the window's
// events running.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>

class QNetworkAccessManager;
class QIODevice;

struct HttpResult {
  bool ok = false;  // a 2xx answer, received whole (and, for a file, saved)
  int status = 0;   // the HTTP status; 0 when no answer came
  QString reason;   // the status's reason phrase
  QString error;    // "HTTP/1.1 404 Not Found", or what went wrong on the way
  QByteArray body;  // get() only
  qint64 bytes = 0; // body bytes received
};

class HttpClient {
 public:
  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient &) = delete;
  HttpClient &operator=(const HttpClient &) = delete;

  // Ends a transfer that receives nothing for this long (0: never).
  void setTimeout(int ms) { timeoutMs_ = ms; }
  void setHeader(const QByteArray &name, const QByteArray &value);
  // Called as data arrives; total is -1 when the server did not say.
  void setProgress(std::function<void(qint64 received, qint64 total)> progress) { progress_ = std::move(progress); }

  HttpResult get(const QUrl &url);
  // The old file stays byte for byte as it was unless the answer is a 2xx
  // that arrived whole.
  HttpResult download(const QUrl &url, const QString &fileName);

 private:
  HttpResult run(const QUrl &url, QIODevice *sink);
  QNetworkAccessManager *nam_;
  int timeoutMs_ = 30000;
  QList<QPair<QByteArray, QByteArray>> headers_;
  std::function<void(qint64, qint64)> progress_;
};
