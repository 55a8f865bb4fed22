// The login window's connection checks against a real application server on
// 127.0.0.1: environment and endpoint, server clock, monitor row, maintenance
// block, version check and installer, training list, downloads, sequence rows,
// and the window's start-up and closing steps.
#include "login_fixture.h"

#include "core/uControles.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uLogin.h"
#include "core/uLoginState.h"
#include "core/uPrincipal.h"
#include "platform/net/ConnectionState.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/Clock.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/StatusLine.h"
#include "platform/ui/SystemServices.h"
#include "soap/SoapServer.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtCore/qtestsupport_core.h>
#include <gtest/gtest.h>

namespace {

const QString kDesignado = QStringLiteral("12345674");
const QString kTreinamento = QStringLiteral("52998224725");
const QString kComum = QStringLiteral("11144477735");
const QByteArray kInstalador = QByteArrayLiteral("MZ instalador de demonstracao");

void grava(const QString &caminho, const QByteArray &conteudo) {
  QFile f(caminho);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(conteudo);
}

class EndpointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    QDir d(tmp.path());
    criaPastaDoServidor(d);
    grava(d.filePath(QStringLiteral("files/treinamento_vok.txt")), kTreinamento.toUtf8() + "\r\n");
    grava(d.filePath(QStringLiteral("files/VOKe_Instalacao.exe")), kInstalador);
    SoapServerConfig cfg;
    cfg.dataDir = tmp.path();
    cfg.filesDir = d.filePath(QStringLiteral("files"));
    cfg.clock[0] = QStringLiteral("2025-03-14 10:15:00");
    cfg.clock[1] = QStringLiteral("2024-01-02 03:04:05");
    cfg.clock[2] = QStringLiteral("2023-06-30 23:59:59");
    server = std::make_unique<SoapServer>(cfg);
    server->log = [this](const QString &l) { log << l; };
    port = server->listen(QHostAddress::LocalHost, 0);
    ASSERT_NE(port, 0);
    for (int i = 0; i < 3; ++i) {
      criaSequencia(server->engine(Ambiente(i)));
      monitor(QStringLiteral("CD_MODO_OPERACAO=1, DS_VERSAO='2.1.0.6'"), Ambiente(i));
    }

    escreveImplantacao(QString::fromLatin1(QCryptographicHash::hash(kInstalador, QCryptographicHash::Sha256).toHex()));
    Dialogs::setInstance(&dialogs);
    Shell::setInstance(&shell);
    Clock::setInstance(&relogio);
    PastaAplicativo = d.filePath(QStringLiteral("app")) + u'/';
    UsuarioLogado = TUsuarioLogado();
    DataHoraServidor = QDateTime();
    criaJanela();
  }

  void TearDown() override {
    liberaJanelaDeLogin();
    Shell::setInstance(nullptr);
    Clock::setInstance(nullptr);
  }

  static void criaSequencia(Engine *e) {
    try {
      e->execute(QStringLiteral("CREATE TABLE VAZORO.TBSEQUENCIA (TP_SEQUENCIA CHAR(1) NOT NULL, NR_ANO NUMBER(4) "
                                "NOT NULL, VL_SEQUENCIA NUMBER(10), PRIMARY KEY (TP_SEQUENCIA, NR_ANO))"));
    } catch (const std::exception &) {
      // The schema already has it.
    }
  }

  void escreveImplantacao(const QString &sha256) {
    const QString ini = QDir(tmp.path()).filePath(QStringLiteral("deployment.ini"));
    grava(ini, QStringLiteral("[servidor]\nscheme=http\nhost=127.0.0.1\nport=%1\n"
                              "[web]\nscheme=http\nhost=127.0.0.1\nport=%1\n"
                              "[contas]\ndesignados=%2\n[suporte]\nemail=suporte@teste.example\n"
                              "[instalador]\nnome=VOKe_Instalacao.exe\nsha256=%3\n")
                   .arg(port)
                   .arg(kDesignado, sha256)
                   .toUtf8());
    QString erro;
    ASSERT_TRUE(implantacao.load(ini, &erro)) << erro.toStdString();
    DeploymentSettings::setInstance(&implantacao);
  }

  void criaJanela() {
    fLogin = new TfLogin;
    dm = new Tdm(&fLogin->spc);
    fLogin->show();
    fLogin->activateWindow();
    QApplication::setActiveWindow(fLogin);
    QCoreApplication::processEvents();
    ASSERT_TRUE(fLogin->isActiveWindow());
  }

  // Steps 3 and 5 of a press of Confirmar.
  bool prepara(const QString &identificador) {
    fLogin->labIdentificador->setText(identificador);
    fLogin->DefineAmbienteEBanner();
    return fLogin->PreparaSoapConection();
  }

  void monitor(const QString &set, Ambiente a = Ambiente::Producao) {
    server->engine(a)->execute(QStringLiteral("UPDATE VAZORO.TBVOK_MONITOR SET ") + set);
  }

  int linhasSequencia(Ambiente a, int ano) {
    return int(server->engine(a)
                   ->query(QStringLiteral("SELECT * FROM VAZORO.TBSEQUENCIA WHERE NR_ANO=%1").arg(ano))
                   .rows.size());
  }

  QString app(const QString &nome) const { return PastaAplicativo + nome; }

  QTemporaryDir tmp;
  QStringList log; // the server writes its last lines as it goes
  std::unique_ptr<SoapServer> server;
  quint16 port = 0;
  DeploymentSettings implantacao;
  ScriptedDialogs dialogs;
  RecordingShell shell;
  FixedClock relogio{QDateTime(QDate(2026, 12, 14), QTime(9, 30, 5))};
};

