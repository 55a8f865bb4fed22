// The pending record's 152 fields, as the layout table gives them: a field
// out of place or of another size breaks every stored pending file.
#include "certificates/uPendentesCampos.h"
#include "platform/dataset/ClientDataSet.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {
struct Esperado {
  int posicao;
  const char *nome;
  const char *tipo;
  bool obrigatorio;
  const char *titulo;
  const char *mascara;
  const char *formato;
  bool oculto;
};

const Esperado kCampos[] = {
    {1, "ID_ATESTADO", "decimal(10,0)", true, "NR.Atestado", "", "", false},
    {2, "DT_INICIALIZACAO", "timestamp", false, "Inicializacao do registro", "", "", false},
    {3, "DS_MODELO_FORMULARIO", "wtext(6)", false, "Modelo Formulario", "", "", false},
    {4, "DS_VERSAO_SOFT", "wtext(10)", false, "Versao SOFT", "", "", false},
    {5, "DT_TRANSMISSAO", "timestamp", false, "Data Transmissao", "", "", false},
    {6, "DT_IMPRESSAO", "timestamp", false, "Data Impressao", "", "", false},
    {7, "QT_IMPRESSAO", "decimal(5,0)", false, "Qtde Impressao", "", "", false},
    {8, "NM_EMITENTE", "wtext(80)", true, "Emitente", "", "", false},
    {9, "CD_EMITENTE_IE", "wtext(13)", true, "Inscricao Estadual", "", "", false},
    {10, "FL_FLAG_CONTROLE", "wtext(15)", true, "", "", "", false},
    {11, "CD_EMITENTE_CNPJ", "wtext(14)", true, "CNPJ", "", "", false},
    {12, "CD_EMITENTE_TCR", "wtext(6)", false, "Termo de Credenciamento", "!00000-0;0;_", "", false},
    {13, "DS_EMITENTE_ENDERECO", "wtext(70)", true, "Endereco", "", "", false},
    {14, "DS_EMITENTE_BAIRRO", "wtext(50)", true, "Bairro", "", "", false},
    {15, "DS_EMITENTE_CIDADE", "wtext(50)", true, "Cidade", "", "", false},
    {16, "CD_EMITENTE_CEP", "wtext(8)", true, "CEP", "00.000.000;0;_", "", false},
    {17, "SG_EMITENTE_UF", "wtext(2)", true, "UF", "", "", false},
    {18, "NM_EMPRESA", "wtext(80)", true, "Usuaria-ECF", "", "", false},
    {19, "CD_EMPRESA_IE", "wtext(13)", true, "Inscricao Estadual", "", "", false},
    {20, "CD_EMPRESA_IM", "wtext(15)", false, "Inscricao Municipal", "", "", false},
    {21, "CD_EMPRESA_CNPJ", "wtext(14)", true, "CNPJ", "", "", false},
    {22, "DS_EMPRESA_ENDERECO", "wtext(70)", true, "Endereco", "", "", false},
    {23, "DS_EMPRESA_BAIRRO", "wtext(50)", true, "Bairro", "", "", false},
    {24, "DS_EMPRESA_MUNICIPIO", "wtext(50)", true, "Municipio", "", "", false},
    {25, "CD_EMPRESA_CEP", "wtext(8)", false, "CEP", "00.000.000;0;_", "", false},
    {26, "SG_EMPRESA_UF", "wtext(2)", true, "UF", "", "", false},
    {27, "CD_ECF_NUMFAB", "wtext(20)", true, "Número de Fabricação-ECF", "", "", true},
    {28, "CD_ECF_CNIE", "wtext(8)", true, "CNIEE", "", "", true},
    {29, "CD_ECF_ATO", "wtext(14)", false, "Ato Registro", "", "", false},
    {30, "CD_ECF_TIPO_EQUIP", "wtext(8)", false, "Tipo ECF", "", "", false},
    {31, "CD_ECF_MARCA", "wtext(25)", false, "Marca ECF", "", "", false},
    {32, "CD_ECF_MODELO", "wtext(30)", false, "Modelo ECF", "", "", false},
    {33, "DS_ECF_VERSAO_SB", "wtext(10)", true, "Versão SB", "", "", false},
    {34, "DS_ECF_MFD", "wtext(20)", false, "MFD", "", "", false},
    {35, "DS_ECF_MFD_TIPO", "wtext(20)", false, "Tipo MFD", "", "", false},
    {36, "DS_ECF_MFD_PROTECAO", "wtext(25)", false, "Proteção MFD", "", "", false},
    {37, "DS_INTERV_LOCAL", "wtext(30)", false, "Local intervenção", "", "", false},
    {38, "DT_INTERV_INICIO", "timestamp", true, "Inicio da intervenção", "!00/00/0000;1;_", "dd/mm/yyyy", false},
    {39, "DT_INTERV_TERMINO", "timestamp", true, "Termino da intervenção", "!00/00/0000;1;_", "dd/mm/yyyy", false},
    {40, "DS_INTERV_MOTIVO", "wtext(80)", true, "Motivo da intervenção", "", "", false},
    {41, "DS_INTERV_SERVICO", "wtext(100)", true, "Serviço executado", "", "", false},
    {42, "NM_INTERV_EMP_ANTERIOR", "wtext(60)", false, "Empresa anterior", "", "", false},
    {43, "ID_INTERV_ATS_ANTERIOR", "decimal(10,0)", false, "Atestado anterior", "", "", false},
    {44, "QT_COO_ANTES", "decimal(10,0)", false, "Ordem Operacao (COO) - Antes", "", "#,##0", false},
    {45, "QT_COO_APOS", "decimal(10,0)", false, "Ordem Operacao (COO) - Apos", "", "#,##0", false},
    {46, "QT_CRO_ANTES", "decimal(10,0)", false, "Reinicio operacao (CRO) - Antes", "", "#,##0", false},
    {47, "QT_CRO_APOS", "decimal(10,0)", false, "Reinicio operacao (CRO) - Apos", "", "#,##0", false},
    {48, "QT_CRZ_ANTES", "decimal(10,0)", false, "Reducao Z (CRZ) - Antes", "", "#,##0", false},
    {49, "QT_CRZ_APOS", "decimal(10,0)", false, "Reducao Z (CRZ) - Apos", "", "#,##0", false},
    {50, "QT_CCF_ANTES", "decimal(10,0)", false, "Cupom Fiscal (CCF) - Antes", "", "#,##0", false},
    {51, "QT_CCF_APOS", "decimal(10,0)", false, "Cupom Fiscal (CCF) - Apos", "", "#,##0", false},
    {52, "VLR_GT_ANTES", "decimal(15,2)", false, "Totalizador Geral (GT) - Antes", "", "#,##0.00", false},
    {53, "VLR_GT_APOS", "decimal(15,2)", false, "Totalizador Geral (GT) - Apos", "", "#,##0.00", false},
    {54, "VLR_VBD_ANTES", "decimal(15,2)", false, "Vr.Venda Bruta Diária (VBD) - Antes", "", "#,##0.00", false},
    {55, "VLR_VBD_APOS", "decimal(15,2)", false, "Vr.Venda Bruta Diaria (VBD) - Apos", "", "#,##0.00", false},
    {56, "VLR_CANCEL_ANTES", "decimal(15,2)", false, "Vr.Cancelamentos - Antes", "", "#,##0.00", false},
    {57, "VLR_CANCEL_APOS", "decimal(15,2)", false, "Vr.Cancelamentos - Apos", "", "#,##0.00", false},
    {58, "VLR_DESC_ANTES", "decimal(15,2)", false, "Vr.Descontos - Antes", "", "#,##0.00", false},
    {59, "VLR_DESC_APOS", "decimal(15,2)", false, "Vr.Descontos - Apos", "", "#,##0.00", false},
    {60, "VLR_ACRESC_ANTES", "decimal(15,2)", false, "Vr.Acrescimos - Antes", "", "#,##0.00", false},
    {61, "VLR_ACRESC_APOS", "decimal(15,2)", false, "Vr.Acrescimos - Apos", "", "#,##0.00", false},
    {62, "VLR_ISENTO_ANTES", "decimal(15,2)", false, "Vr.Isencoes - Antes", "", "#,##0.00", false},
    {63, "VLR_ISENTO_APOS", "decimal(15,2)", false, "Vr.Isencoes - Apos", "", "#,##0.00", false},
    {64, "VLR_NI_ANTES", "decimal(15,2)", false, "Vr.Nao incidencia - Antes", "", "#,##0.00", false},
    {65, "VLR_NI_APOS", "decimal(15,2)", false, "Vr.Nao incidencia - Apos", "", "#,##0.00", false},
    {66, "VLR_ST_ANTES", "decimal(15,2)", false, "Vr.ST - Antes", "", "#,##0.00", false},
    {67, "VLR_ST_APOS", "decimal(15,2)", false, "Vr.ST - Apos", "", "#,##0.00", false},
    {68, "ALIQ_PERC_ICMS_ALIQUOTA1", "decimal(10,2)", false, "Perc.Aliquota 01", "", "#,##0.00", false},
    {69, "ALIQ_ICMS_ALIQ1_ANTES", "decimal(15,2)", false, "Vr.Aliquota 01 - Antes", "", "#,##0.00", false},
    {70, "ALIQ_ICMS_ALIQ1_APOS", "decimal(15,2)", false, "Vr.Aliquota 01 - Apos", "", "#,##0.00", false},
    {71, "ALIQ_PERC_ICMS_ALIQUOTA2", "decimal(10,2)", false, "Perc.Aliquota 02", "", "#,##0.00", false},
    {72, "ALIQ_ICMS_ALIQ2_ANTES", "decimal(15,2)", false, "Vr.Aliquota 02 - Antes", "", "#,##0.00", false},
    {73, "ALIQ_ICMS_ALIQ2_APOS", "decimal(15,2)", false, "Vr.Aliquota 02 - Apos", "", "#,##0.00", false},
    {74, "ALIQ_ICMS_ALIQ3_ANTES", "decimal(15,2)", false, "", "", "#,##0.00", false},
    {75, "ALIQ_PERC_ICMS_ALIQUOTA3", "decimal(10,2)", false, "Perc.Aliquota 03", "", "#,##0.00", false},
    {76, "ALIQ_ICMS_ALIQ3_APOS", "decimal(15,2)", false, "Vr.Aliquota 03 - Antes", "", "#,##0.00", false},
    {77, "ALIQ_PERC_ICMS_ALIQUOTA4", "decimal(10,2)", false, "Perc.Aliquota 04", "", "#,##0.00", false},
    {78, "ALIQ_ICMS_ALIQ4_ANTES", "decimal(15,2)", false, "Vr.Aliquota 04 - Antes", "", "#,##0.00", false},
    {79, "ALIQ_ICMS_ALIQ4_APOS", "decimal(15,2)", false, "Vr.Aliquota 04 - Apos", "", "#,##0.00", false},
    {80, "ALIQ_PERC_ICMS_ALIQUOTA5", "decimal(10,2)", false, "Perc.Aliquota 05", "", "#,##0.00", false},
    {81, "ALIQ_ICMS_ALIQ5_ANTES", "decimal(15,2)", false, "Vr.Aliquota 05 - Antes", "", "#,##0.00", false},
    {82, "ALIQ_ICMS_ALIQ5_APOS", "decimal(15,2)", false, "Vr.Aliquota 05 - Apos", "", "#,##0.00", false},
    {83, "ALIQ_PERC_ICMS_ALIQUOTA6", "decimal(10,2)", false, "Perc.Aliquota 06", "", "#,##0.00", false},
    {84, "ALIQ_ICMS_ALIQ6_ANTES", "decimal(15,2)", false, "Vr.Aliquota 06 - Antes", "", "#,##0.00", false},
    {85, "ALIQ_ICMS_ALIQ6_APOS", "decimal(15,2)", false, "Vr.Aliquota 06 - Apos", "", "#,##0.00", false},
    {86, "ALIQ_PERC_ICMS_ALIQUOTA7", "decimal(10,2)", false, "Perc.Aliquota 07", "", "#,##0.00", false},
    {87, "ALIQ_ICMS_ALIQ7_ANTES", "decimal(15,2)", false, "Vr.Aliquota 07 - Antes", "", "#,##0.00", false},
    {88, "ALIQ_ICMS_ALIQ7_APOS", "decimal(15,2)", false, "Vr.Aliquota 07 - Apos", "", "#,##0.00", false},
    {89, "ALIQ_PERC_ICMS_ALIQUOTA8", "decimal(10,2)", false, "Perc.Aliquota 08", "", "#,##0.00", false},
    {90, "ALIQ_ICMS_ALIQ8_ANTES", "decimal(15,2)", false, "Vr.Aliquota 08 - Antes", "", "#,##0.00", false},
    {91, "ALIQ_ICMS_ALIQ8_APOS", "decimal(15,2)", false, "Vr.Aliquota 08 - Apos", "", "#,##0.00", false},
    {92, "ALIQ_PERC_ICMS_ALIQUOTA9", "decimal(10,2)", false, "Perc.Aliquota 09", "", "#,##0.00", false},
    {93, "ALIQ_ICMS_ALIQ9_ANTES", "decimal(15,2)", false, "Vr.Aliquota 09 - Antes", "", "#,##0.00", false},
    {94, "ALIQ_ICMS_ALIQ9_APOS", "decimal(15,2)", false, "Vr.Aliquota 09 - Apos", "", "#,##0.00", false},
    {95, "ALIQ_PERC_ICMS_ALIQUOTA10", "decimal(10,2)", false, "Perc.Aliquota 10", "", "#,##0.00", false},
    {96, "ALIQ_ICMS_ALIQ10_ANTES", "decimal(15,2)", false, "Vr.Aliquota 10 - Antes", "", "#,##0.00", false},
    {97, "ALIQ_ICMS_ALIQ10_APOS", "decimal(15,2)", false, "Vr.Aliquota 10 - Apos", "", "#,##0.00", false},
    {98, "VLR_ISSQN_CANCEL_ANTES", "decimal(15,2)", false, "Vr.ISSQN_Cancelamentos - Antes", "", "#,##0.00", false},
    {99, "VLR_ISSQN_CANCEL_APOS", "decimal(15,2)", false, "Vr.ISSQN_Cancelamentos - Apos", "", "#,##0.00", false},
    {100, "VLR_ISSQN_DESC_ANTES", "decimal(15,2)", false, "Vr.ISSQN_Descontos - Antes", "", "#,##0.00", false},
    {101, "VLR_ISSQN_DESC_APOS", "decimal(15,2)", false, "Vr.ISSQN_Descontos - Após", "", "#,##0.00", false},
    {102, "VLR_ISSQN_ACRESC_ANTES", "decimal(15,2)", false, "Vr.ISSQN_Acrescimos - Antes", "", "#,##0.00", false},
    {103, "VLR_ISSQN_ACRESC_APOS", "decimal(15,2)", false, "Vr.ISSQN_Acrescimos - Apos", "", "#,##0.00", false},
    {104, "VLR_ISSQN_ISENTO_ANTES", "decimal(15,2)", false, "Vr.ISSQN_Isentos - Antes", "", "#,##0.00", false},
    {105, "VLR_ISSQN_ISENTO_APOS", "decimal(15,2)", false, "Vr.ISSQN_Isentos - Apos", "", "#,##0.00", false},
    {106, "VLR_ISSQN_NI_ANTES", "decimal(15,2)", false, "Vr.ISSQN_Nao Incidencia - Antes", "", "#,##0.00", false},
    {107, "VLR_ISSQN_NI_APOS", "decimal(15,2)", false, "Vr.ISSQN_Nao Incidencia - Apos", "", "#,##0.00", false},
    {108, "VLR_ISSQN_ST_ANTES", "decimal(15,2)", false, "Vr.ISSQN_ST - Antes", "", "#,##0.00", false},
    {109, "VLR_ISSQN_ST_APOS", "decimal(15,2)", false, "Vr.ISSQN_ST - Apos", "", "#,##0.00", false},
    {110, "ALIQ_ISSQN_ALIQUOTA1", "decimal(10,2)", false, "Perc_Aliquota_ISSQN_1", "", "#,##0.00", false},
    {111, "ALIQ_ISSQN_ALIQ1_ANTES", "decimal(15,2)", false, "Vr_Aliquota_ISSQN_1 - Antes", "", "#,##0.00", false},
    {112, "ALIQ_ISSQN_ALIQ1_APOS", "decimal(15,2)", false, "Vr_Aliquota_ISSQN_1 - Apos", "", "#,##0.00", false},
    {113, "ALIQ_ISSQN_ALIQUOTA2", "decimal(10,2)", false, "Perc_Aliquota_ISSQN_2", "", "#,##0.00", false},
    {114, "ALIQ_ISSQN_ALIQ2_ANTES", "decimal(15,2)", false, "Vr_Aliquota_ISSQN_2 - Antes", "", "#,##0.00", false},
    {115, "ALIQ_ISSQN_ALIQ2_APOS", "decimal(15,2)", false, "Vr_Aliquota_ISSQN_2 - Apos", "", "#,##0.00", false},
    {116, "DS_DISP_VSB_ANTES", "wtext(20)", false, "Dispositivo VSB - Antes", "", "", false},
    {117, "DS_DISP_VSB_APOS", "wtext(20)", false, "Dispositivo VSB - Apos", "", "", true},
    {118, "NR_MFD_ANTES", "wtext(20)", false, "MFD - Antes", "", "", false},
    {119, "NR_MFD_APOS", "wtext(20)", false, "MFD - Apos", "", "", false},
    {120, "NR_LAC_EXT_REMOV_ANTES1", "wtext(12)", false, "Lacre Externo-1  Removido - Antes", "!99999-9/999999;0;_", "",
     false},
    {121, "NR_LAC_EXT_REMOV_ANTES2", "wtext(12)", false, "Lacre Externo-2  Removido - Antes", "!99999-9/999999;0;_", "",
     false},
    {122, "NR_LAC_EXT_REMOV_ANTES3", "wtext(12)", false, "Lacre Externo-3  Removido - Antes", "!99999-9/999999;0;_", "",
     false},
    {123, "NR_LAC_EXT_DURANTE1", "wtext(12)", false, "Lacre Externo-1  Aplicado Durante", "!99999-9/999999;0;_", "",
     false},
    {124, "NR_LAC_EXT_DURANTE2", "wtext(12)", false, "Lacre Externo-2  Aplicado Durante", "!99999-9/999999;0;_", "",
     false},
    {125, "NR_LAC_EXT_DURANTE3", "wtext(12)", false, "Lacre Externo-3  Aplicado Durante", "!99999-9/999999;0;_", "",
     false},
    {126, "NR_LAC_EXT_DURANTE4", "wtext(12)", false, "Lacre Externo-4  Aplicado Durante", "!99999-9/999999;0;_", "",
     false},
    {127, "NR_LAC_EXT_DURANTE5", "wtext(12)", false, "Lacre Externo-5  Aplicado Durante", "!99999-9/999999;0;_", "",
     false},
    {128, "NR_LAC_EXT_DURANTE6", "wtext(12)", false, "Lacre Externo-6  Aplicado Durante", "!99999-9/999999;0;_", "",
     false},
    {129, "NR_LAC_EXT_APLIC_APOS1", "wtext(12)", false, "Lacre Externo-1  Aplicado Apos", "!99999-9/999999;0;_", "",
     false},
    {130, "NR_LAC_EXT_APLIC_APOS2", "wtext(12)", false, "Lacre Externo-2  Aplicado Apos", "!99999-9/999999;0;_", "",
     false},
    {131, "NR_LAC_EXT_APLIC_APOS3", "wtext(12)", false, "Lacre Externo-3  Aplicado Apos", "!99999-9/999999;0;_", "",
     false},
    {132, "NR_LAC_INT_SB_REMOVIDA", "wtext(20)", false, "Lacre Interno-SB  Removida", "", "", false},
    {133, "NR_LAC_INT_SB_APLICADA", "wtext(20)", false, "Lacre Interno-SB Aplicada", "", "", false},
    {134, "NR_LAC_INT_MFD_REMOVIDA", "wtext(20)", false, "Lacre Interno-MFD  Removida", "", "", false},
    {135, "NR_LAC_INT_MFD_APLICADA", "wtext(20)", false, "Lacre Interno-MFD Aplicada", "", "", false},
    {136, "CD_TECNICO_CPF", "wtext(11)", true, "CPF", "", "", false},
    {137, "NM_TECNICO_NOME", "wtext(60)", false, "Nome", "", "", false},
    {138, "CD_TECNICO_IDENTIDADE", "wtext(15)", false, "Identidade", "", "", false},
    {139, "DS_EMPRESA_SITUACAO", "wtext(12)", false, "Situacao", "", "", false},
    {140, "ID_SUBST_MFD", "decimal(10,0)", false, "ID_Substituição-MFD", "", "", false},
    {141, "CD_CNI", "wtext(6)", true, "", "", "", true},
    {142, "CD_TCR_DESENVOLVEDORA", "text(6)", false, "TCR-Desenvolvedora", "", "", false},
    {143, "NR_TAG", "int32", false, "", "", "", false},
    {144, "FL_READONLY", "text(160)", false, "", "", "", false},
    {145, "CD_ATO_REGISTRO_UAP", "text(90)", false, "Ato Registro UAP", "", "", false},
    {146, "NM_FABRICAO_UAP", "text(15)", false, "Nr.Fabricação UAP", "", "", false},
    {147, "FL_ENABLED", "text(160)", false, "", "", "", false},
    {148, "TP_ACESSORIO", "text(10)", false, "Tipo Acessório", "", "", false},
    {149, "CD_MD5", "text(80)", false, "Código MD5", "", "", false},
    {150, "DS_MEMORIA", "memo", false, "", "", "", false},
    {151, "QT_LACRES_EXT", "int32", false, "", "", "", false},
    {152, "FL_EMPRESA_ANTERIOR_CAPTURADA", "text(1)", false, "", "", "", false},
};

