/*
 * Checks how an ECF usage authorization and its end-of-use documents (cessation and cancellation)
 * are built and saved. Pure tests feed hand-made records to the layout, validation and
 * accessory-choice functions and compare the placed texts at form pixel positions. Fixture tests
 * write certificate and ECF rows into the database, open the intervention in the viewer and drive
 * its popup actions or fill methods. They then check the dialogs shown, the PDFs written and the
 * columns completed. Hooks for the TDM declaration, the recovery dialog and the post-write pause
 * are swapped in SetUp and restored in TearDown.
 */
#include "atestado_fixture.h"

#include "core/uFunString.h"
#include "core/uPrincipal.h"
#include "documents/uAutorizacaoDesenho.h"
#include "platform/print/PageCanvas.h"
#include "platform/remote/ServerConnection.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <sqlite3.h>

namespace {

// Builds a certificate row whose fields are fixed except the control flag, so each case changes
// only the usage type or reason carried by the flag.
Valores Atestado(const char *flag) {
  return {{"ID_ATESTADO", 1234.0},
          {"CD_ECF_ATO", "QZ0101"},
          {"CD_ECF_NUMFAB", "AB0123456789"},
          {"FL_FLAG_CONTROLE", flag},
          {"NM_EMPRESA", "MERCADINHO BOA VISTA LTDA"},
          {"CD_EMPRESA_CNPJ", "12345678000195"},
          {"DT_TRANSMISSAO", QDateTime(QDate(2012, 5, 3), QTime(9, 8, 7))}};
}

// Builds authorization data for the layout tests. The developer's CD_TCR equals the PAF's
// CD_TCR_EMP_DES, and the accessory's second field is the MD5 expected on the type 2 and 3 forms.
DadosDaAutorizacao Dados() {
  DadosDaAutorizacao d;
  d.ecf = De({{"NR_ANO_AUTORIZACAO", 2012.0}, {"NR_PROCESSAMENTO", 42.0}});
  d.acessorio = {QStringLiteral("PAF"), QStringLiteral("0123456789ABCDEF0123456789ABCDEF"), QString(), QString()};
  d.paf = De({{"DS_APLICATIVO", "CAIXA FACIL"}, {"CD_TCR_EMP_DES", "000077"}});
  d.desenvolvedora = De({{"NM_EMPRESA", "SOFT PAF LTDA"},
                         {"CD_TCR", "000077"},
                         {"DS_FONE", "(61) 3333-4444"},
                         {"DS_EMAIL", "paf@soft.example"}});
  return d;
}

} // namespace

// Only a sixth character of '2' or '3' selects those types. A blank, '1', '-', or a flag shorter
// than six characters (including the empty one) all give type 1.
TEST(AutorizacaoDesenho, UsageTypeComesFromTheSixthFlagCharacter) {
  const struct {
    const char *flag;
    int tipo;
  } casos[] = {{"S0001 ", 1}, {"S00011", 1}, {"S00012--", 2}, {"S00013--", 3}, {"S0001", 1}, {"", 1}, {"S0001-", 1}};
  for (const auto &k : casos)
    EXPECT_EQ(TipoDeUsoDoFlag(QString::fromLatin1(k.flag)), k.tipo) << k.flag;
}

