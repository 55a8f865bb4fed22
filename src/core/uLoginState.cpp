#include "uLoginState.h"

#include <QLatin1StringView>

TUsuarioLogado UsuarioLogado;

QDateTime DataHoraServidor;
QString MensagemRetorno;
int TentativasDeLogin = 0;
QString VersaoAtiva;
int ModoOperacao = 0;

QString ArqFormularioAtestado;
QString ArqFormularioAutorizacao;
QString ArqFormularioAutorizacaoTipo2;
QString ArqFormularioCessacao;
QString ArqFormularioCancelamento;
QString ArqFormularioSubstituicaoMFD;
QString ArqFormularioComunicacaoPAFUAP;
QString ArqFormularioFabricacaoLacres;
QString ArqFormularioAtual;

bool ResolucaoAlterada = false;
bool ExclusaoSemConfirmacao = false;
bool TarefaInterrompida = false;
bool ErroNaPinturaDaGrade = false;
TObservacoes Observacoes;
int TipoFormularioAuxiliar = 0;
bool SerieECFSemConferencia = false;
int MotivoIntervencao = 0;
QString DescricaoOpcaoMenu;
QString CodigoOpcaoMenu;
bool MantemMotivoBaixa = false;

QString MarcaPorPrefixoFabricante(const QString &prefixo) {
  static const struct {
    const char *prefixo;
    const char *marca;
  } marcas[] = {
      {"BE", "BEMATECH"}, {"EP", "EPSON"}, {"DR", "DARUMA"},  {"DT", "DATAREGIS"}, {"NC", "NCR"},
      {"UR", "URANO"},    {"ZP", "ZPM"},   {"IP", "ITAUTEC"}, {"EL", "ELGIN"},     {"IW", "INTERWAY"},
      {"SI", "SONDA"},    {"SW", "SWEDA"}, {"IB", "IBM"},
  };
  for (const auto &m : marcas)
    if (prefixo == QLatin1StringView(m.prefixo))
      return QString::fromLatin1(m.marca);
  return QStringLiteral("Indefinida");
}

void DefineArquivosDeFormulario() {
  ArqFormularioAtestado = QStringLiteral("Formulario_060757.bmp");
  ArqFormularioAutorizacao = QStringLiteral("Formulario_0607131.bmp");
  ArqFormularioAutorizacaoTipo2 = QStringLiteral("Formulario_0607115.bmp");
  ArqFormularioCessacao = QStringLiteral("Formulario_0607133.bmp");
  ArqFormularioCancelamento = QStringLiteral("Formulario_0607134.bmp");
  ArqFormularioSubstituicaoMFD = QStringLiteral("Formulario_0607132.bmp");
  ArqFormularioComunicacaoPAFUAP = QStringLiteral("Formulario_0607136.bmp");
  ArqFormularioFabricacaoLacres = QStringLiteral("Formulario_060782.bmp");
}

void LimpaEstadoAoExibirLogin() {
  TarefaInterrompida = false;
  ExclusaoSemConfirmacao = false;
  ErroNaPinturaDaGrade = false;
  ArqFormularioAtual.clear();
  TentativasDeLogin = 0;
}

void LimpaEstadoAoAtivarLogin() {
  ResolucaoAlterada = false;
  MantemMotivoBaixa = false;
}
