// The console's correction pages of I.1, walked through their widgets: the
// wrong serial of an initial sealing corrected in both tables, the
// re-registration status, the authorization flag of a manufacturer's ECF, the
// developer merge and the duplicated developers; effects read back from the
// engine.
#include "gerente_fixture.h"

#include "admin/uDetalhamento_ECF.h"
#include "core/uValidaFormato.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/ui/ErrorHandler.h"
#include "support/EventosDoSistema.h"
#include "support/FiltrosDaAplicacao.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>

namespace {

// Fixture for the correction pages. The account identifier and department are set before the
// console exists. Exceptions are counted in erros, and helpers fill page 3's five fields and read
// single values back from the engine.
class GerenteCorrecoesManutencaoTest : public GerenteTest {
 protected:
  void SetUp() override {
    GerenteTest::SetUp();
    UsuarioLogado.IdentificadorAcesso = QStringLiteral("12345674");
    UsuarioLogado.Departamento = QStringLiteral("KOVAN");
    setApplicationExceptionHandler([this](std::exception_ptr) { ++erros; });
  }
  void TearDown() override {
    setApplicationExceptionHandler({});
    GerenteTest::TearDown();
  }
  void abre(int pagina) {
    gerente->show();
    // The console is made the active window before item I.1, because page 3's watch of the
    // application exists only while the console is active (see the last test).
    QApplication::setActiveWindow(gerente.get());
    gerente->ExecutaItem(QStringLiteral("I.1"));
    gerente->PageControl1->setCurrentIndex(pagina);
  }
  // Loads the demo rows for certificate 951 and its authorization from the source tree's SQL
  // script.
  void carregaDemoDoErroDeSerie() {
    QFile demo(sourcePath(QStringLiteral("appserver/demo/992_demo_erro_de_serie.sql")));
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
    db.engine().runScript(QString::fromUtf8(demo.readAll()));
  }
  // Returns the first column of the first row, or an empty string when the query returns no rows.
  QString valor(const QString &sql) {
    const DataPacket p = db.engine().query(sql);
    return p.rows.isEmpty() ? QString() : p.rows[0].value(0).toString();
  }
  // One message of the application while the console is in use, which
  // re-evaluates page 3's enabling.
  void mensagem() {
    // sendEvent delivers the event synchronously, so page 3's enabling is settled when mensagem()
    // returns.
    QEvent e(QEvent::User);
    QCoreApplication::sendEvent(gerente.get(), &e);
  }
  // All five fields are set before the one message. This way btPesquisar7's enabling is judged on
  // the full new set, not field by field.
  void preencheSerie(const QString &atestado, const QString &errada, const QString &correta, const QString &ano,
                     const QString &processamento) {
    gerente->labAtestado->setText(atestado);
    gerente->labSerieErrada->setText(errada);
    gerente->labSerieCorreta->setText(correta);
    gerente->labAnoAutorizacao3->setText(ano);
    gerente->labNumProcessamento->setText(processamento);
    mensagem();
  }
  // The demo's wrong serial, typed as a user would.
  void pesquisaDemo() {
    // These values match the demo rows: certificate 951 holds FT0100000951, and the authorization
    // 2025/951 holds the same serial.
    preencheSerie(QStringLiteral("951"), QStringLiteral("FT0100000951"), QStringLiteral("FT0100000915"),
                  QStringLiteral("2025"), QStringLiteral("951"));
    gerente->btPesquisar7->click();
  }
  QString serieDoAtestado() {
    return valor(QStringLiteral("SELECT CD_ECF_NUMFAB FROM VAZORO.TBVOK_INTERVENCOES WHERE ID_ATESTADO=951"));
  }
  QString serieDoECF() {
    return valor(QStringLiteral(
        "SELECT NR_SERIE_EQUIPAMENTO FROM VAZORO.TBECF WHERE NR_ANO_AUTORIZACAO=2025 AND NR_PROCESSAMENTO=951"));
  }
  // Only a press is sent, with no release. The page reacts to the press alone, which withdraws the
  // choice in the correction test.
  void clica(QWidget *w) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
  }

  int erros = 0;
};

// --- page 3: serial correction --------------------------------------------------------------------

TEST(ProblemaDaCorrecaoDeSerie, RecusasEmOrdemComOCampoDoFoco) {
  // Checks run in this order: certificate, wrong serial, correct serial, equality, year,
  // processing. campo receives the index (0 to 4) of the field to focus. Trimming makes "  " count
  // as blank and makes " A" equal "A ". An empty year gets the digits message, not "não
  // informado".
  const struct {
    const char *atestado, *errada, *correta, *ano, *processamento, *texto;
    int campo;
  } casos[] = {
      {"", "A", "B", "2025", "1", "Número do Atestado não informado!", 0},
      {"9a", "A", "B", "2025", "1", "Número do Atestado deve conter somente dígitos!", 0},
      {"95-1", "A", "B", "2025", "1", "Número do Atestado deve conter somente dígitos!", 0},
      {"951", "  ", "B", "2025", "1", "Número de Série <Incorreto> não informado!", 1},
      {"951", "A", "", "2025", "1", "Número de Série <Correto> não informado!", 2},
      {"951", " A", "A ", "2025", "1", "Números de Séries - Incorreto e Correto - são iguais!", 2},
      {"951", "A", "B", "2010--", "1", "Número de Autorização deve conter somente dígitos!", 3},
      {"951", "A", "B", "", "1", "Número de Autorização deve conter somente dígitos!", 3},
      {"951", "A", "B", "2025", " ", "Número do processamento ECF não informado!", 4},
      {"951", "A", "B", "2025", "1 OR 1=1", "Número de Processamento deve conter somente dígitos!", 4},
      {"951", "A", "B", "2025", "1", "", 0},
  };
  for (const auto &c : casos) {
    // campo starts at 0. For the valid case, which expects 0, the test cannot tell whether the
    // function wrote it.
    int campo = 0;
    EXPECT_EQ(ProblemaDaCorrecaoDeSerie(QString::fromUtf8(c.atestado), QString::fromUtf8(c.errada),
                                        QString::fromUtf8(c.correta), QString::fromUtf8(c.ano),
                                        QString::fromUtf8(c.processamento), &campo),
              QString::fromUtf8(c.texto))
        << c.atestado << "|" << c.ano << "|" << c.processamento;
    EXPECT_EQ(campo, c.campo) << c.texto;
  }
}

