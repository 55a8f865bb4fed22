// A row change in a register's list over a record typed and not saved, as
// the window system gives it: a click on another row of the grid, a key in
// the grid, the locate box's search. Only the form's save writes a record:
// the record stays as typed (a new one as the record being inserted), never
// posted into the list where it would show as stored, nothing reaches the
// server, and Cancelar afterwards shows what is stored.
#include "cadastro_fixture.h"

#include "core/uLoginState.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "registries/uCadastroAutorizacaoDeUsoECF.h"
#include "registries/uCadastroDeAtosHomologatorios.h"
#include "registries/uCadastroDeMarcasECF.h"
#include "registries/uCadastroEmpresasDesenvolvedorasPAF.h"
#include "registries/uCadastroEmpresasInterventoras.h"
#include "registries/uCadastroUsuariosQAL.h"
#include "registries/uCadastroVersoes_ER_PAF.h"
#include "registries/uFabricante.h"
#include "registries/uFabricante_Lacres.h"
#include "support/EventosDoSistema.h"

#include <QAbstractButton>
#include <QAction>
#include <QToolButton>
#include <QApplication>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QtTest/QTest>

#include <functional>
#include <ostream>

namespace {

namespace ev = EventosDoSistema;

// One register form, shown on its list: what the cases type and where the
// stored row is read back.
struct Cadastro {
  // Owns the register dialog; resetting it destroys the form.
  std::unique_ptr<QDialog> form;
  // The dataset whose state, record count and current record the checks read.
  ClientDataSet *ds = nullptr;
  QTabWidget *paginas = nullptr;
  QWidget *abaGrade = nullptr, *abaManutencao = nullptr;
  QTableView *grade = nullptr;
  QLineEdit *localiza = nullptr; // the locate box, where the form has one
  QString procura;               // typed there: a row other than the record's
  QAbstractButton *novo = nullptr, *cancelar = nullptr, *confirmar = nullptr;
  QLineEdit *campo = nullptr;         // the field a valid edit changes
  QString valido;                     // a value the save takes there
  QLineEdit *campoRecusado = nullptr; // the field given a value only the save refuses
  QString recusado;
  QLineEdit *campoDoNovo = nullptr; // typed into a new record the save refuses
  QString valorDoNovo;
  QString tabela;                // "VAZORO.T"
  std::function<QString()> onde; // the current record's row: "K='v'"
};

// A named factory for one register; `nome` also names the instantiated test and is printed by
// `PrintTo` below.
struct CasoDeCadastro {
  const char *nome;
  std::function<Cadastro(TestDb &)> abre;
};
void PrintTo(const CasoDeCadastro &c, std::ostream *os) { *os << c.nome; }

// Lets the input queued so far in, and whatever it starts.
void Assenta() {
  // Three rounds let events posted while handling one round be delivered in the next.
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
  }
}

// Takes ownership of the form, shows and activates it, and fills the members every register names
// alike. The buttons and the fields to type are left to the caller.
template <class Form>
Cadastro Comum(Form *f, ClientDataSet *ds, const QString &tabela, std::function<QString()> onde) {
  Cadastro c;
  c.form.reset(f);
  f->show();
  f->activateWindow();
  Assenta();
  c.ds = ds;
  c.paginas = f->PageControl1;
  c.abaGrade = f->TabGrade;
  c.abaManutencao = f->TabManutencao;
  c.grade = f->DBGrid1;
  c.cancelar = f->btCancelar;
  c.tabela = tabela;
  c.onde = std::move(onde);
  return c;
}

// The key is read from the dataset each time the function is called, so it names whichever record
// is current then. For example, CD_TCR ' 000018 ' gives CD_TCR='000018'.
std::function<QString()> Chave(ClientDataSet *ds, const char *campo, const char *coluna) {
  return [ds, campo, coluna] {
    return QString::fromLatin1(coluna) + QStringLiteral("='") +
           ds->FieldByName(QString::fromLatin1(campo))->AsString().trimmed() + u'\'';
  };
}

