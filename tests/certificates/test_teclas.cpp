// The certificate form under a technician's keys: Enter moves on as Tab does
// and runs the field's exit work; a field completed on leaving keeps what its
// handler wrote, on screen and in the saved record; a saved record closes
// without a question.
#include "certificates/uLacracaoInicial.h"
#include "manutencao_fixture.h"

#include "platform/ui/StatusLine.h"
#include "support/CaixasReais.h"
#include "support/EventosDoSistema.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest/QTest>

#include <functional>

namespace ev = EventosDoSistema;

class TeclasTest : public ManutencaoTest {
 protected:
  // A new maintenance (02) of usage type 1, the window shown and active.
  void novaManutencao() {
    abre(1);
    edit("DT_INTERV_INICIO")->setFocus();
    navegador("nbInsert")->click();
    QComboBox *m = combo("DbComboMotivo");
    m->setCurrentIndex(1);
    emit m->activated(1);
    QApplication::processEvents();
    dialogs.clearShown();
  }
  // Brings the field's page to the front and gives it the focus, as a click would.
  void entra(QLineEdit *e) {
    for (QWidget *p = e; p; p = p->parentWidget())
      if (form->PageControl1->indexOf(p) >= 0)
        form->PageControl1->setCurrentWidget(p);
    QApplication::processEvents();
    e->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
  }
  // Types `texto` into the focused field from its start and presses `tecla`.
  void digita(const QString &texto, Qt::Key tecla, Qt::KeyboardModifiers mod = Qt::NoModifier) {
    QWidget *foco = QApplication::focusWidget();
    if (auto *e = qobject_cast<QLineEdit *>(foco)) {
      e->selectAll();
      QTest::keyClick(e, Qt::Key_Delete);
      e->home(false);
    }
    QTest::keyClicks(foco, texto);
    QTest::keyClick(foco, tecla, mod);
    QApplication::processEvents();
  }
};

struct CasoDeTecla {
  const char *campo, *digitado;
  Qt::Key tecla;
  Qt::KeyboardModifiers mod;
  const char *mostrado, *gravado;
  const char *proximo = nullptr; // where the focus lands, where it matters
};

TEST_F(TeclasTest, EnterMovesOnAndEveryFieldKeepsWhatItsExitWrote) {
  novaManutencao();
  const CasoDeTecla antesDoECF[] = {
      // Return and the keypad's Enter move on and look the taxpayer up.
      {"CD_EMPRESA_IE", "1002003004642", Qt::Key_Return, Qt::NoModifier, "1002003004642", "1002003004642"},
      {"CD_EMPRESA_IE", "1002003004642", Qt::Key_Enter, Qt::KeypadModifier, "1002003004642", "1002003004642"},
      {"QT_COO_ANTES", "123", Qt::Key_Return, Qt::NoModifier, "123", "123"},
      {"DT_INTERV_INICIO", "14032025", Qt::Key_Return, Qt::NoModifier, "14/03/2025", "14/03/2025"},
      {"DT_INTERV_TERMINO", "14032025", Qt::Key_Enter, Qt::KeypadModifier, "14/03/2025", "14/03/2025"},
  };
  // The issuing company's TCR and the leading zeros are added on leaving.
  const CasoDeTecla lacres[] = {
      {"NR_LAC_EXT_APLIC_APOS1", "5001", Qt::Key_Tab, Qt::NoModifier, "00001-8/005001", "000018005001",
       "NR_LAC_EXT_APLIC_APOS2"},
      {"NR_LAC_EXT_APLIC_APOS2", "5002", Qt::Key_Return, Qt::NoModifier, "00001-8/005002", "000018005002"},
      {"NR_LAC_EXT_APLIC_APOS1", "000018005003", Qt::Key_Enter, Qt::KeypadModifier, "00001-8/005003", "000018005003"},
  };
  const auto testa = [this](const CasoDeTecla &c) {
    SCOPED_TRACE(c.campo);
    QLineEdit *e = edit(c.campo);
    const bool inscricao = QByteArray(c.campo) == "CD_EMPRESA_IE";
    if (inscricao)
      campo("NM_EMPRESA")->Clear(); // filled again by the look-up
    entra(e);
    ASSERT_EQ(QApplication::focusWidget(), e);
    digita(QString::fromLatin1(c.digitado), c.tecla, c.mod);
    EXPECT_NE(QApplication::focusWidget(), e); // moved on, the key not typed
    if (c.proximo) {
      EXPECT_EQ(QApplication::focusWidget(), edit(c.proximo));
    }
    EXPECT_EQ(e->displayText(), QString::fromLatin1(c.mostrado));
    EXPECT_EQ(campo(c.campo)->AsString(), QString::fromLatin1(c.gravado));
    if (inscricao) {
      EXPECT_EQ(campo("NM_EMPRESA")->AsString(), QStringLiteral("MERCADINHO BOA VISTA LTDA"));
    }
  };
  for (const auto &c : antesDoECF)
    testa(c);
  // The taxpayer's ECF chosen from its list: its act says how many seals.
  QComboBox *ecf = combo("DbComboNumFab");
  ASSERT_EQ(ecf->count(), 1);
  ecf->setCurrentIndex(0);
  emit ecf->activated(0);
  QApplication::processEvents();
  for (const auto &c : lacres)
    testa(c);
  EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'|').toStdString();

  // Saved as shown.
  for (const char *lista : {"DbComboLocal", "DBComboServico"}) {
    combo(lista)->setCurrentIndex(0);
    emit combo(lista)->activated(0);
  }
  entra(edit("NR_LAC_EXT_APLIC_APOS2"));
  QTest::mouseClick(navegador("nbPost"), Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'|').toStdString();
  ASSERT_EQ(dm->cdsPendentes->State(), DataSetState::Browse);
  for (const char *c : {"CD_EMPRESA_IE", "QT_COO_ANTES", "NR_LAC_EXT_APLIC_APOS1", "NR_LAC_EXT_APLIC_APOS2"})
    EXPECT_EQ(campo(c)->AsString(), edit(c)->displayText().remove(QRegularExpression(QStringLiteral("[-/]")))) << c;
  EXPECT_EQ(campo("NR_LAC_EXT_APLIC_APOS1")->AsString(), QStringLiteral("000018005003"));

  // "&Fechar" right after the save, from the registration as the reopened
  // form has it: its look-up runs on leaving and finds what is stored, so
  // nothing is asked.
  QStringList inesperadas;
  dialogs.onUnexpected = [&inesperadas](const QString &t) { inesperadas << t; };
  entra(edit("CD_EMPRESA_IE"));
  ASSERT_EQ(QApplication::focusWidget(), edit("CD_EMPRESA_IE"));
  QTest::mouseClick(form->btFechar, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_TRUE(inesperadas.isEmpty()) << inesperadas.join(u'|').toStdString();
  EXPECT_FALSE(form->isVisible());
  dialogs.onUnexpected = nullptr;
}

