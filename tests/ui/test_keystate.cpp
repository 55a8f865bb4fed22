#include "platform/ui/KeyState.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/StatusLine.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest/QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {
// A long task as the forms write it: one step, pending events, then Esc.
int runUntilCancelled(int steps, int postEscAt) {
  for (int i = 0; i < steps; ++i) {
    if (i == postEscAt)
      KeyState::postKey(Qt::Key_Escape);
    QCoreApplication::processEvents();
    if (KeyState::isKeyDown(Qt::Key_Escape) &&
        Dialogs::instance().MessageBox(QStringLiteral("Confirma cancelamento?"), QStringLiteral("Tarefa interrompida"),
                                       mbYes | mbNo, MsgIcon::Warning, mbNo) == mrYes)
      return i;
  }
  return steps;
}
} // namespace

TEST(KeyState, EscPostedDuringALongLoopStopsIt) {
  KeyState::install();
  QLineEdit edit;
  edit.show();
  edit.setFocus();
  ScriptedDialogs d;
  d.yes(QStringLiteral("Confirma cancelamento?"));
  const int stopped = runUntilCancelled(100000, 50);
  KeyState::releaseAll();
  EXPECT_GE(stopped, 50);
  EXPECT_LT(stopped, 100);
  EXPECT_EQ(d.remaining(), 0);
}

TEST(KeyState, ReleaseAndDeactivationForgetTheKey) {
  KeyState::install();
  QLineEdit edit;
  edit.show();
  edit.activateWindow();
  QApplication::setActiveWindow(&edit);
  edit.setFocus();
  KeyState::postKey(Qt::Key_Escape, /*release*/ false);
  QCoreApplication::processEvents();
  EXPECT_TRUE(KeyState::isKeyDown(Qt::Key_Escape));
  KeyState::postKey(Qt::Key_Escape, /*release*/ true); // press again, then release
  QCoreApplication::processEvents();
  EXPECT_FALSE(KeyState::isKeyDown(Qt::Key_Escape));

  KeyState::postKey(Qt::Key_F2);
  QCoreApplication::processEvents();
  EXPECT_TRUE(KeyState::isKeyDown(Qt::Key_F2));
  QEvent deactivate(QEvent::ApplicationDeactivate);
  QCoreApplication::sendEvent(qApp, &deactivate);
  EXPECT_FALSE(KeyState::isKeyDown(Qt::Key_F2));
}

TEST(KeyState, ATouchIsKeptUntilTakenWhileRecent) {
  KeyState::install();
  QLineEdit edit;
  edit.show();
  edit.activateWindow();
  QApplication::setActiveWindow(&edit);
  edit.setFocus();
  KeyState::releaseAll();
  // Press and release seen together, as after a step that kept the events waiting.
  KeyState::postKey(Qt::Key_Escape, /*release*/ true);
  QCoreApplication::processEvents();
  EXPECT_FALSE(KeyState::isKeyDown(Qt::Key_Escape));
  EXPECT_TRUE(KeyState::takePress(Qt::Key_Escape, 5000));
  EXPECT_FALSE(KeyState::takePress(Qt::Key_Escape, 5000)); // taken once
  // An old touch is not taken as new; marking the key up drops a touch.
  KeyState::postKey(Qt::Key_Escape, /*release*/ true);
  QCoreApplication::processEvents();
  QThread::msleep(30);
  EXPECT_FALSE(KeyState::takePress(Qt::Key_Escape, 10));
  KeyState::postKey(Qt::Key_Escape, /*release*/ true);
  QCoreApplication::processEvents();
  KeyState::setKeyDown(Qt::Key_Escape, false);
  EXPECT_FALSE(KeyState::takePress(Qt::Key_Escape, 5000));
  // Auto-repeated presses of a held key are one touch.
  KeyState::postKey(Qt::Key_F2);
  QCoreApplication::processEvents();
  KeyState::postKey(Qt::Key_F2);
  QCoreApplication::processEvents();
  EXPECT_TRUE(KeyState::takePress(Qt::Key_F2, 5000));
  EXPECT_FALSE(KeyState::takePress(Qt::Key_F2, 5000));
  KeyState::releaseAll();
}

