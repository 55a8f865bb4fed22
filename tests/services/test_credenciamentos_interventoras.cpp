// The manufacturer's credentials of intervention companies through the
// widgets: the list and the top line, credential and discredential with the
// rows they write, the status page, a credential changed meanwhile, the brand
// chosen at activation and what is refused.
#include "paf_fixture.h"

#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/ui/StatusLine.h"
#include "services/uCredenciamentosInterventoras.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>

namespace {

// kAssistec and kCaixaForte are the list texts exactly as the form shows them: the six-digit
// company code with a dash before its last digit (000026 shows as 00002-6), " - ", then the name.
// seleciona matches them exactly, so any change to that format breaks every lookup here.
const QString kAssistec = QStringLiteral("00001-8 - ASSISTEC AUTOMAÇÃO COMERCIAL LTDA");
const QString kCaixaForte = QStringLiteral("00002-6 - CAIXA FORTE SERVIÇOS EM ECF LTDA");

// Logs in as the manufacturer profile before each test but leaves opening the form to abre, so a
// test can still change UsuarioLogado before activation reads it.
class CredenciamentosInterventorasTest : public PafTest {
 protected:
  void SetUp() override {
    PafTest::SetUp();
    // UsuarioLogado is shared login state that the form reads and writes back (IdMarcaECF), so it
    // is rebuilt from scratch to drop whatever an earlier test left in it.
    UsuarioLogado = TUsuarioLogado();
    UsuarioLogado.CodigoPerfil = perfilFabricanteECF;
    UsuarioLogado.IdentificadorAcesso = QStringLiteral("12345678000195"); // FISCALTEC, brand 1
    UsuarioLogado.PrefixoFabricante = QStringLiteral("FT");
    // The brand name obtained for the prefix FT matches no brand row, so in these tests the brand
    // named in the form's questions is the one the form chose itself, not this value.
    UsuarioLogado.MarcaFabricante = MarcaPorPrefixoFabricante(QStringLiteral("FT"));
  }
  void TearDown() override {
    // The form is destroyed before the base teardown runs, so it is gone before the base fixture's
    // own cleanup.
    form.reset();
    PafTest::TearDown();
  }
  // Constructing and showing the form runs its activation (listing, manufacturer line, brand
  // lookup), so every login setting must already be in place when this is called.
  void abre() {
    form = std::make_unique<TfCredenciamentosInterventoras>();
    form->show();
  }
  // Returns the list texts in display order, so comparisons against it check the order as well as
  // the contents.
  QStringList itens() const {
    QStringList r;
    for (int i = 0; i < form->lbInterventoras->count(); ++i)
      r << form->lbInterventoras->item(i)->text();
    return r;
  }
  // Exactly one exact match is required; an ASSERT failure here returns only from this helper, and
  // the calling test goes on. itemClicked is emitted as well as setting the current item,
  // reproducing a user click for the handlers connected to that signal.
  void seleciona(const QString &texto) {
    const QList<QListWidgetItem *> achados = form->lbInterventoras->findItems(texto, Qt::MatchExactly);
    ASSERT_EQ(achados.size(), 1) << texto.toStdString();
    form->lbInterventoras->setCurrentItem(achados[0]);
    emit form->lbInterventoras->itemClicked(achados[0]);
  }
  // The company's credentials of a brand: start|end, one line each.
  QString credenciais(const QString &tcr, int marca) {
    // One line per credential row of that company and brand, oldest ID first, each as start|end
    // with NVL turning a missing date into 'nulo'. A credential started but not ended reads
    // "start|nulo"; no rows give an empty string.
    const DataPacket p = db.engine().query(
        QStringLiteral("SELECT NVL(TO_CHAR(DT_INICIO, 'dd/mm/yyyy hh24:mi:ss'), 'nulo') || '|' || "
                       "NVL(TO_CHAR(DT_FIM, 'dd/mm/yyyy hh24:mi:ss'), 'nulo') FROM VAZORO.TBMARCA_ECF_CREDENCIADA "
                       "WHERE CD_TCR_INTERVENTORA='") +
        tcr + QStringLiteral("' AND ID_MARCA_ECF=") + QString::number(marca) +
        QStringLiteral(" ORDER BY ID_MARCA_CREDENCIADA"));
    QStringList r;
    for (const auto &linha : p.rows)
      r << linha[0].toString();
    return r.join(u'\n');
  }
  // inicio and fim are pasted in as raw SQL, so callers pass "NULL" or a TO_DATE(...) call rather
  // than a quoted date; the ID is always -1.
  void credencial(const QString &tcr, int marca, const QString &inicio, const QString &fim) {
    db.engine().execute(QStringLiteral("INSERT INTO VAZORO.TBMARCA_ECF_CREDENCIADA (ID_MARCA_CREDENCIADA, "
                                       "CD_TCR_INTERVENTORA, ID_MARCA_ECF, DT_INICIO, DT_FIM) VALUES (-1, '") +
                        tcr + QStringLiteral("', ") + QString::number(marca) + QStringLiteral(", ") + inicio +
                        QStringLiteral(", ") + fim + u')');
  }
  // Switches to page index 1 before reading cdsCredenciadas and back to 0 afterwards, so the names
  // read match what the credentialed page shows and later button clicks act on the first page.
  QStringList credenciadasNaGrade() {
    form->PageControl1->setCurrentIndex(1);
    QStringList r;
    ClientDataSet *d = form->cdsCredenciadas;
    for (d->First(); !d->Eof(); d->Next())
      r << d->FieldByName(QStringLiteral("Nome"))->AsString();
    form->PageControl1->setCurrentIndex(0);
    return r;
  }
  std::unique_ptr<TfCredenciamentosInterventoras> form;
};

// Activation lists only the active companies, fills the manufacturer line, writes the brand id it
// found into the login, and enables no button until a company is chosen. Two refusals follow:
// credentialing with nothing selected, and Ctrl+Delete on the list.
TEST_F(CredenciamentosInterventorasTest, AtivacaoListaAsAtivasEIdentificaOFabricante) {
  // Starting from 0 makes the later check prove that activation itself stores brand id 1 in the
  // login.
  UsuarioLogado.IdMarcaECF = 0;
  abre();
  EXPECT_TRUE(form->windowTitle().endsWith(QStringLiteral(" - Credenciamento e Descredenciamento de Empresas "
                                                           "Interventoras")));
  EXPECT_EQ(form->stFabricante->text(),
            QStringLiteral("12.345678/0001-95 FISCALTEC INDÚSTRIA DE EQUIPAMENTOS S.A.  Marca: FISCALTEC - FT"));
  // TECNOPONTO is suspended: never listed.
  EXPECT_EQ(itens(), (QStringList{kAssistec, kCaixaForte}));
  EXPECT_EQ(UsuarioLogado.IdMarcaECF, 1);
  EXPECT_EQ(form->stMensagens->text(),
            QStringLiteral("Selecione uma empresa interventora da lista, verifique o status atual e clique em "
                           "<Credenciar> ou <Descredenciar>, conforme o caso"));
  EXPECT_FALSE(form->btCredenciar->isEnabled());
  EXPECT_FALSE(form->btDescredenciar->isEnabled());
  EXPECT_TRUE(dialogs.texts().isEmpty());

  // Calls the slot directly, bypassing the disabled button. The refusal must still leave pnBotoes
  // enabled.
  form->btCredenciarClick();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Empresa interventora não selecionada!"));
  EXPECT_TRUE(form->pnBotoes->isEnabled());

  // With a row current, Ctrl+Delete on the list is answered with a message, and both items stay
  // listed.
  form->lbInterventoras->setCurrentRow(0);
  QKeyEvent ctrlDelete(QEvent::KeyPress, Qt::Key_Delete, Qt::ControlModifier);
  QApplication::sendEvent(form->lbInterventoras, &ctrlDelete);
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Método não permitido para exclusão de registro!"));
  EXPECT_EQ(form->lbInterventoras->count(), 2);
}

// A full cycle for kCaixaForte under brand 1: credential, the row written, the situation text, the
// grid; then an ending that leaves both buttons disabled for good.
TEST_F(CredenciamentosInterventorasTest, CredenciaUmaNovaEDescredenciaDefinitivamente) {
  abre();
  // The grid shows bare names without the code prefix; before the credential only kAssistec is
  // there.
  EXPECT_EQ(credenciadasNaGrade(), QStringList{QStringLiteral("ASSISTEC AUTOMAÇÃO COMERCIAL LTDA")});
  seleciona(kCaixaForte);
  // A company with no brand-1 row shows an empty situation, and only Credenciar is offered.
  EXPECT_TRUE(form->mmSituacao->toPlainText().isEmpty());
  EXPECT_TRUE(form->btCredenciar->isEnabled());
  EXPECT_FALSE(form->btDescredenciar->isEnabled());

  // The login knows no brand by the prefix FT: the question names the brand the form chose.
  dialogs.yes(QStringLiteral("Confirma CREDENCIADMENTO da marca FISCALTEC para a empresa \n") + kCaixaForte);
  form->btCredenciar->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Credenciamento realizado com sucesso para a empresa \n") + kCaixaForte);
  // 000026 is kCaixaForte's code. The new row starts at the fixed "now" every test here expects
  // and has no end.
  EXPECT_EQ(credenciais(QStringLiteral("000026"), 1), QStringLiteral("14/03/2025 10:15:00|nulo"));
  // The server numbers the row.
  EXPECT_GT(Valor(QStringLiteral("SELECT MIN(ID_MARCA_CREDENCIADA) FROM VAZORO.TBMARCA_ECF_CREDENCIADA WHERE "
                                 "CD_TCR_INTERVENTORA='000026' AND ID_MARCA_ECF=1"))
                .toInt(),
            0);
  // Three labelled lines padded with dots to one width; the end line stays blank while the
  // credential is open.
  EXPECT_EQ(form->mmSituacao->toPlainText(),
            QStringLiteral("Marca.................: FISCALTEC\nData_Credenciamento...: 14/03/2025 10:15:00\n"
                           "Data_Descredenciamento: "));
  EXPECT_FALSE(form->btCredenciar->isEnabled());
  EXPECT_TRUE(form->btDescredenciar->isEnabled());
  EXPECT_TRUE(form->pnBotoes->isEnabled());
  const QStringList credenciadas = credenciadasNaGrade();
  EXPECT_EQ(credenciadas, (QStringList{QStringLiteral("ASSISTEC AUTOMAÇÃO COMERCIAL LTDA"),
                                      QStringLiteral("CAIXA FORTE SERVIÇOS EM ECF LTDA")}));
  // The Nome column must be at least as wide as fifty zeros in the grid's own font.
  const int nome = form->dsCredenciadas->columnOf(QStringLiteral("Nome"));
  EXPECT_GE(form->DBGrid1->columnWidth(nome), form->DBGrid1->fontMetrics().horizontalAdvance(QString(50, u'0')));

  // The question warns that ending is definitive; afterwards neither button is enabled, so the
  // company cannot be credentialed again from here.
  dialogs.yes(QStringLiteral("Confirma DESCREDENCIAMENTO desta marca de ECF para a empresa \n") + kCaixaForte +
              QStringLiteral("\n\nAtenção! \nApós confirmado, esta ação é considerada como definitiva."));
  form->btDescredenciar->click();
  EXPECT_EQ(dialogs.lastText(),
            QStringLiteral("Descredenciamento realizado com sucesso para a empresa \n") + kCaixaForte);
  // Ending sets only the end, to the same fixed instant, and keeps the start.
  EXPECT_EQ(credenciais(QStringLiteral("000026"), 1), QStringLiteral("14/03/2025 10:15:00|14/03/2025 10:15:00"));
  EXPECT_FALSE(form->btCredenciar->isEnabled());
  EXPECT_FALSE(form->btDescredenciar->isEnabled());
  EXPECT_EQ(credenciadasNaGrade(), QStringList{QStringLiteral("ASSISTEC AUTOMAÇÃO COMERCIAL LTDA")});
  // CAIXA FORTE's ended credential of PRINTAX is another brand's: untouched.
  EXPECT_EQ(credenciais(QStringLiteral("000026"), 2), QStringLiteral("01/07/2018 08:00:00|30/06/2022 18:00:00"));
}

// First a table of row states and the buttons each state must enable, then three rows changed
// behind the form's back between selection and click, and finally a "No" answer.
TEST_F(CredenciamentosInterventorasTest, BotoesPelaSituacaoEAlteracaoNoMeioTempo) {
  // CAIXA FORTE's row as another window left it.
  const struct {
    const char *inicio, *fim;
    bool credenciar, descredenciar;
  } casos[] = {
      {"NULL", "NULL", true, false},
      {"TO_DATE('01/01/2024', 'dd/mm/yyyy')", "NULL", false, true},
      {"TO_DATE('01/01/2024', 'dd/mm/yyyy')", "TO_DATE('01/02/2024', 'dd/mm/yyyy')", false, false},
      // Ended without having started: ending is final all the same.
      {"NULL", "TO_DATE('01/02/2024', 'dd/mm/yyyy')", false, false},
  };
  abre();
  for (const auto &c : casos) {
    SCOPED_TRACE(std::string(c.inicio) + " " + c.fim);
    // Deleting every row of 000026 also removes its brand-2 row, so exactly the one row inserted
    // next exists for the form to read.
    db.engine().execute(QStringLiteral("DELETE FROM VAZORO.TBMARCA_ECF_CREDENCIADA WHERE CD_TCR_INTERVENTORA='000026'"));
    credencial(QStringLiteral("000026"), 1, QString::fromLatin1(c.inicio), QString::fromLatin1(c.fim));
    // Selecting again after each change makes the form re-read the row rather than keep the
    // previous case's state.
    seleciona(kCaixaForte);
    EXPECT_EQ(form->btCredenciar->isEnabled(), c.credenciar);
    EXPECT_EQ(form->btDescredenciar->isEnabled(), c.descredenciar);
  }

  // A row never started is started by an update, not a second row.
  db.engine().execute(QStringLiteral("DELETE FROM VAZORO.TBMARCA_ECF_CREDENCIADA WHERE CD_TCR_INTERVENTORA='000026'"));
  // A row with neither start nor end must be completed by an UPDATE. The later check expects no
  // INSERT in Sentencas, so this helper's direct insert is not counted there.
  credencial(QStringLiteral("000026"), 1, QStringLiteral("NULL"), QStringLiteral("NULL"));
  seleciona(kCaixaForte);
  dialogs.yes();
  form->btCredenciar->click();
  EXPECT_EQ(credenciais(QStringLiteral("000026"), 1), QStringLiteral("14/03/2025 10:15:00|nulo"));
  EXPECT_TRUE(Sentencas(QStringLiteral("INSERT")).isEmpty());

  // Ended meanwhile: the end stays as it was and the failure is told.
  db.engine().execute(QStringLiteral("UPDATE VAZORO.TBMARCA_ECF_CREDENCIADA SET DT_FIM=TO_DATE('01/03/2025', "
                                     "'dd/mm/yyyy') WHERE CD_TCR_INTERVENTORA='000026'"));
  dialogs.yes();
  form->btDescredenciar->click();
  // The failure text ends with the support mailbox taken from configuration, so the check follows
  // cfg rather than a fixed address.
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Ocorreu uma falha ao registrar este descredenciamento!\nFavor tentar "
                                               "novamente.\n\nSe persistir o problema contate o ") +
                                    cfg.supportMailbox());
  // The start comes from the credential just made; the end is the one set directly, not
  // overwritten.
  EXPECT_EQ(credenciais(QStringLiteral("000026"), 1), QStringLiteral("14/03/2025 10:15:00|01/03/2025 00:00:00"));
  EXPECT_TRUE(form->pnBotoes->isEnabled());

  // Started meanwhile by someone else: not started again.
  db.engine().execute(QStringLiteral("DELETE FROM VAZORO.TBMARCA_ECF_CREDENCIADA WHERE CD_TCR_INTERVENTORA='000026'"));
  credencial(QStringLiteral("000026"), 1, QStringLiteral("NULL"), QStringLiteral("NULL"));
  seleciona(kCaixaForte);
  // The start is set after selection but before the click, so the form still believes the row was
  // never started.
  db.engine().execute(QStringLiteral("UPDATE VAZORO.TBMARCA_ECF_CREDENCIADA SET DT_INICIO=TO_DATE('02/03/2025', "
                                     "'dd/mm/yyyy') WHERE CD_TCR_INTERVENTORA='000026'"));
  dialogs.yes();
  form->btCredenciar->click();
  EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("Ocorreu uma falha ao registrar este credenciamento!")));
  // The other writer's start is kept; the form's fixed instant is not written.
  EXPECT_EQ(credenciais(QStringLiteral("000026"), 1), QStringLiteral("02/03/2025 00:00:00|nulo"));

  // "No" writes nothing.
  const int antes = Sentencas(QStringLiteral("UPDATE")).size();
  seleciona(kAssistec);
  dialogs.no(QStringLiteral("DESCREDENCIAMENTO"));
  form->btDescredenciar->click();
  EXPECT_EQ(Sentencas(QStringLiteral("UPDATE")).size(), antes);
}

