#include "platform/dataset/RecordCopy.h"

#include <QScopedValueRollback>

namespace {
// A text field shows nothing for both an empty text and no value.
bool Igual(const QVariant &a, const QVariant &b) {
  const auto vazio = [](const QVariant &v) {
    return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
  };
  if (vazio(a) || vazio(b))
    return vazio(a) && vazio(b);
  return a == b;
}
} // namespace

RecordCopy::RecordCopy(ClientDataSet *source, const QStringList &fields, QObject *parent)
    : QObject(parent), source_(source), copy_(new ClientDataSet(this, source->Name() + QStringLiteral("_Copia"))),
      fields_(fields) {
  copy_->LogChanges = false;
  connect(source, &ClientDataSet::recordChanged, this, [this](int campo) {
    if (campo < 0 || !source_ || campo >= source_->Fields().size() ||
        fields_.contains(source_->Fields().at(campo)->FieldName(), Qt::CaseInsensitive))
      follow();
  });
  connect(source, &ClientDataSet::scrolled, this, &RecordCopy::follow);
  connect(source, &ClientDataSet::dataSetChanged, this, &RecordCopy::follow);
  connect(source, &ClientDataSet::stateChanged, this, &RecordCopy::follow);
  Reload();
}

void RecordCopy::setRule(const QString &field, std::function<void(Field &)> validate,
                         std::function<void(Field &)> change) {
  rules_.insert(field.toUpper(), Rule{std::move(validate), std::move(change)});
  if (Field *f = copy_->Active() ? copy_->FindField(field) : nullptr) {
    f->OnValidate = rules_.value(field.toUpper()).validate;
    f->OnChange = rules_.value(field.toUpper()).change;
  }
}

bool RecordCopy::editing() const {
  return copy_->State() == DataSetState::Edit || copy_->State() == DataSetState::Insert;
}

void RecordCopy::build() {
  // A closed record has no fields to copy: the copy holds nothing then.
  const bool aberto = source_ && source_->Active();
  const quint64 stamp = aberto ? source_->FieldsStamp() : 0;
  if (built_ && stamp == stamp_ && copy_->Active())
    return;
  QVector<FieldDef> defs;
  if (aberto)
    for (const QString &nome : fields_)
      for (const FieldDef &d : source_->FieldDefs())
        if (d.name.compare(nome, Qt::CaseInsensitive) == 0) {
          defs.append(d);
          defs.back().required = false; // the record's post asks for them, not the copy's
          break;
        }
  copy_->Close();
  built_ = false;
  if (defs.isEmpty())
    return;
  copy_->FieldDefs() = defs;
  copy_->CreateDataSet();
  copy_->Append();
  copy_->Post();
  stamp_ = stamp;
  built_ = true;
}

void RecordCopy::Reload() {
  const QScopedValueRollback<bool> ocupado(busy_, true);
  build();
  if (!copy_->Active())
    return;
  copy_->Cancel();
  copy_->Edit();
  // What is stored is taken as it is: no rule of the copy judges it.
  for (Field *f : copy_->Fields()) {
    f->OnValidate = nullptr;
    f->OnChange = nullptr;
    const Field *o = source_ && source_->Active() ? source_->FindField(f->FieldName()) : nullptr;
    if (o) {
      f->DisplayLabel = o->DisplayLabel;
      f->EditMask = o->EditMask;
      f->DisplayFormat = o->DisplayFormat;
      f->DisplayWidth = o->DisplayWidth;
    }
    f->setValue(o ? o->Value() : QVariant());
  }
  copy_->Post();
  for (Field *f : copy_->Fields()) {
    const Rule r = rules_.value(f->FieldName().toUpper());
    f->OnValidate = r.validate;
    f->OnChange = r.change;
  }
}

void RecordCopy::Begin() {
  Reload();
  if (copy_->Active())
    copy_->Edit();
}

void RecordCopy::follow() {
  if (busy_ || editing())
    return;
  Reload();
}

bool RecordCopy::Differs() const {
  if (!copy_->Active() || !source_ || !source_->Active())
    return false;
  for (const Field *f : copy_->Fields())
    if (const Field *o = source_->FindField(f->FieldName()); o && !Igual(f->Value(), o->Value()))
      return true;
  return false;
}

bool RecordCopy::Apply() {
  if (!copy_->Active() || !source_ || !source_->Active())
    return false;
  if (editing())
    copy_->Post();
  QVector<QPair<Field *, QVariant>> mudou;
  for (const Field *f : copy_->Fields())
    if (Field *o = source_->FindField(f->FieldName()); o && !Igual(f->Value(), o->Value()))
      mudou.append({o, f->Value()});
  if (mudou.isEmpty())
    return false;
  const QScopedValueRollback<bool> ocupado(busy_, true);
  if (source_->State() != DataSetState::Edit && source_->State() != DataSetState::Insert)
    source_->Edit();
  for (const auto &[campo, valor] : mudou)
    campo->setValue(valor);
  return true;
}
