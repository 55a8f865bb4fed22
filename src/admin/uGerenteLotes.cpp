// The console's exports and queries over whole tables: the yearly export for
// VURN (G.4), the period-of-use export for TOVRA (G.5) and the ECF users
// against PAF-ECF developers (G.6.1 to G.6.3).
#include "admin/uGerenteLotes.h"

#include "admin/uGerente.h"
#include "admin/uGerenteInterno.h"

#include "core/SqlQuote.h"
#include "core/uControles.h"
#include "core/uAplicativo.h"
#include "core/uConsultas.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uGridTools.h"
#include "core/uLoginState.h"
#include "core/uPrincipalFormularios.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/office/SemicolonWriter.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/Clock.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/StatusLine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QToolBar>

#include <memory>

using namespace ItensDoGerente;

namespace {

// Shorthand for the shared Dialogs instance that every message, question and file prompt in this
// file goes through.
Dialogs &dlg() { return Dialogs::instance(); }

// Shown when the user asks to stop a running job; both long loops pass it to CancelamentoPedido.
const QString kCancelamento = QStringLiteral("Tarefa interrompida");
const QString kGerandoConsulta = QStringLiteral("Gerando consulta. Aguarde...");
const QString kSemDados = QStringLiteral("Dados não encontrados para esta consulta");
// INI section where each failed VURN request is recorded, with one key per year and prefix.
const QString kSecaoErrosVURN = QStringLiteral("ERROS_CONSULTAS_VURN");

// True only when Yes is chosen; No is the default button, so pressing Enter declines.
bool Pergunta(const QString &texto, const QString &titulo, MsgIcon icone, QWidget *dono) {
  return dlg().MessageBox(texto, titulo, mbYes | mbNo, icone, mbNo, dono) == mrYes;
}

// A text file of a job: written to a temporary file and put in place only by
// conclui(), so a failed or cancelled job never leaves a half file where the
// name is expected.
class ArquivoDoLote {
 public:
  // The target is opened at once, so a path that cannot be created fails before any query runs.
  // The error names the path and gives Qt's reason.
  explicit ArquivoDoLote(const QString &caminho) : arquivo_(caminho) {
    if (!arquivo_.open(QIODevice::WriteOnly))
      throw ERotinaErro(QStringLiteral("Não foi possível criar o arquivo %1: %2")
                            .arg(QDir::toNativeSeparators(caminho), arquivo_.errorString()));
    // The writer is created only once the device is open, so every write goes to QSaveFile's
    // temporary file.
    linhas_ = std::make_unique<SemicolonWriter>(&arquivo_);
  }
  SemicolonWriter &linhas() { return *linhas_; }
  // The current record of ds, each value as the dataset shows it.
  void registro(const ClientDataSet *ds) {
    // One field per column in dataset order, then the line is ended, so each record takes exactly
    // one line with as many fields as the dataset has columns.
    for (const Field *f : ds->Fields())
      linhas_->addField(f->AsString());
    linhas_->endLine();
  }
  void conclui() {
    // The writer is flushed before the commit. If either step fails, ERotinaErro is thrown and
    // nothing replaces the file under the target name.
    if (!linhas_->flush() || !arquivo_.commit())
      throw ERotinaErro(QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                            .arg(QDir::toNativeSeparators(arquivo_.fileName()), arquivo_.errorString()));
  }

 private:
  // Without commit(), QSaveFile drops its temporary when destroyed, so a failed or cancelled job
  // leaves no file.
  QSaveFile arquivo_;
  // Declared after arquivo_, so it is destroyed first and never outlives the device it writes to.
  std::unique_ptr<SemicolonWriter> linhas_;
};

// Creates the saved-queries folder, parents included, if it is missing, and returns it with a
// trailing slash so file names can be appended directly. A folder that cannot be created throws.
QString PastaDosLotes() {
  const QString pasta = PastaDeConsultasSalvas();
  if (!QDir().mkpath(pasta))
    throw ERotinaErro(QStringLiteral("Não foi possível criar a pasta ") + QDir::toNativeSeparators(pasta));
  return pasta + u'/';
}

} // namespace

// --- statements and rules ------------------------------------------------------------------

