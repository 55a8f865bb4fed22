// MFD replacement requests through the widgets: the taxpayer's ECFs by
// profile, the refusals and questions of a request, the row it stores, the
// checks made just before the insert, and the document of an open request.
#include "documents/atestado_fixture.h"

#include "core/uControles.h"
#include "core/uFunString.h"
#include "core/uPrincipalFormularios.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/ui/StatusLine.h"
#include "platform/ui/SystemServices.h"
#include "services/uSubstituicaoMFD.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

namespace {

// The cessation declaration as this form uses it: its statement and TDM
// file filled as a person would, or cancelled.
class DeclaracaoFalsa : public QDialog {
 public:
  // Object names match those the form reads back: RadioGroup1 for the chosen statement, and
  // labNomeArquivo and labMD5 for the TDM file.
  DeclaracaoFalsa() {
    setObjectName(QStringLiteral("fMotivosBaixaECF"));
    RadioGroup1 = new TRadioGroup(QStringLiteral("RadioGroup1"), QString(),
                                  {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}, this);
    labNomeArquivo = new QLineEdit(this);
    labNomeArquivo->setObjectName(QStringLiteral("labNomeArquivo"));
    labMD5 = new QLineEdit(this);
    labMD5->setObjectName(QStringLiteral("labMD5"));
  }
  // Records the showing, the auxiliary form type and the serial the form set in SerieDoECF at that
  // moment. A negative opcao rejects with nothing filled. Otherwise it picks the statement at
  // index opcao and fills a fixed file name and hash.
  int exec() override {
    ++exibicoes;
    tipo = TipoFormularioAuxiliar;
    serie = property("SerieDoECF").toString();
    if (opcao < 0)
      return Rejected;
    RadioGroup1->setItemIndex(opcao);
    labNomeArquivo->setText(QStringLiteral("FT0300000003_TDM.TXT"));
    labMD5->setText(QStringLiteral("0123456789ABCDEF0123456789ABCDEF"));
    return Accepted;
  }
  // Three items; opcao 0 selects the first.
  TRadioGroup *RadioGroup1;
  QLineEdit *labNomeArquivo, *labMD5;
  int opcao = 0; // -1: cancelled (as the form does for the third statement)
  // Number of exec calls; tests expect 0 when a request is refused before the declaration.
  int exibicoes = 0;
  // The value of TipoFormularioAuxiliar at the moment the declaration opened.
  int tipo = 0;
  QString serie; // the ECF the form named to the declaration
};

// Fixture with a credentialed interventor, the fake declaration, an eligibility rule that records
// its calls, and one taxpayer holding seven ECFs over four acts.
class SubstituicaoFormTest : public AtestadoTest {
 protected:
  void SetUp() override {
    AtestadoTest::SetUp();
    // The logged-in interventor; as the tests show, the company profile sees only ECFs of brands
    // it is credentialed for.
    UsuarioLogado.TCRInterventora = QStringLiteral("000018");
    UsuarioLogado.NomeInterventora = QStringLiteral("ASSISTEC AUTOMAÇÃO COMERCIAL LTDA");
    // Whenever the form asks for TfMotivosBaixaECF, it gets this fixture's declaration.
    FormulariosDoMenu::RegistraInstancia(QStringLiteral("TfMotivosBaixaECF"), [this] { return &declaracao; });
    // The real rule is saved so TearDown can restore it; the replacement records each IE asked and
    // answers with elegivel.
    regraAnterior = FormulariosDoMenu::RegraResolucao5234;
    FormulariosDoMenu::RegraResolucao5234 = [this](const QString &ie) {
      regras << ie;
      return elegivel;
    };
    auto &e = db.engine();
    // The doubled quote is SQL escaping, so the name is stored as D'ÁVILA. The NULL district later
    // appears as "Não cadastrado" in the stored request.
    e.execute(QStringLiteral("UPDATE VAZORO.TBCONTRIBUINTE SET NM_CONTRIBUINTE='MERCADINHO D''ÁVILA LTDA', "
                             "NM_BAIRRO=NULL WHERE CD_IE='1002003004642'"));
    e.execute(QStringLiteral("INSERT INTO VAZORO.TBMARCA_ECF (ID_MARCA_ECF, DS_MARCA_ECF) VALUES (10, 'ESTRELA')"));
    // One act per MFD type: "REMOVÍVEL LACRADA" (allowed), "NÃO POSSUI" and "FIXA BLINDADA" (both
    // refused), plus one act of a second brand.
    const struct {
      const char *ato, *marca, *mfd;
    } atos[] = {{"003/2018", "FISCALTEC", "REMOVÍVEL LACRADA"},
                {"005/2019", "FISCALTEC", "NÃO POSSUI"},
                {"004/2018", "FISCALTEC", "FIXA BLINDADA"},
                {"021/2019", "ESTRELA", "REMOVÍVEL LACRADA"}};
    for (const auto &a : atos)
      e.execute(QStringLiteral("INSERT INTO VAZORO.TBATO_HOMOLOGATORIO (CD_ATO_HOMOLOGATORIO, DT_ATO_HOMOLOGATORIO, "
                               "TP_ATO_HOMOLOGATORIO, DS_MARCA_ECF, DS_MODELO_ECF, DS_VERSAO_SOFTWARE_BASICO, "
                               "CD_FORMATO_NUM_FABRICACAO, ID_STATUS, DS_MFD, DS_PROTECAO_SB, DS_PROTECAO_MFD, "
                               "QT_LACRES_EXT, CD_CNI) VALUES ('%1', TO_DATE('01/01/2018','dd/mm/yyyy'), 'ECF-IF', "
                               "'%2', 'MODELO X', '03.00.01', 'INDEFINIDO', 1, '%3', 'LACRE', 'LACRE', 2, 'XX0001')")
                    .arg(QString::fromLatin1(a.ato), QString::fromLatin1(a.marca), QString::fromUtf8(a.mfd)));
    // Each ECF gets realizadas completed requests; only FT0300000004 has a cessation date.
    const struct {
      const char *serie, *ato;
      int realizadas;
      bool cessado;
    } ecfs[] = {{"FT0300000001", "003/2018", 1, false}, {"FT0300000002", "003/2018", 3, false},
                {"FT0300000003", "003/2018", 0, false}, {"FT0500000001", "005/2019", 0, false},
                {"FT0400000001", "004/2018", 0, false}, {"ST0000000001", "021/2019", 0, false},
                {"FT0300000004", "003/2018", 0, true}};
    // Processing numbers run from 1 to 7, one per ECF.
    int nr = 0;
    for (const auto &k : ecfs) {
      e.execute(QStringLiteral("INSERT INTO VAZORO.TBECF (NR_ANO_AUTORIZACAO, NR_PROCESSAMENTO, CD_IE, CD_CNPJ, "
                               "CD_ATO_HOMOLOGATORIO, NR_SERIE_EQUIPAMENTO, DT_AUTORIZACAO, FL_CONFIRMADO, DT_CESSACAO) "
                               "VALUES (2030, %1, '1002003004642', '78901234000105', '%2', '%3', "
                               "TO_DATE('01/02/2020','dd/mm/yyyy'), 'S', %4)")
                    .arg(++nr)
                    .arg(QString::fromLatin1(k.ato), QString::fromLatin1(k.serie),
                         k.cessado ? QStringLiteral("TO_DATE('01/02/2024','dd/mm/yyyy')") : QStringLiteral("NULL")));
      // Completed requests take atestados from 900 upward: FT0300000002 gets 900, 901 and 902.
      // Together with FT0300000001's single request, these hold ids 1 to 4.
      for (int i = 0; i < k.realizadas; ++i)
        pedido(QString::fromLatin1(k.serie), 900 + i);
    }
    // Created last, after every row and hook is in place.
    form = std::make_unique<TfSubstituicaoMFD>();
  }
  void TearDown() override {
    // The form is destroyed first, while the registration and rule it may use still exist.
    form.reset();
    FormulariosDoMenu::Remove(QStringLiteral("TfMotivosBaixaECF"));
    FormulariosDoMenu::RegraResolucao5234 = regraAnterior;
    AtestadoTest::TearDown();
  }
  // A request of the serial; `atestado` 0 leaves it open.
  qint64 pedido(const QString &serie, qint64 atestado) {
    // Ids count up from 1 through ultimo, so after SetUp the next free id is 5.
    const qint64 id = ++ultimo;
    db.engine().execute(
        QStringLiteral("INSERT INTO VAZORO.TBVOK_SUBST_MFD (ID_SUBST_MFD, CD_ECF_NUM_FAB, NM_INTERVENTORA, "
                       "CD_TCR_INTERVENTORA, NM_EMPRESA, CD_EMPRESA_IE, CD_EMPRESA_IM, CD_EMPRESA_CNPJ, "
                       "DS_EMPRESA_ENDERECO, DS_EMPRESA_BAIRRO, DS_EMPRESA_MUNICIPIO, SG_EMPRESA_UF, CD_ECF_ATO, "
                       "CD_ECF_TP_EQUIP, CD_ECF_MARCA, CD_ECF_MODELO, DS_ECF_VERSAO_SB, NM_ARQUIVO, CD_MD5_ARQUIVO, "
                       "ID_ATESTADO) VALUES (%1, '%2', 'ASSISTEC', '000018', 'MERCADINHO', '1002003004642', ' - ', "
                       "'78901234000105', 'RUA', 'BAIRRO', 'VILA NOVA', 'QZ', '003/2018', 'ECF-IF', 'FISCALTEC', "
                       "'MODELO X', '03.00.01', 'A.TXT', 'AB', %3)")
            .arg(id)
            .arg(serie)
            .arg(atestado ? QString::number(atestado) : QStringLiteral("NULL")));
    return id;
  }
  // Confirms an IE as a person would. Unexpected dialogs during the click are swallowed, then the
  // fixture's default handling returns.
  void confirma(const QString &ie = QStringLiteral("1002003004642")) {
    form->show();
    form->meIE->setText(ie);
    dialogs.onUnexpected = [](const QString &) {};
    form->btConfirmar->click();
    dialogs.onUnexpected = nullptr;
  }
  // On a match the cursor stays on that row, which DBGrid1DblClick then acts on; serials are
  // compared trimmed. Without a match the cursor ends past the last row.
  bool vaiPara(const QString &serie) {
    ClientDataSet *ds = form->cdsCredenciados;
    for (ds->First(); !ds->Eof(); ds->Next())
      if (ds->FieldByName(QStringLiteral("NR_SERIE_EQUIPAMENTO"))->AsString().trimmed() == serie)
        return true;
    return false;
  }
  // Walks the whole list and leaves the cursor at its end.
  QStringList series() {
    QStringList r;
    ClientDataSet *ds = form->cdsCredenciados;
    for (ds->First(); !ds->Eof(); ds->Next())
      r << ds->FieldByName(QStringLiteral("NR_SERIE_EQUIPAMENTO"))->AsString().trimmed();
    return r;
  }
  QString valor(const QString &sql) {
    const DataPacket p = db.engine().query(sql);
    // "<nenhuma>" marks an empty result, so it cannot be mistaken for a real value.
    return p.rows.isEmpty() ? QStringLiteral("<nenhuma>") : p.rows[0][0].toString();
  }

