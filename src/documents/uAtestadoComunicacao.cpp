// The notice of a PAF/UAP change: drawn from the current row of the
// communications the caller points the viewer at, saved as PDF and opened.
#include "core/SqlQuote.h"
#include "core/uControles.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uLogin.h"
#include "core/uLoginState.h"
#include "core/uPrincipalFormularios.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Formats.h"
#include "platform/remote/ServerConnection.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Espera.h"
#include "platform/ui/StatusLine.h"
#include "platform/ui/SystemServices.h"
#include "uAtestado.h"
#include "uAtestadoInterno.h"
#include "uComunicacaoDesenho.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace {

// Returns the one Dialogs instance that both message boxes of the PDF generation use.
Dialogs &dlg() { return Dialogs::instance(); }

} // namespace

// Returns one Registro per slot, in slot order, so the list always has kSlotsDaComunicacao
// entries; a blank slot, or a serial with no TBECF row for the taxpayer's IE, comes out as an
// empty Registro.
ECFsDaComunicacao TfAtestado::ECFsDaComunicacaoAtual(const Registro &com) {
  // Each slot's ECF as the communication's own taxpayer has it: its latest
  // authorization (ceased or not) with its act, whoever prints the notice.
  QStringList series, citadas;
  // series keeps blank slots too, so its positions match the slots; only non-blank serials go into
  // the IN list, uppercased and quoted, which makes the match case-insensitive.
  for (int n = 1; n <= kSlotsDaComunicacao; ++n) {
    const QString serie = TextoDoRegistro(com, QStringLiteral("CD_ECF_NUMFAB%1").arg(n)).trimmed();
    series << serie;
    if (!serie.isEmpty())
      citadas << QuotedStr(serie.toUpper());
  }
  // QHash::insert replaces an existing key, so for a serial authorized twice the row read last,
  // with the later DT_AUTORIZACAO, is kept.
  QHash<QString, Registro> porSerie;
  // With no serial in any slot the query is skipped and every slot comes out empty.
  if (!citadas.isEmpty()) {
    // cdsTempo1 is a shared scratch dataset: cleared before the new command and closed once its
    // rows have been read.
    ClientDataSet *ds = dm->cdsTempo1;
    LimpaClientDataSet(ds);
    ds->CommandText =
        QStringLiteral("SELECT E.NR_SERIE_EQUIPAMENTO, E.CD_ATO_HOMOLOGATORIO, A.TP_ATO_HOMOLOGATORIO, A.DS_MARCA_ECF, "
                       "A.DS_MODELO_ECF, A.DS_VERSAO_SOFTWARE_BASICO  FROM VAZORO.TBECF E  LEFT JOIN "
                       "VAZORO.TBATO_HOMOLOGATORIO A ON (A.CD_ATO_HOMOLOGATORIO=E.CD_ATO_HOMOLOGATORIO)  WHERE E.CD_IE=") +
        QuotedStr(TextoDoRegistro(com, QStringLiteral("CD_EMPRESA_IE"))) +
        QStringLiteral("   AND UPPER(E.NR_SERIE_EQUIPAMENTO) IN (") + citadas.join(u',') +
        QStringLiteral(")  ORDER BY E.DT_AUTORIZACAO");
    {
      ScopedConnection conexao(dm->spc());
      ds->Open();
    }
    // Ordered by authorization: the latest of each serial stays.
    for (ds->First(); !ds->Eof(); ds->Next())
      porSerie.insert(ds->FieldByName(QStringLiteral("NR_SERIE_EQUIPAMENTO"))->AsString().trimmed().toUpper(),
                      Retrato(ds));
    ds->Close();
  }
  ECFsDaComunicacao ecfs;
  // Blank slots give an empty Registro without a lookup; value() also gives an empty one for a
  // serial that was not found.
  for (const QString &serie : std::as_const(series))
    ecfs << (serie.isEmpty() ? Registro() : porSerie.value(serie.toUpper()));
  return ecfs;
}

