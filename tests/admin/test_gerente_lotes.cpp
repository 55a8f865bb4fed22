// The console's long jobs over whole tables: the yearly export for VURN
// (modes, resume by year file, failed prefixes, Esc), the period-of-use
// export for TOVRA, the ECF users against PAF-ECF developers, the
// manufacturers' authorization flag and the replay of the PAF/UAP change
// communications, read back from the files written and the engine.
#include "gerente_fixture.h"

#include "admin/uGerenteLotes.h"
#include "core/uAplicativo.h"
#include "core/uGridTools.h"
#include "engine/Engine.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/Clock.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/TrabalhoDaJanela.h"
#include "support/EventosDoSistema.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QtTest/QTest>
#include <QTemporaryDir>
#include <QToolBar>

namespace {

// Wraps a "dd/mm/yyyy hh24:mi:ss" text in an Oracle TO_DATE call, so the insert helpers can take
// either a date expression or the bare word NULL in the same parameter. The text is pasted inside
// the quotes exactly as given.
QString D(const char *quando) {
  return QStringLiteral("TO_DATE('%1', 'dd/mm/yyyy hh24:mi:ss')").arg(QLatin1String(quando));
}

// Fixture for every batch test. SetUp points PastaAplicativo at a temporary folder, gives
// ConfigIni a fresh INI file there and installs a fixed clock. TearDown undoes these in reverse
// order, so the next test sees the previous globals again.
class LotesTest : public GerenteTest {
 protected:
  void SetUp() override {
    GerenteTest::SetUp();
    UsuarioLogado.Departamento = QStringLiteral("KOVAN");
    // Later test code switches to another identifier and sees the VURN mode selector hidden, so
    // this is the value under which the selector is shown.
    UsuarioLogado.IdentificadorAcesso = QStringLiteral("12345674");
    // An ASSERT in SetUp ends the test before any global is redirected when the temporary folder
    // could not be created.
    ASSERT_TRUE(pasta.isValid());
    anterior = PastaAplicativo;
    // The trailing slash matters: the code under test joins file names straight onto
    // PastaAplicativo, as the G.6.3 output path built below shows.
    PastaAplicativo = pasta.path() + u'/';
    ini = std::make_unique<IniFile>(pasta.filePath(QStringLiteral("CONFIG.INI")));
    // ConfigIni is a raw pointer to the fixture-owned file. TearDown clears it before the
    // unique_ptr member is destroyed, so no global is left pointing at a freed object.
    ConfigIni = ini.get();
    // From here on, anything the code reads from Clock is the fixed moment in relogio unless a
    // test calls relogio.set. The date written into the VURN error section comes from it.
    Clock::setInstance(&relogio);
  }
  void TearDown() override {
    // An Esc left held down or queued by one test would otherwise cancel the next test's first
    // batch.
    KeyState::releaseAll();
    Clock::setInstance(nullptr);
    ConfigIni = nullptr;
    PastaAplicativo = anterior;
    GerenteTest::TearDown();
  }

  // Inserts one TBECF authorization. The three date parameters are SQL expressions (a D(...) call
  // or "NULL"), not plain dates. The row is confirmed unless confirmada says otherwise, and it has
  // a fixed ato, accessory type and MD5.
  void autorizacao(int ano, int numero, const char *ie, const char *serie, const QString &autorizada,
                   const QString &cessada = QStringLiteral("NULL"), const QString &cancelada = QStringLiteral("NULL"),
                   char confirmada = 'S', const char *cnpj = "11222333000181") {
    // The two int args fill %1 and %2. The multi-string arg then fills the lowest remaining
    // placeholders in order: %3 is ie, %4 cnpj, %5 serie, %6 to %8 the three dates and %9 the
    // confirmation flag.
    db.engine().execute(
        QStringLiteral("INSERT INTO VAZORO.TBECF (NR_ANO_AUTORIZACAO, NR_PROCESSAMENTO, CD_IE, CD_CNPJ, "
                       "CD_ATO_HOMOLOGATORIO, NR_SERIE_EQUIPAMENTO, DT_AUTORIZACAO, DT_CESSACAO, DT_CANCELAMENTO, "
                       "FL_CONFIRMADO, TP_ACESSORIO, CD_MD5) VALUES (%1, %2, '%3', '%4', '001/2015', '%5', %6, %7, "
                       "%8, '%9', 'PAF', 'A1B2C3D4E5F60718293A4B5C6D7E8F90')")
            .arg(ano)
            .arg(numero)
            .arg(QLatin1String(ie), QLatin1String(cnpj), QLatin1String(serie), autorizada, cessada, cancelada,
                 QString(QLatin1Char(confirmada))));
  }
  // Returns the first column of every result row as text. It is empty when the query gives no
  // rows, so callers using value(0) then get an empty string.
  QStringList coluna(const QString &sql) {
    QStringList r;
    for (const auto &linha : db.engine().query(sql).rows)
      r << linha.value(0).toString();
    return r;
  }
  // A missing file reads as "<ausente>" rather than as empty text. This lets the tests tell an
  // empty year file that was written apart from one that was never created.
  static QString Le(const QString &caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<ausente>");
  }
  static QString Consultas() { return PastaDeConsultasSalvas() + u'/'; }
  // Full path of one year's VURN file, named by LotesDoGerente itself, so the tests follow
  // whatever naming the code uses.
  QString ano(int exercicio) const { return Consultas() + LotesDoGerente::ArquivoDoExercicio(exercicio); }
  // Each prefix request for a year carries this year filter, so the count is the number of prefix
  // requests made for that year. For example, mode 0 gives 10 per year.
  int pedidosDoAno(int exercicio) const {
    return int(rec->containing(QStringLiteral("EXTRACT(YEAR FROM E.DT_AUTORIZACAO) = %1").arg(exercicio)).size());
  }

