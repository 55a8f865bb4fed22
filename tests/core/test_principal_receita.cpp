// The gross-revenue table loaded at each activation from the web files folder,
// and the test panel of the designated accounts.
#include "test_principal_support.h"

#include "core/uFunString.h"
#include "platform/dataset/Formats.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>

namespace {

using ReceitaTest = PrincipalTest;

const QString kAvisoTabela = QStringLiteral(
    "Dados de Receita Bruta não carregados!\n\nEssa informação impacta nas autorizações de ECF\nTente nova carga do "
    "aplicativo e entre em contato com o responsável, se necessário.");

TEST_F(ReceitaTest, TablesOf200000RecordsOrFewerWarn) {
  const struct {
    int registros;
    bool avisa;
  } casos[] = {{200000, true}, {200001, false}};
  for (const auto &c : casos) {
    web.arquivos.insert(TfPrincipal::ArquivoReceitaBruta, TabelaReceita(c.registros));
    dialogs.clearShown();
    principal->CarregaReceitaBruta();
    EXPECT_EQ(principal->cdsReceitaBruta->RecordCount(), c.registros);
    EXPECT_EQ(dialogs.texts(), c.avisa ? QStringList{kAvisoTabela} : QStringList()) << c.registros;
  }
}

TEST_F(ReceitaTest, LoadedTableIsIndexedOnTheRoot) {
  web.arquivos.insert(TfPrincipal::ArquivoReceitaBruta, TabelaReceita(1000, {{QStringLiteral("78901234"), 1850000.0},
                                                                             {QStringLiteral("00000001"), 0.0}}));
  dialogs.onUnexpected = [](const QString &) {};
  principal->CarregaReceitaBruta();
  ClientDataSet *ds = principal->cdsReceitaBruta;
  EXPECT_EQ(ds->IndexName(), QStringLiteral("IDX1"));
  ASSERT_TRUE(ds->FindKey({QStringLiteral("78901234")}));
  EXPECT_DOUBLE_EQ(ds->FieldByName(QStringLiteral("VR_RB_2018"))->AsFloat(), 1850000.0);
  EXPECT_EQ(ds->FieldByName(QStringLiteral("VR_RB_2018"))->DisplayText(), QStringLiteral("1.850.000,00"));
  EXPECT_FALSE(ds->FindKey({QStringLiteral("78901235")}));
  ds->First();
  EXPECT_EQ(ds->FieldByName(QStringLiteral("CD_CNPJ_NUCLEO"))->AsString(), QStringLiteral("00000001"));
  EXPECT_TRUE(principal->stMensagens->text().isEmpty());
}

TEST_F(ReceitaTest, HttpErrorIsReportedAndTheTableKeepsItsContent) {
  web.arquivos.insert(TfPrincipal::ArquivoReceitaBruta, TabelaReceita(200001));
  principal->CarregaReceitaBruta();
  web.arquivos.clear();
  principal->CarregaReceitaBruta();
  ASSERT_EQ(dialogs.texts().size(), 1);
  EXPECT_EQ(dialogs.lastText(),
            QStringLiteral("404 - Not Found - HTTP/1.1 404 Not Found\n\nOcorreu um erro ao carregar os dados "
                           "de Receita Bruta!\n\nEssa informação impacta nas autorizações de ECF\nTente "
                           "nova carga do aplicativo e entre em contato com o responsável, se necessário."));
  EXPECT_EQ(principal->cdsReceitaBruta->RecordCount(), 200001);
}

TEST_F(ReceitaTest, HttpErrorLetsTheActivationGoOn) {
  TentativasDeLogin = 3;
  principal->FormActivate();
  EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("404 - ")));
  EXPECT_EQ(TentativasDeLogin, 0);
}

TEST_F(ReceitaTest, EmptyBodyChangesNothingAndShowsNothing) {
  web.arquivos.insert(TfPrincipal::ArquivoReceitaBruta, TabelaReceita(200001));
  principal->CarregaReceitaBruta();
  web.arquivos.insert(TfPrincipal::ArquivoReceitaBruta, QByteArray());
  principal->CarregaReceitaBruta();
  EXPECT_EQ(principal->cdsReceitaBruta->RecordCount(), 200001);
  EXPECT_TRUE(dialogs.texts().isEmpty());
}

