// Every window the program makes at start-up and every form its menus open,
// on the demo's screen: it fits the screen and shows every text of its labels
// and buttons whole, on every page of its tabs.
#include "app/FormulariosAutoCriados.h"
#include "app/FormulariosDosMenus.h"
#include "core/uAplicativo.h"
#include "core/uDataModulo.h"
#include "core/uLogin.h"
#include "core/uLoginState.h"
#include "core/uPerfis.h"
#include "core/uPrincipal.h"
#include "core/uPrincipalFormularios.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/Legibilidade.h"
#include "support/TestDb.h"
#include "support/TextosCortados.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTabWidget>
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
    // The colours the login window defines before any other form shows.
    DefinePaletaDeCores();
    fLogin = new TfLogin;
    fPrincipal = new TfPrincipal;
    modulo = std::make_unique<Tdm>(conn.get());
    dm = modulo.get();
  }
  // The start-up forms, as the program makes them.
  void CriaFormulariosDaPartida() {
    antes = FormulariosDoMenu::Registradas();
    for (const FormularioAutoCriado &f : FormulariosAutoCriados())
      if (f.cria)
        janelas.push_back(f.cria());
  }
  void TearDown() override {
    for (auto it = janelas.rbegin(); it != janelas.rend(); ++it)
      delete it->data();
    // The shared dialogs' registrations go with them.
    if (!janelas.empty())
      for (const QString &classe : FormulariosDoMenu::Registradas())
        if (!antes.contains(classe))
          FormulariosDoMenu::Remove(classe);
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
  QStringList antes;
};

// What is cut or unreadable in a shown window, on the page of each tab it
// opens with and then on every other page.
QStringList Defeitos(QWidget *janela) {
  QStringList ruins = TextosCortados(janela) + CamposIlegiveis(janela);
  for (QTabWidget *abas : janela->findChildren<QTabWidget *>()) {
    if (!abas->isVisibleTo(janela))
      continue;
    const int inicial = abas->currentIndex();
    for (int i = 0; i < abas->count(); ++i) {
      if (i == inicial || !abas->isTabEnabled(i) || !abas->isTabVisible(i))
        continue;
      abas->setCurrentIndex(i);
      QApplication::processEvents();
      ruins += TextosCortados(janela) + CamposIlegiveis(janela);
    }
    abas->setCurrentIndex(inicial);
    QApplication::processEvents();
  }
  ruins.removeDuplicates();
  return ruins;
}

} // namespace

TEST_F(JanelasNaTelaTest, EveryStartUpWindowFitsTheScreenAndShowsItsTextsWhole) {
  ASSERT_EQ(QGuiApplication::primaryScreen()->size(), QSize(1366, 768)) << "the demo's screen";
  CriaFormulariosDaPartida();
  ASSERT_GE(janelas.size(), 20u);
  for (const QPointer<QWidget> &w : janelas) {
    if (!w)
      continue;
    SCOPED_TRACE(w->objectName().toStdString());
    w->show();
    QApplication::processEvents();
    if (!w->isVisible())
      continue; // a window that refused to open here said why
    const QStringList ruins = Defeitos(w);
    EXPECT_TRUE(ruins.isEmpty()) << ruins.join(u'\n').toStdString();
    w->hide();
    QApplication::processEvents();
  }
}

TEST_F(JanelasNaTelaTest, EveryMenuFormFitsTheScreenAndShowsItsTextsWhole) {
  // The console's user: every register and query opens for him.
  UsuarioLogado.CodigoPerfil = perfilQAL;
  UsuarioLogado.Departamento = QStringLiteral("KOVAN");
  RegistraFormulariosDosMenus();
  QStringList classes = FormulariosDoMenu::Registradas();
  classes.sort();
  int abertas = 0;
  for (const QString &classe : classes) {
    SCOPED_TRACE(classe.toStdString());
    std::unique_ptr<QDialog> form(FormulariosDoMenu::Cria(classe, nullptr));
    if (!form)
      continue; // a start-up form, walked with them
    form->show();
    QApplication::processEvents();
    if (!form->isVisible())
      continue; // a form that refused to open on this database said why
    ++abertas;
    const QStringList ruins = Defeitos(form.get());
    EXPECT_TRUE(ruins.isEmpty()) << ruins.join(u'\n').toStdString();
  }
  EXPECT_GE(abertas, 15);
}