  QTemporaryDir pasta;
  QString anterior;
  std::unique_ptr<IniFile> ini;
  // Default moment for every test. Its year decides which years the VURN export walks through
  // unless a test moves the clock.
  FixedClock relogio{QDateTime(QDate(1983, 6, 10), QTime(14, 30, 0))};
};

// --- G.4 ---------------------------------------------------------------------------------------

class VurnTest : public LotesTest {
 protected:
  // Three 1982 authorizations, the second unconfirmed and ceased, and one 1983 authorization that
  // was cancelled. With the clock in 1983, only 1982 and 1983 hold data.
  void SetUp() override {
    LotesTest::SetUp();
    autorizacao(1982, 900001, "1002003004154", "AB0000000001", D("10/05/1982 09:00:00"));
    autorizacao(1982, 900002, "2002003004150", "AB0000000002", D("11/05/1982 10:00:00"), D("01/02/1983 00:00:00"),
                QStringLiteral("NULL"), 'N');
    autorizacao(1982, 900003, "0000000000000", "AB0000000003", D("12/05/1982 11:00:00"));
    autorizacao(1983, 900004, "1002003004642", "AB0000000004", D("01/03/1983 08:00:00"), QStringLiteral("NULL"),
                D("02/03/1983 00:00:00"));
  }
  // Picks the mode, then queues Yes for the export question and, when cancela is set, Yes for the
  // question shown after Esc, before the menu item runs.
  void roda(int modo, bool cancela = false) {
    gerente->RadioGroupModuloConsultaVURN->setItemIndex(modo);
    dialogs.yes(QStringLiteral("Exportação de dados ECF"));
    if (cancela)
      dialogs.yes(QStringLiteral("Confirma cancelamento?"));
    gerente->ExecutaItem(QStringLiteral("G.4"));
  }
};

// Mode 0, 1 and 2 split each year by IE prefixes of 1, 2 and 3 digits. That gives 10, 100 and 1000
// requests per year, and each first prefix is asked exactly once per year, hence 2 statements for
// two years.
TEST_F(VurnTest, CadaModoPedeUmaVezPorPrefixoEAnoEGravaAsLinhas) {
  const struct {
    int modo, pedidosPorAno;
    const char *prefixo1;
  } casos[] = {{0, 10, "SUBSTR(E.CD_IE,1,1)='1'"}, {1, 100, "SUBSTR(E.CD_IE,1,2)='10'"},
               {2, 1000, "SUBSTR(E.CD_IE,1,3)='100'"}};
  // Lines end in CRLF and the IE is followed by a space. The '1' prefix comes before the '2'
  // prefix. A ceased row carries only the date part of its cessation. Only two of the three 1982
  // rows appear.
  const QString esperado1982 =
      QStringLiteral("1002003004154 ;11222333000181;-;-;-;1982;900001;001/2015;AB0000000001;10/05/1982 09:00:00;;-;;-;\r\n"
                     "2002003004150 ;11222333000181;-;-;-;1982;900002;001/2015;AB0000000002;11/05/1982 10:00:00;"
                     "01/02/1983;-;;-;\r\n");
  for (const auto &c : casos) {
    SCOPED_TRACE(c.modo);
    // Each mode must start without year files; a year file with content would be skipped as
    // already done, which would spoil the request counts.
    QDir(Consultas()).removeRecursively();
    rec->statements.clear();
    QString statusDo07;
    // The hook sees every statement before it runs, and returning false lets it run. Here it only
    // captures the status bar at the moment prefix 07 of 1982 is requested.
    rec->recusa = [&](const QString &sql) {
      if (sql.contains(QStringLiteral("SUBSTR(E.CD_IE,1,2)='07'")) && sql.contains(QStringLiteral("= 1982")))
        statusDo07 = gerente->stMensagens->text();
      return false;
    };
    roda(c.modo);
    EXPECT_EQ(pedidosDoAno(1982), c.pedidosPorAno);
    EXPECT_EQ(pedidosDoAno(1983), c.pedidosPorAno);
    EXPECT_EQ(pedidosDoAno(1984), 0);
    EXPECT_EQ(rec->containing(QString::fromLatin1(c.prefixo1)).size(), 2);
    // The invalid registration is never exported; lines follow the prefixes.
    EXPECT_EQ(Le(ano(1982)), esperado1982);
    EXPECT_EQ(Le(ano(1983)),
              QStringLiteral("1002003004642 ;11222333000181;-;-;-;1983;900004;001/2015;AB0000000004;"
                             "01/03/1983 08:00:00;;-;02/03/1983;-;\r\n"));
    // Only the two years with requests get files; 1984 is past the clock's year and gets none.
    EXPECT_EQ(QDir(Consultas()).entryList(QDir::Files).size(), 2);
    if (c.modo == 1) {
      // Counting the two-digit prefixes from 00, prefix 07 is the eighth, matching the 8 in the
      // status text.
      EXPECT_EQ(statusDo07, QStringLiteral("Consultando dados - exercício 1982 - Prefixo: 1 - 8. Aguarde..."));
    }
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Os dados desta consulta estão disponíveis na pasta\n") +
                                      QDir::toNativeSeparators(Consultas()) +
                                      QStringLiteral("\nem arquivos nomeados de acordo com o exercício consultado"));
  }
  // Answering Yes to the export question also confirmed the unconfirmed row, so no row is left
  // with FL_CONFIRMADO='N'.
  EXPECT_TRUE(coluna(QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBECF WHERE FL_CONFIRMADO='N'")) ==
              QStringList{QStringLiteral("0")});
  // After the run the wait cursor is released and the toolbar is enabled again.
  EXPECT_FALSE(gerente->stMensagens->holdsWaitCursor());
  EXPECT_TRUE(gerente->ToolBar1->isEnabled());
}

// Covers the branch taken before any export: the warning about unconfirmed rows (default No), the
// all-confirmed wording, and a failing count that stops everything.
TEST_F(VurnTest, PerguntasAntesDeAtualizarEFalhaDaContagem) {
  const int naoConfirmados =
      coluna(QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBECF WHERE FL_CONFIRMADO='N'")).value(0).toInt();
  ASSERT_GT(naoConfirmados, 0);
  dialogs.no(QStringLiteral("Exportação de dados ECF"));
  gerente->ExecutaItem(QStringLiteral("G.4"));
  const ScriptedDialogs::Shown &q = dialogs.shown().last();
  EXPECT_EQ(q.text, QStringLiteral("Encontrados %1 registros não confirmados\n\nDeseja prosseguir com a atualização?")
                        .arg(naoConfirmados));
  EXPECT_EQ(q.icon, MsgIcon::Warning);
  EXPECT_EQ(q.defaultButton, mbNo);
  // Answering No to the warning leaves the table untouched: no UPDATE statement is sent.
  EXPECT_TRUE(rec->containing(QStringLiteral("UPDATE")).isEmpty());

  db.engine().execute(QStringLiteral("UPDATE VAZORO.TBECF SET FL_CONFIRMADO='S'"));
  dialogs.no(QStringLiteral("Exportação de dados ECF"));
  gerente->ExecutaItem(QStringLiteral("G.4"));
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Todos os registro encontram-se na condição de <CONFIRMADO>\n\nDeseja "
                                               "prosseguir com a com a geração do arquivo texto para VURN?"));

  // The count is refused before any question, so no answer is queued for this run. The
  // saved-queries folder is not even created.
  rec->recusa = [](const QString &sql) { return sql.contains(QStringLiteral("COUNT(*) QUANTIDADE")); };
  gerente->ExecutaItem(QStringLiteral("G.4"));
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Erro ao executar a consulta!"));
  EXPECT_FALSE(QDir(Consultas()).exists());
  EXPECT_EQ(dialogs.remaining(), 0);
  // The selector is the designated account's: another user's activation
  // hides it, and G.4 does not show it to them (their run takes mode 2).
  UsuarioLogado.IdentificadorAcesso = QStringLiteral("76543214");
  gerente->FormActivate();
  EXPECT_FALSE(gerente->RadioGroupModuloConsultaVURN->isVisibleTo(gerente.get()));
  gerente->ExecutaItem(QStringLiteral("G.4"));
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Erro ao executar a consulta!"));
  EXPECT_FALSE(gerente->RadioGroupModuloConsultaVURN->isVisibleTo(gerente.get()));
  // For the other user the hidden selector is left on index 1, which is what their run uses.
  EXPECT_EQ(gerente->RadioGroupModuloConsultaVURN->ItemIndex(), 1);
}

