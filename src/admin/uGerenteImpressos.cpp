// The console's printed reports: the starting steps of D.4.1, D.4.2 and E.4,
// the generic report engine that prints them and G.2.2 and H.4.2/H.4.3, and
// the data dictionary PDF of I.5.
#include "admin/uGeradoresDoGerente.h"
#include "admin/uGerente.h"
#include "admin/uGerenteInterno.h"
#include "core/SqlQuote.h"
#include "core/uAplicativo.h"
#include "core/uGridTools.h"
#include "core/uLoginState.h"
#include "platform/remote/ServerConnection.h"
#include "platform/ui/Dialogs.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

using namespace ItensDoGerente;

namespace ConsultasDoGerente {

// The left joins keep companies that have no brand row with a null DT_FIM, leaving the brand and
// date empty for them. A company with several such brands appears once per brand, sorted by
// company name and then brand.
QString EmpresasCredenciadas() {
  return QStringLiteral(
      "SELECT EI.CD_TCR, EI.CD_IE, EI.CD_CNPJ, EI.NM_EMPRESA_INTERVENTORA, EI.DS_ENDERECO, EI.DS_BAIRRO, EI.CD_UF, "
      "EI.CD_CEP, EI.DS_MUNICIPIO, EI.DS_EMAIL, EI.DS_FONE, ME.DS_MARCA_ECF, MC.DT_INICIO "
      "FROM VAZORO.TBEMPRESA_INTERVENTORA EI "
      "LEFT JOIN VAZORO.TBMARCA_ECF_CREDENCIADA MC ON (EI.CD_TCR=MC.CD_TCR_INTERVENTORA AND MC.DT_FIM IS NULL) "
      "LEFT JOIN VAZORO.TBMARCA_ECF ME ON (ME.ID_MARCA_ECF=MC.ID_MARCA_ECF) "
      "WHERE EI.ID_SITUACAO=1 ORDER BY EI.NM_EMPRESA_INTERVENTORA, ME.DS_MARCA_ECF");
}

// Unlike EmpresasCredenciadas, the inner joins drop companies without an open brand row. Rows are
// grouped by brand, then municipality, then company name.
QString MarcasCredenciadas() {
  return QStringLiteral(
      "SELECT EI.CD_TCR, EI.NM_EMPRESA_INTERVENTORA, EI.CD_CNPJ, EI.CD_IE, EI.DS_ENDERECO, EI.DS_BAIRRO, "
      "EI.DS_MUNICIPIO, EI.CD_CEP, EI.CD_UF, EI.DS_FONE, EI.DS_EMAIL, EI.NM_RESPONSAVEL, ME.DS_MARCA_ECF "
      "FROM VAZORO.TBEMPRESA_INTERVENTORA EI "
      "INNER JOIN VAZORO.TBMARCA_ECF_CREDENCIADA MC ON (EI.CD_TCR=MC.CD_TCR_INTERVENTORA AND MC.DT_FIM IS NULL) "
      "INNER JOIN VAZORO.TBMARCA_ECF ME ON (ME.ID_MARCA_ECF=MC.ID_MARCA_ECF) "
      "WHERE EI.ID_SITUACAO=1 ORDER BY ME.DS_MARCA_ECF, EI.DS_MUNICIPIO, EI.NM_EMPRESA_INTERVENTORA");
}

// One row per developer and PAF row, with D.* and P.* columns side by side. Developers with no PAF
// row still appear, with nulls in the P and S columns.
QString DesenvolvedorasAtivas() {
  return QStringLiteral("SELECT D.*, P.*, S.DS_SITUACAO FROM VAZORO.TBEMPRESA_DESENVOLVEDORA D "
                        "LEFT JOIN VAZORO.TBPAF_ECF P ON (P.CD_TCR_EMP_DES=D.CD_TCR) "
                        "LEFT JOIN VAZORO.TBSITUACAO S ON (S.ID_SITUACAO=P.ID_SITUACAO) "
                        "WHERE D.ID_SITUACAO=1 ORDER BY D.NM_EMPRESA");
}

// Splits the trimmed IE into the first 9 characters, characters 9–10 and the last 2. For a
// 13-character input "1234567890123" this gives "123456789", "01" and "23". Shorter input makes
// the parts overlap. Each part goes through QuotedStr.
QString Contribuinte(const QString &ie) {
  const QString t = ie.trimmed();
  return QStringLiteral("SELECT * FROM VAZORO.VWUSUARIOS_ECF WHERE IE_NUCLEO=") + QuotedStr(t.left(9)) +
         QStringLiteral(" AND IE_FILIAL=") + QuotedStr(t.mid(9, 2)) + QStringLiteral(" AND IE_DV=") +
         QuotedStr(t.right(2));
}

// Has no ORDER BY, so tables come in whatever order the database returns them.
QString TabelasDoEsquema() { return QStringLiteral("SELECT * FROM ALL_ALL_TABLES WHERE OWNER='VAZORO' "); }

// Keeps only primary, unique and foreign-key constraints, with one row per constrained column. The
// quoted aliases keep the mixed-case column names in the result.
QString RestricoesDoEsquema() {
  return QStringLiteral(
      "SELECT C.TABLE_NAME, SUBSTR(CC.COLUMN_NAME,1,40) AS \"column_name\", CC.POSITION, C.STATUS, C.OWNER, "
      "C.CONSTRAINT_NAME AS \"Constraint_Name\", C.CONSTRAINT_TYPE AS \"Constraint_Type\", C.R_OWNER AS \"R_Owner\", "
      "C.R_CONSTRAINT_NAME AS \"R_Constraint_Name\", C.INDEX_NAME, C.LAST_CHANGE, C.VIEW_RELATED "
      "FROM ALL_CONSTRAINTS C, ALL_CONS_COLUMNS CC "
      "WHERE C.CONSTRAINT_NAME = CC.CONSTRAINT_NAME AND C.OWNER = CC.OWNER AND C.OWNER = 'VAZORO' "
      "AND C.CONSTRAINT_TYPE IN ('P','U','R') ORDER BY C.TABLE_NAME, C.CONSTRAINT_TYPE, C.CONSTRAINT_NAME");
}

// Returns one row per column, in COLUMN_ID order.
QString ColunasDaTabela(const QString &tabela) {
  return QStringLiteral("SELECT *  FROM ALL_TAB_COLUMNS  WHERE OWNER='VAZORO'    AND TABLE_NAME=") +
         QuotedStr(tabela) + QStringLiteral(" ORDER BY COLUMN_ID");
}

} // namespace ConsultasDoGerente

