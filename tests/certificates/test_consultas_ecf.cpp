// Which ECFs the company may work on, the ECF's act and the previous
// certificate, against the demo database.
#include "manutencao_fixture.h"

#include "core/uServicosDoCertificado.h"

#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>

namespace {
// Registration and CNPJ pairs of two demo taxpayers, used by several tests below.
const QString kFarmaciaIE = QStringLiteral("1002003004804");
const QString kFarmaciaCNPJ = QStringLiteral("90123456000131");
const QString kMercadinhoIE = QStringLiteral("1002003004642");
const QString kMercadinhoCNPJ = QStringLiteral("78901234000105");
} // namespace

// Fixture whose prepara builds a new record for a usage type, taxpayer and motive without running
// the form's motive handler.
class ConsultasEcfTest : public ManutencaoTest {
 protected:
  // A new record of the usage type, with the taxpayer and the motive (by its code).
  void prepara(int tipo, const QString &ie, const QString &cnpj, int motivo) {
    // Same opening as the field tests: focus on the start date, then insert.
    abre(tipo);
    edit("DT_INTERV_INICIO")->setFocus();
    navegador("nbInsert")->click();
    poeSemRegra("CD_EMPRESA_IE", ie); // the look-ups' text, whatever the registration's rule says of it
    // The CNPJ is written straight to the field, as the look-ups read it from there.
    campo("CD_EMPRESA_CNPJ")->setAsString(cnpj);
    // This escolheMotivo sets the box and the global but emits no activated, so no list is built
    // until a test asks for one.
    escolheMotivo(motivo);
    dialogs.clearShown();
  }
  // Selects the item whose text starts with the two-digit code: motive 1 looks for "01". If
  // several match, the last wins; if none match, the index is left as it was.
  void escolheMotivo(int motivo) {
    QComboBox *m = combo("DbComboMotivo");
    for (int i = 0; i < m->count(); ++i)
      if (m->itemText(i).startsWith(QStringLiteral("%1").arg(motivo, 2, 10, QLatin1Char('0'))))
        m->setCurrentIndex(i);
    // The global the query routines read for the motive, set whether or not an item matched.
    MotivoIntervencao = motivo;
  }
  // The queries return one serial or act per line. Empty parts are dropped, so a trailing newline
  // adds no element.
  QStringList linhas(const QString &texto) { return texto.split(u'\n', Qt::SkipEmptyParts); }
};

TEST_F(ConsultasEcfTest, NewEcfsForAnInitialSealing) {
  // Motive 1 is the initial sealing, which lists new ECFs.
  prepara(1, kFarmaciaIE, kFarmaciaCNPJ, 1);
  // Never authorized, or ceased with a sealed removable MFD; the ECF-MFB one
  // because ASSISTEC makes that brand; not the ceased fixed armoured one.
  EXPECT_EQ(
      linhas(form->CarregaNovosECF()),
      (QStringList{QStringLiteral("AM0100000001"), QStringLiteral("FT0300000001"), QStringLiteral("FT0300000002")}));
  // The credentialed list asks "never authorized or ceased removable" of ECF-MFB acts only.
  EXPECT_EQ(linhas(form->GeraECFcredenciados()),
            (QStringList{QStringLiteral("AM0100000001"), QStringLiteral("FT0300000001"), QStringLiteral("FT0300000002"),
                         QStringLiteral("FT0400000003")}));

  // Another issuer: the ECF-MFB act is not listed.
  campo("CD_EMITENTE_IE")->setAsString(QStringLiteral("1002003004235"));
  // With the issuer changed to another registration, the serial that came from the ECF-MFB act
  // above drops out of the list.
  EXPECT_FALSE(form->CarregaNovosECF().contains(QStringLiteral("AM0100000001")));
}