TEST_F(ReceitaTest, UnchangedTableIsNotSentAgainAndStaysInMemory) {
  const QString arquivo = TfPrincipal::ArquivoReceitaBruta;
  web.arquivos.insert(arquivo, TabelaReceita(200001));
  web.etags.insert(arquivo, "\"v1\"");
  principal->CarregaReceitaBruta(); // whole, unconditional
  principal->CarregaReceitaBruta(); // 304: nothing loaded, nothing shown
  EXPECT_EQ(principal->cdsReceitaBruta->RecordCount(), 200001);
  EXPECT_TRUE(dialogs.texts().isEmpty());

  // Published anew: the whole file comes and replaces the table.
  web.arquivos.insert(arquivo, TabelaReceita(200002));
  web.etags.insert(arquivo, "\"v2\"");
  principal->CarregaReceitaBruta();
  EXPECT_EQ(principal->cdsReceitaBruta->RecordCount(), 200002);

  // A failed conditional GET is reported as before and keeps the table.
  web.arquivos.clear();
  principal->CarregaReceitaBruta();
  EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("404 - Not Found")));
  EXPECT_EQ(principal->cdsReceitaBruta->RecordCount(), 200002);
  EXPECT_EQ(web.condicionais, (QStringList{QStringLiteral("|"), QStringLiteral("\"v1\"|Fri, 14 Mar 2025 10:15:00 GMT"),
                                           QStringLiteral("\"v1\"|Fri, 14 Mar 2025 10:15:00 GMT"),
                                           QStringLiteral("\"v2\"|Fri, 14 Mar 2025 10:15:00 GMT")}));
}

TEST_F(ReceitaTest, DamagedPacketEndsTheActivationAndKeepsTheTable) {
  web.arquivos.insert(TfPrincipal::ArquivoReceitaBruta, TabelaReceita(200001));
  principal->CarregaReceitaBruta();
  QByteArray dano = TabelaReceita(10);
  dano.truncate(dano.size() / 2);
  web.arquivos.insert(TfPrincipal::ArquivoReceitaBruta, dano);
  TentativasDeLogin = 3;
  EXPECT_THROW(principal->FormActivate(), std::exception);
  EXPECT_EQ(TentativasDeLogin, 3);
  EXPECT_EQ(principal->cdsReceitaBruta->RecordCount(), 200001);
  EXPECT_TRUE(principal->stMensagens->text().isEmpty());
}

TEST_F(ReceitaTest, NoServerAtAllEndsTheActivation) {
  // Nothing listens on the discard port of the loopback.
  QFile ini(cfg.fileName());
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  QString texto = QString::fromUtf8(ini.readAll());
  ini.close();
  texto.replace(QStringLiteral("port=%1").arg(web.porta), QStringLiteral("port=9"));
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ini.write(texto.toUtf8());
  ini.close();
  ASSERT_TRUE(cfg.load(cfg.fileName()));
  EXPECT_THROW(principal->CarregaReceitaBruta(), std::exception);
  EXPECT_TRUE(dialogs.texts().isEmpty());
}

TEST_F(ReceitaTest, ALocalCopyOfTheTableIsDeleted) {
  QFile copia(PastaAplicativo + TfPrincipal::ArquivoReceitaBruta);
  ASSERT_TRUE(copia.open(QIODevice::WriteOnly));
  copia.write("velho");
  copia.close();
  web.arquivos.insert(TfPrincipal::ArquivoReceitaBruta, QByteArray());
  principal->CarregaReceitaBruta();
  EXPECT_FALSE(QFile::exists(copia.fileName()));
}

