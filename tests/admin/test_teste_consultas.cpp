// The SQL console: what a typed statement is and who may run it, the script
// run with its error file and reconnections, the fix-script generator, the
// reasons import and the re-send of a fiscal-memory file; and I.10 reaching it.
#include "admin/uArquivoBinario_DBA.h"
#include "admin/uTesteConsultas.h"
#include "admin/uTesteConsultasRegras.h"
#include "core/SqlQuote.h"
#include "core/uAplicativo.h"
#include "core/uFunString.h"
#include "core/uLogin.h"
#include "core/uPrincipal.h"
#include "gerente_fixture.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/StatusLine.h"
#include "support/AmbienteDeFormulario.h"
#include "support/Modal.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

#include <gtest/gtest.h>

// Exercises the SQL console first through its pure rule functions and then through the form
// itself. The rule tests feed tables of statements and lines to ClassificaSentenca and
// ClassificaLinhaDoScript, and compare the keyword, query flag and WHERE flag they return; the
// reasons and re-registration helpers are checked by the exact SQL text they build. The form tests
// give each case a temporary application folder and CONFIG.INI, a logged-in identifier, a counter
// of exceptions reaching the application handler, and a two-row table VAZORO.T. They then call the
// form's handlers while ScriptedDialogs answers each prompt as queued, and rec's recusa hook makes
// chosen statements fail. PrintTo lets gtest show a mismatching QString as quoted text.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Each case gives the expected first keyword, query flag and WHERE flag. A keyword inside quotes,
// a double-quoted identifier, a comment or a longer name (x_where) does not count. An unterminated
// literal hides whatever follows it. Text that is only a comment yields an empty keyword.
TEST(ClassificaSentenca, PrimeiraPalavraEWhereForaDeTextosEComentarios) {
  // A leading comment is skipped before the first word is read, and a statement opening with "("
  // reports "(" as its keyword and still counts as a query.
  const struct Caso {
    const char *sql;
    const char *palavra;
    bool consulta, temWhere;
  } casos[] = {
      {"select upd_update from t", "SELECT", true, false},
      {"  -- x\nSELECT 1 FROM DUAL", "SELECT", true, false},
      {"/* update */ with x as (select 1 from dual) select * from x", "WITH", true, false},
      {"(select 1 from dual)", "(", true, false},
      {"DROP TABLE t", "DROP", false, false},
      {"truncate table t", "TRUNCATE", false, false},
      {"insert into t values ('update')", "INSERT", false, false},
      {"update t set x=1", "UPDATE", false, false},
      {"update t set x='where'", "UPDATE", false, false},
      {"update t set x=1 -- where", "UPDATE", false, false},
      {"update t set x=1 /* where */", "UPDATE", false, false},
      {"update t set \"WHERE\"=1", "UPDATE", false, false},
      {"update t set x='it''s where'", "UPDATE", false, false},
      {"update t set x='sem fim where", "UPDATE", false, false},
      {"update t set x_where=1", "UPDATE", false, false},
      {"UpDaTe t sEt x=1\nwHeRe y=2", "UPDATE", false, true},
      {"delete t where x='a'", "DELETE", false, true},
      {"-- apaga\ndelete from t where x='it''s'", "DELETE", false, true},
      {"-- só comentário", "", false, false},
  };
  // Streaming c.sql after each expectation names the failing case in the report.
  for (const Caso &c : casos) {
    // fromUtf8 is needed here because the comment-only case holds a non-ASCII letter.
    const TipoDaSentenca t = ClassificaSentenca(QString::fromUtf8(c.sql));
    EXPECT_EQ(t.palavra, QString::fromLatin1(c.palavra)) << c.sql;
    EXPECT_EQ(t.consulta, c.consulta) << c.sql;
    EXPECT_EQ(t.temWhere, c.temWhere) << c.sql;
  }

  // The same kind of text, as a script line. INSERT and UPDATE/DELETE with a WHERE are run,
  // UPDATE/DELETE without one is set aside as SemWhere, and queries, comments, blank lines and DDL
  // are passed over rather than asked about.
  const struct Linha {
    const char *linha;
    LinhaDoScript tipo;
  } linhas[] = {
      {"INSERT INTO T VALUES (1)", LinhaDoScript::Executa},
      {"update t set x=1 where y=2", LinhaDoScript::Executa},
      {"DELETE FROM T WHERE X=1;", LinhaDoScript::Executa},
      {"UPDATE t SET a='INSERT'", LinhaDoScript::SemWhere},
      {"delete from t -- where x=1", LinhaDoScript::SemWhere},
      {"select upd_update from t where 1=1", LinhaDoScript::Ignora},
      {"-- update t set x=1 where y=2", LinhaDoScript::Ignora},
      {"", LinhaDoScript::Ignora},
      {"DROP TABLE t", LinhaDoScript::Ignora},
  };
  for (const Linha &l : linhas)
    EXPECT_EQ(ClassificaLinhaDoScript(QString::fromLatin1(l.linha)), l.tipo) << l.linha;
}

