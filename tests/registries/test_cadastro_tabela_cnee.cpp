// The model table editor through its widgets: download from a test
// application server's files folder, load, edit, delete, save and close.
#include "core/uDataModulo.h"
#include "core/uLogin.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DBNavigator.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/net/ConnectionState.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/StatusLine.h"
#include "registries/TabelaCNIEE.h"
#include "registries/uCadastroTabelaCNEE.h"
#include "support/PastaWebDeTeste.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

// Bare file name; caminho() joins it to PastaAplicativo, and publica() puts it in the test web
// folder under the same name, so the download lands where the load reads.
const QString kArquivo = QStringLiteral("Tabela_CNIEE.bin");
// Each dialog text below is compared exactly with what ScriptedDialogs records or is used to match
// a scripted answer, so a change of wording in the form makes these tests fail.
const QString kPerguntaDownload = QStringLiteral("Confirma download de Tabela_CNIEE.bin?");
const QString kSemInternet = QStringLiteral("No momento você não está conectado à Internet!");
const QString kFalhaDownload = QStringLiteral("Não foi possível fazer o download da tabela de códigos nacionais!");
// Shown when a save finds too few rows; SaveNeedsMoreThan880Rows and CloseQuestion both expect it
// after a refused write.
const QString kRecusa = QStringLiteral(
    "A tabela atual não possui uma quantidade de registros\ncompatível com o esperado para esta ela!\n\nIndício de "
    "recuperação de uma fonte de dados defasada\nou possível erro no momento da recuperação desses dados!");
// Asked on close; tests that only need the window shut answer No to it so that nothing is written.
const QString kPerguntaFechar =
    QStringLiteral("Deseja salvar eventuais modificações destes dados e gerar a tabela de códigos (Tabela_CNEE.bin)?");

// n models; the brand repeats every 89 rows, so one brand shows in 10 rows of 881.
QVector<ModeloCNIEE> Modelos(int n) {
  // Every field is derived from i so rows differ and a round trip can be checked field by field;
  // the code is zero-padded to six digits (i = 42 gives "000042"), and the two counts are i % 5
  // and the non-positive -(i % 3).
  QVector<ModeloCNIEE> r;
  for (int i = 0; i < n; ++i)
    r.append({QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("ECF-IF"),
              QStringLiteral("MARCA %1").arg(i % 89), QStringLiteral("MODELO %1").arg(i),
              QStringLiteral("01.00.%1").arg(i % 100), i % 5, -(i % 3), QStringLiteral("SIM"), QStringLiteral("NÃO"),
              QStringLiteral("ATO %1").arg(i), QStringLiteral("QZ %1").arg(i), QStringLiteral("FT%1").arg(i)});
  return r;
}

QByteArray Le(const QString &caminho) {
  QFile f(caminho);
  // An absent file reads as "<ausente>" instead of empty bytes, so a comparison can tell a missing
  // file from an empty one.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
}

void Grava(const QString &caminho, const QByteArray &conteudo) {
  QFile f(caminho);
  // A fatal assertion inside a void helper only leaves Grava; the calling test carries on after
  // the failure is recorded.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(conteudo);
}

