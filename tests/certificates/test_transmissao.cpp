/*
 * Tests the transmission of certificates in five parts. Control flags are built from their inputs
 * and checked against the demo database. The insert script for the certificate row is matched to
 * the table's DDL and to its value handling. Fiscal-memory files are stored zlib-compressed, one
 * row per serial, and checked by inflating them with python3. The authorization record file and
 * the follow-up writes are checked through their summary text and pauses. Tests that swap the
 * fixture's dm for a module on another connection point it back at modulo.get() before the local
 * module is destroyed.
 */
#include "certificates/uTransmissao.h"
#include "core/uFunString.h"
#include "manutencao_fixture.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

namespace {

// Returns the first column of the first row, or an invalid QVariant when the query yields no rows,
// so a missing row compares as 0 or an empty string.
QVariant Valor(Engine &e, const QString &sql) {
  const DataPacket p = e.query(sql);
  return p.rows.isEmpty() ? QVariant() : p.rows[0][0];
}

// A failed open fails the test, but ASSERT_TRUE returns only from this helper; the QFile closes,
// and so flushes, when it goes out of scope.
void EscreveArquivo(const QString &caminho, const QByteArray &conteudo) {
  QFile f(caminho);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(conteudo);
}

// A fiscal-memory file that compresses (repeated records) or not (random bytes).
QByteArray ConteudoMF(qint64 tamanho, bool aleatorio) {
  QByteArray b;
  b.reserve(tamanho);
  // Fixed seed for a xorshift32 generator, so each call with the same size returns the same bytes,
  // which the replace test relies on when it rebuilds the expected content.
  quint32 x = 2463534242u;
  while (b.size() < tamanho) {
    if (aleatorio) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      b.append(char(x & 0xFF));
    } else {
      // Each append adds a whole record, so the buffer can overrun the target; the truncate below
      // cuts it back to exactly tamanho bytes.
      b.append("E14FT0100000123 000123 20250314 REGISTRO DA MEMORIA FISCAL\r\n");
    }
  }
  b.truncate(tamanho);
  return b;
}

// What python3's zlib makes of a stored blob.
QByteArray InflaComPython(const QByteArray &blob) {
  // Pipes the blob through python3's zlib.decompress, which by default expects a zlib header, so
  // this checks the stored format and not just a round trip through the same code.
  QProcess p;
  p.start(QStringLiteral("python3"),
          {QStringLiteral("-c"),
           QStringLiteral("import sys,zlib; sys.stdout.buffer.write(zlib.decompress(sys.stdin.buffer.read()))")});
  p.waitForStarted();
  p.write(blob);
  // Closing stdin ends the script's read(); without it python3 would wait until the timeout and
  // return nothing.
  p.closeWriteChannel();
  p.waitForFinished(60000);
  // If python3 is absent or the blob does not inflate, stdout is empty and the caller's comparison
  // fails.
  return p.readAllStandardOutput();
}

} // namespace

// --- control flags -------------------------------------------------------------------------------

TEST(FlagsDeControle, EachPositionFollowsItsInputs) {
  struct Caso {
    const char *nome;
    EntradasDoFlag e;
    const char *esperado;
  };
  // Positions 0 to 5 are set from the inputs, and the cases expect the rest, "XYZ------", to pass
  // through unchanged from this base.
  const QString base = QStringLiteral("N---1-XYZ------");
  const auto com = [&base](int motivo, int tipo, bool semMFD = false, int opcao = 0, int idSubst = 0, int situacao = 0,
                           bool doServidor = true) {
    EntradasDoFlag e;
    e.flag = base;
    e.motivo = motivo;
    e.tipoDeUso = tipo;
    e.semMFD = semMFD;
    e.opcaoCessacao = opcao;
    e.idSubstMFD = idSubst;
    e.situacaoSubstMFD = situacao;
    e.anteriorDoServidor = doServidor;
    return e;
  };
  // From the expectations: position 0 is S or N from doServidor, position 1 is the cessation
  // option ('0' without MFD, '-' off a cessation), position 2 is the substitution situation or '0'
  // ('-' on a cessation), position 3 marks the MF file, position 5 is the type of use. Example:
  // "04 opção 1" gives S1-111, while options 2 and 3 put '2' at position 3.
  const Caso casos[] = {
      {"04 sem MFD", com(4, 1, true), "S0-211XYZ------"},
      {"04 opção 1", com(4, 1, false, 1), "S1-111XYZ------"},
      {"04 opção 2", com(4, 1, false, 2), "S2-211XYZ------"},
      {"04 opção 3", com(4, 1, false, 3), "S3-211XYZ------"},
      {"02 uso fiscal", com(2, 1), "S-0111XYZ------"},
      {"02 anterior digitado", com(2, 1, false, 0, 0, 0, false), "N-0111XYZ------"},
      {"02 substituição MFD opção 2", com(2, 1, false, 0, 7, 2), "S-2111XYZ------"},
      {"01 teste PAF", com(1, 2), "S-0-12XYZ------"},
      {"01 demonstração", com(1, 3), "S-0-13XYZ------"},
      {"04 demonstração sem MFD", com(4, 3, true), "S0--13XYZ------"},
  };
  for (const Caso &k : casos) {
    EXPECT_EQ(FlagsDeControle(k.e), QString::fromLatin1(k.esperado)) << k.nome;
    // ArquivoMFExigido must be true exactly when position 3 of the expected flag is '1', as in the
    // two cases "04 opção 1" and "02 …".
    EXPECT_EQ(ArquivoMFExigido(k.e), QString::fromLatin1(k.esperado).at(3) == u'1') << k.nome;
  }
}

