// The pending certificate: a new record, the basic checks of a post, the
// local file per user and usage type, the close question and the settings
// keys that bring the user back to the record he left.
#include "manutencao_fixture.h"

#include "core/uSequencia.h"

#include <QDialog>
#include <QFile>
#include <QTimer>

namespace {
// The exact text and wording of the question that closing the form asks while a record is being
// inserted.
const QString kPerguntaFechar = QStringLiteral(
    "Senhor usuário,\n\nVocê está fechando esta sessão sem salvar o registro atual!\n\nDeseja retornar mesmo assim?");
}

TEST_F(ManutencaoTest, NewRecordTakesTheServerClockCompanyTechnicianAndUsage) {
  const struct {
    int tipo;
    const char *flag, *ie, *uso, *mensagem;
  } casos[] = {
      {1, "-----1---------", "", " - Uso FISCAL", "Informe inscrição do contribuinte usuário do ECF."},
      {2, "-----2---------", "0000000000000", " - Uso TESTE-PAF", "Informe CNPJ da empresa desenvolvedora de PAF."},
      {3, "-----3---------", "", " - Uso DEMONSTRACAO", "Informe inscrição do contribuinte usuário do ECF."},
  };
  // The server clock feeds DT_INICIALIZACAO and the identifier, so 09:08:07 on 14/03/2025 gives
  // 20250314-090807.
  relogioDoServidor(QStringLiteral("2025-03-14 09:08:07"));
  // Each usage type gets its own control flag and prompt. Type 2 comes with a prefilled IE, an IE
  // that is read-only and an editable CNPJ, while types 1 and 3 have the reverse.
  for (const auto &c : casos) {
    SCOPED_TRACE(c.tipo);
    abre(c.tipo);
    dialogs.clearShown();
    edit("DT_INTERV_INICIO")->setFocus();
    navegador("nbInsert")->click();
    ASSERT_EQ(dm->cdsPendentes->State(), DataSetState::Insert);
    EXPECT_EQ(campo("FL_FLAG_CONTROLE")->AsString(), QString::fromLatin1(c.flag));
    EXPECT_EQ(campo("CD_EMPRESA_IE")->AsString(), QString::fromLatin1(c.ie));
    EXPECT_EQ(campo("ID_ATESTADO")->AsInteger(), 0);
    EXPECT_FALSE(campo("ID_ATESTADO")->IsNull());
    EXPECT_EQ(campo("DT_INICIALIZACAO")->AsDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")),
              QStringLiteral("14/03/2025 09:08:07"));
    EXPECT_EQ(campo("DS_MODELO_FORMULARIO")->AsString(), QStringLiteral("060757"));
    EXPECT_EQ(campo("NM_EMITENTE")->AsString(), QStringLiteral("ASSISTEC AUTOMAÇÃO COMERCIAL LTDA"));
    EXPECT_EQ(campo("CD_EMITENTE_TCR")->AsString(), QStringLiteral("000018"));
    EXPECT_EQ(campo("CD_TECNICO_CPF")->AsString(), QStringLiteral("12345678909"));
    EXPECT_EQ(campo("NM_TECNICO_NOME")->AsString(), QStringLiteral("JOSE CARLOS PEREIRA"));
    EXPECT_EQ(campo("FL_EMPRESA_ANTERIOR_CAPTURADA")->AsString(), QStringLiteral("N"));
    EXPECT_EQ(form->stIntervencaoAtiva->text(),
              QStringLiteral("Identificador desta intervenção: 20250314-090807") + QString::fromLatin1(c.uso));
    EXPECT_EQ(dialogs.texts(), QStringList{QString::fromUtf8(c.mensagem)});
    EXPECT_EQ(SomenteLeitura(edit("CD_EMPRESA_IE")), c.tipo == 2);
    EXPECT_EQ(SomenteLeitura(edit("CD_EMPRESA_CNPJ")), c.tipo != 2);
    if (c.tipo != 1) {
      // Types 2 and 3 prefill DS_INTERV_SERVICO with "99" followed by the type minus one, so "991"
      // and "992".
      EXPECT_EQ(campo("DS_INTERV_SERVICO")->AsString().left(3), QStringLiteral("99%1").arg(c.tipo - 1));
    }
    // The insert is cancelled and the form hidden so that the next usage type opens with nothing
    // pending.
    dm->cdsPendentes->Cancel();
    form->hide();
  }
}

