/*
 * Exercises the list of completed certificates (TfAtestadosConcluidos) over a test database whose
 * statements are recorded. It covers which rows each profile sees, what each search option sends
 * to the server, the colours and hint of the motive cells, the repair of cessation certificates,
 * the ECF detail with its printout, and the export to a spreadsheet. AtestadosConcluidosTest
 * builds the data module behind the global dm and adds certificates. PesquisasTest adds a staff
 * user, a fixed clock and a years dialog that answers 2015 to 2016; CorrecaoTest and DetalheTest
 * add the rows and dialogs their flows read. The dialogs of other forms are subclasses whose exec
 * records what they were given instead of showing.
 */
#include "admin/uAtestadosConcluidos.h"
#include "admin/uDetalhamento_ECF.h"
#include "admin/uRetornaExercicios.h"
#include "core/uAplicativo.h"
#include "core/uControles.h"
#include "core/uDataModulo.h"
#include "core/uDicaDaGrade.h"
#include "core/uLogin.h"
#include "core/uLoginState.h"
#include "core/uSelecionaData.h"
#include "documents/uAtestado.h"
#include "gerente_fixture.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/Clock.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/StatusLine.h"
#include "support/Modal.h"
#include "support/RecordingTransport.h"
#include "support/TestDb.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QGroupBox>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>
#include <memory>
#include <sqlite3.h>

#include <gtest/gtest.h>

// gtest printers so that failed comparisons show the text; a list is printed joined by " | ".
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &l, std::ostream *os) { *os << l.join(QStringLiteral(" | ")).toStdString(); }

namespace {

// The viewer as the list sees it: records what it was asked to show.
class VisualizadorFalso : public TfAtestado {
 public:
  // Takes the viewer's modal run: it counts the call and keeps the object name of the dataset
  // behind dsFonteDados and the ID_ATESTADO of its current row, then returns Rejected without
  // showing.
  int exec() override {
    ++exibicoes;
    ClientDataSet *ds = dsFonteDados.DataSet;
    fonte = ds ? ds->objectName() : QString();
    // -1 when there is no dataset or it is closed or empty, so "shown with nothing" differs from a
    // real certificate.
    atestado = ds && ds->Active() && !ds->IsEmpty() ? ds->FieldByName(QStringLiteral("ID_ATESTADO"))->AsInteger() : -1;
    return QDialog::Rejected;
  }
  int exibicoes = 0;
  QString fonte;
  qint64 atestado = -1;
};

class AtestadosConcluidosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The list looks for ArqFormularioAtestado in this folder; the file is created only by the
    // tests that need it.
    PastaAplicativo = pasta.path() + u'/';
    ArqFormularioAtestado = QStringLiteral("Formulario_060757.bmp");
    // rec keeps the transport that records each statement sent through conn, read later through
    // rec->statements and rec->containing.
    conn = RecordingConnection(db, rec);
    // The data module runs over that connection and is published through the global dm, which the
    // form and the helpers read.
    modulo = std::make_unique<Tdm>(conn.get());
    dm = modulo.get();
    // The user is reset so that no profile leaks in from an earlier test. The rows added next give
    // 40 and 42 the IE and TCR 000018 of ASSISTEC, while 41 has the technician of 42 under TCR
    // 000026.
    UsuarioLogado = TUsuarioLogado();
    // Two more certificates: one of ASSISTEC by another technician, one of another company.
    for (const char *sql :
         {"INSERT INTO VAZORO.TBVOK_INTERVENCOES (ID_ATESTADO, CD_EMITENTE_IE, CD_EMITENTE_TCR, CD_TECNICO_CPF, "
          "NM_EMITENTE, DS_INTERV_MOTIVO) VALUES (40, '1002003004154', '000018', '98765432100', 'ASSISTEC', '02 - X')",
          "INSERT INTO VAZORO.TBVOK_INTERVENCOES (ID_ATESTADO, CD_EMITENTE_IE, CD_EMITENTE_TCR, CD_TECNICO_CPF, "
          "NM_EMITENTE, DS_INTERV_MOTIVO) VALUES (41, '1002003004235', '000026', '12345678909', 'CAIXA FORTE', "
          "'02 - X')",
          "INSERT INTO VAZORO.TBVOK_INTERVENCOES (ID_ATESTADO, CD_EMITENTE_IE, CD_EMITENTE_TCR, CD_TECNICO_CPF, "
          "NM_EMITENTE, DS_INTERV_MOTIVO) VALUES (42, '1002003004154', '000018', '12345678909', 'ASSISTEC', "
          "'03 - X')"})
      db.engine().execute(QString::fromUtf8(sql));
    viewer = std::make_unique<VisualizadorFalso>();
    form = std::make_unique<TfAtestadosConcluidos>();
  }
  // dm is cleared while the module still lives; the module itself goes with the fixture's members
  // after TearDown.
  void TearDown() override {
    form.reset();
    viewer.reset();
    dm = nullptr;
    UsuarioLogado = TUsuarioLogado();
  }
  // Walks cdsDadosBasicos from first to last and collects ID_Atestado in display order; the cursor
  // ends past the last row, so a test that needs a row must move to it again.
  QList<qint64> lista() {
    QList<qint64> r;
    ClientDataSet *ds = dm->cdsDadosBasicos;
    for (ds->First(); !ds->Eof(); ds->Next())
      r << ds->FieldByName(QStringLiteral("ID_Atestado"))->AsInteger();
    return r;
  }

  QTemporaryDir pasta;
  TestDb db;
  RecordingTransport *rec = nullptr;
  std::unique_ptr<ServerConnection> conn;
  std::unique_ptr<Tdm> modulo;
  ScriptedDialogs dialogs;
  std::unique_ptr<VisualizadorFalso> viewer;
  std::unique_ptr<TfAtestadosConcluidos> form;
};

} // namespace

// Profile 0 is filtered by the company and profile 1 by the technician. Worked: ASSISTEC sees 42,
// 40, 2 and 1, highest first; technician 12345678909 with TCR 000018 sees 42 and 1 but not 41,
// which is his too but under TCR 000026.
TEST_F(AtestadosConcluidosTest, CompanyAndTechnicianSeeOnlyTheirCertificatesNewestFirst) {
  struct Caso {
    int perfil;
    const char *identificador, *ie, *tcr, *nome;
    QList<qint64> esperado;
    const char *mensagem;
  } casos[] = {
      {0, "1002003004154", "1002003004154", "000018", "ASSISTEC", {42, 40, 2, 1}, nullptr},
      {1, "12345678909", "", "000018", "JOSE", {42, 1}, nullptr},
      {0,
       "1002003004316",
       "1002003004316",
       "000034",
       "NOVA ERA LTDA",
       {},
       "Nenhuma intervenção para equipamentos da interventora: NOVA ERA LTDA"},
      {1, "11144477735", "", "000018", "PEDRO", {}, "Nenhuma intervenção de equipamentos realizada por: PEDRO"},
  };
  // Each pass sets the whole logged user and calls FormShow again, so the cases share one form and
  // one list.
  for (const Caso &k : casos) {
    UsuarioLogado.CodigoPerfil = qint16(k.perfil);
    UsuarioLogado.IdentificadorAcesso = QString::fromLatin1(k.identificador);
    UsuarioLogado.InscricaoInterventora = QString::fromLatin1(k.ie);
    UsuarioLogado.TCRInterventora = QString::fromLatin1(k.tcr);
    UsuarioLogado.NomeInterventora = QString::fromLatin1(k.nome);
    UsuarioLogado.NomeUsuario = QString::fromLatin1(k.nome);
    dialogs.clearShown();
    form->FormShow();
    EXPECT_EQ(lista(), k.esperado) << k.identificador;
    // An empty result is reported twice, in a dialog and in stMensagem, with the company's or the
    // user's name.
    if (k.mensagem) {
      EXPECT_EQ(dialogs.texts(), QStringList{QString::fromUtf8(k.mensagem)});
      EXPECT_EQ(form->stMensagem->text(), QString::fromUtf8(k.mensagem));
    } else {
      EXPECT_TRUE(dialogs.texts().isEmpty());
      EXPECT_TRUE(form->stMensagem->text().startsWith(QStringLiteral("Pesquisa concluída.")));
    }
    // The control flag column comes back with the list but stays hidden.
    EXPECT_FALSE(dm->cdsDadosBasicos->FieldByName(QStringLiteral("FL_FLAG_CONTROLE"))->Visible);
    // The server connection is closed again once the search ends.
    EXPECT_FALSE(dm->spc()->Connected());
  }
}

