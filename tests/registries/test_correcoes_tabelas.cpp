// The general table tool: its rules without a window, then the window through
// its widgets: table choice and key boxes, searches, corrections and their
// script, the change log and the occurrence note, deletes, the serial
// replacement, the 1000-row view and the history.
#include "cadastro_fixture.h"

#include "core/SqlQuote.h"
#include "core/uAplicativo.h"
#include "core/uControles.h"
#include "core/uFunString.h"
#include "documents/uVisualizacao.h"
#include "platform/dataset/widgets/DBNavigator.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/ui/StatusLine.h"
#include "registries/uCorrecoesEventuaisTabelasDiversas.h"
#include "registries/uVisualDados.h"
#include "platform/remote/HttpTransport.h"
#include "support/Modal.h"
#include "platform/ui/ErrorHandler.h"
#include "support/RelayLento.h"

#include <QAction>
#include <QCloseEvent>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTcpServer>
#include <QTimer>
#include <QtTest/QTest>
#include <QtTest/qtestspontaneevent.h>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>

using namespace CorrecoesEventuais;

namespace {

// --- rules -------------------------------------------------------------------------------

TEST(CorrecoesRegras, ListasDoEditor) {
  // The protected column list holds 56 entries and the editable table list 10; either count
  // changes when its list gets an entry.
  EXPECT_EQ(ColunasProtegidas().size(), 56);
  EXPECT_EQ(TabelasEditaveis().size(), 10);
  // The editable tables are kept in order, and the form's memo shows them exactly as listed, one
  // per line.
  EXPECT_TRUE(std::is_sorted(TabelasEditaveis().begin(), TabelasEditaveis().end()));
  // Protection can depend on the table: FL_FLAG_CONTROLE is protected in TBVOK_INTERVENCOES and
  // free in TBECF.
  EXPECT_TRUE(ColunaProtegida(QStringLiteral("TBVOK_INTERVENCOES"), QStringLiteral("FL_FLAG_CONTROLE")));
  EXPECT_FALSE(ColunaProtegida(QStringLiteral("TBECF"), QStringLiteral("FL_FLAG_CONTROLE")));
  // The access columns in any table.
  EXPECT_TRUE(ColunaProtegida(QStringLiteral("QUALQUER"), QStringLiteral("SN_ACESSO")));
  EXPECT_TRUE(ColunaProtegida(QStringLiteral("QUALQUER"), QStringLiteral("DT_ACESSO_VALIDADE")));
  EXPECT_FALSE(ColunaProtegida(QStringLiteral("QUALQUER"), QStringLiteral("ACESSO")));
}

// ColunasDoModelo reads the key columns back out of the WHERE template from ClausulaWhereDaTabela.
// Single-key tables leave chave2 empty. TBCONTRIBUINTE has no template, so it leaves both empty.
TEST(CorrecoesRegras, CaixasDeChaveDeCadaModelo) {
  const struct {
    const char *tabela, *chave1, *chave2;
  } casos[] = {
      {"TBMARCA_ECF", "ID_MARCA_ECF", ""},
      {"TBMARCA_ECF_CREDENCIADA", "CD_TCR_INTERVENTORA", "ID_MARCA_CREDENCIADA"},
      {"TBADMINISTRADORA", "CD_CNPJ", ""},
      {"TBVOKCANCELAMENTO_ECF_MOTIVO", "NR_ANO_AUTORIZACAO", "NR_PROCESSAMENTO"},
      {"TBVOKECF_MOTIVO_CANCELAMENTO", "CD_MOTIVO", ""},
      {"TBVOKVERSAO_ERPAFECF", "CD_VERSAO_ER", ""},
      {"TBVOK_ECF_FAB", "NR_SERIE_EQUIPAMENTO", "CD_CNPJ_USU"},
      {"TBVOK_ALT_PAF", "ID_COM_ALT_PAF", ""},
      {"TBVOK_ARQ_MF", "NR_SERIE_EQUIPAMENTO", ""},
      {"TBVOK_FABRICANTE", "CD_CNPJ", ""},
      {"TBVOK_FABRICANTE_LACRE", "CD_CNPJ", ""},
      {"TBVOK_INTERVENCOES", "ID_ATESTADO", ""},
      {"TBVOK_OCORRENCIAS", "ID_ATESTADO", ""},
      {"TBVOK_SUBST_MFD", "ID_SUBST_MFD", ""},
      {"TBVOK_USUARIOS_QAL", "CD_NIRT", ""},
      {"TBATO_HOMOLOGATORIO", "CD_ATO_HOMOLOGATORIO", ""},
      {"TBDISPENSA_ECF", "ID_DISPENSA", ""},
      {"TBECF", "NR_ANO_AUTORIZACAO", "NR_PROCESSAMENTO"},
      {"TBEMPRESA_DESENVOLVEDORA", "CD_TCR", ""},
      {"TBEMPRESA_INTERVENTORA", "CD_TCR", ""},
      {"TBHISTORICO_PAF_UAP", "NR_ANO_AUTORIZACAO", "NR_PROCESSAMENTO"},
      {"TBLAC_EXT_INTERVENTORA", "AFAL", ""},
      {"TBMODELO_PED", "CD_MODELO_PED", ""},
      {"TBPAF_ECF", "CD_MD5", ""},
      {"TBPED", "NR_ANO", "NR_PROCESSAMENTO"},
      {"TBSITUACAO", "ID_SITUACAO", ""},
      {"TBTECNICO_INTERVENTOR", "CD_CPF", ""},
      {"TBTEF", "CD_IE", ""},
      {"TBUNIDADE_ADMINISTRATIVA", "CD_UNIDADE_ADMINISTRATIVA", ""},
      {"TBCONTRIBUINTE", "", ""},
  };
  for (const auto &c : casos) {
    const ColunasDaChave k = ColunasDoModelo(ClausulaWhereDaTabela(QString::fromLatin1(c.tabela)));
    EXPECT_EQ(k.chave1, QString::fromLatin1(c.chave1)) << c.tabela;
    EXPECT_EQ(k.chave2, QString::fromLatin1(c.chave2)) << c.tabela;
  }
}

// ValorDaChave accepts or refuses a typed key and gives its SQL literal through the pointer; the
// literal is compared only for accepted texts.
TEST(CorrecoesRegras, ValoresDasChaves) {
  const struct {
    const char *texto;
    bool numerica;
    bool aceito;
    const char *sql;
  } casos[] = {
      {"000018", false, true, "'000018'"},
      {"1' OR '1'='1", false, true, "'1'' OR ''1''=''1'"},
      {" 2024 ", true, true, "2024"},
      {"1,5", true, true, "1.5"},
      {"-3", true, true, "-3"},
      {"abc", true, false, ""},
      {"1.5", true, false, ""}, // the program's decimal mark is the comma
      {"1 OR 1=1", true, false, ""},
  };
  // Text keys are quoted with apostrophes doubled, so "1' OR '1'='1" stays one literal. Numeric
  // keys are trimmed and take the comma as decimal mark, which becomes a dot (1,5 gives 1.5).
  // Letters, a dot or extra words are refused.
  for (const auto &c : casos) {
    QString sql;
    EXPECT_EQ(ValorDaChave(QString::fromUtf8(c.texto), c.numerica, &sql), c.aceito) << c.texto;
    if (c.aceito) {
      EXPECT_EQ(sql, QString::fromUtf8(c.sql)) << c.texto;
    }
  }
  // PreparaClausulaWhere fills [1] and [2] in the template. The '[2]' put in for [1] is not
  // replaced again, so inserted text isn't rescanned for markers and only B gets 7.
  EXPECT_EQ(
      PreparaClausulaWhere(QStringLiteral(" WHERE A=[1] AND B=[2] "), QStringLiteral("'[2]'"), QStringLiteral("7")),
      QStringLiteral(" WHERE A='[2]' AND B=7 "));
}

// AtribuicaoDoScript turns one change into "column=value" for the UPDATE. A nullptr expectation
// marks input that must throw ESqlValor instead of giving SQL.
TEST(CorrecoesRegras, AtribuicoesDoScript) {
  const struct {
    const char *tipo, *valor, *esperado; // nullptr: generation fails
  } casos[] = {
      {"String", "D'ÁVILA", "NM_X='D''ÁVILA'"},
      {"DateTime", "01/02/2020", "NM_X=TO_DATE('01/02/2020','dd/mm/yyyy hh24:mi:ss')"},
      {"Date", "01/02/2020", "NM_X=TO_DATE('01/02/2020','dd/mm/yyyy')"},
      {"Float", "1,5", "NM_X=1.5"},
      {"Float", "1.5", "NM_X=1.5"},
      {"Float", "-21520.42", "NM_X=-21520.42"},
      {"Float", "1.234,5", nullptr},
      {"Float", "1 OR 1=1", nullptr},
      {"Integer", "42", "NM_X=42"},
      {"Integer", "4,2", nullptr},
      {"Integer", "1;DELETE", nullptr},
      {"", "x'y", "NM_X='x''y'"},
      {"Integer", "", "NM_X=null"},
      {"String", "", "NM_X=null"},
  };
  // String and an empty type are quoted with apostrophes doubled, and DateTime gets the time mask
  // even for a date-only value. Float takes one decimal mark, comma or dot, but not both, so
  // 1.234,5 throws. Integer refuses a comma or trailing text. An empty value gives null for
  // Integer and String alike.
  for (const auto &c : casos) {
    // Alteracao holds column, type, old value (left empty here) and new value.
    const Alteracao a{QStringLiteral("NM_X"), QString::fromLatin1(c.tipo), QString(), QString::fromUtf8(c.valor)};
    if (c.esperado)
      EXPECT_EQ(AtribuicaoDoScript(a), QString::fromUtf8(c.esperado)) << c.tipo << " " << c.valor;
    else
      EXPECT_THROW(AtribuicaoDoScript(a), ESqlValor) << c.tipo << " " << c.valor;
  }
  // ScriptDeAlteracao returns the lines UPDATE, SET, one assignment per change with a comma after
  // all but the last, then the WHERE clause exactly as passed, spaces included.
  EXPECT_EQ(ScriptDeAlteracao(QStringLiteral("TBECF"),
                              {{QStringLiteral("CD_MD5"), QStringLiteral("String"), QString(), QStringLiteral("AB")},
                               {QStringLiteral("NM_VOK"), QStringLiteral("Integer"), QString(), QString()}},
                              QStringLiteral(" WHERE NR_ANO_AUTORIZACAO=2024 AND NR_PROCESSAMENTO=1 ")),
            (QStringList{QStringLiteral("UPDATE VAZORO.TBECF"), QStringLiteral("SET"), QStringLiteral("CD_MD5='AB',"),
                         QStringLiteral("NM_VOK=null"),
                         QStringLiteral(" WHERE NR_ANO_AUTORIZACAO=2024 AND NR_PROCESSAMENTO=1 ")}));
  // With no changes, no lines at all are produced, not even the UPDATE header.
  EXPECT_TRUE(ScriptDeAlteracao(QStringLiteral("TBECF"), {}, QStringLiteral(" WHERE X=1")).isEmpty());
}

// Two entries go into one log file; the first is checked byte for byte and the second by its
// header.
TEST(CorrecoesRegras, LogDeAlteracoesDuasEntradas) {
  QTemporaryDir pasta;
  // ArquivoDoLog builds the log path from the folder given, so the temporary folder keeps these
  // entries apart.
  const QString arquivo = ArquivoDoLog(pasta.path());
  EntradaDoLog e;
  e.data = QDateTime(QDate(2025, 3, 14), QTime(10, 15, 0));
  e.usuarioLogin = QStringLiteral("kovan");
  e.usuarioNome = QStringLiteral("KÁTIA OLIVEIRA");
  e.tabela = QStringLiteral("TBVOK_INTERVENCOES");
  e.formulario = QStringLiteral("fCorrecoesEventuaisTabelasDiversas");
  // Ambiente 0 is written as "Produção"; the second entry's 7 is written as "Não definido".
  e.ambiente = 0;
  e.alteracoes = {{QStringLiteral("DS_INTERV_LOCAL"), QStringLiteral("String"), QStringLiteral("ESTABELECIMENTO"),
                   QStringLiteral("OFICINA")}};
  e.script = {QStringLiteral("UPDATE VAZORO.TBVOK_INTERVENCOES"), QStringLiteral("SET"),
              QStringLiteral("DS_INTERV_LOCAL='OFICINA'"), QStringLiteral(" WHERE ID_ATESTADO=1 ")};
  // GravaEntradaNoLog appends to the file and reports success as a bool.
  ASSERT_TRUE(GravaEntradaNoLog(arquivo, e));
  // The entry holds the previous file size (0 bytes for a new file), a rule of 100 '=', six
  // labelled header lines, a rule of 100 '-', the old values indented three spaces, another rule,
  // the executed script and an empty line. Every line ends in CRLF.
  const QString primeira = QStringLiteral("Tamanho anterior do arquivo....: 0 bytes\r\n") + QString(100, u'=') +
                           QStringLiteral("\r\n"
                                          "Data da alteração..............: 14/03/2025 10:15:00\r\n"
                                          "Usuário login..................: kovan\r\n"
                                          "Usuário Nome...................: KÁTIA OLIVEIRA\r\n"
                                          "Tabela alvo....................: TBVOK_INTERVENCOES\r\n"
                                          "Formulário ativo...............: fCorrecoesEventuaisTabelasDiversas\r\n"
                                          "Ambiente.......................: Produção\r\n") +
                           QString(100, u'-') +
                           QStringLiteral("\r\n"
                                          "Valores anteriores à manutenção:\r\n"
                                          "   DS_INTERV_LOCAL = ESTABELECIMENTO\r\n") +
                           QString(100, u'-') +
                           QStringLiteral("\r\n"
                                          "Script executado:\r\n"
                                          "UPDATE VAZORO.TBVOK_INTERVENCOES\r\n"
                                          "SET\r\n"
                                          "DS_INTERV_LOCAL='OFICINA'\r\n"
                                          " WHERE ID_ATESTADO=1 \r\n"
                                          "\r\n");
  QFile f(arquivo);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray uma = f.readAll();
  f.close();
  // The file is read as UTF-8, so the accented labels must have been written in that encoding.
  EXPECT_EQ(QString::fromUtf8(uma), primeira);

  e.ambiente = 7;
  ASSERT_TRUE(GravaEntradaNoLog(arquivo, e));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString duas = QString::fromUtf8(f.readAll());
  EXPECT_TRUE(duas.startsWith(primeira));
  // The second entry starts right after the first. Its header records the first entry's size in
  // bytes, not characters, because accented letters take two bytes in UTF-8.
  const QString segunda = duas.mid(primeira.size());
  EXPECT_TRUE(segunda.startsWith(QStringLiteral("Tamanho anterior do arquivo....: ") + QString::number(uma.size()) +
                                 QStringLiteral(" bytes\r\n")))
      << segunda.left(60).toStdString();
  EXPECT_TRUE(segunda.contains(QStringLiteral("Ambiente.......................: Não definido\r\n")));
  // The labels are 33 characters wide.
  for (const QString &linha : segunda.split(QStringLiteral("\r\n")).mid(2, 6))
    EXPECT_EQ(linha.indexOf(QStringLiteral(": ")) + 2, 33) << linha.toStdString();
}

// The note starts with a newline and joins the script lines with CRLF but its own lines with LF.
// It lists old values as "column = value" without the log's indent.
TEST(CorrecoesRegras, NotaDeOcorrencia) {
  EXPECT_EQ(NotaDeOcorrencia(QDateTime(QDate(2025, 3, 14), QTime(10, 15, 0)), QStringLiteral("kovan"),
                             {QStringLiteral("UPDATE VAZORO.TBVOK_INTERVENCOES"), QStringLiteral("SET"),
                              QStringLiteral("DS_INTERV_LOCAL='OFICINA'"), QStringLiteral(" WHERE ID_ATESTADO=1 ")},
                             {{QStringLiteral("DS_INTERV_LOCAL"), QStringLiteral("String"),
                               QStringLiteral("ESTABELECIMENTO"), QStringLiteral("OFICINA")}}),
            QStringLiteral("\nManutenção realizada no registro do atestado  em 14/03/2025 10:15:00 por kovan\n"
                           "UPDATE VAZORO.TBVOK_INTERVENCOES\r\nSET\r\nDS_INTERV_LOCAL='OFICINA'\r\n WHERE "
                           "ID_ATESTADO=1 \r\n\nValores anteriores:\nDS_INTERV_LOCAL = ESTABELECIMENTO\n"));
}

// TipoDoDado maps field types to the names AtribuicaoDoScript takes: text and memo to String,
// large integers to Integer, decimals to Float. A blob gives an empty name, which
// AtribuicaoDoScript quotes like a string.
TEST(CorrecoesRegras, TipoDoDado) {
  EXPECT_EQ(TipoDoDado(FieldType::String), QStringLiteral("String"));
  EXPECT_EQ(TipoDoDado(FieldType::Memo), QStringLiteral("String"));
  EXPECT_EQ(TipoDoDado(FieldType::LargeInt), QStringLiteral("Integer"));
  EXPECT_EQ(TipoDoDado(FieldType::Decimal), QStringLiteral("Float"));
  EXPECT_EQ(TipoDoDado(FieldType::DateTime), QStringLiteral("DateTime"));
  EXPECT_EQ(TipoDoDado(FieldType::Blob), QString());
}

// --- the window ------------------------------------------------------------------------------

class CorrecoesTest : public CadastroTest {
 protected:
  // The application folder points into the temporary folder, with a trailing slash, and a user
  // name is set; both happen before the form is made.
  void SetUp() override {
    CadastroTest::SetUp();
    PastaAplicativo = pasta.path() + u'/';
    UsuarioLogado.NomeUsuario = QStringLiteral("KÁTIA OLIVEIRA");
    form = std::make_unique<TfCorrecoesEventuaisTabelasDiversas>();
    form->show();
  }
  // The form is destroyed first, so it never outlives the folder setting or the base fixture.
  void TearDown() override {
    form.reset();
    PastaAplicativo.clear();
    CadastroTest::TearDown();
  }
  // Picks a table by clicking its radio button, as a user would. On an unknown name the ASSERT
  // ends only this helper, not the test.
  void escolhe(const QString &tabela) {
    const int i = form->rgTabelas->Items().indexOf(tabela);
    ASSERT_GE(i, 0) << tabela.toStdString();
    form->rgTabelas->Button(i)->click();
  }
  // Puts the table page in front, fills both key boxes (the second is emptied when not given) and
  // clicks search.
  void pesquisa(const QString &chave1, const QString &chave2 = QString()) {
    form->PageControl1->setCurrentWidget(form->TabTabela);
    form->edChave1->setText(chave1);
    form->edChave2->setText(chave2);
    form->btPesquisar->click();
  }
  // Returns the zero-based row of cdsModificacao whose NM_COLUNA is the column, or -1; key columns
  // and absent columns both give -1.
  int linhaDaColuna(const QString &coluna) {
    ClientDataSet *d = form->cdsModificacao;
    for (int r = 0; r < d->RecordCount(); ++r)
      if (d->ValueAt(r, d->FieldByName(QStringLiteral("NM_COLUNA"))->Index()).toString() == coluna)
        return r;
    return -1;
  }
  // Gives the value the column had when read, or "<ausente>" when the column isn't in the list.
  QString original(const QString &coluna) {
    ClientDataSet *d = form->cdsModificacao;
    const int r = linhaDaColuna(coluna);
    return r < 0 ? QStringLiteral("<ausente>")
                 : d->ValueAt(r, d->FieldByName(QStringLiteral("VALOR_ORIGINAL"))->Index()).toString();
  }
  // "Alterar", the new value typed into the grid, "Gravar".
  void altera(const QString &coluna, const QString &valor) {
    // setRecNo counts from 1, hence r + 1. The navigator's edit must reach Edit state, which
    // protected columns refuse.
    const int r = linhaDaColuna(coluna);
    ASSERT_GE(r, 0) << coluna.toStdString();
    form->cdsModificacao->setRecNo(r + 1);
    form->DBNavigator1->click(DBNavigator::nbEdit);
    ASSERT_EQ(form->cdsModificacao->State(), DataSetState::Edit) << coluna.toStdString();
    // Typed into the grid's editor, which "Alterar" opened on the new value.
    QLineEdit *editor = nullptr;
    // The grid's editor is a visible QLineEdit inside its viewport; the last visible one found is
    // used.
    for (QLineEdit *e : form->DBGrid1->viewport()->findChildren<QLineEdit *>())
      if (e->isVisible())
        editor = e;
    ASSERT_NE(editor, nullptr) << coluna.toStdString();
    editor->setText(valor);
    // After posting through the navigator, NOVO_VALOR must hold exactly the typed text.
    form->DBNavigator1->click(DBNavigator::nbPost);
    ASSERT_EQ(form->cdsModificacao->FieldByName(QStringLiteral("NOVO_VALOR"))->AsString(), valor);
  }
  // The user clicks into key box 1.
  void entraNaChave1() {
    // MouseFocusReason makes the event look like a click into the box.
    QFocusEvent e(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(form->edChave1, &e);
  }
  // Putting the script page in front is what builds the script from the changes, so this both
  // builds and reads it.
  QString script() {
    form->PageControl1->setCurrentWidget(form->TabScript);
    return form->MemoScript->toPlainText();
  }
  void executa() {
    // The confirmation is answered in advance because it appears as a modal question during the
    // click.
    dialogs.yes(QStringLiteral("Confirma as modificações indicadas no script?"));
    form->btExecutarScript->click();
  }
  QString log() {
    QFile f(ArquivoDoLog(PastaAplicativo));
    // A missing log reads as an empty string.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  QString nota(int atestado) {
    // Reads the certificate's occurrence note from the server.
    return Valor(
        QStringLiteral("SELECT OBS_OCORRENCIA FROM VAZORO.TBVOK_OCORRENCIAS WHERE ID_ATESTADO=%1").arg(atestado));
  }

  QTemporaryDir pasta;
  std::unique_ptr<TfCorrecoesEventuaisTabelasDiversas> form;
};

// On open, the editable and other tables are listed, internal tables are hidden, names are sorted,
// and search stays disabled until a table is picked.
TEST_F(CorrecoesTest, ListaDeTabelasEEscolha) {
  const QStringList tabelas = form->rgTabelas->Items();
  EXPECT_TRUE(tabelas.contains(QStringLiteral("TBVOK_INTERVENCOES")));
  EXPECT_TRUE(tabelas.contains(QStringLiteral("TBECF")));
  for (const char *oculta : {"TBVOK_MONITOR", "TBSEQUENCIA"})
    EXPECT_FALSE(tabelas.contains(QString::fromLatin1(oculta))) << oculta;
  EXPECT_TRUE(std::is_sorted(tabelas.begin(), tabelas.end()));
  EXPECT_EQ(form->stMensagens->text(), QStringLiteral("Selecione uma tabela para pesquisa"));
  EXPECT_FALSE(form->btPesquisar->isEnabled());
  EXPECT_EQ(form->MemoTabelasEditaveis->toPlainText().split(u'\n'), TabelasEditaveis());

  escolhe(QStringLiteral("TBECF"));
  // Picking a table sets TabelaAtual, the first tab's title and the key captions taken from its
  // template.
  EXPECT_EQ(form->TabelaAtual, QStringLiteral("TBECF"));
  EXPECT_EQ(form->PageControl1->tabText(0), QStringLiteral("Tabela: TBECF"));
  EXPECT_EQ(form->lbChave1->text(), QStringLiteral("NR_ANO_AUTORIZACAO"));
  EXPECT_EQ(form->lbChave2->text(), QStringLiteral("NR_PROCESSAMENTO"));
  EXPECT_TRUE(form->edChave2->isVisible());
  // Maximum lengths follow the column definitions: NUMBER(4) allows 4 characters and VARCHAR2(20)
  // allows 20.
  EXPECT_EQ(form->edChave1->maxLength(), 4); // NUMBER(4)
  EXPECT_EQ(form->edChave2->maxLength(), 7);
  EXPECT_FALSE(form->btExcluir->isVisible()); // not before a search shows a row
  EXPECT_TRUE(form->btAjuda->isVisible());
  EXPECT_TRUE(form->btPesquisar->isEnabled());
  // stMensagem2 tells whether the table may be changed or only read.
  EXPECT_EQ(form->stMensagem2->text(), QStringLiteral("Tabela disponível para alteração em registro de chave única"));

  escolhe(QStringLiteral("TBVOK_ECF_FAB"));
  EXPECT_EQ(form->edChave1->maxLength(), 20); // VARCHAR2(20)
  EXPECT_EQ(form->edChave2->maxLength(), 14);

  escolhe(QStringLiteral("TBVOK_FABRICANTE"));
  EXPECT_FALSE(form->edChave2->isVisible());
  EXPECT_FALSE(form->btAjuda->isVisible());
  EXPECT_EQ(form->stMensagem2->text(), QStringLiteral("Permitido somente consulta"));

  // No template: no box, no search.
  escolhe(QStringLiteral("TBCONTRIBUINTE"));
  // Without a template a message appears and the key box hides. The choice is undone, so a search
  // then finds no table picked.
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Cláusula Where não definida!"));
  EXPECT_FALSE(form->edChave1->isVisible());
  form->btPesquisar->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Selecione uma Tabela para consulta!"));
  EXPECT_EQ(form->rgTabelas->ItemIndex(), -1);
}

// Before a search (no grid shown) each key's caption stays right over its box.
TEST_F(CorrecoesTest, RotulosDasChavesSobreSuasCaixasAntesDaPesquisa) {
  form->resize(1229, 691);
  escolhe(QStringLiteral("TBMARCA_ECF_CREDENCIADA"));
  QApplication::processEvents();
  ASSERT_FALSE(form->DBGrid1->isVisible());
  // The caption's text is drawn in the middle of its label: a label grown
  // taller puts it far above the box.
  for (const auto &[rotulo, caixa] : {std::pair{form->lbChave1, form->edChave1}, std::pair{form->lbChave2, form->edChave2}}) {
    ASSERT_TRUE(caixa->isVisible());
    EXPECT_LE(rotulo->height(), rotulo->sizeHint().height() + 4) << rotulo->text().toStdString();
    const int vao = caixa->mapTo(form.get(), QPoint()).y() - rotulo->mapTo(form.get(), QPoint(0, rotulo->height())).y();
    EXPECT_LE(vao, 12) << rotulo->text().toStdString();
  }
}

// For a two-key table, the search binds both keys and the change touches only the row they name.
TEST_F(CorrecoesTest, CredenciamentoPelasDuasChavesAlteraSoAquelaLinha) {
  escolhe(QStringLiteral("TBMARCA_ECF_CREDENCIADA"));
  EXPECT_EQ(form->lbChave1->text(), QStringLiteral("CD_TCR_INTERVENTORA"));
  EXPECT_EQ(form->lbChave2->text(), QStringLiteral("ID_MARCA_CREDENCIADA"));
  pesquisa(QStringLiteral("000018"), QStringLiteral("1"));
  // The text key is quoted and the numeric key left bare, joined by AND in the template's order.
  EXPECT_EQ(form->ClausulaWhereAtual,
            QStringLiteral(" WHERE CD_TCR_INTERVENTORA='000018' AND ID_MARCA_CREDENCIADA=1 "));
  // The keys stay out of the list; the other columns are there.
  EXPECT_EQ(linhaDaColuna(QStringLiteral("CD_TCR_INTERVENTORA")), -1);
  EXPECT_EQ(linhaDaColuna(QStringLiteral("ID_MARCA_CREDENCIADA")), -1);
  EXPECT_EQ(original(QStringLiteral("ID_MARCA_ECF")), QStringLiteral("1"));
  EXPECT_TRUE(form->DBGrid1->isVisible());
  // Back from the script page the row stays; entering the key box drops it.
  form->PageControl1->setCurrentWidget(form->TabEditaveis);
  form->PageControl1->setCurrentWidget(form->TabTabela);
  EXPECT_GT(form->cdsModificacao->RecordCount(), 0);

  altera(QStringLiteral("DT_FIM"), QStringLiteral("31/12/2024"));
  // DT_FIM is a date-time column, so its value goes through TO_DATE with the time mask.
  EXPECT_EQ(script(), QStringLiteral("UPDATE VAZORO.TBMARCA_ECF_CREDENCIADA\nSET\nDT_FIM=TO_DATE('31/12/2024','dd/mm/"
                                     "yyyy hh24:mi:ss')\n WHERE CD_TCR_INTERVENTORA='000018' AND "
                                     "ID_MARCA_CREDENCIADA=1 "));
  executa();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Script executado com sucesso!"));
  // The changed row has the new end date while one other row still has none, so the WHERE reached
  // a single row.
  EXPECT_EQ(Valor(QStringLiteral("SELECT ID_MARCA_CREDENCIADA FROM VAZORO.TBMARCA_ECF_CREDENCIADA WHERE DT_FIM = "
                                 "TO_DATE('31/12/2024','dd/mm/yyyy')")),
            QStringLiteral("1"));
  EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBMARCA_ECF_CREDENCIADA WHERE DT_FIM IS NULL")),
            QStringLiteral("1"));
  // The run leaves the list and its marks; entering the key box drops them.
  EXPECT_EQ(form->cdsModificacao->FieldByName(QStringLiteral("FL_MODIFICADO"))->AsString(), QStringLiteral("S"));
  entraNaChave1();
  EXPECT_EQ(form->cdsModificacao->RecordCount(), 0);
}

// Bad or SQL-carrying keys are either refused before a search or kept inside a literal.
TEST_F(CorrecoesTest, ChavesInvalidasOuMaliciosas) {
  escolhe(QStringLiteral("TBVOK_ECF_FAB"));
  // The doubled apostrophes make the text a literal value, so no row matches.
  pesquisa(QStringLiteral("1' OR '1'='1"), QStringLiteral("1' OR '1'='1"));
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Dados não encontrados para os parâmetros informados para pesquisa!"));
  EXPECT_EQ(form->cdsModificacao->RecordCount(), 0);

  escolhe(QStringLiteral("TBECF"));
  pesquisa(QStringLiteral("abc"), QStringLiteral("1"));
  // A numeric key with letters is refused and its box emptied.
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Valor para o campo NR_ANO_AUTORIZACAO inválido!"));
  EXPECT_TRUE(form->edChave1->text().isEmpty());
  // A blank second key counts as not given.
  pesquisa(QStringLiteral("2024"), QStringLiteral(" "));
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Valor de pesquisa para NR_PROCESSAMENTOnão nformado!"));
  pesquisa(QString(), QStringLiteral("1"));
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Valor de pesquisa para NR_ANO_AUTORIZACAO não informado!"));
  // No UPDATE was sent during any of these searches.
  EXPECT_TRUE(Sentencas(QStringLiteral("UPDATE")).isEmpty());
}

// Covers script generation per type, its failures and undo, on a certificate row with more than
// 100 columns.
TEST_F(CorrecoesTest, ScriptsGeradosPorTipo) {
  escolhe(QStringLiteral("TBVOK_INTERVENCOES"));
  pesquisa(QStringLiteral("1"));
  ASSERT_GT(form->cdsModificacao->RecordCount(), 100);
  EXPECT_EQ(linhaDaColuna(QStringLiteral("ID_ATESTADO")), -1);

  // Nothing changed yet.
  EXPECT_TRUE(script().isEmpty());
  // Asking for the script with nothing changed shows a message, returns to the table page and
  // keeps execution disabled.
  EXPECT_EQ(dialogs.lastText(),
            QStringLiteral("Nenhuma alteração foi executada nesta consulta!\nScript não pode ser gerado!"));
  EXPECT_EQ(form->PageControl1->currentWidget(), form->TabTabela);
  EXPECT_FALSE(form->btExecutarScript->isEnabled());

  // Protected columns refuse "Alterar".
  for (const char *c : {"DT_TRANSMISSAO", "FL_FLAG_CONTROLE"}) {
    form->cdsModificacao->setRecNo(linhaDaColuna(QString::fromLatin1(c)) + 1);
    form->DBNavigator1->click(DBNavigator::nbEdit);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Alteração não permitida para o conteúdo deste campo!")) << c;
    EXPECT_EQ(form->cdsModificacao->State(), DataSetState::Browse) << c;
  }

  altera(QStringLiteral("NM_EMPRESA"), QStringLiteral("D'ÁVILA"));
  altera(QStringLiteral("DT_INTERV_INICIO"), QStringLiteral("01/02/2020"));
  altera(QStringLiteral("VLR_GT_ANTES"), QStringLiteral("1,5"));
  altera(QStringLiteral("VLR_GT_APOS"), QStringLiteral("1.5"));
  altera(QStringLiteral("DS_EMPRESA_BAIRRO"), QString());
  // Assignments don't follow the order of the changes: DS_EMPRESA_BAIRRO was changed last but
  // comes second. The empty value becomes null, and both 1,5 and 1.5 become 1.5.
  EXPECT_EQ(script(), QStringLiteral("UPDATE VAZORO.TBVOK_INTERVENCOES\nSET\nNM_EMPRESA='D''ÁVILA',\n"
                                     "DS_EMPRESA_BAIRRO=null,\n"
                                     "DT_INTERV_INICIO=TO_DATE('01/02/2020','dd/mm/yyyy hh24:mi:ss'),\n"
                                     "VLR_GT_ANTES=1.5,\nVLR_GT_APOS=1.5\n WHERE ID_ATESTADO=1 "));
  EXPECT_TRUE(form->btExecutarScript->isEnabled());
  // The script's last line is the WHERE clause the search built.
  EXPECT_EQ(form->MemoScript->toPlainText().split(u'\n').last(), form->ClausulaWhereAtual);

  // A thousands separator does not make a number.
  form->PageControl1->setCurrentWidget(form->TabTabela);
  altera(QStringLiteral("VLR_GT_APOS"), QStringLiteral("1.234,5"));
  // One bad value fails the whole script: the memo holds an error text and execution is disabled.
  EXPECT_EQ(script(), QStringLiteral("Ocorreu um erro ao tentar gerar o script de modificação!"));
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Ocorreu um erro ao gerar o Script!"));
  EXPECT_FALSE(form->btExecutarScript->isEnabled());

  // Undone, the row leaves the script.
  form->PageControl1->setCurrentWidget(form->TabTabela);
  // The undo action is enabled only on a changed row; AtualizaControles refreshes that state.
  form->cdsModificacao->setRecNo(linhaDaColuna(QStringLiteral("VLR_GT_APOS")) + 1);
  form->AtualizaControles();
  EXPECT_TRUE(form->Anularaalteracaodestalinha1->isEnabled());
  form->Anularaalteracaodestalinha1->trigger();
  form->AtualizaControles();
  EXPECT_FALSE(form->Anularaalteracaodestalinha1->isEnabled());
  // The undone row drops out of the next script.
  EXPECT_FALSE(script().contains(QStringLiteral("VLR_GT_APOS")));

  // A date the server refuses: the statement fails, nothing is logged.
  form->PageControl1->setCurrentWidget(form->TabTabela);
  // An impossible February day has the right form and passes generation, but the server refuses
  // it. The whole UPDATE fails, so NM_EMPRESA keeps its seeded value and nothing is logged.
  altera(QStringLiteral("DT_INTERV_INICIO"), QStringLiteral("31/02/2020"));
  script();
  executa();
  EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("Não foi possível executar o script!\n\nProvável erro")));
  EXPECT_TRUE(log().isEmpty());
  EXPECT_EQ(Valor(QStringLiteral("SELECT NM_EMPRESA FROM VAZORO.TBVOK_INTERVENCOES WHERE ID_ATESTADO=1")),
            QStringLiteral("MERCADINHO BOA VISTA LTDA"));
}

