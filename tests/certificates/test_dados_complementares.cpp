// The initial-sealing data, the technician's declarations and the accessory
// lists both dialogs fill.
#include "certificates/uFlagDialogos.h"
#include "certificates/uLacracaoInicial.h"
#include "core/uAcessorios.h"
#include "core/uControles.h"
#include "manutencao_fixture.h"

#include <QGroupBox>
#include <QLabel>
#include <QTimer>

#include "platform/dataset/RecordCopy.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/StatusLine.h"

#include <QtTest/QTest>

// Fixture that builds the two dialogs on top of ManutencaoTest: the declarations (flag) and the
// initial-sealing data (lacracao).
class DadosComplementaresTest : public ManutencaoTest {
 protected:
  void SetUp() override {
    ManutencaoTest::SetUp();
    flag = new TfFlagDialogos;
    lacracao = new TfLacracaoInicial;
  }
  void TearDown() override {
    // Deleted in reverse order of creation, before the base TearDown runs.
    delete lacracao;
    delete flag;
    ManutencaoTest::TearDown();
  }
  // A new certificate of usage type 1 for the ECF `serie` under `ato`, motive 01 or 02.
  void novo(const char *ato, const char *serie, int motivo = 1) {
    abre(1);
    edit("DT_INTERV_INICIO")->setFocus();
    navegador("nbInsert")->click();
    combo("DbComboMotivo")->setCurrentIndex(motivo - 1);
    campo("DS_INTERV_MOTIVO")->setAsString(combo("DbComboMotivo")->itemText(motivo - 1));
    MotivoIntervencao = motivo;
    campo("CD_EMPRESA_IE")->setAsString(QStringLiteral("1002003004723"));
    campo("CD_ECF_ATO")->setAsString(QString::fromLatin1(ato));
    QComboBox *ecf = combo("DbComboNumFab");
    ecf->clear();
    ecf->addItem(QString::fromLatin1(serie));
    ecf->setCurrentIndex(0);
    dialogs.clearShown();
  }
  // Sets the three MFD descriptions the dialogs' seal rules read. The first argument goes to
  // DS_ECF_MFD_TIPO.
  void mfd(const char *tipo, const char *mfd, const char *protecao) {
    campo("DS_ECF_MFD_TIPO")->setAsString(QString::fromUtf8(tipo));
    campo("DS_ECF_MFD")->setAsString(QString::fromUtf8(mfd));
    campo("DS_ECF_MFD_PROTECAO")->setAsString(QString::fromUtf8(protecao));
  }
  // Picks an item as a user would, so the box's activated handler runs.
  static void escolhe(QComboBox *c, int i) {
    c->setCurrentIndex(i);
    emit c->activated(i);
  }
  // Index of the first item containing `trecho`, or -1 when none does.
  static int indiceCom(QComboBox *c, const QString &trecho) {
    for (int i = 0; i < c->count(); ++i)
      if (c->itemText(i).contains(trecho))
        return i;
    return -1;
  }
  TfFlagDialogos *flag = nullptr;
  TfLacracaoInicial *lacracao = nullptr;
};

// ItemUAP lays its fields out in columns, with the status padded to ten characters. ATIVO gets
// five trailing spaces; SUSPENSO gets two, then " em " and its end date.
TEST(Acessorios, ItemTextsAndWhatIsCutOutOfThem) {
  const QString ativo = ItemUAP(QStringLiteral("UAP-003/2017"), QStringLiteral("PRINTAX"), QStringLiteral("PX-UAP 1"),
                                QStringLiteral("1.0"), QStringLiteral("ATIVO"), QStringLiteral("31/12/2028"));
  const QString suspenso =
      ItemUAP(QStringLiteral("UAP-004/2018"), QStringLiteral("PRINTAX"), QStringLiteral("PX-UAP 2"),
              QStringLiteral("2.0"), QStringLiteral("SUSPENSO"), QStringLiteral("30/06/2024"));
  EXPECT_EQ(ativo, QStringLiteral("UAP-003/2017    PRINTAX          PX-UAP 1         1.0        -> ATIVO     "));
  EXPECT_TRUE(suspenso.endsWith(QStringLiteral("-> SUSPENSO   em 30/06/2024")));
  // AtoDoItem gives back the act column of an item.
  EXPECT_EQ(AtoDoItem(suspenso), QStringLiteral("UAP-004/2018"));
  EXPECT_TRUE(CaudaDoItemUAP(ativo).contains(QStringLiteral("ATIVO")));
  // The tail of an item shows whether it is active.
  EXPECT_FALSE(CaudaDoItemUAP(suspenso).contains(QStringLiteral("ATIVO")));
  const QString md5 = ItemMD5(QStringLiteral("A1B2"), QStringLiteral("3.2.1"), QStringLiteral("ATIVO"));
  // An MD5 item is the hash, " Versão ", the version, two spaces and the status.
  EXPECT_EQ(md5, QStringLiteral("A1B2 Versão 3.2.1  ATIVO"));
  EXPECT_EQ(MD5DoItem(md5), QStringLiteral("A1B2"));
  // MD5DoItem takes the text before the first space, so an item without a space gives an empty
  // string.
  EXPECT_EQ(MD5DoItem(QStringLiteral("SEMBRANCO")), QString());
}

