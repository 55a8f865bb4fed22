#include "admin/uTesteConsultasRegras.h"

#include "core/SqlQuote.h"
#include "core/uFunString.h"

#include <QStringDecoder>

namespace {

bool InicioDeNome(QChar c) { return c.isLetter() || c == u'_'; }
bool ParteDeNome(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#'; }

// Walks the text's tokens as the server does, handing each bare word (upper
// case) or other sign to `visita`; quotes, double-quoted names and comments
// are passed over. An unclosed quote or comment hides the rest of the text.
template <class Visita>
void PercorrePalavras(const QString &sql, Visita visita) {
  const qsizetype n = sql.size();
  qsizetype i = 0;
  while (i < n) {
    const QChar c = sql[i];
    if (c.isSpace()) {
      ++i;
    } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
      const qsizetype e = sql.indexOf(u'\n', i);
      i = e < 0 ? n : e + 1;
    } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
      const qsizetype e = sql.indexOf(QStringLiteral("*/"), i + 2);
      i = e < 0 ? n : e + 2;
    } else if (c == u'\'' || c == u'"') {
      // A doubled quote inside a text is the quote itself.
      qsizetype j = i + 1;
      for (;;) {
        j = sql.indexOf(c, j);
        if (j < 0 || j + 1 >= n || sql[j + 1] != c)
          break;
        j += 2;
      }
      i = j < 0 ? n : j + 1;
    } else if (InicioDeNome(c)) {
      qsizetype j = i + 1;
      while (j < n && ParteDeNome(sql[j]))
        ++j;
      if (!visita(sql.mid(i, j - i).toUpper()))
        return;
      i = j;
    } else if (c.isDigit()) {
      qsizetype j = i + 1;
      while (j < n && (ParteDeNome(sql[j]) || sql[j] == u'.'))
        ++j;
      if (!visita(QString()))
        return;
      i = j;
    } else {
      if (!visita(QString(c)))
        return;
      ++i;
    }
  }
}

} // namespace

TipoDaSentenca ClassificaSentenca(const QString &sql) {
  TipoDaSentenca t;
  bool primeira = true;
  // Only a WHERE of the statement itself limits its rows: one inside
  // parentheses belongs to a subquery, one after a ";" to another statement.
  int nivel = 0;
  PercorrePalavras(sql, [&](const QString &palavra) {
    if (primeira) {
      primeira = false;
      t.palavra = palavra;
      t.consulta =
          palavra == QLatin1String("SELECT") || palavra == QLatin1String("WITH") || palavra == QLatin1String("(");
    }
    if (palavra == QLatin1String("(")) {
      ++nivel;
    } else if (palavra == QLatin1String(")")) {
      // A stray closing parenthesis does not bring a subquery's WHERE up.
      nivel = nivel > 0 ? nivel - 1 : -1;
      if (nivel < 0)
        return false;
    } else if (nivel == 0 && palavra == QLatin1String(";")) {
      return false;
    } else if (nivel == 0 && palavra == QLatin1String("WHERE")) {
      t.temWhere = true;
      return false;
    }
    return true;
  });
  return t;
}

LinhaDoScript ClassificaLinhaDoScript(const QString &linha) {
  const TipoDaSentenca t = ClassificaSentenca(linha);
  if (t.palavra == QLatin1String("INSERT"))
    return LinhaDoScript::Executa;
  if (t.exigeWhere())
    return t.temWhere ? LinhaDoScript::Executa : LinhaDoScript::SemWhere;
  return LinhaDoScript::Ignora;
}

QString LinhaDeCorrecaoDoRecadastramento(qint64 ano, qint64 processamento, const QString &serie) {
  return QStringLiteral("UPDATE VAZORO.TBECF  SET DS_RECADASTRAMENTO='DISPENSADO'  WHERE NR_ANO_AUTORIZACAO=") +
         SqlNumero(ano) + QStringLiteral("   AND NR_PROCESSAMENTO  =") + SqlNumero(processamento) +
         QStringLiteral("   AND NR_SERIE_EQUIPAMENTO=") + QuotedStr(serie) +
         QStringLiteral("   AND DS_RECADASTRAMENTO='RECADASTRADO' ");
}

void LePecasDoMotivo(const QString &linha, PecasDoMotivo &pecas) {
  const QStringList p = (linha + u';').split(u';');
  // The closing ";" makes one piece more than the line holds.
  const qsizetype n = p.size() - 1;
  QString *destino[] = {&pecas.ano, &pecas.processamento, &pecas.motivo, &pecas.justificativa};
  for (qsizetype i = 0; i < 4 && i < n; ++i)
    *destino[i] = p[i];
}

QString InsertDoMotivo(const PecasDoMotivo &pecas) {
  bool okAno = false, okProc = false;
  const qint64 ano = pecas.ano.trimmed().toLongLong(&okAno);
  const qint64 processamento = pecas.processamento.trimmed().toLongLong(&okProc);
  if (!okAno || !okProc)
    return QString();
  return QStringLiteral("INSERT INTO VAZORO.TBVOKCANCELAMENTO_ECF_MOTIVO ( NR_ANO_AUTORIZACAO, NR_PROCESSAMENTO,  "
                        "CD_MOTIVO, DS_JUSTIFICATIVA  ) VALUES ( ") +
         SqlNumero(ano) + u',' + SqlNumero(processamento) + u',' + QuotedStr(pecas.motivo) + u',' +
         QuotedStr(pecas.justificativa) + u')';
}

QString TextoDeArquivoDePessoas(const QByteArray &bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString texto = utf8.decode(bytes);
  if (!utf8.hasError())
    return texto;
  return DeWindows1252(bytes);
}

QStringList LinhasDoTexto(const QString &texto) {
  QStringList linhas = QString(texto).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n');
  if (!linhas.isEmpty() && linhas.last().isEmpty())
    linhas.removeLast();
  return linhas;
}
