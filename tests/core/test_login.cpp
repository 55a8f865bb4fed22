// The login sequence against an application server on 127.0.0.1: the
// identifier checks, the CNPJ profile probe, the technician's company, the
// password rule, the initial-password replacement, the expiry rules, the
// department block, the user's data and the main window's showing.
#include "login_fixture.h"

#include "core/uControles.h"
#include "core/uDataModulo.h"
#include "core/uDefineInterventora.h"
#include "core/uFunString.h"
#include "core/uLogin.h"
#include "core/uLoginSenha.h"
#include "core/uLoginState.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/net/ConnectionState.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/StatusLine.h"
#include "platform/ui/SystemServices.h"
#include "soap/SoapServer.h"
#include "support/EventosDoSistema.h"
#include "support/FiltrosDaAplicacao.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

// 94 printable characters, as an installation's key must be.
const QString kChave =
    QStringLiteral("K7wQz0pLm3VbnXc2Rt5Hy9Jd4Fg6Ws1Ea8Uo7Ii6Pp5Aa4Ss3Dd2Ff1Gg0Hh9Jj8Kk7Ll6Zz5Xx4Cc3Vv2Bb1Nn0Mm9Qq8");
const QString kEmail = QStringLiteral("suporte@teste.example");

// What the main window would have seen when it was shown.
struct Entrada {
  TUsuarioLogado usuario;
  QString titulo;
};

class LoginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    QDir d(tmp.path());
    criaPastaDoServidor(d);
    QFile lista(d.filePath(QStringLiteral("files/treinamento_vok.txt")));
    ASSERT_TRUE(lista.open(QIODevice::WriteOnly));
    lista.close();
    SoapServerConfig cfg;
    cfg.dataDir = tmp.path();
    cfg.filesDir = d.filePath(QStringLiteral("files"));
    cfg.clock[0] = QStringLiteral("2025-03-14 10:15:00");
    server = std::make_unique<SoapServer>(cfg);
    port = server->listen(QHostAddress::LocalHost, 0);
    ASSERT_NE(port, 0);
    sql(QStringLiteral("UPDATE VAZORO.TBVOK_MONITOR SET CD_MODO_OPERACAO=1, DS_VERSAO='3.0.1.0'"));

    const QString ini = d.filePath(QStringLiteral("deployment.ini"));
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(
        QStringLiteral("[servidor]\nscheme=http\nhost=127.0.0.1\nport=%1\n[web]\nscheme=http\nhost=127.0.0.1\nport=%1\n"
                       "[seguranca]\nchave_cifra=%2\n[contas]\ndesignados=12345674\n[suporte]\nemail=%3\n"
                       "[instalador]\nnome=VOKe_Instalacao.exe\nsha256=\n")
            .arg(port)
            .arg(kChave, kEmail)
            .toUtf8());
    f.close();
    QString erro;
    ASSERT_TRUE(implantacao.load(ini, &erro)) << erro.toStdString();
    DeploymentSettings::setInstance(&implantacao);
    Dialogs::setInstance(&dialogs);
    Shell::setInstance(&shell);
    ConnectionState::setInstance(&conectado);
    PastaAplicativo = d.filePath(QStringLiteral("app")) + u'/';
    // The blank forms are there: no download after the login.
    for (const QString &nome : FormulariosDoLogin()) {
      QFile img(PastaAplicativo + nome);
      ASSERT_TRUE(img.open(QIODevice::WriteOnly));
    }
    UsuarioLogado = TUsuarioLogado();
    DataHoraServidor = QDateTime();
    TentativasDeLogin = 0;

    fLogin = new TfLogin;
    dm = new Tdm(&fLogin->spc);
    fLogin->MostraTelaPrincipal = [this] {
      // The user's row is gone before the session starts.
      EXPECT_FALSE(fLogin->cdsTempo->Active());
      entradas << Entrada{UsuarioLogado, fLogin->property("tituloTelaPrincipal").toString()};
      TentativasDeLogin = 0; // as the main window's activation does
    };
    fLogin->show();
    fLogin->activateWindow();
    QApplication::setActiveWindow(fLogin);
    QCoreApplication::processEvents();
    ASSERT_TRUE(fLogin->isActiveWindow());
  }

  void TearDown() override {
    delete fDefineInterventora;
    liberaJanelaDeLogin();
    Shell::setInstance(nullptr);
    ConnectionState::setInstance(nullptr);
  }

  void sql(const QString &comando) { server->engine(Ambiente::Producao)->execute(comando); }
  QVariant valor(const QString &consulta) {
    const DataPacket p = server->engine(Ambiente::Producao)->query(consulta);
    return p.rows.isEmpty() ? QVariant() : p.rows[0][0];
  }

  // A user row of a table given a password, a state and a validity in days from the server's day.
  void senha(const QString &tabela, const QString &onde, const QString &senha,
             const QString &estado = QStringLiteral("N"), int dias = 200) {
    sql(QStringLiteral("UPDATE VAZORO.%1 SET SN_ACESSO='%2', FL_ACESSO_INICIAL='%3', "
                       "DT_ACESSO_VALIDADE=TO_DATE('14/03/2025 08:00:00','dd/mm/yyyy hh24:mi:ss') + %4 WHERE %5")
            .arg(tabela, CriptografaTexto(QStringLiteral("C"), senha), estado)
            .arg(dias)
            .arg(onde));
  }

  // One press of Confirmar with what is typed.
  void confirma() { fLogin->btConfirmar->click(); }
  // Identifier, then password: the two presses of a login.
  // Each starts a fresh count of attempts, as a new showing of the window would.
  void entra(const QString &identificador, const QString &senhaDigitada) {
    TentativasDeLogin = 0;
    fLogin->labIdentificador->setFocus();
    fLogin->labIdentificador->setText(identificador);
    confirma();
    if (!fLogin->labSenha->isHidden()) {
      fLogin->labSenha->setText(senhaDigitada);
      confirma();
    }
  }

  // Runs `acao` on the company-choice window once it is shown modally (the
  // press runs local event loops for its requests before that).
  static void quandoAbrirEscolha(std::function<void(TfDefineInterventora *)> acao) {
    auto *t = new QTimer;
    QObject::connect(t, &QTimer::timeout, [t, acao] {
      if (fDefineInterventora && fDefineInterventora->isVisible()) {
        t->stop();
        t->deleteLater();
        acao(fDefineInterventora);
        if (fDefineInterventora->isVisible())
          fDefineInterventora->done(QDialog::Rejected);
      }
    });
    t->start(10);
  }

  QTemporaryDir tmp;
  std::unique_ptr<SoapServer> server;
  quint16 port = 0;
  DeploymentSettings implantacao;
  ScriptedDialogs dialogs;
  RecordingShell shell;
  FixedConnectionState conectado{ConnectionState::Connected};
  QList<Entrada> entradas;
};

} // namespace

