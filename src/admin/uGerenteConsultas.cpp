// The console's list queries: their statements and the prompts and dialogs
// that lead to them.
#include "admin/uGerente.h"
#include "admin/uGerenteInterno.h"

#include "core/SqlQuote.h"
#include "core/uConsultas.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uGridTools.h"
#include "core/uLoginState.h"
#include "core/uPrincipalFormularios.h"
#include "core/uSelecionaDatasDeEnvioFabricante.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StatusLine.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace ItensDoGerente;

namespace {

// The column of a decoded access state: 'X' "Indefinida", 'S' "Gerada", 'N' "Iniciada".
QString EstadoDoAcesso(const QString &tabela, bool comPadrao) {
  // Builds an Oracle DECODE expression and aliases it back to FL_ACESSO_INICIAL, so the grid shows
  // the decoded text under the flag's own name. With comPadrao true, any value other than X, S or
  // N also reads 'Indefinida'. Without it, such a value comes out null. For example, tabela "D"
  // with comPadrao true gives "DECODE(D.FL_ACESSO_INICIAL, 'X', 'Indefinida', 'S', 'Gerada', 'N',
  // 'Iniciada', 'Indefinida') FL_ACESSO_INICIAL".
  return QStringLiteral("DECODE(") + tabela +
         QStringLiteral(".FL_ACESSO_INICIAL, 'X', 'Indefinida', 'S', 'Gerada', 'N', 'Iniciada'") +
         (comPadrao ? QStringLiteral(", 'Indefinida'") : QString()) + QStringLiteral(") FL_ACESSO_INICIAL");
}

// Both MF-file statements share this one column list, so the grid and the printed report read the
// same result names whichever item runs.
QString ColunasArquivosMF() {
  return Colunas({{"MF.NR_SERIE_EQUIPAMENTO", "ECF_Serie_Equipamento"},
                  {"MF.NM_ARQUIVO", "ECF_Arq_MF"},
                  {"MF.ID_ATESTADO", "Atestado_Numero"},
                  {"I.NM_EMPRESA", "Usuario_Nome"},
                  {"I.DS_EMPRESA_ENDERECO", "Usuario_Endereco"},
                  {"I.DS_EMPRESA_BAIRRO", "Usuario_Bairro"},
                  {"I.DS_EMPRESA_MUNICIPIO", "Usuario_Municipio"},
                  {"I.DT_TRANSMISSAO", "Atestado_Transmissao"},
                  {"E1.CD_IE", "Usuario_IE"},
                  {"E1.CD_CNPJ", "Usuario_CNPJ"},
                  {"E1.DT_AUTORIZACAO", "ECF_Data_Autorizacao"},
                  {"E1.DT_CESSACAO", "ECF_Data_Cessacao"},
                  {"E1.DT_CANCELAMENTO", "ECF_Data_Cancelamento"}});
}

QString OrigemArquivosMF() {
  return QStringLiteral(" FROM VAZORO.TBVOK_ARQ_MF MF"
                        " LEFT JOIN VAZORO.TBECF E1 ON (E1.NR_SERIE_EQUIPAMENTO=MF.NR_SERIE_EQUIPAMENTO)"
                        " LEFT JOIN VAZORO.TBVOK_INTERVENCOES I ON (I.ID_ATESTADO=MF.ID_ATESTADO)");
}

// Shared by both MF-file statements, so the list and the per-municipality map come out in the same
// order: municipality, then company name, then serial.
const QString kOrdemArquivosMF =
    QStringLiteral(" ORDER BY I.DS_EMPRESA_MUNICIPIO,I.NM_EMPRESA,E1.NR_SERIE_EQUIPAMENTO");
// The message shown when an ECF list by period or by send date comes back empty.
const QString kSemDadosNoPeriodo = QStringLiteral("Dados não encontrados para o período selecionado");

// MostraEcfDoFabricante hands this to MostraConsulta, so the form that shows a manufacturer's ECF
// list appears without its initial-password button.
void EscondeSenha(TfConsultas &f) { f.btGerarSenhaInicial->hide(); }

} // namespace

// --- statements -----------------------------------------------------------------------------

