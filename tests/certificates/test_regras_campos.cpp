// What may be typed in the certificate form, by usage, motive and MFD kind.
#include "certificates/uManutencaoRegras.h"
#include "manutencao_fixture.h"

#include <QTabWidget>

namespace {
const QString kMotivo01 = QStringLiteral("01 - INICIALIZAÇÃO E LACRAÇÃO INICIAL DE ECF PARA AUTORIZAÇÃO DE USO FISCAL");
const QString kMotivo02 = QStringLiteral("02 - MANUTENÇÃO SEM SUBSTITUIÇÃO DE VERSÃO SB DE ECF DE USO FISCAL");
const QString kMotivo03 = QStringLiteral("03 - MANUTENÇÃO COM SUBSTITUIÇÃO DE VERSÃO SB DE ECF DE USO FISCAL");
const QString kMotivo04 = QStringLiteral("04 - CESSAÇÃO DE USO DE ECF UTILIZADO PARA USO FISCAL");
const QString kMotivo05 = QStringLiteral("05 - SUBSTITUIÇÃO DE LACRE POR ROMPIMENTO ACIDENTAL");
} // namespace

TEST(RegrasDosCampos, ReadOnlyStatesAndDataActionsByCase) {
  struct Caso {
    const char *nome;
    EntradasDosCampos e;
    std::vector<std::pair<const char *, int>> leituras; // 1 read-only, 0 editable, -1 undecided
    bool copia, esvazia;
  };
  const auto entradas = [](int tipo, const QString &motivo, const char *mfd, const char *sb, const char *prot,
                           const char *antes = "", const char *apos = "") {
    EntradasDosCampos e;
    e.tipoDeUso = tipo;
    e.motivo = motivo;
    e.inscricao = QStringLiteral("1002003004642");
    e.tipoMfd = QString::fromUtf8(mfd);
    e.protecaoSb = QString::fromUtf8(sb);
    e.protecaoMfd = QString::fromUtf8(prot);
    e.mfdAntes = QString::fromUtf8(antes);
    e.mfdApos = QString::fromUtf8(apos);
    return e;
  };
  const std::vector<Caso> casos = {
      {"no MFD: counters and numbers locked, number copied",
       entradas(1, kMotivo02, "NÃO POSSUI", "", "", "M1", ""),
       {{"QT_CCF_ANTES", 1}, {"QT_CCF_APOS", 1}, {"NR_MFD_ANTES", 1}, {"NR_MFD_APOS", 1}},
       true,
       false},
      {"no MFD with the number already there: not copied",
       entradas(1, kMotivo02, " NÃO POSSUI ", "", "", "M1", "M2"),
       {{"NR_MFD_APOS", 1}},
       false,
       false},
      {"empty kind: numbers editable",
       entradas(1, kMotivo02, "", "", "", "M1", ""),
       {{"QT_CCF_ANTES", 0}, {"NR_MFD_ANTES", 0}, {"NR_MFD_APOS", 0}},
       false,
       false},
      {"fixed armoured: locked and copied",
       entradas(1, kMotivo05, "FIXA BLINDADA", "", "", "M1", ""),
       {{"QT_CCF_ANTES", 0}, {"NR_MFD_ANTES", 1}},
       true,
       false},
      {"motive 03 with a label: SB seals open",
       entradas(1, kMotivo03, "REMOVÍVEL LACRADA", "ETIQUETA", ""),
       {{"NR_LAC_INT_SB_REMOVIDA", 0}, {"NR_LAC_INT_SB_APLICADA", 0}},
       false,
       false},
      {"motive 02 with a label: SB seals locked",
       entradas(1, kMotivo02, "REMOVÍVEL LACRADA", "ETIQUETA", ""),
       {{"NR_LAC_INT_SB_REMOVIDA", 1}, {"NR_LAC_INT_SB_APLICADA", 1}},
       false,
       false},
      {"motive 03 without protection kind: SB seals locked",
       entradas(1, kMotivo03, "", "", ""),
       {{"NR_LAC_INT_SB_REMOVIDA", 1}},
       false,
       false},
      {"cessation, removable sealed",
       entradas(1, kMotivo04, "REMOVÍVEL LACRADA", "", ""),
       {{"NR_MFD_APOS", 1}, {"NR_LAC_INT_MFD_REMOVIDA", 0}, {"NR_LAC_INT_MFD_APLICADA", 1}},
       false,
       false},
      {"cessation, fixed resin",
       entradas(1, kMotivo04, "FIXA RESINADA", "", ""),
       {{"NR_MFD_APOS", 0}, {"NR_LAC_INT_MFD_REMOVIDA", 1}, {"NR_LAC_INT_MFD_APLICADA", 1}},
       false,
       false},
      {"cessation, internal MFD: nothing decided",
       entradas(1, kMotivo04, "MFD INTERNA", "", ""),
       {{"NR_LAC_INT_MFD_REMOVIDA", -1}},
       false,
       false},
      {"maintenance, removable sealed: MFD seals open",
       entradas(1, kMotivo02, "REMOVÍVEL LACRADA", "", ""),
       {{"NR_LAC_INT_MFD_REMOVIDA", 0}, {"NR_LAC_INT_MFD_APLICADA", 0}},
       false,
       false},
      {"maintenance, fixed armoured: MFD seals locked",
       entradas(1, kMotivo03, "FIXA BLINDADA", "", "", "A", "A"),
       {{"NR_LAC_INT_MFD_REMOVIDA", 1}},
       false,
       false},
      {"sealing, MFD changed under an exclusive seal",
       entradas(1, kMotivo01, "MFD INTERNA", "", "LACRE EXCLUSIVO", "A", "B"),
       {{"NR_LAC_INT_MFD_REMOVIDA", 0}, {"NR_LAC_INT_MFD_APLICADA", 0}},
       false,
       false},
      {"sealing, MFD unchanged",
       entradas(1, kMotivo01, "MFD INTERNA", "", "LACRE EXCLUSIVO", "A", "A"),
       {{"NR_LAC_INT_MFD_REMOVIDA", 1}},
       false,
       false},
      {"PAF tests, cessation, not resin: after-number emptied",
       entradas(2, QStringLiteral("04 - CESSAÇÃO DE USO DE ECF UTILIZADO PARA TESTES DE DESENVOLVIMENTO DE PAF"),
                "MFD INTERNA", "", "", "A", "B"),
       {{"NR_MFD_APOS", 1}, {"NR_LAC_INT_MFD_REMOVIDA", 1}, {"NR_LAC_INT_MFD_APLICADA", 1}},
       false,
       true},
      {"demonstration, fixed resin: after-number open",
       entradas(3, QStringLiteral("02 - MANUTENÇÃO DE ECF PARA DEMONSTRAÇÃO PELO REVENDEDOR"), "FIXA RESINADA", "", ""),
       {{"NR_MFD_APOS", 0}, {"NR_LAC_INT_MFD_APLICADA", 1}},
       false,
       false},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    const EstadoDosCampos s = RegrasDosCampos(c.e);
    for (const auto &[controle, esperado] : c.leituras)
      EXPECT_EQ(s.leitura(QString::fromLatin1(controle)), esperado) << controle;
    EXPECT_EQ(s.copiaMfdAntes, c.copia);
    EXPECT_EQ(s.esvaziaMfdApos, c.esvazia);
  }
}

