// The password rule shared by the login and the password change, and the
// password change window: its two stages, its checks, the expiry line and
// what it stores.
#include "login_fixture.h"

#include "core/uControles.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uLogin.h"
#include "core/uLoginSenha.h"
#include "core/uLoginState.h"
#include "core/uNovaSenha.h"
#include "platform/remote/inprocess/InProcessTransport.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/StatusLine.h"
#include "support/EventosDoSistema.h"
#include "support/FiltrosDaAplicacao.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(ValidaFormatoSenha, MensagensPorRegra) {
  QWidget janela;
  TLabeledEdit campo(QStringLiteral("labSenha"), QStringLiteral("Senha:"), &janela);
  const QString digitos = QStringLiteral("Senha deve conter pelo menos um dos dígitos 0123456789\n");
  const QString maiusculas =
      QStringLiteral("Senha deve conter pelo menos um dos caracteres ABCDEFGHIJKLMNOPQRSTUVWXYZ\n");
  const QString minusculas =
      QStringLiteral("Senha deve conter pelo menos um dos caracteres abcdefghijklmnopqrstuvwxyz\n");
  const struct {
    const char *senha;
    QString esperado;
  } casos[] = {
      {"", QStringLiteral("Senha: não informada\n")},
      {"        ", QStringLiteral("Senha: não informada\n")},
      {"Abcdef1", QStringLiteral("Senha:: esperado um tamanho entre 8 e 12 caracteres\n")},
      {"Abcdefghijk12", QStringLiteral("Senha:: esperado um tamanho entre 8 e 12 caracteres\n")},
      {"Abcdefgh", digitos},
      {"abcdefg1", maiusculas}, // its only digit last, no upper case: one message
      {"ABCDEFG1", minusculas},
      {"!@#$%&*()", digitos + maiusculas + minusculas},
      {"12345678", maiusculas + minusculas},
      {"Abcdefg1", QString()},
      {"Ab1 çãé-_", QString()}, // other characters allowed, not counted
      {"Abcdefghij12", QString()},
  };
  for (const auto &c : casos)
    EXPECT_EQ(ValidaFormatoSenha(QString::fromUtf8(c.senha), &campo), c.esperado) << c.senha;
  // Without a labelled edit the messages carry no field name.
  EXPECT_EQ(ValidaFormatoSenha(QString(), nullptr), QStringLiteral(" não informada\n"));
}

TEST(ValidaFormatoSenha, AtualizacaoPorPerfil) {
  DefineChaveCriptografia(QString(94, u'k'));
  const QDateTime validade(QDate(2026, 3, 14), QTime(10, 15, 0));
  const QString t = SqlAtualizaSenha(1, QStringLiteral("Nova1234"), validade, QStringLiteral("12345678909"),
                                     QStringLiteral("000018"));
  EXPECT_TRUE(t.startsWith(QStringLiteral("UPDATE VazORO.TBTECNICO_INTERVENTOR SET  SN_ACESSO          = '")));
  EXPECT_TRUE(t.endsWith(QStringLiteral(", FL_ACESSO_INICIAL  = 'N', DT_ACESSO_VALIDADE = TO_DATE('14/03/2026 "
                                        "10:15:00', 'dd/mm/yyyy hh24:mi:ss') WHERE CD_CPF       = '12345678909'   AND "
                                        "CD_TCR_INTERVENTORA = '000018'")));
  EXPECT_FALSE(t.contains(QStringLiteral("Nova1234")));
  // An identifier with a quote stays a value.
  EXPECT_TRUE(SqlAtualizaSenha(2, QStringLiteral("Nova1234"), validade, QStringLiteral("1'OR'1"), QString())
                  .endsWith(QStringLiteral(" WHERE CD_NIRT      = '1''OR''1'")));
  EXPECT_TRUE(SqlAtualizaSenha(6, QStringLiteral("x"), validade, QStringLiteral("1"), QString()).isEmpty());
  EXPECT_EQ(NovaValidadeDaSenha(QDateTime(QDate(2024, 2, 29), QTime(9, 0))),
            QDateTime(QDate(2025, 2, 28), QTime(9, 0)));
}