// A UF of "XX" is refused only by the save. With no `campoRecusado` set, Prepara types it into
// `campo`.
Cadastro Interventoras(TestDb &) {
  auto *f = new TfCadastroEmpresasInterventoras;
  ClientDataSet *ds = dm->cdsInterventoras;
  Cadastro c = Comum(f, ds, QStringLiteral("VAZORO.TBEMPRESA_INTERVENTORA"), Chave(ds, "CD_TCR", "CD_TCR"));
  c.localiza = f->edLocaliza;
  // "Z" typed in the locate box moves to a row other than the first record's.
  c.procura = QStringLiteral("Z");
  c.novo = f->btNovo;
  c.confirmar = f->btConfirmarDados;
  c.campo = f->Edits.value(QStringLiteral("CD_UF"));
  c.valido = QStringLiteral("RJ");
  c.recusado = QStringLiteral("XX");
  c.campoDoNovo = f->Edits.value(QStringLiteral("NM_EMPRESA_INTERVENTORA"));
  c.valorDoNovo = QStringLiteral("LACRES TESTE C1B");
  return c;
}

Cadastro Desenvolvedoras(TestDb &) {
  auto *f = new TfCadastroEmpresasDesenvolvedorasPAF;
  ClientDataSet *ds = dm->cdsDesenvolvedores_PAF;
  Cadastro c = Comum(f, ds, QStringLiteral("VAZORO.TBEMPRESA_DESENVOLVEDORA"), Chave(ds, "CD_CNPJ", "CD_CNPJ"));
  c.localiza = f->edLocaliza;
  c.procura = QStringLiteral("Z");
  c.novo = f->btNovo;
  c.confirmar = f->btConfirmarDados;
  c.campo = f->Edits.value(QStringLiteral("DS_UF"));
  c.valido = QStringLiteral("RJ");
  c.recusado = QStringLiteral("XX");
  c.campoDoNovo = f->Edits.value(QStringLiteral("NM_EMPRESA"));
  c.valorDoNovo = QStringLiteral("SOFTWARE TESTE");
  return c;
}

Cadastro Fabricantes(TestDb &) {
  auto *f = new TfFabricante;
  ClientDataSet *ds = dm->cdsFabricante;
  Cadastro c = Comum(f, ds, QStringLiteral("VAZORO.TBVOK_FABRICANTE"), Chave(ds, "CD_CNPJ", "CD_CNPJ"));
  c.novo = f->btNovo;
  c.confirmar = f->btConfirmarDados;
  c.campo = f->Edits.value(QStringLiteral("DS_UF"));
  c.valido = QStringLiteral("RJ");
  c.recusado = QStringLiteral("XX");
  c.campoDoNovo = f->Edits.value(QStringLiteral("NM_EMPRESA"));
  c.valorDoNovo = QStringLiteral("FABRICANTE TESTE");
  return c;
}

Cadastro FabricantesDeLacres(TestDb &) {
  auto *f = new TfFabricante_Lacres;
  ClientDataSet *ds = dm->cdsFabricantes_Lacre;
  Cadastro c = Comum(f, ds, QStringLiteral("VAZORO.TBVOK_FABRICANTE_LACRE"), Chave(ds, "CD_CNPJ", "CD_CNPJ"));
  c.novo = f->btNovo;
  c.confirmar = f->btConfirmarDados;
  c.campo = f->Edits.value(QStringLiteral("SG_UF"));
  c.valido = QStringLiteral("RJ");
  c.recusado = QStringLiteral("XX");
  c.campoDoNovo = f->Edits.value(QStringLiteral("NM_EMPRESA"));
  c.valorDoNovo = QStringLiteral("LACRES TESTE C1B");
  return c;
}