// The demo's certificates carry the flags the transmission would have written
// for them: 15 characters, the cessation option only on a cessation (the
// viewer offers the cessation documents by it), the MF file sent as the
// motive asks.
TEST(FlagsDeControle, DemoCertificatesCarryTheFlagsOfTheTransmission) {
  TestDb db;
  const QDir pasta(sourcePath(QStringLiteral("appserver/demo")));
  // Every demo script runs in name order, since later scripts may need the rows of earlier ones.
  for (const QString &nome : pasta.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
    QFile f(pasta.filePath(nome));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << nome.toStdString();
    db.engine().runScript(QString::fromUtf8(f.readAll()));
  }
  const DataPacket p = db.engine().query(QStringLiteral(
      "SELECT ID_ATESTADO, FL_FLAG_CONTROLE, DS_INTERV_MOTIVO, DS_ECF_MFD FROM VAZORO.TBVOK_INTERVENCOES "
      "ORDER BY ID_ATESTADO"));
  ASSERT_GT(p.rows.size(), 5000);
  // Fixes the shape of all 15 characters: each position has its own allowed set, and the last nine
  // are always dashes.
  const QRegularExpression forma(QStringLiteral("^[SN][-0-3][-0-9][-12][-1][123]-{9}$"));
  int cessacoes = 0;
  for (const auto &linha : p.rows) {
    const QString id = linha[0].toString(), flag = linha[1].toString();
    ASSERT_TRUE(forma.match(flag).hasMatch()) << id.toStdString() << ": " << flag.toStdString();
    EntradasDoFlag e;
    e.flag = flag;
    // Rebuilds the inputs from the stored row: server origin from position 0, motive from the
    // first two characters of DS_INTERV_MOTIVO (e.g. "04 …" gives 4), type of use from position 5.
    e.anteriorDoServidor = flag[0] == u'S';
    e.motivo = linha[2].toString().left(2).toInt();
    e.tipoDeUso = flag[5].digitValue();
    e.semMFD = linha[3].toString() == QStringLiteral("NÃO POSSUI");
    // A cessation with '-' as its option is only allowed in the range of demo ids 921 to 929, and
    // it is not compared further.
    if (e.motivo == 4 && flag[1] == u'-') {
      // The demo's cessations whose reason was not recorded (921 to 929), for
      // the repair in the list of issued certificates.
      EXPECT_GE(linha[0].toInt(), 921) << id.toStdString();
      EXPECT_LE(linha[0].toInt(), 929) << id.toStdString();
      continue;
    }
    if (e.motivo == 4) {
      ++cessacoes;
      // Reason 0 is the flag of an ECF without MFD; one with it takes the declaration's option.
      EXPECT_EQ(flag[1] == u'0', e.semMFD) << id.toStdString();
      // On a cessation the option comes back from position 1, so a '0' there must match an ECF
      // recorded without MFD.
      e.opcaoCessacao = flag[1].digitValue();
    } else if (flag[2] != u'0') {
      e.idSubstMFD = 1;
      e.situacaoSubstMFD = flag[2].digitValue();
    }
    // e.flag is the stored flag, so the positions not rebuilt from inputs come from it and the
    // whole string must round-trip.
    EXPECT_EQ(FlagsDeControle(e), flag) << id.toStdString();
  }
  EXPECT_GT(cessacoes, 4);
}

// --- the certificate row ---------------------------------------------------------------------

