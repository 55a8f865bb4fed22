// The data module against the engine on the in-process road: the connection
// bracket, error translation, next keys, server clock, taxpayer look-up,
// delete prompts.
#include "core/SqlQuote.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uLoginState.h"
#include "platform/remote/ServerConnection.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

namespace {

class FalhaTransport : public Transport {
 public:
  void setUrl(const QString &) override {}
  SoapResponse call(const SoapRequest &) override {
    ++chamadas;
    throw ServerError(QStringLiteral("Socket Error # 10061 Connection refused."));
  }
  int chamadas = 0;
};

class DataModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    conn = db.connection();
    conn->setURL(QStringLiteral("http://10.1.2.3:80/dud_edidovar/VOR_UZ_Eredaziv_IR.dll/soap/IAppServer"));
    modulo = std::make_unique<Tdm>(conn.get());
    ExclusaoSemConfirmacao = false;
  }
  void TearDown() override { ExclusaoSemConfirmacao = false; }

  // A local dataset with the given text fields, one record in edit state.
  static std::unique_ptr<ClientDataSet> local(const QStringList &campos) {
    auto ds = std::make_unique<ClientDataSet>();
    for (const QString &c : campos)
      ds->FieldDefs().append(FieldDef{c, FieldType::String, 20});
    ds->CreateDataSet();
    ds->Append();
    return ds;
  }

  TestDb db;
  std::unique_ptr<ServerConnection> conn;
  std::unique_ptr<Tdm> modulo;
  ScriptedDialogs dialogs;
};

TEST_F(DataModuleTest, HasThirtyOneDataSetsOnTheConnectionWithTheirProviders) {
  const auto all = modulo->DataSets();
  ASSERT_EQ(all.size(), 31);
  for (ClientDataSet *ds : all) {
    EXPECT_EQ(ds->RemoteServer(), conn.get()) << ds->objectName().toStdString();
    EXPECT_FALSE(ds->Active());
  }
  EXPECT_TRUE(modulo->cdsPendentes->ProviderName.isEmpty());
  EXPECT_EQ(modulo->cdsTempo2->ProviderName, QStringLiteral("dspConsulta1"));
  EXPECT_EQ(modulo->cdsTempo4->ProviderName, QStringLiteral("dspConsulta3"));
  EXPECT_TRUE(modulo->cdsFabricante->CommandText.contains(QStringLiteral("from VAZORO.TBVOK_FABRICANTE F")));
}

TEST_F(DataModuleTest, OpeningADataSetConnectsForTheRequestOnly) {
  const int antes = conn->openCount();
  modulo->cdsMonitor->Open();
  EXPECT_EQ(conn->openCount(), antes + 1);
  EXPECT_FALSE(conn->Connected());
  EXPECT_EQ(modulo->cdsMonitor->RecordCount(), 1);

  // Executing is the caller's bracket: without it the request is refused.
  LimpaClientDataSet(modulo->cdsGenerico);
  modulo->cdsGenerico->CommandText = QStringLiteral("UPDATE VAZORO.TBVOK_MONITOR SET FL_ENVIAR_OBS='N'");
  EXPECT_THROW(modulo->cdsGenerico->Execute(), ServerError);
  conn->Open();
  EXPECT_EQ(modulo->cdsGenerico->Execute(), 1);
  conn->Close();
}

struct ErroCaso {
  const char *mensagem;
  const char *esperado;
};

TEST_F(DataModuleTest, TranslatesServerErrors) {
  const QString url = conn->URL();
  const ErroCaso casos[] = {
      {"ORA-00001: unique constraint violated",
       "Violação de chave primária/única - Já existe um registro com essa chave!"},
      {"ora-02291: integrity constraint violated - parent key not found", "Violação de chave estrangeira!"},
      {"Field 'CD_TCR' must have a value", "Campo  'CD_TCR'  não informado!"},
      {"'31/02/2020' is not a valid date", "Campo '31/02/2020'  não corresponde uma data válida!"},
      {"ORA-12899: value too large for column", ""},
      {"Socket Error # 10061 Connection refused.", ""},
  };
  for (const auto &c : casos) {
    dialogs.clearShown();
    modulo->TraduzErroDoServidor(nullptr, QString::fromUtf8(c.mensagem));
    const QString esperado = QString::fromUtf8(c.esperado);
    if (esperado.isEmpty()) {
      EXPECT_TRUE(dialogs.shown().isEmpty()) << c.mensagem;
    } else {
      ASSERT_EQ(dialogs.shown().size(), 1) << c.mensagem;
      EXPECT_EQ(dialogs.lastText(), esperado);
    }
  }
}

