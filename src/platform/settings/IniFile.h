#pragma once
// A Windows-style settings file (CONFIG.INI): [SECTION] lines and key=value
// lines, sections and keys found without regard to case, written back in
// the order read with new keys at the end of their section. The file is
// UTF-8 text, values plain (no quoting or percent-encoding), and every write
// replaces the whole file through a temporary file, so a crash never leaves
// half a file behind.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <stdexcept>

class IniFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class IniFile {
 public:
  // Reads the file when it exists; a missing file is an empty one, created
  // by the first write.
  explicit IniFile(const QString &fileName);

  QString FileName() const { return fileName_; }

  QString ReadString(const QString &section, const QString &key, const QString &def = QString()) const;
  int ReadInteger(const QString &section, const QString &key, int def = 0) const;
  // "0" is false, any other integer true; anything else gives the default.
  bool ReadBool(const QString &section, const QString &key, bool def = false) const;
  // The program's fixed format "dd/MM/yyyy hh:mm:ss" (a date alone is read
  // too); an unreadable value gives the default.
  QDateTime ReadDateTime(const QString &section, const QString &key, const QDateTime &def = QDateTime()) const;

  // Each write saves the file at once; failure throws IniFileError.
  void WriteString(const QString &section, const QString &key, const QString &value);
  void WriteInteger(const QString &section, const QString &key, int value);
  void WriteBool(const QString &section, const QString &key, bool value); // "1" or "0"
  void WriteDateTime(const QString &section, const QString &key, const QDateTime &value);

  bool SectionExists(const QString &section) const;
  bool ValueExists(const QString &section, const QString &key) const;
  QStringList ReadSection(const QString &section) const; // its keys, in order
  QStringList ReadSections() const;
  void DeleteKey(const QString &section, const QString &key);
  void EraseSection(const QString &section);

  // Reads the file again (changes made by another program).
  void Reload();

  static QString formatDateTime(const QDateTime &t);
  static QDateTime parseDateTime(const QString &text);

 private:
  struct Line {
    QString key;   // empty for a comment or blank line
    QString value; // the raw line for comments
  };
  struct Section {
    QString name;
    QList<Line> lines;
  };
  const Section *find(const QString &section) const;
  Section *find(const QString &section);
  const Line *findKey(const Section *s, const QString &key) const;
  void save();

  QString fileName_;
  bool unreadable_ = false;
  QList<Line> head_; // lines before the first section
  QList<Section> sections_;
};
