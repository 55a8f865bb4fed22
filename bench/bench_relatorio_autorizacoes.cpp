// The use-authorization report over 50,000 authorizations of one act, each
// ECF with its certificate, on the in-process road (every packet still
// encoded and decoded as on the wire): the whole search, queries included,
// and the in-memory matching of the 50,000 certificates to their rows, with
// the grid painted once, at the end. And the console's use-authorization
// query over the 5,000 of them that belong to one CNPJ root, through
// loopback HTTP: the query, its six latest-certificate requests and the
// matching, up to the grid shown.
#include "Bench.h"
#include "BenchClient.h"
#include "RoadServer.h"
#include "EstradaEmProcesso.h"
#include "admin/uGerente.h"
#include "common/Endpoints.h"
#include "core/uAplicativo.h"
#include "core/uConsultas.h"
#include "core/uPrincipalFormularios.h"
#include "platform/remote/HttpTransport.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/ui/SystemServices.h"
#include "registries/uRetornaCriterioDePesquisa.h"
#include "soap/SoapServer.h"
#include "core/uDataModulo.h"
#include "core/uLoginState.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/remote/ServerConnection.h"
#include "platform/remote/inprocess/InProcessTransport.h"
#include "platform/ui/ScriptedDialogs.h"
#include "registries/uRelatoriosAutorizacaoDeUso.h"
#include "soap/AppService.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <ctime>
#include <sqlite3.h>

#include "core/uControles.h"

