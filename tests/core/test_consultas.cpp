// The result viewer over real queries on the engine: user-table choice,
// buttons, the initial-password tools with their questions and the rows they
// write, the responsibility term, cell colours, keys, search and CSV export.
#include "core/uConsultas.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uLogin.h"
#include "core/uLoginState.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/print/PageCanvas.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/Modal.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const char *kConsultaLacre =
    "SELECT DECODE(FL_ACESSO_INICIAL,'X','Indefinida','S','Gerada','N','Iniciada') AS FL_ACESSO_INICIAL, "
    "CD_CNPJ, CD_IE, NM_EMPRESA, ID_SITUACAO, SN_ACESSO, DT_ACESSO_VALIDADE "
    "FROM VAZORO.TBVOK_FABRICANTE_LACRE ORDER BY NM_EMPRESA";

class ConsultasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    conn = db.connection();
    modulo = std::make_unique<Tdm>(conn.get());
    dm = modulo.get();
    chaveAnterior = ChaveCriptografia();
    DefineChaveCriptografia(QStringLiteral("Chave de teste do visualizador 0123456789"));
    PastaAplicativo = pasta.path() + u'/';
    UsuarioLogado = TUsuarioLogado();
    UsuarioLogado.CodigoPerfil = 2;
    UsuarioLogado.NomeUsuario = QStringLiteral("Fiscal Teste");
    ErroNaPinturaDaGrade = false;
    auto lacre = [this](const char *cnpj, const char *nome, const char *flag, int situacao, const QString &senha) {
      db.engine().execute(
          QStringLiteral(
              "INSERT INTO VAZORO.TBVOK_FABRICANTE_LACRE (CD_CNPJ, CD_IE, NM_EMPRESA, DS_ENDERECO, "
              "DS_CIDADE, SG_UF, CD_CEP, DS_MARCA_LACRE, ID_SITUACAO, SN_ACESSO, FL_ACESSO_INICIAL) "
              "VALUES ('%1', '1234567890123', '%2', 'Rua A', 'Cidade', 'QZ', '12345678', 'MARCA', %3, %4, '%5')")
              .arg(QString::fromLatin1(cnpj), QString::fromUtf8(nome))
              .arg(situacao)
              .arg(senha.isEmpty() ? QStringLiteral("null") : u'\'' + senha + u'\'', QString::fromLatin1(flag)));
    };
    db.engine().execute(QStringLiteral("DELETE FROM VAZORO.TBVOK_FABRICANTE_LACRE"));
    lacre("11222333000181", "ALFA LACRES", "X", 1, QString());
    lacre("22333444000172", "BETA SELOS", "S", 1, CriptografaTexto(QStringLiteral("C"), QStringLiteral("abc123")));
    lacre("33444555000163", "GAMA LACRES", "N", 1, CriptografaTexto(QStringLiteral("C"), QStringLiteral("segredo")));
    lacre("44555666000154", "DELTA INATIVA", "X", 4, QString());
    viewer = std::make_unique<TfConsultas>();
  }
  void TearDown() override {
    viewer.reset();
    dm = nullptr;
    DefineChaveCriptografia(chaveAnterior);
    UsuarioLogado = TUsuarioLogado();
  }

  // The seal makers' list open on the viewer, current row on `nome`.
  ClientDataSet *abreLacres(const QString &nome = QString()) {
    LimpaClientDataSet(dm->cdsTempo1);
    dm->cdsTempo1->CommandText = QString::fromLatin1(kConsultaLacre);
    dm->cdsTempo1->Open();
    if (!nome.isEmpty()) {
      EXPECT_TRUE(dm->cdsTempo1->Locate(QStringLiteral("NM_EMPRESA"), {nome}));
    }
    viewer->setDataSet(dm->cdsTempo1);
    viewer->FormShow();
    return dm->cdsTempo1;
  }
  QVariant linhaNoBanco(const QString &cnpj, const QString &coluna) {
    const DataPacket p = db.engine().query(
        QStringLiteral("SELECT %1 FROM VAZORO.TBVOK_FABRICANTE_LACRE WHERE CD_CNPJ='%2'").arg(coluna, cnpj));
    return p.rows.isEmpty() ? QVariant() : p.rows[0][0];
  }

  TestDb db{true, QStringLiteral("2025-01-31 10:00:00")};
  std::unique_ptr<ServerConnection> conn;
  std::unique_ptr<Tdm> modulo;
  QTemporaryDir pasta;
  QString chaveAnterior;
  ScriptedDialogs dialogs;
  std::unique_ptr<TfConsultas> viewer;
};

} // namespace

