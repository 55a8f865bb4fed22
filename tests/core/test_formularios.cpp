// Status-line messages, the rescale to the screen and the search in a rich text.
#include "core/uFunString.h"

#include "platform/ui/KeyState.h"
#include "platform/ui/ScreenScale.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/StatusLine.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Ampulheta is true only while an override cursor is set and its shape is the wait cursor; with no
// override, QApplication returns null and the && stops before dereferencing it.
bool Ampulheta() {
  const QCursor *c = QApplication::overrideCursor();
  return c && c->shape() == Qt::WaitCursor;
}

} // namespace

TEST(MostraMensagem, TextoEAmpulheta) {
  // The test starts with no hourglass, so the checks below see only the one that MostraMensagem
  // sets.
  ASSERT_FALSE(Ampulheta());
  StatusLine linha;
  QLabel rotulo;
  // The same steps run on a StatusLine, seen through its QLabel base, and on a plain QLabel, so
  // both kinds of target get the text and the cursor handling.
  for (QLabel *l : {static_cast<QLabel *>(&linha), &rotulo}) {
    MostraMensagem(l, QStringLiteral("Gravando. Aguarde..."));
    EXPECT_EQ(l->text(), QStringLiteral("Gravando. Aguarde..."));
    EXPECT_TRUE(Ampulheta());
    // A second message is sent while busy: if each message pushed its own override cursor, the one
    // empty message below would leave a cursor set and the null check would fail.
    MostraMensagem(l, QStringLiteral("Outra etapa..."));
    MostraMensagem(l, QString());
    EXPECT_EQ(l->text(), QString());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr); // one hourglass, given back once
  }
}

TEST(AjustaFormularioResolucao, TabelaDeAlturas) {
  // A control whose top is R lands at H; a 100-pixel height becomes 100 × H / R.
  struct Caso {
    int h, r, altura100;
  };
  // Example: h 600, r 707 gives 100 × 600 / 707 ≈ 84.9 and the expected height is 85, so the
  // result is rounded rather than truncated; 864 / 820 gives about 105.4 and expects 105.
  const Caso casos[] = {{600, 707, 85},  {720, 849, 85},   {768, 768, 100},   {800, 800, 100},
                        {864, 820, 105}, {1024, 972, 105}, {1080, 1026, 105}, {1440, 1368, 105}};
  for (const Caso &c : casos) {
    QWidget form;
    form.setObjectName(QStringLiteral("fTeste"));
    QFont f = form.font();
    f.setPointSize(20);
    form.setFont(f);
    auto *edit = new QLineEdit(&form);
    edit->setObjectName(QStringLiteral("labIdentificador"));
    edit->setGeometry(10, c.r, 120, 100);
    auto *rotulo = new QLabel(QStringLiteral("Identificador"), &form);
    rotulo->setObjectName(QStringLiteral("Label1"));
    rotulo->setGeometry(10, c.r, 80, 100);

    // The height override is set only around the call and reset to 0 afterwards, so it does not
    // carry into the next case or test.
    setScreenHeightOverride(c.h);
    AjustaFormularioResolucao(&form);
    setScreenHeightOverride(0);

    EXPECT_EQ(edit->geometry(), QRect(10, c.h, 120, c.altura100)) << c.h;
    EXPECT_EQ(rotulo->geometry(), QRect(10, c.h, 80, 100)) << c.h; // a label keeps its height
    // Font size starts at 20 and depends only on h: below 768 it becomes 17, above 800 it becomes
    // 21, and 768 and 800 keep 20.
    EXPECT_EQ(form.font().pointSize(), c.h < 768 ? 17 : (c.h > 800 ? 21 : 20)) << c.h;
  }
}

TEST(PesquisaNoTexto, MarcaEListaAsOcorrencias) {
  QTextEdit editor;
  editor.setPlainText(QStringLiteral("Erro - primeira linha\n  Aviso - nada\n   segunda ERRO aqui e erro ali  \nfim"));
  QStringList lista;
  PesquisaNoTexto(&editor, lista, QStringLiteral("erro"), QStringLiteral("erro"));
  // Each line is a number right-aligned in ten columns plus three spaces. Hits carry their
  // zero-based block number and the block text trimmed of spaces. The match ignores case, and a
  // block with two hits is listed twice. The closing line's number is the block count plus one: 4
  // blocks give 5.
  const QStringList esperado = {
      QStringLiteral("         1   Início do texto"),
      QStringLiteral("         0   Erro - primeira linha"),
      QStringLiteral("         2   segunda ERRO aqui e erro ali"),
      QStringLiteral("         2   segunda ERRO aqui e erro ali"),
      QStringLiteral("         5   Final do texto"),
  };
  EXPECT_EQ(lista, esperado);
  EXPECT_TRUE(editor.isReadOnly());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  // Each occurrence red and bold; the text around it untouched.
  const QString plano = editor.toPlainText();
  // QTextCursor::charFormat reports the format of the character before the cursor, so the position
  // is moved one past pos to read the character at pos.
  auto formato = [&](int pos) {
    QTextCursor c(editor.document());
    c.setPosition(pos + 1);
    return c.charFormat();
  };
  for (int pos : {0, int(plano.indexOf(QStringLiteral("ERRO"))), int(plano.lastIndexOf(QStringLiteral("erro")))}) {
    EXPECT_EQ(formato(pos).foreground().color(), QColor(Qt::red)) << pos;
    EXPECT_EQ(formato(pos).fontWeight(), QFont::Bold) << pos;
  }
  // "primeira" shares a line with the first hit, so only the matched span is formatted, not the
  // whole block.
  EXPECT_NE(formato(int(plano.indexOf(QStringLiteral("primeira")))).fontWeight(), QFont::Bold);
}