TEST(AutorizacaoDesenho, LayoutsPlaceNumberYearDeveloperAndCode) {
  const ContextoDoAtestado c;
  const auto t1 = TextosDaAutorizacao(De(Atestado("S0001 ")), Dados(), 1, c);
  const TextoNoFormulario *nr = Em(t1, 1015, 80);
  ASSERT_TRUE(nr);
  // NR_PROCESSAMENTO 42 is written zero-padded to seven digits after "NR.".
  EXPECT_EQ(nr->texto, QStringLiteral("NR.0000042"));
  EXPECT_EQ(nr->fonte, QStringLiteral("Courier New"));
  EXPECT_EQ(nr->pontos, 11);
  EXPECT_TRUE(nr->negrito);
  // Type 1 separates "ANO" from the year by three blanks. Types 2 and 3 use four blanks at another
  // position.
  EXPECT_EQ(TextoEm(t1, 1015, 105), QStringLiteral("ANO   2012"));
  EXPECT_EQ(Em(t1, 135, 186)->fonte, QStringLiteral("Arial"));
  EXPECT_EQ(TextoEm(t1, 120, 430), QStringLiteral("PAF"));
  EXPECT_EQ(Em(t1, 120, 465)->pontos, 13);
  EXPECT_EQ(TextoEm(t1, 550, 465), QStringLiteral("CAIXA FACIL"));
  EXPECT_EQ(TextoEm(t1, 370, 542), QStringLiteral("SOFT PAF LTDA"));
  // DT_TRANSMISSAO 03/05/2012 09:08:07 is shown as day/month/year, a hyphen, then the time.
  EXPECT_EQ(TextoEm(t1, 330, 700), QStringLiteral("03/05/2012-09:08:07"));
  EXPECT_EQ(TextoEm(t1, 160, 758), QStringLiteral("8482031CC90778CF23BF7A46F43FD28F"));
  EXPECT_EQ(Em(t1, 160, 758)->pontos, 14);
  // A type 1 authorization leaves the developer's TCR place empty.
  EXPECT_EQ(TextoEm(t1, 980, 252), QStringLiteral("<none>"));

  for (int tipo : {2, 3}) {
    // Types 2 and 3 share one layout, so the same positions are checked for both.
    const auto t = TextosDaAutorizacao(De(Atestado(tipo == 2 ? "S00012" : "S00013")), Dados(), tipo, c);
    EXPECT_EQ(TextoEm(t, 967, 115), QStringLiteral("ANO    2012")) << tipo;
    EXPECT_EQ(TextoEm(t, 965, 90), QStringLiteral("NR.0000042")) << tipo;
    EXPECT_EQ(TextoEm(t, 120, 758), QStringLiteral("8482031CC90778CF23BF7A46F43FD28F")) << tipo;
    // The accessory MD5 appears on the type 2 and 3 forms at this position.
    EXPECT_EQ(TextoEm(t, 120, 525), QStringLiteral("0123456789ABCDEF0123456789ABCDEF")) << tipo;
    // The developer company's TCR, phone and e-mail only on a PAF-test ECF.
    const bool testes = tipo == 2;
    EXPECT_EQ(TextoEm(t, 980, 252),
              testes ? FormataCodigoComDigito(QStringLiteral("000077")) : QStringLiteral("<none>"));
    EXPECT_EQ(TextoEm(t, 240, 377), testes ? QStringLiteral("(61) 3333-4444") : QStringLiteral("<none>"));
    EXPECT_EQ(TextoEm(t, 120, 412), testes ? QStringLiteral("paf@soft.example") : QStringLiteral("<none>"));
    // The ECF act code is placed at 120,488, and the neighbouring text at 285,488 is drawn at 10
    // points.
    EXPECT_EQ(TextoEm(t, 120, 488), QStringLiteral("QZ0101"));
    EXPECT_EQ(Em(t, 285, 488)->pontos, 10);
  }
  // Training draws the mark last; production none.
  ContextoDoAtestado treino;
  // Environment 1 is the training connection. The viewer height is set so the mark has a height to
  // be placed against.
  treino.ambiente = 1;
  treino.alturaDoVisualizador = 600;
  const auto tm = TextosDaAutorizacao(De(Atestado("S0001 ")), Dados(), 1, treino);
  EXPECT_EQ(tm.last().texto, TextoSemValorLegal);
  EXPECT_NE(t1.last().texto, TextoSemValorLegal);
}

TEST(AutorizacaoDesenho, RowChecksByAccessoryEquipmentAndUsage) {
  // Each failure message ends with a newline, so several failures concatenate into one text in
  // check order.
  const QString ato = QStringLiteral("Ato de Registro do ECF não encontrado para esta autorização!\n");
  const QString tipo = QStringLiteral("Tipo de acessório PAF/UAP não encontrado no registro de autorização!\n");
  const QString md5 = QStringLiteral("Código MD5 do PAF não encontrado no registro de autorização!\n");
  const QString serie = QStringLiteral("Número de fabricação UAP não encontrado no registro de autorização!\n");
  const QString atoUap = QStringLiteral("Ato de Registro da UAP não encontrado no registro de autorização!\n");
  const struct {
    Valores ecf;
    const char *flag;
    const char *equip;
    QString esperado;
  } casos[] = {
      {{{"TP_ACESSORIO", "PAF"}}, "S0001-", "ECF-IF", ato},
      {{{"CD_ATO_HOMOLOGATORIO", "QZ0101"}, {"TP_ACESSORIO", "PAF"}}, "S0001-", "ECF-IF", md5},
      {{{"CD_ATO_HOMOLOGATORIO", "QZ0101"}, {"TP_ACESSORIO", "PAF"}, {"CD_MD5", "AB"}}, "S0001-", "ECF-IF", ""},
      {{{"CD_ATO_HOMOLOGATORIO", "QZ0101"}, {"TP_ACESSORIO", "UAP"}}, "S0001-", "ECF-MFB", serie + atoUap},
      {{{"CD_ATO_HOMOLOGATORIO", "QZ0101"}, {"TP_ACESSORIO", "UAP"}, {"NM_FABRICAO_UAP", 77.0}},
       "S0001-",
       "ECF-IF",
       atoUap},
      {{{"CD_ATO_HOMOLOGATORIO", "QZ0101"}}, "S0001-", "ECF-IF", tipo},
      {{{"CD_ATO_HOMOLOGATORIO", "QZ0101"}}, "S0001-", "ECF-PDV", ""},
      {{{"CD_ATO_HOMOLOGATORIO", "QZ0101"}}, "S00012", "ECF-IF", ""},
      {{{"CD_ATO_HOMOLOGATORIO", "QZ0101"}}, "S00013", "ECF-IF", ""},
      {{}, "S00012", "ECF-IF", ato},
  };
  for (const auto &k : casos)
    EXPECT_EQ(FalhasDaAutorizacao(De(k.ecf), QString::fromLatin1(k.flag), QString::fromLatin1(k.equip)), k.esperado)
        << k.flag << " " << k.equip;
}

