// The console's use-authorization query (G.2.1): the criterion dialog and
// the prompt in their loop, the answers refused before anything is sent, the
// query by each criterion, the empty-result message, the latest certificates
// fetched in lists of 991 serials; and the seal search (D.5).
#include "gerente_fixture.h"

#include "registries/uRetornaCriterioDePesquisa.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFile>

namespace {

// Answers each showing of the criterion dialog with the next choice: a
// criterion, or -1 for Cancel (also when the choices ran out).
class RoteiroDoCriterio {
 public:
  // Each showing of a modal criterion dialog blocks inside its own event loop, so the script
  // cannot answer it directly; a 5 ms timer polls the active modal widget instead, and each tick
  // finds at most one dialog to answer.
  explicit RoteiroDoCriterio(QList<int> escolhas) : escolhas_(std::move(escolhas)) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto *d = qobject_cast<TfRetornaCriterioDePesquisa *>(QApplication::activeModalWidget());
      // Ticks that find no visible criterion dialog, such as those while the prompt is open,
      // consume no choice, so the queued choices line up with the dialog's showings and not with
      // the ticks.
      if (!d || !d->isVisible())
        return;
      ++exibicoes;
      // Running out of choices yields -1, so a run that shows the dialog more times than expected
      // still ends with Cancel.
      const int c = escolhas_.isEmpty() ? -1 : escolhas_.takeFirst();
      if (c < 0) {
        d->btCancelar->click();
        return;
      }
      // The criterion is the id of its button in the group. Clicking it and then OK returns that
      // criterion to the caller.
      d->Criterios->button(c)->click();
      d->btOK->click();
    });
    timer_.start();
  }
  // Counts every showing answered, including the final Cancel. The G.2.1 tests read it to see how
  // many times the loop came back to the dialog.
  int exibicoes = 0;

 private:
  QList<int> escolhas_;
  QTimer timer_;
};

class GerenteAutorizacoesTest : public GerenteTest {
 protected:
  // Registering the fixture's own criterios instance makes G.2.1 show this object, the one the
  // script finds as the active modal widget.
  void SetUp() override {
    GerenteTest::SetUp();
    UsuarioLogado.NomeUsuario = QStringLiteral("LUCIA ZK");
    FormulariosDoMenu::RegistraInstancia(QStringLiteral("TfRetornaCriterioDePesquisa"),
                                         [this] { return &criterios; });
    registrados << QStringLiteral("TfRetornaCriterioDePesquisa");
  }

  // ASSERT_TRUE in a void helper only returns from the helper, so a missing script leaves the test
  // running on the fixture data alone.
  void carregaDemo() {
    QFile demo(sourcePath(QStringLiteral("appserver/demo/991_demo_autorizacoes_nucleo_cnpj.sql")));
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
    db.engine().runScript(QString::fromUtf8(demo.readAll()));
  }

  // One run of G.2.1: the criterion chosen, the answers typed one after the
  // other, then Cancel on the prompt and on the dialog.
  int executaG21(int criterio, const QStringList &respostas) {
    // Answers are queued in order and followed by one cancel, so the prompt gets every answer and
    // then Cancel ends its loop. The script's second choice (-1) then cancels the dialog that
    // Cancel brought back.
    for (const QString &r : respostas)
      dialogs.input(r, QStringLiteral("Pesquisa de equipamentos ECF"));
    dialogs.cancelInput(QStringLiteral("Pesquisa de equipamentos ECF"));
    // The script must exist before ExecutaItem, because every dialog is answered from inside that
    // call. It is destroyed on return, which stops its timer.
    RoteiroDoCriterio roteiro({criterio, -1});
    // Cleared so selects() sees only the statements of this run.
    rec->statements.clear();
    gerente->ExecutaItem(QStringLiteral("G.2.1"));
    return roteiro.exibicoes;
  }

  QStringList selects() const { return rec->containing(QStringLiteral("SELECT")); }

  TfRetornaCriterioDePesquisa criterios;
};

// --- the prompt ------------------------------------------------------------------------------

