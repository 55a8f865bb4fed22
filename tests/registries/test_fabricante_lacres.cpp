// The seal manufacturer register through its widgets: who may change it,
// the problem lines, the moment of the save in every date, the UPDATE
// without the brand, and the register's own list after the console's.
#include "cadastro_fixture.h"

#include "core/uFunString.h"
#include "platform/dataset/widgets/DataBinder.h"
#include "registries/uFabricante_Lacres.h"

#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>

namespace {

// Each test builds its own form through abre; TearDown destroys that form before the base
// fixture's teardown runs.
class FabricanteLacresTest : public CadastroTest {
 protected:
  void TearDown() override {
    form.reset();
    CadastroTest::TearDown();
  }
  void abre() {
    // Every test calls this before touching form, because the form exists only from here on.
    form = std::make_unique<TfFabricante_Lacres>();
    form->show();
  }
  QLineEdit *ed(const char *campo) { return form->Edits.value(QString::fromLatin1(campo)); }
  void digita(const char *campo, const QString &texto) { Digita(ed(campo), texto); }
  // setCurrentIndex alone does not emit activated, so the signal is sent by hand, as a user's
  // choice would send it. An item that is not in the list gives index -1.
  void escolheSituacao(const QString &item) {
    const int i = form->cbSituacao->findText(item);
    form->cbSituacao->setCurrentIndex(i);
    emit form->cbSituacao->activated(i);
  }
  // Fills every field the check looks at with a passing value, starting from btNovo so the dataset
  // is in Insert. Each case can then spoil one field and expect exactly one line in the box.
  void novoValido(const QString &nome = QStringLiteral("LACRAR INDÚSTRIA LTDA")) {
    form->btNovo->click();
    digita("CD_CNPJ", QStringLiteral("29999999000106"));
    digita("CD_IE", QStringLiteral("123456789"));
    digita("NM_EMPRESA", nome);
    digita("DS_ENDERECO", QStringLiteral("RUA DOS LACRES, 5"));
    digita("DS_CIDADE", QStringLiteral("SÃO BENTO"));
    digita("SG_UF", QStringLiteral("SP"));
    digita("CD_CEP", QStringLiteral("13200000"));
    digita("DS_MARCA_LACRE", QStringLiteral("LACRAR"));
    digita("DT_SITUACAO", QStringLiteral("01/01/2015"));
    escolheSituacao(QStringLiteral("ATIVO"));
  }
  // The expected text of the problem box is this fixed header followed by one line per problem.
  QString caixa(const QString &linhas) {
    return QStringLiteral("Favor corrigir ou preencher os campos abaixo: \n\n") + linhas;
  }
  ClientDataSet *ds() const { return dm->cdsFabricantes_Lacre; }
  std::unique_ptr<TfFabricante_Lacres> form;
};

TEST_F(FabricanteLacresTest, ProblemasDoCNPJEDaSituacao) {
  // Each case gives the field to spoil, the value typed into it and the single line the box must
  // then show.
  const struct {
    const char *campo, *valor;
    const char *caixa;
  } casos[] = {
      {"CD_CNPJ", "00000000000000", "Campo CNPJ inválido!\n"},
      {"CD_CNPJ", "11111111111111", "CNPJ inválido!\n"},
      {"CD_CNPJ", "2999999900010X", "Campo CNPJ deve conter somente dígitos!\n"},
      {"SG_UF", "XY", "UF inválida!\n"},
      {"DS_MARCA_LACRE", " ", "DS_MARCA_LACRE\n"},
      // The situation on its own, only once the rest is right.
      {"ID_SITUACAO", "", "Situação não informada!\n"},
  };
  abre();
  for (const auto &c : casos) {
    // Each case starts from a fresh valid record, so earlier cases leave nothing behind.
    novoValido();
    // The situation has no edit in Edits, so it is cleared on the dataset field itself. The binder
    // refresh then makes the combo show the cleared value.
    if (QByteArray(c.campo) == "ID_SITUACAO") {
      ds()->FieldByName(QStringLiteral("ID_SITUACAO"))->Clear();
      form->Binder->refresh();
    } else {
      digita(c.campo, QString::fromLatin1(c.valor));
    }
    form->btConfirmarDados->click();
    EXPECT_EQ(dialogs.lastText(), caixa(QString::fromUtf8(c.caixa))) << c.campo << c.valor;
    // A failed check posts nothing: the record stays in Insert until btCancelar discards it.
    EXPECT_EQ(ds()->State(), DataSetState::Insert);
    form->btCancelar->click();
  }
  // With only a bad CNPJ typed, every other problem is listed in field order. CNPJ and UF get
  // their messages, while the other empty fields appear by name.
  form->btNovo->click();
  digita("CD_CNPJ", QStringLiteral("00000000000000"));
  form->btConfirmarDados->click();
  EXPECT_EQ(dialogs.lastText(), caixa(QStringLiteral("Campo CNPJ inválido!\nCD_IE\nNM_EMPRESA\nDS_ENDERECO\n"
                                                     "DS_CIDADE\nUF inválida!\nCD_CEP\nDS_MARCA_LACRE\n")));
  // No INSERT reaches the server while any problem remains.
  EXPECT_TRUE(Sentencas(QStringLiteral("INSERT")).isEmpty());
}

TEST_F(FabricanteLacresTest, DatasGravadasComOMomentoDoServidorNaInclusaoENaAlteracao) {
  abre();
  // The apostrophe in the name checks that the saved text is quoted correctly; the SELECT below
  // must return it unchanged.
  novoValido(QStringLiteral("FÁBRICA D'OESTE"));
  dialogs.yes(QStringLiteral("Confirma os dados cadastrais deste fabricante de lacres?"));
  form->btConfirmarDados->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Gravação realizada com sucesso!"));
  // The shared FROM/WHERE suffix picks the row just inserted by its CNPJ.
  const QString onde = QStringLiteral(" FROM VAZORO.TBVOK_FABRICANTE_LACRE WHERE CD_CNPJ='29999999000106'");
  const QString data = QStringLiteral("SELECT TO_CHAR(DT_SITUACAO, 'dd/mm/yyyy hh24:mi:ss')") + onde;
  // The typed 01/01/2015 is not what is stored: the row holds the moment the test server reports.
  EXPECT_EQ(Valor(data), QStringLiteral("14/03/2025 10:15:00"));
  EXPECT_EQ(Valor(QStringLiteral("SELECT NM_EMPRESA") + onde), QStringLiteral("FÁBRICA D'OESTE"));
  // The insert leaves FL_ACESSO_INICIAL null, which NVL turns into 'nulo'.
  EXPECT_EQ(Valor(QStringLiteral("SELECT NVL(FL_ACESSO_INICIAL, 'nulo')") + onde), QStringLiteral("nulo"));
  // Back on the new row, browsing.
  EXPECT_EQ(ds()->State(), DataSetState::Browse);
  EXPECT_EQ(ds()->FieldByName(QStringLiteral("CD_CNPJ"))->AsString(), QStringLiteral("29999999000106"));
  // After a save the form shows the grid tab.
  EXPECT_EQ(form->PageControl1->currentWidget(), form->TabGrade);

  // An edit: the brand cannot change, the date is the moment again.
  db.engine().execute(QStringLiteral("UPDATE VAZORO.TBVOK_FABRICANTE_LACRE SET DT_SITUACAO = NULL") +
                      onde.mid(onde.indexOf(QStringLiteral(" WHERE"))));
  ASSERT_TRUE(Localiza(ds(), "CD_CNPJ", QStringLiteral("34567890000130")));
  // On an existing row the brand and the CNPJ cannot be typed into.
  EXPECT_TRUE(ed("DS_MARCA_LACRE")->isReadOnly());
  EXPECT_TRUE(ed("CD_CNPJ")->isReadOnly());
  digita("DT_SITUACAO", QStringLiteral("01/01/2015"));
  digita("DS_BAIRRO", QStringLiteral("NOVO DISTRITO"));
  // yes() with no text answers whichever question comes next.
  dialogs.yes();
  form->btConfirmarDados->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Atualização realizada com sucesso!"));
  const QString atualizacao = Sentencas(QStringLiteral("UPDATE")).value(0);
  EXPECT_FALSE(atualizacao.contains(QStringLiteral("DS_MARCA_LACRE")));
  // The UPDATE is keyed by the CNPJ alone; the double space is part of the expected text.
  EXPECT_TRUE(atualizacao.endsWith(QStringLiteral(" WHERE CD_CNPJ  = '34567890000130'")));
  const QString outro = QStringLiteral(" FROM VAZORO.TBVOK_FABRICANTE_LACRE WHERE CD_CNPJ='34567890000130'");
  EXPECT_EQ(Valor(QStringLiteral("SELECT TO_CHAR(DT_SITUACAO, 'dd/mm/yyyy hh24:mi:ss')") + outro),
            QStringLiteral("14/03/2025 10:15:00"));
  EXPECT_EQ(Valor(QStringLiteral("SELECT DS_BAIRRO") + outro), QStringLiteral("NOVO DISTRITO"));
  // The stored brand keeps its old value, because the UPDATE never names the column.
  EXPECT_EQ(Valor(QStringLiteral("SELECT DS_MARCA_LACRE") + outro), QStringLiteral("SEGURLAC"));
  // The remembered row is current again.
  EXPECT_EQ(ds()->FieldByName(QStringLiteral("CD_CNPJ"))->AsString(), QStringLiteral("34567890000130"));
}

TEST_F(FabricanteLacresTest, BarraDeManutencaoSoParaKovanEFabricanteDeLacres) {
  // Each case gives a profile, a department and whether the maintenance bar must be enabled.
  const struct {
    int perfil;
    const char *departamento;
    bool pode;
  } casos[] = {{2, "KOVAN", true}, {2, " KOVAN ", true}, {2, "ZK", false}, {2, "KOVANX", false}, {4, "", true}};
  for (const auto &c : casos) {
    UsuarioLogado.CodigoPerfil = c.perfil;
    UsuarioLogado.Departamento = QString::fromLatin1(c.departamento);
    // The form is opened after the user is set, so the permission applies to this form.
    abre();
    EXPECT_EQ(form->ToolBar2->isEnabled(), c.pode) << c.departamento;
    // Typing starts no edit for the others.
    digita("DS_BAIRRO", QStringLiteral("OUTRO"));
    EXPECT_EQ(ds()->State() == DataSetState::Edit, c.pode) << c.departamento;
    form->close();
    form.reset();
    // Closing and destroying the form also closes the register's dataset.
    EXPECT_FALSE(ds()->Active());
  }
  // Even the allowed users never confirm here, so no UPDATE is sent in any case.
  EXPECT_TRUE(Sentencas(QStringLiteral("UPDATE")).isEmpty());
}

TEST_F(FabricanteLacresTest, DepoisDaConsultaDoConsoleOCadastroAindaInclui) {
  // The console's C2 leaves the dataset with a joined statement naming DS_SITUACAO.
  LimpaClientDataSet(ds());
  ds()->CommandText = QStringLiteral("SELECT F.SN_ACESSO, F.CD_CNPJ, F.NM_EMPRESA, S.DS_SITUACAO from "
                                     "VAZORO.TBVOK_FABRICANTE_LACRE F left join VAZORO.TBSITUACAO S ON "
                                     "(S.ID_SITUACAO=F.ID_SITUACAO)");
  // The dataset is left open on this foreign statement before the register's form opens.
  ds()->Open();
  abre();
  // After abre, neither of the extra columns from the joined statement is left in the dataset.
  EXPECT_EQ(ds()->FindField(QStringLiteral("DS_SITUACAO")), nullptr);
  EXPECT_EQ(ds()->FindField(QStringLiteral("SN_ACESSO")), nullptr);
  novoValido();
  dialogs.yes();
  form->btConfirmarDados->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Gravação realizada com sucesso!"));
  EXPECT_EQ(Valor(QStringLiteral("SELECT DS_MARCA_LACRE FROM VAZORO.TBVOK_FABRICANTE_LACRE WHERE "
                                 "CD_CNPJ='29999999000106'")),
            QStringLiteral("LACRAR"));
  // A second one with the same CNPJ is refused, and the list read again.
  novoValido();
  dialogs.yes();
  form->btConfirmarDados->click();
  // The duplicate is refused with the generic save error, and the dataset ends in Browse, not
  // Insert.
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Ocorreu um erro ao tentar gravar este registro!"));
  EXPECT_EQ(ds()->State(), DataSetState::Browse);
}

} // namespace
