// .ZIB files, MD5 digests, file and system services.
#include "core/uFunString.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Returns the whole file, or an empty array when it cannot be opened, so a missing file and an
// empty one look the same.
QByteArray Le(const QString &caminho) {
  QFile f(caminho);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Overwrites the file; a failed ASSERT here ends only this helper, not the calling test.
void Grava(const QString &caminho, const QByteArray &dados) {
  QFile f(caminho);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(dados);
}

// Text that compresses, followed by bytes that do not: many 1024-byte blocks.
QByteArray Conteudo() {
  QByteArray d;
  for (int i = 0; i < 3000; ++i)
    d += "linha " + QByteArray::number(i) + " da memoria fiscal\r\n";
  // A fixed seed and 32-bit wraparound arithmetic give the same 50000 bytes on every run; only the
  // top byte of each step is kept.
  quint32 x = 12345;
  for (int i = 0; i < 50000; ++i) {
    x = x * 1103515245u + 12345u;
    d += char(x >> 24);
  }
  return d;
}

// Runs python3 with a script over the given files; its output bytes.
QByteArray Python(const QString &script, const QStringList &args, int *codigo = nullptr) {
  // The script runs through -c, and the given paths follow as sys.argv[1] onward. A timeout is
  // reported, but whatever output was read is still returned.
  QProcess p;
  p.start(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), script} + args);
  EXPECT_TRUE(p.waitForFinished(30000));
  if (codigo)
    *codigo = p.exitCode();
  return p.readAllStandardOutput();
}

} // namespace

TEST(Zib, CompactaParaUmFluxoZlibPadrao) {
  QTemporaryDir dir;
  const QString origem = dir.filePath(QStringLiteral("ECF.MF"));
  const QString zib = dir.filePath(QStringLiteral("ECF.ZIB"));
  const QByteArray dados = Conteudo();
  Grava(origem, dados);
  Grava(zib, QByteArray("conteudo antigo que deve sumir"));

  // The old text at the destination must be replaced, not appended to, or the header check and the
  // single-stream check would fail.
  CompactaArquivo(origem, zib);
  const QByteArray z = Le(zib);
  ASSERT_GE(z.size(), 2);
  // The file must start with a zlib stream header.
  EXPECT_EQ(quint8(z[0]), 0x78);
  EXPECT_EQ(quint8(z[1]), 0xDA); // maximum compression
  EXPECT_LT(z.size(), dados.size());

  // Any standard zlib reads it: one stream, nothing before or after.
  int codigo = -1;
  // The script asserts that the decompressor reached the stream's end with nothing left over, so
  // any prefix, trailer or second stream gives a non-zero exit code.
  const QByteArray saida = Python(QStringLiteral("import sys,zlib\n"
                                                 "d=zlib.decompressobj()\n"
                                                 "b=d.decompress(open(sys.argv[1],'rb').read())\n"
                                                 "assert d.eof and d.unused_data==b''\n"
                                                 "sys.stdout.buffer.write(b)"),
                                  {zib}, &codigo);
  EXPECT_EQ(codigo, 0);
  EXPECT_EQ(saida, dados);
}

TEST(Zib, DescompactaOQueOutroZlibEscreveu) {
  QTemporaryDir dir;
  const QString zib = dir.filePath(QStringLiteral("ECF.ZIB"));
  const QString destino = dir.filePath(QStringLiteral("ECF.MF"));
  const QByteArray dados = Conteudo();
  Grava(dir.filePath(QStringLiteral("orig")), dados);
  int codigo = -1;
  // Level 6 is not the maximum level CompactaArquivo writes, so the reader must accept a stream
  // with other settings.
  Python(QStringLiteral("import sys,zlib\n"
                        "open(sys.argv[2],'wb').write(zlib.compress(open(sys.argv[1],'rb').read(),6))"),
         {dir.filePath(QStringLiteral("orig")), zib}, &codigo);
  ASSERT_EQ(codigo, 0);

  DescompactaArquivo(zib, destino);
  EXPECT_EQ(Le(destino), dados);

  // And its own round trip, an empty file included.
  for (const QByteArray &d : {dados, QByteArray()}) {
    Grava(destino, d);
    CompactaArquivo(destino, zib);
    DescompactaArquivo(zib, dir.filePath(QStringLiteral("volta")));
    EXPECT_EQ(Le(dir.filePath(QStringLiteral("volta"))), d);
  }
}

