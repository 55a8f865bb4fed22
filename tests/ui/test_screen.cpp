/*
 * Tests the screen-scaling helpers and window placement. referenceHeight and scaleToScreen are
 * checked against tables of heights and rounding cases. ShowModalForm is checked to build,
 * rescale, size, show and delete a form and to clear the caller's pointer, also when the
 * preparation throws. LugarCentrado is driven with fixed rectangles and margins, while
 * CentraJanela, exec and the Dialogs boxes run on the real primary screen with shown windows. Each
 * test that shows a modal window queues a zero-delay single-shot timer first, so the check runs
 * inside the modal loop and then closes the window.
 */
#include "platform/ui/Dialogs.h"
#include "platform/ui/ModalForm.h"
#include "platform/ui/ScreenScale.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

TEST(ScreenScale, ReferenceHeightForUsualScreens) {
  // Heights under 768 map to larger references (720 to 849, about 1.18 times). 768 to 800 map to
  // themselves, and from 801 up the reference is about 0.95 of the height (1080 to 1026), so only
  // screens 768 to 800 tall scale by exactly one.
  const std::pair<int, int> table[] = {{600, 707},  {720, 849},   {767, 905},   {768, 768},   {800, 800},
                                       {801, 760},  {864, 820},   {900, 855},   {960, 912},   {1024, 972},
                                       {1050, 997}, {1080, 1026}, {1200, 1140}, {1440, 1368}, {2160, 2052}};
  for (auto [h, r] : table)
    EXPECT_EQ(referenceHeight(h), r) << h;
}

TEST(ScreenScale, ScalesByScreenOverReferenceHalvesToEven) {
  // 100 x 720 / 849 = 84.8, which rounds to 85; below, 100 x 1080 / 1026 = 105.3, which rounds to
  // 105.
  EXPECT_EQ(scaleToScreen(100, 720, referenceHeight(720)), 85);
  EXPECT_EQ(scaleToScreen(100, 1080, referenceHeight(1080)), 105);
  EXPECT_EQ(scaleToScreen(100, 768, referenceHeight(768)), 100);
  EXPECT_EQ(scaleToScreen(100, 800, referenceHeight(800)), 100);
  // 1 x 2 / 4 = 0.5 and 3 x 2 / 4 = 1.5, 5 x 2 / 4 = 2.5
  EXPECT_EQ(scaleToScreen(1, 2, 4), 0);
  // Exact halves go to the even neighbour, so 1.5 gives 2 and 2.5 also gives 2.
  EXPECT_EQ(scaleToScreen(3, 2, 4), 2);
  EXPECT_EQ(scaleToScreen(5, 2, 4), 2);
}

namespace {
// A dialog whose children have set positions and a 10-point font, so the rescaling done by
// ShowModalForm can be read back from them.
class Form : public QDialog {
 public:
  explicit Form(QWidget *parent) : QDialog(parent) {
    edit = new QLineEdit(this);
    edit->setGeometry(10, 100, 200, 100);
    label = new QLabel(this);
    label->setGeometry(10, 300, 200, 20);
    QFont f = font();
    f.setPointSize(10);
    setFont(f);
  }
  QLineEdit *edit;
  QLabel *label;
  // Counts live forms: the preparation callback adds one and the destructor takes one, so 0 after
  // ShowModalForm returns shows the form was deleted.
  static int alive;
  ~Form() override { --alive; }
};
int Form::alive = 0;
} // namespace