TEST_F(TeclasTest, ADateThatDoesNotExistIsRefusedInTheFormsWords) {
  novaManutencao();
  QLineEdit *termino = edit("DT_INTERV_TERMINO");
  entra(termino);
  digita(QStringLiteral("14032025"), Qt::Key_Tab);
  ASSERT_EQ(campo("DT_INTERV_TERMINO")->AsString(), QStringLiteral("14/03/2025"));
  dialogs.clearShown();
  entra(termino);
  digita(QStringLiteral("31042026"), Qt::Key_Tab);
  // Said once, in Portuguese, and the date kept is the one before.
  EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Campo ") + campo("DT_INTERV_TERMINO")->DisplayName() +
                                         QStringLiteral(" não corresponde uma data válida!")});
  EXPECT_EQ(campo("DT_INTERV_TERMINO")->AsString(), QStringLiteral("14/03/2025"));
}

// A date that does not exist stays in its box as typed, the focus with it,
// after the form's words: left again unmended it is said again; mended in the
// box it is kept and the focus goes on. The binder's date before is kept
// meanwhile.
TEST_F(TeclasTest, ADateThatDoesNotExistStaysInItsBoxToBeMended) {
  novaManutencao();
  QLineEdit *inicio = edit("DT_INTERV_INICIO");
  const QString antes = campo("DT_INTERV_INICIO")->AsString();
  const QString recusa = QStringLiteral("Campo ") + campo("DT_INTERV_INICIO")->DisplayName() +
                         QStringLiteral(" não corresponde uma data válida!");
  entra(inicio);
  digita(QStringLiteral("31042024"), Qt::Key_Tab);
  EXPECT_EQ(dialogs.texts(), QStringList{recusa});
  EXPECT_EQ(QApplication::focusWidget(), inicio);
  EXPECT_EQ(inicio->displayText(), QStringLiteral("31/04/2024"));
  EXPECT_EQ(campo("DT_INTERV_INICIO")->AsString(), antes);

  QTest::keyClick(inicio, Qt::Key_Tab);
  QApplication::processEvents();
  EXPECT_EQ(dialogs.texts(), (QStringList{recusa, recusa}));
  EXPECT_EQ(QApplication::focusWidget(), inicio);
  EXPECT_EQ(inicio->displayText(), QStringLiteral("31/04/2024"));

  digita(QStringLiteral("30042024"), Qt::Key_Tab);
  EXPECT_EQ(campo("DT_INTERV_INICIO")->AsString(), QStringLiteral("30/04/2024"));
  EXPECT_NE(QApplication::focusWidget(), inicio);
  EXPECT_EQ(dialogs.texts().size(), 2);
}

// "Fechar" over a date that does not exist is not refused for it: the date
// is not kept, nothing names it, and the form asks its own question.
TEST_F(TeclasTest, FecharSobreUmaDataInexistentePerguntaSemARecusar) {
  novaManutencao();
  QLineEdit *inicio = edit("DT_INTERV_INICIO");
  const QString antes = campo("DT_INTERV_INICIO")->AsString();
  entra(inicio);
  inicio->selectAll();
  QTest::keyClick(inicio, Qt::Key_Delete);
  inicio->home(false);
  QTest::keyClicks(inicio, QStringLiteral("31042024"));
  dialogs.no(QStringLiteral("Você está fechando esta sessão sem salvar o registro atual!"));
  QWidget *janela = form->btFechar->window();
  QTest::mouseClick(janela->windowHandle(), Qt::LeftButton, {},
                    form->btFechar->mapTo(janela, form->btFechar->rect().center()));
  QApplication::processEvents();
  EXPECT_EQ(dialogs.remaining(), 0);
  EXPECT_EQ(dialogs.texts().filter(QStringLiteral("não corresponde uma data válida")), QStringList());
  EXPECT_EQ(campo("DT_INTERV_INICIO")->AsString(), antes);
  EXPECT_TRUE(form->isVisible());
}

