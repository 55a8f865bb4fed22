// The report's numeric, device and seal frames over a record and a
// certificate form given as tables.
#include "validacao_fixture.h"

namespace {

// Each wrapper gives a frame the shape that Certificado::linhas takes. Frames 09 and 11 also
// receive the context built from the certificate.
void q05(Certificado &c, RelatorioDeValidacao &r) { Quadro05(c.atestado(), r); }
void q06(Certificado &c, RelatorioDeValidacao &r) { Quadro06(c.atestado(), r); }
void q07(Certificado &c, RelatorioDeValidacao &r) { Quadro07(c.atestado(), r); }
void q08(Certificado &c, RelatorioDeValidacao &r) { Quadro08(c.atestado(), r); }
void q09(Certificado &c, RelatorioDeValidacao &r) { Quadro09(c.atestado(), c.contexto(), r); }
// Frame 10 also gets the number of external seals the act requires and a range lookup. The lambda
// records every value asked about in c.consultados and answers yes only for values in
// c.autorizados, so tests can check both the lines and which seals were looked up, in order.
void q10(Certificado &c, RelatorioDeValidacao &r) {
  Quadro10(
      c.atestado(), c.contexto(), c.lacresExternos,
      [&c](const QString &v) {
        c.consultados << v;
        return c.autorizados.contains(v);
      },
      r);
}
void q11(Certificado &c, RelatorioDeValidacao &r) { Quadro11(c.atestado(), c.contexto(), r); }
// negativos runs the below-zero check over the certificate's field list.
void negativos(Certificado &c, RelatorioDeValidacao &r) { NegativosDaValidacao(c.atestado(), r); }

// Counters, totals and one rate slot that every rule accepts, MFD kept.
void contadores(Certificado &c) {
  // Every after value is at least its before value (COO 100 to 110, CCF 10 to 12, GT 1000 to
  // 1200), so no decreasing rule fires. CRZ 50 to 50 means no Z reduction; one case turns a
  // reduction on with 51. Slot 1 holds 18% with amounts 50 and then 60.
  const std::pair<const char *, double> valores[] = {{"QT_COO_ANTES", 100},
                                                     {"QT_COO_APOS", 110},
                                                     {"QT_CRO_ANTES", 1},
                                                     {"QT_CRO_APOS", 1},
                                                     {"QT_CRZ_ANTES", 50},
                                                     {"QT_CRZ_APOS", 50},
                                                     {"QT_CCF_ANTES", 10},
                                                     {"QT_CCF_APOS", 12},
                                                     {"VLR_GT_ANTES", 1000},
                                                     {"VLR_GT_APOS", 1200},
                                                     {"VLR_VBD_ANTES", 10},
                                                     {"VLR_VBD_APOS", 20},
                                                     {"VLR_CANCEL_ANTES", 0},
                                                     {"VLR_CANCEL_APOS", 0},
                                                     {"VLR_DESC_ANTES", 0},
                                                     {"VLR_DESC_APOS", 0},
                                                     {"VLR_ACRESC_ANTES", 0},
                                                     {"VLR_ACRESC_APOS", 0},
                                                     {"VLR_ISENTO_ANTES", 0},
                                                     {"VLR_ISENTO_APOS", 0},
                                                     {"VLR_NI_ANTES", 0},
                                                     {"VLR_NI_APOS", 0},
                                                     {"VLR_ST_ANTES", 0},
                                                     {"VLR_ST_APOS", 0},
                                                     {"ALIQ_PERC_ICMS_ALIQUOTA1", 18},
                                                     {"ALIQ_ICMS_ALIQ1_ANTES", 50},
                                                     {"ALIQ_ICMS_ALIQ1_APOS", 60}};
  for (const auto &[campo, valor] : valores)
    c.campos[QString::fromLatin1(campo)] = valor;
  // An internal MFD with the same serial before and after is the setup in which the decreasing
  // checks run, as the replaced-MFD and no-MFD cases show.
  c.campos[QStringLiteral("DS_ECF_MFD")] = QStringLiteral("MFD INTERNA");
  c.campos[QStringLiteral("NR_MFD_ANTES")] = QStringLiteral("MFD1");
  c.campos[QStringLiteral("NR_MFD_APOS")] = QStringLiteral("MFD1");
}

// The external seal fields with their labels, in the record's order.
QList<CampoDoAtestado> CamposDosLacresExternos() {
  // Builds twelve entries: three removed before, six applied during and three applied after. Each
  // label has two spaces after the seal number, and the error lines quote these labels exactly.
  QList<CampoDoAtestado> l;
  for (int k = 1; k <= 3; ++k)
    l.append({QStringLiteral("NR_LAC_EXT_REMOV_ANTES%1").arg(k),
              QStringLiteral("Lacre Externo-%1  Removido - Antes").arg(k)});
  for (int k = 1; k <= 6; ++k)
    l.append(
        {QStringLiteral("NR_LAC_EXT_DURANTE%1").arg(k), QStringLiteral("Lacre Externo-%1  Aplicado Durante").arg(k)});
  for (int k = 1; k <= 3; ++k)
    l.append(
        {QStringLiteral("NR_LAC_EXT_APLIC_APOS%1").arg(k), QStringLiteral("Lacre Externo-%1  Aplicado Apos").arg(k)});
  return l;
}

} // namespace