  // regras lists every IE the rule was asked about, and elegivel is the rule's answer.
  DeclaracaoFalsa declaracao;
  std::function<bool(const QString &)> regraAnterior;
  QStringList regras;
  bool elegivel = true;
  qint64 ultimo = 0;
  std::unique_ptr<TfSubstituicaoMFD> form;
};

} // namespace

// No question without prior replacements, the singular for one and the plural for more. An empty
// refusal means the MFD type allows replacement.
TEST(SubstituicaoMFDRegras, QuestionsAndRefusalsOfARequest) {
  EXPECT_EQ(TfSubstituicaoMFD::PerguntaDeTrocas(0), QString());
  EXPECT_EQ(TfSubstituicaoMFD::PerguntaDeTrocas(1),
            QStringLiteral("Senhor usuário,\n\nJá houve 1 troca de MFD para este equipamento!\n\nTrata-se de uma nova "
                           "substituição desse dispositivo?"));
  EXPECT_EQ(TfSubstituicaoMFD::PerguntaDeTrocas(3),
            QStringLiteral("Senhor usuário,\n\nJá foram realizadas 3 trocas de MFD para este equipamento!\n\nTrata-se "
                           "de uma nova substituição desse dispositivo?"));
  EXPECT_EQ(TfSubstituicaoMFD::RecusaDoTipoDeMFD(QStringLiteral("REMOVÍVEL LACRADA")), QString());
  EXPECT_EQ(TfSubstituicaoMFD::RecusaDoTipoDeMFD(QStringLiteral("NÃO POSSUI")),
            QStringLiteral("Equipamento não possui MFD"));
  EXPECT_EQ(TfSubstituicaoMFD::RecusaDoTipoDeMFD(QStringLiteral("FIXA BLINDADA")),
            QStringLiteral("Substituição de MFD não permitida para o tipo FIXA BLINDADA"));
  // Two spaces count as blank, so the fallback text is returned.
  EXPECT_EQ(TfSubstituicaoMFD::TextoDoContribuinte(QStringLiteral("  "), 50, QStringLiteral("Não cadastrado")),
            QStringLiteral("Não cadastrado"));
  // The apostrophe comes back unchanged, with no quoting added.
  EXPECT_EQ(TfSubstituicaoMFD::TextoDoContribuinte(QStringLiteral("D'ÁVILA"), 50, QString()),
            QStringLiteral("D'ÁVILA"));
}

