#pragma once
// Whether the read-only fields of a window can be read: for each read-only
// edit, box or text area, the contrast of its text on its background in the
// colour group it is drawn with now (disabled ones included). Header only.
#include "platform/ui/FieldColours.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTextEdit>
#include <QWidget>

// "name: ratio" for every read-only field below the contrast floor.
inline QStringList CamposIlegiveis(const QWidget *janela) {
  QStringList ruins;
  const auto mede = [&ruins](const QWidget *w, const QWidget *desenho) {
    const QPalette::ColorGroup g = w->isEnabled() ? QPalette::Active : QPalette::Disabled;
    const QPalette &p = desenho->palette();
    const double r = contrastRatio(p.color(g, QPalette::Text), p.color(g, QPalette::Base));
    if (r < kMinimumTextContrast)
      ruins << QStringLiteral("%1: %2 (%3 sobre %4)")
                   .arg(w->objectName())
                   .arg(r, 0, 'f', 2)
                   .arg(p.color(g, QPalette::Text).name(), p.color(g, QPalette::Base).name());
  };
  for (const QLineEdit *e : janela->findChildren<QLineEdit *>()) {
    const auto *caixa = qobject_cast<const QComboBox *>(e->parentWidget());
    const bool leitura = e->isReadOnly() || e->property("ReadOnly").toBool() ||
                         (caixa && caixa->property("ReadOnly").toBool());
    if (leitura && e->isVisibleTo(janela))
      mede(caixa ? static_cast<const QWidget *>(caixa) : e, e);
  }
  for (const QTextEdit *t : janela->findChildren<QTextEdit *>())
    if (t->isReadOnly() && t->isVisibleTo(janela))
      mede(t, t->viewport());
  return ruins;
}
