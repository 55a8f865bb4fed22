// One QApplication for every test program, on the offscreen platform, with
// the program's fixed number and date formats, its rule for Esc and its
// labels' plain texts.
#include "platform/ui/CampoComMascara.h"
#include "platform/ui/RegraDoEsc.h"
#include "platform/ui/TextoSimples.h"
#include "platform/ui/TrabalhoDaJanela.h"

#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>

namespace {
// The program's rule for what the user does to a window whose job runs; an
// exception out of a handler still reaches the test.
class AplicacaoDeTeste : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject *receiver, QEvent *event) override {
    return TrabalhoDaJanela::Entrega(receiver, event, [&] { return QApplication::notify(receiver, event); });
  }
};
} // namespace

int main(int argc, char **argv) {
  // Offscreen always; a test program may name its own offscreen screen.
  if (!qEnvironmentVariable("QT_QPA_PLATFORM").startsWith(QLatin1String("offscreen")))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  AplicacaoDeTeste app(argc, argv);
  QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
  // Esc in the forms as the program has it.
  RegraDoEsc::instala();
  // Labels show the program's texts as written.
  TextoSimples::instala();
  // A masked field clicked past its typed text is typed from its first blank.
  CampoComMascara::instala();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
