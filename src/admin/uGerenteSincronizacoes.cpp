// The console's synchronisations of the use-authorization register: the
// manufacturers' authorization flag (I.6) and the replay of the PAF/UAP
// change communications (I.7).
#include "admin/uGerente.h"
#include "admin/uGerenteInterno.h"
#include "admin/uGerenteLotes.h"

#include "core/SqlQuote.h"
#include "core/uAutorizacaoDeUso.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/StatusLine.h"

#include <QCoreApplication>
#include <QSet>
#include <QToolBar>

using namespace ItensDoGerente;

namespace {

// Shorthand for the dialog singleton used throughout this file.
Dialogs &dlg() { return Dialogs::instance(); }

// I.6 lets the server breathe: the connection is closed after this many updates.
constexpr int kAtualizacoesPorConexao = 10;

QString Texto(const ClientDataSet *ds, const char *campo) {
  return ds->FieldByName(QString::fromLatin1(campo))->AsString();
}

} // namespace

namespace LotesDoGerente {

// Lists each TBECF row once, however many factory rows match it, when a factory row has the same
// serial and user CNPJ and its flag differs from 'S'.
QString EcfComFlagAPorAtualizar() {
  return QStringLiteral("SELECT NR_SERIE_EQUIPAMENTO,CD_CNPJ FROM VAZORO.TBECF E WHERE EXISTS (SELECT * FROM "
                        "VAZORO.TBVOK_ECF_FAB F WHERE E.NR_SERIE_EQUIPAMENTO=F.NR_SERIE_EQUIPAMENTO AND "
                        "E.CD_CNPJ=F.CD_CNPJ_USU AND F.FL_AUTORIZADO <> 'S' )");
}

// Only factory rows flagged 'N' are candidates for the update. The count put to the operator comes
// from the other query.
QString EcfDisponiveis() {
  return QStringLiteral("SELECT    NR_SERIE_EQUIPAMENTO,    CD_CNPJ_USU  FROM VAZORO.TBVOK_ECF_FAB  WHERE "
                        "FL_AUTORIZADO='N' ");
}

QString MarcaAutorizado(const QString &serie, const QString &cnpj) {
  // Both values are quoted, so a serial or CNPJ containing an apostrophe still gives valid SQL.
  return QStringLiteral("UPDATE VAZORO.TBVOK_ECF_FAB SET   FL_AUTORIZADO='S' WHERE NR_SERIE_EQUIPAMENTO=") +
         QuotedStr(serie) + QStringLiteral("   AND CD_CNPJ_USU=") + QuotedStr(cnpj);
}

int NumeroDaVersao(const QString &versao) {
  bool ok = false;
  // At most nine digits are kept, which always fits in an int. No digits at all gives 0, which
  // keeps the I.7 job refused.
  const int n = SomenteNumeros(versao).left(9).toInt(&ok);
  return ok ? n : 0;
}

QString ComunicacoesPafUap() {
  // Newest first; the loop in AtualizaPafUapDasComunicacoes relies on this order.
  return QStringLiteral("SELECT * FROM VAZORO.TBVOK_ALT_PAF  ORDER BY DT_TRANSMISSAO DESC");
}

QString AtualizaPafUap(const QVariant &ano, const QVariant &processamento, const QString &tp, const QString &uap,
                       const QString &fabricacao, const QString &md5) {
  // The manufacture number goes through SqlNumero unquoted, the other texts through QuotedStr, and
  // the key values through SqlValor.
  return QStringLiteral(" UPDATE VAZORO.TBECF SET  TP_ACESSORIO=") + QuotedStr(tp) +
         QStringLiteral(", CD_ATO_REGISTRO_UAP=") + QuotedStr(uap) + QStringLiteral(", NM_FABRICAO_UAP=") +
         SqlNumero(fabricacao) + QStringLiteral(", CD_MD5=") + QuotedStr(md5) +
         QStringLiteral(" WHERE NR_ANO_AUTORIZACAO=") + SqlValor(ano) +
         QStringLiteral(" AND   NR_PROCESSAMENTO=") + SqlValor(processamento);
}

QString AutorizacaoPelaChave(const QVariant &ano, const QVariant &processamento) {
  return QStringLiteral(" SELECT * FROM VAZORO.TBECF   WHERE NR_ANO_AUTORIZACAO=") + SqlValor(ano) +
         QStringLiteral("    AND NR_PROCESSAMENTO=") + SqlValor(processamento);
}

} // namespace LotesDoGerente

using namespace LotesDoGerente;

