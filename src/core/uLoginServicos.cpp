#include "core/uLoginServicos.h"

#include "platform/net/ConnectionState.h"
#include "platform/net/HttpClient.h"
#include "platform/settings/DeploymentSettings.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProgressBar>

namespace {
const DeploymentSettings &cfg() { return DeploymentSettings::instance(); }
} // namespace

namespace Implantacao {
QString EmailSuporte() { return cfg().supportMailbox(); }
QStringList UsuariosPrivilegiados() { return cfg().designatedIdentifiers(); }
QString ChaveCriptografia() { return cfg().cipherKey(); }
QString UrlDoAmbiente(int item, const QString &dominioUsuario) {
  return cfg().endpointUrl(Ambiente(item), dominioUsuario).toString();
}
QString EnderecoWeb() { return cfg().webBaseUrl().toString(); }
QString NomeInstalador() { return cfg().installerName(); }
QString Sha256Instalador() { return cfg().installerSha256(); }

bool ConfereSha256(const QString &arquivo, const QString &esperado) {
  if (esperado.trimmed().isEmpty())
    return false;
  QFile f(arquivo);
  if (!f.open(QIODevice::ReadOnly))
    return false;
  QCryptographicHash h(QCryptographicHash::Sha256);
  if (!h.addData(&f))
    return false;
  return QString::fromLatin1(h.result().toHex()).compare(esperado.trimmed(), Qt::CaseInsensitive) == 0;
}
} // namespace Implantacao

namespace Internet {
namespace {
// The request the web site has always been asked with.
void Cabecalhos(HttpClient &http) {
  http.setHeader("Accept", "text/html, */*");
  http.setHeader("User-Agent", "Mozilla/3.0 (compatible; IndyLibrary)");
  http.setHeader("Content-Type", "application/x-www-form-urlencoded");
}
} // namespace

bool Conectado() { return ConnectionState::instance().isConnected(); }

bool BaixaParaMemoria(const QString &url, QByteArray *conteudo, QString *erro) {
  HttpClient http;
  Cabecalhos(http);
  const HttpResult r = http.get(QUrl(url));
  *conteudo = r.ok ? r.body : QByteArray();
  if (!r.ok && erro)
    *erro = r.error;
  return r.ok;
}

bool BaixaParaArquivo(const QString &url, const QString &destino, QProgressBar *progresso, QString *erro) {
  HttpClient http;
  Cabecalhos(http);
  if (progresso)
    http.setProgress([progresso](qint64 recebido, qint64 total) {
      progresso->setVisible(true);
      progresso->setMaximum(total > 0 ? int(total / 1024) : 0);
      progresso->setValue(int(recebido / 1024));
    });
  const HttpResult r = http.download(QUrl(url), destino);
  if (!r.ok && erro)
    *erro = r.error;
  return r.ok;
}
} // namespace Internet
