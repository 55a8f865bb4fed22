// "Finalizar Atestado" from the certificate form: the checks, the dialogs in
// their order, the writes read back from the engine and the summary.
#include "certificates/uFlagDialogos.h"
#include "certificates/uLacracaoInicial.h"
#include "certificates/uMotivosBaixaECF.h"
#include "certificates/uTransmissao.h"
#include "core/uFormularioSerieECF.h"
#include "core/uFunString.h"
#include "core/uPrincipalFormularios.h"
#include "documents/uArquivoBinario.h"
#include "documents/uAtestado.h"
#include "documents/uVisualizacao.h"
#include "manutencao_fixture.h"
#include "platform/remote/inprocess/InProcessTransport.h"
#include "platform/ui/StatusLine.h"
#include "support/EventosDoSistema.h"
#include "support/Modal.h"

#include <QRadioButton>
#include <QTextEdit>
#include <QTimer>

namespace ev = EventosDoSistema;

namespace {

// The in-process road with a hand on the requests: something to do before
// one passes, or a fault instead of it.
class TransporteDeTeste : public Transport {
 public:
  // Every request that neither hook stops goes to the wrapped in-process transport, which owns the
  // road to the service's engine for the life of this object.
  explicit TransporteDeTeste(AppService *s) : inner_(std::make_unique<InProcessTransport>(s)) {}
  void setUrl(const QString &url) override { inner_->setUrl(url); }
  // Runs `antes` first and only then asks `falha`, so a hook can change the database even for a
  // request that is then refused. A refused request never reaches the engine and gets back a fault
  // with the fixed text below. Otherwise the inner transport's answer comes back unchanged. An
  // empty hook is skipped.
  SoapResponse call(const SoapRequest &req) override {
    if (antes)
      antes(req);
    // With `falha` unset, or answering false, the request passes.
    if (falha && falha(req)) {
      SoapResponse r;
      r.fault = true;
      // The tests look only at the messages the form builds around a fault, not at this text.
      r.faultString = QStringLiteral("ORA-03113: end-of-file on communication channel");
      return r;
    }
    return inner_->call(req);
  }
  // Sees each request before it passes or fails. Used to act on the database just ahead of a
  // chosen command.
  std::function<void(const SoapRequest &)> antes;
  // Picks the requests that come back as faults. When it is empty, nothing fails.
  std::function<bool(const SoapRequest &)> falha;

 private:
  std::unique_ptr<Transport> inner_;
};

// Installed as fVisualizacao in SetUp, so an exec on that global returns Accepted at once, with no
// window and no modal loop to answer.
class VisualizacaoMuda : public TfVisualizacao {
 public:
  int exec() override { return QDialog::Accepted; }
};

class FinalizaTest : public ManutencaoTest {
 protected:
  // The base fixture runs first, because the demo scripts, the transport swap and the globals
  // below all use its db, conn and form.
  void SetUp() override {
    ManutencaoTest::SetUp();
    // The two demo scripts run in this order against the engine. A missing file stops SetUp
    // through the ASSERT before anything else is set.
    for (const char *arquivo : {"985_demo_validacao.sql", "986_demo_lacres.sql"}) {
      QFile demo(QStringLiteral(VOKE_SOURCE_DIR "/appserver/demo/") + QString::fromLatin1(arquivo));
      ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
      db.engine().runScript(QString::fromUtf8(demo.readAll()));
    }
    // Ownership moves to the connection, so `transporte` is only a borrowed pointer. It stays
    // valid while conn keeps this transport.
    auto t = std::make_unique<TransporteDeTeste>(&db.service());
    transporte = t.get();
    conn->setTransport(std::move(t));
    // The dialogs belong to the fixture. The two globals below point at fixture instances, so code
    // that reaches them through the globals gets these objects.
    atestado = std::make_unique<TfAtestado>();
    visualizacao = std::make_unique<VisualizacaoMuda>();
    fVisualizacao = visualizacao.get();
    declaracoes = std::make_unique<TfFlagDialogos>();
    escolha = std::make_unique<TfArquivoBinario>();
    serie = std::make_unique<TfFormularioSerieECF>();
    fFormularioSerieECF = serie.get();
    // The configuration is rebuilt from PastaAplicativo's CONFIG.INI, so each test reads that
    // folder's file and not one left over from an earlier test.
    delete ConfigIni;
    ConfigIni = new IniFile(PastaAplicativo + QStringLiteral("CONFIG.INI"));
    // A fixed server clock. The dates the tests read back, 14/03/2025 11:30 and the year 2025,
    // come from it.
    relogioDoServidor(QStringLiteral("2025-03-14 11:30:00"));
  }
  void TearDown() override {
    // Each global is cleared before the object it points at is destroyed, in reverse of SetUp. The
    // base fixture tears down last.
    fFormularioSerieECF = nullptr;
    serie.reset();
    escolha.reset();
    declaracoes.reset();
    fVisualizacao = nullptr;
    visualizacao.reset();
    atestado.reset();
    ManutencaoTest::TearDown();
  }

