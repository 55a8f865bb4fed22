// The login's rules called with values: no window, no server.
#include "core/uFunString.h"
#include "core/uLoginRegras.h"
#include "core/uLoginSenha.h"
#include "core/uPerfis.h"

#include <gtest/gtest.h>

namespace {
QString u8(const char *s) { return QString::fromUtf8(s); }
} // namespace

TEST(LoginRegras, IdentificadorPeloTamanhoEDigitos) {
  const struct {
    const char *identificador;
    const char *recusa;
  } casos[] = {
      {"1234567890179", ""},
      {"1234567890189", "Inscrição da interventora inválida!"},
      {"11144477735", ""},
      {"11144477736", "CPF do interventor inválido!"},
      {"12345674", ""},
      {"12345675", "NIRT do usuário inválido!"},
      {"11222333000181", ""},
      {"11222333000182", "CNPJ inválido!"},
      {"1234567", "Identificador deve corresponder um tamanho de 8, 13 ou 14 dígitos!"},
      {"123456789012", "Identificador deve corresponder um tamanho de 8, 13 ou 14 dígitos!"},
      {"", "Identificador deve corresponder um tamanho de 8, 13 ou 14 dígitos!"},
  };
  for (const auto &c : casos)
    EXPECT_EQ(RecusaDoIdentificador(u8(c.identificador)), u8(c.recusa)) << c.identificador;
}

TEST(LoginRegras, TabelaDosPerfis) {
  // Each length names its profile, but a CNPJ is shared by the three companies.
  EXPECT_EQ(PerfilPorTamanho(13)->codigo, perfilInterventora);
  EXPECT_EQ(PerfilPorTamanho(11)->codigo, perfilTecnico);
  EXPECT_EQ(PerfilPorTamanho(8)->codigo, perfilQAL);
  EXPECT_EQ(PerfilPorTamanho(12), nullptr);
  const QList<const Perfil *> cnpj = PerfisComTamanho(14);
  ASSERT_EQ(cnpj.size(), 3);
  EXPECT_EQ(cnpj[0]->codigo, perfilFabricanteECF);
  EXPECT_EQ(cnpj[2]->codigo, perfilDesenvolvedorPAF);
  EXPECT_EQ(PerfilDoCodigo(6), nullptr);
  EXPECT_EQ(PerfilDoCodigo(-1), nullptr);
  EXPECT_EQ(LegendaDoPerfil(perfilFabricanteLacre), u8("Fabricante Lacre"));
  EXPECT_EQ(TabelaDoPerfil(perfilDesenvolvedorPAF), u8("VAZORO.TBEMPRESA_DESENVOLVEDORA"));

  // The stored password of each profile is keyed by its own column, the
  // technician's also by his company.
  DefineChaveCriptografia(QString(94, u'k'));
  const QDateTime validade(QDate(2026, 3, 14), QTime(10, 15, 0));
  const struct {
    int perfil;
    const char *tabela;
    const char *onde;
  } atualizacoes[] = {
      {perfilInterventora, "TBEMPRESA_INTERVENTORA", " WHERE CD_IE        = '1'"},
      {perfilTecnico, "TBTECNICO_INTERVENTOR", " WHERE CD_CPF       = '1'   AND CD_TCR_INTERVENTORA = '000018'"},
      {perfilQAL, "TBVOK_USUARIOS_QAL", " WHERE CD_NIRT      = '1'"},
      {perfilFabricanteECF, "TBVOK_FABRICANTE", " WHERE CD_CNPJ      = '1'"},
      {perfilFabricanteLacre, "TBVOK_FABRICANTE_LACRE", " WHERE CD_CNPJ      = '1'"},
      {perfilDesenvolvedorPAF, "TBEMPRESA_DESENVOLVEDORA", " WHERE CD_CNPJ      = '1'"},
  };
  for (const auto &a : atualizacoes) {
    const QString sql = SqlAtualizaSenha(a.perfil, u8("Nova1234"), validade, u8("1"), u8("000018"));
    EXPECT_TRUE(sql.startsWith(u8("UPDATE VazORO.") + u8(a.tabela) + u8(" SET "))) << sql.toStdString();
    EXPECT_TRUE(sql.endsWith(u8(a.onde))) << sql.toStdString();
  }
}