namespace ConsultasDoGerente {

// Takes no filter: it returns every row of TBATO_HOMOLOGATORIO, ordered by the act code, with each
// column renamed for the grid.
QString AtosDeRegistro() {
  return QStringLiteral("SELECT ") +
         Colunas({{"A.CD_ATO_HOMOLOGATORIO", "Ato_Codigo"},
                  {"A.DT_ATO_HOMOLOGATORIO", "Ato_Data"},
                  {"A.TP_ATO_HOMOLOGATORIO", "Ato_Tipo"},
                  {"A.DS_MARCA_ECF", "ECF_Marca"},
                  {"A.DS_MODELO_ECF", "ECF_Modelo"},
                  {"A.DS_VERSAO_SOFTWARE_BASICO", "Versao_SB"},
                  {"A.DT_FINAL_AUTORIZACAO", "Data_Final_Autorizacao"},
                  {"A.DATA_FINAL_ATUALIZACAO", "Data_Final_Atualizacao"},
                  {"A.CD_FORMATO_NUM_FABRICACAO", "Formato"},
                  {"A.DT_FINAL_CESSACAO", "Data_Final_Cessacao"},
                  {"A.ID_STATUS", "ID_Status"},
                  {"A.DS_MFD", "MFD"},
                  {"A.DS_PROTECAO_SB", "Protecao_SB"},
                  {"A.DS_PROTECAO_MFD", "Protecao_MFD"},
                  {"A.QT_LACRES_EXT", "Qtde_Lacres_Externos"},
                  {"A.CD_CNI", "Cod_Nac_Identificacao-CNI"}}) +
         QStringLiteral(" FROM VAZORO.TBATO_HOMOLOGATORIO A ORDER BY A.CD_ATO_HOMOLOGATORIO");
}

// Uses no default in the DECODE, so a manufacturer whose access flag is not X, S or N shows an
// empty state.
QString FabricantesECF() {
  return QStringLiteral("SELECT ") + EstadoDoAcesso(QStringLiteral("F"), false) +
         QStringLiteral(", F.SN_ACESSO, F.CD_CNPJ, F.CD_IE_QZ, F.NM_EMPRESA, F.DS_ENDERECO, F.DS_BAIRRO, F.DS_CIDADE, "
                        "F.CD_CEP, F.DS_EMAIL, F.DS_UF, F.DS_FONE, F.NM_CONTATO, F.ID_SITUACAO, F.DT_SITUACAO, "
                        "F.CD_PREFIXO_FAB, F.DT_ACESSO_VALIDADE, F.FL_BLOQUEIO_USR "
                        "from VAZORO.TBVOK_FABRICANTE F  ORDER BY F.NM_EMPRESA ");
}

// The situation table is LEFT-joined, so a manufacturer whose ID_SITUACAO has no match is still
// listed, with DS_SITUACAO null.
QString FabricantesDeLacres() {
  return QStringLiteral("SELECT ") + EstadoDoAcesso(QStringLiteral("F"), false) +
         QStringLiteral(", F.SN_ACESSO, F.CD_CNPJ, F.CD_IE, F.NM_EMPRESA, F.DS_ENDERECO, F.DS_BAIRRO, F.DS_CIDADE, "
                        "F.SG_UF, F.CD_CEP, F.DS_EMAIL, F.DS_FONE, F.DS_MARCA_LACRE, F.ID_SITUACAO, S.DS_SITUACAO, "
                        "F.DT_SITUACAO, F.DT_ACESSO_VALIDADE "
                        "from VAZORO.TBVOK_FABRICANTE_LACRE F  left join VAZORO.TBSITUACAO S ON "
                        "(S.ID_SITUACAO=F.ID_SITUACAO)  ORDER BY F.NM_EMPRESA ");
}

// The only list here that decodes with the default, so a developer with any other access flag
// reads "Indefinida" rather than blank.
QString DesenvolvedorasPAF() {
  return QStringLiteral("SELECT ") + EstadoDoAcesso(QStringLiteral("D"), true) +
         QStringLiteral(", D.CD_CNPJ, D.CD_TCR, D.NM_EMPRESA, D.DS_ENDERECO, D.DS_BAIRRO, D.DS_CIDADE, D.DS_UF, "
                        "D.CD_CEP, D.DS_EMAIL, D.DS_FONE, D.ID_SITUACAO, S.DS_SITUACAO, D.DT_SITUACAO, D.SN_ACESSO, "
                        "D.DT_ACESSO_VALIDADE "
                        "from VAZORO.TBEMPRESA_DESENVOLVEDORA D  left join VAZORO.TBSITUACAO S ON "
                        "(S.ID_SITUACAO=D.ID_SITUACAO)  ORDER BY D.NM_EMPRESA ");
}

// The MD5 reaches the statement only through QuotedStr. S1 gives the program's situation, and S2
// gives the developer's situation through the ED join. Rows are ordered by developer TCR and then
// by generation date.
QString PafPorMD5(const QString &md5) {
  return QStringLiteral("SELECT ") +
         Colunas({{"PE.CD_MD5", "PAF_Codigo_MD5"},
                  {"PE.DS_APLICATIVO", "PAF_Descr_Aplicativo"},
                  {"PE.CD_VERSAO", "PAF_Versao"},
                  {"PE.DS_ARQ_EXEC_PRINC", "PAF_Arq_Exec_Principal"},
                  {"PE.NM_TAMANHO", "PAF_Tamanho"},
                  {"PE.DT_GERACAO", "PAF_Data_Geracao"},
                  {"PE.DS_LING_PROG", "PAF_Linguagem_Programacao"},
                  {"PE.DS_SO", "PAF_Sistema_Operacional"},
                  {"PE.DS_BD", "PAF_Banco_de_Dados"},
                  {"PE.CD_TCR_EMP_DES", "PAF_TCR_Emp_Desenvolvedora"},
                  {"PE.TP_DESENVOLVIMENTO", "PAF_Tipo_Desenvolvimento"},
                  {"PE.CD_NUCLEO_CNPJ_EMP_USR", "PAF_Nucleo_CNPJ_Emp_Usuaria"},
                  {"PE.DS_EMP_USR", "PAF_Empresa_Usuaria"},
                  {"PE.DS_LAUDO_TECNICO", "PAF_Laudo_Tecnico"},
                  {"PE.DS_ORGAO_ANALISADOR", "PAF_Orgao_Analisador"},
                  {"PE.CD_DESPACHO_QAL_CONFAZ", "PAF_Despacho_QAL_CONFAZ"},
                  {"PE.DT_PRAZO_VALIDADE_LAUDO", "PAF_Validade_Laudo"},
                  {"PE.ID_SITUACAO", "PAF_Situacao_ID"},
                  {"S1.DS_SITUACAO", "PAF_Situacao"},
                  {"PE.DS_MOTIVO_SITUACAO", "PAF_Motivo_Situacao"},
                  {"PE.DT_PRAZO_ATUALIZACAO", "PAF_Prazo_Atualizacao/Subst"},
                  {"PE.DS_CAIXA_ARQUIVO", "PAF_Caixa_Arquivo"},
                  {"PE.DS_OBSERVACAO", "PAF_Observacoes"},
                  {"PE.CD_VERSAO_ER", "PAF_Versao_ER"},
                  {"PE.DT_VIGENCIA_PAF", "PAF_Data_Situacao"},
                  {"ED.CD_TCR", "Emp_Desenv_TCR"},
                  {"ED.NM_EMPRESA", "Emp_Desenv_Nome"},
                  {"ED.CD_CNPJ", "Emp_Desenv_CNPJ"},
                  {"ED.DS_ENDERECO", "Emp_Desenv_Endereco"},
                  {"ED.DS_BAIRRO", "Emp_Desenv_Bairro"},
                  {"ED.DS_CIDADE", "Emp_Desenv_Cidade"},
                  {"ED.CD_CEP", "Emp_Desenv_CEP"},
                  {"ED.DS_EMAIL", "Emp_Desenv_Email"},
                  {"ED.DS_UF", "Emp_Desenv_UF"},
                  {"ED.DS_FONE", "Emp_Desenv_Fone"},
                  {"ED.ID_SITUACAO", "Emp_Desenv_ID_Situacao"},
                  {"S2.DS_SITUACAO", "Emp_Desenv_Situacao"},
                  {"ED.DT_SITUACAO", "Emp_Desenv_Situacao"}}) +
         QStringLiteral(" FROM VAZORO.TBPAF_ECF PE"
                        " LEFT JOIN VAZORO.TBEMPRESA_DESENVOLVEDORA ED ON (ED.CD_TCR=PE.CD_TCR_EMP_DES)"
                        " LEFT JOIN VAZORO.TBSITUACAO S1 ON (S1.ID_SITUACAO=PE.ID_SITUACAO)"
                        " LEFT JOIN VAZORO.TBSITUACAO S2 ON (S2.ID_SITUACAO=ED.ID_SITUACAO)"
                        " WHERE PE.CD_MD5=") +
         QuotedStr(md5) + QStringLiteral(" ORDER BY ED.CD_TCR,PE.DT_GERACAO");
}

// Every program whose CD_TCR_EMP_DES equals the given TCR, with its developer's columns first,
// ordered by MD5. ConsultaPafPorTCR only calls this with six digits.
QString PafPorTCR(const QString &tcr) {
  return QStringLiteral("SELECT ") +
         Colunas({{"D.CD_TCR", "Desenvolvedor_TCR"},
                  {"D.NM_EMPRESA", "Desenvolvedor_Nome"},
                  {"D.CD_CNPJ", "Desenvolvedor_CNPJ"},
                  {"D.DS_ENDERECO", "Desenvolvedor_Endereco"},
                  {"D.DS_BAIRRO", "Desenvolvedor_Bairro"},
                  {"D.DS_CIDADE", "Desenvolvedor_Cidade"},
                  {"D.CD_CEP", "Desenvolvedor_CEP"},
                  {"D.DS_EMAIL", "Desenvolvedor_Email"},
                  {"D.DS_UF", "Desenvolvedor_UF"},
                  {"D.DS_FONE", "Desenvolvedor_Fone"},
                  {"D.ID_SITUACAO", "Desenvolvedor_ID_Situacao"},
                  {"S2.DS_SITUACAO", "Desenvolvedor_Situacao"},
                  {"D.DT_SITUACAO", "Desenvolvedor_Situacao_Data"},
                  {"P.CD_MD5", "PAF_MD5"},
                  {"P.DS_APLICATIVO", "PAF_Aplicativo"},
                  {"P.CD_VERSAO", "PAF_Versão"},
                  {"P.DS_ARQ_EXEC_PRINC", "PAF_Arquivo_Executavel"},
                  {"P.NM_TAMANHO", "PAF_Tamanho_Arquivo"},
                  {"P.DT_GERACAO", "PAF_Data_Geracao"},
                  {"P.DS_LING_PROG", "PAF_Linguagem"},
                  {"P.DS_SO", "PAF_Sistema_Operacional"},
                  {"P.DS_BD", "PAF_Banco_de_Dados"},
                  {"P.CD_TCR_EMP_DES", "PAF_TCR_Desenvolvedora"},
                  {"P.TP_DESENVOLVIMENTO", "PAF_Tipo_Desenvolvimento"},
                  {"P.CD_NUCLEO_CNPJ_EMP_USR", "PAF_Nucleo_CNPJ_Usuario"},
                  {"P.DS_EMP_USR", "PAF_Usuario"},
                  {"P.DS_LAUDO_TECNICO", "PAF_Laudo"},
                  {"P.DS_ORGAO_ANALISADOR", "PAF_Orgao_Analisador"},
                  {"P.CD_DESPACHO_QAL_CONFAZ", "PAF_Despacho_CONFAZ"},
                  {"P.DT_PRAZO_VALIDADE_LAUDO", "PAF_Laudo_Validade"},
                  {"P.ID_SITUACAO", "PAF_ID_Situacao"},
                  {"S1.DS_SITUACAO", "PAF_Situacao"},
                  {"P.DT_VIGENCIA_PAF", "PAF_Situacao_Data"},
                  {"P.DS_MOTIVO_SITUACAO", "PAF_Motivo_Situacao"},
                  {"P.DT_PRAZO_ATUALIZACAO", "PAF_Prazo_Atualizacao"},
                  {"P.DS_CAIXA_ARQUIVO", "PAF_Caixa_Arquivo"},
                  {"P.DS_OBSERVACAO", "PAF_Observacoes"},
                  {"P.CD_VERSAO_ER", "PAF_Versao_ER"},
                  {"P.DT_ALT_REGISTRO", "PAF_Alteração_Registro"}}) +
         QStringLiteral(" FROM VazORO.TBPAF_ECF P"
                        " LEFT JOIN VazORO.TBEMPRESA_DESENVOLVEDORA D ON (D.CD_TCR=P.CD_TCR_EMP_DES)"
                        " LEFT JOIN VazORO.TBSITUACAO S1 ON (S1.ID_SITUACAO=P.ID_SITUACAO)"
                        " LEFT JOIN VazORO.TBSITUACAO S2 ON (S2.ID_SITUACAO=D.ID_SITUACAO)"
                        " WHERE  P.CD_TCR_EMP_DES=") +
         QuotedStr(tcr) + QStringLiteral("  ORDER BY P.CD_MD5");
}

// Returns every column of the change records for one taxpayer registration (IE), newest
// transmission first.
QString AlteracoesPafPorIE(const QString &ie) {
  return QStringLiteral("SELECT *   FROM VAZORO.TBVOK_ALT_PAF   WHERE CD_EMPRESA_IE=") + QuotedStr(ie) +
         QStringLiteral("  ORDER BY DT_TRANSMISSAO DESC");
}

// The unfiltered form: every MF file with its ECF and certificate data.
QString ArquivosMF() { return QStringLiteral("SELECT ") + ColunasArquivosMF() + OrigemArquivosMF() + kOrdemArquivosMF; }

// Limits the MF list to one municipality of the certificate. The EXISTS subquery is tied to the
// outer row through E1, so a file without a matching TBECF row never passes. Its HAVING compares a
// count for the IE against the number of TBECF rows carrying that IE. That is the case named by
// the empty-result message in ConsultaArquivosMF.
QString MapaArquivosMF(const QString &municipio) {
  return QStringLiteral("SELECT ") + ColunasArquivosMF() + OrigemArquivosMF() +
         QStringLiteral(" WHERE I.DS_EMPRESA_MUNICIPIO=") + QuotedStr(municipio) +
         QStringLiteral("   AND EXISTS"
                        "  ("
                        "  SELECT E2.CD_IE,COUNT(*) FROM VAZORO.TBVOK_ARQ_MF MF2, VAZORO.TBECF E2"
                        "  WHERE MF2.NR_SERIE_EQUIPAMENTO=E1.NR_SERIE_EQUIPAMENTO AND E2.CD_IE=E1.CD_IE"
                        "  HAVING COUNT(*)=(SELECT COUNT(*) FROM VAZORO.TBECF E3 WHERE E3.CD_IE=E2.CD_IE )"
                        "  GROUP BY E2.CD_IE"
                        "  )") +
         kOrdemArquivosMF;
}

// The filter is glued straight after the alias A, so it must begin with a space and WHERE, as
// every Filtro function below does. Status_ECF spells out FL_AUTORIZADO, and any other value is
// null. The by-serial item passes ordena false.
QString EcfDoFabricante(const QString &filtro, bool ordena) {
  return QStringLiteral("SELECT DECODE(A.FL_AUTORIZADO, 'S','Autorizado',  'C','Cancelado',  'N','Disponivel') "
                        "\"Status_ECF\", A.* FROM VAZORO.TBVOK_ECF_FAB A") +
         filtro + (ordena ? QStringLiteral(" ORDER BY A.NR_SERIE_EQUIPAMENTO ") : QString());
}

// Qt's "dd/MM/yyyy" (MM is the month) writes each date as text that Oracle's 'dd/mm/yyyy' (mm is
// the month) reads back. TRUNC drops the time of the transmission, so a record sent late on day d2
// still falls inside the range. The last condition keeps serials whose first two characters equal
// the prefix.
QString FiltroPorPeriodo(const QDate &d1, const QDate &d2, const QString &prefixo) {
  const QString mascara = QuotedStr(QStringLiteral("dd/mm/yyyy"));
  return QStringLiteral("  WHERE TRUNC(A.DT_TRANSMISSAO) BETWEEN  TO_DATE(") +
         QuotedStr(d1.toString(QStringLiteral("dd/MM/yyyy"))) + QStringLiteral(", ") + mascara + u')' +
         QStringLiteral("   AND ") + QStringLiteral(" TO_DATE(") +
         QuotedStr(d2.toString(QStringLiteral("dd/MM/yyyy"))) + QStringLiteral(", ") + mascara + u')' +
         QStringLiteral("   AND substr(A.NR_SERIE_EQUIPAMENTO,1,2)=") + QuotedStr(prefixo);
}

// The column is trimmed, so a serial stored with padding still matches. EcfPorSerie passes the
// typed value already trimmed and uppercased.
QString FiltroPorSerie(const QString &serie) {
  return QStringLiteral("  WHERE trim(A.NR_SERIE_EQUIPAMENTO)=") + QuotedStr(serie);
}

// The day must already be text in dd/mm/yyyy form. EcfPorDataDeEnvio passes the first 10
// characters of the selected line, which is exactly the length of that form.
QString FiltroPorDia(const QString &dia, const QString &prefixo) {
  return QStringLiteral("  WHERE trunc(A.DT_TRANSMISSAO) = TO_DATE(") + QuotedStr(dia) + u',' +
         QuotedStr(QStringLiteral("dd/mm/yyyy")) + u')' + QStringLiteral(" AND substr(A.NR_SERIE_EQUIPAMENTO,1,2)=") +
         QuotedStr(prefixo);
}

// Matches the transmission to the second, not by day. The mask 'dd/mm/yyyy hh24:mi:ss' reads 19
// characters (10 for the date, 1 space, 8 for the time), which is why the caller cuts the list
// line at 19.
QString FiltroPorDataHora(const QString &dataHora, const QString &prefixo) {
  return QStringLiteral("  WHERE A.DT_TRANSMISSAO = TO_DATE(") + QuotedStr(dataHora) + u',' +
         QuotedStr(QStringLiteral("dd/mm/yyyy hh24:mi:ss")) + u')' +
         QStringLiteral(" AND substr(A.NR_SERIE_EQUIPAMENTO,1,2)=") + QuotedStr(prefixo);
}

} // namespace ConsultasDoGerente