// Keys typed right after "+", while the new certificate is being made
// ("Inicializando novo Atestado. Aguarde..."), land whole once it is made,
// where the focus then is (the registration), and none in the date box that
// had the focus.
TEST_F(TeclasTest, KeysTypedWhileANewCertificateIsMadeLandWholeAfterIt) {
  abre(1);
  QLineEdit *inicio = edit("DT_INTERV_INICIO");
  inicio->setFocus();
  EventosDoSistema::Espera(20);
  ASSERT_EQ(QApplication::focusWidget(), inicio);
  EventosDoSistema::Clica(navegador("nbInsert"));
  EventosDoSistema::Digita(QStringLiteral("1002003004642"));
  EventosDoSistema::Espera(300);
  EXPECT_EQ(inicio->text().remove(QRegularExpression(QStringLiteral("[_/]"))), QString());
  EXPECT_TRUE(campo("DT_INTERV_INICIO")->IsNull()) << campo("DT_INTERV_INICIO")->AsString().toStdString();
  EXPECT_EQ(edit("CD_EMPRESA_IE")->text(), QStringLiteral("1002003004642"));
}

// An initial sealing (01) for an active taxpayer passes the motive box in
// whichever order the technician fills the two fields; one with pending
// register is refused and sent back to its registration.
struct OrdemDoMotivo {
  const char *nome, *ie;
  bool ieAntes, ativo;
};
void PrintTo(const OrdemDoMotivo &c, std::ostream *os) { *os << c.nome; }

class MotivoTest : public TeclasTest, public ::testing::WithParamInterface<OrdemDoMotivo> {};