TEST(ValidacaoValores, NegativeNumbersBesidesThePreviousCertificate) {
  Certificado c;
  // The list pairs field names with labels and a flag, and errors quote the label. Three entries
  // are flagged true, but only COO yields a line: the previous certificate is passed over even at
  // -1234, and a null GT is not below zero.
  c.lista = {{QStringLiteral("QT_COO_ANTES"), QStringLiteral("Ordem Operacao (COO) - Antes"), true},
             {QStringLiteral("ID_INTERV_ATS_ANTERIOR"), QStringLiteral("Atestado anterior"), true},
             {QStringLiteral("NM_EMPRESA"), QStringLiteral("Usuaria-ECF"), false},
             {QStringLiteral("VLR_GT_APOS"), QStringLiteral("Totalizador Geral (GT) - Apos"), true}};
  c.campos[QStringLiteral("QT_COO_ANTES")] = -1.0;
  c.campos[QStringLiteral("ID_INTERV_ATS_ANTERIOR")] = -1234.0;
  c.campos[QStringLiteral("VLR_GT_APOS")] = QVariant();
  EXPECT_EQ(c.linhas(negativos), QStringList{E("Campo Ordem Operacao (COO) - Antes menor que zero")});
}

// Traced cases: amounts 0 and 0 without a percentage require the percentage and still count as no
// ICMS rate. With all three empty, only the warning remains. A negative percentage gives one line
// and nothing about the empty after amount. Amounts 50 and 60 with a blank percentage give a
// differently worded error. ISSQN amounts alone require the ISSQN percentage.
TEST(ValidacaoValores, RateSlots) {
  const struct {
    const char *descricao;
    std::vector<std::pair<const char *, QVariant>> valores;
    QStringList esperado;
  } casos[] = {
      // An ECF without MFD unless the case gives one.
      {"amounts 0 and 0, no percentage",
       {{"ALIQ_PERC_ICMS_ALIQUOTA1", QVariant()}, {"ALIQ_ICMS_ALIQ1_ANTES", 0.0}, {"ALIQ_ICMS_ALIQ1_APOS", 0.0}},
       {E("Campo Perc.Aliquota 01 () não informado!"), A("Nenhuma alíquota de ICMS informada!")}},
      {"all three empty",
       {{"ALIQ_PERC_ICMS_ALIQUOTA1", QVariant()},
        {"ALIQ_ICMS_ALIQ1_ANTES", QVariant()},
        {"ALIQ_ICMS_ALIQ1_APOS", QVariant()}},
       {A("Nenhuma alíquota de ICMS informada!")}},
      {"after amount negative",
       {{"ALIQ_ICMS_ALIQ1_APOS", -1.0}},
       {E("Campo Vr.Aliquota 01 - Apos(-1), inválido (menor que zero)!")}},
      {"negative percentage ends the slot",
       {{"ALIQ_PERC_ICMS_ALIQUOTA1", -5.0}, {"ALIQ_ICMS_ALIQ1_APOS", QVariant()}},
       {E("Campo Perc.Aliquota 01 (-5) inválido (menor que zero)")}},
      {"percentage blank, amounts given",
       {{"ALIQ_PERC_ICMS_ALIQUOTA1", QVariant()}},
       {E("Campo Perc.Aliquota 01(), não informado!")}},
      {"ISSQN amount and no percentage",
       {{"ALIQ_ISSQN_ALIQ1_ANTES", 10.0}, {"ALIQ_ISSQN_ALIQ1_APOS", 10.0}},
       {E("Campo Perc_Aliquota_ISSQN_1 não informado!")}},
      {"slot 3 decreasing with the same MFD and no Z reduction",
       {{"DS_ECF_MFD", QStringLiteral("MFD INTERNA")},
        {"ALIQ_PERC_ICMS_ALIQUOTA3", 7.0},
        {"ALIQ_ICMS_ALIQ3_ANTES", 100.0},
        {"ALIQ_ICMS_ALIQ3_APOS", 50.0}},
       {E("campo Vr.Aliquota 03 - Antes menor que ALIQ_ICMS_ALIQ3_ANTES")}},
  };
  // Each case starts from the clean counters, then turns MFD off, then applies its own values, so
  // a case can turn MFD back on.
  for (const auto &k : casos) {
    Certificado c;
    contadores(c);
    // The after field of slot 3 gets a label, which the decreasing message quotes; the unlabelled
    // before field appears by its field name.
    c.rotulos[QStringLiteral("ALIQ_ICMS_ALIQ3_APOS")] = QStringLiteral("Vr.Aliquota 03 - Antes");
    c.campos[QStringLiteral("DS_ECF_MFD")] = QStringLiteral("NÃO POSSUI");
    for (const auto &[campo, valor] : k.valores)
      c.campos[QString::fromLatin1(campo)] = valor;
    // Frames 07 and 08 run on the same certificate, and their lines are joined in that order.
    QStringList linhas = c.linhas(q07) + c.linhas(q08);
    EXPECT_EQ(linhas, k.esperado) << k.descricao;
  }
}

