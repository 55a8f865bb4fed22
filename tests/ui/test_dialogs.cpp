#include "platform/ui/ScriptedDialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTreeView>
#include <QGuiApplication>
#include <QScreen>
#include <QtTest/QTest>
#include <algorithm>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

TEST(ScriptedDialogs, UnscriptedQuestionFailsAtOnceWithItsText) {
  ScriptedDialogs d;
  QElapsedTimer t;
  t.start();
  try {
    Dialogs::instance().MessageBox(QStringLiteral("Confirma exclusão do registro?"), QStringLiteral("Exclusão"),
                                   mbYes | mbNo, MsgIcon::Question, mbNo);
    FAIL() << "no exception";
  } catch (const ScriptedDialogs::Unexpected &e) {
    EXPECT_NE(QString::fromStdString(e.what()).indexOf(QStringLiteral("Confirma exclusão do registro?")), -1);
  }
  // A question shown would wait for an answer for ever: at once is well
  // within a bound far past any stall of a loaded machine.
  EXPECT_LT(t.elapsed(), 10000);
  ASSERT_EQ(d.failures().size(), 1);
  EXPECT_TRUE(d.wasShown(QStringLiteral("Confirma exclusão")));
}

TEST(ScriptedDialogs, AnswersInOrderAndRecordsEveryBox) {
  ScriptedDialogs d;
  d.yes(QStringLiteral("primeira")).input(QStringLiteral("abc")).no().file(QStringLiteral("/tmp/x.csv"));
  Dialogs &s = Dialogs::instance();
  // Plain information boxes take no answer from the script.
  s.ShowMessage(QStringLiteral("aviso antes"));
  EXPECT_EQ(
      s.MessageBox(QStringLiteral("primeira pergunta"), QStringLiteral("C1"), mbYes | mbNo, MsgIcon::Warning, mbNo),
      mrYes);
  QString v = QStringLiteral("inicial");
  EXPECT_TRUE(s.InputQuery(QStringLiteral("Pesquisa"), QStringLiteral("Informe"), v));
  EXPECT_EQ(v, QStringLiteral("abc"));
  EXPECT_EQ(s.MessageDlg(QStringLiteral("segunda"), MsgIcon::Warning, mbYes | mbNo | mbCancel, mbNo), mrNo);
  EXPECT_EQ(s.SaveFileName(QStringLiteral("Salvar"), QStringLiteral("/tmp"), QStringLiteral("CSV|*.csv")),
            QStringLiteral("/tmp/x.csv"));
  EXPECT_EQ(d.remaining(), 0);
  EXPECT_TRUE(d.failures().isEmpty());

  ASSERT_EQ(d.shown().size(), 5);
  EXPECT_EQ(d.texts(), (QStringList{QStringLiteral("aviso antes"), QStringLiteral("primeira pergunta"),
                                    QStringLiteral("Informe"), QStringLiteral("segunda"), QStringLiteral("Salvar")}));
  EXPECT_EQ(d.shown()[0].caption, Dialogs::applicationTitle());
  EXPECT_EQ(d.shown()[1].caption, QStringLiteral("C1"));
  EXPECT_EQ(d.shown()[1].defaultButton, int(mbNo));
  EXPECT_EQ(d.shown()[1].icon, MsgIcon::Warning);
  EXPECT_EQ(d.shown()[2].value, QStringLiteral("inicial"));
  EXPECT_EQ(d.shown()[3].caption, QStringLiteral("Aviso"));
}

