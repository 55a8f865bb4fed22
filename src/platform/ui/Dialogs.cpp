#include "Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

namespace {

// The Qt face of the service: plain Qt dialogs owned by the active window.
class QtDialogs final : public Dialogs {
 public:
  int MessageBox(const QString &text, const QString &caption, int buttons, MsgIcon icon, int defaultButton,
                 QWidget *owner) override {
    QMessageBox box(owner ? owner : QApplication::activeWindow());
    box.setWindowTitle(caption);
    box.setText(text);
    switch (icon) {
    case MsgIcon::Information:
      box.setIcon(QMessageBox::Information);
      break;
    case MsgIcon::Warning:
      box.setIcon(QMessageBox::Warning);
      break;
    case MsgIcon::Error:
      box.setIcon(QMessageBox::Critical);
      break;
    case MsgIcon::Question:
      box.setIcon(QMessageBox::Question);
      break;
    case MsgIcon::None:
      break;
    }
    struct B {
      int flag;
      QMessageBox::StandardButton qt;
      const char *text;
    };
    // Portuguese captions, in the order the program's boxes show them.
    static const B order[] = {{mbYes, QMessageBox::Yes, "&Sim"},
                              {mbNo, QMessageBox::No, "&Não"},
                              {mbOK, QMessageBox::Ok, "OK"},
                              {mbCancel, QMessageBox::Cancel, "Cancelar"},
                              {mbAbort, QMessageBox::Abort, "&Anular"},
                              {mbRetry, QMessageBox::Retry, "&Repetir"},
                              {mbIgnore, QMessageBox::Ignore, "&Ignorar"}};
    if (buttons == 0)
      buttons = mbOK;
    for (const B &b : order) {
      if (!(buttons & b.flag))
        continue;
      QPushButton *p = box.addButton(b.qt);
      p->setText(QString::fromUtf8(b.text));
      if (b.flag == defaultButton)
        box.setDefaultButton(p);
    }
    if (buttons & mbCancel)
      box.setEscapeButton(box.button(QMessageBox::Cancel));
    else if (buttons & mbNo)
      box.setEscapeButton(box.button(QMessageBox::No));
    box.exec();
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Ok:
      return mrOk;
    case QMessageBox::Cancel:
      return mrCancel;
    case QMessageBox::Abort:
      return mrAbort;
    case QMessageBox::Retry:
      return mrRetry;
    case QMessageBox::Ignore:
      return mrIgnore;
    case QMessageBox::Yes:
      return mrYes;
    case QMessageBox::No:
      return mrNo;
    default:
      return (buttons & mbCancel) ? mrCancel : mrNone;
    }
  }

  bool InputQuery(const QString &caption, const QString &prompt, QString &value, bool password) override {
    QInputDialog dlg(QApplication::activeWindow());
    dlg.setWindowTitle(caption);
    dlg.setLabelText(prompt);
    dlg.setTextValue(value);
    dlg.setTextEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    dlg.setOkButtonText(QStringLiteral("OK"));
    dlg.setCancelButtonText(QStringLiteral("Cancelar"));
    if (dlg.exec() != QDialog::Accepted)
      return false;
    value = dlg.textValue();
    return true;
  }

  QString OpenFileName(const QString &caption, const QString &dir, const QString &filter) override {
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, dir, qtFilter(filter));
  }

  QString SelectDirectory(const QString &caption, const QString &dir) override {
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), caption, dir);
  }

 protected:
  QString ChooseSaveFileName(const QString &caption, const QString &dir, const QString &filter,
                             const QString &defaultName, QString *chosenFilter) override {
    const QString start = defaultName.isEmpty() ? dir : QDir(dir).filePath(defaultName);
    // The question about an existing file is the service's own, in Portuguese.
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, start, qtFilter(filter), chosenFilter,
                                        QFileDialog::DontConfirmOverwrite);
  }

};

Dialogs *g_installed = nullptr;

} // namespace

Dialogs &Dialogs::instance() {
  if (g_installed)
    return *g_installed;
  static QtDialogs real;
  return real;
}

void Dialogs::setInstance(Dialogs *d) { g_installed = d; }

Dialogs *Dialogs::installed() { return g_installed; }

QString Dialogs::applicationTitle() { return QStringLiteral("VOKe"); }

void Dialogs::ShowMessage(const QString &text) {
  MessageBox(text, applicationTitle(), mbOK, MsgIcon::Information, mbOK);
}

int Dialogs::MessageDlg(const QString &text, MsgIcon icon, int buttons, int defaultButton) {
  QString caption;
  switch (icon) {
  case MsgIcon::Warning:
    caption = QStringLiteral("Aviso");
    break;
  case MsgIcon::Error:
    caption = QStringLiteral("Erro");
    break;
  case MsgIcon::Information:
    caption = QStringLiteral("Informação");
    break;
  case MsgIcon::Question:
    caption = QStringLiteral("Confirmação");
    break;
  case MsgIcon::None:
    caption = applicationTitle();
    break;
  }
  return MessageBox(text, caption, buttons, icon, defaultButton);
}

QString Dialogs::qtFilter(const QString &filter) {
  // A filter already in Qt's form passes.
  if (!filter.contains(u'|'))
    return filter;
  const QStringList parts = filter.split(u'|');
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    const QString name = parts[i].trimmed();
    const QString pattern = QString(parts[i + 1]).replace(u';', u' ').trimmed();
    out << (name.contains(pattern) ? name : name + QStringLiteral(" (") + pattern + u')');
  }
  return out.join(QStringLiteral(";;"));
}

QString Dialogs::filterSuffix(const QString &filterEntry) {
  static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9]+)"));
  const QRegularExpressionMatch m = pattern.match(filterEntry);
  return m.hasMatch() ? m.captured(1) : QString();
}

QString Dialogs::SaveFileName(const QString &caption, const QString &dir, const QString &filter,
                              const QString &defaultName) {
  QString start = defaultName;
  QString startDir = dir;
  for (;;) {
    QString chosenFilter;
    QString name = ChooseSaveFileName(caption, startDir, filter, start, &chosenFilter);
    if (name.isEmpty())
      return QString();
    if (chosenFilter.isEmpty())
      chosenFilter = qtFilter(filter).section(QStringLiteral(";;"), 0, 0);
    const QString suffix = filterSuffix(chosenFilter);
    if (QFileInfo(name).suffix().isEmpty() && !suffix.isEmpty())
      name += u'.' + suffix;
    const QFileInfo info(name);
    if (!info.exists())
      return name;
    if (MessageBox(QStringLiteral("O arquivo\n\n") + QDir::toNativeSeparators(info.absoluteFilePath()) +
                       QStringLiteral("\n\njá existe. Deseja substituí-lo?"),
                   caption, mbYes | mbNo, MsgIcon::Question, mbNo) == mrYes)
      return name;
    // No: the dialog again, on the name given.
    startDir = info.absolutePath();
    start = info.fileName();
  }
}

QString Dialogs::InputBox(const QString &caption, const QString &prompt, const QString &defaultValue) {
  QString value = defaultValue;
  return InputQuery(caption, prompt, value) ? value : defaultValue;
}