// The WHERE that limits a command is the statement's own: one inside
// parentheses belongs to a subquery and limits nothing, typed or in a script.
TEST(ClassificaSentenca, WhereSoNoNivelDoProprioComando) {
  // Every form here is an UPDATE or DELETE, so each must demand a WHERE. temWhere is true only
  // when the keyword sits at parenthesis depth zero of the first statement. A WHERE after a ";"
  // belongs to the next statement, and a WHERE after an unmatched ")" is not counted.
  const struct Forma {
    const char *sql;
    bool temWhere;
  } formas[] = {
      {"UPDATE t SET x = (SELECT y FROM z WHERE z.k = 1)", false},
      {"update t set x=(select max(y) from z where z.a=t.a) where t.b=1", true},
      {"update t set x = ((select 1 from z where a=1)) + (2)", false},
      {"UPDATE (SELECT a FROM t WHERE b=1) SET a=2", false},
      {"DELETE FROM t WHERE k IN (SELECT k FROM z WHERE a=1)", true},
      {"delete from t where exists (select 1 from z)", true},
      {"delete t where (a=1)", true},
      {"delete from t where x=1;", true},
      {"update t set x=1; delete from z where y=2", false},
      {"update t set x=(select '(' from dual) where y=1", true},
      {"update t set x=(select ')' from dual where 1=1)", false},
      {"update t set x=(select 1 from dual /* ) */ where 1=1)", false},
      {"update t set x=(select 1 from dual -- )\n where 1=1)", false},
      {"update t set \"(\"=1 where y=2", true},
      {"update t set x=1 ) where y=2", false},
  };
  // Parentheses inside quotes, identifiers and comments do not change the depth, so "(select '('
  // from dual) where y=1" still has its own WHERE.
  for (const Forma &f : formas) {
    const QString sql = QString::fromLatin1(f.sql);
    const TipoDaSentenca t = ClassificaSentenca(sql);
    EXPECT_TRUE(t.exigeWhere()) << f.sql;
    EXPECT_EQ(t.temWhere, f.temWhere) << f.sql;
    // Script classification must agree with the typed one: Executa exactly when the statement has
    // its own WHERE.
    EXPECT_EQ(ClassificaLinhaDoScript(sql), f.temWhere ? LinhaDoScript::Executa : LinhaDoScript::SemWhere) << f.sql;
  }
}

TEST(MotivosDeCancelamento, PecasDaLinhaEInsert) {
  // The fixed prefix every built INSERT starts with; only the VALUES list differs between cases.
  const QString inicio = QStringLiteral(
      "INSERT INTO VAZORO.TBVOKCANCELAMENTO_ECF_MOTIVO ( NR_ANO_AUTORIZACAO, NR_PROCESSAMENTO,  CD_MOTIVO, "
      "DS_JUSTIFICATIVA  ) VALUES ( ");
  // One PecasDoMotivo is reused on purpose, so a line with fewer pieces leaves the earlier fields
  // in place.
  PecasDoMotivo p;
  LePecasDoMotivo(QStringLiteral("2012;12;01;Troca d'água"), p);
  // Year and processing number go in bare, while the code and justification are quoted with the
  // apostrophe doubled: "d'água" becomes 'd''água'.
  EXPECT_EQ(InsertDoMotivo(p), inicio + QStringLiteral("2012,12,'01','Troca d''água')"));
  // A short line keeps the previous justification; pieces past the fourth are dropped.
  LePecasDoMotivo(QStringLiteral("2013; 7 ;02"), p);
  EXPECT_EQ(InsertDoMotivo(p), inicio + QStringLiteral("2013,7,'02','Troca d''água')"));
  LePecasDoMotivo(QStringLiteral("2014;8;03;Outra;sobra;mais"), p);
  EXPECT_EQ(InsertDoMotivo(p), inicio + QStringLiteral("2014,8,'03','Outra')"));
  // Year and processing number must be whole numbers: nothing to send.
  for (const char *ruim : {"20x2;12;01;x", "2012;1e2;01;x", "2012;12' OR 1=1;01;x", "2012;;01;x"}) {
    LePecasDoMotivo(QString::fromLatin1(ruim), p);
    EXPECT_TRUE(InsertDoMotivo(p).isEmpty()) << ruim;
  }

  // Valid UTF-8 bytes are decoded as UTF-8.
  EXPECT_EQ(TextoDeArquivoDePessoas(QByteArray("Troca d'\xc3\xa1gua")), QStringLiteral("Troca d'água"));
  // A lone \xe1 is not valid UTF-8, so the text is read as Windows-1252 and yields the same word.
  EXPECT_EQ(TextoDeArquivoDePessoas(QByteArray("Troca d'\xe1gua")), QStringLiteral("Troca d'água"));
  // CRLF and LF both end a line, an inner empty line is kept, and the final newline adds no empty
  // entry.
  EXPECT_EQ(LinhasDoTexto(QStringLiteral("a\r\nb\n\nc\n")),
            (QStringList{QStringLiteral("a"), QStringLiteral("b"), QString(), QStringLiteral("c")}));
}

// Each line targets one ECF by year, number and serial, and changes it only while it is still
// RECADASTRADO, so running the script twice changes nothing the second time.
TEST(CorrecaoDoRecadastramento, LinhaChaveadaPorAnoNumeroESerie) {
  EXPECT_EQ(LinhaDeCorrecaoDoRecadastramento(2024, 9102, QStringLiteral("FT01'X")),
            QStringLiteral("UPDATE VAZORO.TBECF  SET DS_RECADASTRAMENTO='DISPENSADO'  WHERE NR_ANO_AUTORIZACAO=2024"
                           "   AND NR_PROCESSAMENTO  =9102   AND NR_SERIE_EQUIPAMENTO='FT01''X'   AND "
                           "DS_RECADASTRAMENTO='RECADASTRADO' "));
}

