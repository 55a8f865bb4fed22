/*
 * Tests the certificate layout, its authentication line, the page built from the form image, the
 * observations drawn from earlier certificates, and the TfAtestado viewer. TextosDoAtestado turns
 * a record made by De and a ContextoDoAtestado into positioned texts, which the tests find by
 * their exact pixel corner with Em or TextoEm. The AtestadoTest fixture inserts certificates,
 * opens them into dm->cdsIntervencoes with abreIntervencao and drives the viewer through FormShow,
 * printing, PDF saving, popup rules and folder browsing. Questions the viewer asks are
 * pre-answered through dialogs, so a question left unanswered or never asked shows up in
 * dialogs.remaining().
 */
#include "atestado_fixture.h"

#include "core/uConsultas.h"
#include "core/uFunString.h"
#include "platform/ui/SystemServices.h"

#include <QTimer>

#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScrollArea>
#include <cmath>

namespace {

// Parses day/month/year hour:minute Latin-1 text with zero seconds; text in any other shape gives
// an invalid QDateTime.
QDateTime Quando(const char *s) {
  return QDateTime::fromString(QString::fromLatin1(s), QStringLiteral("dd/MM/yyyy hh:mm"));
}

} // namespace

// Each field is chosen to exercise one format: 1234 as a seven-digit number, an eight-digit dotted
// counter, 14-wide money and a 6-wide rate, plus fields left out of v, which must still print as
// zeros.
TEST(AtestadoDesenho, ValuesLandInTheirCellsInTheirFormats) {
  Valores v{{"ID_ATESTADO", 1234.0},
            {"QT_COO_ANTES", 1234.0},
            {"VLR_GT_ANTES", 1234.56},
            {"ALIQ_PERC_ICMS_ALIQUOTA1", 18.0},
            {"ID_INTERV_ATS_ANTERIOR", -1234.0},
            {"DT_INTERV_TERMINO", Quando("10/03/2025 23:59")},
            {"DT_TRANSMISSAO", Quando("14/03/2025 00:01")},
            {"CD_EMITENTE_TCR", QStringLiteral("000018")},
            {"NR_LAC_INT_SB_REMOVIDA", QStringLiteral("123")},
            {"NR_LAC_INT_SB_APLICADA", QStringLiteral("123")},
            {"NR_LAC_INT_MFD_REMOVIDA", QStringLiteral("77")},
            {"NR_LAC_INT_MFD_APLICADA", QStringLiteral("78")}};
  // The dataset name decides whether the authentication line is drawn, and only cdsIntervencoes
  // gets it in the dataset test below.
  ContextoDoAtestado c;
  c.dataset = QStringLiteral("cdsIntervencoes");
  // Lacres_Externos is left blank, so the three observations take the first three lines at 1520,
  // 1535 and 1550, 15 pixels apart, and the fourth line at 1565 stays empty.
  c.observacoes.Numero_MFD = QStringLiteral("mfd");
  c.observacoes.Lacres_Internos_SB = QStringLiteral("sb");
  c.observacoes.Lacres_Internos_MFD = QStringLiteral("lacre mfd");
  // De builds the record from the name/value list; the result is the whole list of positioned
  // texts the form will carry.
  const auto l = TextosDoAtestado(De(v), c);

  // Em matches the exact left/top corner and returns nullptr when no text starts there, so the
  // assert guards the dereferences that follow.
  const TextoNoFormulario *numero = Em(l, 1000, 70);
  ASSERT_NE(numero, nullptr);
  EXPECT_EQ(numero->texto, QStringLiteral("0001234"));
  EXPECT_EQ(numero->fonte, QStringLiteral("Courier New"));
  EXPECT_EQ(numero->pontos, 14);
  struct Caso {
    int left, top;
    const char *texto;
  } casos[] = {
      {318, 706, "00.001.234"},     // counter
      {476, 706, "00.000.000"},     // null counter
      {318, 793, "      1.234,56"}, // money, 14 wide
      {476, 793, "          0,00"}, // null money
      {205, 919, " 18,00"},         // rate, 6 wide
      {985, 643, "( 00001234 )"},   // typed previous certificate
      {645, 535, "Não informada"},  // blank start
      {885, 535, "10/03/2025"},
      {290, 1468, "14/03/2025-00:01:00"},
      {360, 1496, "Documento transmitido com 4 dias da data de término da intervenção!"},
      {300, 1343, "<none>"}, // removed SB seal equal to the applied one
      {470, 1343, "00001-8/000123"},
      {818, 1342, "00001-8/000077"}, // removed MFD seal differs: written
      {110, 1520, "mfd"},            // observations, blank ones take no line
      {110, 1535, "sb"},
      {110, 1550, "lacre mfd"},
      {110, 1565, "<none>"},
  };
  // The coordinates are streamed so a failure names the cell that went wrong.
  for (const Caso &k : casos)
    EXPECT_EQ(TextoEm(l, k.left, k.top), QString::fromUtf8(k.texto)) << k.left << "," << k.top;
  // The observation lines use a narrower font than the Courier New of the number.
  EXPECT_EQ(Em(l, 110, 1520)->fonte, QStringLiteral("Arial Narrow"));
  // Only the fixed prefix is checked here; the exact line is pinned by the authentication test.
  EXPECT_TRUE(TextoEm(l, 765, 1618).startsWith(QStringLiteral("Autenticação: 32")));
}

