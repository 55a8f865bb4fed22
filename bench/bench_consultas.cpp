// The result viewer over a large result: showing it, filtering by a cell,
// counting, summing, and the CSV and workbook exports.
#include "Bench.h"
#include "core/uConsultas.h"
#include "core/uGridTools.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/ScriptedDialogs.h"

#include <QApplication>
#include <QTableView>
#include <QTemporaryDir>

namespace {

constexpr int kLinhas = 100000;

// A certificate list as the issued-certificates query gives it.
std::unique_ptr<ClientDataSet> resultadoGrande() {
  DataPacket p;
  p.fields = {{QStringLiteral("ID_ATESTADO"), FieldType::Integer},
              {QStringLiteral("DT_TRANSMISSAO"), FieldType::DateTime},
              {QStringLiteral("NM_EMITENTE"), FieldType::String, 80},
              {QStringLiteral("CD_EMITENTE_TCR"), FieldType::String, 6},
              {QStringLiteral("NM_EMPRESA"), FieldType::String, 80},
              {QStringLiteral("CD_EMPRESA_IE"), FieldType::String, 13},
              {QStringLiteral("CD_EMPRESA_CNPJ"), FieldType::String, 14},
              {QStringLiteral("CD_ECF_NUMFAB"), FieldType::String, 20},
              {QStringLiteral("DS_INTERV_MOTIVO"), FieldType::String, 80},
              {QStringLiteral("VLR_GT_ANTES"), FieldType::Decimal, 0, 15, 2},
              {QStringLiteral("QT_COO_ANTES"), FieldType::Integer},
              {QStringLiteral("FL_FLAG_CONTROLE"), FieldType::String, 15}};
  const QStringList empresas{QStringLiteral("MERCADINHO BOA VISTA LTDA"), QStringLiteral("PADARIA PÃO DOURADO LTDA"),
                             QStringLiteral("FARMÁCIA SAÚDE TOTAL LTDA"),
                             QStringLiteral("POSTO ESTRELA DO NORTE LTDA")};
  const QDateTime base(QDate(2019, 1, 2), QTime(8, 0), Qt::UTC);
  p.rows.reserve(kLinhas);
  for (int i = 0; i < kLinhas; ++i) {
    p.rows.append({qlonglong(1000 + i), base.addSecs(qint64(i) * 1800),
                   QStringLiteral("ASSISTEC AUTOMAÇÃO COMERCIAL LTDA"), QStringLiteral("000018"),
                   empresas[i % empresas.size()],
                   QStringLiteral("10020030%1").arg(4000 + i % 1000, 5, 10, QLatin1Char('0')),
                   QStringLiteral("789012%1").arg(34000105 + i % 997, 8, 10, QLatin1Char('0')),
                   QStringLiteral("FT01%1").arg(i, 8, 10, QLatin1Char('0')),
                   QStringLiteral("02 - MANUTENÇÃO SEM SUBSTITUIÇÃO DE VERSÃO SB DE ECF DE USO FISCAL"),
                   (i % 100000) * 12.34 + 0.01, qlonglong(i * 13), QStringLiteral("S00011--1------")});
  }
  auto ds = std::make_unique<ClientDataSet>();
  ds->LoadFromPacket(p);
  DefineTitulosDasColunas(ds.get());
  return ds;
}

double segundos(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }

} // namespace

VOKE_BENCH(consultas_viewer) {
  auto ds = resultadoGrande();
  ScriptedDialogs dialogs;
  dialogs.onUnexpected = [](const QString &) {};

  QElapsedTimer t;
  t.start();
  auto viewer = std::make_unique<TfConsultas>();
  viewer->setDataSet(ds.get());
  viewer->show();
  QApplication::processEvents();
  viewer->DBGrid1->viewport()->repaint();
  const double mostrar = segundos(t);
  benchReport("viewer shown over 100,000 rows", mostrar, "s", "<= 1", mostrar <= 1.0);

  viewer->DBGrid1->setCurrentIndex(
      viewer->dsConsultas->index(1, viewer->dsConsultas->columnOf(QStringLiteral("NM_EMPRESA"))));
  dialogs.input(ds->FieldByName(QStringLiteral("NM_EMPRESA"))->AsString());
  t.restart();
  const bool filtrou = FiltraPelaCelula(viewer->DBGrid1);
  QApplication::processEvents();
  const double filtrar = segundos(t);
  benchReport("filter by a cell (25,000 of 100,000 rows)", filtrar, "s", "<= 0.1",
              filtrou && ds->RecordCount() == kLinhas / 4 && filtrar <= 0.1);
  DesfazFiltro(viewer->DBGrid1);

  t.restart();
  ContaRegistros(ds.get());
  const double contar = segundos(t);
  benchReport("count rows", contar * 1000, "ms", "<= 10", contar <= 0.01);

  viewer->DBGrid1->setCurrentIndex(
      viewer->dsConsultas->index(0, viewer->dsConsultas->columnOf(QStringLiteral("VLR_GT_ANTES"))));
  t.restart();
  SomaColuna(viewer->DBGrid1);
  const double somar = segundos(t);
  benchReport("exact sum of a money column", somar, "s", "<= 0.5", somar <= 0.5);
  viewer->FormClose();
}

VOKE_BENCH(consultas_exports) {
  auto ds = resultadoGrande();
  ScriptedDialogs dialogs;
  dialogs.onUnexpected = [](const QString &) {};
  QTemporaryDir dir;

  QElapsedTimer t;
  t.start();
  ExportaDataSetParaCSV(ds.get(), dir.filePath(QStringLiteral("c.csv")), nullptr);
  const double csv = kLinhas / segundos(t);
  benchReport("CSV export, 12 columns", csv, "rows/s", ">= 500000", csv >= 500000);

  t.restart();
  ExportaParaExcelComCancelamento(ds.get(), dir.filePath(QStringLiteral("p.xlsx")));
  const double xlsx = kLinhas / segundos(t);
  benchReport("workbook export, 12 columns", xlsx, "rows/s", ">= 100000", xlsx >= 100000);
}
