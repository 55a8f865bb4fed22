// The schema gives the client's heavy statements an index: each one's plan,
// as SQLite makes it from the translated text, seeks instead of reading a
// whole table.
#include "support/TestDb.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {
QString plano(Engine &e, const QString &oracle) {
  const QByteArray sql = "EXPLAIN QUERY PLAN " + e.translate(oracle).toUtf8();
  sqlite3_stmt *st = nullptr;
  if (sqlite3_prepare_v2(e.handle(), sql.constData(), -1, &st, nullptr) != SQLITE_OK)
    return QStringLiteral("erro: ") + QString::fromUtf8(sqlite3_errmsg(e.handle()));
  QStringList linhas;
  while (sqlite3_step(st) == SQLITE_ROW)
    linhas << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 3)));
  sqlite3_finalize(st);
  return linhas.join(u'\n');
}
} // namespace

TEST(SchemaPlans, HeavyStatementsSeekThroughTheirIndexes) {
  TestDb db;
  struct Case {
    const char *sql;
    QStringList indexes; // each must appear in the plan
  } cases[] = {
      // G.1: the latest certificate of each ECF, one seek per MAX.
      {"SELECT DISTINCT A.ID_ATESTADO, A.CD_ECF_NUMFAB, A.QT_CRO_APOS FROM VAZORO.TBVOK_INTERVENCOES A "
       "WHERE A.CD_ECF_NUMFAB IN ('FT0100000001','FT0100000002','-') AND A.ID_ATESTADO = (SELECT "
       "MAX(X.ID_ATESTADO) FROM VAZORO.TBVOK_INTERVENCOES X WHERE X.CD_ECF_NUMFAB = A.CD_ECF_NUMFAB) "
       "AND A.CD_ECF_NUMFAB IS NOT NULL",
       {"SEARCH A USING INDEX IX_TBVOK_INTERVENCOES_NUMFAB (CD_ECF_NUMFAB=?)",
        "SEARCH X USING COVERING INDEX IX_TBVOK_INTERVENCOES_NUMFAB (CD_ECF_NUMFAB=?)"}},
      // G.1: a taxpayer's ECFs, by IE and by CNPJ, with the company's brands.
      {"SELECT E.NR_SERIE_EQUIPAMENTO FROM VazORO.TBECF E, VazORO.TBATO_HOMOLOGATORIO A1, VazORO.TBMARCA_ECF M, "
       "VazORO.TBMARCA_ECF_CREDENCIADA C WHERE E.CD_IE = '1002003004154' AND E.CD_ATO_HOMOLOGATORIO = "
       "A1.CD_ATO_HOMOLOGATORIO AND A1.DS_MARCA_ECF = M.DS_MARCA_ECF AND C.ID_MARCA_ECF = M.ID_MARCA_ECF AND "
       "C.CD_TCR_INTERVENTORA = '000018'",
       {"IX_TBECF_IE", "IX_TBMARCA_CRED_TCR"}},
      {"SELECT E.NR_SERIE_EQUIPAMENTO FROM VazORO.TBECF E WHERE E.CD_CNPJ = '12345678000195'", {"IX_TBECF_CNPJ"}},
      // C: pending initialisations of a company.
      {"SELECT F.* FROM VAZORO.TBVOK_ECF_FAB F WHERE F.FL_AUTORIZADO = 'N' AND TRIM(F.CD_IE_INT) = "
       "'1002003004154'",
       {"IX_TBVOK_ECF_FAB_AUTORIZADO"}},
      // D.1's sending: an ECF's latest use authorization with its act, for each record sent.
      {"SELECT    E.NR_SERIE_EQUIPAMENTO,    E.DT_CESSACAO,    AH.DS_MFD  FROM VAZORO.TBECF E  LEFT JOIN "
       "VAZORO.TBATO_HOMOLOGATORIO AH ON (AH.CD_ATO_HOMOLOGATORIO=E.CD_ATO_HOMOLOGATORIO)  WHERE "
       "E.NR_SERIE_EQUIPAMENTO='FT0100000123'   AND E.DT_AUTORIZACAO=(SELECT max(X.DT_AUTORIZACAO) FROM VAZORO.TBECF "
       "X WHERE X.NR_SERIE_EQUIPAMENTO='FT0100000123')",
       {"SEARCH E USING INDEX IX_TBECF_SERIE", "SEARCH X USING INDEX IX_TBECF_SERIE"}},
      // I: a taxpayer's ECFs, each counting its MFD replacement requests.
      {"SELECT E.NR_SERIE_EQUIPAMENTO, (SELECT cast(COUNT(*) as INTEGER) FROM VAZORO.TBVOK_SUBST_MFD S WHERE "
       "S.CD_ECF_NUM_FAB=E.NR_SERIE_EQUIPAMENTO AND S.ID_ATESTADO IS NULL) EM_ABERTO FROM VazORO.TBECF E WHERE "
       "E.CD_IE='1002003007790'",
       {"IX_SUBST_MFD_NUM_FAB"}},
      // D.3: a manufacturer's pending ECFs, none with a use authorization for the same user.
      {"SELECT  CASE    WHEN F.FL_AUTORIZADO = 'N' THEN 'Pendente'  END \"Status_ECF\",  F.NR_SERIE_EQUIPAMENTO,  "
       "F.CD_CNPJ_USU  FROM VAZORO.TBVOK_ECF_FAB F  WHERE F.FL_AUTORIZADO = 'N'    AND "
       "SUBSTR(F.NR_SERIE_EQUIPAMENTO,1,2) = 'FT'   AND NOT EXISTS (SELECT F2.NR_SERIE_EQUIPAMENTO FROM VAZORO.TBECF "
       "F2 WHERE F2.NR_SERIE_EQUIPAMENTO=F.NR_SERIE_EQUIPAMENTO AND F2.CD_CNPJ=F.CD_CNPJ_USU)  ORDER BY "
       "F.NR_SERIE_EQUIPAMENTO,F.CD_CNPJ_USU",
       {"SEARCH F USING INDEX IX_TBVOK_ECF_FAB_AUTORIZADO", "SEARCH F2 USING INDEX IX_TBECF_"}},
      // The login: a company by its IE, a company's technicians.
      {"SELECT * FROM VAZORO.TBEMPRESA_INTERVENTORA WHERE CD_IE='1002003004154'", {"IX_TBEMPRESA_INTERV_IE"}},
      {"SELECT TI.* from VAZORO.TBTECNICO_INTERVENTOR TI WHERE TI.CD_TCR_INTERVENTORA='000018'",
       {"IX_TBTECNICO_INTERV_TCR"}},
      // The export of a company's certificates.
      {"SELECT A.* FROM VAZORO.TBVOK_INTERVENCOES A WHERE A.CD_EMITENTE_IE = '1002003004154' AND "
       "TRUNC(DT_TRANSMISSAO) BETWEEN TO_DATE('01.03.2024','dd.mm.yyyy') AND TO_DATE('31.03.2024','dd.mm.yyyy')",
       {"IX_TBVOK_INTERVENCOES_EMITENTE"}},
      // F.2: the ECFs running a developer's programs.
      {"SELECT E.CD_IE FROM VAZORO.TBEMPRESA_DESENVOLVEDORA D INNER JOIN VAZORO.TBPAF_ECF P ON "
       "(P.CD_TCR_EMP_DES=D.CD_TCR) INNER JOIN VAZORO.TBECF E ON (E.CD_MD5=P.CD_MD5) WHERE D.CD_TCR='000031'",
       {"IX_TBPAF_ECF_DESENVOLVEDORA", "IX_TBECF_MD5"}},
      // G.4: one registration prefix of one year, its range read through the IE index.
      {"SELECT E.CD_IE FROM VAZORO.TBECF E WHERE E.CD_IE <> '0000000000000'    AND E.CD_IE IS NOT NULL   AND "
       "SUBSTR(E.CD_IE,1,2)='07'   AND E.CD_IE >= '07' AND E.CD_IE < '08'   AND EXTRACT(YEAR FROM E.DT_AUTORIZACAO) "
       "= 1983",
       {"SEARCH E USING INDEX IX_TBECF_IE (CD_IE>? AND CD_IE<?)"}},
  };
  for (const Case &c : cases) {
    const QString p = plano(db.engine(), QString::fromUtf8(c.sql));
    for (const QString &ix : c.indexes)
      EXPECT_TRUE(p.contains(ix)) << c.sql << "\n" << p.toStdString();
    // No table of these statements is read whole.
    static const QRegularExpression inteira(QStringLiteral("\\bSCAN (A|C|E|F|X|TI)\\b"));
    EXPECT_FALSE(p.contains(inteira)) << c.sql << "\n" << p.toStdString();
  }
}
