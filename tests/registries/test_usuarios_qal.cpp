// The staff user register through its widgets: the save and its refusals,
// the initial passwords, the search and find box, and the dismissed-staff
// check against a personnel database made by the demo script, read for real
// through Firebird's embedded engine.
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uLoginState.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/StatusLine.h"
#include "registries/uCadastroUsuariosQAL.h"
#include "registries/uPessoalBranov.h"
#include "support/RecordingTransport.h"
#include "support/TestDb.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <memory>

namespace {

// The personnel database of the demo, made once for these tests.
QTemporaryDir *gPessoal = nullptr;
QString BancoPessoal() { return gPessoal->filePath(QStringLiteral("branov.fdb")); }

class UsuariosQALTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    gPessoal = new QTemporaryDir;
    QProcess p;
    p.start(QStringLiteral("bash"), {sourcePath(QStringLiteral("scripts/branov-demo.sh")), gPessoal->path()});
    ASSERT_TRUE(p.waitForFinished(120000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    ASSERT_TRUE(QFile::exists(BancoPessoal()));
  }
  static void TearDownTestSuite() {
    delete gPessoal;
    gPessoal = nullptr;
  }

  void SetUp() override {
    // The demo settings, with the personnel database just made.
    QFile demo(sourcePath(QStringLiteral("config/demo/deployment.ini")));
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
    QString texto = QString::fromUtf8(demo.readAll());
    texto.replace(QRegularExpression(QStringLiteral("(?m)^banco=.*$")), QStringLiteral("banco=") + banco);
    ini = tmp.filePath(QStringLiteral("deployment.ini"));
    QFile saida(ini);
    ASSERT_TRUE(saida.open(QIODevice::WriteOnly));
    saida.write(texto.toUtf8());
    saida.close();
    QString erro;
    ASSERT_TRUE(cfg.load(ini, &erro)) << erro.toStdString();
    DeploymentSettings::setInstance(&cfg);
    DefineChaveCriptografia(cfg.cipherKey());
    conn = RecordingConnection(db, rec);
    modulo = std::make_unique<Tdm>(conn.get());
    dm = modulo.get();
    UsuarioLogado = TUsuarioLogado();
    UsuarioLogado.CodigoPerfil = 2;
    UsuarioLogado.Departamento = QStringLiteral("KOVAN");
    setApplicationExceptionHandler([this](std::exception_ptr) { ++erros; });
  }
  void TearDown() override {
    form.reset();
    setApplicationExceptionHandler({});
    DefineChaveCriptografia(QString());
    dm = nullptr;
    DeploymentSettings::setInstance(nullptr);
    UsuarioLogado = TUsuarioLogado();
  }
  void abre() {
    form = std::make_unique<TfCadastroUsuariosQAL>();
    form->show();
  }
  static void digita(QLineEdit *e, const QString &texto) {
    e->setFocus();
    e->selectAll();
    e->del();
    e->insert(texto);
    emit e->textEdited(e->text());
    emit e->editingFinished();
  }
  void perfil(const QString &p) {
    const int i = form->DBComboBoxPerfis->findText(p);
    form->DBComboBoxPerfis->setCurrentIndex(i);
    emit form->DBComboBoxPerfis->activated(i);
  }
  void novo(const QString &nirt, const QString &nome, const QString &p = QStringLiteral("ZK")) {
    form->btNovoRegistro->click();
    digita(form->edNIRT, nirt);
    digita(form->edNome, nome);
    perfil(p);
  }
  bool vaiPara(const QString &nirt) { return dm->cdsUsuariosQAL->Locate(QStringLiteral("CD_NIRT"), {nirt}); }
  QStringList escritas() const {
    QStringList r;
    for (const QString &s : rec->statements)
      if (s.startsWith(QStringLiteral("INSERT")) || s.startsWith(QStringLiteral("UPDATE")))
        r << s;
    return r;
  }
  QVector<QVariant> linha(const QString &nirt) {
    const DataPacket p = db.engine().query(
        QStringLiteral("SELECT DS_PERFIL_USUARIO, SN_ACESSO, FL_ACESSO_INICIAL, DT_ACESSO_VALIDADE, NM_USUARIO FROM "
                       "VAZORO.TBVOK_USUARIOS_QAL WHERE CD_NIRT='%1'")
            .arg(nirt));
    return p.rows.isEmpty() ? QVector<QVariant>() : p.rows[0];
  }
  void usuario(const QString &nirt, const QString &nome, const QString &perfil) {
    db.engine().execute(QStringLiteral("INSERT INTO VAZORO.TBVOK_USUARIOS_QAL (CD_NIRT, NM_USUARIO, "
                                       "DS_PERFIL_USUARIO, SN_ACESSO, FL_ACESSO_INICIAL, DT_ACESSO_VALIDADE) VALUES "
                                       "('%1', '%2', '%3', NULL, 'N', TO_DATE('31/12/2026', 'dd/mm/yyyy'))")
                            .arg(nirt, nome, perfil));
  }

  QTemporaryDir tmp;
  QString ini;
  QString banco = BancoPessoal();
  DeploymentSettings cfg;
  // The server's clock on the last day of a month whose third next has fewer days.
  TestDb db{true, QStringLiteral("2025-11-30 10:00:00")};
  RecordingTransport *rec = nullptr;
  std::unique_ptr<ServerConnection> conn;
  std::unique_ptr<Tdm> modulo;
  ScriptedDialogs dialogs;
  std::unique_ptr<TfCadastroUsuariosQAL> form;
  int erros = 0;
};

TEST_F(UsuariosQALTest, CadaAbaDizParaQueServeDesdeAAbertura) {
  abre();
  const struct {
    int aba;
    const char *texto;
  } casos[] = {
      {0, "Clique em <Novo> para incluir ou altere diretamente no(s) campo(s) desejados"}, // as it opens
      {1, "Exibição em modo Planilha. Selecione a aba <Manutenção> para incluir ou alterar informações do usuário"},
      {2, "Guia destinada a baixar usuários desligados da QAL"},
      {0, "Clique em <Novo> para incluir ou altere diretamente no(s) campo(s) desejados"},
  };
  for (const auto &c : casos) {
    form->PageControl1->setCurrentIndex(c.aba);
    EXPECT_EQ(form->stMensagens->text(), QString::fromUtf8(c.texto)) << c.aba;
  }
}

TEST_F(UsuariosQALTest, RecusasDaGravacao) {
  const QString cab = QStringLiteral("Favor corrigir ou preencher os campos abaixo: \n\n");
  const struct {
    const char *nirt;
    const char *nome;
    QString esperado;
  } casos[] = {
      {"123456-4", "NOME VALIDO", cab + QStringLiteral("NIRT inválido!\n")},
      {"1234567A", "NOME VALIDO", cab + QStringLiteral("NIRT deve conter somente dígitos!\n")},
      {"12345675", "NOME VALIDO", cab + QStringLiteral("NIRT inválido!\n")},
      {"31415920", "ABCDE", cab + QStringLiteral("Nome inválido. Menos de 6 caracteres!\n")},
      {"31415920", "   ", cab + QStringLiteral("Nome\nNome não informado\n")},
      {"12345674", "OUTRO NOME", QStringLiteral("NIRT 12345674 já cadastrado!")},
  };
  abre();
  for (const auto &c : casos) {
    dialogs.clearShown();
    novo(QString::fromLatin1(c.nirt), QString::fromLatin1(c.nome));
    form->btConfirmarDados->click();
    EXPECT_EQ(dialogs.lastText(), c.esperado) << c.nirt << " " << c.nome;
    EXPECT_EQ(dm->cdsUsuariosQAL->State(), DataSetState::Insert);
    form->btCancelar->click();
  }
  EXPECT_TRUE(escritas().isEmpty());
}

TEST_F(UsuariosQALTest, InclusaoGuardaSenhaInicialQueSoSeLe) {
  abre();
  // Six characters pass; the name is typed in upper case.
  novo(QStringLiteral("31415920"), QStringLiteral("maria teste silva"));
  EXPECT_EQ(form->edNome->text(), QStringLiteral("MARIA TESTE SILVA"));
  EXPECT_FALSE(form->DBGrid1->isEnabled());
  dialogs.no(QStringLiteral("Confirma os dados cadastrais deste servidor?"));
  form->btConfirmarDados->click();
  EXPECT_EQ(dm->cdsUsuariosQAL->State(), DataSetState::Insert);
  EXPECT_TRUE(escritas().isEmpty());
  dialogs.yes(QStringLiteral("Confirma os dados cadastrais deste servidor?"));
  form->btConfirmarDados->click();
  EXPECT_EQ(form->stMensagens->text(), QStringLiteral("Dados gravados com sucesso!"))
      << dialogs.texts().join(u'|').toStdString();
  const auto r = linha(QStringLiteral("31415920"));
  ASSERT_FALSE(r.isEmpty());
  EXPECT_EQ(r[0].toString(), QStringLiteral("ZK"));
  EXPECT_EQ(r[2].toString(), QStringLiteral("S"));
  EXPECT_EQ(r[3].toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")), QStringLiteral("28/02/2026 10:00"));
  const QString senha = CriptografaTexto(QStringLiteral("D"), r[1].toString());
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[a-z]{3}[1-9]{3}[A-Z]{3}$|^.{9}$")).match(senha).hasMatch())
      << senha.toStdString();
  EXPECT_EQ(senha.size(), 9);
  EXPECT_FALSE(dialogs.texts().join(u'|').contains(senha));

  // The list never carries the enciphered password; reading it shows it once.
  for (const QString &s : rec->statements)
    EXPECT_FALSE(s.contains(QStringLiteral("DECODE")) && s.contains(QStringLiteral("SN_ACESSO"))) << s.toStdString();
  EXPECT_EQ(dm->cdsUsuariosQAL->FindField(QStringLiteral("SN_ACESSO")), nullptr);
  ASSERT_TRUE(vaiPara(QStringLiteral("31415920")));
  form->AtualizaControles();
  ASSERT_TRUE(form->btLerSenhaInicial->isEnabled());
  form->btLerSenhaInicial->click();
  EXPECT_EQ(dialogs.lastText(),
            QStringLiteral("Identificação da senha inicial para encaminhamento ao interessado\n\nUsuário: MARIA TESTE "
                           "SILVA\nSenha inicial: ") +
                senha);
}

TEST_F(UsuariosQALTest, AlteracaoMudaSoNomeEPerfil) {
  abre();
  ASSERT_TRUE(vaiPara(QStringLiteral("76543214")));
  EXPECT_TRUE(form->edNIRT->isReadOnly());
  digita(form->edNome, QStringLiteral("LUCIA HELENA MARQUES COSTA"));
  perfil(QStringLiteral("BLOQUEADO"));
  dialogs.yes();
  form->btConfirmarDados->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Dados atualizados com sucesso!"));
  ASSERT_EQ(escritas().size(), 1);
  EXPECT_TRUE(escritas()[0].contains(QStringLiteral("WHERE CD_NIRT='76543214'"))) << escritas()[0].toStdString();
  EXPECT_FALSE(escritas()[0].contains(QStringLiteral("SN_ACESSO")));
  const auto r = linha(QStringLiteral("76543214"));
  EXPECT_EQ(r[0].toString(), QStringLiteral("BLOQUEADO"));
  EXPECT_EQ(r[4].toString(), QStringLiteral("LUCIA HELENA MARQUES COSTA"));
}

TEST_F(UsuariosQALTest, GerarSenhaPerguntaConformeOEstado) {
  db.engine().execute(
      QStringLiteral("UPDATE VAZORO.TBVOK_USUARIOS_QAL SET FL_ACESSO_INICIAL='S' WHERE CD_NIRT='24680241'"));
  db.engine().execute(
      QStringLiteral("UPDATE VAZORO.TBVOK_USUARIOS_QAL SET FL_ACESSO_INICIAL='N' WHERE CD_NIRT='36925816'"));
  const QString confirma = QStringLiteral("Confirma definição de senha inicial para o usuário:\n\n");
  const struct {
    const char *nirt;
    QString primeira; // the question before the confirmation, or ""
  } casos[] = {
      {"24680241", QStringLiteral("Senha já está definida como inicial\n\nDeseja redefinir?")},
      {"36925816", QStringLiteral("Já existe uma senha cadastrada e iniciada para este usuário!")},
      {"48261598", QString()},
  };
  abre();
  for (const auto &c : casos) {
    const QString nirt = QString::fromLatin1(c.nirt);
    // No to the first question writes nothing.
    ASSERT_TRUE(vaiPara(nirt));
    if (!c.primeira.isEmpty()) {
      dialogs.no(c.primeira);
      form->btGerarSenhaInicial->click();
      EXPECT_TRUE(escritas().isEmpty()) << c.nirt;
    }
    ASSERT_TRUE(vaiPara(nirt));
    const QString nome = dm->cdsUsuariosQAL->FieldByName(QStringLiteral("NM_USUARIO"))->AsString();
    if (!c.primeira.isEmpty())
      dialogs.yes(c.primeira);
    dialogs.yes(confirma + nome);
    form->btGerarSenhaInicial->click();
    EXPECT_EQ(dialogs.remaining(), 0);
    const auto r = linha(nirt);
    const QString senha = CriptografaTexto(QStringLiteral("D"), r[1].toString());
    EXPECT_EQ(r[2].toString(), QStringLiteral("S"));
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Senha Inicial: ") + senha +
                                      QStringLiteral(" concluída com sucesso!\n\npara o usuário ") + nome);
    rec->statements.clear();
  }
}

TEST_F(UsuariosQALTest, PesquisaEVencidas) {
  db.engine().execute(QStringLiteral("UPDATE VAZORO.TBVOK_USUARIOS_QAL SET DT_ACESSO_VALIDADE = TO_DATE('30/11/2025 "
                                     "09:59:59','dd/mm/yyyy hh24:mi:ss') WHERE CD_NIRT='24680241'"));
  db.engine().execute(QStringLiteral("UPDATE VAZORO.TBVOK_USUARIOS_QAL SET DT_ACESSO_VALIDADE = TO_DATE('30/11/2025 "
                                     "10:00:00','dd/mm/yyyy hh24:mi:ss') WHERE CD_NIRT='36925816'"));
  abre();
  form->PageControl1->setCurrentWidget(form->TabGrade);
  EXPECT_FALSE(form->btPesquisar->isEnabled());
  form->btPesquisar->click();
  form->btPesquisarClick();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Texto não informado ou situação não selecionada!"));

  form->rbVencidas->click();
  EXPECT_TRUE(form->btPesquisar->isEnabled());
  form->btPesquisar->click();
  QStringList achados;
  ClientDataSet *ds = dm->cdsUsuariosQAL;
  for (ds->First(); !ds->Eof(); ds->Next())
    achados << ds->FieldByName(QStringLiteral("CD_NIRT"))->AsString();
  // Latest first; the expiry equal to the server's time is not past.
  EXPECT_EQ(achados, (QStringList{QStringLiteral("24680241"), QStringLiteral("13579131")}));

  // Typing clears the choice; a quote is searched as data.
  digita(form->edPesquisa, QStringLiteral("o'neil"));
  EXPECT_FALSE(form->rbVencidas->isChecked());
  dialogs.clearShown();
  form->btPesquisar->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Nenhum registro encontrado para o parâmetro digitado!"));
  usuario(QStringLiteral("58201468"), QStringLiteral("JOANA O''NEIL"), QStringLiteral("ZJ"));
  form->btPesquisar->click();
  ASSERT_EQ(ds->RecordCount(), 1);
  EXPECT_EQ(ds->FieldByName(QStringLiteral("NM_USUARIO"))->AsString(), QStringLiteral("JOANA O'NEIL"));
}

TEST_F(UsuariosQALTest, LocalizaPeloNomeSoComIndiceDoNome) {
  abre();
  digita(form->mePesquisa, QStringLiteral("TE"));
  EXPECT_EQ(dm->cdsUsuariosQAL->FieldByName(QStringLiteral("NM_USUARIO"))->AsString(),
            QStringLiteral("TEREZA OLIVEIRA VAZ"));
  form->DBGrid1->setCurrentIndex(form->DBGrid1->model()->index(0, 1));
  ClassificaColuna(form->DBGrid1, 1, false);
  dialogs.clearShown();
  digita(form->mePesquisa, QStringLiteral("LU"));
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Sem índice ativo para o campo nome!"));
}

TEST_F(UsuariosQALTest, DesligadosSemCorrespondencia) {
  // The demo's dismissed staff are not users of this register, and the
  // blocked one is not counted again.
  abre();
  form->PanelBaixarUsuariosDesligados->click();
  EXPECT_EQ(erros, 0);
  EXPECT_EQ(dialogs.lastText(),
            QStringLiteral("Pesquisa concluída. Nenhum registro encontrado para novos servidores desligados"));
  EXPECT_TRUE(escritas().isEmpty());
  EXPECT_TRUE(form->PanelBaixarUsuariosDesligados->isEnabled());
  // Kinds 2, 3, 4 and 13 only; the one listed twice shows twice.
  QStringList nirts;
  ClientDataSet *p = form->cdsUsuariosDesligados;
  p->setFiltered(false);
  for (p->First(); !p->Eof(); p->Next())
    nirts << p->FieldByName(QStringLiteral("CD_NIRT"))->AsString();
  nirts.sort();
  EXPECT_EQ(nirts, (QStringList{QStringLiteral("13579131"), QStringLiteral("58201468"), QStringLiteral("58201468"),
                                QStringLiteral("60932175"), QStringLiteral("71520381")}));
}

TEST_F(UsuariosQALTest, DesligadosBloqueadosAposConfirmacao) {
  usuario(QStringLiteral("58201468"), QStringLiteral("ROGERIO DESLIGADO PINTO"), QStringLiteral("ZK"));
  usuario(QStringLiteral("60932175"), QStringLiteral("PAULO SERGIO ARAUJO"), QStringLiteral("VURN"));
  abre();
  const QString pergunta = QStringLiteral("Confirma exclusão dos 2 usuários do cadastro VOKe");
  dialogs.no(pergunta);
  form->PanelBaixarUsuariosDesligados->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Baixas de usuários não confirmada!"));
  EXPECT_TRUE(escritas().isEmpty());

  dialogs.yes(pergunta);
  form->PanelBaixarUsuariosDesligados->click();
  EXPECT_EQ(erros, 0);
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Concluído\n\n2 descredenciado(s)"));
  EXPECT_EQ(escritas().size(), 2);
  for (const char *n : {"58201468", "60932175"})
    EXPECT_EQ(linha(QString::fromLatin1(n))[0].toString(), QStringLiteral("BLOQUEADO")) << n;
  // On leave (kind 1): still at work here.
  EXPECT_EQ(linha(QStringLiteral("76543214"))[0].toString(), QStringLiteral("ZK"));
  EXPECT_TRUE(form->stMensagens->text().isEmpty());
  EXPECT_TRUE(form->PanelBaixarUsuariosDesligados->isEnabled());
}

TEST_F(UsuariosQALTest, PessoalInacessivelParaAntesDeLerOuGravar) {
  usuario(QStringLiteral("58201468"), QStringLiteral("ROGERIO DESLIGADO PINTO"), QStringLiteral("ZK"));
  const QString casos[] = {tmp.filePath(QStringLiteral("nao_existe.fdb")), QString()};
  for (const QString &c : casos) {
    banco = c;
    SetUp();
    abre();
    rec->statements.clear();
    const int antes = erros;
    form->PanelBaixarUsuariosDesligados->click();
    EXPECT_EQ(erros, antes + 1) << c.toStdString();
    EXPECT_TRUE(rec->statements.isEmpty()) << c.toStdString();
    EXPECT_TRUE(form->PanelBaixarUsuariosDesligados->isEnabled());
    EXPECT_TRUE(form->stMensagens->text().isEmpty());
    EXPECT_EQ(linha(QStringLiteral("58201468"))[0].toString(), QStringLiteral("ZK"));
    form.reset();
  }
}

} // namespace
