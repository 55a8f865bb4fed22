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

} // namespace