// The access password reaches the list only as eight asterisks.
TEST_F(CorrecoesTest, SenhaMascaradaEProtegidaTabelaSoDeConsulta) {
  escolhe(QStringLiteral("TBEMPRESA_DESENVOLVEDORA"));
  pesquisa(QStringLiteral("000018"));
  ASSERT_GT(form->cdsModificacao->RecordCount(), 0);
  EXPECT_EQ(original(QStringLiteral("SN_ACESSO")), QStringLiteral("********"));
  // The password never left the server.
  for (const QString &s : rec->statements)
    if (s.contains(QStringLiteral("TBEMPRESA_DESENVOLVEDORA")) && !s.contains(QStringLiteral("ROWNUM = 0"))) {
      // Apart from statements with ROWNUM = 0, which return no rows, no statement on this table
      // names SN_ACESSO or holds an asterisk.
      EXPECT_FALSE(s.contains(QStringLiteral("SN_ACESSO")) || s.contains(u'*')) << s.toStdString();
    }
  form->cdsModificacao->setRecNo(linhaDaColuna(QStringLiteral("SN_ACESSO")) + 1);
  // The masked row also refuses change.
  form->DBNavigator1->click(DBNavigator::nbEdit);
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Alteração não permitida para o conteúdo deste campo!"));

  // A read-only table refuses the script page and puts the table page back in front.
  escolhe(QStringLiteral("TBVOK_FABRICANTE"));
  form->PageControl1->setCurrentWidget(form->TabScript);
  EXPECT_EQ(dialogs.lastText(),
            QStringLiteral("Esta tabela não pode ser alterada por este recurso!\nPermitido apenas consulta!"));
  EXPECT_EQ(form->PageControl1->currentWidget(), form->TabTabela);
}

