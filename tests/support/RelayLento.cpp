#include "support/RelayLento.h"

#include <QHash>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <utility>

namespace {
// One client connection and its own connection to upstream.
struct Par : QObject {
  QPointer<QTcpSocket> cliente, servidor;
  QByteArray aEnviar; // the client's bytes before upstream is connected
  QByteArray retida;  // upstream's answer bytes not passed on yet
  QTimer prazo;
  void solta() {
    prazo.stop();
    if (cliente && !retida.isEmpty())
      cliente->write(std::exchange(retida, QByteArray()));
  }
};
} // namespace

struct RelayLento::Worker : QObject {
  QThread thread;
  QTcpServer *server = nullptr;
  QUrl upstream;
  int holdMs = 0;
  std::atomic<int> accepted{0};
  QList<QPointer<Par>> pares;

  void start() {
    server = new QTcpServer(this);
    server->listen(QHostAddress::LocalHost, 0);
    QObject::connect(server, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket *c = server->nextPendingConnection())
        aceita(c);
    });
  }
  void soltaTodas() {
    for (const QPointer<Par> &p : std::as_const(pares))
      if (p)
        p->solta();
  }
  void aceita(QTcpSocket *c) {
    ++accepted;
    auto *par = new Par;
    par->setParent(this);
    pares.append(par);
    par->cliente = c;
    c->setParent(par);
    par->servidor = new QTcpSocket(par);
    par->prazo.setSingleShot(true);
    QObject::connect(&par->prazo, &QTimer::timeout, par, [par] { par->solta(); });
    QObject::connect(c, &QTcpSocket::readyRead, par, [this, par] {
      const QByteArray bytes = par->cliente->readAll();
      // A request arriving lets the answers held before it through.
      soltaTodas();
      if (par->servidor->state() == QAbstractSocket::ConnectedState)
        par->servidor->write(bytes);
      else
        par->aEnviar += bytes;
    });
    QObject::connect(par->servidor, &QTcpSocket::connected, par,
                     [par] { par->servidor->write(std::exchange(par->aEnviar, QByteArray())); });
    QObject::connect(par->servidor, &QTcpSocket::readyRead, par, [this, par] {
      if (par->retida.isEmpty())
        par->prazo.start(holdMs);
      par->retida += par->servidor->readAll();
    });
    auto fim = [par] {
      par->solta();
      if (par->cliente)
        par->cliente->disconnectFromHost();
      if (par->servidor)
        par->servidor->disconnectFromHost();
      par->deleteLater();
    };
    QObject::connect(c, &QTcpSocket::disconnected, par, fim);
    QObject::connect(par->servidor, &QTcpSocket::disconnected, par, fim);
    par->servidor->connectToHost(upstream.host(), quint16(upstream.port(80)));
  }
};

RelayLento::RelayLento(const QString &upstreamUrl, int holdMs) : worker_(std::make_unique<Worker>()) {
  worker_->upstream = QUrl(upstreamUrl);
  worker_->holdMs = holdMs;
  worker_->moveToThread(&worker_->thread);
  worker_->thread.start();
  quint16 port = 0;
  QMetaObject::invokeMethod(
      worker_.get(),
      [this, &port] {
        worker_->start();
        port = worker_->server->serverPort();
      },
      Qt::BlockingQueuedConnection);
  QUrl u(upstreamUrl);
  u.setPort(port);
  url_ = u.toString();
}

RelayLento::~RelayLento() {
  // Its sockets end in its own thread.
  QMetaObject::invokeMethod(
      worker_.get(),
      [this] {
        delete worker_->server;
        for (const QPointer<Par> &p : std::as_const(worker_->pares))
          delete p.data();
      },
      Qt::BlockingQueuedConnection);
  worker_->thread.quit();
  worker_->thread.wait();
}

QString RelayLento::url() const { return url_; }
int RelayLento::connections() const { return worker_->accepted; }
