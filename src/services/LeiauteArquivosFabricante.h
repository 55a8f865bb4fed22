#pragma once
// The manufacturers' fixed-column files: the two kinds (S, passwords
// generated; I, initial sealing with MFB), the six record layouts and the
// lines of a file. One table of fields serves the validator's scan, its
// header page, the record viewer and the transmission.
//
// Columns count bytes: the files are Windows-1252, one byte per column.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <vector>

// One field of a record layout. Its control is named after it: record type,
// first column and length in three digits each ("S1003014", the S1 CNPJ).
struct CampoDoLeiaute {
  const char *tipo;   // "S1", "S2", "S9", "I1", "I2", "I9"
  int coluna;         // first column, 1-based
  int tamanho;        // columns
  const char *rotulo; // the viewer's label (UTF-8)
  bool chave = false; // the I2 public keys: multi-line boxes

  QString Nome() const;
  QString Rotulo() const { return QString::fromUtf8(rotulo); }
};

// Every field of the six layouts, in layout order.
const std::vector<CampoDoLeiaute> &CamposDoLeiaute();
// The fields of one record type, in order (none for an unknown type).
QList<CampoDoLeiaute> CamposDoTipo(const QString &tipo);
// The control name of a field: tipo + coluna and tamanho in three digits.
QString NomeDoCampo(const QString &tipo, int coluna, int tamanho);

// A kind of file, as the validator's radio group offers it.
struct TipoDeArquivo {
  int numero;                // 2 kind S, 3 kind I
  const char *escolha;       // the radio item's text
  const char *cabecalho;     // "S1" / "I1"
  const char *detalhe;       // "S2" / "I2"
  const char *trailer;       // "S9" / "I9"
  const char *pasta;         // the kind folder, under the program's folder
  int colunaCNPJ;            // the manufacturer's CNPJ in the header
  int colunaEstrutura;       // the header's structure identifier
  int tamanhoCabecalho;      // the header's length
  int tamanhoDetalhe;        // the detail's length
  int colunaUF;              // the user's state in the detail
  const char *notaDosAvisos; // the closing message's note on warnings

  QString Escolha() const { return QString::fromUtf8(escolha); }
  QString Pasta() const { return QString::fromUtf8(pasta); }
  QString Cabecalho() const { return QString::fromLatin1(cabecalho); }
  QString Detalhe() const { return QString::fromLatin1(detalhe); }
  QString Trailer() const { return QString::fromLatin1(trailer); }
  // "S1-S2-S9": the set a line's type must be part of.
  QString Conjunto() const;
};

constexpr int kTipoS = 2;
constexpr int kTipoI = 3;
constexpr const char *kArquivosFontes = "Arquivos_Fontes";
// nullptr for any number but 2 and 3.
const TipoDeArquivo *TipoDoArquivo(int numero);

// The lines of a file's bytes: a line ends at CR LF, LF or a lone CR; a final
// line end adds no line, any other empty line is a line. Only offsets are
// kept: the bytes stay where they are.
class LinhasDoArquivo {
 public:
  LinhasDoArquivo() = default;
  explicit LinhasDoArquivo(const QByteArray &bytes) { Indexa(bytes); }
  void Indexa(const QByteArray &bytes);
  void Limpa();

  int Quantidade() const { return int(inicios_.size()); }
  bool Vazio() const { return inicios_.empty(); }
  // The line's bytes, without its end (empty view out of range).
  QByteArrayView Linha(int indice) const;
  qsizetype Inicio(int indice) const { return inicios_[size_t(indice)]; }
  qsizetype Tamanho(int indice) const { return tamanhos_[size_t(indice)]; }
  const QByteArray &Bytes() const { return bytes_; }

  // Calls f(inicio, tamanho) for each line of bytes, without an index.
  template <class F>
  static void ParaCadaLinha(QByteArrayView bytes, F &&f);

 private:
  QByteArray bytes_; // shared with the caller's copy (implicit sharing)
  std::vector<qsizetype> inicios_;
  std::vector<int> tamanhos_;
};

template <class F>
void LinhasDoArquivo::ParaCadaLinha(QByteArrayView bytes, F &&f) {
  const char *p = bytes.data();
  const qsizetype n = bytes.size();
  qsizetype i = 0;
  while (i < n) {
    const qsizetype inicio = i;
    while (i < n && p[i] != '\n' && p[i] != '\r')
      ++i;
    const qsizetype fim = i;
    if (i < n)
      i += (p[i] == '\r' && i + 1 < n && p[i + 1] == '\n') ? 2 : 1;
    if (!f(inicio, fim - inicio))
      return;
  }
}

// A field of a line: the bytes at its columns, cut where the line ends.
QByteArrayView CampoDaLinha(QByteArrayView linha, int coluna, int tamanho);
// The same as text (Windows-1252).
QString TextoDoCampo(QByteArrayView linha, int coluna, int tamanho);
// A line as the window shows it: Windows-1252, a control byte as "?".
QString TextoParaExibicao(QByteArrayView bytes);
