// The console's printed reports: the starting questions, the generated
// reports read back from their drawing and their PDF, the taxpayers of G.2.2
// on pages of their own, and the data dictionary PDF of I.5.
#include "gerente_fixture.h"

#include "admin/uGeradoresDoGerente.h"
#include "admin/uRelatoriosImpressao.h"
#include "core/uAplicativo.h"
#include "engine/Engine.h"
#include "platform/print/PageCanvas.h"
#include "platform/ui/SystemServices.h"

#include <QFile>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

class ImpressosTest : public GerenteTest {
 protected:
  // The previous application folder is saved for TearDown. The recording shell takes the place of
  // opening PDFs, so opened paths are recorded instead. Layout is reset so no earlier test's page
  // state carries over. Reports go to relatorio.pdf, and the wait after opening a PDF is set to
  // zero.
  void SetUp() override {
    GerenteTest::SetUp();
    UsuarioLogado.Departamento = QStringLiteral("KOVAN");
    UsuarioLogado.IdentificadorAcesso = QStringLiteral("12345674");
    ASSERT_TRUE(pasta.isValid());
    anterior = PastaAplicativo;
    PastaAplicativo = pasta.path() + u'/';
    Shell::setInstance(&shell);
    Layout = EstadoDoLayout();
    gerente->RvGenerico.defaultDestination = ReportDestination::File;
    gerente->RvGenerico.outputFileName = pasta.filePath(QStringLiteral("relatorio.pdf"));
    gerente->EsperaAposAbrirPdf = 0;
  }
  void TearDown() override {
    // The shell instance is cleared before the fixture's shell member is destroyed.
    Shell::setInstance(nullptr);
    PastaAplicativo = anterior;
    GerenteTest::TearDown();
  }
  QStringList textos(int pagina = 0) const { return gerente->RvGenerico.document().texts(pagina); }
  // Converts the PDF with pdftotext -layout to standard output and waits at most 60 s. If the tool
  // cannot start, the result is empty, so every contains check on it fails.
  static QString PdfComoTexto(const QString &arquivo) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), arquivo, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
  }

  QTemporaryDir pasta;
  QString anterior;
  RecordingShell shell;
};

// Each item asks first; answering no must send no request and leave the question's caption as the
// last one shown. D.4.2 uses the same caption as D.4.1.
TEST_F(ImpressosTest, StartingQuestionsAnsweredNoSendNothing) {
  const struct {
    const char *codigo, *pergunta, *titulo;
  } casos[] = {
      {"D.4.1", "Confirma geração do relatório de interventoras?", "Relatório Interventoras"},
      {"D.4.2", "Confirma geração do relatório de Marcas Credenciadas?", "Relatório Interventoras"},
      {"E.4", "Confirma Relatório das Empresas Desenvolvedoras?", "Consulta"},
      {"I.5", "Esta rotina objetiva criar um arquivo PDF com as\ntabelas do sistema VOKe", "Tabelas do sistema"},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.codigo);
    const int antes = rec->requests;
    dialogs.no(QString::fromUtf8(c.pergunta));
    gerente->ExecutaItem(QString::fromLatin1(c.codigo));
    EXPECT_EQ(rec->requests, antes);
    EXPECT_EQ(dialogs.shown().last().caption, QString::fromUtf8(c.titulo));
  }
  // Neither the report file nor the dictionary file was written.
  EXPECT_FALSE(QFile::exists(gerente->RvGenerico.outputFileName));
  EXPECT_FALSE(QFile::exists(PastaAplicativo + QStringLiteral("Tabelas_do_Sistema_VOK.PDF")));
}

