// The intervention company register through its widgets, and the registries'
// save it runs: the proposed code, the one problem box, the question, the
// statements as they reach the server and the outcome texts.
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uLoginState.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DataBinder.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/StatusLine.h"
#include "registries/uCadastroEmpresasInterventoras.h"
#include "registries/uGravacaoDeRegistro.h"
#include "support/AmbienteDeFormulario.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTableView>

#include <gtest/gtest.h>
#include <memory>

namespace {

// Every test here runs as a user of department KOVAN, set after the base setup; the form is
// destroyed before the base teardown.
class InterventorasTest : public AmbienteDeFormulario {
 protected:
  void SetUp() override {
    AmbienteDeFormulario::SetUp();
    UsuarioLogado.Departamento = QStringLiteral("KOVAN");
  }
  void TearDown() override {
    form.reset();
    AmbienteDeFormulario::TearDown();
  }
  void abre() {
    form = std::make_unique<TfCadastroEmpresasInterventoras>();
    form->show();
  }
  // Finds an edit by its field name in the form's Edits.
  QLineEdit *ed(const char *campo) { return form->Edits.value(QString::fromLatin1(campo)); }
  // Types into an edit as a person does: the dataset goes into edit state.
  void digita(const char *campo, const QString &texto) {
    QLineEdit *e = ed(campo);
    // The edit's text is replaced entirely, so any value already in it is lost first.
    e->setFocus();
    e->selectAll();
    e->del();
    e->insert(texto);
    // Both signals are emitted by hand, because no keyboard entry or focus change happens here.
    emit e->textEdited(e->text());
    emit e->editingFinished();
  }
  void escolheSituacao(int indice) {
    // activated is emitted by hand, because setCurrentIndex does not send it.
    form->cbSituacao->setCurrentIndex(indice);
    emit form->cbSituacao->activated(indice);
  }
  // Scans from First and leaves the cursor on the matching row. When nothing matches it returns
  // false with the cursor at Eof.
  bool localiza(const QString &tcr) {
    ClientDataSet *ds = dm->cdsInterventoras;
    for (ds->First(); !ds->Eof(); ds->Next())
      if (ds->FieldByName(QStringLiteral("CD_TCR"))->AsString() == tcr)
        return true;
    return false;
  }
  // Keeps only the INSERT and UPDATE statements sent to the server, so reads never count as
  // writes.
  QStringList escritas() const {
    QStringList r;
    for (const QString &s : rec->statements)
      if (s.startsWith(QStringLiteral("INSERT")) || s.startsWith(QStringLiteral("UPDATE")))
        r << s;
    return r;
  }

