// The MFD replacement authorization: its page as a draw-list, its code, the
// PDF handed to the system, and an altered blank form.
#include "atestado_fixture.h"

#include "core/uFunString.h"
#include "documents/uAutorizacaoDesenho.h"
#include "platform/ui/StatusLine.h"
#include "platform/ui/SystemServices.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

namespace {

// One MFD replacement request, number 42. The doubled quote in D''ÁVILA stores a single
// apostrophe, and the IM ' - ' and version ' 03.00.01 ' keep their spaces so the page and the code
// can be checked for trimming.
const char *const kPedido =
    "INSERT INTO VAZORO.TBVOK_SUBST_MFD (ID_SUBST_MFD, CD_ECF_NUM_FAB, ID_MODELO_FORMULARIO, ID_VERSAO_SOFT, "
    "DT_TRANSMISSAO, NM_INTERVENTORA, CD_TCR_INTERVENTORA, NM_EMPRESA, CD_EMPRESA_IE, CD_EMPRESA_IM, CD_EMPRESA_CNPJ, "
    "DS_EMPRESA_ENDERECO, DS_EMPRESA_BAIRRO, DS_EMPRESA_MUNICIPIO, CD_EMPRESA_CEP, SG_EMPRESA_UF, CD_ECF_CNIE, "
    "CD_ECF_ATO, CD_ECF_TP_EQUIP, CD_ECF_MARCA, CD_ECF_MODELO, DS_ECF_VERSAO_SB, NM_ARQUIVO, CD_MD5_ARQUIVO, "
    "CD_SITUACAO_ARQ, ID_ATESTADO) VALUES (42, 'FT0300000042', '000000', '3.0.1.0', TO_DATE('14/03/2025 "
    "10:15:00','dd/mm/yyyy hh24:mi:ss'), 'ASSISTEC AUTOMAÇÃO COMERCIAL LTDA', '000018', 'EMPÓRIO D''ÁVILA LTDA', "
    "'1002003007790', ' - ', '78901234000105', 'RUA DA VILA, 7', 'CENTRO', 'VILA NOVA', '70010015', 'QZ', null, "
    "'003/2018', 'ECF-IF', 'FISCALTEC', 'FT-4000', ' 03.00.01 ', 'FT0300000042_TDM.TXT', "
    "'0123456789ABCDEF0123456789ABCDEF', 1, null)";

class SubstituicaoMFDTest : public AtestadoTest {
 protected:
  // The recording shell is installed so handing the PDF to the system is captured instead of run.
  // The request row is inserted before `pedidos` opens, so the dataset holds it.
  void SetUp() override {
    AtestadoTest::SetUp();
    ArqFormularioSubstituicaoMFD = QStringLiteral("Formulario_0607132.bmp");
    // Zero removes the wait after opening the PDF. TearDown puts back 2000.
    TfAtestado::PausaAposAbrirPDF = 0;
    Shell::setInstance(&shell);
    // The dataset is named, bound to the remote server and given a provider before its command is
    // set and it is opened inside a connection.
    pedidos.setObjectName(QStringLiteral("cdsAutorizados"));
    pedidos.setRemoteServer(dm->spc());
    pedidos.ProviderName = QStringLiteral("dspConsulta");
    db.engine().execute(QString::fromUtf8(kPedido));
    pedidos.CommandText = QStringLiteral("SELECT * FROM VAZORO.TBVOK_SUBST_MFD");
    withConnection(dm->spc(), [this] { pedidos.Open(); });
  }
  void TearDown() override {
    Shell::setInstance(nullptr);
    TfAtestado::PausaAposAbrirPDF = 2000;
    pedidos.Close();
    AtestadoTest::TearDown();
  }
  QString arquivo() const {
    // The expected path: the request number padded to seven digits, 42 → 0000042, and the
    // company's IE.
    return PastaAplicativo +
           QStringLiteral("Substituicoes_MFD_Geradas/Autorizacao_Substituicao_MFD_0000042_IE1002003007790.PDF");
  }
  RecordingShell shell;
  ClientDataSet pedidos;
};

} // namespace

