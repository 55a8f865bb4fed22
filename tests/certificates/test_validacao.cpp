// "Validar ": the validation report run from the certificate form on the
// certificate being edited, its closing message, the viewer and the result.
#include "documents/uAtestado.h"
#include "documents/uVisualizacao.h"
#include "manutencao_fixture.h"

#include "platform/dataset/widgets/DataBinder.h"
#include "platform/ui/StatusLine.h"
#include "support/EventosDoSistema.h"

#include <QScrollBar>
#include <QTextEdit>
#include <QtTest/QTest>

namespace {

// The report's viewer as the validation sees it: records each showing.
class VisualizacaoFalsa : public TfVisualizacao {
 public:
  int exec() override {
    ++exibicoes;
    texto = RichEdit1->toPlainText();
    // Where the report opens: shown for a moment, as the user sees it.
    show();
    QApplication::processEvents();
    rolagem = RichEdit1->verticalScrollBar()->value();
    rolagemMaxima = RichEdit1->verticalScrollBar()->maximum();
    hide();
    return QDialog::Accepted;
  }
  int exibicoes = 0;
  QString texto;
  int rolagem = -1, rolagemMaxima = -1;
};

class ValidacaoTest : public ManutencaoTest {
 protected:
  void SetUp() override {
    ManutencaoTest::SetUp();
    for (const char *arquivo : {"985_demo_validacao.sql", "986_demo_lacres.sql"}) {
      QFile demo(QStringLiteral(VOKE_SOURCE_DIR "/appserver/demo/") + QString::fromLatin1(arquivo));
      ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
      db.engine().runScript(QString::fromUtf8(demo.readAll()));
    }
    atestado = std::make_unique<TfAtestado>();
    visualizacao = std::make_unique<VisualizacaoFalsa>();
    fVisualizacao = visualizacao.get();
  }
  void TearDown() override {
    fVisualizacao = nullptr;
    visualizacao.reset();
    atestado.reset();
    ManutencaoTest::TearDown();
  }

  QString relatorio() const { return atestado->UltimoRelatorio().textos().join(u'\n'); }

  std::unique_ptr<TfAtestado> atestado;
  std::unique_ptr<VisualizacaoFalsa> visualizacao;
};

} // namespace

TEST_F(ValidacaoTest, CleanCertificateFromTheButton) {
  preencheManutencaoValida();
  form->btValidarAtestado->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Nenhuma inconsistência encontrada de acordo com os critérios atuais!"))
      << relatorio().toStdString();
  EXPECT_EQ(visualizacao->exibicoes, 0);
  EXPECT_EQ(atestado->QtdeErros, 0);
  EXPECT_EQ(atestado->QtdeAvisos, 0);
  EXPECT_EQ(atestado->dsFonteDados.DataSet, dm->cdsPendentes);
  // The record is left in edit mode; the connection closed, the status line clear.
  EXPECT_EQ(dm->cdsPendentes->State(), DataSetState::Edit);
  EXPECT_FALSE(conn->Connected());
  EXPECT_TRUE(form->stMensagens->text().isEmpty());
  // The report is in the viewer all the same, frames in order.
  const QString texto = visualizacao->RichEdit1->toPlainText();
  EXPECT_LT(texto.indexOf(QStringLiteral("Quadro 01 - ")), texto.indexOf(QStringLiteral("Quadro 04 - ")));
  EXPECT_LT(texto.indexOf(QStringLiteral("Quadro 04 - ")), texto.indexOf(QStringLiteral("Quadro 13 - ")));

  // The copy of the pending certificates reads back as the pending dataset.
  ClientDataSet copia;
  copia.LoadFromFile(PastaAplicativo + QStringLiteral("Pendentes.bin"));
  ASSERT_EQ(copia.RecordCount(), dm->cdsPendentes->RecordCount());
  EXPECT_EQ(copia.FieldByName(QStringLiteral("CD_ECF_NUMFAB"))->AsString(), QStringLiteral("FT0100000140"));
}