// G.4 chosen from the console's menu with real clicks, and the console's X
// clicked while the run asks the server: the run is the console's job, so the
// close is refused with its notice and the run ends and says so over the
// console; once it is over the console closes.
TEST_F(VurnTest, DoMenuAExportacaoEDoConsoleQueNaoFechaAntesDoFim) {
  // Drives the menu and a window close through real events. The close is attempted inside the
  // statement hook, that is, while the run is in the middle of a server request.
  gerente->RadioGroupModuloConsultaVURN->setItemIndex(0);
  dialogs.yes(QStringLiteral("Exportação de dados ECF"));
  gerente->show();
  QApplication::setActiveWindow(gerente.get());
  QAction *item = gerente->findChild<QAction *>(QStringLiteral("G.4"));
  ASSERT_NE(item, nullptr);
  QMenu *menu = nullptr;
  for (QObject *o : item->associatedObjects())
    if (auto *m = qobject_cast<QMenu *>(o))
      menu = m;
  ASSERT_NE(menu, nullptr);
  // fechou starts true so that the later EXPECT_FALSE proves Fecha was really called and refused.
  // tentou limits the hook to one attempt.
  bool fechou = true, tentou = false;
  rec->recusa = [&](const QString &sql) {
    if (!tentou && sql.contains(QStringLiteral("= 1983"))) {
      tentou = true;
      fechou = EventosDoSistema::Fecha(gerente.get());
    }
    return false;
  };
  // The menu is found through the G.4 action's associated objects, then opened and clicked at that
  // action's geometry, as a user would.
  menu->popup(gerente->mapToGlobal(QPoint(20, 20)));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
  EventosDoSistema::Clica(menu, menu->actionGeometry(item).center());
  // Spinning the event loop lets the click run the whole export before the checks.
  EventosDoSistema::Espera(300);
  EXPECT_TRUE(tentou);
  EXPECT_FALSE(fechou);
  EXPECT_TRUE(gerente->isVisible());
  // The refused close did not cut the run short: all 10 mode-0 requests for 1983 were still made.
  EXPECT_EQ(pedidosDoAno(1983), 10);
  EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("Os dados desta consulta estão disponíveis na pasta")));
  auto *aviso = gerente->findChild<QMessageBox *>(QStringLiteral("AvisoDeFechamento"));
  ASSERT_NE(aviso, nullptr);
  EXPECT_EQ(aviso->text(), TrabalhoDaJanela::AvisoDeFechamento());
  // Until the closing notice is dismissed and its events processed, the console is not expected to
  // accept a close.
  aviso->close();
  EventosDoSistema::Espera(20);
  EXPECT_TRUE(EventosDoSistema::Fecha(gerente.get()));
  EXPECT_FALSE(gerente->isVisible());
}

TEST_F(VurnTest, EscCancelaOAnoEmCursoESegundaExecucaoRetoma) {
  // Moving the clock into 1984 makes the run cover 1982, 1983 and 1984.
  relogio.set(QDateTime(QDate(1984, 1, 2), QTime(9, 0)));
  // Esc held while 1983 is being asked for, Yes to the question.
  rec->recusa = [](const QString &sql) {
    if (sql.contains(QStringLiteral("SUBSTR(E.CD_IE,1,2)='10'")) && sql.contains(QStringLiteral("= 1983")))
      KeyState::setKeyDown(Qt::Key_Escape, true);
    return false;
  };
  // Esc is set down inside the request for prefix 10 of 1983, and the queued Yes confirms the
  // cancellation.
  roda(1, true);
  EXPECT_EQ(dialogs.captions().filter(QStringLiteral("Tarefa interrompida")).size(), 1);
  // The cancelled run ends on its own word: it does not say the data are there.
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Consulta cancelada!"));
  EXPECT_TRUE(dialogs.texts().filter(QStringLiteral("Os dados desta consulta")).isEmpty());
  // Counting from 00, prefix 10 is the eleventh request of 1983, and the run stops right after it.
  EXPECT_EQ(pedidosDoAno(1983), 11); // up to the prefix whose row was being written
  // Only the finished year keeps a file; the partial 1983 output is not left behind.
  EXPECT_EQ(QDir(Consultas()).entryList(QDir::Files), QStringList{LotesDoGerente::ArquivoDoExercicio(1982)});
  const QString conteudo1982 = Le(ano(1982));
  EXPECT_FALSE(conteudo1982.isEmpty());

  // The second run skips 1982 and writes 1983 and the empty 1984.
  rec->recusa = nullptr;
  rec->statements.clear();
  dialogs.clearShown();
  roda(1);
  EXPECT_EQ(pedidosDoAno(1982), 0);
  EXPECT_EQ(pedidosDoAno(1983), 100);
  EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("Os dados desta consulta estão disponíveis na pasta")));
  EXPECT_EQ(Le(ano(1982)), conteudo1982);
  EXPECT_TRUE(Le(ano(1983)).startsWith(QStringLiteral("1002003004642 ;")));
  // Reading as an empty string rather than "<ausente>" shows that 1984 got a file, even though it
  // has no rows.
  EXPECT_EQ(Le(ano(1984)), QString());

  // An empty year is asked for again; years with content are not.
  rec->statements.clear();
  // Third run: only the empty 1984 file is redone.
  roda(1);
  EXPECT_EQ(pedidosDoAno(1982) + pedidosDoAno(1983), 0);
  EXPECT_EQ(pedidosDoAno(1984), 100);
  EXPECT_EQ(dialogs.remaining(), 0);
}

// A touch of Esc while a request keeps the console from reading the keys:
// its press and release arrive together after the request, and the next look
// between requests still asks.
TEST_F(VurnTest, EscTocadoDuranteUmPedidoPerguntaDepoisDele) {
  // Unlike the held key in the previous test, postKey queues a press and its release. The run has
  // to notice the Esc from the queued events it reads after the request returns.
  relogio.set(QDateTime(QDate(1984, 1, 2), QTime(9, 0)));
  rec->recusa = [](const QString &sql) {
    if (sql.contains(QStringLiteral("SUBSTR(E.CD_IE,1,2)='10'")) && sql.contains(QStringLiteral("= 1983")))
      KeyState::postKey(Qt::Key_Escape, /*release*/ true);
    return false;
  };
  roda(1, true);
  // The key is not down once the run ends, yet it still cancelled; the cancellation came from the
  // queued events.
  EXPECT_FALSE(KeyState::isKeyDown(Qt::Key_Escape));
  EXPECT_EQ(dialogs.captions().filter(QStringLiteral("Tarefa interrompida")).size(), 1);
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Consulta cancelada!"));
  // The stop happened partway through 1983, after prefix 10.
  EXPECT_LT(pedidosDoAno(1983), 100);
  EXPECT_EQ(QDir(Consultas()).entryList(QDir::Files), QStringList{LotesDoGerente::ArquivoDoExercicio(1982)});
  EXPECT_EQ(dialogs.remaining(), 0);

  // The next run resumes in the year it stopped in.
  rec->recusa = nullptr;
  rec->statements.clear();
  roda(1);
  EXPECT_EQ(pedidosDoAno(1982), 0);
  EXPECT_EQ(pedidosDoAno(1983), 100);
  EXPECT_EQ(dialogs.remaining(), 0);
}