// A successful run writes the log and appends to the certificate's note.
TEST_F(CorrecoesTest, CorrecaoDeAtestadoNoLogENaNota) {
  escolhe(QStringLiteral("TBVOK_INTERVENCOES"));
  pesquisa(QStringLiteral("1"));
  const QString anterior = original(QStringLiteral("DS_INTERV_LOCAL"));
  altera(QStringLiteral("DS_INTERV_LOCAL"), QStringLiteral("OFICINA"));
  script();
  const QString notaAntes = nota(1);
  executa();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Script executado com sucesso!"));
  EXPECT_EQ(Valor(QStringLiteral("SELECT DS_INTERV_LOCAL FROM VAZORO.TBVOK_INTERVENCOES WHERE ID_ATESTADO=1")),
            QStringLiteral("OFICINA"));
  const QString entrada = log();
  // The fresh temporary folder makes this the first entry, with a previous size of 0.
  EXPECT_TRUE(entrada.startsWith(QStringLiteral("Tamanho anterior do arquivo....: 0 bytes\r\n")));
  for (const QString &linha :
       {QStringLiteral("Data da alteração..............: 14/03/2025 10:15:00"),
        QStringLiteral("Usuário login..................: ") + NomeDoUsuarioWindows(),
        QStringLiteral("Usuário Nome...................: KÁTIA OLIVEIRA"),
        QStringLiteral("Tabela alvo....................: TBVOK_INTERVENCOES"),
        QStringLiteral("Formulário ativo...............: fCorrecoesEventuaisTabelasDiversas"),
        QStringLiteral("Ambiente.......................: Não definido"),
        QStringLiteral("   DS_INTERV_LOCAL = ") + anterior,
        QStringLiteral("Script executado:\r\nUPDATE VAZORO.TBVOK_INTERVENCOES\r\nSET\r\nDS_INTERV_LOCAL='OFICINA'\r\n "
                       "WHERE ID_ATESTADO=1 \r\n\r\n")})
    EXPECT_TRUE(entrada.contains(linha)) << linha.toStdString();
  // Appended to the note the certificate had.
  EXPECT_EQ(nota(1), notaAntes +
                         QStringLiteral("\nManutenção realizada no registro do atestado  em 14/03/2025 "
                                        "10:15:00 por ") +
                         NomeDoUsuarioWindows() +
                         QStringLiteral("\nUPDATE VAZORO.TBVOK_INTERVENCOES\r\nSET\r\nDS_INTERV_LOCAL='OFICINA'\r\n "
                                        "WHERE ID_ATESTADO=1 \r\n\nValores anteriores:\nDS_INTERV_LOCAL = ") +
                         anterior + u'\n');

  // A certificate without a note gets one, stamped by the server's clock.
  db.engine().execute(QStringLiteral("DELETE FROM VAZORO.TBVOK_OCORRENCIAS WHERE ID_ATESTADO=2"));
  // A new search while the executed changes are still listed asks to discard them; the queued yes
  // lets it go on.
  dialogs.yes(QStringLiteral("As modificações em andamento serão descartadas. Deseja continuar?"));
  pesquisa(QStringLiteral("2"));
  EXPECT_EQ(original(QStringLiteral("DS_INTERV_LOCAL")), QStringLiteral("ESTABELECIMENTO"));
  altera(QStringLiteral("DS_INTERV_LOCAL"), QStringLiteral("DEPÓSITO"));
  script();
  executa();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Script executado com sucesso!"));
  EXPECT_TRUE(nota(2).startsWith(QStringLiteral("\nManutenção realizada no registro do atestado  em 14/03/2025")));
  // The new note row gets an edit stamp and the login in DS_USUARIO.
  EXPECT_EQ(Valor(QStringLiteral("SELECT TO_CHAR(DT_EDICAO,'dd/mm/yyyy hh24:mi:ss') || ' ' || DS_USUARIO FROM "
                                 "VAZORO.TBVOK_OCORRENCIAS WHERE ID_ATESTADO=2")),
            QStringLiteral("14/03/2025 10:15:00 ") + NomeDoUsuarioWindows());
  // The second entry counts the first.
  const QString duas = log();
  // The second entry's header gives the first entry's size in UTF-8 bytes, matching how the log is
  // written.
  EXPECT_TRUE(duas.mid(entrada.size())
                  .startsWith(QStringLiteral("Tamanho anterior do arquivo....: ") +
                              QString::number(entrada.toUtf8().size()) + QStringLiteral(" bytes\r\n")));
}

