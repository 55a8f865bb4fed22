// Communications of PAF/UAP changes over loopback HTTP, against a server of
// its own process: a taxpayer with 5,000 ECFs in use confirmed and listed, a
// mark's read of the last communication among 100,000, and 240 marked ECFs
// (10 blocks) sent.
#include "Bench.h"
#include "BenchClient.h"
#include "RoadServer.h"
#include "core/uAplicativo.h"
#include "core/uControles.h"
#include "core/uDataModulo.h"
#include "core/uLoginState.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/remote/HttpTransport.h"
#include "platform/remote/ServerConnection.h"
#include "platform/ui/ScriptedDialogs.h"
#include "services/uAlteracoesPAFUAP.h"
#include "services/uDlgComunicacaoAlteracao.h"
#include "soap/SoapServer.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <sqlite3.h>

namespace {

constexpr int kECFs = 5000;
constexpr int kComunicacoes = 100000;

void Povoa(const QString &banco) {
  Engine e;
  e.open(banco);
  sqlite3_exec(e.handle(), "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt *ecf = nullptr;
  sqlite3_prepare_v2(e.handle(),
                     "INSERT INTO VAZORO.TBECF (NR_ANO_AUTORIZACAO, NR_PROCESSAMENTO, CD_IE, CD_CNPJ, "
                     "CD_ATO_HOMOLOGATORIO, NR_SERIE_EQUIPAMENTO, DT_AUTORIZACAO, FL_CONFIRMADO, TP_ACESSORIO, CD_MD5) "
                     "VALUES (2026, ?, '1002003004642', '78901234000105', '001/2015', ?, julianday('2026-01-01'), "
                     "'S', 'PAF', '0F1E2D3C4B5A69788796A5B4C3D2E1F0')",
                     -1, &ecf, nullptr);
  for (int i = 1; i <= kECFs; ++i) {
    const QByteArray serie = "FT0180" + QByteArray::number(i).rightJustified(6, '0');
    sqlite3_bind_int(ecf, 1, 100000 + i);
    sqlite3_bind_text(ecf, 2, serie.constData(), int(serie.size()), SQLITE_TRANSIENT);
    sqlite3_step(ecf);
    sqlite3_reset(ecf);
  }
  sqlite3_finalize(ecf);
  sqlite3_stmt *com = nullptr;
  sqlite3_prepare_v2(e.handle(),
                     "INSERT INTO VAZORO.TBVOK_ALT_PAF (ID_COM_ALT_PAF, NM_EMITENTE, CD_EMITENTE_TCR, CD_EMPRESA_IE, "
                     "CD_EMPRESA_CNPJ, DS_EMPRESA_ENDERECO, DS_EMPRESA_BAIRRO, DS_EMPRESA_MUNICIPIO, SG_EMPRESA_UF, "
                     "TP_ACESSORIO, DT_TRANSMISSAO, CD_ECF_NUMFAB1, CD_ECF_NUMFAB2) VALUES (?, 'ASSISTEC', '000018', "
                     "'1002003000000', '78901234000105', 'R', 'B', 'M', 'QZ', 'PAF', julianday('2025-01-01'), ?, ?)",
                     -1, &com, nullptr);
  for (int i = 1; i <= kComunicacoes; ++i) {
    const QByteArray a = "PX99" + QByteArray::number(i).rightJustified(8, '0');
    const QByteArray b = "PX98" + QByteArray::number(i).rightJustified(8, '0');
    sqlite3_bind_int(com, 1, 1000 + i);
    sqlite3_bind_text(com, 2, a.constData(), int(a.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(com, 3, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    sqlite3_step(com);
    sqlite3_reset(com);
  }
  sqlite3_finalize(com);
  sqlite3_exec(e.handle(), "COMMIT", nullptr, nullptr, nullptr);
}

} // namespace

VOKE_BENCH(alteracoes_paf_uap) {
  ServerDataDir dados;
  Povoa(dados.database(Ambiente::Producao));
  ServerProcess server(dados.dir());
  if (!server.startedOrReported())
    return;
  BenchClient cliente(server.url(), 0);
  UsuarioLogado.IdentificadorAcesso = QStringLiteral("1002003004154");
  UsuarioLogado.NomeInterventora = QStringLiteral("ASSISTEC AUTOMAÇÃO COMERCIAL LTDA");
  UsuarioLogado.TCRInterventora = QStringLiteral("000018");
  PastaAplicativo = dados.dir() + u'/';
  ScriptedDialogs caixas;
  caixas.onUnexpected = [](const QString &) {};
  TfAlteracoesPAFUAP::Pausa = [](int) {};
  TfDlgComunicacaoAlteracao dialogo;
  fDlgComunicacaoAlteracao = &dialogo;
  TfAlteracoesPAFUAP form;
  form.show();
  QApplication::processEvents();

  form.meIE->setText(QStringLiteral("1002003004642"));
  QElapsedTimer t;
  t.start();
  form.btConfirmarIEClick();
  QApplication::processEvents();
  const double lista = t.nsecsElapsed() / 1e9;
  const int linhas = form.cdsCredenciadosClone->Active() ? form.cdsCredenciadosClone->RecordCount() : 0;
  benchReport("taxpayer with 5,000 ECFs confirmed and listed", lista, "s", "<= 1", linhas >= kECFs && lista <= 1.0);

  form.labAcessorio->setText(QStringLiteral("PAF"));
  form.labMD5PAF->setText(QStringLiteral("A1B2C3D4E5F60718293A4B5C6D7E8F90"));
  // The worst of a few marks: each reads the ECF's last communication.
  double pior = 0;
  for (int i = 0; i < 240; ++i) {
    QElapsedTimer m;
    m.start();
    form.DBGrid1CellClick(i, 0);
    if (i < 10)
      pior = std::max(pior, m.nsecsElapsed() / 1e9);
  }
  benchReport("a mark's last-communication read among 100,000 (worst of 10)", pior, "s", "<= 0.1", pior <= 0.1);

  caixas.yes(QStringLiteral("Confirma transmissão"));
  t.restart();
  form.btConfirmarClick();
  const double envio = t.nsecsElapsed() / 1e9;
  const bool ok = caixas.texts().filter(QStringLiteral("gravado com sucesso!")).size() == 1 &&
                  caixas.texts().last().count(QStringLiteral("gravado com sucesso!")) == 10;
  benchReport("240 marked ECFs (10 blocks) sent over loopback HTTP", envio, "s", "<= 5", ok && envio <= 5.0);
  form.close();
  fDlgComunicacaoAlteracao = nullptr;
  dm = nullptr;
  PastaAplicativo.clear();
}
