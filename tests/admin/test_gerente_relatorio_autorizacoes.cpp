// The console's item G.3 as a staff user walks it: the report opens at 90 %
// of the screen, modally, over the console; the brand FISCALTEC without a
// year lists its ECFs with their latest certificates; the window is freed.
#include "admin/uGerente.h"
#include "core/uControles.h"
#include "core/uLoginState.h"
#include "core/uPrincipalFormularios.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/StatusLine.h"
#include "registries/uRelatoriosAutorizacaoDeUso.h"
#include "support/AmbienteDeFormulario.h"
#include "support/Modal.h"

#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

namespace {

class GerenteRelatorioAutorizacoesTest : public AmbienteDeFormulario {
 protected:
  void SetUp() override {
    AmbienteDeFormulario::SetUp();
    UsuarioLogado.IdentificadorAcesso = QStringLiteral("12345674");
    UsuarioLogado.Departamento = QStringLiteral("KOVAN");
    DataHoraServidor = QDateTime(QDate(2025, 3, 14), QTime(10, 15));
    FormulariosDoMenu::Registra(QStringLiteral("TfRelatoriosAutorizacaoDeUso"),
                                [](QWidget *dono) { return new TfRelatoriosAutorizacaoDeUso(dono); });
  }
  void TearDown() override {
    FormulariosDoMenu::Remove(QStringLiteral("TfRelatoriosAutorizacaoDeUso"));
    DataHoraServidor = QDateTime();
    AmbienteDeFormulario::TearDown();
  }
  ScriptedDialogs dialogs;
};

TEST_F(GerenteRelatorioAutorizacoesTest, MarcaSemAnoListaOsECFsComSeusAtestados) {
  TfGerente gerente;
  gerente.DefineVisibilidadeDoMenu();
  ASSERT_TRUE(gerente.ItensVisiveis().contains(QStringLiteral("G.3")));

  QPointer<TfRelatoriosAutorizacaoDeUso> aberto;
  QSize tamanho;
  QWidget *dono = nullptr;
  QStringList series, atestados;
  dialogs.yes(QStringLiteral("A informação do exercício é facultativa"));
  aoAbrirModal<TfRelatoriosAutorizacaoDeUso>([&](TfRelatoriosAutorizacaoDeUso &f) {
    aberto = &f;
    tamanho = f.size();
    dono = f.parentWidget();
    f.rgPesquisarPor->Button(1)->click();
    f.labPesquisa->setText(QStringLiteral("FISCALTEC"));
    f.btPesquisar->click();
    ClientDataSet *ds = f.cdsResultados;
    for (ds->First(); !ds->Eof(); ds->Next()) {
      series << ds->FieldByName(QStringLiteral("ECF_Nr_Serie"))->AsString();
      atestados << ds->FieldByName(QStringLiteral("ECF_Atestado_Anterior"))->AsString();
    }
    EXPECT_EQ(f.stMensagens->text(), QStringLiteral("Concluído!"));
    f.btFechar->click();
  });
  gerente.ExecutaItem(QStringLiteral("G.3"));

  EXPECT_TRUE(aberto.isNull()); // freed after use
  EXPECT_EQ(dono, &gerente);
  const QRect tela = gerente.screen()->availableGeometry();
  EXPECT_EQ(tamanho.width(), int(tela.width() * 0.9));
  EXPECT_EQ(dialogs.remaining(), 0);
  // The schema's two FISCALTEC ECFs, each with its certificate.
  EXPECT_EQ(series, (QStringList{QStringLiteral("FT0100000123"), QStringLiteral("FT020000000456")}));
  EXPECT_EQ(atestados, (QStringList{QStringLiteral("0000001"), QStringLiteral("0000002")}));
  EXPECT_FALSE(dm->spc()->Connected());
}

// The demo's thousands of FISCALTEC authorizations: four completion lists,
// the latest of two certificates, an ECF never certified, an ECF authorized
// twice completed in its first row only.
TEST_F(GerenteRelatorioAutorizacoesTest, MilharesDeAutorizacoesDaDemonstracao) {
  QFile demo(sourcePath(QStringLiteral("appserver/demo/988_demo_relatorio_autorizacoes.sql")));
  ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
  db.engine().runScript(QString::fromUtf8(demo.readAll()));
  TfGerente gerente;
  QHash<QString, QStringList> atestados;
  int linhas = 0;
  dialogs.yes(QStringLiteral("A informação do exercício é facultativa"));
  aoAbrirModal<TfRelatoriosAutorizacaoDeUso>([&](TfRelatoriosAutorizacaoDeUso &f) {
    f.rgPesquisarPor->Button(1)->click();
    f.labPesquisa->setText(QStringLiteral("FISCALTEC"));
    f.btPesquisar->click();
    ClientDataSet *ds = f.cdsResultados;
    linhas = ds->RecordCount();
    for (ds->First(); !ds->Eof(); ds->Next())
      atestados[ds->FieldByName(QStringLiteral("ECF_Nr_Serie"))->AsString()]
          << ds->FieldByName(QStringLiteral("ECF_Atestado_Anterior"))->AsString();
    f.btFechar->click();
  });
  rec->statements.clear();
  gerente.ExecutaItem(QStringLiteral("G.3"));
  EXPECT_EQ(linhas, 3000 + 177 + 2);
  EXPECT_EQ(rec->containing(QStringLiteral("FROM VAZORO.TBVOK_INTERVENCOES")).size(), 4);
  EXPECT_EQ(atestados.value(QStringLiteral("FT025000000003")), QStringList{QStringLiteral("0020007")});
  EXPECT_EQ(atestados.value(QStringLiteral("FT025000000005")), QStringList{QStringLiteral("Inexistente")});
  // Authorized twice: one row completed, the other (whichever the order
  // gives second) left as it came.
  QStringList duasVezes = atestados.value(QStringLiteral("FT0150000034"));
  duasVezes.sort();
  EXPECT_EQ(duasVezes, (QStringList{QStringLiteral("0020068"), QStringLiteral("Inexistente")}));
}

} // namespace
