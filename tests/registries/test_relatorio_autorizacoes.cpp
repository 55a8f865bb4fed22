// The use-authorization report: the criterion and year checks, the statement
// each criterion sends, the completion of every ECF with its latest
// certificate (in lists the server accepts), the date columns by profile, the
// popup's taxpayer data and export, and the end of every search.
#include "cadastro_fixture.h"

#include "core/uControles.h"
#include "core/uLoginState.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/ui/StatusLine.h"
#include "registries/uRelatoriosAutorizacaoDeUso.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolBar>

namespace {

// Message the form shows when a search returns no rows. It is compared whole with the dialog
// texts, so any change to the form's wording must be made here as well.
const QString kNaoEncontrado = QStringLiteral("Dados não encontrados. Verifique o parâmetro informado!");
// Confirmation the form asks when the year is empty. It is used both to script the answer and to
// check that it was the only dialog shown, so it must match the form's text exactly, line breaks
// included.
const QString kPergunta =
    QStringLiteral("A informação do exercício é facultativa, todavia ela\ncontribui para reduzir o volume de linhas "
                   "retornadas,\nprevenindo demora ou erro na consulta solicitada.\n\nContinuar?");

// An act of a brand of its own, so that the rows below are the whole result:
// an ECF authorized twice (two companies), one certified twice, one never
// certified, one cancelled with its reason, one with no company, accessory
// or reason at all.
const char *const kLinhas[] = {
    "INSERT INTO VAZORO.TBATO_HOMOLOGATORIO (CD_ATO_HOMOLOGATORIO, DT_ATO_HOMOLOGATORIO, TP_ATO_HOMOLOGATORIO, "
    "DS_MARCA_ECF, DS_MODELO_ECF, DS_VERSAO_SOFTWARE_BASICO, CD_FORMATO_NUM_FABRICACAO, ID_STATUS, DS_MFD, "
    "DS_PROTECAO_SB, DS_PROTECAO_MFD, QT_LACRES_EXT, CD_CNI) VALUES ('099/2020', TO_DATE('01/02/2020', 'dd/mm/yyyy'), "
    "'ECF-IF', 'TESTMARCA', 'TM-100', '01.00.00', 'TM9999999999', 1, 'MFD INTERNA', 'LACRE', 'RESINA', 2, 'TM0101')",
    "INSERT INTO VAZORO.TBECF (NR_ANO_AUTORIZACAO, NR_PROCESSAMENTO, CD_IE, CD_CNPJ, CD_ATO_HOMOLOGATORIO, "
    "NR_SERIE_EQUIPAMENTO, DT_AUTORIZACAO, DT_CESSACAO, FL_CONFIRMADO, CD_TCR_INTERVENTORA, TP_ACESSORIO, CD_MD5, "
    "DT_CANCELAMENTO, DS_RECADASTRAMENTO) VALUES (2023, 501, '1002003004642', '78901234000105', '099/2020', "
    "'TM0000000001', TO_DATE('10/03/2023', 'dd/mm/yyyy'), TO_DATE('01/06/2024', 'dd/mm/yyyy'), 'S', '000018', 'PAF', "
    "'A1B2C3D4E5F60718293A4B5C6D7E8F90', NULL, 'RECADASTRADO')",
    "INSERT INTO VAZORO.TBECF (NR_ANO_AUTORIZACAO, NR_PROCESSAMENTO, CD_IE, CD_CNPJ, CD_ATO_HOMOLOGATORIO, "
    "NR_SERIE_EQUIPAMENTO, DT_AUTORIZACAO, FL_CONFIRMADO, CD_TCR_INTERVENTORA, DS_RECADASTRAMENTO) VALUES (2024, 501, "
    "'1002003004723', '89012345000179', '099/2020', 'TM0000000001', TO_DATE('02/07/2024', 'dd/mm/yyyy'), 'S', "
    "'000026', 'PENDENTE')",
    "INSERT INTO VAZORO.TBECF (NR_ANO_AUTORIZACAO, NR_PROCESSAMENTO, CD_IE, CD_CNPJ, CD_ATO_HOMOLOGATORIO, "
    "NR_SERIE_EQUIPAMENTO, DT_AUTORIZACAO, FL_CONFIRMADO, CD_TCR_INTERVENTORA, DT_CANCELAMENTO) VALUES (2024, 502, "
    "'1002003004804', '90123456000131', '099/2020', 'TM0000000002', TO_DATE('05/08/2024', 'dd/mm/yyyy'), 'S', "
    "'000018', TO_DATE('20/11/2024', 'dd/mm/yyyy'))",
    "INSERT INTO VAZORO.TBVOKCANCELAMENTO_ECF_MOTIVO (NR_ANO_AUTORIZACAO, NR_PROCESSAMENTO, CD_MOTIVO) "
    "VALUES (2024, 502, 2)",
    "INSERT INTO VAZORO.TBECF (NR_ANO_AUTORIZACAO, NR_PROCESSAMENTO, CD_IE, CD_ATO_HOMOLOGATORIO, "
    "NR_SERIE_EQUIPAMENTO, DT_AUTORIZACAO, FL_CONFIRMADO) VALUES (2025, 501, '1002003004987', '099/2020', "
    "'TM0000000003', TO_DATE('03/02/2025', 'dd/mm/yyyy'), 'S')",
    // TM...01: 123 is its latest certificate, 50 an older one.
    "INSERT INTO VAZORO.TBVOK_INTERVENCOES (ID_ATESTADO, CD_ECF_NUMFAB, QT_CRO_APOS, CD_EMITENTE_TCR, "
    "NR_LAC_EXT_APLIC_APOS1, NR_LAC_EXT_APLIC_APOS2, NR_LAC_EXT_APLIC_APOS3) VALUES (50, 'TM0000000001', 1, '000026', "
    "'000000000001', NULL, NULL)",
    "INSERT INTO VAZORO.TBVOK_INTERVENCOES (ID_ATESTADO, CD_ECF_NUMFAB, QT_CRO_APOS, CD_EMITENTE_TCR, "
    "NR_LAC_EXT_APLIC_APOS1, NR_LAC_EXT_APLIC_APOS2, NR_LAC_EXT_APLIC_APOS3) VALUES (123, 'TM0000000001', 4, '000018', "
    "'000000700001', '000000700002', '000000700003')",
    // A certificate of an ECF outside the result, and one of TM...03 whose
    // serial was typed in lower case.
    "INSERT INTO VAZORO.TBVOK_INTERVENCOES (ID_ATESTADO, CD_ECF_NUMFAB, QT_CRO_APOS, CD_EMITENTE_TCR) VALUES (124, "
    "'TM0000000099', 9, '000018')",
    "INSERT INTO VAZORO.TBVOK_INTERVENCOES (ID_ATESTADO, CD_ECF_NUMFAB, QT_CRO_APOS, CD_EMITENTE_TCR, "
    "NR_LAC_EXT_APLIC_APOS1) VALUES (12345678, 'TM0000000003', 2, '000026', '000000800001')",
};

// Each test starts from the base cadastro schema plus the kLinhas rows, a fixed server clock and a
// visible form. The helpers run a search the way a user would, then read back the recorded
// statements and the result rows.
class RelatorioAutorizacoesTest : public CadastroTest {
 protected:
  // The rows are inserted before the form is built, so its first search already sees them.
  void SetUp() override {
    CadastroTest::SetUp();
    for (const char *sql : kLinhas)
      db.engine().execute(QString::fromUtf8(sql));
    // DataHoraServidor fixes the current year at 2025, which is why 2026 is refused and 2025 is
    // accepted. TearDown clears it so later tests do not inherit it.
    DataHoraServidor = QDateTime(QDate(2025, 3, 14), QTime(10, 15));
    form = std::make_unique<TfRelatoriosAutorizacaoDeUso>();
    form->show();
  }
  void TearDown() override {
    // TearDown undoes SetUp in reverse order: the form first, then the clock, then the base
    // fixture.
    form.reset();
    DataHoraServidor = QDateTime();
    CadastroTest::TearDown();
  }
  // Chooses the criterion, types the text and the year, and searches.
  void pesquisa(int criterio, const QString &texto, const QString &ano) {
    // Recorded dialogs and statements are cleared first, so each check sees only this search. A
    // negative criterio leaves the radio group untouched, which is how the no-criterion case is
    // produced.
    dialogs.clearShown();
    rec->statements.clear();
    if (criterio >= 0)
      form->rgPesquisarPor->Button(criterio)->click();
    Digita(form->labPesquisa, texto);
    Digita(form->labAno, ano);
    form->btPesquisar->click();
  }
  // The main search is the first recorded statement that reads TBECF under the alias EC. When none
  // was sent, this returns an empty string, so the endsWith checks fail cleanly instead of
  // indexing an empty list.
  QString sqlDaPesquisa() const {
    const QStringList s = rec->containing(QStringLiteral("FROM VAZORO.TBECF EC"));
    return s.isEmpty() ? QString() : s.first();
  }
  // Walks the result from its first row and returns the six completion columns of the ordem-th row
  // (counted from zero) with the given serial. It returns an empty list when there are fewer
  // matches, and it leaves the cursor on the match or at Eof.
  QStringList linhaDe(const QString &serie, int ordem = 0) {
    ClientDataSet *ds = form->cdsResultados;
    int vista = 0;
    for (ds->First(); !ds->Eof(); ds->Next()) {
      // Because || short-circuits, vista grows only on rows with the wanted serial. For example,
      // TM0000000001 with ordem 1 skips its first row and stops on its second.
      if (ds->FieldByName(QStringLiteral("ECF_Nr_Serie"))->AsString() != serie || vista++ != ordem)
        continue;
      QStringList r;
      for (const char *c : {"ECF_Atestado_Anterior", "ECF_Qtde_CRO_Apos", "ECF_Interventora_Anterior",
                            "ECF_Lacre_Ant_Aplicado_1", "ECF_Lacre_Ant_Aplicado_2", "ECF_Lacre_Ant_Aplicado_3"})
        r << ds->FieldByName(QString::fromLatin1(c))->AsString();
      return r;
    }
    return {};
  }
  std::unique_ptr<TfRelatoriosAutorizacaoDeUso> form;
};

// Values a row carries when no certificate completes it: "Inexistente" for the certificate, and
// dot runs in the other five columns.
QStringList Inexistente() {
  return {QStringLiteral("Inexistente"),  QStringLiteral("............"), QStringLiteral("............"),
          QStringLiteral("............"), QStringLiteral("............"), QStringLiteral("............")};
}

// Each refused criterion or year shows exactly one message and sends no statement. The static
// ProblemaDoAno is checked against the same cases, with anoAtual matching the fixture clock.
TEST_F(RelatorioAutorizacoesTest, CriterioEAnoRecusadosNaoPesquisam) {
  const int anoAtual = 2025;
  const struct {
    int criterio;
    const char *ano, *mensagem;
  } casos[] = {
      {-1, "2024", "Critério de pesquisa não indcado!"},
      {1, "201", "Ano deve conter 4 dígitos"},
      {1, "20-1", "Ano deve conter somente dígitos"},
      {1, "2 24", "Ano deve conter somente dígitos"},
      {1, "2026", "Ano maior que ano atual"},
  };
  // Trace of the cases: "201" has three characters and fails the length check. "20-1" and "2 24"
  // have four characters but contain a non-digit. "2026" is later than 2025. The no-criterion case
  // uses the valid year 2024, so there ProblemaDoAno must return empty.
  for (const auto &c : casos) {
    pesquisa(c.criterio, QStringLiteral("TESTMARCA"), QString::fromLatin1(c.ano));
    EXPECT_EQ(dialogs.texts(), QStringList{QString::fromUtf8(c.mensagem)}) << c.ano;
    EXPECT_TRUE(rec->statements.isEmpty()) << c.ano;
    EXPECT_EQ(TfRelatoriosAutorizacaoDeUso::ProblemaDoAno(QString::fromLatin1(c.ano), anoAtual),
              c.criterio < 0 ? QString() : QString::fromUtf8(c.mensagem));
  }
  // The current year itself passes: the limit is strictly greater than the current year.
  EXPECT_EQ(TfRelatoriosAutorizacaoDeUso::ProblemaDoAno(QStringLiteral("2025"), anoAtual), QString());

  // The current year searches, with its condition.
  pesquisa(1, QStringLiteral("TESTMARCA"), QStringLiteral("2025"));
  // A filled year raises no question, so no dialog at all is expected.
  EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.lastText().toStdString();
  EXPECT_TRUE(sqlDaPesquisa().endsWith(QStringLiteral(
      "  WHERE A1.DS_MARCA_ECF='TESTMARCA' AND EC.NR_ANO_AUTORIZACAO=2025  ORDER BY EC.NR_SERIE_EQUIPAMENTO")));
  // Only TM0000000003 is of brand TESTMARCA and authorized in 2025.
  EXPECT_EQ(form->cdsResultados->RecordCount(), 1);
}

// An empty year asks the question with No as the default button. No sends focus back to the year
// field and leaves the result closed. Yes searches with no year condition.
TEST_F(RelatorioAutorizacoesTest, AnoVazioPergunta) {
  // No: the focus goes to the year and nothing is searched.
  dialogs.no(kPergunta);
  pesquisa(0, QStringLiteral("099/2020"), QString());
  EXPECT_EQ(dialogs.captions(), QStringList{QStringLiteral("Consulta de Autorização de Uso")});
  EXPECT_EQ(dialogs.shown().first().defaultButton, int(mbNo));
  EXPECT_TRUE(rec->statements.isEmpty());
  EXPECT_EQ(form->focusWidget(), form->labAno);
  EXPECT_FALSE(form->cdsResultados->Active());

  dialogs.yes(kPergunta);
  // The surrounding spaces are trimmed before the text enters the condition.
  pesquisa(0, QStringLiteral(" 099/2020 "), QString());
  EXPECT_TRUE(sqlDaPesquisa().endsWith(
      QStringLiteral("  WHERE EC.CD_ATO_HOMOLOGATORIO='099/2020'  ORDER BY EC.NR_SERIE_EQUIPAMENTO")));
  // All four kLinhas ECFs of this act match once the year no longer filters them.
  EXPECT_EQ(form->cdsResultados->RecordCount(), 4);
  // Zero remaining shows that both scripted answers were used, one question for each search.
  EXPECT_EQ(dialogs.remaining(), 0);
}

// Each criterion sets its own field label and WHERE column, and the typed text is upper-cased and
// quoted before it enters the statement.
TEST_F(RelatorioAutorizacoesTest, CadaCriterioSuaCondicaoETextoEmMaiusculas) {
  const struct {
    int criterio;
    const char *digitado, *condicao, *rotulo;
    int linhas;
  } casos[] = {
      {0, "099/2020", "WHERE EC.CD_ATO_HOMOLOGATORIO='099/2020'", "Informe Ato de Registro", 4},
      {1, "testmarca", "WHERE A1.DS_MARCA_ECF='TESTMARCA'", "Informe Marca de ECF", 4},
      // Brand and model are compared exactly: a part finds nothing.
      {1, "TESTMAR", "WHERE A1.DS_MARCA_ECF='TESTMAR'", "Informe Marca de ECF", 0},
      {2, "tm-100", "WHERE A1.DS_MODELO_ECF='TM-100'", "Informe Modelo de ECF", 4},
      {3, "a1b2c3d4e5f60718293a4b5c6d7e8f90", "WHERE EC.CD_MD5='A1B2C3D4E5F60718293A4B5C6D7E8F90'", "Informe PAF-ECF",
       -1},
      {4, "000018", "WHERE ED.CD_TCR='000018'", "Informe TCR Desenvolvedora", -1},
      // A quote is data.
      {1, "O'BRIEN", "WHERE A1.DS_MARCA_ECF='O''BRIEN'", "Informe Marca de ECF", 0},
  };
  for (const auto &c : casos) {
    // With year 2024, the act, brand and model criteria match two kLinhas ECFs.
    pesquisa(c.criterio, QString::fromLatin1(c.digitado), QStringLiteral("2024"));
    EXPECT_EQ(form->labPesquisa->EditLabel()->text(), QString::fromLatin1(c.rotulo));
    EXPECT_TRUE(sqlDaPesquisa().endsWith(QString::fromLatin1(c.condicao) +
                                         QStringLiteral(" AND EC.NR_ANO_AUTORIZACAO=2024  ORDER BY "
                                                        "EC.NR_SERIE_EQUIPAMENTO")))
        << sqlDaPesquisa().toStdString();
    // A linhas of 0 expects exactly the not-found message. A linhas of -1 marks criteria whose
    // count depends on base-schema rows, so for them only the absence of any dialog is checked.
    if (c.linhas == 0)
      EXPECT_EQ(dialogs.texts(), QStringList{kNaoEncontrado}) << c.digitado;
    else
      EXPECT_TRUE(dialogs.texts().isEmpty()) << c.digitado << dialogs.lastText().toStdString();
    if (c.linhas > 0) {
      EXPECT_EQ(form->cdsResultados->RecordCount(), 2) << c.digitado; // the two of 2024
    }
    // After every search, whether rows were found or not, the status reads "Concluído!" and the
    // criterion panel is enabled again.
    EXPECT_EQ(form->stMensagens->text(), QStringLiteral("Concluído!"));
    EXPECT_TRUE(form->pnCriterio->isEnabled());
  }
  // The schema's own PAF-ECF program and developer find their ECFs.
  dialogs.yes(kPergunta);
  pesquisa(4, QStringLiteral("000018"), QString());
  EXPECT_GE(form->cdsResultados->RecordCount(), 2);
  // The loop starts wherever the search left the cursor. ColunasDoResultadoEComplementacao shows
  // that this is the first row.
  for (ClientDataSet *ds = form->cdsResultados; !ds->Eof(); ds->Next())
    EXPECT_EQ(ds->FieldByName(QStringLiteral("PAF_Desenvolvedor_Nome"))->AsString(),
              QStringLiteral("SOFTCAIXA SISTEMAS LTDA"));
}

// The result's column names and their order are fixed, and each certified ECF is completed with
// its latest certificate.
TEST_F(RelatorioAutorizacoesTest, ColunasDoResultadoEComplementacao) {
  dialogs.yes(kPergunta);
  pesquisa(1, QStringLiteral("TESTMARCA"), QString());
  ASSERT_TRUE(dialogs.texts() == QStringList{kPergunta}) << dialogs.lastText().toStdString();
  ClientDataSet *ds = form->cdsResultados;
  EXPECT_EQ(ds->FieldNames(), (QStringList{"Usuario_IE",
                                           "Usuario_CNPJ",
                                           "ECF_Ano_Autorizacao",
                                           "ECF_Processamento",
                                           "ECF_Status_Recadastramento",
                                           "ECF_Data_Autorizacao",
                                           "ECF_Data_Cessacao",
                                           "ECF_Data_Cancelamento",
                                           "ECF_Motivo_Cancelamento",
                                           "ECF_Nr_Serie",
                                           "ECF_Ato_Registro",
                                           "ECF_Sit_Registro",
                                           "ECF_Marca",
                                           "ECF_Modelo",
                                           "ECF_Versao_SB_ECF",
                                           "ECF_MFD",
                                           "ECF_Protecao_SB",
                                           "ECF_Protecao_MFD",
                                           "ECF_Tipo_Acessorio",
                                           "ECF_Atestado_Anterior",
                                           "ECF_Qtde_CRO_Apos",
                                           "ECF_Interventora_Anterior",
                                           "ECF_Lacre_Ant_Aplicado_1",
                                           "ECF_Lacre_Ant_Aplicado_2",
                                           "ECF_Lacre_Ant_Aplicado_3",
                                           "PAF_MD5",
                                           "PAF_Situacao",
                                           "PAF_Desenvolvedor_CNPJ",
                                           "PAF_Desenvolvedor_TCR",
                                           "PAF_Desenvolvedor_Nome",
                                           "UAP_Ato_Registro",
                                           "UAP_Marca",
                                           "UAP_Modelo",
                                           "UAP_Situacao_Ato",
                                           "UAP_Nr_Fabricacao",
                                           "Interventora_CNPJ",
                                           "Interventora_Nome",
                                           "Interventora_Endereco",
                                           "Interventora_Bairro",
                                           "Interventora_Cidade",
                                           "Interventora_Email",
                                           "Interventora_Fone",
                                           "ECF_Arquivo_MFD",
                                           "ECF_Arquivo_MFD_MD5"}));
  // These are the four TESTMARCA rows of all years, since the empty year was accepted.
  ASSERT_EQ(ds->RecordCount(), 4);

  // The ECF authorized twice: completed in its first row only, with its
  // latest certificate as seven digits.
  EXPECT_EQ(linhaDe(QStringLiteral("TM0000000001"), 0),
            (QStringList{"0000123", "4", "000018", "000000700001", "000000700002", "000000700003"}));
  // Only the first row of a serial is completed, so its second authorization shows the "not found"
  // values.
  EXPECT_EQ(linhaDe(QStringLiteral("TM0000000001"), 1), Inexistente());
  // Never certified.
  EXPECT_EQ(linhaDe(QStringLiteral("TM0000000002")), Inexistente());
  // A number of eight digits is shown whole.
  EXPECT_EQ(linhaDe(QStringLiteral("TM0000000003")), (QStringList{"12345678", "2", "000026", "000000800001", "", ""}));
  // The completion stays in the window: nothing written.
  EXPECT_TRUE(Sentencas(QStringLiteral("UPDATE")).isEmpty());
  EXPECT_EQ(ds->ChangeCount(), 0);
  EXPECT_FALSE(dm->cdsTempo2->Active());

  // The joined data, and a row with no company, accessory or reason.
  ASSERT_TRUE(ds->Locate(QStringLiteral("ECF_Nr_Serie"), {QStringLiteral("TM0000000002")}));
  // Reason code 2, stored for authorization 2024/502, is joined to its description.
  EXPECT_EQ(ds->FieldByName(QStringLiteral("ECF_Motivo_Cancelamento"))->AsString(),
            QStringLiteral("AUTORIZAÇÃO EMITIDA POR ENGANO"));
  EXPECT_EQ(ds->FieldByName(QStringLiteral("ECF_Sit_Registro"))->AsString(), QStringLiteral("ATIVO"));
  EXPECT_EQ(ds->FieldByName(QStringLiteral("Interventora_Nome"))->AsString(),
            QStringLiteral("ASSISTEC AUTOMAÇÃO COMERCIAL LTDA"));
  // TM0000000003 has no CNPJ, TCR, accessory, MD5 or reason, and its joined columns come back null
  // rather than as empty strings.
  ASSERT_TRUE(ds->Locate(QStringLiteral("ECF_Nr_Serie"), {QStringLiteral("TM0000000003")}));
  for (const char *c :
       {"Interventora_Nome", "ECF_Tipo_Acessorio", "PAF_MD5", "ECF_Motivo_Cancelamento", "UAP_Nr_Fabricacao"})
    EXPECT_TRUE(ds->FieldByName(QString::fromLatin1(c))->IsNull()) << c;
  ds->First();
  EXPECT_EQ(ds->FieldByName(QStringLiteral("PAF_Desenvolvedor_Nome"))->AsString(),
            QStringLiteral("SOFTCAIXA SISTEMAS LTDA"));

  // One completion request, each serial once, closed by the null.
  const QStringList in = rec->containing(QStringLiteral("TBVOK_INTERVENCOES"));
  ASSERT_EQ(in.size(), 1);
  EXPECT_TRUE(in[0].contains(QStringLiteral("IN ('TM0000000001','TM0000000002','TM0000000003','null')")))
      << in[0].toStdString();
  EXPECT_EQ(form->stMensagens->text(), QStringLiteral("Concluído!"));
  // The cursor is returned to the first row after completion.
  EXPECT_EQ(ds->RecNo(), 1);
}

TEST_F(RelatorioAutorizacoesTest, DatasDeCessacaoECancelamentoSoParaOPerfilDaSefaz) {
  // Only profile 2 gets the cessation and cancellation columns. Running 2 before 0 shows the
  // columns are removed again on the next search, while the authorization date stays for every
  // profile.
  for (const int perfil : {2, 0, 3}) {
    UsuarioLogado.CodigoPerfil = perfil;
    pesquisa(1, QStringLiteral("TESTMARCA"), QStringLiteral("2024"));
    ASSERT_TRUE(form->cdsResultados->Active());
    for (const char *c : {"ECF_Data_Cessacao", "ECF_Data_Cancelamento"})
      EXPECT_EQ(form->dsResultados->columnOf(QString::fromLatin1(c)) >= 0, perfil == 2) << perfil << c;
    EXPECT_GE(form->dsResultados->columnOf(QStringLiteral("ECF_Data_Autorizacao")), 0);
  }
}

// 2,500 ECFs with certificates: three lists, none over 1,000 items with its
// null, every serial sent once, every ECF completed.
TEST_F(RelatorioAutorizacoesTest, ComplementacaoEmListasQueOServidorAceita) {
  // A cross join of digit tables, M from 0 to 2 and C, X, U from 0 to 9, yields N from 0 to 2999,
  // which is then cut to N < 2500. For example, 2,4,9,9 gives 2499.
  const QString numeros = QStringLiteral(
      "(SELECT M.D * 1000 + C.D * 100 + X.D * 10 + U.D AS N FROM "
      "(SELECT 0 AS D FROM DUAL UNION ALL SELECT 1 FROM DUAL UNION ALL SELECT 2 FROM DUAL) M, "
      "(SELECT 0 AS D FROM DUAL UNION ALL SELECT 1 FROM DUAL UNION ALL SELECT 2 FROM DUAL UNION ALL SELECT 3 FROM DUAL "
      "UNION ALL SELECT 4 FROM DUAL UNION ALL SELECT 5 FROM DUAL UNION ALL SELECT 6 FROM DUAL UNION ALL SELECT 7 FROM "
      "DUAL UNION ALL SELECT 8 FROM DUAL UNION ALL SELECT 9 FROM DUAL) C, "
      "(SELECT 0 AS D FROM DUAL UNION ALL SELECT 1 FROM DUAL UNION ALL SELECT 2 FROM DUAL UNION ALL SELECT 3 FROM DUAL "
      "UNION ALL SELECT 4 FROM DUAL UNION ALL SELECT 5 FROM DUAL UNION ALL SELECT 6 FROM DUAL UNION ALL SELECT 7 FROM "
      "DUAL UNION ALL SELECT 8 FROM DUAL UNION ALL SELECT 9 FROM DUAL) X, "
      "(SELECT 0 AS D FROM DUAL UNION ALL SELECT 1 FROM DUAL UNION ALL SELECT 2 FROM DUAL UNION ALL SELECT 3 FROM DUAL "
      "UNION ALL SELECT 4 FROM DUAL UNION ALL SELECT 5 FROM DUAL UNION ALL SELECT 6 FROM DUAL UNION ALL SELECT 7 FROM "
      "DUAL UNION ALL SELECT 8 FROM DUAL UNION ALL SELECT 9 FROM DUAL) U) Q WHERE Q.N < 2500");
  // Each N becomes serial 'TM1' followed by N padded to nine digits, so N=7 gives TM1000000007,
  // with processing number 1+N.
  db.engine().execute(QStringLiteral("INSERT INTO VAZORO.TBECF (NR_ANO_AUTORIZACAO, NR_PROCESSAMENTO, CD_IE, "
                                     "CD_ATO_HOMOLOGATORIO, NR_SERIE_EQUIPAMENTO, DT_AUTORIZACAO, FL_CONFIRMADO) "
                                     "SELECT 2022, 1 + Q.N, '1002003004642', '099/2020', 'TM1' || LPAD(TO_CHAR(Q.N), "
                                     "9, '0'), TO_DATE('01/01/2022', 'dd/mm/yyyy'), 'S' FROM ") +
                      numeros);
  // Each of those serials gets certificate 200000+N, so every one of the 2,500 ECFs can be
  // completed.
  db.engine().execute(QStringLiteral("INSERT INTO VAZORO.TBVOK_INTERVENCOES (ID_ATESTADO, CD_ECF_NUMFAB, "
                                     "QT_CRO_APOS, CD_EMITENTE_TCR) SELECT 200000 + Q.N, 'TM1' || "
                                     "LPAD(TO_CHAR(Q.N), 9, '0'), 1, '000018' FROM ") +
                      numeros);
  pesquisa(0, QStringLiteral("099/2020"), QStringLiteral("2022"));
  ASSERT_EQ(form->cdsResultados->RecordCount(), 2500);
  const QStringList listas = rec->containing(QStringLiteral("FROM VAZORO.TBVOK_INTERVENCOES"));
  // 2,500 serials split into lists of at most 999 plus the null: 999, 999 and 502, which makes
  // three statements.
  ASSERT_EQ(listas.size(), 3);
  QSet<QString> enviadas;
  int enviadasAoTodo = 0;
  const QRegularExpression item(QStringLiteral("'(TM1\\d{9})'"));
  for (const QString &s : listas) {
    // The list is taken from " IN (" up to the first ')'. This works because neither serials nor
    // 'null' contain parentheses.
    const QString lista = s.section(QStringLiteral(" IN ("), 1).section(u')', 0, 0);
    EXPECT_LE(lista.split(u',').size(), 1000);
    EXPECT_TRUE(lista.endsWith(QStringLiteral(",'null'")));
    // Counting every match as well as the distinct ones proves that no serial was sent twice.
    for (auto it = item.globalMatch(lista); it.hasNext(); ++enviadasAoTodo)
      enviadas.insert(it.next().captured(1));
  }
  EXPECT_EQ(enviadas.size(), 2500);
  EXPECT_EQ(enviadasAoTodo, 2500);
  int completas = 0;
  ClientDataSet *ds = form->cdsResultados;
  // The expected certificate is 200000+N shown with a leading zero, making seven digits. For
  // example, N=5 gives "0200005".
  for (ds->First(); !ds->Eof(); ds->Next())
    completas += ds->FieldByName(QStringLiteral("ECF_Atestado_Anterior"))->AsString() ==
                 QStringLiteral("0%1").arg(
                     200000 + ds->FieldByName(QStringLiteral("ECF_Nr_Serie"))->AsString().right(9).toInt());
  EXPECT_EQ(completas, 2500);

  // The lists follow from the result alone: 999 serials and the null each.
  const QStringList doResultado = TfRelatoriosAutorizacaoDeUso::ListasDaComplementacao(ds);
  ASSERT_EQ(doResultado.size(), 3);
  EXPECT_EQ(doResultado[0].count(u','), 999);
  EXPECT_EQ(doResultado[2].count(u','), 2500 - 2 * 999);
}

TEST_F(RelatorioAutorizacoesTest, ConsultaQueFalhaDevolveOPainelEConcluido) {
  // Statements for which recusa returns true are refused. Only the completion request matches, so
  // the main search succeeds and the failure comes afterwards.
  rec->recusa = [](const QString &s) { return s.contains(QStringLiteral("TBVOK_INTERVENCOES")); };
  form->rgPesquisarPor->Button(1)->click();
  Digita(form->labPesquisa, QStringLiteral("TESTMARCA"));
  Digita(form->labAno, QStringLiteral("2024"));
  // The handler is called directly so its exception reaches EXPECT_ANY_THROW. The checks that
  // follow show the panel, status line, cursor, connection, scratch dataset and grid controls are
  // all restored despite the failure.
  EXPECT_ANY_THROW(form->btPesquisarClick());
  EXPECT_TRUE(form->pnCriterio->isEnabled());
  EXPECT_EQ(form->stMensagens->text(), QStringLiteral("Concluído!"));
  EXPECT_FALSE(form->stMensagens->holdsWaitCursor());
  EXPECT_FALSE(dm->spc()->Connected());
  EXPECT_FALSE(dm->cdsTempo2->Active());
  EXPECT_FALSE(form->cdsResultados->ControlsDisabled());
}

TEST_F(RelatorioAutorizacoesTest, PopupDadosDoUsuarioEExportacao) {
  pesquisa(1, QStringLiteral("TESTMARCA"), QStringLiteral("2024"));
  // The cursor is placed on the 2024 authorization of TM0000000001, and the popup item shows that
  // row's taxpayer, starting with the name.
  ASSERT_TRUE(Localiza(form->cdsResultados, "Usuario_IE", QStringLiteral("1002003004723")));
  dialogs.clearShown();
  form->Exibirdadoscadastraisdousurio1->trigger();
  ASSERT_EQ(dialogs.texts().size(), 1);
  EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("Nome: PADARIA PÃO DOURADO LTDA")))
      << dialogs.lastText().toStdString();
  // The item stands just before the export (a separator between them).
  const QList<QAction *> itens = form->PopupGrade.menu->actions();
  // A gap of two positions leaves room for the separator between the item and the export.
  EXPECT_EQ(itens.indexOf(form->Exibirdadoscadastraisdousurio1) + 2, itens.indexOf(form->PopupGrade.Exportar));

  // A successful export writes a non-empty file, shows no message dialog and leaves the status
  // line empty.
  QTemporaryDir pasta;
  const QString nome = pasta.filePath(QStringLiteral("autorizacoes.xlsx"));
  dialogs.clearShown();
  dialogs.file(nome);
  form->PopupGrade.Exportar->trigger();
  EXPECT_TRUE(QFileInfo(nome).size() > 0);
  for (const auto &b : dialogs.shown())
    EXPECT_NE(b.kind, ScriptedDialogs::Kind::Message) << b.text.toStdString();
  EXPECT_TRUE(form->stMensagens->text().isEmpty());

  // A name that cannot be written is told, and the line cleared.
  dialogs.clearShown();
  // A path whose folder does not exist is reported in a message starting "Pasta inexistente: ",
  // and the status line is cleared.
  dialogs.file(pasta.filePath(QStringLiteral("falta/autorizacoes.xlsx")));
  form->PopupGrade.Exportar->trigger();
  EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("Pasta inexistente: "))) << dialogs.lastText().toStdString();
  EXPECT_TRUE(form->stMensagens->text().isEmpty());

  // A cancelled dialog writes nothing.
  dialogs.file(QString());
  form->PopupGrade.Exportar->trigger();
  EXPECT_EQ(dialogs.remaining(), 0);
}

} // namespace
