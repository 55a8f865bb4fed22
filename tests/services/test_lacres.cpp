// Seal orders through the widgets: a company's new order (its range, its
// quantity, its AFAL, the pending rule), the document of its pending order,
// and the seal maker marking what it was asked for.
#include "documents/atestado_fixture.h"

#include "core/uFunString.h"
#include "documents/uValidaAtestado.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/ui/StatusLine.h"
#include "services/uAutorizacaoFabricacaoLacres.h"
#include "services/uFabricante_Lacres_ConfirmacaoPedido.h"
#include "platform/remote/HttpTransport.h"
#include "support/Modal.h"
#include "support/RelayLento.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QtTest/QTest>

namespace {

class LacresTest : public AtestadoTest {
 protected:
  void SetUp() override {
    AtestadoTest::SetUp();
    UsuarioLogado.TCRInterventora = QStringLiteral("000018");
    ArqFormularioFabricacaoLacres = QStringLiteral("Formulario_060782.bmp");
  }
  void TearDown() override {
    // Both forms are destroyed before the base fixture's TearDown runs, so their widgets and data
    // sets go away while the fixture's state still exists.
    form.reset();
    maker.reset();
    AtestadoTest::TearDown();
  }
  // Writes one order row straight into the table, bypassing the form. QT_LACRE is derived as final
  // - inicial + 1, so 1001..1500 stores 500. With comAlteracao false the change time is NULL,
  // which is how an order from before the system's control is represented. The values are pasted
  // into the SQL unescaped.
  void pedido(const QString &afal, qint64 inicial, qint64 final, const QString &tcr, const QString &marca,
              const QString &situacao, bool comAlteracao = true) {
    db.engine().execute(
        QStringLiteral("INSERT INTO VAZORO.TBLAC_EXT_INTERVENTORA (AFAL, DT_EMISSAO, NM_LACRE_INICIAL, NM_LACRE_FINAL, "
                       "QT_LACRE, CD_TCR_INTERVENTORA, DS_MARCA_LACRE, DS_SITUACAO, DT_ALT_REGISTRO) VALUES ('%1', "
                       "TO_DATE('05/03/2025 09:00:00','dd/mm/yyyy hh24:mi:ss'), %2, %3, %4, '%5', '%6', '%7', %8)")
            .arg(afal)
            .arg(inicial)
            .arg(final)
            .arg(final - inicial + 1)
            .arg(tcr, marca, situacao,
                 comAlteracao ? QStringLiteral("TO_DATE('06/03/2025 08:30:00','dd/mm/yyyy hh24:mi:ss')")
                              : QStringLiteral("NULL")));
  }
  // Tests insert their rows with pedido before calling this, so the form's first reading already
  // sees them.
  void abre() {
    form = std::make_unique<TfAutorizacaoFabricacaoLacres>();
    form->show();
  }
  // Goes to "&Novo Pedido" and asks for a quantity of a brand.
  void pede(const QString &marca, const QString &quantidade) {
    form->PageControl1->setCurrentWidget(form->TabNovoPedido);
    form->cbMarcaLacre->setCurrentIndex(form->cbMarcaLacre->findText(marca));
    form->edQuantidade->setText(quantidade);
    // The click validates brand and quantity before asking kPergunta. The Yes or No answer must
    // already be armed in dialogs, or the question has nothing to answer it.
    form->btConfirmar->click();
  }
  // Yields "<nenhuma>" when the query returns no row, so a missing row fails the comparison with a
  // readable value instead of indexing an empty list.
  QString valor(const QString &sql) {
    const DataPacket p = db.engine().query(sql);
    return p.rows.isEmpty() ? QStringLiteral("<nenhuma>") : p.rows[0][0].toString();
  }
  // Counting the matching statements before and after an action shows whether that action sent
  // anything to the server.
  QStringList sentencas(const QString &trecho) const { return rec->containing(trecho); }