// The key field ECF_ID_Marca is read from the dataset, but the table's column is ID_MARCA_ECF.
Cadastro Marcas(TestDb &) {
  auto *f = new TfCadastroDeMarcasECF;
  ClientDataSet *ds = f->cdsMarcasECF;
  Cadastro c =
      Comum(f, ds, QStringLiteral("VAZORO.TBMARCA_ECF"), Chave(ds, "ECF_ID_Marca", "ID_MARCA_ECF"));
  c.novo = f->btNovo;
  c.confirmar = f->btConfirmarDados;
  c.campo = f->Edits.value(QStringLiteral("Fabricante_CNPJ"));
  // Two CNPJs: one the save accepts and one it refuses.
  c.valido = QStringLiteral("29999999000106");
  c.recusado = QStringLiteral("11111111111111");
  c.campoDoNovo = f->Edits.value(QStringLiteral("ECF_Marca"));
  c.valorDoNovo = QStringLiteral("MARCA TESTE");
  return c;
}

// With an empty `recusado`, the refused-value case clears the model field, and the new record is
// typed into that same field.
Cadastro Atos(TestDb &) {
  auto *f = new TfCadastroDeAtosHomologatorios;
  ClientDataSet *ds = f->cdsAtosHomologatorios;
  Cadastro c = Comum(f, ds, QStringLiteral("VAZORO.TBATO_HOMOLOGATORIO"),
                     Chave(ds, "CD_ATO_HOMOLOGATORIO", "CD_ATO_HOMOLOGATORIO"));
  c.novo = f->btNovo;
  c.confirmar = f->btConfirmarDados;
  c.campo = f->Edits.value(QStringLiteral("DS_MODELO_ECF"));
  c.valido = QStringLiteral("MODELO 2");
  c.recusado = QString();
  c.campoDoNovo = f->Edits.value(QStringLiteral("DS_MODELO_ECF"));
  c.valorDoNovo = QStringLiteral("MODELO TESTE");
  return c;
}

// The description box takes the valid edit, and the new record gets version "09.99".
Cadastro Versoes(TestDb &) {
  auto *f = new TfCadastroVersoes_ER_PAF;
  ClientDataSet *ds = dm->cdsVersoes_ER;
  Cadastro c = Comum(f, ds, QStringLiteral("VAZORO.TBVOKVERSAO_ERPAFECF"), Chave(ds, "CD_VERSAO_ER", "CD_VERSAO_ER"));
  c.novo = f->btNovo;
  c.confirmar = f->btConfirmarDados;
  c.campo = f->edDescricao;
  c.valido = QStringLiteral("VERSAO REVISTA");
  c.recusado = QString();
  c.campoDoNovo = f->edVersao;
  c.valorDoNovo = QStringLiteral("09.99");
  return c;
}

// The second authorization is inserted only when its serial is absent, so a database that already
// has it is left as it is.
Cadastro Autorizacoes(TestDb &db) {
  // A second authorization of the taxpayer: the list has a row to move to.
  if (db.engine()
          .query(QStringLiteral("SELECT * FROM VAZORO.TBECF WHERE NR_SERIE_EQUIPAMENTO='FT0100000777'"))
          .rows.isEmpty())
    db.engine().execute(QStringLiteral(
      "INSERT INTO VAZORO.TBECF (NR_ANO_AUTORIZACAO, NR_PROCESSAMENTO, CD_IE, CD_CNPJ, CD_ATO_HOMOLOGATORIO, "
      "NR_SERIE_EQUIPAMENTO, DT_AUTORIZACAO, DT_HORA_PROCESSAMENTO, DS_LOGIN_USUARIO, FL_CONFIRMADO, "
      "CD_TCR_INTERVENTORA, TP_ACESSORIO, NM_VOK, DS_RECADASTRAMENTO) VALUES (2024, 9, '1002003004642', "
      "'78901234000105', '001/2015', 'FT0100000777', TO_DATE('06/03/2024 10:00:00', 'dd/mm/yyyy hh24:mi:ss'), "
      "TO_DATE('06/03/2024 10:02:11', 'dd/mm/yyyy hh24:mi:ss'), '1002003004154', 'S', '000018', NULL, 2, "
      "'NÃO EXIGIDO')"));
  auto *f = new TfCadastroAutorizacaoDeUsoECF;
  ClientDataSet *ds = f->cdsCadastroAutorizacaoDeUso;
  Cadastro c = Comum(f, ds, QStringLiteral("VAZORO.TBECF"),
                     Chave(ds, "NR_SERIE_EQUIPAMENTO", "NR_SERIE_EQUIPAMENTO"));
  // The list is filled by searching the taxpayer's state registration; until then the form would
  // have no rows to move between.
  f->edIE->setText(QStringLiteral("1002003004642"));
  f->btPesquisar->click();
  Assenta();
  c.novo = f->btNovo;
  c.confirmar = f->btConfirmar;
  c.campo = f->edNrAtestado;
  c.valido = QStringLiteral("7");
  // Here the refused value goes to the authorization date, not to `campo`.
  c.campoRecusado = f->edDataAutorizacao; // before the register's first day
  c.recusado = QStringLiteral("01011999100000");
  c.campoDoNovo = f->edSerie;
  c.valorDoNovo = QStringLiteral("FT0100009999");
  return c;
}

