#pragma once
// Small helpers of the dataset tests: readable QStrings in failures and a
// local dataset built from a table of rows.
#include "platform/dataset/ClientDataSet.h"

#include <QString>
#include <initializer_list>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

// Values of one field over the rows of the current view, as text.
inline QStringList column(ClientDataSet &ds, const QString &field) {
  QStringList out;
  const Bookmark b = ds.GetBookmark();
  ds.First();
  while (!ds.Eof()) {
    out << ds.FieldByName(field)->AsString();
    ds.Next();
  }
  if (ds.BookmarkValid(b))
    ds.GotoBookmark(b);
  return out;
}

inline void appendRow(ClientDataSet &ds, std::initializer_list<QVariant> values) {
  ds.Append();
  int i = 0;
  for (const QVariant &v : values)
    ds.Fields()[i++]->setValue(v);
  ds.Post();
}
