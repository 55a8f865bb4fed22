// A grid's cell whose field refuses what was typed, on every road that leaves
// the cell or uses the record, with the keys and clicks as the window system
// gives them: said once, in the registers' words, the text kept in its editor
// on the row being typed with the focus, nothing sent and no success said.
// Cancelar drops it without a word; a text field takes no more characters
// than it holds; a row change refused leaves the grid on the row being edited.
#include "cadastro_fixture.h"

#include "core/uControles.h"
#include "platform/dataset/widgets/DataSetDelegate.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "registries/uCadastroEmpresasInterventoras.h"
#include "registries/uCadastroMotivoCancelamentoECF.h"
#include "registries/uCadastroTabelasAssociadas.h"
#include "support/EventosDoSistema.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

#include <functional>
#include <ostream>

inline void PrintTo(const QStringList &l, std::ostream *os) {
  *os << '{' << l.join(QStringLiteral(" | ")).toStdString() << '}';
}

namespace {

namespace ev = EventosDoSistema;

// The centre of a cell, in the grid's viewport.
QPoint NaCelula(QTableView *grade, int linha, int coluna) {
  return grade->visualRect(grade->model()->index(linha, coluna)).center();
}

// The open editor of the grid and what it holds, checked together: on the
// current record's row, with the focus, holding `texto`.
void EditorGuarda(QTableView *grade, const QString &texto) {
  auto *modelo = qobject_cast<DataSetModel *>(grade->model());
  ASSERT_NE(modelo, nullptr);
  auto *editor = qobject_cast<QLineEdit *>(modelo->openEditor());
  ASSERT_NE(editor, nullptr) << "no editor open";
  EXPECT_EQ(editor->text(), texto);
  EXPECT_EQ(QApplication::focusWidget(), editor);
  EXPECT_EQ(modelo->delegate()->openIndex().row(), modelo->currentRow());
  EXPECT_EQ(grade->currentIndex().row(), modelo->currentRow());
  // Drawn over that row, not another.
  EXPECT_EQ(editor->geometry().center().y(),
            grade->visualRect(modelo->index(modelo->currentRow(), 0)).center().y());
}

class CelulasRecusadasTest : public CadastroTest {
 protected:
  void SetUp() override {
    CadastroTest::SetUp();
    // Every box is seen here; an unscripted question is answered "No" and
    // still counted.
    dialogs.onUnexpected = [](const QString &) {};
  }
  static void Ativa(QWidget *janela) {
    janela->activateWindow();
    QApplication::setActiveWindow(janela);
    ev::Espera(50);
  }
};

// --- a company's brand credentials ------------------------------------------------

class MarcasCredenciadasTest : public CelulasRecusadasTest {
 protected:
  void SetUp() override {
    CelulasRecusadasTest::SetUp();
    ClientDataSet *empresas = dm->cdsInterventoras;
    empresas->CommandText = TfLogin::GeraSql(1, QString(), QString());
    empresas->Open();
    ASSERT_TRUE(Localiza(empresas, "CD_TCR", QStringLiteral("000018")));
  }
  void TearDown() override {
    form.reset();
    CelulasRecusadasTest::TearDown();
  }
  // The table of credentials shown, the first row's end date typed key by key.
  void DigitaDataFim(const QString &texto) {
    form = std::make_unique<TfCadastroTabelasAssociadas>();
    form->show();
    Ativa(form.get());
    form->rgTabelas->Button(1)->click();
    ds = form->cdsMarcasCredenciadas;
    ds->First();
    id = ds->FieldByName(QStringLiteral("ID_MARCA_CREDENCIADA"))->AsString();
    colunaFim = form->dsTabela->columnOf(QStringLiteral("DT_FIM"));
    form->DBGrid1->setFocus();
    form->DBGrid1->setCurrentIndex(form->dsTabela->index(0, colunaFim));
    ev::Espera(50);
    ev::Digita(texto);
    ev::Espera(100);
    fimAntes = Guardado();
    dialogs.clearShown();
    rec->statements.clear();
  }
  QString Guardado() {
    return Valor(QStringLiteral("SELECT NVL(TO_CHAR(DT_FIM, 'dd/mm/yyyy hh24:mi:ss'), 'nula') FROM "
                                "VAZORO.TBMARCA_ECF_CREDENCIADA WHERE ID_MARCA_CREDENCIADA=") +
                 id);
  }
  QString Recusa() const {
    return QStringLiteral("Campo ") + ds->FieldByName(QStringLiteral("DT_FIM"))->DisplayName() +
           QStringLiteral(" não corresponde uma data válida!");
  }