Cadastro UsuariosQAL(TestDb &) {
  auto *f = new TfCadastroUsuariosQAL;
  ClientDataSet *ds = dm->cdsUsuariosQAL;
  Cadastro c = Comum(f, ds, QStringLiteral("VAZORO.TBVOK_USUARIOS_QAL"), Chave(ds, "CD_NIRT", "CD_NIRT"));
  // The find box searches the names once the list is in their order.
  ds->setIndexFieldNames(QStringLiteral("NM_USUARIO"));
  c.localiza = f->mePesquisa;
  c.procura = QStringLiteral("Z");
  c.novo = f->btNovoRegistro;
  c.confirmar = f->btConfirmarDados;
  c.campo = f->edNome;
  c.valido = QStringLiteral("FULANO DE TAL");
  // The refused-value case clears the name box, and the new record is typed into that same box.
  c.recusado = QString();
  c.campoDoNovo = f->edNome;
  c.valorDoNovo = QStringLiteral("FULANO DE TAL");
  return c;
}

// Typed as a person types: the box entered by a click, its text replaced.
void DigitaComTeclas(QLineEdit *e, const QString &texto) {
  e->setFocus(Qt::MouseFocusReason);
  QApplication::processEvents();
  e->selectAll();
  QTest::keyClick(e, Qt::Key_Delete);
  QTest::keyClicks(e, texto);
}

// Clicks the centre of the tab's rectangle in the tab bar through the system event helper, then
// lets the click's effects run.
void ClicaNaAba(QTabWidget *paginas, QWidget *aba) {
  QTabBar *barra = paginas->tabBar();
  ev::Clica(barra, barra->tabRect(paginas->indexOf(aba)).center());
  Assenta();
}

// A valid edit of a stored record, a value only the save refuses, or a new record the save has
// already refused.
enum class Situacao { EdicaoValida, ValorRecusado, NovoRecusado };

// One way of changing the list's current row over the unsaved record.
struct Estrada {
  const char *nome;
  // False when the form has no such road.
  std::function<bool(Cadastro &)> muda;
};

int LinhaDaGrade(const Cadastro &c) { return c.grade->currentIndex().row(); }

// From row 0 this picks row 2, or the last row when there are fewer than three; from any other row
// it picks row 0. For example, with 2 rows at row 0 it gives 1.
int OutraLinha(const Cadastro &c) {
  const int atual = LinhaDaGrade(c);
  const int linhas = c.grade->model()->rowCount();
  return atual == 0 ? std::min(2, linhas - 1) : 0;
}

const Estrada kEstradas[] = {
    {"clique",
     [](Cadastro &c) {
       // The click lands in the middle of the target row's first cell, on the grid's viewport.
       const QModelIndex alvo = c.grade->model()->index(OutraLinha(c), 0);
       ev::Clica(c.grade->viewport(), c.grade->visualRect(alvo).center());
       return true;
     }},
    {"tecla",
     [](Cadastro &c) {
       c.grade->setFocus(Qt::OtherFocusReason);
       Assenta();
       // Down from the first row and Up from any other, so the key always leaves the current row.
       ev::Tecla(LinhaDaGrade(c) == 0 ? Qt::Key_Down : Qt::Key_Up);
       return true;
     }},
    {"busca",
     [](Cadastro &c) {
       // A form with no locate box has no search road, so the checks are skipped for it.
       if (!c.localiza)
         return false;
       c.localiza->setFocus(Qt::MouseFocusReason);
       Assenta();
       ev::Digita(c.procura);
       return true;
     }},
};

