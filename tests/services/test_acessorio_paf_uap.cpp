// The new accessory of a PAF/UAP change: the program or act looked up after
// the dialog's OK, its boxes filled or emptied with the refusal, and the
// dialog's "..." that finds a developer and lists its programs.
#include "core/uAcessorios.h"
#include "core/uAplicativo.h"
#include "core/uControles.h"
#include "core/uLoginState.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/StatusLine.h"
#include "services/uAlteracoesPAFUAP.h"
#include "services/uDlgComunicacaoAlteracao.h"
#include "support/AmbienteDeFormulario.h"
#include "support/Modal.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// The inscription every test confirms through meIE before it chooses an accessory, so the form has
// a taxpayer and its ECFs loaded.
const QString kIE = QStringLiteral("1002003004642"); // MERCADINHO
// The program hash the "PAF encontrado" case expects to find in the register; that case lists the
// name, main file, version, kind and developer that the boxes then hold.
const QString kMD5 = QStringLiteral("A1B2C3D4E5F60718293A4B5C6D7E8F90"); // SOFTCAIXA PDV

// The fixture builds a dialog and a form for each test, publishes the dialog through a global, and
// scripts every message box and question through dlg.
class AcessorioTest : public AmbienteDeFormulario {
 protected:
  // The dialog is created and published through the global fDlgComunicacaoAlteracao before the
  // form is built, and TearDown takes the three down in the reverse order.
  void SetUp() override {
    AmbienteDeFormulario::SetUp();
    // Profile 0 lets the actions under test run; the other suite shows profile 2 getting the "Ação
    // não aplicável ao perfil de usuário: QAL" refusal for each action.
    UsuarioLogado.CodigoPerfil = 0;
    UsuarioLogado.IdentificadorAcesso = QStringLiteral("1002003004154");
    UsuarioLogado.NomeInterventora = QStringLiteral("ASSISTEC AUTOMAÇÃO COMERCIAL LTDA");
    UsuarioLogado.TCRInterventora = QStringLiteral("000018");
    // Pausa is replaced by a lambda that ignores its argument, so any pause the form asks for
    // returns at once.
    TfAlteracoesPAFUAP::Pausa = [](int) {};
    dialogo = std::make_unique<TfDlgComunicacaoAlteracao>();
    fDlgComunicacaoAlteracao = dialogo.get();
    form = std::make_unique<TfAlteracoesPAFUAP>();
    form->show();
  }
  void TearDown() override {
    // The second test installs a hook that captures its locals by reference, so the hook is
    // cleared before those locals are gone and before the next test runs.
    rec->recusa = nullptr;
    // The form goes before the global is nulled and the dialog is destroyed, so the form never
    // outlives the dialog it was built alongside.
    form.reset();
    fDlgComunicacaoAlteracao = nullptr;
    dialogo.reset();
    AmbienteDeFormulario::TearDown();
  }
  // The accessory boxes of the form, in the order of their group.
  QStringList Caixas() const {
    // The thirteen texts come back in the same order as the expected lists in the cases, so one
    // list comparison checks every box.
    QStringList r;
    for (TLabeledEdit *e : {form->labAcessorio, form->labAtoUAP, form->labMarcaUAP, form->labModeloUAP,
                            form->labVersaoUAP, form->labNrFabricacaoUAP, form->labMD5PAF, form->labNomePAF,
                            form->labArquivoPrincipal, form->labVersaoPAF, form->labTipoDesenvolvimento,
                            form->labTCRDesenvolvedora, form->labDesenvolvedora})
      r << e->text();
    return r;
  }
  QString Contato() const {
    // The tail added to every "not located" refusal; it is built from cfg.supportMailbox(), so the
    // expectation follows the configured mailbox.
    return QStringLiteral("\nContate (") + cfg.supportMailbox() + QStringLiteral(") para orientações.");
  }

  // Queued answers (yes, no, input, cancelInput) are used up in order, and every box shown is
  // recorded for texts(), wasShown() and remaining().
  ScriptedDialogs dlg;
  std::unique_ptr<TfDlgComunicacaoAlteracao> dialogo;
  std::unique_ptr<TfAlteracoesPAFUAP> form;
};