// --- the items --------------------------------------------------------------------------------

void TfGerente::ConsultaSimples(ClientDataSet *ds, const QString &sql, const QString &aguarde, bool titulos) {
  // Declared before anything else, so it lives until MostraConsulta has returned.
  const FimDoItem fim{stMensagens};
  MostraMensagem(stMensagens, aguarde);
  Abre(ds, sql);
  // Column titles are optional, and only ConsultaAlteracoesPorIE asks for them here.
  if (titulos)
    DefineTitulosDasColunas(ds);
  MostraConsulta(ds, this);
}

void TfGerente::ConsultaPafPorMD5() {
  // Offers the MD5 list again after each result or miss. An empty pick from RetornaItem is the
  // only way out.
  for (;;) {
    const QString md5 = RetornaItem(stMensagens, QStringLiteral("TBPAF_ECF"), QStringLiteral("CD_MD5"));
    if (md5.isEmpty())
      return;
    const FimDoItem fim{stMensagens};
    MostraMensagem(stMensagens, QStringLiteral("Pesquisando PAF-ECF por Empresa Desenvolvedora. Aguarde..."));
    // Uses cdsTempo2, not the cdsTempo1 of the other PAF search.
    ClientDataSet *ds = dm->cdsTempo2;
    Abre(ds, ConsultasDoGerente::PafPorMD5(md5));
    // The dataset is closed before the message, so a miss leaves nothing open while the list is
    // offered again.
    if (ds->IsEmpty()) {
      // The program left the register since the list was read.
      ds->Close();
      Dialogs::instance().ShowMessage(QStringLiteral("Dados não encontrados para o MD5 ") + md5);
      continue;
    }
    MostraConsulta(ds, this);
  }
}