TEST_F(LoginTest, IdentificadorPorTamanhoELimiteDeTentativas) {
  const std::pair<const char *, const char *> casos[] = {
      {"123456789012", "Identificador deve corresponder um tamanho de 8, 13 ou 14 dígitos!"},
      {"1002003004155", "Inscrição da interventora inválida!"},
      {"12345678900", "CPF do interventor inválido!"},
      {"12345675", "NIRT do usuário inválido!"},
      {"12345678000196", "CNPJ inválido!"},
      {"99888777000100", "CNPJ não cadastrado neste sistema!"},
  };
  for (const auto &[identificador, texto] : casos) {
    dialogs.clearShown();
    fLogin->labIdentificador->setText(QString::fromLatin1(identificador));
    confirma();
    EXPECT_EQ(dialogs.texts(), QStringList{QString::fromUtf8(texto)}) << identificador;
    EXPECT_TRUE(fLogin->labSenha->isHidden());
    EXPECT_FALSE(fLogin->spc.Connected());
  }
  EXPECT_FALSE(fLogin->AplicacaoTerminada);
  dialogs.clearShown();
  confirma(); // the seventh press, whatever it would have said
  EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Limite para tentativas de entrada de senha foi alcançado!")});
  EXPECT_TRUE(fLogin->AplicacaoTerminada);
  EXPECT_TRUE(entradas.isEmpty());
}

