#include "registries/uCadastroComum.h"

#include "core/uGridTools.h"
#include "core/uLogin.h"
#include "core/uLoginState.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSetModel.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StatusLine.h"

QString FimDaMensagemDeFalha() {
  return QStringLiteral("\n\nTente novamente. Se o problema persistir, notifique\no fornecedor pelo email ") +
         DeploymentSettings::instance().supportMailbox();
}

void LocalizaNaLista(ClientDataSet *ds, const QString &campoDaOrdem, const QString &procurado) {
  if (!ds->Active() || procurado.isEmpty())
    return;
  try {
    if (!ds->IndexName().isEmpty() || !ds->IndexFieldNames().isEmpty()) {
      ds->FindNearest({procurado});
      return;
    }
  } catch (const EDatabaseError &) {
  }
  Field *campo = ds->FindField(campoDaOrdem);
  if (!campo)
    return;
  const int n = ds->RecordCount();
  for (int r = 0; r < n; ++r)
    if (campo->TextOf(ds->ValueAt(r, campo->Index()), false).compare(procurado, Qt::CaseInsensitive) >= 0) {
      ds->setRecNo(r + 1);
      return;
    }
  ds->Last();
}

void ExportaListaDoCadastro(ClientDataSet *ds, QLabel *status) {
  QString arquivo = Dialogs::instance().OpenFileName(QStringLiteral("Exportar para Excel"), PastaAplicativo,
                                                     QStringLiteral("Planilha (*.xlsx)"));
  if (arquivo.isEmpty())
    return;
  if (!arquivo.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive) &&
      !arquivo.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
    arquivo += QStringLiteral(".xls");
  try {
    const QString escrito = ExportaParaExcelComCancelamento(ds, arquivo, status);
    if (!escrito.isEmpty())
      Dialogs::instance().ShowMessage(QStringLiteral("Exportação concluída para ") + escrito);
  } catch (...) {
    if (auto *s = qobject_cast<StatusLine *>(status))
      s->clearMessage();
    else if (status)
      status->clear();
    Dialogs::instance().ShowMessage(QStringLiteral("Ocorreu um erro ao tentar exportar estes dados para Excel!"));
  }
}

void ColoreEstadoDeAcesso(DataSetModel *modelo) {
  modelo->setStyleHook([](const DataSetModel &m, int row, const Field &f, CellStyle &st) {
    if (f.FieldName() != QLatin1String("FL_ACESSO_INICIAL"))
      return;
    const QString v = f.TextOf(m.value(row, f.FieldName()), false).trimmed();
    if (v == QLatin1String("Indefinida"))
      st.background = CorBranca;
    else if (v == QLatin1String("Iniciada"))
      st.background = CorAmarelo;
    else if (v == QLatin1String("Gerada"))
      st.background = CorAzulClaro;
  });
}
