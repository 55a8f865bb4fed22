#pragma once
// The certificate form on a fresh demo database: JOSE (12345678909) of
// ASSISTEC logged in, the settings file and the pending files in a temporary
// program folder, the server clock and the workstation clock fixed.
#include "certificates/uManutencao.h"
#include "certificates/uNavegador.h"
#include "core/uControles.h"
#include "core/uDataModulo.h"
#include "core/uLogin.h"
#include "core/uLoginState.h"
#include "core/uPrincipal.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/Clock.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <memory>
#include <utility>

#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &l, std::ostream *os) {
  *os << '{' << l.join(QStringLiteral(" | ")).toStdString() << '}';
}
inline void PrintTo(const QDateTime &t, std::ostream *os) { *os << t.toString(Qt::ISODateWithMs).toStdString(); }

class ManutencaoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PastaAplicativo = pasta.path() + u'/';
    // The demo's certificate rows, as scripts/demo.sh adds them.
    QFile demo(QStringLiteral(VOKE_SOURCE_DIR "/appserver/demo/980_demo_certificados.sql"));
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
    db.engine().runScript(QString::fromUtf8(demo.readAll()));
    QString erro;
    ASSERT_TRUE(cfg.load(QStringLiteral(VOKE_SOURCE_DIR "/config/demo/deployment.ini"), &erro)) << erro.toStdString();
    DeploymentSettings::setInstance(&cfg);
    Clock::setInstance(&relogio);
    conn = db.connection();
    modulo = std::make_unique<Tdm>(conn.get());
    dm = modulo.get();
    login = new TfLogin;
    fLogin = login;
    login->rgConexoes->setItemIndex(0);
    login->labIdentificador->setText(QStringLiteral("12345678909"));
    UsuarioLogado = TUsuarioLogado();
    UsuarioLogado.CodigoPerfil = 1;
    UsuarioLogado.IdentificadorAcesso = QStringLiteral("12345678909");
    UsuarioLogado.TCRInterventora = QStringLiteral("000018");
    UsuarioLogado.InscricaoInterventora = QStringLiteral("1002003004154");
    UsuarioLogado.NomeUsuario = QStringLiteral("JOSE CARLOS PEREIRA");
    ArqFormularioAtestado = QStringLiteral("Formulario_060757.bmp");
    DataHoraServidor = QDateTime(QDate(2025, 3, 14), QTime(10, 15));
    MotivoIntervencao = 0;
    abreTabela(dm->cdsInterventoras, "SELECT * FROM VAZORO.TBEMPRESA_INTERVENTORA WHERE CD_TCR='000018'");
    abreTabela(
        dm->cdsTecnicos,
        "SELECT * FROM VAZORO.TBTECNICO_INTERVENTOR WHERE CD_CPF='12345678909' AND CD_TCR_INTERVENTORA='000018'");
    form = new TfManutencao;
  }
  void TearDown() override {
    if (form->isVisible())
      form->hide();
    delete form;
    delete login;
    fLogin = nullptr;
    delete ConfigIni;
    ConfigIni = nullptr;
    dm = nullptr;
    Clock::setInstance(nullptr);
    DeploymentSettings::setInstance(nullptr);
    UsuarioLogado = TUsuarioLogado();
    TipoDeUso = 0;
  }

  static void abreTabela(ClientDataSet *ds, const char *sql) {
    ds->Close();
    ds->CommandText = QString::fromUtf8(sql);
    ds->Open();
  }

  void relogioDoServidor(const QString &quando) {
    EngineClock c;
    EngineClock::parse(quando, &c);
    db.engine().setClock(c);
  }

  // Shows the form for a usage type and lets its first activation run.
  void abre(int tipo) {
    TipoDeUso = tipo;
    form->show();
    QApplication::processEvents();
    if (!form->isActiveWindow()) {
      form->activateWindow();
      QApplication::setActiveWindow(form);
      QApplication::processEvents();
    }
  }

  QLineEdit *edit(const char *nome) { return form->findChild<QLineEdit *>(QString::fromLatin1(nome)); }
  QComboBox *combo(const char *nome) { return form->findChild<QComboBox *>(QString::fromLatin1(nome)); }
  QToolButton *navegador(const char *nome) { return form->findChild<QToolButton *>(QString::fromLatin1(nome)); }
  Field *campo(const char *nome) { return dm->cdsPendentes->FieldByName(QString::fromLatin1(nome)); }
  // A value written past its field's rule, as a pending file of an older run
  // may hold it (a registration with a wrong check digit).
  void poeSemRegra(const char *nome, const QString &valor) {
    Field *f = campo(nome);
    const auto regra = std::exchange(f->OnValidate, nullptr);
    f->setAsString(valor);
    f->OnValidate = regra;
  }
  QString arquivo(int tipo) const { return PastaAplicativo + QStringLiteral("Pendentes_12345678909_%1.bin").arg(tipo); }

  // Everything a post of usage type 1 asks for, serial FT0100000123.
  void preencheCompleto() {
    ClientDataSet *ds = dm->cdsPendentes;
    const auto poe = [ds](const char *n, const QVariant &v) { ds->FieldByName(QString::fromLatin1(n))->setValue(v); };
    poe("NM_EMPRESA", QStringLiteral("MERCADINHO BOA VISTA LTDA"));
    poe("CD_EMPRESA_IE", QStringLiteral("1002003004642"));
    poe("CD_EMPRESA_CNPJ", QStringLiteral("78901234000105"));
    poe("DS_EMPRESA_ENDERECO", QStringLiteral("RUA BOA VISTA, 15"));
    poe("DS_EMPRESA_BAIRRO", QStringLiteral("VILA ESPERANÇA"));
    poe("DS_EMPRESA_MUNICIPIO", QStringLiteral("VILA NOVA"));
    poe("SG_EMPRESA_UF", QStringLiteral("QZ"));
    poe("CD_ECF_CNIE", QStringLiteral("FT0101"));
    poe("DS_ECF_VERSAO_SB", QStringLiteral("01.00.05"));
    poe("CD_CNI", QStringLiteral("FT0101"));
    poe("DT_INTERV_INICIO", QDateTime(QDate(2025, 3, 14), QTime(0, 0)));
    poe("DT_INTERV_TERMINO", QDateTime(QDate(2025, 3, 14), QTime(0, 0)));
    QComboBox *ecf = combo("DbComboNumFab");
    ecf->clear();
    ecf->addItem(QStringLiteral("FT0100000123"));
    ecf->setEditText(QStringLiteral("FT0100000123"));
    combo("DbComboLocal")->setCurrentIndex(0);
    combo("DbComboMotivo")->setCurrentIndex(1);
    combo("DBComboServico")->setCurrentIndex(0);
    poe("CD_ECF_NUMFAB", QStringLiteral("FT0100000123"));
    poe("DS_INTERV_LOCAL", combo("DbComboLocal")->itemText(0));
    poe("DS_INTERV_MOTIVO", combo("DbComboMotivo")->itemText(1));
    poe("DS_INTERV_SERVICO", combo("DBComboServico")->itemText(0));
  }

  // A maintenance (02) of the validation demo's "Erro & Aviso" ECF that every
  // rule of the report accepts (appserver/demo/985_demo_validacao.sql and
  // 986_demo_lacres.sql loaded).
  void preencheManutencaoValida() {
    abre(1);
    navegador("nbInsert")->click();
    preencheCompleto();
    ClientDataSet *ds = dm->cdsPendentes;
    const auto poe = [ds](const char *n, const QVariant &v) { ds->FieldByName(QString::fromLatin1(n))->setValue(v); };
    poe("NM_EMPRESA", QStringLiteral("Erro & Aviso Comércio Ltda"));
    poe("CD_EMPRESA_IE", QStringLiteral("1002003005142"));
    poe("CD_EMPRESA_CNPJ", QStringLiteral("67382910000157"));
    poe("DS_EMPRESA_ENDERECO", QStringLiteral("AVENIDA CENTRAL, 400"));
    poe("DS_EMPRESA_BAIRRO", QStringLiteral("CENTRO"));
    poe("CD_ECF_NUMFAB", QStringLiteral("FT0100000140"));
    QComboBox *ecf = combo("DbComboNumFab");
    ecf->clear();
    ecf->setEditText(QStringLiteral("FT0100000140"));
    poe("CD_ECF_ATO", QStringLiteral("001/2015"));
    poe("CD_ECF_TIPO_EQUIP", QStringLiteral("ECF-IF"));
    poe("CD_ECF_MARCA", QStringLiteral("FISCALTEC"));
    poe("CD_ECF_MODELO", QStringLiteral("FT-2000"));
    poe("CD_EMPRESA_CEP", QStringLiteral("70010400"));
    poe("CD_EMPRESA_IM", QStringLiteral("0054321"));
    poe("ID_INTERV_ATS_ANTERIOR", 985);
    poe("NM_INTERV_EMP_ANTERIOR", QStringLiteral("ASSISTEC AUTOMAÇÃO COMERCIAL LTDA"));
    poe("CD_TECNICO_IDENTIDADE", QStringLiteral("1234567"));
    // The first service (code 101) replaces the SB seal.
    poe("NR_LAC_INT_SB_REMOVIDA", QStringLiteral("140"));
    poe("NR_LAC_INT_SB_APLICADA", QStringLiteral("141"));
    poe("DT_INTERV_INICIO", QDateTime(QDate(2025, 3, 14), QTime(0, 0)));
    poe("DT_INTERV_TERMINO", QDateTime(QDate(2025, 3, 14), QTime(0, 0)));
    // Counters and totals read before and after, one ICMS rate.
    for (const char *c : {"QT_COO", "QT_CRO", "QT_CRZ", "QT_CCF", "VLR_GT", "VLR_VBD", "VLR_CANCEL", "VLR_DESC",
                          "VLR_ACRESC", "VLR_ISENTO", "VLR_NI", "VLR_ST"}) {
      poe((QByteArray(c) + "_ANTES").constData(), 10);
      poe((QByteArray(c) + "_APOS").constData(), 12);
    }
    poe("ALIQ_PERC_ICMS_ALIQUOTA1", 18);
    poe("ALIQ_ICMS_ALIQ1_ANTES", 50);
    poe("ALIQ_ICMS_ALIQ1_APOS", 60);
    poe("NR_MFD_ANTES", QStringLiteral("MFD0000140"));
    poe("NR_MFD_APOS", QStringLiteral("MFD0000140"));
    // The seals the initial sealing applied come off; new ones of ASSISTEC's batch go on.
    poe("QT_LACRES_EXT", 2);
    poe("NR_LAC_EXT_REMOV_ANTES1", QStringLiteral("000018000401"));
    poe("NR_LAC_EXT_REMOV_ANTES2", QStringLiteral("000018000402"));
    poe("NR_LAC_EXT_APLIC_APOS1", QStringLiteral("000018000411"));
    poe("NR_LAC_EXT_APLIC_APOS2", QStringLiteral("000018000412"));
    poe("NR_LAC_INT_MFD_REMOVIDA", QStringLiteral("240"));
    poe("NR_LAC_INT_MFD_APLICADA", QStringLiteral("241"));
    MotivoIntervencao = 2;
  }

  QTemporaryDir pasta;
  DeploymentSettings cfg;
  FixedClock relogio{QDateTime(QDate(2025, 3, 14), QTime(11, 0, 5))};
  TestDb db;
  std::unique_ptr<ServerConnection> conn;
  std::unique_ptr<Tdm> modulo;
  ScriptedDialogs dialogs;
  TfLogin *login = nullptr;
  TfManutencao *form = nullptr;
};
