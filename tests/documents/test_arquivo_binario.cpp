/*
 * Tests the dialog that picks the fiscal memory (MF) file and the viewer's gate that asks for that
 * file again before a print or PDF. A table test checks the name, extension, length and size
 * messages of RegraDoArquivoMF. ArquivoBinarioTest builds on AtestadoTest: it points ConfigIni at
 * an INI file in the temporary program folder and replaces
 * ServicosDoCertificado::GravaArquivoBinario with a recorder, restoring both in TearDown. The
 * tests drive the form with clicks, keys and scripted dialogs, and drive the gate with
 * certificates written to the test database.
 */
#include "atestado_fixture.h"
#include "core/uAplicativo.h"
#include "core/uServicosDoCertificado.h"
#include "documents/uArquivoBinario.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/StatusLine.h"
#include "support/EventosDoSistema.h"
#include "support/Modal.h"

#include <QGroupBox>
#include <QLabel>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest/QTest>

namespace {

// A 20-character serial, so with the 19-character "_20250314_110005.MF" the expected name length
// is 39.
const QString kSerie20 = QStringLiteral("FT010000000000000123");
const QString kEmail = QStringLiteral("suporte.voke@sefaz.qz.gov.example");

// Creates or truncates the file and resizes it, so a file of the given size exists without writing
// any content; a failed ASSERT returns only from this helper.
void EscreveArquivo(const QString &caminho, qint64 tamanho) {
  QFile f(caminho);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.resize(tamanho);
}

} // namespace

// An empty expected text means the file is accepted. Worked lengths: "_2025.MF" gives 20+8=28
// against 39, and " 2025 03.MF" gives 31 with the first blank at position 21, right after the
// serial. The empty name with size -1 reports the extension, so that check comes before the size
// checks. ".mf" passes while the lower-cased serial fails, so the extension test ignores case and
// the prefix test does not. kTamanhoMaximoMF passes and one more byte fails, so the limit is
// inclusive. Both 0 and -1 are invalid sizes.
TEST(RegraDoArquivoMF, NameAndSizeMustFitTheSerial) {
  const QString certo = kSerie20 + QStringLiteral("_20250314_110005.MF"); // 20 + 19
  ASSERT_EQ(certo.size(), 39);
  struct Caso {
    QString nome, serie;
    qint64 tamanho;
    QString erro;
  } casos[] = {
      {certo, kSerie20, 1000, QString()},
      {kSerie20 + QStringLiteral("_20250314_110005.mf"), kSerie20, 1000, QString()},
      {kSerie20 + QStringLiteral(" 20250314 110005.MF"), kSerie20, 1000, QString()}, // blanks, right length
      {certo, kSerie20, kTamanhoMaximoMF, QString()},
      {QString(), kSerie20, -1, QStringLiteral("Extensão do arquivo não corresponde ao padrão esperado (.MF)")},
      {kSerie20 + QStringLiteral("_20250314_110005.TXT"), kSerie20, 1000,
       QStringLiteral("Extensão do arquivo não corresponde ao padrão esperado (.MF)")},
      {certo.toLower(), kSerie20, 1000,
       QStringLiteral("Nome do arquivo deve iniciar com o número do ECF (") + kSerie20 + u')'},
      {kSerie20 + QStringLiteral("_2025.MF"), kSerie20, 1000,
       QStringLiteral("Tamanho do nome do arquivo (28) não corresponde ao tamanho esperado para este ECF (39)!")},
      {kSerie20 + QStringLiteral(" 2025 03.MF"), kSerie20, 1000,
       QStringLiteral("Tamanho do nome do arquivo (31) não corresponde ao tamanho esperado para este ECF (39)!\nHá "
                      "espaço(s) no nome do arquivo que devem ser removidos.\nPrimeira ocorrência na posição 21")},
      {certo, kSerie20, kTamanhoMaximoMF + 1,
       QStringLiteral("Tamanho do arquivo excede o tamanho máximo esperado de 10 mb!\nContate o suporte ") + kEmail +
           QStringLiteral(" para orientações")},
      {certo, kSerie20, 0, QStringLiteral("Tamanho do arquivo inválido (sem conteúdo?...)!")},
      {certo, kSerie20, -1, QStringLiteral("Tamanho do arquivo inválido (sem conteúdo?...)!")},
  };
  // The streamed name identifies the failing row.
  for (const Caso &k : casos)
    EXPECT_EQ(RegraDoArquivoMF(k.nome, k.serie, k.tamanho, kEmail), k.erro) << k.nome.toStdString();
}

