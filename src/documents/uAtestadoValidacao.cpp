// The document form's validation report of the certificate being edited.
#include "core/uAplicativo.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uLoginState.h"
#include "core/uPrincipal.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/remote/ServerConnection.h"
#include "platform/ui/Dialogs.h"
#include "uAtestado.h"
#include "uValidaAtestado.h"
#include "uVisualizacao.h"

#include <QTextEdit>

// This static hook supplies the maintenance form's context. When it is empty a default-built
// context is used, and its own empty hooks then do nothing.
std::function<ContextoDaValidacao()> TfAtestado::ContextoDaManutencao;

namespace {

// Both Edit and Insert count as editing, so Edit() is only called from the other states.
bool Editando(const ClientDataSet *ds) {
  return ds->State() == DataSetState::Edit || ds->State() == DataSetState::Insert;
}

// The viewer of the report: the program's, or one of this form's own.
TfVisualizacao *Visualizador(QWidget *dono) {
  // One viewer is shared through the global pointer. It is created on first need with the given
  // parent, and its destroyed signal resets the pointer so the next call builds a new one.
  if (!fVisualizacao) {
    fVisualizacao = new TfVisualizacao(dono);
    QObject::connect(fVisualizacao, &QObject::destroyed, [] { fVisualizacao = nullptr; });
  }
  return fVisualizacao;
}

} // namespace

// The TCR comes from the pending certificate when that dataset is open, and is empty otherwise.
// The check itself runs queries on cdsTempo4.
bool TfAtestado::LacreAutorizado(const QString &lacre) {
  const QString tcr = dm->cdsPendentes->Active()
                          ? dm->cdsPendentes->FieldByName(QStringLiteral("CD_EMITENTE_TCR"))->AsString()
                          : QString();
  return ::LacreAutorizado(lacre, tcr, dm->cdsTempo4);
}