TEST_F(ConsultasEcfTest, AuthorizedEcfsByUsageAndMotive) {
  const struct {
    int tipo;
    const char *ie, *cnpj;
    int motivo;
    // Serials expected from GeraECFcredenciados, in order. An empty list means nothing is
    // credentialed.
    QStringList esperado;
  } casos[] = {
      {1, "1002003004642", "78901234000105", 2, {QStringLiteral("FT0100000123")}},
      {1, "1002003004642", "78901234000105", 4, {QStringLiteral("FT0100000123"), QStringLiteral("FT0500000125")}},
      {2, "0000000000000", "56789012000100", 2, {QStringLiteral("FT0100000202")}},
      {3, "0000000000000", "45678901000175", 2, {QStringLiteral("PX5000000302")}},
      {3, "0000000000000", "56789012000100", 2, {}},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(std::to_string(c.tipo) + " " + c.cnpj + " " + std::to_string(c.motivo));
    prepara(c.tipo, QString::fromLatin1(c.ie), QString::fromLatin1(c.cnpj), c.motivo);
    EXPECT_EQ(linhas(form->GeraECFcredenciados()), c.esperado);
    // Cancel and close, so the next prepara reopens the form for its own usage type.
    dm->cdsPendentes->Cancel();
    form->close();
  }
}

TEST_F(ConsultasEcfTest, ABrandWhoseCredentialEndedListsNothing) {
  // CAIXA FORTE's PRINTAX credential ended; PADARIA's ECF is a PRINTAX.
  UsuarioLogado.TCRInterventora = QStringLiteral("000026");
  prepara(1, QStringLiteral("1002003004723"), QStringLiteral("89012345000179"), 2);
  // With the ended credential, neither the ECF list nor the issuer's acts list has anything.
  EXPECT_TRUE(form->GeraECFcredenciados().isEmpty());
  EXPECT_TRUE(form->GeraATOShomologatorios(QStringLiteral("1002003004235")).isEmpty());
  // Back to the other interventor: act 007/2020 is listed for one issuer but not for the other.
  UsuarioLogado.TCRInterventora = QStringLiteral("000018");
  EXPECT_TRUE(
      linhas(form->GeraATOShomologatorios(QStringLiteral("1002003004154"))).contains(QStringLiteral("007/2020")));
  EXPECT_FALSE(
      linhas(form->GeraATOShomologatorios(QStringLiteral("1002003004235"))).contains(QStringLiteral("007/2020")));
}

TEST_F(ConsultasEcfTest, NothingToListSaysSoInTheBoxTheCaptionAndAMessage) {
  // FARMÁCIA's authorized ECFs are ceased, or an ECF-MFB of another maker.
  prepara(1, kFarmaciaIE, kFarmaciaCNPJ, 2);
  // The registration is also typed into the edit box before the list is built by hand.
  edit("CD_EMPRESA_IE")->setText(kFarmaciaIE);
  // The argument is the motive code, 2 as in prepara.
  form->GeraListaECF(2);
  // With nothing found, the box shows a placeholder text yet holds no items, the group's caption
  // counts 0, and one message names the usage type.
  EXPECT_EQ(combo("DbComboNumFab")->currentText(), QStringLiteral("<ECF não encontrado>"));
  EXPECT_EQ(combo("DbComboNumFab")->count(), 0);
  EXPECT_EQ(form->GroupBox8->title(), QStringLiteral("Identificação do equipamento: (Qtde: 0)"));
  EXPECT_EQ(dialogs.texts().value(0), QStringLiteral("Interventora não credenciada para os equipamentos em uso deste "
                                                     "contribuinte\nou não há autorizações para o tipo de intervenção "
                                                     "Uso Fiscal"));
}