TEST_F(GerenteCorrecoesManutencaoTest, ErroDeSerieRecusaAntesDeConsultar) {
  carregaDemoDoErroDeSerie();
  abre(3);
  // Before any field is filled, search, choice and correction are all off.
  EXPECT_FALSE(gerente->btPesquisar7->isEnabled());
  EXPECT_FALSE(gerente->RadioGroup2->isEnabled());
  EXPECT_FALSE(gerente->btCorrigirInicializacaoSerie->isEnabled());
  const struct {
    const char *atestado, *errada, *correta, *ano, *texto;
  } casos[] = {
      // A year ending in "--" would make the rest of the statement a comment.
      {"951", "FT0100000951", "FT0100000915", "2010--", "Número de Autorização deve conter somente dígitos!"},
      {"951", "FT0100000951", " FT0100000951 ", "2025", "Números de Séries - Incorreto e Correto - são iguais!"},
      {"951;", "FT0100000951", "FT0100000915", "2025", "Número do Atestado deve conter somente dígitos!"},
  };
  for (const auto &c : casos) {
    preencheSerie(QString::fromUtf8(c.atestado), QString::fromUtf8(c.errada), QString::fromUtf8(c.correta),
                  QString::fromUtf8(c.ano), QStringLiteral("951"));
    // All five fields are filled, so the search is enabled. Each refusal comes only on the click.
    ASSERT_TRUE(gerente->btPesquisar7->isEnabled()) << c.texto;
    // The request count is taken before the click. If it is unchanged afterwards, the refusal was
    // decided locally.
    const int pedidos = rec->requests;
    dialogs.clearShown();
    gerente->btPesquisar7->click();
    EXPECT_EQ(mensagens(), QStringList{QString::fromUtf8(c.texto)});
    EXPECT_EQ(rec->requests, pedidos) << c.texto; // nothing reached the server
    EXPECT_FALSE(gerente->RadioGroup2->isEnabled());
  }
  // A field left blank keeps the search off.
  gerente->labNumProcessamento->setText(QStringLiteral("   "));
  mensagem();
  EXPECT_FALSE(gerente->btPesquisar7->isEnabled());
}

TEST_F(GerenteCorrecoesManutencaoTest, ErroDeSerieListaOsProblemasEDeixaAEscolhaFechada) {
  carregaDemoDoErroDeSerie();
  abre(3);
  // formato is whatever ValidaFormato reports for FT02000009 against the model FT0199999999. The
  // test needs it non-empty and expects it, plus a newline, as the only message.
  const QString formato = ValidaFormato(QStringLiteral("FT02000009"), QStringLiteral("FT0199999999"));
  ASSERT_FALSE(formato.isEmpty());
  // Each case yields one message. foco is the field expected to hold focus, or nullptr where focus
  // is not checked.
  const struct {
    const char *atestado, *errada, *correta, *ano, *processamento;
    QString texto;
    QLineEdit *foco;
  } casos[] = {
      {"951", "FT0100000951", "FT02000009", "2025", "951", formato + u'\n', nullptr},
      {"951", "FT0100000159", "FT0100000915", "2025", "951",
       QStringLiteral("<Número da Série incorreta: FT0100000159> não corresponde ao registrado no Atestado 951 "
                      "(FT0100000951)!\n"),
       gerente->labSerieErrada},
      {"951", "FT0100000951", "FT0100000915", "2025", "952",
       QStringLiteral("<Registro do ECF não encontrado para os parâmetros:\n Ano: 2025\n Processamento: 952\n"),
       gerente->labAnoAutorizacao3},
      {"951", "FT0100000951", "FT0100000915", "2024", "1",
       QStringLiteral("<Número de série nas tabelas VOK e ECF não correspondem!\n"), nullptr},
      {"9999", "FT0100000951", "FT0100000915", "2025", "951", QStringLiteral("<Número do Atestado 9999> não encontrado!"),
       gerente->labAtestado},
  };
  // The cases trace as follows. FT0100000159 differs from certificate 951's FT0100000951, so focus
  // goes to the wrong-serial field. Processing 952 finds no ECF, so focus goes to the year. 2024/1
  // exists but holds a different serial. Certificate 9999 is not found, and its message has no
  // newline.
  for (const auto &c : casos) {
    preencheSerie(QString::fromUtf8(c.atestado), QString::fromUtf8(c.errada), QString::fromUtf8(c.correta),
                  QString::fromUtf8(c.ano), QString::fromUtf8(c.processamento));
    dialogs.clearShown();
    gerente->btPesquisar7->click();
    EXPECT_EQ(mensagens(), QStringList{c.texto});
    EXPECT_FALSE(gerente->RadioGroup2->isEnabled()) << c.texto.toStdString();
    if (c.foco) {
      EXPECT_EQ(gerente->focusWidget(), c.foco) << c.texto.toStdString();
    }
  }
  // The certificate's row is shown whenever it was found.
  EXPECT_TRUE(gerente->Memo2->toPlainText().isEmpty()); // the last search found none
  // With only the format refused, both rows were found. Memo2 shows the certificate's serial and
  // Memo3 shows the ECF's CD_IE.
  preencheSerie(QStringLiteral("951"), QStringLiteral("FT0100000951"), QStringLiteral("FT02000009"),
                QStringLiteral("2025"), QStringLiteral("951"));
  gerente->btPesquisar7->click();
  EXPECT_TRUE(gerente->Memo2->toPlainText().contains(QStringLiteral("FT0100000951")));
  EXPECT_TRUE(gerente->Memo3->toPlainText().contains(QStringLiteral("1002003004642")));
  // The search alone changes nothing in the engine.
  EXPECT_EQ(serieDoAtestado(), QStringLiteral("FT0100000951"));
  EXPECT_EQ(erros, 0);
  EXPECT_FALSE(dm->spc()->Connected());
  EXPECT_TRUE(gerente->stMensagens->text().isEmpty());
}