 public:
  std::unique_ptr<TfCadastroTabelasAssociadas> form;
  ClientDataSet *ds = nullptr;
  QString id, fimAntes;
  int colunaFim = -1;
};

const QString kImpossivel = QStringLiteral("31/04/2024 10:00:00");

TEST_F(MarcasCredenciadasTest, ARefusedDateIsSaidOnceKeptAndNeverSaved) {
  const struct {
    const char *como;
    std::function<void(MarcasCredenciadasTest &)> faz;
    int vezes = 1; // one box for each action
  } roads[] = {
      {"Alt+C", [](MarcasCredenciadasTest &) { ev::Tecla(Qt::Key_C, Qt::AltModifier); }},
      {"clique em Confirmar", [](MarcasCredenciadasTest &t) { ev::Clica(t.form->btConfirmar); }},
      {"Tab", [](MarcasCredenciadasTest &) { ev::Digita(QStringLiteral("\t")); }},
      {"Return", [](MarcasCredenciadasTest &) { ev::Digita(QStringLiteral("\r")); }},
      {"seta para baixo", [](MarcasCredenciadasTest &) { ev::Tecla(Qt::Key_Down); }},
      {"clique noutra célula da linha",
       [](MarcasCredenciadasTest &t) {
         ev::Clica(t.form->DBGrid1->viewport(),
                   NaCelula(t.form->DBGrid1, 0, t.form->dsTabela->columnOf(QStringLiteral("DT_INICIO"))));
       }},
      {"clique noutra linha",
       [](MarcasCredenciadasTest &t) {
         ev::Clica(t.form->DBGrid1->viewport(), NaCelula(t.form->DBGrid1, 1, t.colunaFim));
       }},
      {"Tab e depois Alt+C",
       [](MarcasCredenciadasTest &) {
         ev::Digita(QStringLiteral("\t"));
         ev::Espera(200);
         ev::Tecla(Qt::Key_C, Qt::AltModifier);
       },
       2},
  };
  for (const auto &road : roads) {
    SCOPED_TRACE(road.como);
    DigitaDataFim(kImpossivel);
    ASSERT_NE(form->dsTabela->openEditor(), nullptr);
    road.faz(*this);
    ev::Espera(400);
    EXPECT_EQ(dialogs.texts(), QStringList(road.vezes, Recusa()));
    EXPECT_TRUE(rec->statements.isEmpty()) << rec->statements.join(u'\n').toStdString();
    EXPECT_EQ(Guardado(), fimAntes);
    EXPECT_EQ(ds->State(), DataSetState::Edit);
    EXPECT_EQ(ds->RecNo(), 1);
    EditorGuarda(form->DBGrid1, kImpossivel);
    EXPECT_FALSE(form->DBGrid1->selectionModel()->isRowSelected(1, QModelIndex()));
    form.reset();
  }
}

TEST_F(MarcasCredenciadasTest, TheKeptDateMendedIsSavedByAltC) {
  DigitaDataFim(kImpossivel);
  ev::Digita(QStringLiteral("\t"));
  ev::Espera(300);
  ASSERT_EQ(dialogs.texts(), QStringList{Recusa()});
  // Mended in the editor that kept it, the save asked by the mnemonic.
  ev::Tecla(Qt::Key_A, Qt::ControlModifier);
  ev::Digita(QStringLiteral("30/04/2024 10:00:00"));
  dialogs.yes(QStringLiteral("Confirma gravação destes dados"));
  ev::Tecla(Qt::Key_C, Qt::AltModifier);
  ev::Espera(400);
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Dados da tabela de Marcas Credenciadas atualizados com sucesso!"));
  EXPECT_EQ(Guardado(), QStringLiteral("30/04/2024 10:00:00"));
  EXPECT_EQ(form->cdsMarcasCredenciadas->State(), DataSetState::Browse);
}

TEST_F(MarcasCredenciadasTest, CancelarDropsTheRefusedDateWithoutAWord) {
  DigitaDataFim(kImpossivel);
  ev::Digita(QStringLiteral("\t"));
  ev::Espera(300);
  dialogs.clearShown();
  ev::Clica(form->btCancelar);
  ev::Espera(300);
  EXPECT_EQ(dialogs.texts(), QStringList());
  EXPECT_EQ(form->dsTabela->openEditor(), nullptr);
  EXPECT_EQ(form->cdsMarcasCredenciadas->State(), DataSetState::Browse);
  EXPECT_TRUE(rec->statements.isEmpty());
  EXPECT_EQ(form->dsTabela->data(form->dsTabela->index(0, colunaFim), Qt::EditRole).toString(),
            fimAntes == QStringLiteral("nula") ? QString() : fimAntes);
}

// The window's X over the refused date: the window closes, nothing is said
// after it and nothing is sent.
TEST_F(MarcasCredenciadasTest, ClosingOverTheRefusedDateSaysNothing) {
  for (const bool recusada : {false, true}) {
    SCOPED_TRACE(recusada ? "recusada antes" : "só digitada");
    DigitaDataFim(kImpossivel);
    if (recusada) {
      ev::Digita(QStringLiteral("\t"));
      ev::Espera(300);
      ASSERT_EQ(dialogs.texts(), QStringList{Recusa()});
    }
    dialogs.clearShown();
    ev::FechaNaFila(form.get());
    ev::Espera(400);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(dialogs.texts(), QStringList());
    EXPECT_TRUE(rec->statements.isEmpty());
    EXPECT_EQ(Guardado(), fimAntes);
    form.reset();
  }
}

// --- the list of cancellation reasons ---------------------------------------------

class TabelaDeMotivosTest : public CelulasRecusadasTest {
 protected:
  void SetUp() override {
    CelulasRecusadasTest::SetUp();
    form = std::make_unique<TfCadastroMotivoCancelamentoECF>();
    form->AnoAutorizacao = 2023;
    form->NumProcessamento = 5;
    form->show();
    Ativa(form.get());
    form->PageControl1->setCurrentWidget(form->TabTabela);
    t = form->cdsTabMotivos;
    ev::Espera(50);
  }
  void TearDown() override {
    form.reset();
    CelulasRecusadasTest::TearDown();
  }
  int Coluna(const char *campo) const { return form->dsTabMotivos->columnOf(QString::fromLatin1(campo)); }
  // "Novo", then a click on a cell of the new row.
  void NovoEClicaEm(const char *campo) {
    ev::Clica(form->btNovoMotivo);
    ev::Espera(100);
    ASSERT_EQ(t->State(), DataSetState::Insert);
    ev::Clica(form->DBGrid1->viewport(),
              NaCelula(form->DBGrid1, form->dsTabMotivos->currentRow(), Coluna(campo)));
    ev::Espera(100);
  }
  QString Recusa() const { return QStringLiteral("Valor inválido para o campo Cód.Motivo!"); }

