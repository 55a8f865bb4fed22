#pragma once
// The client side of a bench that drives forms: the data module over the
// bench's connection, with a fresh logged user of the given profile.
#include "core/uDataModulo.h"
#include "core/uLoginState.h"
#include "platform/remote/HttpTransport.h"
#include "platform/remote/ServerConnection.h"

#include <memory>

struct BenchSession {
  Tdm modulo;
  BenchSession(ServerConnection *conn, int perfil) : modulo(conn) {
    dm = &modulo;
    UsuarioLogado = TUsuarioLogado();
    UsuarioLogado.CodigoPerfil = perfil;
  }
  ~BenchSession() {
    if (dm == &modulo)
      dm = nullptr;
  }
};

// The same over a keep-alive HTTP connection to a server of its own process.
struct BenchClient {
  ServerConnection conn{std::make_unique<HttpTransport>()};
  BenchSession sessao;
  BenchClient(const QString &url, int perfil) : sessao((conn.setURL(url), &conn), perfil) {}
  Tdm &modulo() { return sessao.modulo; }
};