TEST_F(ValidacaoTest, ErrorsAndWarningsAreCountedAndShown) {
  preencheManutencaoValida();
  ClientDataSet *ds = dm->cdsPendentes;
  ds->FieldByName(QStringLiteral("CD_EMPRESA_CEP"))->Clear();
  ds->FieldByName(QStringLiteral("CD_TECNICO_IDENTIDADE"))->Clear();
  ds->FieldByName(QStringLiteral("DT_INTERV_INICIO"))->setValue(QDateTime(QDate(2025, 2, 2), QTime(0, 0)));
  ds->FieldByName(QStringLiteral("DT_INTERV_TERMINO"))->setValue(QDateTime(QDate(2025, 2, 2), QTime(0, 0)));
  EXPECT_FALSE(atestado->Valida_Atestado());
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Há inconsistências nos dados da intervenção!\n\n2 erros encontrados\n1 "
                                               "avisos encontrados (não impede o envio)\n\nClique OK para visualizar o "
                                               "relatório."))
      << relatorio().toStdString();
  ASSERT_EQ(visualizacao->exibicoes, 1);
  // A report longer than the window opens at its first line.
  EXPECT_GT(visualizacao->rolagemMaxima, 0);
  EXPECT_EQ(visualizacao->rolagem, 0);
  EXPECT_TRUE(visualizacao->texto.contains(QStringLiteral("\n  Erro - CEP não informado!\n")));
  EXPECT_TRUE(visualizacao->texto.contains(
      QStringLiteral("\n  Aviso - Data atual excede 40 dias da data de término do serviço!")));

  // Warnings only: the viewer, and true.
  ds->FieldByName(QStringLiteral("CD_EMPRESA_CEP"))->setValue(QStringLiteral("70010400"));
  ds->FieldByName(QStringLiteral("CD_TECNICO_IDENTIDADE"))->setValue(QStringLiteral("1234567"));
  EXPECT_TRUE(atestado->Valida_Atestado());
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Há inconsistências nos dados da intervenção!\n\n1 avisos encontrados "
                                               "(não impede o envio)\n\nClique OK para visualizar o relatório."));
  EXPECT_EQ(visualizacao->exibicoes, 2);
}

TEST_F(ValidacaoTest, ServerDateOf2000GivesNoReport) {
  preencheManutencaoValida();
  relogioDoServidor(QStringLiteral("2000-12-31 23:59:59"));
  EXPECT_FALSE(atestado->Valida_Atestado());
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Data do servidor não identificada!"));
  EXPECT_EQ(visualizacao->exibicoes, 0);
  EXPECT_TRUE(atestado->UltimoRelatorio().linhas().isEmpty());
  EXPECT_FALSE(conn->Connected());
  EXPECT_TRUE(form->stMensagens->text().isEmpty());
}

TEST_F(ValidacaoTest, AFailureWhileTheActsLoadReachesTheCallerAfterTheCleanUp) {
  preencheManutencaoValida();
  dm->cdsAtoHomologatorio->Close();
  dm->cdsAtoHomologatorio->CommandText = QStringLiteral("SELECT * FROM VAZORO.TBATO_INEXISTENTE");
  EXPECT_ANY_THROW(atestado->Valida_Atestado());
  EXPECT_FALSE(conn->Connected());
  EXPECT_TRUE(form->stMensagens->text().isEmpty());
  EXPECT_EQ(visualizacao->exibicoes, 0);
}

