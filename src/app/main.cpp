// voke: start-up only. One instance per user and display; the splash while the forms are
// made; the login window is the main window and closing it ends the program.
#include "admin/uDetalhamento_ECF.h"
#include "admin/uRetornaExercicios.h"
#include "app/FormulariosDosMenus.h"
#include "certificates/uFlagDialogos.h"
#include "certificates/uImpedimentos.h"
#include "certificates/uLacracaoInicial.h"
#include "certificates/uManutencao.h"
#include "certificates/uMotivosBaixaECF.h"
#include "certificates/uRecadastro.h"
#include "certificates/uRetificaAtoFabricante.h"
#include "core/uDataModulo.h"
#include "core/uDefineInterventora.h"
#include "core/uDefineResolucaoVideo.h"
#include "core/uFormularioSerieECF.h"
#include "core/uInicio.h"
#include "core/uLogin.h"
#include "core/uNovaSenha.h"
#include "core/uPrincipal.h"
#include "core/uPrincipalFormularios.h"
#include "core/uRetornaItemDeUmaTabela.h"
#include "core/uSelecionaData.h"
#include "core/uSelecionaDatasDeEnvioFabricante.h"
#include "core/uSelecionaPrefixoFabricante.h"
#include "core/uSelecionarDiretorio.h"
#include "core/uServicosDoCertificado.h"
#include "core/uSobre.h"
#include "core/uSplash.h"
#include "documents/uArquivoBinario.h"
#include "documents/uAtestado.h"
#include "documents/uLacracaoInicial_Recuperacao.h"
#include "documents/uVisualizacao.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/RegraDoEsc.h"
#include "platform/ui/SingleInstance.h"
#include "registries/uCadastroDeAtosHomologatorios.h"
#include "registries/uCadastroMotivoCancelamentoECF.h"
#include "registries/uRetornaCriterioDePesquisa.h"

#include <QPointer>
#include <QThread>
#include <functional>
#include <vector>

namespace {

// A form made at start-up. Forms not written yet stand as a plain hidden
// window under their instance name, so the order and the names stay.
struct FormularioAutoCriado {
  const char *instancia;
  std::function<QWidget *()> cria;
};

QWidget *Substituto(const char *instancia) {
  auto *w = new QWidget;
  w->setObjectName(QString::fromLatin1(instancia));
  return w;
}

// A shared dialog of the core: made once, and found by the menus under its class name.
template <class Form>
QWidget *Compartilhado(Form *&instancia, const char *classe) {
  instancia = new Form;
  FormulariosDoMenu::RegistraInstancia(QString::fromLatin1(classe), [&instancia] { return instancia; });
  return instancia;
}


// After the login window, the main window and the data module, in this order.
std::vector<FormularioAutoCriado> FormulariosAutoCriados() {
  return {
      {"fSobre", [] { return Compartilhado(fSobre, "TfSobre"); }},
      {"fManutencao",
       [] {
         auto *f = new TfManutencao;
         // The viewer's re-send gate stores the file through the certificate form.
         ServicosDoCertificado::GravaArquivoBinario = [f = QPointer<TfManutencao>(f)](const QString &ecf,
                                                                                      const QString &arquivo) {
           return f && f->GravaArquivoBinario(ecf, arquivo);
         };
         return f;
       }},
      {"fAtestado", [] { return new TfAtestado; }},
      {"fVisualizacao", [] { return fVisualizacao = new TfVisualizacao; }},
      {"fRecadastro", [] { return new TfRecadastro; }},
      {"fTesteConsultas", nullptr},
      {"fDefineInterventora", [] { return Compartilhado(fDefineInterventora, "TfDefineInterventora"); }},
      {"fHelp", nullptr},
      {"fDetalhamento_ECF", [] { return fDetalhamento_ECF = new TfDetalhamento_ECF; }},
      {"fIntervalo_Tempo", nullptr},
      {"fAlteracoesPAFUAP", nullptr},
      {"fDlgComunicacaoAlteracao", nullptr},
      {"fMotivosBaixaECF", [] { return new TfMotivosBaixaECF; }},
      {"fSelecionaData", [] { return Compartilhado(fSelecionaData, "TfSelecionaData"); }},
      {"fLacracaoInicial", [] { return new TfLacracaoInicial; }},
      {"fNovaSenha", [] { return Compartilhado(fNovaSenha, "TfNovaSenha"); }},
      {"fFlagDialogos", [] { return new TfFlagDialogos; }},
      {"fRelatorios", nullptr},
      {"fSubstituicaoMFD", nullptr},
      {"fArquivoBinario", [] { return new TfArquivoBinario; }},
      {"fSelecionarDiretorio", [] { return Compartilhado(fSelecionarDiretorio, "TfSelecionarDiretorio"); }},
      {"fImpedimentos", [] { return new TfImpedimentos; }},
      {"fFormularioSerieECF", [] { return Compartilhado(fFormularioSerieECF, "TfFormularioSerieECF"); }},
      {"fRetificaAtoFabricante", [] { return new TfRetificaAtoFabricante; }},
      {"fSelecionaDatasDeEnvioFabricante",
       [] { return Compartilhado(fSelecionaDatasDeEnvioFabricante, "TfSelecionaDatasDeEnvioFabricante"); }},
      {"fLacracaoInicial_Recuperacao", [] { return new TfLacracaoInicial_Recuperacao; }},
      {"fSelecionaPrefixoFabricante",
       [] { return Compartilhado(fSelecionaPrefixoFabricante, "TfSelecionaPrefixoFabricante"); }},
      {"fCadastro_PAF_perfil_QAL", nullptr},
      {"fCadastroDeAtosHomologatorios",
       [] { return fCadastroDeAtosHomologatorios = new TfCadastroDeAtosHomologatorios; }},
      {"fRetornaItemDeUmaTabela", [] { return fRetornaItemDeUmaTabela = new TfRetornaItemDeUmaTabela; }},
      {"fCadastroMotivoCancelamentoECF",
       [] { return Compartilhado(fCadastroMotivoCancelamentoECF, "TfCadastroMotivoCancelamentoECF"); }},
      {"fRetornaConcordoNaoConcordo", nullptr},
      {"fDefineResolucaoVideo", [] { return Compartilhado(fDefineResolucaoVideo, "TfDefineResolucaoVideo"); }},
      {"fRetornaCriterioDePesquisa",
       [] { return Compartilhado(fRetornaCriterioDePesquisa, "TfRetornaCriterioDePesquisa"); }},
      {"fArquivoBinario_DBA", nullptr},
      {"fRetornaExercicios", [] { return fRetornaExercicios = new TfRetornaExercicios; }},
  };
}

} // namespace

int main(int argc, char **argv) {
  VokeApplication app(argc, argv);
  RegraDoEsc::instala();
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
