// The two dialogs that edit fields of a stored certificate, under a person's
// keys and clicks as the window system queues them: every road that cancels
// drops what was typed without a word and leaves the record as it was (not
// in edit, nothing written); every road that confirms asks the seal's rule
// once, keeps a refused seal as typed with the focus, and stores a taken one.
#include "certificates/uFlagDialogos.h"
#include "certificates/uLacracaoInicial.h"
#include "manutencao_fixture.h"
#include "support/EventosDoSistema.h"

#include <QGroupBox>

#include <functional>

namespace ev = EventosDoSistema;

namespace {

struct Caminho {
  const char *nome;
  std::function<void(QDialog &, QAbstractButton *)> faz;
};

// The roads that cancel: the button by a click, its mnemonic, Esc, the
// window's close by its title bar.
std::vector<Caminho> Cancelamentos(const char *mnemonico) {
  const int tecla = Qt::Key_A + (mnemonico[0] - 'A');
  return {
      {"clique", [](QDialog &, QAbstractButton *b) { ev::Clica(b); }},
      {mnemonico, [tecla](QDialog &, QAbstractButton *) { ev::Tecla(tecla, Qt::AltModifier); }},
      {"Esc", [](QDialog &, QAbstractButton *) { ev::Tecla(Qt::Key_Escape); }},
      {"X da barra de título", [](QDialog &d, QAbstractButton *) { ev::FechaNaFila(&d); }},
  };
}

} // namespace

class DialogosDoAtestadoTest : public ManutencaoTest {
 protected:
  void SetUp() override {
    ManutencaoTest::SetUp();
    flag = new TfFlagDialogos;
    lacracao = new TfLacracaoInicial;
    dialogs.onUnexpected = [this](const QString &t) { inesperados << t; };
  }
  void TearDown() override {
    delete lacracao;
    delete flag;
    ManutencaoTest::TearDown();
  }

  // A certificate saved with the SB seal 000000000111, motive 01 or 02, its
  // ECF's SB seal typed in and its MFD sealed by nothing.
  void guardado(int motivo, const char *ato = "015/2014") {
    abre(1);
    navegador("nbInsert")->click();
    // Where the click on the button that opens a dialog leaves the focus
    // (the box left does its own work first).
    form->btValidarAtestado->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    preencheCompleto();
    QComboBox *m = combo("DbComboMotivo");
    m->setCurrentIndex(motivo - 1);
    campo("DS_INTERV_MOTIVO")->setAsString(m->itemText(motivo - 1));
    MotivoIntervencao = motivo;
    campo("CD_ECF_ATO")->setAsString(QString::fromLatin1(ato));
    campo("DS_ECF_MFD_TIPO")->setAsString(QStringLiteral("ETIQUETA"));
    campo("DS_ECF_MFD")->setAsString(QStringLiteral("FIXA BLINDADA"));
    campo("DS_ECF_MFD_PROTECAO")->setAsString(QStringLiteral("NÃO POSSUI"));
    campo("NR_LAC_INT_SB_APLICADA")->setAsString(kGuardado);
    dm->cdsPendentes->Post();
    QApplication::processEvents();
    ASSERT_EQ(dm->cdsPendentes->State(), DataSetState::Browse);
    ASSERT_EQ(campo("NR_LAC_INT_SB_APLICADA")->AsString(), kGuardado);
    dialogs.clearShown();
  }
  // An ECF the declarations ask the applied seals of (its re-registration
  // pending: the list of the taxpayer's ECFs does not settle it).
  void paraORecadastro() {
    combo("DbComboNumFab")->setEditText(QStringLiteral("FT0150000010"));
    flag->gbRecadastroLacresSBMFD->setVisible(true);
  }
  // The dialog shown and given the keyboard, as the window manager does.
  void mostra(QDialog *d) {
    d->show();
    d->activateWindow();
    QApplication::setActiveWindow(d);
    ev::Espera(50);
  }
  // A click in the box, all of it selected and `texto` typed over it.
  void digita(QLineEdit *e, const QString &texto) {
    ev::Clica(e);
    ev::Espera(30);
    ev::Tecla(Qt::Key_A, Qt::ControlModifier);
    ev::Digita(texto);
    ev::Espera(50);
  }
  // The record as stored, nothing written to it, in the state the dialog
  // found it in, and the box showing it. (The declarations turn the form to
  // Parte 3, whose page turn puts the record in edit.)
  void intacto(QLineEdit *e, DataSetState estado = DataSetState::Browse) {
    EXPECT_EQ(dm->cdsPendentes->State(), estado);
    EXPECT_FALSE(dm->cdsPendentes->DiffersFromRecord());
    EXPECT_EQ(campo("NR_LAC_INT_SB_APLICADA")->AsString(), kGuardado);
    EXPECT_EQ(e->text(), kGuardado);
  }
  // Opened again: what is stored.
  void reabre(QDialog *d, QLineEdit *e) {
    mostra(d);
    EXPECT_EQ(e->text(), kGuardado);
    d->reject();
    ev::Espera(30);
    EXPECT_FALSE(dm->cdsPendentes->DiffersFromRecord());
  }

