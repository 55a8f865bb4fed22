#include "soap/SoapServer.h"

#include "soap/ConditionalGet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QThread>
#include <map>
#include <mutex>
#include <vector>

namespace {
// Parsing and translating recurse with the statement's nesting, which the
// parser bounds well below this.
constexpr uint kWorkerStack = 8 * 1024 * 1024;

const QByteArray kXml = QByteArrayLiteral("text/xml; charset=utf-8");

HttpResponse fault(int status, const QString &text) {
  return HttpResponse{status, kXml, encodeFault(text, QStringLiteral("SOAP-ENV:Client")), {}};
}
} // namespace

// A large answer sent while the engine still reads it: the opening goes out
// with the first batch, each batch is written on the pool, and the pieces
// leave in order as soon as they and all before them are written. A query
// that fails after the first batch can only break the connection: its
// status line has gone out already.
class AnswerStream : public std::enable_shared_from_this<AnswerStream> {
 public:
  AnswerStream(HttpServer::Respond respond, QThreadPool *pool) : respond_(std::move(respond)), pool_(pool) {}

  bool started() const { return next_ > 0; }

  // The worker's thread, for each batch.
  void add(RowSet &&batch) {
    if (next_ == 0)
      ready(next_++, encodeAnswerOpening(batch), false);
    auto rows = std::make_shared<RowSet>(std::move(batch));
    pool_->start([self = shared_from_this(), rows, seq = next_++] {
      QByteArray out;
      appendAnswerRows(out, *rows, 0, rows->rowCount());
      rows->cells = {}; // the memory goes back before the piece waits its turn
      rows->bytes = {};
      self->ready(seq, std::move(out), false);
    });
  }

  // The worker's thread, once the engine is done: the rows after the last
  // batch and the closing, or a broken connection when the query failed.
  void finish(const SoapResponse &resp, qint64 totalRows) {
    if (resp.fault) {
      std::lock_guard g(lock_);
      broken_ = true;
      respond_(HttpResponse{0, {}, {}, {}, {}, true, true, true});
      return;
    }
    QByteArray out;
    appendAnswerRows(out, resp.answer, 0, resp.answer.rowCount());
    out.append(encodeAnswerClosing(totalRows));
    ready(next_++, std::move(out), true);
  }

 private:
  void ready(qint64 seq, QByteArray bytes, bool last) {
    std::lock_guard g(lock_);
    if (broken_)
      return;
    waiting_.emplace(seq, Piece{std::move(bytes), last});
    for (auto it = waiting_.find(sent_); it != waiting_.end(); it = waiting_.find(sent_)) {
      HttpResponse r{200, QByteArrayLiteral("text/xml; charset=utf-8"), std::move(it->second.bytes), {}};
      r.chunked = true;
      r.last = it->second.last;
      waiting_.erase(it);
      ++sent_;
      respond_(std::move(r)); // under the lock: the pieces are posted in order
    }
  }

  struct Piece {
    QByteArray bytes;
    bool last;
  };
  HttpServer::Respond respond_;
  QThreadPool *pool_;
  qint64 next_ = 0; // the worker's own
  std::mutex lock_;
  std::map<qint64, Piece> waiting_;
  qint64 sent_ = 0;
  bool broken_ = false;
};

// A thread that runs posted jobs in order.
class SoapServer::Worker {
 public:
  explicit Worker(const QString &name) {
    thread_.setObjectName(name);
    thread_.setStackSize(kWorkerStack);
    context_.moveToThread(&thread_);
    thread_.start();
  }
  ~Worker() {
    thread_.quit();
    thread_.wait();
  }
  void post(std::function<void()> job) { QMetaObject::invokeMethod(&context_, std::move(job), Qt::QueuedConnection); }

 private:
  QThread thread_;
  QObject context_;
};

// A connection with its service. The service's log line is kept by the
// thread that made it and sent to the server's thread with the answer.
struct SoapServer::Side {
  Engine engine;
  std::unique_ptr<AppService> service;
  QString lastLine; // touched only by the thread using the connection
};

// One database: the writing connection with its worker, and reading
// connections opened as threads of the database pool first need them (one
// per thread at most: a thread holds one while it answers).
struct SoapServer::Lane {
  Side write;
  std::unique_ptr<Worker> writer;
  QString file;
  EngineClock clock;
  QString label;

  std::mutex lock;
  std::vector<std::unique_ptr<Side>> readers; // every one opened
  std::vector<Side *> idle;

  void setUp(Side *side) {
    side->engine.open(file);
    side->engine.setClock(clock);
    side->service = std::make_unique<AppService>(&side->engine);
    side->service->label = label;
    side->service->log = [side](const QString &line) { side->lastLine = line; };
  }
  Side *takeReader() {
    {
      std::lock_guard g(lock);
      if (!idle.empty()) {
        Side *s = idle.back();
        idle.pop_back();
        return s;
      }
    }
    auto side = std::make_unique<Side>();
    setUp(side.get());
    std::lock_guard g(lock);
    readers.push_back(std::move(side));
    // A schema change may have come while it opened: it reads the schema anew.
    readers.back()->engine.schemaChanged();
    return readers.back().get();
  }
  void giveBack(Side *s) {
    std::lock_guard g(lock);
    idle.push_back(s);
  }
  // The writer changed the schema: every reader drops what it knew of it.
  void schemaChanged() {
    std::lock_guard g(lock);
    for (const auto &r : readers)
      r->engine.schemaChanged();
  }
};

