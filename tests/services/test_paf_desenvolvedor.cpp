// The declaration dialog and the developer's registration of PAF-ECF programs
// through their widgets: the digest typed or generated, the checks of the
// record, the declaration, the row written, and blocking.
#include "paf_fixture.h"

#include "core/uControles.h"
#include "platform/dataset/widgets/DataBinder.h"
#include "platform/ui/StatusLine.h"
#include "platform/ui/SystemServices.h"
#include "services/uDesenvolvedores_PAF_Registro.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QFileInfo>

namespace {

// A 32-character hex digest that no seeded program has, used as the new program.
const QString kNovo = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
const QString kDoDemo = QStringLiteral("A1B2C3D4E5F60718293A4B5C6D7E8F90"); // SOFTCAIXA PDV, 20/05/2024 10:12:00

// The dialog alone, answered by each test itself.
class DeclaracaoTest : public PafTest {
 protected:
  // Clearing vigia_ leaves the declaration dialog to the aoAbrirModal hooks installed by each
  // test.
  void SetUp() override {
    PafTest::SetUp();
    vigia_.reset();
  }
};

// Without a choice, the dialog stays open and Prosseguir stays disabled. Once Button(1) is chosen,
// Pergunta returns 1, and the text is shown read-only.
TEST_F(DeclaracaoTest, FecharSemEscolhaRecusadoPorQualquerMeioEEscolhaZeradaACadaVez) {
  bool visivelAposEsc = false, visivelAposFechar = false, habilitadoSemEscolha = true, habilitadoComEscolha = false;
  aoAbrirModal<TfRetornaConcordoNaoConcordo>([&](TfRetornaConcordoNaoConcordo &d) {
    habilitadoSemEscolha = d.btProsseguir->isEnabled();
    // Esc as it reaches the dialog in use (an earlier test may have left another window active).
    d.activateWindow();
    QApplication::setActiveWindow(&d);
    QTest::keyClick(&d, Qt::Key_Escape);
    visivelAposEsc = d.isVisible();
    d.close();
    visivelAposFechar = d.isVisible();
    d.rgConcordancia->Button(1)->click();
    habilitadoComEscolha = d.btProsseguir->isEnabled();
    d.btProsseguir->click();
  });
  EXPECT_EQ(declaracao->Pergunta(QStringLiteral("Texto da declaração")), 1);
  EXPECT_EQ(declaracao->Memo1->toPlainText(), QStringLiteral("Texto da declaração"));
  EXPECT_TRUE(declaracao->Memo1->isReadOnly());
  EXPECT_TRUE(visivelAposEsc);
  EXPECT_TRUE(visivelAposFechar);
  EXPECT_FALSE(habilitadoSemEscolha);
  EXPECT_TRUE(habilitadoComEscolha);
  // Both the Esc key and close() show the same refusal box, so there are two texts.
  EXPECT_EQ(dialogs.texts(), QStringList(2, QStringLiteral("Ciência do <Termo de Cadastro> não definida!")));

  // The next showing asks afresh.
  int escolhaAoAbrir = 0;
  aoAbrirModal<TfRetornaConcordoNaoConcordo>([&](TfRetornaConcordoNaoConcordo &d) {
    // Read when the dialog opens. A value of -1 proves the previous answer was cleared.
    escolhaAoAbrir = d.rgConcordancia->ItemIndex();
    d.rgConcordancia->Button(0)->click();
    d.btProsseguir->click();
  });
  EXPECT_EQ(declaracao->Pergunta(QStringLiteral("Outra")), 0);
  EXPECT_EQ(escolhaAoAbrir, -1);
}

// Each test starts from a freshly shown registration form, owned here so that TearDown destroys it
// before the base fixture.
class RegistroPafTest : public PafTest {
 protected:
  void SetUp() override {
    PafTest::SetUp();
    form = std::make_unique<TfDesenvolvedores_PAF_Registro>();
    form->show();
  }
  void TearDown() override {
    form.reset();
    PafTest::TearDown();
  }
  ClientDataSet *ds() const { return form->cdsTabelaPAF; }
  Field *campo(const char *nome) const { return ds()->FieldByName(QString::fromLatin1(nome)); }
  // Edits maps a field name to its line edit. An unknown name gives a null pointer.
  QLineEdit *ed(const char *nome) const { return form->Edits.value(QString::fromLatin1(nome)); }
  // Calls the handler directly, skipping the button's enablement. This lets short or invalid
  // digests reach the checks.
  void confirmaMD5(const QString &md5) {
    form->meMD5->setText(md5);
    form->btConfirmarMD5Click();
  }
  // The program's data as a person fills it, a commercial program under 01.06.
  void preencheDados() {
    Digita(ed("DS_APLICATIVO"), QStringLiteral("O'BRIEN PDV"));
    Digita(ed("CD_VERSAO"), QStringLiteral("1.0.0"));
    // When a generated digest has already filled the file name, size and date, they are kept.
    if (ed("DS_ARQ_EXEC_PRINC")->text().isEmpty()) {
      Digita(ed("DS_ARQ_EXEC_PRINC"), QStringLiteral("OBPDV.EXE"));
      Digita(ed("NM_TAMANHO"), QStringLiteral("123"));
      Digita(ed("DT_GERACAO"), QStringLiteral("14/03/2025 09:00:00"));
    }
    Digita(ed("DS_LING_PROG"), QStringLiteral("C++"));
    Digita(ed("DS_SO"), QStringLiteral("WINDOWS"));
    Digita(ed("DS_BD"), QStringLiteral("SQLITE"));
    Escolhe(form->cbTipoDesenvolvimento, QStringLiteral("COMERCIALIZÁVEL"));
    Escolhe(form->cbVersaoER, QStringLiteral("01.06"));
  }
  // Generates the digest of a file through "Gerar MD5" and its dialog.
  void gera(const QString &arquivo) {
    // Arms the file dialog's answer before the click that opens it.
    dialogs.file(arquivo);
    form->btGerarMD5->click();
  }
  std::unique_ptr<TfDesenvolvedores_PAF_Registro> form;
};

TEST_F(RegistroPafTest, MD5DigitadoSoAbreOsDadosQuandoValidoENovo) {
  // A program registered without a date. Its duplicate message has no date in it.
  Programa(QStringLiteral("FEDCBA9876543210FEDCBA9876543210"), 1);
  const QString comG = QStringLiteral("0123456789ABCDEF0123456789ABCDEG");
  const QString comAspa = QStringLiteral("0123456789ABCDEF0123456789ABCD'F");
  const struct {
    QString md5;
    QString texto;
  } casos[] = {
      {kNovo.left(31), QStringLiteral("Tamanho do código MD5 deve corresponder a 32 posições")},
      {QString(32, u' '), QStringLiteral("Código MD5 do PAF não informado!")},
      {comG, MarcaCaracteresNaoHexadecimais(comG)},
      {comAspa, MarcaCaracteresNaoHexadecimais(comAspa)},
      {kDoDemo, QStringLiteral("PAF já cadastrado em 20/05/2024 10:12:00!")},
      {QStringLiteral("FEDCBA9876543210FEDCBA9876543210"), QStringLiteral("PAF já cadastrado!")},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.md5.toStdString());
    dialogs.clearShown();
    confirmaMD5(c.md5);
    EXPECT_EQ(dialogs.lastText(), c.texto);
    // No refused digest opens the data group.
    EXPECT_FALSE(form->gbDados->isVisibleTo(form.get()));
  }
  // A quote typed reaches the server doubled.
  EXPECT_TRUE(rec->statements.join(u'\n').contains(QStringLiteral("CD_MD5='0123456789ABCDEF0123456789ABCD''F'")));
  // The box takes 32 characters, and the button offers itself at 32 only.
  form->meMD5->setText(kNovo.left(31));
  form->AtualizaControles();
  EXPECT_FALSE(form->btConfirmarMD5->isEnabled());
  // The edit keeps only 32 characters, so the extra one is dropped.
  form->meMD5->setText(kNovo + QStringLiteral("A"));
  EXPECT_EQ(form->meMD5->text(), kNovo);
  form->AtualizaControles();
  EXPECT_TRUE(form->btConfirmarMD5->isEnabled());