// Each test gets fresh globals, a form built after the table exists, and an exception counter.
class TesteConsultasTest : public AmbienteDeFormulario {
 protected:
  void SetUp() override {
    AmbienteDeFormulario::SetUp();
    // The trailing slash matters because file names are appended straight to PastaAplicativo.
    PastaAplicativo = app.path() + u'/';
    // Owned by the fixture and deleted in TearDown; the global is reset to null there.
    ConfigIni = new IniFile(PastaAplicativo + QStringLiteral("CONFIG.INI"));
    // The identifier that decides which console buttons the user gets.
    UsuarioLogado.IdentificadorAcesso = QStringLiteral("12345674");
    // Any exception reaching the application handler is counted, and tests end by checking erros
    // to prove none did.
    setApplicationExceptionHandler([this](std::exception_ptr) { ++erros; });
    // UPD_UPDATE is named to contain UPDATE, so classification must go by the first word and not
    // by any substring.
    db.engine().execute(QStringLiteral("CREATE TABLE VAZORO.T (X VARCHAR2(10), UPD_UPDATE NUMBER(4))"));
    db.engine().execute(QStringLiteral("INSERT INTO VAZORO.T VALUES ('a', 1)"));
    db.engine().execute(QStringLiteral("INSERT INTO VAZORO.T VALUES ('b', 2)"));
    // The form is built last so it starts with the folder, settings and table in place.
    form = std::make_unique<TfTesteConsultas>();
  }
  void TearDown() override {
    // The form goes first, while the globals it may use on destruction still exist.
    form.reset();
    // Releases any key a test held down, such as Esc, so it cannot affect the next test.
    KeyState::releaseAll();
    setApplicationExceptionHandler({});
    delete ConfigIni;
    ConfigIni = nullptr;
    AmbienteDeFormulario::TearDown();
  }
  // Returns the first column of the first row, or -1 when the query returns no rows.
  qint64 conta(const QString &sql) {
    const DataPacket p = db.engine().query(sql);
    return p.rows.isEmpty() ? -1 : p.rows.first()[0].toLongLong();
  }
  // Writes input files into origem, apart from the application folder, and returns the full path.
  QString escreve(const QString &nome, const QByteArray &conteudo) {
    const QString caminho = origem.filePath(nome);
    QFile f(caminho);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
    return caminho;
  }
  QString le(const QString &caminho) {
    QFile f(caminho);
    // A missing file reads as "<ausente>" so a comparison fails with a visible value.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<ausente>");
  }
  void executa(const QString &sql) {
    form->Memo1->setPlainText(sql);
    // Calls the handler directly, not through a click, so no button is the sender here.
    form->btExecutarSQLClick();
  }

  // app is the application folder; origem holds the files the tests hand to file pickers.
  QTemporaryDir app, origem;
  ScriptedDialogs dialogs;
  std::unique_ptr<TfTesteConsultas> form;
  int erros = 0;
};

// Queries open into the grid without prompts, DDL and DELETE ask first, an UPDATE without its own
// WHERE is refused, and server errors are reported.
TEST_F(TesteConsultasTest, ExecutarConsultasComandosERecusas) {
  form->show();
  // A column named like a command is a query, opened into the grid.
  executa(QStringLiteral("select upd_update from VAZORO.T order by 1"));
  ASSERT_TRUE(form->ClientDataSet1->Active());
  EXPECT_EQ(form->ClientDataSet1->RecordCount(), 2);
  EXPECT_EQ(form->StaticText1->text(), QStringLiteral("Concluído"));
  EXPECT_TRUE(form->btExportaCSV->isEnabled());
  executa(QStringLiteral("  -- x\nSELECT 1 FROM DUAL"));
  EXPECT_EQ(form->ClientDataSet1->RecordCount(), 1);
  EXPECT_EQ(dialogs.shown().size(), 0);

  // DDL asks naming its keyword; No leaves the table.
  dialogs.no(QStringLiteral("Esta sentença SQL contém um comando DROP\n"));
  executa(QStringLiteral("DROP TABLE VAZORO.T"));
  EXPECT_EQ(dialogs.shown().last().caption, QStringLiteral("Atenção"));
  EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM VAZORO.T")), 2);

  // UPDATE without WHERE as a keyword: refused, nothing sent, the text kept.
  for (const char *semWhere : {"update VAZORO.T set x=1", "update VAZORO.T set x='where'",
                               "update VAZORO.T set x=1 -- where",
                               "update VAZORO.T set x=(select max(x) from VAZORO.T where upd_update=2)"}) {
    // The count of statements recorded before the attempt; an equal count afterwards proves
    // nothing reached the server.
    const int enviados = int(rec->statements.size());
    executa(QString::fromLatin1(semWhere));
    // The fourth case is refused too, because its only WHERE sits inside the subquery.
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Este comando requer uma cláusula condicional <WHERE>")) << semWhere;
    EXPECT_EQ(rec->statements.size(), enviados) << semWhere;
    EXPECT_EQ(form->Memo1->toPlainText(), QString::fromLatin1(semWhere));
  }
  // Row 'a' is untouched after all four refusals.
  EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM VAZORO.T WHERE X='a'")), 1);

  // Typed DDL runs once confirmed.
  dialogs.yes(QStringLiteral("comando CREATE"));
  executa(QStringLiteral("CREATE TABLE VAZORO.NOVA (N NUMBER(2))"));
  EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM VAZORO.NOVA")), 0);

  dialogs.yes(QStringLiteral("comando DELETE"));
  // A DELETE with a WHERE still asks, naming its keyword.
  executa(QStringLiteral("delete VAZORO.T where x='a'"));
  EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM VAZORO.T")), 1);

  // Blank text of spaces and newlines counts as no statement.
  executa(QStringLiteral("   \n  "));
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Náo há sentença SQL a executar!"));
  EXPECT_EQ(erros, 0);

  // A statement the server refuses, run by a click: the fixed text, told
  // with the window settled, names the button that ran it and goes on with
  // the server's message.
  QApplication::setActiveWindow(form.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  const struct Falha {
    const char *sql, *servidor;
  } falhas[] = {{"select * from VAZORO.NAOEXISTE", "ORA-00942: table or view does not exist"},
                {"select * from VAZORO.T;", "ORA-"}};
  for (const Falha &f : falhas) {
    form->Memo1->setPlainText(QString::fromLatin1(f.sql));
    // A real mouse click, unlike executa, lets the message name btExecutarSQL as the control that
    // ran it.
    QTest::mouseClick(form->btExecutarSQL, Qt::LeftButton);
    EXPECT_EQ(form->StaticText1->text(), QStringLiteral("Não concluído")) << f.sql;
    // After a failure the connection is closed, and the button is usable again.
    EXPECT_FALSE(dm->spc()->Connected()) << f.sql;
    EXPECT_TRUE(form->btExecutarSQL->isEnabled()) << f.sql;
    const QString texto = dialogs.lastText();
    EXPECT_TRUE(texto.startsWith(QStringLiteral("Erro de conexão!\nTente novamente."))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("\nForm: fTesteConsultas\nControle: btExecutarSQL\n")))
        << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("\n\nMensagem do servidor: ") + QLatin1String(f.servidor)))
        << texto.toStdString();
    // The connection URL, when there is one, must not appear in the text shown to the user.
    EXPECT_FALSE(texto.contains(dm->spc()->URL(), Qt::CaseInsensitive) && !dm->spc()->URL().isEmpty());
  }
  EXPECT_EQ(erros, 0);
  // Every queued answer was used and no unexpected prompt appeared.
  EXPECT_EQ(dialogs.remaining(), 0);
  EXPECT_TRUE(dialogs.failures().isEmpty());
}