// Each test gets a fresh temporary application folder, a test web folder, a connection state that
// starts Connected, a test database and scripted dialogs, and one form built over them.
class CadastroCNEETest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The trailing slash matters: caminho() and the expected success messages append the file name
    // straight after PastaAplicativo.
    PastaAplicativo = local.path() + u'/';
    // The connection state is a fixture member, so TearDown resets the instance to nullptr before
    // the member is destroyed.
    ConnectionState::setInstance(&internet);

    conn = db.connection();
    modulo = std::make_unique<Tdm>(conn.get());
    dm = modulo.get();
    // The form is made last, once the connection, the module and dm are in place.
    form = new TfCadastroTabelaCNEE;
  }
  void TearDown() override {
    // The form goes first, before dm is cleared and before the members it was built over are
    // destroyed.
    delete form;
    dm = nullptr;
    ConnectionState::setInstance(nullptr);
  }

  QString caminho() const { return PastaAplicativo + kArquivo; }
  void publica(const QByteArray &conteudo) { web.publica(kArquivo, conteudo); }
  ClientDataSet *cds() const { return form->cdsTabModelos; }
  // The window made and shown as the console does (activation included).
  void abre() {
    form->show();
    // Several passes let the show and activation events queued by show() run before the test looks
    // at the rows.
    for (int i = 0; i < 5; ++i)
      QApplication::processEvents();
  }
  // The table file with n models in place, loaded as the first activation does.
  void carrega(int n) {
    // FormShow and FormActivate are called directly, without showing the window; an ASSERT failure
    // here only leaves carrega.
    Grava(caminho(), TabelaCNIEE::GravaTabela(Modelos(n)));
    form->FormShow();
    form->FormActivate();
    ASSERT_EQ(cds()->RecordCount(), n);
  }
  QModelIndex celula(int linha, const QString &coluna) const {
    // Rows count from 0 here, while RecNo counts from 1 (row 499 is RecNo 500).
    return form->dsTabModelos->index(linha, form->dsTabModelos->columnOf(coluna));
  }

  // Members are destroyed in reverse order, so the temporary folder is removed only after
  // everything that may use it.
  QTemporaryDir local;
  PastaWebDeTeste web;
  // Starts Connected; tests change the state with set() before a download.
  FixedConnectionState internet{ConnectionState::Connected};
  TestDb db;
  std::unique_ptr<ServerConnection> conn;
  std::unique_ptr<Tdm> modulo;
  // Records every dialog shown (caption, text, default button) and gives the answers scripted by
  // answer(), yes(), no(), input() and file().
  ScriptedDialogs dialogs;
  TfCadastroTabelaCNEE *form = nullptr;
};

} // namespace

TEST_F(CadastroCNEETest, WindowPartsAndColumns) {
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Cadastro e Manutenção da Tabela de Modelos de ECF - CNEE"));
  EXPECT_GE(form->minimumWidth(), 900);
  EXPECT_GE(form->minimumHeight(), 700);
  EXPECT_EQ(form->PageControl1->count(), 1);
  EXPECT_EQ(form->PageControl1->tabText(0), QStringLiteral("Manutenção Tabela CNEE"));
  // Before any load the "Abrir Tabela" button is disabled.
  EXPECT_FALSE(form->btAbrirTabCNEE->isEnabled());
  EXPECT_EQ(form->btAbrirTabCNEE->text(), QStringLiteral("Abrir Tabela"));
  EXPECT_EQ(form->btFechar->text(), QStringLiteral("&Fechar"));
  EXPECT_EQ(form->stMensagens->background(), QColor(255, 255, 0));

  // Headers and fields are checked after a load of three rows.
  carrega(3);
  const QStringList rotulos{QStringLiteral("Código do Modelo"),
                            QStringLiteral("Tipo"),
                            QStringLiteral("Marca"),
                            QStringLiteral("Modelo"),
                            QStringLiteral("Versão SB"),
                            QStringLiteral("Qtde Lacres Externos SL"),
                            QStringLiteral("Qtde Lacres Ext Fab"),
                            QStringLiteral("MFD"),
                            QStringLiteral("Lacre MFD"),
                            QStringLiteral("Ato"),
                            QStringLiteral("Ato QZ"),
                            QStringLiteral("Formato")};
  QStringList titulos;
  for (int c = 0; c < form->dsTabModelos->columnCount(); ++c)
    titulos << form->dsTabModelos->headerData(c, Qt::Horizontal).toString();
  EXPECT_EQ(titulos, rotulos);
  // Every field is required, which is why the insert in BadNumbersAndEmptyColumnsAreRefusedInWords
  // is refused without a brand.
  for (Field *f : cds()->Fields())
    EXPECT_TRUE(f->Required) << f->FieldName().toStdString();

  const struct {
    DBNavigator::Botao botao;
    const char *dica;
  } botoes[] = {{DBNavigator::nbFirst, "Primeiro Registro"},
                {DBNavigator::nbPrior, "Registro Anterior"},
                {DBNavigator::nbNext, "Próximo Registro"},
                {DBNavigator::nbLast, "Último Registro"},
                {DBNavigator::nbInsert, "Incluir"},
                {DBNavigator::nbDelete, "Excluir"},
                {DBNavigator::nbEdit, "Editar"},
                {DBNavigator::nbPost, "Confirmar"},
                {DBNavigator::nbCancel, "Cancelar"}};
  for (const auto &b : botoes) {
    EXPECT_FALSE(form->DBNavigator1->button(b.botao)->isHidden());
    EXPECT_EQ(form->DBNavigator1->button(b.botao)->toolTip(), QString::fromUtf8(b.dica));
  }
  // Of the navigator buttons checked, only refresh is hidden.
  EXPECT_TRUE(form->DBNavigator1->button(DBNavigator::nbRefresh)->isHidden());

  const QStringList itens{QStringLiteral("&Filtro"),
                          QStringLiteral("&Desativar filtro"),
                          QStringLiteral("Classificar coluna atual"),
                          QStringLiteral("Contar linhas da planilha"),
                          QStringLiteral("Somar quantidades/valores"),
                          QStringLiteral("Exibir como texto"),
                          QStringLiteral("Exportar para arquivo .CSV/Excel")};
  QStringList menu;
  // Separators are skipped, so only item text and order are compared.
  for (QAction *a : form->PopupGrade.menu->actions())
    if (!a->isSeparator())
      menu << a->text();
  EXPECT_EQ(menu, itens);
}

