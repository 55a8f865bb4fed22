// The cessation declaration and the check of its TDM file.
#include "certificates/uMotivosBaixaECF.h"
#include "certificates/uVerificaTDM.h"
#include "core/uControles.h"
#include "core/uLoginState.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/TestDb.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QGroupBox>
#include <QLabel>
#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// Every type once (EAD only when asked), CR LF lines, plus `extra` lines.
QByteArray Tdm(bool ead, const QByteArray &extra = {}) {
  // The header line puts the serial FT0100000123 right after E01, followed by E02 and one line for
  // each type in the list. Only a true ead appends the single EAD line. Any `extra` lines go in
  // before that EAD line, so they never end up as the last line.
  QByteArray t = "E01FT0100000123 cabecalho\r\nE02dados\r\n";
  for (const char *tipo : {"E05", "E06", "E08", "E12", "E13", "E14", "E15", "E18", "E21"})
    t += QByteArray(tipo) + "000001\r\n";
  t += extra;
  if (ead)
    t += "EAD0123456789ABCDEF\r\n";
  return t;
}

// A device that fails after `limite` bytes.
class Falha : public QBuffer {
 public:
  // Sets the whole content up front and opens read-only, so the object can be passed straight to
  // LeTDM with no further setup.
  Falha(QByteArray dados, qint64 limite) : limite_(limite) {
    setData(dados);
    open(QIODevice::ReadOnly);
  }

 protected:
  // Reads are capped so they never cross limite_. Once the position reaches limite_, every call
  // returns -1. A reader therefore gets exactly limite_ bytes and then a read error.
  qint64 readData(char *d, qint64 n) override {
    if (pos() >= limite_)
      return -1;
    return QBuffer::readData(d, std::min(n, limite_ - pos()));
  }

 private:
  qint64 limite_;
};

// The fixture owns a temporary folder, the scripted dialogs and one form, all fresh for each test.
class MotivosBaixaTest : public ::testing::Test {
 protected:
  // TipoFormularioAuxiliar is process-wide state that the form reads. Each test starts from 1, and
  // TearDown puts it back to 0 and clears MantemMotivoBaixa so that no later test inherits them.
  void SetUp() override { TipoFormularioAuxiliar = 1; }
  void TearDown() override {
    TipoFormularioAuxiliar = 0;
    MantemMotivoBaixa = false;
  }
  // Writes `conteudo` under `nome` in the temporary folder and returns the full path for
  // VerificaArquivo. Open and write results are not checked.
  QString arquivo(const QString &nome, const QByteArray &conteudo) {
    const QString f = pasta.filePath(nome);
    QFile a(f);
    a.open(QIODevice::WriteOnly);
    a.write(conteudo);
    return f;
  }
  QTemporaryDir pasta;
  ScriptedDialogs dialogs;
  TfMotivosBaixaECF form;
};
} // namespace