  std::unique_ptr<TfAutorizacaoFabricacaoLacres> form;
  std::unique_ptr<TfFabricante_Lacres_ConfirmacaoPedido> maker;
};

const QString kSucesso = QStringLiteral("Pedido para fabricação de lacres registrado com sucesso!");
const QString kFaixa = QStringLiteral("Quantidade deve estar entre 100 e 5000 unidades");
const QString kPergunta = QStringLiteral("Confirma inclusão deste pedido de autorização para fabricação de lacres");

} // namespace

// A table test of the static validator. The brand is checked before the quantity. A blank quantity
// has its own message. Anything that is not one to four digits, including "12345", gets the
// digits-only message. Only then is the range checked. "0100" passes because its value is 100.
TEST(AutorizacaoFabricacaoLacresRegras, QuantityIsOneToFourDigitsFrom100To5000) {
  const struct {
    bool marca;
    const char *quantidade;
    const char *problema;
  } casos[] = {
      {false, "100", "Marca do Lacre não definida!"},
      {true, "  ", "Campo quantidade não informado!"},
      {true, "1-00", "Campo quantidade deve conter somente dígitos!"},
      {true, "1:00", "Campo quantidade deve conter somente dígitos!"},
      {true, "12345", "Campo quantidade deve conter somente dígitos!"},
      {true, "99", "Quantidade deve estar entre 100 e 5000 unidades"},
      {true, "5001", "Quantidade deve estar entre 100 e 5000 unidades"},
      {true, "0100", ""},
      {true, "100", ""},
      {true, "5000", ""},
  };
  // Streaming the quantity into the failure output names the case that failed.
  for (const auto &k : casos)
    EXPECT_EQ(TfAutorizacaoFabricacaoLacres::ProblemaDoPedido(k.marca, QString::fromLatin1(k.quantidade)),
              QString::fromUtf8(k.problema))
        << k.quantidade;
}

// A table test of the static refusal. PENDENTE with no change time is refused as older than the
// control. CANCELADO, FABRICADO and CANCELADA each have their own wording with the change time.
// PENDENTE and ATIVO with a change time give an empty string, meaning the document may be
// produced.
TEST(AutorizacaoFabricacaoLacresRegras, DocumentRefusedBySituationAndControlPeriod) {
  const QDateTime quando(QDate(2025, 3, 6), QTime(8, 30, 0));
  const struct {
    const char *situacao;
    QVariant alteracao;
    const char *recusa;
  } casos[] = {
      {"PENDENTE", QVariant(), "Solicitação registrada em período anterior ao controle deste sistema"},
      {"CANCELADO", quando, "Autorização encontra-se como <CANCELADA> em\n06/03/2025 08:30:00"},
      {"FABRICADO", quando, "Autorização já se encontra com situação <FABRICADO>\n06/03/2025 08:30:00"},
      {"CANCELADA", quando, "Autorização cancelada em 06/03/2025 08:30:00"},
      {"PENDENTE", quando, ""},
      {"ATIVO", quando, ""},
  };
  for (const auto &k : casos)
    EXPECT_EQ(TfAutorizacaoFabricacaoLacres::RecusaDoDocumento(QString::fromLatin1(k.situacao), k.alteracao),
              QString::fromUtf8(k.recusa))
        << k.situacao;
}

