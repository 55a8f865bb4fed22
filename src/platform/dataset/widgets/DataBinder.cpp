#include "platform/dataset/widgets/DataBinder.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Formats.h"
#include "platform/ui/CliqueQueSai.h"
#include "platform/ui/RegraDoEsc.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QTextEdit>
#include <QWindow>

namespace {
const QDateTime kNullDate(QDate(1752, 9, 14), QTime(0, 0), Qt::UTC);

QString NomeDoCampo(const ClientDataSet *ds, int indice) {
  if (!ds || indice < 0 || indice >= ds->Fields().size())
    return QString();
  return ds->Fields().at(indice)->FieldName();
}
} // namespace

DataBinder::DataBinder(ClientDataSet *ds, QObject *parent) : QObject(parent), ds_(ds) {
  connect(ds, &ClientDataSet::scrolled, this, &DataBinder::refresh);
  connect(ds, &ClientDataSet::dataSetChanged, this, &DataBinder::refresh);
  connect(ds, &ClientDataSet::stateChanged, this, [this]() {
    // Leaving edit state: what was typed and not written is gone with it.
    if (ds_ && (ds_->State() == DataSetState::Browse || ds_->State() == DataSetState::Inactive))
      for (Binding &b : bindings_) {
        b.dirty = false;
        b.leaveDue = false;
      }
    watchActions();
    refresh();
  });
  connect(ds, &ClientDataSet::recordChanged, this, [this](int campo) {
    for (Binding &b : bindings_) {
      // The program wrote the field whose edit holds typed text (an exit
      // handler completing what was typed): its value is the one kept and
      // shown, whichever of the two sees the focus leave first.
      if (b.dirty && !own_ && NomeDoCampo(ds_, campo).compare(b.field, Qt::CaseInsensitive) == 0)
        b.dirty = false;
      if (!b.dirty)
        refreshOne(b);
    }
  });
  connect(ds, &ClientDataSet::updatingRecord, this, &DataBinder::updateRecord);
}

DataBinder::Binding *DataBinder::find(QObject *w) {
  for (Binding &b : bindings_)
    if (b.widget == w || b.group == w)
      return &b;
  return nullptr;
}

QWidget *DataBinder::widgetOf(const QString &fieldName) const {
  for (const Binding &b : bindings_)
    if (b.widget && b.field.compare(fieldName, Qt::CaseInsensitive) == 0)
      return b.widget;
  return nullptr;
}

QString DataBinder::fieldOf(const QWidget *w) const {
  for (const Binding &b : bindings_)
    if (w && b.widget == w)
      return b.field;
  return QString();
}

void DataBinder::bind(QWidget *w, const QString &fieldName) {
  Binding b;
  b.widget = w;
  b.field = fieldName;
  bindings_.push_back(b);
  if (auto *le = qobject_cast<QLineEdit *>(w)) {
    connect(le, &QLineEdit::textEdited, this, [this, le]() { userChanged(le, false); });
    // Return in the edit; its leaving is written by the filter below.
    connect(le, &QLineEdit::editingFinished, this, [this, le]() {
      if (Binding *x = find(le); x && x->dirty && le->hasFocus())
        write(*x);
    });
    le->installEventFilter(this);
  } else if (auto *cb = qobject_cast<QComboBox *>(w)) {
    connect(cb, &QComboBox::activated, this, [this, cb]() { userChanged(cb, true); });
    if (cb->isEditable() && cb->lineEdit()) {
      connect(cb->lineEdit(), &QLineEdit::textEdited, this, [this, cb]() { userChanged(cb, false); });
      cb->installEventFilter(this);
    }
  } else if (auto *ck = qobject_cast<QCheckBox *>(w)) {
    connect(ck, &QCheckBox::clicked, this, [this, ck]() { userChanged(ck, true); });
  } else if (auto *pt = qobject_cast<QPlainTextEdit *>(w)) {
    connect(pt, &QPlainTextEdit::textChanged, this, [this, pt]() { userChanged(pt, false); });
    pt->installEventFilter(this);
  } else if (auto *te = qobject_cast<QTextEdit *>(w)) {
    connect(te, &QTextEdit::textChanged, this, [this, te]() { userChanged(te, false); });
    te->installEventFilter(this);
  } else if (auto *de = qobject_cast<QDateTimeEdit *>(w)) {
    de->setMinimumDateTime(kNullDate);
    de->setSpecialValueText(QStringLiteral(" "));
    connect(de, &QDateTimeEdit::dateTimeChanged, this, [this, de]() { userChanged(de, true); });
  }
  connect(w, &QObject::destroyed, this, [this, w]() { unbind(w); });
  refreshOne(bindings_.back());
}