TEST_F(TesteConsultasTest, CsvDaConsultaSemOPreenchimentoDaColunaDeLarguraFixa) {
  // An IE of 13 digits in a CHAR(14) column comes back padded with a blank;
  // the serial is no IE and keeps its letters and digits as they are.
  db.engine().execute(QStringLiteral("CREATE TABLE VAZORO.C (CD_IE CHAR(14), NR_SERIE_EQUIPAMENTO VARCHAR2(20), "
                                     "DS_OBS VARCHAR2(20))"));
  db.engine().execute(QStringLiteral("INSERT INTO VAZORO.C VALUES ('1002003004642', 'FT0100000123', ' a  b')"));
  form->show();
  executa(QStringLiteral("select * from VAZORO.C"));
  ASSERT_EQ(form->ClientDataSet1->RecordCount(), 1);
  // The grid shows the CHAR(14) value with its padding blank, so trimming must happen in the
  // export.
  ASSERT_EQ(form->ClientDataSet1->FieldByName(QStringLiteral("CD_IE"))->AsString(), QStringLiteral("1002003004642 "));
  // Exports into the application folder as a file matching Consulta_*.csv; exactly one must
  // appear.
  form->btExportaCSV->click();
  const QStringList csvs = QDir(app.path()).entryList({QStringLiteral("Consulta_*.csv")}, QDir::Files);
  ASSERT_EQ(csvs.size(), 1) << dialogs.texts().join(u'\n').toStdString();
  EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("CONCLUÍDO PARA ")));
  const QStringList linhas = le(app.filePath(csvs[0])).split(QStringLiteral("\r\n"));
  ASSERT_GE(linhas.size(), 2);
  // The IE has its padding blank dropped and is written after a leading apostrophe. DS_OBS keeps
  // its inner and leading blanks, and every field is followed by ";", the last one included.
  EXPECT_EQ(linhas[1], QStringLiteral("'1002003004642;FT0100000123; a  b;"));
}

// Only identifiers listed under sql_executar may run statements. The other helper buttons stay
// available, and the sample queries they write must run.
TEST_F(TesteConsultasTest, ExecutarSoParaAsContasDeSqlExecutarEAsAmostras) {
  // The demo's settings, with sql_executar naming this machine's account.
  QFile demo(sourcePath(QStringLiteral("config/demo/deployment.ini")));
  ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
  QString texto = QString::fromUtf8(demo.readAll());
  // Putting this machine's Windows account in sql_executar shows that the OS account grants
  // nothing; only the logged identifier counts.
  texto.replace(QStringLiteral("sql_executar=12345674"), QStringLiteral("sql_executar=") + NomeDoUsuarioWindows());
  const QString ini = escreve(QStringLiteral("deployment.ini"), texto.toUtf8());
  // Settings loaded from the rewritten file; cfg is put back as the instance before the test ends.
  DeploymentSettings outra;
  ASSERT_TRUE(outra.load(ini));
  DeploymentSettings::setInstance(&outra);

  // An identifier of dba but not of sql_executar; the OS account counts for nothing.
  UsuarioLogado.IdentificadorAcesso = QStringLiteral("12345674");
  form->show();
  // Visibility is worked out when the form is shown.
  EXPECT_FALSE(form->btExecutarSQL->isVisible());
  executa(QStringLiteral("delete VAZORO.T where x='a'"));
  // The handler checks the permission itself: calling it directly still deletes nothing.
  EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM VAZORO.T")), 2);
  for (QPushButton *b : {form->btLimparAspas, form->btLimpar, form->btGeraScriptTabela, form->btGeraScriptTexto,
                         form->btExecutarScriptArquivo, form->btDataHora, form->BitBtn1, form->btUsuariosECF})
    EXPECT_TRUE(b->isVisible()) << b->objectName().toStdString();
  DeploymentSettings::setInstance(&cfg);
  // Hiding and showing again makes the form recompute visibility with the restored settings.
  form->hide();
  form->show();
  EXPECT_TRUE(form->btExecutarSQL->isVisible());

  // The table list, and the helpers that fill the editor.
  ASSERT_GT(form->lbTabelas->count(), 0);
  const auto itens = form->lbTabelas->findItems(QStringLiteral("TBECF"), Qt::MatchExactly);
  ASSERT_EQ(itens.size(), 1);
  // Clicking a table fills the editor with a query limited to ten rows.
  form->lbTabelasClick(itens.first());
  EXPECT_EQ(form->Memo1->toPlainText(), QStringLiteral("select * from VAZORO.TBECF\nwhere rownum <= 10"));
  form->btDataHoraClick();
  form->btExecutarSQLClick();
  ASSERT_TRUE(form->ClientDataSet1->Active());
  // The expectation holds the fixed clock value that the test engine returns.
  EXPECT_EQ(form->ClientDataSet1->FieldByName(QStringLiteral("DataHora"))->AsString(),
            QStringLiteral("14.03.2025 10:15:00"));
  // The ECF users sample must run without raising.
  form->btUsuariosECFClick();
  form->btExecutarSQLClick();
  EXPECT_EQ(erros, 0);
  form->Memo1->setPlainText(QStringLiteral("'select * ' + 'from t'"));
  // Removing the four quote marks and the plus sign while keeping the blanks leaves three blanks
  // between "*" and "from".
  form->btLimparAspasClick();
  EXPECT_EQ(form->Memo1->toPlainText(), QStringLiteral("select *   from t"));
  // Clearing the editor disables the buttons that need text.
  form->btLimparClick();
  EXPECT_FALSE(form->btExecutarSQL->isEnabled());
  EXPECT_FALSE(form->btLimpar->isEnabled());
}