TEST(ScriptedDialogs, MismatchesFailWithTheBoxText) {
  struct Case {
    const char *name;
    std::function<void(ScriptedDialogs &)> script;
    std::function<void()> act;
    const char *mustMention;
  };
  const Case cases[] = {
      {"input where a question comes", [](ScriptedDialogs &d) { d.input(QStringLiteral("x")); },
       [] { Dialogs::instance().MessageDlg(QStringLiteral("Confirma?"), MsgIcon::Question, mbYes | mbNo); },
       "Confirma?"},
      {"expected text differs", [](ScriptedDialogs &d) { d.yes(QStringLiteral("Gravar")); },
       [] { Dialogs::instance().MessageDlg(QStringLiteral("Excluir?"), MsgIcon::Question, mbYes | mbNo); }, "Excluir?"},
      {"unscripted input box", [](ScriptedDialogs &) {},
       [] { Dialogs::instance().InputBox(QStringLiteral("Senha"), QStringLiteral("Digite a senha"), QString()); },
       "Digite a senha"},
      {"unscripted folder choice", [](ScriptedDialogs &) {},
       [] { Dialogs::instance().SelectDirectory(QStringLiteral("Escolha a pasta"), QString()); }, "Escolha a pasta"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedDialogs d;
    c.script(d);
    QString message;
    d.onUnexpected = [&](const QString &m) { message = m; };
    c.act();
    EXPECT_NE(message.indexOf(QString::fromUtf8(c.mustMention)), -1) << message.toStdString();
    EXPECT_EQ(d.failures().size(), 1);
  }
}

TEST(ScriptedDialogs, RecordingModeAnswersAsCancelled) {
  ScriptedDialogs d;
  d.onUnexpected = [](const QString &) {};
  Dialogs &s = Dialogs::instance();
  EXPECT_EQ(s.MessageBox(QStringLiteral("a"), QString(), mbYes | mbNo | mbCancel, MsgIcon::Question), mrCancel);
  EXPECT_EQ(s.MessageBox(QStringLiteral("b"), QString(), mbYes | mbNo, MsgIcon::Question), mrNo);
  EXPECT_EQ(s.InputBox(QStringLiteral("c"), QStringLiteral("p"), QStringLiteral("padrão")), QStringLiteral("padrão"));
  EXPECT_TRUE(s.OpenFileName(QStringLiteral("d"), QString(), QString()).isEmpty());
  EXPECT_EQ(d.failures().size(), 4);
}

TEST(ScriptedDialogs, NestedServicesRestoreTheOuterOne) {
  ScriptedDialogs outer;
  {
    ScriptedDialogs inner;
    Dialogs::instance().ShowMessage(QStringLiteral("interno"));
    EXPECT_EQ(inner.shown().size(), 1);
  }
  Dialogs::instance().ShowMessage(QStringLiteral("externo"));
  EXPECT_EQ(outer.texts(), QStringList{QStringLiteral("externo")});
}

// The Qt face: the default button is the one Enter presses, buttons carry
// Portuguese captions, and the answer maps to the program's results.
TEST(QtDialogs, EnterTakesTheDefaultButton) {
  ASSERT_EQ(Dialogs::installed(), nullptr);
  QStringList captions;
  QTimer::singleShot(0, [&] {
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    for (QAbstractButton *b : box->buttons())
      captions << b->text();
    box->defaultButton()->click();
  });
  const int r = Dialogs::instance().MessageBox(QStringLiteral("Confirma?"), QStringLiteral("Teste"), mbYes | mbNo,
                                               MsgIcon::Warning, mbNo);
  EXPECT_EQ(r, mrNo);
  captions.sort();
  EXPECT_EQ(captions, (QStringList{QStringLiteral("&Não"), QStringLiteral("&Sim")}));
}

// An unforeseen question inside a button's handler reaches the test too.
TEST(ScriptedDialogs, UnexpectedQuestionLeavesAClickHandler) {
  ScriptedDialogs d;
  QPushButton button;
  QObject::connect(&button, &QPushButton::clicked, [] {
    Dialogs::instance().MessageDlg(QStringLiteral("Deseja sair?"), MsgIcon::Question, mbYes | mbNo, mbNo);
  });
  EXPECT_THROW(button.click(), ScriptedDialogs::Unexpected);
  EXPECT_TRUE(d.wasShown(QStringLiteral("Deseja sair?")));
}

// A form's box closed, and the program says the next thing before the window
// system gave the form the keyboard back: that box is the form's too, and
// once it closes the form is the active window again (its activation is what
// refreshes its lists).
TEST(QtDialogs, OFormularioVoltaAtivoDepoisDasCaixas) {
  ASSERT_EQ(Dialogs::installed(), nullptr);
  QWidget form;
  form.show();
  form.activateWindow();
  QApplication::setActiveWindow(&form);
  QApplication::processEvents();
  QList<QWidget *> donos;
  const auto responde = [&donos] {
    QTimer::singleShot(0, [&donos] {
      auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      donos << box->parentWidget();
      box->defaultButton()->click();
    });
  };
  responde();
  Dialogs::instance().MessageBox(QStringLiteral("Confirma a atualização?"), QStringLiteral("Atualização"), mbYes | mbNo,
                                 MsgIcon::Question, mbYes, &form);
  // The window manager has given the keyboard to no window yet.
  QApplication::setActiveWindow(nullptr);
  responde();
  Dialogs::instance().ShowMessage(QStringLiteral("Atualização realizada com sucesso!"));
  for (int i = 0; i < 50 && QApplication::activeWindow() != &form; ++i)
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(donos, (QList<QWidget *>{&form, &form}));
  EXPECT_EQ(QApplication::activeWindow(), &form);
}

// Every box opens centred over its window at its final size, wholly on the
// screen: a short one, one widened for a long line, and one over a window
// at the screen's right edge.
TEST(QtDialogs, ACaixaAbreCentradaSobreASuaJanela) {
  ASSERT_EQ(Dialogs::installed(), nullptr);
  const QRect tela = QGuiApplication::primaryScreen()->availableGeometry();
  QWidget form;
  const struct {
    const char *nome;
    QRect janela;
    int largura; // of the text's line, in pixels
  } casos[] = {
      {"300 px", QRect(tela.left() + 40, tela.top() + 30, tela.width() - 80, tela.height() - 60), 300},
      {"860 px", QRect(tela.left() + 40, tela.top() + 30, tela.width() - 80, tela.height() - 60), 860},
      {"860 px, janela à direita", QRect(tela.right() - 300, tela.top() + 30, 280, 240), 860},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.nome);
    form.setGeometry(c.janela);
    form.show();
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    QApplication::processEvents();
    QString texto;
    while (QFontMetrics(QApplication::font()).horizontalAdvance(texto) < c.largura)
      texto += QStringLiteral("Arquivo TDM inválido ");
    QRect caixa;
    QTimer::singleShot(0, [&caixa] {
      auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      caixa = box->frameGeometry();
      box->defaultButton()->click();
    });
    Dialogs::instance().MessageBox(texto, QStringLiteral("Erro"), mbOK, MsgIcon::Error, mbOK, &form);
    ASSERT_FALSE(caixa.isEmpty());
    EXPECT_GE(caixa.width(), std::min(c.largura, tela.width() * 3 / 4));
    EXPECT_TRUE(tela.contains(caixa)) << caixa.x() << ',' << caixa.y() << ' ' << caixa.width() << 'x' << caixa.height();
    // Centred over the window, or as near as the screen lets it be.
    const QPoint centro = form.frameGeometry().center();
    const int x = std::clamp(centro.x() - caixa.width() / 2, tela.left(), tela.right() + 1 - caixa.width());
    const int y = std::clamp(centro.y() - caixa.height() / 2, tela.top(), tela.bottom() + 1 - caixa.height());
    EXPECT_NEAR(caixa.x(), x, 1);
    EXPECT_NEAR(caixa.y(), y, 1);
  }
}

