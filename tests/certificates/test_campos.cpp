// The certificate form's field handlers: seals and dates on leaving, refused
// keys, the establishment look-up and the ECF choice.
#include "manutencao_fixture.h"
#include "platform/dataset/widgets/DataBinder.h"

#include <QKeyEvent>
#include <QtTest/QTest>

// Fixture that adds two helpers to ManutencaoTest: a record freshly put into insert mode, and a
// motive picked the way a user would pick it.
class CamposTest : public ManutencaoTest {
 protected:
  // Opens the form for usage type `tipo` and puts the focus on the start date before pressing the
  // navigator's insert. It then forgets the dialogs shown while opening, so each check counts only
  // the messages its own steps raise.
  void novo(int tipo = 1) {
    abre(tipo);
    edit("DT_INTERV_INICIO")->setFocus();
    navegador("nbInsert")->click();
    dialogs.clearShown();
  }
  // setCurrentIndex alone does not emit activated, which Qt sends only on user interaction.
  // Emitting it by hand runs the form's motive handler as a real pick would.
  void escolheMotivo(int indice) {
    QComboBox *m = combo("DbComboMotivo");
    m->setCurrentIndex(indice);
    emit m->activated(indice);
  }
};

TEST_F(CamposTest, SealsAreCompletedOnLeavingAndRefusedWhenNotNumbers) {
  // Each case gives the field, the text typed, what the data set holds afterwards, and the one
  // dialog text expected (empty when accepted). With the issuer TCR 012345, "123" in an external
  // seal becomes 012345000123, the TCR followed by the seal padded to six digits. A full
  // twelve-digit text is kept as typed, and the internal seal 4711 is only zero-padded to twelve.
  const struct {
    const char *campo, *digitado, *gravado, *mensagem;
  } casos[] = {
      {"NR_LAC_EXT_APLIC_APOS1", "123", "012345000123", ""},
      {"NR_LAC_EXT_DURANTE6", "000018000777", "000018000777", ""},
      {"NR_LAC_INT_SB_APLICADA", "4711", "000000004711", ""},
      {"NR_LAC_INT_MFD_REMOVIDA", "12A", "", "Campo deve conter somente dígitos!"},
      {"NR_LAC_INT_SB_REMOVIDA", "12-3", "", "Informação inválida!"},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.campo);
    novo(); // a refused text would stay in its box
    // The issuer's TCR is the 012345 that leads the completed external seal in the first case.
    campo("CD_EMITENTE_TCR")->setAsString(QStringLiteral("012345"));
    QLineEdit *e = edit(c.campo);
    // The focus is given with a mouse reason and events are processed, so the field's focus-in
    // work has run before anything is typed.
    e->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    DefineSomenteLeitura(e, false); // open whatever the ECF's rules say
    e->setEnabled(true);
    // Selecting all makes the typed keys replace whatever the box held.
    e->selectAll();
    QTest::keyClicks(e, QString::fromLatin1(c.digitado));
    // Precondition: the pending data set reports this edit as holding typed text, so the exit
    // handler below has something to check.
    ASSERT_TRUE(form->dsPendentes->holdsTyped(e));
    // Cleared here so only the exit handler's dialog is counted.
    dialogs.clearShown();
    // The field's prefix picks the handler: NR_LAC_EXT fields go through SaiLacreExterno, the
    // internal ones through SaiLacreInterno.
    const bool aceito = QString::fromLatin1(c.campo).startsWith(QStringLiteral("NR_LAC_EXT"))
                            ? form->SaiLacreExterno(e)
                            : form->SaiLacreInterno(e);
    QApplication::processEvents();
    // The handler returns true exactly when no message is expected. `*c.mensagem == 0` tests for
    // the empty C string.
    EXPECT_EQ(aceito, *c.mensagem == 0);
    EXPECT_EQ(campo(c.campo)->AsString(), QString::fromLatin1(c.gravado));
    // value(0) gives an empty QString when nothing was shown, so this check also holds for the
    // accepted cases.
    EXPECT_EQ(dialogs.texts().value(0), QString::fromUtf8(c.mensagem));
    EXPECT_EQ(dialogs.texts().size(), *c.mensagem ? 1 : 0);
    // Discards the record so the next case's novo starts from a clean insert.
    dm->cdsPendentes->Cancel();
  }
}

