// The conversion of fiscal-memory files: the makers' table, the result texts,
// the converter's search path, and whole runs of "Converter" through the
// repo's test library installed under the makers' library names.
#include "admin/uConsultaArquivosMF.h"
#include "admin/uConversaoMF.h"
#include "core/uAplicativo.h"
#include "core/uFunString.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/StatusLine.h"
#include "support/AmbienteDeFormulario.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QSet>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>
#include <memory>

#include <gtest/gtest.h>

// Lets googletest print a QString as quoted text in failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

// The model prefix picks the library. Several models share one library, some known prefixes have
// none, and lowercase or empty prefixes get none.
TEST(TabelaDeConversaoMF, BibliotecaResultadoECaminho) {
  const struct {
    const char *modelo, *biblioteca;
  } modelos[] = {
      {"BE04", "Bematech.dll"}, {"IB01", "Bematech.dll"}, {"IB04", "ibm1.dll"},      {"ZP03", "DLLeECFc.dll"},
      {"ZP05", "ZPDLL.dll"},    {"IW01", "DLLeECFc.dll"}, {"SI02", "NCR.dll"},       {"SW06", "eECF.dll"},
      {"EP03", ""},             {"EP07", ""},             {"DT01", ""},              {"IW02", ""},
      {"UR02", ""},             {"be04", ""},             {"", ""},
  };
  for (const auto &m : modelos)
    EXPECT_EQ(BibliotecaDoModelo(QString::fromLatin1(m.modelo)), QString::fromLatin1(m.biblioteca)) << m.modelo;
  EXPECT_TRUE(ModeloBematech(QStringLiteral("BE11")));
  EXPECT_FALSE(ModeloBematech(QStringLiteral("IB01"))); // the same library, another row

  // Codes 0 to 8 have fixed texts; anything else, negatives included, gets the unknown-code text
  // with the number.
  EXPECT_EQ(TextoDoResultado(0), QStringLiteral("0 - Retorno OK"));
  EXPECT_EQ(TextoDoResultado(8), QStringLiteral("8 - Erro: função não disponível neste modelo"));
  EXPECT_EQ(TextoDoResultado(9), QStringLiteral("Código de retorno desconhecido (9)"));
  EXPECT_EQ(TextoDoResultado(-1), QStringLiteral("Código de retorno desconhecido (-1)"));

  // Adiciona_PATH appends with ':' between entries. It returns false and leaves the path unchanged
  // for an empty folder or one already present, compared without regard to case.
  QString caminho;
  EXPECT_TRUE(Adiciona_PATH(caminho, QStringLiteral("/app/Dlls/IBM")));
  EXPECT_EQ(caminho, QStringLiteral("/app/Dlls/IBM"));
  EXPECT_FALSE(Adiciona_PATH(caminho, QStringLiteral("/APP/dlls/ibm")));
  EXPECT_TRUE(Adiciona_PATH(caminho, QStringLiteral("/app/Dlls/ZPM")));
  EXPECT_EQ(caminho, QStringLiteral("/app/Dlls/IBM:/app/Dlls/ZPM"));
  EXPECT_FALSE(Adiciona_PATH(caminho, QString()));

  // The name column is 60 characters: "Arquivo: " (9) plus up to 51 characters of the name. An
  // 80-character name plus ".MF" keeps its first 51 characters.
  EXPECT_EQ(ParteDoNomeNoLog(QStringLiteral("A.MF")).size(), 60);
  EXPECT_EQ(ParteDoNomeNoLog(QString(80, u'X') + QStringLiteral(".MF")), QStringLiteral("Arquivo: ") + QString(51, u'X'));
}

