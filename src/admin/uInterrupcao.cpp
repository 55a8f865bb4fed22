#include "admin/uInterrupcao.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/KeyState.h"

bool ConfirmaCancelamento(const QString &titulo, QWidget *dono) {
  const bool sim = Dialogs::instance().MessageBox(QStringLiteral("Confirma cancelamento?"), titulo, mbYes | mbNo,
                                                  MsgIcon::Warning, mbNo, dono) == mrYes;
  KeyState::setKeyDown(Qt::Key_Escape, false);
  return sim;
}

bool InterrompidoPeloEsc(const QString &titulo, QWidget *dono) {
  KeyState::install();
  return KeyState::isKeyDown(Qt::Key_Escape) && ConfirmaCancelamento(titulo, dono);
}
