#pragma once
// Validators of a file in the files folder and the conditional GET test, so a
// client that already holds the file gets "304 Not Modified" and no body.
#include <QByteArray>
#include <QDateTime>

class QFileInfo;

struct FileValidators {
  QByteArray etag;         // strong, from the file's size and last-write time
  QByteArray lastModified; // HTTP date of the last write, whole seconds
  QDateTime modified;      // the same, UTC, whole seconds
};

FileValidators fileValidators(const QFileInfo &file);

// True when the request's If-None-Match (which wins when present) or
// If-Modified-Since says the client's copy is current. A date that cannot
// be read, or one in the future, never does.
bool notModified(const QByteArray &ifNoneMatch, const QByteArray &ifModifiedSince, const FileValidators &v,
                 const QDateTime &now = QDateTime::currentDateTimeUtc());

// "Sun, 06 Nov 1994 08:49:37 GMT"; and back (also the two obsolete forms).
QByteArray httpDate(const QDateTime &utc);
QDateTime parseHttpDate(const QByteArray &text);