TEST_F(SubstituicaoMFDTest, PageOfARequestAndItsCode) {
  // Em finds the text drawn at an exact left and top. Each golden entry fixes one value's
  // position, formatted text and size, and every one is bold.
  const Registro r = RegistroDe(&pedidos);
  const auto textos = TextosDaSubstituicaoMFD(r, ContextoDoAtestado());
  const struct {
    int left, top;
    const char *texto;
    int pontos;
  } golden[] = {
      {1040, 105, "0000042", 14},
      {180, 190, "EMPÓRIO D'ÁVILA LTDA", 12},
      {180, 240, "100200300-7790", 12},
      {540, 240, " - ", 12},
      {920, 240, "78.901234/0001-05", 12},
      {930, 340, "70.010.015", 12},
      {810, 412, "03.00.01", 12},
      {940, 412, "FT0300000042", 12},
      {155, 484, "FT0300000042_TDM.TXT", 12},
      {170, 555, "00001-8", 12},
      {415, 555, "ASSISTEC AUTOMAÇÃO COMERCIAL LTDA", 12},
      {370, 600, "14/03/2025-10:15:00", 12},
  };
  for (const auto &g : golden) {
    const TextoNoFormulario *t = Em(textos, g.left, g.top);
    ASSERT_TRUE(t) << g.left << "," << g.top;
    EXPECT_EQ(t->texto, QString::fromUtf8(g.texto)) << g.left << "," << g.top;
    EXPECT_EQ(t->pontos, g.pontos) << g.left << "," << g.top;
    EXPECT_TRUE(t->negrito);
  }
  // The page draws 22 texts in all, more than the golden table checks.
  EXPECT_EQ(textos.size(), 22);
  // The code: the number in seven digits and the listed values, trimmed, joined by "/".
  const QString codigo = MD5DoTexto(QStringLiteral("0000042/1002003007790/-/78901234000105/70010015/QZ/003/2018/"
                                                   "ECF-IF/FISCALTEC/FT-4000/03.00.01/"
                                                   "0123456789ABCDEF0123456789ABCDEF/000018/"
                                                   "ASSISTEC AUTOMAÇÃO COMERCIAL LTDA"));
  EXPECT_EQ(CodigoDaSubstituicaoMFD(r), codigo);
  EXPECT_EQ(Em(textos, 180, 655)->texto, codigo);
  EXPECT_EQ(Em(textos, 180, 655)->pontos, 14);
  // A training connection adds the mark.
  ContextoDoAtestado treino;
  treino.ambiente = 1;
  treino.alturaDoVisualizador = 700;
  const auto marcado = TextosDaSubstituicaoMFD(r, treino);
  ASSERT_EQ(marcado.size(), 23);
  EXPECT_EQ(marcado.last().texto, TextoSemValorLegal);
  EXPECT_EQ(marcado.last().left, 180);
}

TEST_F(SubstituicaoMFDTest, PdfIsSavedAndHandedToTheSystem) {
  // The unaltered demo form is copied in, so the format check passes and the PDF is written.
  QFile::copy(PastaDosFormulariosDemo() + ArqFormularioSubstituicaoMFD,
              PastaAplicativo + ArqFormularioSubstituicaoMFD);
  StatusLine chamador;
  ASSERT_TRUE(viewer->GeraAutorizacaoSubstituicaoMFD(&pedidos, &chamador))
      << dialogs.texts().join(u'|').toStdString();
  ASSERT_TRUE(QFileInfo::exists(arquivo()));
  EXPECT_EQ(shell.opened, QStringList{arquivo()});
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Arquivo salvo na pasta: \n\n") + PastaAplicativo +
                                    QStringLiteral("Substituicoes_MFD_Geradas/\n\ncomo: Autorizacao_Substituicao_MFD_"
                                                   "0000042_IE1002003007790.PDF\n\nClique em OK e aguarde a exibição "
                                                   "do Formulário"));
  EXPECT_TRUE(chamador.text().isEmpty());
  EXPECT_EQ(viewer->dsFonteDados.DataSet, &pedidos);
  // pdftotext extracts the PDF's text, so the company name, serial and code can be found in the
  // saved file.
  const QString texto = Executa(QStringLiteral("pdftotext"), {arquivo(), QStringLiteral("-")});
  for (const QString &esperado : {QStringLiteral("EMPÓRIO D'ÁVILA LTDA"), QStringLiteral("FT0300000042"),
                                  CodigoDaSubstituicaoMFD(RegistroDe(&pedidos))})
    EXPECT_TRUE(texto.contains(esperado)) << esperado.toStdString() << "\n" << texto.toStdString();
  // The picture is no longer a certificate.
  viewer->PopupAtestadoPopup(viewer->PopupAtestado);
  // The third popup action is disabled once the viewer shows this request instead of a
  // certificate.
  EXPECT_FALSE(viewer->PopupAtestado->actions()[2]->isEnabled());
}