TEST_P(MotivoTest, TheMotiveBoxSeesTheSituationTheLookUpFound) {
  const OrdemDoMotivo &c = GetParam();
  abre(1);
  edit("DT_INTERV_INICIO")->setFocus();
  navegador("nbInsert")->click();
  QApplication::processEvents();
  QLineEdit *ie = edit("CD_EMPRESA_IE");
  QComboBox *motivo = combo("DbComboMotivo");
  const auto naLista = [&] {
    QWidget *foco = QApplication::focusWidget();
    return foco == motivo || foco == motivo->lineEdit();
  };
  // The list opened by Alt+Down, 01 chosen from it; Return leaves the box.
  const auto escolhe01 = [&] {
    motivo->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(naLista());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(motivo->view()->isVisible());
    QTest::keyClick(motivo->view(), Qt::Key_Home);
    QTest::keyClick(motivo->view(), Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(motivo->currentText().left(2).toInt(), 1);
    // The closed list gives the keyboard back to the form (the window
    // system's own activation, which this platform leaves behind).
    if (!form->isActiveWindow()) {
      QApplication::setActiveWindow(form);
      QApplication::processEvents();
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
  };
  dialogs.clearShown();
  if (c.ieAntes) {
    ASSERT_EQ(QApplication::focusWidget(), ie); // where a new certificate starts
    digita(QString::fromLatin1(c.ie), Qt::Key_Return);
    EXPECT_TRUE(dialogs.wasShown(QStringLiteral("Selecione o Motivo da intervenção.")));
    EXPECT_TRUE(naLista());
    escolhe01();
  } else {
    escolhe01();
    entra(ie);
    digita(QString::fromLatin1(c.ie), Qt::Key_Return);
    motivo->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
  }
  for (int i = 0; i < 5; ++i)
    QApplication::processEvents();
  EXPECT_EQ(dialogs.wasShown(QStringLiteral("lacração inicial para este contribuinte")), !c.ativo)
      << dialogs.texts().join(u'|').toStdString();
  if (c.ativo) {
    EXPECT_NE(QApplication::focusWidget(), ie); // not sent back to the registration
  }
  EXPECT_EQ(motivo->currentText().left(2).toInt(), 1);
}

INSTANTIATE_TEST_SUITE_P(Ordens, MotivoTest,
                         ::testing::Values(OrdemDoMotivo{"FarmaciaInscricaoAntes", "1002003004804", true, true},
                                           OrdemDoMotivo{"MercadinhoInscricaoAntes", "1002003004642", true, true},
                                           OrdemDoMotivo{"FarmaciaMotivoAntes", "1002003004804", false, true},
                                           OrdemDoMotivo{"PendenciasInscricaoAntes", "1002003004987", true, false}),
                         [](const auto &caso) { return std::string(caso.param.nome); });

// The ECF list under the mouse: a click on its arrow that leaves a refused
// registration opens no list behind the refusal (the focus goes back to the
// registration), and the list opened by a click afterwards takes Down and
// Return; so again after "Fechar" and the form opened anew.
TEST_F(TeclasTest, TheEcfListOpensUnderTheFocusOnlyAndKeepsWorking) {
  const auto clicaNaSeta = [](QComboBox *c) {
    ev::Clica(c, QPoint(c->width() - 6, c->height() / 2));
    ev::Espera(300);
  };
  for (int vez = 0; vez < 2; ++vez) {
    SCOPED_TRACE(vez);
    novaManutencao(); // motive 02
    QLineEdit *ie = edit("CD_EMPRESA_IE");
    QComboBox *ecf = combo("DbComboNumFab");
    entra(ie);
    digita(QStringLiteral("1002003004642"), Qt::Key_Return);
    ASSERT_GT(ecf->count(), 0);

    // A registration refused on leaving it by the list's arrow.
    entra(ie);
    ie->selectAll();
    QTest::keyClicks(ie, QStringLiteral("1002003004643"));
    dialogs.clearShown();
    clicaNaSeta(ecf);
    EXPECT_TRUE(dialogs.wasShown(QStringLiteral("Inscrição do usuário de ECF inválida!")));
    EXPECT_FALSE(ecf->view()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), ie);

    // Put right, and left by the arrow: the list opens and works.
    ie->selectAll();
    QTest::keyClicks(ie, QStringLiteral("1002003004642"));
    clicaNaSeta(ecf);
    ASSERT_TRUE(ecf->view()->isVisible());
    const int antes = ecf->view()->currentIndex().row();
    QTest::keyClick(ecf->view(), Qt::Key_Down);
    QTest::keyClick(ecf->view(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(ecf->view()->isVisible());
    EXPECT_EQ(ecf->currentText(), ecf->itemText(std::min(antes + 1, ecf->count() - 1)));
    EXPECT_EQ(edit("CD_ECF_ATO")->text(), QStringLiteral("001/2015")); // the choice filled its act

    // Closed without saving, and opened again.
    dialogs.onUnexpected = [](const QString &) {};
    QTest::mouseClick(form->btFechar, Qt::LeftButton);
    QApplication::processEvents();
    dialogs.onUnexpected = nullptr;
    if (form->isVisible())
      form->hide();
  }
}

// A date refused as it is written in "Início" (one that does not exist, one
// after the server's day) and an action that uses the record, as the window
// system gives it: a click on a button of the form or on another page's tab,
// or Ctrl+Tab. The date is said once for it, in the form's words, and the
// action goes no further (no save, no report, no other page, no second box),
// the date kept as typed in its box with the focus, to be mended.
TEST_F(TeclasTest, AnActionOverARefusedDateSaysItOnceAndStops) {
  const struct {
    const char *nome;
    std::function<void(TfManutencao *)> age;
  } acoes[] = {
      {"nbPost", [](TfManutencao *f) { EventosDoSistema::Clica(f->findChild<QToolButton *>("nbPost")); }},
      {"btValidarAtestado", [](TfManutencao *f) { EventosDoSistema::Clica(f->btValidarAtestado); }},
      {"btPreVisualizarAtestado", [](TfManutencao *f) { EventosDoSistema::Clica(f->btPreVisualizarAtestado); }},
      {"btConfirmarDadosAtestado", [](TfManutencao *f) { EventosDoSistema::Clica(f->btConfirmarDadosAtestado); }},
      {"Parte 2",
       [](TfManutencao *f) {
         QTabBar *abas = f->PageControl1->tabBar();
         EventosDoSistema::Clica(abas, abas->tabRect(1).center());
       }},
      {"Ctrl+Tab", [](TfManutencao *) { EventosDoSistema::Tecla(Qt::Key_Tab, Qt::ControlModifier); }},
  };
  const struct {
    const char *digitos, *mostrada;
    bool existe;
  } datas[] = {{"31042024", "31/04/2024", false}, {"31122027", "31/12/2027", true}};
  for (const auto &d : datas) {
    for (const auto &c : acoes) {
      SCOPED_TRACE(std::string(c.nome) + " " + d.digitos);
      novaManutencao();
      // A registration and a motive: with them every button of the bar works.
      entra(edit("CD_EMPRESA_IE"));
      digita(QStringLiteral("1002003004804"), Qt::Key_Return);
      QLineEdit *inicio = edit("DT_INTERV_INICIO");
      const QString recusa = d.existe ? QStringLiteral("Data de início maior que data atual 14/03/2025")
                                      : QStringLiteral("Campo ") + campo("DT_INTERV_INICIO")->DisplayName() +
                                            QStringLiteral(" não corresponde uma data válida!");
      entra(inicio);
      inicio->selectAll();
      QTest::keyClick(inicio, Qt::Key_Delete);
      inicio->home(false);
      QTest::keyClicks(inicio, QString::fromLatin1(d.digitos));
      QWidget *botao = form->findChild<QWidget *>(QString::fromLatin1(c.nome));
      ASSERT_TRUE(!botao || botao->isEnabled());
      {
        // The boxes shown for real: each takes the focus from the form while
        // it is up, and gives it back when answered.
        CaixasReais caixas;
        c.age(form);
        EventosDoSistema::Espera(1000);
        EXPECT_EQ(caixas.vistas, QStringList{Dialogs::applicationTitle() + QStringLiteral(": ") + recusa});
        EXPECT_EQ(caixas.inesperadas, QStringList());
      }
      EXPECT_EQ(QApplication::focusWidget(), inicio);
      EXPECT_EQ(inicio->displayText(), QString::fromLatin1(d.mostrada));
      EXPECT_EQ(form->PageControl1->currentIndex(), 0);
      EXPECT_EQ(dm->cdsPendentes->State(), DataSetState::Insert);
      EXPECT_TRUE(campo("DT_INTERV_INICIO")->IsNull());

      // Mended, it is kept as the box is left.
      inicio->selectAll();
      QTest::keyClick(inicio, Qt::Key_Delete);
      inicio->home(false);
      QTest::keyClicks(inicio, QStringLiteral("13032025"));
      QTest::keyClick(inicio, Qt::Key_Tab);
      QApplication::processEvents();
      EXPECT_EQ(campo("DT_INTERV_INICIO")->AsString(), QStringLiteral("13/03/2025"));

      dm->cdsPendentes->Cancel();
      if (form->isVisible())
        form->hide();
    }
  }
}

// The red X ("Cancelar as alterações correntes") over a refused date, by a
// click: the new certificate is dropped without a word about the date.
// "Fechar" answered "Não" keeps the date typed in its box, the focus with it.
TEST_F(TeclasTest, CancelOrCloseOverARefusedDateNeverChecksIt) {
  for (const bool fecha : {false, true}) {
    SCOPED_TRACE(fecha ? "Fechar, Não" : "X");
    novaManutencao();
    QLineEdit *inicio = edit("DT_INTERV_INICIO");
    entra(inicio);
    inicio->selectAll();
    QTest::keyClick(inicio, Qt::Key_Delete);
    inicio->home(false);
    QTest::keyClicks(inicio, QStringLiteral("31042024"));
    CaixasReais caixas;
    if (fecha) {
      caixas.clica(QStringLiteral("Você está fechando esta sessão sem salvar o registro atual!"),
                   QStringLiteral("Não"));
      EventosDoSistema::Clica(form->btFechar);
    } else {
      EventosDoSistema::Clica(navegador("nbCancel"));
    }
    EventosDoSistema::Espera(800);
    EXPECT_EQ(caixas.vistas.filter(QStringLiteral("data válida")), QStringList());
    EXPECT_EQ(caixas.inesperadas, QStringList());
    if (fecha) {
      EXPECT_EQ(caixas.vistas.size(), 1) << caixas.vistas.join(u'|').toStdString();
      EXPECT_TRUE(form->isVisible());
      EXPECT_EQ(dm->cdsPendentes->State(), DataSetState::Insert);
      EXPECT_EQ(inicio->displayText(), QStringLiteral("31/04/2024"));
      EXPECT_EQ(QApplication::focusWidget(), inicio);
    } else {
      EXPECT_EQ(dm->cdsPendentes->State(), DataSetState::Browse);
      EXPECT_NE(inicio->displayText(), QStringLiteral("31/04/2024"));
    }
    dm->cdsPendentes->Cancel();
    if (form->isVisible())
      form->hide();
  }
}

// "+" after the red X, the focus left in another field: the new certificate
// asks for its registration, and what is typed after that box lands in the
// registration, as after the first "+".
TEST_F(TeclasTest, TheRegistrationAskedForAfterCancelTakesWhatIsTyped) {
  abre(1);
  QLineEdit *ie = edit("CD_EMPRESA_IE");
  ie->setFocus();
  EventosDoSistema::Espera(20);
  CaixasReais caixas;
  EventosDoSistema::Clica(navegador("nbInsert"));
  EventosDoSistema::Espera(300);
  ASSERT_EQ(QApplication::focusWidget(), ie);
  EventosDoSistema::Digita(QStringLiteral("1002003004642\t"));
  EventosDoSistema::Espera(600);
  QComboBox *local = combo("DbComboLocal");
  EventosDoSistema::Clica(local->isEditable() ? static_cast<QWidget *>(local->lineEdit()) : local);
  EventosDoSistema::Espera(300);
  EventosDoSistema::Clica(navegador("nbCancel"));
  EventosDoSistema::Espera(300);
  ASSERT_EQ(dm->cdsPendentes->State(), DataSetState::Browse);
  caixas.vistas.clear();
  EventosDoSistema::Clica(navegador("nbInsert"));
  EventosDoSistema::Espera(600);
  EXPECT_EQ(caixas.vistas.filter(QStringLiteral("Informe inscrição do contribuinte usuário do ECF.")).size(), 1)
      << caixas.vistas.join(u'|').toStdString();
  EventosDoSistema::Digita(QStringLiteral("1002003004804"));
  EventosDoSistema::Espera(300);
  EXPECT_EQ(QApplication::focusWidget(), ie);
  EXPECT_EQ(ie->text(), QStringLiteral("1002003004804"));
  EXPECT_EQ(caixas.inesperadas, QStringList());
  dm->cdsPendentes->Cancel();
}

// The status line's hint follows the focus: a seal field clicked shows its
// own, and Shift+Tab on to another field shows that field's hint, or none
// for a field without one (the pointer left where it was).
TEST_F(TeclasTest, TheStatusLineHintFollowsTheFocus) {
  preencheManutencaoValida();
  form->AplicaRegras(true);
  form->PageControl1->setCurrentIndex(2);
  ev::Espera(50);
  const QString removido = QStringLiteral("Informe TCR e Lacre removido, de acordo com o formato 99999-9/999999");
  const auto aplicado = [this](const char *campo) {
    return QStringLiteral("Informe <") + dm->cdsPendentes->FieldByName(QString::fromLatin1(campo))->DisplayName() +
           QStringLiteral(">. Podem ser ignorados o TCR e zeros à esquerda do lacre que serão acrescidos ao avançar "
                          "para o próximo campo");
  };
  const struct {
    const char *clicado;
    const char *depois; // where Shift+Tab takes the focus
    QString antes, dica;
  } casos[] = {
      {"NR_LAC_EXT_APLIC_APOS1", "NR_LAC_EXT_REMOV_ANTES2", aplicado("NR_LAC_EXT_APLIC_APOS1"), removido},
      {"NR_LAC_EXT_REMOV_ANTES1", "NR_MFD_APOS", removido, QString()},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.clicado);
    QLineEdit *campo = edit(c.clicado);
    ASSERT_NE(campo, nullptr);
    ASSERT_TRUE(campo->isEnabled());
    ev::Clica(campo);
    ev::Espera(100);
    ASSERT_EQ(QApplication::focusWidget(), campo);
    EXPECT_EQ(form->stMensagens->text(), c.antes);
    ev::Tecla(Qt::Key_Backtab, Qt::ShiftModifier);
    ev::Espera(100);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(c.depois));
    EXPECT_EQ(form->stMensagens->text(), c.dica);
  }
}

namespace {
// Counts the taxpayer's look-ups sent to the server.
struct ConsultasDoContribuinte {
  explicit ConsultasDoContribuinte(ClientDataSet *ds) {
    ligacao = QObject::connect(ds, &ClientDataSet::stateChanged, [this, ds] {
      if (ds->State() == DataSetState::Browse && ds->CommandText.contains(QStringLiteral("VWUSUARIOS_ECF")))
        ++vezes;
    });
  }
  ~ConsultasDoContribuinte() { QObject::disconnect(ligacao); }
  int vezes = 0;
  QMetaObject::Connection ligacao;
};
} // namespace

// The taxpayer's registration with a wrong check digit, after one looked up
// and kept, under each action that uses the record, as the window system
// gives it: said once, in the form's words, and the action goes no further
// (no save, no other page, no report, no question, no look-up sent), the
// registration kept as typed in its box with the focus, the record's own the
// one before.
TEST_F(TeclasTest, ARefusedRegistrationIsSaidOnceUnderEveryActionAndNeverKept) {
  const struct {
    const char *nome;
    std::function<void(TfManutencao *)> age;
  } acoes[] = {
      {"nbPost", [](TfManutencao *f) { ev::Clica(f->findChild<QToolButton *>("nbPost")); }},
      {"Tab", [](TfManutencao *) { ev::Tecla(Qt::Key_Tab); }},
      {"Parte 2",
       [](TfManutencao *f) {
         QTabBar *abas = f->PageControl1->tabBar();
         ev::Clica(abas, abas->tabRect(1).center());
       }},
      {"Ctrl+Tab", [](TfManutencao *) { ev::Tecla(Qt::Key_Tab, Qt::ControlModifier); }},
      {"btValidarAtestado", [](TfManutencao *f) { ev::Clica(f->btValidarAtestado); }},
      {"btPreVisualizarAtestado", [](TfManutencao *f) { ev::Clica(f->btPreVisualizarAtestado); }},
      {"btConfirmarDadosAtestado", [](TfManutencao *f) { ev::Clica(f->btConfirmarDadosAtestado); }},
      {"DT_INTERV_INICIO", [](TfManutencao *f) { ev::Clica(f->Edit(QStringLiteral("DT_INTERV_INICIO"))); }},
  };
  for (const char *errada : {"1002003004644", "1002003004805"}) {
    for (const auto &c : acoes) {
      SCOPED_TRACE(std::string(c.nome) + " " + errada);
      novaManutencao();
      QLineEdit *ie = edit("CD_EMPRESA_IE");
      entra(ie);
      digita(QStringLiteral("1002003004642"), Qt::Key_Return);
      ASSERT_EQ(campo("CD_EMPRESA_IE")->AsString(), QStringLiteral("1002003004642"));
      entra(ie);
      ie->selectAll();
      QTest::keyClicks(ie, QString::fromLatin1(errada));
      QWidget *botao = form->findChild<QWidget *>(QString::fromLatin1(c.nome));
      ASSERT_TRUE(!botao || botao->isEnabled());
      ConsultasDoContribuinte consultas(dm->cdsGenerico);
      {
        CaixasReais caixas;
        c.age(form);
        ev::Espera(1000);
        EXPECT_EQ(caixas.vistas,
                  QStringList{Dialogs::applicationTitle() + QStringLiteral(": Inscrição do usuário de ECF inválida!")});
        EXPECT_EQ(caixas.inesperadas, QStringList());
      }
      EXPECT_EQ(consultas.vezes, 0);
      EXPECT_EQ(QApplication::focusWidget(), ie);
      EXPECT_EQ(ie->text(), QString::fromLatin1(errada));
      EXPECT_EQ(form->PageControl1->currentIndex(), 0);
      EXPECT_EQ(dm->cdsPendentes->State(), DataSetState::Insert);
      EXPECT_EQ(campo("CD_EMPRESA_IE")->AsString(), QStringLiteral("1002003004642"));

      // Mended, it is kept and looked up as the box is left.
      ie->selectAll();
      QTest::keyClicks(ie, QStringLiteral("1002003004804"));
      QTest::keyClick(ie, Qt::Key_Tab);
      QApplication::processEvents();
      EXPECT_EQ(campo("CD_EMPRESA_IE")->AsString(), QStringLiteral("1002003004804"));
      EXPECT_EQ(consultas.vezes, 1);

      dm->cdsPendentes->Cancel();
      if (form->isVisible())
        form->hide();
    }
  }
}

// Leaving over a refused registration drops it without a check: "Fechar"
// asks only its own question (Sim closes, Não keeps the text with the focus),
// the title bar's X closes at once. Nothing is looked up.
TEST_F(TeclasTest, LeavingOverARefusedRegistrationNeverChecksIt) {
  enum Saida { FecharSim, FecharNao, XDaJanela };
  for (const Saida saida : {FecharSim, FecharNao, XDaJanela}) {
    SCOPED_TRACE(int(saida));
    novaManutencao();
    QLineEdit *ie = edit("CD_EMPRESA_IE");
    entra(ie);
    ie->selectAll();
    QTest::keyClicks(ie, QStringLiteral("1002003004805"));
    ConsultasDoContribuinte consultas(dm->cdsGenerico);
    CaixasReais caixas;
    const QString pergunta = QStringLiteral("Você está fechando esta sessão sem salvar o registro atual!");
    if (saida == XDaJanela) {
      ev::FechaNaFila(form);
    } else {
      caixas.clica(pergunta, saida == FecharSim ? QStringLiteral("Sim") : QStringLiteral("Não"));
      ev::Clica(form->btFechar);
    }
    ev::Espera(800);
    EXPECT_EQ(caixas.vistas.filter(QStringLiteral("inválida")), QStringList());
    EXPECT_EQ(caixas.inesperadas, QStringList());
    EXPECT_EQ(consultas.vezes, 0);
    EXPECT_EQ(caixas.vistas.filter(pergunta).size(), saida == XDaJanela ? 0 : 1);
    EXPECT_EQ(form->isVisible(), saida == FecharNao);
    if (saida == FecharNao) {
      EXPECT_EQ(QApplication::focusWidget(), ie);
      EXPECT_EQ(ie->text(), QStringLiteral("1002003004805"));
    }
    if (dm->cdsPendentes->Active())
      dm->cdsPendentes->Cancel();
    if (form->isVisible())
      form->hide();
  }
}

// The window losing the keyboard (another program's window activated) over a
// registration typed, refused or not: nothing is said or looked up, and the
// text waits in its box with the focus when the window is back.
TEST_F(TeclasTest, AWindowLosingTheKeyboardRaisesNothing) {
  QWidget outroPrograma;
  outroPrograma.resize(200, 100);
  for (const char *digitada : {"1002003004805", "1002003004642"}) {
    SCOPED_TRACE(digitada);
    novaManutencao();
    QLineEdit *ie = edit("CD_EMPRESA_IE");
    entra(ie);
    ie->selectAll();
    QTest::keyClicks(ie, QString::fromLatin1(digitada));
    ConsultasDoContribuinte consultas(dm->cdsGenerico);
    CaixasReais caixas;
    outroPrograma.show();
    ev::AtivaNaFila(&outroPrograma);
    ev::Espera(500);
    EXPECT_FALSE(form->isActiveWindow());
    EXPECT_EQ(caixas.vistas, QStringList());
    EXPECT_EQ(consultas.vezes, 0);
    outroPrograma.hide();
    ev::AtivaNaFila(form);
    ev::Espera(500);
    EXPECT_EQ(caixas.vistas, QStringList());
    EXPECT_EQ(consultas.vezes, 0);
    EXPECT_EQ(QApplication::focusWidget(), ie);
    EXPECT_EQ(ie->text(), QString::fromLatin1(digitada));
    dm->cdsPendentes->Cancel();
    if (form->isVisible())
      form->hide();
  }
}

// A date refused in "Início" and a button that opens a window, or a click on
// the registration: the date is said once, the window does not open and the
// registration is not looked up.
TEST_F(TeclasTest, AButtonThatOpensAWindowOverARefusedDateStopsFirst) {
  const struct {
    const char *nome;
    std::function<void(TfManutencao *)> age;
  } acoes[] = {
      {"btDadosComplementares", [](TfManutencao *f) { ev::Clica(f->btDadosComplementares); }},
      {"CD_EMPRESA_IE", [](TfManutencao *f) { ev::Clica(f->Edit(QStringLiteral("CD_EMPRESA_IE"))); }},
  };
  TfLacracaoInicial lacracao; // what "Dados complementares" would open
  for (const auto &c : acoes) {
    SCOPED_TRACE(c.nome);
    abre(1);
    edit("DT_INTERV_INICIO")->setFocus();
    navegador("nbInsert")->click();
    QApplication::processEvents();
    QLineEdit *ie = edit("CD_EMPRESA_IE");
    entra(ie);
    digita(QStringLiteral("1002003004804"), Qt::Key_Return);
    QComboBox *m = combo("DbComboMotivo");
    m->setCurrentIndex(0); // 01, an initial sealing: "Dados complementares" works
    emit m->activated(0);
    QApplication::processEvents();
    form->AplicaRegras(true);
    QLineEdit *inicio = edit("DT_INTERV_INICIO");
    entra(inicio);
    inicio->selectAll();
    QTest::keyClick(inicio, Qt::Key_Delete);
    inicio->home(false);
    QTest::keyClicks(inicio, QStringLiteral("31042024"));
    QWidget *alvo = form->findChild<QWidget *>(QString::fromLatin1(c.nome));
    ASSERT_TRUE(alvo && alvo->isEnabled());
    ConsultasDoContribuinte consultas(dm->cdsGenerico);
    {
      CaixasReais caixas;
      c.age(form);
      ev::Espera(1000);
      EXPECT_EQ(caixas.vistas, QStringList{Dialogs::applicationTitle() + QStringLiteral(": Campo ") +
                                           campo("DT_INTERV_INICIO")->DisplayName() +
                                           QStringLiteral(" não corresponde uma data válida!")});
      EXPECT_EQ(caixas.inesperadas, QStringList()); // no window opened
    }
    EXPECT_EQ(consultas.vezes, 0);
    EXPECT_EQ(QApplication::focusWidget(), inicio);
    EXPECT_EQ(inicio->displayText(), QStringLiteral("31/04/2024"));
    dm->cdsPendentes->Cancel();
    if (form->isVisible())
      form->hide();
  }
}

// The fields of the form with a rule of their own besides the registration:
// what each refuses, in the form's words, and what it keeps once mended.
struct CampoComRegra {
  int tipo;
  const char *campo, *recusado, *mensagem, *aceito, *gravado;
};
void PrintTo(const CampoComRegra &c, std::ostream *os) { *os << c.campo << " " << c.recusado; }

class CampoComRegraTest : public TeclasTest, public ::testing::WithParamInterface<CampoComRegra> {
 protected:
  // A new certificate of the case's usage type with what a save asks for,
  // the case's box editable as the form's rules make it, the refused value
  // typed in it.
  QLineEdit *digitaRecusado() {
    const CampoComRegra &c = GetParam();
    abre(c.tipo);
    edit("DT_INTERV_INICIO")->setFocus();
    navegador("nbInsert")->click();
    QApplication::processEvents();
    preencheCompleto();
    if (c.tipo == 2)
      campo("CD_EMPRESA_IE")->setAsString(QStringLiteral("0000000000000"));
    // An MFD whose seal is removed and applied in a maintenance.
    campo("DS_ECF_MFD")->setAsString(QStringLiteral("REMOVÍVEL LACRADA"));
    form->AplicaRegras(true);
    dialogs.clearShown();
    QLineEdit *e = edit(c.campo);
    entra(e);
    EXPECT_FALSE(SomenteLeitura(e));
    EXPECT_EQ(QApplication::focusWidget(), e);
    e->selectAll();
    QTest::keyClicks(e, QString::fromLatin1(c.recusado));
    return e;
  }
  void fim() {
    if (dm->cdsPendentes->Active())
      dm->cdsPendentes->Cancel();
    if (form->isVisible())
      form->hide();
  }
};

// A refused value under each action that uses the record, as the window
// system gives it: said once, and the action goes no further (no save, no
// other page, no report), the value kept as typed in its box with the focus,
// the record's own the one before. Mended, the box keeps it completed as it
// is left and the same click saves.
TEST_P(CampoComRegraTest, ARefusedValueIsSaidOnceUnderEveryActionAndNeverKept) {
  const CampoComRegra &c = GetParam();
  const struct {
    const char *nome;
    std::function<void(TfManutencao *)> age;
  } acoes[] = {
      {"nbPost", [](TfManutencao *f) { ev::Clica(f->findChild<QToolButton *>("nbPost")); }},
      {"Ctrl+Tab", [](TfManutencao *) { ev::Tecla(Qt::Key_Tab, Qt::ControlModifier); }},
      {"aba",
       [](TfManutencao *f) {
         // Another page's tab, by a click.
         QTabBar *abas = f->PageControl1->tabBar();
         for (int i = abas->count() - 1; i >= 0; --i)
           if (i != abas->currentIndex() && abas->isTabVisible(i)) {
             ev::Clica(abas, abas->tabRect(i).center());
             return;
           }
         ADD_FAILURE() << "no other tab";
       }},
      {"btValidarAtestado", [](TfManutencao *f) { ev::Clica(f->btValidarAtestado); }},
      {"btPreVisualizarAtestado", [](TfManutencao *f) { ev::Clica(f->btPreVisualizarAtestado); }},
      {"btConfirmarDadosAtestado", [](TfManutencao *f) { ev::Clica(f->btConfirmarDadosAtestado); }},
  };
  for (const auto &a : acoes) {
    SCOPED_TRACE(a.nome);
    QLineEdit *e = digitaRecusado();
    QWidget *botao = form->findChild<QWidget *>(QString::fromLatin1(a.nome));
    ASSERT_TRUE(!botao || botao->isEnabled());
    const QString antes = campo(c.campo)->AsString();
    const int pagina = form->PageControl1->currentIndex();
    {
      CaixasReais caixas;
      a.age(form);
      ev::Espera(1000);
      EXPECT_EQ(caixas.vistas,
                QStringList{Dialogs::applicationTitle() + QStringLiteral(": ") + QString::fromUtf8(c.mensagem)});
      EXPECT_EQ(caixas.inesperadas, QStringList());
    }
    EXPECT_EQ(QApplication::focusWidget(), e);
    EXPECT_EQ(e->text(), QString::fromLatin1(c.recusado));
    EXPECT_EQ(form->PageControl1->currentIndex(), pagina);
    EXPECT_EQ(dm->cdsPendentes->State(), DataSetState::Insert);
    EXPECT_EQ(campo(c.campo)->AsString(), antes);

    // Mended, it is kept, completed, as the box is left.
    e->selectAll();
    QTest::keyClicks(e, QString::fromLatin1(c.aceito));
    QTest::keyClick(e, Qt::Key_Tab);
    ev::Espera(300);
    EXPECT_EQ(campo(c.campo)->AsString(), QString::fromLatin1(c.gravado));
    fim();
  }

  // Mended in the box, the click on ✓ that stopped saves it.
  QLineEdit *e = digitaRecusado();
  e->selectAll();
  QTest::keyClicks(e, QString::fromLatin1(c.aceito));
  {
    CaixasReais caixas;
    ev::Clica(form->findChild<QToolButton *>("nbPost"));
    ev::Espera(1000);
    EXPECT_EQ(caixas.vistas.filter(QString::fromUtf8(c.mensagem)), QStringList());
  }
  EXPECT_EQ(campo(c.campo)->AsString(), QString::fromLatin1(c.gravado));
  fim();
}

// The red X and "Fechar" answered "Sim" over a refused value drop it without
// a word about it.
TEST_P(CampoComRegraTest, CancelOrCloseOverARefusedValueNeverChecksIt) {
  const CampoComRegra &c = GetParam();
  for (const bool fecha : {false, true}) {
    SCOPED_TRACE(fecha ? "Fechar, Sim" : "X");
    digitaRecusado();
    {
      CaixasReais caixas;
      if (fecha) {
        caixas.clica(QStringLiteral("Você está fechando esta sessão sem salvar o registro atual!"),
                     QStringLiteral("Sim"));
        ev::Clica(form->btFechar);
      } else {
        ev::Clica(navegador("nbCancel"));
      }
      ev::Espera(800);
      EXPECT_EQ(caixas.vistas.filter(QString::fromUtf8(c.mensagem)), QStringList());
      EXPECT_EQ(caixas.inesperadas, QStringList());
      EXPECT_EQ(caixas.pendentes(), 0);
    }
    if (fecha) {
      EXPECT_FALSE(form->isVisible());
    } else {
      EXPECT_EQ(dm->cdsPendentes->State(), DataSetState::Browse);
      EXPECT_NE(edit(c.campo)->text(), QString::fromLatin1(c.recusado));
    }
    fim();
  }
}

INSTANTIATE_TEST_SUITE_P(Campos, CampoComRegraTest,
                         ::testing::Values(CampoComRegra{1, "NR_LAC_INT_MFD_REMOVIDA", "12X",
                                                         "Campo deve conter somente dígitos!", "4711", "000000004711"},
                                           CampoComRegra{1, "NR_LAC_INT_MFD_APLICADA", "12-3", "Informação inválida!",
                                                         "88", "000000000088"},
                                           CampoComRegra{2, "CD_EMPRESA_CNPJ", "56789012000101",
                                                         "CNPJ da empresa desenvolvedora de PAF inválido!",
                                                         "56789012000100", "56789012000100"}));