TEST_F(ImpressosTest, AccreditedCompaniesListEveryActiveCompanyOnceAtLeast) {
  // TECNOPONTO active and without a current accreditation.
  db.engine().execute(QStringLiteral("UPDATE VAZORO.TBEMPRESA_INTERVENTORA SET ID_SITUACAO=1 WHERE CD_TCR='000035'"));
  db.engine().execute(QStringLiteral("DELETE FROM VAZORO.TBMARCA_ECF_CREDENCIADA WHERE CD_TCR_INTERVENTORA='000035'"));
  dialogs.yes();
  gerente->ExecutaItem(QStringLiteral("D.4.1"));
  EXPECT_EQ(CodigoOpcaoMenu, QStringLiteral("D.4.1"));
  EXPECT_EQ(gerente->RvGenerico.orientation, QPageLayout::Portrait);
  const QStringList t = textos();
  // t[3] is the report title and t[4] the issue line that carries the page number.
  ASSERT_GT(t.size(), 8);
  EXPECT_EQ(t[3].trimmed(),
            QStringLiteral("Relatório: Código D.4.1 - Empresas Interventoras Credenciadas Ativas - Ordem de Nome->Marca ECF"));
  EXPECT_TRUE(t[4].startsWith(QStringLiteral("Emissão: ")));
  EXPECT_TRUE(t[4].contains(QStringLiteral(" - Página 1 - Emitente: ")));
  // Finds the line of the company changed above. Its TCR 000035 prints as "00003-5".
  int i = 0;
  while (i < t.size() && !t[i].contains(QStringLiteral("Nome: TECNOPONTO")))
    ++i;
  ASSERT_LT(i + 4, t.size());
  EXPECT_TRUE(t[i].startsWith(QStringLiteral("TCR: 00003-5")));
  EXPECT_EQ(t[i + 3].trimmed(), QStringLiteral("Marcas credenciadas") + QString(22, u' ') + QStringLiteral("Data Início"));
  // Its one detail line: no brand, no date.
  EXPECT_TRUE(t[i + 4].trimmed().isEmpty()) << t[i + 4].toStdString();
  // The body framed inside the page.
  const PageDocument &doc = gerente->RvGenerico.document();
  // Exactly one frame is drawn. It starts at x 0.7, ends 0.5 before the page's right edge (x2 is
  // its width) and does not pass the page's bottom.
  int molduras = 0;
  for (const DrawStep &s : doc.page(0))
    if (s.kind == DrawStep::Rect) {
      ++molduras;
      EXPECT_NEAR(s.x, 0.7, 1e-9);
      EXPECT_NEAR(s.x + s.x2, doc.pageWidth() - 0.5, 1e-9);
      EXPECT_LE(s.y + s.y2, doc.pageHeight());
    }
  EXPECT_EQ(molduras, 1);
  // The PDF written to the output file holds the same company line as the drawing.
  const QString pdf = PdfComoTexto(gerente->RvGenerico.outputFileName);
  EXPECT_TRUE(pdf.contains(QStringLiteral("TCR: 00003-5"))) << pdf.toStdString();

  // A second report starts at page 1 again.
  dialogs.yes();
  gerente->ExecutaItem(QStringLiteral("D.4.1"));
  EXPECT_TRUE(textos()[4].contains(QStringLiteral(" - Página 1 - ")));
}

TEST_F(ImpressosTest, BrandsWithoutRowsPrintNothingAndDevelopersShowDashes) {
  // With no update deadline anywhere, the developers' report shows dashes in place of the date.
  db.engine().execute(QStringLiteral("UPDATE VAZORO.TBPAF_ECF SET DT_PRAZO_ATUALIZACAO=NULL"));
  dialogs.yes();
  gerente->ExecutaItem(QStringLiteral("E.4"));
  EXPECT_EQ(gerente->RvGenerico.orientation, QPageLayout::Landscape);
  const QStringList t = textos();
  ASSERT_GT(t.size(), 9);
  EXPECT_EQ(t[3].trimmed(), QStringLiteral("Relatório: Código E.4 - Empresas Desenvolvedoras Ativas - Ordem de Nome"));
  EXPECT_TRUE(t[5].startsWith(QStringLiteral("TCR: ")));
  EXPECT_TRUE(t[9].trimmed().endsWith(QStringLiteral("----------"))) << t[9].toStdString();

  db.engine().execute(QStringLiteral("DELETE FROM VAZORO.TBMARCA_ECF_CREDENCIADA"));
  // Removed first, so the existence check below shows only what this run wrote.
  QFile::remove(gerente->RvGenerico.outputFileName);
  dialogs.yes();
  gerente->ExecutaItem(QStringLiteral("D.4.2"));
  // With no accredited brand, D.4.2 writes no file and says the data was not found.
  EXPECT_EQ(mensagens().last(), QStringLiteral("Dados não encontrados!"));
  EXPECT_FALSE(QFile::exists(gerente->RvGenerico.outputFileName));
}