TEST_F(DadosComplementaresTest, TheDeveloperTcrIsAskedAgainUntilItIsANumberAndPadded) {
  QComboBox lista;
  // Three answers queued for the TCR prompt: empty, then not digits, then "18". The routine asks
  // again after each refusal.
  dialogs.input(QString()).input(QStringLiteral("12-3")).input(QStringLiteral("18"));
  // An empty TCR argument makes the routine ask for one.
  const ResultadoBuscaMD5 r = Preenche_ComboMD5(&lista, QString(), nullptr);
  // The accepted answer is padded to six digits: 18 becomes 000018.
  EXPECT_EQ(r.tcr, QStringLiteral("000018"));
  ASSERT_GT(lista.count(), 1);
  EXPECT_EQ(r.registros, lista.count());
  // Suspended programs are listed too. Choosing one is refused later, by the dialog.
  EXPECT_GE(indiceCom(&lista, QStringLiteral("SUSPENSO")), 0);
  QStringList mensagens;
  // Only message dialogs are collected; the input prompts are left out.
  for (const auto &s : dialogs.shown())
    if (s.kind == ScriptedDialogs::Kind::Message)
      mensagens << s.text;
  EXPECT_EQ(mensagens,
            (QStringList{QStringLiteral("Parâmetro TCR não informado!"),
                         QStringLiteral("TCR deve conter somente dígitos e\nsem formatação com caracteres de "
                                        "\"máscara\"!"),
                         QStringLiteral("Encontrados %1 registros para o TCR (000018)\nSelecione o item na caixa de "
                                        "seleção MD-5.")
                             .arg(lista.count())}));
  // The connection the search used is closed again.
  EXPECT_FALSE(dm->spc()->Connected());

  dialogs.clearShown();
  lista.addItem(QStringLiteral("fica"));
  const int antes = lista.count();
  // A cancelled prompt finds nothing and leaves the list, including the "fica" item, untouched.
  dialogs.cancelInput();
  EXPECT_EQ(Preenche_ComboMD5(&lista, QString(), nullptr).registros, 0);
  EXPECT_EQ(lista.count(), antes);
  dialogs.clearShown();
  // A TCR passed in is searched directly. Here it finds nothing, and no message is shown.
  EXPECT_EQ(Preenche_ComboMD5(&lista, QStringLiteral("777"), nullptr).registros, 0);
  EXPECT_TRUE(dialogs.texts().isEmpty()) << "a TCR given by the caller is searched without a word";
}