TEST(ScriptDoAtestado, ColumnsAreTheTablesInItsOrder) {
  QFile f(sourcePath(QStringLiteral("appserver/schema/120_intervencoes.sql")));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString ddl = QString::fromUtf8(f.readAll());
  // Takes the text after the CREATE TABLE header up to the first semicolon, i.e. the column list
  // of this one table.
  const QString corpo = ddl.section(QStringLiteral("CREATE TABLE VAZORO.TBVOK_INTERVENCOES ("), 1).section(u';', 0, 0);
  QStringList tabela;
  // Only lines that begin with a name followed by NUMBER, VARCHAR2 or DATE count, so constraint
  // lines and the closing parenthesis are skipped.
  static const QRegularExpression linha(QStringLiteral("^\\s*([A-Z0-9_]+)\\s+(NUMBER|VARCHAR2|DATE)"),
                                        QRegularExpression::MultilineOption);
  for (auto it = linha.globalMatch(corpo); it.hasNext();) {
    const auto m = it.next();
    const QString tipo = m.captured(2);
    // Each column becomes NAME:N, NAME:D or NAME:T, so both a type change and a reordering make
    // the lists differ.
    tabela << m.captured(1) + u':' +
                  (tipo == QLatin1String("NUMBER") ? u'N'
                   : tipo == QLatin1String("DATE") ? u'D'
                                                   : u'T');
  }
  QStringList nossas;
  for (const ColunaDoAtestado &c : ColunasDoAtestado())
    nossas << QString::fromLatin1(c.nome) + u':' +
                  (c.tipo == TipoDeColuna::Numero ? u'N'
                   : c.tipo == TipoDeColuna::Data ? u'D'
                                                  : u'T');
  EXPECT_EQ(nossas.size(), 141);
  // The 141 columns must match the table one for one in name, type class and order.
  EXPECT_EQ(nossas, tabela);
}

TEST_F(ManutencaoTest, CertificateScriptKeepsTextsWholeAndNumbersFromTheirValues) {
  abre(1);
  navegador("nbInsert")->click();
  preencheCompleto();
  ClientDataSet *ds = dm->cdsPendentes;
  ds->FieldByName(QStringLiteral("ID_ATESTADO"))->setAsInteger(4711);
  // An apostrophe and double quotes must reach the table whole, so the script must escape them
  // inside its text literals.
  ds->FieldByName(QStringLiteral("NM_EMPRESA"))->setAsString(QStringLiteral("D'ÁVILA \"CENTRO\" LTDA"));
  // A comma-decimal text has to be read as the number 1234.56, not copied as text.
  ds->FieldByName(QStringLiteral("VLR_GT_ANTES"))->setAsString(QStringLiteral("1234,56"));
  ds->FieldByName(QStringLiteral("ID_INTERV_ATS_ANTERIOR"))->setAsInteger(-903);
  ds->FieldByName(QStringLiteral("DT_TRANSMISSAO"))->setAsDateTime(QDateTime(QDate(2025, 3, 14), QTime(11, 0, 5)));
  // A cleared date is expected back as 30/12/1899 00:00:00, not null, unlike blank texts and empty
  // counters.
  ds->FieldByName(QStringLiteral("DT_IMPRESSAO"))->Clear();
  ds->FieldByName(QStringLiteral("DS_EMPRESA_BAIRRO"))->setAsString(QStringLiteral("   "));
  // These five columns start blank; filling them keeps the count of blanks among the first columns
  // within the limit probed by the next test.
  for (const char *c : {"CD_ECF_ATO", "CD_ECF_TIPO_EQUIP", "CD_ECF_MARCA", "CD_ECF_MODELO", "DS_VERSAO_SOFT"})
    ds->FieldByName(QString::fromLatin1(c))->setAsString(QStringLiteral("X"));
  const QString sql = form->GeraScriptInsert();
  ASSERT_FALSE(sql.isEmpty());
  // No dialog means the script was accepted without a consistency warning.
  EXPECT_TRUE(dialogs.shown().isEmpty());
  db.engine().execute(sql);
  const DataPacket p = db.engine().query(QStringLiteral(
      "SELECT NM_EMPRESA, VLR_GT_ANTES, ID_INTERV_ATS_ANTERIOR, TO_CHAR(DT_IMPRESSAO, 'dd/mm/yyyy hh24:mi:ss'), "
      "DS_EMPRESA_BAIRRO, QT_COO_ANTES, FL_FLAG_CONTROLE, NM_TECNICO_NOME FROM VAZORO.TBVOK_INTERVENCOES "
      "WHERE ID_ATESTADO=4711"));
  ASSERT_EQ(p.rows.size(), 1);
  EXPECT_EQ(p.rows[0][0].toString(), QStringLiteral("D'ÁVILA \"CENTRO\" LTDA"));
  EXPECT_DOUBLE_EQ(p.rows[0][1].toDouble(), 1234.56);
  EXPECT_EQ(p.rows[0][2].toLongLong(), -903);
  EXPECT_EQ(p.rows[0][3].toString(), QStringLiteral("30/12/1899 00:00:00"));
  EXPECT_TRUE(p.rows[0][4].isNull()); // blank text is null
  EXPECT_TRUE(p.rows[0][5].isNull()); // an empty counter stays empty
  EXPECT_EQ(p.rows[0][6].toString(), QStringLiteral("-----1---------"));
  EXPECT_EQ(p.rows[0][7].toString(), QStringLiteral("JOSE CARLOS PEREIRA"));
}

