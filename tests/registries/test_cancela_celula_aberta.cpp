// The record bar's cancel over a grid cell being typed, in every grid that has
// a record bar: what the open editor holds goes with the record's edit. It
// is never posted by a later row change, never written to the table's file
// and never said again as refused. Real keys and clicks through the window
// system's queue.
#include "cadastro_fixture.h"

#include "core/uControles.h"
#include "platform/dataset/widgets/DBNavigator.h"
#include "platform/dataset/widgets/DataSetDelegate.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/net/ConnectionState.h"
#include "registries/TabelaCNIEE.h"
#include "registries/uCadastroTabelaCNEE.h"
#include "registries/uCorrecoesEventuaisTabelasDiversas.h"
#include "support/EventosDoSistema.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>

#include <functional>

namespace {

namespace ev = EventosDoSistema;

QPoint NaCelula(QTableView *grade, int linha, int coluna) {
  return grade->visualRect(grade->model()->index(linha, coluna)).center();
}

QVector<ModeloCNIEE> Modelos(int n) {
  QVector<ModeloCNIEE> r;
  for (int i = 0; i < n; ++i)
    r.append({QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("ECF-IF"),
              QStringLiteral("MARCA %1").arg(i % 89), QStringLiteral("MODELO %1").arg(i), QStringLiteral("01.00.00"),
              2, 3, QStringLiteral("SIM"), QStringLiteral("NÃO"), QStringLiteral("ATO %1").arg(i),
              QStringLiteral("QZ %1").arg(i), QStringLiteral("FT%1").arg(i)});
  return r;
}

// One grid with a record bar: made and shown, its record put in edit by
// what was typed into `primeira` and left (Tab), then `segunda` typed into
// its cell without leaving it.
struct Grade {
  QTableView *grade = nullptr;
  DataSetModel *modelo = nullptr;
  DBNavigator *barra = nullptr;
  ClientDataSet *ds = nullptr;
};

class CancelaCelulaAbertaTest : public CadastroTest {
 protected:
  void SetUp() override {
    CadastroTest::SetUp();
    dialogs.onUnexpected = [](const QString &) {};
    ConnectionState::setInstance(&internet);
    PastaAplicativo = pasta.path() + u'/';
  }
  void TearDown() override {
    cnee.reset();
    correcoes.reset();
    ConnectionState::setInstance(nullptr);
    PastaAplicativo.clear();
    CadastroTest::TearDown();
  }
  static void Ativa(QWidget *janela) {
    janela->show();
    janela->activateWindow();
    QApplication::setActiveWindow(janela);
    ev::Espera(50);
  }

  // I.9: the model table loaded from its file (881 models, enough to save).
  Grade AbreTabelaCNEE() {
    QFile f(PastaAplicativo + QString::fromLatin1(TabelaCNIEE::NomeArquivo));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(TabelaCNIEE::GravaTabela(Modelos(TfCadastroTabelaCNEE::MinimoDeRegistros)));
    f.close();
    cnee = std::make_unique<TfCadastroTabelaCNEE>();
    Ativa(cnee.get());
    ev::Espera(100);
    return {cnee->DBGrid1, cnee->dsTabModelos, cnee->DBNavigator1, cnee->cdsTabModelos};
  }
  QVector<ModeloCNIEE> ModelosDoArquivo() {
    QFile f(PastaAplicativo + QString::fromLatin1(TabelaCNIEE::NomeArquivo));
    return f.open(QIODevice::ReadOnly) ? TabelaCNIEE::LeTabela(f.readAll()) : QVector<ModeloCNIEE>();
  }

  // The eventual corrections of a table: a brand credential's columns, one
  // new value typed per row after "Alterar".
  Grade AbreCorrecoes() {
    UsuarioLogado.NomeUsuario = QStringLiteral("KÁTIA OLIVEIRA");
    correcoes = std::make_unique<TfCorrecoesEventuaisTabelasDiversas>();
    Ativa(correcoes.get());
    const int i = correcoes->rgTabelas->Items().indexOf(QStringLiteral("TBMARCA_ECF_CREDENCIADA"));
    EXPECT_GE(i, 0);
    correcoes->rgTabelas->Button(i)->click();
    correcoes->PageControl1->setCurrentWidget(correcoes->TabTabela);
    correcoes->edChave1->setText(QStringLiteral("000018"));
    correcoes->edChave2->setText(QStringLiteral("1"));
    correcoes->btPesquisar->click();
    ev::Espera(50);
    return {correcoes->DBGrid1, correcoes->dsModificacao, correcoes->DBNavigator1, correcoes->cdsModificacao};
  }

