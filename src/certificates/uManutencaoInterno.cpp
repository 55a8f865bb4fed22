/*
 * Thin helpers for the certificate form. Act look-up and column reads pass straight to
 * LocalizaAtoDeRegistro and DoAtoDeRegistro. List boxes all get the same setup. FocoNaBarra is a
 * scope guard that parks the focus on the form while the tool bar is busy, then hands it back.
 */
#include "certificates/uManutencaoInterno.h"

#include "core/uAcessorios.h"
#include "core/uLogin.h"
#include "platform/ui/FieldColours.h"

#include <QComboBox>
#include <QWidget>

namespace manutencao {

bool LocalizaAto(const QString &ato) { return LocalizaAtoDeRegistro(ato); }

QString DoAto(const char *coluna) { return DoAtoDeRegistro(coluna); }

// Editable but with NoInsert, so typed text can match an item and never grows the list.
QComboBox *NovaCaixaDeLista(QWidget *pai, const char *nome, bool colunas) {
  auto *c = new QComboBox(pai);
  c->setObjectName(QString::fromLatin1(nome));
  c->setEditable(true);
  c->setInsertPolicy(QComboBox::NoInsert);
  if (colunas)
    c->setFont(QFont(QStringLiteral("Courier New"), 9));
  return c;
}

// Only a focus inside the bar is remembered; otherwise botao_ stays null and the destructor does
// nothing.
FocoNaBarra::FocoNaBarra(QWidget *form, QWidget *barra) : form_(form) {
  QWidget *foco = form->focusWidget();
  if (!foco || !barra->isAncestorOf(foco))
    return;
  botao_ = foco;
  form->setFocus(Qt::OtherFocusReason);
}

// The QPointers turn null if the form or button was destroyed meanwhile. A hidden or disabled
// button is not refocused either.
FocoNaBarra::~FocoNaBarra() {
  if (!form_ || !botao_ || !botao_->isVisible() || !botao_->isEnabled())
    return;
  // Unless something the work showed took the focus elsewhere on purpose.
  QWidget *foco = form_->focusWidget();
  if (!foco || foco == form_)
    botao_->setFocus(Qt::OtherFocusReason);
}

void CorDeFundo(QWidget *w, const QColor &c) { setFieldBackground(w, c); }

} // namespace manutencao
