// The console's maintenance tabs (I.1): the monitor row written by the
// operation-mode, message and version pages and read back from the engine,
// the tab kept between sessions, the help, the compression test and the
// requirement-version register.
#include "gerente_fixture.h"

#include "core/uAplicativo.h"
#include "core/uHelp.h"
#include "core/uLogin.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/ErrorHandler.h"
#include "support/Modal.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>

namespace {

class GerenteManutencaoTest : public GerenteTest {
 protected:
  // The base SetUp runs first because dm, db and the recorder used below come from the base
  // fixture. ConfigIni only borrows the fixture's IniFile, which the fixture keeps owning.
  void SetUp() override {
    GerenteTest::SetUp();
    UsuarioLogado.Departamento = QStringLiteral("KOVAN");
    ini = std::make_unique<IniFile>(tmp.filePath(QStringLiteral("CONFIG.INI")));
    ConfigIni = ini.get();
    // Each exception that reaches the application handler adds one to erros. Tests assert on this
    // count instead of on an error box.
    setApplicationExceptionHandler([this](std::exception_ptr) { ++erros; });
    DefineVersaoDoExecutavel(QStringLiteral("3.2.5.8"));
    // The monitor row is opened here, before any page is built. The pages therefore start from the
    // row as it was at login, not from later engine changes.
    dm->cdsMonitor->CommandText = QStringLiteral("SELECT * FROM VAZORO.TBVOK_MONITOR");
    dm->cdsMonitor->Open();
    VersaoAtiva = QStringLiteral("3.0.1.0");
  }
  // TearDown undoes SetUp. The console is reset while ConfigIni still points at the fixture's
  // IniFile, and the base TearDown runs last.
  void TearDown() override {
    setApplicationExceptionHandler({});
    DefineVersaoDoExecutavel(QString());
    VersaoAtiva.clear();
    gerente.reset();
    ConfigIni = nullptr;
    GerenteTest::TearDown();
  }
  // The console shown with its tabs on a page.
  void abre(int pagina) {
    // The console is shown before item I.1 is run. Until that item runs, the tab area stays hidden
    // (see the check of PageControl1's visibility in the tab test).
    gerente->show();
    gerente->ExecutaItem(QStringLiteral("I.1"));
    gerente->PageControl1->setCurrentIndex(pagina);
  }
  // Reads the first row's column straight from the engine, bypassing cdsMonitor. When the table is
  // empty it returns an empty string, so tests that delete the row get "" instead of a failure.
  QString monitor(const char *coluna) {
    const DataPacket p =
        db.engine().query(QStringLiteral("SELECT %1 FROM VAZORO.TBVOK_MONITOR").arg(QLatin1String(coluna)));
    return p.rows.isEmpty() ? QString() : p.rows[0].value(0).toString();
  }
  // Only recorded statements with the monitor UPDATE prefix count. Tests clear rec->statements
  // before an action so that the list holds just that action's writes.
  QStringList updates() const { return rec->containing(QStringLiteral("UPDATE VAZORO.TBVOK_MONITOR")); }

  QTemporaryDir tmp;
  std::unique_ptr<IniFile> ini;
  int erros = 0;
};

// --- the monitor row ---------------------------------------------------------------------------

TEST_F(GerenteManutencaoTest, ModoOperacionalGravaZeroOuUm) {
  abre(0);
  EXPECT_EQ(gerente->RadioGroup1->ItemIndex(), 1); // the row as the login read it
  // Choice 0 must write "0" with the text Bloqueado, and choice 1 must write "1" with
  // Desbloqueado. The Yes is queued for the question that quotes the chosen text in parentheses.
  const struct {
    int escolha;
    const char *texto;
    const char *gravado;
  } casos[] = {{0, "Bloqueado", "0"}, {1, "Desbloqueado", "1"}};
  for (const auto &c : casos) {
    gerente->RadioGroup1->setItemIndex(c.escolha);
    dialogs.clearShown();
    dialogs.yes(QStringLiteral("atualizar o modo operacional para (") + QLatin1String(c.texto) + u')');
    gerente->btConfirmar2->click();
    EXPECT_EQ(monitor("CD_MODO_OPERACAO"), QLatin1String(c.gravado));
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Parâmetro ") + QLatin1String(c.texto) +
                                      QStringLiteral(", atualizado com sucesso!"));
  }
  // The loop ends on choice 1, so the last recorded UPDATE sets the column to the bare number 1.
  EXPECT_EQ(updates().last(), QStringLiteral("UPDATE VAZORO.TBVOK_MONITOR SET CD_MODO_OPERACAO=1"));
  // No choice, or No to the question: nothing written.
  rec->statements.clear();
  // The queued No answers the question for choice 1, which is still selected. With the index at
  // -1, no question is asked and only the "não selecionado" text appears. Neither click records an
  // UPDATE.
  dialogs.no(QStringLiteral("Atualização de parâmetro"));
  gerente->btConfirmar2->click();
  gerente->RadioGroup1->setItemIndex(-1);
  gerente->btConfirmar2->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Parâmetro não selecionado!"));
  EXPECT_TRUE(updates().isEmpty());
  // Whatever path a click takes, the stored-procedure connection ends closed and the status text
  // ends empty.
  EXPECT_FALSE(dm->spc()->Connected());
  EXPECT_TRUE(gerente->stMensagens->text().isEmpty());
}

