// The registration-act window through its widgets: the proposed code, the
// four lines of what is missing, old dates emptied, the stored code kept,
// and the statements as they reach the server.
#include "cadastro_fixture.h"

#include "platform/dataset/widgets/DataBinder.h"
#include "platform/ui/StatusLine.h"
#include "registries/uCadastroDeAtosHomologatorios.h"

#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>

namespace {

// The form is built anew for each test by abre. It uses the data module's lists, which are closed
// when it closes, so TearDown destroys it before the base TearDown clears dm.
class AtosTest : public CadastroTest {
 protected:
  void TearDown() override {
    form.reset();
    CadastroTest::TearDown();
  }
  void abre() {
    form = std::make_unique<TfCadastroDeAtosHomologatorios>();
    form->show();
  }
  // The edit is looked up by field name in the form's Edits map; a name with no edit gives null.
  QLineEdit *ed(const char *campo) { return form->Edits.value(QString::fromLatin1(campo)); }
  void digita(const char *campo, const QString &texto) { Digita(ed(campo), texto); }
  // setCurrentIndex does not emit activated, and Qt emits activated only for a user's choice. The
  // signal is emitted by hand so the form reacts as to a pick; a missing item fails the ASSERT,
  // which returns from this helper only.
  void escolhe(QComboBox *lista, const QString &item) {
    const int i = lista->findText(item);
    ASSERT_GE(i, 0) << item.toStdString();
    lista->setCurrentIndex(i);
    emit lista->activated(i);
  }
  // setText alone does not emit textEdited, so the signal is sent by hand. The MFD list is typed
  // into rather than chosen from, and "MFD NOVA" is a value it does not list.
  void digitaNaLista(QComboBox *lista, const QString &texto) {
    lista->lineEdit()->setText(texto);
    emit lista->lineEdit()->textEdited(texto);
  }
  // A new act that passes every check, its code typed.
  void novoValido(const QString &codigo) {
    // Each field below is filled so that btConfirmarDados meets none of the refusals tested in
    // AtoIncompletoListaQuatroLinhasENadaGrava.
    form->btNovo->click();
    digita("CD_ATO_HOMOLOGATORIO", codigo);
    escolhe(form->cbTipo, QStringLiteral("ECF-MR"));
    digita("DT_ATO_HOMOLOGATORIO", QStringLiteral("10/02/2025"));
    escolhe(form->cbMarca, QStringLiteral("PRINTAX"));
    digita("DS_MODELO_ECF", QStringLiteral("PX D'OESTE 5"));
    digita("DS_VERSAO_SOFTWARE_BASICO", QStringLiteral("01.00"));
    digita("CD_FORMATO_NUM_FABRICACAO", QStringLiteral("INDEFINIDO"));
    escolhe(form->cbSituacao, QStringLiteral("ATIVO"));
    digitaNaLista(form->cbMFD, QStringLiteral("MFD NOVA"));
    escolhe(form->cbProtecaoMFD, QStringLiteral("RESINA EPÓXI"));
    escolhe(form->cbProtecaoSB, QStringLiteral("LACRE"));
    digita("QT_LACRES_EXT", QStringLiteral("2"));
    digita("CD_CNI", QStringLiteral("PX0501"));
  }
  ClientDataSet *ds() const { return form->cdsAtosHomologatorios; }
  std::unique_ptr<TfCadastroDeAtosHomologatorios> form;
};

TEST_F(AtosTest, CodigoPropostoSoQuandoOMaiorComecaPorCincoDigitos) {
  abre();
  // The demo's codes begin otherwise: nothing proposed.
  form->btNovo->click();
  // The code box stays empty and writable when nothing is proposed, so the person types the code.
  EXPECT_EQ(ed("CD_ATO_HOMOLOGATORIO")->text(), QString());
  EXPECT_FALSE(ed("CD_ATO_HOMOLOGATORIO")->isReadOnly());
  form->btCancelar->click();
  // The table is left with one row, '00012-3', so that code is the largest; New then proposes
  // 00013-0 from it.
  db.engine().execute(QStringLiteral("DELETE FROM VAZORO.TBATO_HOMOLOGATORIO"));
  db.engine().execute(QStringLiteral(
      "INSERT INTO VAZORO.TBATO_HOMOLOGATORIO (CD_ATO_HOMOLOGATORIO, DS_MARCA_ECF, DS_MODELO_ECF, "
      "DS_VERSAO_SOFTWARE_BASICO, QT_LACRES_EXT, CD_CNI) VALUES ('00012-3', 'PRINTAX', 'X', '1', 1, 'X')"));
  form->btNovo->click();
  EXPECT_EQ(ed("CD_ATO_HOMOLOGATORIO")->text(), QStringLiteral("00013-0"));
  // Starting a new act moves to the maintenance page and turns off New and Close until the insert
  // is confirmed or cancelled.
  EXPECT_EQ(form->PageControl1->currentWidget(), form->TabManutencao);
  EXPECT_FALSE(form->btNovo->isEnabled());
  EXPECT_FALSE(form->btFechar->isEnabled());
}

TEST_F(AtosTest, AtoIncompletoListaQuatroLinhasENadaGrava) {
  abre();
  form->btNovo->click();
  digita("CD_ATO_HOMOLOGATORIO", QStringLiteral("NOVO-1"));
  escolhe(form->cbMarca, QStringLiteral("PRINTAX"));
  digita("DS_MODELO_ECF", QStringLiteral("M"));
  digita("DS_VERSAO_SOFTWARE_BASICO", QStringLiteral("1"));
  digita("QT_LACRES_EXT", QStringLiteral("1"));
  digita("CD_CNI", QStringLiteral("C"));
  escolhe(form->cbSituacao, QStringLiteral("ATIVO"));
  form->btConfirmarDados->click();
  // The four missing items are listed in this order under one header, each on its own line; every
  // line ends with a newline, the last one too.
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Informe ou corrija as informações dos campos abaixo:\n\n"
                                               "Tipo Ato de Registro não informado!\n"
                                               "Formato de Fabricação não informado!\n"
                                               "Proteção SB não informada!\n"
                                               "Proteção MFD não informada!\n"));
  // Required fields by their titles, and a missing situation after the four.
  digita("DS_MODELO_ECF", QString());
  // The situation is cleared on the record itself, and refresh brings the widgets in line before
  // the click. The second refusal then ends with "Situação não informada!" after the four.
  ds()->FieldByName(QStringLiteral("ID_STATUS"))->Clear();
  form->Binder->refresh();
  form->btConfirmarDados->click();
  // An emptied required field is listed by its title alone ("Modelo ECF"), ahead of the fixed
  // messages.
  EXPECT_TRUE(dialogs.lastText().startsWith(
      QStringLiteral("Informe ou corrija as informações dos campos abaixo:\n\nModelo ECF\nTipo Ato")));
  EXPECT_TRUE(dialogs.lastText().endsWith(QStringLiteral("Proteção MFD não informada!\nSituação não informada!\n")));
  // A refused save leaves the record in insert state and sends no INSERT.
  EXPECT_EQ(ds()->State(), DataSetState::Insert);
  EXPECT_TRUE(Sentencas(QStringLiteral("INSERT")).isEmpty());
}

