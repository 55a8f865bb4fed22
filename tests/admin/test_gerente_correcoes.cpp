// Console item I.8 as a staff user walks it: the table tool opens at 90 % of
// the screen, a certificate's place of intervention is corrected through the
// generated script, the change shows in the history, and item I.2 then shows
// the correction in the certificate's occurrence note.
#include "gerente_fixture.h"

#include "admin/uOcorrencias.h"
#include "core/uAplicativo.h"
#include "documents/uVisualizacao.h"
#include "platform/dataset/widgets/DBNavigator.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "registries/uCorrecoesEventuaisTabelasDiversas.h"
#include "support/Modal.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>

namespace {

class GerenteCorrecoesTest : public GerenteTest {
 protected:
  // The temporary folder stands in as the application folder for the run. Both forms are
  // registered as factories, so each use builds a new form owned by the given widget. The console
  // is shown so the form's size is taken from its screen.
  void SetUp() override {
    GerenteTest::SetUp();
    UsuarioLogado.IdentificadorAcesso = QStringLiteral("12345674");
    UsuarioLogado.Departamento = QStringLiteral("KOVAN");
    UsuarioLogado.NomeUsuario = QStringLiteral("KÁTIA OLIVEIRA");
    PastaAplicativo = pasta.path() + u'/';
    FormulariosDoMenu::Registra(QStringLiteral("TfCorrecoesEventuaisTabelasDiversas"),
                                [](QWidget *dono) { return new TfCorrecoesEventuaisTabelasDiversas(dono); });
    FormulariosDoMenu::Registra(QStringLiteral("TfOcorrencias"), [](QWidget *dono) { return new TfOcorrencias(dono); });
    registrados << QStringLiteral("TfCorrecoesEventuaisTabelasDiversas") << QStringLiteral("TfOcorrencias");
    gerente->show();
  }
  void TearDown() override {
    // Cleared before the base teardown, so no later code writes into a folder that is about to be
    // removed.
    PastaAplicativo.clear();
    GerenteTest::TearDown();
  }
  QTemporaryDir pasta;
};

TEST_F(GerenteCorrecoesTest, CorrecaoDeUmAtestadoDoMenuAteANota) {
  ASSERT_TRUE(gerente->ItensVisiveis().contains(QStringLiteral("I.8")));
  QSize tamanho;
  QWidget *dono = nullptr;
  QString historico;
  // The handler runs while the correction form is modal, and ExecutaItem returns only after
  // f.close().
  aoAbrirModal<TfCorrecoesEventuaisTabelasDiversas>([&](TfCorrecoesEventuaisTabelasDiversas &f) {
    tamanho = f.size();
    dono = f.parentWidget();
    f.rgTabelas->Button(int(f.rgTabelas->Items().indexOf(QStringLiteral("TBVOK_INTERVENCOES"))))->click();
    f.edChave1->setText(QStringLiteral("1"));
    f.btPesquisar->click();
    ClientDataSet *d = f.cdsModificacao;
    const int nome = d->FieldByName(QStringLiteral("NM_COLUNA"))->Index();
    // The loop keeps the last row whose column is DS_INTERV_LOCAL. setRecNo is 1-based, hence
    // linha + 1.
    int linha = -1;
    for (int r = 0; r < d->RecordCount(); ++r)
      if (d->ValueAt(r, nome).toString() == QStringLiteral("DS_INTERV_LOCAL"))
        linha = r;
    ASSERT_GE(linha, 0);
    d->setRecNo(linha + 1);
    f.DBNavigator1->click(DBNavigator::nbEdit);
    f.dsModificacao->setData(f.dsModificacao->index(linha, f.dsModificacao->columnOf(QStringLiteral("NOVO_VALOR"))),
                             QStringLiteral("OFICINA DA INTERVENTORA"));
    f.DBNavigator1->click(DBNavigator::nbPost);
    f.PageControl1->setCurrentWidget(f.TabScript);
    EXPECT_TRUE(f.MemoScript->toPlainText().contains(QStringLiteral("DS_INTERV_LOCAL='OFICINA DA INTERVENTORA'")));
    // The queued yes answers the confirmation that btExecutarScript asks before it runs the
    // script.
    dialogs.yes(QStringLiteral("Confirma as modificações indicadas no script?"));
    f.btExecutarScript->click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Script executado com sucesso!"));
    // Registered before the history button is clicked, so the text is read while the viewer is
    // still open.
    aoAbrirModal<TfVisualizacao>([&](TfVisualizacao &v) { historico = v.RichEdit1->toPlainText(); });
    f.btVerHistorico->click();
    f.close();
  });
  gerente->ExecutaItem(QStringLiteral("I.8"));
  const QRect tela = gerente->screen()->availableGeometry();
  // The 90 % width is truncated to an integer, the same way int(...) truncates here.
  EXPECT_EQ(tamanho.width(), int(tela.width() * 0.9));
  EXPECT_EQ(dono, gerente.get());
  EXPECT_EQ(fCorrecoesEventuaisTabelasDiversas, nullptr); // freed
  EXPECT_TRUE(historico.contains(QStringLiteral("DS_INTERV_LOCAL='OFICINA DA INTERVENTORA'")));
  EXPECT_FALSE(dm->spc()->Connected());

  QString nota;
  aoAbrirModal<TfOcorrencias>([&](TfOcorrencias &o) {
    o.ID_ATESTADO->setText(QStringLiteral("1"));
    o.btLocalizar->click();
    nota = o.MemoMensagem->toPlainText();
  });
  gerente->ExecutaItem(QStringLiteral("I.2"));
  // The I.2 note lists the correction with the value it replaced, ESTABELECIMENTO. The two spaces
  // in "atestado  em" are part of the expected text.
  EXPECT_TRUE(nota.contains(QStringLiteral("Manutenção realizada no registro do atestado  em 14/03/2025 10:15:00")))
      << nota.toStdString();
  EXPECT_TRUE(nota.contains(QStringLiteral("DS_INTERV_LOCAL = ESTABELECIMENTO"))) << nota.toStdString();
}

} // namespace
