// The program as a whole: one instance per user, and the demo files that the
// demo's deployment settings vouch for.
#include "core/uFunString.h"
#include "core/uSplash.h"
#include "platform/settings/DeploymentSettings.h"
#include "support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

QString programa() { return QDir(QStringLiteral(VOKE_BINARY_DIR)).filePath(QStringLiteral("voke")); }

bool espera(const std::function<bool()> &condicao, int ms) {
  for (int i = 0; i < ms / 50; ++i) {
    if (condicao())
      return true;
    QThread::msleep(50);
  }
  return condicao();
}

TEST(Startup, SecondStartOnlyRaisesTheFirst) {
  if (!QFileInfo::exists(programa()))
    GTEST_SKIP() << "voke not built";
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  QDir d(tmp.path());
  d.mkpath(QStringLiteral("app"));
  d.mkpath(QStringLiteral("run"));
  QFile::setPermissions(d.filePath(QStringLiteral("run")),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  const QString exe = d.filePath(QStringLiteral("app/voke"));
  ASSERT_TRUE(QFile::copy(programa(), exe));
  ASSERT_TRUE(QFile::copy(sourcePath(QStringLiteral("config/demo/deployment.ini")),
                          d.filePath(QStringLiteral("app/deployment.ini"))));

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), d.filePath(QStringLiteral("run")));
  env.remove(QStringLiteral("VOKE_DEPLOYMENT"));

  QProcess primeiro;
  primeiro.setProcessEnvironment(env);
  primeiro.setWorkingDirectory(tmp.path());
  primeiro.start(exe, {});
  ASSERT_TRUE(primeiro.waitForStarted(5000));
  // The first one holds the lock once it is past the single-instance check.
  ASSERT_TRUE(espera([&] { return QFileInfo::exists(d.filePath(QStringLiteral("run/VOKe.lock"))); }, 10000))
      << primeiro.readAllStandardError().toStdString();
  QThread::msleep(1500); // splash pause: its window is up now

  QProcess segundo;
  segundo.setProcessEnvironment(env);
  segundo.start(exe, {});
  ASSERT_TRUE(segundo.waitForFinished(10000));
  EXPECT_EQ(segundo.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(segundo.exitCode(), 0);
  EXPECT_EQ(primeiro.state(), QProcess::Running);
  primeiro.terminate();
  if (!primeiro.waitForFinished(5000)) {
    primeiro.kill();
    primeiro.waitForFinished(5000);
  }
}

TEST(DemoFiles, BlankFormsMatchTheDigestsOfTheDemoDeployment) {
  QProcess py;
  py.start(QStringLiteral("python3"),
           {sourcePath(QStringLiteral("scripts/formularios_demo.py")), QStringLiteral("--md5")});
  ASSERT_TRUE(py.waitForFinished(60000));
  ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
  DeploymentSettings demo;
  ASSERT_TRUE(demo.load(sourcePath(QStringLiteral("config/demo/deployment.ini"))));
  const QStringList linhas = QString::fromUtf8(py.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(linhas.size(), 8);
  for (const QString &l : linhas) {
    const QString nome = l.section(u'=', 0, 0);
    EXPECT_EQ(demo.blankFormDigest(nome), l.section(u'=', 1)) << nome.toStdString();
  }
}

TEST(Startup, SplashShowsTheVersionAndGoesAtTheLoginsFirstShowing) {
  fSplash = new TfSplash;
  fSplash->show();
  EXPECT_EQ(fSplash->labVersao->text(), QStringLiteral("Versao: ") + VersaoDoExecutavel());
  EXPECT_EQ(fSplash->windowTitle(), QStringLiteral("About"));
  LiberaSplash();
  EXPECT_EQ(fSplash, nullptr);
  LiberaSplash(); // nothing left to free
}

} // namespace
