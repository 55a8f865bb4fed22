// The one Windows-1252 table of the outside parties' files.
#include "core/uFunString.h"

#include <gtest/gtest.h>

TEST(Windows1252, CharactersBothWays) {
  const struct {
    uchar byte;
    char16_t caractere;
  } casos[] = {{0x41, u'A'},   {0x80, u'€'},   {0x8A, u'Š'},   {0x92, u'’'},   {0x9F, u'Ÿ'},
               {0x81, 0x0081}, {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090}, {0x9D, 0x009D},
               {0xA0, 0x00A0}, {0xC7, u'Ç'},   {0xE3, u'ã'},   {0xFF, u'ÿ'},   {0x00, 0x0000}};
  for (const auto &c : casos) {
    EXPECT_EQ(CaractereWindows1252(c.byte).unicode(), c.caractere) << int(c.byte);
    EXPECT_EQ(ParaWindows1252(QString(QChar(c.caractere))), QByteArray(1, char(c.byte))) << int(c.byte);
  }
}

TEST(Windows1252, EveryByteComesBackUnchanged) {
  QByteArray todos;
  for (int b = 0; b < 256; ++b)
    todos += char(b);
  const QString texto = DeWindows1252(todos);
  ASSERT_EQ(texto.size(), 256);
  EXPECT_EQ(ParaWindows1252(texto), todos);
}

TEST(Windows1252, WhatTheCodePageCannotHoldIsAQuestionMark) {
  const struct {
    QString texto;
    QByteArray bytes;
  } casos[] = {
      {QStringLiteral("Łódź"), QByteArray("?\xF3"
                                          "d?")},
      {QString(QChar(0x0080)), QByteArray("?")},
      {QString(QChar(0x009E)), QByteArray("?")},
      {QString::fromUtf8("a\xF0\x9F\x98\x80z"), QByteArray("a?z")}, // one character outside the basic plane
      {QString(QChar(0xD800)), QByteArray("?")},                    // a lone surrogate
  };
  for (const auto &c : casos)
    EXPECT_EQ(ParaWindows1252(c.texto).toHex(' '), c.bytes.toHex(' ')) << c.texto.toStdString();
}
