// A company's technicians and brand credentials through the grid: the table
// chosen, the states of the toolbar, the problem lines, the duplicate test,
// the four statements as they reach the server and what they store.
#include "cadastro_fixture.h"

#include "core/uControles.h"
#include "core/uGridTools.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/ui/StatusLine.h"
#include "registries/uCadastroEmpresasInterventoras.h"
#include "registries/uCadastroTabelasAssociadas.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>

namespace {

const QString kCabecalho = QStringLiteral("Informe ou corrija as informações dos campos abaixo:\n\n");

class TabelasAssociadasTest : public CadastroTest {
 protected:
  void SetUp() override {
    CadastroTest::SetUp();
    // The register's current company: ASSISTEC.
    ClientDataSet *empresas = dm->cdsInterventoras;
    empresas->CommandText = TfLogin::GeraSql(1, QString(), QString());
    empresas->Open();
    ASSERT_TRUE(Localiza(empresas, "CD_TCR", QStringLiteral("000018")));
    form = std::make_unique<TfCadastroTabelasAssociadas>();
    form->show();
  }
  void TearDown() override {
    form.reset();
    CadastroTest::TearDown();
  }
  void escolhe(int item) { form->rgTabelas->Button(item)->click(); }
  QModelIndex celula(const char *campo) const {
    DataSetModel *m = form->dsTabela;
    return m->index(m->currentRow(), m->columnOf(QString::fromLatin1(campo)));
  }
  bool editavel(const char *campo) const { return form->dsTabela->flags(celula(campo)) & Qt::ItemIsEditable; }
  // Types into a cell as a person does: the grid's editor opened, its text
  // written back, the editor closed.
  void digita(const char *campo, const QString &texto) {
    const QModelIndex i = celula(campo);
    ASSERT_TRUE(i.isValid()) << campo;
    form->DBGrid1->setFocus();
    form->DBGrid1->setCurrentIndex(i);
    form->DBGrid1->edit(i);
    auto *e = qobject_cast<QLineEdit *>(form->DBGrid1->indexWidget(i));
    ASSERT_NE(e, nullptr) << campo;
    e->setText(texto);
    QMetaObject::invokeMethod(form->DBGrid1, "commitData", Qt::DirectConnection, Q_ARG(QWidget *, e));
    QMetaObject::invokeMethod(form->DBGrid1, "closeEditor", Qt::DirectConnection, Q_ARG(QWidget *, e),
                              Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
  }
  void novoTecnico(const QString &cpf, const QString &tcr) {
    form->btNovo->click();
    if (!cpf.isEmpty())
      digita("CD_CPF", cpf);
    digita("DS_NOME", QStringLiteral("PEDRO HENRIQUE COSTA"));
    digita("CD_DOC_IDENTIDADE", QStringLiteral("4455667 SSP/QZ"));
    if (!tcr.isEmpty())
      digita("CD_TCR_INTERVENTORA", tcr);
  }
  // The server's clock moved on since the login read it.
  void relogioAvanca() {
    DataHoraServidor = QDateTime(QDate(2025, 3, 14), QTime(10, 15));
    EngineClock c;
    ASSERT_TRUE(EngineClock::parse(QStringLiteral("2025-03-14 11:30:00"), &c));
    db.engine().setClock(c);
  }
  QString data(const QString &coluna, const QString &tabela, const QString &onde) {
    return Valor(QStringLiteral("SELECT TO_CHAR(%1, 'dd/mm/yyyy hh24:mi:ss') FROM VAZORO.%2 WHERE %3")
                     .arg(coluna, tabela, onde));
  }
  bool linhaDoCpf(const QString &cpf) { return Localiza(form->cdsTecnicos, "CD_CPF", cpf); }

  std::unique_ptr<TfCadastroTabelasAssociadas> form;
};

TEST_F(TabelasAssociadasTest, CabecalhoTabelaEscolhidaEEstadosDosBotoes) {
  EXPECT_EQ(form->stInterventora->text(), QStringLiteral("Empresa interventora: ASSISTEC AUTOMAÇÃO COMERCIAL LTDA"));
  EXPECT_EQ(form->windowTitle(),
            QStringLiteral("Pesquisa e Manutenção de Tabelas Associadas a uma Empresa Interventora"));
  EXPECT_EQ(form->rgTabelas->ItemIndex(), -1);
  EXPECT_FALSE(form->btNovo->isEnabled());
  EXPECT_FALSE(form->btCancelar->isEnabled());
  EXPECT_FALSE(form->btConfirmar->isEnabled());
  EXPECT_TRUE(form->btFechar->isEnabled());

  escolhe(0);
  EXPECT_EQ(rec->containing(QStringLiteral("TBTECNICO_INTERVENTOR T")),
            QStringList{TfCadastroTabelasAssociadas::SqlDosTecnicos(QStringLiteral("000018"))});
  ASSERT_EQ(form->cdsTecnicos->RecordCount(), 2);
  form->cdsTecnicos->First();
  EXPECT_EQ(form->cdsTecnicos->FieldByName(QStringLiteral("DS_NOME"))->AsString(), QStringLiteral("ANA PAULA SOUZA"));
  // The company's columns of the query and the password are no columns of the grid.
  for (const char *c : {"IE_Interventora", "Interventora", "SN_ACESSO"})
    EXPECT_EQ(form->dsTabela->columnOf(QString::fromLatin1(c)), -1) << c;
  EXPECT_TRUE(form->btNovo->isEnabled());
  EXPECT_FALSE(form->btConfirmar->isEnabled());
  // A stored technician's key is read-only; the rest is typed in the grid.
  EXPECT_FALSE(editavel("CD_CPF"));
  EXPECT_FALSE(editavel("CD_TCR_INTERVENTORA"));
  EXPECT_TRUE(editavel("DS_NOME"));
  EXPECT_FALSE(editavel("DT_ALT_REGISTRO"));
  // The first key typed into a cell begins the edit of its row.
  {
    const QModelIndex i = celula("DS_NOME");
    form->DBGrid1->setCurrentIndex(i);
    form->DBGrid1->edit(i);
    auto *e = qobject_cast<QLineEdit *>(form->DBGrid1->indexWidget(i));
    ASSERT_NE(e, nullptr);
    e->insert(QStringLiteral("X"));
    emit e->textEdited(e->text());
    EXPECT_EQ(form->cdsTecnicos->State(), DataSetState::Edit);
    EXPECT_TRUE(form->btConfirmar->isEnabled());
    // "Cancelar" drops the text of the open cell as well.
    form->btCancelar->click();
    EXPECT_EQ(form->cdsTecnicos->State(), DataSetState::Browse);
    EXPECT_EQ(form->DBGrid1->indexWidget(i), nullptr);
    EXPECT_EQ(form->cdsTecnicos->FieldByName(QStringLiteral("DS_NOME"))->AsString(), QStringLiteral("ANA PAULA SOUZA"));
  }

  form->btNovo->click();
  EXPECT_EQ(form->cdsTecnicos->State(), DataSetState::Insert);
  EXPECT_TRUE(editavel("CD_CPF"));
  EXPECT_TRUE(editavel("CD_TCR_INTERVENTORA"));
  EXPECT_FALSE(form->btNovo->isEnabled());
  EXPECT_TRUE(form->btCancelar->isEnabled());
  EXPECT_TRUE(form->btConfirmar->isEnabled());
  EXPECT_FALSE(form->btFechar->isEnabled());
  EXPECT_FALSE(form->rgTabelas->isEnabled());
  form->btCancelar->click();
  EXPECT_EQ(form->cdsTecnicos->State(), DataSetState::Browse);
  EXPECT_EQ(form->cdsTecnicos->RecordCount(), 2);
  EXPECT_TRUE(form->btFechar->isEnabled());

  escolhe(1);
  EXPECT_EQ(form->ItemEscolhido(), QStringLiteral("Marcas Credenciadas"));
  EXPECT_EQ(form->cdsMarcasCredenciadas->RecordCount(), 2);
  EXPECT_FALSE(form->cdsTecnicos->Active());
  EXPECT_FALSE(editavel("ID_MARCA_CREDENCIADA"));

  // The popup of the list forms, without an export.
  QStringList itens;
  for (QAction *a : form->PopupGrade.menu->actions())
    if (!a->isSeparator() && a->isVisible())
      itens << a->text();
  EXPECT_EQ(itens, (QStringList{"&Filtro", "&Desativar filtro", "Classificar coluna atual", "Contar linhas da planilha",
                                "Somar quantidades/valores", "Exibir como texto", "Anular campo Data"}));

  form->close();
  EXPECT_FALSE(form->cdsMarcasCredenciadas->Active());
}

TEST_F(TabelasAssociadasTest, NovoTecnicoComProblemasNaoChegaAoServidor) {
  escolhe(0);
  const struct {
    const char *cpf, *tcr, *linhas;
  } casos[] = {
      {"74185296355", "12A456", "TCR Interventora deve conter somente dígitos\n"},
      {"74185296356", "000018", "CPF inválido\n"},
      {"7418529635A", "000018", "CPF deve conter somente dígitos\n"},
      {"74185296355", "", "TCR Interventora\n"},
      {"", "000018", "CPF\nCPF inválido\n"},
  };
  for (const auto &c : casos) {
    novoTecnico(QString::fromLatin1(c.cpf), QString::fromLatin1(c.tcr));
    dialogs.clearShown();
    rec->statements.clear();
    form->btConfirmar->click();
    EXPECT_EQ(dialogs.texts(), QStringList{kCabecalho + QString::fromUtf8(c.linhas)}) << c.cpf << " " << c.tcr;
    EXPECT_TRUE(rec->statements.isEmpty()) << c.cpf;
    EXPECT_EQ(form->cdsTecnicos->State(), DataSetState::Insert);
    form->btCancelar->click();
  }
}

TEST_F(TabelasAssociadasTest, TecnicoJaCadastradoNaoEhInseridoDeNovo) {
  escolhe(0);
  novoTecnico(QStringLiteral("12345678909"), QStringLiteral("000018"));
  rec->statements.clear();
  dialogs.yes(QStringLiteral("Confirma gravação destes dados"));
  form->btConfirmar->click();
  EXPECT_EQ(dialogs.captions().value(0), QStringLiteral("Importação CPF"));
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Técnico já se encontra cadastrado!"));
  EXPECT_EQ(rec->statements, QStringList{TfCadastroTabelasAssociadas::SqlDoTecnico(QStringLiteral("12345678909"),
                                                                                   QStringLiteral("000018"))});
  EXPECT_EQ(form->cdsTecnicos->State(), DataSetState::Insert);

  // "No" keeps the row as typed and sends nothing.
  rec->statements.clear();
  dialogs.no();
  form->btConfirmar->click();
  EXPECT_TRUE(rec->statements.isEmpty());
  EXPECT_EQ(form->cdsTecnicos->State(), DataSetState::Insert);
}

TEST_F(TabelasAssociadasTest, NovoTecnicoGravadoComOMomentoDoServidor) {
  escolhe(0);
  const int colunaDoNome = form->dsTabela->columnOf(QStringLiteral("DS_NOME"));
  const int larguraDoNome = form->DBGrid1->columnWidth(colunaDoNome);
  novoTecnico(QStringLiteral("74185296355"), QStringLiteral("000018"));
  digita("DT_INICIO", QStringLiteral("01/01/2020 08:00:00")); // not the start written
  relogioAvanca();
  dialogs.yes();
  form->btConfirmar->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Dados da tabela de Técnicos gravados com sucesso!"));
  const QString onde = QStringLiteral("CD_CPF='74185296355'");
  EXPECT_EQ(data(QStringLiteral("DT_INICIO"), QStringLiteral("TBTECNICO_INTERVENTOR"), onde),
            QStringLiteral("14/03/2025 11:30:00"));
  EXPECT_EQ(data(QStringLiteral("DT_ALT_REGISTRO"), QStringLiteral("TBTECNICO_INTERVENTOR"), onde),
            QStringLiteral("14/03/2025 11:30:00"));
  EXPECT_EQ(
      Valor(QStringLiteral("SELECT NVL(TO_CHAR(DT_FIM), 'nula') FROM VAZORO.TBTECNICO_INTERVENTOR WHERE ") + onde),
      QStringLiteral("nula"));
  EXPECT_EQ(Valor(QStringLiteral("SELECT CD_TCR_INTERVENTORA FROM VAZORO.TBTECNICO_INTERVENTOR WHERE ") + onde),
            QStringLiteral("000018"));
  // The table was read again: the new technician is a row of it, browsing.
  EXPECT_EQ(form->cdsTecnicos->State(), DataSetState::Browse);
  EXPECT_EQ(form->cdsTecnicos->RecordCount(), 3);
  EXPECT_TRUE(linhaDoCpf(QStringLiteral("74185296355")));
  EXPECT_TRUE(form->stMensagens->text().isEmpty());
  // The table read again keeps its columns as wide as its fields.
  EXPECT_EQ(form->DBGrid1->columnWidth(colunaDoNome), larguraDoNome);
}

TEST_F(TabelasAssociadasTest, TecnicoEditadoPelaChaveLidaSemColunasDaEmpresa) {
  escolhe(0);
  ASSERT_TRUE(linhaDoCpf(QStringLiteral("98765432100")));
  const QString onde = QStringLiteral("CD_CPF='98765432100'");
  const QString alteracao = data(QStringLiteral("DT_ALT_REGISTRO"), QStringLiteral("TBTECNICO_INTERVENTOR"), onde);
  digita("DS_NOME", QStringLiteral("ANA PAULA SOUZA LIMA"));
  digita("DT_INICIO", QStringLiteral("01/01/1900 00:00:00"));
  digita("DT_FIM", QStringLiteral("31/01/2025 18:00:00"));
  EXPECT_EQ(form->cdsTecnicos->State(), DataSetState::Edit);
  rec->statements.clear();
  dialogs.yes();
  form->btConfirmar->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Dados da tabela de Técnicos atualizados com sucesso!"));
  const QStringList updates = Sentencas(QStringLiteral("UPDATE"));
  ASSERT_EQ(updates.size(), 1);
  const QString &u = updates[0];
  EXPECT_TRUE(u.endsWith(QStringLiteral(" WHERE CD_CPF='98765432100' AND CD_TCR_INTERVENTORA='000018'")))
      << u.toStdString();
  EXPECT_TRUE(u.contains(QStringLiteral("DT_INICIO = null"))) << u.toStdString();
  for (const char *c : {"IE_Interventora", "Interventora\"", "SN_ACESSO", "FL_ACESSO_INICIAL", "DT_ACESSO_VALIDADE",
                        "FL_BLOQUEIO_USR", "CD_IE"})
    EXPECT_FALSE(u.contains(QString::fromLatin1(c))) << c;
  EXPECT_EQ(Valor(QStringLiteral("SELECT DS_NOME FROM VAZORO.TBTECNICO_INTERVENTOR WHERE ") + onde),
            QStringLiteral("ANA PAULA SOUZA LIMA"));
  EXPECT_EQ(
      Valor(QStringLiteral("SELECT NVL(TO_CHAR(DT_INICIO), 'nula') FROM VAZORO.TBTECNICO_INTERVENTOR WHERE ") + onde),
      QStringLiteral("nula"));
  EXPECT_EQ(data(QStringLiteral("DT_FIM"), QStringLiteral("TBTECNICO_INTERVENTOR"), onde),
            QStringLiteral("31/01/2025 18:00:00"));
  // Its moment of change is the one it had.
  EXPECT_EQ(data(QStringLiteral("DT_ALT_REGISTRO"), QStringLiteral("TBTECNICO_INTERVENTOR"), onde), alteracao);
  EXPECT_EQ(form->cdsTecnicos->State(), DataSetState::Browse);
}

TEST_F(TabelasAssociadasTest, TeclasDigitadasNumaCelulaSubstituemOTextoSemPerderAPrimeira) {
  const struct {
    const char *campo, *digitado;
  } casos[] = {{"CD_DOC_IDENTIDADE", "XYZ"}, {"DS_NOME", "PEDRO TESTE EDITADO"}};
  for (const auto &c : casos) {
    SCOPED_TRACE(c.campo);
    escolhe(0);
    ASSERT_TRUE(linhaDoCpf(QStringLiteral("12345678909")));
    form->activateWindow();
    QApplication::setActiveWindow(form.get());
    form->DBGrid1->setFocus();
    form->DBGrid1->setCurrentIndex(celula(c.campo));
    // Key by key as a keyboard sends them: each to the widget with the focus.
    for (const QChar ch : QString::fromLatin1(c.digitado)) {
      QWidget *alvo = QApplication::focusWidget() ? QApplication::focusWidget() : form->DBGrid1;
      QTest::keyClick(alvo, ch.toLatin1());
    }
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QString::fromLatin1(c.digitado));
    EXPECT_TRUE(form->btConfirmar->isEnabled());
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents(); // the view hands the text over after the key
    EXPECT_EQ(form->cdsTecnicos->FieldByName(QString::fromLatin1(c.campo))->AsString(),
              QString::fromLatin1(c.digitado));
    dialogs.yes();
    form->btConfirmar->click();
    EXPECT_EQ(Valor(QStringLiteral("SELECT %1 FROM VAZORO.TBTECNICO_INTERVENTOR WHERE CD_CPF='12345678909'")
                        .arg(QString::fromLatin1(c.campo))),
              QString::fromLatin1(c.digitado));
  }
}

TEST_F(TabelasAssociadasTest, AtualizacaoQueNaoAchaALinhaEhFalha) {
  escolhe(0);
  ASSERT_TRUE(linhaDoCpf(QStringLiteral("98765432100")));
  digita("DS_NOME", QStringLiteral("OUTRO NOME"));
  // Removed by someone else meanwhile.
  db.engine().execute(QStringLiteral("DELETE FROM VAZORO.TBTECNICO_INTERVENTOR WHERE CD_CPF='98765432100'"));
  dialogs.yes();
  form->btConfirmar->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Erro ao tentar atualizar os dados da tabela Técnicos"));
  EXPECT_EQ(form->cdsTecnicos->State(), DataSetState::Edit);
  EXPECT_EQ(form->cdsTecnicos->FieldByName(QStringLiteral("DS_NOME"))->AsString(), QStringLiteral("OUTRO NOME"));
}

TEST_F(TabelasAssociadasTest, CredencialNovaRecebeONumeroDoServidor) {
  escolhe(1);
  form->btNovo->click();
  ClientDataSet *ds = form->cdsMarcasCredenciadas;
  EXPECT_EQ(ds->FieldByName(QStringLiteral("ID_MARCA_CREDENCIADA"))->AsInteger(), -1);
  EXPECT_EQ(ds->FieldByName(QStringLiteral("CD_TCR_INTERVENTORA"))->AsString(), QStringLiteral("000018"));
  // Without a brand: its label.
  dialogs.clearShown();
  form->btConfirmar->click();
  ASSERT_EQ(dialogs.texts().size(), 1);
  EXPECT_TRUE(dialogs.texts()[0].startsWith(kCabecalho));
  EXPECT_EQ(dialogs.texts()[0].count(u'\n'), 3) << dialogs.texts()[0].toStdString();

  // A brand the server does not know is refused; the row stays as typed.
  digita("ID_MARCA_ECF", QStringLiteral("99"));
  dialogs.yes();
  form->btConfirmar->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Erro ao tentar gravar os dados da tabela Marcas Credenciadas"));
  EXPECT_EQ(ds->State(), DataSetState::Insert);

  digita("ID_MARCA_ECF", QStringLiteral("1"));
  digita("DT_INICIO", QStringLiteral("05/03/2025 09:00:00"));
  relogioAvanca();
  rec->statements.clear();
  dialogs.yes();
  form->btConfirmar->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Dados da tabela de Marcas Credenciadas gravados com sucesso!"));
  const QStringList inserts = Sentencas(QStringLiteral("INSERT"));
  ASSERT_EQ(inserts.size(), 1);
  EXPECT_TRUE(inserts[0].contains(QStringLiteral("VALUES ( -1, '000018', 1, ")));
  const QString id = Valor(QStringLiteral(
      "SELECT MAX(ID_MARCA_CREDENCIADA) FROM VAZORO.TBMARCA_ECF_CREDENCIADA WHERE "
      "CD_TCR_INTERVENTORA='000018' AND DT_INICIO=TO_DATE('05/03/2025 09:00:00', 'dd/mm/yyyy hh24:mi:ss')"));
  EXPECT_GT(id.toInt(), 0);
  const QString onde = QStringLiteral("ID_MARCA_CREDENCIADA=") + id;
  EXPECT_EQ(data(QStringLiteral("DT_ALT_REGISTRO"), QStringLiteral("TBMARCA_ECF_CREDENCIADA"), onde),
            QStringLiteral("14/03/2025 11:30:00"));
  EXPECT_EQ(ds->RecordCount(), 3);
  EXPECT_TRUE(Localiza(ds, "ID_MARCA_CREDENCIADA", id));
}

TEST_F(TabelasAssociadasTest, CredencialEditadaPeloNumeroGuardaSuaAlteracao) {
  escolhe(1);
  ClientDataSet *ds = form->cdsMarcasCredenciadas;
  ds->First();
  const QString id = ds->FieldByName(QStringLiteral("ID_MARCA_CREDENCIADA"))->AsString();
  const QString onde = QStringLiteral("ID_MARCA_CREDENCIADA=") + id;
  const QString alteracao = data(QStringLiteral("DT_ALT_REGISTRO"), QStringLiteral("TBMARCA_ECF_CREDENCIADA"), onde);
  digita("DT_FIM", QStringLiteral("10/03/2025 12:00:00"));
  rec->statements.clear();
  dialogs.yes();
  form->btConfirmar->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Dados da tabela de Marcas Credenciadas atualizados com sucesso!"));
  const QStringList updates = Sentencas(QStringLiteral("UPDATE"));
  ASSERT_EQ(updates.size(), 1);
  EXPECT_TRUE(updates[0].endsWith(QStringLiteral(" WHERE ID_MARCA_CREDENCIADA=") + id)) << updates[0].toStdString();
  EXPECT_EQ(data(QStringLiteral("DT_FIM"), QStringLiteral("TBMARCA_ECF_CREDENCIADA"), onde),
            QStringLiteral("10/03/2025 12:00:00"));
  EXPECT_EQ(data(QStringLiteral("DT_ALT_REGISTRO"), QStringLiteral("TBMARCA_ECF_CREDENCIADA"), onde), alteracao);
}

TEST_F(TabelasAssociadasTest, AnularCampoDataNaGradeEMudarDeLinhaNaoGrava) {
  escolhe(1);
  ClientDataSet *ds = form->cdsMarcasCredenciadas;
  ds->First();
  form->DBGrid1->setFocus();
  form->DBGrid1->setCurrentIndex(celula("DT_INICIO"));
  dialogs.yes(QStringLiteral("Confirma anulação deste campo Data?"));
  form->PopupGrade.AnularData->trigger();
  EXPECT_EQ(ds->State(), DataSetState::Edit);
  EXPECT_TRUE(ds->FieldByName(QStringLiteral("DT_INICIO"))->IsNull());
  EXPECT_TRUE(form->btConfirmar->isEnabled());

  // Moving to another row keeps the row being typed; nothing is written.
  rec->statements.clear();
  form->DBGrid1->setCurrentIndex(form->dsTabela->index(1, 0));
  EXPECT_EQ(ds->State(), DataSetState::Edit);
  EXPECT_EQ(ds->RecNo(), 1);
  EXPECT_TRUE(rec->statements.isEmpty());
  form->btCancelar->click();
  EXPECT_FALSE(ds->FieldByName(QStringLiteral("DT_INICIO"))->IsNull());
}

TEST_F(TabelasAssociadasTest, TabelasDependentesDoCadastroAbreOFormulario) {
  form.reset();
  TfCadastroEmpresasInterventoras cadastro;
  cadastro.show();
  ASSERT_TRUE(Localiza(dm->cdsInterventoras, "CD_TCR", QStringLiteral("000026")));
  QString cabecalho;
  QTimer::singleShot(0, [&] {
    if (fCadastroTabelasAssociadas) {
      cabecalho = fCadastroTabelasAssociadas->stInterventora->text();
      fCadastroTabelasAssociadas->close();
    }
  });
  cadastro.btTabelasDependentes->click();
  EXPECT_EQ(cabecalho, QStringLiteral("Empresa interventora: CAIXA FORTE SERVIÇOS EM ECF LTDA"));
  EXPECT_EQ(fCadastroTabelasAssociadas, nullptr);
  EXPECT_FALSE(dialogs.wasShown(QStringLiteral("Função ainda não disponível")));
}

} // namespace