TEST_F(LoginTest, RotuloDoIdentificadorSegueOTamanho) {
  const std::pair<const char *, const char *> casos[] = {
      {"1002003004154", "Inscrição Estadual"}, {"12345678909", "CPF do Técnico"},
      {"12345674", "NIRT do Servidor"},        {"12345678000195", "CNPJ da Empresa Usuária"},
      {"123", "Informe identificador"},
  };
  for (const auto &[identificador, rotulo] : casos) {
    fLogin->labIdentificador->setText(QString::fromLatin1(identificador));
    EXPECT_EQ(fLogin->labIdentificador->EditLabel()->text(), QString::fromUtf8(rotulo));
  }
  // Only a designated account sees the environment choice, and must use it.
  fLogin->labIdentificador->setText(QStringLiteral("12345674"));
  EXPECT_FALSE(fLogin->rgConexoes->isHidden());
  fLogin->rgConexoes->setItemIndex(-1);
  confirma();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Conexão não definida!"));
  fLogin->labIdentificador->setText(QStringLiteral("76543214"));
  EXPECT_TRUE(fLogin->rgConexoes->isHidden());
}

TEST_F(LoginTest, CnpjEmDoisPerfisEscolheACaracterizacao) {
  // PRINTAX is an ECF manufacturer and a PAF developer.
  sql(QStringLiteral(
      "INSERT INTO VAZORO.TBEMPRESA_DESENVOLVEDORA (CD_TCR, NM_EMPRESA, CD_CNPJ, DS_ENDERECO, DS_BAIRRO, "
      "DS_CIDADE, CD_CEP, DS_EMAIL, ID_SITUACAO) VALUES ('000035', 'PRINTAX TECNOLOGIA LTDA', "
      "'23456789000195', 'R', 'B', 'C', '70310100', 'p@x.example', 1)"));
  senha(QStringLiteral("TBVOK_FABRICANTE"), QStringLiteral("CD_CNPJ='23456789000195'"), QStringLiteral("Fabrica2025"));
  senha(QStringLiteral("TBEMPRESA_DESENVOLVEDORA"), QStringLiteral("CD_CNPJ='23456789000195'"),
        QStringLiteral("Desenvolve25"));
  fLogin->labIdentificador->setText(QStringLiteral("23456789000195"));
  confirma();
  EXPECT_EQ(dialogs.lastText(),
            QStringLiteral("Clique OK e indique com qual perfil de usuário você deseja conectar-se."));
  EXPECT_FALSE(fLogin->rgSubTipoPerfil->isHidden());
  EXPECT_FALSE(fLogin->Panel3->isHidden());
  EXPECT_TRUE(fLogin->labSenha->isHidden());
  // The choice waits for the user: the status line no longer tells of the checks.
  EXPECT_EQ(fLogin->stMensagens->text(), QStringLiteral("Clique em Confirmar ou Cancelar conforme o caso"));

  confirma();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Nenhum item da caixa <Caracterização do perfil> foi selecioando!"));
  fLogin->rgSubTipoPerfil->setItemIndex(1);
  confirma();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("O item selecionado em <Caracterização do perfil> não corresponde a um "
                                               "perfil de usuário cadastrado!"));
  EXPECT_TRUE(fLogin->labSenha->isHidden());

  // The developer's registration has its own password.
  fLogin->rgSubTipoPerfil->setItemIndex(2);
  confirma();
  ASSERT_FALSE(fLogin->labSenha->isHidden());
  fLogin->labSenha->setText(QStringLiteral("Fabrica2025"));
  confirma();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Senha de acesso ao sistema inválida!\n"));
  EXPECT_TRUE(entradas.isEmpty());
  fLogin->labSenha->setText(QStringLiteral("Desenvolve25"));
  confirma();
  ASSERT_EQ(entradas.size(), 1);
  EXPECT_EQ(entradas[0].usuario.CodigoPerfil, 5);
  EXPECT_EQ(entradas[0].usuario.TCRDesenvolvedoraPAF.str(), QStringLiteral("000035"));
  EXPECT_EQ(entradas[0].usuario.DescricaoPerfil.str(), QStringLiteral("Desenvolvedor PAF"));
  EXPECT_EQ(entradas[0].titulo, fLogin->VersaoPrograma + QStringLiteral(": VOKe - Perfil Desenvolvedor PAF - PRINTAX "
                                                                        "TECNOLOGIA LTDA"));
  // Editing the identifier hides the choice again.
  fLogin->labIdentificador->setText(QStringLiteral("12345678000195"));
  EXPECT_TRUE(fLogin->rgSubTipoPerfil->isHidden());
}

