// What leaving a control of the certificate form does (the taxpayer's look-up,
// the motive's rule, the ECF's check, the seals completed) under a person's
// keys and clicks as the window system queues them: a save over a control
// changed since that work last ran runs it first, a window that only loses
// the keyboard runs none of it, and the re-registration's cancels leave the
// certificate as it was.
#include "certificates/uRecadastro.h"
#include "manutencao_fixture.h"

#include "platform/dataset/widgets/DataBinder.h"
#include "support/CaixasReais.h"
#include "support/EventosDoSistema.h"

#include <QGroupBox>
#include <QTabBar>
#include <QToolButton>
#include <QTimer>
#include <QtTest/QTest>

#include <functional>

namespace ev = EventosDoSistema;

namespace {
const QString kMercadinho = QStringLiteral("MERCADINHO BOA VISTA LTDA");

// The scratch datasets' reads of one statement, counted as each opens.
struct Consultas {
  Consultas(ClientDataSet *ds, const QString &trecho) {
    ligacao = QObject::connect(ds, &ClientDataSet::stateChanged, [this, ds, trecho] {
      if (ds->State() == DataSetState::Browse && ds->CommandText.contains(trecho))
        ++vezes;
    });
  }
  ~Consultas() { QObject::disconnect(ligacao); }
  int vezes = 0;
  QMetaObject::Connection ligacao;
};
} // namespace

class SaidasTest : public ManutencaoTest {
 protected:
  // A new certificate of usage type 1 under the motive of `indice`.
  void novo(int indice) {
    abre(1);
    edit("DT_INTERV_INICIO")->setFocus();
    navegador("nbInsert")->click();
    QComboBox *m = combo("DbComboMotivo");
    m->setCurrentIndex(indice);
    emit m->activated(indice);
    QApplication::processEvents();
    dialogs.clearShown();
  }
  void entra(QWidget *w) {
    for (QWidget *p = w; p; p = p->parentWidget())
      if (form->PageControl1->indexOf(p) >= 0)
        form->PageControl1->setCurrentWidget(p);
    QApplication::processEvents();
    w->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
  }
  void digita(QLineEdit *e, const QString &texto) {
    entra(e);
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    e->home(false);
    QTest::keyClicks(e, texto);
  }
  // MERCADINHO's maintenance (02) of FT0100000123 saved, its registration
  // looked up again as the box is left, so that the ECF list is MERCADINHO's.
  void mercadinhoGuardado() {
    novo(1);
    preencheCompleto();
    dm->cdsPendentes->Post();
    digita(edit("CD_EMPRESA_IE"), QStringLiteral("1002003004642"));
    QTest::keyClick(edit("CD_EMPRESA_IE"), Qt::Key_Tab);
    QApplication::processEvents();
    dialogs.clearShown();
    ASSERT_EQ(dm->cdsPendentes->State(), DataSetState::Edit);
    dm->cdsPendentes->Post();
    ASSERT_EQ(campo("NM_EMPRESA")->AsString(), kMercadinho);
    ASSERT_GT(combo("DbComboNumFab")->count(), 0);
    ASSERT_EQ(combo("DbComboNumFab")->currentText(), QStringLiteral("FT0100000123"));
  }
  // The pending file as it is on disk: registration and name of its records.
  QStringList noArquivo() {
    ClientDataSet guardado(nullptr, QStringLiteral("guardado"));
    guardado.LoadFromFile(arquivo(1));
    QStringList r;
    for (guardado.First(); !guardado.Eof(); guardado.Next())
      r << guardado.FieldByName(QStringLiteral("CD_EMPRESA_IE"))->AsString() + u' ' +
               guardado.FieldByName(QStringLiteral("NM_EMPRESA"))->AsString();
    return r;
  }
};

