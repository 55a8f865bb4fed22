// What the user does to a window while a job started there runs: refused,
// never run in the middle of the job, whatever event loop the job waits in;
// keys still reach the key state; the window's activation comes after the job.
#include "platform/ui/KeyState.h"
#include "platform/ui/TrabalhoDaJanela.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtTest/QTest>
#include <QtTest/qtestspontaneevent.h>
#include <gtest/gtest.h>
#include <memory>

namespace {
// A form whose button runs a job that waits 300 ms in an event loop, as a
// request to the server does, and that counts its activations.
class Formulario : public QWidget {
 public:
  explicit Formulario(QEventLoop::ProcessEventsFlags espera) {
    auto *l = new QVBoxLayout(this);
    bt = new QPushButton(QStringLiteral("Executar"), this);
    outro = new QPushButton(QStringLiteral("Outro"), this);
    l->addWidget(bt);
    l->addWidget(outro);
    QObject::connect(bt, &QPushButton::clicked, this, [this, espera] {
      ++inicios;
      QEventLoop loop;
      QTimer::singleShot(300, &loop, &QEventLoop::quit);
      loop.exec(espera);
      ++fins;
      ordem << QStringLiteral("fim do trabalho");
    });
    QObject::connect(outro, &QPushButton::clicked, this, [this] { ordem << QStringLiteral("outro"); });
  }
  void changeEvent(QEvent *e) override {
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
      ordem << QStringLiteral("ativação");
    QWidget::changeEvent(e);
  }
  void closeEvent(QCloseEvent *e) override {
    ordem << QStringLiteral("fechamento");
    QWidget::closeEvent(e);
  }
  QPushButton *bt, *outro;
  int inicios = 0, fins = 0;
  QStringList ordem;
};

// The window system's close (the title bar's X, Alt+F4).
bool FechaPeloSistema(QWidget *w) {
  QCloseEvent e;
  QSpontaneKeyEvent::setSpontaneous(&e);
  QApplication::instance()->notify(w, &e);
  return e.isAccepted();
}
} // namespace

TEST(TrabalhoDaJanela, WhatTheUserDoesToTheWindowDuringItsJobIsRefusedAndTheActivationWaits) {
  struct Case {
    const char *name;
    QEventLoop::ProcessEventsFlags espera;
  };
  // Whether the job's wait holds the user's events back or not, none runs in it.
  const Case cases[] = {{"a wait that holds input back", QEventLoop::ExcludeUserInputEvents},
                        {"a wait that delivers everything", QEventLoop::AllEvents}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Formulario f(c.espera);
    f.show();
    QApplication::setActiveWindow(&f);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    f.ordem.clear();
    KeyState::install();
    KeyState::releaseAll();
    bool fechou = true, emCurso = false;
    QString aviso;
    QTimer::singleShot(100, &f, [&] {
      emCurso = TrabalhoDaJanela::EmCurso(&f);
      QTest::mouseClick(f.bt, Qt::LeftButton);    // a second click on the same button
      QTest::mouseClick(f.outro, Qt::LeftButton); // another button of the window
      QTest::keyClick(f.bt, Qt::Key_Space);
      fechou = FechaPeloSistema(&f);
      aviso = QToolTip::text();
      // Another window comes to the front and the form is activated again.
      QApplication::setActiveWindow(nullptr);
      QApplication::setActiveWindow(&f);
      QTest::keyPress(f.bt, Qt::Key_Escape);
    });
    QTest::mouseClick(f.bt, Qt::LeftButton);
    EXPECT_TRUE(emCurso);
    EXPECT_EQ(f.inicios, 1);
    EXPECT_EQ(f.fins, 1);
    EXPECT_FALSE(fechou);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(aviso, TrabalhoDaJanela::AvisoDeFechamento());
    // The Esc pressed during the job is the job's to see.
    EXPECT_TRUE(KeyState::isKeyDown(Qt::Key_Escape));
    QTest::keyRelease(f.bt, Qt::Key_Escape);
    // The activation during the job comes once the job is over.
    EXPECT_EQ(f.ordem, (QStringList{QStringLiteral("fim do trabalho"), QStringLiteral("ativação")}));
    EXPECT_FALSE(TrabalhoDaJanela::EmCurso(&f));

    // Once the job is over the window is the user's again.
    f.ordem.clear();
    QTest::mouseClick(f.outro, Qt::LeftButton);
    EXPECT_TRUE(FechaPeloSistema(&f));
    EXPECT_EQ(f.ordem, (QStringList{QStringLiteral("outro"), QStringLiteral("fechamento")}));
    QToolTip::hideText();
  }
}

// A box the job shows is a window of its own: the user answers it.
TEST(TrabalhoDaJanela, ABoxTheJobShowsTakesTheUsersClicks) {
  QWidget f;
  auto *bt = new QPushButton(QStringLiteral("Executar"), &f);
  bool respondida = false;
  QObject::connect(bt, &QPushButton::clicked, &f, [&] {
    QWidget caixa(&f, Qt::Dialog);
    caixa.setWindowModality(Qt::ApplicationModal);
    auto *ok = new QPushButton(QStringLiteral("OK"), &caixa);
    QEventLoop loop;
    QObject::connect(ok, &QPushButton::clicked, &loop, [&] {
      respondida = true;
      loop.quit();
    });
    caixa.show();
    QTimer::singleShot(50, &caixa, [ok] { QTest::mouseClick(ok, Qt::LeftButton); });
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    loop.exec();
  });
  f.show();
  QTest::mouseClick(bt, Qt::LeftButton);
  EXPECT_TRUE(respondida);
}