QString TipoDe(const Field *f) {
  switch (f->DataType()) {
  case FieldType::Decimal:
    return QStringLiteral("decimal(%1,%2)").arg(f->Precision()).arg(f->Scale());
  case FieldType::Timestamp:
    return QStringLiteral("timestamp");
  case FieldType::WideString:
    return QStringLiteral("wtext(%1)").arg(f->Size());
  case FieldType::String:
    return QStringLiteral("text(%1)").arg(f->Size());
  case FieldType::Integer:
    return QStringLiteral("int32");
  case FieldType::Memo:
    return QStringLiteral("memo");
  default:
    return QStringLiteral("?");
  }
}
} // namespace

TEST(PendentesCampos, EveryFieldInItsPlaceWithItsProperties) {
  ClientDataSet ds;
  CriaDataSetPendentes(&ds);
  PreparaDataSet(&ds);
  ASSERT_EQ(ds.FieldCount(), int(std::size(kCampos)));
  for (const Esperado &e : kCampos) {
    SCOPED_TRACE(e.nome);
    const Field *f = ds.Fields()[e.posicao - 1];
    EXPECT_EQ(f->FieldName(), QString::fromLatin1(e.nome));
    EXPECT_EQ(TipoDe(f), QString::fromLatin1(e.tipo));
    EXPECT_EQ(f->Required, e.obrigatorio);
    EXPECT_EQ(f->DisplayLabel, QString::fromUtf8(e.titulo));
    EXPECT_EQ(f->EditMask, QString::fromLatin1(e.mascara));
    EXPECT_EQ(f->Visible, !e.oculto);
    // Integer fields take the presentation rule's format; others keep theirs.
    const QString formato =
        f->DataType() == FieldType::Integer ? QStringLiteral("#,##0") : QString::fromLatin1(e.formato);
    EXPECT_EQ(f->DisplayFormat, formato);
  }
}