void TfGerente::ConsultaPafPorTCR() {
  for (;;) {
    // InputQuery edits ultimoTCR_ in place, so the member is read back below and fills in the next
    // prompt with the last TCR typed.
    if (!Dialogs::instance().InputQuery(QStringLiteral("Pesquisa PAF por TCR desenvolvedor"),
                                        QStringLiteral("Informe TCR da empresa desenvolvedora:"), ultimoTCR_))
      return;
    const QString tcr = ultimoTCR_.trimmed();
    // The digit check comes before the length check. "12a456" is refused for its letter; "12345"
    // passes the first check and is refused for having 5 digits.
    if (!ContemSomenteDigitos(tcr)) {
      Dialogs::instance().ShowMessage(QStringLiteral("TCR deve conter somente dígitos!"));
      continue;
    }
    if (tcr.size() != 6) {
      Dialogs::instance().ShowMessage(QStringLiteral("TCR deve conter 6 dígitos sem formatação!"));
      continue;
    }
    const FimDoItem fim{stMensagens};
    MostraMensagem(stMensagens, QStringLiteral("Aguarde..."));
    ClientDataSet *ds = dm->cdsTempo1;
    Abre(ds, ConsultasDoGerente::PafPorTCR(tcr));
    // An empty result is still shown through MostraConsulta, after the message and without titles.
    if (ds->IsEmpty())
      Dialogs::instance().ShowMessage(QStringLiteral("Dados não encontrados para o TCR ") + tcr);
    else
      DefineTitulosDasColunas(ds);
    MostraConsulta(ds, this);
  }
}