// A single refused request, prefix 07 of 1983, does not stop the run. Only that year's file is
// dropped, and the failure is recorded in the INI.
TEST_F(VurnTest, PrefixoRecusadoAnotaOErroEDescartaSoOAno) {
  rec->recusa = [](const QString &sql) {
    return sql.contains(QStringLiteral("SUBSTR(E.CD_IE,1,2)='07'")) && sql.contains(QStringLiteral("= 1983"));
  };
  roda(1);
  EXPECT_EQ(pedidosDoAno(1983), 100); // the run goes on after the failure
  EXPECT_FALSE(QFile::exists(ano(1983)));
  EXPECT_FALSE(Le(ano(1982)).isEmpty());
  // The key joins year and prefix (1983 and 07 give 198307). The value starts with the clock's
  // date in yyyy/MM/dd form.
  EXPECT_EQ(ini->ReadSection(QStringLiteral("ERROS_CONSULTAS_VURN")), QStringList{QStringLiteral("198307")});
  EXPECT_EQ(ini->ReadString(QStringLiteral("ERROS_CONSULTAS_VURN"), QStringLiteral("198307")),
            QStringLiteral("1983/06/10 - Erro detectado com esses parâmetros"));
  EXPECT_FALSE(dialogs.texts().contains(QStringLiteral("Consulta cancelada!")));
  // With a failed year the closing text is the warning form built by ConclusaoDaExportacaoVURN,
  // not the success text.
  EXPECT_EQ(dialogs.lastText(), LotesDoGerente::ConclusaoDaExportacaoVURN(Consultas(), {1983}));
}

// The server out of reach for some years: the run ends naming those years
// and that a new run writes them, never saying the data are all there; the
// next run, the server back, writes just them and ends on the usual message.
TEST_F(VurnTest, AnosQueFalharamSaoNomeadosEAProximaExecucaoOsGrava) {
  // A 1990 clock makes the run cover every year from 1982 to 1990.
  relogio.set(QDateTime(QDate(1990, 3, 1), QTime(9, 0)));
  // A row in every year, so that no year is left with an empty file to ask again.
  const struct {
    int ano;
    const char *quando;
  } anos[] = {{1984, "02/02/1984 09:00:00"}, {1985, "02/02/1985 09:00:00"}, {1986, "02/02/1986 09:00:00"},
              {1987, "02/02/1987 09:00:00"}, {1988, "02/02/1988 09:00:00"}, {1989, "02/02/1989 09:00:00"},
              {1990, "10/01/1990 09:00:00"}};
  // NR_PROCESSAMENTO is 900000 plus the year and the series ends in the year, so each added row is
  // distinct.
  for (const auto &a : anos)
    autorizacao(a.ano, 900000 + a.ano, "1002003004154", qPrintable(QStringLiteral("AB000000%1").arg(a.ano)),
                D(a.quando));
  // Every request of these years is refused, so none of them gets a file.
  const QList<int> anosForaDoAr{1983, 1985, 1986, 1987, 1989};
  rec->recusa = [&](const QString &sql) {
    for (int a : anosForaDoAr)
      if (sql.contains(QStringLiteral("EXTRACT(YEAR FROM E.DT_AUTORIZACAO) = %1").arg(a)))
        return true;
    return false;
  };
  roda(0);
  const QString pastaDasConsultas = QDir::toNativeSeparators(Consultas());
  const ScriptedDialogs::Shown &fim = dialogs.shown().last();
  // The three consecutive years 1985 to 1987 are joined with "a", while 1983 and 1989 stand alone.
  EXPECT_EQ(fim.text, QStringLiteral("Ocorreu erro na consulta dos dados dos exercícios 1983, 1985 a 1987, 1989: os "
                                     "arquivos destes exercícios não foram gravados.\nExecute esta consulta "
                                     "novamente para gravá-los.\n\nOs dados dos demais exercícios estão disponíveis "
                                     "na pasta\n") +
                          pastaDasConsultas + QStringLiteral("\nem arquivos nomeados de acordo com o exercício consultado"));
  EXPECT_EQ(fim.icon, MsgIcon::Warning);
  EXPECT_TRUE(dialogs.texts().filter(QStringLiteral("Os dados desta consulta")).isEmpty());
  // Files remain only for the years whose requests all succeeded.
  EXPECT_EQ(QDir(Consultas()).entryList(QDir::Files),
            (QStringList{LotesDoGerente::ArquivoDoExercicio(1982), LotesDoGerente::ArquivoDoExercicio(1984),
                         LotesDoGerente::ArquivoDoExercicio(1988), LotesDoGerente::ArquivoDoExercicio(1990)}));
  // The section keeps one key per failed request, as before.
  EXPECT_EQ(ini->ReadSection(QStringLiteral("ERROS_CONSULTAS_VURN")).size(), 5 * 10);

  // Second run with the server back: only the five failed years are asked (10 requests each in
  // mode 0), and years that have files get none.
  rec->recusa = nullptr;
  rec->statements.clear();
  dialogs.clearShown();
  roda(0);
  for (int a = LotesDoGerente::kPrimeiroExercicio; a <= 1990; ++a)
    EXPECT_EQ(pedidosDoAno(a), anosForaDoAr.contains(a) ? 10 : 0) << a;
  EXPECT_TRUE(Le(ano(1985)).startsWith(QStringLiteral("1002003004154 ;")));
  EXPECT_TRUE(Le(ano(1989)).startsWith(QStringLiteral("1002003004154 ;")));
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Os dados desta consulta estão disponíveis na pasta\n") + pastaDasConsultas +
                                    QStringLiteral("\nem arquivos nomeados de acordo com o exercício consultado"));
  EXPECT_EQ(dialogs.shown().last().icon, MsgIcon::Information);
  EXPECT_EQ(dialogs.remaining(), 0);
}

// Checks the wording alone. One year uses the singular form. In these cases two consecutive years
// are listed with a comma, while seven consecutive years collapse into "1984 a 1990". An empty
// list gives the plain success text.
TEST(VurnConclusao, UmOuVariosExerciciosComErro) {
  const QString resto = QStringLiteral("\n\nOs dados dos demais exercícios estão disponíveis na pasta\nP\nem arquivos "
                                       "nomeados de acordo com o exercício consultado");
  const struct {
    QList<int> anos;
    const char *inicio;
  } casos[] = {
      {{1984}, "Ocorreu erro na consulta dos dados do exercício 1984: o arquivo deste exercício não foi gravado.\n"
               "Execute esta consulta novamente para gravá-lo."},
      {{1984, 1985}, "Ocorreu erro na consulta dos dados dos exercícios 1984, 1985: os arquivos destes exercícios não "
                     "foram gravados.\nExecute esta consulta novamente para gravá-los."},
      {{1984, 1985, 1986, 1987, 1988, 1989, 1990, 2001},
       "Ocorreu erro na consulta dos dados dos exercícios 1984 a 1990, 2001: os arquivos destes exercícios não foram "
       "gravados.\nExecute esta consulta novamente para gravá-los."},
  };
  for (const auto &c : casos)
    EXPECT_EQ(LotesDoGerente::ConclusaoDaExportacaoVURN(QStringLiteral("P"), c.anos), QString::fromUtf8(c.inicio) + resto);
  EXPECT_EQ(LotesDoGerente::ConclusaoDaExportacaoVURN(QStringLiteral("P"), {}),
            QStringLiteral("Os dados desta consulta estão disponíveis na pasta\nP\nem arquivos nomeados de acordo com "
                           "o exercício consultado"));
}

