#pragma once
// The transmission of a finished certificate: its control flags, the INSERT
// of the certificate row, the store of the ECF's fiscal-memory file and the
// follow-up writes of its motive. The rules are functions of values; the
// writes run on the data module's scratch datasets and report each step as a
// line of the summary the technician reads at the end.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

class ClientDataSet;

// --- control flags -----------------------------------------------------------------

// What decides positions 1 to 4 and 6 of FL_FLAG_CONTROLE.
struct EntradasDoFlag {
  QString flag;                    // the record's current flags (positions 5, 7 to 15 are kept)
  bool anteriorDoServidor = false; // the previous-company box is read-only
  int motivo = 0;                  // 1 to 7
  int tipoDeUso = 1;               // 1 to 3
  bool semMFD = false;             // DS_ECF_MFD is "NÃO POSSUI"
  int opcaoCessacao = 0;           // motive 04 with MFD: the declaration's option, 1 to 3
  int idSubstMFD = 0;              // open MFD replacement request linked by the validation
  int situacaoSubstMFD = 0;        // its option
};

// Position 2 for motive 04 ("0" without MFD, else the option), "-" otherwise.
QChar FlagCessacao(const EntradasDoFlag &e);
// Whether the MF file is asked: usage type 1, except a motive 04 whose
// position 2 is not "1".
bool ArquivoMFExigido(const EntradasDoFlag &e);
// The whole string; position 4 is "1" when the file is asked (the caller has
// it chosen first), "2" for a motive 04 that does not ask it, "-" for usage
// types 2 and 3.
QString FlagsDeControle(const EntradasDoFlag &e);

// --- the certificate row ---------------------------------------------------------------

enum class TipoDeColuna { Texto, Numero, Data };
struct ColunaDoAtestado {
  const char *nome;
  TipoDeColuna tipo;
};
// The 141 columns of TBVOK_INTERVENCOES in the table's order.
const std::vector<ColunaDoAtestado> &ColunasDoAtestado();

inline const QString kMsgSomenteArquivoMF =
    QStringLiteral("Função aplicável somente a arquivos de Memória Fiscal (.MF)");
inline const QString kMsgScriptInconsistente =
    QStringLiteral("Detectado indício de inconsistência na geração do script de transmissão");

// The INSERT of the certificate from the same-named fields of the record.
// Texts go quoted whole, numbers from the field's value, an empty date as
// the zero date 30/12/1899. Empty when more than 10 of the first 41 columns
// are blank (`inconsistente` then set) or a field is missing or unusable.
QString ScriptInsertDoAtestado(const ClientDataSet *ds, bool *inconsistente = nullptr);

// --- fiscal-memory file ------------------------------------------------------------------

// Compresses the .MF into the program's folder and stores it, with its
// digest, as the ECF's one row of TBVOK_ARQ_MF (update when it has one,
// insert otherwise), the blob bound as a parameter of cdsBlob. False on any
// failure; `erro` says why.
bool GravaArquivoMF(ClientDataSet *cdsBlob, const QString &ECF, const QString &arquivo, QString *erro = nullptr);

// --- the authorization record file --------------------------------------------------------

// MD5 of the number in decimal followed by the script.
QString AutenticacaoDoScript(qint64 idAtestado, const QString &script);
// Appends the record of an initial sealing unless the number is already
// there, and saves the whole dataset to `arquivo`. False (with `erro`) when
// the file could not be written.
bool RegistraAutorizacaoPendente(ClientDataSet *contingencia, const QString &arquivo, qint64 idAtestado,
                                 const QString &script, QString *erro);

// --- the follow-up writes --------------------------------------------------------------------

struct DadosDaTransmissao {
  int motivo = 0;
  int tipoDeUso = 1;
  QString flags;
  qint64 idAtestado = 0;
  QDateTime transmissao;
  QString ato, serie, cnpj; // ACT, SERIAL, CNPJ (trimmed texts of the form)
  QString ieEmpresa;        // CD_EMPRESA_IE of the record
  QString numFab;           // CD_ECF_NUMFAB of the record
  // Motive 01: the accessory values and the authorization's other columns.
  QString tp, md5, uap, ie;
  QString login, tcr, fab;
  QString versaoSbApos; // DS_DISP_VSB_APOS
  QString nomeTDM, md5TDM;
  int idSubstMFD = 0;
};

// The values part V of the use-authorization INSERT (after "INSERT INTO
// VAZORO.TBECF "), year and number -1 for the server to give.
QString ValoresAutorizacaoDeUso(const DadosDaTransmissao &d);

// The key of the ECF's current use authorization.
struct ChaveAutorizacao {
  QVariant ano, processamento;
  QDateTime autorizacao;
  QVariant tcr, uap, fab;
};

class SeguimentoDaTransmissao {
 public:
  explicit SeguimentoDaTransmissao(const DadosDaTransmissao &d) : d_(d) {}

  // Status line, pauses and the authorization record (the login's dataset
  // and its file); tests replace the pause.
  std::function<void(const QString &)> status;
  std::function<void(int ms)> pausa;
  ClientDataSet *contingencia = nullptr;
  QString arquivoContingencia;

  // Every step of the motive, the re-registration state and the MFD link,
  // in order. Failures only add lines.
  void Executa();
  const QString &Resumo() const { return resumo_; }
  void Acrescenta(const QString &linha) { resumo_ += linha; }
  const std::optional<ChaveAutorizacao> &Chave() const { return chave_; }

 private:
  void LacracaoInicial();
  void VersaoSB();
  void Cessacao();
  void Recadastramento();
  void SubstituicaoMFD();
  // Reads the key once; false (no row or an error) leaves it unread.
  bool GaranteChave(bool comIE, bool *semLinha = nullptr);
  QString FiltroDaChave() const;
  qint64 Executa(ClientDataSet *ds, const QString &sql);
  void Pausa(int ms);
  void Status(const QString &t);

  DadosDaTransmissao d_;
  QString resumo_;
  std::optional<ChaveAutorizacao> chave_;
};
