// voke: start-up only. One instance per user and display; the splash while the forms are
// made; the login window is the main window and closing it ends the program.
#include "app/FormulariosAutoCriados.h"
#include "app/FormulariosDosMenus.h"
#include "core/uDataModulo.h"
#include "core/uInicio.h"
#include "core/uLogin.h"
#include "core/uPrincipal.h"
#include "core/uSplash.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/RegrasDasJanelas.h"
#include "platform/ui/SingleInstance.h"

#include <QPointer>
#include <QThread>
#include <vector>

int main(int argc, char **argv) {
  VokeApplication app(argc, argv);
  InstalaRegrasDasJanelas();
  QCoreApplication::setApplicationName(QStringLiteral("VOKe"));
  // Qt's own windows speak the program's language from the first box on.
  DefineIdiomaDaAplicacao(&app);

  // 1. Another instance of this user on this display: bring it to the front,
  // say so and end here. Without a screen nobody could answer a box.
  SingleInstance instancia(SingleInstance::perDisplayName(QStringLiteral("VOKe")));
  if (!AssumeInstanciaUnica(instancia, QGuiApplication::platformName() != QLatin1String("offscreen")))
    return kSaidaOutraInstancia;

  // 2. Splash, painted at once.
  if (!fSplash)
    fSplash = new TfSplash;
  fSplash->show();
  fSplash->repaint();
  QCoreApplication::processEvents();

  // 3. Application title and the installation's settings. The title is the
  // application's name only: a display name would be appended to every
  // window's caption.
  QString erro;
  const QString implantacao = DeploymentSettings::locate();
  if (implantacao.isEmpty() || !DeploymentSettings::global().load(implantacao, &erro)) {
    LiberaSplash();
    Dialogs::instance().MessageBox(
        QStringLiteral("Configuração da instalação não encontrada ou inválida (deployment.ini).\n\n") + erro +
            QStringLiteral("\n\nA aplicação será encerrada!"),
        QStringLiteral("VOKe"), mbOK, MsgIcon::Error, mbOK);
    return 1;
  }

  // 4. The auto-created forms; the login window first (the main window).
  fLogin = new TfLogin;
  instancia.setWindow(fLogin);
  fPrincipal = new TfPrincipal;
  dm = new Tdm(&fLogin->spc);
  // Guarded: a start-up form the console frees (the act register) is gone by the end.
  std::vector<QPointer<QWidget>> formularios{static_cast<QWidget *>(fPrincipal)};
  for (const auto &f : FormulariosAutoCriados())
    formularios.push_back(f.cria ? f.cria() : Substituto(f.instancia));
  // Forms the menus create when chosen.
  RegistraFormulariosDosMenus();

  // 5. The splash stays a second, then the event loop; the login window's
  // first showing frees the splash.
  QThread::msleep(1000);
  fLogin->show();
  const int resultado = app.exec();

  // 6. The end.
  for (auto it = formularios.rbegin(); it != formularios.rend(); ++it)
    delete it->data();
  delete dm;
  delete fLogin;
  return resultado;
}
