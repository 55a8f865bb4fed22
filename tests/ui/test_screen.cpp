#include "platform/ui/ModalForm.h"
#include "platform/ui/ScreenScale.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

TEST(ScreenScale, ReferenceHeightForUsualScreens) {
  const std::pair<int, int> table[] = {{600, 707},  {720, 849},   {767, 905},   {768, 768},   {800, 800},
                                       {801, 760},  {864, 820},   {900, 855},   {960, 912},   {1024, 972},
                                       {1050, 997}, {1080, 1026}, {1200, 1140}, {1440, 1368}, {2160, 2052}};
  for (auto [h, r] : table)
    EXPECT_EQ(referenceHeight(h), r) << h;
}

TEST(ScreenScale, ScalesByScreenOverReferenceHalvesToEven) {
  EXPECT_EQ(scaleToScreen(100, 720, referenceHeight(720)), 85);
  EXPECT_EQ(scaleToScreen(100, 1080, referenceHeight(1080)), 105);
  EXPECT_EQ(scaleToScreen(100, 768, referenceHeight(768)), 100);
  EXPECT_EQ(scaleToScreen(100, 800, referenceHeight(800)), 100);
  // 1 x 2 / 4 = 0.5 and 3 x 2 / 4 = 1.5, 5 x 2 / 4 = 2.5
  EXPECT_EQ(scaleToScreen(1, 2, 4), 0);
  EXPECT_EQ(scaleToScreen(3, 2, 4), 2);
  EXPECT_EQ(scaleToScreen(5, 2, 4), 2);
}

namespace {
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
  static int alive;
  ~Form() override { --alive; }
};
int Form::alive = 0;
} // namespace

TEST(ModalForm, CreatesSizesRescalesShowsAndFrees) {
  setScreenHeightOverride(720);
  Form *fForm = nullptr;
  QRect editGeometry, labelGeometry;
  QSize formSize;
  int fontSize = 0;
  const int r = ShowModalForm<Form>(fForm, nullptr, [&](Form &f) {
    ++Form::alive;
    QTimer::singleShot(0, &f, [&] {
      editGeometry = f.edit->geometry();
      labelGeometry = f.label->geometry();
      formSize = f.size();
      fontSize = f.font().pointSize();
      f.accept();
    });
  });
  setScreenHeightOverride(0);
  EXPECT_EQ(r, QDialog::Accepted);
  EXPECT_EQ(fForm, nullptr);
  EXPECT_EQ(Form::alive, 0);
  EXPECT_EQ(editGeometry, QRect(10, 85, 200, 85));
  EXPECT_EQ(labelGeometry, QRect(10, 254, 200, 20)); // a label moves, keeps its height
  EXPECT_EQ(fontSize, 8);                            // 10 x 720 / 849 = 8.48
  const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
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
  EXPECT_EQ(fForm, nullptr);
  EXPECT_EQ(Form::alive, 0);
}
