#pragma once
// The client dataset's local file (docs/localfile.md): magic, version,
// payload length, field definitions, rows with nulls kept, CRC-32 at the end.
#include "platform/dataset/DataStore.h"

#include <QByteArray>
#include <memory>

class ClientDataSet;

class LocalFile {
 public:
  static QByteArray write(const DataStore &store);
  // nullptr and a reason when the bytes are not a whole, sound file.
  static std::unique_ptr<DataStore> read(const QByteArray &bytes, QString *error);
  // The loaded rows laid out on a dataset's own fields, matched by name.
  // Throws EDatabaseError for a field the file lacks or holds as another kind.
  static std::shared_ptr<DataStore> mapOnto(const DataStore &loaded, const QVector<FieldDef> &defs);
  static void adopt(ClientDataSet &ds, std::unique_ptr<DataStore> loaded);
};
