#pragma once
// The validation report of a certificate being edited: its lines, each with
// its kind, and the rules of its frames as functions over the record and
// what the report reads from the certificate form. The certificate form
// lives in a library above this one: it hands its control texts, item lists
// and routines over in a ContextoDaValidacao, and applies the corrections
// through the same context.
#include "documents/uAtestadoDesenho.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class ClientDataSet;
class QTextEdit;

enum class TipoDeLinha { Titulo, Erro, Aviso, Vazia };

struct LinhaDoRelatorio {
  TipoDeLinha tipo = TipoDeLinha::Titulo;
  QString texto;
  bool operator==(const LinhaDoRelatorio &o) const { return tipo == o.tipo && texto == o.texto; }
};

// Width of the report's rules.
constexpr int kLarguraDoRelatorio = 125;

// The report's lines. Errors and warnings are counted by their kind, never
// by what their text holds: a company named "Aviso" or "Erro" counts nothing.
class RelatorioDeValidacao {
 public:
  void titulo(const QString &texto) { linhas_.append({TipoDeLinha::Titulo, texto}); }
  void vazia() { linhas_.append({TipoDeLinha::Vazia, QString()}); }
  // "  Erro - " + message, "  Aviso - " + message.
  void erro(const QString &mensagem);
  void aviso(const QString &mensagem);
  // A line written as it stands, of a given kind (the comparison sections
  // write "Erro - " without the leading blanks).
  void linha(TipoDeLinha tipo, const QString &texto) { linhas_.append({tipo, texto}); }
  // Lines that already carry their "  Erro - " (the serial-number mask
  // check): each non-empty line is an error.
  void erros(const QString &linhasProntas);
  // A frame's banner: two empty lines (but before the first), 125 "=",
  // the title and a rule of "-" as long as the title, or `tracos` long.
  void quadro(const QString &titulo, int tracos = -1);

  int QtdeErros() const;
  int QtdeAvisos() const;
  const QList<LinhaDoRelatorio> &linhas() const { return linhas_; }
  QStringList textos() const;

 private:
  QList<LinhaDoRelatorio> linhas_;
  bool primeiroQuadro_ = true;
};

// Writes the report into a rich-text viewer, each line in the colour of its
// kind (headings black, errors red, warnings blue) on the window colour.
void EscreveRelatorio(const RelatorioDeValidacao &r, QTextEdit *editor);

// What the report reads from the certificate form and writes back to it.
struct ContextoDaValidacao {
  // Text of a combo box or edit of the form, by its component name
  // ("DbComboNumFab", "DbComboMotivo", "DbComboLocal", "DBComboServico",
  // "dbComboEmpresaAnterior", "CD_EMPRESA_CNPJ", "CD_ECF_ATO", ...).
  std::function<QString(const QString &nome)> Texto;
  // Items of a combo box, read when the rule runs (after a list refill).
  std::function<QStringList(const QString &nome)> Itens;
  // Whether an edit or combo is read-only.
  std::function<bool(const QString &nome)> SomenteLeitura;
  // Corrections of the form's controls: a text set, a control enabled.
  std::function<void(const QString &nome, const QString &texto)> DefineTexto;
  std::function<void(const QString &nome, bool habilitado)> Habilita;
  // The form's status line.
  std::function<void(const QString &texto)> MostraMensagem;
  QString IntervencaoAtiva;       // caption of stIntervencaoAtiva
  int TagDadosComplementares = 0; // Tag of btDadosComplementares
  // The initial-sealing dialog: its result (0 not closed yet, 1 confirmed,
  // 2 cancelled) and the texts of its UAP act and PAF digest boxes.
  int LacracaoResultado = 0;
  QString LacracaoUAP, LacracaoMD5;
  // Routines of the certificate form.
  std::function<void(int Modo)> GeraListaECF;
  std::function<QString(const QString &ECF, const QString &CNPJ)> DataInicializacao;
  std::function<bool(const QStringList &lista, const QString &Texto)> Valida_ComboText;
  std::function<bool()> ExisteInformacaoISSQN;
  std::function<int(const QString &Ato)> fQtdeLacresExterno;
  // The open MFD replacement request of an ECF; 0 when there is none.
  std::function<int(const QString &ECF)> Parametros_Autorizacao_Subst_MFD;
  // Globals of the session and the server's date and time ("today").
  int TipoDeUso = 0;
  int MotivoIntervencao = 0;
  QDateTime DataServidor;
};

