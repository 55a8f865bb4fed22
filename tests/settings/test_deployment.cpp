#include "platform/settings/DeploymentSettings.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifndef VOKE_SOURCE_DIR
#define VOKE_SOURCE_DIR "."
#endif

namespace {
QString demoFile() { return QStringLiteral(VOKE_SOURCE_DIR "/config/demo/deployment.ini"); }
QString write(QTemporaryDir &dir, const QByteArray &text) {
  const QString path = dir.filePath(QStringLiteral("deployment.ini"));
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(text);
  return path;
}
} // namespace

TEST(DeploymentSettings, DemoFileGivesTheLocalServer) {
  DeploymentSettings s;
  QString error;
  ASSERT_TRUE(s.load(demoFile(), &error)) << error.toStdString();
  EXPECT_EQ(s.endpointUrl(Ambiente::Producao, QString()).toString(),
            QStringLiteral("http://127.0.0.1:8080/dud_edidovar/VOR_UZ_Eredaziv_IR.dll/soap/IAppServer"));
  EXPECT_EQ(s.webFileUrl(QStringLiteral("treinamento_vok.txt")).toString(),
            QStringLiteral("http://127.0.0.1:8080/empresas/sistemas/ecf/files/treinamento_vok.txt"));
  EXPECT_EQ(s.cipherKey().size(), 94);
  EXPECT_TRUE(s.isDesignated(QStringLiteral("11144477735")));
  EXPECT_TRUE(s.isDesignated(QStringLiteral("12345674")));
  EXPECT_FALSE(s.isDesignated(QStringLiteral("1114447773")));
  EXPECT_FALSE(s.isDesignated(QStringLiteral("")));
  EXPECT_FALSE(s.supportMailbox().isEmpty());
  EXPECT_FALSE(s.installerName().isEmpty());
}

// The demo script rewrites every "port=" line with the port it started the
// server on; both the endpoint and the web site must follow.
TEST(DeploymentSettings, DemoPortRewriteReachesEndpointAndWebSite) {
  QFile f(demoFile());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QString text = QString::fromUtf8(f.readAll());
  text.replace(QRegularExpression(QStringLiteral("(?m)^port=.*$")), QStringLiteral("port=18181"));
  QTemporaryDir dir;
  DeploymentSettings s;
  ASSERT_TRUE(s.load(write(dir, text.toUtf8())));
  EXPECT_EQ(s.serverPort(Ambiente::Treinamento), 18181);
  EXPECT_EQ(s.webBaseUrl().port(), 18181);
}

TEST(DeploymentSettings, EnvironmentsAndDomainChooseTheAddress) {
  QTemporaryDir dir;
  DeploymentSettings s;
  ASSERT_TRUE(s.load(write(dir, "[servidor]\nhost=publico.example\nhost_interno=interno.local\ndominio=SEFAZ\n"
                                "[desenvolvimento]\nscheme=https\nhost=dev.example\nport=8443\n")));
  // Defaults as the program always had them: http on port 80.
  EXPECT_EQ(s.endpointUrl(Ambiente::Producao, QStringLiteral("OUTRO")).toString(),
            QStringLiteral("http://publico.example:80/dud_edidovar/VOR_UZ_Eredaziv_IR.dll/soap/IAppServer"));
  EXPECT_EQ(s.endpointUrl(Ambiente::Treinamento, QStringLiteral("sefaz")).host(), QStringLiteral("interno.local"));
  const QUrl dev = s.endpointUrl(Ambiente::Desenvolvimento, QStringLiteral("OUTRO"));
  EXPECT_EQ(dev.scheme(), QStringLiteral("https"));
  EXPECT_EQ(dev.host(), QStringLiteral("dev.example"));
  EXPECT_EQ(dev.port(), 8443);
  // No domain configured: nobody is inside it.
  DeploymentSettings t;
  ASSERT_TRUE(t.load(write(dir, "[servidor]\nhost=a\nhost_interno=b\n")));
  EXPECT_EQ(t.endpointUrl(Ambiente::Producao, QString()).host(), QStringLiteral("a"));
}

TEST(DeploymentSettings, RefusesUnusableFiles) {
  QTemporaryDir dir;
  struct Case {
    const char *text;
    const char *mentions;
  } cases[] = {
      {"[seguranca]\nchave_cifra=CURTA\n", "94"},
      {"[servidor]\nport=porta\n", "port"},
      {"[web]\nport=70000\n", "port"},
  };
  for (const Case &c : cases) {
    DeploymentSettings s;
    QString error;
    EXPECT_FALSE(s.load(write(dir, c.text), &error)) << c.text;
    EXPECT_TRUE(error.contains(QString::fromUtf8(c.mentions))) << error.toStdString();
    EXPECT_FALSE(s.isLoaded());
  }
  DeploymentSettings missing;
  QString error;
  EXPECT_FALSE(missing.load(dir.filePath(QStringLiteral("nada.ini")), &error));
  EXPECT_TRUE(error.contains(QStringLiteral("nada.ini")));
}

// The demo publishes blank forms drawn by a script; their digests in the
// demo's settings must be those of the images the script draws, or every
// document of the demo would be refused as altered.
TEST(DeploymentSettings, DemoDigestsMatchTheDemoImages) {
  const QString script = QStringLiteral(VOKE_SOURCE_DIR "/scripts/formularios_demo.py");
  if (!QFile::exists(script))
    GTEST_SKIP() << "no demo images script";
  QProcess p;
  p.start(QStringLiteral("python3"), {script, QStringLiteral("--md5")});
  ASSERT_TRUE(p.waitForFinished(60000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  DeploymentSettings s;
  ASSERT_TRUE(s.load(demoFile()));
  const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
  EXPECT_EQ(lines.size(), 8);
  for (const QString &line : lines) {
    const QString name = line.section(u'=', 0, 0).trimmed();
    EXPECT_EQ(s.blankFormDigest(name), line.section(u'=', 1).trimmed().toUpper()) << name.toStdString();
  }
}
