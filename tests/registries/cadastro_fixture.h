#pragma once
// A registry form's test bed: the demo schema behind a recording connection,
// the data module on it, a staff user logged in and scripted dialogs.
#include "core/uDataModulo.h"
#include "core/uLogin.h"
#include "core/uLoginState.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/RecordingTransport.h"
#include "support/TestDb.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>

#include <gtest/gtest.h>
#include <memory>

class CadastroTest : public ::testing::Test {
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
    UsuarioLogado.Departamento = QStringLiteral("KOVAN");
    DefinePaletaDeCores();
  }
  void TearDown() override {
    dm = nullptr;
    DeploymentSettings::setInstance(nullptr);
    UsuarioLogado = TUsuarioLogado();
  }
  // Types into an edit as a person does: the dataset goes into edit state.
  static void Digita(QLineEdit *e, const QString &texto) {
    e->setFocus();
    e->selectAll();
    e->del();
    e->insert(texto);
    emit e->textEdited(e->text());
    emit e->editingFinished();
  }
  static bool Localiza(ClientDataSet *ds, const char *campo, const QString &valor) {
    for (ds->First(); !ds->Eof(); ds->Next())
      if (ds->FieldByName(QString::fromLatin1(campo))->AsString().trimmed() == valor)
        return true;
    return false;
  }
  // The statements that reached the server beginning with `verbo`.
  QStringList Sentencas(const QString &verbo) const {
    QStringList r;
    for (const QString &s : rec->statements)
      if (s.trimmed().startsWith(verbo, Qt::CaseInsensitive))
        r << s;
    return r;
  }
  QString Valor(const QString &sql) {
    const DataPacket p = db.engine().query(sql);
    return p.rows.isEmpty() ? QStringLiteral("<nenhuma>") : p.rows[0][0].toString();
  }
  QString FalhaDeGravacao() const {
    return QStringLiteral("Ocorreu um erro ao tentar gravar estes dados!\n\nTente novamente. Se o problema persistir, "
                          "notifique\no fornecedor pelo email ") +
           cfg.supportMailbox();
  }

  DeploymentSettings cfg;
  TestDb db;
  RecordingTransport *rec = nullptr;
  std::unique_ptr<ServerConnection> conn;
  std::unique_ptr<Tdm> modulo;
  ScriptedDialogs dialogs;
};

// A detailed look-up form shown over the test bed: a text typed into its
// parameter box and Prosseguir clicked, and the company statement it sent.
template <class Form>
class ConsultaDetalhadaTest : public CadastroTest {
 protected:
  void abre() {
    form = std::make_unique<Form>();
    form->show();
  }
  void TearDown() override {
    form.reset();
    CadastroTest::TearDown();
  }
  void pesquisa(const QString &texto) {
    dialogs.clearShown();
    rec->statements.clear();
    form->cbParametrosConsulta->setEditText(texto);
    emit form->cbParametrosConsulta->lineEdit()->textEdited(texto);
    form->btProsseguir->click();
  }
  // The first statement sent that reads `origem` (a table and its alias).
  QString sqlQueLe(const char *origem) const {
    for (const QString &s : rec->statements)
      if (s.contains(QLatin1String(origem)))
        return s;
    return QString();
  }
  std::unique_ptr<Form> form;
};