namespace LotesDoGerente {

// Yields a single row with the column QUANTIDADE, which ExportacaoVURN reads as an integer.
QString ContaNaoConfirmados() {
  return QStringLiteral("SELECT COUNT(*) QUANTIDADE FROM VAZORO.TBECF  WHERE FL_CONFIRMADO='N' ");
}

// Marks every unconfirmed authorization confirmed; the export runs it whether or not any were
// counted.
QString ConfirmaAutorizacoes() {
  return QStringLiteral("UPDATE VAZORO.TBECF  SET FL_CONFIRMADO='S' WHERE FL_CONFIRMADO='N' ");
}

// Returns every string of exactly digitos digits in ascending order: Prefixos(2) gives 100
// entries, "00" through "99". Callers pass 1, 2 or 3, so each year takes 10, 100 or 1000 requests.
QStringList Prefixos(int digitos) {
  QStringList r;
  int n = 1;
  for (int i = 0; i < digitos; ++i)
    n *= 10;
  r.reserve(n);
  for (int i = 0; i < n; ++i)
    r << QStringLiteral("%1").arg(i, digitos, 10, QLatin1Char('0'));
  return r;
}

// Selects one year's rows whose registration starts with prefixo. With prefixo "12" the bound
// depois is "13", so the statement adds CD_IE >= '12' AND CD_IE < '13' alongside the SUBSTR test.
// Columns given as '-' are written as a literal dash in every row.
QString ExportacaoVURN(int exercicio, const QString &prefixo) {
  // The prefix again as a range of registrations (the same rows), which the
  // server seeks through its registration index instead of reading the whole
  // register once per request.
  QString depois = prefixo;
  // Only the last character is raised by one; the earlier ones are kept as they are.
  if (!depois.isEmpty())
    depois.back() = QChar(depois.back().unicode() + 1);
  return QStringLiteral("SELECT ") +
         Colunas({{"E.CD_IE", "IE"},
                  {"E.CD_CNPJ", "CNPJ"},
                  {"'-'", "RAZAO"},
                  {"'-'", "SITUACAO"},
                  {"'-'", "CNAEF_DESM"},
                  {"E.NR_ANO_AUTORIZACAO", "ANO"},
                  {"E.NR_PROCESSAMENTO", "NR_AUTENT"},
                  {"E.CD_ATO_HOMOLOGATORIO", "ATO_HOMOGA"},
                  {"E.NR_SERIE_EQUIPAMENTO", "NR_SER_EQ"},
                  {"E.DT_AUTORIZACAO", "DT_AUT"},
                  {"E.DT_CESSACAO", "DT_CES"},
                  {"'-'", "ADMTEF"},
                  {"E.DT_CANCELAMENTO", "DT_CANC"},
                  {"'-'", "MUNICIPIO"}}) +
         QStringLiteral(" FROM VAZORO.TBECF E WHERE E.CD_IE <> '0000000000000'    AND E.CD_IE IS NOT NULL"
                        "   AND SUBSTR(E.CD_IE,1,%1)=")
             .arg(prefixo.size()) +
         QuotedStr(prefixo) + QStringLiteral("   AND E.CD_IE >= ") + QuotedStr(prefixo) +
         QStringLiteral(" AND E.CD_IE < ") + QuotedStr(depois) +
         QStringLiteral("   AND EXTRACT(YEAR FROM E.DT_AUTORIZACAO) = ") + SqlNumero(qint64(exercicio));
}

// Shows each prefix digit plus one, joined by dashes: year 2015 with prefix "07" reads "...
// exercício 2015 - Prefixo: 1 - 8. Aguarde...".
QString StatusDoPrefixo(int exercicio, const QString &prefixo) {
  QStringList digitos;
  for (QChar c : prefixo)
    digitos << QString::number(c.digitValue() + 1);
  return QStringLiteral("Consultando dados - exercício %1 - Prefixo: ").arg(exercicio) +
         digitos.join(QStringLiteral(" - ")) + QStringLiteral(". Aguarde...");
}

// One file per year: 2015 gives "Consulta_ECF_Bloco_2015.txt". Its presence with content in the
// folder is what marks that year as done.
QString ArquivoDoExercicio(int exercicio) { return QStringLiteral("Consulta_ECF_Bloco_%1.txt").arg(exercicio); }

// Year and prefix are run together, so 2015 with "07" is recorded under the key "201507".
QString ChaveDoErro(int exercicio, const QString &prefixo) { return QString::number(exercicio) + prefixo; }

// The value stored under a failing key: the day in yyyy/MM/dd form followed by a fixed note.
QString ValorDoErro(const QDate &hoje) {
  return hoje.toString(QStringLiteral("yyyy/MM/dd")) + QStringLiteral(" - Erro detectado com esses parâmetros");
}

// Expects the years in ascending order, as GeraConsultaPorExercicio appends them in that order.
// With no failed years, only the availability sentence is returned.
QString ConclusaoDaExportacaoVURN(const QString &pasta, const QList<int> &exerciciosComErro) {
  const QString disponiveis = QStringLiteral("estão disponíveis na pasta\n") + QDir::toNativeSeparators(pasta) +
                              QStringLiteral("\nem arquivos nomeados de acordo com o exercício consultado");
  if (exerciciosComErro.isEmpty())
    return QStringLiteral("Os dados desta consulta ") + disponiveis;
  // Runs of three or more years in a row are written "1984 a 1990".
  QStringList trechos;
  // Each pass takes the longest run of consecutive years from i to j. For 1984, 1985, 1986, 1990,
  // 1991, the first pass gives "1984 a 1986"; the second finds a run of only two and adds "1990"
  // and "1991" separately.
  for (qsizetype i = 0; i < exerciciosComErro.size();) {
    qsizetype j = i;
    while (j + 1 < exerciciosComErro.size() && exerciciosComErro[j + 1] == exerciciosComErro[j] + 1)
      ++j;
    if (j - i >= 2) {
      trechos << QStringLiteral("%1 a %2").arg(exerciciosComErro[i]).arg(exerciciosComErro[j]);
    } else {
      for (qsizetype k = i; k <= j; ++k)
        trechos << QString::number(exerciciosComErro[k]);
    }
    i = j + 1;
  }
  // The singular wording is used only for a single year; "1984 a 1986" counts as three entries and
  // takes the plural.
  const bool um = exerciciosComErro.size() == 1;
  return (um ? QStringLiteral("Ocorreu erro na consulta dos dados do exercício ")
             : QStringLiteral("Ocorreu erro na consulta dos dados dos exercícios ")) +
         trechos.join(QStringLiteral(", ")) +
         (um ? QStringLiteral(": o arquivo deste exercício não foi gravado.\n"
                              "Execute esta consulta novamente para gravá-lo.")
             : QStringLiteral(": os arquivos destes exercícios não foram gravados.\n"
                              "Execute esta consulta novamente para gravá-los.")) +
         QStringLiteral("\n\nOs dados dos demais exercícios ") + disponiveis;
}

// Timestamped to the second, so each run writes a new file instead of replacing an earlier one.
QString ArquivoTOVRA(const QDateTime &agora) {
  return QStringLiteral("Consulta_TOVRA_") + agora.toString(QStringLiteral("yyyyMMdd_hhmmss")) +
         QStringLiteral(".txt");
}

// One row per registration: its earliest authorization, and the latest of cessation, else
// cancellation, else the run's own moment. That last fallback is why the current time is embedded
// in the text.
QString PeriodoDeUso(const QDateTime &agora) {
  return QStringLiteral("SELECT DISTINCT   E.CD_IE, MIN(E.DT_AUTORIZACAO) MENOR_AUTORIZACAO, "
                        "MAX(coalesce(coalesce(E.DT_CESSACAO,E.DT_CANCELAMENTO),to_date(") +
         QuotedStr(agora.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"))) +
         QStringLiteral(",'DD/MM/YYYY HH24:MI:SS')) ) LIMITE_USO_OU_CESSACAO FROM VAZORO.TBECF E GROUP BY E.CD_IE ");
}

// Dates are sent as dd/MM/yyyy text through TO_DATE. BETWEEN keeps both ends, and only devices
// with neither a cancellation nor a cessation are listed.
QString UsuariosPafPorPeriodo(const QDate &d1, const QDate &d2) {
  const auto data = [](const QDate &d) {
    return QStringLiteral("TO_DATE(") + QuotedStr(d.toString(QStringLiteral("dd/MM/yyyy"))) +
           QStringLiteral(", 'dd/mm/yyyy')");
  };
  return QStringLiteral("SELECT DISTINCT ") +
         Colunas({{"EC.CD_IE", "Usuario_IE"},
                  {"EC.CD_CNPJ", "Usuario_CNPJ"},
                  {"EC.NR_SERIE_EQUIPAMENTO", "ECF_Número"},
                  {"EC.CD_MD5", "PAF_MD5"},
                  {"A1.CD_ATO_HOMOLOGATORIO", "ECF_Ato_Registro"},
                  {"A1.DS_MARCA_ECF", "ECF_Marca"},
                  {"A1.DS_MODELO_ECF", "ECF_Modelo"},
                  {"A1.DS_VERSAO_SOFTWARE_BASICO", "ECF_Versao_SB"},
                  {"A1.ID_STATUS", "ECF_Sit_Registro_ID"},
                  {"S1.DS_SITUACAO", "ECF_Sit_Registro_DS"},
                  {"EC.DT_AUTORIZACAO", "Data_Autorização"},
                  {"EC.DT_CESSACAO", "Data_Cessação"},
                  {"EC.DT_CANCELAMENTO", "Data_Cancelamento"},
                  {"PAF.ID_SITUACAO", "PAF_Situação_ID"},
                  {"S2.DS_SITUACAO", "PAF_Situação_DS"},
                  {"ED.CD_CNPJ", "PAF_Desenvolvedor_CNPJ"},
                  {"ED.CD_TCR", "PAF_Desenvolvedor_TCR"},
                  {"ED.NM_EMPRESA", "PAF_Desenvolvedor_Nome"}}) +
         QStringLiteral(" FROM VAZORO.TBECF EC"
                        " INNER JOIN VAZORO.TBPAF_ECF PAF ON (PAF.CD_MD5=EC.CD_MD5)"
                        " INNER JOIN VAZORO.TBEMPRESA_DESENVOLVEDORA ED ON (ED.CD_TCR=PAF.CD_TCR_EMP_DES)"
                        " INNER JOIN VAZORO.TBATO_HOMOLOGATORIO A1 ON (A1.CD_ATO_HOMOLOGATORIO=EC.CD_ATO_HOMOLOGATORIO)"
                        " INNER JOIN VAZORO.TBSITUACAO S1 ON (S1.ID_SITUACAO=A1.ID_STATUS)"
                        " INNER JOIN VAZORO.TBSITUACAO S2 ON (S2.ID_SITUACAO=PAF.ID_SITUACAO)"
                        " WHERE EC.DT_CANCELAMENTO IS NULL AND DT_CESSACAO IS NULL"
                        " AND PAF.CD_MD5=EC.CD_MD5"
                        " AND EC.DT_AUTORIZACAO between ") +
         data(d1) + QStringLiteral(" and ") + data(d2) + QStringLiteral("    ORDER BY EC.CD_CNPJ ");
}

// Returns an empty string when the code is acceptable, otherwise the message to show: "12a456"
// fails the digit test and "12345" fails the length test.
QString ProblemaDoTCR(const QString &tcr) {
  if (!ContemSomenteDigitos(tcr))
    return QStringLiteral("TCR deve conter somente dígitos");
  if (tcr.size() != 6)
    return QStringLiteral("Quantidade de dígitos inválida! Esperado 6 dígitos!\nUse o formato: 999999 (sem formatação)");
  return QString();
}

// Lists every ECF user of the developer with this TCR, ordered by registration; the serial number
// column keeps its own name, with no alias.
QString UsuariosDaDesenvolvedora(const QString &tcr) {
  return QStringLiteral("SELECT DISTINCT ") +
         Colunas({{"E.CD_MD5", "CD_MD5_PAF"}, {"E.CD_IE", "IE_USUARIO"}, {"E.CD_CNPJ", "CNPJ_USUARIO"}}) +
         QStringLiteral(", E.NR_SERIE_EQUIPAMENTO, ") +
         Colunas({{"E.CD_ATO_HOMOLOGATORIO", "ATO_REGISTRO"},
                  {"D.CD_TCR", "TCR_DESENVOLVEDORA"},
                  {"D.NM_EMPRESA", "DESENVOLVEDORA"}}) +
         QStringLiteral(" FROM VAZORO.TBEMPRESA_DESENVOLVEDORA D"
                        " INNER JOIN VAZORO.TBPAF_ECF P ON (P.CD_TCR_EMP_DES=D.CD_TCR)"
                        " INNER JOIN VAZORO.TBECF E ON (E.CD_MD5=P.CD_MD5)"
                        " WHERE D.CD_TCR=") +
         QuotedStr(tcr) + QStringLiteral(" ORDER BY E.CD_IE ");
}

// A list line counts only when it has exactly 13 characters and ValidaIEQZ accepts it; anything
// else is skipped without notice.
bool InscricaoDaLista(const QString &linha) { return linha.size() == 13 && ValidaIEQZ(linha); }

// Returns one row per device of the registration, joined with its PAF and developer; a
// registration with no match yields an empty result.
QString DesenvolvedorasDaInscricao(const QString &ie) {
  return QStringLiteral("SELECT DISTINCT ") +
         Colunas({{"E.CD_IE", "ECF_IE_USUARIO"},
                  {"E.CD_CNPJ", "ECF_CNPJ_USUARIO"},
                  {"E.NR_SERIE_EQUIPAMENTO", "ECF_SERIE_EQUIPAMENTO"},
                  {"E.CD_ATO_HOMOLOGATORIO", "ECF_ATO_REGISTRO"},
                  {"E.CD_MD5", "ECF_MD5_PAF"},
                  {"E.DT_CESSACAO", "ECF_DATA_CESSACAO"},
                  {"E.DT_CANCELAMENTO", "ECF_DATA_CANCELAMENTO"},
                  {"D.CD_TCR", "TCR_DESENVOLVEDORA"},
                  {"D.NM_EMPRESA", "NOME_DESENVOLVEDORA"},
                  {"D.CD_CNPJ", "CNPJ_DESENVOLVEDORA"},
                  {"D.DS_ENDERECO", "ENDERECO_DESENVOLVEDORA"},
                  {"D.DS_BAIRRO", "BAIRRO_DESENVOLVEDORA"},
                  {"D.DS_CIDADE", "CIDADE_DESENVOLVEDORA"},
                  {"D.CD_CEP", "CEP_DESENVOLVEDORA"},
                  {"D.DS_UF", "UF_DESENVOLVEDORA"},
                  {"D.DS_EMAIL", "EMAIL_DESENVOLVEDORA"},
                  {"D.DS_FONE", "FONE_DESENVOLVEDORA"}}) +
         QStringLiteral(" FROM VAZORO.TBECF E, VAZORO.TBEMPRESA_DESENVOLVEDORA D, VAZORO.TBPAF_ECF P"
                        " WHERE E.CD_IE = ") +
         QuotedStr(ie) +
         QStringLiteral("  AND  E.CD_MD5=P.CD_MD5"
                        "  AND  P.CD_TCR_EMP_DES=D.CD_TCR"
                        " ORDER BY E.NR_SERIE_EQUIPAMENTO ");
}

} // namespace LotesDoGerente

using namespace LotesDoGerente;

// --- G.4 -------------------------------------------------------------------------------------

void TfGerente::ExportacaoVURN() {
  // The mode is the selector's, which only the designated account sees (each
  // activation shows or hides it); for everyone else it stays on mode 2.
  const TarefaDoConsole tarefa{ToolBar1};
  // Declared after tarefa, so on every exit it runs first: the connection is closed and the status
  // cleared before the tool bar is enabled again.
  const FimDoItem fim{stMensagens};
  MostraMensagem(stMensagens, QStringLiteral("Identificando registros a atualizar..."));
  qint64 naoConfirmados = 0;
  try {
    Abre(dm->cdsTempo1, ContaNaoConfirmados());
    // The dataset is closed right after the count is read, before cdsTempo1 is reused for the
    // update.
    naoConfirmados = dm->cdsTempo1->FieldByName(QStringLiteral("QUANTIDADE"))->AsInteger();
    dm->cdsTempo1->Close();
  } catch (const std::exception &) {
    // A failed count ends the item with a message, before anything has been changed.
    logDropped("contagem de autorizações não confirmadas");
    dlg().ShowMessage(QStringLiteral("Erro ao executar a consulta!"));
    return;
  }
  // With unconfirmed rows the question is about updating them; with none it is about generating
  // the file. The update below runs in both cases.
  const QString pergunta =
      naoConfirmados > 0
          ? QStringLiteral("Encontrados %1 registros não confirmados").arg(naoConfirmados) +
                QStringLiteral("\n\nDeseja prosseguir com a atualização?")
          : QStringLiteral("Todos os registro encontram-se na condição de <CONFIRMADO>\n\nDeseja prosseguir com a com a "
                           "geração do arquivo texto para VURN?");
  if (!Pergunta(pergunta, QStringLiteral("Exportação de dados ECF"), MsgIcon::Warning, this))
    return;
  MostraMensagem(stMensagens, QStringLiteral("Aguarde..."));
  dm->cdsTempo1->CommandText = ConfirmaAutorizacoes();
  // Runs the update on the shared connection; no result set is opened.
  withConnection(dm->spc(), [] { dm->cdsTempo1->Execute(); });

  MostraMensagem(stMensagens, kGerandoConsulta);
  // Selector index 0 splits each year by one-digit prefixes and index 2 by three digits; any other
  // index uses two.
  switch (RadioGroupModuloConsultaVURN->ItemIndex()) {
  case 0:
    GeraConsultaModulo1();
    break;
  case 2:
    GeraConsultaModulo3();
    break;
  default:
    GeraConsultaModulo2();
    break;
  }
  dm->spc()->Close();
  // A cancelled run said so already and left its year unwritten: the data
  // are not all there.
  if (consultaCancelada_)
    return;
  MostraMensagem(stMensagens, QStringLiteral("Concluído"));
  // Years whose requests failed have no file: saying the data are there
  // would hide them, so the message names them first.
  const QString conclusao = ConclusaoDaExportacaoVURN(PastaDeConsultasSalvas() + u'/', exerciciosComErro_);
  // When some years failed, the plain notice becomes a warning box owned by the console.
  if (exerciciosComErro_.isEmpty())
    dlg().ShowMessage(conclusao);
  else
    dlg().MessageBox(conclusao, Dialogs::applicationTitle(), mbOK, MsgIcon::Warning, mbOK, this);
}

// Each mode is the prefix length: mode 1 uses 1 digit, mode 2 uses 2 and mode 3 uses 3.
void TfGerente::GeraConsultaModulo1() { GeraConsultaPorExercicio(1); }
void TfGerente::GeraConsultaModulo2() { GeraConsultaPorExercicio(2); }
void TfGerente::GeraConsultaModulo3() { GeraConsultaPorExercicio(3); }

void TfGerente::GeraConsultaPorExercicio(int digitos) {
  const QString pasta = PastaDosLotes();
  // State is reset on each run, so the years listed at the end are only this run's failures, and
  // an earlier cancel does not stop this run.
  consultaCancelada_ = false;
  exerciciosComErro_.clear();
  // Once a stop is requested the flag sticks and CancelamentoPedido is no longer consulted, so
  // every later check in this run returns true.
  const auto cancelou = [this] {
    if (!consultaCancelada_ && CancelamentoPedido(kCancelamento, this))
      consultaCancelada_ = true;
    return consultaCancelada_;
  };
  const QStringList prefixos = Prefixos(digitos);
  // Years run from kPrimeiroExercicio up to and including the current year from Clock.
  const int ultimo = Clock::instance().now().date().year();
  ClientDataSet *ds = dm->cdsTempo1;
  for (int exercicio = kPrimeiroExercicio; exercicio <= ultimo; ++exercicio) {
    if (cancelou())
      break;
    MostraMensagem(stMensagens, QStringLiteral("Consultando dados - exercício %1. Aguarde...").arg(exercicio));
    // A year whose file has content was exported by an earlier run; an empty
    // one is asked for again.
    const QString caminho = pasta + ArquivoDoExercicio(exercicio);
    // An empty file is removed and requested again. A file with content is treated as done and
    // skipped, so rerunning after a cancel or error fetches only the missing years.
    const QFileInfo existente(caminho);
    if (existente.exists() && existente.size() == 0)
      QFile::remove(caminho);
    if (QFileInfo::exists(caminho))
      continue;

    // Opened only for years that will be fetched; if conclui() is not reached, the file disappears
    // when arquivo leaves scope at the end of this iteration.
    ArquivoDoLote arquivo(caminho);
    int erros = 0;
    for (const QString &prefixo : prefixos) {
      if (cancelou())
        break;
      // Lets window messages run between requests, so Esc and repaints reach the console during
      // the loop.
      QCoreApplication::processEvents();
      MostraMensagem(stMensagens, StatusDoPrefixo(exercicio, prefixo));
      try {
        Abre(ds, LotesDoGerente::ExportacaoVURN(exercicio, prefixo));
      } catch (const std::exception &) {
        logDropped("exportação para VURN");
        // A failed request counts against its year and is recorded in the INI. The loop then moves
        // on to the next prefix, so one run records every failing prefix of that year.
        ++erros;
        if (ConfigIni) {
          // A failure to write the INI is only logged; it neither stops the job nor changes the
          // error count.
          try {
            ConfigIni->WriteString(kSecaoErrosVURN, ChaveDoErro(exercicio, prefixo),
                                   ValorDoErro(Clock::instance().now().date()));
          } catch (const IniFileError &) {
            logDropped("registro do erro da exportação para VURN");
          }
        }
        continue;
      }
      // Rows go straight to the file. A cancel is checked after each row, so a large prefix can be
      // stopped midway.
      for (ds->First(); !ds->Eof(); ds->Next()) {
        arquivo.registro(ds);
        if (cancelou())
          break;
      }
      ds->Close();
    }
    // A year with a failed request or cancelled leaves no file, so a later
    // run writes it again.
    if (erros == 0 && !consultaCancelada_)
      arquivo.conclui();
    else if (erros > 0)
      exerciciosComErro_ << exercicio;
    // A cancelled year with failures is still added to exerciciosComErro_, but the caller returns
    // on cancel before using the list.
    if (consultaCancelada_)
      break;
  }
  // Leaves cdsTempo1 closed however the loops ended.
  ds->Close();
  // The cancel notice is given here, and ExportacaoVURN then returns without its closing message.
  if (consultaCancelada_)
    dlg().ShowMessage(QStringLiteral("Consulta cancelada!"));
}

// --- G.5 -------------------------------------------------------------------------------------

void TfGerente::ExportacaoTOVRA() {
  // Asked before the tool bar is disabled, so declining leaves the console untouched.
  if (!Pergunta(QStringLiteral("Deseja prosseguir com a execução desta consulta?"),
                QStringLiteral("Consulta período de uso de ECF"), MsgIcon::Question, this))
    return;
  const TarefaDoConsole tarefa{ToolBar1};
  const FimDoItem fim{stMensagens};
  MostraMensagem(stMensagens, kGerandoConsulta);
  // One moment serves the file name, the statement and the count below, so all three agree.
  const QDateTime agora = Clock::instance().now();
  const QString caminho = PastaDosLotes() + ArquivoTOVRA(agora);
  // The file is created before the query, so a folder or file that cannot be written stops the
  // item before any request is sent.
  ArquivoDoLote arquivo(caminho);
  ClientDataSet *ds = dm->cdsTempo1;
  // Not caught here: a failing request leaves through the exception, fim and tarefa still restore
  // the console, and the uncommitted file is dropped.
  Abre(ds, PeriodoDeUso(agora));
  // An empty result still commits the empty file before the user is told.
  if (ds->IsEmpty()) {
    ds->Close();
    arquivo.conclui();
    dlg().ShowMessage(kSemDados);
    return;
  }
  MostraMensagem(stMensagens, QStringLiteral("Gravando arquivo texto...Aguarde"));
  int atuais = 0, antigos = 0;
  // Looked up once and read for each row. A row counts as current when its limit falls on the
  // run's date, so a cessation or cancellation dated today is counted the same way.
  const Field *limite = ds->FieldByName(QStringLiteral("LIMITE_USO_OU_CESSACAO"));
  for (ds->First(); !ds->Eof(); ds->Next()) {
    for (const Field *f : ds->Fields())
      arquivo.linhas().addField(u'\'' + f->AsString() + u'\'');
    arquivo.linhas().endLine();
    // A taxpayer still using an ECF has the run's own moment as its limit.
    if (limite->AsDateTime().date() == agora.date())
      ++atuais;
    else
      ++antigos;
  }
  ds->Close();
  arquivo.conclui();
  MostraMensagem(stMensagens, QStringLiteral("Concluído"));
  // The counts are per registration, since the statement groups by CD_IE.
  dlg().ShowMessage(QStringLiteral("Exportação concluída para o arquivo \n\n") + QDir::toNativeSeparators(caminho) +
                    QStringLiteral("\n\n%1 contribuintes usuários de ECF\n%2 contribuintes ex-usuários de ECF\n\n")
                        .arg(atuais)
                        .arg(antigos) +
                    QStringLiteral("Clique OK para abrir a pasta"));
  // Opens a file dialog at the written file; the name the user picks is not used.
  dlg().OpenFileName(QString(), caminho, QStringLiteral("Arquivos txt (*.txt)|*.txt"));
}

// --- G.6 -------------------------------------------------------------------------------------

void TfGerente::UsuariosPafPorPeriodo() {
  // The date dialog is found by its class name; when it cannot be created, the item reports itself
  // unavailable and stops.
  QDialog *datas = FormulariosDoMenu::InstanciaDe(QStringLiteral("TfSelecionaData"));
  if (!datas) {
    Indisponivel();
    return;
  }
  dlg().ShowMessage(QStringLiteral(
      "Clique OK e informe um intervalo de datas de autorização do ECF com sugestão para um máximo de 4 anos devido a "
      "possibilidade de erro resultante do grande volume de dados requisitados para esta estrutura de consulta"));
  QDate d1, d2;
  // Returns with nothing done when the dialog is cancelled or its date pickers are not found.
  if (!PedeIntervalo(datas, &d1, &d2))
    return;
  const QString titulo = QStringLiteral("Consulta Usuários ECF x PAF");
  // Two confirmations in a row: the second is asked only after Yes to the first, and No to either
  // ends the item.
  if (!Pergunta(QStringLiteral("Deseja prosseguir com a execução desta consulta para o intervalo de autorização de "
                               "ecf ") +
                    d1.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" e ") +
                    d2.toString(QStringLiteral("dd/MM/yyyy")) + u'?',
                titulo, MsgIcon::Question, this) ||
      !Pergunta(QStringLiteral("Deseja prosseguir com a execução desta consulta?"), titulo, MsgIcon::Question, this))
    return;
  // Set up only after the questions, so declining leaves the connection and status line as they
  // were. This item does not disable the tool bar.
  const FimDoItem fim{stMensagens};
  MostraMensagem(stMensagens, kGerandoConsulta);
  ClientDataSet *ds = dm->cdsTempo1;
  try {
    Abre(ds, LotesDoGerente::UsuariosPafPorPeriodo(d1, d2));
  } catch (const std::exception &) {
    // A failed request is logged and explained as likely too much data; fim still closes the
    // connection.
    logDropped("usuários de PAF-ECF por período");
    dlg().ShowMessage(QStringLiteral(
        "Ocorreu um erro ao tentar executar esta consulta\nProvável causa: grande volume de dados de retorno"));
    return;
  }
  if (ds->IsEmpty()) {
    ds->Close();
    dlg().ShowMessage(kSemDados);
    return;
  }
  // The dataset is handed over still open, unlike the empty case, which closes it first.
  MostraConsulta(ds, this);
}

