// The program's version and the services of the operating system.
#include "uFunString.h"

#include <QCoreApplication>
#include <QPrinterInfo>
#include <QStringList>

#include <cerrno>
#include <malloc.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>

QString VersaoFormatada(int maior, int menor, int release, int build) {
  // Characters 3 and 4 of p + 100: the units digit for parts below 900. The
  // server's active-version text has the same one-digit form.
  QStringList partes;
  for (int p : {maior, menor, release, build})
    partes << QString::number(p + 100).mid(2, 2);
  return partes.join(QLatin1Char('.'));
}

namespace {
QString versaoDefinida;
}

void DefineVersaoDoExecutavel(const QString &versao) { versaoDefinida = versao; }

QString VersaoDoExecutavel() {
  if (!versaoDefinida.isEmpty())
    return versaoDefinida;
  const QStringList partes = QStringLiteral(VOKE_VERSION).split(QLatin1Char('.'));
  int v[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4 && i < partes.size(); ++i)
    v[i] = partes.at(i).toInt();
  return VersaoFormatada(v[0], v[1], v[2], v[3]);
}

QString NomeDoUsuarioWindows() {
  long tamanho = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size_t(tamanho > 0 ? tamanho : 16384));
  passwd pw{};
  passwd *achado = nullptr;
  const int rc = getpwuid_r(geteuid(), &pw, buffer.data(), buffer.size(), &achado);
  if (achado == nullptr)
    return QString::number(rc != 0 ? rc : ENOENT);
  return QString::fromLocal8Bit(pw.pw_name).left(20);
}

QString RetornaDominioUsuario() {
  // A 30-character buffer holds 29 characters and the terminator.
  return qEnvironmentVariable("USERDOMAIN").left(29);
}

QString NomeDaImpressoraPadrao() { return QPrinterInfo::defaultPrinterName(); }

void LiberaMemoriaDoProcesso() {
  malloc_trim(0);
  QCoreApplication::processEvents();
}
