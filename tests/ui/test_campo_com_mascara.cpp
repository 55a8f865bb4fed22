// A masked field clicked with the mouse, then typed: the digits go where a
// person expects them.
#include "platform/ui/CampoComMascara.h"

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "support/PontoDoCaractere.h"

TEST(CampoComMascara, OCliqueLevaAoPrimeiroLugarVazio) {
  const struct Caso {
    const char *mascara;
    const char *antes;    // typed before the click
    int clique;           // the character clicked
    const char *digitos;  // typed after it
    const char *mostrado; // what the field shows then
  } casos[] = {
      // An empty IE clicked after its "-", and in its middle.
      {"999.999999-9999;_", "", 12, "1234567890123", "123.456789-0123"},
      {"999.999999-9999;_", "", 7, "123", "123.______-____"},
      {"999999999-9999;_", "", 11, "100200300", "100200300-____"},
      // The blank of the mask a space.
      {"999.999999-9999", "", 12, "12", "12 .      -    "},
      // Part typed: a click past it goes on from it; a click on it mends there.
      {"999.999999-9999;_", "1002", 12, "003", "100.2003__-____"},
      {"999.999999-9999;_", "1002", 1, "9", "190.2_____-____"},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(std::string(c.mascara) + " / " + c.antes + " / " + std::to_string(c.clique));
    QWidget janela;
    auto *campo = new QLineEdit(&janela);
    auto *outro = new QLineEdit(&janela);
    auto *l = new QVBoxLayout(&janela);
    l->addWidget(outro);
    l->addWidget(campo);
    campo->setInputMask(QString::fromLatin1(c.mascara));
    janela.show();
    janela.activateWindow();
    QApplication::setActiveWindow(&janela);
    outro->setFocus();
    QApplication::processEvents();
    if (*c.antes) {
      campo->setFocus();
      campo->setCursorPosition(0);
      QTest::keyClicks(campo, QString::fromLatin1(c.antes));
      outro->setFocus();
    }
    QTest::mouseClick(campo, Qt::LeftButton, {}, PontoDoCaractere(campo, c.clique));
    ASSERT_EQ(QApplication::focusWidget(), campo);
    QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(c.digitos));
    EXPECT_EQ(campo->displayText().toStdString(), std::string(c.mostrado));
  }
}