TEST_F(GerenteAutorizacoesTest, RespostasRecusadasVoltamAoPromptSemEnviarNada) {
  // Each case is a criterion index, one refused answer and the single message expected for it: 0
  // is the IE, 1 the CNPJ and 3 the CNPJ root.
  const struct {
    int criterio;
    const char *resposta;
    const char *mensagem;
  } casos[] = {
      {0, "", "Inscrição não informada!"},
      {0, "100200300464", "Tamanho inválido para IE (12)!"},
      {0, "100200300464A", "Inscrição deve conter somente dígitos!"},
      {0, "1002003004643", "Inscrição inválida!"},
      {1, "  ", "CNPJ não informado!"},
      {1, "11.222.333/0001-81", "Tamanho inválido para CNPJ (18)!"},
      {1, "11222333000182", "CNPJ inválido!"},
      // "_" would be a LIKE wildcard: refused though the program's digit test passes it.
      {3, "1234_678", "Núcleo do CNPJ deve conter somente dígitos!"},
      {3, "123456789", "Núcleo do CNPJ deve conter os 8 dígitos iniciais do CNPJ!"},
      {3, "11222333000182", "Núcleo do CNPJ deve conter os 8 dígitos iniciais do CNPJ!"},
      {3, "", "Núcleo do CNPJ deve conter os 8 dígitos iniciais do CNPJ!"},
  };
  for (const auto &c : casos) {
    // Cleared so mensagens() returns only this case's message.
    dialogs.clearShown();
    const int exibicoes = executaG21(c.criterio, {QString::fromUtf8(c.resposta)});
    const std::string caso = std::to_string(c.criterio) + " '" + c.resposta + "'";
    EXPECT_EQ(mensagens(), QStringList{QString::fromUtf8(c.mensagem)}) << caso;
    EXPECT_TRUE(selects().isEmpty()) << caso;
    EXPECT_EQ(exibicoes, 2) << caso; // Cancel on the prompt shows the dialog again
    EXPECT_EQ(dialogs.remaining(), 0) << caso;
  }
  // After every refused answer the menu code is still G.2.1, no connection was opened and the
  // status line stays empty.
  EXPECT_EQ(CodigoOpcaoMenu, QStringLiteral("G.2.1"));
  EXPECT_FALSE(dm->spc()->Connected());
  EXPECT_TRUE(gerente->stMensagens->text().isEmpty());
}

// Each case gives the condition expected in the first SELECT and the rows the fixture holds for
// it. The IE answer shows trimming (" 1002003004642 " becomes '1002003004642'). "AB'1" shows quote
// doubling to 'AB''1', with no row found. A 14-digit CNPJ used as a root is cut to its first 8
// digits plus %.
TEST_F(GerenteAutorizacoesTest, CadaCriterioSuaCondicaoComARespostaCitada) {
  const struct {
    int criterio;
    const char *resposta;
    const char *condicao;
    int linhas;
  } casos[] = {
      {0, " 1002003004642 ", " TRIM(EC.CD_IE)='1002003004642'", 1},
      {1, "90123456000131", "TRIM(EC.CD_CNPJ)='90123456000131'", 1},
      {2, "PX150000987", "TRIM(EC.NR_SERIE_EQUIPAMENTO)='PX150000987'", 1},
      {2, "AB'1", "TRIM(EC.NR_SERIE_EQUIPAMENTO)='AB''1'", 0},
      // A valid CNPJ given as a root is cut to its root.
      {3, "78901234000105", "EC.CD_CNPJ LIKE '78901234%'", 1},
      {3, "89012345", "EC.CD_CNPJ LIKE '89012345%'", 1},
  };
  for (const auto &c : casos) {
    // A fresh observer for each case, so the grid count and row count are only this case's.
    ObservadorDoVisualizador visualizador;
    dialogs.clearShown();
    executaG21(c.criterio, {QString::fromUtf8(c.resposta)});
    const std::string caso = c.resposta;
    ASSERT_FALSE(selects().isEmpty()) << caso;
    EXPECT_TRUE(selects().first().contains(QString::fromUtf8(c.condicao))) << caso;
    EXPECT_TRUE(mensagens().isEmpty()) << caso;
    ASSERT_EQ(visualizador.exibicoes.size(), 1) << caso;
    EXPECT_EQ(visualizador.exibicoes.first().linhas.size(), c.linhas) << caso;
    // The grid keeps its 42 columns even when no row matches.
    EXPECT_EQ(visualizador.exibicoes.first().colunas.size(), 42) << caso;
  }
}

