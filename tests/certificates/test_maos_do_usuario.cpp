// The certificate form under a person's hands: real clicks and keys queued as
// the window system queues them, the server's answers held back by a slow
// link, clicks made straight from a field whose leaving work asks the server.
#include "manutencao_fixture.h"

#include "platform/remote/HttpTransport.h"
#include "support/EventosDoSistema.h"
#include "support/RelayLento.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QMenu>
#include <QElapsedTimer>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTcpServer>
#include <QKeyEvent>
#include <QTimer>
#include "platform/ui/ErrorHandler.h"

namespace ev = EventosDoSistema;

namespace {
// The arrow of a list box, where a person clicks to open it.
QPoint SetaDe(QComboBox *c) {
  QStyleOptionComboBox op;
  op.initFrom(c);
  op.editable = c->isEditable();
  return c->style()->subControlRect(QStyle::CC_ComboBox, &op, QStyle::SC_ComboBoxArrow, c).center();
}
} // namespace

class MaosDoUsuarioTest : public ManutencaoTest {
 protected:
  void novo() {
    abre(1);
    edit("DT_INTERV_INICIO")->setFocus();
    navegador("nbInsert")->click();
    dialogs.clearShown();
    dialogs.onUnexpected = [](const QString &) {};
  }
  void escolheMotivo(int indice) {
    QComboBox *m = combo("DbComboMotivo");
    m->setCurrentIndex(indice);
    emit m->activated(indice);
  }
  // The form made anew on the connection `c` (HTTP: its requests wait in an
  // event loop, as on the real link), a new certificate with motive 02 and
  // the registration typed into it with real keys, the focus left there.
  QLineEdit *digitaAInscricaoPor(ServerConnection *c) {
    delete form;
    modulo = std::make_unique<Tdm>(c);
    dm = modulo.get();
    abreTabela(dm->cdsInterventoras, "SELECT * FROM VAZORO.TBEMPRESA_INTERVENTORA WHERE CD_TCR='000018'");
    abreTabela(
        dm->cdsTecnicos,
        "SELECT * FROM VAZORO.TBTECNICO_INTERVENTOR WHERE CD_CPF='12345678909' AND CD_TCR_INTERVENTORA='000018'");
    form = new TfManutencao;
    novo();
    escolheMotivo(1);
    QLineEdit *ie = edit("CD_EMPRESA_IE");
    ie->setFocus();
    ev::Espera(20);
    ev::Digita(QStringLiteral("1002003004642"));
    ev::Espera(100);
    return ie;
  }
  // The fixture's own form and connection back, for its end.
  void voltaAoFixture() {
    form->hide();
    delete form;
    modulo = std::make_unique<Tdm>(conn.get());
    dm = modulo.get();
    form = new TfManutencao;
  }
  // Opens the list with a click on its arrow and clicks its item `i`.
  QString escolheDaLista(QComboBox *lista, int i) {
    const QString antes = lista->currentText();
    ev::Clica(lista, SetaDe(lista));
    QAbstractItemView *vista = lista->view();
    QElapsedTimer t;
    t.start();
    while (!vista->isVisible() && t.elapsed() < 3000)
      ev::Espera(20);
    if (!vista->isVisible())
      return QStringLiteral("<a lista não abriu>");
    // A list just opened takes no release for a moment (a press held on
    // the arrow is not a choice): a person's next click comes later.
    ev::Espera(QApplication::doubleClickInterval() + 200);
    if (!vista->isEnabled())
      return QStringLiteral("<a lista abriu desabilitada>");
    const QModelIndex item = lista->model()->index(i, 0);
    vista->scrollTo(item);
    ev::Espera(50);
    const QString texto = item.data().toString();
    ev::Clica(vista->viewport(), vista->visualRect(item).center());
    t.restart();
    // Taken, or refused and the box's text changed all the same.
    while ((vista->isVisible() || (lista->currentText() != texto && lista->currentText() == antes)) &&
           t.elapsed() < 3000)
      ev::Espera(20);
    ev::Espera(100);
    return texto;
  }
};