// With a third manufacturer and a second brand for the logged-in identifier, the form must read
// only one brand's rows: the lowest-numbered when the login names no brand row, or the named one.
TEST_F(CredenciamentosInterventorasTest, UmaLinhaPorCredencialComVariosFabricantesEMarcas) {
  // A third manufacturer, and a second brand of FISCALTEC with ASSISTEC credentialed for both.
  db.engine().execute(QStringLiteral(
      "INSERT INTO VAZORO.TBVOK_FABRICANTE (CD_CNPJ, CD_IE_QZ, NM_EMPRESA, DS_UF, ID_SITUACAO, DT_SITUACAO, "
      "CD_PREFIXO_FAB) VALUES ('34567891000184', '2004005001100', 'ESTRELA EQUIPAMENTOS LTDA', 'QZ', 1, "
      "TO_DATE('01/01/2020', 'dd/mm/yyyy'), 'ES')"));
  db.engine().execute(QStringLiteral("INSERT INTO VAZORO.TBMARCA_ECF (ID_MARCA_ECF, DS_MARCA_ECF, CD_CNPJ) VALUES "
                                     "(10, 'ESTRELA', '34567891000184')"));
  db.engine().execute(QStringLiteral("INSERT INTO VAZORO.TBMARCA_ECF (ID_MARCA_ECF, DS_MARCA_ECF, CD_CNPJ) VALUES "
                                     "(7, 'FT NOVA', '12345678000195')"));
  // kAssistec (000018) now holds an open brand-7 row besides its open brand-1 row.
  credencial(QStringLiteral("000018"), 7, QStringLiteral("TO_DATE('01/01/2024', 'dd/mm/yyyy')"), QStringLiteral("NULL"));

  // The login's brand is not among the rows: the lowest number.
  abre();
  seleciona(kAssistec);
  // One record: only the brand-1 credential is loaded, not the brand-7 one.
  EXPECT_EQ(form->cdsCredenciamento->RecordCount(), 1);
  EXPECT_TRUE(form->mmSituacao->toPlainText().startsWith(QStringLiteral("Marca.................: FISCALTEC\n")));
  // Destroyed so that the next abre runs activation again with the changed login.
  form.reset();

  // The login named the other brand: its row alone is read and ended.
  UsuarioLogado.MarcaFabricante = QStringLiteral("FT NOVA");
  abre();
  // The login's brand name matched brand 7, and activation wrote that id back.
  EXPECT_EQ(UsuarioLogado.IdMarcaECF, 7);
  seleciona(kAssistec);
  EXPECT_EQ(form->cdsCredenciamento->RecordCount(), 1);
  EXPECT_TRUE(form->mmSituacao->toPlainText().startsWith(QStringLiteral("Marca.................: FT NOVA\n")));
  dialogs.yes();
  form->btDescredenciar->click();
  EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("Descredenciamento realizado com sucesso")));
  // Only the brand-7 row gets an end; the brand-1 row of the same company stays open.
  EXPECT_EQ(credenciais(QStringLiteral("000018"), 7), QStringLiteral("01/01/2024 00:00:00|14/03/2025 10:15:00"));
  EXPECT_EQ(credenciais(QStringLiteral("000018"), 1), QStringLiteral("10/01/2016 09:00:00|nulo"));
  seleciona(kCaixaForte);
  dialogs.yes(QStringLiteral("Confirma CREDENCIADMENTO da marca FT NOVA para a empresa \n") + kCaixaForte);
  form->btCredenciar->click();
  EXPECT_EQ(credenciais(QStringLiteral("000026"), 7), QStringLiteral("14/03/2025 10:15:00|nulo"));
  // The grid now lists only kCaixaForte, since under brand 7 kAssistec's credential has just
  // ended.
  EXPECT_EQ(credenciadasNaGrade(), QStringList{QStringLiteral("CAIXA FORTE SERVIÇOS EM ECF LTDA")});
}

