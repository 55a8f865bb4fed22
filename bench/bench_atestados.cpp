// Issued certificates among 200,000: a company's list of 20,000, the staff's
// 1000 most recent and an interval of 1,000 numbers, and the drawing of one
// certificate with both its observation queries, on the
// in-process road (every packet still encoded and decoded as on the wire)
// and, for comparison, over loopback HTTP.
#include "Bench.h"
#include "RoadServer.h"
#include "admin/uAtestadosConcluidos.h"
#include "admin/uIntervalo_Tempo.h"
#include "admin/uRelatorios.h"
#include "admin/uRelatoriosImpressao.h"
#include "certificates/uPendentesCampos.h"
#include "common/Endpoints.h"
#include "core/uDataModulo.h"
#include "core/uLogin.h"
#include "core/uLoginState.h"
#include "core/uPrincipal.h"
#include "documents/uAtestado.h"
#include "documents/uVisualizacao.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/remote/HttpTransport.h"
#include "platform/remote/ServerConnection.h"
#include "platform/remote/inprocess/InProcessTransport.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/ui/ScriptedDialogs.h"
#include "soap/AppService.h"
#include "soap/SoapServer.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QDateTimeEdit>
#include <QPushButton>
#include <algorithm>
#include <sqlite3.h>

namespace {

constexpr int kAtestados = 200000;
constexpr int kEmpresas = 10;     // one issuer in ten: 20,000 certificates each
constexpr int kEcfs = 20000;      // ten certificates per ECF, each following the one 20,000 before
constexpr qint64 kBase = 1000000; // keys past the demo rows the schema brings
const QString kIeInterventora = QStringLiteral("1002003004003");

double segundos(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }

void povoa(Engine *e) {
  sqlite3_exec(e->handle(), "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt *ins = nullptr;
  sqlite3_prepare_v2(
      e->handle(),
      "INSERT INTO VAZORO.TBVOK_INTERVENCOES (ID_ATESTADO, CD_EMITENTE_IE, NM_EMITENTE, CD_EMITENTE_TCR, "
      "CD_EMPRESA_IE, NM_EMPRESA, CD_ECF_NUMFAB, DS_INTERV_MOTIVO, DS_ECF_MFD_PROTECAO, NR_LAC_INT_SB_APLICADA, "
      "NR_LAC_INT_MFD_APLICADA, ID_INTERV_ATS_ANTERIOR, FL_FLAG_CONTROLE, QT_COO_ANTES, VLR_GT_APOS, NR_MFD_APOS, "
      "NR_MFD_ANTES, NR_LAC_EXT_APLIC_APOS1, NR_LAC_EXT_REMOV_ANTES1, DT_TRANSMISSAO) "
      "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,julianday('2020-01-01')+?)",
      -1, &ins, nullptr);
  const auto texto = [&ins](int c, const QByteArray &v) {
    sqlite3_bind_text(ins, c, v.constData(), int(v.size()), SQLITE_TRANSIENT);
  };
  for (int i = 1; i <= kAtestados; ++i) {
    sqlite3_bind_int64(ins, 1, kBase + i);
    texto(2, QByteArray("100200300") + QByteArray::number(4000 + i % kEmpresas));
    texto(3, "ASSISTEC AUTOMAÇÃO COMERCIAL LTDA");
    texto(4, "000018");
    texto(5, QByteArray("100200") + QByteArray::number(3000000 + i % kEcfs / 4));
    texto(6, "MERCADINHO BOA VISTA LTDA");
    texto(7, QByteArray("FT01") + QByteArray::number(10000000 + i % kEcfs));
    texto(8, "02 - MANUTENÇÃO SEM SUBSTITUIÇÃO DE VERSÃO SB");
    texto(9, "LACRE EXCLUSIVO");
    texto(10, QByteArray::number(i % 997 + 1));
    texto(11, QByteArray::number(i % 991 + 1));
    sqlite3_bind_int64(ins, 12, i > kEcfs ? kBase + i - kEcfs : 0);
    texto(13, "S0001--1------");
    sqlite3_bind_int64(ins, 14, qint64(i) * 7);
    sqlite3_bind_double(ins, 15, i * 1.25);
    texto(16, QByteArray("MFD") + QByteArray::number(i));
    texto(17, QByteArray("MFD") + QByteArray::number(i > kEcfs ? i - kEcfs : 0));
    texto(18, QByteArray::number(500000 + i));
    texto(19, QByteArray::number(600000 + i - kEcfs)); // not the seal applied before: an observation
    sqlite3_bind_double(ins, 20, i / 100.0);
    if (sqlite3_step(ins) != SQLITE_DONE) {
      printf("  insert failed: %s\n", sqlite3_errmsg(e->handle()));
      break;
    }
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  sqlite3_exec(e->handle(), "COMMIT", nullptr, nullptr, nullptr);
}

// The list and three drawings on one connection; prints the worst of each.
void mede(ServerConnection *conn, const char *estrada) {
  Tdm modulo(conn);
  dm = &modulo;
  UsuarioLogado = TUsuarioLogado();
  UsuarioLogado.CodigoPerfil = 0;
  UsuarioLogado.InscricaoInterventora = kIeInterventora;

  double lista = 0;
  int linhas = 0;
  for (int vez = 0; vez < 3; ++vez) {
    TfAtestadosConcluidos form;
    QElapsedTimer t;
    t.start();
    form.FormShow();
    form.DBGrid1->viewport()->repaint();
    lista = std::max(lista, segundos(t));
    linhas = dm->cdsDadosBasicos->RecordCount();
  }
  benchReport(qPrintable(QStringLiteral("%1: list of 20,000 of 200,000 (worst of 3)").arg(QLatin1String(estrada))),
              lista, "s", "<= 1", linhas == kAtestados / kEmpresas && lista <= 1.0);
  if (linhas != kAtestados / kEmpresas)
    printf("  the list held %d rows\n", linhas);

  // Staff: the 1000 most recent, and option 09 over 1,000 numbers.
  UsuarioLogado = TUsuarioLogado();
  UsuarioLogado.CodigoPerfil = 2;
  UsuarioLogado.Departamento = QStringLiteral("KOVAN");
  auto *roteiro = dynamic_cast<ScriptedDialogs *>(&Dialogs::instance());
  double recentes = 0, intervalo = 0;
  int nRecentes = 0, nIntervalo = 0;
  qint64 primeiro = 0;
  for (int vez = 0; vez < 3; ++vez) {
    TfAtestadosConcluidos form;
    QElapsedTimer t;
    t.start();
    form.btExibirTodosClick();
    form.DBGrid1->viewport()->repaint();
    recentes = std::max(recentes, segundos(t));
    nRecentes = dm->cdsDadosBasicos->RecordCount();
    dm->cdsDadosBasicos->First();
    primeiro = dm->cdsDadosBasicos->FieldByName(QStringLiteral("ID_Atestado"))->AsInteger();
    if (roteiro)
      roteiro->input(QStringLiteral("%1 %2").arg(kBase + 100001).arg(kBase + 101000));
    t.restart();
    form.lbOpcoesClick(8);
    form.DBGrid1->viewport()->repaint();
    intervalo = std::max(intervalo, segundos(t));
    nIntervalo = dm->cdsDadosBasicos->RecordCount();
  }
  benchReport(qPrintable(QStringLiteral("%1: the 1000 most recent of 200,000 (worst of 3)").arg(QLatin1String(estrada))),
              recentes, "s", "<= 1", nRecentes == 1000 && primeiro == kBase + kAtestados && recentes <= 1.0);
  benchReport(qPrintable(QStringLiteral("%1: option 09, 1,000 numbers (worst of 3)").arg(QLatin1String(estrada))),
              intervalo, "s", "<= 1", nIntervalo == 1000 && intervalo <= 1.0);
  if (nRecentes != 1000 || primeiro != kBase + kAtestados || nIntervalo != 1000)
    printf("  listed %d (first %lld) and %d rows\n", nRecentes, primeiro, nIntervalo);

  double desenho = 0;
  bool desenhou = true;
  int observacoes = 0;
  for (const qint64 id : {kBase + 150003, kBase + 120007, kBase + 199993}) {
    TfAtestado viewer;
    dm->cdsIntervencoes->Close();
    dm->cdsIntervencoes->CommandText =
        QStringLiteral("SELECT * FROM VAZORO.TBVOK_INTERVENCOES WHERE ID_ATESTADO=") + QString::number(id);
    {
      ScopedConnection aberta(conn);
      dm->cdsIntervencoes->Open();
    }
    viewer.dsFonteDados.DataSet = dm->cdsIntervencoes;
    QElapsedTimer t;
    t.start();
    viewer.PreencheAtestado();
    desenho = std::max(desenho, segundos(t));
    desenhou = desenhou && viewer.DesenhoConcluido();
    observacoes += !Observacoes.Lacres_Externos.isEmpty();
  }
  benchReport(
      qPrintable(QStringLiteral("%1: one drawing, both observation queries (worst of 3)").arg(QLatin1String(estrada))),
      desenho, "s", "<= 0.3", desenhou && desenho <= 0.3);
  if (!desenhou || observacoes != 3)
    printf("  drawings completed: %s, with the external-seal observation: %d of 3\n", desenhou ? "all" : "not all",
           observacoes);
  dm = nullptr;
}

// The application server over a temporary folder, its production database
// holding the certificates; each measurement runs on the in-process road
// (every packet still encoded and decoded) and over loopback HTTP.
struct Servidor {
  ServerDataDir dados{{QStringLiteral("app")}};
  quint16 porta = 0;
  std::unique_ptr<SoapServer> server = dados.startInProcess(&porta);
  Servidor() { povoa(engine()); }
  Engine *engine() { return server->engine(Ambiente::Producao); }
  QString pastaDoAplicativo() const { return dados.filePath(QStringLiteral("app")) + u'/'; }
  void nasDuasEstradas(void (*mede)(ServerConnection *, const char *)) {
    {
      AppService servico(engine());
      ServerConnection conn(std::make_unique<InProcessTransport>(&servico, true));
      conn.setURL(QStringLiteral("inprocess://bench"));
      mede(&conn, "in-process");
    }
    ServerConnection conn(std::make_unique<HttpTransport>());
    conn.setURL(QStringLiteral("http://127.0.0.1:%1%2").arg(porta).arg(endpointPath(Ambiente::Producao)));
    mede(&conn, "loopback");
  }
};

// The report's viewer without its modal loop.
class VisualizacaoDoBench : public TfVisualizacao {
 public:
  int exec() override { return QDialog::Accepted; }
};

// 5,000 seal batches of 1,000 companies; the issuer's own are manufactured.
void povoaLotes(Engine *e) {
  sqlite3_exec(e->handle(), "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt *ins = nullptr;
  sqlite3_prepare_v2(e->handle(),
                     "INSERT INTO VAZORO.TBLAC_EXT_INTERVENTORA (AFAL, DT_EMISSAO, NM_LACRE_INICIAL, NM_LACRE_FINAL, "
                     "QT_LACRE, CD_TCR_INTERVENTORA, DS_MARCA_LACRE, DS_SITUACAO) VALUES (?, julianday('2020-01-01'), "
                     "?, ?, 1000, ?, 'SEGURLAC', ?)",
                     -1, &ins, nullptr);
  for (int i = 0; i < 5000; ++i) {
    const QByteArray afal = QByteArray::number(100000 + i);
    const QByteArray tcr = QByteArray::number(100000 + i % 1000).right(6);
    const QByteArray situacao = i % 7 == 0 ? "PENDENTE" : "FABRICADO";
    sqlite3_bind_text(ins, 1, afal.constData(), int(afal.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(ins, 2, (i / 1000) * 1000 + 1);
    sqlite3_bind_int64(ins, 3, (i / 1000) * 1000 + 1000);
    sqlite3_bind_text(ins, 4, tcr.constData(), int(tcr.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(ins, 5, situacao.constData(), int(situacao.size()), SQLITE_TRANSIENT);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  const char *doEmitente = "INSERT INTO VAZORO.TBLAC_EXT_INTERVENTORA (AFAL, DT_EMISSAO, NM_LACRE_INICIAL, "
                           "NM_LACRE_FINAL, QT_LACRE, CD_TCR_INTERVENTORA, DS_MARCA_LACRE, DS_SITUACAO) VALUES "
                           "('999999', julianday('2020-01-01'), 1, 999999, 5000, '000018', 'SEGURLAC', 'FABRICADO')";
  sqlite3_exec(e->handle(), doEmitente, nullptr, nullptr, nullptr);
  sqlite3_exec(e->handle(), "COMMIT", nullptr, nullptr, nullptr);
}

// A maintenance of an ECF of the first issuer with every seal slot filled.
void preenchePendente(ClientDataSet *ds) {
  CriaDataSetPendentes(ds);
  for (Field *f : ds->Fields())
    f->Required = false;
  ds->Append();
  const auto poe = [ds](const char *c, const QVariant &v) { ds->FieldByName(QString::fromLatin1(c))->setValue(v); };
  poe("ID_ATESTADO", 0);
  poe("CD_EMITENTE_IE", QStringLiteral("1002003004003"));
  poe("CD_EMITENTE_TCR", QStringLiteral("000018"));
  poe("CD_EMPRESA_IE", QStringLiteral("1002003000003"));
  poe("CD_ECF_NUMFAB", QStringLiteral("FT0110000003"));
  poe("CD_ECF_ATO", QStringLiteral("001/2015"));
  poe("DS_ECF_MFD", QStringLiteral("MFD INTERNA"));
  poe("DS_ECF_MFD_PROTECAO", QStringLiteral("LACRE EXCLUSIVO"));
  poe("DS_INTERV_MOTIVO", QStringLiteral("02 - MANUTENÇÃO"));
  poe("ID_INTERV_ATS_ANTERIOR", kBase + 180003);
  poe("QT_LACRES_EXT", 3);
  poe("NR_MFD_ANTES", QStringLiteral("MFD1"));
  poe("NR_MFD_APOS", QStringLiteral("MFD1"));
  for (int k = 1; k <= 3; ++k) {
    poe(QStringLiteral("NR_LAC_EXT_REMOV_ANTES%1").arg(k).toLatin1().constData(),
        QStringLiteral("00001800010%1").arg(k));
    poe(QStringLiteral("NR_LAC_EXT_APLIC_APOS%1").arg(k).toLatin1().constData(),
        QStringLiteral("00001800020%1").arg(k));
  }
  for (int k = 1; k <= 6; ++k)
    poe(QStringLiteral("NR_LAC_EXT_DURANTE%1").arg(k).toLatin1().constData(), QStringLiteral("00001800030%1").arg(k));
  poe("NR_LAC_INT_SB_REMOVIDA", QStringLiteral("140"));
  poe("NR_LAC_INT_SB_APLICADA", QStringLiteral("141"));
  poe("DT_INTERV_INICIO", QDateTime(QDate(2025, 3, 13), QTime(8, 0)));
  poe("DT_INTERV_TERMINO", QDateTime(QDate(2025, 3, 14), QTime(0, 0)));
  ds->Post();
}

// Worst of three whole validations on one connection, and the requests of one.
void medeValidacao(ServerConnection *conn, const char *estrada) {
  Tdm modulo(conn);
  dm = &modulo;
  preenchePendente(dm->cdsPendentes);
  ClientDataSet *ds = dm->cdsPendentes;
  TfAtestado::ContextoDaManutencao = [ds] {
    ContextoDaValidacao c;
    // The form's boxes show the record's values.
    c.Texto = [ds](const QString &nome) {
      static const QHash<QString, QString> campo{{QStringLiteral("DbComboNumFab"), QStringLiteral("CD_ECF_NUMFAB")},
                                                 {QStringLiteral("DbComboMotivo"), QStringLiteral("DS_INTERV_MOTIVO")}};
      const Field *f = ds->FindField(campo.value(nome, nome));
      return f ? f->AsString() : QString();
    };
    c.fQtdeLacresExterno = [](const QString &) { return 3; };
    return c;
  };
  TfAtestado atestado;
  double pior = 0;
  int requisicoes = 0;
  for (int vez = 0; vez < 3; ++vez) {
    dm->cdsAtoHomologatorio->Close();
    const int antes = conn->requestCount();
    QElapsedTimer t;
    t.start();
    atestado.Valida_Atestado();
    pior = std::max(pior, segundos(t));
    requisicoes = conn->requestCount() - antes;
  }
  benchReport(
      qPrintable(QStringLiteral("%1: whole validation, 9 seals applied (worst of 3)").arg(QLatin1String(estrada))),
      pior, "s", "<= 1", pior <= 1.0);
  benchReport(qPrintable(QStringLiteral("%1:   of which: requests").arg(QLatin1String(estrada))), requisicoes, "",
              "<= 16", requisicoes <= 16);
  TfAtestado::ContextoDaManutencao = nullptr;
  dm = nullptr;
}

} // namespace

VOKE_BENCH(atestados_lista_e_desenho) {
  Servidor servidor;

  DeploymentSettings implantacao;
  QString erro;
  implantacao.load(QStringLiteral(VOKE_SOURCE_DIR "/config/demo/deployment.ini"), &erro);
  DeploymentSettings::setInstance(&implantacao);
  PastaAplicativo = servidor.pastaDoAplicativo();
  QProcess::execute(QStringLiteral("python3"),
                    {QStringLiteral(VOKE_SOURCE_DIR "/scripts/formularios_demo.py"), PastaAplicativo});
  ArqFormularioAtestado = QStringLiteral("Formulario_060757.bmp");
  ScriptedDialogs dialogs;
  dialogs.onUnexpected = [](const QString &t) { printf("  unexpected message: %s\n", qPrintable(t)); };

  servidor.nasDuasEstradas(mede);
  DeploymentSettings::setInstance(nullptr);
  UsuarioLogado = TUsuarioLogado();
}

VOKE_BENCH(atestados_validacao) {
  Servidor servidor;
  povoaLotes(servidor.engine());
  PastaAplicativo = servidor.pastaDoAplicativo();
  ScriptedDialogs dialogs;
  dialogs.onUnexpected = [](const QString &) {};
  VisualizacaoDoBench visualizacao;
  fVisualizacao = &visualizacao;
  TipoDeUso = 1;
  MotivoIntervencao = 2;
  servidor.nasDuasEstradas(medeValidacao);
  fVisualizacao = nullptr;
  TipoDeUso = 0;
  MotivoIntervencao = 0;
}

namespace {

// Report 1.2 over every certificate: the query, the walk that writes the
// text, the file and the tree. A timer of 50 ms measures the longest pause
// of the event loop meanwhile.
void medeContadores(ServerConnection *conn, const char *estrada) {
  Tdm modulo(conn);
  dm = &modulo;
  UsuarioLogado = TUsuarioLogado();
  UsuarioLogado.CodigoPerfil = 2;
  UsuarioLogado.Departamento = QStringLiteral("KOVAN");
  TfIntervalo_Tempo intervalo;
  TfRelatorios form;
  form.show();
  QTimer responde;
  responde.setInterval(5);
  QObject::connect(&responde, &QTimer::timeout, [&] {
    if (QApplication::activeModalWidget() != &intervalo)
      return;
    intervalo.DateTimePicker1->setDateTime(QDateTime(QDate(2019, 1, 1), QTime(0, 0)));
    intervalo.DateTimePicker2->setDateTime(QDateTime(QDate(2030, 1, 1), QTime(0, 0)));
    intervalo.btOK->click();
  });
  responde.start();
  QElapsedTimer pausa;
  double maiorPausa = 0;
  QTimer pulso;
  pulso.setInterval(50);
  QObject::connect(&pulso, &QTimer::timeout, [&] {
    maiorPausa = std::max(maiorPausa, segundos(pausa));
    pausa.restart();
  });
  QElapsedTimer t;
  t.start();
  pausa.start();
  pulso.start();
  form.Executa(QStringLiteral("1.2"));
  form.PageControl1->setCurrentWidget(form.tsVisualizacao);
  form.VisaoTreeView->viewport()->repaint();
  const double total = segundos(t);
  maiorPausa = std::max(maiorPausa, segundos(pausa));
  pulso.stop();
  responde.stop();
  const int linhas = dm->cdsTempo1->Active() ? dm->cdsTempo1->RecordCount() : 0;
  const int topicos = form.VisaoTreeView->topLevelItemCount();
  // The target is the loopback road's; the in-process road is shown beside it.
  const bool http = QLatin1String(estrada) == QLatin1String("loopback");
  benchReport(qPrintable(QStringLiteral("%1: report 1.2 over 200,000, text and tree").arg(QLatin1String(estrada))),
              total, "s", http ? "<= 3" : "-", linhas >= kAtestados && topicos > 1000 && (!http || total <= 3.0));
  printf("  %d rows, %d lines in the tree; longest pause of the event loop %.2f s\n", linhas, topicos, maiorPausa);
  dm = nullptr;
}

} // namespace

VOKE_BENCH(relatorio_contadores) {
  Servidor servidor;
  // Counters that jump now and then, so the text has lines to write; the
  // transmissions as the program writes dates.
  servidor.engine()->execute(QStringLiteral(
      "UPDATE VAZORO.TBVOK_INTERVENCOES SET QT_CRO_ANTES = MOD(ID_ATESTADO, 7), QT_CRO_APOS = MOD(ID_ATESTADO, 7) + 1, "
      "DT_TRANSMISSAO = TO_DATE('01/01/2020', 'dd/mm/yyyy') + MOD(ID_ATESTADO, 2000)"));
  DeploymentSettings implantacao;
  QString erro;
  implantacao.load(QStringLiteral(VOKE_SOURCE_DIR "/config/demo/deployment.ini"), &erro);
  DeploymentSettings::setInstance(&implantacao);
  PastaAplicativo = servidor.pastaDoAplicativo();
  ScriptedDialogs dialogs;
  dialogs.onUnexpected = [](const QString &t) { printf("  unexpected message: %s\n", qPrintable(t)); };
  servidor.nasDuasEstradas(medeContadores);
  DeploymentSettings::setInstance(nullptr);
  UsuarioLogado = TUsuarioLogado();
}
