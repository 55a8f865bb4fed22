// The technician roster of an intervention company through its widgets: the
// inclusion's checks in their order, the row written, ending and starting a
// link, the read-only profile.
#include "paf_fixture.h"

#include "platform/ui/StatusLine.h"
#include "services/uInclusaoDeTecnicos.h"

#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>

namespace {

// kJose's CPF; the data the tests open with already links him to 000018, the logged-in company.
const QString kJose = QStringLiteral("12345678909");

// Logs in as the intervention-company profile of 000018 and links kJose to 000026 as well, so the
// tests can show that ending one company's link leaves the other's.
class InclusaoDeTecnicosTest : public PafTest {
 protected:
  void SetUp() override {
    PafTest::SetUp();
    UsuarioLogado = TUsuarioLogado();
    UsuarioLogado.CodigoPerfil = perfilInterventora;
    UsuarioLogado.TCRInterventora = QStringLiteral("000018");
    // JOSE also works for another company, whose link must stay as it is.
    db.engine().execute(QStringLiteral(
        "INSERT INTO VAZORO.TBTECNICO_INTERVENTOR (CD_CPF, DS_NOME, CD_DOC_IDENTIDADE, CD_TCR_INTERVENTORA, "
        "DT_INICIO) VALUES ('12345678909', 'JOSE CARLOS PEREIRA', '1234567 SSP/QZ', '000026', "
        "TO_DATE('01/01/2020', 'dd/mm/yyyy'))"));
  }
  void TearDown() override {
    form.reset();
    PafTest::TearDown();
  }
  void abre() {
    form = std::make_unique<TfInclusaoDeTecnicos>();
    form->show();
  }
  // List items read "formatted CPF - name", so the lookup formats the CPF with FormataCPF and
  // matches by prefix; it needs exactly one match.
  void seleciona(const QString &cpf) {
    const QList<QListWidgetItem *> itens = form->lbTecnicos->findItems(FormataCPF(cpf), Qt::MatchStartsWith);
    ASSERT_EQ(itens.size(), 1);
    form->lbTecnicos->setCurrentItem(itens[0]);
    emit form->lbTecnicos->itemClicked(itens[0]);
  }
  // Opens the inclusion box, fills the three fields and confirms; any Yes or No must already be
  // armed in dialogs by the caller.
  void inclui(const QString &cpf, const QString &nome, const QString &identidade) {
    form->btIncluirTecnico->click();
    form->edCPF->setText(cpf);
    form->edNome->setText(nome);
    form->edIdentidade->setText(identidade);
    form->btConfirmar->click();
  }
  // kJose's end on that company's link, 'nulo' while the link is open.
  QString fim(const QString &tcr) {
    return Valor(QStringLiteral("SELECT NVL(TO_CHAR(DT_FIM, 'dd/mm/yyyy hh24:mi:ss'), 'nulo') FROM "
                                "VAZORO.TBTECNICO_INTERVENTOR WHERE CD_CPF='") +
                 kJose + QStringLiteral("' AND CD_TCR_INTERVENTORA='") + tcr + u'\'');
  }
  std::unique_ptr<TfInclusaoDeTecnicos> form;
};

TEST_F(InclusaoDeTecnicosTest, ChecagensDaInclusaoNaOrdem) {
  abre();
  // The two technicians of 000018; kJose's link to 000026 adds no entry.
  EXPECT_EQ(form->lbTecnicos->count(), 2);
  const struct {
    // Each case fails exactly one check. The first shows the already-linked check runs before any
    // field check, though its name and identity would also fail. The 11-digit numbers differ from
    // the accepted one only in the last digit and are refused as invalid. A nine-letter name and a
    // four-character identity fail, while ten letters and five characters pass.
    QString cpf, nome, identidade, texto;
  } casos[] = {
      // Linked already: said first, whatever else was typed.
      {kJose, QStringLiteral("X"), QStringLiteral("1"), QStringLiteral("Técnico já cadastrado nesta empresa interventora!")},
      {QStringLiteral("12345678A09"), QStringLiteral("NOME COMPLETO"), QStringLiteral("12345"),
       QStringLiteral("CPF deve conter somente dígitos!")},
      {QStringLiteral("123456789-0"), QStringLiteral("NOME COMPLETO"), QStringLiteral("12345"),
       QStringLiteral("CPF inválido!")},
      {QStringLiteral("8529637410"), QStringLiteral("NOME COMPLETO"), QStringLiteral("12345"),
       QStringLiteral("Tamanho inválido para CPF: deve conter 11 dígitos!")},
      {QStringLiteral("85296374101"), QStringLiteral("NOME COMPLETO"), QStringLiteral("12345"),
       QStringLiteral("CPF inválido!")},
      {QStringLiteral("85296374100"), QStringLiteral("NOVE LETR"), QStringLiteral("12345"),
       QStringLiteral("Tamanho inválido para o campo nome!")},
      {QStringLiteral("85296374100"), QStringLiteral("DEZ LETRAS"), QStringLiteral("1234"),
       QStringLiteral("Tamanho inválido para o campo identidade!")},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.cpf.toStdString());
    inclui(c.cpf, c.nome, c.identidade);
    EXPECT_EQ(dialogs.lastText(), c.texto);
    // A refusal keeps the inclusion box open; Cancelar closes it before the next case.
    EXPECT_TRUE(form->gbInclusao->isVisibleTo(form.get()));
    form->btCancelar->click();
  }
  EXPECT_TRUE(Sentencas(QStringLiteral("INSERT")).isEmpty());