  // A maintenance of the validation demo's ECF that the report accepts.
  void preencheManutencao() {
    preencheManutencaoValida();
    // Amounts are written with a decimal comma. The first test reads "1234,56" back from the
    // engine as 1234.56.
    dm->cdsPendentes->FieldByName(QStringLiteral("VLR_GT_ANTES"))->setAsString(QStringLiteral("1234,56"));
    dm->cdsPendentes->FieldByName(QStringLiteral("VLR_GT_APOS"))->setAsString(QStringLiteral("1300,00"));
    // Lets the reactions queued by the field changes run before AplicaRegras, which then enables
    // "Finalizar".
    QApplication::processEvents();
    form->AplicaRegras(true);
    ASSERT_TRUE(form->btConfirmarDadosAtestado->isEnabled());
  }

  // Writes `tamanho` bytes of 'M', 5000 by default, into the application folder. The name starts
  // with the serial that respondeTudo answers by default.
  QString arquivoMF(qint64 tamanho = 5000) {
    const QString caminho = PastaAplicativo + QStringLiteral("FT0100000140_20250314_110005.MF");
    QFile f(caminho);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray(tamanho, 'M'));
    return caminho;
  }

  // Every dialog of a fiscal-use maintenance answered as a technician would.
  void respondeTudo(const QString &mf, const QString &serial = QStringLiteral("FT0100000140")) {
    // Each visible radio group of the declarations gets answer 1, then Confirmar is clicked.
    aoAbrirModal<TfFlagDialogos>([](TfFlagDialogos &f) {
      for (TRadioGroup *g : f.findChildren<TRadioGroup *>())
        if (g->isVisible())
          g->setItemIndex(1);
      f.btConfirmar->click();
    });
    // A queued answer for a file prompt, with the path of the MF file.
    dialogs.file(mf);
    // Localizar is expected to take the file answer queued just above, and Confirmar is clicked
    // only after it.
    aoAbrirModal<TfArquivoBinario>([](TfArquivoBinario &f) {
      f.btLocalizarArquivo->click();
      f.btConfirmar->click();
    });
    // Answers yes to the question whose text starts with this.
    dialogs.yes(QStringLiteral("Confirma a transmissão do atestado"));
    // The serial given here is the one whose file and rows the tests read back, FT0100000140
    // unless told otherwise.
    aoAbrirModal<TfFormularioSerieECF>([serial](TfFormularioSerieECF &f) {
      f.labNrSerieEquipamento->setText(serial);
      f.btOK->click();
    });
  }

  // Returns the first column of the first row, or an invalid QVariant when there are no rows.
  // toLongLong then gives 0.
  QVariant valor(const QString &sql) {
    const DataPacket p = db.engine().query(sql);
    return p.rows.isEmpty() ? QVariant() : p.rows[0][0];
  }

  // Borrowed from the connection; see SetUp.
  TransporteDeTeste *transporte = nullptr;
  std::unique_ptr<TfAtestado> atestado;
  std::unique_ptr<VisualizacaoMuda> visualizacao;
  std::unique_ptr<TfFlagDialogos> declaracoes;
  std::unique_ptr<TfArquivoBinario> escolha;
  std::unique_ptr<TfFormularioSerieECF> serie;
  // Collects the texts of dialogs nothing was queued for, in the tests that install onUnexpected.
  QStringList inesperados;
};

} // namespace