// Traced cases: COO 100 to 90 is an error, while 0 to 0 passes. A new MFD serial, or no MFD at
// all, turns the decreasing checks off, even for GT falling to 1. CRZ 50 to 51 is a Z reduction,
// which skips daily totals and rates but still checks COO. The ISSQN exempt total falling from 5
// to 4 is an error.
TEST(ValidacaoValores, DecreasingChecksAndTheirConditions) {
  const struct {
    const char *descricao;
    std::vector<std::pair<const char *, QVariant>> valores;
    QStringList esperado;
  } casos[] = {
      {"clean", {}, {}},
      {"COO 100 then 90",
       {{"QT_COO_APOS", 90.0}},
       {E("COO: Ordem de operação após a intervenção menor que Ordem de operação antes da intervenção!")}},
      {"COO 0 and 0", {{"QT_COO_ANTES", 0.0}, {"QT_COO_APOS", 0.0}}, {}},
      {"replaced MFD: no decreasing check",
       {{"NR_MFD_APOS", QStringLiteral("MFD2")}, {"QT_COO_APOS", 90.0}, {"VLR_GT_APOS", 1.0}},
       {}},
      {"no MFD: no decreasing check and no CCF line",
       {{"DS_ECF_MFD", QStringLiteral("NÃO POSSUI")}, {"QT_COO_APOS", 90.0}, {"QT_CCF_ANTES", QVariant()}},
       {}},
      {"Z reduction: daily totals and rates skipped, COO still checked",
       {{"QT_CRZ_APOS", 51.0},
        {"QT_COO_APOS", 90.0},
        {"VLR_VBD_APOS", 5.0},
        {"VLR_CANCEL_ANTES", 9.0},
        {"ALIQ_ICMS_ALIQ1_APOS", 10.0}},
       {E("COO: Ordem de operação após a intervenção menor que Ordem de operação antes da intervenção!")}},
      {"GT and daily sale decreasing",
       {{"VLR_GT_APOS", 999.0}, {"VLR_VBD_APOS", 5.0}},
       {E("<Totalizador Geral - GT> após a intervenção menor que <Totalizador Geral - GT> antes da intervenção!"),
        E("<Totalizador Venda Bruta Diária> após a intervenção> menor que <Totalizador Venda Bruta Diária> antes da "
          "intervenção!")}},
      {"blank counters and totals",
       {{"QT_CRZ_APOS", QVariant()},
        {"VLR_VBD_ANTES", QVariant()},
        {"VLR_NI_APOS", QVariant()},
        {"QT_CCF_APOS", QVariant()}},
       {E("CRZ: Redução Z após a intervenção não informada!"),
        // Null counters read 0: the decreasing checks see them too.
        E("CRZ: Contador de Redução Z após a intervenção menor que Contador de Redução Z antes da intervenção!"),
        E("CCF: Contador de Cupom Fiscal após a intervenção menor que Cupom Fiscal antes da intervenção!"),
        E("CCF: Contador de Cupom Fiscal após a intervenção não informado!"),
        E("<Totalizador Venda Bruta Diária> antes da intervenção não informado!"),
        E("Não incidência após a intervenção não informada!")}},
      {"ISSQN exempt decreasing",
       {{"VLR_ISSQN_ISENTO_ANTES", 5.0}, {"VLR_ISSQN_ISENTO_APOS", 4.0}},
       {E("Isento após a intervenção menor que Isento antes da intervenção!")}},
  };
  for (const auto &k : casos) {
    Certificado c;
    contadores(c);
    for (const auto &[campo, valor] : k.valores)
      c.campos[QString::fromLatin1(campo)] = valor;
    // Frames 05 to 08 run in order, and their lines are joined.
    EXPECT_EQ(c.linhas(q05) + c.linhas(q06) + c.linhas(q07) + c.linhas(q08), k.esperado) << k.descricao;
  }
  // Without MFD the fiscal receipt counters are emptied.
  Certificado c;
  // Without MFD, frame 05 nulls both CCF counters in the record. This is why a null CCF-before
  // draws no line in the no-MFD case.
  contadores(c);
  c.campos[QStringLiteral("DS_ECF_MFD")] = QStringLiteral("NÃO POSSUI");
  c.linhas(q05);
  EXPECT_TRUE(c.campos.value(QStringLiteral("QT_CCF_ANTES")).isNull());
  EXPECT_TRUE(c.campos.value(QStringLiteral("QT_CCF_APOS")).isNull());
}

