#pragma once
// The client filter: the small expression language the forms write into a
// dataset's Filter ("CD_TECNICO_CPF='123' and CD_EMITENTE_TCR='000018'",
// "DT_X='01/02/2020'", "NM_EMPRESA='ABC*'", "not (A is null) or B>=10").
// Field names are bound and literals converted to the field's type once, so
// evaluating a row is a walk over a small tree.
#include "common/DataPacket.h"

#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>

class FilterExpr {
 public:
  struct Node;
  ~FilterExpr();
  FilterExpr(FilterExpr &&) noexcept;
  FilterExpr &operator=(FilterExpr &&) noexcept;

  // Throws EDatabaseError with a clear text for a bad expression or an
  // unknown field. An empty text accepts every row.
  static FilterExpr compile(const QString &text, const QVector<FieldDef> &fields);
  // row: the record's values in field order (only those of fields() are read).
  bool matches(const QVariant *row, bool caseInsensitive, bool noPartialCompare) const;
  bool isEmpty() const { return !root_; }
  // The fields the expression reads.
  const QVector<int> &fields() const { return fields_; }

 private:
  FilterExpr();
  std::unique_ptr<Node> root_;
  QVector<int> fields_;
};