 public:
  std::unique_ptr<TfCadastroMotivoCancelamentoECF> form;
  ClientDataSet *t = nullptr;
};

TEST_F(TabelaDeMotivosTest, ALetterInTheCodeIsSaidOnceAndKept) {
  const struct {
    const char *como;
    std::function<void(TabelaDeMotivosTest &)> faz;
  } roads[] = {
      {"Tab", [](TabelaDeMotivosTest &) { ev::Digita(QStringLiteral("\t")); }},
      {"Return", [](TabelaDeMotivosTest &) { ev::Digita(QStringLiteral("\r")); }},
      {"clique em Confirmar", [](TabelaDeMotivosTest &x) { ev::Clica(x.form->btConfirmarMotivo); }},
      {"clique noutra linha",
       [](TabelaDeMotivosTest &x) { ev::Clica(x.form->DBGrid1->viewport(), NaCelula(x.form->DBGrid1, 0, 0)); }},
  };
  for (const auto &road : roads) {
    SCOPED_TRACE(road.como);
    NovoEClicaEm("CD_MOTIVO");
    ev::Digita(QStringLiteral("x"));
    ev::Espera(100);
    dialogs.clearShown();
    rec->statements.clear();
    road.faz(*this);
    ev::Espera(400);
    EXPECT_EQ(dialogs.texts(), QStringList{Recusa()});
    EXPECT_TRUE(Sentencas(QStringLiteral("INSERT")).isEmpty());
    EXPECT_EQ(t->State(), DataSetState::Insert);
    EditorGuarda(form->DBGrid1, QStringLiteral("x"));
    // Dropped without a word.
    dialogs.clearShown();
    ev::Clica(form->btCancelarMotivo);
    ev::Espera(300);
    EXPECT_EQ(dialogs.texts(), QStringList());
    EXPECT_EQ(t->State(), DataSetState::Browse);
    EXPECT_EQ(form->dsTabMotivos->openEditor(), nullptr);
  }
}

// The window closed over a code being typed in a new row ("Fechar Formulário"
// or the title bar's X), typed only or already refused: the cell and the new
// row go with the window, nothing is said after it, and the next showing
// reads the authorization's reason and edits it.
TEST_F(TabelaDeMotivosTest, ClosingDropsTheOpenCellAndTheNewRowAndSaysNothing) {
  const struct {
    const char *como;
    const char *digitado;
    std::function<void(TabelaDeMotivosTest &)> fecha;
  } casos[] = {
      {"Fechar Formulário sobre um x digitado", "x",
       [](TabelaDeMotivosTest &x) { ev::Clica(x.form->btFecharFormulario); }},
      {"Fechar Formulário sobre um x recusado", "x\t",
       [](TabelaDeMotivosTest &x) { ev::Clica(x.form->btFecharFormulario); }},
      {"o X da janela sobre um x digitado", "x", [](TabelaDeMotivosTest &x) { ev::FechaNaFila(x.form.get()); }},
      {"o X da janela sobre um x recusado", "x\t", [](TabelaDeMotivosTest &x) { ev::FechaNaFila(x.form.get()); }},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.como);
    const int linhas = t->RecordCount();
    NovoEClicaEm("CD_MOTIVO");
    ev::Digita(QString::fromLatin1(c.digitado));
    ev::Espera(300);
    ASSERT_NE(form->dsTabMotivos->openEditor(), nullptr);
    dialogs.clearShown();
    c.fecha(*this);
    ev::Espera(400);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(dialogs.texts(), QStringList());
    EXPECT_EQ(form->dsTabMotivos->openEditor(), nullptr);
    EXPECT_EQ(t->State(), DataSetState::Browse);
    EXPECT_EQ(t->RecordCount(), linhas);
    // Shown again: the reason is read and edited, on its own page.
    rec->statements.clear();
    form->show();
    Ativa(form.get());
    ev::Espera(200);
    EXPECT_EQ(dialogs.texts(), QStringList());
    EXPECT_FALSE(rec->statements.filter(QStringLiteral("TBVOKCANCELAMENTO_ECF_MOTIVO")).isEmpty());
    EXPECT_EQ(form->PageControl1->currentWidget(), form->TabMotivo);
    EXPECT_TRUE(form->btConfirmar->isEnabled());
    form->PageControl1->setCurrentWidget(form->TabTabela);
    ev::Espera(50);
  }
}