  const QString kGuardado = QStringLiteral("000000000111");
  TfFlagDialogos *flag = nullptr;
  TfLacracaoInicial *lacracao = nullptr;
  QStringList inesperados;
};

TEST_F(DialogosDoAtestadoTest, InitialSealingCancelledOnEveryRoadLeavesTheRecordAsStored) {
  guardado(1);
  for (const Caminho &c : Cancelamentos("C")) {
    SCOPED_TRACE(c.nome);
    mostra(lacracao);
    ASSERT_TRUE(lacracao->isVisible());
    EXPECT_EQ(lacracao->NR_LAC_INT_SB_APLICADA->text(), kGuardado);
    digita(lacracao->NR_LAC_INT_SB_APLICADA, QStringLiteral("123"));
    ASSERT_EQ(lacracao->NR_LAC_INT_SB_APLICADA->text(), QStringLiteral("123"));
    c.faz(*lacracao, lacracao->btCancelar);
    ev::Espera(200);
    EXPECT_FALSE(lacracao->isVisible());
    EXPECT_EQ(lacracao->result(), QDialog::Rejected);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'|').toStdString();
    EXPECT_TRUE(inesperados.isEmpty()) << inesperados.join(u'|').toStdString();
    intacto(lacracao->NR_LAC_INT_SB_APLICADA);
    reabre(lacracao, lacracao->NR_LAC_INT_SB_APLICADA);
  }

  // OK stores what was typed, by the closing's checks.
  form->btDadosComplementares->setProperty("Tag", 1);
  mostra(lacracao);
  digita(lacracao->NR_LAC_INT_SB_APLICADA, QStringLiteral("1X"));
  ev::Clica(lacracao->btOk);
  ev::Espera(200);
  EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Lacre Interno-SB Aplicada deve conter somente dígitos!")});
  EXPECT_TRUE(lacracao->isVisible());
  EXPECT_EQ(dm->cdsPendentes->State(), DataSetState::Browse) << "a refused OK writes nothing";
  digita(lacracao->NR_LAC_INT_SB_APLICADA, QStringLiteral("123"));
  dialogs.clearShown();
  ev::Clica(lacracao->btOk);
  ev::Espera(200);
  EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'|').toStdString();
  EXPECT_FALSE(lacracao->isVisible());
  EXPECT_EQ(lacracao->result(), QDialog::Accepted);
  EXPECT_EQ(form->TagDadosComplementares(), 0);
  EXPECT_EQ(dm->cdsPendentes->State(), DataSetState::Edit);
  EXPECT_EQ(campo("NR_LAC_INT_SB_APLICADA")->AsString(), QStringLiteral("123"));
  dm->cdsPendentes->Post();
  EXPECT_EQ(campo("NR_LAC_INT_SB_APLICADA")->AsString(), QStringLiteral("123"));
}

// The UAP number is checked as it is written (one message, the focus kept
// with the text typed), and Cancelar drops it and the accessory chosen.
TEST_F(DialogosDoAtestadoTest, InitialSealingUapNumberIsCheckedOnceAndDroppedByCancelar) {
  guardado(1, "003/2018");
  mostra(lacracao);
  ASSERT_TRUE(lacracao->GroupBoxAcessorios->isEnabled());
  QComboBox *tipo = lacracao->DBComboTipoAcessorio;
  tipo->setCurrentIndex(2);
  emit tipo->activated(2);
  ev::Espera(50);
  ASSERT_TRUE(lacracao->NM_FABRICAO_UAP->isEnabled());
  digita(lacracao->NM_FABRICAO_UAP, QStringLiteral("12X"));
  dialogs.clearShown();
  ev::Tecla(Qt::Key_Tab);
  ev::Espera(300);
  EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Campo deve conter somente dígitos!")});
  EXPECT_EQ(QApplication::focusWidget(), lacracao->NM_FABRICAO_UAP);
  EXPECT_EQ(lacracao->NM_FABRICAO_UAP->text(), QStringLiteral("12X"));

  dialogs.clearShown();
  ev::Clica(lacracao->btCancelar);
  ev::Espera(200);
  EXPECT_FALSE(lacracao->isVisible());
  EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'|').toStdString();
  EXPECT_TRUE(inesperados.isEmpty()) << inesperados.join(u'|').toStdString();
  intacto(lacracao->NR_LAC_INT_SB_APLICADA);
  EXPECT_TRUE(campo("TP_ACESSORIO")->AsString().isEmpty());
  EXPECT_TRUE(campo("NM_FABRICAO_UAP")->AsString().isEmpty());
  EXPECT_TRUE(lacracao->NM_FABRICAO_UAP->text().isEmpty());
}

