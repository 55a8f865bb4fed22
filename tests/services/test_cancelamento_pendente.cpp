// The cancellation of a pending initialization through its widgets: which
// ECFs are listed, the reason, the question, the declaration of the reason,
// the update and the list read again.
#include "paf_fixture.h"

#include "core/uControles.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/ui/StatusLine.h"
#include "services/uFabricante_CancelamentoInicializacaoPendente.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QTableView>
#include <QTextEdit>

namespace {

// Each test starts as a manufacturer user whose prefix comes from a registered ECF, with the
// pending table emptied and refilled with five rows, and then opens the cancellation form.
class CancelamentoPendenteTest : public PafTest {
 protected:
  void SetUp() override {
    PafTest::SetUp();
    // The user is reset first, so no field set by an earlier test carries over.
    UsuarioLogado = TUsuarioLogado();
    UsuarioLogado.CodigoPerfil = perfilFabricanteECF;
    UsuarioLogado.IdentificadorAcesso = QStringLiteral("12345678000195");
    // An authorized ECF of the register gives the prefix and the ECF listed nowhere.
    const DataPacket p = db.engine().query(
        QStringLiteral("SELECT NR_SERIE_EQUIPAMENTO, CD_CNPJ FROM VAZORO.TBECF WHERE CD_CNPJ IS NOT NULL AND ROWNUM=1"));
    // Setup stops if the register has no ECF with a CNPJ, since the prefix and the fifth row both
    // come from it.
    ASSERT_FALSE(p.rows.isEmpty());
    autorizado = p.rows[0][0].toString();
    // The prefix is the first two characters of that ECF's serial, so the rows below share it.
    UsuarioLogado.PrefixoFabricante = autorizado.left(2);
    // The table is emptied so that the only rows the form can list are the five inserted here.
    db.engine().execute(QStringLiteral("DELETE FROM VAZORO.TBVOK_ECF_FAB"));
    const QString prefixo = UsuarioLogado.PrefixoFabricante;
    // Of the five rows, only 901 and 902 are expected in the list: 903 is flagged S, 904 has
    // another prefix, and the last repeats the registered ECF with its own CNPJ.
    ecf(QStringLiteral("N"), prefixo + QStringLiteral("0100000901"), QStringLiteral("11222333000181"));
    ecf(QStringLiteral("N"), prefixo + QStringLiteral("0100000902"), QStringLiteral("78901234000105"));
    ecf(QStringLiteral("S"), prefixo + QStringLiteral("0100000903"), QStringLiteral("78901234000105"));
    ecf(QStringLiteral("N"), QStringLiteral("ZZ0100000904"), QStringLiteral("78901234000105"));
    ecf(QStringLiteral("N"), autorizado, p.rows[0][1].toString());
    // The form is built only after the rows exist, because the first test checks the list without
    // any action of its own.
    form = std::make_unique<TfFabricante_CancelamentoInicializacaoPendente>();
    form->show();
  }
  void TearDown() override {
    // The form is destroyed before the base fixture's teardown, while the database it uses still
    // exists.
    form.reset();
    PafTest::TearDown();
  }
  // The flag, serial and user CNPJ vary between rows; every other column is the same fixed value,
  // pasted into the SQL text.
  void ecf(const QString &fl, const QString &serie, const QString &cnpj) {
    db.engine().execute(
        QStringLiteral("INSERT INTO VAZORO.TBVOK_ECF_FAB (FL_AUTORIZADO, NR_SERIE_EQUIPAMENTO, CD_CNI, CD_CNPJ_USU, "
                       "CD_IE_USU, CD_CNPJ_INT, CD_IE_INT, NM_INTERVENTORA, CD_CPAD_DE, CD_CPAD_AE, "
                       "CD_ATO_HOMOLOGATORIO) VALUES ('") +
        fl + QStringLiteral("', '") + serie + QStringLiteral("', 'X', '") + cnpj +
        QStringLiteral("', '1', '1', '1', 'ASSISTEC', 'A', 'B', '001/2015')"));
  }
  // Walks cdsTempo1 from First to Eof, which moves the dataset's cursor, and returns the serials
  // in the order the form holds them.
  QStringList listados() const {
    QStringList r;
    ClientDataSet *d = dm->cdsTempo1;
    for (d->First(); !d->Eof(); d->Next())
      r << d->FieldByName(QStringLiteral("NR_SERIE_EQUIPAMENTO"))->AsString();
    return r;
  }
  void clica(int linha) {
    // Column 1 is the one the form's message asks to click; the clicked signal is emitted by hand
    // because setting the current index alone does not emit it.
    form->DBGrid1->setCurrentIndex(form->DBGrid1->model()->index(linha, 1));
    emit form->DBGrid1->clicked(form->DBGrid1->currentIndex());
  }
  // Reads the flag straight from the table, so it shows what was written whatever the form
  // displays.
  QString situacao(const QString &serie) {
    return Valor(QStringLiteral("SELECT FL_AUTORIZADO FROM VAZORO.TBVOK_ECF_FAB WHERE NR_SERIE_EQUIPAMENTO='") + serie +
                 u'\'');
  }
  QString autorizado;
  std::unique_ptr<TfFabricante_CancelamentoInicializacaoPendente> form;
};

TEST_F(CancelamentoPendenteTest, SoPendentesDoPrefixoSemAutorizacaoDoMesmoUsuario) {
  const QString p = UsuarioLogado.PrefixoFabricante;
  EXPECT_EQ(listados(), (QStringList{p + QStringLiteral("0100000901"), p + QStringLiteral("0100000902")}));
  EXPECT_FALSE(form->btConfirmar->isEnabled());
  EXPECT_EQ(form->stMensagens->text(),
            QStringLiteral("Clique na coluna correspondente à série do equipamento objeto do cancelamento, selecione "
                           "o motivo do cancelamento e <Confirme ou Cancele> conforme o caso"));
}

// A row clicked puts its two-line caption on the button: nothing under the
// pointer moves, the reason group least of all.
TEST_F(CancelamentoPendenteTest, CliqueNaLinhaNaoMoveOMotivo) {
  // Events are processed before measuring, so the geometries compared are those after layout.
  QApplication::processEvents();
  const QRect motivo = form->rgMotivo->geometry(), botao = form->btConfirmar->geometry();
  clica(0);
  QApplication::processEvents();
  ASSERT_TRUE(form->btConfirmar->text().contains(u'\n'));
  EXPECT_EQ(form->rgMotivo->geometry(), motivo);
  EXPECT_EQ(form->btConfirmar->geometry().top(), botao.top());
  EXPECT_EQ(form->btConfirmar->height(), botao.height());
  // The button keeps its height yet still fits the two-line caption.
  EXPECT_GE(form->btConfirmar->height(), form->btConfirmar->sizeHint().height());
}

TEST_F(CancelamentoPendenteTest, RecusasAntesDeGravar) {
  const QString serie = UsuarioLogado.PrefixoFabricante + QStringLiteral("0100000901");
  clica(0);
  EXPECT_TRUE(form->btConfirmar->isEnabled());
  EXPECT_EQ(form->btConfirmar->text(),
            QStringLiteral("Confirmar CANCELAMENTO do ECF ") + serie + QStringLiteral("\npara o CNPJ 11.222333/0001-81"));
  form->btConfirmar->click();
  // With no reason chosen, the refusal comes before any question is asked.
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Motivo do Cancelamento do ECF não selecionado!"));

  // Button(1) leads to DeclaracaoDoMotivo(2) below, and Button(0) to DeclaracaoDoMotivo(1).
  form->rgMotivo->Button(1)->click();
  dialogs.no(QStringLiteral("Confirma cancelamento do ECF ") + serie);
  form->btConfirmar->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Cancelamento não realizado por opção do usuário!"));

  dialogs.yes();
  // The question is answered yes, but the declaration of the reason is answered with choice 1,
  // which also stops the cancellation.
  RespondeDeclaracao(1);
  form->btConfirmar->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Cancelamento do ECF não realizado por opção do usuário!"));
  EXPECT_EQ(declaracao->Memo1->toPlainText(), TfFabricante_CancelamentoInicializacaoPendente::DeclaracaoDoMotivo(2));
  EXPECT_TRUE(declaracao->Memo1->isReadOnly());
  EXPECT_EQ(situacao(serie), QStringLiteral("N"));
  // None of the three refusals may have sent an UPDATE.
  EXPECT_TRUE(Sentencas(QStringLiteral("UPDATE")).isEmpty());
}

TEST_F(CancelamentoPendenteTest, ConcordoCancelaESomeDaLista) {
  const QString p = UsuarioLogado.PrefixoFabricante;
  clica(0);
  form->rgMotivo->Button(0)->click();
  dialogs.yes();
  RespondeDeclaracao(0);
  form->btConfirmar->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Cancelamento realizado com sucesso!\n\n(O ECF cancelado não constará "
                                               "de eventuais novas consultas)"));
  EXPECT_EQ(declaracao->Memo1->toPlainText(), TfFabricante_CancelamentoInicializacaoPendente::DeclaracaoDoMotivo(1));
  // 'C' is the flag the cancellation writes, and the list is read again without that ECF.
  EXPECT_EQ(situacao(p + QStringLiteral("0100000901")), QStringLiteral("C"));
  EXPECT_EQ(listados(), QStringList{p + QStringLiteral("0100000902")});
  EXPECT_FALSE(form->btConfirmar->isEnabled());
  // Once the list is read again, no row is selected, so the caption returns to its generic text.
  EXPECT_EQ(form->btConfirmar->text(), QStringLiteral("Confirmar CANCELAMENTO de ECF"));