TEST_F(DadosComplementaresTest, DeclarationsShowOnlyTheQuestionsWithBeforeData) {
  novo("003/2018", "FT0300000010", 1);
  // Three external seals, with no MFD data before, so only the seals question applies.
  campo("QT_LACRES_EXT")->setAsInteger(3);
  flag->FormShow();
  EXPECT_EQ(combo("DbComboMotivo")->currentText().left(2), QStringLiteral("01"));
  EXPECT_FALSE(flag->rgLacres->isHidden());
  for (TRadioGroup *g : {flag->rgMFD, flag->rgLacreMFD, flag->rgLacreSB})
    EXPECT_TRUE(g->isHidden()) << g->objectName().toStdString();
  EXPECT_TRUE(flag->gbRecadastroLacresSBMFD->isHidden());
  EXPECT_FALSE(flag->btConfirmar->isEnabled());
  // Index 0 is NÃO, which does not enable Confirmar.
  flag->rgLacres->setItemIndex(0);
  EXPECT_FALSE(flag->btConfirmar->isEnabled()) << "NÃO leaves only Retificar/Cancelar";
  flag->rgLacres->setItemIndex(1);
  EXPECT_TRUE(flag->btConfirmar->isEnabled());

  // With MFD data before, the MFD question joins the seals one, and both must be answered.
  campo("NR_MFD_ANTES")->setAsString(QStringLiteral("MFD300010"));
  flag->FormShow();
  EXPECT_EQ(flag->rgLacres->ItemIndex(), -1) << "answers are cleared at every opening";
  EXPECT_FALSE(flag->rgMFD->isHidden());
  flag->rgLacres->setItemIndex(1);
  EXPECT_FALSE(flag->btConfirmar->isEnabled());
  flag->rgMFD->setItemIndex(1);
  EXPECT_TRUE(flag->btConfirmar->isEnabled());
}

TEST_F(DadosComplementaresTest, ReRegistrationSealsOfTheDeclarations) {
  novo("003/2018", "FT0300000010", 2);
  // Shown directly so its seal boxes are checked, whatever the motive would show.
  flag->gbRecadastroLacresSBMFD->setVisible(true);
  // Each case gives the MFD kind, its protection, the SB and MFD seals typed, and the refusal
  // expected (empty when accepted). A shared protection needs equal seals, an exclusive one
  // different seals, and "NÃO POSSUI" needs no MFD seal.
  const struct {
    const char *mfdKind, *protecao, *sb, *mfd, *mensagem;
  } casos[] = {
      {"REMOVÍVEL LACRADA", "LACRE COMPARTILHADO COM O", "", "1", "Lacre Interno-SB Aplicada não informado!"},
      {"REMOVÍVEL LACRADA", "LACRE COMPARTILHADO COM O", "12A", "1",
       "Lacre Interno-SB Aplicada deve conter somente dígitos!"},
      {"REMOVÍVEL LACRADA", "LACRE EXCLUSIVO", "1", "", "Lacre Interno-MFD Aplicada não informado!"},
      {"FIXA BLINDADA", "LACRE EXCLUSIVO", "0", "", "Lacre Interno-SB Aplicada inválido!"},
      {"REMOVÍVEL LACRADA", "LACRE COMPARTILHADO COM O", "123", "124",
       "Lacre compartilhado para SB e MFD devem ser iguais!"},
      {"REMOVÍVEL LACRADA", "LACRE EXCLUSIVO", "123", "123", "Lacre exclusivo para SB e MFD devem ser diferentes!"},
      {"REMOVÍVEL LACRADA", "LACRE EXCLUSIVO", "123", "1-2", "Lacre Interno-MFD Aplicada inválido!"},
      {"FIXA BLINDADA", "NÃO POSSUI", "123", "", ""},
      {"REMOVÍVEL LACRADA", "LACRE COMPARTILHADO COM O", "123", "123", ""},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.sb + std::string("/") + c.mfd);
    mfd("LACRE", c.mfdKind, c.protecao);
    flag->NR_LAC_INT_SB_APLICADA->setText(QString::fromLatin1(c.sb));
    flag->NR_LAC_INT_MFD_APLICADA->setText(QString::fromLatin1(c.mfd));
    dialogs.clearShown();
    // FormCloseQuery lets the dialog close only when no message is expected.
    EXPECT_EQ(flag->FormCloseQuery(), *c.mensagem == 0);
    EXPECT_EQ(dialogs.texts().value(0), QString::fromUtf8(c.mensagem));
  }

  // The seal's rule, as a seal typed here is written: refused in one text,
  // completed to 12 digits, kept apart from the record until "Confirmar".
  ClientDataSet *copia = flag->lacres->dataSet();
  copia->Edit();
  Field *sb = copia->FieldByName(QStringLiteral("NR_LAC_INT_SB_APLICADA"));
  const struct {
    const char *digitado, *recusa;
  } recusados[] = {{"12-3", "Informação inválida!"}, {"12X", "Campo deve conter somente dígitos!"}};
  // Each text must be refused by the field with an EDatabaseError carrying the message. Taking it
  // is a failure.
  for (const auto &r : recusados) {
    try {
      sb->setAsString(QString::fromLatin1(r.digitado));
      ADD_FAILURE() << r.digitado << " taken";
    } catch (const EDatabaseError &e) {
      EXPECT_EQ(e.message(), QString::fromUtf8(r.recusa));
    }
  }
  sb->setAsString(QStringLiteral("123"));
  // Accepted, "123" is padded to twelve digits in the copy, while the certificate's field stays
  // empty.
  EXPECT_EQ(sb->AsString(), QStringLiteral("000000000123"));
  EXPECT_TRUE(campo("NR_LAC_INT_SB_APLICADA")->AsString().isEmpty());
  // The copy's edit is dropped.
  copia->Cancel();
}

