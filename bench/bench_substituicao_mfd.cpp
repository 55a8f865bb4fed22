// MFD replacement requests on the in-process road (every packet encoded and
// decoded as on the wire): a taxpayer with 2,000 active ECFs among 100,000
// requests in the table; the confirmation lists the ECFs with the counts of
// their open and completed requests, for a company and for the staff.
#include "Bench.h"
#include "EstradaEmProcesso.h"
#include "core/uAplicativo.h"
#include "core/uDataModulo.h"
#include "core/uLoginState.h"
#include "core/uPerfis.h"
#include "core/uPrincipalFormularios.h"
#include "engine/Engine.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/remote/ServerConnection.h"
#include "platform/remote/inprocess/InProcessTransport.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/ui/ScriptedDialogs.h"
#include "services/uSubstituicaoMFD.h"
#include "soap/AppService.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <sqlite3.h>

namespace {

// The taxpayer's ECFs get serials FT0190000001 to FT0190002000; their requests use the same
// serials.
constexpr int kECFs = 2000;
constexpr int kPedidos = 100000;
constexpr int kPedidosPorECF = 2; // of the taxpayer's ECFs: one completed, every fourth one open
const QString kIE = QStringLiteral("1002003004642");

// Fills TBECF and the request table in one transaction. On the first request insert that fails it
// prints the error and stops, and the rows already inserted are still committed.
void povoa(Engine &e) {
  // One transaction around all 102,000 inserts, so they are written once at COMMIT and not row by
  // row.
  sqlite3_exec(e.handle(), "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt *ecf = nullptr;
  sqlite3_prepare_v2(e.handle(),
                     "INSERT INTO VAZORO.TBECF (NR_ANO_AUTORIZACAO, NR_PROCESSAMENTO, CD_IE, CD_CNPJ, "
                     "CD_ATO_HOMOLOGATORIO, NR_SERIE_EQUIPAMENTO, DT_AUTORIZACAO, FL_CONFIRMADO) "
                     "VALUES (2031, ?, '1002003004642', '78901234000105', '001/2015', ?, julianday('2026-01-01'), 'S')",
                     -1, &ecf, nullptr);
  for (int i = 1; i <= kECFs; ++i) {
    // For example i = 7 gives FT0190000007, with processing number 200007.
    const QByteArray serie = "FT0190" + QByteArray::number(i).rightJustified(6, '0');
    sqlite3_bind_int(ecf, 1, 200000 + i);
    sqlite3_bind_text(ecf, 2, serie.constData(), int(serie.size()), SQLITE_TRANSIENT);
    sqlite3_step(ecf);
    sqlite3_reset(ecf);
  }
  sqlite3_finalize(ecf);
  sqlite3_stmt *ped = nullptr;
  sqlite3_prepare_v2(e.handle(),
                     "INSERT INTO VAZORO.TBVOK_SUBST_MFD (ID_SUBST_MFD, CD_ECF_NUM_FAB, NM_INTERVENTORA, "
                     "CD_TCR_INTERVENTORA, NM_EMPRESA, CD_EMPRESA_IE, CD_EMPRESA_IM, CD_EMPRESA_CNPJ, "
                     "DS_EMPRESA_ENDERECO, DS_EMPRESA_BAIRRO, DS_EMPRESA_MUNICIPIO, SG_EMPRESA_UF, CD_ECF_ATO, "
                     "CD_ECF_TP_EQUIP, CD_ECF_MARCA, CD_ECF_MODELO, DS_ECF_VERSAO_SB, NM_ARQUIVO, CD_MD5_ARQUIVO, "
                     "CD_SITUACAO_ARQ, ID_ATESTADO, DT_TRANSMISSAO) VALUES (?, ?, 'ASSISTEC', '000018', 'MERCADINHO', "
                     "?, ' - ', '78901234000105', 'RUA', 'BAIRRO', 'VILA NOVA', 'QZ', '001/2015', 'ECF-IF', "
                     "'FISCALTEC', 'FT-2000', '01.00.05', 'FT0190_TDM.TXT', '0123456789ABCDEF0123456789ABCDEF', 1, ?, "
                     "julianday('2025-01-01'))",
                     -1, &ped, nullptr);
  for (int i = 1; i <= kPedidos; ++i) {
    // The taxpayer's ECFs first, then other taxpayers' serials.
    const bool doContribuinte = i <= kECFs * kPedidosPorECF;
    // Two passes over the taxpayer's ECFs: i = 1 to 2000 gives n = 1 to 2000, and i = 2001 to 4000
    // gives n = 1 to 2000 again (i = 2500 gives n = 500). From i = 4001 on, n = i with the FT0191
    // prefix, so those serials never match a TBECF row.
    const int n = doContribuinte ? (i - 1) % kECFs + 1 : i;
    const QByteArray serie = (doContribuinte ? "FT0190" : "FT0191") + QByteArray::number(n).rightJustified(6, '0');
    // Other taxpayers' IEs cycle through 5,000 values, e.g. i = 4001 gives 1002003004001.
    const QByteArray ie = doContribuinte ? kIE.toLatin1() : "100200" + QByteArray::number(3000000 + i % 5000);
    sqlite3_bind_int(ped, 1, 500000 + i);
    sqlite3_bind_text(ped, 2, serie.constData(), int(serie.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(ped, 3, ie.constData(), int(ie.size()), SQLITE_TRANSIENT);
    // Only second-pass requests whose n is a multiple of 4 are left with a null ID_ATESTADO: 500
    // open. The other 3,500 of the taxpayer's requests are completed, so every ECF has at least
    // one.
    const bool aberto = doContribuinte && i > kECFs && n % 4 == 0;
    if (aberto)
      sqlite3_bind_null(ped, 4);
    else
      sqlite3_bind_int(ped, 4, 700000 + i);
    if (sqlite3_step(ped) != SQLITE_DONE) {
      printf("  insert failed: %s\n", sqlite3_errmsg(e.handle()));
      break;
    }
    sqlite3_reset(ped);
  }
  sqlite3_finalize(ped);
  sqlite3_exec(e.handle(), "COMMIT", nullptr, nullptr, nullptr);
}

// Nanoseconds to seconds.
double segundos(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }

// The open and completed counts of the list, summed.
void somaContagens(ClientDataSet *ds, qint64 *abertos, qint64 *realizadas) {
  *abertos = *realizadas = 0;
  // Moves the dataset cursor over every record, starting from the first.
  for (ds->First(); !ds->Eof(); ds->Next()) {
    *abertos += ds->FieldByName(QStringLiteral("EM_ABERTO"))->AsInteger();
    *realizadas += ds->FieldByName(QStringLiteral("REALIZADAS"))->AsInteger();
  }
}

} // namespace

VOKE_BENCH(substituicao_mfd) {
  // The in-process road gets povoa, which fills its database.
  EstradaEmProcesso estrada(povoa);
  ServerConnection &conn = estrada.conn;

  DeploymentSettings implantacao;
  QString erro;
  implantacao.load(QStringLiteral(VOKE_SOURCE_DIR "/config/demo/deployment.ini"), &erro);
  // The settings object is local, so the global instance is cleared again before it goes out of
  // scope.
  DeploymentSettings::setInstance(&implantacao);
  PastaAplicativo = estrada.tmp.path() + u'/';
  // The eligibility rule is another form's and is not what is measured here.
  const auto regraAnterior = FormulariosDoMenu::RegraResolucao5234;
  // Every IE passes this rule while measuring; the previous rule is put back at the end.
  FormulariosDoMenu::RegraResolucao5234 = [](const QString &) { return true; };
  ScriptedDialogs dialogs;
  // Unexpected message boxes are answered silently, so none blocks the run.
  dialogs.onUnexpected = [](const QString &) {};
  {
    Tdm modulo(&conn);
    // The global data module points at a local object; it is set back to null before that object
    // is destroyed.
    dm = &modulo;
    const struct {
      const char *quem;
      int perfil;
    } perfis[] = {{"company", perfilInterventora}, {"staff", 2}};
    for (const auto &p : perfis) {
      // The user is rebuilt for each profile, so nothing from the previous run carries over.
      UsuarioLogado = TUsuarioLogado();
      UsuarioLogado.CodigoPerfil = p.perfil;
      UsuarioLogado.TCRInterventora = QStringLiteral("000018");
      UsuarioLogado.NomeInterventora = QStringLiteral("ASSISTEC AUTOMAÇÃO COMERCIAL LTDA");
      TfSubstituicaoMFD form;
      form.show();
      // Lets the form finish showing before the clock starts, so only the confirmation is timed.
      QApplication::processEvents();
      form.meIE->setText(kIE);
      QElapsedTimer t;
      t.start();
      form.btConfirmarClick();
      const double confirmacao = segundos(t);
      qint64 abertos = 0, realizadas = 0;
      // An inactive dataset counts as 0 rows, and the sums are then skipped.
      const int linhas = form.cdsCredenciados->Active() ? form.cdsCredenciados->RecordCount() : 0;
      if (linhas)
        somaContagens(form.cdsCredenciados, &abertos, &realizadas);
      // 2,000 ECFs of the bench and the taxpayer's demo ones; every bench ECF
      // has its completed request, every fourth one an open one.
      const bool certo = linhas >= kECFs && realizadas >= kECFs * (kPedidosPorECF - 1) && abertos >= kECFs / 4;
      if (!certo)
        printf("  %d ECFs listed, %lld open and %lld completed requests counted\n", linhas, qlonglong(abertos),
               qlonglong(realizadas));
      const QString rotulo = QStringLiteral("%1: confirmed, 2,000 ECFs listed with their counts (100,000 requests)")
                                 .arg(QString::fromLatin1(p.quem));
      // Passes only when the counts are right and the confirmation took at most one second.
      benchReport(qPrintable(rotulo), confirmacao, "s", "<= 1", certo && confirmacao <= 1.0);
      form.close();
    }
    dm = nullptr;
  }
  // Restores every global changed above, so later benchmarks start clean.
  FormulariosDoMenu::RegraResolucao5234 = regraAnterior;
  DeploymentSettings::setInstance(nullptr);
  UsuarioLogado = TUsuarioLogado();
  PastaAplicativo.clear();
}
