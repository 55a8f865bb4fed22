// What the user does to a window while a job started there runs: nothing runs
// inside the job; what they did meanwhile comes after it as they meant it.
// The input is queued as the window system queues it, so a wait that holds
// the user's input back holds it back here too.
#include "platform/ui/Dialogs.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/RodaComFoco.h"
#include "platform/ui/TrabalhoDaJanela.h"
#include "support/EventosDoSistema.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest/QTest>
#include <functional>
#include <gtest/gtest.h>

namespace ev = EventosDoSistema;

namespace {
// A wait as a request to the server makes: the user's input held back.
void EsperaDoServidor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}

QMessageBox *CaixaAberta() { return qobject_cast<QMessageBox *>(QApplication::activeModalWidget()); }

// A form with two fields and two buttons. Leaving the first field does work
// that waits for the server (and may refuse to be left); the button runs a
// job that waits too. `ordem` says what ran, in order.
class Formulario : public QWidget {
 public:
  Formulario() {
    auto *l = new QVBoxLayout(this);
    campo = new QLineEdit(this);
    campo->setObjectName(QStringLiteral("campo"));
    outroCampo = new QLineEdit(this);
    bt = new QPushButton(QStringLiteral("Executar"), this);
    outro = new QPushButton(QStringLiteral("&Outro"), this);
    for (QWidget *w : {static_cast<QWidget *>(campo), static_cast<QWidget *>(outroCampo),
                       static_cast<QWidget *>(bt), static_cast<QWidget *>(outro)})
      l->addWidget(w);
    campo->installEventFilter(this);
    QObject::connect(bt, &QPushButton::clicked, this, [this] {
      ordem << QStringLiteral("executar");
      if (trabalho)
        trabalho();
      else
        EsperaDoServidor(300);
      ordem << QStringLiteral("fim do trabalho");
    });
    QObject::connect(outro, &QPushButton::clicked, this, [this] { ordem << QStringLiteral("outro"); });
    resize(300, 200);
  }
  bool eventFilter(QObject *o, QEvent *e) override {
    if (o == campo && e->type() == QEvent::FocusOut && esperaAoSair > 0) {
      ordem << QStringLiteral("saída do campo");
      EsperaDoServidor(esperaAoSair);
      if (recusaSaida)
        campo->setFocus();
    }
    return QWidget::eventFilter(o, e);
  }
  void changeEvent(QEvent *e) override {
    if (e->type() == QEvent::ActivationChange)
      ordem << (isActiveWindow() ? QStringLiteral("ativação") : QStringLiteral("desativação"));
    QWidget::changeEvent(e);
  }
  void closeEvent(QCloseEvent *e) override {
    ordem << QStringLiteral("fechamento");
    QWidget::closeEvent(e);
  }
  QLineEdit *campo, *outroCampo;
  QPushButton *bt, *outro;
  int esperaAoSair = 0;
  bool recusaSaida = false;
  std::function<void()> trabalho;
  QStringList ordem;
};

class TrabalhoDaJanelaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KeyState::install();
    KeyState::releaseAll();
    f.show();
    QApplication::setActiveWindow(&f);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    f.ordem.clear();
  }
  void TearDown() override {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *b = qobject_cast<QMessageBox *>(w))
        b->close();
    ev::Espera(20);
  }
  Formulario f;
};
} // namespace