QString SoapServer::databaseFileName(Ambiente a) {
  switch (a) {
  case Ambiente::Producao:
    return QStringLiteral("producao.db");
  case Ambiente::Treinamento:
    return QStringLiteral("treinamento.db");
  case Ambiente::Desenvolvimento:
    return QStringLiteral("desenvolvimento.db");
  }
  return QString();
}

bool SoapServer::onlyReads(const QString &sql) {
  qsizetype i = 0;
  const qsizetype n = sql.size();
  for (;;) { // blanks and comments before the first word
    while (i < n && sql[i].isSpace())
      ++i;
    if (sql.mid(i, 2) == u"--") {
      const qsizetype eol = sql.indexOf(u'\n', i);
      i = eol < 0 ? n : eol + 1;
    } else if (sql.mid(i, 2) == u"/*") {
      const qsizetype close = sql.indexOf(QStringLiteral("*/"), i + 2);
      i = close < 0 ? n : close + 2;
    } else {
      break;
    }
  }
  if (i < n && sql[i] == u'(')
    return true;
  for (const QLatin1String word : {QLatin1String("SELECT"), QLatin1String("WITH")}) {
    if (QStringView(sql).mid(i, word.size()).compare(word, Qt::CaseInsensitive) != 0)
      continue;
    const qsizetype after = i + word.size();
    if (after >= n ||
        !(sql[after].isLetterOrNumber() || sql[after] == u'_' || sql[after] == u'$' || sql[after] == u'#'))
      return true;
  }
  return false;
}

SoapServer::SoapServer(const SoapServerConfig &cfg)
    : cfg_(cfg),
      http_(HttpLimits{cfg.maxBodyBytes, cfg.headerTimeoutMs, cfg.idleTimeoutMs, cfg.maxConnectionsPerPeer}) {
  pool_.setMaxThreadCount(qBound(2, QThread::idealThreadCount(), 4));
  pool_.setStackSize(kWorkerStack);
  dbPool_.setMaxThreadCount(qMax(2, QThread::idealThreadCount()));
  dbPool_.setStackSize(kWorkerStack);
  for (int i = 0; i < 3; ++i) {
    const auto a = Ambiente(i);
    auto lane = std::make_unique<Lane>();
    if (!EngineClock::parse(cfg_.clock[i], &lane->clock))
      throw std::runtime_error("invalid clock setting: " + cfg_.clock[i].toStdString());
    lane->label = databaseFileName(a).section(u'.', 0, 0);
    lane->file = QDir(cfg_.dataDir).filePath(databaseFileName(a));
    lane->setUp(&lane->write); // the writer first: it sets the file up
    lane->writer = std::make_unique<Worker>(lane->label + QStringLiteral("-escrita"));
    lane->giveBack(lane->takeReader()); // a file that cannot be read fails here, not at the first query
    Lane *l = lane.get();
    lane->write.engine.onSchemaChange = [l] { l->schemaChanged(); };
    lanes_[i] = std::move(lane);
  }

  http_.log = [this](const QString &line) {
    if (log)
      log(logSafe(line, kMaxLogDetail));
  };
  http_.errorResponse = [](int status) {
    switch (status) {
    case 413:
      return fault(413, QStringLiteral("Requisição excede o tamanho máximo"));
    case 408:
      return fault(408, QStringLiteral("Tempo esgotado esperando a requisição"));
    default:
      return fault(status, QStringLiteral("Requisição HTTP inválida"));
    }
  };
  const QByteArray files = filesFolderPath().toUtf8();
  http_.handler = [this, files](const HttpRequest &req, HttpServer::Respond respond) {
    for (int i = 0; i < 3; ++i)
      if (req.path == endpointPath(Ambiente(i)).toUtf8()) {
        if (req.method != "POST")
          return respond(HttpResponse{405, {}, {}, {}});
        return soap(Ambiente(i), req, std::move(respond));
      }
    if (req.path.startsWith(files)) {
      if (req.method != "GET" && req.method != "HEAD")
        return respond(HttpResponse{405, {}, {}, {}});
      return file(req.path.mid(files.size()), req, std::move(respond));
    }
    respond(HttpResponse{404, {}, {}, {}});
  };
}

SoapServer::~SoapServer() {
  // Workers first: nothing may answer into a server being taken down.
  http_.close();
  dbPool_.waitForDone();
  for (auto &lane : lanes_)
    if (lane)
      lane->writer.reset();
  pool_.waitForDone();
}

quint16 SoapServer::listen(const QHostAddress &address, quint16 port) {
  return http_.listen(address, port) ? http_.serverPort() : 0;
}