// Only the INSERT and the UPDATE on 'a' change rows (2). The bare UPDATE and the subquery-WHERE
// UPDATE are skipped, and the select and comments are passed over. The missing table and the
// trailing ";" fail and go to the error file. The DELETE matching nothing is counted as a command
// that changed no row.
TEST_F(TesteConsultasTest, ScriptContaOsExecutadosAcrescentaErrosEReconecta) {
  QStringList linhas = {
      QStringLiteral("-- amostra"),
      QStringLiteral("INSERT INTO VAZORO.T VALUES ('c', 3)"),
      QStringLiteral("UPDATE VAZORO.T SET UPD_UPDATE=10 WHERE X='a'"),
      QStringLiteral("UPDATE VAZORO.T SET UPD_UPDATE=99"),
      QStringLiteral("DELETE FROM VAZORO.NAO_EXISTE WHERE X=1"),
      QStringLiteral("UPDATE VAZORO.T SET UPD_UPDATE=11 WHERE X='b';"),
      QStringLiteral("select * from VAZORO.T"),
      // Its WHERE is the subquery's: skipped like a bare UPDATE.
      QStringLiteral("UPDATE VAZORO.T SET UPD_UPDATE=(SELECT MAX(UPD_UPDATE) FROM VAZORO.T WHERE X='b')"),
      // Runs and changes no row.
      QStringLiteral("DELETE FROM VAZORO.T WHERE X='nenhum'"),
  };
  // Twelve more lines passed over: 20 lines not skipped in all.
  for (int i = 0; i < 12; ++i)
    linhas << QStringLiteral("-- comentário %1").arg(i);
  // Lines are joined with LF; the same text must appear in the editor afterwards.
  const QString script = escreve(QStringLiteral("script.sql"), linhas.join(u'\n').toUtf8());
  // The error file sits in the application folder, not beside the script.
  const QString arquivoDeErros = PastaAplicativo + QStringLiteral("Erros_Execucao_de_Script.txt");
  const QString esperado = QStringLiteral("Concluído! 2 linhas atualizadas para o arquivo ") +
                           QDir::toNativeSeparators(script) +
                           QStringLiteral("\n\n1 comando executado não alterou nenhuma linha.");
  // Only the two failed lines are written, each followed by a newline.
  const QString falhas = linhas[4] + u'\n' + linhas[5] + u'\n';

  // Baseline of connection openings, so the count checked below is this run's own.
  const int aberturas = dm->spc()->openCount();
  // Answers the file picker with the script, then Yes to the confirmation.
  dialogs.file(script).yes(QStringLiteral("Confirma execução dos scripts listados acima?"));
  form->btExecutarScriptArquivoClick();
  EXPECT_EQ(dialogs.lastText(), esperado);
  EXPECT_EQ(dm->spc()->openCount() - aberturas, 2); // once, and again after line 15
  EXPECT_FALSE(dm->spc()->Connected());
  EXPECT_EQ(le(arquivoDeErros), falhas);
  // a became 10, b kept 2 because its UPDATE failed, and the new c has 3.
  EXPECT_EQ(conta(QStringLiteral("SELECT SUM(UPD_UPDATE) FROM VAZORO.T")), 10 + 2 + 3);
  EXPECT_EQ(form->Memo1->toPlainText(), linhas.join(u'\n'));

  // A second run appends; Esc with Yes stops after the insert.
  rec->recusa = [](const QString &sql) {
    if (sql.startsWith(QLatin1String("INSERT")))
      KeyState::setKeyDown(Qt::Key_Escape, true);
    return false;
  };
  // Yes to the cancel prompt stops the run, so no failing line is reached and the error file keeps
  // only the first run's lines.
  dialogs.file(script).yes(QStringLiteral("Confirma execução")).yes(QStringLiteral("Confirma cancelamento?"));
  form->btExecutarScriptArquivoClick();
  EXPECT_EQ(dialogs.shown().at(dialogs.shown().size() - 2).caption, QStringLiteral("Interrupção de Tarefa"));
  EXPECT_EQ(dialogs.lastText(),
            QStringLiteral("Concluído! 1 linhas atualizadas para o arquivo ") + QDir::toNativeSeparators(script));
  EXPECT_EQ(le(arquivoDeErros), falhas);
  // Each of the two runs inserted one 'c' row.
  EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM VAZORO.T WHERE X='c'")), 2);
  EXPECT_EQ(dialogs.remaining(), 0);
  EXPECT_EQ(erros, 0);
}