TEST_F(DadosComplementaresTest, AnActWithoutAccessoriesAsksOnlyTheSeals) {
  novo("015/2014", "PX150000999");
  // An external MFD with a paper seal, which the dialog treats as taking no seal.
  mfd("LACRE", "MFD EXTERNA", "LACRE DE PAPEL");
  // Values already in the record, which OK later empties.
  campo("TP_ACESSORIO")->setAsString(QStringLiteral("PAF"));
  campo("NR_LAC_INT_MFD_APLICADA")->setAsString(QStringLiteral("000000000777"));
  // The button's Tag marks the additional data as still due. TagDadosComplementares reads 1 after
  // the refusal and 0 after OK.
  form->btDadosComplementares->setProperty("Tag", 1);
  lacracao->FormShow();
  EXPECT_EQ(lacracao->GroupBoxAcessorios->title(), QStringLiteral("Acessórios: (NÃO EXIGIDO: ECF-PDV)"));
  EXPECT_FALSE(lacracao->GroupBoxAcessorios->isEnabled());
  EXPECT_TRUE(lacracao->DBComboTipoAcessorio->currentText().isEmpty());
  EXPECT_TRUE(lacracao->NR_LAC_INT_MFD_APLICADA->text().isEmpty()) << "an MFD that takes no seal loses it";
  EXPECT_TRUE(SomenteLeitura(lacracao->NR_LAC_INT_MFD_APLICADA));
  EXPECT_FALSE(SomenteLeitura(lacracao->NR_LAC_INT_SB_APLICADA));
  EXPECT_EQ(campo("TP_ACESSORIO")->AsString(), QStringLiteral("PAF")) << "the record changes by OK only";

  // "1-2" is refused on OK, and the dialog stays due.
  lacracao->NR_LAC_INT_SB_APLICADA->setText(QStringLiteral("1-2"));
  lacracao->btOk->click();
  EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Lacre Interno-SB Aplicada inválido!")});
  EXPECT_EQ(form->TagDadosComplementares(), 1);
  lacracao->NR_LAC_INT_SB_APLICADA->clear();
  // Typed key by key, as a user would enter it.
  QTest::keyClicks(lacracao->NR_LAC_INT_SB_APLICADA, QStringLiteral("123"));
  dialogs.clearShown();
  lacracao->btOk->click();
  EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'|').toStdString();
  EXPECT_EQ(lacracao->result(), QDialog::Accepted);
  EXPECT_EQ(form->TagDadosComplementares(), 0);
  // Written as typed: this path does not pad the seal the way the copy's field does.
  EXPECT_EQ(campo("NR_LAC_INT_SB_APLICADA")->AsString(), QStringLiteral("123"));
  // The accessory type and the MFD seal are emptied because the act asks for neither.
  EXPECT_TRUE(campo("TP_ACESSORIO")->AsString().isEmpty());
  EXPECT_TRUE(campo("NR_LAC_INT_MFD_APLICADA")->AsString().isEmpty());
}