TEST_F(LoginTest, TecnicoSemVinculoAtivoNaoChegaASenha) {
  fLogin->labIdentificador->setText(QStringLiteral("44455566619"));
  confirma();
  EXPECT_EQ(dialogs.texts(),
            QStringList{QStringLiteral("Técnico CPF: 44455566619 sem empresa interventora ativamente credenciada")});
  EXPECT_TRUE(fLogin->labSenha->isHidden());
  EXPECT_TRUE(UsuarioLogado.TCRInterventora.isEmpty());
  // Nothing was kept of this press: the sequence stopped before the settings.
  EXPECT_TRUE(ConfigIni->ReadString(QStringLiteral("PARAMETROS"), QStringLiteral("Identificador")).isEmpty());
}

TEST_F(LoginTest, TecnicoDeDuasEmpresasEscolheNaJanela) {
  sql(QStringLiteral(
      "INSERT INTO VAZORO.TBTECNICO_INTERVENTOR (CD_CPF, DS_NOME, CD_DOC_IDENTIDADE, CD_TCR_INTERVENTORA, "
      "DT_INICIO) VALUES ('12345678909', 'JOSE CARLOS PEREIRA', '1234567 SSP/QZ', '000026', "
      "TO_DATE('01/02/2021','dd/mm/yyyy'))"));
  senha(QStringLiteral("TBTECNICO_INTERVENTOR"), QStringLiteral("CD_CPF='12345678909'"), QStringLiteral("Tecnico2025"));
  // The window lists both companies without their passwords; the second is
  // chosen with the keyboard alone, and what the grid shows chosen is what
  // OK takes.
  dialogs.no(QStringLiteral("Confirma ASSISTEC")).yes(QStringLiteral("Confirma CAIXA FORTE"));
  quandoAbrirEscolha([](TfDefineInterventora *j) {
    ClientDataSet *ds = j->dsEmpresas->dataSet();
    EXPECT_EQ(ds->RecordCount(), 2);
    EXPECT_EQ(ds->FindField(QStringLiteral("SN_ACESSO")), nullptr);
    EXPECT_EQ(j->dsEmpresas->columnOf(QStringLiteral("CD_TCR")), -1);
    EXPECT_EQ(ds->RecNo(), 1);
    EXPECT_EQ(j->focusWidget(), j->DBGrid1);
    EXPECT_EQ(j->DBGrid1->currentIndex().row(), 0);
    EXPECT_TRUE(j->btOK->isEnabled());
    const auto tecla = [j](int key) {
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
      QApplication::sendEvent(j->DBGrid1, &press);
    };
    tecla(Qt::Key_Return); // ASSISTEC, answered No: stays open
    EXPECT_TRUE(j->isVisible());
    tecla(Qt::Key_Down);
    EXPECT_EQ(ds->RecNo(), 2);
    EXPECT_EQ(j->DBGrid1->currentIndex().row(), 1);
    tecla(Qt::Key_Return);
    EXPECT_FALSE(j->isVisible());
  });
  fLogin->labIdentificador->setText(QStringLiteral("12345678909"));
  confirma();
  EXPECT_EQ(UsuarioLogado.TCRInterventora.str(), QStringLiteral("000026"));
  EXPECT_EQ(UsuarioLogado.NomeInterventora.str(), QStringLiteral("CAIXA FORTE SERVIÇOS EM ECF LTDA"));
  ASSERT_FALSE(fLogin->labSenha->isHidden());
  EXPECT_EQ(fLogin->focusWidget(), fLogin->labSenha);
  fLogin->labSenha->setText(QStringLiteral("Tecnico2025"));
  confirma();
  ASSERT_EQ(entradas.size(), 1) << dialogs.texts().join(u'|').toStdString();
  EXPECT_EQ(entradas[0].usuario.CodigoPerfil, 1);
  EXPECT_EQ(entradas[0].usuario.InscricaoInterventora.str(), QStringLiteral("1002003004235"));
  EXPECT_TRUE(
      entradas[0].titulo.endsWith(QStringLiteral(" - JOSE CARLOS PEREIRA  Empresa: CAIXA FORTE SERVIÇOS EM ECF LTDA")));
  EXPECT_EQ(dm->cdsTecnicos->RecordCount(), 1);
  EXPECT_GT(dm->cdsAtoHomologatorio->RecordCount(), 0);

  // Cancelling the choice stops the login with its message.
  quandoAbrirEscolha([](TfDefineInterventora *j) { j->done(QDialog::Rejected); });
  dialogs.clearShown();
  fLogin->labIdentificador->setFocus();
  TentativasDeLogin = 0;
  confirma();
  EXPECT_EQ(dialogs.texts(),
            QStringList{QStringLiteral("Empresa interventora não definida para o Técnico CPF: 12345678909")});
  EXPECT_TRUE(fLogin->labSenha->isHidden());

  // Left with Esc on its second row, the window opens again standing on
  // its first row, current and chosen, which Return takes.
  for (int vez = 0; vez < 2; ++vez) {
    int linha = -2, registro = -2, depoisDaSeta = -2;
    bool escolhida = false;
    quandoAbrirEscolha([&, vez](TfDefineInterventora *j) {
      linha = j->DBGrid1->currentIndex().row();
      registro = j->dsEmpresas->dataSet()->RecNo();
      escolhida = j->DBGrid1->selectionModel()->isRowSelected(0, QModelIndex());
      // Keys as the window system hands them over, to the focus.
      const auto tecla = [j](int key) { QTest::keyClick(j->windowHandle(), Qt::Key(key)); };
      tecla(Qt::Key_Down);
      depoisDaSeta = j->dsEmpresas->dataSet()->RecNo();
      if (vez == 0) {
        tecla(Qt::Key_Escape);
      } else {
        tecla(Qt::Key_Up);
        tecla(Qt::Key_Return);
      }
      EXPECT_FALSE(j->isVisible());
    });
    if (vez == 1)
      dialogs.yes(QStringLiteral("Confirma ASSISTEC"));
    fLogin->labIdentificador->setFocus();
    TentativasDeLogin = 0;
    confirma();
    EXPECT_EQ(linha, 0) << vez;
    EXPECT_EQ(registro, 1) << vez;
    EXPECT_TRUE(escolhida) << vez;
    EXPECT_EQ(depoisDaSeta, 2) << vez;
  }
  EXPECT_EQ(UsuarioLogado.TCRInterventora.str(), QStringLiteral("000018"));
  EXPECT_EQ(dialogs.remaining(), 0);
}

