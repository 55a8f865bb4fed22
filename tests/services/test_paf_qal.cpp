// The staff registry of PAF-ECF programs through its widgets: the KOVAN
// right, the checks of a new and of an edited program, the statements as
// they reach the server, the digest generated from a file, and blocking.
#include "paf_fixture.h"

#include "platform/dataset/widgets/DataBinder.h"
#include "platform/ui/StatusLine.h"
#include "services/uCadastro_PAF_perfil_QAL.h"

#include <QAction>
#include <QTabWidget>
#include <QToolButton>

namespace {

// MD5 of the program that SetUp inserts. Its generation date, 15/03/2008, is before the 01/01/2010
// minimum that new programs must meet, so the tests use it to show that a stored row skips that
// check.
const QString kAntigo = QStringLiteral("ABCDEF0123456789ABCDEF0123456789");
// The tests expect this key to be stored already: they locate it in the list, and inserting it
// again must be refused with a registration date of 20/05/2024 10:12:00.
const QString kDoDemo = QStringLiteral("A1B2C3D4E5F60718293A4B5C6D7E8F90");

class PafQalTest : public PafTest {
 protected:
  // The user, the server clock and the old row are all set up before the form is created last, so
  // the form's list can already hold the inserted row.
  void SetUp() override {
    PafTest::SetUp();
    // Every field of the logged user is reset, so nothing leaks in from another test. Only profile
    // QAL with department KOVAN is then set, which is the one pairing allowed to save.
    UsuarioLogado = TUsuarioLogado();
    UsuarioLogado.CodigoPerfil = perfilQAL;
    UsuarioLogado.Departamento = QStringLiteral("KOVAN");
    // With the server clock fixed at 14/03/2025 10:15:00, a generation date of 15/03/2025 counts
    // as future, and a new row gets DT_ALT_REGISTRO 14/03/2025 10:15:00.
    DataHoraServidor = QDateTime(QDate(2025, 3, 14), QTime(10, 15, 0));
    // A program registered before 2010, still kept up to date.
    db.engine().execute(QStringLiteral(
        "INSERT INTO VAZORO.TBPAF_ECF (CD_MD5, ID_SITUACAO, DS_APLICATIVO, CD_VERSAO, DS_ARQ_EXEC_PRINC, NM_TAMANHO, "
        "DT_GERACAO, DS_LING_PROG, DS_SO, DS_BD, CD_TCR_EMP_DES, TP_DESENVOLVIMENTO, CD_VERSAO_ER, DT_VIGENCIA_PAF, "
        "DT_ALT_REGISTRO) VALUES ('ABCDEF0123456789ABCDEF0123456789', 1, 'ANTIGO', '0.9', 'ANTIGO.EXE', 100, "
        "TO_DATE('15/03/2008 08:00:00', 'dd/mm/yyyy hh24:mi:ss'), 'CLIPPER', 'DOS', 'DBF', '000018', "
        "'COMERCIALIZÁVEL', '01.05', TO_DATE('20/03/2008', 'dd/mm/yyyy'), "
        "TO_DATE('20/03/2008 10:00:00', 'dd/mm/yyyy hh24:mi:ss'))"));
    form = std::make_unique<TfCadastro_PAF_perfil_QAL>();
    form->show();
  }
  void TearDown() override {
    // This undoes SetUp in reverse order: the form goes first, then the fixed clock, then the base
    // fixture.
    form.reset();
    DataHoraServidor = QDateTime();
    PafTest::TearDown();
  }
  // The dataset behind both pages. Its State shows whether the form is inserting, editing or
  // browsing.
  ClientDataSet *ds() const { return form->cdsTabelaPAF; }
  // Edits are looked up by column name. For a name not in the map, Qt's value() returns a null
  // pointer.
  QLineEdit *ed(const char *nome) const { return form->Edits.value(QString::fromLatin1(nome)); }
  // A stored program chosen in the list, then the maintenance page.
  void edita(const QString &md5) {
    // Going to the list first makes the next line a real tab change. The edit test shows that this
    // change alone puts the dataset in Edit.
    form->PageControl1->setCurrentWidget(form->TabConsulta);
    // If this ASSERT fails it returns only from this helper, and the calling test carries on.
    ASSERT_TRUE(ds()->Locate(QStringLiteral("CD_MD5"), {md5}));
    form->PageControl1->setCurrentWidget(form->TabManutencao);
  }
  // A new program that passes every check.
  void novoValido(const QString &md5) {
    form->btNovo->click();
    Digita(ed("CD_MD5"), md5);
    // The apostrophe in the name makes the insert test also prove that the value survives quoting
    // in the statement.
    Digita(ed("DS_APLICATIVO"), QStringLiteral("CAIXA D'OESTE"));
    Digita(ed("CD_VERSAO"), QStringLiteral("2.0"));
    Digita(ed("DS_ARQ_EXEC_PRINC"), QStringLiteral("CXOESTE.EXE"));
    Digita(ed("NM_TAMANHO"), QStringLiteral("4096"));
    // The date 10/03/2025 falls between the 01/01/2010 minimum and the server date of 14/03/2025,
    // so it passes both date checks.
    Digita(ed("DT_GERACAO"), QStringLiteral("10/03/2025"));
    Digita(ed("DS_LING_PROG"), QStringLiteral("JAVA"));
    Digita(ed("DS_SO"), QStringLiteral("WINDOWS"));
    Digita(ed("DS_BD"), QStringLiteral("MYSQL"));
    // After an insert with this company, the insert test reads back CD_TCR_EMP_DES 000018.
    Escolhe(form->cbEmpresa, QStringLiteral("SOFTCAIXA SISTEMAS LTDA"));
    Escolhe(form->cbTipoDesenvolvimento, QStringLiteral("COMERCIALIZÁVEL"));
    Escolhe(form->cbVersaoER, QStringLiteral("01.06"));
  }
  std::unique_ptr<TfCadastro_PAF_perfil_QAL> form;
};

// Departments ZK, VAN, VURN and an empty one all get the same refusal. The dataset stays in Edit
// so the typed change is not lost.
TEST_F(PafQalTest, SomenteKOVANGrava) {
  edita(kAntigo);
  Digita(ed("DS_LAUDO_TECNICO"), QStringLiteral("LT-77"));
  for (const QString &departamento : {QStringLiteral("ZK"), QStringLiteral("VAN"), QStringLiteral("VURN"), QString()}) {
    SCOPED_TRACE(departamento.toStdString());
    UsuarioLogado.Departamento = departamento;
    form->btConfirmarDados->click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Ação exclusiva do perfil QAL->KOVAN!"));
  }
  // Across all four attempts, no UPDATE reaches the server.
  EXPECT_TRUE(Sentencas(QStringLiteral("UPDATE")).isEmpty());
  EXPECT_EQ(ds()->State(), DataSetState::Edit);
}

// An edit writes every column in its SET, with the key taken from the MD5 that was read. It keeps
// the stored DT_ALT_REGISTRO, 20/03/2008 10:00:00, rather than the server clock.
TEST_F(PafQalTest, EdicaoDeProgramaAntigoGravaTodasAsColunasPeloMD5Lido) {
  edita(kAntigo);
  EXPECT_EQ(ds()->State(), DataSetState::Edit);
  EXPECT_TRUE(ed("CD_MD5")->isReadOnly());
  EXPECT_FALSE(form->btGerarMD5->isEnabled());
  Digita(ed("DS_LAUDO_TECNICO"), QStringLiteral("Lt-77"));
  dialogs.yes(QStringLiteral("Confirma os dados cadastrais deste PAF?"));
  form->btConfirmarDados->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Dados gravados com sucesso!"));
  const QStringList updates = Sentencas(QStringLiteral("UPDATE"));
  ASSERT_EQ(updates.size(), 1);
  EXPECT_TRUE(updates[0].contains(QStringLiteral("CD_MD5='ABCDEF0123456789ABCDEF0123456789',")));
  EXPECT_TRUE(updates[0].contains(QStringLiteral("DT_ALT_REGISTRO=TO_DATE('20/03/2008 10:00:00'")));
  EXPECT_TRUE(updates[0].endsWith(QStringLiteral(" WHERE CD_MD5='ABCDEF0123456789ABCDEF0123456789'")));
  // The mixed-case value comes back exactly as typed, so nothing upper-cases it on the way to the
  // table.
  EXPECT_EQ(Valor(QStringLiteral("SELECT DS_LAUDO_TECNICO FROM VAZORO.TBPAF_ECF WHERE CD_MD5='") + kAntigo + u'\''),
            QStringLiteral("Lt-77"));
  // The row saved is current again.
  EXPECT_EQ(ds()->State(), DataSetState::Browse);
  EXPECT_EQ(ds()->FieldByName(QStringLiteral("CD_MD5"))->AsString(), kAntigo);

  // Back on the page without typing: the tab change counts as a change.
  form->PageControl1->setCurrentWidget(form->TabConsulta);
  form->PageControl1->setCurrentWidget(form->TabManutencao);
  // Answering no saves nothing. With no answers left afterwards, we know the question was asked,
  // so the record counted as modified.
  dialogs.no(QStringLiteral("Confirma os dados cadastrais deste PAF?"));
  form->btConfirmarDados->click();
  EXPECT_EQ(dialogs.remaining(), 0);
  // An edit without any change is not saved.
  form->btCancelar->click();
  ds()->Edit();
  form->btConfirmarDados->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Registro não modificado até o momento!"));
}

// Each case breaks exactly one rule, so the message is the fixed prefix, one line, and a newline.
TEST_F(PafQalTest, ChecagensDeUmProgramaNovo) {
  const QString corrija = QStringLiteral("Favor corrigir ou preencher os campos abaixo: \n\n");
  const struct {
    // Counts traced: the core 1234567 has 7 digits, 1234567A has 8 characters with a letter, and
    // the company name ABCDE is refused for its length.
    QString geracao, tipo, nucleo, empresa;
    QString linha;
  } casos[] = {
      {QStringLiteral("15/03/2008"), {}, {}, {},
       QStringLiteral("Data Geração menor que data mínima de referência 01/01/2010")},
      {QStringLiteral("15/03/2025"), {}, {}, {}, QStringLiteral("Data Geração maior que data atual")},
      {QStringLiteral("10/03/2025"), QStringLiteral("EXCLUSIVO TERCEIRIZADO"), QStringLiteral("1234567"),
       QStringLiteral("MERCADINHO"), QStringLiteral("Núcleo do CNPJ deve conter 8 dígtos!")},
      {QStringLiteral("10/03/2025"), QStringLiteral("EXCLUSIVO PRÓPRIO"), QStringLiteral("1234567A"),
       QStringLiteral("MERCADINHO"), QStringLiteral("Núcleo do CNPJ deve conter somente dígtos!")},
      {QStringLiteral("10/03/2025"), QStringLiteral("EXCLUSIVO PRÓPRIO"), QStringLiteral("12345678"),
       QStringLiteral("ABCDE"), QStringLiteral("Tamanho inválido para o nome da empresa usuária!")},
  };
  novoValido(QStringLiteral("00112233445566778899AABBCCDDEEFF"));
  for (const auto &c : casos) {
    SCOPED_TRACE(c.linha.toStdString());
    Digita(ed("DT_GERACAO"), c.geracao);
    // An empty type falls back to COMERCIALIZÁVEL. For those cases the CNPJ core and the user
    // company are left as they were.
    Escolhe(form->cbTipoDesenvolvimento, c.tipo.isEmpty() ? QStringLiteral("COMERCIALIZÁVEL") : c.tipo);
    if (!c.nucleo.isEmpty()) {
      Digita(ed("CD_NUCLEO_CNPJ_EMP_USR"), c.nucleo);
      Digita(ed("DS_EMP_USR"), c.empresa);
    }
    form->btConfirmarDados->click();
    EXPECT_EQ(dialogs.lastText(), corrija + c.linha + u'\n');
    // After each refusal the record stays in Insert, so the next case corrects the same record.
    EXPECT_EQ(ds()->State(), DataSetState::Insert);
  }
  EXPECT_TRUE(Sentencas(QStringLiteral("INSERT")).isEmpty());

  // The same old date on a stored program is no problem.
  form->btCancelar->click();
  // The same 2008 date on a stored row raises no check. The form reaches its "Manutenção PAF"
  // confirmation, which is answered no.
  edita(kAntigo);
  Digita(ed("DS_MOTIVO_SITUACAO"), QStringLiteral("Revisão"));
  dialogs.no();
  form->btConfirmarDados->click();
  EXPECT_EQ(dialogs.captions().last(), QStringLiteral("Manutenção PAF"));
}

TEST_F(PafQalTest, InclusaoGravaAs25ColunasERecusaMD5JaCadastrado) {
  novoValido(kDoDemo);
  dialogs.yes();
  form->btConfirmarDados->click();
  // A refused duplicate leaves the dataset in Browse, so the new record is dropped rather than
  // kept for correction.
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("PAF já cadastrado em 20/05/2024 10:12:00!"));
  EXPECT_TRUE(Sentencas(QStringLiteral("INSERT")).isEmpty());
  EXPECT_EQ(ds()->State(), DataSetState::Browse);

