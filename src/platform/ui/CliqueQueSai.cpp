#include "CliqueQueSai.h"

#include "RegraDoEsc.h"

#include <QAbstractButton>
#include <QPoint>
#include <QTabBar>
#include <QWidget>

namespace CliqueQueSai {

namespace {
const QWidget *Alvo(const QWidget *campo, const QPoint &global) {
  const QWidget *janela = campo->window();
  return janela->childAt(janela->mapFromGlobal(global));
}
} // namespace

bool SaiDo(const QWidget *campo, const QPoint &global) {
  const QWidget *alvo = Alvo(campo, global);
  if (!alvo || alvo == campo || campo->isAncestorOf(alvo))
    return false;
  // The widget that the press would give the focus to, a button it would
  // press, or a tab it would turn.
  for (const QWidget *w = alvo; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
    if (!w->isEnabled())
      return false;
    if ((w->focusPolicy() & Qt::ClickFocus) || qobject_cast<const QAbstractButton *>(w) ||
        qobject_cast<const QTabBar *>(w))
      return true;
  }
  return false;
}

bool BotaoQueSai(const QWidget *campo, const QPoint &global) {
  const QWidget *janela = campo->window();
  for (const QWidget *w = Alvo(campo, global); w && w != janela; w = w->parentWidget())
    if (qobject_cast<const QAbstractButton *>(w))
      return RegraDoEsc::botaoQueSai(w);
  return false;
}

} // namespace CliqueQueSai
