/*
 * Holds the fixed table of the six user profiles and the lookups the rest of the program makes in
 * it. Perfis builds the list once, on its first call, as a function-local static, and every later
 * call returns that same list, so the pointers handed out by the lookups stay valid for the whole
 * run. PerfilDoCodigo depends on the list being written in code order, so that a profile's
 * position equals its CodigoDePerfil value. The lookups by identifier length walk the list in that
 * same order. DepartamentoPermitido is a separate text check on "/"-separated lists.
 */
#include "core/uPerfis.h"

#include "core/uFunString.h"

const QList<Perfil> &Perfis() {
  static const QList<Perfil> perfis = [] {
    // The three CNPJ profiles share this label and this refusal text, so they differ only in
    // caption, table and wording.
    const QString cnpj = QStringLiteral("CNPJ da Empresa Usuária");
    const QString cnpjInvalido = QStringLiteral("CNPJ inválido!");
    return QList<Perfil>{
        {perfilInterventora, 13, QStringLiteral("Inscrição Estadual"),
         QStringLiteral("Inscrição da interventora inválida!"), QStringLiteral("Interventora"), QString(),
         QStringLiteral("TBEMPRESA_INTERVENTORA"), QStringLiteral("CD_IE"), QStringLiteral("NM_EMPRESA_INTERVENTORA"),
         QStringLiteral("Empresa interventora"), ValidaIEQZ},
        {perfilTecnico, 11, QStringLiteral("CPF do Técnico"), QStringLiteral("CPF do interventor inválido!"),
         QStringLiteral("Técnico"), QString(), QStringLiteral("TBTECNICO_INTERVENTOR"), QStringLiteral("CD_CPF"),
         QStringLiteral("DS_NOME"), QStringLiteral("Técnico interventor"), ValidaCPF},
        {perfilQAL, 8, QStringLiteral("NIRT do Servidor"), QStringLiteral("NIRT do usuário inválido!"),
         QStringLiteral("QAL"), QString(), QStringLiteral("TBVOK_USUARIOS_QAL"), QStringLiteral("CD_NIRT"),
         QStringLiteral("NM_USUARIO"), QStringLiteral("Usuários QAL"), ValidaNIRT},
        {perfilFabricanteECF, 14, cnpj, cnpjInvalido, QStringLiteral("Fabricante ECF"),
         QStringLiteral("Fabricante de ECF"), QStringLiteral("TBVOK_FABRICANTE"), QStringLiteral("CD_CNPJ"),
         QStringLiteral("NM_EMPRESA"), QStringLiteral("Fabricante ECF"), ValidaCNPJ},
        {perfilFabricanteLacre, 14, cnpj, cnpjInvalido, QStringLiteral("Fabricante Lacre"),
         QStringLiteral("Fabricante de Lacres"), QStringLiteral("TBVOK_FABRICANTE_LACRE"), QStringLiteral("CD_CNPJ"),
         QStringLiteral("NM_EMPRESA"), QStringLiteral("Fabricante Lacre"), ValidaCNPJ},
        {perfilDesenvolvedorPAF, 14, cnpj, cnpjInvalido, QStringLiteral("Desenvolvedor PAF"),
         QStringLiteral("Desenvolvedor de PAF"), QStringLiteral("TBEMPRESA_DESENVOLVEDORA"), QStringLiteral("CD_CNPJ"),
         QStringLiteral("NM_EMPRESA"), QStringLiteral("Desenvolvedora"), ValidaCNPJ},
    };
  }();
  return perfis;
}

// Indexes the list directly, which is right only while the entries stay in code order; for example
// 3 gives Fabricante ECF, while -1 or 6 give nullptr.
const Perfil *PerfilDoCodigo(int codigo) {
  const QList<Perfil> &perfis = Perfis();
  return codigo >= 0 && codigo < perfis.size() ? &perfis[codigo] : nullptr;
}

// Several profiles share a length, so this returns only the earliest one: 14 gives Fabricante ECF,
// never Fabricante Lacre or Desenvolvedor PAF; 13, 11 and 8 each match a single profile.
const Perfil *PerfilPorTamanho(int tamanho) {
  for (const Perfil &p : Perfis())
    if (p.tamanhoIdentificador == tamanho)
      return &p;
  return nullptr;
}

// Example: 14 gives the three CNPJ profiles in code order, 11 gives the Técnico alone, and 9 gives
// an empty list.
QList<const Perfil *> PerfisComTamanho(int tamanho) {
  QList<const Perfil *> r;
  for (const Perfil &p : Perfis())
    if (p.tamanhoIdentificador == tamanho)
      r.append(&p);
  return r;
}

QString LegendaDoPerfil(int codigo) {
  const Perfil *p = PerfilDoCodigo(codigo);
  return p ? p->legenda : QString();
}

// Example: " 12 " against "10/ 12/30" is allowed, because both sides are trimmed. The empty
// department is refused before the loop, since split keeps empty pieces such as the one in
// "10//12", and those would otherwise match it.
bool DepartamentoPermitido(const QString &departamento, const QString &permitidos) {
  const QString d = departamento.trimmed();
  if (d.isEmpty())
    return false;
  for (const QString &codigo : permitidos.split(u'/'))
    if (codigo.trimmed() == d)
      return true;
  return false;
}
