#pragma once
// The application server's three SOAP endpoints (one database each) and the
// web site's files folder. The client picks the endpoint by environment.
#include <QString>

enum class Ambiente { Producao = 0, Treinamento = 1, Desenvolvimento = 2 };

inline QString endpointPath(Ambiente a) {
  switch (a) {
  case Ambiente::Producao:
    return QStringLiteral("/dud_edidovar/VOR_UZ_Eredaziv_IR.dll/soap/IAppServer");
  case Ambiente::Treinamento:
    return QStringLiteral("/daz_ureravudoroveri/DAZ_ED_Uvuridiruzi.dll/soap/IAppServer");
  case Ambiente::Desenvolvimento:
    return QStringLiteral("/daz_ureravudoroveri/VEZ_ER_Iruzuzoveduveze_DU.dll/soap/IAppServer");
  }
  return QString();
}

inline QString filesFolderPath() { return QStringLiteral("/empresas/sistemas/ecf/files/"); }

// The providers of the server; each runs any SQL text it is given.
inline bool isKnownProvider(const QString &name) {
  return name == QLatin1String("dspConsulta") || name == QLatin1String("dspConsulta1") ||
         name == QLatin1String("dspConsulta2") || name == QLatin1String("dspConsulta3") ||
         name == QLatin1String("dspArqMF");
}