void TfGerente::ConsultaAlteracoesPorIE() {
  QString ie;
  // Repeats until the IE passes every check or the prompt is cancelled, so ie holds a checked
  // value when the loop breaks.
  for (;;) {
    if (!Dialogs::instance().InputQuery(QStringLiteral("Consultas PAF/UAP"),
                                        QStringLiteral("Informe IE do usuário ECF:"), ultimaIE_))
      return;
    ie = ultimaIE_.trimmed();
    // The checks run in order (empty, then digits only, then ValidaIEQZ), and only the first
    // failure is shown.
    QString recusa;
    if (ie.isEmpty())
      recusa = QStringLiteral("Inscrição não informada!");
    else if (!ContemSomenteDigitos(ie))
      recusa = QStringLiteral("Inscrição deve conter somente dígigos!");
    else if (!ValidaIEQZ(ie))
      recusa = QStringLiteral("Inscrição inválida!");
    if (recusa.isEmpty())
      break;
    Dialogs::instance().ShowMessage(recusa);
  }
  ConsultaSimples(dm->cdsGenerico, ConsultasDoGerente::AlteracoesPafPorIE(ie),
                  QStringLiteral("Consultando comunicação de PAF/UAP. Aguarde..."), true);
}

void TfGerente::ConsultaArquivosMF(bool mapa) {
  // Yes prints the report and No shows the exportable grid. Cancel, or closing the box, returns
  // any other result and ends the item.
  const int escolha = Dialogs::instance().MessageBox(
      QStringLiteral("Clique <Sim> para demonstrativo com formato para impressão\nClique <Não> para consulta simples "
                     "exportável para o Excel\n\nSelecione um opção ou <Cancele> se for o caso"),
      QStringLiteral("Consulta Arquivos MF"), mbYes | mbNo | mbCancel, MsgIcon::Question, 0, this);
  if (escolha != mrYes && escolha != mrNo)
    return;
  // The report option is set before the municipality prompt, so it is set even when that prompt is
  // then cancelled.
  DefineOpcaoDeRelatorio(mapa ? QStringLiteral("H.4.3") : QStringLiteral("H.4.2"));
  QString sql = ConsultasDoGerente::ArquivosMF();
  // The map form asks for a municipality from the certificates. An empty pick ends the item before
  // anything is queried.
  if (mapa) {
    const QString municipio =
        RetornaItem(stMensagens, QStringLiteral("TBVOK_INTERVENCOES"), QStringLiteral("DS_EMPRESA_MUNICIPIO"));
    if (municipio.isEmpty())
      return;
    sql = ConsultasDoGerente::MapaArquivosMF(municipio);
  }
  const FimDoItem fim{stMensagens};
  MostraMensagem(stMensagens, QStringLiteral("Aguarde processamento da consulta..."));
  ClientDataSet *ds = dm->cdsTempo1;
  Abre(ds, sql);
  // Both forms close an empty result before saying so. The map form's message names the condition
  // of its EXISTS.
  if (ds->IsEmpty()) {
    ds->Close();
    Dialogs::instance().ShowMessage(mapa ? QStringLiteral("Dados não encontrados para as hipóteses de\nquantidade de "
                                                          "ECF de uma IE correspondente à\nquantidade ECF com Arquivos "
                                                          "MF enviados")
                                         : QStringLiteral("Dados não encontrados!"));
    return;
  }
  // The grid path returns with cdsTempo1 still open for the form to show.
  if (escolha == mrNo) {
    MostraConsulta(ds, this);
    return;
  }
  // Fecha closes the dataset when the function leaves, even if ImprimeRelatorioGerado throws.
  struct Fecha {
    ClientDataSet *ds;
    ~Fecha() { ds->Close(); }
  } fecha{ds};
  ImprimeRelatorioGerado(ds);
}