// Traced cases: a fixed MFD cannot change its serial, and a sealed removable one can only with a
// request. Blank serials need values while their edits are writable. In a cessation (motive 4),
// the after serial and the applied MFD seal must both be 0.
TEST(ValidacaoValores, Devices) {
  const struct {
    const char *descricao;
    std::function<void(Certificado &)> muda;
    QStringList esperado;
  } casos[] = {
      {"clean", [](Certificado &) {}, {}},
      {"fixed MFD replaced",
       [](Certificado &c) {
         c.campos[QStringLiteral("DS_ECF_MFD")] = QStringLiteral("FIXA BLINDADA");
         c.campos[QStringLiteral("NR_MFD_APOS")] = QStringLiteral("MFD2");
       },
       {E("MFD fixa não pode ser substituída!")}},
      {"sealed removable MFD replaced, no open request",
       [](Certificado &c) {
         c.campos[QStringLiteral("DS_ECF_MFD")] = QStringLiteral("REMOVÍVEL LACRADA");
         c.campos[QStringLiteral("NR_MFD_APOS")] = QStringLiteral("MFD2");
       },
       {E("Autorização para substituição de MFD não encontrada!")}},
      {"serials blank while their edits are writable",
       [](Certificado &c) {
         c.campos[QStringLiteral("NR_MFD_ANTES")] = QVariant();
         c.campos[QStringLiteral("NR_MFD_APOS")] = QVariant();
       },
       {E("MFD - Antes não informado!"), E("MFD - Apos não informado!")}},
      {"cessation of a sealed removable MFD",
       [](Certificado &c) {
         c.campos[QStringLiteral("DS_INTERV_MOTIVO")] = QStringLiteral("04 - CESSAÇÃO");
         c.motivo = 4;
         c.campos[QStringLiteral("DS_ECF_MFD")] = QStringLiteral("REMOVÍVEL LACRADA");
         c.campos[QStringLiteral("NR_MFD_APOS")] = QStringLiteral("MFD2");
         c.campos[QStringLiteral("NR_LAC_INT_MFD_APLICADA")] = QStringLiteral("77");
       },
       {E("MFD - Apos intervenção, deverá ser 0 (zero) para motivo=04 (cessação de uso)!"),
        E("Lacre Interno-MFD Aplicada deverá ser 0 (zero)para motivo=04 (cessação de uso)!")}},
      {"SB version change: before differs from the identification, after blank",
       [](Certificado &c) {
         c.campos[QStringLiteral("DS_INTERV_MOTIVO")] = QStringLiteral("03 - TROCA SB");
         c.campos[QStringLiteral("DS_DISP_VSB_ANTES")] = QStringLiteral("01.00.04");
         c.textos[QStringLiteral("DS_DISP_VSB_ANTES")] = QStringLiteral("01.00.04");
         c.somenteLeitura.insert(QStringLiteral("DS_DISP_VSB_ANTES"));
       },
       {E("Versão Soft Básico antes da intervenção (01.00.04), diferente do informado na identificação do equipamento "
          "- Parte 1 (01.00.05)!"),
        E("Versão Soft Básico após da intervenção (), não informado!")}},
  };
  for (const auto &k : casos) {
    Certificado c;
    contadores(c);
    // The base sets the after SB version text to 01.00.05, matching the identification, makes the
    // before-version edit read only, and labels the MFD fields that errors quote.
    c.textos[QStringLiteral("dbComboSBapos")] = QStringLiteral("01.00.05");
    c.textos[QStringLiteral("DS_DISP_VSB_ANTES")] = QStringLiteral("01.00.05");
    c.rotulos[QStringLiteral("NR_MFD_ANTES")] = QStringLiteral("MFD - Antes");
    c.rotulos[QStringLiteral("NR_MFD_APOS")] = QStringLiteral("MFD - Apos");
    c.rotulos[QStringLiteral("NR_LAC_INT_MFD_APLICADA")] = QStringLiteral("Lacre Interno-MFD Aplicada");
    c.somenteLeitura.insert(QStringLiteral("DS_DISP_VSB_ANTES"));
    k.muda(c);
    // Once the SB version case has applied its changes, the after-version text is emptied, which
    // produces that case's second error.
    if (QString::fromUtf8(k.descricao).startsWith(QLatin1String("SB version")))
      c.textos[QStringLiteral("dbComboSBapos")] = QString();
    EXPECT_EQ(c.linhas(q09), k.esperado) << k.descricao;
  }

  // An open request: its number goes into the certificate.
  Certificado c;
  contadores(c);
  c.campos[QStringLiteral("DS_ECF_MFD")] = QStringLiteral("REMOVÍVEL LACRADA");
  c.campos[QStringLiteral("NR_MFD_APOS")] = QStringLiteral("MFD2");
  c.pedidoSubstMFD = 7;
  c.somenteLeitura.insert(QStringLiteral("DS_DISP_VSB_ANTES"));
  EXPECT_TRUE(c.linhas(q09).isEmpty());
  EXPECT_EQ(c.campos.value(QStringLiteral("ID_SUBST_MFD")).toInt(), 7);

  // Read-only serial edits: a fixed MFD keeps its serial after, another is emptied.
  Certificado d;
  contadores(d);
  d.somenteLeitura = {QStringLiteral("NR_MFD_ANTES"), QStringLiteral("NR_MFD_APOS"),
                      QStringLiteral("DS_DISP_VSB_ANTES")};
  d.linhas(q09);
  EXPECT_TRUE(d.campos.value(QStringLiteral("NR_MFD_ANTES")).isNull());
  EXPECT_TRUE(d.campos.value(QStringLiteral("NR_MFD_APOS")).isNull());
}

