/*
 * Registers the forms the menus open on demand, each under its class name as a factory that builds
 * the form with the owner widget supplied at that moment. Nothing is constructed here; a form
 * exists only once its factory runs. A menu request is matched against the string key, not the C++
 * type, so the key must be spelled exactly as requested. Several of these classes are also built
 * once at start-up by FormulariosAutoCriados, and the factory here builds a separate object each
 * time it runs.
 */
#include "app/FormulariosDosMenus.h"

#include "admin/uAtestadosConcluidos.h"
#include "admin/uConsultaArquivosMF.h"
#include "admin/uGerente.h"
#include "admin/uOcorrencias.h"
#include "admin/uRelatorios.h"
#include "admin/uTesteConsultas.h"
#include "core/uPrincipalFormularios.h"
#include "registries/uCadastroAutorizacaoDeUsoECF.h"
#include "registries/uCadastroDeAtosHomologatorios.h"
#include "registries/uCadastroDeMarcasECF.h"
#include "registries/uCadastroEmpresasDesenvolvedorasPAF.h"
#include "registries/uCadastroEmpresasInterventoras.h"
#include "registries/uCadastroTabelaCNEE.h"
#include "registries/uCadastroUsuariosQAL.h"
#include "registries/uCadastroVersoes_ER_PAF.h"
#include "registries/uConsultaDesenvolvedoraDetalhada.h"
#include "registries/uConsultaInterventoraDetalhada.h"
#include "registries/uCorrecoesEventuaisTabelasDiversas.h"
#include "registries/uFabricante.h"
#include "registries/uFabricante_Lacres.h"
#include "registries/uRelatoriosAutorizacaoDeUso.h"
#include "services/uAutorizacaoFabricacaoLacres.h"
#include "services/uFabricante_Lacres_ConfirmacaoPedido.h"
#include "services/uCadastro_PAF_perfil_QAL.h"
#include "services/uCredenciamentosInterventoras.h"
#include "services/uDesenvolvedores_PAF_Registro.h"
#include "services/uFabricante_CancelamentoInicializacaoPendente.h"
#include "services/uInclusaoDeTecnicos.h"
#include "services/uValidador.h"

