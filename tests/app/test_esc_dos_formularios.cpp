// Esc in every form the menus open: it never closes the form nor drops what
// was typed; where the form names a "Cancelar" for it, it cancels the edit.
#include "app/FormulariosDosMenus.h"
#include "core/uLoginState.h"
#include "core/uPrincipalFormularios.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/ScriptedDialogs.h"
#include "registries/uCadastroEmpresasDesenvolvedorasPAF.h"
#include "registries/uFabricante.h"
#include "support/AmbienteDeFormulario.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest/QTest>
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

} // namespace
