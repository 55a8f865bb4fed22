// An ECF declared under an act that became inactive: the active act of its
// family replaces it in the certificate.
#include "certificates/uRetificaAtoFabricante.h"
#include "manutencao_fixture.h"

#include "platform/ui/StatusLine.h"

#include <QLabel>
#include <QTimer>

class RetificaAtoTest : public ManutencaoTest {
 protected:
  void SetUp() override {
    ManutencaoTest::SetUp();
    dialogo = new TfRetificaAtoFabricante;
  }
  void TearDown() override {
    delete dialogo;
    ManutencaoTest::TearDown();
  }
  // A demonstration certificate for the reseller, motive 01, and the ECF's act looked up;
  // `noDialogo` runs on the rectification dialog while it is up.
  bool preenche(const char *serie, std::function<void(TfRetificaAtoFabricante &)> noDialogo) {
    abre(3);
    edit("DT_INTERV_INICIO")->setFocus();
    navegador("nbInsert")->click();
    campo("CD_EMPRESA_CNPJ")->setAsString(QStringLiteral("45678901000175"));
    combo("DbComboMotivo")->setCurrentIndex(0);
    campo("DS_INTERV_MOTIVO")->setAsString(combo("DbComboMotivo")->itemText(0));
    MotivoIntervencao = 1;
    MotivoLacracaoInicial = true;
    campo("CD_ECF_NUMFAB")->setAsString(QString::fromLatin1(serie));
    dialogs.clearShown();
    auto *espera = new QTimer(dialogo);
    espera->setInterval(10);
    QObject::connect(espera, &QTimer::timeout, dialogo, [this, espera, noDialogo] {
      // Up, and done with its list (OK is enabled last).
      if (!dialogo->isVisible() || !dialogo->btOK->isEnabled())
        return;
      espera->stop();
      espera->deleteLater();
      visto = true;
      noDialogo(*dialogo);
    });
    espera->start();
    return form->PreencheDadosECF(QString::fromLatin1(serie));
  }
  TfRetificaAtoFabricante *dialogo = nullptr;
  bool visto = false;
};

TEST_F(RetificaAtoTest, TheSingleActiveActIsPreselectedAndConfirmingCopiesIt) {
  ASSERT_TRUE(preenche("FT0800000001", [](TfRetificaAtoFabricante &d) {
    EXPECT_EQ(d.ComboAtosAtivos->count(), 1);
    EXPECT_EQ(d.ComboAtosAtivos->currentText(), QStringLiteral("008/2017"));
    EXPECT_FALSE(d.ComboAtosAtivos->isEnabled());
    EXPECT_EQ(d.stMensagens->text(), QStringLiteral("Clique OK para confirmar o Ato de Registro"));
    EXPECT_EQ(d.labAtos->text(), QStringLiteral("Atos ativos derivados de: 008/2"));
    d.btOK->click();
  }));
  EXPECT_TRUE(visto);
  EXPECT_EQ(campo("CD_ECF_ATO")->AsString(), QStringLiteral("008/2017"));
  EXPECT_EQ(campo("DS_ECF_VERSAO_SB")->AsString(), QStringLiteral("08.01.00"));
  EXPECT_EQ(campo("DS_DISP_VSB_ANTES")->AsString(), QStringLiteral("08.01.00"));
  EXPECT_EQ(campo("FL_FLAG_CONTROLE")->AsString().mid(4, 1), QStringLiteral("1"));
}

TEST_F(RetificaAtoTest, TwoActiveActsWantAChoiceAndCancelChangesNothing) {
  preenche("FT0900000001", [this](TfRetificaAtoFabricante &d) {
    EXPECT_EQ(d.ComboAtosAtivos->count(), 2);
    EXPECT_TRUE(d.ComboAtosAtivos->isEnabled());
    EXPECT_EQ(d.stMensagens->text(), QStringLiteral("Selecione o Ato de Registros de clique OK"));
    d.btOK->click();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(dialogs.texts().value(0), QStringLiteral("Novo Ato de Registro válido não foi informado!"));
    d.btCancelar->click();
  });
  EXPECT_TRUE(visto);
  EXPECT_EQ(campo("CD_ECF_ATO")->AsString(), QStringLiteral("009/2016"));
  EXPECT_EQ(campo("FL_FLAG_CONTROLE")->AsString().mid(4, 1), QStringLiteral("-"));
}

TEST_F(RetificaAtoTest, NoActiveActLeavesOkDisabled) {
  abre(3);
  navegador("nbInsert")->click();
  campo("CD_ECF_ATO")->setAsString(QStringLiteral("777/2010"));
  campo("CD_ECF_MARCA")->setAsString(QStringLiteral("FISCALTEC"));
  dialogo->FormActivate();
  EXPECT_EQ(dialogo->ComboAtosAtivos->count(), 0);
  EXPECT_FALSE(dialogo->btOK->isEnabled());
  EXPECT_EQ(dialogo->stMensagens->text(), QStringLiteral("Nenhum Ato de Registro ativo foi encontrado!"));
}