TEST(Zib, ErrosChegamAoChamador) {
  QTemporaryDir dir;
  const QString naoZlib = dir.filePath(QStringLiteral("texto.ZIB"));
  const QString destino = dir.filePath(QStringLiteral("saida.MF"));
  Grava(naoZlib, QByteArray("isto nao e um fluxo zlib, apenas texto comum"));
  // A plain text file is not a zlib stream, and the failure surfaces as ERotinaErro.
  EXPECT_THROW(DescompactaArquivo(naoZlib, destino), ERotinaErro);

  // A stream cut short is an error too, and a good file at the destination survives.
  Grava(dir.filePath(QStringLiteral("orig")), Conteudo());
  CompactaArquivo(dir.filePath(QStringLiteral("orig")), dir.filePath(QStringLiteral("bom.ZIB")));
  // The first 4000 bytes of a good stream make a stream without its end.
  Grava(dir.filePath(QStringLiteral("cortado.ZIB")), Le(dir.filePath(QStringLiteral("bom.ZIB"))).left(4000));
  Grava(destino, QByteArray("arquivo bom"));
  try {
    DescompactaArquivo(dir.filePath(QStringLiteral("cortado.ZIB")), destino);
    ADD_FAILURE() << "a cut stream was accepted";
  } catch (const ERotinaErro &e) {
    // The message must name the damaged source file.
    EXPECT_TRUE(e.message().contains(QStringLiteral("cortado.ZIB"))) << qPrintable(e.message());
  }
  // Here the destination keeps its previous contents when decompression fails.
  EXPECT_EQ(Le(destino), QByteArray("arquivo bom"));

  // A missing source creates nothing; a destination in a missing folder fails.
  EXPECT_THROW(CompactaArquivo(dir.filePath(QStringLiteral("falta")), dir.filePath(QStringLiteral("novo.ZIB"))),
               ERotinaErro);
  // No destination file may be created when the source is missing.
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("novo.ZIB"))));
  EXPECT_THROW(DescompactaArquivo(dir.filePath(QStringLiteral("falta")), destino), ERotinaErro);
  EXPECT_THROW(CompactaArquivo(dir.filePath(QStringLiteral("orig")), dir.filePath(QStringLiteral("nao/existe.ZIB"))),
               ERotinaErro);
}

