#pragma once
// The logged user and the globals of the login unit, read by every subsystem.
// They live for the whole run; the login form and the connection checks fill
// most of them.
#include <QDateTime>
#include <QString>

// A text field of fixed width: a longer value is cut to the width when stored.
template <int N>
class TextoCurto {
 public:
  TextoCurto() = default;
  TextoCurto(const QString &v) : valor_(v.left(N)) {}
  TextoCurto &operator=(const QString &v) {
    valor_ = v.left(N);
    return *this;
  }
  operator const QString &() const { return valor_; }
  const QString &str() const { return valor_; }
  bool isEmpty() const { return valor_.isEmpty(); }
  qsizetype size() const { return valor_.size(); }
  static constexpr int Largura = N;
  friend bool operator==(const TextoCurto &a, const QString &b) { return a.valor_ == b; }
  friend bool operator==(const TextoCurto &a, const TextoCurto &b) { return a.valor_ == b.valor_; }

 private:
  QString valor_;
};

struct TUsuarioLogado {
  qint16 CodigoPerfil = 0; // a CodigoDePerfil (uPerfis.h)
  TextoCurto<14> IdentificadorAcesso;
  TextoCurto<50> NomeUsuario;
  TextoCurto<6> TCRInterventora;
  TextoCurto<6> TCRDesenvolvedoraPAF;
  TextoCurto<13> InscricaoInterventora;
  TextoCurto<60> NomeInterventora;
  TextoCurto<20> DescricaoPerfil;
  QDateTime ValidadeSenha;
  TextoCurto<10> Departamento;
  TextoCurto<2> PrefixoFabricante;
  TextoCurto<20> MarcaFabricante;
  qint32 IdMarcaECF = 0;
};

struct TObservacoes {
  QString Lacres_Externos;
  QString Numero_MFD;
  QString Lacres_Internos_SB;
  QString Lacres_Internos_MFD;
};

extern TUsuarioLogado UsuarioLogado;

// The server clock; null (the program's 0) until first read. Date rules
// compare with it, never with the local clock.
extern QDateTime DataHoraServidor;
extern QString MensagemRetorno;
extern int TentativasDeLogin;
extern QString VersaoAtiva;
extern int ModoOperacao;

extern QString ArqFormularioAtestado;
extern QString ArqFormularioAutorizacao;
extern QString ArqFormularioAutorizacaoTipo2;
extern QString ArqFormularioCessacao;
extern QString ArqFormularioCancelamento;
extern QString ArqFormularioSubstituicaoMFD;
extern QString ArqFormularioComunicacaoPAFUAP;
extern QString ArqFormularioFabricacaoLacres;
extern QString ArqFormularioAtual;

extern bool ResolucaoAlterada;
extern bool ExclusaoSemConfirmacao;
extern bool TarefaInterrompida;
extern bool ErroNaPinturaDaGrade;
extern TObservacoes Observacoes;
extern int TipoFormularioAuxiliar; // 1 cessação ou cancelamento, 2 substituição de MFD
extern bool SerieECFSemConferencia;
extern int MotivoIntervencao;
extern QString DescricaoOpcaoMenu;
extern QString CodigoOpcaoMenu;
extern bool MantemMotivoBaixa;

// Brand of an ECF manufacturer by its serial prefix; "Indefinida" when unknown.
QString MarcaPorPrefixoFabricante(const QString &prefixo);
// The blank-form image names, set by Confirmar before the password is tested.
void DefineArquivosDeFormulario();
// What the login window's showing clears.
void LimpaEstadoAoExibirLogin();
// What the login window's activation clears.
void LimpaEstadoAoAtivarLogin();
