/*
 * Builds the SQL text for an ECF use authorization: the VALUES part of a TBECF insert from one
 * LinhaDaAutorizacaoDeUso, the INSERT of a PAF/UAP history row, and the SELECT that finds the
 * authorization in force for a serial at a moment. Each value is written into the text through the
 * SqlQuote helpers rather than bound as a parameter, so each function returns a finished statement
 * or fragment.
 */
#include "core/uAutorizacaoDeUso.h"

#include "core/SqlQuote.h"

QString ValoresDaAutorizacaoDeUso(const LinhaDaAutorizacaoDeUso &l) {
  // The authorization moment fills both DT_AUTORIZACAO and DT_HORA_PROCESSAMENTO, so it is
  // formatted once, and every piece carries its own trailing comma.
  const QString D = SqlData(l.autorizacao) + u',';
  const auto q = [](const QString &v) { return QuotedStr(v) + u','; };
  // Values follow the column list one to one across all 19 columns: DT_CESSACAO and
  // DT_CANCELAMENTO are null, FL_CONFIRMADO is 'S', NM_VOK takes idAtestado as a number, and
  // DS_RECADASTRAMENTO is the literal NÃO EXIGIDO.
  return QStringLiteral("( NR_ANO_AUTORIZACAO,  NR_PROCESSAMENTO,  CD_IE,  CD_CNPJ,  CD_ATO_HOMOLOGATORIO,  "
                        "NR_SERIE_EQUIPAMENTO,  DT_AUTORIZACAO,  DT_CESSACAO,  DT_HORA_PROCESSAMENTO,  "
                        "DS_LOGIN_USUARIO,  FL_CONFIRMADO,  CD_TCR_INTERVENTORA,  TP_ACESSORIO,  CD_MD5,  "
                        "CD_ATO_REGISTRO_UAP,  NM_FABRICAO_UAP,  DT_CANCELAMENTO,  NM_VOK,  DS_RECADASTRAMENTO  ) "
                        "VALUES ( -1, -1,") +
         q(l.ie) + q(l.cnpj) + q(l.ato) + q(l.serie) + D + QStringLiteral(" null, ") + D + q(l.login) +
         q(QStringLiteral("S")) + q(l.tcr) + q(l.tp) + q(l.md5) + q(l.uap) + q(l.fab) + QStringLiteral(" null,") +
         SqlNumero(l.idAtestado) + u',' + QuotedStr(QStringLiteral("NÃO EXIGIDO")) + u')';
}

QString InsertDoHistoricoPafUap(const QVariant &ano, const QVariant &processamento, const QVariant &tcr,
                                const QString &tp, const QString &md5, const QVariant &uap, const QVariant &fab,
                                const QDateTime &troca) {
  // ano, processamento and fab pass through SqlValor, tcr and uap through SqlTexto, while tp and
  // md5 are always quoted strings.
  return QStringLiteral(" INSERT INTO VAZORO.TBHISTORICO_PAF_UAP (  NR_ANO_AUTORIZACAO,  NR_PROCESSAMENTO,  "
                        "CD_TCR_INTERVENTORA,  TP_ACESSORIO,  CD_MD5,  CD_ATO_REGISTRO_UAP,  NM_FABRICACAO_UAP,  "
                        "DT_TROCA  ) VALUES ( ") +
         SqlValor(ano) + u',' + SqlValor(processamento) + u',' + SqlTexto(tcr) + u',' + QuotedStr(tp) + u',' +
         QuotedStr(md5) + u',' + SqlTexto(uap) + u',' + SqlValor(fab) + u',' + SqlData(troca) + QStringLiteral(" )");
}

QString SqlDaAutorizacaoEmVigor(const QString &colunas, const QString &serie, bool serieAparada,
                                const QList<std::pair<QString, QString>> &contribuinte, const QDateTime &momento) {
  // With serieAparada both sides are trimmed, so a serial stored with padding still matches;
  // otherwise the column is compared exactly with the serial as given.
  QString sql = QStringLiteral("SELECT ") + colunas + QStringLiteral(" FROM VAZORO.TBECF  WHERE ") +
                (serieAparada ? QStringLiteral("TRIM(NR_SERIE_EQUIPAMENTO)=") + QuotedStr(serie.trimmed())
                              : QStringLiteral("NR_SERIE_EQUIPAMENTO=") + QuotedStr(serie));
  // Each taxpayer pair adds one AND, with the column name passed through SqlNome and the value
  // quoted; an empty list leaves only the serial and date filters.
  for (const auto &[coluna, valor] : contribuinte)
    sql += QStringLiteral("   AND ") + SqlNome(coluna) + u'=' + QuotedStr(valor);
  // Rows authorized after the moment are excluded, and the ordering puts the latest authorization
  // first, with ties broken by year and then processing number, both descending, so the first row
  // is the one in force.
  return sql + QStringLiteral("   AND DT_AUTORIZACAO <= ") + SqlData(momento) +
         QStringLiteral(" ORDER BY DT_AUTORIZACAO DESC, NR_ANO_AUTORIZACAO DESC, NR_PROCESSAMENTO DESC");
}
