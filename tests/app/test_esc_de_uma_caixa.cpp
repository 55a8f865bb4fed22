// An Esc that closed a box is not a cancel of the next job. The boxes are the
// real ones, closed by a press of Esc whose release never arrives (a quick tap:
// the box is gone before the key comes up), and the job is started at once.
#include "admin/uGerente.h"
#include "admin/uTesteConsultas.h"
#include "core/uAplicativo.h"
#include "core/uControles.h"
#include "core/uGridTools.h"
#include "core/uLoginState.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/Clock.h"
#include "platform/ui/KeyState.h"
#include "services/arquivos_fixture.h"
#include "services/uValidador.h"
#include "support/AmbienteDeFormulario.h"
#include "support/CaixasReais.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <memory>

using namespace arquivos;

namespace {

// Each test gets a fresh temporary folder as the application folder, with its own CONFIG.INI, and
// starts with no key held down.
class EscDeUmaCaixaTest : public AmbienteDeFormulario {
 protected:
  void SetUp() override {
    AmbienteDeFormulario::SetUp();
    ASSERT_TRUE(pasta.isValid());
    PastaAplicativo = pasta.path() + u'/';
    ini = std::make_unique<IniFile>(pasta.filePath(QStringLiteral("CONFIG.INI")));
    // ConfigIni borrows the IniFile owned by the fixture; TearDown nulls it before the fixture's
    // members are destroyed, so it never points at a freed file.
    ConfigIni = ini.get();
    KeyState::install();
    // Releases any key an earlier test left down, since the Esc that closes a box here is pressed
    // but never released.
    KeyState::releaseAll();
  }
  void TearDown() override {
    // The Esc taps of this test leave a key down; releasing it here keeps it from reaching the
    // next test.
    KeyState::releaseAll();
    ConfigIni = nullptr;
    PastaAplicativo.clear();
    AmbienteDeFormulario::TearDown();
  }
  // Writes the bytes into the temporary folder and returns the path. A failed open is recorded as
  // a failure, but the path is still returned. The QFile closes when it goes out of scope, so the
  // data is written before the caller uses the path.
  QString Grava(const QString &nome, const QByteArray &bytes) {
    const QString caminho = pasta.filePath(nome);
    QFile f(caminho);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return caminho;
  }
  // Processing events after activation makes the window the active one before the test clicks in
  // it and the boxes open over it.
  static void EmFrente(QWidget *janela) {
    janela->show();
    janela->activateWindow();
    QApplication::setActiveWindow(janela);
    QApplication::processEvents();
  }
  // What the job asked or said that it should not have.
  QStringList Cancelamentos() const {
    // Keeps every box text seen that asks to confirm a cancel or reports one; an empty list means
    // the job never treated the earlier Esc as a cancel.
    QStringList r;
    for (const QString &t : caixas.vistas)
      if (t.contains(QStringLiteral("Confirma cancelamento")) || t.contains(QStringLiteral("Tarefa cancelada")))
        r << t;
    return r;
  }