// --- G.5 ---------------------------------------------------------------------------------------

TEST_F(LotesTest, TOVRAContaUsuariosAtuaisEAntigos) {
  // This moment is the end date for current users and also names the output file.
  relogio.set(QDateTime(QDate(2025, 3, 14), QTime(10, 15, 0)));
  // One ECF ceased and one in use: a current user.
  autorizacao(2020, 900001, "1002003009998", "CC0000000001", D("05/02/2020 09:00:00"), D("10/10/2021 00:00:00"));
  autorizacao(2022, 900002, "1002003009998", "CC0000000002", D("01/03/2022 09:00:00"));
  // Every ECF ceased or cancelled: a former user.
  autorizacao(2019, 900003, "1002003009997", "CC0000000003", D("03/04/2019 08:00:00"), D("02/01/2020 00:00:00"));
  autorizacao(2019, 900004, "1002003009997", "CC0000000004", D("04/04/2019 08:00:00"), QStringLiteral("NULL"),
              D("05/05/2019 00:00:00"));

  // Answering No makes no request and creates no folder.
  dialogs.no(QStringLiteral("Consulta período de uso de ECF"));
  gerente->ExecutaItem(QStringLiteral("G.5"));
  EXPECT_EQ(rec->requests, 0);
  EXPECT_FALSE(QDir(Consultas()).exists());

  dialogs.yes(QStringLiteral("Deseja prosseguir com a execução desta consulta?"));
  dialogs.file(QString());
  gerente->ExecutaItem(QStringLiteral("G.5"));
  // A single statement does the whole query, with the clock's moment embedded as a to_date
  // literal.
  ASSERT_EQ(rec->statements.size(), 1);
  EXPECT_TRUE(rec->statements[0].contains(
      QStringLiteral("to_date('14/03/2025 10:15:00','DD/MM/YYYY HH24:MI:SS')")));
  // The file name carries the clock's date and time as yyyyMMdd_hhmmss.
  const QString caminho = Consultas() + QStringLiteral("Consulta_TOVRA_20250314_101500.txt");
  const QStringList linhas = Le(caminho).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  EXPECT_TRUE(linhas.contains(QStringLiteral("'1002003009998 ';'05/02/2020 09:00:00';'14/03/2025 10:15:00';")));
  EXPECT_TRUE(linhas.contains(QStringLiteral("'1002003009997 ';'03/04/2019 08:00:00';'02/01/2020';")));
  const int atuais = int(linhas.filter(QStringLiteral(";'14/03/2025 10:15:00';")).size());
  // No line is repeated, and there is one line per distinct IE in the table.
  EXPECT_EQ(QSet<QString>(linhas.begin(), linhas.end()).size(),
            int(coluna(QStringLiteral("SELECT DISTINCT CD_IE FROM VAZORO.TBECF")).size()));
  // The summary is next to last because the last dialog is the step that opens the folder, which
  // follows the OK.
  const QString mensagem = dialogs.shown()[dialogs.shown().size() - 2].text;
  EXPECT_EQ(mensagem, QStringLiteral("Exportação concluída para o arquivo \n\n") + QDir::toNativeSeparators(caminho) +
                          QStringLiteral("\n\n%1 contribuintes usuários de ECF\n%2 contribuintes ex-usuários de ECF\n\n"
                                         "Clique OK para abrir a pasta")
                              .arg(atuais)
                              .arg(linhas.size() - atuais));
  EXPECT_EQ(dialogs.shown().last().kind, ScriptedDialogs::Kind::OpenFile);
  EXPECT_TRUE(dialogs.shown().last().value.contains(caminho));
}

// --- G.6 ---------------------------------------------------------------------------------------

TEST_F(LotesTest, UsuariosDePafPorPeriodoNoVisualizador) {
  // Stands in for the date-selection form. Its children carry the names the code looks up, and
  // each showing uses the next period in the list.
  DialogoFalso *datas = instancia(QStringLiteral("TfSelecionaData"));
  auto *p1 = new QDateEdit(datas);
  p1->setObjectName(QStringLiteral("DateTimePicker1"));
  auto *p2 = new QDateEdit(datas);
  p2->setObjectName(QStringLiteral("DateTimePicker2"));
  auto *intervalo = new QCheckBox(datas);
  intervalo->setObjectName(QStringLiteral("cbIntervalo"));
  QList<QPair<QDate, QDate>> periodos{{QDate(2024, 1, 1), QDate(2024, 12, 31)},
                                      {QDate(2001, 1, 1), QDate(2001, 12, 31)},
                                      {QDate(2024, 1, 1), QDate(2024, 12, 31)}};
  // Each showing checks that the interval box starts checked, unchecks it, and accepts with the
  // next pair of dates. That is three showings for three runs.
  datas->aoExibir = [&](DialogoFalso &) {
    EXPECT_TRUE(intervalo->isChecked());
    intervalo->setChecked(false);
    p1->setDate(periodos.first().first);
    p2->setDate(periodos.first().second);
    periodos.removeFirst();
    return int(QDialog::Accepted);
  };
  ObservadorDoVisualizador obs;
  const QString titulo = QStringLiteral("Consulta Usuários ECF x PAF");
  // The first question repeats the chosen period; both questions are answered Yes.
  dialogs.yes(QStringLiteral("intervalo de autorização de ecf 01/01/2024 e 31/12/2024?")).yes(titulo);
  gerente->ExecutaItem(QStringLiteral("G.6.1"));
  ASSERT_EQ(obs.exibicoes.size(), 1);
  EXPECT_EQ(obs.exibicoes[0].colunas,
            QStringList({"Usuario_IE", "Usuario_CNPJ", "ECF_Número", "PAF_MD5", "ECF_Ato_Registro", "ECF_Marca",
                         "ECF_Modelo", "ECF_Versao_SB", "ECF_Sit_Registro_ID", "ECF_Sit_Registro_DS",
                         "Data_Autorização", "Data_Cessação", "Data_Cancelamento", "PAF_Situação_ID",
                         "PAF_Situação_DS", "PAF_Desenvolvedor_CNPJ", "PAF_Desenvolvedor_TCR",
                         "PAF_Desenvolvedor_Nome"}));
  ASSERT_FALSE(obs.exibicoes[0].linhas.isEmpty());
  // The third column of the first row holds the ECF number.
  EXPECT_EQ(obs.exibicoes[0].linhas[0].value(2), QStringLiteral("FT0100000123"));
  // The period reaches the SQL as a between over two TO_DATE literals.
  EXPECT_TRUE(rec->statements.last().contains(
      QStringLiteral("between TO_DATE('01/01/2024', 'dd/mm/yyyy') and TO_DATE('31/12/2024', 'dd/mm/yyyy')")));

  // The 2001 period finds nothing, and the empty-result message is shown instead of the viewer.
  dialogs.yes(titulo).yes(titulo);
  gerente->ExecutaItem(QStringLiteral("G.6.1"));
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Dados não encontrados para esta consulta"));

  // Every statement is refused. The error text blames a large result, and the viewer count stays
  // at one.
  rec->recusa = [](const QString &) { return true; };
  dialogs.yes(titulo).yes(titulo);
  gerente->ExecutaItem(QStringLiteral("G.6.1"));
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Ocorreu um erro ao tentar executar esta consulta\nProvável causa: "
                                               "grande volume de dados de retorno"));
  EXPECT_EQ(obs.exibicoes.size(), 1);
  EXPECT_EQ(dialogs.remaining(), 0);
}