// A field of the certificate: its name, its label and whether it holds a number.
struct CampoDoAtestado {
  QString nome;
  QString rotulo;
  bool numerico = false;
};

// The certificate under check: its values and the way a correction is
// written into the open record.
struct AtestadoEmValidacao {
  Registro le;
  std::function<void(const QString &campo, const QVariant &valor)> grava;
  // A field's text as its dataset shows it; without it the value's own text.
  std::function<QString(const QString &campo)> textoDe;
  // The record's fields in their order, with their labels.
  QList<CampoDoAtestado> campos;

  QString texto(const QString &campo) const;
  bool emBranco(const QString &campo) const;
  // Null and text that is no number read 0.
  double numero(const QString &campo) const;
  qint64 inteiro(const QString &campo) const;
  // The field's label in the pending record (its name when untitled).
  QString rotulo(const QString &campo) const;
  // The label the transmitted certificates' dataset gives the column.
  QString rotuloTransmitido(const QString &campo) const;
};

// The fields of a dataset's current record as the report reads them.
AtestadoEmValidacao AtestadoDe(ClientDataSet *ds);

// The report's sections. Each writes its banner and its lines.
void CabecalhoDaValidacao(const AtestadoEmValidacao &a, const ContextoDaValidacao &c, RelatorioDeValidacao &r);
void Quadro01(const AtestadoEmValidacao &a, RelatorioDeValidacao &r);
void Quadro02(const AtestadoEmValidacao &a, const ContextoDaValidacao &c, RelatorioDeValidacao &r);
// `atos`: the registration-act table (opened here when closed); left on the
// certificate's act when found.
void Quadro03(const AtestadoEmValidacao &a, const ContextoDaValidacao &c, ClientDataSet *atos, RelatorioDeValidacao &r);
void Quadro04(const AtestadoEmValidacao &a, const ContextoDaValidacao &c, RelatorioDeValidacao &r);
void Quadro13(const AtestadoEmValidacao &a, RelatorioDeValidacao &r);

// Counters, totalizers and devices.
void NegativosDaValidacao(const AtestadoEmValidacao &a, RelatorioDeValidacao &r);
void Quadro05(const AtestadoEmValidacao &a, RelatorioDeValidacao &r);
void Quadro06(const AtestadoEmValidacao &a, RelatorioDeValidacao &r);
void Quadro07(const AtestadoEmValidacao &a, RelatorioDeValidacao &r);
void Quadro08(const AtestadoEmValidacao &a, RelatorioDeValidacao &r);
void Quadro09(const AtestadoEmValidacao &a, const ContextoDaValidacao &c, RelatorioDeValidacao &r);

// Seals. `autorizado` answers whether an applied seal lies in one of the
// company's manufactured batches (LacreAutorizado).
// External seals the act prescribes: the form's count, or the act's row when
// `atos` has it.
int LacresExternosDoAto(const ContextoDaValidacao &c, ClientDataSet *atos);
void Quadro10(const AtestadoEmValidacao &a, const ContextoDaValidacao &c, int n,
              const std::function<bool(const QString &)> &autorizado, RelatorioDeValidacao &r);
void Quadro11(const AtestadoEmValidacao &a, const ContextoDaValidacao &c, RelatorioDeValidacao &r);
// The comparisons with other certificates, each on the scratch dataset `ds`.
void LacresReutilizados(const AtestadoEmValidacao &a, const ContextoDaValidacao &c, ClientDataSet *ds,
                        RelatorioDeValidacao &r);
void LacresExternosDoAnterior(const AtestadoEmValidacao &a, const ContextoDaValidacao &c, ClientDataSet *ds,
                              RelatorioDeValidacao &r);
void LacresInternosDosAnteriores(const AtestadoEmValidacao &a, const ContextoDaValidacao &c, ClientDataSet *ds,
                                 RelatorioDeValidacao &r);

// Whether an external seal may be used by the company of TCR `tcr`: blank
// seals may; otherwise its last six characters must be a number inside a
// "FABRICADO" batch of that company (asked on `ds`). Anything else that is
// not a number is refused without asking the server.
bool LacreAutorizado(const QString &lacre, const QString &tcr, ClientDataSet *ds);

// A date column as the program's short date format reads it: a date-time
// value as it is, a text "dd/MM/yyyy" (with or without time); `ok` false when
// a text does not convert. Null or blank give an invalid date-time.
QDateTime DataDoCampo(const QVariant &v, bool *ok);
