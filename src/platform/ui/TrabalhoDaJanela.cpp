#include "platform/ui/TrabalhoDaJanela.h"

#include "platform/ui/ErrorHandler.h"
#include "platform/ui/KeyState.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QToolTip>
#include <QWidget>
#include <exception>

namespace {
struct Trabalho {
  QPointer<QWidget> janela;
  bool ativacaoGuardada = false;              // the window was activated during the job
  const QEvent *ativacaoEntregue = nullptr; // the one given to it at the end
};
// The jobs under way, the innermost last.
QList<Trabalho> &trabalhos() {
  static QList<Trabalho> lista;
  return lista;
}

Trabalho *TrabalhoDe(const QWidget *janela) {
  for (Trabalho &t : trabalhos())
    if (t.janela == janela)
      return &t;
  return nullptr;
}

// What the user does to a window. A shortcut is the user's whatever sent it
// (the shortcut map sends it on a key).
bool DoUsuario(const QEvent *e) {
  switch (e->type()) {
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonRelease:
  case QEvent::MouseButtonDblClick:
  case QEvent::KeyPress:
  case QEvent::KeyRelease:
  case QEvent::Wheel:
  case QEvent::ContextMenu:
  case QEvent::Close:
    return e->spontaneous();
  case QEvent::Shortcut:
    return true;
  default:
    return false;
  }
}

// The window a user's event goes into: the widget's; for a shortcut (sent to
// an action as well), the active window. Events to the platform's windows
// reach the widget in a delivery of their own, which is the one that counts.
QWidget *JanelaDoEvento(QObject *receptor, const QEvent *e) {
  if (receptor->isWidgetType())
    return static_cast<QWidget *>(receptor)->window();
  if (e->type() == QEvent::Shortcut)
    return QApplication::activeWindow();
  return nullptr;
}

bool Recusa(QObject *receptor, QEvent *e, QWidget *janela) {
  switch (e->type()) {
  case QEvent::KeyPress:
  case QEvent::KeyRelease:
    KeyState::observa(receptor, e);
    e->accept();
    return true;
  case QEvent::Close:
    e->ignore();
    QToolTip::showText(janela->mapToGlobal(janela->rect().center()), TrabalhoDaJanela::AvisoDeFechamento(), janela);
    return true;
  default:
    e->accept();
    return true;
  }
}

// The end of a job: what the user did while it waited and was held back
// comes now, still refused; an activation it kept is given to the window;
// then the window is the user's again.
struct FimDoTrabalho {
  QElapsedTimer relogio;
  FimDoTrabalho() { relogio.start(); }
  FimDoTrabalho(const FimDoTrabalho &) = delete;
  FimDoTrabalho &operator=(const FimDoTrabalho &) = delete;
  ~FimDoTrabalho() {
    const bool falhou = std::uncaught_exceptions() > 0;
    if (!falhou && relogio.elapsed() >= 50)
      QCoreApplication::processEvents();
    // Jobs end innermost first: this one is the last.
    const qsizetype este = trabalhos().size() - 1;
    const QPointer<QWidget> janela = trabalhos()[este].janela;
    if (trabalhos()[este].ativacaoGuardada && janela && janela->isVisible() && janela->isActiveWindow()) {
      if (falhou) {
        // Not inside the failure's way out: once it has been told.
        QMetaObject::invokeMethod(
            janela,
            [janela] {
              if (janela && janela->isVisible() && janela->isActiveWindow()) {
                QEvent ativacao(QEvent::ActivationChange);
                QCoreApplication::sendEvent(janela, &ativacao);
              }
            },
            Qt::QueuedConnection);
      } else {
        // Given while the window is still the job's: the user's clicks wait
        // for its reading too. Activations during it are not given again.
        QEvent ativacao(QEvent::ActivationChange);
        trabalhos()[este].ativacaoEntregue = &ativacao;
        try {
          QCoreApplication::sendEvent(janela, &ativacao);
        } catch (...) {
          handleApplicationException(std::current_exception());
        }
      }
    }
    trabalhos().removeLast();
  }
};
} // namespace

namespace TrabalhoDaJanela {

QString AvisoDeFechamento() {
  return QStringLiteral("Aguarde o término da operação em andamento para fechar esta janela...");
}

bool EmCurso(const QWidget *janela) { return janela && TrabalhoDe(janela); }

bool Entrega(QObject *receiver, QEvent *event, const std::function<bool()> &entrega) {
  QWidget *janela = nullptr;
  if (event->type() == QEvent::ActivationChange && receiver->isWidgetType() &&
      static_cast<QWidget *>(receiver)->isWindow()) {
    // The window's reading on activation is a job of its own; the window
    // activated again during a job gets its activation when the job ends.
    janela = static_cast<QWidget *>(receiver);
    if (Trabalho *t = TrabalhoDe(janela)) {
      if (t->ativacaoEntregue == event)
        return entrega();
      t->ativacaoGuardada = !t->ativacaoEntregue;
      return true;
    }
  } else {
    if (!DoUsuario(event))
      return entrega();
    janela = JanelaDoEvento(receiver, event);
    if (!janela)
      return entrega();
    if (TrabalhoDe(janela))
      return Recusa(receiver, event, janela);
  }
  trabalhos().append(Trabalho{janela});
  const FimDoTrabalho fim;
  return entrega();
}

} // namespace TrabalhoDaJanela