namespace {

constexpr int kAutorizacoes = 50000;
constexpr int kDoNucleo = 5000; // the first ones belong to the root 53617284

double segundos(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }

QByteArray serie(int i) { return QByteArray("FT09") + QByteArray::number(10000000 + i); }

void povoa(Engine *e) {
  sqlite3_exec(e->handle(), "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_exec(e->handle(),
               "INSERT INTO VAZORO.TBATO_HOMOLOGATORIO (CD_ATO_HOMOLOGATORIO, TP_ATO_HOMOLOGATORIO, DS_MARCA_ECF, "
               "DS_MODELO_ECF, DS_VERSAO_SOFTWARE_BASICO, ID_STATUS, QT_LACRES_EXT, CD_CNI) VALUES ('900/2020', "
               "'ECF-IF', 'FISCALTEC', 'FT-9000', '09.00.00', 1, 2, 'FT0901')",
               nullptr, nullptr, nullptr);
  sqlite3_stmt *ecf = nullptr;
  sqlite3_prepare_v2(e->handle(),
                     "INSERT INTO VAZORO.TBECF (NR_ANO_AUTORIZACAO, NR_PROCESSAMENTO, CD_IE, CD_CNPJ, "
                     "CD_ATO_HOMOLOGATORIO, NR_SERIE_EQUIPAMENTO, DT_AUTORIZACAO, FL_CONFIRMADO, CD_TCR_INTERVENTORA, "
                     "TP_ACESSORIO, CD_MD5, DS_RECADASTRAMENTO) VALUES (?, ?, '1002003004642', ?, "
                     "'900/2020', ?, julianday('2018-01-01') - 2415018.5 + ?, 'S', '000018', 'PAF', "
                     "'A1B2C3D4E5F60718293A4B5C6D7E8F90', 'RECADASTRADO')",
                     -1, &ecf, nullptr);
  sqlite3_stmt *atestado = nullptr;
  sqlite3_prepare_v2(e->handle(),
                     "INSERT INTO VAZORO.TBVOK_INTERVENCOES (ID_ATESTADO, CD_ECF_NUMFAB, QT_CRO_APOS, "
                     "CD_EMITENTE_TCR, NR_LAC_EXT_APLIC_APOS1, NR_LAC_EXT_APLIC_APOS2, NR_LAC_EXT_APLIC_APOS3) "
                     "VALUES (?, ?, ?, '000018', ?, ?, ?)",
                     -1, &atestado, nullptr);
  for (int i = 0; i < kAutorizacoes; ++i) {
    const QByteArray s = serie(i);
    sqlite3_bind_int(ecf, 1, 2018 + i % 7);
    sqlite3_bind_int(ecf, 2, 100000 + i);
    sqlite3_bind_text(ecf, 3, i < kDoNucleo ? "53617284000126" : "78901234000105", 14, SQLITE_STATIC);
    sqlite3_bind_text(ecf, 4, s.constData(), int(s.size()), SQLITE_TRANSIENT);
    sqlite3_bind_double(ecf, 5, i % 2500);
    sqlite3_step(ecf);
    sqlite3_reset(ecf);
    sqlite3_bind_int64(atestado, 1, 1000000 + i);
    sqlite3_bind_text(atestado, 2, s.constData(), int(s.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(atestado, 3, i % 9 + 1);
    for (int l = 0; l < 3; ++l) {
      const QByteArray lacre = QByteArray::number(700000000000LL + i * 3 + l);
      sqlite3_bind_text(atestado, 4 + l, lacre.constData(), int(lacre.size()), SQLITE_TRANSIENT);
    }
    if (sqlite3_step(atestado) != SQLITE_DONE) {
      printf("  insert failed: %s\n", sqlite3_errmsg(e->handle()));
      break;
    }
    sqlite3_reset(atestado);
  }
  sqlite3_finalize(ecf);
  sqlite3_finalize(atestado);
  sqlite3_exec(e->handle(), "COMMIT", nullptr, nullptr, nullptr);
}

} // namespace

VOKE_BENCH(relatorio_autorizacoes) {
  EstradaEmProcesso estrada([](Engine &e) { povoa(&e); });
  ServerConnection &conn = estrada.conn;
  BenchSession sessao(&conn, 2);
  DataHoraServidor = QDateTime(QDate(2025, 3, 14), QTime(10, 15));
  ScriptedDialogs dialogs;
  dialogs.onUnexpected = [](const QString &) {};

  // The whole search through the window, the year question answered Yes.
  double pesquisa = 0;
  int linhas = 0, completas = 0, pinturasNoMeio = 0, recomecos = 0;
  {
    TfRelatoriosAutorizacaoDeUso form;
    form.resize(1200, 700);
    form.show();
    QApplication::processEvents();
    form.rgPesquisarPor->Button(0)->click();
    form.labPesquisa->setText(QStringLiteral("900/2020"));
    // Rows repainted one by one during the completion (while the grid is
    // held) would show as dataChanged or resets of the grid's model.
    ClientDataSet *resultado = form.cdsResultados;
    QObject::connect(form.dsResultados, &QAbstractItemModel::dataChanged,
                     [&] { pinturasNoMeio += resultado->ControlsDisabled(); });
    QObject::connect(form.dsResultados, &QAbstractItemModel::modelReset,
                     [&] { recomecos += resultado->ControlsDisabled(); });
    dialogs.yes();
    QElapsedTimer t;
    t.start();
    form.btPesquisarClick();
    form.DBGrid1->viewport()->repaint();
    pesquisa = segundos(t);
    ClientDataSet *ds = form.cdsResultados;
    linhas = ds->RecordCount();
    Field *anterior = ds->FieldByName(QStringLiteral("ECF_Atestado_Anterior"));
    for (ds->First(); !ds->Eof(); ds->Next())
      completas += anterior->AsString() != QStringLiteral("Inexistente");
  }
  const bool certo = linhas == kAutorizacoes && completas == kAutorizacoes;
  benchReport("whole search, 50,000 rows completed (in-process)", pesquisa, "s", "<= 5", certo && pesquisa <= 5.0);
  if (!certo)
    printf("  rows %d, completed %d\n", linhas, completas);
  benchReport("grid repaints during the completion", pinturasNoMeio + recomecos, "repaints", "0",
              pinturasNoMeio + recomecos == 0);

  // The in-memory matching alone, over the same result and certificates.
  ClientDataSet resultados;
  resultados.setRemoteServer(&conn);
  resultados.ProviderName = QStringLiteral("dspConsulta");
  resultados.CommandText = TfRelatoriosAutorizacaoDeUso::SqlDaPesquisa(0, QStringLiteral("900/2020"), QString());
  std::vector<std::unique_ptr<ClientDataSet>> atestados;
  {
    ScopedConnection aberta(&conn);
    resultados.Open();
    for (const QString &lista : TfRelatoriosAutorizacaoDeUso::ListasDaComplementacao(&resultados)) {
      atestados.push_back(std::make_unique<ClientDataSet>());
      atestados.back()->setRemoteServer(&conn);
      atestados.back()->ProviderName = QStringLiteral("dspConsulta1");
      atestados.back()->CommandText = TfRelatoriosAutorizacaoDeUso::SqlDaComplementacao(lista);
      atestados.back()->Open();
    }
  }
  resultados.DisableControls();
  QElapsedTimer t;
  t.start();
  timespec cpu0{}, cpu1{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu0);
  const auto mapa = TfRelatoriosAutorizacaoDeUso::MapaDasSeries(&resultados);
  int casadas = 0;
  for (const auto &a : atestados)
    casadas += TfRelatoriosAutorizacaoDeUso::CompletaComAtestados(&resultados, mapa, a.get());
  const double casamento = segundos(t);
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu1);
  resultados.EnableControls();
  benchReport("matching 50,000 certificates to their rows", casamento, "s", "<= 0.2",
              casadas == kAutorizacoes && casamento <= 0.2);
  // The matching is one thread's work in memory: on a busy machine the time
  // above is mostly time spent waiting for a core, which this line tells.
  benchReport("the same, CPU time of the thread", double(cpu1.tv_sec - cpu0.tv_sec) + (cpu1.tv_nsec - cpu0.tv_nsec) / 1e9,
              "s", "-", true);
  if (casadas != kAutorizacoes)
    printf("  certificates matched %d\n", casadas);
  dm = nullptr;
}

namespace {

// The criterion dialog without its modal loop: the CNPJ root, then Cancel.
class CriterioDoBench : public TfRetornaCriterioDePesquisa {
 public:
  int exec() override {
    if (vezes++ > 0)
      return Rejected;
    Criterios->button(3)->setChecked(true);
    return Accepted;
  }
  int vezes = 0;
};

// The demo's data as scripts/demo.sh loads it: every file in name order.
void carregaDemo(Engine *e) {
  QDir pasta(QStringLiteral(VOKE_SOURCE_DIR "/appserver/demo"));
  for (const QString &nome : pasta.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
    QFile f(pasta.filePath(nome));
    if (!f.open(QIODevice::ReadOnly))
      continue;
    try {
      e->runScript(QString::fromUtf8(f.readAll()));
    } catch (const OraError &erro) {
      printf("  %s: %s\n", qPrintable(nome), qPrintable(erro.message()));
    }
  }
}

} // namespace

// The populated server over loopback HTTP, a staff user of KOVAN and the
// criterion dialog answering the CNPJ root.
struct ServidorDoNucleo {
  ServerDataDir dados;
  std::unique_ptr<SoapServer> servidor;
  std::unique_ptr<ServerConnection> conn;
  std::unique_ptr<Tdm> modulo;
  CriterioDoBench criterio;
  explicit ServidorDoNucleo(void (*carrega)(Engine *) = povoa) {
    quint16 porta = 0;
    servidor = dados.startInProcess(&porta);
    carrega(servidor->engine(Ambiente::Producao));
    conn = std::make_unique<ServerConnection>(std::make_unique<HttpTransport>());
    conn->setURL(QStringLiteral("http://127.0.0.1:%1%2").arg(porta).arg(endpointPath(Ambiente::Producao)));
    modulo = std::make_unique<Tdm>(conn.get());
    dm = modulo.get();
    UsuarioLogado = TUsuarioLogado();
    UsuarioLogado.CodigoPerfil = 2;
    UsuarioLogado.Departamento = QStringLiteral("KOVAN");
    FormulariosDoMenu::RegistraInstancia(QStringLiteral("TfRetornaCriterioDePesquisa"), [this] { return &criterio; });
  }
  ~ServidorDoNucleo() {
    FormulariosDoMenu::Remove(QStringLiteral("TfRetornaCriterioDePesquisa"));
    dm = nullptr;
  }
};

namespace {

// G.2.1 through the console, up to the grid shown, by a CNPJ root.
struct ConsultaDoNucleo {
  double segundos = -1;
  int linhas = 0, completas = 0;
};
ConsultaDoNucleo ConsultaG21(ServidorDoNucleo &base, const QString &nucleo) {
  base.criterio.vezes = 0;
  ScriptedDialogs dialogs;
  dialogs.input(nucleo).cancelInput();
  // The time runs until the grid shows; the viewer is closed at once.
  QElapsedTimer t;
  ConsultaDoNucleo r;
  QTimer fecha;
  fecha.setInterval(0);
  QObject::connect(&fecha, &QTimer::timeout, [&] {
    auto *v = qobject_cast<TfConsultas *>(QApplication::activeModalWidget());
    if (!v || r.segundos >= 0)
      return;
    r.segundos = segundos(t);
    ClientDataSet *ds = v->DataSet();
    r.linhas = ds->RecordCount();
    Field *anterior = ds->FieldByName(QStringLiteral("ECF_Atestado_Anterior"));
    for (ds->First(); !ds->Eof(); ds->Next())
      r.completas += anterior->AsString() != QStringLiteral("Inexistente");
    v->reject();
  });
  fecha.start();
  TfGerente gerente;
  t.start();
  gerente.ExecutaItem(QStringLiteral("G.2.1"));
  return r;
}

} // namespace

VOKE_BENCH(consulta_autorizacoes_nucleo) {
  ServidorDoNucleo base;
  const ConsultaDoNucleo r = ConsultaG21(base, QStringLiteral("53617284"));
  const bool certo = r.linhas == kDoNucleo && r.completas == kDoNucleo;
  benchReport("G.2.1 by a CNPJ root of 5,000 ECFs, query and six certificate lists (loopback)", r.segundos, "s", "<= 3",
              certo && r.segundos >= 0 && r.segundos <= 3.0);
  if (!certo)
    printf("  rows %d, completed %d\n", r.linhas, r.completas);
}

// The demo's REDE MAIS VAREJO: 2,100 ECFs of the root 53617284 among every
// other demo row, 1,890 of them certified, as the README has it tried.
VOKE_BENCH(consulta_autorizacoes_demo) {
  ServidorDoNucleo base(carregaDemo);
  // The first run also prepares the server's statements; the second is the
  // one a user who asks again waits for.
  const ConsultaDoNucleo primeira = ConsultaG21(base, QStringLiteral("53617284"));
  benchReport("G.2.1 by the demo's CNPJ root, first run of the session (loopback)", primeira.segundos, "s", "-",
              primeira.linhas == 2100);
  const ConsultaDoNucleo r = ConsultaG21(base, QStringLiteral("53617284"));
  const bool certo = r.linhas == 2100 && r.completas == 1890;
  benchReport("G.2.1 by the demo's CNPJ root, 2,100 ECFs (loopback)", r.segundos, "s", "<= 1",
              certo && r.segundos >= 0 && r.segundos <= 1.0);
  if (!certo)
    printf("  rows %d, completed %d\n", r.linhas, r.completas);
}

// G.2.2 on the same root drawn and saved as a PDF; the data dictionary of the
// schema to its PDF file.
VOKE_BENCH(consulta_autorizacoes_impressa) {
  ServidorDoNucleo base;
  DeploymentSettings implantacao;
  QString erro;
  implantacao.load(QStringLiteral(VOKE_SOURCE_DIR "/config/demo/deployment.ini"), &erro);
  DeploymentSettings::setInstance(&implantacao);
  PastaAplicativo = base.dados.dir() + u'/';
  RecordingShell shell;
  Shell::setInstance(&shell);
  ScriptedDialogs dialogs;
  dialogs.onUnexpected = [](const QString &) {};
  dialogs.input(QStringLiteral("53617284")).cancelInput().yes(QStringLiteral("Tabelas do sistema"));
  TfGerente gerente;
  gerente.RvGenerico.defaultDestination = ReportDestination::File;
  gerente.RvGenerico.outputFileName = base.dados.filePath(QStringLiteral("g22.pdf"));
  gerente.EsperaAposAbrirPdf = 0;
  QElapsedTimer t;
  t.start();
  gerente.ExecutaItem(QStringLiteral("G.2.2"));
  const double g22 = segundos(t);
  const int paginas = gerente.RvGenerico.document().pageCount();
  benchReport("G.2.2 by a CNPJ root of 5,000 ECFs, drawn and saved as PDF (loopback)", g22, "s", "<= 10",
              QFileInfo::exists(gerente.RvGenerico.outputFileName) && paginas > 10 && g22 <= 10.0);
  printf("  %d pages\n", paginas);
  t.restart();
  gerente.ExecutaItem(QStringLiteral("I.5"));
  const double dicionario = segundos(t);
  benchReport("data dictionary of the schema to PDF (loopback)", dicionario, "s", "<= 5",
              shell.opened.size() == 1 && dicionario <= 5.0);
  Shell::setInstance(nullptr);
  DeploymentSettings::setInstance(nullptr);
}