TEST_F(FinalizaTest, MaintenanceIsTransmittedWithItsFileAndLeavesTheLocalList) {
  preencheManutencao();
  // Fills the ECF list and puts the count in the group's title. The end of this test checks that
  // both went away with the record.
  form->GeraListaECF(2);
  ASSERT_TRUE(form->GroupBox8->title().startsWith(QStringLiteral("Identificação do equipamento: (Qtde: ")));
  // The new certificate is expected to take the next number: with a maximum of 1000, the row read
  // below is 1001.
  const qint64 maximo = valor(QStringLiteral("SELECT MAX(ID_ATESTADO) FROM VAZORO.TBVOK_INTERVENCOES")).toLongLong();
  const QString mf = arquivoMF();
  respondeTudo(mf);
  // The whole finalization runs inside this click, and the queued answers are used up in order.
  form->btConfirmarDadosAtestado->click();

  const QString resumo = dialogs.lastText();
  EXPECT_TRUE(resumo.startsWith(QStringLiteral("Transmissão do Atestado: OK\n")))
      << dialogs.texts().join(u'|').toStdString();
  EXPECT_TRUE(resumo.contains(QStringLiteral("Envio do arquivo binário da MF - Tentativa 1/3: OK \n")));
  EXPECT_FALSE(resumo.contains(QStringLiteral("Erro")));
  // Every answer queued by respondeTudo was used, none left over.
  EXPECT_EQ(dialogs.remaining(), 0);

  const qint64 id = maximo + 1;
  const DataPacket p = db.engine().query(
      QStringLiteral("SELECT NM_EMPRESA, VLR_GT_ANTES, FL_FLAG_CONTROLE, DS_VERSAO_SOFT, QT_IMPRESSAO, "
                     "NR_LAC_INT_SB_REMOVIDA, ID_INTERV_ATS_ANTERIOR, TO_CHAR(DT_IMPRESSAO,'dd/mm/yyyy') FROM "
                     "VAZORO.TBVOK_INTERVENCOES WHERE ID_ATESTADO=") +
      QString::number(id));
  ASSERT_EQ(p.rows.size(), 1);
  EXPECT_EQ(p.rows[0][0].toString(), QStringLiteral("Erro & Aviso Comércio Ltda")); // as the report corrected it
  EXPECT_DOUBLE_EQ(p.rows[0][1].toDouble(), 1234.56);
  EXPECT_EQ(p.rows[0][2].toString().mid(1, 5), QStringLiteral("-01-1")); // no cessation, no MFD request, file sent
  EXPECT_EQ(p.rows[0][3].toString(), VersaoDoExecutavel());
  EXPECT_EQ(p.rows[0][4].toInt(), 0);
  EXPECT_EQ(p.rows[0][5].toString(), QStringLiteral("000000000140"));
  // Only the size of the stored previous-certificate number is checked, not its sign.
  EXPECT_EQ(qAbs(p.rows[0][6].toLongLong()), 985);
  // With QT_IMPRESSAO at 0, the print date is this base date and not the server clock's
  // 14/03/2025, so finalizing records no printing.
  EXPECT_EQ(p.rows[0][7].toString(), QStringLiteral("30/12/1899"));
  // The MF file's row belongs to the new certificate.
  EXPECT_EQ(valor(QStringLiteral("SELECT ID_ATESTADO FROM VAZORO.TBVOK_ARQ_MF WHERE "
                                 "NR_SERIE_EQUIPAMENTO='FT0100000140'"))
                .toLongLong(),
            id);
  EXPECT_EQ(valor(QStringLiteral("SELECT DS_RECADASTRAMENTO FROM VAZORO.TBECF WHERE "
                                 "NR_SERIE_EQUIPAMENTO='FT0100000140'"))
                .toString(),
            QStringLiteral("RECADASTRADO"));
  // The pending record is gone, from the list and from its file.
  EXPECT_EQ(dm->cdsPendentes->RecordCount(), 0);
  // Reading the file from disk shows that the removal was written out, not only made in memory.
  ClientDataSet arquivo;
  arquivo.LoadFromFile(PastaAplicativo + QStringLiteral("Pendentes_12345678909_1.bin"));
  EXPECT_EQ(arquivo.RecordCount(), 0);
  // Nothing left to finalize or preview; the ECF list and its count went with the record.
  EXPECT_FALSE(form->btConfirmarDadosAtestado->isEnabled());
  EXPECT_FALSE(form->btPreVisualizarAtestado->isEnabled());
  EXPECT_TRUE(form->ToolBar1->isEnabled());
  EXPECT_EQ(form->DbComboNumFab->count(), 0);
  EXPECT_EQ(form->GroupBox8->title(), QStringLiteral("Identificação do equipamento:"));
  EXPECT_TRUE(form->stMensagens->text().isEmpty());
  // Finalization leaves the connection closed.
  EXPECT_FALSE(conn->Connected());
}

TEST_F(FinalizaTest, BlockedDatabaseRefusesBeforeAnything) {
  preencheManutencao();
  // Mode 0 in the monitor table is what this test uses to block the database.
  db.engine().execute(QStringLiteral("UPDATE VAZORO.TBVOK_MONITOR SET CD_MODO_OPERACAO=0"));
  form->btConfirmarDadosAtestado->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Senhor Técnico,\nO banco de dados encontra-se atualmente bloqueado!\n"
                                               "Aguarde liberação ou entre em contato com o suporte VOKe\n"
                                               "para mais informações!"));
  // The blocked message is the only dialog: nothing else is asked or shown.
  EXPECT_EQ(dialogs.shown().size(), 1);
  EXPECT_EQ(atestado->QtdeErros, -1); // the report did not run
  EXPECT_TRUE(form->btConfirmarDadosAtestado->isEnabled());
  // The exclusion flag is left as it was.
  EXPECT_TRUE(ExclusaoSemConfirmacao == false);

  // A monitor that cannot be read stops with its own text, nothing sent.
  transporte->falha = [](const SoapRequest &r) { return r.commandText.contains(QStringLiteral("TBVOK_MONITOR")); };
  dialogs.clearShown();
  form->btConfirmarDadosAtestado->click();
  EXPECT_EQ(dialogs.shown().size(), 1);
  EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("Nenhum dado foi transmitido")));
}