// Runs every register of the instantiation below through each situation and each road.
class MudancaDeLinhaTest : public CadastroTest, public ::testing::WithParamInterface<CasoDeCadastro> {
 protected:
  void SetUp() override {
    CadastroTest::SetUp();
    // The menu option code is set for the forms opened here and cleared again in TearDown.
    CodigoOpcaoMenu = QStringLiteral("G.1");
    // Every box is seen here; a question is answered "No".
    dialogs.onUnexpected = [](const QString &) {};
  }
  void TearDown() override {
    c.form.reset();
    CodigoOpcaoMenu.clear();
    CadastroTest::TearDown();
  }
  // Joins all columns of the first matching row with '|' as a snapshot to compare, or gives an
  // empty string when no row matches.
  QString Linha(const QString &condicao) {
    const DataPacket p =
        db.engine().query(QStringLiteral("SELECT * FROM ") + c.tabela + QStringLiteral(" WHERE ") + condicao);
    if (p.rows.isEmpty())
      return QString();
    QStringList valores;
    for (const QVariant &v : p.rows[0])
      valores << v.toString();
    return valores.join(u'|');
  }
  // The table's row count, as text.
  QString Linhas() { return Valor(QStringLiteral("SELECT COUNT(*) FROM ") + c.tabela); }

  // The form open on its first row's record, `situacao` typed on the page
  // "Manutenção", then the page "Grade" clicked.
  void Prepara(Situacao situacao) {
    // The form is reopened for each run, so every situation starts from a new list on its first
    // record.
    c = GetParam().abre(db);
    ASSERT_TRUE(c.ds->Active());
    // At least two records are needed so that the roads have another row to move to.
    ASSERT_GE(c.ds->RecordCount(), 2);
    c.ds->First();
    Assenta();
    // The key and the stored snapshot are taken on the first record before anything is typed, so
    // later checks compare that same row.
    onde = c.onde();
    guardada = Linha(onde);
    ASSERT_NE(guardada, QString());
    linhas = Linhas();
    registros = c.ds->RecordCount();
    ClicaNaAba(c.paginas, c.abaManutencao);
    switch (situacao) {
    case Situacao::EdicaoValida:
    case Situacao::ValorRecusado:
      // The refused value goes to `campoRecusado` when the register has one, and otherwise to
      // `campo`; a valid edit always goes to `campo`.
      editado = situacao == Situacao::EdicaoValida || !c.campoRecusado ? c.campo : c.campoRecusado;
      mostrado = editado->text();
      DigitaComTeclas(editado, situacao == Situacao::EdicaoValida ? c.valido : c.recusado);
      digitado = editado->text().trimmed();
      // The typed value must differ from what was shown, or the later checks could not tell typed
      // from stored.
      ASSERT_NE(digitado, mostrado.trimmed());
      esperado = DataSetState::Edit;
      break;
    case Situacao::NovoRecusado:
      ev::Clica(c.novo);
      Assenta();
      ASSERT_EQ(c.ds->State(), DataSetState::Insert);
      editado = c.campoDoNovo;
      DigitaComTeclas(editado, c.valorDoNovo);
      digitado = editado->text().trimmed();
      ev::Clica(c.confirmar);
      Assenta();
      // Some box must have been shown by the save, which is taken as its refusal of the new
      // record.
      ASSERT_FALSE(dialogs.texts().isEmpty()) << "the save refuses the new record";
      esperado = DataSetState::Insert;
      break;
    }
    ClicaNaAba(c.paginas, c.abaGrade);
    ASSERT_EQ(c.paginas->currentWidget(), c.abaGrade);
    ASSERT_EQ(c.ds->State(), esperado);
    // Statements and boxes so far are cleared, so only what the row change causes is checked.
    rec->statements.clear();
    dialogs.clearShown();
  }

