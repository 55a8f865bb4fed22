#include "ColagemNaLista.h"
#include "platform/ui/RegraDaAplicacao.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>

namespace {

// The list box whose text `alvo` is (the box itself or its line edit); none
// for a read-only text, where Qt pastes nothing either.
QComboBox *ListaDoTexto(QObject *alvo) {
  auto *lista = qobject_cast<QComboBox *>(alvo);
  if (!lista)
    if (auto *texto = qobject_cast<QLineEdit *>(alvo))
      if (auto *pai = qobject_cast<QComboBox *>(texto->parentWidget()); pai && pai->lineEdit() == texto)
        lista = pai;
  if (!lista || !lista->lineEdit() || lista->lineEdit()->isReadOnly())
    return nullptr;
  return lista;
}

QString Area(QClipboard::Mode modo) { return QGuiApplication::clipboard()->text(modo); }

// A key pressed and released into the box, through its filters.
void Envia(QComboBox *lista, int tecla, Qt::KeyboardModifiers mods, const QString &texto) {
  QPointer<QComboBox> alvo(lista);
  QKeyEvent press(QEvent::KeyPress, tecla, mods, texto);
  QCoreApplication::sendEvent(alvo, &press);
  if (!alvo)
    return;
  QKeyEvent release(QEvent::KeyRelease, tecla, mods, texto);
  QCoreApplication::sendEvent(alvo, &release);
}

// The pasted text typed into the box as one key that carries it.
void Digita(QComboBox *lista, const QString &texto) {
  if (!texto.isEmpty())
    Envia(lista, Qt::Key_unknown, Qt::NoModifier, texto);
}

// A key as the keyboard gives it: Ctrl and a letter carry their control
// character, Delete its own.
void Tecla(QComboBox *lista, int tecla, Qt::KeyboardModifiers mods) {
  QString texto;
  if (tecla == Qt::Key_Delete)
    texto = QString(QChar(0x7f));
  else if (mods == Qt::ControlModifier && tecla >= Qt::Key_A && tecla <= Qt::Key_Z)
    texto = QString(QChar(tecla - Qt::Key_A + 1));
  Envia(lista, tecla, mods, texto);
}

void TeclaPadrao(QComboBox *lista, QKeySequence::StandardKey qual) {
  const QList<QKeySequence> teclas = QKeySequence::keyBindings(qual);
  if (teclas.isEmpty() || teclas.first().isEmpty())
    return;
  const QKeyCombination c = teclas.first()[0];
  Tecla(lista, c.key(), c.keyboardModifiers());
}

// Whether the menu's action `a` was wired to the line edit's `pmf`/`slot`
// (Qt wires them by name or by member), which it then is no longer.
bool Desliga(QAction *a, QLineEdit *texto, void (QLineEdit::*pmf)(), const char *slot) {
  const bool membro = QObject::disconnect(a, &QAction::triggered, texto, pmf);
  const bool nome = QObject::disconnect(a, SIGNAL(triggered()), texto, slot);
  return membro || nome;
}

// The line edit's own menu, its actions that change the text made keys.
void Menu(QComboBox *lista, const QPoint &onde) {
  QLineEdit *texto = lista->lineEdit();
  QMenu *menu = texto->createStandardContextMenu();
  if (!menu)
    return;
  // Delete is wired to the line edit's private text control.
  QObject *controle = nullptr;
  for (QObject *filho : texto->children())
    if (filho->inherits("QWidgetLineControl"))
      controle = filho;
  QPointer<QComboBox> alvo(lista);
  for (QAction *a : menu->actions()) {
    const auto liga = [a, alvo](auto acao) {
      QObject::connect(a, &QAction::triggered, alvo, [alvo, acao] {
        if (alvo)
          acao(alvo.data());
      });
    };
    if (Desliga(a, texto, &QLineEdit::paste, SLOT(paste())))
      liga([](QComboBox *l) { Digita(l, Area(QClipboard::Clipboard)); });
    else if (Desliga(a, texto, &QLineEdit::undo, SLOT(undo())))
      liga([](QComboBox *l) { TeclaPadrao(l, QKeySequence::Undo); });
    else if (Desliga(a, texto, &QLineEdit::redo, SLOT(redo())))
      liga([](QComboBox *l) { TeclaPadrao(l, QKeySequence::Redo); });
    else if (Desliga(a, texto, &QLineEdit::cut, SLOT(cut())))
      liga([](QComboBox *l) { TeclaPadrao(l, QKeySequence::Cut); });
    else if (controle && QObject::disconnect(a, &QAction::triggered, controle, nullptr))
      liga([](QComboBox *l) { Tecla(l, Qt::Key_Delete, Qt::NoModifier); });
  }
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(onde);
}

class Regra : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject *alvo, QEvent *e) override {
    switch (e->type()) {
    case QEvent::KeyPress: {
      auto *k = static_cast<QKeyEvent *>(e);
      if (!k->matches(QKeySequence::Paste))
        return false;
      QComboBox *lista = ListaDoTexto(alvo);
      if (!lista)
        return false;
      Digita(lista, Area(QClipboard::Clipboard));
      return true;
    }
    case QEvent::MouseButtonRelease: {
      // X11's paste of the selection, where the press left the cursor.
      if (static_cast<QMouseEvent *>(e)->button() != Qt::MiddleButton ||
          !QGuiApplication::clipboard()->supportsSelection() || !qobject_cast<QLineEdit *>(alvo))
        return false;
      QComboBox *lista = ListaDoTexto(alvo);
      if (!lista)
        return false;
      Digita(lista, Area(QClipboard::Selection));
      return true;
    }
    case QEvent::ContextMenu: {
      // The box's line edit leaves its menu to the box, which shows the
      // line edit's.
      auto *lista = qobject_cast<QComboBox *>(alvo);
      if (!lista || lista != ListaDoTexto(alvo) || lista->contextMenuPolicy() != Qt::DefaultContextMenu)
        return false;
      Menu(lista, static_cast<QContextMenuEvent *>(e)->globalPos());
      return true;
    }
    case QEvent::Drop: {
      auto *soltura = static_cast<QDropEvent *>(e);
      auto *texto = qobject_cast<QLineEdit *>(alvo);
      QComboBox *lista = texto ? ListaDoTexto(texto) : nullptr;
      if (!lista || !soltura->mimeData()->hasText())
        return false;
      // The drag's caret stops, as at Qt's own drop.
      QDragLeaveEvent saida;
      QCoreApplication::sendEvent(texto, &saida);
      texto->setCursorPosition(texto->cursorPositionAt(soltura->position().toPoint()));
      const QString antes = texto->text();
      QPointer<QLineEdit> vivo(texto);
      Digita(lista, soltura->mimeData()->text());
      // Taken, as a copy (the program it came from keeps it); refused, not
      // taken at all.
      if (vivo && vivo->text() != antes) {
        soltura->setDropAction(Qt::CopyAction);
        soltura->accept();
      } else {
        soltura->ignore();
      }
      return true;
    }
    default:
      return false;
    }
  }
};

QPointer<Regra> g_regra;

} // namespace

namespace ColagemNaLista {

void instala() { InstalaRegraDaAplicacao(g_regra); }

} // namespace ColagemNaLista
