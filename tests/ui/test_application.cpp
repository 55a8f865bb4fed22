#include "platform/ui/ErrorHandler.h"
#include "platform/ui/SingleInstance.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {
class Throwing : public QObject {
 public:
  bool event(QEvent *e) override {
    if (e->type() == QEvent::User)
      throw std::runtime_error("ORA-12541: TNS:no listener at http://10.0.0.1/soap");
    return QObject::event(e);
  }
};
} // namespace

TEST(ErrorHandler, ExceptionFromAnEventHandlerReachesTheOneHandler) {
  QStringList seen;
  setApplicationExceptionHandler([&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception &x) {
      seen << QString::fromUtf8(x.what());
    }
  });
  Throwing obj;
  QEvent ev(QEvent::User);
  EXPECT_FALSE(deliverGuarded([&] { return QCoreApplication::sendEvent(&obj, &ev); }));
  QEvent other(QEvent::User);
  EXPECT_FALSE(deliverGuarded([&] { return QCoreApplication::sendEvent(&obj, &other); }));
  ASSERT_EQ(seen.size(), 2);
  EXPECT_TRUE(seen[0].startsWith(QStringLiteral("ORA-12541")));

  // A handler that fails itself does not bring the loop down.
  setApplicationExceptionHandler([](std::exception_ptr) { throw 42; });
  EXPECT_NO_THROW(deliverGuarded([]() -> bool { throw std::logic_error("x"); }));
  setApplicationExceptionHandler({});
  EXPECT_NO_THROW(deliverGuarded([]() -> bool { throw std::logic_error("sem tratador"); }));
  EXPECT_TRUE(deliverGuarded([] { return true; }));
}

// Second processes of the single-instance tests: this same program, run with
// a role in the environment.
TEST(SingleInstanceChild, Role) {
  const QByteArray role = qgetenv("VOKE_SI_ROLE");
  if (role.isEmpty())
    GTEST_SKIP() << "runs only as a child of the single-instance tests";
  SingleInstance si(QStringLiteral("VOKeTeste"), qEnvironmentVariable("VOKE_SI_DIR"));
  const bool first = si.start();
  // _Exit: a crash leaves its lock behind, as a real one would.
  std::_Exit(role == "crash" ? (first ? 42 : 1) : (first ? 10 : 20));
}

namespace {
int runChild(const QString &role, const QString &dir) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("VOKE_SI_ROLE"), role);
  env.insert(QStringLiteral("VOKE_SI_DIR"), dir);
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  p.setProcessEnvironment(env);
  p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=SingleInstanceChild.Role")});
  // The first instance must keep serving its socket while the child runs.
  QEventLoop loop;
  QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
  QTimer::singleShot(20000, &loop, &QEventLoop::quit);
  if (p.state() != QProcess::NotRunning)
    loop.exec();
  return p.state() == QProcess::NotRunning ? p.exitCode() : -1;
}
} // namespace

TEST(SingleInstance, SecondStartRaisesTheFirstAndEnds) {
  QTemporaryDir dir;
  SingleInstance first(QStringLiteral("VOKeTeste"), dir.path());
  ASSERT_TRUE(first.start());
  QWidget window;
  window.show();
  first.setWindow(&window);
  int raised = 0;
  QObject::connect(&first, &SingleInstance::raiseRequested, [&] { ++raised; });
  EXPECT_EQ(runChild(QStringLiteral("second"), dir.path()), 20);
  for (int i = 0; i < 300 && raised == 0; ++i)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(raised, 1);
}

TEST(SingleInstance, LockOfACrashedRunDoesNotBlock) {
  QTemporaryDir dir;
  EXPECT_EQ(runChild(QStringLiteral("crash"), dir.path()), 42);
  ASSERT_TRUE(QFile::exists(dir.filePath(QStringLiteral("VOKeTeste.lock"))));
  SingleInstance next(QStringLiteral("VOKeTeste"), dir.path());
  EXPECT_TRUE(next.start());
  // And it is now the first instance for a further start.
  EXPECT_EQ(runChild(QStringLiteral("second"), dir.path()), 20);
}