TEST_F(SubstituicaoFormTest, CompanySeesActiveEcfsOfItsBrandsAndStaffSeeAll) {
  confirma();
  // The eligibility rule is asked once, with the typed IE.
  EXPECT_EQ(regras, QStringList{QStringLiteral("1002003004642")});
  const QStringList daEmpresa = series();
  EXPECT_TRUE(daEmpresa.contains(QStringLiteral("FT0300000001")));
  EXPECT_FALSE(daEmpresa.contains(QStringLiteral("ST0000000001"))); // a brand it is not credentialed for
  EXPECT_FALSE(daEmpresa.contains(QStringLiteral("FT0300000004"))); // ceased
  EXPECT_EQ(form->edNome->text(), QStringLiteral("MERCADINHO D'ÁVILA LTDA"));
  EXPECT_EQ(form->windowTitle(),
            VersaoDoExecutavel() +
                QStringLiteral(" - Formulário auxiliar para <Autorização> de substituição de dispositivo MFD"));
  // Confirming sets the auxiliary form type to 2, which the declaration later sees.
  EXPECT_EQ(TipoFormularioAuxiliar, 2);
  // The counts, and the colours of the rows.
  ASSERT_TRUE(vaiPara(QStringLiteral("FT0300000002")));
  EXPECT_EQ(form->cdsCredenciados->FieldByName(QStringLiteral("REALIZADAS"))->AsFloat(), 3);
  const DataSetModel *m = form->dsCredenciados;
  const int linha = m->currentRow();
  const QModelIndex realizadas = m->index(linha, m->columnOf(QStringLiteral("REALIZADAS")));
  // Three completed replacements colour the count cell yellow.
  EXPECT_EQ(m->data(realizadas, Qt::BackgroundRole).value<QColor>(), CorAmarelo);
  ASSERT_TRUE(vaiPara(QStringLiteral("FT0400000001")));
  const QModelIndex laranja = m->index(m->currentRow(), m->columnOf(QStringLiteral("NR_SERIE_EQUIPAMENTO")));
  // The ECF whose act has "FIXA BLINDADA" gets its serial cell orange, (255, 140, 0).
  EXPECT_EQ(m->data(laranja, Qt::BackgroundRole).value<QColor>(), QColor(255, 140, 0));

  form->close();
  // Profile 2 lists every ECF, other brands and ceased ones included, but may not request.
  UsuarioLogado.CodigoPerfil = 2;
  confirma();
  const QStringList daEquipe = series();
  EXPECT_TRUE(daEquipe.contains(QStringLiteral("ST0000000001")));
  EXPECT_TRUE(daEquipe.contains(QStringLiteral("FT0300000004")));
  dialogs.clearShown();
  form->DBGrid1DblClick();
  // The refusal names the profile, and the declaration never opens.
  EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Ação não aplicável ao perfil de usuário: QAL")});
  EXPECT_EQ(declaracao.exibicoes, 0);
}