// The note depends on calendar dates, not elapsed time: 10/03 23:59 to 14/03 00:01 is barely three
// days apart yet spans 4 dates and gets the note, while 10/03 00:00 to 13/03 23:59 is almost four
// days yet spans 3 dates and gets none.
TEST(AtestadoDesenho, LateNoteCountsCalendarDays) {
  struct Caso {
    const char *termino, *envio;
    const char *nota;
  } casos[] = {
      {"10/03/2025 23:59", "14/03/2025 00:01", "Documento transmitido com 4 dias da data de término da intervenção!"},
      {"10/03/2025 23:59", "13/03/2025 23:59", "<none>"},
      {"10/03/2025 00:00", "13/03/2025 23:59", "<none>"},
  };
  for (const Caso &k : casos) {
    Valores v{{"DT_INTERV_TERMINO", Quando(k.termino)}, {"DT_TRANSMISSAO", Quando(k.envio)}};
    // An empty context is enough here, because the note's position and text do not depend on the
    // dataset.
    EXPECT_EQ(TextoEm(TextosDoAtestado(De(v), {}), 360, 1496), QString::fromUtf8(k.nota)) << k.envio;
  }
  // Not transmitted: no time, no note.
  const auto l = TextosDoAtestado(De({{"DT_INTERV_TERMINO", Quando("01/01/2020 00:00")}}), {});
  EXPECT_EQ(TextoEm(l, 290, 1468), QStringLiteral("<Não transmitido>"));
  EXPECT_EQ(TextoEm(l, 360, 1496), QStringLiteral("<none>"));
}

// Each case shows which precision a group of fields is summed in: cases with the same total give
// the same line, so a lost unit shows up as the line of the empty record.
TEST(AtestadoDesenho, AuthenticationSumsInThePrecisionOfEachGroup) {
  struct Caso {
    Valores v;
    const char *linha;
  } casos[] = {
      {{}, "Autenticação: 32CFCD208495D565EF66E7DFF9F98764DA"},
      {{{"VLR_GT_APOS", 1534.56}}, "Autenticação: 3257B605D251E568DD8B99D1B6294DC12B"},
      // Extended precision keeps the 1 that doubles would lose.
      {{{"QT_COO_ANTES", 1.0}, {"VLR_GT_ANTES", 1e16}, {"VLR_GT_APOS", -1e16}},
       "Autenticação: 32C4CA4238A0B923820DCC509A6F75849B"},
      {{{"VLR_ISSQN_CANCEL_ANTES", 1.0}, {"VLR_ISSQN_NI_ANTES", 1e16}, {"VLR_ISSQN_NI_APOS", -1e16}},
       "Autenticação: 32C4CA4238A0B923820DCC509A6F75849B"},
      // The rates are summed in doubles: the 1 is lost there.
      {{{"ALIQ_PERC_ICMS_ALIQUOTA1", 1e16}, {"ALIQ_ICMS_ALIQ1_ANTES", 1.0}, {"ALIQ_ICMS_ALIQ1_APOS", -1e16}},
       "Autenticação: 32CFCD208495D565EF66E7DFF9F98764DA"},
      {{{"VLR_GT_ANTES", 1e15}}, "Autenticação: 32810E4D4888D8C6E834D089529B1E2147"}, // "1E15"
  };
  // LinhaDeAutenticacao reads only the record, so no context or dataset is needed.
  for (const Caso &k : casos)
    EXPECT_EQ(LinhaDeAutenticacao(De(k.v)), QString::fromUtf8(k.linha));
}

// Across these six cases the authentication line follows the dataset alone, while the mark appears
// with any nonzero environment or with cdsPendentes.
TEST(AtestadoDesenho, AuthenticationLineAndMarkDependOnDatasetAndEnvironment) {
  struct Caso {
    int ambiente;
    const char *dataset;
    bool autenticacao, marca;
  } casos[] = {
      {0, "cdsIntervencoes", true, false}, {1, "cdsIntervencoes", true, true}, {2, "cdsIntervencoes", true, true},
      {0, "cdsPendentes", false, true},    {0, "cdsTempo4", false, false},     {1, "cdsTempo4", false, true},
  };
  for (const Caso &k : casos) {
    ContextoDoAtestado c;
    c.ambiente = k.ambiente;
    c.dataset = QString::fromLatin1(k.dataset);
    c.alturaDoVisualizador = 649;
    const auto l = TextosDoAtestado(De({}), c);
    EXPECT_EQ(Em(l, 765, 1618) != nullptr, k.autenticacao) << k.ambiente << k.dataset;
    // The mark is looked up at its own corner; when it is absent, Em returns nullptr and the
    // detail checks are skipped.
    const TextoNoFormulario *m = Em(l, 40, 219);
    EXPECT_EQ(m != nullptr, k.marca) << k.ambiente << k.dataset;
    if (m) {
      // The padding spaces are part of the expected text, and the 45-degree angle is what draws
      // the mark diagonally.
      EXPECT_EQ(m->texto, QStringLiteral("         SEM VALOR LEGAL         "));
      EXPECT_EQ(m->angulo, 45);
      EXPECT_EQ(m->fonte, QStringLiteral("Arial"));
      EXPECT_EQ(m->pontos, 20);
    }
  }
}

