#include "support/EventosDoSistema.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMimeData>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformdrag.h>
#include <qpa/qwindowsysteminterface.h>

namespace {
using Fila = QWindowSystemInterface::AsynchronousDelivery;

QPoint Centro(QWidget *w, QPoint pos) { return pos == QPoint(-1, -1) ? w->rect().center() : pos; }

void Mouse(QWidget *w, QPoint pos, QEvent::Type tipo, Qt::MouseButtons estado, Qt::MouseButton botao) {
  QWidget *janela = w->window();
  QWindow *nativa = janela->windowHandle();
  const QPoint p = Centro(w, pos);
  QWindowSystemInterface::handleMouseEvent<Fila>(nativa, QPointF(w->mapTo(janela, p)), QPointF(w->mapToGlobal(p)),
                                                 estado, botao, tipo);
}

int TeclaDe(QChar c) {
  if (c == u'\r')
    return Qt::Key_Return;
  if (c == u'\t')
    return Qt::Key_Tab;
  if (c.isDigit())
    return Qt::Key_0 + c.digitValue();
  if (c.isLetter() && c.unicode() < 128)
    return Qt::Key_A + (c.toUpper().unicode() - 'A');
  return c.unicode();
}
} // namespace

namespace EventosDoSistema {

void Pressiona(QWidget *w, QPoint pos, Qt::MouseButton botao) {
  Mouse(w, pos, QEvent::MouseButtonPress, botao, botao);
}
void Solta(QWidget *w, QPoint pos, Qt::MouseButton botao) {
  Mouse(w, pos, QEvent::MouseButtonRelease, Qt::NoButton, botao);
}
void Clica(QWidget *w, QPoint pos, Qt::MouseButton botao) {
  Pressiona(w, pos, botao);
  Solta(w, pos, botao);
}

bool SoltaTexto(QWidget *w, const QString &texto, QPoint pos) {
  QWidget *janela = w->window();
  QWindow *nativa = janela->windowHandle();
  const QPoint p = w->mapTo(janela, Centro(w, pos));
  QMimeData dados;
  dados.setText(texto);
  const Qt::DropActions acoes = Qt::CopyAction | Qt::MoveAction;
  QWindowSystemInterface::handleDrag(nativa, &dados, p, acoes, Qt::LeftButton, Qt::NoModifier);
  return QWindowSystemInterface::handleDrop(nativa, &dados, p, acoes, Qt::LeftButton, Qt::NoModifier).isAccepted();
}

void Roda(QWidget *w, int passos) {
  QWidget *janela = w->window();
  const QPoint p = w->rect().center();
  QWindowSystemInterface::handleWheelEvent(janela->windowHandle(), QPointF(w->mapTo(janela, p)),
                                                 QPointF(w->mapToGlobal(p)), QPoint(), QPoint(0, 120 * passos));
}

void Tecla(int tecla, Qt::KeyboardModifiers mods, const QString &texto) {
  QWindow *foco = QGuiApplication::focusWindow();
  QWindowSystemInterface::handleKeyEvent<Fila>(foco, QEvent::KeyPress, tecla, mods, texto);
  QWindowSystemInterface::handleKeyEvent<Fila>(foco, QEvent::KeyRelease, tecla, mods, texto);
}

void Digita(const QString &texto) {
  for (const QChar c : texto) {
    const bool controle = c == u'\r' || c == u'\t';
    const Qt::KeyboardModifiers mods = c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
    Tecla(TeclaDe(c), mods, controle ? QString() : QString(c));
  }
}

void DigitaAos(const QString &texto, int intervaloMs) {
  auto *relogio = new QTimer(QCoreApplication::instance());
  relogio->setInterval(intervaloMs);
  auto resto = std::make_shared<QString>(texto);
  QObject::connect(relogio, &QTimer::timeout, relogio, [relogio, resto] {
    if (resto->isEmpty()) {
      relogio->deleteLater();
      return;
    }
    Digita(resto->left(1));
    resto->remove(0, 1);
  });
  relogio->start();
}

bool Fecha(QWidget *janela) {
  return QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
      janela->window()->windowHandle());
}

void FechaNaFila(QWidget *janela) { QWindowSystemInterface::handleCloseEvent<Fila>(janela->window()->windowHandle()); }

void AtivaNaFila(QWidget *janela) {
  QWindowSystemInterface::handleWindowActivated<Fila>(janela->window()->windowHandle(), Qt::ActiveWindowFocusReason);
}

void DigitaNaJanela(QWidget *janela, const QString &texto) {
  for (const QChar c : texto) {
    const Qt::KeyboardModifiers mods = c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
    for (const auto tipo : {QEvent::KeyPress, QEvent::KeyRelease})
      QWindowSystemInterface::handleKeyEvent<Fila>(janela->window()->windowHandle(), tipo, TeclaDe(c), mods,
                                                   QString(c));
  }
}

void Espera(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QWindowSystemInterface::flushWindowSystemEvents();
  }
}

} // namespace EventosDoSistema