  QTemporaryDir pasta;
  FixedConnectionState internet{ConnectionState::Connected};
  std::unique_ptr<TfCadastroTabelaCNEE> cnee;
  std::unique_ptr<TfCorrecoesEventuaisTabelasDiversas> correcoes;
};

QString Celula(const Grade &g, int linha, const char *campo) {
  return g.modelo->data(g.modelo->index(linha, g.modelo->columnOf(QString::fromLatin1(campo))), Qt::EditRole)
      .toString();
}

// The model table: 9 in "Qtde Lacres Externos SL", Tab, then 7 (or a refused
// "x", left by Tab and said) in "Qtde Lacres Ext Fab", the record bar's ✗.
// Both cells are as stored; a click on row 2 and the save on closing write
// nothing of it; the refusal is never said again.
TEST_F(CancelaCelulaAbertaTest, TheModelTablesCancelDropsTheOpenCell) {
  const struct {
    const char *como;
    const char *digitado;
    bool recusado;
  } casos[] = {{"um número no editor", "7", false}, {"um x recusado no editor", "x\t", true}};
  for (const auto &c : casos) {
    SCOPED_TRACE(c.como);
    const Grade g = AbreTabelaCNEE();
    ASSERT_EQ(g.ds->RecordCount(), TfCadastroTabelaCNEE::MinimoDeRegistros);
    const QString sl = Celula(g, 0, "QTDELACRESEXTSL"), fab = Celula(g, 0, "QTDELACRESEXTFAB");
    g.grade->setFocus();
    g.grade->setCurrentIndex(g.modelo->index(0, g.modelo->columnOf(QStringLiteral("QTDELACRESEXTSL"))));
    ev::Espera(50);
    ev::Digita(QStringLiteral("9\t"));
    ev::Espera(100);
    ASSERT_EQ(g.ds->State(), DataSetState::Edit);
    ASSERT_EQ(Celula(g, 0, "QTDELACRESEXTSL"), QStringLiteral("9"));
    ev::Digita(QString::fromLatin1(c.digitado));
    ev::Espera(300);
    ASSERT_NE(g.modelo->openEditor(), nullptr);
    EXPECT_EQ(dialogs.texts(), c.recusado ? QStringList{QStringLiteral("Valor inválido para o campo Qtde Lacres Ext Fab!")}
                                          : QStringList());
    dialogs.clearShown();

    ev::Clica(g.barra->button(DBNavigator::nbCancel));
    ev::Espera(200);
    EXPECT_EQ(g.ds->State(), DataSetState::Browse);
    EXPECT_EQ(g.modelo->openEditor(), nullptr);
    EXPECT_EQ(Celula(g, 0, "QTDELACRESEXTSL"), sl);
    EXPECT_EQ(Celula(g, 0, "QTDELACRESEXTFAB"), fab);

    ev::Clica(g.grade->viewport(), NaCelula(g.grade, 1, g.grade->currentIndex().column()));
    ev::Espera(300);
    EXPECT_EQ(g.ds->RecNo(), 2);
    EXPECT_EQ(Celula(g, 0, "QTDELACRESEXTFAB"), fab);
    EXPECT_EQ(g.ds->State(), DataSetState::Browse);
    EXPECT_EQ(dialogs.texts(), QStringList());

    dialogs.yes(QStringLiteral("Deseja salvar eventuais modificações"));
    cnee->btFechar->click();
    ev::Espera(100);
    const QVector<ModeloCNIEE> gravados = ModelosDoArquivo();
    ASSERT_EQ(gravados.size(), TfCadastroTabelaCNEE::MinimoDeRegistros);
    EXPECT_EQ(QString::number(gravados[0].QtdeLacresExtSL), sl);
    EXPECT_EQ(QString::number(gravados[0].QtdeLacresExtFab), fab);
    cnee.reset();
    dialogs.clearShown();
  }
}

// The corrections' list: "Alterar" opens the new value's cell, a date is typed
// and the record bar's ✗ clicked: no new value, no mark, nothing in the
// script, and a click on another row brings none of it back.
TEST_F(CancelaCelulaAbertaTest, TheCorrectionsCancelDropsTheOpenCell) {
  const Grade g = AbreCorrecoes();
  ASSERT_GT(g.ds->RecordCount(), 1);
  // The end date's row: a column the corrections may change.
  int linha = -1;
  for (int r = 0; r < g.ds->RecordCount() && linha < 0; ++r)
    if (g.ds->ValueAt(r, g.ds->FieldByName(QStringLiteral("NM_COLUNA"))->Index()).toString() == QLatin1String("DT_FIM"))
      linha = r;
  ASSERT_GE(linha, 0);
  g.ds->setRecNo(linha + 1);
  g.grade->setFocus();
  ev::Clica(g.barra->button(DBNavigator::nbEdit));
  ev::Espera(100);
  ASSERT_EQ(g.ds->State(), DataSetState::Edit);
  ASSERT_NE(g.modelo->openEditor(), nullptr);
  ev::Digita(QStringLiteral("31/12/2024"));
  ev::Espera(100);
  ev::Clica(g.barra->button(DBNavigator::nbCancel));
  ev::Espera(200);
  EXPECT_EQ(g.ds->State(), DataSetState::Browse);
  EXPECT_EQ(g.modelo->openEditor(), nullptr);
  ev::Clica(g.grade->viewport(), NaCelula(g.grade, linha == 0 ? 1 : 0, g.grade->currentIndex().column()));
  ev::Espera(300);
  EXPECT_EQ(g.ds->State(), DataSetState::Browse);
  EXPECT_NE(g.ds->RecNo(), linha + 1);
  for (int r = 0; r < g.ds->RecordCount(); ++r) {
    EXPECT_EQ(Celula(g, r, "NOVO_VALOR"), QString()) << r;
    EXPECT_NE(g.ds->ValueAt(r, g.ds->FieldByName(QStringLiteral("FL_MODIFICADO"))->Index()).toString(),
              QStringLiteral("S"))
        << r;
  }
  EXPECT_EQ(dialogs.texts(), QStringList());
}

} // namespace
