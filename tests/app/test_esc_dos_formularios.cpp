// Esc in every form the menus open: it never closes the form nor drops what
// was typed; where the form names a "Cancelar" for it, it cancels the edit.
// The small dialogs opened again and again close on Esc at every opening.
#include "admin/uRetornaExercicios.h"
#include "app/FormulariosDosMenus.h"
#include "certificates/uFlagDialogos.h"
#include "certificates/uRetificaAtoFabricante.h"
#include "core/uFormularioSerieECF.h"
#include "core/uHelp.h"
#include "core/uSobre.h"
#include "core/uLoginState.h"
#include "core/uPrincipalFormularios.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/print/ReportSystem.h"
#include "platform/ui/ScriptedDialogs.h"
#include "registries/uCadastroEmpresasDesenvolvedorasPAF.h"
#include "registries/uFabricante.h"
#include "services/uDlgComunicacaoAlteracao.h"
#include "support/AmbienteDeFormulario.h"
#include "support/EventosDoSistema.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>
#include <memory>

namespace {

class EscDosFormulariosTest : public AmbienteDeFormulario {
 protected:
  void SetUp() override {
    AmbienteDeFormulario::SetUp();
    UsuarioLogado.Departamento = QStringLiteral("KOVAN");
    RegistraFormulariosDosMenus();
    // Whatever a form says while it opens is recorded, not answered.
    dialogs.onUnexpected = [](const QString &) {};
  }
  // Esc as a keyboard sends it: to the widget with the focus.
  static void Esc(QWidget *janela) {
    janela->activateWindow();
    QApplication::setActiveWindow(janela);
    QWidget *alvo = QApplication::focusWidget();
    QTest::keyClick(alvo && alvo->window() == janela ? alvo : janela, Qt::Key_Escape);
  }
  // Types into a data edit of the form as a person does.
  static void Digita(QLineEdit *e, const QString &texto) {
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, texto);
  }
  ScriptedDialogs dialogs;
};

TEST_F(EscDosFormulariosTest, NenhumFormularioSeFechaNoEsc) {
  const QStringList classes = FormulariosDoMenu::Registradas();
  ASSERT_GE(classes.size(), 15);
  for (const QString &classe : classes) {
    SCOPED_TRACE(classe.toStdString());
    std::unique_ptr<QDialog> form(FormulariosDoMenu::Cria(classe, nullptr));
    ASSERT_NE(form, nullptr);
    form->show();
    QApplication::processEvents();
    if (!form->isVisible())
      continue; // a form that refused to open on this database said why
    Esc(form.get());
    QApplication::processEvents();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->result(), 0);
  }
}

TEST_F(EscDosFormulariosTest, EscNaoDesfazOQueFoiDigitadoNumCadastro) {
  // B1: no "Cancelar" answers Esc there; the change typed stays, unsaved.
  auto form = std::make_unique<TfFabricante>();
  form->show();
  ClientDataSet *ds = dm->cdsFabricante;
  ASSERT_TRUE(ds->Active());
  QLineEdit *nome = form->Edits.value(QStringLiteral("NM_EMPRESA"));
  ASSERT_NE(nome, nullptr);
  form->PageControl1->setCurrentIndex(1);
  Digita(nome, QStringLiteral(" ALTERADA"));
  ASSERT_EQ(ds->State(), DataSetState::Edit);
  const QString digitado = nome->text();
  Esc(form.get());
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(ds->State(), DataSetState::Edit);
  EXPECT_EQ(nome->text(), digitado);
}

TEST_F(EscDosFormulariosTest, EscCancelaAEdicaoOndeOCancelarResponde) {
  // E.1: its "Cancelar" answers Esc; the edit is cancelled, the form stays.
  auto form = std::make_unique<TfCadastroEmpresasDesenvolvedorasPAF>();
  form->show();
  ClientDataSet *ds = dm->cdsDesenvolvedores_PAF;
  ASSERT_TRUE(ds->Active());
  const QString antes = ds->FieldByName(QStringLiteral("NM_EMPRESA"))->AsString();
  QLineEdit *nome = form->Edits.value(QStringLiteral("NM_EMPRESA"));
  ASSERT_NE(nome, nullptr);
  form->PageControl1->setCurrentIndex(1);
  Digita(nome, QStringLiteral(" ALTERADA"));
  ASSERT_EQ(ds->State(), DataSetState::Edit);
  Esc(form.get());
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(ds->State(), DataSetState::Browse);
  EXPECT_EQ(nome->text(), antes);
}

TEST_F(EscDosFormulariosTest, EscFechaOsDialogosPequenosEmCadaAbertura) {
  const struct {
    const char *nome;
    std::function<QDialog *()> cria;
  } casos[] = {
      {"Comunicação de alteração de PAF/UAP", [] { return new TfDlgComunicacaoAlteracao; }},
      {"Número de série do ECF", [] { return new TfFormularioSerieECF; }},
      {"Exercícios", [] { return new TfRetornaExercicios; }},
      {"Ato de registro", [] { return new TfRetificaAtoFabricante; }},
      {"Sobre o programa", [] { return new TfSobre; }},
      {"Ajuda", [] { return new TfHelp; }},
      {"Declaração do interventor", [] { return new TfFlagDialogos; }},
      {"Opções de saída", [] { return new ReportSetupDialog(ReportSettings(), ReportDestination::Preview, {}); }},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.nome);
    std::unique_ptr<QDialog> dialogo(c.cria());
    for (int vez = 1; vez <= 3; ++vez) {
      SCOPED_TRACE(vez);
      // Esc once the dialog has the keyboard; still open a second later, it
      // is closed here and the Esc counted as ignored.
      bool ignorado = false;
      QTimer esc;
      esc.setSingleShot(true);
      QObject::connect(&esc, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget() == dialogo.get())
          EventosDoSistema::Tecla(Qt::Key_Escape);
      });
      QTimer limite;
      limite.setSingleShot(true);
      QObject::connect(&limite, &QTimer::timeout, [&] {
        if (dialogo->isVisible()) {
          ignorado = true;
          dialogo->done(QDialog::Rejected);
        }
      });
      QTimer::singleShot(0, [&] {
        dialogo->activateWindow();
        QApplication::setActiveWindow(dialogo.get());
        esc.start(50);
        limite.start(1000);
      });
      dialogo->exec();
      EXPECT_FALSE(ignorado);
    }
  }
}

} // namespace