TEST_F(CadastroCNEETest, MissingFileOffersTheDownload) {
  const struct {
    const char *caso;
    bool publicado;
    bool aceita;
    ConnectionState::State estado;
    QStringList mensagens; // after the question
    int linhas;
  } casos[] = {
      {"declined", true, false, ConnectionState::Connected, {}, 0},
      {"offline", true, true, ConnectionState::Disconnected, {kSemInternet}, 0},
      {"404", false, true, ConnectionState::Connected, {kFalhaDownload}, 0},
      {"unknown state counts as online, 200",
       true,
       true,
       ConnectionState::Unknown,
       {QStringLiteral("Download concluído com sucesso!\n\nArquivo disponibilizado como: \n") + PastaAplicativo +
        kArquivo},
       881},
  };
  const QByteArray publicado = TabelaCNIEE::GravaTabela(Modelos(881));
  // Each case starts with no local file and an empty web folder, so activation always asks the
  // download question first.
  for (const auto &c : casos) {
    QFile::remove(caminho());
    web.retira(kArquivo);
    if (c.publicado)
      publica(publicado);
    internet.set(c.estado);
    dialogs.clearShown();
    // The answer is tied to the question text; a different question would not get it.
    dialogs.answer(c.aceita ? mrYes : mrNo, kPerguntaDownload);
    form->FormShow();
    form->FormActivate();

    ASSERT_FALSE(dialogs.shown().isEmpty()) << c.caso;
    EXPECT_EQ(dialogs.shown().first().caption, QStringLiteral("Download da Tabela CNIEE.bin")) << c.caso;
    // The first text is the download question; mid(1) keeps only the messages that follow it.
    EXPECT_EQ(dialogs.texts().mid(1), c.mensagens) << c.caso;
    EXPECT_EQ(cds()->RecordCount(), c.linhas) << c.caso;
    // A local file exists only after a successful download, and the button stays enabled exactly
    // when no row was loaded.
    EXPECT_EQ(QFile::exists(caminho()), c.linhas > 0) << c.caso;
    EXPECT_EQ(form->btAbrirTabCNEE->isEnabled(), c.linhas == 0) << c.caso;
    EXPECT_TRUE(form->stMensagens->text().isEmpty()) << c.caso;
    if (c.linhas) {
      EXPECT_EQ(Le(caminho()), publicado) << c.caso;
    }
  }
}

TEST_F(CadastroCNEETest, AbrirTabelaOffersTheDownloadAgainAfterADecline) {
  publica(TabelaCNIEE::GravaTabela(Modelos(5)));
  // Declining at activation leaves the table empty and the button enabled.
  dialogs.no(kPerguntaDownload);
  form->FormShow();
  form->FormActivate();
  ASSERT_TRUE(form->btAbrirTabCNEE->isEnabled());
  dialogs.yes(kPerguntaDownload);
  // Clicking the button asks the same question again; this time Yes downloads and loads.
  form->btAbrirTabCNEE->click();
  EXPECT_EQ(cds()->RecordCount(), 5);
  EXPECT_FALSE(form->btAbrirTabCNEE->isEnabled());
  cds()->First();
  // The first record is "MODELO 0", so the rows keep the file's order.
  EXPECT_EQ(cds()->FieldByName(QStringLiteral("MODELOECF"))->AsString(), QStringLiteral("MODELO 0"));
}

