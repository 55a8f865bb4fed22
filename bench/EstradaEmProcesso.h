#pragma once
// A fresh database of the schema in a temporary folder, filled by the bench,
// and the client's connection to it on the in-process road (every packet
// encoded and decoded as on the wire, no HTTP).
#include "engine/Engine.h"
#include "platform/remote/ServerConnection.h"
#include "platform/remote/inprocess/InProcessTransport.h"
#include "soap/AppService.h"

#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <memory>

struct EstradaEmProcesso {
  explicit EstradaEmProcesso(const std::function<void(Engine &)> &povoa = {}) {
    const QString banco = QDir(tmp.path()).filePath(QStringLiteral("bench.db"));
    Engine::createDatabase(banco, QStringLiteral(VOKE_SOURCE_DIR "/appserver/schema"));
    engine.open(banco);
    if (povoa)
      povoa(engine);
    conn.setURL(QStringLiteral("inprocess://bench"));
  }
  QTemporaryDir tmp;
  Engine engine;
  AppService servico{&engine}; // keeps the pointer only: the database opens above
  ServerConnection conn{std::make_unique<InProcessTransport>(&servico, true)};
};