bool TfGerente::MostraEcfDoFabricante(const QString &sql, bool titulos, const QString &semDados) {
  // The destructor resets the date dialog's title on every exit, including the empty-result
  // return.
  struct Legenda {
    TfGerente *g;
    ~Legenda() { g->CaptionDoSeletorDeDatas(); }
  } legenda{this};
  const FimDoItem fim{stMensagens};
  ClientDataSet *ds = dm->cdsTempo1;
  Abre(ds, sql);
  // An empty result is closed and reported with the caller's text, and the function returns false.
  // The callers here ignore the result.
  if (ds->IsEmpty()) {
    ds->Close();
    Dialogs::instance().ShowMessage(semDados);
    return false;
  }
  // With titles on, FL_AUTORIZADO is hidden, since the Status_ECF column already shows it decoded.
  // The by-serial item skips both steps and shows the raw flag.
  if (titulos) {
    DefineTitulosDasColunas(ds);
    if (Field *f = ds->FindField(QStringLiteral("FL_AUTORIZADO")))
      f->Visible = false;
  }
  MostraConsulta(ds, this, EscondeSenha);
  return true;
}

// Does nothing when the date dialog is not available. Otherwise its title carries the prefix
// chosen by EcfPorPeriodo.
void TfGerente::CaptionDoSeletorDeDatas() {
  if (QDialog *d = FormulariosDoMenu::InstanciaDe(QStringLiteral("TfSelecionaDatasDeEnvioFabricante")))
    d->setWindowTitle(QStringLiteral("Parâmetro data de transmissão de dados ECF - Prefixo: ") +
                      PrefixoFabricanteConsulta);
}