  // Nothing shown as stored, nothing sent: the record as typed, in its state.
  void ConfereQueNadaFoiGuardado() {
    EXPECT_EQ(c.ds->State(), esperado);
    EXPECT_EQ(editado->text().trimmed(), digitado);
    // The record count is unchanged, so the typed record was not posted as a row of the list.
    EXPECT_EQ(c.ds->RecordCount(), registros) << "no row of the list made of the typed record";
    EXPECT_EQ(Sentencas(QStringLiteral("UPDATE")), QStringList());
    EXPECT_EQ(Sentencas(QStringLiteral("INSERT")), QStringList());
    EXPECT_EQ(Linha(onde), guardada);
    EXPECT_EQ(Linhas(), linhas);
    // The grid shows the record's row as current.
    auto *modelo = qobject_cast<DataSetModel *>(c.grade->model());
    ASSERT_TRUE(modelo);
    // The grid's current row follows the model's current row, which is the record being typed.
    EXPECT_EQ(LinhaDaGrade(c), modelo->currentRow());
    if (esperado == DataSetState::Insert) {
      EXPECT_EQ(modelo->headerData(modelo->currentRow(), Qt::Vertical).toString(), QStringLiteral("*"))
          << "the record being inserted is marked as no stored row";
    }
    // Back on the maintenance page, the record must still offer Confirmar and Cancelar and show
    // the typed text.
    ClicaNaAba(c.paginas, c.abaManutencao);
    EXPECT_TRUE(c.confirmar->isEnabled());
    EXPECT_TRUE(c.cancelar->isEnabled());
    EXPECT_EQ(editado->text().trimmed(), digitado);
    // Cancelar shows what is stored.
    ev::Clica(c.cancelar);
    Assenta();
    EXPECT_EQ(c.ds->State(), DataSetState::Browse);
    EXPECT_EQ(c.ds->RecordCount(), registros);
    // Only an edited stored record has a shown value to come back to; a cancelled new record
    // simply leaves the list.
    if (esperado == DataSetState::Edit) {
      EXPECT_EQ(editado->text(), mostrado);
    }
    EXPECT_EQ(Linha(onde), guardada);
  }

  Cadastro c;
  QString onde, guardada, linhas;
  int registros = 0;
  QLineEdit *editado = nullptr;
  QString digitado, mostrado;
  DataSetState esperado = DataSetState::Browse;
};

TEST_P(MudancaDeLinhaTest, ARowChangeKeepsTheRecordAsTypedAndSendsNothing) {
  const struct {
    const char *nome;
    Situacao situacao;
  } situacoes[] = {{"edição válida", Situacao::EdicaoValida},
                   {"valor que só a gravação recusa", Situacao::ValorRecusado},
                   {"novo registro recusado", Situacao::NovoRecusado}};
  // Three situations times three roads gives nine runs per register, each on a freshly opened
  // form.
  for (const auto &s : situacoes)
    for (const Estrada &e : kEstradas) {
      SCOPED_TRACE(std::string(s.nome) + " / " + e.nome);
      Prepara(s.situacao);
      // A fatal failure in Prepara ends the test, rather than running the checks on a form not
      // ready.
      if (HasFatalFailure())
        return;
      // A road that is not available skips the checks, but the form is still closed below.
      if (e.muda(c)) {
        Assenta();
        ConfereQueNadaFoiGuardado();
      }
      // Closed as the user closes it: the next opening finds its list anew.
      c.form->reject();
      c.form.reset();
    }
}

// The list's popup over a company typed and not saved: the filter asks
// nothing and filters nothing, the sort waits, the export writes the stored
// rows; the record stays as typed, nothing is sent.
class PopupSobreEdicaoTest : public CadastroTest {
 protected:
  // The form is closed with reject first when a test created it, then destroyed.
  void TearDown() override {
    if (form)
      form->reject();
    form.reset();
    CadastroTest::TearDown();
  }
  std::unique_ptr<TfCadastroEmpresasInterventoras> form;
};