// Each case sets how many external seals the act requires, the TCR 000018, and a lookup that
// answers yes for four values.
TEST(ValidacaoLacres, ExternalSeals) {
  const QString tcr = QStringLiteral("000018");
  const struct {
    const char *descricao;
    int n;
    std::vector<std::pair<const char *, QVariant>> valores;
    QStringList esperado;
    QStringList consultados;
  } casos[] = {
      {"an act of 2 seals and a third removed",
       2,
       {{"NR_LAC_EXT_REMOV_ANTES1", QStringLiteral("000018000001")},
        {"NR_LAC_EXT_REMOV_ANTES2", QStringLiteral("000018000002")},
        {"NR_LAC_EXT_REMOV_ANTES3", QStringLiteral("000018000003")},
        {"NR_LAC_EXT_APLIC_APOS1", QStringLiteral("000018000011")},
        {"NR_LAC_EXT_APLIC_APOS2", QStringLiteral("000018000012")}},
       {E("Campo Lacre Externo-3  Removido - Antes não exigido!")},
       {QStringLiteral("000018000011"), QStringLiteral("000018000012")}},
      {"one seal removed and applied: the duplicate, no range query",
       1,
       {{"NR_LAC_EXT_REMOV_ANTES1", QStringLiteral("000018000001")},
        {"NR_LAC_EXT_APLIC_APOS1", QStringLiteral("000018000001")}},
       {E("Lacre Externo-1  Aplicado Apos informado em duplicidade!")},
       {}},
      {"outside the authorised batches, another company's TCR, a short removed seal",
       1,
       {{"NR_LAC_EXT_REMOV_ANTES1", QStringLiteral("18000001")},
        {"NR_LAC_EXT_APLIC_APOS1", QStringLiteral("000026000099")}},
       {E("Campo Lacre Externo-1  Removido - Antes(18000001) deve conter 12 dígitos: TCR+Lacre (000000000000) - sem "
          "caracteres de \"máscara\""),
        E("Lacre: <Lacre Externo-1  Aplicado Apos: 000099 > não contido no intervalo de lacres autorizados!"),
        E("Campo Lacre Externo-1  Aplicado Apos(000026000099) TCR não corresponde ao TCR desta interventora")},
       {QStringLiteral("000026000099")}},
      {"a 6-digit value equal to the TCR passes; 8 digits do not",
       2,
       {{"NR_LAC_EXT_REMOV_ANTES1", QStringLiteral("000018000001")},
        {"NR_LAC_EXT_REMOV_ANTES2", QStringLiteral("000018000002")},
        {"NR_LAC_EXT_APLIC_APOS1", QStringLiteral("000018")},
        {"NR_LAC_EXT_APLIC_APOS2", QStringLiteral("00001800")}},
       {E("Campo Lacre Externo-2  Aplicado Apos(00001800) deve conter até 6 dígitos (Lacre) ou 12 TCR+Lacre no "
          "formato 00000-0/000000")},
       {QStringLiteral("000018"), QStringLiteral("00001800")}},
  };
  // Traced cases: with two seals required, a third removed seal is not required. A seal removed
  // and applied with the same value is a duplicate and triggers no lookup. In these cases only
  // applied seals are looked up. An 8-digit removed seal fails the 12-digit rule. A seal outside
  // the batches is quoted by its last six digits, 000099, and its TCR 000026 is not 000018. Six
  // digits equal to the TCR pass.
  for (const auto &k : casos) {
    Certificado c;
    c.lista = CamposDosLacresExternos();
    // The start takes the end's date, so the intervention lasts one day and no seal applied during
    // is required; the two-day test shows the difference.
    c.campos[QStringLiteral("DT_INTERV_INICIO")] = c.campos.value(QStringLiteral("DT_INTERV_TERMINO"));
    c.lacresExternos = k.n;
    c.campos[QStringLiteral("CD_EMITENTE_TCR")] = tcr;
    c.autorizados = {QStringLiteral("000018000011"), QStringLiteral("000018000012"), QStringLiteral("000018"),
                     QStringLiteral("00001800")};
    for (const auto &[campo, valor] : k.valores)
      c.campos[QString::fromLatin1(campo)] = valor;
    EXPECT_EQ(c.linhas(q10), k.esperado) << k.descricao;
    // The lookups must match in both values and order.
    EXPECT_EQ(c.consultados, k.consultados) << k.descricao;
  }
}

