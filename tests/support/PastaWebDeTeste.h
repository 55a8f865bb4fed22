#pragma once
// The web site's files folder served by a test application server on a free
// port of the loopback, with the demo installation's settings pointing their
// web site at it. The settings are the program's while the object lives.
#include "platform/settings/DeploymentSettings.h"
#include "soap/SoapServer.h"
#include "support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include <gtest/gtest.h>

class PastaWebDeTeste {
 public:
  PastaWebDeTeste() {
    QDir().mkpath(dir_.filePath(QStringLiteral("data")));
    QDir().mkpath(dir_.filePath(QStringLiteral("files")));
    SoapServerConfig sc;
    sc.dataDir = dir_.filePath(QStringLiteral("data"));
    sc.filesDir = dir_.filePath(QStringLiteral("files"));
    servidor_ = std::make_unique<SoapServer>(sc);
    porta = servidor_->listen(QHostAddress::LocalHost, 0);
    if (porta == 0)
      ADD_FAILURE() << "no port for the test server";

    QFile demo(sourcePath(QStringLiteral("config/demo/deployment.ini")));
    if (!demo.open(QIODevice::ReadOnly))
      ADD_FAILURE() << "demo deployment.ini missing";
    QString texto = QString::fromUtf8(demo.readAll());
    const qsizetype web = texto.indexOf(QStringLiteral("[web]"));
    const qsizetype portaWeb = texto.indexOf(QStringLiteral("port=8080"), web);
    if (web < 0 || portaWeb < 0)
      ADD_FAILURE() << "no [web] port in the demo settings";
    else
      texto.replace(portaWeb, 9, QStringLiteral("port=%1").arg(porta));
    const QString ini = dir_.filePath(QStringLiteral("deployment.ini"));
    QFile saida(ini);
    if (!saida.open(QIODevice::WriteOnly) || saida.write(texto.toUtf8()) < 0)
      ADD_FAILURE() << "cannot write " << ini.toStdString();
    saida.close();
    QString erro;
    if (!cfg.load(ini, &erro))
      ADD_FAILURE() << erro.toStdString();
    DeploymentSettings::setInstance(&cfg);
  }
  ~PastaWebDeTeste() { DeploymentSettings::setInstance(nullptr); }
  PastaWebDeTeste(const PastaWebDeTeste &) = delete;
  PastaWebDeTeste &operator=(const PastaWebDeTeste &) = delete;

  QString arquivo(const QString &nome) const { return dir_.filePath(QStringLiteral("files/") + nome); }
  void publica(const QString &nome, const QByteArray &conteudo) const {
    QFile f(arquivo(nome));
    if (!f.open(QIODevice::WriteOnly) || f.write(conteudo) != conteudo.size())
      ADD_FAILURE() << "cannot publish " << nome.toStdString();
  }
  void retira(const QString &nome) const { QFile::remove(arquivo(nome)); }

  quint16 porta = 0;
  DeploymentSettings cfg;

 private:
  QTemporaryDir dir_;
  std::unique_ptr<SoapServer> servidor_;
};