// The other company's row ends at 4000, yet the first own order starts at 1. Its AFAL 000035 still
// counts for numbering: the new AFAL is 000043, which is 00003 plus one with its check digit.
TEST_F(LacresTest, RangesFollowTheCompanysGreatestFinalSeal) {
  // CAIXA FORTE's orders never count for ASSISTEC.
  pedido(QStringLiteral("000035"), 1, 4000, QStringLiteral("000026"), QStringLiteral("SEGURLAC"),
         QStringLiteral("FABRICADO"));
  abre();
  EXPECT_EQ(form->windowTitle(), VersaoDoExecutavel() +
                                     QStringLiteral(" -  Formulário - Autorização para Fabricação de Lacres Externos"));
  // Only makers that are active in the seed data are offered, and there are two of them.
  EXPECT_EQ(form->cbMarcaLacre->count(), 2); // the active makers
  dialogs.yes(kPergunta);
  pede(QStringLiteral("SEGURLAC"), QStringLiteral("100"));
  EXPECT_EQ(dialogs.lastText(), kSucesso);
  EXPECT_EQ(form->edLacreInicial->text(), QStringLiteral("1"));
  EXPECT_EQ(form->edLacreFinal->text(), QStringLiteral("100"));
  // After a successful order the form moves to the document page, and its list is read again to
  // hold the new row.
  EXPECT_EQ(form->PageControl1->currentWidget(), form->TabGerarFormulario);
  EXPECT_EQ(form->cdsAutorizacaoFabLacres->RecordCount(), 1);
  // The row as the server keeps it: the server's moment twice, pending.
  const QString onde = QStringLiteral(" FROM VAZORO.TBLAC_EXT_INTERVENTORA WHERE CD_TCR_INTERVENTORA='000018'");
  // Concatenates the columns into a single string, so that one comparison checks the AFAL, range,
  // quantity, situation and both timestamps. Issue and change carry the same server moment.
  EXPECT_EQ(valor(QStringLiteral("SELECT AFAL || ' ' || NM_LACRE_INICIAL || '-' || NM_LACRE_FINAL || ' ' || QT_LACRE "
                                 "|| ' ' || DS_SITUACAO || ' ' || TO_CHAR(DT_EMISSAO,'dd/mm/yyyy hh24:mi:ss') || ' ' "
                                 "|| TO_CHAR(DT_ALT_REGISTRO,'dd/mm/yyyy hh24:mi:ss')") +
                  onde),
            QStringLiteral("000043 1-100 100 PENDENTE 14/03/2025 10:15:00 14/03/2025 10:15:00"));

  // The greatest final seal counts whatever its order's state.
  db.engine().execute(QStringLiteral("UPDATE VAZORO.TBLAC_EXT_INTERVENTORA SET NM_LACRE_FINAL=1500, "
                                     "DS_SITUACAO='CANCELADO'") +
                      onde.mid(onde.indexOf(QStringLiteral(" WHERE"))));
  // The only own row now ends at 1500 and is cancelled. The range still starts after it, so 250
  // seals give 1501..1750.
  dialogs.yes(kPergunta);
  pede(QStringLiteral("SEGURLAC"), QStringLiteral("250"));
  EXPECT_EQ(dialogs.lastText(), kSucesso);
  EXPECT_EQ(form->edLacreInicial->text(), QStringLiteral("1501"));
  EXPECT_EQ(form->edLacreFinal->text(), QStringLiteral("1750"));

  // "No" leaves the range on the screen and writes nothing.
  db.engine().execute(QStringLiteral("UPDATE VAZORO.TBLAC_EXT_INTERVENTORA SET DS_SITUACAO='FABRICADO'"));
  // All rows are now FABRICADO, so the pending rule does not block this order.
  const int antes = sentencas(QStringLiteral("INSERT")).size();
  dialogs.no(kPergunta);
  // The other brand still continues after the greatest own final, 1750, so 5000 seals give
  // 1751..6750. The range is computed and shown before the No answer stops the insert.
  pede(QStringLiteral("FIXALACRE"), QStringLiteral("5000"));
  EXPECT_EQ(form->edLacreInicial->text(), QStringLiteral("1751"));
  EXPECT_EQ(form->edLacreFinal->text(), QStringLiteral("6750"));
  EXPECT_EQ(sentencas(QStringLiteral("INSERT")).size(), antes);
}