bool TfAtestado::Valida_Atestado() {
  // The hook's context is taken first, then the form's use type and reason overwrite what it gave.
  ContextoDaValidacao c = ContextoDaManutencao ? ContextoDaManutencao() : ContextoDaValidacao{};
  c.TipoDeUso = TipoDeUso;
  c.MotivoIntervencao = MotivoIntervencao;
  const auto mostra = [&c](const QString &t) {
    if (c.MostraMensagem)
      c.MostraMensagem(t);
  };
  ClientDataSet *ds = dm->cdsPendentes;
  TfVisualizacao *visualizador = Visualizador(this);

  // Runs on every way out, an exception included.
  struct Fim {
    const std::function<void(const QString &)> &mostra;
    TfVisualizacao *visualizador;
    // Connection close, black text and an empty status happen even when a query throws partway
    // through the report.
    ~Fim() {
      if (dm && dm->spc())
        dm->spc()->Close();
      visualizador->RichEdit1->setTextColor(Qt::black);
      mostra(QString());
    }
  } fim{mostra, visualizador};
  mostra(QStringLiteral("Validando atestado. Aguarde..."));

  // Edit followed by Post commits the values being typed into the dataset, so the copy and the
  // report below see them.
  if (!Editando(ds))
    ds->Edit();
  ds->Post();

  // A copy of the pending certificates; nothing reads it, so a file in use
  // or a failed write does not stop the validation.
  {
    // The current row is bookmarked and, if still valid, gone back to after saving, so the
    // validation reads the same certificate.
    const Bookmark posicao = ds->GetBookmark();
    const QString copia = PastaAplicativo + QStringLiteral("Pendentes.bin");
    if (!ArquivoEmUso(copia)) {
      try {
        ds->SaveToFile(copia);
      } catch (const EDatabaseError &) {
      }
    }
    if (ds->BookmarkValid(posicao))
      ds->GotoBookmark(posicao);
  }

  {
    // The connection is held open only while the server date is refetched.
    ScopedConnection aberta(dm->spc());
    dm->cdsDataServer->Close();
    dm->cdsDataServer->Open();
  }
  c.DataServidor = dm->cdsDataServer->FieldByName(QStringLiteral("DATASERVIDOR"))->AsDateTime();
  // A null date, or a date from the year 2000 or earlier, stops the validation with false before
  // any frame runs.
  if (!c.DataServidor.isValid() || c.DataServidor.date().year() <= 2000) {
    Dialogs::instance().ShowMessage(QStringLiteral("Data do servidor não identificada!"));
    return false;
  }

  dsFonteDados.DataSet = ds;
  // The first two characters of the reason combo are used. When the Texto hook is empty the reason
  // reads empty, which is not "01", so the ECF list is still generated.
  const QString motivo = c.Texto ? c.Texto(QStringLiteral("DbComboMotivo")).left(2) : QString();
  if (motivo != QLatin1String("01") && c.GeraListaECF)
    c.GeraListaECF(2);
  visualizador->RichEdit1->clear();
  // Post left the dataset browsing, so it is put back in edit mode before the frames read it.
  if (!Editando(ds))
    ds->Edit();

  const AtestadoEmValidacao a = AtestadoDe(ds);
  RelatorioDeValidacao r;
  // Only use type 1 gets the negatives check and frames 05 to 08, along with the reused-seal and
  // previous-external-seal checks below.
  const bool fiscal = c.TipoDeUso == 1;
  CabecalhoDaValidacao(a, c, r);
  Quadro01(a, r);
  Quadro02(a, c, r);
  Quadro03(a, c, dm->cdsAtoHomologatorio, r);
  Quadro04(a, c, r);
  if (fiscal) {
    NegativosDaValidacao(a, r);
    Quadro05(a, r);
    Quadro06(a, r);
    Quadro07(a, r);
    Quadro08(a, r);
  }
  Quadro09(a, c, r);
  // The external-seal frame also runs for reason 4 outside fiscal use. Its seal check captures the
  // TCR of the certificate being validated.
  if (fiscal || c.MotivoIntervencao == 4) {
    const QString tcr = a.texto(QStringLiteral("CD_EMITENTE_TCR"));
    Quadro10(
        a, c, LacresExternosDoAto(c, dm->cdsAtoHomologatorio),
        [tcr](const QString &lacre) { return ::LacreAutorizado(lacre, tcr, dm->cdsTempo4); }, r);
  }
  Quadro11(a, c, r);
  Quadro13(a, r);
  if (fiscal) {
    LacresReutilizados(a, c, dm->cdsTempo1, r);
    LacresExternosDoAnterior(a, c, dm->cdsTempo1, r);
    if (dm->spc())
      dm->spc()->Close();
  }
  // Previous internal seals are checked for every use type, on cdsTempo2.
  LacresInternosDosAnteriores(a, c, dm->cdsTempo2, r);

  // The report is kept on the form, and the error and warning counts it yields are stored before
  // the user sees anything.
  relatorio_ = r;
  EscreveRelatorio(r, visualizador->RichEdit1);
  QtdeErros = r.QtdeErros();
  QtdeAvisos = r.QtdeAvisos();
  if (dm->spc())
    dm->spc()->Close();
  mostra(QString());

  // The viewer opens modally only when there is at least one error or warning.
  if (QtdeErros == 0 && QtdeAvisos == 0) {
    Dialogs::instance().ShowMessage(
        QStringLiteral("Nenhuma inconsistência encontrada de acordo com os critérios atuais!"));
  } else {
    QString msg = QStringLiteral("Há inconsistências nos dados da intervenção!\n\n");
    if (QtdeErros > 0)
      msg += QString::number(QtdeErros) + QStringLiteral(" erros encontrados\n");
    if (QtdeAvisos > 0)
      msg += QString::number(QtdeAvisos) + QStringLiteral(" avisos encontrados (não impede o envio)\n");
    msg += QStringLiteral("\nClique OK para visualizar o relatório.");
    Dialogs::instance().ShowMessage(msg);
    visualizador->ShowModal();
  }
  // Warnings are shown but do not fail the validation; only errors do.
  return QtdeErros == 0;
}
