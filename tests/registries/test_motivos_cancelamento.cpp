// The cancellation reason of an authorization and the list of reasons, through
// the window's widgets; and the criterion dialog's refusal and memory.
#include "cadastro_fixture.h"

#include "platform/dataset/widgets/DataBinder.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/ui/Dialogs.h"
#include "registries/uCadastroMotivoCancelamentoECF.h"
#include "registries/uRetornaCriterioDePesquisa.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest/QTest>

namespace {

// A new reason window is built in SetUp for every test and destroyed in TearDown.
class MotivosTest : public CadastroTest {
 protected:
  void SetUp() override {
    CadastroTest::SetUp();
    form = std::make_unique<TfCadastroMotivoCancelamentoECF>();
  }
  void TearDown() override {
    form.reset();
    CadastroTest::TearDown();
  }
  // The authorization is set before hide and show, so the window's show handling runs again for it
  // even when already visible.
  void mostra(int ano, int numero) {
    form->AnoAutorizacao = ano;
    form->NumProcessamento = numero;
    form->hide();
    form->show();
  }
  // The ASSERT returns only from this helper when the text is not offered. The signal is emitted
  // because `setCurrentIndex` alone does not emit `activated`.
  void escolheMotivo(const QString &texto) {
    const int i = form->cbMotivo->findText(texto);
    ASSERT_GE(i, 0) << texto.toStdString();
    form->cbMotivo->setCurrentIndex(i);
    emit form->cbMotivo->activated(i);
  }
  // Joins code and justification with '/', so "2/" is code 2 with an empty justification.
  QString motivoGravado(int ano, int numero) {
    return Valor(QStringLiteral("SELECT CD_MOTIVO || '/' || DS_JUSTIFICATIVA FROM "
                                "VAZORO.TBVOKCANCELAMENTO_ECF_MOTIVO WHERE NR_ANO_AUTORIZACAO=%1 AND "
                                "NR_PROCESSAMENTO=%2")
                     .arg(ano)
                     .arg(numero));
  }
  std::unique_ptr<TfCadastroMotivoCancelamentoECF> form;
};

TEST_F(MotivosTest, SemMotivoIncluiDepoisAltera) {
  mostra(2024, 17);
  ClientDataSet *d = form->cdsMotivosCancelamento;
  // Authorization 2024/17 has no stored reason, so the window opens a record being inserted, with
  // the year and number filled and the year locked.
  EXPECT_EQ(d->State(), DataSetState::Insert);
  EXPECT_EQ(form->edAno->text(), QStringLiteral("2024"));
  EXPECT_EQ(form->edProcessamento->text(), QStringLiteral("17"));
  EXPECT_FALSE(form->edAno->isEnabled());
  escolheMotivo(QStringLiteral("AUTORIZAÇÃO EMITIDA POR ENGANO"));
  dialogs.yes(QStringLiteral("Confirma os dados desta <Autorização de Uso de ECF>?"));
  form->btConfirmar->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Dados do Motivo de cancelamento do ECF gravados com sucesso!"));
  EXPECT_EQ(motivoGravado(2024, 17), QStringLiteral("2/"));
  // Stored and shown in browsing state: nothing left to confirm or cancel.
  EXPECT_EQ(d->State(), DataSetState::Browse);
  EXPECT_FALSE(form->btConfirmar->isEnabled());
  EXPECT_FALSE(form->btCancelar->isEnabled());

  // Shown again for the same authorization: the stored row, edited.
  rec->statements.clear();
  // The second showing finds the row just stored and opens it in Edit with its reason selected.
  mostra(2024, 17);
  EXPECT_EQ(d->State(), DataSetState::Edit);
  EXPECT_EQ(form->cbMotivo->currentText(), QStringLiteral("AUTORIZAÇÃO EMITIDA POR ENGANO"));
  escolheMotivo(QStringLiteral("DUPLICIDADE DE AUTORIZAÇÃO"));
  form->edJustificativa->setPlainText(QStringLiteral("AUTORIZAÇÃO EM DOBRO D'ÁGUA"));
  dialogs.yes();
  form->btConfirmar->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Dados do Motivo de cancelamento do ECF atualizados com sucesso!"));
  // The chosen reason is stored as code 4, and the apostrophe in the justification is sent
  // doubled.
  EXPECT_EQ(Sentencas(QStringLiteral("UPDATE")),
            QStringList{QStringLiteral("UPDATE VAZORO.TBVOKCANCELAMENTO_ECF_MOTIVO SET CD_MOTIVO=4,"
                                       "DS_JUSTIFICATIVA='AUTORIZAÇÃO EM DOBRO D''ÁGUA' WHERE  "
                                       "NR_ANO_AUTORIZACAO=2024 AND  NR_PROCESSAMENTO=17")});
  EXPECT_EQ(motivoGravado(2024, 17), QStringLiteral("4/AUTORIZAÇÃO EM DOBRO D'ÁGUA"));
}

// Confirming with no reason chosen lists the code field, sends nothing and keeps the record in
// Insert.
TEST_F(MotivosTest, SemCodigoNaCaixaDeProblemas) {
  mostra(2023, 5);
  form->btConfirmar->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Favor corrigir ou preencher os campos abaixo: \n\nCód.Motivo\n"));
  EXPECT_TRUE(Sentencas(QStringLiteral("INSERT")).isEmpty());
  EXPECT_EQ(form->cdsMotivosCancelamento->State(), DataSetState::Insert);
}

// The reason table is edited through its dataset's fields, not its widgets. Each refused case is
// cancelled before the next Novo.
TEST_F(MotivosTest, TabelaDeMotivos) {
  mostra(2023, 5);
  ClientDataSet *t = form->cdsTabMotivos;
  const struct {
    const char *codigo, *texto;
    const char *esperado; // the box's text
  } casos[] = {
      {"7", "", "Favor corrigir ou preencher os campos abaixo: \n\nMotivo\n"},
      {"", "SEM CÓDIGO", "Favor corrigir ou preencher os campos abaixo: \n\nCód.Motivo\n"},
      {"7", "ECF FURTADO", "Dados do Motivo de cancelamento do ECF gravados com sucesso!"},
  };
  for (const auto &c : casos) {
    form->btNovoMotivo->click();
    // An empty code or text leaves that field unset, so its absence is what the box reports.
    if (*c.codigo)
      t->FieldByName(QStringLiteral("CD_MOTIVO"))->setAsString(QString::fromLatin1(c.codigo));
    if (*c.texto)
      t->FieldByName(QStringLiteral("DS_MOTIVO"))->setAsString(QString::fromUtf8(c.texto));
    // Only the case expected to save is answered Yes to the confirmation; the refusals ask
    // nothing.
    if (QByteArray(c.esperado).startsWith("Dados"))
      dialogs.yes(QStringLiteral("Confirma os dados deste <Motivo de Cancelamento>?"));
    form->btConfirmarMotivo->click();
    EXPECT_EQ(dialogs.lastText(), QString::fromUtf8(c.esperado)) << c.codigo << c.texto;
    // A refused row stays in Insert and is cancelled; after the save the table is browsing and
    // needs no cancel.
    if (t->State() == DataSetState::Insert)
      form->btCancelarMotivo->click();
  }
  EXPECT_EQ(Valor(QStringLiteral("SELECT DS_MOTIVO FROM VAZORO.TBVOKECF_MOTIVO_CANCELAMENTO WHERE CD_MOTIVO=7")),
            QStringLiteral("ECF FURTADO"));
  // The new reason is offered on the reason page.
  EXPECT_GE(form->cbMotivo->findText(QStringLiteral("ECF FURTADO")), 0);

  // A code already used: the failure, and the row kept as typed.
  form->btNovoMotivo->click();
  // Code 2 is already used, so the save fails with the fixture's save-failure text and keeps the
  // typed row in Insert.
  t->FieldByName(QStringLiteral("CD_MOTIVO"))->setAsString(QStringLiteral("2"));
  t->FieldByName(QStringLiteral("DS_MOTIVO"))->setAsString(QStringLiteral("REPETIDO"));
  dialogs.yes();
  form->btConfirmarMotivo->click();
  EXPECT_EQ(dialogs.lastText(), FalhaDeGravacao());
  EXPECT_EQ(t->State(), DataSetState::Insert);
  EXPECT_EQ(t->FieldByName(QStringLiteral("DS_MOTIVO"))->AsString(), QStringLiteral("REPETIDO"));
  form->btCancelarMotivo->click();

  // A stored reason: its code stays, its text changes, keyed by the code read.
  ASSERT_TRUE(Localiza(t, "CD_MOTIVO", QStringLiteral("3")));
  // Called directly so the controls match the row just located, which makes a stored code
  // read-only.
  form->AtualizaControles();
  EXPECT_TRUE(t->FieldByName(QStringLiteral("CD_MOTIVO"))->ReadOnly);
  t->Edit();
  t->FieldByName(QStringLiteral("DS_MOTIVO"))->setAsString(QStringLiteral("NUNCA INSTALADO"));
  // Earlier statements are cleared so that only this save's UPDATE is compared.
  rec->statements.clear();
  dialogs.yes();
  form->btConfirmarMotivo->click();
  EXPECT_EQ(Sentencas(QStringLiteral("UPDATE")),
            QStringList{QStringLiteral(
                "UPDATE VAZORO.TBVOKECF_MOTIVO_CANCELAMENTO SET DS_MOTIVO='NUNCA INSTALADO' WHERE CD_MOTIVO=3")});
}

// Types a new reason into the grid by keys only and checks that leaving the last cell does not
// post the row.
TEST_F(MotivosTest, MotivoDigitadoNaGradeSoSaiDaEdicaoPeloConfirmar) {
  mostra(2023, 5);
  ClientDataSet *t = form->cdsTabMotivos;
  form->PageControl1->setCurrentWidget(form->TabTabela);
  form->activateWindow();
  QApplication::setActiveWindow(form.get());
  form->btNovoMotivo->click();
  form->DBGrid1->setFocus();
  // The grid's current cell is set to the new row's first column, so the first keys fill the code.
  form->DBGrid1->setCurrentIndex(form->dsTabMotivos->index(form->dsTabMotivos->currentRow(), 0));
  // Code 9, Tab, a text, Tab: each key to the widget with the focus.
  const auto tecla = [&](int k) {
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form->DBGrid1, Qt::Key(k));
  };
  tecla(Qt::Key_9);
  tecla(Qt::Key_Tab);
  // `toLatin1` gives the character overload of `keyClick`, which suits this ASCII text.
  for (const QChar ch : QStringLiteral("LACRE ROMPIDO"))
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form->DBGrid1, ch.toLatin1());
  tecla(Qt::Key_Tab);
  // Still the row being typed, nothing stored yet, "&Confirmar" on offer.
  EXPECT_EQ(t->State(), DataSetState::Insert);
  EXPECT_TRUE(form->btConfirmarMotivo->isEnabled());
  EXPECT_FALSE(form->btNovoMotivo->isEnabled());
  EXPECT_EQ(t->FieldByName(QStringLiteral("CD_MOTIVO"))->AsString(), QStringLiteral("9"));
  EXPECT_EQ(t->FieldByName(QStringLiteral("DS_MOTIVO"))->AsString(), QStringLiteral("LACRE ROMPIDO"));
  EXPECT_TRUE(Sentencas(QStringLiteral("INSERT")).isEmpty());

  dialogs.yes(QStringLiteral("Confirma os dados deste <Motivo de Cancelamento>?"));
  form->btConfirmarMotivo->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Dados do Motivo de cancelamento do ECF gravados com sucesso!"));
  EXPECT_EQ(Valor(QStringLiteral("SELECT DS_MOTIVO FROM VAZORO.TBVOKECF_MOTIVO_CANCELAMENTO WHERE CD_MOTIVO=9")),
            QStringLiteral("LACRE ROMPIDO"));
  EXPECT_EQ(t->State(), DataSetState::Browse);
  EXPECT_TRUE(Localiza(t, "CD_MOTIVO", QStringLiteral("9")));
}