TEST_F(CadastroCNEETest, FailedDownloadKeepsTheFormerFileAndRows) {
  carrega(4);
  const QByteArray antes = Le(caminho());
  dialogs.yes(kPerguntaDownload);
  // Nothing is published in this fixture's web folder, so the download fails while the local file
  // and the four rows stay.
  EXPECT_FALSE(form->DownloadTabelaCNEE());
  EXPECT_EQ(dialogs.lastText(), kFalhaDownload);
  EXPECT_EQ(Le(caminho()), antes);
  EXPECT_EQ(cds()->RecordCount(), 4);

  // A good download replaces the file; the old rows go with the old file.
  publica(TabelaCNIEE::GravaTabela(Modelos(7)));
  dialogs.yes(kPerguntaDownload);
  EXPECT_TRUE(form->DownloadTabelaCNEE());
  EXPECT_EQ(TabelaCNIEE::LeTabela(Le(caminho())).size(), 7);
  // A good download closes the dataset rather than reloading it; the button is enabled so the new
  // file can be opened.
  EXPECT_FALSE(cds()->Active());
  EXPECT_TRUE(form->btAbrirTabCNEE->isEnabled());
  form->btAbrirTabCNEE->click();
  EXPECT_EQ(cds()->RecordCount(), 7);
}

TEST_F(CadastroCNEETest, ActivationLoadsOncePerShowingWithoutQuestions) {
  // The 100 trailing bytes are less than one 192-byte record, and the load keeps the 12 whole
  // records.
  Grava(caminho(), TabelaCNIEE::GravaTabela(Modelos(12)) + QByteArray(100, 'x'));
  abre();
  EXPECT_TRUE(form->isMaximized());
  EXPECT_EQ(cds()->RecordCount(), 12);
  EXPECT_TRUE(dialogs.shown().isEmpty());
  // Further activations of the same showing do not load again.
  form->FormActivate();
  form->FormActivate();
  EXPECT_EQ(cds()->RecordCount(), 12);
  EXPECT_TRUE(form->stMensagens->text().isEmpty());
  // "Abrir Tabela" again (it is enabled only on an empty table) never doubles rows.
  form->btAbrirTabCNEEClick();
  EXPECT_EQ(cds()->RecordCount(), 12);
  // Answering No to the close question lets the form close without writing.
  dialogs.no(kPerguntaFechar);
  form->close();
}

TEST_F(CadastroCNEETest, EmptyAndShortFilesLoadNoRows) {
  // An empty file and a file one byte short of a 192-byte record both load zero rows; the file
  // exists, so no download is offered.
  for (const QByteArray &conteudo : {QByteArray(), QByteArray(191, '\x01')}) {
    Grava(caminho(), conteudo);
    form->FormShow();
    form->FormActivate();
    EXPECT_EQ(cds()->RecordCount(), 0);
    EXPECT_TRUE(form->btAbrirTabCNEE->isEnabled());
    EXPECT_TRUE(dialogs.shown().isEmpty());
  }
}

