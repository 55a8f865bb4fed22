// The detailed intervention company query: the checks of what was typed, the
// statement each text chooses, several companies as items, one company's text
// and its technicians, seal orders and brand credentials.
#include "cadastro_fixture.h"

#include "core/uFunString.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/ui/StatusLine.h"
#include "registries/uConsultaInterventoraDetalhada.h"

#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QtTest/QTest>

namespace {

// Fixture for the detailed intervention company query; the base fixture supplies pesquisa,
// dialogs, form and sqlQueLe, and SetUp adds the rows these tests need.
class ConsultaInterventoraTest : public ConsultaDetalhadaTest<TfConsultaInterventoraDetalhada> {
 protected:
  // The rows must exist before abre(). The two companies share the name part "COMERCIO LTDA", so
  // one name search can find both. The seal order belongs to TCR 000018. The update sets one
  // technician's initial access flag to 'S'.
  void SetUp() override {
    // The base setup prepares the database first; the inserts below run against it.
    CadastroTest::SetUp();
    // Two companies sharing a name part, one of them with an apostrophe.
    for (
        const char *sql : {
            "INSERT INTO VAZORO.TBEMPRESA_INTERVENTORA (CD_TCR, NM_EMPRESA_INTERVENTORA, CD_CNPJ, CD_IE, DS_ENDERECO, "
            "DS_BAIRRO, DS_MUNICIPIO, CD_CEP, CD_UF, DS_FONE, DS_EMAIL, NM_RESPONSAVEL, ID_SITUACAO, FL_ACESSO_INICIAL, "
            "FL_BLOQUEIO_USR) VALUES ('000051', 'D''ÁVILA COMERCIO LTDA', '40234567000147', "
            "'1002003004642', 'RUA A, 1', 'CENTRO', 'VILA NOVA', '70000300', 'QZ', '(61) 3333-0001', "
            "'a@davila.example', 'ANA', 1, 'X', 'N')",
            "INSERT INTO VAZORO.TBEMPRESA_INTERVENTORA (CD_TCR, NM_EMPRESA_INTERVENTORA, CD_CNPJ, CD_IE, DS_ENDERECO, "
            "DS_BAIRRO, DS_MUNICIPIO, CD_CEP, CD_UF, DS_FONE, DS_EMAIL, NM_RESPONSAVEL, ID_SITUACAO, FL_ACESSO_INICIAL, "
            "FL_BLOQUEIO_USR) VALUES ('000052', 'NORTE COMERCIO LTDA', '40234567000228', "
            "'1002003004723', 'RUA B, 2', 'CENTRO', 'VILA NOVA', '70000400', 'QZ', '(61) 3333-0002', "
            "'b@norte.example', 'BIA', 1, 'X', 'N')",
            "INSERT INTO VAZORO.TBLAC_EXT_INTERVENTORA (AFAL, DT_EMISSAO, NM_LACRE_INICIAL, NM_LACRE_FINAL, QT_LACRE, "
            "CD_TCR_INTERVENTORA, DS_MARCA_LACRE, DS_SITUACAO) VALUES ('A00001', TO_DATE('01/03/2024', 'dd/mm/yyyy'), 1, 100, 100, "
            "'000018', 'LACRA', 'ATIVO')",
            "UPDATE VAZORO.TBTECNICO_INTERVENTOR SET FL_ACESSO_INICIAL='S' WHERE CD_CPF='98765432100'",
        })
      db.engine().execute(QString::fromUtf8(sql));
    // Opening after the inserts lets the form's reads see the new companies.
    abre();
  }
  // Gives the statement that read the company table under alias EI; the tests compare its tail
  // with the condition each typed text should choose.
  QString sqlDaEmpresa() const { return sqlQueLe("FROM VAZORO.TBEMPRESA_INTERVENTORA EI"); }
};

// Each text here either fails a check before any company is read or matches nothing. Each must
// leave exactly one message and keep the result pages hidden.
TEST_F(ConsultaInterventoraTest, TextosRecusadosOuNaoEncontrados) {
  // Blanks count as empty. Five digits match none of the code lengths used below (6, 13, 14).
  // Thirteen and fourteen digits reach the IE and CNPJ checks and fail them. A six-digit TCR with
  // no row, and a lowercase name part the capitalised names don't match, both echo the text in
  // "not found".
  const struct {
    const char *texto, *mensagem;
  } casos[] = {
      {"   ", "Informe um TCR, IE, CNPJ ou parte do nome da interventora"},
      {"12345", "Valor deve corresponder a um TCR, IE ou CNPJ!"},
      {"1002003004643", "Inscrição Estadual inválida!"},
      {"11222333000182", "CNPJ inválido!"},
      {"999999", "Dados não encontrados para o parâmetro 999999"},
      {"assistec", "Dados não encontrados para o parâmetro assistec"},
  };
  // The comparison with a one-item list relies on each search starting with no recorded message,
  // because the loop never clears them.
  for (const auto &c : casos) {
    pesquisa(QString::fromLatin1(c.texto));
    EXPECT_EQ(dialogs.texts(), QStringList{QString::fromUtf8(c.mensagem)}) << c.texto;
    EXPECT_FALSE(form->PageControl1->isVisible()) << c.texto;
  }
}

// Each accepted text picks its own WHERE condition, the found name goes to stInterventora, and the
// first result page is put in front.
TEST_F(ConsultaInterventoraTest, CadaTextoEscolheSuaCondicao) {
  // Six digits go to CD_TCR, thirteen digits to CD_IE and fourteen digits to CD_CNPJ. Anything
  // else is a name part wrapped in % for LIKE, with each apostrophe doubled inside the literal, so
  // D'ÁVILA becomes D''ÁVILA.
  const struct {
    const char *texto, *condicao, *empresa;
  } casos[] = {
      {"000018", "WHERE EI.CD_TCR='000018'", "ASSISTEC AUTOMAÇÃO COMERCIAL LTDA"},
      {"1002003004154", "WHERE EI.CD_IE='1002003004154'", "ASSISTEC AUTOMAÇÃO COMERCIAL LTDA"},
      {"44555666000181", "WHERE EI.CD_CNPJ='44555666000181'", "CAIXA FORTE SERVIÇOS EM ECF LTDA"},
      // Thirteen characters that are not all digits are a name part.
      {"D'ÁVILA COMER", "WHERE EI.NM_EMPRESA_INTERVENTORA LIKE '%D''ÁVILA COMER%'", "D'ÁVILA COMERCIO LTDA"},
      {"D'ÁVILA", "WHERE EI.NM_EMPRESA_INTERVENTORA LIKE '%D''ÁVILA%'", "D'ÁVILA COMERCIO LTDA"},
  };
  for (const auto &c : casos) {
    // fromUtf8 keeps the accented letters of the literals intact.
    pesquisa(QString::fromUtf8(c.texto));
    // On failure the last dialog text is printed, to show what refused the search.
    EXPECT_TRUE(dialogs.texts().isEmpty()) << c.texto << dialogs.lastText().toStdString();
    // endsWith is used because only the condition at the end of the statement depends on the typed
    // text.
    EXPECT_TRUE(sqlDaEmpresa().endsWith(QString::fromUtf8(c.condicao))) << sqlDaEmpresa().toStdString();
    EXPECT_EQ(form->stInterventora->text(), QString::fromUtf8(c.empresa));
    EXPECT_TRUE(form->PageControl1->isVisible());
    // The first page must be in front after every search in the loop, not only after the first
    // one.
    EXPECT_EQ(form->PageControl1->currentIndex(), 0);
  }
}

// One found company fills the text report and the lists behind it.
TEST_F(ConsultaInterventoraTest, UmaEmpresaComTextoTecnicosLacresEMarcas) {
  pesquisa(QStringLiteral("000018"));
  ASSERT_TRUE(dialogs.texts().isEmpty());
  // The report has one line per field of cdsTempo1, in field order.
  const QStringList linhas = form->RichEdit1->toPlainText().split(u'\n');
  // Line count equal to field count means the report has no header or trailing empty line.
  ASSERT_EQ(linhas.size(), dm->cdsTempo1->FieldCount());
  for (int i = 0; i < linhas.size(); ++i) {
    Field *f = dm->cdsTempo1->Fields()[i];
    // Each expected line is built from the display name followed by 30 dots, passed through
    // Esquerda with 30, then ": " and the field's display text.
    EXPECT_EQ(linhas[i],
              Esquerda(f->DisplayName() + ReplicaCaractere(u'.', 30), 30) + QStringLiteral(": ") + f->DisplayText());
  }
  // The company name is the second field of cdsTempo1.
  EXPECT_TRUE(linhas[1].endsWith(QStringLiteral(": ASSISTEC AUTOMAÇÃO COMERCIAL LTDA")));

  // cdsTempo2 has two rows for TCR 000018. cdsTempo3 has one row and DBGrid2 shows that single
  // row, matching the one seal order SetUp inserted for this TCR.
  EXPECT_EQ(dm->cdsTempo2->RecordCount(), 2);
  EXPECT_EQ(dm->cdsTempo3->RecordCount(), 1);
  EXPECT_EQ(form->DBGrid2->model()->rowCount(), 1);
  // cdsTempo4 may hold several rows, but every one must carry the searched TCR.
  EXPECT_GE(dm->cdsTempo4->RecordCount(), 1);
  for (dm->cdsTempo4->First(); !dm->cdsTempo4->Eof(); dm->cdsTempo4->Next())
    EXPECT_EQ(dm->cdsTempo4->FieldByName(QStringLiteral("TCR_Interventora"))->AsString(), QStringLiteral("000018"));

  // Access states painted by their text.
  auto *modelo = qobject_cast<DataSetModel *>(form->DBGrid1->model());
  // The column is looked up by field name, so the check doesn't depend on DBGrid1's column order.
  const int acesso = modelo->columnOf(QStringLiteral("FL_ACESSO_INICIAL"));
  QStringList estados;
  for (int l = 0; l < modelo->rowCount(); ++l) {
    const QModelIndex i = modelo->index(l, acesso);
    const QString v = modelo->data(i).toString();
    estados << v;
    // The background follows the displayed text: light blue only for "Gerada", white for any other
    // state.
    EXPECT_EQ(modelo->data(i, Qt::BackgroundRole).value<QColor>(),
              v == QStringLiteral("Gerada") ? CorAzulClaro : CorBranca);
  }
  // Sorting makes the check independent of row order. The grid shows state words, not the 'S' flag
  // the SetUp update stored.
  estados.sort();
  EXPECT_EQ(estados, (QStringList{QStringLiteral("Gerada"), QStringLiteral("Indefinida")}));

  // Entering the search box hides the result and its name line; closing
  // closes the four lists.
  EXPECT_TRUE(form->stInterventora->isVisible());
  // A focus-in event sent straight to the combo's line edit acts as the user entering the search
  // box, without moving real focus.
  QFocusEvent entra(QEvent::FocusIn);
  QCoreApplication::sendEvent(form->cbParametrosConsulta->lineEdit(), &entra);
  EXPECT_FALSE(form->PageControl1->isVisible());
  EXPECT_FALSE(form->stInterventora->isVisible());
  // Closing must leave each of the four datasets inactive.
  form->close();
  for (ClientDataSet *ds : {dm->cdsTempo1, dm->cdsTempo2, dm->cdsTempo3, dm->cdsTempo4})
    EXPECT_FALSE(ds->Active());
}

// What a person sees: before a company is found the search group and the
// name line keep their height and the status line stays at the bottom; the
// grids show their values whole.
TEST_F(ConsultaInterventoraTest, JanelaSemPaginasEGradesComValoresInteiros) {
  // While the pages are hidden, these widgets must be no taller than their size hint, so the
  // layout hasn't stretched them.
  for (QWidget *w : {static_cast<QWidget *>(form->GroupBox1), static_cast<QWidget *>(form->stInterventora)})
    EXPECT_LE(w->height(), w->sizeHint().height()) << w->objectName().toStdString();
  // The status line's bottom must be no more than its own height plus 12 pixels above the window's
  // bottom.
  EXPECT_GE(form->stMensagens->geometry().bottom(), form->height() - form->stMensagens->height() - 12);

  pesquisa(QStringLiteral("000018"));
  ASSERT_TRUE(dialogs.texts().isEmpty());
  // For every cell of the three grids, the column must be at least as wide as the cell's text
  // drawn in the grid's font.
  for (QTableView *g : {form->DBGrid1, form->DBGrid2, form->DBGrid3}) {
    const QFontMetrics fm = g->fontMetrics();
    QAbstractItemModel *m = g->model();
    for (int c = 0; c < m->columnCount(); ++c)
      for (int l = 0; l < m->rowCount(); ++l) {
        const QString texto = m->data(m->index(l, c)).toString();
        EXPECT_GE(g->columnWidth(c), fm.horizontalAdvance(texto))
            << g->objectName().toStdString() << " " << texto.toStdString();
      }
  }
}

// The focus left in the search box after a result: typing there hides the
// result and its name line; the next company found shows them again.
TEST_F(ConsultaInterventoraTest, DigitarNaPesquisaEscondeOResultadoEONome) {
  // The window is activated and the box focused first, so the test can check that a search leaves
  // focus where the user typed.
  form->activateWindow();
  QApplication::setActiveWindow(form.get());
  form->cbParametrosConsulta->setFocus();
  QApplication::processEvents();
  pesquisa(QStringLiteral("000018"));
  // The search must not take focus away from the box.
  ASSERT_TRUE(form->cbParametrosConsulta->hasFocus());
  ASSERT_TRUE(form->PageControl1->isVisible());
  ASSERT_TRUE(form->stInterventora->isVisible());
  // Real key clicks go to whichever widget has focus; one typed character is enough to hide the
  // old result.
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("0"));
  EXPECT_FALSE(form->PageControl1->isVisible());
  EXPECT_FALSE(form->stInterventora->isVisible());
  // The next company found shows the pages and the name line again, with the new name.
  pesquisa(QStringLiteral("000052"));
  EXPECT_TRUE(form->stInterventora->isVisible());
  EXPECT_EQ(form->stInterventora->text(), QStringLiteral("NORTE COMERCIO LTDA"));
}