  const QString novo = QStringLiteral("00112233445566778899AABBCCDDEEFF");
  novoValido(novo);
  Digita(ed("DS_ORGAO_ANALISADOR"), QStringLiteral("Órgão X"));
  dialogs.yes();
  form->btConfirmarDados->click();
  const QStringList inserts = Sentencas(QStringLiteral("INSERT"));
  ASSERT_EQ(inserts.size(), 1);
  // This takes the text between the first '(' and the first ')' and counts its commas plus one.
  // For example, "INSERT INTO T (A,B) VALUES (...)" gives 2.
  EXPECT_EQ(inserts[0].section(u'(', 1, 1).section(u')', 0, 0).split(u',').size(), 25);
  // Besides the typed values, the new row is stored with ID_SITUACAO 1 and with DT_ALT_REGISTRO
  // taken from the fixed server clock.
  EXPECT_EQ(Valor(QStringLiteral("SELECT DS_APLICATIVO || '|' || CD_TCR_EMP_DES || '|' || ID_SITUACAO || '|' || "
                                 "DS_ORGAO_ANALISADOR || '|' || TO_CHAR(DT_ALT_REGISTRO, 'dd/mm/yyyy hh24:mi:ss') "
                                 "FROM VAZORO.TBPAF_ECF WHERE CD_MD5='") +
                  novo + u'\''),
            QStringLiteral("CAIXA D'OESTE|000018|1|Órgão X|14/03/2025 10:15:00"));
  EXPECT_EQ(ds()->State(), DataSetState::Browse);
}