// Rejected entries are re-asked in turn until one passes. An empty entry gets the digit-count
// message, not the digits-only one. Surrounding spaces are trimmed, so " 000018 " is used as
// 000018.
TEST_F(LotesTest, UsuariosDeUmaDesenvolvedoraConfereOTCR) {
  ObservadorDoVisualizador obs;
  const QString digitos =
      QStringLiteral("Quantidade de dígitos inválida! Esperado 6 dígitos!\nUse o formato: 999999 (sem formatação)");
  const struct {
    const char *digitado, *recusa;
  } casos[] = {{"12345", nullptr}, {"12a456", "TCR deve conter somente dígitos"}, {"1234567", nullptr}, {"", nullptr}};
  for (const auto &c : casos)
    dialogs.input(QString::fromLatin1(c.digitado), QStringLiteral("TCR da Desenvolvedora"));
  dialogs.input(QStringLiteral(" 000018 "));
  UsuarioLogado.TCRDesenvolvedoraPAF = QStringLiteral("000026");
  gerente->ExecutaItem(QStringLiteral("G.6.2"));
  // The first prompt is prefilled with the logged user's TCR.
  EXPECT_EQ(dialogs.shown().first().value, QStringLiteral("000026"));
  QStringList esperadas;
  for (const auto &c : casos)
    esperadas << (c.recusa ? QString::fromUtf8(c.recusa) : digitos);
  EXPECT_EQ(mensagens(), esperadas);
  ASSERT_EQ(rec->statements.size(), 1);
  // Only the accepted entry produced a request, with the trimmed TCR in the WHERE clause.
  EXPECT_TRUE(rec->statements[0].contains(QStringLiteral("WHERE D.CD_TCR='000018' ORDER BY E.CD_IE")));
  ASSERT_EQ(obs.exibicoes.size(), 1);
  EXPECT_EQ(obs.exibicoes[0].colunas,
            QStringList({"CD_MD5_PAF", "IE_USUARIO", "CNPJ_USUARIO", "NR_SERIE_EQUIPAMENTO", "ATO_REGISTRO",
                         "TCR_DESENVOLVEDORA", "DESENVOLVEDORA"}));
  EXPECT_FALSE(obs.exibicoes[0].linhas.isEmpty());

  dialogs.input(QStringLiteral("999999"));
  gerente->ExecutaItem(QStringLiteral("G.6.2"));
  EXPECT_EQ(dialogs.lastText(),
            QStringLiteral("Dados não encontrados!\nCertifique-se do correto TCR da empresa desenvolvedora."));
  // Cancelling the prompt makes no request and does not open the viewer.
  dialogs.cancelInput();
  gerente->ExecutaItem(QStringLiteral("G.6.2"));
  EXPECT_EQ(rec->statements.size(), 2);
  EXPECT_EQ(obs.exibicoes.size(), 1);
}

TEST_F(LotesTest, DesenvolvedorasDeUmaListaDeInscricoes) {
  const QString lista = pasta.filePath(QStringLiteral("lista.txt"));
  {
    QFile f(lista);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A valid registration without ECFs, 12 digits, a wrong check digit, a
    // blank line and a registration with ECFs running a program.
    f.write("1002003006050\r\n100200300464\r\n1002003004643\r\n\r\n  1002003004642  \r\n");
  }
  // The list is read from a chosen file. Only the two valid registrations produce requests, and
  // the blank, short and wrong-check-digit lines are skipped without one.
  dialogs.file(lista).yes(QStringLiteral("Desenvolvedores de uma lista de inscrições"));
  gerente->ExecutaItem(QStringLiteral("G.6.3"));
  EXPECT_EQ(rec->statements.size(), 2);
  // The result file goes into PastaAplicativo under a fixed name, not into the saved-queries
  // folder.
  const QString saida = PastaAplicativo + QStringLiteral("Usuários ECF x Desenvolvedoras de PAF.txt");
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Concluído!\n\nArquivo salvo como: ") + QDir::toNativeSeparators(saida));
  const QStringList linhas = Le(saida).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  ASSERT_GE(linhas.size(), 3);
  EXPECT_EQ(linhas[0],
            QStringLiteral("ECF_IE_USUARIO;ECF_CNPJ_USUARIO;ECF_SERIE_EQUIPAMENTO;ECF_ATO_REGISTRO;ECF_MD5_PAF;"
                           "ECF_DATA_CESSACAO;ECF_DATA_CANCELAMENTO;TCR_DESENVOLVEDORA;NOME_DESENVOLVEDORA;"
                           "CNPJ_DESENVOLVEDORA;ENDERECO_DESENVOLVEDORA;BAIRRO_DESENVOLVEDORA;CIDADE_DESENVOLVEDORA;"
                           "CEP_DESENVOLVEDORA;UF_DESENVOLVEDORA;EMAIL_DESENVOLVEDORA;FONE_DESENVOLVEDORA;"));
  // A registration without ECFs still gets a line: its IE followed by empty fields.
  EXPECT_EQ(linhas[1], QStringLiteral("1002003006050;") + QString(15, u';'));
  for (qsizetype i = 2; i < linhas.size(); ++i) {
    EXPECT_TRUE(linhas[i].startsWith(QStringLiteral("1002003004642"))) << linhas[i].toStdString();
    // Each line of the registration with ECFs has the field count given by kColunasDaLista.
    EXPECT_EQ(linhas[i].count(u';'), LotesDoGerente::kColunasDaLista);
  }

  // Esc held during the first search stops before the next line; the file
  // is still kept and named.
  rec->recusa = [](const QString &) {
    KeyState::setKeyDown(Qt::Key_Escape, true);
    return false;
  };
  // The hook holds Esc on the first search. After the cancel is confirmed, one request is made and
  // the file keeps the header plus the first registration's line.
  dialogs.file(lista).yes(QStringLiteral("Desenvolvedores")).yes(QStringLiteral("Confirma cancelamento?"));
  gerente->ExecutaItem(QStringLiteral("G.6.3"));
  EXPECT_EQ(rec->statements.size(), 3);
  EXPECT_EQ(Le(saida).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts), linhas.mid(0, 2));
  EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("Concluído!")));

  // Cancelling the file choice makes no request.
  dialogs.file(QString());
  gerente->ExecutaItem(QStringLiteral("G.6.3"));
  EXPECT_EQ(rec->statements.size(), 3);
  EXPECT_EQ(dialogs.remaining(), 0);
}