TEST_F(GerenteManutencaoTest, MensagemGravadaInteiraComSeuFlag) {
  abre(1);
  // Filled from the row as the login read it.
  EXPECT_TRUE(gerente->CheckBox1->isChecked());
  EXPECT_EQ(gerente->MemoMensagem->toPlainText(), QStringLiteral("Bem-vindo ao ambiente de demonstração."));
  // An apostrophe and accented letters must come back from OBS_USUARIO unchanged.
  const QString texto = QStringLiteral("Manutenção d'água às 18h");
  // The same text is written twice: with the box checked FL_ENVIAR_OBS becomes "S", with it
  // unchecked "N".
  for (const bool liberada : {true, false}) {
    gerente->MemoMensagem->setPlainText(texto);
    gerente->CheckBox1->setChecked(liberada);
    dialogs.yes(QStringLiteral("Atualização de mensagem"));
    gerente->btConfirmar1->click();
    EXPECT_EQ(monitor("OBS_USUARIO"), texto);
    EXPECT_EQ(monitor("FL_ENVIAR_OBS"), liberada ? QStringLiteral("S") : QStringLiteral("N"));
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Mensagem atualizada com sucesso!"));
  }
  EXPECT_EQ(erros, 0);

  // Longer than the column: the server refuses it, the handler reports it,
  // the memo keeps the text.
  const QString longa(4001, u'x');
  gerente->MemoMensagem->setPlainText(longa);
  dialogs.yes(QStringLiteral("Atualização de mensagem"));
  gerente->btConfirmar1->click();
  // erros goes from 0 to 1, one exception for the one refused write. The column keeps the text of
  // the loop's last successful write.
  EXPECT_EQ(erros, 1);
  EXPECT_EQ(gerente->MemoMensagem->toPlainText(), longa);
  EXPECT_EQ(monitor("OBS_USUARIO"), texto);
  EXPECT_FALSE(dm->spc()->Connected());
  EXPECT_TRUE(gerente->stMensagens->text().isEmpty());

  // A No to the message question sends no monitor UPDATE.
  rec->statements.clear();
  dialogs.no(QStringLiteral("Atualização de mensagem"));
  gerente->btConfirmar1->click();
  EXPECT_TRUE(updates().isEmpty());
}