TEST(VerificaTDM, CountsTypesAndDigestsInOnePass) {
  // The extra lines add a lowercase e05 and a second E02. They also add "X" and "E0", which are
  // too short to carry a three-character type and are expected to count for nothing.
  QByteArray dados = Tdm(true, "e05 minusculo\nE02outro\nX\nE0\n");
  QBuffer b(&dados);
  b.open(QIODevice::ReadOnly);
  const ResultadoTDM r = LeTDM(b);
  // As these checks read them, contagem holds one slot per type in the order E01, E02, E05, E06
  // and so on, so index 2 is E05.
  EXPECT_EQ(r.contagem[0], 1);
  EXPECT_EQ(r.contagem[1], 2);
  EXPECT_EQ(r.contagem[2], 2) << "e05 counts as E05";
  // lidos has to equal the whole buffer, including the lines that count for no type, and the MD5
  // is taken over those same bytes in the same pass.
  EXPECT_EQ(r.lidos, dados.size());
  EXPECT_EQ(r.md5, QString::fromLatin1(QCryptographicHash::hash(dados, QCryptographicHash::Md5).toHex().toUpper()));
  // With EAD required and present once, the only complaint left is the duplicate E02. Each
  // complaint is a line ending in "\n".
  EXPECT_EQ(InconsistenciasTDM(r, true), QStringLiteral("Tipo E02 deve conter apenas 1 registro (2)\n"));

  // Each case gives a content and a value for the EAD requirement, plus the exact report expected.
  // The report lists a type under its minimum or over its maximum, followed by a missing EAD.
  const struct {
    QByteArray conteudo;
    bool ead;
    const char *texto;
  } casos[] = {
      {Tdm(false), true, "Tipo EAD não encontrado\n"},
      {"E01\nE02\nE05\nE06\nE08\nE12\nE13\nE14\nE15\nE21\n", true,
       "Tipo E18 deve conter pelo menos 1 registro (0)\nTipo EAD não encontrado\n"},
      {Tdm(false), false, ""},
      {Tdm(true, "EAD2\r\n"), true, "Tipo EAD deve conter apenas 1 registro (2)"},
      {"E01\nE02\nE05\n", false,
       "Tipo E06 deve conter pelo menos 1 registro (0)\nTipo E08 deve conter pelo menos 1 registro (0)\nTipo E12 deve "
       "conter pelo menos 1 registro (0)\nTipo E13 deve conter pelo menos 1 registro (0)\nTipo E14 deve conter pelo "
       "menos 1 registro (0)\nTipo E15 deve conter pelo menos 1 registro (0)\nTipo E18 deve conter pelo menos 1 "
       "registro (0)\nTipo E21 deve conter pelo menos 1 registro (0)\n"},
  };
  // Each case gets its own copy and buffer, because QBuffer reads the array it was given.
  for (const auto &c : casos) {
    QByteArray d = c.conteudo;
    QBuffer bb(&d);
    bb.open(QIODevice::ReadOnly);
    EXPECT_EQ(InconsistenciasTDM(LeTDM(bb), c.ead), QString::fromUtf8(c.texto));
  }
}

TEST(VerificaTDM, TypesAcrossBlockBoundariesAndAReadFailure) {
  // A line start split by the 1 MiB block boundary still counts.
  QByteArray d = Tdm(true);
  // The padding makes the content exactly (1<<20)-2 bytes long. The "\n" then sits at (1<<20)-2,
  // the "E" is the last byte of the first 1 MiB block and "21" opens the next block. The count of
  // 2 for index 10 (E21) proves the split line start was joined.
  d += QByteArray((1 << 20) - d.size() - 2, 'x');
  d += "\nE";
  d += "21 depois da fronteira\r\n";
  QBuffer b(&d);
  b.open(QIODevice::ReadOnly);
  EXPECT_EQ(LeTDM(b).contagem[10], 2);

  // The device fails exactly at the 1 MiB boundary, so the second block read returns -1. The
  // result must flag erroDeLeitura and give no MD5 for a partial file.
  Falha f(d, 1 << 20);
  const ResultadoTDM r = LeTDM(f);
  EXPECT_TRUE(r.erroDeLeitura);
  EXPECT_TRUE(r.md5.isEmpty());
  // These are the expected estimates for 1,300,000,000 and 1,000,000,000 bytes. The 6 is the "6,0
  // minutos" that the big-file question below shows.
  EXPECT_EQ(MinutosEstimadosTDM(1300000000), 6);
  EXPECT_EQ(MinutosEstimadosTDM(1000000000), 4);
}

