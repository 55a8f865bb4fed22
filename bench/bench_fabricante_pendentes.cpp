// D.3's list of pending initializations over loopback HTTP, against a server
// of its own process: 200,000 transmitted ECFs of five prefixes (20,000
// pending under the manufacturer's, 1,000 more of them with a use
// authorization for the same user) and 300,000 authorizations.
#include "Bench.h"
#include "BenchClient.h"
#include "RoadServer.h"
#include "core/uDataModulo.h"
#include "core/uLoginState.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/remote/HttpTransport.h"
#include "platform/remote/ServerConnection.h"
#include "platform/ui/ScriptedDialogs.h"
#include "services/uFabricante_CancelamentoInicializacaoPendente.h"
#include "soap/SoapServer.h"

#include <QApplication>
#include <QDir>
#include <QTableView>
#include <QTemporaryDir>
#include <sqlite3.h>

namespace {

constexpr int kTransmitidos = 200000;
constexpr int kPendentes = 20000;    // listed: FT, "N", no authorization for the user
constexpr int kJaAutorizados = 1000; // FT, "N", but authorized for the same CNPJ: not listed
constexpr int kAutorizacoes = 300000;

QByteArray Serie(const char *prefixo, int i) { return prefixo + QByteArray::number(i).rightJustified(10, '0'); }

void Povoa(const QString &banco) {
  Engine e;
  e.open(banco);
  sqlite3_exec(e.handle(), "BEGIN", nullptr, nullptr, nullptr);
  // The schema's own sample sendings would be listed too.
  sqlite3_exec(e.handle(), "DELETE FROM VAZORO.TBVOK_ECF_FAB", nullptr, nullptr, nullptr);
  sqlite3_stmt *fab = nullptr;
  sqlite3_prepare_v2(e.handle(),
                     "INSERT INTO VAZORO.TBVOK_ECF_FAB (FL_AUTORIZADO, NR_SERIE_EQUIPAMENTO, DT_TRANSMISSAO, CD_CNI, "
                     "CD_CNPJ_USU, CD_IE_USU, CD_CNPJ_INT, CD_IE_INT, NM_INTERVENTORA, CD_CPAD_DE, CD_CPAD_AE, "
                     "CD_ATO_HOMOLOGATORIO) VALUES (?, ?, julianday('2025-01-10'), '101', ?, '1002003004642', "
                     "'11222333000181', '1002003004154', 'ASSISTEC', 'A', 'B', '001/2015')",
                     -1, &fab, nullptr);
  sqlite3_stmt *ecf = nullptr;
  sqlite3_prepare_v2(e.handle(),
                     "INSERT INTO VAZORO.TBECF (NR_ANO_AUTORIZACAO, NR_PROCESSAMENTO, CD_IE, CD_CNPJ, "
                     "CD_ATO_HOMOLOGATORIO, NR_SERIE_EQUIPAMENTO, DT_AUTORIZACAO, FL_CONFIRMADO) VALUES (2025, ?, "
                     "'1002003004642', ?, '001/2015', ?, julianday('2025-02-01'), 'S')",
                     -1, &ecf, nullptr);
  int autorizacoes = 0;
  const auto autoriza = [&](const QByteArray &serie, const QByteArray &cnpj) {
    sqlite3_bind_int(ecf, 1, ++autorizacoes);
    sqlite3_bind_text(ecf, 2, cnpj.constData(), int(cnpj.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(ecf, 3, serie.constData(), int(serie.size()), SQLITE_TRANSIENT);
    sqlite3_step(ecf);
    sqlite3_reset(ecf);
  };
  const char *prefixos[] = {"PX", "ES", "UR", "EP"};
  for (int i = 0; i < kTransmitidos; ++i) {
    // The first 21,000 are the manufacturer's pending ones; the others are
    // spread over the prefixes, pending, authorized or cancelled.
    const bool nossos = i < kPendentes + kJaAutorizados;
    const QByteArray serie = Serie(nossos ? "FT" : prefixos[i % 4], i);
    const QByteArray cnpj = QByteArray::number(10000000000000LL + i % 5000 * 97);
    const char *fl = nossos ? "N" : (i % 3 == 0 ? "N" : i % 3 == 1 ? "S" : "C");
    sqlite3_bind_text(fab, 1, fl, 1, SQLITE_STATIC);
    sqlite3_bind_text(fab, 2, serie.constData(), int(serie.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(fab, 3, cnpj.constData(), int(cnpj.size()), SQLITE_TRANSIENT);
    sqlite3_step(fab);
    sqlite3_reset(fab);
    if ((nossos && i >= kPendentes) || (!nossos && fl[0] == 'S'))
      autoriza(serie, cnpj);
    // A pending ECF authorized for another user is still pending for this one.
    else if (nossos && i % 10 == 0)
      autoriza(serie, QByteArray("99999999000191"));
  }
  for (int i = 0; autorizacoes < kAutorizacoes; ++i)
    autoriza(Serie("BE", i), QByteArray::number(20000000000000LL + i % 7000 * 89));
  sqlite3_finalize(fab);
  sqlite3_finalize(ecf);
  sqlite3_exec(e.handle(), "COMMIT", nullptr, nullptr, nullptr);
}

} // namespace

VOKE_BENCH(fabricante_pendentes) {
  ServerDataDir dados;
  Povoa(dados.database(Ambiente::Producao));
  ServerProcess server(dados.dir());
  if (!server.startedOrReported())
    return;
  BenchClient cliente(server.url(), 3);
  UsuarioLogado.IdentificadorAcesso = QStringLiteral("12345678000195");
  UsuarioLogado.PrefixoFabricante = QStringLiteral("FT");
  ScriptedDialogs caixas;
  caixas.onUnexpected = [](const QString &) {};

  QElapsedTimer t;
  t.start();
  {
    TfFabricante_CancelamentoInicializacaoPendente form;
    form.show();
    QApplication::processEvents();
    form.DBGrid1->viewport()->repaint();
    const double lista = t.nsecsElapsed() / 1e9;
    const int linhas = cliente.modulo().cdsTempo1->Active() ? cliente.modulo().cdsTempo1->RecordCount() : 0;
    benchReport("pending list of 20,000 among 200,000, read and shown", lista, "s", "<= 1",
                linhas == kPendentes && lista <= 1.0);
    if (linhas != kPendentes)
      printf("  rows listed: %d (expected %d)\n", linhas, kPendentes);
    form.close();
  }
  dm = nullptr;
}
