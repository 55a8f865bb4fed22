#pragma once
// Lines of the manufacturers' fixed-column files for the validator's tests:
// a clean line of each layout, and a way to change one field of it.
#include "core/uFunString.h"
#include "services/VarreduraDoValidador.h"

#include <QByteArray>
#include <QString>
#include <ostream>

namespace arquivos {

// A line of bytes; em() writes a text at a column, padded with blanks to the
// field's width, widening the line when needed.
struct Linha {
  QByteArray b;
  explicit Linha(const QByteArray &base = QByteArray()) : b(base) {}
  Linha &em(int coluna, int tamanho, const QByteArray &texto) {
    QByteArray t = texto.left(tamanho);
    t.append(QByteArray(tamanho - t.size(), ' '));
    if (b.size() < coluna - 1 + tamanho)
      b.append(QByteArray(coluna - 1 + tamanho - b.size(), ' '));
    b.replace(coluna - 1, tamanho, t);
    return *this;
  }
  Linha &corta(int tamanho) {
    b.truncate(tamanho);
    return *this;
  }
  Linha &mais(const QByteArray &texto) {
    b.append(texto);
    return *this;
  }
  operator QByteArray() const { return b; }
  // Lives as long as the full expression that made the line.
  operator QByteArrayView() const { return b; }
};

inline Linha S1() {
  return Linha()
      .em(1, 2, "S1")
      .em(3, 14, "12345678000195")
      .em(17, 50, "FISCALTEC INDUSTRIA DE EQUIPAMENTOS LTDA")
      .em(67, 50, "AV DAS INDUSTRIAS, 1000")
      .em(117, 2, "QZ")
      .em(119, 2, "06")
      .em(121, 4, "2021")
      .em(125, 50, "JOSE DA SILVA")
      .em(175, 1, "1");
}

inline Linha I1() {
  return Linha()
      .em(1, 2, "I1")
      .em(3, 1, "1")
      .em(4, 14, "12345678000195")
      .em(18, 50, "FISCALTEC INDUSTRIA DE EQUIPAMENTOS LTDA")
      .em(68, 50, "AV DAS INDUSTRIAS, 1000")
      .em(118, 2, "QZ")
      .em(120, 2, "06")
      .em(122, 4, "2021")
      .em(126, 50, "JOSE DA SILVA")
      .em(176, 1, "1");
}

inline Linha S2(const QByteArray &numero = "FT0100009999") {
  return Linha()
      .em(1, 2, "S2")
      .em(3, 6, "FT0101")
      .em(9, 20, numero)
      .em(29, 14, "78901234000105")
      .em(43, 15, "1002003004642")
      .em(58, 15, "0012345")
      .em(73, 14, "11222333000181")
      .em(87, 15, "1002003004154")
      .em(102, 40, "ASSISTEC AUTOMACAO COMERCIAL LTDA")
      .em(142, 2, "QZ");
}

inline Linha I2(const QByteArray &numero = "FT020000000456") {
  return Linha()
      .em(1, 2, "I2")
      .em(3, 6, "FT0201")
      .em(9, 20, numero)
      .em(29, 14, "78901234000105")
      .em(43, 15, "1002003004642")
      .em(58, 15, "0012345")
      .em(73, 256, QByteArray(200, 'A'))
      .em(329, 256, QByteArray(256, 'B'))
      .em(585, 2, "QZ");
}

inline Linha S9() { return Linha().em(1, 2, "S9").em(3, 14, "12345678000195").em(17, 3, "001").em(20, 6, "000003"); }
inline Linha I9() { return Linha().em(1, 2, "I9").em(3, 14, "12345678000195").em(17, 3, "001").em(20, 6, "000003"); }

// The acts of the demo's models the tests name.
inline AtosPorCodigo Atos() {
  return {
      {QStringLiteral("FT0101"), {QStringLiteral("ECF-IF"), QStringLiteral("FT0199999999")}},
      {QStringLiteral("FT0201"), {QStringLiteral("ECF-MFB"), QStringLiteral("FT029999999999")}},
      {QStringLiteral("PX1001"), {QStringLiteral("ECF-PDV"), QStringLiteral("INDEFINIDO")}},
      {QStringLiteral("FT0601"), {QStringLiteral("ECF-IF"), QStringLiteral("FT1_99999999")}},
  };
}

inline QByteArray Arquivo(std::initializer_list<QByteArray> linhas, const QByteArray &fim = "\r\n") {
  QByteArray r;
  for (const QByteArray &l : linhas)
    r += l + fim;
  return r;
}

} // namespace arquivos

// Failures show texts as texts.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
