#pragma once
// What the main-window tests share: the window on a fresh database, a web
// files folder of their own over loopback HTTP, settings in a temporary
// folder, and stand-ins for the forms of later subsystems.
#include "core/uControles.h"
#include "core/uDataModulo.h"
#include "core/uLogin.h"
#include "core/uLoginState.h"
#include "core/uPrincipal.h"
#include "core/uPrincipalFormularios.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/StatusLine.h"
#include "platform/ui/SystemServices.h"
#include "support/Modal.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

// A form of a later subsystem: records its showings instead of showing.
class FormularioFalso : public QDialog {
 public:
  explicit FormularioFalso(QWidget *dono = nullptr) : QDialog(dono) {}
  ~FormularioFalso() override { ++liberados; }
  int exec() override {
    ++exibicoes;
    ultimoDono = parentWidget();
    ultimoTamanho = size();
    if (aoExibir)
      aoExibir(*this);
    return resultado;
  }
  int resultado = QDialog::Accepted;
  std::function<void(FormularioFalso &)> aoExibir;
  static inline int exibicoes = 0;
  static inline int liberados = 0;
  static inline QWidget *ultimoDono = nullptr;
  static inline QSize ultimoTamanho;
};

// The web files folder: answers per file name, 404 for anything else. A
// file given a tag in `etags` carries it, with a fixed date, and gets "304
// Not Modified" when the request's If-None-Match names it.
class PastaWebFalsa {
 public:
  PastaWebFalsa() {
    server_.route(QStringLiteral("/empresas/sistemas/ecf/files/<arg>"), [this](const QString &nome,
                                                                               const QHttpServerRequest &req) {
      ++pedidos;
      condicionais << QString::fromLatin1(req.value("If-None-Match") + '|' + req.value("If-Modified-Since"));
      if (!arquivos.contains(nome))
        return QHttpServerResponse(QHttpServerResponder::StatusCode::NotFound);
      const QByteArray etag = etags.value(nome);
      const bool atual = !etag.isEmpty() && req.value("If-None-Match") == etag;
      QHttpServerResponse r =
          atual ? QHttpServerResponse(QHttpServerResponder::StatusCode::NotModified)
                : QHttpServerResponse(QByteArrayLiteral("application/octet-stream"), arquivos.value(nome));
      if (!etag.isEmpty()) {
        r.addHeader("ETag", etag);
        r.addHeader("Last-Modified", "Fri, 14 Mar 2025 10:15:00 GMT");
      }
      return r;
    });
    porta = server_.listen(QHostAddress::LocalHost, 0);
  }
  QHash<QString, QByteArray> arquivos;
  QHash<QString, QByteArray> etags;
  QStringList condicionais; // per request: If-None-Match|If-Modified-Since
  int pedidos = 0;
  quint16 porta = 0;

 private:
  QHttpServer server_;
};

// Texts of the message boxes and questions only (not of input boxes).
inline QStringList Mensagens(const ScriptedDialogs &d) {
  QStringList r;
  for (const auto &s : d.shown())
    if (s.kind == ScriptedDialogs::Kind::Message)
      r << s.text;
  return r;
}

// The revenue table with `n` roots as the web folder publishes it.
inline QByteArray TabelaReceita(int n, const QList<QPair<QString, double>> &fixos = {}) {
  DataPacket p;
  p.fields = {FieldDef{QStringLiteral("CD_CNPJ_NUCLEO"), FieldType::String, 8},
              FieldDef{QStringLiteral("VR_RB_2018"), FieldType::Float}};
  for (const auto &f : fixos)
    p.rows.append({f.first, f.second});
  for (int i = int(p.rows.size()); i < n; ++i)
    p.rows.append({QStringLiteral("%1").arg(n - i, 8, 10, QLatin1Char('0')), double(i) * 10.5});
  ClientDataSet ds;
  ds.LoadFromPacket(p);
  QTemporaryDir tmp;
  const QString f = tmp.filePath(QStringLiteral("t.bin"));
  ds.SaveToFile(f);
  QFile arq(f);
  arq.open(QIODevice::ReadOnly);
  return arq.readAll();
}

class PrincipalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PastaAplicativo = pasta.path() + u'/';
    // The demo's settings with the web folder on our loopback server.
    QFile demo(QStringLiteral(VOKE_SOURCE_DIR "/config/demo/deployment.ini"));
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
    QString texto = QString::fromUtf8(demo.readAll());
    const qsizetype secaoWeb = texto.indexOf(QStringLiteral("[web]"));
    const qsizetype porta = texto.indexOf(QStringLiteral("port=8080"), secaoWeb);
    ASSERT_GT(secaoWeb, 0);
    ASSERT_GT(porta, secaoWeb);
    texto.replace(porta, 9, QStringLiteral("port=%1").arg(web.porta));
    texto.replace(QStringLiteral("usuarios_windows="), QStringLiteral("usuarios_windows=") + usuarioWindows);
    const QString ini = pasta.filePath(QStringLiteral("deployment.ini"));
    QFile saida(ini);
    ASSERT_TRUE(saida.open(QIODevice::WriteOnly));
    saida.write(texto.toUtf8());
    saida.close();
    QString erro;
    ASSERT_TRUE(cfg.load(ini, &erro)) << erro.toStdString();
    DeploymentSettings::setInstance(&cfg);

    conn = db.connection();
    modulo = std::make_unique<Tdm>(conn.get());
    dm = modulo.get();
    login = new TfLogin;
    fLogin = login;
    login->rgConexoes->setItemIndex(0);
    UsuarioLogado = TUsuarioLogado();
    UsuarioLogado.CodigoPerfil = 0;
    UsuarioLogado.IdentificadorAcesso = QStringLiteral("1002003004154");
    UsuarioLogado.InscricaoInterventora = QStringLiteral("1002003004154");
    UsuarioLogado.TCRInterventora = QStringLiteral("000018");
    UsuarioLogado.NomeUsuario = QStringLiteral("ASSISTEC AUTOMAÇÃO COMERCIAL LTDA");
    DataHoraServidor = QDateTime(QDate(2025, 3, 14), QTime(10, 15));
    Shell::setInstance(&shell);
    principal = new TfPrincipal;
    fPrincipal = principal;
    FormulariosDoMenu::RegistraInstancia(QStringLiteral("TfVisualizacao"), [this] { return visualizador.get(); });
    visualizador = std::make_unique<FormularioFalso>();
    auto *texto2 = new QTextEdit(visualizador.get());
    texto2->setObjectName(QStringLiteral("RichEdit1"));
    FormularioFalso::exibicoes = 0;
    FormularioFalso::liberados = 0;
    FormularioFalso::ultimoDono = nullptr;
  }
  void TearDown() override {
    delete principal;
    fPrincipal = nullptr;
    delete login;
    fLogin = nullptr;
    delete ConfigIni;
    ConfigIni = nullptr;
    dm = nullptr;
    FormulariosDoMenu::Remove(QStringLiteral("TfVisualizacao"));
    FormulariosDoMenu::TecnicoOK = nullptr;
    FormulariosDoMenu::RegraResolucao5234 = nullptr;
    Shell::setInstance(nullptr);
    DeploymentSettings::setInstance(nullptr);
    UsuarioLogado = TUsuarioLogado();
  }

  QTextEdit *textoDoVisualizador() { return visualizador->findChild<QTextEdit *>(QStringLiteral("RichEdit1")); }

  QString usuarioWindows;
  QTemporaryDir pasta;
  PastaWebFalsa web;
  DeploymentSettings cfg;
  TestDb db;
  std::unique_ptr<ServerConnection> conn;
  std::unique_ptr<Tdm> modulo;
  ScriptedDialogs dialogs;
  RecordingShell shell;
  TfLogin *login = nullptr;
  TfPrincipal *principal = nullptr;
  std::unique_ptr<FormularioFalso> visualizador;
};
