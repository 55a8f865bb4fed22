#include "platform/dataset/widgets/DataSetDelegate.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/ui/CliqueQueSai.h"
#include "platform/ui/RegraDoEsc.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QWindow>

namespace {

// The text the cell gave its editor (or the one last written from it).
constexpr const char *kDado = "vokeTextoDaCelula";

QString TextoDoEditor(const QWidget *editor) {
  if (const auto *le = qobject_cast<const QLineEdit *>(editor))
    return le->text();
  return editor->property(editor->metaObject()->userProperty().name()).toString();
}

// Keys by which a cell is left: the row's next or previous cell, or another row.
bool DeixaACelula(const QKeyEvent *k) {
  switch (k->key()) {
  case Qt::Key_Tab:
  case Qt::Key_Backtab:
  case Qt::Key_Return:
  case Qt::Key_Enter:
  case Qt::Key_Up:
  case Qt::Key_Down:
  case Qt::Key_PageUp:
  case Qt::Key_PageDown:
    return true;
  default:
    return false;
  }
}

} // namespace

class GuardaDaCelula : public QObject {
 public:
  GuardaDaCelula(const DataSetDelegate *delegado, QObject *parent) : QObject(parent), delegado_(delegado) {}
  bool eventFilter(QObject *watched, QEvent *event) override { return delegado_->actionStopped(watched, event); }

 private:
  const DataSetDelegate *delegado_;
};

DataSetDelegate::DataSetDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

QWidget *DataSetDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const {
  const auto *modelo = qobject_cast<const DataSetModel *>(index.model());
  // A cell is typed on the current record's row only: what it writes goes to
  // that record.
  if (modelo && index.row() != modelo->currentRow())
    return nullptr;
  QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
  if (!editor)
    return nullptr;
  if (auto *le = qobject_cast<QLineEdit *>(editor); le && modelo)
    if (Field *f = modelo->fieldAt(index.column()); f && f->Size() > 0 &&
                                                    (f->DataType() == FieldType::String ||
                                                     f->DataType() == FieldType::WideString))
      le->setMaxLength(f->Size());
  editor_ = editor;
  index_ = index;
  if (!guarda_ && QCoreApplication::instance()) {
    // Removed with the editor (destroyed later: this may run inside it).
    guarda_ = new GuardaDaCelula(this, const_cast<DataSetDelegate *>(this));
    QCoreApplication::instance()->installEventFilter(guarda_);
  }
  return editor;
}

void DataSetDelegate::destroyEditor(QWidget *editor, const QModelIndex &index) const {
  if (editor == editor_) {
    editor_.clear();
    index_ = QPersistentModelIndex();
    if (guarda_ && QCoreApplication::instance()) {
      QCoreApplication::instance()->removeEventFilter(guarda_);
      guarda_->deleteLater();
      guarda_ = nullptr;
    }
  }
  QStyledItemDelegate::destroyEditor(editor, index);
}

bool DataSetDelegate::holdsTyped(const QWidget *editor) const {
  if (!editor)
    return false;
  const QVariant dado = editor->property(kDado);
  return dado.isValid() && dado.toString() != TextoDoEditor(editor);
}

void DataSetDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const {
  if (holdsTyped(editor))
    return;
  QStyledItemDelegate::setEditorData(editor, index);
  editor->setProperty(kDado, TextoDoEditor(editor));
}

void DataSetDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const {
  if (editor != editor_ || !qobject_cast<DataSetModel *>(model)) {
    QStyledItemDelegate::setModelData(editor, model, index);
    return;
  }
  writeOpenEditor();
}

bool DataSetDelegate::writeOpenEditor() const {
  QWidget *editor = editor_;
  // Nothing typed: nothing to write (an editor opened and left as it was
  // does not begin an edit of its row).
  if (!editor || !index_.isValid() || !holdsTyped(editor))
    return true;
  auto *modelo = qobject_cast<DataSetModel *>(const_cast<QAbstractItemModel *>(index_.model()));
  if (!modelo)
    return true;
  const QString texto = TextoDoEditor(editor);
  const QScopedValueRollback<bool> escrevendo(writing_, true);
  if (modelo->setData(index_, texto, Qt::EditRole)) {
    if (editor_ == editor)
      editor->setProperty(kDado, texto);
    return true;
  }
  // A handler that stopped the write (and said why) leaves nothing to keep.
  return !modelo->lastWriteRefused();
}

bool DataSetDelegate::actionStopped(QObject *watched, QEvent *event) const {
  const QEvent::Type t = event->type();
  if (pressionadoRecusado_ && watched->isWindowType() &&
      (t == QEvent::MouseMove || t == QEvent::MouseButtonRelease)) {
    if (t == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->buttons() == Qt::NoButton)
      pressionadoRecusado_ = false;
    return true;
  }
  if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonDblClick && t != QEvent::Shortcut)
    return false;
  QWidget *editor = editor_;
  if (!editor || !editor->isVisible() || !holdsTyped(editor))
    return false;
  // A press is seen on its way to the window, before it moves the focus; a
  // mnemonic as it reaches its control.
  if (t == QEvent::Shortcut) {
    auto *alvo = qobject_cast<QWidget *>(watched);
    if (!alvo || alvo->window() != editor->window() || alvo == editor || editor->isAncestorOf(alvo) ||
        RegraDoEsc::botaoQueSai(alvo))
      return false;
    return !writeOpenEditor();
  }
  if (!watched->isWindowType() || watched != editor->window()->windowHandle())
    return false;
  const QPoint onde = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
  if (CliqueQueSai::BotaoQueSai(editor, onde) || !CliqueQueSai::SaiDo(editor, onde))
    return false;
  pressionadoRecusado_ = !writeOpenEditor();
  return pressionadoRecusado_;
}

bool DataSetDelegate::eventFilter(QObject *watched, QEvent *event) {
  auto *editor = qobject_cast<QWidget *>(watched);
  if (editor && editor == editor_) {
    if (event->type() == QEvent::KeyPress) {
      // Refused: the key goes nowhere, the text stays as typed with the focus.
      if (DeixaACelula(static_cast<QKeyEvent *>(event)) && !writeOpenEditor())
        return true;
    } else if (event->type() == QEvent::FocusOut) {
      const auto razao = static_cast<QFocusEvent *>(event)->reason();
      QWidget *foco = QApplication::focusWidget();
      // Only the window lost the keyboard (a box, a menu, another program):
      // the editor stays as it is, nothing checked.
      if (razao == Qt::ActiveWindowFocusReason || razao == Qt::PopupFocusReason || !foco ||
          foco->window() != editor->window())
        return false;
      if (foco == editor || editor->isAncestorOf(foco))
        return false;
      // A button that cancels drops what was typed: nothing to check.
      if (RegraDoEsc::botaoQueSai(foco))
        return false;
      if (!writeOpenEditor())
        return false;
    }
  }
  return QStyledItemDelegate::eventFilter(watched, event);
}