TEST_F(ImpressosTest, BrandsGroupedByBrandAndMunicipality) {
  dialogs.yes();
  gerente->ExecutaItem(QStringLiteral("D.4.2"));
  EXPECT_EQ(gerente->RvGenerico.orientation, QPageLayout::Landscape);
  const QStringList t = textos();
  ASSERT_GT(t.size(), 12);
  EXPECT_EQ(t[3].trimmed(),
            QStringLiteral("Relatório: Código D-4.2 - Marcas ECF Credenciadas - Ordem de Marca->Cidade->Interventora"));
  // The brand alone (a line of room above its 12 points), then its
  // municipality and the three title lines.
  EXPECT_FALSE(t[5].trimmed().isEmpty());
  // After the brand (t[5]) and its municipality come the three title lines, starting at t[7].
  EXPECT_TRUE(t[7].startsWith(QStringLiteral("TCR      Interventora")));
  EXPECT_TRUE(t[9].startsWith(QStringLiteral("Email")));
  // Only the brand line, matched by its text, is checked for the 12-point font.
  for (const DrawStep &s : gerente->RvGenerico.document().page(0))
    if (s.kind == DrawStep::Text && s.text == t[5]) {
      EXPECT_EQ(s.font.size, 12);
    }
}

// A code no generator knows still yields one page, with nothing drawn on it.
TEST_F(ImpressosTest, UnknownCodePrintsAnEmptyPage) {
  ClientDataSet ds(nullptr, QStringLiteral("vazio"));
  ds.FieldDefs().append(FieldDef{QStringLiteral("X"), FieldType::Integer});
  ds.CreateDataSet();
  PageDocument doc;
  GeradoresDoGerente::Gera(doc, QStringLiteral("X.9"), QStringLiteral("X.9 - Nada"), &ds, nullptr);
  EXPECT_EQ(doc.pageCount(), 1);
  EXPECT_TRUE(doc.page(0).isEmpty());
}