TEST_F(GerenteManutencaoTest, VersaoPropostaConferidaAntesDeGravar) {
  const QString diferente = QStringLiteral("diferente da versão em uso (3.2.5.8)");
  const QString final = QStringLiteral("Confirma atualização desse parâmetro");
  const struct {
    const char *proposta;
    bool perguntaDiferenca;
    const char *erro; // empty: the final question and the write
  } casos[] = {
      {"3.2.5.8", false, ""},
      {"3.2.5.9", true, ""},
      {"3.2.10.8", true, "Versão 3.2.10.8 não atende ao formato esperado!"},
      {"32.5.8", false, "Versão 32.5.8 não atende ao formato esperado!"},
      {"3-2-5-8", false, "Parâmetro de versão (3-2-5-8) deve conter somente dígitos no formato: x.x.x.x!"},
      {"3.2.5.a", true, "Parâmetro de versão (3.2.5.a) deve conter somente dígitos no formato: x.x.x.x!"},
  };
  abre(2);
  EXPECT_EQ(gerente->labVersaoBanco->text(), QStringLiteral("Versão ativa: 3.0.1.0"));
  EXPECT_EQ(gerente->labVersaoProposta->text(), QStringLiteral("3.2.5.8"));
  for (const auto &c : casos) {
    const QString proposta = QString::fromLatin1(c.proposta);
    const QString erro = QString::fromUtf8(c.erro);
    const std::string caso = c.proposta;
    dialogs.clearShown();
    rec->statements.clear();
    gerente->labVersaoProposta->setText(proposta);
    // Answers are queued only for the questions a case expects. remaining() being 0 afterwards
    // proves each queued answer was consumed by a question actually asked.
    if (c.perguntaDiferenca)
      dialogs.yes(diferente);
    if (erro.isEmpty())
      dialogs.yes(final);
    gerente->btEnviarVersao->click();
    EXPECT_EQ(dialogs.remaining(), 0) << caso;
    EXPECT_EQ(dialogs.wasShown(diferente), c.perguntaDiferenca) << caso;
    if (erro.isEmpty()) {
      EXPECT_EQ(monitor("DS_VERSAO"), proposta) << caso;
      // After a successful write, the label shows the proposal as the new active version.
      EXPECT_EQ(gerente->labVersaoBanco->text(), QStringLiteral("Versão ativa: ") + proposta) << caso;
      EXPECT_EQ(dialogs.lastText(), QStringLiteral("Parâmetro atualizado com sucesso!")) << caso;
    } else {
      EXPECT_EQ(dialogs.lastText(), erro) << caso;
      EXPECT_TRUE(updates().isEmpty()) << caso;
    }
  }
  // No to the difference question ends it.
  rec->statements.clear();
  gerente->labVersaoProposta->setText(QStringLiteral("3.2.6.0"));
  dialogs.no(diferente);
  gerente->btEnviarVersao->click();
  EXPECT_TRUE(updates().isEmpty());
  // Shown again: the version the login read.
  gerente->PageControl1->setCurrentIndex(1);
  gerente->PageControl1->setCurrentIndex(2);
  EXPECT_EQ(gerente->labVersaoBanco->text(), QStringLiteral("Versão ativa: 3.0.1.0"));
}

// The message page's failure reaches the application's box, which names what
// went wrong below its fixed lines.
TEST_F(GerenteManutencaoTest, MensagemSemALinhaDoMonitorDizACausaNaCaixaDeErro) {
  // The application's real handler replaces the counting one, so its box text can be read through
  // dialogs.
  setApplicationExceptionHandler(TrataExcecoes);
  // With the row deleted, the message UPDATE matches nothing. The box must then carry the "Nenhuma
  // linha atualizada" cause after a blank line.
  db.engine().execute(QStringLiteral("DELETE FROM VAZORO.TBVOK_MONITOR"));
  abre(1);
  dialogs.clearShown();
  dialogs.yes(QStringLiteral("Atualização de mensagem"));
  gerente->btConfirmar1->click();
  const QString texto = dialogs.lastText();
  EXPECT_TRUE(texto.startsWith(QStringLiteral("Não foi possível concluir a operação!\n"))) << texto.toStdString();
  EXPECT_TRUE(texto.endsWith(QStringLiteral("\n\nCausa: Nenhuma linha atualizada na tabela VAZORO.TBVOK_MONITOR")))
      << texto.toStdString();
  EXPECT_FALSE(dialogs.wasShown(QStringLiteral("Mensagem atualizada com sucesso!")));
}

