#pragma once
// The shared routine library: stateless routines every form calls. Number
// checks and formatters, text helpers, .ZIB files, MD5, the password cipher,
// the form helpers and a few services of the operating system.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <stdexcept>

class QLabel;
class QTextEdit;
class QWidget;
class ClientDataSet;

// Errors raised by the routines that report to their callers (files, the
// cipher's deciphering): the caller shows message().
class ERotinaErro : public std::runtime_error {
 public:
  explicit ERotinaErro(const QString &message) : std::runtime_error(message.toStdString()), message_(message) {}
  const QString &message() const { return message_; }

 private:
  QString message_;
};

// --- identifier checks (never throw) ---------------------------------------
bool ValidaCPF(const QString &cpf);
bool ValidaCNPJ(const QString &cnpj);
bool ValidaCNPJDigitos(const QString &cnpj);
bool ValidaIEQZ(const QString &ie);
bool ValidaIE(const QString &ie, const QString &uf);
bool ValidaNIRT(const QString &nirt);
bool ValidaUF(const QString &uf);
bool ContemSomenteDigitos(const QString &texto);
// Digits 0-9 only, at least one: a value that reaches SQL unquoted as a number
// (ContemSomenteDigitos also passes ":/-_").
bool SoDigitos(const QString &texto);
// Shows "Campo deve conter somente dígitos!" when the text fails.
bool ValidaSomenteDigitos(const QString &texto);

// --- filters and markers ---------------------------------------------------
QString SomenteNumeros(const QString &texto);
QString FiltraCaracteres(const QString &texto, const QString &extras);
QString MarcaCaracteresNaoHexadecimais(const QString &codigo);
QString DigitoVerificadorDoCodigo(const QString &codigo);

// --- formatters --------------------------------------------------------------
QString FormataCPF(const QString &cpf);
QString FormataCNPJ(const QString &cnpj);
QString FormataCEP(const QString &cep);
QString FormataIEQZ(const QString &ie, const QString &uf);
QString FormataNIRT(const QString &nirt);
QString FormataCodigoComDigito(const QString &codigo);
QString FormataCodigoComDigitoAut(const QString &codigo);
QString FormataNumeroLacre(const QString &prefixo, const QString &numero, bool mascara);

// --- text ------------------------------------------------------------------
// modo 0 left-aligned, 1 right-aligned, 2 centred.
QString AlinhaTexto(const QString &texto, int largura, int modo);
QString AlinhaEsquerda(const QString &texto, int largura);
QString AlinhaDireita(const QString &texto, int largura);
QString Centraliza(const QString &texto, int largura);
QString FormataInteiro(qint64 valor, int digitos);
QString FormataComZeros(const QString &texto, int n);
QString Replica(const QString &texto, int n);
QString ReplicaCaractere(QChar c, int n);
QString Espacos(int n);
QString Esquerda(const QString &texto, int n);
QString Direita(const QString &texto, int n);
QString InverteTexto(const QString &texto);
QString AlinhaADireitaShortString(const QString &texto, int n, QChar preenchimento);
QString SubstituiTexto(const QString &texto, const QString &antigo, const QString &novo);
bool EstaEmBranco(const QString &texto);

// --- Windows-1252 (files of outside parties: model table, TDM, manufacturers) --
// One byte per character both ways. The five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the control characters
// of the same value, so every byte read is written back unchanged. A
// character the code page cannot hold is written as "?".
QChar CaractereWindows1252(uchar byte);
QString DeWindows1252(const char *bytes, qsizetype tamanho);
QString DeWindows1252(const QByteArray &bytes);
QByteArray ParaWindows1252(const QString &texto);

// --- files and digests (errors raise ERotinaErro) ----------------------------
void CompactaArquivo(const QString &origem, const QString &destino);
void DescompactaArquivo(const QString &origem, const QString &destino);
// The .zib of a .MF in the given folder (ending in a separator): the file's
// name with its last extension replaced.
QString NomeDoArquivoZib(const QString &pasta, const QString &arquivoMF);
// The same name with another extension (".MF" for the file a .zib inflates to).
QString TrocaExtensao(const QString &nome, const QString &extensao);
QString MD5DoArquivo(const QString &arquivo);
QString MD5DoTexto(const QString &texto);
qint64 TamanhoDoArquivo(const QString &arquivo);
QDateTime DataDoArquivo(const QString &arquivo);
bool ArquivoEmUso(const QString &arquivo);

// --- password cipher ---------------------------------------------------------
// The key is a deployment setting: start-up hands it over before any login.
void DefineChaveCriptografia(const QString &chave);
QString ChaveCriptografia();
// modo "C" enciphers, "D" deciphers; any other mode or an empty text gives "".
// "D" of a text that is not pairs of hexadecimal digits raises ERotinaErro.
QString CriptografaTexto(const QString &modo, const QString &texto);
// The "C" step with a given seed byte (CriptografaTexto draws it at random).
QString CriptografaTextoComSemente(const QString &texto, int semente);
QString GeraSenhaAleatoria();

// --- program and system ------------------------------------------------------
QString VersaoDoExecutavel();
// Tests give the program another version ("3.2.5.8"); empty goes back to the build's.
void DefineVersaoDoExecutavel(const QString &versao);
// Each part written as its units digit (parts below 900), joined with ".".
QString VersaoFormatada(int maior, int menor, int release, int build);
QString NomeDoUsuarioWindows();
QString RetornaDominioUsuario();
QString NomeDaImpressoraPadrao();
void LiberaMemoriaDoProcesso();
// tecla: a virtual-key code (0x1B Esc) or a Qt::Key (Qt::Key_Escape).
bool TeclaPressionada(int tecla);

// --- form helpers ------------------------------------------------------------
// The status line is normally a StatusLine (platform/ui); any label serves.
void MostraMensagem(QLabel *linhaDeStatus, const QString &texto);
void LimpaClientDataSet(ClientDataSet *ds);
// Heights, tops and font scaled by H / R for the screen height H.
void AjustaFormularioResolucao(QWidget *formulario);
// Marks every occurrence of texto red and bold and lists the lines it is on.
void PesquisaNoTexto(QTextEdit *editor, QStringList &lista, const QString &texto, const QString &passo);
// The question of a long job the user stopped with Esc: "Confirma
// cancelamento?" under the caption, warning icon, No preselected; true on
// Yes. It consumes the Esc press, so a No does not bring it back at the next
// step while the key is still held.
bool ConfirmaCancelamento(const QString &titulo, QWidget *dono = nullptr);
// Polled between the steps of a long job: Esc held down now and the
// cancellation confirmed.
bool CancelamentoPedido(const QString &titulo, QWidget *dono = nullptr);
// Opens a file the program saved with the program the system has for it;
// where none opens it, says so, naming the file. False when not opened.
bool AbreArquivoSalvo(const QString &arquivo);