TEST(ModalForm, CreatesSizesRescalesShowsAndFrees) {
  // A 720-pixel screen gives reference 849, a factor of about 0.848 for every scaled value below.
  setScreenHeightOverride(720);
  Form *fForm = nullptr;
  QRect editGeometry, labelGeometry;
  QSize formSize;
  int fontSize = 0;
  const int r = ShowModalForm<Form>(fForm, nullptr, [&](Form &f) {
    ++Form::alive;
    // Queued with the form as context, the timer fires only once the modal loop runs, so the
    // values read are those after rescaling and showing; accept then ends the loop.
    QTimer::singleShot(0, &f, [&] {
      editGeometry = f.edit->geometry();
      labelGeometry = f.label->geometry();
      formSize = f.size();
      fontSize = f.font().pointSize();
      f.accept();
    });
  });
  // Set back to 0 before the checks, so later tests do not keep the 720-pixel height.
  setScreenHeightOverride(0);
  EXPECT_EQ(r, QDialog::Accepted);
  EXPECT_EQ(fForm, nullptr);
  EXPECT_EQ(Form::alive, 0);
  // Only vertical values scale: y 100 and height 100 become 85, while x 10 and width 200 stay.
  EXPECT_EQ(editGeometry, QRect(10, 85, 200, 85));
  EXPECT_EQ(labelGeometry, QRect(10, 254, 200, 20)); // a label moves, keeps its height
  EXPECT_EQ(fontSize, 8);                            // 10 x 720 / 849 = 8.48
  const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
  // The form is sized to 90 percent of the primary screen's available area, truncated to whole
  // pixels.
  EXPECT_EQ(formSize, QSize(int(avail.width() * 0.9), int(avail.height() * 0.9)));
}

TEST(ModalForm, FreedWhenPreparationThrows) {
  Form *fForm = nullptr;
  EXPECT_THROW(ShowModalForm<Form>(fForm, nullptr,
                                   [&](Form &) {
                                     ++Form::alive;
                                     throw std::runtime_error("falha");
                                   }),
               std::runtime_error);
  // Even when the preparation throws, the pointer is cleared and the form destroyed before the
  // exception reaches the caller.
  EXPECT_EQ(fForm, nullptr);
  EXPECT_EQ(Form::alive, 0);
}

// A window's own area is placed so that the window, frame included, is
// centred over its owner's frame (or the screen) and wholly on the screen.
TEST(LugarDasJanelas, CentraAJanelaComAMolduraContadaUmaVez) {
  const QRect area(0, 0, 1366, 738);
  const QMargins barra(1, 20, 1, 1); // a window manager's title bar and borders
  // In the first case the frame is 302 x 171 and the owner's centre is (501, 362.5), so the
  // frame's corner is (350, 277) and the window's own area starts one border and one title bar in,
  // at (351, 297).
  const struct {
    const char *nome;
    QRect sobre;
    QSize tamanho;
    QMargins moldura;
    QPoint esperado;
  } casos[] = {
      {"sobre a janela", QRect(100, 50, 802, 625), QSize(300, 150), barra, QPoint(351, 297)},
      {"sem moldura", QRect(100, 50, 802, 625), QSize(300, 150), QMargins(), QPoint(351, 287)},
      {"na tela", area, QSize(300, 150), barra, QPoint(533, 303)},
      {"janela perto do pé da tela", QRect(100, 500, 400, 300), QSize(300, 200), barra, QPoint(150, 537)},
      {"janela além da borda esquerda", QRect(-200, 10, 300, 200), QSize(400, 100), barra, QPoint(1, 69)},
      {"mais alta que a tela", area, QSize(500, 800), barra, QPoint(433, 20)},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.nome);
    // Near the foot, a frame top of 539 would end at 760, past 738, so it is pulled up to 517 and
    // the area starts at 537; past the left edge, x is held at the border, 1.
    const QPoint p = LugarCentrado(c.sobre, c.tamanho, c.moldura, area);
    EXPECT_EQ(p, c.esperado);
    // The frame lies on the screen.
    const QRect todo(p - QPoint(c.moldura.left(), c.moldura.top()),
                     c.tamanho + QSize(c.moldura.left() + c.moldura.right(), c.moldura.top() + c.moldura.bottom()));
    // A window taller than the screen cannot fit: its frame is pinned to the top, so the area
    // starts at 20, and the containment check is skipped.
    if (todo.height() <= area.height()) {
      EXPECT_TRUE(area.contains(todo)) << todo.x() << ',' << todo.y();
    }
  }
}