  dialogs.clearShown();
  // A valid new digest opens the data group. It starts an insert carrying the developer's TCR and
  // situation 1, and shows no box.
  form->btConfirmarMD5->click();
  EXPECT_TRUE(dialogs.texts().isEmpty());
  EXPECT_TRUE(form->gbDados->isVisibleTo(form.get()));
  EXPECT_EQ(campo("CD_TCR_EMP_DES")->AsString(), QStringLiteral("000018"));
  EXPECT_EQ(campo("ID_SITUACAO")->AsInteger(), 1);
  EXPECT_EQ(ds()->State(), DataSetState::Insert);
}

TEST_F(RegistroPafTest, OutroPerfilNaoConfirmaMD5) {
  // Another profile is refused before any digest lookup, so no CD_MD5= statement is recorded.
  UsuarioLogado.CodigoPerfil = perfilQAL;
  confirmaMD5(kNovo);
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Ação exclusiva do perfil Desenvolvedor de PAF!"));
  EXPECT_FALSE(form->gbDados->isVisibleTo(form.get()));
  EXPECT_TRUE(rec->statements.filter(QStringLiteral("CD_MD5=")).isEmpty());
}

TEST_F(RegistroPafTest, ArquivoEscolhidoParaGerarOMD5) {
  const QString registrado = Executavel(QStringLiteral("JA.EXE"), QByteArrayLiteral("registrado"));
  Programa(MD5DoArquivo(registrado), 1, QStringLiteral("TO_DATE('02/01/2025 08:30:15', 'dd/mm/yyyy hh24:mi:ss')"));
  const QString extensao = QStringLiteral("Extensão de arquivo não contida num padrão esperado para arquivo executável!");
  // File names count up to 30 characters: 27 + ".EXE" is 31 and is refused, while 26 + ".EXE" is
  // 30 and passes. "APP.EX" passes. A file with no extension passes only when DS_SO was typed
  // first.
  const struct {
    QString arquivo;
    QString so; // DS_SO typed before
    QString texto; // empty: generated
  } casos[] = {
      {Executavel(QString(27, u'A') + QStringLiteral(".EXE")),
       {},
       QStringLiteral("Tamanho do nome do arquivo excede o tamanho padrão esperado de 30 caracteres")},
      {Executavel(QString(26, u'B') + QStringLiteral(".EXE")), {}, {}},
      {Executavel(QStringLiteral("APP.EX")), {}, {}},
      {Executavel(QStringLiteral("SEMEXTENSAO")), {}, extensao},
      {Executavel(QStringLiteral("LEIAME.TXT")), {}, extensao},
      {Executavel(QStringLiteral("scpdv")), QStringLiteral("LINUX MINT"), {}},
      {QCoreApplication::applicationFilePath(), {}, QStringLiteral("Aplicativo selecionado está em uso no momento!")},
      {pasta.path(), {}, QStringLiteral("Seleção de diretório não aplicável a este propósito!")},
      {registrado, {}, QStringLiteral("PAF já cadastrado em 02/01/2025 08:30:15!")},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.arquivo.toStdString());
    form->meMD5->clear();
    if (!c.so.isEmpty())
      campo("DS_SO")->setAsString(c.so);
    dialogs.clearShown();
    gera(c.arquivo);
    EXPECT_TRUE(form->btGerarMD5->isEnabled());
    if (c.texto.isEmpty()) {
      // On success the digest is the file's own, and the file name, size and generation time are
      // taken from the file.
      EXPECT_EQ(form->meMD5->text(), MD5DoArquivo(c.arquivo));
      EXPECT_TRUE(form->gbDados->isVisibleTo(form.get()));
      EXPECT_EQ(campo("DS_ARQ_EXEC_PRINC")->AsString(), QFileInfo(c.arquivo).fileName());
      EXPECT_EQ(campo("NM_TAMANHO")->AsInteger(), QFileInfo(c.arquivo).size());
      EXPECT_EQ(campo("DT_GERACAO")->AsDateTime(), QDateTime(QDate(2025, 3, 14), QTime(9, 0, 0)));
      EXPECT_TRUE(form->MD5GeradoDoArquivo);
      // A digest generated here is not confirmed by hand.
      form->AtualizaControles();
      // A generated digest keeps Confirmar MD5 disabled, so it cannot also be confirmed by hand.
      EXPECT_FALSE(form->btConfirmarMD5->isEnabled());
    } else {
      EXPECT_EQ(dialogs.lastText(), c.texto);
      EXPECT_TRUE(form->meMD5->text().isEmpty());
    }
  }
}