// ✓ over a registration changed to another taxpayer's, clicked straight from
// the box (✓ takes no focus), after the window lost and got back the keyboard,
// and after "Fechar" → "Não": the look-up runs first, so the registration is
// never kept beside the taxpayer before (nor is that taxpayer's ECF, which the
// new one's list does not hold: the save stops on it). ✗ then shows the record
// as stored with its own ECF list.
TEST_F(SaidasTest, ASaveOverAChangedRegistrationLooksItUpFirst) {
  enum Antes { Direto, OutraJanela, FecharNao };
  QWidget outroPrograma;
  outroPrograma.resize(200, 100);
  for (const Antes antes : {Direto, OutraJanela, FecharNao}) {
    SCOPED_TRACE(int(antes));
    mercadinhoGuardado();
    const QString titulo = form->GroupBox8->title();
    const int itens = combo("DbComboNumFab")->count();
    QLineEdit *ie = edit("CD_EMPRESA_IE");
    digita(ie, QStringLiteral("1002003004804"));
    Consultas consultas(dm->cdsGenerico, QStringLiteral("VWUSUARIOS_ECF"));
    {
      CaixasReais caixas;
      if (antes == OutraJanela) {
        outroPrograma.show();
        ev::AtivaNaFila(&outroPrograma);
        ev::Espera(300);
        outroPrograma.hide();
        ev::AtivaNaFila(form);
        ev::Espera(300);
      } else if (antes == FecharNao) {
        caixas.clica(QStringLiteral("sem salvar o registro atual"), QStringLiteral("Não"));
        ev::Clica(form->btFechar);
        ev::Espera(500);
        ASSERT_TRUE(form->isVisible());
      }
      EXPECT_EQ(consultas.vezes, 0);
      ev::Clica(navegador("nbPost"));
      ev::Espera(1000);
      EXPECT_EQ(caixas.inesperadas, QStringList());
    }
    EXPECT_EQ(consultas.vezes, 1);
    EXPECT_EQ(campo("CD_EMPRESA_IE")->AsString(), QStringLiteral("1002003004804"));
    EXPECT_NE(campo("NM_EMPRESA")->AsString(), kMercadinho);
    EXPECT_NE(campo("CD_EMPRESA_CNPJ")->AsString(), QStringLiteral("78901234000105"));
    // MERCADINHO's ECF and its model are not shown beside FARMÁCIA.
    EXPECT_NE(combo("DbComboNumFab")->currentText(), QStringLiteral("FT0100000123"));
    EXPECT_EQ(campo("CD_ECF_NUMFAB")->AsString(), combo("DbComboNumFab")->currentText());
    EXPECT_EQ(edit("CD_ECF_MODELO")->text(), QString());
    const QStringList guardados = noArquivo();
    EXPECT_FALSE(guardados.contains(QStringLiteral("1002003004804 ") + kMercadinho))
        << guardados.join(u'|').toStdString();

    // ✗: the record as stored, its ECF list and count with it.
    ev::Clica(navegador("nbCancel"));
    ev::Espera(300);
    EXPECT_EQ(dm->cdsPendentes->State(), DataSetState::Browse);
    EXPECT_EQ(campo("NM_EMPRESA")->AsString(), kMercadinho);
    EXPECT_EQ(ie->text(), QStringLiteral("1002003004642"));
    EXPECT_EQ(combo("DbComboNumFab")->currentText(), QStringLiteral("FT0100000123"));
    EXPECT_EQ(form->GroupBox8->title(), titulo);
    EXPECT_EQ(combo("DbComboNumFab")->count(), itens);
    form->hide();
    QFile::remove(arquivo(1));
  }
}

// A page turn over a stored certificate whose ECF list a cancel or a row
// change left empty judges its ECF against its own list, loaded first: the
// stored ECF stays.
TEST_F(SaidasTest, APageTurnKeepsTheStoredEcfWhenTheListWasLeftEmpty) {
  mercadinhoGuardado();
  QComboBox *ecf = combo("DbComboNumFab");
  ecf->clear();
  ecf->setEditText(QStringLiteral("FT0100000123"));
  QTabBar *abas = form->PageControl1->tabBar();
  for (const int aba : {2, 0}) {
    ev::Clica(abas, abas->tabRect(aba).center());
    ev::Espera(300);
  }
  EXPECT_EQ(form->PageControl1->currentIndex(), 0);
  EXPECT_EQ(ecf->currentText(), QStringLiteral("FT0100000123"));
  EXPECT_EQ(campo("CD_ECF_NUMFAB")->AsString(), QStringLiteral("FT0100000123"));
  EXPECT_GT(ecf->count(), 0);
}

// A save runs the work of a control changed since it last ran: ✓ over a
// motive changed to 01 by the keys, for a taxpayer with pending register
// matters, says what leaving the motive box says, and goes no further.
TEST_F(SaidasTest, ASaveOverAMotiveChosenByTheKeysRunsItsRuleFirst) {
  novo(1); // 02
  QLineEdit *ie = edit("CD_EMPRESA_IE");
  digita(ie, QStringLiteral("1002003004987"));
  QTest::keyClick(ie, Qt::Key_Tab);
  QApplication::processEvents();
  ASSERT_NE(campo("DS_EMPRESA_SITUACAO")->AsString().trimmed(), QStringLiteral("ATIVO"));
  QComboBox *motivo = combo("DbComboMotivo");
  entra(motivo);
  QTest::keyClick(motivo, Qt::Key_Up);
  QApplication::processEvents();
  ASSERT_TRUE(motivo->currentText().startsWith(QLatin1String("01"))) << motivo->currentText().toStdString();
  dialogs.clearShown();
  ev::Clica(navegador("nbPost"));
  ev::Espera(500);
  ASSERT_FALSE(dialogs.texts().isEmpty());
  EXPECT_TRUE(dialogs.texts().value(0).startsWith(
      QStringLiteral("Não é possível emitir VOKe de lacração inicial para este contribuinte devido a pendências")))
      << dialogs.texts().join(u'|').toStdString();
  EXPECT_EQ(dialogs.texts().size(), 1) << dialogs.texts().join(u'|').toStdString();
  EXPECT_EQ(dm->cdsPendentes->State(), DataSetState::Insert);
}