// The second record is a history row. Type 1 takes it only when it carries an MD5, and otherwise
// keeps the ECF row's UAP act. Types 2 and 3 take the history row even without an MD5. A null
// history falls back to the ECF row, whose serial 5.0 is written as "5".
TEST(AutorizacaoDesenho, HistoryReplacesTheAccessoryByUsageType) {
  const Registro ecf = De({{"TP_ACESSORIO", "UAP"}, {"CD_ATO_REGISTRO_UAP", "UA01"}, {"NM_FABRICAO_UAP", 5.0}});
  const Registro semMd5 = De({{"TP_ACESSORIO", "UAP"}, {"CD_ATO_REGISTRO_UAP", "UA02"}});
  const Registro comMd5 = De({{"TP_ACESSORIO", "PAF"}, {"CD_MD5", "FF"}});
  EXPECT_EQ(EscolheAcessorio(ecf, semMd5, 1).atoUap, QStringLiteral("UA01"));
  EXPECT_EQ(EscolheAcessorio(ecf, comMd5, 1).md5, QStringLiteral("FF"));
  EXPECT_EQ(EscolheAcessorio(ecf, semMd5, 2).atoUap, QStringLiteral("UA02"));
  EXPECT_EQ(EscolheAcessorio(ecf, semMd5, 3).atoUap, QStringLiteral("UA02"));
  EXPECT_EQ(EscolheAcessorio(ecf, nullptr, 2).serieUap, QStringLiteral("5"));
}

class AutorizacaoTest : public AtestadoTest {
 protected:
  // Sets the blank form file names for type 1 and for types 2 and 3, which the fill methods later
  // report through ArqFormularioAtual.
  void SetUp() override {
    AtestadoTest::SetUp();
    ArqFormularioAutorizacao = QStringLiteral("Formulario_0607131.bmp");
    ArqFormularioAutorizacaoTipo2 = QStringLiteral("Formulario_0607115.bmp");
  }
  // An initial sealing of ASSISTEC for the ECF FT0100000123, transmitted at
  // 14/03/2025 10:00:00, with the given control flags.
  void insereSelagem(qint64 id, const QString &flag) {
    // The insert leaves the flag and reason at their defaults, so the UPDATE sets them afterwards
    // on the same ID_ATESTADO.
    insereAtestado(id, QStringLiteral("CD_EMPRESA_CNPJ, CD_ECF_ATO, CD_ECF_TIPO_EQUIP, NM_EMPRESA, NM_TECNICO_NOME"),
                   QStringLiteral("'12345678000195', 'QZ0101', 'ECF-IF', 'MERCADINHO BOA VISTA LTDA', 'JOSE'"));
    db.engine().execute(QStringLiteral("UPDATE VAZORO.TBVOK_INTERVENCOES SET FL_FLAG_CONTROLE='%1', "
                                       "DS_INTERV_MOTIVO='01 - INICIO' WHERE ID_ATESTADO=%2")
                            .arg(flag)
                            .arg(id));
  }
  // Inserts one confirmed ECF row with a fixed IE, CNPJ and serial FT0100000123. An empty act,
  // accessory or MD5 becomes SQL NULL rather than an empty string. The date uses the dd/mm/yyyy
  // hh24:mi:ss pattern.
  void insereEcf(int ano, int nr, const QString &quando, const QString &ato, const QString &acessorio,
                 const QString &md5) {
    db.engine().execute(
        QStringLiteral("INSERT INTO VAZORO.TBECF (NR_ANO_AUTORIZACAO, NR_PROCESSAMENTO, CD_IE, CD_CNPJ, "
                       "CD_ATO_HOMOLOGATORIO, NR_SERIE_EQUIPAMENTO, DT_AUTORIZACAO, FL_CONFIRMADO, TP_ACESSORIO, "
                       "CD_MD5) VALUES (%1, %2, '1002003004642', '12345678000195', %3, 'FT0100000123', "
                       "TO_DATE('%4','dd/mm/yyyy hh24:mi:ss'), 'S', %5, %6)")
            .arg(ano)
            .arg(nr)
            .arg(ato.isEmpty() ? QStringLiteral("NULL") : u'\'' + ato + u'\'')
            .arg(quando)
            .arg(acessorio.isEmpty() ? QStringLiteral("NULL") : u'\'' + acessorio + u'\'')
            .arg(md5.isEmpty() ? QStringLiteral("NULL") : u'\'' + md5 + u'\''));
  }
  // Builds the expected PDF path with the certificate id padded to seven digits, for example 1234
  // becomes 0001234, followed by the usage type.
  QString pdf(qint64 id, int tipo) const {
    return PastaAplicativo + QStringLiteral("Autorizacoes_PDF_Geradas/Autorizacao_Ref_Atestado_%1_Tipo_%2_IE"
                                            "1002003004154.PDF")
                                 .arg(id, 7, 10, QChar(u'0'))
                                 .arg(tipo);
  }
};