TEST(RegrasDosCampos, UsageMotiveButtonsAndTheMunicipalRegistration) {
  EntradasDosCampos e;
  e.tipoDeUso = 2;
  e.motivo = QStringLiteral("02 - MANUTENÇÃO DE ECF PARA TESTES DE DESENVOLVIMENTO DE PAF-ECF");
  e.inscricao = QStringLiteral("0000000000000");
  EstadoDosCampos s = RegrasDosCampos(e);
  EXPECT_FALSE(s.parte2Visivel);
  EXPECT_FALSE(s.anteriorVisivel);
  EXPECT_FALSE(s.btDadosComplementares);
  EXPECT_TRUE(s.btPreVisualizarAtestado);
  EXPECT_EQ(s.motivoIntervencao, 2);

  e.tipoDeUso = 1;
  e.motivo = kMotivo01;
  e.inscricao.clear();
  e.inscricaoMunicipalVazia = true;
  s = RegrasDosCampos(e);
  EXPECT_TRUE(s.parte2Visivel);
  EXPECT_TRUE(s.btDadosComplementares);
  EXPECT_FALSE(s.btPreVisualizarAtestado);
  EXPECT_FALSE(s.btConfirmarDadosAtestado);
  EXPECT_TRUE(s.motivoLacracaoInicial);
  const QStringList issqn = CamposISSQN();
  EXPECT_EQ(issqn.size(), 18);
  for (const QString &c : issqn)
    EXPECT_EQ(s.leitura(c), 1) << c.toStdString();
  e.inscricaoMunicipalVazia = false;
  e.barraHabilitada = false;
  s = RegrasDosCampos(e);
  for (const QString &c : issqn)
    EXPECT_EQ(s.leitura(c), 0) << c.toStdString();
  EXPECT_FALSE(s.btValidarAtestado);
  EXPECT_FALSE(s.btFechar);
  e.motivo.clear();
  e.anteriorCapturada = true;
  s = RegrasDosCampos(e);
  EXPECT_EQ(s.motivoIntervencao, 0);
  EXPECT_TRUE(s.anteriorBloqueado);
}

