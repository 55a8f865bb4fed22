// The fiscal-memory file query: the query by registration, the downloads
// into a chosen folder, the resumable bulk download and the inflation of a
// .zib from disk, on a database whose statements are recorded.
#include "admin/uConsultaArquivosMF.h"
#include "core/uAplicativo.h"
#include "core/uFunString.h"
#include "core/uSelecionarDiretorio.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/StatusLine.h"
#include "support/AmbienteDeFormulario.h"

#include <QDir>
#include <QFile>
#include <QCheckBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <memory>

#include <gtest/gtest.h>

// Lets googletest print a QString as quoted text in failure messages, so mismatched EXPECT_EQ
// results on QString values are readable.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// The folder dialog: answers with the folder the test chose (none: Cancel)
// and notes where it stood and what the setting held when it showed.
class PastaFalsa : public TfSelecionarDiretorio {
 public:
  // Counts each showing and snapshots the remembered-folder key as it stands at that moment. It
  // yields an empty string without ConfigIni and "<ausente>" when the key is missing, which keeps
  // a missing key apart from one the form emptied. An empty escolha answers Rejected, like Cancel;
  // otherwise the folder is set and the dialog accepts.
  int exec() override {
    ++exibicoes;
    chaveAoExibir = ConfigIni ? ConfigIni->ReadString(QStringLiteral("PATH"), QStringLiteral("ArquivosMF"),
                                                      QStringLiteral("<ausente>"))
                              : QString();
    if (escolha.isEmpty())
      return QDialog::Rejected;
    // The chosen folder is put on the dialog's own DirectoryListBox1 before accepting, so the
    // answer lives where the dialog holds its selection.
    DirectoryListBox1->setDirectory(escolha);
    return QDialog::Accepted;
  }
  QString escolha;
  QString chaveAoExibir;
  int exibicoes = 0;
};

