// The reversible cipher under which every user table stores passwords, and
// the generator of initial passwords.
#include "uFunString.h"

#include <QRandomGenerator>

namespace {

// Deployment setting, handed over at start-up: every installation sharing a
// server must use that server's key.
QString &Chave() {
  static QString chave;
  return chave;
}

const QString &ChaveDefinida() {
  if (Chave().isEmpty())
    throw ERotinaErro(QStringLiteral("Chave de criptografia não definida na configuração do sistema!"));
  return Chave();
}

QString Hex2(int v) { return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper(); }

int ValorHex(QChar c) {
  const ushort u = c.unicode();
  if (u >= '0' && u <= '9')
    return u - '0';
  if (u >= 'A' && u <= 'F')
    return u - 'A' + 10;
  if (u >= 'a' && u <= 'f')
    return u - 'a' + 10;
  return -1;
}

int ParHex(const QString &texto, qsizetype i) {
  const int alto = ValorHex(texto.at(i));
  const int baixo = ValorHex(texto.at(i + 1));
  if (alto < 0 || baixo < 0)
    throw ERotinaErro(QStringLiteral("'") + texto.mid(i, 2) + QStringLiteral("' não é um valor hexadecimal válido"));
  return alto * 16 + baixo;
}

QString Decifra(const QString &texto) {
  if (texto.size() % 2 != 0)
    throw ERotinaErro(QStringLiteral("Texto criptografado inválido: número ímpar de dígitos"));
  const QString &chave = ChaveDefinida();
  int a = ParHex(texto, 0);
  QString r;
  qsizetype k = 0;
  for (qsizetype i = 2; i < texto.size(); i += 2) {
    const int b = ParHex(texto, i);
    const int c = b ^ chave.at(k).unicode();
    k = (k + 1) % chave.size();
    r += QChar(char16_t(c > a ? c - a : c - a + 255));
    a = b;
  }
  return r;
}

} // namespace

void DefineChaveCriptografia(const QString &chave) { Chave() = chave; }

QString ChaveCriptografia() { return Chave(); }

QString CriptografaTextoComSemente(const QString &texto, int semente) {
  const QString &chave = ChaveDefinida();
  int a = semente & 0xFF;
  QString r = Hex2(a);
  qsizetype k = 0;
  for (QChar c : texto) {
    a = ((a + c.unicode()) % 255) ^ chave.at(k).unicode();
    k = (k + 1) % chave.size();
    r += Hex2(a);
  }
  return r;
}

QString CriptografaTexto(const QString &modo, const QString &texto) {
  if (texto.isEmpty())
    return QString();
  if (modo == QLatin1String("C"))
    return CriptografaTextoComSemente(texto, int(QRandomGenerator::system()->bounded(256)));
  if (modo == QLatin1String("D"))
    return Decifra(texto);
  return QString();
}

QString GeraSenhaAleatoria() {
  static const QString minusculas = QStringLiteral("abcdefghijkmnpqrstuvwxyzab");
  static const QString digitos = QStringLiteral("12345678912345678112345612");
  static const QString maiusculas = QStringLiteral("ABCDEFGHIJKMNPQRSTUVWXYZAB");
  // Positions 1 to 25 only: the 26th character is never drawn.
  auto sorteia = [](const QString &alfabeto) { return alfabeto.at(QRandomGenerator::system()->bounded(25)); };
  QChar s[9];
  for (int i = 0; i < 3; ++i)
    s[i] = sorteia(minusculas);
  for (int i = 3; i < 6; ++i)
    s[i] = sorteia(digitos);
  for (int i = 6; i < 9; ++i)
    s[i] = sorteia(maiusculas);
  QString senha;
  for (char posicao : {'6', '2', '8', '3', '9', '4', '1', '5', '7'})
    senha += s[posicao - '1'];
  return senha;
}