void DataBinder::bindRadioGroup(QButtonGroup *group, const QString &fieldName, const QStringList &values) {
  Binding b;
  b.group = group;
  b.field = fieldName;
  b.values = values;
  bindings_.push_back(b);
  connect(group, &QButtonGroup::idClicked, this, [this, group]() { userChanged(group, true); });
  connect(group, &QObject::destroyed, this, [this, group]() { unbind(group); });
  refreshOne(bindings_.back());
}

void DataBinder::bindLookup(QComboBox *box, const QString &fieldName, ClientDataSet *list, const QString &listField,
                            const QString &keyField) {
  box->setEditable(false);
  Binding b;
  b.widget = box;
  b.field = fieldName;
  b.list = list;
  b.listField = listField;
  b.keyField = keyField;
  bindings_.push_back(b);
  connect(box, &QComboBox::activated, this, [this, box]() { userChanged(box, true); });
  box->installEventFilter(this);
  connect(box, &QObject::destroyed, this, [this, box]() { unbind(box); });
  refreshOne(bindings_.back());
}

void DataBinder::fillLookup(Binding &b) {
  auto *cb = qobject_cast<QComboBox *>(b.widget);
  if (!cb)
    return;
  QStringList textos;
  QVariantList chaves;
  ClientDataSet *l = b.list;
  if (l && l->Active()) {
    Field *texto = l->FindField(b.listField);
    Field *chave = l->FindField(b.keyField);
    if (texto && chave) {
      // Read row by row without moving the list: a move would post a row of
      // the list being typed (a grid over the same list), or run its checks.
      for (int r = 0; r < l->RecordCount(); ++r) {
        textos << texto->TextOf(l->ValueAt(r, texto->Index()), false);
        chaves << l->ValueAt(r, chave->Index());
      }
    }
  }
  bool igual = cb->count() == textos.size();
  for (int i = 0; igual && i < textos.size(); ++i)
    igual = cb->itemText(i) == textos[i] && cb->itemData(i) == chaves[i];
  if (igual)
    return;
  cb->clear();
  for (int i = 0; i < textos.size(); ++i)
    cb->addItem(textos[i], chaves[i]);
}

void DataBinder::setCheckValues(QCheckBox *box, const QString &checked, const QString &unchecked) {
  if (Binding *b = find(box)) {
    b->checked = checked;
    b->unchecked = unchecked;
    refreshOne(*b);
  }
}

void DataBinder::unbind(QObject *w) {
  for (auto it = bindings_.begin(); it != bindings_.end(); ++it)
    if (it->widget == w || it->group == w || (!it->widget && !it->group)) {
      bindings_.erase(it);
      return;
    }
}

void DataBinder::refresh() {
  for (Binding &b : bindings_)
    refreshOne(b);
}

namespace {
// The field's text as its edit shows it. A date-time whose mask has room for
// the time shows it at midnight too (the field's own text leaves a midnight
// out, which left the mask's time blank).
QString TextoNaMascara(const Field &f) {
  const FieldType t = f.DataType();
  if (f.IsNull() || f.EditMask.isEmpty() || (t != FieldType::DateTime && t != FieldType::Timestamp))
    return f.AsString();
  const QDateTime v = f.AsDateTime();
  const QString comHora = DateToStr(v.date()) + u' ' + v.time().toString(QStringLiteral("HH:mm:ss"));
  return MaskStripLiterals(f.EditMask, comHora).size() > MaskStripLiterals(f.EditMask, DateToStr(v.date())).size()
             ? comHora
             : f.AsString();
}
} // namespace

namespace {
// What an edit holds, as its field takes it: the mask's literals left out
// unless the mask keeps them, nothing when nothing was typed on the mask.
QString TextoDoEdit(const Field &f, const QLineEdit *le) {
  if (f.EditMask.isEmpty())
    return le->text();
  const EditMaskParts p = ParseEditMask(f.EditMask);
  const QString typed = MaskStripLiterals(f.EditMask, le->displayText());
  if (typed.isEmpty())
    return QString(); // nothing typed on the mask: no value
  if (!p.keepLiterals)
    return typed;
  return le->displayText().replace(p.blank, u' ').trimmed();
}
} // namespace