TEST_F(CadastroCNEETest, SaveNeedsMoreThan880Rows) {
  const struct {
    int linhas;
    bool grava;
  } casos[] = {{0, false}, {880, false}, {881, true}, {1000, true}};
  for (const auto &c : casos) {
    // The old content shows whether a refused save left the file untouched.
    const QByteArray antigo("conteúdo anterior");
    Grava(caminho(), antigo);
    form->FormShow();
    // Rows are appended with controls disabled and re-enabled before the save.
    cds()->DisableControls();
    for (const ModeloCNIEE &m : Modelos(c.linhas)) {
      cds()->Append();
      cds()->FieldByName(QStringLiteral("COD_MODELO"))->setValue(m.CodModelo);
      // Every text field gets "X", so no required column is empty and only the row count decides.
      for (const char *campo :
           {"TIPO", "MARCAECF", "MODELOECF", "VERSAOSB", "MFD", "LACREMFD", "ATO", "ATO_QZ", "FORMATONUMFAB"})
        cds()->FieldByName(QString::fromLatin1(campo))->setValue(QStringLiteral("X"));
      cds()->FieldByName(QStringLiteral("QTDELACRESEXTSL"))->setValue(m.QtdeLacresExtSL);
      cds()->FieldByName(QStringLiteral("QTDELACRESEXTFAB"))->setValue(m.QtdeLacresExtFab);
      cds()->Post();
    }
    cds()->EnableControls();
    dialogs.clearShown();
    EXPECT_EQ(form->SalvaTabelaBinaria(), c.grava) << c.linhas;
    if (c.grava) {
      // 192 bytes per record: 881 rows give 169,152 bytes.
      EXPECT_EQ(Le(caminho()).size(), c.linhas * 192);
      EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Tabela CNIEE gerada e disponibilizada em:\n\n") +
                                             PastaAplicativo + QStringLiteral("\ncomo: Tabela_CNIEE.bin")});
    } else {
      EXPECT_EQ(Le(caminho()), antigo) << c.linhas;
      EXPECT_EQ(dialogs.texts(), QStringList{kRecusa}) << c.linhas;
    }
    EXPECT_TRUE(form->stMensagens->text().isEmpty());
  }
}

TEST_F(CadastroCNEETest, RowsWithAnEmptyColumnLoadButTheSaveRefusesThem) {
  const struct {
    int linha;
    const char *coluna, *texto;
  } casos[] = {
      {0, "COD_MODELO", "Campo  'CÓDIGO DO MODELO'  não informado!\n\nRegistro 1 da tabela"},
      {499, "MARCAECF", "Campo  'MARCA'  não informado!\n\nRegistro 500 da tabela"},
      {700, "FORMATONUMFAB", "Campo  'FORMATO'  não informado!\n\nRegistro 701 da tabela"},
  };
  for (const auto &c : casos) {
    QVector<ModeloCNIEE> modelos = Modelos(881);
    ModeloCNIEE &m = modelos[c.linha];
    const QString coluna = QString::fromLatin1(c.coluna);
    (coluna == QLatin1String("COD_MODELO") ? m.CodModelo
     : coluna == QLatin1String("MARCAECF") ? m.MarcaECF
                                           : m.FormatoNumFab)
        .clear();
    // A second empty row further on: the first one is named.
    modelos[880].Ato.clear();
    const QByteArray original = TabelaCNIEE::GravaTabela(modelos);
    Grava(caminho(), original);
    form->FormShow();
    form->FormActivate();
    // Loading does not check for empty columns; only the save does.
    ASSERT_EQ(cds()->RecordCount(), 881) << "every record loads";
    dialogs.clearShown();
    EXPECT_FALSE(form->SalvaTabelaBinaria()) << c.coluna;
    EXPECT_EQ(dialogs.texts(), QStringList{QString::fromUtf8(c.texto)});
    EXPECT_EQ(Le(caminho()), original) << "nothing written";
    // The save moves the dataset to the offending record; RecNo is 1-based, so row 499 gives 500.
    EXPECT_EQ(cds()->RecNo(), c.linha + 1) << "the row is shown";
    // The grid's current cell is the empty one, in the named column.
    EXPECT_EQ(form->DBGrid1->currentIndex(), celula(c.linha, coluna));
    EXPECT_TRUE(form->stMensagens->text().isEmpty());
  }
  // Filled in, the rows are written.
  cds()->Edit();
  cds()->FieldByName(QStringLiteral("FORMATONUMFAB"))->setAsString(QStringLiteral("FT700"));
  cds()->Post();
  dialogs.clearShown();
  EXPECT_FALSE(form->SalvaTabelaBinaria());
  // With row 700 filled in, the next empty cell named is Ato of record 881.
  EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Campo  'ATO'  não informado!\n\nRegistro 881 da tabela")});
  cds()->Edit();
  // No Post before the save: the pending edit is part of what gets written.
  cds()->FieldByName(QStringLiteral("ATO"))->setAsString(QStringLiteral("ATO 880"));
  dialogs.clearShown();
  // "FT700" and "ATO 880" are what Modelos gives for those rows, so the written table equals
  // Modelos(881).
  EXPECT_TRUE(form->SalvaTabelaBinaria()) << dialogs.texts().join(u'|').toStdString();
  EXPECT_EQ(TabelaCNIEE::LeTabela(Le(caminho())), Modelos(881));
}