// A click on a button straight from a field whose leaving work waits for the
// server: the leaving work runs, then the button's work, once; the button is
// not left drawn pressed. A field that refuses to be left keeps the focus and
// the click is not run.
TEST_F(TrabalhoDaJanelaTest, AClickThatLeavesAFieldRunsAfterTheFieldsWorkUnlessTheFieldKeepsTheFocus) {
  const struct {
    const char *nome;
    bool recusa;
    QStringList ordem;
  } casos[] = {
      {"the field lets go", false,
       {QStringLiteral("saída do campo"), QStringLiteral("executar"), QStringLiteral("fim do trabalho")}},
      {"the field refuses", true, {QStringLiteral("saída do campo")}},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.nome);
    f.ordem.clear();
    f.campo->setFocus();
    f.esperaAoSair = 400;
    f.recusaSaida = c.recusa;
    ev::Clica(f.bt);
    ev::Espera(1200);
    EXPECT_EQ(f.ordem, c.ordem);
    EXPECT_FALSE(f.bt->isDown());
    EXPECT_EQ(QApplication::focusWidget(), c.recusa ? static_cast<QWidget *>(f.campo) : f.bt);
    // The next click is the user's as usual.
    f.esperaAoSair = 0;
    f.ordem.clear();
    ev::Clica(f.outro);
    ev::Espera(100);
    EXPECT_EQ(f.ordem, QStringList{QStringLiteral("outro")});
  }
}

// During a job: a second click on its button and a click on another button
// are not run, neither in the job nor after it; the window's activation comes
// after the job, its deactivation at once.
TEST_F(TrabalhoDaJanelaTest, ClicksDuringAJobAreRefusedAndTheActivationWaits) {
  bool emCurso = false;
  QTimer::singleShot(100, &f, [&] {
    emCurso = TrabalhoDaJanela::EmCurso(&f);
    ev::Clica(f.bt);
    ev::Clica(f.outro);
    // Another window comes to the front and the form is activated again.
    QApplication::setActiveWindow(nullptr);
    QApplication::setActiveWindow(&f);
  });
  ev::Clica(f.bt);
  ev::Espera(800);
  EXPECT_TRUE(emCurso);
  EXPECT_EQ(f.ordem, (QStringList{QStringLiteral("executar"), QStringLiteral("desativação"),
                                  QStringLiteral("fim do trabalho"), QStringLiteral("ativação")}));
  EXPECT_FALSE(TrabalhoDaJanela::EmCurso(&f));

  // Once the job is over the window is the user's again.
  f.ordem.clear();
  ev::Clica(f.outro);
  ev::Espera(100);
  EXPECT_TRUE(ev::Fecha(&f));
  // (the closed window loses the focus too)
  EXPECT_EQ(f.ordem.mid(0, 2), (QStringList{QStringLiteral("outro"), QStringLiteral("fechamento")}));
}

// Keys typed while a job runs land after it, in order, where the focus is
// then: typed at 15 ms a key through a job that moves the focus on, and
// through one whose window sets itself aside (disabled) while it works.
TEST_F(TrabalhoDaJanelaTest, KeysTypedDuringAJobLandInOrderWhereTheFocusIsWhenItEnds) {
  const struct {
    const char *nome;
    bool desabilita;
  } casos[] = {{"a job that moves the focus on", false}, {"a window disabled while it works", true}};
  for (const auto &c : casos) {
    SCOPED_TRACE(c.nome);
    f.campo->clear();
    f.outroCampo->clear();
    f.campo->setFocus();
    QObject::disconnect(f.campo, &QLineEdit::returnPressed, nullptr, nullptr);
    QObject::connect(f.campo, &QLineEdit::returnPressed, &f, [this, c] {
      if (c.desabilita) {
        // Disabled, the window loses its focus; nothing gives it back.
        f.outroCampo->setFocus();
        f.setEnabled(false);
        EsperaDoServidor(400);
        f.setEnabled(true);
      } else {
        f.outroCampo->setFocus();
        EsperaDoServidor(400);
      }
    });
    ev::Espera(20);
    ev::DigitaAos(QStringLiteral("1002\rSenha2025"), 15);
    ev::Espera(1500);
    EXPECT_EQ(f.campo->text(), QStringLiteral("1002"));
    EXPECT_EQ(f.outroCampo->text(), QStringLiteral("Senha2025"));
  }
}