// An IE or CNPJ with no authorization gives a message instead of a grid. The value is formatted:
// 1002003004987 becomes "IE 100200300-4987" and 13579246000101 becomes "CNPJ 13.579246/0001-01".
// The date and executor line follows it.
TEST_F(GerenteAutorizacoesTest, NadaEncontradoParaIEOuCNPJDizQuemEQuandoConsultou) {
  ObservadorDoVisualizador visualizador;
  const QString data = QStringLiteral("\nData da consulta:  14/03/2025 10:15:00\nExecutor: 7654321-4-LUCIA ZK");
  const QString nada = QStringLiteral("Não existe autorização de uso de ECF para este parâmetro\n\n");
  executaG21(0, {QStringLiteral("1002003004987")});
  EXPECT_EQ(mensagens(), QStringList{nada + QStringLiteral("IE 100200300-4987") + data});
  dialogs.clearShown();
  executaG21(1, {QStringLiteral("13579246000101")});
  EXPECT_EQ(mensagens(), QStringList{nada + QStringLiteral("CNPJ 13.579246/0001-01") + data});
  // Neither IE nor CNPJ run opened the grid.
  EXPECT_TRUE(visualizador.exibicoes.isEmpty());
  // A serial of fourteen characters found nowhere: the empty grid.
  dialogs.clearShown();
  executaG21(2, {QStringLiteral("XX000000000000")});
  EXPECT_TRUE(mensagens().isEmpty());
  ASSERT_EQ(visualizador.exibicoes.size(), 1);
  EXPECT_TRUE(visualizador.exibicoes.first().linhas.isEmpty());
}

// --- the latest certificates -------------------------------------------------------------------

TEST(GerenteAutorizacoesRegras, ListasDe991SeriesFechadasPorNull) {
  // Serials are split into lists of at most 991, for example 2000 becomes 991 + 991 + 18, and no
  // serials give no list at all.
  const struct {
    int series;
    QList<int> tamanhos;
  } casos[] = {{0, {}}, {1, {1}}, {991, {991}}, {992, {991, 1}}, {2000, {991, 991, 18}}};
  for (const auto &c : casos) {
    QStringList series;
    for (int i = 0; i < c.series; ++i)
      series << QStringLiteral("S%1").arg(i);
    const QStringList listas = ConsultasDoGerente::ListasDeSeries(series);
    QList<int> tamanhos;
    for (const QString &l : listas) {
      // Each list ends with ",null" after its last quoted serial, so the closing null adds no
      // comma of its own.
      EXPECT_TRUE(l.endsWith(QStringLiteral("',null"))) << l.right(20).toStdString();
      tamanhos << int(l.count(u',')); // each serial followed by ","
    }
    EXPECT_EQ(tamanhos, c.tamanhos) << c.series;
  }
  // Repeats stay, quotes are doubled.
  EXPECT_EQ(ConsultasDoGerente::ListasDeSeries({QStringLiteral("A'1"), QStringLiteral("A'1")}),
            QStringList{QStringLiteral("'A''1','A''1',null")});
}