TEST_F(ImpressosTest, EachTaxpayerOfTheAuthorizationsStartsAtPageOne) {
  ClientDataSet ds(nullptr, QStringLiteral("autorizacoes"));
  for (const char *c : {"Usuario_IE", "ECF_Nr_Serie", "PAF_MD5", "ECF_Marca", "ECF_Modelo", "ECF_Versao_SB_ECF"})
    ds.FieldDefs().append(FieldDef{QString::fromLatin1(c), FieldType::String, 40});
  for (const char *c : {"ECF_Data_Autorizacao", "ECF_Data_Cancelamento", "ECF_Data_Cessacao"})
    ds.FieldDefs().append(FieldDef{QString::fromLatin1(c), FieldType::DateTime});
  ds.CreateDataSet();
  // The second taxpayer first in the rows: the report orders them.
  const struct {
    const char *ie;
    int ecfs;
  } contribuintes[] = {{"1002003004804", 3}, {"1002003004642", 200}};
  for (const auto &c : contribuintes)
    for (int i = 0; i < c.ecfs; ++i) {
      ds.Append();
      ds.FieldByName(QStringLiteral("Usuario_IE"))->setAsString(QString::fromLatin1(c.ie));
      ds.FieldByName(QStringLiteral("ECF_Nr_Serie"))->setAsString(QStringLiteral("FT%1").arg(i, 10, 10, QChar(u'0')));
      ds.FieldByName(QStringLiteral("ECF_Data_Autorizacao"))->setAsDateTime(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
      // A date of 30/12/1899 is not after 01/01/1900, so it prints as dashes, the same as the
      // cancellation left null.
      ds.FieldByName(QStringLiteral("ECF_Data_Cessacao"))->setAsDateTime(QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
      ds.Post();
    }
  QHash<QString, std::shared_ptr<ClientDataSet>> cadastro;
  QStringList lidos;
  // The lookup keeps each taxpayer's dataset alive in cadastro, because only a raw pointer is
  // returned. lidos records the order of lookups: one per taxpayer, in IE order.
  const auto le = [&](const QString &ie) {
    lidos << ie;
    auto c = std::make_shared<ClientDataSet>(nullptr, QStringLiteral("contribuinte"));
    for (const char *n : {"NM_CONTRIBUINTE", "CD_CNPJ", "DS_ENDERECO", "NM_BAIRRO", "NM_MUNICIPIO", "SG_UF", "CD_CEP",
                          "DS_SITUACAO"})
      c->FieldDefs().append(FieldDef{QString::fromLatin1(n), FieldType::String, 60});
    c->CreateDataSet();
    c->Append();
    c->FieldByName(QStringLiteral("NM_CONTRIBUINTE"))->setAsString(QStringLiteral("CONTRIBUINTE ") + ie);
    c->Post();
    cadastro.insert(ie, c);
    return c.get();
  };
  CodigoOpcaoMenu = QStringLiteral("G.2.2");
  PageDocument doc;
  // Starting from page 7 shows that each taxpayer's numbering restarts at 1 instead of continuing.
  Layout.PaginaAtual = 7;
  GeradoresDoGerente::Gera(doc, QStringLiteral("G.2.2"), QStringLiteral("G.2.2 - Visualização/Impressão"), &ds,
                           nullptr, le);
  EXPECT_EQ(lidos, (QStringList{"1002003004642", "1002003004804"}));
  ASSERT_GE(doc.pageCount(), 3);
  // Page by page: the header's page number and the taxpayer shown.
  QStringList paginas;
  // Each page becomes its header page number plus "a" for the first IE or "b" otherwise. The 200
  // ECFs of the first IE take at least two pages, so the expected pattern is "1a", "2a", …, "1b".
  for (int p = 0; p < doc.pageCount(); ++p) {
    const QString t = doc.texts(p).join(u'\n');
    const auto m = QRegularExpression(QStringLiteral("Página (\\d+) ")).match(t);
    paginas << m.captured(1) + (t.contains(QStringLiteral("CONTRIBUINTE 1002003004642")) ? QStringLiteral("a")
                                                                                         : QStringLiteral("b"));
  }
  EXPECT_EQ(paginas.first(), QStringLiteral("1a"));
  EXPECT_EQ(paginas.last(), QStringLiteral("1b"));
  EXPECT_EQ(paginas[1], QStringLiteral("2a"));
  const QStringList t = doc.texts(doc.pageCount() - 1);
  ASSERT_GT(t.size(), 12);
  EXPECT_EQ(t[5].left(31), QStringLiteral("Nome....: CONTRIBUINTE 10020030"));
  EXPECT_EQ(t[9], QString(153, u'='));
  EXPECT_EQ(t[10].left(33), QStringLiteral("Serie                PAF_MD5     "));
  // A date not after 01/01/1900 prints as dashes.
  EXPECT_EQ(t[12].mid(54, 37), QStringLiteral("05/03/2024  ----------   ----------  "));
}

// I.5 writes the dictionary into the application folder, asks the shell to open it and then names
// the folder in native form.
TEST_F(ImpressosTest, DataDictionaryHoldsEveryTableItsColumnsAndConstraints) {
  dialogs.yes(QStringLiteral("Tabelas do sistema"));
  gerente->ExecutaItem(QStringLiteral("I.5"));
  const QString arquivo = PastaAplicativo + QStringLiteral("Tabelas_do_Sistema_VOK.PDF");
  ASSERT_TRUE(QFile::exists(arquivo));
  EXPECT_EQ(shell.opened, QStringList{arquivo});
  EXPECT_EQ(mensagens().last(), QStringLiteral("Arquivo salvo na pasta: \n\n") +
                                    QDir::toNativeSeparators(pasta.path()) +
                                    QStringLiteral("\n\ncomo: Tabelas_do_Sistema_VOK.PDF\n\nClique OK para visualizar "
                                                   "o arquivo"));
  EXPECT_EQ(gerente->stMensagens->text(), QString());
  const QString texto = PdfComoTexto(arquivo);
  const DataPacket tabelas = db.engine().query(QStringLiteral("SELECT TABLE_NAME, NUM_ROWS FROM ALL_ALL_TABLES"));
  ASSERT_GT(tabelas.rows.size(), 20);
  // Each table from the catalog must appear with its row count followed by "registros", and with a
  // heading for its constraints.
  for (const auto &linha : tabelas.rows) {
    const QString nome = linha[0].toString();
    EXPECT_TRUE(texto.contains(QRegularExpression(QRegularExpression::escape(nome) + QStringLiteral("\\s+") +
                                                  linha[1].toString() + QStringLiteral(" registros"))))
        << nome.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("Restrições da tabela ") + nome)) << nome.toStdString();
  }
  // Internal tables with the VOKE_ or sqlite_ prefix are left out.
  EXPECT_FALSE(texto.contains(QStringLiteral("VOKE_")));
  EXPECT_FALSE(texto.contains(QStringLiteral("sqlite_")));
  // A column row reads name, type, size and nullability; a constraint row reads column, constraint
  // name and type.
  EXPECT_TRUE(texto.contains(QRegularExpression(QStringLiteral("NR_SERIE_EQUIPAMENTO\\s+VARCHAR2\\s+20\\s+N"))));
  EXPECT_TRUE(texto.contains(QRegularExpression(QStringLiteral("NR_PROCESSAMENTO\\s+PK_TBECF\\s+P"))));
  EXPECT_TRUE(texto.contains(QStringLiteral("Consulta: Tabelas do Sistema VOKe")));
}

} // namespace