// The intervention's dates are checked as they are written: a day after the
// server's is refused in the form's words, once, the date before kept and
// the typed one left in its box; "Fechar" writes nothing, so says nothing.
TEST_F(CamposTest, ADateAfterTheServerDayIsRefusedUnlessClosing) {
  // The server clock is fixed so the messages' date is deterministic: 15/03/2025 is one day after
  // it, and 14/03/2025 is the same day.
  DataHoraServidor = QDateTime(QDate(2025, 3, 14), QTime(10, 15));
  // Empties `nome`, types `texto` from its first position, then gives the focus to `para`, so
  // leaving the field runs its exit check.
  const auto deixa = [this](const char *nome, const QString &texto, QWidget *para) {
    QLineEdit *e = edit(nome);
    e->setFocus(Qt::MouseFocusReason);
    e->selectAll();
    // Delete removes the selected text, leaving only what the display itself adds (the slashes
    // stripped at the check further down).
    QTest::keyClick(e, Qt::Key_Delete);
    // Moves the cursor to the start without selecting, so the digits fill the box from its first
    // position.
    e->home(false);
    QTest::keyClicks(e, texto);
    // Cleared just before leaving, so only the exit check's messages are counted.
    dialogs.clearShown();
    para->setFocus(Qt::MouseFocusReason);
    // Events are processed three times, so work the focus change posts has run before the checks.
    for (int i = 0; i < 3; ++i)
      QApplication::processEvents();
  };
  // The start one day after the server day is refused, a termination on the server day is written
  // as 14/03/2025, and a termination on 01/04/2025 is refused.
  const struct {
    const char *campo, *digitado, *gravado, *mensagem;
  } casos[] = {
      {"DT_INTERV_INICIO", "15032025", "", "Data de início maior que data atual 14/03/2025"},
      {"DT_INTERV_TERMINO", "14032025", "14/03/2025", ""},
      {"DT_INTERV_TERMINO", "01042025", "", "Data de término do serviço maior que data atual 14/03/2025"},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(std::string(c.campo) + " " + c.digitado);
    novo();
    escolheMotivo(1);
    // Leaving goes to CD_EMPRESA_IM, a field unrelated to the dates.
    deixa(c.campo, QString::fromLatin1(c.digitado), edit("CD_EMPRESA_IM"));
    EXPECT_EQ(campo(c.campo)->AsString(), QString::fromLatin1(c.gravado));
    // On refusal there is exactly one message, the focus is back on the date box, and the typed
    // digits are still displayed there.
    if (*c.mensagem) {
      EXPECT_EQ(dialogs.texts(), QStringList{QString::fromUtf8(c.mensagem)});
      EXPECT_EQ(QApplication::focusWidget(), edit(c.campo));
      EXPECT_EQ(edit(c.campo)->displayText().remove(u'/'), QString::fromLatin1(c.digitado));
    } else {
      EXPECT_EQ(dialogs.texts(), QStringList());
    }
    dm->cdsPendentes->Cancel();
  }
  // Left for "Fechar": nothing written, nothing said.
  novo();
  escolheMotivo(1);
  // The same refused start date, but the focus goes to the Fechar button instead of a field.
  deixa("DT_INTERV_INICIO", QStringLiteral("15032025"), form->btFechar);
  EXPECT_EQ(dialogs.texts(), QStringList());
  EXPECT_TRUE(campo("DT_INTERV_INICIO")->IsNull());
}

TEST_F(CamposTest, ABlankMunicipalRegistrationEmptiesTheIssqnValues) {
  novo();
  campo("VLR_ISSQN_ST_APOS")->setAsFloat(10.5);
  campo("ALIQ_ISSQN_ALIQUOTA2")->setAsFloat(5);
  // An empty municipal registration, with the handler called directly rather than through a focus
  // change.
  edit("CD_EMPRESA_IM")->setText(QString());
  form->SaiInscricaoMunicipal();
  // Both ISSQN values, set just above, are left null.
  EXPECT_TRUE(campo("VLR_ISSQN_ST_APOS")->IsNull());
  EXPECT_TRUE(campo("ALIQ_ISSQN_ALIQUOTA2")->IsNull());
}