// Without the monitor's row every UPDATE changes nothing: pages 0 to 2 say
// so as they say a refusal, never "atualizado com sucesso".
TEST_F(GerenteManutencaoTest, AtualizacaoQueNaoAlteraLinhaEhFalha) {
  db.engine().execute(QStringLiteral("DELETE FROM VAZORO.TBVOK_MONITOR"));
  const QString falha = QStringLiteral("Ocorreu um erro na atualização. Tente novamente mais tarde!");
  // Each entry gives a page index, the question to answer Yes, a pointer to the TfGerente button
  // member, and the success text that must not appear.
  const struct Pagina {
    int indice;
    const char *pergunta;
    QPushButton *TfGerente::*botao;
    const char *sucesso;
  } paginas[] = {
      {0, "Esta opção objetiva atualizar o modo operacional", &TfGerente::btConfirmar2,
       "Parâmetro Desbloqueado, atualizado com sucesso!"},
      {1, "Atualização de mensagem", &TfGerente::btConfirmar1, "Mensagem atualizada com sucesso!"},
      {2, "Confirma atualização desse parâmetro (3.2.5.8)", &TfGerente::btEnviarVersao,
       "Parâmetro atualizado com sucesso!"},
  };
  // RadioGroup1 is set to 1 for every page; only page 0 reads it. The button is reached through
  // the member pointer, so one loop body serves all three pages.
  for (const Pagina &p : paginas) {
    abre(p.indice);
    gerente->RadioGroup1->setItemIndex(1);
    dialogs.clearShown();
    rec->statements.clear();
    erros = 0;
    dialogs.yes(QString::fromUtf8(p.pergunta));
    (gerente.get()->*p.botao)->click();
    // Exactly one UPDATE is still sent per page. The failure is found from the row count after the
    // statement, not by skipping it.
    EXPECT_EQ(updates().size(), 1) << p.indice;
    EXPECT_FALSE(dialogs.wasShown(QString::fromUtf8(p.sucesso))) << p.indice;
    // The message page's failures go to the handler; the others name it.
    if (p.indice == 1)
      EXPECT_EQ(erros, 1);
    else
      EXPECT_EQ(dialogs.lastText(), falha) << p.indice;
    EXPECT_FALSE(dm->spc()->Connected()) << p.indice;
    EXPECT_TRUE(gerente->stMensagens->text().isEmpty()) << p.indice;
  }
  // The failed version write leaves the label at the login's 3.0.1.0.
  EXPECT_EQ(gerente->labVersaoBanco->text(), QStringLiteral("Versão ativa: 3.0.1.0"));

  // The mode and the version are required: the row cannot lose them.
  db.engine().execute(QStringLiteral("INSERT INTO VAZORO.TBVOK_MONITOR (CD_MODO_OPERACAO, DS_VERSAO) VALUES (1, "
                                     "'3.0.1.0')"));
  // Each statement would drop the mode or the version, or add a row without them, and the engine
  // throws on each. An empty version string is refused like NULL.
  for (const char *sql : {"UPDATE VAZORO.TBVOK_MONITOR SET CD_MODO_OPERACAO=NULL",
                          "UPDATE VAZORO.TBVOK_MONITOR SET DS_VERSAO=''",
                          "INSERT INTO VAZORO.TBVOK_MONITOR (OBS_USUARIO) VALUES ('x')"})
    EXPECT_ANY_THROW(db.engine().execute(QString::fromLatin1(sql))) << sql;
  // The refused statements left the inserted row as it was.
  EXPECT_EQ(monitor("DS_VERSAO"), QStringLiteral("3.0.1.0"));
}

// --- the tab area -------------------------------------------------------------------------------

TEST_F(GerenteManutencaoTest, GuiaGuardadaAoFecharEAjudaPorPagina) {
  // Closing the console stores the current tab index, 4, under section GERENTE, key Pos_Guia.
  abre(4);
  gerente->close();
  EXPECT_EQ(ini->ReadString(QStringLiteral("GERENTE"), QStringLiteral("Pos_Guia")), QStringLiteral("4"));
  // A new console keeps its tab area hidden after show(). Only item I.1 makes it visible, and it
  // opens on the stored tab 4.
  gerente = std::make_unique<TfGerente>();
  gerente->show();
  EXPECT_FALSE(gerente->PageControl1->isVisible());
  gerente->ExecutaItem(QStringLiteral("I.1"));
  EXPECT_TRUE(gerente->PageControl1->isVisible());
  EXPECT_EQ(gerente->PageControl1->currentIndex(), 4);
  // The pages, in order, under their names.
  QStringList nomes;
  for (int i = 0; i < gerente->PageControl1->count(); ++i)
    nomes << gerente->PageControl1->widget(i)->objectName();
  EXPECT_EQ(nomes.join(u' '), QStringLiteral("tsModoOperacao tsMensagem tsVersao tsErroNumeroSerie "
                                             "tsFlagRecadastramento tsFL_Autorizado tsDesenvolvedoresPAF "
                                             "tsManutencaoERPAF TabSheet1 tsUsuariosDesligados"));

  // The help form is registered by name with a factory returning this stack instance, so the
  // button opens a form the test can inspect.
  TfHelp ajuda;
  FormulariosDoMenu::RegistraInstancia(QStringLiteral("TfHelp"), [&] { return &ajuda; });
  registrados << QStringLiteral("TfHelp");
  QString mostrado;
  gerente->PageControl1->setCurrentIndex(0);
  // When the TfHelp modal opens, the callback copies its memo text and closes it with OK.
  aoAbrirModal<TfHelp>([&](TfHelp &h) {
    mostrado = h.Memo1->toPlainText();
    h.btOK->click();
  });
  gerente->btAjuda->click();
  EXPECT_TRUE(mostrado.startsWith(QStringLiteral("Este recurso visa permitir o bloqueio temporário")));
  EXPECT_EQ(mostrado, AjudaDaGuia(0));
  // Pages 5 to 9 have no help text. Each click shows only the single "Ajuda não disponível"
  // message.
  for (int pagina = 5; pagina <= 9; ++pagina) {
    gerente->PageControl1->setCurrentIndex(pagina);
    dialogs.clearShown();
    gerente->btAjuda->click();
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Ajuda não disponível para este tópico!")}) << pagina;
  }
}

