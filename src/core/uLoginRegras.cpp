#include "core/uLoginRegras.h"

#include "core/uFunString.h"
#include "core/uPerfis.h"
#include "platform/ui/ErrorHandler.h"

namespace {
bool ContemAlgumDe(const QString &texto, const QString &caracteres) {
  for (QChar c : texto)
    if (caracteres.contains(c))
      return true;
  return false;
}
} // namespace

QString RecusaDoIdentificador(const QString &identificador) {
  const Perfil *p = PerfilPorTamanho(int(identificador.size()));
  if (!p)
    return QStringLiteral("Identificador deve corresponder um tamanho de 8, 13 ou 14 dígitos!");
  if (!p->confereDigitos(identificador))
    return p->identificadorInvalido;
  return QString();
}

QString ConfereEntrada(int perfil, const QString &digitado, const QString &identificador, const QString &rotulo,
                       const QString &senha, const QString &rotuloSenha) {
  const Perfil *p = PerfilDoCodigo(perfil);
  if (!p)
    return QStringLiteral("Perfil de usuário não definido!");
  const int esperado = p->tamanhoIdentificador;
  if (!ContemSomenteDigitos(digitado))
    return rotulo + QStringLiteral(" deve conter apenas dígitos") + u'\n';
  if (EstaEmBranco(identificador))
    return rotulo + QStringLiteral(" não informado!") + u'\n';
  if (identificador.size() != esperado)
    return rotulo + QStringLiteral(" tamanho inválido (Esperado ") + QString::number(esperado) +
           QStringLiteral(" digitos)") + u'\n';
  if (!p->confereDigitos(identificador))
    return rotulo + QStringLiteral(": conteúdo inválido!") + u'\n';
  return ValidaFormatoSenha(senha, rotuloSenha);
}

QString ValidaFormatoSenha(const QString &senha, const QString &rotulo) {
  if (EstaEmBranco(senha))
    return rotulo + QStringLiteral(" não informada") + u'\n';
  if (senha.size() < 8 || senha.size() > 12)
    return rotulo + QStringLiteral(": esperado um tamanho entre 8 e 12 caracteres") + u'\n';
  QString r;
  const QString digitos = QStringLiteral("0123456789");
  const QString maiusculas = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  const QString minusculas = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
  if (!ContemAlgumDe(senha, digitos))
    r += QStringLiteral("Senha deve conter pelo menos um dos dígitos ") + digitos + u'\n';
  if (!ContemAlgumDe(senha, maiusculas))
    r += QStringLiteral("Senha deve conter pelo menos um dos caracteres ") + maiusculas + u'\n';
  if (!ContemAlgumDe(senha, minusculas))
    r += QStringLiteral("Senha deve conter pelo menos um dos caracteres ") + minusculas + u'\n';
  return r;
}

QString VerificaLinhaDoUsuario(int perfil, const QString &identificador, const LinhaDoUsuario &linha,
                               const QString &emailSuporte) {
  if (!linha.existe)
    return QStringLiteral("Usuário -> Identificador ") + identificador + QStringLiteral(" não cadastrado!") + u'\n';
  if (perfil == perfilInterventora && linha.situacao != 1)
    return QStringLiteral("Empresa interventora não se encontra ativamente credenciada!\nMais informações na "
                          "Administração Fazendária de sua circunscrição.");
  if (perfil == perfilTecnico && linha.fim.isValid())
    return QStringLiteral("Técnico descredenciado em ") + linha.fim.toString(QStringLiteral("dd/MM/yyyy"));
  if (perfil >= perfilFabricanteECF && linha.situacao != 1)
    return QStringLiteral("Empresa não está ativamente credenciada!\nMais informações pelo email: ") + emailSuporte +
           u'\n';
  // Only the raw "X" means no password yet; the company rows arrive decoded.
  if (!linha.estadoAcesso.isEmpty() && QStringLiteral("X ").contains(linha.estadoAcesso))
    return QStringLiteral(
        "Senha inicial ainda não foi definida para este usuário!\nSolicite orientações com o seu administrador.");
  return QString();
}

bool EhSenhaInicial(const QString &estadoAcesso) {
  return !estadoAcesso.isEmpty() && QStringLiteral("S/Gerada").contains(estadoAcesso);
}

bool SenhaConfere(const QString &senhaCifrada, const QString &digitada) {
  if (senhaCifrada.isEmpty())
    return false;
  try {
    return CriptografaTexto(QStringLiteral("D"), senhaCifrada) == digitada;
  } catch (const std::exception &) {
    logDropped("senha armazenada ilegível"); // the user is told the password is wrong
    return false;
  }
}

QString ConfereNovaSenha(const QString &nova, const QString &rotuloNova, const QString &confirmacao,
                         const QString &rotuloConfirmacao, const QString &inicial) {
  QString r = ValidaFormatoSenha(nova, rotuloNova);
  if (!r.isEmpty())
    return QStringLiteral("Nova Senha ") + r;
  r = ValidaFormatoSenha(confirmacao, rotuloConfirmacao);
  if (!r.isEmpty())
    return QStringLiteral("Senha de confirmação ") + r;
  if (EstaEmBranco(confirmacao))
    return QStringLiteral("Senha confirmação não informada!") + u'\n';
  if (nova != confirmacao)
    return QStringLiteral("Nova senha difere da confirmação!") + u'\n';
  if (nova == inicial)
    return QStringLiteral("Senha nova não deve ser igual à senha inicial!");
  return QString();
}

PrazoDaSenha AvaliaPrazoDaSenha(const QDate &hoje, const QDateTime &validade, const QString &departamento) {
  PrazoDaSenha r;
  if (DepartamentoTem(departamento, QStringLiteral("KOVAN")))
    return r;
  // No validity counts as the program's day zero: long expired.
  const QDate vence = validade.isValid() ? validade.date() : QDate(1899, 12, 30);
  if (hoje > vence) {
    r.estado = PrazoDaSenha::Vencida;
    return r;
  }
  r.dias = hoje.daysTo(vence);
  if (r.dias < 40)
    r.estado = PrazoDaSenha::VenceEmBreve;
  return r;
}

bool DepartamentoTem(const QString &departamento, const QString &codigo) {
  for (const QString &t : departamento.split(u'/'))
    if (t.trimmed() == codigo)
      return true;
  return false;
}

bool PerfilImpedido(int perfil, const QString &departamento) {
  return perfil == perfilQAL && (DepartamentoTem(departamento, QStringLiteral("BLOQUEADO")) ||
                                 DepartamentoTem(departamento, QStringLiteral("DESLIGADO")));
}

bool BloqueadoPorManutencao(int perfil, int modoOperacao, bool designado) {
  return perfil <= perfilTecnico && modoOperacao == 0 && !designado;
}

bool VersaoDesatualizada(const QString &versaoPrograma, const QString &versaoAtiva) {
  const QString ativa = versaoAtiva.isEmpty() ? QStringLiteral("0.0.0.0") : versaoAtiva;
  return SomenteNumeros(versaoPrograma).toLongLong() < SomenteNumeros(ativa).toLongLong();
}