// The technician's list as it opens: every value shows whole, the masked
// registrations of the issuing company included.
TEST_F(AtestadosConcluidosTest, TheListAsItOpensShowsEveryValueWhole) {
  UsuarioLogado.CodigoPerfil = 1;
  UsuarioLogado.IdentificadorAcesso = QStringLiteral("12345678909");
  UsuarioLogado.TCRInterventora = QStringLiteral("000018");
  UsuarioLogado.NomeUsuario = QStringLiteral("JOSE");
  // show plus processEvents lets the grid lay out and size its columns before the cells are
  // measured.
  form->show();
  QApplication::processEvents();
  QTableView *grade = form->DBGrid1;
  QAbstractItemModel *m = grade->model();
  ASSERT_GT(m->rowCount(), 0);
  QStringList cortados;
  // Every row of every visible column is checked with TextoCortadoNaCelula, and each clipped cell
  // is named by its header and text in the failure.
  for (int c = 0; c < m->columnCount(); ++c)
    for (int r = 0; r < m->rowCount(); ++r)
      if (!grade->isColumnHidden(c) && TextoCortadoNaCelula(grade, m->index(r, c)))
        cortados << m->headerData(c, Qt::Horizontal).toString() + QStringLiteral(": ") +
                        m->index(r, c).data().toString();
  EXPECT_TRUE(cortados.isEmpty()) << cortados.join(QStringLiteral(" | ")).toStdString();
  // The issuing company's registration is shown through its mask.
  const int ie = dm->cdsDadosBasicos->FieldByName(QStringLiteral("IE_Emitente"))->Index();
  // The 13 digits "1002003004154" are shown in groups of 3, 6 and 4: "100.200300-4154".
  EXPECT_EQ(m->index(0, ie).data().toString(), QStringLiteral("100.200300-4154"));
  form->hide();
}

TEST_F(AtestadosConcluidosTest, DoubleClickShowsTheWholeCertificateInTheViewer) {
  UsuarioLogado.CodigoPerfil = 0;
  UsuarioLogado.InscricaoInterventora = QStringLiteral("1002003004154");
  // Company profile: the list is 42, 40, 2, 1.
  form->FormShow();
  dm->cdsDadosBasicos->First();
  dm->cdsDadosBasicos->Next(); // certificate 40
  // Without the blank form nothing is shown.
  form->DBGrid1DblClick();
  EXPECT_EQ(viewer->exibicoes, 0);
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Arquivo de formulário não está presente!"));
  // An empty file is enough; the second double-click shows that the list only checks that the file
  // is present.
  QFile f(PastaAplicativo + ArqFormularioAtestado);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  form->DBGrid1DblClick();
  EXPECT_EQ(viewer->exibicoes, 1);
  // The viewer is fed from cdsIntervencoes, a dataset other than the list's, placed on the chosen
  // certificate.
  EXPECT_EQ(viewer->fonte, QStringLiteral("cdsIntervencoes"));
  EXPECT_EQ(viewer->atestado, 40);
  // After the viewer closes, the prompt in stMensagem is shown again.
  EXPECT_EQ(form->stMensagem->text(), QStringLiteral("Para exibir o atestado dê um duplo clique na linha desejada"));
  EXPECT_FALSE(dm->spc()->Connected());
}

namespace {

// The years dialog as a search sees it: the years chosen, or cancelled.
class ExerciciosEscolhidos : public TfRetornaExercicios {
 public:
  // Takes the modal run of the years dialog. An empty inicial cancels; otherwise FormActivate
  // fills both groups with the years up to the clock, and the years are then chosen by text, so a
  // year that is not offered selects -1.
  int exec() override {
    ++exibicoes;
    if (inicial.isEmpty())
      return QDialog::Rejected;
    FormActivate();
    RadioGroup1->setItemIndex(int(RadioGroup1->Items().indexOf(inicial)));
    RadioGroup2->setItemIndex(int(RadioGroup2->Items().indexOf(final_)));
    return QDialog::Accepted;
  }
  QString inicial, final_;
  int exibicoes = 0;
};

// A staff user of a department; the list's searches as they reach the server.
class PesquisasTest : public AtestadosConcluidosTest {
 protected:
  // Staff of KOVAN with the clock fixed at 2021-06-01 09:00, which bounds the years offered and
  // stamps the searches; the years dialog is published through fRetornaExercicios and answers 2015
  // to 2016.
  void SetUp() override {
    AtestadosConcluidosTest::SetUp();
    UsuarioLogado.CodigoPerfil = 2;
    UsuarioLogado.IdentificadorAcesso = QStringLiteral("12345674");
    UsuarioLogado.Departamento = QStringLiteral("KOVAN");
    relogio.set(QDateTime(QDate(2021, 6, 1), QTime(9, 0)));
    Clock::setInstance(&relogio);
    exercicios.inicial = QStringLiteral("2015");
    exercicios.final_ = QStringLiteral("2016");
    fRetornaExercicios = &exercicios;
  }
  // The dialog and the clock are unpublished before the base TearDown resets the module and the
  // user.
  void TearDown() override {
    fRetornaExercicios = nullptr;
    Clock::setInstance(nullptr);
    AtestadosConcluidosTest::TearDown();
  }
  // The list queries sent since the last call.
  QStringList listas() {
    QStringList r;
    for (int i = lidos; i < rec->statements.size(); ++i)
      if (rec->statements[i].contains(QStringLiteral("FROM VAZORO.TBVOK_INTERVENCOES")))
        r << rec->statements[i];
    lidos = int(rec->statements.size());
    return r;
  }
  // A row of ASSISTEC with motive 02; the default transmission date falls in 2016, inside the
  // years the dialog answers.
  void insere(qint64 id, const char *transmissao = "01/03/2016") {
    db.engine().execute(QStringLiteral("INSERT INTO VAZORO.TBVOK_INTERVENCOES (ID_ATESTADO, CD_EMITENTE_IE, "
                                       "DS_INTERV_MOTIVO, FL_FLAG_CONTROLE, DT_TRANSMISSAO) VALUES (%1, "
                                       "'1002003004154', '02 - X', 'S0001-1--------', TO_DATE('%2', 'dd/mm/yyyy'))")
                            .arg(id)
                            .arg(QLatin1String(transmissao)));
  }
  FixedClock relogio{QDateTime()};
  ExerciciosEscolhidos exercicios;
  int lidos = 0;
};

} // namespace