// Yields an empty array when the file cannot be opened, so a missing file simply compares unequal
// to the expected content instead of aborting the test.
QByteArray Le(const QString &caminho) {
  QFile f(caminho);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE inside a void helper returns only from the helper; the calling test keeps running
// after the recorded failure.
void Grava(const QString &caminho, const QByteArray &dados) {
  QFile f(caminho);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(dados);
}

// The two seeded registrations; the bulk-run tests expect kIE1 to be listed before kIE2.
const QString kIE1 = QStringLiteral("1002003004642");
const QString kIE2 = QStringLiteral("1002003004723");

class ConsultaArquivosMFTest : public AmbienteDeFormulario {
 protected:
  // Points the application folder at a temporary directory with its own CONFIG.INI and installs
  // the fake folder dialog through the global fSelecionarDiretorio. It sets the department that
  // enables the bulk download and sets the pause after a failure to zero, so failure tests do not
  // wait. Then it seeds five file rows before the form is built.
  void SetUp() override {
    AmbienteDeFormulario::SetUp();
    PastaAplicativo = app.path() + u'/';
    ConfigIni = new IniFile(PastaAplicativo + QStringLiteral("CONFIG.INI"));
    pastas = std::make_unique<PastaFalsa>();
    fSelecionarDiretorio = pastas.get();
    UsuarioLogado.Departamento = QStringLiteral("KOVAN");
    // TearDown puts back 180000, so tests outside this fixture see the normal pause.
    TfConsultaArquivosMF::PausaAposFalhaMs = 0;
    // Two registrations: the first with a file of each kind of name and a
    // row without blob, the second with two files.
    guarda(kIE1, QStringLiteral("BE0400000001"), 801, QStringLiteral("BE0400000001_20250101_101010.zib"));
    // A stored name with parent-directory parts, used to check that a download keeps only the last
    // path component.
    guarda(kIE1, QStringLiteral("ZP0500000002"), 802, QStringLiteral("../../x.zib"));
    // comBlob false stores a row whose ARQ_MF is null.
    guarda(kIE1, QStringLiteral("FT0100000999"), 803, QStringLiteral("FT0100000999_20250101_101010.zib"), false);
    guarda(kIE2, QStringLiteral("EP0300000003"), 804, QStringLiteral("EP0300000003_20250101_101010.zib"));
    guarda(kIE2, QStringLiteral("EP0300000004"), 805, QStringLiteral("EP0300000004_20250101_101010.zib"));
    form = std::make_unique<TfConsultaArquivosMF>();
  }
  // Releases any key a test left held (the Esc test holds one). The form is destroyed before the
  // global dialog pointer is cleared and the fake dialog freed, since the form may still reach the
  // dialog while it is being torn down.
  void TearDown() override {
    KeyState::releaseAll();
    form.reset();
    fSelecionarDiretorio = nullptr;
    pastas.reset();
    delete ConfigIni;
    ConfigIni = nullptr;
    TfConsultaArquivosMF::PausaAposFalhaMs = 180000;
    AmbienteDeFormulario::TearDown();
  }

  // The content of a serial's .MF.
  static QByteArray ConteudoMF(const QString &serie) {
    // For a 12-character serial this is 3 + 12 + 3000 + 5 = 3020 bytes. The serial inside makes
    // each file's content distinct, so a test can tell which blob landed in which file.
    return QByteArray("E01") + serie.toLatin1() + QByteArray(3000, 'M') + "E99\r\n";
  }

  // A certificate, the ECF's authorization and its stored file (compressed
  // as the transmission stores it) or a row without blob.
  void guarda(const QString &ie, const QString &serie, int id, const QString &nome, bool comBlob = true) {
    // Inserts three rows tied together by id: a certificate row with registration and serial, a
    // confirmed authorization in TBECF whose NR_PROCESSAMENTO is the id, and the file row. The
    // blob is made by writing the .MF to the work folder, compressing it with CompactaArquivo and
    // reading back the .zib bytes. Without a blob a null QVariant is bound, giving a null ARQ_MF.
    Engine &e = db.engine();
    e.execute(QStringLiteral("INSERT INTO VAZORO.TBVOK_INTERVENCOES (ID_ATESTADO, CD_EMPRESA_IE, CD_EMPRESA_CNPJ, "
                             "NM_EMPRESA, CD_ECF_MARCA, CD_ECF_MODELO, CD_ECF_NUMFAB) VALUES (%1, '%2', "
                             "'78901234000105', 'EMPRESA %1', 'MARCA', 'MODELO', '%3')")
                  .arg(id)
                  .arg(ie, serie));
    e.execute(QStringLiteral("INSERT INTO VAZORO.TBECF (NR_ANO_AUTORIZACAO, NR_PROCESSAMENTO, CD_IE, "
                             "NR_SERIE_EQUIPAMENTO, DT_AUTORIZACAO, FL_CONFIRMADO) VALUES (2030, %1, '%2', '%3', "
                             "SYSDATE, 'S')")
                  .arg(id)
                  .arg(ie, serie));
    QVariant blob;
    if (comBlob) {
      const QString mf = trabalho.filePath(serie + QStringLiteral(".MF"));
      Grava(mf, ConteudoMF(serie));
      CompactaArquivo(mf, mf + QStringLiteral(".zib"));
      blob = Le(mf + QStringLiteral(".zib"));
    }
    e.execute(QStringLiteral("INSERT INTO VAZORO.TBVOK_ARQ_MF (NR_SERIE_EQUIPAMENTO, ID_ATESTADO, NM_ARQUIVO, "
                             "ARQ_MF) VALUES ('%1', %2, '%3', :ARQ_MF)")
                  .arg(serie)
                  .arg(id)
                  .arg(nome),
              {Param{QStringLiteral("ARQ_MF"), FieldType::Blob, blob}});
  }

  // Scripts the answer to the registration prompt, then clicks Consultar; the form reads the
  // prompt through the scripted dialogs.
  void consulta(const QString &ie) {
    dialogs.input(ie, QStringLiteral("Informe Inscrição do usuário:"));
    form->tbConsultarClick();
  }
  void seleciona(const QString &serie) {
    // Locate moves the grid's current row, which is the row the single-file download acts on.
    ASSERT_TRUE(form->cdsArquivosMF->Locate(QStringLiteral("Nr_Serie_Equipamento"), {serie}));
  }
  // The bulk run's resume point, PARAM_IE/Ultima; "<ausente>" marks a missing key.
  QString ultima() const {
    return ConfigIni->ReadString(QStringLiteral("PARAM_IE"), QStringLiteral("Ultima"), QStringLiteral("<ausente>"));
  }
  // Where the bulk run stores a file: <application folder>/<maker folder>/Arquivos
  // Binários/<name>.
  QString emPasta(const QString &fabricante, const QString &nome) const {
    return PastaAplicativo + fabricante + QStringLiteral("/Arquivos Binários/") + nome;
  }

  QTemporaryDir app, trabalho, destino;
  ScriptedDialogs dialogs;
  std::unique_ptr<PastaFalsa> pastas;
  std::unique_ptr<TfConsultaArquivosMF> form;
};

} // namespace