// The change is kept even when both its log and its note fail, and the one success message lists
// both failures.
TEST_F(CorrecoesTest, FalhasDoLogEDaNotaNaoEscondemACorrecao) {
  // A note near its 1,024 characters cannot take another entry.
  db.engine().execute(QStringLiteral("UPDATE VAZORO.TBVOK_OCORRENCIAS SET OBS_OCORRENCIA = RPAD('x', 1000, 'x') "
                                     "WHERE ID_ATESTADO=1"));
  // The log's folder cannot be made: a file stands in its place.
  QFile bloqueio(PastaAplicativo + QStringLiteral("LogGerencial"));
  // The blocking file is created empty and closed before the form runs.
  ASSERT_TRUE(bloqueio.open(QIODevice::WriteOnly));
  bloqueio.close();
  escolhe(QStringLiteral("TBVOK_INTERVENCOES"));
  pesquisa(QStringLiteral("1"));
  altera(QStringLiteral("DS_INTERV_LOCAL"), QStringLiteral("OFICINA"));
  script();
  executa();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Script executado com sucesso!\n\nNão foi possível gravar o log de "
                                               "alterações!\n\nA nota de ocorrência do atestado não foi gravada!"));
  EXPECT_EQ(Valor(QStringLiteral("SELECT DS_INTERV_LOCAL FROM VAZORO.TBVOK_INTERVENCOES WHERE ID_ATESTADO=1")),
            QStringLiteral("OFICINA"));
  // The note comes through exactly as it was.
  EXPECT_EQ(nota(1), QString(1000, u'x'));
}