TEST_F(CadastroCNEETest, LoadAndSaveGiveTheSameBytes) {
  // Long values of every field, bytes of the whole code page.
  QVector<ModeloCNIEE> modelos = Modelos(881);
  modelos[0].MarcaECF = QStringLiteral("VETOR AUTOMAÇÃO COMERCIAL LTDA");
  modelos[1].ModeloECF = QString(30, u'M');
  modelos[2].VersaoSB = QStringLiteral("01.02.03.04.05.06.07");
  modelos[3].Tipo = QStringLiteral("€ŠŒŽšœžŸ¡ÿ");
  modelos[4].Ato = QString(25, u'A');
  modelos[5].MarcaECF = QString(QChar(0x0081)) + QChar(0x008D) + QChar(0x009D);
  const QByteArray original = TabelaCNIEE::GravaTabela(modelos);
  Grava(caminho(), original);
  form->FormShow();
  form->FormActivate();
  ASSERT_EQ(cds()->RecordCount(), 881);
  // Saving unchanged loaded rows must reproduce every byte, including the long values and
  // non-ASCII text set above.
  EXPECT_TRUE(form->SalvaTabelaBinaria());
  EXPECT_EQ(Le(caminho()), original);
}

TEST_F(CadastroCNEETest, SaveWritesTheWholeTableInItsOrderWhateverTheFilter) {
  carrega(881);
  // Sorted by the model column, descending, then filtered to one brand.
  form->dsTabModelos->sort(form->dsTabModelos->columnOf(QStringLiteral("MODELOECF")), Qt::DescendingOrder);
  form->DBGrid1->setCurrentIndex(celula(0, QStringLiteral("MARCAECF")));
  // Scripted answer to the filter prompt for the Marca column.
  dialogs.input(QStringLiteral("MARCA 5"), QStringLiteral("Informe conteúdo para: Marca"));
  form->PopupGrade.Filtro->trigger();
  // "MARCA 5" is on rows 5, 94, …, 806, ten rows of 881.
  ASSERT_EQ(cds()->RecordCount(), 10);

  ASSERT_TRUE(form->SalvaTabelaBinaria());
  const QVector<ModeloCNIEE> gravados = TabelaCNIEE::LeTabela(Le(caminho()));
  ASSERT_EQ(gravados.size(), 881);
  // The save follows the grid's sort but ignores the filter: all 881 rows, ordered by model
  // descending as strings, so "MODELO 99" comes before "MODELO 880".
  QVector<ModeloCNIEE> esperados = Modelos(881);
  std::sort(esperados.begin(), esperados.end(),
            [](const ModeloCNIEE &a, const ModeloCNIEE &b) { return a.ModeloECF > b.ModeloECF; });
  EXPECT_EQ(gravados, esperados);
  // The filter is still in place after the save.
  EXPECT_EQ(cds()->RecordCount(), 10);
}

TEST_F(CadastroCNEETest, AWriteFailingMidwayLeavesTheOldFile) {
  // 900 rows need 172,800 bytes, beyond the 100,000-byte limit set below.
  carrega(900);
  const QByteArray antes = Le(caminho());
  cds()->Edit();
  cds()->FieldByName(QStringLiteral("MARCAECF"))->setValue(QStringLiteral("ALTERADA"));
  cds()->Post();
  // The file system refuses anything past 100,000 bytes of a file.
  auto sinal = std::signal(SIGXFSZ, SIG_IGN);
  rlimit antigo{};
  getrlimit(RLIMIT_FSIZE, &antigo);
  rlimit limite = antigo;
  limite.rlim_cur = 100000;
  // Only the soft limit is lowered; both the limit and the signal handler are restored right after
  // the save, before any assertion can return early.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limite), 0);
  const bool gravou = form->SalvaTabelaBinaria();
  setrlimit(RLIMIT_FSIZE, &antigo);
  std::signal(SIGXFSZ, sinal);
  EXPECT_FALSE(gravou);
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Não foi possível gravar o arquivo ") + caminho() + u'!');
  EXPECT_EQ(Le(caminho()), antes);
  // Only the original file matches the pattern, so no other Tabela_CNIEE file is left beside it.
  EXPECT_EQ(QDir(local.path()).entryList({QStringLiteral("Tabela_CNIEE*")}, QDir::Files),
            QStringList{QStringLiteral("Tabela_CNIEE.bin")});
  EXPECT_EQ(cds()->RecordCount(), 900);
}