namespace {

class NovaSenhaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    const QString ini = tmp.filePath(QStringLiteral("deployment.ini"));
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("[servidor]\nhost=127.0.0.1\n[web]\nhost=127.0.0.1\n[seguranca]\nchave_cifra=%1\n")
                .arg(QString(94, u'Z'))
                .toUtf8());
    f.close();
    QString erro;
    ASSERT_TRUE(implantacao.load(ini, &erro)) << erro.toStdString();
    DeploymentSettings::setInstance(&implantacao);
    PastaAplicativo = tmp.path() + u'/';
    fLogin = new TfLogin;
    fLogin->spc.setTransport(std::make_unique<InProcessTransport>(&db.service(), false));
    fLogin->spc.setURL(QStringLiteral("inprocess://test"));
    dm = new Tdm(&fLogin->spc);
    DataHoraServidor = QDateTime(QDate(2025, 3, 14), QTime(10, 15));
    janela = std::make_unique<TfNovaSenha>();
  }
  void TearDown() override {
    janela.reset();
    liberaJanelaDeLogin();
  }

  // The logged user as the login leaves it: identifier, profile and the
  // password in the login's field.
  void logado(int perfil, const QString &identificador, const QString &senha, const QString &tcr = QString()) {
    UsuarioLogado.CodigoPerfil = qint16(perfil);
    UsuarioLogado.TCRInterventora = tcr;
    fLogin->labIdentificador->setText(identificador);
    fLogin->labSenha->setText(senha);
  }

  // Every user row of every table, whole.
  QStringList senhas() {
    QStringList r;
    for (const char *t : {"TBEMPRESA_INTERVENTORA", "TBTECNICO_INTERVENTOR", "TBVOK_USUARIOS_QAL", "TBVOK_FABRICANTE",
                          "TBVOK_FABRICANTE_LACRE", "TBEMPRESA_DESENVOLVEDORA"})
      for (const auto &row : db.engine().query(QStringLiteral("SELECT * FROM VAZORO.%1").arg(QLatin1String(t))).rows) {
        QString linha = QString::fromLatin1(t);
        for (const QVariant &v : row)
          linha += u'|' + v.toString();
        r << linha;
      }
    return r;
  }

  void digita(const QString &atual, const QString &nova, const QString &confirmacao) {
    janela->labSenhaAtual->setText(atual);
    janela->labNovaSenha->setText(nova);
    janela->labConfirmacao->setText(confirmacao);
  }

  QTemporaryDir tmp;
  TestDb db{true, QStringLiteral("2025-03-14 10:15:00")};
  DeploymentSettings implantacao;
  ScriptedDialogs dialogs;
  std::unique_ptr<TfNovaSenha> janela;
};

} // namespace

TEST_F(NovaSenhaTest, LinhaDeVencimento) {
  const struct {
    QDateTime validade;
    const char *texto;
    bool vermelho;
  } casos[] = {
      {QDateTime(QDate(2025, 3, 24), QTime(22, 0)), "Vencimento: 24/03/2025 - restam 10 dias", false},
      {QDateTime(QDate(2025, 3, 13), QTime(22, 15)), "Vencimento: 13/03/2025 - restam 0 dias",
       false}, // half a day past
      {QDateTime(QDate(2025, 3, 11), QTime(10, 15)), "Senha vencida há 3 dias em 11/03/2025", true},
  };
  for (const auto &c : casos) {
    UsuarioLogado.ValidadeSenha = c.validade;
    janela->show();
    EXPECT_EQ(janela->stVencimento->text(), QString::fromUtf8(c.texto));
    EXPECT_EQ(janela->stVencimento->styleSheet().contains(QStringLiteral("red")), c.vermelho);
    EXPECT_FALSE(janela->labSenhaAtual->isHidden());
    EXPECT_TRUE(janela->labNovaSenha->isHidden());
    janela->hide();
  }
}

