// The demo database's users: the files the demo loads after the schema give
// every profile a user whose password, under the demo installation's key, is
// the one the README lists, in the state the README says.
#include "login_fixture.h"

#include "core/uFunString.h"
#include "platform/settings/DeploymentSettings.h"
#include "support/TestDb.h"

#include "core/uControles.h"
#include "core/uDataModulo.h"
#include "core/uDefineInterventora.h"
#include "core/uLogin.h"
#include "core/uLoginState.h"
#include "core/uPrincipal.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/net/ConnectionState.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/SystemServices.h"
#include "soap/SoapServer.h"
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// As scripts/demo.sh sends a demo file: comment lines out, the final ";" off.
QString ComandoDoArquivo(const QString &caminho) {
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly))
    return QString();
  QStringList linhas;
  for (const QString &l : QString::fromUtf8(f.readAll()).split(u'\n'))
    if (!l.startsWith(QStringLiteral("--")))
      linhas << l;
  return linhas.join(u'\n').trimmed().remove(QRegularExpression(QStringLiteral(";\\s*$")));
}

struct UsuarioDemo {
  const char *tabela;
  const char *chave;
  const char *identificador;
  const char *extra; // a further condition, or ""
  const char *senha;
  const char *estado;
  int diasDeValidade; // from the server's day
};

} // namespace

TEST(DemoUsuarios, SenhasDoReadmeDecifradasComAChaveDaDemonstracao) {
  TestDb db(true, QStringLiteral("2026-12-14 10:00:00"));
  const QDir demo(sourcePath(QStringLiteral("appserver/demo")));
  for (const QString &nome :
       demo.entryList({QStringLiteral("96*.sql"), QStringLiteral("97*.sql")}, QDir::Files, QDir::Name))
    ASSERT_NO_THROW(db.engine().execute(ComandoDoArquivo(demo.filePath(nome)))) << nome.toStdString();

  DeploymentSettings implantacao;
  QString erro;
  ASSERT_TRUE(implantacao.load(sourcePath(QStringLiteral("config/demo/deployment.ini")), &erro)) << erro.toStdString();
  const QString chaveAnterior = ChaveCriptografia();
  DefineChaveCriptografia(implantacao.cipherKey());

  const UsuarioDemo usuarios[] = {
      {"TBEMPRESA_INTERVENTORA", "CD_IE", "1002003004154", "", "Assistec2025", "N", 365},
      {"TBEMPRESA_INTERVENTORA", "CD_IE", "1002003004235", "", "rta537KMW", "S", 365},
      {"TBTECNICO_INTERVENTOR", "CD_CPF", "12345678909", "CD_TCR_INTERVENTORA='000018'", "Tecnico2025", "N", 365},
      {"TBTECNICO_INTERVENTOR", "CD_CPF", "12345678909", "CD_TCR_INTERVENTORA='000026'", "Tecnico2025", "N", 365},
      {"TBTECNICO_INTERVENTOR", "CD_CPF", "98765432100", "", "Anapaula25", "N", 15},
      {"TBTECNICO_INTERVENTOR", "CD_CPF", "11122233396", "", "Roberto2024", "N", -10},
      {"TBVOK_USUARIOS_QAL", "CD_NIRT", "12345674", "", "Kovan2025", "N", -30},
      {"TBVOK_USUARIOS_QAL", "CD_NIRT", "76543214", "", "Lucia2025", "N", 200},
      {"TBVOK_USUARIOS_QAL", "CD_NIRT", "13579131", "", "Antonio2025", "N", 200},
      {"TBVOK_USUARIOS_QAL", "CD_NIRT", "24680241", "", "Vurn2025", "N", 200},
      {"TBVOK_USUARIOS_QAL", "CD_NIRT", "36925816", "", "Tovra2025", "N", 200},
      {"TBVOK_USUARIOS_QAL", "CD_NIRT", "48261598", "", "Zjardim25", "N", 200},
      {"TBVOK_USUARIOS_QAL", "CD_NIRT", "58201468", "", "Rogerio2025", "N", 200},
      {"TBVOK_USUARIOS_QAL", "CD_NIRT", "10293843", "", "Marcia2025", "N", -5},
      {"TBVOK_USUARIOS_QAL", "CD_NIRT", "82641093", "", "kfp374RTW", "S", 90},
      {"TBVOK_FABRICANTE", "CD_CNPJ", "12345678000195", "", "Fiscaltec25", "N", 300},
      {"TBVOK_FABRICANTE", "CD_CNPJ", "23456789000195", "", "Printax2025", "N", 300},
      {"TBEMPRESA_DESENVOLVEDORA", "CD_CNPJ", "23456789000195", "", "Printax2025", "N", 300},
      {"TBVOK_FABRICANTE_LACRE", "CD_CNPJ", "34567890000130", "", "Lacres2025", "N", 300},
      {"TBEMPRESA_DESENVOLVEDORA", "CD_CNPJ", "56789012000100", "", "Softcaixa25", "N", 300},
  };
  for (const UsuarioDemo &u : usuarios) {
    QString sql =
        QStringLiteral("SELECT SN_ACESSO, FL_ACESSO_INICIAL, TRUNC(DT_ACESSO_VALIDADE) - TRUNC(SYSDATE) AS DIAS "
                       "FROM VAZORO.%1 WHERE %2='%3'")
            .arg(QString::fromLatin1(u.tabela), QString::fromLatin1(u.chave), QString::fromLatin1(u.identificador));
    if (*u.extra)
      sql += QStringLiteral(" AND ") + QString::fromLatin1(u.extra);
    const DataPacket p = db.engine().query(sql);
    ASSERT_EQ(p.rows.size(), 1) << u.identificador;
    EXPECT_EQ(CriptografaTexto(QStringLiteral("D"), p.rows[0][0].toString()), QString::fromLatin1(u.senha))
        << u.identificador;
    EXPECT_EQ(p.rows[0][1].toString(), QString::fromLatin1(u.estado)) << u.identificador;
    EXPECT_EQ(p.rows[0][2].toInt(), u.diasDeValidade) << u.identificador;
  }
  // The technician whose only link ended keeps no password.
  const DataPacket carla = db.engine().query(
      QStringLiteral("SELECT FL_ACESSO_INICIAL, DT_FIM FROM VAZORO.TBTECNICO_INTERVENTOR WHERE CD_CPF='44455566619'"));
  ASSERT_EQ(carla.rows.size(), 1);
  EXPECT_FALSE(carla.rows[0][1].isNull());
  DefineChaveCriptografia(chaveAnterior);
}

