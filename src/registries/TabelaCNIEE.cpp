#include "registries/TabelaCNIEE.h"

#include "core/uFunString.h"

#include <QtEndian>
#include <cstring>

namespace TabelaCNIEE {

namespace {

// A text field: where its length byte lies and how many characters follow.
struct CampoTexto {
  QString ModeloCNIEE::*membro;
  int deslocamento;
  int tamanho;
};

// The fields after the model code, in file order.
constexpr CampoTexto kTextos[] = {{&ModeloCNIEE::Tipo, 9, TamanhoTipo},
                                  {&ModeloCNIEE::MarcaECF, 20, TamanhoMarca},
                                  {&ModeloCNIEE::ModeloECF, 51, TamanhoModelo},
                                  {&ModeloCNIEE::VersaoSB, 82, TamanhoVersaoSB},
                                  {&ModeloCNIEE::MFD, 111, TamanhoMFD},
                                  {&ModeloCNIEE::LacreMFD, 115, TamanhoLacreMFD},
                                  {&ModeloCNIEE::Ato, 119, TamanhoAto},
                                  {&ModeloCNIEE::AtoQZ, 145, TamanhoAtoQZ},
                                  {&ModeloCNIEE::FormatoNumFab, 171, TamanhoFormato}};
constexpr int kPedacosDoCodigo[] = {0, 3, 6};
constexpr int kLacresSL = 103;
constexpr int kLacresFab = 107;

QString leTexto(const char *registro, int deslocamento, int tamanho) {
  const int n = qMin(int(uchar(registro[deslocamento])), tamanho);
  return DeWindows1252(registro + deslocamento + 1, n);
}

void gravaTexto(char *registro, int deslocamento, int tamanho, const QString &texto) {
  const QByteArray b = ParaWindows1252(texto).left(tamanho);
  std::memset(registro + deslocamento, 0, size_t(tamanho) + 1);
  registro[deslocamento] = char(b.size());
  std::memcpy(registro + deslocamento + 1, b.constData(), size_t(b.size()));
}

} // namespace

ModeloCNIEE LeRegistro(const char *registro) {
  ModeloCNIEE m;
  for (int p : kPedacosDoCodigo)
    m.CodModelo += leTexto(registro, p, 2);
  for (const CampoTexto &c : kTextos)
    m.*c.membro = leTexto(registro, c.deslocamento, c.tamanho);
  m.QtdeLacresExtSL = qFromLittleEndian<qint32>(registro + kLacresSL);
  m.QtdeLacresExtFab = qFromLittleEndian<qint32>(registro + kLacresFab);
  return m;
}

void GravaRegistro(const ModeloCNIEE &modelo, char *registro) {
  // Characters 1-2, 3-4 and 5-6 of the code.
  for (int i = 0; i < 3; ++i)
    gravaTexto(registro, kPedacosDoCodigo[i], 2, modelo.CodModelo.mid(2 * i, 2));
  for (const CampoTexto &c : kTextos)
    gravaTexto(registro, c.deslocamento, c.tamanho, modelo.*c.membro);
  qToLittleEndian<qint32>(modelo.QtdeLacresExtSL, registro + kLacresSL);
  qToLittleEndian<qint32>(modelo.QtdeLacresExtFab, registro + kLacresFab);
}

int QuantidadeDeRegistros(qsizetype tamanhoDoArquivo) { return int(tamanhoDoArquivo / TamanhoRegistro); }

QVector<ModeloCNIEE> LeTabela(const QByteArray &conteudo) {
  const int n = QuantidadeDeRegistros(conteudo.size());
  QVector<ModeloCNIEE> r;
  r.reserve(n);
  for (int i = 0; i < n; ++i)
    r.append(LeRegistro(conteudo.constData() + qsizetype(i) * TamanhoRegistro));
  return r;
}

QByteArray GravaTabela(const QVector<ModeloCNIEE> &modelos) {
  QByteArray r(modelos.size() * TamanhoRegistro, '\0');
  for (qsizetype i = 0; i < modelos.size(); ++i)
    GravaRegistro(modelos[i], r.data() + i * TamanhoRegistro);
  return r;
}

} // namespace TabelaCNIEE