TEST_F(ManutencaoTest, PostListsTheMissingBasicDataAndSavesNothing) {
  abre(1);
  navegador("nbInsert")->click();
  // The serial sits in the list but the edit text is blank, so the post reports it as not given
  // rather than as outside the list.
  combo("DbComboNumFab")->addItem(QStringLiteral("FT0100000123"));
  combo("DbComboNumFab")->setEditText(QString());
  dialogs.clearShown();
  navegador("nbPost")->click();
  EXPECT_EQ(dialogs.texts(),
            QStringList{QStringLiteral("Informações básicas:\nFavor preencher/revisar os campos:\n\n"
                                       "Nr. fabricação do ECF não informado!\nInicio da intervenção\n"
                                       "Termino da intervenção\nLocal da intervenção\nMotivo da intervenção\n"
                                       "Principal serviço executado\n")});
  // A refused post keeps the Insert state and writes no pending file.
  EXPECT_EQ(dm->cdsPendentes->State(), DataSetState::Insert);
  EXPECT_FALSE(QFile::exists(arquivo(1)));

  // A serial outside the list is named as such.
  combo("DbComboNumFab")->setEditText(QStringLiteral("XX999"));
  dialogs.clearShown();
  navegador("nbPost")->click();
  ASSERT_EQ(dialogs.texts().size(), 1);
  EXPECT_TRUE(dialogs.texts()[0].contains(QStringLiteral("Nr. fabricação do ECF não contido na respectiva lista \n")));

  // Leaving by "&Fechar": no list; the data layer then names the required fields.
  form->btFechar->setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(form->btFechar->hasFocus());
  dialogs.clearShown();
  form->Navega(TDBNavigator::nbPost);
  ASSERT_EQ(dialogs.texts().size(), 1);
  EXPECT_TRUE(dialogs.texts()[0].startsWith(QStringLiteral("O(s) campo(s) abaixo deve(em) conter um valor:\n\n")));
  EXPECT_FALSE(dialogs.texts()[0].contains(QStringLiteral("Informações básicas")));
  EXPECT_EQ(dm->cdsPendentes->State(), DataSetState::Insert);
}

TEST_F(ManutencaoTest, EmptyCredentialedListBlanksTheSerialAndTheRequiredTextNamesIt) {
  abre(1);
  navegador("nbInsert")->click();
  preencheCompleto();
  // No list yet: the server is asked, and for this registration it has none.
  QComboBox *ecf = combo("DbComboNumFab");
  // An empty list makes the form ask the server for the serials of this IE. The server has none,
  // so the serial is blanked and the required-field message names only that field.
  ecf->clear();
  ecf->setEditText(QStringLiteral("FT0100000123"));
  poeSemRegra("CD_EMPRESA_IE", QStringLiteral("1002003009999"));
  edit("CD_EMPRESA_IE")->setText(QStringLiteral("1002003009999"));
  dialogs.clearShown();
  form->Navega(TDBNavigator::nbPost);
  ASSERT_EQ(dialogs.texts().size(), 1);
  EXPECT_EQ(dialogs.texts()[0],
            QStringLiteral("O(s) campo(s) abaixo deve(em) conter um valor:\n\nNúmero de Fabricação-ECF\n"));
  EXPECT_TRUE(campo("CD_ECF_NUMFAB")->IsNull() || campo("CD_ECF_NUMFAB")->AsString().isEmpty());
  EXPECT_EQ(dm->cdsPendentes->State(), DataSetState::Insert);
  EXPECT_FALSE(QFile::exists(arquivo(1)));
}

TEST_F(ManutencaoTest, PendingFilesPerUsageTypeAndADeletionWrittenAtOnce) {
  abre(1);
  navegador("nbInsert")->click();
  preencheCompleto();
  navegador("nbPost")->click();
  // A successful post returns to Browse and writes the pending file for this user and usage type
  // at once.
  ASSERT_EQ(dm->cdsPendentes->State(), DataSetState::Browse) << dialogs.texts().join(u'|').toStdString();
  ASSERT_TRUE(QFile::exists(arquivo(1)));
  {
    ClientDataSet lido;
    lido.LoadFromFile(arquivo(1));
    ASSERT_EQ(lido.RecordCount(), 1);
    EXPECT_EQ(lido.FieldByName(QStringLiteral("CD_ECF_NUMFAB"))->AsString(), QStringLiteral("FT0100000123"));
    // The saved file holds every one of the 152 fields of the dataset.
    EXPECT_EQ(lido.FieldCount(), 152);
  }
  form->close();

  // Usage type 2 has its own file: nothing of type 1 shows.
  abre(2);
  // A usage type with no file yet opens empty, shows the placeholder, and creates no file just by
  // opening.
  EXPECT_TRUE(dm->cdsPendentes->IsEmpty());
  EXPECT_EQ(form->stIntervencaoAtiva->text(), QStringLiteral("<Atestado não disponível - Clique (+) para incluir>"));
  EXPECT_FALSE(QFile::exists(arquivo(2)));
  form->close();

  // Type 1 again: the record is there; deleting it rewrites the file at once,
  // so a process killed before the close does not bring it back.
  abre(1);
  ASSERT_EQ(dm->cdsPendentes->RecordCount(), 1);
  dialogs.yes();
  navegador("nbDelete")->click();
  EXPECT_EQ(dialogs.texts().last(), QStringLiteral("Confirma exclusão deste registro?"));
  // The file is read back while the form is still open, which proves the deletion was written
  // without waiting for the close.
  ClientDataSet lido;
  lido.LoadFromFile(arquivo(1));
  EXPECT_EQ(lido.RecordCount(), 0);
}