TEST_F(AutorizacaoTest, AuthorizationInForceDrawsAndSavesItsPdf) {
  // The flag's sixth character is a blank, so the authorization is looked up as type 1.
  insereSelagem(1234, QStringLiteral("S0001 -1------"));
  // An older, incomplete authorization of the ECF and a later one: neither
  // is the one the certificate was transmitted under.
  insereEcf(2011, 7, QStringLiteral("01/02/2011 08:00:00"), QString(), QString(), QString());
  // Only this row's date equals the certificate's transmission time, so its number 42 must end up
  // on the page.
  insereEcf(2025, 42, QStringLiteral("14/03/2025 10:00:00"), QStringLiteral("QZ0101"), QStringLiteral("PAF"),
            QStringLiteral("0123456789ABCDEF0123456789ABCDEF"));
  insereEcf(2026, 3, QStringLiteral("01/01/2026 08:00:00"), QString(), QString(), QString());
  abreIntervencao(1234);
  viewer->dsFonteDados.DataSet = dm->cdsIntervencoes;
  viewer->FormShow();
  ASSERT_TRUE(viewer->DesenhoConcluido());
  // Set to 3 beforehand so the check after the action shows it was recomputed from the flag rather
  // than kept.
  TipoDeUso = 3;
  // Popup action 5 generates the usage authorization and saves it as a PDF.
  viewer->PopupAtestado->actions()[5]->trigger();
  const QString arquivo = pdf(1234, 1);
  ASSERT_TRUE(QFileInfo::exists(arquivo)) << dialogs.texts().join(u'|').toStdString();
  EXPECT_EQ(TipoDeUso, 1);
  EXPECT_EQ(ArqFormularioAtual, QStringLiteral("Formulario_0607131.bmp"));
  // The last dialog reports the saved file and must end with its bare file name.
  EXPECT_TRUE(dialogs.lastText().endsWith(QStringLiteral("como: ") + QFileInfo(arquivo).fileName()));
  const QString texto = Executa(QStringLiteral("pdftotext"), {arquivo, QStringLiteral("-")});
  EXPECT_TRUE(texto.contains(QStringLiteral("NR.0000042"))) << texto.toStdString();
  EXPECT_TRUE(texto.contains(QStringLiteral("MERCADINHO BOA VISTA LTDA")));
  // The code printed on the page must match the one CodigoDaAutorizacao computes from the opened
  // intervention row.
  EXPECT_TRUE(texto.contains(CodigoDaAutorizacao(RegistroDe(dm->cdsIntervencoes))));
  // The picture is no longer the certificate.
  viewer->PopupAtestadoPopup(viewer->PopupAtestado);
  EXPECT_FALSE(viewer->PopupAtestado->actions()[2]->isEnabled());
}

TEST_F(AutorizacaoTest, IncompleteRowGivesItsLinesAndTheSupportMailbox) {
  insereSelagem(1235, QStringLiteral("S0001 -1------"));
  insereEcf(2025, 43, QStringLiteral("14/03/2025 10:00:00"), QStringLiteral("QZ0101"), QStringLiteral("PAF"),
            QString());
  abreIntervencao(1235);
  viewer->dsFonteDados.DataSet = dm->cdsIntervencoes;
  // With the MD5 missing, the validation text is shown followed by two blank lines and the support
  // contact. No return message is set and no PDF is written.
  viewer->GeraAutorizacaoECF(1);
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Código MD5 do PAF não encontrado no registro de autorização!\n\n\n"
                                               "Contate o serviço de suporte técnico pelo email: "
                                               "suporte.voke@sefaz.qz.gov.example"));
  EXPECT_TRUE(MensagemRetorno.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(pdf(1235, 1)));
}

TEST_F(AutorizacaoTest, MissingRowByProfileAndPendingCertificate) {
  insereSelagem(1236, QStringLiteral("S00012-1------"));
  abreIntervencao(1236);
  viewer->dsFonteDados.DataSet = dm->cdsIntervencoes;
  // Profile 2 may not recover a missing authorization, so only an explanatory text is shown.
  UsuarioLogado.CodigoPerfil = 2;
  viewer->GeraAutorizacaoECF(2);
  EXPECT_TRUE(dialogs.lastText().startsWith(
      QStringLiteral("Autorização de uso Tipo: 2, não encontrada para este ECF (FT0100000123)\n\nAtestado de "
                     "Inicialização (nr.1236)\ntransmitido em: ")))
      << dialogs.lastText().toStdString();
  EXPECT_TRUE(dialogs.lastText().endsWith(QStringLiteral(
      "por:JOSE\n\nA recuperação dessa Autorização é permitida somente para os perfis <Interventora> ou <Técnico>")));

  UsuarioLogado.CodigoPerfil = 1;
  int recuperacoes = 0;
  // The recovery dialog is a replaceable hook. The original is kept so it can be put back right
  // after the call.
  const auto dialogo = TfAtestado::RecuperaAutorizacao;
  TfAtestado::RecuperaAutorizacao = [&] {
    ++recuperacoes;
    return false;
  };
  viewer->GeraAutorizacaoECF(2);
  TfAtestado::RecuperaAutorizacao = dialogo;
  // Profile 1 is offered the recovery exactly once. Declining it leaves the not-found text and
  // creates no output folder.
  EXPECT_EQ(recuperacoes, 1);
  EXPECT_TRUE(dialogs.lastText().startsWith(
      QStringLiteral("Autorização de uso não encontrada para este ECF (FT0100000123)\n\nClique OK")));
  EXPECT_FALSE(QDir(PastaAplicativo + QStringLiteral("Autorizacoes_PDF_Geradas")).exists());

  // A certificate in progress has no authorization yet.
  ClientDataSet pend(nullptr, QStringLiteral("cdsPendentes"));
  pend.setObjectName(QStringLiteral("cdsPendentes"));
  viewer->dsFonteDados.DataSet = &pend;
  // Actions 5, 8 and 11 generate the authorization, the cessation and the cancellation, and all
  // three refuse a pending certificate with the same text.
  for (int i : {5, 8, 11}) {
    viewer->PopupAtestado->actions()[i]->trigger();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Não aplicável a atestado em andamento!")) << i;
  }
}