// The delete removes the row the last search showed, whatever the key boxes hold afterwards.
TEST_F(CorrecoesTest, ExclusaoDaLinhaMostrada) {
  escolhe(QStringLiteral("TBECF"));
  EXPECT_FALSE(form->btExcluir->isVisible());
  pesquisa(QStringLiteral("2024"), QStringLiteral("2"));
  EXPECT_TRUE(form->btExcluir->isVisible());
  // The boxes changed after the search: the row shown is the one deleted.
  form->edChave2->setText(QStringLiteral("1"));
  dialogs.yes(QStringLiteral("Confirma exclusão deste registro na TBECF?"));
  form->btExcluir->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Registro excluído com sucesso!"));
  EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBECF WHERE NR_ANO_AUTORIZACAO=2024 AND "
                                 "NR_PROCESSAMENTO=2")),
            QStringLiteral("0"));
  EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBECF WHERE NR_ANO_AUTORIZACAO=2024 AND "
                                 "NR_PROCESSAMENTO=1")),
            QStringLiteral("1"));
  // After the delete the button hides and the list empties.
  EXPECT_FALSE(form->btExcluir->isVisible());
  EXPECT_EQ(form->cdsModificacao->RecordCount(), 0);

  // An ECF with two certificates asks first; No keeps it.
  db.engine().execute(QStringLiteral("UPDATE VAZORO.TBVOK_INTERVENCOES SET CD_ECF_NUMFAB='FT0100000123'"));
  pesquisa(QStringLiteral("2024"), QStringLiteral("1"));
  // Answering No keeps the row.
  dialogs.no(QStringLiteral("Existe(m) 2 atestado já emitidos para este ECF!\n\nDeseja excluir este registro mesmo "
                            "assim?"));
  form->btExcluir->click();
  EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBECF WHERE NR_PROCESSAMENTO=1 AND "
                                 "NR_ANO_AUTORIZACAO=2024")),
            QStringLiteral("1"));

  // A replacement request that a certificate names stays.
  db.engine().execute(QStringLiteral(
      "INSERT INTO VAZORO.TBVOK_SUBST_MFD (ID_SUBST_MFD, CD_ECF_NUM_FAB, NM_INTERVENTORA, CD_TCR_INTERVENTORA, "
      "NM_EMPRESA, CD_EMPRESA_IE, CD_EMPRESA_IM, CD_EMPRESA_CNPJ, DS_EMPRESA_ENDERECO, DS_EMPRESA_BAIRRO, "
      "DS_EMPRESA_MUNICIPIO, SG_EMPRESA_UF, CD_ECF_ATO, CD_ECF_TP_EQUIP, CD_ECF_MARCA, CD_ECF_MODELO, "
      "DS_ECF_VERSAO_SB, NM_ARQUIVO, CD_MD5_ARQUIVO, ID_ATESTADO) VALUES (77, 'FT0100000123', 'ASSISTEC', '000018', "
      "'MERCADINHO', '1002003004642', 'ISENTO', '78901234000105', 'RUA', 'CENTRO', 'VILA NOVA', 'QZ', '001/2015', "
      "'ECF-IF', 'FISCALTEC', 'FT-1000', '01.00.00', 'ARQ.TXT', 'ABCDEF', 5)"));
  escolhe(QStringLiteral("TBVOK_SUBST_MFD"));
  pesquisa(QStringLiteral("77"));
  form->btExcluir->click();
  EXPECT_EQ(dialogs.lastText(),
            QStringLiteral("Registro não pode ser excluído por conter uma referência ao atestado 5"));
  EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBVOK_SUBST_MFD WHERE ID_SUBST_MFD=77")),
            QStringLiteral("1"));
  // Across all these attempts, only the first confirmed delete sent a DELETE.
  EXPECT_TRUE(Sentencas(QStringLiteral("DELETE")).size() == 1);
}