// A box shown while a combo box's list is open closes the list first; after
// OK the list opens again and takes Down and Return as before.
TEST(QtDialogs, UmaCaixaFechaAListaAbertaEADeixaFuncionando) {
  ASSERT_EQ(Dialogs::installed(), nullptr);
  QWidget form;
  auto *lista = new QComboBox(&form);
  lista->addItems({QStringLiteral("FT0100000123"), QStringLiteral("FT0100000124"), QStringLiteral("FT0100000125")});
  lista->setGeometry(10, 10, 200, 24);
  form.resize(300, 200);
  form.show();
  form.activateWindow();
  QApplication::setActiveWindow(&form);
  lista->setFocus();
  QApplication::processEvents();
  for (int vez = 0; vez < 2; ++vez) {
    SCOPED_TRACE(vez);
    lista->setCurrentIndex(0);
    lista->showPopup();
    QApplication::processEvents();
    ASSERT_TRUE(lista->view()->isVisible());
    bool listaAbertaSobACaixa = true;
    QTimer::singleShot(0, [&] {
      listaAbertaSobACaixa = lista->view()->isVisible() || QApplication::activePopupWidget();
      if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
        box->defaultButton()->click();
    });
    Dialogs::instance().MessageBox(QStringLiteral("Selecione o Motivo da intervenção."), QStringLiteral("VOKe"), mbOK,
                                   MsgIcon::Information, mbOK, &form);
    EXPECT_FALSE(listaAbertaSobACaixa);
    EXPECT_FALSE(lista->view()->isVisible());
    EXPECT_TRUE(lista->isEnabled());
    // The list works again: opened, Down and Return choose the next one.
    int escolhido = -1;
    const auto ligacao = QObject::connect(lista, &QComboBox::activated, [&escolhido](int i) { escolhido = i; });
    QTest::keyClick(lista, Qt::Key_Down, Qt::AltModifier);
    QApplication::processEvents();
    ASSERT_TRUE(lista->view()->isVisible());
    QTest::keyClick(lista->view(), Qt::Key_Down);
    QTest::keyClick(lista->view(), Qt::Key_Return);
    QApplication::processEvents();
    QObject::disconnect(ligacao);
    EXPECT_FALSE(lista->view()->isVisible());
    EXPECT_EQ(escolhido, 1);
    EXPECT_EQ(lista->currentIndex(), 1);
    // Closed and opened again, as a form is.
    form.hide();
    form.show();
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    QApplication::processEvents();
  }
}