TEST_F(CamposTest, TypingIntoTheListBoxesIsRefused) {
  novo();
  const struct {
    const char *caixa, *mensagem;
  } casos[] = {
      {"DbComboLocal", "Modificação não permitida neste campo!\nSelecione um item da lista disponível nesta caixa"},
      {"DbComboMotivo", "Modificação não permitida neste campo!\nSelecione um item da lista disponível nesta caixa"},
      {"DBComboServico", "Modificação não permitida neste campo!\nSelecione um item da lista disponível nesta caixa"},
      {"dbComboEmpresaAnterior",
       "Digitação não permitida neste campo!\nSelecione um item da lista disponível nesta caixa"},
      {"DbComboNumFab", "Motivo da intervenção não selecionado!"},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.caixa);
    QComboBox *cb = combo(c.caixa);
    const QString antes = cb->currentText();
    dialogs.clearShown();
    // A synthetic key press is sent straight to the combo's line edit, as typing "a" would send
    // it.
    QKeyEvent tecla(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(cb->lineEdit(), &tecla);
    // Each box answers with its own single message. The ECF box, with no motive chosen yet, asks
    // for the motive instead of refusing the key.
    EXPECT_EQ(dialogs.texts(), QStringList{QString::fromUtf8(c.mensagem)});
    // The key is swallowed: the box's text is unchanged.
    EXPECT_EQ(cb->currentText(), antes);
  }
}

TEST_F(CamposTest, TaxpayerLookUpFillsTheEstablishmentAndListsItsEcfs) {
  novo();
  escolheMotivo(1);
  dialogs.clearShown();
  QLineEdit *ie = edit("CD_EMPRESA_IE");
  // The same registration with a different last digit (643 here, 642 below) is refused as invalid.
  // No establishment is looked up.
  ie->setText(QStringLiteral("1002003004643"));
  form->BuscaContribuinte();
  EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Inscrição do usuário de ECF inválida!")});

  dialogs.clearShown();
  // Through the focus, as the technician leaves the field.
  ie->setFocus();
  ie->setText(QStringLiteral("1002003004642"));
  // Moving the focus away from the registration runs the look-up the direct call ran above.
  edit("CD_EMPRESA_IM")->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(campo("NM_EMPRESA")->AsString(), QStringLiteral("MERCADINHO BOA VISTA LTDA"));
  EXPECT_EQ(campo("CD_EMPRESA_CNPJ")->AsString(), QStringLiteral("78901234000105"));
  EXPECT_EQ(campo("DS_EMPRESA_SITUACAO")->AsString(), QStringLiteral("ATIVO"));
  // The ECF box lists exactly the one serial found for this taxpayer.
  EXPECT_EQ(TfManutencao::ItensDe(combo("DbComboNumFab")), QStringList{QStringLiteral("FT0100000123")});
  // On failure the streamed text shows every message joined by "|".
  EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'|').toStdString();
}

TEST_F(CamposTest, AnInitialSealingForATaxpayerWithPendingRegisterIsRefused) {
  novo();
  // Index 0 is the initial-sealing motive, which this taxpayer may not take.
  escolheMotivo(0);
  dialogs.clearShown();
  edit("CD_EMPRESA_IE")->setText(QStringLiteral("1002003004987"));
  form->BuscaContribuinte();
  // Asserted first so indexing [0] is valid.
  ASSERT_EQ(dialogs.texts().size(), 1);
  EXPECT_TRUE(dialogs.texts()[0].startsWith(
      QStringLiteral("Não é possível emitir VOKe de lacração inicial para este contribuinte\ndevido a existência de "
                     "pendências cadastrais junto à QAL/QZ.")));
  // The refusal also undoes the motive choice: the box has no item selected.
  EXPECT_EQ(TfManutencao::ItemIndex(combo("DbComboMotivo")), -1);
}

// PADARIA, motive 01: the new ECF is listed and choosing it fills its act.
TEST_F(CamposTest, ChoosingTheEcfFillsItsAct) {
  novo();
  escolheMotivo(0);
  edit("CD_EMPRESA_IE")->setText(QStringLiteral("1002003004723"));
  form->BuscaContribuinte();
  QComboBox *ecf = combo("DbComboNumFab");
  // Under motive 01 only this one new ECF is offered.
  ASSERT_EQ(TfManutencao::ItensDe(ecf), QStringList{QStringLiteral("FT0100000124")});
  dialogs.clearShown();
  // Picked as a user would pick it, so the box's activated handler fills the act's fields.
  ecf->setCurrentIndex(0);
  emit ecf->activated(0);
  EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'|').toStdString();
  EXPECT_EQ(campo("CD_ECF_NUMFAB")->AsString(), QStringLiteral("FT0100000124"));
  EXPECT_EQ(campo("CD_ECF_ATO")->AsString(), QStringLiteral("001/2015"));
  EXPECT_EQ(campo("CD_ECF_MARCA")->AsString(), QStringLiteral("FISCALTEC"));
  // The third tab's caption ends with the act's external seal count, 2 here.
  EXPECT_EQ(form->StaticText6->text(), QStringLiteral("10 - L A C R E S    E X T E R N O S  -  2"));
}

