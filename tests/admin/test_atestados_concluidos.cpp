#include "admin/uAtestadosConcluidos.h"
#include "core/uDataModulo.h"
#include "core/uLogin.h"
#include "core/uLoginState.h"
#include "documents/uAtestado.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/StatusLine.h"
#include "support/TestDb.h"

#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <memory>

#include <gtest/gtest.h>

namespace {

// The viewer as the list sees it: records what it was asked to show.
class VisualizadorFalso : public TfAtestado {
 public:
  int exec() override {
    ++exibicoes;
    ClientDataSet *ds = dsFonteDados.DataSet;
    fonte = ds ? ds->objectName() : QString();
    atestado = ds && ds->Active() && !ds->IsEmpty() ? ds->FieldByName(QStringLiteral("ID_ATESTADO"))->AsInteger() : -1;
    return QDialog::Rejected;
  }
  int exibicoes = 0;
  QString fonte;
  qint64 atestado = -1;
};

class AtestadosConcluidosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PastaAplicativo = pasta.path() + u'/';
    ArqFormularioAtestado = QStringLiteral("Formulario_060757.bmp");
    conn = db.connection();
    modulo = std::make_unique<Tdm>(conn.get());
    dm = modulo.get();
    UsuarioLogado = TUsuarioLogado();
    // Two more certificates: one of ASSISTEC by another technician, one of another company.
    for (const char *sql :
         {"INSERT INTO VAZORO.TBVOK_INTERVENCOES (ID_ATESTADO, CD_EMITENTE_IE, CD_EMITENTE_TCR, CD_TECNICO_CPF, "
          "NM_EMITENTE, DS_INTERV_MOTIVO) VALUES (40, '1002003004154', '000018', '98765432100', 'ASSISTEC', '02 - X')",
          "INSERT INTO VAZORO.TBVOK_INTERVENCOES (ID_ATESTADO, CD_EMITENTE_IE, CD_EMITENTE_TCR, CD_TECNICO_CPF, "
          "NM_EMITENTE, DS_INTERV_MOTIVO) VALUES (41, '1002003004235', '000026', '12345678909', 'CAIXA FORTE', "
          "'02 - X')",
          "INSERT INTO VAZORO.TBVOK_INTERVENCOES (ID_ATESTADO, CD_EMITENTE_IE, CD_EMITENTE_TCR, CD_TECNICO_CPF, "
          "NM_EMITENTE, DS_INTERV_MOTIVO) VALUES (42, '1002003004154', '000018', '12345678909', 'ASSISTEC', "
          "'03 - X')"})
      db.engine().execute(QString::fromUtf8(sql));
    viewer = std::make_unique<VisualizadorFalso>();
    form = std::make_unique<TfAtestadosConcluidos>();
  }
  void TearDown() override {
    form.reset();
    viewer.reset();
    dm = nullptr;
    UsuarioLogado = TUsuarioLogado();
  }
  QList<qint64> lista() {
    QList<qint64> r;
    ClientDataSet *ds = dm->cdsDadosBasicos;
    for (ds->First(); !ds->Eof(); ds->Next())
      r << ds->FieldByName(QStringLiteral("ID_Atestado"))->AsInteger();
    return r;
  }

  QTemporaryDir pasta;
  TestDb db;
  std::unique_ptr<ServerConnection> conn;
  std::unique_ptr<Tdm> modulo;
  ScriptedDialogs dialogs;
  std::unique_ptr<VisualizadorFalso> viewer;
  std::unique_ptr<TfAtestadosConcluidos> form;
};

} // namespace

TEST_F(AtestadosConcluidosTest, CompanyAndTechnicianSeeOnlyTheirCertificatesNewestFirst) {
  struct Caso {
    int perfil;
    const char *identificador, *ie, *tcr, *nome;
    QList<qint64> esperado;
    const char *mensagem;
  } casos[] = {
      {0, "1002003004154", "1002003004154", "000018", "ASSISTEC", {42, 40, 2, 1}, nullptr},
      {1, "12345678909", "", "000018", "JOSE", {42, 1}, nullptr},
      {0,
       "1002003004316",
       "1002003004316",
       "000034",
       "NOVA ERA LTDA",
       {},
       "Nenhuma intervenção para equipamentos da interventora: NOVA ERA LTDA"},
      {1, "11144477735", "", "000018", "PEDRO", {}, "Nenhuma intervenção de equipamentos realizada por: PEDRO"},
  };
  for (const Caso &k : casos) {
    UsuarioLogado.CodigoPerfil = qint16(k.perfil);
    UsuarioLogado.IdentificadorAcesso = QString::fromLatin1(k.identificador);
    UsuarioLogado.InscricaoInterventora = QString::fromLatin1(k.ie);
    UsuarioLogado.TCRInterventora = QString::fromLatin1(k.tcr);
    UsuarioLogado.NomeInterventora = QString::fromLatin1(k.nome);
    UsuarioLogado.NomeUsuario = QString::fromLatin1(k.nome);
    dialogs.clearShown();
    form->FormShow();
    EXPECT_EQ(lista(), k.esperado) << k.identificador;
    if (k.mensagem) {
      EXPECT_EQ(dialogs.texts(), QStringList{QString::fromUtf8(k.mensagem)});
      EXPECT_EQ(form->stMensagem->text(), QString::fromUtf8(k.mensagem));
    } else {
      EXPECT_TRUE(dialogs.texts().isEmpty());
      EXPECT_TRUE(form->stMensagem->text().startsWith(QStringLiteral("Pesquisa concluída.")));
    }
    EXPECT_FALSE(dm->cdsDadosBasicos->FieldByName(QStringLiteral("FL_FLAG_CONTROLE"))->Visible);
    EXPECT_FALSE(dm->spc()->Connected());
  }
}

TEST_F(AtestadosConcluidosTest, DoubleClickShowsTheWholeCertificateInTheViewer) {
  UsuarioLogado.CodigoPerfil = 0;
  UsuarioLogado.InscricaoInterventora = QStringLiteral("1002003004154");
  form->FormShow();
  dm->cdsDadosBasicos->First();
  dm->cdsDadosBasicos->Next(); // certificate 40
  // Without the blank form nothing is shown.
  form->DBGrid1DblClick();
  EXPECT_EQ(viewer->exibicoes, 0);
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Arquivo de formulário não está presente!"));
  QFile f(PastaAplicativo + ArqFormularioAtestado);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  form->DBGrid1DblClick();
  EXPECT_EQ(viewer->exibicoes, 1);
  EXPECT_EQ(viewer->fonte, QStringLiteral("cdsIntervencoes"));
  EXPECT_EQ(viewer->atestado, 40);
  EXPECT_EQ(form->stMensagem->text(), QStringLiteral("Para exibir o atestado dê um duplo clique na linha desejada"));
  EXPECT_FALSE(dm->spc()->Connected());
}
