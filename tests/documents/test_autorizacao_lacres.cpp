// The seal-manufacture authorization: its page as a draw-list, the PDF of an
// order, the refusals that leave no file and the viewer's own item.
#include "atestado_fixture.h"

#include "core/uFunString.h"
#include "documents/uAutorizacaoDesenho.h"
#include "platform/ui/StatusLine.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

// The expected texts show that AFAL 000018 is written as 00001-8. The IE, CNPJ, TCR and CEP each
// get their own punctuation, and 5000 seals are written as 5.000.
TEST(AutorizacaoLacresDesenho, PageOfABatchOf5000FromTheFirstSeal) {
  const Registro pedido = De({{"AFAL", "000018"},
                              {"QT_LACRE", 5000.0},
                              {"NM_LACRE_INICIAL", 1.0},
                              {"NM_LACRE_FINAL", 5000.0},
                              {"DT_ALT_REGISTRO", QDateTime(QDate(2025, 3, 14), QTime(10, 15, 0))}});
  const Registro interventora = De({{"NM_EMPRESA_INTERVENTORA", "LACRA BEM LTDA"},
                                    {"CD_TCR", "123456"},
                                    {"CD_IE", "1002003004154"},
                                    {"CD_CNPJ", "11222333000181"},
                                    {"CD_CEP", "70000100"}});
  const Registro fabricante = De({{"NM_EMPRESA", "LACRES SEGUROS"}, {"DS_MARCA_LACRE", "SEGURLAC"}});
  const auto textos = TextosDaAutorizacaoDeLacres(pedido, interventora, fabricante, ContextoDoAtestado());
  const struct {
    int left, top;
    const char *texto;
    int pontos;
  } golden[] = {
      {1065, 110, "00001-8", 16},
      {130, 210, "LACRA BEM LTDA", 12},
      {130, 250, "100200300-4154", 12},
      {580, 250, "11.222333/0001-81", 12},
      {1020, 250, "12345-6", 12},
      {960, 375, "70.000.100", 12},
      {130, 544, "LACRES SEGUROS", 12},
      {170, 795, "SEGURLAC", 12},
      {150, 873, "5.000", 12},
      {375, 873, "1", 12},
      {830, 873, "5.000", 12},
      {120, 922, "QAL-ECF-12345-6-NNNNNN onde NNNNNN representa o sequencial do lacre fabricado", 12},
      {130, 1105, "14/03/2025-10:15:00", 12},
  };
  // Each golden entry must sit at exactly its position, with its text, size and the Arial font.
  for (const auto &g : golden) {
    const TextoNoFormulario *t = Em(textos, g.left, g.top);
    ASSERT_TRUE(t) << g.left << "," << g.top;
    EXPECT_EQ(t->texto, QString::fromUtf8(g.texto)) << g.left << "," << g.top;
    EXPECT_EQ(t->pontos, g.pontos) << g.left << "," << g.top;
    EXPECT_EQ(t->fonte, QStringLiteral("Arial"));
  }
  // Every placed text, golden or not, is bold.
  for (const TextoNoFormulario &t : textos)
    EXPECT_TRUE(t.negrito) << t.left << "," << t.top;
  // The production page holds 30 texts, of which only the golden ones are checked by content.
  EXPECT_EQ(textos.size(), 30);
  // The page's code is the MD5 of the AFAL text itself.
  EXPECT_EQ(Em(textos, 460, 1105)->texto, MD5DoTexto(QStringLiteral("000018")));
  EXPECT_EQ(ArquivoDaAutorizacaoDeLacres(QStringLiteral("000018")), QStringLiteral("Autorizacao_Lacre_AFAL_00001-8.PDF"));

  // A training connection draws the mark last, 180 in and at the viewer's height less 105.
  ContextoDoAtestado treino;
  treino.ambiente = 1;
  treino.alturaDoVisualizador = 700;
  const auto marcado = TextosDaAutorizacaoDeLacres(pedido, interventora, fabricante, treino);
  // The training page adds exactly one text, the mark. Its top is 700 less 105, that is 595.
  ASSERT_EQ(marcado.size(), 31);
  EXPECT_EQ(marcado.last().texto, TextoSemValorLegal);
  EXPECT_EQ(marcado.last().left, 180);
  EXPECT_EQ(marcado.last().top, 595);
}