TEST_F(ManutencaoTest, AnUnreadableFileIsKeptAsideAndNeverOverwritten) {
  abre(1);
  navegador("nbInsert")->click();
  preencheCompleto();
  navegador("nbPost")->click();
  form->close();
  QFile f(arquivo(1));
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  const QByteArray inteiro = f.readAll();
  // Cutting the saved file in half leaves it unreadable to the dataset.
  f.resize(inteiro.size() / 2);
  f.close();
  const QByteArray metade = inteiro.left(inteiro.size() / 2);
  // An earlier copy aside is not replaced either.
  QFile anterior(arquivo(1) + QStringLiteral(".ilegivel"));
  ASSERT_TRUE(anterior.open(QIODevice::WriteOnly));
  anterior.write("anterior");
  anterior.close();

  dialogs.clearShown();
  abre(1);
  // The ".ilegivel" name is already taken, so the aside copy gets ".ilegivel.2". One dialog names
  // both paths, and the dataset still opens, empty.
  const QString copia = arquivo(1) + QStringLiteral(".ilegivel.2");
  ASSERT_EQ(dialogs.texts().size(), 1);
  EXPECT_EQ(dialogs.texts()[0], QStringLiteral("Arquivo de atestados pendentes não pôde ser lido:\n") + arquivo(1) +
                                    QStringLiteral("\n\nFoi preservado como ") + copia);
  EXPECT_TRUE(dm->cdsPendentes->Active());
  EXPECT_TRUE(dm->cdsPendentes->IsEmpty());
  form->close();
  QFile guardado(copia);
  ASSERT_TRUE(guardado.open(QIODevice::ReadOnly));
  // The copy holds the unreadable bytes exactly, and the earlier copy keeps its own content.
  EXPECT_EQ(guardado.readAll(), metade);
  QFile primeira(arquivo(1) + QStringLiteral(".ilegivel"));
  ASSERT_TRUE(primeira.open(QIODevice::ReadOnly));
  EXPECT_EQ(primeira.readAll(), QByteArray("anterior"));
}

TEST_F(ManutencaoTest, ClosingWhileInsertingAsksAndYesDropsTheRecordAndKeepsThePlace) {
  abre(1);
  navegador("nbInsert")->click();
  preencheCompleto();
  navegador("nbPost")->click();
  relogioDoServidor(QStringLiteral("2025-03-14 10:30:00"));
  navegador("nbInsert")->click();
  preencheCompleto();
  navegador("nbPost")->click();
  ASSERT_EQ(dm->cdsPendentes->RecordCount(), 2);
  // The record left current is not the last one, where a reopening would go anyway.
  navegador("nbFirst")->click();
  const QDateTime primeiro = campo("DT_INICIALIZACAO")->AsDateTime();
  navegador("nbLast")->click();
  ASSERT_NE(campo("DT_INICIALIZACAO")->AsDateTime(), primeiro);
  navegador("nbFirst")->click();

  relogioDoServidor(QStringLiteral("2025-03-14 10:45:00"));
  navegador("nbInsert")->click();
  // No keeps the form open with the insert still pending, and FechandoManutencao stays false.
  dialogs.no();
  form->btFechar->click();
  EXPECT_EQ(dialogs.shown().last().text, kPerguntaFechar);
  EXPECT_EQ(dialogs.shown().last().caption, QStringLiteral("Atenção!"));
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(dm->cdsPendentes->State(), DataSetState::Insert);
  EXPECT_FALSE(FechandoManutencao);

  // Yes drops the unsaved record, so two remain. It stores the current record's DT_INICIALIZACAO
  // under PosPendentes and the clock time under the technician's CPF.
  dialogs.yes();
  form->btFechar->click();
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(dm->cdsPendentes->RecordCount(), 2);
  ConfigIni->Reload();
  EXPECT_EQ(ConfigIni->ReadDateTime(QStringLiteral("PARAMETROS"), QStringLiteral("PosPendentes")), primeiro);
  EXPECT_EQ(ConfigIni->ReadDateTime(QStringLiteral("12345678909"), QStringLiteral("ParamInicializacao")),
            relogio.now());

  // Reopening uses PosPendentes to land on the first record.
  abre(1);
  EXPECT_EQ(campo("DT_INICIALIZACAO")->AsDateTime(), primeiro);
  EXPECT_EQ(dm->cdsPendentes->RecNo(), 1);
}

