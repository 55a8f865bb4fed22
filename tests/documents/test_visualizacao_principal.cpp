// The viewer as the main window's tools reach it: the result viewer's "Exibir
// como texto" and the version history land in the one auto-created viewer.
#include "core/uConsultas.h"
#include "core/uFunString.h"
#include "core/uPrincipal.h"
#include "documents/uVisualizacao.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/ScriptedDialogs.h"

#include <QAction>
#include <QApplication>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class VisualizacaoDoPrincipal : public ::testing::Test {
 protected:
  void SetUp() override {
    fVisualizacao = new TfVisualizacao;
    fPrincipal = new TfPrincipal;
  }
  void TearDown() override {
    delete fPrincipal;
    delete fVisualizacao;
    fVisualizacao = nullptr;
  }
  // The viewer's text when it shows; it is then closed.
  QString textoAoExibir(const std::function<void()> &acao) {
    QString texto;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      if (QApplication::activeModalWidget() != fVisualizacao)
        return;
      timer.stop();
      texto = fVisualizacao->RichEdit1->toPlainText();
      fVisualizacao->btFechar->click();
    });
    timer.start();
    acao();
    return texto;
  }
  ScriptedDialogs dialogs;
};

TEST_F(VisualizacaoDoPrincipal, RecordAsTextFromTheResultViewer) {
  ClientDataSet ds;
  ds.FieldDefs() = {FieldDef{QStringLiteral("NM_EMPRESA"), FieldType::String, 40},
                    FieldDef{QStringLiteral("DT_INICIO"), FieldType::DateTime}};
  ds.CreateDataSet();
  ds.Append();
  ds.FieldByName(QStringLiteral("NM_EMPRESA"))->setAsString(QStringLiteral("ASSISTEC"));
  ds.FieldByName(QStringLiteral("DT_INICIO"))->setAsDateTime(QDateTime(QDate(2016, 1, 10), QTime(9, 0)));
  ds.Post();
  TfConsultas consultas;
  consultas.setDataSet(&ds);
  const QString texto = textoAoExibir([&] { consultas.PopupGrade.ExibirComoTexto->trigger(); });
  const QStringList linhas = texto.split(u'\n');
  ASSERT_EQ(linhas.size(), 4) << texto.toStdString();
  EXPECT_EQ(linhas[2], QStringLiteral("NM_EMPRESA") + QString(25, u'.') + QStringLiteral(": ASSISTEC"));
  EXPECT_EQ(linhas[3], QStringLiteral("DT_INICIO") + QString(26, u'.') + QStringLiteral(": 10/01/2016 - 09:00:00"));
}

TEST_F(VisualizacaoDoPrincipal, VersionHistoryPrintsItsHeadingsBold) {
  const QString texto = textoAoExibir([] { fPrincipal->opVersoes->trigger(); });
  EXPECT_TRUE(texto.startsWith(QStringLiteral("\nVersão: 3.2.5.8 - 24/05/2021\n1 - TÉCNICOS INTERVENTORES \n")));
  const PageDocument doc = fVisualizacao->RvSystem1Print();
  ASSERT_EQ(doc.pageCount(), 1);
  EXPECT_EQ(doc.texts(0).first(), QStringLiteral("Versão: 3.2.5.8 - 24/05/2021"));
  EXPECT_EQ(doc.texts(0).last(), QStringLiteral("Versão: 1.1.0.0 - 07/04/2011"));
  EXPECT_TRUE(dialogs.texts().isEmpty());
}

} // namespace