TEST_F(GerenteCorrecoesManutencaoTest, ErroDeSerieCorrigidoNasDuasTabelas) {
  carregaDemoDoErroDeSerie();
  abre(3);
  pesquisaDemo();
  // The demo search passes without a message. It opens the choice but not the correction.
  EXPECT_TRUE(mensagens().isEmpty());
  ASSERT_TRUE(gerente->RadioGroup2->isEnabled());
  EXPECT_FALSE(gerente->btCorrigirInicializacaoSerie->isEnabled());
  gerente->RadioGroup2->setItemIndex(1); // "Incorretos": no correction
  mensagem();
  EXPECT_FALSE(gerente->btCorrigirInicializacaoSerie->isEnabled());
  // Only choice 0 enables the correction, and only once a message has re-evaluated the page.
  gerente->RadioGroup2->setItemIndex(0);
  mensagem();
  EXPECT_TRUE(gerente->btCorrigirInicializacaoSerie->isEnabled());

  // A click on any of the five fields withdraws the choice; so does typing.
  for (QLineEdit *campo : {static_cast<QLineEdit *>(gerente->labAtestado),
                           static_cast<QLineEdit *>(gerente->labNumProcessamento)}) {
    // After each press, the search is run again and choice 0 re-selected, so the next field starts
    // from an open choice.
    clica(campo);
    mensagem();
    EXPECT_EQ(gerente->RadioGroup2->ItemIndex(), -1);
    EXPECT_FALSE(gerente->RadioGroup2->isEnabled());
    EXPECT_FALSE(gerente->btCorrigirInicializacaoSerie->isEnabled());
    pesquisaDemo();
    gerente->RadioGroup2->setItemIndex(0);
  }
  // Emitting textEdited is what typing does. It clears the choice at once, with no message needed.
  gerente->labSerieCorreta->textEdited(QStringLiteral("FT0100000916"));
  EXPECT_EQ(gerente->RadioGroup2->ItemIndex(), -1);

  // No: nothing changes, and the choice goes.
  pesquisaDemo();
  gerente->RadioGroup2->setItemIndex(0);
  mensagem();
  rec->statements.clear();
  // After the No, no UPDATE is recorded, and the choice is withdrawn as after a success.
  dialogs.no(QStringLiteral("Correção de erro de inicialização de ECF"));
  gerente->btCorrigirInicializacaoSerie->click();
  EXPECT_TRUE(rec->containing(QStringLiteral("UPDATE")).isEmpty());
  EXPECT_EQ(gerente->RadioGroup2->ItemIndex(), -1);
  EXPECT_FALSE(gerente->RadioGroup2->isEnabled());

  // Yes: both tables, both memos.
  pesquisaDemo();
  gerente->RadioGroup2->setItemIndex(0);
  mensagem();
  dialogs.clearShown();
  dialogs.yes(QStringLiteral("Confirma este procedimento de correção"));
  gerente->btCorrigirInicializacaoSerie->click();
  // Both tables' outcomes arrive joined by a newline in one message.
  EXPECT_EQ(mensagens().last(), QStringLiteral("<Número de série> corrigido com sucesso na tabela de Atestados!\n"
                                               "<Número de série> corrigido com sucesso na tabela de ECF!"));
  EXPECT_EQ(serieDoAtestado(), QStringLiteral("FT0100000915"));
  EXPECT_EQ(serieDoECF(), QStringLiteral("FT0100000915"));
  // Both memos are reloaded after the correction, so they show the new serial and not the old one.
  for (QPlainTextEdit *memo : {gerente->Memo2, gerente->Memo3}) {
    EXPECT_TRUE(memo->toPlainText().contains(QStringLiteral("FT0100000915"))) << memo->objectName().toStdString();
    EXPECT_FALSE(memo->toPlainText().contains(QStringLiteral("FT0100000951")));
  }
  EXPECT_EQ(gerente->RadioGroup2->ItemIndex(), -1);
  EXPECT_FALSE(gerente->RadioGroup2->isEnabled());
  EXPECT_FALSE(dm->spc()->Connected());
  EXPECT_TRUE(gerente->stMensagens->text().isEmpty());

  // The console shown again starts with empty memos.
  gerente->hide();
  // Hiding and showing the console empties both memos.
  gerente->show();
  EXPECT_TRUE(gerente->Memo2->toPlainText().isEmpty());
  EXPECT_TRUE(gerente->Memo3->toPlainText().isEmpty());
  EXPECT_EQ(erros, 0);
}