// A new certificate dropped with the navigator's cancel takes its identifier
// and its ECF list with it: the form shows the record it goes back to, or none.
TEST_F(ManutencaoTest, ACancelledCertificateLeavesNeitherItsIdentifierNorItsEcfList) {
  abre(1);
  // The check runs first with no stored certificate and then with one. The expected identifier and
  // ECF list after the cancel differ between the two.
  for (const bool comOutro : {false, true}) {
    SCOPED_TRACE(comOutro);
    QString depois = QStringLiteral("<Atestado não disponível - Clique (+) para incluir>");
    if (comOutro) {
      relogioDoServidor(QStringLiteral("2025-03-14 09:00:00"));
      navegador("nbInsert")->click();
      preencheCompleto();
      navegador("nbPost")->click();
      ASSERT_EQ(dm->cdsPendentes->RecordCount(), 1);
      depois = QStringLiteral("Identificador desta intervenção: 20250314-090000 - Uso FISCAL");
    }
    relogioDoServidor(QStringLiteral("2025-03-14 10:30:00"));
    edit("DT_INTERV_INICIO")->setFocus();
    navegador("nbInsert")->click();
    QComboBox *motivo = combo("DbComboMotivo");
    motivo->setCurrentIndex(0);
    // Picking the reason and looking up the contributor fills the serial list with at least 3
    // items. The group title shows the count and the identifier carries 10:30.
    emit motivo->activated(0);
    edit("CD_EMPRESA_IE")->setText(QStringLiteral("1002003004804"));
    form->BuscaContribuinte();
    ASSERT_GE(combo("DbComboNumFab")->count(), 3);
    ASSERT_TRUE(form->GroupBox8->title().startsWith(QStringLiteral("Identificação do equipamento: (Qtde: ")));
    ASSERT_TRUE(form->stIntervencaoAtiva->text().contains(QStringLiteral("20250314-103000")));
    navegador("nbCancel")->click();
    // After the cancel, the identifier is the stored record's or the placeholder. The list and the
    // title count are those of the stored record, or empty.
    EXPECT_EQ(form->stIntervencaoAtiva->text(), depois);
    // FARMÁCIA's list goes; the stored certificate gets back the one built for it.
    EXPECT_EQ(form->GroupBox8->title(), comOutro ? QStringLiteral("Identificação do equipamento: (Qtde: 1)")
                                                 : QStringLiteral("Identificação do equipamento:"));
    EXPECT_EQ(TfManutencao::ItensDe(combo("DbComboNumFab")),
              comOutro ? QStringList{QStringLiteral("FT0100000123")} : QStringList());
  }
}

TEST_F(ManutencaoTest, ADialogOverTheFormLeavesTheEditIntact) {
  abre(1);
  navegador("nbInsert")->click();
  campo("NR_MFD_ANTES")->setAsString(QStringLiteral("MFD123"));
  QDialog sobre(form);
  // The modal dialog accepts itself after 20 ms. Reactivating the form afterward must neither post
  // nor cancel the insert under way.
  QTimer::singleShot(20, &sobre, [&sobre] { sobre.accept(); });
  sobre.exec();
  QApplication::setActiveWindow(form);
  QApplication::processEvents();
  EXPECT_EQ(dm->cdsPendentes->State(), DataSetState::Insert);
  EXPECT_EQ(campo("NR_MFD_ANTES")->AsString(), QStringLiteral("MFD123"));
}