Engine *SoapServer::engine(Ambiente a) { return &lanes_[int(a)]->write.engine; }

void SoapServer::logLater(const QString &line) {
  QMetaObject::invokeMethod(
      &http_,
      [this, line] {
        if (log)
          log(line);
      },
      Qt::QueuedConnection);
}

void SoapServer::soap(Ambiente a, const HttpRequest &httpReq, HttpServer::Respond respond) {
  Lane *lane = lanes_[int(a)].get();
  const QByteArray body = httpReq.body;
  dbPool_.start([this, lane, body, respond = std::move(respond)]() mutable {
    auto req = std::make_shared<SoapRequest>();
    QString error;
    if (!decodeRequest(body, req.get(), &error)) {
      logLater(logSafe(lane->label + QStringLiteral(" bad request: ") + error, kMaxLogDetail));
      respond(fault(500, error));
      return;
    }
    if (req->operation == SoapOperation::GetRecords && onlyReads(req->commandText)) {
      // Answered here: no other thread's turn to wait for.
      Side *side = lane->takeReader();
      answer(side, *req, respond);
      lane->giveBack(side);
      return;
    }
    lane->writer->post([this, lane, req, respond = std::move(respond)] { answer(&lane->write, *req, respond); });
  });
}

void SoapServer::answer(Side *side, const SoapRequest &req, const HttpServer::Respond &respond) {
  side->lastLine.clear();
  if (req.operation == SoapOperation::GetRecords && cfg_.streamCells > 0) {
    auto stream = std::make_shared<AnswerStream>(respond, &pool_);
    qint64 batched = 0;
    SoapResponse resp = side->service->call(req, cfg_.streamCells, [&](RowSet &&b) {
      batched += b.rowCount();
      stream->add(std::move(b));
    });
    if (stream->started()) {
      stream->finish(resp, batched + resp.answer.rowCount());
      if (!side->lastLine.isEmpty())
        logLater(side->lastLine);
      return;
    }
    respondWhole(req.operation, resp, side->lastLine, respond);
    return;
  }
  const SoapResponse resp = side->service->call(req);
  respondWhole(req.operation, resp, side->lastLine, respond);
}

void SoapServer::respondWhole(SoapOperation op, const SoapResponse &resp, const QString &logLine,
                              const HttpServer::Respond &respond) {
  QList<QByteArray> parts = encodeResponseParts(op, resp);
  HttpResponse out{resp.fault ? 500 : 200, kXml, parts.takeFirst(), {}, std::move(parts)};
  if (!logLine.isEmpty())
    logLater(logLine);
  respond(std::move(out));
}

void SoapServer::file(const QByteArray &rawName, const HttpRequest &req, HttpServer::Respond respond) {
  const QString dir = cfg_.filesDir;
  const bool head = req.method == "HEAD";
  const QByteArray ifNoneMatch = req.header("If-None-Match"), ifModifiedSince = req.header("If-Modified-Since");
  pool_.start([this, rawName, dir, head, ifNoneMatch, ifModifiedSince, respond = std::move(respond)] {
    const QString name = QString::fromUtf8(QByteArray::fromPercentEncoding(rawName));
    // One plain name: no separators, no leading dot, no control character
    // (a %00 would cut the name short for the file system but not for the
    // type guessed from its extension).
    bool plain = !name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\') && !name.startsWith(u'.');
    for (const QChar c : name)
      plain = plain && c.unicode() >= 0x20 && c.unicode() != 0x7f;
    const QString shown = logSafe(name, 120);
    if (!plain) {
      logLater(QStringLiteral("files GET refused name ") + shown);
      respond(HttpResponse{404, {}, {}, {}});
      return;
    }
    // Whatever links lead through, the file itself must lie inside the folder.
    const QString root = QFileInfo(dir).canonicalFilePath();
    const QFileInfo info(QDir(dir).filePath(name));
    const QString real = info.canonicalFilePath();
    QFile f(real);
    if (root.isEmpty() || real.isEmpty() || !real.startsWith(root + u'/') || !QFileInfo(real).isFile() ||
        !f.open(QIODevice::ReadOnly)) {
      logLater(QStringLiteral("files GET %1 404").arg(shown));
      respond(HttpResponse{404, {}, {}, {}});
      return;
    }
    const QString method = head ? QStringLiteral("HEAD") : QStringLiteral("GET");
    // A client holding the current file gets no body again.
    const FileValidators v = fileValidators(QFileInfo(f));
    const QList<QPair<QByteArray, QByteArray>> validators = {{"ETag", v.etag}, {"Last-Modified", v.lastModified}};
    if (notModified(ifNoneMatch, ifModifiedSince, v)) {
      logLater(QStringLiteral("files %1 %2 304").arg(method, shown));
      respond(HttpResponse{304, {}, {}, validators});
      return;
    }
    const QByteArray bytes = f.readAll();
    logLater(QStringLiteral("files %1 %2 200 %3 bytes").arg(method, shown).arg(bytes.size()));
    const QByteArray mime = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension).name().toUtf8();
    respond(HttpResponse{200, mime, bytes, validators});
  });
}
