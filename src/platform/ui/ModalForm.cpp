#include "ModalForm.h"

#include "RegraDaAplicacao.h"
#include "ScreenScale.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>
#include <algorithm>

namespace {
std::function<void(QWidget *)> &rescalerSlot() {
  static std::function<void(QWidget *)> r;
  return r;
}
} // namespace

void setFormRescaler(std::function<void(QWidget *)> rescaler) { rescalerSlot() = std::move(rescaler); }

void rescaleForm(QWidget *form) {
  if (rescalerSlot())
    rescalerSlot()(form);
  else
    rescaleWidgets(form, screenHeight());
}

QPoint LugarCentrado(const QRect &sobre, const QSize &tamanho, const QMargins &moldura, const QRect &area) {
  const QSize todo = tamanho + QSize(moldura.left() + moldura.right(), moldura.top() + moldura.bottom());
  int x = sobre.x() + (sobre.width() - todo.width()) / 2;
  int y = sobre.y() + (sobre.height() - todo.height()) / 2;
  // Wholly on the screen; a window larger than it keeps its top-left corner in sight.
  x = std::max(area.x(), std::min(x, area.x() + area.width() - todo.width()));
  y = std::max(area.y(), std::min(y, area.y() + area.height() - todo.height()));
  return QPoint(x + moldura.left(), y + moldura.top());
}

namespace {

bool SemMoldura(const QWidget *w) {
  const Qt::WindowType tipo = w->windowType();
  return (w->windowFlags() & Qt::FramelessWindowHint) || tipo == Qt::Popup || tipo == Qt::ToolTip ||
         tipo == Qt::SplashScreen;
}

// The frame the window manager has given a window; none before it framed it.
// Asked of the window system: the widget's own frame geometry is refreshed
// only when the window moves, and a window placed by its own area is not
// moved by its framing.
QMargins MolduraDoSistema(const QWidget *w) {
  if (!w || !w->isWindow() || SemMoldura(w))
    return {};
  const QWindow *janela = w->windowHandle();
  return janela && janela->handle() ? janela->frameMargins() : QMargins();
}

// A frame another window gets too: a maximized window's borders are gone.
QMargins MolduraConhecida(const QWidget *w) {
  return w && !w->isMaximized() && !w->isFullScreen() ? MolduraDoSistema(w) : QMargins();
}

} // namespace

QMargins MolduraDaJanela(const QWidget *janela, const QWidget *dono) {
  if (janela && SemMoldura(janela))
    return {};
  // The last frame seen: every window of the program gets the same one.
  static QMargins vista;
  for (const QWidget *w : {janela, dono ? dono->window() : static_cast<const QWidget *>(nullptr)}) {
    const QMargins m = MolduraConhecida(w);
    if (!m.isNull())
      return vista = m;
  }
  for (const QWidget *w : QApplication::topLevelWidgets()) {
    const QMargins m = w->isVisible() ? MolduraConhecida(w) : QMargins();
    if (!m.isNull())
      return vista = m;
  }
  return vista;
}

void CentraJanela(QWidget *janela, const QWidget *dono) {
  // A maximized window fills its screen: placing it would undo that.
  if (!janela || !janela->isWindow() || (janela->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
    return;
  if (dono)
    dono = dono->window();
  if (dono && (dono == janela || !dono->isVisible()))
    dono = nullptr;
  const QScreen *tela = dono ? dono->screen() : janela->screen();
  if (!tela)
    tela = QGuiApplication::primaryScreen();
  if (!tela)
    return;
  const QRect area = tela->availableGeometry();
  QMargins doDono;
  if (dono) {
    doDono = MolduraDoSistema(dono);
    if (doDono.isNull())
      doDono = MolduraDaJanela(dono);
  }
  const QRect sobre = dono ? dono->geometry().marginsAdded(doDono) : area;
  const QPoint canto = LugarCentrado(sobre, janela->size(), MolduraDaJanela(janela, dono), area);
  // The window's own area, never its frame: Qt and the window manager take
  // it as given whether the frame is there yet or not. Placing is not sizing:
  // a dialog never sized by the program is still fitted to its contents at
  // its next showing.
  const bool redimensionada = janela->testAttribute(Qt::WA_Resized);
  janela->setGeometry(QRect(canto, janela->size()));
  janela->setAttribute(Qt::WA_Resized, redimensionada);
}

namespace {

const char *const kCentradaPelaRegra = "vokeCentradaPelaRegra";

// The window a dialog opens over: its owner; a dialog made without one (kept
// for the whole run and shown from any form) opens over the window it is
// shown from, the active one, else the modal form in front, as a box does.
QWidget *Dono(QDialog *dialogo) {
  if (QWidget *dono = dialogo->parentWidget())
    return dono;
  for (QWidget *w : {QApplication::activeWindow(), QApplication::activeModalWidget()})
    if (w && w != dialogo && w->isVisible())
      return w;
  return nullptr;
}

// A dialog no code placed is centred at every showing, as Qt's own dialogs
// are, but by CentraJanela: Qt reckons the frame in at the first showing and
// again at the next, and the window crept down a title bar.
class Regra : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject *alvo, QEvent *e) override {
    if (e->type() != QEvent::Show && e->type() != QEvent::Hide)
      return false;
    auto *dialogo = qobject_cast<QDialog *>(alvo);
    if (!dialogo || !dialogo->isWindow() || e->spontaneous() || dialogo->testAttribute(Qt::WA_DontShowOnScreen))
      return false;
    if (e->type() == QEvent::Show && !dialogo->testAttribute(Qt::WA_Moved)) {
      CentraJanela(dialogo, Dono(dialogo));
      dialogo->setProperty(kCentradaPelaRegra, true);
    } else if (e->type() == QEvent::Hide && dialogo->property(kCentradaPelaRegra).toBool()) {
      // Centred again at the next showing, unless the program places it meanwhile.
      dialogo->setAttribute(Qt::WA_Moved, false);
    }
    return false;
  }
};

QPointer<Regra> g_regra;

} // namespace

void LugarDasJanelas::instala() { InstalaRegraDaAplicacao(g_regra); }

void sizeToShare(QWidget *form, double share, QWidget *relativeTo) {
  if (!form || share <= 0)
    return;
  QRect area;
  if (relativeTo) {
    area = relativeTo->frameGeometry();
  } else {
    const QScreen *s = QGuiApplication::primaryScreen();
    area = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
  }
  const QSize size(int(area.width() * share), int(area.height() * share));
  form->resize(size.expandedTo(form->minimumSize()).boundedTo(form->maximumSize()));
  CentraJanela(form, relativeTo);
}

int showModal(QDialog *form, const ModalOptions &opt, QWidget *owner) {
  sizeToShare(form, opt.share, opt.ofOwner ? owner : nullptr);
  if (opt.rescale)
    rescaleForm(form);
  return form->exec();
}