TEST_F(DialogosDoAtestadoTest, DeclarationsCancelledOnEveryRoadDropTheSealUnchecked) {
  guardado(2);
  paraORecadastro();
  for (const char *digitado : {"555", "12X"}) {
    for (const Caminho &c : Cancelamentos("R")) {
      SCOPED_TRACE(std::string(digitado) + " / " + c.nome);
      flag->gbRecadastroLacresSBMFD->setVisible(true);
      mostra(flag);
      ASSERT_TRUE(flag->isVisible());
      ASSERT_FALSE(flag->gbRecadastroLacresSBMFD->isHidden());
      digita(flag->NR_LAC_INT_SB_APLICADA, QString::fromLatin1(digitado));
      ASSERT_EQ(flag->NR_LAC_INT_SB_APLICADA->text(), QString::fromLatin1(digitado));
      c.faz(*flag, flag->btCancelar);
      ev::Espera(200);
      EXPECT_FALSE(flag->isVisible());
      EXPECT_EQ(flag->result(), QDialog::Rejected);
      EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'|').toStdString();
      EXPECT_TRUE(inesperados.isEmpty()) << inesperados.join(u'|').toStdString();
      intacto(flag->NR_LAC_INT_SB_APLICADA, DataSetState::Edit);
      reabre(flag, flag->NR_LAC_INT_SB_APLICADA);
    }
  }
}

TEST_F(DialogosDoAtestadoTest, DeclarationsSayARefusedSealOnceAndKeepItOnEveryRoadThatConfirms) {
  guardado(2);
  paraORecadastro();
  const Caminho confirmacoes[] = {
      {"clique", [](QDialog &, QAbstractButton *b) { ev::Clica(b); }},
      {"Alt+C", [](QDialog &, QAbstractButton *) { ev::Tecla(Qt::Key_C, Qt::AltModifier); }},
      {"Return", [](QDialog &, QAbstractButton *) { ev::Tecla(Qt::Key_Return); }},
  };
  flag->gbRecadastroLacresSBMFD->setVisible(true);
  mostra(flag);
  ASSERT_TRUE(flag->btConfirmar->isEnabled());
  for (const Caminho &c : confirmacoes) {
    SCOPED_TRACE(c.nome);
    digita(flag->NR_LAC_INT_SB_APLICADA, QStringLiteral("12X"));
    dialogs.clearShown();
    c.faz(*flag, flag->btConfirmar);
    ev::Espera(400);
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Campo deve conter somente dígitos!")});
    EXPECT_TRUE(inesperados.isEmpty()) << inesperados.join(u'|').toStdString();
    EXPECT_TRUE(flag->isVisible());
    EXPECT_EQ(flag->NR_LAC_INT_SB_APLICADA->text(), QStringLiteral("12X"));
    EXPECT_EQ(QApplication::focusWidget(), flag->NR_LAC_INT_SB_APLICADA);
    EXPECT_FALSE(dm->cdsPendentes->DiffersFromRecord());
    EXPECT_EQ(campo("NR_LAC_INT_SB_APLICADA")->AsString(), kGuardado);
  }

  // A seal the rule takes is completed and stored by "Confirmar".
  for (const Caminho &c : confirmacoes) {
    SCOPED_TRACE(c.nome);
    if (!flag->isVisible()) {
      flag->gbRecadastroLacresSBMFD->setVisible(true);
      mostra(flag);
    }
    digita(flag->NR_LAC_INT_SB_APLICADA, QStringLiteral("555"));
    dialogs.clearShown();
    c.faz(*flag, flag->btConfirmar);
    ev::Espera(400);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'|').toStdString();
    EXPECT_FALSE(flag->isVisible());
    EXPECT_EQ(flag->result(), QDialog::Accepted);
    EXPECT_EQ(campo("NR_LAC_INT_SB_APLICADA")->AsString(), QStringLiteral("000000000555"));
    EXPECT_EQ(flag->NR_LAC_INT_SB_APLICADA->text(), QStringLiteral("000000000555"));
    dm->cdsPendentes->Cancel();
    EXPECT_EQ(campo("NR_LAC_INT_SB_APLICADA")->AsString(), kGuardado);
  }
}