class ArquivoBinarioTest : public AtestadoTest {
 protected:
  void SetUp() override {
    AtestadoTest::SetUp();
    // The global ConfigIni is replaced, so the remembered MF folder is written inside the
    // temporary folder.
    delete ConfigIni;
    ConfigIni = new IniFile(PastaAplicativo + QStringLiteral("CONFIG.INI"));
    gravaAnterior = ServicosDoCertificado::GravaArquivoBinario;
    // The post-decrement lets the first gravacoesAceitas calls succeed and every later one fail;
    // each call is recorded as "ecf|file".
    ServicosDoCertificado::GravaArquivoBinario = [this](const QString &ecf, const QString &arquivo) {
      gravacoes << ecf + u'|' + arquivo;
      return gravacoesAceitas-- > 0;
    };
    form = std::make_unique<TfArquivoBinario>();
  }
  // The form is destroyed before the hook it may call is restored; MensagemRetorno is global and
  // would otherwise carry text into the next test.
  void TearDown() override {
    form.reset();
    ServicosDoCertificado::GravaArquivoBinario = gravaAnterior;
    delete ConfigIni;
    ConfigIni = nullptr;
    MensagemRetorno.clear();
    AtestadoTest::TearDown();
  }
  // A certificate of a version the gate judges, declared with its file.
  void certificadoComArquivoDeclarado(qint64 id, const char *flags = "S-0111---------") {
    insereAtestado(id);
    db.engine().execute(QStringLiteral("UPDATE VAZORO.TBVOK_INTERVENCOES SET DS_VERSAO_SOFT='3.0.1.0', "
                                       "FL_FLAG_CONTROLE='%1' WHERE ID_ATESTADO=%2")
                            .arg(QString::fromLatin1(flags))
                            .arg(id));
    abreIntervencao(id);
    viewer->dsFonteDados.DataSet = dm->cdsIntervencoes;
    ArqFormularioAtual = ArqFormularioAtestado;
  }
  // The 4096 bytes are what the form later shows as "4096 bytes"; the name starts with the serial
  // that insereAtestado stores.
  QString arquivoMF(const QString &sufixo = QStringLiteral("_20250314_110005.MF")) {
    const QString caminho = PastaAplicativo + QStringLiteral("MF/FT0100000123") + sufixo;
    QDir().mkpath(PastaAplicativo + QStringLiteral("MF"));
    EscreveArquivo(caminho, 4096);
    return caminho;
  }

  std::unique_ptr<TfArquivoBinario> form;
  std::function<bool(const QString &, const QString &)> gravaAnterior;
  QStringList gravacoes;
  int gravacoesAceitas = 1;
};

