// The administrator's upload of a fiscal-memory file: the checks of the form
// in their order, the duplicate lookup by the stored name, and the write of
// the compressed file with its digest.
#include "admin/uArquivoBinario_DBA.h"
#include "core/uAplicativo.h"
#include "core/uFunString.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/AmbienteDeFormulario.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>
#include <QToolButton>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <memory>

#include <gtest/gtest.h>

// Lets gtest print a QString as quoted text when an EXPECT_EQ on messages fails, instead of the
// object's raw bytes.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Support address handed to RecusaDoEnvioMF; in the cases below it comes back only inside the
// over-size message.
const QString kEmail = QStringLiteral("suporte@exemplo");
const QString kSerie17 = QStringLiteral("BE040000000000101"); // 17 characters
// 17 characters of serial plus the 19 of "_20250101_101010.MF" make 36, the name length that
// matches this serial.
const QString kNome36 = kSerie17 + QStringLiteral("_20250101_101010.MF");

// RecusaDoEnvioMF returns an empty string to accept and otherwise the text of the first check that
// fails. Each case breaks one input while the others stay valid, so the expected texts also fix
// the order of the checks: certificate, serial, extension, name, size.
TEST(RecusaDoEnvioMF, VerificacoesNaOrdem) {
  const QString extensao = QStringLiteral("Extensão do arquivo não corresponde ao padrão esperado (.MF)");
  // Worked: "99999999999999999999" does not fit a qint64 and is refused as non-digits; 10,000,000
  // bytes passes and one more byte fails, so the limit is inclusive and decimal; a name in lower
  // case is refused, so its start is compared with case; sizes 0 and -1 get the same refusal.
  const struct Caso {
    const char *nome;
    QString atestado, serie, arquivo;
    qint64 tamanho;
    QString erro;
  } casos[] = {
      {"tudo certo", QStringLiteral("7101"), kSerie17, kNome36, 5000, QString()},
      {"atestado vazio", QStringLiteral("  "), kSerie17, kNome36, 5000, QStringLiteral("Número do Atestado não informado!")},
      {"atestado com letra", QStringLiteral("12a"), kSerie17, kNome36, 5000,
       QStringLiteral("Número do Atestado deve conter somente dígitos!")},
      {"atestado com sinal", QStringLiteral("-12"), kSerie17, kNome36, 5000,
       QStringLiteral("Número do Atestado deve conter somente dígitos!")},
      {"atestado sem parse", QStringLiteral("99999999999999999999"), kSerie17, kNome36, 5000,
       QStringLiteral("Número do Atestado deve conter somente dígitos!")},
      {"série vazia", QStringLiteral("1"), QStringLiteral(" "), kNome36, 5000,
       QStringLiteral("Número de fabricação do ECF não informado!")},
      {"série de 21", QStringLiteral("1"), QString(21, u'A'), kNome36, 5000,
       QStringLiteral("Número do ECF excede o máximo de 20 caracteres!")},
      // A trailing blank counts for the length alone.
      {"20 e um branco", QStringLiteral("1"), QString(20, u'A') + u' ', QString(20, u'A') + QStringLiteral("_20250101_101010.MF"), 5000,
       QStringLiteral("Número do ECF excede o máximo de 20 caracteres!")},
      {"17 e um branco", QStringLiteral("1"), kSerie17 + u' ', kNome36, 5000, QString()},
      {"extensão", QStringLiteral("1"), kSerie17, kSerie17 + QStringLiteral("_20250101_101010.TX"), 5000, extensao},
      {"outra caixa", QStringLiteral("1"), kSerie17, kNome36.toLower().replace(QStringLiteral(".mf"), QStringLiteral(".MF")), 5000,
       QStringLiteral("Nome do arquivo deve iniciar com o número do ECF (") + kSerie17 + u')'},
      {"10.000.000 passa", QStringLiteral("1"), kSerie17, kNome36, 10000000, QString()},
      {"10.000.001 não", QStringLiteral("1"), kSerie17, kNome36, 10000001,
       QStringLiteral("Tamanho do arquivo excede o tamanho máximo esperado de 10 mb!\nContate o suporte ") + kEmail +
           QStringLiteral(" para orientações")},
      {"vazio", QStringLiteral("1"), kSerie17, kNome36, 0, QStringLiteral("Tamanho do arquivo inválido (sem conteúdo?...)!")},
      {"ausente", QStringLiteral("1"), kSerie17, kNome36, -1, QStringLiteral("Tamanho do arquivo inválido (sem conteúdo?...)!")},
  };
  // The case name is streamed into each failure. In the extra check that follows, the serial
  // "BE040000001" has 11 characters, so 11 + 19 = 30 are expected, and the name has 31; its blank
  // sits at index 11, reported as position 12.
  for (const Caso &c : casos)
    EXPECT_EQ(RecusaDoEnvioMF(c.atestado, c.serie, c.arquivo, c.tamanho, kEmail), c.erro) << c.nome;
  // A blank at position 12 of a name of the wrong length.
  EXPECT_EQ(RecusaDoEnvioMF(QStringLiteral("1"), QStringLiteral("BE040000001"),
                            QStringLiteral("BE040000001 _20250101_101010.MF"), 5000, kEmail),
            QStringLiteral("Tamanho do nome do arquivo (31) não corresponde ao tamanho esperado para este ECF (30)!\n"
                           "Há espaço(s) no nome do arquivo que devem ser removidos.\nPrimeira ocorrência na posição "
                           "12"));
}

