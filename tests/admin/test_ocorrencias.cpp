// Occurrence notes through the form's widgets: department rules, search,
// new, changed and deleted notes as they reach the table, refused input and
// failures the user must hear about.
#include "gerente_fixture.h"

#include "admin/uOcorrencias.h"
#include "core/uFunString.h"
#include "engine/Engine.h"

#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

namespace {

class OcorrenciasTest : public GerenteTest {
 protected:
  void SetUp() override {
    GerenteTest::SetUp();
    UsuarioLogado.Departamento = QStringLiteral("KOVAN");
    form = std::make_unique<TfOcorrencias>();
    form->show();
  }
  void TearDown() override {
    form.reset();
    GerenteTest::TearDown();
  }

  template <class T>
  T *w(const char *nome) {
    T *r = form->findChild<T *>(QString::fromLatin1(nome));
    EXPECT_NE(r, nullptr) << nome;
    return r;
  }
  void clica(const char *botao) {
    if (auto *b = form->findChild<QToolButton *>(QString::fromLatin1(botao)))
      b->click();
    else
      w<QPushButton>(botao)->click();
  }
  void pesquisa(const QString &numero) {
    w<QLineEdit>("ID_ATESTADO")->setText(numero);
    clica("btLocalizar");
  }
  // The stored note of a number, or "<none>".
  QString nota(int numero, QString *usuario = nullptr) {
    const DataPacket p = db.engine().query(
        QStringLiteral("SELECT OBS_OCORRENCIA, DS_USUARIO FROM VAZORO.TBVOK_OCORRENCIAS WHERE ID_ATESTADO=%1")
            .arg(numero));
    if (p.rows.isEmpty())
      return QStringLiteral("<none>");
    if (usuario)
      *usuario = p.rows[0][1].toString();
    return p.rows[0][0].toString();
  }
  QStringList escritas() const {
    QStringList r;
    for (const QString &s : rec->statements)
      if (s.startsWith(QStringLiteral("INSERT")) || s.startsWith(QStringLiteral("UPDATE")) ||
          s.startsWith(QStringLiteral("DELETE")))
        r << s;
    return r;
  }