// --- the README's users logging in to the demo database -----------------------------------

namespace {

struct Tentativa {
  const char *identificador;
  const char *senha;
  int sub;              // item of "Caracterização do perfil", -1 none
  int empresa;          // row chosen in the company window, -1 none shown
  const char *letras;   // menu letters of the main window; "" refused
  const char *mensagem; // a box that must have been shown, or ""
};

} // namespace

TEST(DemoUsuarios, CadaUsuarioDoReadmeEntraOuERecusado) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  QDir d(tmp.path());
  d.mkpath(QStringLiteral("files"));
  d.mkpath(QStringLiteral("app"));
  const QDir demo(sourcePath(QStringLiteral("appserver/demo")));
  for (int i = 0; i < 3; ++i) {
    const QString banco = d.filePath(SoapServer::databaseFileName(Ambiente(i)));
    Engine::createDatabase(banco, sourcePath(QStringLiteral("appserver/schema")));
    Engine e;
    e.open(banco);
    for (const QString &nome :
         demo.entryList({QStringLiteral("96*.sql"), QStringLiteral("97*.sql")}, QDir::Files, QDir::Name))
      e.execute(ComandoDoArquivo(demo.filePath(nome)));
    e.execute(QStringLiteral("UPDATE VAZORO.TBVOK_MONITOR SET CD_MODO_OPERACAO=1, DS_VERSAO='3.0.1.0'"));
  }
  QFile(d.filePath(QStringLiteral("files/treinamento_vok.txt"))).open(QIODevice::WriteOnly);
  SoapServerConfig cfg;
  cfg.dataDir = tmp.path();
  cfg.filesDir = d.filePath(QStringLiteral("files"));
  SoapServer server(cfg);
  const quint16 port = server.listen(QHostAddress::LocalHost, 0);
  ASSERT_NE(port, 0);

  // The demo installation's settings, on this server's port.
  QFile origem(sourcePath(QStringLiteral("config/demo/deployment.ini")));
  ASSERT_TRUE(origem.open(QIODevice::ReadOnly));
  QString ini = QString::fromUtf8(origem.readAll());
  ini.replace(QRegularExpression(QStringLiteral("(?m)^port=.*$")), QStringLiteral("port=%1").arg(port));
  QFile destino(d.filePath(QStringLiteral("deployment.ini")));
  ASSERT_TRUE(destino.open(QIODevice::WriteOnly));
  destino.write(ini.toUtf8());
  destino.close();
  DeploymentSettings implantacao;
  QString erro;
  ASSERT_TRUE(implantacao.load(destino.fileName(), &erro)) << erro.toStdString();
  DeploymentSettings::setInstance(&implantacao);
  ScriptedDialogs dialogs;
  dialogs.onUnexpected = [](const QString &) {};
  RecordingShell shell;
  Shell::setInstance(&shell);
  FixedConnectionState conectado(ConnectionState::Connected);
  ConnectionState::setInstance(&conectado);
  PastaAplicativo = d.filePath(QStringLiteral("app")) + u'/';
  for (const QString &nome : FormulariosDoLogin())
    QFile(PastaAplicativo + nome).open(QIODevice::WriteOnly);
  UsuarioLogado = TUsuarioLogado();

  fLogin = new TfLogin;
  dm = new Tdm(&fLogin->spc);
  fPrincipal = new TfPrincipal;
  // Screenshots of each login when asked for (VOKE_CAPTURAS=folder).
  const QString capturas = qEnvironmentVariable("VOKE_CAPTURAS");
  QStringList letras;
  fLogin->MostraTelaPrincipal = [&] {
    letras.clear();
    for (QAction *a : fPrincipal->PopupOpcoes->actions())
      if (a->isVisible() && !a->isSeparator())
        letras << a->objectName().mid(4);
    if (!capturas.isEmpty()) {
      fPrincipal->show();
      QCoreApplication::processEvents();
      fPrincipal->grab().save(
          QDir(capturas).filePath(UsuarioLogado.IdentificadorAcesso.str() + QStringLiteral(".png")));
      fPrincipal->hide();
    }
    TentativasDeLogin = 0;
  };
  fLogin->show();
  QApplication::setActiveWindow(fLogin);
  QCoreApplication::processEvents();

  const Tentativa tentativas[] = {
      {"1002003004154", "Assistec2025", -1, -1, "A C G H I J K", ""},
      {"1002003004235", "rta537KMW", -1, -1, "", "Clique <OK> e informe a nova senha"},
      {"12345678909", "Tecnico2025", -1, 1, "B G H", ""},
      {"98765432100", "Anapaula25", -1, -1, "B G H", "Senha de acesso vence em 15 dias!"},
      {"11122233396", "Roberto2024", -1, -1, "", "Senha de acesso vencida!\n"},
      {"44455566619", "", -1, -1, "", "sem empresa interventora ativamente credenciada"},
      {"12345674", "Kovan2025", -1, -1, "L", ""},
      {"76543214", "Lucia2025", -1, -1, "L", ""},
      {"24680241", "Vurn2025", -1, -1, "L", ""},
      {"58201468", "Rogerio2025", -1, -1, "L", ""},
      {"10293843", "Marcia2025", -1, -1, "", "Senha de acesso vencida!\n"},
      {"82641093", "kfp374RTW", -1, -1, "", "Clique <OK> e informe a nova senha"},
      {"13579131", "Antonio2025", -1, -1, "", "A definição atual do seu perfil não permite prosseguir nesta sessão!"},
      {"12345678000195", "Fiscaltec25", -1, -1, "D", ""},
      {"23456789000195", "Printax2025", 0, -1, "D", "Clique OK e indique com qual perfil"},
      {"23456789000195", "Printax2025", 2, -1, "F", ""},
      {"34567890000130", "Lacres2025", -1, -1, "E", ""},
      {"56789012000100", "Softcaixa25", -1, -1, "F", ""},
  };
  for (const Tentativa &t : tentativas) {
    const QString id = QString::fromLatin1(t.identificador);
    dialogs.clearShown();
    letras.clear();
    TentativasDeLogin = 0;
    QApplication::setActiveWindow(fLogin);
    fLogin->labIdentificador->setFocus();
    fLogin->labIdentificador->setText(id);
    if (UsuariosPrivilegiados.contains(id))
      fLogin->rgConexoes->setItemIndex(0);
    if (t.empresa >= 0) {
      auto *timer = new QTimer;
      QObject::connect(timer, &QTimer::timeout, [timer, &t, &dialogs] {
        if (!fDefineInterventora || !fDefineInterventora->isVisible())
          return;
        timer->stop();
        timer->deleteLater();
        fDefineInterventora->dsEmpresas->dataSet()->setRecNo(t.empresa + 1);
        const QString pasta = qEnvironmentVariable("VOKE_CAPTURAS");
        if (!pasta.isEmpty())
          fDefineInterventora->grab().save(QDir(pasta).filePath(QStringLiteral("escolha_empresa.png")));
        dialogs.yes(QStringLiteral("Confirma"));
        fDefineInterventora->btOK->setEnabled(true);
        fDefineInterventora->btOK->click();
        if (fDefineInterventora->isVisible())
          fDefineInterventora->done(QDialog::Rejected);
      });
      timer->start(10);
    }
    fLogin->btConfirmar->click();
    if (!capturas.isEmpty())
      fLogin->grab().save(QDir(capturas).filePath(QStringLiteral("login_") + id + QStringLiteral("_1.png")));
    if (t.sub >= 0) {
      fLogin->rgSubTipoPerfil->setItemIndex(t.sub);
      fLogin->btConfirmar->click();
    }
    if (!fLogin->labSenha->isHidden()) {
      fLogin->labSenha->setText(QString::fromLatin1(t.senha));
      fLogin->btConfirmar->click();
    }
    EXPECT_EQ(letras.join(u' ').toStdString(), t.letras)
        << t.identificador << " " << dialogs.texts().join(u'|').toStdString();
    if (*t.mensagem) {
      EXPECT_TRUE(dialogs.wasShown(QString::fromUtf8(t.mensagem)))
          << t.identificador << " " << dialogs.texts().join(u'|').toStdString();
    }
    if (!capturas.isEmpty())
      fLogin->grab().save(QDir(capturas).filePath(QStringLiteral("login_") + id + QStringLiteral("_fim.png")));
    fLogin->rgSubTipoPerfil->setItemIndex(-1);
  }

  delete fPrincipal;
  fPrincipal = nullptr;
  delete fDefineInterventora;
  liberaJanelaDeLogin();
  Shell::setInstance(nullptr);
  ConnectionState::setInstance(nullptr);
}
