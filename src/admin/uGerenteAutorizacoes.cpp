// The console's use-authorization query (G.2) and the search of the
// certificates in which a seal number occurs (D.5).
#include "admin/uGerente.h"
#include "admin/uGerenteInterno.h"

#include "core/SqlQuote.h"
#include "core/uConsultas.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uGridTools.h"
#include "core/uLoginState.h"
#include "core/uPrincipalFormularios.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/remote/ServerConnection.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StatusLine.h"
#include "registries/uRelatoriosAutorizacaoDeUso.h"
#include "registries/uRetornaCriterioDePesquisa.h"

using namespace ItensDoGerente;

namespace {

// The real server refuses an IN list of more than 1,000 items (and so does
// the engine, with ORA-01795); 991 serials and the closing null stay below.
constexpr int kSeriesPorLista = 991;

// The prompts, indexed by the criterion the chooser returns (0 state registration, 1 CNPJ, 2 ECF
// serial, 3 CNPJ root); ConsultaAutorizacoesDeUso returns before indexing when the criterion is
// outside 0 to 3.
const char *const kPerguntas[] = {
    "Informe Inscrição Estadual da empresa usuária do ECF:",
    "Informe CNPJ da empresa usuária do ECF:",
    "Informe Número de Fabricação do ECF:",
    "Informe Núcleo de CNPJ do usuário do ECF",
};

// The sixteen seal columns of a certificate row: D.5 selects each of them and compares each with
// the seal number, so a column added here joins both the select list and the OR chain.
const char *const kColunasDosLacres[] = {
    "NR_LAC_EXT_REMOV_ANTES1", "NR_LAC_EXT_REMOV_ANTES2", "NR_LAC_EXT_REMOV_ANTES3", "NR_LAC_EXT_DURANTE1",
    "NR_LAC_EXT_DURANTE2",     "NR_LAC_EXT_DURANTE3",     "NR_LAC_EXT_DURANTE4",     "NR_LAC_EXT_DURANTE5",
    "NR_LAC_EXT_DURANTE6",     "NR_LAC_EXT_APLIC_APOS1",  "NR_LAC_EXT_APLIC_APOS2",  "NR_LAC_EXT_APLIC_APOS3",
    "NR_LAC_INT_SB_REMOVIDA",  "NR_LAC_INT_SB_APLICADA",  "NR_LAC_INT_MFD_REMOVIDA", "NR_LAC_INT_MFD_APLICADA",
};

// The server's clock for the empty-result message: read again while it is
// before 1990, four reads at most (the last one stands).
QDateTime DataDaConsulta() {
  // Static, so it is built once; a reading that is invalid or earlier than this is read again.
  static const QDateTime limite(QDate(1990, 1, 1), QTime(0, 0));
  QDateTime agora;
  for (int leitura = 0; leitura < 4; ++leitura) {
    // When all four reads fall before the limit or are invalid, the fourth one is returned as it
    // is.
    agora = dm->RetornaDataServidor();
    if (agora.isValid() && agora >= limite)
      break;
  }
  return agora;
}

} // namespace

// --- statements -----------------------------------------------------------------------------