TEST_F(CadastroCNEETest, CloseQuestion) {
  const struct {
    const char *caso;
    int resposta;
    int linhas;
    bool fecha;
    bool grava;
  } casos[] = {{"cancel", mrCancel, 881, false, false},
               {"no", mrNo, 881, true, false},
               {"yes, 880 rows", mrYes, 880, false, false},
               {"yes, 881 rows", mrYes, 881, true, true}};
  for (const auto &c : casos) {
    // Each case writes its table and shows the form again, since a previous case may have closed
    // it.
    Grava(caminho(), TabelaCNIEE::GravaTabela(Modelos(c.linhas)));
    abre();
    ASSERT_EQ(cds()->RecordCount(), c.linhas) << c.caso;
    cds()->First();
    cds()->Edit();
    cds()->FieldByName(QStringLiteral("MARCAECF"))->setValue(QStringLiteral("NOVA MARCA"));
    cds()->Post();
    dialogs.clearShown();
    dialogs.answer(c.resposta, kPerguntaFechar);
    // Fechar asks the close question; Cancel keeps the window, No closes without writing, Yes
    // saves and closes only if the save succeeds.
    form->btFechar->click();

    ASSERT_FALSE(dialogs.shown().isEmpty()) << c.caso;
    EXPECT_EQ(dialogs.shown().first().caption, QStringLiteral("Criação da Tabela CNIEE.bin")) << c.caso;
    EXPECT_EQ(form->isVisible(), !c.fecha) << c.caso;
    // value(0) gives a default model if the file holds no record.
    const QVector<ModeloCNIEE> noArquivo = TabelaCNIEE::LeTabela(Le(caminho()));
    EXPECT_EQ(noArquivo.value(0).MarcaECF, c.grava ? QStringLiteral("NOVA MARCA") : QStringLiteral("MARCA 0"))
        << c.caso;
    if (c.resposta == mrYes && !c.grava) {
      // After the question comes the refusal for 880 rows, and the window stays open.
      EXPECT_EQ(dialogs.texts().mid(1), QStringList{kRecusa});
    }
    if (c.grava) {
      EXPECT_EQ(dialogs.lastText(), QStringLiteral("Tabela CNIEE gerada e disponibilizada em:\n\n") + PastaAplicativo +
                                        QStringLiteral("\ncomo: Tabela_CNIEE.bin"));
    }
    // The still-open form keeps the edited row; answering No then closes it without writing.
    if (!c.fecha) {
      EXPECT_EQ(cds()->RecordCount(), c.linhas) << c.caso;
      EXPECT_EQ(cds()->FieldByName(QStringLiteral("MARCAECF"))->AsString(), QStringLiteral("NOVA MARCA"));
      dialogs.no(kPerguntaFechar);
      form->close();
    }
    ASSERT_FALSE(form->isVisible()) << c.caso;
  }
}

TEST_F(CadastroCNEETest, DeleteAsksFirst) {
  carrega(3);
  // RecNo is 1-based, so the second row ("MODELO 1") is the one deleted on Yes.
  cds()->setRecNo(2);
  const struct {
    int resposta;
    int linhas;
  } casos[] = {{mrNo, 3}, {mrYes, 2}};
  for (const auto &c : casos) {
    dialogs.clearShown();
    dialogs.answer(c.resposta, QStringLiteral("Confirma exclusão deste registro?"));
    form->DBNavigator1->button(DBNavigator::nbDelete)->click();
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown().first().caption, QStringLiteral("Atenção: Exclusão de registro da Tabela CNIEE.bin"));
    // The question's default button is No.
    EXPECT_EQ(dialogs.shown().first().defaultButton, int(mbNo));
    EXPECT_EQ(cds()->RecordCount(), c.linhas);
  }
  QStringList modelos;
  for (int i = 0; i < cds()->RecordCount(); ++i)
    modelos << form->dsTabModelos->data(celula(i, QStringLiteral("MODELOECF"))).toString();
  // Deleting the second row leaves the first and third in order.
  EXPECT_EQ(modelos, (QStringList{QStringLiteral("MODELO 0"), QStringLiteral("MODELO 2")}));
}