// Only SER'01 and SER02 qualify: re-registered, with a cessation certificate for their own IE.
// SER03's certificate names another IE, SER04 is not RECADASTRADO, and SER05's reason is not
// cessation.
TEST_F(TesteConsultasTest, GeradorDeCorrecaoRodadoPeloScript) {
  // Two re-registered ECFs with a cessation certificate for the same IE, one
  // whose certificate is another IE's, one not re-registered.
  const struct Ecf {
    int ano, processamento;
    const char *serie, *ie, *situacao, *ieDoAtestado, *motivo;
  } ecfs[] = {
      {2024, 11, "SER'01", "111", "RECADASTRADO", "111", "04 - CESSAÇÃO"},
      {2025, 12, "SER02", "222", "RECADASTRADO", "222", "04 - CESSAÇÃO"},
      {2025, 13, "SER03", "333", "RECADASTRADO", "999", "04 - CESSAÇÃO"},
      {2025, 14, "SER04", "444", "PENDENTE", "444", "04 - CESSAÇÃO"},
      {2025, 15, "SER05", "555", "RECADASTRADO", "555", "02 - MANUTENÇÃO"},
  };
  // Each ECF's certificate takes the next id.
  int atestado = 990001;
  // SER02 ceased twice: still one ECF, one line.
  db.engine().execute(QStringLiteral("INSERT INTO VAZORO.TBVOK_INTERVENCOES (ID_ATESTADO, CD_ECF_NUMFAB, "
                                     "CD_EMPRESA_IE, DS_INTERV_MOTIVO) VALUES (990100, 'SER02', '222', "
                                     "'04 - CESSAÇÃO')"));
  for (const Ecf &e : ecfs) {
    // QuotedStr wraps the serial in quotes and doubles its apostrophe, so %4 is left unquoted in
    // the template.
    db.engine().execute(
        QStringLiteral("INSERT INTO VAZORO.TBECF (NR_ANO_AUTORIZACAO, NR_PROCESSAMENTO, CD_IE, "
                       "NR_SERIE_EQUIPAMENTO, DT_AUTORIZACAO, FL_CONFIRMADO, DS_RECADASTRAMENTO) "
                       "VALUES (%1, %2, '%3', %4, SYSDATE, 'S', '%5')")
            .arg(e.ano)
            .arg(e.processamento)
            .arg(QLatin1String(e.ie), QuotedStr(QString::fromLatin1(e.serie)), QLatin1String(e.situacao)));
    db.engine().execute(
        QStringLiteral("INSERT INTO VAZORO.TBVOK_INTERVENCOES (ID_ATESTADO, CD_ECF_NUMFAB, "
                       "CD_EMPRESA_IE, DS_INTERV_MOTIVO) VALUES (%1, %2, '%3', '%4')")
            .arg(atestado++)
            .arg(QuotedStr(QString::fromLatin1(e.serie)), QLatin1String(e.ieDoAtestado), QString::fromUtf8(e.motivo)));
  }
  // The generator writes Scripts/Update_PENDENTE_TABECF.txt in the application folder.
  form->btGeraScriptTabelaClick();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Concluído!"));
  const QString script = PastaAplicativo + QStringLiteral("Scripts/Update_PENDENTE_TABECF.txt");
  // The schema's own demo rows may add lines of their own; these are ours.
  const QString geradas = le(script);
  for (const QString &l : {LinhaDeCorrecaoDoRecadastramento(2024, 11, QStringLiteral("SER'01")),
                           LinhaDeCorrecaoDoRecadastramento(2025, 12, QStringLiteral("SER02"))})
    EXPECT_EQ(geradas.count(l + u'\n'), 1) << l.toStdString();
  // One line per ECF to fix, whatever the number of its certificates.
  const QStringList linhasGeradas = LinhasDoTexto(geradas);
  // The set and the list are the same size only when no line repeats.
  EXPECT_EQ(QSet<QString>(linhasGeradas.begin(), linhasGeradas.end()).size(), linhasGeradas.size());
  for (const char *fora : {"SER03", "SER04", "SER05"})
    EXPECT_FALSE(geradas.contains(QLatin1String(fora))) << fora;
  // The generator uses cdsTempo1 through DataSource1 and leaves it closed.
  EXPECT_EQ(form->DataSource1->dataSet(), dm->cdsTempo1);
  EXPECT_FALSE(dm->cdsTempo1->Active());

  dialogs.file(script).yes(QStringLiteral("Confirma execução"));
  form->btExecutarScriptArquivoClick();
  // Each generated line updates one row, so the count of newlines is the expected number of rows
  // updated.
  EXPECT_EQ(dialogs.lastText(),
            QStringLiteral("Concluído! %1 linhas atualizadas para o arquivo ").arg(geradas.count(u'\n')) +
                QDir::toNativeSeparators(script));
  const DataPacket p = db.engine().query(
      QStringLiteral("SELECT NR_PROCESSAMENTO, DS_RECADASTRAMENTO FROM VAZORO.TBECF WHERE NR_PROCESSAMENTO "
                     "BETWEEN 11 AND 15 AND NR_SERIE_EQUIPAMENTO LIKE 'SER%' ORDER BY 1"));
  ASSERT_EQ(p.rows.size(), 5);
  // Expected state per processing number 11 to 15: only 11 and 12 become DISPENSADO.
  const char *esperadas[] = {"DISPENSADO", "DISPENSADO", "RECADASTRADO", "PENDENTE", "RECADASTRADO"};
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(p.rows[i][1].toString(), QLatin1String(esperadas[i])) << i;

  // Run again, the script changes nothing and says so.
  dialogs.file(script).yes(QStringLiteral("Confirma execução"));
  form->btExecutarScriptArquivoClick();
  // Every line now finds no RECADASTRADO row, so all n count as unchanged, with a singular or
  // plural message.
  const int n = int(linhasGeradas.size());
  EXPECT_EQ(dialogs.lastText(),
            QStringLiteral("Concluído! 0 linhas atualizadas para o arquivo ") + QDir::toNativeSeparators(script) +
                (n == 1 ? QStringLiteral("\n\n1 comando executado não alterou nenhuma linha.")
                        : QStringLiteral("\n\n%1 comandos executados não alteraram nenhuma linha.").arg(n)));
  EXPECT_EQ(erros, 0);
}

TEST_F(TesteConsultasTest, ImportacaoDeMotivos) {
  // UTF-8 is tried first; this file is Windows-1252.
  const QString arquivo = escreve(QStringLiteral("motivos.txt"), QByteArray("2012;12;01;Troca d'\xe1gua\r\n"
                                                                            "2012;14;02\r\n"
                                                                            "20x2;13;01;ano inv\xe1lido\r\n"
                                                                            "2012;12;03;repetido\r\n"
                                                                            "2012;15;77;motivo inexistente\r\n"));
  dialogs.file(arquivo);
  form->btGeraScriptTextoClick();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Importados 2"));
  const DataPacket p = db.engine().query(QStringLiteral(
      "SELECT NR_PROCESSAMENTO, CD_MOTIVO, DS_JUSTIFICATIVA FROM VAZORO.TBVOKCANCELAMENTO_ECF_MOTIVO ORDER BY 1"));
  ASSERT_EQ(p.rows.size(), 2);
  EXPECT_EQ(p.rows[0][2].toString(), QStringLiteral("Troca d'água"));
  EXPECT_EQ(p.rows[1][0].toInt(), 14);
  EXPECT_EQ(p.rows[1][1].toInt(), 2);
  EXPECT_EQ(p.rows[1][2].toString(), QStringLiteral("Troca d'água"));
  // Nothing containing the invalid year was ever sent.
  EXPECT_EQ(rec->containing(QStringLiteral("20x2")).size(), 0);
  EXPECT_EQ(le(PastaAplicativo + QStringLiteral("Scripts/Erros_motivos.txt")),
            QStringLiteral("20x2;13;01;ano inválido\n2012;12;03;repetido\n2012;15;77;motivo inexistente\n"));
  EXPECT_EQ(dialogs.remaining(), 0);
  EXPECT_EQ(erros, 0);
}

