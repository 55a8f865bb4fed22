// The ECF manufacturer register through its widgets: the problem lines in
// the fields' order, the prefix list, the statements as they reach the server
// (the whole address inserted, sixty characters updated) and the list after
// a save.
#include "cadastro_fixture.h"

#include "core/uFunString.h"
#include "platform/dataset/widgets/DataBinder.h"
#include "registries/uFabricante.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

namespace {

class FabricanteTest : public CadastroTest {
 protected:
  // The form is destroyed before the base fixture tears down, so it never outlives what
  // CadastroTest set up.
  void TearDown() override {
    form.reset();
    CadastroTest::TearDown();
  }
  void abre() {
    form = std::make_unique<TfFabricante>();
    form->show();
  }
  QLineEdit *ed(const char *campo) { return form->Edits.value(QString::fromLatin1(campo)); }
  void digita(const char *campo, const QString &texto) { Digita(ed(campo), texto); }
  // A missing item fails the assertion, but an ASSERT in a void helper only returns from the
  // helper, so the caller goes on.
  void escolhe(QComboBox *lista, const QString &item) {
    const int i = lista->findText(item);
    ASSERT_GE(i, 0) << item.toStdString();
    lista->setCurrentIndex(i);
    emit lista->activated(i);
  }
  // A new manufacturer that passes every check.
  void novoValido(const QString &nome = QStringLiteral("NOVA IMPRESSORAS FISCAIS LTDA")) {
    form->btNovo->click();
    digita("CD_CNPJ", QStringLiteral("29999999000106"));
    digita("CD_IE_QZ", QStringLiteral("2003999999920"));
    digita("NM_EMPRESA", nome);
    digita("DS_ENDERECO", QStringLiteral("RUA DAS MÁQUINAS, 10"));
    digita("DS_CIDADE", QStringLiteral("VILA NOVA"));
    digita("DS_UF", QStringLiteral("QZ"));
    digita("CD_CEP", QStringLiteral("70000000"));
    digita("DT_SITUACAO", QStringLiteral("01/02/2025"));
    escolhe(form->cbSituacao, QStringLiteral("ATIVO"));
    // A prefix is chosen, since a missing prefix is one of the box's lines.
    escolhe(form->cbPrefixo, QStringLiteral("BE=BEMATECH"));
  }
  // Builds the expected box: header, blank line, then each line followed by its own newline, so
  // {"A","B"} ends in "A\nB\n".
  QString caixa(const QStringList &linhas) {
    QString r = QStringLiteral("Favor corrigir ou preencher os campos abaixo: \n\n");
    for (const QString &l : linhas)
      r += l + u'\n';
    return r;
  }
  ClientDataSet *ds() const { return dm->cdsFabricante; }
  std::unique_ptr<TfFabricante> form;
};

TEST_F(FabricanteTest, CadaProblemaNaCaixaNaOrdemDosCampos) {
  const struct {
    const char *campo, *valor; // "ID_SITUACAO": no situation chosen
    QStringList linhas;
  } casos[] = {
      {"CD_CNPJ", "29999999000107", {QStringLiteral("CNPJ inválido!")}},
      {"CD_CNPJ", "2999999900010A", {QStringLiteral("Campo CNPJ deve conter somente dígitos!")}},
      {"CD_IE_QZ", "200399999992X", {QStringLiteral("Campo IE deve conter somente dígitos!")}},
      {"CD_IE_QZ", "2003999999921", {QStringLiteral("IE inválida!")}},
      {"NM_EMPRESA", "   ", {QStringLiteral("Usuário")}},
      {"CD_CEP", "70.000-00", {QStringLiteral("CEP deve conter somente dígitos!")}},
      {"DS_UF", "XY", {QStringLiteral("UF inválida!")}},
      {"DT_SITUACAO", "", {QStringLiteral("Data da <Situação> não informada!")}},
      // Optional on the server: said once, at the postcode.
      {"ID_SITUACAO", "", {QStringLiteral("Situação não informada!")}},
  };
  abre();
  for (const auto &c : casos) {
    novoValido();
    // A situation cannot be emptied by typing, so the field is cleared and refresh brings the
    // widgets in line before Confirm.
    if (QByteArray(c.campo) == "ID_SITUACAO") {
      ds()->FieldByName(QStringLiteral("ID_SITUACAO"))->Clear();
      form->Binder->refresh();
    } else {
      digita(c.campo, QString::fromLatin1(c.valor));
    }
    form->btConfirmarDados->click();
    EXPECT_EQ(dialogs.lastText(), caixa(c.linhas)) << c.campo << ": " << dialogs.lastText().toStdString();
    EXPECT_EQ(ds()->State(), DataSetState::Insert);
    form->btCancelar->click();
  }
  // Everything wrong at once: one box, in the fields' order.
  form->btNovo->click();
  digita("CD_CNPJ", QStringLiteral("1"));
  digita("CD_CEP", QStringLiteral("ABC"));
  form->btConfirmarDados->click();
  EXPECT_EQ(dialogs.lastText(),
            caixa({QStringLiteral("CNPJ inválido!"), QStringLiteral("IE inválida!"), QStringLiteral("Usuário"),
                   QStringLiteral("CEP deve conter somente dígitos!"), QStringLiteral("Situação não informada!"),
                   QStringLiteral("UF inválida!"), QStringLiteral("Data da <Situação> não informada!"),
                   QStringLiteral("Prefixo Fabricante")}));
  // The missing prefix is named by its label, never by its column name.
  EXPECT_FALSE(dialogs.lastText().contains(QStringLiteral("CD_PREFIXO_FAB")));
  EXPECT_TRUE(Sentencas(QStringLiteral("INSERT")).isEmpty());
}

TEST_F(FabricanteTest, InclusaoGravaEnderecoInteiroEPrefixoDoItemEListaONovo) {
  abre();
  // A lower-case name with an apostrophe is stored upper-cased with the apostrophe intact.
  novoValido(QStringLiteral("fábrica d'oeste"));
  const QString endereco =
      QString(QStringLiteral("AVENIDA DAS INDÚSTRIAS DE EQUIPAMENTOS FISCAIS, QUADRA 12, LOTE 7, SALA "))
          .leftJustified(75, u'9');
  ASSERT_EQ(endereco.size(), 75);
  digita("DS_ENDERECO", endereco);
  // Choosing the item stores only its leading code "ST", while the combo keeps showing the whole
  // item.
  escolhe(form->cbPrefixo, QStringLiteral("ST-STRATEMA"));
  EXPECT_EQ(form->cbPrefixo->currentText(), QStringLiteral("ST-STRATEMA"));
  dialogs.no(QStringLiteral("Confirma os dados cadastrais desta empresa fabricante de ECF?"));
  form->btConfirmarDados->click();
  EXPECT_EQ(ds()->State(), DataSetState::Insert);
  dialogs.yes();
  form->btConfirmarDados->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Dados gravados com sucesso!"));
  const QString onde = QStringLiteral(" FROM VAZORO.TBVOK_FABRICANTE WHERE CD_CNPJ='29999999000106'");
  EXPECT_EQ(Valor(QStringLiteral("SELECT NM_EMPRESA") + onde), QStringLiteral("FÁBRICA D'OESTE"));
  // The insert stores all 75 characters of the address.
  EXPECT_EQ(Valor(QStringLiteral("SELECT DS_ENDERECO") + onde), endereco);
  EXPECT_EQ(Valor(QStringLiteral("SELECT CD_PREFIXO_FAB") + onde), QStringLiteral("ST"));
  // NVL shows that FL_ACESSO_INICIAL stays null on insert.
  EXPECT_EQ(Valor(QStringLiteral("SELECT NVL(FL_ACESSO_INICIAL, 'nulo')") + onde), QStringLiteral("nulo"));
  const QString insercao = Sentencas(QStringLiteral("INSERT")).value(0);
  // The insert names neither the password column nor the list's DS_SITUACAO.
  EXPECT_FALSE(insercao.contains(QStringLiteral("SN_ACESSO")));
  EXPECT_FALSE(insercao.contains(QStringLiteral("DS_SITUACAO")));
  // Listed, and nothing left to confirm a second time.
  EXPECT_EQ(ds()->State(), DataSetState::Browse);
  EXPECT_TRUE(Localiza(ds(), "CD_CNPJ", QStringLiteral("29999999000106")));
  // After the save nothing is left to confirm, the CNPJ locks again and the list tab is shown.
  EXPECT_FALSE(form->btConfirmarDados->isEnabled());
  EXPECT_TRUE(ed("CD_CNPJ")->isReadOnly());
  EXPECT_EQ(form->PageControl1->currentWidget(), form->TabGrade);
  EXPECT_EQ(form->cbPrefixo->currentText(), QStringLiteral("ST-STRATEMA"));
}

TEST_F(FabricanteTest, AlteracaoCortaEnderecoEMantemPrefixoForaDaLista) {
  abre();
  ASSERT_TRUE(Localiza(ds(), "CD_CNPJ", QStringLiteral("12345678000195")));
  // The demo's "FT" is no item: shown as it is.
  EXPECT_EQ(form->cbPrefixo->currentText(), QStringLiteral("FT"));
  // Both keys stay locked while editing an existing manufacturer.
  EXPECT_TRUE(ed("CD_CNPJ")->isReadOnly());
  EXPECT_TRUE(ed("CD_IE_QZ")->isReadOnly());
  const QString endereco = QString(QStringLiteral("RODOVIA QZ-010, KM 4, GALPÃO ")).leftJustified(75, u'X');
  digita("DS_ENDERECO", endereco);
  digita("NM_CONTATO", QStringLiteral("JOANA D'ARC"));
  EXPECT_EQ(ds()->State(), DataSetState::Edit);
  dialogs.yes();
  form->btConfirmarDados->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Registro atualizados com sucesso"));
  const QStringList atualizacoes = Sentencas(QStringLiteral("UPDATE"));
  ASSERT_EQ(atualizacoes.size(), 1);
  // The update is keyed by the CNPJ read from the record.
  EXPECT_TRUE(atualizacoes[0].endsWith(QStringLiteral(" WHERE CD_CNPJ  = '12345678000195'")))
      << atualizacoes[0].toStdString();
  EXPECT_FALSE(atualizacoes[0].contains(QStringLiteral("SN_ACESSO")));
  // The WHERE writes "CD_CNPJ  =" with two spaces, so this single-space search only matches a CNPJ
  // assignment in the SET list.
  EXPECT_FALSE(atualizacoes[0].contains(QStringLiteral("CD_CNPJ =")));
  const QString onde = QStringLiteral(" FROM VAZORO.TBVOK_FABRICANTE WHERE CD_CNPJ='12345678000195'");
  // Unlike the insert, the update stores only the first 60 of the 75 characters.
  EXPECT_EQ(Valor(QStringLiteral("SELECT DS_ENDERECO") + onde), endereco.left(60));
  EXPECT_EQ(Valor(QStringLiteral("SELECT CD_PREFIXO_FAB") + onde), QStringLiteral("FT"));
  EXPECT_EQ(Valor(QStringLiteral("SELECT NM_CONTATO") + onde), QStringLiteral("JOANA D'ARC"));
  // The access columns are the login's.
  EXPECT_EQ(Valor(QStringLiteral("SELECT FL_ACESSO_INICIAL") + onde), QStringLiteral("X"));
  EXPECT_EQ(ds()->State(), DataSetState::Browse);
}

TEST_F(FabricanteTest, AtivacaoLeSuaPropriaListaSemASenha) {
  // The console's list of manufacturers leaves the shared dataset open with its own statement.
  LimpaClientDataSet(ds());
  ds()->CommandText = QStringLiteral("SELECT F.FL_ACESSO_INICIAL, F.SN_ACESSO, F.CD_CNPJ, F.NM_EMPRESA "
                                     "from VAZORO.TBVOK_FABRICANTE F ORDER BY F.NM_EMPRESA");
  ds()->Open();
  ASSERT_NE(ds()->FindField(QStringLiteral("SN_ACESSO")), nullptr);
  abre();
  // Opening the form replaces that statement: the password column is gone and the list's
  // DS_SITUACAO is present.
  EXPECT_EQ(ds()->FindField(QStringLiteral("SN_ACESSO")), nullptr);
  ASSERT_NE(ds()->FindField(QStringLiteral("DS_SITUACAO")), nullptr);
  EXPECT_TRUE(form->btFecharFormulario->isEnabled());
  EXPECT_EQ(form->PageControl1->currentWidget(), form->TabGrade);
  EXPECT_EQ(ds()->RecordCount(), 2);
  // The Enter key goes on to the next field.
  form->PageControl1->setCurrentWidget(form->TabManutencao);
  // Without an active window, setFocus does not make the edit Qt's focus widget, so the key press
  // would not start from it.
  QApplication::setActiveWindow(form.get());
  ed("NM_EMPRESA")->setFocus();
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(ed("NM_EMPRESA"), &enter);
  EXPECT_EQ(QApplication::focusWidget(), ed("DS_ENDERECO"));
  // Closing drops what was half typed.
  digita("DS_BAIRRO", QStringLiteral("OUTRO"));
  // Closing cancels the half-typed edit: the dataset returns to Browse and no UPDATE is sent.
  form->btFecharFormulario->click();
  EXPECT_EQ(ds()->State(), DataSetState::Browse);
  EXPECT_TRUE(Sentencas(QStringLiteral("UPDATE")).isEmpty());
}

TEST_F(FabricanteTest, NomeEUfEmMaiusculas) {
  abre();
  form->btNovo->click();
  digita("NM_EMPRESA", QStringLiteral("impressoras ltda"));
  digita("DS_UF", QStringLiteral("qz"));
  // updateRecord writes the widgets' values into the dataset so the fields can be read.
  form->Binder->updateRecord();
  EXPECT_EQ(ds()->FieldByName(QStringLiteral("NM_EMPRESA"))->AsString(), QStringLiteral("IMPRESSORAS LTDA"));
  // Trimmed, so padding in the stored UF does not count.
  EXPECT_EQ(ds()->FieldByName(QStringLiteral("DS_UF"))->AsString().trimmed(), QStringLiteral("QZ"));
  // The prefix combo offers 21 items.
  EXPECT_EQ(form->cbPrefixo->count(), 21);
}

} // namespace

