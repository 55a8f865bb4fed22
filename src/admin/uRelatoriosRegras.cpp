/*
 * Builds the SQL of each numbered report from its code, lists the reports for the menu, and turns
 * query results into what the window shows and prints. RelatoriosNumeradosSql::Consulta picks a
 * query builder by code; MensagemSemDados gives the text for an empty result. EliminaParesIguais
 * blanks the cross-check's matching pairs, and CorDaCelulaDoRelatorio colours grid cells, keeping
 * the global ErroNaPinturaDaGrade flag. LinhasDaVisao lays five reports out as fixed-width text,
 * with tabs as depth, and PaisDasLinhas turns that depth into parent indexes for a tree. Layout215
 * also changes the shared print Layout's font size.
 */
#include "admin/uRelatoriosRegras.h"

#include "admin/uRelatoriosImpressao.h"
#include "core/SqlQuote.h"
#include "core/uAplicativo.h"
#include "core/uFunString.h"
#include "core/uLoginState.h"
#include "platform/dataset/ClientDataSet.h"

#include <QHash>

namespace {

// The months as the reports name them, in their columns and in 2.1.3's
// "Mes" (March without its cedilla).
const char *const kMeses[] = {"Janeiro", "Fevereiro", "Marco",    "Abril",   "Maio",     "Junho",
                                        "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};

// The blanks on both sides let it sit between the selected columns and a following WHERE or GROUP
// BY without further spacing.
const QString kIntervencoes = QStringLiteral(" FROM VAZORO.TBVOK_INTERVENCOES A ");

// COUNT skips NULLs, so the column counts only the rows where condicao holds. ContaSe("X=1",
// "Janeiro") gives `, COUNT(CASE WHEN X=1 THEN 1 ELSE NULL END) AS "Janeiro"`; the leading comma
// lets it follow any other column.
QString ContaSe(const QString &condicao, const QString &alias) {
  return QStringLiteral(", COUNT(CASE WHEN ") + condicao + QStringLiteral(" THEN 1 ELSE NULL END) AS \"") + alias +
         u'"';
}

// Twelve columns named after kMeses; Layout212 reads them back through the same names, so the two
// must stay in step.
QString ContagemPorMes() {
  QString r;
  for (int m = 1; m <= 12; ++m)
    r += ContaSe(QStringLiteral("EXTRACT(MONTH FROM A.DT_TRANSMISSAO)=") + QString::number(m),
                 QString::fromLatin1(kMeses[m - 1]));
  return r;
}

// Seven columns Motivo_01 to Motivo_07, each counting rows whose motive starts with that two-digit
// code; Layout215 reads them back by number.
QString ContagemPorMotivo() {
  QString r;
  for (int m = 1; m <= 7; ++m) {
    const QString codigo = QStringLiteral("0") + QString::number(m);
    r += ContaSe(QStringLiteral("SUBSTR(A.DS_INTERV_MOTIVO,1,2)='") + codigo + u'\'',
                 QStringLiteral("Motivo_") + codigo);
  }
  return r;
}

// Thirty-one columns; rightJustified turns 1 into "Dia 01" and leaves 10 as "Dia 10".
QString ContagemPorDia() {
  QString r;
  for (int d = 1; d <= 31; ++d)
    r += ContaSe(QStringLiteral("EXTRACT(DAY FROM A.DT_TRANSMISSAO)=") + QString::number(d),
                 QStringLiteral("Dia ") + QString::number(d).rightJustified(2, u'0'));
  return r;
}

// The month's name as 2.1.3 writes it.
QString NomeDoMes() {
  // Builds DECODE(month, 1, 'Janeiro', …, 12, 'Dezembro'), mapping each month number to its name
  // in kMeses.
  QString r = QStringLiteral("DECODE(EXTRACT(MONTH FROM A.DT_TRANSMISSAO)");
  for (int m = 1; m <= 12; ++m)
    r += u',' + QString::number(m) + QStringLiteral(",'") + QString::fromLatin1(kMeses[m - 1]) + u'\'';
  return r + u')';
}

// A.DT_TRANSMISSAO between two days, both at 00:00.
QString Intervalo(const QDate &inicio, const QDate &fim) {
  // The date is written as dd/MM/yyyy, quoted, and read back with the same mask, so it carries no
  // time. A transmission at 10:00 on fim's day is therefore later than fim and outside the
  // interval.
  const auto data = [](const QDate &d) {
    return QStringLiteral("to_date(") + QuotedStr(d.toString(QStringLiteral("dd/MM/yyyy"))) +
           QStringLiteral(",'DD/MM/YYYY')");
  };
  return QStringLiteral(" A.DT_TRANSMISSAO BETWEEN ") + data(inicio) + QStringLiteral(" AND ") + data(fim);
}

// No comma on either side; each query that uses it adds its own.
const QString kColunasDoEcf = QStringLiteral(
    "A.CD_ECF_NUMFAB AS \"NR_ECF\", A.DS_ECF_MFD AS \"MFD\", A.DS_ECF_MFD_PROTECAO AS \"MFD_Protecao\", "
    "A.DS_ECF_MFD_TIPO AS \"MFD_Tipo\"");

// Joins each certificate A to the certificate B it follows, only when the previous id is positive
// and smaller than A's. A row is kept when any seal A removed is not among the three B applied, or
// when the MFD or internal seal numbers differ. The order by emitter, then previous emitter, is
// what Layout11's grouping relies on.
QString Cruzamento(const QDate &inicio, const QDate &fim) {
  return QStringLiteral(
             "SELECT A.ID_ATESTADO AS \"Atestado\", A.NM_EMITENTE AS \"Emitente\", B.ID_ATESTADO AS "
             "\"Atestado_Anterior\", B.NM_EMITENTE AS \"Emitente_Anterior\", ") +
         kColunasDoEcf +
         QStringLiteral(
             ", A.NR_LAC_EXT_REMOV_ANTES1 AS \"Removido1\", B.NR_LAC_EXT_APLIC_APOS1 AS \"Aplicado1\", "
             "A.NR_LAC_EXT_REMOV_ANTES2 AS \"Removido2\", B.NR_LAC_EXT_APLIC_APOS2 AS \"Aplicado2\", "
             "A.NR_LAC_EXT_REMOV_ANTES3 AS \"Removido3\", B.NR_LAC_EXT_APLIC_APOS3 AS \"Aplicado3\", "
             "A.NR_MFD_ANTES AS \"MFD_antes\", B.NR_MFD_APOS AS \"MFD_apos\", "
             "A.NR_LAC_INT_MFD_REMOVIDA AS \"Lac_MFD_Removido\", B.NR_LAC_INT_MFD_APLICADA AS \"Lac_MFD_Aplicado\", "
             "A.NR_LAC_INT_SB_REMOVIDA AS \"Lac_SB_Removido\", B.NR_LAC_INT_SB_APLICADA AS \"Lac_SB_Aplicado\" "
             "FROM VAZORO.TBVOK_INTERVENCOES A , VAZORO.TBVOK_INTERVENCOES B   "
             "WHERE A.ID_INTERV_ATS_ANTERIOR=B.ID_ATESTADO    AND A.ID_INTERV_ATS_ANTERIOR > 0   "
             "AND A.ID_INTERV_ATS_ANTERIOR < A.ID_ATESTADO    AND") +
         Intervalo(inicio, fim) +
         QStringLiteral(
             "   AND (A.NR_LAC_EXT_REMOV_ANTES1 NOT IN (B.NR_LAC_EXT_APLIC_APOS1,B.NR_LAC_EXT_APLIC_APOS2,"
             "B.NR_LAC_EXT_APLIC_APOS3)"
             "     OR A.NR_LAC_EXT_REMOV_ANTES2 NOT IN (B.NR_LAC_EXT_APLIC_APOS1,B.NR_LAC_EXT_APLIC_APOS2,"
             "B.NR_LAC_EXT_APLIC_APOS3)"
             "     OR A.NR_LAC_EXT_REMOV_ANTES3 NOT IN (B.NR_LAC_EXT_APLIC_APOS1,B.NR_LAC_EXT_APLIC_APOS2,"
             "B.NR_LAC_EXT_APLIC_APOS3)"
             "     OR A.NR_MFD_ANTES <> B.NR_MFD_APOS"
             "     OR A.NR_LAC_INT_MFD_REMOVIDA <> B.NR_LAC_INT_MFD_APLICADA"
             "     OR A.NR_LAC_INT_SB_REMOVIDA <> B.NR_LAC_INT_SB_APLICADA)"
             " ORDER BY A.NM_EMITENTE, B.NM_EMITENTE, A.DT_TRANSMISSAO");
}

// Ordering by emitter, ECF number and date puts successive certificates of one ECF next to each
// other, which is how Layout12 compares them.
QString Contadores(const QDate &inicio, const QDate &fim) {
  return QStringLiteral("SELECT A.ID_ATESTADO AS \"Atestado\", SUBSTR(A.DS_INTERV_MOTIVO,1,2) AS \"Motivo\", "
                        "A.NM_EMITENTE AS \"Emitente\", A.NM_EMPRESA AS \"Usuario\", ") +
         kColunasDoEcf +
         QStringLiteral(", A.QT_CRO_ANTES AS \"CRO_Inicial\", A.QT_CRO_APOS AS \"CRO_Final\"") + kIntervencoes +
         QStringLiteral("WHERE") + Intervalo(inicio, fim) +
         QStringLiteral(" ORDER BY A.NM_EMITENTE, A.CD_ECF_NUMFAB, A.DT_TRANSMISSAO");
}

const QString kAno = QStringLiteral("EXTRACT(YEAR FROM A.DT_TRANSMISSAO)");
const QString kEmitente = QStringLiteral("A.CD_EMITENTE_IE AS \"IE_EMITENTE\", A.NM_EMITENTE AS \"EMITENTE\"");

// Codes are matched one by one; any code that passes the first four tests gets the query of 2.1.5.
QString Frequencia(const QString &codigo) {
  // Only emitters whose company row has ID_SITUACAO = 1 are counted.
  if (codigo == QLatin1String("2.1.1"))
    return QStringLiteral("SELECT COUNT(*) AS \"Quantidade\", ") + kEmitente +
           QStringLiteral(" FROM VAZORO.TBVOK_INTERVENCOES A, VAZORO.TBEMPRESA_INTERVENTORA I "
                          "WHERE A.CD_EMITENTE_IE=I.CD_IE AND I.ID_SITUACAO=1 "
                          "GROUP BY A.CD_EMITENTE_IE, A.NM_EMITENTE ORDER BY COUNT(*) DESC");
  if (codigo == QLatin1String("2.1.2"))
    return QStringLiteral("SELECT ") + kEmitente + QStringLiteral(", ") + kAno +
           QStringLiteral(" AS \"ANO\", COUNT(*) AS TOTAL") + ContagemPorMes() + kIntervencoes +
           QStringLiteral("GROUP BY A.CD_EMITENTE_IE, A.NM_EMITENTE, ") + kAno +
           QStringLiteral(" ORDER BY A.NM_EMITENTE, ") + kAno;
  // One row for each emitter, year and month, with the month named by NomeDoMes and counted by day
  // in the Dia columns.
  if (codigo == QLatin1String("2.1.3"))
    return QStringLiteral("SELECT ") + kEmitente + QStringLiteral(", ") + kAno + QStringLiteral(" AS \"ANO\", ") +
           NomeDoMes() + QStringLiteral(" AS \"Mes\", COUNT(*) AS TOTAL") + ContagemPorDia() + kIntervencoes +
           QStringLiteral("GROUP BY A.CD_EMITENTE_IE, A.NM_EMITENTE, ") + kAno +
           QStringLiteral(", EXTRACT(MONTH FROM A.DT_TRANSMISSAO) ORDER BY COUNT(*) DESC");
  if (codigo == QLatin1String("2.1.4"))
    return QStringLiteral("SELECT ") + kAno + QStringLiteral(" AS \"ANO\", COUNT(*) AS TOTAL") + ContagemPorMes() +
           ContagemPorMotivo() + kIntervencoes + QStringLiteral("GROUP BY ") + kAno +
           QStringLiteral(" ORDER BY ") + kAno;
  // 2.1.5
  return QStringLiteral("SELECT ") + kEmitente + QStringLiteral(", COUNT(*) AS TOTAL") + ContagemPorMotivo() +
         kIntervencoes +
         QStringLiteral("GROUP BY A.CD_EMITENTE_IE, A.NM_EMITENTE ORDER BY A.CD_EMITENTE_IE,A.NM_EMITENTE");
}

// The manufacturer is matched on the first two characters of the serial number. The left join
// keeps serials whose prefix has no manufacturer, with an empty CNPJ and name. porData adds the
// transmission date to both the selected columns and the grouping.
QString MapaDeEnvio(bool porData) {
  const QString prefixo = QStringLiteral("SUBSTR(F.NR_SERIE_EQUIPAMENTO,1,2)");
  return QStringLiteral("SELECT M.CD_CNPJ AS \"CNPJ\", M.NM_EMPRESA AS \"Empresa\", ") + prefixo +
         QStringLiteral(" AS \"Prefixo_Fabricante\", ") +
         (porData ? QStringLiteral("F.DT_TRANSMISSAO AS \"Transmissao\", ") : QString()) +
         QStringLiteral("COUNT(*) AS \"Quantidade\" FROM VAZORO.TBVOK_ECF_FAB F "
                        "LEFT JOIN VAZORO.TBVOK_FABRICANTE M ON M.CD_PREFIXO_FAB = ") +
         prefixo + QStringLiteral(" GROUP BY M.CD_CNPJ, M.NM_EMPRESA, ") + prefixo +
         (porData ? QStringLiteral(", F.DT_TRANSMISSAO ORDER BY ") + prefixo +
                        QStringLiteral(", F.DT_TRANSMISSAO DESC")
                  : QStringLiteral(" ORDER BY COUNT(*) DESC"));
}

} // namespace

// Each entry gives the top menu, the submenu (empty when the item sits directly under the top
// menu) and the title, which starts with the report's code. The list is built once, on first use.
const QList<DefinicaoDeRelatorio> &RelatoriosNumerados() {
  static const QList<DefinicaoDeRelatorio> r = {
      {"1 - &Cruzamentos", "", "1.1 - Inconsistências entre lacres/dispositivos removidos e aplicados"},
      {"1 - &Cruzamentos", "", "1.2 - Consistência de Contadores de Reinício de Operação - CRO"},
      {"2 - Estatística", "2.1 - Frequências", "2.1.1 - Frequência por Empresa Interventora"},
      {"2 - Estatística", "2.1 - Frequências", "2.1.2 - Frequência por Empresa - Ano - Mês"},
      {"2 - Estatística", "2.1 - Frequências", "2.1.3 - Frequência por Ano - Mês - Dia"},
      {"2 - Estatística", "2.1 - Frequências", "2.1.4 - Frequência por Ano - Mês - Motivos"},
      {"2 - Estatística", "2.1 - Frequências", "2.1.5 - Frequência por Empresa - Motivos"},
      {"2 - Estatística", "2.2 - Mapa de Envio de Dados de ECF - Fabricante", "2.2.1 - Consolidado por Fabricante"},
      {"2 - Estatística", "2.2 - Mapa de Envio de Dados de ECF - Fabricante", "2.2.2 - Por Data de Envio"},
      {"2 - Estatística", "", "2.3 - Contribuintes usuários de ECF (não cancelados/cessados)"},
      {"2 - Estatística", "", "2.4 - PAF (Frequência de registros de PAF no mesmo dia)"},
      {"3 - Inconsistências", "", "3.1 - Falhas ao gerar registro de histórico ECF"},
      {"3 - Inconsistências", "", "3.2 - Autorizações de uso não geradas"},
  };
  return r;
}

namespace RelatoriosNumeradosSql {

// Only 1.1 and 1.2 use the dates. An unknown code gives an empty query.
QString Consulta(const QString &codigo, const QDate &inicio, const QDate &fim) {
  if (codigo == QLatin1String("1.1"))
    return Cruzamento(inicio, fim);
  if (codigo == QLatin1String("1.2"))
    return Contadores(inicio, fim);
  if (codigo.startsWith(QLatin1String("2.1.")))
    return Frequencia(codigo);
  if (codigo == QLatin1String("2.2.1") || codigo == QLatin1String("2.2.2"))
    return MapaDeEnvio(codigo == QLatin1String("2.2.2"));
  if (codigo == QLatin1String("2.3"))
    return QStringLiteral("SELECT COUNT(*) AS \"Quantidade_ECF\", E.CD_IE AS \"IE_Usuario\" FROM VAZORO.TBECF E "
                          "WHERE E.DT_CESSACAO IS NULL AND E.DT_CANCELAMENTO IS NULL "
                          "GROUP BY E.CD_IE ORDER BY COUNT(*) DESC");
  if (codigo == QLatin1String("2.4"))
    return QStringLiteral("SELECT COUNT(*) AS \"Qtde_PAF\", P.CD_TCR_EMP_DES, D.NM_EMPRESA, P.DS_APLICATIVO, "
                          "Trunc(P.DT_ALT_REGISTRO) FROM VAZORO.TBPAF_ECF P "
                          "LEFT JOIN VAZORO.TBEMPRESA_DESENVOLVEDORA D ON D.CD_TCR = P.CD_TCR_EMP_DES "
                          "WHERE P.DT_ALT_REGISTRO IS NOT NULL "
                          "GROUP BY P.CD_TCR_EMP_DES, D.NM_EMPRESA, P.DS_APLICATIVO, Trunc(P.DT_ALT_REGISTRO) "
                          "HAVING COUNT(*) > 1 ORDER BY COUNT(*) DESC");
  if (codigo == QLatin1String("3.1"))
    return QStringLiteral("SELECT A.ID_ATESTADO AS \"Atestado\", E.NR_ANO_AUTORIZACAO AS \"Ano_Autorizacao\", "
                          "E.NR_PROCESSAMENTO AS \"Nr_Processamento\", A.NM_EMITENTE AS \"Emitente\", "
                          "A.NM_EMPRESA AS \"Usuario\", ") +
           kColunasDoEcf +
           QStringLiteral(" FROM VAZORO.TBVOK_INTERVENCOES A, VAZORO.TBECF E "
                          "WHERE E.NR_SERIE_EQUIPAMENTO = A.CD_ECF_NUMFAB AND E.CD_IE = A.CD_EMPRESA_IE "
                          "AND NOT EXISTS (SELECT * FROM VAZORO.TBHISTORICO_PAF_UAP H "
                          "WHERE H.NR_ANO_AUTORIZACAO = E.NR_ANO_AUTORIZACAO "
                          "AND H.NR_PROCESSAMENTO = E.NR_PROCESSAMENTO) ORDER BY A.ID_ATESTADO");
  if (codigo == QLatin1String("3.2"))
    return QStringLiteral("SELECT A.ID_ATESTADO AS \"Atestado\", "
                          "CASE WHEN O.ID_ATESTADO IS NULL THEN 'Não' ELSE 'Sim' END AS \"Ocorrencia\", "
                          "SUBSTR(A.DS_INTERV_MOTIVO,1,2) AS \"Motivo\", A.DT_TRANSMISSAO AS \"Transmissão\", "
                          "A.NM_EMITENTE AS \"Emitente\", A.NM_EMPRESA AS \"Usuario\", ") +
           kColunasDoEcf +
           QStringLiteral(", E.DT_AUTORIZACAO AS \"Data_Autorizacao\", E.DT_CESSACAO AS \"Data_Cessacao\", "
                          "E.DT_AUTORIZACAO AS \"Data_Autorizacao\", E.DT_HORA_PROCESSAMENTO AS "
                          "\"Data_Processamento\", U.DS_LOGIN_USUARIO AS \"Login_Usuario\", U.NM_USUARIO AS "
                          "\"Nome_Usuario\", U.NR_TELEFONE AS \"Telefone\", UA.NM_MUNICIPIO AS \"Municipio\", "
                          "UA.NM_DELEGACIA_FISCAL AS \"Delegacia_Fiscal\" "
                          "FROM VAZORO.TBVOK_INTERVENCOES A "
                          "LEFT JOIN VAZORO.TBECF E ON A.CD_ECF_NUMFAB = E.NR_SERIE_EQUIPAMENTO "
                          "LEFT JOIN VAZORO.TBUSUARIO U ON U.DS_LOGIN_USUARIO = E.DS_LOGIN_USUARIO "
                          "LEFT JOIN VAZORO.TBUNIDADE_ADMINISTRATIVA UA "
                          "ON UA.CD_UNIDADE_ADMINISTRATIVA = U.CD_UNIDADE_ADMINISTRATIVA "
                          "LEFT JOIN VAZORO.TBVOK_OCORRENCIAS O ON O.ID_ATESTADO = A.ID_ATESTADO "
                          "WHERE SUBSTR(A.DS_INTERV_MOTIVO,1,2) = '01' "
                          "AND NOT EXISTS (SELECT * FROM VAZORO.TBECF E WHERE (A.CD_ECF_NUMFAB = "
                          "E.NR_SERIE_EQUIPAMENTO) ) ORDER BY A.ID_ATESTADO DESC");
  return QString();
}

// 2.2.1, 2.2.2 and unknown codes get an empty message.
QString MensagemSemDados(const QString &codigo, const QDate &inicio, const QDate &fim) {
  if (codigo == QLatin1String("1.2"))
    return QStringLiteral("Dados não encontrados para o intervalo ") + inicio.toString(QStringLiteral("dd/MM/yyyy")) +
           QStringLiteral(" a ") + fim.toString(QStringLiteral("dd/MM/yyyy"));
  if (codigo == QLatin1String("1.1") || codigo.startsWith(QLatin1String("2.1.")))
    return QStringLiteral("Dados não encontrados!");
  if (codigo == QLatin1String("2.3") || codigo == QLatin1String("2.4"))
    return QStringLiteral("Dados não encontrados");
  if (codigo == QLatin1String("3.1") || codigo == QLatin1String("3.2"))
    return QStringLiteral("Nenhuma inconsistência foi encontrada!");
  return QString();
}

QString OcorrenciaDoAtestado(const QString &atestado) {
  // The id is trimmed and goes through SqlNumero before it is joined to the query text.
  return QStringLiteral("SELECT * FROM VAZORO.TBVOK_OCORRENCIAS WHERE ID_ATESTADO=") + SqlNumero(atestado.trimmed());
}

} // namespace RelatoriosNumeradosSql

// The aliases of Cruzamento in pairs: the value from the current certificate first, then the one
// from the certificate it follows.
const QList<QPair<QString, QString>> &ParesDoCruzamento() {
  static const QList<QPair<QString, QString>> p = {
      {QStringLiteral("Removido1"), QStringLiteral("Aplicado1")},
      {QStringLiteral("Removido2"), QStringLiteral("Aplicado2")},
      {QStringLiteral("Removido3"), QStringLiteral("Aplicado3")},
      {QStringLiteral("MFD_antes"), QStringLiteral("MFD_apos")},
      {QStringLiteral("Lac_MFD_Removido"), QStringLiteral("Lac_MFD_Aplicado")},
      {QStringLiteral("Lac_SB_Removido"), QStringLiteral("Lac_SB_Aplicado")},
  };
  return p;
}

// For each row, both fields of a pair are cleared when their trimmed texts match, so only the
// differences remain; for example, "123 " against "123" clears both. The dataset and the twelve
// fields lose their read-only flag for the edits; only the dataset's flag is restored afterwards.
void EliminaParesIguais(ClientDataSet *ds) {
  const bool somenteLeitura = ds->ReadOnly;
  ds->ReadOnly = false;
  QList<QPair<Field *, Field *>> pares;
  for (const auto &p : ParesDoCruzamento())
    pares.append(qMakePair(ds->FieldByName(p.first), ds->FieldByName(p.second)));
  for (const auto &p : pares) {
    p.first->ReadOnly = false;
    p.second->ReadOnly = false;
  }
  // Controls are disabled so that the grid does not redraw on every row edited.
  ds->DisableControls();
  for (ds->First(); !ds->Eof(); ds->Next()) {
    ds->Edit();
    for (const auto &p : pares)
      if (p.first->AsString().trimmed() == p.second->AsString().trimmed()) {
        p.first->Clear();
        p.second->Clear();
      }
    ds->Post();
  }
  // Nothing of this goes back to the server.
  ds->MergeChangeLog();
  ds->First();
  ds->EnableControls();
  ds->ReadOnly = somenteLeitura;
}

// Fields ending in RECADASTRAMENTO are coloured by their value: yellow for NÃO RECADASTRADO, grey
// for NÃO EXIGIDO. FL_ACESSO_INICIAL is yellow when Iniciada and light blue when Gerada. Any other
// cell is yellow when its column's title appears in a pair and both values of that pair are
// non-empty and different.
QColor CorDaCelulaDoRelatorio(const QString &campo, const QString &titulo, const QString &valor,
                              const std::function<QString(const QString &)> &valorDe) {
  const QColor amarelo(Qt::yellow);
  const QString nome = campo.toUpper();
  if (Direita(nome, 15) == QLatin1String("RECADASTRAMENTO")) {
    const QString v = valor.trimmed();
    if (v == QStringLiteral("NÃO RECADASTRADO"))
      return amarelo;
    if (v == QStringLiteral("NÃO EXIGIDO"))
      return QColor(192, 192, 192);
    return QColor();
  }
  if (nome == QLatin1String("FL_ACESSO_INICIAL")) {
    if (valor == QLatin1String("Iniciada"))
      return amarelo;
    if (valor == QLatin1String("Gerada"))
      return QColor(166, 202, 240);
    return QColor();
  }
  // Once a lookup has failed, no later cell tries the pair check again.
  if (ErroNaPinturaDaGrade)
    return QColor();
  static const char *const kPares[] = {"REMOVIDO1/APLICADO1", "REMOVIDO2/APLICADO2",
                                       "REMOVIDO3/APLICADO3", "MFD_ANTES/MFD_APOS",
                                       "LAC_MFD_REMOVIDO/LAC_MFD_APLICADO", "LAC_SB_REMOVIDO/LAC_SB_APLICADO"};
  const QString t = titulo.toUpper();
  try {
    for (const char *par : kPares) {
      const QString texto = QString::fromLatin1(par);
      // A substring test: the title "Removido1" becomes "REMOVIDO1" and matches the first pair. A
      // title contained in several pair texts is checked against each pair in turn, and the first
      // pair that differs colours the cell.
      if (!texto.contains(t))
        continue;
      const QStringList campos = texto.split(u'/');
      const QString a = valorDe(campos[0]), b = valorDe(campos[1]);
      if (!a.isEmpty() && !b.isEmpty() && a != b)
        return amarelo;
    }
  } catch (const EDatabaseError &) {
    ErroNaPinturaDaGrade = true;
  }
  return QColor();
}

QString ArquivoDaVisao(const QString &titulo) {
  // Slashes become underscores, so the title cannot name a subfolder; "A/B" becomes
  // PastaAplicativo + "A_B.txt".
  return PastaAplicativo + QString(titulo).replace(u'/', u'_') + QStringLiteral(".txt");
}

namespace {

QString Texto(ClientDataSet *ds, const char *campo) { return ds->FieldByName(QString::fromLatin1(campo))->AsString(); }
// The integer is padded on the left with zeros: 42 with 8 digits gives "00000042".
QString Zeros(ClientDataSet *ds, const char *campo, int digitos) {
  return QString::number(ds->FieldByName(QString::fromLatin1(campo))->AsInteger()).rightJustified(digitos, u'0');
}
QString AE(const QString &t, int n) { return AlinhaEsquerda(t, n); }
QString AD(const QString &t, int n) { return AlinhaDireita(t, n); }
QString IE(ClientDataSet *ds) { return FormataIEQZ(Texto(ds, "IE_EMITENTE"), QStringLiteral("QZ")); }
const QString kTab = QStringLiteral("\t");

// Calls passo every few hundred rows.
struct Passo {
  const std::function<void()> &f;
  int n = 0;
  void operator()() {
    if (f && ++n % 500 == 0)
      f();
  }
};

// Three nested loops consume the rows in Cruzamento's order: an emitter line with an '=' rule at
// depth 0, then for each previous emitter a tab-indented heading between dashed rules, then one
// tab-indented line per certificate. Only the innermost loop advances the dataset. If the rows
// were not ordered, the same emitter would open several groups.
void Layout11(ClientDataSet *ds, QStringList &l, Passo &passo) {
  const QString regua = kTab + Replica(QStringLiteral("-"), 224);
  while (!ds->Eof()) {
    const QString emitente = Texto(ds, "EMITENTE");
    l << QStringLiteral("Emitente: ") + emitente << Replica(QStringLiteral("="), 230);
    while (!ds->Eof() && Texto(ds, "EMITENTE") == emitente) {
      const QString anterior = Texto(ds, "EMITENTE_ANTERIOR");
      l << kTab + QStringLiteral("Emitente anterior: ") + anterior << regua
        << QStringLiteral("\tATESTADO|AT.ANTER|LAC1.REMOVIDO  LAC1.APLICADO |LAC2.REMOVIDO  LAC2.APLICADO "
                          "|LAC3.REMOVIDO  LAC3.APLICADO |MFD ANTES            MFD APÓS            |LAC.MFD "
                          "REMOVID LAC.MFD APLICAD|LAC.SB REMOVID  LAC.SB APLICAD")
        << regua;
      while (!ds->Eof() && Texto(ds, "EMITENTE") == emitente && Texto(ds, "EMITENTE_ANTERIOR") == anterior) {
        // Fixed widths of 8, 14, 20 and 15 characters keep each value under its heading; values
        // longer than that break the alignment.
        l << kTab + Zeros(ds, "ATESTADO", 8) + u'|' + Zeros(ds, "ATESTADO_ANTERIOR", 8) + u'|' +
                 AE(Texto(ds, "REMOVIDO1"), 14) + u' ' + AE(Texto(ds, "APLICADO1"), 14) + u'|' +
                 AE(Texto(ds, "REMOVIDO2"), 14) + u' ' + AE(Texto(ds, "APLICADO2"), 14) + u'|' +
                 AE(Texto(ds, "REMOVIDO3"), 14) + u' ' + AE(Texto(ds, "APLICADO3"), 14) + u'|' +
                 AE(Texto(ds, "MFD_ANTES"), 20) + u' ' + AE(Texto(ds, "MFD_APOS"), 20) + u'|' +
                 AE(Texto(ds, "LAC_MFD_REMOVIDO"), 15) + u' ' + AE(Texto(ds, "LAC_MFD_APLICADO"), 15) + u'|' +
                 AE(Texto(ds, "LAC_SB_REMOVIDO"), 15) + u' ' + AE(Texto(ds, "LAC_SB_APLICADO"), 15);
        ds->Next();
        passo();
      }
      l << regua;
    }
  }
}

// copia takes the field definitions of ds and one appended record, which is overwritten with each
// row before ds moves on. After the move, the previous row (in copia) and the current row are
// compared. A line is written when both have the same USUARIO + NR_ECF and the current CRO_INICIAL
// differs as text from the previous CRO_FINAL. A final of 5 followed by an initial of 7 gives a
// difference of 2.
void Layout12(ClientDataSet *ds, ClientDataSet *copia, QStringList &l, Passo &passo) {
  l << QStringLiteral("ATS.Ant Motivo Interventor anterior                     ATS.Atu Motivo Interventor atual    "
                      "                    Contribuinte                             Nr.Equipamento               "
                      "            Diferença")
    << Replica(QStringLiteral("-"), 230);
  copia->Close();
  copia->FieldDefs().clear();
  for (Field *f : ds->Fields())
    copia->FieldDefs().append(f->Def());
  copia->CreateDataSet();
  copia->Append();
  const auto copiado = [copia](const char *campo) { return Texto(copia, campo); };
  // The groups (company, user, ECF) end where their joined values change;
  // each row is compared with the next one only.
  while (!ds->Eof()) {
    for (Field *f : ds->Fields())
      copia->Fields()[f->Index()]->setValue(f->Value());
    const QString croFinal = Texto(ds, "CRO_FINAL");
    const qint64 croFinalNumero = ds->FieldByName(QStringLiteral("CRO_FINAL"))->AsInteger();
    ds->Next();
    passo();
    // The last row has no successor to compare with, so it ends the loop.
    if (ds->Eof())
      break;
    if (Texto(ds, "USUARIO") + Texto(ds, "NR_ECF") != copiado("USUARIO") + copiado("NR_ECF"))
      continue;
    if (Texto(ds, "CRO_INICIAL") == croFinal)
      continue;
    const qint64 diferenca = ds->FieldByName(QStringLiteral("CRO_INICIAL"))->AsInteger() - croFinalNumero;
    l << Zeros(copia, "ATESTADO", 7) + u' ' + AE(copiado("MOTIVO"), 6) + u' ' + AE(copiado("EMITENTE"), 40) + u' ' +
             Zeros(ds, "ATESTADO", 7) + u' ' + AE(Texto(ds, "MOTIVO"), 6) + u' ' + AE(copiado("EMITENTE"), 40) +
             u' ' + AE(copiado("USUARIO"), 40) + u' ' + AE(copiado("NR_ECF"), 40) + u' ' +
             AE(QString::number(diferenca), 11);
  }
  l << QStringLiteral("Fim") + Replica(QStringLiteral("-"), 230);
  // Cancel drops the appended record before the copy is closed.
  copia->Cancel();
  copia->Close();
}

void Layout211(ClientDataSet *ds, QStringList &l, Passo &passo) {
  l << QStringLiteral("QUANTIDADE    IE                NOME") << Replica(QStringLiteral("-"), 224);
  // Zeros already gives at least six characters, so AD leaves a quantity of six digits or fewer as
  // it is.
  for (; !ds->Eof(); ds->Next(), passo())
    l << AD(Zeros(ds, "QUANTIDADE", 6), 6) + Espacos(8) + AE(IE(ds), 18) + AE(Texto(ds, "EMITENTE"), 60);
}

void Layout212(ClientDataSet *ds, QStringList &l, Passo &passo) {
  l << AE(QStringLiteral("Inscrição         Empresa"), 69) +
           QStringLiteral("Ano    Total        JAN        FEV        MAR        ABR        MAI        JUN        JUL   "
                          "     AGO        SET        OUT        NOV        DEZ")
    << Replica(QStringLiteral("-"), 230);
  // One line for each emitter and year; the month columns are read by the names in kMeses, as
  // ContagemPorMes named them.
  for (; !ds->Eof(); ds->Next(), passo()) {
    QString linha = AE(IE(ds), 18) + AE(Texto(ds, "EMITENTE"), 50) + AE(Texto(ds, "ANO"), 6) + u' ' +
                    AD(Texto(ds, "TOTAL"), 6) + u' ';
    for (const char *mes : kMeses)
      linha += AD(Texto(ds, mes), 10) + u' ';
    l << linha;
  }
  l << Replica(QStringLiteral("-"), 224);
}

void Layout215(ClientDataSet *ds, QStringList &l, Passo &passo) {
  // This changes the shared print Layout, and nothing here sets the size back, so the later
  // printing of 2.1.5 uses 8 points.
  Layout.TamanhoFonte = 8;
  l << AE(QStringLiteral("Inscrição         Empresa"), 69) +
           QStringLiteral("Total  Motivo_01  Motivo_02  Motivo_03  Motivo_04  Motivo_05  Motivo_06  Motivo_07")
    << Replica(QStringLiteral("-"), 230);
  for (; !ds->Eof(); ds->Next(), passo()) {
    QString linha = AE(IE(ds), 18) + AE(Texto(ds, "EMITENTE"), 50) + AD(Texto(ds, "TOTAL"), 6);
    for (int m = 1; m <= 7; ++m)
      linha += u' ' + AD(ds->FieldByName(QStringLiteral("MOTIVO_0") + QString::number(m))->AsString(), 10);
    l << linha;
  }
  l << Replica(QStringLiteral("-"), 224);
}

} // namespace

// A null or closed dataset gives an empty list. Any code other than the five laid out gives an
// empty list after the cursor moves to the first row. A report that is laid out leaves the cursor
// at the end of the dataset.
QStringList LinhasDaVisao(const QString &codigo, ClientDataSet *ds, ClientDataSet *copia,
                          const std::function<void()> &passo) {
  QStringList l;
  if (!ds || !ds->Active())
    return l;
  Passo p{passo};
  ds->First();
  if (codigo == QLatin1String("1.1"))
    Layout11(ds, l, p);
  else if (codigo == QLatin1String("1.2"))
    Layout12(ds, copia, l, p);
  else if (codigo == QLatin1String("2.1.1"))
    Layout211(ds, l, p);
  else if (codigo == QLatin1String("2.1.2"))
    Layout212(ds, l, p);
  else if (codigo == QLatin1String("2.1.5"))
    Layout215(ds, l, p);
  return l;
}

QList<int> PaisDasLinhas(const QStringList &linhas) {
  QList<int> pais;
  pais.reserve(linhas.size());
  QList<int> ultimaPorNivel; // the last line seen at each depth
  for (int i = 0; i < linhas.size(); ++i) {
    int nivel = 0;
    while (nivel < linhas[i].size() && linhas[i][nivel] == u'\t')
      ++nivel;
    int pai = -1;
    for (int n = qMin(nivel, int(ultimaPorNivel.size())) - 1; n >= 0 && pai < 0; --n)
      pai = ultimaPorNivel[n];
    pais << pai;
    // Depths skipped over are filled with -1, so the search at 791 passes over them to the next
    // shallower depth.
    if (ultimaPorNivel.size() <= nivel)
      ultimaPorNivel.resize(nivel + 1, -1);
    ultimaPorNivel[nivel] = i;
  }
  return pais;
}