TEST_F(EndpointTest, DesignatedAccountChoosesDevelopment) {
  TfPrincipal principal;
  fLogin->labIdentificador->setText(kDesignado);
  fLogin->rgConexoes->setItemIndex(2);
  fLogin->DefineAmbienteEBanner();
  EXPECT_EQ(fLogin->rgConexoes->ItemIndex(), 2);
  EXPECT_EQ(principal.stAmbiente->text(), QStringLiteral("MODO DESENVOLVIMENTO"));
  EXPECT_FALSE(principal.stAmbiente->isHidden());
  fLogin->rgConexoes->setItemIndex(0);
  fLogin->DefineAmbienteEBanner();
  EXPECT_EQ(principal.stAmbiente->text(), QStringLiteral("MODO PRODUÇÃO"));
  EXPECT_TRUE(principal.stAmbiente->isHidden());
  fLogin->rgConexoes->setItemIndex(2);
  fLogin->DefineAmbienteEBanner();

  EXPECT_TRUE(fLogin->PreparaSoapConection()) << dialogs.texts().join(u'|').toStdString();
  EXPECT_EQ(fLogin->spc.URL(),
            QStringLiteral("http://127.0.0.1:%1/daz_ureravudoroveri/VEZ_ER_Iruzuzoveduveze_DU.dll/soap/IAppServer")
                .arg(port));
  EXPECT_EQ(DataHoraServidor, QDateTime(QDate(2023, 6, 30), QTime(23, 59, 59)));
  EXPECT_EQ(ConfigIni->ReadInteger(QStringLiteral("PARAMETROS"), QStringLiteral("Evento"), 0), 6);
  EXPECT_EQ(ModoOperacao, 1);
  EXPECT_EQ(VersaoAtiva, QStringLiteral("2.1.0.6"));
  EXPECT_FALSE(fLogin->spc.Connected());
  EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(EndpointTest, EnvironmentByIdentifier) {
  struct Caso {
    QString identificador;
    int escolhido;
    int esperado;
    const char *banner;
  };
  const Caso casos[] = {
      {kTreinamento, 0, 1, "MODO TREINAMENTO DE USUÁRIO"}, // the training list wins
      {kTreinamento, 2, 1, "MODO TREINAMENTO DE USUÁRIO"},
      {kDesignado, -1, 0, "MODO PRODUÇÃO"},
      {kDesignado, 1, 1, "MODO TREINAMENTO DE USUÁRIO"},
      {kComum, 2, 0, "MODO PRODUÇÃO"}, // only designated accounts choose
  };
  TfPrincipal principal;
  for (const auto &c : casos) {
    fLogin->labIdentificador->setText(c.identificador);
    fLogin->rgConexoes->setItemIndex(c.escolhido);
    fLogin->DefineAmbienteEBanner();
    EXPECT_EQ(fLogin->rgConexoes->ItemIndex(), c.esperado) << c.identificador.toStdString() << " " << c.escolhido;
    EXPECT_EQ(principal.stAmbiente->text(), QString::fromUtf8(c.banner));
    EXPECT_EQ(!principal.stAmbiente->isHidden(), c.esperado != 0);
  }
  // The server's log lines may trail their answers by a few ms.
  EXPECT_TRUE(QTest::qWaitFor([&] { return log.filter(QStringLiteral("treinamento_vok.txt 200")).size() >= 5; }, 120000));
  EXPECT_TRUE(dialogs.shown().isEmpty());

  // The training path serves the training database.
  fLogin->labIdentificador->setText(kTreinamento);
  fLogin->DefineAmbienteEBanner();
  EXPECT_TRUE(fLogin->PreparaSoapConection());
  EXPECT_TRUE(
      fLogin->spc.URL().endsWith(QStringLiteral("/daz_ureravudoroveri/DAZ_ED_Uvuridiruzi.dll/soap/IAppServer")));
  EXPECT_EQ(DataHoraServidor.date(), QDate(2024, 1, 2));
}

TEST_F(EndpointTest, MissingTrainingListIsNotTraining) {
  QFile::remove(QDir(tmp.path()).filePath(QStringLiteral("files/treinamento_vok.txt")));
  fLogin->labIdentificador->setText(kTreinamento);
  EXPECT_FALSE(fLogin->EmpresaEmTreinamento());
  EXPECT_TRUE(QTest::qWaitFor([&] { return log.filter(QStringLiteral("treinamento_vok.txt 404")).size() >= 2; }, 120000));
  EXPECT_EQ(log.filter(QStringLiteral("treinamento_vok.txt 404")).size(), 2);
  // Each failed attempt is told, unless its text speaks of "http".
  EXPECT_EQ(dialogs.texts(),
            QStringList(2, QStringLiteral("Erro ao tentar descompactar o arquivo:\n\n(HTTP/1.1 404 Not Found)")));
  EXPECT_EQ(fLogin->stMensagens->text(), QString());
}

TEST_F(EndpointTest, WithoutInternetNothingIsAsked) {
  FixedConnectionState desligado(ConnectionState::Disconnected);
  ConnectionState::setInstance(&desligado);
  log.clear();
  EXPECT_FALSE(prepara(kDesignado));
  ConnectionState::setInstance(nullptr);
  EXPECT_EQ(dialogs.texts().first(),
            QStringLiteral("Caro usuário,\n\nNo momento você não está conectado à internet!\nEste "
                           "recurso é indispensável para a execução deste aplicativo!"));
  EXPECT_EQ(dialogs.lastText(),
            QStringLiteral("Erro de acesso ao servidor de dados!\n\nTente novo acesso mais tarde\npara "
                           "testar a liberação deste serviço!"));
  EXPECT_TRUE(log.isEmpty());
  EXPECT_TRUE(fLogin->spc.URL().isEmpty());
}

TEST_F(EndpointTest, ActivationWithoutInternetEndsTheProgram) {
  FixedConnectionState desligado(ConnectionState::Disconnected);
  ConnectionState::setInstance(&desligado);
  QWidget outra;
  outra.show();
  QApplication::setActiveWindow(&outra);
  QApplication::setActiveWindow(fLogin);
  QCoreApplication::processEvents();
  ConnectionState::setInstance(nullptr);
  ASSERT_EQ(dialogs.shown().size(), 1);
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Caro usuário,\n\nNo momento você não está conectado à internet!\nEsse "
                                               "recurso é indispensável para a execução deste aplicativo!"));
  EXPECT_TRUE(fLogin->AplicacaoTerminada);
}