TEST_F(MotivosBaixaTest, FileChecksOfTheForm) {
  form.FormShow();
  form.FormActivate();
  // Confirm stays disabled until an option of RadioGroup1 is picked.
  EXPECT_FALSE(form.btConfirmar->isEnabled());
  form.RadioGroup1->setItemIndex(1);
  EXPECT_TRUE(form.btConfirmar->isEnabled());

  // 39 characters plus ".txt" make 43, the maximum the form accepts. The 40-character name on the
  // next line makes 44 and is refused with the length message.
  const QString nome43 = QString(39, u'A') + QStringLiteral(".txt");
  form.VerificaArquivo(arquivo(QString(40, u'A') + QStringLiteral(".txt"), Tdm(false)));
  EXPECT_EQ(dialogs.lastText(),
            QStringLiteral("Nome do arquivo, incluindo extensão deve conter no máximo 43 caracteres!"));
  dialogs.clearShown();
  const QString bom = arquivo(nome43, Tdm(false));
  form.VerificaArquivo(bom);
  // With option index 1, a file lacking EAD passes with no dialog. It only earns the "Atenção"
  // note in stValida, and the form still shows its name and MD5.
  EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'|').toStdString();
  EXPECT_EQ(form.labNomeArquivo->text(), nome43);
  QFile a(bom);
  a.open(QIODevice::ReadOnly);
  EXPECT_EQ(form.labMD5->text(),
            QString::fromLatin1(QCryptographicHash::hash(a.readAll(), QCryptographicHash::Md5).toHex().toUpper()));
  EXPECT_TRUE(form.stValida->text().startsWith(QStringLiteral("Concluído!  Atenção:")));

  // The content starts with an E02 line before the E01 header. The form rejects it as not TDM and
  // clears any name and MD5 shown before.
  form.VerificaArquivo(arquivo(QStringLiteral("FT0100000123_E02.txt"), "E02primeiro\r\n" + Tdm(true)));
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Arquivo inválido!\nConteúdo não atende a um formato TDM esperado."));
  EXPECT_TRUE(form.labNomeArquivo->text().isEmpty());
  EXPECT_TRUE(form.labMD5->text().isEmpty());

  // Option index 0 requires EAD. The same EAD-less content now gets a report dialog, and no MD5 is
  // kept.
  form.RadioGroup1->setItemIndex(0);
  dialogs.clearShown();
  form.VerificaArquivo(arquivo(QStringLiteral("FT0100000123_SEM_EAD.txt"), Tdm(false)));
  EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Concluído!\n\nInconsistências:\nTipo EAD não encontrado\n")});
  EXPECT_TRUE(form.labMD5->text().isEmpty());

  // A big file asks first; No leaves it unread.
  const QString grande = pasta.filePath(QStringLiteral("FT0100000123_GRANDE.txt"));
  {
    QFile g(grande);
    g.open(QIODevice::WriteOnly);
    g.write(Tdm(true));
    // resize grows the file to 1.3 GB without writing its bytes. The size alone is what triggers
    // the time-estimate question.
    ASSERT_TRUE(g.resize(1300000000));
  }
  dialogs.clearShown();
  // The scripted No answers only a dialog whose text contains the estimate. remaining()==0 proves
  // the question was asked, and the empty name proves the file was left unread.
  dialogs.no(QStringLiteral("Tempo estimado: 6,0 minutos"));
  form.VerificaArquivo(grande);
  EXPECT_EQ(dialogs.remaining(), 0);
  EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("Arquivo com grande volume de dados: (tamanho = "
                                                           "1.300.000.000 bytes )")));
  EXPECT_TRUE(form.labNomeArquivo->text().isEmpty());
}

TEST(VerificaTDM, TheEcfAFileNames) {
  const struct {
    QByteArray linha;
    const char *serie;
  } casos[] = {
      {"E01FT0300000712        FISCALTEC           FT-4000   \r\nE02", "FT0300000712"},
      {"E01FT0100000123 cabecalho\r\n", "FT0100000123"},
      {"E01                    FISCALTEC\r\n", ""},
      {"E01\r\nE02FT0300000712", ""},
      {"E01FT0300000712", "FT0300000712"},
  };
  // SerieDoTDM takes the serial that follows E01 on the first line only, up to the first blank or
  // the line end. A blank field, or a serial placed only on a later line, gives an empty string,
  // while a serial with no line end still counts.
  for (const auto &c : casos)
    EXPECT_EQ(SerieDoTDM(c.linha), QString::fromLatin1(c.serie)) << c.linha.toStdString();
}