// Before any folder is remembered, the file dialog starts inside the program folder.
TEST_F(ArquivoBinarioTest, ChosenFileIsShownCheckedAndItsFolderRemembered) {
  const QString mf = arquivoMF();
  form->Serie = QStringLiteral("FT0100000123");
  dialogs.file(mf);
  form->btLocalizarArquivoClick();
  EXPECT_TRUE(dialogs.shown().last().value.contains(PastaAplicativo)) << dialogs.shown().last().value.toStdString();
  EXPECT_EQ(form->findChild<QTextEdit *>(QStringLiteral("Memo1"))->toPlainText(),
            QDir::toNativeSeparators(PastaAplicativo + QStringLiteral("MF")));
  EXPECT_EQ(form->findChild<QLabel *>(QStringLiteral("stNomeArq"))->text(),
            QStringLiteral("FT0100000123_20250314_110005.MF"));
  EXPECT_EQ(form->findChild<QLabel *>(QStringLiteral("stTamanhoArq"))->text(), QStringLiteral("4096 bytes"));

  // Another serial: refused, the form stays, the folder is remembered.
  form->Serie = QStringLiteral("FT0100000124");
  // The form is shown so that isVisible tells whether a refusal kept it open.
  form->show();
  form->findChild<QToolButton *>(QStringLiteral("btConfirmar"))->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Nome do arquivo deve iniciar com o número do ECF (FT0100000124)"));
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(form->btConfirmar->isEnabled());
  // The folder is remembered even though the file was refused, with a trailing slash.
  EXPECT_EQ(ConfigIni->ReadString(QStringLiteral("PATH"), QStringLiteral("PathArqMF")),
            PastaAplicativo + QStringLiteral("MF/"));

  // A name already stored is refused with its certificate.
  form->Serie = QStringLiteral("FT0100000123");
  // The stored row has another certificate and serial but the same file name, and it is refused,
  // so the duplicate check goes by the name alone.
  db.engine().execute(QStringLiteral("INSERT INTO VAZORO.TBVOK_ARQ_MF (NR_SERIE_EQUIPAMENTO, ID_ATESTADO, NM_ARQUIVO) "
                                     "VALUES ('FT0100000999', 88, 'FT0100000123_20250314_110005.MF')"));
  form->btConfirmar->click();
  EXPECT_EQ(dialogs.lastText(),
            QStringLiteral("Este arquivo já se encontra na base de dados para\no atestado nº 88\ne equipamento nº "
                           "FT0100000999"));
  EXPECT_TRUE(form->isVisible());
  // Without that row, confirming closes the form with Accepted.
  db.engine().execute(QStringLiteral("DELETE FROM VAZORO.TBVOK_ARQ_MF WHERE ID_ATESTADO=88"));
  form->btConfirmar->click();
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(form->result(), int(QDialog::Accepted));

  // The next search starts in the remembered folder.
  dialogs.file(QString());
  // An empty answer cancels the choice: the search starts in the remembered folder and the
  // previous file name is kept.
  form->btLocalizarArquivoClick();
  EXPECT_TRUE(dialogs.shown().last().value.contains(PastaAplicativo + QStringLiteral("MF/")));
  EXPECT_EQ(form->OpenDialogBinario.FileName, mf);
}

TEST_F(ArquivoBinarioTest, GatePassesWithoutAQueryOrByTheStoredFile) {
  const struct {
    const char *versao, *flags;
    bool dispensado;
  } casos[] = {{"3.00.03", "S-0111---------", true},  {"01.00.05", "S-0111---------", true},
               {"2.1.0.6", "S-0111---------", true},  {"3.1.0", "S-0111---------", false},
               {"3.0.1.0", "S-0111---------", false}, {"3.0.1.0", "S0-211---------", true},
               {"3.0.1.0", "S-0-12---------", true},  {"3.0.1.0", "S--", true}};
  for (const auto &k : casos)
    EXPECT_EQ(TfAtestado::ReenvioDispensado(QString::fromLatin1(k.versao), QString::fromLatin1(k.flags)), k.dispensado)
        << k.versao << " " << k.flags;

  // A certificate in progress passes without asking the server.
  certificadoComArquivoDeclarado(31, "S0---1---------"); // position 4 still "-"
  // Comparing the request count before and after proves the gate sent no query.
  const int pedidos = conn->requestCount();
  EXPECT_TRUE(viewer->ReTransmiteArquivoMF());
  EXPECT_EQ(conn->requestCount(), pedidos);

  // An older certificate passes by the file of the ECF's latest one.
  db.engine().execute(
      QStringLiteral("UPDATE VAZORO.TBVOK_INTERVENCOES SET FL_FLAG_CONTROLE='S-0111---------' WHERE ID_ATESTADO=31"));
  // insereAtestado always writes the same ECF serial, so 32 becomes that ECF's latest certificate.
  insereAtestado(32);
  // The demo's row of the ECF, moved to the latest certificate.
  db.engine().execute(
      QStringLiteral("UPDATE VAZORO.TBVOK_ARQ_MF SET ID_ATESTADO=32 WHERE NR_SERIE_EQUIPAMENTO='FT0100000123'"));
  // The viewer now shows the older certificate 31, and the stored file belongs to 32, the latest,
  // so the gate passes without a dialog.
  abreIntervencao(31);
  EXPECT_TRUE(viewer->ReTransmiteArquivoMF());
  EXPECT_TRUE(dialogs.shown().isEmpty());
  // With the file back on 31 the gate asks; answering No refuses with its caption, No as the
  // default button, and no store.
  db.engine().execute(QStringLiteral("UPDATE VAZORO.TBVOK_ARQ_MF SET ID_ATESTADO=31 WHERE ID_ATESTADO=32"));
  dialogs.no(QStringLiteral("Deseja retransmitir o arquivo agora?"));
  EXPECT_FALSE(viewer->ReTransmiteArquivoMF());
  ASSERT_EQ(dialogs.shown().size(), 1);
  EXPECT_EQ(dialogs.shown()[0].caption, QStringLiteral("Erro de envio de arquivo MF"));
  EXPECT_EQ(dialogs.shown()[0].defaultButton, mbNo);
  EXPECT_TRUE(gravacoes.isEmpty());
}

