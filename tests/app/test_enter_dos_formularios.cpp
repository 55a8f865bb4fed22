// Enter in the forms that move on with it: Return and the keypad's Enter in
// a field take the focus to the next control, as Tab does, and never close
// the form nor press its default button.
#include "app/FormulariosDosMenus.h"
#include "core/uLoginState.h"
#include "core/uPrincipalFormularios.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/AmbienteDeFormulario.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest/QTest>
#include <memory>

namespace {

class EnterDosFormulariosTest : public AmbienteDeFormulario {
 protected:
  void SetUp() override {
    AmbienteDeFormulario::SetUp();
    UsuarioLogado.Departamento = QStringLiteral("KOVAN");
    RegistraFormulariosDosMenus();
    dialogs.onUnexpected = [](const QString &) {};
  }
  // The fields a person can type into now: shown, enabled, editable, reached by Tab.
  static QList<QLineEdit *> Digitaveis(QWidget *janela) {
    QList<QLineEdit *> r;
    for (QLineEdit *e : janela->findChildren<QLineEdit *>())
      if (e->isVisible() && e->isEnabled() && !e->isReadOnly() && (e->focusPolicy() & Qt::TabFocus) &&
          !qobject_cast<QComboBox *>(e->parentWidget()) && !qobject_cast<QAbstractSpinBox *>(e->parentWidget()))
        r << e;
    return r;
  }
  // The page of the form that has fields to type, a new record begun with
  // "Novo " when none has yet.
  static QList<QLineEdit *> Campos(QDialog *form) {
    for (int tentativa = 0; tentativa < 2; ++tentativa) {
      QList<QLineEdit *> r = Digitaveis(form);
      for (QTabWidget *abas : form->findChildren<QTabWidget *>())
        for (int i = 0; i < abas->count() && r.isEmpty(); ++i) {
          abas->setCurrentIndex(i);
          QApplication::processEvents();
          r = Digitaveis(form);
        }
      if (!r.isEmpty() || tentativa > 0)
        return r;
      for (QPushButton *b : form->findChildren<QPushButton *>())
        if (b->text().startsWith(QStringLiteral("Novo")) && b->isVisible() && b->isEnabled()) {
          b->click();
          QApplication::processEvents();
          break;
        }
    }
    return {};
  }
  ScriptedDialogs dialogs;
};

TEST_F(EnterDosFormulariosTest, EnterPassaAoProximoControle) {
  const char *classes[] = {
      "TfDesenvolvedores_PAF_Registro",
      "TfCadastro_PAF_perfil_QAL",
      "TfFabricante",
      "TfFabricante_Lacres",
      "TfCadastroAutorizacaoDeUsoECF",
      "TfCadastroDeAtosHomologatorios",
      "TfCadastroDeMarcasECF",
      "TfCadastroEmpresasDesenvolvedorasPAF",
  };
  for (const char *classe : classes) {
    SCOPED_TRACE(classe);
    std::unique_ptr<QDialog> form(FormulariosDoMenu::Cria(QString::fromLatin1(classe), nullptr));
    ASSERT_NE(form, nullptr);
    form->show();
    form->activateWindow();
    QApplication::setActiveWindow(form.get());
    QApplication::processEvents();
    ASSERT_TRUE(form->isVisible());
    const QList<QLineEdit *> campos = Campos(form.get());
    ASSERT_FALSE(campos.isEmpty());
    const struct {
      Qt::Key tecla;
      Qt::KeyboardModifiers mod;
    } teclas[] = {{Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}};
    for (const auto &t : teclas) {
      QLineEdit *campo = campos.value(&t - teclas, campos.first());
      campo->setFocus(Qt::MouseFocusReason);
      QApplication::processEvents();
      ASSERT_EQ(QApplication::focusWidget(), campo) << campo->objectName().toStdString();
      QTest::keyClick(campo, t.tecla, t.mod);
      QApplication::processEvents();
      EXPECT_NE(QApplication::focusWidget(), campo) << campo->objectName().toStdString();
      EXPECT_TRUE(form->isVisible());
      EXPECT_EQ(form->result(), 0);
    }
  }
}

} // namespace