// Five choices go through the dialog's OK, and each one is checked against the thirteen boxes and
// the single message it leaves; a Cancel comes after them.
TEST_F(AcessorioTest, ProgramaOuAtoEncontradoOuNao) {
  // An act listed in the dialog and removed from the register before the OK.
  db.engine().execute(QStringLiteral(
      "INSERT INTO VAZORO.TBATO_HOMOLOGATORIO (CD_ATO_HOMOLOGATORIO, TP_ATO_HOMOLOGATORIO, DS_MARCA_ECF, "
      "DS_MODELO_ECF, DS_VERSAO_SOFTWARE_BASICO, DT_FINAL_AUTORIZACAO, CD_FORMATO_NUM_FABRICACAO, ID_STATUS, "
      "QT_LACRES_EXT, CD_CNI) VALUES ('UAP-077/2025', 'UAP', 'PRINTAX', 'PX-UAP 7', '7.0', "
      "TO_DATE('31/12/2030','dd/mm/yyyy'), '9999999999', 1, 0, 'PX9977')"));
  // The taxpayer must be confirmed first, because choosing an accessory without one is refused
  // with "Contribuinte nâo selecionado!".
  form->meIE->setText(kIE);
  form->btConfirmarIE->click();
  // The act has to be found before the cases start, so the later "not located" message can only
  // come from the deletion made while the dialog is open.
  ASSERT_TRUE(LocalizaAtoDeRegistro(QStringLiteral("UAP-077/2025")));
  // A hash that is not in the register, used by the "PAF ausente" case.
  const QString ausente = QStringLiteral("FEDCBA9876543210FEDCBA9876543210");
  // Thirteen empty strings: every refusal leaves all the boxes empty.
  const QStringList vazias(13, QString());
  struct Caso {
    const char *nome;
    QString tipo;
    QString item;    // the MD5 or act chosen (an act's item begins with it)
    QString numero;  // UAP
    bool removeAto;  // the act leaves the register while the dialog is open
    QStringList caixas;
    QString mensagem;
  } casos[] = {
      {"PAF encontrado", QStringLiteral("PAF"), kMD5, {}, false,
       {QStringLiteral("PAF"), {}, {}, {}, {}, {}, kMD5, QStringLiteral("SOFTCAIXA PDV"), QStringLiteral("SCPDV.EXE"),
        QStringLiteral("3.2.1"), QStringLiteral("COMERCIALIZÁVEL"), QStringLiteral("000018"),
        QStringLiteral("SOFTCAIXA SISTEMAS LTDA")},
       {}},
      {"PAF ausente", QStringLiteral("PAF"), ausente, {}, false, vazias,
       QStringLiteral("MD5 ") + ausente + QStringLiteral(" não localizado no cadastro QAL!") + Contato()},
      {"UAP encontrado", QStringLiteral("UAP"), QStringLiteral("UAP-003/2017"), QStringLiteral("1234567891"), false,
       {QStringLiteral("UAP"), QStringLiteral("UAP-003/2017"), QStringLiteral("PRINTAX"), QStringLiteral("PX-UAP 1"),
        QStringLiteral("1.0"), QStringLiteral("1234567891"), {}, {}, {}, {}, {}, {}, {}},
       {}},
      {"UAP ausente", QStringLiteral("UAP"), QStringLiteral("UAP-077/2025"), QStringLiteral("1234567892"), true, vazias,
       QStringLiteral("Ato homologatório UAP-077/2025 não localizado no cadastro QAL!") + Contato()},
      {"outro tipo", QStringLiteral("XYZ"), {}, {}, false, vazias, QStringLiteral("Tipo de acessório não indicado!")},
  };
  // The cases share the form, so each one seeds the boxes and clears the recorded messages before
  // it runs.
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    // What a former choice left in the boxes goes whatever the outcome.
    form->labAcessorio->setText(QStringLiteral("PAF"));
    // A former PAF choice is planted: a refusal must empty it, and a UAP that is found must also
    // clear the MD5 box (it expects empty there).
    form->labMD5PAF->setText(QStringLiteral("ANTERIOR"));
    // Messages from earlier cases are dropped, so texts() holds only this case's message or
    // nothing.
    dlg.clearShown();
    // The callback drives the dialog while it is open as a modal; the click on
    // btSelecionarAcessorio returns after it closes, and only then are the boxes checked.
    aoAbrirModal<TfDlgComunicacaoAlteracao>([this, &c](TfDlgComunicacaoAlteracao &d) {
      d.ComboTipoAcessorio->setCurrentText(c.tipo);
      // On to the next box, as a person goes: leaving the type list empties the developer's boxes.
      d.btOK->setFocus();
      // The developer boxes are filled only after focus has left the type list, because leaving
      // that list empties them and would undo values set earlier.
      if (c.tipo == QStringLiteral("PAF")) {
        d.ComboMD5->clear();
        // ComboMD5 gets a single item built by ItemMD5 with status ATIVO, so the dialog's own
        // status check lets OK through and the outcome depends on the lookup afterwards.
        d.ComboMD5->addItem(ItemMD5(c.item, QStringLiteral("3.2.1"), QStringLiteral("ATIVO")));
        d.ComboMD5->setCurrentIndex(0);
        d.labTCRdesenvolvedora->setText(QStringLiteral("000018"));
        d.labDesenvolvedora->setText(QStringLiteral("SOFTCAIXA SISTEMAS LTDA"));
      } else if (c.tipo == QStringLiteral("UAP")) {
        // Act items start with the act code, so a prefix search picks the act; UAP-077/2025 is
        // still listed at this point, even in the case that deletes it.
        d.ComboUAP->setCurrentIndex(d.ComboUAP->findText(c.item, Qt::MatchStartsWith));
        // Both acts use the format '9999999999', so a ten-digit number passes the dialog's own
        // check (DialogoDoAcessorio shows "123" refused against that format).
        d.NM_FABRICAO_UAP->setText(c.numero);
      }
      // The act is deleted after it was chosen and before OK, so the dialog accepts it but the
      // lookup made after OK finds nothing.
      if (c.removeAto)
        db.engine().execute(QStringLiteral("DELETE FROM VAZORO.TBATO_HOMOLOGATORIO WHERE CD_ATO_HOMOLOGATORIO='") +
                            c.item + u'\'');
      d.btOK->click();
    });
    form->btSelecionarAcessorio->click();
    // Every path, whether accepted or refused, closes the dialog.
    EXPECT_FALSE(dialogo->isVisible());
    EXPECT_EQ(Caixas(), c.caixas);
    // Each case expects either no message at all or exactly one.
    EXPECT_EQ(dlg.texts(), c.mensagem.isEmpty() ? QStringList() : QStringList{c.mensagem});
  }

  // "&Cancelar" leaves the boxes as they were.
  const QStringList antes = Caixas();
  aoAbrirModal<TfDlgComunicacaoAlteracao>([](TfDlgComunicacaoAlteracao &d) { d.btCancelar->click(); });
  form->btSelecionarAcessorio->click();
  EXPECT_EQ(Caixas(), antes);
}