TEST_F(ValidacaoTest, RatesByTheirLabelsAndSealsAlreadyUsedOrNotManufactured) {
  preencheManutencaoValida();
  ClientDataSet *ds = dm->cdsPendentes;
  // Slot 3 decreasing without a Z reduction: the pending record's labels, its
  // slot-3 titles included.
  ds->FieldByName(QStringLiteral("QT_CRZ_ANTES"))->setValue(12);
  ds->FieldByName(QStringLiteral("ALIQ_PERC_ICMS_ALIQUOTA3"))->setValue(7);
  ds->FieldByName(QStringLiteral("ALIQ_ICMS_ALIQ3_ANTES"))->setValue(100);
  ds->FieldByName(QStringLiteral("ALIQ_ICMS_ALIQ3_APOS"))->setValue(50);
  // A seal of ASSISTEC's pending batch, and one the initial sealing applied.
  ds->FieldByName(QStringLiteral("NR_LAC_EXT_APLIC_APOS1"))->setValue(QStringLiteral("000018001001"));
  ds->FieldByName(QStringLiteral("NR_LAC_EXT_REMOV_ANTES2"))->setValue(QStringLiteral("000018000403"));
  ds->FieldByName(QStringLiteral("NR_LAC_EXT_APLIC_APOS2"))->setValue(QStringLiteral("000018000402"));
  EXPECT_FALSE(atestado->Valida_Atestado());
  QStringList erros;
  for (const LinhaDoRelatorio &l : atestado->UltimoRelatorio().linhas())
    if (l.tipo == TipoDeLinha::Erro)
      erros << l.texto;
  EXPECT_EQ(erros,
            (QStringList{QStringLiteral("  Erro - campo Vr.Aliquota 03 - Antes menor que ALIQ_ICMS_ALIQ3_ANTES"),
                         QStringLiteral("  Erro - Lacre: <Lacre Externo-1  Aplicado Apos: 001001 > não contido no "
                                        "intervalo de lacres autorizados!"),
                         QStringLiteral("Erro - Lacre 00001-8/000402 já aplicado conforme atestado número: 985 de "
                                        "10/09/2024 09:40:00")}))
      << relatorio().toStdString();
  // The previous certificate's seals are not all among those removed now.
  EXPECT_TRUE(relatorio().contains(QStringLiteral("Aviso - <Lacres Externos aplicados no final da intervenção> "
                                                  "informados no atestado anterior: (985 - 00001-8/000401  "
                                                  "00001-8/000402  )")));

  // The transmitted certificates' dataset titles its rate columns the same way.
  dm->cdsIntervencoes->Close();
  dm->cdsIntervencoes->CommandText = QStringLiteral("SELECT * FROM VAZORO.TBVOK_INTERVENCOES WHERE ID_ATESTADO=985");
  dm->cdsIntervencoes->Open();
  EXPECT_EQ(dm->cdsIntervencoes->FieldByName(QStringLiteral("ALIQ_PERC_ICMS_ALIQUOTA1"))->DisplayName(),
            QStringLiteral("Perc.Aliquota 01"));
  EXPECT_EQ(dm->cdsIntervencoes->FieldByName(QStringLiteral("ALIQ_ICMS_ALIQ3_ANTES"))->DisplayName(),
            QStringLiteral("Vr.Aliquota 03 - Antes"));
  EXPECT_EQ(dm->cdsIntervencoes->FieldByName(QStringLiteral("ALIQ_ISSQN_ALIQ2_APOS"))->DisplayName(),
            QStringLiteral("Vr_Aliquota_ISSQN_2 - Apos"));
}

TEST_F(ValidacaoTest, TheButtonAsksForTheEstablishmentAndTheMotiveBeforeTheReport) {
  const struct {
    int tipo;
    const char *chave; // the establishment's key typed: registration (1, 3) or developer's CNPJ (2)
    const char *mensagem;
    const char *foco;
  } casos[] = {
      {1, "", "Inscrição do usuário do ECF ainda não informada!", "CD_EMPRESA_IE"},
      {3, "", "Inscrição do usuário do ECF ainda não informada!", "CD_EMPRESA_IE"},
      {2, "", "CNPJ da empresa desenvolvedora de PAF ainda não informado!", "CD_EMPRESA_CNPJ"},
      {1, "1002003004642", "Motivo da intervenção ainda não informado!", "DbComboMotivo"},
      {2, "56789012000100", "Motivo da intervenção ainda não informado!", "DbComboMotivo"},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.mensagem + std::string(" / ") + std::to_string(c.tipo));
    abre(c.tipo);
    navegador("nbInsert")->click();
    campo(c.tipo == 2 ? "CD_EMPRESA_CNPJ" : "CD_EMPRESA_IE")->setAsString(QString::fromLatin1(c.chave));
    form->PageControl1->setCurrentIndex(2);
    // The button takes the focus as a click does: the field's own exit runs before.
    form->btValidarAtestado->setFocus();
    QApplication::processEvents();
    dialogs.clearShown();
    form->btValidarAtestado->click();
    EXPECT_EQ(dialogs.texts(), QStringList{QString::fromUtf8(c.mensagem)});
    EXPECT_EQ(form->PageControl1->currentIndex(), 0);
    EXPECT_EQ(QApplication::focusWidget(), form->findChild<QWidget *>(QString::fromLatin1(c.foco)));
    // No report: the validation proper never ran.
    EXPECT_EQ(visualizacao->exibicoes, 0);
    EXPECT_TRUE(atestado->UltimoRelatorio().linhas().isEmpty());
    EXPECT_TRUE(form->btValidarAtestado->isEnabled());
    EXPECT_TRUE(form->ToolBar1->isEnabled());
    form->hide();
  }
}

