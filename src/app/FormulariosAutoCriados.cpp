/*
 * Lists the forms built at start-up as pairs of a name and a factory, in the fixed order main
 * walks them. main calls each factory, or Substituto when an entry has none, keeps the results and
 * deletes them in reverse at the end. Some factories only construct the form, and others also
 * store it in its global pointer. The shared dialogs go through Compartilhado, which also
 * registers a lookup under the class name so the menus reach that one instance. Callbacks handed
 * to other code hold their form through a QPointer, so a callback that outlives its form sees null
 * instead of a freed object.
 */
#include "app/FormulariosAutoCriados.h"

#include "admin/uArquivoBinario_DBA.h"
#include "admin/uDetalhamento_ECF.h"
#include "admin/uIntervalo_Tempo.h"
#include "admin/uRelatorios.h"
#include "admin/uRetornaExercicios.h"
#include "admin/uTesteConsultas.h"
#include "app/FormulariosDosMenus.h"
#include "certificates/uFlagDialogos.h"
#include "certificates/uImpedimentos.h"
#include "certificates/uLacracaoInicial.h"
#include "certificates/uManutencao.h"
#include "certificates/uMotivosBaixaECF.h"
#include "certificates/uRecadastro.h"
#include "certificates/uRetificaAtoFabricante.h"
#include "core/uDefineInterventora.h"
#include "core/uDefineResolucaoVideo.h"
#include "core/uFormularioSerieECF.h"
#include "core/uNovaSenha.h"
#include "core/uPrincipalFormularios.h"
#include "core/uRetornaItemDeUmaTabela.h"
#include "core/uSelecionaData.h"
#include "core/uSelecionaDatasDeEnvioFabricante.h"
#include "core/uSelecionaPrefixoFabricante.h"
#include "core/uSelecionarDiretorio.h"
#include "core/uServicosDoCertificado.h"
#include "core/uHelp.h"
#include "core/uSobre.h"
#include "documents/uArquivoBinario.h"
#include "documents/uAtestado.h"
#include "documents/uLacracaoInicial_Recuperacao.h"
#include "documents/uVisualizacao.h"
#include "registries/uCadastroDeAtosHomologatorios.h"
#include "registries/uCadastroMotivoCancelamentoECF.h"
#include "registries/uRetornaCriterioDePesquisa.h"
#include "services/uAlteracoesPAFUAP.h"
#include "services/uCadastro_PAF_perfil_QAL.h"
#include "services/uDlgComunicacaoAlteracao.h"
#include "services/uRetornaConcordoNaoConcordo.h"
#include "services/uSubstituicaoMFD.h"

#include <QPointer>

namespace {

// A shared dialog of the core: made once, and found by the menus under its class name.
template <class Form>
QWidget *Compartilhado(Form *&instancia, const char *classe) {
  // The new form goes into the pointer variable the caller passed by reference, so that variable
  // and the registered lookup refer to the same object.
  instancia = new Form;
  // The lambda keeps a reference to the caller's pointer variable, not a copy of its value. Each
  // lookup reads the variable afresh and reports whatever it holds at that moment, null included,
  // so the variable must outlive the registration.
  FormulariosDoMenu::RegistraInstancia(QString::fromLatin1(classe), [&instancia] { return instancia; });
  return instancia;
}

} // namespace

// Has no parent and is never shown here; main keeps it in its list and deletes it with the other
// start-up forms.
QWidget *Substituto(const char *instancia) {
  auto *w = new QWidget;
  w->setObjectName(QString::fromLatin1(instancia));
  return w;
}

