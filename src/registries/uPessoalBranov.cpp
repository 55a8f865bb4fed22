#include "registries/uPessoalBranov.h"

#include "core/SqlQuote.h"
#include "platform/dataset/ConsultaSql.h"
#include "platform/settings/DeploymentSettings.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <stdexcept>

namespace {
QAtomicInt gConexoes;
const QString kSecao = QStringLiteral("branov");

// The embedded engine keeps its lock files in a shared folder that may belong
// to another user: without a choice of the deployment, one of the program's own.
void DefinePastaDeTravas() {
  if (qEnvironmentVariableIsSet("FIREBIRD_LOCK"))
    return;
  const QString pasta = QDir::temp().filePath(QStringLiteral("voke-firebird"));
  QDir().mkpath(pasta);
  qputenv("FIREBIRD_LOCK", QFile::encodeName(pasta));
}
} // namespace

ConfiguracaoBranov ConfiguracaoBranov::DaImplantacao() {
  const DeploymentSettings &s = DeploymentSettings::instance();
  ConfiguracaoBranov c;
  c.host = s.value(kSecao, QStringLiteral("host")).trimmed();
  c.banco = s.value(kSecao, QStringLiteral("banco")).trimmed();
  c.usuario = s.value(kSecao, QStringLiteral("usuario")).trimmed();
  c.senha = s.value(kSecao, QStringLiteral("senha"));
  for (const QString &a : s.value(kSecao, QStringLiteral("carreiras")).split(u';'))
    c.carreiras << a.trimmed();
  return c;
}

QString SqlServidoresDesligados(const QStringList &carreiras) {
  static const int kCargos[] = {1, 11, 106, 26};
  QString codigo = QStringLiteral(" CASE car.id");
  QString sigla = QStringLiteral(" CASE car.id");
  for (int i = 0; i < 4; ++i) {
    codigo += QStringLiteral(" WHEN %1 THEN '%2'").arg(kCargos[i]).arg(i + 1);
    sigla += QStringLiteral(" WHEN %1 THEN ").arg(kCargos[i]) + QuotedStr(carreiras.value(i));
  }
  codigo += QStringLiteral(" END AS CD_CARREIRA,");
  sigla += QStringLiteral(" END AS DS_CARREIRA");
  return QStringLiteral("SELECT usu.id, usu.ds_logrede, '-' AS FL_USUARIO_VOK, usu.cd_nirt, usu.ds_nome, usu.ds_email,"
                        " sv.id_exercicio, dc.ID, des.dt_desligamento_inicio, des.dt_desligamento_fim,"
                        " un.id AS ID_UNIDADE, un.sg_srf, un.ds_srf, un.tp_unidadepai, un.cd_unidade,"
                        " un.cd_municipio, un.ds_municipio, un.ds_unidade_filha,") +
         codigo + sigla +
         QStringLiteral(" FROM tbusuarios usu"
                        " LEFT JOIN tbservidores sv ON sv.id_usuario = usu.id"
                        " AND sv.id = (SELECT MAX(s2.id) FROM tbservidores s2 WHERE s2.id_usuario = usu.id)"
                        " INNER JOIN tbcargos car ON car.id = usu.id_cargo"
                        " LEFT JOIN tbunidades un ON un.id = sv.id_exercicio"
                        " INNER JOIN tbdesligamentos des ON des.id_servidor = sv.id"
                        " INNER JOIN tbdesligamentos_codigos dc ON dc.id = des.id_desligamento"
                        " WHERE dc.id IN (2,3,4,13)");
}

ConexaoBranov::ConexaoBranov(const ConfiguracaoBranov &cfg) {
  if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QIBASE")))
    throw std::runtime_error("Driver do banco de dados de pessoal não instalado");
  if (cfg.banco.isEmpty())
    throw std::runtime_error("Banco de dados de pessoal não configurado");
  if (cfg.host.isEmpty())
    DefinePastaDeTravas();
  nome_ = QStringLiteral("branov-%1").arg(gConexoes.fetchAndAddRelaxed(1));
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), nome_);
  db.setHostName(cfg.host);
  db.setDatabaseName(cfg.banco);
  db.setUserName(cfg.usuario);
  db.setPassword(cfg.senha);
  db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
  if (!db.open()) {
    // The driver's text names host and path: it stays out of the message.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(nome_);
    nome_.clear();
    throw std::runtime_error("Não foi possível conectar ao banco de dados de pessoal");
  }
}

ConexaoBranov::~ConexaoBranov() {
  if (nome_.isEmpty())
    return;
  {
    QSqlDatabase db = QSqlDatabase::database(nome_, false);
    db.close();
  }
  QSqlDatabase::removeDatabase(nome_);
}

void ConexaoBranov::LeDesligados(ClientDataSet *ds, const QStringList &carreiras) {
  PreencheDaConsulta(ds, QSqlDatabase::database(nome_, false), SqlServidoresDesligados(carreiras));
}