  std::unique_ptr<TfOcorrencias> form;
};

TEST_F(OcorrenciasTest, RegrasDoDepartamento) {
  const struct {
    const char *departamento;
    bool administrador;
  } casos[] = {{"KOVAN", true}, {" KOVAN ", true}, {"ZK", false}, {"VAN", false}, {"KOVAN/ZK", false}, {"", false}};
  for (const auto &c : casos) {
    form->hide();
    UsuarioLogado.Departamento = QString::fromLatin1(c.departamento);
    form->show();
    EXPECT_EQ(w<QToolBar>("ToolBar1")->isVisible(), c.administrador) << c.departamento;
    EXPECT_EQ(w<QCheckBox>("cbAbrangencia")->isVisible(), c.administrador) << c.departamento;
    EXPECT_EQ(form->PageControl1->isTabVisible(1), c.administrador) << c.departamento;
    EXPECT_TRUE(w<QLineEdit>("ID_ATESTADO")->isVisible());
    EXPECT_TRUE(w<QPlainTextEdit>("MemoMensagem")->isReadOnly());
  }
}

TEST_F(OcorrenciasTest, NumeroRecusadoNaoEnviaNada) {
  const struct {
    const char *numero, *mensagem;
  } casos[] = {{"", "Atestado não informado!"},
               {"12-3", "Atestado deve conter somente dígitos!"},
               {"1/2", "Atestado deve conter somente dígitos!"},
               {"O'BRIEN", "Atestado deve conter somente dígitos!"}};
  for (const auto &c : casos) {
    pesquisa(QString::fromLatin1(c.numero));
    EXPECT_EQ(dialogs.lastText(), QString::fromUtf8(c.mensagem)) << c.numero;
  }
  EXPECT_TRUE(rec->statements.isEmpty());
}

TEST_F(OcorrenciasTest, PesquisaPreencheAFichaEConsultarTudoVaiParaAGrade) {
  pesquisa(QStringLiteral("2"));
  EXPECT_EQ(rec->statements.last(),
            QStringLiteral("SELECT * FROM VAZORO.TBVOK_OCORRENCIAS WHERE ID_ATESTADO=2 ORDER BY ID_ATESTADO"));
  EXPECT_EQ(w<QLineEdit>("DT_EDICAO")->text(), QStringLiteral("03/03/2025 14:05:00"));
  EXPECT_EQ(w<QLineEdit>("DS_USUARIO")->text(), QStringLiteral("kovan"));
  EXPECT_TRUE(w<QPlainTextEdit>("MemoMensagem")->toPlainText().contains(QStringLiteral("||")));
  EXPECT_FALSE(w<QToolButton>("btNovo")->isEnabled());
  EXPECT_TRUE(w<QToolButton>("btAlterar")->isEnabled());
  EXPECT_EQ(form->PageControl1->currentIndex(), 0);
  EXPECT_EQ(form->stMensagens->text(), QStringLiteral("Informe um número de atestado e clique em pesquisar"));

  w<QCheckBox>("cbAbrangencia")->setChecked(true);
  EXPECT_FALSE(w<QLineEdit>("ID_ATESTADO")->isEnabled());
  clica("btLocalizar");
  EXPECT_EQ(rec->statements.last(), QStringLiteral("SELECT * FROM VAZORO.TBVOK_OCORRENCIAS ORDER BY ID_ATESTADO"));
  EXPECT_EQ(form->PageControl1->currentIndex(), 1);
  EXPECT_EQ(form->cdsOcorrencias->RecordCount(), 2);
  EXPECT_EQ(form->stMensagens->text(),
            QStringLiteral("Para exibir a ocorrência clique na linha correspondente ao atestado desejado"));
  // The grid speaks the notes' labels, and shows a whole date.
  QStringList titulos;
  for (int c = 0; c < form->DBGrid1->model()->columnCount(); ++c)
    titulos << form->DBGrid1->model()->headerData(c, Qt::Horizontal).toString();
  EXPECT_EQ(titulos, (QStringList{QStringLiteral("Nr.Atestado"), QStringLiteral("Ocorrência"),
                                  QStringLiteral("Data Modificação"), QStringLiteral("Responsável")}))
      << titulos.join(u'|').toStdString();
  const int data = titulos.indexOf(QStringLiteral("Data Modificação"));
  ASSERT_GE(data, 0);
  const QString texto = form->DBGrid1->model()->index(0, data).data().toString();
  EXPECT_EQ(texto.size(), 19) << texto.toStdString();
  EXPECT_GE(form->DBGrid1->columnWidth(data), form->DBGrid1->fontMetrics().horizontalAdvance(texto));
  // Moving to a row copies it into the boxes.
  form->cdsOcorrencias->Last();
  EXPECT_EQ(w<QLineEdit>("ID_ATESTADO")->text(), QStringLiteral("2"));
  EXPECT_EQ(w<QPlainTextEdit>("MemoMensagem2")->toPlainText(), w<QPlainTextEdit>("MemoMensagem")->toPlainText());
  const QString pasta = qEnvironmentVariable("VOKE_CAPTURAS");
  if (!pasta.isEmpty()) {
    form->grab().save(QDir(pasta).filePath(QStringLiteral("ocorrencias_grade.png")));
    form->PageControl1->setCurrentIndex(0);
    form->grab().save(QDir(pasta).filePath(QStringLiteral("ocorrencias_ficha.png")));
  }
}

TEST_F(OcorrenciasTest, NovaNotaGuardadaInteiraComOUsuarioEADataDoServidor) {
  dialogs.yes(QStringLiteral("Nenhuma ocorrência encontrada"));
  pesquisa(QStringLiteral("7"));
  EXPECT_FALSE(w<QPlainTextEdit>("MemoMensagem")->isReadOnly());
  w<QPlainTextEdit>("MemoMensagem")->setPlainText(QStringLiteral("Conferido com D'ÁVILA;\nsem pendências"));
  clica("btSalvar");
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Dados salvos com sucesso!"));
  QString usuario;
  EXPECT_EQ(nota(7, &usuario), QStringLiteral("Conferido com D'ÁVILA;\nsem pendências"));
  EXPECT_EQ(usuario, NomeDoUsuarioWindows());
  ASSERT_EQ(escritas().size(), 1);
  EXPECT_TRUE(escritas()[0].contains(QStringLiteral("TO_DATE('14/03/2025 10:15:00', 'dd/mm/yyyy hh24:mi:ss') ,")));
  // "Novo" stays enabled: saving again inserts again and hears the key violation.
  clica("btSalvar");
  EXPECT_EQ(dialogs.lastText(),
            QStringLiteral("Violação de chave primária/única - Já existe um registro com essa chave!"));
}

TEST_F(OcorrenciasTest, NotaAlteradaSubstituiTudoETerminaComQuebraDeLinha) {
  pesquisa(QStringLiteral("2"));
  clica("btAlterar");
  EXPECT_FALSE(w<QPlainTextEdit>("MemoMensagem")->isReadOnly());
  EXPECT_TRUE(w<QToolButton>("btSalvar")->isEnabled());
  w<QPlainTextEdit>("MemoMensagem")->setPlainText(QStringLiteral("Revisado\npor O'NEIL"));
  clica("btSalvar");
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Dados atualizados com sucesso!"));
  EXPECT_EQ(nota(2), QStringLiteral("Revisado\npor O'NEIL\n"));
  EXPECT_TRUE(escritas().last().endsWith(QStringLiteral(" WHERE ID_ATESTADO=2")));
}

TEST_F(OcorrenciasTest, FalhasAoSalvarDizemOQueFalhou) {
  // Too long for the column: the text the server's translation does not cover.
  dialogs.yes();
  pesquisa(QStringLiteral("8"));
  w<QPlainTextEdit>("MemoMensagem")->setPlainText(QString(1025, u'x'));
  clica("btSalvar");
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Erro ao salvar os dados"));
  EXPECT_EQ(nota(8), QStringLiteral("<none>"));
  EXPECT_EQ(w<QPlainTextEdit>("MemoMensagem")->toPlainText().size(), 1025);

  pesquisa(QStringLiteral("1"));
  clica("btAlterar");
  w<QPlainTextEdit>("MemoMensagem")->setPlainText(QString(1024, u'y'));
  clica("btSalvar"); // plus the line break: one too many
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Erro ao tentar atualizar os dados!"));

  // Refused before anything is read.
  rec->statements.clear();
  const struct {
    const char *numero, *texto, *mensagem;
  } casos[] = {{"", "a", "Número do Atestado não informado!"},
               {"1-1", "a", "Número do Atestado deve conter somente dígitos!"},
               {"5", "  \n ", "Ocorrência não informada!"}};
  for (const auto &c : casos) {
    w<QLineEdit>("ID_ATESTADO")->setText(QString::fromLatin1(c.numero));
    w<QPlainTextEdit>("MemoMensagem")->setPlainText(QString::fromLatin1(c.texto));
    clica("btSalvar");
    EXPECT_EQ(dialogs.lastText(), QString::fromUtf8(c.mensagem));
  }
  EXPECT_TRUE(rec->statements.isEmpty());
}

TEST_F(OcorrenciasTest, DataDoServidorAntesDe1900NaoGrava) {
  EngineClock c;
  ASSERT_TRUE(EngineClock::parse(QStringLiteral("1890-01-01 10:00:00"), &c));
  db.engine().setClock(c);
  dialogs.yes();
  pesquisa(QStringLiteral("9"));
  w<QPlainTextEdit>("MemoMensagem")->setPlainText(QStringLiteral("nota"));
  clica("btSalvar");
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Data do servidor não identificada!\nClique OK e tente novamente!"));
  EXPECT_TRUE(escritas().isEmpty());
}

TEST_F(OcorrenciasTest, ExclusaoRemoveANotaDoNumero) {
  pesquisa(QStringLiteral("1"));
  dialogs.no(QStringLiteral("Confirma EXCLUSÃO desta ocorrência?"));
  clica("btExcluir");
  EXPECT_NE(nota(1), QStringLiteral("<none>"));
  dialogs.yes(QStringLiteral("Confirma EXCLUSÃO desta ocorrência?"));
  clica("btExcluir");
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Registro excluído com sucesso!"));
  EXPECT_EQ(nota(1), QStringLiteral("<none>"));
  EXPECT_NE(nota(2), QStringLiteral("<none>"));
  EXPECT_TRUE(w<QPlainTextEdit>("MemoMensagem")->toPlainText().isEmpty());
}

TEST_F(OcorrenciasTest, TeclaDeleteRecusadaNoTexto) {
  pesquisa(QStringLiteral("1"));
  clica("btAlterar");
  auto *memo = w<QPlainTextEdit>("MemoMensagem");
  const QString antes = memo->toPlainText();
  memo->moveCursor(QTextCursor::Start);
  for (Qt::KeyboardModifiers m : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
    QKeyEvent tecla(QEvent::KeyPress, Qt::Key_Delete, m);
    QApplication::sendEvent(memo, &tecla);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Exclusão não permitida com esse recurso!"));
  }
  EXPECT_EQ(memo->toPlainText(), antes);
}

TEST_F(OcorrenciasTest, BotoesDoLimparENovo) {
  pesquisa(QStringLiteral("1"));
  clica("btLimpar"); // a note read: the number goes too
  EXPECT_TRUE(w<QLineEdit>("ID_ATESTADO")->text().isEmpty());
  EXPECT_TRUE(w<QToolButton>("btNovo")->isEnabled());
  EXPECT_FALSE(w<QToolButton>("btAlterar")->isEnabled());
  EXPECT_FALSE(w<QToolButton>("btExcluir")->isEnabled());
  EXPECT_TRUE(w<QToolButton>("btSalvar")->isEnabled());
  w<QLineEdit>("ID_ATESTADO")->setText(QStringLiteral("44"));
  clica("btLimpar"); // a new note: the number stays
  EXPECT_EQ(w<QLineEdit>("ID_ATESTADO")->text(), QStringLiteral("44"));
  clica("btNovo"); // "Limpar" was enabled: the number goes
  EXPECT_TRUE(w<QLineEdit>("ID_ATESTADO")->text().isEmpty());
  EXPECT_FALSE(w<QLineEdit>("ID_ATESTADO")->isReadOnly());
}

} // namespace