// Serial replacement needs an old number in key box 1, rows found for it by a search, a new number
// different from the old one, and a confirmation.
TEST_F(CorrecoesTest, SubstituicaoDoNumeroDoECFNosArquivosMF) {
  escolhe(QStringLiteral("TBVOK_ARQ_MF"));
  form->edChave1->clear();
  form->AlteraroNrSeriedoECF1->trigger();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Número velho não informado!"));
  form->edChave1->setText(QStringLiteral("FT0100000123"));
  form->AlteraroNrSeriedoECF1->trigger();
  // Typing the number isn't enough; a search must have found rows for it first.
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Não há indício de resultados para o número: FT0100000123!"));
  pesquisa(QStringLiteral("FT0100000123"));
  ASSERT_GT(form->cdsModificacao->RecordCount(), 0);
  // Entering the key box keeps the list for this table.
  entraNaChave1();
  EXPECT_GT(form->cdsModificacao->RecordCount(), 0);

  // The input is answered with the old number, which must be refused as equal.
  dialogs.input(QStringLiteral("FT0100000123"), QStringLiteral("Informe número Novo"));
  form->AlteraroNrSeriedoECF1->trigger();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Numero novo: FT0100000123\né igual a número velho:FT0100000123"));

  dialogs.input(QStringLiteral("FT0100009999"));
  dialogs.yes(QStringLiteral("Confirma substituição de FT0100000123 por FT0100009999?"));
  form->AlteraroNrSeriedoECF1->trigger();
  // The row now carries the new serial, the list is cleared, and the log keeps the statement as
  // sent, double spaces included.
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Nr. de ECF atualizado com sucesso!"));
  EXPECT_EQ(Valor(QStringLiteral("SELECT ID_ATESTADO FROM VAZORO.TBVOK_ARQ_MF WHERE NR_SERIE_EQUIPAMENTO="
                                 "'FT0100009999'")),
            QStringLiteral("1"));
  EXPECT_EQ(form->cdsModificacao->RecordCount(), 0);
  EXPECT_TRUE(log().contains(QStringLiteral("UPDATE VAZORO.TBVOK_ARQ_MF  SET  NR_SERIE_EQUIPAMENTO='FT0100009999' "
                                            "WHERE NR_SERIE_EQUIPAMENTO='FT0100000123'\r\n")));
}