// One pixel of the form is page width / image width; a 10-point font is 13
// pixels high.
TEST(AtestadoDesenho, PageScalesImagePixelsToThePaper) {
  // A 1240-pixel-wide form makes the scale factor pageWidth/1240, and the centred point (620, 877)
  // makes the expected x half the page width.
  QImage form(1240, 1754, QImage::Format_RGB32);
  form.fill(Qt::white);
  TextoNoFormulario t;
  t.left = 620;
  t.top = 877;
  t.texto = QStringLiteral("X");
  t.fonte = QStringLiteral("Courier New");
  t.pontos = 10;
  // The page holds two draw steps, and the single text is the second one, at index 1.
  const PageDocument doc = PaginaDoFormulario(form, {t});
  ASSERT_EQ(doc.page(0).size(), 2);
  const DrawStep &s = doc.page(0)[1];
  EXPECT_NEAR(s.x, doc.pageWidth() / 2, 1e-9);
  // The vertical position uses the same width-based factor as x, not the image height.
  EXPECT_NEAR(s.y, 877 * doc.pageWidth() / 1240, 1e-9);
  // The expected size is the 13-pixel text height scaled to page units and then turned into points
  // by /2.54*72, which treats page units as centimetres.
  EXPECT_NEAR(s.font.size, 13 * (doc.pageWidth() / 1240) / 2.54 * 72, 1e-9);
  // fromTop means y counts down from the top edge, as image rows do.
  EXPECT_TRUE(s.fromTop);
  EXPECT_EQ(s.fill, QColor(Qt::white));
}

// --- observations over the database ----------------------------------------------

TEST_F(AtestadoTest, ObservationsCompareWithTheEcfsEarlierCertificates) {
  // Certificate 500 of the ECF: exclusive seal, MFD 111, seals applied.
  insereAtestado(500,
                 QStringLiteral("DS_ECF_MFD_PROTECAO, NR_MFD_APOS, NR_LAC_EXT_APLIC_APOS1, NR_LAC_EXT_APLIC_APOS2, "
                                "NR_LAC_INT_SB_APLICADA, NR_LAC_INT_MFD_APLICADA"),
                 QStringLiteral("'LACRE EXCLUSIVO', '111', '9001', '9002', '41', '42'"));
  // Each case is the current certificate's record, the pending and typed flags passed to
  // Gera_Observacoes, and the four observation texts expected; a default-constructed field means
  // no observation.
  struct Caso {
    const char *nome;
    Valores c;
    bool pendente, digitado;
    TObservacoes esperado;
  } casos[] = {
      {"everything differs",
       {{"ID_ATESTADO", 600.0},
        {"ID_INTERV_ATS_ANTERIOR", 500.0},
        {"CD_ECF_NUMFAB", "FT0100000123"},
        {"CD_EMPRESA_IE", "1002003004642"},
        {"DS_ECF_MFD_PROTECAO", "LACRE EXCLUSIVO"},
        {"NR_MFD_ANTES", "112"},
        {"NR_LAC_EXT_REMOV_ANTES1", "9001"},
        {"NR_LAC_INT_SB_REMOVIDA", "40"},
        {"NR_LAC_INT_MFD_REMOVIDA", "43"}},
       false,
       false,
       {QStringLiteral("<Lacres Externos aplicados após a intervenção> informados no atestado anterior (500) "
                       "diferente dos <Lacres Externos removidos antes da intervenção> informados neste atestado!"),
        QStringLiteral("<Número MFD antes da intervenção: 111 -> Atestado 500, diferente do informado neste "
                       "atestado: MFD 112"),
        QStringLiteral("<Lacre SB Aplicado: 41> informado no atestado anterior (500), diferente do <Lacre SB "
                       "Removido> informado neste atestado!"),
        QStringLiteral("<Lacre MFD Aplicado: 42> informado no atestado anterior (500), diferente do <Lacre MFD "
                       "Removido> informado neste atestado!")}},
      {"everything agrees (seals equal as numbers)",
       {{"ID_ATESTADO", 600.0},
        {"ID_INTERV_ATS_ANTERIOR", 500.0},
        {"CD_ECF_NUMFAB", "FT0100000123"},
        {"CD_EMPRESA_IE", "1002003004642"},
        {"DS_ECF_MFD_PROTECAO", "LACRE EXCLUSIVO"},
        {"NR_MFD_ANTES", " 111 "},
        {"NR_LAC_EXT_REMOV_ANTES1", "9002"},
        {"NR_LAC_EXT_REMOV_ANTES2", "9001"},
        {"NR_LAC_INT_SB_REMOVIDA", "041"},
        {"NR_LAC_INT_MFD_REMOVIDA", "42"}},
       false,
       false,
       {}},
      {"seals that are not numbers are not compared",
       {{"ID_ATESTADO", 600.0},
        {"ID_INTERV_ATS_ANTERIOR", 500.0},
        {"CD_ECF_NUMFAB", "FT0100000123"},
        {"CD_EMPRESA_IE", "1002003004642"},
        {"DS_ECF_MFD_PROTECAO", "LACRE EXCLUSIVO"},
        {"NR_LAC_EXT_REMOV_ANTES1", "90019002"},
        {"NR_LAC_INT_SB_REMOVIDA", "4A"},
        {"NR_LAC_INT_MFD_REMOVIDA", "x"}},
       false,
       false,
       {}},
      {"typed previous data: only the internal seals",
       {{"ID_INTERV_ATS_ANTERIOR", 500.0},
        {"CD_ECF_NUMFAB", "FT0100000123"},
        {"CD_EMPRESA_IE", "1002003004642"},
        {"DS_ECF_MFD_PROTECAO", "LACRE EXCLUSIVO"},
        {"NR_MFD_ANTES", "112"},
        {"NR_LAC_INT_SB_REMOVIDA", "40"}},
       true,
       true,
       {QString(), QString(),
        QStringLiteral("<Lacre SB Aplicado: 41> informado no atestado anterior (500), diferente do <Lacre SB "
                       "Removido> informado neste atestado!"),
        QString()}},
      {"a transmitted certificate searches only earlier ones",
       {{"ID_ATESTADO", 500.0},
        {"CD_ECF_NUMFAB", "FT0100000123"},
        {"CD_EMPRESA_IE", "1002003004642"},
        {"DS_ECF_MFD_PROTECAO", "LACRE EXCLUSIVO"},
        {"NR_LAC_INT_SB_REMOVIDA", "40"}},
       false,
       false,
       {}},
      {"shared seal",
       {{"ID_ATESTADO", 600.0},
        {"CD_ECF_NUMFAB", "FT0100000123"},
        {"CD_EMPRESA_IE", "1002003004642"},
        {"DS_ECF_MFD_PROTECAO", " LACRE COMPARTILHADO COM O "},
        {"NR_LAC_INT_SB_REMOVIDA", "40"},
        {"NR_LAC_INT_MFD_REMOVIDA", "42"}},
       false,
       false,
       {QString(), QString(), QString(),
        QStringLiteral("<Lacre SB/MFD Aplicado: <42> informado no atestado anterior (500), diferente do <Lacre "
                       "SB/MFD Removido> informado neste atestado!")}},
  };
  // The status callback collects progress texts; the final empty text shows the status is cleared,
  // and cdsTempo1, used as a scratch query, must be closed afterwards.
  for (const Caso &k : casos) {
    QStringList status;
    const TObservacoes o =
        Gera_Observacoes(De(k.c), k.pendente, k.digitado, dm->cdsTempo1, [&status](const QString &t) { status << t; });
    EXPECT_EQ(o.Lacres_Externos, k.esperado.Lacres_Externos) << k.nome;
    EXPECT_EQ(o.Numero_MFD, k.esperado.Numero_MFD) << k.nome;
    EXPECT_EQ(o.Lacres_Internos_SB, k.esperado.Lacres_Internos_SB) << k.nome;
    EXPECT_EQ(o.Lacres_Internos_MFD, k.esperado.Lacres_Internos_MFD) << k.nome;
    EXPECT_FALSE(dm->cdsTempo1->Active()) << k.nome;
    ASSERT_FALSE(status.isEmpty());
    EXPECT_TRUE(status.last().isEmpty()) << k.nome;
  }
}

