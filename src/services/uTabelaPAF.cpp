/*
 * Helpers shared by the two PAF-ECF forms. They cover the development types, a look-up of a
 * program by its MD5 digest in VAZORO.TBPAF_ECF, the checks on an executable chosen for digesting,
 * the blocking of the current row of a program list, and the pop-up menu of such a list. None of
 * them keeps state of its own: they act on the data sets, labels and grids passed in, and on the
 * data module `dm` and its server connection. BloqueiaPAF expects the list to be open and on the
 * program to block, and it calls back to read the list again once the UPDATE has run.
 */
#include "services/uTabelaPAF.h"

#include "core/SqlQuote.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uLoginState.h"
#include "core/uPrincipal.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/remote/ServerConnection.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QTableView>

// Built on the first call and returned by reference. The order matters, because
// DesenvolvimentoExclusivo reads entries 1 and 2 by position.
const QStringList &TiposDeDesenvolvimento() {
  static const QStringList tipos = {QStringLiteral("COMERCIALIZÁVEL"), QStringLiteral("EXCLUSIVO PRÓPRIO"),
                                    QStringLiteral("EXCLUSIVO TERCEIRIZADO")};
  return tipos;
}

// Only entry 0 and texts outside the list count as not exclusive, so a misspelt type is treated
// like the commercial one.
bool DesenvolvimentoExclusivo(const QString &tipo) {
  return tipo == TiposDeDesenvolvimento().at(1) || tipo == TiposDeDesenvolvimento().at(2);
}

// Clears `ds` first so that no earlier statement or rows remain. It then opens the query through
// withConnection on dm->spc(), and the matched row is left current for TextoPAFJaCadastrado.
bool PAFCadastrado(ClientDataSet *ds, const QString &md5) {
  LimpaClientDataSet(ds);
  ds->CommandText = QStringLiteral("SELECT A.* FROM VAZORO.TBPAF_ECF A WHERE A.CD_MD5=") + QuotedStr(md5);
  withConnection(dm->spc(), [ds] { ds->Open(); });
  return !ds->IsEmpty();
}

QString TextoPAFJaCadastrado(ClientDataSet *ds) {
  // FindField returns null for a missing column, where FieldByName would fail. A data set without
  // DT_ALT_REGISTRO therefore gets the shorter text.
  const Field *f = ds->FindField(QStringLiteral("DT_ALT_REGISTRO"));
  if (!f || f->IsNull())
    return QStringLiteral("PAF já cadastrado!");
  return QStringLiteral("PAF já cadastrado em ") + f->AsDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) +
         u'!';
}

QString ProblemaDoExecutavel(const ExecutavelEscolhido &e) {
  const QFileInfo arquivo(e.arquivo);
  // With verificaDiretorio set, two cases are refused before any other check: a path whose file
  // name part is empty, or a path naming an existing folder.
  if (e.verificaDiretorio && (arquivo.fileName().isEmpty() || arquivo.isDir()))
    return QStringLiteral("Seleção de diretório não aplicável a este propósito!");
  // The running program's own file, compared as the disk names it (a
  // case-sensitive disk holds "VOKE" and "voke" side by side).
  if (e.verificaProprio) {
    // canonicalFilePath is empty for a file that does not exist, hence the isEmpty guard. A chosen
    // file that does not exist also has an empty canonical path, so it never matches.
    const QString proprio = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    if (!proprio.isEmpty() && arquivo.canonicalFilePath() == proprio)
      return QStringLiteral("Aplicativo selecionado está em uso no momento!");
  }
  if (!e.qualquerExtensao) {
    const QString nome = arquivo.fileName();
    const int ponto = nome.lastIndexOf(u'.');
    // The extension runs from the last dot, dot included, in upper case: "app.tar.exe" gives
    // ".EXE". A name with no dot gives an empty extension, which is refused.
    const QString extensao = ponto < 0 ? QString() : nome.mid(ponto).toUpper();
    // A substring of the list, as the program always tested it: ".EX" passes.
    if (extensao.isEmpty() || !QStringLiteral(".EXE/.JAR/.COM").contains(extensao))
      return e.textoDaExtensao;
  }
  // Only the file name is measured, not its folder. With the default largura of 30, a 31-character
  // name is refused.
  if (arquivo.fileName().size() > e.largura)
    return QStringLiteral("Tamanho do nome do arquivo excede o tamanho padrão esperado de ") +
           QString::number(e.largura) + QStringLiteral(" caracteres");
  return QString();
}