TEST_F(FinalizaTest, NumberTakenMeanwhileKeepsThePendingCertificate) {
  preencheManutencao();
  const QString mf = arquivoMF();
  respondeTudo(mf);
  // Another technician's certificate takes the number just before the insert.
  transporte->antes = [this](const SoapRequest &r) {
    // Only this insert is acted on; every other request passes untouched.
    if (r.commandText.startsWith(QStringLiteral("INSERT INTO VAZORO.TBVOK_INTERVENCOES"))) {
      const qint64 id =
          valor(QStringLiteral("SELECT MAX(ID_ATESTADO) FROM VAZORO.TBVOK_INTERVENCOES")).toLongLong() + 1;
      db.engine().execute(QStringLiteral("INSERT INTO VAZORO.TBVOK_INTERVENCOES (ID_ATESTADO) VALUES (%1)").arg(id));
    }
  };
  form->btConfirmarDadosAtestado->click();
  EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("Falha ao tentar transmitir os dados à QAL!\n")))
      << dialogs.lastText().toStdString();
  ClientDataSet *ds = dm->cdsPendentes;
  // After the failure, the pending record stays with its fields, no MF file is stored for the
  // serial, and "Finalizar" is left enabled for another try.
  ASSERT_EQ(ds->RecordCount(), 1);
  EXPECT_EQ(ds->FieldByName(QStringLiteral("ID_INTERV_ATS_ANTERIOR"))->AsInteger(), 985);
  EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBVOK_ARQ_MF WHERE "
                                 "NR_SERIE_EQUIPAMENTO='FT0100000140'"))
                .toInt(),
            0);
  EXPECT_TRUE(form->btConfirmarDadosAtestado->isEnabled());
}

TEST_F(FinalizaTest, FailedFileStoreIsReportedAndTheRecordStillGoes) {
  preencheManutencao();
  const QString mf = arquivoMF();
  respondeTudo(mf);
  // Every store of the MF file fails, by its provider's name, while the certificate's own requests
  // pass.
  transporte->falha = [](const SoapRequest &r) { return r.provider == QLatin1String("dspArqMF"); };
  form->btConfirmarDadosAtestado->click();
  const QString resumo = dialogs.lastText();
  EXPECT_TRUE(resumo.startsWith(QStringLiteral("Transmissão do Atestado: OK\n")));
  // Three tries, each one reported. The double space is part of the text counted here.
  EXPECT_EQ(resumo.count(QStringLiteral("Envio do arquivo binário da MF -  Tentativa ")), 3) << resumo.toStdString();
  // The failed file does not hold the record back: it leaves the pending list.
  EXPECT_EQ(dm->cdsPendentes->RecordCount(), 0);
}

TEST_F(FinalizaTest, CessationOfAnEcfWithoutMfdAsksNoDeclarationNorFile) {
  preencheManutencao();
  ClientDataSet *ds = dm->cdsPendentes;
  QComboBox *motivo = combo("DbComboMotivo");
  int indice = -1;
  // Takes the last item starting with "04". The ASSERT stops the test if there is none.
  for (int i = 0; i < motivo->count(); ++i)
    if (motivo->itemText(i).startsWith(QStringLiteral("04")))
      indice = i;
  ASSERT_GE(indice, 0);
  motivo->setCurrentIndex(indice);
  ds->FieldByName(QStringLiteral("DS_INTERV_MOTIVO"))->setAsString(motivo->itemText(indice));
  // An ECF without MFD. No file answer and no TfArquivoBinario handler are queued, so any file
  // prompt would land in inesperados.
  ds->FieldByName(QStringLiteral("DS_ECF_MFD"))->setAsString(QStringLiteral("NÃO POSSUI"));
  MotivoIntervencao = 4;
  aoAbrirModal<TfFlagDialogos>([](TfFlagDialogos &f) {
    for (TRadioGroup *g : f.findChildren<TRadioGroup *>())
      if (g->isVisible())
        g->setItemIndex(1);
    f.btConfirmar->click();
  });
  // Installed before the click, so an unexpected dialog is recorded instead of being left
  // unanswered.
  dialogs.onUnexpected = [this](const QString &t) { inesperados << t; };
  dialogs.yes(QStringLiteral("Confirma a transmissão do atestado"));
  aoAbrirModal<TfFormularioSerieECF>([](TfFormularioSerieECF &f) {
    f.labNrSerieEquipamento->setText(QStringLiteral("FT0100000140"));
    f.btOK->click();
  });
  form->btConfirmarDadosAtestado->click();
  ASSERT_TRUE(dialogs.lastText().startsWith(QStringLiteral("Transmissão do Atestado: OK\n")))
      << dialogs.texts().join(u'|').toStdString() << inesperados.join(u'|').toStdString();
  EXPECT_TRUE(inesperados.isEmpty()) << inesperados.join(u'|').toStdString();
  EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("Cessação/Cancelamento de uso do ECF: OK\n")));
  const DataPacket e = db.engine().query(QStringLiteral(
      "SELECT TO_CHAR(DT_CESSACAO,'dd/mm/yyyy hh24:mi'), DT_CANCELAMENTO, DS_RECADASTRAMENTO FROM VAZORO.TBECF "
      "WHERE NR_SERIE_EQUIPAMENTO='FT0100000140'"));
  ASSERT_EQ(e.rows.size(), 1);
  // The cessation date and time are the fixed server clock's, and the cancellation date stays
  // empty.
  EXPECT_EQ(e.rows[0][0].toString(), QStringLiteral("14/03/2025 11:30"));
  EXPECT_TRUE(e.rows[0][1].isNull());
  // An ECF that ceased is marked as not needing re-registration.
  EXPECT_EQ(e.rows[0][2].toString(), QStringLiteral("DISPENSADO"));
  EXPECT_EQ(valor(QStringLiteral("SELECT FL_FLAG_CONTROLE FROM VAZORO.TBVOK_INTERVENCOES WHERE ID_ATESTADO=(SELECT "
                                 "MAX(ID_ATESTADO) FROM VAZORO.TBVOK_INTERVENCOES)"))
                .toString()
                .mid(1, 5),
            QStringLiteral("0-2-1"));
}

