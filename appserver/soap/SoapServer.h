#pragma once
// The HTTP face of the application server: the three SOAP endpoints, each on
// its own database, and the web site's files folder.
#include "common/Endpoints.h"
#include "soap/AppService.h"

#include <QHostAddress>
#include <QHttpServer>
#include <QString>
#include <functional>
#include <memory>

struct SoapServerConfig {
  QString dataDir;  // holds producao.db, treinamento.db, desenvolvimento.db
  QString filesDir; // served at /empresas/sistemas/ecf/files/
  QString clock[3]; // per environment, see EngineClock::parse
  qint64 maxBodyBytes = 256LL * 1024 * 1024;
};

class SoapServer {
 public:
  explicit SoapServer(const SoapServerConfig &cfg);
  ~SoapServer();
  // Returns the port bound (0 on failure); port 0 picks a free one.
  quint16 listen(const QHostAddress &address, quint16 port);
  Engine *engine(Ambiente a) { return engines_[int(a)].get(); }
  AppService *service(Ambiente a) { return services_[int(a)].get(); }
  static QString databaseFileName(Ambiente a);

  std::function<void(const QString &)> log;

 private:
  QByteArray handleSoap(Ambiente a, const QByteArray &body, int *status);
  SoapServerConfig cfg_;
  QHttpServer http_;
  std::unique_ptr<Engine> engines_[3];
  std::unique_ptr<AppService> services_[3];
};
