// The requirement-specification versions through the window's widgets: the
// release drop-down and its letter, the problem box, the statements that
// reach the server, the deletion and the shared list left behind.
#include "cadastro_fixture.h"

#include "core/uLogin.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/ui/StatusLine.h"
#include "registries/uCadastroVersoes_ER_PAF.h"

#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

namespace {

class VersoesTest : public CadastroTest {
 protected:
  // The window is destroyed first, before the base fixture's tear-down runs, so it never outlives
  // what the fixture sets up.
  void TearDown() override {
    form.reset();
    CadastroTest::TearDown();
  }
  void abre() {
    form = std::make_unique<TfCadastroVersoes_ER_PAF>();
    form->show();
  }
  // Emits activated by hand because setCurrentIndex alone does not emit it, and the window reacts
  // to a user's pick through that signal; an item not in the list gives index -1.
  void escolhe(const QString &item) {
    const int i = form->cbLiberada->findText(item);
    form->cbLiberada->setCurrentIndex(i);
    emit form->cbLiberada->activated(i);
  }
  // The data module's data set, which stays open and keeps its rows after the window is reset.
  ClientDataSet *ds() const { return dm->cdsVersoes_ER; }
  std::unique_ptr<TfCadastroVersoes_ER_PAF> form;
};

TEST_F(VersoesTest, NovaVersaoComSimGravaSEFicaListada) {
  abre();
  form->btNovo->click();
  EXPECT_FALSE(form->edVersao->isReadOnly());
  // A new record starts with no release item chosen, so the flag has to be picked explicitly.
  EXPECT_EQ(form->cbLiberada->currentIndex(), -1);
  Digita(form->edVersao, QStringLiteral("02.02"));
  Digita(form->edDescricao, QStringLiteral("REQUISITOS DO PAF-ECF - VERSÃO 02.02"));
  escolhe(QStringLiteral("Sim"));
  dialogs.yes(QStringLiteral("Confirma os dados cadastrais desta versão de ER"));
  form->btConfirmarDados->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Dados gravados com sucesso!"));
  // Exactly one INSERT reaches the server, and the stored flag is the letter of the chosen item.
  ASSERT_EQ(Sentencas(QStringLiteral("INSERT")).size(), 1);
  EXPECT_EQ(Valor(QStringLiteral("SELECT FL_LIBERADA FROM VAZORO.TBVOKVERSAO_ERPAFECF WHERE CD_VERSAO_ER='02.02'")),
            QStringLiteral("S"));
  // The stored row is listed and nothing is left to confirm again.
  EXPECT_EQ(ds()->State(), DataSetState::Browse);
  EXPECT_TRUE(Localiza(ds(), "CD_VERSAO_ER", QStringLiteral("02.02")));
  EXPECT_FALSE(form->btConfirmarDados->isEnabled());
  EXPECT_TRUE(form->edVersao->isReadOnly());
  // After a successful save the window is back on the grid tab with the key field locked.
  EXPECT_EQ(form->PageControl1->currentWidget(), form->TabGrade);
}

TEST_F(VersoesTest, AlteracaoGravaSoDescricaoELetraDoItem) {
  // Each case pairs the drop-down text with the stored letter: Não gives N and Sim gives S. Both
  // run on the same row, so the second round also checks that the flag changes back.
  const struct { const char *item, *letra; } casos[] = {{"Não", "N"}, {"Sim", "S"}};
  abre();
  for (const auto &c : casos) {
    // Cleared each round so the UPDATE check sees only this round's statements.
    rec->statements.clear();
    ASSERT_TRUE(Localiza(ds(), "CD_VERSAO_ER", QStringLiteral("01.06")));
    Digita(form->edDescricao, QStringLiteral("VERSÃO 01.06 REVISTA"));
    escolhe(QString::fromUtf8(c.item));
    EXPECT_EQ(ds()->FieldByName(QStringLiteral("FL_LIBERADA"))->AsString(), QString::fromLatin1(c.letra));
    dialogs.yes();
    form->btConfirmarDados->click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Registro atualizados com sucesso"));
    // Only the description and the flag are set, keyed by the version code; for Sim the statement
    // carries FL_LIBERADA='S'.
    EXPECT_EQ(Sentencas(QStringLiteral("UPDATE")),
              QStringList{QStringLiteral("UPDATE VAZORO.TBVOKVERSAO_ERPAFECF SET DS_VERSAO_ER='VERSÃO 01.06 REVISTA',"
                                         "FL_LIBERADA='%1' WHERE CD_VERSAO_ER='01.06'")
                              .arg(QString::fromLatin1(c.letra))});
    // The list shows the item of the stored letter.
    ASSERT_TRUE(Localiza(ds(), "CD_VERSAO_ER", QStringLiteral("01.06")));
    // Locating the row again makes the drop-down follow the letter now stored.
    EXPECT_EQ(form->cbLiberada->currentText(), QString::fromUtf8(c.item));
  }
}

// With no description and no release item, one message lists the description field by its display
// name and then the release rule. The record stays in Insert and no INSERT is sent.
TEST_F(VersoesTest, LiberacaoNaoInformadaNaCaixaDeProblemas) {
  abre();
  form->btNovo->click();
  Digita(form->edVersao, QStringLiteral("03.00"));
  form->btConfirmarDados->click();
  // The message is built from the field's display name, so the test reads it the same way and pins
  // its value separately.
  const QString descricao = ds()->FieldByName(QStringLiteral("DS_VERSAO_ER"))->DisplayName();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Favor corrigir ou preencher os campos abaixo: \n\n") + descricao +
                                    QStringLiteral("\nCampo versão Liberada para QZ deve conter <S>im ou <N>ão\n"));
  EXPECT_EQ(descricao, QStringLiteral("Descrição"));
  EXPECT_EQ(ds()->State(), DataSetState::Insert);
  EXPECT_TRUE(Sentencas(QStringLiteral("INSERT")).isEmpty());
}

