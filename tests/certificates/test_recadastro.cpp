// An ECF whose authorization still reads "NÃO RECADASTRADO": its act, serial
// and accessory are checked and the authorization becomes "PENDENTE".
#include "certificates/uFlagDialogos.h"
#include "certificates/uRecadastro.h"
#include "manutencao_fixture.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QTextEdit>

class RecadastroTest : public ManutencaoTest {
 protected:
  void SetUp() override {
    ManutencaoTest::SetUp();
    rec = new TfRecadastro;
  }
  void TearDown() override {
    delete rec;
    ManutencaoTest::TearDown();
  }
  // PADARIA's FT0300000010 chosen under the motive whose code is `codigo`.
  void abreRecadastro(const char *codigo) {
    abre(1);
    edit("DT_INTERV_INICIO")->setFocus();
    navegador("nbInsert")->click();
    QComboBox *m = combo("DbComboMotivo");
    for (int i = 0; i < m->count(); ++i)
      if (m->itemText(i).startsWith(QLatin1String(codigo)))
        m->setCurrentIndex(i);
    ASSERT_TRUE(m->currentText().startsWith(QLatin1String(codigo)));
    campo("DS_INTERV_MOTIVO")->setAsString(m->currentText());
    MotivoIntervencao = QString::fromLatin1(codigo).toInt();
    campo("CD_EMPRESA_IE")->setAsString(QStringLiteral("1002003004723"));
    campo("CD_EMPRESA_CNPJ")->setAsString(QStringLiteral("89012345000179"));
    campo("CD_EMITENTE_TCR")->setAsString(QStringLiteral("000018"));
    campo("CD_ECF_ATO")->setAsString(QStringLiteral("003/2018"));
    campo("CD_ECF_TIPO_EQUIP")->setAsString(QStringLiteral("ECF-IF"));
    form->Gera_Tabela_ECF(QStringLiteral("1002003004723"));
    campo("CD_ECF_NUMFAB")->setAsString(QStringLiteral("FT0300000010"));
    QComboBox *ecf = combo("DbComboNumFab");
    ecf->clear();
    ecf->addItem(QStringLiteral("FT0300000010"));
    ecf->setCurrentIndex(0);
    rec->FormShow();
    dialogs.clearShown();
  }
  static void escolhe(QComboBox *c, int i) {
    c->setCurrentIndex(i);
    emit c->activated(i);
  }
  static int indiceCom(QComboBox *c, const QString &trecho) {
    for (int i = 0; i < c->count(); ++i)
      if (c->itemText(i).contains(trecho))
        return i;
    return -1;
  }
  QStringList linha(int ano, int numero) {
    const DataPacket p = db.engine().query(
        QStringLiteral("SELECT CD_ATO_HOMOLOGATORIO, NR_SERIE_EQUIPAMENTO, DS_RECADASTRAMENTO, TP_ACESSORIO, CD_MD5, "
                       "CD_TCR_INTERVENTORA FROM VAZORO.TBECF WHERE NR_ANO_AUTORIZACAO=%1 AND NR_PROCESSAMENTO=%2")
            .arg(ano)
            .arg(numero));
    QStringList r;
    if (p.rows.isEmpty())
      return r;
    for (int i = 0; i < p.fields.size(); ++i)
      r << p.rows[0][i].toString();
    return r;
  }
  int historicos(int ano, int numero) {
    return int(db.engine()
                   .query(QStringLiteral("SELECT * FROM VAZORO.TBHISTORICO_PAF_UAP WHERE NR_ANO_AUTORIZACAO=%1 AND "
                                         "NR_PROCESSAMENTO=%2")
                              .arg(ano)
                              .arg(numero))
                   .rows.size());
  }
  TfRecadastro *rec = nullptr;
};