TEST_F(DadosComplementaresTest, InitialSealingSealChecks) {
  novo("015/2014", "PX150000999");
  const struct {
    const char *protecao, *sb, *mfd, *mensagem;
  } casos[] = {
      {"LACRE COMPARTILHADO COM O", "123", "124", "Lacre compartilhado para SB e MFD devem ser iguais!"},
      {"LACRE EXCLUSIVO", "123", "123", "Lacre exclusivo para SB e MFD devem ser diferentes!"},
      {"LACRE EXCLUSIVO", "", "123", "Lacre Interno-SB Aplicada não informado!"},
      {"LACRE EXCLUSIVO", "123", "", "Lacre Interno-MFD Aplicada não informado!"},
      {"LACRE EXCLUSIVO", "123", "1:2", "Lacre Interno-MFD Aplicada inválido!"},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.mensagem);
    // Each case is reopened with FormShow, so nothing carries over from the one before.
    mfd("ETIQUETA", "REMOVÍVEL LACRADA", c.protecao);
    lacracao->FormShow();
    lacracao->NR_LAC_INT_SB_APLICADA->setText(QString::fromLatin1(c.sb));
    lacracao->NR_LAC_INT_MFD_APLICADA->setText(QString::fromLatin1(c.mfd));
    dialogs.clearShown();
    // Every case is refused with its one message.
    EXPECT_FALSE(lacracao->FormCloseQuery());
    EXPECT_EQ(dialogs.texts(), QStringList{QString::fromUtf8(c.mensagem)});
  }
  // No SB seal to type: only the MFD's are asked.
  mfd("", "REMOVÍVEL LACRADA", "LACRE EXCLUSIVO");
  lacracao->FormShow();
  EXPECT_TRUE(SomenteLeitura(lacracao->NR_LAC_INT_SB_APLICADA));
  lacracao->NR_LAC_INT_MFD_APLICADA->setText(QStringLiteral("55"));
  dialogs.clearShown();
  // With no SB seal asked, an MFD seal of "55" is enough.
  EXPECT_TRUE(lacracao->FormCloseQuery()) << dialogs.texts().join(u'|').toStdString();
}

TEST_F(DadosComplementaresTest, AccessoriesOfAnInitialSealing) {
  novo("003/2018", "FT0300000001");
  mfd("ETIQUETA", "FIXA BLINDADA", "NÃO POSSUI");
  lacracao->FormShow();
  EXPECT_EQ(lacracao->GroupBoxAcessorios->title(), QStringLiteral("Acessórios ECF-IF"));
  // Both accessory lists stay disabled until a type is chosen.
  EXPECT_FALSE(lacracao->dbComboMD5->isEnabled());
  EXPECT_FALSE(lacracao->dbComboUAP->isEnabled());
  QTest::keyClicks(lacracao->NR_LAC_INT_SB_APLICADA, QStringLiteral("123"));
  // An SB seal alone is refused because the accessory type is still missing.
  EXPECT_FALSE(lacracao->FormCloseQuery());
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("<Tipo Acessório> não informado!"));

  // A suspended UAP act is listed with its end date and refused.
  escolhe(lacracao->DBComboTipoAcessorio, 2);
  EXPECT_TRUE(lacracao->dbComboUAP->isEnabled());
  EXPECT_FALSE(lacracao->dbComboMD5->isEnabled());
  const int suspenso = indiceCom(lacracao->dbComboUAP, QStringLiteral("UAP-004/2018"));
  ASSERT_GE(suspenso, 0);
  EXPECT_TRUE(lacracao->dbComboUAP->itemText(suspenso).endsWith(QStringLiteral(" em 30/06/2024")));
  escolhe(lacracao->dbComboUAP, suspenso);
  // A serial is given so that the suspended act is the only reason for the refusal.
  lacracao->NM_FABRICAO_UAP->setText(QStringLiteral("4455"));
  dialogs.clearShown();
  EXPECT_FALSE(lacracao->FormCloseQuery());
  EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("Ato de Registro UAP-004/2018 ")));
  EXPECT_TRUE(dialogs.lastText().endsWith(QStringLiteral(",\nUso não autorizado!")));

  // PAF: the developer's list, a suspended program refused, the active one taken.
  escolhe(lacracao->DBComboTipoAcessorio, 1);
  EXPECT_TRUE(lacracao->dbComboUAP->currentText().isEmpty()) << "a disabled box is emptied";
  EXPECT_TRUE(lacracao->NM_FABRICAO_UAP->text().isEmpty());
  dialogs.clearShown();
  EXPECT_FALSE(lacracao->FormCloseQuery());
  EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("MD5 não informado! Clique no botão")));
  // The TCR prompt that btBuscaMD5 raises is answered with "18".
  dialogs.input(QStringLiteral("18"));
  lacracao->btBuscaMD5->click();
  // The search fills only the dialog's list; the record is not yet written.
  EXPECT_TRUE(campo("CD_TCR_DESENVOLVEDORA")->AsString().isEmpty()) << "the record changes by OK only";
  escolhe(lacracao->dbComboMD5, indiceCom(lacracao->dbComboMD5, QStringLiteral("SUSPENSO")));
  dialogs.clearShown();
  EXPECT_FALSE(lacracao->FormCloseQuery());
  EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("PAF-ECF ( 5E7A9C1B3D2F40618293A4B5C6D7E8F1 Versão")));
  escolhe(lacracao->dbComboMD5, indiceCom(lacracao->dbComboMD5, QStringLiteral("A1B2C3D4")));
  dialogs.clearShown();
  // The active program is taken, and the type, the MD5 line and the padded TCR reach the record.
  EXPECT_TRUE(lacracao->FormCloseQuery()) << dialogs.texts().join(u'|').toStdString();
  EXPECT_EQ(campo("TP_ACESSORIO")->AsString(), QStringLiteral("PAF"));
  EXPECT_TRUE(campo("CD_MD5")->AsString().startsWith(QStringLiteral("A1B2C3D4E5F60718293A4B5C6D7E8F90 ")));
  EXPECT_EQ(campo("CD_TCR_DESENVOLVEDORA")->AsString(), QStringLiteral("000018"));
}