TEST_F(ArquivoBinarioTest, GateSendsTheFileAgainUnderTheViewersEcf) {
  certificadoComArquivoDeclarado(41);
  const QString mf = arquivoMF();
  // The certificate form may show another ECF: the viewer's record decides.
  dialogs.yes(QStringLiteral("Deseja retransmitir o arquivo agora?")).file(mf);
  // The scripted actions run on the modal form: pick the file from the scripted dialog, then
  // confirm.
  aoAbrirModal<TfArquivoBinario>([](TfArquivoBinario &f) {
    f.btLocalizarArquivo->click();
    f.btConfirmar->click();
  });
  EXPECT_TRUE(viewer->ReTransmiteArquivoMF());
  // The store uses the serial of the viewer's record, not the form's.
  EXPECT_EQ(gravacoes, QStringList{QStringLiteral("FT0100000123|") + mf});
  EXPECT_EQ(MensagemRetorno, QStringLiteral("Envio do arquivo binário da MF - Tentativa 1/3: OK \n"));
  EXPECT_TRUE(viewer->stMensagens->text().isEmpty());

  // Three failed stores refuse the print with the support's address.
  gravacoes.clear();
  MensagemRetorno.clear();
  // With zero accepted stores, all three attempts fail.
  gravacoesAceitas = 0;
  dialogs.yes(QStringLiteral("Deseja retransmitir")).file(mf);
  aoAbrirModal<TfArquivoBinario>([](TfArquivoBinario &f) {
    f.btLocalizarArquivo->click();
    f.btConfirmar->click();
  });
  EXPECT_FALSE(viewer->ReTransmiteArquivoMF());
  EXPECT_EQ(gravacoes.size(), 3);
  EXPECT_EQ(MensagemRetorno.count(QStringLiteral("/3: Erro - \n")), 3);
  // The failure line has two blanks after the dash and the success line one; both are matched
  // exactly.
  EXPECT_TRUE(MensagemRetorno.startsWith(QStringLiteral("Envio do arquivo binário da MF -  Tentativa 1/3: Erro")));
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Não foi possível a transmissão do arquivo da memória fiscal!\nFavor "
                                               "contatar o responsável pelo suporte ") +
                                    kEmail);

  // A cancelled choice refuses with its own text.
  dialogs.yes(QStringLiteral("Deseja retransmitir"));
  // Cancelling the form gives its own refusal text.
  aoAbrirModal<TfArquivoBinario>([](TfArquivoBinario &f) { f.btCancelar->click(); });
  EXPECT_FALSE(viewer->ReTransmiteArquivoMF());
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Procedimento de localização do Arquivo MF, cancelado!\n"
                                               "Impressão/Geração em PDF não permitida!"));
  // Every scripted answer must have been used.
  EXPECT_EQ(dialogs.remaining(), 0);
}