TEST_F(RecadastroTest, ShowsTheChosenAuthorizationAndSavesItWithItsAccessory) {
  abreRecadastro("02");
  EXPECT_EQ(rec->NR_ANO_AUTORIZACAO->text(), QStringLiteral("2024"));
  EXPECT_EQ(rec->NR_PROCESSAMENTO->text(), QStringLiteral("24"));
  EXPECT_EQ(rec->DS_RECADASTRAMENTO->text(), QStringLiteral("NÃO RECADASTRADO"));
  EXPECT_EQ(rec->EDIT_NR_SERIE_EQUIPAMENTO->text(), QStringLiteral("FT0300000010"));
  EXPECT_EQ(rec->EDIT_TCR_INTERVENTORA->text(), QStringLiteral("000018"));
  EXPECT_TRUE(rec->Memo1->toPlainText().contains(QStringLiteral("5 - Sendo PAF")));
  const int ato = indiceCom(rec->ComboAtoRegistro, QStringLiteral("003/2019"));
  ASSERT_GE(ato, 0);
  escolhe(rec->ComboAtoRegistro, ato);
  EXPECT_EQ(rec->labTipoEquipamento->text(), QStringLiteral("Tipo equipamento: ECF-IF"));
  EXPECT_TRUE(rec->ComboTipoAcessorio->isEnabled());
  EXPECT_FALSE(rec->ComboMD5->isEnabled());

  rec->btGravar->click();
  EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Tipo acessório não informado!")});
  escolhe(rec->ComboTipoAcessorio, 0);
  EXPECT_TRUE(rec->ComboMD5->isEnabled());
  EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("Selecione o <Código MD5> da lista!\n\nClique")));
  // A developer TCR is searched with six digits.
  dialogs.input(QStringLiteral("1234"));
  rec->btBuscaMD5->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Nenhum registro encontrado para esse TCR (001234)"));
  dialogs.clearShown();
  rec->btGravar->click();
  EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("MD5 inválido! Selecione o <Código MD5> da lista!")));
  dialogs.input(QStringLiteral("18"));
  rec->btBuscaMD5->click();
  // The developer's TCR waits in the dialog until the authorization is saved.
  EXPECT_EQ(campo("CD_TCR_DESENVOLVEDORA")->AsString(), QString());
  escolhe(rec->ComboMD5, indiceCom(rec->ComboMD5, QStringLiteral("A1B2C3D4")));

  QKeyEvent apaga(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  dialogs.clearShown();
  QApplication::sendEvent(rec->EDIT_NR_SERIE_EQUIPAMENTO, &apaga);
  EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Exclusão não permitida com esse recurso!")});

  dialogs.no(QStringLiteral("Tem certeza"));
  rec->btGravar->click();
  EXPECT_EQ(linha(2024, 24).value(2), QStringLiteral("NÃO RECADASTRADO")) << "No changes nothing";
  dialogs.clearShown();
  dialogs.yes(QStringLiteral("Tem certeza"));
  rec->btGravar->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Dados gravados com sucesso!"));
  EXPECT_EQ(linha(2024, 24),
            (QStringList{QStringLiteral("003/2019"), QStringLiteral("FT0300000010"), QStringLiteral("PENDENTE"),
                         QStringLiteral("PAF"), QStringLiteral("A1B2C3D4E5F60718293A4B5C6D7E8F90"),
                         QStringLiteral("000018")}));
  EXPECT_EQ(historicos(2024, 24), 1);
  EXPECT_EQ(campo("CD_TCR_DESENVOLVEDORA")->AsString(), QStringLiteral("000018"));
  EXPECT_EQ(linha(2023, 13),
            (QStringList{QStringLiteral("003/2018"), QStringLiteral("FT0300000010"), QStringLiteral("NÃO EXIGIDO"),
                         QStringLiteral("PAF"), QStringLiteral("A1B2C3D4E5F60718293A4B5C6D7E8F90"),
                         QStringLiteral("000018")}))
      << "the ceased authorization of the same ECF keeps what it had";
  EXPECT_EQ(historicos(2023, 13), 0);

  // The declarations now ask for the applied internal seals.
  TfFlagDialogos flag;
  flag.FormShow();
  EXPECT_FALSE(flag.gbRecadastroLacresSBMFD->isHidden());
}

TEST_F(RecadastroTest, CessationRewritesOnlyActSerialAndStateAsTyped) {
  abreRecadastro("04");
  EXPECT_TRUE(rec->Memo1->toPlainText().startsWith(QStringLiteral("Motivo 04 (Cessação) ")));
  EXPECT_FALSE(rec->Memo1->toPlainText().contains(QStringLiteral("3 - ")));
  escolhe(rec->ComboAtoRegistro, indiceCom(rec->ComboAtoRegistro, QStringLiteral("005/2019")));
  EXPECT_FALSE(rec->ComboTipoAcessorio->isEnabled());
  EXPECT_FALSE(rec->ComboMD5->isEnabled());

  rec->EDIT_NR_SERIE_EQUIPAMENTO->setText(QStringLiteral("FT0300000002"));
  rec->btGravar->click();
  EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Número de série de ECF já cadastrado!")});

  // The act's mask is "INDEFINIDO": an apostrophe is stored as typed.
  rec->EDIT_NR_SERIE_EQUIPAMENTO->setText(QStringLiteral("PX'0010"));
  dialogs.clearShown();
  dialogs.yes(QStringLiteral("Tem certeza"));
  rec->btGravar->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Dados gravados com sucesso!"));
  EXPECT_EQ(linha(2024, 24), (QStringList{QStringLiteral("005/2019"), QStringLiteral("PX'0010"),
                                          QStringLiteral("PENDENTE"), QString(), QString(), QStringLiteral("000026")}));
  EXPECT_EQ(historicos(2024, 24), 0);
  EXPECT_EQ(campo("CD_ECF_NUMFAB")->AsString(), QStringLiteral("PX'0010"));
}