TEST_F(LacresTest, RefusedQuantitiesSendNothingAndLongBrandsAreCut) {
  // This maker's brand is 20 characters long. That is longer than the order column keeps.
  db.engine().execute(QStringLiteral(
      "INSERT INTO VAZORO.TBVOK_FABRICANTE_LACRE (CD_CNPJ, CD_IE, NM_EMPRESA, DS_ENDERECO, DS_CIDADE, SG_UF, CD_CEP, "
      "DS_MARCA_LACRE, ID_SITUACAO) VALUES ('29999999000106', '123', 'LACRES LONGOS LTDA', 'RUA A', 'CIDADE', 'SP', "
      "'13200000', 'LACRE LONGO DA SERRA', 1)"));
  abre();
  // Each bad quantity is stopped before any range query. The absence of a max(NM_LACRE_FINAL)
  // statement shows that validation runs before the server is asked anything.
  for (const char *q : {"1-00", "99", "5001", ""}) {
    pede(QStringLiteral("SEGURLAC"), QString::fromLatin1(q));
    EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("Campo quantidade")) || dialogs.lastText() == kFaixa)
        << q;
  }
  // One box per refused attempt and no confirmation question, so the four attempts give exactly
  // four texts.
  EXPECT_EQ(dialogs.texts().size(), 4);
  EXPECT_TRUE(sentencas(QStringLiteral("max(NM_LACRE_FINAL)")).isEmpty());
  EXPECT_TRUE(sentencas(QStringLiteral("INSERT")).isEmpty());
  dialogs.yes(kPergunta);
  pede(QStringLiteral("LACRE LONGO DA SERRA"), QStringLiteral("100"));
  EXPECT_EQ(dialogs.lastText(), kSucesso);
  // The stored brand is the first 15 characters, including the trailing space.
  EXPECT_EQ(valor(QStringLiteral("SELECT DS_MARCA_LACRE FROM VAZORO.TBLAC_EXT_INTERVENTORA")),
            QStringLiteral("LACRE LONGO DA "));
  // Its maker is found by the first 15 characters.
  EXPECT_EQ(form->cdsAutorizacaoFabLacres->FieldByName(QStringLiteral("Fabricante"))->AsString(),
            QStringLiteral("LACRES LONGOS LTDA"));
}

TEST_F(LacresTest, AfalIsTheNextFiveDigitsWithTheirCheckDigit) {
  // 999999 is never counted; a company's range is its own.
  pedido(QStringLiteral("999999"), 1, 100, QStringLiteral("000026"), QStringLiteral("SEGURLAC"),
         QStringLiteral("FABRICADO"));
  abre();
  dialogs.yes(kPergunta);
  pede(QStringLiteral("SEGURLAC"), QStringLiteral("100"));
  // The only other AFAL is 999999, and it is skipped. So numbering starts from nothing: five
  // digits 00001 plus their check digit give 000018.
  EXPECT_EQ(valor(QStringLiteral("SELECT AFAL FROM VAZORO.TBLAC_EXT_INTERVENTORA WHERE CD_TCR_INTERVENTORA='000018'")),
            QStringLiteral("000018"));
  // Another company's 001230 raises the numbering for everyone. Taking 00123 plus one gives 00124,
  // and with its check digit 001248.
  pedido(QStringLiteral("001230"), 1, 100, QStringLiteral("000026"), QStringLiteral("SEGURLAC"),
         QStringLiteral("FABRICADO"));
  // Marks the row just inserted as made, so the pending-order rule lets the next order through.
  db.engine().execute(QStringLiteral("UPDATE VAZORO.TBLAC_EXT_INTERVENTORA SET DS_SITUACAO='FABRICADO'"));
  dialogs.yes(kPergunta);
  pede(QStringLiteral("SEGURLAC"), QStringLiteral("100"));
  EXPECT_EQ(dialogs.lastText(), kSucesso);
  EXPECT_EQ(valor(QStringLiteral("SELECT max(AFAL) FROM VAZORO.TBLAC_EXT_INTERVENTORA WHERE AFAL<>'999999'")),
            QStringLiteral("001248"));

  // No number: the failure, and no INSERT sent.
  db.engine().execute(QStringLiteral("UPDATE VAZORO.TBLAC_EXT_INTERVENTORA SET DS_SITUACAO='FABRICADO'"));
  // The recorder's recusa predicate refuses the statement that reads SUBSTR(AFAL, so no next
  // number can be computed.
  rec->recusa = [](const QString &s) { return s.contains(QStringLiteral("SUBSTR(AFAL")); };
  const int antes = sentencas(QStringLiteral("INSERT")).size();
  dialogs.yes(kPergunta);
  pede(QStringLiteral("SEGURLAC"), QStringLiteral("100"));
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Ocorreu um erro ao tentar inserir este pedido de autorização!"));
  // When numbering fails, the order is abandoned before its INSERT is sent.
  EXPECT_EQ(sentencas(QStringLiteral("INSERT")).size(), antes);
}