TEST_F(FinalizaTest, InitialSealingAuthorizesTheEcfAndRecordsTheScript) {
  preencheManutencao();
  ClientDataSet *ds = dm->cdsPendentes;
  // Writes through setValue, so a null QVariant empties a field.
  const auto poe = [ds](const char *n, const QVariant &v) { ds->FieldByName(QString::fromLatin1(n))->setValue(v); };
  QComboBox *motivo = combo("DbComboMotivo");
  // Picks each item starting with "01". With one such item, motive and text are set once.
  for (int i = 0; i < motivo->count(); ++i)
    if (motivo->itemText(i).startsWith(QStringLiteral("01"))) {
      motivo->setCurrentIndex(i);
      poe("DS_INTERV_MOTIVO", motivo->itemText(i));
    }
  poe("NM_EMPRESA", QStringLiteral("FARMÁCIA D'ÁVILA SAÚDE TOTAL LTDA"));
  poe("CD_EMPRESA_IE", QStringLiteral("1002003004804"));
  poe("CD_EMPRESA_CNPJ", QStringLiteral("90123456000131"));
  poe("CD_EMPRESA_IM", QVariant());
  poe("DS_EMPRESA_ENDERECO", QStringLiteral("QUADRA 3, LOTE 7, LOJA 2"));
  poe("DS_EMPRESA_BAIRRO", QStringLiteral("SETOR SUL"));
  poe("DS_EMPRESA_MUNICIPIO", QStringLiteral("PORTO CLARO"));
  poe("CD_EMPRESA_CEP", QStringLiteral("70330307"));
  poe("CD_ECF_NUMFAB", QStringLiteral("FT0300000001"));
  combo("DbComboNumFab")->setEditText(QStringLiteral("FT0300000001"));
  poe("CD_ECF_CNIE", QStringLiteral("FT0301"));
  poe("CD_CNI", QStringLiteral("FT0301"));
  poe("CD_ECF_ATO", QStringLiteral("003/2018"));
  poe("CD_ECF_MODELO", QStringLiteral("FT-4000"));
  poe("DS_ECF_VERSAO_SB", QStringLiteral("03.00.00"));
  poe("ID_INTERV_ATS_ANTERIOR", QVariant());
  poe("NM_INTERV_EMP_ANTERIOR", QVariant());
  poe("NR_LAC_INT_SB_REMOVIDA", QVariant());
  poe("VLR_GT_ANTES", QStringLiteral("1234,56"));
  poe("TP_ACESSORIO", QStringLiteral("PAF"));
  poe("CD_MD5", QStringLiteral("A1B2C3D4E5F60718293A4B5C6D7E8F90 SOFTCAIXA PDV"));
  // A four-digit seal. The form is left to complete or check it.
  poe("NR_LAC_INT_SB_APLICADA", QStringLiteral("4301"));
  // The act's three seals, removed and applied.
  poe("NR_LAC_INT_MFD_REMOVIDA", QVariant());
  poe("NR_LAC_EXT_REMOV_ANTES3", QStringLiteral("000018000403"));
  poe("NR_LAC_EXT_APLIC_APOS3", QStringLiteral("000018000413"));
  // Three external seals, matching the pair of removed and applied seals set above.
  poe("QT_LACRES_EXT", 3);
  MotivoIntervencao = 1;
  // The initial-sealing data, confirmed.
  TfLacracaoInicial lacracao;
  FormulariosDoMenu::RegistraInstancia(QStringLiteral("TfLacracaoInicial"), [&lacracao] { return &lacracao; });
  lacracao.setResult(QDialog::Accepted);
  // Tag 0 on the supplementary-data button before finalizing.
  form->btDadosComplementares->setProperty("Tag", 0);
  int regra = 0;
  // Counts the calls made with the company's IE and always accepts. The test expects exactly one
  // call.
  FormulariosDoMenu::RegraResolucao5234 = [&regra](const QString &ie) {
    regra += ie == QLatin1String("1002003004804");
    return true;
  };
  const QString mf = PastaAplicativo + QStringLiteral("FT0300000001_20250314_100000.MF");
  {
    QFile f(mf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(3000, 'E'));
  }
  // The serial answered must match the one in the MF file's name and the ECF set above.
  respondeTudo(mf, QStringLiteral("FT0300000001"));
  form->btConfirmarDadosAtestado->click();
  // Both hooks are cleared right after the click. The registered lambda refers to `lacracao`, a
  // local, and must not outlive this test.
  FormulariosDoMenu::RegraResolucao5234 = nullptr;
  FormulariosDoMenu::RegistraInstancia(QStringLiteral("TfLacracaoInicial"), nullptr);
  EXPECT_EQ(regra, 1);
  EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("Transmissão do Atestado: OK\n")))
      << dialogs.texts().join(u'|').toStdString()
      << atestado->UltimoRelatorio().textos().filter(QStringLiteral("Erro")).join(u'\n').toStdString()
      << atestado->UltimoRelatorio().textos().filter(QStringLiteral("Aviso")).join(u'\n').toStdString();
  const QString resumo = dialogs.lastText();
  // The whole summary, in the order the steps ran: certificate, file, authorization, history,
  // flag.
  EXPECT_EQ(resumo, QStringLiteral("Transmissão do Atestado: OK\nEnvio do arquivo binário da MF - Tentativa 1/3: OK \n"
                                   "Autorização de uso do ECF: OK\nAtualização de Histórico: OK\n"
                                   "Flag de Autorização de novos ECF: OK\n"));
  const qint64 id = valor(QStringLiteral("SELECT MAX(ID_ATESTADO) FROM VAZORO.TBVOK_INTERVENCOES")).toLongLong();
  const DataPacket a = db.engine().query(
      QStringLiteral(
          "SELECT CD_ECF_NUMFAB, TO_CHAR(DT_IMPRESSAO,'dd/mm/yyyy hh24:mi:ss'), VLR_GT_ANTES, FL_FLAG_CONTROLE "
          "FROM VAZORO.TBVOK_INTERVENCOES WHERE ID_ATESTADO=") +
      QString::number(id));
  ASSERT_EQ(a.rows.size(), 1);
  EXPECT_EQ(a.rows[0][1].toString(), QStringLiteral("30/12/1899 00:00:00"));
  EXPECT_DOUBLE_EQ(a.rows[0][2].toDouble(), 1234.56);
  EXPECT_EQ(a.rows[0][3].toString().mid(1, 5), QStringLiteral("-01-1"));
  const DataPacket e = db.engine().query(QStringLiteral(
      "SELECT NR_ANO_AUTORIZACAO, NR_PROCESSAMENTO, NM_VOK, DS_RECADASTRAMENTO, CD_MD5, DS_LOGIN_USUARIO FROM "
      "VAZORO.TBECF WHERE NR_SERIE_EQUIPAMENTO='FT0300000001'"));
  ASSERT_EQ(e.rows.size(), 1);
  EXPECT_EQ(e.rows[0][0].toInt(), 2025);
  EXPECT_GT(e.rows[0][1].toInt(), 0);
  EXPECT_EQ(e.rows[0][2].toLongLong(), id);
  EXPECT_EQ(e.rows[0][3].toString(), QStringLiteral("RECADASTRADO"));
  // The MD5 field keeps only the hash before the space; the software's name is dropped.
  EXPECT_EQ(e.rows[0][4].toString(), QStringLiteral("A1B2C3D4E5F60718293A4B5C6D7E8F90"));
  // The technician's login, the same number that names the pending file.
  EXPECT_EQ(e.rows[0][5].toString(), QStringLiteral("12345678909"));
  // One history row for the new authorization, found by its year and processing number.
  EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBHISTORICO_PAF_UAP WHERE NR_ANO_AUTORIZACAO=2025 AND "
                                 "NR_PROCESSAMENTO=") +
                  e.rows[0][1].toString())
                .toInt(),
            1);
  EXPECT_EQ(valor(QStringLiteral("SELECT FL_AUTORIZADO FROM VAZORO.TBVOK_ECF_FAB WHERE "
                                 "NR_SERIE_EQUIPAMENTO='FT0300000001'"))
                .toString(),
            QStringLiteral("S"));
  // The stored MD5 matches the one computed from the file written above.
  EXPECT_EQ(valor(QStringLiteral("SELECT CD_MD5_ARQMF FROM VAZORO.TBVOK_ARQ_MF WHERE "
                                 "NR_SERIE_EQUIPAMENTO='FT0300000001'"))
                .toString(),
            MD5DoArquivo(mf));
  ClientDataSet registro;
  // The local authorization log holds one record for the new certificate.
  registro.LoadFromFile(PastaAplicativo + QStringLiteral("LOGAUTOR_01.bin"));
  ASSERT_EQ(registro.RecordCount(), 1);
  EXPECT_EQ(registro.FieldByName(QStringLiteral("ID_ATESTADO"))->AsInteger(), id);
  const QString script = registro.FieldByName(QStringLiteral("MM_SCRIPT"))->AsString();
  EXPECT_TRUE(script.startsWith(QStringLiteral("( NR_ANO_AUTORIZACAO,"))) << script.toStdString();
  // The log's check is the MD5 of the id followed by the script. With id 1001, the text hashed is
  // "1001" and then the script, with nothing between them.
  EXPECT_EQ(registro.FieldByName(QStringLiteral("CD_AUTENTICACAO_MD5"))->AsString(),
            MD5DoTexto(QString::number(id) + script));
  ClientDataSet pendentes;
  pendentes.LoadFromFile(PastaAplicativo + QStringLiteral("Pendentes_12345678909_1.bin"));
  EXPECT_EQ(pendentes.RecordCount(), 0);
}

