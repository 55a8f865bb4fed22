#pragma once
// What the console's item files share: the cleanup every item ends with, the
// reset-and-open of a scratch dataset and the column list of a statement.
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/StatusLine.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDateTimeEdit>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <initializer_list>
#include <utility>

namespace ItensDoGerente {

using Coluna = std::pair<const char *, const char *>; // expression, alias

// "expr \"Alias\", ..." with the aliases kept as written.
inline QString Colunas(std::initializer_list<Coluna> colunas) {
  QStringList r;
  for (const Coluna &c : colunas)
    r << QString::fromLatin1(c.first) + QStringLiteral(" \"") + QString::fromUtf8(c.second) + u'"';
  return r.join(QStringLiteral(", "));
}

// What every item leaves behind, also when a request fails: the connection
// closed, the status line empty (which gives the cursor back).
struct FimDoItem {
  StatusLine *status;
  ~FimDoItem() {
    if (dm)
      dm->spc()->Close();
    MostraMensagem(status, QString());
    while (QApplication::overrideCursor())
      QApplication::restoreOverrideCursor();
  }
};

// A long job runs with the console's tool bar disabled: its loop lets window
// messages run, and no other item may start (nor the console close) meanwhile.
struct TarefaDoConsole {
  QWidget *barra;
  KeyState::Job teclas; // Esc stops the job only when pressed on the console while it runs
  explicit TarefaDoConsole(QWidget *b) : barra(b), teclas(b) { barra->setEnabled(false); }
  ~TarefaDoConsole() { barra->setEnabled(true); }
  TarefaDoConsole(const TarefaDoConsole &) = delete;
  TarefaDoConsole &operator=(const TarefaDoConsole &) = delete;
};

// The date dialog (TfSelecionaData) asked for a range: its range box ticked,
// then shown; false when cancelled.
inline bool PedeIntervalo(QDialog *datas, QDate *d1, QDate *d2) {
  if (auto *intervalo = datas->findChild<QCheckBox *>(QStringLiteral("cbIntervalo")))
    intervalo->setChecked(true);
  if (datas->exec() != QDialog::Accepted)
    return false;
  auto *p1 = datas->findChild<QDateTimeEdit *>(QStringLiteral("DateTimePicker1"));
  auto *p2 = datas->findChild<QDateTimeEdit *>(QStringLiteral("DateTimePicker2"));
  if (!p1 || !p2)
    return false;
  *d1 = p1->date();
  *d2 = p2->date();
  return true;
}

inline void Abre(ClientDataSet *ds, const QString &sql) {
  LimpaClientDataSet(ds);
  ds->CommandText = sql;
  ds->Open();
}

} // namespace ItensDoGerente
