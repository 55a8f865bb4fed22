#pragma once
// The login's rules as functions of values: what was typed, the user's row,
// the server's date and the versions in, the message or the decision out.
// The login window's handlers read their widgets and call these; a table
// test calls them without a window.
#include <QDate>
#include <QDateTime>
#include <QString>

// The refusal of an identifier by its length and check digits, before the
// profile is known; empty when the identifier names a profile.
QString RecusaDoIdentificador(const QString &identificador);

// The entry check of a profile's identifier (`digitado` as typed,
// `identificador` trimmed; `rotulo` names the field) followed by the
// password rule; the first message, empty when both pass.
QString ConfereEntrada(int perfil, const QString &digitado, const QString &identificador, const QString &rotulo,
                       const QString &senha, const QString &rotuloSenha);

// The password rule: the messages, each ending in a line feed, empty when
// the password is acceptable. `rotulo` names the field in the messages.
QString ValidaFormatoSenha(const QString &senha, const QString &rotulo);

// What the user's row says before the password is looked at; empty when the
// user may go on. `situacao` is ID_SITUACAO (-1 when null), `fim` DT_FIM,
// `estadoAcesso` FL_ACESSO_INICIAL.
struct LinhaDoUsuario {
  bool existe = false;
  int situacao = -1;
  QDateTime fim;
  QString estadoAcesso;
  QString senhaCifrada;
  QDateTime validade;
};
QString VerificaLinhaDoUsuario(int perfil, const QString &identificador, const LinhaDoUsuario &linha,
                               const QString &emailSuporte);

// True when the row still holds a generated initial password.
bool EhSenhaInicial(const QString &estadoAcesso);
// True when the typed password is the stored one; a stored password that
// cannot be deciphered matches nothing.
bool SenhaConfere(const QString &senhaCifrada, const QString &digitada);

// The replacement of an initial password: the new one, its confirmation and
// the initial one typed; the first refusal, empty when it may be stored.
QString ConfereNovaSenha(const QString &nova, const QString &rotuloNova, const QString &confirmacao,
                         const QString &rotuloConfirmacao, const QString &inicial);

// The validity of a password in use on the server's day.
struct PrazoDaSenha {
  enum Estado { Valida, Vencida, VenceEmBreve } estado = Valida;
  qint64 dias = 0; // days left when VenceEmBreve
};
PrazoDaSenha AvaliaPrazoDaSenha(const QDate &hoje, const QDateTime &validade, const QString &departamento);

// A department text is a "/"-separated list of codes; a code counts only whole.
bool DepartamentoTem(const QString &departamento, const QString &codigo);
// A blocked or dismissed staff member goes no further, whatever the password.
bool PerfilImpedido(int perfil, const QString &departamento);

// The maintenance block: only a designated account of the first two profiles
// gets through while the database is in maintenance (ModoOperacao 0).
bool BloqueadoPorManutencao(int perfil, int modoOperacao, bool designado);
// True when the program's version is older than the one the server asks
// for; an empty version on the server asks for none.
bool VersaoDesatualizada(const QString &versaoPrograma, const QString &versaoAtiva);