TEST_F(EndpointTest, MaintenanceBlocksAllButDesignatedAccounts) {
  monitor(QStringLiteral("CD_MODO_OPERACAO=0"));
  fLogin->labIdentificador->setText(kDesignado);
  fLogin->rgConexoes->setItemIndex(0);
  EXPECT_TRUE(fLogin->PreparaSoapConection());
  EXPECT_TRUE(dialogs.shown().isEmpty());

  EXPECT_FALSE(prepara(kComum));
  ASSERT_EQ(dialogs.shown().size(), 1);
  EXPECT_EQ(dialogs.lastText(),
            QStringLiteral("O uso deste aplicativo está suspenso temporariamente\n\npara manutenção "
                           "do banco de dados!\n\nTente executá-lo mais tarde."));
  EXPECT_FALSE(fLogin->isVisible());
  EXPECT_TRUE(fLogin->AplicacaoTerminada);
}

TEST_F(EndpointTest, MaintenanceSparesProfilesAboveTechnician) {
  monitor(QStringLiteral("CD_MODO_OPERACAO=0"));
  UsuarioLogado.CodigoPerfil = 2;
  EXPECT_TRUE(prepara(kComum));
}

TEST_F(EndpointTest, UnreadableMonitorEndsTheProgram) {
  // No monitor row, so no operation mode (the mode itself is never null).
  server->engine(Ambiente::Producao)->execute(QStringLiteral("DELETE FROM VAZORO.TBVOK_MONITOR"));
  EXPECT_FALSE(prepara(kComum));
  ASSERT_EQ(dialogs.shown().size(), 1);
  EXPECT_TRUE(
      dialogs.lastText().startsWith(QStringLiteral("Ocorreu um erro ao tentar acessar o banco de dados!\n\n(  )")));
  EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("suporte@teste.example.")));
  EXPECT_TRUE(fLogin->AplicacaoTerminada);
}