// Returns false without drawing when the form image fails its check; otherwise lays the texts of
// dsFonteDados' current row on the image and shows the page.
bool TfAtestado::PreencheComunicacaoPAFUAP() {
  QImage img;
  if (!ConfereFormulario(ArqFormularioComunicacaoPAFUAP,
                         QStringLiteral("Arquivo ") + ArqFormularioComunicacaoPAFUAP + QStringLiteral(" não está presente!"),
                         QStringLiteral("Não foi possível preencher o formulário de Comunicação\nde alteração do PAF/UAP, "
                                        "devido a alterações detectadas\nno seu formato original\n\nClique OK e aguarde "
                                        "download do formulário padrão"),
                         &img))
    return false;
  StatusLine *manutencao = StatusDaManutencao();
  // The guard blanks both status lines and restores the cursor on every return after this point,
  // including an exception from the drawing.
  struct Fim {
    TfAtestado *v;
    StatusLine *manutencao;
    ~Fim() {
      Mostra(manutencao, QString());
      Mostra(v->stMensagens, QString());
      QApplication::restoreOverrideCursor();
    }
  } fim{this, manutencao};
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const Registro com = RegistroDe(dsFonteDados.DataSet);
  const ECFsDaComunicacao ecfs = ECFsDaComunicacaoAtual(com);
  ContextoDoAtestado ctx;
  // ambiente is the selected connection's index, or 0 when there is no login form or connection
  // list.
  ctx.ambiente = fLogin && fLogin->rgConexoes ? fLogin->rgConexoes->ItemIndex() : 0;
  ctx.dataset = dsFonteDados.DataSet ? dsFonteDados.DataSet->objectName() : QString();
  ctx.alturaDoVisualizador = height();
  ExibeDocumento(PaginaDoFormulario(img, TextosDaComunicacao(com, ecfs, ctx)));
  desenhoConcluido_ = true;
  return true;
}

int TfAtestado::EsperaAposAbrirPDF = 2000;

// A null status falls back to the maintenance line. Steps run in order: draw the page, write the
// PDF, announce the path, open the file, wait.
void TfAtestado::GeraComunicacaoAlteracaoPAFUAP(StatusLine *status) {
  StatusLine *manutencao = status ? status : StatusDaManutencao();
  struct Fim {
    TfAtestado *v;
    ~Fim() { Mostra(v->stMensagens, QString()); }
  } fim{this};
  Mostra(manutencao, QStringLiteral("Gerando Comunicação de alteração de PAF/UAP. Aguarde..."));
  // The checks short-circuit, so the page is drawn only for an active, non-empty dataset.
  if (!dsFonteDados.DataSet || !dsFonteDados.DataSet->Active() || dsFonteDados.DataSet->IsEmpty() ||
      !PreencheComunicacaoPAFUAP()) {
    Mostra(manutencao, QString());
    return;
  }
  const Registro com = RegistroDe(dsFonteDados.DataSet);
  const QString pasta = PastaAplicativo + QStringLiteral("Comunicacoes_PAF_UAP_Geradas/");
  QDir().mkpath(pasta);
  // The communication id is padded to seven digits: id 42 gives Comunicacao_PAF_UAP_0000042_IE,
  // then the file-safe IE and .PDF.
  const QString nome = QStringLiteral("Comunicacao_PAF_UAP_") +
                       FormatFloat(QStringLiteral("0000000"), NumeroDoRegistro(com, QStringLiteral("ID_COM_ALT_PAF"))) +
                       QStringLiteral("_IE") + ParaNomeDeArquivo(TextoDoRegistro(com, QStringLiteral("CD_EMPRESA_IE"))) +
                       QStringLiteral(".PDF");
  QString erro;
  if (!GeraPDF(pasta + nome, &erro)) {
    dlg().ShowMessage(erro);
    return;
  }
  dlg().ShowMessage(QStringLiteral("Arquivo salvo na pasta: \n\n") + QDir::toNativeSeparators(pasta) +
                    QStringLiteral("\n\ncomo: ") + nome +
                    QStringLiteral("\n\nClique em OK e aguarde a exibição do Formulário"));
  if (!QFileInfo::exists(pasta + nome))
    return;
  Mostra(stMensagens, QStringLiteral("Aguarde carga do documento de Comunicação..."));
  Shell::instance().open(pasta + nome);
  // The guard clears stMensagens only after this wait, so the loading message stays up for
  // EsperaAposAbrirPDF (2000 by default).
  EsperaSemTravar(EsperaAposAbrirPDF);
}
