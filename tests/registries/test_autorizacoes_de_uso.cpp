// The use-authorization register through its widgets: the search, the act and
// accessory rules, the save's refusals and its statements (authorization and
// accessory history), a refused write, the reason of a cancelled
// authorization, and the demo rows.
#include "cadastro_fixture.h"

#include "core/uControles.h"
#include "core/uValidaFormato.h"
#include "platform/dataset/widgets/DataBinder.h"
#include "platform/ui/StatusLine.h"
#include "registries/uCadastroAutorizacaoDeUsoECF.h"
#include "registries/uCadastroMotivoCancelamentoECF.h"
#include "support/CaixasReais.h"
#include "support/EventosDoSistema.h"
#include "support/Modal.h"

#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QtTest/QTest>

namespace {

// kIE is the inscription the search accepts and finds in the demo data; kPAF is the MD5 item that
// novaValida picks from the PAF list.
const QString kIE = QStringLiteral("1002003004642");
const QString kPAF = QStringLiteral("A1B2C3D4E5F60718293A4B5C6D7E8F90");

class AutorizacoesTest : public CadastroTest {
 public:
  // CodigoOpcaoMenu is set before the form is built because the form reads it when created (see
  // BarraDoRegistroSoNoItemG1). TearDown clears it so the value does not carry over to the next
  // test.
  void SetUp() override {
    CadastroTest::SetUp();
    CodigoOpcaoMenu = QStringLiteral("G.1");
    form = std::make_unique<TfCadastroAutorizacaoDeUsoECF>();
    form->show();
  }
  void TearDown() override {
    form.reset();
    CodigoOpcaoMenu.clear();
    CadastroTest::TearDown();
  }
  ClientDataSet *ds() const { return form->cdsCadastroAutorizacaoDeUso; }
  Field *campo(const char *nome) const { return ds()->FieldByName(QString::fromLatin1(nome)); }