// 01.05 already exists, so the server rejects the insert; the data set stays in Insert with the
// typed description kept for a retry.
TEST_F(VersoesTest, VersaoRepetidaFalhaEFicaComoDigitada) {
  abre();
  form->btNovo->click();
  Digita(form->edVersao, QStringLiteral("01.05"));
  Digita(form->edDescricao, QStringLiteral("REPETIDA"));
  escolhe(QStringLiteral("Não"));
  dialogs.yes();
  form->btConfirmarDados->click();
  EXPECT_EQ(dialogs.lastText(), FalhaDeGravacao());
  EXPECT_EQ(ds()->State(), DataSetState::Insert);
  EXPECT_EQ(form->edDescricao->text(), QStringLiteral("REPETIDA"));
}

TEST_F(VersoesTest, VersaoExcluidaNoMeioTempoFalhaNaAtualizacaoEFicaEmEdicao) {
  abre();
  ASSERT_TRUE(Localiza(ds(), "CD_VERSAO_ER", QStringLiteral("02.01")));
  Digita(form->edDescricao, QStringLiteral("REVISTA"));
  // The row is removed through the engine rather than the window, so the data set still holds it
  // and the UPDATE that follows finds nothing to change.
  db.engine().execute(QStringLiteral("DELETE FROM VAZORO.TBVOKVERSAO_ERPAFECF WHERE CD_VERSAO_ER='02.01'"));
  dialogs.yes();
  form->btConfirmarDados->click();
  EXPECT_EQ(dialogs.lastText(),
            QStringLiteral("Ocorreu um erro ao tentar atualizar estes dados!\n\nTente novamente. Se o problema "
                           "persistir, notifique\no fornecedor pelo email ") +
                cfg.supportMailbox());
  // The failed update leaves the record in Edit with the typed text, and the message ends with the
  // configured support mailbox.
  EXPECT_EQ(ds()->State(), DataSetState::Edit);
  EXPECT_EQ(form->edDescricao->text(), QStringLiteral("REVISTA"));
}

