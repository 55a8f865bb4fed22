// The small shared dialogs: the date picker's checks and remembered dates,
// the serial re-typing check, the manufacturer and transmission-date pickers
// against the engine, the folder picker, the display-mode dialog, the about
// window.
#include "core/uControles.h"
#include "core/uDataModulo.h"
#include "core/uDefineResolucaoVideo.h"
#include "core/uFormularioSerieECF.h"
#include "core/uFunString.h"
#include "core/uLogin.h"
#include "core/uLoginState.h"
#include "core/uSelecionaData.h"
#include "core/uSelecionaDatasDeEnvioFabricante.h"
#include "core/uSelecionaPrefixoFabricante.h"
#include "core/uSelecionarDiretorio.h"
#include "core/uSobre.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/remote/Transport.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/SystemServices.h"
#include "support/EventosDoSistema.h"
#include "support/Modal.h"
#include "support/TestDb.h"

#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/ui/StatusLine.h"

#include <QApplication>
#include <QAbstractButton>
#include <QMessageBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

class DialogosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    ConfigIni = new IniFile(tmp.filePath(QStringLiteral("CONFIG.INI")));
    UsuarioLogado = TUsuarioLogado();
    UsuarioLogado.IdentificadorAcesso = QStringLiteral("76543214");
    DataHoraServidor = QDateTime(QDate(2025, 3, 14), QTime(10, 15));
  }
  void TearDown() override {
    delete ConfigIni;
    ConfigIni = nullptr;
    UsuarioLogado = TUsuarioLogado();
    DataHoraServidor = QDateTime();
  }
  QTemporaryDir tmp;
  ScriptedDialogs dialogs;
};

} // namespace

TEST_F(DialogosTest, SelecionaDataRecusaIntervaloMasJaGuardouAsDatas) {
  TfSelecionaData f;
  f.show();
  struct Caso {
    QDate d1, d2;
    bool intervalo;
    const char *mensagem; // "" accepted
  };
  const Caso casos[] = {
      {QDate(2025, 3, 15), QDate(2025, 3, 14), true, "Data inicial maior que data atual!"},
      {QDate(2025, 3, 1), QDate(2025, 3, 15), true, "Data final maior que data atual!"},
      {QDate(2025, 3, 10), QDate(2025, 3, 9), true, "Data final menor que data inicial!"},
      {QDate(2025, 3, 10), QDate(2025, 3, 10), true, ""},
      {QDate(2025, 3, 14), QDate(2025, 3, 14), true, ""},
      {QDate(2026, 1, 1), QDate(2020, 1, 1), false, ""}, // one date: nothing is tested
  };
  for (const Caso &c : casos) {
    dialogs.clearShown();
    f.show();
    f.setResult(0);
    f.cbIntervalo->setChecked(c.intervalo);
    f.DateTimePicker1->setDate(c.d1);
    f.DateTimePicker2->setDate(c.d2);
    f.btOK->click();
    const QString secao = QStringLiteral("76543214");
    // The keys are written before the check, refused or not.
    EXPECT_EQ(ConfigIni->ReadDateTime(secao, QStringLiteral("Data1Selecionada")).date(), c.d1);
    EXPECT_EQ(ConfigIni->ReadDateTime(secao, QStringLiteral("Data2Selecionada")).date(), c.d2);
    if (*c.mensagem) {
      ASSERT_EQ(dialogs.texts(), QStringList{QString::fromUtf8(c.mensagem)});
      EXPECT_TRUE(f.isVisible());
      EXPECT_EQ(f.result(), 0);
    } else {
      EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.lastText().toStdString();
      EXPECT_FALSE(f.isVisible());
      EXPECT_EQ(f.result(), int(QDialog::Accepted));
    }
  }
  // Cancel writes nothing and checks nothing.
  ConfigIni->EraseSection(QStringLiteral("76543214"));
  f.show();
  f.cbIntervalo->setChecked(true);
  f.DateTimePicker1->setDate(QDate(2030, 1, 1));
  f.btCancelar->click();
  EXPECT_FALSE(f.isVisible());
  EXPECT_FALSE(ConfigIni->SectionExists(QStringLiteral("76543214")));
}