TEST_F(ManutencaoTest, ElevenBlanksAmongTheFirstColumnsSendNothing) {
  abre(1);
  navegador("nbInsert")->click();
  preencheCompleto();
  ClientDataSet *ds = dm->cdsPendentes;
  // Already blank: DT_TRANSMISSAO, DT_IMPRESSAO, QT_IMPRESSAO, CD_EMPRESA_IM,
  // CD_EMPRESA_CEP, CD_ECF_ATO, CD_ECF_TIPO_EQUIP, CD_ECF_MARCA, CD_ECF_MODELO
  // and DS_VERSAO_SOFT; the MFD boxes of the demo ECF take three more.
  const char *vazios[] = {"DS_ECF_MFD", "DS_ECF_MFD_TIPO", "DS_ECF_MFD_PROTECAO"};
  for (const char *c : vazios)
    ds->FieldByName(QString::fromLatin1(c))->Clear();
  int brancos = 0;
  // Counts null or blank fields among the first 41 columns in ColunasDoAtestado order, the range
  // the limit applies to.
  for (int i = 0; i < 41; ++i) {
    Field *f = ds->FieldByName(QString::fromLatin1(ColunasDoAtestado()[size_t(i)].nome));
    brancos += f->IsNull() || EstaEmBranco(f->AsString());
  }
  // Exactly ten blanks still go; the eleventh refuses.
  while (brancos > 10) {
    for (const char *c : vazios) {
      Field *f = ds->FieldByName(QString::fromLatin1(c));
      if (f->IsNull()) {
        f->setAsString(QStringLiteral("X"));
        --brancos;
        break;
      }
    }
  }
  ASSERT_EQ(brancos, 10);
  EXPECT_FALSE(form->GeraScriptInsert().isEmpty());
  EXPECT_TRUE(dialogs.shown().isEmpty());
  // One more blank among the first columns makes eleven: the script is then empty and the
  // inconsistency message is shown.
  ds->FieldByName(QStringLiteral("DS_INTERV_LOCAL"))->Clear();
  EXPECT_TRUE(form->GeraScriptInsert().isEmpty());
  EXPECT_EQ(dialogs.lastText(), kMsgScriptInconsistente);
}

// --- fiscal-memory file ------------------------------------------------------------------------

TEST_F(ManutencaoTest, FiscalMemoryFileIsStoredCompressedOncePerSerial) {
  const QString mf = pasta.filePath(QStringLiteral("FT0100000123_20250314_110005.MF"));
  const QByteArray conteudo = ConteudoMF(200000, false);
  EscreveArquivo(mf, conteudo);
  // The trailing space in the serial is dropped, since the row is later found with the bare
  // serial.
  ASSERT_TRUE(form->GravaArquivoBinario(QStringLiteral("FT0100000123 "), mf));
  const auto linha = [this] {
    return db.engine().query(QStringLiteral("SELECT ID_ATESTADO, NM_ARQUIVO, CD_MD5_ARQMF, ARQ_MF, "
                                            "NR_SERIE_EQUIPAMENTO FROM VAZORO.TBVOK_ARQ_MF "
                                            "WHERE NR_SERIE_EQUIPAMENTO='FT0100000123'"));
  };
  DataPacket p = linha();
  ASSERT_EQ(p.rows.size(), 1);
  // The latest certificate of the serial.
  EXPECT_EQ(p.rows[0][0].toLongLong(),
            Valor(db.engine(), QStringLiteral("SELECT MAX(ID_ATESTADO) FROM VAZORO.TBVOK_INTERVENCOES WHERE "
                                              "TRIM(CD_ECF_NUMFAB)='FT0100000123'"))
                .toLongLong());
  // The stored name swaps the .MF extension for .zib and keeps the base name.
  EXPECT_EQ(p.rows[0][1].toString(), QStringLiteral("FT0100000123_20250314_110005.zib"));
  // The MD5 is taken from the uncompressed file on disk, not from the blob.
  EXPECT_EQ(p.rows[0][2].toString(), MD5DoArquivo(mf));
  // 200000 bytes of repeated records must shrink below 20000, so the content really is compressed.
  EXPECT_LT(p.rows[0][3].toByteArray().size(), conteudo.size() / 10);
  EXPECT_EQ(InflaComPython(p.rows[0][3].toByteArray()), conteudo);
  // A .zib copy is also left in the application folder.
  EXPECT_TRUE(QFile::exists(PastaAplicativo + QStringLiteral("FT0100000123_20250314_110005.zib")));

  // A second file of the same ECF replaces the row.
  const QString outro = pasta.filePath(QStringLiteral("FT0100000123_20250315_090000.mf"));
  // Random bytes under a lowercase .mf name: the extension check ignores case.
  EscreveArquivo(outro, ConteudoMF(5000, true));
  ASSERT_TRUE(form->GravaArquivoBinario(QStringLiteral("FT0100000123"), outro));
  p = linha();
  // Still one row, so a second file of the same serial replaces the first rather than adding a
  // row.
  ASSERT_EQ(p.rows.size(), 1);
  EXPECT_EQ(p.rows[0][1].toString(), QStringLiteral("FT0100000123_20250315_090000.zib"));
  EXPECT_EQ(p.rows[0][2].toString(), MD5DoArquivo(outro));
  EXPECT_EQ(InflaComPython(p.rows[0][3].toByteArray()), ConteudoMF(5000, true));
  EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(ManutencaoTest, FiscalMemoryStoreRefusesOtherFilesAndFailsOnMissingOnes) {
  const QString txt = pasta.filePath(QStringLiteral("FT0100000123_20250314_110005.TXT"));
  EscreveArquivo(txt, "x");
  // A non-.MF name is refused with a dialog, and nothing is written.
  EXPECT_FALSE(form->GravaArquivoBinario(QStringLiteral("FT0100000123"), txt));
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Função aplicável somente a arquivos de Memória Fiscal (.MF)"));
  dialogs.clearShown();
  // A missing .MF file fails without any dialog.
  EXPECT_FALSE(form->GravaArquivoBinario(QStringLiteral("FT0100000123"), pasta.filePath(QStringLiteral("nada.MF"))));
  EXPECT_TRUE(dialogs.shown().isEmpty());
  // Neither refused call left a row behind.
  EXPECT_EQ(Valor(db.engine(), QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBVOK_ARQ_MF WHERE "
                                              "NM_ARQUIVO LIKE 'FT0100000123_2025%' OR NM_ARQUIVO='nada.zib'"))
                .toInt(),
            0);
}