TEST_F(LacresTest, APendingOrderKeepsTheNewOrderPageClosed) {
  pedido(QStringLiteral("000027"), 1001, 1500, QStringLiteral("000018"), QStringLiteral("SEGURLAC"),
         QStringLiteral("PENDENTE"));
  abre();
  // The message carries the pending order's change time and the full name of the maker that its
  // brand belongs to.
  const QString mensagem = QStringLiteral("Já existe uma solicitação pendente registrada em\n06/03/2025 08:30:00\n"
                                          "destinada ao fabricante: \nLACRES SEGUROS INDÚSTRIA LTDA");
  // Entering the new-order page triggers the pending check. It shows the message and switches back
  // to the document page, leaving the status line empty.
  form->PageControl1->setCurrentWidget(form->TabNovoPedido);
  EXPECT_EQ(dialogs.lastText(), mensagem);
  EXPECT_EQ(form->PageControl1->currentWidget(), form->TabGerarFormulario);
  EXPECT_TRUE(form->stMensagens->text().isEmpty());

  // Pressing "Confirmar" checks again and writes nothing.
  form->PageControl1->blockSignals(true);
  form->PageControl1->setCurrentWidget(form->TabNovoPedido);
  form->PageControl1->blockSignals(false);
  form->cbMarcaLacre->setCurrentIndex(0);
  form->edQuantidade->setText(QStringLiteral("100"));
  // Clearing the shown boxes makes texts() hold only what this click produced.
  dialogs.clearShown();
  form->btConfirmar->click();
  EXPECT_EQ(dialogs.texts(), QStringList{mensagem});
  EXPECT_TRUE(sentencas(QStringLiteral("INSERT")).isEmpty());

  // An order older than the system's control.
  db.engine().execute(QStringLiteral("UPDATE VAZORO.TBLAC_EXT_INTERVENTORA SET DT_ALT_REGISTRO=NULL"));
  // With the change time now NULL, the same check switches to the before-control wording.
  form->PageControl1->setCurrentWidget(form->TabNovoPedido);
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Já existe uma solicitação pendente, registrada em período anterior ao "
                                               "controle deste sistema"));
}