TEST_F(SubstituicaoMFDTest, AlteredBlankFormIsFetchedAndNothingIsWritten) {
  // Overwriting the blank form with other bytes makes the generation detect an altered format. It
  // then fetches the standard form once and asks the user to repeat.
  QFile f(PastaAplicativo + ArqFormularioSubstituicaoMFD);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("alterado");
  f.close();
  StatusLine chamador;
  EXPECT_FALSE(viewer->GeraAutorizacaoSubstituicaoMFD(&pedidos, &chamador));
  EXPECT_EQ(downloads, 1);
  EXPECT_EQ(dialogs.texts(),
            (QStringList{QStringLiteral("Não foi possível preencher o formulário de Autorização\npara Substituição de "
                                        "MFD, devido a alterações detectadas\nno seu formato original\n\nClique OK e "
                                        "aguarde download do formulário padrão"),
                         QStringLiteral("Download concluído. Repita a operação!")}));
  // No file is written and nothing is handed to the system when the form was altered.
  EXPECT_FALSE(QFileInfo::exists(arquivo()));
  EXPECT_TRUE(shell.opened.isEmpty());
  EXPECT_TRUE(chamador.text().isEmpty());
}

// The training mark crosses "ECF-IF", the TDM file's name and the TCR: it is
// drawn without a background, so every stroke of the values under it stays on
// the page (the mark only adds its own).
TEST_F(SubstituicaoMFDTest, TrainingMarkLeavesTheValuesUnderItReadable) {
  const QImage formulario(PastaDosFormulariosDemo() + ArqFormularioSubstituicaoMFD);
  ASSERT_FALSE(formulario.isNull());
  const Registro r = RegistroDe(&pedidos);
  ContextoDoAtestado treino;
  treino.ambiente = 1;
  treino.alturaDoVisualizador = 700;
  const auto marcado = TextosDaSubstituicaoMFD(r, treino);
  ASSERT_EQ(marcado.last().texto, TextoSemValorLegal);
  // The same form is drawn twice, with the mark and without it as the last text, so the only
  // difference is the mark.
  const PageDocument comMarca = PaginaDoFormulario(formulario, marcado);
  const PageDocument semMarca = PaginaDoFormulario(formulario, marcado.mid(0, marcado.size() - 1));
  // In the draw-list the values keep their white cells; the mark has none.
  for (const DrawStep &s : comMarca.page(0)) {
    if (s.kind == DrawStep::Text) {
      // Every value text has a valid fill, its white cell. The mark alone has none.
      EXPECT_EQ(s.fill.isValid(), s.text != TextoSemValorLegal) << s.text.toStdString();
    }
  }
  // On the page: no dark pixel of the values turns light under the mark.
  const QImage sem = renderPage(semMarca, 0, 60).convertToFormat(QImage::Format_Grayscale8);
  const QImage com = renderPage(comMarca, 0, 60).convertToFormat(QImage::Format_Grayscale8);
  ASSERT_EQ(sem.size(), com.size());
  int apagados = 0;
  for (int y = 0; y < sem.height(); ++y)
    for (int x = 0; x < sem.width(); ++x)
      if (qGray(sem.pixel(x, y)) < 100 && qGray(com.pixel(x, y)) > 200)
        ++apagados;
  EXPECT_EQ(apagados, 0);
}
