// The PAF developer register through its widgets (the drawn TCR, the problem
// box, the statements as they reach the server) and the detailed query (the
// checks of what was typed, the statement chosen, the list of several
// companies, the text of one and its programs).
#include "cadastro_fixture.h"

#include "core/uFunString.h"
#include "platform/dataset/widgets/DataBinder.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/ui/StatusLine.h"
#include "registries/uCadastroEmpresasDesenvolvedorasPAF.h"
#include "registries/uConsultaDesenvolvedoraDetalhada.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>

namespace {

class DesenvolvedorasTest : public CadastroTest {
 protected:
  // The form is destroyed before the base fixture tears down, so it never outlives what
  // CadastroTest set up for it to bind to.
  void TearDown() override {
    form.reset();
    CadastroTest::TearDown();
  }
  // The form is only created here, so form stays null until a test calls abre; a test that changes
  // the database first (as ListaSemSenhaComEstadoDeAcessoColorido does) calls it afterwards so the
  // opened list reads the changed row.
  void abre() {
    form = std::make_unique<TfCadastroEmpresasDesenvolvedorasPAF>();
    form->show();
  }
  // Looks the edit up by column name in the form's Edits map; value() yields nullptr for a name
  // that is not there.
  QLineEdit *ed(const char *campo) { return form->Edits.value(QString::fromLatin1(campo)); }
  void digita(const char *campo, const QString &texto) { Digita(ed(campo), texto); }
  // setCurrentIndex alone never emits activated, which Qt sends only for a user's choice, so the
  // signal is emitted by hand to reach whatever the form connects to it.
  void escolheSituacao(int indice) {
    form->cbSituacao->setCurrentIndex(indice);
    emit form->cbSituacao->activated(indice);
  }
  // A new company that passes every check.
  void novaValida() {
    // New puts the dataset into Insert and draws the TCR, so each call starts a fresh record; the
    // callers cancel between calls.
    form->btNovo->click();
    digita("NM_EMPRESA", QStringLiteral("D'ARC SOFTWARE LTDA"));
    // The demo test below checks that this CNPJ is valid and held by no demo company, so it never
    // trips the duplicate check.
    digita("CD_CNPJ", QStringLiteral("39876543000102"));
    digita("DS_ENDERECO", QStringLiteral("RUA A, 1"));
    digita("DS_BAIRRO", QStringLiteral("CENTRO"));
    digita("DS_CIDADE", QStringLiteral("VILA NOVA"));
    digita("CD_CEP", QStringLiteral("70000000"));
    digita("DS_EMAIL", QStringLiteral("paf@darc.example"));
    // "QZ" is a UF the form accepts, while "XX" and an empty UF are refused in the problem cases.
    digita("DS_UF", QStringLiteral("QZ"));
    digita("DT_SITUACAO", QStringLiteral("01/01/2030"));
    // Index 0 fills ID_SITUACAO; the case that needs no situation clears the field directly
    // instead.
    escolheSituacao(0);
  }
  // State() and the field values are read from this shared dataset, not from the widgets.
  ClientDataSet *ds() const { return dm->cdsDesenvolvedores_PAF; }
  std::unique_ptr<TfCadastroEmpresasDesenvolvedorasPAF> form;
};

TEST_F(DesenvolvedorasTest, NovoSorteiaOProximoTCRComDigito) {
  abre();
  // In browse state both key edits are locked; after New only the CNPJ opens, because the TCR is
  // drawn by the form and never typed.
  EXPECT_TRUE(ed("CD_TCR")->isReadOnly());
  EXPECT_TRUE(ed("CD_CNPJ")->isReadOnly());
  form->btNovo->click();
  // After 000018 and 000026: sequence 3, check digit 5.
  EXPECT_EQ(ed("CD_TCR")->text(), QStringLiteral("000035"));
  EXPECT_TRUE(ed("CD_TCR")->isReadOnly());
  EXPECT_FALSE(ed("CD_CNPJ")->isReadOnly());
  // While inserting, New is disabled and Confirm enabled; Cancel swaps them back.
  EXPECT_FALSE(form->btNovo->isEnabled());
  EXPECT_TRUE(form->btConfirmarDados->isEnabled());
  form->btCancelar->click();
  EXPECT_TRUE(form->btNovo->isEnabled());
  EXPECT_FALSE(form->btConfirmarDados->isEnabled());
}

// Each case starts from a company that passes every check and breaks one field, so the box must
// hold exactly that case's line and nothing else.
TEST_F(DesenvolvedorasTest, CadaProblemaNaCaixaENadaGravado) {
  const struct {
    const char *campo, *valor; // "ID_SITUACAO": no situation chosen
    const char *linha;
  } casos[] = {
      {"CD_CNPJ", "3987654300010A", "Campo CNPJ deve conter somente dígitos!"},
      {"CD_CNPJ", "39876543000103", "CNPJ inválido!"},
      {"CD_CNPJ", "56789012000100", "CNPJ já cadastrado para outra empresa desenvolvedora!"},
      {"DS_UF", "", "UF inválida!"},
      {"DS_UF", "XX", "UF inválida!"},
      {"ID_SITUACAO", "", "<Situação> não informada!"},
      {"DT_SITUACAO", "", "Data da <Situação> não informada!"},
      {"DS_CIDADE", "   ", "Cidade"},
  };
  abre();
  for (const auto &c : casos) {
    novaValida();
    // A situation cannot be emptied by typing, so the field is cleared in the dataset and refresh
    // brings the widgets in line before Confirm reads them.
    if (QByteArray(c.campo) == "ID_SITUACAO") {
      ds()->FieldByName(QStringLiteral("ID_SITUACAO"))->Clear();
      form->Binder->refresh();
    } else {
      digita(c.campo, QString::fromLatin1(c.valor));
    }
    form->btConfirmarDados->click();
    // The expected box is the fixed header, a blank line, the case's single line and a final
    // newline.
    EXPECT_EQ(dialogs.lastText(),
              QStringLiteral("Favor corrigir ou preencher os campos abaixo: \n\n") + QString::fromUtf8(c.linha) + u'\n')
        << c.campo << " " << c.valor << ": " << dialogs.lastText().toStdString();
    // A refused Confirm leaves the record unposted in Insert, and Cancel clears it before the next
    // case's New.
    EXPECT_EQ(ds()->State(), DataSetState::Insert);
    form->btCancelar->click();
  }
  // No case may send a write; the company whose CNPJ was reused as a duplicate keeps its name.
  EXPECT_TRUE(Sentencas(QStringLiteral("INSERT")).isEmpty());
  EXPECT_TRUE(Sentencas(QStringLiteral("UPDATE")).isEmpty());
  EXPECT_EQ(Valor(QStringLiteral("SELECT NM_EMPRESA FROM VAZORO.TBEMPRESA_DESENVOLVEDORA WHERE "
                                 "CD_CNPJ='56789012000100'")),
            QStringLiteral("SOFTCAIXA SISTEMAS LTDA"));
}

TEST_F(DesenvolvedorasTest, InclusaoComAsColunasDoCadastroSemAsDeAcesso) {
  abre();
  novaValida();
  const QString tcr = ed("CD_TCR")->text();
  // A No to the confirmation question leaves the record in Insert and sends no INSERT.
  dialogs.no(QStringLiteral("Confirma os dados cadastrais desta empresa desenvolvedora?"));
  form->btConfirmarDados->click();
  EXPECT_EQ(ds()->State(), DataSetState::Insert);
  EXPECT_TRUE(Sentencas(QStringLiteral("INSERT")).isEmpty());

  dialogs.yes(QStringLiteral("Confirma os dados cadastrais desta empresa desenvolvedora?"));
  form->btConfirmarDados->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Dados gravados com sucesso!"));
  const QStringList insercoes = Sentencas(QStringLiteral("INSERT"));
  ASSERT_EQ(insercoes.size(), 1);
  // The column list ends at DT_SITUACAO, so the insert carries only the register columns and none
  // of the access columns.
  EXPECT_TRUE(insercoes[0].startsWith(QStringLiteral(
      "INSERT INTO VAZORO.TBEMPRESA_DESENVOLVEDORA (CD_TCR,NM_EMPRESA,CD_CNPJ,DS_ENDERECO,DS_BAIRRO,DS_CIDADE,CD_CEP,"
      "DS_EMAIL,DS_UF,DS_FONE,ID_SITUACAO,DT_SITUACAO )")))
      << insercoes[0].toStdString();
  const DataPacket p = db.engine().query(
      QStringLiteral("SELECT NM_EMPRESA, FL_ACESSO_INICIAL, SN_ACESSO, DT_ACESSO_VALIDADE, DT_SITUACAO FROM "
                     "VAZORO.TBEMPRESA_DESENVOLVEDORA WHERE CD_TCR='%1'")
          .arg(tcr));
  ASSERT_EQ(p.rows.size(), 1);
  // The apostrophe in the name comes back intact from the database.
  EXPECT_EQ(p.rows[0][0].toString(), QStringLiteral("D'ARC SOFTWARE LTDA"));
  // Positions 1 to 3 of the SELECT are FL_ACESSO_INICIAL, SN_ACESSO and DT_ACESSO_VALIDADE, which
  // the insert left null.
  for (int i = 1; i <= 3; ++i)
    EXPECT_TRUE(p.rows[0][i].isNull()) << i;
  EXPECT_EQ(p.rows[0][4].toDateTime().date(), QDate(2030, 1, 1)); // a future date is accepted
  // After the save the dataset is back in Browse and the list holds the new TCR.
  EXPECT_EQ(ds()->State(), DataSetState::Browse);
  EXPECT_TRUE(Localiza(ds(), "CD_TCR", tcr));
}

TEST_F(DesenvolvedorasTest, AlteracaoChaveadaPeloCNPJLidoSemColunasDeAcesso) {
  abre();
  ASSERT_TRUE(Localiza(ds(), "CD_TCR", QStringLiteral("000026")));
  // Typing into a field of a browsed record puts the dataset into Edit; the CNPJ stays locked
  // there too.
  digita("DS_BAIRRO", QStringLiteral("ASA SUL"));
  EXPECT_EQ(ds()->State(), DataSetState::Edit);
  EXPECT_TRUE(ed("CD_CNPJ")->isReadOnly());
  dialogs.yes();
  form->btConfirmarDados->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Dados atualizados com sucesso!"));
  const QStringList alteracoes = Sentencas(QStringLiteral("UPDATE"));
  ASSERT_EQ(alteracoes.size(), 1);
  const QString u = alteracoes[0];
  // The column list starts 5 characters after " SET "; for "UPDATE T SET A=1,B=2 WHERE X", " SET "
  // is at index 8, so set is 13, the index of "A".
  const int set = u.indexOf(QStringLiteral(" SET ")) + 5;
  QStringList colunas;
  // A comma inside a quoted value, such as an address, leaves a fragment with no '=' that is
  // dropped, so only column names are collected.
  for (const QString &par : u.mid(set, u.indexOf(QStringLiteral(" WHERE ")) - set).split(u','))
    if (par.contains(u'='))
      colunas << par.left(par.indexOf(u'='));
  // The SET list names these columns in this order: the CNPJ is written back, but neither the TCR
  // nor any access column is.
  EXPECT_EQ(colunas, QString::fromLatin1("NM_EMPRESA CD_CNPJ DS_ENDERECO DS_BAIRRO DS_CIDADE CD_CEP DS_EMAIL DS_UF "
                                         "DS_FONE ID_SITUACAO DT_SITUACAO")
                         .split(u' '));
  // The update is keyed by the CNPJ the record was read with, not by the TCR.
  EXPECT_TRUE(u.endsWith(QStringLiteral(" WHERE CD_CNPJ='67890123000116'"))) << u.toStdString();
  EXPECT_EQ(Valor(QStringLiteral("SELECT DS_BAIRRO FROM VAZORO.TBEMPRESA_DESENVOLVEDORA WHERE CD_TCR='000026'")),
            QStringLiteral("ASA SUL"));
  // Every recorded statement other than a SELECT is scanned, so no write of any kind names an
  // access column.
  for (const QString &s : rec->statements)
    for (const char *c : {"SN_ACESSO", "FL_ACESSO_INICIAL", "DT_ACESSO_VALIDADE"})
      if (!s.startsWith(QStringLiteral("SELECT"))) {
        EXPECT_FALSE(s.contains(QString::fromLatin1(c))) << s.toStdString();
      }
}

TEST_F(DesenvolvedorasTest, EmpresaExcluidaNoMeioTempoFalhaEContinuaEmEdicao) {
  abre();
  ASSERT_TRUE(Localiza(ds(), "CD_TCR", QStringLiteral("000026")));
  digita("DS_FONE", QStringLiteral("(61) 0000-0000"));
  // The row is deleted straight through the engine, behind the form, so the update that follows
  // matches no row.
  db.engine().execute(QStringLiteral("DELETE FROM VAZORO.TBEMPRESA_DESENVOLVEDORA WHERE CD_TCR='000026'"));
  dialogs.yes();
  form->btConfirmarDados->click();
  // The failed save shows the fixture's write-failure text, leaves the dataset in Edit and keeps
  // the typed phone.
  EXPECT_EQ(dialogs.lastText(), FalhaDeGravacao());
  EXPECT_EQ(ds()->State(), DataSetState::Edit);
  EXPECT_EQ(ed("DS_FONE")->text(), QStringLiteral("(61) 0000-0000"));
}

TEST_F(DesenvolvedorasTest, ListaSemSenhaComEstadoDeAcessoColorido) {
  // The flag is set before abre so that the opened list reads it.
  db.engine().execute(
      QStringLiteral("UPDATE VAZORO.TBEMPRESA_DESENVOLVEDORA SET FL_ACESSO_INICIAL='S' WHERE CD_TCR='000026'"));
  abre();
  // The list's statement does not select the password column at all.
  EXPECT_EQ(ds()->FindField(QStringLiteral("SN_ACESSO")), nullptr);
  auto *modelo = qobject_cast<DataSetModel *>(form->DBGrid1->model());
  const int acesso = modelo->columnOf(QStringLiteral("FL_ACESSO_INICIAL"));
  ASSERT_TRUE(Localiza(ds(), "CD_TCR", QStringLiteral("000026")));
  // RecNo counts from 1 and model rows from 0, so record 2 is at row 1.
  const int linha = ds()->RecNo() - 1;
  // A flag of 'S' is shown as "Gerada" on a light blue background.
  EXPECT_EQ(modelo->data(modelo->index(linha, acesso)).toString(), QStringLiteral("Gerada"));
  EXPECT_EQ(modelo->data(modelo->index(linha, acesso), Qt::BackgroundRole).value<QColor>(), CorAzulClaro);
  // The find box, before any sort, goes by the name.
  form->edLocaliza->setText(QStringLiteral("PON"));
  // setText does not emit textEdited, which Qt sends only for user edits, so it is emitted by
  // hand; "PON" finds PONTO CERTO INFORMÁTICA LTDA, TCR 000026.
  emit form->edLocaliza->textEdited(form->edLocaliza->text());
  EXPECT_EQ(ds()->FieldByName(QStringLiteral("CD_TCR"))->AsString(), QStringLiteral("000026"));
}

// --- the detailed query ---------------------------------------------------------------------

class ConsultaDesenvolvedoraTest : public ConsultaDetalhadaTest<TfConsultaDesenvolvedoraDetalhada> {
 protected:
  // The extra company is inserted after the base set-up and before the form opens, so every search
  // here can find it.
  void SetUp() override {
    CadastroTest::SetUp();
    // A company without programs, whose name has an apostrophe.
    db.engine().execute(
        QStringLiteral("INSERT INTO VAZORO.TBEMPRESA_DESENVOLVEDORA (CD_TCR, NM_EMPRESA, CD_CNPJ, DS_ENDERECO, "
                       "DS_BAIRRO, DS_CIDADE, CD_CEP, DS_EMAIL, DS_UF, ID_SITUACAO) VALUES ('000051', 'D''ARC "
                       "SOFTWARE LTDA', '40234567000147', 'RUA B, 2', 'CENTRO', 'VILA NOVA', '70010012', "
                       "'c@darc.example', 'QZ', 1)"));
    abre();
  }
  // Returns the recorded statement that reads the company table under alias ED; the cases check
  // how its WHERE ends.
  QString sqlDaEmpresa() const { return sqlQueLe("FROM VAZORO.TBEMPRESA_DESENVOLVEDORA ED"); }
};

// Each text is refused before or after the search; either way exactly one message is shown and the
// tabs stay hidden.
TEST_F(ConsultaDesenvolvedoraTest, TextosRecusadosOuNaoEncontrados) {
  const struct {
    const char *texto, *mensagem;
  } casos[] = {
      {"   ", "Informe uma IE, CNPJ ou parte do nome da empresa desenvolvedora de PAF"},
      {"123", "Valor deve corresponder a uma IE ou CNPJ!"},
      {"56789012000101", "CNPJ inválido!"},
      {"1002003004643", "Inscrição Estadual inválida!"},
      // A valid IE passes and is then a name part: nothing has it.
      {"1002003004642", "Dados não encontrados para o parâmetro 1002003004642"},
      // Names are compared as typed.
      {"softcaixa", "Dados não encontrados para o parâmetro softcaixa"},
  };
  for (const auto &c : casos) {
    pesquisa(QString::fromLatin1(c.texto));
    EXPECT_EQ(dialogs.texts(), QStringList{QString::fromUtf8(c.mensagem)}) << c.texto;
    EXPECT_FALSE(form->PageControl1->isVisible()) << c.texto;
  }
}

TEST_F(ConsultaDesenvolvedoraTest, UmaEmpresaComSeusDadosEProgramas) {
  const struct {
    const char *texto, *condicao, *empresa;
    int programas;
  } casos[] = {
      {"56789012000100", " WHERE ED.CD_CNPJ='56789012000100'", "SOFTCAIXA SISTEMAS LTDA", 1},
      // Fourteen characters that are not digits are a name part.
      {"INFORMÁTICA LT", " WHERE ED.NM_EMPRESA LIKE '%INFORMÁTICA LT%'", "PONTO CERTO INFORMÁTICA LTDA", 1},
      {"D'ARC", " WHERE ED.NM_EMPRESA LIKE '%D''ARC%'", "D'ARC SOFTWARE LTDA", 0},
  };
  for (const auto &c : casos) {
    pesquisa(QString::fromUtf8(c.texto));
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.lastText().toStdString();
    // A valid 14-digit CNPJ is matched by equality, other text by LIKE on the name, with the
    // apostrophe doubled in the literal.
    EXPECT_TRUE(sqlDaEmpresa().endsWith(QString::fromUtf8(c.condicao))) << sqlDaEmpresa().toStdString();
    EXPECT_EQ(form->stInterventora->text(), QString::fromUtf8(c.empresa));
    EXPECT_TRUE(form->PageControl1->isVisible());
    // The program count is checked both in the dataset and in the rows of the grid it feeds; the
    // company added in SetUp has none.
    EXPECT_EQ(dm->cdsTempo2->RecordCount(), c.programas) << c.texto;
    EXPECT_EQ(form->DBGrid1->model()->rowCount(), c.programas);
  }
  // The text of the last one: the column's name with dots to 30, ": ", the value.
  const QStringList linhas = form->RichEdit1->toPlainText().split(u'\n');
  // There is one line per field of cdsTempo1, with no trailing empty line.
  ASSERT_EQ(linhas.size(), dm->cdsTempo1->FieldCount());
  // "CD_TCR" is 6 characters, so 24 dots bring it to 30 before ": ".
  EXPECT_EQ(linhas[0], QStringLiteral("CD_TCR........................: 000051"));
  EXPECT_EQ(linhas[1], QStringLiteral("NM_EMPRESA....................: D'ARC SOFTWARE LTDA"));
  for (const QString &l : linhas)
    EXPECT_EQ(l.indexOf(QStringLiteral(": ")), 30) << l.toStdString();
}

TEST_F(ConsultaDesenvolvedoraTest, VariasEmpresasViramItensEOEscolhidoEhBuscadoPeloTCR) {
  // "LTDA" matches all three companies, so the form fills the combo with them instead of showing
  // one.
  pesquisa(QStringLiteral("LTDA"));
  EXPECT_EQ(dialogs.texts(),
            QStringList{QStringLiteral("Mais de uma empresa desenvolvedora foi encontrada!\n\nSelecione "
                                       "a empresa desejada na caixa de seleção acima.")});
  QStringList itens;
  for (int i = 0; i < form->cbParametrosConsulta->count(); ++i)
    itens << form->cbParametrosConsulta->itemText(i);
  // Sorted because only the set of items is checked, not their order; each item reads "TCR -
  // name".
  itens.sort();
  EXPECT_EQ(itens, (QStringList{QStringLiteral("000018 - SOFTCAIXA SISTEMAS LTDA"),
                                QStringLiteral("000026 - PONTO CERTO INFORMÁTICA LTDA"),
                                QStringLiteral("000051 - D'ARC SOFTWARE LTDA")}));
  // No item is selected, and the combo still shows the typed text.
  EXPECT_EQ(form->cbParametrosConsulta->currentIndex(), -1);
  EXPECT_EQ(form->cbParametrosConsulta->currentText(), QStringLiteral("LTDA"));
  EXPECT_FALSE(form->PageControl1->isVisible());

  // Shown dialogs and recorded statements are cleared so the follow-up search is checked on its
  // own.
  dialogs.clearShown();
  rec->statements.clear();
  const int ponto = form->cbParametrosConsulta->findText(QStringLiteral("000026 - PONTO CERTO INFORMÁTICA LTDA"));
  form->cbParametrosConsulta->setCurrentIndex(ponto);
  emit form->cbParametrosConsulta->activated(ponto);
  form->btProsseguir->click();
  EXPECT_TRUE(dialogs.texts().isEmpty());
  // The chosen item is searched by its TCR, not by its name.
  EXPECT_TRUE(sqlDaEmpresa().endsWith(QStringLiteral(" WHERE ED.CD_TCR='000026'")));
  EXPECT_EQ(form->stInterventora->text(), QStringLiteral("PONTO CERTO INFORMÁTICA LTDA"));
  EXPECT_EQ(dm->cdsTempo2->RecordCount(), 1);
}

TEST_F(ConsultaDesenvolvedoraTest, CaixaAltaConverteOTextoDigitado) {
  pesquisa(QStringLiteral("softcaixa"));
  // The upper-cased text is then found, whereas the lower-case search above found nothing.
  form->btCaixaAlta->click();
  EXPECT_EQ(form->cbParametrosConsulta->currentText(), QStringLiteral("SOFTCAIXA"));
  dialogs.clearShown();
  form->btProsseguir->click();
  EXPECT_TRUE(dialogs.texts().isEmpty());
  EXPECT_EQ(form->stInterventora->text(), QStringLiteral("SOFTCAIXA SISTEMAS LTDA"));
}

// --- the demo rows ----------------------------------------------------------------------------

TEST(DemoDesenvolvedoras, LinhasValidasEmCadaSituacaoEEstado) {
  // A fresh database, so only the three demo files' rows are counted.
  TestDb db;
  // Each file is one statement, as the demo script sends it; the programs
  // name versions that exist, so the foreign key lets them in.
  for (const char *arquivo :
       {"981_demo_versoes_er.sql", "982_demo_desenvolvedoras.sql", "983_demo_programas_paf.sql"}) {
    QFile f(sourcePath(QStringLiteral("appserver/demo/") + QString::fromLatin1(arquivo)));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << arquivo;
    QStringList linhas;
    // Only lines starting with "--" at column 0 are dropped.
    for (const QString &l : QString::fromUtf8(f.readAll()).split(u'\n'))
      if (!l.startsWith(QStringLiteral("--")))
        linhas << l;
    // The file is sent as one statement after trimming and removing its final character.
    QString sql = linhas.join(u'\n').trimmed();
    sql.chop(1); // the final ";"
    ASSERT_NO_THROW(db.engine().execute(sql)) << arquivo;
  }
  const DataPacket p = db.engine().query(QStringLiteral(
      "SELECT D.CD_TCR, D.CD_CNPJ, D.ID_SITUACAO, D.FL_ACESSO_INICIAL, D.NM_EMPRESA, (SELECT COUNT(*) FROM "
      "VAZORO.TBPAF_ECF P WHERE P.CD_TCR_EMP_DES = D.CD_TCR) FROM VAZORO.TBEMPRESA_DESENVOLVEDORA D"));
  QSet<int> situacoes;
  QSet<QString> acessos;
  int semProgramas = 0, maxProgramas = 0;
  bool apostrofo = false;
  for (const auto &r : p.rows) {
    const QString tcr = r[0].toString();
    // The first five digits as a number give the sequence, and the last character must be its
    // check digit: "000035" gives "00003", then 3, whose digit must be "5".
    EXPECT_EQ(DigitoVerificadorDoCodigo(QString::number(tcr.left(5).toInt())), tcr.right(1)) << tcr.toStdString();
    // Trimmed before the check, so padding in the stored value does not count.
    EXPECT_TRUE(ValidaCNPJ(r[1].toString().trimmed())) << r[1].toString().toStdString();
    situacoes << r[2].toInt();
    acessos << r[3].toString();
    apostrofo = apostrofo || r[4].toString().contains(u'\'');
    // The bool adds 1 for each company with no programs.
    semProgramas += r[5].toInt() == 0;
    maxProgramas = qMax(maxProgramas, r[5].toInt());
  }
  EXPECT_EQ(situacoes, (QSet<int>{1, 2, 4, 5, 6}));
  EXPECT_EQ(acessos, (QSet<QString>{QStringLiteral("X"), QStringLiteral("S"), QStringLiteral("N")}));
  EXPECT_TRUE(apostrofo);
  EXPECT_GE(semProgramas, 1);
  EXPECT_GE(maxProgramas, 5);
  // Versions released and not, and the README's CNPJ free and valid.
  EXPECT_EQ(
      db.engine().query(QStringLiteral("SELECT DISTINCT FL_LIBERADA FROM VAZORO.TBVOKVERSAO_ERPAFECF")).rows.size(), 2);
  EXPECT_TRUE(ValidaCNPJ(QStringLiteral("39876543000102")));
  EXPECT_TRUE(db.engine()
                  .query(QStringLiteral("SELECT 1 FROM VAZORO.TBEMPRESA_DESENVOLVEDORA WHERE CD_CNPJ='39876543000102'"))
                  .rows.isEmpty());
}

} // namespace
