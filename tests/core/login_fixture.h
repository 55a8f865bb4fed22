#pragma once
// What the login tests share around the window under test: the application
// server's data folder, and undoing the data module, the login window, the
// settings file and the process-wide state every one of them sets. Hooks only
// some tests set (shell, clock, connection state) stay with those tests.
#include "core/uDataModulo.h"
#include "core/uLogin.h"
#include "core/uLoginState.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/ErrorHandler.h"
#include "soap/SoapServer.h"
#include "support/TestDb.h"

#include <QDir>

// A fresh database per environment, plus the "files" and "app" folders.
inline void criaPastaDoServidor(const QDir &d) {
  d.mkpath(QStringLiteral("files"));
  d.mkpath(QStringLiteral("app"));
  for (int i = 0; i < 3; ++i)
    Engine::createDatabase(d.filePath(SoapServer::databaseFileName(Ambiente(i))),
                           sourcePath(QStringLiteral("appserver/schema")));
}

inline void liberaJanelaDeLogin() {
  delete dm;
  dm = nullptr;
  delete fLogin;
  fLogin = nullptr;
  delete ConfigIni;
  ConfigIni = nullptr;
  PastaAplicativo.clear();
  setApplicationExceptionHandler({});
  DeploymentSettings::setInstance(nullptr);
  UsuarioLogado = TUsuarioLogado();
  DataHoraServidor = QDateTime();
}