// EscolheMarca takes the (id, name) pairs and the login's brand name. A name match wins in any
// order; with no match the lowest id wins even when listed second (7 then 1 gives 1); a single
// pair gives its id; an empty list gives 0.
TEST(CredenciamentosInterventoras, EscolhaDaMarca) {
  using M = QList<QPair<int, QString>>;
  const struct {
    M marcas;
    QString login;
    int escolhida;
  } casos[] = {
      {M{{1, QStringLiteral("FISCALTEC")}, {7, QStringLiteral("FT NOVA")}}, QStringLiteral("FT NOVA"), 7},
      {M{{7, QStringLiteral("FT NOVA")}, {1, QStringLiteral("FISCALTEC")}}, QStringLiteral("Indefinida"), 1},
      {M{{3, QStringLiteral("UNICA")}}, QStringLiteral("Indefinida"), 3},
      {M{}, QStringLiteral("FISCALTEC"), 0},
  };
  for (const auto &c : casos)
    EXPECT_EQ(TfCredenciamentosInterventoras::EscolheMarca(c.marcas, c.login), c.escolhida) << c.login.toStdString();
}

TEST_F(CredenciamentosInterventorasTest, SemMarcaOuSemAtivasNadaSeGrava) {
  // A manufacturer without a brand row; its identifier reaches SQL quoted.
  UsuarioLogado.IdentificadorAcesso = QStringLiteral("1234567'000195");
  UsuarioLogado.IdMarcaECF = 42;
  abre();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Marca de ECF não localizada para este fabricante"));
  // A manufacturer with no brand row leaves the login's IdMarcaECF as it was.
  EXPECT_EQ(UsuarioLogado.IdMarcaECF, 42);
  EXPECT_TRUE(form->stFabricante->text().isEmpty());
  EXPECT_TRUE(Sentencas(QStringLiteral("SELECT")).filter(QStringLiteral("'1234567''000195'")).size() >= 2);
  seleciona(kCaixaForte);
  dialogs.clearShown();
  // Credenciar with no brand repeats only the brand message and writes no row.
  form->btCredenciar->click();
  EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Marca de ECF não localizada para este fabricante")});
  EXPECT_TRUE(Sentencas(QStringLiteral("INSERT")).isEmpty());
  form.reset();

  // Setting ID_SITUACAO=2 on every company leaves none counted as active, as the expected message
  // shows.
  db.engine().execute(QStringLiteral("UPDATE VAZORO.TBEMPRESA_INTERVENTORA SET ID_SITUACAO=2"));
  dialogs.clearShown();
  abre();
  EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Não encontrado empresa interventora na condição de <ATIVA>!")});
  EXPECT_EQ(form->lbInterventoras->count(), 0);
}

} // namespace
