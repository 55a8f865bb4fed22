#pragma once
// Where a press on a window goes, seen before it is delivered (before it
// moves the focus): a field that holds what it cannot keep (a date that does
// not exist) asks whether the press would leave it, to name what it holds and
// stop the press there, the field keeping the focus to be mended.
class QPoint;
class QWidget;

namespace CliqueQueSai {

// True when a press at `global` on `campo`'s window goes to another field
// that a click gives the focus to, to a button (whatever its focus: a tool
// bar's button runs its work with the focus left where it is), or to a tab
// bar (the page it turns hides the field).
bool SaiDo(const QWidget *campo, const QPoint &global);
// True when that press goes to a button that cancels or closes
// (RegraDoEsc::sai): it keeps nothing typed, so it is never stopped.
bool BotaoQueSai(const QWidget *campo, const QPoint &global);

} // namespace CliqueQueSai