TEST_F(DialogosTest, SelecionaDataAbreComAsDatasGuardadasOuADoServidor) {
  TfSelecionaData f;
  f.show();
  EXPECT_EQ(f.DateTimePicker1->dateTime(), DataHoraServidor);
  EXPECT_EQ(f.DateTimePicker2->dateTime(), DataHoraServidor);
  EXPECT_EQ(f.windowTitle(), QStringLiteral("Informe um intervalo de tempo"));
  EXPECT_FALSE(f.DateTimePicker2->isHidden());
  f.hide();
  ConfigIni->WriteDateTime(QStringLiteral("76543214"), QStringLiteral("Data1Selecionada"),
                           QDateTime(QDate(2024, 2, 1), QTime(0, 0)));
  f.cbIntervalo->setChecked(false);
  f.show();
  EXPECT_EQ(f.DateTimePicker1->date(), QDate(2024, 2, 1));
  EXPECT_EQ(f.DateTimePicker2->dateTime(), DataHoraServidor);
  EXPECT_EQ(f.windowTitle(), QStringLiteral("Informe uma data específica"));
  EXPECT_TRUE(f.DateTimePicker2->isHidden());
}

// A date is typed as on the desktop's date boxes: the day clicked into, "03"
// typed and the box left gives the 3rd; Esc is the "Cancelar" and keeps nothing.
TEST_F(DialogosTest, SelecionaDataAceitaDigitosEFechaComEsc) {
  TfSelecionaData f;
  f.show();
  f.DateTimePicker1->setDate(QDate(2025, 3, 14));
  f.DateTimePicker1->setFocus();
  auto *texto = f.DateTimePicker1->findChild<QLineEdit *>();
  ASSERT_NE(texto, nullptr);
  texto->deselect();
  texto->setCursorPosition(1); // the click left the cursor inside the day
  QTest::keyClicks(f.DateTimePicker1, QStringLiteral("03"));
  QTest::keyClick(f.DateTimePicker1, Qt::Key_Tab);
  EXPECT_EQ(f.DateTimePicker1->date(), QDate(2025, 3, 3)) << f.DateTimePicker1->text().toStdString();

  QTimer::singleShot(0, &f, [&f] { QTest::keyClick(&f, Qt::Key_Escape); });
  QTimer::singleShot(500, &f, [&f] { f.done(99); }); // Esc did nothing
  EXPECT_EQ(f.exec(), int(QDialog::Rejected));
  EXPECT_FALSE(f.isVisible());
}