// The maker folder is chosen by the name's prefix. The table shows that case matters ("be04" falls
// to Outros_Fabricantes), as does a one-letter name or an unknown prefix.
TEST(RegrasArquivosMF, PastaDoFabricanteNomeLocalETextoDaFalha) {
  const struct {
    const char *nome, *fabricante;
  } fabricantes[] = {
      {"BE0400000001_x.zib", "Bematech"}, {"IB04", "IBM"},   {"ZP05", "ZPM"},      {"EP03", "Epson"},
      {"IW01", "AIDC"},                   {"SW01", "Sweda"}, {"be04", "Outros_Fabricantes"},
      {"FT01", "Outros_Fabricantes"},     {"B", "Outros_Fabricantes"},
  };
  for (const auto &c : fabricantes)
    EXPECT_EQ(RetornaNomeFabricante(QString::fromLatin1(c.nome)), QString::fromLatin1(c.fabricante)) << c.nome;

  // The local name keeps only the last component after either separator. When that component is
  // empty, "." or "..", the result is empty, so no download can leave the chosen folder.
  const struct {
    const char *armazenado, *local;
  } nomes[] = {
      {"../../x.zib", "x.zib"}, {"..\\..\\y.zib", "y.zib"}, {"/etc/z.zib", "z.zib"}, {"a.zib", "a.zib"},
      {"", ""},                 {".", ""},                  {"..", ""},            {"pasta/", ""},
      {"pasta/..", ""},
  };
  for (const auto &c : nomes)
    EXPECT_EQ(NomeLocalDoArquivo(QString::fromLatin1(c.armazenado)), QString::fromLatin1(c.local)) << c.armazenado;

  // A detail that holds a web address is dropped and "!" closes the text. Any other detail is
  // shown in parentheses after a colon and a blank line.
  EXPECT_EQ(TextoDaFalhaDeArquivo(QStringLiteral("Erro X"), QStringLiteral("falha em http://10.1.1.1/dud")),
            QStringLiteral("Erro X!"));
  EXPECT_EQ(TextoDaFalhaDeArquivo(QStringLiteral("Erro X"), QStringLiteral("disco cheio")),
            QStringLiteral("Erro X:\n\n(disco cheio)"));
}