  ScriptedDialogs dialogs;
  std::unique_ptr<TfCadastroEmpresasInterventoras> form;
};

TEST_F(InterventorasTest, NovoPropoeOProximoTCRSomenteLeitura) {
  // The three tables are emptied in this order, so the proposed code is computed from a table this
  // test controls.
  for (const char *t : {"TBMARCA_ECF_CREDENCIADA", "TBTECNICO_INTERVENTOR", "TBEMPRESA_INTERVENTORA"})
    db.engine().execute(QStringLiteral("DELETE FROM VAZORO.") + QString::fromLatin1(t));
  // Rows are not deleted between cases, so they pile up. Empty table: "000018". After 123450:
  // "123461". After 999999 is added: still "123461", so that row does not raise the proposal.
  const struct {
    const char *tcr; // a company added before, or ""
    const char *esperado;
  } casos[] = {{"", "000018"}, {"123450", "123461"}, {"999999", "123461"}};
  for (const auto &c : casos) {
    // An empty tcr adds no row.
    if (*c.tcr)
      db.engine().execute(
          QStringLiteral("INSERT INTO VAZORO.TBEMPRESA_INTERVENTORA (CD_TCR, NM_EMPRESA_INTERVENTORA, CD_CNPJ, CD_IE, "
                         "DS_ENDERECO, DS_BAIRRO, DS_MUNICIPIO, CD_CEP, CD_UF, DS_FONE, DS_EMAIL, NM_RESPONSAVEL) "
                         "VALUES ('%1', 'X', '11222333000181', '1002003004154', 'X', 'X', 'X', '70000000', 'QZ', 'X', "
                         "'X', 'X')")
              .arg(QString::fromLatin1(c.tcr)));
    abre();
    // The code cannot be typed into, either before btNovo or after it fills in the proposal.
    EXPECT_TRUE(ed("CD_TCR")->isReadOnly());
    form->btNovo->click();
    EXPECT_EQ(ed("CD_TCR")->text(), QString::fromLatin1(c.esperado)) << c.tcr;
    EXPECT_TRUE(ed("CD_TCR")->isReadOnly());
    EXPECT_FALSE(ed("CD_IE")->isReadOnly());
    EXPECT_FALSE(form->btNovo->isEnabled());
    EXPECT_TRUE(form->btConfirmarDados->isEnabled());
    // While a record is being added, btNovo and btTabelasDependentes are off and only confirm is
    // on.
    EXPECT_FALSE(form->btTabelasDependentes->isEnabled());
    form->btCancelar->click();
    EXPECT_TRUE(form->btNovo->isEnabled());
    // The form is rebuilt for each case, so the next abre reads the rows inserted since.
    form.reset();
  }
}

TEST_F(InterventorasTest, TudoErradoNumaSoCaixaNaOrdem) {
  abre();
  form->btNovo->click();
  digita("NM_EMPRESA_INTERVENTORA", QStringLiteral("   "));
  digita("CD_IE", QStringLiteral("12a"));
  digita("CD_CNPJ", QStringLiteral("11222333000180"));
  digita("CD_UF", QStringLiteral("XX"));
  form->btConfirmarDados->click();
  ClientDataSet *ds = dm->cdsInterventoras;
  QString esperado = QStringLiteral("Favor corrigir ou preencher os campos abaixo: \n\n");
  // Empty required fields are listed first, by their DisplayName and in this order. The specific
  // messages for IE, CNPJ, UF and the situation follow.
  for (const char *c : {"NM_EMPRESA_INTERVENTORA", "DS_ENDERECO", "DS_BAIRRO", "DS_MUNICIPIO", "CD_CEP", "DS_FONE",
                        "DS_EMAIL", "NM_RESPONSAVEL"})
    esperado += ds->FieldByName(QString::fromLatin1(c))->DisplayName() + u'\n';
  esperado += QStringLiteral("IE deve conter somente dígitos1\nCNPJ inválido!\nUF inválida!\n<Situação> não "
                             "informada!\nData da <Situação> não informada!\n");
  // Every problem arrives in one dialog, not one dialog each.
  ASSERT_EQ(dialogs.texts().size(), 1);
  EXPECT_EQ(dialogs.lastText(), esperado);
  // The labels are the readable ones, not the column names.
  EXPECT_FALSE(esperado.contains(QStringLiteral("NM_RESPONSAVEL")));
  EXPECT_EQ(ds->State(), DataSetState::Insert);
  // The record stays in Insert and nothing is written.
  EXPECT_TRUE(escritas().isEmpty());

  // A second confirm checks the IE again; for this value the box reports the IE as invalid rather
  // than as non-digits.
  digita("CD_IE", QStringLiteral("::::"));
  form->btConfirmarDados->click();
  EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("\nInscrição estadual inválida!\n")));
}