TEST(LoginRegras, EntradaDoIdentificadorEDaSenha) {
  const QString rotulo = u8("Inscrição Estadual");
  const QString senha = u8("Senha:");
  const struct {
    int perfil;
    const char *digitado;
    const char *senha;
    const char *esperado;
  } casos[] = {
      {perfilInterventora, "1234567890179", "Abcdef12", ""},
      {perfilInterventora, "12345678901 9", "Abcdef12", "Inscrição Estadual deve conter apenas dígitos\n"},
      {perfilInterventora, "", "Abcdef12", "Inscrição Estadual não informado!\n"},
      {perfilInterventora, "11144477735", "Abcdef12", "Inscrição Estadual tamanho inválido (Esperado 13 digitos)\n"},
      {perfilInterventora, "1234567890189", "Abcdef12", "Inscrição Estadual: conteúdo inválido!\n"},
      {perfilInterventora, "1234567890179", "", "Senha: não informada\n"},
      {perfilInterventora, "1234567890179", "abcdefgh",
       "Senha deve conter pelo menos um dos dígitos 0123456789\n"
       "Senha deve conter pelo menos um dos caracteres ABCDEFGHIJKLMNOPQRSTUVWXYZ\n"},
      {7, "1234567890179", "Abcdef12", "Perfil de usuário não definido!"},
  };
  for (const auto &c : casos)
    EXPECT_EQ(ConfereEntrada(c.perfil, u8(c.digitado), u8(c.digitado).trimmed(), rotulo, u8(c.senha), senha),
              u8(c.esperado))
        << c.digitado << " / " << c.senha;
}

TEST(LoginRegras, LinhaDoUsuarioAntesDaSenha) {
  const QString email = u8("suporte@exemplo");
  LinhaDoUsuario ativa;
  ativa.existe = true;
  ativa.situacao = 1;
  ativa.estadoAcesso = u8("N");
  auto com = [&](auto mudanca) {
    LinhaDoUsuario l = ativa;
    mudanca(l);
    return l;
  };
  const struct {
    int perfil;
    LinhaDoUsuario linha;
    const char *esperado;
  } casos[] = {
      {perfilQAL, ativa, ""},
      {perfilQAL, LinhaDoUsuario(), "Usuário -> Identificador 42 não cadastrado!\n"},
      {perfilInterventora, com([](LinhaDoUsuario &l) { l.situacao = 4; }),
       "Empresa interventora não se encontra ativamente credenciada!\nMais informações na Administração Fazendária "
       "de sua circunscrição."},
      {perfilInterventora, com([](LinhaDoUsuario &l) { l.situacao = -1; }),
       "Empresa interventora não se encontra ativamente credenciada!\nMais informações na Administração Fazendária "
       "de sua circunscrição."},
      // Only the companies' rows carry a state; a technician's or a staff member's does not.
      {perfilTecnico, com([](LinhaDoUsuario &l) { l.situacao = -1; }), ""},
      {perfilQAL, com([](LinhaDoUsuario &l) { l.situacao = 4; }), ""},
      {perfilTecnico, com([](LinhaDoUsuario &l) { l.fim = QDateTime(QDate(2024, 5, 2), QTime(0, 0)); }),
       "Técnico descredenciado em 02/05/2024"},
      {perfilFabricanteLacre, com([](LinhaDoUsuario &l) { l.situacao = 2; }),
       "Empresa não está ativamente credenciada!\nMais informações pelo email: suporte@exemplo\n"},
      {perfilDesenvolvedorPAF, com([](LinhaDoUsuario &l) { l.estadoAcesso = u8("X"); }),
       "Senha inicial ainda não foi definida para este usuário!\nSolicite orientações com o seu administrador."},
      // The company rows arrive with the state decoded: "Indefinida" is not the raw "X".
      {perfilInterventora, com([](LinhaDoUsuario &l) { l.estadoAcesso = u8("Indefinida"); }), ""},
  };
  for (const auto &c : casos)
    EXPECT_EQ(VerificaLinhaDoUsuario(c.perfil, u8("42"), c.linha, email), u8(c.esperado)) << c.esperado;
}