TEST(ConsultasUnidade, EscolheATabelaDeUsuariosPeloComando) {
  const std::pair<const char *, const char *> casos[] = {
      {"SELECT * FROM VAZORO.TBVOK_FABRICANTE_LACRE", "Fabricante Lacre"},
      {"select * from vazoro.tbvok_fabricante where 1=1", "Fabricante ECF"},
      {"SELECT T.* FROM VAZORO.TBTECNICO_INTERVENTOR T, VAZORO.TBEMPRESA_INTERVENTORA E WHERE E.CD_TCR=T.CD_TCR_INTERVENTORA",
       "Técnico interventor"},
      {"SELECT * FROM VAZORO.TBVOK_USUARIOS_QAL", "Usuários QAL"},
      {"SELECT * FROM VAZORO.TBVOK_INTERVENCOES", ""},
  };
  for (const auto &[sql, descricao] : casos)
    EXPECT_EQ(SelecionaTabelaDeUsuarios(QString::fromLatin1(sql)).descricao, QString::fromUtf8(descricao)) << sql;
}

TEST(ConsultasUnidade, ValidadeDaSenhaInicialTresMesesDepois) {
  const std::pair<QDateTime, QDateTime> casos[] = {
      {QDateTime(QDate(2025, 1, 31), QTime(10, 0)), QDateTime(QDate(2025, 4, 30), QTime(10, 0))},
      {QDateTime(QDate(2024, 11, 30), QTime(8, 30, 5)), QDateTime(QDate(2025, 2, 28), QTime(8, 30, 5))},
      {QDateTime(QDate(2023, 11, 30), QTime(23, 59)), QDateTime(QDate(2024, 2, 29), QTime(23, 59))},
      {QDateTime(QDate(2025, 3, 14), QTime(9, 0)), QDateTime(QDate(2025, 6, 14), QTime(9, 0))},
  };
  for (const auto &[gerada, validade] : casos)
    EXPECT_EQ(ValidadeDaSenhaInicial(gerada), validade) << gerada.toString().toStdString();
}

TEST_F(ConsultasTest, ExibicaoDefineBotoesBuscaETitulo) {
  abreLacres();
  EXPECT_EQ(UsuarioSelecionado.descricao, QStringLiteral("Fabricante Lacre"));
  EXPECT_EQ(UsuarioSelecionado.campoNome, QStringLiteral("NM_EMPRESA"));
  EXPECT_FALSE(viewer->btGerarSenhaInicial->isHidden());
  EXPECT_FALSE(viewer->btImprimirRecibo->isHidden());
  EXPECT_FALSE(viewer->GroupBox1->isHidden());
  EXPECT_EQ(viewer->windowTitle(), QStringLiteral("VOKe - Consultas -> QAL - Fiscal Teste"));
  // Every caption whole on its button.
  viewer->show();
  QApplication::processEvents();
  for (QPushButton *b : {viewer->btGerarSenhaInicial, viewer->btImprimirRecibo, viewer->btLerSenha})
    EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();

  // Another profile: no term; a plain result: no password tools, no search.
  UsuarioLogado.CodigoPerfil = 0;
  viewer->FormShow();
  EXPECT_TRUE(viewer->btImprimirRecibo->isHidden());
  LimpaClientDataSet(dm->cdsTempo2);
  dm->cdsTempo2->CommandText = QStringLiteral("SELECT * FROM VAZORO.TBVOK_MONITOR");
  dm->cdsTempo2->Open();
  viewer->setDataSet(dm->cdsTempo2);
  viewer->FormShow();
  EXPECT_TRUE(viewer->btGerarSenhaInicial->isHidden());
  EXPECT_TRUE(viewer->GroupBox1->isHidden());
  EXPECT_FALSE(viewer->btLerSenha->isHidden());
  EXPECT_TRUE(UsuarioSelecionado.tabela.isEmpty());
}