// PADARIA: an authorized ECF chosen for a maintenance, then the motive
// changed to an initial sealing, whose list holds only new ECFs: the serial
// is blanked and so is everything its choice filled from its act.
TEST_F(CamposTest, AMotiveThatNoLongerListsTheEcfBlanksItsActWithIt) {
  novo();
  escolheMotivo(1);
  edit("CD_EMPRESA_IE")->setText(QStringLiteral("1002003004723"));
  form->BuscaContribuinte();
  QComboBox *ecf = combo("DbComboNumFab");
  // Guards setCurrentIndex(0) below, which needs at least one listed ECF.
  ASSERT_GT(ecf->count(), 0);
  ecf->setCurrentIndex(0);
  emit ecf->activated(0);
  // Fields filled from the chosen ECF's act. They are checked as filled first, then as blanked.
  const char *doAto[] = {"CD_ECF_ATO", "CD_ECF_TIPO_EQUIP", "CD_ECF_MARCA", "CD_ECF_MODELO", "DS_ECF_MFD"};
  for (const char *c : doAto)
    ASSERT_FALSE(edit(c)->text().isEmpty()) << c;
  // Kept so the next step can prove the new motive's list no longer holds this serial.
  const QString antes = ecf->currentText();
  dialogs.clearShown();
  escolheMotivo(0);
  // Precondition of the test: the blanking below must come from the serial dropping out of the
  // list.
  ASSERT_FALSE(TfManutencao::ItensDe(ecf).contains(antes));
  EXPECT_EQ(ecf->currentText(), QString());
  EXPECT_EQ(campo("CD_ECF_NUMFAB")->AsString(), QString());
  for (const char *c : doAto) {
    EXPECT_EQ(campo(c)->AsString(), QString()) << c;
    EXPECT_EQ(edit(c)->text(), QString()) << c;
  }
}

TEST_F(CamposTest, DeveloperLookUpForPafTests) {
  // Usage type 2 looks the establishment up by the developer's CNPJ through BuscaDesenvolvedora.
  novo(2);
  escolheMotivo(1);
  dialogs.clearShown();
  edit("CD_EMPRESA_CNPJ")->setText(QStringLiteral("56789012000100"));
  form->BuscaDesenvolvedora();
  // A developer found this way gets "-" as its situation.
  EXPECT_EQ(campo("DS_EMPRESA_SITUACAO")->AsString(), QStringLiteral("-"));
  EXPECT_FALSE(campo("NM_EMPRESA")->AsString().isEmpty());
  EXPECT_EQ(TfManutencao::ItensDe(combo("DbComboNumFab")), QStringList{QStringLiteral("FT0100000202")});
  // The same CNPJ with a different last digit is refused with one message.
  edit("CD_EMPRESA_CNPJ")->setText(QStringLiteral("56789012000101"));
  dialogs.clearShown();
  form->BuscaDesenvolvedora();
  EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("CNPJ da empresa desenvolvedora de PAF inválido!")});
}

TEST_F(CamposTest, TheEcfBoxAsksForTheMotiveFirstAndForTwentyCharactersAtMost) {
  novo();
  QComboBox *ecf = combo("DbComboNumFab");
  // The focus enters the ECF box before any motive is chosen and before its list holds anything.
  ecf->setFocus();
  // Said once the box has the focus whole, then the focus goes back.
  for (int i = 0; i < 3; ++i)
    QApplication::processEvents();
  EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Selecione motivo da intervenção!")});
  // After the message the focus is handed to the motive box.
  EXPECT_EQ(QApplication::focusWidget(), combo("DbComboMotivo"));

  // With a list the box is entered without a word.
  ecf->addItem(QStringLiteral("FT0100000123"));
  dialogs.clearShown();
  ecf->setFocus();
  QApplication::processEvents();
  EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'|').toStdString();

  // Boundary cases for the 20-character limit. Surrounding spaces do not count, so the padded 20
  // is taken while 21 is refused.
  const struct {
    const char *texto;
    bool recusado;
  } casos[] = {
      {"FT0100000123", false},
      {"FT01000001234567890X", false},     // 20
      {"  FT01000001234567890X  ", false}, // 20 once trimmed
      {"FT01000001234567890XY", true},     // 21
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.texto);
    // Emptied first, so the next text is always a change and its handler runs even when it repeats
    // the last case.
    ecf->setEditText(QString());
    dialogs.clearShown();
    ecf->setEditText(QString::fromLatin1(c.texto));
    EXPECT_EQ(dialogs.texts(),
              c.recusado ? QStringList{QStringLiteral("Limite máximo de caracteres igual 20")} : QStringList());
  }
}
