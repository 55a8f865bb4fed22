#include "RegraDoEsc.h"
#include "platform/ui/RegraDaAplicacao.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>

namespace {

constexpr const char *kRespondeAoEsc = "vokeRespondeAoEsc";
constexpr const char *kSai = "vokeSai";

// Qt's own dialogs (message boxes, file, input and print dialogs) keep their
// Esc: there it is the answer "Cancelar".
bool DialogoDoQt(const QDialog *d) {
  static const char *const kDoQt[] = {"QMessageBox",     "QFileDialog",  "QInputDialog",         "QProgressDialog",
                                      "QColorDialog",    "QFontDialog",  "QErrorMessage",        "QAbstractPrintDialog",
                                      "QPageSetupDialog", "QWizard",     "QPrintPreviewDialog"};
  for (const char *c : kDoQt)
    if (d->inherits(c))
      return true;
  return false;
}

class Regra : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject *alvo, QEvent *e) override {
    if (e->type() != QEvent::KeyPress)
      return false;
    auto *k = static_cast<QKeyEvent *>(e);
    if (k->key() != Qt::Key_Escape || k->modifiers() != Qt::NoModifier)
      return false;
    // Only an Esc that no control of the window took (an open cell editor
    // or list takes its own) reaches the window itself.
    auto *janela = qobject_cast<QDialog *>(alvo);
    if (!janela || !janela->isWindow() || DialogoDoQt(janela))
      return false;
    k->accept();
    for (QAbstractButton *b : janela->findChildren<QAbstractButton *>())
      if (b->property(kRespondeAoEsc).toBool() && !b->isHidden() && b->isEnabled() && b->window() == janela) {
        b->click();
        break;
      }
    return true;
  }
};

QPointer<Regra> g_regra;

} // namespace

namespace RegraDoEsc {

void instala() { InstalaRegraDaAplicacao(g_regra); }

void respondeAoEsc(QAbstractButton *botao) { botao->setProperty(kRespondeAoEsc, true); }

void sai(QAbstractButton *botao) { botao->setProperty(kSai, true); }

bool botaoQueSai(const QObject *objeto) {
  const auto *b = qobject_cast<const QAbstractButton *>(objeto);
  return b && b->isEnabled() && (b->property(kSai).toBool() || b->property(kRespondeAoEsc).toBool());
}

} // namespace RegraDoEsc