// The pending list closed (the certificate form's "Fechar", the program's
// end) after the dialog took a PAF: its copy of the record holds nothing and
// runs nothing, so nothing is said, least of all a connection error; read
// again, the list is followed again.
TEST_F(DadosComplementaresTest, ClosingThePendingListAfterTheDialogSaysNothing) {
  // Any exception that reaches the application goes through TrataExcecoes, whose messages would
  // show up in dialogs.
  setApplicationExceptionHandler(TrataExcecoes);
  novo("003/2018", "FT0300000001");
  mfd("ETIQUETA", "FIXA BLINDADA", "NÃO POSSUI");
  lacracao->FormShow();
  QTest::keyClicks(lacracao->NR_LAC_INT_SB_APLICADA, QStringLiteral("123"));
  escolhe(lacracao->DBComboTipoAcessorio, 1);
  dialogs.input(QStringLiteral("18"));
  lacracao->btBuscaMD5->click();
  escolhe(lacracao->dbComboMD5, indiceCom(lacracao->dbComboMD5, QStringLiteral("A1B2C3D4")));
  ASSERT_TRUE(lacracao->FormCloseQuery()) << dialogs.texts().join(u'|').toStdString();
  ASSERT_EQ(campo("TP_ACESSORIO")->AsString(), QStringLiteral("PAF"));
  dialogs.clearShown();
  // Closing the pending list while the dialog's copy still holds a PAF.
  dm->cdsPendentes->Close();
  QCoreApplication::processEvents();
  EXPECT_EQ(dialogs.texts(), QStringList());
  // The copy follows the list and closes too.
  EXPECT_FALSE(lacracao->dados->dataSet()->Active());
  form->hide();
  // Reopening the form reopens the list, and the copy becomes active again, still without a
  // message.
  abre(1);
  EXPECT_EQ(dialogs.texts(), QStringList());
  EXPECT_TRUE(lacracao->dados->dataSet()->Active());
  // The handler is reset so other tests run without it.
  setApplicationExceptionHandler({});
}