TEST_F(GerenteCorrecoesManutencaoTest, ErroDeSerieAlteradoNoMeioTempoNaoEhSucesso) {
  carregaDemoDoErroDeSerie();
  abre(3);
  // The certificate changed after the search: its update changes no row; the
  // authorization is still corrected and both outcomes are told.
  pesquisaDemo();
  gerente->RadioGroup2->setItemIndex(0);
  mensagem();
  // The engine row is changed between the search and the click, while the page still holds the
  // searched values.
  db.engine().execute(
      QStringLiteral("UPDATE VAZORO.TBVOK_INTERVENCOES SET CD_ECF_NUMFAB='FT0100000999' WHERE ID_ATESTADO=951"));
  dialogs.clearShown();
  dialogs.yes(QStringLiteral("Correção de erro de inicialização de ECF"));
  gerente->btCorrigirInicializacaoSerie->click();
  // After the question: the certificate's failure at once, then the result.
  EXPECT_EQ(mensagens().mid(1),
            (QStringList{QStringLiteral("Erro ao corrigir o <Número de Série de ECF> na tabela de Atestados!"),
                         QStringLiteral("\n<Número de série> corrigido com sucesso na tabela de ECF!")}));
  // The certificate keeps the serial written meanwhile, while the authorization gets the corrected
  // serial.
  EXPECT_EQ(serieDoAtestado(), QStringLiteral("FT0100000999"));
  EXPECT_EQ(serieDoECF(), QStringLiteral("FT0100000915"));

  // Neither row matches any more: two failures, nothing written.
  db.engine().execute(QStringLiteral(
      "UPDATE VAZORO.TBVOK_INTERVENCOES SET CD_ECF_NUMFAB='FT0100000951' WHERE ID_ATESTADO=951"));
  // Both rows are restored to FT0100000951 so the next search passes again.
  db.engine().execute(QStringLiteral(
      "UPDATE VAZORO.TBECF SET NR_SERIE_EQUIPAMENTO='FT0100000951' WHERE NR_ANO_AUTORIZACAO=2025 AND NR_PROCESSAMENTO=951"));
  pesquisaDemo();
  gerente->RadioGroup2->setItemIndex(0);
  mensagem();
  // Then both rows are changed before the click. A new CD_IE is enough to make the ECF update
  // change nothing, as the expected messages show.
  db.engine().execute(QStringLiteral("UPDATE VAZORO.TBVOK_INTERVENCOES SET CD_ECF_NUMFAB='X' WHERE ID_ATESTADO=951"));
  db.engine().execute(QStringLiteral(
      "UPDATE VAZORO.TBECF SET CD_IE='1002003004723' WHERE NR_ANO_AUTORIZACAO=2025 AND NR_PROCESSAMENTO=951"));
  dialogs.clearShown();
  dialogs.yes(QStringLiteral("Correção de erro de inicialização de ECF"));
  gerente->btCorrigirInicializacaoSerie->click();
  EXPECT_EQ(mensagens().mid(1),
            (QStringList{QStringLiteral("Erro ao corrigir o <Número de Série de ECF> na tabela de Atestados!"),
                         QStringLiteral("\nFalha ao corrigir o <número de série> na tabela de Autorizações!")}));
  // The ECF serial stays at the restored value, so nothing was written.
  EXPECT_EQ(serieDoECF(), QStringLiteral("FT0100000951"));
  EXPECT_EQ(erros, 0);
}

TEST_F(GerenteCorrecoesManutencaoTest, ErroDeSerieEscolhaPedeOsDadosNosMemos) {
  carregaDemoDoErroDeSerie();
  abre(3);
  const struct {
    QPlainTextEdit *memo;
    const char *texto;
  } casos[] = {{gerente->Memo2, "Dados do VOK sem informação!"}, {gerente->Memo3, "Dados do ECF sem informação!"}};
  // For each memo emptied after a successful search, choosing option 1 shows that memo's message
  // and resets the choice to -1.
  for (const auto &c : casos) {
    pesquisaDemo();
    c.memo->clear();
    dialogs.clearShown();
    gerente->RadioGroup2->setItemIndex(1);
    EXPECT_EQ(mensagens(), QStringList{QString::fromUtf8(c.texto)});
    EXPECT_EQ(gerente->RadioGroup2->ItemIndex(), -1);
  }
}

// --- page 4: re-registration status ----------------------------------------------------------------