namespace {

TEST_F(ImpressosTest, DataDictionaryHeaderShowsItsOwnTimeOfIssue) {
  // What an earlier report left as the server's time.
  DataHoraServidor = QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6));
  dialogs.yes(QStringLiteral("Tabelas do sistema"));
  gerente->ExecutaItem(QStringLiteral("I.5"));
  const QString cabecalho = gerente->RvTabelas.document().texts(0).join(u'\n');
  const DataPacket agora = db.engine().query(QStringLiteral("SELECT SYSDATE FROM DUAL"));
  ASSERT_EQ(agora.rows.size(), 1);
  const QDateTime servidor = agora.rows[0][0].toDateTime();
  ASSERT_TRUE(servidor.isValid());
  EXPECT_FALSE(cabecalho.contains(QStringLiteral("03/02/2001"))) << cabecalho.toStdString();
  // Only the date and its " - " separator are compared, so the header must carry the server's
  // current date rather than the stale 03/02/2001.
  EXPECT_TRUE(cabecalho.contains(QStringLiteral("Data: ") + servidor.toString(QStringLiteral("dd/MM/yyyy - "))))
      << cabecalho.toStdString();
}

TEST_F(ImpressosTest, DataDictionaryNotOpenedSaysSoNamingTheFile) {
  // The shell reports failure: the file is still written and the open is still attempted, but the
  // message names the file in native form.
  shell.result = false;
  dialogs.yes(QStringLiteral("Tabelas do sistema"));
  gerente->ExecutaItem(QStringLiteral("I.5"));
  const QString arquivo = PastaAplicativo + QStringLiteral("Tabelas_do_Sistema_VOK.PDF");
  ASSERT_TRUE(QFile::exists(arquivo));
  EXPECT_EQ(shell.opened, QStringList{arquivo});
  EXPECT_EQ(mensagens().last(), QStringLiteral("Não foi possível abrir o arquivo ") +
                                    QDir::toNativeSeparators(arquivo) +
                                    QStringLiteral("\n\nNenhum programa foi encontrado para abri-lo."));
  EXPECT_EQ(gerente->stMensagens->text(), QString());
}

} // namespace

