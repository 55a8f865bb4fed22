// The ECF brand window through its widgets: the drawn identifier, the checks
// of the manufacturer's numbers, the statements as they reach the server and
// the row kept as typed after a refusal.
#include "cadastro_fixture.h"

#include "platform/dataset/widgets/DataBinder.h"
#include "registries/uCadastroDeMarcasECF.h"

#include <QPushButton>
#include <QTabWidget>

namespace {

// Owns the brand window for each test; the window uses its own `cdsMarcasECF` rather than a `dm`
// dataset.
class MarcasTest : public CadastroTest {
 protected:
  void TearDown() override {
    form.reset();
    CadastroTest::TearDown();
  }
  void abre() {
    form = std::make_unique<TfCadastroDeMarcasECF>();
    form->show();
  }
  // Finds a field's box in the form's `Edits` map by field name.
  QLineEdit *ed(const char *campo) { return form->Edits.value(QString::fromLatin1(campo)); }
  void digita(const char *campo, const QString &texto) { Digita(ed(campo), texto); }
  // Starts a new record with Novo and fills brand, state registration and CNPJ, in that order.
  void nova(const QString &marca, const QString &ie, const QString &cnpj) {
    form->btNovo->click();
    digita("ECF_Marca", marca);
    digita("Fabricante_IE_QZ", ie);
    digita("Fabricante_CNPJ", cnpj);
  }
  ClientDataSet *ds() const { return form->cdsMarcasECF; }
  std::unique_ptr<TfCadastroDeMarcasECF> form;
};

TEST_F(MarcasTest, PrimeiraMarcaRecebeUmEFicaComSeuFabricante) {
  // Both brand tables are emptied, the accredited one first, so that the first brand saved draws
  // identifier 1.
  db.engine().execute(QStringLiteral("DELETE FROM VAZORO.TBMARCA_ECF_CREDENCIADA"));
  db.engine().execute(QStringLiteral("DELETE FROM VAZORO.TBMARCA_ECF"));
  abre();
  EXPECT_TRUE(ds()->IsEmpty());
  nova(QStringLiteral("FÁBRICA D'OESTE"), QStringLiteral("1002003004499"), QStringLiteral("12345678000195"));
  // Answering No to the confirmation leaves the record unsaved and still in Insert, with the box's
  // caption checked.
  dialogs.no(QStringLiteral("Confirma gravação desta Marca de ECF"));
  form->btConfirmarDados->click();
  EXPECT_EQ(dialogs.captions().last(), QStringLiteral("Inclusão de Marca ECF"));
  EXPECT_EQ(ds()->State(), DataSetState::Insert);
  // A Yes queued without text answers the next question, whatever it says.
  dialogs.yes();
  form->btConfirmarDados->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Marca de ECF gravada com sucesso!"));
  // The apostrophe reaches the server doubled as D''OESTE, and the drawn identifier is 1 because
  // the table is empty.
  EXPECT_EQ(Sentencas(QStringLiteral("INSERT")),
            QStringList{QStringLiteral("INSERT INTO VAZORO.TBMARCA_ECF (  ID_MARCA_ECF, DS_MARCA_ECF, CD_IE_FAB, "
                                       "CD_CNPJ ) VALUES (1,'FÁBRICA D''OESTE','1002003004499','12345678000195')")});
  // Read back from the table, the name has its single apostrophe again.
  EXPECT_EQ(Valor(QStringLiteral("SELECT DS_MARCA_ECF FROM VAZORO.TBMARCA_ECF WHERE ID_MARCA_ECF=1")),
            QStringLiteral("FÁBRICA D'OESTE"));
  // Listed with the manufacturer the CNPJ joins, nothing left to confirm.
  EXPECT_EQ(ds()->State(), DataSetState::Browse);
  // The manufacturer's name comes from the CNPJ 12345678000195 typed for the brand.
  EXPECT_EQ(ds()->FieldByName(QStringLiteral("Fabricante_Nome"))->AsString(),
            QStringLiteral("FISCALTEC INDÚSTRIA DE EQUIPAMENTOS S.A."));
  EXPECT_FALSE(form->btConfirmarDados->isEnabled());
  EXPECT_TRUE(form->btFechar->isEnabled());
  // A second brand takes the next identifier; the scratch datasets stay free.
  nova(QStringLiteral("OUTRA"), QStringLiteral("1002003004561"), QStringLiteral("23456789000195"));
  dialogs.yes();
  form->btConfirmarDados->click();
  EXPECT_EQ(Valor(QStringLiteral("SELECT DS_MARCA_ECF FROM VAZORO.TBMARCA_ECF WHERE ID_MARCA_ECF=2")),
            QStringLiteral("OUTRA"));
  // The four scratch datasets of the data module must all be closed once the saves are done.
  for (ClientDataSet *t : {dm->cdsTempo1, dm->cdsTempo2, dm->cdsTempo3, dm->cdsTempo4})
    EXPECT_FALSE(t->Active());
}

// Each case gives the exact problem lines expected in the box. The fourth lists the CNPJ before
// the state registration, and an empty brand lists only the field's name.
TEST_F(MarcasTest, NumerosDoFabricanteConferidos) {
  const struct {
    const char *marca, *ie, *cnpj;
    const char *linhas;
  } casos[] = {
      {"NOVA", "1002003004499", "1234567800019A", "Fabricante_CNPJ deve conter somente dígitos\n"},
      {"NOVA", "1002003004499", "", "Fabricante_CNPJ inválido\n"},
      {"NOVA", "10020030044X9", "12345678000195", "Fabricante_IE_QZ deve conter somente dígitos\n"},
      {"NOVA", "1002003004498", "12345678000196", "Fabricante_CNPJ inválido\nFabricante_IE_QZ inválida\n"},
      {"", "1002003004499", "12345678000195", "ECF_Marca\n"},
  };
  abre();
  for (const auto &c : casos) {
    // The brand may hold non-ASCII text and is read as UTF-8; the numbers are ASCII.
    nova(QString::fromUtf8(c.marca), QString::fromLatin1(c.ie), QString::fromLatin1(c.cnpj));
    form->btConfirmarDados->click();
    EXPECT_EQ(dialogs.lastText(),
              QStringLiteral("Informe ou corrija as informações dos campos abaixo:\n\n") + QString::fromUtf8(c.linhas))
        << c.cnpj;
    EXPECT_EQ(ds()->State(), DataSetState::Insert);
    // Cancelar after each refusal leaves browsing state, so the next `nova` starts a fresh record.
    form->btCancelar->click();
  }
  // None of the refused records sent an INSERT.
  EXPECT_TRUE(Sentencas(QStringLiteral("INSERT")).isEmpty());
}

TEST_F(MarcasTest, AlteracaoPeloIdentificadorLidoEFalhaMantemODigitado) {
  abre();
  // PRINTAX's row becomes current, so the edit below changes that stored brand.
  ASSERT_TRUE(Localiza(ds(), "ECF_Marca", QStringLiteral("PRINTAX")));
  digita("ECF_Marca", QStringLiteral("PRINTAX II"));
  dialogs.yes(QStringLiteral("Confirma alteração desta Marca de ECF"));
  form->btConfirmarDados->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Marca de ECF atualizada com sucesso!"));
  // The UPDATE is keyed by the identifier read from the row, 2. It resends the unchanged IE and
  // CNPJ, with the form's own spacing.
  EXPECT_EQ(Sentencas(QStringLiteral("UPDATE")),
            QStringList{QStringLiteral("UPDATE VAZORO.TBMARCA_ECF SET  DS_MARCA_ECF=       'PRINTAX II', CD_IE_FAB=    "
                                       "      '1002003004561', CD_CNPJ=            '23456789000195' WHERE "
                                       "ID_MARCA_ECF= 2")});
  EXPECT_EQ(ds()->FieldByName(QStringLiteral("ECF_Marca"))->AsString(), QStringLiteral("PRINTAX II"));

  // The brand left the table meanwhile: the change reaches no row.
  db.engine().execute(QStringLiteral("DELETE FROM VAZORO.TBMARCA_ECF_CREDENCIADA WHERE ID_MARCA_ECF=1"));
  db.engine().execute(QStringLiteral("DELETE FROM VAZORO.TBMARCA_ECF WHERE ID_MARCA_ECF=1"));
  // FISCALTEC's row, whose identifier 1 was just deleted, is still listed by the dataset, so its
  // update matches no row.
  ASSERT_TRUE(Localiza(ds(), "ECF_Marca", QStringLiteral("FISCALTEC")));
  digita("ECF_Marca", QStringLiteral("FISCALTEC NOVA"));
  dialogs.yes();
  form->btConfirmarDados->click();
  // On the failed update the record stays in Edit and the box keeps the typed text, so nothing
  // typed is lost.
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Erro ao tentar atualizar os dados da tabela Marcas ECF"));
  EXPECT_EQ(ds()->State(), DataSetState::Edit);
  EXPECT_EQ(ed("ECF_Marca")->text(), QStringLiteral("FISCALTEC NOVA"));
}

} // namespace
