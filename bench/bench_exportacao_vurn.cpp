// The yearly export for VURN (console G.4) in mode 2 over 300,000 use
// authorizations spread over 40 years, from the application server in its
// own process over loopback HTTP: one request per registration prefix and
// year, the rows written to the year's file as they come, so the client's
// memory stays flat however large the register.
#include "Bench.h"
#include "BenchClient.h"
#include "RoadServer.h"
#include "admin/uGerente.h"
#include "admin/uGerenteLotes.h"
#include "common/Endpoints.h"
#include "core/uAplicativo.h"
#include "core/uDataModulo.h"
#include "core/uGridTools.h"
#include "core/uLoginState.h"
#include "engine/Engine.h"
#include "platform/remote/HttpTransport.h"
#include "platform/remote/ServerConnection.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/Clock.h"
#include "platform/ui/ScriptedDialogs.h"
#include "soap/SoapServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

namespace {

constexpr int kAutorizacoes = 300000;
constexpr int kPrimeiroAno = 1986; // 40 years: 1986 to 2025

// N = 0..299999 from six digit lists; every value follows from N. The
// registrations spread over every two-digit prefix. Returns the rows the
// export must write (the schema's own demo rows too).
qint64 Povoa(const QString &banco) {
  Engine e;
  e.open(banco);
  QString digitos = QStringLiteral("(SELECT 0 AS D FROM DUAL");
  for (int i = 1; i < 10; ++i)
    digitos += QStringLiteral(" UNION ALL SELECT %1 FROM DUAL").arg(i);
  digitos += u')';
  QString de;
  for (int i = 0; i < 6; ++i)
    de += (i ? QStringLiteral(", ") : QString()) + digitos + QStringLiteral(" D%1").arg(i);
  const QString n = QStringLiteral("(D0.D + 10 * D1.D + 100 * D2.D + 1000 * D3.D + 10000 * D4.D + 100000 * D5.D)");
  e.execute(QStringLiteral("INSERT INTO VAZORO.TBECF (NR_ANO_AUTORIZACAO, NR_PROCESSAMENTO, CD_IE, CD_CNPJ, "
                           "CD_ATO_HOMOLOGATORIO, NR_SERIE_EQUIPAMENTO, DT_AUTORIZACAO, DT_CESSACAO, FL_CONFIRMADO) "
                           "SELECT %2 + MOD(%1, 40), 100000 + %1, LPAD(TO_CHAR(MOD(%1 * 7919, 100)), 2, '0') || "
                           "LPAD(TO_CHAR(%1 + 1), 11, '0'), '11222333000181', '001/2015', 'BV' || LPAD(TO_CHAR(%1), 10, '0'), "
                           "TO_DATE('02/01/%2 09:00:00', 'dd/mm/yyyy hh24:mi:ss') + MOD(%1, 40) * 365.25 + "
                           "MOD(%1, 300), DECODE(MOD(%1, 4), 0, TO_DATE('01/01/2030', 'dd/mm/yyyy'), NULL), 'S' "
                           "FROM ")
                .arg(n)
                .arg(kPrimeiroAno) +
            de + QStringLiteral(" WHERE %1 < %2").arg(n).arg(kAutorizacoes));
  const DataPacket total = e.query(QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBECF WHERE CD_IE <> '0000000000000'"));
  return total.rows.isEmpty() ? 0 : total.rows[0].value(0).toLongLong();
}

} // namespace

VOKE_BENCH(exportacao_vurn) {
  ServerDataDir dados({QStringLiteral("app")});
  const qint64 esperadas = Povoa(dados.database(Ambiente::Producao));

  ServerProcess servidor(dados.dir());
  BenchClient cliente(servidor.url(), 2);
  PastaAplicativo = dados.filePath(QStringLiteral("app")) + u'/';
  IniFile config(PastaAplicativo + QStringLiteral("CONFIG.INI"));
  ConfigIni = &config;
  UsuarioLogado.Departamento = QStringLiteral("KOVAN");
  FixedClock relogio(QDateTime(QDate(2025, 12, 15), QTime(4, 0)));
  Clock::setInstance(&relogio);
  ScriptedDialogs dialogs;
  dialogs.onUnexpected = [](const QString &t) { printf("  unexpected box: %s\n", qPrintable(t)); };

  {
    TfGerente gerente;
    dialogs.yes(QStringLiteral("Exportação de dados ECF"));
    const qint64 base = residentBytes();
    restartPeak();
    QElapsedTimer relogioDaExportacao;
    relogioDaExportacao.start();
    gerente.ExecutaItem(QStringLiteral("G.4"));
    const double segundos = relogioDaExportacao.nsecsElapsed() / 1e9;
    const qint64 pico = procStatusKb("self", "VmHWM:") * 1024;
    qint64 linhas = 0;
    for (int ano = 1982; ano <= 2025; ++ano) {
      QFile f(PastaDeConsultasSalvas() + u'/' + LotesDoGerente::ArquivoDoExercicio(ano));
      if (f.open(QIODevice::ReadOnly))
        linhas += f.readAll().count('\n');
    }
    printf("  %lld lines in the year files (%lld expected), %d requests\n", linhas, esperadas, cliente.conn.requestCount());
    benchReport("G.4 mode 2, 300,000 authorizations over 40 years (loopback HTTP)", segundos, "s", "<= 60",
                segundos <= 60 && linhas == esperadas);
    const double acima = double(qMax<qint64>(0, pico - base)) / (1024 * 1024);
    benchReport("G.4 mode 2: peak resident above baseline", acima, "MB", "<= 32", acima <= 32);
  }
  Clock::setInstance(nullptr);
  ConfigIni = nullptr;
  dm = nullptr;
  UsuarioLogado = TUsuarioLogado();
}