// A window that loses the keyboard (another program's window in front) runs
// no control's leaving work, whatever control has the focus: nothing is said,
// asked or written, and the work waits for the focus to really move.
TEST_F(SaidasTest, AWindowLosingTheKeyboardRunsNoControlsWork) {
  struct Caso {
    const char *controle;
    // Puts something in the control that its leaving would act on.
    std::function<void()> prepara;
    // What its leaving work would have done, seen in the record or the queries.
    std::function<bool()> trabalhou;
  };
  int consultasDeInicializacao = 0;
  Consultas *inicializacao = nullptr;
  const Caso casos[] = {
      {"DbComboMotivo",
       [this] {
         // Motive 01 with no registration: its rule would say so.
         QComboBox *m = combo("DbComboMotivo");
         entra(m);
         QTest::keyClick(m, Qt::Key_Down);
         QApplication::processEvents();
         entra(m);
         QTest::keyClick(m, Qt::Key_Up);
         QApplication::processEvents();
         entra(m);
       },
       nullptr},
      {"CD_EMPRESA_IE",
       [this] { digita(edit("CD_EMPRESA_IE"), QStringLiteral("1002003004805")); }, nullptr},
      {"DbComboNumFab",
       [&] {
         QComboBox *m = combo("DbComboMotivo");
         m->setCurrentIndex(0);
         campo("DS_INTERV_MOTIVO")->setAsString(m->itemText(0));
         MotivoIntervencao = 1;
         QComboBox *ecf = combo("DbComboNumFab");
         ecf->clear();
         ecf->addItem(QStringLiteral("FT0100000123"));
         ecf->setCurrentIndex(0);
         entra(ecf);
       },
       [&] { return inicializacao->vezes > consultasDeInicializacao; }},
      {"CD_EMPRESA_IM",
       [this] {
         campo("VLR_ISSQN_CANCEL_ANTES")->setAsFloat(5);
         digita(edit("CD_EMPRESA_IM"), QString());
       },
       [this] { return campo("VLR_ISSQN_CANCEL_ANTES")->IsNull(); }},
      {"NR_LAC_EXT_APLIC_APOS1",
       [this] {
         QLineEdit *e = edit("NR_LAC_EXT_APLIC_APOS1");
         entra(e);
         DefineSomenteLeitura(e, false);
         e->setEnabled(true);
         digita(e, QStringLiteral("123"));
       },
       [this] { return edit("NR_LAC_EXT_APLIC_APOS1")->text().remove(u'-').remove(u'/').size() == 12; }},
      {"NR_LAC_INT_SB_APLICADA",
       [this] {
         QLineEdit *e = edit("NR_LAC_INT_SB_APLICADA");
         entra(e);
         DefineSomenteLeitura(e, false);
         e->setEnabled(true);
         digita(e, QStringLiteral("12A"));
       },
       nullptr},
      {"DT_INTERV_INICIO", [this] { digita(edit("DT_INTERV_INICIO"), QStringLiteral("31122099")); },
       nullptr},
  };
  QWidget outroPrograma;
  outroPrograma.resize(200, 100);
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.controle);
    abre(1);
    navegador("nbInsert")->click();
    QApplication::processEvents();
    dialogs.clearShown();
    Consultas contribuinte(dm->cdsGenerico, QStringLiteral("VWUSUARIOS_ECF"));
    Consultas ecfEmUso(dm->cdsTempo4, QStringLiteral("TBECF"));
    inicializacao = &ecfEmUso;
    CaixasReais caixas;
    c.prepara();
    ev::Espera(300);
    caixas.vistas.clear();
    consultasDeInicializacao = ecfEmUso.vezes;
    QWidget *foco = QApplication::focusWidget();
    ASSERT_TRUE(foco);
    const int antes = contribuinte.vezes;
    outroPrograma.show();
    ev::AtivaNaFila(&outroPrograma);
    ev::Espera(500);
    EXPECT_FALSE(form->isActiveWindow());
    EXPECT_EQ(caixas.vistas, QStringList());
    EXPECT_EQ(contribuinte.vezes, antes);
    if (c.trabalhou) {
      EXPECT_FALSE(c.trabalhou());
    }
    outroPrograma.hide();
    ev::AtivaNaFila(form);
    ev::Espera(500);
    EXPECT_EQ(caixas.vistas, QStringList());
    EXPECT_EQ(QApplication::focusWidget(), foco);
    if (c.trabalhou) {
      EXPECT_FALSE(c.trabalhou());
    }
    EXPECT_EQ(caixas.inesperadas, QStringList());
    inicializacao = nullptr;
    dm->cdsPendentes->Cancel();
    form->hide();
    ev::Espera(100);
  }
}

