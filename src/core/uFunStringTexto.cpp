// Text helpers for fixed-width lines and printed documents. Several keep the
// limits of the short strings they were first written for (255 characters).
#include "uFunString.h"
#include "uFunStringInterno.h"

#include <algorithm>

using funstring::Apara;

QString AlinhaTexto(const QString &texto, int largura, int modo) {
  largura = std::max(largura, 0);
  QString r = Apara(texto).left(largura);
  switch (modo) {
  case 0:
    r = r.leftJustified(largura, QLatin1Char(' '));
    break;
  case 1:
    r = r.rightJustified(largura, QLatin1Char(' '));
    break;
  case 2:
    while (r.size() < largura) {
      if (r.size() % 2 == 1)
        r.prepend(QLatin1Char(' '));
      else
        r.append(QLatin1Char(' '));
    }
    break;
  default:
    break;
  }
  return r;
}

QString AlinhaEsquerda(const QString &texto, int largura) { return AlinhaTexto(texto, largura, 0); }
QString AlinhaDireita(const QString &texto, int largura) { return AlinhaTexto(texto, largura, 1); }
QString Centraliza(const QString &texto, int largura) { return AlinhaTexto(texto, largura, 2); }

QString FormataInteiro(qint64 valor, int digitos) {
  const bool negativo = valor < 0;
  // The magnitude as unsigned text so that the smallest 64-bit value survives.
  const quint64 magnitude = negativo ? quint64(0) - quint64(valor) : quint64(valor);
  QString r = QString::number(magnitude).rightJustified(std::max(digitos, 0), QLatin1Char('0'));
  return negativo ? QLatin1Char('-') + r : r;
}

QString FormataComZeros(const QString &texto, int n) {
  qint64 v = 0;
  if (funstring::LeInt64(texto, v))
    return FormataInteiro(v, n);
  const QString r = QStringLiteral("0000000000") + texto;
  return r.right(std::max(n, 0));
}

QString Replica(const QString &texto, int n) {
  QString r;
  if (texto.isEmpty())
    return r;
  while (r.size() < n)
    r += texto;
  return r;
}

QString ReplicaCaractere(QChar c, int n) { return QString(std::max(n, 0), c); }

QString Espacos(int n) { return ReplicaCaractere(QLatin1Char(' '), n); }

QString Esquerda(const QString &texto, int n) { return texto.left(std::max(n, 0)); }

QString Direita(const QString &texto, int n) { return texto.left(255).right(std::max(n, 0)); }

QString InverteTexto(const QString &texto) {
  QString r = texto.left(255);
  std::reverse(r.begin(), r.end());
  return r;
}

QString AlinhaADireitaShortString(const QString &texto, int n, QChar preenchimento) {
  const QString t = texto.left(255);
  if (n <= 0)
    return QString();
  if (t.size() < n)
    return QString(n - t.size(), preenchimento) + t;
  return t.right(n);
}

QString SubstituiTexto(const QString &texto, const QString &antigo, const QString &novo) {
  if (antigo.isEmpty())
    return texto;
  // One pass over the positions the text had at the call; a replacement shifts
  // what follows, and those shifted characters are not looked at again.
  QString r = texto;
  const qsizetype tamanhoInicial = texto.size();
  for (qsizetype i = 0; i < tamanhoInicial && i < r.size(); ++i) {
    if (QStringView(r).mid(i).startsWith(antigo)) {
      r.remove(i, antigo.size());
      r.insert(i, novo);
    }
  }
  return r;
}

bool EstaEmBranco(const QString &texto) {
  for (QChar c : texto)
    if (c != QLatin1Char(' '))
      return false;
  return true;
}