// Before any query the three download buttons are disabled.
TEST_F(ConsultaArquivosMFTest, ConsultaAceitaSoInscricaoValidaAparadaEHabilitaBotoes) {
  form->FormActivate();
  EXPECT_FALSE(form->tbSelecionado->isEnabled());
  EXPECT_FALSE(form->tbTodosDaIE->isEnabled());
  EXPECT_FALSE(form->tbDescompactar->isEnabled());
  // Three answers queued in order: a rejected number, blanks, and a valid number padded with
  // spaces. Each rejection brings the prompt back, and the third answer is accepted once trimmed.
  dialogs.input(QStringLiteral("1002003004641")).input(QStringLiteral("   ")).input(QStringLiteral(" ") + kIE1 +
                                                                                   QStringLiteral(" "));
  form->tbConsultarClick();
  EXPECT_TRUE(dialogs.wasShown(QStringLiteral("Inscrição inválida!")));
  EXPECT_TRUE(dialogs.wasShown(QStringLiteral("Inscrição não informada!")));
  // The prompt comes back with the last answer.
  ASSERT_GE(dialogs.shown().size(), 3);
  EXPECT_EQ(dialogs.shown().at(2).value, QStringLiteral("1002003004641"));
  // Exactly one file query ran, and its filter carries the trimmed registration.
  ASSERT_EQ(rec->containing(QStringLiteral("TBVOK_ARQ_MF M")).size(), 1);
  EXPECT_TRUE(rec->containing(QStringLiteral("TBVOK_ARQ_MF M")).first().contains(QStringLiteral("I.CD_EMPRESA_IE='") +
                                                                                 kIE1 + u'\''));
  ClientDataSet *ds = form->cdsArquivosMF;
  EXPECT_EQ(ds->FieldNames(),
            (QStringList{"Nr_Serie_Equipamento", "Atestado", "Arquivo_MF", "Arquivo_MD5", "ECF_Marca", "ECF_Modelo",
                         "Empresa_IE", "Empresa_CNPJ", "Empresa_Nome"}));
  // The serial whose row has no blob still appears in the grid.
  for (const char *serie : {"BE0400000001", "ZP0500000002", "FT0100000999"})
    EXPECT_TRUE(ds->Locate(QStringLiteral("Nr_Serie_Equipamento"), {QString::fromLatin1(serie)})) << serie;
  EXPECT_TRUE(form->tbSelecionado->isEnabled());
  EXPECT_TRUE(form->tbTodosDaIE->isEnabled());
  EXPECT_TRUE(form->tbDescompactar->isEnabled());
  EXPECT_TRUE(form->stMensagens->text().isEmpty());

  // A registration without files leaves the buttons disabled; Cancel does nothing.
  consulta(QStringLiteral("2003999999920"));
  EXPECT_TRUE(ds->IsEmpty());
  EXPECT_FALSE(form->tbSelecionado->isEnabled());
  // Cancel on the prompt runs no statement at all, so the recorded count is unchanged.
  const int antes = rec->statements.size();
  dialogs.cancelInput();
  form->tbConsultarClick();
  EXPECT_EQ(rec->statements.size(), antes);
}

TEST_F(ConsultaArquivosMFTest, DepartamentoDecideBaixaGeralEConversao) {
  // Only a department equal to KOVAN after trimming enables the system-wide download and the
  // conversion; " KOVAN " counts, other values do not.
  for (const char *departamento : {"KOVAN", " KOVAN ", "TOVRA", "ZK"}) {
    UsuarioLogado.Departamento = QString::fromLatin1(departamento);
    form->FormActivate();
    const bool kovan = QString::fromLatin1(departamento).trimmed() == QLatin1String("KOVAN");
    EXPECT_EQ(form->tbTodosDoSistema->isEnabled(), kovan) << departamento;
    EXPECT_EQ(form->tbConverter->isEnabled(), kovan) << departamento;
  }
  // The option to skip one maker's files starts checked.
  EXPECT_TRUE(form->cbIgnorarBematechs->isChecked());
}