// Adds the upload form and a file named after kSerie, for the fiscal-memory re-send from the
// console.
class ReenvioMFTest : public TesteConsultasTest {
 protected:
  void SetUp() override {
    TesteConsultasTest::SetUp();
    // The fixture owns the upload form; the global is pointed at it so the console can reach it,
    // and cleared before it is destroyed.
    envio = std::make_unique<TfArquivoBinario_DBA>();
    fArquivoBinario_DBA = envio.get();
    // A 3003-byte file in origem, named after the serial.
    arquivo = escreve(kSerie + QStringLiteral("_20250101_101010.MF"), QByteArray("E01") + QByteArray(3000, 'Z'));
  }
  void TearDown() override {
    fArquivoBinario_DBA = nullptr;
    envio.reset();
    TesteConsultasTest::TearDown();
  }
  // The administrator fills the upload form and confirms; `depois` runs once it closed.
  void preenche(std::function<void()> depois = {}) {
    dialogs.file(arquivo);
    aoAbrirModal<TfArquivoBinario_DBA>([this, depois](TfArquivoBinario_DBA &f) {
      f.btLocalizarArquivo->click();
      f.EditAtestado->setText(QStringLiteral("7101"));
      f.EditNrFabricacaoECF->setText(kSerie);
      f.btConfirmar->click();
      if (depois)
        depois();
    });
  }
  // Builds one attempt's expected line; a result starting with 'E' puts a second blank before
  // "Tentativa", e.g. linha(2, "Erro - ") gives "... MF -  Tentativa 2/3: Erro - \n".
  QString linha(int n, const char *fim) {
    return QStringLiteral("Envio do arquivo binário da MF - %1Tentativa %2/3: %3\n")
        .arg(QString::fromUtf8(fim).startsWith(u'E') ? QStringLiteral(" ") : QString())
        .arg(n)
        .arg(QString::fromUtf8(fim));
  }
  const QString kSerie = QStringLiteral("BE040000000000101");
  std::unique_ptr<TfArquivoBinario_DBA> envio;
  QString arquivo;
};

TEST_F(ReenvioMFTest, ArquivoSumidoRecusaEFalhasAntesDoOk) {
  // The file went away after the form's checks.
  preenche([this] { QFile::remove(arquivo); });
  form->BitBtn1Click();
  EXPECT_EQ(dialogs.lastText(),
            QStringLiteral("Arquivo MF indicado como: \n\n") + arquivo + QStringLiteral("\n\nnão encontrado!"));

  // No to creating the row: one attempt, declined, nothing written.
  arquivo = escreve(kSerie + QStringLiteral("_20250101_101010.MF"), QByteArray("E01") + QByteArray(3000, 'Z'));
  preenche();
  // Declining to create the missing row ends the re-send at its first attempt.
  dialogs.no(QStringLiteral("Atestado ou ECF não localizado"));
  form->BitBtn1Click();
  EXPECT_EQ(dialogs.lastText(), linha(1, "Não enviado (registro não criado)"));
  EXPECT_EQ(
      conta(QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBVOK_ARQ_MF WHERE NR_SERIE_EQUIPAMENTO='") + kSerie + u'\''),
      0);
  EXPECT_TRUE(MensagemRetorno.isEmpty());

  // A write failing twice, then stored.
  db.engine().execute(QStringLiteral("INSERT INTO VAZORO.TBVOK_ARQ_MF (NR_SERIE_EQUIPAMENTO, ID_ATESTADO) VALUES ('") +
                      kSerie + QStringLiteral("', 7101)"));
  // The first two UPDATEs are refused and the third goes through, using all three attempts.
  int recusas = 2;
  rec->recusa = [&recusas](const QString &sql) {
    return sql.startsWith(QLatin1String("UPDATE VAZORO.TBVOK_ARQ_MF")) && recusas-- > 0;
  };
  preenche();
  form->BitBtn1Click();
  EXPECT_EQ(dialogs.lastText(), linha(1, "Erro - ") + linha(2, "Erro - ") + linha(3, "OK "));
  EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBVOK_ARQ_MF WHERE NM_ARQUIVO IS NOT NULL AND "
                                 "NR_SERIE_EQUIPAMENTO='") +
                  kSerie + u'\''),
            1);

  // A key violation is not tried again.
  rec->recusa = [](const QString &sql) { return sql.startsWith(QLatin1String("UPDATE VAZORO.TBVOK_ARQ_MF")); };
  rec->textoDaRecusa = QStringLiteral("ORA-00001: unique constraint (VAZORO.PK_TBVOK_ARQ_MF) violated");
  // Clears NM_ARQUIVO so the row again waits for a file.
  db.engine().execute(QStringLiteral("UPDATE VAZORO.TBVOK_ARQ_MF SET NM_ARQUIVO=NULL WHERE NR_SERIE_EQUIPAMENTO='") +
                      kSerie + u'\'');
  preenche();
  form->BitBtn1Click();
  EXPECT_EQ(dialogs.lastText(),
            linha(1, "Erro - ").chopped(1) +
                QStringLiteral("Violação de chave primária/única - Já existe um registro com essa chave!\n"));
  EXPECT_EQ(dialogs.remaining(), 0);
  EXPECT_EQ(erros, 0);
}