// The window takes 70% of the available width and 80% of the height, at least 900 by 700. For
// example, an available width of 1024 gives int(716.8) = 716, so the width is 900.
TEST_F(MotivosTest, JanelaA70Por80PorCentoDaTela) {
  mostra(2023, 5);
  const QRect tela = form->screen()->availableGeometry();
  EXPECT_EQ(form->width(), qMax(900, int(tela.width() * 0.7)));
  EXPECT_EQ(form->height(), qMax(700, int(tela.height() * 0.8)));
}

// --- the criterion dialog ----------------------------------------------------------------------

TEST_F(CadastroTest, CriterioObrigatorioELembrado) {
  TfRetornaCriterioDePesquisa dlg;
  // An index of -1 means no criterion chosen; OK then shows a message and keeps the dialog open.
  EXPECT_EQ(dlg.ItemIndex(), -1);
  dlg.show();
  dlg.btOK->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Critério não selecionado!"));
  EXPECT_TRUE(dlg.isVisible());
  // The criterion is picked by its button id in the `Criterios` group, 2 here.
  dlg.Criterios->button(2)->click();
  dlg.btOK->click();
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
  // Offered again next time.
  dlg.show();
  // Shown again, the dialog still has criterion 2 chosen.
  EXPECT_EQ(dlg.ItemIndex(), 2);
  dlg.btCancelar->click();
  EXPECT_EQ(dlg.result(), int(QDialog::Rejected));
}

// Its caption whole in the title bar, and Esc answers its "Cancelar": the
// choice made stays, the dialog closes cancelled.
TEST_F(CadastroTest, CriterioComTituloInteiroEEscQueCancela) {
  TfRetornaCriterioDePesquisa dlg;
  dlg.show();
  dlg.activateWindow();
  QApplication::setActiveWindow(&dlg);
  QApplication::processEvents();
  // The frame must be at least as wide as the width `Dialogs` computes for the caption.
  EXPECT_GE(dlg.frameGeometry().width(), Dialogs::captionWidth(QStringLiteral("Critério de Pesquisa")));
  dlg.Criterios->button(1)->click();
  dlg.Criterios->button(1)->setFocus();
  // Esc goes to the focused radio button of the chosen criterion.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), int(QDialog::Rejected));
  EXPECT_EQ(dlg.ItemIndex(), 1);
}

} // namespace