// --- the viewer ---------------------------------------------------------------------

TEST_F(AtestadoTest, TransmittedCertificateDrawsAndSavesASearchablePdf) {
  // The name and the counter are stored so they can be searched for in the PDF's extracted text.
  insereAtestado(1234, QStringLiteral("NM_EMPRESA, VLR_GT_APOS, QT_COO_ANTES"),
                 QStringLiteral("'MERCADINHO BOA VISTA LTDA', 1534.56, 1234"));
  // abreIntervencao loads the certificate into dm->cdsIntervencoes, which the viewer then reads
  // through dsFonteDados.
  abreIntervencao(1234);
  viewer->dsFonteDados.DataSet = dm->cdsIntervencoes;
  viewer->FormShow();
  // On failure the dialog texts are printed, since a missing or altered form reports its problem
  // only through a dialog.
  ASSERT_TRUE(viewer->DesenhoConcluido()) << dialogs.texts().join(u'|').toStdString();
  EXPECT_EQ(ArqFormularioAtual, QStringLiteral("Formulario_060757.bmp"));
  EXPECT_TRUE(QFileInfo::exists(PastaAplicativo + QStringLiteral("TextoAtestado.txt")));

  // Saving writes the PDF under Atestados_PDF_Salvos, named with the seven-digit number and the
  // issuer IE, and then reports the path in a dialog.
  viewer->ImprimirAtestadoTeste1Click();
  const QString arquivo = PastaAplicativo + QStringLiteral("Atestados_PDF_Salvos/Atestado_0001234_IE1002003004154.PDF");
  ASSERT_TRUE(QFileInfo::exists(arquivo)) << dialogs.texts().join(u'|').toStdString();
  EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("Arquivo salvo na pasta: \n\n") + PastaAplicativo +
                                            QStringLiteral("Atestados_PDF_Salvos/\n\ncomo: Atestado_0001234_")));
  EXPECT_LT(QFileInfo(arquivo).size(), 500 * 1024);

  // Running pdftotext with "-" writes the text layer to standard output, so finding the strings
  // proves the PDF carries real text, not only a picture.
  const QString texto = Executa(QStringLiteral("pdftotext"), {arquivo, QStringLiteral("-")});
  EXPECT_TRUE(texto.contains(QStringLiteral("MERCADINHO BOA VISTA LTDA"))) << texto.toStdString();
  EXPECT_TRUE(texto.contains(QStringLiteral("00.001.234")));
  const QString autenticacao = LinhaDeAutenticacao(RegistroDe(dm->cdsIntervencoes));
  // section(' ', 1) drops "Autenticação:" and keeps the code that follows, which pdftotext may
  // place apart from the label.
  EXPECT_TRUE(texto.contains(autenticacao.section(u' ', 1))) << autenticacao.toStdString();
  // The interventions dataset in the default environment draws no mark, matching the dataset table
  // above.
  EXPECT_FALSE(texto.contains(QStringLiteral("SEM VALOR LEGAL")));
  // pdffonts prints two header lines before the font rows; each row must show yes for embedded and
  // unicode, while the subset column may be either.
  const QString fontes = Executa(QStringLiteral("pdffonts"), {arquivo});
  EXPECT_TRUE(fontes.contains(QStringLiteral("Liberation"))) << fontes.toStdString();
  for (const QString &linha : fontes.split(u'\n').mid(2))
    if (!linha.trimmed().isEmpty()) {
      EXPECT_TRUE(linha.contains(QRegularExpression(QStringLiteral("\\byes\\s+(yes|no)\\s+yes\\b"))))
          << linha.toStdString();
    }
  // The number's word starts where pixel (1000, 70) falls on the page.
  const QString bbox = Executa(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), arquivo, QStringLiteral("-")});
  // The bbox output tags each word with its box; the number is found by its exact text and its
  // top-left corner is captured.
  const QRegularExpression palavra(
      QStringLiteral("xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"[0-9.]+\">0001234<"));
  const auto m = palavra.match(bbox);
  ASSERT_TRUE(m.hasMatch()) << bbox.left(2000).toStdString();
  // A 595.28-point page width over 1240 pixels gives about 0.48 points per pixel, so pixel 1000
  // should land near 480.1 points and pixel 70 near 33.6 points.
  const double ptPorPixel = 595.28 / 1240;
  EXPECT_NEAR(m.captured(1).toDouble(), 1000 * ptPorPixel, 2.0);
  EXPECT_NEAR(m.captured(2).toDouble(), 70 * ptPorPixel, 4.0);
}