// --- authorization record file -----------------------------------------------------------------

TEST_F(ManutencaoTest, AuthorizationRecordIsAppendedOncePerCertificate) {
  ClientDataSet *c = login->cdsContingencia_01;
  const QString arquivo = PastaAplicativo + QStringLiteral("LOGAUTOR_01.bin");
  // The doubled quote makes the script text carry an escaped apostrophe, which must be kept byte
  // for byte.
  const QString v = QStringLiteral("( A ) VALUES ( -1, -1,'D''ÁVILA')");
  QString erro;
  ASSERT_TRUE(RegistraAutorizacaoPendente(c, arquivo, 51, v, &erro)) << erro.toStdString();
  // The same certificate id a second time adds no record, so only ids 51 and 52 end up in the
  // file.
  ASSERT_TRUE(RegistraAutorizacaoPendente(c, arquivo, 51, v, &erro));
  ASSERT_TRUE(RegistraAutorizacaoPendente(c, arquivo, 52, v, &erro));
  ClientDataSet lido;
  // Reads the file back from disk, so this checks what was saved and not just the in-memory
  // dataset.
  lido.LoadFromFile(arquivo);
  ASSERT_EQ(lido.RecordCount(), 2);
  lido.First();
  EXPECT_EQ(lido.FieldByName(QStringLiteral("ID_ATESTADO"))->AsInteger(), 51);
  EXPECT_EQ(lido.FieldByName(QStringLiteral("MM_SCRIPT"))->AsString(), v);
  // The check value is the MD5 of the id's decimal text followed by the script, e.g. "51( A )
  // VALUES …".
  EXPECT_EQ(lido.FieldByName(QStringLiteral("CD_AUTENTICACAO_MD5"))->AsString(), MD5DoTexto(QStringLiteral("51") + v));

  // A folder that cannot be written: reported, the dataset keeps its records.
  EXPECT_FALSE(
      RegistraAutorizacaoPendente(c, pasta.filePath(QStringLiteral("nao/existe/LOGAUTOR_01.bin")), 53, v, &erro));
  // The failure comes back through erro as text, not as an exception.
  EXPECT_FALSE(erro.isEmpty());
}

// --- follow-up writes ---------------------------------------------------------------------------

class SeguimentoTest : public ManutencaoTest {
 protected:
  DadosDaTransmissao Dados(int motivo, const QString &serie, const QString &ie, const QString &cnpj) {
    DadosDaTransmissao d;
    d.motivo = motivo;
    d.tipoDeUso = 1;
    // The literal has 16 characters; left(15) cuts it to the flag length.
    d.flags = QStringLiteral("S-011-----------").left(15);
    d.idAtestado = 5001;
    d.transmissao = QDateTime(QDate(2020, 7, 1), QTime(9, 30, 0));
    d.serie = serie;
    d.numFab = serie;
    d.cnpj = cnpj;
    d.ieEmpresa = ie;
    d.ie = ie;
    d.ato = QStringLiteral("003/2018");
    d.login = QStringLiteral("98765432100");
    d.tcr = QStringLiteral("000018");
    d.tp = QStringLiteral("PAF");
    d.md5 = QStringLiteral("A1B2C3D4E5F60718293A4B5C6D7E8F90");
    return d;
  }
  QString Executa(const DadosDaTransmissao &d) {
    SeguimentoDaTransmissao s(d);
    // Pauses are recorded instead of slept, so retry timing can be asserted and the test does not
    // wait.
    s.pausa = [this](int ms) { pausas << ms; };
    s.contingencia = login->cdsContingencia_01;
    s.arquivoContingencia = PastaAplicativo + QStringLiteral("LOGAUTOR_01.bin");
    s.Executa();
    return s.Resumo();
  }
  QList<int> pausas;
};