TEST_F(AtosTest, InclusaoComDataAntigaNulaEValorNovoDigitado) {
  abre();
  novoValido(QStringLiteral("099/2025"));
  // 01/01/1900 is typed as an old date, which must reach the table as null; 31/12/2030 must be
  // kept.
  digita("DT_FINAL_CESSACAO", QStringLiteral("01/01/1900"));
  digita("DT_FINAL_AUTORIZACAO", QStringLiteral("31/12/2030"));
  // The first answer is No, so the first click stores nothing and only the question's caption is
  // checked; the Yes queued next lets the second click save.
  dialogs.no(QStringLiteral("Confirma gravação deste Ato de Registro?"));
  form->btConfirmarDados->click();
  EXPECT_EQ(dialogs.captions().last(), QStringLiteral("Inclusão de Ato de Registro"));
  dialogs.yes();
  form->btConfirmarDados->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Ato Homologatório gravado com sucesso!"));
  const QString onde = QStringLiteral(" FROM VAZORO.TBATO_HOMOLOGATORIO WHERE CD_ATO_HOMOLOGATORIO='099/2025'");
  EXPECT_EQ(Valor(QStringLiteral("SELECT NVL(TO_CHAR(DT_FINAL_CESSACAO, 'dd/mm/yyyy'), 'nula')") + onde),
            QStringLiteral("nula"));
  // DATA_FINAL_ATUALIZACAO was never typed and must also be stored as null.
  EXPECT_EQ(Valor(QStringLiteral("SELECT NVL(TO_CHAR(DATA_FINAL_ATUALIZACAO, 'dd/mm/yyyy'), 'nula')") + onde),
            QStringLiteral("nula"));
  EXPECT_EQ(Valor(QStringLiteral("SELECT TO_CHAR(DT_FINAL_AUTORIZACAO, 'dd/mm/yyyy')") + onde),
            QStringLiteral("31/12/2030"));
  // The apostrophe in the model name is stored as typed, so the INSERT must quote it correctly.
  EXPECT_EQ(Valor(QStringLiteral("SELECT DS_MODELO_ECF") + onde), QStringLiteral("PX D'OESTE 5"));
  EXPECT_EQ(Valor(QStringLiteral("SELECT DS_MFD") + onde), QStringLiteral("MFD NOVA"));
  EXPECT_EQ(Valor(QStringLiteral("SELECT TP_ATO_HOMOLOGATORIO") + onde), QStringLiteral("ECF-MR"));
  // The situation chosen as ATIVO is stored as 1.
  EXPECT_EQ(Valor(QStringLiteral("SELECT ID_STATUS") + onde), QStringLiteral("1"));
  // Listed; the stored code is read-only.
  EXPECT_EQ(ds()->State(), DataSetState::Browse);
  ASSERT_TRUE(Localiza(ds(), "CD_ATO_HOMOLOGATORIO", QStringLiteral("099/2025")));
  EXPECT_TRUE(ed("CD_ATO_HOMOLOGATORIO")->isReadOnly());
  EXPECT_TRUE(form->btNovo->isEnabled());
}