TEST_F(ConsultaArquivosMFTest, BaixarSelecionadoGravaSoDentroDaPastaEscolhida) {
  consulta(kIE1);
  seleciona(QStringLiteral("ZP0500000002"));
  pastas->escolha = destino.path();
  form->tbSelecionadoClick();
  // The stored "../../x.zib" lands as x.zib in the chosen folder, inflated beside it.
  const QString zib = destino.filePath(QStringLiteral("x.zib"));
  EXPECT_TRUE(QFile::exists(zib));
  EXPECT_EQ(Le(destino.filePath(QStringLiteral("x.MF"))), ConteudoMF(QStringLiteral("ZP0500000002")));
  // Resolving the stored name against the chosen folder would point two levels up; nothing is
  // written there.
  EXPECT_FALSE(QFile::exists(QDir(destino.path()).absoluteFilePath(QStringLiteral("../../x.zib"))));
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Arquivo binário salvo e descompactado como como: \n\n") + zib + u'\n' +
                                    destino.filePath(QStringLiteral("x.MF")) + QStringLiteral("\n\nLocal: ") +
                                    destino.path() + u'/');
  // The chosen folder is remembered under PATH/ArquivosMF, and the separate download dataset is
  // closed afterwards.
  EXPECT_EQ(ConfigIni->ReadString(QStringLiteral("PATH"), QStringLiteral("ArquivosMF")), destino.path());
  EXPECT_FALSE(form->cdsArquivosMF_Baixa->Active());

  // A serial whose row has no blob.
  seleciona(QStringLiteral("FT0100000999"));
  form->tbSelecionadoClick();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Arquivo MF não encontrado para este ECF"));

  // No to overwriting: the .zib is written, the old .MF stays.
  const QString mf = destino.filePath(QStringLiteral("BE0400000001_20250101_101010.MF"));
  Grava(mf, "antigo");
  seleciona(QStringLiteral("BE0400000001"));
  dialogs.no(QStringLiteral("Deseja sobrepor?"));
  form->tbSelecionadoClick();
  // The scripted No was consumed, and the question defaults to No. The .zib is still written
  // beside the untouched old .MF.
  EXPECT_EQ(dialogs.remaining(), 0);
  EXPECT_EQ(dialogs.shown().last().caption, QStringLiteral("Baixa de arquivo binario MF"));
  EXPECT_EQ(dialogs.shown().last().defaultButton, mbNo);
  EXPECT_EQ(Le(mf), QByteArray("antigo"));
  EXPECT_TRUE(QFile::exists(destino.filePath(QStringLiteral("BE0400000001_20250101_101010.zib"))));
  // Yes replaces it.
  dialogs.yes(QStringLiteral("Deseja sobrepor?"));
  form->tbSelecionadoClick();
  EXPECT_EQ(Le(mf), ConteudoMF(QStringLiteral("BE0400000001")));

  // Cancel on the folder dialog does nothing.
  pastas->escolha.clear();
  const int antes = rec->statements.size();
  form->tbSelecionadoClick();
  EXPECT_EQ(rec->statements.size(), antes);
}

TEST_F(ConsultaArquivosMFTest, FalhaDaBaixaEscondeEnderecoEPastaSumidaEsvaziaAChave) {
  consulta(kIE1);
  seleciona(QStringLiteral("BE0400000001"));
  // The remembered folder is gone: the key is emptied before the dialog shows.
  const QString sumida = destino.filePath(QStringLiteral("sumida"));
  ConfigIni->WriteString(QStringLiteral("PATH"), QStringLiteral("ArquivosMF"), sumida);
  pastas->escolha = destino.path();
  // The recorder refuses any statement the predicate matches; here that is the blob read, which
  // filters on ARQ_MF IS NOT NULL.
  rec->recusa = [](const QString &sql) { return sql.contains(QStringLiteral("ARQ_MF IS NOT NULL")); };
  const struct {
    const char *falha, *mensagem;
  } casos[] = {
      {"Falha de conexão com http://10.0.0.1/dud_edidovar", "Erro ao tentar recuperar o arquivo!"},
      {"ORA-20001: operação recusada", "Erro ao tentar recuperar o arquivo:\n\n(ORA-20001: operação recusada)"},
  };
  for (const auto &c : casos) {
    rec->textoDaRecusa = QString::fromUtf8(c.falha);
    form->tbSelecionadoClick();
    EXPECT_EQ(dialogs.lastText(), QString::fromUtf8(c.mensagem));
    // A failed download leaves the status line empty.
    EXPECT_TRUE(form->stMensagens->text().isEmpty());
  }
  // The second showing met the folder chosen the first time, so the choice was saved even though
  // the fetch then failed.
  EXPECT_EQ(pastas->chaveAoExibir, destino.path());
  ASSERT_EQ(pastas->exibicoes, 2);
  // The first showing met the emptied key.
  ConfigIni->WriteString(QStringLiteral("PATH"), QStringLiteral("ArquivosMF"), sumida);
  form->tbSelecionadoClick();
  EXPECT_EQ(pastas->chaveAoExibir, QString());
}