// An Esc typed during a job that took it as its cancel has done its work and
// is not typed again after the job; one the job never looked at comes after
// it like any key.
TEST_F(TrabalhoDaJanelaTest, AnEscTheJobTookIsNotTypedAgain) {
  for (const bool olha : {true, false}) {
    SCOPED_TRACE(olha ? "the job looks at the keyboard" : "the job never looks");
    int escsNaJanela = 0;
    bool cancelado = false;
    struct ContaEsc : QObject {
      int *n;
      explicit ContaEsc(int *c) : n(c) {}
      bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Escape)
          ++*n;
        return false;
      }
    } conta(&escsNaJanela);
    f.bt->installEventFilter(&conta);
    f.trabalho = [&] {
      KeyState::Job job(&f);
      QTimer::singleShot(60, &f, [] { ev::Tecla(Qt::Key_Escape); });
      for (int i = 0; i < 20 && !cancelado; ++i) {
        EsperaDoServidor(20);
        if (olha) {
          QCoreApplication::processEvents(); // the keyboard looked at, as the long jobs do
          cancelado = KeyState::isKeyDown(Qt::Key_Escape) || KeyState::takePress(Qt::Key_Escape, 5000);
        }
      }
    };
    f.bt->setFocus();
    ev::Clica(f.bt);
    ev::Espera(1200);
    f.bt->removeEventFilter(&conta);
    f.trabalho = nullptr;
    EXPECT_EQ(cancelado, olha);
    EXPECT_EQ(escsNaJanela, olha ? 0 : 1);
  }
}

// A job started from a menu the window opened is the window's: its close
// from the window system is refused meanwhile, with a notice the user sees;
// once the job is over the window closes.
TEST_F(TrabalhoDaJanelaTest, AJobStartedFromAMenuIsTheJobOfTheWindowThatOpenedIt) {
  QMenu menu(&f);
  QAction *acao = menu.addAction(QStringLiteral("G.4 - Exportar"));
  bool emCursoNaJanela = false, fechou = true;
  QObject::connect(acao, &QAction::triggered, &f, [&] {
    f.ordem << QStringLiteral("menu");
    emCursoNaJanela = TrabalhoDaJanela::EmCurso(&f);
    fechou = ev::Fecha(&f);
    EsperaDoServidor(200);
    f.ordem << QStringLiteral("fim do menu");
  });
  menu.popup(f.mapToGlobal(QPoint(10, 10)));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
  ev::Clica(&menu, menu.actionGeometry(acao).center());
  ev::Espera(500);
  EXPECT_TRUE(emCursoNaJanela);
  EXPECT_FALSE(fechou);
  EXPECT_TRUE(f.isVisible());
  EXPECT_FALSE(f.ordem.contains(QStringLiteral("fechamento")));
  EXPECT_TRUE(f.ordem.contains(QStringLiteral("fim do menu")));
  QMessageBox *aviso = f.findChild<QMessageBox *>(QStringLiteral("AvisoDeFechamento"));
  ASSERT_NE(aviso, nullptr);
  EXPECT_TRUE(aviso->isVisible());
  EXPECT_EQ(aviso->text(), TrabalhoDaJanela::AvisoDeFechamento());
  // Its text whole on one line.
  const auto *texto = aviso->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
  ASSERT_NE(texto, nullptr);
  EXPECT_GE(texto->width(), texto->fontMetrics().horizontalAdvance(TrabalhoDaJanela::AvisoDeFechamento()));
  aviso->close();
  ev::Espera(20);
  EXPECT_TRUE(ev::Fecha(&f));
}

