// Whole-file .ZIB compression, MD5 digests and the file services.
#include "uFunString.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <zlib.h>

namespace {

constexpr qsizetype kBloco = 1024;

void AbreOrigem(QFile &f) {
  if (!f.open(QIODevice::ReadOnly))
    throw ERotinaErro(QStringLiteral("Não foi possível abrir o arquivo ") + QDir::toNativeSeparators(f.fileName()) +
                      QStringLiteral(": ") + f.errorString());
}

void CriaDestino(QSaveFile &f) {
  if (!f.open(QIODevice::WriteOnly))
    throw ERotinaErro(QStringLiteral("Não foi possível criar o arquivo ") + QDir::toNativeSeparators(f.fileName()) +
                      QStringLiteral(": ") + f.errorString());
}

void Grava(QSaveFile &f, const char *dados, qsizetype n) {
  if (f.write(dados, n) != n)
    throw ERotinaErro(QStringLiteral("Erro ao gravar o arquivo ") + QDir::toNativeSeparators(f.fileName()) +
                      QStringLiteral(": ") + f.errorString());
}

void Conclui(QSaveFile &f) {
  if (!f.commit())
    throw ERotinaErro(QStringLiteral("Erro ao gravar o arquivo ") + QDir::toNativeSeparators(f.fileName()) +
                      QStringLiteral(": ") + f.errorString());
}

// Ends a zlib stream whatever way the routine leaves.
struct FimDeflate {
  z_stream *z;
  ~FimDeflate() { deflateEnd(z); }
};
struct FimInflate {
  z_stream *z;
  ~FimInflate() { inflateEnd(z); }
};

} // namespace

void CompactaArquivo(const QString &origem, const QString &destino) {
  QFile in(origem);
  AbreOrigem(in);
  // Written whole to a temporary file and renamed: a failure never leaves a
  // half .ZIB where a good one was.
  QSaveFile out(destino);
  CriaDestino(out);

  z_stream z{};
  if (deflateInit(&z, Z_BEST_COMPRESSION) != Z_OK)
    throw ERotinaErro(QStringLiteral("Erro na compactação do arquivo ") + QDir::toNativeSeparators(origem));
  FimDeflate fim{&z};

  QByteArray entrada;
  QByteArray saida(64 * 1024, Qt::Uninitialized);
  int flush = Z_NO_FLUSH;
  do {
    entrada = in.read(64 * 1024);
    if (entrada.isEmpty() && in.error() != QFileDevice::NoError)
      throw ERotinaErro(QStringLiteral("Erro ao ler o arquivo ") + QDir::toNativeSeparators(origem) +
                        QStringLiteral(": ") + in.errorString());
    flush = in.atEnd() || entrada.isEmpty() ? Z_FINISH : Z_NO_FLUSH;
    z.next_in = reinterpret_cast<Bytef *>(entrada.data());
    z.avail_in = uInt(entrada.size());
    do {
      z.next_out = reinterpret_cast<Bytef *>(saida.data());
      z.avail_out = uInt(saida.size());
      const int rc = deflate(&z, flush);
      if (rc == Z_STREAM_ERROR)
        throw ERotinaErro(QStringLiteral("Erro na compactação do arquivo ") + QDir::toNativeSeparators(origem));
      Grava(out, saida.constData(), saida.size() - qsizetype(z.avail_out));
    } while (z.avail_out == 0);
  } while (flush != Z_FINISH);
  Conclui(out);
}

void DescompactaArquivo(const QString &origem, const QString &destino) {
  QFile in(origem);
  AbreOrigem(in);
  QSaveFile out(destino);
  CriaDestino(out);

  z_stream z{};
  if (inflateInit(&z) != Z_OK)
    throw ERotinaErro(QStringLiteral("Erro na descompactação do arquivo ") + QDir::toNativeSeparators(origem));
  FimInflate fim{&z};

  const QString invalido =
      QStringLiteral("Arquivo compactado inválido ou corrompido: ") + QDir::toNativeSeparators(origem);
  QByteArray entrada;
  char bloco[kBloco];
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    if (z.avail_in == 0) {
      entrada = in.read(64 * 1024);
      if (entrada.isEmpty())
        throw ERotinaErro(invalido); // the stream ends before its trailer
      z.next_in = reinterpret_cast<Bytef *>(entrada.data());
      z.avail_in = uInt(entrada.size());
    }
    z.next_out = reinterpret_cast<Bytef *>(bloco);
    z.avail_out = uInt(kBloco);
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
      throw ERotinaErro(invalido);
    Grava(out, bloco, kBloco - qsizetype(z.avail_out));
  }
  Conclui(out);
}

QString TrocaExtensao(const QString &nome, const QString &extensao) {
  const QFileInfo info(nome);
  const QString arquivo = info.fileName();
  const QString atual = info.suffix();
  const QString base = atual.isEmpty() ? arquivo : arquivo.left(arquivo.size() - atual.size() - 1);
  return nome.left(nome.size() - arquivo.size()) + base + extensao;
}

QString NomeDoArquivoZib(const QString &pasta, const QString &arquivoMF) {
  return pasta + TrocaExtensao(QFileInfo(arquivoMF).fileName(), QStringLiteral(".zib"));
}

QString MD5DoArquivo(const QString &arquivo) {
  QFile f(arquivo);
  AbreOrigem(f);
  QCryptographicHash h(QCryptographicHash::Md5);
  if (!h.addData(&f))
    throw ERotinaErro(QStringLiteral("Erro ao ler o arquivo ") + QDir::toNativeSeparators(arquivo) +
                      QStringLiteral(": ") + f.errorString());
  return QString::fromLatin1(h.result().toHex().toUpper());
}

QString MD5DoTexto(const QString &texto) {
  QByteArray bytes;
  bytes.reserve(texto.size());
  for (QChar c : texto)
    bytes.append(c.unicode() < 128 ? char(c.unicode()) : '?');
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper());
}

qint64 TamanhoDoArquivo(const QString &arquivo) {
  // The name may carry wildcards: the first ordinary, visible file matching it.
  const QFileInfo info(arquivo);
  const QFileInfoList achados =
      info.dir().entryInfoList(QStringList{info.fileName()}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
  for (const QFileInfo &f : achados)
    if (!f.isHidden())
      return f.size();
  return -1;
}

QDateTime DataDoArquivo(const QString &arquivo) {
  QFile f(arquivo);
  AbreOrigem(f);
  const QDateTime data = f.fileTime(QFileDevice::FileModificationTime);
  if (!data.isValid())
    throw ERotinaErro(QStringLiteral("Não foi possível ler a data do arquivo ") + QDir::toNativeSeparators(arquivo));
  return data;
}

bool ArquivoEmUso(const QString &arquivo) {
  const QByteArray nome = QFile::encodeName(arquivo);
  if (!QFileInfo::exists(arquivo))
    return false;
  // Other programs here announce their hold with an advisory lock.
  const int fd = ::open(nome.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return true;
  const bool emUso = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return emUso;
}