TEST_F(AutorizacaoTest, PafTestEcfDrawsTheSecondFormWithItsDeveloper) {
  insereSelagem(1237, QStringLiteral("S00012-1------"));
  // Type 2 needs no accessory, so an ECF row with only its act code is enough to draw.
  insereEcf(2025, 44, QStringLiteral("14/03/2025 10:00:00"), QStringLiteral("QZ0101"), QString(), QString());
  abreIntervencao(1237);
  viewer->dsFonteDados.DataSet = dm->cdsIntervencoes;
  // No developer company with the user's CNPJ: its places stay empty.
  ASSERT_TRUE(viewer->PreencheAutorizacao()) << dialogs.texts().join(u'|').toStdString();
  EXPECT_EQ(TipoDeUso, 2);
  EXPECT_EQ(ArqFormularioAtual, QStringLiteral("Formulario_0607115.bmp"));
  // Another transmission time: no authorization for it.
  db.engine().execute(QStringLiteral("UPDATE VAZORO.TBVOK_INTERVENCOES SET DT_TRANSMISSAO=TO_DATE('15/03/2025',"
                                     "'dd/mm/yyyy') WHERE ID_ATESTADO=1237"));
  abreIntervencao(1237);
  EXPECT_FALSE(viewer->PreencheAutorizacao());
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Autorização não localizada para o ECF FT0100000123!"));
}

TEST(AutorizacaoDesenho, EndOfUseDocumentsCoverTheFormNumberAndCarryTheirCode) {
  Valores v = Atestado("S1001 ");
  v.insert(QStringLiteral("CD_EMPRESA_IE"), QStringLiteral("1002003004642"));
  const Registro r = De(v);
  const Registro ecf = De({{"NR_ANO_AUTORIZACAO", 2012.0},
                           {"NR_PROCESSAMENTO", 42.0},
                           {"CD_NM_ARQUIVO", "TDM.TXT"},
                           {"CD_MD5_ARQUIVO", "AB"}});
  // The code is the MD5 of a slash-joined text of IE, CNPJ, act, fabrication number and the
  // seven-digit id, followed by "-VOKe" and the same padded id.
  const QString codigo = CodigoDaBaixa(r);
  EXPECT_EQ(codigo, MD5DoTexto(QStringLiteral("1002003004642//12345678000195///QZ0101/////AB0123456789//0001234")) +
                        QStringLiteral("-VOKe0001234"));
  const auto ces = TextosDaBaixa(DocumentoDeBaixa::Cessacao, r, ecf, ContextoDoAtestado());
  // Each end-of-use form gets ten blanks at the position of the form's own printed number.
  EXPECT_EQ(TextoEm(ces, 1040, 58), Espacos(10));
  EXPECT_EQ(TextoEm(ces, 1050, 75), QStringLiteral("NR.0000042"));
  EXPECT_EQ(TextoEm(ces, 1050, 100), QStringLiteral("ANO   2012"));
  EXPECT_EQ(TextoEm(ces, 180, 470), QStringLiteral("TDM.TXT"));
  EXPECT_EQ(TextoEm(ces, 180, 650), codigo);
  const auto can = TextosDaBaixa(DocumentoDeBaixa::Cancelamento, r, ecf, ContextoDoAtestado());
  EXPECT_EQ(TextoEm(can, 1020, 68), Espacos(10));
  EXPECT_EQ(Em(can, 1020, 68)->pontos, 12);
  EXPECT_EQ(TextoEm(can, 1030, 104), QStringLiteral("ANO   2012"));
  // The cancellation places the seven-digit certificate id where the cessation places the TDM file
  // name.
  EXPECT_EQ(TextoEm(can, 1000, 470), QStringLiteral("0001234"));
  EXPECT_EQ(TextoEm(can, 180, 625), codigo);
  // The record has no code for this field, so the place at 180,470 gets the formatted empty code.
  EXPECT_EQ(TextoEm(can, 180, 470), FormataCodigoComDigito(QString()));
}

