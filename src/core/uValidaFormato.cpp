#include "core/uValidaFormato.h"

namespace {
bool LetraOuDigito(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'); }

bool Aceita(QChar f, QChar c) {
  if (f == u'/')
    return c == u'/';
  if (f == u'9')
    return c >= u'0' && c <= u'9';
  if (f == u'_')
    return c == u'1' || c == u'2';
  if (LetraOuDigito(f)) // "X" and any other letter or digit
    return LetraOuDigito(c);
  return true;
}
} // namespace

QString ValidaFormato(const QString &Numero, const QString &Formato) {
  const QString numero = Numero.trimmed();
  const QString formato = Formato.trimmed();
  const int k = formato.size() >= 4 && formato[3] == u'_' ? 3 : 4;
  const bool prefixoLiteral = !formato.isEmpty() && formato[0] >= u'A' && formato[0] <= u'Z';
  if (formato == QStringLiteral("INDEFINIDO"))
    return QString();
  if (numero.isEmpty())
    return QStringLiteral("  Erro - Validação do formato: Número de fabricação não informado");
  if (numero.size() != formato.size())
    return QStringLiteral("  Erro - Número de fabricação <") + numero +
           QStringLiteral("> incompatível com o respectivo formato <") + formato + u'>';
  if (prefixoLiteral && numero.left(k) != formato.left(k))
    return QStringLiteral("  Erro - As %1 posições iniciais do número <").arg(k) + numero +
           QStringLiteral("> diferem das %1 posicoes iniciais do formato <").arg(k) + formato + u'>';
  // A "?" typed where the mask takes any character fits: the refused
  // positions decide, not the marks in the echo.
  QString eco = numero;
  bool recusado = false;
  for (qsizetype i = 0; i < formato.size(); ++i)
    if (!Aceita(formato[i], numero[i])) {
      eco[i] = u'?';
      recusado = true;
    }
  if (!recusado)
    return QString();
  return QStringLiteral("  Erro - <") + numero + QStringLiteral("->") + eco +
         QStringLiteral("> Número imcompatível com o formato <") + formato +
         QStringLiteral("> nas posições indicadas por <?> ");
}
