#include "SystemServices.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>

namespace {
class DesktopShell final : public Shell {
 public:
  bool open(const QString &fileOrUrl) override {
    const QUrl url = QFileInfo::exists(fileOrUrl) ? QUrl::fromLocalFile(QFileInfo(fileOrUrl).absoluteFilePath())
                                                  : QUrl::fromUserInput(fileOrUrl);
    return url.isValid() && QDesktopServices::openUrl(url);
  }
};

class SystemClipboard final : public Clipboard {
 public:
  void setText(const QString &text) override {
    if (QClipboard *c = QGuiApplication::clipboard())
      c->setText(text);
  }
  QString text() const override {
    QClipboard *c = QGuiApplication::clipboard();
    return c ? c->text() : QString();
  }
};

Shell *g_shell = nullptr;
Clipboard *g_clipboard = nullptr;
} // namespace

Shell &Shell::instance() {
  static DesktopShell real;
  return g_shell ? *g_shell : real;
}
void Shell::setInstance(Shell *s) { g_shell = s; }

Clipboard &Clipboard::instance() {
  static SystemClipboard real;
  return g_clipboard ? *g_clipboard : real;
}
void Clipboard::setInstance(Clipboard *c) { g_clipboard = c; }