class AutorizacaoLacresTest : public AtestadoTest {
 protected:
  // The orders dataset gets the object name, provider and remote server that
  // GeraAutorizacaoFabricacaoLacres reads its order from.
  void SetUp() override {
    AtestadoTest::SetUp();
    ArqFormularioFabricacaoLacres = QStringLiteral("Formulario_060782.bmp");
    pedidos.setObjectName(QStringLiteral("cdsAutorizacaoFabLacres"));
    pedidos.ProviderName = QStringLiteral("dspConsulta");
    pedidos.setRemoteServer(dm->spc());
  }
  void TearDown() override {
    // The dataset is closed before the base TearDown.
    pedidos.Close();
    AtestadoTest::TearDown();
  }
  // An order of ASSISTEC (TCR 000018) and the list of its orders, on it.
  void pedido(const QString &afal, const QString &marca, const QString &situacao, const QString &alteracao) {
    // Inserts a pending order with fixed seals 1001 to 6000, quantity 5000 and TCR 000018. An
    // empty change time becomes SQL NULL, and the dataset is then reopened on that AFAL only.
    db.engine().execute(
        QStringLiteral("INSERT INTO VAZORO.TBLAC_EXT_INTERVENTORA (AFAL, DT_EMISSAO, NM_LACRE_INICIAL, NM_LACRE_FINAL, "
                       "QT_LACRE, CD_TCR_INTERVENTORA, DS_MARCA_LACRE, DS_SITUACAO, DT_ALT_REGISTRO) VALUES ('%1', "
                       "TO_DATE('05/03/2025 09:00:00','dd/mm/yyyy hh24:mi:ss'), 1001, 6000, 5000, '000018', '%2', "
                       "'%3', %4)")
            .arg(afal, marca, situacao,
                 alteracao.isEmpty() ? QStringLiteral("NULL")
                                     : QStringLiteral("TO_DATE('%1','dd/mm/yyyy hh24:mi:ss')").arg(alteracao)));
    pedidos.Close();
    pedidos.CommandText = QStringLiteral("SELECT * FROM VAZORO.TBLAC_EXT_INTERVENTORA WHERE AFAL='") + afal + u'\'';
    withConnection(dm->spc(), [this] { pedidos.Open(); });
  }
  QString pasta() const { return PastaAplicativo + QStringLiteral("Autorizacoes_Lacres_Geradas/"); }
  ClientDataSet pedidos;
};

TEST_F(AutorizacaoLacresTest, PendingOrderIsDrawnAndSavedAsPdf) {
  pedido(QStringLiteral("000027"), QStringLiteral("SEGURLAC"), QStringLiteral("PENDENTE"),
         QStringLiteral("05/03/2025 09:00:00"));
  // A copy of the demo blank form in the application folder is what the generator checks before
  // drawing, so no download is needed.
  QFile::copy(PastaDosFormulariosDemo() + ArqFormularioFabricacaoLacres,
              PastaAplicativo + ArqFormularioFabricacaoLacres);
  StatusLine chamador;
  ASSERT_TRUE(viewer->GeraAutorizacaoFabricacaoLacres(&pedidos, &chamador)) << dialogs.texts().join(u'|').toStdString();
  const QString arquivo = pasta() + QStringLiteral("Autorizacao_Lacre_AFAL_00002-7.PDF");
  ASSERT_TRUE(QFileInfo::exists(arquivo));
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Arquivo salvo na pasta: \n\n") + pasta() +
                                    QStringLiteral("\n\ncomo: Autorizacao_Lacre_AFAL_00002-7.PDF"));
  // After generating, the viewer's data source is the orders dataset.
  EXPECT_EQ(viewer->dsFonteDados.DataSet, &pedidos);
  EXPECT_TRUE(viewer->DesenhoConcluido());
  EXPECT_TRUE(chamador.text().isEmpty());
  // The form was valid, so no download happened.
  EXPECT_EQ(downloads, 0);
  // Drawn before the viewer ever showed, the page is shown at the page's size
  // in the viewer's box, not at the box's first size.
  ASSERT_FALSE(viewer->isVisible());
  const QSize desenho = viewer->Image1->pixmap().size();
  EXPECT_GE(desenho.width(), 1000);
  EXPECT_GE(desenho.height(), 1000);
  // The image box takes the pixmap's size, which must be page-sized and not the hidden viewer's
  // initial size.
  EXPECT_EQ(viewer->Image1->size(), desenho);
  const QString texto = Executa(QStringLiteral("pdftotext"), {arquivo, QStringLiteral("-")});
  // These texts come from the database rows, not from the draw-list test. The seal range and the
  // interventora's code in the pattern line must reach the PDF.
  for (const char *esperado : {"ASSISTEC AUTOMAÇÃO COMERCIAL LTDA", "LACRES SEGUROS INDÚSTRIA LTDA", "QAL-ECF-00001-8",
                               "representa o sequencial do lacre fabricado", "00002-7", "5.000", "1.001", "6.000"})
    EXPECT_TRUE(texto.contains(QString::fromUtf8(esperado))) << esperado << "\n" << texto.toStdString();
  EXPECT_TRUE(texto.contains(MD5DoTexto(QStringLiteral("000027"))));
  // Shown afterwards, the viewer keeps the drawn page: no certificate is drawn over it.
  viewer->FormShow();
  EXPECT_EQ(ArqFormularioAtual, ArqFormularioFabricacaoLacres);
  EXPECT_TRUE(viewer->DesenhoConcluido());
  // Its popup offers the document again and not the certificate's PDF.
  viewer->PopupAtestadoPopup(viewer->PopupAtestado);
  // Action 14 redraws the seal authorization and stays enabled. Action 2 stays disabled, and
  // action 0 is enabled for the drawn page.
  EXPECT_TRUE(viewer->PopupAtestado->actions()[14]->isEnabled());
  EXPECT_FALSE(viewer->PopupAtestado->actions()[2]->isEnabled());
  EXPECT_TRUE(viewer->PopupAtestado->actions()[0]->isEnabled());
  QFile::remove(arquivo);
  // Triggering action 14 again writes the removed PDF anew.
  viewer->PopupAtestado->actions()[14]->trigger();
  EXPECT_TRUE(QFileInfo::exists(arquivo));
}

