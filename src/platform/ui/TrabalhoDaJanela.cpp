#include "platform/ui/TrabalhoDaJanela.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/KeyState.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <exception>
#include <utility>
#include <private/qguiapplication_p.h>
#include <private/qshortcutmap_p.h>
#include <qpa/qwindowsysteminterface_p.h>

// Qt's own road for a key: the shortcut it may stand for first (exported by
// Qt's GUI library for the test library's keys, which go the same way).
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject *o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString &text, bool autorep, ushort count);

namespace {
struct Trabalho {
  QPointer<QWidget> janela;
  const QWidget *chave = nullptr;             // the window, also once it is gone
  bool ativacaoGuardada = false;              // the window was activated during the job
  const QEvent *ativacaoEntregue = nullptr;   // the one given to it at the end
  QPointer<QWidget> foco;                     // where the window's focus was last during the job
  QPointer<QWidget> pressionado;               // the widget whose press began the job
  Qt::MouseButton botao = Qt::NoButton;
  // A click made meanwhile on another control was dropped: what is typed
  // after it was meant for that control, not for the field the user left.
  bool teclasSemDestino = false;
  // A box or form the job showed was answered and closed: what is typed
  // after it is meant for the window the job opens next, if it opens one.
  bool respondida = false;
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

// What the user did to a window during its job and is given after it: the
// release of a press the window took, and keys.
struct Adiada {
  const QWidget *janela = nullptr; // the window whose job it waits for
  QEvent::Type tipo = QEvent::None;
  QPointer<QWidget> receptor; // a release: the widget that took the press
  // A key.
  int tecla = 0;
  Qt::KeyboardModifiers modificadores;
  QString texto;
  bool repeticao = false;
  quint16 contagem = 1;
  quint32 codigo = 0, virtual_ = 0, modificadoresNativos = 0;
  quint64 momento = 0;
  quint64 escVistos = 0; // how often a job had taken the Esc when this key came
  bool aposResposta = false; // typed after the job's box was answered
  // A release.
  QPointF global;
  Qt::MouseButton botao = Qt::NoButton;
  Qt::MouseButtons botoes;
};
QList<Adiada> &adiadas() {
  static QList<Adiada> lista;
  return lista;
}

// The mouse buttons whose press a window took (the release completes the
// click, after the job if one runs) or refused (the release goes too).
Qt::MouseButtons pressoesEntregues;
Qt::MouseButtons pressoesRecusadas;

// The input given again after a job: the user's, though sent by the program.
const QEvent *reentregue = nullptr;

bool Espontaneo(const QEvent *e) { return e->spontaneous() || e == reentregue; }

// What the user does to a window. A shortcut is the user's whatever sent it
// (the shortcut map sends it on a key); a drop is always the user's.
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
    return Espontaneo(e);
  case QEvent::Shortcut:
  case QEvent::DragEnter:
  case QEvent::DragMove:
  case QEvent::Drop:
    return true;
  default:
    return false;
  }
}

bool EhPopup(const QWidget *w) { return w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip; }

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

// The window whose job an event of `janela` makes: a menu, list or other
// popup works for the window that opened it.
QWidget *DonaDe(QWidget *janela) {
  while (janela && EhPopup(janela)) {
    QWidget *pai = janela->parentWidget();
    if (!pai) {
      QWidget *ativa = QApplication::activeWindow();
      return ativa && !EhPopup(ativa) ? ativa : nullptr;
    }
    janela = pai->window();
  }
  return janela;
}