// item is the zero-based index of the option, so its messages carry the index plus one ("01 - "
// for item 0).
TEST_F(PesquisasTest, EachOptionSendsItsConditionAndRefusedValuesAskAgain) {
  struct Caso {
    int item;
    QStringList digitados; // the last one is accepted unless `enviado` is empty
    QStringList mensagens;
    const char *enviado; // a fragment of the list query; nullptr: nothing sent
  } casos[] = {
      {0, {"12 OR 1=1"}, {"01 - Número do Atestado deve conter somente dígitos!"}, nullptr},
      {0, {"12-3", "40"}, {"01 - Número do Atestado deve conter somente dígitos!"}, " WHERE ID_ATESTADO=40 ORDER BY"},
      {1, {"O'BRIEN "}, {"Sem resultados para esta consulta!"}, " WHERE TRIM(CD_ECF_NUMFAB)='O''BRIEN' ORDER BY"},
      {1,
       {"*"},
       {},
       "CD_EMPRESA_CNPJ as \"CNPJ_Usuario\", NM_EMPRESA as \"Usuario_ECF\", NM_TECNICO_NOME as "
       "\"Tecnico\", DS_ECF_MFD, FL_FLAG_CONTROLE FROM VAZORO.TBVOK_INTERVENCOES ORDER BY"},
      {2,
       {"", "123", "12345678909"},
       {"03 - CPF do técnico interventor não informado(a)!", "03 - CPF do técnico interventor inválido!",
        "Sem resultados para esta consulta!"},
       " WHERE CD_TECNICO_CPF='12345678909'   AND EXTRACT(YEAR FROM DT_TRANSMISSAO) BETWEEN 2015 AND 2016 ORDER BY"},
      {4, {"1002003004155"}, {"05 - IE da empresa interventora inválida!"}, nullptr},
      {7,
       {"0000A8", "00018"},
       {"08 - TCR do emitente deve conter somente dígitos!",
        "08 - TCR do emitente deve conter 6 digitos, sem máscara, incluindo o DV!"},
       nullptr},
      {8,
       {"100 1101", "100  200", "100", "100 1100"},
       {"Intervalo deve esta limitado a 1000 registros!", "Apenas um espaço é admitido para identificar o intervalo!",
        "09 - Intervalo de Atestados inválido!\nInforme os dois valores separados por um espaço.",
        "Sem resultados para esta consulta!"},
       " WHERE ID_ATESTADO between 100 and 1100 ORDER BY"},
      {9,
       {"1001", "x", "2"},
       {"Quantidade limitada a 1000 registros!", "10 - Os <n> mais recentes deve conter somente dígitos!"},
       "WHERE ROWNUM <= 2"},
      {11,
       {"04"},
       {"Sem resultados para esta consulta!"},
       " WHERE SUBSTR(DS_INTERV_MOTIVO,1,2)='04'   AND EXTRACT(YEAR FROM DT_TRANSMISSAO) BETWEEN 2015 AND 2016"},
      {12, {}, {"Sem resultados para esta consulta!"}, " WHERE SUBSTR(FL_FLAG_CONTROLE,6,1) = '2' ORDER BY"},
      {14, {}, {"Sem resultados para esta consulta!"}, " WHERE SUBSTR(FL_FLAG_CONTROLE,6,1) in ('2','3') ORDER BY"},
  };
  // The typed values are queued in order. A refused value makes the option ask again, so every
  // value before the last is one the option refuses.
  for (const Caso &k : casos) {
    SCOPED_TRACE(k.item);
    for (const QString &v : k.digitados)
      dialogs.input(v);
    // With no accepted value the option would keep asking, so a cancel ends it; a case with
    // nothing typed is asked nothing.
    if (!k.enviado && !k.digitados.isEmpty())
      dialogs.cancelInput();
    dialogs.clearShown();
    // Worked: for item 8, "100 1101" spans 1001 beyond the first and is refused, while "100 1100"
    // spans 1000 and is sent; for item 1, " O'BRIEN " is trimmed and its quote doubled.
    form->lbOpcoesClick(k.item);
    // Every queued value and cancel was used, so each option asked exactly as often as the case
    // expects.
    EXPECT_EQ(dialogs.remaining(), 0);
    QStringList mensagens;
    for (const auto &b : dialogs.shown())
      if (b.kind == ScriptedDialogs::Kind::Message)
        mensagens << b.text;
    // "Sem resultados" follows an accepted value that finds no row; "*" finds rows, so it shows no
    // message.
    EXPECT_EQ(mensagens, k.mensagens);
    const QStringList enviadas = listas();
    // At most one list query per option, carrying the expected condition.
    if (k.enviado) {
      ASSERT_EQ(enviadas.size(), 1);
      EXPECT_TRUE(enviadas[0].contains(QString::fromUtf8(k.enviado))) << enviadas[0].toStdString();
    } else {
      EXPECT_TRUE(enviadas.isEmpty());
    }
    // A refused value comes back in the next prompt.
    int prompt = 0;
    // The first prompt opens empty and each later one holds the value just refused, all under one
    // caption.
    for (const auto &b : dialogs.shown())
      if (b.kind == ScriptedDialogs::Kind::Input) {
        EXPECT_EQ(b.value, prompt == 0 ? QString() : k.digitados[prompt - 1]);
        EXPECT_EQ(b.caption, QStringLiteral("Intervenções Técnicas realizadas"));
        ++prompt;
      }
    // These searches leave stMensagem empty, and the connection is closed after each one.
    EXPECT_EQ(form->stMensagem->text(), QString());
    EXPECT_FALSE(dm->spc()->Connected());
  }
}

TEST_F(PesquisasTest, YearsLimitTheListAndCancellingThemSendsNothing) {
  // Rows transmitted from 2014 to 2017; with the years 2015 to 2016 only 702 and 701 come back,
  // highest first.
  insere(700, "10/10/2014");
  insere(701, "10/10/2015");
  insere(702, "10/10/2016");
  insere(703, "10/01/2017");
  dialogs.input(QStringLiteral("1002003004154"));
  form->lbOpcoesClick(4);
  EXPECT_EQ(lista(), (QList<qint64>{702, 701}));
  // After a search by IE, the user's CNPJ and the MFD columns are hidden.
  EXPECT_FALSE(dm->cdsDadosBasicos->FieldByName(QStringLiteral("CNPJ_Usuario"))->Visible);
  EXPECT_FALSE(dm->cdsDadosBasicos->FieldByName(QStringLiteral("DS_ECF_MFD"))->Visible);
  // An empty inicial makes the dialog cancel. listas() first throws away the earlier query, so an
  // empty result afterwards proves that the cancelled search sent nothing.
  exercicios.inicial.clear();
  listas();
  dialogs.input(QStringLiteral("1002003004154"));
  form->lbOpcoesClick(4);
  EXPECT_TRUE(listas().isEmpty());
}

// Worked: staff of KOVAN see the options and the newest button; VURN and ZK see the options but
// option 08 (item 7) is refused; profile 0 sees neither and is refused too.
TEST_F(PesquisasTest, OptionsFromEightOnAndTheNewestButtonBelongToKovan) {
  struct Caso {
    int perfil;
    const char *departamento;
    bool opcoes, botao, recusa;
  } casos[] = {
      {2, "KOVAN", true, true, false},
      {2, "VURN", true, false, true},
      {2, "ZK", true, false, true},
      {0, "", false, false, true},
  };
  for (const Caso &k : casos) {
    SCOPED_TRACE(k.departamento);
    UsuarioLogado.CodigoPerfil = qint16(k.perfil);
    UsuarioLogado.Departamento = QString::fromLatin1(k.departamento);
    UsuarioLogado.InscricaoInterventora = QStringLiteral("1002003004154");
    form->FormShow();
    EXPECT_EQ(form->gbOpcoes->isVisibleTo(form.get()), k.opcoes);
    // The button's visibility is read from the QAction kept in its acaoDaBarra property.
    EXPECT_EQ(form->btExibirTodos->property("acaoDaBarra").value<QAction *>()->isVisible(), k.botao);
    listas();
    dialogs.clearShown();
    // Only the accepted case has a TCR queued.
    if (!k.recusa)
      dialogs.input(QStringLiteral("000018"));
    form->lbOpcoesClick(7);
    EXPECT_EQ(dialogs.wasShown(QStringLiteral("Opção não disponível para este perfil de usuário!")), k.recusa);
    EXPECT_EQ(listas().isEmpty(), k.recusa);
  }
}