TEST_F(AutorizacaoLacresTest, RefusalsLeaveNoPdf) {
  const QString controle = QStringLiteral("Este registro não está compreendido no período de controle\nde Autorizações "
                                          "deste sistema!\nEm caso de dúvida, contate o <") +
                           cfg.supportMailbox() + u'>';
  const struct {
    const char *afal, *marca, *alteracao;
    QString mensagem;
    bool semRegistro; // the viewer was left without a record
  } casos[] = {
      {"000035", "SEGURLAC", "", controle, false},
      {"000043", "MARCA SEM DONO", "05/03/2025 09:00:00",
       QStringLiteral("Dados não encontrados para a marca atualmente selecionada!"), true},
  };
  QFile::copy(PastaDosFormulariosDemo() + ArqFormularioFabricacaoLacres,
              PastaAplicativo + ArqFormularioFabricacaoLacres);
  for (const auto &k : casos) {
    pedido(QString::fromLatin1(k.afal), QString::fromLatin1(k.marca), QStringLiteral("PENDENTE"),
           QString::fromLatin1(k.alteracao));
    viewer->dsFonteDados.DataSet = &pedidos;
    StatusLine chamador;
    EXPECT_FALSE(viewer->GeraAutorizacaoFabricacaoLacres(&pedidos, &chamador)) << k.afal;
    EXPECT_EQ(dialogs.lastText(), k.mensagem) << k.afal;
    EXPECT_TRUE(chamador.text().isEmpty()) << k.afal;
    EXPECT_EQ(viewer->dsFonteDados.DataSet == nullptr, k.semRegistro) << k.afal;
  }
  // Neither refusal creates the output folder.
  EXPECT_FALSE(QDir(pasta()).exists());
  // Shown without its record, the viewer draws nothing and prints nothing.
  viewer->FormShow();
  EXPECT_FALSE(viewer->DesenhoConcluido());
  EXPECT_TRUE(viewer->ImagemExibida().isNull());
  viewer->PopupAtestadoPopup(viewer->PopupAtestado);
  // Without a record, actions 0 and 2 are disabled.
  EXPECT_FALSE(viewer->PopupAtestado->actions()[0]->isEnabled());
  EXPECT_FALSE(viewer->PopupAtestado->actions()[2]->isEnabled());
}

TEST_F(AutorizacaoLacresTest, AlteredBlankFormIsFetchedAndTheOperationEndsSilently) {
  pedido(QStringLiteral("000027"), QStringLiteral("SEGURLAC"), QStringLiteral("PENDENTE"),
         QStringLiteral("05/03/2025 09:00:00"));
  QFile f(PastaAplicativo + ArqFormularioFabricacaoLacres);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Any content other than the original form counts as altered.
  f.write("alterado");
  f.close();
  StatusLine chamador;
  // The altered form starts a download and ends with EAbort after the two dialogs, leaving no PDF.
  EXPECT_THROW(viewer->GeraAutorizacaoFabricacaoLacres(&pedidos, &chamador), EAbort);
  EXPECT_EQ(downloads, 1);
  EXPECT_EQ(dialogs.texts(),
            (QStringList{QStringLiteral("Não foi possível preencher o formulário de Autorização\npara Fabricação de "
                                        "Lacres, devido a alterações detectadas\nno seu formato original\n\nClique OK "
                                        "e aguarde download do formulário padrão"),
                         QStringLiteral("Download concluído. Repita a operação!")}));
  EXPECT_FALSE(QDir(pasta()).exists());
  // Fetched again, the next request draws.
  EXPECT_TRUE(viewer->GeraAutorizacaoFabricacaoLacres(&pedidos, &chamador));
}

TEST_F(AutorizacaoLacresTest, ViewerItemRefusesACertificateInProgress) {
  ClientDataSet pend(nullptr, QStringLiteral("cdsPendentes"));
  pend.setObjectName(QStringLiteral("cdsPendentes"));
  viewer->dsFonteDados.DataSet = &pend;
  // Action 14, like the authorization's actions, refuses a certificate in progress and writes
  // nothing.
  viewer->PopupAtestado->actions()[14]->trigger();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Não aplicável a atestado em andamento!"));
  EXPECT_FALSE(QDir(pasta()).exists());
}