// Three ECFs chosen from the list in a row with real clicks, then again in a
// second certificate: each choice is taken, and the list keeps opening (the
// list's third, FT0300000002, is refused as already authorized: the first
// is chosen again in its place).
TEST_F(MaosDoUsuarioTest, TheEcfListTakesEveryChoiceAndOpensAgain) {
  for (const int certificado : {1, 2}) {
    SCOPED_TRACE(certificado);
    novo();
    escolheMotivo(0);
    edit("CD_EMPRESA_IE")->setText(QStringLiteral("1002003004804"));
    form->BuscaContribuinte();
    QComboBox *ecf = combo("DbComboNumFab");
    ASSERT_GE(ecf->count(), 3) << dialogs.texts().join(u'|').toStdString();
    ecf->setFocus();
    ev::Espera(20);
    for (const int i : {0, 1, 0}) {
      SCOPED_TRACE(i);
      const QString escolhido = escolheDaLista(ecf, i);
      EXPECT_EQ(campo("CD_ECF_NUMFAB")->AsString(), escolhido);
      EXPECT_EQ(ecf->currentText(), escolhido);
      EXPECT_TRUE(ecf->isEnabled());
      EXPECT_FALSE(ecf->view()->isVisible());
    }
    navegador("nbCancel")->click();
    ev::Espera(50);
  }
}

// FARMÁCIA, an initial sealing: FT0300000002 already holds an authorization
// of its CNPJ. Chosen from the list with real clicks after a good choice, it
// is refused once and the box is left with no ECF (nor its act); the list
// opens again at the next click on its arrow and takes another choice.
TEST_F(MaosDoUsuarioTest, AnEcfRefusedAsInUseIsSaidOnceAndTheListTakesAnother) {
  novo();
  escolheMotivo(0);
  edit("CD_EMPRESA_IE")->setText(QStringLiteral("1002003004804"));
  form->BuscaContribuinte();
  QComboBox *ecf = combo("DbComboNumFab");
  const QStringList itens = TfManutencao::ItensDe(ecf);
  const qsizetype bom = itens.indexOf(QStringLiteral("FT0300000001"));
  const qsizetype emUso = itens.indexOf(QStringLiteral("FT0300000002"));
  ASSERT_GE(bom, 0);
  ASSERT_GE(emUso, 0);
  ecf->setFocus();
  ev::Espera(20);
  dialogs.clearShown();
  for (const qsizetype i : {bom, emUso, bom}) {
    SCOPED_TRACE(itens[i].toStdString());
    dialogs.clearShown();
    EXPECT_EQ(escolheDaLista(ecf, int(i)), itens[i]);
    EXPECT_TRUE(ecf->isEnabled());
    EXPECT_FALSE(ecf->view()->isVisible());
    if (i == bom) {
      EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'|').toStdString();
      EXPECT_EQ(ecf->currentText(), itens[i]);
      EXPECT_EQ(campo("CD_ECF_NUMFAB")->AsString(), itens[i]);
      EXPECT_EQ(campo("CD_ECF_ATO")->AsString(), QStringLiteral("003/2018"));
    } else {
      ASSERT_EQ(dialogs.texts().size(), 1) << dialogs.texts().join(u'|').toStdString();
      EXPECT_TRUE(dialogs.texts()[0].startsWith(QStringLiteral("ECF nr.FT0300000002 em uso:")));
      EXPECT_EQ(ecf->currentText(), QString());
      EXPECT_EQ(campo("CD_ECF_NUMFAB")->AsString(), QString());
      EXPECT_EQ(campo("CD_ECF_ATO")->AsString(), QString());
    }
  }
  // Left for another field: the ECF taken asks nothing.
  dialogs.clearShown();
  ev::Clica(combo("DbComboLocal"));
  ev::Espera(100);
  EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'|').toStdString();
}

