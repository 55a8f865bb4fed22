#pragma once
// What the login window asks of the installation (deployment settings) and
// of the network (connection state, downloads from the web files folder), in
// the words the window uses.
#include <QByteArray>
#include <QString>
#include <QStringList>

class QProgressBar;

namespace Implantacao {
QString EmailSuporte();
QStringList UsuariosPrivilegiados();
QString ChaveCriptografia();
// Endpoint of an environment item for the Windows domain of this user.
QString UrlDoAmbiente(int item, const QString &dominioUsuario);
// scheme://host[:port] of the web site; the files folder path follows it.
QString EnderecoWeb();
QString NomeInstalador();
QString Sha256Instalador();
// True when the file's SHA-256 equals the expected hexadecimal digest.
bool ConfereSha256(const QString &arquivo, const QString &esperado);
} // namespace Implantacao

namespace Internet {
// The connection state; a state that cannot be determined counts as connected.
bool Conectado();
// GET with the program's request headers. False with the reason in `erro`.
bool BaixaParaMemoria(const QString &url, QByteArray *conteudo, QString *erro);
// GET into `destino` through a temporary file renamed only on a 2xx answer:
// a failed download leaves no file and an old one untouched.
bool BaixaParaArquivo(const QString &url, const QString &destino, QProgressBar *progresso, QString *erro);
} // namespace Internet
