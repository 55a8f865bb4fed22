// The date box typed as a person types it: the day clicked with the mouse,
// the keys on the box with the focus, then Tab; the text shown and the date
// kept read back.
#include "platform/ui/DateEdit.h"
#include "platform/ui/Digitacao.h"
#include "platform/ui/RegraDoEsc.h"
#include "platform/ui/ScriptedDialogs.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "support/PontoDoCaractere.h"

namespace {

struct Janela {
  QWidget janela;
  DateEdit *data = new DateEdit(&janela);
  QLineEdit *vizinho = new QLineEdit(&janela);
  QLineEdit *texto = nullptr;
  Janela() {
    auto *l = new QVBoxLayout(&janela);
    l->addWidget(data);
    l->addWidget(vizinho);
    data->setDate(QDate(2026, 12, 15));
    janela.show();
    janela.activateWindow();
    QApplication::setActiveWindow(&janela);
    data->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    texto = data->findChild<QLineEdit *>();
  }
  void clica(int posicao) { QTest::mouseClick(texto, Qt::LeftButton, {}, PontoDoCaractere(texto, posicao)); }
};

// A click as the window system delivers it: to the window, which hands it on
// (and moves the focus) itself.
void ClicaPelaJanela(QWidget *w) {
  QWidget *janela = w->window();
  QTest::mouseClick(janela->windowHandle(), Qt::LeftButton, {}, w->mapTo(janela, w->rect().center()));
}

} // namespace

TEST(DateEdit, ADataDigitadaEAQueFica) {
  const struct Caso {
    const char *teclas;   // typed after a click on the day
    const char *noMes;    // then typed after a click on the month
    bool tab;             // then Tab
    const char *mostrada; // the text shown at the end
    QDate guardada;       // the date kept
    const char *mensagem; // the refusal, when refused
    bool saiu;            // the focus went on past the box
  } casos[] = {
      {"29022024", "", true, "29/02/2024", QDate(2024, 2, 29), "", true},
      {"29/02/2024", "", true, "29/02/2024", QDate(2024, 2, 29), "", true},
      {"10/03/2024", "", true, "10/03/2024", QDate(2024, 3, 10), "", true},
      {"1/3/2024", "", true, "01/03/2024", QDate(2024, 3, 1), "", true},
      {"3104", "05", true, "31/05/2026", QDate(2026, 5, 31), "", true},
      {"3104", "", true, "31/04/2026", QDate(2026, 12, 15), "Data inválida: 31/04/2026", false},
      {"29022023", "", true, "29/02/2023", QDate(2026, 12, 15), "Data inválida: 29/02/2023", false},
      {"31040", "", true, "31/04/0___", QDate(2026, 12, 15), "Data inválida: 31/04/0", false},
      {"2902", "", false, "29/02/2026", QDate(2026, 12, 15), "", false},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.teclas);
    ScriptedDialogs dialogs;
    Janela j;
    j.clica(1);
    QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(c.teclas));
    if (*c.noMes) {
      j.clica(4);
      QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(c.noMes));
    }
    // The day and month typed, the year not yet: nothing is kept or cut.
    if (!c.tab) {
      EXPECT_EQ(j.data->date(), QDate(2026, 12, 15));
      EXPECT_EQ(j.texto->text().toStdString(), std::string("29/02/2026"));
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
      EXPECT_EQ(j.texto->text().toStdString(), std::string("15/12/2026"));
      EXPECT_TRUE(dialogs.shown().isEmpty());
      continue;
    }
    // Tab until the focus leaves the box, as far as the box lets it.
    for (int i = 0; i < 3 && QApplication::focusWidget() == j.data; ++i)
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(j.texto->text().toStdString(), std::string(c.mostrada));
    EXPECT_EQ(j.data->date(), c.guardada);
    EXPECT_EQ(QApplication::focusWidget() == j.vizinho, c.saiu);
    if (*c.mensagem) {
      ASSERT_FALSE(dialogs.shown().isEmpty());
      EXPECT_EQ(dialogs.shown().first().text.toStdString(), std::string(c.mensagem));
    } else {
      EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.lastText().toStdString();
    }
  }
}

// A date refused is mended in the box: the part clicked is typed afresh and
// the date then kept.
TEST(DateEdit, DataRecusadaSeCorrigeNaCaixa) {
  ScriptedDialogs dialogs;
  Janela j;
  j.clica(1);
  QTest::keyClicks(j.data, QStringLiteral("31042026"));
  QTest::keyClick(j.data, Qt::Key_Tab);
  EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Data inválida: 31/04/2026")});
  EXPECT_EQ(QApplication::focusWidget(), j.data);
  j.clica(1);
  QTest::keyClicks(j.data, QStringLiteral("30"));
  QTest::keyClick(j.data, Qt::Key_Tab);
  EXPECT_EQ(j.data->date(), QDate(2026, 4, 30));

  // A click on another field while half typed: named and kept to be mended, as by Tab.
  j.clica(1);
  QTest::keyClicks(j.data, QStringLiteral("3102"));
  ClicaPelaJanela(j.vizinho);
  QApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), j.data);
  EXPECT_EQ(j.data->date(), QDate(2026, 4, 30));
  EXPECT_EQ(j.texto->text(), QStringLiteral("31/02/2026"));
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Data inválida: 31/02/2026"));

  // Left some other way (the program moves the focus): the date before stays, and the box says so.
  j.vizinho->setFocus(Qt::OtherFocusReason);
  QApplication::processEvents();
  EXPECT_EQ(j.data->date(), QDate(2026, 4, 30));
  EXPECT_EQ(j.texto->text(), QStringLiteral("30/04/2026"));
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Data inválida: 31/02/2026\nA data anterior foi mantida."));
}