TEST_F(RegistroPafTest, ChecagensDoRegistroListadasSemNadaGravar) {
  // Every failing check is listed under this heading in one box, each on its own line ending in a
  // newline.
  const QString corrija = QStringLiteral("Favor corrigir ou preencher os campos abaixo: \n\n");
  const struct {
    QString geracao;
    QString tipo;
    QString nucleo;
    QString texto; // empty: passes on to the declaration
  } casos[] = {
      {QStringLiteral("31/12/2009 23:59:59"), {}, {},
       corrija + QStringLiteral("Data Geração menor que data mínima de referência 01/01/2010\n")},
      {QStringLiteral("15/03/2025 00:00:00"), {}, {}, corrija + QStringLiteral("Data Geração maior que data atual\n")},
      {QStringLiteral("14/03/2025 23:59:59"), {}, {}, {}},
      {QStringLiteral("14/03/2025 09:00:00"), QStringLiteral("EXCLUSIVO PRÓPRIO"), QStringLiteral("11111111"),
       corrija + QStringLiteral("Núcleo CNPJ inválido! Dígitos replicados.\n")},
      {QStringLiteral("14/03/2025 09:00:00"), QStringLiteral("EXCLUSIVO TERCEIRIZADO"), QStringLiteral(" "),
       corrija + QStringLiteral("Núcleo do CNPJ empresa usuária não informado!\n")},
  };
  // One record is filled in once. Each case then changes only the generation time, the type, and
  // the nucleus.
  confirmaMD5(kNovo);
  preencheDados();
  for (const auto &c : casos) {
    SCOPED_TRACE(c.geracao.toStdString() + " " + c.tipo.toStdString());
    Digita(ed("DT_GERACAO"), c.geracao);
    Escolhe(form->cbTipoDesenvolvimento, c.tipo.isEmpty() ? QStringLiteral("COMERCIALIZÁVEL") : c.tipo);
    if (!c.nucleo.isEmpty()) {
      Digita(ed("CD_NUCLEO_CNPJ_EMP_USR"), c.nucleo);
      Digita(ed("DS_EMP_USR"), QStringLiteral("MERCADINHO"));
    }
    dialogs.clearShown();
    // A passing case reaches the declaration. Answer 1 declines, so nothing is written and the
    // data set stays in insert.
    if (c.texto.isEmpty())
      RespondeDeclaracao(1);
    form->btConfirmarRegistro->click();
    EXPECT_EQ(dialogs.lastText(), c.texto.isEmpty()
                                      ? QStringLiteral("Inclusão de PAF não realizada por opção do usuário!")
                                      : c.texto);
    EXPECT_EQ(ds()->State(), DataSetState::Insert);
  }
  EXPECT_TRUE(Sentencas(QStringLiteral("INSERT")).isEmpty());
}

