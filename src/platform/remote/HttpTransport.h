#pragma once
#include "platform/remote/Transport.h"

#include <QNetworkAccessManager>
#include <QUrl>

class HttpTransport : public Transport {
 public:
  explicit HttpTransport(int timeoutMs = 60000);
  void setUrl(const QString &url) override { url_ = QUrl(url); }
  SoapResponse call(const SoapRequest &req) override;
  void setTimeout(int ms) { timeoutMs_ = ms; }

 private:
  QNetworkAccessManager nam_;
  QUrl url_;
  int timeoutMs_;
};