namespace {

// The test library built with the repo; the second variant lacks the conversion export.
QString PluginDeTeste() { return QStringLiteral(VOKE_BINARY_DIR "/libvoke-mfplugin-teste.so"); }
QString PluginSemExportacao() { return QStringLiteral(VOKE_BINARY_DIR "/libvoke-mfplugin-sem-exportacao.so"); }

class ConversaoMFTest : public AmbienteDeFormulario {
 protected:
  // Requires the built test library and remembers the .MF folder under PATH/PathArqMF. It points
  // the converter at the repo's helper program and caps each run at 1500 ms, so the SLEEP case
  // times out quickly; TearDown restores 600000. One maker folder gets only the export-less
  // library, and another gets no library at all.
  void SetUp() override {
    AmbienteDeFormulario::SetUp();
    ASSERT_TRUE(QFile::exists(PluginDeTeste()));
    PastaAplicativo = app.path() + u'/';
    ConfigIni = new IniFile(PastaAplicativo + QStringLiteral("CONFIG.INI"));
    ConfigIni->WriteString(QStringLiteral("PATH"), QStringLiteral("PathArqMF"), arquivos.path());
    UsuarioLogado.Departamento = QStringLiteral("KOVAN");
    ConversorMF::Programa = QStringLiteral(VOKE_BINARY_DIR "/voke-mfconv");
    ConversorMF::LimiteMs = 1500;
    // The makers' libraries: the test library under their names; ZPDLL
    // without its export; Daruma missing.
    instala(QStringLiteral("Bematech"), QStringLiteral("Bematech.so"), PluginDeTeste());
    instala(QStringLiteral("IBM"), QStringLiteral("Bematech.so"), PluginDeTeste());
    instala(QStringLiteral("IBM"), QStringLiteral("ibm1.so"), PluginDeTeste());
    instala(QStringLiteral("ZPM"), QStringLiteral("DLLeECFc.so"), PluginDeTeste());
    instala(QStringLiteral("ZPM"), QStringLiteral("ZPDLL.so"), PluginDeTeste());
    instala(QStringLiteral("Sweda"), QStringLiteral("eECF.so"), PluginSemExportacao());
    form = std::make_unique<TfConsultaArquivosMF>();
    form->FormActivate();
  }
  void TearDown() override {
    form.reset();
    delete ConfigIni;
    ConfigIni = nullptr;
    ConversorMF::Programa.clear();
    ConversorMF::LimiteMs = 600000;
    AmbienteDeFormulario::TearDown();
  }
  // Creates the maker folder with its "Arquivos de Trabalho" subfolder, where the test library
  // records its calls, then copies the library in. QFile::copy fails if the target exists, so each
  // name is installed once per folder.
  void instala(const QString &fabricante, const QString &nome, const QString &de) {
    const QString pasta = PastaAplicativo + QStringLiteral("Dlls/") + fabricante;
    QDir().mkpath(pasta + QStringLiteral("/Arquivos de Trabalho"));
    ASSERT_TRUE(QFile::copy(de, pasta + u'/' + nome));
  }
  // A .MF whose content tells the test library what to do.
  QString mf(const QString &nome, const QByteArray &conteudo) {
    const QString caminho = arquivos.filePath(nome);
    QFile f(caminho);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
    return caminho;
  }
  QStringList log() const { return form->RichEdit1->toPlainText().split(u'\n', Qt::SkipEmptyParts); }
  // What the library installed at Dlls/<fabricante> recorded: "evento\tpath\tdetail".
  QStringList chamadas(const QString &fabricante) const {
    QFile f(PastaAplicativo + QStringLiteral("Dlls/") + fabricante + QStringLiteral("/Arquivos de Trabalho/chamadas.txt"));
    if (!f.open(QIODevice::ReadOnly))
      return {};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
  }
  // Queues the list as the answer to the multi-file dialog, then clicks Converter.
  void converte(const QStringList &escolhidos) {
    dialogs.files(escolhidos, QStringLiteral("Converter"));
    form->tbConverterClick();
  }

  QTemporaryDir app, arquivos;
  ScriptedDialogs dialogs;
  std::unique_ptr<TfConsultaArquivosMF> form;
};

} // namespace