// A click on a button while the box holds a date that cannot be kept names
// it and leaves it to be mended, as Tab does: the focus stays in the box and
// the button's work does not run on the date before. Once mended, the click
// runs.
TEST(DateEdit, CliqueNumBotaoComDataImpossivelNaoRoda) {
  ScriptedDialogs dialogs;
  Janela j;
  auto *ok = new QPushButton(QStringLiteral("OK"), &j.janela);
  j.janela.layout()->addWidget(ok);
  QApplication::processEvents();
  int rodou = 0;
  QObject::connect(ok, &QPushButton::clicked, ok, [&] { ++rodou; });
  const QDate antes = j.data->date();
  j.clica(1);
  QTest::keyClicks(j.data, QStringLiteral("31022024"));
  ClicaPelaJanela(ok);
  QApplication::processEvents();
  EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Data inválida: 31/02/2024")});
  EXPECT_EQ(rodou, 0);
  EXPECT_EQ(QApplication::focusWidget(), j.data);
  EXPECT_EQ(j.texto->text(), QStringLiteral("31/02/2024"));
  EXPECT_EQ(j.data->date(), antes);

  j.clica(1);
  QTest::keyClicks(j.data, QStringLiteral("28"));
  ClicaPelaJanela(ok);
  QApplication::processEvents();
  EXPECT_EQ(rodou, 1);
  EXPECT_EQ(j.data->date(), QDate(2024, 2, 28));
  EXPECT_EQ(dialogs.shown().size(), 1);
}

// A click on another page's tab is not a leaving button either: the date
// that does not exist is named, the page stays, and the date waits in its
// box with the focus.
TEST(DateEdit, CliqueNumaAbaComDataImpossivelNaoViraAPagina) {
  ScriptedDialogs dialogs;
  QWidget janela;
  auto *abas = new QTabWidget(&janela);
  auto *pagina1 = new QWidget;
  auto *data = new DateEdit(pagina1);
  data->setDate(QDate(2026, 12, 15));
  auto *l = new QVBoxLayout(pagina1);
  l->addWidget(data);
  abas->addTab(pagina1, QStringLiteral("Parte 1"));
  abas->addTab(new QLineEdit, QStringLiteral("Parte 2"));
  (new QVBoxLayout(&janela))->addWidget(abas);
  janela.show();
  janela.activateWindow();
  QApplication::setActiveWindow(&janela);
  data->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  auto *texto = data->findChild<QLineEdit *>();
  QTest::mouseClick(texto, Qt::LeftButton, {}, PontoDoCaractere(texto, 1));
  QTest::keyClicks(data, QStringLiteral("31042024"));
  QTest::mouseClick(janela.windowHandle(), Qt::LeftButton, {},
                    abas->tabBar()->mapTo(&janela, abas->tabBar()->tabRect(1).center()));
  QApplication::processEvents();
  EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Data inválida: 31/04/2024")});
  EXPECT_EQ(abas->currentIndex(), 0);
  EXPECT_EQ(QApplication::focusWidget(), data);
  EXPECT_EQ(texto->text(), QStringLiteral("31/04/2024"));
  EXPECT_EQ(data->date(), QDate(2026, 12, 15));
}

// A button that cancels or closes is never refused for a date it will not
// keep: Esc's button and one marked as leaving work at the first click, the
// date typed dropped without a word and the date before kept.
TEST(DateEdit, BotaoQueSaiNaoRecusaADataImpossivel) {
  const struct {
    const char *nome;
    void (*marca)(QAbstractButton *);
  } casos[] = {{"o do Esc", RegraDoEsc::respondeAoEsc}, {"Fechar", RegraDoEsc::sai}};
  for (const auto &c : casos) {
    SCOPED_TRACE(c.nome);
    ScriptedDialogs dialogs;
    Janela j;
    auto *sai = new QPushButton(QStringLiteral("Cancelar"), &j.janela);
    c.marca(sai);
    j.janela.layout()->addWidget(sai);
    QApplication::processEvents();
    int rodou = 0;
    QObject::connect(sai, &QPushButton::clicked, sai, [&] { ++rodou; });
    const QDate antes = j.data->date();
    j.clica(1);
    QTest::keyClicks(j.data, QStringLiteral("31022024"));
    ClicaPelaJanela(sai);
    QApplication::processEvents();
    EXPECT_EQ(rodou, 1);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'|').toStdString();
    EXPECT_FALSE(j.data->Digitando());
    EXPECT_EQ(j.data->date(), antes);
  }
}

