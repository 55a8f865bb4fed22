#pragma once
// Rules of the certificate form that depend only on values: texts, flags,
// the basic checks of a post and the pieces of the ECF statements. The form's
// handlers call them; tests call them without a window.
#include <QDateTime>
#include <QString>
#include <QStringList>

// "Uso Fiscal", "Teste-PAF", "Demonstração" by usage type 1 to 3.
QString RotulosTipoDeUso(int tipoDeUso);

// "Identificador desta intervenção: yyyymmdd-hhmmss - Uso FISCAL" (TESTE-PAF,
// DEMONSTRACAO by usage type).
QString TextoIdentificador(const QDateTime &inicializacao, int tipoDeUso);
// The strip of a form without certificate.
QString TextoSemAtestado();

// Fifteen dashes with position 6 the usage digit.
QString FlagInicial(int tipoDeUso);
// The flag with position `posicao` (1-based) set to `valor`; a short flag is
// padded with dashes first.
QString DefineFlag(const QString &flag, int posicao, QChar valor);

// The text is an item of the list, letter case ignored (after trimming when
// aparar is set).
bool ItemDaLista(const QStringList &lista, const QString &texto, bool aparar = false);

// What the post checks before the data layer does.
struct DadosBasicos {
  QStringList listaECF;
  QString textoECF;
  bool inicioVazio = false;
  bool terminoVazio = false;
  QString local;
  bool motivoSelecionado = false;
  bool servicoSelecionado = false;
};
// The problems, each followed by a line break; empty when none. An empty
// ECF list reports no ECF problem (the serial is then blanked).
QString ProblemasBasicos(const DadosBasicos &d);
inline const QString kTituloProblemasBasicos =
    QStringLiteral("Informações básicas:\nFavor preencher/revisar os campos:\n\n");

// The usage piece of the ECF statements for a key (IE or CNPJ), quoted.
QString FiltroDeUso(int tipoDeUso, const QString &chave);
// The cessation piece: motive 4 also reaches cancelled, not ceased ECFs.
QString PecaCessacao(int motivo);
// Motive code of a motive text ("02 - ..." gives 2; 0 when none).
int CodigoDoMotivo(const QString &texto);