TEST_F(ConversaoMFTest, CadaCodigoECadaFalhaTemSuaLinhaEORestoSegue) {
  const struct {
    const char *nome;
    QByteArray conteudo;
    QString resultado;
  } casos[] = {
      {"ZP0300000000_0.MF", "RC=0", QStringLiteral(" Resultado: 0 - Retorno OK")},
      {"ZP0300000000_1.MF", "RC=1", QStringLiteral(" Resultado: 1 - Erro: abertura da porta serial")},
      {"ZP0300000000_2.MF", "RC=2", QStringLiteral(" Resultado: 2 - Erro: timeout na comunicação serial")},
      {"ZP0300000000_3.MF", "RC=3", QStringLiteral(" Resultado: 3 - Erro: comando não executado")},
      {"ZP0300000000_4.MF", "RC=4", QStringLiteral(" Resultado: 4 - Erro: modelo desconhecido")},
      {"ZP0300000000_5.MF", "RC=5", QStringLiteral(" Resultado: 5 - Erro: abertura do arquivo")},
      {"ZP0300000000_6.MF", "RC=6", QStringLiteral(" Resultado: 6 - Erro: arquivo inválido")},
      {"ZP0300000000_7.MF", "RC=7", QStringLiteral(" Resultado: 7 - Erro: função não implementada")},
      {"ZP0300000000_8.MF", "RC=8", QStringLiteral(" Resultado: 8 - Erro: função não disponível neste modelo")},
      {"ZP0300000000_9.MF", "RC=9", QStringLiteral(" Resultado: Código de retorno desconhecido (9)")},
      {"ZP0300000000_c.MF", "CRASH", QStringLiteral(" Resultado: Erro de execução")},
      {"ZP0300000000_s.MF", "SLEEP", QStringLiteral(" Resultado: Erro de execução")},
      {"SW0100000000_x.MF", "RC=0", QStringLiteral(" Resultado: Erro de execução")}, // no export
      {"DR0100000000_x.MF", "RC=0", QStringLiteral(" Resultado: Erro de execução")}, // no library
      {"EP0300000000_x.MF", "RC=0", QStringLiteral("Resultado: Modelo não contemplado na rotina de conversão")},
      {"x.mf", "RC=0", QString()}, // passed over without a line
      {"ZP0300000000_z.MF", "qualquer", QStringLiteral(" Resultado: 0 - Retorno OK")},
      // Markup in a name is text; a long name is cut to the column.
      {"ZP03<b>negrito<br>&amp;.MF", "RC=0", QStringLiteral(" Resultado: 0 - Retorno OK")},
      {"ZP0300000000_um_nome_muito_mais_longo_que_a_coluna_de_sessenta_caracteres.MF", "RC=6",
       QStringLiteral(" Resultado: 6 - Erro: arquivo inválido")},
  };
  // Every case is selected, but only cases with a result expect a log line; "x.mf" is passed over
  // without one.
  QStringList escolhidos, esperado;
  for (const auto &c : casos) {
    escolhidos << mf(QString::fromLatin1(c.nome), c.conteudo);
    if (!c.resultado.isNull())
      esperado << ParteDoNomeNoLog(QString::fromLatin1(c.nome)) + c.resultado;
  }
  // A search path of the program's environment stays out of the converter's.
  const QByteArray pathAntes = qgetenv("PATH"), bibliotecasAntes = qgetenv("LD_LIBRARY_PATH");
  qputenv("LD_LIBRARY_PATH", "/fora/do/programa");
  converte(escolhidos);
  const QByteArray bibliotecasDepois = qgetenv("LD_LIBRARY_PATH");
  qputenv("LD_LIBRARY_PATH", bibliotecasAntes);
  EXPECT_EQ(log(), esperado);
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Concluído!"));
  EXPECT_EQ(form->PageControl1->currentWidget(), form->tsLogConversaoMF);
  EXPECT_TRUE(form->stMensagens->text().isEmpty());
  // The progress bar counts every selected file, the passed-over one included.
  EXPECT_EQ(form->ProgressBar1->maximum(), int(std::size(casos)));
  EXPECT_EQ(form->ProgressBar1->value(), int(std::size(casos)));
  // Every "Resultado" stands in one column.
  for (const QString &linha : log())
    EXPECT_EQ(linha.indexOf(QStringLiteral("Resultado")), linha.contains(QStringLiteral("não contemplado")) ? 60 : 61)
        << linha.toStdString();
  // The program's own environment is left as it was.
  EXPECT_EQ(qgetenv("PATH"), pathAntes);
  EXPECT_EQ(bibliotecasDepois, QByteArray("/fora/do/programa"));
  // The converter's path: the program's folders, the libraries' folders of
  // the makers met and their work folders, each once.
  const QStringList pastas = form->CaminhoDasBibliotecas.split(u':');
  for (const QString &pasta : pastas)
    EXPECT_TRUE((pasta + u'/').startsWith(PastaAplicativo)) << pasta.toStdString();
  EXPECT_EQ(QSet<QString>(pastas.begin(), pastas.end()).size(), pastas.size());
  for (const char *pasta : {"Arquivos_MF_Salvos/Arquivos Binários", "Dlls/ZPM/Arquivos TXT Espelho", "Dlls/Daruma",
                            "Dlls/Epson/Arquivos SB"})
    EXPECT_TRUE(pastas.contains(PastaAplicativo + QString::fromUtf8(pasta))) << pasta;
  // The library got the bare name and the fixed arguments.
  EXPECT_TRUE(chamadas(QStringLiteral("ZPM")).contains(QStringLiteral("chamada\t") + PastaAplicativo +
                                                       QStringLiteral("Dlls/ZPM/DLLeECFc.so\tZP0300000000_0.MF||1|||")));
  // The dialog offered the .MF filter at the remembered folder.
  EXPECT_EQ(dialogs.shown().first().value, arquivos.path() + QStringLiteral("|Arquivo MF | *.MF"));
}