// A registration the record held before its rule (a pending file of an older
// run) is listed by "Validar" among frame 02's errors; one typed and refused
// stops "Validar" before any report, said once.
TEST_F(ValidacaoTest, AnInvalidRegistrationIsListedOrStopsTheReport) {
  preencheManutencaoValida();
  Field *ie = campo("CD_EMPRESA_IE");
  poeSemRegra("CD_EMPRESA_IE", QStringLiteral("1002003004644"));
  form->dsPendentes->refresh();
  // Its ECF listed as when it was chosen.
  combo("DbComboNumFab")->addItem(QStringLiteral("FT0100000140"));
  combo("DbComboNumFab")->setEditText(QStringLiteral("FT0100000140"));
  form->btValidarAtestado->click();
  EXPECT_TRUE(relatorio().contains(QStringLiteral("Erro - Inscrição Estadual da empresa interventora inválida!")))
      << relatorio().toStdString() << dialogs.texts().join(u'|').toStdString();

  ie->setAsString(QStringLiteral("1002003005142"));
  form->dsPendentes->refresh();
  QLineEdit *caixa = edit("CD_EMPRESA_IE");
  caixa->setFocus();
  QApplication::processEvents();
  caixa->selectAll();
  QTest::keyClicks(caixa, QStringLiteral("1002003005143"));
  dialogs.clearShown();
  const int exibicoes = visualizacao->exibicoes;
  form->btValidarAtestado->click();
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Inscrição do usuário de ECF inválida!")});
  EXPECT_EQ(visualizacao->exibicoes, exibicoes);
  EXPECT_EQ(ie->AsString(), QStringLiteral("1002003005142"));
  EXPECT_EQ(caixa->text(), QStringLiteral("1002003005143"));
}

// After "Validar" the focus is back on the button, not on the first field
// (the registration, which Qt gives the focus of a disabled button to): a
// second click validates again and looks nothing up on its way.
TEST_F(ValidacaoTest, TheFocusIsBackOnValidarAfterTheReport) {
  preencheManutencaoValida();
  form->btValidarAtestado->setFocus();
  QApplication::processEvents();
  dialogs.clearShown();
  EventosDoSistema::Clica(form->btValidarAtestado);
  EventosDoSistema::Espera(500);
  ASSERT_EQ(dialogs.texts().filter(QStringLiteral("Nenhuma inconsistência")).size(), 1)
      << dialogs.texts().join(u'|').toStdString();
  EXPECT_EQ(QApplication::focusWidget(), form->btValidarAtestado);
  int consultas = 0;
  ClientDataSet *generico = dm->cdsGenerico;
  const auto ligacao = QObject::connect(generico, &ClientDataSet::stateChanged, [&consultas, generico] {
    if (generico->State() == DataSetState::Browse && generico->CommandText.contains(QStringLiteral("VWUSUARIOS_ECF")))
      ++consultas;
  });
  EventosDoSistema::Clica(form->btValidarAtestado);
  EventosDoSistema::Espera(500);
  QObject::disconnect(ligacao);
  EXPECT_EQ(dialogs.texts().filter(QStringLiteral("Nenhuma inconsistência")).size(), 2)
      << dialogs.texts().join(u'|').toStdString();
  EXPECT_EQ(consultas, 0);
  EXPECT_EQ(QApplication::focusWidget(), form->btValidarAtestado);
}
