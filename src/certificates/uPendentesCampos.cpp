#include "certificates/uPendentesCampos.h"

#include "platform/dataset/ClientDataSet.h"

const std::vector<CampoPendente> &CamposPendentes() {
  // Order is the file layout and some routines walk the fields by position:
  // the third ICMS triple keeps its rate in the middle and its odd titles.
  static const std::vector<CampoPendente> campos = {
      {"ID_ATESTADO", FieldType::Decimal, 10, 0, true, "NR.Atestado", nullptr, nullptr, true},
      {"DT_INICIALIZACAO", FieldType::Timestamp, 0, 0, false, "Inicializacao do registro", nullptr, nullptr, true},
      {"DS_MODELO_FORMULARIO", FieldType::WideString, 6, 0, false, "Modelo Formulario", nullptr, nullptr, true},
      {"DS_VERSAO_SOFT", FieldType::WideString, 10, 0, false, "Versao SOFT", nullptr, nullptr, true},
      {"DT_TRANSMISSAO", FieldType::Timestamp, 0, 0, false, "Data Transmissao", nullptr, nullptr, true},
      {"DT_IMPRESSAO", FieldType::Timestamp, 0, 0, false, "Data Impressao", nullptr, nullptr, true},
      {"QT_IMPRESSAO", FieldType::Decimal, 5, 0, false, "Qtde Impressao", nullptr, nullptr, true},
      {"NM_EMITENTE", FieldType::WideString, 80, 0, true, "Emitente", nullptr, nullptr, true},
      {"CD_EMITENTE_IE", FieldType::WideString, 13, 0, true, "Inscricao Estadual", nullptr, nullptr, true},
      {"FL_FLAG_CONTROLE", FieldType::WideString, 15, 0, true, nullptr, nullptr, nullptr, true},
      {"CD_EMITENTE_CNPJ", FieldType::WideString, 14, 0, true, "CNPJ", nullptr, nullptr, true},
      {"CD_EMITENTE_TCR", FieldType::WideString, 6, 0, false, "Termo de Credenciamento", "!00000-0;0;_", nullptr, true},
      {"DS_EMITENTE_ENDERECO", FieldType::WideString, 70, 0, true, "Endereco", nullptr, nullptr, true},
      {"DS_EMITENTE_BAIRRO", FieldType::WideString, 50, 0, true, "Bairro", nullptr, nullptr, true},
      {"DS_EMITENTE_CIDADE", FieldType::WideString, 50, 0, true, "Cidade", nullptr, nullptr, true},
      {"CD_EMITENTE_CEP", FieldType::WideString, 8, 0, true, "CEP", "00.000.000;0;_", nullptr, true},
      {"SG_EMITENTE_UF", FieldType::WideString, 2, 0, true, "UF", nullptr, nullptr, true},
      {"NM_EMPRESA", FieldType::WideString, 80, 0, true, "Usuaria-ECF", nullptr, nullptr, true},
      {"CD_EMPRESA_IE", FieldType::WideString, 13, 0, true, "Inscricao Estadual", nullptr, nullptr, true},
      {"CD_EMPRESA_IM", FieldType::WideString, 15, 0, false, "Inscricao Municipal", nullptr, nullptr, true},
      {"CD_EMPRESA_CNPJ", FieldType::WideString, 14, 0, true, "CNPJ", nullptr, nullptr, true},
      {"DS_EMPRESA_ENDERECO", FieldType::WideString, 70, 0, true, "Endereco", nullptr, nullptr, true},
      {"DS_EMPRESA_BAIRRO", FieldType::WideString, 50, 0, true, "Bairro", nullptr, nullptr, true},
      {"DS_EMPRESA_MUNICIPIO", FieldType::WideString, 50, 0, true, "Municipio", nullptr, nullptr, true},
      {"CD_EMPRESA_CEP", FieldType::WideString, 8, 0, false, "CEP", "00.000.000;0;_", nullptr, true},
      {"SG_EMPRESA_UF", FieldType::WideString, 2, 0, true, "UF", nullptr, nullptr, true},
      {"CD_ECF_NUMFAB", FieldType::WideString, 20, 0, true, "Número de Fabricação-ECF", nullptr, nullptr, false},
      {"CD_ECF_CNIE", FieldType::WideString, 8, 0, true, "CNIEE", nullptr, nullptr, false},
      {"CD_ECF_ATO", FieldType::WideString, 14, 0, false, "Ato Registro", nullptr, nullptr, true},
      {"CD_ECF_TIPO_EQUIP", FieldType::WideString, 8, 0, false, "Tipo ECF", nullptr, nullptr, true},
      {"CD_ECF_MARCA", FieldType::WideString, 25, 0, false, "Marca ECF", nullptr, nullptr, true},
      {"CD_ECF_MODELO", FieldType::WideString, 30, 0, false, "Modelo ECF", nullptr, nullptr, true},
      {"DS_ECF_VERSAO_SB", FieldType::WideString, 10, 0, true, "Versão SB", nullptr, nullptr, true},
      {"DS_ECF_MFD", FieldType::WideString, 20, 0, false, "MFD", nullptr, nullptr, true},
      {"DS_ECF_MFD_TIPO", FieldType::WideString, 20, 0, false, "Tipo MFD", nullptr, nullptr, true},
      {"DS_ECF_MFD_PROTECAO", FieldType::WideString, 25, 0, false, "Proteção MFD", nullptr, nullptr, true},
      {"DS_INTERV_LOCAL", FieldType::WideString, 30, 0, false, "Local intervenção", nullptr, nullptr, true},
      {"DT_INTERV_INICIO", FieldType::Timestamp, 0, 0, true, "Inicio da intervenção", "!00/00/0000;1;_", "dd/mm/yyyy",
       true},
      {"DT_INTERV_TERMINO", FieldType::Timestamp, 0, 0, true, "Termino da intervenção", "!00/00/0000;1;_", "dd/mm/yyyy",
       true},
      {"DS_INTERV_MOTIVO", FieldType::WideString, 80, 0, true, "Motivo da intervenção", nullptr, nullptr, true},
      {"DS_INTERV_SERVICO", FieldType::WideString, 100, 0, true, "Serviço executado", nullptr, nullptr, true},
      {"NM_INTERV_EMP_ANTERIOR", FieldType::WideString, 60, 0, false, "Empresa anterior", nullptr, nullptr, true},
      {"ID_INTERV_ATS_ANTERIOR", FieldType::Decimal, 10, 0, false, "Atestado anterior", nullptr, nullptr, true},
      {"QT_COO_ANTES", FieldType::Decimal, 10, 0, false, "Ordem Operacao (COO) - Antes", nullptr, "#,##0", true},
      {"QT_COO_APOS", FieldType::Decimal, 10, 0, false, "Ordem Operacao (COO) - Apos", nullptr, "#,##0", true},
      {"QT_CRO_ANTES", FieldType::Decimal, 10, 0, false, "Reinicio operacao (CRO) - Antes", nullptr, "#,##0", true},
      {"QT_CRO_APOS", FieldType::Decimal, 10, 0, false, "Reinicio operacao (CRO) - Apos", nullptr, "#,##0", true},
      {"QT_CRZ_ANTES", FieldType::Decimal, 10, 0, false, "Reducao Z (CRZ) - Antes", nullptr, "#,##0", true},
      {"QT_CRZ_APOS", FieldType::Decimal, 10, 0, false, "Reducao Z (CRZ) - Apos", nullptr, "#,##0", true},
      {"QT_CCF_ANTES", FieldType::Decimal, 10, 0, false, "Cupom Fiscal (CCF) - Antes", nullptr, "#,##0", true},
      {"QT_CCF_APOS", FieldType::Decimal, 10, 0, false, "Cupom Fiscal (CCF) - Apos", nullptr, "#,##0", true},
      {"VLR_GT_ANTES", FieldType::Decimal, 15, 2, false, "Totalizador Geral (GT) - Antes", nullptr, "#,##0.00", true},
      {"VLR_GT_APOS", FieldType::Decimal, 15, 2, false, "Totalizador Geral (GT) - Apos", nullptr, "#,##0.00", true},
      {"VLR_VBD_ANTES", FieldType::Decimal, 15, 2, false, "Vr.Venda Bruta Diária (VBD) - Antes", nullptr, "#,##0.00",
       true},
      {"VLR_VBD_APOS", FieldType::Decimal, 15, 2, false, "Vr.Venda Bruta Diaria (VBD) - Apos", nullptr, "#,##0.00",
       true},
      {"VLR_CANCEL_ANTES", FieldType::Decimal, 15, 2, false, "Vr.Cancelamentos - Antes", nullptr, "#,##0.00", true},
      {"VLR_CANCEL_APOS", FieldType::Decimal, 15, 2, false, "Vr.Cancelamentos - Apos", nullptr, "#,##0.00", true},
      {"VLR_DESC_ANTES", FieldType::Decimal, 15, 2, false, "Vr.Descontos - Antes", nullptr, "#,##0.00", true},
      {"VLR_DESC_APOS", FieldType::Decimal, 15, 2, false, "Vr.Descontos - Apos", nullptr, "#,##0.00", true},
      {"VLR_ACRESC_ANTES", FieldType::Decimal, 15, 2, false, "Vr.Acrescimos - Antes", nullptr, "#,##0.00", true},
      {"VLR_ACRESC_APOS", FieldType::Decimal, 15, 2, false, "Vr.Acrescimos - Apos", nullptr, "#,##0.00", true},
      {"VLR_ISENTO_ANTES", FieldType::Decimal, 15, 2, false, "Vr.Isencoes - Antes", nullptr, "#,##0.00", true},
      {"VLR_ISENTO_APOS", FieldType::Decimal, 15, 2, false, "Vr.Isencoes - Apos", nullptr, "#,##0.00", true},
      {"VLR_NI_ANTES", FieldType::Decimal, 15, 2, false, "Vr.Nao incidencia - Antes", nullptr, "#,##0.00", true},
      {"VLR_NI_APOS", FieldType::Decimal, 15, 2, false, "Vr.Nao incidencia - Apos", nullptr, "#,##0.00", true},
      {"VLR_ST_ANTES", FieldType::Decimal, 15, 2, false, "Vr.ST - Antes", nullptr, "#,##0.00", true},
      {"VLR_ST_APOS", FieldType::Decimal, 15, 2, false, "Vr.ST - Apos", nullptr, "#,##0.00", true},
      {"ALIQ_PERC_ICMS_ALIQUOTA1", FieldType::Decimal, 10, 2, false, "Perc.Aliquota 01", nullptr, "#,##0.00", true},
      {"ALIQ_ICMS_ALIQ1_ANTES", FieldType::Decimal, 15, 2, false, "Vr.Aliquota 01 - Antes", nullptr, "#,##0.00", true},
      {"ALIQ_ICMS_ALIQ1_APOS", FieldType::Decimal, 15, 2, false, "Vr.Aliquota 01 - Apos", nullptr, "#,##0.00", true},
      {"ALIQ_PERC_ICMS_ALIQUOTA2", FieldType::Decimal, 10, 2, false, "Perc.Aliquota 02", nullptr, "#,##0.00", true},
      {"ALIQ_ICMS_ALIQ2_ANTES", FieldType::Decimal, 15, 2, false, "Vr.Aliquota 02 - Antes", nullptr, "#,##0.00", true},
      {"ALIQ_ICMS_ALIQ2_APOS", FieldType::Decimal, 15, 2, false, "Vr.Aliquota 02 - Apos", nullptr, "#,##0.00", true},
      {"ALIQ_ICMS_ALIQ3_ANTES", FieldType::Decimal, 15, 2, false, nullptr, nullptr, "#,##0.00", true},
      {"ALIQ_PERC_ICMS_ALIQUOTA3", FieldType::Decimal, 10, 2, false, "Perc.Aliquota 03", nullptr, "#,##0.00", true},
      {"ALIQ_ICMS_ALIQ3_APOS", FieldType::Decimal, 15, 2, false, "Vr.Aliquota 03 - Antes", nullptr, "#,##0.00", true},
      {"ALIQ_PERC_ICMS_ALIQUOTA4", FieldType::Decimal, 10, 2, false, "Perc.Aliquota 04", nullptr, "#,##0.00", true},
      {"ALIQ_ICMS_ALIQ4_ANTES", FieldType::Decimal, 15, 2, false, "Vr.Aliquota 04 - Antes", nullptr, "#,##0.00", true},
      {"ALIQ_ICMS_ALIQ4_APOS", FieldType::Decimal, 15, 2, false, "Vr.Aliquota 04 - Apos", nullptr, "#,##0.00", true},
      {"ALIQ_PERC_ICMS_ALIQUOTA5", FieldType::Decimal, 10, 2, false, "Perc.Aliquota 05", nullptr, "#,##0.00", true},
      {"ALIQ_ICMS_ALIQ5_ANTES", FieldType::Decimal, 15, 2, false, "Vr.Aliquota 05 - Antes", nullptr, "#,##0.00", true},
      {"ALIQ_ICMS_ALIQ5_APOS", FieldType::Decimal, 15, 2, false, "Vr.Aliquota 05 - Apos", nullptr, "#,##0.00", true},
      {"ALIQ_PERC_ICMS_ALIQUOTA6", FieldType::Decimal, 10, 2, false, "Perc.Aliquota 06", nullptr, "#,##0.00", true},
      {"ALIQ_ICMS_ALIQ6_ANTES", FieldType::Decimal, 15, 2, false, "Vr.Aliquota 06 - Antes", nullptr, "#,##0.00", true},
      {"ALIQ_ICMS_ALIQ6_APOS", FieldType::Decimal, 15, 2, false, "Vr.Aliquota 06 - Apos", nullptr, "#,##0.00", true},
      {"ALIQ_PERC_ICMS_ALIQUOTA7", FieldType::Decimal, 10, 2, false, "Perc.Aliquota 07", nullptr, "#,##0.00", true},
      {"ALIQ_ICMS_ALIQ7_ANTES", FieldType::Decimal, 15, 2, false, "Vr.Aliquota 07 - Antes", nullptr, "#,##0.00", true},
      {"ALIQ_ICMS_ALIQ7_APOS", FieldType::Decimal, 15, 2, false, "Vr.Aliquota 07 - Apos", nullptr, "#,##0.00", true},
      {"ALIQ_PERC_ICMS_ALIQUOTA8", FieldType::Decimal, 10, 2, false, "Perc.Aliquota 08", nullptr, "#,##0.00", true},
      {"ALIQ_ICMS_ALIQ8_ANTES", FieldType::Decimal, 15, 2, false, "Vr.Aliquota 08 - Antes", nullptr, "#,##0.00", true},
      {"ALIQ_ICMS_ALIQ8_APOS", FieldType::Decimal, 15, 2, false, "Vr.Aliquota 08 - Apos", nullptr, "#,##0.00", true},
      {"ALIQ_PERC_ICMS_ALIQUOTA9", FieldType::Decimal, 10, 2, false, "Perc.Aliquota 09", nullptr, "#,##0.00", true},
      {"ALIQ_ICMS_ALIQ9_ANTES", FieldType::Decimal, 15, 2, false, "Vr.Aliquota 09 - Antes", nullptr, "#,##0.00", true},
      {"ALIQ_ICMS_ALIQ9_APOS", FieldType::Decimal, 15, 2, false, "Vr.Aliquota 09 - Apos", nullptr, "#,##0.00", true},
      {"ALIQ_PERC_ICMS_ALIQUOTA10", FieldType::Decimal, 10, 2, false, "Perc.Aliquota 10", nullptr, "#,##0.00", true},
      {"ALIQ_ICMS_ALIQ10_ANTES", FieldType::Decimal, 15, 2, false, "Vr.Aliquota 10 - Antes", nullptr, "#,##0.00", true},
      {"ALIQ_ICMS_ALIQ10_APOS", FieldType::Decimal, 15, 2, false, "Vr.Aliquota 10 - Apos", nullptr, "#,##0.00", true},
      {"VLR_ISSQN_CANCEL_ANTES", FieldType::Decimal, 15, 2, false, "Vr.ISSQN_Cancelamentos - Antes", nullptr,
       "#,##0.00", true},
      {"VLR_ISSQN_CANCEL_APOS", FieldType::Decimal, 15, 2, false, "Vr.ISSQN_Cancelamentos - Apos", nullptr, "#,##0.00",
       true},
      {"VLR_ISSQN_DESC_ANTES", FieldType::Decimal, 15, 2, false, "Vr.ISSQN_Descontos - Antes", nullptr, "#,##0.00",
       true},
      {"VLR_ISSQN_DESC_APOS", FieldType::Decimal, 15, 2, false, "Vr.ISSQN_Descontos - Após", nullptr, "#,##0.00", true},
      {"VLR_ISSQN_ACRESC_ANTES", FieldType::Decimal, 15, 2, false, "Vr.ISSQN_Acrescimos - Antes", nullptr, "#,##0.00",
       true},
      {"VLR_ISSQN_ACRESC_APOS", FieldType::Decimal, 15, 2, false, "Vr.ISSQN_Acrescimos - Apos", nullptr, "#,##0.00",
       true},
      {"VLR_ISSQN_ISENTO_ANTES", FieldType::Decimal, 15, 2, false, "Vr.ISSQN_Isentos - Antes", nullptr, "#,##0.00",
       true},
      {"VLR_ISSQN_ISENTO_APOS", FieldType::Decimal, 15, 2, false, "Vr.ISSQN_Isentos - Apos", nullptr, "#,##0.00", true},
      {"VLR_ISSQN_NI_ANTES", FieldType::Decimal, 15, 2, false, "Vr.ISSQN_Nao Incidencia - Antes", nullptr, "#,##0.00",
       true},
      {"VLR_ISSQN_NI_APOS", FieldType::Decimal, 15, 2, false, "Vr.ISSQN_Nao Incidencia - Apos", nullptr, "#,##0.00",
       true},
      {"VLR_ISSQN_ST_ANTES", FieldType::Decimal, 15, 2, false, "Vr.ISSQN_ST - Antes", nullptr, "#,##0.00", true},
      {"VLR_ISSQN_ST_APOS", FieldType::Decimal, 15, 2, false, "Vr.ISSQN_ST - Apos", nullptr, "#,##0.00", true},
      {"ALIQ_ISSQN_ALIQUOTA1", FieldType::Decimal, 10, 2, false, "Perc_Aliquota_ISSQN_1", nullptr, "#,##0.00", true},
      {"ALIQ_ISSQN_ALIQ1_ANTES", FieldType::Decimal, 15, 2, false, "Vr_Aliquota_ISSQN_1 - Antes", nullptr, "#,##0.00",
       true},
      {"ALIQ_ISSQN_ALIQ1_APOS", FieldType::Decimal, 15, 2, false, "Vr_Aliquota_ISSQN_1 - Apos", nullptr, "#,##0.00",
       true},
      {"ALIQ_ISSQN_ALIQUOTA2", FieldType::Decimal, 10, 2, false, "Perc_Aliquota_ISSQN_2", nullptr, "#,##0.00", true},
      {"ALIQ_ISSQN_ALIQ2_ANTES", FieldType::Decimal, 15, 2, false, "Vr_Aliquota_ISSQN_2 - Antes", nullptr, "#,##0.00",
       true},
      {"ALIQ_ISSQN_ALIQ2_APOS", FieldType::Decimal, 15, 2, false, "Vr_Aliquota_ISSQN_2 - Apos", nullptr, "#,##0.00",
       true},
      {"DS_DISP_VSB_ANTES", FieldType::WideString, 20, 0, false, "Dispositivo VSB - Antes", nullptr, nullptr, true},
      {"DS_DISP_VSB_APOS", FieldType::WideString, 20, 0, false, "Dispositivo VSB - Apos", nullptr, nullptr, false},
      {"NR_MFD_ANTES", FieldType::WideString, 20, 0, false, "MFD - Antes", nullptr, nullptr, true},
      {"NR_MFD_APOS", FieldType::WideString, 20, 0, false, "MFD - Apos", nullptr, nullptr, true},
      {"NR_LAC_EXT_REMOV_ANTES1", FieldType::WideString, 12, 0, false, "Lacre Externo-1  Removido - Antes",
       "!99999-9/999999;0;_", nullptr, true},
      {"NR_LAC_EXT_REMOV_ANTES2", FieldType::WideString, 12, 0, false, "Lacre Externo-2  Removido - Antes",
       "!99999-9/999999;0;_", nullptr, true},
      {"NR_LAC_EXT_REMOV_ANTES3", FieldType::WideString, 12, 0, false, "Lacre Externo-3  Removido - Antes",
       "!99999-9/999999;0;_", nullptr, true},
      {"NR_LAC_EXT_DURANTE1", FieldType::WideString, 12, 0, false, "Lacre Externo-1  Aplicado Durante",
       "!99999-9/999999;0;_", nullptr, true},
      {"NR_LAC_EXT_DURANTE2", FieldType::WideString, 12, 0, false, "Lacre Externo-2  Aplicado Durante",
       "!99999-9/999999;0;_", nullptr, true},
      {"NR_LAC_EXT_DURANTE3", FieldType::WideString, 12, 0, false, "Lacre Externo-3  Aplicado Durante",
       "!99999-9/999999;0;_", nullptr, true},
      {"NR_LAC_EXT_DURANTE4", FieldType::WideString, 12, 0, false, "Lacre Externo-4  Aplicado Durante",
       "!99999-9/999999;0;_", nullptr, true},
      {"NR_LAC_EXT_DURANTE5", FieldType::WideString, 12, 0, false, "Lacre Externo-5  Aplicado Durante",
       "!99999-9/999999;0;_", nullptr, true},
      {"NR_LAC_EXT_DURANTE6", FieldType::WideString, 12, 0, false, "Lacre Externo-6  Aplicado Durante",
       "!99999-9/999999;0;_", nullptr, true},
      {"NR_LAC_EXT_APLIC_APOS1", FieldType::WideString, 12, 0, false, "Lacre Externo-1  Aplicado Apos",
       "!99999-9/999999;0;_", nullptr, true},
      {"NR_LAC_EXT_APLIC_APOS2", FieldType::WideString, 12, 0, false, "Lacre Externo-2  Aplicado Apos",
       "!99999-9/999999;0;_", nullptr, true},
      {"NR_LAC_EXT_APLIC_APOS3", FieldType::WideString, 12, 0, false, "Lacre Externo-3  Aplicado Apos",
       "!99999-9/999999;0;_", nullptr, true},
      {"NR_LAC_INT_SB_REMOVIDA", FieldType::WideString, 20, 0, false, "Lacre Interno-SB  Removida", nullptr, nullptr,
       true},
      {"NR_LAC_INT_SB_APLICADA", FieldType::WideString, 20, 0, false, "Lacre Interno-SB Aplicada", nullptr, nullptr,
       true},
      {"NR_LAC_INT_MFD_REMOVIDA", FieldType::WideString, 20, 0, false, "Lacre Interno-MFD  Removida", nullptr, nullptr,
       true},
      {"NR_LAC_INT_MFD_APLICADA", FieldType::WideString, 20, 0, false, "Lacre Interno-MFD Aplicada", nullptr, nullptr,
       true},
      {"CD_TECNICO_CPF", FieldType::WideString, 11, 0, true, "CPF", nullptr, nullptr, true},
      {"NM_TECNICO_NOME", FieldType::WideString, 60, 0, false, "Nome", nullptr, nullptr, true},
      {"CD_TECNICO_IDENTIDADE", FieldType::WideString, 15, 0, false, "Identidade", nullptr, nullptr, true},
      {"DS_EMPRESA_SITUACAO", FieldType::WideString, 12, 0, false, "Situacao", nullptr, nullptr, true},
      {"ID_SUBST_MFD", FieldType::Decimal, 10, 0, false, "ID_Substituição-MFD", nullptr, nullptr, true},
      {"CD_CNI", FieldType::WideString, 6, 0, true, nullptr, nullptr, nullptr, false},
      {"CD_TCR_DESENVOLVEDORA", FieldType::String, 6, 0, false, "TCR-Desenvolvedora", nullptr, nullptr, true},
      {"NR_TAG", FieldType::Integer, 0, 0, false, nullptr, nullptr, nullptr, true},
      {"FL_READONLY", FieldType::String, 160, 0, false, nullptr, nullptr, nullptr, true},
      {"CD_ATO_REGISTRO_UAP", FieldType::String, 90, 0, false, "Ato Registro UAP", nullptr, nullptr, true},
      {"NM_FABRICAO_UAP", FieldType::String, 15, 0, false, "Nr.Fabricação UAP", nullptr, nullptr, true},
      {"FL_ENABLED", FieldType::String, 160, 0, false, nullptr, nullptr, nullptr, true},
      {"TP_ACESSORIO", FieldType::String, 10, 0, false, "Tipo Acessório", nullptr, nullptr, true},
      {"CD_MD5", FieldType::String, 80, 0, false, "Código MD5", nullptr, nullptr, true},
      {"DS_MEMORIA", FieldType::Memo, 0, 0, false, nullptr, nullptr, nullptr, true},
      {"QT_LACRES_EXT", FieldType::Integer, 0, 0, false, nullptr, nullptr, nullptr, true},
      {"FL_EMPRESA_ANTERIOR_CAPTURADA", FieldType::String, 1, 0, false, nullptr, nullptr, nullptr, true},
  };
  return campos;
}