void TfGerente::EcfPorPeriodo() {
  // Both dialogs must exist before anything is shown; if either is missing, the item reports
  // itself unavailable.
  DatasDeEnvioPorDia = false;
  QDialog *prefixos = FormulariosDoMenu::InstanciaDe(QStringLiteral("TfSelecionaPrefixoFabricante"));
  QDialog *datas = FormulariosDoMenu::InstanciaDe(QStringLiteral("TfSelecionaData"));
  if (!prefixos || !datas) {
    Indisponivel();
    return;
  }
  // The wait message is up while the prefix dialog is modal and is cleared once it closes,
  // whatever the result.
  MostraMensagem(stMensagens, QStringLiteral("Aguarde..."));
  const int r = prefixos->exec();
  MostraMensagem(stMensagens, QString());
  if (r != QDialog::Accepted)
    return;
  // The prefix is the first two characters of CD_PREFIXO_FAB in the current record of the dialog's
  // dataset. If the dataset or field is missing, the prefix is empty. It is stored in
  // PrefixoFabricanteConsulta, where CaptionDoSeletorDeDatas and EcfPorDataDeEnvio read it.
  auto *lista = prefixos->findChild<ClientDataSet *>(QStringLiteral("cdsSelecionaPrefixo"));
  const Field *campo = lista && lista->Active() ? lista->FindField(QStringLiteral("CD_PREFIXO_FAB")) : nullptr;
  PrefixoFabricanteConsulta = campo ? campo->AsString().left(2) : QString();

  QDate d1, d2;
  for (;;) {
    if (!PedeIntervalo(datas, &d1, &d2))
      return;
    // daysTo counts the days between the two dates. The first and last day of a 32-day span are 31
    // apart and pass; a 33-day span gives 32 and asks again.
    if (d1.daysTo(d2) <= 31)
      break;
    Dialogs::instance().ShowMessage(QStringLiteral("Intervalo deverá no máximo de 31 dias!"));
  }
  MostraEcfDoFabricante(
      ConsultasDoGerente::EcfDoFabricante(ConsultasDoGerente::FiltroPorPeriodo(d1, d2, PrefixoFabricanteConsulta)),
      true, kSemDadosNoPeriodo);
}