TEST_F(RegistroPafTest, TamanhoEDataDivergentesDoArquivoGerado) {
  const QString arquivo = Executavel(QStringLiteral("PDVDEMO.EXE"), QByteArrayLiteral("PDV de demonstração"));
  gera(arquivo);
  preencheDados();
  // The real size is read from the file, so the expected message can name both sizes.
  const qint64 real = QFileInfo(arquivo).size();
  Digita(ed("NM_TAMANHO"), QString::number(real + 1));
  Digita(ed("DT_GERACAO"), QStringLiteral("14/03/2025 09:00:01"));
  form->btConfirmarRegistro->click();
  // The size and time mismatches are both reported in one box, with the file's full path in the
  // time line.
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Favor corrigir ou preencher os campos abaixo: \n\n") +
                                    QStringLiteral("Tamanho indicado para o arquivo (") + QString::number(real + 1) +
                                    QStringLiteral(" diverge do tamanho real apurado: (") + QString::number(real) +
                                    QStringLiteral(")\nData de geração do arquivo (14/03/2025 09:00:01) diverge da "
                                                   "data real apurada do arquivo ") +
                                    arquivo + QStringLiteral(": (14/03/2025 09:00:00)\n"));
  EXPECT_TRUE(Sentencas(QStringLiteral("INSERT")).isEmpty());
}