void DataBinder::refreshOne(Binding &b) {
  if (b.dirty)
    return;
  Field *f = ds_ && ds_->Active() ? ds_->FindField(b.field) : nullptr;
  const bool ro = !ds_ || ds_->ReadOnly || !f || f->ReadOnly;
  loading_ = true;
  if (auto *le = qobject_cast<QLineEdit *>(b.widget)) {
    const QString mask = f ? QtInputMask(f->EditMask) : QString();
    if (le->inputMask() != mask)
      le->setInputMask(mask);
    // Unmasked edits show the display format until they are entered.
    const bool raw = !f || !f->EditMask.isEmpty() || le->hasFocus();
    le->setText(!f ? QString() : raw ? TextoNaMascara(*f) : f->DisplayText());
    if (!mask.isEmpty() && (!f || f->IsNull()))
      le->setCursorPosition(0); // an empty mask is typed from its first position
    // A control the form made read-only itself (property "ReadOnly") stays so.
    le->setReadOnly(ro || le->property("ReadOnly").toBool());
  } else if (auto *cb = qobject_cast<QComboBox *>(b.widget)) {
    if (!b.keyField.isEmpty()) {
      fillLookup(b);
      int i = -1;
      if (f && !f->IsNull())
        for (int k = 0; k < cb->count() && i < 0; ++k)
          if (cb->itemData(k).toString() == f->AsString())
            i = k;
      cb->setCurrentIndex(i);
      cb->setEnabled(!ro);
    } else {
      const QString text = f ? f->AsString() : QString();
      const int i = cb->findText(text);
      if (cb->isEditable())
        cb->setEditText(text);
      else
        cb->setCurrentIndex(i);
      if (cb->isEditable() && i >= 0)
        cb->setCurrentIndex(i);
    }
  } else if (auto *ck = qobject_cast<QCheckBox *>(b.widget)) {
    bool on = false;
    if (f && !f->IsNull())
      on = f->DataType() == FieldType::Boolean ? f->AsBoolean()
                                               : f->AsString().compare(b.checked, Qt::CaseInsensitive) == 0;
    ck->setChecked(on);
  } else if (auto *pt = qobject_cast<QPlainTextEdit *>(b.widget)) {
    const QString text = f ? f->AsString() : QString();
    if (pt->toPlainText() != text)
      pt->setPlainText(text);
    pt->setReadOnly(ro);
  } else if (auto *te = qobject_cast<QTextEdit *>(b.widget)) {
    const QString text = f ? f->AsString() : QString();
    if (te->toPlainText() != text)
      te->setPlainText(text);
    te->setReadOnly(ro);
  } else if (auto *de = qobject_cast<QDateTimeEdit *>(b.widget)) {
    const QDateTime v = f && !f->IsNull() ? f->AsDateTime() : kNullDate;
    de->setDateTime(QDateTime(v.date(), v.time()));
    de->setReadOnly(ro);
  } else if (auto *lb = qobject_cast<QLabel *>(b.widget)) {
    lb->setText(f ? f->DisplayText() : QString());
  } else if (b.group) {
    const QString v = f ? f->AsString() : QString();
    const int id = b.values.indexOf(v);
    QAbstractButton *btn = id >= 0 ? b.group->button(id) : nullptr;
    if (btn) {
      btn->setChecked(true);
    } else if (QAbstractButton *c = b.group->checkedButton()) {
      b.group->setExclusive(false);
      c->setChecked(false);
      b.group->setExclusive(true);
    }
  }
  loading_ = false;
}

bool DataBinder::beginEdit(Binding &b) {
  (void)b;
  if (!ds_ || !ds_->Active())
    return false;
  if (ds_->State() == DataSetState::Edit || ds_->State() == DataSetState::Insert)
    return true;
  if (!AutoEdit)
    return false;
  ds_->Edit(); // on an empty dataset this starts a new record
  return ds_->State() == DataSetState::Edit || ds_->State() == DataSetState::Insert;
}

void DataBinder::userChanged(QObject *w, bool writeNow) {
  if (loading_)
    return;
  Binding *b = find(w);
  if (!b)
    return;
  // Dirty first: the refreshes that Edit() and its handlers cause leave what
  // the user just did on screen.
  b->dirty = true;
  watchActions();
  bool editing = false;
  try {
    // A new record's defaults written as the first key starts it leave the key.
    const QScopedValueRollback<bool> proprio(own_, true);
    editing = beginEdit(*b);
  } catch (const EAbort &) {
  } catch (const EDatabaseError &e) {
    emit error(e.message());
  }
  b = find(w);
  if (!b)
    return;
  if (!editing) {
    b->dirty = false;
    refreshOne(*b);
    return;
  }
  if (b->leaveWork)
    b->leaveDue = true;
  if (writeNow)
    write(*b);
}

