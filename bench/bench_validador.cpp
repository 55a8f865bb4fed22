// The manufacturer's file validator: the scan alone over a generated file of
// a million S lines (distinct keys, acts in memory), the window over a file
// of 200,000, and the sending of 5,000 records over loopback HTTP.
#include <QRegularExpression>
#include "Bench.h"
#include "BenchClient.h"
#include "EstradaEmProcesso.h"
#include "RoadServer.h"
#include "core/uAplicativo.h"
#include "core/uControles.h"
#include "core/uDataModulo.h"
#include "core/uLoginState.h"
#include "platform/remote/HttpTransport.h"
#include "platform/remote/ServerConnection.h"
#include "platform/remote/inprocess/InProcessTransport.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/ScriptedDialogs.h"
#include "services/VarreduraDoValidador.h"
#include "services/VisaoDoArquivo.h"
#include "services/uConfirma_Midia.h"
#include "services/uValidador.h"
#include "soap/AppService.h"
#include "soap/SoapServer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <ctime>

namespace {

QByteArray Campo(const QByteArray &texto, int tamanho) { return texto.leftJustified(tamanho, ' ', true); }

QByteArray ArquivoS(int detalhes) {
  QByteArray r;
  r.reserve(qsizetype(detalhes) * 145 + 400);
  r += "S1" + Campo("12345678000195", 14) + Campo("FISCALTEC INDUSTRIA DE EQUIPAMENTOS LTDA", 50) +
       Campo("AV DAS INDUSTRIAS, 1000", 50) + "QZ" + "06" + "2021" + Campo("JOSE DA SILVA", 50) + "1\r\n";
  const QByteArray resto = Campo("78901234000105", 14) + Campo("1002003004642", 15) + Campo("0012345", 15) +
                           Campo("11222333000181", 14) + Campo("1002003004154", 15) +
                           Campo("ASSISTEC AUTOMACAO COMERCIAL LTDA", 40) + "QZ\r\n";
  for (int i = 0; i < detalhes; ++i)
    r += "S2FT0101" + Campo("FT01" + QByteArray::number(i).rightJustified(8, '0'), 20) + resto;
  r += "S9" + Campo("12345678000195", 14) + "001" + QByteArray::number(detalhes + 2).rightJustified(6, '0') + "\r\n";
  return r;
}

} // namespace

VOKE_BENCH(validador_varredura) {
  constexpr int kLinhas = 1000000;
  const QByteArray bytes = ArquivoS(kLinhas - 2);
  const AtosPorCodigo atos{{QStringLiteral("FT0101"), {QStringLiteral("ECF-IF"), QStringLiteral("FT0199999999")}}};
  EntradaDaVarredura e;
  e.tipo = TipoDoArquivo(kTipoS);
  e.bytes = bytes;
  e.atos = &atos;
  e.hoje = QDate(2026, 3, 15);
  const qint64 base = residentBytes();
  qint64 pico = base;
  QElapsedTimer t;
  t.start();
  const std::clock_t cpu = std::clock();
  const ResultadoDaVarredura r = VarreArquivo(e, [&pico](int indice, qsizetype) {
    if (indice % 65536 == 0)
      pico = std::max(pico, residentBytes());
    return true;
  });
  const double s = t.nsecsElapsed() / 1e9;
  const double sCpu = double(std::clock() - cpu) / CLOCKS_PER_SEC;
  pico = std::max(pico, residentBytes());
  const bool ok = r.ocorrencias.empty() && r.destinatariosQZ == kLinhas - 2 && r.linhas == kLinhas;
  // On a busy machine the processor time tells what the scan costs.
  std::printf("  %.0f MB file, %d lines, %d findings; %.0f lines per second of processor time\n", bytes.size() / 1e6,
              r.linhas, int(r.ocorrencias.size()), r.linhas / sCpu);
  const double porSegundo = r.linhas / s;
  benchReport("scan of a 1,000,000-line S file", porSegundo, "lines/s", ">= 500,000", ok && porSegundo >= 500000);
  const double mb = double(pico - base) / 1e6;
  benchReport("resident memory above the file while scanning", mb, "MB", "<= 64", mb <= 64);
}