TEST_F(PesquisasTest, TheNewestAreTheHighestNumbersWhateverTheInsertOrder) {
  // 1,010 certificates inserted in a shuffled order.
  ASSERT_EQ(sqlite3_exec(db.engine().handle(),
                         "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1009) INSERT INTO "
                         "VAZORO.TBVOK_INTERVENCOES (ID_ATESTADO, DS_INTERV_MOTIVO) SELECT 5000 + (i * 7919) % 1010, "
                         "'02 - X' FROM n",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  QList<qint64> maiores;
  // The expected list: the 1000 highest, 6009 down to 5010.
  for (qint64 n = 6009; n > 5009; --n)
    maiores << n;
  // The button takes the highest numbers, not the last inserted.
  form->btExibirTodosClick();
  EXPECT_EQ(lista(), maiores);
  EXPECT_EQ(form->stMensagem->text(),
            QStringLiteral("Para gerar o atestado dê um duplo clique na linha correspondente ao ECF"));
  // The columns keep the names of the other searches (the act's own alias aside).
  const auto nomes = [] {
    QStringList r;
    for (const Field *f : dm->cdsDadosBasicos->Fields())
      r << f->FieldName();
    return r;
  };
  const QStringList daPesquisa = {"ID_Atestado",  "Transmissao", "Versao",      "TCR",        "ECF",
                                  "Ato_ECF",      "Cod_Motivo",  "IE_Emitente", "Emitente",   "IE_Usuario",
                                  "CNPJ_Usuario", "Usuario_ECF", "Tecnico",     "DS_ECF_MFD", "FL_FLAG_CONTROLE"};
  QStringList dosRecentes = daPesquisa;
  // The same 15 columns, except the sixth, Ato_ECF, which this listing names Ato_Registro_ECF.
  dosRecentes[5] = QStringLiteral("Ato_Registro_ECF");
  EXPECT_EQ(nomes(), dosRecentes);
  dialogs.input(QStringLiteral("3"));
  // Item 9 with 3 gives 6009, 6008 and 6007, and the column names of the other searches return.
  form->lbOpcoesClick(9);
  EXPECT_EQ(lista(), maiores.mid(0, 3));
  EXPECT_EQ(nomes(), daPesquisa);
  dialogs.input(QStringLiteral("6007 6009"));
  // The range "6007 6009" gives the same three rows, newest first.
  form->lbOpcoesClick(8);
  EXPECT_EQ(lista(), maiores.mid(0, 3));
  EXPECT_EQ(nomes(), daPesquisa);
}

TEST_F(PesquisasTest, ASingleDateIsAskedAfterWritingTheLocalTimeAsTheFirstDate) {
  QTemporaryDir dir;
  IniFile ini(dir.filePath(QStringLiteral("CONFIG.INI")));
  // The global ConfigIni points at this file and is cleared before the file goes out of scope.
  ConfigIni = &ini;
  TfSelecionaData datas;
  datas.setObjectName(QStringLiteral("fSelecionaData"));
  insere(710, "01/06/2021");
  // Adding 0.4 of a day moves the transmission to 09:36, so only a comparison of the truncated
  // date matches the day.
  db.engine().execute(QStringLiteral("UPDATE VAZORO.TBVOK_INTERVENCOES SET DT_TRANSMISSAO=DT_TRANSMISSAO+0.4 "
                                     "WHERE ID_ATESTADO=710"));
  bool umaData = false;
  // Runs when a TfSelecionaData opens modally: it notes whether the interval box was unchecked,
  // then presses OK.
  aoAbrirModal<TfSelecionaData>([&](TfSelecionaData &d) {
    umaData = !d.cbIntervalo->isChecked();
    d.btOK->click();
  });
  form->lbOpcoesClick(10);
  ConfigIni = nullptr;
  EXPECT_TRUE(umaData);
  // Before the dialog opened, the clock's time was written as the first date under the user's
  // identifier.
  EXPECT_EQ(ini.ReadDateTime(QStringLiteral("12345674"), QStringLiteral("Data1Selecionada"), QDateTime()),
            relogio.now());
  // The query compares TRUNC(DT_TRANSMISSAO) with the chosen day.
  EXPECT_EQ(listas().value(0).contains(QStringLiteral(" WHERE TRUNC(DT_TRANSMISSAO) = TO_DATE('01/06/2021', "
                                                      "'dd/mm/yyyy') ORDER BY")),
            true);
  EXPECT_EQ(lista(), QList<qint64>{710});
}

TEST(RetornaExercicios, OffersTheYearsUpToTheClockAndRefusesAnInvertedRange) {
  ScriptedDialogs dialogs;
  FixedClock relogio(QDateTime(QDate(2021, 12, 31), QTime(23, 0)));
  Clock::setInstance(&relogio);
  TfRetornaExercicios f;
  f.FormActivate();
  QStringList anos;
  // The years offered run from 2011 to the clock's year, 2021: eleven in each group.
  for (int a = 2011; a <= 2021; ++a)
    anos << QString::number(a);
  EXPECT_EQ(f.RadioGroup1->Items(), anos);
  EXPECT_EQ(f.RadioGroup2->Items(), anos);
  // Indexes into those years: 8 is 2019 and 4 is 2015, so 8 then 4 is inverted, while 4 and 4 is
  // accepted.
  struct Caso {
    int inicial, final_;
    const char *recusa;
  } casos[] = {
      {-1, 2, "Exercício inicial não selecionado!"},
      {3, -1, "Exercício final não selecionado!"},
      {8, 4, "Exercício final menor que exercício inicial!"},
      {4, 4, nullptr},
  };
  for (const Caso &k : casos) {
    f.show();
    f.RadioGroup1->setItemIndex(k.inicial);
    f.RadioGroup2->setItemIndex(k.final_);
    dialogs.clearShown();
    f.btConfirmar->click();
    // A refusal keeps the dialog open with one message; acceptance closes it without a message.
    EXPECT_EQ(f.isVisible(), k.recusa != nullptr);
    EXPECT_EQ(dialogs.texts(), k.recusa ? QStringList{QString::fromUtf8(k.recusa)} : QStringList{});
  }
  // Cancelar always closes; each showing offers the years afresh, none chosen.
  f.show();
  f.RadioGroup1->setItemIndex(8);
  f.btCancelar->click();
  EXPECT_FALSE(f.isVisible());
  // With the clock in 2010, before 2011, FormActivate offers no year and clears the choice to -1.
  relogio.set(QDateTime(QDate(2010, 5, 1), QTime(8, 0)));
  f.FormActivate();
  EXPECT_TRUE(f.RadioGroup1->Items().isEmpty());
  EXPECT_EQ(f.RadioGroup1->ItemIndex(), -1);
  Clock::setInstance(nullptr);
}

TEST_F(PesquisasTest, MotiveCellsShowTheRepairStateAndTheirHint) {
  struct Caso {
    qint64 id;
    const char *motivo, *versao, *flag;
    QColor fundo;
  } casos[] = {
      {720, "01 - X", "3.0.0.1", "S0001-1--------", CorAzulClaro},
      {721, "04 - X", "3.0.0.1", "S-001-1--------", CorVermelho},
      {722, "04 - X", "3.0.0.0", "S-001-1--------", CorVermelhoClaro},
      {723, "04 - X", "3.0.0.1", "S2001-1--------", CorVermelhoClaro},
      {724, "02 - X", "3.0.0.1", "S-001-1--------", CorDaJanela()},
  };
  for (const Caso &k : casos)
    db.engine().execute(QStringLiteral("INSERT INTO VAZORO.TBVOK_INTERVENCOES (ID_ATESTADO, DS_INTERV_MOTIVO, "
                                       "DS_VERSAO_SOFT, FL_FLAG_CONTROLE) VALUES (%1, '%2', '%3', '%4')")
                            .arg(k.id)
                            .arg(QString::fromUtf8(k.motivo), QLatin1String(k.versao), QLatin1String(k.flag)));
  // The range lists all five rows highest first, so row r holds casos[4 - r].
  dialogs.input(QStringLiteral("720 724"));
  form->lbOpcoesClick(8);
  DataSetModel *m = form->dsAtestadosDadosBasicos;
  const int motivo = m->columnOf(QStringLiteral("Cod_Motivo"));
  const int ecf = m->columnOf(QStringLiteral("ECF"));
  ASSERT_GE(motivo, 0);
  for (int row = 0; row < m->rowCount(); ++row) {
    const qint64 id = m->value(row, QStringLiteral("ID_Atestado")).toLongLong();
    const Caso &k = casos[4 - row];
    ASSERT_EQ(id, k.id);
    EXPECT_EQ(m->data(m->index(row, motivo), Qt::BackgroundRole).value<QColor>(), k.fundo) << id;
    // Text on red is drawn in the window colour, and in black elsewhere.
    EXPECT_EQ(m->data(m->index(row, motivo), Qt::ForegroundRole).value<QColor>(),
              k.fundo == CorVermelho ? CorDaJanela() : QColor(Qt::black))
        << id;
    // Columns other than the motive keep the window colour while no filter is set.
    EXPECT_EQ(m->data(m->index(row, ecf), Qt::BackgroundRole).value<QColor>(), CorDaJanela());
  }
  // The hint follows the selected motive cell; another column clears it.
  form->DBGrid1->setCurrentIndex(m->index(3, motivo)); // 721
  // DBGrid1MouseMove reads the current index: a motive cell sets the tooltip to the full motive,
  // and any other column clears it.
  form->DBGrid1MouseMove();
  EXPECT_EQ(form->DBGrid1->toolTip(), QStringLiteral("04 - CESSAÇÃO DE USO"));
  form->DBGrid1->setCurrentIndex(m->index(3, ecf));
  form->DBGrid1MouseMove();
  EXPECT_EQ(form->DBGrid1->toolTip(), QString());
  // Filtered, the other columns turn grey; closing restores the list.
  dm->cdsDadosBasicos->setFilter(QStringLiteral("Cod_Motivo = '04'"));
  dm->cdsDadosBasicos->setFiltered(true);
  // Row 0 of the filtered list, outside the motive column.
  EXPECT_EQ(m->data(m->index(0, ecf), Qt::BackgroundRole).value<QColor>(), CorCinzaClaro);
  // Closing the form with done drops the filter.
  form->done(QDialog::Rejected);
  EXPECT_FALSE(dm->cdsDadosBasicos->Filtered());
}

namespace {

// A company's certificates of cessation to repair, their ECFs' authorizations
// and the cessation declaration as a stand-in.
class CorrecaoTest : public AtestadosConcluidosTest {
 protected:
  void SetUp() override {
    AtestadosConcluidosTest::SetUp();
    UsuarioLogado.CodigoPerfil = 0;
    UsuarioLogado.InscricaoInterventora = QStringLiteral("1002003004154");
    QFile f(PastaAplicativo + ArqFormularioAtestado);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    motivos.setObjectName(QStringLiteral("fMotivosBaixaECF"));
    grupo = new TRadioGroup(QStringLiteral("RadioGroup1"), QString(), {"1", "2", "3"}, &motivos);
    nome = new QLineEdit(&motivos);
    nome->setObjectName(QStringLiteral("labNomeArquivo"));
    md5 = new QLineEdit(&motivos);
    md5->setObjectName(QStringLiteral("labMD5"));
    // When the declaration is shown it records what its two boxes held and the SerieDoECF
    // property. It then cancels if escolha is below 0, or selects statement escolha and fills a
    // file name padded with blanks plus a digest; the expected rows hold the name without blanks.
    motivos.aoExibir = [this](DialogoFalso &) {
      nomeAoExibir = nome->text() + md5->text();
      serieAoExibir = motivos.property("SerieDoECF").toString();
      if (escolha < 0)
        return int(QDialog::Rejected);
      grupo->setItemIndex(escolha);
      nome->setText(QStringLiteral(" RP_TDM_COMPLETO.txt "));
      md5->setText(QStringLiteral("3A5F0C9E7B21D4486E1F9A0B2C7D5E83"));
      return int(QDialog::Accepted);
    };
  }
  // Motive 04 with second flag character '-', transmitted 11/03/2025 15:00; the repair writes that
  // time as the cessation or cancellation date.
  void certificado(qint64 id, const char *serie, const char *mfd, const char *versao = "3.0.0.1") {
    db.engine().execute(
        QStringLiteral("INSERT INTO VAZORO.TBVOK_INTERVENCOES (ID_ATESTADO, CD_EMITENTE_IE, DS_INTERV_MOTIVO, "
                       "DS_VERSAO_SOFT, FL_FLAG_CONTROLE, CD_ECF_NUMFAB, CD_EMPRESA_IE, CD_EMPRESA_CNPJ, DS_ECF_MFD, "
                       "DT_TRANSMISSAO) VALUES (%1, '1002003004154', '04 - CESSAÇÃO DE USO', '%2', 'S-001-1--------', "
                       "'%3', '1002003004642', '78901234000105', '%4', TO_DATE('11/03/2025 15:00:00', "
                       "'dd/mm/yyyy hh24:mi:ss'))")
            .arg(id)
            .arg(QLatin1String(versao), QLatin1String(serie), QString::fromUtf8(mfd)));
  }
  // The year is the last four characters of the date; a cessation date comes with an old file
  // name, otherwise both stay NULL.
  void autorizacao(int processamento, const char *serie, const char *autorizado, const char *cessado = nullptr) {
    db.engine().execute(
        QStringLiteral("INSERT INTO VAZORO.TBECF (NR_ANO_AUTORIZACAO, NR_PROCESSAMENTO, CD_IE, CD_CNPJ, "
                       "NR_SERIE_EQUIPAMENTO, DT_AUTORIZACAO, DT_CESSACAO, CD_NM_ARQUIVO, FL_CONFIRMADO) VALUES "
                       "(%1, %2, '1002003004642', '78901234000105', '%3', TO_DATE('%4', 'dd/mm/yyyy'), %5, %6, 'S')")
            .arg(QString::fromLatin1(autorizado).right(4))
            .arg(processamento)
            .arg(QLatin1String(serie), QLatin1String(autorizado),
                 cessado ? QStringLiteral("TO_DATE('%1', 'dd/mm/yyyy')").arg(QLatin1String(cessado))
                         : QStringLiteral("NULL"),
                 cessado ? QStringLiteral("'ANTIGO_TDM.txt'") : QStringLiteral("NULL")));
  }
  // DT_CESSACAO | DT_CANCELAMENTO | file | digest of an authorization.
  QString ecf(int processamento) {
    const DataPacket p = db.engine().query(
        QStringLiteral("SELECT TO_CHAR(DT_CESSACAO, 'dd/mm/yyyy hh24:mi:ss'), TO_CHAR(DT_CANCELAMENTO, 'dd/mm/yyyy "
                       "hh24:mi:ss'), CD_NM_ARQUIVO, CD_MD5_ARQUIVO FROM VAZORO.TBECF WHERE NR_PROCESSAMENTO=%1")
            .arg(processamento));
    QStringList r;
    if (!p.rows.isEmpty())
      for (const QVariant &v : p.rows[0])
        r << v.toString();
    // Nulls become empty text, so an untouched row reads "|||" and a missing one reads "".
    return r.join(u'|');
  }
  QString flag(qint64 id) {
    const DataPacket p = db.engine().query(
        QStringLiteral("SELECT FL_FLAG_CONTROLE FROM VAZORO.TBVOK_INTERVENCOES WHERE ID_ATESTADO=%1").arg(id));
    return p.rows.isEmpty() ? QString() : p.rows[0].value(0).toString();
  }
  // Leaves the list's cursor on the certificate; FAIL() marks the test failed and returns from the
  // helper.
  void seleciona(qint64 id) {
    ClientDataSet *ds = dm->cdsDadosBasicos;
    for (ds->First(); !ds->Eof(); ds->Next())
      if (ds->FieldByName(QStringLiteral("ID_Atestado"))->AsInteger() == id)
        return;
    FAIL() << "certificate " << id << " not listed";
  }
  QColor corDoMotivo(qint64 id) {
    DataSetModel *m = form->dsAtestadosDadosBasicos;
    for (int row = 0; row < m->rowCount(); ++row)
      if (m->value(row, QStringLiteral("ID_Atestado")).toLongLong() == id)
        return m->data(m->index(row, m->columnOf(QStringLiteral("Cod_Motivo"))), Qt::BackgroundRole).value<QColor>();
    return QColor();
  }
  QStringList escritas() const { return rec->containing(QStringLiteral("UPDATE")); }

  DialogoFalso motivos;
  TRadioGroup *grupo = nullptr;
  QLineEdit *nome = nullptr, *md5 = nullptr;
  int escolha = 0;
  QString nomeAoExibir;
  QString serieAoExibir; // the ECF named to the declaration
};

} // namespace

TEST_F(CorrecaoTest, TheRepairWritesTheAuthorizationInForceThenTheFlag) {
  const QString transmissao = QStringLiteral("11/03/2025 15:00:00");
  const QString tdm = QStringLiteral("RP_TDM_COMPLETO.txt|3A5F0C9E7B21D4486E1F9A0B2C7D5E83");
  // Worked: statement 0 writes flag digit 1 and the cessation date, statement 2 writes digit 3 and
  // the cancellation date, each with the TDM file; without an MFD no declaration is shown, and the
  // flag gets 0 and the cessation date alone.
  struct Caso {
    const char *nome;
    qint64 id;
    const char *mfd;
    const char *versao;
    bool sim;    // the answer to the question
    int escolha; // the declaration's statement; -1 cancelled
    int declaracoes;
    QString relatorio;
    QString flag;
    int processamento; // the authorization read back
    QString depois;
    int visualizacoes;
  } casos[] = {
      {"sem MFD", 730, "NÃO POSSUI", "3.0.0.1", true, 0, 0,
       "Cessação/Cancelamento de uso do ECF: Corrigido\nCessação/Cancelamento de uso do ECF: Corrigido\n",
       "S0001-1--------", 7300, transmissao + QStringLiteral("|||"), 1},
      {"cancelamento", 731, "MFD INTERNA", "3.0.0.2", true, 2, 1,
       "Cessação/Cancelamento de uso do ECF: Corrigido\nCessação/Cancelamento de uso do ECF: Corrigido\n",
       "S3001-1--------", 7310, QStringLiteral("|") + transmissao + u'|' + tdm, 1},
      {"autorizado duas vezes", 733, "MFD INTERNA", "3.1.0.0", true, 0, 1,
       "Cessação/Cancelamento de uso do ECF: Corrigido\nCessação/Cancelamento de uso do ECF: Corrigido\n",
       "S1001-1--------", 7332, transmissao + QStringLiteral("||") + tdm, 1},
      {"sem autorização", 734, "MFD INTERNA", "3.0.0.1", true, 1, 1,
       "Cessação/Cancelamento de uso do ECF: Erro\nCessação/Cancelamento de uso do ECF: Erro\n", "S-001-1--------", 0,
       QString(), 1},
      {"declaração cancelada", 735, "MFD INTERNA", "3.0.0.1", true, -1, 1, QString(), "S-001-1--------", 7350,
       QStringLiteral("|||"), 0},
      {"não", 736, "MFD INTERNA", "3.0.0.1", false, 0, 0, QString(), "S-001-1--------", 7360, QStringLiteral("|||"), 0},
      {"versão 3000", 737, "MFD INTERNA", "3.0.0.0", false, 0, 0, QString(), "S-001-1--------", 7370,
       QStringLiteral("|||"), 1},
  };
  // Every certificate and authorization is inserted before the first double-click, so each
  // FormShow lists them all.
  for (const Caso &k : casos) {
    const QByteArray serie = QByteArray("RP00000") + QByteArray::number(k.id);
    certificado(k.id, serie.constData(), k.mfd, k.versao);
    // Of the ECF of 733, 7331 ceased in 2022, 7332 is open on 11/03/2025 and 7333 starts the day
    // after, so only 7332 may change.
    if (k.id == 733) {
      autorizacao(7331, serie.constData(), "08/04/2019", "30/11/2022"); // ceased before
      autorizacao(7332, serie.constData(), "16/05/2023");               // in force at the transmission
      autorizacao(7333, serie.constData(), "12/03/2025");               // authorized again afterwards
    } else if (k.processamento) {
      autorizacao(k.processamento, serie.constData(), "01/02/2024");
    }
  }
  for (const Caso &k : casos) {
    SCOPED_TRACE(k.nome);
    form->FormShow();
    seleciona(k.id);
    const bool pergunta = QString::fromLatin1(k.versao) != QLatin1String("3.0.0.0");
    if (pergunta)
      dialogs.answer(k.sim ? mrYes : mrNo, QStringLiteral("Atestado nº %1, motivo").arg(k.id));
    escolha = k.escolha;
    // "deixado" must be emptied before the declaration shows, and nomeAoExibir catches what was
    // left.
    nome->setText(QStringLiteral("deixado"));
    const int antes = motivos.exibicoes, vistas = viewer->exibicoes;
    const int escritasAntes = int(escritas().size());
    dialogs.clearShown();
    form->DBGrid1DblClick();
    EXPECT_EQ(dialogs.remaining(), 0);
    EXPECT_EQ(motivos.exibicoes - antes, k.declaracoes);
    if (k.declaracoes) {
      EXPECT_EQ(nomeAoExibir, QString()); // emptied before it shows
      // It refuses a TDM file of another ECF, and forgets this one after.
      EXPECT_EQ(serieAoExibir, QStringLiteral("RP00000%1").arg(k.id));
      EXPECT_EQ(motivos.property("SerieDoECF").toString(), QString());
    }
    EXPECT_EQ(viewer->exibicoes - vistas, k.visualizacoes);
    // A report lists its line twice for the one certificate.
    if (!k.relatorio.isEmpty()) {
      EXPECT_TRUE(dialogs.wasShown(k.relatorio)) << dialogs.texts().join(u'/').toStdString() << "\n"
                                                 << rec->statements.join(u'\n').right(3000).toStdString();
    }
    EXPECT_EQ(flag(k.id), k.flag);
    if (k.processamento) {
      EXPECT_EQ(ecf(k.processamento), k.depois);
    }
    // Without a report no UPDATE was sent.
    if (k.relatorio.isEmpty()) {
      EXPECT_EQ(int(escritas().size()), escritasAntes);
    }
    EXPECT_FALSE(dm->spc()->Connected());
  }
  // Of the ECF authorized twice, only the authorization in force changed.
  EXPECT_EQ(ecf(7331), QStringLiteral("30/11/2022 00:00:00||ANTIGO_TDM.txt|"));
  EXPECT_EQ(ecf(7333), QStringLiteral("|||"));
  // Without an authorization the flag was never sent; the row stays red.
  EXPECT_TRUE(rec->containing(QStringLiteral("SET   FL_FLAG_CONTROLE='S2001")).isEmpty());
  form->FormShow();
  EXPECT_EQ(corDoMotivo(734), CorVermelho);
  EXPECT_EQ(corDoMotivo(730), CorVermelhoClaro);
  EXPECT_EQ(corDoMotivo(737), CorVermelhoClaro);
}

TEST_F(CorrecaoTest, StaffAreWarnedAndSeeTheCertificate) {
  // Staff get a warning and the viewer: no declaration and no write.
  certificado(740, "RP0000000740", "MFD INTERNA");
  UsuarioLogado.CodigoPerfil = 2;
  UsuarioLogado.Departamento = QStringLiteral("KOVAN");
  dialogs.input(QStringLiteral("740"));
  form->lbOpcoesClick(0);
  form->DBGrid1DblClick();
  EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("Aviso\n\nEste Atestado apresenta falha")));
  EXPECT_EQ(viewer->atestado, 740);
  EXPECT_EQ(motivos.exibicoes, 0);
  EXPECT_TRUE(escritas().isEmpty());
}

