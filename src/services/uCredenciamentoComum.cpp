/*
 * Builds the credential page and the small helpers that both credential forms share.
 * MontaPaginaDeCredenciamento creates the widgets as children of the given page and returns their
 * pointers by value in a struct. The caller keeps the pointers it needs and can add widgets under
 * the buttons through direita. The other functions give the yellow line, the current row's text
 * and the failure message.
 */
#include "services/uCredenciamentoComum.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/ui/FieldColours.h"
#include "platform/ui/StatusLine.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

PaginaDeCredenciamento MontaPaginaDeCredenciamento(QWidget *pagina, const QString &nomeDoGrupo,
                                                   const QString &nomeDaLista) {
  PaginaDeCredenciamento p;
  // The row layout is installed on pagina itself, so the page passed in must not already have a
  // layout.
  auto *colunas = new QHBoxLayout(pagina);

  p.gbLista = new QGroupBox(QStringLiteral("Empresas interventoras:"), pagina);
  p.gbLista->setObjectName(nomeDoGrupo);
  auto *esquerda = new QVBoxLayout(p.gbLista);
  p.lista = new QListWidget(p.gbLista);
  p.lista->setObjectName(nomeDaLista);
  esquerda->addWidget(p.lista);
  // Stretch 1 on both groups splits the width evenly between the list and the situation.
  colunas->addWidget(p.gbLista, 1);

  p.gbSituacao = new QGroupBox(QStringLiteral("Situação atual do credenciamento:"), pagina);
  p.gbSituacao->setObjectName(QStringLiteral("gbSituacao"));
  p.direita = new QVBoxLayout(p.gbSituacao);
  p.mmSituacao = new QTextEdit(p.gbSituacao);
  p.mmSituacao->setObjectName(QStringLiteral("mmSituacao"));
  p.mmSituacao->setReadOnly(true);
  p.mmSituacao->setLineWrapMode(QTextEdit::NoWrap);
  p.mmSituacao->setFont(QFont(QStringLiteral("Courier New"), 9));
  // Readable even when a read-only profile sees the group disabled.
  setFieldBackground(p.mmSituacao, Qt::white);
  p.direita->addWidget(p.mmSituacao, 1);

  p.pnBotoes = new QWidget(p.gbSituacao);
  p.pnBotoes->setObjectName(QStringLiteral("pnBotoes"));
  p.botoes = new QHBoxLayout(p.pnBotoes);
  p.botoes->setContentsMargins(0, 0, 0, 0);
  // The lambda captures p by reference, so each button joins p.botoes in call order: Credenciar,
  // Descredenciar, Fechar.
  const auto botao = [&](const char *nome, const QString &texto) {
    auto *b = new QPushButton(texto, p.pnBotoes);
    b->setObjectName(QString::fromLatin1(nome));
    p.botoes->addWidget(b);
    return b;
  };
  p.btCredenciar = botao("btCredenciar", QStringLiteral("&Credenciar"));
  p.btCredenciar->setDefault(true);
  p.btCredenciar->setEnabled(false);
  p.btDescredenciar = botao("btDescredenciar", QStringLiteral("&Descredenciar"));
  p.btDescredenciar->setEnabled(false);
  p.btFechar = botao("btFechar", QStringLiteral("&Fechar"));
  p.direita->addWidget(p.pnBotoes);
  colunas->addWidget(p.gbSituacao, 1);
  return p;
}

StatusLine *LinhaAmarela(QWidget *dono, const QString &nome) {
  auto *s = new StatusLine(dono);
  s->setObjectName(nome);
  s->setWordWrap(true);
  s->setBackground(Qt::yellow);
  return s;
}

QString SituacaoDoRegistro(ClientDataSet *ds) {
  QStringList linhas;
  // Only the current row is read. Each field name is padded with 22 dots and cut to 22 characters,
  // so "Marca" becomes "Marca" followed by 17 dots, and a name longer than 22 is truncated.
  if (!ds->IsEmpty())
    for (Field *f : ds->Fields())
      linhas << (f->FieldName() + QString(22, u'.')).left(22) + QStringLiteral(": ") + f->AsString();
  return linhas.join(u'\n');
}

QString FalhaDoCredenciamento(bool credencia) {
  // The support mailbox is read from the deployment settings each time the message is built.
  return QStringLiteral("Ocorreu uma falha ao registrar este ") +
         (credencia ? QStringLiteral("credenciamento") : QStringLiteral("descredenciamento")) +
         QStringLiteral("!\nFavor tentar novamente.\n\nSe persistir o problema contate o ") +
         DeploymentSettings::instance().supportMailbox();
}