// The form is left in Edit with a changed neighbourhood, and each popup action then runs over that
// unsaved record.
TEST_F(PopupSobreEdicaoTest, FilterSortAndExportLeaveTheRecordAsTyped) {
  form = std::make_unique<TfCadastroEmpresasInterventoras>();
  form->show();
  form->activateWindow();
  Assenta();
  ClientDataSet *ds = dm->cdsInterventoras;
  ds->First();
  const QString primeira = ds->FieldByName(QStringLiteral("CD_TCR"))->AsString();
  const int registros = ds->RecordCount();
  ClicaNaAba(form->PageControl1, form->TabManutencao);
  QLineEdit *bairro = form->Edits.value(QStringLiteral("DS_BAIRRO"));
  DigitaComTeclas(bairro, QStringLiteral("CENTRO 2"));
  ClicaNaAba(form->PageControl1, form->TabGrade);
  ASSERT_EQ(ds->State(), DataSetState::Edit);
  // The current cell is on row 0's last column, where the popup's sort and filter would act.
  form->DBGrid1->setCurrentIndex(form->DBGrid1->model()->index(0, form->DBGrid1->model()->columnCount() - 1));
  rec->statements.clear();
  dialogs.onUnexpected = [](const QString &) {};
  const QString planilha = db.dir() + QStringLiteral("/lista.xlsx");
  const struct {
    const char *item;
    QAction *acao;
  } itens[] = {{"Exportar", form->PopupGrade.Exportar},
               {"Classificar", form->PopupGrade.Classificar},
               {"Filtro", form->PopupGrade.Filtro}};
  for (const auto &i : itens) {
    SCOPED_TRACE(i.item);
    dialogs.clearShown();
    // An answer "X" is queued for the filter's question; the export gets the file name.
    if (i.acao == form->PopupGrade.Filtro)
      dialogs.input(QStringLiteral("X"));
    if (i.acao == form->PopupGrade.Exportar)
      dialogs.file(planilha);
    i.acao->trigger();
    Assenta();
    if (i.acao == form->PopupGrade.Exportar) {
      EXPECT_TRUE(dialogs.wasShown(QStringLiteral("Exportação concluída para")))
          << dialogs.texts().join(u'|').toStdString();
    }
    EXPECT_EQ(ds->State(), DataSetState::Edit);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("DS_BAIRRO"))->AsString(), QStringLiteral("CENTRO 2"));
    EXPECT_FALSE(ds->Filtered());
    // An empty index name means no sort order was applied.
    EXPECT_EQ(ds->IndexName(), QString());
    EXPECT_EQ(ds->RecordCount(), registros);
    // Row 0 still holds the first record's code, so the list was not reordered.
    EXPECT_EQ(ds->ValueAt(0, ds->FieldByName(QStringLiteral("CD_TCR"))->Index()).toString(), primeira);
    EXPECT_EQ(Sentencas(QStringLiteral("UPDATE")), QStringList());
  }
  // The filter's queued answer is still unused, so the filter asked nothing.
  EXPECT_EQ(dialogs.remaining(), 1) << "the filter asked nothing";
  ClicaNaAba(form->PageControl1, form->TabManutencao);
  EXPECT_TRUE(form->btConfirmarDados->isEnabled());
  EXPECT_EQ(bairro->text(), QStringLiteral("CENTRO 2"));
}

// Instantiates the row-change test for nine registers, each named by its `nome`.
INSTANTIATE_TEST_SUITE_P(
    Cadastros, MudancaDeLinhaTest,
    ::testing::Values(CasoDeCadastro{"Interventoras", Interventoras},
                      CasoDeCadastro{"Desenvolvedoras", Desenvolvedoras},
                      CasoDeCadastro{"Fabricantes", Fabricantes},
                      CasoDeCadastro{"FabricantesDeLacres", FabricantesDeLacres}, CasoDeCadastro{"Marcas", Marcas},
                      CasoDeCadastro{"Atos", Atos}, CasoDeCadastro{"Versoes", Versoes},
                      CasoDeCadastro{"Autorizacoes", Autorizacoes}, CasoDeCadastro{"UsuariosQAL", UsuariosQAL}),
    [](const auto &caso) { return std::string(caso.param.nome); });

} // namespace
