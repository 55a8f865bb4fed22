// The typing rules a form takes: Enter moving on as Tab does, and fields
// typed in upper case; both through keys on a shown, active window.
#include "platform/ui/Digitacao.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

// A dialog as the forms build it: a default button under a column of fields,
// each field's exit counted.
class Janela : public QDialog {
 public:
  Janela() {
    setObjectName(QStringLiteral("Janela"));
    auto *l = new QVBoxLayout(this);
    for (QWidget *w : std::initializer_list<QWidget *>{nome, lista, data, ativo, uf, memo, ok}) {
      l->addWidget(w);
      w->installEventFilter(&saidas);
    }
    nome->setObjectName(QStringLiteral("nome"));
    lista->setObjectName(QStringLiteral("lista"));
    lista->setEditable(true);
    lista->addItems({QStringLiteral("INTERNA"), QStringLiteral("EXTERNA")});
    data->setObjectName(QStringLiteral("data"));
    data->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    ativo->setObjectName(QStringLiteral("ativo"));
    uf->setObjectName(QStringLiteral("uf"));
    memo->setObjectName(QStringLiteral("memo"));
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, [this] { ++cliques; });
    EnterPassaAoProximo(this);
    MaiusculasNaDigitacao(uf);
  }
  struct Saidas : QObject {
    QStringList nomes;
    bool eventFilter(QObject *o, QEvent *e) override {
      if (e->type() == QEvent::FocusOut)
        nomes << o->objectName();
      return false;
    }
  } saidas;
  QLineEdit *nome = new QLineEdit(this);
  QComboBox *lista = new QComboBox(this);
  QDateEdit *data = new QDateEdit(QDate(2025, 3, 14), this);
  QCheckBox *ativo = new QCheckBox(QStringLiteral("Ativo"), this);
  QLineEdit *uf = new QLineEdit(this);
  QPlainTextEdit *memo = new QPlainTextEdit(this);
  QPushButton *ok = new QPushButton(QStringLiteral("OK"), this);
  int cliques = 0;
};

void Ativa(QWidget *w) {
  w->show();
  w->activateWindow();
  QApplication::setActiveWindow(w);
  QApplication::processEvents();
}

TEST(Digitacao, EnterMovesOnAsTabDoesAndGoesNoFurther) {
  const struct {
    const char *de, *para;
    Qt::Key tecla;
    Qt::KeyboardModifiers mod;
  } casos[] = {
      {"nome", "lista", Qt::Key_Return, Qt::NoModifier},
      {"lista", "data", Qt::Key_Enter, Qt::KeypadModifier}, // no item added to the editable list
      {"data", "ativo", Qt::Key_Return, Qt::NoModifier},    // not the date's next section
      {"ativo", "uf", Qt::Key_Enter, Qt::KeypadModifier},
      {"uf", "memo", Qt::Key_Return, Qt::NoModifier},
  };
  Janela j;
  Ativa(&j);
  for (const auto &c : casos) {
    SCOPED_TRACE(c.de);
    auto *de = j.findChild<QWidget *>(QString::fromLatin1(c.de));
    de->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), de);
    j.saidas.nomes.clear();
    QTest::keyClick(QApplication::focusWidget(), c.tecla, c.mod);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(c.para));
    // The field's exit ran, as a Tab runs it.
    EXPECT_EQ(j.saidas.nomes, QStringList{QString::fromLatin1(c.de)});
  }
  EXPECT_EQ(j.lista->count(), 2);
  EXPECT_EQ(j.data->date(), QDate(2025, 3, 14));
  EXPECT_EQ(j.cliques, 0); // the default button was not pressed
  EXPECT_TRUE(j.isVisible());
  // A memo keeps its new lines; a button its own Enter.
  QTest::keyClicks(j.memo, QStringLiteral("a"));
  QTest::keyClick(j.memo, Qt::Key_Return);
  EXPECT_EQ(j.memo->toPlainText(), QStringLiteral("a\n"));
  j.ok->setFocus();
  QTest::keyClick(j.ok, Qt::Key_Return);
  EXPECT_EQ(j.cliques, 1);
}

TEST(Digitacao, UpperCaseAsItIsTypedWithTheCursorKept) {
  Janela j;
  Ativa(&j);
  j.uf->setFocus();
  QTest::keyClicks(j.uf, QStringLiteral("qz"));
  EXPECT_EQ(j.uf->text(), QStringLiteral("QZ"));
  QTest::keyClick(j.uf, Qt::Key_Home);
  QTest::keyClicks(j.uf, QStringLiteral("s"));
  EXPECT_EQ(j.uf->text(), QStringLiteral("SQZ"));
  EXPECT_EQ(j.uf->cursorPosition(), 1);
  // Taken twice, the rule is still one.
  MaiusculasNaDigitacao(j.uf);
  QTest::keyClicks(j.uf, QStringLiteral("x"));
  EXPECT_EQ(j.uf->text(), QStringLiteral("SXQZ"));
  EXPECT_EQ(j.nome->validator(), nullptr);
}

} // namespace
