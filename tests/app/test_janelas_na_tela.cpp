// Every window the program makes at start-up, on the demo's screen: it fits
// the screen and shows every text of its labels and buttons whole.
#include "app/FormulariosAutoCriados.h"
#include "core/uDataModulo.h"
#include "core/uLogin.h"
#include "core/uLoginState.h"
#include "core/uPrincipal.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/Legibilidade.h"
#include "support/TestDb.h"
#include "support/TextosCortados.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

class JanelasNaTelaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PastaAplicativo = pasta.path() + u'/';
    QString erro;
    ASSERT_TRUE(cfg.load(sourcePath(QStringLiteral("config/demo/deployment.ini")), &erro)) << erro.toStdString();
    DeploymentSettings::setInstance(&cfg);
    conn = db.connection();
    UsuarioLogado = TUsuarioLogado();
    UsuarioLogado.CodigoPerfil = 1;
    UsuarioLogado.IdentificadorAcesso = QStringLiteral("12345678909");
    UsuarioLogado.TCRInterventora = QStringLiteral("000018");
    dialogs.onUnexpected = [](const QString &) {};
    fLogin = new TfLogin;
    fPrincipal = new TfPrincipal;
    modulo = std::make_unique<Tdm>(conn.get());
    dm = modulo.get();
    for (const FormularioAutoCriado &f : FormulariosAutoCriados())
      if (f.cria)
        janelas.push_back(f.cria());
  }
  void TearDown() override {
    for (auto it = janelas.rbegin(); it != janelas.rend(); ++it)
      delete it->data();
    delete fPrincipal;
    fPrincipal = nullptr;
    dm = nullptr;
    modulo.reset();
    delete fLogin;
    fLogin = nullptr;
    DeploymentSettings::setInstance(nullptr);
    UsuarioLogado = TUsuarioLogado();
  }

  QTemporaryDir pasta;
  DeploymentSettings cfg;
  TestDb db;
  std::unique_ptr<ServerConnection> conn;
  std::unique_ptr<Tdm> modulo;
  ScriptedDialogs dialogs;
  std::vector<QPointer<QWidget>> janelas;
};

} // namespace

TEST_F(JanelasNaTelaTest, EveryStartUpWindowFitsTheScreenAndShowsItsTextsWhole) {
  ASSERT_EQ(QGuiApplication::primaryScreen()->size(), QSize(1366, 768)) << "the demo's screen";
  ASSERT_GE(janelas.size(), 20u);
  for (const QPointer<QWidget> &w : janelas) {
    if (!w)
      continue;
    SCOPED_TRACE(w->objectName().toStdString());
    w->show();
    QApplication::processEvents();
    if (!w->isVisible())
      continue; // a window that refused to open here said why
    const QStringList cortados = TextosCortados(w);
    EXPECT_TRUE(cortados.isEmpty()) << cortados.join(u'\n').toStdString();
    const QStringList ilegiveis = CamposIlegiveis(w);
    EXPECT_TRUE(ilegiveis.isEmpty()) << ilegiveis.join(u'\n').toStdString();
    w->hide();
    QApplication::processEvents();
  }
}