TEST_F(EndpointTest, OlderProgramIsOfferedTheUpdateAndNoStopsTheLogin) {
  fLogin->VersaoPrograma = QStringLiteral("2.1.0.5");
  dialogs.no(QStringLiteral("Encontra-se disponível uma nova versão"));
  EXPECT_FALSE(prepara(kComum));
  ASSERT_EQ(dialogs.shown().size(), 1);
  EXPECT_EQ(dialogs.shown()[0].caption, QStringLiteral("Atualização de versão"));
  EXPECT_TRUE(dialogs.lastText().contains(
      QStringLiteral("Versão atualmente utilizada: 2.1.0.5\nVersão recomendada: 2.1.0.6 ou superior")));
  EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("com o nome de VOKe_Instalacao.exe")));
  EXPECT_EQ(fLogin->stMensagens->text(), QStringLiteral("Para prosseguir clique em <Confirmar>"));
  EXPECT_TRUE(fLogin->isVisible());
  EXPECT_TRUE(shell.opened.isEmpty());

  // The same version, or a newer program, goes on.
  fLogin->VersaoPrograma = QStringLiteral("2.1.0.6");
  EXPECT_TRUE(prepara(kComum));
  fLogin->VersaoPrograma = QStringLiteral("2.1.1.0");
  EXPECT_TRUE(prepara(kComum));
}

TEST_F(EndpointTest, InstallerIsOpenedOnlyWhenItsDigestMatches) {
  fLogin->VersaoPrograma = QStringLiteral("2.1.0.5");
  dialogs.yes(QStringLiteral("Deseja baixar a instalação mais recente?"));
  EXPECT_FALSE(prepara(kComum));
  ASSERT_EQ(shell.opened.size(), 1);
  EXPECT_EQ(shell.opened[0], app(QStringLiteral("VOKe_Instalacao.exe")));
  EXPECT_TRUE(fLogin->AplicacaoTerminada);
}

TEST_F(EndpointTest, InstallerWithAnotherDigestIsDeleted) {
  escreveImplantacao(QString(64, u'0'));
  fLogin->VersaoPrograma = QStringLiteral("2.1.0.5");
  dialogs.yes(QStringLiteral("Deseja baixar a instalação mais recente?"));
  EXPECT_FALSE(prepara(kComum));
  EXPECT_TRUE(shell.opened.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(app(QStringLiteral("VOKe_Instalacao.exe"))));
  EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("O arquivo de instalação baixado não confere")));
}