void TfGerente::EcfPorSerie() {
  // Both flags are set before the dialog opens, on every entry into this item.
  DatasDeEnvioPorDia = false;
  SerieECFSemConferencia = true;
  QDialog *dialogo = FormulariosDoMenu::InstanciaDe(QStringLiteral("TfFormularioSerieECF"));
  if (!dialogo) {
    Indisponivel();
    return;
  }
  QString serie;
  for (;;) {
    if (dialogo->exec() == QDialog::Rejected)
      return;
    auto *edit = dialogo->findChild<QLineEdit *>(QStringLiteral("labNrSerieEquipamento"));
    // The serial is trimmed and uppercased. A missing edit counts as an empty serial and brings
    // the dialog back.
    serie = edit ? edit->text().trimmed().toUpper() : QString();
    if (!serie.isEmpty())
      break;
    Dialogs::instance().ShowMessage(QStringLiteral("ECF não informado!"));
  }
  // Neither ordered nor titled, so the FL_AUTORIZADO column stays visible beside Status_ECF.
  MostraEcfDoFabricante(ConsultasDoGerente::EcfDoFabricante(ConsultasDoGerente::FiltroPorSerie(serie), false), false,
                        QStringLiteral("Dados não encontrados para o ECF ") + serie);
}

void TfGerente::EcfPorDataDeEnvio(bool porDia) {
  // Stored before the dialog opens, on every call.
  DatasDeEnvioPorDia = porDia;
  QDialog *dialogo = FormulariosDoMenu::InstanciaDe(QStringLiteral("TfSelecionaDatasDeEnvioFabricante"));
  if (!dialogo) {
    Indisponivel();
    return;
  }
  // After each list is shown, the dialog opens again. Only the result 1 with a selected line goes
  // on to a query; any other result, or no selection, ends the item.
  for (;;) {
    if (porDia)
      MostraMensagem(stMensagens, QStringLiteral("Aguarde..."));
    const int r = dialogo->exec();
    MostraMensagem(stMensagens, QString());
    if (r == 4) // "Novo Prefixo": the dialog asks the prefix again
      continue;
    if (r != 1)
      return;
    auto *lista = dialogo->findChild<QListWidget *>(QStringLiteral("ListBox1"));
    if (!lista || !lista->currentItem())
      return;
    // The selected line must begin with the date, or with the date and time, in the form the
    // filter masks read: 10 or 19 characters.
    const QString linha = lista->currentItem()->text();
    const QString filtro = porDia ? ConsultasDoGerente::FiltroPorDia(linha.left(10), PrefixoFabricanteConsulta)
                                  : ConsultasDoGerente::FiltroPorDataHora(linha.left(19), PrefixoFabricanteConsulta);
    MostraEcfDoFabricante(ConsultasDoGerente::EcfDoFabricante(filtro), true, kSemDadosNoPeriodo);
  }
}