TEST_F(InterventorasTest, InclusaoComDataFuturaENomeComApostrofo) {
  abre();
  form->btNovo->click();
  // The proposed code is kept so the saved row can be found afterwards.
  const QString tcr = ed("CD_TCR")->text();
  digita("NM_EMPRESA_INTERVENTORA", QStringLiteral("D'ÁVILA & FILHOS LTDA"));
  digita("CD_CNPJ", QStringLiteral("29999999000106"));
  digita("CD_IE", QStringLiteral("2003999999920"));
  for (const char *c : {"DS_ENDERECO", "DS_BAIRRO", "DS_MUNICIPIO", "DS_FONE", "DS_EMAIL", "NM_RESPONSAVEL"})
    digita(c, QStringLiteral("X"));
  digita("CD_CEP", QStringLiteral("70000000"));
  digita("CD_UF", QStringLiteral("QZ"));
  // A situation date in the future does not stop the save.
  digita("DT_SITUACAO", QStringLiteral("01/01/2030"));
  escolheSituacao(0);
  // No keeps everything as typed.
  dialogs.no(QStringLiteral("Confirma os dados cadastrais desta empresa interventora?"));
  form->btConfirmarDados->click();
  EXPECT_EQ(dm->cdsInterventoras->State(), DataSetState::Insert);
  EXPECT_EQ(ed("NM_EMPRESA_INTERVENTORA")->text(), QStringLiteral("D'ÁVILA & FILHOS LTDA"));
  EXPECT_TRUE(escritas().isEmpty());

  dialogs.yes(QStringLiteral("Confirma os dados cadastrais desta empresa interventora?"));
  form->btConfirmarDados->click();
  // Success is shown on the status line, not in a dialog.
  EXPECT_EQ(form->stMensagens->text(), QStringLiteral("Dados gravados com sucesso!"));
  ASSERT_EQ(escritas().size(), 1);
  const QString insert = escritas()[0];
  EXPECT_TRUE(insert.startsWith(QStringLiteral("INSERT INTO VAZORO.TBEMPRESA_INTERVENTORA (FL_ACESSO_INICIAL,")))
      << insert.toStdString();
  // The INSERT starts with FL_ACESSO_INICIAL and leaves out any column named SITUACAO exactly.
  EXPECT_FALSE(insert.contains(QStringLiteral(",SITUACAO,"))) << insert.toStdString();
  const DataPacket p = db.engine().query(
      QStringLiteral("SELECT NM_EMPRESA_INTERVENTORA, SN_ACESSO, FL_ACESSO_INICIAL, DT_ACESSO_VALIDADE, "
                     "FL_BLOQUEIO_USR, ID_SITUACAO FROM VAZORO.TBEMPRESA_INTERVENTORA WHERE CD_TCR='%1'")
          .arg(tcr));
  ASSERT_EQ(p.rows.size(), 1);
  EXPECT_EQ(p.rows[0][0].toString(), QStringLiteral("D'ÁVILA & FILHOS LTDA"));
  // Columns 1 to 4 (SN_ACESSO, FL_ACESSO_INICIAL, DT_ACESSO_VALIDADE, FL_BLOQUEIO_USR) stay null
  // on insert.
  for (int i = 1; i <= 4; ++i)
    EXPECT_TRUE(p.rows[0][i].isNull()) << i;
  // Combo index 0 was chosen and ID_SITUACAO 1 is stored.
  EXPECT_EQ(p.rows[0][5].toInt(), 1);
  EXPECT_EQ(dm->cdsInterventoras->State(), DataSetState::Browse);
}

TEST_F(InterventorasTest, NovaEmpresaComIEOuCNPJDeOutraEhRecusadaAntesDoInsert) {
  // ASSISTEC: IE 1002003004154, CNPJ 11222333000181.
  const struct {
    // Each case copies the IE, the CNPJ or both from the existing company and gives the lines
    // expected in the box.
    const char *ie, *cnpj;
    const char *linhas;
  } casos[] = {
      {"1002003004154", "11222333000181",
       "IE já cadastrada para outra empresa interventora!\nCNPJ já cadastrado para outra empresa interventora!\n"},
      {"1002003004154", "29999999000106", "IE já cadastrada para outra empresa interventora!\n"},
      {"2003999999920", "11222333000181", "CNPJ já cadastrado para outra empresa interventora!\n"},
  };
  abre();
  for (const auto &c : casos) {
    SCOPED_TRACE(c.linhas);
    // Clearing the shown dialogs lets the size check count only this case's dialogs.
    dialogs.clearShown();
    form->btNovo->click();
    digita("NM_EMPRESA_INTERVENTORA", QStringLiteral("OUTRA ASSISTEC LTDA"));
    digita("CD_IE", QString::fromLatin1(c.ie));
    digita("CD_CNPJ", QString::fromLatin1(c.cnpj));
    for (const char *campo : {"DS_ENDERECO", "DS_BAIRRO", "DS_MUNICIPIO", "DS_FONE", "DS_EMAIL", "NM_RESPONSAVEL"})
      digita(campo, QStringLiteral("X"));
    digita("CD_CEP", QStringLiteral("70000000"));
    digita("CD_UF", QStringLiteral("QZ"));
    digita("DT_SITUACAO", QStringLiteral("01/01/2020"));
    escolheSituacao(0);
    form->btConfirmarDados->click();
    // A single dialog means the duplicates are refused before the confirmation question is asked.
    ASSERT_EQ(dialogs.texts().size(), 1) << dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Favor corrigir ou preencher os campos abaixo: \n\n") +
                                      QString::fromUtf8(c.linhas));
    EXPECT_TRUE(escritas().isEmpty());
    EXPECT_EQ(dm->cdsInterventoras->State(), DataSetState::Insert);
    form->btCancelar->click();
  }
  const DataPacket p = db.engine().query(
      QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBEMPRESA_INTERVENTORA WHERE CD_IE='1002003004154'"));
  // After all three cases, the existing IE still belongs to exactly one row.
  EXPECT_EQ(p.rows[0][0].toInt(), 1);
}