TEST_F(AtestadoTest, PendingCertificateIsNumberedZeroAndMarked) {
  // The object name matters, because the viewer picks rules by dataset name, and cdsPendentes gets
  // the mark without an authentication line.
  ClientDataSet pend(nullptr, QStringLiteral("cdsPendentes"));
  pend.setObjectName(QStringLiteral("cdsPendentes"));
  pend.FieldDefs() = {FieldDef{QStringLiteral("ID_ATESTADO"), FieldType::Decimal},
                      FieldDef{QStringLiteral("CD_EMITENTE_IE"), FieldType::WideString, 13},
                      FieldDef{QStringLiteral("CD_ECF_NUMFAB"), FieldType::WideString, 20},
                      FieldDef{QStringLiteral("DT_TRANSMISSAO"), FieldType::Timestamp}};
  // DT_TRANSMISSAO is defined but never set, so the certificate counts as not transmitted.
  pend.CreateDataSet();
  pend.Append();
  pend.FieldByName(QStringLiteral("ID_ATESTADO"))->setValue(0.0);
  pend.FieldByName(QStringLiteral("CD_EMITENTE_IE"))->setValue(QStringLiteral("1002003004154"));
  pend.Post();
  viewer->dsFonteDados.DataSet = &pend;
  viewer->FormShow();
  ASSERT_TRUE(viewer->DesenhoConcluido());
  viewer->ImprimirAtestadoTeste1Click();
  // A number of 0 is zero-padded in the file name just as 1234 is.
  const QString arquivo = PastaAplicativo + QStringLiteral("Atestados_PDF_Salvos/Atestado_0000000_IE1002003004154.PDF");
  ASSERT_TRUE(QFileInfo::exists(arquivo));
  const QString texto = Executa(QStringLiteral("pdftotext"), {arquivo, QStringLiteral("-")});
  EXPECT_TRUE(texto.contains(QStringLiteral("<Não transmitido>"))) << texto.toStdString();
  // The diagonal mark is text too; pdftotext breaks diagonal lines apart.
  QString corrido = Executa(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), arquivo, QStringLiteral("-")});
  corrido.remove(QRegularExpression(QStringLiteral("\\s")));
  EXPECT_TRUE(corrido.contains(QStringLiteral("SEMVALORLEGAL"))) << corrido.toStdString();
  EXPECT_FALSE(texto.contains(QStringLiteral("Autenticação")));
}

// Each case deletes the form file first; webResponde decides whether fetching it from the web
// succeeds.
TEST_F(AtestadoTest, MissingFormIsFetchedOrItsMessageShownAndNothingPrinted) {
  insereAtestado(7);
  abreIntervencao(7);
  viewer->dsFonteDados.DataSet = dm->cdsIntervencoes;
  struct Caso {
    bool web;
    bool desenhado;
  } casos[] = {{true, true}, {false, false}};
  for (const Caso &k : casos) {
    QFile::remove(PastaAplicativo + ArqFormularioAtestado);
    webResponde = k.web;
    dialogs.clearShown();
    viewer->FormShow();
    EXPECT_EQ(viewer->DesenhoConcluido(), k.desenhado);
    // Without the download, the only outcome is the missing-form message, and nothing is drawn.
    EXPECT_EQ(dialogs.wasShown(QStringLiteral("Arquivo de formulário não está presente!")), !k.desenhado);
    // Neither printed nor saved: no question, no file.
    if (k.desenhado)
      dialogs.no(QStringLiteral("Destino da impressão: "));
    // When nothing is drawn, ImprimeAuto must ask nothing; when drawn, it must consume exactly the
    // pre-answered printer question; either way none remain.
    viewer->ImprimeAuto();
    EXPECT_EQ(dialogs.remaining(), 0);
    viewer->ImprimirAtestadoTeste1Click();
    // The save folder appears only when a page was drawn; it is removed so the next case starts
    // without it.
    EXPECT_EQ(QDir(PastaAplicativo + QStringLiteral("Atestados_PDF_Salvos")).exists(), k.desenhado);
    QDir(PastaAplicativo + QStringLiteral("Atestados_PDF_Salvos")).removeRecursively();
  }
}