  // Ten letters and five characters pass; a quote reaches the server doubled.
  dialogs.yes(QStringLiteral("Confirma registro deste técnico interventor?"));
  inclui(QStringLiteral("85296374100"), QStringLiteral("JOÃO D'ÁVILA SOUZA"), QStringLiteral("12345"));
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Registro efetuado com sucesso!\n\nPara gerar a senha inicial para "
                                               "este técnico, acesse a\nopção <Administração de Acesso>"));
  EXPECT_FALSE(form->gbInclusao->isVisibleTo(form.get()));
  // The first INSERT the form sent carries the apostrophe doubled inside the quoted name.
  EXPECT_TRUE(Sentencas(QStringLiteral("INSERT"))[0].contains(QStringLiteral("'JOÃO D''ÁVILA SOUZA'")));
  // The stored name keeps a single apostrophe; the start is the fixed "now" and there is no end.
  EXPECT_EQ(Valor(QStringLiteral("SELECT DS_NOME || '|' || TO_CHAR(DT_INICIO, 'dd/mm/yyyy hh24:mi:ss') || '|' || "
                                 "NVL(TO_CHAR(DT_FIM, 'dd/mm/yyyy'), 'nulo') FROM VAZORO.TBTECNICO_INTERVENTOR WHERE "
                                 "CD_CPF='85296374100'")),
            QStringLiteral("JOÃO D'ÁVILA SOUZA|14/03/2025 10:15:00|nulo"));
}

TEST_F(InclusaoDeTecnicosTest, IncluidoApareceSelecionadoEPainelVoltaInteiro) {
  abre();
  // "&Cancelar" gives back every button as the selection left it.
  seleciona(kJose);
  form->btIncluirTecnico->click();
  // While the inclusion box is open, all four buttons are disabled.
  for (QPushButton *b : {form->btCredenciar, form->btDescredenciar, form->btIncluirTecnico, form->btFechar})
    EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
  form->btCancelar->click();
  // Cancelar brings back the states the selection had: kJose is linked, so Credenciar stays
  // disabled.
  EXPECT_FALSE(form->btCredenciar->isEnabled());
  for (QPushButton *b : {form->btDescredenciar, form->btIncluirTecnico, form->btFechar})
    EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();
  EXPECT_FALSE(form->gbInclusao->isVisibleTo(form.get()));

  // An inclusion: listed at once and selected, his new link shown.
  dialogs.yes(QStringLiteral("Confirma registro deste técnico interventor?"));
  inclui(QStringLiteral("85296374100"), QStringLiteral("ANA MARIA DE SOUZA"), QStringLiteral("12345"));
  ASSERT_TRUE(dialogs.lastText().startsWith(QStringLiteral("Registro efetuado com sucesso!")));
  // The new technician is listed at once, is the current item and has his open link in the
  // situation text.
  EXPECT_EQ(form->lbTecnicos->count(), 3);
  ASSERT_NE(form->lbTecnicos->currentItem(), nullptr);
  EXPECT_EQ(form->lbTecnicos->currentItem()->text(), QStringLiteral("852.963.741-00 - ANA MARIA DE SOUZA"));
  EXPECT_TRUE(form->mmSituacao->toPlainText().startsWith(QStringLiteral("CPF...................: 85296374100\n"
                                                                        "Nome..................: ANA MARIA DE SOUZA")));
  EXPECT_TRUE(form->mmSituacao->toPlainText().contains(QStringLiteral("Data_Credenciamento...: 14/03/2025 10:15:00")));
  EXPECT_FALSE(form->btCredenciar->isEnabled());
  for (QPushButton *b : {form->btDescredenciar, form->btIncluirTecnico, form->btFechar})
    EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();
  EXPECT_EQ(form->stMensagens->text(),
            QStringLiteral("Selecione um técnico interventor da lista, verifique o status atual e clique em "
                           "<Credenciar> ou <Descredenciar>, conforme o caso"));
  // The new link ends as any other.
  dialogs.yes(QStringLiteral("852.963.741-00 - ANA MARIA DE SOUZA?"));
  form->btDescredenciar->click();
  EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("Descredenciamento realizado com sucesso")));
}