// Sets up both report objects; this must run before either Execute. The generic report opens in a
// maximized preview at 1.25 zoom, and the tables report writes straight to a file in portrait.
// Each onPrint hands page generation to the matching member function.
void TfGerente::PreparaRelatorios() {
  RvGenerico.allowSetup = false;
  RvGenerico.defaultDestination = ReportDestination::Preview;
  RvGenerico.settings.previewZoom = 1.25;
  RvGenerico.settings.previewMaximized = true;
  RvGenerico.onPrint = [this](PageDocument &doc) { RvGenericoPrint(doc); };
  RvTabelas.allowSetup = false;
  RvTabelas.defaultDestination = ReportDestination::File;
  RvTabelas.orientation = QPageLayout::Portrait;
  RvTabelas.settings.jobTitle = QStringLiteral("Tabelas do Sistema VOKe");
  RvTabelas.onPrint = [this](PageDocument &doc) { RvTabelasPrint(doc); };
}

void TfGerente::RvGenericoPrint(PageDocument &RVS) {
  // If the server time comes back invalid, the header keeps the previous DataHoraServidor.
  const QDateTime servidor = dm->RetornaDataServidor();
  if (servidor.isValid())
    DataHoraServidor = servidor;
  // For each IE it is asked about, the callback reopens the shared cdsTempo2 and returns it. The
  // connection is held only while that query runs.
  GeradoresDoGerente::Gera(RVS, CodigoOpcaoMenu, DescricaoOpcaoMenu, dadosDoRelatorio_, stMensagens,
                           [](const QString &ie) {
                             ScopedConnection conexao(dm->spc());
                             Abre(dm->cdsTempo2, ConsultasDoGerente::Contribuinte(ie));
                             return dm->cdsTempo2;
                           });
}

void TfGerente::ImprimeRelatorioGerado(ClientDataSet *ds) {
  const MembroDoGerador *m = MembroDoCodigo(CodigoOpcaoMenu);
  // Menu codes with no generator member fall back to portrait.
  RvGenerico.orientation = m ? m->orientacao : QPageLayout::Portrait;
  RvGenerico.settings.jobTitle = DescricaoOpcaoMenu;
  RvGenerico.settings.saveFolder = PastaAplicativo;
  // dadosDoRelatorio_ is what RvGenericoPrint passes to the generator. Solta's destructor clears
  // it on every way out of Execute, so the pointer is set only while the report runs.
  dadosDoRelatorio_ = ds;
  struct Solta {
    TfGerente *g;
    ~Solta() { g->dadosDoRelatorio_ = nullptr; }
  } solta{this};
  RvGenerico.Execute(this);
}