TEST_F(DialogosTest, SerieDoEcfRedigitadaOuLivre) {
  MemoryClipboard area;
  Clipboard::setInstance(&area);
  QWidget manutencao;
  manutencao.setObjectName(QStringLiteral("fManutencao"));
  auto *combo = new QComboBox(&manutencao);
  combo->setObjectName(QStringLiteral("DbComboNumFab"));
  combo->setEditable(true);
  combo->setEditText(QStringLiteral("FT0100000123 "));

  TfFormularioSerieECF f;
  f.labNrSerieEquipamento->setText(QStringLiteral("velho"));
  f.show();
  EXPECT_TRUE(f.labNrSerieEquipamento->text().isEmpty());

  // Typed, not pasted: a click empties the clipboard; letters come out upper case.
  SerieECFSemConferencia = false;
  area.setText(QStringLiteral("FT0100000123"));
  QMouseEvent clique(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
  QApplication::sendEvent(f.labNrSerieEquipamento, &clique);
  EXPECT_TRUE(area.text().isEmpty());
  f.labNrSerieEquipamento->setFocus();
  for (QChar c : QStringLiteral("ft01")) {
    QKeyEvent k(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(f.labNrSerieEquipamento, &k);
  }
  EXPECT_EQ(f.labNrSerieEquipamento->text(), QStringLiteral("FT01"));

  f.btOK->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Nr. de série digitado diferente do informado na tela de manutenção!"));
  EXPECT_TRUE(f.isVisible());
  f.labNrSerieEquipamento->setText(QStringLiteral(" FT0100000123"));
  f.btOK->click();
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(f.result(), int(QDialog::Accepted));

  // A free query takes any number and leaves the clipboard alone.
  SerieECFSemConferencia = true;
  f.show();
  area.setText(QStringLiteral("XYZ"));
  QApplication::sendEvent(f.labNrSerieEquipamento, &clique);
  EXPECT_EQ(area.text(), QStringLiteral("XYZ"));
  f.labNrSerieEquipamento->setText(QStringLiteral("QUALQUER123"));
  dialogs.clearShown();
  f.btOK->click();
  EXPECT_TRUE(dialogs.shown().isEmpty());
  EXPECT_FALSE(f.isVisible());
  SerieECFSemConferencia = false;
  Clipboard::setInstance(nullptr);
}

namespace {

class DatasDeEnvioTest : public DialogosTest {
 protected:
  void SetUp() override {
    DialogosTest::SetUp();
    conn = db.connection();
    modulo = std::make_unique<Tdm>(conn.get());
    dm = modulo.get();
    const char *envios[][2] = {{"QX0000000001", "01/03/2020 08:00:00"},
                               {"QX0000000002", "01/03/2020 08:00:00"},
                               {"QX0000000003", "01/03/2020 09:30:15"},
                               {"QX0000000004", "15/07/2021 14:00:00"},
                               {"PX0000000001", "20/05/2022 10:00:00"}};
    for (const auto &e : envios)
      db.engine().execute(
          QStringLiteral("INSERT INTO VAZORO.TBVOK_ECF_FAB (FL_AUTORIZADO, NR_SERIE_EQUIPAMENTO, "
                         "DT_TRANSMISSAO, CD_CNI, CD_CNPJ_USU, CD_IE_USU, CD_CNPJ_INT, CD_IE_INT, "
                         "NM_INTERVENTORA, CD_CPAD_DE, CD_CPAD_AE, CD_ATO_HOMOLOGATORIO) VALUES ('N', '%1', "
                         "TO_DATE('%2', 'dd/mm/yyyy hh24:mi:ss'), 'QX0101', '78901234000105', "
                         "'1002003004642', '11222333000181', '1002003004154', 'ASSISTEC', 'x', 'x', "
                         "'001/2015')")
              .arg(QString::fromLatin1(e[0]), QString::fromLatin1(e[1])));
    db.engine().execute(
        QStringLiteral("UPDATE VAZORO.TBVOK_FABRICANTE SET CD_PREFIXO_FAB='QX' WHERE CD_CNPJ='12345678000195'"));
  }
  void TearDown() override {
    delete fSelecionaPrefixoFabricante;
    dm = nullptr;
    modulo.reset();
    DatasDeEnvioPorDia = false;
    PrefixoFabricanteConsulta.clear();
    DialogosTest::TearDown();
  }
  QStringList linhas(const QListWidget *l) const {
    QStringList r;
    for (int i = 0; i < l->count(); ++i)
      r << l->item(i)->text();
    return r;
  }
  TestDb db;
  std::unique_ptr<ServerConnection> conn;
  std::unique_ptr<Tdm> modulo;
};

} // namespace

TEST_F(DatasDeEnvioTest, FabricanteVeSuasDatasPorHorarioOuPorDia) {
  UsuarioLogado.CodigoPerfil = 3;
  UsuarioLogado.PrefixoFabricante = QStringLiteral("qx");
  TfSelecionaDatasDeEnvioFabricante f;
  f.show();
  EXPECT_EQ(PrefixoFabricanteConsulta, QStringLiteral("QX"));
  EXPECT_TRUE(f.btNovoPrefixo->isHidden());
  EXPECT_EQ(f.windowTitle(), QStringLiteral("Parâmetro data de transmissão de dados ECF - Prefixo: QX"));
  EXPECT_EQ(linhas(f.ListBox1), (QStringList{"15.07.2021 14:00:00 ->     1", "01.03.2020 09:30:15 ->     1",
                                             "01.03.2020 08:00:00 ->     2"}));
  EXPECT_EQ(f.stMensagens->text(), QStringLiteral("Selecione um item e clique <Confirmar>"));
  f.hide();

  DatasDeEnvioPorDia = true;
  f.show();
  EXPECT_EQ(linhas(f.ListBox1), (QStringList{"15.07.2021 ->     1", "01.03.2020 ->     3"}));

  // Confirmar needs a chosen line; Cancelar empties the list.
  f.ListBox1->setCurrentRow(-1);
  f.btConfirmar->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Item não selecionado!"));
  EXPECT_TRUE(f.isVisible());
  f.ListBox1->setCurrentRow(1);
  f.btConfirmar->click();
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(f.result(), 1);
  EXPECT_EQ(f.ListBox1->currentItem()->text(), QStringLiteral("01.03.2020 ->     3"));
  f.show();
  f.btCancelar->click();
  EXPECT_EQ(f.result(), 2);
  EXPECT_EQ(f.ListBox1->count(), 0);
}

TEST_F(DatasDeEnvioTest, FabricanteSemEnviosTemListaVazia) {
  UsuarioLogado.CodigoPerfil = 3;
  UsuarioLogado.PrefixoFabricante = QStringLiteral("FZ");
  TfSelecionaDatasDeEnvioFabricante f;
  f.show();
  EXPECT_EQ(f.ListBox1->count(), 0);
  f.btConfirmar->click();
  EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Item não selecionado!")});
  EXPECT_TRUE(f.isVisible());
}

TEST_F(DatasDeEnvioTest, ServidorEscolheOFabricanteOuDesiste) {
  UsuarioLogado.CodigoPerfil = 2;
  fSelecionaPrefixoFabricante = new TfSelecionaPrefixoFabricante;
  TfSelecionaDatasDeEnvioFabricante f;
  // The picker opens modally (after the form's own queries, which over HTTP
  // wait in an event loop of their own): choose the row of prefix QX and confirm.
  aoAbrirModal<TfSelecionaPrefixoFabricante>([](TfSelecionaPrefixoFabricante &picker) {
    TfSelecionaPrefixoFabricante *p = &picker;
    EXPECT_EQ(p, fSelecionaPrefixoFabricante);
    EXPECT_FALSE(p->btConfirmar->isEnabled());
    EXPECT_EQ(p->dsSelecionaPrefixo->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Prefixo-Fabricante"));
    EXPECT_EQ(p->dsSelecionaPrefixo->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Fabricante"));
    for (int linha = 0; linha < p->dsSelecionaPrefixo->rowCount(); ++linha)
      if (p->dsSelecionaPrefixo->value(linha, QStringLiteral("CD_PREFIXO_FAB")).toString() == QStringLiteral("QX"))
        p->DBGrid1->setCurrentIndex(p->dsSelecionaPrefixo->index(linha, 0));
    QMouseEvent solta(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(p->DBGrid1->viewport(), &solta);
    EXPECT_TRUE(p->btConfirmar->isEnabled());
    p->done(1); // whatever the checks said, the modal loop must end
  });
  f.show();
  EXPECT_FALSE(f.btNovoPrefixo->isHidden());
  EXPECT_EQ(PrefixoFabricanteConsulta, QStringLiteral("QX"));
  EXPECT_EQ(f.ListBox1->count(), 3);
  const QString titulo = f.windowTitle();
  f.btNovoPrefixo->click();
  EXPECT_EQ(f.result(), 4);
  EXPECT_EQ(f.ListBox1->count(), 3);

  // Cancelling the picker leaves the former list and caption.
  aoAbrirModal<TfSelecionaPrefixoFabricante>([](TfSelecionaPrefixoFabricante &p) { p.done(2); });
  f.show();
  EXPECT_EQ(f.ListBox1->count(), 3);
  EXPECT_EQ(f.windowTitle(), titulo);
}

TEST_F(DatasDeEnvioTest, PrefixoDoFabricanteNaoPermiteExclusao) {
  TfSelecionaPrefixoFabricante p;
  p.show();
  EXPECT_TRUE(p.cdsSelecionaPrefixo->Active());
  const int linhas = p.cdsSelecionaPrefixo->RecordCount();
  EXPECT_GE(linhas, 2);
  for (Qt::KeyboardModifiers m : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, m);
    QApplication::sendEvent(p.DBGrid1, &del);
  }
  EXPECT_EQ(dialogs.texts(), (QStringList{QStringLiteral("Exclusão não permitida com esse recurso!"),
                                          QStringLiteral("Exclusão não permitida com esse recurso!")}));
  EXPECT_EQ(p.cdsSelecionaPrefixo->RecordCount(), linhas);
}

// "Confirma a transmissão do atestado…" answered by Alt+S, or by a click on
// "Sim", and the serial typed at once, before the serial form is on the
// screen or has the keyboard: every key reaches the form's field in order and
// its Return confirms it, as the certificate's finalization shows them.
TEST_F(DialogosTest, OSerialDigitadoLogoAposOSimChegaInteiroAoFormulario) {
  namespace ev = EventosDoSistema;
  const struct {
    const char *como;
    std::function<void()> responde;
  } respostas[] = {
      {"Alt+S", [] { ev::Tecla(Qt::Key_S, Qt::AltModifier); }},
      {"clique em Sim",
       [] {
         if (auto *caixa = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
           for (QAbstractButton *b : caixa->buttons())
             if (b->text() == QStringLiteral("&Sim"))
               ev::Clica(b);
       }},
  };
  Dialogs::setInstance(nullptr); // the question is a real box
  for (const auto &r : respostas) {
    SCOPED_TRACE(r.como);
    QWidget manutencao;
    manutencao.setObjectName(QStringLiteral("fManutencao"));
    auto *numFab = new QComboBox(&manutencao);
    numFab->setObjectName(QStringLiteral("DbComboNumFab"));
    numFab->setEditable(true);
    numFab->setEditText(QStringLiteral("FT0100000123"));
    auto *finalizar = new QPushButton(QStringLiteral("Finalizar Atestado"), &manutencao);
    finalizar->move(0, 40);
    manutencao.resize(300, 120);
    TfFormularioSerieECF serie(&manutencao);
    int resultado = -1;
    bool perguntou = false;
    QObject::connect(finalizar, &QPushButton::clicked, &manutencao, [&] {
      QTimer::singleShot(100, &manutencao, [&] {
        perguntou = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()) != nullptr;
        r.responde();
        ev::Digita(QStringLiteral("FT0100000123\r"));
      });
      if (Dialogs::instance().MessageBox(QStringLiteral("Confirma a transmissão do atestado\nao servidor da QAL?"),
                                         QStringLiteral("Transmissão do Atestado"), mbYes | mbNo, MsgIcon::Question,
                                         mbNo, &manutencao) != mrYes)
        return;
      SerieECFSemConferencia = false;
      QTimer::singleShot(1000, &serie, [&serie] {
        if (serie.isVisible())
          serie.done(QDialog::Rejected);
      });
      resultado = serie.exec();
    });
    manutencao.show();
    QApplication::setActiveWindow(&manutencao);
    ev::Espera(50);
    ev::Clica(finalizar);
    ev::Espera(1300);
    EXPECT_TRUE(perguntou);
    EXPECT_EQ(resultado, int(QDialog::Accepted));
    EXPECT_EQ(serie.labNrSerieEquipamento->text(), QStringLiteral("FT0100000123"));
  }
  Dialogs::setInstance(&dialogs);
}

TEST_F(DialogosTest, SelecionarDiretorioCriaPastaComNiveis) {
  TfSelecionarDiretorio f;
  f.DirectoryListBox1->setDirectory(tmp.path());
  EXPECT_EQ(f.DirectoryListBox1->Directory(), QDir(tmp.path()).absolutePath());
  dialogs.input(QStringLiteral("Atestados/2025"), QStringLiteral("Informe o nome da pasta a ser criada"));
  f.CriarPasta1Click();
  EXPECT_TRUE(QDir(tmp.filePath(QStringLiteral("Atestados/2025"))).exists());
  EXPECT_EQ(dialogs.shown().first().caption, QStringLiteral("Criar nova pasta"));
  // The new folder is listed under the current one and can be entered.
  QListWidgetItem *nova = nullptr;
  for (int i = 0; i < f.DirectoryListBox1->count(); ++i)
    if (f.DirectoryListBox1->item(i)->text().trimmed() == QStringLiteral("Atestados"))
      nova = f.DirectoryListBox1->item(i);
  ASSERT_NE(nova, nullptr);
  emit f.DirectoryListBox1->itemDoubleClicked(nova);
  EXPECT_EQ(f.DirectoryListBox1->Directory(), QDir(tmp.filePath(QStringLiteral("Atestados"))).absolutePath());
  // An existing folder is no error; a cancelled name does nothing.
  dialogs.input(QStringLiteral("2025"));
  f.CriarPasta1Click();
  dialogs.cancelInput();
  f.CriarPasta1Click();
  EXPECT_EQ(dialogs.remaining(), 0);
  EXPECT_EQ(dialogs.shown().size(), 3);
}

TEST_F(DialogosTest, ResolucaoExigeItemEMudancaDeModoFalha) {
  TfDefineResolucaoVideo f;
  f.show();
  EXPECT_EQ(f.RadioGroup1->ItemIndex(), -1);
  f.btOK->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Resolução não definida!"));
  EXPECT_TRUE(f.isVisible());
  f.RadioGroup1->setItemIndex(3);
  f.btOK->click();
  EXPECT_FALSE(f.isVisible());

  // The mode the screen has is "applied" silently; any other cannot be, and
  // only the change (not the way back at exit) tells the user.
  const QScreen *tela = QGuiApplication::primaryScreen();
  ASSERT_NE(tela, nullptr);
  const QSize atual = tela->size() * tela->devicePixelRatio();
  dialogs.clearShown();
  EXPECT_TRUE(TfDefineResolucaoVideo::TrocaResolucao(qint16(atual.width()), qint16(atual.height())));
  EXPECT_TRUE(dialogs.texts().isEmpty());
  EXPECT_FALSE(TfDefineResolucaoVideo::TrocaResolucao(qint16(atual.width() + 16), qint16(atual.height())));
  EXPECT_EQ(dialogs.texts(),
            QStringList{QStringLiteral(
                "Resolução não pode ser reconfigurada com base nos recursos da placa deste monitor de vídeo!")});
  dialogs.clearShown();
  EXPECT_FALSE(TfDefineResolucaoVideo::VoltaResolucao(qint16(atual.width()), qint16(atual.height() + 16)));
  EXPECT_TRUE(dialogs.texts().isEmpty());
}

TEST_F(DialogosTest, SobreMostraAVersao) {
  TfSobre f;
  f.show();
  EXPECT_EQ(f.windowTitle(), QStringLiteral("Sobre o programa"));
  EXPECT_EQ(f.Version->text(), QStringLiteral("Versão: ") + VersaoDoExecutavel());
  f.OKButton->click();
  EXPECT_EQ(f.result(), 1);
}

TEST_F(DialogosTest, FechamentoProtegidoSoConfirmaOQueConfereSemFalhar) {
  const struct {
    const char *caso;
    std::function<bool()> confere;
    bool confirmado;
    bool aviso; // the application's handler showed its fixed text
  } casos[] = {
      {"aceita", [] { return true; }, true, false},
      {"recusa", [] { return false; }, false, false},
      {"falha", []() -> bool { throw ServerError(QStringLiteral("ORA-00001")); }, false, true},
      {"abandono", []() -> bool { throw EAbort(); }, false, false},
  };
  for (const auto &c : casos) {
    dialogs.clearShown();
    EXPECT_EQ(ConfereProtegido(c.confere), c.confirmado) << c.caso;
    ASSERT_EQ(dialogs.texts().size(), c.aviso ? 1 : 0) << c.caso;
    if (c.aviso) {
      EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("Erro de conexão!\n"))) << c.caso;
    }
  }
}