TEST_F(GerenteCorrecoesManutencaoTest, RecadastramentoPesquisaEAlteraOStatus) {
  abre(4);
  // Before any input, search, status combo and confirm are all off.
  EXPECT_FALSE(gerente->btPesquisar->isEnabled());
  EXPECT_FALSE(gerente->ComboStatus->isEnabled());
  EXPECT_FALSE(gerente->btConfirmar->isEnabled());

  // Refusals before any request.
  const struct {
    const char *ano, *numero, *texto;
    QLineEdit *foco;
  } recusas[] = {
      {"2O24", "1", "Ano de autorização inválido!", gerente->mkAnoAutorizacao2},
      {"2024", "1'", "Número do processamento inválido!", gerente->mkNrProcessamento},
      {"-1", "1", "Ano de autorização inválido!", gerente->mkAnoAutorizacao2},
  };
  // Each case is refused locally: "2O24" has a letter O, "1'" has a quote, and "-1" has a sign.
  // Focus goes to the bad field, and the search turns off. The next iteration's setText is what
  // re-enables it, which the ASSERT checks.
  for (const auto &c : recusas) {
    gerente->mkAnoAutorizacao2->setText(QString::fromUtf8(c.ano));
    gerente->mkNrProcessamento->setText(QString::fromUtf8(c.numero));
    ASSERT_TRUE(gerente->btPesquisar->isEnabled());
    const int pedidos = rec->requests;
    dialogs.clearShown();
    gerente->btPesquisar->click();
    EXPECT_EQ(mensagens(), QStringList{QString::fromUtf8(c.texto)});
    EXPECT_EQ(gerente->focusWidget(), c.foco) << c.texto;
    EXPECT_EQ(rec->requests, pedidos);
    EXPECT_FALSE(gerente->btPesquisar->isEnabled());
  }

  // One row: every column on its line, the combo open.
  gerente->mkAnoAutorizacao2->setText(QStringLiteral("2024"));
  // 2024/1 is found. The memo then has one line per TBECF column, and the column count comes from
  // a one-row select.
  gerente->mkNrProcessamento->setText(QStringLiteral("1"));
  gerente->btPesquisar->click();
  EXPECT_FALSE(gerente->btPesquisar->isEnabled());
  EXPECT_TRUE(gerente->ComboStatus->isEnabled());
  EXPECT_FALSE(gerente->btConfirmar->isEnabled());
  const QStringList linhas = gerente->MemoDadosECF->toPlainText().split(u'\n');
  const DataPacket colunas = db.engine().query(QStringLiteral("SELECT * FROM VAZORO.TBECF WHERE ROWNUM = 1"));
  EXPECT_EQ(linhas.size(), colunas.fields.size());
  EXPECT_TRUE(linhas.contains(LinhaDoDetalhe(QStringLiteral("Série Equipamento"), QStringLiteral("FT0100000123"))))
      << gerente->MemoDadosECF->toPlainText().toStdString();
  EXPECT_TRUE(linhas.contains(LinhaDoDetalhe(QStringLiteral("Status Recadastramento"), QStringLiteral("NÃO EXIGIDO"))));

  // setCurrentText does not emit activated, so the signal is emitted by hand, as a user's pick
  // would.
  const auto escolhe = [&](const QString &status) {
    gerente->ComboStatus->setCurrentText(status);
    gerente->ComboStatus->activated(gerente->ComboStatus->currentIndex());
  };
  // The status read is the current one.
  escolhe(QStringLiteral("NÃO EXIGIDO"));
  // Picking the current status still enables confirm, but the click only shows "já corresponde".
  EXPECT_TRUE(gerente->btConfirmar->isEnabled());
  dialogs.clearShown();
  gerente->btConfirmar->click();
  EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Status selecionado já corresponde ao atual status cadastrado!")});

  const QString status =
      QStringLiteral("SELECT DS_RECADASTRAMENTO FROM VAZORO.TBECF WHERE NR_ANO_AUTORIZACAO=2024 AND NR_PROCESSAMENTO=1");
  // After the No, the stored status stays NÃO EXIGIDO. After the Yes, it becomes PENDENTE and the
  // memo is refreshed.
  escolhe(QStringLiteral("PENDENTE"));
  dialogs.no(QStringLiteral("Status de recadastramento"));
  gerente->btConfirmar->click();
  EXPECT_EQ(valor(status), QStringLiteral("NÃO EXIGIDO"));
  dialogs.clearShown();
  dialogs.yes(QStringLiteral("alteração do status de recadastramento para : PENDENTE?"));
  gerente->btConfirmar->click();
  EXPECT_EQ(valor(status), QStringLiteral("PENDENTE"));
  EXPECT_EQ(mensagens().last(), QStringLiteral("Atualização efetuada com sucesso!"));
  EXPECT_TRUE(gerente->MemoDadosECF->toPlainText().contains(QStringLiteral("PENDENTE")));
  // Read back: PENDENTE is now the current status.
  dialogs.clearShown();
  gerente->btConfirmar->click();
  EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Status selecionado já corresponde ao atual status cadastrado!")});

  // The row gone meanwhile: the update changes nothing and says so.
  db.engine().execute(QStringLiteral("DELETE FROM VAZORO.TBECF WHERE NR_ANO_AUTORIZACAO=2024 AND NR_PROCESSAMENTO=1"));
  // With the row deleted, the Yes still runs the update, which changes nothing and gives the "Não
  // foi possível" text.
  escolhe(QStringLiteral("RECADASTRADO"));
  dialogs.clearShown();
  dialogs.yes(QStringLiteral("Status de recadastramento"));
  gerente->btConfirmar->click();
  EXPECT_EQ(mensagens().last(), QStringLiteral("Não foi possível executar a atualização proposta!\nTente novamente, "
                                               "verificando os parâmetros informados!"));

  // Nothing found: the memo cleared, the combo closed.
  gerente->mkNrProcessamento->setText(QStringLiteral("01"));
  // Editing the number closes the combo at once. "01" then finds no row here, though "1" did.
  EXPECT_FALSE(gerente->ComboStatus->isEnabled());
  dialogs.clearShown();
  gerente->btPesquisar->click();
  EXPECT_EQ(mensagens(),
            QStringList{QStringLiteral("Dados não localizados para o Ano e número de processamento informados!")});
  EXPECT_TRUE(gerente->MemoDadosECF->toPlainText().isEmpty());
  EXPECT_FALSE(gerente->ComboStatus->isEnabled());
  EXPECT_EQ(erros, 0);
}

// The schema keys TBECF by year and number; a table without that key shows
// the page's answer to two rows.
TEST_F(GerenteCorrecoesManutencaoTest, RecadastramentoComDuasLinhasNaoAbreOCombo) {
  // TBECF is rebuilt without the year-and-number key and holds two rows for 2030/7. The search
  // refuses them and keeps the combo and confirm off.
  db.engine().runScript(QStringLiteral(
      "DROP TABLE VAZORO.TBECF;\n"
      "CREATE TABLE VAZORO.TBECF (NR_ANO_AUTORIZACAO NUMBER(4), NR_PROCESSAMENTO NUMBER(7), CD_IE CHAR(14), "
      "NR_SERIE_EQUIPAMENTO VARCHAR2(20), DT_AUTORIZACAO DATE, DS_RECADASTRAMENTO VARCHAR2(16));\n"
      "INSERT INTO VAZORO.TBECF VALUES (2030, 7, '1002003004642', 'FT0100000123', NULL, 'PENDENTE');\n"
      "INSERT INTO VAZORO.TBECF VALUES (2030, 7, '1002003004723', 'FT0100000124', NULL, 'PENDENTE');"));
  abre(4);
  gerente->mkAnoAutorizacao2->setText(QStringLiteral("2030"));
  gerente->mkNrProcessamento->setText(QStringLiteral("7"));
  gerente->btPesquisar->click();
  EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Retornado mais de um registro. Verificar com o programador!")});
  EXPECT_FALSE(gerente->ComboStatus->isEnabled());
  EXPECT_FALSE(gerente->btConfirmar->isEnabled());
}

// --- page 5: authorization flag ---------------------------------------------------------------------