// A click on the other page's tab over a code the field refuses: one refusal,
// the page stays, the code kept as typed with the focus, nothing sent.
TEST_F(TabelaDeMotivosTest, ATabClickOverARefusedCodeStaysWithOneRefusal) {
  NovoEClicaEm("CD_MOTIVO");
  ev::Digita(QStringLiteral("x"));
  ev::Espera(100);
  dialogs.clearShown();
  rec->statements.clear();
  int paginas = 0; // the other page never shown, not even for a moment
  QObject::connect(form->PageControl1, &QTabWidget::currentChanged, form.get(), [&paginas] { ++paginas; });
  QTabBar *abas = form->PageControl1->tabBar();
  ev::Clica(abas, abas->tabRect(form->PageControl1->indexOf(form->TabMotivo)).center());
  ev::Espera(400);
  EXPECT_EQ(dialogs.texts(), QStringList{Recusa()});
  EXPECT_EQ(paginas, 0);
  EXPECT_EQ(form->PageControl1->currentWidget(), form->TabTabela);
  EXPECT_EQ(t->State(), DataSetState::Insert);
  EditorGuarda(form->DBGrid1, QStringLiteral("x"));
  EXPECT_TRUE(rec->statements.isEmpty());
}

// The new row's last cell left by Tab: the grid stays on the new row, and
// the next key opens its first cell, not a cell of another row.
TEST_F(TabelaDeMotivosTest, TabFromTheLastCellKeepsTheNewRow) {
  NovoEClicaEm("DS_MOTIVO");
  ev::Digita(QStringLiteral("ECF ROUBADO\t"));
  ev::Espera(200);
  EXPECT_EQ(t->FieldByName(QStringLiteral("DS_MOTIVO"))->AsString(), QStringLiteral("ECF ROUBADO"));
  EXPECT_EQ(form->DBGrid1->currentIndex().row(), form->dsTabMotivos->currentRow());
  if (form->dsTabMotivos->openEditor()) {
    EXPECT_EQ(form->dsTabMotivos->delegate()->openIndex().row(), form->dsTabMotivos->currentRow());
  }
  dialogs.clearShown();
  form->DBGrid1->setCurrentIndex(form->dsTabMotivos->index(form->dsTabMotivos->currentRow(), Coluna("CD_MOTIVO")));
  ev::Digita(QStringLiteral("x\t"));
  ev::Espera(400);
  EXPECT_EQ(dialogs.texts(), QStringList{Recusa()});
  EditorGuarda(form->DBGrid1, QStringLiteral("x"));
}

