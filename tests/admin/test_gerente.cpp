// The administration console: menu rights per department and designated
// account, the report-item globals, the list queries' statements on the
// schema, the prompts and dialogs that lead to them, and forms not built yet.
#include "gerente_fixture.h"

#include "core/uLogin.h"
#include "core/uSelecionaDatasDeEnvioFabricante.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTemporaryDir>

namespace {

// Exact text expected whenever an item cannot go on; tests compare whole message lists against it,
// so its wording must match character for character.
const QString kIndisponivel = QStringLiteral("Função ainda não disponível nesta versão do sistema!");

// Splits on single spaces and drops empty pieces, so "" gives an empty list, which is what the
// refused departments expect; "A.3 D.1" gives {"A.3", "D.1"}.
QStringList Lista(const char *texto) { return QString::fromLatin1(texto).split(u' ', Qt::SkipEmptyParts); }

// --- rights -------------------------------------------------------------------------------

struct CasoDeMenu {
  // Assigned to UsuarioLogado.Departamento exactly as written, surrounding spaces included, so the
  // cases can check how padded or partial codes are treated.
  const char *departamento;
  const char *identificador;
  // Groups expected from GruposVisiveis, space separated and in the order it returns them; the
  // comparison is exact, so order counts.
  const char *grupos;
  // Items expected from ItensVisiveis, compared the same exact way; an empty string means nothing
  // may be visible.
  const char *itens;
};

TEST_F(GerenteTest, MenuPorDepartamentoEContaDesignada) {
  const CasoDeMenu casos[] = {
      {"KOVAN", "76543214", "A B C D E F G H I",
       "A.1 A.2 A.3 B1 B2 C1 C2 D.1 D.2 D.3 D.4 D.5 E.1 E.2 E.3 E.4 F.1 F.2 F.3 G.1 G.2 G.3 G.4 G.5 G.6 "
       "H.1 H.2 H.3 H.4 H.5 H.6 I.1 I.2 I.3 I.4 I.5 I.6 I.7 I.8 I.9"},
      {" KOVAN ", "76543214", "A B C D E F G H I",
       "A.1 A.2 A.3 B1 B2 C1 C2 D.1 D.2 D.3 D.4 D.5 E.1 E.2 E.3 E.4 F.1 F.2 F.3 G.1 G.2 G.3 G.4 G.5 G.6 "
       "H.1 H.2 H.3 H.4 H.5 H.6 I.1 I.2 I.3 I.4 I.5 I.6 I.7 I.8 I.9"},
      {"VURN", "76543214", "A D E F G H", "A.3 D.1 D.3 D.4 E.1 E.3 E.4 F.1 F.2 F.3 G.2 G.4 H.1 H.2 H.3 H.5"},
      {"ZK", "76543214", "A D E F G H", "A.3 D.3 D.4 E.3 E.4 F.2 F.3 G.2 H.1 H.2 H.3 H.5"},
      {"TOVRA", "76543214", "A D E F G H", "A.3 D.3 D.4 E.3 E.4 F.2 F.3 G.2 G.3 G.5 G.6 H.1 H.2 H.3 H.4 H.5"},
      {"ZJ", "76543214", "A D E F G H", "A.3 D.3 D.4 E.3 E.4 F.2 F.3 G.2 G.3 G.6 H.1 H.2 H.3 H.4 H.5"},
      // Whole codes only: a part of one allows nothing.
      {"VAN", "76543214", "", ""},
      {"KOVAN/VURN", "76543214", "", ""},
      {" ", "76543214", "", ""},
      {"", "76543214", "", ""},
      // The designated identifier, whatever the department.
      {"", "12345674", "I", "I.10"},
      {"KOVAN", "12345674", "A B C D E F G H I",
       "A.1 A.2 A.3 B1 B2 C1 C2 D.1 D.2 D.3 D.4 D.5 E.1 E.2 E.3 E.4 F.1 F.2 F.3 G.1 G.2 G.3 G.4 G.5 G.6 "
       "H.1 H.2 H.3 H.4 H.5 H.6 I.1 I.2 I.3 I.4 I.5 I.6 I.7 I.8 I.9 I.10"},
      // Merely containing a designated identifier is not being one.
      {"", "123456741", "", ""},
      {"", "2345674", "", ""},
  };
  // All cases run on one gerente with no reset between them, so DefineVisibilidadeDoMenu must also
  // hide what an earlier case showed; the refused cases that follow KOVAN test exactly this.
  for (const CasoDeMenu &c : casos) {
    UsuarioLogado.Departamento = QString::fromLatin1(c.departamento);
    UsuarioLogado.IdentificadorAcesso = QString::fromLatin1(c.identificador);
    gerente->DefineVisibilidadeDoMenu();
    // Quotes around the department keep leading and trailing spaces visible in the failure output.
    const std::string caso = std::string("'") + c.departamento + "' " + c.identificador;
    EXPECT_EQ(gerente->GruposVisiveis(), Lista(c.grupos)) << caso;
    EXPECT_EQ(gerente->ItensVisiveis(), Lista(c.itens)) << caso;
  }
}

// show() recomputes the menu. Switching from KOVAN to ZK and showing again hides B1, and it also
// clears DatasDeEnvioPorDia. Third-level items such as H.5.3 keep their visibility.
TEST_F(GerenteTest, MenuRefeitoACadaExibicaoEItensDeTerceiroNivelIntactos) {
  UsuarioLogado.Departamento = QStringLiteral("KOVAN");
  gerente->show();
  EXPECT_TRUE(gerente->Item(QStringLiteral("B1"))->isVisible());
  EXPECT_TRUE(gerente->Item(QStringLiteral("H.5.3"))->isVisible());
  EXPECT_EQ(gerente->windowTitle(), VersaoDoExecutavel() + QStringLiteral(" - Ambiente de gerenciamento do sistema"));
  // Screenshots are taken only when VOKE_CAPTURAS names a folder; no assertion depends on them.
  const QString pasta = qEnvironmentVariable("VOKE_CAPTURAS");
  if (!pasta.isEmpty()) {
    gerente->grab().save(QDir(pasta).filePath(QStringLiteral("console.png")));
    QMenu *h = gerente->Item(QStringLiteral("H"))->menu();
    // The popup is opened and events are processed so the menu is laid out before it is grabbed.
    h->popup(QPoint(0, 0));
    QCoreApplication::processEvents();
    h->grab().save(QDir(pasta).filePath(QStringLiteral("console_menu_h.png")));
    // Closed again so the open popup cannot affect the checks that follow.
    h->hide();
  }
  gerente->hide();
  UsuarioLogado.Departamento = QStringLiteral("ZK");
  // Set to true first so the test can see show() turn it back to false.
  DatasDeEnvioPorDia = true;
  gerente->show();
  EXPECT_FALSE(gerente->Item(QStringLiteral("B1"))->isVisible());
  EXPECT_FALSE(DatasDeEnvioPorDia);
  // The help button follows the tab area.
  EXPECT_FALSE(gerente->PageControl1->isVisible());
  EXPECT_FALSE(gerente->btAjuda->isVisible());
  // Showing the tab area and processing events must make the help button visible, because the
  // button follows PageControl1.
  gerente->PageControl1->show();
  QCoreApplication::processEvents();
  EXPECT_TRUE(gerente->btAjuda->isVisible());
  // Running the menu setup again, without show(), must hide the help button once more.
  gerente->DefineVisibilidadeDoMenu();
  QCoreApplication::processEvents();
  EXPECT_FALSE(gerente->btAjuda->isVisible());
  gerente->hide();
}

// The mode selector appears only for identifier 12345674; with the identifier the fixture starts
// with, it stays hidden. isVisibleTo is used because gerente is never shown here.
TEST_F(GerenteTest, SeletorDeModoSoParaAContaDesignada) {
  gerente->FormActivate();
  EXPECT_FALSE(gerente->RadioGroupModuloConsultaVURN->isVisibleTo(gerente.get()));
  UsuarioLogado.IdentificadorAcesso = QStringLiteral("12345674");
  gerente->FormActivate();
  EXPECT_TRUE(gerente->RadioGroupModuloConsultaVURN->isVisibleTo(gerente.get()));
  // With the selector shown, the item selected by default reads "Modo 2".
  EXPECT_EQ(gerente->RadioGroupModuloConsultaVURN->ItemText(gerente->RadioGroupModuloConsultaVURN->ItemIndex()),
            QStringLiteral("Modo 2"));
}

TEST(GerenteRegras, CodigoEDescricaoDaOpcao) {
  const struct {
    const char *legenda, *codigo, *descricao;
  } casos[] = {
      {"G.2.2 - Visualização/Impressão", "G.2.2", "G.2.2 - Visualização/Impressão"},
      {"G.1 - &Autorização de Uso - Cadastro  ", "G.1", "G.1 - Autorização de Uso - Cadastro  "},
      {"D.2 -&Gerenciamento", "D.2", "D.2 -Gerenciamento"},
      {"I.5 -  Estruturas de Tabelas do Banco", "I.5", "I.5 -  Estruturas de Tabelas do Banco"},
      {"Sem traço", "Sem traço", "Sem traço"},
  };
  for (const auto &c : casos) {
    EXPECT_EQ(CodigoDaOpcao(QString::fromUtf8(c.legenda)), QString::fromUtf8(c.codigo)) << c.legenda;
    EXPECT_EQ(DescricaoDaOpcao(QString::fromUtf8(c.legenda)), QString::fromUtf8(c.descricao)) << c.legenda;
  }
}

// ExecutaItem must store the item's code in CodigoOpcaoMenu before it stops with kIndisponivel, so
// the report items see their globals even when they go no further.
TEST_F(GerenteTest, ItensDeRelatorioDefinemAsGlobaisAntesDeResponder) {
  const struct {
    const char *codigo, *esperado;
  } casos[] = {{"G.2.1", "G.2.1"}, {"G.2.2", "G.2.2"}};
  for (const auto &c : casos) {
    // Cleared on each pass so the check proves this call set the value, and that it was not left
    // over from the previous item.
    CodigoOpcaoMenu.clear();
    gerente->ExecutaItem(QString::fromLatin1(c.codigo));
    EXPECT_EQ(CodigoOpcaoMenu, QString::fromLatin1(c.esperado));
    // Without the criterion dialog the query cannot start.
    EXPECT_EQ(dialogs.lastText(), kIndisponivel);
  }
  // After the loop the description belongs to the last item run, with its '&' removed.
  EXPECT_EQ(DescricaoOpcaoMenu, QStringLiteral("G.2.2 - Visualização/Impressão"));
}

// --- forms of other units --------------------------------------------------------------------

TEST_F(GerenteTest, FormulariosAusentesDizemQueNaoEstaoDisponiveis) {
  // None of these codes has a form registered by this test, and each one must give exactly one
  // message, kIndisponivel.
  for (const char *codigo :
       {"A.1", "A.2", "B1", "D.1", "F.1", "G.1", "H.1", "H.2", "H.3.2", "I.2", "I.10", "G.6.1"}) {
    // Cleared on each pass so mensagens() holds only this code's messages.
    dialogs.clearShown();
    gerente->ExecutaItem(QString::fromLatin1(codigo));
    EXPECT_EQ(mensagens(), QStringList{kIndisponivel}) << codigo;
  }
}

// F.1 must create the registered form with gerente as its owner, size it to 90% of the available
// screen width, free it after it closes, and close the connection the form opened.
TEST_F(GerenteTest, FormularioDeCadastroCriadoANoventaPorCentoEFechaConexaoDepoisDoF1) {
  bool liberado = false;
  QWidget *dono = nullptr;
  QSize tamanho;
  // Starts as true, so the check fails unless the connection is read as closed after the call.
  bool conectadoDepois = true;
  FormulariosDoMenu::Registra(QStringLiteral("TfCadastro_PAF_perfil_QAL"), [&](QWidget *d) {
    auto *f = new DialogoFalso(d);
    f->liberado = &liberado;
    f->aoExibir = [&](DialogoFalso &self) {
      dono = self.dono;
      tamanho = self.tamanho;
      // Opening the connection inside the dialog lets the test check that gerente closes it once
      // the form returns.
      dm->spc()->Open();
      return int(QDialog::Accepted);
    };
    return f;
  });
  registrados << QStringLiteral("TfCadastro_PAF_perfil_QAL");
  gerente->ExecutaItem(QStringLiteral("F.1"));
  conectadoDepois = dm->spc()->Connected();
  EXPECT_TRUE(liberado);
  EXPECT_EQ(dono, gerente.get());
  const QRect tela = gerente->screen()->availableGeometry();
  // The width is truncated to an int; on a 1366-pixel screen that is int(1229.4) = 1229.
  EXPECT_EQ(tamanho.width(), int(tela.width() * 0.9));
  EXPECT_FALSE(conectadoDepois);
  EXPECT_TRUE(mensagens().isEmpty());
}

// I.2 must create its form with no owner and free it afterwards. H.2 reuses one instance, which is
// shown on every run and kept.
TEST_F(GerenteTest, FormulariosDaAplicacaoEFormulariosPermanentes) {
  // Starts as gerente, so a null value afterwards proves that a null owner was passed.
  QWidget *dono = gerente.get();
  bool liberado = false;
  FormulariosDoMenu::Registra(QStringLiteral("TfOcorrencias"), [&](QWidget *d) {
    auto *f = new DialogoFalso(d);
    f->liberado = &liberado;
    f->aoExibir = [&](DialogoFalso &self) {
      dono = self.dono;
      return int(QDialog::Accepted);
    };
    return f;
  });
  registrados << QStringLiteral("TfOcorrencias");
  gerente->ExecutaItem(QStringLiteral("I.2"));
  EXPECT_EQ(dono, nullptr);
  EXPECT_TRUE(liberado);

  DialogoFalso *mfd = instancia(QStringLiteral("TfSubstituicaoMFD"));
  gerente->ExecutaItem(QStringLiteral("H.2"));
  gerente->ExecutaItem(QStringLiteral("H.2"));
  // Two runs on the same object give a count of 2, which shows the instance was kept between runs.
  EXPECT_EQ(mfd->exibicoes, 2); // shown, never freed
}

// --- statements on the schema ----------------------------------------------------------------

struct CasoDeColunas {
  // Label printed on failure, which names the menu item whose statement is being tested.
  const char *nome;
  // The statement produced by the production query builders with fixed sample arguments.
  QString sql;
  // Expected field names in order. They are split on single spaces with empty parts kept, so a
  // double space here would add an empty name and fail the test.
  const char *colunas;
};

// Each statement must open on the test schema, return its fields in exactly the expected order,
// and return at least one row.
TEST_F(GerenteTest, CadaConsultaRodaNoEsquemaComAsColunasEmOrdem) {
  const CasoDeColunas casos[] = {
      {"A.3", ConsultasDoGerente::AtosDeRegistro(),
       "Ato_Codigo Ato_Data Ato_Tipo ECF_Marca ECF_Modelo Versao_SB Data_Final_Autorizacao Data_Final_Atualizacao "
       "Formato Data_Final_Cessacao ID_Status MFD Protecao_SB Protecao_MFD Qtde_Lacres_Externos "
       "Cod_Nac_Identificacao-CNI"},
      {"B2", ConsultasDoGerente::FabricantesECF(),
       "FL_ACESSO_INICIAL SN_ACESSO CD_CNPJ CD_IE_QZ NM_EMPRESA DS_ENDERECO DS_BAIRRO DS_CIDADE CD_CEP DS_EMAIL DS_UF "
       "DS_FONE NM_CONTATO ID_SITUACAO DT_SITUACAO CD_PREFIXO_FAB DT_ACESSO_VALIDADE FL_BLOQUEIO_USR"},
      {"C2", ConsultasDoGerente::FabricantesDeLacres(),
       "FL_ACESSO_INICIAL SN_ACESSO CD_CNPJ CD_IE NM_EMPRESA DS_ENDERECO DS_BAIRRO DS_CIDADE SG_UF CD_CEP DS_EMAIL "
       "DS_FONE DS_MARCA_LACRE ID_SITUACAO DS_SITUACAO DT_SITUACAO DT_ACESSO_VALIDADE"},
      {"D.2", TfLogin::GeraSql(1, QString(), QString()),
       "FL_ACESSO_INICIAL CD_TCR NM_EMPRESA_INTERVENTORA CD_CNPJ CD_IE DS_ENDERECO DS_BAIRRO DS_MUNICIPIO CD_CEP CD_UF "
       "DS_FONE DS_EMAIL NM_RESPONSAVEL ID_SITUACAO SITUACAO DT_SITUACAO SN_ACESSO DT_ACESSO_VALIDADE FL_BLOQUEIO_USR"},
      {"E.2", ConsultasDoGerente::DesenvolvedorasPAF(),
       "FL_ACESSO_INICIAL CD_CNPJ CD_TCR NM_EMPRESA DS_ENDERECO DS_BAIRRO DS_CIDADE DS_UF CD_CEP DS_EMAIL DS_FONE "
       "ID_SITUACAO DS_SITUACAO DT_SITUACAO SN_ACESSO DT_ACESSO_VALIDADE"},
      {"F.2", ConsultasDoGerente::PafPorMD5(QStringLiteral("A1B2C3D4E5F60718293A4B5C6D7E8F90")),
       "PAF_Codigo_MD5 PAF_Descr_Aplicativo PAF_Versao PAF_Arq_Exec_Principal PAF_Tamanho PAF_Data_Geracao "
       "PAF_Linguagem_Programacao PAF_Sistema_Operacional PAF_Banco_de_Dados PAF_TCR_Emp_Desenvolvedora "
       "PAF_Tipo_Desenvolvimento PAF_Nucleo_CNPJ_Emp_Usuaria PAF_Empresa_Usuaria PAF_Laudo_Tecnico "
       "PAF_Orgao_Analisador PAF_Despacho_QAL_CONFAZ PAF_Validade_Laudo PAF_Situacao_ID PAF_Situacao "
       "PAF_Motivo_Situacao PAF_Prazo_Atualizacao/Subst PAF_Caixa_Arquivo PAF_Observacoes PAF_Versao_ER "
       "PAF_Data_Situacao Emp_Desenv_TCR Emp_Desenv_Nome Emp_Desenv_CNPJ Emp_Desenv_Endereco Emp_Desenv_Bairro "
       "Emp_Desenv_Cidade Emp_Desenv_CEP Emp_Desenv_Email Emp_Desenv_UF Emp_Desenv_Fone Emp_Desenv_ID_Situacao "
       "Emp_Desenv_Situacao Emp_Desenv_Situacao_1"},
      {"F.3", ConsultasDoGerente::PafPorTCR(QStringLiteral("000018")),
       "Desenvolvedor_TCR Desenvolvedor_Nome Desenvolvedor_CNPJ Desenvolvedor_Endereco Desenvolvedor_Bairro "
       "Desenvolvedor_Cidade Desenvolvedor_CEP Desenvolvedor_Email Desenvolvedor_UF Desenvolvedor_Fone "
       "Desenvolvedor_ID_Situacao Desenvolvedor_Situacao Desenvolvedor_Situacao_Data PAF_MD5 PAF_Aplicativo "
       "PAF_Versão PAF_Arquivo_Executavel PAF_Tamanho_Arquivo PAF_Data_Geracao PAF_Linguagem PAF_Sistema_Operacional "
       "PAF_Banco_de_Dados PAF_TCR_Desenvolvedora PAF_Tipo_Desenvolvimento PAF_Nucleo_CNPJ_Usuario PAF_Usuario "
       "PAF_Laudo PAF_Orgao_Analisador PAF_Despacho_CONFAZ PAF_Laudo_Validade PAF_ID_Situacao PAF_Situacao "
       "PAF_Situacao_Data PAF_Motivo_Situacao PAF_Prazo_Atualizacao PAF_Caixa_Arquivo PAF_Observacoes PAF_Versao_ER "
       "PAF_Alteração_Registro"},
      {"H.4.2", ConsultasDoGerente::ArquivosMF(),
       "ECF_Serie_Equipamento ECF_Arq_MF Atestado_Numero Usuario_Nome Usuario_Endereco Usuario_Bairro "
       "Usuario_Municipio Atestado_Transmissao Usuario_IE Usuario_CNPJ ECF_Data_Autorizacao ECF_Data_Cessacao "
       "ECF_Data_Cancelamento"},
      {"H.4.3", ConsultasDoGerente::MapaArquivosMF(QStringLiteral("VILA NOVA")),
       "ECF_Serie_Equipamento ECF_Arq_MF Atestado_Numero Usuario_Nome Usuario_Endereco Usuario_Bairro "
       "Usuario_Municipio Atestado_Transmissao Usuario_IE Usuario_CNPJ ECF_Data_Autorizacao ECF_Data_Cessacao "
       "ECF_Data_Cancelamento"},
      {"H.5.2",
       ConsultasDoGerente::EcfDoFabricante(ConsultasDoGerente::FiltroPorSerie(QStringLiteral("FT0100000201")), false),
       "Status_ECF FL_AUTORIZADO NR_SERIE_EQUIPAMENTO DT_TRANSMISSAO CD_CNI CD_CNPJ_USU CD_IE_USU CD_IM_USU "
       "CD_CNPJ_INT CD_IE_INT NM_INTERVENTORA CD_CPAD_DE CD_CPAD_AE CD_ATO_HOMOLOGATORIO"},
  };
  for (const CasoDeColunas &c : casos) {
    // Every case reuses cdsTempo1. LimpaClientDataSet clears the fields the previous statement
    // left behind, so Fields() reflects only this one.
    ClientDataSet *ds = dm->cdsTempo1;
    LimpaClientDataSet(ds);
    ds->CommandText = c.sql;
    // Stops at the first statement that fails to open, because the checks that follow mean nothing
    // on a closed set.
    ASSERT_NO_THROW(ds->Open()) << c.nome;
    QStringList nomes;
    for (Field *f : ds->Fields())
      nomes << f->FieldName();
    EXPECT_EQ(nomes, QString::fromUtf8(c.colunas).split(u' ')) << c.nome;
    EXPECT_FALSE(ds->IsEmpty()) << c.nome;
    ds->Close();
  }
  // H.3.1 reads the whole communication row.
  LimpaClientDataSet(dm->cdsGenerico);
  // H.3.1 is checked on its own: inscription 1002003004642 must give exactly one row, with
  // ID_COM_ALT_PAF as its first column.
  dm->cdsGenerico->CommandText = ConsultasDoGerente::AlteracoesPafPorIE(QStringLiteral("1002003004642"));
  dm->cdsGenerico->Open();
  EXPECT_EQ(dm->cdsGenerico->RecordCount(), 1);
  EXPECT_EQ(dm->cdsGenerico->Fields().first()->FieldName(), QStringLiteral("ID_COM_ALT_PAF"));
}

// B2 must open the viewer once, with SN_ACESSO loaded but hidden and 2 rows. Afterwards the
// connection must be closed and the status line empty.
TEST_F(GerenteTest, ListaSimplesMostraVisualizadorSemSenhaVisivelEFechaTudo) {
  ObservadorDoVisualizador obs;
  gerente->ExecutaItem(QStringLiteral("B2"));
  ASSERT_EQ(obs.exibicoes.size(), 1);
  const Exibicao &e = obs.exibicoes.first();
  EXPECT_TRUE(e.colunas.contains(QStringLiteral("SN_ACESSO")));
  EXPECT_FALSE(e.colunasVisiveis.contains(QStringLiteral("SN_ACESSO")));
  EXPECT_EQ(e.linhas.size(), 2);
  EXPECT_FALSE(dm->spc()->Connected());
  EXPECT_TRUE(gerente->stMensagens->text().isEmpty());
}

TEST_F(GerenteTest, ConsultaQueFalhaFechaAConexaoELimpaOStatus) {
  // Dropping the table makes A.3's statement fail, so the failure path can be tested.
  db.engine().execute(QStringLiteral("DROP TABLE VAZORO.TBATO_HOMOLOGATORIO"));
  // The error comes out of ExecutaItem, yet the cleanup must still run: connection closed, status
  // cleared and wait cursor released.
  EXPECT_ANY_THROW(gerente->ExecutaItem(QStringLiteral("A.3")));
  EXPECT_FALSE(dm->spc()->Connected());
  EXPECT_TRUE(gerente->stMensagens->text().isEmpty());
  EXPECT_FALSE(gerente->stMensagens->holdsWaitCursor());
}

// --- prompts -----------------------------------------------------------------------------------

TEST_F(GerenteTest, F3RecusaTCRInvalidoEConsultaONumeroAparado) {
  // The prompt keeps asking until it is cancelled. "12345" fails the length check, "12a456" and
  // "O'BRIE" fail the digits check, " 123456 " is trimmed and finds nothing, "000018" finds a row,
  // and the cancel ends the item.
  ObservadorDoVisualizador obs;
  dialogs.input(QStringLiteral("12345"))
      .input(QStringLiteral("12a456"))
      .input(QStringLiteral("O'BRIE"))
      .input(QStringLiteral(" 123456 "))
      .input(QStringLiteral("000018"))
      .cancelInput();
  gerente->ExecutaItem(QStringLiteral("F.3"));
  EXPECT_EQ(mensagens(), (QStringList{QStringLiteral("TCR deve conter 6 dígitos sem formatação!"),
                                      QStringLiteral("TCR deve conter somente dígitos!"),
                                      QStringLiteral("TCR deve conter somente dígitos!"),
                                      QStringLiteral("Dados não encontrados para o TCR 123456")}));
  // Only the two accepted answers send a statement; the first one carries the trimmed value
  // '123456'.
  const QStringList enviados = rec->containing(QStringLiteral("P.CD_TCR_EMP_DES="));
  ASSERT_EQ(enviados.size(), 2);
  EXPECT_TRUE(enviados[0].contains(QStringLiteral("P.CD_TCR_EMP_DES='123456'")));
  // The viewer opens whether or not rows came back.
  ASSERT_EQ(obs.exibicoes.size(), 2);
  EXPECT_TRUE(obs.exibicoes[0].linhas.isEmpty());
  ASSERT_EQ(obs.exibicoes[1].linhas.size(), 1);
  // Index 13 is PAF_MD5 in the F.3 column order, counting from Desenvolvedor_TCR as 0.
  EXPECT_EQ(obs.exibicoes[1].linhas[0][13], QStringLiteral("A1B2C3D4E5F60718293A4B5C6D7E8F90"));
  // The last answer stays in the box.
  EXPECT_EQ(dialogs.shown().last().value, QStringLiteral("000018"));
}

// The first three answers are rejected in turn: not digits, blank, and invalid even though it is
// all digits. The fourth is accepted. Unlike F.3, H.3.1 ends after one successful query without
// asking again.
TEST_F(GerenteTest, H31RecusasEConsultaPorInscricao) {
  ObservadorDoVisualizador obs;
  dialogs.input(QStringLiteral("12a"))
      .input(QStringLiteral("  "))
      .input(QStringLiteral("1002003004641"))
      .input(QStringLiteral("1002003004642"));
  gerente->ExecutaItem(QStringLiteral("H.3.1"));
  EXPECT_EQ(mensagens(),
            (QStringList{QStringLiteral("Inscrição deve conter somente dígigos!"),
                         QStringLiteral("Inscrição não informada!"), QStringLiteral("Inscrição inválida!")}));
  ASSERT_EQ(rec->containing(QStringLiteral("TBVOK_ALT_PAF")).size(), 1);
  ASSERT_EQ(obs.exibicoes.size(), 1);
  EXPECT_EQ(obs.exibicoes[0].linhas.size(), 1);

  // Cancelling the prompt ends the item with nothing sent.
  rec->statements.clear();
  dialogs.cancelInput();
  gerente->ExecutaItem(QStringLiteral("H.3.1"));
  EXPECT_TRUE(rec->statements.isEmpty());
}

// A chosen value with an apostrophe must reach the SQL with the apostrophe doubled, while messages
// show it unchanged. None of these three items opens the viewer when nothing is found.
TEST_F(GerenteTest, ValoresEscolhidosChegamAoSqlComAspasDobradas) {
  ObservadorDoVisualizador obs;
  // F.2: a digest no longer registered, then the prompt again.
  respostasDeItem = {QStringLiteral("O'BRIEN"), QString()};
  gerente->ExecutaItem(QStringLiteral("F.2"));
  // pedidosDeItem records the column that was asked for on each prompt, so two entries prove the
  // prompt came back.
  EXPECT_EQ(pedidosDeItem, QStringList{QStringLiteral("TBPAF_ECF.CD_MD5")} << QStringLiteral("TBPAF_ECF.CD_MD5"));
  EXPECT_EQ(rec->containing(QStringLiteral("PE.CD_MD5='O''BRIEN'")).size(), 1);
  EXPECT_EQ(mensagens().last(), QStringLiteral("Dados não encontrados para o MD5 O'BRIEN"));

  // H.4.3: the municipality.
  dialogs.no(QStringLiteral("Selecione um opção"));
  respostasDeItem = {QStringLiteral("O'BRIEN")};
  gerente->ExecutaItem(QStringLiteral("H.4.3"));
  EXPECT_EQ(rec->containing(QStringLiteral("I.DS_EMPRESA_MUNICIPIO='O''BRIEN'")).size(), 1);
  EXPECT_EQ(mensagens().last(),
            QStringLiteral("Dados não encontrados para as hipóteses de\nquantidade de ECF de uma IE "
                           "correspondente à\nquantidade ECF com Arquivos MF enviados"));
  // Shows that H.4.3 sets the item code even on a run that finds nothing.
  EXPECT_EQ(CodigoOpcaoMenu, QStringLiteral("H.4.3"));

  // H.5.2: the serial.
  DialogoFalso *serie = instancia(QStringLiteral("TfFormularioSerieECF"));
  auto *edit = new QLineEdit(serie);
  edit->setObjectName(QStringLiteral("labNrSerieEquipamento"));
  // One text for each showing. The blank one gives "ECF não informado!" and the dialog is shown
  // again; " o'brien " is trimmed and uppercased to O'BRIEN.
  QStringList series{QStringLiteral("   "), QStringLiteral(" o'brien ")};
  serie->aoExibir = [&](DialogoFalso &) {
    edit->setText(series.takeFirst());
    return int(QDialog::Accepted);
  };
  gerente->ExecutaItem(QStringLiteral("H.5.2"));
  EXPECT_TRUE(SerieECFSemConferencia);
  EXPECT_EQ(rec->containing(QStringLiteral("trim(A.NR_SERIE_EQUIPAMENTO)='O''BRIEN'")).size(), 1);
  EXPECT_EQ(
      mensagens().mid(mensagens().size() - 2),
      (QStringList{QStringLiteral("ECF não informado!"), QStringLiteral("Dados não encontrados para o ECF O'BRIEN")}));
  EXPECT_TRUE(obs.exibicoes.isEmpty());
}

// For H.4.2, answering No opens the viewer with 2 rows, and answering Yes prints and does not open
// the viewer, so the viewer count stays at 1.
TEST_F(GerenteTest, H42NaoMostraOVisualizadorESimImprime) {
  ObservadorDoVisualizador obs;
  dialogs.no(QStringLiteral("Consulta Arquivos MF"));
  gerente->ExecutaItem(QStringLiteral("H.4.2"));
  ASSERT_EQ(obs.exibicoes.size(), 1);
  EXPECT_EQ(obs.exibicoes[0].linhas.size(), 2);
  EXPECT_EQ(DescricaoOpcaoMenu, QStringLiteral("H.4.2 - Relatório"));

  // "Sim" prints the files grouped by municipality and taxpayer.
  QTemporaryDir pdfs;
  // The report goes to a file inside the temporary directory, so the test can check that the file
  // exists.
  gerente->RvGenerico.defaultDestination = ReportDestination::File;
  gerente->RvGenerico.outputFileName = pdfs.filePath(QStringLiteral("h42.pdf"));
  dialogs.clearShown();
  dialogs.yes(QStringLiteral("Consulta Arquivos MF"));
  gerente->ExecutaItem(QStringLiteral("H.4.2"));
  EXPECT_FALSE(mensagens().contains(kIndisponivel));
  EXPECT_EQ(obs.exibicoes.size(), 1);
  // The grouped report is expected in portrait orientation.
  EXPECT_EQ(gerente->RvGenerico.orientation, QPageLayout::Portrait);
  const QString texto = gerente->RvGenerico.document().texts(0).join(u'\n');
  EXPECT_TRUE(texto.contains(QStringLiteral("Código H.4.2  - Demonstrativo Geral de Arquivos MF"))) << texto.toStdString();
  EXPECT_TRUE(texto.contains(QStringLiteral("Município: "))) << texto.toStdString();
  EXPECT_TRUE(texto.contains(QStringLiteral("IE/CNPJ:"))) << texto.toStdString();
  EXPECT_TRUE(QFile::exists(gerente->RvGenerico.outputFileName));

  // Cancel ends before anything is read.
  rec->statements.clear();
  // Cancel must end H.4.3 before any statement is sent or any value is asked for.
  dialogs.answer(mrCancel, QStringLiteral("Consulta Arquivos MF"));
  gerente->ExecutaItem(QStringLiteral("H.4.3"));
  EXPECT_TRUE(rec->statements.isEmpty());
  EXPECT_TRUE(pedidosDeItem.isEmpty());
}

TEST_F(GerenteTest, H43MapaSoDasInscricoesComTodosOsArquivos) {
  ObservadorDoVisualizador obs;
  // Answers No to the next question, whatever its title.
  dialogs.no();
  respostasDeItem = {QStringLiteral("VILA NOVA")};
  gerente->ExecutaItem(QStringLiteral("H.4.3"));
  ASSERT_EQ(obs.exibicoes.size(), 1);
  ASSERT_EQ(obs.exibicoes[0].linhas.size(), 1);
  // Only the serial FT0100000123 qualifies for VILA NOVA, matching the rule that a municipality's
  // inscription is listed only when it has all its files.
  EXPECT_EQ(obs.exibicoes[0].linhas[0][0], QStringLiteral("FT0100000123"));
  EXPECT_EQ(pedidosDeItem, QStringList{QStringLiteral("TBVOK_INTERVENCOES.DS_EMPRESA_MUNICIPIO")});
}

// --- manufacturers' ECF lists --------------------------------------------------------------------

TEST_F(GerenteTest, H51IntervaloDeAte31DiasPorPrefixo) {
  ObservadorDoVisualizador obs;
  // The prefix dialog gets a cdsSelecionaPrefixo dataset holding the single row FT. The connection
  // is opened only to load it and is closed again, so the item starts with the connection closed.
  DialogoFalso *prefixos = instancia(QStringLiteral("TfSelecionaPrefixoFabricante"));
  auto *lista = new ClientDataSet(prefixos, QStringLiteral("cdsSelecionaPrefixo"));
  lista->setRemoteServer(dm->spc());
  lista->ProviderName = QStringLiteral("dspConsulta");
  lista->CommandText = QStringLiteral("SELECT CD_PREFIXO_FAB FROM VAZORO.TBVOK_FABRICANTE WHERE CD_PREFIXO_FAB='FT'");
  dm->spc()->Open();
  lista->Open();
  dm->spc()->Close();
  // The date dialog is read through DateTimePicker1, DateTimePicker2 and cbIntervalo, which
  // gerente finds by object name.
  DialogoFalso *datas = instancia(QStringLiteral("TfSelecionaData"));
  auto *p1 = new QDateEdit(datas);
  p1->setObjectName(QStringLiteral("DateTimePicker1"));
  auto *p2 = new QDateEdit(datas);
  p2->setObjectName(QStringLiteral("DateTimePicker2"));
  auto *intervalo = new QCheckBox(datas);
  intervalo->setObjectName(QStringLiteral("cbIntervalo"));
  // The limit is on the difference between the two dates. Feb 12 to Mar 15, 2020 is 17 + 15 = 32
  // days and is refused; Feb 13 to Mar 15 is 31 days and runs. The third period is never used.
  QList<QPair<QDate, QDate>> periodos{{QDate(2020, 2, 12), QDate(2020, 3, 15)},
                                      {QDate(2020, 2, 13), QDate(2020, 3, 15)},
                                      {QDate(2020, 2, 14), QDate(2020, 3, 16)}};
  datas->aoExibir = [&](DialogoFalso &) {
    // gerente must tick the interval box before every showing.
    EXPECT_TRUE(intervalo->isChecked());
    p1->setDate(periodos.first().first);
    p2->setDate(periodos.first().second);
    periodos.removeFirst();
    return int(QDialog::Accepted);
  };
  DatasDeEnvioPorDia = true;
  gerente->ExecutaItem(QStringLiteral("H.5.1"));
  EXPECT_FALSE(DatasDeEnvioPorDia);
  EXPECT_EQ(PrefixoFabricanteConsulta, QStringLiteral("FT"));
  // 32 days refused, 31 run; one query per click.
  EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Intervalo deverá no máximo de 31 dias!")});
  // One period is left over, which proves the item ended after its first successful query.
  EXPECT_EQ(periodos.size(), 1);
  const QStringList enviados = rec->containing(QStringLiteral("BETWEEN"));
  ASSERT_EQ(enviados.size(), 1);
  // Dates are sent as dd/mm/yyyy literals inside TO_DATE, and the statement filters on the first
  // two characters of the serial against the prefix.
  EXPECT_TRUE(enviados[0].contains(QStringLiteral("TO_DATE('13/02/2020', 'dd/mm/yyyy')   AND  TO_DATE('15/03/2020', "
                                                  "'dd/mm/yyyy')   AND substr(A.NR_SERIE_EQUIPAMENTO,1,2)='FT'")));
  ASSERT_EQ(obs.exibicoes.size(), 1);
  EXPECT_EQ(obs.exibicoes[0].linhas.size(), 3);
  EXPECT_FALSE(obs.exibicoes[0].botaoSenhaVisivel);
  EXPECT_FALSE(obs.exibicoes[0].colunasVisiveis.contains(QStringLiteral("FL_AUTORIZADO")));
  // The first column shows status text in place of the raw flag, and FL_AUTORIZADO is hidden.
  EXPECT_EQ(obs.exibicoes[0].linhas[0][0], QStringLiteral("Autorizado"));
  EXPECT_EQ(obs.exibicoes[0].linhas[1][0], QStringLiteral("Cancelado"));
}

// While this dialog is shown, DatasDeEnvioPorDia must be true. Each result of 1 runs the date
// selected in ListBox1, so two dates give two statements. The result 4 leads to another showing
// with nothing sent, and after 2 the dialog is not shown again.
TEST_F(GerenteTest, H53DiaDaListaComPontosEOPrefixoNaLegenda) {
  ObservadorDoVisualizador obs;
  DialogoFalso *datas = instancia(QStringLiteral("TfSelecionaDatasDeEnvioFabricante"));
  auto *lista = new QListWidget(datas);
  lista->setObjectName(QStringLiteral("ListBox1"));
  QList<int> respostas{1, 4, 1, 2};
  // The date is the text before the arrow and is sent with its dots unchanged.
  QStringList linhas{QStringLiteral("15.03.2020 ->     3"), QStringLiteral("01.01.2019 ->     1")};
  bool porDiaNaExibicao = false;
  datas->aoExibir = [&](DialogoFalso &) {
    porDiaNaExibicao = DatasDeEnvioPorDia;
    PrefixoFabricanteConsulta = QStringLiteral("FT");
    const int r = respostas.takeFirst();
    if (r == 1) {
      lista->clear();
      lista->addItem(linhas.takeFirst());
      lista->setCurrentRow(0);
    }
    return r;
  };
  gerente->ExecutaItem(QStringLiteral("H.5.3"));
  EXPECT_TRUE(porDiaNaExibicao);
  EXPECT_TRUE(respostas.isEmpty());
  const QStringList enviados = rec->containing(QStringLiteral("trunc(A.DT_TRANSMISSAO) = TO_DATE("));
  ASSERT_EQ(enviados.size(), 2);
  EXPECT_TRUE(enviados[0].contains(
      QStringLiteral("TO_DATE('15.03.2020','dd/mm/yyyy') AND substr(A.NR_SERIE_EQUIPAMENTO,1,2)='FT'")));
  ASSERT_EQ(obs.exibicoes.size(), 1);
  QStringList series;
  // Index 2 holds the serial, and the three serials must arrive in ascending order.
  for (const QStringList &l : obs.exibicoes[0].linhas)
    series << l[2];
  EXPECT_EQ(series, (QStringList{QStringLiteral("FT0100000201"), QStringLiteral("FT0100000202"),
                                 QStringLiteral("FT0100000203")}));
  // The second date finds nothing. That gives this message and no second viewer.
  EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Dados não encontrados para o período selecionado")});
  // The dialog's title must end with the prefix chosen for the query.
  EXPECT_TRUE(datas->windowTitle().endsWith(QStringLiteral("Prefixo: FT")));
}

// Here the selected line includes a time, so the statement matches the exact timestamp with an
// hh24:mi:ss mask. H.5.4 clears DatasDeEnvioPorDia, while H.5.3 sets it.
TEST_F(GerenteTest, H54DataEHoraExatas) {
  ObservadorDoVisualizador obs;
  DialogoFalso *datas = instancia(QStringLiteral("TfSelecionaDatasDeEnvioFabricante"));
  auto *lista = new QListWidget(datas);
  lista->setObjectName(QStringLiteral("ListBox1"));
  // Result 1 runs a query and result 2 ends the item, so exactly one statement and one viewer are
  // expected.
  QList<int> respostas{1, 2};
  datas->aoExibir = [&](DialogoFalso &) {
    PrefixoFabricanteConsulta = QStringLiteral("FT");
    const int r = respostas.takeFirst();
    lista->clear();
    lista->addItem(QStringLiteral("15.03.2020 09:10:00 ->     2"));
    lista->setCurrentRow(0);
    return r;
  };
  DatasDeEnvioPorDia = true;
  gerente->ExecutaItem(QStringLiteral("H.5.4"));
  EXPECT_FALSE(DatasDeEnvioPorDia);
  ASSERT_EQ(obs.exibicoes.size(), 1);
  EXPECT_EQ(obs.exibicoes[0].linhas.size(), 2);
  EXPECT_EQ(rec->containing(QStringLiteral("TO_DATE('15.03.2020 09:10:00','dd/mm/yyyy hh24:mi:ss')")).size(), 1);
}

} // namespace
