#include "ScriptedDialogs.h"

#include "KeyState.h"

namespace {
QString kindName(ScriptedDialogs::Kind k) {
  switch (k) {
  case ScriptedDialogs::Kind::Message:
    return QStringLiteral("question");
  case ScriptedDialogs::Kind::Input:
    return QStringLiteral("input box");
  case ScriptedDialogs::Kind::OpenFile:
    return QStringLiteral("open dialog");
  case ScriptedDialogs::Kind::SaveFile:
    return QStringLiteral("save dialog");
  case ScriptedDialogs::Kind::Directory:
    return QStringLiteral("folder dialog");
  }
  return QString();
}
// Open and save answers are interchangeable in a script: both are a path.
bool sameKind(ScriptedDialogs::Kind a, ScriptedDialogs::Kind b) {
  auto fileLike = [](ScriptedDialogs::Kind k) {
    return k == ScriptedDialogs::Kind::OpenFile || k == ScriptedDialogs::Kind::SaveFile;
  };
  return a == b || (fileLike(a) && fileLike(b));
}
} // namespace

ScriptedDialogs::ScriptedDialogs() : previous_(Dialogs::installed()) { Dialogs::setInstance(this); }

ScriptedDialogs::~ScriptedDialogs() {
  if (Dialogs::installed() == this)
    Dialogs::setInstance(previous_);
}

ScriptedDialogs &ScriptedDialogs::answer(int modalResult, const QString &expect) {
  script_.append({Kind::Message, modalResult, true, QString(), expect});
  return *this;
}

ScriptedDialogs &ScriptedDialogs::input(const QString &typed, const QString &expect) {
  script_.append({Kind::Input, mrOk, true, typed, expect});
  return *this;
}

ScriptedDialogs &ScriptedDialogs::cancelInput(const QString &expect) {
  script_.append({Kind::Input, mrCancel, false, QString(), expect});
  return *this;
}

ScriptedDialogs &ScriptedDialogs::file(const QString &path, const QString &expect) {
  script_.append({Kind::OpenFile, mrNone, !path.isEmpty(), path, expect});
  return *this;
}

ScriptedDialogs &ScriptedDialogs::files(const QStringList &paths, const QString &expect) {
  // The paths travel as one text: a name holds no line break.
  script_.append({Kind::OpenFile, mrNone, !paths.isEmpty(), paths.join(u'\n'), expect});
  return *this;
}

ScriptedDialogs &ScriptedDialogs::directory(const QString &path, const QString &expect) {
  script_.append({Kind::Directory, mrNone, !path.isEmpty(), path, expect});
  return *this;
}

QStringList ScriptedDialogs::texts() const {
  QStringList out;
  for (const Shown &s : shown_)
    out << s.text;
  return out;
}

QString ScriptedDialogs::lastText() const { return shown_.isEmpty() ? QString() : shown_.last().text; }

QStringList ScriptedDialogs::captions() const {
  QStringList out;
  for (const Shown &s : shown_)
    out << s.caption;
  return out;
}

bool ScriptedDialogs::wasShown(const QString &text) const {
  for (const Shown &s : shown_)
    if (s.text.contains(text))
      return true;
  return false;
}

void ScriptedDialogs::fail(const QString &why) {
  failures_ << why;
  if (onUnexpected)
    onUnexpected(why);
  else
    throw Unexpected(why.toStdString());
}

bool ScriptedDialogs::take(const Shown &box, Step *out) {
  const QString where = QStringLiteral("%1 \"%2\": %3").arg(kindName(box.kind), box.caption, box.text);
  if (script_.isEmpty()) {
    fail(QStringLiteral("unexpected ") + where);
    return false;
  }
  const Step &next = script_.first();
  if (!sameKind(next.kind, box.kind)) {
    fail(QStringLiteral("script has a %1 next, but got %2").arg(kindName(next.kind), where));
    return false;
  }
  if (!next.expect.isEmpty() && !box.text.contains(next.expect) && !box.caption.contains(next.expect)) {
    fail(QStringLiteral("expected \"%1\", but got %2").arg(next.expect, where));
    return false;
  }
  *out = script_.takeFirst();
  return true;
}

int ScriptedDialogs::MessageBox(const QString &text, const QString &caption, int buttons, MsgIcon icon,
                                int defaultButton, QWidget *) {
  // A box takes the keyboard: the keys pressed into the form before it are
  // forgotten, as when a real box deactivates the form.
  KeyState::releaseAll();
  Shown box{Kind::Message, caption, text, buttons == 0 ? int(mbOK) : buttons, icon, defaultButton, QString(), mrNone};
  if (box.buttons == mbOK) {
    box.result = mrOk;
    shown_.append(box);
    return mrOk;
  }
  shown_.append(box);
  Step step;
  int result;
  if (take(box, &step))
    result = step.result;
  else
    result = (box.buttons & mbCancel) ? mrCancel : (box.buttons & mbNo) ? mrNo : mrNone;
  shown_.last().result = result;
  return result;
}

bool ScriptedDialogs::InputQuery(const QString &caption, const QString &prompt, QString &value, bool) {
  Shown box{Kind::Input, caption, prompt, 0, MsgIcon::None, 0, value, mrNone};
  shown_.append(box);
  Step step;
  if (!take(box, &step) || !step.accepted) {
    shown_.last().result = mrCancel;
    return false;
  }
  shown_.last().result = mrOk;
  value = step.value;
  return true;
}

QString ScriptedDialogs::OpenFileName(const QString &caption, const QString &dir, const QString &filter) {
  Shown box{Kind::OpenFile, caption, caption, 0, MsgIcon::None, 0, dir + u'|' + filter, mrNone};
  shown_.append(box);
  Step step;
  return take(box, &step) && step.accepted ? step.value : QString();
}

QStringList ScriptedDialogs::OpenFileNames(const QString &caption, const QString &dir, const QString &filter) {
  Shown box{Kind::OpenFile, caption, caption, 0, MsgIcon::None, 0, dir + u'|' + filter, mrNone};
  shown_.append(box);
  Step step;
  if (!take(box, &step) || !step.accepted)
    return {};
  return step.value.split(u'\n', Qt::SkipEmptyParts);
}

QString ScriptedDialogs::ChooseSaveFileName(const QString &caption, const QString &dir, const QString &filter,
                                            const QString &defaultName, QString *chosenFilter) {
  if (chosenFilter)
    chosenFilter->clear();
  Shown box{Kind::SaveFile, caption, caption, 0, MsgIcon::None, 0, dir + u'|' + filter + u'|' + defaultName, mrNone};
  shown_.append(box);
  Step step;
  return take(box, &step) && step.accepted ? step.value : QString();
}

QString ScriptedDialogs::SelectDirectory(const QString &caption, const QString &dir) {
  Shown box{Kind::Directory, caption, caption, 0, MsgIcon::None, 0, dir, mrNone};
  shown_.append(box);
  Step step;
  return take(box, &step) && step.accepted ? step.value : QString();
}