TEST_F(ConsultaArquivosMFTest, TodosDaIEBaixaCadaArquivoEPulaSerieSemArquivo) {
  consulta(kIE1);
  // A nested folder created beforehand is accepted as the destination.
  const QString pasta = destino.filePath(QStringLiteral("nova/sub"));
  QDir().mkpath(pasta);
  pastas->escolha = pasta;
  form->tbTodosDaIEClick();
  EXPECT_EQ(Le(pasta + QStringLiteral("/BE0400000001_20250101_101010.MF")), ConteudoMF(QStringLiteral("BE0400000001")));
  EXPECT_EQ(Le(pasta + QStringLiteral("/x.MF")), ConteudoMF(QStringLiteral("ZP0500000002")));
  // The row without a blob produces no file.
  EXPECT_FALSE(QFile::exists(pasta + QStringLiteral("/FT0100000999_20250101_101010.zib")));
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Arquivos binários salvos e descompactados em:\n\n") + pasta);
  // One read per row of the grid (the registration's older certificates too).
  EXPECT_EQ(rec->containing(QStringLiteral("SELECT ARQ_MF, NM_ARQUIVO")).size(), form->cdsArquivosMF->RecordCount());

  // The first failure ends the walk.
  rec->recusa = [](const QString &sql) { return sql.contains(QStringLiteral("ZP0500000002")); };
  form->tbTodosDaIEClick();
  EXPECT_EQ(dialogs.lastText(),
            QStringLiteral("Erro ao tentar recuperar o arquivo:\n\n(ORA-20001: operação recusada pelo servidor)"));
}

TEST_F(ConsultaArquivosMFTest, BaixaGeralCompletaVoltaAoInicio) {
  // With no resume key the run starts at the beginning without asking.
  form->tbTodosDoSistemaClick();
  EXPECT_FALSE(dialogs.wasShown(QStringLiteral("a partir da IE")));
  // Two registrations with four blobs in total. The blobless row is not among the files read, so
  // nothing counts as unavailable.
  EXPECT_EQ(dialogs.lastText(),
            QStringLiteral("Concluído!\n\n2 IE pesquisadas\n4 arquivos baixados\n0 arquivos não disponíveis"));
  // A run that finishes sets the resume key back to kInicioDaBaixaGeral.
  EXPECT_EQ(ultima(), kInicioDaBaixaGeral);
  EXPECT_EQ(Le(emPasta(QStringLiteral("Bematech"), QStringLiteral("BE0400000001_20250101_101010.MF"))),
            ConteudoMF(QStringLiteral("BE0400000001")));
  // A file whose prefix matches no known maker goes to Outros_Fabricantes under its stripped local
  // name.
  EXPECT_EQ(Le(emPasta(QStringLiteral("Outros_Fabricantes"), QStringLiteral("x.MF"))),
            ConteudoMF(QStringLiteral("ZP0500000002")));
  EXPECT_TRUE(QFile::exists(emPasta(QStringLiteral("Epson"), QStringLiteral("EP0300000004_20250101_101010.MF"))));
  // The registrations in order, each file read once, one blob at a time.
  EXPECT_EQ(rec->containing(QStringLiteral("SELECT DISTINCT E.CD_IE")).size(), 1);
  EXPECT_EQ(rec->containing(QStringLiteral("SELECT ARQ_MF, NM_ARQUIVO")).size(), 4);
  // One file-list query per registration, matched by EXISTS, issued in registration order.
  const QStringList listas = rec->containing(QStringLiteral("EXISTS"));
  ASSERT_EQ(listas.size(), 2);
  EXPECT_TRUE(listas[0].contains(kIE1));
  EXPECT_TRUE(listas[1].contains(kIE2));
  EXPECT_FALSE(form->cdsArquivosMF->Active());

  // An ECF authorized twice for its registration: its file is taken once.
  db.engine().execute(QStringLiteral("INSERT INTO VAZORO.TBECF (NR_ANO_AUTORIZACAO, NR_PROCESSAMENTO, CD_IE, "
                                     "NR_SERIE_EQUIPAMENTO, DT_AUTORIZACAO, FL_CONFIRMADO) VALUES (2031, 801, '") +
                      kIE1 + QStringLiteral("', 'BE0400000001', SYSDATE, 'S')"));
  form->tbTodosDoSistemaClick();
  EXPECT_EQ(dialogs.lastText(),
            QStringLiteral("Concluído!\n\n2 IE pesquisadas\n4 arquivos baixados\n0 arquivos não disponíveis"));
}