class ArquivoBinarioDBATest : public AmbienteDeFormulario {
 protected:
  // PastaAplicativo ends in a slash because file names are appended to it directly, as with the
  // .zib file read back below.
  void SetUp() override {
    AmbienteDeFormulario::SetUp();
    PastaAplicativo = app.path() + u'/';
    // ConfigIni is the global settings file the form writes the chosen folder into, under
    // PATH/PathArqMF.
    ConfigIni = new IniFile(PastaAplicativo + QStringLiteral("CONFIG.INI"));
    form = std::make_unique<TfArquivoBinario_DBA>();
    // The .MF file lives in origem, a folder other than the program's, so the two can be told
    // apart.
    arquivo = origem.filePath(kNome36);
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 3 + 17 + 4000 = 4020 bytes, the size the form reports as "4020 bytes".
    conteudo = QByteArray("E01") + kSerie17.toLatin1() + QByteArray(4000, 'Z');
    f.write(conteudo);
  }
  void TearDown() override {
    form.reset();
    // The global is set back to nullptr after the delete, so nothing later reaches the freed
    // settings.
    delete ConfigIni;
    ConfigIni = nullptr;
    AmbienteDeFormulario::TearDown();
  }
  // The file answer is queued before the click, because btLocalizarArquivoClick takes the file
  // from the scripted dialogs; the two boxes are filled afterwards.
  void escolhe(const QString &atestado, const QString &serie) {
    dialogs.file(arquivo);
    form->btLocalizarArquivoClick();
    form->EditAtestado->setText(atestado);
    form->EditNrFabricacaoECF->setText(serie);
  }
  // The row of the serial: certificate, stored name, digest and blob.
  QVariantList linha(const QString &serie) {
    // Reads the stored row directly from the engine, not through the form, so the test sees what
    // was really written.
    const DataPacket p = db.engine().query(
        QStringLiteral("SELECT ID_ATESTADO, NM_ARQUIVO, CD_MD5_ARQMF, ARQ_MF FROM VAZORO.TBVOK_ARQ_MF WHERE "
                       "NR_SERIE_EQUIPAMENTO='") +
        serie + u'\'');
    // An empty list means no row for the serial, which the tests use to prove that nothing was
    // inserted.
    if (p.rows.isEmpty())
      return {};
    QVariantList r;
    // The four values come back in the order of the SELECT: certificate, stored name, digest,
    // blob.
    for (int i = 0; i < 4; ++i)
      r << p.rows.first()[i];
    return r;
  }

  QTemporaryDir app, origem;
  ScriptedDialogs dialogs;
  std::unique_ptr<TfArquivoBinario_DBA> form;
  QString arquivo;
  QByteArray conteudo;
};

} // namespace