TEST_F(LoginTest, SenhaInicialSubstituidaGravaALinhaDoUsuario) {
  senha(QStringLiteral("TBEMPRESA_INTERVENTORA"), QStringLiteral("CD_IE='1002003004235'"), QStringLiteral("rta537KMW"),
        QStringLiteral("S"), -100);
  entra(QStringLiteral("1002003004235"), QStringLiteral("rta537KMx"));
  EXPECT_EQ(dialogs.lastText(),
            QStringLiteral("Senha não confere com a <senha inicial> informada pelo seu administrador\n"));
  fLogin->labSenha->setText(QStringLiteral("rta537KMW"));
  confirma();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Clique <OK> e informe a nova senha"));
  EXPECT_FALSE(fLogin->labNovaSenha->isHidden());
  EXPECT_FALSE(fLogin->labConfirma->isHidden());
  EXPECT_FALSE(fLogin->labSenha->isEnabled());

  const struct {
    const char *nova, *confirmacao, *mensagem;
  } recusas[] = {
      {"curta1A", "curta1A", "Nova Senha Nova Senha: esperado um tamanho entre 8 e 12 caracteres\n"},
      {"Caixa2025", "", "Senha de confirmação Confirmação não informada\n"},
      {"Caixa2025", "Caixa2026", "Nova senha difere da confirmação!\n"},
      {"rta537KMW", "rta537KMW", "Senha nova não deve ser igual à senha inicial!"},
  };
  for (const auto &r : recusas) {
    fLogin->labNovaSenha->setText(QString::fromLatin1(r.nova));
    fLogin->labConfirma->setText(QString::fromLatin1(r.confirmacao));
    TentativasDeLogin = 0;
    confirma();
    EXPECT_EQ(dialogs.lastText().toStdString(), r.mensagem);
  }
  EXPECT_EQ(
      valor(QStringLiteral("SELECT FL_ACESSO_INICIAL FROM VAZORO.TBEMPRESA_INTERVENTORA WHERE CD_IE='1002003004235'")),
      QVariant(QStringLiteral("S")));
  EXPECT_TRUE(entradas.isEmpty());

  fLogin->labNovaSenha->setText(QStringLiteral("Caixa2025"));
  fLogin->labConfirma->setText(QStringLiteral("Caixa2025"));
  TentativasDeLogin = 0;
  confirma();
  ASSERT_EQ(entradas.size(), 1) << dialogs.lastText().toStdString();
  EXPECT_EQ(entradas[0].usuario.TCRInterventora.str(), QStringLiteral("000026"));
  EXPECT_EQ(entradas[0].usuario.NomeInterventora.str(), QStringLiteral("CAIXA FORTE SERVIÇOS EM ECF LTDA..."));
  const DataPacket linha = server->engine(Ambiente::Producao)
                               ->query(QStringLiteral("SELECT FL_ACESSO_INICIAL, SN_ACESSO, DT_ACESSO_VALIDADE FROM "
                                                      "VAZORO.TBEMPRESA_INTERVENTORA WHERE CD_IE='1002003004235'"));
  EXPECT_EQ(linha.rows[0][0].toString(), QStringLiteral("N"));
  EXPECT_EQ(CriptografaTexto(QStringLiteral("D"), linha.rows[0][1].toString()), QStringLiteral("Caixa2025"));
  EXPECT_EQ(linha.rows[0][2].toDateTime(), QDateTime(QDate(2026, 3, 14), QTime(10, 15)));
  // Only that row changed.
  EXPECT_EQ(
      valor(QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBEMPRESA_INTERVENTORA WHERE FL_ACESSO_INICIAL='N'")).toInt(),
      1);
  // Back from the main window the password is gone from the window.
  EXPECT_TRUE(fLogin->labSenha->isHidden());
  EXPECT_TRUE(fLogin->labSenha->text().isEmpty());
  EXPECT_TRUE(fLogin->labNovaSenha->isHidden());

  // The old password no longer logs in; the new one does.
  dialogs.clearShown();
  entra(QStringLiteral("1002003004235"), QStringLiteral("rta537KMW"));
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Senha de acesso ao sistema inválida!\n"));
  entra(QStringLiteral("1002003004235"), QStringLiteral("Caixa2025"));
  EXPECT_EQ(entradas.size(), 2);
}

TEST_F(LoginTest, ValidadeEDepartamento) {
  const QString nirt = QStringLiteral("76543214");
  const QString onde = QStringLiteral("CD_NIRT='76543214'");
  // Validity on the server's day: a warning of 0 days, then the login.
  senha(QStringLiteral("TBVOK_USUARIOS_QAL"), onde, QStringLiteral("Lucia2025"), QStringLiteral("N"), 0);
  entra(nirt, QStringLiteral("Lucia2025"));
  EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Senha de acesso vence em 0 dias!\n\nPara renovação, acesse a "
                                                        "opçao <Senha> na tela principal")});
  ASSERT_EQ(entradas.size(), 1);
  EXPECT_EQ(entradas[0].usuario.Departamento.str(), QStringLiteral("ZK"));
  EXPECT_EQ(dm->cdsInterventoras->RecordCount(), 3);
  // Staff see no company of a former login.
  EXPECT_TRUE(entradas[0].usuario.TCRInterventora.isEmpty());
  EXPECT_EQ(dm->cdsTecnicos->RecordCount(), 0);

  // 39 days still warn; 40 do not.
  for (int dias : {39, 40}) {
    senha(QStringLiteral("TBVOK_USUARIOS_QAL"), onde, QStringLiteral("Lucia2025"), QStringLiteral("N"), dias);
    dialogs.clearShown();
    entra(nirt, QStringLiteral("Lucia2025"));
    EXPECT_EQ(dialogs.shown().size(), dias < 40 ? 1 : 0) << dias;
  }

  // Expired: refused, with the offer of the renewal page.
  senha(QStringLiteral("TBVOK_USUARIOS_QAL"), onde, QStringLiteral("Lucia2025"), QStringLiteral("N"), -1);
  dialogs.clearShown();
  dialogs.yes(QStringLiteral("Deseja acessar as instruções de renovação na página da QAL?"));
  const int antes = int(entradas.size());
  entra(nirt, QStringLiteral("Lucia2025"));
  EXPECT_EQ(dialogs.shown()[0].caption, QStringLiteral("Renovação de senha"));
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Senha de acesso vencida!\n"));
  EXPECT_EQ(int(entradas.size()), antes);
  ASSERT_EQ(shell.opened.size(), 1);
  EXPECT_TRUE(shell.opened[0].endsWith(QStringLiteral("/empresas/sistemas/ecf/instrucoes/renovacao_senha_vok.htm")));

  // KOVAN is not subject to expiry.
  sql(QStringLiteral("UPDATE VAZORO.TBVOK_USUARIOS_QAL SET DS_PERFIL_USUARIO='KOVAN' WHERE ") + onde);
  dialogs.clearShown();
  entra(nirt, QStringLiteral("Lucia2025"));
  EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.lastText().toStdString();
  EXPECT_EQ(int(entradas.size()), antes + 1);

  // A blocked department is refused even with the right password; a code
  // that merely contains the word is not.
  for (const char *departamento : {"BLOQUEADO", "DESLIGADO", "BLOQ"}) {
    senha(QStringLiteral("TBVOK_USUARIOS_QAL"), onde, QStringLiteral("Lucia2025"));
    sql(QStringLiteral("UPDATE VAZORO.TBVOK_USUARIOS_QAL SET DS_PERFIL_USUARIO='%1' WHERE ")
            .arg(QLatin1String(departamento)) +
        onde);
    dialogs.clearShown();
    const int n = int(entradas.size());
    entra(nirt, QStringLiteral("Lucia2025"));
    if (QByteArray(departamento) == "BLOQ") {
      EXPECT_EQ(int(entradas.size()), n + 1);
    } else {
      EXPECT_EQ(dialogs.texts(),
                QStringList{QStringLiteral("Senhor LUCIA HELENA MARQUES,\n\nA definição atual do seu perfil "
                                           "não permite prosseguir nesta sessão!\n\nContate o responsável "
                                           "para mais informações.")})
          << departamento;
      EXPECT_EQ(int(entradas.size()), n);
    }
  }
}