// The wheel turned over a list or spin box the user is not in changes
// nothing; in the box with the focus it goes through the items.
TEST_F(TrabalhoDaJanelaTest, TheWheelChangesOnlyTheBoxWithTheFocus) {
  RodaComFoco::instala();
  auto *lista = new QComboBox(&f);
  lista->addItems({QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03")});
  auto *numero = new QSpinBox(&f);
  f.layout()->addWidget(lista);
  f.layout()->addWidget(numero);
  ev::Espera(20);
  f.campo->setFocus();
  ev::Roda(lista, -1);
  ev::Roda(numero, 1);
  ev::Espera(50);
  EXPECT_EQ(lista->currentIndex(), 0);
  EXPECT_EQ(numero->value(), 0);
  lista->setFocus();
  ev::Roda(lista, -1);
  ev::Espera(50);
  EXPECT_EQ(lista->currentIndex(), 1);
}

// A click on a window the window system has not made active yet (a box just
// shown): the press gives the focus in that window and the click runs.
TEST_F(TrabalhoDaJanelaTest, AClickOnAWindowNotYetActiveRuns) {
  QWidget caixa(&f, Qt::Dialog);
  auto *campoDaCaixa = new QLineEdit(&caixa);
  auto *ok = new QPushButton(QStringLiteral("OK"), &caixa);
  ok->move(0, 40);
  caixa.resize(200, 100);
  caixa.show();
  campoDaCaixa->setFocus();
  QApplication::setActiveWindow(&f);
  ASSERT_FALSE(caixa.isActiveWindow());
  int cliques = 0;
  QObject::connect(ok, &QPushButton::clicked, [&cliques] { ++cliques; });
  QTest::mouseClick(ok, Qt::LeftButton);
  EXPECT_EQ(cliques, 1);
  EXPECT_FALSE(ok->isDown());
}

// Keys typed while a job waits, before the job shows a box: they were typed
// for a road that no longer holds. They answer neither the box (a Return
// typed ahead) nor land after it where the focus is then; keys typed into
// the box once it shows are its own.
TEST_F(TrabalhoDaJanelaTest, KeysTypedBeforeTheJobsBoxAreGivenNeitherToTheBoxNorAfterIt) {
  f.outroCampo->clear();
  QString respostaDaCaixa;
  bool caixaAbertaAposAsTeclas = false;
  f.trabalho = [&] {
    f.outroCampo->setFocus();
    QTimer::singleShot(30, &f, [] { ev::Digita(QStringLiteral("123\r")); });
    EsperaDoServidor(200);
    QTimer::singleShot(300, &f, [&] {
      caixaAbertaAposAsTeclas = CaixaAberta() != nullptr;
      ev::Tecla(Qt::Key_Escape); // typed into the box: its "Não"
    });
    const int r = Dialogs::instance().MessageBox(QStringLiteral("Confirma inclusão?"), QStringLiteral("Inclusão"),
                                                 mbYes | mbNo, MsgIcon::Question, mbYes, &f);
    respostaDaCaixa = r == mrYes ? QStringLiteral("Sim") : QStringLiteral("Não");
  };
  ev::Clica(f.bt);
  ev::Espera(1000);
  f.trabalho = nullptr;
  EXPECT_TRUE(caixaAbertaAposAsTeclas);
  EXPECT_EQ(respostaDaCaixa, QStringLiteral("Não"));
  EXPECT_EQ(f.outroCampo->text(), QString());
}

// Keys typed at once after a question is answered (Alt+S, or a click on
// "Sim") are the user's for the form the job opens next, typed ahead of it
// before it shows or has the keyboard: none is lost, in order, and a Return
// among them confirms it. A form of buttons alone takes none of them.
TEST_F(TrabalhoDaJanelaTest, KeysTypedRightAfterAnAnswerReachTheFormThatFollows) {
  const struct {
    const char *como;
    std::function<void()> responde;
  } respostas[] = {
      {"Alt+S", [] { ev::Tecla(Qt::Key_S, Qt::AltModifier); }},
      {"clique em Sim",
       [] {
         for (QAbstractButton *b : CaixaAberta()->buttons())
           if (b->text() == QStringLiteral("&Sim"))
             ev::Clica(b);
       }},
  };
  for (const auto &r : respostas) {
    SCOPED_TRACE(r.como);
    QString digitado;
    bool confirmado = false;
    f.trabalho = [&] {
      QTimer::singleShot(100, &f, [&r] {
        ASSERT_NE(CaixaAberta(), nullptr);
        r.responde();
        ev::Digita(QStringLiteral("FT0100000123\r"));
      });
      if (Dialogs::instance().MessageBox(QStringLiteral("Confirma a transmissão do atestado\nao servidor da QAL?"),
                                         QStringLiteral("Transmissão do Atestado"), mbYes | mbNo, MsgIcon::Question,
                                         mbNo, &f) != mrYes)
        return;
      QDialog formulario(&f);
      formulario.setWindowTitle(QStringLiteral("Formulário para confirmação do Nr. ECF"));
      auto *serie = new QLineEdit(&formulario);
      auto *ok = new QPushButton(QStringLiteral("OK"), &formulario);
      ok->setDefault(true);
      QObject::connect(ok, &QPushButton::clicked, &formulario, &QDialog::accept);
      serie->setFocus();
      QTimer::singleShot(800, &formulario, &QDialog::reject);
      confirmado = formulario.exec() == QDialog::Accepted;
      digitado = serie->text();
    };
    ev::Clica(f.bt);
    ev::Espera(1200);
    f.trabalho = nullptr;
    EXPECT_EQ(digitado, QStringLiteral("FT0100000123"));
    EXPECT_TRUE(confirmado);
    EXPECT_EQ(f.campo->text(), QString());
    EXPECT_EQ(f.outroCampo->text(), QString());
  }
  // A box of buttons alone after the answer: the keys answer nothing.
  QString resposta;
  f.trabalho = [&] {
    QTimer::singleShot(100, &f, [] {
      ev::Tecla(Qt::Key_S, Qt::AltModifier);
      ev::Digita(QStringLiteral("\r"));
    });
    if (Dialogs::instance().MessageBox(QStringLiteral("Confirma?"), QStringLiteral("Pergunta"), mbYes | mbNo,
                                       MsgIcon::Question, mbNo, &f) != mrYes)
      return;
    QTimer::singleShot(600, &f, [] { ev::Tecla(Qt::Key_Escape); });
    resposta = Dialogs::instance().MessageBox(QStringLiteral("Segunda pergunta?"), QStringLiteral("Pergunta"),
                                              mbYes | mbNo, MsgIcon::Question, mbYes, &f) == mrYes
                   ? QStringLiteral("Sim")
                   : QStringLiteral("Não");
  };
  ev::Clica(f.bt);
  ev::Espera(1200);
  f.trabalho = nullptr;
  EXPECT_EQ(resposta, QStringLiteral("Não"));
}

// A key typed on a button during its job is that button's press, like a
// second click: never run later, on the button or on whatever has the focus
// when the job ends (the job's button disabled itself, and the focus went on
// to the next one), and never an answer to the question its job asks. A
// single Space runs the button once, and its question waits for its answer.
TEST_F(TrabalhoDaJanelaTest, AKeyTypedOnAButtonDuringItsJobIsNeverRunLater) {
  const struct {
    const char *nome;
    bool pergunta;
  } casos[] = {{"the job disables its button", false}, {"the job asks a question", true}};
  for (const auto &c : casos) {
    SCOPED_TRACE(c.nome);
    f.ordem.clear();
    int perguntas = 0;
    bool esperaResposta = false;
    f.trabalho = [&] {
      if (c.pergunta) {
        ++perguntas;
        QTimer::singleShot(300, &f, [&] {
          esperaResposta = CaixaAberta() != nullptr;
          ev::Tecla(Qt::Key_Escape);
        });
        Dialogs::instance().MessageBox(QStringLiteral("Confirma as modificações indicadas no script?"),
                                       QStringLiteral("Confirmação"), mbYes | mbNo, MsgIcon::Question, mbNo, &f);
      } else {
        f.bt->setEnabled(false); // the focus goes on to "Outro"
        EsperaDoServidor(300);
        f.bt->setEnabled(true);
      }
    };
    f.bt->setFocus();
    ev::Espera(20);
    // Space pressed twice quickly.
    ev::Tecla(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    ev::Tecla(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    ev::Espera(900);
    f.trabalho = nullptr;
    f.ordem.removeAll(QStringLiteral("ativação")); // the box's comings and goings
    f.ordem.removeAll(QStringLiteral("desativação"));
    EXPECT_EQ(f.ordem, (QStringList{QStringLiteral("executar"), QStringLiteral("fim do trabalho")}));
    if (c.pergunta) {
      EXPECT_EQ(perguntas, 1);
      EXPECT_TRUE(esperaResposta);
      EXPECT_EQ(CaixaAberta(), nullptr);
    }
  }
}

// A button's mnemonic typed during a job (Alt+O for "&Outro") is never run
// after it, though the keys typed with it land in the field as typed.
TEST_F(TrabalhoDaJanelaTest, AMnemonicTypedDuringAJobIsNeverRunLater) {
  f.outroCampo->clear();
  f.trabalho = [this] {
    f.outroCampo->setFocus();
    QTimer::singleShot(30, &f, [] {
      ev::Tecla(Qt::Key_O, Qt::AltModifier, QStringLiteral("o"));
      ev::Digita(QStringLiteral("12"));
    });
    EsperaDoServidor(300);
  };
  ev::Clica(f.bt);
  ev::Espera(800);
  f.trabalho = nullptr;
  EXPECT_EQ(f.ordem, (QStringList{QStringLiteral("executar"), QStringLiteral("fim do trabalho")}));
  EXPECT_EQ(f.outroCampo->text(), QStringLiteral("12"));
}

// A click on another field during a job is dropped, and so are the keys
// typed after it: they were meant for that field, never for the one the user
// left. A click inside the field being typed in keeps them there.
TEST_F(TrabalhoDaJanelaTest, KeysTypedAfterADroppedClickOnAnotherFieldLandNowhere) {
  const struct {
    const char *nome;
    bool noMesmoCampo;
    QString campo, outroCampo;
  } casos[] = {
      {"a click on the other field", false, QStringLiteral("00000-0"), QString()},
      {"a click in the field typed in", true, QStringLiteral("00000-099"), QString()},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.nome);
    f.campo->setText(QStringLiteral("00000-0"));
    f.outroCampo->clear();
    f.campo->setFocus();
    f.campo->end(false);
    QObject::disconnect(f.campo, &QLineEdit::returnPressed, nullptr, nullptr);
    QObject::connect(f.campo, &QLineEdit::returnPressed, &f, [] { EsperaDoServidor(400); });
    QTimer::singleShot(100, &f, [&] {
      ev::Clica(c.noMesmoCampo ? f.campo : f.outroCampo, QPoint(f.campo->width() - 3, f.campo->height() / 2));
      ev::Digita(QStringLiteral("99"));
    });
    ev::Tecla(Qt::Key_Return);
    ev::Espera(900);
    EXPECT_EQ(f.campo->text(), c.campo);
    EXPECT_EQ(f.outroCampo->text(), c.outroCampo);
  }
}

// A form the job opens by itself (exec, not through the box service): a close
// from the title bar held back by the job's wait is refused with its notice,
// not lost; keys the window system sends to the blocked window once the form
// is on the screen are the form's (the window manager gives it the keyboard
// on its own time).
TEST_F(TrabalhoDaJanelaTest, AFormTheJobOpensItselfTakesTheKeysAndTheHeldCloseIsNoticed) {
  QString digitado;
  f.trabalho = [&] {
    QTimer::singleShot(50, &f, [this] { ev::FechaNaFila(&f); });
    EsperaDoServidor(200);
    QDialog formulario(&f);
    formulario.setWindowTitle(QStringLiteral("Formulário para confirmação do Nr. ECF"));
    auto *serie = new QLineEdit(&formulario);
    QTimer::singleShot(100, &f, [this] { ev::DigitaNaJanela(&f, QStringLiteral("FT0100000140")); });
    QTimer::singleShot(400, &formulario, &QDialog::accept);
    formulario.exec();
    digitado = serie->text();
  };
  ev::Clica(f.bt);
  ev::Espera(1000);
  f.trabalho = nullptr;
  EXPECT_EQ(digitado, QStringLiteral("FT0100000140"));
  EXPECT_TRUE(f.isVisible());
  EXPECT_FALSE(f.ordem.contains(QStringLiteral("fechamento")));
  QMessageBox *aviso = f.findChild<QMessageBox *>(QStringLiteral("AvisoDeFechamento"));
  ASSERT_NE(aviso, nullptr);
  EXPECT_TRUE(aviso->isVisible());
}

// The notice of a refused close belongs to its window: another window coming
// to the front and the window activated again during the job bring it in
// front of the window, and it is in front when the job ends.
TEST_F(TrabalhoDaJanelaTest, TheNoticeOfARefusedCloseComesInFrontOfItsWindow) {
  QWidget outraJanela;
  outraJanela.resize(200, 100);
  outraJanela.show();
  QWidget *ativaDuranteOTrabalho = nullptr;
  f.trabalho = [&] {
    EXPECT_FALSE(ev::Fecha(&f));
    QApplication::setActiveWindow(&outraJanela);
    EsperaDoServidor(100);
    QApplication::setActiveWindow(&f);
    QTimer::singleShot(50, &f, [&] { ativaDuranteOTrabalho = QApplication::activeWindow(); });
    EsperaDoServidor(200);
    QApplication::setActiveWindow(&f);
  };
  ev::Clica(f.bt);
  ev::Espera(600);
  f.trabalho = nullptr;
  QMessageBox *aviso = f.findChild<QMessageBox *>(QStringLiteral("AvisoDeFechamento"));
  ASSERT_NE(aviso, nullptr);
  EXPECT_EQ(ativaDuranteOTrabalho, aviso);
  EXPECT_TRUE(aviso->isVisible());
  EXPECT_EQ(QApplication::activeWindow(), aviso);
  aviso->close();
}

// The close held by the job's wait is refused when the job's own box or form
// shows ("Script executado com sucesso!", a form of results): the notice comes
// in front of that box at once, as a window of it (the window manager keeps
// it above; whether it also takes the keyboard is the window manager's say),
// and its OK answers a click while the box waits. Once the box is closed, a
// notice still open is back over its window.
TEST_F(TrabalhoDaJanelaTest, TheNoticeOfARefusedCloseComesInFrontOfTheBoxTheJobShows) {
  const struct {
    const char *nome;
    bool formulario; // a form of its own shown by exec(), else the program's box
    bool respondeAviso;
  } casos[] = {
      {"the program's box, the notice answered", false, true},
      {"a form of results, the notice answered", true, true},
      {"the program's box, the notice left open", false, false},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.nome);
    QWindow *donoDoAviso = nullptr;
    QWindow *janelaDaCaixa = nullptr;
    bool avisoFechadoSobreACaixa = false;
    bool caixaAbertaAposOAviso = false;
    f.trabalho = [&] {
      QTimer::singleShot(50, &f, [this] { ev::FechaNaFila(&f); });
      EsperaDoServidor(200);
      const auto olha = [&](QWidget *caixa) {
        QTimer::singleShot(300, caixa, [&, caixa] {
          janelaDaCaixa = caixa->windowHandle();
          const QPointer<QMessageBox> aviso = caixa->findChild<QMessageBox *>(QStringLiteral("AvisoDeFechamento"));
          if (aviso && aviso->windowHandle())
            donoDoAviso = aviso->windowHandle()->transientParent();
          if (aviso && c.respondeAviso) {
            QAbstractButton *ok = aviso->button(QMessageBox::Ok);
            ev::Clica(ok);
            ev::Espera(100);
            avisoFechadoSobreACaixa = !aviso || !aviso->isVisible();
          }
          caixaAbertaAposOAviso = caixa->isVisible();
        });
        QTimer::singleShot(600, caixa, [caixa] {
          if (auto *d = qobject_cast<QDialog *>(caixa))
            d->done(QDialog::Accepted);
        });
      };
      if (c.formulario) {
        QDialog consultas(&f);
        consultas.setWindowTitle(QStringLiteral("VOKe - Consultas"));
        consultas.resize(400, 300);
        olha(&consultas);
        consultas.exec();
      } else {
        QTimer procura;
        procura.setInterval(10);
        QObject::connect(&procura, &QTimer::timeout, &f, [&] {
          if (QWidget *caixa = CaixaAberta()) {
            procura.stop();
            olha(caixa);
          }
        });
        procura.start();
        Dialogs::instance().ShowMessage(QStringLiteral("Script executado com sucesso!"));
      }
    };
    ev::Clica(f.bt);
    ev::Espera(1200);
    f.trabalho = nullptr;
    EXPECT_TRUE(f.isVisible());
    EXPECT_FALSE(f.ordem.contains(QStringLiteral("fechamento")));
    ASSERT_NE(janelaDaCaixa, nullptr);
    EXPECT_EQ(donoDoAviso, janelaDaCaixa);
    EXPECT_TRUE(caixaAbertaAposOAviso);
    QMessageBox *aviso = f.findChild<QMessageBox *>(QStringLiteral("AvisoDeFechamento"));
    if (c.respondeAviso) {
      EXPECT_TRUE(avisoFechadoSobreACaixa);
      EXPECT_EQ(aviso, nullptr);
    } else {
      ASSERT_NE(aviso, nullptr);
      EXPECT_TRUE(aviso->isVisible());
      EXPECT_EQ(aviso->windowHandle()->transientParent(), f.windowHandle());
      EXPECT_EQ(QApplication::activeWindow(), aviso);
      aviso->close();
    }
    ev::Espera(50);
  }
}

// A form the user closes gives the keyboard back to the window it was shown
// over (or from, when it was made without an owner), also when the window
// manager left no window of the program active (its last activation asked
// for was of a window closing meanwhile).
TEST_F(TrabalhoDaJanelaTest, AFormClosedGivesTheKeyboardBackToItsWindow) {
  for (const bool comDono : {true, false}) {
    SCOPED_TRACE(comDono ? "a form of the window" : "a form made without an owner");
    QDialog formulario(comDono ? &f : nullptr);
    auto *ok = new QPushButton(QStringLiteral("OK"), &formulario);
    QObject::connect(ok, &QPushButton::clicked, &formulario, [&] {
      formulario.accept();
      QApplication::setActiveWindow(nullptr); // the window manager's focus, gone with the form
    });
    QApplication::setActiveWindow(&f);
    QTimer::singleShot(100, &formulario, [&] { ev::Clica(ok); });
    formulario.exec();
    ev::Espera(400);
    EXPECT_EQ(QApplication::activeWindow(), &f);
  }
}

// The window manager giving the keyboard to a window a modal form blocks (a
// parentless dialog closed over the form): the form asks for it, so a close
// from the keyboard goes to the form, not to the blocked window.
TEST_F(TrabalhoDaJanelaTest, TheKeyboardGivenToABlockedWindowGoesToTheFormInFront) {
  QDialog formulario(&f);
  QWidget *ativa = nullptr;
  QTimer::singleShot(100, &formulario, [&] { ev::AtivaNaFila(&f); });
  QTimer::singleShot(400, &formulario, [&] {
    ativa = QApplication::activeWindow();
    formulario.reject();
  });
  formulario.exec();
  EXPECT_EQ(ativa, &formulario);
}