// Covers the 1000-row viewer on a large table, and a key with several rows.
TEST_F(CorrecoesTest, VisaoDeMilLinhasSemSenha) {
  // 1,500 staff users more.
  const int antes = Valor(QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBVOK_USUARIOS_QAL")).toInt();
  // A cross join of digit tables: A is 0 or 1, and B, C and E run 0 to 9. The filter keeps A=0
  // with every B (1000 rows) and A=1 with B below 5 (500 rows), 1500 in all, numbered 90000000 to
  // 90001499.
  db.engine().execute(QStringLiteral(
      "INSERT INTO VAZORO.TBVOK_USUARIOS_QAL (CD_NIRT, NM_USUARIO, DS_PERFIL_USUARIO, SN_ACESSO, FL_ACESSO_INICIAL, "
      "DT_ACESSO_VALIDADE) SELECT TO_CHAR(90000000 + A.D * 1000 + B.D * 100 + C.D * 10 + E.D), 'USUARIO', 'ZK', "
      "'SEGREDO', 'N', SYSDATE FROM (SELECT 0 D FROM DUAL UNION ALL SELECT 1 FROM DUAL) A, "
      "(SELECT 0 D FROM DUAL UNION ALL SELECT 1 FROM DUAL UNION ALL SELECT 2 FROM DUAL UNION ALL SELECT 3 FROM DUAL "
      "UNION ALL SELECT 4 FROM DUAL UNION ALL SELECT 5 FROM DUAL UNION ALL SELECT 6 FROM DUAL UNION ALL SELECT 7 FROM "
      "DUAL UNION ALL SELECT 8 FROM DUAL UNION ALL SELECT 9 FROM DUAL) B, "
      "(SELECT 0 D FROM DUAL UNION ALL SELECT 1 FROM DUAL UNION ALL SELECT 2 FROM DUAL UNION ALL SELECT 3 FROM DUAL "
      "UNION ALL SELECT 4 FROM DUAL UNION ALL SELECT 5 FROM DUAL UNION ALL SELECT 6 FROM DUAL UNION ALL SELECT 7 FROM "
      "DUAL UNION ALL SELECT 8 FROM DUAL UNION ALL SELECT 9 FROM DUAL) C, "
      "(SELECT 0 D FROM DUAL UNION ALL SELECT 1 FROM DUAL UNION ALL SELECT 2 FROM DUAL UNION ALL SELECT 3 FROM DUAL "
      "UNION ALL SELECT 4 FROM DUAL UNION ALL SELECT 5 FROM DUAL UNION ALL SELECT 6 FROM DUAL UNION ALL SELECT 7 FROM "
      "DUAL UNION ALL SELECT 8 FROM DUAL UNION ALL SELECT 9 FROM DUAL) E WHERE A.D * 1000 + B.D * 100 < 1500"));
  ASSERT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBVOK_USUARIOS_QAL")).toInt(), antes + 1500);
  escolhe(QStringLiteral("TBVOK_USUARIOS_QAL"));
  int linhas = -1;
  bool semSenha = false;
  const QString planilha = pasta.filePath(QStringLiteral("usuarios.xlsx"));
  // The viewer opens as a modal dialog, so its checks run in a callback when it opens, before the
  // click that opened it returns.
  aoAbrirModal<TfVisualDados>([&](TfVisualDados &v) {
    linhas = v.DataSource1->rowCount();
    // SN_ACESSO is left out of the viewer's dataset altogether.
    semSenha = v.DataSource1->dataSet()->FindField(QStringLiteral("SN_ACESSO")) == nullptr;
    EXPECT_EQ(v.windowTitle(), QStringLiteral("Visualizador de resultados"));
    // Every title reads whole.
    for (int c = 0; c < v.DataSource1->columnCount(); ++c)
      EXPECT_GT(v.DBGrid1->columnWidth(c),
                v.DBGrid1->fontMetrics().horizontalAdvance(v.DataSource1->fieldAt(c)->DisplayName()));
    // Ctrl+Delete in the viewer's grid is refused.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::ControlModifier);
    QApplication::sendEvent(v.DBGrid1, &del);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Exclusão não permitida com esse recurso!"));
    // The file dialog is answered with the temporary path before exporting, so the spreadsheet
    // lands there.
    dialogs.file(planilha);
    v.btExportarParaExcel->click();
  });
  form->btExibirLimite1000->click();
  // Only 1000 rows are shown, though the table holds more than 1500.
  EXPECT_EQ(linhas, 1000);
  EXPECT_TRUE(semSenha);
  EXPECT_TRUE(QFile::exists(planilha));
  // The count is unchanged, so the viewer deleted nothing.
  EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBVOK_USUARIOS_QAL")).toInt(), antes + 1500);

  // Several rows for a key: the viewer, no column list.
  escolhe(QStringLiteral("TBHISTORICO_PAF_UAP"));
  // With this insert the key 2024/1 has two history rows.
  db.engine().execute(QStringLiteral("INSERT INTO VAZORO.TBHISTORICO_PAF_UAP (NR_ANO_AUTORIZACAO, NR_PROCESSAMENTO, "
                                     "TP_ACESSORIO) VALUES (2024, 1, 'UAP')"));
  aoAbrirModal<TfVisualDados>([&](TfVisualDados &v) { linhas = v.DataSource1->rowCount(); });
  // Two rows for the key open the viewer instead of the list, with a message that change isn't
  // allowed, no list and no delete button.
  pesquisa(QStringLiteral("2024"), QStringLiteral("1"));
  EXPECT_EQ(linhas, 2);
  EXPECT_TRUE(dialogs.wasShown(QStringLiteral("Nesse caso a alteração não é permitida")));
  EXPECT_EQ(form->cdsModificacao->RecordCount(), 0);
  EXPECT_FALSE(form->btExcluir->isVisible());
}

TEST_F(CorrecoesTest, HistoricoEAutorizacaoNoVisualizador) {
  form->btVerHistorico->click();
  // Without a log file the history has nothing to show.
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Arquivo de log não encontrado!"));

  escolhe(QStringLiteral("TBVOK_INTERVENCOES"));
  pesquisa(QStringLiteral("1"));
  QString texto;
  aoAbrirModal<TfVisualizacao>([&](TfVisualizacao &v) { texto = v.RichEdit1->toPlainText(); });
  // The authorization view contains the certificate's serial and the authorization key column.
  form->Visualizardadosdaautorizacao1->trigger();
  EXPECT_TRUE(texto.contains(QStringLiteral("FT0100000123"))) << texto.toStdString();
  EXPECT_TRUE(texto.contains(QStringLiteral("NR_ANO_AUTORIZACAO"))) << texto.toStdString();

  altera(QStringLiteral("DS_INTERV_LOCAL"), QStringLiteral("OFICINA"));
  script();
  executa();
  bool noFim = false;
  aoAbrirModal<TfVisualizacao>([&](TfVisualizacao &v) {
    texto = v.RichEdit1->toPlainText();
    noFim = v.RichEdit1->textCursor().atEnd();
  });
  // After a run, the history shows the logged entry and opens with the cursor at the end, on the
  // latest entry.
  form->btVerHistorico->click();
  EXPECT_TRUE(texto.contains(QStringLiteral("Tabela alvo....................: TBVOK_INTERVENCOES\n")));
  EXPECT_TRUE(noFim);
}

} // namespace