namespace ConsultasDoGerente {

// The tests run in order and the first failure is the message shown: blank, length, digits, then
// check digits; an IE "12345" gives "Tamanho inválido para IE (5)!". The serial (criterion 2) has
// no tests and falls to the default.
QString ProblemaDaAutorizacao(int criterio, QString &resposta) {
  // Taken before case 3 can cut the answer; only cases 0 and 1 use it.
  const QString tamanho = QString::number(resposta.length());
  switch (criterio) {
  case 0:
    if (EstaEmBranco(resposta))
      return QStringLiteral("Inscrição não informada!");
    if (resposta.length() != 13)
      return QStringLiteral("Tamanho inválido para IE (") + tamanho + QStringLiteral(")!");
    if (!ContemSomenteDigitos(resposta))
      return QStringLiteral("Inscrição deve conter somente dígitos!");
    if (!ValidaIEQZ(resposta))
      return QStringLiteral("Inscrição inválida!");
    return QString();
  case 1:
    if (EstaEmBranco(resposta))
      return QStringLiteral("CNPJ não informado!");
    if (resposta.length() != 14)
      return QStringLiteral("Tamanho inválido para CNPJ (") + tamanho + QStringLiteral(")!");
    if (!ContemSomenteDigitos(resposta))
      return QStringLiteral("CNPJ deve conter somente dígitos!");
    if (!ValidaCNPJ(resposta))
      return QStringLiteral("CNPJ inválido!");
    return QString();
  case 3:
    // 0-9 only: "_" would pass the program's digit test and LIKE reads it as
    // a wildcard.
    if (!resposta.isEmpty() && !SoDigitos(resposta))
      return QStringLiteral("Núcleo do CNPJ deve conter somente dígitos!");
    // A 14-digit answer that passes ValidaCNPJ keeps only its first 8 digits; any other length,
    // empty included (it passes the digit test), is refused by the next test.
    if (resposta.length() == 14 && ValidaCNPJ(resposta))
      resposta = resposta.left(8);
    if (resposta.length() != 8)
      return QStringLiteral("Núcleo do CNPJ deve conter os 8 dígitos iniciais do CNPJ!");
    return QString();
  default:
    return QString();
  }
}

// Criteria 0 to 2 compare a trimmed column for equality; any other criterion matches the CNPJ's
// start with LIKE and the answer followed by "%". Rows without a serial are left out, and the rest
// come ordered by serial.
QString AutorizacoesDeUso(int criterio, const QString &resposta) {
  QString condicao;
  switch (criterio) {
  case 0:
    condicao = QStringLiteral(" TRIM(EC.CD_IE)=") + QuotedStr(resposta);
    break;
  case 1:
    condicao = QStringLiteral("TRIM(EC.CD_CNPJ)=") + QuotedStr(resposta);
    break;
  case 2:
    condicao = QStringLiteral("TRIM(EC.NR_SERIE_EQUIPAMENTO)=") + QuotedStr(resposta);
    break;
  default:
    condicao = QStringLiteral("EC.CD_CNPJ LIKE ") + QuotedStr(resposta + u'%');
    break;
  }
  return QStringLiteral("SELECT DISTINCT ") + TfRelatoriosAutorizacaoDeUso::ColunasDasAutorizacoes(false) +
         TfRelatoriosAutorizacaoDeUso::OrigemDasAutorizacoes() + QStringLiteral(" WHERE ") + condicao +
         QStringLiteral("   AND EC.NR_SERIE_EQUIPAMENTO IS NOT NULL ORDER BY EC.NR_SERIE_EQUIPAMENTO");
}

// Example: 2000 serials give three lists of 991, 991 and 18 serials, each ending in "null", as in
// "'A','B',null"; no serials give no lists, so no statement is built.
QStringList ListasDeSeries(const QStringList &series) {
  QStringList listas;
  for (qsizetype i = 0; i < series.size(); i += kSeriesPorLista) {
    QString lista;
    for (const QString &s : series.mid(i, kSeriesPorLista))
      lista += QuotedStr(s) + u',';
    listas << lista + QStringLiteral("null");
  }
  return listas;
}

// The correlated subquery keeps, for each serial of the list, only the row with the highest
// ID_ATESTADO.
QString UltimosAtestados(const QString &lista) {
  return QStringLiteral("SELECT A.ID_ATESTADO, A.CD_ECF_NUMFAB, A.QT_CRO_APOS, A.CD_EMITENTE_TCR,"
                        " A.NR_LAC_EXT_APLIC_APOS1, A.NR_LAC_EXT_APLIC_APOS2, A.NR_LAC_EXT_APLIC_APOS3"
                        " FROM VAZORO.TBVOK_INTERVENCOES A WHERE A.CD_ECF_NUMFAB IN (") +
         lista +
         QStringLiteral(") AND A.ID_ATESTADO = (SELECT MAX(X.ID_ATESTADO) FROM VAZORO.TBVOK_INTERVENCOES X"
                        " WHERE X.CD_ECF_NUMFAB = A.CD_ECF_NUMFAB)");
}

// The template carries the placeholder once per column, and the single replace fills all sixteen
// with the same quoted number.
QString LacresUtilizados(const QString &lacre) {
  QStringList colunas{QStringLiteral("ID_ATESTADO")};
  QStringList comparacoes;
  for (const char *c : kColunasDosLacres) {
    colunas << QString::fromLatin1(c);
    comparacoes << QString::fromLatin1(c) + QStringLiteral("=<sLacre>");
  }
  const QString modelo = QStringLiteral("SELECT ") + colunas.join(QStringLiteral(", ")) +
                         QStringLiteral(" FROM VAZORO.TBVOK_INTERVENCOES WHERE ") +
                         comparacoes.join(QStringLiteral(" OR ")) + QStringLiteral(" ORDER BY ID_ATESTADO");
  // The answer goes in quoted: it never changes what the statement does.
  return QString(modelo).replace(QStringLiteral("<sLacre>"), QuotedStr(lacre));
}

} // namespace ConsultasDoGerente

// --- the items --------------------------------------------------------------------------------

void TfGerente::ConsultaAutorizacoesDeUso() {
  // The criterion chooser comes from the menu's form registry; when it has none, the unavailable
  // message is shown instead.
  auto *criterios = qobject_cast<TfRetornaCriterioDePesquisa *>(
      FormulariosDoMenu::InstanciaDe(QStringLiteral("TfRetornaCriterioDePesquisa")));
  if (!criterios) {
    Indisponivel();
    return;
  }
  // Each pass asks for the criterion again; a cancel, or an index outside 0 to 3, ends the item.
  for (;;) {
    if (criterios->exec() != QDialog::Accepted)
      return;
    const int criterio = criterios->ItemIndex();
    if (criterio < 0 || criterio > 3)
      return;
    // Recomputed on each pass; PesquisaAutorizacoes reads it to choose between showing and
    // printing.
    CodigoOpcaoMenu = CodigoDaOpcao(DescricaoOpcaoMenu);
    QString resposta;
    // Asks again after each search with the last answer filled in; a refused answer shows its
    // problem and asks again, while a cancel closes cdsTempo1 and goes back to the criterion
    // chooser.
    for (;;) {
      if (!Dialogs::instance().InputQuery(QStringLiteral("Pesquisa de equipamentos ECF"),
                                          QString::fromUtf8(kPerguntas[criterio]), resposta)) {
        dm->cdsTempo1->Close();
        const FimDoItem fim{stMensagens};
        break;
      }
      resposta = resposta.trimmed();
      // A copy, since ProblemaDaAutorizacao may cut a CNPJ to its root; the prompt keeps the
      // answer as typed.
      QString pesquisada = resposta;
      const QString problema = ConsultasDoGerente::ProblemaDaAutorizacao(criterio, pesquisada);
      if (!problema.isEmpty()) {
        Dialogs::instance().ShowMessage(problema);
        continue;
      }
      PesquisaAutorizacoes(criterio, pesquisada);
    }
  }
}