TEST_F(InterventorasTest, DataSituacaoGuardaAMascaraDepoisDeGravar) {
  abre();
  QLineEdit *data = ed("DT_SITUACAO");
  // The mask the form opened with is the reference for every later save.
  const QString mascara = data->inputMask();
  EXPECT_FALSE(mascara.isEmpty());
  ASSERT_TRUE(localiza(QStringLiteral("000026")));
  for (const char *dia : {"02/03/2021", "04/05/2022"}) {
    SCOPED_TRACE(dia);
    digita("DT_SITUACAO", QString::fromLatin1(dia));
    dialogs.yes();
    form->btConfirmarDados->click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Dados atualizados com sucesso!"));
    ASSERT_TRUE(localiza(QStringLiteral("000026")));
    // After the save the cursor is moved back to the row and the widgets are reloaded from it.
    form->Binder->refresh();
    // One mask, the one the form opened with: a date alone fits it.
    EXPECT_EQ(data->inputMask(), mascara);
    EXPECT_EQ(data->text(), QString::fromLatin1(dia));
  }
}

TEST_F(InterventorasTest, AlteracaoComAsDozeColunasEAChaveLida) {
  abre();
  ASSERT_TRUE(localiza(QStringLiteral("000026")));
  digita("DS_BAIRRO", QStringLiteral("NOVO BAIRRO"));
  EXPECT_EQ(dm->cdsInterventoras->State(), DataSetState::Edit);
  // On an existing row, IE and CNPJ cannot be typed into.
  EXPECT_TRUE(ed("CD_IE")->isReadOnly());
  EXPECT_TRUE(ed("CD_CNPJ")->isReadOnly());
  dialogs.yes();
  form->btConfirmarDados->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Dados atualizados com sucesso!"));
  ASSERT_EQ(escritas().size(), 1);
  const QString u = escritas()[0];
  QStringList colunas;
  // Takes the text between " SET " and " WHERE "; the 5 is the length of " SET ". Splitting on
  // commas and keeping what comes before each '=' gives the column names, so "A='x',B=null" gives
  // A, B.
  const QString set = u.mid(u.indexOf(QStringLiteral(" SET ")) + 5,
                            u.indexOf(QStringLiteral(" WHERE ")) - u.indexOf(QStringLiteral(" SET ")) - 5);
  for (const QString &par : set.split(u','))
    if (par.contains(u'='))
      colunas << par.left(par.indexOf(u'='));
  // Exactly these twelve columns, in this order: CD_IE, CD_TCR and the access columns are never
  // set.
  EXPECT_EQ(colunas, QString::fromLatin1("NM_EMPRESA_INTERVENTORA CD_CNPJ DS_ENDERECO DS_BAIRRO DS_MUNICIPIO CD_CEP "
                                         "CD_UF DS_FONE DS_EMAIL NM_RESPONSAVEL ID_SITUACAO DT_SITUACAO")
                         .split(u' '));
  // The WHERE clause uses the IE and TCR read with the row.
  EXPECT_TRUE(u.endsWith(QStringLiteral(" WHERE CD_IE='1002003004235' AND CD_TCR='000026'"))) << u.toStdString();
  const DataPacket p =
      db.engine().query(QStringLiteral("SELECT DS_BAIRRO FROM VAZORO.TBEMPRESA_INTERVENTORA WHERE CD_TCR='000026'"));
  EXPECT_EQ(p.rows[0][0].toString(), QStringLiteral("NOVO BAIRRO"));
}