TEST_F(TabelaDeMotivosTest, AMotiveLongerThanItsFieldCannotBeTyped) {
  NovoEClicaEm("CD_MOTIVO");
  ev::Digita(QStringLiteral("9\t"));
  ev::Espera(100);
  const QString longo = QStringLiteral("MOTIVO DE CANCELAMENTO COM MAIS DE CINQUENTA LETRAS NO TOTAL");
  ASSERT_GT(longo.size(), 50);
  ev::Digita(longo);
  ev::Espera(100);
  auto *editor = qobject_cast<QLineEdit *>(form->dsTabMotivos->openEditor());
  ASSERT_NE(editor, nullptr);
  // What the editor shows is all that is written: the keys past the field's
  // size took nothing.
  EXPECT_EQ(editor->text(), longo.left(50));
  ev::Digita(QStringLiteral("\t"));
  ev::Espera(100);
  EXPECT_EQ(t->FieldByName(QStringLiteral("DS_MOTIVO"))->AsString(), longo.left(50));
  dialogs.yes(QStringLiteral("Confirma os dados deste <Motivo de Cancelamento>?"));
  ev::Clica(form->btConfirmarMotivo);
  ev::Espera(400);
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Dados do Motivo de cancelamento do ECF gravados com sucesso!"));
  EXPECT_EQ(Valor(QStringLiteral("SELECT DS_MOTIVO FROM VAZORO.TBVOKECF_MOTIVO_CANCELAMENTO WHERE CD_MOTIVO=9")),
            longo.left(50));
}

// --- the intervention company register --------------------------------------------

class GradeDoCadastroTest : public CelulasRecusadasTest {
 protected:
  void TearDown() override {
    form.reset();
    CelulasRecusadasTest::TearDown();
  }
  std::unique_ptr<TfCadastroEmpresasInterventoras> form;
};

// The record edited on "Manutenção" cannot be left (a required name erased):
// a click on another row of "Grade" goes nowhere, the grid stays on the
// record being edited, its row the one selected.
TEST_F(GradeDoCadastroTest, ARefusedRowChangeKeepsTheGridOnTheEditedRow) {
  form = std::make_unique<TfCadastroEmpresasInterventoras>();
  form->show();
  Ativa(form.get());
  ClientDataSet *ds = dm->cdsInterventoras;
  ds->First();
  const QString primeira = ds->FieldByName(QStringLiteral("CD_TCR"))->AsString();
  form->PageControl1->setCurrentWidget(form->TabManutencao);
  ev::Espera(50);
  QLineEdit *nome = form->Edits.value(QStringLiteral("NM_EMPRESA_INTERVENTORA"));
  ev::Clica(nome);
  ev::Tecla(Qt::Key_A, Qt::ControlModifier);
  ev::Tecla(Qt::Key_Delete);
  ev::Espera(100);
  ASSERT_EQ(ds->State(), DataSetState::Edit);
  QTabBar *abas = form->PageControl1->tabBar();
  ev::Clica(abas, abas->tabRect(form->PageControl1->indexOf(form->TabGrade)).center());
  ev::Espera(200);
  ASSERT_EQ(form->PageControl1->currentWidget(), form->TabGrade);
  rec->statements.clear();
  ev::Clica(form->DBGrid1->viewport(), NaCelula(form->DBGrid1, 1, 1));
  ev::Espera(400);
  EXPECT_EQ(ds->RecNo(), 1);
  EXPECT_EQ(ds->FieldByName(QStringLiteral("CD_TCR"))->AsString(), primeira);
  EXPECT_EQ(ds->State(), DataSetState::Edit);
  EXPECT_EQ(form->DBGrid1->currentIndex().row(), 0);
  EXPECT_TRUE(form->DBGrid1->selectionModel()->isRowSelected(0, QModelIndex()));
  EXPECT_FALSE(form->DBGrid1->selectionModel()->isRowSelected(1, QModelIndex()));
  EXPECT_TRUE(Sentencas(QStringLiteral("UPDATE")).isEmpty());
  // The keyboard's road the same.
  form->DBGrid1->setFocus();
  ev::Tecla(Qt::Key_Down);
  ev::Espera(200);
  EXPECT_EQ(ds->RecNo(), 1);
  EXPECT_EQ(form->DBGrid1->currentIndex().row(), 0);
  EXPECT_FALSE(form->DBGrid1->selectionModel()->isRowSelected(1, QModelIndex()));
}

} // namespace
