// The demo's sample files for the validator (scripts/validador_demo.py) give
// what the README promises of each, scanned against the demo's acts.
#include "arquivos_fixture.h"
#include "support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace arquivos;

TEST(AmostrasDoValidador, CadaArquivoDaOQueDiz) {
  QTemporaryDir pasta;
  QProcess py;
  // The generator script gets the temporary directory as its output folder, and all twelve sample
  // files below are read from there.
  py.start(QStringLiteral("python3"), {sourcePath(QStringLiteral("scripts/validador_demo.py")), pasta.path()});
  // The two-minute limit makes a hung generator fail the test instead of blocking it; the
  // 400000-line sample is the slowest to write.
  ASSERT_TRUE(py.waitForFinished(120000));
  ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();

  // The demo's acts, with the one whose format has "_" fourth.
  AtosPorCodigo atos = Atos();
  // These two acts are added to the demo's acts before the loop, so every sample is scanned
  // against the same extended table.
  atos.insert(QStringLiteral("FT0301"), {QStringLiteral("ECF-IF"), QStringLiteral("FT0399999999")});
  atos.insert(QStringLiteral("FT0401"), {QStringLiteral("ECF-IF"), QStringLiteral("FT0499999999")});

  struct Caso {
    const char *arquivo;
    // Expected counts of errors and warnings, and of QZ recipients, which is compared with
    // r.destinatariosQZ.
    int tipo, erros, avisos, qz;
    const char *achado; // one message the findings hold (empty: none expected)
  } casos[] = {
      {"ECF_Senhas_geradas/S_FISCALTEC_LIMPO.txt", kTipoS, 0, 0, 8, ""},
      {"ECF_Senhas_geradas/S_FISCALTEC_400000_LINHAS.txt", kTipoS, 0, 0, 400000, ""},
      {"ECF_Senhas_geradas/S_SOMENTE_AVISOS.txt", kTipoS, 0, 2, 2, "certificar se ISENTO de IE"},
      {"ECF_Senhas_geradas/S_SEM_MOVIMENTO.txt", kTipoS, 0, 0, 0, ""},
      {"ECF_Senhas_geradas/S_NOME_COM_CEDILHA.txt", kTipoS, 0, 0, 1, ""},
      {"ECF_Senhas_geradas/S_CNPJ_ALHEIO.txt", kTipoS, 0, 0, 1, ""},
      {"ECF_Senhas_geradas/S_ERROS_CABECALHO.txt", kTipoS, 4, 0, 1, "Conjunto Mês e Ano, inválido"},
      {"ECF_Senhas_geradas/S_ERROS_DETALHES.txt", kTipoS, 11, 0, 10, "já informado na linha 7"},
      {"ECF_Senhas_geradas/S_ERROS_TAMANHO.txt", kTipoS, 3, 0, 1, "Tamanho da linha supera 143 colunas"},
      {"ECF_Senhas_geradas/S_ERROS_TIPOS.txt", kTipoS, 4, 0, 1, "Quantidade de linhas tipo S1 (2)"},
      {"ECF_Lacração_inicial/I_FISCALTEC_LIMPO.txt", kTipoI, 0, 0, 3, ""},
      {"ECF_Lacração_inicial/I_ERROS_DETALHES.txt", kTipoI, 6, 0, 4, "Tipo de informante inválido"},
  };
  for (const Caso &c : casos) {
    // The sample names hold non-ASCII folder names, so they are converted from UTF-8 and joined to
    // the output folder.
    QFile f(QDir(pasta.path()).filePath(QString::fromUtf8(c.arquivo)));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.arquivo;
    const QByteArray bytes = f.readAll();
    EntradaDaVarredura e;
    e.tipo = TipoDoArquivo(c.tipo);
    e.bytes = bytes;
    e.atos = &atos;
    // A fixed date keeps any check that depends on today's date giving the same result on every
    // run.
    e.hoje = QDate(2021, 7, 1);
    const ResultadoDaVarredura r = VarreArquivo(e);
    QStringList mensagens;
    for (const Ocorrencia &o : r.ocorrencias)
      mensagens << QString::number(o.linha) + u' ' + o.mensagem;
    const QString todas = mensagens.join(u'\n');
    EXPECT_EQ(r.erros, c.erros) << c.arquivo << "\n" << todas.toStdString();
    EXPECT_EQ(r.avisos, c.avisos) << c.arquivo << "\n" << todas.toStdString();
    EXPECT_EQ(r.destinatariosQZ, c.qz) << c.arquivo;
    EXPECT_TRUE(todas.contains(QString::fromUtf8(c.achado))) << c.arquivo << "\n" << todas.toStdString();
    // The first line is checked on its own as well: every sample, even those with errors, must get
    // an empty answer from VerificaPrimeiraLinha.
    EXPECT_EQ(VerificaPrimeiraLinha(*e.tipo, LinhasDoArquivo(bytes).Linha(0)), QString()) << c.arquivo;
  }
}