// Both cases leave the altered form undrawn; only afterwards, with the published file in place,
// does drawing succeed.
TEST_F(AtestadoTest, AlteredFormIsDownloadedAgainAndNotDrawn) {
  insereAtestado(7);
  abreIntervencao(7);
  viewer->dsFonteDados.DataSet = dm->cdsIntervencoes;
  const QString local = PastaAplicativo + ArqFormularioAtestado;
  QFile f(local);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  // One byte at offset 5000 is overwritten, so the local file's MD5 no longer matches the
  // published form's.
  f.seek(5000);
  f.write("\x01");
  f.close();
  struct Caso {
    bool web;
    const char *final;
  } casos[] = {{false, "Falha ao atualizar o arquivo: Formulario_060757.bmp"},
               {true, "Download concluído. Repita a operação!"}};
  // Without the web the update fails with a message; with it the form is replaced and the user is
  // told to repeat, but this opening still draws nothing.
  for (const Caso &k : casos) {
    webResponde = k.web;
    dialogs.clearShown();
    viewer->FormShow();
    EXPECT_FALSE(viewer->DesenhoConcluido());
    EXPECT_TRUE(dialogs.wasShown(QStringLiteral("devido a alterações detectadas no seu formato original")));
    EXPECT_EQ(dialogs.lastText(), QString::fromUtf8(k.final));
  }
  // The downloaded copy must now be byte-identical to the published one, so the next FormShow
  // draws.
  EXPECT_EQ(TfAtestado::MD5(local), TfAtestado::MD5(publicado));
  dialogs.clearShown();
  viewer->FormShow();
  EXPECT_TRUE(viewer->DesenhoConcluido()) << dialogs.texts().join(u'|').toStdString();
}

TEST_F(AtestadoTest, PopupRulesByProfileDatasetFlagAndSealRequests) {
  insereAtestado(10);
  db.engine().execute(QStringLiteral(
      "UPDATE VAZORO.TBVOK_INTERVENCOES SET FL_FLAG_CONTROLE='S3001--1------', DS_INTERV_MOTIVO='01 - INI' "
      "WHERE ID_ATESTADO=10"));
  // An empty seals-authorization dataset with one field, used only by name to switch the popup to
  // its seal-request rules.
  ClientDataSet lacres(nullptr, QStringLiteral("cdsAutorizacaoFabLacres"));
  lacres.setObjectName(QStringLiteral("cdsAutorizacaoFabLacres"));
  lacres.FieldDefs() = {FieldDef{QStringLiteral("AFAL"), FieldType::Decimal}};
  lacres.CreateDataSet();
  // Each case gives the user profile, the dataset the popup sees, an optional control flag written
  // to the row and the expected state of the first 16 menu entries.
  struct Caso {
    int perfil;
    const char *dataset;
    const char *flag;        // nullptr: as stored
    const char *habilitados; // indexes 0..15, '1' enabled
  } casos[] = {
      // index:                                  0123456789012345
      {0, "cdsIntervencoes", nullptr, /*      */ "1x11x11x01x11x01"},
      {1, "cdsIntervencoes", nullptr, /*      */ "1x11x11x01x11x00"},
      {3, "cdsIntervencoes", nullptr, /*      */ "1x10x10x00x10x00"},
      {2, "cdsIntervencoes", "S0001--1------", "1x11x11x11x01x01"},
      {2, "cdsIntervencoes", "S-001--1------", "1x11x11x01x01x01"},
      {2, "cdsAutorizacaoFabLacres", nullptr, "1x11x01x01x01x11"},
      {1, "cdsAutorizacaoFabLacres", nullptr, "1x11x01x01x01x00"},
  };
  for (const Caso &k : casos) {
    UsuarioLogado.CodigoPerfil = qint16(k.perfil);
    // The flag is rewritten before reopening, so the viewer reads the updated row.
    if (k.flag)
      db.engine().execute(QStringLiteral("UPDATE VAZORO.TBVOK_INTERVENCOES SET FL_FLAG_CONTROLE='%1' WHERE "
                                         "ID_ATESTADO=10")
                              .arg(QString::fromLatin1(k.flag)));
    abreIntervencao(10);
    viewer->dsFonteDados.DataSet = dm->cdsIntervencoes;
    viewer->FormShow(); // the certificate is the picture
    ASSERT_TRUE(viewer->DesenhoConcluido());
    // The dataset is swapped only after drawing, so the certificate stays on screen while the
    // popup judges by the seals dataset.
    if (QLatin1String(k.dataset) == QLatin1String("cdsAutorizacaoFabLacres"))
      viewer->dsFonteDados.DataSet = &lacres;
    viewer->PopupAtestadoPopup(viewer->PopupAtestado);
    const auto itens = viewer->PopupAtestado->actions();
    QString obtido;
    // Separators read as 'x', so the expected strings line up with the menu's fixed order.
    for (int i = 0; i < 16; ++i)
      obtido += itens[i]->isSeparator() ? u'x' : (itens[i]->isEnabled() ? u'1' : u'0');
    EXPECT_EQ(obtido, QString::fromLatin1(k.habilitados)) << k.perfil << k.dataset << (k.flag ? k.flag : "");
    // The popup handler sets MotivoIntervencao: 1 for this intervention row with the interventions
    // dataset, 0 with the seals one.
    EXPECT_EQ(MotivoIntervencao, QLatin1String(k.dataset) == QLatin1String("cdsIntervencoes") ? 1 : 0);
  }
}