// The demo forms print their own number where the end-of-use documents write
// ten blanks: drawn on the page, the number is gone and the frames of the
// authorization's number and year below it are whole.
TEST(AutorizacaoDesenho, TenBlanksPaintOverTheDemoFormsNumber) {
  const struct {
    DocumentoDeBaixa doc;
    const char *formulario;
    QRect numero;   // the printed number, in form pixels
    QPoint moldura; // a pixel of the left frame line of the authorization's number
  } casos[] = {
      {DocumentoDeBaixa::Cessacao, "Formulario_0607133.bmp", QRect(1046, 63, 54, 7), QPoint(1044, 85)},
      {DocumentoDeBaixa::Cancelamento, "Formulario_0607134.bmp", QRect(1026, 73, 54, 7), QPoint(1024, 95)},
  };
  // Counts the pixels darker than gray level 200 inside the rectangle, with both edges included.
  const auto tinta = [](const QImage &img, const QRect &r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        n += qGray(img.pixel(x, y)) < 200;
    return n;
  };
  for (const auto &k : casos) {
    const QImage form(PastaDosFormulariosDemo() + QString::fromLatin1(k.formulario));
    ASSERT_EQ(form.width(), 1240) << k.formulario;
    // Before drawing, the demo form must show its number in ink and a dark frame pixel, or the
    // later zero count would prove nothing.
    ASSERT_GT(tinta(form, k.numero), 20) << k.formulario;
    ASSERT_EQ(tinta(form, QRect(k.moldura, QSize(1, 1))), 1) << k.formulario;
    const Registro ecf = De({{"NR_ANO_AUTORIZACAO", 2012.0}, {"NR_PROCESSAMENTO", 42.0}});
    const QList<TextoNoFormulario> textos = TextosDaBaixa(k.doc, De(Atestado("S3001 ")), ecf, ContextoDoAtestado());
    // One form pixel to one picture pixel.
    const QImage pagina = renderPage(PaginaDoFormulario(form, textos), 0, 150);
    ASSERT_EQ(pagina.width(), 1240) << k.formulario;
    EXPECT_EQ(tinta(pagina, k.numero), 0) << k.formulario;
    EXPECT_EQ(tinta(pagina, QRect(k.moldura, QSize(1, 1))), 1) << k.formulario;
    // Without the blanks the number would still show.
    QList<TextoNoFormulario> semBrancos = textos;
    // The blanks must be the first text in the list, since dropping the first entry is what shows
    // the number again.
    semBrancos.removeFirst();
    EXPECT_GT(tinta(renderPage(PaginaDoFormulario(form, semBrancos), 0, 150), k.numero), 20) << k.formulario;
  }
}

class BaixaTest : public AutorizacaoTest {
 protected:
  void SetUp() override {
    AutorizacaoTest::SetUp();
    // BaixaTest adds the two end-of-use forms on top of the authorization fixture's settings.
    ArqFormularioCessacao = QStringLiteral("Formulario_0607133.bmp");
    ArqFormularioCancelamento = QStringLiteral("Formulario_0607134.bmp");
    // The pause after writing is turned off for speed and set back to 1000 in TearDown.
    TfAtestado::PausaAposGravacao = 0;
    declaracaoAnterior = TfAtestado::DeclaraArquivoTDM;
    // Replaces the TDM declaration with a stub. It records the reason and serial asked for,
    // supplies a fixed file name and MD5, and returns declara so a test can simulate a refused
    // declaration.
    TfAtestado::DeclaraArquivoTDM = [this](int motivo, const QString &serie, QString *arquivo, QString *md5) {
      motivos << motivo;
      series << serie;
      *arquivo = QStringLiteral("ECF_FT0100000123.TXT");
      *md5 = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
      return declara;
    };
  }
  void TearDown() override {
    // The hook is restored before the base TearDown so later tests get the original declaration
    // again.
    TfAtestado::DeclaraArquivoTDM = declaracaoAnterior;
    TfAtestado::PausaAposGravacao = 1000;
    AutorizacaoTest::TearDown();
  }
  // The certificate 1234 taking the ECF out of use with the reason digit.
  void prepara(QChar motivo) {
    // The reason digit is the flag's second character, so for example '1' gives "S10011-1------".
    insereSelagem(1234, QStringLiteral("S%10011-1------").arg(motivo));
    // An older authorization of the same ECF and CNPJ, already ceased.
    insereEcf(2011, 7, QStringLiteral("01/02/2011 08:00:00"), QStringLiteral("QZ0101"), QStringLiteral("PAF"),
              QStringLiteral("0123"));
    db.engine().execute(QStringLiteral("UPDATE VAZORO.TBECF SET DT_CESSACAO=TO_DATE('05/05/2012','dd/mm/yyyy'), "
                                       "CD_NM_ARQUIVO='VELHO.TXT', CD_MD5_ARQUIVO='11' WHERE NR_PROCESSAMENTO=7"));
    // Row 42 is the authorization in force, with no cessation or cancellation data yet. Row 7 is
    // an older row of the same ECF.
    insereEcf(2024, 42, QStringLiteral("01/02/2024 08:00:00"), QStringLiteral("QZ0101"), QStringLiteral("PAF"),
              QStringLiteral("0123"));
    abreIntervencao(1234);
    viewer->dsFonteDados.DataSet = dm->cdsIntervencoes;
  }
  // Reads one column of the ECF row with the given NR_PROCESSAMENTO through cdsTempo5, which is
  // cleared first. SQL NULL is returned as an invalid QVariant so tests can check isNull.
  QVariant coluna(int nr, const char *campo) {
    ClientDataSet *t = dm->cdsTempo5;
    LimpaClientDataSet(t);
    t->CommandText =
        QStringLiteral("SELECT %1 FROM VAZORO.TBECF WHERE NR_PROCESSAMENTO=%2").arg(QString::fromLatin1(campo)).arg(nr);
    withConnection(dm->spc(), [t] { t->Open(); });
    return t->Fields().first()->IsNull() ? QVariant() : t->Fields().first()->Value();
  }
  bool declara = true;
  QList<int> motivos;
  QStringList series; // the ECF each declaration was asked for
  std::function<bool(int, const QString &, QString *, QString *)> declaracaoAnterior;
};

