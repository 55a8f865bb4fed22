// The main window's activation with a full gross-revenue table served by the
// application server's files folder over loopback, and the rule's look-up of
// a CNPJ root in it.
#include "Bench.h"
#include "RoadServer.h"
#include "core/uPrincipal.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/ui/ScriptedDialogs.h"
#include "soap/SoapServer.h"

#include <QBuffer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <algorithm>
#include <random>

namespace {
// This number of distinct roots is also the record count the activation must load in full.
constexpr int kRaizes = 250000;

// The published table: kRaizes roots with revenues, in no particular order.
QStringList GravaTabela(const QString &arquivo) {
  DataPacket p;
  p.fields = {FieldDef{QStringLiteral("CD_CNPJ_NUCLEO"), FieldType::String, 8},
              FieldDef{QStringLiteral("VR_RB_2018"), FieldType::Float}};
  // The fixed seed produces the same table and root order on every run.
  std::mt19937 g(2018);
  std::uniform_int_distribution<int> raiz(1, 99999999);
  QSet<int> usadas;
  QStringList raizes;
  // Drawn roots that repeat are skipped through usadas, so the loop ends with exactly kRaizes
  // distinct roots.
  while (int(p.rows.size()) < kRaizes) {
    const int r = raiz(g);
    if (usadas.contains(r))
      continue;
    usadas.insert(r);
    // For example, r = 4567 becomes "00004567" with revenue 4567 * 12.34 = 56356.78.
    const QString t = QStringLiteral("%1").arg(r, 8, 10, QLatin1Char('0'));
    raizes << t;
    p.rows.append({t, double(r % 1000000) * 12.34});
  }
  ClientDataSet ds;
  ds.LoadFromPacket(p);
  ds.SaveToFile(arquivo);
  return raizes;
}
} // namespace

VOKE_BENCH(principal_receita_bruta) {
  ServerDataDir dados;
  const QString arquivos = dados.filePath(QStringLiteral("files"));
  const QStringList raizes = GravaTabela(QDir(arquivos).filePath(TfPrincipal::ArquivoReceitaBruta));
  quint16 porta = 0;
  const std::unique_ptr<SoapServer> server = dados.startInProcess(&porta);

  const QString ini = dados.filePath(QStringLiteral("deployment.ini"));
  QFile demo(QStringLiteral(VOKE_SOURCE_DIR "/config/demo/deployment.ini"));
  demo.open(QIODevice::ReadOnly);
  QString texto = QString::fromUtf8(demo.readAll());
  // The demo settings are rewritten to use the port startInProcess chose, so the window's client
  // reaches this server.
  texto.replace(QStringLiteral("port=8080"), QStringLiteral("port=%1").arg(porta));
  QFile saida(ini);
  saida.open(QIODevice::WriteOnly);
  saida.write(texto.toUtf8());
  saida.close();
  DeploymentSettings settings;
  settings.load(ini);
  DeploymentSettings::setInstance(&settings);
  ScriptedDialogs dialogs;
  dialogs.onUnexpected = [](const QString &) {};

  TfPrincipal principal;
  principal.FormActivate(); // warm-up: connection to the server, first load
  const int n = 5;
  QElapsedTimer t;
  double pior = 0, soma = 0;
  // There are five timed activations after the warm-up; both the mean and the worst must stay
  // within 0.5 s.
  for (int i = 0; i < n; ++i) {
    t.start();
    principal.FormActivate();
    const double s = t.nsecsElapsed() / 1e9;
    pior = std::max(pior, s);
    soma += s;
  }
  const int carregados = principal.cdsReceitaBruta->RecordCount();
  benchReport("activation: download and load of 250,000 roots (mean)", soma / n, "s", "<= 0.5", soma / n <= 0.5);
  benchReport("activation: download and load of 250,000 roots (worst)", pior, "s", "<= 0.5", pior <= 0.5);
  // A whole load means every root arrived and no message box was shown.
  if (carregados != kRaizes || !dialogs.texts().isEmpty())
    printf("  table not loaded whole: %d records, %d messages\n", carregados, int(dialogs.texts().size()));

  {
    QNetworkAccessManager nam;
    QElapsedTimer td;
    td.start();
    // The same URL is fetched alone so the HTTP share of an activation can be read against the
    // total.
    QNetworkReply *r = nam.get(QNetworkRequest(QUrl(TfPrincipal::UrlReceitaBruta())));
    QEventLoop loop;
    QObject::connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const qsizetype bytes = r->readAll().size();
    benchReport("  of which: plain download", td.nsecsElapsed() / 1e9, "s", "(part)", bytes > 0);
    delete r;
  }
  // The same table from memory, without HTTP: what the dataset takes.
  {
    QFile f(QDir(arquivos).filePath(TfPrincipal::ArquivoReceitaBruta));
    f.open(QIODevice::ReadOnly);
    QBuffer b;
    b.setData(f.readAll());
    ClientDataSet ds;
    ds.AddIndex(QStringLiteral("IDX1"), QStringLiteral("CD_CNPJ_NUCLEO"));
    ds.setIndexName(QStringLiteral("IDX1"));
    b.open(QIODevice::ReadOnly);
    // Only LoadFromStream is timed; the file read and the index setup happen before the timer
    // starts.
    t.start();
    ds.LoadFromStream(&b);
    benchReport("  of which: load of the same bytes from memory", t.nsecsElapsed() / 1e9, "s", "(part)", true);
  }

  // Look-ups of roots in random order, as the rule does one per certificate.
  ClientDataSet *ds = principal.cdsReceitaBruta;
  std::vector<QString> procura(raizes.begin(), raizes.end());
  // Seed 7 fixes the shuffle, and the first 100,000 of the 250,000 roots are kept.
  std::shuffle(procura.begin(), procura.end(), std::mt19937(7));
  procura.resize(100000);
  int achados = 0;
  t.start();
  for (const QString &r : procura)
    achados += ds->FindKey({r}) ? 1 : 0;
  // This is the mean in microseconds per look-up; for example, 0.3 s for 100,000 look-ups gives 3
  // us.
  const double us = t.nsecsElapsed() / 1e3 / double(procura.size());
  benchReport("locate a CNPJ root in the table", us, "us", "<= 5", us <= 5);
  if (achados != int(procura.size()))
    printf("  only %d of %d roots found\n", achados, int(procura.size()));
  // The global instance is cleared because settings is a local that is about to be destroyed.
  DeploymentSettings::setInstance(nullptr);
}