// "ECF -Conferência e Recadastro" cancelled on every road after a developer
// TCR was searched in it: the certificate holds no TCR, and the ECF box and
// the certificate agree that no ECF was chosen.
TEST_F(SaidasTest, TheReRegistrationCancelledOnEveryRoadLeavesTheCertificateAsItWas) {
  auto *rec = new TfRecadastro;
  const struct {
    const char *nome;
    std::function<void(TfRecadastro &)> faz;
  } caminhos[] = {
      {"clique", [](TfRecadastro &d) { ev::Clica(d.btCancelar); }},
      {"Esc", [](TfRecadastro &) { ev::Tecla(Qt::Key_Escape); }},
      {"X da barra de título", [](TfRecadastro &d) { ev::FechaNaFila(&d); }},
  };
  for (const auto &c : caminhos) {
    SCOPED_TRACE(c.nome);
    novo(1); // 02
    digita(edit("CD_EMPRESA_IE"), QStringLiteral("1002003004723"));
    QTest::keyClick(edit("CD_EMPRESA_IE"), Qt::Key_Tab);
    QApplication::processEvents();
    QComboBox *ecf = combo("DbComboNumFab");
    const int i = ecf->findText(QStringLiteral("FT0300000010"));
    ASSERT_GE(i, 0);
    dialogs.clearShown();
    bool mostrado = false;
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [&, timer] {
      if (QApplication::activeModalWidget() != rec)
        return;
      timer->stop();
      timer->deleteLater();
      mostrado = true;
      rec->ComboTipoAcessorio->setEnabled(true);
      rec->ComboTipoAcessorio->setCurrentIndex(0);
      emit rec->ComboTipoAcessorio->activated(0);
      dialogs.input(QStringLiteral("18"));
      rec->btBuscaMD5->click();
      c.faz(*rec);
    });
    timer->start();
    ecf->setCurrentIndex(i);
    emit ecf->activated(i);
    ev::Espera(300);
    ASSERT_TRUE(mostrado);
    EXPECT_FALSE(rec->isVisible());
    EXPECT_EQ(rec->result(), QDialog::Rejected);
    EXPECT_TRUE(dialogs.texts().filter(QStringLiteral("Encontrados")).size() == 1)
        << dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(campo("CD_TCR_DESENVOLVEDORA")->AsString(), QString());
    EXPECT_EQ(ecf->currentText(), QString());
    EXPECT_EQ(campo("CD_ECF_NUMFAB")->AsString(), QString());
    EXPECT_EQ(campo("CD_ECF_ATO")->AsString(), QString());
    dm->cdsPendentes->Cancel();
    form->hide();
  }
  delete rec;
}

// A seal typed in "Removidos antes" is kept as it is shown, by every road
// that leaves the box: the box shows the record's value.
TEST_F(SaidasTest, ARemovedSealTypedIsKeptAsShown) {
  const struct {
    const char *nome;
    std::function<void(TfManutencao *)> sai;
  } saidas[] = {
      {"Tab", [](TfManutencao *) { ev::Tecla(Qt::Key_Tab); }},
      {"nbPost", [](TfManutencao *f) { ev::Clica(f->findChild<QToolButton *>("nbPost")); }},
      {"Parte 1",
       [](TfManutencao *f) {
         QTabBar *abas = f->PageControl1->tabBar();
         ev::Clica(abas, abas->tabRect(0).center());
       }},
      {"btValidarAtestado", [](TfManutencao *f) { ev::Clica(f->btValidarAtestado); }},
  };
  for (const auto &s : saidas) {
    SCOPED_TRACE(s.nome);
    novo(1);
    QLineEdit *e = edit("NR_LAC_EXT_REMOV_ANTES1");
    entra(e);
    DefineSomenteLeitura(e, false);
    e->setEnabled(true);
    e->setFocusPolicy(Qt::StrongFocus);
    entra(e);
    ev::Digita(QStringLiteral("12"));
    ev::Espera(100);
    const QString mostrado = e->displayText();
    s.sai(form);
    ev::Espera(800);
    EXPECT_EQ(e->displayText(), mostrado);
    EXPECT_EQ(campo("NR_LAC_EXT_REMOV_ANTES1")->AsString(), QStringLiteral("12"));
    dm->cdsPendentes->Cancel();
    form->hide();
  }
}