TEST_F(InterventorasTest, AlteracaoDeLinhaQueSumiuNaoEhSucesso) {
  abre();
  ASSERT_TRUE(localiza(QStringLiteral("000035")));
  digita("DS_FONE", QStringLiteral("(61) 0000-0000"));
  // The technicians pointing at the company are deleted before the company itself.
  db.engine().execute(QStringLiteral("DELETE FROM VAZORO.TBTECNICO_INTERVENTOR WHERE CD_TCR_INTERVENTORA='000035'"));
  db.engine().execute(QStringLiteral("DELETE FROM VAZORO.TBEMPRESA_INTERVENTORA WHERE CD_TCR='000035'"));
  dialogs.yes();
  form->btConfirmarDados->click();
  EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("Ocorreu um erro ao tentar atualizar estes dados!\n\nTente "
                                                           "novamente. Se o problema persistir, notifique\no "
                                                           "fornecedor pelo email ")));
  // A failed update leaves the dataset in Edit, so the typed values are kept.
  EXPECT_EQ(dm->cdsInterventoras->State(), DataSetState::Edit);
}

TEST_F(InterventorasTest, SituacaoSoSeEscolheDaLista) {
  abre();
  // At least five items are needed, because the choice below uses index 2.
  ASSERT_GE(form->cbSituacao->count(), 5);
  EXPECT_EQ(form->cbSituacao->itemText(0), QStringLiteral("ATIVO"));
  ASSERT_TRUE(localiza(QStringLiteral("000035")));
  form->Binder->refresh();
  EXPECT_EQ(form->cbSituacao->currentText(), QStringLiteral("SUSPENSO"));
  // A typed key is refused with a message, and the shown situation does not change.
  QKeyEvent tecla(QEvent::KeyPress, Qt::Key_4, Qt::NoModifier, QStringLiteral("4"));
  QApplication::sendEvent(form->cbSituacao, &tecla);
  EXPECT_EQ(dialogs.lastText(),
            QStringLiteral("Informação não digitável. Selecione-a da lista disponível nesta caixa"));
  EXPECT_EQ(form->cbSituacao->currentText(), QStringLiteral("SUSPENSO"));
  escolheSituacao(2);
  // Index 2 stores ID 4, so a list position is not the stored ID.
  EXPECT_EQ(dm->cdsInterventoras->FieldByName(QStringLiteral("ID_SITUACAO"))->AsInteger(), 4);
}

TEST_F(InterventorasTest, DataImpossivelDitaEmPortugues) {
  abre();
  ASSERT_TRUE(localiza(QStringLiteral("000018")));
  // The window is activated and events are processed, so the later focus change really happens.
  form->activateWindow();
  QApplication::processEvents();
  digita("DT_SITUACAO", QStringLiteral("32/13/2020"));
  // Left for another field: said once the focus change that found it is over.
  ed("DS_BAIRRO")->setFocus(Qt::MouseFocusReason);
  QApplication::processEvents();
  const QString rotulo = dm->cdsInterventoras->FieldByName(QStringLiteral("DT_SITUACAO"))->DisplayName();
  EXPECT_EQ(dialogs.lastText(),
            QStringLiteral("Campo ") + rotulo + QStringLiteral(" não corresponde uma data válida!"));
  // The invalid date is reported once, not once per focus event.
  EXPECT_EQ(dialogs.texts().size(), 1);
}