TEST_F(EndpointTest, FailedInstallerDownloadLeavesTheLoginWaiting) {
  QFile::remove(QDir(tmp.path()).filePath(QStringLiteral("files/VOKe_Instalacao.exe")));
  fLogin->VersaoPrograma = QStringLiteral("2.1.0.5");
  dialogs.yes();
  EXPECT_FALSE(prepara(kComum));
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Não foi possível executar o download!\nFavor tentar mais tarde."));
  EXPECT_EQ(fLogin->stMensagens->text(), QStringLiteral("Para prosseguir clique em <Confirmar>"));
  EXPECT_FALSE(QFileInfo::exists(app(QStringLiteral("VOKe_Instalacao.exe"))));
  EXPECT_FALSE(fLogin->AplicacaoTerminada);
}

TEST_F(EndpointTest, UnreachableServerEndsWithTheAccessError) {
  server.reset(); // nobody listens any more
  dialogs.onUnexpected = [](const QString &) {};
  EXPECT_FALSE(prepara(kComum));
  const QStringList textos = dialogs.texts();
  EXPECT_EQ(
      textos.filter(QRegularExpression(QStringLiteral("^Erro ao recuperar a hora no servidor:\n\n\\(.+\\)$"))).size(),
      3);
  EXPECT_EQ(textos.last(), QStringLiteral("Erro de acesso ao servidor de dados!\n\nTente novo acesso mais tarde\npara "
                                          "testar a liberação deste serviço!"));
  EXPECT_FALSE(DataHoraServidor.isValid());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(EndpointTest, SequenceRowsOfNextYearInDecemberOrOutsideProduction) {
  fLogin->labIdentificador->setText(kComum);
  fLogin->rgConexoes->setItemIndex(0);
  fLogin->spc.setURL(fLogin->UrlDoAmbiente(0));

  DataHoraServidor = QDateTime(QDate(2025, 11, 15), QTime(10, 0));
  fLogin->AtualizaSequencia(QStringLiteral("2026"));
  EXPECT_EQ(linhasSequencia(Ambiente::Producao, 2026), 0);

  DataHoraServidor = QDateTime(QDate(2025, 12, 15), QTime(10, 0));
  fLogin->AtualizaSequencia(QStringLiteral("2026"));
  fLogin->AtualizaSequencia(QStringLiteral("2026"));
  const DataPacket p = server->engine(Ambiente::Producao)
                           ->query(QStringLiteral("SELECT TP_SEQUENCIA, VL_SEQUENCIA FROM VAZORO.TBSEQUENCIA "
                                                  "WHERE NR_ANO=2026 ORDER BY TP_SEQUENCIA"));
  ASSERT_EQ(p.rows.size(), 2);
  EXPECT_EQ(p.rows[0][0].toString(), QStringLiteral("E"));
  EXPECT_EQ(p.rows[1][0].toString(), QStringLiteral("P"));
  EXPECT_EQ(p.rows[0][1].toInt(), 0);
  EXPECT_FALSE(fLogin->spc.Connected());

  // Development keeps them whatever the month.
  fLogin->rgConexoes->setItemIndex(2);
  fLogin->spc.setURL(fLogin->UrlDoAmbiente(2));
  DataHoraServidor = QDateTime(QDate(2025, 11, 15), QTime(10, 0));
  fLogin->AtualizaSequencia(QStringLiteral("2026"));
  EXPECT_EQ(linhasSequencia(Ambiente::Desenvolvimento, 2026), 2);

  // The year is a number or nothing is sent.
  EXPECT_THROW(fLogin->AtualizaSequencia(QStringLiteral("2026 OR 1=1")), std::exception);
}

TEST_F(EndpointTest, BlankFormsAreFetchedOnlyWhenMissing) {
  const QDir files(QDir(tmp.path()).filePath(QStringLiteral("files")));
  for (const QString &nome : FormulariosDoLogin())
    grava(app(nome), "BM velho");
  log.clear();
  fLogin->BaixaFormularios();
  EXPECT_TRUE(log.filter(QStringLiteral("Formulario_")).isEmpty());
  EXPECT_TRUE(dialogs.shown().isEmpty());

  // Two missing here; the server has one of them.
  QFile::remove(app(QStringLiteral("Formulario_0607132.bmp")));
  QFile::remove(app(QStringLiteral("Formulario_0607115.bmp")));
  grava(files.filePath(QStringLiteral("Formulario_0607115.bmp")), "BM novo");
  fLogin->BaixaFormularios();
  ASSERT_EQ(dialogs.shown().size(), 1);
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Falha ao atualizar o arquivo: Formulario_0607132.bmp"));
  EXPECT_FALSE(QFileInfo::exists(app(QStringLiteral("Formulario_0607132.bmp"))));
  QFile novo(app(QStringLiteral("Formulario_0607115.bmp")));
  ASSERT_TRUE(novo.open(QIODevice::ReadOnly));
  EXPECT_EQ(novo.readAll(), QByteArray("BM novo"));
  EXPECT_EQ(fLogin->stMensagens->background(), QColor(255, 255, 0));
}

TEST_F(EndpointTest, DownloadKeepsTheOldFileOnFailureAndRefusesPaths) {
  grava(app(QStringLiteral("Tabela_CNIEE.bin")), "antigo");
  EXPECT_FALSE(fLogin->BaixeArquivo(QStringLiteral("Tabela_CNIEE.bin")));
  QFile f(app(QStringLiteral("Tabela_CNIEE.bin")));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("antigo"));
  log.clear();
  EXPECT_FALSE(fLogin->BaixeArquivo(QStringLiteral("../deployment.ini")));
  EXPECT_FALSE(fLogin->BaixeArquivo(QStringLiteral("sub/x.txt")));
  EXPECT_TRUE(log.isEmpty());
  EXPECT_TRUE(fLogin->DownloadProgress->isHidden());
}

