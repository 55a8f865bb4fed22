#pragma once
// The document viewer on a fresh database: the demo installation's settings,
// the demo blank forms in a temporary program folder, the scripted dialogs
// and a stand-in for the login's download of a blank form.
#include "core/uDataModulo.h"
#include "core/uLogin.h"
#include "core/uLoginState.h"
#include "documents/uAtestado.h"
#include "documents/uAtestadoDesenho.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/RecordingTransport.h"
#include "support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QVariant>
#include <memory>

#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

// --- reading a drawn page and a written PDF -------------------------------------
using Valores = QHash<QString, QVariant>;

// A record of fixed values.
inline Registro De(const Valores &v) {
  return [v](const QString &c) { return v.value(c); };
}

// The text drawn at a pixel, or nullptr.
inline const TextoNoFormulario *Em(const QList<TextoNoFormulario> &l, int left, int top) {
  for (const TextoNoFormulario &t : l)
    if (t.left == left && t.top == top)
      return &t;
  return nullptr;
}
inline QString TextoEm(const QList<TextoNoFormulario> &l, int left, int top) {
  const TextoNoFormulario *t = Em(l, left, top);
  return t ? t->texto : QStringLiteral("<none>");
}

// What a program (pdftotext, pdffonts) writes on its standard output.
inline QString Executa(const QString &programa, const QStringList &args) {
  QProcess p;
  p.start(programa, args);
  p.waitForFinished(30000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

// The demo's blank forms, drawn once for every test of the program.
inline QString PastaDosFormulariosDemo() {
  static QTemporaryDir dir;
  static bool feito = false;
  if (!feito) {
    QProcess p;
    p.start(QStringLiteral("python3"), {sourcePath(QStringLiteral("scripts/formularios_demo.py")), dir.path()});
    p.waitForFinished(120000);
    feito = true;
  }
  return dir.path() + u'/';
}

class AtestadoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PastaAplicativo = pasta.path() + u'/';
    QString erro;
    ASSERT_TRUE(cfg.load(sourcePath(QStringLiteral("config/demo/deployment.ini")), &erro)) << erro.toStdString();
    DeploymentSettings::setInstance(&cfg);
    conn = RecordingConnection(db, rec);
    modulo = std::make_unique<Tdm>(conn.get());
    dm = modulo.get();
    UsuarioLogado = TUsuarioLogado();
    UsuarioLogado.CodigoPerfil = 0;
    ArqFormularioAtestado = QStringLiteral("Formulario_060757.bmp");
    ArqFormularioAtual.clear();
    publicado = PastaDosFormulariosDemo() + ArqFormularioAtestado;
    ASSERT_TRUE(QFile::copy(publicado, PastaAplicativo + ArqFormularioAtestado));
    baixaAnterior = TfAtestado::BaixaFormulario;
    // The web folder: answers with the published form, or fails.
    TfAtestado::BaixaFormulario = [this](const QString &nome) {
      ++downloads;
      if (!webResponde)
        return false;
      QFile::remove(PastaAplicativo + nome);
      return QFile::copy(PastaDosFormulariosDemo() + nome, PastaAplicativo + nome);
    };
    viewer = std::make_unique<TfAtestado>();
  }
  void TearDown() override {
    viewer.reset();
    TfAtestado::BaixaFormulario = baixaAnterior;
    dm = nullptr;
    DeploymentSettings::setInstance(nullptr);
    UsuarioLogado = TUsuarioLogado();
  }

  // A transmitted certificate of the demo's ASSISTEC, with its number.
  void insereAtestado(qint64 id, const QString &extras = QString(), const QString &valores = QString()) {
    db.engine().execute(
        QStringLiteral("INSERT INTO VAZORO.TBVOK_INTERVENCOES (ID_ATESTADO, NM_EMITENTE, CD_EMITENTE_IE, "
                       "CD_EMITENTE_TCR, FL_FLAG_CONTROLE, DS_VERSAO_SOFT, CD_ECF_NUMFAB, CD_EMPRESA_IE, "
                       "DS_INTERV_MOTIVO, DT_TRANSMISSAO, DT_INTERV_TERMINO%1) VALUES (%2, 'ASSISTEC AUTOMACAO "
                       "COMERCIAL LTDA', '1002003004154', '000018', 'S0001--1------', '2.1.0.6', 'FT0100000123', "
                       "'1002003004642', '02 - MANUTENCAO', TO_DATE('14/03/2025 10:00:00','dd/mm/yyyy hh24:mi:ss'), "
                       "TO_DATE('13/03/2025','dd/mm/yyyy')%3)")
            .arg(extras.isEmpty() ? QString() : QStringLiteral(", ") + extras)
            .arg(id)
            .arg(valores.isEmpty() ? QString() : QStringLiteral(", ") + valores));
  }
  void abreIntervencao(qint64 id) {
    dm->cdsIntervencoes->Close();
    dm->cdsIntervencoes->CommandText =
        QStringLiteral("SELECT * FROM VAZORO.TBVOK_INTERVENCOES WHERE ID_ATESTADO=") + QString::number(id);
    dm->cdsIntervencoes->Open();
  }

  QTemporaryDir pasta;
  DeploymentSettings cfg;
  TestDb db;
  RecordingTransport *rec = nullptr;
  std::unique_ptr<ServerConnection> conn;
  std::unique_ptr<Tdm> modulo;
  ScriptedDialogs dialogs;
  std::unique_ptr<TfAtestado> viewer;
  QString publicado;
  int downloads = 0;
  bool webResponde = true;
  std::function<bool(const QString &)> baixaAnterior;
};