TEST_F(SeguimentoTest, InitialSealingAuthorizesTheEcfUnderItsOwnKey) {
  DadosDaTransmissao d =
      Dados(1, QStringLiteral("FT0300000002"), QStringLiteral("1002003004804"), QStringLiteral("90123456000131"));
  const QString resumo = Executa(d);
  EXPECT_EQ(resumo, QStringLiteral("Autorização de uso do ECF: OK\nAtualização de Histórico: OK\n"
                                   "Flag de Autorização de novos ECF: OK\n"));
  const DataPacket e = db.engine().query(QStringLiteral(
      "SELECT NR_ANO_AUTORIZACAO, NR_PROCESSAMENTO, DT_CESSACAO, DT_CANCELAMENTO, DS_RECADASTRAMENTO, NM_VOK "
      "FROM VAZORO.TBECF WHERE NR_SERIE_EQUIPAMENTO='FT0300000002' ORDER BY DT_CESSACAO NULLS LAST"));
  // The serial ends with two rows: a ceased one from the fixture data and the new authorization.
  // NULLS LAST puts the ceased row first.
  ASSERT_EQ(e.rows.size(), 2);
  // The ceased row of 2023 is left as it was.
  EXPECT_EQ(e.rows[0][0].toInt(), 2023);
  EXPECT_EQ(e.rows[0][4].toString(), QStringLiteral("NÃO EXIGIDO"));
  EXPECT_FALSE(e.rows[0][2].isNull());
  // The new one has the server's year and number, the certificate, re-registered.
  EXPECT_EQ(e.rows[1][0].toInt(), 2020);
  EXPECT_GT(e.rows[1][1].toInt(), 0);
  EXPECT_EQ(e.rows[1][5].toInt(), 5001);
  EXPECT_EQ(e.rows[1][4].toString(), QStringLiteral("RECADASTRADO"));
  EXPECT_TRUE(e.rows[1][2].isNull());
  const DataPacket h = db.engine().query(QStringLiteral(
      "SELECT NR_ANO_AUTORIZACAO, NR_PROCESSAMENTO, TP_ACESSORIO, CD_MD5, TO_CHAR(DT_TROCA,'dd/mm/yyyy hh24:mi:ss') "
      "FROM VAZORO.TBHISTORICO_PAF_UAP WHERE NR_ANO_AUTORIZACAO=2020"));
  ASSERT_EQ(h.rows.size(), 1);
  // The history row is linked to the new authorization by its processing number, and DT_TROCA is
  // the transmission time.
  EXPECT_EQ(h.rows[0][1].toInt(), e.rows[1][1].toInt());
  EXPECT_EQ(h.rows[0][2].toString(), QStringLiteral("PAF"));
  EXPECT_EQ(h.rows[0][4].toString(), QStringLiteral("01/07/2020 09:30:00"));
  EXPECT_EQ(Valor(db.engine(), QStringLiteral("SELECT FL_AUTORIZADO FROM VAZORO.TBVOK_ECF_FAB WHERE "
                                              "NR_SERIE_EQUIPAMENTO='FT0300000002'"))
                .toString(),
            QStringLiteral("S"));
  // The record file holds the values text as sent.
  ClientDataSet *c = login->cdsContingencia_01;
  ASSERT_EQ(c->RecordCount(), 1);
  // The record added to the contingency dataset holds exactly the values text that
  // ValoresAutorizacaoDeUso builds from the same data.
  EXPECT_EQ(c->FieldByName(QStringLiteral("MM_SCRIPT"))->AsString(), ValoresAutorizacaoDeUso(d));
  EXPECT_TRUE(QFile::exists(PastaAplicativo + QStringLiteral("LOGAUTOR_01.bin")));
}

