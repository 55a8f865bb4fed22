#pragma once
// The way a secondary form is shown: create it when absent, size it to a
// share of the screen (or of its owner), rescale it to the screen, show it
// modally and free it afterwards, also when an exception leaves the modal
// loop.
#include <QDialog>
#include <QMargins>
#include <functional>

// The routine that rescales a form before it shows; the start-up code may
// install its own. Without one, rescaleWidgets for the screen height is used.
void setFormRescaler(std::function<void(QWidget *)> rescaler);
void rescaleForm(QWidget *form);

// Where a window's own area (the frame left out) goes so that the window,
// frame included, is centred over `sobre` (an owner's frame, or the screen's
// area) and lies wholly within `area`. Qt places a window by its own area
// until the window manager has framed it and by its frame afterwards, so a
// position reckoned with the frame and handed to move() landed one title bar
// lower at every showing after the first; reckoned here once and set as the
// window's own area, it lands in the same place framed or not.
QPoint LugarCentrado(const QRect &sobre, const QSize &tamanho, const QMargins &moldura, const QRect &area);

// The frame the window manager gives `janela`: its own once framed, else the
// one it gives other windows (its owner's, another shown window's), else none.
QMargins MolduraDaJanela(const QWidget *janela, const QWidget *dono = nullptr);

// Centres `janela` over the window `dono` (when shown) or on its screen, as
// LugarCentrado says, whether it is framed yet or not.
void CentraJanela(QWidget *janela, const QWidget *dono = nullptr);

namespace LugarDasJanelas {
// Installs the rule on the application once: every dialog that no code
// placed opens centred over its owner's window (without one, over the window
// it is shown from: the active one, else the modal form in front; over the
// screen when there is none) by CentraJanela, at every showing, instead of by
// Qt's own reckoning.
void instala();
} // namespace LugarDasJanelas

// Resizes `form` to `share` (0..1] of the available screen, or of
// `relativeTo` when given, and centres it there. A share of 0 keeps the size.
void sizeToShare(QWidget *form, double share, QWidget *relativeTo = nullptr);

struct ModalOptions {
  double share = 0.9; // of the screen, or of the owner when ofOwner
  bool ofOwner = false;
  bool rescale = true;
};

// Sizes, rescales and shows an existing form modally; returns exec()'s result.
int showModal(QDialog *form, const ModalOptions &opt = {}, QWidget *owner = nullptr);

// The whole pattern on a form variable: `var` is created with `owner` when
// empty, prepared, shown, then freed and cleared.
template <class Form>
int ShowModalForm(Form *&var, QWidget *owner, const std::function<void(Form &)> &prepare = {},
                  const ModalOptions &opt = {}) {
  if (!var)
    var = new Form(owner);
  struct Free {
    Form *&v;
    ~Free() {
      delete v;
      v = nullptr;
    }
  } freeAfter{var};
  if (prepare)
    prepare(*var);
  return showModal(var, opt, owner);
}