TEST_F(MotivosBaixaTest, AFileOfAnotherEcfIsRefusedWhenTheCallerNamesOne) {
  form.FormShow();
  form.FormActivate();
  form.RadioGroup1->setItemIndex(0);
  // Builds a valid TDM whose E01 carries `serie` padded to 20 characters, followed by FISCALTEC,
  // the layout that SerieDoTDM parses.
  const auto tdm = [](const QByteArray &serie) {
    QByteArray t = Tdm(true);
    return t.replace("E01FT0100000123 cabecalho", "E01" + serie.leftJustified(20, ' ') + "FISCALTEC");
  };
  // The serials are compared after trimming and without regard to case. An empty serial on either
  // side skips the comparison, and only two different non-empty serials are refused.
  const struct {
    const char *doEcf;   // the caller's ECF ("" names none)
    QByteArray doArquivo; // the ECF in the file's E01
    bool aceito;
  } casos[] = {
      {"FT0300000712", "FT0300000712", true},
      {" FT0300000712 ", "ft0300000712", true},
      {"FT0300000712", "", true},
      {"", "FT0100000123", true},
      {"FT0300000712", "FT0100000123", false},
      {"FT0300000712", "FT0300000713", false},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(std::string(c.doEcf) + "/" + c.doArquivo.toStdString());
    form.SerieDoECF = QString::fromLatin1(c.doEcf);
    dialogs.clearShown();
    // The label is preset so that a refusal is seen to clear a name left over from a previous
    // file.
    form.labNomeArquivo->setText(QStringLiteral("anterior"));
    form.VerificaArquivo(arquivo(QStringLiteral("TDM_DO_ECF.txt"), tdm(c.doArquivo)));
    EXPECT_EQ(form.labNomeArquivo->text().isEmpty(), !c.aceito);
    EXPECT_EQ(form.labMD5->text().isEmpty(), !c.aceito);
    if (c.aceito)
      EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'|').toStdString();
    else
      EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Arquivo inválido!\nO arquivo TDM contém dados do ECF ") +
                                             QString::fromLatin1(c.doArquivo) + QStringLiteral(" e não do ECF ") +
                                             QString::fromLatin1(c.doEcf).trimmed() +
                                             QStringLiteral(", a que se refere esta intervenção ou solicitação.")});
  }
  // The caller names it through the form's property.
  form.setProperty("SerieDoECF", QStringLiteral("FT0300000713"));
  // SerieDoECF is also reachable as a Qt property, so a caller can set it through setProperty by
  // name.
  EXPECT_EQ(form.SerieDoECF, QStringLiteral("FT0300000713"));
  form.SerieDoECF.clear();
}

TEST_F(MotivosBaixaTest, TheDemoSamplesOfEachEcf) {
  QProcess py;
  // The script writes the sample files into the temporary folder. The test needs python3 on the
  // PATH and waits up to 60 s for it to finish.
  py.start(QStringLiteral("python3"), {sourcePath(QStringLiteral("scripts/tdm_demo.py")), pasta.path()});
  ASSERT_TRUE(py.waitForFinished(60000));
  ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
  form.FormShow();
  form.FormActivate();
  form.RadioGroup1->setItemIndex(0);
  const struct {
    const char *ecf, *arquivo;
    bool aceito;
  } casos[] = {
      {"FT0300000712", "FT0300000712_TDM_COMPLETO.txt", true},
      {"FT0300000713", "FT0300000713_TDM_COMPLETO.txt", true},
      {"FT0300000712", "FT0100000123_TDM_COMPLETO.txt", false},
      {"FT0300000712", "FT0300000713_TDM_COMPLETO.txt", false},
      // The repairs of the cessations 921 and 923.
      {"FT0100000921", "FT0100000921_TDM_COMPLETO.txt", true},
      {"FT0100000923", "FT0100000923_TDM_COMPLETO.txt", true},
      {"FT0100000921", "FT0100000923_TDM_COMPLETO.txt", false},
      {"", "FT0100000123_TDM_COMPLETO.txt", true},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(std::string(c.ecf) + " " + c.arquivo);
    form.SerieDoECF = QString::fromLatin1(c.ecf);
    dialogs.clearShown();
    form.VerificaArquivo(pasta.filePath(QString::fromLatin1(c.arquivo)));
    EXPECT_EQ(form.labNomeArquivo->text(), c.aceito ? QString::fromLatin1(c.arquivo) : QString());
    // An accepted file shows its MD5 as 32 hex characters. A refused one shows nothing and exactly
    // one dialog.
    EXPECT_EQ(form.labMD5->text().size(), c.aceito ? 32 : 0);
    EXPECT_EQ(dialogs.texts().size(), c.aceito ? 0 : 1) << dialogs.texts().join(u'|').toStdString();
  }
  form.SerieDoECF.clear();
}

