// A paste into a list box's text is typed there: every road of a paste, by
// real input queued as the window system queues it, meets the box's own
// refusal of typing, and lands as typing does in a box that takes it.
#include "platform/ui/ColagemNaLista.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

#include "support/EventosDoSistema.h"

namespace ev = EventosDoSistema;

namespace {

// A box that takes only its list's items, as the program's lists do: a key
// that would write or delete text is refused, and counted.
class RecusaDigitacao : public QObject {
 public:
  int recusas = 0;

 protected:
  bool eventFilter(QObject *, QEvent *e) override {
    if (e->type() != QEvent::KeyPress)
      return false;
    const auto *k = static_cast<QKeyEvent *>(e);
    if (k->key() != Qt::Key_Delete && (k->text().isEmpty() || !k->text().at(0).isPrint()))
      return false;
    ++recusas;
    return true;
  }
};

// The action of the box's context menu whose text starts with one of `textos`
// (Qt's words or their translation), clicked; false when the menu or the
// action is not there.
bool EscolheNoMenu(QComboBox *caixa, const QStringList &textos) {
  ev::Clica(caixa->lineEdit(), QPoint(-1, -1), Qt::RightButton);
  ev::Espera(100);
  auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
  if (!menu)
    return false;
  for (QAction *a : menu->actions())
    for (const QString &t : textos)
      if (a->text().remove(u'&').startsWith(t) && a->isEnabled()) {
        ev::Clica(menu, menu->actionGeometry(a).center());
        ev::Espera(100);
        return true;
      }
  menu->close();
  return false;
}

} // namespace

TEST(ColagemNaLista, APasteIsRefusedWhereTypingIsAndTypedWhereItIsTaken) {
  const QString colado = QStringLiteral("FT0300000002");
  const struct Via {
    const char *nome;
    std::function<bool(QComboBox *)> faz; // false: this platform has no such road
    const char *naCaixaQueAceita;         // the text then, from "A1" with the cursor at its end
  } vias[] = {
      {"Ctrl+V",
       [](QComboBox *) {
         ev::Tecla(Qt::Key_V, Qt::ControlModifier, QString(QChar(0x16)));
         return true;
       },
       "A1FT0300000002"},
      {"Shift+Insert",
       [](QComboBox *) {
         ev::Tecla(Qt::Key_Insert, Qt::ShiftModifier);
         return true;
       },
       "A1FT0300000002"},
      {"o menu, Colar",
       [](QComboBox *c) { return EscolheNoMenu(c, {QStringLiteral("Paste"), QStringLiteral("Colar")}); },
       "A1FT0300000002"},
      {"o menu, Excluir, tudo selecionado",
       [](QComboBox *c) {
         c->lineEdit()->selectAll();
         return EscolheNoMenu(c, {QStringLiteral("Delete"), QStringLiteral("Excluir")});
       },
       ""},
      {"arrastado de outro programa",
       [](QComboBox *c) {
         ev::SoltaTexto(c->lineEdit(), QStringLiteral("FT0300000002"));
         return true;
       },
       "A1FT0300000002"},
      {"o botão do meio",
       [](QComboBox *c) {
         if (!QGuiApplication::clipboard()->supportsSelection())
           return false;
         QGuiApplication::clipboard()->setText(QStringLiteral("FT0300000002"), QClipboard::Selection);
         ev::Clica(c->lineEdit(), QPoint(-1, -1), Qt::MiddleButton);
         return true;
       },
       "A1FT0300000002"},
  };
  for (const Via &v : vias) {
    for (const bool recusa : {true, false}) {
      SCOPED_TRACE(std::string(v.nome) + (recusa ? ", caixa que recusa" : ", caixa que aceita"));
      QWidget janela;
      auto *outra = new QComboBox(&janela);
      auto *caixa = new QComboBox(&janela);
      auto *l = new QVBoxLayout(&janela);
      l->addWidget(outra);
      l->addWidget(caixa);
      caixa->setEditable(true);
      caixa->setInsertPolicy(QComboBox::NoInsert);
      caixa->addItems({QStringLiteral("A1"), QStringLiteral("B2")});
      RecusaDigitacao filtro;
      if (recusa) {
        caixa->installEventFilter(&filtro);
        caixa->lineEdit()->installEventFilter(&filtro);
      }
      janela.show();
      janela.activateWindow();
      QApplication::setActiveWindow(&janela);
      caixa->setFocus();
      ev::Espera(20);
      caixa->lineEdit()->end(false);
      QGuiApplication::clipboard()->setText(colado);
      if (!v.faz(caixa))
        continue;
      ev::Espera(100);
      if (recusa) {
        EXPECT_EQ(filtro.recusas, 1);
        EXPECT_EQ(caixa->currentText(), QStringLiteral("A1"));
      } else {
        EXPECT_EQ(caixa->currentText(), QString::fromLatin1(v.naCaixaQueAceita));
      }
      EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
  }
}