TEST_F(DadosComplementaresTest, HoverTextsAndTheInitialSealingChecksOnLeavingTheMotive) {
  novo("003/2018", "FT0300000001");
  form->MostraDica(edit("CD_EMPRESA_IE"));
  // Each widget's hover text goes to stMensagens. The external seal's text names the field's
  // display name.
  EXPECT_TRUE(form->stMensagens->text().startsWith(QStringLiteral("Informe inscrição do usuário, pressione TAB")));
  form->MostraDica(edit("NR_LAC_EXT_APLIC_APOS1"));
  EXPECT_EQ(form->stMensagens->text(),
            QStringLiteral("Informe <") + campo("NR_LAC_EXT_APLIC_APOS1")->DisplayName() +
                QStringLiteral(">. Podem ser ignorados o TCR e zeros à esquerda do lacre que serão acrescidos ao "
                               "avançar para o próximo campo"));
  form->MostraDica(edit("NR_LAC_INT_MFD_APLICADA"));
  EXPECT_EQ(form->stMensagens->text(), QStringLiteral("Para editar este campo dê um duplo clique sobre seu conteúdo!"));
  // A widget without a hover text clears the line.
  form->MostraDica(form->GroupBox5);
  EXPECT_TRUE(form->stMensagens->text().isEmpty());

  // A suspended taxpayer under the initial-sealing motive (novo's default) is refused on leaving
  // the motive.
  campo("DS_EMPRESA_SITUACAO")->setAsString(QStringLiteral("SUSPENSO"));
  form->SaiMotivo();
  EXPECT_TRUE(dialogs.lastText().startsWith(
      QStringLiteral("Não é possível emitir VOKe de lacração inicial para este contribuinte devido a pendências")));
  // Without a registration, the check asks for it instead.
  campo("CD_EMPRESA_IE")->Clear();
  QApplication::processEvents();
  edit("DT_INTERV_INICIO")->setFocus();
  dialogs.clearShown();
  form->SaiMotivo();
  EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Inscrição do contribuinte usuário do ECF não informada!")});
}

TEST_F(DadosComplementaresTest, DadosComplementaresOpensTheInitialSealingDialog) {
  novo("003/2018", "FT0300000001");
  campo("CD_EMPRESA_CNPJ")->setAsString(QStringLiteral("90123456000131"));
  bool aberto = false;
  // btDadosComplementaresClick does not return until the dialog closes, so the visibility check
  // and the Cancel come from a timer that fires while the dialog is open.
  QTimer::singleShot(50, lacracao, [&] {
    aberto = lacracao->isVisible();
    lacracao->btCancelar->click();
  });
  // Kept so the button's enabled state is shown to come back unchanged after the dialog.
  const bool habilitado = form->btDadosComplementares->isEnabled();
  form->btDadosComplementaresClick();
  EXPECT_TRUE(aberto);
  EXPECT_EQ(lacracao->result(), QDialog::Rejected);
  EXPECT_EQ(form->btDadosComplementares->isEnabled(), habilitado);
}

// The declarations open where their own questions put them: sized to them and
// centred over the certificate form, at every opening, however many
// questions the opening before showed.
TEST_F(DadosComplementaresTest, DeclarationsOpenCentredAtTheirOwnSizeAtEveryOpening) {
  novo("003/2018", "FT0300000010", 1);
  QWidget *certificado = fManutencao;
  // Alternating between the two layouts, so each opening must drop the size the previous one used.
  for (const bool comMFD : {false, true, false, true}) {
    SCOPED_TRACE(comMFD ? "with the MFD questions" : "seals only");
    campo("QT_LACRES_EXT")->setAsInteger(3);
    // MFD data before adds the MFD questions; empty values leave only the seals question.
    campo("NR_MFD_ANTES")->setAsString(comMFD ? QStringLiteral("MFD300010") : QString());
    campo("NR_LAC_INT_MFD_REMOVIDA")->setAsString(comMFD ? QStringLiteral("000123") : QString());
    // Reparented with its own window flags, so it stays a window placed over the certificate form.
    flag->setParent(certificado, flag->windowFlags());
    flag->show();
    QCoreApplication::processEvents();
    // The size is the layout's hint, grown to at least its minimum.
    EXPECT_EQ(flag->size(), flag->sizeHint().expandedTo(flag->minimumSizeHint()));
    // Vertically centred over the form, within two pixels.
    EXPECT_NEAR(flag->geometry().center().y(), certificado->geometry().center().y(), 2);
    // Hidden, with events processed, so the next opening starts anew.
    flag->hide();
    QCoreApplication::processEvents();
  }
}