// The window: a 200,000-line S file opened and shown, then scanned up to the
// confirmation, then scanned again and stopped with Esc (in-process server).
VOKE_BENCH(validador_janela) {
  constexpr int kLinhas = 200000;
  EstradaEmProcesso estrada;
  QTemporaryDir &tmp = estrada.tmp;
  ServerConnection &conn = estrada.conn;
  BenchSession sessao(&conn, 3);
  UsuarioLogado.IdentificadorAcesso = QStringLiteral("12345678000195");
  PastaAplicativo = tmp.path() + u'/';
  const QString arquivo = QDir(tmp.path()).filePath(QStringLiteral("S_200000.txt"));
  {
    QFile f(arquivo);
    f.open(QIODevice::WriteOnly);
    f.write(ArquivoS(kLinhas - 2));
  }
  // Message boxes answered at once, each stamped with the time it came.
  struct Caixas : ScriptedDialogs {
    QElapsedTimer relogio;
    QList<QPair<QString, qint64>> vistas;
    int MessageBox(const QString &text, const QString &caption, int buttons, MsgIcon icon, int defaultButton,
                   QWidget *owner) override {
      vistas << qMakePair(text, relogio.nsecsElapsed());
      return ScriptedDialogs::MessageBox(text, caption, buttons, icon, defaultButton, owner);
    }
  } caixas;
  caixas.onUnexpected = [](const QString &) {};
  caixas.relogio.start();

  TfValidador form;
  form.show();
  QApplication::processEvents();
  form.rgTipoArquivo->Button(0)->click();
  caixas.file(arquivo);
  QElapsedTimer t;
  t.start();
  form.btAbrirClick();
  form.PageControl1->setCurrentWidget(form.tsArquivoFonte);
  form.RichEdit1->repaint();
  const double abertura = t.nsecsElapsed() / 1e9;
  const bool mostrado = form.RichEdit1->QuantidadeDeLinhas() == kLinhas;
  benchReport("200,000-line file opened and shown", abertura, "s", "<= 2", mostrado && abertura <= 2.0);

  // The confirmation is closed as soon as it shows; the scan ends there.
  qint64 fimDaVarredura = 0;
  QTimer fecha;
  fecha.setInterval(5);
  QObject::connect(&fecha, &QTimer::timeout, [&] {
    if (auto *c = qobject_cast<TfConfirma_Midia *>(QApplication::activeModalWidget())) {
      fimDaVarredura = caixas.relogio.nsecsElapsed();
      c->reject();
    }
  });
  fecha.start();
  form.btValidarClick();
  qint64 inicio = 0;
  for (const auto &v : caixas.vistas)
    if (v.first.startsWith(QStringLiteral("Atenção!")))
      inicio = v.second;
  const double varredura = (fimDaVarredura - inicio) / 1e9;
  const double porSegundo = varredura > 0 ? kLinhas / varredura : 0;
  benchReport("scan in the window up to the confirmation", porSegundo, "lines/s", ">= 100,000",
              fimDaVarredura > 0 && porSegundo >= 100000);

  // Esc held down 100 ms into a new scan: the time until the scan says it stopped.
  form.rgTipoArquivo->Button(0)->click(); // the choice was cleared: the kind stays S
  form.btLimparClick();
  caixas.file(arquivo);
  form.btAbrirClick();
  // The key goes down when it was meant to (a keyboard does not wait for the
  // window's events): timed from then, not from when the window saw it.
  qint64 esc = 0;
  QTimer aperta;
  aperta.setSingleShot(true);
  QObject::connect(&aperta, &QTimer::timeout, [&] { KeyState::setKeyDown(Qt::Key_Escape, true); });
  caixas.vistas.clear();
  QMetaObject::invokeMethod(
      &aperta,
      [&] {
        esc = caixas.relogio.nsecsElapsed() + 100000000;
        aperta.start(100);
      },
      Qt::QueuedConnection);
  form.btValidarClick();
  KeyState::releaseAll();
  qint64 cancelada = 0;
  for (const auto &v : caixas.vistas)
    if (v.first == QStringLiteral("Tarefa cancelada pelo usuário!"))
      cancelada = v.second;
  const double resposta = (cancelada - esc) / 1e9;
  benchReport("Esc answered during the scan", resposta, "s", "<= 0.2", esc > 0 && cancelada > esc && resposta <= 0.2);
  fecha.stop();
  form.close();
  dm = nullptr;
  PastaAplicativo.clear();
}