TEST_F(LoginTest, EmpresaCarregaSeusDadosEGuardaOIdentificador) {
  senha(QStringLiteral("TBEMPRESA_INTERVENTORA"), QStringLiteral("CD_IE='1002003004154'"),
        QStringLiteral("Assistec2025"));
  // An undefined state of another company is no reason to refuse this one.
  entra(QStringLiteral("1002003004154"), QStringLiteral("Assistec2025"));
  ASSERT_EQ(entradas.size(), 1) << dialogs.texts().join(u'|').toStdString();
  const TUsuarioLogado &u = entradas[0].usuario;
  EXPECT_EQ(u.CodigoPerfil, 0);
  EXPECT_EQ(u.IdentificadorAcesso.str(), QStringLiteral("1002003004154"));
  EXPECT_EQ(u.TCRInterventora.str(), QStringLiteral("000018"));
  EXPECT_EQ(u.InscricaoInterventora.str(), QStringLiteral("1002003004154"));
  EXPECT_EQ(u.NomeUsuario.str(), QStringLiteral("ASSISTEC AUTOMAÇÃO COMERCIAL LTDA"));
  EXPECT_EQ(u.DescricaoPerfil.str(), QStringLiteral("Interventora"));
  EXPECT_EQ(ArqFormularioAtestado, QStringLiteral("Formulario_060757.bmp"));
  EXPECT_EQ(dm->cdsTecnicos->RecordCount(), 2);
  EXPECT_EQ(ConfigIni->ReadString(QStringLiteral("PARAMETROS"), QStringLiteral("Identificador")),
            QStringLiteral("1002003004154"));
  EXPECT_EQ(ConfigIni->ReadInteger(QStringLiteral("PARAMETROS"), QStringLiteral("PosPerfil"), -1), 0);
  EXPECT_EQ(ConfigIni->ReadString(QStringLiteral("PARAMETROS"), QStringLiteral("DscPerfil_0")),
            QStringLiteral("1002003004154"));
  EXPECT_FALSE(fLogin->spc.Connected());
  EXPECT_FALSE(fLogin->cdsTempo->Active());

  // The password rule comes before the server is asked.
  dialogs.clearShown();
  entra(QStringLiteral("1002003004154"), QStringLiteral("assistec"));
  EXPECT_EQ(dialogs.texts(),
            QStringList{QStringLiteral("Senha deve conter pelo menos um dos dígitos 0123456789\nSenha deve "
                                       "conter pelo menos um dos caracteres ABCDEFGHIJKLMNOPQRSTUVWXYZ\n")});
  // A company whose password was never defined.
  dialogs.clearShown();
  entra(QStringLiteral("1002003004235"), QStringLiteral("Qualquer1"));
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Senha de acesso ao sistema inválida!\n"));
  // A suspended company.
  senha(QStringLiteral("TBEMPRESA_INTERVENTORA"), QStringLiteral("CD_IE='1002003004316'"),
        QStringLiteral("Tecno2025x"));
  dialogs.clearShown();
  entra(QStringLiteral("1002003004316"), QStringLiteral("Tecno2025x"));
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Empresa interventora não se encontra ativamente credenciada!\nMais "
                                               "informações na Administração Fazendária de sua circunscrição."));
  // A staff member whose password was never defined.
  sql(QStringLiteral("UPDATE VAZORO.TBVOK_USUARIOS_QAL SET FL_ACESSO_INICIAL='X' WHERE CD_NIRT='76543214'"));
  dialogs.clearShown();
  entra(QStringLiteral("76543214"), QStringLiteral("Qualquer1"));
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Senha inicial ainda não foi definida para este usuário!\nSolicite "
                                               "orientações com o seu administrador."));
  EXPECT_EQ(entradas.size(), 1);
}