TEST_F(EndpointTest, UnhandledExceptionShowsOnlyTheFixedText) {
  fLogin->labIdentificador->setFocus();
  QCoreApplication::processEvents();
  deliverGuarded([]() -> bool { throw ServerError(QStringLiteral("Falha em http://10.9.8.7/segredo")); });
  ASSERT_EQ(dialogs.shown().size(), 1);
  const QStringList linhas = dialogs.lastText().split(u'\n');
  const QStringList esperado{QStringLiteral("Erro de conexão!"),
                             QStringLiteral("Tente novamente. Se persistir o problema contate suporte@teste.example"),
                             QString(),
                             QStringLiteral("Form: fLogin"),
                             QStringLiteral("Controle: labIdentificador"),
                             QStringLiteral("Versão: ") + VersaoDoExecutavel(),
                             QString(),
                             QStringLiteral("Data: 14/12/2026 09:30:05")};
  EXPECT_EQ(linhas, esperado);
  EXPECT_EQ(dialogs.shown()[0].icon, MsgIcon::Error);
  EXPECT_FALSE(dialogs.lastText().contains(QStringLiteral("10.9.8.7")));

  // A silent abort says nothing.
  deliverGuarded([]() -> bool { Abort(); });
  EXPECT_EQ(dialogs.shown().size(), 1);
}

// Right after a file dialog closes no window may have the focus yet, or a
// nameless box stands in front: the lines still name the form at work and
// its control.
TEST_F(EndpointTest, FixedTextNamesTheFormAtWorkWithNoActiveWindow) {
  QDialog form;
  form.setObjectName(QStringLiteral("fTeste"));
  auto *botao = new QPushButton(QStringLiteral("Localizar"), &form);
  botao->setObjectName(QStringLiteral("BitBtn2"));
  form.setWindowModality(Qt::ApplicationModal);
  form.show();
  QApplication::setActiveWindow(&form);
  botao->setFocus();
  QCoreApplication::processEvents();
  const auto linhas = [] {
    const QStringList l = TextoTrataExcecoes().split(u'\n');
    return QStringList{l.value(3), l.value(4)};
  };
  const QStringList esperado{QStringLiteral("Form: fTeste"), QStringLiteral("Controle: BitBtn2")};
  EXPECT_EQ(linhas(), esperado);
  QApplication::setActiveWindow(nullptr);
  EXPECT_EQ(linhas(), esperado);
  QDialog caixa(&form);
  caixa.setWindowModality(Qt::ApplicationModal);
  caixa.show();
  QApplication::setActiveWindow(&caixa);
  EXPECT_EQ(linhas(), esperado);
}