TEST(ValidacaoLacres, SealsDuringAnInterventionOverTwoDays) {
  // Two seals are required, and the removed and applied ones are all authorised; only the start
  // date and the place vary.
  const auto caso = [](QDateTime inicio, const char *local) {
    Certificado c;
    c.lista = CamposDosLacresExternos();
    c.lacresExternos = 2;
    c.campos[QStringLiteral("CD_EMITENTE_TCR")] = QStringLiteral("000018");
    c.campos[QStringLiteral("NR_LAC_EXT_REMOV_ANTES1")] = QStringLiteral("000018000001");
    c.campos[QStringLiteral("NR_LAC_EXT_REMOV_ANTES2")] = QStringLiteral("000018000002");
    c.campos[QStringLiteral("NR_LAC_EXT_APLIC_APOS1")] = QStringLiteral("000018000011");
    c.campos[QStringLiteral("NR_LAC_EXT_APLIC_APOS2")] = QStringLiteral("000018000012");
    c.autorizados = {QStringLiteral("000018000011"), QStringLiteral("000018000012")};
    c.campos[QStringLiteral("DT_INTERV_INICIO")] = inicio;
    c.textos[QStringLiteral("DbComboLocal")] = QString::fromUtf8(local);
    return c.linhas(q10);
  };
  // Starting the day before the default end, at the user's establishment, requires the first seal
  // applied during, plus a general line.
  EXPECT_EQ(caso(QDateTime(QDate(2025, 3, 13), QTime(0, 0)), "1 - ESTABELECIMENTO"),
            (QStringList{E("Campo Lacre Externo-1  Aplicado Durante não informado!"),
                         E("exigido o preenchimento de no mínimo o primeiro campo!")}));
  // With start and end on the same day, no seal applied during is needed.
  EXPECT_TRUE(caso(QDateTime(QDate(2025, 3, 14), QTime(0, 0)), "1 - ESTABELECIMENTO").isEmpty());
  // At the company's own site, the two-day intervention needs no seal applied during either.
  EXPECT_TRUE(caso(QDateTime(QDate(2025, 3, 13), QTime(0, 0)), "2 - INTERVENTORA").isEmpty());
}

