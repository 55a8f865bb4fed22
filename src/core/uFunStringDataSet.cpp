// Reset of a shared client dataset before it takes a new SQL text.
#include "uFunString.h"

#include "platform/dataset/ClientDataSet.h"

void LimpaClientDataSet(ClientDataSet *ds) {
  if (!ds)
    return;
  ds->ReadOnly = false;
  ds->Close();
  ds->IndexDefs().clear();
  ds->clearParams();
  ds->setIndexName(QString()); // also drops a sort left by a grid
  ds->setFiltered(false);
  ds->setFilter(QString());
  ds->CommandText.clear();
}
