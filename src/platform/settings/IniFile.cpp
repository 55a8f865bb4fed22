#include "IniFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

IniFile::IniFile(const QString &fileName) : fileName_(fileName) { Reload(); }

void IniFile::Reload() {
  head_.clear();
  sections_.clear();
  unreadable_ = false;
  QFile f(fileName_);
  if (!f.open(QIODevice::ReadOnly)) {
    // A file that is there but cannot be read must not be replaced by the
    // few keys written afterwards.
    unreadable_ = f.exists();
    return;
  }
  const QByteArray raw = f.readAll();
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(raw);
  // A file saved by an older editor in the Windows code page: its accents
  // are Latin-1 bytes, not UTF-8.
  if (utf8.hasError())
    text = QString::fromLatin1(raw);
  if (text.startsWith(QChar(0xFEFF)))
    text.remove(0, 1);
  const QStringList lines = text.split(u'\n');
  for (int i = 0; i < lines.size(); ++i) {
    QString line = lines[i];
    if (line.endsWith(u'\r'))
      line.chop(1);
    if (i == lines.size() - 1 && line.isEmpty())
      break;
    const QString t = line.trimmed();
    if (t.startsWith(u'[') && t.endsWith(u']')) {
      sections_.append({t.mid(1, t.size() - 2).trimmed(), {}});
      continue;
    }
    Line l;
    const int eq = t.indexOf(u'=');
    if (eq > 0 && !t.startsWith(u';')) {
      l.key = t.left(eq).trimmed();
      l.value = t.mid(eq + 1).trimmed();
    } else {
      l.value = line;
    }
    (sections_.isEmpty() ? head_ : sections_.last().lines).append(l);
  }
}

const IniFile::Section *IniFile::find(const QString &section) const {
  for (const Section &s : sections_)
    if (s.name.compare(section, Qt::CaseInsensitive) == 0)
      return &s;
  return nullptr;
}

IniFile::Section *IniFile::find(const QString &section) {
  return const_cast<Section *>(std::as_const(*this).find(section));
}

const IniFile::Line *IniFile::findKey(const Section *s, const QString &key) const {
  if (!s)
    return nullptr;
  for (const Line &l : s->lines)
    if (!l.key.isEmpty() && l.key.compare(key, Qt::CaseInsensitive) == 0)
      return &l;
  return nullptr;
}

QString IniFile::ReadString(const QString &section, const QString &key, const QString &def) const {
  const Line *l = findKey(find(section), key);
  return l ? l->value : def;
}

int IniFile::ReadInteger(const QString &section, const QString &key, int def) const {
  bool ok = false;
  const int v = ReadString(section, key).toInt(&ok);
  return ok ? v : def;
}

bool IniFile::ReadBool(const QString &section, const QString &key, bool def) const {
  bool ok = false;
  const int v = ReadString(section, key).toInt(&ok);
  return ok ? v != 0 : def;
}

QDateTime IniFile::ReadDateTime(const QString &section, const QString &key, const QDateTime &def) const {
  const QDateTime t = parseDateTime(ReadString(section, key));
  return t.isValid() ? t : def;
}

QString IniFile::formatDateTime(const QDateTime &t) { return t.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")); }

QDateTime IniFile::parseDateTime(const QString &text) {
  const QString s = text.trimmed();
  QDateTime t = QDateTime::fromString(s, QStringLiteral("dd/MM/yyyy hh:mm:ss"));
  if (!t.isValid()) {
    const QDate d = QDate::fromString(s, QStringLiteral("dd/MM/yyyy"));
    if (d.isValid())
      t = QDateTime(d, QTime(0, 0));
  }
  return t;
}

void IniFile::WriteString(const QString &section, const QString &key, const QString &value) {
  // A line break inside a value would start a new line of the file.
  QString v = value;
  v.replace(u'\r', u' ').replace(u'\n', u' ');
  Section *s = find(section);
  if (!s) {
    sections_.append({section, {}});
    s = &sections_.last();
  }
  Line *l = const_cast<Line *>(findKey(s, key));
  if (l) {
    if (l->value == v.trimmed())
      return;
    l->value = v.trimmed();
  } else {
    // New keys go after the last key of the section, before trailing blanks.
    int at = int(s->lines.size());
    while (at > 0 && s->lines[at - 1].key.isEmpty() && s->lines[at - 1].value.trimmed().isEmpty())
      --at;
    s->lines.insert(at, {key.trimmed(), v.trimmed()});
  }
  save();
}

void IniFile::WriteInteger(const QString &section, const QString &key, int value) {
  WriteString(section, key, QString::number(value));
}

void IniFile::WriteBool(const QString &section, const QString &key, bool value) {
  WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::WriteDateTime(const QString &section, const QString &key, const QDateTime &value) {
  WriteString(section, key, formatDateTime(value));
}

bool IniFile::SectionExists(const QString &section) const { return find(section) != nullptr; }

bool IniFile::ValueExists(const QString &section, const QString &key) const {
  return findKey(find(section), key) != nullptr;
}

QStringList IniFile::ReadSection(const QString &section) const {
  QStringList keys;
  if (const Section *s = find(section))
    for (const Line &l : s->lines)
      if (!l.key.isEmpty())
        keys << l.key;
  return keys;
}

QStringList IniFile::ReadSections() const {
  QStringList names;
  for (const Section &s : sections_)
    names << s.name;
  return names;
}

void IniFile::DeleteKey(const QString &section, const QString &key) {
  Section *s = find(section);
  if (!s)
    return;
  for (int i = 0; i < s->lines.size(); ++i) {
    if (!s->lines[i].key.isEmpty() && s->lines[i].key.compare(key, Qt::CaseInsensitive) == 0) {
      s->lines.removeAt(i);
      save();
      return;
    }
  }
}

void IniFile::EraseSection(const QString &section) {
  for (int i = 0; i < sections_.size(); ++i) {
    if (sections_[i].name.compare(section, Qt::CaseInsensitive) == 0) {
      sections_.removeAt(i);
      save();
      return;
    }
  }
}

void IniFile::save() {
  if (unreadable_)
    throw IniFileError(QStringLiteral("Não foi possível ler o arquivo %1").arg(fileName_).toStdString());
  QString text;
  auto put = [&](const QList<Line> &lines) {
    for (const Line &l : lines)
      text += (l.key.isEmpty() ? l.value : l.key + u'=' + l.value) + u'\n';
  };
  put(head_);
  for (const Section &s : sections_) {
    text += u'[' + s.name + QStringLiteral("]\n");
    put(s.lines);
  }
  QSaveFile f(fileName_);
  if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0 || !f.commit())
    throw IniFileError(
        QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(fileName_, f.errorString()).toStdString());
}
