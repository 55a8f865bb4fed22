// The eligibility rule of a fiscal-use initial sealing: the dated rows of the
// resolutions, the limits in cents, and the rule as the certificate form runs it.
#include "certificates/uManutencaoRegras.h"
#include "manutencao_fixture.h"

#include "core/uAplicativo.h"
#include "core/uPrincipalFormularios.h"

TEST(Resolucao5234, MonthsActiveIn2018AndLimitsInCents) {
  const struct {
    QDate inicio, fim;
    int meses;
  } meses[] = {{QDate(2010, 2, 3), QDate(2025, 3, 14), 12}, {QDate(2018, 5, 10), QDate(2025, 3, 14), 8},
               {QDate(2015, 1, 1), QDate(2018, 3, 2), 3},   {QDate(2010, 1, 1), QDate(2017, 12, 31), 0},
               {QDate(2019, 1, 1), QDate(2025, 1, 1), 0},   {QDate(2018, 12, 1), QDate(2018, 12, 20), 1}};
  for (const auto &m : meses)
    EXPECT_EQ(MesesAtivos2018(m.inicio, m.fim), m.meses) << m.inicio.toString().toStdString();
  EXPECT_EQ(LimiteEmCentavos(8, 1000000), 66666667);
  EXPECT_EQ(LimiteEmCentavos(12, 360000), 36000000);
  EXPECT_EQ(LimiteEmCentavos(0, 100000000), 0);
  EXPECT_EQ(LimiteEmCentavos(7, 4500000), 262500000);
}

TEST(Resolucao5234, EachRowRefusesOnItsDateWithItsText) {
  const QString inc2 = QStringLiteral(" negada para este contribuinte, nos termos da Resolução 5234/2019, Art.2º, ");
  const struct {
    QDate servidor, inscricao;
    const char *cnae;
    qint64 centavos;
    int meses, linha;
    QString texto;
  } casos[] = {
      {QDate(2021, 8, 10), QDate(2010, 1, 1), "", 0, 12, 1,
       QStringLiteral(" negada para este contribuinte nos termos do Art. 2º da Resolução 5.234/2019")},
      {QDate(2021, 7, 31), QDate(2010, 1, 1), "", 36000001, 12, 2,
       QStringLiteral(" negada para este contribuinte, nos termos da Resolução 5.313/2019, Art. 2º, Inciso VI")},
      {QDate(2021, 7, 31), QDate(2010, 1, 1), "", 36000000, 12, 0, QString()},
      {QDate(2020, 11, 30), QDate(2010, 1, 1), "", 50000000, 12, 0, QString()},
      {QDate(2020, 3, 10), QDate(2010, 1, 1), "", 66666668, 8, 3,
       QStringLiteral(" negada para este contribuinte, nos termos da Resolução 5.313/2019, Art. 2º, Inciso V")},
      {QDate(2020, 3, 10), QDate(2010, 1, 1), "", 66666667, 8, 0, QString()},
      {QDate(2019, 10, 1), QDate(2010, 1, 1), "", 450000001, 12, 4, inc2 + QStringLiteral("Inciso IV!")},
      {QDate(2019, 9, 30), QDate(2010, 1, 1), "", 450000001, 12, 0, QString()},
      {QDate(2019, 7, 1), QDate(2010, 1, 1), "", 10000000000, 12, 5, inc2 + QStringLiteral("Inciso III!")},
      {QDate(2019, 4, 1), QDate(2010, 1, 1), "4731-8/00", 0, 12, 6,
       inc2 + QStringLiteral("Inciso II alínea \"a\"!\nCNAE 4731-8/00")},
      {QDate(2019, 4, 1), QDate(2010, 1, 1), "", 10000000001, 12, 7, inc2 + QStringLiteral("Inciso II alínea \"b\"!")},
      {QDate(2019, 4, 1), QDate(2010, 1, 1), "", 100000, 0, 7, inc2 + QStringLiteral("Inciso II alínea \"b\"!")},
      {QDate(2019, 3, 15), QDate(2019, 3, 1), "", 0, 0, 8,
       inc2.chopped(1) + QStringLiteral(" Inciso I\nInscrito a partir de 01/03/2019 (01/03/2019)")},
      {QDate(2019, 3, 15), QDate(2019, 2, 28), "4731-8/00", 100000, 0, 0, QString()},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.servidor.toString(Qt::ISODate).toStdString() + " " + std::to_string(c.centavos));
    EntradasResolucao e;
    e.servidor = c.servidor;
    e.inscricao = c.inscricao;
    e.cnae = QString::fromLatin1(c.cnae);
    e.receitaCentavos = c.centavos;
    e.meses = c.meses;
    QString texto;
    EXPECT_EQ(LinhaQueRecusa(e, &texto), c.linha);
    EXPECT_EQ(texto, c.texto);
  }
}