// On a slow link (each answer held until the next request or 150 ms): a
// second click on the script's button and a click on the table page while
// the script runs do nothing; one change, one log entry, one note, one
// success box. A close of the window meanwhile is refused.
TEST_F(CorrecoesTest, UmSegundoCliqueDuranteOScriptNaoExecutaNadaDeNovo) {
  // RelayLento forwards to the test server with the delay described above, and a new connection
  // points at it.
  RelayLento relay(db.httpUrl(), 150);
  auto lenta = std::make_unique<ServerConnection>(std::make_unique<HttpTransport>(20000));
  lenta->setURL(relay.url());
  // The old form is destroyed before the data module it was made with is replaced.
  form.reset();
  // A new data module runs on the slow connection, and dm is pointed at it for the helpers and
  // checks.
  modulo = std::make_unique<Tdm>(lenta.get());
  dm = modulo.get();
  // The form is made again after the module swap.
  form = std::make_unique<TfCorrecoesEventuaisTabelasDiversas>();
  form->show();
  QApplication::setActiveWindow(form.get());
  escolhe(QStringLiteral("TBVOK_INTERVENCOES"));
  pesquisa(QStringLiteral("1"));
  altera(QStringLiteral("DS_INTERV_LOCAL"), QStringLiteral("OFICINA"));
  script();
  const QString notaAntes = nota(1);
  dialogs.yes(QStringLiteral("Confirma as modificações indicadas no script?"));
  QTabBar *abas = form->PageControl1->tabBar();
  // Takes the centre of the table tab, for a real mouse click on the tab bar.
  const QPoint abaDaTabela = abas->tabRect(form->PageControl1->indexOf(form->TabTabela)).center();
  int durante = 0;
  bool fechou = false;
  QTimer relogio;
  relogio.setInterval(60);
  // On each tick during the run: click execute again, click the table tab, and send a close marked
  // spontaneous; any accepted close is recorded.
  QObject::connect(&relogio, &QTimer::timeout, [&] {
    ++durante;
    QTest::mouseClick(form->btExecutarScript, Qt::LeftButton);
    QTest::mouseClick(abas, Qt::LeftButton, Qt::NoModifier, abaDaTabela);
    QCloseEvent fecha;
    // setSpontaneous works on any event, not only key events, so the close is handled as one from
    // the window system.
    QSpontaneKeyEvent::setSpontaneous(&fecha);
    QApplication::instance()->notify(form.get(), &fecha);
    fechou = fechou || fecha.isAccepted();
  });
  relogio.start();
  // This click returns only when the script is done. The timer ticks run inside it, while the run
  // processes events as it waits.
  QTest::mouseClick(form->btExecutarScript, Qt::LeftButton);
  relogio.stop();
  // At least three ticks show that the clicks and closes came during the run.
  EXPECT_GE(durante, 3);
  EXPECT_FALSE(fechou);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(dialogs.failures(), QStringList());
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Script executado com sucesso!"));
  int sucessos = 0;
  for (const auto &caixa : dialogs.shown())
    sucessos += caixa.text.startsWith(QStringLiteral("Script executado com sucesso!"));
  // One success box shows the second click ran nothing.
  EXPECT_EQ(sucessos, 1);
  // The tab click was ignored: the script page stays in front.
  EXPECT_EQ(form->PageControl1->currentWidget(), form->TabScript);
  EXPECT_EQ(form->TabelaAtual, QStringLiteral("TBVOK_INTERVENCOES"));
  // One log entry and one more note entry.
  EXPECT_EQ(log().count(QStringLiteral("Tabela alvo....................: ")), 1);
  EXPECT_EQ(nota(1).count(QStringLiteral("Manutenção realizada no registro do atestado")),
            notaAntes.count(QStringLiteral("Manutenção realizada no registro do atestado")) + 1);
  // The form is destroyed while the relay and the slow connection, locals of this test, still
  // exist.
  form.reset();
}

// The server out of reach: the reading of the tables on the showing fails
// with one error; the activation its box's closing brings reads nothing (no
// second box), a later one tries again; the window can be closed.
TEST_F(CorrecoesTest, ServidorForaDoArUmaCaixaPorLeituraEJanelaQueSeFecha) {
  QTcpServer sonda;
  // Listening on port 0 gets a free port; closing it leaves a port where nothing answers.
  ASSERT_TRUE(sonda.listen(QHostAddress::LocalHost, 0));
  const quint16 porta = sonda.serverPort();
  sonda.close();
  auto fora = std::make_unique<ServerConnection>(std::make_unique<HttpTransport>(5000));
  fora->setURL(QStringLiteral("http://127.0.0.1:%1/soap").arg(porta));
  form.reset();
  modulo = std::make_unique<Tdm>(fora.get());
  dm = modulo.get();
  int caixas = 0;
  // The application's handler shows the box.
  setApplicationExceptionHandler([&](std::exception_ptr) { ++caixas; });
  // Dropping and restoring the active window gives the form a fresh activation.
  auto ativa = [&] {
    QApplication::setActiveWindow(nullptr);
    QApplication::setActiveWindow(form.get());
  };
  form = std::make_unique<TfCorrecoesEventuaisTabelasDiversas>();
  form->show();
  // Showing the form reads the tables and fails once.
  EXPECT_EQ(caixas, 1);
  // The failed reading leaves neither its "Aguarde..." nor the hourglass.
  EXPECT_EQ(form->stMensagens->text(), QString());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  const int pedidos = fora->requestCount();
  // The activation from the box closing sends no request.
  ativa(); // the box closes: nothing is read
  EXPECT_EQ(caixas, 1);
  EXPECT_EQ(fora->requestCount(), pedidos);
  ativa(); // the user comes back to the window later: read again
  // The later activation reads again and fails again; the one after it counts as that box's
  // closing.
  EXPECT_EQ(caixas, 2);
  ativa();
  EXPECT_EQ(caixas, 2);
  // The window still closes after the failures.
  form->close();
  EXPECT_FALSE(form->isVisible());
  form.reset();
}
