#pragma once
// Some fields of a dataset's current record, copied for a dialog that edits
// them apart. The dialog's controls write the copy, each value by the copy's
// own field rules; only Apply puts what changed into the record. Dropping
// the copy leaves the record exactly as it was: not put in edit, nothing
// written, nothing checked. While the copy is not being edited it follows
// the record, so a closed dialog shows what is stored; while the record's
// dataset is closed the copy is closed too, with no fields.
#include "platform/dataset/ClientDataSet.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class RecordCopy : public QObject {
  Q_OBJECT
 public:
  RecordCopy(ClientDataSet *source, const QStringList &fields, QObject *parent = nullptr);

  // The copy, the dataset the dialog's controls are bound to.
  ClientDataSet *dataSet() const { return copy_; }
  ClientDataSet *source() const { return source_; }

  // A rule of a field of the copy: `validate` refuses a value by throwing
  // EDatabaseError, `change` may complete it (as Field's OnValidate and
  // OnChange). Kept when the copy is made anew.
  void setRule(const QString &field, std::function<void(Field &)> validate, std::function<void(Field &)> change = {});

  // The copy := the record as it is now; what the copy held is dropped.
  void Reload();
  // The copy reloaded and put in edit, for a dialog that opens: it no longer
  // follows the record until it is applied or reloaded.
  void Begin();
  // The copy's edit posted (its controls' text is written first: EAbort when
  // a field refused it) and each field that differs from the record written
  // into it, the record put in edit for that. Nothing differs: the record is
  // left alone. True when something was written.
  bool Apply();
  // Whether a field of the copy holds something else than the record.
  bool Differs() const;

 private:
  void build();
  void follow();
  bool editing() const;

  QPointer<ClientDataSet> source_;
  ClientDataSet *copy_;
  QStringList fields_;
  struct Rule {
    std::function<void(Field &)> validate, change;
  };
  QHash<QString, Rule> rules_;
  quint64 stamp_ = 0;
  bool built_ = false;
  bool busy_ = false;
};
