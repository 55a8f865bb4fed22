#pragma once
// The six user profiles and what the program knows of each: the access
// identifier that names a user, the table that holds him and the captions the
// windows show. Every rule that depends on the profile reads this table.
#include <QList>
#include <QString>

// The profile codes as CodigoPerfil, the menus and the stored settings keep them.
enum CodigoDePerfil : int {
  perfilInterventora = 0,
  perfilTecnico = 1,
  perfilQAL = 2,
  perfilFabricanteECF = 3,
  perfilFabricanteLacre = 4,
  perfilDesenvolvedorPAF = 5,
};

struct Perfil {
  CodigoDePerfil codigo;
  int tamanhoIdentificador;      // digits of the access identifier
  QString rotuloIdentificador;   // the identifier field's label for that length
  QString identificadorInvalido; // the refusal when the check digits fail
  QString legenda;               // the profile's caption (login choice, window titles)
  QString caracterizacao;        // the choice offered when a CNPJ has several profiles
  QString tabela;                // the user table, without its schema
  QString colunaChave;           // the identifier's column in that table
  QString colunaNome;            // the user's name column
  QString descricaoTabela;       // what the user lists call a row of the table
  bool (*confereDigitos)(const QString &identificador);
};

// The six profiles, in code order.
const QList<Perfil> &Perfis();
// The profile of a code; nullptr for any other number.
const Perfil *PerfilDoCodigo(int codigo);
// The first profile whose identifier has this many digits; nullptr when none has.
const Perfil *PerfilPorTamanho(int tamanho);
// The profiles whose identifier has this many digits (several share the CNPJ).
QList<const Perfil *> PerfisComTamanho(int tamanho);
// The caption of a profile code; empty for an unknown code.
QString LegendaDoPerfil(int codigo);

// A staff department is allowed by a "/"-separated list of codes when its
// trimmed text equals one of them; an empty department is allowed nowhere.
bool DepartamentoPermitido(const QString &departamento, const QString &permitidos);