TEST_F(ConsultasTest, GerarSenhaPerguntasConformeOEstado) {
  struct Caso {
    const char *nome;
    const char *cnpj;
    QStringList perguntas;
  };
  const Caso casos[] = {
      {"BETA SELOS", "22333444000172", {"Deseja redefinir?", "Confirma definição de senha inicial"}},
      {"GAMA LACRES", "33444555000163", {"bloqueia o usuário", "Confirma definição de senha inicial"}},
      {"ALFA LACRES", "11222333000181", {"Confirma definição de senha inicial"}},
  };
  for (const Caso &c : casos) {
    abreLacres(QString::fromUtf8(c.nome));
    dialogs.clearShown();
    for (const QString &p : c.perguntas)
      dialogs.yes(p);
    viewer->btGerarSenhaInicialClick();
    EXPECT_EQ(dialogs.remaining(), 0) << c.nome;
    ASSERT_EQ(dialogs.shown().size(), c.perguntas.size() + 1) << c.nome;
    EXPECT_EQ(dialogs.shown().last().text.left(15), QStringLiteral("Senha Inicial: ")) << c.nome;
    const QString senha = dialogs.shown().last().text.mid(15).section(u' ', 0, 0);
    EXPECT_FALSE(senha.isEmpty());
    const QString cnpj = QString::fromLatin1(c.cnpj);
    EXPECT_EQ(linhaNoBanco(cnpj, QStringLiteral("FL_ACESSO_INICIAL")).toString(), QStringLiteral("S"));
    EXPECT_EQ(CriptografaTexto(QStringLiteral("D"), linhaNoBanco(cnpj, QStringLiteral("SN_ACESSO")).toString()), senha);
    EXPECT_EQ(linhaNoBanco(cnpj, QStringLiteral("DT_ACESSO_VALIDADE")).toDateTime(),
              QDateTime(QDate(2025, 4, 30), QTime(10, 0), Qt::UTC));
    // The list was read again and shows the new state, its columns as wide
    // as their data.
    EXPECT_TRUE(dm->cdsTempo1->Active());
    EXPECT_FALSE(conn->Connected());
    QAbstractItemModel *m = viewer->DBGrid1->model();
    for (int col = 0; col < m->columnCount(); ++col) {
      const QString texto = m->index(0, col).data().toString();
      EXPECT_GE(viewer->DBGrid1->columnWidth(col), viewer->DBGrid1->fontMetrics().horizontalAdvance(texto))
          << c.nome << ": " << m->headerData(col, Qt::Horizontal).toString().toStdString();
    }
  }

  // No on the last question writes nothing.
  abreLacres(QStringLiteral("ALFA LACRES"));
  const QVariant antes = linhaNoBanco(QStringLiteral("11222333000181"), QStringLiteral("SN_ACESSO"));
  dialogs.yes(QStringLiteral("Deseja redefinir?")).no(QStringLiteral("Confirma definição"));
  viewer->btGerarSenhaInicialClick();
  EXPECT_EQ(linhaNoBanco(QStringLiteral("11222333000181"), QStringLiteral("SN_ACESSO")), antes);
}

TEST_F(ConsultasTest, GerarSenhaRecusaInativoEFalhaQuandoNenhumaLinhaMuda) {
  abreLacres(QStringLiteral("DELTA INATIVA"));
  viewer->btGerarSenhaInicialClick();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Fabricante Lacre inativo!"));

  // The row went away meanwhile: the UPDATE changes nothing and says so.
  abreLacres(QStringLiteral("ALFA LACRES"));
  db.engine().execute(QStringLiteral("DELETE FROM VAZORO.TBVOK_FABRICANTE_LACRE WHERE CD_CNPJ='11222333000181'"));
  dialogs.yes(QStringLiteral("Confirma definição"));
  viewer->btGerarSenhaInicialClick();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Não foi possível salvar a definição de senha atual!"));
  EXPECT_FALSE(conn->Connected());
}

