#include "registries/uGravacaoDeRegistro.h"

#include "core/SqlQuote.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uLoginState.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DataBinder.h"
#include "platform/remote/ServerConnection.h"
#include "platform/remote/Transport.h"
#include "platform/ui/Dialogs.h"

#include <QLabel>

bool NomeNaLista(const QString &nome, const QString &lista) {
  for (const QString &n : lista.split(u'/'))
    if (n.trimmed().compare(nome, Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

QString ProblemaDoCampo(const Field &f, const QDate &hoje, const QDate &minimo) {
  if (f.IsNull() || f.AsString().trimmed().isEmpty())
    return f.DisplayName();
  const FieldType t = f.DataType();
  if (t != FieldType::Date && t != FieldType::DateTime && t != FieldType::Timestamp)
    return QString();
  const QDate dia = f.AsDateTime().date();
  if (dia > hoje)
    return f.DisplayName() + QStringLiteral(" maior que data atual");
  if (dia < minimo)
    return f.DisplayName() + QStringLiteral(" menor que data mínima de referência ") +
           minimo.toString(QStringLiteral("dd/MM/yyyy"));
  return QString();
}

QStringList ProblemasDosCampos(ClientDataSet *ds, const QDate &hoje, const QDate &minimo,
                               const QStringList &verificadosPelaForma) {
  QStringList r;
  for (Field *f : ds->Fields()) {
    if (!f->Required || verificadosPelaForma.contains(f->FieldName(), Qt::CaseInsensitive))
      continue;
    const QString linha = ProblemaDoCampo(*f, hoje, minimo);
    if (!linha.isEmpty())
      r << linha;
  }
  return r;
}

namespace {

QList<Field *> CamposDaSentenca(ClientDataSet *ds, const QString &fora, const QStringList &colunas) {
  QList<Field *> r;
  if (!colunas.isEmpty()) {
    for (const QString &c : colunas)
      r << ds->FieldByName(c);
    return r;
  }
  for (Field *f : ds->Fields())
    if (!NomeNaLista(f->FieldName(), fora))
      r << f;
  return r;
}

QString MensagemDoErro(const std::exception &e) {
  if (auto *s = dynamic_cast<const ServerError *>(&e))
    return s->message();
  if (auto *d = dynamic_cast<const EDatabaseError *>(&e))
    return d->message();
  if (auto *v = dynamic_cast<const ESqlValor *>(&e))
    return v->message();
  return QString::fromUtf8(e.what());
}

void Status(QLabel *status, const QString &texto) {
  if (status)
    MostraMensagem(status, texto);
}

} // namespace

QString SqlInsercaoDoRegistro(ClientDataSet *ds, const QString &tabela, const QString &ignorados,
                              const QStringList &colunas) {
  QStringList nomes, valores;
  for (Field *f : CamposDaSentenca(ds, ignorados, colunas)) {
    nomes << SqlNome(f->FieldName());
    valores << SqlValor(*f);
  }
  return QStringLiteral("INSERT INTO VAZORO.") + SqlNome(tabela) + QStringLiteral(" (") + nomes.join(u',') +
         QStringLiteral(" ) VALUES ( ") + valores.join(u',') + QStringLiteral(" )");
}

QString SqlAtualizacaoDoRegistro(ClientDataSet *ds, const QString &tabela, const QString &protegidos,
                                 const QString &condicao, const QStringList &colunas) {
  QStringList pares;
  for (Field *f : CamposDaSentenca(ds, protegidos, colunas))
    pares << SqlNome(f->FieldName()) + u'=' + SqlValor(*f);
  return QStringLiteral("UPDATE VAZORO.") + SqlNome(tabela) + QStringLiteral(" SET ") + pares.join(u',') + condicao;
}

QString SqlAtualizacaoDasColunas(ClientDataSet *ds, const QString &tabela, const QStringList &colunas,
                                 const std::function<QString(const Field &)> &valor, const QString &condicao) {
  QStringList pares;
  for (const QString &c : colunas) {
    const Field *f = ds->FieldByName(c);
    QString v = valor ? valor(*f) : QString();
    pares << SqlNome(c) + QStringLiteral(" = ") + (v.isEmpty() ? SqlValor(*f) : v);
  }
  return QStringLiteral("UPDATE VAZORO.") + SqlNome(tabela) + QStringLiteral(" SET ") +
         pares.join(QStringLiteral(", ")) + condicao;
}

QString SqlTextoCortado(const Field &campo, int tamanho) {
  return campo.IsNull() ? QStringLiteral("null") : QuotedStr(campo.AsString().left(tamanho));
}

QString CondicaoDeChave(const QList<QPair<QString, QString>> &chaves) {
  QStringList partes;
  for (const auto &c : chaves)
    partes << SqlNome(c.first) + u'=' + QuotedStr(c.second);
  return partes.isEmpty() ? QString() : QStringLiteral(" WHERE ") + partes.join(QStringLiteral(" AND "));
}

ResultadoDaGravacao GravaRegistro(const GravacaoDeRegistro &g) {
  ClientDataSet *ds = g.ds;
  const bool insercao = g.inserindo ? g.inserindo() : ds->State() == DataSetState::Insert;
  const auto falha = [&](const QString &erro) {
    Status(g.status, QString());
    if (insercao && g.falhaDaInsercao)
      g.falhaDaInsercao(erro);
    else if (!insercao && g.falhaDaAtualizacao)
      g.falhaDaAtualizacao(erro);
  };
  const auto rele = [&] {
    if (g.releitura) {
      g.releitura();
      return;
    }
    ds->Close();
    ds->Open();
  };

  QString sql;
  try {
    // 1. The server's clock, read again.
    Status(g.status, g.aguarde);
    if (g.leDataDoServidor)
      DataHoraServidor = dm->RetornaDataServidor();
    const QDate hoje = DataHoraServidor.date();

    // 2, 3. Every problem in one box.
    QStringList problemas = ProblemasDosCampos(ds, hoje, g.minimo, g.verificadosPelaForma);
    if (g.verificacoes)
      problemas << g.verificacoes();
    if (g.limpaStatusAntesDaPergunta)
      Status(g.status, QString());
    if (!problemas.isEmpty()) {
      QString texto = g.cabecalho;
      for (const QString &p : problemas)
        texto += p + u'\n';
      Dialogs::instance().MessageBox(texto, Dialogs::applicationTitle(), mbOK, MsgIcon::Warning, mbOK, g.dono);
      return ResultadoDaGravacao::Problemas;
    }

    // 4. The question.
    if (Dialogs::instance().MessageBox(g.pergunta, g.tituloDaPergunta, mbYes | mbNo, MsgIcon::Question, mbNo, g.dono) !=
        mrYes)
      return ResultadoDaGravacao::Desistiu;
    if (!g.aposConfirmar.isEmpty())
      Status(g.status, g.aposConfirmar);
    if (g.antesDaSentenca && !g.antesDaSentenca()) {
      Status(g.status, QString());
      return ResultadoDaGravacao::Desistiu;
    }

    // 5, 6. The statement; an UPDATE without a condition never runs.
    if (insercao) {
      sql = g.sqlDaInsercao ? g.sqlDaInsercao()
                            : SqlInsercaoDoRegistro(ds, g.tabela, g.ignoradosNaInsercao, g.colunasDaInsercao);
    } else {
      sql = g.sqlDaAtualizacao
                ? g.sqlDaAtualizacao()
                : SqlAtualizacaoDoRegistro(ds, g.tabela, g.protegidosNaAtualizacao,
                                           g.condicao ? g.condicao() : QString(), g.colunasDaAtualizacao);
      if (!sql.toUpper().contains(QStringLiteral("WHERE"))) {
        Status(g.status, QString());
        Dialogs::instance().ShowMessage(QStringLiteral("Sentença SQL deve possuir uma cláusula WHERE"));
        return ResultadoDaGravacao::Falhou;
      }
    }
  } catch (const std::exception &e) {
    falha(MensagemDoErro(e));
    return ResultadoDaGravacao::Falhou;
  }

  // 7. Run on the command dataset.
  const auto progresso = insercao ? g.progressoDaInsercao : g.progressoDaAtualizacao;
  if (progresso)
    Status(g.status, progresso());
  ClientDataSet *cmd = g.comando ? g.comando : dm->cdsGenerico;
  try {
    LimpaClientDataSet(cmd);
    cmd->CommandText = sql;
    const qint64 linhas = withConnection(dm->spc(), [cmd] { return cmd->Execute(); });
    // An UPDATE that found its row no more wrote nothing.
    if (!insercao && linhas == 0)
      throw ServerError(QStringLiteral("Nenhuma linha atualizada"));
  } catch (const std::exception &e) {
    falha(MensagemDoErro(e));
    if (insercao && g.releAposFalhaDaInsercao) {
      ds->Cancel();
      rele();
    }
    return ResultadoDaGravacao::Falhou;
  }

  // 8. Success, then the list again (which ends the insert or edit).
  if (insercao && g.sucessoDaInsercao)
    g.sucessoDaInsercao();
  else if (!insercao && g.sucessoDaAtualizacao)
    g.sucessoDaAtualizacao();
  ds->Cancel();
  rele();
  return ResultadoDaGravacao::Gravado;
}