// Each refusal comes before the declaration: an open request, no MFD, and a forbidden MFD type.
TEST_F(SubstituicaoFormTest, RefusalsAndQuestionsBeforeTheDeclaration) {
  // Open, because it has no atestado.
  pedido(QStringLiteral("FT0300000003"), 0); // an open request
  confirma();
  const struct {
    const char *serie;
    QString texto;
  } casos[] = {
      {"FT0300000003", QStringLiteral("Já existe uma solicitação para substituição de MFD ainda não realizada para "
                                      "este ECF (FT0300000003)!")},
      {"FT0500000001", QStringLiteral("Equipamento não possui MFD")},
      {"FT0400000001", QStringLiteral("Substituição de MFD não permitida para o tipo FIXA BLINDADA")},
  };
  for (const auto &k : casos) {
    ASSERT_TRUE(vaiPara(QString::fromLatin1(k.serie)));
    // Cleared for each case, so each refusal must be the only dialog shown.
    dialogs.clearShown();
    form->DBGrid1DblClick();
    EXPECT_EQ(dialogs.texts(), QStringList{k.texto}) << k.serie;
  }
  // One and three replacements done: the question, "No" stops before the declaration.
  for (const char *serie : {"FT0300000001", "FT0300000002"}) {
    ASSERT_TRUE(vaiPara(QString::fromLatin1(serie)));
    // Answers No to the question about earlier replacements; the question must have caption
    // "Atenção!" and No as default.
    dialogs.no(QStringLiteral("Trata-se de uma nova substituição desse dispositivo?"));
    form->DBGrid1DblClick();
    EXPECT_EQ(dialogs.shown().last().caption, QStringLiteral("Atenção!"));
    EXPECT_EQ(dialogs.shown().last().defaultButton, mbNo);
  }
  // Neither the refusals nor a No reached the declaration.
  EXPECT_EQ(declaracao.exibicoes, 0);
}