TEST_F(AtosTest, AlteracaoPeloCodigoLidoVoltaAoRegistro) {
  abre();
  ASSERT_TRUE(Localiza(ds(), "CD_ATO_HOMOLOGATORIO", QStringLiteral("015/2014")));
  EXPECT_TRUE(ed("CD_ATO_HOMOLOGATORIO")->isReadOnly());
  EXPECT_EQ(form->cbTipo->currentText(), QStringLiteral("ECF-PDV"));
  EXPECT_EQ(form->cbSituacao->currentText(), QStringLiteral("ATIVO"));
  digita("DS_MODELO_ECF", QStringLiteral("PX-PDV 11"));
  // A date of 1899 is emptied like 1900; the UPDATE at 403 sends it as null.
  digita("DT_ATO_HOMOLOGATORIO", QStringLiteral("01/01/1899"));
  dialogs.yes(QStringLiteral("Confirma alteração deste Ato de Registro?"));
  form->btConfirmarDados->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Ato Homologatório atualizado com sucesso!"));
  const QStringList atualizacoes = Sentencas(QStringLiteral("UPDATE"));
  ASSERT_EQ(atualizacoes.size(), 1);
  EXPECT_TRUE(atualizacoes[0].startsWith(QStringLiteral(
      "UPDATE VAZORO.TBATO_HOMOLOGATORIO SET DT_ATO_HOMOLOGATORIO=null,TP_ATO_HOMOLOGATORIO='ECF-PDV',")));
  // The WHERE uses the code read from the record, and the code cannot be edited in browse state.
  EXPECT_TRUE(atualizacoes[0].endsWith(QStringLiteral(" WHERE CD_ATO_HOMOLOGATORIO= '015/2014'")));
  EXPECT_EQ(ds()->FieldByName(QStringLiteral("CD_ATO_HOMOLOGATORIO"))->AsString(), QStringLiteral("015/2014"));
  EXPECT_EQ(ds()->FieldByName(QStringLiteral("DS_MODELO_ECF"))->AsString(), QStringLiteral("PX-PDV 11"));
  // A refused insert keeps what was typed.
  novoValido(QStringLiteral("015/2014"));
  dialogs.yes();
  form->btConfirmarDados->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Erro ao tentar gravar os dados da tabela de Atos de Registro"));
  EXPECT_EQ(ds()->State(), DataSetState::Insert);
  EXPECT_EQ(ed("DS_MODELO_ECF")->text(), QStringLiteral("PX D'OESTE 5"));
}

TEST_F(AtosTest, ListasAbertasComAJanelaEFechadasAoFechar) {
  abre();
  EXPECT_EQ(ds()->FieldByName(QStringLiteral("DT_FINAL_AUTORIZACAO"))->DisplayName(),
            QStringLiteral("Data Fim Autorização"));
  // The five kinds first, then the lists' own values.
  EXPECT_EQ(form->cbTipo->itemText(0), QStringLiteral("ECF-IF"));
  // The five act kinds are listed first, so ECF-IF is item 0 and the list has five entries.
  EXPECT_EQ(form->cbTipo->count(), 5);
  EXPECT_GE(form->cbProtecaoMFD->findText(QStringLiteral("LACRE DE PAPEL")), 0);
  EXPECT_TRUE(dm->cdsTipos_MFD->Active());
  form->close();
  // Closing the form closes each shared list of the data module that it opened.
  for (ClientDataSet *l :
       {dm->cdsMarcas, dm->cdsSituacoes, dm->cdsTipos_ECF, dm->cdsTipos_MFD, dm->cdsProtecao_MFD, dm->cdsProtecao_SB})
    EXPECT_FALSE(l->Active()) << l->objectName().toStdString();
  // Closing leaves no text on the status line.
  EXPECT_EQ(form->stMensagens->text(), QString());
}

} // namespace