TEST_F(FinalizaTest, CancellationDeclaredWithoutTdmCancelsTheCurrentAuthorizationWithItsReason) {
  preencheManutencao();
  ClientDataSet *ds = dm->cdsPendentes;
  QComboBox *motivo = combo("DbComboMotivo");
  for (int i = 0; i < motivo->count(); ++i)
    if (motivo->itemText(i).startsWith(QStringLiteral("04"))) {
      motivo->setCurrentIndex(i);
      ds->FieldByName(QStringLiteral("DS_INTERV_MOTIVO"))->setAsString(motivo->itemText(i));
    }
  MotivoIntervencao = 4;
  // A local instance, checked after finalization to see what its SerieDoECF holds then.
  TfMotivosBaixaECF declaracao;
  aoAbrirModal<TfFlagDialogos>([](TfFlagDialogos &f) {
    for (TRadioGroup *g : f.findChildren<TRadioGroup *>())
      if (g->isVisible())
        g->setItemIndex(1);
    f.btConfirmar->click();
  });
  QString serieDeclarada;
  aoAbrirModal<TfMotivosBaixaECF>([&serieDeclarada](TfMotivosBaixaECF &f) {
    serieDeclarada = f.SerieDoECF;
    // Answer 2 is set, then its click handler is called directly, as a user's click would run it,
    // before Confirmar.
    f.RadioGroup1->setItemIndex(2);
    f.RadioGroup1Click();
    f.btConfirmar->click();
  });
  // Two yes answers, asked in this order: the declared reasons first, then the transmission.
  dialogs.yes(QStringLiteral("Confirma as informações solicitadas"));
  dialogs.yes(QStringLiteral("Confirma a transmissão do atestado"));
  aoAbrirModal<TfFormularioSerieECF>([](TfFormularioSerieECF &f) {
    f.labNrSerieEquipamento->setText(QStringLiteral("FT0100000140"));
    f.btOK->click();
  });
  form->btConfirmarDadosAtestado->click();
  ASSERT_TRUE(dialogs.lastText().startsWith(QStringLiteral("Transmissão do Atestado: OK\n")))
      << dialogs.texts().join(u'|').toStdString();
  EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("Cessação/Cancelamento de uso do ECF: OK\n")));
  // The auxiliary form type that the cancellation left set.
  EXPECT_EQ(TipoFormularioAuxiliar, 1);
  // The declaration took only a TDM file of this ECF, and forgot it after.
  EXPECT_EQ(serieDeclarada, QStringLiteral("FT0100000140"));
  EXPECT_TRUE(declaracao.SerieDoECF.isEmpty());
  const DataPacket e = db.engine().query(
      QStringLiteral("SELECT DT_CESSACAO, TO_CHAR(DT_CANCELAMENTO,'dd/mm/yyyy'), DS_RECADASTRAMENTO FROM VAZORO.TBECF "
                     "WHERE NR_SERIE_EQUIPAMENTO='FT0100000140'"));
  ASSERT_EQ(e.rows.size(), 1);
  // A cancellation, not a cessation: only the cancellation date is set, to the fixed clock's day.
  EXPECT_TRUE(e.rows[0][0].isNull());
  EXPECT_EQ(e.rows[0][1].toString(), QStringLiteral("14/03/2025"));
  EXPECT_EQ(e.rows[0][2].toString(), QStringLiteral("DISPENSADO"));
  // The reason stored for the ECF's current authorization, joined by year and processing number,
  // is 1.
  EXPECT_EQ(valor(QStringLiteral("SELECT CD_MOTIVO FROM VAZORO.TBVOKCANCELAMENTO_ECF_MOTIVO M, "
                                 "VAZORO.TBECF E WHERE M.NR_ANO_AUTORIZACAO=E.NR_ANO_AUTORIZACAO AND "
                                 "M.NR_PROCESSAMENTO=E.NR_PROCESSAMENTO AND E.NR_SERIE_EQUIPAMENTO='FT0100000140'"))
                .toInt(),
            1);
  EXPECT_EQ(valor(QStringLiteral("SELECT FL_FLAG_CONTROLE FROM VAZORO.TBVOK_INTERVENCOES WHERE ID_ATESTADO=(SELECT "
                                 "MAX(ID_ATESTADO) FROM VAZORO.TBVOK_INTERVENCOES)"))
                .toString()
                .mid(1, 5),
            QStringLiteral("3-2-1"));
}