TEST_F(GerenteManutencaoTest, CompressaoSoParaAContaDesignada) {
  abre(0);
  // Tab 8 is hidden for the default account. Setting IdentificadorAcesso to the value below and
  // running FormActivate makes it visible.
  EXPECT_FALSE(gerente->PageControl1->isTabVisible(8));
  UsuarioLogado.IdentificadorAcesso = QStringLiteral("12345674");
  gerente->FormActivate();
  EXPECT_TRUE(gerente->PageControl1->isTabVisible(8));

  const QDir pasta(tmp.path());
  // Twelve bytes repeated 500 times gives a 6000-byte file to compress and restore.
  const QByteArray conteudo = QByteArray("MF de teste\n").repeated(500);
  for (const char *nome : {"a.MF", "a", "b.zib"}) {
    QFile f(pasta.filePath(QString::fromLatin1(nome)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
  }
  // Destination cases: "a.MF" gives "a.zib", "a" gives "a.zib", and "b.zib" gives "b.zib.zib". The
  // source file is never the destination.
  const struct {
    const char *origem, *destino;
  } casos[] = {{"a.MF", "a.zib"}, {"a", "a.zib"}, {"b.zib", "b.zib.zib"}};
  for (const auto &c : casos) {
    const QString origem = pasta.filePath(QString::fromLatin1(c.origem));
    const QString destino = pasta.filePath(QString::fromLatin1(c.destino));
    EXPECT_EQ(DestinoDaCompressao(origem), destino);
    // The previous destination is removed first. If the destination ever equalled the source, an
    // empty name would be passed and nothing would be removed.
    QFile::remove(destino == origem ? QString() : destino);
    // The file dialog is queued to return this source path when BitBtn2 asks for a file.
    dialogs.file(origem);
    gerente->BitBtn2->click();
    const QString volta = pasta.filePath(QStringLiteral("volta"));
    QFile::remove(volta);
    // The .zib is restored into "volta". Its bytes must equal the original content, which proves
    // the round trip.
    DescompactaArquivo(destino, volta);
    QFile v(volta);
    ASSERT_TRUE(v.open(QIODevice::ReadOnly)) << c.origem;
    EXPECT_EQ(v.readAll(), conteudo) << c.origem;
    QFile o(origem);
    ASSERT_TRUE(o.open(QIODevice::ReadOnly));
    EXPECT_EQ(o.readAll(), conteudo) << c.origem; // the source untouched
  }
  EXPECT_TRUE(mensagens().isEmpty()); // nothing is reported
  // A dot in a folder name is not taken as an extension, so ".zib" is appended to the file name.
  EXPECT_EQ(DestinoDaCompressao(QStringLiteral("/x/dir.v2/arq")), QStringLiteral("/x/dir.v2/arq.zib"));
  EXPECT_EQ(erros, 0);
}

TEST_F(GerenteManutencaoTest, RegistroDeVersoesANoventaPorCentoELiberado) {
  bool liberado = false;
  QSize tamanho;
  QWidget *dono = nullptr;
  // The factory for this form name builds a DialogoFalso owned by the widget it receives. It
  // points the fake's liberado at the local flag, which must be true after the click.
  FormulariosDoMenu::Registra(QStringLiteral("TfCadastroVersoes_ER_PAF"), [&](QWidget *d) {
    auto *f = new DialogoFalso(d);
    f->liberado = &liberado;
    // When the dialog is shown, the callback records the size and owner it was shown with and
    // returns Accepted.
    f->aoExibir = [&](DialogoFalso &self) {
      tamanho = self.tamanho;
      dono = self.dono;
      return int(QDialog::Accepted);
    };
    return f;
  });
  registrados << QStringLiteral("TfCadastroVersoes_ER_PAF");
  abre(7);
  gerente->Button2->click();
  EXPECT_TRUE(liberado);
  EXPECT_EQ(dono, gerente.get());
  const QRect tela = gerente->screen()->availableGeometry();
  // The size is 90% of the screen's available area, truncated by int(). For example, 1920x1040
  // gives 1728x936.
  EXPECT_EQ(tamanho, QSize(int(tela.width() * 0.9), int(tela.height() * 0.9)));
}

} // namespace