TEST_F(RegistroPafTest, VersaoNaoLiberadaPerguntaERecusa) {
  RecordingShell shell;
  Shell::setInstance(&shell);
  confirmaMD5(kNovo);
  preencheDados();
  Escolhe(form->cbVersaoER, QStringLiteral("02.01"));
  form->AtualizaControles();
  // Choosing the unreleased version changes the label only after AtualizaControles runs.
  EXPECT_EQ(form->lbVersaoER->text(), QStringLiteral("Versão ER (Inválida para QZ)"));
  // A Yes to the details question opens the page through Shell. RecordingShell captures it.
  dialogs.yes(QStringLiteral("Deseja consultar mais detalhes no sítio da QAL?"));
  form->btConfirmarRegistro->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Favor corrigir ou preencher os campos abaixo: \n\nEspecificação de "
                                               "Requisitos não mais aceita por Valdoria!\n"));
  ASSERT_EQ(shell.opened.size(), 1);
  EXPECT_TRUE(shell.opened[0].endsWith(QStringLiteral("/empresas/sistemas/ecf/instrucoes/informacao_er.htm")));
  Shell::setInstance(nullptr);
  EXPECT_TRUE(Sentencas(QStringLiteral("INSERT")).isEmpty());
  Escolhe(form->cbVersaoER, QStringLiteral("01.06"));
  form->AtualizaControles();
  EXPECT_EQ(form->lbVersaoER->text(), QStringLiteral("Versão ER"));
}

TEST_F(RegistroPafTest, ConcordoGravaUmaLinhaAtivaComAHoraDoServidor) {
  // A program of the developer whose registration date is not known.
  Programa(QStringLiteral("9D4F2B8C6E1A37509182A3B4C5D6E7F3"), 1);
  confirmaMD5(kNovo);
  preencheDados();
  // An exclusive type chosen and given up: nucleus and user company emptied.
  Escolhe(form->cbTipoDesenvolvimento, QStringLiteral("EXCLUSIVO PRÓPRIO"));
  Digita(ed("CD_NUCLEO_CNPJ_EMP_USR"), QStringLiteral("78901234"));
  Digita(ed("DS_EMP_USR"), QStringLiteral("MERCADINHO"));
  Escolhe(form->cbTipoDesenvolvimento, QStringLiteral("COMERCIALIZÁVEL"));
  form->AtualizaControles();
  EXPECT_FALSE(ed("CD_NUCLEO_CNPJ_EMP_USR")->isEnabled());
  // Answer 0 agrees, and the Yes that follows shows the program just written.
  RespondeDeclaracao(0);
  dialogs.yes(QStringLiteral("Registro concluído com sucesso!\n\nDeseja visualizar/imprimir os dados deste registro?"));
  form->btConfirmarRegistro->click();
  // "Sim" shows the program just registered.
  EXPECT_EQ(campo("CD_MD5")->AsString(), kNovo);
  ASSERT_EQ(Sentencas(QStringLiteral("INSERT")).size(), 1);
  // DS_SITUACAO is a display column and is not written. ID_SITUACAO is stored as 1.
  EXPECT_FALSE(Sentencas(QStringLiteral("INSERT"))[0].contains(QStringLiteral("DS_SITUACAO")));
  const QString onde = QStringLiteral(" FROM VAZORO.TBPAF_ECF WHERE CD_MD5='") + kNovo + u'\'';
  // The validity start and the change time both carry the server's moment. The quote in the name
  // is stored intact.
  EXPECT_EQ(Valor(QStringLiteral("SELECT ID_SITUACAO || '|' || DS_APLICATIVO || '|' || "
                                 "TO_CHAR(DT_VIGENCIA_PAF, 'dd/mm/yyyy hh24:mi:ss') || '|' || "
                                 "TO_CHAR(DT_ALT_REGISTRO, 'dd/mm/yyyy hh24:mi:ss') || '|' || "
                                 "NVL(CD_NUCLEO_CNPJ_EMP_USR, 'nulo') || '|' || NVL(DS_EMP_USR, 'nula')") +
                  onde),
            QStringLiteral("1|O'BRIEN PDV|14/03/2025 10:15:00|14/03/2025 10:15:00|nulo|nula"));
  // The list read again, the new program first and the one without a date last.
  EXPECT_EQ(ds()->State(), DataSetState::Browse);
  // After the reload the new program comes first, and the one without a date comes last.
  ds()->First();
  EXPECT_EQ(campo("CD_MD5")->AsString(), kNovo);
  ds()->Last();
  EXPECT_EQ(campo("CD_MD5")->AsString(), QStringLiteral("9D4F2B8C6E1A37509182A3B4C5D6E7F3"));
  ds()->First();
  EXPECT_EQ(campo("DS_SITUACAO")->AsString(), QStringLiteral("Ativo"));
  EXPECT_FALSE(form->gbDados->isVisibleTo(form.get()));
}

