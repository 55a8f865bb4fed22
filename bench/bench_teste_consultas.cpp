// The SQL console's "&Executar" of a query of 100,000 rows by 20 columns from
// the application server in its own process over loopback HTTP: the grid
// shows the result soon after the rows arrive.
#include "Bench.h"
#include "RoadServer.h"
#include "admin/uTesteConsultas.h"
#include "core/uAplicativo.h"
#include "core/uDataModulo.h"
#include "core/uLoginState.h"
#include "engine/Engine.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/remote/HttpTransport.h"
#include "platform/remote/ServerConnection.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/ui/ScriptedDialogs.h"
#include "soap/SoapServer.h"

#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTemporaryDir>

namespace {

constexpr int kLinhas = 100000;

// Notes when the last answer came off the wire.
class TransporteCronometrado : public Transport {
 public:
  TransporteCronometrado(std::unique_ptr<Transport> t, QElapsedTimer &relogio) : t_(std::move(t)), relogio_(relogio) {}
  void setUrl(const QString &url) override { t_->setUrl(url); }
  // Each call overwrites chegada, so after a run it holds the time of the last answer; the clock
  // must already be running.
  SoapResponse call(const SoapRequest &req) override {
    SoapResponse r = t_->call(req);
    chegada = relogio_.nsecsElapsed();
    return r;
  }
  qint64 chegada = 0;

 private:
  std::unique_ptr<Transport> t_;
  QElapsedTimer &relogio_;
};

// A table of 20 columns (numbers, texts, dates) and 100,000 rows from a cross
// join of digits.
void Povoa(const QString &banco) {
  Engine e;
  e.open(banco);
  e.execute(QStringLiteral("CREATE TABLE VAZORO.BENCH_DIGITOS (D NUMBER(1))"));
  for (int d = 0; d < 10; ++d)
    e.execute(QStringLiteral("INSERT INTO VAZORO.BENCH_DIGITOS VALUES (%1)").arg(d));
  QStringList colunas, valores;
  for (int c = 0; c < 20; ++c) {
    // Column types repeat every four: C0 NUMBER(10), C1 VARCHAR2(40), C2 DATE, C3 NUMBER(15,2),
    // then again from C4.
    const int tipo = c % 4;
    colunas << QStringLiteral("C%1 %2").arg(c).arg(tipo == 0   ? QStringLiteral("NUMBER(10)")
                                                   : tipo == 1 ? QStringLiteral("VARCHAR2(40)")
                                                   : tipo == 2 ? QStringLiteral("DATE")
                                                               : QStringLiteral("NUMBER(15,2)"));
    // For example C4 holds N * 5 and C8 holds N * 9.
    valores << (tipo == 0   ? QStringLiteral("N * %1").arg(c + 1)
                : tipo == 1 ? QStringLiteral("'TEXTO DA COLUNA %1 LINHA ' || TO_CHAR(N)").arg(c)
                : tipo == 2 ? QStringLiteral("TO_DATE('01/01/2020', 'dd/mm/yyyy') + MOD(N, 2000)")
                            : QStringLiteral("N * 1.25"));
  }
  e.execute(QStringLiteral("CREATE TABLE VAZORO.BENCH_CONSULTA (") + colunas.join(QStringLiteral(", ")) + u')');
  // N = A + 10B + 100C + 1000D + 10000E; for instance A = 3, B = 2 and the rest 0 gives N = 23.
  e.execute(QStringLiteral("INSERT INTO VAZORO.BENCH_CONSULTA SELECT ") + valores.join(QStringLiteral(", ")) +
            QStringLiteral(" FROM (SELECT A.D + 10 * B.D + 100 * C.D + 1000 * D.D + 10000 * E.D AS N FROM "
                           "VAZORO.BENCH_DIGITOS A, VAZORO.BENCH_DIGITOS B, VAZORO.BENCH_DIGITOS C, "
                           "VAZORO.BENCH_DIGITOS D, VAZORO.BENCH_DIGITOS E)"));
}

} // namespace

VOKE_BENCH(teste_consultas_executar) {
  ServerDataDir dados;
  // The production database is filled before the server process starts on that folder.
  Povoa(dados.database(Ambiente::Producao));

  DeploymentSettings cfg;
  cfg.load(QStringLiteral(VOKE_SOURCE_DIR "/config/demo/deployment.ini"));
  DeploymentSettings::setInstance(&cfg);
  ServerProcess servidor(dados.dir());
  QElapsedTimer relogio;
  auto cronometrado = std::make_unique<TransporteCronometrado>(std::make_unique<HttpTransport>(), relogio);
  // The raw pointer stays valid after ownership moves, because conn keeps the transport for the
  // whole benchmark.
  TransporteCronometrado *transporte = cronometrado.get();
  ServerConnection conn(std::move(cronometrado));
  conn.setURL(servidor.url());
  Tdm modulo(&conn);
  dm = &modulo;
  PastaAplicativo = dados.dir() + u'/';
  UsuarioLogado = TUsuarioLogado();
  UsuarioLogado.IdentificadorAcesso = QStringLiteral("12345674");
  ScriptedDialogs dialogs;
  dialogs.onUnexpected = [](const QString &t) { printf("  unexpected box: %s\n", qPrintable(t)); };
  {
    TfTesteConsultas form;
    form.resize(1366, 768);
    form.show();
    QApplication::processEvents();
    form.Memo1->setPlainText(QStringLiteral("SELECT * FROM VAZORO.BENCH_CONSULTA"));
    // Started just before the click, so chegada and the total share one origin.
    relogio.start();
    form.btExecutarSQLClick();
    QApplication::processEvents();
    // Events are processed and the grid repainted, so the time includes drawing the rows.
    form.DBGrid1->viewport()->repaint();
    const double total = relogio.nsecsElapsed() / 1e9;
    // Time from the last answer's arrival to the painted grid: the client's own work after the
    // transfer.
    const double depois = (relogio.nsecsElapsed() - transporte->chegada) / 1e9;
    // Requires all 100,000 rows and exactly 20 fields.
    const bool todas = form.ClientDataSet1->Active() && form.ClientDataSet1->RecordCount() == kLinhas &&
                       form.ClientDataSet1->FieldCount() == 20;
    printf("  whole \"&Executar\", the transfer included: %.2f s\n", total);
    benchReport("\"&Executar\" of 100,000 rows x 20 columns: grid shown after the rows arrived", depois, "s", "<= 1",
                todas && depois <= 1.0);
  }
  // Clears the globals pointing at this benchmark's local objects.
  dm = nullptr;
  DeploymentSettings::setInstance(nullptr);
  UsuarioLogado = TUsuarioLogado();
}