TEST_F(ManutencaoTest, AnIdentifierThatIsNotDigitsOpensNothing) {
  // An identifier that is not all digits, including an empty one, is refused before any file is
  // opened, and the form ends Rejected.
  for (const char *id : {"../../etc/x", "1234]", ""}) {
    UsuarioLogado.IdentificadorAcesso = QString::fromLatin1(id);
    TipoDeUso = 1;
    dialogs.clearShown();
    EXPECT_EQ(form->exec(), QDialog::Rejected);
    EXPECT_EQ(dialogs.texts(),
              QStringList{QStringLiteral("Identificador de acesso inválido para o arquivo de atestados pendentes!")});
  }
  // The name joins the folder with "Pendentes_", the identifier, "_", the usage type and ".bin".
  EXPECT_EQ(NomeArquivoPendentes(QStringLiteral("/p/"), QStringLiteral("12345678909"), 3),
            QStringLiteral("/p/Pendentes_12345678909_3.bin"));
}

// --- the yearly sequences ---------------------------------------------------------------

class SequenciaTest : public ManutencaoTest {
 protected:
  // Counts the TBSEQUENCIA rows of year `ano` by running a direct query on the test database.
  int linhas(int ano) {
    return int(
        db.engine().query(QStringLiteral("SELECT * FROM VAZORO.TBSEQUENCIA WHERE NR_ANO=%1").arg(ano)).rows.size());
  }
};

// Each case uses its own year, so rows seeded by one case never count for another.
TEST_F(SequenciaTest, TheFormSeedsTheCurrentYearEarlyInJanuaryOrOutsideProduction) {
  const struct {
    QDateTime servidor;
    int ambiente;
    int linhas;
  } casos[] = {
      {QDateTime(QDate(2031, 1, 7), QTime(23, 59)), 0, 2},  {QDateTime(QDate(2032, 1, 8), QTime(0, 0)), 0, 0},
      {QDateTime(QDate(2033, 1, 1), QTime(0, 0)), 0, 2},    {QDateTime(QDate(2034, 6, 15), QTime(12, 0)), 1, 2},
      {QDateTime(QDate(2035, 12, 31), QTime(12, 0)), 0, 0},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.servidor.toString().toStdString());
    DataHoraServidor = c.servidor;
    login->rgConexoes->setItemIndex(c.ambiente);
    abre(1);
    EXPECT_EQ(linhas(c.servidor.date().year()), c.linhas);
    // Seeding must not leave the connection open.
    EXPECT_FALSE(conn->Connected());
    form->close();
  }
}

TEST_F(SequenciaTest, AYearWithOneRowGetsNothingAndARaceIsNoError) {
  // A year that already has one row is left as it is, so the count stays at 1.
  db.engine().execute(QStringLiteral("INSERT INTO VAZORO.TBSEQUENCIA VALUES ('E', 2036, 5)"));
  SemeiaSequencias(2036);
  EXPECT_EQ(linhas(2036), 1);

  // Another workstation adds the rows between this one's query and inserts.
  auto depoisDeAbrir = dm->cdsGenerico->AfterOpen;
  // The hook runs the saved handler first and then inserts both rows of 2037. This happens after
  // the form's query has seen none but before its own inserts run, and the duplicates must raise
  // no dialog.
  dm->cdsGenerico->AfterOpen = [this, depoisDeAbrir](ClientDataSet &d) {
    depoisDeAbrir(d);
    db.engine().execute(QStringLiteral("INSERT INTO VAZORO.TBSEQUENCIA VALUES ('E', 2037, 0)"));
    db.engine().execute(QStringLiteral("INSERT INTO VAZORO.TBSEQUENCIA VALUES ('P', 2037, 0)"));
  };
  DataHoraServidor = QDateTime(QDate(2037, 1, 3), QTime(8, 0));
  dialogs.clearShown();
  abre(1);
  // The original handler is restored so that later opens do not insert again.
  dm->cdsGenerico->AfterOpen = depoisDeAbrir;
  EXPECT_EQ(linhas(2037), 2);
  EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'|').toStdString();
  EXPECT_TRUE(dm->cdsPendentes->Active());
}

TEST_F(SequenciaTest, ASeedingFailureStillLoadsAndIsShownAfterwards) {
  // Without the table, seeding fails, yet the pending data still loads with all 152 fields. The
  // single error dialog comes after the load, and the connection is closed.
  db.engine().execute(QStringLiteral("DROP TABLE VAZORO.TBSEQUENCIA"));
  DataHoraServidor = QDateTime(QDate(2038, 1, 2), QTime(8, 0));
  dialogs.clearShown();
  abre(1);
  EXPECT_TRUE(dm->cdsPendentes->Active());
  EXPECT_EQ(dm->cdsPendentes->FieldCount(), 152);
  ASSERT_EQ(dialogs.texts().size(), 1);
  EXPECT_TRUE(dialogs.texts()[0].startsWith(QStringLiteral("Erro de conexão!")));
  EXPECT_FALSE(conn->Connected());
}
