// The engine: what the Oracle-to-SQLite rewriter costs on a typical client
// statement, and single-row inserts committing one by one, engine against raw SQLite.
#include "Bench.h"
#include "engine/Engine.h"

#include <QDir>
#include <QTemporaryDir>
#include <sqlite3.h>
#include <time.h>

namespace {
struct SchemaDb {
  QTemporaryDir tmp;
  Engine engine;
  SchemaDb() {
    const QString path = QDir(tmp.path()).filePath(QStringLiteral("bench.db"));
    Engine::createDatabase(path, QStringLiteral(VOKE_SOURCE_DIR "/appserver/schema"));
    engine.open(path);
  }
};
} // namespace

VOKE_BENCH(engine_rewrite) {
  SchemaDb db;
  // The intervention-company list as the login builds it: about 500 characters.
  const QString sql = QStringLiteral(
      "SELECT DECODE(FL_ACESSO_INICIAL,'X','Indefinida','S','Gerada','N','Iniciada') FL_ACESSO_INICIAL, "
      "DECODE(ID_SITUACAO,1,'Ativo',2,'Suspenso',4,'Cancelado',5,'Bloqueado',6,'Revogado') SITUACAO, "
      "CD_TCR, NM_EMPRESA_INTERVENTORA, CD_CNPJ, CD_IE, DS_ENDERECO, DS_BAIRRO, DS_MUNICIPIO, CD_CEP, CD_UF, "
      "DS_FONE, DS_EMAIL, NM_RESPONSAVEL, ID_SITUACAO, DT_SITUACAO, SN_ACESSO, DT_ACESSO_VALIDADE, FL_BLOQUEIO_USR "
      "FROM VAZORO.TBEMPRESA_INTERVENTORA WHERE TRUNC(DT_SITUACAO) <= SYSDATE AND CD_TCR <> '999999' "
      "ORDER BY NM_EMPRESA_INTERVENTORA");
  const int n = 20000;
  for (int i = 0; i < 200; ++i)
    db.engine.translate(sql);
  // CPU time of this thread: the work the rewriter adds, whatever else the machine runs.
  auto cpuNs = [] {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
  };
  QElapsedTimer t;
  t.start();
  const qint64 cpu0 = cpuNs();
  for (int i = 0; i < n; ++i)
    db.engine.translate(sql);
  const double cpuUs = (cpuNs() - cpu0) / 1e3 / n;
  const double wallUs = t.nsecsElapsed() / 1e3 / n;
  printf("  statement of %d characters\n", int(sql.size()));
  benchReport("rewrite of a typical statement, wall clock", wallUs, "us", "-", true);
  benchReport("rewrite of a typical statement, CPU time", cpuUs, "us", "< 20", cpuUs < 20);
}

VOKE_BENCH(engine_inserts) {
  SchemaDb db;
  Engine &e = db.engine;
  e.execute(
      QStringLiteral("CREATE TABLE VAZORO.TBBENCH_ENGINE (ID NUMBER(10) NOT NULL, NOME VARCHAR2(40), VL NUMBER(15,2), "
                     "DT DATE, CONSTRAINT PK_TBBENCH_ENGINE PRIMARY KEY (ID))"));
  sqlite3_exec(e.handle(),
               "CREATE TABLE VAZORO.TBBENCH_RAW (ID INTEGER NOT NULL PRIMARY KEY, NOME TEXT, VL REAL, DT REAL)",
               nullptr, nullptr, nullptr);
  const int n = 10000;
  // Raw SQLite: the same kind of statement text, prepared and committed one by one.
  QElapsedTimer t;
  t.start();
  for (int i = 0; i < n; ++i) {
    const QByteArray sql =
        QStringLiteral(
            "INSERT INTO VAZORO.TBBENCH_RAW (ID, NOME, VL, DT) VALUES (%1, 'Empresa número %1', %2, 45730.5)")
            .arg(i)
            .arg(i * 1.25)
            .toUtf8();
    sqlite3_exec(e.handle(), sql.constData(), nullptr, nullptr, nullptr);
  }
  const double raw = n / (t.nsecsElapsed() / 1e9);
  t.restart();
  for (int i = 0; i < n; ++i)
    e.execute(
        QStringLiteral("INSERT INTO VAZORO.TBBENCH_ENGINE (ID, NOME, VL, DT) VALUES (%1, 'Empresa número %1', %2, "
                       "TO_DATE('14/03/2025 12:00:00','dd/mm/yyyy hh24:mi:ss'))")
            .arg(i)
            .arg(i * 1.25));
  const double engine = n / (t.nsecsElapsed() / 1e9);
  const bool complete = e.query(QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBBENCH_ENGINE")).rows[0][0].toInt() == n;
  benchReport("10,000 inserts, raw SQLite", raw, "per s", "-", true);
  benchReport("10,000 inserts through the engine", engine, "per s", "-", complete);
  benchReport("ratio engine / raw", engine / raw, "x", ">= 0.5", engine / raw >= 0.5);
}