TEST(MD5, TextosEArquivos) {
  EXPECT_EQ(MD5DoTexto(QString()), QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
  EXPECT_EQ(MD5DoTexto(QStringLiteral("abc")), QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
  // Each character of code 128 or more counts as "?".
  EXPECT_EQ(MD5DoTexto(QStringLiteral("ação")), MD5DoTexto(QStringLiteral("a??o")));
  EXPECT_EQ(MD5DoTexto(QStringLiteral("€")), MD5DoTexto(QStringLiteral("?")));
  EXPECT_NE(MD5DoTexto(QStringLiteral("ação")), MD5DoTexto(QStringLiteral("acao")));

  QTemporaryDir dir;
  const QString arq = dir.filePath(QStringLiteral("paf.exe"));
  Grava(arq, QByteArray("abc"));
  EXPECT_EQ(MD5DoArquivo(arq), QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
  // High-bit bytes in a file are hashed as they are; the expected digest comes from Python's
  // hashlib, upper-cased to match.
  Grava(arq, QByteArray("\x00\xff\x80", 3));
  EXPECT_EQ(MD5DoArquivo(arq),
            QString::fromLatin1(
                Python(QStringLiteral("import sys,hashlib\n"
                                      "print(hashlib.md5(open(sys.argv[1],'rb').read()).hexdigest().upper(),end='')"),
                       {arq})));
  EXPECT_THROW(MD5DoArquivo(dir.filePath(QStringLiteral("falta.exe"))), ERotinaErro);
}

TEST(ServicosDeArquivo, TamanhoEData) {
  QTemporaryDir dir;
  const QString arq = dir.filePath(QStringLiteral("dados.txt"));
  Grava(arq, QByteArray(1234, 'x'));
  Grava(dir.filePath(QStringLiteral(".oculto.txt")), QByteArray(10, 'x'));
  QDir(dir.path()).mkdir(QStringLiteral("pasta.txt"));
  EXPECT_EQ(TamanhoDoArquivo(arq), 1234);
  EXPECT_EQ(TamanhoDoArquivo(dir.filePath(QStringLiteral("*.txt"))),
            1234); // the folder and the hidden file do not match
  // A hidden file or a folder named directly gives -1, the same as a missing file.
  EXPECT_EQ(TamanhoDoArquivo(dir.filePath(QStringLiteral(".oculto.txt"))), -1);
  EXPECT_EQ(TamanhoDoArquivo(dir.filePath(QStringLiteral("pasta.txt"))), -1);
  EXPECT_EQ(TamanhoDoArquivo(dir.filePath(QStringLiteral("falta.txt"))), -1);

  const QDateTime quando(QDate(2024, 5, 17), QTime(8, 30, 15));
  {
    QFile f(arq);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // The time is set through an open handle, and the handle closes at the end of the block before
    // DataDoArquivo reads it.
    ASSERT_TRUE(f.setFileTime(quando, QFileDevice::FileModificationTime));
  }
  EXPECT_EQ(DataDoArquivo(arq), quando);
  EXPECT_THROW(DataDoArquivo(dir.filePath(QStringLiteral("falta.txt"))), ERotinaErro);
}

TEST(ServicosDeArquivo, ArquivoEmUso) {
  QTemporaryDir dir;
  const QString arq = dir.filePath(QStringLiteral("Pendentes.bin"));
  EXPECT_FALSE(ArquivoEmUso(arq)); // does not exist
  Grava(arq, QByteArray("x"));
  EXPECT_FALSE(ArquivoEmUso(arq));
  const int fd = ::open(QFile::encodeName(arq).constData(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // flock on a separate descriptor stands for another holder, and closing the descriptor releases
  // the lock.
  ASSERT_EQ(::flock(fd, LOCK_EX), 0); // another holder
  EXPECT_TRUE(ArquivoEmUso(arq));
  ::close(fd);
  EXPECT_FALSE(ArquivoEmUso(arq));
}

TEST(Sistema, VersaoEUsuario) {
  EXPECT_EQ(VersaoDoExecutavel(), QStringLiteral("3.0.1.0"));
  // The fourth argument is not printed as given: 15 gives 5 and 900 gives 00, while 8 stays 8.
  EXPECT_EQ(VersaoFormatada(2, 1, 0, 15), QStringLiteral("2.1.0.5"));
  EXPECT_EQ(VersaoFormatada(3, 2, 5, 8), QStringLiteral("3.2.5.8"));
  EXPECT_EQ(VersaoFormatada(1, 0, 0, 900), QStringLiteral("1.0.0.00"));

  const QString usuario = NomeDoUsuarioWindows();
  EXPECT_FALSE(usuario.isEmpty());
  EXPECT_LE(usuario.size(), 20);

  // USERDOMAIN is saved and restored at the end. A 40-character value comes back cut to its first
  // 29 characters, and an unset variable gives an empty string.
  const QByteArray antes = qgetenv("USERDOMAIN");
  qputenv("USERDOMAIN", "SEFAZ");
  EXPECT_EQ(RetornaDominioUsuario(), QStringLiteral("SEFAZ"));
  qputenv("USERDOMAIN", QByteArray(40, 'D'));
  EXPECT_EQ(RetornaDominioUsuario(), QString(29, QLatin1Char('D')));
  qunsetenv("USERDOMAIN");
  EXPECT_EQ(RetornaDominioUsuario(), QString());
  if (!antes.isNull())
    qputenv("USERDOMAIN", antes);
}