void BloqueiaPAF(ClientDataSet *lista, QLabel *status, QWidget *dono, const QString &tcr,
                 const std::function<void()> &releLista) {
  // A closed or empty list returns without any message or question.
  if (!lista->Active() || lista->IsEmpty())
    return;
  const Field *situacao = lista->FieldByName(QStringLiteral("ID_SITUACAO"));
  // Only situation 1 may be blocked. A null or any other value gets the notice, including 5, the
  // value a previous block wrote.
  if (situacao->IsNull() || situacao->AsInteger() != 1) {
    Dialogs::instance().ShowMessage(QStringLiteral("Esta alteração requer o status como <ATIVO>!"));
    return;
  }
  const QString md5 = lista->FieldByName(QStringLiteral("CD_MD5"))->AsString();
  // The question defaults to No, and any answer but Yes leaves the row as it was.
  if (Dialogs::instance().MessageBox(
          QStringLiteral("<DESABILITAR> um PAF-ECF não causa nenhum efeito sobre\nusuários já autorizados a "
                         "utilizá-lo, mas impossibilita a emissão\nde novas autorizações de uso do PAF-ECF "
                         "desabilitado!\n\nConfirma o novo status de <DESABILITADO> para este registro de PAF\n"
                         "Código: ") +
              md5,
          QStringLiteral("Desabilitação de PAF"), mbYes | mbNo, MsgIcon::Question, mbNo, dono) != mrYes)
    return;
  // Declared only after the confirmation, so the label is touched only once work starts. Its
  // destructor blanks the label on every later way out, including the early returns and the catch,
  // so "Aguarde..." does not stay shown.
  struct Limpa {
    QLabel *s;
    ~Limpa() {
      if (s)
        MostraMensagem(s, QString());
    }
  } limpa{status};
  if (status)
    MostraMensagem(status, QStringLiteral("Aguarde..."));
  const QString falha = QStringLiteral("Ocorreu um erro ao tentar registrar estes dados!\n\nTente novamente. Se o "
                                       "problema persistir, notifique\no fornecedor pelo email ") +
                        DeploymentSettings::instance().supportMailbox();
  try {
    // DT_ALT_REGISTRO is stamped with the server's clock, which is also kept in DataHoraServidor.
    // An invalid time ends the call with no message.
    const QDateTime agora = dm->RetornaDataServidor();
    if (!agora.isValid())
      return;
    DataHoraServidor = agora;
    QString sql = QStringLiteral("UPDATE VAZORO.TBPAF_ECF  SET  ID_SITUACAO=5, DT_ALT_REGISTRO=") + SqlData(agora) +
                  QStringLiteral(" WHERE CD_MD5=") + QuotedStr(md5);
    // A developer blocks only its own programs.
    if (!tcr.isEmpty())
      sql += QStringLiteral(" AND CD_TCR_EMP_DES=") + QuotedStr(tcr);
    ClientDataSet *cmd = dm->cdsGenerico;
    LimpaClientDataSet(cmd);
    cmd->CommandText = sql;
    // The count the statement returns decides success: zero rows means nothing was blocked.
    const qint64 linhas = withConnection(dm->spc(), [cmd] { return cmd->Execute(); });
    // The list is read again before the outcome is judged, so it shows the server's state whether
    // or not the row changed.
    releLista();
    // The row was gone or changed hands meanwhile: nothing was blocked.
    if (linhas == 0) {
      Dialogs::instance().ShowMessage(falha);
      return;
    }
  } catch (const std::exception &) {
    // The exception is logged and not passed on, and the user sees the same failure text as for
    // zero rows.
    logDropped("bloqueio de PAF");
    Dialogs::instance().ShowMessage(falha);
    return;
  }
  Dialogs::instance().ShowMessage(QStringLiteral("Desabilitação realizada com sucesso!"));
}