// The generate button is enabled only for a new program. The file dialog repeats until it gets a
// valid file.
TEST_F(PafQalTest, GeracaoDoMD5SoParaProgramaNovoRepeteODialogoAteUmArquivoValido) {
  EXPECT_FALSE(form->btGerarMD5->isEnabled());
  form->btNovo->click();
  EXPECT_TRUE(form->btGerarMD5->isEnabled());
  EXPECT_FALSE(ed("CD_MD5")->isReadOnly());
  const QString texto = Executavel(QStringLiteral("LEIAME.TXT"));
  // The name has 27 letters plus ".EXE", 31 characters in all, which is over the 30 allowed.
  const QString longo = Executavel(QString(27, u'L') + QStringLiteral(".EXE"));
  // The content "PK caixa" is 8 bytes, which becomes NM_TAMANHO 8.
  const QString bom = Executavel(QStringLiteral("CAIXA.JAR"), QByteArrayLiteral("PK caixa"));
  dialogs.file(texto).file(longo).file(bom);
  form->btGerarMD5->click();
  EXPECT_TRUE(dialogs.wasShown(QStringLiteral("Extensão do arquivo não contida num padrão de arquivo executável!")));
  EXPECT_TRUE(
      dialogs.wasShown(QStringLiteral("Tamanho do nome do arquivo excede o tamanho padrão esperado de 30 caracteres")));
  // The two refusals were shown on the way, and the last message is the success one.
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("MD5 gerado!"));
  EXPECT_EQ(ed("CD_MD5")->text(), MD5DoArquivo(bom));
  EXPECT_EQ(ed("DS_ARQ_EXEC_PRINC")->text(), QStringLiteral("CAIXA.JAR"));
  EXPECT_EQ(ds()->FieldByName(QStringLiteral("NM_TAMANHO"))->AsInteger(), 8);
  // The staff type the generation date themselves.
  EXPECT_TRUE(ds()->FieldByName(QStringLiteral("DT_GERACAO"))->IsNull());
}