TEST_F(ConsultasTest, TecnicoEhChaveadoPelaPropriaInterventora) {
  db.engine().execute(QStringLiteral(
      "INSERT INTO VAZORO.TBTECNICO_INTERVENTOR (CD_CPF, DS_NOME, CD_DOC_IDENTIDADE, CD_TCR_INTERVENTORA, "
      "FL_ACESSO_INICIAL) VALUES ('52998224725', 'JOSE TECNICO', 'RG1', '000018', 'X')"));
  UsuarioLogado.TCRInterventora = QStringLiteral("999990"); // a staff user, no company of his own
  LimpaClientDataSet(dm->cdsTempo1);
  dm->cdsTempo1->CommandText = QStringLiteral(
      "SELECT DECODE(T.FL_ACESSO_INICIAL,'X','Indefinida','S','Gerada','N','Iniciada') AS FL_ACESSO_INICIAL, "
      "T.CD_CPF, T.DS_NOME, T.CD_TCR_INTERVENTORA, T.DT_FIM, T.SN_ACESSO FROM VAZORO.TBTECNICO_INTERVENTOR T, "
      "VAZORO.TBEMPRESA_INTERVENTORA E WHERE E.CD_TCR = T.CD_TCR_INTERVENTORA");
  dm->cdsTempo1->Open();
  ASSERT_TRUE(dm->cdsTempo1->Locate(QStringLiteral("CD_CPF"), {QStringLiteral("52998224725")}));
  viewer->setDataSet(dm->cdsTempo1);
  viewer->FormShow();
  EXPECT_EQ(UsuarioSelecionado.descricao, QStringLiteral("Técnico interventor"));
  dialogs.yes(QStringLiteral("JOSE TECNICO"));
  viewer->btGerarSenhaInicialClick();
  EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("Senha Inicial: "))) << dialogs.lastText().toStdString();
  const DataPacket p = db.engine().query(
      QStringLiteral("SELECT FL_ACESSO_INICIAL FROM VAZORO.TBTECNICO_INTERVENTOR WHERE CD_CPF='52998224725'"));
  EXPECT_EQ(p.rows[0][0].toString(), QStringLiteral("S"));
}

TEST_F(ConsultasTest, LerSenhaSomenteQuandoGerada) {
  const std::pair<const char *, const char *> casos[] = {
      {"BETA SELOS", "Identificação da senha inicial para encaminhamento ao interessado\n\nUsuário: BETA SELOS\n"
                     "Senha inicial: abc123"},
      {"GAMA LACRES", "Senha inicial já convertida em senha definitiva pelo usuário"},
      {"ALFA LACRES", "Senha inicial ainda não foi definida para este usuário"},
  };
  for (const auto &[nome, texto] : casos) {
    abreLacres(QString::fromUtf8(nome));
    viewer->btLerSenhaClick();
    EXPECT_EQ(dialogs.lastText(), QString::fromUtf8(texto));
  }
  EXPECT_FALSE(dialogs.texts().join(u'\n').contains(QStringLiteral("segredo")));

  LimpaClientDataSet(dm->cdsTempo2);
  dm->cdsTempo2->CommandText = QStringLiteral("SELECT * FROM VAZORO.TBVOK_MONITOR");
  dm->cdsTempo2->Open();
  viewer->setDataSet(dm->cdsTempo2);
  viewer->FormShow();
  viewer->btLerSenhaClick();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Tabela não contém propriedades objeto desta função!"));
}

TEST_F(ConsultasTest, TermoDeResponsabilidadeEmPdf) {
  abreLacres(QStringLiteral("ALFA LACRES"));
  viewer->btImprimirReciboClick();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Senha Inicial ainda não foi definida para o usuário:\nALFA LACRES"));

  abreLacres(QStringLiteral("BETA SELOS"));
  // The report system offers its outputs, the preview chosen; the file is taken.
  const QString pdf = pasta.filePath(QStringLiteral("termo.pdf"));
  bool ofereceu = false;
  aoAbrirModal<ReportSetupDialog>([&](ReportSetupDialog &s) {
    ofereceu = s.windowTitle() == QStringLiteral("Opções de saída") && s.rbPreview->isChecked();
    s.rbFile->setChecked(true);
    s.edFile->setText(pdf);
    s.btOK->click();
  });
  viewer->btImprimirReciboClick();
  EXPECT_TRUE(ofereceu);
  EXPECT_EQ(viewer->RvTermo.statusShown(), QStringList{QStringLiteral("Gerando página 1")});
  ASSERT_EQ(viewer->RvTermo.document().pageCount(), 1);
  QProcess info;
  info.start(QStringLiteral("pdfinfo"), {pdf});
  ASSERT_TRUE(info.waitForFinished(30000));
  EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QStringLiteral("Relatório")));
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  ASSERT_TRUE(p.waitForFinished(30000));
  const QString texto = QString::fromUtf8(p.readAllStandardOutput());
  EXPECT_TRUE(texto.contains(QStringLiteral("TERMO DE RESPONSABILIDADE"))) << texto.toStdString();
  EXPECT_TRUE(texto.contains(QStringLiteral("22.333444/0001-72"))) << texto.toStdString();
  EXPECT_TRUE(texto.contains(QStringLiteral("Empresa.........................: BETA SELOS")));
  EXPECT_TRUE(texto.contains(QStringLiteral("Inscrição Estadual..............: 123456789-0123")));
  EXPECT_TRUE(texto.contains(QStringLiteral("SISTEMA VOKe")));
}

