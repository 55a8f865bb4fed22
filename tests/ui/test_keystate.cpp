#include "platform/ui/KeyState.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/StatusLine.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QThread>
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

TEST(KeyState, VirtualKeyCodes) {
  const std::pair<int, int> table[] = {{0x1B, Qt::Key_Escape},  {0x0D, Qt::Key_Return},
                                       {0x11, Qt::Key_Control}, {0x2E, Qt::Key_Delete},
                                       {0x41, Qt::Key_A},       {0x5A, Qt::Key_Z},
                                       {0x30, Qt::Key_0},       {0x70, Qt::Key_F1},
                                       {0x7B, Qt::Key_F12},     {0xFF, 0}};
  for (auto [vk, key] : table)
    EXPECT_EQ(KeyState::qtKeyForVirtualKey(vk), key) << vk;
}