// Given the focus back by the program once a box of its own closed (the box
// took the keyboard meanwhile), a date half typed waits as it was.
TEST(DateEdit, DataPelaMetadeEsperaAVoltaDoFoco) {
  ScriptedDialogs dialogs;
  Janela j;
  j.clica(1);
  QTest::keyClicks(j.data, QStringLiteral("3102"));
  QFocusEvent sai(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  QCoreApplication::sendEvent(j.data, &sai);
  QFocusEvent volta(QEvent::FocusIn, Qt::OtherFocusReason);
  QCoreApplication::sendEvent(j.data, &volta);
  EXPECT_TRUE(j.data->Digitando());
  EXPECT_EQ(j.texto->text(), QStringLiteral("31/02/2026"));
  QTest::keyClicks(j.data, QStringLiteral("2024"));
  EXPECT_EQ(j.texto->text(), QStringLiteral("31/02/2024"));
  EXPECT_EQ(j.data->date(), QDate(2026, 12, 15));
  EXPECT_TRUE(dialogs.shown().isEmpty());
}

// The box takes no more digits than its mask: typed from past the text's end
// the date starts at the day, and digits typed on after the last part is full
// start it again there. Nothing is refused while typing.
TEST(DateEdit, DigitosAlemDaMascaraRecomecamNoDia) {
  const struct Caso {
    int posicao; // clicked before typing; 10: right of the text's end
    const char *teclas;
    const char *mostrada;
    QDate guardada;
  } casos[] = {
      {10, "20052024", "20/05/2024", QDate(2024, 5, 20)},
      {1, "3102202428022024", "28/02/2024", QDate(2024, 2, 28)},
      {8, "20052024", "20/24/2005", QDate(2024, 2, 29)},
      {8, "200520052005", "20/05/2005", QDate(2005, 5, 20)},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(std::string(c.teclas) + " " + std::to_string(c.posicao));
    ScriptedDialogs dialogs;
    Janela j;
    j.data->setDate(QDate(2024, 2, 29));
    j.clica(c.posicao);
    for (const QChar t : QString::fromLatin1(c.teclas)) {
      QTest::keyClick(QApplication::focusWidget(), t.toLatin1());
      EXPECT_LE(j.texto->text().size(), 10) << j.texto->text().toStdString();
    }
    EXPECT_EQ(j.texto->text().toStdString(), std::string(c.mostrada));
    EXPECT_EQ(j.data->date(), c.guardada);
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.lastText().toStdString();
  }
}

// A date typed whole is kept at its last digit; Tab then goes on to the next
// field, not to the box's day.
TEST(DateEdit, DataInteiraETabSegueParaOProximoCampo) {
  ScriptedDialogs dialogs;
  Janela j;
  j.clica(1);
  QTest::keyClicks(j.data, QStringLiteral("29022024"));
  EXPECT_EQ(j.data->date(), QDate(2024, 2, 29));
  EXPECT_FALSE(j.data->Digitando());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), j.vizinho);
  EXPECT_TRUE(dialogs.shown().isEmpty());
}

// A date that does not exist is kept in the box to be mended whichever part
// it was typed from and whether Tab or Return leaves (Return moving on as Tab
// does in the program's forms): never replaced by the date before.
TEST(DateEdit, DataImpossivelFicaParaCorrigirDeQualquerParte) {
  const struct Caso {
    int posicao;       // clicked before typing: 1 the day, 4 the month, 8 the year
    const char *teclas;
    Qt::Key saida;
    const char *mostrada;
  } casos[] = {
      {1, "31022024", Qt::Key_Tab, "31/02/2024"},   {8, "2023", Qt::Key_Tab, "29/02/2023"},
      {4, "02", Qt::Key_Tab, "31/02/2025"},         {1, "31022024", Qt::Key_Return, "31/02/2024"},
      {8, "2023", Qt::Key_Return, "29/02/2023"},    {8, "2023", Qt::Key_Backtab, "29/02/2023"},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(std::string(c.teclas) + " " + std::to_string(c.posicao) + " " + std::to_string(c.saida));
    ScriptedDialogs dialogs;
    Janela j;
    EnterPassaAoProximo(&j.janela);
    const QDate antes = c.posicao == 4 ? QDate(2025, 1, 31) : QDate(2024, 2, 29);
    j.data->setDate(antes);
    j.clica(c.posicao);
    QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(c.teclas));
    QTest::keyClick(QApplication::focusWidget(), c.saida);
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Data inválida: ") + QString::fromLatin1(c.mostrada)});
    EXPECT_EQ(QApplication::focusWidget(), j.data);
    EXPECT_EQ(j.texto->text().toStdString(), std::string(c.mostrada));
    EXPECT_EQ(j.data->date(), antes);
    // Mended in the box, the date is kept and the focus goes on.
    j.clica(1);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("28"));
    QTest::keyClick(QApplication::focusWidget(), c.saida == Qt::Key_Backtab ? Qt::Key_Tab : c.saida);
    EXPECT_EQ(j.data->date().day(), 28);
    EXPECT_EQ(QApplication::focusWidget(), j.vizinho);
  }
}