TEST_F(CadastroCNEETest, BadNumbersAndEmptyColumnsAreRefusedInWords) {
  carrega(2);
  // Not a number, one past the largest int, one below the smallest, and a comma decimal.
  const struct { const char *valor; } casos[] = {{"abc"}, {"2147483648"}, {"-2147483649"}, {"1,5"}};
  for (const auto &c : casos) {
    dialogs.clearShown();
    form->DBGrid1->setCurrentIndex(celula(0, QStringLiteral("QTDELACRESEXTSL")));
    // setData refuses each value and leaves the dataset in Edit.
    EXPECT_FALSE(
        form->dsTabModelos->setData(celula(0, QStringLiteral("QTDELACRESEXTSL")), QString::fromLatin1(c.valor)));
    QApplication::processEvents(); // said once the write is over
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Valor inválido para o campo Qtde Lacres Externos SL!")})
        << c.valor;
    EXPECT_EQ(cds()->State(), DataSetState::Edit);
  }
  // Esc drops the edit, and only the edit.
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // Esc cancels the edit and, with no close question recorded, does not close the window.
  QApplication::sendEvent(form, &esc);
  EXPECT_EQ(cds()->State(), DataSetState::Browse);
  EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Valor inválido para o campo Qtde Lacres Externos SL!")})
      << "no close question";

  // Negative numbers are accepted; the value is posted with the navigator.
  EXPECT_TRUE(form->dsTabModelos->setData(celula(0, QStringLiteral("QTDELACRESEXTSL")), QStringLiteral("-7")));
  form->DBNavigator1->button(DBNavigator::nbPost)->click();
  EXPECT_EQ(cds()->State(), DataSetState::Browse);
  EXPECT_EQ(cds()->FieldByName(QStringLiteral("QTDELACRESEXTSL"))->AsInteger(), -7);

  // A new row without a brand: the shared translation names the column.
  dialogs.clearShown();
  form->DBNavigator1->button(DBNavigator::nbInsert)->click();
  ASSERT_EQ(cds()->State(), DataSetState::Insert);
  // Every field except MARCAECF is given a value, so the post fails only for the brand.
  for (const char *campo : {"COD_MODELO", "TIPO", "MODELOECF", "VERSAOSB", "MFD", "LACREMFD", "ATO", "ATO_QZ",
                            "FORMATONUMFAB", "QTDELACRESEXTSL", "QTDELACRESEXTFAB"})
    cds()->FieldByName(QString::fromLatin1(campo))->setAsString(QStringLiteral("1"));
  form->DBNavigator1->button(DBNavigator::nbPost)->click();
  ASSERT_EQ(dialogs.texts().size(), 1);
  EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("Campo "))) << dialogs.lastText().toStdString();
  EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("MARCA")));
  EXPECT_TRUE(dialogs.lastText().endsWith(QStringLiteral("não informado!")));
  // The refused post keeps the insert open so the brand can be filled in and posted again.
  EXPECT_EQ(cds()->State(), DataSetState::Insert);
  cds()->FieldByName(QStringLiteral("MARCAECF"))->setAsString(QStringLiteral("NOVA"));
  form->DBNavigator1->button(DBNavigator::nbPost)->click();
  EXPECT_EQ(cds()->RecordCount(), 3);
}

TEST_F(CadastroCNEETest, ExportToAWorkbook) {
  carrega(3);
  const QString nome = local.filePath(QStringLiteral("modelos"));
  // The file dialog answers a name without extension; the export adds ".xlsx".
  dialogs.file(nome);
  form->PopupGrade.Exportar->trigger();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Exportação concluída para ") + nome + QStringLiteral(".xlsx"));
  EXPECT_TRUE(QFile::exists(nome + QStringLiteral(".xlsx")));
  dialogs.clearShown();
  // An empty name stands for a cancelled dialog: the only dialog recorded is the file dialog, with
  // no export message.
  dialogs.file(QString());
  form->PopupGrade.Exportar->trigger();
  EXPECT_EQ(dialogs.shown().size(), 1); // the dialog only
}
