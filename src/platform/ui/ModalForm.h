#pragma once
// The way a secondary form is shown: create it when absent, size it to a
// share of the screen (or of its owner), rescale it to the screen, show it
// modally and free it afterwards, also when an exception leaves the modal
// loop.
#include <QDialog>
#include <functional>

// The routine that rescales a form before it shows; the start-up code may
// install its own. Without one, rescaleWidgets for the screen height is used.
void setFormRescaler(std::function<void(QWidget *)> rescaler);
void rescaleForm(QWidget *form);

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
