#include "CampoComMascara.h"
#include "platform/ui/RegraDaAplicacao.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>

namespace {

class Regra : public QObject {
 public:
  using QObject::QObject;

 protected:
  // After the press placed the cursor: the release of a plain click.
  bool eventFilter(QObject *alvo, QEvent *e) override {
    if (e->type() != QEvent::MouseButtonRelease || static_cast<QMouseEvent *>(e)->button() != Qt::LeftButton)
      return false;
    auto *campo = qobject_cast<QLineEdit *>(alvo);
    if (!campo || campo->inputMask().isEmpty() || campo->hasSelectedText() || campo->isReadOnly())
      return false;
    const int vazia = CampoComMascara::primeiraPosicaoVazia(campo);
    if (vazia >= 0 && campo->cursorPosition() > vazia)
      campo->setCursorPosition(vazia);
    return false;
  }
};

QPointer<Regra> g_regra;

} // namespace

namespace CampoComMascara {

void instala() { InstalaRegraDaAplicacao(g_regra); }

int primeiraPosicaoVazia(const QLineEdit *campo) {
  const QString mascara = campo->inputMask();
  if (mascara.isEmpty())
    return -1;
  // The mask's own text: its places, then ";" and the blank character.
  const qsizetype fim = mascara.lastIndexOf(u';');
  const QString lugares = fim > 0 ? mascara.left(fim) : mascara;
  const QChar branco = fim > 0 && fim + 1 < mascara.size() ? mascara.at(fim + 1) : QChar(u' ');
  const QString mostrado = campo->displayText();
  static const QString kEditaveis = QStringLiteral("AaNnXx90DdHhBb#");
  int pos = 0;
  for (qsizetype i = 0; i < lugares.size(); ++i) {
    const QChar c = lugares.at(i);
    if (c == u'>' || c == u'<' || c == u'!')
      continue; // letter case, no place of its own
    if (c == u'\\') {
      ++i; // the next character is shown as it is
      ++pos;
      continue;
    }
    if (kEditaveis.contains(c) && pos < mostrado.size() && mostrado.at(pos) == branco)
      return pos;
    ++pos;
  }
  return -1;
}

} // namespace CampoComMascara