TEST_F(SubstituicaoFormTest, ARequestIsStoredWholeAndItsDocumentOffered) {
  confirma();
  ASSERT_TRUE(vaiPara(QStringLiteral("FT0300000001")));
  // The new request takes the next id after maximo, here 5.
  const qint64 maximo = ultimo;
  // Answering Yes to the one-replacement question lets the request reach the declaration.
  dialogs.yes(QStringLiteral("Já houve 1 troca"));
  dialogs.onUnexpected = [](const QString &) {};
  form->DBGrid1DblClick();
  dialogs.onUnexpected = nullptr;
  // The same auxiliary form type that confirming the IE set.
  EXPECT_EQ(declaracao.tipo, 2);
  const QString onde = QStringLiteral(" FROM VAZORO.TBVOK_SUBST_MFD WHERE ID_SUBST_MFD=") + QString::number(maximo + 1);
  // Serial, situation 1, no atestado (NULL read as -1), the transmission time, and the TDM file
  // name the declaration filled.
  EXPECT_EQ(valor(QStringLiteral("SELECT CD_ECF_NUM_FAB || ' ' || CD_SITUACAO_ARQ || ' ' || NVL(ID_ATESTADO, -1) || "
                                 "' ' || TO_CHAR(DT_TRANSMISSAO,'dd/mm/yyyy hh24:mi:ss') || ' ' || NM_ARQUIVO") +
                  onde),
            QStringLiteral("FT0300000001 1 -1 14/03/2025 10:15:00 FT0300000003_TDM.TXT"));
  EXPECT_EQ(valor(QStringLiteral("SELECT NM_EMPRESA") + onde), QStringLiteral("MERCADINHO D'ÁVILA LTDA"));
  // The NULL district becomes "Não cadastrado"; the CNIE code stays NULL and reads as "nulo".
  EXPECT_EQ(valor(QStringLiteral("SELECT DS_EMPRESA_BAIRRO || '|' || CD_EMPRESA_IM || '|' || ID_MODELO_FORMULARIO || "
                                 "'|' || NVL(CD_ECF_CNIE, 'nulo')") +
                  onde),
            QStringLiteral("Não cadastrado| - |000000|nulo"));
  // The list shows the open request, and the document item is offered for it.
  ASSERT_TRUE(vaiPara(QStringLiteral("FT0300000001")));
  // The new open request is counted on the ECF's row.
  EXPECT_EQ(form->cdsCredenciados->FieldByName(QStringLiteral("EM_ABERTO"))->AsFloat(), 1);
  form->PageControl1->setCurrentWidget(form->TabAutorizacoes);
  ClientDataSet *a = form->cdsAutorizados;
  bool achou = false;
  // The loop's Next runs after the match, so Prior steps back onto the request found.
  for (a->First(); !a->Eof() && !achou; a->Next())
    achou = a->FieldByName(QStringLiteral("ID_SUBST_MFD"))->AsFloat() == maximo + 1;
  a->Prior();
  ASSERT_TRUE(achou);
  // Opening the menu on an open request enables the document item N3.
  form->PopupMenu1Popup();
  EXPECT_TRUE(form->N3->isEnabled());

  // The document: saved and handed to the system.
  RecordingShell shell;
  // Files handed to the system to open are recorded in shell.
  Shell::setInstance(&shell);
  // No pause after opening the PDF; 2000 is put back right after.
  TfAtestado::PausaAposAbrirPDF = 0;
  ArqFormularioSubstituicaoMFD = QStringLiteral("Formulario_0607132.bmp");
  // The form image goes into the application folder, where the document is built from.
  QFile::copy(PastaDosFormulariosDemo() + ArqFormularioSubstituicaoMFD,
              PastaAplicativo + ArqFormularioSubstituicaoMFD);
  form->N3Click();
  Shell::setInstance(nullptr);
  TfAtestado::PausaAposAbrirPDF = 2000;
  ASSERT_EQ(shell.opened.size(), 1) << dialogs.texts().join(u'|').toStdString();
  // The file name carries the request id in seven digits: id 5 gives "0000005".
  EXPECT_TRUE(shell.opened[0].endsWith(QStringLiteral("Autorizacao_Substituicao_MFD_%1_IE1002003004642.PDF")
                                           .arg(maximo + 1, 7, 10, QChar(u'0'))));
  // A completed request gives no document.
  db.engine().execute(QStringLiteral("UPDATE VAZORO.TBVOK_SUBST_MFD SET ID_ATESTADO=77") + onde.mid(onde.indexOf(
                                                                                               QStringLiteral(" WHERE"))));
  // Reloads the list so the change is seen before N3 is clicked again.
  form->LeAutorizacoes();
  a->Last();
  form->N3Click();
  // A completed request gets the refusal instead of a document.
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Não há solicitações em aberto para este ECF!"));
}