TEST_F(MotivosBaixaTest, ClosingChecksAndNotices) {
  form.FormShow();
  form.FormActivate();
  form.btConfirmar->setEnabled(true);
  form.btConfirmar->click();
  // Confirming without a chosen option is refused before any file check.
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Motivo do procedimento realizado não informado!"));
  form.RadioGroup1->setItemIndex(0);
  form.labNomeArquivo->setText(QStringLiteral("curto.txt"));
  form.btConfirmar->click();
  // With option 0, the name in labNomeArquivo must have at least 10 characters, and "curto.txt"
  // has 9.
  EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("Exigido um mínimo de 10 caracteres")));

  // Option 3 needs no file, and hides the file group.
  form.RadioGroup1->setItemIndex(2);
  // Picking option index 2 hides the file group and clears a name already entered.
  EXPECT_TRUE(form.gbInformacoesComplementares->isHidden());
  EXPECT_TRUE(form.labNomeArquivo->text().isEmpty());
  // With TipoFormularioAuxiliar 2, this option is refused even after the user says Yes, and the
  // form stays open with result 0. Back at 1, the same confirmation shows the cancellation
  // certificate notice and accepts.
  TipoFormularioAuxiliar = 2;
  dialogs.yes(QStringLiteral("Confirma as informações"));
  form.btConfirmar->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Senhor interventor,\n\nPara a situação assinalada não é possível a "
                                               "substituição do dispositivo MFD!"));
  EXPECT_EQ(form.result(), 0) << "stays open";
  TipoFormularioAuxiliar = 1;
  dialogs.yes(QStringLiteral("Confirma as informações"));
  form.btConfirmar->click();
  EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("Certidão de Cancelamento da Autorização de Uso")));
  EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(MotivosBaixaTest, TheDeclarationFitsTheScreenWithEveryOptionReadInFull) {
  TfMotivosBaixaECF f;
  f.show();
  QApplication::processEvents();
  // The frame must fit a 1366×768 screen.
  EXPECT_LE(f.frameGeometry().width(), 1366);
  EXPECT_LE(f.frameGeometry().height(), 768);
  // Each option's button shows the item's text, sits inside the group's content width, and is tall
  // enough for its wrapped text. Each text also wraps to more than two lines.
  for (int i = 0; i < f.RadioGroup1->Items().size(); ++i) {
    SCOPED_TRACE(i);
    QRadioButton *b = f.RadioGroup1->Button(i);
    EXPECT_EQ(b->text(), f.RadioGroup1->ItemText(i));
    // Its text wraps inside the button: all its lines show.
    EXPECT_LE(b->width(), f.RadioGroup1->contentsRect().width());
    EXPECT_LE(b->heightForWidth(b->width()), b->height());
    EXPECT_GT(b->heightForWidth(b->width()), 2 * b->fontMetrics().height());
  }
  // Both buttons must lie entirely inside the form.
  EXPECT_TRUE(f.rect().contains(f.btConfirmar->geometry()));
  EXPECT_TRUE(f.rect().contains(f.btCancelar->geometry()));
}