// The form from the keyboard: the captions as they are, Alt+F confirms and
// Alt+C cancels (the caption's last mark, the other marks a C of both), and
// Return is Confirmar's but on a button that has the focus.
TEST_F(ArquivoBinarioTest, TeclasConfirmamOuCancelam) {
  const QString mf = arquivoMF();
  form->Serie = QStringLiteral("FT0100000123");
  // The captions are pinned with their marks and trailing blanks, since the accelerators depend on
  // them.
  EXPECT_EQ(form->btConfirmar->text(), QStringLiteral("&Con&firmar    "));
  EXPECT_EQ(form->btCancelar->text(), QStringLiteral("&Cancelar    "));
  const struct {
    const char *nome;
    QWidget *foco;
    int tecla;
    Qt::KeyboardModifiers modificadores;
    int resultado;
  } casos[] = {
      {"Return no memo", form->Memo1, Qt::Key_Return, Qt::NoModifier, QDialog::Accepted},
      {"Enter do teclado numérico", form->Memo1, Qt::Key_Enter, Qt::KeypadModifier, QDialog::Accepted},
      {"Return em Confirmar", form->btConfirmar, Qt::Key_Return, Qt::NoModifier, QDialog::Accepted},
      {"Return em Cancelar", form->btCancelar, Qt::Key_Return, Qt::NoModifier, QDialog::Rejected},
      {"Alt+F", form->Memo1, Qt::Key_F, Qt::AltModifier, QDialog::Accepted},
      {"Alt+C", form->Memo1, Qt::Key_C, Qt::AltModifier, QDialog::Rejected},
  };
  // Each case starts with a valid file and a result of -1, so a result left by the previous case
  // cannot pass.
  for (const auto &c : casos) {
    SCOPED_TRACE(c.nome);
    form->OpenDialogBinario.FileName = mf;
    form->setResult(-1);
    form->show();
    // The form must be the active window for shortcuts and Return to reach it.
    QApplication::setActiveWindow(form.get());
    c.foco->setFocus();
    // Lets the focus change take effect before the key is sent.
    QCoreApplication::processEvents();
    QTest::keyClick(c.foco, Qt::Key(c.tecla), c.modificadores);
    // A button's accelerator clicks it a moment later, as a click drawn.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !form->isVisible(); }, 1000));
    EXPECT_EQ(form->result(), c.resultado);
    // Hidden so the next case can show the form again.
    form->hide();
  }
  // No message at all means no validation refused any of these confirmations.
  EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'|').toStdString();

  // A file chosen, the focus waits on Confirmar: Return confirms it.
  form->OpenDialogBinario.FileName.clear();
  form->setResult(-1);
  form->show();
  QApplication::setActiveWindow(form.get());
  form->btLocalizarArquivo->setFocus();
  dialogs.file(mf);
  // Space clicks the focused button, which opens the scripted file dialog.
  QTest::keyClick(form->btLocalizarArquivo, Qt::Key_Space);
  ASSERT_EQ(form->OpenDialogBinario.FileName, mf);
  // After a file is chosen, the focus moves to Confirmar, so Return confirms.
  EXPECT_EQ(form->focusWidget(), form->btConfirmar);
  QTest::keyClick(form->focusWidget(), Qt::Key_Return);
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(form->result(), int(QDialog::Accepted));
  EXPECT_EQ(dialogs.remaining(), 0);
}

// The status line's hint follows the focus: it asks for the file while the
// focus is on "Localizar Arquivo", and goes once the file is chosen and the
// focus waits on "Confirmar" (also when the focus comes back from the memo).
TEST_F(ArquivoBinarioTest, TheHintForTheFileGoesWhenTheFocusMovesOn) {
  const QString mf = arquivoMF();
  form->Serie = QStringLiteral("FT0100000123");
  form->show();
  QApplication::setActiveWindow(form.get());
  // The focus hint only appears once the window is really active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  EXPECT_EQ(form->stMensagens->text(), QStringLiteral("Informe o local do arquivo de Memória Fiscal"));
  form->btLocalizarArquivo->setFocus(Qt::TabFocusReason);
  dialogs.file(mf);
  // The key goes through the system event helper to the focused button; the wait lets the queued
  // click and focus move run.
  EventosDoSistema::Tecla(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  EventosDoSistema::Espera(100);
  ASSERT_EQ(form->OpenDialogBinario.FileName, mf);
  EXPECT_EQ(QApplication::focusWidget(), form->btConfirmar);
  EXPECT_EQ(form->stMensagens->text(), QString());
  // Back on the first step, the hint with it; on to a control without one,
  // it goes again.
  EventosDoSistema::Tecla(Qt::Key_Backtab, Qt::ShiftModifier);
  // Shift+Backtab returns to Localizar Arquivo and brings its hint back.
  EventosDoSistema::Espera(50);
  EXPECT_EQ(QApplication::focusWidget(), form->btLocalizarArquivo);
  EXPECT_EQ(form->stMensagens->text(), QStringLiteral("Informe o local do arquivo de Memória Fiscal"));
  // Tab moves on to Confirmar, which has no hint, so the status line clears again.
  EventosDoSistema::Tecla(Qt::Key_Tab);
  EventosDoSistema::Espera(50);
  EXPECT_EQ(QApplication::focusWidget(), form->btConfirmar);
  EXPECT_EQ(form->stMensagens->text(), QString());
  // Hidden before TearDown destroys the form.
  form->hide();
}