namespace {

// The detail window as the list fills it: the text it was given.
class DetalhamentoVisto : public TfDetalhamento_ECF {
 public:
  // Keeps the plain text and the cursor position the list left in RichEdit1, and returns without
  // showing.
  int exec() override {
    ++exibicoes;
    texto = RichEdit1->toPlainText();
    cursor = RichEdit1->textCursor().position();
    return QDialog::Accepted;
  }
  int exibicoes = 0;
  QString texto;
  int cursor = -1;
};

class DetalheTest : public PesquisasTest {
 protected:
  void SetUp() override {
    PesquisasTest::SetUp();
    // The detail dialog is published through fDetalhamento_ECF. The rows give ECF RP0000000750 an
    // authorization whose file name is three blanks, its PAF and developer, two history entries
    // and certificate 750; the search by number then lists 750 alone.
    fDetalhamento_ECF = &detalhe;
    for (const char *sql :
         {"INSERT INTO VAZORO.TBEMPRESA_DESENVOLVEDORA (CD_TCR, NM_EMPRESA, CD_CNPJ, DS_ENDERECO, DS_BAIRRO, "
          "DS_CIDADE, CD_CEP, DS_EMAIL, SN_ACESSO) VALUES ('000990', 'SOFTPAF SISTEMAS', '11444777000161', 'RUA A', "
          "'CENTRO', 'VILA NOVA', '70000000', 'paf@softpaf', 'SEGREDO123')",
          "INSERT INTO VAZORO.TBPAF_ECF (CD_MD5, DS_APLICATIVO, CD_VERSAO, DS_ARQ_EXEC_PRINC, NM_TAMANHO, "
          "DT_GERACAO, DS_LING_PROG, DS_SO, DS_BD, CD_TCR_EMP_DES, TP_DESENVOLVIMENTO, CD_VERSAO_ER) VALUES "
          "('ABCDEF0123456789ABCDEF0123456789', 'CAIXA FACIL', '2.0', 'CF.EXE', 1000, TO_DATE('01/01/2024', "
          "'dd/mm/yyyy'), 'C++', 'LINUX', 'SQLITE', '000990', 'COMERCIALIZÁVEL', '01.05')",
          "INSERT INTO VAZORO.TBECF (NR_ANO_AUTORIZACAO, NR_PROCESSAMENTO, CD_IE, CD_CNPJ, NR_SERIE_EQUIPAMENTO, "
          "DT_AUTORIZACAO, FL_CONFIRMADO, TP_ACESSORIO, CD_MD5, CD_NM_ARQUIVO) VALUES (2025, 7501, "
          "'1002003004642', '78901234000105', 'RP0000000750', TO_DATE('02/01/2025', 'dd/mm/yyyy'), 'S', 'PAF', "
          "'ABCDEF0123456789ABCDEF0123456789', '   ')",
          "INSERT INTO VAZORO.TBHISTORICO_PAF_UAP (ID_HISTORICO_PAF_UAP, NR_ANO_AUTORIZACAO, NR_PROCESSAMENTO, "
          "TP_ACESSORIO, CD_MD5, DT_TROCA) VALUES (-1, 2025, 7501, 'PAF', '11111111111111111111111111111111', "
          "TO_DATE('02/01/2025', 'dd/mm/yyyy'))",
          "INSERT INTO VAZORO.TBHISTORICO_PAF_UAP (ID_HISTORICO_PAF_UAP, NR_ANO_AUTORIZACAO, NR_PROCESSAMENTO, "
          "TP_ACESSORIO, CD_MD5, DT_TROCA) VALUES (-1, 2025, 7501, 'PAF', 'ABCDEF0123456789ABCDEF0123456789', "
          "TO_DATE('20/02/2025 16:00:00', 'dd/mm/yyyy hh24:mi:ss'))",
          "INSERT INTO VAZORO.TBVOK_INTERVENCOES (ID_ATESTADO, CD_ECF_NUMFAB, CD_EMPRESA_IE, CD_EMPRESA_CNPJ, "
          "DS_INTERV_MOTIVO, FL_FLAG_CONTROLE) VALUES (750, 'RP0000000750', '1002003004642', '78901234000105', "
          "'02 - X', 'S0001-1--------')"})
      db.engine().execute(QString::fromUtf8(sql));
    dialogs.input(QStringLiteral("750"));
    form->lbOpcoesClick(0);
  }
  void TearDown() override {
    fDetalhamento_ECF = nullptr;
    PesquisasTest::TearDown();
  }
  static QString dotted(const char *rotulo, const char *valor) {
    // The label is padded with dots to 50 characters and the value follows; "PAF - CNPJ" has 10,
    // so 40 dots.
    return QString::fromUtf8(rotulo).leftJustified(50, u'.') + QString::fromUtf8(valor);
  }
  DetalhamentoVisto detalhe;
};

} // namespace