TEST_F(DataModuleTest, RequiredFieldsAreListedByLabelAndTheAddressNeverShows) {
  auto ds = local(
      {QStringLiteral("CD_TCR"), QStringLiteral("NM_EMPRESA"), QStringLiteral("DS_FONE"), QStringLiteral("DS_EMAIL")});
  ds->FieldByName(QStringLiteral("CD_TCR"))->Required = true;
  ds->FieldByName(QStringLiteral("CD_TCR"))->DisplayLabel = QStringLiteral("TCR");
  ds->FieldByName(QStringLiteral("NM_EMPRESA"))->Required = true;
  ds->FieldByName(QStringLiteral("NM_EMPRESA"))->setAsString(QStringLiteral("ACME"));
  ds->FieldByName(QStringLiteral("DS_FONE"))->Required = true;
  ds->FieldByName(QStringLiteral("DS_FONE"))->DisplayLabel = QStringLiteral("Telefone");
  ds->FieldByName(QStringLiteral("DS_FONE"))->setAsString(QStringLiteral("   "));

  const QString msg = QStringLiteral("Erro em ") + conn->URL() + QStringLiteral(": Field value required.");
  modulo->TraduzErroDoServidor(ds.get(), msg);
  ASSERT_EQ(dialogs.shown().size(), 1);
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("O(s) campo(s) abaixo deve(em) conter um valor:\n\nTCR\nTelefone\n"));
  EXPECT_FALSE(dialogs.lastText().contains(QStringLiteral("10.1.2.3")));

  // Nothing blank: nothing to say.
  dialogs.clearShown();
  ds->FieldByName(QStringLiteral("CD_TCR"))->setAsString(QStringLiteral("000018"));
  ds->FieldByName(QStringLiteral("DS_FONE"))->setAsString(QStringLiteral("1"));
  modulo->TraduzErroDoServidor(ds.get(), msg);
  EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(DataModuleTest, NextCodeWithCheckDigit) {
  db.engine().execute(QStringLiteral("CREATE TABLE VAZORO.TBCODIGOS (CD_TCR CHAR(6), NR_SEQ NUMBER(10))"));
  EXPECT_EQ(modulo->ProximoCodigoComDigito(QStringLiteral("TBCODIGOS"), QStringLiteral("CD_TCR")),
            QStringLiteral("000018"));
  db.engine().execute(QStringLiteral("INSERT INTO VAZORO.TBCODIGOS (CD_TCR) VALUES ('999999')"));
  db.engine().execute(QStringLiteral("INSERT INTO VAZORO.TBCODIGOS (CD_TCR) VALUES ('00122')"));
  db.engine().execute(QStringLiteral("INSERT INTO VAZORO.TBCODIGOS (CD_TCR) VALUES ('000018')"));
  EXPECT_EQ(modulo->ProximoCodigoComDigito(QStringLiteral("TBCODIGOS"), QStringLiteral("CD_TCR")),
            QStringLiteral("001232"));
  EXPECT_FALSE(modulo->cdsTempo1->Active());
  // Errors give an empty text, an unknown table included; names are never pasted raw.
  EXPECT_EQ(modulo->ProximoCodigoComDigito(QStringLiteral("TBNAOEXISTE"), QStringLiteral("CD_TCR")), QString());
  EXPECT_EQ(modulo->ProximoCodigoComDigito(QStringLiteral("TBCODIGOS WHERE 1=1 --"), QStringLiteral("CD_TCR")),
            QString());
  EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(DataModuleTest, NextNumberUsesTheFreeScratchDataSetsInTurn) {
  db.engine().execute(QStringLiteral("CREATE TABLE VAZORO.TBCODIGOS (CD_TCR CHAR(6), NR_SEQ NUMBER(10))"));
  EXPECT_EQ(modulo->ProximoCodigo(QStringLiteral("TBCODIGOS"), QStringLiteral("NR_SEQ")), 1);
  db.engine().execute(QStringLiteral("INSERT INTO VAZORO.TBCODIGOS (NR_SEQ) VALUES (41)"));
  EXPECT_EQ(modulo->ProximoCodigo(QStringLiteral("TBCODIGOS"), QStringLiteral("NR_SEQ")), 42);
  EXPECT_EQ(modulo->ProximoCodigo(QStringLiteral("TBCODIGOS"), QStringLiteral("NR_SEQ")), 42);
  EXPECT_EQ(modulo->ProximoCodigo(QStringLiteral("TBCODIGOS"), QStringLiteral("NR_SEQ")), 42);
  EXPECT_TRUE(modulo->cdsTempo4->Active());
  EXPECT_THROW(modulo->ProximoCodigo(QStringLiteral("TBCODIGOS"), QStringLiteral("NR_SEQ")), std::exception);
  EXPECT_FALSE(conn->Connected());
}

TEST_F(DataModuleTest, ServerClockIsTheEnginesClock) {
  const QDateTime d = modulo->RetornaDataServidor();
  EXPECT_EQ(d.date(), QDate(2025, 3, 14));
  EXPECT_EQ(d.time(), QTime(10, 15, 0));
  EXPECT_FALSE(conn->Connected());
  EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST(DataModuleClock, FailingServerGivesZeroAfterThreeReportedTries) {
  ScriptedDialogs dialogs;
  auto *t = new FalhaTransport;
  ServerConnection conn{std::unique_ptr<Transport>(t)};
  conn.setURL(QStringLiteral("http://10.1.2.3:80/x"));
  Tdm modulo(&conn);
  EXPECT_FALSE(modulo.RetornaDataServidor().isValid());
  EXPECT_EQ(t->chamadas, 3);
  ASSERT_EQ(dialogs.shown().size(), 3);
  for (const auto &s : dialogs.shown())
    EXPECT_EQ(s.text,
              QStringLiteral("Erro ao recuperar a hora no servidor:\n\n(Socket Error # 10061 Connection refused.)"));
  EXPECT_FALSE(conn.Connected());
}

TEST_F(DataModuleTest, TaxpayerLookUpByTheFirstIEColumnFound) {
  try {
    db.engine().execute(QStringLiteral(
        "INSERT INTO VAZORO.TBCONTRIBUINTE (CD_IE, CD_CNPJ, NM_CONTRIBUINTE, DS_ENDERECO, NM_BAIRRO, NM_MUNICIPIO, "
        "SG_UF, CD_CEP) VALUES ('1234567890123','11222333000181','Mercado D''Ávila','Rua A, 1','Centro','Capital',"
        "'QZ','70000000')"));
  } catch (const std::exception &) {
    // No register on this server: a stand-in for its view.
    db.engine().execute(QStringLiteral(
        "CREATE TABLE VAZORO.VWUSUARIOS_ECF (IE_NUCLEO VARCHAR2(9), IE_FILIAL VARCHAR2(2), IE_DV VARCHAR2(2), "
        "NM_CONTRIBUINTE VARCHAR2(60), CD_CNPJ VARCHAR2(14), DS_ENDERECO VARCHAR2(60), NM_BAIRRO VARCHAR2(30), "
        "NM_MUNICIPIO VARCHAR2(30), CD_CEP VARCHAR2(8), SG_UF VARCHAR2(2))"));
    db.engine().execute(QStringLiteral(
        "INSERT INTO VAZORO.VWUSUARIOS_ECF VALUES ('123456789','01','23','Mercado D''Ávila','11222333000181',"
        "'Rua A, 1','Centro','Capital','70000000','QZ')"));
  }

  auto ds = local({QStringLiteral("NM_EMPRESA"), QStringLiteral("USUARIO_IE")});
  ds->FieldByName(QStringLiteral("USUARIO_IE"))->setAsString(QStringLiteral(" 1234567890123 "));
  EXPECT_EQ(modulo->RetornaDadosCadastraisPorIE(ds.get()),
            QStringLiteral("Nome: Mercado D'Ávila\n\nCNPJ: 11222333000181\nEndereço: Rua A, 1\nBairro: Centro\n"
                           "Município: Capital\nCEP: 70000000\nUF: QZ"));

  ds->FieldByName(QStringLiteral("USUARIO_IE"))->setAsString(QStringLiteral("9999999990199"));
  EXPECT_EQ(modulo->RetornaDadosCadastraisPorIE(ds.get()),
            QStringLiteral("Sem dados para esta inscrição ") +
                FormataIEQZ(QStringLiteral("9999999990199"), QStringLiteral("QZ")));

  // A quote in the IE stays inside its literal.
  ds->FieldByName(QStringLiteral("USUARIO_IE"))->setAsString(QStringLiteral("1' OR '1'='1"));
  EXPECT_TRUE(modulo->RetornaDadosCadastraisPorIE(ds.get()).startsWith(QStringLiteral("Sem dados")));
  EXPECT_TRUE(dialogs.shown().isEmpty());

  auto semIE = local({QStringLiteral("NM_EMPRESA")});
  EXPECT_EQ(modulo->RetornaDadosCadastraisPorIE(semIE.get()), QString());
  EXPECT_EQ(dialogs.lastText(),
            QStringLiteral("Campo de inscrição para consulta a dados cadastrais não encontrados nesta consulta!"));
}

TEST(DataModuleLookUp, ServerErrorHasItsOwnText) {
  ScriptedDialogs dialogs;
  ServerConnection conn{std::make_unique<FalhaTransport>()};
  conn.setURL(QStringLiteral("http://10.1.2.3:80/x"));
  Tdm modulo(&conn);
  ClientDataSet ds;
  ds.FieldDefs().append(FieldDef{QStringLiteral("CD_IE"), FieldType::String, 13});
  ds.CreateDataSet();
  ds.Append();
  ds.FieldByName(QStringLiteral("CD_IE"))->setAsString(QStringLiteral("1234567890123"));
  EXPECT_EQ(modulo.RetornaDadosCadastraisPorIE(&ds),
            QStringLiteral("Ocorreu um erro ao tentar recuperar dados deste usuário!"));
  EXPECT_TRUE(dialogs.shown().isEmpty());
}

class DeletePromptTest : public DataModuleTest {
 protected:
  void abreTecnicos(int linhas) {
    DataPacket p;
    p.fields = {FieldDef{QStringLiteral("CD_CPF"), FieldType::String, 11}};
    for (int i = 0; i < linhas; ++i)
      p.rows.append({QVariant(QStringLiteral("1114447773%1").arg(i))});
    modulo->cdsTecnicos->LoadFromPacket(p);
  }
};

TEST_F(DeletePromptTest, TechniciansAreAskedTwice) {
  abreTecnicos(3);
  dialogs.yes(QStringLiteral("Confirma exclusão deste registro?")).yes(QStringLiteral("Confirma exclusão"));
  modulo->cdsTecnicos->Delete();
  EXPECT_EQ(modulo->cdsTecnicos->RecordCount(), 2);
  ASSERT_EQ(dialogs.shown().size(), 2);
  EXPECT_EQ(dialogs.shown()[0].caption, QStringLiteral("Exclusão"));
  EXPECT_EQ(dialogs.shown()[0].defaultButton, int(mbNo));

  // No at the first question keeps the row, silently.
  dialogs.no();
  EXPECT_THROW(modulo->cdsTecnicos->Delete(), EAbort);
  EXPECT_EQ(modulo->cdsTecnicos->RecordCount(), 2);

  // No at the second: the row is gone but the caller stops.
  dialogs.yes().no();
  EXPECT_THROW(modulo->cdsTecnicos->Delete(), EAbort);
  EXPECT_EQ(modulo->cdsTecnicos->RecordCount(), 1);
  EXPECT_EQ(dialogs.remaining(), 0);
}

TEST_F(DeletePromptTest, SilencedFlagSkipsTheFirstQuestionOnly) {
  ExclusaoSemConfirmacao = true;
  modulo->cdsPendentes->FieldDefs().append(FieldDef{QStringLiteral("ID_ATESTADO"), FieldType::Integer});
  modulo->cdsPendentes->CreateDataSet();
  modulo->cdsPendentes->Append();
  modulo->cdsPendentes->FieldByName(QStringLiteral("ID_ATESTADO"))->setAsInteger(1);
  modulo->cdsPendentes->Post();
  modulo->cdsPendentes->Delete();
  EXPECT_EQ(modulo->cdsPendentes->RecordCount(), 0);
  EXPECT_TRUE(dialogs.shown().isEmpty());

  // The second question of the technicians is asked whatever the flag.
  abreTecnicos(1);
  dialogs.yes();
  modulo->cdsTecnicos->Delete();
  EXPECT_EQ(dialogs.shown().size(), 1);
  EXPECT_EQ(modulo->cdsTecnicos->RecordCount(), 0);
}

TEST_F(DataModuleTest, CopiesCommonFieldsWithNullsAndLeavesTheTargetInEdit) {
  auto origem = local({QStringLiteral("CD_IE"), QStringLiteral("NM_EMPRESA"), QStringLiteral("SO_NA_ORIGEM")});
  origem->FieldByName(QStringLiteral("CD_IE"))->setAsString(QStringLiteral("123"));
  origem->FieldByName(QStringLiteral("SO_NA_ORIGEM"))->setAsString(QStringLiteral("x"));
  origem->Post();
  auto destino = local({QStringLiteral("NM_EMPRESA"), QStringLiteral("CD_IE"), QStringLiteral("DS_OUTRO")});
  destino->FieldByName(QStringLiteral("NM_EMPRESA"))->setAsString(QStringLiteral("antigo"));
  destino->FieldByName(QStringLiteral("DS_OUTRO"))->setAsString(QStringLiteral("fica"));
  destino->Post();

  Tdm::CopiaCamposComuns(origem.get(), destino.get());
  EXPECT_EQ(destino->State(), DataSetState::Edit);
  EXPECT_EQ(destino->FieldByName(QStringLiteral("CD_IE"))->AsString(), QStringLiteral("123"));
  EXPECT_TRUE(destino->FieldByName(QStringLiteral("NM_EMPRESA"))->IsNull());
  EXPECT_EQ(destino->FieldByName(QStringLiteral("DS_OUTRO"))->AsString(), QStringLiteral("fica"));
}

TEST_F(DataModuleTest, DeveloperInsertTakesTheNextCode) {
  try {
    db.engine().execute(QStringLiteral(
        "CREATE TABLE VAZORO.TBEMPRESA_DESENVOLVEDORA (CD_TCR CHAR(6) NOT NULL, NM_EMPRESA VARCHAR2(90) NOT NULL)"));
  } catch (const std::exception &) {
    // The schema already has it.
  }
  try {
    db.engine().execute(
        QStringLiteral("INSERT INTO VAZORO.TBEMPRESA_DESENVOLVEDORA (CD_TCR, NM_EMPRESA) VALUES ('000418', 'X')"));
  } catch (const std::exception &) {
    // The schema's table wants more columns; its demo rows serve.
  }
  modulo->cdsDesenvolvedores_PAF->Open();
  modulo->cdsDesenvolvedores_PAF->Append();
  const QString tcr = modulo->cdsDesenvolvedores_PAF->FieldByName(QStringLiteral("CD_TCR"))->AsString();
  const DataPacket maximo = db.engine().query(QStringLiteral(
      "SELECT MAX(SUBSTR(CD_TCR,1,5)) AS M FROM VAZORO.TBEMPRESA_DESENVOLVEDORA WHERE CD_TCR <> '999999'"));
  EXPECT_EQ(tcr.left(5).toInt(), maximo.rows[0][0].toString().toInt() + 1);
  EXPECT_EQ(tcr.size(), 6);
  EXPECT_EQ(tcr.right(1), DigitoVerificadorDoCodigo(QString::number(tcr.left(5).toInt())));
  EXPECT_TRUE(modulo->cdsDesenvolvedores_PAF->FieldByName(QStringLiteral("NM_EMPRESA"))->Required);
  modulo->cdsDesenvolvedores_PAF->Cancel();
}

} // namespace