// A login typed in one go, faster than the server answers (15 ms a key): the
// identifier, Return, the password and Return land in order where the focus
// is after each step's work, and the user logs in.
TEST_F(LoginTest, UmLoginDigitadoDeUmaVezEntra) {
  senha(QStringLiteral("TBEMPRESA_INTERVENTORA"), QStringLiteral("CD_IE='1002003004154'"),
        QStringLiteral("Assistec2025"));
  TentativasDeLogin = 0;
  fLogin->labIdentificador->clear();
  fLogin->labIdentificador->setFocus();
  EventosDoSistema::DigitaAos(QStringLiteral("1002003004154\rAssistec2025\r"), 15);
  QElapsedTimer t;
  t.start();
  while (entradas.isEmpty() && t.elapsed() < 10000)
    EventosDoSistema::Espera(20);
  ASSERT_EQ(entradas.size(), 1) << dialogs.texts().join(u'|').toStdString();
  EXPECT_EQ(entradas[0].usuario.IdentificadorAcesso.str(), QStringLiteral("1002003004154"));
  EXPECT_EQ(dialogs.texts(), QStringList());
}

// The login watches the application's keys and clicks (Caps Lock, its
// controls) while it is the window in use: with the main window over it the
// watch is gone, so the session's typing and scrolling never pass through
// it; with the login in use again it is back.
TEST_F(LoginTest, OLoginVigiaAAplicacaoSoEnquantoEstaEmUso) {
  namespace ev = EventosDoSistema;
  senha(QStringLiteral("TBEMPRESA_INTERVENTORA"), QStringLiteral("CD_IE='1002003004154'"),
        QStringLiteral("Assistec2025"));
  EXPECT_EQ(FiltrosDaAplicacaoDe(fLogin).size(), 1);
  int durante = -1;
  fLogin->MostraTelaPrincipal = [&] {
    QWidget principal;
    principal.show();
    ev::AtivaNaFila(&principal);
    ev::Espera(100);
    durante = int(FiltrosDaAplicacaoDe(fLogin).size());
  };
  entra(QStringLiteral("1002003004154"), QStringLiteral("Assistec2025"));
  EXPECT_EQ(durante, 0);
  ev::AtivaNaFila(fLogin);
  ev::Espera(100);
  EXPECT_EQ(FiltrosDaAplicacaoDe(fLogin).size(), 1);
}