bool DataBinder::write(Binding &b) {
  if (!ds_ || !ds_->Active())
    return true;
  Field *f = ds_->FindField(b.field);
  b.dirty = false;
  if (!f)
    return true;
  try {
    if (ds_->State() != DataSetState::Edit && ds_->State() != DataSetState::Insert)
      return true;
    if (auto *le = qobject_cast<QLineEdit *>(b.widget)) {
      const QString text = TextoDoEdit(*f, le);
      if (text.isEmpty() && !f->IsTextField())
        f->Clear();
      else
        f->setAsString(text);
    } else if (auto *cb = qobject_cast<QComboBox *>(b.widget)) {
      if (b.keyField.isEmpty())
        f->setAsString(cb->currentText());
      else if (cb->currentIndex() < 0)
        f->Clear();
      else
        f->setValue(cb->currentData());
    } else if (auto *ck = qobject_cast<QCheckBox *>(b.widget)) {
      if (f->DataType() == FieldType::Boolean)
        f->setAsBoolean(ck->isChecked());
      else
        f->setAsString(ck->isChecked() ? b.checked : b.unchecked);
    } else if (auto *pt = qobject_cast<QPlainTextEdit *>(b.widget)) {
      f->setAsString(pt->toPlainText());
    } else if (auto *te = qobject_cast<QTextEdit *>(b.widget)) {
      f->setAsString(te->toPlainText());
    } else if (auto *de = qobject_cast<QDateTimeEdit *>(b.widget)) {
      const QDateTime v = de->dateTime();
      if (v.date() == kNullDate.date())
        f->Clear();
      else if (f->DataType() == FieldType::Date || qobject_cast<QDateEdit *>(b.widget))
        f->setValue(v.date());
      else
        f->setAsDateTime(QDateTime(v.date(), v.time(), Qt::UTC));
    } else if (b.group) {
      const int id = b.group->checkedId();
      if (id >= 0 && id < b.values.size())
        f->setAsString(b.values[id]);
    }
  } catch (const EAbort &) {
  } catch (const EDatabaseError &e) {
    // The text stays in its control as typed, to be mended: no refresh puts
    // the value before over it while the edit lasts. Written for a post, the
    // post does not go on with the value before.
    const QString campo = b.field;
    if (qobject_cast<QLineEdit *>(b.widget) || qobject_cast<QPlainTextEdit *>(b.widget) ||
        qobject_cast<QTextEdit *>(b.widget) || qobject_cast<QComboBox *>(b.widget))
      b.dirty = true;
    if (ds_)
      ds_->RefuseUpdate();
    emit valueRefused(campo, e.message());
    emit error(e.message());
    return false;
  }
  return true;
}

bool DataBinder::holdsTyped(const QWidget *w) const {
  for (const Binding &b : bindings_)
    if (w && b.widget == w)
      return b.dirty;
  return false;
}

bool DataBinder::typeRefuses(const QWidget *w) const {
  for (const Binding &b : bindings_) {
    if (!w || b.widget != w)
      continue;
    const auto *le = qobject_cast<const QLineEdit *>(w);
    Field *f = le && ds_ && ds_->Active() ? ds_->FindField(b.field) : nullptr;
    return f && !f->Accepts(TextoDoEdit(*f, le));
  }
  return false;
}

QWidget *DataBinder::typedWidget() const {
  for (const Binding &b : bindings_)
    if (b.dirty && b.widget)
      return b.widget;
  return nullptr;
}

bool DataBinder::updateRecord() {
  bool aceito = true;
  // By position: a refusal's handlers may bind or unbind.
  for (size_t i = 0; i < bindings_.size(); ++i)
    if (bindings_[i].dirty && !write(bindings_[i]))
      aceito = false;
  // Then what leaving the changed controls would have done, one at a time:
  // the first that has something to say stops the action.
  for (size_t i = 0; aceito && !leaving_ && i < bindings_.size(); ++i)
    if (bindings_[i].leaveDue && bindings_[i].widget && !runLeaveWork(bindings_[i].widget)) {
      aceito = false;
      if (ds_)
        ds_->RefuseUpdate(); // a post goes no further than what was said
    }
  watchActions();
  return aceito;
}

void DataBinder::setLeaveWork(QWidget *w, std::function<bool()> work) {
  if (Binding *b = find(w))
    b->leaveWork = std::move(work);
}

