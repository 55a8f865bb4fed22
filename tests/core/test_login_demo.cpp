// The demo database's users: the files the demo loads after the schema give
// every profile a user whose password, under the demo installation's key, is
// the one the README lists, in the state the README says.
#include "core/uFunString.h"
#include "platform/settings/DeploymentSettings.h"
#include "support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// As scripts/demo.sh sends a demo file: comment lines out, the final ";" off.
QString ComandoDoArquivo(const QString &caminho) {
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly))
    return QString();
  QStringList linhas;
  for (const QString &l : QString::fromUtf8(f.readAll()).split(u'\n'))
    if (!l.startsWith(QStringLiteral("--")))
      linhas << l;
  return linhas.join(u'\n').trimmed().remove(QRegularExpression(QStringLiteral(";\\s*$")));
}

struct UsuarioDemo {
  const char *tabela;
  const char *chave;
  const char *identificador;
  const char *extra; // a further condition, or ""
  const char *senha;
  const char *estado;
  int diasDeValidade; // from the server's day
};

} // namespace

TEST(DemoUsuarios, SenhasDoReadmeDecifradasComAChaveDaDemonstracao) {
  TestDb db(true, QStringLiteral("2026-12-14 10:00:00"));
  const QDir demo(sourcePath(QStringLiteral("appserver/demo")));
  for (const QString &nome : demo.entryList({QStringLiteral("96*.sql"), QStringLiteral("97*.sql")}, QDir::Files, QDir::Name))
    ASSERT_NO_THROW(db.engine().execute(ComandoDoArquivo(demo.filePath(nome)))) << nome.toStdString();

  DeploymentSettings implantacao;
  QString erro;
  ASSERT_TRUE(implantacao.load(sourcePath(QStringLiteral("config/demo/deployment.ini")), &erro)) << erro.toStdString();
  const QString chaveAnterior = ChaveCriptografia();
  DefineChaveCriptografia(implantacao.cipherKey());

  const UsuarioDemo usuarios[] = {
      {"TBEMPRESA_INTERVENTORA", "CD_IE", "1002003004154", "", "Assistec2025", "N", 365},
      {"TBEMPRESA_INTERVENTORA", "CD_IE", "1002003004235", "", "rta537KMW", "S", 365},
      {"TBTECNICO_INTERVENTOR", "CD_CPF", "12345678909", "CD_TCR_INTERVENTORA='000018'", "Tecnico2025", "N", 365},
      {"TBTECNICO_INTERVENTOR", "CD_CPF", "12345678909", "CD_TCR_INTERVENTORA='000026'", "Tecnico2025", "N", 365},
      {"TBTECNICO_INTERVENTOR", "CD_CPF", "98765432100", "", "Anapaula25", "N", 15},
      {"TBTECNICO_INTERVENTOR", "CD_CPF", "11122233396", "", "Roberto2024", "N", -10},
      {"TBVOK_USUARIOS_QAL", "CD_NIRT", "12345674", "", "Kovan2025", "N", -30},
      {"TBVOK_USUARIOS_QAL", "CD_NIRT", "76543214", "", "Lucia2025", "N", 200},
      {"TBVOK_USUARIOS_QAL", "CD_NIRT", "13579131", "", "Antonio2025", "N", 200},
      {"TBVOK_FABRICANTE", "CD_CNPJ", "12345678000195", "", "Fiscaltec25", "N", 300},
      {"TBVOK_FABRICANTE", "CD_CNPJ", "23456789000195", "", "Printax2025", "N", 300},
      {"TBEMPRESA_DESENVOLVEDORA", "CD_CNPJ", "23456789000195", "", "Printax2025", "N", 300},
      {"TBVOK_FABRICANTE_LACRE", "CD_CNPJ", "34567890000130", "", "Lacres2025", "N", 300},
      {"TBEMPRESA_DESENVOLVEDORA", "CD_CNPJ", "56789012000100", "", "Softcaixa25", "N", 300},
  };
  for (const UsuarioDemo &u : usuarios) {
    QString sql = QStringLiteral("SELECT SN_ACESSO, FL_ACESSO_INICIAL, TRUNC(DT_ACESSO_VALIDADE) - TRUNC(SYSDATE) AS DIAS "
                                 "FROM VAZORO.%1 WHERE %2='%3'")
                      .arg(QString::fromLatin1(u.tabela), QString::fromLatin1(u.chave), QString::fromLatin1(u.identificador));
    if (*u.extra)
      sql += QStringLiteral(" AND ") + QString::fromLatin1(u.extra);
    const DataPacket p = db.engine().query(sql);
    ASSERT_EQ(p.rows.size(), 1) << u.identificador;
    EXPECT_EQ(CriptografaTexto(QStringLiteral("D"), p.rows[0][0].toString()), QString::fromLatin1(u.senha)) << u.identificador;
    EXPECT_EQ(p.rows[0][1].toString(), QString::fromLatin1(u.estado)) << u.identificador;
    EXPECT_EQ(p.rows[0][2].toInt(), u.diasDeValidade) << u.identificador;
  }
  // The technician whose only link ended keeps no password.
  const DataPacket carla = db.engine().query(
      QStringLiteral("SELECT FL_ACESSO_INICIAL, DT_FIM FROM VAZORO.TBTECNICO_INTERVENTOR WHERE CD_CPF='44455566619'"));
  ASSERT_EQ(carla.rows.size(), 1);
  EXPECT_FALSE(carla.rows[0][1].isNull());
  DefineChaveCriptografia(chaveAnterior);
}
