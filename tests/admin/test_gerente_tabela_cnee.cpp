// The console's item I.9 as a staff user walks it: the model table is not in
// the program's folder, the download comes from the test server's files
// folder, a brand is changed and saved on closing, and reopening the item
// shows the change.
#include "admin/uGerente.h"
#include "core/uDataModulo.h"
#include "core/uLogin.h"
#include "core/uLoginState.h"
#include "core/uPrincipalFormularios.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DBNavigator.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/ui/ScriptedDialogs.h"
#include "registries/TabelaCNIEE.h"
#include "registries/uCadastroTabelaCNEE.h"
#include "support/PastaWebDeTeste.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs `acao` once on the editor when it shows modally with its rows loaded.
void AoCarregarOEditor(std::function<void(TfCadastroTabelaCNEE &)> acao) {
  auto *timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, acao] {
    auto *f = qobject_cast<TfCadastroTabelaCNEE *>(QApplication::activeModalWidget());
    if (!f || !f->cdsTabModelos->Active() || f->cdsTabModelos->IsEmpty())
      return;
    timer->stop();
    timer->deleteLater();
    acao(*f);
  });
  timer->start();
}

} // namespace

TEST(GerenteTabelaCNEE, StaffUserDownloadsEditsAndFindsTheChange) {
  QTemporaryDir local;
  PastaAplicativo = local.path() + u'/';
  PastaWebDeTeste web;
  QVector<ModeloCNIEE> publicados;
  for (int i = 0; i < 900; ++i)
    publicados.append({QStringLiteral("FT%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("ECF-IF"),
                       QStringLiteral("FISCALTEC"), QStringLiteral("FT-%1").arg(i), QStringLiteral("01.00.05"), 2, 2,
                       QStringLiteral("SIM"), QStringLiteral("SIM"), QStringLiteral("DESPACHO 001/2015"),
                       QStringLiteral("001/2015"), QStringLiteral("FT0199999999")});
  web.publica(QStringLiteral("Tabela_CNIEE.bin"), TabelaCNIEE::GravaTabela(publicados));
  TestDb db;
  auto conn = db.connection();
  Tdm modulo(conn.get());
  dm = &modulo;
  UsuarioLogado = TUsuarioLogado();
  UsuarioLogado.CodigoPerfil = 2;
  UsuarioLogado.IdentificadorAcesso = QStringLiteral("12345674");
  UsuarioLogado.Departamento = QStringLiteral("KOVAN");
  FormulariosDoMenu::Registra(QStringLiteral("TfCadastroTabelaCNEE"),
                              [](QWidget *dono) { return new TfCadastroTabelaCNEE(dono); });
  ScriptedDialogs dialogs;
  {
    TfGerente gerente;
    gerente.DefineVisibilidadeDoMenu();
    ASSERT_TRUE(gerente.ItensVisiveis().contains(QStringLiteral("I.9")));
    EXPECT_EQ(gerente.Item(QStringLiteral("I.9"))->text(), QStringLiteral("I.9 - Tabela de Modelos  - CNEE"));

    dialogs.yes(QStringLiteral("Confirma download de Tabela_CNIEE.bin?"));
    dialogs.yes(QStringLiteral("Deseja salvar eventuais modificações"));
    AoCarregarOEditor([](TfCadastroTabelaCNEE &f) {
      const QModelIndex marca = f.dsTabModelos->index(3, f.dsTabModelos->columnOf(QStringLiteral("MARCAECF")));
      f.DBGrid1->setCurrentIndex(marca);
      f.dsTabModelos->setData(marca, QStringLiteral("FISCALTEC NOVA"));
      f.DBNavigator1->button(DBNavigator::nbPost)->click();
      f.btFechar->click();
    });
    gerente.ExecutaItem(QStringLiteral("I.9"));
    EXPECT_EQ(fCadastroTabelaCNEE, nullptr); // freed after use
    EXPECT_EQ(dialogs.remaining(), 0);
    EXPECT_TRUE(dialogs.wasShown(QStringLiteral("Download concluído com sucesso!")));
    EXPECT_TRUE(dialogs.wasShown(QStringLiteral("Tabela CNIEE gerada e disponibilizada em:")));

    QString lida;
    dialogs.clearShown();
    dialogs.no(QStringLiteral("Deseja salvar eventuais modificações"));
    AoCarregarOEditor([&lida](TfCadastroTabelaCNEE &f) {
      lida = f.dsTabModelos->data(f.dsTabModelos->index(3, f.dsTabModelos->columnOf(QStringLiteral("MARCAECF"))))
                 .toString();
      f.btFechar->click();
    });
    gerente.ExecutaItem(QStringLiteral("I.9"));
    EXPECT_EQ(lida, QStringLiteral("FISCALTEC NOVA"));
    EXPECT_FALSE(dialogs.wasShown(QStringLiteral("Confirma download"))); // the file is there now
  }
  const QVector<ModeloCNIEE> noArquivo = [&] {
    QFile f(PastaAplicativo + QStringLiteral("Tabela_CNIEE.bin"));
    return f.open(QIODevice::ReadOnly) ? TabelaCNIEE::LeTabela(f.readAll()) : QVector<ModeloCNIEE>();
  }();
  ASSERT_EQ(noArquivo.size(), 900);
  publicados[3].MarcaECF = QStringLiteral("FISCALTEC NOVA");
  EXPECT_EQ(noArquivo, publicados);

  FormulariosDoMenu::Remove(QStringLiteral("TfCadastroTabelaCNEE"));
  dm = nullptr;
  UsuarioLogado = TUsuarioLogado();
}