void TfGerente::PesquisaAutorizacoes(int criterio, const QString &resposta) {
  const FimDoItem fim{stMensagens};
  ClientDataSet *ds = dm->cdsTempo1;
  MostraMensagem(stMensagens, QStringLiteral("Aguarde..."));
  {
    // The connection is held only while the statement opens.
    ScopedConnection conexao(dm->spc());
    Abre(ds, ConsultasDoGerente::AutorizacoesDeUso(criterio, resposta));
  }
  DefineTitulosDasColunas(ds);
  // Only an empty IE or CNPJ search gets the message with the server's time and the executor; an
  // empty serial or root search goes on with no serials, so no certificate statements are built.
  if (ds->IsEmpty() && (criterio == 0 || criterio == 1)) {
    DataHoraServidor = DataDaConsulta();
    const QString parametro = criterio == 0 ? QStringLiteral("IE ") + FormataIEQZ(resposta, QStringLiteral("QZ"))
                                            : QStringLiteral("CNPJ ") + FormataCNPJ(resposta);
    ds->Close();
    Dialogs::instance().ShowMessage(
        QStringLiteral("Não existe autorização de uso de ECF para este parâmetro\n\n") + parametro +
        QStringLiteral("\nData da consulta:  ") + DataHoraServidor.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) +
        QStringLiteral("\nExecutor: ") + FormataNIRT(UsuarioLogado.IdentificadorAcesso.str()) + u'-' +
        UsuarioLogado.NomeUsuario.str());
    return;
  }

  // The latest certificate of each ECF, the serials in the result's order.
  QStringList series;
  // The column is looked up once by name; then each row's serial is read by position.
  const int coluna = ds->FieldByName(QStringLiteral("ECF_Nr_Serie"))->Index();
  for (int r = 0; r < ds->RecordCount(); ++r)
    series << ds->ValueAt(r, coluna).toString();
  QStringList consultas;
  for (const QString &lista : ConsultasDoGerente::ListasDeSeries(series))
    consultas << ConsultasDoGerente::UltimosAtestados(lista);
  // The statements, one per list of at most 991 serials, fill each ECF's latest certificate into
  // ds, using cdsTempo2.
  TfRelatoriosAutorizacaoDeUso::CompletaPorConsultas(ds, consultas, dm->cdsTempo2);
  // Back to the first row before the rows are shown or printed.
  ds->First();
  MostraMensagem(stMensagens, QString());
  // G.2.1 shows the rows; any other code, G.2.2 included, prints them.
  if (CodigoOpcaoMenu == QStringLiteral("G.2.1"))
    MostraConsulta(ds, this);
  else
    ImprimeAutorizacoesDeUso(ds);
}

void TfGerente::ImprimeAutorizacoesDeUso(ClientDataSet *ds) {
  // Closes the dataset when the method leaves, also when ImprimeRelatorioGerado throws.
  struct Fecha {
    ClientDataSet *ds;
    ~Fecha() { ds->Close(); }
  } fecha{ds};
  ImprimeRelatorioGerado(ds);
}

void TfGerente::LacresUtilizados() {
  const FimDoItem fim{stMensagens};
  QString lacre;
  // Asks again after each search, the last number filled in; a cancel ends the item, and a blank
  // answer is refused and asked again.
  for (;;) {
    if (!Dialogs::instance().InputQuery(QStringLiteral("Lacres utilizados"), QStringLiteral("Informe número a pesquisar"),
                                        lacre))
      return;
    if (EstaEmBranco(lacre)) {
      Dialogs::instance().ShowMessage(QStringLiteral("Lacre não informado!"));
      continue;
    }
    const QString numero = lacre.trimmed();
    const FimDoItem fimDaResposta{stMensagens};
    MostraMensagem(stMensagens, QStringLiteral("Pesquisando o lacre número ") + numero +
                                    QStringLiteral(" na tabela de atestados. Aguarde..."));
    ClientDataSet *ds = dm->cdsTempo2;
    // The number is searched trimmed, in any of the sixteen seal columns of the certificate table.
    Abre(ds, ConsultasDoGerente::LacresUtilizados(numero));
    MostraConsulta(ds, this);
  }
}