// On a slow link (each answer held up to 150 ms), the registration typed and
// "Validar" clicked straight from it: the registration's look-up runs, then
// "Validar", once, and the button is not left drawn pressed.
TEST_F(MaosDoUsuarioTest, ValidarClickedStraightFromATypedRegistrationRunsAfterItsLookUp) {
  RelayLento relay(db.httpUrl(), 150);
  auto lenta = std::make_unique<ServerConnection>(std::make_unique<HttpTransport>(20000));
  lenta->setURL(relay.url());
  QLineEdit *ie = digitaAInscricaoPor(lenta.get());
  ASSERT_EQ(ie->text(), QStringLiteral("1002003004642"));
  auto *validar = form->findChild<QPushButton *>(QStringLiteral("btValidarAtestado"));
  QStringList ordem;
  const auto ligacao = QObject::connect(validar, &QPushButton::clicked, [&] {
    ordem << (campo("NM_EMPRESA")->AsString().isEmpty() ? QStringLiteral("validar sem a busca")
                                                        : QStringLiteral("validar"));
  });
  ev::Clica(validar);
  QElapsedTimer t;
  t.start();
  while (ordem.isEmpty() && t.elapsed() < 8000)
    ev::Espera(50);
  ev::Espera(300);
  QObject::disconnect(ligacao);
  EXPECT_EQ(campo("NM_EMPRESA")->AsString(), QStringLiteral("MERCADINHO BOA VISTA LTDA"));
  EXPECT_EQ(ordem, QStringList{QStringLiteral("validar")});
  EXPECT_FALSE(validar->isDown());
  voltaAoFixture();
}

// On a slow link (each answer held up to a second): the registration left by
// a click in "Início" (its look-up runs), a date that does not exist typed
// there, and the window's close from its title bar while the look-up waits.
// The close is refused with its notice; the notice's coming in front moves no
// focus that checks the date, so nothing is said of it and the program keeps
// answering; the date stays in its box as typed, to be mended.
TEST_F(MaosDoUsuarioTest, ClosingDuringALookUpOverARefusedDateNeverHangs) {
  RelayLento relay(db.httpUrl(), 1000);
  auto lenta = std::make_unique<ServerConnection>(std::make_unique<HttpTransport>(20000));
  lenta->setURL(relay.url());
  digitaAInscricaoPor(lenta.get());
  QLineEdit *inicio = edit("DT_INTERV_INICIO");
  ev::Clica(inicio, QPoint(4, inicio->height() / 2));
  // While the look-up waits: the date in its box (as the keys typed at once
  // land there), then the title bar's X, as a person's hands keep going.
  QTimer::singleShot(200, form, [inicio] {
    inicio->home(false);
    for (const QChar c : QStringLiteral("31042024")) {
      QKeyEvent tecla(QEvent::KeyPress, Qt::Key_0 + c.digitValue(), Qt::NoModifier, QString(c));
      QCoreApplication::sendEvent(inicio, &tecla);
    }
  });
  QTimer::singleShot(400, form, [this] { ev::FechaNaFila(form); });
  QElapsedTimer t;
  t.start();
  while (campo("NM_EMPRESA")->AsString().isEmpty() && t.elapsed() < 10000)
    ev::Espera(50);
  ev::Espera(1500);
  EXPECT_EQ(campo("NM_EMPRESA")->AsString(), QStringLiteral("MERCADINHO BOA VISTA LTDA"));
  EXPECT_EQ(dialogs.texts().filter(QStringLiteral("data válida")), QStringList());
  auto *aviso = form->window()->findChild<QWidget *>(QStringLiteral("AvisoDeFechamento"));
  if (!aviso)
    for (QWidget *w : QApplication::topLevelWidgets())
      if (w->objectName() == QLatin1String("AvisoDeFechamento"))
        aviso = w;
  EXPECT_TRUE(aviso && aviso->isVisible()) << "the refused close is told";
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(inicio->displayText(), QStringLiteral("31/04/2024"));
  EXPECT_EQ(dm->cdsPendentes->State(), DataSetState::Insert);
  if (aviso)
    aviso->close();
  voltaAoFixture();
}