void TfGerente::RelatorioGerado(const QString &codigo) {
  struct Item {
    const char *codigo, *pergunta, *titulo;
    ClientDataSet *ds;
    QString sql;
  };
  // Table-driven. Codes other than these three do nothing, and D.4.1 and D.4.2 share a dialog
  // title.
  const Item itens[] = {
      {"D.4.1", "Confirma geração do relatório de interventoras?", "Relatório Interventoras", dm->cdsTempo4,
       ConsultasDoGerente::EmpresasCredenciadas()},
      {"D.4.2", "Confirma geração do relatório de Marcas Credenciadas?", "Relatório Interventoras", dm->cdsTempo1,
       ConsultasDoGerente::MarcasCredenciadas()},
      {"E.4", "Confirma Relatório das Empresas Desenvolvedoras?", "Consulta", dm->cdsTempo2,
       ConsultasDoGerente::DesenvolvedorasAtivas()},
  };
  for (const Item &i : itens) {
    if (codigo != QLatin1String(i.codigo))
      continue;
    // Answering No returns before any query runs or any message is shown.
    if (Dialogs::instance().MessageBox(QString::fromUtf8(i.pergunta), QString::fromUtf8(i.titulo), mbYes | mbNo,
                                       MsgIcon::Question, mbYes, this) != mrYes)
      return;
    DefineOpcaoDeRelatorio(codigo);
    const FimDoItem fim{stMensagens};
    MostraMensagem(stMensagens, QStringLiteral("Aguarde..."));
    {
      // The connection is released once the query is open. The dataset itself stays open for
      // printing.
      ScopedConnection conexao(dm->spc());
      Abre(i.ds, i.sql);
    }
    DefineTitulosDasColunas(i.ds);
    // Closes the dataset on every exit from here on, including the empty-result return and after
    // printing.
    struct Fecha {
      ClientDataSet *ds;
      ~Fecha() { ds->Close(); }
    } fecha{i.ds};
    // Only D.4.2 refuses an empty result. D.4.1 and E.4 print even when no rows came back.
    if (codigo == QLatin1String("D.4.2") && i.ds->IsEmpty()) {
      Dialogs::instance().ShowMessage(QStringLiteral("Dados não encontrados!"));
      return;
    }
    ImprimeRelatorioGerado(i.ds);
    return;
  }
}

void TfGerente::RvTabelasPrint(PageDocument &RV) {
  // Overwrites the shared DescricaoOpcaoMenu left by the last generic report.
  DescricaoOpcaoMenu = QStringLiteral("Tabelas do Sistema VOKe");
  MostraMensagem(stMensagens, QStringLiteral("Aguarde..."));
  // Held for the whole generation, because the per-table callback opens cdsTempo1 without a
  // connection scope of its own.
  ScopedConnection conexao(dm->spc());
  // The page header shows when this dictionary was issued, not the last report.
  const QDateTime servidor = dm->RetornaDataServidor();
  if (servidor.isValid())
    DataHoraServidor = servidor;
  Abre(dm->cdsGenerico, ConsultasDoGerente::TabelasDoEsquema());
  Abre(dm->cdsTempo3, ConsultasDoGerente::RestricoesDoEsquema());
  // Also closes cdsTempo1, which the last callback call leaves open.
  struct Fecha {
    ~Fecha() {
      for (ClientDataSet *ds : {dm->cdsGenerico, dm->cdsTempo3, dm->cdsTempo1})
        ds->Close();
    }
  } fecha;
  DicionarioDeDados::Gera(
      RV, dm->cdsGenerico, dm->cdsTempo3,
      [](const QString &tabela) {
        // Each table reuses cdsTempo1, so its previous column list is replaced.
        Abre(dm->cdsTempo1, ConsultasDoGerente::ColunasDaTabela(tabela));
        return dm->cdsTempo1;
      },
      stMensagens);
}

void TfGerente::TabelasDoSistema() {
  if (Dialogs::instance().MessageBox(
          QStringLiteral("Esta rotina objetiva criar um arquivo PDF com as\ntabelas do sistema VOKe e respectivos "
                         "campos\n\nDeseja continuar?"),
          QStringLiteral("Tabelas do sistema"), mbYes | mbNo, MsgIcon::Question, mbYes, this) != mrYes)
    return;
  const FimDoItem fim{stMensagens};
  // The file name is appended with no separator, so PastaAplicativo is expected to end with one.
  const QString arquivo = PastaAplicativo + QStringLiteral("Tabelas_do_Sistema_VOK.PDF");
  RvTabelas.outputFileName = arquivo;
  MostraMensagem(stMensagens, QStringLiteral("Gerando arquivo PDF das tabelas do sistema. Aguarde..."));
  // A failed or cancelled Execute returns with no message.
  if (!RvTabelas.Execute(this))
    return;
  const QFileInfo info(arquivo);
  Dialogs::instance().ShowMessage(QStringLiteral("Arquivo salvo na pasta: \n\n") +
                                  QDir::toNativeSeparators(info.absolutePath()) + QStringLiteral("\n\n") +
                                  QStringLiteral("como: ") + info.fileName() + QStringLiteral("\n\n") +
                                  QStringLiteral("Clique OK para visualizar o arquivo"));
  // If the file is missing, this reports it and stops without opening the viewer.
  if (!info.exists()) {
    Dialogs::instance().ShowMessage(QStringLiteral("Arquivo ") + QDir::toNativeSeparators(arquivo) +
                                    QStringLiteral(" não encontrado!"));
    return;
  }
  // The viewer takes a moment to come up; the window keeps painting.
  if (AbreArquivoSalvo(arquivo) && EsperaAposAbrirPdf > 0) {
    QEventLoop espera;
    QTimer::singleShot(EsperaAposAbrirPdf, &espera, &QEventLoop::quit);
    // Excluding user input keeps clicks and keys out during the wait while paint events still run.
    espera.exec(QEventLoop::ExcludeUserInputEvents);
  }
}