TEST_F(NovaSenhaTest, PrimeiroASenhaAtualDepoisANova) {
  logado(2, QStringLiteral("76543214"), QStringLiteral("Lucia2025"));
  janela->show();
  const QStringList antes = senhas();

  const struct {
    const char *atual, *nova, *confirmacao, *status;
  } casos[] = {
      {"", "", "", "<Senha atual> não informada!"},
      {"Lucia2024", "", "", "<Senha atual> inválida!"},
  };
  for (const auto &c : casos) {
    digita(QString::fromLatin1(c.atual), QString::fromLatin1(c.nova), QString::fromLatin1(c.confirmacao));
    janela->btOK->click();
    EXPECT_EQ(janela->stMensagem->text(), QString::fromUtf8(c.status));
    EXPECT_TRUE(janela->isVisible());
    EXPECT_TRUE(janela->labNovaSenha->isHidden());
  }
  // The right current password switches to the second stage; nothing is stored.
  digita(QStringLiteral("Lucia2025"), QString(), QString());
  janela->btOK->click();
  EXPECT_TRUE(janela->isVisible());
  EXPECT_TRUE(janela->labSenhaAtual->isHidden());
  EXPECT_FALSE(janela->labNovaSenha->isHidden());
  EXPECT_FALSE(janela->labConfirmacao->isHidden());
  EXPECT_EQ(janela->focusWidget(), janela->labNovaSenha);
  EXPECT_EQ(janela->stMensagem->text(), QStringLiteral("Informe <Nova Senha>!"));

  const struct {
    const char *nova, *confirmacao, *status;
  } segunda[] = {
      {"Nova2025x", "", "Confirme <Nova Senha>!"},
      {"nova2025x", "nova2025x", "Senha deve conter pelo menos um dos caracteres ABCDEFGHIJKLMNOPQRSTUVWXYZ\n"},
      {"Nova2025x", "Nova2025y", "<Nova Senha> não confere com a <Confirmação>!"},
      {"Lucia2025", "Lucia2025", "<Nova Senha> é igual a sua <Senha Atual>!"},
  };
  for (const auto &c : segunda) {
    janela->labNovaSenha->setText(QString::fromLatin1(c.nova));
    janela->labConfirmacao->setText(QString::fromLatin1(c.confirmacao));
    janela->btOK->click();
    EXPECT_EQ(janela->stMensagem->text(), QString::fromUtf8(c.status)) << c.nova;
    EXPECT_TRUE(janela->isVisible());
  }
  EXPECT_TRUE(dialogs.shown().isEmpty());
  EXPECT_EQ(senhas(), antes);

  // No to the question closes and keeps the old password.
  janela->labNovaSenha->setText(QStringLiteral("Nova2025x"));
  janela->labConfirmacao->setText(QStringLiteral("Nova2025x"));
  dialogs.no(QStringLiteral("Confirma gravação da nova senha?"));
  janela->btOK->click();
  EXPECT_FALSE(janela->isVisible());
  EXPECT_EQ(dialogs.shown()[0].caption, QStringLiteral("Alteração de senha"));
  EXPECT_EQ(dialogs.shown()[0].defaultButton, int(mbNo));
  EXPECT_EQ(senhas(), antes);
  EXPECT_EQ(fLogin->labSenha->text(), QStringLiteral("Lucia2025"));

  // Each showing starts again at the first stage; Cancel closes without a word.
  janela->show();
  EXPECT_FALSE(janela->labSenhaAtual->isHidden());
  EXPECT_TRUE(janela->labSenhaAtual->text().isEmpty());
  janela->btCancelar->click();
  EXPECT_FALSE(janela->isVisible());
  EXPECT_EQ(dialogs.shown().size(), 1);
}

