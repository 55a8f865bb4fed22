#include "documents/uAtestado.h"
#include "manutencao_fixture.h"

#include "platform/ui/StatusLine.h"

#include <QFile>

namespace {

// The viewer as the form sees it: records what it was asked to show.
class VisualizadorFalso : public TfAtestado {
 public:
  int exec() override {
    ++exibicoes;
    ClientDataSet *ds = dsFonteDados.DataSet;
    fonte = ds ? ds->objectName() : QString();
    if (ds) {
      estado = ds->State();
      atestado = ds->FieldByName(QStringLiteral("ID_ATESTADO"))->AsInteger();
    }
    return QDialog::Rejected;
  }
  int exibicoes = 0;
  QString fonte;
  DataSetState estado = DataSetState::Inactive;
  qint64 atestado = -1;
};

} // namespace

TEST_F(ManutencaoTest, PreviewPostsThePendingCertificateNumberedZeroAndShowsIt) {
  VisualizadorFalso viewer;
  abre(1);
  navegador("nbInsert")->click();
  preencheCompleto();
  ArqFormularioAtual.clear();
  form->btPreVisualizarAtestadoClick();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Arquivo de formulário não está presente!"));
  EXPECT_EQ(ArqFormularioAtual, ArqFormularioAtestado);
  EXPECT_EQ(viewer.exibicoes, 0);
  EXPECT_EQ(dm->cdsPendentes->State(), DataSetState::Insert);

  QFile f(PastaAplicativo + ArqFormularioAtestado);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  form->btPreVisualizarAtestadoClick();
  ASSERT_EQ(viewer.exibicoes, 1) << dialogs.texts().join(u'|').toStdString();
  EXPECT_EQ(viewer.fonte, QStringLiteral("cdsPendentes"));
  EXPECT_EQ(viewer.estado, DataSetState::Browse);
  EXPECT_EQ(viewer.atestado, 0);
  EXPECT_TRUE(QFile::exists(arquivo(1)));
  EXPECT_TRUE(form->btPreVisualizarAtestado->isEnabled());
  EXPECT_TRUE(form->stMensagens->text().isEmpty());
}