TEST_F(BaixaTest, CessationCompletesDateAndTdmOfTheAuthorizationInForceThenSavesItsPdf) {
  prepara(u'1');
  // Popup action 8 generates the cessation.
  viewer->PopupAtestado->actions()[8]->trigger();
  const QString arquivo =
      PastaAplicativo + QStringLiteral("Autorizacoes_Cessacao_PDF_Geradas/"
                                       "Autorizacao_Cessacao_Ref_Atestado_0001234_IE1002003004154.PDF");
  ASSERT_TRUE(QFileInfo::exists(arquivo)) << dialogs.texts().join(u'|').toStdString();
  EXPECT_EQ(motivos, QList<int>{1});
  EXPECT_EQ(series, QStringList{QStringLiteral("FT0100000123")});
  // The cessation date written on row 42 is the certificate's transmission time.
  EXPECT_EQ(coluna(42, "DT_CESSACAO").toDateTime(), QDateTime(QDate(2025, 3, 14), QTime(10, 0)));
  EXPECT_EQ(coluna(42, "CD_NM_ARQUIVO").toString(), QStringLiteral("ECF_FT0100000123.TXT"));
  // The older authorization keeps its own cessation.
  EXPECT_EQ(coluna(7, "CD_NM_ARQUIVO").toString(), QStringLiteral("VELHO.TXT"));
  EXPECT_EQ(coluna(7, "DT_CESSACAO").toDateTime().date(), QDate(2012, 5, 5));
  const QString texto = Executa(QStringLiteral("pdftotext"), {arquivo, QStringLiteral("-")});
  EXPECT_TRUE(texto.contains(QStringLiteral("ECF_FT0100000123.TXT"))) << texto.toStdString();
  EXPECT_TRUE(texto.contains(QStringLiteral("-VOKe0001234")));
  // Complete now: drawn again without asking.
  viewer->GeraCessacaoECF();
  EXPECT_EQ(motivos.size(), 1);
}

TEST_F(BaixaTest, CessationWithoutTdmDataByProfileAndCancel) {
  prepara(u'0');
  ASSERT_TRUE(viewer->PreencheCessacao()) << dialogs.texts().join(u'|').toStdString();
  // Reason 0 asks for no completion, so the row's cessation date stays NULL.
  EXPECT_TRUE(coluna(42, "DT_CESSACAO").isNull()); // reason 0: nothing to complete

  // The flag now carries reason 2, which needs the TDM declaration.
  db.engine().execute(QStringLiteral("UPDATE VAZORO.TBVOK_INTERVENCOES SET FL_FLAG_CONTROLE='S2001--1------' "
                                     "WHERE ID_ATESTADO=1234"));
  abreIntervencao(1234);
  UsuarioLogado.CodigoPerfil = 2;
  // Profile 2 is refused before any declaration is asked for.
  EXPECT_FALSE(viewer->PreencheCessacao());
  EXPECT_TRUE(dialogs.lastText().endsWith(
      QStringLiteral("Contate a empresa interventora emitente do atestado para regularização.")));
  EXPECT_TRUE(motivos.isEmpty());

  UsuarioLogado.CodigoPerfil = 1;
  // The stub now reports a refused declaration. The call is made with reason 2, the fill fails,
  // and no file name is stored.
  declara = false;
  EXPECT_FALSE(viewer->PreencheCessacao());
  EXPECT_EQ(motivos, QList<int>{2});
  EXPECT_TRUE(coluna(42, "CD_NM_ARQUIVO").isNull());
}