// --- I.6 -------------------------------------------------------------------------------------

void TfGerente::AtualizaFlagAutorizado() {
  const TarefaDoConsole tarefa{ToolBar1};
  const FimDoItem fim{stMensagens};
  MostraMensagem(stMensagens, QStringLiteral("Identificando ECF autorizados em TBECF"));
  ClientDataSet *ds = dm->cdsTempo1;
  Abre(ds, EcfComFlagAPorAtualizar());
  // The authorised pairs, looked up without regard to case.
  QSet<QString> autorizados;
  // Counted before the loop: this is the number of TBECF rows found. Duplicated pairs collapse
  // into one entry of the set.
  const int encontrados = ds->RecordCount();
  for (ds->First(); !ds->Eof(); ds->Next())
    autorizados.insert(Texto(ds, "NR_SERIE_EQUIPAMENTO").toUpper() + u'\n' + Texto(ds, "CD_CNPJ").toUpper());
  // Closed so the same dataset can be reopened below with the second query.
  ds->Close();
  if (encontrados == 0) {
    dlg().ShowMessage(QStringLiteral("Nenhuma ocorrência de flag igual a vazio foi encontrada!"));
    return;
  }
  MostraMensagem(stMensagens, QString());
  if (dlg().MessageBox(QStringLiteral("Atualização do campo FL_AUTORIZADO na tabela de TBVOK_ECF_FAB\npara %1 "
                                      "registro(s) encontrado(s)\n\nDeseja prosseguir?")
                           .arg(encontrados),
                       QStringLiteral("Atualização flag ECF autorizado"), mbYes | mbNo, MsgIcon::Warning, mbNo,
                       this) != mrYes)
    return;

  Abre(ds, EcfDisponiveis());
  MostraMensagem(stMensagens, QStringLiteral("Atualizando Flag de Autorização"));
  cdsExecuta->setRemoteServer(dm->spc());
  int sequencial = 0, atualizados = 0, erros = 0;
  for (ds->First(); !ds->Eof(); ds->Next()) {
    const QString serie = Texto(ds, "NR_SERIE_EQUIPAMENTO");
    const QString cnpj = Texto(ds, "CD_CNPJ_USU");
    // Rows whose pair is not in the set are passed over without counting in sequencial.
    if (autorizados.contains(serie.toUpper() + u'\n' + cnpj.toUpper())) {
      cdsExecuta->CommandText = MarcaAutorizado(serie, cnpj);
      try {
        // Reopened before each update because the connection is closed every
        // kAtualizacoesPorConexao attempts.
        dm->spc()->Open();
        cdsExecuta->Execute();
        ++atualizados;
      } catch (const std::exception &) {
        logDropped("atualização do flag de ECF autorizado");
        ++erros;
      }
      // sequencial counts attempts, failed ones included. The connection closes after the 10th,
      // 20th and so on.
      if (++sequencial % kAtualizacoesPorConexao == 0)
        dm->spc()->Close();
      MostraMensagem(stMensagens, QStringLiteral("Sequencial: %1 Atualizados: %2 Erros: %3")
                                      .arg(sequencial)
                                      .arg(atualizados)
                                      .arg(erros));
    }
    // Keeps the window responsive, so the cancellation request is checked after every row, matched
    // or not.
    QCoreApplication::processEvents();
    if (CancelamentoPedido(QStringLiteral("Tarefa interrompida"), this))
      break;
  }
  ds->Close();
  dm->spc()->Close();
  MostraMensagem(stMensagens, QStringLiteral("Atualizados: %1 Erros: %2").arg(atualizados).arg(erros));
  // Pops every override cursor still pushed, so the cursor is back to normal before the final
  // message.
  while (QApplication::overrideCursor())
    QApplication::restoreOverrideCursor();
  dlg().ShowMessage(QStringLiteral("Concluído!"));
}

// --- I.7 -------------------------------------------------------------------------------------