// The boxes of a new order on the screen: "Sim" closes the question and the
// window system has not yet given the form the focus back when the success
// box opens, and the form's reading on its return shows the hourglass. Each
// box belongs to the form, is the active window and shows the arrow.
TEST_F(LacresTest, BoxesOfANewOrderComeInFrontOfTheForm) {
  abre();
  form->hide();
  // With application-modal set, each message box must be owned by the form to be usable at all.
  form->setWindowModality(Qt::ApplicationModal); // as the menu shows it
  form->show();
  // Without the test double, real QMessageBoxes appear, and the timer below has to find and answer
  // them.
  Dialogs::setInstance(nullptr); // Qt's own boxes
  struct Caixa {
    QString texto;
    QWidget *dono = nullptr;
    bool ativa = false;
    Qt::CursorShape cursor = Qt::ArrowCursor;
  };
  QList<Caixa> caixas;
  // Polls every 5 ms for a new visible modal message box. ultima makes sure each box is recorded
  // once, even though it stays active over many ticks.
  auto *relogio = new QTimer(form.get());
  relogio->setInterval(5);
  QPointer<QMessageBox> ultima;
  int espera = 0;
  QObject::connect(relogio, &QTimer::timeout, [&] {
    auto *m = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!m || m == ultima || !m->isVisible())
      return;
    // The window system activates a window shown a moment later.
    if (QApplication::activeWindow() != m && ++espera < 40)
      return;
    espera = 0;
    ultima = m;
    const QCursor *c = QApplication::overrideCursor();
    // Records the text, the parent, whether the box was active, and the override cursor's shape,
    // with the arrow standing for no override.
    caixas.append({m->text(), m->parentWidget(), QApplication::activeWindow() == m, c ? c->shape() : Qt::ArrowCursor});
    if (QAbstractButton *sim = m->button(QMessageBox::Yes)) {
      sim->click();
      QApplication::setActiveWindow(nullptr); // the focus not yet back on the form
    } else {
      m->button(QMessageBox::Ok)->click();
    }
  });
  relogio->start();
  form->PageControl1->setCurrentWidget(form->TabNovoPedido);
  form->cbMarcaLacre->setCurrentIndex(form->cbMarcaLacre->findText(QStringLiteral("SEGURLAC")));
  form->edQuantidade->setText(QStringLiteral("250"));
  form->btConfirmar->click();
  // The order is pending now: back on the page, its message while the list is read again.
  form->PageControl1->setCurrentWidget(form->TabNovoPedido);
  relogio->stop();
  Dialogs::setInstance(&dialogs);
  // Three boxes are expected: the question, the success message, and the pending-order message
  // raised by returning to the page.
  ASSERT_EQ(caixas.size(), 3);
  EXPECT_EQ(caixas[0].texto, kPergunta);
  EXPECT_EQ(caixas[1].texto, kSucesso);
  EXPECT_TRUE(caixas[2].texto.startsWith(QStringLiteral("Já existe uma solicitação pendente")));
  for (const Caixa &c : caixas) {
    SCOPED_TRACE(c.texto.toStdString());
    EXPECT_EQ(c.dono, form.get());
    EXPECT_TRUE(c.ativa);
    EXPECT_EQ(c.cursor, Qt::ArrowCursor);
  }
  // No override cursor may be left behind once the reading that followed the order has finished.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(LacresTest, PendingOrderGivesItsDocumentAndTheViewer) {
  pedido(QStringLiteral("000019"), 1, 1000, QStringLiteral("000018"), QStringLiteral("SEGURLAC"),
         QStringLiteral("FABRICADO"));
  pedido(QStringLiteral("000027"), 1001, 1500, QStringLiteral("000018"), QStringLiteral("SEGURLAC"),
         QStringLiteral("PENDENTE"));
  // Copies the form image into the application folder, which is where the document is drawn from.
  QFile::copy(PastaDosFormulariosDemo() + ArqFormularioFabricacaoLacres,
              PastaAplicativo + ArqFormularioFabricacaoLacres);
  abre();
  ClientDataSet *ds = form->cdsAutorizacaoFabLacres;
  ASSERT_EQ(ds->RecordCount(), 2);
  // The first record is the made order. Its document is refused with the FABRICADO wording, and
  // the status line tells how to pick a row.
  ds->First(); // the made one
  form->opGerarAutorizacaoFabLacre->trigger();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Autorização já se encontra com situação <FABRICADO>\n"
                                               "06/03/2025 08:30:00"));
  EXPECT_EQ(form->stMensagens->text(), QStringLiteral("Para gerar e imprimir o documento de comunicação, clique "
                                                      "botão direito do mouse sobre a linha desejada"));
  ds->Last();
  bool exibido = false;
  // The hook runs when TfAtestado opens modally, and records whether drawing finished before the
  // viewer returned.
  aoAbrirModal<TfAtestado>([&](TfAtestado &v) { exibido = v.DesenhoConcluido(); });
  form->opGerarAutorizacaoFabLacre->trigger();
  EXPECT_TRUE(exibido);
  // The PDF name is built from AFAL 000027, written as its five digits, a dash, and the check
  // digit. The dialog texts are printed if the file is missing.
  EXPECT_TRUE(QFileInfo::exists(PastaAplicativo +
                                QStringLiteral("Autorizacoes_Lacres_Geradas/Autorizacao_Lacre_AFAL_00002-7.PDF")))
      << dialogs.texts().join(u'|').toStdString();
  // The viewer is bound to the form's own data set, not to a copy.
  EXPECT_EQ(viewer->dsFonteDados.DataSet, ds);
}

