#include "SegundoClique.h"
#include "platform/ui/RegraDaAplicacao.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QStyleHints>
#include <QWindow>

namespace {

class Regra : public QObject {
 public:
  using QObject::QObject;

 protected:
  // Seen as the window system gives it, on its way to a window.
  bool eventFilter(QObject *alvo, QEvent *e) override {
    if (!alvo->isWindowType())
      return false;
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
      const auto *m = static_cast<const QMouseEvent *>(e);
      auto *janela = static_cast<QWindow *>(alvo);
      const bool segundo = temPrimeiro_ && (!primeira_ || !primeira_->isVisible()) && janela != primeira_ &&
                           m->button() == botao_ && m->timestamp() - momento_ < ulong(intervalo()) &&
                           (m->globalPosition() - lugar_).manhattanLength() <= distancia();
      // The next press starts a double click of its own.
      temPrimeiro_ = !segundo;
      primeira_ = janela;
      momento_ = m->timestamp();
      lugar_ = m->globalPosition();
      botao_ = m->button();
      if (segundo)
        engolido_ = m->button();
      return segundo;
    }
    case QEvent::MouseButtonDblClick:
      return engolido_ != Qt::NoButton;
    case QEvent::MouseButtonRelease:
      if (engolido_ == Qt::NoButton || static_cast<const QMouseEvent *>(e)->button() != engolido_)
        return false;
      engolido_ = Qt::NoButton;
      return true;
    default:
      return false;
    }
  }

 private:
  static int intervalo() { return QGuiApplication::styleHints()->mouseDoubleClickInterval(); }
  static qreal distancia() {
    const int d = QGuiApplication::styleHints()->mouseDoubleClickDistance();
    return d > 0 ? d : 5;
  }

  // The press before: its window, when and where, which button.
  bool temPrimeiro_ = false;
  QPointer<QWindow> primeira_;
  ulong momento_ = 0;
  QPointF lugar_;
  Qt::MouseButton botao_ = Qt::NoButton;
  // The button of a second click dropped, until its release.
  Qt::MouseButton engolido_ = Qt::NoButton;
};

QPointer<Regra> g_regra;

} // namespace

namespace SegundoClique {

void instala() { InstalaRegraDaAplicacao(g_regra); }

} // namespace SegundoClique
