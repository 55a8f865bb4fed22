// A tool-bar click that takes the focus from a field: the field's exit work
// runs first, and then the button's own.
#include "manutencao_fixture.h"

#include "support/EventosDoSistema.h"

namespace ev = EventosDoSistema;

TEST_F(ManutencaoTest, AClickThatTakesTheFocusFromTheRegistrationRunsItsButton) {
  const struct {
    const char *botao;
    const char *inscricao; // typed before the click
    int motivo;            // item of the motive box, -1 none
  } casos[] = {
      {"btValidarAtestado", "", -1},
      {"btConfirmarDadosAtestado", "1002003004642", 1},
      {"btFechar", "", -1},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.botao);
    abre(1);
    navegador("nbInsert")->click();
    if (c.motivo >= 0) {
      QComboBox *m = combo("DbComboMotivo");
      m->setCurrentIndex(c.motivo);
      emit m->activated(c.motivo);
    }
    dialogs.onUnexpected = [](const QString &) {};
    QLineEdit *ie = edit("CD_EMPRESA_IE");
    ie->setFocus();
    ie->setText(QString::fromLatin1(c.inscricao));
    QApplication::processEvents();
    auto *botao = form->findChild<QPushButton *>(QString::fromLatin1(c.botao));
    ASSERT_TRUE(botao->isEnabled());
    int cliques = 0;
    const auto ligacao = QObject::connect(botao, &QPushButton::clicked, [&cliques] { ++cliques; });
    // A real click: the release is on its way while the press moves the focus.
    ev::Clica(botao);
    ev::Espera(300);
    QObject::disconnect(ligacao);
    EXPECT_EQ(cliques, 1);
    EXPECT_FALSE(botao->isDown());
    // The exit work ran before the click: the typed registration was looked up.
    if (*c.inscricao) {
      EXPECT_EQ(campo("NM_EMPRESA")->AsString(), QStringLiteral("MERCADINHO BOA VISTA LTDA"));
    }
    if (form->isVisible())
      form->hide();
    dialogs.onUnexpected = nullptr;
  }
}