// The sending of a validated file of 5,000 home-state records to a server of
// its own process over loopback HTTP: first into an empty register, then the
// same file again (every insert refused, every row updated). The client's
// resident memory is sampled while it sends.
VOKE_BENCH(validador_transmissao) {
  constexpr int kRegistros = 5000;
  ServerDataDir dados({QStringLiteral("app")});
  // The schema brings the act of the file's model code (FT0101).
  ServerProcess server(dados.dir());
  if (!server.startedOrReported())
    return;
  BenchClient cliente(server.url(), 3);
  UsuarioLogado.IdentificadorAcesso = QStringLiteral("12345678000195");
  UsuarioLogado.NomeUsuario = QStringLiteral("FISCALTEC");
  PastaAplicativo = dados.filePath(QStringLiteral("app")) + u'/';
  const QString arquivo = dados.filePath(QStringLiteral("S_5000.txt"));
  {
    QFile f(arquivo);
    f.open(QIODevice::WriteOnly);
    f.write(ArquivoS(kRegistros));
  }
  ScriptedDialogs caixas;
  caixas.onUnexpected = [](const QString &) {};

  TfValidador form;
  form.show();
  QApplication::processEvents();
  form.rgTipoArquivo->Button(0)->click();
  caixas.file(arquivo);
  form.btAbrirClick();
  form.CodigosDeModelo = QStringList{QStringLiteral("FT0101")};

  for (const char *vez : {"first sending", "the same file again"}) {
    const bool denovo = QByteArray(vez) != "first sending";
    const qint64 base = residentBytes();
    qint64 pico = base;
    QTimer amostra;
    QObject::connect(&amostra, &QTimer::timeout, [&pico] { pico = std::max(pico, residentBytes()); });
    amostra.start(50);
    const int antes = cliente.conn.requestCount();
    caixas.clearShown();
    QElapsedTimer t;
    t.start();
    const bool ok = form.TransmiteDados(kTipoS);
    const double s = t.nsecsElapsed() / 1e9;
    amostra.stop();
    pico = std::max(pico, residentBytes());
    const int pedidos = cliente.conn.requestCount() - antes;
    // The demo database already authorizes a few of these serials: they are
    // refused, every other record is imported (updated the second time), none fails.
    const QString fim = caixas.texts().filter(QStringLiteral("Concluído!")).value(0);
    auto conta = [&fim](const char *o) {
      const QRegularExpressionMatch m =
          QRegularExpression(QStringLiteral("(\\d+) %1").arg(QLatin1String(o))).match(fim);
      return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    const int gravados = conta(denovo ? "registros atualizados" : "registros importados");
    const bool completo =
        ok && conta("erros ocorridos") == 0 && gravados > 0 && gravados + conta("registros rejeitados") == kRegistros;
    if (!completo)
      printf("  %s: the sending did not end as expected: %s\n", vez, qPrintable(caixas.texts().join(QStringLiteral(" | "))));
    benchReport(qPrintable(QStringLiteral("%1: 5,000 records sent over loopback HTTP").arg(QLatin1String(vez))), s, "s",
                "<= 30", completo && s <= 30);
    // Two reads and the insert; the update only after a refused insert.
    const double porRegistro = double(pedidos) / kRegistros;
    benchReport(qPrintable(QStringLiteral("%1:   requests per record").arg(QLatin1String(vez))), porRegistro, "",
                denovo ? "<= 4.01" : "<= 3.01", porRegistro <= (denovo ? 4.01 : 3.01));
    const double mb = double(pico - base) / 1e6;
    benchReport(qPrintable(QStringLiteral("%1:   client memory growth while sending").arg(QLatin1String(vez))), mb,
                "MB", "<= 16", mb <= 16);
  }
  form.close();
  dm = nullptr;
  PastaAplicativo.clear();
}
