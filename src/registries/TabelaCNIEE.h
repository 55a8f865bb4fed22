#pragma once
// The national ECF model table file (Tabela_CNIEE.bin): fixed records of 192
// bytes back to back, no header. Texts are a length byte followed by the
// characters in Windows-1252; the two quantities are signed 32-bit
// little-endian integers at unaligned offsets. The model code lies in the
// file as three pieces of two characters.
#include <QByteArray>
#include <QString>
#include <QVector>

// One model, as the editor's columns hold it.
struct ModeloCNIEE {
  QString CodModelo;           // COD_MODELO
  QString Tipo;                // TIPO
  QString MarcaECF;            // MARCAECF
  QString ModeloECF;           // MODELOECF
  QString VersaoSB;            // VERSAOSB
  qint32 QtdeLacresExtSL = 0;  // QTDELACRESEXTSL
  qint32 QtdeLacresExtFab = 0; // QTDELACRESEXTFAB
  QString MFD;                 // MFD
  QString LacreMFD;            // LACREMFD
  QString Ato;                 // ATO
  QString AtoQZ;               // ATO_QZ
  QString FormatoNumFab;       // FORMATONUMFAB

  bool operator==(const ModeloCNIEE &) const = default;
};

namespace TabelaCNIEE {

constexpr int TamanhoRegistro = 192;
constexpr const char *NomeArquivo = "Tabela_CNIEE.bin";

// Characters each text field of the file holds (its length byte aside).
constexpr int TamanhoCodigo = 6; // three pieces of 2
constexpr int TamanhoTipo = 10;
constexpr int TamanhoMarca = 30;
constexpr int TamanhoModelo = 30;
constexpr int TamanhoVersaoSB = 20;
constexpr int TamanhoMFD = 3;
constexpr int TamanhoLacreMFD = 3;
constexpr int TamanhoAto = 25;
constexpr int TamanhoAtoQZ = 25;
constexpr int TamanhoFormato = 20;

// `registro` points at 192 bytes. A length byte larger than its field reads
// the whole field, never past it.
ModeloCNIEE LeRegistro(const char *registro);
// Writes 192 bytes: texts cut to their fields, bytes past a text's length zero.
void GravaRegistro(const ModeloCNIEE &modelo, char *registro);

// Every whole record of a file's content; bytes after the last one are ignored.
int QuantidadeDeRegistros(qsizetype tamanhoDoArquivo);
QVector<ModeloCNIEE> LeTabela(const QByteArray &conteudo);
QByteArray GravaTabela(const QVector<ModeloCNIEE> &modelos);

} // namespace TabelaCNIEE