TEST_F(ArquivoBinarioDBATest, FormularioMostraArquivoERecusaSemFechar) {
  EXPECT_EQ(form->size(), QSize(800, 400));
  escolhe(QStringLiteral("12a"), kSerie17);
  EXPECT_EQ(form->stNomeArq->text(), kNome36);
  EXPECT_EQ(form->stTamanhoArq->text(), QString::number(conteudo.size()) + QStringLiteral(" bytes"));
  // Memo1 shows the file's folder in native separators with no trailing slash, while the setting
  // keeps the slash.
  EXPECT_EQ(form->Memo1->toPlainText(), QDir::toNativeSeparators(origem.path()));
  form->show();
  form->btConfirmar->click();
  // A refusal only shows its message: the form stays open, the button stays enabled and both typed
  // values are kept.
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Número do Atestado deve conter somente dígitos!"));
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(form->btConfirmar->isEnabled());
  EXPECT_EQ(form->EditAtestado->text(), QStringLiteral("12a"));
  EXPECT_EQ(form->EditNrFabricacaoECF->text(), kSerie17);
  // The folder of the file is kept, even when a check refused it.
  EXPECT_EQ(ConfigIni->ReadString(QStringLiteral("PATH"), QStringLiteral("PathArqMF")), origem.path() + u'/');
  form->EditAtestado->setText(QStringLiteral("7101"));
  // With digits in the certificate every check passes and the click closes the form as Accepted.
  form->btConfirmar->click();
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(form->result(), QDialog::Accepted);
}

TEST_F(ArquivoBinarioDBATest, GravaCriaOuAtualizaEDetectaDuplicado) {
  // No row of the serial and certificate: No writes nothing and declines.
  dialogs.no(QStringLiteral("Deseja criar o registro com base nos dados informados?"));
  EXPECT_EQ(form->GravaArquivoBinario_DBA(QStringLiteral("7101"), kSerie17, arquivo), ResultadoDoEnvioMF::Recusado);
  // The question's caption and its default button No are part of the contract, so a bare Return
  // declines.
  EXPECT_EQ(dialogs.shown().last().caption, QStringLiteral("Ateñção"));
  EXPECT_EQ(dialogs.shown().last().defaultButton, mbNo);
  EXPECT_TRUE(linha(kSerie17).isEmpty());
  // rec holds the statements sent; no INSERT reached the database after the No.
  EXPECT_TRUE(rec->containing(QStringLiteral("INSERT")).isEmpty());

  // Yes creates it: the .zib name, the digest of the .MF and the blob.
  dialogs.yes();
  EXPECT_EQ(form->GravaArquivoBinario_DBA(QStringLiteral("7101"), kSerie17, arquivo), ResultadoDoEnvioMF::Gravado);
  // The stored name is the .MF name with its extension replaced by .zib.
  const QString zibNome = kSerie17 + QStringLiteral("_20250101_101010.zib");
  QVariantList r = linha(kSerie17);
  ASSERT_EQ(r.size(), 4);
  EXPECT_EQ(r[0].toLongLong(), 7101);
  EXPECT_EQ(r[1].toString(), zibNome);
  // The digest is of the original .MF file, not of the compressed one.
  EXPECT_EQ(r[2].toString(), MD5DoArquivo(arquivo));
  // The compressed file stays in the program's folder and is what was stored.
  QFile zib(PastaAplicativo + zibNome);
  ASSERT_TRUE(zib.open(QIODevice::ReadOnly));
  EXPECT_EQ(r[3].toByteArray(), zib.readAll());
  // The stored blob is one zlib stream of the file.
  QProcess py;
  py.start(QStringLiteral("python3"),
           {QStringLiteral("-c"), QStringLiteral("import sys,zlib; sys.stdout.buffer.write(zlib.decompress(sys.stdin."
                                                 "buffer.read()))")});
  ASSERT_TRUE(py.waitForStarted());
  py.write(r[3].toByteArray());
  py.closeWriteChannel();
  ASSERT_TRUE(py.waitForFinished());
  EXPECT_EQ(py.readAllStandardOutput(), conteudo);

  // The same file chosen again is refused by the duplicate lookup.
  escolhe(QStringLiteral("7102"), kSerie17);
  // FormCloseQuery refuses, and its message names certificate 7101 from the stored row, although
  // 7102 was typed.
  EXPECT_FALSE(form->FormCloseQuery());
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Este arquivo já se encontra na base de dados para\no atestado nº 7101\n"
                                               "e equipamento nº ") +
                                    kSerie17);

  // The row of that serial and certificate exists: updated without a question.
  QFile f(arquivo);
  ASSERT_TRUE(f.open(QIODevice::Append));
  f.write("MAIS");
  f.close();
  // No answer is queued for this call; the serial's trailing blank still finds the row, and the
  // closing remaining() of 0 shows no question used an answer.
  EXPECT_EQ(form->GravaArquivoBinario_DBA(QStringLiteral("7101"), kSerie17 + u' ', arquivo),
            ResultadoDoEnvioMF::Gravado);
  r = linha(kSerie17);
  EXPECT_EQ(r[2].toString(), MD5DoArquivo(arquivo));
  // Exactly one UPDATE for the table, so the append changed the digest in place.
  EXPECT_EQ(rec->containing(QStringLiteral("UPDATE VAZORO.TBVOK_ARQ_MF")).size(), 1);

  // Another certificate for the serial: not found; Yes then fails on the key.
  dialogs.yes();
  QString erro;
  // The optional erro receives the database's text of the failure.
  EXPECT_EQ(form->GravaArquivoBinario_DBA(QStringLiteral("7102"), kSerie17, arquivo, &erro),
            ResultadoDoEnvioMF::Falhou);
  // ORA-00001 is the unique-key violation: the row for this serial already exists, so a second
  // certificate cannot be inserted for it.
  EXPECT_TRUE(erro.contains(QStringLiteral("ORA-00001"))) << erro.toStdString();

  // Not an .MF file.
  EXPECT_EQ(form->GravaArquivoBinario_DBA(QStringLiteral("7101"), kSerie17, origem.filePath(QStringLiteral("a.txt"))),
            ResultadoDoEnvioMF::Falhou);
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Função aplicável somente a arquivos de Memória Fiscal (.MF)"));
  // Every queued answer was consumed, one per question asked above.
  EXPECT_EQ(dialogs.remaining(), 0);
}