// The first file's prefix is the one the checked option skips.
TEST_F(ConversaoMFTest, CadaModeloCarregaSuaBibliotecaEBematechPodeSerDispensado) {
  const QString be = mf(QStringLiteral("BE0400000001_20250101_101010.MF"), "RC=0");
  const QString ib01 = mf(QStringLiteral("IB0100000001_20250101_101010.MF"), "RC=0");
  const QString ib04 = mf(QStringLiteral("IB0400000001_20250101_101010.MF"), "RC=0");
  const QString zp03 = mf(QStringLiteral("ZP0300000001_20250101_101010.MF"), "RC=0");
  const QString zp05 = mf(QStringLiteral("ZP0500000001_20250101_101010.MF"), "RC=0");
  EXPECT_TRUE(form->cbIgnorarBematechs->isChecked());
  converte({be, ib01, ib04, zp03, zp05});
  const QString ok = QStringLiteral(" Resultado: 0 - Retorno OK");
  EXPECT_EQ(log(), (QStringList{ParteDoNomeNoLog(QFileInfo(be).fileName()) +
                                    QStringLiteral(" Resultado: Conversão dispensada por opção do usuário"),
                                ParteDoNomeNoLog(QFileInfo(ib01).fileName()) + ok,
                                ParteDoNomeNoLog(QFileInfo(ib04).fileName()) + ok,
                                ParteDoNomeNoLog(QFileInfo(zp03).fileName()) + ok,
                                ParteDoNomeNoLog(QFileInfo(zp05).fileName()) + ok}));
  const QString dlls = PastaAplicativo + QStringLiteral("Dlls/");
  // The skipped BE file's library was loaded (and unloaded) without a call.
  EXPECT_EQ(chamadas(QStringLiteral("Bematech")), (QStringList{QStringLiteral("carga\t") + dlls + QStringLiteral("Bematech/Bematech.so\t")}));
  // IB01 goes to Bematech.so, IB04 to ibm1.so, both in the IBM folder.
  const QStringList ibm = chamadas(QStringLiteral("IBM"));
  EXPECT_TRUE(ibm.contains(QStringLiteral("chamada\t") + dlls + QStringLiteral("IBM/Bematech.so\tIB0100000001_20250101_101010.MF||1|||")));
  EXPECT_TRUE(ibm.contains(QStringLiteral("chamada\t") + dlls + QStringLiteral("IBM/ibm1.so\tIB0400000001_20250101_101010.MF||1|||")));
  // ZP03 and ZP05: two libraries of one maker's folder.
  const QStringList zpm = chamadas(QStringLiteral("ZPM"));
  EXPECT_TRUE(zpm.contains(QStringLiteral("chamada\t") + dlls + QStringLiteral("ZPM/DLLeECFc.so\tZP0300000001_20250101_101010.MF||1|||")));
  EXPECT_TRUE(zpm.contains(QStringLiteral("chamada\t") + dlls + QStringLiteral("ZPM/ZPDLL.so\tZP0500000001_20250101_101010.MF||1|||")));
  // The work folders exist afterwards, and the conversion wrote its text.
  for (const QString &pasta : PastasDeTrabalhoDaBiblioteca())
    EXPECT_TRUE(QFileInfo(dlls + QStringLiteral("IBM/") + pasta).isDir()) << pasta.toStdString();
  EXPECT_TRUE(QFile::exists(dlls + QStringLiteral("IBM/Arquivos TXT Formatados/IB0400000001_20250101_101010.MF.txt")));

  // Unticked, the BE file converts.
  form->cbIgnorarBematechs->setChecked(false);
  converte({be});
  EXPECT_EQ(log(), QStringList{ParteDoNomeNoLog(QFileInfo(be).fileName()) + QStringLiteral(" Resultado: 0 - Retorno OK")});
}

TEST_F(ConversaoMFTest, CancelarAindaConcluiEOutrosDepartamentosNaoConvertem) {
  form->RichEdit1->setPlainText(QStringLiteral("log anterior"));
  // An empty selection still ends with "Concluído!" and switches to the log tab, keeping the
  // previous log text.
  converte({});
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Concluído!"));
  EXPECT_EQ(form->PageControl1->currentWidget(), form->tsLogConversaoMF);
  EXPECT_EQ(form->RichEdit1->toPlainText(), QStringLiteral("log anterior"));

  // Another department disables the conversion button on activation.
  UsuarioLogado.Departamento = QStringLiteral("TOVRA");
  form->FormActivate();
  EXPECT_FALSE(form->tbConverter->isEnabled());
}