TEST(StatusLine, HourglassWhileTextNotEmpty) {
  StatusLine line;
  line.setBackground(QColor(255, 140, 0));
  line.showMessage(QStringLiteral("Exportando para tipo csv. Aguarde..."));
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  line.showMessage(QStringLiteral("outro passo")); // no second hourglass to undo
  line.clearMessage();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(line.palette().color(QPalette::Window), QColor(255, 140, 0));

  // A line destroyed while showing a text gives the cursor back.
  {
    StatusLine other;
    other.showMessage(QStringLiteral("x"));
  }
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// After "No" the task goes on; the key was let go while the box was up, so
// the question is not asked again at the next step.
TEST(KeyState, AnsweringNoLetsTheTaskGoOn) {
  KeyState::install();
  ScriptedDialogs d;
  d.no(QStringLiteral("Confirma cancelamento?"));
  EXPECT_EQ(runUntilCancelled(200, 10), 200);
  EXPECT_EQ(d.shown().size(), 1);
}

namespace {
// A form with an edit in front, as a person has it.
struct Formulario {
  QWidget janela;
  QLineEdit *campo = new QLineEdit(&janela);
  Formulario() {
    (new QVBoxLayout(&janela))->addWidget(campo);
    janela.show();
    janela.activateWindow();
    QApplication::setActiveWindow(&janela);
    campo->setFocus();
    QApplication::processEvents();
  }
  void emFrente() {
    janela.activateWindow();
    QApplication::setActiveWindow(&janela);
    QApplication::processEvents();
  }
};

// A real box of the Dialogs service over the form, closed by Esc pressed on
// it; its release reaches the box only when `solta`.
void CaixaFechadaComEsc(QWidget *dono, bool solta) {
  ASSERT_EQ(Dialogs::installed(), nullptr);
  QTimer::singleShot(0, [solta] {
    auto *caixa = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    ASSERT_NE(caixa, nullptr);
    QWidget *alvo = caixa->focusWidget() ? caixa->focusWidget() : caixa;
    QTest::keyPress(alvo, Qt::Key_Escape);
    if (solta && caixa->isVisible())
      QTest::keyRelease(alvo, Qt::Key_Escape);
  });
  const int r = Dialogs::instance().MessageBox(QStringLiteral("Atualização realizada com sucesso!"),
                                               QStringLiteral("VOKe"), mbOK, MsgIcon::Information, mbOK, dono);
  EXPECT_EQ(r, mrOk);
}
} // namespace

// A job sees only the Esc pressed into its own window while it runs: not the
// one that closed a box (its release lost or not), not one held or touched
// before it started, not one pressed into another window.
TEST(KeyState, UmTrabalhoSoVeOEscDaSuaJanelaEnquantoRoda) {
  KeyState::install();
  struct Caso {
    const char *nome;
    std::function<void(Formulario &)> antes;   // before the job starts
    std::function<void(Formulario &)> durante; // while it runs
    bool segura, tocada;                       // what the job sees
  } casos[] = {
      {"caixa fechada, soltura perdida", [](Formulario &f) { CaixaFechadaComEsc(&f.janela, false); }, {}, false, false},
      {"caixa fechada, soltura vista", [](Formulario &f) { CaixaFechadaComEsc(&f.janela, true); }, {}, false, false},
      {"caixa fechada durante o trabalho",
       {},
       [](Formulario &f) { CaixaFechadaComEsc(&f.janela, false); },
       false,
       false},
      {"segurado antes", [](Formulario &f) { QTest::keyPress(f.campo, Qt::Key_Escape); }, {}, false, false},
      {"tocado antes", [](Formulario &f) { QTest::keyClick(f.campo, Qt::Key_Escape); }, {}, false, false},
      {"noutra janela",
       {},
       [](Formulario &) {
         QLineEdit outra;
         outra.show();
         QTest::keyPress(&outra, Qt::Key_Escape);
       },
       false,
       false},
      {"segurado na janela que perde o foco",
       {},
       [](Formulario &f) {
         QTest::keyPress(f.campo, Qt::Key_Escape);
         QWidget outra;
         outra.show();
         outra.activateWindow();
         QApplication::setActiveWindow(&outra);
         QApplication::processEvents();
         f.emFrente();
       },
       false,
       false},
      {"segurado na janela", {}, [](Formulario &f) { QTest::keyPress(f.campo, Qt::Key_Escape); }, true, true},
      {"tocado na janela", {}, [](Formulario &f) { QTest::keyClick(f.campo, Qt::Key_Escape); }, false, true},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    KeyState::releaseAll();
    Formulario f;
    if (c.antes)
      c.antes(f);
    f.emFrente();
    const KeyState::Job trabalho(&f.janela);
    if (c.durante)
      c.durante(f);
    QApplication::processEvents();
    EXPECT_EQ(KeyState::isKeyDown(Qt::Key_Escape), c.segura);
    EXPECT_EQ(KeyState::takePress(Qt::Key_Escape, 5000), c.tocada);
  }
  KeyState::releaseAll();
}

// Out of any job too, the press that closed a box is not left down: the
// release came too late for the box, or went nowhere.
TEST(KeyState, OEscQueFechouUmaCaixaNaoFicaPressionado) {
  KeyState::install();
  KeyState::releaseAll();
  Formulario f;
  CaixaFechadaComEsc(&f.janela, false);
  f.emFrente();
  EXPECT_FALSE(KeyState::isKeyDown(Qt::Key_Escape));
  EXPECT_FALSE(KeyState::takePress(Qt::Key_Escape, 5000));
  // The form's own Esc is seen.
  QTest::keyPress(f.campo, Qt::Key_Escape);
  EXPECT_TRUE(KeyState::isKeyDown(Qt::Key_Escape));
  QTest::keyRelease(f.campo, Qt::Key_Escape);
  EXPECT_FALSE(KeyState::isKeyDown(Qt::Key_Escape));
  KeyState::releaseAll();
}

// Alt+Tab away and back while a job runs: the window manager takes the Tab
// and the Alt's release, and the platform makes the next press where it made
// the Alt's. The first Esc pressed into the job's window counts at once.
TEST(KeyState, OPrimeiroEscDepoisDeAltTabConta) {
  KeyState::install();
  const struct {
    const char *nome;
    bool outroPrograma; // else another window of the program
  } casos[] = {{"outra janela do programa", false}, {"outro programa", true}};
  for (const auto &c : casos) {
    SCOPED_TRACE(c.nome);
    KeyState::releaseAll();
    Formulario f;
    const KeyState::Job trabalho(&f.janela);
    QTest::keyPress(f.janela.windowHandle(), Qt::Key_Alt, Qt::AltModifier);
    QWidget outra;
    if (c.outroPrograma) {
      QApplication::setActiveWindow(nullptr);
    } else {
      outra.show();
      outra.activateWindow();
      QApplication::setActiveWindow(&outra);
    }
    QApplication::processEvents();
    f.emFrente();
    QTest::keyPress(f.janela.windowHandle(), Qt::Key_Escape);
    EXPECT_TRUE(KeyState::isKeyDown(Qt::Key_Escape));
    EXPECT_TRUE(KeyState::takePress(Qt::Key_Escape, 5000));
    QTest::keyRelease(f.janela.windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(KeyState::isKeyDown(Qt::Key_Escape));
  }
  KeyState::releaseAll();
}

TEST(KeyState, VirtualKeyCodes) {
  const std::pair<int, int> table[] = {{0x1B, Qt::Key_Escape},  {0x0D, Qt::Key_Return},
                                       {0x11, Qt::Key_Control}, {0x2E, Qt::Key_Delete},
                                       {0x41, Qt::Key_A},       {0x5A, Qt::Key_Z},
                                       {0x30, Qt::Key_0},       {0x70, Qt::Key_F1},
                                       {0x7B, Qt::Key_F12},     {0xFF, 0}};
  for (auto [vk, key] : table)
    EXPECT_EQ(KeyState::qtKeyForVirtualKey(vk), key) << vk;
}