TEST_F(BaixaTest, CancellationFillsItsDateAndAMissingEcfIsNamed) {
  prepara(u'3');
  // Popup action 11 generates the cancellation. Reason 3 makes it fill the cancellation date of
  // row 42 only.
  viewer->PopupAtestado->actions()[11]->trigger();
  const QString arquivo =
      PastaAplicativo + QStringLiteral("Certidoes_Cancelamento_PDF_Geradas/"
                                       "Certidao_Cancelamento_Ref_Atestado_0001234_IE1002003004154.PDF");
  ASSERT_TRUE(QFileInfo::exists(arquivo)) << dialogs.texts().join(u'|').toStdString();
  EXPECT_EQ(coluna(42, "DT_CANCELAMENTO").toDateTime(), QDateTime(QDate(2025, 3, 14), QTime(10, 0)));
  EXPECT_TRUE(coluna(7, "DT_CANCELAMENTO").isNull());
  viewer->PopupAtestadoPopup(viewer->PopupAtestado);
  EXPECT_FALSE(viewer->PopupAtestado->actions()[2]->isEnabled());

  // With no ECF rows left the cancellation cannot find its ECF, even though a drawing was
  // completed before.
  db.engine().execute(QStringLiteral("DELETE FROM VAZORO.TBECF"));
  ASSERT_TRUE(viewer->DesenhoConcluido());
  EXPECT_FALSE(viewer->PreencheCancelamento());
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("ECF FT0100000123 não localizado!"));
  // The failed drawing leaves nothing to print or save.
  EXPECT_FALSE(viewer->DesenhoConcluido());
  dialogs.clearShown();
  // After the failed drawing, neither automatic printing nor the test print shows a dialog or
  // saves a file.
  viewer->ImprimeAuto();
  viewer->ImprimirAtestadoTeste1Click();
  EXPECT_TRUE(dialogs.shown().isEmpty());
  EXPECT_FALSE(QDir(PastaAplicativo + QStringLiteral("Atestados_PDF_Salvos")).exists());
  // A pending-confirmation file named after certificate 1234 makes the not-found message also ask
  // for that file to be sent.
  QDir().mkpath(PastaAplicativo + QStringLiteral("Autorizacoes_nao_confirmadas"));
  const QString pendente =
      PastaAplicativo + QStringLiteral("Autorizacoes_nao_confirmadas/Autorizacao_ECF_Atestado_1234.txt");
  QFile f(pendente);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  EXPECT_FALSE(viewer->PreencheCancelamento());
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("ECF FT0100000123 não localizado!\n\nFavor enviar o arquivo ") +
                                    pendente + QStringLiteral("\n\npara <suporte.voke@sefaz.qz.gov.example"));
}

// A server that takes every write of the authorization and changes nothing:
// the completion stops after its third write with the failure text.
TEST_F(BaixaTest, RowThatStaysIncompleteGetsThreeWritesThenTheFailureText) {
  const struct {
    QChar motivo;
    bool cessacao;
  } casos[] = {{u'1', true}, {u'3', false}};
  for (const auto &k : casos) {
    // Both tables are emptied so prepara can insert the same ids again in each loop pass.
    db.engine().execute(QStringLiteral("DELETE FROM VAZORO.TBVOK_INTERVENCOES"));
    db.engine().execute(QStringLiteral("DELETE FROM VAZORO.TBECF"));
    prepara(k.motivo);
    char *erro = nullptr;
    // The temporary trigger logs each UPDATE on TBECF by row number and then discards it with
    // RAISE(IGNORE), so the row never changes. IF NOT EXISTS lets the second pass reuse the
    // trigger, and the DELETE resets the log.
    ASSERT_EQ(sqlite3_exec(db.engine().handle(),
                           "CREATE TEMP TABLE IF NOT EXISTS escritas (nr INTEGER); DELETE FROM temp.escritas; "
                           "CREATE TEMP TRIGGER IF NOT EXISTS ignora BEFORE UPDATE ON VAZORO.TBECF BEGIN "
                           "INSERT INTO escritas VALUES (OLD.NR_PROCESSAMENTO); SELECT RAISE(IGNORE); END",
                           nullptr, nullptr, &erro),
              SQLITE_OK)
        << (erro ? erro : "");
    dialogs.clearShown();
    EXPECT_FALSE(k.cessacao ? viewer->PreencheCessacao() : viewer->PreencheCancelamento());
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Ocorreu uma falha ao tentar resolver um problema de\ncomplementação "
                                                 "de informação do cancelamento deste ECF!\n\nFavor notificar o "
                                                 "responsável pelo email suporte.voke@sefaz.qz.gov.example"));
    sqlite3_stmt *conta = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db.engine().handle(), "SELECT COUNT(*) FROM temp.escritas WHERE nr = 42", -1, &conta,
                                 nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(conta), SQLITE_ROW);
    // The completion must try row 42 exactly three times before giving up.
    EXPECT_EQ(sqlite3_column_int(conta, 0), 3) << k.cessacao;
    sqlite3_finalize(conta);
    EXPECT_FALSE(viewer->DesenhoConcluido());
    EXPECT_FALSE(QDir(PastaAplicativo + QStringLiteral("Autorizacoes_Cessacao_PDF_Geradas")).exists());
  }
}