TEST_F(ConsultasEcfTest, ActAndSealsOfThePreviousCertificate) {
  // One seal shared by the SB and the MFD: the same seal in both.
  prepara(1, kFarmaciaIE, kFarmaciaCNPJ, 2);
  // The serial is both written to the field and passed to PreencheDadosECF, which returns true
  // when the ECF is found.
  campo("CD_ECF_NUMFAB")->setAsString(QStringLiteral("FT0400000003"));
  ASSERT_TRUE(form->PreencheDadosECF(QStringLiteral("FT0400000003")));
  EXPECT_EQ(campo("CD_ECF_ATO")->AsString(), QStringLiteral("004/2018"));
  EXPECT_EQ(campo("DS_ECF_MFD_PROTECAO")->AsString(), QStringLiteral("LACRE COMPARTILHADO COM O"));
  // Global set from the act: its number of external seals.
  EXPECT_EQ(QtdeLacresExternos, 2);
  // Under a shared seal the SB and MFD removed seals carry the same value.
  EXPECT_EQ(campo("NR_LAC_INT_SB_REMOVIDA")->AsString(), QStringLiteral("00012-3"));
  EXPECT_EQ(campo("NR_LAC_INT_MFD_REMOVIDA")->AsString(), QStringLiteral("00012-3"));
  EXPECT_EQ(campo("NM_INTERV_EMP_ANTERIOR")->AsString(), QStringLiteral("00001-8 ASSISTEC AUTOMAÇÃO COMERCIAL LTDA"));
  // The previous certificate found for this ECF.
  EXPECT_EQ(campo("ID_INTERV_ATS_ANTERIOR")->AsInteger(), 13);
  // Only the flag's first character is checked.
  EXPECT_EQ(campo("FL_FLAG_CONTROLE")->AsString().left(1), QStringLiteral("S"));
  EXPECT_EQ(campo("FL_EMPRESA_ANTERIOR_CAPTURADA")->AsString(), QStringLiteral("S"));
  dm->cdsPendentes->Cancel();
  form->close();

  // Exclusive seals: the SB seal only on the older certificate is still found;
  // a removed external seal typed by the technician stays.
  prepara(1, kFarmaciaIE, kFarmaciaCNPJ, 2);
  campo("CD_ECF_NUMFAB")->setAsString(QStringLiteral("FT0300000002"));
  // A removed external seal the technician typed before the look-up.
  campo("NR_LAC_EXT_REMOV_ANTES1")->setAsString(QStringLiteral("000018999999"));
  ASSERT_TRUE(form->PreencheDadosECF(QStringLiteral("FT0300000002")));
  EXPECT_EQ(campo("NR_LAC_INT_SB_REMOVIDA")->AsString(), QStringLiteral("000000004101"));
  EXPECT_EQ(campo("NR_LAC_INT_MFD_REMOVIDA")->AsString(), QStringLiteral("000000004202"));
  // The typed value survives the fill, while the next slot is filled from the previous
  // certificate.
  EXPECT_EQ(campo("NR_LAC_EXT_REMOV_ANTES1")->AsString(), QStringLiteral("000018999999"));
  EXPECT_EQ(campo("NR_LAC_EXT_REMOV_ANTES2")->AsString(), QStringLiteral("000018000112"));
  EXPECT_EQ(campo("NR_MFD_ANTES")->AsString(), QStringLiteral("MFD300002B"));
  // A different, earlier certificate than the 13 found for the shared-seal ECF.
  EXPECT_EQ(campo("ID_INTERV_ATS_ANTERIOR")->AsInteger(), 12);
}

TEST_F(ConsultasEcfTest, TypedApostrophesAreLookedUpAsData) {
  // Every key carries a single quote, so each query must treat it as data.
  prepara(1, QStringLiteral("100'200300464"), QStringLiteral("7890'234000105"), 2);
  campo("CD_ECF_NUMFAB")->setAsString(QStringLiteral("FT01'00000123"));
  // No ECF matches the quoted serial, so nothing is filled.
  EXPECT_FALSE(form->PreencheDadosECF(QStringLiteral("FT01'00000123")));
  EXPECT_TRUE(form->GeraECFcredenciados().isEmpty());
  // No message containing "Erro": every query ran and simply found nothing.
  EXPECT_TRUE(dialogs.texts().filter(QStringLiteral("Erro")).isEmpty()) << dialogs.texts().join(u'|').toStdString();
  campo("CD_ECF_MARCA")->setAsString(QStringLiteral("FISCAL'TEC"));
  edit("CD_ECF_ATO")->setText(QStringLiteral("001/2015"));
  EXPECT_TRUE(form->GeraFamiliaATOShomologatorios(QStringLiteral("00'1/2015"), false).isEmpty());
  // Motive 1 is the one under which DataInicializacao reports an ECF in use (see the next test),
  // so the empty result here comes from the lookup, not from the motive.
  MotivoIntervencao = 1;
  EXPECT_TRUE(form->DataInicializacao(QStringLiteral("FT'1"), QStringLiteral("7'8")).isEmpty());
  form->Parametros_Autorizacao_Subst_MFD(QStringLiteral("FT01'00000123"));
  // No pending MFD substitution is found for the quoted serial.
  EXPECT_EQ(IdSubstMFDPendente, 0);
}