TEST(ProblemaDoFlagAutorizado, RecusasEmOrdem) {
  // Checks run in this order: blank ECF, length over 20 (the first case is 21 characters), length
  // under 6 after trimming (" FT010 " is 5), empty CNPJ, invalid CNPJ, no choice. 78901234000100
  // is refused while 78901234000105 passes.
  const struct {
    const char *ecf, *cnpj;
    int escolha;
    const char *texto;
  } casos[] = {
      {"  ", "78901234000105", 0, "ECF não informado!"},
      {"FT0100000123FT0100000", "78901234000105", 0, "Tamanho do nr. do ECF excede o máximo de 20 caracteres!"},
      {"FT010", "78901234000105", 0, "Tamanho do nr. do ECF menor que o mínimo de 6 caracteres!"},
      {" FT010 ", "78901234000105", 0, "Tamanho do nr. do ECF menor que o mínimo de 6 caracteres!"},
      {"FT0100", "", 0, "CNPJ do usuário não informado!"},
      {"FT0100", "78901234000100", 0, "CNPJ inválido!"},
      {"FT0100", "78901234000105", -1, "Nova situação não informada!"},
      {"FT0100", "78901234000105", 2, ""},
  };
  for (const auto &c : casos)
    EXPECT_EQ(ProblemaDoFlagAutorizado(QString::fromUtf8(c.ecf), QString::fromUtf8(c.cnpj), c.escolha),
              QString::fromUtf8(c.texto))
        << c.ecf;
}

TEST_F(GerenteCorrecoesManutencaoTest, FlagAutorizadoTrocadoComUmaOuDuasPerguntas) {
  abre(5);
  // The flag row is the ECF FT0100000124 under CNPJ 89012345000179, starting at N.
  const QString flag = QStringLiteral("SELECT FL_AUTORIZADO FROM VAZORO.TBVOK_ECF_FAB WHERE "
                                      "NR_SERIE_EQUIPAMENTO='FT0100000124' AND CD_CNPJ_USU='89012345000179'");
  ASSERT_EQ(valor(flag), QStringLiteral("N"));
  // The warning text has two spaces after "Caro" and includes the Windows user name.
  const QString aviso = QStringLiteral("Caro  ") + NomeDoUsuarioWindows() +
                        QStringLiteral(",\nVocê está prestes a trocar a situação de <A>utorizado por uma \nde C = "
                                       "Cancelado\n\nDeseja continuar?");
  gerente->labAutorizado->setText(QStringLiteral("FT0100000124"));
  gerente->labCNPJ_usuario->setText(QStringLiteral("89012345000179"));
  // Trace of the steps: choice 0 turns N into S, choice 1 turns S into C with the warning asked
  // first, and choice 2 turns C back into N. Each stored flag is the first letter of its item.
  const struct {
    int escolha;
    const char *atual;
    bool aviso;
  } passos[] = {{0, "N", false}, {1, "S", true}, {2, "C", false}};
  for (const auto &p : passos) {
    gerente->rgNovaSituacao->setItemIndex(p.escolha);
    const QString item = gerente->rgNovaSituacao->ItemText(p.escolha);
    dialogs.clearShown();
    if (p.aviso)
      dialogs.yes(QStringLiteral("Troca de situação de ECF"));
    dialogs.yes(QStringLiteral("Confirma alteração de <") + QLatin1String(p.atual) + QStringLiteral("> para ") + item +
                u'?');
    gerente->btProsseguir->click();
    // No queued answer is left, so each expected question was asked.
    EXPECT_EQ(dialogs.remaining(), 0) << item.toStdString();
    EXPECT_EQ(dialogs.wasShown(aviso), p.aviso && p.escolha == 1) << item.toStdString();
    EXPECT_EQ(valor(flag), item.left(1));
    EXPECT_EQ(mensagens().last(), QStringLiteral("Atualização realizada com sucesso!"));
  }
  // Equal flags: nothing to do.
  dialogs.clearShown();
  // Choice 2 is still selected and the flag is already N, so the change is refused as not
  // justified.
  gerente->btProsseguir->click();
  EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Alteração não justificada!\n\nSituação atual: N - Situação "
                                                    "proposta: N")});
  // From S, a No to the warning ends it.
  db.engine().execute(QStringLiteral("UPDATE VAZORO.TBVOK_ECF_FAB SET FL_AUTORIZADO='S' WHERE "
                                     "NR_SERIE_EQUIPAMENTO='FT0100000124'"));
  // From S the warning comes first. Its No ends the action before the confirmation and before any
  // UPDATE.
  rec->statements.clear();
  dialogs.no(QStringLiteral("Troca de situação de ECF"));
  gerente->btProsseguir->click();
  EXPECT_TRUE(rec->containing(QStringLiteral("UPDATE")).isEmpty());
  EXPECT_EQ(valor(flag), QStringLiteral("S"));

  // Refused by the server: the page's failure text.
  rec->recusa = [](const QString &sql) { return sql.contains(QStringLiteral("UPDATE VAZORO.TBVOK_ECF_FAB")); };
  dialogs.clearShown();
  // Both answers are queued in one chain, but the recorder refuses the UPDATE. The page shows its
  // failure text and the flag stays S.
  dialogs.yes(QStringLiteral("Troca de situação de ECF")).yes(QStringLiteral("Atualização do campo FL_AUTORIZADO"));
  gerente->btProsseguir->click();
  EXPECT_EQ(mensagens().last(),
            QStringLiteral("Ocorreu uma falha ao tentar fazer a atualização do campo FL_AUTORIZADO!"));
  EXPECT_EQ(valor(flag), QStringLiteral("S"));

  // Unknown ECF for that CNPJ; a serial too short never reaches the server.
  gerente->labAutorizado->setText(QStringLiteral("FT0199999999"));
  // An ECF not registered for the CNPJ is refused with the CNPJ formatted by FormataCNPJ.
  dialogs.clearShown();
  gerente->btProsseguir->click();
  EXPECT_EQ(mensagens(), QStringList{QStringLiteral("ECF FT0199999999 não localizado na tabela de ECF\nenviados pelo "
                                                    "fabricante, para o CNP ") +
                                     FormataCNPJ(QStringLiteral("89012345000179"))});
  gerente->labAutorizado->setText(QStringLiteral("FT010"));
  const int pedidos = rec->requests;
  dialogs.clearShown();
  gerente->btProsseguir->click();
  EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Tamanho do nr. do ECF menor que o mínimo de 6 caracteres!")});
  // "FT010" is refused before any request, so the count is unchanged.
  EXPECT_EQ(rec->requests, pedidos);
  EXPECT_EQ(erros, 0);
  EXPECT_FALSE(dm->spc()->Connected());
}

