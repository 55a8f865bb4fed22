// Text helpers for fixed-width lines.
#include "core/uFunString.h"

#include <gtest/gtest.h>

TEST(Texto, Alinhamento) {
  const std::pair<QString, QString> casos[] = {
      {AlinhaTexto(QStringLiteral("abc"), 6, 2), QStringLiteral("  abc ")},
      {AlinhaTexto(QStringLiteral("abcd"), 7, 2), QStringLiteral(" abcd  ")},
      {AlinhaTexto(QStringLiteral("abc"), 6, 0), QStringLiteral("abc   ")},
      {AlinhaTexto(QStringLiteral("abc"), 6, 1), QStringLiteral("   abc")},
      {AlinhaTexto(QStringLiteral("  abc  "), 5, 0), QStringLiteral("abc  ")}, // trimmed first
      {AlinhaTexto(QStringLiteral("abc"), 2, 0), QStringLiteral("ab")},
      {AlinhaTexto(QStringLiteral("abc"), 2, 1), QStringLiteral("ab")},
      {AlinhaTexto(QStringLiteral("abc"), 2, 2), QStringLiteral("ab")},
      {AlinhaTexto(QStringLiteral("abc"), 0, 1), QString()},
      {AlinhaEsquerda(QStringLiteral(" x"), 3), QStringLiteral("x  ")},
      {AlinhaDireita(QStringLiteral("1"), 10), QStringLiteral("         1")},
      {Centraliza(QString(), 3), QStringLiteral("   ")},
  };
  for (const auto &[obtido, esperado] : casos)
    EXPECT_EQ(obtido, esperado);
}

TEST(Texto, ZerosEInteiros) {
  EXPECT_EQ(FormataInteiro(42, 5), QStringLiteral("00042"));
  EXPECT_EQ(FormataInteiro(-42, 5), QStringLiteral("-00042"));
  EXPECT_EQ(FormataInteiro(123456, 3), QStringLiteral("123456"));
  EXPECT_EQ(FormataInteiro(std::numeric_limits<qint64>::min(), 1), QStringLiteral("-9223372036854775808"));
  EXPECT_EQ(FormataComZeros(QStringLiteral("42"), 5), QStringLiteral("00042"));
  EXPECT_EQ(FormataComZeros(QStringLiteral("A1"), 5), QStringLiteral("000A1"));
  EXPECT_EQ(FormataComZeros(QStringLiteral("-7"), 3), QStringLiteral("-007"));
  EXPECT_EQ(FormataComZeros(QStringLiteral("1234567"), 3), QStringLiteral("1234567"));
  // Not a 64-bit integer: the last n characters of ten zeros and the text.
  EXPECT_EQ(FormataComZeros(QStringLiteral("99999999999999999999"), 5), QStringLiteral("99999"));
  EXPECT_EQ(FormataComZeros(QStringLiteral("4 2"), 15), QStringLiteral("00000000004 2"));
  EXPECT_EQ(FormataComZeros(QString(), 4), QStringLiteral("0000"));
}

TEST(Texto, Repeticoes) {
  EXPECT_EQ(Replica(QStringLiteral("-"), 100), QString(100, QLatin1Char('-')));
  EXPECT_EQ(Replica(QStringLiteral("ab"), 3), QStringLiteral("abab")); // may pass n
  EXPECT_EQ(Replica(QString(), 5), QString());
  EXPECT_EQ(Replica(QStringLiteral("x"), 0), QString());
  EXPECT_EQ(ReplicaCaractere(QLatin1Char('*'), 4), QStringLiteral("****"));
  EXPECT_EQ(Espacos(3), QStringLiteral("   "));
  EXPECT_EQ(Espacos(0), QString());
}

TEST(Texto, Cortes) {
  QString longo;
  for (int i = 0; i < 300; ++i)
    longo += QChar(u'A' + i % 26);
  EXPECT_EQ(Esquerda(QStringLiteral("abcdef"), 0), QString());
  EXPECT_EQ(Esquerda(QStringLiteral("abcdef"), 3), QStringLiteral("abc"));
  EXPECT_EQ(Esquerda(QStringLiteral("ab"), 10), QStringLiteral("ab"));
  EXPECT_EQ(Direita(QStringLiteral("abcdef"), 2), QStringLiteral("ef"));
  // Only the first 255 characters are read: characters 246 to 255.
  EXPECT_EQ(Direita(longo, 10), longo.mid(245, 10));
  EXPECT_EQ(InverteTexto(QStringLiteral("ação")), QStringLiteral("oãça"));
  EXPECT_EQ(InverteTexto(QString()), QString());
  EXPECT_EQ(AlinhaADireitaShortString(QStringLiteral("42"), 5, QLatin1Char('0')), QStringLiteral("00042"));
  EXPECT_EQ(AlinhaADireitaShortString(QStringLiteral("123456"), 3, QLatin1Char('0')), QStringLiteral("456"));
  EXPECT_EQ(AlinhaADireitaShortString(QStringLiteral("123"), 0, QLatin1Char('0')), QString());
}

TEST(Texto, SubstituiUmaPassada) {
  struct Caso {
    const char *texto, *antigo, *novo, *esperado;
  };
  const Caso casos[] = {
      {"a;b;c", ";", "!", "a!b!c"}, {"aab", "a", "", "ab"}, // the second a moves into the visited position
      {"aaaa", "a", "", "aa"},      {"abcabc", "bc", "X", "aXaX"}, {"abc", "x", "y", "abc"}, {"abc", "", "y", "abc"},
      {"", "a", "b", ""},           {"ab", "b", "bb", "abb"}, // positions beyond the first length are not visited
  };
  for (const Caso &c : casos)
    EXPECT_EQ(SubstituiTexto(QString::fromLatin1(c.texto), QString::fromLatin1(c.antigo), QString::fromLatin1(c.novo)),
              QString::fromLatin1(c.esperado))
        << c.texto << " / " << c.antigo << " -> " << c.novo;
}

TEST(Texto, EmBranco) {
  EXPECT_TRUE(EstaEmBranco(QString()));
  EXPECT_TRUE(EstaEmBranco(QStringLiteral("    ")));
  EXPECT_FALSE(EstaEmBranco(QStringLiteral("  x ")));
  EXPECT_FALSE(EstaEmBranco(QStringLiteral("\t"))); // blank means the space character only
}
