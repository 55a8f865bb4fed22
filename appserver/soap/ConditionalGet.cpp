#include "soap/ConditionalGet.h"

#include <QFileInfo>
#include <QLocale>
#include <QTimeZone>

namespace {
QDateTime wholeSeconds(const QDateTime &t) {
  QDateTime u = t.toUTC();
  u.setTime(QTime(u.time().hour(), u.time().minute(), u.time().second()));
  return u;
}
} // namespace

FileValidators fileValidators(const QFileInfo &file) {
  FileValidators v;
  v.modified = wholeSeconds(file.lastModified());
  v.lastModified = httpDate(v.modified);
  // Size and write time in milliseconds: a file replaced in place changes
  // one of them.
  v.etag = '"' + QByteArray::number(file.size(), 16) + '-' +
           QByteArray::number(file.lastModified().toMSecsSinceEpoch(), 16) + '"';
  return v;
}

bool notModified(const QByteArray &ifNoneMatch, const QByteArray &ifModifiedSince, const FileValidators &v,
                 const QDateTime &now) {
  const QByteArray inm = ifNoneMatch.trimmed();
  if (!inm.isEmpty()) {
    if (inm == "*")
      return true;
    for (QByteArray tag : inm.split(',')) {
      tag = tag.trimmed();
      if (tag.startsWith("W/")) // weak comparison is enough for a GET
        tag = tag.mid(2);
      if (tag == v.etag)
        return true;
    }
    return false;
  }
  if (ifModifiedSince.trimmed().isEmpty())
    return false;
  const QDateTime since = parseHttpDate(ifModifiedSince);
  if (!since.isValid() || since > now)
    return false;
  return v.modified <= since;
}

QByteArray httpDate(const QDateTime &utc) {
  return QLocale::c().toString(utc.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")).toLatin1() + " GMT";
}

QDateTime parseHttpDate(const QByteArray &text) {
  // The weekday is left out: it adds nothing, and a two-digit year would
  // make it disagree with the date.
  QString t = QString::fromLatin1(text).simplified();
  const qsizetype espaco = t.indexOf(u' ');
  if (espaco < 0)
    return QDateTime();
  t = t.mid(espaco + 1);
  const QLocale c = QLocale::c();
  // RFC 1123, RFC 850 and asctime, as HTTP/1.1 asks a server to read.
  for (const char *format : {"dd MMM yyyy HH:mm:ss 'GMT'", "dd-MMM-yy HH:mm:ss 'GMT'", "MMM d HH:mm:ss yyyy"}) {
    QDateTime d = c.toDateTime(t, QString::fromLatin1(format));
    if (d.isValid()) {
      if (d.date().year() < 1970) // two-digit years of the obsolete form
        d = d.addYears(100);
      d.setTimeZone(QTimeZone::utc());
      return d;
    }
  }
  return QDateTime();
}