TEST_F(ConsultasTest, CoresDasCelulasPorEstadoEFiltro) {
  abreLacres();
  const int colFlag = viewer->dsConsultas->columnOf(QStringLiteral("FL_ACESSO_INICIAL"));
  const int colNome = viewer->dsConsultas->columnOf(QStringLiteral("NM_EMPRESA"));
  auto fundo = [&](int linha, int col) {
    return viewer->dsConsultas->data(viewer->dsConsultas->index(linha, col), Qt::BackgroundRole).value<QColor>();
  };
  // Rows by name: ALFA (Indefinida), BETA (Gerada), DELTA (Indefinida), GAMA (Iniciada).
  EXPECT_EQ(fundo(0, colFlag), CorBranca);
  EXPECT_EQ(fundo(1, colFlag), CorAzulClaro);
  EXPECT_EQ(fundo(3, colFlag), CorAmarelo);
  EXPECT_EQ(fundo(0, colNome), CorDaJanela());
  dm->cdsTempo1->setFilter(QStringLiteral("ID_SITUACAO=1"));
  dm->cdsTempo1->setFiltered(true);
  EXPECT_EQ(fundo(0, colNome), CorCinzaClaro);
  ErroNaPinturaDaGrade = true;
  EXPECT_EQ(fundo(0, colNome), CorDaJanela());

  // Closing removes the filter and the error flag, and closes the dataset.
  viewer->FormClose();
  EXPECT_FALSE(ErroNaPinturaDaGrade);
  EXPECT_FALSE(dm->cdsTempo1->Active());
  EXPECT_TRUE(dm->cdsTempo1->Filter().isEmpty());
}

TEST_F(ConsultasTest, CtrlDeleteEBuscaPorNome) {
  abreLacres();
  QKeyEvent ctrlDel(QEvent::KeyPress, Qt::Key_Delete, Qt::ControlModifier);
  QApplication::sendEvent(viewer->DBGrid1, &ctrlDel);
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Método não permitido para exclusão de registro!"));
  EXPECT_EQ(dm->cdsTempo1->RecordCount(), 4);

  viewer->mePesquisa->setText(QStringLiteral("G"));
  EXPECT_EQ(dm->cdsTempo1->FieldByName(QStringLiteral("NM_EMPRESA"))->AsString(), QStringLiteral("GAMA LACRES"));
  viewer->mePesquisa->setText(QStringLiteral("C"));
  EXPECT_EQ(dm->cdsTempo1->FieldByName(QStringLiteral("NM_EMPRESA"))->AsString(), QStringLiteral("DELTA INATIVA"));
  // Through an index too.
  dm->cdsTempo1->setIndexFieldNames(QStringLiteral("NM_EMPRESA"));
  viewer->mePesquisa->setText(QStringLiteral("BE"));
  EXPECT_EQ(dm->cdsTempo1->FieldByName(QStringLiteral("NM_EMPRESA"))->AsString(), QStringLiteral("BETA SELOS"));
}

