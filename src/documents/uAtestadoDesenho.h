#pragma once
// The certificate as a picture: the texts written on its blank-form image at
// image pixels, the authentication line and the observations that compare it
// with the ECF's earlier certificates. The drawing is a pure function of the
// record and a context, so that the viewer, the printer, the PDF and the tests
// all get the same page.
#include "core/uLoginState.h"
#include "platform/print/PageCanvas.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

class ClientDataSet;

// A value of the record by column name; a null QVariant for null or absent.
using Registro = std::function<QVariant(const QString &campo)>;
// The current record of a dataset.
Registro RegistroDe(const ClientDataSet *ds);
// A value as text (dates and numbers written as the program writes them),
// and as a number (null and text that is no number read 0).
QString TextoDoRegistro(const Registro &r, const QString &campo);
double NumeroDoRegistro(const Registro &r, const QString &campo);

// One text on the form: its cell's top-left corner in image pixels.
struct TextoNoFormulario {
  int left = 0, top = 0;
  QString texto;
  QString fonte;
  int pontos = 10;
  bool negrito = true;
  double angulo = 0; // degrees, counter-clockwise
  bool fundo = true; // the cell painted white first (the form's lines under a value go); a mark has none
};

// Appends texts to a drawing list in the font last chosen (the derived
// documents write their layouts with it).
struct EscritaNoFormulario {
  QList<TextoNoFormulario> &lista;
  QString fonte = QStringLiteral("Arial");
  int pontos = 12;
  void operator()(int left, int top, const QString &t) {
    TextoNoFormulario x;
    x.left = left;
    x.top = top;
    x.texto = t;
    x.fonte = fonte;
    x.pontos = pontos;
    lista << x;
  }
  void fonteDe(const char *f, int p) {
    fonte = QString::fromLatin1(f);
    pontos = p;
  }
};

struct ContextoDoAtestado {
  int ambiente = 0;             // environment of the login: 0 production, 1 training, 2 development
  QString dataset;              // the viewer's dataset: cdsPendentes, cdsIntervencoes, cdsTempo4
  TObservacoes observacoes;     // already gathered for this record
  int alturaDoVisualizador = 0; // height of the viewer window when drawn
};

extern const QString TextoSemValorLegal; // "         SEM VALOR LEGAL         "

// Texts of the certificate, in drawing order (the mark last).
QList<TextoNoFormulario> TextosDoAtestado(const Registro &r, const ContextoDoAtestado &c);
// The mark's text: Arial 20 bold, 45 degrees, at x = deslocamento,
// y = altura div divisor - 105, without a background: the values it
// crosses stay readable.
TextoNoFormulario TextoDiagonal(const QString &texto, int deslocamento, int alturaDoVisualizador, int divisor);
// Whether a document carries the mark.
bool LevaMarcaSemValorLegal(int ambiente, const QString &dataset);

// The page: the blank form filling an A4 page without margins, then the
// texts at image pixels (one pixel = page width / image width), each cell
// painted white unless the text has no background, fonts of round(pt * 96 / 72) pixels.
PageDocument PaginaDoFormulario(const QImage &formulario, const QList<TextoNoFormulario> &textos);
// The rectangle the printer gets: the page inside its top and bottom 2 %.
PageDocument PaginaParaImpressao(const PageDocument &pagina);

// "Autenticação: 32" + MD5 of the sum of counters, totals and rates.
QString LinhaDeAutenticacao(const Registro &r);
// The sum alone (exposed for its precision rules).
double SomaDeAutenticacao(const Registro &r);

// The internal seals the ECF's last certificates applied (one row per
// protection and seal pair, newest first): under exclusive seals or none,
// the first SB and the first MFD seal met walking down the rows; under a
// shared seal, the first row's pair, each standing in for the other when
// blank. `antesDe` other than 0 keeps certificates numbered below it.
struct LacresInternosAnteriores {
  bool encontrado = false;         // any row
  QString sb, mfd;                 // the previous SB and MFD seals (blank: none)
  QString atestadoSB, atestadoMFD; // the certificates that applied them
  QString protecao;                // protection of the row where the walk stopped
};
LacresInternosAnteriores LeLacresInternosAnteriores(const QString &ieEmpresa, const QString &ecf, qint64 antesDe,
                                                    ClientDataSet *ds);
// Both seals given and, read as numbers, different. Seals that are not
// numbers are not compared.
bool LacresDiferem(const QString &anterior, const QString &removido);

// The observations of a certificate. `pendente`: the record is the
// certificate in progress; `anteriorDigitado`: its previous-company box is
// editable (the previous data were typed in). Queries run on `ds` (reset
// first); `status` shows progress texts. Server errors propagate.
TObservacoes Gera_Observacoes(const Registro &C, bool pendente, bool anteriorDigitado, ClientDataSet *ds,
                              const std::function<void(const QString &)> &status);