TEST_F(AtestadoTest, SimplifiedMenuChangesNothingAndAfterItTheRulesHoldAgain) {
  insereAtestado(11);
  abreIntervencao(11);
  UsuarioLogado.CodigoPerfil = 3;
  viewer->dsFonteDados.DataSet = dm->cdsIntervencoes;
  // Every entry is forced on, so any entry that turns off afterwards was turned off by the popup
  // rules.
  for (QAction *a : viewer->PopupAtestado->actions())
    a->setEnabled(true);
  bool durante = false;
  TfConsultas::ExibeAtestado = nullptr; // the viewer's own one is installed by its constructor
  viewer.reset();
  // The fresh viewer reinstalls ExibeAtestado, which the assert below checks.
  viewer = std::make_unique<TfAtestado>();
  for (QAction *a : viewer->PopupAtestado->actions())
    a->setEnabled(true);
  // Shown from the result viewer: the simplified menu is in force.
  QTimer::singleShot(0, [&] {
    durante = viewer->PopupMenu == viewer->PopupMenuSimplificado && viewer->Image1Popup == nullptr;
    viewer->PopupAtestadoPopup(viewer->PopupAtestado);
    viewer->reject();
  });
  // The shown callback opens the viewer modally and returns only after the timer's reject.
  ASSERT_TRUE(TfConsultas::ExibeAtestado);
  TfConsultas::ExibeAtestado(dm->cdsIntervencoes);
  EXPECT_TRUE(durante);
  // Under the simplified menu the handler must have left every entry enabled.
  for (QAction *a : viewer->PopupAtestado->actions())
    EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
  // Afterwards the full menu is the viewer's and follows the rules.
  EXPECT_EQ(viewer->PopupMenu, viewer->PopupAtestado);
  EXPECT_EQ(viewer->Image1Popup, viewer->PopupAtestado);
  viewer->PopupAtestadoPopup(viewer->PopupAtestado);
  // Entry 3 is the first that profile 3 loses in the popup table.
  EXPECT_FALSE(viewer->PopupAtestado->actions()[3]->isEnabled()); // profile 3: no folders
}

// The version and flag make the resend gate apply, so a printer request first asks to resend the
// file.
TEST_F(AtestadoTest, StaffOfExemptDepartmentsSkipTheResendGate) {
  insereAtestado(12);
  // A version the gate judges, with no file on the server.
  db.engine().execute(QStringLiteral("UPDATE VAZORO.TBVOK_INTERVENCOES SET DS_VERSAO_SOFT='3.0.1.0', "
                                     "FL_FLAG_CONTROLE='S-0111---------' WHERE ID_ATESTADO=12"));
  abreIntervencao(12);
  viewer->dsFonteDados.DataSet = dm->cdsIntervencoes;
  viewer->FormShow();
  ASSERT_TRUE(viewer->DesenhoConcluido());
  struct Caso {
    int perfil;
    const char *departamento;
    bool passaPeloPortao;
  } casos[] = {{2, "ZK", false}, {2, " TOVRA ", false}, {2, "Z", true}, {2, "VRA", true}, {0, "ZK", true}};
  for (const Caso &k : casos) {
    UsuarioLogado.CodigoPerfil = qint16(k.perfil);
    UsuarioLogado.Departamento = QString::fromLatin1(k.departamento);
    dialogs.clearShown();
    // The gate asks to send the file again ("No" refuses silently); the
    // exempt go straight to the printer question.
    if (k.passaPeloPortao)
      dialogs.no(QStringLiteral("Deseja retransmitir o arquivo agora?"));
    else
      dialogs.no(QStringLiteral("Destino da impressão: "));
    viewer->ImprimeAuto();
    EXPECT_EQ(dialogs.shown().size(), 1) << k.departamento;
    EXPECT_EQ(dialogs.remaining(), 0);
  }
}

