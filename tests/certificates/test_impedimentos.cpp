// The impediments pre-check of an initial sealing: taxpayer, equipment and
// accessories, and the final review.
#include "certificates/uImpedimentos.h"
#include "core/uAplicativo.h"
#include "core/uControles.h"
#include "core/uFunString.h"
#include "manutencao_fixture.h"

#include <QGroupBox>

// Fixture that drives the impediments dialog TfImpedimentos on top of the certificate form's
// fixture, sharing its database, recorded dialogs and server clock.
class ImpedimentosTest : public ManutencaoTest {
 protected:
  void SetUp() override {
    ManutencaoTest::SetUp();
    // The demo resolution script runs on the fixture's engine, and the assertion stops SetUp if it
    // cannot be read, so no test runs without those rows.
    QFile demo(QStringLiteral(VOKE_SOURCE_DIR "/appserver/demo/984_demo_resolucao.sql"));
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
    db.engine().runScript(QString::fromUtf8(demo.readAll()));
    // Before the resolutions refuse everyone; the revenue table loaded, EMPÓRIO's root absent.
    DataHoraServidor = QDateTime(QDate(2020, 1, 15), QTime(9, 0));
    // DataHoraServidor and the server clock are set to the same instant; the final review prints
    // it, as "15/01/2020 09:00" in the second test.
    relogioDoServidor(QStringLiteral("2020-01-15 09:00:00"));
    DataPacket p;
    p.fields = {FieldDef{QStringLiteral("CD_CNPJ_NUCLEO"), FieldType::String, 8},
                FieldDef{QStringLiteral("VR_RB_2018"), FieldType::Float}};
    // Builds nuclei "00000001" to "00010000", zero-padded to eight digits by arg(i, 8, 10, '0'),
    // each with revenue 1.0; for example, i = 42 gives "00000042".
    for (int i = 1; i <= 10000; ++i)
      p.rows.append({QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')), 1.0});
    receita.LoadFromPacket(p);
    // The form's revenue source is a lambda returning the table built above; it points at the
    // fixture's member, so receita must outlive every lookup.
    form->FontesDaReceita = [this] {
      TfManutencao::FontesReceita f;
      f.tabela = &receita;
      return f;
    };
    // CONFIG.INI lives in the fixture folder; the second test reads labECF back from it after
    // Cancelar.
    ConfigIni = new IniFile(pasta.filePath(QStringLiteral("CONFIG.INI")));
    // The dialog is made and shown only after the clock, table and config are in place.
    imp = new TfImpedimentos;
    imp->FormShow();
  }
  void TearDown() override {
    // The dialog is deleted before the base teardown, undoing SetUp in reverse order.
    delete imp;
    ManutencaoTest::TearDown();
  }
  // EMPÓRIO confirmed; `ato` and `serie` confirmed; the message of the equipment step.
  QString equipamento(const char *ato, const char *serie) {
    imp->labIE->setText(QStringLiteral("1002003007790"));
    // Texts are cleared before the taxpayer click, so value(0) is the first text shown after it,
    // or an empty string when none was shown.
    dialogs.clearShown();
    imp->btConfirmaIE->click();
    // A failure here only prints the shown texts, and the helper still returns a message.
    EXPECT_FALSE(imp->GroupBoxEquipamento->isHidden()) << dialogs.texts().join(u'|').toStdString();
    imp->ComboAtoRegistro_ECF->setEditText(QString::fromLatin1(ato));
    imp->labECF->setText(QString::fromLatin1(serie));
    imp->btConfirmaEquipamento->click();
    return dialogs.texts().value(0);
  }
  ClientDataSet receita;
  TfImpedimentos *imp = nullptr;
};

// Each case pairs an act and a serial with the first expected message; an empty message means no
// impediment.
TEST_F(ImpedimentosTest, EquipmentImpediments) {
  const struct {
    const char *ato, *serie, *mensagem;
  } casos[] = {
      {"001/2015", "FT0100000311", ""},
      {"003/2018", "FT0300000001", "ECF FT0300000001 não disponibilizado pelo fabricante!"},
      {"001/2015", "FT0100000305", "ECF FT0100000305 já autorizado!"},
      {"001/2015", "FT0100000302", "ECF FT0100000302 encontra-se <Cancelado>!"},
      {"001/2015", "FT0100000304",
       " ECF FT0100000304 usado que não possui MFD removível; não pode ser autorizado novamente"},
      {"002/2016", "FT020000000501", "Interventora não credenciada para ECF tipo MFB"},
      {"008/2016", "FT0800000001",
       "Ato de Registro ECF  a partir de 31/12/2030,\nnão podendo ser autorizado para uso!\n"},
      {"", "FT0100000311", "Ato de Registro ECF não informado!\n"},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.serie);
    EXPECT_EQ(equipamento(c.ato, c.serie), QString::fromUtf8(c.mensagem));
    // *c.mensagem != 0 is true for any non-empty expected text, so the accessories group must be
    // shown exactly when no message came.
    EXPECT_EQ(imp->GroupBoxAcessorios->isHidden(), *c.mensagem != 0);
  }
  // The holder's CNPJ is formatted with FormataCNPJ, as the message does, rather than written with
  // its mask.
  EXPECT_EQ(equipamento("001/2015", "FT0100000303"), QStringLiteral("ECF FT0100000303 em uso pelo CNPJ ") +
                                                         FormataCNPJ(QStringLiteral("78901234000105")) +
                                                         QStringLiteral(". Autorização: 10/02/2024"));
  // Twelve zeros for a twelve-character mask are replicated, whatever else is said.
  EXPECT_TRUE(equipamento("001/2015", "000000000000")
                  .contains(QStringLiteral("Nr. Série ECF indicado por caracteres "
                                           "replicados!")));
  // A company whose credential for the brand ended is not credentialed.
  EXPECT_EQ(equipamento("005/2019", "PX5000000777"), QString());
  // The first call, made before this change, returns no message; with the logged-in company set to
  // "000026", the same act and serial fail the brand lookup.
  UsuarioLogado.TCRInterventora = QStringLiteral("000026");
  EXPECT_EQ(equipamento("005/2019", "PX5000000777"),
            QStringLiteral("Referência de Marca Credenciada não encontrada para o Ato '005/2019'"));
}

// Walks the taxpayer step, then a full pass through the equipment, the accessories and the
// summary.
TEST_F(ImpedimentosTest, TaxpayerStepAndTheFinalReview) {
  imp->labIE->setText(QStringLiteral("1002003004987"));
  imp->btConfirmaIE->click();
  EXPECT_TRUE(imp->GroupBoxEquipamento->isHidden());
  dialogs.clearShown();
  imp->labIE->setText(QStringLiteral("123"));
  imp->btConfirmaIE->click();
  EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("IE do contribuinte usuário inválida!")});
  // btConcluir is enabled by hand so the review can be reached before any taxpayer is confirmed;
  // it then asks for the registration.
  imp->btConcluir->setEnabled(true);
  dialogs.clearShown();
  imp->btConcluir->click();
  EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("Clique <OK> e confirme a inscrição")));

  // Asserted because every later step needs the equipment step to pass.
  ASSERT_EQ(equipamento("001/2015", "FT0100000311"), QString());
  EXPECT_EQ(imp->GroupBoxAcessorios->title(), QStringLiteral("Acessórios ECF-IF"));
  EXPECT_EQ(imp->labMarca->text(), QStringLiteral("FISCALTEC"));
  dialogs.clearShown();
  imp->btConcluir->click();
  EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Tipo de Acessório não selecionado!")});
  imp->ComboTipoAcessorio->setCurrentIndex(1);
  EXPECT_TRUE(imp->Combo_MD5->isEnabled());
  // "18" is queued as the answer to the input box opened by btBuscaMD5, and the MD5 item is then
  // picked by prefix.
  dialogs.input(QStringLiteral("18"));
  imp->btBuscaMD5->click();
  imp->Combo_MD5->setCurrentIndex(imp->Combo_MD5->findText(QStringLiteral("A1B2C3D4"), Qt::MatchStartsWith));
  dialogs.clearShown();
  // The queued yes starts another query, so the dialog is not Accepted.
  dialogs.yes(QStringLiteral("Deseja fazer outra consulta?"));
  imp->btConcluir->click();
  const QString resumo = dialogs.lastText();
  EXPECT_TRUE(resumo.startsWith(QStringLiteral("Situação cadastral do contribuinte ")));
  EXPECT_TRUE(resumo.contains(QStringLiteral("Nr.Série Equipamento ECF FT0100000311 -> OK")));
  EXPECT_TRUE(resumo.contains(QStringLiteral("MD5 A1B2C3D4E5F60718293A4B5C6D7E8F90 Versão")));
  EXPECT_TRUE(resumo.contains(QStringLiteral("Data da consulta: 15/01/2020 09:00")));
  // Yes keeps the IE and hides the other steps.
  EXPECT_EQ(imp->labIE->text(), QStringLiteral("1002003007790"));
  EXPECT_TRUE(imp->GroupBoxEquipamento->isHidden());
  EXPECT_NE(imp->result(), QDialog::Accepted);

  // Cancelar closes the dialog; the last serial is read back from the IMPEDIMENTOS section.
  imp->btCancelar->click();
  EXPECT_EQ(ConfigIni->ReadString(QStringLiteral("IMPEDIMENTOS"), QStringLiteral("labECF")),
            QStringLiteral("FT0100000311"));
}
