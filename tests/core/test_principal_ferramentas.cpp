// The main window's tools on the demo database: the export of issued
// certificates, the authorised-ECF search, pending initialisations, access
// administration, the users of a PAF-ECF program, the record as text, the
// version history and the manuals.
#include "test_principal_support.h"

#include "core/uConsultas.h"
#include "core/uFunString.h"
#include "platform/dataset/widgets/DataSetModel.h"

#include <QCheckBox>
#include <QTableView>
#include <QTextBlock>

namespace {

class FerramentasTest : public PrincipalTest {
 protected:
  void SetUp() override {
    PrincipalTest::SetUp();
    // The date-range dialog: answers the periods queued here.
    selecao = std::make_unique<FormularioFalso>();
    auto *p1 = new QDateEdit(selecao.get());
    p1->setObjectName(QStringLiteral("DateTimePicker1"));
    auto *p2 = new QDateEdit(selecao.get());
    p2->setObjectName(QStringLiteral("DateTimePicker2"));
    auto *intervalo = new QCheckBox(selecao.get());
    intervalo->setObjectName(QStringLiteral("cbIntervalo"));
    selecao->aoExibir = [this, p1, p2, intervalo](FormularioFalso &f) {
      EXPECT_TRUE(intervalo->isChecked());
      intervalo->setChecked(false); // another caller's single date
      if (periodos.isEmpty()) {
        f.resultado = QDialog::Rejected;
        return;
      }
      f.resultado = QDialog::Accepted;
      p1->setDate(periodos.first().first);
      p2->setDate(periodos.first().second);
      periodos.removeFirst();
    };
    FormulariosDoMenu::RegistraInstancia(QStringLiteral("TfSelecionaData"), [this] { return selecao.get(); });
    login->labIdentificador->setText(QStringLiteral("1002003004154"));
  }
  void TearDown() override {
    FormulariosDoMenu::Remove(QStringLiteral("TfSelecionaData"));
    PrincipalTest::TearDown();
  }

  // The rows the result viewer shows, as "column=value" texts of the given columns.
  QStringList linhasDoVisualizador(TfConsultas &v, const QStringList &colunas) {
    QStringList r;
    ClientDataSet *ds = v.DataSet();
    for (ds->First(); !ds->Eof(); ds->Next()) {
      QStringList l;
      for (const QString &c : colunas)
        l << ds->FieldByName(c)->AsString();
      r << l.join(u'|');
    }
    return r;
  }