  // The box is cleared before the text is set so no earlier text remains. Pesquisar is enabled
  // only for a text of the right length (the 12 digits at 525 leave it off). A failed ASSERT
  // returns from this helper only, and the test goes on without searching.
  void pesquisa(const QString &ie) {
    form->edIE->clear();
    form->edIE->setText(ie);
    ASSERT_TRUE(form->btPesquisar->isEnabled()) << form->edIE->text().toStdString();
    form->btPesquisar->click();
  }
  static void escolhe(QComboBox *cb, const QString &texto) {
    const int i = cb->findText(texto);
    ASSERT_GE(i, 0) << texto.toStdString();
    cb->setCurrentIndex(i);
    emit cb->activated(i);
  }
  // The radio group's buttons by index: 0 is PAF, 1 is UAP and 2 is no accessory, as the tests of
  // the accessory rules show.
  void acessorio(int item) { form->rgTipoAcessorio->Button(item)->click(); }
  // A new authorization that passes every check: ECF-IF act, PAF program.
  void novaValida(const QString &serie = QStringLiteral("FT0100009999")) {
    pesquisa(kIE);
    form->btNovo->click();
    escolhe(form->cbAtoRegistro, QStringLiteral("001/2015"));
    acessorio(0);
    escolhe(form->cbMD5PAF, kPAF);
    Digita(form->edSerie, serie);
    Digita(form->edDataAutorizacao, QStringLiteral("10/03/2025 09:00:00"));
    escolhe(form->cbRecadastramento, QStringLiteral("PENDENTE"));
  }
  // The stored authorization of the serial, for an edit.
  void editaSerie(const QString &serie) {
    pesquisa(kIE);
    ASSERT_TRUE(Localiza(ds(), "NR_SERIE_EQUIPAMENTO", serie));
    // The stored record is put into edit state by hand, and refresh shows it in the widgets before
    // the test changes them.
    ds()->Edit();
    form->Binder->refresh();
  }
  // Counts the history rows that match the condition, so a test can see how many each save added.
  int historicos(const QString &onde) {
    return Valor(QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBHISTORICO_PAF_UAP WHERE ") + onde).toInt();
  }

  std::unique_ptr<TfCadastroAutorizacaoDeUsoECF> form;
};

TEST_F(AutorizacoesTest, PesquisaRecusaIEInvalidaOuDesconhecida) {
  EXPECT_TRUE(form->PageControl1->isHidden());
  // Twelve digits are too few, so the button stays off and no search runs.
  form->edIE->setText(QStringLiteral("100200300464"));
  EXPECT_FALSE(form->btPesquisar->isEnabled());
  // This inscription differs from kIE only in its last digit and is refused as invalid; the next
  // one is accepted as valid but is not found in GALVE.
  pesquisa(QStringLiteral("1002003004643"));
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Inscrição do Usuário inválida!"));
  pesquisa(QStringLiteral("1002003005304"));
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Inscrição não localizada no arquivo GALVE!"));
  EXPECT_TRUE(form->PageControl1->isHidden());

  pesquisa(kIE);
  EXPECT_FALSE(form->PageControl1->isHidden());
  // A search that succeeds shows the pages on the grid tab and turns Pesquisar off.
  EXPECT_EQ(form->PageControl1->currentWidget(), form->TabGrade);
  EXPECT_FALSE(form->btPesquisar->isEnabled());
  EXPECT_EQ(form->lbNomeUsuario->text(), QStringLiteral("MERCADINHO BOA VISTA LTDA"));
  EXPECT_EQ(form->lbEnderecoUsuario->text(),
            QStringLiteral("RUA BOA VISTA, 15 - VILA ESPERANÇA - CEP 70010015 - VILA NOVA - Situação ATIVO"));
  EXPECT_EQ(ds()->RecordCount(), 1);
  EXPECT_EQ(campo("NR_ANO_AUTORIZACAO")->DisplayName(), QStringLiteral("Ano da Autorização"));
  // FL_CONFIRMADO is kept in the record but hidden from the grid.
  EXPECT_FALSE(campo("FL_CONFIRMADO")->Visible);
  // The record's act and accessory are on screen.
  EXPECT_EQ(form->DadosDoAto.value(QStringLiteral("TP_ATO_HOMOLOGATORIO"))->text(), QStringLiteral("ECF-IF"));
  EXPECT_EQ(form->DadosDoAto.value(QStringLiteral("ID_STATUS"))->text(), QStringLiteral("ATIVO"));
  // The act's data and the accessory shown come from the record found, which has one row and a PAF
  // accessory.
  EXPECT_EQ(form->rgTipoAcessorio->ItemIndex(), 0);
  EXPECT_FALSE(form->tbRegistro->isHidden());
}

TEST_F(AutorizacoesTest, BarraDoRegistroSoNoItemG1) {
  // The form of SetUp is dropped and rebuilt so that it reads the other menu option when created.
  form.reset();
  CodigoOpcaoMenu = QStringLiteral("G.2.1");
  form = std::make_unique<TfCadastroAutorizacaoDeUsoECF>();
  form->show();
  EXPECT_TRUE(form->tbRegistro->isHidden());
}

TEST_F(AutorizacoesTest, AtoSemAcessorioLimpaOsCamposDoAcessorio) {
  novaValida();
  EXPECT_EQ(campo("CD_MD5")->AsString().trimmed(), kPAF);
  EXPECT_TRUE(form->cbMD5PAF->isEnabled());
  EXPECT_FALSE(form->edNrFabricacaoUAP->isEnabled());
  // Act 015/2014 takes no accessory. Choosing it sets the group to 2, nulls the PAF and UAP fields
  // already filled, and turns off both lists.
  escolhe(form->cbAtoRegistro, QStringLiteral("015/2014"));
  EXPECT_EQ(form->rgTipoAcessorio->ItemIndex(), 2);
  EXPECT_TRUE(campo("CD_MD5")->IsNull());
  EXPECT_TRUE(campo("NM_FABRICAO_UAP")->IsNull());
  EXPECT_FALSE(form->cbMD5PAF->isEnabled());
  EXPECT_FALSE(form->cbAtoUAP->isEnabled());

  // UAP: its act and number open, the PAF-ECF list closes.
  acessorio(1);
  EXPECT_TRUE(form->cbAtoUAP->isEnabled());
  EXPECT_TRUE(form->edNrFabricacaoUAP->isEnabled());
  EXPECT_FALSE(form->cbMD5PAF->isEnabled());
  EXPECT_EQ(campo("TP_ACESSORIO")->AsString(), QStringLiteral("UAP"));
}

TEST_F(AutorizacoesTest, RecusasDaGravacao) {
  // Most refusals come under this header with a trailing newline. Missing accessory and the serial
  // errors use their own text.
  const QString cabecalho = QStringLiteral("Favor corrigir ou completar os campos abaixo: \n");
  const struct Caso {
    const char *nome;
    std::function<void(AutorizacoesTest &)> altera;
    QString esperado;
  } casos[] = {
      {"sem acessório", [](AutorizacoesTest &t) { t.form->rgTipoAcessorio->setItemIndex(-1); },
       QStringLiteral("Tipo de acessorio: informação obrigatória!")},
      {"ECF-IF sem acessório", [](AutorizacoesTest &t) { t.acessorio(2); },
       cabecalho + QStringLiteral("Tipo ECF-IF exige um tipo de acessório!\n")},
      {"sem ato",
       [](AutorizacoesTest &t) {
         t.campo("CD_ATO_HOMOLOGATORIO")->Clear();
         t.form->Binder->refresh();
       },
       QStringLiteral("Erro de formato do Nr.de Série: \n\n") +
           ValidaFormato(QStringLiteral("FT0100009999"), QString()) + u'\n'},
      {"serie fora do formato", [](AutorizacoesTest &t) { Digita(t.form->edSerie, QStringLiteral("FT02000099")); },
       QStringLiteral("Erro de formato do Nr.de Série: \n\n") +
           ValidaFormato(QStringLiteral("FT02000099"), QStringLiteral("FT0199999999")) + u'\n'},
      {"amanhã", [](AutorizacoesTest &t) { Digita(t.form->edDataAutorizacao, QStringLiteral("15/03/2025 08:00:00")); },
       cabecalho + QStringLiteral("Data Autorização maior que data atual\n")},
      {"antes de 2000",
       [](AutorizacoesTest &t) { Digita(t.form->edDataAutorizacao, QStringLiteral("31/12/1999 23:00:00")); },
       cabecalho + QStringLiteral("Data Autorização menor que data mínima de referência 01/01/2000\n")},
      {"PAF sem MD5",
       [](AutorizacoesTest &t) {
         t.campo("CD_MD5")->Clear();
         t.form->Binder->refresh();
       },
       cabecalho + QStringLiteral("Código MD5 do PAF não informado!\n")},
      {"UAP incompleta", [](AutorizacoesTest &t) { t.acessorio(1); },
       cabecalho + QStringLiteral("Ato de Registro UAP não informado!\nNúmero de Fabricação UAP não informado!\n")},
      {"CNPJ inválido", [](AutorizacoesTest &t) { t.campo("CD_CNPJ")->setAsString(QStringLiteral("78901234000106")); },
       cabecalho + QStringLiteral("CNPJ do usuário do ECF inválido!\n")},
      {"CNPJ com letras",
       [](AutorizacoesTest &t) { t.campo("CD_CNPJ")->setAsString(QStringLiteral("7890123400010X")); },
       cabecalho + QStringLiteral("Campo CNPJ deve conter somente dígitos!\n")},
      {"sem status",
       [](AutorizacoesTest &t) {
         t.campo("DS_RECADASTRAMENTO")->Clear();
         t.form->Binder->refresh();
       },
       cabecalho + QStringLiteral("Status do recadastramento não contido em sua lista de itens válidos!\n")},
  };
  for (const Caso &c : casos) {
    novaValida();
    c.altera(*this);
    // The log and the messages are cleared after the change, so only what the click sends and
    // shows is checked.
    rec->statements.clear();
    dialogs.clearShown();
    form->btConfirmar->click();
    EXPECT_EQ(dialogs.texts(), QStringList{c.esperado}) << c.nome;
    EXPECT_TRUE(Sentencas(QStringLiteral("INSERT")).isEmpty()) << c.nome;
    EXPECT_EQ(ds()->State(), DataSetState::Insert) << c.nome;
    // Cancelar ends the insert, so the next case's novaValida starts a new record.
    form->btCancelar->click();
  }
}

TEST_F(AutorizacoesTest, InclusaoComPAFEHistorico) {
  novaValida();
  // The "-12" typed for the certificate is stored in NM_VOK as 12, without the sign.
  Digita(form->edNrAtestado, QStringLiteral("-12"));
  form->btConfirmar->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Gravação da autorização: OK\nGravação Histórico: OK"));
  // The year's next number (2025 had one authorization), the status of a new row.
  EXPECT_EQ(Valor(QStringLiteral("SELECT NR_ANO_AUTORIZACAO || '/' || NR_PROCESSAMENTO || '/' || NM_VOK || '/' || "
                                 "DS_RECADASTRAMENTO || '/' || FL_CONFIRMADO || '/' || TP_ACESSORIO FROM VAZORO.TBECF "
                                 "WHERE NR_SERIE_EQUIPAMENTO='FT0100009999'")),
            QStringLiteral("2025/2/12/NÃO RECADASTRADO/S/PAF"));
  // The PAF history row holds the interventora 999999, the accessory, its MD5 and the moment of
  // the save.
  EXPECT_EQ(Valor(QStringLiteral("SELECT CD_TCR_INTERVENTORA || '/' || TP_ACESSORIO || '/' || CD_MD5 || '/' || "
                                 "TO_CHAR(DT_TROCA, 'dd/mm/yyyy hh24:mi') FROM VAZORO.TBHISTORICO_PAF_UAP "
                                 "WHERE NR_ANO_AUTORIZACAO=2025 AND NR_PROCESSAMENTO=2")),
            QStringLiteral("999999/PAF/") + kPAF + QStringLiteral("/14/03/2025 10:15"));
  // The record shows the row stored, with its key, and is no longer being
  // inserted: Confirmar and Cancelar rest until the next change.
  EXPECT_EQ(ds()->State(), DataSetState::Browse);
  EXPECT_EQ(campo("NR_PROCESSAMENTO")->AsInteger(), 2);
  EXPECT_EQ(form->edProcessamento->text(), QStringLiteral("2"));
  EXPECT_EQ(form->edAno->text(), QStringLiteral("2025"));
  EXPECT_EQ(form->cbRecadastramento->currentText(), QStringLiteral("NÃO RECADASTRADO"));
  // RecNo counts from 1 and model rows from 0. The cell is the grid's current row in the
  // NR_PROCESSAMENTO column, which shows the new key.
  const QModelIndex celula = form->DBGrid1->model()->index(ds()->RecNo() - 1, campo("NR_PROCESSAMENTO")->Index());
  EXPECT_EQ(celula.data().toString(), QStringLiteral("2"));
  EXPECT_EQ(ds()->RecordCount(), 2);
  // Nothing is left pending in the dataset after the save.
  EXPECT_EQ(ds()->ChangeCount(), 0);
  EXPECT_FALSE(form->btConfirmar->isEnabled());
  EXPECT_FALSE(form->btCancelar->isEnabled());
  EXPECT_TRUE(form->btNovo->isEnabled());
  // Cancelar takes nothing back off the screen; no second save is sent.
  rec->statements.clear();
  form->btCancelar->click();
  form->btConfirmar->click();
  EXPECT_TRUE(rec->statements.isEmpty());
  EXPECT_EQ(campo("NR_PROCESSAMENTO")->AsInteger(), 2);
  EXPECT_EQ(campo("NR_SERIE_EQUIPAMENTO")->AsString().trimmed(), QStringLiteral("FT0100009999"));
  EXPECT_EQ(historicos(QStringLiteral("NR_ANO_AUTORIZACAO=2025 AND NR_PROCESSAMENTO=2")), 1);

  // Searching again shows it.
  form->edIE->setFocus();
  pesquisa(kIE);
  EXPECT_TRUE(Localiza(ds(), "NR_SERIE_EQUIPAMENTO", QStringLiteral("FT0100009999")));
}

TEST_F(AutorizacoesTest, SerieComAspasSobAtoIndefinido) {
  pesquisa(kIE);
  form->btNovo->click();
  // The act has no accessory, so no history is written, and the message has only the authorization
  // line.
  escolhe(form->cbAtoRegistro, QStringLiteral("015/2014"));
  Digita(form->edSerie, QStringLiteral("AB'12"));
  Digita(form->edDataAutorizacao, QStringLiteral("01/03/2025 08:00:00"));
  escolhe(form->cbRecadastramento, QStringLiteral("PENDENTE"));
  form->btConfirmar->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Gravação da autorização: OK\n"));
  // The apostrophe in the serial is doubled in this query's literal; the stored value is AB'12.
  EXPECT_EQ(Valor(QStringLiteral("SELECT CD_ATO_HOMOLOGATORIO || '/' || NVL(TP_ACESSORIO, '-') FROM VAZORO.TBECF "
                                 "WHERE NR_SERIE_EQUIPAMENTO='AB''12'")),
            QStringLiteral("015/2014/-"));
  EXPECT_TRUE(rec->containing(QStringLiteral("TBHISTORICO_PAF_UAP")).isEmpty());
}

TEST_F(AutorizacoesTest, AlteracaoComProblemasPerguntaECadaGravacaoAcrescentaHistorico) {
  editaSerie(QStringLiteral("FT0100000123"));
  campo("CD_CNPJ")->setAsString(QStringLiteral("78901234000106"));
  // Answering No to the question about problems leaves the record unsent, so no UPDATE is
  // recorded.
  dialogs.no(QStringLiteral("Continuar mesmo assim?"));
  form->btConfirmar->click();
  EXPECT_EQ(
      dialogs.shown().last().text,
      QStringLiteral("Inconsistências detectadas: \n\nCNPJ do usuário do ECF inválido!\n\n\nContinuar mesmo assim?"));
  EXPECT_EQ(dialogs.shown().last().caption, QStringLiteral("Autorização de Uso ECF"));
  EXPECT_TRUE(Sentencas(QStringLiteral("UPDATE")).isEmpty());

  campo("CD_CNPJ")->setAsString(QStringLiteral("78901234000105"));
  const int antes = historicos(QStringLiteral("NR_ANO_AUTORIZACAO=2024 AND NR_PROCESSAMENTO=1"));
  // Each of the two saves adds one history row. After each save the record is in browse state, and
  // Cancelar keeps the stored NM_VOK of 7 from "-7".
  for (int vez = 1; vez <= 2; ++vez) {
    Digita(form->edNrAtestado, QStringLiteral("-7"));
    form->btConfirmar->click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Atualização da autorização: OK\nGravação Histórico: OK"));
    EXPECT_EQ(historicos(QStringLiteral("NR_ANO_AUTORIZACAO=2024 AND NR_PROCESSAMENTO=1")), antes + vez);
    // Written, the record rests with what was stored; Cancelar undoes nothing.
    EXPECT_EQ(ds()->State(), DataSetState::Browse);
    EXPECT_FALSE(form->btConfirmar->isEnabled());
    form->btCancelar->click();
    EXPECT_EQ(campo("NM_VOK")->AsInteger(), 7);
  }
  const QStringList updates = Sentencas(QStringLiteral("UPDATE"));
  ASSERT_EQ(updates.size(), 2);
  // The UPDATE sets CD_IE first and keys on year, number and inscription.
  EXPECT_TRUE(updates[0].startsWith(QStringLiteral("UPDATE VAZORO.TBECF SET CD_IE='1002003004642")));
  EXPECT_TRUE(updates[0].endsWith(
      QStringLiteral(" WHERE  NR_ANO_AUTORIZACAO=2024 AND NR_PROCESSAMENTO=1 AND CD_IE='1002003004642'")));
  // After both saves, the row has NM_VOK 7 and the login recorded with it.
  EXPECT_EQ(Valor(QStringLiteral("SELECT NM_VOK || '/' || DS_LOGIN_USUARIO FROM VAZORO.TBECF WHERE "
                                 "NR_ANO_AUTORIZACAO=2024 AND NR_PROCESSAMENTO=1")),
            QStringLiteral("7/1002003004154"));
}

TEST_F(AutorizacoesTest, EscritaRecusadaNaoGravaHistorico) {
  // recusa makes the recording transport reject any statement it matches. A failed INSERT writes
  // no history and reports an error.
  rec->recusa = [](const QString &sql) { return sql.startsWith(QStringLiteral("INSERT INTO VAZORO.TBECF")); };
  novaValida();
  form->btConfirmar->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Gravação da autorização: Erro\n"));
  EXPECT_TRUE(rec->containing(QStringLiteral("TBHISTORICO_PAF_UAP")).isEmpty());
  form->btCancelar->click();

  // A failed UPDATE writes no history either, and the record stays in edit state with its changes.
  rec->recusa = [](const QString &sql) { return sql.startsWith(QStringLiteral("UPDATE VAZORO.TBECF")); };
  editaSerie(QStringLiteral("FT0100000123"));
  form->btConfirmar->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Atualziação da autorização: Erro\n"));
  EXPECT_TRUE(rec->containing(QStringLiteral("TBHISTORICO_PAF_UAP")).isEmpty());
  EXPECT_EQ(ds()->State(), DataSetState::Edit);
}

TEST_F(AutorizacoesTest, MotivoDeUmaAutorizacaoCancelada) {
  TfCadastroMotivoCancelamentoECF motivos;
  editaSerie(QStringLiteral("FT0100000123"));
  // AtualizaControles is called by hand to update the buttons. Motivo is off until a cancellation
  // date has been saved.
  form->AtualizaControles();
  EXPECT_FALSE(form->btMotivo->isEnabled());
  Digita(form->edDataCancelamento, QStringLiteral("12/03/2025 16:00:00"));
  dialogs.clearShown();
  form->btConfirmar->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Atualização da autorização: OK\nGravação Histórico: OK"));
  form->AtualizaControles();
  // Once the cancellation is stored, Motivo is enabled.
  EXPECT_TRUE(form->btMotivo->isEnabled());

  int ano = 0, numero = 0;
  QString statusAoAbrir = QStringLiteral("?");
  DataSetState estado = DataSetState::Browse;
  // The handler reads, when the reasons window opens, the key it received, its dataset state and
  // the status line. It then picks a reason and answers Yes to the confirmation.
  aoAbrirModal<TfCadastroMotivoCancelamentoECF>([&](TfCadastroMotivoCancelamentoECF &m) {
    statusAoAbrir = form->stMensagens->text();
    ano = m.AnoAutorizacao;
    numero = m.NumProcessamento;
    estado = m.cdsMotivosCancelamento->State();
    const int i = m.cbMotivo->findText(QStringLiteral("ECF NUNCA INSTALADO NO ESTABELECIMENTO"));
    m.cbMotivo->setCurrentIndex(i);
    emit m.cbMotivo->activated(i);
    dialogs.yes(QStringLiteral("Confirma os dados desta <Autorização de Uso de ECF>?"));
    m.btConfirmar->click();
  });
  form->btMotivo->click();
  EXPECT_EQ(ano, 2024);
  EXPECT_EQ(numero, 1);
  EXPECT_EQ(statusAoAbrir, QString()); // "Carregando formulário" gone once the reasons show
  EXPECT_EQ(estado, DataSetState::Insert);
  // The reason picked is stored under the authorization's year and number, as code 3.
  EXPECT_EQ(Valor(QStringLiteral("SELECT CD_MOTIVO FROM VAZORO.TBVOKCANCELAMENTO_ECF_MOTIVO WHERE "
                                 "NR_ANO_AUTORIZACAO=2024 AND NR_PROCESSAMENTO=1")),
            QStringLiteral("3"));
  // Every answer queued was used.
  EXPECT_EQ(dialogs.remaining(), 0);

  // A new authorization has no reason yet, whatever its dates.
  form->btCancelar->click();
  form->btNovo->click();
  Digita(form->edDataCancelamento, QStringLiteral("12/03/2025 16:00:00"));
  form->AtualizaControles();
  EXPECT_FALSE(form->btMotivo->isEnabled());
}

TEST_F(AutorizacoesTest, EntrarNaCaixaDaIEEscondeAsPaginasECancela) {
  novaValida();
  // The focus Qt passes on from the page being hidden is not the person's.
  form->DBGrid1->setFocus();
  form->PageControl1->setCurrentWidget(form->TabManutencao);
  form->PageControl1->setCurrentWidget(form->TabGrade);
  EXPECT_FALSE(form->PageControl1->isHidden());
  EXPECT_EQ(ds()->State(), DataSetState::Insert);
  // MouseFocusReason marks the focus as a person's. processEvents delivers the focus event, after
  // which the pages are hidden and the insert is cancelled.
  form->edIE->setFocus(Qt::MouseFocusReason);
  QCoreApplication::processEvents();
  EXPECT_TRUE(form->PageControl1->isHidden());
  EXPECT_EQ(ds()->State(), DataSetState::Browse);
}

TEST_F(AutorizacoesTest, ListasQueNaoSeDigitam) {
  pesquisa(kIE);
  form->PageControl1->setCurrentWidget(form->TabManutencao);
  // A plain letter key is sent to two lists that take no typing. Each gives its own message, and
  // the status list keeps "NÃO EXIGIDO".
  QKeyEvent tecla(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  QCoreApplication::sendEvent(form->cbInterventora, &tecla);
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Campo não digitável! Selecione um item da lista."));
  QCoreApplication::sendEvent(form->cbRecadastramento, &tecla);
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Campo não digitável. Selecione um item da lista!"));
  EXPECT_EQ(form->cbRecadastramento->currentText(), QStringLiteral("NÃO EXIGIDO"));
}

TEST_F(AutorizacoesTest, FecharFechaAsListasCompartilhadas) {
  pesquisa(kIE);
  // The interventora list is loaded in the data module; closing the form closes it, the situations
  // and the form's own dataset.
  EXPECT_TRUE(dm->cdsInterventoras->Active());
  EXPECT_GE(form->cbInterventora->findText(QStringLiteral("ASSISTEC AUTOMAÇÃO COMERCIAL LTDA")), 0);
  form->close();
  EXPECT_FALSE(dm->cdsInterventoras->Active());
  EXPECT_FALSE(dm->cdsSituacoes->Active());
  EXPECT_FALSE(ds()->Active());
}

TEST_F(AutorizacoesTest, ListaQueNaoCarregaFechaAJanela) {
  form.reset();
  // Only the UAP act list's query is refused. The form reports that not all tables loaded and does
  // not stay open.
  rec->recusa = [](const QString &sql) { return sql.contains(QStringLiteral("TP_ATO_HOMOLOGATORIO  = 'UAP'")); };
  form = std::make_unique<TfCadastroAutorizacaoDeUsoECF>();
  form->show();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Não foi possível carregar todas as tabelas\nnecessárias para este "
                                               "módulo de cadastro!\n\nFavor tentar novamente."));
  // processEvents runs pending events before the window's visibility is checked.
  QCoreApplication::processEvents();
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(form->pnComandos->isEnabled());
}

TEST_F(AutorizacoesTest, DuploCliqueAnulaAData) {
  pesquisa(QStringLiteral("1002003004804"));
  // A cessation date is stored and posted first, so there is something to clear.
  campo("DT_CESSACAO")->DataSet()->Edit();
  campo("DT_CESSACAO")->setAsString(QStringLiteral("01/03/2025 10:00:00"));
  ds()->Post();
  form->PageControl1->setCurrentWidget(form->TabManutencao);
  QMouseEvent duplo(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  // No to the double-click's question keeps the date. Yes clears it and leaves the record in edit
  // state with Confirmar enabled.
  dialogs.no(QStringLiteral("Confirma anulação deste campo Data?"));
  QCoreApplication::sendEvent(form->edDataCessacao, &duplo);
  EXPECT_FALSE(campo("DT_CESSACAO")->IsNull());
  dialogs.yes(QStringLiteral("Confirma anulação deste campo Data?"));
  QCoreApplication::sendEvent(form->edDataCessacao, &duplo);
  EXPECT_TRUE(campo("DT_CESSACAO")->IsNull());
  EXPECT_EQ(ds()->State(), DataSetState::Edit);
  EXPECT_TRUE(form->btConfirmar->isEnabled());
}

// A date that cannot be a date, left by a click on another field: said in the
// form's words, then back in its box as typed, the focus with it, to be
// mended; the date before stays in the record meanwhile.
TEST_F(AutorizacoesTest, DataRecusadaFicaNaCaixaParaSerCorrigida) {
  editaSerie(QStringLiteral("FT0100000123"));
  form->PageControl1->setCurrentWidget(form->TabManutencao);
  QApplication::processEvents();
  const QString antes = campo("DT_CESSACAO")->AsString();
  // The date box is focused as by a mouse, emptied, and the digits are typed from the start of the
  // mask to make 31/02.
  form->edDataCessacao->setFocus(Qt::MouseFocusReason);
  form->edDataCessacao->selectAll();
  QTest::keyClick(form->edDataCessacao, Qt::Key_Delete);
  form->edDataCessacao->home(false);
  QTest::keyClicks(form->edDataCessacao, QStringLiteral("3102"));
  const QString digitado = form->edDataCessacao->text();
  // The focus as a click on "Nr.Atestado" moves it.
  form->edNrAtestado->setFocus(Qt::MouseFocusReason);
  QApplication::processEvents();
  EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Campo Data Cessação não corresponde uma data válida!")});
  // After the refusal, the box takes back the focus and the text typed, and the record keeps the
  // earlier date.
  EXPECT_EQ(QApplication::focusWidget(), form->edDataCessacao);
  EXPECT_EQ(form->edDataCessacao->text(), digitado);
  EXPECT_EQ(campo("DT_CESSACAO")->AsString(), antes);
}

// A date-time at midnight shows its time in the masked box like any other.
TEST_F(AutorizacoesTest, MeiaNoiteMostraAHora) {
  // Both dates are set in the table, one at exactly midnight, before the record is opened for
  // editing.
  db.engine().execute(QStringLiteral(
      "UPDATE VAZORO.TBECF SET DT_AUTORIZACAO=TO_DATE('16/12/2026 00:00:00', 'dd/mm/yyyy hh24:mi:ss'), "
      "DT_CESSACAO=TO_DATE('17/12/2026 09:05:00', 'dd/mm/yyyy hh24:mi:ss') WHERE NR_SERIE_EQUIPAMENTO='FT0100000123'"));
  editaSerie(QStringLiteral("FT0100000123"));
  EXPECT_EQ(form->edDataAutorizacao->displayText().trimmed(), QStringLiteral("16/12/2026 00:00:00"));
  EXPECT_EQ(form->edDataCessacao->displayText().trimmed(), QStringLiteral("17/12/2026 09:05:00"));
  // Typed over in the box, the midnight given is kept as typed.
  form->edDataAutorizacao->selectAll();
  // The fourteen digits fill the masked box, and updateRecord writes the box to the field. The
  // date keeps its midnight time, and refresh shows it back.
  QTest::keyClicks(form->edDataAutorizacao, QStringLiteral("15122026000000"));
  form->Binder->updateRecord();
  EXPECT_EQ(campo("DT_AUTORIZACAO")->AsDateTime().date(), QDate(2026, 12, 15));
  EXPECT_EQ(campo("DT_AUTORIZACAO")->AsDateTime().time(), QTime(0, 0));
  form->Binder->refresh();
  EXPECT_EQ(form->edDataAutorizacao->displayText().trimmed(), QStringLiteral("15/12/2026 00:00:00"));
}

// --- the demo rows ----------------------------------------------------------------------------

TEST(DemoAutorizacoes, CadaSituacaoEAcessorio) {
  TestDb db;
  QFile f(sourcePath(QStringLiteral("appserver/demo/984_demo_autorizacoes.sql")));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QStringList linhas;
  // Only lines that begin with "--" are dropped; text after "--" inside a line stays.
  for (const QString &l : QString::fromUtf8(f.readAll()).split(u'\n'))
    if (!l.startsWith(QStringLiteral("--")))
      linhas << l;
  // One statement at a time, as the demo script sends them.
  for (QString s : linhas.join(u'\n').split(QStringLiteral(";\n"), Qt::SkipEmptyParts)) {
    s = s.trimmed();
    if (!s.isEmpty()) {
      ASSERT_NO_THROW(db.engine().execute(s)) << s.toStdString();
    }
  }
  // Counts the TBECF rows, under the alias E, that meet the condition given.
  const auto conta = [&db](const char *onde) {
    return db.engine()
        .query(QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBECF E WHERE ") + QString::fromUtf8(onde))
        .rows[0][0]
        .toInt();
  };
  // The demo must cover an active authorization, a ceased one and a cancelled one with and without
  // a reason.
  EXPECT_GE(conta("DT_CESSACAO IS NULL AND DT_CANCELAMENTO IS NULL"), 2);
  EXPECT_GE(conta("DT_CESSACAO IS NOT NULL"), 1);
  EXPECT_GE(conta("DT_CANCELAMENTO IS NOT NULL AND EXISTS (SELECT 1 FROM VAZORO.TBVOKCANCELAMENTO_ECF_MOTIVO M WHERE "
                  "M.NR_ANO_AUTORIZACAO = E.NR_ANO_AUTORIZACAO AND M.NR_PROCESSAMENTO = E.NR_PROCESSAMENTO)"),
            1);
  EXPECT_GE(conta("DT_CANCELAMENTO IS NOT NULL AND NOT EXISTS (SELECT 1 FROM VAZORO.TBVOKCANCELAMENTO_ECF_MOTIVO M "
                  "WHERE M.NR_ANO_AUTORIZACAO = E.NR_ANO_AUTORIZACAO AND M.NR_PROCESSAMENTO = E.NR_PROCESSAMENTO)"),
            1);
  for (const char *tipo : {"ECF-IF", "ECF-MFB", "ECF-PDV"})
    EXPECT_GE(conta((QByteArray("CD_ATO_HOMOLOGATORIO IN (SELECT CD_ATO_HOMOLOGATORIO FROM VAZORO.TBATO_HOMOLOGATORIO "
                                "WHERE TP_ATO_HOMOLOGATORIO = '") +
                     tipo + "')")
                        .constData()),
              1)
        << tipo;
  EXPECT_GE(conta("TP_ACESSORIO = 'UAP' AND CD_ATO_REGISTRO_UAP = 'UAP-003/2017'"), 1);
  // Every taxpayer with an authorization is in the view the register searches.
  EXPECT_EQ(conta("NOT EXISTS (SELECT 1 FROM VAZORO.VWUSUARIOS_ECF U WHERE U.IE_NUCLEO || U.IE_FILIAL || U.IE_DV = "
                  "TRIM(E.CD_IE))"),
            0);
  // The next authorization of 2025 follows the demo's.
  db.engine().execute(QStringLiteral(
      "INSERT INTO VAZORO.TBECF (NR_ANO_AUTORIZACAO, NR_PROCESSAMENTO, CD_IE, NR_SERIE_EQUIPAMENTO, DT_AUTORIZACAO, "
      "FL_CONFIRMADO) VALUES (2025, -1, '1002003006130', 'X1', TO_DATE('01/03/2025', 'dd/mm/yyyy'), 'S')"));
  EXPECT_EQ(conta("NR_ANO_AUTORIZACAO = 2025 AND NR_PROCESSAMENTO = 5"), 1);
}

} // namespace

// "Motivo" over a date that does not exist in "Data Autorização", by a click
// as the window system gives it: the date is said once, the register of the
// reasons does not open and nothing is sent to the server; the date stays in
// its box with the focus.
TEST_F(AutorizacoesTest, MotivoSobreUmaDataRecusadaNaoAbreNemEnvia) {
  namespace ev = EventosDoSistema;
  TfCadastroMotivoCancelamentoECF motivos;
  editaSerie(QStringLiteral("FT0100000123"));
  // Saving a cancellation date first makes Motivo enabled, as the ASSERT checks.
  Digita(form->edDataCancelamento, QStringLiteral("12/03/2025 16:00:00"));
  form->btConfirmar->click();
  form->AtualizaControles();
  ASSERT_TRUE(form->btMotivo->isEnabled());
  // The window is made active so that the system click of ev::Clica reaches it.
  form->activateWindow();
  QApplication::setActiveWindow(form.get());
  form->PageControl1->setCurrentWidget(form->TabManutencao);
  ev::Espera(50);
  QLineEdit *data = form->edDataAutorizacao;
  data->setFocus(Qt::MouseFocusReason);
  data->selectAll();
  QTest::keyClick(data, Qt::Key_Delete);
  data->home(false);
  // The digits make 31/04/2024 in the mask, a day April does not have.
  QTest::keyClicks(data, QStringLiteral("31042024"));
  const QString digitado = data->displayText();
  // The count of server requests is kept so the test can show the click sent none.
  const int pedidos = rec->requests;
  // Scrolled to, as the user does (the record's fields scroll).
  for (QWidget *p = form->btMotivo->parentWidget(); p; p = p->parentWidget())
    if (auto *area = qobject_cast<QScrollArea *>(p))
      area->ensureWidgetVisible(form->btMotivo);
  ev::Espera(50);
  ASSERT_FALSE(form->btMotivo->visibleRegion().isEmpty());
  {
    // CaixasReais records the real message boxes shown while it lives. vistas holds the expected
    // boxes by caption and text, and inesperadas holds any other window.
    CaixasReais caixas;
    ev::Clica(form->btMotivo);
    // The wait lets the click, the date refusal and any window opening take their course before
    // the checks.
    ev::Espera(1000);
    EXPECT_EQ(caixas.vistas, QStringList{Dialogs::applicationTitle() +
                                         QStringLiteral(": Campo Data Autorização não corresponde uma data válida!")});
    EXPECT_EQ(caixas.inesperadas, QStringList()); // the reasons' register did not open
  }
  EXPECT_EQ(rec->requests, pedidos);
  EXPECT_EQ(QApplication::focusWidget(), data);
  EXPECT_EQ(data->displayText(), digitado);
}