// The "..." button asks for a developer's TCR, pads it to six digits ("18" becomes "000018",
// "99999" becomes "099999"), looks up the developer and then lists its programs in ComboMD5.
TEST_F(AcessorioTest, BuscaDaDesenvolvedoraEDosSeusProgramas) {
  TfDlgComunicacaoAlteracao &d = *dialogo;
  d.show();
  // PAF is chosen first because the program list goes into ComboMD5, which the PAF type uses.
  d.ComboTipoAcessorio->setCurrentText(QStringLiteral("PAF"));
  // What the status line read when each statement left.
  QStringList status;
  // Here the refusal hook is only a probe: it returns false for every statement, and it records
  // the status line as each statement is sent.
  rec->recusa = [&status, &d](const QString &sql) {
    // The two statements are told apart by their text; the programs query is matched with the
    // double space it is sent with.
    if (sql.contains(QStringLiteral("TBEMPRESA_DESENVOLVEDORA")))
      status << QStringLiteral("desenvolvedora: ") + d.stMensagens->text();
    else if (sql.contains(QStringLiteral("FROM VAZORO.TBPAF_ECF  WHERE CD_TCR_EMP_DES=")))
      status << QStringLiteral("programas: ") + d.stMensagens->text();
    return false;
  };
  const QString mascara = QStringLiteral("TCR deve conter somente dígitos e\nsem formatação com caracteres de "
                                         "\"máscara\"!");
  struct Caso {
    const char *nome;
    // In "recusas e desistência", an empty answer and then "12A" are each refused, and the Cancel
    // queued after them ends the questions with nothing looked up.
    QStringList digitados; // answers to the question; the last one is followed by Cancel when empty
    QString tcr, desenvolvedora;
    int programas;
    QStringList mensagens;
  } casos[] = {
      {"com programas", {QStringLiteral("18")}, QStringLiteral("000018"), QStringLiteral("SOFTCAIXA SISTEMAS LTDA"), 1,
       {QStringLiteral("Encontrados 1 registros para o TCR (000018)\nSelecione o item na caixa de seleção MD-5.")}},
      {"desconhecida", {QStringLiteral("99999")}, QStringLiteral("099999"), QString(), 0,
       {QStringLiteral("Nenhum registro encontrado para esse TCR (099999)")}},
      {"recusas e desistência", {QString(), QStringLiteral("12A")}, QString(), QString(), -1,
       {QStringLiteral("Parâmetro TCR não informado!"), mascara}},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    // The dialog persists across cases, so the developer boxes, the program list, the status
    // record and the recorded messages are reset each time.
    status.clear();
    dlg.clearShown();
    d.labTCRdesenvolvedora->clear();
    d.labDesenvolvedora->clear();
    d.ComboMD5->clear();
    for (const QString &t : c.digitados)
      dlg.input(t, QStringLiteral("Informe TCR da empresa desenvolvedora:"));
    // An empty expected TCR means the questions end in a Cancel that follows the typed answers.
    if (c.tcr.isEmpty())
      dlg.cancelInput();
    d.btBuscaMD5->setFocus(); // as the mouse gives it
    d.btBuscaMD5->click();
    // Every queued answer is used up, so the question is asked again after each refusal until it
    // gets a valid TCR or a Cancel.
    EXPECT_EQ(dlg.remaining(), 0);
    // Only message boxes are compared; the input prompts also recorded by dlg are left out.
    QStringList mensagens;
    for (const ScriptedDialogs::Shown &s : dlg.shown())
      if (s.kind == ScriptedDialogs::Kind::Message)
        mensagens << s.text;
    EXPECT_EQ(mensagens, c.mensagens);
    EXPECT_EQ(d.labTCRdesenvolvedora->text(), c.tcr);
    EXPECT_EQ(d.labDesenvolvedora->text(), c.desenvolvedora);
    // programas is -1 for the Cancel case, and std::max turns it into an expected count of 0.
    EXPECT_EQ(d.ComboMD5->count(), std::max(c.programas, 0));
    if (c.programas > 0) {
      // The item text is the hash, then " Versão ", the version, two spaces and the status.
      EXPECT_TRUE(d.ComboMD5->itemText(0).startsWith(kMD5 + QStringLiteral(" Versão 3.2.1  ATIVO")));
    }
    // The developer first, then its programs, each under its own wait text; nothing read after a Cancel.
    const QStringList esperados{QStringLiteral("desenvolvedora: Pesquisando empresa desenvolvedora. Aguarde..."),
                                QStringLiteral("programas: Gerando lista de Atos de Registros UAP. Aguarde...")};
    // Each wait text is read while its own statement is sent; after a Cancel no statement is sent,
    // so the record stays empty.
    EXPECT_EQ(status, c.tcr.isEmpty() ? QStringList() : esperados);
    // Once the search ends, the status line is emptied whatever the outcome.
    EXPECT_TRUE(d.stMensagens->text().isEmpty());
  }
  d.close();
}

