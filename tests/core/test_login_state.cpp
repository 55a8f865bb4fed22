// The logged user's record and the login unit's globals.
#include "core/uLoginState.h"

#include <gtest/gtest.h>

TEST(LoginState, CamposCortadosNaLargura) {
  TUsuarioLogado u;
  u.NomeInterventora = QString(70, QLatin1Char('N'));
  u.IdentificadorAcesso = QStringLiteral("112223330001819");
  u.PrefixoFabricante = QStringLiteral("BEX");
  u.TCRInterventora = QStringLiteral("1234567");
  u.Departamento = QStringLiteral("BLOQUEADO/DESLIGADO");
  u.NomeUsuario = QString(51, QLatin1Char('x'));
  u.DescricaoPerfil = QStringLiteral("Fabricante ECF");
  EXPECT_EQ(u.NomeInterventora.str(), QString(60, QLatin1Char('N')));
  EXPECT_EQ(u.IdentificadorAcesso.str(), QStringLiteral("11222333000181"));
  EXPECT_EQ(u.PrefixoFabricante.str(), QStringLiteral("BE"));
  EXPECT_EQ(u.TCRInterventora.str(), QStringLiteral("123456"));
  EXPECT_EQ(u.Departamento.str(), QStringLiteral("BLOQUEADO/"));
  EXPECT_EQ(u.NomeUsuario.size(), 50);
  EXPECT_EQ(u.DescricaoPerfil.str(), QStringLiteral("Fabricante ECF"));
  // Reads like a text wherever a text is expected.
  const QString titulo = QStringLiteral("Empresa: ") + u.TCRInterventora;
  EXPECT_EQ(titulo, QStringLiteral("Empresa: 123456"));
  EXPECT_TRUE(u.PrefixoFabricante == QStringLiteral("BE"));
}

TEST(LoginState, MarcaPorPrefixo) {
  const std::pair<const char *, const char *> casos[] = {
      {"BE", "BEMATECH"}, {"EP", "EPSON"},      {"DR", "DARUMA"},     {"DT", "DATAREGIS"},
      {"NC", "NCR"},      {"UR", "URANO"},      {"ZP", "ZPM"},        {"IP", "ITAUTEC"},
      {"EL", "ELGIN"},    {"IW", "INTERWAY"},   {"SI", "SONDA"},      {"SW", "SWEDA"},
      {"IB", "IBM"},      {"be", "Indefinida"}, {"XX", "Indefinida"}, {"", "Indefinida"}};
  for (auto [prefixo, marca] : casos)
    EXPECT_EQ(MarcaPorPrefixoFabricante(QString::fromLatin1(prefixo)), QString::fromLatin1(marca)) << prefixo;
}

TEST(LoginState, NomesDosFormulariosEmBranco) {
  DefineArquivosDeFormulario();
  const QStringList nomes = {ArqFormularioAtestado,          ArqFormularioAutorizacao,
                             ArqFormularioAutorizacaoTipo2,  ArqFormularioCessacao,
                             ArqFormularioCancelamento,      ArqFormularioSubstituicaoMFD,
                             ArqFormularioComunicacaoPAFUAP, ArqFormularioFabricacaoLacres};
  EXPECT_EQ(nomes, (QStringList{QStringLiteral("Formulario_060757.bmp"), QStringLiteral("Formulario_0607131.bmp"),
                                QStringLiteral("Formulario_0607115.bmp"), QStringLiteral("Formulario_0607133.bmp"),
                                QStringLiteral("Formulario_0607134.bmp"), QStringLiteral("Formulario_0607132.bmp"),
                                QStringLiteral("Formulario_0607136.bmp"), QStringLiteral("Formulario_060782.bmp")}));
}

TEST(LoginState, ExibirEAtivarOLoginLimpam) {
  TarefaInterrompida = ExclusaoSemConfirmacao = ErroNaPinturaDaGrade = true;
  ResolucaoAlterada = MantemMotivoBaixa = true;
  ArqFormularioAtual = QStringLiteral("Formulario_060757.bmp");
  TentativasDeLogin = 3;
  MotivoIntervencao = 4;

  LimpaEstadoAoAtivarLogin();
  EXPECT_FALSE(ResolucaoAlterada);
  EXPECT_FALSE(MantemMotivoBaixa);
  EXPECT_TRUE(TarefaInterrompida);

  LimpaEstadoAoExibirLogin();
  EXPECT_FALSE(TarefaInterrompida);
  EXPECT_FALSE(ExclusaoSemConfirmacao);
  EXPECT_FALSE(ErroNaPinturaDaGrade);
  EXPECT_TRUE(ArqFormularioAtual.isEmpty());
  EXPECT_EQ(TentativasDeLogin, 0);
  EXPECT_EQ(MotivoIntervencao, 4); // not the login's to clear
}