// The server out of reach: the registration's look-up fails with its box;
// "Fechar" clicked next, with the focus back in the registration, asks the
// server nothing again (it would wait as long again) and goes on to its
// question.
TEST_F(MaosDoUsuarioTest, FecharAfterAFailedLookUpAsksTheServerNothingAgain) {
  auto http = std::make_unique<ServerConnection>(std::make_unique<HttpTransport>(5000));
  http->setURL(db.httpUrl());
  QLineEdit *ie = digitaAInscricaoPor(http.get());
  // From here on the server is out of reach.
  QTcpServer sonda;
  ASSERT_TRUE(sonda.listen(QHostAddress::LocalHost, 0));
  const quint16 porta = sonda.serverPort();
  sonda.close();
  http->setURL(QStringLiteral("http://127.0.0.1:%1/soap").arg(porta));
  int falhas = 0;
  setApplicationExceptionHandler([&](std::exception_ptr) { ++falhas; });
  const int antes = http->requestCount();
  ev::Tecla(Qt::Key_Tab);
  ev::Espera(300);
  const int pedidos = http->requestCount();
  EXPECT_GT(pedidos, antes) << "the look-up asked the server";
  ie->setFocus(); // the failure's box gives the focus back to the registration
  ev::Espera(20);
  dialogs.no(QStringLiteral("Você está fechando esta sessão sem salvar o registro atual"));
  ev::Clica(form->findChild<QPushButton *>(QStringLiteral("btFechar")));
  ev::Espera(300);
  EXPECT_EQ(http->requestCount(), pedidos);
  EXPECT_EQ(dialogs.texts().filter(QStringLiteral("Você está fechando esta sessão")).size(), 1)
      << dialogs.texts().join(u'|').toStdString();
  setApplicationExceptionHandler({});
  (void)falhas;
  voltaAoFixture();
}

// FARMÁCIA's registration typed before a motive, Tab: the motive is asked for
// ("Selecione o Motivo da intervenção."), and motive 01 chosen from its list
// with real clicks fills the ECF list. The box shows no ECF chosen from a list
// that has ECFs (nor does the record hold one), never the empty list's
// "<ECF não encontrado>".
TEST_F(MaosDoUsuarioTest, TheEcfBoxFollowsItsListOnceAMotiveFillsIt) {
  novo();
  edit("CD_EMPRESA_IE")->setFocus();
  ev::Espera(20);
  ev::Digita(QStringLiteral("1002003004804\t"));
  ev::Espera(300);
  ASSERT_TRUE(dialogs.texts().contains(QStringLiteral("Selecione o Motivo da intervenção.")))
      << dialogs.texts().join(u'|').toStdString();
  QComboBox *ecf = combo("DbComboNumFab");
  EXPECT_EQ(escolheDaLista(combo("DbComboMotivo"), 0).left(2), QStringLiteral("01"));
  ASSERT_EQ(ecf->count(), 3);
  EXPECT_EQ(form->GroupBox8->title(), QStringLiteral("Identificação do equipamento: (Qtde: 3)"));
  EXPECT_EQ(ecf->currentText(), QString());
  EXPECT_EQ(campo("CD_ECF_NUMFAB")->AsString(), QString());
}

