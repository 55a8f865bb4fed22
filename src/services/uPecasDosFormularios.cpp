#include "services/uPecasDosFormularios.h"

#include "core/uDataModulo.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/remote/ServerConnection.h"

#include <QEvent>
#include <QTableView>

ClientDataSet *DataSetDoFormulario(QObject *dono, const QString &nome) {
  auto *ds = new ClientDataSet(dono, nome);
  if (dm)
    ds->setRemoteServer(dm->spc());
  ds->ProviderName = QStringLiteral("dspConsulta");
  return ds;
}

QTableView *GradeSomenteLeitura(QWidget *pai, const char *nome) {
  auto *g = new QTableView(pai);
  g->setObjectName(QString::fromLatin1(nome));
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  return g;
}

bool ReleituraNaAtivacao::DeveReler(const QEvent *e, const QWidget *janela) {
  if (e->type() != QEvent::ActivationChange || !janela->isActiveWindow() || !janela->isVisible())
    return false;
  if (exibicao_ || pula_) {
    exibicao_ = pula_ = false;
    return false;
  }
  return true;
}