// --- I.6 ---------------------------------------------------------------------------------------

class FlagAutorizadoTest : public LotesTest {
 protected:
  // Inserts one TBVOK_ECF_FAB row with the given flag and series. The other fields are fixed.
  void disponivel(const QString &flag, const QString &serie, const char *cnpj = "11222333000181") {
    db.engine().execute(
        QStringLiteral("INSERT INTO VAZORO.TBVOK_ECF_FAB (FL_AUTORIZADO, NR_SERIE_EQUIPAMENTO, CD_CNI, CD_CNPJ_USU, "
                       "CD_IE_USU, CD_CNPJ_INT, CD_IE_INT, NM_INTERVENTORA, CD_CPAD_DE, CD_CPAD_AE, "
                       "CD_ATO_HOMOLOGATORIO) VALUES ('%1', '%2', '010101', '%3', '1002003004154', "
                       "'12345678000195', '1002003004235', 'ASSISTEC', 'X', 'X', '001/2015')")
            .arg(flag, serie, QLatin1String(cnpj)));
  }
  // Flag of the row with this exact series; empty when there is no such row.
  QString flag(const QString &serie) {
    return coluna(QStringLiteral("SELECT FL_AUTORIZADO FROM VAZORO.TBVOK_ECF_FAB WHERE NR_SERIE_EQUIPAMENTO='%1'")
                      .arg(serie))
        .value(0);
  }
};

TEST_F(FlagAutorizadoTest, TodosJaAutorizados) {
  // With no row left to update, only the count statement runs, and the job ends with the
  // no-empty-flag notice.
  db.engine().execute(QStringLiteral("UPDATE VAZORO.TBVOK_ECF_FAB SET FL_AUTORIZADO='S'"));
  gerente->ExecutaItem(QStringLiteral("I.6"));
  EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Nenhuma ocorrência de flag igual a vazio foi encontrada!")});
  EXPECT_EQ(rec->statements.size(), 1);
}

// Runs the flag update first declined, then with one refused UPDATE, then cancelled by Esc. Series
// matching is checked case by case below.
TEST_F(FlagAutorizadoTest, DisponiveisDeEcfAutorizadoPassamAAutorizados) {
  db.engine().execute(QStringLiteral("UPDATE VAZORO.TBVOK_ECF_FAB SET FL_AUTORIZADO='S'"));
  // 25 authorised ECFs offered as available; one cancelled; one available
  // and never authorised.
  for (int i = 1; i <= 25; ++i) {
    const QString serie = QStringLiteral("FA%1").arg(i, 10, 10, QLatin1Char('0'));
    disponivel(QStringLiteral("N"), serie);
    autorizacao(2024, 900000 + i, "1002003004154", qPrintable(serie), D("01/02/2024 10:00:00"));
  }
  // Cancelled under the register's spelling, offered again in lower case.
  disponivel(QStringLiteral("C"), QStringLiteral("FA0000000026"));
  disponivel(QStringLiteral("N"), QStringLiteral("fa0000000026"));
  autorizacao(2024, 900026, "1002003004154", "FA0000000026", D("01/02/2024 10:00:00"));
  disponivel(QStringLiteral("C"), QStringLiteral("FC0000000001"));
  autorizacao(2024, 900100, "1002003004154", "FC0000000001", D("01/02/2024 10:00:00"));
  disponivel(QStringLiteral("N"), QStringLiteral("FN0000000001"));

  dialogs.no(QStringLiteral("Atualização flag ECF autorizado"));
  gerente->ExecutaItem(QStringLiteral("I.6"));
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Atualização do campo FL_AUTORIZADO na tabela de TBVOK_ECF_FAB\npara 27 "
                                               "registro(s) encontrado(s)\n\nDeseja prosseguir?"));
  // The proceed question defaults to No, and answering No sends no UPDATE.
  EXPECT_EQ(dialogs.shown().last().defaultButton, mbNo);
  EXPECT_TRUE(rec->containing(QStringLiteral("UPDATE")).isEmpty());

  // The 13th update is refused; the job goes on.
  int atualizacoes = 0;
  QString status;
  // The status bar is read just before each UPDATE runs, so the last reading reflects the 25 rows
  // before the 26th: 24 updated and one error, the 13th.
  rec->recusa = [&](const QString &sql) {
    if (!sql.startsWith(QStringLiteral("UPDATE")))
      return false;
    status = gerente->stMensagens->text();
    return ++atualizacoes == 13;
  };
  const int aberturas = dm->spc()->openCount();
  dialogs.yes(QStringLiteral("Atualização flag ECF autorizado"));
  gerente->ExecutaItem(QStringLiteral("I.6"));
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Concluído!"));
  // 26 updates are attempted: the 25 numbered series plus the lower-case row whose upper-case
  // series is authorised.
  EXPECT_EQ(atualizacoes, 26);
  EXPECT_EQ(status, QStringLiteral("Sequencial: 25 Atualizados: 24 Erros: 1"));
  // Two reads, then one opening per ten updates.
  EXPECT_EQ(dm->spc()->openCount() - aberturas, 2 + 3);
  // Only the lower-case row offered as available is flagged S; the row already marked C keeps its
  // flag.
  EXPECT_EQ(flag(QStringLiteral("fa0000000026")), QStringLiteral("S"));
  EXPECT_EQ(flag(QStringLiteral("FA0000000026")), QStringLiteral("C"));
  // The refused 13th update leaves its row at N, and the rows after it were still updated.
  EXPECT_EQ(flag(QStringLiteral("FA0000000013")), QStringLiteral("N"));
  EXPECT_EQ(flag(QStringLiteral("FA0000000025")), QStringLiteral("S"));
  EXPECT_EQ(flag(QStringLiteral("FC0000000001")), QStringLiteral("C"));
  EXPECT_EQ(flag(QStringLiteral("FN0000000001")), QStringLiteral("N"));
  // After the job the connection is closed and no override cursor remains.
  EXPECT_FALSE(dm->spc()->Connected());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  // Esc answered Yes ends it after the row in hand.
  atualizacoes = 0;
  // Only the row whose update was refused is left to update. Esc is set down during that update,
  // which still commits before the job ends.
  rec->recusa = [&](const QString &sql) {
    if (sql.startsWith(QStringLiteral("UPDATE")) && ++atualizacoes == 1)
      KeyState::setKeyDown(Qt::Key_Escape, true);
    return false;
  };
  dialogs.yes(QStringLiteral("Atualização flag ECF autorizado")).yes(QStringLiteral("Confirma cancelamento?"));
  gerente->ExecutaItem(QStringLiteral("I.6"));
  EXPECT_EQ(atualizacoes, 1);
  EXPECT_EQ(flag(QStringLiteral("FA0000000013")), QStringLiteral("S"));
  EXPECT_EQ(dialogs.remaining(), 0);
}

