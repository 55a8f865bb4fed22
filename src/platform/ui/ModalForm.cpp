#include "ModalForm.h"

#include "ScreenScale.h"

#include <QGuiApplication>
#include <QScreen>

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
  form->move(area.center() - QPoint(form->width() / 2, form->height() / 2));
}

int showModal(QDialog *form, const ModalOptions &opt, QWidget *owner) {
  sizeToShare(form, opt.share, opt.ofOwner ? owner : nullptr);
  if (opt.rescale)
    rescaleForm(form);
  return form->exec();
}