TEST_F(DetalheTest, TheDetailListsTheFieldsWithValuesByGroupAndTheHistoryNewestFirst) {
  // PopupGradePopup sets the action's visibility by profile, and a staff user sees it.
  form->PopupGradePopup();
  EXPECT_TRUE(form->VisualizarDadosDoECF->isVisible());
  form->VisualizarDadosDoECF->trigger();
  ASSERT_EQ(detalhe.exibicoes, 1);
  // The text opens at its start.
  EXPECT_EQ(detalhe.cursor, 0);
  const QStringList linhas = detalhe.texto.split(u'\n');
  const QString regua(110, u'-');
  ASSERT_GE(linhas.size(), 6);
  // The header stamps the clock's time and the user name of the operating system.
  EXPECT_EQ(
      linhas.mid(0, 4),
      (QStringList{regua, QStringLiteral("INFORMAÇÕES RELATIVAS AO ECF"),
                   QStringLiteral("Pesquisa realizada em: 01/06/2021 09:00:00 por ") + NomeDoUsuarioWindows(), regua}));
  EXPECT_TRUE(linhas.contains(dotted("ECF - Número de série", "RP0000000750")));
  EXPECT_TRUE(linhas.contains(dotted("ECF - CNPJ do usuário", "78901234000105")));
  EXPECT_TRUE(linhas.contains(dotted("PAF - CNPJ", "11444777000161")));
  EXPECT_TRUE(linhas.contains(dotted("PAF - Código MD5", "ABCDEF0123456789ABCDEF0123456789")));
  EXPECT_TRUE(linhas.contains(dotted("PAF - Empresa desenvolvedora", "SOFTPAF SISTEMAS")));
  // Blank and null fields are left out, and so is every unlisted column.
  EXPECT_FALSE(detalhe.texto.contains(QStringLiteral("Nome do Arquivo MF")));
  EXPECT_FALSE(detalhe.texto.contains(QStringLiteral("Situação recadastramento")));
  EXPECT_FALSE(detalhe.texto.contains(QStringLiteral("SEGREDO123")));
  // A rule opens each group: ECF, UAP (no values here), PAF; then the history.
  const int ecf = int(linhas.indexOf(dotted("ECF - Número e Ano da Autorização", "2025")));
  EXPECT_EQ(linhas.value(ecf - 1), regua);
  const int paf = int(linhas.indexOf(dotted("PAF - Código MD5", "ABCDEF0123456789ABCDEF0123456789")));
  EXPECT_EQ(linhas.value(paf - 1), regua);
  // The UAP group has no values, so its rule is followed straight by the PAF's rule.
  EXPECT_EQ(linhas.value(paf - 2), regua);
  // A line of 110 '=' separates the groups from the history.
  const int fim = int(linhas.indexOf(QString(110, u'=')));
  ASSERT_GT(fim, paf);
  EXPECT_EQ(linhas.value(fim + 1), QStringLiteral("REGISTRO HISTÓRICO DO ECF"));
  QStringList trocas;
  for (const QString &l : linhas)
    if (l.startsWith(QStringLiteral("HIST - Data da Modifica")))
      trocas << l.mid(50);
  EXPECT_EQ(trocas, (QStringList{QStringLiteral("20/02/2025 16:00:00"), QStringLiteral("02/01/2025")}));
  EXPECT_EQ(linhas.last(), regua);
  EXPECT_EQ(form->stMensagem->text(), QString());
  EXPECT_FALSE(dm->spc()->Connected());

  // The printout: the same lines, Courier New 8 bold at 1 cm, 0.4 cm apart
  // from 1.8 cm, a new page before the bottom margin.
  const PageDocument doc = detalhe.RvSystem1Print();
  QStringList impressas;
  for (int p = 0; p < doc.pageCount(); ++p)
    for (const DrawStep &s : doc.page(p)) {
      impressas << s.text;
      EXPECT_DOUBLE_EQ(s.x, 1.0);
      // No line starts below the page height less 2 cm plus 0.8 cm.
      EXPECT_LE(s.y, doc.pageHeight() - 2.0 + 0.8 + 1e-9);
      EXPECT_EQ(s.font.name, QStringLiteral("Courier New"));
      EXPECT_DOUBLE_EQ(s.font.size, 8);
      EXPECT_TRUE(s.font.bold);
    }
  EXPECT_EQ(impressas, linhas);
  // The first line sits at 1.8 cm and the next 0.4 cm lower.
  EXPECT_DOUBLE_EQ(doc.page(0).first().y, 1.8);
  EXPECT_DOUBLE_EQ(doc.page(0)[1].y, 2.2);
  EXPECT_EQ(detalhe.RvSystem1.orientation, QPageLayout::Portrait);
  QTemporaryDir pdfs;
  const QString pdf = pdfs.filePath(QStringLiteral("detalhe.pdf"));
  ASSERT_TRUE(savePdf(doc, pdf, QStringLiteral("Detalhamento")));
  QProcess texto;
  // -layout keeps the dots and the spacing, so a dotted line can be found in the extracted text.
  texto.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  ASSERT_TRUE(texto.waitForFinished(30000));
  const QString lido = QString::fromUtf8(texto.readAllStandardOutput());
  EXPECT_TRUE(lido.contains(dotted("ECF - Número de série", "RP0000000750")));
  EXPECT_TRUE(lido.contains(QStringLiteral("REGISTRO HISTÓRICO DO ECF")));
}

