#pragma once
// The operating system's document opener and the clipboard, behind small
// interfaces so that tests see what would have been opened or copied.
#include <QString>
#include <QStringList>

class Shell {
 public:
  virtual ~Shell() = default;
  // Opens a document with its associated program, or a link in the browser.
  // False when nothing could open it.
  virtual bool open(const QString &fileOrUrl) = 0;

  static Shell &instance();
  static void setInstance(Shell *s); // nullptr restores the real one; not owned
};

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual void setText(const QString &text) = 0;
  virtual QString text() const = 0;

  static Clipboard &instance();
  static void setInstance(Clipboard *c); // nullptr restores the real one; not owned
};

// Test doubles: record instead of acting.
class RecordingShell : public Shell {
 public:
  bool open(const QString &fileOrUrl) override {
    opened << fileOrUrl;
    return result;
  }
  QStringList opened;
  bool result = true;
};

class MemoryClipboard : public Clipboard {
 public:
  void setText(const QString &text) override { text_ = text; }
  QString text() const override { return text_; }

 private:
  QString text_;
};