// The file dialog's detail columns are as wide as their titles and what they
// show at every folder read, whatever width they were left at before.
TEST(QtDialogs, AsColunasDoDialogoDeArquivosMostramSeusTitulosInteiros) {
  ASSERT_EQ(Dialogs::installed(), nullptr);
  QTemporaryDir pasta;
  ASSERT_TRUE(pasta.isValid());
  ASSERT_TRUE(QDir(pasta.path()).mkdir(QStringLiteral("sub")));
  for (const QString &nome : {QStringLiteral("a.txt"), QStringLiteral("sub/b.txt")}) {
    QFile f(pasta.filePath(nome));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(349, 'x'));
  }
  QWidget form;
  form.show();
  QApplication::setActiveWindow(&form);
  QStringList estreitas;
  QTimer::singleShot(0, [&] {
    auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    auto *vista = d->findChild<QTreeView *>();
    ASSERT_NE(vista, nullptr);
    QHeaderView *cabecalho = vista->header();
    // Left narrow (a width kept from before), then another folder is read.
    for (int c = 1; c < cabecalho->count(); ++c)
      cabecalho->resizeSection(c, 12);
    d->setDirectory(pasta.filePath(QStringLiteral("sub")));
    const bool lida = QTest::qWaitFor([&] { return vista->model()->rowCount(vista->rootIndex()) > 0; }, 3000);
    QTest::qWait(50);
    const QModelIndex linha = vista->model()->index(0, 0, vista->rootIndex());
    for (int c = 1; lida && c < cabecalho->count(); ++c) {
      const QString texto = linha.siblingAtColumn(c).data().toString();
      if (cabecalho->sectionSize(c) < cabecalho->sectionSizeHint(c) ||
          cabecalho->sectionSize(c) < vista->fontMetrics().horizontalAdvance(texto))
        estreitas << vista->model()->headerData(c, Qt::Horizontal).toString();
    }
    if (!lida)
      estreitas << QStringLiteral("(a pasta não foi lida)");
    d->reject();
  });
  Dialogs::instance().OpenFileName(QStringLiteral("Abrir"), pasta.path(), QStringLiteral("*.txt"));
  EXPECT_TRUE(estreitas.isEmpty()) << estreitas.join(u',').toStdString();
}
