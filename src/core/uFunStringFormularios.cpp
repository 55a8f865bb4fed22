// Routines that speak to the user: the digit-field check and the search in a
// rich text with its Esc question.
#include "uFunString.h"
#include "uFunStringInterno.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/StatusLine.h"

#include <QCoreApplication>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

bool ValidaSomenteDigitos(const QString &texto) {
  if (ContemSomenteDigitos(texto))
    return true;
  Dialogs::instance().ShowMessage(QStringLiteral("Campo deve conter somente dígitos!"));
  return false;
}

void PesquisaNoTexto(QTextEdit *editor, QStringList &lista, const QString &texto, const QString &passo) {
  if (!editor)
    return;
  WaitCursor ampulheta;
  const KeyState::Job teclas(editor);
  editor->setReadOnly(true);
  QTextDocument *doc = editor->document();
  const QString conteudo = doc->toPlainText();
  // A search without options: letter case is ignored. An empty text occurs
  // nowhere, and each new search starts at least one character further on.
  const qsizetype avanco = std::max<qsizetype>(passo.size(), 1);
  auto procura = [&](qsizetype de) -> qsizetype {
    return texto.isEmpty() ? -1 : conteudo.indexOf(texto, de, Qt::CaseInsensitive);
  };

  lista << AlinhaDireita(QStringLiteral("1"), 10) + QStringLiteral("   Início do texto");
  qsizetype pos = procura(0);
  while (pos >= 0) {
    editor->setFocus();
    QTextCursor cursor(doc);
    cursor.setPosition(int(pos));
    cursor.setPosition(int(pos + texto.size()), QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
    QTextCharFormat destaque;
    destaque.setForeground(Qt::red);
    destaque.setFontWeight(QFont::Bold);
    cursor.mergeCharFormat(destaque);
    const QTextBlock linha = doc->findBlock(int(pos));
    lista << AlinhaDireita(QString::number(linha.blockNumber()), 10) + QStringLiteral("   ") +
                 funstring::Apara(linha.text());
    pos = procura(pos + avanco);
    QCoreApplication::processEvents();
    if (TeclaPressionada(Qt::Key_Escape) &&
        Dialogs::instance().MessageBox(QStringLiteral("Confirma cancelamento desta pesquisa?"),
                                       QStringLiteral("Tarefa interrompida"), mbYes | mbNo, MsgIcon::Warning,
                                       mbNo) == mrYes)
      break;
  }
  const int linhas = conteudo.isEmpty() ? 0 : doc->blockCount();
  lista << AlinhaDireita(QString::number(linhas + 1), 10) + QStringLiteral("   Final do texto");
  editor->setReadOnly(true);
}