TEST_F(InterventorasTest, SenhaNuncaEhColunaDaGrade) {
  abre();
  // SN_ACESSO stays in the dataset but is hidden, so the grid never shows it.
  EXPECT_FALSE(dm->cdsInterventoras->FieldByName(QStringLiteral("SN_ACESSO"))->Visible);
}

// The list's columns take the width of their fields, on opening and again
// when the list is read anew after a save: a CNPJ or a name is not cut.
TEST_F(InterventorasTest, ColunasDaListaNaoCortamOsValores) {
  abre();
  // For row 0, each column showing a value of at most 40 characters must be at least as wide as
  // that text drawn in the grid's font.
  const auto confere = [this](const char *quando) {
    QAbstractItemModel *m = form->DBGrid1->model();
    ASSERT_GT(m->rowCount(), 0) << quando;
    const QFontMetrics fm = form->DBGrid1->fontMetrics();
    for (int c = 0; c < m->columnCount(); ++c) {
      const QString valor = m->data(m->index(0, c)).toString();
      if (valor.size() <= 40) {
        EXPECT_GE(form->DBGrid1->columnWidth(c), fm.horizontalAdvance(valor))
            << quando << ": " << m->headerData(c, Qt::Horizontal).toString().toStdString();
      }
    }
  };
  confere("aberta");
  // Closing and reopening must set the widths again.
  dm->cdsInterventoras->Close();
  dm->cdsInterventoras->Open();
  confere("reaberta");
  // A save reads the list again and gives it its titles and masks anew.
  ASSERT_TRUE(localiza(QStringLiteral("000026")));
  digita("DS_BAIRRO", QStringLiteral("BAIRRO GRAVADO"));
  dialogs.yes();
  form->btConfirmarDados->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Dados atualizados com sucesso!"));
  confere("gravada");
}

// --- the save's lists ---------------------------------------------------------------------

TEST(GravacaoDeRegistro, ListasComparamNomesInteiros) {
  // Each case gives a name, a list of names separated by '/', and whether the name is in it.
  const struct {
    const char *nome, *lista;
    bool dentro;
  } casos[] = {
      {"SITUACAO", "CD_IE/CD_TCR/FL_ACESSO_INICIAL/SN_ACESSO/DT_ACESSO_VALIDADE/FL_BLOQUEIO_USR/SITUACAO", true},
      {"ID_SITUACAO", "CD_IE/CD_TCR/FL_ACESSO_INICIAL/SN_ACESSO/DT_ACESSO_VALIDADE/FL_BLOQUEIO_USR/SITUACAO", false},
      {"DT_SITUACAO", "SITUACAO", false},
      {"DS_SITUACAO", "SN_ACESSO/FL_ACESSO_INICIAL/DT_ACESSO_VALIDADE/DS_SITUACAO/FL_ACESSO_INICIAL", true},
      {"CD_IE", "CD_IE_QZ", false},
      {"CD_IE_QZ", "CD_IE/CD_TCR", false},
      {"", "A//B", true},
  };
  for (const auto &c : casos)
    EXPECT_EQ(NomeNaLista(QString::fromLatin1(c.nome), QString::fromLatin1(c.lista)), c.dentro) << c.nome;
}

