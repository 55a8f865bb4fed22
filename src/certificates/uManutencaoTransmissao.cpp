// The certificate form's part of the transmission: the statement of the
// certificate row, the store of the fiscal-memory file through the form's
// cdsBlob and whether the declarations are asked.
#include "certificates/uManutencao.h"

#include "certificates/uManutencaoInterno.h"
#include "certificates/uTransmissao.h"
#include "platform/ui/Dialogs.h"

using namespace manutencao;

QString TfManutencao::GeraScriptInsert() {
  bool inconsistente = false;
  const QString sql = ScriptInsertDoAtestado(dm->cdsPendentes, &inconsistente);
  if (inconsistente)
    Dialogs::instance().ShowMessage(kMsgScriptInconsistente);
  return sql;
}

bool TfManutencao::GravaArquivoBinario(const QString &ECF, const QString &Arquivo) {
  if (!cdsBlob) {
    cdsBlob = new ClientDataSet(this, QStringLiteral("cdsBlob"));
    cdsBlob->setObjectName(QStringLiteral("cdsBlob"));
    cdsBlob->setRemoteServer(dm->spc());
    cdsBlob->ProviderName = QStringLiteral("dspArqMF");
  }
  QString erro;
  if (GravaArquivoMF(cdsBlob, ECF, Arquivo, &erro))
    return true;
  if (erro == kMsgSomenteArquivoMF)
    Dialogs::instance().ShowMessage(erro);
  return false;
}

bool TfManutencao::AbrirDialogos() const {
  const ClientDataSet *ds = dm->cdsPendentes;
  if (ds->FieldByName(QStringLiteral("QT_LACRES_EXT"))->AsInteger() > 0)
    return true;
  for (const char *campo : {"NR_MFD_ANTES", "NR_LAC_INT_SB_REMOVIDA", "NR_LAC_INT_MFD_REMOVIDA"})
    if (!EstaEmBranco(ds->FieldByName(QString::fromLatin1(campo))->AsString()))
      return true;
  return false;
}