  // Authorized meanwhile: it stays so, and the failure is told.
  clica(0);
  // 902 is authorized after the row was clicked; the cancellation must leave that 'S' in place and
  // report the failure.
  db.engine().execute(QStringLiteral("UPDATE VAZORO.TBVOK_ECF_FAB SET FL_AUTORIZADO='S' WHERE NR_SERIE_EQUIPAMENTO='") +
                      p + QStringLiteral("0100000902'"));
  form->rgMotivo->Button(2)->click();
  dialogs.yes();
  RespondeDeclaracao(0);
  form->btConfirmar->click();
  EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("Ocorreu um erro ao tentar cancelar este ECF!")));
  EXPECT_EQ(situacao(p + QStringLiteral("0100000902")), QStringLiteral("S"));
  EXPECT_EQ(form->stMensagens->text(), QStringLiteral("Erro ao processar a consulta!!"));
}

TEST_F(CancelamentoPendenteTest, ListaQueNaoSeLeDeNovoNaoDesfazOCancelamento) {
  const QString serie = UsuarioLogado.PrefixoFabricante + QStringLiteral("0100000901");
  clica(0);
  form->rgMotivo->Button(0)->click();
  // The cancellation is written; the list's reading that follows is refused.
  rec->recusa = [](const QString &sql) {
    return sql.trimmed().startsWith(QStringLiteral("SELECT")) && sql.contains(QStringLiteral("TBVOK_ECF_FAB"));
  };
  dialogs.yes();
  RespondeDeclaracao(0);
  form->btConfirmar->click();
  // The refusal is cleared before situacao, which is itself a SELECT on the same table and would
  // otherwise be refused.
  rec->recusa = nullptr;
  EXPECT_EQ(situacao(serie), QStringLiteral("C"));
  // After the question: the success, then what the list's failure means.
  const QStringList ditos = dialogs.texts().mid(1);
  ASSERT_EQ(ditos.size(), 2) << dialogs.texts().join(u'|').toStdString();
  EXPECT_EQ(ditos[0], QStringLiteral("Cancelamento realizado com sucesso!\n\n(O ECF cancelado não constará "
                                               "de eventuais novas consultas)"));
  EXPECT_EQ(ditos[1],
            QStringLiteral("Não foi possível ler novamente a lista de ECF pendentes!\nO cancelamento deste ECF "
                           "permanece registrado.\n\nFeche e abra novamente este formulário para atualizar a lista."));
  EXPECT_FALSE(dialogs.wasShown(QStringLiteral("Ocorreu um erro ao tentar cancelar")));
  EXPECT_EQ(form->stMensagens->text(), QStringLiteral("Erro ao processar a consulta!!"));
  // The cancelled ECF is not offered again.
  EXPECT_FALSE(form->btConfirmar->isEnabled());
  EXPECT_EQ(form->btConfirmar->text(), QStringLiteral("Confirmar CANCELAMENTO de ECF"));
}

} // namespace