TEST_F(SeguimentoTest, CessationOrCancellationTouchesTheCurrentAuthorizationOnly) {
  struct Caso {
    char opcao;
    const char *coluna;
    bool motivo01;
  } casos[] = {{'1', "DT_CESSACAO", false},
               {'2', "DT_CESSACAO", false},
               {'3', "DT_CANCELAMENTO", true},
               {'0', "DT_CESSACAO", false}};
  for (const Caso &k : casos) {
    // Each option gets a fresh database and module so one case's writes cannot affect the next; dm
    // points at that module until the end of the case.
    TestDb banco;
    std::unique_ptr<ServerConnection> c = banco.connection();
    Tdm m(c.get());
    dm = &m;
    // A ceased older authorization of the same ECF beside the current one.
    banco.engine().execute(QStringLiteral(
        "INSERT INTO VAZORO.TBECF (NR_ANO_AUTORIZACAO, NR_PROCESSAMENTO, CD_IE, CD_CNPJ, CD_ATO_HOMOLOGATORIO, "
        "NR_SERIE_EQUIPAMENTO, DT_AUTORIZACAO, DT_CESSACAO, FL_CONFIRMADO, DS_RECADASTRAMENTO) VALUES (2019, 7, "
        "'1002003004642', '78901234000105', '001/2015', 'FT0100000123', TO_DATE('01/02/2019','dd/mm/yyyy'), "
        "TO_DATE('01/02/2020','dd/mm/yyyy'), 'S', 'NÃO EXIGIDO')"));
    DadosDaTransmissao d =
        Dados(4, QStringLiteral("FT0100000123"), QStringLiteral("1002003004642"), QStringLiteral("78901234000105"));
    // The option character goes into position 1 of the flag; '0' is the option of an ECF without
    // MFD.
    d.flags = QStringLiteral("S%1-21---------").arg(QChar::fromLatin1(k.opcao));
    // The surrounding spaces must be trimmed, since CD_NM_ARQUIVO is expected without them.
    d.nomeTDM = QStringLiteral(" FT0100000123_TDM.TXT ");
    d.md5TDM = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
    SeguimentoDaTransmissao s(d);
    s.pausa = [](int) {};
    s.Executa();
    EXPECT_EQ(s.Resumo(), QStringLiteral("Cessação/Cancelamento de uso do ECF: OK\n")) << k.opcao;
    const DataPacket e = banco.engine().query(
        QStringLiteral("SELECT NR_ANO_AUTORIZACAO, TO_CHAR(") + QString::fromLatin1(k.coluna) +
        QStringLiteral(", 'dd/mm/yyyy hh24:mi:ss'), DS_RECADASTRAMENTO, CD_NM_ARQUIVO, DT_CESSACAO, DT_CANCELAMENTO "
                       "FROM VAZORO.TBECF WHERE NR_SERIE_EQUIPAMENTO='FT0100000123' ORDER BY NR_ANO_AUTORIZACAO"));
    ASSERT_EQ(e.rows.size(), 2);
    // The older ceased row keeps its cessation date; it has no cancellation date, so option 3
    // reads an empty string.
    EXPECT_EQ(e.rows[0][1].toString(), k.opcao == '3' ? QString() : QStringLiteral("01/02/2020 00:00:00"));
    EXPECT_EQ(e.rows[0][2].toString(), QStringLiteral("NÃO EXIGIDO"));
    // Only the current authorization gets the transmission time, in DT_CANCELAMENTO for option 3
    // and DT_CESSACAO otherwise, and the other date column stays null.
    EXPECT_EQ(e.rows[1][1].toString(), QStringLiteral("01/07/2020 09:30:00")) << k.opcao;
    EXPECT_EQ(e.rows[1][2].toString(), QStringLiteral("DISPENSADO"));
    EXPECT_EQ(e.rows[1][3].toString(), QStringLiteral("FT0100000123_TDM.TXT"));
    EXPECT_EQ(e.rows[1][k.opcao == '3' ? 4 : 5].isNull(), true);
    const DataPacket r = banco.engine().query(QStringLiteral(
        "SELECT NR_ANO_AUTORIZACAO, NR_PROCESSAMENTO, CD_MOTIVO FROM VAZORO.TBVOKCANCELAMENTO_ECF_MOTIVO"));
    // Only a cancellation (option 3) writes a motive row, keyed to the current authorization
    // 2024/1 with motive 1.
    ASSERT_EQ(r.rows.size(), k.motivo01 ? 1 : 0) << k.opcao;
    if (k.motivo01) {
      EXPECT_EQ(r.rows[0][0].toInt(), 2024);
      EXPECT_EQ(r.rows[0][1].toInt(), 1);
      EXPECT_EQ(r.rows[0][2].toInt(), 1);
    }
    // Points the fixture back at its own module before the local one is destroyed at the end of
    // the iteration.
    dm = modulo.get();
  }
}