TEST_F(SubstituicaoFormTest, NothingIsWrittenWhenTheRequestCannotGoOn) {
  // Ineligible: the rule's own message, nothing else read.
  elegivel = false;
  form->show();
  form->meIE->setText(QStringLiteral("1002003004642"));
  rec->statements.clear();
  form->btConfirmar->click();
  EXPECT_TRUE(rec->statements.isEmpty());
  elegivel = true;
  confirma();
  // Counts stored requests, compared before and after each failed attempt.
  const auto conta = [this] { return valor(QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBVOK_SUBST_MFD")); };
  const QString antes = conta();

  // The third statement: the declaration does not close with OK.
  ASSERT_TRUE(vaiPara(QStringLiteral("FT0300000003")));
  // The declaration is cancelled, so nothing is stored.
  declaracao.opcao = -1;
  form->DBGrid1DblClick();
  EXPECT_EQ(conta(), antes);
  declaracao.opcao = 0;

  // The number cannot be read, three times over.
  rec->recusa = [](const QString &s) { return s.contains(QStringLiteral("max(ID_SUBST_MFD)")); };
  form->DBGrid1DblClick();
  rec->recusa = nullptr;
  EXPECT_EQ(dialogs.lastText(),
            QStringLiteral("Ocorreu um erro ao gravar o pedido de autorização de substituição da MFD!"));
  EXPECT_EQ(rec->containing(QStringLiteral("max(ID_SUBST_MFD)")).size(), 3);
  EXPECT_EQ(conta(), antes);

  // Another user asked for the same ECF after the list was read.
  pedido(QStringLiteral("FT0300000003"), 0);
  form->DBGrid1DblClick();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Já existe uma solicitação para substituição de MFD ainda não realizada "
                                               "para este ECF (FT0300000003)!"));
  EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBVOK_SUBST_MFD WHERE CD_ECF_NUM_FAB='FT0300000003' AND "
                                 "ID_ATESTADO IS NULL")),
            QStringLiteral("1"));
}