TEST_F(ConsultaArquivosMFTest, BaixaGeralParaNaQuartaFalhaEmArquivosDiferentes) {
  // Each file fails once, then passes: the fourth failure (on the second
  // registration's second file) ends the run.
  QStringList falharam;
  // Fails each serial's first blob read and lets later reads pass, so a file is retried after
  // failing. The counted failures fall on different files.
  rec->recusa = [&falharam](const QString &sql) {
    if (!sql.startsWith(QStringLiteral("SELECT ARQ_MF, NM_ARQUIVO")))
      return false;
    // Takes the text between the first and second single quote, the first quoted literal of the
    // blob-read statement.
    const QString serie = sql.section(u'\'', 1, 1);
    if (falharam.contains(serie))
      return false;
    falharam << serie;
    return true;
  };
  form->tbTodosDoSistemaClick();
  // Four first-time failures, one per file; the fourth ends the run with three files saved. The
  // resume key is left at the second registration, where the run stopped.
  EXPECT_EQ(falharam, (QStringList{"BE0400000001", "ZP0500000002", "EP0300000003", "EP0300000004"}));
  EXPECT_EQ(dialogs.lastText(),
            QStringLiteral("Concluído!\n\n2 IE pesquisadas\n3 arquivos baixados\n0 arquivos não disponíveis"));
  EXPECT_EQ(ultima(), kIE2);
  EXPECT_FALSE(QFile::exists(emPasta(QStringLiteral("Epson"), QStringLiteral("EP0300000004_20250101_101010.MF"))));
  EXPECT_TRUE(QFile::exists(emPasta(QStringLiteral("Epson"), QStringLiteral("EP0300000003_20250101_101010.MF"))));

  // The next run resumes at that registration and says so.
  rec->recusa = nullptr;
  // The next run announces the resume point and covers only that registration, then resets the
  // key.
  form->tbTodosDoSistemaClick();
  EXPECT_TRUE(dialogs.wasShown(QStringLiteral("O sistema estará executando este processo\na partir da IE: ") + kIE2));
  EXPECT_EQ(dialogs.lastText(),
            QStringLiteral("Concluído!\n\n1 IE pesquisadas\n2 arquivos baixados\n0 arquivos não disponíveis"));
  EXPECT_EQ(ultima(), kInicioDaBaixaGeral);
}