void CriaDataSetPendentes(ClientDataSet *ds) {
  ds->Close();
  ds->FieldDefs().clear();
  for (const CampoPendente &c : CamposPendentes()) {
    FieldDef d;
    d.name = QString::fromLatin1(c.nome);
    d.type = c.tipo;
    if (c.tipo == FieldType::Decimal) {
      d.precision = c.tamanho;
      d.scale = c.escala;
    } else {
      d.size = c.tamanho;
    }
    d.required = c.obrigatorio;
    ds->FieldDefs().append(d);
  }
  ds->CreateDataSet();
  for (const CampoPendente &c : CamposPendentes()) {
    Field *f = ds->FieldByName(QString::fromLatin1(c.nome));
    f->Required = c.obrigatorio;
    f->Visible = c.visivel;
    f->DisplayLabel = c.titulo ? QString::fromUtf8(c.titulo) : QString();
    f->EditMask = c.mascara ? QString::fromLatin1(c.mascara) : QString();
    f->DisplayFormat = c.formato ? QString::fromLatin1(c.formato) : QString();
  }
}

void PreparaDataSet(ClientDataSet *ds) {
  for (Field *f : ds->Fields()) {
    switch (f->DataType()) {
    case FieldType::Integer:
    case FieldType::LargeInt:
      f->DisplayFormat = QStringLiteral("#,##0");
      break;
    case FieldType::Float:
      f->DisplayFormat = QStringLiteral("#,##0.00");
      break;
    case FieldType::Date:
      f->DisplayFormat = QStringLiteral("dd/mm/yyyy");
      break;
    case FieldType::DateTime:
      f->DisplayFormat = QStringLiteral("dd/mm/yyyy-hh:mm:ss");
      break;
    case FieldType::String:
    case FieldType::WideString: {
      static const struct {
        const char *nome, *mascara;
      } mascaras[] = {{"CEP", "!00-000-000;0;_"},
                      {"CPF", "!000.000.000-00;0;_"},
                      {"INSC_ESTADUAL", "!000-000000-0000;0;_"},
                      {"CNPJ", "!00.000.000/0000-00;0;_"}};
      for (const auto &m : mascaras)
        if (f->FieldName() == QLatin1String(m.nome))
          f->EditMask = QString::fromLatin1(m.mascara);
      break;
    }
    default:
      break;
    }
  }
}
