#pragma once
// What a form test stands on: the demo installation's settings, a fresh
// database whose statements are recorded, the data module on it and a staff
// user. Header only: the test programs that use it link the core.
#include "core/uDataModulo.h"
#include "core/uLoginState.h"
#include "platform/settings/DeploymentSettings.h"
#include "support/RecordingTransport.h"
#include "support/TestDb.h"

#include <memory>

#include <gtest/gtest.h>

class AmbienteDeFormulario : public ::testing::Test {
 protected:
  void SetUp() override {
    QString erro;
    ASSERT_TRUE(cfg.load(sourcePath(QStringLiteral("config/demo/deployment.ini")), &erro)) << erro.toStdString();
    DeploymentSettings::setInstance(&cfg);
    conn = RecordingConnection(db, rec);
    modulo = std::make_unique<Tdm>(conn.get());
    dm = modulo.get();
    UsuarioLogado = TUsuarioLogado();
    UsuarioLogado.CodigoPerfil = 2;
  }
  void TearDown() override {
    dm = nullptr;
    DeploymentSettings::setInstance(nullptr);
    UsuarioLogado = TUsuarioLogado();
  }

  DeploymentSettings cfg;
  TestDb db;
  RecordingTransport *rec = nullptr;
  std::unique_ptr<ServerConnection> conn;
  std::unique_ptr<Tdm> modulo;
};
