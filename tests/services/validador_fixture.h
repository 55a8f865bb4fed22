#pragma once
// The validator window on a fresh database, logged in as FISCALTEC, with
// scripted dialogs and a program folder of its own.
#include "arquivos_fixture.h"

#include "core/uAplicativo.h"
#include "core/uControles.h"
#include "core/uLoginState.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/SystemServices.h"
#include "services/VisaoDoArquivo.h"
#include "services/uConfirma_Midia.h"
#include "services/uValidador.h"
#include "support/AmbienteDeFormulario.h"
#include "support/Modal.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

inline const QString kAtencao = QStringLiteral("Atenção!\n\nEsta rotina de validação");

class ValidadorTest : public AmbienteDeFormulario {
 protected:
  void SetUp() override {
    AmbienteDeFormulario::SetUp();
    UsuarioLogado.CodigoPerfil = 3;
    UsuarioLogado.IdentificadorAcesso = QStringLiteral("12345678000195");
    UsuarioLogado.NomeUsuario = QStringLiteral("FISCALTEC");
    PastaAplicativo = pasta.path() + u'/';
    form = std::make_unique<TfValidador>();
    form->show();
  }
  void TearDown() override {
    form.reset();
    KeyState::releaseAll();
    PastaAplicativo.clear();
    AmbienteDeFormulario::TearDown();
  }

  QString Grava(const QString &nome, const QByteArray &bytes) {
    const QString caminho = pasta.filePath(nome);
    QFile f(caminho);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return caminho;
  }
  // Chooses the kind (0 S, 1 I) and opens the file through the dialog.
  void Abre(int item, const QString &caminho) {
    form->rgTipoArquivo->Button(item)->click();
    dlg.file(caminho);
    form->btAbrir->click();
  }
  // The sending's world: the demo's certificates, resolution and validator
  // rows, at the clock of the demo's sending.
  void CarregaDemoDoEnvio() {
    EngineClock c;
    EngineClock::parse(QStringLiteral("2026-03-13 10:05:09"), &c);
    db.engine().setClock(c);
    for (const char *arquivo : {"980_demo_certificados.sql", "984_demo_resolucao.sql", "990_demo_validador.sql"}) {
      QFile f(sourcePath(QStringLiteral("appserver/demo/")) + QString::fromLatin1(arquivo));
      ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << arquivo;
      db.engine().runScript(QString::fromUtf8(f.readAll()));
    }
  }
  // The notification's lines after its header, without the last.
  QStringList Notas() const {
    const QStringList linhas = form->RichEdit2->toPlainText().split(u'\n');
    return linhas.mid(19, linhas.size() - 20);
  }
  bool AbaVisivel(QWidget *aba) const { return form->PageControl1->isTabVisible(form->PageControl1->indexOf(aba)); }
  // The confirmation dialog: records what it showed and presses a button.
  void NaConfirmacao(bool ok) {
    aoAbrirModal<TfConfirma_Midia>([this, ok](TfConfirma_Midia &c) {
      textoConfirmacao = c.lbTexto->text();
      okHabilitado = c.btOK->isEnabled();
      (ok ? c.btOK : c.btCancelar)->click();
    });
  }

  QTemporaryDir pasta;
  ScriptedDialogs dlg;
  std::unique_ptr<TfValidador> form;
  QString textoConfirmacao;
  bool okHabilitado = false;
};