TEST_F(SeguimentoTest, FailuresOfTheFollowUpWritesAreReported) {
  // Motive 03 of an ECF without authorization: the act, the re-registration
  // and the MFD link all fail and say so.
  db.engine().execute(QStringLiteral(
      "INSERT INTO VAZORO.TBVOK_SUBST_MFD (ID_SUBST_MFD, CD_ECF_NUM_FAB, NM_INTERVENTORA, CD_TCR_INTERVENTORA, "
      "NM_EMPRESA, CD_EMPRESA_IE, CD_EMPRESA_IM, CD_EMPRESA_CNPJ, DS_EMPRESA_ENDERECO, DS_EMPRESA_BAIRRO, "
      "DS_EMPRESA_MUNICIPIO, SG_EMPRESA_UF, CD_ECF_ATO, CD_ECF_TP_EQUIP, CD_ECF_MARCA, CD_ECF_MODELO, "
      "DS_ECF_VERSAO_SB, NM_ARQUIVO, CD_MD5_ARQUIVO, CD_SITUACAO_ARQ) VALUES (77, 'FT0300000001', 'ASSISTEC', "
      "'000018', 'FARMACIA', '1002003004804', '0', '90123456000131', 'R', 'B', 'M', 'QZ', '003/2018', 'ECF-IF', "
      "'FISCALTEC', 'FT-1', '01.00.00', 'FT0300000001_TDM.TXT', '0123456789ABCDEF0123456789ABCDEF', 1)"));
  DadosDaTransmissao d =
      Dados(3, QStringLiteral("FT0300000009"), QStringLiteral("1002003004804"), QStringLiteral("90123456000131"));
  d.versaoSbApos = QStringLiteral("003/2018 - 01.02.03");
  d.idSubstMFD = 77;
  // With no authorization for the serial, the SB update is tried three times, the re-registration
  // once and the MFD link twice, each reported as Erro.
  EXPECT_EQ(Executa(d), QStringLiteral("Atualização versão SB: Erro\nAtualização versão SB: Erro\n"
                                       "Atualização versão SB: Erro\nAtualização de Recadastramento: Erro\n"
                                       "Atualização de Substituição MFD - Tentativa 1: Erro\n"
                                       "Atualização de Substituição MFD - Tentativa 2: Erro\n"));
  // Eight pauses of 300 ms are recorded across these failed tries.
  EXPECT_EQ(pausas, (QList<int>{300, 300, 300, 300, 300, 300, 300, 300}));

  // The same for the ECF that has the request and an authorization.
  pausas.clear();
  // Switches to the serial of request 77, keeping the IE and CNPJ that match the authorization
  // inserted next.
  d.serie = d.numFab = QStringLiteral("FT0300000001");
  db.engine().execute(QStringLiteral(
      "INSERT INTO VAZORO.TBECF (NR_ANO_AUTORIZACAO, NR_PROCESSAMENTO, CD_IE, CD_CNPJ, CD_ATO_HOMOLOGATORIO, "
      "NR_SERIE_EQUIPAMENTO, DT_AUTORIZACAO, FL_CONFIRMADO) VALUES (2025, 90, '1002003004804', '90123456000131', "
      "'001/2015', 'FT0300000001', TO_DATE('01/02/2025','dd/mm/yyyy'), 'S')"));
  // With the authorization in place, both writes succeed on the first try: no pauses and no
  // re-registration line.
  EXPECT_EQ(Executa(d), QStringLiteral("Atualização versão SB: OK\nAtualização de Substituição MFD: OK\n"));
  EXPECT_TRUE(pausas.isEmpty());
  // The act of the authorization changes from the inserted 001/2015 to 003/2018.
  EXPECT_EQ(Valor(db.engine(), QStringLiteral("SELECT CD_ATO_HOMOLOGATORIO FROM VAZORO.TBECF WHERE "
                                              "NR_SERIE_EQUIPAMENTO='FT0300000001'"))
                .toString(),
            QStringLiteral("003/2018"));
  // The substitution request now points at the transmitted certificate id 5001.
  EXPECT_EQ(Valor(db.engine(), QStringLiteral("SELECT ID_ATESTADO FROM VAZORO.TBVOK_SUBST_MFD WHERE ID_SUBST_MFD=77"))
                .toInt(),
            5001);
}

TEST_F(ManutencaoTest, LargestFiscalMemoryFileThatDoesNotCompressIsStoredOverHttp) {
  const QByteArray antes = qgetenv("VOKE_TEST_TRANSPORT");
  // The transport variable is set only while the connection is created; then its previous value is
  // restored, or it is unset if it was empty, so later tests keep their transport.
  qputenv("VOKE_TEST_TRANSPORT", "http");
  std::unique_ptr<ServerConnection> http = db.connection();
  if (antes.isEmpty())
    qunsetenv("VOKE_TEST_TRANSPORT");
  else
    qputenv("VOKE_TEST_TRANSPORT", antes);
  Tdm moduloHttp(http.get());
  dm = &moduloHttp;
  const QString mf = pasta.filePath(QStringLiteral("FT0100000124_20250314_110005.MF"));
  // Ten million random bytes that zlib cannot shrink make the largest blob this test sends over
  // HTTP.
  const QByteArray conteudo = ConteudoMF(10000000, true);
  EscreveArquivo(mf, conteudo);
  const bool gravou = form->GravaArquivoBinario(QStringLiteral("FT0100000124"), mf);
  // dm is restored before the assertion, since a failed ASSERT returns at once and moduloHttp
  // would be destroyed while still referenced.
  dm = modulo.get();
  ASSERT_TRUE(gravou);
  // At least one request proves the write went through the HTTP connection.
  EXPECT_GT(http->requestCount(), 0);
  const QByteArray blob = Valor(db.engine(), QStringLiteral("SELECT ARQ_MF FROM VAZORO.TBVOK_ARQ_MF WHERE "
                                                            "NR_SERIE_EQUIPAMENTO='FT0100000124'"))
                              .toByteArray();
  // Incompressible input grows by the zlib framing, so the stored blob is larger than the file yet
  // still inflates to it.
  EXPECT_GT(blob.size(), conteudo.size());
  EXPECT_EQ(InflaComPython(blob), conteudo);
}