// Worked: with the sixth flag character '1' the ECF is looked up by the user's IE; with '2' or '3'
// it is looked up by the CNPJ.
TEST_F(DetalheTest, TestAndDemonstrationEcfsAreFoundByTheUsersCnpj) {
  struct Caso {
    const char *flag;
    const char *condicao;
  } casos[] = {
      {"S00011---------", "WHERE E.CD_IE='1002003004642'       AND E.NR_SERIE_EQUIPAMENTO='RP0000000750'"},
      {"S00012---------", "WHERE E.CD_CNPJ='78901234000105'       AND E.NR_SERIE_EQUIPAMENTO='RP0000000750'"},
      {"S00013---------", "WHERE E.CD_CNPJ='78901234000105'       AND E.NR_SERIE_EQUIPAMENTO='RP0000000750'"},
  };
  for (const Caso &k : casos) {
    db.engine().execute(
        QStringLiteral("UPDATE VAZORO.TBVOK_INTERVENCOES SET FL_FLAG_CONTROLE='%1' WHERE ID_ATESTADO=750")
            .arg(QLatin1String(k.flag)));
    dialogs.input(QStringLiteral("750"));
    form->lbOpcoesClick(0);
    form->VisualizarDadosDoECFClick();
    EXPECT_TRUE(
        rec->containing(QStringLiteral("FROM VAZORO.TBECF E ")).last().contains(QString::fromLatin1(k.condicao)))
        << k.flag;
    EXPECT_TRUE(detalhe.texto.contains(dotted("ECF - Número de série", "RP0000000750")));
  }
  UsuarioLogado.CodigoPerfil = 0;
  // For a company profile the popup hides the detail action.
  form->PopupGradePopup();
  EXPECT_FALSE(form->VisualizarDadosDoECF->isVisible());
}

