// The general table tool among 100,000 certificates, on the in-process road
// (every packet encoded and decoded as on the wire): the table list when the
// window opens, a certificate found by its number with its column list
// filled, and the 1000-row view up to the viewer's rows.
#include "Bench.h"
#include "EstradaEmProcesso.h"
#include "core/uAplicativo.h"
#include "core/uControles.h"
#include "core/uDataModulo.h"
#include "core/uLoginState.h"
#include "engine/Engine.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/remote/ServerConnection.h"
#include "platform/remote/inprocess/InProcessTransport.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/ui/ScriptedDialogs.h"
#include "registries/uCorrecoesEventuaisTabelasDiversas.h"
#include "registries/uVisualDados.h"
#include "soap/AppService.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <sqlite3.h>

namespace {

constexpr int kAtestados = 100000;
constexpr qint64 kBase = 1000000; // past the demo rows the schema brings

void povoa(Engine &e) {
  sqlite3_exec(e.handle(), "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt *ins = nullptr;
  sqlite3_prepare_v2(e.handle(),
                     "INSERT INTO VAZORO.TBVOK_INTERVENCOES (ID_ATESTADO, CD_EMITENTE_IE, NM_EMITENTE, "
                     "CD_EMITENTE_TCR, CD_EMPRESA_IE, NM_EMPRESA, CD_ECF_NUMFAB, DS_INTERV_MOTIVO, "
                     "DS_INTERV_LOCAL, FL_FLAG_CONTROLE, QT_COO_ANTES, VLR_GT_APOS, DT_TRANSMISSAO) "
                     "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,julianday('2020-01-01')+?)",
                     -1, &ins, nullptr);
  const auto texto = [&ins](int c, const QByteArray &v) {
    sqlite3_bind_text(ins, c, v.constData(), int(v.size()), SQLITE_TRANSIENT);
  };
  for (int i = 1; i <= kAtestados; ++i) {
    sqlite3_bind_int64(ins, 1, kBase + i);
    texto(2, QByteArray("100200300") + QByteArray::number(4000 + i % 10));
    texto(3, "ASSISTEC AUTOMAÇÃO COMERCIAL LTDA");
    texto(4, "000018");
    texto(5, QByteArray("100200") + QByteArray::number(3000000 + i % 5000));
    texto(6, "MERCADINHO BOA VISTA LTDA");
    texto(7, QByteArray("FT01") + QByteArray::number(10000000 + i % 20000));
    texto(8, "02 - MANUTENÇÃO SEM SUBSTITUIÇÃO DE VERSÃO SB");
    texto(9, "ESTABELECIMENTO");
    texto(10, "S0001--1------");
    sqlite3_bind_int64(ins, 11, qint64(i) * 7);
    sqlite3_bind_double(ins, 12, i * 1.25);
    sqlite3_bind_double(ins, 13, i / 100.0);
    if (sqlite3_step(ins) != SQLITE_DONE) {
      printf("  insert failed: %s\n", sqlite3_errmsg(e.handle()));
      break;
    }
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  sqlite3_exec(e.handle(), "COMMIT", nullptr, nullptr, nullptr);
}

double segundos(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }

} // namespace

VOKE_BENCH(correcoes_tabelas) {
  EstradaEmProcesso estrada(povoa);
  ServerConnection &conn = estrada.conn;

  DeploymentSettings implantacao;
  QString erro;
  implantacao.load(QStringLiteral(VOKE_SOURCE_DIR "/config/demo/deployment.ini"), &erro);
  DeploymentSettings::setInstance(&implantacao);
  PastaAplicativo = estrada.tmp.path() + u'/';
  UsuarioLogado.CodigoPerfil = 2;
  ScriptedDialogs dialogs;
  dialogs.onUnexpected = [](const QString &t) { printf("  unexpected message: %s\n", qPrintable(t)); };
  {
    Tdm modulo(&conn);
    dm = &modulo;
    TfCorrecoesEventuaisTabelasDiversas form;

    QElapsedTimer t;
    t.start();
    form.show();
    QApplication::processEvents();
    const double lista = segundos(t);
    const int tabelas = int(form.rgTabelas->Items().size());
    benchReport("window opened with the table list", lista, "s", "<= 1", lista <= 1.0 && tabelas > 10);

    const int i = form.rgTabelas->Items().indexOf(QStringLiteral("TBVOK_INTERVENCOES"));
    t.restart();
    form.rgTabelas->Button(i)->click();
    form.edChave1->setText(QString::number(kBase + kAtestados / 2));
    form.btPesquisar->click();
    QApplication::processEvents();
    const double pesquisa = segundos(t);
    benchReport("TBVOK_INTERVENCOES chosen, one certificate found, column list filled", pesquisa, "s", "<= 0.3",
                pesquisa <= 0.3 && form.cdsModificacao->RecordCount() > 100);

    int linhas = 0;
    double visao = 0;
    QTimer espera;
    espera.setInterval(1);
    QObject::connect(&espera, &QTimer::timeout, [&] {
      auto *v = qobject_cast<TfVisualDados *>(QApplication::activeModalWidget());
      if (!v)
        return;
      visao = segundos(t);
      linhas = v->DataSource1->rowCount();
      espera.stop();
      v->reject();
    });
    espera.start();
    t.restart();
    form.btExibirLimite1000->click();
    benchReport("\"Exibir Limite 1000\" to the viewer's rows", visao, "s", "<= 0.5", visao <= 0.5 && linhas == 1000);
    form.close();
    dm = nullptr;
  }
  DeploymentSettings::setInstance(nullptr);
  UsuarioLogado = TUsuarioLogado();
  PastaAplicativo.clear();
}