TEST_F(RegistroPafTest, BloqueioSoDeProgramaAtivoDoProprioDesenvolvedor) {
  // Status 2 here is not active, so blocking it is refused.
  Programa(QStringLiteral("11111111111111111111111111111111"), 2,
           QStringLiteral("TO_DATE('01/03/2025', 'dd/mm/yyyy')"));
  Programa(QStringLiteral("22222222222222222222222222222222"), 1,
           QStringLiteral("TO_DATE('02/03/2025', 'dd/mm/yyyy')"));
  // Rebuilding the form makes its list include the two programs just inserted.
  form.reset();
  form = std::make_unique<TfDesenvolvedores_PAF_Registro>();
  form->show();
  form->PageControl1->setCurrentWidget(form->TabConsulta);
  EXPECT_EQ(ds()->State(), DataSetState::Browse);
  const auto vaiPara = [this](const QString &md5) {
    ASSERT_TRUE(ds()->Locate(QStringLiteral("CD_MD5"), {md5}));
  };
  vaiPara(QStringLiteral("11111111111111111111111111111111"));
  form->PopupGrade.Bloqueio->trigger();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Esta alteração requer o status como <ATIVO>!"));

  vaiPara(QStringLiteral("22222222222222222222222222222222"));
  // The Yes is matched by the code shown in the question.
  dialogs.yes(QStringLiteral("Código: 22222222222222222222222222222222"));
  form->PopupGrade.Bloqueio->trigger();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Desabilitação realizada com sucesso!"));
  // Blocking writes status 5 with the server's moment, and the list shows it as Bloqueado.
  EXPECT_EQ(Valor(QStringLiteral("SELECT ID_SITUACAO || ' ' || TO_CHAR(DT_ALT_REGISTRO, 'dd/mm/yyyy hh24:mi:ss') FROM "
                                 "VAZORO.TBPAF_ECF WHERE CD_MD5='22222222222222222222222222222222'")),
            QStringLiteral("5 14/03/2025 10:15:00"));
  vaiPara(QStringLiteral("22222222222222222222222222222222"));
  EXPECT_EQ(campo("DS_SITUACAO")->AsString(), QStringLiteral("Bloqueado"));
  // The UPDATE is restricted to the developer's own TCR.
  EXPECT_TRUE(Sentencas(QStringLiteral("UPDATE"))
                  .last()
                  .endsWith(QStringLiteral("WHERE CD_MD5='22222222222222222222222222222222' AND "
                                           "CD_TCR_EMP_DES='000018'")));

  // Gone meanwhile: the failure, not a success.
  ASSERT_TRUE(ds()->Locate(QStringLiteral("CD_MD5"), {kDoDemo}));
  // The row is deleted behind the list, so the update changes nothing. A failure is shown, and the
  // reloaded list drops the row.
  db.engine().execute(QStringLiteral("DELETE FROM VAZORO.TBPAF_ECF WHERE CD_MD5='") + kDoDemo + u'\'');
  // A Yes with no text answers whatever question comes next.
  dialogs.yes();
  form->PopupGrade.Bloqueio->trigger();
  EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("Ocorreu um erro ao tentar registrar estes dados!")));
  EXPECT_FALSE(ds()->Locate(QStringLiteral("CD_MD5"), {kDoDemo}));

  // Back on the maintenance page a new record begins.
  form->PageControl1->setCurrentWidget(form->TabManutencao);
  // Returning to the maintenance page begins a new insert.
  EXPECT_EQ(ds()->State(), DataSetState::Insert);
}

} // namespace