TEST_F(ConsultaArquivosMFTest, EscNoMeioDaIERetomaNelaEIESemArquivosNaoConta) {
  // Esc is held once the first file of the first registration was read.
  rec->recusa = [](const QString &sql) {
    if (sql.contains(QStringLiteral("'BE0400000001'")))
      KeyState::setKeyDown(Qt::Key_Escape, true);
    return false;
  };
  dialogs.yes(QStringLiteral("Confirma cancelamento desta baixa de arquivos MF?"));
  form->tbTodosDoSistemaClick();
  EXPECT_EQ(dialogs.remaining(), 0);
  // The second-to-last entry is the cancel confirmation, shown before the summary, with No as its
  // default.
  const auto pergunta = dialogs.shown().at(dialogs.shown().size() - 2);
  EXPECT_EQ(pergunta.caption, QStringLiteral("Interrupção do processo"));
  EXPECT_EQ(pergunta.defaultButton, mbNo);
  EXPECT_EQ(dialogs.lastText(),
            QStringLiteral("Concluído!\n\n1 IE pesquisadas\n1 arquivos baixados\n0 arquivos não disponíveis"));
  // After an Esc the resume key points at the interrupted registration itself, not the next one.
  EXPECT_EQ(ultima(), kIE1);
  KeyState::releaseAll();

  // Resumed with the same registration; its files are gone meanwhile, so it
  // counts as one without files.
  rec->recusa = [this](const QString &sql) {
    if (sql.contains(QStringLiteral("EXISTS")) && sql.contains(kIE1))
      db.engine().execute(QStringLiteral("UPDATE VAZORO.TBVOK_ARQ_MF SET ARQ_MF=NULL WHERE NR_SERIE_EQUIPAMENTO IN "
                                         "('BE0400000001','ZP0500000002')"));
    return false;
  };
  form->tbTodosDoSistemaClick();
  EXPECT_TRUE(dialogs.wasShown(QStringLiteral("a partir da IE: ") + kIE1));
  EXPECT_EQ(dialogs.lastText(),
            QStringLiteral("Concluído!\n\n2 IE pesquisadas\n2 arquivos baixados\n1 arquivos não disponíveis"));
  EXPECT_EQ(ultima(), kInicioDaBaixaGeral);
}

TEST_F(ConsultaArquivosMFTest, DescompactarAceitaZibEmQualquerCaixaERecusaOResto) {
  const QString mf = trabalho.filePath(QStringLiteral("orig.MF"));
  Grava(mf, ConteudoMF(QStringLiteral("X")));
  const QString zib = destino.filePath(QStringLiteral("ARQ.ZiB"));
  CompactaArquivo(mf, zib);
  const QString lixo = destino.filePath(QStringLiteral("lixo.zib"));
  Grava(lixo, "isto não é zlib");
  const QString texto = destino.filePath(QStringLiteral("nota.txt"));
  Grava(texto, "x");

  // Queued answers: Yes to the question, the .zib in the file dialog, and an empty answer for the
  // dialog that follows the success message. remaining() of zero shows all three were used.
  dialogs.yes(QStringLiteral("Deseja continuar?")).file(zib).file(QString());
  form->tbDescompactarClick();
  EXPECT_EQ(Le(destino.filePath(QStringLiteral("ARQ.MF"))), ConteudoMF(QStringLiteral("X")));
  EXPECT_TRUE(dialogs.wasShown(QStringLiteral("Arquivo descompactado com sucesso!\nClique OK para acessar a pasta.")));
  EXPECT_EQ(dialogs.remaining(), 0);

  dialogs.yes().file(lixo);
  form->tbDescompactarClick();
  // Data that is not zlib yields the error text with the detail in parentheses, and no .MF is left
  // behind.
  EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("Erro ao tentar descompactar o arquivo:\n\n(")));
  EXPECT_TRUE(dialogs.lastText().endsWith(u')'));
  EXPECT_FALSE(QFile::exists(destino.filePath(QStringLiteral("lixo.MF"))));

  dialogs.yes().file(texto);
  form->tbDescompactarClick();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Função aplicável somente a arquivos tipo .ZIB"));

  // No to the question, or Cancel on the file dialog, does nothing more.
  dialogs.no();
  form->tbDescompactarClick();
  dialogs.yes().file(QString());
  form->tbDescompactarClick();
  EXPECT_EQ(dialogs.remaining(), 0);
}