// Traced cases: "12A" fails the digit check and skips the numeric rules. "4100" and "04100"
// compare equal as numbers. A removed 0 is not above zero, and a null applied seal is not
// informed. With a shared SB/MFD seal the removed seals must match, here 4100 against 4200. With
// exclusive seals the applied ones must differ, here both 4101. A removed MFD seal with no applied
// one is an error.
TEST(ValidacaoLacres, InternalSeals) {
  const struct {
    const char *descricao;
    std::vector<std::pair<const char *, QVariant>> valores;
    QStringList esperado;
  } casos[] = {
      {"clean",
       {{"NR_LAC_INT_SB_REMOVIDA", QStringLiteral("4100")}, {"NR_LAC_INT_SB_APLICADA", QStringLiteral("4101")}},
       {}},
      {"a seal that is not a number: one line, no numeric rule",
       {{"NR_LAC_INT_SB_REMOVIDA", QStringLiteral("12A")}, {"NR_LAC_INT_SB_APLICADA", QStringLiteral("4101")}},
       {E("Campo Lacre Interno-SB  Removida(12A) deve conter somente dígitos!")}},
      {"removed equal to applied",
       {{"NR_LAC_INT_SB_REMOVIDA", QStringLiteral("4100")}, {"NR_LAC_INT_SB_APLICADA", QStringLiteral("04100")}},
       {E("Campo Nr.Lacre Interno SB removido igual Campo Nr.Lacre Interno SB aplicado!")}},
      {"removed zero, applied missing",
       {{"NR_LAC_INT_SB_REMOVIDA", QStringLiteral("0")}, {"NR_LAC_INT_SB_APLICADA", QVariant()}},
       {E("Campo Nr.Lacre Interno SB removido menor ou igual a zero!"),
        E("Campo Nr.Lacre Interno SB aplicado não informado!")}},
      {"shared SB/MFD seal that differs",
       {{"DS_ECF_MFD_PROTECAO", QStringLiteral("LACRE COMPARTILHADO COM O")},
        {"NR_LAC_INT_SB_REMOVIDA", QStringLiteral("4100")},
        {"NR_LAC_INT_MFD_REMOVIDA", QStringLiteral("4200")},
        {"NR_LAC_INT_SB_APLICADA", QStringLiteral("4101")},
        {"NR_LAC_INT_MFD_APLICADA", QStringLiteral("4101")}},
       {E("Lacre SB/MFD: o campo <Nr.Lacre Interno SB removido> deve ser igual ao campo <Nr.Lacre Interno SB/MFD "
          "removido>!")}},
      {"exclusive seals equal",
       {{"DS_ECF_MFD_PROTECAO", QStringLiteral("LACRE EXCLUSIVO")},
        {"NR_LAC_INT_SB_REMOVIDA", QStringLiteral("4100")},
        {"NR_LAC_INT_SB_APLICADA", QStringLiteral("4101")},
        {"NR_LAC_INT_MFD_REMOVIDA", QStringLiteral("4200")},
        {"NR_LAC_INT_MFD_APLICADA", QStringLiteral("4101")}},
       {E("Lacre exclusivo para SB e MFD devem ser diferentes!")}},
      {"MFD removed without the applied one",
       {{"NR_LAC_INT_SB_REMOVIDA", QStringLiteral("4100")},
        {"NR_LAC_INT_SB_APLICADA", QStringLiteral("4101")},
        {"NR_LAC_INT_MFD_REMOVIDA", QStringLiteral("4200")}},
       {E("Campo Nr.Lacre Interno MFD removido não exigido ou sem o correspondente lacre aplicado!")}},
  };
  for (const auto &k : casos) {
    Certificado c;
    contadores(c);
    c.lista = {{QStringLiteral("NR_LAC_INT_SB_REMOVIDA"), QStringLiteral("Lacre Interno-SB  Removida"), false},
               {QStringLiteral("NR_LAC_INT_SB_APLICADA"), QStringLiteral("Lacre Interno-SB Aplicada"), false},
               {QStringLiteral("NR_LAC_INT_MFD_REMOVIDA"), QStringLiteral("Lacre Interno-MFD  Removida"), false},
               {QStringLiteral("NR_LAC_INT_MFD_APLICADA"), QStringLiteral("Lacre Interno-MFD Aplicada"), false}};
    // Each value goes into both the record and the form text, so rules reading either one see it.
    for (const auto &[campo, valor] : k.valores) {
      c.campos[QString::fromLatin1(campo)] = valor;
      c.textos[QString::fromLatin1(campo)] = valor.toString();
    }
    EXPECT_EQ(c.linhas(q11), k.esperado) << k.descricao;
  }
  // A replaced MFD in a cessation wants its removed seal.
  Certificado c;
  contadores(c);
  c.textos[QStringLiteral("DbComboMotivo")] = QStringLiteral("04 - CESSAÇÃO");
  c.textos[QStringLiteral("NR_MFD_ANTES")] = QStringLiteral("MFD1");
  c.textos[QStringLiteral("NR_MFD_APOS")] = QStringLiteral("MFD2");
  c.campos[QStringLiteral("NR_LAC_INT_SB_REMOVIDA")] = QStringLiteral("4100");
  c.textos[QStringLiteral("NR_LAC_INT_SB_REMOVIDA")] = QStringLiteral("4100");
  c.campos[QStringLiteral("NR_LAC_INT_SB_APLICADA")] = QStringLiteral("4101");
  c.campos[QStringLiteral("NR_LAC_INT_MFD_APLICADA")] = QStringLiteral("0");
  c.textos[QStringLiteral("NR_LAC_INT_MFD_APLICADA")] = QStringLiteral("0");
  EXPECT_EQ(c.linhas(q11), (QStringList{E("Campo Nr.Lacre Interno MFD removido não informado!"),
                                        E("Campo Nr.Lacre Interno MFD aplicado menor/igual a zero!")}));
}