// Blocking is allowed for department VURN, unlike saving, which needs KOVAN.
TEST_F(PafQalTest, BloqueioSemDepartamentoEFalhaQuandoAlinhaSumiu) {
  UsuarioLogado.Departamento = QStringLiteral("VURN");
  form->PageControl1->setCurrentWidget(form->TabConsulta);
  ASSERT_TRUE(ds()->Locate(QStringLiteral("CD_MD5"), {kAntigo}));
  dialogs.yes(QStringLiteral("Desabilitação de PAF"));
  form->PopupGrade.Bloqueio->trigger();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Desabilitação realizada com sucesso!"));
  // A blocked program has ID_SITUACAO 5. The blocking UPDATE leaves CD_TCR_EMP_DES alone, and the
  // list stays on the same row.
  EXPECT_EQ(Valor(QStringLiteral("SELECT ID_SITUACAO FROM VAZORO.TBPAF_ECF WHERE CD_MD5='") + kAntigo + u'\''),
            QStringLiteral("5"));
  EXPECT_FALSE(Sentencas(QStringLiteral("UPDATE")).last().contains(QStringLiteral("CD_TCR_EMP_DES")));
  EXPECT_EQ(ds()->FieldByName(QStringLiteral("CD_MD5"))->AsString(), kAntigo);

  ASSERT_TRUE(ds()->Locate(QStringLiteral("CD_MD5"), {kDoDemo}));
  // The row is deleted behind the dataset's back, so the list still shows it but the update finds
  // nothing to change. The error names the configured support mailbox.
  db.engine().execute(QStringLiteral("DELETE FROM VAZORO.TBPAF_ECF WHERE CD_MD5='") + kDoDemo + u'\'');
  dialogs.yes();
  form->PopupGrade.Bloqueio->trigger();
  EXPECT_EQ(dialogs.lastText(),
            QStringLiteral("Ocorreu um erro ao tentar registrar estes dados!\n\nTente novamente. Se o problema "
                           "persistir, notifique\no fornecedor pelo email ") +
                cfg.supportMailbox());
}

} // namespace