TEST_F(DetalheTest, TheExportWritesTheVisibleColumnsAndTellsWhichFile) {
  dialogs.input(QStringLiteral("720 760"));
  db.engine().execute(QStringLiteral("INSERT INTO VAZORO.TBVOK_INTERVENCOES (ID_ATESTADO, NM_EMITENTE, "
                                     "DS_INTERV_MOTIVO) VALUES (751, 'ASSISTEC', '04 - X')"));
  // The range 720 to 760 lists 751 and 750.
  form->lbOpcoesClick(8);
  // This date names the suggested file, Dados_Básicos_de_Atestados_2025_03_14.xlsx.
  DataHoraServidor = QDateTime(QDate(2025, 3, 14), QTime(10, 15));
  QTemporaryDir dir;
  struct Caso {
    const char *digitado;
    const char *gravado; // nullptr: the failure
  } casos[] = {
      {"lista.xls", "lista.xlsx"},
      {"outra.csv", "outra.xlsx"},
      {"nao_existe/lista.xlsx", nullptr},
  };
  for (const Caso &k : casos) {
    const QString digitado = dir.filePath(QString::fromLatin1(k.digitado));
    // A typed .xls or .csv is saved as .xlsx, and a missing folder makes the export fail.
    dialogs.file(digitado);
    dialogs.clearShown();
    form->PopupGrade.Exportar->trigger();
    ASSERT_FALSE(dialogs.shown().isEmpty());
    // The first entry shown is the save dialog, holding the suggested name and the Excel filter.
    EXPECT_EQ(dialogs.shown()[0].value.contains(QStringLiteral("Dados_Básicos_de_Atestados_2025_03_14.xlsx")), true);
    EXPECT_TRUE(dialogs.shown()[0].value.contains(QStringLiteral("Arquivos Excel (*.xlsx)")));
    if (!k.gravado) {
      EXPECT_EQ(dialogs.lastText(),
                QStringLiteral("Falha ao exportar o arquivo ") + QDir::toNativeSeparators(digitado));
      continue;
    }
    const QString arquivo = dir.filePath(QString::fromLatin1(k.gravado));
    EXPECT_EQ(dialogs.lastText(),
              QStringLiteral("Dados exportados com sucesso para o arquivo: \n\n") + QDir::toNativeSeparators(arquivo));
    QProcess leitura;
    // The Debian package's openpyxl belongs to the system's interpreter.
    leitura.start(QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                    : QStringLiteral("python3"),
                  {QStringLiteral("-c"),
                   QStringLiteral("import openpyxl,sys\nws=openpyxl.load_workbook(sys.argv[1]).active\n"
                                  "for r in ws.iter_rows(values_only=True): print('|'.join('' if v is None else "
                                  "str(v) for v in r))"),
                   arquivo});
    ASSERT_TRUE(leitura.waitForFinished(30000));
    const QStringList linhas = QString::fromUtf8(leitura.readAllStandardOutput()).trimmed().split(u'\n');
    // One header line and one line for each listed certificate.
    ASSERT_EQ(linhas.size(), 3) << linhas.join(u'/').toStdString();
    const QStringList titulos = linhas[0].split(u'|');
    // Headers are display labels, such as Nr.Atestado for ID_Atestado, and hidden columns are left
    // out.
    EXPECT_EQ(titulos.value(0), QStringLiteral("Nr.Atestado"));
    EXPECT_TRUE(titulos.contains(QStringLiteral("Cod_Motivo")));
    EXPECT_FALSE(titulos.contains(QStringLiteral("FL_FLAG_CONTROLE")));
    EXPECT_FALSE(titulos.contains(QStringLiteral("CNPJ_Usuario")));
    EXPECT_EQ(linhas[1].split(u'|').value(0), QStringLiteral("751"));
    EXPECT_EQ(linhas[2].split(u'|').value(0), QStringLiteral("750"));
  }
}
