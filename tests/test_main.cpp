// One application object for every test program, on the offscreen platform,
// with the program's fixed number and date formats and the rules its windows
// keep: the program's own application object and rules, so that events reach
// the forms in tests as they do in the program.
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/RegrasDasJanelas.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {
// An exception out of an event handler ends where the program's ends; in a
// test it is a failure of the test running, unless the test installed a
// handler of its own for it.
class FalhaNoTratador : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo &) override {
    setApplicationExceptionHandler([](std::exception_ptr e) {
      ADD_FAILURE() << "exceção num tratador de evento: " << describeException(e).toStdString();
    });
  }
  void OnTestEnd(const ::testing::TestInfo &) override { setApplicationExceptionHandler({}); }
};
} // namespace

int main(int argc, char **argv) {
  // Offscreen always; a test program may name its own offscreen screen.
  if (!qEnvironmentVariable("QT_QPA_PLATFORM").startsWith(QLatin1String("offscreen")))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  VokeApplication app(argc, argv);
  QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
  InstalaRegrasDasJanelas();
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new FalhaNoTratador);
  return RUN_ALL_TESTS();
}