TEST_F(ConsultasEcfTest, AuthorizationDateRequestAndActFamily) {
  prepara(1, kMercadinhoIE, kMercadinhoCNPJ, 1);
  // Under motive 1 an ECF already authorized yields the refusal text, with its authorization
  // number and date.
  EXPECT_EQ(form->DataInicializacao(QStringLiteral("FT0100000123"), kMercadinhoCNPJ),
            QStringLiteral("ECF nr.FT0100000123 em uso:\n\nAutorizaçao nº: 1\nData: 05/03/2024 10:00:00\n\n"
                           "Intervenção técnica não permitida para lacração inicial e autorização"));
  // An ECF without authorization gives an empty text, which leaves the intervention allowed.
  EXPECT_TRUE(form->DataInicializacao(QStringLiteral("FT0100000124"), kMercadinhoCNPJ).isEmpty());
  EXPECT_TRUE(form->JaInicializado(QStringLiteral("FT0100000123"))
                  .startsWith(QStringLiteral("Já existe o atestado de autorização (1) para este ECF (FT0100000123)")));
  // Under motive 2 the same in-use ECF no longer yields a refusal.
  MotivoIntervencao = 2;
  EXPECT_TRUE(form->DataInicializacao(QStringLiteral("FT0100000123"), kMercadinhoCNPJ).isEmpty());

  // Fills the globals from a pending MFD substitution of this ECF.
  form->Parametros_Autorizacao_Subst_MFD(QStringLiteral("FT0100000123"));
  EXPECT_EQ(IdSubstMFDPendente, 1);
  EXPECT_EQ(SituacaoArqSubstMFD, 1);
  // A later call for an ECF without one sets the id back to 0: the globals are rewritten on each
  // call.
  form->Parametros_Autorizacao_Subst_MFD(QStringLiteral("FT0100000124"));
  EXPECT_EQ(IdSubstMFDPendente, 0);

  campo("CD_ECF_MARCA")->setAsString(QStringLiteral("FISCALTEC"));
  edit("CD_ECF_ATO")->setText(QStringLiteral("003/2018"));
  // Each act of the family is listed on one line with its version, in fixed-width columns.
  EXPECT_EQ(form->GeraFamiliaATOShomologatorios(QStringLiteral("003/2018"), false),
            QStringLiteral("003/2018  /03.00.00  \n003/2019  /03.01.00  \n"));
  // An empty act gives an empty family.
  EXPECT_TRUE(form->GeraFamiliaATOShomologatorios(QString(), true).isEmpty());
  // The documents library reaches the same routines through the registry.
  ASSERT_TRUE(ServicosDoCertificado::fQtdeLacresExterno);
  // Act 003/2018 has three external seals.
  EXPECT_EQ(ServicosDoCertificado::fQtdeLacresExterno(QStringLiteral("003/2018")), 3);
}