bool DataBinder::runLeaveWork(QWidget *w) {
  Binding *b = find(w);
  if (!b || !b->leaveWork)
    return true;
  b->leaveDue = false;
  const std::function<bool()> work = b->leaveWork; // the work may unbind
  const QScopedValueRollback<bool> saindo(leaving_, true);
  return work();
}

void DataBinder::setLeaveWorkDue(QWidget *w, bool due) {
  if (Binding *b = find(w); b && b->leaveWork)
    b->leaveDue = due;
}

bool DataBinder::leaveWorkDue(const QWidget *w) const {
  for (const Binding &b : bindings_)
    if (w && b.widget == w)
      return b.leaveDue;
  return false;
}

bool DataBinder::writesOnLeaving(const QWidget *w) const {
  // Still its window's focus: only the window lost the keyboard.
  if (!w || (!w->hasFocus() && w->window()->focusWidget() == w))
    return false;
  return !RegraDoEsc::botaoQueSai(QApplication::focusWidget());
}

DataBinder::Binding *DataBinder::typedFocusIn(const QWidget *janela) {
  const QWidget *foco = janela ? janela->focusWidget() : nullptr;
  if (!foco)
    return nullptr;
  for (Binding &b : bindings_)
    if (b.dirty && b.widget && b.widget->isVisible() && (b.widget == foco || b.widget->isAncestorOf(foco)))
      return &b;
  return nullptr;
}

class DataBinderWatcher : public QObject {
 public:
  explicit DataBinderWatcher(DataBinder *binder) : QObject(binder), binder_(binder) {}
  bool eventFilter(QObject *watched, QEvent *event) override { return binder_->actionStopped(watched, event); }

 private:
  DataBinder *binder_;
};

void DataBinder::watchActions() {
  bool typed = false;
  for (const Binding &b : bindings_)
    typed = typed || (b.dirty && b.widget);
  if (typed == (watcher_ != nullptr) || !QCoreApplication::instance())
    return;
  if (typed) {
    watcher_ = new DataBinderWatcher(this);
    QCoreApplication::instance()->installEventFilter(watcher_);
  } else {
    // Deleted later: this may run inside its own filter.
    QCoreApplication::instance()->removeEventFilter(watcher_);
    watcher_->deleteLater();
    watcher_ = nullptr;
  }
}

bool DataBinder::actionStopped(QObject *watched, QEvent *event) {
  const QEvent::Type t = event->type();
  if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonDblClick && t != QEvent::Shortcut)
    return false;
  watchActions();
  if (!watcher_)
    return false;
  // A press is seen on its way to the window, before it moves the focus; a
  // mnemonic as it reaches its control.
  Binding *b = nullptr;
  if (t == QEvent::Shortcut) {
    auto *alvo = qobject_cast<QWidget *>(watched);
    b = alvo ? typedFocusIn(alvo->window()) : nullptr;
    if (!b || alvo == b->widget || b->widget->isAncestorOf(alvo) || RegraDoEsc::botaoQueSai(alvo))
      return false;
  } else {
    if (!watched->isWindowType())
      return false;
    for (Binding &x : bindings_)
      if (x.dirty && x.widget && static_cast<QObject *>(x.widget->window()->windowHandle()) == watched) {
        b = typedFocusIn(x.widget->window());
        break;
      }
    if (!b)
      return false;
    const QPoint onde = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
    if (CliqueQueSai::BotaoQueSai(b->widget, onde) || !CliqueQueSai::SaiDo(b->widget, onde))
      return false;
  }
  return !write(*b);
}

bool DataBinder::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::KeyPress) {
    Binding *b = find(watched);
    const auto *k = static_cast<QKeyEvent *>(event);
    // A lookup list is chosen from, not typed into: the arrows and the
    // keys that open the list still work.
    if (b && !b->keyField.isEmpty() && !k->text().isEmpty() && k->text().at(0).isPrint()) {
      emit error(QStringLiteral("Informação não digitável. Selecione-a da lista disponível nesta caixa"));
      return true;
    }
  }
  if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
    if (Binding *b = find(watched)) {
      if (event->type() == QEvent::FocusOut && b->dirty && writesOnLeaving(b->widget))
        write(*b);
      if (!b->dirty && qobject_cast<QLineEdit *>(watched))
        refreshOne(*b); // entered: the editable text; left: the formatted one
    }
  }
  return QObject::eventFilter(watched, event);
}