TEST_F(LacresTest, SealMakerMarksTheOrdersOfItsBrand) {
  // Logs in as a maker, whose list covers only pending orders carrying its brand.
  UsuarioLogado.CodigoPerfil = 4;
  UsuarioLogado.IdentificadorAcesso = QStringLiteral("34567890000130");
  // A brand longer than 15 characters: its orders carry the first 15.
  db.engine().execute(QStringLiteral("UPDATE VAZORO.TBVOK_FABRICANTE_LACRE SET DS_MARCA_LACRE='SEGURLAC INDUSTRIAL' "
                                     "WHERE CD_CNPJ='34567890000130'"));
  // The order rows carry the brand cut to 15 characters. The FIXALACRE row is not this maker's, so
  // two rows are listed.
  pedido(QStringLiteral("000019"), 1, 1000, QStringLiteral("000018"), QStringLiteral("SEGURLAC INDUST"),
         QStringLiteral("PENDENTE"));
  pedido(QStringLiteral("000027"), 1, 500, QStringLiteral("000026"), QStringLiteral("SEGURLAC INDUST"),
         QStringLiteral("PENDENTE"));
  pedido(QStringLiteral("000035"), 1001, 1500, QStringLiteral("000018"), QStringLiteral("FIXALACRE"),
         QStringLiteral("PENDENTE"));
  maker = std::make_unique<TfFabricante_Lacres_ConfirmacaoPedido>();
  maker->show();
  ClientDataSet *ds = maker->cdsPedidos;
  ASSERT_EQ(ds->RecordCount(), 2);
  EXPECT_EQ(ds->FieldByName(QStringLiteral("Interventora"))->AsString(),
            QStringLiteral("ASSISTEC AUTOMAÇÃO COMERCIAL LTDA"));

  // Before marking, a seal of the pending batch is not authorised.
  EXPECT_FALSE(LacreAutorizado(QStringLiteral("QAL-ECF-00001-8-000500"), QStringLiteral("000018"), dm->cdsTempo3));
  // Arms Yes for the confirmation. The first box shown carries the caption checked next.
  dialogs.yes(QStringLiteral("Confirma o status deste pedido como <FABRICADO>?"));
  maker->opFabricado->trigger();
  EXPECT_EQ(dialogs.shown().at(0).caption, QStringLiteral("Confirmação de Fabricação"));
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Atualização realizada com sucesso!"));
  // Marking writes FABRICADO together with the server's moment as the change time.
  EXPECT_EQ(valor(QStringLiteral("SELECT DS_SITUACAO || ' ' || TO_CHAR(DT_ALT_REGISTRO,'dd/mm/yyyy hh24:mi:ss') FROM "
                                 "VAZORO.TBLAC_EXT_INTERVENTORA WHERE AFAL='000019'")),
            QStringLiteral("FABRICADO 14/03/2025 10:15:00"));
  // The list is read again after marking, and it holds only pending orders.
  ASSERT_EQ(ds->RecordCount(), 1); // the marked order left the list
  // Once the batch 1..1000 of TCR 000018 is made, the same seal string that was refused before is
  // authorised.
  EXPECT_TRUE(LacreAutorizado(QStringLiteral("QAL-ECF-00001-8-000500"), QStringLiteral("000018"), dm->cdsTempo3));

  // Cancelled meanwhile by someone else: never marked again.
  db.engine().execute(QStringLiteral("UPDATE VAZORO.TBLAC_EXT_INTERVENTORA SET DS_SITUACAO='CANCELADO' WHERE "
                                     "AFAL='000027'"));
  // The remaining listed row was cancelled in the table behind the form. The update fails instead
  // of overwriting CANCELADO, and the list is read again.
  dialogs.yes(QStringLiteral("Confirma o status deste pedido como <FABRICADO>?"));
  maker->opFabricado->trigger();
  EXPECT_TRUE(dialogs.wasShown(
      QStringLiteral("Ocorreu um erro ao tentar finalizar esta confirmação de fabricação de lacres!")));
  EXPECT_EQ(valor(QStringLiteral("SELECT DS_SITUACAO FROM VAZORO.TBLAC_EXT_INTERVENTORA WHERE AFAL='000027'")),
            QStringLiteral("CANCELADO"));
  // No pending order is left: the maker is told.
  EXPECT_EQ(ds->RecordCount(), 0);
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Não há, até o momento, solicitações como <PENDENTE>\ngeradas por "
                                               "interventoras para fabricação de lacres,\ndestinadas a esta empresa "
                                               "fabricante!"));
  // "No" to the question writes nothing.
  pedido(QStringLiteral("000043"), 1001, 1500, QStringLiteral("000026"), QStringLiteral("SEGURLAC INDUST"),
         QStringLiteral("PENDENTE"));
  // FormActivate reads the list again, so the newly inserted pending order can be acted on.
  maker->FormActivate();
  const int antes = sentencas(QStringLiteral("UPDATE")).size();
  // The No answer is matched by a fragment of the cancel question.
  dialogs.no(QStringLiteral("<CANCELADO>"));
  maker->opCancelado->trigger();
  EXPECT_EQ(dialogs.shown().last().caption, QStringLiteral("Cancelamento de Pedido"));
  // Answering No sends no UPDATE. The count of UPDATE statements stays where it was.
  EXPECT_EQ(sentencas(QStringLiteral("UPDATE")).size(), antes);
}