// Only a request to the server that failed is said as a connection error; a
// failure of the program's own (a field that is not there, a logic error) is
// said as the program's, its detail in the log only; what the program found
// wrong goes below the lines.
TEST_F(EndpointTest, WhatTheProgramFoundWrongGoesBelowTheFixedText) {
  fLogin->labIdentificador->setFocus();
  QCoreApplication::processEvents();
  const QString linhas = QStringLiteral("\nTente novamente. Se persistir o problema contate "
                                        "suporte@teste.example\n\nForm: fLogin\nControle: labIdentificador\nVersão: ") +
                         VersaoDoExecutavel() + QStringLiteral("\n\nData: 14/12/2026 09:30:05");
  const QString conexao = QStringLiteral("Erro de conexão!") + linhas;
  const QString interno = QStringLiteral("Erro interno do aplicativo!") + linhas;
  const QString fixo = QStringLiteral("Não foi possível concluir a operação!") + linhas;
  const QString antes = dm->spc()->URL();
  const QString url = QStringLiteral("http://10.9.8.7:8080/soap");
  dm->spc()->setURL(url);
  const struct {
    std::function<void()> lanca;
    QString esperado;
  } casos[] = {
      {[] { throw ERotinaErro(QStringLiteral("Não foi possível criar o arquivo /app/x.zib: Is a directory")); },
       fixo + QStringLiteral("\n\nCausa: Não foi possível criar o arquivo /app/x.zib: Is a directory")},
      {[] { throw ERotinaErro(QStringLiteral("Nenhuma linha atualizada na tabela VAZORO.TBVOK_MONITOR\n")); },
       fixo + QStringLiteral("\n\nCausa: Nenhuma linha atualizada na tabela VAZORO.TBVOK_MONITOR")},
      // The server's address never shows, not even in a text of the program's.
      {[url] { throw ERotinaErro(QStringLiteral("Falha em ") + url); },
       fixo + QStringLiteral("\n\nCausa: Falha em <->")},
      // The program's own faults: never a connection error, their text unshown.
      {[] { throw std::runtime_error("segredo interno"); }, interno},
      {[] { throw EDatabaseError(QStringLiteral("Field 'X' not found")); }, interno},
      {[] { throw std::logic_error("estado impossível"); }, interno},
      // A request that failed, or the server's refusal: the connection text.
      {[] { throw ServerError(QStringLiteral("Connection refused (http://10.9.8.7:8080/soap)")); }, conexao},
      {[] { throw ServerError(QStringLiteral("ORA-00942: table or view does not exist")); }, conexao},
  };
  for (const auto &c : casos) {
    dialogs.clearShown();
    deliverGuarded([&c]() -> bool {
      c.lanca();
      return true;
    });
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.lastText(), c.esperado);
    EXPECT_EQ(dialogs.shown()[0].icon, MsgIcon::Error);
  }
  dm->spc()->setURL(antes);
}

TEST_F(EndpointTest, ShowingRestoresTheLastIdentifierAndClosingSavesTheProfile) {
  fLogin->RadioPerfil->setItemIndex(3);
  fLogin->close();
  EXPECT_TRUE(fLogin->AplicacaoTerminada);
  EXPECT_EQ(ConfigIni, nullptr);
  delete dm;
  dm = nullptr;
  delete fLogin;
  fLogin = nullptr;

  IniFile ini(app(QStringLiteral("CONFIG.INI")));
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("PARAMETROS"), QStringLiteral("PosPerfil"), -1), 3);
  ini.WriteString(QStringLiteral("PARAMETROS"), QStringLiteral("Identificador"), kDesignado);
  ExclusaoSemConfirmacao = true;
  criaJanela();
  EXPECT_EQ(fLogin->RadioPerfil->ItemIndex(), 3);
  EXPECT_EQ(fLogin->labIdentificador->text(), kDesignado);
  EXPECT_EQ(fLogin->windowTitle(), QStringLiteral("VOKe - Login - v") + VersaoDoExecutavel());
  EXPECT_FALSE(ExclusaoSemConfirmacao);
  EXPECT_EQ(CorLaranja, QColor(255, 140, 0));
  EXPECT_EQ(CorArdosia, QColor(111, 119, 123));
}