TEST(PendentesCampos, TheIssqnFieldsAreExactlyPositions98To115) {
  ClientDataSet ds;
  CriaDataSetPendentes(&ds);
  for (const Field *f : ds.Fields())
    EXPECT_EQ(f->FieldName().contains(QStringLiteral("_ISSQN_")), f->Index() >= 97 && f->Index() <= 114)
        << f->FieldName().toStdString();
}

TEST(PendentesCampos, PresentationRuleByTypeAndName) {
  ClientDataSet ds;
  ds.FieldDefs() = {FieldDef{QStringLiteral("N"), FieldType::Integer},
                    FieldDef{QStringLiteral("F"), FieldType::Float},
                    FieldDef{QStringLiteral("D"), FieldType::Date},
                    FieldDef{QStringLiteral("DH"), FieldType::DateTime},
                    FieldDef{QStringLiteral("TS"), FieldType::Timestamp},
                    FieldDef{QStringLiteral("CEP"), FieldType::String, 8},
                    FieldDef{QStringLiteral("CPF"), FieldType::WideString, 11},
                    FieldDef{QStringLiteral("INSC_ESTADUAL"), FieldType::String, 13},
                    FieldDef{QStringLiteral("CNPJ"), FieldType::String, 14},
                    FieldDef{QStringLiteral("CD_CNPJ"), FieldType::String, 14}};
  ds.CreateDataSet();
  ds.FieldByName(QStringLiteral("TS"))->DisplayFormat = QStringLiteral("yyyy");
  PreparaDataSet(&ds);
  const struct {
    const char *campo, *formato, *mascara;
  } casos[] = {{"N", "#,##0", ""},
               {"F", "#,##0.00", ""},
               {"D", "dd/mm/yyyy", ""},
               {"DH", "dd/mm/yyyy-hh:mm:ss", ""},
               {"TS", "yyyy", ""},
               {"CEP", "", "!00-000-000;0;_"},
               {"CPF", "", "!000.000.000-00;0;_"},
               {"INSC_ESTADUAL", "", "!000-000000-0000;0;_"},
               {"CNPJ", "", "!00.000.000/0000-00;0;_"},
               {"CD_CNPJ", "", ""}};
  for (const auto &c : casos) {
    const Field *f = ds.FieldByName(QString::fromLatin1(c.campo));
    EXPECT_EQ(f->DisplayFormat, QString::fromLatin1(c.formato)) << c.campo;
    EXPECT_EQ(f->EditMask, QString::fromLatin1(c.mascara)) << c.campo;
  }
}