// "Finalizar Atestado" clicked by hand: Esc in the interventor's declaration
// presses its "Retificar/Cancelar", also after a click on one of its
// answers. The certificate is not sent and stays to be rectified.
TEST_F(FinalizaTest, EscInTheDeclarationTakesTheCertificateBackToBeRectified) {
  preencheManutencao();
  // The ECF list is filled as a technician's session would have it before "Finalizar".
  form->GeraListaECF(2);
  // No certificate may be written: the maximum read at the end must equal this one.
  const qint64 maximo = valor(QStringLiteral("SELECT MAX(ID_ATESTADO) FROM VAZORO.TBVOK_INTERVENCOES")).toLongLong();
  for (const bool cliqueAntes : {false, true}) {
    SCOPED_TRACE(cliqueAntes ? "after a click on an answer" : "as it opens");
    // Each case on a declaration of its own, as at the first finalization of
    // a session.
    declaracoes = std::make_unique<TfFlagDialogos>();
    dialogs.clearShown();
    dialogs.onUnexpected = [this](const QString &t) { inesperados << t; };
    bool abriu = false, ignorado = false;
    // Polls every 20 ms until the declaration is the active modal window. `abriu` makes the
    // polling act only once per case.
    QTimer olha;
    olha.setInterval(20);
    QObject::connect(&olha, &QTimer::timeout, [&] {
      if (QApplication::activeModalWidget() != declaracoes.get() || abriu)
        return;
      abriu = true;
      // The window manager gives the new window the keyboard.
      ev::AtivaNaFila(declaracoes.get());
      ev::Espera(50);
      if (cliqueAntes)
        for (TRadioGroup *g : declaracoes->findChildren<TRadioGroup *>())
          if (g->isVisible()) {
            // Clicks answer 1 of the first visible group only, then stops.
            ev::Clica(g->Button(1));
            break;
          }
      // Esc is sent 100 ms later through the queue, while the declaration's modal loop runs.
      QTimer::singleShot(100, declaracoes.get(), [] { ev::Tecla(Qt::Key_Escape); });
      // Still open a second later: the Esc was ignored.
      QTimer::singleShot(1100, declaracoes.get(), [&] {
        if (declaracoes->isVisible()) {
          ignorado = true;
          declaracoes->reject();
        }
      });
    });
    olha.start();
    // A real click: the declaration's modal loop runs inside the waiting below, and the timers
    // fire in it.
    ev::Clica(form->btConfirmarDadosAtestado);
    ev::Espera(1500);
    olha.stop();
    EXPECT_TRUE(abriu);
    EXPECT_FALSE(ignorado);
    EXPECT_FALSE(declaracoes->isVisible());
    // Cancelling stops the flow before the transmission question is asked.
    EXPECT_TRUE(dialogs.texts().filter(QStringLiteral("Confirma a transmissão")).isEmpty())
        << dialogs.texts().join(u'|').toStdString();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(valor(QStringLiteral("SELECT MAX(ID_ATESTADO) FROM VAZORO.TBVOK_INTERVENCOES")).toLongLong(), maximo);
    // The pending record stays, to be rectified.
    EXPECT_EQ(dm->cdsPendentes->RecordCount(), 1);
  }
}