// The status text uses the singular for 0 as well as for 1 ("0 item selecionado"), while 2 gives
// "2 itens selecionados".
TEST_F(AcessorioTest, ContagemDosMarcadosChegaAZero) {
  EXPECT_EQ(TfAlteracoesPAFUAP::TextoDoStatus(0), QStringLiteral("0 item selecionado"));
  // One confirmed PAF ECF of the taxpayer, so the grid has a row that can be marked.
  db.engine().execute(QStringLiteral(
      "INSERT INTO VAZORO.TBECF (NR_ANO_AUTORIZACAO, NR_PROCESSAMENTO, CD_IE, CD_CNPJ, CD_ATO_HOMOLOGATORIO, "
      "NR_SERIE_EQUIPAMENTO, DT_AUTORIZACAO, FL_CONFIRMADO, TP_ACESSORIO, CD_MD5) VALUES (2026, 701, '1002003004642', "
      "'78901234000105', '001/2015', 'FT0190007001', TO_DATE('01/02/2026','dd/mm/yyyy'), 'S', 'PAF', "
      "'0F1E2D3C4B5A69788796A5B4C3D2E1F0')"));
  form->meIE->setText(kIE);
  form->btConfirmarIE->click();
  // The accessory is set through the boxes directly, because marking a row before an accessory is
  // chosen is refused.
  form->labAcessorio->setText(QStringLiteral("PAF"));
  form->labMD5PAF->setText(kMD5);
  ClientDataSet *c = form->cdsCredenciadosClone;
  Field *serie = c->FieldByName(QStringLiteral("NR_SERIE_EQUIPAMENTO"));
  int linha = -1;
  // The row index in cdsCredenciadosClone is the row index passed to the grid click; the last row
  // that matches wins.
  for (int r = 0; r < c->RecordCount(); ++r)
    if (c->ValueAt(r, serie->Index()).toString() == QLatin1String("FT0190007001"))
      linha = r;
  ASSERT_GE(linha, 0);
  // A click on column 0 toggles the mark, so the second click brings the count back down to zero.
  form->DBGrid1CellClick(linha, 0);
  EXPECT_EQ(form->labStatus->text(), QStringLiteral("1 item selecionado"));
  form->DBGrid1CellClick(linha, 0);
  EXPECT_EQ(form->labStatus->text(), QStringLiteral("0 item selecionado"));
}

} // namespace