namespace {

// The demo as the demo script sends it: every statement of appserver/demo
// in order; then what the manufacturer, brand and act registers show.
TEST(DemoDosFabricantes, CarregaECobreOsCasosDosCadastros) {
  TestDb db;
  const QDir demo(sourcePath(QStringLiteral("appserver/demo")));
  // The files run in name order, so a row can name rows from an earlier file.
  for (const QString &nome : demo.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
    QFile f(demo.filePath(nome));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList linhas;
    for (const QString &l : QString::fromUtf8(f.readAll()).split(u'\n'))
      if (!l.startsWith(QStringLiteral("--")))
        linhas << l;
    // A statement ends at a ';' followed only by blanks and a newline; the newline appended below
    // lets the last statement split off too.
    static const QRegularExpression fim(QStringLiteral(";[ \\t]*\\n"));
    static const QRegularExpression destes(
        QStringLiteral("TBVOK_FABRICANTE|TBMARCA_ECF|TBATO_HOMOLOGATORIO"));
    for (const QString &s : (linhas.join(u'\n') + u'\n').split(fim)) {
      if (s.trimmed().isEmpty())
        continue;
      // The script goes on past a refused statement; these registers' rows must all get in.
      try {
        db.engine().execute(s);
      } catch (const std::exception &e) {
        EXPECT_FALSE(s.contains(destes)) << nome.toStdString() << ": " << e.what();
      }
    }
  }
  // Collects the first column of each row as text.
  const auto valores = [&](const char *sql) {
    QStringList r;
    for (const auto &linha : db.engine().query(QString::fromUtf8(sql)).rows)
      r << linha[0].toString();
    return r;
  };
  const QStringList prefixos = valores("SELECT CD_PREFIXO_FAB FROM VAZORO.TBVOK_FABRICANTE");
  EXPECT_TRUE(prefixos.contains(QStringLiteral("ST")));
  EXPECT_TRUE(prefixos.contains(QStringLiteral("FT")));
  int listados = 0;
  // Counts demo prefixes other than "ST" that begin some item of the list, so at least one stored
  // prefix matches a list item.
  for (const QString &p : prefixos)
    for (const QString &item : TfFabricante::Prefixos())
      listados += item.startsWith(p) && p != QLatin1String("ST");
  EXPECT_GE(listados, 1);
  // The demo seals cover situations 1 and 2.
  EXPECT_EQ(valores("SELECT DISTINCT ID_SITUACAO FROM VAZORO.TBVOK_FABRICANTE_LACRE ORDER BY ID_SITUACAO"),
            (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
  // At least one brand has a CNPJ that no manufacturer holds.
  EXPECT_FALSE(valores("SELECT ID_MARCA_ECF FROM VAZORO.TBMARCA_ECF M WHERE NOT EXISTS (SELECT 1 FROM "
                       "VAZORO.TBVOK_FABRICANTE F WHERE F.CD_CNPJ=M.CD_CNPJ)")
                   .isEmpty());
  EXPECT_EQ(valores("SELECT DISTINCT TP_ATO_HOMOLOGATORIO FROM VAZORO.TBATO_HOMOLOGATORIO ORDER BY 1"),
            (QStringList{QStringLiteral("ECF-IF"), QStringLiteral("ECF-MFB"), QStringLiteral("ECF-MR"),
                         QStringLiteral("ECF-PDV"), QStringLiteral("UAP")}));
  // The acts include an undefined numbering format and an act with an end-of-cessation date.
  EXPECT_FALSE(valores("SELECT 1 FROM VAZORO.TBATO_HOMOLOGATORIO WHERE CD_FORMATO_NUM_FABRICACAO='INDEFINIDO'").isEmpty());
  EXPECT_FALSE(valores("SELECT 1 FROM VAZORO.TBATO_HOMOLOGATORIO WHERE DT_FINAL_CESSACAO IS NOT NULL").isEmpty());
}

} // namespace