TEST(GravacaoDeRegistro, SentencasPorTipoDeCampo) {
  ClientDataSet ds;
  ds.FieldDefs().append(FieldDef{QStringLiteral("CD"), FieldType::String, 6});
  ds.FieldDefs().append(FieldDef{QStringLiteral("NM"), FieldType::String, 30});
  ds.FieldDefs().append(FieldDef{QStringLiteral("QT"), FieldType::Integer});
  ds.FieldDefs().append(FieldDef{QStringLiteral("VL"), FieldType::Float});
  ds.FieldDefs().append(FieldDef{QStringLiteral("DT"), FieldType::DateTime});
  ds.FieldDefs().append(FieldDef{QStringLiteral("OBS"), FieldType::String, 10});
  // The dataset is built in memory, without a server, so only the statement texts are checked.
  ds.CreateDataSet();
  ds.Append();
  ds.FieldByName(QStringLiteral("CD"))->setAsString(QStringLiteral("000018"));
  ds.FieldByName(QStringLiteral("NM"))->setAsString(QStringLiteral("O'NEIL"));
  ds.FieldByName(QStringLiteral("QT"))->setAsInteger(7);
  ds.FieldByName(QStringLiteral("VL"))->setAsFloat(1.5);
  ds.FieldByName(QStringLiteral("DT"))->setAsDateTime(QDateTime(QDate(2025, 3, 1), QTime(8, 5, 9), Qt::UTC));
  // OBS, passed as the excluded list, is left out of the INSERT. Strings are quoted with
  // apostrophes doubled, numbers are written bare, and the UTC date is written through TO_DATE as
  // dd/mm/yyyy.
  EXPECT_EQ(SqlInsercaoDoRegistro(&ds, QStringLiteral("T"), QStringLiteral("OBS")),
            QStringLiteral("INSERT INTO VAZORO.T (CD,NM,QT,VL,DT ) VALUES ( '000018','O''NEIL',7,1.5,"
                           "TO_DATE('01/03/2025 08:05:09', 'dd/mm/yyyy hh24:mi:ss') )"));
  // With CD/QT/VL/DT excluded, only NM and OBS are set; OBS was never assigned and is written as
  // null. The condition becomes the WHERE clause.
  EXPECT_EQ(SqlAtualizacaoDoRegistro(&ds, QStringLiteral("T"), QStringLiteral("CD/QT/VL/DT"),
                                     CondicaoDeChave({{QStringLiteral("CD"), QStringLiteral("000018")}})),
            QStringLiteral("UPDATE VAZORO.T SET NM='O''NEIL',OBS=null WHERE CD='000018'"));
  // With no exclusions and no condition, the explicit column list {QT} gives a SET with no WHERE
  // clause.
  EXPECT_EQ(SqlAtualizacaoDoRegistro(&ds, QStringLiteral("T"), QString(), QString(), {QStringLiteral("QT")}),
            QStringLiteral("UPDATE VAZORO.T SET QT=7"));
}

TEST(GravacaoDeRegistro, RegraDosCamposObrigatorios) {
  ClientDataSet ds;
  ds.FieldDefs().append(FieldDef{QStringLiteral("NM"), FieldType::String, 30});
  ds.FieldDefs().append(FieldDef{QStringLiteral("DT"), FieldType::DateTime});
  ds.FieldDefs().append(FieldDef{QStringLiteral("DT2"), FieldType::DateTime});
  ds.FieldDefs().append(FieldDef{QStringLiteral("LIVRE"), FieldType::DateTime});
  ds.CreateDataSet();
  for (Field *f : ds.Fields())
    f->Required = f->FieldName() != QStringLiteral("LIVRE");
  ds.FieldByName(QStringLiteral("NM"))->DisplayLabel = QStringLiteral("Nome");
  ds.FieldByName(QStringLiteral("DT"))->DisplayLabel = QStringLiteral("Data");
  ds.FieldByName(QStringLiteral("DT2"))->DisplayLabel = QStringLiteral("Outra");
  ds.Append();
  const QDate hoje(2025, 3, 14);
  ds.FieldByName(QStringLiteral("NM"))->setAsString(QStringLiteral("  "));
  ds.FieldByName(QStringLiteral("DT"))->setAsDateTime(QDateTime(QDate(2025, 3, 15), QTime(0, 0), Qt::UTC));
  ds.FieldByName(QStringLiteral("DT2"))->setAsDateTime(QDateTime(QDate(2009, 12, 31), QTime(23, 0), Qt::UTC));
  ds.FieldByName(QStringLiteral("LIVRE"))->setAsDateTime(QDateTime(QDate(2099, 1, 1), QTime(0, 0), Qt::UTC));
  // A blank name counts as empty and is listed by its label. DT, the day after hoje, is later than
  // today; DT2 falls before the minimum, which is written as dd/mm/yyyy.
  EXPECT_EQ(ProblemasDosCampos(&ds, hoje, QDate(2010, 1, 1)),
            (QStringList{QStringLiteral("Nome"), QStringLiteral("Data maior que data atual"),
                         QStringLiteral("Outra menor que data mínima de referência 01/01/2010")}));
  // Today, late in the day, is not after today; a form's own check leaves the field out.
  ds.FieldByName(QStringLiteral("DT"))->setAsDateTime(QDateTime(hoje, QTime(23, 59), Qt::UTC));
  // With NM excluded, DT on hoje at 23:59 and DT2 after the new minimum of 2000, no problems are
  // left.
  EXPECT_EQ(ProblemasDosCampos(&ds, hoje, QDate(2000, 1, 1), {QStringLiteral("NM")}), QStringList{});
}

} // namespace