// The widget a press gives the focus to, as the application's own delivery
// chooses it: the first one up from the widget pressed that takes the focus
// by a click, unless one on the way has it already.
QWidget *AlvoDoClique(QWidget *w, QPoint pos) {
  const auto tomaClique = [](QWidget *x) {
    QWidget *f = x;
    while (f->focusProxy())
      f = f->focusProxy();
    return (x->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus &&
           (f == x || (f->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus);
  };
  while (w) {
    if (w->isEnabled() && w->rect().contains(pos) && tomaClique(w))
      return w;
    if (w->isWindow())
      return nullptr;
    QWidget *f = w->focusProxy() ? w->focusProxy() : w;
    if (f->hasFocus())
      return nullptr;
    pos += w->pos();
    w = w->parentWidget();
  }
  return nullptr;
}

QWidget *FocoFinal(QWidget *w) {
  while (w && w->focusProxy())
    w = w->focusProxy();
  return w;
}

// A control that takes what is typed as text: the only place keys typed
// ahead may land (a button, a box, a list or a check box would act on them).
bool RecebeTexto(const QWidget *w) {
  if (const auto *l = qobject_cast<const QLineEdit *>(w))
    return !l->isReadOnly();
  if (const auto *n = qobject_cast<const QAbstractSpinBox *>(w))
    return !n->isReadOnly();
  if (const auto *c = qobject_cast<const QComboBox *>(w))
    return c->isEditable();
  if (const auto *t = qobject_cast<const QTextEdit *>(w))
    return !t->isReadOnly();
  if (const auto *t = qobject_cast<const QPlainTextEdit *>(w))
    return !t->isReadOnly();
  return false;
}

// What the user typed and cannot be placed is dropped, with the platform's
// short beep (once for a burst of keys).
void Bipa() {
  static QElapsedTimer ultimo;
  if (!ultimo.isValid() || ultimo.elapsed() > 300) {
    QApplication::beep();
    ultimo.start();
  }
}

void DescartaTecla(QObject *receptor, QEvent *e) {
  KeyState::observa(receptor, e);
  if (e->type() == QEvent::KeyPress)
    Bipa();
  e->accept();
}

// The notice of a refused close, while it is open. Held as a widget: it is
// looked at also while it is being destroyed (its hiding changes the
// activation), when it is a message box no longer.
QPointer<QWidget> aviso;
// The window whose close it refused.
QPointer<QWidget> janelaDoAviso;

// The notice stands over what the user sees in front: the window whose close
// it refused, or the box or form the job showed over it (`saindo`, a modal
// window going away, excepted). Made a window of the modal one, it is neither
// blocked by it (a click on its OK would go nowhere until the box is
// answered) nor stacked under it by the window manager, which keeps a window
// above the one it belongs to. It is raised and asks for the keyboard (a
// window manager may leave the keyboard with the box the user answers).
void PoeAviso(const QWidget *saindo = nullptr) {
  if (!aviso)
    return;
  QWidget *sobre = QApplication::activeModalWidget();
  if (!sobre || sobre == saindo || sobre == aviso || !sobre->isVisible())
    sobre = janelaDoAviso;
  if (!sobre || sobre == saindo) {
    aviso->close();
    return;
  }
  if (aviso->parentWidget() != sobre) {
    aviso->setParent(sobre, aviso->windowFlags());
    aviso->show();
  }
  aviso->raise();
  aviso->activateWindow();
}

// The notice comes in front (and takes the keyboard) once the activations
// and showings under way are over, and once the box it goes over is on the
// screen: made a window of a box the window manager has not shown yet, it
// was stacked under the box when the box came.
// (Looked for every 20 ms, for a second at most.)
void TrazAvisoAFrente(int tentativa = 0) {
  QTimer::singleShot(tentativa == 0 ? 0 : 20, aviso, [tentativa] {
    if (!aviso || !aviso->isVisible())
      return;
    QWidget *sobre = QApplication::activeModalWidget();
    const bool naTela = !sobre || sobre == aviso || !sobre->windowHandle() || sobre->windowHandle()->isExposed();
    if (!naTela && tentativa < 50) {
      TrazAvisoAFrente(tentativa + 1);
      return;
    }
    PoeAviso();
  });
}

void AvisaFechamentoRecusado(QWidget *janela) {
  // A box of its own, not in the way of the job: it is seen, and answered
  // when the user likes.
  if (aviso) {
    PoeAviso();
    return;
  }
  auto *caixa = new QMessageBox(QMessageBox::Information, Dialogs::applicationTitle(),
                                TrabalhoDaJanela::AvisoDeFechamento(), QMessageBox::Ok, janela);
  aviso = caixa;
  janelaDoAviso = janela;
  aviso->setObjectName(QStringLiteral("AvisoDeFechamento"));
  // One line, as the program's boxes keep their lines.
  if (auto *texto = aviso->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
    texto->setMinimumWidth(texto->fontMetrics().horizontalAdvance(TrabalhoDaJanela::AvisoDeFechamento()) + 8);
  aviso->setAttribute(Qt::WA_DeleteOnClose);
  aviso->setWindowModality(Qt::NonModal);
  aviso->show();
  PoeAviso();
}

bool Recusa(QObject *receptor, QEvent *e, QWidget *janela) {
  switch (e->type()) {
  case QEvent::Close:
    e->ignore();
    AvisaFechamentoRecusado(janela);
    return true;
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonDblClick: {
    auto *m = static_cast<QMouseEvent *>(e);
    pressoesRecusadas |= m->button();
    // A click on another control than the one with the focus: the keys typed
    // after it were meant for that control.
    if (receptor->isWidgetType())
      if (QWidget *alvo = AlvoDoClique(static_cast<QWidget *>(receptor), m->position().toPoint()))
        if (FocoFinal(alvo) != janela->focusWidget())
          if (Trabalho *t = TrabalhoDe(janela))
            t->teclasSemDestino = true;
    e->accept();
    return true;
  }
  case QEvent::DragEnter:
  case QEvent::DragMove:
  case QEvent::Drop:
    e->ignore();
    return true;
  default:
    (void)receptor;
    e->accept();
    return true;
  }
}

// A key or a release kept for the end of the window's job.
void Adia(QObject *receptor, QEvent *e, const QWidget *janela) {
  Adiada a;
  a.janela = janela;
  a.tipo = e->type();
  if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
    KeyState::observa(receptor, e);
    const auto *k = static_cast<const QKeyEvent *>(e);
    a.tecla = k->key();
    a.modificadores = k->modifiers();
    a.texto = k->text();
    a.repeticao = k->isAutoRepeat();
    a.contagem = k->count();
    a.codigo = k->nativeScanCode();
    a.virtual_ = k->nativeVirtualKey();
    a.modificadoresNativos = k->nativeModifiers();
    a.momento = k->timestamp();
    a.escVistos = KeyState::vezesTomada(Qt::Key_Escape);
    if (const Trabalho *t = TrabalhoDe(janela))
      a.aposResposta = t->respondida;
  } else {
    const auto *m = static_cast<const QMouseEvent *>(e);
    a.receptor = static_cast<QWidget *>(receptor);
    a.global = m->globalPosition();
    a.botao = m->button();
    a.botoes = m->buttons();
    a.modificadores = m->modifiers();
  }
  adiadas().append(a);
  e->accept();
}

// Gives one kept input, as the user made it, to where it goes now: a release
// to the widget that took its press, a key to the focus (or to `destino`, the
// focus of a window that has not the keyboard yet).
void Reentrega(const Adiada &a, bool &escTomado, QWidget *destino = nullptr) {
  if (a.tipo == QEvent::MouseButtonRelease) {
    QWidget *w = a.receptor;
    if (!w)
      return;
    QMouseEvent soltura(QEvent::MouseButtonRelease, w->mapFromGlobal(a.global), w->window()->mapFromGlobal(a.global),
                        a.global, a.botao, a.botoes, a.modificadores);
    reentregue = &soltura;
    QCoreApplication::sendEvent(w, &soltura);
    reentregue = nullptr;
    return;
  }
  // An Esc the job took as its cancel has done its work.
  if (a.tecla == Qt::Key_Escape) {
    if (a.tipo == QEvent::KeyPress)
      escTomado = KeyState::vezesTomada(Qt::Key_Escape) > a.escVistos;
    if (escTomado)
      return;
  }
  QWidget *alvo = destino ? destino : QApplication::focusWidget();
  if (!alvo)
    alvo = QApplication::activeWindow();
  if (!alvo)
    return;
  // Typed ahead, a key goes on into a field that takes text. An Esc the job
  // never took leaves the window as it would have.
  const bool esc = a.tecla == Qt::Key_Escape;
  if (!esc && !RecebeTexto(alvo)) {
    if (a.tipo == QEvent::KeyPress)
      Bipa();
    return;
  }
  if (a.tipo == QEvent::KeyPress) {
    const bool comSentidoNoCampo =
        esc || a.tecla == Qt::Key_Return || a.tecla == Qt::Key_Enter || a.tecla == Qt::Key_Tab ||
        a.tecla == Qt::Key_Backtab;
    if (comSentidoNoCampo) {
      // Return confirms, Tab moves on, Esc leaves, as they do there.
      if (qt_sendShortcutOverrideEvent(alvo, ulong(a.momento), a.tecla, a.modificadores, a.texto, a.repeticao,
                                       a.contagem))
        return;
    } else {
      // A shortcut or a button's mnemonic typed during a job is never run
      // later: only a key the field takes as its own goes on.
      QKeyEvent sobre(QEvent::ShortcutOverride, a.tecla, a.modificadores, a.codigo, a.virtual_,
                      a.modificadoresNativos, a.texto, a.repeticao, a.contagem);
      sobre.setTimestamp(a.momento);
      sobre.ignore();
      QCoreApplication::sendEvent(alvo, &sobre);
      const QKeySequence sequencia(QKeyCombination(a.modificadores & ~Qt::KeypadModifier, Qt::Key(a.tecla)));
      if (!sobre.isAccepted() &&
          QGuiApplicationPrivate::instance()->shortcutMap.hasShortcutForKeySequence(sequencia)) {
        Bipa();
        return;
      }
    }
  }
  QKeyEvent tecla(a.tipo, a.tecla, a.modificadores, a.codigo, a.virtual_, a.modificadoresNativos, a.texto, a.repeticao,
                  a.contagem);
  tecla.setTimestamp(a.momento);
  reentregue = &tecla;
  QCoreApplication::sendEvent(alvo, &tecla);
  reentregue = nullptr;
}

// What the window's job kept, in order. An input that starts a new job of
// the window leaves the rest to that job's end.
void ReentregaAdiadas(const QWidget *janela) {
  bool escTomado = false;
  for (;;) {
    for (const Trabalho &t : trabalhos())
      if (t.chave == janela)
        return;
    qsizetype i = 0;
    while (i < adiadas().size() && adiadas()[i].janela != janela)
      ++i;
    if (i == adiadas().size())
      return;
    const Adiada a = adiadas().takeAt(i);
    try {
      Reentrega(a, escTomado);
    } catch (...) {
      // The rest is dropped with the failure: typed on, it would land on
      // whatever the failure's box left.
      for (qsizetype j = adiadas().size() - 1; j >= 0; --j)
        if (adiadas()[j].janela == janela)
          adiadas().removeAt(j);
      throw;
    }
  }
}

// The end of a job: what the user did while it waited and was held back
// comes now, still kept or refused; an activation it kept is given to the
// window; then the window is the user's again and what was kept is given.
struct FimDoTrabalho {
  QElapsedTimer relogio;
  FimDoTrabalho() { relogio.start(); }
  FimDoTrabalho(const FimDoTrabalho &) = delete;
  FimDoTrabalho &operator=(const FimDoTrabalho &) = delete;
  ~FimDoTrabalho() {
    const bool falhou = std::uncaught_exceptions() > 0;
    if (!falhou && relogio.elapsed() >= 50) {
      try {
        QCoreApplication::processEvents();
      } catch (...) {
        handleApplicationException(std::current_exception());
      }
    }
    // Jobs end innermost first: this one is the last.
    const qsizetype este = trabalhos().size() - 1;
    const Trabalho t = trabalhos()[este];
    const QPointer<QWidget> janela = t.janela;
    if (t.ativacaoGuardada && janela && janela->isVisible() && janela->isActiveWindow()) {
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
    // The notice of a close refused meanwhile stays in front of its window,
    // whatever boxes the job showed over it.
    if (aviso && aviso->isVisible() && janelaDoAviso == janela)
      TrazAvisoAFrente();
    // A window that set itself aside while it worked has its focus back
    // where it was, for the keys typed meanwhile.
    if (janela && janela->isVisible() && janela->isActiveWindow() && !QApplication::focusWidget() && t.foco &&
        t.foco->window() == janela && t.foco->isVisible() && t.foco->isEnabled())
      t.foco->setFocus(Qt::OtherFocusReason);
    // The release of the press that began the job was taken by a box the job
    // showed (the window was blocked when it came): the button is not left
    // drawn pressed.
    auto *botao = qobject_cast<QAbstractButton *>(t.pressionado.data());
    if (botao && botao->isDown() && !(QGuiApplication::mouseButtons() & t.botao)) {
      bool soltura = false;
      for (const Adiada &a : adiadas())
        soltura = soltura || (a.janela == t.chave && a.tipo == QEvent::MouseButtonRelease && a.botao == t.botao);
      if (!soltura) {
        botao->setDown(false);
        pressoesEntregues &= ~t.botao;
      }
    }
    if (falhou) {
      for (qsizetype j = adiadas().size() - 1; j >= 0; --j)
        if (adiadas()[j].janela == t.chave)
          adiadas().removeAt(j);
      return;
    }
    try {
      ReentregaAdiadas(t.chave);
    } catch (...) {
      handleApplicationException(std::current_exception());
    }
  }
};

// The press that begins a job. When it gives the focus to its widget, the
// field left does its leaving work first; the press is the widget's only if
// the focus got there (the field may refuse, or a box take it).
bool EntregaPressao(QWidget *w, QMouseEvent *e, const std::function<bool()> &entrega) {
  const Qt::MouseButton botao = e->button();
  pressoesEntregues |= botao;
  pressoesRecusadas &= ~botao;
  trabalhos().last().pressionado = w;
  trabalhos().last().botao = botao;
  if (QWidget *alvo = AlvoDoClique(w, e->position().toPoint())) {
    // The window's focus: its window may not be the active one yet (the
    // window system activates it on its own time).
    QWidget *final = FocoFinal(alvo);
    const QPointer<QWidget> janela = w->window();
    if (janela->focusWidget() != final) {
      const QPointer<QWidget> pressionado = w;
      alvo->setFocus(Qt::MouseFocusReason);
      if (!pressionado || !janela || janela->focusWidget() != final || !pressionado->isVisible() ||
          !pressionado->isEnabled()) {
        // Not the widget's: neither is its release, if it came meanwhile.
        trabalhos().last().pressionado = nullptr;
        pressoesEntregues &= ~botao;
        bool soltou = false;
        const QWidget *chave = trabalhos().last().chave;
        for (qsizetype j = adiadas().size() - 1; j >= 0; --j)
          if (adiadas()[j].janela == chave && adiadas()[j].tipo == QEvent::MouseButtonRelease &&
              adiadas()[j].botao == botao) {
            adiadas().removeAt(j);
            soltou = true;
          }
        if (!soltou)
          pressoesRecusadas |= botao;
        e->accept();
        return true;
      }
    }
  }
  return entrega();
}
// The window a job opened right after one of its boxes was answered, while
// it has not the keyboard yet, and the keys typed for it since the answer.
QPointer<QWidget> janelaSeguinte;
QList<Adiada> &teclasDaSeguinte() {
  static QList<Adiada> lista;
  return lista;
}

// Before a box or form shown during a job blocks the windows: what the user
// did and the job's waits held back is let in while the window still takes
// it, and sorted by the rules (a close from the title bar is refused with its
// notice; the window system would drop it once the window is blocked). The
// keys typed before the box were typed for a road that no longer holds: they
// are given neither to the box nor to whatever has the focus after it. Those
// typed after the job's last box was answered are the user's for what comes
// next: they are kept for the window now showing (DepoisDaExibicao).
void AntesDoBloqueio(QWidget *seguinte) {
  static bool dentro = false;
  if (dentro)
    return;
  dentro = true;
  try {
    QCoreApplication::processEvents();
  } catch (...) {
    dentro = false;
    throw;
  }
  dentro = false;
  bool perdidas = false;
  QList<Adiada> aposResposta;
  for (qsizetype j = 0; j < adiadas().size();) {
    const Adiada &a = adiadas()[j];
    if (a.tipo != QEvent::KeyPress && a.tipo != QEvent::KeyRelease) {
      ++j;
      continue;
    }
    if (a.aposResposta)
      aposResposta.append(a);
    else
      perdidas = perdidas || a.tipo == QEvent::KeyPress;
    adiadas().removeAt(j);
  }
  // The answer is used up by the window that follows it.
  bool respondida = false;
  for (Trabalho &t : trabalhos())
    respondida = std::exchange(t.respondida, false) || respondida;
  if (respondida) {
    janelaSeguinte = seguinte;
    teclasDaSeguinte() = aposResposta;
  }
  if (perdidas)
    Bipa();
}

// The window that opened right after an answer is shown (its own showing
// work has put its focus where typing begins): the keys typed for it so far
// go there, in order, first thing once it runs (a Return among them may
// close it). They land only in a field that takes text; a box of buttons
// alone is never answered by keys typed before it was seen, so such a window
// takes none of them, nor those typed until it is on the screen.
void DepoisDaExibicao(QWidget *janela) {
  if (janela != janelaSeguinte)
    return;
  const QList<Adiada> teclas = std::exchange(teclasDaSeguinte(), {});
  QWidget *foco = janela->focusWidget();
  if (!foco || !RecebeTexto(foco)) {
    janelaSeguinte = nullptr;
    for (const Adiada &a : teclas)
      if (a.tipo == QEvent::KeyPress) {
        Bipa();
        break;
      }
    return;
  }
  if (teclas.isEmpty())
    return;
  const QPointer<QWidget> destino = janela;
  QMetaObject::invokeMethod(
      janela,
      [destino, teclas] {
        bool escTomado = false;
        for (const Adiada &a : teclas) {
          if (!destino || !destino->isVisible())
            return;
          Reentrega(a, escTomado, destino->focusWidget() ? destino->focusWidget() : destino.data());
        }
      },
      Qt::QueuedConnection);
}

// The window a modal window made without an owner was shown from.
constexpr const char *kMostradaDe = "vokeMostradaDe";

// A modal box or form the user closes (a click or key into it) gives the
// keyboard back to the window it was shown over. The window manager is left
// to do it, and does, except when the activation it last had asked for was of
// a window closing meanwhile (a box answered just before its form closes):
// then no window of the program has the keyboard, and the user's next keys go
// nowhere.
void DevolveOTeclado(const QWidget *modal, QWidget *dono) {
  if (!TrabalhoDe(modal))
    return;
  const QPointer<QWidget> janela = dono;
  QTimer::singleShot(150, janela, [janela] {
    if (janela && janela->isVisible() && janela->isEnabled() && !QApplication::activeWindow() &&
        !QApplication::activeModalWidget() && !QApplication::activePopupWidget())
      janela->activateWindow();
  });
}

// Keys the window system sends to a window a modal box or form blocks (the
// window manager gives the keyboard to a new window on its own time) are the
// box's once it is on the screen: the user types into what they see. Before
// it shows they would be typed into nothing the user sees, and are dropped,
// as the window system's delivery does.
// Likewise, the keyboard the window manager gives to a window a modal box or
// form blocks (a parentless dialog closed, and the window manager chose the
// window behind the form) is asked for the box: a close from the keyboard
// (Alt+F4) would go to the blocked window and be dropped.
// Keys sent to a window that has closed meanwhile (a box answered by a key,
// the window system not yet told where the keyboard went) are the window's
// it was shown over, the one the user sees.
// The window that opened right after an answer takes the keys typed for it
// also before it is on the screen: the user typed them for it.
class KeysToTheBlockingWindow : public QWindowSystemEventHandler {
 public:
  bool sendEvent(QWindowSystemInterfacePrivate::WindowSystemEvent *e) override {
    QWindow *bloqueadora = nullptr;
    const auto bloqueada = [&bloqueadora](QWindow *w) {
      if (!w || !QGuiApplicationPrivate::instance()->isWindowBlocked(w, &bloqueadora) || !bloqueadora)
        return false;
      const QWidget *seguinte = janelaSeguinte;
      return bloqueadora->isExposed() || (seguinte && seguinte->windowHandle() == bloqueadora);
    };
    if (e->type == QWindowSystemInterfacePrivate::Key) {
      auto *k = static_cast<QWindowSystemInterfacePrivate::KeyEvent *>(e);
      QWindow *w = k->window;
      while (w && !w->isVisible() && w->transientParent())
        w = w->transientParent();
      if (w && w != k->window && w->isVisible())
        k->window = w;
      if (bloqueada(k->window))
        k->window = bloqueadora;
    } else if (e->type == QWindowSystemInterfacePrivate::ActivatedWindow) {
      auto *a = static_cast<QWindowSystemInterfacePrivate::ActivatedWindowEvent *>(e);
      if (bloqueada(a->activated)) {
        const QPointer<QWindow> caixa = bloqueadora;
        const bool r = QWindowSystemEventHandler::sendEvent(e);
        if (caixa)
          caixa->requestActivate();
        return r;
      }
    }
    return QWindowSystemEventHandler::sendEvent(e);
  }
};
} // namespace

namespace TrabalhoDaJanela {

QString AvisoDeFechamento() {
  return QStringLiteral("Aguarde o término da operação em andamento para fechar esta janela...");
}

bool EmCurso(const QWidget *janela) { return janela && TrabalhoDe(janela); }

void instala() {
  static KeysToTheBlockingWindow handler;
  static bool instalado = false;
  if (!instalado) {
    QWindowSystemInterfacePrivate::installWindowSystemEventHandler(&handler);
    instalado = true;
  }
}

bool Entrega(QObject *receiver, QEvent *event, const std::function<bool()> &entrega) {
  QWidget *janela = nullptr;
  // A box or form shown (by the job or anyone) blocks the notice of a
  // refused close: the notice goes over it once it is on the screen.
  if (event->type() == QEvent::WindowBlocked && aviso && receiver == aviso)
    TrazAvisoAFrente();
  if (event->type() == QEvent::Hide && receiver->isWidgetType()) {
    auto *w = static_cast<QWidget *>(receiver);
    if (w->isWindow() && w->isModal()) {
      if (w == janelaSeguinte) {
        janelaSeguinte = nullptr;
        teclasDaSeguinte().clear();
      }
      // Answered: what is typed from now on is meant for what the job that
      // showed it does next (the innermost job of another window).
      for (qsizetype i = trabalhos().size() - 1; i >= 0; --i)
        if (trabalhos()[i].chave != w) {
          trabalhos()[i].respondida = true;
          break;
        }
      // The notice of a refused close shown over it goes back over what is
      // in front after it.
      if (aviso && aviso->parentWidget() == w && aviso->isVisible())
        PoeAviso(w);
      // A window made without an owner gives it back to the window it was
      // shown from.
      QWidget *dono = w->parentWidget() ? w->parentWidget()->window()
                                        : qobject_cast<QWidget *>(w->property(kMostradaDe).value<QObject *>());
      if (dono)
        DevolveOTeclado(w, dono);
    }
    return entrega();
  }
  if (event->type() == QEvent::Show && receiver->isWidgetType()) {
    auto *w = static_cast<QWidget *>(receiver);
    if (w->isWindow() && w->isModal()) {
      if (!w->parentWidget()) {
        QWidget *de = QApplication::activeWindow();
        w->setProperty(kMostradaDe, QVariant::fromValue<QObject *>(de && de != w ? de : nullptr));
      }
      if (!trabalhos().isEmpty())
        AntesDoBloqueio(w);
      const QPointer<QWidget> exibida = w;
      const bool r = entrega();
      if (exibida)
        DepoisDaExibicao(exibida);
      return r;
    }
    return entrega();
  }
  if (event->type() == QEvent::ActivationChange && receiver->isWidgetType() &&
      static_cast<QWidget *>(receiver)->isWindow()) {
    // The window's reading on activation is a job of its own; the window
    // activated again during a job gets its activation when the job ends.
    // Its deactivation is its own at once.
    janela = static_cast<QWidget *>(receiver);
    if (Trabalho *t = TrabalhoDe(janela)) {
      if (t->ativacaoEntregue == event || !janela->isActiveWindow())
        return entrega();
      t->ativacaoGuardada = !t->ativacaoEntregue;
      // The notice of a close refused meanwhile belongs to its window: in
      // front of it whenever the window comes to the front.
      if (aviso && aviso->isVisible() && janelaDoAviso == janela)
        TrazAvisoAFrente();
      return true;
    }
  } else {
    if (event->type() == QEvent::FocusIn && receiver->isWidgetType())
      if (Trabalho *t = TrabalhoDe(static_cast<QWidget *>(receiver)->window()))
        t->foco = static_cast<QWidget *>(receiver);
    if (event->type() == QEvent::ShortcutOverride && Espontaneo(event) && receiver->isWidgetType()) {
      // A key typed into a window at work is kept for its end: it stands
      // for no shortcut now.
      QWidget *propria = static_cast<QWidget *>(receiver)->window();
      if (!EhPopup(propria) && TrabalhoDe(propria)) {
        event->accept();
        return true;
      }
    }
    if (!DoUsuario(event))
      return entrega();
    QWidget *propria = JanelaDoEvento(receiver, event);
    if (!propria)
      return entrega();
    const bool popup = EhPopup(propria);
    janela = popup ? DonaDe(propria) : propria;
    const auto tipo = event->type();
    if (tipo == QEvent::MouseButtonRelease) {
      const Qt::MouseButton botao = static_cast<QMouseEvent *>(event)->button();
      if (pressoesRecusadas & botao) {
        pressoesRecusadas &= ~botao;
        event->accept();
        return true;
      }
      if (!popup && TrabalhoDe(janela) && (pressoesEntregues & botao)) {
        pressoesEntregues &= ~botao;
        Adia(receiver, event, janela);
        return true;
      }
      pressoesEntregues &= ~botao;
    }
    if (!janela)
      return entrega();
    if (TrabalhoDe(janela)) {
      // Menus and lists keep every event of their own.
      if (popup)
        return entrega();
      if (tipo == QEvent::KeyPress || tipo == QEvent::KeyRelease) {
        if (TrabalhoDe(janela)->teclasSemDestino)
          DescartaTecla(receiver, event);
        else
          Adia(receiver, event, janela);
        return true;
      }
      return Recusa(receiver, event, janela);
    }
  }
  Trabalho novo;
  novo.janela = janela;
  novo.chave = janela;
  novo.foco = janela->focusWidget();
  trabalhos().append(novo);
  const FimDoTrabalho fim;
  if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) &&
      receiver->isWidgetType() && !EhPopup(static_cast<QWidget *>(receiver)->window()))
    return EntregaPressao(static_cast<QWidget *>(receiver), static_cast<QMouseEvent *>(event), entrega);
  if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
    pressoesEntregues |= static_cast<QMouseEvent *>(event)->button();
    pressoesRecusadas &= ~static_cast<QMouseEvent *>(event)->button();
  }
  return entrega();
}

} // namespace TrabalhoDaJanela