TEST_F(VersoesTest, ExclusaoPerguntaERecusaVersaoEmUso) {
  abre();
  const QString contagem = QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBVOKVERSAO_ERPAFECF");
  const QString antes = Valor(contagem);
  // No deletes nothing.
  ASSERT_TRUE(Localiza(ds(), "CD_VERSAO_ER", QStringLiteral("02.01")));
  // The question names the selected version code; answering no sends no DELETE.
  dialogs.no(QStringLiteral("Confirma exclusão desta versao ER 02.01?"));
  form->btExcluir->click();
  EXPECT_TRUE(Sentencas(QStringLiteral("DELETE")).isEmpty());
  // A version a program points at stays, and the list with it.
  ASSERT_TRUE(Localiza(ds(), "CD_VERSAO_ER", QStringLiteral("01.06")));
  dialogs.yes();
  form->btExcluir->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Ocorreu um erro ao tentar excluir este registro!"));
  EXPECT_EQ(Valor(contagem), antes);
  EXPECT_TRUE(Localiza(ds(), "CD_VERSAO_ER", QStringLiteral("01.06")));
  // Yes on a version in no use.
  ASSERT_TRUE(Localiza(ds(), "CD_VERSAO_ER", QStringLiteral("02.01")));
  dialogs.yes();
  form->btExcluir->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Registro excluído com sucesso!"));
  EXPECT_EQ(Sentencas(QStringLiteral("DELETE")).last(),
            QStringLiteral("DELETE FROM VAZORO.TBVOKVERSAO_ERPAFECF WHERE CD_VERSAO_ER='02.01'"));
  EXPECT_FALSE(Localiza(ds(), "CD_VERSAO_ER", QStringLiteral("02.01")));
}

// Only the FL_LIBERADA cell of rows holding N gets the light-red background, and the version
// column never gets one; the seeded data has exactly one such row.
TEST_F(VersoesTest, NaoLiberadaEmVermelhoClaro) {
  abre();
  auto *modelo = qobject_cast<DataSetModel *>(form->DBGrid1->model());
  const int coluna = modelo->columnOf(QStringLiteral("FL_LIBERADA"));
  const int versao = modelo->columnOf(QStringLiteral("CD_VERSAO_ER"));
  ASSERT_GE(coluna, 0);
  EXPECT_EQ(modelo->headerData(coluna, Qt::Horizontal).toString(), QStringLiteral("Liberada-QZ"));
  int vermelhas = 0;
  for (int r = 0; r < modelo->rowCount(); ++r) {
    const bool naoLiberada = modelo->data(modelo->index(r, coluna)).toString() == QStringLiteral("N");
    const QVariant fundo = modelo->data(modelo->index(r, coluna), Qt::BackgroundRole);
    EXPECT_EQ(fundo.isValid() && fundo.value<QColor>() == CorVermelhoClaro, naoLiberada) << r;
    EXPECT_FALSE(modelo->data(modelo->index(r, versao), Qt::BackgroundRole).isValid());
    // The bool adds 1 for each row that is not released and 0 otherwise.
    vermelhas += naoLiberada;
  }
  EXPECT_EQ(vermelhas, 1);
}

// Closing the window after a save and a fresh btNovo must drop the pending insert and leave the
// shared data set open in Browse.
TEST_F(VersoesTest, ListaCompartilhadaContinuaAbertaComAMudanca) {
  abre();
  ASSERT_TRUE(Localiza(ds(), "CD_VERSAO_ER", QStringLiteral("02.01")));
  escolhe(QStringLiteral("Sim"));
  dialogs.yes();
  form->btConfirmarDados->click();
  form->btNovo->click();
  form->close();
  form.reset();
  // Another window reading the shared list sees the change, with no row half typed.
  ASSERT_TRUE(ds()->Active());
  EXPECT_EQ(ds()->State(), DataSetState::Browse);
  ASSERT_TRUE(Localiza(ds(), "CD_VERSAO_ER", QStringLiteral("02.01")));
  EXPECT_EQ(ds()->FieldByName(QStringLiteral("FL_LIBERADA"))->AsString(), QStringLiteral("S"));
  // Three rows means the seeded versions only, with no insert left over from btNovo.
  EXPECT_EQ(ds()->RecordCount(), 3);
}

} // namespace