void TfGerente::AtualizaPafUapDasComunicacoes() {
  if (NumeroDaVersao(VersaoDoExecutavel()) <= kVersaoMinimaI7) {
    dlg().ShowMessage(QStringLiteral("Esta rotina deve ser utilizada somente a partir da versão 3.0.1.0"));
    return;
  }
  if (dlg().MessageBox(QStringLiteral("Esta rotina objetiva atualizar os registros da tabela TBECF\ncom as "
                                      "comunicações de alteração de PAF/UAP não atualizadas\nem tempo hábil por erro "
                                      "da aplicação.\n\nBasta executar uma única vez para efeito de "
                                      "correção.\n\nDeseja continuar?"),
                       QStringLiteral("Tabelas do sistema"), mbYes | mbNo, MsgIcon::Question, 0, this) != mrYes)
    return;
  const TarefaDoConsole tarefa{ToolBar1};
  const FimDoItem fim{stMensagens};
  MostraMensagem(stMensagens, QStringLiteral("Abrindo tabela TBVOK_ALT_PAF"));
  ClientDataSet *comunicacoes = dm->cdsTempo2;
  Abre(comunicacoes, ComunicacoesPafUap());
  const int total = comunicacoes->RecordCount();
  // Reads the current record number when called. At the end of the run it shows the position
  // reached after the last record.
  const auto registro = [&] { return QStringLiteral(" - Registro: %1 de %2").arg(comunicacoes->RecNo()).arg(total); };
  MostraMensagem(stMensagens, QStringLiteral("Atualizando PAF/UAP do ECF") + registro());
  ClientDataSet *autorizacao = dm->cdsTempo1;
  ClientDataSet *execucao = dm->cdsGenerico;
  // Each statement is run through withConnection on the server connection.
  const auto executa = [execucao](const QString &sql) {
    execucao->CommandText = sql;
    withConnection(dm->spc(), [execucao] { execucao->Execute(); });
  };
  // Newest first: a serial takes the latest communication that names it.
  QSet<QString> tratadas;
  for (comunicacoes->First(); !comunicacoes->Eof(); comunicacoes->Next()) {
    const QString ie = Texto(comunicacoes, "CD_EMPRESA_IE").trimmed();
    const QDateTime transmissao = comunicacoes->FieldByName(QStringLiteral("DT_TRANSMISSAO"))->AsDateTime();
    // A communication can name up to 24 serials, in fields CD_ECF_NUMFAB1 to CD_ECF_NUMFAB24.
    for (int i = 1; i <= 24; ++i) {
      const QString serie = comunicacoes->FieldByName(QStringLiteral("CD_ECF_NUMFAB%1").arg(i))->AsString();
      if (serie.trimmed().isEmpty() || tratadas.contains(serie))
        continue;
      MostraMensagem(stMensagens, QStringLiteral("Atualizando PAF/UAP do ECF ") + serie + registro());
      // The authorization in force when the change was communicated: an ECF
      // keeps the rows of its earlier, ceased authorizations.
      Abre(autorizacao, SqlDaAutorizacaoEmVigor(QStringLiteral("NR_ANO_AUTORIZACAO, NR_PROCESSAMENTO"), serie, false,
                                                {{QStringLiteral("CD_IE"), ie}}, transmissao));
      // When no authorization is found, the serial is still recorded at the end of this pass, so
      // older communications naming it are not tried.
      if (!autorizacao->IsEmpty()) {
        const QVariant ano = autorizacao->FieldByName(QStringLiteral("NR_ANO_AUTORIZACAO"))->Value();
        const QVariant numero = autorizacao->FieldByName(QStringLiteral("NR_PROCESSAMENTO"))->Value();
        executa(AtualizaPafUap(ano, numero, Texto(comunicacoes, "TP_ACESSORIO").trimmed(),
                               Texto(comunicacoes, "CD_ATO_REGISTRO_UAP").trimmed(),
                               Texto(comunicacoes, "NR_FABRICAO_UAP").trimmed(),
                               Texto(comunicacoes, "CD_MD5").trimmed()));
        // Read again by its key so the history gets the PAF/UAP values as now stored in TBECF.
        Abre(autorizacao, AutorizacaoPelaChave(ano, numero));
        if (!autorizacao->IsEmpty())
          executa(InsertDoHistoricoPafUap(
              ano, numero, comunicacoes->FieldByName(QStringLiteral("CD_EMITENTE_TCR"))->Value(),
              Texto(autorizacao, "TP_ACESSORIO"), Texto(autorizacao, "CD_MD5"),
              autorizacao->FieldByName(QStringLiteral("CD_ATO_REGISTRO_UAP"))->Value(),
              autorizacao->FieldByName(QStringLiteral("NM_FABRICAO_UAP"))->Value(), transmissao));
      }
      // Closed before the next serial reopens the same dataset.
      autorizacao->Close();
      tratadas.insert(serie);
    }
  }
  MostraMensagem(stMensagens, QStringLiteral("Concluído ") + registro());
  comunicacoes->Close();
  dlg().ShowMessage(QStringLiteral("Atualização de PAF/UAP Concluída!"));
}