// --- I.7 ---------------------------------------------------------------------------------------

class PafUapTest : public LotesTest {
 protected:
  void SetUp() override {
    LotesTest::SetUp();
    DefineVersaoDoExecutavel(QStringLiteral("3.0.1.0"));
    db.engine().execute(QStringLiteral("DELETE FROM VAZORO.TBVOK_ALT_PAF"));
  }
  void TearDown() override {
    DefineVersaoDoExecutavel(QString());
    LotesTest::TearDown();
  }
  // Inserts one change communication. transmissao and md5 are SQL expressions, so callers pass
  // quotes themselves. The series fill CD_ECF_NUMFAB1, 2 and so on, in order.
  void comunicacao(int id, const QString &transmissao, const char *tcr, const char *md5,
                   std::initializer_list<const char *> series) {
    QString colunas, valores;
    int i = 0;
    for (const char *s : series) {
      ++i;
      colunas += QStringLiteral(", CD_ECF_NUMFAB%1").arg(i);
      valores += QStringLiteral(", '%1'").arg(QLatin1String(s));
    }
    db.engine().execute(
        QStringLiteral("INSERT INTO VAZORO.TBVOK_ALT_PAF (ID_COM_ALT_PAF, DT_TRANSMISSAO, NM_EMITENTE, "
                       "CD_EMITENTE_TCR, CD_EMPRESA_IE, CD_EMPRESA_CNPJ, DS_EMPRESA_ENDERECO, DS_EMPRESA_BAIRRO, "
                       "DS_EMPRESA_MUNICIPIO, SG_EMPRESA_UF, TP_ACESSORIO, CD_MD5") +
        colunas + QStringLiteral(") VALUES (%1, %2, 'ASSISTEC', '%3', '1002003004642', '78901234000105', 'R', 'B', "
                                 "'M', 'QZ', 'PAF', %4")
                      .arg(id)
                      .arg(transmissao, QLatin1String(tcr), QString::fromUtf8(md5)) +
        valores + u')');
  }
  // MD5 of an authorization and the PAF/UAP history rows written for it.
  QString md5(int ano, int numero) {
    // TRIM removes any padding the stored MD5 may carry, so it can be compared with a bare value.
    return coluna(QStringLiteral("SELECT TRIM(CD_MD5) FROM VAZORO.TBECF WHERE NR_ANO_AUTORIZACAO=%1 AND NR_PROCESSAMENTO=%2")
                      .arg(ano)
                      .arg(numero))
        .value(0);
  }
  QStringList historico(int ano, int numero) {
    // One text per history row (TCR, MD5 and change time) in time order, so whole histories can be
    // compared as lists.
    return coluna(QStringLiteral("SELECT CD_TCR_INTERVENTORA || ' ' || TRIM(CD_MD5) || ' ' || TO_CHAR(DT_TROCA, "
                                 "'dd/mm/yyyy hh24:mi:ss') FROM VAZORO.TBHISTORICO_PAF_UAP WHERE "
                                 "NR_ANO_AUTORIZACAO=%1 AND NR_PROCESSAMENTO=%2 ORDER BY DT_TROCA")
                      .arg(ano)
                      .arg(numero));
  }
};

TEST_F(PafUapTest, SoAPartirDaVersao3010) {
  const struct {
    const char *versao;
    int numero;
    bool roda;
  } casos[] = {{"3.0.0.9", 3009, false}, {"3.0.1.0", 3010, true}, {"2.9.9.9", 2999, false}, {"3.1.0.0", 3100, true}};
  for (const auto &c : casos) {
    SCOPED_TRACE(c.versao);
    EXPECT_EQ(LotesDoGerente::NumeroDaVersao(QString::fromLatin1(c.versao)), c.numero);
    DefineVersaoDoExecutavel(QString::fromLatin1(c.versao));
    dialogs.clearShown();
    if (c.roda)
      dialogs.no(QStringLiteral("Tabelas do sistema"));
    gerente->ExecutaItem(QStringLiteral("I.7"));
    // Either the version notice or the declined proceed question is shown, exactly once, and no
    // request is made in any case.
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.lastText().startsWith(QStringLiteral("Esta rotina deve ser utilizada somente a partir da "
                                                           "versão 3.0.1.0")),
              !c.roda);
  }
  EXPECT_EQ(rec->requests, 0);
}

TEST_F(PafUapTest, ComunicacaoMaisNovaValeParaAAutorizacaoEmVigor) {
  // FT0100000123 of 1002003004642 (authorised 05/03/2024) had an earlier
  // authorization, ceased before; ZZ0100000999 is named only by the older
  // communication; the newer names FT0100000123 twice.
  autorizacao(2023, 900001, "1002003004642", "FT0100000123", D("10/01/2023 09:00:00"), D("01/02/2024 00:00:00"));
  autorizacao(2024, 900002, "1002003004642", "ZZ0100000999", D("01/05/2024 09:00:00"));
  comunicacao(1, D("12/08/2024 16:20:00"), "000018", "'0123456789ABCDEF0123456789ABCDEF'",
              {"FT0100000123", "ZZ0100000999"});
  // The doubled quote is SQL escaping, stored as AB'CD. The empty slot and the repeated series
  // still produce a single update and history row.
  comunicacao(2, D("01/09/2024 08:00:00"), "000026", "'AB''CD'", {"FT0100000123", "", "FT0100000123"});
  const QString md5Anterior = md5(2023, 900001);
  // Captured before the run, so the assertions below show what the job added.
  const QStringList historicoAnterior = historico(2024, 1);

  dialogs.yes(QStringLiteral("Tabelas do sistema"));
  gerente->ExecutaItem(QStringLiteral("I.7"));
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Atualização de PAF/UAP Concluída!"));
  EXPECT_EQ(md5(2024, 1), QStringLiteral("AB'CD"));
  // Exactly one history row is added, carrying the newer communication's TCR, MD5 and transmission
  // time.
  EXPECT_EQ(historico(2024, 1), historicoAnterior + QStringList{QStringLiteral("000026 AB'CD 01/09/2024 08:00:00")});
  EXPECT_EQ(md5(2023, 900001), md5Anterior);
  EXPECT_TRUE(historico(2023, 900001).isEmpty());
  // ZZ0100000999 appears only in the older communication, so it gets that one's MD5 and history.
  EXPECT_EQ(md5(2024, 900002), QStringLiteral("0123456789ABCDEF0123456789ABCDEF"));
  EXPECT_EQ(historico(2024, 900002),
            QStringList{QStringLiteral("000018 0123456789ABCDEF0123456789ABCDEF 12/08/2024 16:20:00")});
  EXPECT_EQ(rec->containing(QStringLiteral("'AB''CD")).size(), 2); // the update and the history row
  EXPECT_EQ(rec->containing(QStringLiteral("INSERT INTO VAZORO.TBHISTORICO_PAF_UAP")).size(), 2);
  EXPECT_FALSE(dm->spc()->Connected());
}

} // namespace