// Each case scripts the file chooser titled "Atestados PDF Salvos" to return one file.
TEST_F(AtestadoTest, FolderBrowsersOpenOnlyPdfFiles) {
  struct Caso {
    const char *arquivo;
    bool abre;
  } casos[] = {{"x.txt", false}, {"Atestado_1.PDF", true}, {"Atestado_1.pdf", true}};
  for (const Caso &k : casos) {
    dialogs.clearShown();
    dialogs.file(PastaAplicativo + QString::fromLatin1(k.arquivo), QStringLiteral("Atestados PDF Salvos"));
    // RecordingShell records what would be opened, and the instance is reset so later tests use no
    // recorder.
    RecordingShell shell;
    Shell::setInstance(&shell);
    viewer->AbrePastaDoItem(3);
    Shell::setInstance(nullptr);
    // The extension check ignores case: .PDF and .pdf open, while .txt gets the type message and
    // nothing is opened.
    EXPECT_EQ(shell.opened.size(), k.abre ? 1 : 0) << k.arquivo;
    EXPECT_EQ(dialogs.wasShown(QStringLiteral("Arquivo não corresponde a um tipo esperado (PDF)!")), !k.abre);
  }
  // The folders of derived documents are made when missing.
  dialogs.file(QString());
  // An empty choice still creates the folder of item 15.
  viewer->AbrePastaDoItem(15);
  EXPECT_TRUE(QDir(PastaAplicativo + QStringLiteral("Autorizacoes_Lacres_Geradas")).exists());
}

TEST(AtestadoArquivos, IssuerIeStaysInsideTheFolder) {
  struct Caso {
    const char *ie, *nome;
  } casos[] = {{"1002003004154", "1002003004154"}, {"../x", "___x"}, {"10.020-03/4", "10_020-03_4"}, {"", ""}};
  for (const Caso &k : casos)
    EXPECT_EQ(TfAtestado::ParaNomeDeArquivo(QString::fromLatin1(k.ie)), QString::fromLatin1(k.nome));
}

// The demo's certificates with their notes: the late one
// carries its note and all four observations, the typed previous number is
// written in parentheses.
TEST_F(AtestadoTest, DemoCertificatesShowTheirNotesAndObservations) {
  QFile arq(sourcePath(QStringLiteral("appserver/demo/955_demo_atestados_documentos.sql")));
  ASSERT_TRUE(arq.open(QIODevice::ReadOnly));
  QString sql;
  // Lines starting with "--" are dropped as SQL comments before the script is split.
  for (const QString &linha : QString::fromUtf8(arq.readAll()).split(u'\n'))
    if (!linha.startsWith(QStringLiteral("--")))
      sql += linha + u'\n';
  // Statements are split where ';' ends a line, and blank pieces are skipped.
  for (const QString &comando : sql.split(QRegularExpression(QStringLiteral(";\\s*\\n"))))
    if (!comando.trimmed().isEmpty())
      db.engine().execute(comando);

  // Certificate 902 is the late demo certificate with all four observations.
  abreIntervencao(902);
  const Registro r = RegistroDe(dm->cdsIntervencoes);
  const TObservacoes o = Gera_Observacoes(r, false, false, dm->cdsTempo1, {});
  for (const QString *t : {&o.Numero_MFD, &o.Lacres_Externos, &o.Lacres_Internos_SB, &o.Lacres_Internos_MFD})
    EXPECT_FALSE(t->isEmpty());
  ContextoDoAtestado c;
  c.dataset = QStringLiteral("cdsIntervencoes");
  c.observacoes = o;
  const auto l = TextosDoAtestado(r, c);
  EXPECT_EQ(TextoEm(l, 360, 1496),
            QStringLiteral("Documento transmitido com 4 dias da data de término da intervenção!"));
  // With all four observations present, the MFD seal observation fills the fourth line at 1565.
  EXPECT_EQ(TextoEm(l, 110, 1565), o.Lacres_Internos_MFD);
  // Every rate and value is there: no rate reads zero.
  for (int n = 1; n <= 5; ++n)
    EXPECT_NE(TextoEm(l, 205, 919 + 20 * (n - 1)), QStringLiteral("  0,00"));

  // The same context is reused, since only the typed previous number of certificate 903 is
  // checked.
  abreIntervencao(903);
  EXPECT_EQ(TextoEm(TextosDoAtestado(RegistroDe(dm->cdsIntervencoes), c), 985, 643), QStringLiteral("( 00001234 )"));
}

// The caption follows the pointer over the page while the viewer is open;
// each opening starts from the viewer's own caption.
TEST_F(AtestadoTest, CaptionStartsAfreshAtEachOpening) {
  insereAtestado(11);
  abreIntervencao(11);
  viewer->dsFonteDados.DataSet = dm->cdsIntervencoes;
  QStringList aoAbrir, depoisDoMovimento;
  // The viewer is opened twice; each time the timer runs inside exec(), reads the caption, moves
  // the pointer and closes.
  for (int vez = 0; vez < 2; ++vez) {
    QTimer::singleShot(0, [&] {
      aoAbrir << viewer->windowTitle();
      QMouseEvent movimento(QEvent::MouseMove, QPointF(551, 258), QPointF(551, 258), Qt::NoButton, Qt::NoButton,
                            Qt::NoModifier);
      // The move is sent straight to Image1, so its position is taken as the pixel shown in the
      // caption.
      QApplication::sendEvent(viewer->Image1, &movimento);
      depoisDoMovimento << viewer->windowTitle();
      viewer->reject();
    });
    viewer->exec();
  }
  // Both openings must start from the viewer's own caption, so the coordinates from the first
  // opening must not carry over.
  EXPECT_EQ(aoAbrir, QStringList(2, QStringLiteral("Exibição de Formulários")));
  EXPECT_EQ(depoisDoMovimento, QStringList(2, QStringLiteral("Coluna: 551 - Linha: 258")));
}
