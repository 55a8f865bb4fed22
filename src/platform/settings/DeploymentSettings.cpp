#include "DeploymentSettings.h"

#include "IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {
DeploymentSettings *g_installed = nullptr;

QString sectionOf(Ambiente a) {
  switch (a) {
  case Ambiente::Producao:
    return QStringLiteral("producao");
  case Ambiente::Treinamento:
    return QStringLiteral("treinamento");
  case Ambiente::Desenvolvimento:
    return QStringLiteral("desenvolvimento");
  }
  return QString();
}

QString keyOf(const QString &section, const QString &key) { return (section + u'/' + key).toLower(); }
} // namespace

DeploymentSettings &DeploymentSettings::global() {
  static DeploymentSettings loaded;
  return loaded;
}

const DeploymentSettings &DeploymentSettings::instance() { return g_installed ? *g_installed : global(); }

void DeploymentSettings::setInstance(DeploymentSettings *s) { g_installed = s; }

QString DeploymentSettings::locate() {
  const QString env = qEnvironmentVariable("VOKE_DEPLOYMENT");
  if (!env.isEmpty())
    return QFileInfo::exists(env) ? env : QString();
  QStringList candidates;
  if (QCoreApplication::instance())
    candidates << QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("deployment.ini"));
  candidates << QStringLiteral("/etc/voke/deployment.ini");
  for (const QString &c : candidates)
    if (QFileInfo::exists(c))
      return c;
  return QString();
}

bool DeploymentSettings::load(const QString &fileName, QString *error) {
  auto fail = [&](const QString &why) {
    if (error)
      *error = why;
    return false;
  };
  if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
    return fail(QStringLiteral("Arquivo de configuração da instalação não encontrado: %1").arg(fileName));
  const IniFile ini(fileName);
  QHash<QString, QString> values;
  for (const QString &s : ini.ReadSections())
    for (const QString &k : ini.ReadSection(s))
      values.insert(keyOf(s, k), ini.ReadString(s, k));

  DeploymentSettings probe;
  probe.values_ = values;
  const QString key = probe.cipherKey();
  static const QRegularExpression printable(QStringLiteral("^[\\x20-\\x7E]{94}$"));
  if (!key.isEmpty() && !printable.match(key).hasMatch())
    return fail(QStringLiteral("A chave de cifra de %1 deve ter 94 caracteres ASCII imprimíveis.").arg(fileName));
  const QStringList portKeys{QStringLiteral("servidor/port"), QStringLiteral("producao/port"),
                             QStringLiteral("treinamento/port"), QStringLiteral("desenvolvimento/port"),
                             QStringLiteral("web/port")};
  for (const QString &k : portKeys) {
    if (!values.contains(k) || values.value(k).isEmpty())
      continue;
    bool ok = false;
    const int p = values.value(k).toInt(&ok);
    if (!ok || p < 1 || p > 65535)
      return fail(QStringLiteral("Porta inválida em %1: %2=%3").arg(fileName, k, values.value(k)));
  }
  fileName_ = fileName;
  values_ = values;
  loaded_ = true;
  return true;
}

QString DeploymentSettings::value(const QString &section, const QString &key, const QString &def) const {
  const auto it = values_.constFind(keyOf(section, key));
  return it == values_.constEnd() ? def : *it;
}

QStringList DeploymentSettings::list(const QString &text) {
  QStringList out;
  for (const QString &p : text.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts))
    if (!p.trimmed().isEmpty())
      out << p.trimmed();
  return out;
}

QString DeploymentSettings::serverValue(Ambiente a, const QString &key) const {
  const QString own = value(sectionOf(a), key);
  return own.isEmpty() ? value(QStringLiteral("servidor"), key) : own;
}

QString DeploymentSettings::serverScheme(Ambiente a) const {
  const QString s = serverValue(a, QStringLiteral("scheme"));
  return s.isEmpty() ? QStringLiteral("http") : s.toLower();
}

int DeploymentSettings::serverPort(Ambiente a) const {
  const int p = serverValue(a, QStringLiteral("port")).toInt();
  return p > 0 ? p : 80;
}

QString DeploymentSettings::serverHost(Ambiente a, bool internal) const {
  if (internal) {
    const QString h = serverValue(a, QStringLiteral("host_interno"));
    if (!h.isEmpty())
      return h;
  }
  return serverValue(a, QStringLiteral("host"));
}

QString DeploymentSettings::authorityDomain() const {
  return value(QStringLiteral("servidor"), QStringLiteral("dominio"));
}

bool DeploymentSettings::isAuthorityDomain(const QString &userDomain) const {
  const QString d = authorityDomain();
  return !d.isEmpty() && userDomain.trimmed().compare(d, Qt::CaseInsensitive) == 0;
}

QUrl DeploymentSettings::endpointUrl(Ambiente a, const QString &userDomain) const {
  QUrl u;
  u.setScheme(serverScheme(a));
  u.setHost(serverHost(a, isAuthorityDomain(userDomain)));
  u.setPort(serverPort(a));
  u.setPath(endpointPath(a));
  return u;
}

QUrl DeploymentSettings::webBaseUrl() const {
  QUrl u;
  const QString scheme = value(QStringLiteral("web"), QStringLiteral("scheme"));
  u.setScheme(scheme.isEmpty() ? QStringLiteral("http") : scheme.toLower());
  u.setHost(value(QStringLiteral("web"), QStringLiteral("host")));
  const int port = value(QStringLiteral("web"), QStringLiteral("port")).toInt();
  if (port > 0)
    u.setPort(port);
  return u;
}

QUrl DeploymentSettings::webFileUrl(const QString &fileName) const {
  QUrl u = webBaseUrl();
  u.setPath(filesFolderPath() + fileName);
  return u;
}

QString DeploymentSettings::homePage() const { return value(QStringLiteral("web"), QStringLiteral("pagina_inicial")); }

QString DeploymentSettings::intranetHost() const {
  return value(QStringLiteral("web"), QStringLiteral("host_intranet"));
}

QString DeploymentSettings::cipherKey() const {
  return value(QStringLiteral("seguranca"), QStringLiteral("chave_cifra"));
}

QStringList DeploymentSettings::designatedIdentifiers() const {
  return list(value(QStringLiteral("contas"), QStringLiteral("designados")));
}

bool DeploymentSettings::isDesignated(const QString &identifier) const {
  return !identifier.isEmpty() && designatedIdentifiers().contains(identifier);
}

QStringList DeploymentSettings::designatedWindowsUsers() const {
  return list(value(QStringLiteral("contas"), QStringLiteral("usuarios_windows")));
}

QString DeploymentSettings::supportMailbox() const { return value(QStringLiteral("suporte"), QStringLiteral("email")); }

QString DeploymentSettings::authorityText(const QString &key) const { return value(QStringLiteral("autoridade"), key); }

QString DeploymentSettings::blankFormDigest(const QString &imageName) const {
  return value(QStringLiteral("formularios"), imageName).toUpper();
}

QString DeploymentSettings::installerName() const {
  return value(QStringLiteral("instalador"), QStringLiteral("nome"));
}

QString DeploymentSettings::installerSha256() const {
  return value(QStringLiteral("instalador"), QStringLiteral("sha256")).toLower();
}