TEST_F(NovaSenhaTest, GravaSomenteALinhaDoUsuario) {
  // JOSE works for two companies: only the row of the company of this session changes.
  db.engine().execute(
      QStringLiteral("INSERT INTO VAZORO.TBTECNICO_INTERVENTOR (CD_CPF, DS_NOME, CD_DOC_IDENTIDADE, "
                     "CD_TCR_INTERVENTORA) VALUES ('12345678909', 'JOSE CARLOS PEREIRA', '1', '000026')"));
  logado(1, QStringLiteral("12345678909"), QStringLiteral("Tecnico2025"), QStringLiteral("000026"));
  QStringList antes = senhas();
  janela->show();
  digita(QStringLiteral("Tecnico2025"), QString(), QString());
  janela->btOK->click(); // first stage
  janela->labNovaSenha->setText(QStringLiteral("Outra2026"));
  janela->labConfirmacao->setText(QStringLiteral("Outra2026"));
  dialogs.yes(QStringLiteral("Confirma gravação da nova senha?"));
  janela->btOK->click();
  EXPECT_FALSE(janela->isVisible());
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Nova Senha atualizada com sucesso!"));
  EXPECT_EQ(fLogin->labSenha->text(), QStringLiteral("Outra2026"));
  EXPECT_FALSE(fLogin->spc.Connected());

  const DataPacket p = db.engine().query(QStringLiteral("SELECT SN_ACESSO, FL_ACESSO_INICIAL, DT_ACESSO_VALIDADE FROM "
                                                        "VAZORO.TBTECNICO_INTERVENTOR WHERE CD_CPF='12345678909' AND "
                                                        "CD_TCR_INTERVENTORA='000026'"));
  EXPECT_EQ(CriptografaTexto(QStringLiteral("D"), p.rows[0][0].toString()), QStringLiteral("Outra2026"));
  EXPECT_EQ(p.rows[0][1].toString(), QStringLiteral("N"));
  EXPECT_EQ(p.rows[0][2].toDateTime(), QDateTime(QDate(2026, 3, 14), QTime(10, 15)));
  QStringList depois = senhas();
  int mudaram = 0;
  for (int i = 0; i < antes.size(); ++i)
    if (antes[i] != depois[i])
      ++mudaram;
  EXPECT_EQ(mudaram, 1);
}

TEST_F(NovaSenhaTest, FalhaAoGravarMantemAJanela) {
  // A user whose row is gone: nothing is changed, and that is said.
  logado(3, QStringLiteral("99888777000100"), QStringLiteral("Fabrica2025"));
  janela->show();
  digita(QStringLiteral("Fabrica2025"), QString(), QString());
  janela->btOK->click();
  janela->labNovaSenha->setText(QStringLiteral("Outra2026"));
  janela->labConfirmacao->setText(QStringLiteral("Outra2026"));
  dialogs.yes();
  janela->btOK->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Não foi possível registrar a nova senha!"));
  EXPECT_TRUE(janela->isVisible());
  EXPECT_EQ(fLogin->labSenha->text(), QStringLiteral("Fabrica2025"));
  EXPECT_FALSE(fLogin->spc.Connected());
}

// A wrong current password answered with Return, and the focus moved with
// Tab and Shift+Tab, as the window system gives the keys: the window's
// message stays while the focus is on OK, which asks for nothing; back in the
// field its request shows, and Tab to OK takes that away. The window watches
// the application's keys (for Caps Lock) only while it is the one in use.
TEST_F(NovaSenhaTest, AMensagemDaJanelaFicaQuandoOFocoVaiParaOK) {
  namespace ev = EventosDoSistema;
  logado(2, QStringLiteral("76543214"), QStringLiteral("Lucia2025"));
  EXPECT_TRUE(FiltrosDaAplicacaoDe(janela.get()).isEmpty());
  janela->show();
  QApplication::setActiveWindow(janela.get());
  ev::Espera(50);
  EXPECT_EQ(FiltrosDaAplicacaoDe(janela.get()).size(), 1);
  const struct {
    const char *teclas;
    QWidget *foco;
    const char *status;
  } passos[] = {
      {"Lucia2024\r", janela->labSenhaAtual, "<Senha atual> inválida!"},
      {"\t", janela->btOK, "<Senha atual> inválida!"},
      {nullptr, janela->labSenhaAtual, "Informe senha atual"}, // Shift+Tab
      {"\t", janela->btOK, ""},
  };
  for (const auto &p : passos) {
    SCOPED_TRACE(p.teclas ? p.teclas : "Shift+Tab");
    if (p.teclas)
      ev::DigitaNaJanela(janela.get(), QString::fromLatin1(p.teclas));
    else
      ev::Tecla(Qt::Key_Backtab, Qt::ShiftModifier);
    ev::Espera(100);
    EXPECT_EQ(janela->focusWidget(), p.foco);
    EXPECT_EQ(janela->stMensagem->text().toStdString(), p.status);
  }
  EXPECT_TRUE(janela->isVisible());
  janela->hide();
  EXPECT_TRUE(FiltrosDaAplicacaoDe(janela.get()).isEmpty());
}