// On a slow link (each answer held until the next request or 150 ms), with
// the window activated again while the order's requests wait (as the "Sim"
// box's closing does) and "Confirmar" clicked again meanwhile: one order is
// stored, its success box comes once and at once, the list read on the
// activation comes after the order, and nobody waits for a connection to
// time out.
TEST_F(LacresTest, AnOrderOnASlowLinkWithTheWindowActivatedDuringItsWaitsIsStoredOnce) {
  // The relay holds each answer for 150 ms or until the next request, which makes every round trip
  // slow.
  RelayLento relay(db.httpUrl(), 150);
  auto lenta = std::make_unique<ServerConnection>(std::make_unique<HttpTransport>(20000));
  lenta->setURL(relay.url());
  // The data module is rebuilt on the slow connection, and dm points at it. The form opened next
  // therefore talks through the relay.
  modulo = std::make_unique<Tdm>(lenta.get());
  dm = modulo.get();
  abre();
  QApplication::setActiveWindow(form.get());
  form->PageControl1->setCurrentWidget(form->TabNovoPedido);
  form->cbMarcaLacre->setCurrentIndex(form->cbMarcaLacre->findText(QStringLiteral("SEGURLAC")));
  form->edQuantidade->setText(QStringLiteral("250"));
  dialogs.yes(kPergunta);
  int durante = 0;
  QTimer relogio;
  relogio.setInterval(40);
  // Every 40 ms the window is deactivated and activated again, and Confirmar is clicked. All of
  // this happens while the first click's requests are waiting.
  QObject::connect(&relogio, &QTimer::timeout, [&] {
    ++durante;
    QApplication::setActiveWindow(nullptr);
    QApplication::setActiveWindow(form.get());
    QTest::mouseClick(form->btConfirmar, Qt::LeftButton);
  });
  relogio.start();
  QElapsedTimer tempo;
  tempo.start();
  // This click returns only when the order is done. The timer firing in the meantime shows that
  // events are processed during the waits.
  QTest::mouseClick(form->btConfirmar, Qt::LeftButton);
  relogio.stop();
  EXPECT_LT(tempo.elapsed(), 10000);
  EXPECT_GE(durante, 3); // the job waited, and the window was activated and clicked meanwhile
  // Only one row exists despite the repeated clicks and activations during the order.
  EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBLAC_EXT_INTERVENTORA WHERE "
                                 "CD_TCR_INTERVENTORA='000018'")),
            QStringLiteral("1"));
  int sucessos = 0;
  for (const auto &caixa : dialogs.shown())
    sucessos += caixa.text == kSucesso;
  EXPECT_EQ(sucessos, 1);
  EXPECT_EQ(dialogs.lastText(), kSucesso);
  EXPECT_EQ(dialogs.failures(), QStringList());
  // The list shows the order.
  EXPECT_EQ(form->cdsAutorizacaoFabLacres->RecordCount(), 1);
  // The form is destroyed before the local relay and connection go out of scope.
  form.reset();
}