MenuDaListaPAF AnexaMenuDaListaPAF(QTableView *grade, QLabel *status, std::function<void()> bloqueia) {
  OpcoesMenuDaGrade opcoes;
  // Without a main form this option does nothing.
  opcoes.exibirComoTexto = [](QTableView *g) {
    if (fPrincipal)
      fPrincipal->ExibirEmOutroFormato(g);
  };
  // Writes the grid's data set to an .xlsx file the user names, starting in the saved-queries
  // folder, which is created if missing. A closed data set or a cancelled dialog does nothing.
  opcoes.exportar = [status](QTableView *g) {
    ClientDataSet *ds = DataSetDaGrade(g);
    if (!ds || !ds->Active())
      return;
    const QString pasta = PastaDeConsultasSalvas();
    QDir().mkpath(pasta);
    const QString nome = Dialogs::instance().SaveFileName(QStringLiteral("Exportar para arquivo .CSV/Excel"), pasta,
                                                          QStringLiteral("Planilha (*.xlsx)"));
    if (nome.isEmpty())
      return;
    QString escrito;
    try {
      escrito = ExportaParaExcelComCancelamento(ds, nome, status);
    } catch (const std::exception &) {
      logDropped("exportação da lista de PAF");
      Dialogs::instance().ShowMessage(QStringLiteral("Erro ao exportar para CSV/Excel"));
      return;
    }
    // An empty return means nothing was written, and then no message is shown.
    if (!escrito.isEmpty())
      Dialogs::instance().ShowMessage(QStringLiteral("Exportação concluída para a o arquivo\n\n") + escrito);
  };
  MenuDaListaPAF m;
  // The shared grid tools come first; the two PAF entries are appended after a separator.
  m.grade = AnexaFerramentasDaGrade(grade, opcoes);
  // These lists are neither counted nor summed.
  m.grade.Contar->setVisible(false);
  m.grade.Somar->setVisible(false);
  ClassificaGradeSomenteLeitura(m.grade, grade);
  m.grade.menu->addSeparator();
  m.Bloqueio = m.grade.menu->addAction(QStringLiteral("Desabiltar o PAF por Bloqueio"));
  m.Bloqueio->setObjectName(QStringLiteral("DesabilitaroPAFporBloqueio1"));
  // `bloqueia` is copied into the lambda, so the caller's function object need not outlive this
  // call. The grid is the connection's context, so the handler goes with the grid.
  QObject::connect(m.Bloqueio, &QAction::triggered, grade, [bloqueia] { bloqueia(); });
  m.DadosDoUsuario = m.grade.menu->addAction(QStringLiteral("Exibir dados da empresa usuária do PAF"));
  m.DadosDoUsuario->setObjectName(QStringLiteral("ExibirdadosdaempresausuariadoPAF1"));
  // The digest is read from the current row at the moment of the click, so it follows the grid's
  // cursor. A closed or empty list does nothing.
  QObject::connect(m.DadosDoUsuario, &QAction::triggered, grade, [grade] {
    ClientDataSet *ds = DataSetDaGrade(grade);
    if (fPrincipal && ds && ds->Active() && !ds->IsEmpty())
      fPrincipal->ExibirDadosDoUsuario(ds->FieldByName(QStringLiteral("CD_MD5"))->AsString());
  });
  return m;
}