void TfGerente::ConsultaUsuariosDeUmaDesenvolvedoraPAF(const QString &tcr) {
  // resposta starts as the caller's tcr and keeps whatever the user last typed, so after an error
  // the prompt shows the rejected text for correction.
  QString resposta = tcr;
  QString numero;
  for (;;) {
    if (!dlg().InputQuery(QStringLiteral("TCR da Desenvolvedora"),
                          QStringLiteral("Informe TCR empresa desenvolvedora (Formato: 999999)"), resposta))
      return;
    // Surrounding spaces are dropped before checking, so " 123456 " is accepted as "123456".
    numero = resposta.trimmed();
    const QString problema = ProblemaDoTCR(numero);
    if (problema.isEmpty())
      break;
    dlg().ShowMessage(problema);
  }
  const FimDoItem fim{stMensagens};
  MostraMensagem(stMensagens, kGerandoConsulta);
  ClientDataSet *ds = dm->cdsTempo1;
  // Not caught here: a failing request propagates, and fim still closes the connection and clears
  // the status line.
  Abre(ds, UsuariosDaDesenvolvedora(numero));
  if (ds->IsEmpty()) {
    ds->Close();
    dlg().ShowMessage(QStringLiteral("Dados não encontrados!\nCertifique-se do correto TCR da empresa desenvolvedora."));
    return;
  }
  MostraConsulta(ds, this);
}