TEST(PesquisaNoTexto, SemOcorrenciaSoAsDuasLinhas) {
  QTextEdit editor;
  editor.setPlainText(QStringLiteral("uma\nduas"));
  QStringList lista;
  PesquisaNoTexto(&editor, lista, QStringLiteral("tres"), QStringLiteral("tres"));
  EXPECT_EQ(lista, (QStringList{QStringLiteral("         1   Início do texto"),
                                QStringLiteral("         3   Final do texto")}));
  lista.clear();
  // After the empty search the list still holds the opening and closing lines.
  PesquisaNoTexto(&editor, lista, QString(), QString()); // an empty text occurs nowhere and ends
  EXPECT_EQ(lista.size(), 2);
}

TEST(PesquisaNoTexto, EscPerguntaSeInterrompe) {
  QTextEdit editor;
  editor.setPlainText(QStringLiteral("x\nx\nx"));
  {
    // Yes stops after the first hit; the closing line still comes.
    ScriptedDialogs dialogs;
    dialogs.yes(QStringLiteral("Confirma cancelamento desta pesquisa?"));
    KeyState::setKeyDown(Qt::Key_Escape, true);
    QStringList lista;
    // With the scripted Yes, the search stops after the first hit is listed, yet it still appends
    // the closing line, whose number is the block count plus one: 3 blocks give 4.
    PesquisaNoTexto(&editor, lista, QStringLiteral("x"), QStringLiteral("x"));
    EXPECT_EQ(lista, (QStringList{QStringLiteral("         1   Início do texto"), QStringLiteral("         0   x"),
                                  QStringLiteral("         4   Final do texto")}));
    ASSERT_EQ(dialogs.shown().size(), 1);
    const auto &caixa = dialogs.shown().first();
    EXPECT_EQ(caixa.caption, QStringLiteral("Tarefa interrompida"));
    EXPECT_EQ(caixa.buttons, mbYes | mbNo);
    EXPECT_EQ(caixa.defaultButton, int(mbNo));
    EXPECT_EQ(caixa.icon, MsgIcon::Warning);
  }
  {
    // No goes on to the end.
    ScriptedDialogs dialogs;
    dialogs.no(QStringLiteral("Confirma cancelamento desta pesquisa?"));
    KeyState::setKeyDown(Qt::Key_Escape, true);
    QStringList lista;
    PesquisaNoTexto(&editor, lista, QStringLiteral("x"), QStringLiteral("x"));
    // Five lines: the opening line, one for each of the three blocks, and the closing line.
    EXPECT_EQ(lista.size(), 5);
    // Only one question is asked over the whole search, which uses up the single scripted No.
    EXPECT_EQ(dialogs.remaining(), 0);
  }
  KeyState::setKeyDown(Qt::Key_Escape, false);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(TeclaPressionada, CodigoVirtualOuTeclaQt) {
  KeyState::setKeyDown(Qt::Key_Escape, true);
  // Both the code 0x1B and Qt::Key_Escape report the same held Escape.
  EXPECT_TRUE(TeclaPressionada(0x1B));
  EXPECT_TRUE(TeclaPressionada(Qt::Key_Escape));
  EXPECT_FALSE(TeclaPressionada(0x70)); // F1
  KeyState::setKeyDown(Qt::Key_Escape, false);
  EXPECT_FALSE(TeclaPressionada(0x1B));
}

TEST(CancelamentoPedido, SoPerguntaComEscEConsomeATecla) {
  ScriptedDialogs d;
  KeyState::setKeyDown(Qt::Key_Escape, false);
  // With Escape released, no question is shown and the result is false.
  EXPECT_FALSE(CancelamentoPedido(QStringLiteral("Tarefa interrompida")));
  EXPECT_TRUE(d.shown().isEmpty());

  // No goes on, and the press held is not asked about again.
  KeyState::setKeyDown(Qt::Key_Escape, true);
  d.no(QStringLiteral("Confirma cancelamento?"));
  EXPECT_FALSE(CancelamentoPedido(QStringLiteral("Tarefa interrompida")));
  // The first call took the press away, so the second call neither asks again nor cancels.
  EXPECT_FALSE(CancelamentoPedido(QStringLiteral("Tarefa interrompida")));
  ASSERT_EQ(d.shown().size(), 1);
  const ScriptedDialogs::Shown &q = d.shown().first();
  EXPECT_EQ(q.caption, QStringLiteral("Tarefa interrompida"));
  EXPECT_EQ(q.icon, MsgIcon::Warning);
  EXPECT_EQ(q.buttons, mbYes | mbNo);
  EXPECT_EQ(q.defaultButton, mbNo);

  KeyState::setKeyDown(Qt::Key_Escape, true);
  d.yes(QStringLiteral("Confirma cancelamento?"));
  EXPECT_TRUE(CancelamentoPedido(QStringLiteral("Interrupção de Tarefa")));
  EXPECT_EQ(d.shown().last().caption, QStringLiteral("Interrupção de Tarefa"));
  // A Yes also releases Escape, so the next poll will not ask again.
  EXPECT_FALSE(KeyState::isKeyDown(Qt::Key_Escape));
}