TEST(LoginRegras, SenhaInicialEConferencia) {
  const struct {
    const char *estado;
    bool inicial;
  } estados[] = {{"S", true}, {"Gerada", true}, {"N", false}, {"Iniciada", false}, {"", false}, {"X", false}};
  for (const auto &e : estados)
    EXPECT_EQ(EhSenhaInicial(u8(e.estado)), e.inicial) << e.estado;

  DefineChaveCriptografia(QString(94, u'k'));
  const QString cifrada = CriptografaTexto(u8("C"), u8("Abcdef12"));
  EXPECT_TRUE(SenhaConfere(cifrada, u8("Abcdef12")));
  EXPECT_FALSE(SenhaConfere(cifrada, u8("abcdef12")));
  EXPECT_FALSE(SenhaConfere(QString(), QString()));
  EXPECT_FALSE(SenhaConfere(u8("zz"), u8("Abcdef12"))); // not a cipher text: matches nothing

  const struct {
    const char *nova, *confirmacao, *esperado;
  } novas[] = {
      {"Nova1234", "Nova1234", ""},
      {"", "Nova1234", "Nova Senha Nova Senha não informada\n"},
      {"Nova1234", "curta", "Senha de confirmação Confirmação: esperado um tamanho entre 8 e 12 caracteres\n"},
      {"Nova1234", "Nova4321", "Nova senha difere da confirmação!\n"},
      {"Inicial1", "Inicial1", "Senha nova não deve ser igual à senha inicial!"},
  };
  for (const auto &n : novas)
    EXPECT_EQ(ConfereNovaSenha(u8(n.nova), u8("Nova Senha"), u8(n.confirmacao), u8("Confirmação"), u8("Inicial1")),
              u8(n.esperado))
        << n.nova << " / " << n.confirmacao;
}

TEST(LoginRegras, PrazoDaSenhaNoDiaDoServidor) {
  const QDate hoje(2025, 3, 14);
  auto dia = [](int a, int m, int d) { return QDateTime(QDate(a, m, d), QTime(8, 0)); };
  const struct {
    QDateTime validade;
    const char *departamento;
    PrazoDaSenha::Estado estado;
    qint64 dias;
  } casos[] = {
      {dia(2025, 3, 13), "", PrazoDaSenha::Vencida, 0},
      {QDateTime(), "", PrazoDaSenha::Vencida, 0},           // no validity: long expired
      {dia(2025, 3, 14), "", PrazoDaSenha::VenceEmBreve, 0}, // the last day still counts
      {dia(2025, 4, 22), "", PrazoDaSenha::VenceEmBreve, 39},
      {dia(2025, 4, 23), "", PrazoDaSenha::Valida, 40},
      {dia(2024, 1, 1), "FISC/KOVAN", PrazoDaSenha::Valida, 0}, // exempt department
      {dia(2024, 1, 1), "KOVANX", PrazoDaSenha::Vencida, 0},    // a code counts only whole
  };
  for (const auto &c : casos) {
    const PrazoDaSenha p = AvaliaPrazoDaSenha(hoje, c.validade, u8(c.departamento));
    EXPECT_EQ(p.estado, c.estado) << c.validade.toString().toStdString() << " " << c.departamento;
    if (c.estado != PrazoDaSenha::Vencida) {
      EXPECT_EQ(p.dias, c.dias) << c.validade.toString().toStdString();
    }
  }
}

TEST(LoginRegras, ImpedimentosManutencaoEVersao) {
  const struct {
    int perfil;
    const char *departamento;
    bool impedido;
  } impedimentos[] = {
      {perfilQAL, "FISC/BLOQUEADO", true}, {perfilQAL, " DESLIGADO ", true},         {perfilQAL, "DESLIGADOS", false},
      {perfilQAL, "FISC", false},          {perfilInterventora, "BLOQUEADO", false},
  };
  for (const auto &i : impedimentos)
    EXPECT_EQ(PerfilImpedido(i.perfil, u8(i.departamento)), i.impedido) << i.perfil << " " << i.departamento;

  const struct {
    int perfil, modo;
    bool designado, bloqueado;
  } manutencao[] = {
      {perfilInterventora, 0, false, true}, {perfilTecnico, 0, false, true}, {perfilTecnico, 0, true, false},
      {perfilTecnico, 1, false, false},     {perfilQAL, 0, false, false},    {perfilFabricanteECF, 0, false, false},
  };
  for (const auto &m : manutencao)
    EXPECT_EQ(BloqueadoPorManutencao(m.perfil, m.modo, m.designado), m.bloqueado)
        << m.perfil << " " << m.modo << " " << m.designado;

  const struct {
    const char *programa, *ativa;
    bool desatualizada;
  } versoes[] = {
      {"2.1.0.6", "2.1.0.7", true}, {"2.1.0.6", "2.1.0.6", false}, {"2.1.0.6", "2.1.0.5", false},
      {"2.1.0.6", "", false},       {"2.1.0.6", "2.1.1.0", true},  {"2.1.0.9", "2.1.1.0", true},
  };
  for (const auto &v : versoes)
    EXPECT_EQ(VersaoDesatualizada(u8(v.programa), u8(v.ativa)), v.desatualizada) << v.programa << " " << v.ativa;
}