TEST_F(ReenvioMFTest, FalhaForaDaGravacaoLimpaOStatusEORetorno) {
  // The main form supplies the status line the re-send writes to; the global is cleared at the
  // end.
  TfPrincipal principal;
  fPrincipal = &principal;
  db.engine().execute(QStringLiteral("INSERT INTO VAZORO.TBVOK_ARQ_MF (NR_SERIE_EQUIPAMENTO, ID_ATESTADO) VALUES ('") +
                      kSerie + QStringLiteral("', 7101)"));
  // The first write is refused; the second attempt's row lookup fails.
  int consultas = 0;
  // Every write is refused, and the row lookup fails on its second run, so the second attempt
  // fails outside the write.
  rec->recusa = [&consultas](const QString &sql) {
    if (sql.startsWith(QLatin1String("UPDATE VAZORO.TBVOK_ARQ_MF")))
      return true;
    return sql.startsWith(QLatin1String("SELECT * FROM VAZORO.TBVOK_ARQ_MF")) && ++consultas == 2;
  };
  preenche();
  // The failure reaches the application handler once instead of escaping the click.
  EXPECT_NO_THROW(form->BitBtn1Click());
  EXPECT_EQ(consultas, 2);
  EXPECT_EQ(erros, 1);
  // After that failure the status line and MensagemRetorno are left empty and the connection is
  // closed.
  EXPECT_TRUE(principal.stMensagens->text().isEmpty()) << principal.stMensagens->text().toStdString();
  EXPECT_TRUE(MensagemRetorno.isEmpty()) << MensagemRetorno.toStdString();
  EXPECT_FALSE(dm->spc()->Connected());

  // The next re-send tells its own attempts only.
  rec->recusa = {};
  preenche();
  form->BitBtn1Click();
  EXPECT_EQ(dialogs.lastText(), linha(1, "OK "));
  EXPECT_TRUE(principal.stMensagens->text().isEmpty());
  EXPECT_EQ(dialogs.remaining(), 0);
  fPrincipal = nullptr;
}

TEST_F(ReenvioMFTest, ZibQueNaoPodeSerCriadoDizOMotivoNaCaixaDeErro) {
  // The real handler is installed so the error box text shows up as a dialog.
  setApplicationExceptionHandler(TrataExcecoes);
  // A folder holds the name the compressed file must take.
  const QString zib = NomeDoArquivoZib(PastaAplicativo, arquivo);
  // A folder at the compressed file's path makes creating that file fail.
  ASSERT_TRUE(QDir().mkpath(zib));
  preenche();
  form->BitBtn1Click();
  const QString texto = dialogs.lastText();
  EXPECT_TRUE(texto.startsWith(QStringLiteral("Não foi possível concluir a operação!\n"))) << texto.toStdString();
  EXPECT_TRUE(
      texto.contains(QStringLiteral("\n\nCausa: Não foi possível criar o arquivo ") + QDir::toNativeSeparators(zib)))
      << texto.toStdString();
  // No row is written when the compressed file cannot be made.
  EXPECT_EQ(
      conta(QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBVOK_ARQ_MF WHERE NR_SERIE_EQUIPAMENTO='") + kSerie + u'\''),
      0);
}

// I.10 opens the console made at start-up, frees it, and makes a new one the
// next time; its button reaches the upload form.
class ConsoleI10Test : public GerenteTest {};

TEST_F(ConsoleI10Test, AbreOConsoleEOEnvioDoArquivoMF) {
  QTemporaryDir pasta;
  // A fresh folder and settings of its own; ConfigIni is reset to null before the stack IniFile
  // goes away.
  PastaAplicativo = pasta.path() + u'/';
  IniFile ini(PastaAplicativo + QStringLiteral("CONFIG.INI"));
  ConfigIni = &ini;
  UsuarioLogado.IdentificadorAcesso = QStringLiteral("12345674");
  UsuarioLogado.Departamento = QStringLiteral("KOVAN");
  // The menu builds consoles by class name through this factory.
  FormulariosDoMenu::Registra(QStringLiteral("TfTesteConsultas"),
                              [](QWidget *dono) { return new TfTesteConsultas(dono); });
  registrados << QStringLiteral("TfTesteConsultas");
  // The console made at start-up, with no owner; vigia turns null once it is deleted.
  auto *inicial = new TfTesteConsultas;
  QPointer<TfTesteConsultas> vigia(inicial);
  TfArquivoBinario_DBA envio;
  fArquivoBinario_DBA = &envio;

  bool abriuEnvio = false;
  // The upload form is cancelled as soon as it opens.
  aoAbrirModal<TfArquivoBinario_DBA>([&abriuEnvio](TfArquivoBinario_DBA &f) {
    abriuEnvio = true;
    f.btCancelar->click();
  });
  TfTesteConsultas *visto = nullptr;
  // The console records which instance was shown and clicks its upload button.
  aoAbrirModal<TfTesteConsultas>([&visto](TfTesteConsultas &c) {
    visto = &c;
    c.BitBtn1->click();
  });
  gerente->ExecutaItem(QStringLiteral("I.10"));
  // The first run shows the console made at start-up, which is then freed and the global cleared.
  EXPECT_EQ(visto, inicial);
  EXPECT_TRUE(abriuEnvio);
  EXPECT_TRUE(vigia.isNull());
  EXPECT_EQ(fTesteConsultas, nullptr);

  // The second run must build a new console from the factory, and clears the global again.
  visto = nullptr;
  aoAbrirModal<TfTesteConsultas>([&visto](TfTesteConsultas &c) { visto = &c; });
  gerente->ExecutaItem(QStringLiteral("I.10"));
  EXPECT_NE(visto, nullptr);
  EXPECT_EQ(fTesteConsultas, nullptr);
  fArquivoBinario_DBA = nullptr;
  ConfigIni = nullptr;
}

} // namespace