  std::unique_ptr<FormularioFalso> selecao;
  QList<QPair<QDate, QDate>> periodos;
};

// --- export -------------------------------------------------------------------------------------

TEST_F(FerramentasTest, ExportOf31DaysRunsAnd32DaysAsksAgain) {
  periodos = {{QDate(2024, 3, 1), QDate(2024, 4, 1)}, {QDate(2024, 3, 1), QDate(2024, 3, 31)}};
  dialogs.yes(QStringLiteral("emitidos entre 01.03.2024 e 31.03.2024"));
  principal->Exportar_Atestados();
  const QStringList textos = dialogs.texts();
  ASSERT_EQ(textos.size(), 4) << textos.join(u'|').toStdString();
  EXPECT_EQ(textos[0], QStringLiteral("Clique OK e informe o período:\n(máximo de 31 dias)"));
  EXPECT_EQ(textos[1], QStringLiteral("Intervalo máximo: 31 dias!\nInformado: 32 dias"));
  const QString arquivo = PastaAplicativo + QStringLiteral("Atestados_Emitidos_1002003004154.csv");
  EXPECT_TRUE(textos[2].contains(QStringLiteral("\n\nDestino: ") + arquivo + QStringLiteral("\n\nDeseja continuar?")));
  EXPECT_EQ(dialogs.shown()[2].defaultButton, int(mbNo));
  EXPECT_EQ(textos[3], QStringLiteral("Dados de atestados emitidos exportados com sucesso para:\n\n") + arquivo +
                           QStringLiteral("\n\nEste arquivo também pode ser aberto pelo Excel"));
  QFile f(arquivo);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  // The mark that makes a spreadsheet read the accents as UTF-8.
  ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
  const QStringList linhas = QString::fromUtf8(bytes.mid(3)).split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(linhas.size(), 3);
  EXPECT_TRUE(linhas[0].startsWith(QStringLiteral("ID_ATESTADO;DT_INICIALIZACAO;")));
  EXPECT_TRUE(linhas[0].endsWith(u';'));
  const QStringList valores = linhas[2].split(u';');
  const QStringList nomes = linhas[0].split(u';');
  EXPECT_EQ(valores[0], QStringLiteral("1"));
  EXPECT_EQ(valores[nomes.indexOf(QStringLiteral("DT_TRANSMISSAO"))], QStringLiteral("05/03/2024 10:00:00"));
  EXPECT_EQ(valores[nomes.indexOf(QStringLiteral("CD_EMPRESA_IE"))], QStringLiteral("1002003004642"));
  EXPECT_EQ(valores[nomes.indexOf(QStringLiteral("NM_EMITENTE"))], QStringLiteral("ASSISTEC AUTOMAÇÃO COMERCIAL LTDA"));
  EXPECT_FALSE(dm->cdsTempo1->Active());
  EXPECT_TRUE(principal->stMensagens->text().isEmpty());
}

TEST_F(FerramentasTest, ExportOfAnEmptyPeriodWritesTheTwoHeaderLines) {
  periodos = {{QDate(2023, 1, 1), QDate(2023, 1, 31)}};
  dialogs.yes();
  principal->Exportar_Atestados();
  QFile f(PastaAplicativo + QStringLiteral("Atestados_Emitidos_1002003004154.csv"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QStringList linhas = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
  EXPECT_EQ(linhas.size(), 2);
  EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("Dados de atestados emitidos exportados com sucesso")));
}

TEST_F(FerramentasTest, ExportHonoursTheCertificateDatasetsHiddenColumnsAndLabels) {
  ClientDataSet *modelo = dm->cdsIntervencoes;
  modelo->Open();
  modelo->FieldByName(QStringLiteral("FL_FLAG_CONTROLE"))->Visible = false;
  modelo->FieldByName(QStringLiteral("NM_EMPRESA"))->DisplayLabel = QStringLiteral("Empresa usuária");
  periodos = {{QDate(2024, 3, 1), QDate(2024, 3, 31)}};
  dialogs.yes();
  principal->Exportar_Atestados();
  QFile f(PastaAplicativo + QStringLiteral("Atestados_Emitidos_1002003004154.csv"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QStringList linhas = QString::fromUtf8(f.readAll()).split(u'\n');
  EXPECT_FALSE(linhas[0].contains(QStringLiteral("FL_FLAG_CONTROLE")));
  EXPECT_TRUE(linhas[1].contains(QStringLiteral(";Empresa usuária;")));
}

TEST_F(FerramentasTest, ExportCancelledAtTheDatesOrTheQuestionWritesNothing) {
  periodos = {};
  principal->Exportar_Atestados();
  periodos = {{QDate(2024, 3, 1), QDate(2024, 3, 31)}};
  dialogs.no();
  principal->Exportar_Atestados();
  EXPECT_FALSE(QFile::exists(PastaAplicativo + QStringLiteral("Atestados_Emitidos_1002003004154.csv")));
}

// --- authorised ECFs (G.1) ------------------------------------------------------------------------

TEST(ValidaIdentificadorG1, RefusalTexts) {
  const struct {
    QString texto, esperado;
  } casos[] = {
      {QStringLiteral("123"), QStringLiteral("Tamanho inválido para IE ou CNPJ (3)!")},
      {QStringLiteral(" 1002003004642 "), QStringLiteral("Tamanho inválido para IE ou CNPJ (15)!")},
      {QStringLiteral("             "), QStringLiteral("Inscrição não informada!")},
      {QStringLiteral("100200300464A"), QStringLiteral("Inscrição deve conter somente dígitos!")},
      {QStringLiteral("1002003004643"), QStringLiteral("Inscrição inválida!")},
      {QStringLiteral("1002003004642"), QString()},
      {QStringLiteral("              "), QStringLiteral("CNPJ não informado!")},
      {QStringLiteral("7890123400010X"), QStringLiteral("CNPJ deve conter somente dígitos!")},
      {QStringLiteral("78901234000106"), QStringLiteral("CNPJ inválido!")},
      {QStringLiteral("78901234000105"), QString()},
  };
  for (const auto &c : casos)
    EXPECT_EQ(TfPrincipal::ValidaIdentificadorG1(c.texto), c.esperado) << c.texto.toStdString();
}

TEST_F(FerramentasTest, G1KeepsPlaceholdersForECFsWithoutCertificateAndFillsTheLatestOne) {
  // PX150000987 never had a certificate; FT0100000123 had certificate 1.
  ASSERT_TRUE(principal->ConsultaEcfAutorizados(QStringLiteral("1002003004723")));
  ClientDataSet *ds = dm->cdsTempo1;
  ASSERT_EQ(ds->RecordCount(), 1);
  EXPECT_EQ(ds->FieldByName(QStringLiteral("Nr_Serie"))->AsString(), QStringLiteral("PX150000987"));
  EXPECT_EQ(ds->FieldByName(QStringLiteral("Atestado_Anterior"))->AsString(), QStringLiteral("Inexistente"));
  for (const char *c : {"Qtde_CRO_Apos", "TCR_Interventora_Anterior", "Lacre_Ant_Aplicado_1", "Lacre_Ant_Aplicado_2",
                        "Lacre_Ant_Aplicado_3"})
    EXPECT_EQ(ds->FieldByName(QString::fromLatin1(c))->AsString(), QStringLiteral("............")) << c;
  EXPECT_FALSE(ds->FieldByName(QStringLiteral("Data_Cessacao"))->Visible);
  EXPECT_FALSE(ds->FieldByName(QStringLiteral("Data_Cancelamento"))->Visible);

  ASSERT_TRUE(principal->ConsultaEcfAutorizados(QStringLiteral("78901234000105")));
  ASSERT_EQ(ds->RecordCount(), 1);
  EXPECT_EQ(ds->FieldByName(QStringLiteral("Atestado_Anterior"))->AsString(), QStringLiteral("1"));
  EXPECT_EQ(ds->FieldByName(QStringLiteral("TCR_Interventora_Anterior"))->AsString(), QStringLiteral("000018"));
  EXPECT_EQ(ds->FieldByName(QStringLiteral("Status_ECF"))->AsString(), QStringLiteral("Normal"));
  // Local only: nothing went to the server.
  EXPECT_EQ(
      db.engine().query(QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBVOK_INTERVENCOES")).rows.first().first().toInt(),
      2);
}

TEST_F(FerramentasTest, G1ShowsMfbEquipmentOnlyOfTheCompanysOwnManufacturer) {
  // FT020000000456 is an ECF-MFB whose maker is registered under another IE.
  EXPECT_FALSE(principal->ConsultaEcfAutorizados(QStringLiteral("1002003004804")));
  EXPECT_EQ(dialogs.lastText(),
            QStringLiteral("Interventora não credenciada para os equipamentos\nem uso deste contribuinte!"));
  db.engine().execute(QStringLiteral("UPDATE VAZORO.TBMARCA_ECF SET CD_IE_FAB='1002003004154' WHERE ID_MARCA_ECF=1"));
  ASSERT_TRUE(principal->ConsultaEcfAutorizados(QStringLiteral("1002003004804")));
  EXPECT_EQ(dm->cdsTempo1->FieldByName(QStringLiteral("Atestado_Anterior"))->AsString(), QStringLiteral("2"));
}

TEST_F(FerramentasTest, G1AsksAgainAfterARefusalAndAfterEachResult) {
  int exibidas = 0;
  QStringList series;
  aoAbrirModal<TfConsultas>([&](TfConsultas &v) {
    ++exibidas;
    series = linhasDoVisualizador(v, {QStringLiteral("Nr_Serie"), QStringLiteral("Atestado_Anterior")});
  });
  dialogs.input(QStringLiteral("123"), QStringLiteral("Informe IE ou CNPJ da empresa usuária:"));
  dialogs.input(QStringLiteral("1002003004642"));
  dialogs.cancelInput();
  principal->AutorizacaoDeUsoECF(1);
  EXPECT_EQ(exibidas, 1);
  EXPECT_EQ(series, QStringList{QStringLiteral("FT0100000123|1")});
  EXPECT_TRUE(dialogs.wasShown(QStringLiteral("Tamanho inválido para IE ou CNPJ (3)!")));
  EXPECT_EQ(dialogs.remaining(), 0);
  EXPECT_FALSE(dm->cdsTempo1->Active());
  EXPECT_TRUE(principal->stMensagens->text().isEmpty());
}

TEST_F(FerramentasTest, LatestCertificateListsAreSplitInChunksTheServerAccepts) {
  // 2,500 ECFs of one taxpayer, each with a certificate: the IN list passes 1,000 items.
  Engine &e = db.engine();
  e.execute(QStringLiteral("DELETE FROM VAZORO.TBVOK_INTERVENCOES"));
  for (int i = 0; i < 2500; ++i) {
    const QString serie = QStringLiteral("FT01%1").arg(i, 8, 10, QLatin1Char('0'));
    e.execute(
        QStringLiteral("INSERT INTO VAZORO.TBECF (NR_ANO_AUTORIZACAO, NR_PROCESSAMENTO, CD_IE, CD_ATO_HOMOLOGATORIO, "
                       "NR_SERIE_EQUIPAMENTO, DT_AUTORIZACAO, FL_CONFIRMADO, CD_TCR_INTERVENTORA) VALUES (2020, %1, "
                       "'1002003004723', '001/2015', '%2', SYSDATE, 'S', '000018')")
            .arg(i + 1)
            .arg(serie));
    e.execute(
        QStringLiteral(
            "INSERT INTO VAZORO.TBVOK_INTERVENCOES (ID_ATESTADO, CD_ECF_NUMFAB, QT_CRO_APOS) VALUES (%1, '%2', %3)")
            .arg(i + 10)
            .arg(serie)
            .arg(i % 7));
  }
  ASSERT_TRUE(principal->ConsultaEcfAutorizados(QStringLiteral("1002003004723")));
  ClientDataSet *ds = dm->cdsTempo1;
  EXPECT_EQ(ds->RecordCount(), 2501);
  int preenchidos = 0;
  for (ds->First(); !ds->Eof(); ds->Next())
    if (ds->FieldByName(QStringLiteral("Atestado_Anterior"))->AsString() != QStringLiteral("Inexistente"))
      ++preenchidos;
  EXPECT_EQ(preenchidos, 2500);
}

// --- pending initialisations (C) -------------------------------------------------------------------

TEST_F(FerramentasTest, PendingInitialisationsOfTheCompanyOrOfEverybodyForStaff) {
  db.engine().execute(QStringLiteral(
      "INSERT INTO VAZORO.TBVOK_ECF_FAB (FL_AUTORIZADO, NR_SERIE_EQUIPAMENTO, DT_TRANSMISSAO, CD_CNI, CD_CNPJ_USU, "
      "CD_IE_USU, CD_CNPJ_INT, CD_IE_INT, NM_INTERVENTORA, CD_CPAD_DE, CD_CPAD_AE, CD_ATO_HOMOLOGATORIO) VALUES ('N', "
      "'FT0100000999', TO_DATE('01/03/2025','dd/mm/yyyy'), 'FT0101', '90123456000131', '1002003004804', '44555666000181', "
      "'1002003004235 ', 'CAIXA FORTE', 'x', 'x', '001/2015')"));
  const auto pendentes = [&]() {
    QStringList linhas;
    aoAbrirModal<TfConsultas>([&](TfConsultas &v) {
      linhas = linhasDoVisualizador(
          v, {QStringLiteral("NR_SERIE_EQUIPAMENTO"), QStringLiteral("Tempo-Dias"), QStringLiteral("Status_ECF")});
      EXPECT_FALSE(v.DataSet()->FieldByName(QStringLiteral("FL_AUTORIZADO"))->Visible);
    });
    dialogs.yes(QStringLiteral("Pesquisa de registros de ECF com inicializações pendentes."));
    principal->InicializacoesPendentes(principal);
    return linhas;
  };
  // The server clock of the test database is 14/03/2025.
  EXPECT_EQ(pendentes(), QStringList{QStringLiteral("FT0100000124|407|Pendente")});
  UsuarioLogado.InscricaoInterventora = QStringLiteral("1002003004235");
  EXPECT_EQ(pendentes(), QStringList{QStringLiteral("FT0100000999|13|Pendente")});
  UsuarioLogado.CodigoPerfil = 2;
  EXPECT_EQ(pendentes(),
            (QStringList{QStringLiteral("FT0100000124|407|Pendente"), QStringLiteral("FT0100000999|13|Pendente")}));
  dialogs.no();
  principal->InicializacoesPendentes(principal);
  EXPECT_EQ(dialogs.shown().last().caption, QStringLiteral("ECF pendentes"));
}

// --- access administration (A.1) and PAF users (F.2) -------------------------------------------------

TEST_F(FerramentasTest, AccessAdministrationListsTheCompanysActiveTechnicians) {
  QStringList linhas;
  aoAbrirModal<TfConsultas>([&](TfConsultas &v) {
    linhas = linhasDoVisualizador(v, {QStringLiteral("CD_TCR_INTERVENTORA"), QStringLiteral("FL_ACESSO_INICIAL")});
    EXPECT_TRUE(v.btGerarSenhaInicial->isVisible());
  });
  principal->opAdministracaoDeAcesso->trigger();
  ASSERT_FALSE(linhas.isEmpty());
  for (const QString &l : linhas)
    EXPECT_TRUE(l.startsWith(QStringLiteral("000018|"))) << l.toStdString();
  EXPECT_TRUE(principal->stMensagens->text().isEmpty());
}

TEST_F(FerramentasTest, UsersOfADevelopersPrograms) {
  UsuarioLogado.CodigoPerfil = 5;
  UsuarioLogado.TCRDesenvolvedoraPAF = QStringLiteral("000018");
  QStringList linhas;
  aoAbrirModal<TfConsultas>([&](TfConsultas &v) {
    linhas = linhasDoVisualizador(v, {QStringLiteral("CD_MD5_PAF"), QStringLiteral("IE_USUARIO")});
  });
  dialogs.yes(QStringLiteral("Confirma consulta de usuários desta empresa desenvolvedora?"));
  principal->F2ConsultadeUsurios1->trigger();
  EXPECT_EQ(linhas, QStringList{QStringLiteral("A1B2C3D4E5F60718293A4B5C6D7E8F90|1002003004642 ")});

  UsuarioLogado.TCRDesenvolvedoraPAF = QStringLiteral("999999");
  dialogs.yes();
  principal->F2ConsultadeUsurios1->trigger();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Dados não encontrados!"));
}

TEST_F(FerramentasTest, TaxpayerOfAProgramShowsTheFirstRowOrSaysItIsUnused) {
  principal->ExibirDadosDoUsuario(QStringLiteral("A1B2C3D4E5F60718293A4B5C6D7E8F90"));
  EXPECT_EQ(dialogs.lastText(),
            QStringLiteral("Empresa: MERCADINHO BOA VISTA LTDA\nEndreço: RUA BOA VISTA, 15\nBairro: VILA "
                           "ESPERANÇA\nMunicípio: VILA NOVA\nCEP: 70010015\nUF: QZ"));
  principal->ExibirDadosDoUsuario(QStringLiteral("00000000000000000000000000000000"));
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("PAF não vinculado a nenhum ECF!"));
  // A digest with a quote stays a value.
  principal->ExibirDadosDoUsuario(QStringLiteral("' OR '1'='1"));
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("PAF não vinculado a nenhum ECF!"));
  EXPECT_TRUE(principal->stMensagens->text().isEmpty());
}

// --- record as text, versions, manuals -----------------------------------------------------------------

TEST_F(FerramentasTest, RecordAsTextFromAGrid) {
  ClientDataSet ds;
  ds.FieldDefs() = {FieldDef{QStringLiteral("NM_EMPRESA"), FieldType::String, 40},
                    FieldDef{QStringLiteral("DT_FIM"), FieldType::Date}};
  ds.CreateDataSet();
  ds.Append();
  ds.FieldByName(QStringLiteral("NM_EMPRESA"))->setAsString(QStringLiteral("ALFA"));
  ds.Post();
  ds.FieldByName(QStringLiteral("NM_EMPRESA"))->DisplayLabel = QStringLiteral("Empresa");
  QTableView grade;
  auto *modelo = new DataSetModel(&ds, &grade);
  grade.setModel(modelo);
  principal->ExibirEmOutroFormato(&grade);
  EXPECT_EQ(FormularioFalso::exibicoes, 1);
  const QStringList linhas = textoDoVisualizador()->toPlainText().split(u'\n');
  ASSERT_EQ(linhas.size(), 4);
  EXPECT_EQ(linhas[0], AlinhaEsquerda(QStringLiteral("T Í T U L O"), 35) + QStringLiteral("  C O N T E Ú D O"));
  EXPECT_EQ(linhas[1], QString(100, u'-'));
  EXPECT_EQ(linhas[2], QStringLiteral("Empresa") + QString(28, u'.') + QStringLiteral(": ALFA"));
  EXPECT_EQ(linhas[3], QStringLiteral("DT_FIM") + QString(29, u'.') + QStringLiteral(": "));
}

TEST_F(FerramentasTest, VersionHistoryNewestFirstInRedAndBlue) {
  principal->opVersoes->trigger();
  QTextEdit *t = textoDoVisualizador();
  // The newest entry whole, then the first release's heading alone.
  EXPECT_EQ(
      t->toPlainText().split(u'\n'),
      (QStringList{
          QString(), QStringLiteral("Versão: 3.2.5.8 - 24/05/2021"), QStringLiteral("1 - TÉCNICOS INTERVENTORES "),
          QStringLiteral("1.1 - Revisa condicionantes para impedimentos relacionados à manutenção do ECF)"), QString(),
          QString(), QStringLiteral("Versão: 1.1.0.0 - 07/04/2011"), QString(), QString(), QString()}));
  const QTextBlock titulo = t->document()->findBlockByNumber(1);
  const QTextCharFormat ft = titulo.begin().fragment().charFormat();
  EXPECT_EQ(ft.foreground().color(), QColor(255, 0, 0));
  EXPECT_EQ(ft.fontWeight(), QFont::Bold);
  EXPECT_EQ(t->document()->findBlockByNumber(3).begin().fragment().charFormat().foreground().color(),
            QColor(0, 0, 255));
  EXPECT_EQ(t->textCursor().position(), 0);
}

TEST_F(FerramentasTest, ManualsAndLinksOpenTheirAddresses) {
  principal->AjudaUsuriosExternos1->trigger();
  principal->Ajuda_Modulo_Interno->trigger();
  principal->opLinks->trigger();
  const QString site = QStringLiteral("http://127.0.0.1:%1").arg(this->web.porta);
  EXPECT_EQ(
      shell.opened,
      (QStringList{site + QStringLiteral("/empresas/sistemas/ecf/manuais/manual_VOKe.pdf"),
                   QStringLiteral("http://127.0.0.1/openintranet/opencms/atendimento/_download/_download_ECF/"
                                  "Manual_do_Sistema_VOKe_Modulo_Interno.pdf"),
                   site + QStringLiteral("/empresas/sistemas/ecf/informacoes/Instrucoes_e_Informacoes_Uteis.pdf")}));
  shell.result = false;
  principal->opLinks->trigger();
  EXPECT_EQ(dialogs.lastText(),
            QStringLiteral("Ocorreu um erro ao tentar abrir o arquivo de links!\n\nTente novamente.\nSe "
                           "persistir o problema, contate suporte.voke@sefaz.qz.gov.example"));
  EXPECT_TRUE(principal->stMensagens->text().isEmpty());
}

} // namespace
