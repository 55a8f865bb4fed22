#pragma once
// SOAP over HTTP/1.1. Plain http:// URLs go over one kept-alive TCP
// connection of the transport's own, the answer framed by http-parser and its
// body read straight into one buffer of the announced size: a large answer is
// copied once, and a small request costs no more than its bytes. A query's
// rows are read while the rest of the answer arrives (RowPrereader). Other
// schemes (https) go through Qt's QNetworkAccessManager.
#include "platform/remote/Transport.h"

#include <QDeadlineTimer>
#include <QList>
#include <QUrl>
#include <memory>

class QEventLoop;
class QNetworkAccessManager;
class QTcpSocket;
class RowPrereader;

class HttpTransport : public Transport {
 public:
  explicit HttpTransport(int timeoutMs = 60000);
  ~HttpTransport() override;
  void setUrl(const QString &url) override;
  SoapResponse call(const SoapRequest &req) override;
  void setTimeout(int ms) { timeoutMs_ = ms; }
  // The largest answer body taken; a larger one is refused with a clear
  // error before it fills the memory.
  void setMaxAnswerBytes(qint64 bytes) { maxAnswerBytes_ = bytes; }
  static constexpr qint64 kDefaultMaxAnswerBytes = 1024LL * 1024 * 1024;

 private:
  // A connection idle longer than this may be closing on the server's side:
  // a request that changes something does not go on it.
  static constexpr int kFreshMs = 2000;
  static bool stillOpen(QTcpSocket &s);
  // The turn to send: taken before a request goes out, given back as soon
  // as its answer is in (or it failed), whatever the caller does next.
  class Turn;
  void waitForTurn();
  void giveTurnBack();
  SoapResponse viaQt(const SoapRequest &req, const QByteArray &body);
  SoapResponse answer(const SoapRequest &req, const QByteArray &body, int status, const QString &netError,
                      RowPrereader *rows = nullptr) const;
  QUrl url_;
  QByteArray head_; // every request's head up to the operation's name
  int timeoutMs_;
  qint64 maxAnswerBytes_ = kDefaultMaxAnswerBytes;
  QDeadlineTimer lastUse_; // expires when the kept connection stops counting as fresh
  std::unique_ptr<QTcpSocket> kept_; // the connection left in step by the last answer
  bool sending_ = false;             // a request is out and its answer not read yet
  QList<QEventLoop *> waiting_;      // the loops of the requests waiting for their turn
  std::unique_ptr<QNetworkAccessManager> nam_;
};