  QTemporaryDir pasta;
  std::unique_ptr<IniFile> ini;
  CaixasReais caixas;
};

// The validator: the closing box left with Esc, then another file validated.
TEST_F(EscDeUmaCaixaTest, ValidacaoSeguinteNaoSeCancela) {
  UsuarioLogado.CodigoPerfil = 3;
  UsuarioLogado.IdentificadorAcesso = QStringLiteral("12345678000195");
  UsuarioLogado.NomeUsuario = QStringLiteral("FISCALTEC");
  TfValidador form;
  EmFrente(&form);
  const QString arquivo = Grava(QStringLiteral("limpo.txt"), Arquivo({S1(), S2(), S2("FT0100009998"), S9()}));
  // The file is queued for the file dialog before btAbrir is clicked, so the dialog opened by that
  // click is answered with it.
  const auto valida = [&] {
    form.rgTipoArquivo->Button(0)->click();
    caixas.file(arquivo);
    form.btAbrir->click();
    form.btValidar->click();
  };
  // First run: the closing box is left with Esc.
  caixas.esc(QStringLiteral("Conclusão da validação do arquivo"));
  valida();
  // Zero pending means every queued answer was used, so the closing box did appear and took the
  // Esc.
  ASSERT_EQ(caixas.pendentes(), 0) << caixas.vistas.join(u'\n').toStdString();
  form.btLimpar->click();

  // Second run: the same closing box is answered with its Cancelar button, so each run shows that
  // box once, which is what the count of 2 below checks.
  caixas.clica(QStringLiteral("Conclusão da validação do arquivo"), QStringLiteral("Cancelar"));
  valida();
  EXPECT_EQ(caixas.pendentes(), 0) << caixas.vistas.join(u'\n').toStdString();
  EXPECT_TRUE(Cancelamentos().isEmpty()) << caixas.vistas.join(u'\n').toStdString();
  EXPECT_EQ(caixas.vistas.filter(QStringLiteral("Conclusão da validação do arquivo")).size(), 2);
  EXPECT_TRUE(caixas.inesperadas.isEmpty()) << caixas.inesperadas.join(u'\n').toStdString();
}

// The console's yearly export: its closing box left with Esc, the item chosen
// again at once and "Sim" clicked.
TEST_F(EscDeUmaCaixaTest, ExportacaoSeguinteNaoPerguntaSeCancela) {
  // With the clock fixed in June 1983, the export is expected to write files for 1982 and 1983,
  // checked at the end.
  FixedClock relogio{QDateTime(QDate(1983, 6, 10), QTime(14, 30, 0))};
  Clock::setInstance(&relogio);
  UsuarioLogado.Departamento = QStringLiteral("KOVAN");
  UsuarioLogado.IdentificadorAcesso = QStringLiteral("12345674");
  {
    TfGerente gerente;
    EmFrente(&gerente);
    auto *item = gerente.findChild<QAction *>(QStringLiteral("G.4"));
    ASSERT_NE(item, nullptr);
    const QString pergunta = QStringLiteral("Exportação de dados ECF");
    const QString fim = QStringLiteral("Os dados desta consulta");
    // Answers are queued in order: Sim to the question, then Esc to the closing box.
    caixas.clica(pergunta, QStringLiteral("Sim")).esc(fim);
    item->trigger();
    ASSERT_EQ(caixas.pendentes(), 0) << caixas.vistas.join(u'\n').toStdString();

    caixas.clica(pergunta, QStringLiteral("Sim")).clica(fim, QStringLiteral("OK"));
    item->trigger();
    EXPECT_EQ(caixas.pendentes(), 0) << caixas.vistas.join(u'\n').toStdString();
    EXPECT_TRUE(Cancelamentos().isEmpty()) << Cancelamentos().join(u'\n').toStdString();
    EXPECT_TRUE(caixas.inesperadas.isEmpty()) << caixas.inesperadas.join(u'\n').toStdString();
    for (const char *ano : {"1982", "1983"})
      EXPECT_TRUE(QFile::exists(PastaDeConsultasSalvas() + QStringLiteral("/Consulta_ECF_Bloco_") + QLatin1String(ano) +
                                QStringLiteral(".txt")))
          << ano;
  }
  Clock::setInstance(nullptr);
}

// The SQL console: the server's refusal left with Esc, then a script run.
TEST_F(EscDeUmaCaixaTest, ScriptSeguinteNaoPerguntaSeCancela) {
  UsuarioLogado.IdentificadorAcesso = QStringLiteral("12345674");
  db.engine().execute(QStringLiteral("CREATE TABLE VAZORO.T (X VARCHAR2(10))"));
  TfTesteConsultas form;
  EmFrente(&form);
  // The query on a table that does not exist is expected to raise a box naming ORA-00942, which
  // takes the Esc.
  caixas.esc(QStringLiteral("ORA-00942"));
  form.Memo1->setPlainText(QStringLiteral("SELECT * FROM VAZORO.NAO_EXISTE"));
  form.btExecutarSQL->click();
  ASSERT_EQ(caixas.pendentes(), 0) << caixas.vistas.join(u'\n').toStdString();

  const QString script =
      Grava(QStringLiteral("script.sql"), "INSERT INTO VAZORO.T VALUES ('a')\nINSERT INTO VAZORO.T VALUES ('b')\n");
  caixas.file(script);
  caixas.clica(QStringLiteral("Confirma execução"), QStringLiteral("Sim"));
  form.btExecutarScriptArquivo->click();
  EXPECT_EQ(caixas.pendentes(), 0) << caixas.vistas.join(u'\n').toStdString();
  EXPECT_TRUE(Cancelamentos().isEmpty()) << Cancelamentos().join(u'\n').toStdString();
  EXPECT_TRUE(caixas.inesperadas.isEmpty()) << caixas.inesperadas.join(u'\n').toStdString();
  const auto linhas = db.engine().query(QStringLiteral("SELECT COUNT(*) FROM VAZORO.T")).rows;
  ASSERT_FALSE(linhas.isEmpty());
  // A count of 2 means both lines of the script ran after the earlier Esc.
  EXPECT_EQ(linhas.first()[0].toLongLong(), 2);
}

} // namespace