TEST_F(EndpointTest, PendingAuthorisationsAreLoadedWhenTheFileExists) {
  EXPECT_TRUE(fLogin->cdsContingencia_01->Active());
  EXPECT_EQ(fLogin->cdsContingencia_01->RecordCount(), 0);
  fLogin->cdsContingencia_01->Append();
  fLogin->cdsContingencia_01->FieldByName(QStringLiteral("ID_ATESTADO"))->setAsInteger(77);
  fLogin->cdsContingencia_01->FieldByName(QStringLiteral("MM_SCRIPT"))->setAsString(QStringLiteral("INSERT ..."));
  fLogin->cdsContingencia_01->Post();
  fLogin->cdsContingencia_01->SaveToFile(app(QStringLiteral("LOGAUTOR_01.bin")));
  delete dm;
  dm = nullptr;
  delete fLogin;
  fLogin = nullptr;

  criaJanela();
  ASSERT_EQ(fLogin->cdsContingencia_01->RecordCount(), 1);
  EXPECT_EQ(fLogin->cdsContingencia_01->FieldByName(QStringLiteral("ID_ATESTADO"))->AsInteger(), 77);
}

TEST_F(EndpointTest, LoginWindowHasItsNamedComponents) {
  EXPECT_EQ(fLogin->size(), QSize(674, 372));
  for (const char *nome :
       {"labIdentificador", "labSenha", "labNovaSenha", "labConfirma", "stMensagens", "btConfirmar", "btFinalizar",
        "rgConexoes", "rgSubTipoPerfil", "Panel3", "RadioPerfil", "stCapsLock", "DownloadProgress"})
    EXPECT_NE(fLogin->findChild<QWidget *>(QString::fromLatin1(nome)), nullptr) << nome;
  EXPECT_TRUE(fLogin->labIdentificador->isVisible());
  EXPECT_FALSE(fLogin->labSenha->isVisible());
  EXPECT_FALSE(fLogin->rgConexoes->isVisible());
  EXPECT_EQ(fLogin->RadioPerfil->Items().size(), 6);
  EXPECT_EQ(fLogin->RadioPerfil->ItemText(4), QStringLiteral("Fabricante Lacre"));
  // A picture of the window for whoever asks for one.
  const QString pasta = qEnvironmentVariable("VOKE_SCREENSHOT_DIR");
  if (!pasta.isEmpty()) {
    fLogin->rgConexoes->show();
    fLogin->labSenha->show();
    EXPECT_TRUE(fLogin->grab().save(QDir(pasta).filePath(QStringLiteral("login.png"))));
  }
}

TEST_F(EndpointTest, UnreadablePendingAuthorisationsAreKeptAside) {
  delete dm;
  dm = nullptr;
  delete fLogin;
  fLogin = nullptr;
  grava(app(QStringLiteral("LOGAUTOR_01.bin")), "isto nao e um arquivo de dados");
  criaJanela();
  EXPECT_TRUE(fLogin->cdsContingencia_01->Active());
  EXPECT_EQ(fLogin->cdsContingencia_01->RecordCount(), 0);
  EXPECT_FALSE(QFileInfo::exists(app(QStringLiteral("LOGAUTOR_01.bin"))));
  QFile guardado(app(QStringLiteral("LOGAUTOR_01.bin.ilegivel")));
  ASSERT_TRUE(guardado.open(QIODevice::ReadOnly));
  EXPECT_EQ(guardado.readAll(), QByteArray("isto nao e um arquivo de dados"));
  ASSERT_EQ(dialogs.shown().size(), 1);
  EXPECT_TRUE(
      dialogs.lastText().startsWith(QStringLiteral("Arquivo de autorizações pendentes de envio não pôde ser lido")));
}

TEST(PastaAplicativoTest, ExecutableFolderWhenWritableElsePerUserData) {
  QTemporaryDir d;
  EXPECT_EQ(ResolvePastaAplicativo(d.path()), QDir(d.path()).absolutePath() + u'/');
  const QString outra = ResolvePastaAplicativo(d.filePath(QStringLiteral("nao/existe")));
  EXPECT_NE(outra, QDir(d.path()).absolutePath() + u'/');
  EXPECT_TRUE(outra.endsWith(u'/'));
  EXPECT_TRUE(QFileInfo(outra).isDir());
  EXPECT_TRUE(QDir(d.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

} // namespace