namespace {

// Files of one taxpayer, some of whose certificates carry no municipality.
TEST_F(ImpressosTest, FilesWithoutMunicipalityStandUnderAHeadingThatSaysSo) {
  ClientDataSet ds(nullptr, QStringLiteral("arquivos"));
  for (const char *c : {"Usuario_Municipio", "Usuario_IE", "Usuario_CNPJ", "Usuario_Nome", "Usuario_Endereco",
                        "Usuario_Bairro", "ECF_Serie_Equipamento", "ECF_Arq_MF", "Atestado_Numero"})
    ds.FieldDefs().append(FieldDef{QString::fromLatin1(c), FieldType::String, 60});
  ds.CreateDataSet();
  const struct {
    const char *municipio, *serie;
  } linhas[] = {
      {"", "FT0100007101"}, {"", "FT0100007102"}, {"VILA NOVA", "FT0100000123"}, {"VILA NOVA", "FT0100000124"}};
  for (const auto &l : linhas) {
    ds.Append();
    ds.FieldByName(QStringLiteral("Usuario_Municipio"))->setAsString(QString::fromLatin1(l.municipio));
    ds.FieldByName(QStringLiteral("Usuario_IE"))->setAsString(QStringLiteral("1002003004642"));
    ds.FieldByName(QStringLiteral("Usuario_Nome"))->setAsString(QStringLiteral("MERCADINHO"));
    ds.FieldByName(QStringLiteral("ECF_Serie_Equipamento"))->setAsString(QString::fromLatin1(l.serie));
    ds.Post();
  }
  PageDocument doc;
  GeradoresDoGerente::Gera(doc, QStringLiteral("H.4.2"), QStringLiteral("H.4.2 - Relatório"), &ds, nullptr);
  ASSERT_EQ(doc.pageCount(), 1);
  QStringList cabecalhos;
  const DrawStep *acima = nullptr;
  for (const DrawStep &s : doc.page(0)) {
    if (s.kind != DrawStep::Text)
      continue;
    // Headings are the texts larger than the body font that start with "Município". Each must sit
    // at least 2 × 0.3 below the previous text step, with 1e-9 of tolerance.
    if (s.font.size > Layout.TamanhoFonte && s.text.startsWith(QStringLiteral("Município"))) {
      cabecalhos << s.text.trimmed();
      // The larger letters keep a line of room from the row above.
      ASSERT_TRUE(acima);
      EXPECT_GE(s.y - acima->y, 2 * 0.3 - 1e-9) << s.text.trimmed().toStdString();
    }
    // Points into the page's own steps, which stay unchanged while the loop reads them.
    acima = &s;
  }
  EXPECT_EQ(cabecalhos,
            (QStringList{QStringLiteral("Município não informado"), QStringLiteral("Município: VILA NOVA")}));
}

// The rules drawn across a page stay within its frame (G.2.2) or its header's
// rule (the numbered reports' text, 1.1's "=" of 230 characters).
TEST_F(ImpressosTest, RulesStayWithinTheFrame) {
  ClientDataSet ds(nullptr, QStringLiteral("autorizacoes"));
  for (const char *c : {"Usuario_IE", "ECF_Nr_Serie"})
    ds.FieldDefs().append(FieldDef{QString::fromLatin1(c), FieldType::String, 40});
  ds.CreateDataSet();
  ds.Append();
  ds.FieldByName(QStringLiteral("Usuario_IE"))->setAsString(QStringLiteral("1002003004642"));
  ds.FieldByName(QStringLiteral("ECF_Nr_Serie"))->setAsString(QStringLiteral("FT0100000123"));
  ds.Post();
  PageDocument g22;
  GeradoresDoGerente::Gera(g22, QStringLiteral("G.2.2"), QStringLiteral("G.2.2 - Visualização/Impressão"), &ds, nullptr,
                           [](const QString &) { return nullptr; });
  double direita = -1;
  for (const DrawStep &s : g22.page(0))
    if (s.kind == DrawStep::Rect)
      direita = s.x + s.x2;
  ASSERT_GT(direita, 0);
  int reguas = 0;
  for (const DrawStep &s : g22.page(0))
    if (s.kind == DrawStep::Text && s.text.startsWith(QStringLiteral("====="))) {
      ++reguas;
      // The "=" rule's drawn width, measured in its own font, must end inside the frame, within
      // 1e-6.
      EXPECT_LE(s.x + PageDocument::textWidth(s.text, s.font), direita + 1e-6);
    }
  EXPECT_EQ(reguas, 1);

  PageDocument visao(QPageSize(QPageSize::A4), QPageLayout::Landscape);
  // The layout is reset and set to font size 6 with 230 characters of text width, the sizes used
  // for the numbered reports.
  Layout = EstadoDoLayout();
  Layout.TamanhoFonte = 6;
  Layout.LarguraTexto = 230;
  ImpressaoDosRelatorios::Imprime_VisaoTree(visao, {QStringLiteral("Emitente: X"), QString(230, u'=')});
  double fimDaRegua = -1;
  for (const DrawStep &s : visao.page(0))
    if (s.kind == DrawStep::Line)
      fimDaRegua = std::max(s.x, s.x2);
  ASSERT_GT(fimDaRegua, 0);
  reguas = 0;
  for (const DrawStep &s : visao.page(0))
    if (s.kind == DrawStep::Text && s.text.startsWith(QStringLiteral("====="))) {
      ++reguas;
      EXPECT_LE(s.x + PageDocument::textWidth(s.text, s.font), fimDaRegua + 1e-6);
    }
  EXPECT_EQ(reguas, 1);
}

} // namespace