// The serial's form opens with the focus in its field every time, wherever
// the focus was when it last closed (OK clicked): the serial typed at once
// lands there and Return sends it.
TEST_F(FinalizaTest, TheSerialFormTakesWhatIsTypedAtEveryOpening) {
  // The global is saved and restored at the end, so later tests see it as it was.
  const bool antes = SerieECFSemConferencia;
  SerieECFSemConferencia = true; // any serial goes: what counts is where it lands
  for (const bool clicaOK : {true, false}) {
    SCOPED_TRACE(clicaOK ? "OK clicado" : "Return");
    // Typed 300 ms after exec opens the form, into whatever has the focus. In the Return case, the
    // trailing "\r" sends Return.
    QTimer::singleShot(300, serie.get(), [this, clicaOK] {
      ev::DigitaAos(clicaOK ? QStringLiteral("FT0100000123") : QStringLiteral("FT0100000456\r"), 10);
      if (clicaOK)
        QTimer::singleShot(800, serie.get(), [this] { ev::Clica(serie->btOK); });
    });
    // After 5 s the form is rejected, so exec returns and the EXPECT fails instead of leaving the
    // test waiting.
    QTimer limite; // never left waiting
    limite.setSingleShot(true);
    QObject::connect(&limite, &QTimer::timeout, serie.get(), [this] { serie->reject(); });
    limite.start(5000);
    // The timers use `serie` as their context, so they are dropped if the form is destroyed before
    // they fire.
    EXPECT_EQ(serie->exec(), int(QDialog::Accepted));
    EXPECT_EQ(serie->labNrSerieEquipamento->text(),
              clicaOK ? QStringLiteral("FT0100000123") : QStringLiteral("FT0100000456"));
  }
  SerieECFSemConferencia = antes;
}
