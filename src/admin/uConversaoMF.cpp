/*
 * Maps an ECF model code to its maker's conversion library, words the numeric codes a library
 * returns, and runs one conversion per call in a separate converter process. BibliotecaDoModelo
 * and ModeloBematech read the same ordered table. Executa takes a library path a caller found
 * there, the file, and a library search path that callers can build with Adiciona_PATH, and
 * returns the code that TextoDoResultado turns into text. The converter's path and time limit are
 * static members shared by every call and can be set before the first run.
 */
#include "admin/uConversaoMF.h"

#include "core/uFunString.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

namespace {

// One row: a text holding the model codes, and the library file that serves them.
struct LinhaDaTabela {
  const char *modelos;
  const char *biblioteca;
};

// In this order; the first row containing the model wins.
const LinhaDaTabela kBibliotecas[] = {
    {"BE01/BE02/BE03/BE04/BE05/BE06/BE07/BE08/BE09/BE10/BE11", "Bematech.dll"},
    {"DR01/DR02/DR03/DR04/DR05/DR06/DR07/DR08/DR09", "Daruma.dll"},
    {"EL01/EL02/EL03/EL04/EL05", "DLLeECFc.dll"},
    {"DT02/DT03/DT05", "dataregis.dll"},
    {"EP01/EP02/EP04/EP05/EP06/EP08/EP09/EP10", "Epson_eEcf.dll"},
    {"IB01/IB02/IB03", "Bematech.dll"},
    {"IB04", "ibm1.dll"},
    {"IP01/IP03-IW01/UR01-ZP03/ZP04", "DLLeECFc.dll"},
    {"IP02/IP04/IP05", "ITAUTEC.dll"},
    {"NC02/NC03", "NCR.dll"},
    {"SI01/SI02", "NCR.dll"},
    {"SW01/SW02/SW03/SW04/SW05/SW06", "eECF.dll"},
    {"ZP05/ZP06/ZP07/ZP08", "ZPDLL.dll"},
};

// Indexed by the code itself, so each text's position must stay equal to its leading number.
const char *const kResultados[] = {
    "0 - Retorno OK",
    "1 - Erro: abertura da porta serial",
    "2 - Erro: timeout na comunicação serial",
    "3 - Erro: comando não executado",
    "4 - Erro: modelo desconhecido",
    "5 - Erro: abertura do arquivo",
    "6 - Erro: arquivo inválido",
    "7 - Erro: função não implementada",
    "8 - Erro: função não disponível neste modelo",
};

} // namespace

QString BibliotecaDoModelo(const QString &modelo) {
  // An empty model would be found inside every row's text, so it is turned away before the search.
  if (modelo.isEmpty())
    return QString();
  // A substring test on the whole row text: "DR03" fails the first row and matches the second, so
  // the second row's library is returned.
  for (const LinhaDaTabela &l : kBibliotecas)
    if (QString::fromLatin1(l.modelos).contains(modelo))
      return QString::fromLatin1(l.biblioteca);
  return QString();
}

bool ModeloBematech(const QString &modelo) {
  // Only row 0 is tested, and it is tested with the same empty-model guard and substring rule as
  // BibliotecaDoModelo.
  return !modelo.isEmpty() && QString::fromLatin1(kBibliotecas[0].modelos).contains(modelo);
}

QString TextoDoResultado(int codigo) {
  // Codes from 0 to 8 index the table; -1 or 9 fall through, e.g. 9 gives "Código de retorno
  // desconhecido (9)".
  if (codigo >= 0 && codigo < int(std::size(kResultados)))
    return QString::fromUtf8(kResultados[codigo]);
  return QStringLiteral("Código de retorno desconhecido (") + QString::number(codigo) + u')';
}

bool Adiciona_PATH(QString &caminho, const QString &pasta) {
  // The test looks at the whole text, not at single ":"-separated entries. Trace: "" plus "/a"
  // gives "/a", then "/b" gives "/a:/b", then "/A" returns false.
  if (pasta.isEmpty() || caminho.contains(pasta, Qt::CaseInsensitive))
    return false;
  // No empty entry: it would stand for the converter's current folder.
  caminho += (caminho.isEmpty() ? QString() : QStringLiteral(":")) + pasta;
  return true;
}

const QStringList &PastasDeTrabalhoDaBiblioteca() {
  static const QStringList pastas{
      QStringLiteral("Arquivos Binários"),   QStringLiteral("Arquivos de Trabalho"),
      QStringLiteral("Arquivos MF"),         QStringLiteral("Arquivos SB"),
      QStringLiteral("Arquivos TXT Espelho"), QStringLiteral("Arquivos TXT Formatados"),
  };
  return pastas;
}

QString ParteDoNomeNoLog(const QString &nome) { return AlinhaEsquerda(QStringLiteral("Arquivo: ") + nome, 60); }

QString ConversorMF::Programa;
// 600000 ms, ten minutes, for each call unless changed.
int ConversorMF::LimiteMs = 600000;

std::optional<int> ConversorMF::Executa(const QString &biblioteca, const QString &arquivo, bool soVerifica,
                                        const QString &caminhoDeBibliotecas) {
  const QString programa =
      Programa.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/voke-mfconv") : Programa;
  const QFileInfo info(arquivo);
  QProcess p;
  QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
  // Replaces any inherited value, so the converter searches only the given path.
  ambiente.insert(QStringLiteral("LD_LIBRARY_PATH"), caminhoDeBibliotecas);
  p.setProcessEnvironment(ambiente);
  // The file's folder as working directory lets the library open the file by its bare name.
  p.setWorkingDirectory(info.absolutePath());
  // Only the code is read; what the library says on its way is dropped.
  p.setStandardErrorFile(QProcess::nullDevice());
  // The bare name goes to the library in the maker's code page, as digits.
  const QStringList argumentos =
      soVerifica ? QStringList{QStringLiteral("--verifica"), biblioteca}
                 : QStringList{biblioteca, QString::fromLatin1(ParaWindows1252(info.fileName()).toHex())};
  p.start(programa, argumentos);
  // A converter that cannot start within 10 s is reported like a failed conversion.
  if (!p.waitForStarted(10000))
    return std::nullopt;
  QElapsedTimer relogio;
  relogio.start();
  // The window repaints while the library works; clicks wait for the run's end.
  while (!p.waitForFinished(10)) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Ends the wait as soon as the process has exited, even if waitForFinished reported false.
    if (p.state() == QProcess::NotRunning)
      break;
    // Past LimiteMs the converter is killed and given up to 5 s to end, and the call yields
    // nothing.
    if (relogio.elapsed() > LimiteMs) {
      p.kill();
      p.waitForFinished(5000);
      return std::nullopt;
    }
  }
  // A crash or a non-zero exit of the converter never reads as a library code.
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    return std::nullopt;
  if (soVerifica)
    return 0;
  bool ok = false;
  // Standard output "3\n" gives 3, which TextoDoResultado words as "3 - Erro: comando não
  // executado"; non-numeric output yields nothing.
  const int codigo = QString::fromLatin1(p.readAllStandardOutput()).trimmed().toInt(&ok);
  if (!ok)
    return std::nullopt;
  return codigo;
}