namespace {

// The demo's companies: loaded as the demo script sends the file, each one
// passes the register's own checks, and every situation and access state occurs.
TEST(DemoInterventoras, CadaEmpresaPassaNasVerificacoesDoCadastro) {
  TestDb db;
  const QDir demo(sourcePath(QStringLiteral("appserver/demo")));
  // The files are sorted by name, so they run in that order.
  const QStringList arquivos =
      demo.entryList({QStringLiteral("980_demo_interventoras_*.sql")}, QDir::Files, QDir::Name);
  ASSERT_FALSE(arquivos.isEmpty());
  for (const QString &nome : arquivos) {
    QFile f(demo.filePath(nome));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList linhas;
    // Lines starting with "--" are dropped before the rest is sent as a single statement.
    for (const QString &l : QString::fromUtf8(f.readAll()).split(u'\n'))
      if (!l.startsWith(QStringLiteral("--")))
        linhas << l;
    QString sql = linhas.join(u'\n').trimmed();
    sql.chop(1); // the final ";"
    ASSERT_NO_THROW(db.engine().execute(sql)) << nome.toStdString();
  }
  const DataPacket p = db.engine().query(
      QStringLiteral("SELECT CD_TCR, CD_CNPJ, CD_IE, CD_UF, ID_SITUACAO, FL_ACESSO_INICIAL, NM_EMPRESA_INTERVENTORA "
                     "FROM VAZORO.TBEMPRESA_INTERVENTORA"));
  ASSERT_GE(p.rows.size(), 300);
  QSet<int> situacoes;
  QSet<QString> acessos;
  bool davila = false;
  for (const auto &r : p.rows) {
    const QString tcr = r[0].toString();
    // The first five digits are read as a number, which drops leading zeros, and the check digit
    // of that number must equal the last character. So for "000026" the digit of "2" is compared
    // with "6".
    EXPECT_EQ(DigitoVerificadorDoCodigo(QString::number(tcr.left(5).toInt())), tcr.right(1)) << tcr.toStdString();
    EXPECT_TRUE(ValidaCNPJ(r[1].toString().trimmed())) << r[1].toString().toStdString();
    EXPECT_TRUE(ValidaIEQZ(r[2].toString().trimmed())) << r[2].toString().toStdString();
    EXPECT_TRUE(ValidaUF(r[3].toString()));
    situacoes << r[4].toInt();
    acessos << r[5].toString();
    davila = davila || r[6].toString() == QStringLiteral("D'ÁVILA & FILHOS LTDA");
  }
  // Exactly these situation IDs and access flags must occur, no more and no fewer.
  EXPECT_EQ(situacoes, (QSet<int>{1, 2, 4, 5, 6}));
  EXPECT_EQ(acessos, (QSet<QString>{QStringLiteral("X"), QStringLiteral("S"), QStringLiteral("N")}));
  EXPECT_TRUE(davila);
  // The README's free CNPJ and IE are valid and unused.
  EXPECT_TRUE(ValidaCNPJ(QStringLiteral("29999999000106")));
  EXPECT_TRUE(ValidaIEQZ(QStringLiteral("2003999999920")));
  EXPECT_TRUE(db.engine()
                  .query(QStringLiteral("SELECT 1 FROM VAZORO.TBEMPRESA_INTERVENTORA WHERE CD_CNPJ='29999999000106' OR "
                                        "CD_IE='2003999999920'"))
                  .rows.isEmpty());
}

} // namespace