// A name part that matches several companies fills the combo with items instead of showing a
// result.
TEST_F(ConsultaInterventoraTest, VariasEmpresasViramItensEOEscolhidoEhBuscadoPeloTCR) {
  // The name part matches both companies seeded in SetUp. It doesn't match the TCR 000018 company,
  // whose name has COMERCIAL, not COMERCIO.
  pesquisa(QStringLiteral("COMERCIO LTDA"));
  EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Mais de uma interventora foi encontrada!\n\nSelecione a "
                                                        "empresa desejada na caixa de seleção acima.")});
  // Items read "TCR - name". They are sorted because their order isn't what is checked.
  QStringList itens;
  for (int i = 0; i < form->cbParametrosConsulta->count(); ++i)
    itens << form->cbParametrosConsulta->itemText(i);
  itens.sort();
  EXPECT_EQ(itens, (QStringList{QStringLiteral("000051 - D'ÁVILA COMERCIO LTDA"),
                                QStringLiteral("000052 - NORTE COMERCIO LTDA")}));
  // No item is current, so the user must pick one before going on.
  EXPECT_EQ(form->cbParametrosConsulta->currentIndex(), -1);
  EXPECT_FALSE(form->PageControl1->isVisible());

  // Clearing the dialogs and the recorded statements lets the checks below see only what the pick
  // causes.
  dialogs.clearShown();
  rec->statements.clear();
  const int norte = form->cbParametrosConsulta->findText(QStringLiteral("000052 - NORTE COMERCIO LTDA"));
  form->cbParametrosConsulta->setCurrentIndex(norte);
  // setCurrentIndex doesn't emit activated, which Qt sends only for user choices, so the signal is
  // emitted here as a real pick would.
  emit form->cbParametrosConsulta->activated(norte);
  // btProsseguir runs the search for the picked item.
  form->btProsseguir->click();
  EXPECT_TRUE(dialogs.texts().isEmpty());
  // The picked item is searched by its TCR, not by the name part typed before.
  EXPECT_TRUE(sqlDaEmpresa().endsWith(QStringLiteral("WHERE EI.CD_TCR='000052'")));
  EXPECT_EQ(form->stInterventora->text(), QStringLiteral("NORTE COMERCIO LTDA"));
  // The company with TCR 000052 has no rows in cdsTempo2.
  EXPECT_EQ(dm->cdsTempo2->RecordCount(), 0);
}

} // namespace
