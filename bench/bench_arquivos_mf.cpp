// The bulk download of every stored fiscal-memory file ("Todos do Sistema")
// from the application server in its own process over loopback HTTP: the
// client's resident memory stays near its baseline (one blob at a time,
// released once on disk) and the files come at a useful pace.
#include "Bench.h"
#include "BenchClient.h"
#include "RoadServer.h"
#include "admin/uConsultaArquivosMF.h"
#include "common/Endpoints.h"
#include "core/uAplicativo.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uLoginState.h"
#include "engine/Engine.h"
#include "platform/remote/HttpTransport.h"
#include "platform/remote/ServerConnection.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/ScriptedDialogs.h"
#include "soap/SoapServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

constexpr int kArquivos = 200;
constexpr int kPorInscricao = 10;
constexpr qint64 kTamanho = 5 * 1024 * 1024;

// The production database holding 200 files of 5 MB (incompressible: the
// stored blob is as large as the file), ten per registration.
void Povoa(const QString &banco, const QString &trabalho) {
  const QString mf = QDir(trabalho).filePath(QStringLiteral("amostra.MF"));
  {
    QFile f(mf);
    f.open(QIODevice::WriteOnly);
    QByteArray dados(kTamanho, Qt::Uninitialized);
    QRandomGenerator gerador(52);
    gerador.fillRange(reinterpret_cast<quint32 *>(dados.data()), dados.size() / 4);
    f.write(dados);
  }
  CompactaArquivo(mf, mf + QStringLiteral(".zib"));
  QFile z(mf + QStringLiteral(".zib"));
  z.open(QIODevice::ReadOnly);
  const QByteArray blob = z.readAll();
  Engine e;
  e.open(banco);
  for (int i = 0; i < kArquivos; ++i) {
    const QString serie = QStringLiteral("BE04%1").arg(i, 8, 10, QLatin1Char('0'));
    const QString ie = QStringLiteral("20039%1").arg(i / kPorInscricao, 8, 10, QLatin1Char('0'));
    e.execute(QStringLiteral("INSERT INTO VAZORO.TBECF (NR_ANO_AUTORIZACAO, NR_PROCESSAMENTO, CD_IE, "
                             "NR_SERIE_EQUIPAMENTO, DT_AUTORIZACAO, FL_CONFIRMADO) VALUES (2040, %1, '%2', '%3', "
                             "SYSDATE, 'S')")
                  .arg(i + 1)
                  .arg(ie, serie));
    e.execute(QStringLiteral("INSERT INTO VAZORO.TBVOK_ARQ_MF (NR_SERIE_EQUIPAMENTO, ID_ATESTADO, NM_ARQUIVO, ARQ_MF) "
                             "VALUES ('%1', %2, '%1_20250101_101010.zib', :ARQ_MF)")
                  .arg(serie)
                  .arg(i + 1),
              {Param{QStringLiteral("ARQ_MF"), FieldType::Blob, blob}});
  }
}

} // namespace

VOKE_BENCH(arquivos_mf) {
  ServerDataDir dados({QStringLiteral("app"), QStringLiteral("trabalho")});
  Povoa(dados.database(Ambiente::Producao), dados.filePath(QStringLiteral("trabalho")));

  ServerProcess servidor(dados.dir());
  BenchClient cliente(servidor.url(), 2);
  PastaAplicativo = dados.filePath(QStringLiteral("app")) + u'/';
  IniFile config(PastaAplicativo + QStringLiteral("CONFIG.INI"));
  ConfigIni = &config;
  UsuarioLogado.Departamento = QStringLiteral("KOVAN");
  ScriptedDialogs dialogs;
  QString resumo;
  dialogs.onUnexpected = [](const QString &t) { printf("  unexpected box: %s\n", qPrintable(t)); };

  {
    TfConsultaArquivosMF form;
    const qint64 base = residentBytes();
    restartPeak();
    QElapsedTimer relogio;
    relogio.start();
    form.tbTodosDoSistemaClick();
    const double segundos = relogio.nsecsElapsed() / 1e9;
    const qint64 pico = procStatusKb("self", "VmHWM:") * 1024;
    resumo = dialogs.lastText();
    const double acima = double(qMax<qint64>(0, pico - base)) / (1024 * 1024);
    printf("  %s\n", qPrintable(resumo.simplified()));
    benchReport("bulk download of 200 files of 5 MB: peak resident above baseline", acima, "MB", "<= 64",
                acima <= 64);
    benchReport("bulk download of 200 files of 5 MB: pace", kArquivos / segundos, "files/s", ">= 5",
                kArquivos / segundos >= 5);
  }
  ConfigIni = nullptr;
  dm = nullptr;
  UsuarioLogado = TUsuarioLogado();
}