// The demo gives the root 53617284 2100 ECFs, so their latest certificates are fetched by three
// statements of 991, 991 and 118 serials, and 991 + 991 + 118 = 2100.
TEST_F(GerenteAutorizacoesTest, NucleoDeMilharesDeECFsCompletadosComOUltimoAtestado) {
  carregaDemo();
  ObservadorDoVisualizador visualizador;
  executaG21(3, {QStringLiteral("53617284")});
  const QStringList atestados = rec->containing(QStringLiteral("FROM VAZORO.TBVOK_INTERVENCOES"));
  ASSERT_EQ(atestados.size(), 3);
  QList<int> tamanhos;
  for (const QString &s : atestados) {
    EXPECT_TRUE(s.contains(QStringLiteral("',null)"))) << s.left(200).toStdString();
    // Every demo serial of this root starts with PX18, so counting "'PX18" counts the serials in
    // each IN list.
    tamanhos << int(s.count(QStringLiteral("'PX18")));
  }
  EXPECT_EQ(tamanhos, (QList<int>{991, 991, 118}));
  // Nothing but reads reached the server.
  EXPECT_EQ(selects().size(), rec->statements.size());

  ASSERT_EQ(visualizador.exibicoes.size(), 1);
  const Exibicao &e = visualizador.exibicoes.first();
  ASSERT_EQ(e.linhas.size(), 2100);
  // A missing column gives -1, and QList::value(-1) returns an empty string, so a renamed column
  // shows up as a failed comparison rather than a crash.
  const auto coluna = [&](const char *nome) { return int(e.colunas.indexOf(QString::fromLatin1(nome))); };
  const int serie = coluna("ECF_Nr_Serie");
  QHash<QString, QStringList> porSerie;
  // Keyed by serial; a repeated serial would keep only its last row.
  for (const QStringList &l : e.linhas)
    porSerie.insert(l.at(serie), l);
  const auto enriquecidas = [&](const char *s) {
    const QStringList l = porSerie.value(QString::fromLatin1(s));
    QStringList r;
    for (const char *nome : {"ECF_Atestado_Anterior", "ECF_Qtde_CRO_Apos", "ECF_Interventora_Anterior",
                             "ECF_Lacre_Ant_Aplicado_1", "ECF_Lacre_Ant_Aplicado_2", "ECF_Lacre_Ant_Aplicado_3"})
      r << l.value(coluna(nome));
    return r.join(u' ');
  };
  // Certified twice: the maintenance; once: the initial sealing; never: the placeholders.
  EXPECT_EQ(enriquecidas("PX18000003"), QStringLiteral("70007 4 000018 000000500021 000000500022 000000500023"));
  EXPECT_EQ(enriquecidas("PX18000001"), QStringLiteral("70002 1 000026 000000500006 000000500007 000000500008"));
  EXPECT_EQ(enriquecidas("PX18000010"),
            QStringLiteral("Inexistente ............ ............ ............ ............ ............"));
  EXPECT_EQ(porSerie.value(QStringLiteral("PX18002099")).value(coluna("Usuario_CNPJ")),
            QStringLiteral("53617284000207"));
}

// --- the seals used ---------------------------------------------------------------------------

TEST_F(GerenteAutorizacoesTest, LacreEmTresColunasDeDoisAtestados) {
  carregaDemo();
  ObservadorDoVisualizador visualizador;
  // Four answers are taken in order. A blank one is refused without a query, "18273645" is
  // searched, "1'2" is searched and finds nothing, and the cancel ends the loop.
  dialogs.input(QStringLiteral(" "), QStringLiteral("Lacres utilizados"))
      .input(QStringLiteral("18273645"), QStringLiteral("Informe número a pesquisar"))
      .input(QStringLiteral("1'2"))
      .cancelInput();
  gerente->ExecutaItem(QStringLiteral("D.5"));
  EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Lacre não informado!")});
  EXPECT_EQ(dialogs.remaining(), 0);
  // One grid for each answer that was searched; the blank answer opens none.
  ASSERT_EQ(visualizador.exibicoes.size(), 2);
  const Exibicao &achados = visualizador.exibicoes.first();
  EXPECT_EQ(achados.colunas.size(), 17);
  ASSERT_EQ(achados.linhas.size(), 2);
  // The seal found in two certificates, 70006 and 70007, in that order.
  EXPECT_EQ(achados.linhas.at(0).first(), QStringLiteral("70006"));
  EXPECT_EQ(achados.linhas.at(1).first(), QStringLiteral("70007"));
  EXPECT_TRUE(visualizador.exibicoes.last().linhas.isEmpty());
  // Only two statements carry the seal condition, which confirms the blank answer sent nothing.
  const QStringList enviados = rec->containing(QStringLiteral("NR_LAC_INT_MFD_APLICADA="));
  ASSERT_EQ(enviados.size(), 2);
  // The quote is doubled in each of the 16 places the search compares the seal, and the <sLacre>
  // placeholder is left in none of them.
  EXPECT_EQ(enviados.last().count(QStringLiteral("='1''2'")), 16);
  EXPECT_FALSE(enviados.last().contains(QStringLiteral("<sLacre>")));
  EXPECT_FALSE(dm->spc()->Connected());
  EXPECT_TRUE(gerente->stMensagens->text().isEmpty());
}

} // namespace