// Each call builds the list of factories anew but builds no form, since a form is made only when
// its cria runs. Entries that assign to a global pointer, such as fVisualizacao or
// fDetalhamento_ECF, leave that global pointing at the form just built.
std::vector<FormularioAutoCriado> FormulariosAutoCriados() {
  return {
      {"fSobre", [] { return Compartilhado(fSobre, "TfSobre"); }},
      {"fManutencao",
       [] {
         // Kept in a local so the callback below can capture it before the form is returned.
         auto *f = new TfManutencao;
         // The viewer's re-send gate stores the file through the certificate form.
         ServicosDoCertificado::GravaArquivoBinario = [f = QPointer<TfManutencao>(f)](const QString &ecf,
                                                                                      const QString &arquivo) {
           // Replaces whatever GravaArquivoBinario held before. Once the form is destroyed, the
           // QPointer reads null and the call returns false without touching it.
           return f && f->GravaArquivoBinario(ecf, arquivo);
         };
         return f;
       }},
      {"fAtestado", [] { return new TfAtestado; }},
      {"fVisualizacao", [] { return fVisualizacao = new TfVisualizacao; }},
      {"fRecadastro", [] { return new TfRecadastro; }},
      {"fTesteConsultas", [] { return new TfTesteConsultas; }},
      {"fDefineInterventora", [] { return Compartilhado(fDefineInterventora, "TfDefineInterventora"); }},
      {"fHelp", [] { return Compartilhado(fHelp, "TfHelp"); }},
      {"fDetalhamento_ECF", [] { return fDetalhamento_ECF = new TfDetalhamento_ECF; }},
      {"fIntervalo_Tempo", [] { return new TfIntervalo_Tempo; }},
      {"fAlteracoesPAFUAP", [] { return Compartilhado(fAlteracoesPAFUAP, "TfAlteracoesPAFUAP"); }},
      {"fDlgComunicacaoAlteracao",
       [] { return Compartilhado(fDlgComunicacaoAlteracao, "TfDlgComunicacaoAlteracao"); }},
      {"fMotivosBaixaECF", [] { return new TfMotivosBaixaECF; }},
      {"fSelecionaData", [] { return Compartilhado(fSelecionaData, "TfSelecionaData"); }},
      {"fLacracaoInicial", [] { return new TfLacracaoInicial; }},
      {"fNovaSenha", [] { return Compartilhado(fNovaSenha, "TfNovaSenha"); }},
      {"fFlagDialogos", [] { return new TfFlagDialogos; }},
      {"fRelatorios", [] { return new TfRelatorios; }},
      {"fSubstituicaoMFD",
       [] {
         // Registered through a QPointer instead of Compartilhado, because there is no global
         // variable to read; a lookup made after the form is destroyed yields null.
         auto *f = new TfSubstituicaoMFD;
         // I and the console's H.2 only show it.
         FormulariosDoMenu::RegistraInstancia(QStringLiteral("TfSubstituicaoMFD"),
                                              [f = QPointer<TfSubstituicaoMFD>(f)] { return f.data(); });
         return f;
       }},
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
      {"fCadastro_PAF_perfil_QAL", [] { return new TfCadastro_PAF_perfil_QAL; }},
      {"fCadastroDeAtosHomologatorios",
       [] { return fCadastroDeAtosHomologatorios = new TfCadastroDeAtosHomologatorios; }},
      {"fRetornaItemDeUmaTabela", [] { return fRetornaItemDeUmaTabela = new TfRetornaItemDeUmaTabela; }},
      {"fCadastroMotivoCancelamentoECF",
       [] { return Compartilhado(fCadastroMotivoCancelamentoECF, "TfCadastroMotivoCancelamentoECF"); }},
      {"fRetornaConcordoNaoConcordo", [] { return new TfRetornaConcordoNaoConcordo; }},
      {"fDefineResolucaoVideo", [] { return Compartilhado(fDefineResolucaoVideo, "TfDefineResolucaoVideo"); }},
      {"fRetornaCriterioDePesquisa",
       [] { return Compartilhado(fRetornaCriterioDePesquisa, "TfRetornaCriterioDePesquisa"); }},
      {"fArquivoBinario_DBA", [] { return fArquivoBinario_DBA = new TfArquivoBinario_DBA; }},
      {"fRetornaExercicios", [] { return fRetornaExercicios = new TfRetornaExercicios; }},
  };
}