// FARMÁCIA, motive 01, "FT0300000002" pasted into the ECF box by every road a
// person has: the keys, the context menu's "Colar", text dropped from another
// program and, where the window system has a selection (X11), the middle
// button. The box refuses typing, and refuses the paste the same way, once,
// the box and the act left as they were; for a designated account, who may
// type a serial, the paste lands as typing does.
TEST_F(MaosDoUsuarioTest, APasteIsTypingInTheEcfBox) {
  const QString serie = QStringLiteral("FT0300000002");
  const auto teclas = [](int tecla, Qt::KeyboardModifiers mods, QString texto) {
    return [=](QComboBox *) {
      QGuiApplication::clipboard()->setText(QStringLiteral("FT0300000002"));
      ev::Tecla(tecla, mods, texto);
      ev::Espera(100);
      return QString();
    };
  };
  const struct {
    const char *via;
    std::function<QString(QComboBox *)> cola; // what kept it from pasting
  } vias[] = {
      {"Ctrl+V", teclas(Qt::Key_V, Qt::ControlModifier, QString(QChar(0x16)))},
      {"Shift+Insert", teclas(Qt::Key_Insert, Qt::ShiftModifier, QString())},
      {"o menu, Colar",
       [](QComboBox *ecf) {
         QGuiApplication::clipboard()->setText(QStringLiteral("FT0300000002"));
         ev::Clica(ecf->lineEdit(), QPoint(-1, -1), Qt::RightButton);
         ev::Espera(100);
         auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
         if (!menu)
           return QStringLiteral("<o menu não abriu>");
         const QString atalho = u'\t' + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
         for (QAction *a : menu->actions())
           if (a->text().endsWith(atalho)) {
             ev::Clica(menu, menu->actionGeometry(a).center());
             ev::Espera(100);
             return QString();
           }
         menu->close();
         return QStringLiteral("<o menu não tem Colar>");
       }},
      {"arrastado de outro programa",
       [](QComboBox *ecf) {
         ev::SoltaTexto(ecf->lineEdit(), QStringLiteral("FT0300000002"));
         ev::Espera(100);
         return QString();
       }},
      {"o botão do meio",
       [](QComboBox *ecf) {
         if (!QGuiApplication::clipboard()->supportsSelection())
           return QStringLiteral("<sem seleção nesta plataforma>");
         QGuiApplication::clipboard()->setText(QStringLiteral("FT0300000002"), QClipboard::Selection);
         ev::Clica(ecf->lineEdit(), QPoint(-1, -1), Qt::MiddleButton);
         ev::Espera(100);
         return QString();
       }},
  };
  const QStringList privilegiados = UsuariosPrivilegiados;
  for (const bool designado : {false, true}) {
    UsuariosPrivilegiados = designado ? QStringList{QStringLiteral("12345678909")} : QStringList();
    for (const auto &v : vias) {
      SCOPED_TRACE(std::string(v.via) + (designado ? ", designado" : ""));
      novo();
      escolheMotivo(0);
      edit("CD_EMPRESA_IE")->setText(QStringLiteral("1002003004804"));
      form->BuscaContribuinte();
      QComboBox *ecf = combo("DbComboNumFab");
      ASSERT_EQ(ecf->count(), 3);
      ecf->setFocus();
      ev::Espera(20);
      dialogs.clearShown();
      const QString impedido = v.cola(ecf);
      if (impedido == QStringLiteral("<sem seleção nesta plataforma>"))
        continue;
      ASSERT_EQ(impedido, QString());
      if (designado) {
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'|').toStdString();
        EXPECT_EQ(ecf->currentText(), serie);
      } else {
        EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Modificação não permitida para motivo de intervenção "
                                                              "diferente de \"01\"\nSelecione o ECF da lista "
                                                              "disponível nesta caixa")});
        EXPECT_EQ(ecf->currentText(), QString());
        EXPECT_EQ(campo("CD_ECF_NUMFAB")->AsString(), QString());
        EXPECT_EQ(campo("CD_ECF_ATO")->AsString(), QString());
      }
      navegador("nbCancel")->click();
      ev::Espera(50);
    }
  }
  UsuariosPrivilegiados = privilegiados;
}