TEST_F(ManutencaoTest, TheRulesReachTheWidgets) {
  abre(2);
  edit("DT_INTERV_INICIO")->setFocus();
  dialogs.clearShown();
  navegador("nbInsert")->click();
  form->AplicaRegras(true);
  EXPECT_FALSE(form->PageControl1->isTabVisible(1));
  EXPECT_FALSE(form->gbEmpresaInterventoraAnterior->isVisibleTo(form));
  EXPECT_EQ(edit("CD_EMPRESA_IE")->text(), QStringLiteral("0000000000000"));
  EXPECT_TRUE(edit("CD_EMPRESA_IE")->isReadOnly());
  form->close();

  abre(1);
  navegador("nbInsert")->click();
  campo("DS_ECF_MFD")->setAsString(QStringLiteral("NÃO POSSUI"));
  campo("NR_MFD_ANTES")->setAsString(QStringLiteral("MFD777"));
  form->AplicaRegras(true);
  EXPECT_TRUE(form->PageControl1->isTabVisible(1));
  EXPECT_EQ(campo("NR_MFD_APOS")->AsString(), QStringLiteral("MFD777"));
  for (const char *c : {"QT_CCF_ANTES", "QT_CCF_APOS", "NR_MFD_ANTES", "NR_MFD_APOS"}) {
    EXPECT_TRUE(edit(c)->isReadOnly()) << c;
    EXPECT_EQ(edit(c)->palette().color(QPalette::Base), QColor(192, 192, 192)) << c;
  }
  EXPECT_TRUE(edit("VLR_ISSQN_ST_APOS")->isReadOnly());
  edit("CD_EMPRESA_IM")->setText(QStringLiteral("0012345"));
  form->AplicaRegras(true);
  EXPECT_FALSE(edit("VLR_ISSQN_ST_APOS")->isReadOnly());
}

// An empty list at idle time must not start a record by itself.
TEST_F(ManutencaoTest, RulesOnAnEmptyListStartNoRecord) {
  abre(1);
  edit("DS_ECF_MFD")->setText(QStringLiteral("NÃO POSSUI"));
  edit("NR_MFD_ANTES")->setText(QStringLiteral("X"));
  form->AplicaRegras(true);
  EXPECT_TRUE(dm->cdsPendentes->IsEmpty());
  EXPECT_EQ(dm->cdsPendentes->State(), DataSetState::Browse);
}