// --- page 6: developers -------------------------------------------------------------------------------

TEST(ProblemaDaIncorporacao, RecusasEmOrdem) {
  // Checks run in this order: old number blank, new number blank, six characters each, digits
  // only, then equality. "00018" is 5 characters and "0026" is 4. "00001A" and "0'0026" are 6
  // characters with a non-digit.
  const struct {
    const char *antigo, *novo, *texto;
  } casos[] = {
      {"", "000026", "Número TCR do desenvolvedor não informado!"},
      {"000018", "", "Novo número do TCR do desenvolvedor não informado!"},
      {"00018", "000026", "Número TCR do desenvolvedor deve conter 6 dígitos incluído o DV!"},
      {"000018", "0026", "Novo número TCR do desenvolvedor deve conter 6 dígitos incluído o DV!"},
      {"00001A", "000026", "Número TCR do desenvolvedor deve conter somente dígitos!"},
      {"000018", "0'0026", "Novo número TCR do desenvolvedor deve conter somente dígitos!"},
      {"000018", "000018", "Número a substituir é igual ao número proposto para substituição!"},
      {"000018", "000026", ""},
  };
  for (const auto &c : casos)
    EXPECT_EQ(ProblemaDaIncorporacao(QString::fromUtf8(c.antigo), QString::fromUtf8(c.novo)),
              QString::fromUtf8(c.texto))
        << c.antigo << "|" << c.novo;
}

TEST_F(GerenteCorrecoesManutencaoTest, IncorporacaoMoveTodosOsProgramas) {
  abre(6);
  // Counts the TBPAF_ECF programs held by one TCR.
  const auto programas = [&](const char *tcr) {
    return valor(QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBPAF_ECF WHERE CD_TCR_EMP_DES='%1'")
                     .arg(QLatin1String(tcr)))
        .toInt();
  };
  const int de18 = programas("000018");
  const int de26 = programas("000026");
  ASSERT_GT(de18, 0);

  // Equal numbers: refused before any request.
  gerente->edNrTCR->setText(QStringLiteral("000018"));
  // The trailing space is ignored, so 000018 equals 000018 and the merge is refused before any
  // request.
  gerente->edAlterarPara->setText(QStringLiteral("000018 "));
  const int pedidos = rec->requests;
  gerente->btConfirmarIncorporacaoDesenvolvedor->click();
  EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Número a substituir é igual ao número proposto para substituição!")});
  EXPECT_EQ(rec->requests, pedidos);

  // A new number without a developer: refused once the counts show.
  gerente->edAlterarPara->setText(QStringLiteral("000034"));
  // 000034 has no developer. The refusal comes only after the counts are loaded into
  // cdsQuantidadesPAF.
  dialogs.clearShown();
  gerente->btConfirmarIncorporacaoDesenvolvedor->click();
  EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Número substituto (000034) não encontrado na tabela de Empresas "
                                                    "Desenvolvedoras!")});
  ClientDataSet *contagem = gerente->cdsQuantidadesPAF;
  ASSERT_EQ(contagem->RecordCount(), 2);
  QStringList vistas;
  for (contagem->First(); !contagem->Eof(); contagem->Next())
    vistas << contagem->FieldByName(QStringLiteral("TCR"))->AsString() + u'=' +
                  contagem->FieldByName(QStringLiteral("QUANTIDADE"))->AsString();
  // The labels take the form "TCR_ <number> ". 000018 shows its de18 programs and 000034 shows 0.
  EXPECT_EQ(vistas, (QStringList{QStringLiteral("TCR_ 000018 =%1").arg(de18), QStringLiteral("TCR_ 000034 =0")}));
  EXPECT_EQ(gerente->DBGrid4->model()->rowCount(), 2);

  // An old number without programs.
  gerente->edNrTCR->setText(QStringLiteral("000034"));
  // An old number with no programs is refused with its own text.
  gerente->edAlterarPara->setText(QStringLiteral("000026"));
  dialogs.clearShown();
  gerente->btConfirmarIncorporacaoDesenvolvedor->click();
  EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Não há PAF registrados em TBPAF_ECF para o TCR 000034!")});

  // No, then Yes.
  gerente->edNrTCR->setText(QStringLiteral("000018"));
  // After the No, no UPDATE is sent. The Yes below is matched on the question's "Atenção" text.
  rec->statements.clear();
  dialogs.no(QStringLiteral("Confirma substituição do TCR 000018 para 000026?"));
  gerente->btConfirmarIncorporacaoDesenvolvedor->click();
  EXPECT_TRUE(rec->containing(QStringLiteral("UPDATE")).isEmpty());
  dialogs.clearShown();
  dialogs.yes(QStringLiteral("Atenção"));
  gerente->btConfirmarIncorporacaoDesenvolvedor->click();
  EXPECT_EQ(mensagens().last(), QStringLiteral("Alteração executada com sucesso!"));
  EXPECT_EQ(programas("000018"), 0);
  // Every program of 000018 moves to 000026, which ends with both counts added. The button stays
  // enabled afterwards.
  EXPECT_EQ(programas("000026"), de18 + de26);
  EXPECT_TRUE(gerente->btConfirmarIncorporacaoDesenvolvedor->isEnabled());

  // The schema keeps one developer per CNPJ.
  dialogs.clearShown();
  // With the schema's one developer per CNPJ, the duplicates search finds nothing.
  gerente->BitBtn1->click();
  EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Duplicações não encontradas para a chave CD_CNPJ!")});
  EXPECT_EQ(erros, 0);
  EXPECT_FALSE(dm->spc()->Connected());
}