TEST_F(ConsultasEcfTest, ThirdTabArrangesTheExternalSealsOfTheAct) {
  prepara(1, kMercadinhoIE, kMercadinhoCNPJ, 2);
  // Act 001/2015 has two external seals, so a value in slot 3 is out of range.
  campo("CD_ECF_ATO")->setAsString(QStringLiteral("001/2015"));
  campo("NR_LAC_EXT_REMOV_ANTES3")->setAsString(QStringLiteral("000018000777"));
  // Showing the third tab arranges the seal boxes for the act.
  form->PageControl1->setCurrentIndex(2);
  EXPECT_EQ(form->StaticText6->text(), QStringLiteral("10 - L A C R E S    E X T E R N O S  -  2"));
  for (const char *c : {"NR_LAC_EXT_REMOV_ANTES3", "NR_LAC_EXT_APLIC_APOS3"}) {
    EXPECT_TRUE(edit(c)->isReadOnly()) << c;
    EXPECT_FALSE(edit(c)->isEnabled()) << c;
    // The out-of-range slots are locked, disabled and emptied, including the value set above.
    EXPECT_TRUE(campo(c)->AsString().isEmpty()) << c;
  }
  for (const char *c : {"NR_LAC_EXT_REMOV_ANTES2", "NR_LAC_EXT_APLIC_APOS2", "NR_LAC_EXT_DURANTE6"}) {
    EXPECT_FALSE(edit(c)->isReadOnly()) << c;
    EXPECT_TRUE(edit(c)->isEnabled()) << c;
  }
}

TEST_F(ConsultasEcfTest, ATechnicianWithoutCompanyIsStopped) {
  // The technicians' data set is reopened below on a query for a TCR with no company.
  dm->cdsInterventoras->Close();
  dm->cdsInterventoras->CommandText =
      QStringLiteral("SELECT * FROM VAZORO.TBEMPRESA_INTERVENTORA WHERE CD_TCR='999998'");
  // The check fails, shows one message naming the technician, updates the status label and drops
  // the connection.
  EXPECT_FALSE(form->Tecnico_OK());
  EXPECT_EQ(dialogs.texts(),
            QStringList{QStringLiteral("Técnico JOSE CARLOS PEREIRA\nsem empresa interventora vinculada!")});
  EXPECT_EQ(form->stIntervencaoAtiva->text(), QStringLiteral("Técnico sem empresa interventora vinculada"));
  EXPECT_FALSE(conn->Connected());
}

// JOSE of ASSISTEC, B.1: MERCADINHO's registration and motive 02 list its
// ECF; the third tab shows the seal title; motive 01 finds no new ECF.
TEST_F(ConsultasEcfTest, AsANewUserWouldTryIt) {
  abre(1);
  edit("DT_INTERV_INICIO")->setFocus();
  navegador("nbInsert")->click();
  // The CNPJ goes to the field, while the registration is both typed into its box and written to
  // the field.
  campo("CD_EMPRESA_CNPJ")->setAsString(kMercadinhoCNPJ);
  edit("CD_EMPRESA_IE")->setFocus();
  edit("CD_EMPRESA_IE")->setText(kMercadinhoIE);
  campo("CD_EMPRESA_IE")->setAsString(kMercadinhoIE);
  QComboBox *motivo = combo("DbComboMotivo");
  dialogs.clearShown();
  // Picked with activated, so unlike prepara the form's motive handler builds the ECF list itself.
  motivo->setCurrentIndex(1);
  emit motivo->activated(1);
  EXPECT_EQ(TfManutencao::ItensDe(combo("DbComboNumFab")), QStringList{QStringLiteral("FT0100000123")});
  EXPECT_EQ(form->GroupBox8->title(), QStringLiteral("Identificação do equipamento: (Qtde: 1)"));
  EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'|').toStdString();
  form->PageControl1->setCurrentIndex(2);
  // Only the caption's prefix is checked; its count comes from the act.
  EXPECT_TRUE(form->StaticText6->text().startsWith(QStringLiteral("10 - L A C R E S    E X T E R N O S  -  ")));
  form->PageControl1->setCurrentIndex(0);
  // Back on the first tab, the initial-sealing motive finds no new ECF: placeholder text and a
  // count of 0.
  motivo->setCurrentIndex(0);
  emit motivo->activated(0);
  EXPECT_EQ(combo("DbComboNumFab")->currentText(), QStringLiteral("<ECF não encontrado>"));
  EXPECT_EQ(form->GroupBox8->title(), QStringLiteral("Identificação do equipamento: (Qtde: 0)"));
}
