// The program as a whole: one instance per user and display, the language of
// Qt's windows, and the demo files that the demo's deployment settings vouch for.
#include "core/uFunString.h"
#include "core/uInicio.h"
#include "core/uSplash.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/SingleInstance.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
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
  ASSERT_TRUE(espera([&] { return QFileInfo::exists(d.filePath(QStringLiteral("run/VOKe-offscreen.lock"))); }, 10000))
      << primeiro.readAllStandardError().toStdString();
  QThread::msleep(1500); // splash pause: its window is up now

  QProcess segundo;
  segundo.setProcessEnvironment(env);
  segundo.start(exe, {});
  ASSERT_TRUE(segundo.waitForFinished(10000));
  EXPECT_EQ(segundo.exitStatus(), QProcess::NormalExit);
  // Told apart from a normal end, and in words on the error output.
  EXPECT_EQ(segundo.exitCode(), kSaidaOutraInstancia);
  EXPECT_TRUE(QString::fromUtf8(segundo.readAllStandardError())
                  .contains(QStringLiteral("O VOKe já está em execução para este usuário nesta tela!")));
  EXPECT_EQ(primeiro.state(), QProcess::Running);
  primeiro.terminate();
  if (!primeiro.waitForFinished(5000)) {
    primeiro.kill();
    primeiro.waitForFinished(5000);
  }
}

TEST(Startup, OneInstancePerUserAndDisplay) {
  const struct {
    const char *plataforma, *x11, *wayland, *nome;
  } casos[] = {
      {"xcb", ":12", "", "VOKe-x11_12"},
      {"xcb", ":12.0", "", "VOKe-x11_12"}, // a screen of the same X server
      {"xcb", ":13", "wayland-1", "VOKe-x11_13"},
      {"xcb", "localhost:10.1", "", "VOKe-x11localhost_10"},
      {"xcb", "/tmp/launch-x/org.x:0", "", "VOKe-x11_tmp_launch-x_org.x_0"},
      {"wayland", ":12", "wayland-1", "VOKe-wayland-1"},
      {"wayland", "", "", "VOKe-wayland-0"},
      {"offscreen", ":12", "", "VOKe-offscreen"},
  };
  for (const auto &c : casos)
    EXPECT_EQ(SingleInstance::perDisplayName(QStringLiteral("VOKe"), QString::fromLatin1(c.plataforma),
                                             QString::fromLatin1(c.x11), QString::fromLatin1(c.wayland)),
              QString::fromLatin1(c.nome))
        << c.plataforma << " " << c.x11 << " " << c.wayland;

  // Two displays of one user run side by side; a second start on one of
  // them raises the first there, and says so.
  QTemporaryDir pasta;
  ScriptedDialogs dialogs;
  SingleInstance tela12(QStringLiteral("VOKe-x11_12"), pasta.path());
  SingleInstance tela13(QStringLiteral("VOKe-x11_13"), pasta.path());
  ASSERT_TRUE(AssumeInstanciaUnica(tela12, true));
  ASSERT_TRUE(AssumeInstanciaUnica(tela13, true));
  EXPECT_TRUE(dialogs.shown().isEmpty());
  int chamadas12 = 0, chamadas13 = 0;
  QObject::connect(&tela12, &SingleInstance::raiseRequested, [&] { ++chamadas12; });
  QObject::connect(&tela13, &SingleInstance::raiseRequested, [&] { ++chamadas13; });

  SingleInstance outra12(QStringLiteral("VOKe-x11_12"), pasta.path());
  EXPECT_FALSE(AssumeInstanciaUnica(outra12, true));
  EXPECT_TRUE(espera(
      [&] {
        QCoreApplication::processEvents();
        return chamadas12 == 1;
      },
      5000));
  EXPECT_EQ(chamadas13, 0);
  ASSERT_EQ(dialogs.shown().size(), 1);
  EXPECT_EQ(dialogs.lastText(),
            QStringLiteral("O VOKe já está em execução para este usuário nesta tela!\n\nUtilize a janela já aberta."));
  EXPECT_EQ(dialogs.shown().first().caption, QStringLiteral("VOKe"));

  // Without a screen the words go to the error output only.
  SingleInstance semTela(QStringLiteral("VOKe-x11_13"), pasta.path());
  EXPECT_FALSE(AssumeInstanciaUnica(semTela, false));
  EXPECT_EQ(dialogs.shown().size(), 1);
}

TEST(Startup, QtWindowsFollowTheBrazilianLocale) {
  const QLocale antes;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  DefineIdiomaDaAplicacao(qApp);
  const QLocale depois;
  QLocale::setDefault(antes);
  EXPECT_EQ(depois.name(), QStringLiteral("pt_BR"));
  // What a file dialog's columns show: dates and sizes.
  EXPECT_EQ(depois.toString(QDate(2026, 12, 14), QLocale::ShortFormat), QStringLiteral("14/12/2026"));
  EXPECT_EQ(depois.formattedDataSize(2560), QStringLiteral("2,50 KiB"));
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