TEST_F(InclusaoDeTecnicosTest, DescredenciamentoEncerraSoOVinculoDestaEmpresa) {
  abre();
  seleciona(kJose);
  EXPECT_TRUE(form->mmSituacao->toPlainText().startsWith(QStringLiteral("CPF...................: 12345678909")));
  EXPECT_FALSE(form->btCredenciar->isEnabled());
  EXPECT_TRUE(form->btDescredenciar->isEnabled());
  dialogs.yes(QStringLiteral("Confirma DESCREDENCIAMENTO para o técnico selecionado:\n123.456.789-09"));
  form->btDescredenciar->click();
  EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("Descredenciamento realizado com sucesso")));
  // Only the 000018 link is ended; kJose's 000026 link stays open.
  EXPECT_EQ(fim(QStringLiteral("000018")), QStringLiteral("14/03/2025 10:15:00"));
  EXPECT_EQ(fim(QStringLiteral("000026")), QStringLiteral("nulo"));
  EXPECT_TRUE(form->mmSituacao->toPlainText().contains(QStringLiteral("Data_DesCredenciamento: 14/03/2025 10:15:00")));
  EXPECT_FALSE(form->btCredenciar->isEnabled());
  EXPECT_FALSE(form->btDescredenciar->isEnabled());
}

TEST_F(InclusaoDeTecnicosTest, VinculoAlteradoNoMeioTempoEhFalha) {
  abre();
  seleciona(kJose);
  // The end is set between selection and click; the ending fails and keeps that end.
  db.engine().execute(QStringLiteral("UPDATE VAZORO.TBTECNICO_INTERVENTOR SET DT_FIM=TO_DATE('01/03/2025', "
                                     "'dd/mm/yyyy') WHERE CD_CPF='12345678909' AND CD_TCR_INTERVENTORA='000018'"));
  dialogs.yes();
  form->btDescredenciar->click();
  EXPECT_TRUE(dialogs.lastText().startsWith(
      QStringLiteral("Ocorreu uma falha ao registrar este descredenciamento!\nFavor tentar novamente.")));
  EXPECT_EQ(fim(QStringLiteral("000018")), QStringLiteral("01/03/2025 00:00:00"));

  // A row removed after the list was read: "&Credenciar" offers itself and fails.
  seleciona(QStringLiteral("98765432100"));
  db.engine().execute(QStringLiteral("DELETE FROM VAZORO.TBTECNICO_INTERVENTOR WHERE CD_CPF='98765432100'"));
  seleciona(QStringLiteral("98765432100"));
  EXPECT_TRUE(form->btCredenciar->isEnabled());
  dialogs.yes(QStringLiteral("Credenciamento de Técnico"));
  form->btCredenciar->click();
  EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("Ocorreu uma falha ao registrar este credenciamento!")));
}

// Any profile other than the intervention company gets a read-only notice and a disabled
// gbSituacao, while the list is still filled.
TEST_F(InclusaoDeTecnicosTest, OutroPerfilSomenteLe) {
  UsuarioLogado.CodigoPerfil = perfilTecnico;
  abre();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Perfil com permissão somente para leitura!"));
  EXPECT_FALSE(form->gbSituacao->isEnabled());
  EXPECT_EQ(form->lbTecnicos->count(), 2);
}

} // namespace
