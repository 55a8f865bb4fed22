// The password cipher and the initial passwords.
#include "core/uFunString.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

class Cifra : public ::testing::Test {
 protected:
  void SetUp() override {
    anterior_ = ChaveCriptografia();
    DefineChaveCriptografia(QStringLiteral("K3Y 9Z"));
  }
  void TearDown() override { DefineChaveCriptografia(anterior_); }
  QString anterior_;
};

} // namespace

TEST_F(Cifra, SementeEChaveFixasDaoSaidaConhecida) {
  EXPECT_EQ(CriptografaTextoComSemente(QStringLiteral("Senha1"), 0x5A), QStringLiteral("5AE67FB43DA782"));
  // Longer than the key: the key starts again at its first character.
  EXPECT_EQ(CriptografaTextoComSemente(QStringLiteral("abcdefgh"), 0xFF), QStringLiteral("FF2ABF7AFE5D994A81"));
  EXPECT_EQ(CriptografaTexto(QStringLiteral("D"), QStringLiteral("5AE67FB43DA782")), QStringLiteral("Senha1"));
  EXPECT_EQ(CriptografaTexto(QStringLiteral("D"), QStringLiteral("ff2abf7afe5d994a81")), QStringLiteral("abcdefgh"));
}

TEST_F(Cifra, IdaEVolta) {
  const QString senha = QStringLiteral("aB3dE5gH9");
  QSet<QString> cifradas;
  for (int i = 0; i < 50; ++i) {
    const QString c = CriptografaTexto(QStringLiteral("C"), senha);
    ASSERT_EQ(c.size(), 20);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{20}$")).match(c).hasMatch()) << qPrintable(c);
    EXPECT_EQ(CriptografaTexto(QStringLiteral("D"), c), senha);
    cifradas.insert(c);
  }
  EXPECT_GT(cifradas.size(), 1); // a new seed on each call
  // Every seed, including 255, and every code from 1 to 254 come back.
  QString todos;
  for (int c = 1; c <= 254; ++c)
    todos += QChar(c);
  for (int semente = 0; semente < 256; ++semente)
    ASSERT_EQ(CriptografaTexto(QStringLiteral("D"), CriptografaTextoComSemente(todos, semente)), todos) << semente;
}

TEST_F(Cifra, ModosETextosInvalidos) {
  EXPECT_EQ(CriptografaTexto(QStringLiteral("c"), QStringLiteral("senha")), QString());
  EXPECT_EQ(CriptografaTexto(QStringLiteral("X"), QStringLiteral("senha")), QString());
  EXPECT_EQ(CriptografaTexto(QStringLiteral("C"), QString()), QString());
  EXPECT_EQ(CriptografaTexto(QStringLiteral("D"), QString()), QString());
  EXPECT_EQ(CriptografaTexto(QStringLiteral("D"), QStringLiteral("5A")), QString());
  for (const char *ruim : {"5AG1", "5AE67", "senha", "5A E6"})
    EXPECT_THROW(CriptografaTexto(QStringLiteral("D"), QString::fromLatin1(ruim)), ERotinaErro) << ruim;
}

TEST_F(Cifra, SemChaveNaoCifra) {
  DefineChaveCriptografia(QString());
  EXPECT_THROW(CriptografaTexto(QStringLiteral("C"), QStringLiteral("senha")), ERotinaErro);
  EXPECT_THROW(CriptografaTexto(QStringLiteral("D"), QStringLiteral("5AE6")), ERotinaErro);
}

TEST(SenhaInicial, SeguePadraoEEvitaCaracteresAmbiguos) {
  // Digit, lower, upper, lower, upper, digit, lower, digit, upper.
  const QRegularExpression padrao(QStringLiteral("^[1-9][a-z][A-Z][a-z][A-Z][1-9][a-z][1-9][A-Z]$"));
  QSet<QChar> vistos;
  for (int i = 0; i < 10000; ++i) {
    const QString s = GeraSenhaAleatoria();
    ASSERT_TRUE(padrao.match(s).hasMatch()) << qPrintable(s);
    for (QChar c : s) {
      ASSERT_FALSE(QStringLiteral("0loLO").contains(c)) << qPrintable(s);
      vistos.insert(c);
    }
  }
  // Every character of the alphabets shows up: 9 digits, 24 letters of each case.
  EXPECT_EQ(vistos.size(), 9 + 24 + 24);
}