void TfGerente::DesenvolvedorasDeUmaLista() {
  dlg().ShowMessage(QStringLiteral("Atenção!\n\nO arquivo txt, esperado para gerar os resultados desta consulta,\ndeve "
                                   "conter uma lista de inscrições estaduais sem formatação\nsendo uma inscrição por "
                                   "linha.\n\nClique para localizar o arquivo"));
  // The picker starts in the application folder; an empty name means the user cancelled.
  const QString lista = dlg().OpenFileName(QString(), PastaAplicativo, QStringLiteral("Arquivos txt (*.txt)|*.txt"));
  if (lista.isEmpty())
    return;
  if (!Pergunta(QStringLiteral("Deseja prosseguir com a execução desta consulta?"),
                QStringLiteral("Desenvolvedores de uma lista de inscrições"), MsgIcon::Question, this))
    return;
  // The list is read whole first: it is short, and the result may be written
  // over the very file it was read from.
  QFile entrada(lista);
  // An unreadable list throws before the tool bar is disabled or any output file is created.
  if (!entrada.open(QIODevice::ReadOnly))
    throw ERotinaErro(QStringLiteral("Não foi possível abrir o arquivo %1: %2")
                          .arg(QDir::toNativeSeparators(lista), entrada.errorString()));
  QStringDecoder utf8(QStringDecoder::Utf8);
  // Decoded as UTF-8 and split on line feeds only; trimmed() below drops any trailing carriage
  // return, so CRLF lists work too.
  const QStringList linhas = QString(utf8(entrada.readAll())).split(u'\n');
  entrada.close();

  const TarefaDoConsole tarefa{ToolBar1};
  const FimDoItem fim{stMensagens};
  // A fixed output name in the application folder, so each committed run replaces the previous
  // result.
  const QString caminho = PastaAplicativo + QStringLiteral("Usuários ECF x Desenvolvedoras de PAF.txt");
  ArquivoDoLote arquivo(caminho);
  MostraMensagem(stMensagens, kGerandoConsulta);
  ClientDataSet *ds = dm->cdsTempo1;
  // The header comes from the first valid inscription's result and is written once; a list with no
  // valid line produces a file with no lines.
  bool cabecalho = false;
  for (const QString &linha : linhas) {
    const QString ie = linha.trimmed();
    QCoreApplication::processEvents();
    // Checked before each line; a cancel ends the loop, but the lines written so far are still
    // committed below.
    if (CancelamentoPedido(kCancelamento, this))
      break;
    if (!InscricaoDaLista(ie))
      continue;
    Abre(ds, DesenvolvedorasDaInscricao(ie));
    if (!cabecalho) {
      for (const Field *f : ds->Fields())
        arquivo.linhas().addField(f->FieldName());
      arquivo.linhas().endLine();
      cabecalho = true;
    }
    // An inscription with no rows still gets a line, so it is not missing from the output: the
    // inscription in the first field, followed by kColunasDaLista − 2 empty fields.
    if (ds->IsEmpty()) {
      arquivo.linhas().addField(ie);
      for (int i = 2; i < kColunasDaLista; ++i)
        arquivo.linhas().addField(QString());
      arquivo.linhas().endLine();
    }
    for (ds->First(); !ds->Eof(); ds->Next())
      arquivo.registro(ds);
    ds->Close();
  }
  // Committed after the loop, whether the list was finished or cancelled.
  arquivo.conclui();
  dlg().ShowMessage(QStringLiteral("Concluído!\n\nArquivo salvo como: ") + QDir::toNativeSeparators(caminho));
}