// Without the schema's unique CNPJ a developer can be registered twice: the
// duplicates list shows it and a double click lists its registrations.
TEST_F(GerenteCorrecoesManutencaoTest, DuplicacoesListadasEDetalhadasPeloDuploClique) {
  // The table is rebuilt without a unique CNPJ. 000034 and 000018 share 56789012000100, and 000026
  // has its own CNPJ.
  db.engine().runScript(QStringLiteral(
      "DROP TABLE VAZORO.TBEMPRESA_DESENVOLVEDORA;\n"
      "CREATE TABLE VAZORO.TBEMPRESA_DESENVOLVEDORA (CD_TCR CHAR(6), NM_EMPRESA VARCHAR2(90), CD_CNPJ CHAR(14), "
      "SN_ACESSO VARCHAR2(50));\n"
      "INSERT INTO VAZORO.TBEMPRESA_DESENVOLVEDORA VALUES ('000034', 'SOFTCAIXA SISTEMAS', '56789012000100', 'AB12');\n"
      "INSERT INTO VAZORO.TBEMPRESA_DESENVOLVEDORA VALUES ('000018', 'SOFTCAIXA SISTEMAS LTDA', '56789012000100', "
      "'CD34');\n"
      "INSERT INTO VAZORO.TBEMPRESA_DESENVOLVEDORA VALUES ('000026', 'PONTO CERTO', '67890123000116', NULL);"));
  abre(6);
  // The duplicates list is on the PAF pages' second subpage.
  gerente->PageControlPAF->setCurrentIndex(1);
  gerente->BitBtn1->click();
  EXPECT_TRUE(mensagens().isEmpty());
  auto *duplicados = gerente->DBGrid2->model();
  ASSERT_EQ(duplicados->rowCount(), 1);
  ClientDataSet *lista = gerente->dsDesenvolvedoresPAFduplicados->dataSet();
  EXPECT_EQ(lista->FieldByName(QStringLiteral("CD_CNPJ"))->AsString(), QStringLiteral("56789012000100"));
  // The list's first field holds the count of registrations for the CNPJ, which is 2 here.
  EXPECT_EQ(lista->Fields().first()->AsString(), QStringLiteral("2"));

  // Double-clicking loads the registrations of the selected CNPJ and leaves the grid enabled.
  emit gerente->DBGrid2->doubleClicked(duplicados->index(0, 0));
  EXPECT_TRUE(gerente->DBGrid2->isEnabled());
  ClientDataSet *detalhe = gerente->dsGradeDetalheDasDuplicacoes->dataSet();
  ASSERT_EQ(gerente->DBGrid3->model()->rowCount(), 2);
  QStringList tcrs;
  for (detalhe->First(); !detalhe->Eof(); detalhe->Next())
    tcrs << detalhe->FieldByName(QStringLiteral("CD_TCR"))->AsString();
  // The registrations come back ordered by TCR, though 000034 was inserted first.
  EXPECT_EQ(tcrs, (QStringList{QStringLiteral("000018"), QStringLiteral("000034")}));
  // The access code is not a column of the grid.
  EXPECT_EQ(gerente->dsGradeDetalheDasDuplicacoes->columnOf(QStringLiteral("SN_ACESSO")), -1);

  // The registrations gone meanwhile.
  db.engine().execute(QStringLiteral("DELETE FROM VAZORO.TBEMPRESA_DESENVOLVEDORA WHERE CD_CNPJ='56789012000100'"));
  dialogs.clearShown();
  // A second double click, after the rows are deleted, shows "Dados não encontrados!" and keeps
  // the grid enabled.
  emit gerente->DBGrid2->doubleClicked(duplicados->index(0, 0));
  EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Dados não encontrados!")});
  EXPECT_TRUE(gerente->DBGrid2->isEnabled());

  // The detail grid's menu offers the removal, which does nothing.
  const QList<QAction *> itens = gerente->PopupDetalheDasDuplicacoes->actions();
  ASSERT_EQ(itens.size(), 1);
  EXPECT_EQ(itens[0]->text(), QStringLiteral("Excluir o registro correspondente à linha selecionada"));
  rec->statements.clear();
  itens[0]->trigger();
  EXPECT_TRUE(rec->statements.isEmpty());
  EXPECT_EQ(erros, 0);
}

} // namespace

// Page 3's watch is on the application while the console is in use: a window
// over it (a query's viewer, a form) and its grids go without it, and the
// watch goes with the console.
TEST_F(GerenteCorrecoesManutencaoTest, AVigiaDaPagina3SoComOConsoleEmUso) {
  abre(3);
  // Opening page 3 installs one application-wide filter owned by the console.
  EXPECT_EQ(FiltrosDaAplicacaoDe(gerente.get()).size(), 1);
  // The window manager gives the keyboard to another window, then back.
  QWidget outra;
  outra.show();
  // Another window is activated through the event queue, and Espera(100) lets it be handled before
  // the check. Activating the console again brings back exactly one filter.
  EventosDoSistema::AtivaNaFila(&outra);
  EventosDoSistema::Espera(100);
  EXPECT_TRUE(FiltrosDaAplicacaoDe(gerente.get()).isEmpty());
  EventosDoSistema::AtivaNaFila(gerente.get());
  EventosDoSistema::Espera(100);
  EXPECT_EQ(FiltrosDaAplicacaoDe(gerente.get()).size(), 1);
  // The total is taken before the console is destroyed, so the drop of one shows that destruction
  // removes its filter.
  const qsizetype antes = FiltrosDaAplicacao().size();
  gerente.reset();
  EXPECT_EQ(FiltrosDaAplicacao().size(), antes - 1);
}
