#pragma once
// Rules of the certificate form that depend only on values: texts, flags,
// the basic checks of a post and the pieces of the ECF statements. The form's
// handlers call them; tests call them without a window.
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

class Field;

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

// --- what may be typed ---------------------------------------------------------------
// The inputs of the form's field-state rules, read from its controls.
struct EntradasDosCampos {
  int tipoDeUso = 1;
  QString motivo;      // text of the selected motive item ("" when none)
  QString inscricao;   // CD_EMPRESA_IE
  QString tipoMfd;     // DS_ECF_MFD: the MFD kind
  QString protecaoSb;  // DS_ECF_MFD_TIPO
  QString protecaoMfd; // DS_ECF_MFD_PROTECAO
  QString mfdAntes, mfdApos;
  bool inscricaoMunicipalVazia = true;
  bool anteriorCapturada = false; // FL_EMPRESA_ANTERIOR_CAPTURADA = "S"
  bool barraHabilitada = true;
};

struct EstadoDosCampos {
  int motivoIntervencao = 0;
  bool parte2Visivel = false;
  bool anteriorVisivel = false;
  bool btDadosComplementares = false, btValidarAtestado = false, btPreVisualizarAtestado = false,
       btConfirmarDadosAtestado = false, btFechar = false;
  // Controls the rules decide, by name: true read-only, false editable.
  // Controls absent keep what the handlers set.
  QList<QPair<QString, bool>> somenteLeitura;
  // dbComboEmpresaAnterior and ID_INTERV_ATS_ANTERIOR: read-only and disabled.
  bool anteriorBloqueado = false;
  bool copiaMfdAntes = false;  // NR_MFD_ANTES into an empty NR_MFD_APOS
  bool esvaziaMfdApos = false; // NR_MFD_APOS emptied
  bool motivoLacracaoInicial = false;

  // The last decision about a control; -1 when none.
  int leitura(const QString &controle) const;
};

// The field-state rules, in their order; a later rule overrides an earlier one.
EstadoDosCampos RegrasDosCampos(const EntradasDosCampos &e);

// The 18 ISSQN fields.
QStringList CamposISSQN();

// A seal typed as digits, read as a number; -1 when it makes none (the digit
// test lets ":/-_" through, and those are no number).
qint64 NumeroDoLacre(const QString &texto);
// The rule of an internal seal typed in the declarations: a blank text is
// taken; otherwise digits only ("Campo deve conter somente dígitos!") making
// a number ("Informação inválida!"), kept with 12 digits, zeros on the left.
// As a field's OnValidate and OnChange.
void ConfereLacreInterno(Field &f);
void CompletaLacreInterno(Field &f);
// A seal the system writes from what it stored before (the one an earlier
// certificate applied, a shared seal copied over): taken as it comes
// ("00012-3"), past the rule of a typed one.
void PoeLacreSemConferir(Field *f, const QVariant &valor);

// The phase-out of the ECF for a fiscal-use initial sealing: the taxpayer's
// 2018 revenue scaled to its months of activity that year, its CNAE, its
// registration date and the server date.
int MesesAtivos2018(const QDate &inicio, const QDate &fim);
// L(x): the annual limit x scaled to the months, in whole cents.
qint64 LimiteEmCentavos(int meses, qint64 anual);
struct EntradasResolucao {
  QDate servidor, inscricao;
  QString cnae;
  qint64 receitaCentavos = 0;
  int meses = 0;
};
// The first row (1 to 8) of the resolutions' table that refuses, with the
// text that follows the procedure title; 0 when none refuses.
int LinhaQueRecusa(const EntradasResolucao &e, QString *texto);