TEST_F(ReceitaTest, TestPanelOnlyForDesignatedIdentifiers) {
  web.arquivos.insert(TfPrincipal::ArquivoReceitaBruta, QByteArray());
  const struct {
    QString id;
    bool painel;
  } casos[] = {{QStringLiteral("11144477735"), true},
               {QStringLiteral("12345674"), true},
               {QStringLiteral("1114447773"), false},
               {QStringLiteral("111444777350"), false},
               {QStringLiteral("1002003004154"), false}};
  for (const auto &c : casos) {
    UsuarioLogado.IdentificadorAcesso = c.id;
    principal->FormActivate();
    EXPECT_EQ(principal->PanelTestesAdmin->isVisibleTo(principal), c.painel) << c.id.toStdString();
    // The rule arrives with the certificate form: until then no test button.
    EXPECT_FALSE(principal->btTestaRegraResolucao5234->isVisibleTo(principal));
    EXPECT_FALSE(principal->btCriaTabelaReceitaBruta->isVisibleTo(principal));
  }
  FormulariosDoMenu::RegraResolucao5234 = [](const QString &) { return true; };
  UsuarioLogado.IdentificadorAcesso = QStringLiteral("11144477735");
  principal->FormActivate();
  EXPECT_TRUE(principal->btTestaRegraResolucao5234->isVisibleTo(principal));
}

TEST_F(ReceitaTest, SimulatedRevenueKeepsDigitsMinusAndComma) {
  const struct {
    QString digitado, fica;
  } casos[] = {{QStringLiteral("12a3"), QStringLiteral("123")},
               {QStringLiteral("1.234,56"), QStringLiteral("1234,56")},
               {QStringLiteral("-1"), QStringLiteral("-1")},
               {QStringLiteral("R$ 10,00"), QStringLiteral("10,00")}};
  for (const auto &c : casos) {
    principal->meReceitaSimulada->setText(c.digitado);
    QFocusEvent sai(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(principal->meReceitaSimulada, &sai);
    EXPECT_EQ(principal->meReceitaSimulada->text(), c.fica);
  }
}

TEST_F(ReceitaTest, RuleTestShowsTheDataTheRuleLeft) {
  QStringList testadas;
  FormulariosDoMenu::RegraResolucao5234 = [&testadas](const QString &ie) {
    testadas << ie;
    ConfigIni->WriteString(QStringLiteral("SIMULACOES"), QStringLiteral("Nome"),
                           QStringLiteral("MERCADINHO BOA VISTA LTDA"));
    ConfigIni->WriteString(QStringLiteral("SIMULACOES"), QStringLiteral("ReceitaBruta"), QStringLiteral("1234567,5"));
    ConfigIni->WriteString(QStringLiteral("SIMULACOES"), QStringLiteral("Observação"),
                           QStringLiteral("Receita simulada"));
    return false;
  };
  dialogs.input(QStringLiteral("1002003004642"), QStringLiteral("Informe IE:"));
  dialogs.input(QStringLiteral("123"));
  dialogs.cancelInput();
  principal->btTestaRegraResolucao5234Click();
  EXPECT_EQ(testadas, QStringList{QStringLiteral("1002003004642")});
  const QStringList t = Mensagens(dialogs);
  ASSERT_EQ(t.size(), 4);
  EXPECT_EQ(t[0], QStringLiteral("Procedimento não autorizado!\n\nClique OK para ver os dados da empresa"));
  EXPECT_EQ(t[1],
            QStringLiteral("Dados da empresa retornados neste Teste:\nNome: MERCADINHO BOA VISTA LTDA\nInscrição: "
                           "\nCNPJ: \nData inscrição: \nInicio atividade: \nFim atividade: \nReceita bruta: "
                           "1.234.567,50\nCNAE-F: \nData atual: \nObs: Receita simulada"));
  EXPECT_EQ(t[2], QStringLiteral("Inscrição inválida"));
  EXPECT_EQ(t[3], t[1]);
  // The previous answer stays in the box.
  ASSERT_EQ(dialogs.shown().size(), 7);
  EXPECT_EQ(dialogs.shown()[3].value, QStringLiteral("1002003004642"));
  EXPECT_EQ(dialogs.shown()[6].value, QStringLiteral("123"));
}

TEST(FormatoReceita, ZeroHasNoDigitBeforeTheComma) {
  EXPECT_EQ(FormatFloat(QStringLiteral("#,##.00"), 0), QStringLiteral(",00"));
  EXPECT_EQ(FormatFloat(QStringLiteral("#,##.00"), 1234567.5), QStringLiteral("1.234.567,50"));
}

} // namespace
