#include "core/uLoginServicos.h"

#include "platform/settings/DeploymentSettings.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProgressBar>
#include <QSaveFile>
#include <QTimer>
#include <functional>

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
QNetworkRequest Requisicao(const QString &url) {
  QNetworkRequest r{QUrl(url)};
  r.setRawHeader("Accept", "text/html, */*");
  r.setRawHeader("User-Agent", "Mozilla/3.0 (compatible; IndyLibrary)");
  r.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
  r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  r.setTransferTimeout(60000);
  return r;
}

// One GET, waited for; the body goes to `sink` as it arrives.
bool Obtem(const QString &url, const std::function<bool(const QByteArray &)> &sink, QProgressBar *progresso,
           QString *erro) {
  QNetworkAccessManager nam;
  QNetworkReply *reply = nam.get(Requisicao(url));
  bool escritaOk = true;
  QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
    if (escritaOk && !sink(reply->readAll()))
      escritaOk = false;
  });
  if (progresso)
    QObject::connect(reply, &QNetworkReply::downloadProgress, progresso, [progresso](qint64 r, qint64 t) {
      progresso->setVisible(true);
      progresso->setMaximum(t > 0 ? int(t / 1024) : 0);
      progresso->setValue(int(r / 1024));
    });
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  if (!reply->isFinished())
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  if (escritaOk)
    escritaOk = sink(reply->readAll());
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  bool ok = reply->error() == QNetworkReply::NoError && status >= 200 && status < 300 && escritaOk;
  if (!ok && erro) {
    if (status)
      *erro = QStringLiteral("HTTP/1.1 %1 %2")
                  .arg(status)
                  .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    else if (!escritaOk)
      *erro = QStringLiteral("Falha ao gravar o arquivo");
    else
      *erro = reply->errorString();
  }
  reply->deleteLater();
  return ok;
}
} // namespace

bool Conectado() { return true; }

bool BaixaParaMemoria(const QString &url, QByteArray *conteudo, QString *erro) {
  conteudo->clear();
  return Obtem(
      url,
      [conteudo](const QByteArray &b) {
        conteudo->append(b);
        return true;
      },
      nullptr, erro);
}

bool BaixaParaArquivo(const QString &url, const QString &destino, QProgressBar *progresso, QString *erro) {
  QSaveFile arquivo(destino);
  if (!arquivo.open(QIODevice::WriteOnly)) {
    if (erro)
      *erro = arquivo.errorString();
    return false;
  }
  const bool ok = Obtem(
      url, [&arquivo](const QByteArray &b) { return b.isEmpty() || arquivo.write(b) == b.size(); }, progresso, erro);
  if (!ok) {
    arquivo.cancelWriting();
    return false;
  }
  if (!arquivo.commit()) {
    if (erro)
      *erro = arquivo.errorString();
    return false;
  }
  return true;
}
} // namespace Internet