// main calls this after building the auto-created forms. No lambda captures anything, so each
// factory depends only on the owner it is given.
void RegistraFormulariosDosMenus() {
  // Each constructor receives whatever widget the menu passes as the owner when the form is
  // chosen.
  FormulariosDoMenu::Registra(QStringLiteral("TfCadastroTabelaCNEE"),
                              [](QWidget *dono) { return new TfCadastroTabelaCNEE(dono); });
  FormulariosDoMenu::Registra(QStringLiteral("TfGerente"), [](QWidget *dono) { return new TfGerente(dono); });
  FormulariosDoMenu::Registra(QStringLiteral("TfCadastroEmpresasInterventoras"),
                              [](QWidget *dono) { return new TfCadastroEmpresasInterventoras(dono); });
  FormulariosDoMenu::Registra(QStringLiteral("TfCadastroEmpresasDesenvolvedorasPAF"),
                              [](QWidget *dono) { return new TfCadastroEmpresasDesenvolvedorasPAF(dono); });
  FormulariosDoMenu::Registra(QStringLiteral("TfConsultaDesenvolvedoraDetalhada"),
                              [](QWidget *dono) { return new TfConsultaDesenvolvedoraDetalhada(dono); });
  FormulariosDoMenu::Registra(QStringLiteral("TfConsultaInterventoraDetalhada"),
                              [](QWidget *dono) { return new TfConsultaInterventoraDetalhada(dono); });
  FormulariosDoMenu::Registra(QStringLiteral("TfRelatoriosAutorizacaoDeUso"),
                              [](QWidget *dono) { return new TfRelatoriosAutorizacaoDeUso(dono); });
  FormulariosDoMenu::Registra(QStringLiteral("TfCadastroVersoes_ER_PAF"),
                              [](QWidget *dono) { return new TfCadastroVersoes_ER_PAF(dono); });
  FormulariosDoMenu::Registra(QStringLiteral("TfAtestadosConcluidos"),
                              [](QWidget *dono) { return new TfAtestadosConcluidos(dono); });
  FormulariosDoMenu::Registra(QStringLiteral("TfCadastroUsuariosQAL"),
                              [](QWidget *dono) { return new TfCadastroUsuariosQAL(dono); });
  FormulariosDoMenu::Registra(QStringLiteral("TfCadastroAutorizacaoDeUsoECF"),
                              [](QWidget *dono) { return new TfCadastroAutorizacaoDeUsoECF(dono); });
  FormulariosDoMenu::Registra(QStringLiteral("TfConsultaArquivosMF"),
                              [](QWidget *dono) { return new TfConsultaArquivosMF(dono); });
  FormulariosDoMenu::Registra(QStringLiteral("TfOcorrencias"), [](QWidget *dono) { return new TfOcorrencias(dono); });
  FormulariosDoMenu::Registra(QStringLiteral("TfFabricante"), [](QWidget *dono) { return new TfFabricante(dono); });
  FormulariosDoMenu::Registra(QStringLiteral("TfCorrecoesEventuaisTabelasDiversas"),
                              [](QWidget *dono) { return new TfCorrecoesEventuaisTabelasDiversas(dono); });
  // Made at start-up; once the console freed it, made again when chosen.
  FormulariosDoMenu::Registra(QStringLiteral("TfCadastroDeAtosHomologatorios"),
                              [](QWidget *dono) { return new TfCadastroDeAtosHomologatorios(dono); });
  // TfRelatorios is also made at start-up, without an owner, in FormulariosAutoCriados; this
  // factory makes another one, given the menu's owner, each time it runs.
  FormulariosDoMenu::Registra(QStringLiteral("TfRelatorios"), [](QWidget *dono) { return new TfRelatorios(dono); });
  // I.10: made at start-up; once the console freed it, made again when chosen.
  FormulariosDoMenu::Registra(QStringLiteral("TfTesteConsultas"),
                              [](QWidget *dono) { return new TfTesteConsultas(dono); });
  // Also built once at start-up without an owner; choosing it from a menu builds a new one through
  // this factory.
  FormulariosDoMenu::Registra(QStringLiteral("TfCadastro_PAF_perfil_QAL"),
                              [](QWidget *dono) { return new TfCadastro_PAF_perfil_QAL(dono); });
  FormulariosDoMenu::Registra(QStringLiteral("TfCadastroDeMarcasECF"),
                              [](QWidget *dono) { return new TfCadastroDeMarcasECF(dono); });
  FormulariosDoMenu::Registra(QStringLiteral("TfFabricante_Lacres"),
                              [](QWidget *dono) { return new TfFabricante_Lacres(dono); });
  // D.1: the window sizes itself when it shows.
  FormulariosDoMenu::Registra(QStringLiteral("TfValidador"), [](QWidget *dono) { return new TfValidador(dono); });
  // K and E: the seal orders of a company and the seal maker's answer to them.
  FormulariosDoMenu::Registra(QStringLiteral("TfAutorizacaoFabricacaoLacres"),
                              [](QWidget *dono) { return new TfAutorizacaoFabricacaoLacres(dono); });
  FormulariosDoMenu::Registra(QStringLiteral("TfFabricante_Lacres_ConfirmacaoPedido"),
                              [](QWidget *dono) { return new TfFabricante_Lacres_ConfirmacaoPedido(dono); });
  FormulariosDoMenu::Registra(QStringLiteral("TfInclusaoDeTecnicos"),
                              [](QWidget *dono) { return new TfInclusaoDeTecnicos(dono); });
  FormulariosDoMenu::Registra(QStringLiteral("TfCredenciamentosInterventoras"),
                              [](QWidget *dono) { return new TfCredenciamentosInterventoras(dono); });
  FormulariosDoMenu::Registra(QStringLiteral("TfFabricante_CancelamentoInicializacaoPendente"),
                              [](QWidget *dono) { return new TfFabricante_CancelamentoInicializacaoPendente(dono); });
  // The last registration. A menu asking for a name not registered in this function gets no
  // factory from it.
  FormulariosDoMenu::Registra(QStringLiteral("TfDesenvolvedores_PAF_Registro"),
                              [](QWidget *dono) { return new TfDesenvolvedores_PAF_Registro(dono); });
}