TEST_F(SubstituicaoFormTest, EditingTheIEWithdrawsTheConfirmedTaxpayer) {
  confirma();
  ASSERT_TRUE(vaiPara(QStringLiteral("FT0300000003")));
  const auto conta = [this] { return valor(QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBVOK_SUBST_MFD")); };
  const QString antes = conta();
  // Another IE typed over the confirmed one: the taxpayer, its ECFs and its
  // requests leave the window, and nothing can be requested.
  for (const char *ie : {"9999999999999", "1002003004642"}) {
    // Both a different IE and the same one typed again withdraw the taxpayer.
    SCOPED_TRACE(ie);
    form->meIE->setText(QString::fromLatin1(ie));
    EXPECT_FALSE(form->cdsCredenciados->Active());
    EXPECT_FALSE(form->cdsAutorizados->Active());
    EXPECT_TRUE(form->edNome->text().isEmpty());
    form->DBGrid1DblClick();
    // With no confirmed taxpayer, the double click only asks for an IE.
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Sem dados para esta ação. Informe inscrição de um usuário de ECF: "));
    // Switching tabs back and forth must run no SQL while no taxpayer is confirmed.
    rec->statements.clear();
    form->PageControl1->setCurrentWidget(form->TabAutorizacoes);
    form->PageControl1->setCurrentWidget(form->TabSolicitacoes);
    EXPECT_TRUE(rec->statements.isEmpty()) << rec->statements.join(u'\n').toStdString();
  }
  // Nothing opened the declaration, and no request was stored.
  EXPECT_EQ(declaracao.exibicoes, 0);
  EXPECT_EQ(conta(), antes);
  // Confirmed again: the declaration is told the ECF, for this request only,
  // and the request names the taxpayer confirmed.
  confirma();
  ASSERT_TRUE(vaiPara(QStringLiteral("FT0300000003")));
  dialogs.onUnexpected = [](const QString &) {};
  form->DBGrid1DblClick();
  dialogs.onUnexpected = nullptr;
  // While open, the declaration saw the serial of the ECF being requested.
  EXPECT_EQ(declaracao.serie, QStringLiteral("FT0300000003"));
  // After it closes, the property is cleared again.
  EXPECT_TRUE(declaracao.property("SerieDoECF").toString().isEmpty());
  // The request carries the IE confirmed the second time.
  EXPECT_EQ(valor(QStringLiteral("SELECT CD_EMPRESA_IE FROM VAZORO.TBVOK_SUBST_MFD WHERE CD_ECF_NUM_FAB='FT0300000003' "
                                 "AND ID_ATESTADO IS NULL")),
            QStringLiteral("1002003004642"));
}