// Framed yet or not, a window lands in the same place: one not yet made
// takes the frame its owner has. Against the screen's top edge the frame
// decides where the window's own area starts.
TEST(LugarDasJanelas, AJanelaAindaSemMolduraVaiAoMesmoLugar) {
  const QRect tela = QGuiApplication::primaryScreen()->availableGeometry();
  QWidget dono;
  dono.setGeometry(tela.left() + 100, tela.top() + 10, 400, 100);
  dono.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dono));
  const QMargins moldura = MolduraDaJanela(&dono);

  QDialog nova(&dono);
  nova.resize(300, 300);
  // The first dialog has no native window yet; the second gets one from winId before it is
  // centred.
  ASSERT_FALSE(nova.testAttribute(Qt::WA_WState_Created));
  CentraJanela(&nova, &dono);
  QDialog feita(&dono);
  feita.resize(300, 300);
  feita.winId();
  CentraJanela(&feita, &dono);

  EXPECT_EQ(nova.geometry().topLeft(), feita.geometry().topLeft());
  // Centring a dialog 300 tall over an owner 100 tall placed 10 below the screen top would start
  // above the screen, so the frame is held at the top and the area starts one title bar lower.
  EXPECT_EQ(nova.geometry().top(), tela.top() + moldura.top());
  EXPECT_EQ(nova.size(), QSize(300, 300));
}

// A dialog kept between showings, and a box, open where they opened before.
TEST(LugarDasJanelas, ReabertaAbreNoMesmoLugar) {
  // Nothing may be installed in Dialogs here, since the timers below look for a real QMessageBox
  // as the active modal widget.
  ASSERT_EQ(Dialogs::installed(), nullptr);
  const QRect tela = QGuiApplication::primaryScreen()->availableGeometry();
  QWidget dono;
  dono.setGeometry(tela.left() + 60, tela.top() + 40, 800, 600);
  dono.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dono));
  QApplication::setActiveWindow(&dono);

  QDialog form(&dono);
  form.resize(320, 140);
  QList<QRect> lugares;
  // The same dialog object is shown three times; each showing records its frame from inside the
  // modal loop and accepts, and all three must match the first.
  for (int vez = 0; vez < 3; ++vez) {
    QTimer::singleShot(0, &form, [&] {
      lugares << form.frameGeometry();
      form.accept();
    });
    form.exec();
  }
  ASSERT_EQ(lugares.size(), 3);
  EXPECT_EQ(lugares[1], lugares[0]);
  EXPECT_EQ(lugares[2], lugares[0]);
  EXPECT_NEAR(lugares[0].center().y(), dono.frameGeometry().center().y(), 1);
  EXPECT_NEAR(lugares[0].center().x(), dono.frameGeometry().center().x(), 1);

  QList<QRect> caixas;
  for (int vez = 0; vez < 2; ++vez) {
    QTimer::singleShot(0, [&caixas] {
      auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      caixas << box->frameGeometry();
      // Clicking the default button closes the box, so MessageBox returns and the next round can
      // open it again.
      box->defaultButton()->click();
    });
    Dialogs::instance().MessageBox(QStringLiteral("Atenção"), QStringLiteral("Atenção!"), mbOK, MsgIcon::Warning, mbOK,
                                   &dono);
  }
  ASSERT_EQ(caixas.size(), 2);
  EXPECT_EQ(caixas[1], caixas[0]);
}

// A dialog made without an owner (kept for the whole run and shown from any
// form) opens over the window it is shown from, wherever that was moved.
TEST(LugarDasJanelas, SemDonoAbreSobreAJanelaDeOndeSeMostra) {
  const QRect tela = QGuiApplication::primaryScreen()->availableGeometry();
  QWidget janela;
  janela.resize(700, 500);
  janela.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
  QDialog dialogo;
  dialogo.resize(300, 140);
  // Two positions near opposite corners, the second leaving 20 and 40 pixels beyond the 700 x 500
  // window, so the dialog must follow the window rather than open at a fixed spot.
  const QPoint cantos[] = {tela.topLeft() + QPoint(20, 20),
                           tela.topLeft() + QPoint(tela.width() - 720, tela.height() - 540)};
  for (const QPoint &canto : cantos) {
    SCOPED_TRACE(canto.x());
    janela.move(canto);
    // Activating the window makes it the one the ownerless dialog is shown from.
    janela.activateWindow();
    QApplication::setActiveWindow(&janela);
    QApplication::processEvents();
    QRect lugar;
    QTimer::singleShot(0, &dialogo, [&] {
      lugar = dialogo.frameGeometry();
      dialogo.reject();
    });
    dialogo.exec();
    EXPECT_NEAR(lugar.center().x(), janela.frameGeometry().center().x(), 1);
    EXPECT_NEAR(lugar.center().y(), janela.frameGeometry().center().y(), 1);
  }
}
