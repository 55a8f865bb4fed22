#pragma once
// The validator's scan of a manufacturer's fixed-column file, without a
// window: the bytes, the kind, the registration acts and the server date in;
// the findings, the counts, the model codes and the duplicate keys out.
#include "services/LeiauteArquivosFabricante.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <functional>
#include <vector>

// The registration act of a model code (CD_CNI), as the scan reads it.
struct AtoDoModelo {
  QString tipo;      // TP_ATO_HOMOLOGATORIO
  QString formato;   // CD_FORMATO_NUM_FABRICACAO
  QString codigo{};  // CD_CNI as the register spells it (empty: as the key)
};
// Keyed by ChaveDoCodigo(CD_CNI): a code is looked up ignoring letter case.
using AtosPorCodigo = QHash<QString, AtoDoModelo>;

// The key a model code is looked up by, in the scan and in the sending
// alike: its letters in upper case, so "ft0101" finds the act of "FT0101".
QString ChaveDoCodigo(const QString &codigo);
// The act of a model code, letter case ignored; null when none.
const AtoDoModelo *AtoDoCodigo(const AtosPorCodigo &atos, const QString &codigo);

// One row of the findings table (cdsInconsistencias), as RegistraOcorrencia
// writes it: "Erro" or "Aviso", the line 1-based, content and message cut to
// their widths.
struct Ocorrencia {
  QString tipoErro;
  QString tipoRegistro;
  int linha = 0;
  int posInicial = 0;
  int tamanho = 0;
  QString conteudo;
  QString mensagem;
};
constexpr int kTamanhoConteudo = 50;
constexpr int kTamanhoMensagem = 130;
// tipo "A" a warning, anything else an error; linha 0-based.
Ocorrencia NovaOcorrencia(const QString &tipo, const QString &registro, const QString &mensagem,
                          const QString &conteudo, int tamanho, int posicao, int linha);

// The keys of the home-state detail records (model code, fabrication number
// and user CNPJ as they stand), each with the 1-based line it came from. Each
// entry points back into the file's bytes, which the table shares (never
// copies): 16 bytes a record, and it outlives whatever the caller held.
class ChavesRepetidas {
 public:
  ChavesRepetidas() = default;
  void Reinicia(const QByteArray &bytes);
  // Sizes the table for a number of records before the first one.
  void Reserva(int registros);
  // The key's bytes lie at base + inicio. Returns the line of the first earlier
  // record with this key (0 when none) and adds this one in every case.
  int Registra(qsizetype inicio, int tamanho, int linha);
  int Quantidade() const { return quantidade_; }
  // The first line holding this key, 0 when none (tests).
  int PrimeiraLinha(QByteArrayView chave) const;

 private:
  struct Entrada {
    quint64 inicioETamanho = 0; // offset << 8 | length; 0 empty (length > 0 always)
    quint32 linha = 0;
    quint32 hash = 0;
  };
  static quint32 Hash(QByteArrayView chave);
  qsizetype Procura(QByteArrayView chave, quint32 hash) const; // slot of the key or of the free place
  void Cresce();

  QByteArray bytes_; // the file's bytes, shared with the caller
  std::vector<Entrada> tabela_;
  int quantidade_ = 0;
};

// --- the tests the checks are made of ------------------------------------------------------

// Not blank and, trimmed, nothing but "0".
bool SomenteZeros(QByteArrayView texto);
// The trimmed text holds two blanks in a row.
bool ContemEspacosDuplos(QByteArrayView texto);
// Any of "0123456789".
bool ContemDigito(QByteArrayView texto);
// Empty or only blanks.
bool EmBranco(QByteArrayView texto);

// The fabrication number against its act's format; empty when it fits.
QString ValidaNumeroFabricacao(const QString &numero, const QString &formato);

// --- before the scan ----------------------------------------------------------------------

// The first line's type against the kind chosen; empty when it fits, else
// the message ("Tipo primeira linha (…") .
QString VerificaPrimeiraLinha(const TipoDeArquivo &tipo, QByteArrayView primeiraLinha);
// The header's CNPJ at the kind's columns against the login identifier;
// empty when equal, else the message. Every scan and every transmission
// checks the sender with it.
QString VerificaRemetente(const TipoDeArquivo &tipo, QByteArrayView primeiraLinha, const QString &identificador);
// The first line's structure identifier is "1".
bool EstruturaReconhecida(const TipoDeArquivo &tipo, QByteArrayView primeiraLinha);

// --- the scan ----------------------------------------------------------------------------

struct EntradaDaVarredura {
  const TipoDeArquivo *tipo = nullptr;
  QByteArray bytes; // the whole file (shared, never copied)
  const AtosPorCodigo *atos = nullptr;
  QDate hoje; // the server's date: the header's month and year are compared with it
};

struct ResultadoDaVarredura {
  std::vector<Ocorrencia> ocorrencias;
  int linhas = 0;           // lines of the file
  int linhasVarridas = 0;   // lines scanned (fewer when stopped)
  int cabecalhos = 0;       // header lines counted
  int destinatariosQZ = 0;  // home-state detail records
  int erros = 0;
  int avisos = 0;
  QString ultimoTipo;       // type of the last line scanned
  bool interrompida = false;
  QStringList codigosDeModelo; // codes found among the acts, as the register spells them, once each, in order met
  ChavesRepetidas chaves;
};

// Called before each line with its 0-based index and first byte's offset;
// false stops the scan there (Esc). The end-of-file checks then judge the
// last line scanned.
using AntesDaLinha = std::function<bool(int indice, qsizetype inicio)>;

// The header checks 1-23, the detail checks 1-36, the type test of every line
// and the end-of-file checks, in the order the validator makes them.
ResultadoDaVarredura VarreArquivo(const EntradaDaVarredura &entrada, const AntesDaLinha &antes = {});