TEST_F(ConsultasTest, ExportacaoCsvTrocaAExtensao) {
  const QString pastaCsv = PastaAplicativo + QStringLiteral("Consultas_Salvas");
  const std::pair<const char *, const char *> casos[] = {{"x.txt", "x.csv"}, {"semext", "semext.csv"}, {"y.csv", "y.csv"}};
  for (const auto &[digitado, gravado] : casos) {
    abreLacres();
    dialogs.clearShown();
    dialogs.yes(QStringLiteral("Confirma exportação destes dados para um arquivo csv?"))
        .file(pastaCsv + u'/' + QString::fromLatin1(digitado));
    viewer->ExportarparaarquivoCSVExcel1Click();
    EXPECT_TRUE(QFile::exists(pastaCsv + u'/' + QString::fromLatin1(gravado))) << digitado;
    ASSERT_GE(dialogs.shown().size(), 2);
    // The proposed name carries the server clock.
    EXPECT_TRUE(dialogs.shown()[1].value.contains(QStringLiteral("Consulta_20250131_100000.csv")))
        << dialogs.shown()[1].value.toStdString();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Concluido!\n\nPasta: \n") + QDir::toNativeSeparators(pastaCsv) +
                                      QStringLiteral("\nArquivo: \n") + QString::fromLatin1(gravado));
    // One box says it is done: the question, the dialog, the conclusion.
    EXPECT_EQ(dialogs.shown().size(), 3) << dialogs.texts().join(u'|').toStdString();
  }
  if (QFile::exists(pastaCsv + QStringLiteral("/x.txt")))
    ADD_FAILURE() << "x.txt gravado";
  dialogs.no(QStringLiteral("Confirma exportação"));
  viewer->ExportarparaarquivoCSVExcel1Click();
  EXPECT_EQ(dialogs.remaining(), 0);
}

TEST_F(ConsultasTest, EscNaoFechaOVisualizadorNemODataSet) {
  abreLacres();
  viewer->show();
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(viewer.get(), &esc);
  EXPECT_TRUE(viewer->isVisible());
  EXPECT_TRUE(dm->cdsTempo1->Active());
  viewer->btFechar->click();
  EXPECT_FALSE(viewer->isVisible());
  EXPECT_FALSE(dm->cdsTempo1->Active());
}

TEST_F(ConsultasTest, AtestadoAnteriorAbreSomenteNumeroExistente) {
  LimpaClientDataSet(dm->cdsTempo1);
  dm->cdsTempo1->CommandText =
      QStringLiteral("SELECT ID_ATESTADO, DECODE(ID_ATESTADO, 1, 'Inexistente', 2, '1', '12-3') AS ATESTADO_ANTERIOR "
                     "FROM VAZORO.TBVOK_INTERVENCOES WHERE ID_ATESTADO IN (1, 2) ORDER BY ID_ATESTADO");
  dm->cdsTempo1->Open();
  viewer->setDataSet(dm->cdsTempo1);
  viewer->FormShow();
  QStringList exibidos;
  TfConsultas::ExibeAtestado = [&](ClientDataSet *ds) {
    exibidos << ds->FieldByName(QStringLiteral("ID_ATESTADO"))->AsString();
  };
  const QString formularioAnterior = ArqFormularioAtestado;
  ArqFormularioAtestado = QStringLiteral("Formulario_060757.bmp");
  const int coluna = viewer->dsConsultas->columnOf(QStringLiteral("ATESTADO_ANTERIOR"));
  auto duploClique = [&](int linha) {
    viewer->DBGrid1->setCurrentIndex(viewer->dsConsultas->index(linha, coluna));
    viewer->DBGrid1DblClick();
  };
  // Without the blank form nothing is read.
  duploClique(1);
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Arquivo de formulário não está presente!"));
  QFile formulario(PastaAplicativo + ArqFormularioAtestado);
  ASSERT_TRUE(formulario.open(QIODevice::WriteOnly));
  formulario.close();
  dialogs.clearShown();
  duploClique(0); // "Inexistente"
  EXPECT_TRUE(dialogs.texts().isEmpty());
  duploClique(1);
  EXPECT_EQ(exibidos, QStringList{QStringLiteral("1")});
  EXPECT_FALSE(conn->Connected());

  // A number that is not there.
  db.engine().execute(QStringLiteral("DELETE FROM VAZORO.TBVOK_INTERVENCOES WHERE ID_ATESTADO=1"));
  duploClique(1);
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Atestado 1 não encontrado!"));
  TfConsultas::ExibeAtestado = nullptr;
  ArqFormularioAtestado = formularioAnterior;
}