class ResolucaoTest : public ManutencaoTest {
 protected:
  void SetUp() override {
    ManutencaoTest::SetUp();
    tabela.LoadFromPacket(Pacote(10000));
    form->FontesDaReceita = [this] {
      TfManutencao::FontesReceita f;
      f.tabela = &tabela;
      f.simulacao = simulacao;
      f.simulada = simulada;
      return f;
    };
    ConfigIni = new IniFile(pasta.filePath(QStringLiteral("CONFIG.INI")));
  }
  // `n` roots; PADARIA's (89012345) with its 640,000.00.
  static DataPacket Pacote(int n) {
    DataPacket p;
    p.fields = {FieldDef{QStringLiteral("CD_CNPJ_NUCLEO"), FieldType::String, 8},
                FieldDef{QStringLiteral("VR_RB_2018"), FieldType::Float}};
    p.rows.append({QStringLiteral("89012345"), 640000.0});
    for (int i = 1; i < n; ++i)
      p.rows.append({QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')), 1.0});
    return p;
  }
  bool regra(const char *ie) {
    dialogs.clearShown();
    return form->TrataResolucao_5234_2019(QString::fromLatin1(ie));
  }
  ClientDataSet tabela;
  bool simulacao = false;
  QString simulada = QStringLiteral("-1");
};

TEST_F(ResolucaoTest, TheRuleOnTheRegisterAndTheRevenueTable) {
  relogioDoServidor(QStringLiteral("2021-03-10"));
  DataHoraServidor = QDateTime(QDate(2021, 3, 10), QTime(10, 0));
  const QString titulo = QStringLiteral("Autorização de uso de ECF>");
  // PADARIA: 640,000.00 over the whole of 2018 falls in row 2 from 01/12/2020.
  EXPECT_FALSE(regra("1002003004723"));
  EXPECT_EQ(dialogs.texts(), QStringList{titulo + QStringLiteral(" negada para este contribuinte, nos termos da "
                                                                 "Resolução 5.313/2019, Art. 2º, Inciso VI")});
  // A simulated revenue replaces the table's; one that is no number is a parametrisation error.
  simulacao = true;
  simulada = QStringLiteral("300000");
  EXPECT_TRUE(regra("1002003004723"));
  EXPECT_TRUE(dialogs.texts().isEmpty());
  simulada = QStringLiteral("1,2,3");
  EXPECT_FALSE(regra("1002003004723"));
  EXPECT_EQ(dialogs.texts(),
            QStringList{QStringLiteral("Ocorreu um erro de parametrização das regras da Resolução 5234/2019!")});
  simulacao = false;
  // The posto's CNAE is refused from 01/04/2019 whatever its revenue; its situation first.
  EXPECT_FALSE(regra("1002003004987"));
  EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Há pendências cadastrais junto à QAL/QZ.\n\nO contribuinte "
                                                        "deverá procurar a Repartição Fazendária de seu "
                                                        "município\npara regularização.")});
  EXPECT_FALSE(regra("1002003999993"));
  EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("Inscrição não localizada no cadastro")));
  // A table of fewer than 10,000 records did not load.
  tabela.LoadFromPacket(Pacote(9999));
  EXPECT_FALSE(regra("1002003004723"));
  EXPECT_EQ(dialogs.texts(), QStringList{titulo + QStringLiteral(" Dados da receita bruta não disponíveis por "
                                                                 "provável falha da carga inicial!\n\nFavor recarregar "
                                                                 "a aplicação e tentar novamente.")});
}

TEST_F(ResolucaoTest, DesignatedAccountsGetTheTestRecordAndTheRuleIsRegistered) {
  DataHoraServidor = QDateTime(QDate(2021, 8, 10), QTime(10, 0));
  ASSERT_TRUE(bool(FormulariosDoMenu::RegraResolucao5234));
  dialogs.clearShown();
  EXPECT_FALSE(FormulariosDoMenu::RegraResolucao5234(QStringLiteral("1002003004723")));
  EXPECT_TRUE(dialogs.lastText().endsWith(QStringLiteral("nos termos do Art. 2º da Resolução 5.234/2019")));
  EXPECT_FALSE(ConfigIni->SectionExists(QStringLiteral("SIMULACOES"))) << "JOSE is no designated account";

  const QString designado = DeploymentSettings::instance().designatedIdentifiers().value(0);
  ASSERT_FALSE(designado.isEmpty());
  UsuarioLogado.IdentificadorAcesso = designado;
  regra("1002003004723");
  const QString s = QStringLiteral("SIMULACOES");
  EXPECT_EQ(ConfigIni->ReadString(s, QStringLiteral("Nome")), QStringLiteral("PADARIA PÃO DOURADO LTDA"));
  EXPECT_EQ(ConfigIni->ReadString(s, QStringLiteral("CNPJ")), QStringLiteral("89012345000179"));
  EXPECT_EQ(ConfigIni->ReadString(s, QStringLiteral("DataIniAtividade")), QStringLiteral("11/11/2012"));
  EXPECT_EQ(ConfigIni->ReadString(s, QStringLiteral("DataFimAtividade")), QStringLiteral("10/08/2021"));
  EXPECT_EQ(ConfigIni->ReadString(s, QStringLiteral("ReceitaBruta")), QStringLiteral("640000"));
  EXPECT_EQ(ConfigIni->ReadString(s, QStringLiteral("CNAEF")), QStringLiteral("1091-1/02"));
  EXPECT_TRUE(ConfigIni->ReadString(s, QStringLiteral("Observação")).startsWith(QStringLiteral("A data de fim")));
}

TEST_F(ResolucaoTest, ValidarJudgesAFiscalInitialSealingByTheRuleFirst) {
  DataHoraServidor = QDateTime(QDate(2025, 3, 14), QTime(10, 15));
  abre(1);
  edit("DT_INTERV_INICIO")->setFocus();
  navegador("nbInsert")->click();
  campo("CD_EMPRESA_IE")->setAsString(QStringLiteral("1002003004723"));
  // The motive as the box has it: the form's rules read it again while the button works.
  combo("DbComboMotivo")->setCurrentIndex(0);
  MotivoIntervencao = 1;
  dialogs.clearShown();
  emit form->btValidarAtestado->clicked();
  EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Autorização de uso de ECF negada para este contribuinte nos "
                                                        "termos do Art. 2º da Resolução 5.234/2019")});
}
