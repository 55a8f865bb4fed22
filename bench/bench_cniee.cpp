// The national model table editor: a 1,000-record file loaded into the grid
// and saved back (the save processes pending events after every row).
#include "Bench.h"
#include "core/uLogin.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/ScriptedDialogs.h"
#include "registries/TabelaCNIEE.h"
#include "registries/uCadastroTabelaCNEE.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

VOKE_BENCH(tabela_cniee) {
  constexpr int kModelos = 1000;
  QTemporaryDir pasta;
  PastaAplicativo = pasta.path() + u'/';
  QVector<ModeloCNIEE> modelos;
  for (int i = 0; i < kModelos; ++i)
    modelos.append({QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("ECF-MFB"),
                    QStringLiteral("VETOR AUTOMAÇÃO COMERCIAL LTDA"), QStringLiteral("VT-%1 MFD").arg(1000 + i),
                    QStringLiteral("01.%1.00").arg(i % 100, 2, 10, QLatin1Char('0')), i % 4 + 1, i % 3 + 1,
                    QStringLiteral("SIM"), QStringLiteral("NÃO"), QStringLiteral("DESPACHO %1/2015").arg(i),
                    QStringLiteral("%1/2015").arg(i), QStringLiteral("VT0199999999")});
  {
    QFile f(PastaAplicativo + QString::fromLatin1(TabelaCNIEE::NomeArquivo));
    f.open(QIODevice::WriteOnly);
    f.write(TabelaCNIEE::GravaTabela(modelos));
  }
  ScriptedDialogs dialogs;
  dialogs.onUnexpected = [](const QString &) {};
  TfCadastroTabelaCNEE form;
  form.resize(1200, 800);
  form.show();
  QApplication::processEvents();

  QElapsedTimer t;
  t.start();
  form.btAbrirTabCNEEClick();
  QApplication::processEvents();
  const double carga = t.nsecsElapsed() / 1e9;
  const bool carregou = form.cdsTabModelos->RecordCount() == kModelos;
  benchReport("load 1,000 records into the grid", carga, "s", "<= 0.2", carregou && carga <= 0.2);

  t.restart();
  const bool gravou = form.SalvaTabelaBinaria();
  const double gravacao = t.nsecsElapsed() / 1e9;
  benchReport("save 1,000 records (events after each row)", gravacao, "s", "<= 0.2", gravou && gravacao <= 0.2);
  form.hide();
}