// The administrator's form from the keyboard: Return in the certificate's
// box confirms (a refusal keeps the form), Alt+C cancels, Alt+F confirms.
TEST_F(ArquivoBinarioDBATest, TeclasConfirmamOuCancelam) {
  escolhe(QStringLiteral("12a"), kSerie17);
  form->show();
  QApplication::setActiveWindow(form.get());
  form->EditAtestado->setFocus();
  // Return in the certificate box confirms; the refusal shows its message and the form stays open.
  QTest::keyClick(form->EditAtestado, Qt::Key_Return);
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Número do Atestado deve conter somente dígitos!"));
  EXPECT_TRUE(form->isVisible());

  // Alt+C cancels; qWaitFor runs the event loop for up to 1000 ms until the form hides.
  QTest::keyClick(form->EditAtestado, Qt::Key_C, Qt::AltModifier);
  EXPECT_TRUE(QTest::qWaitFor([this] { return !form->isVisible(); }, 1000));
  EXPECT_EQ(form->result(), QDialog::Rejected);

  form->EditAtestado->setText(QStringLiteral("7101"));
  form->show();
  QApplication::setActiveWindow(form.get());
  form->EditAtestado->setFocus();
  // Alt+F confirms; the certificate now holds digits, so the form closes as Accepted.
  QTest::keyClick(form->EditAtestado, Qt::Key_F, Qt::AltModifier);
  EXPECT_TRUE(QTest::qWaitFor([this] { return !form->isVisible(); }, 1000));
  EXPECT_EQ(form->result(), QDialog::Accepted);

  form->show();
  QApplication::setActiveWindow(form.get());
  form->EditNrFabricacaoECF->setFocus();
  // Return in the serial box confirms too, and the form is already hidden without waiting.
  QTest::keyClick(form->EditNrFabricacaoECF, Qt::Key_Return);
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(form->result(), QDialog::Accepted);
}
