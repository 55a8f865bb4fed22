/*
 * Turns a certificate row into texts placed on the form image, renders them onto a page, rescales
 * pages for printing, derives the authentication line and builds the observations that compare a
 * certificate with earlier ones. Rows are read through Registro, a function from column name to
 * value; RegistroDe wraps a dataset's current row, so a Registro follows the cursor.
 * TextosDoAtestado gathers texts in form-image pixels, PaginaDoFormulario maps them onto the page
 * and PaginaParaImpressao squeezes a finished page vertically. Gera_Observacoes runs two queries
 * in turn on one caller dataset, and its messages return to TextosDoAtestado through
 * ContextoDoAtestado.
 */
#include "uAtestadoDesenho.h"

#include "core/SqlQuote.h"
#include "core/uFunString.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Formats.h"
#include "platform/remote/ServerConnection.h"

#include <QDateTime>
#include <cmath>
#include <limits>

// The authentication line of every certificate already issued was summed
// with x87 extended precision: another long double would change them.
static_assert(std::numeric_limits<long double>::digits == 64, "the authentication sum needs a 64-bit mantissa");

const QString TextoSemValorLegal = QStringLiteral("         SEM VALOR LEGAL         ");

namespace {

const QString kCourier = QStringLiteral("Courier New");
const QString kNarrow = QStringLiteral("Arial Narrow");

// Text of a column: null gives an empty string, dates and doubles go through DateTimeToStr and
// FloatToStr, anything else through QVariant::toString.
QString texto(const Registro &r, const QString &c) {
  const QVariant v = r(c);
  if (v.isNull())
    return QString();
  if (v.typeId() == QMetaType::QDateTime)
    return DateTimeToStr(v.toDateTime());
  if (v.typeId() == QMetaType::Double)
    return FloatToStr(v.toDouble());
  return v.toString();
}

double numero(const Registro &r, const QString &c) {
  const QVariant v = r(c);
  if (v.isNull())
    return 0;
  if (v.typeId() == QMetaType::QString) {
    double d = 0;
    return StrToFloat(v.toString(), &d) ? d : 0;
  }
  return v.toDouble();
}

// An integer column read as a number; anything else counts 0.
qint64 inteiro(const Registro &r, const QString &c) { return qint64(std::llround(numero(r, c))); }

// Counters use the mask 00,000,000, so small counts keep their leading zeros.
QString contador(const Registro &r, const QString &c) {
  return FormatFloat(QStringLiteral("00,000,000"), numero(r, c));
}
// Money and rates are right-aligned in 14 and 6 characters so their decimal points line up down a
// column.
QString dinheiro(const Registro &r, const QString &c) {
  return AlinhaDireita(FormatFloat(QStringLiteral("#,##0.00"), numero(r, c)), 14);
}
QString taxa(const Registro &r, const QString &c) {
  return AlinhaDireita(FormatFloat(QStringLiteral("#,##0.00"), numero(r, c)), 6);
}
QString data(const Registro &r, const QString &c) {
  if (EstaEmBranco(texto(r, c)))
    return QStringLiteral("Não informada");
  return FormatDateTime(QStringLiteral("dd/mm/yyyy"), r(c).toDateTime());
}

// Whole days of the program's dates (day 0 is 30/12/1899).
qint64 dias(const QVariant &v) {
  // A null or invalid value counts as day 0, so 01/01/1900 is day 2 and a missing date is 0.
  const QDateTime t = v.isNull() ? QDateTime() : v.toDateTime();
  const QDate d = t.isValid() ? t.date() : QDate(1899, 12, 30);
  return QDate(1899, 12, 30).daysTo(d);
}

// Appends one text at form-image coordinates with the current fonte and pontos; changing those
// fields affects only later calls.
struct Escrita {
  QList<TextoNoFormulario> &lista;
  QString fonte = kCourier;
  int pontos = 10;
  void operator()(int left, int top, const QString &t) {
    TextoNoFormulario x;
    x.left = left;
    x.top = top;
    x.texto = t;
    x.fonte = fonte;
    x.pontos = pontos;
    lista << x;
  }
};

} // namespace

QString TextoDoRegistro(const Registro &r, const QString &campo) { return texto(r, campo); }
double NumeroDoRegistro(const Registro &r, const QString &campo) { return numero(r, campo); }

// The lambda keeps the dataset pointer, not the values, so each call reads whatever row is current
// then; LeLacresInternosAnteriores builds one Registro and relies on this while it steps the
// cursor. A null dataset, an unknown column or a null field all give a null QVariant.
Registro RegistroDe(const ClientDataSet *ds) {
  return [ds](const QString &campo) -> QVariant {
    Field *f = ds ? ds->FindField(campo) : nullptr;
    if (!f || f->IsNull())
      return QVariant();
    return f->Value();
  };
}

// ambiente 1 or 2, or any row of cdsPendentes, gets the mark.
bool LevaMarcaSemValorLegal(int ambiente, const QString &dataset) {
  return ambiente == 1 || ambiente == 2 || dataset == QLatin1String("cdsPendentes");
}

// top is the viewer height divided by divisor, less 105: height 800 with divisor 2 gives 295, and
// divisor 0 gives -105. The text is drawn at 45 degrees with no white background.
TextoNoFormulario TextoDiagonal(const QString &texto, int deslocamento, int alturaDoVisualizador, int divisor) {
  TextoNoFormulario t;
  t.left = deslocamento;
  t.top = (divisor != 0 ? alturaDoVisualizador / divisor : 0) - 105;
  t.texto = texto;
  t.fonte = QStringLiteral("Arial");
  t.pontos = 20;
  t.angulo = 45;
  t.fundo = false;
  return t;
}

// Coordinates are pixels of the form image, scaled to the page later by PaginaDoFormulario. A font
// change on w holds for every text written after it until the next change.
QList<TextoNoFormulario> TextosDoAtestado(const Registro &r, const ContextoDoAtestado &c) {
  QList<TextoNoFormulario> lista;
  Escrita w{lista};
  const auto s = [&r](const char *campo) { return texto(r, QString::fromLatin1(campo)); };
  const auto L = [](const char *campo) { return QString::fromLatin1(campo); };

  w.pontos = 14;
  w(1000, 70, FormatFloat(QStringLiteral("0000000"), double(inteiro(r, L("ID_ATESTADO")))));
  w.pontos = 10;
  w(130, 148, s("NM_EMITENTE"));
  w(130, 183, FormataIEQZ(s("CD_EMITENTE_IE"), QStringLiteral("QZ")));
  w(536, 183, FormataCNPJ(s("CD_EMITENTE_CNPJ")));
  w(906, 183, FormataCodigoComDigito(s("CD_EMITENTE_TCR")));
  w(139, 218, s("DS_EMITENTE_ENDERECO"));
  w(130, 253, s("DS_EMITENTE_BAIRRO"));
  w(562, 253, s("DS_EMITENTE_CIDADE"));
  w(920, 253, FormataCEP(s("CD_EMITENTE_CEP")));
  w(1052, 253, s("SG_EMITENTE_UF"));
  w(130, 313, s("NM_EMPRESA"));
  w(130, 350, FormataIEQZ(s("CD_EMPRESA_IE"), QStringLiteral("QZ")));
  w(510, 350, s("CD_EMPRESA_IM"));
  w(826, 350, FormataCNPJ(s("CD_EMPRESA_CNPJ")));
  w(130, 383, s("DS_EMPRESA_ENDERECO"));
  w(130, 418, s("DS_EMPRESA_BAIRRO"));
  w(546, 418, s("DS_EMPRESA_MUNICIPIO"));
  w(920, 418, FormataCEP(s("CD_EMPRESA_CEP")));
  w(1054, 418, s("SG_EMPRESA_UF"));
  w(140, 480, s("CD_ECF_ATO"));
  w(280, 480, s("CD_ECF_TIPO_EQUIP"));
  w(370, 480, s("CD_ECF_MARCA"));
  w(570, 480, s("CD_ECF_MODELO"));
  w(790, 480, s("DS_ECF_VERSAO_SB").trimmed());
  w(894, 480, s("CD_ECF_NUMFAB"));

  w.pontos = 8;
  w(122, 535, s("DS_INTERV_LOCAL"));
  w(645, 535, data(r, L("DT_INTERV_INICIO")));
  w(885, 535, data(r, L("DT_INTERV_TERMINO")));
  w(120, 569, s("DS_INTERV_MOTIVO"));
  w(120, 607, s("DS_INTERV_SERVICO"));
  w(120, 643, s("NM_INTERV_EMP_ANTERIOR"));
  // A negative previous certificate is shown by its absolute value in parentheses: -123 prints as
  // ( 00000123 ).
  const qint64 anterior = inteiro(r, L("ID_INTERV_ATS_ANTERIOR"));
  const QString numAnterior = FormatFloat(QStringLiteral("00000000"), double(std::llabs(anterior)));
  w(985, 643, anterior < 0 ? QStringLiteral("( ") + numAnterior + QStringLiteral(" )") : numAnterior);

  // Writes the _ANTES and _APOS columns of one base name on the same row, at two left positions,
  // through the given formatter.
  const auto par = [&](int l1, int l2, int top, const QString &base, auto fmt) {
    w(l1, top, fmt(r, base + QStringLiteral("_ANTES")));
    w(l2, top, fmt(r, base + QStringLiteral("_APOS")));
  };
  par(318, 476, 706, L("QT_COO"), contador);
  par(818, 985, 706, L("QT_CRZ"), contador);
  par(318, 476, 725, L("QT_CRO"), contador);
  par(818, 985, 725, L("QT_CCF"), contador);
  par(318, 476, 793, L("VLR_GT"), dinheiro);
  par(828, 990, 793, L("VLR_VBD"), dinheiro);

  // ICMS
  par(318, 480, 860, L("VLR_CANCEL"), dinheiro);
  par(828, 985, 860, L("VLR_ISENTO"), dinheiro);
  par(318, 480, 880, L("VLR_DESC"), dinheiro);
  par(828, 985, 880, L("VLR_NI"), dinheiro);
  par(318, 480, 900, L("VLR_ACRESC"), dinheiro);
  par(828, 985, 900, L("VLR_ST"), dinheiro);
  // Ten ICMS rates: 1 to 5 in the left pair of columns, 6 to 10 in the right, rows 20 pixels apart
  // from 920.
  for (int n = 1; n <= 5; ++n) {
    const int top = 920 + 20 * (n - 1);
    par(318, 480, top, QStringLiteral("ALIQ_ICMS_ALIQ%1").arg(n), dinheiro);
    par(828, 985, top, QStringLiteral("ALIQ_ICMS_ALIQ%1").arg(n + 5), dinheiro);
  }
  for (int n = 1; n <= 5; ++n) {
    w(205, 919 + 20 * (n - 1), taxa(r, QStringLiteral("ALIQ_PERC_ICMS_ALIQUOTA%1").arg(n)));
    w(715, 919 + 20 * (n - 1), taxa(r, QStringLiteral("ALIQ_PERC_ICMS_ALIQUOTA%1").arg(n + 5)));
  }

  // ISSQN
  par(318, 480, 1062, L("VLR_ISSQN_CANCEL"), dinheiro);
  par(828, 985, 1062, L("VLR_ISSQN_ISENTO"), dinheiro);
  par(318, 480, 1082, L("VLR_ISSQN_DESC"), dinheiro);
  par(828, 985, 1082, L("VLR_ISSQN_NI"), dinheiro);
  par(318, 480, 1102, L("VLR_ISSQN_ACRESC"), dinheiro);
  par(828, 985, 1102, L("VLR_ISSQN_ST"), dinheiro);
  w(318, 1120, dinheiro(r, L("ALIQ_ISSQN_ALIQ1_ANTES")));
  w(480, 1120, dinheiro(r, L("ALIQ_ISSQN_ALIQ1_APOS")));
  w(828, 1122, dinheiro(r, L("ALIQ_ISSQN_ALIQ2_ANTES")));
  w(985, 1119, dinheiro(r, L("ALIQ_ISSQN_ALIQ2_APOS")));
  w(205, 1120, taxa(r, L("ALIQ_ISSQN_ALIQUOTA1")));
  w(710, 1122, taxa(r, L("ALIQ_ISSQN_ALIQUOTA2")));

  w(290, 1184, s("DS_DISP_VSB_ANTES"));
  w(450, 1184, s("DS_DISP_VSB_APOS"));
  w(790, 1183, s("NR_MFD_ANTES"));
  w(955, 1183, s("NR_MFD_APOS"));

  const QString tcr = s("CD_EMITENTE_TCR");
  const auto lacre = [&](const QString &campo) { return FormataNumeroLacre(tcr, texto(r, campo), true); };
  // On one row the first three columns take the removed external seals and the last three the
  // applied ones; the six seals of the intervention itself fill all six columns on the next row.
  const int colunas[] = {130, 300, 470, 645, 818, 975};
  for (int i = 0; i < 3; ++i) {
    w(colunas[i], 1245, lacre(QStringLiteral("NR_LAC_EXT_REMOV_ANTES%1").arg(i + 1)));
    w(colunas[i + 3], 1245, lacre(QStringLiteral("NR_LAC_EXT_APLIC_APOS%1").arg(i + 1)));
  }
  for (int i = 0; i < 6; ++i)
    w(colunas[i], 1280, lacre(QStringLiteral("NR_LAC_EXT_DURANTE%1").arg(i + 1)));
  // The removed internal seal is printed only when an applied one exists and differs from it as
  // text; the applied seal always is.
  const QString sbApl = s("NR_LAC_INT_SB_APLICADA"), sbRem = s("NR_LAC_INT_SB_REMOVIDA");
  if (!EstaEmBranco(sbApl) && sbApl != sbRem)
    w(300, 1343, lacre(L("NR_LAC_INT_SB_REMOVIDA")));
  w(470, 1343, lacre(L("NR_LAC_INT_SB_APLICADA")));
  const QString mfdApl = s("NR_LAC_INT_MFD_APLICADA"), mfdRem = s("NR_LAC_INT_MFD_REMOVIDA");
  if (!EstaEmBranco(mfdApl) && mfdApl != mfdRem)
    w(818, 1342, lacre(L("NR_LAC_INT_MFD_REMOVIDA")));
  w(975, 1342, lacre(L("NR_LAC_INT_MFD_APLICADA")));

  w(160, 1445, s("NM_TECNICO_NOME"));
  w(690, 1445, s("CD_TECNICO_IDENTIDADE"));
  w(910, 1445, FormataCPF(s("CD_TECNICO_CPF")));

  const QVariant transmissao = r(L("DT_TRANSMISSAO"));
  if (transmissao.isNull()) {
    w(290, 1468, QStringLiteral("<Não transmitido>"));
  } else {
    w(290, 1468, FormatDateTime(QStringLiteral("dd/mm/yyyy-hh:nn:ss"), transmissao.toDateTime()));
    // Days from the end of the intervention to transmission, whole dates only: ending 10/03 and
    // transmitted 15/03 gives 5, which exceeds 3 and prints the warning.
    const qint16 atraso = qint16(dias(transmissao) - dias(r(L("DT_INTERV_TERMINO"))));
    if (atraso > 3)
      w(360, 1496,
        QStringLiteral("Documento transmitido com ") + QString::number(atraso) +
            QStringLiteral(" dias da data de término da intervenção!"));
  }

  w.fonte = kNarrow;
  w.pontos = 10;
  // Non-blank observations stack 15 pixels apart from 1520, so a skipped one leaves no gap.
  int top = 1520;
  for (const QString *o : {&c.observacoes.Numero_MFD, &c.observacoes.Lacres_Externos, &c.observacoes.Lacres_Internos_SB,
                           &c.observacoes.Lacres_Internos_MFD}) {
    if (EstaEmBranco(*o))
      continue;
    w(110, top, *o);
    top += 15;
  }

  if (c.dataset == QLatin1String("cdsIntervencoes")) {
    w.pontos = 12;
    w(765, 1618, LinhaDeAutenticacao(r));
  }

  // Added last, so it is drawn over every other text.
  if (LevaMarcaSemValorLegal(c.ambiente, c.dataset))
    lista << TextoDiagonal(TextoSemValorLegal, 40, c.alturaDoVisualizador, 2);
  return lista;
}

// Stretches the form image over the whole page, then draws each text at its pixel position times
// pixel, the page width per image pixel; an image of width 0 makes pixel 0 and puts every text at
// the origin.
PageDocument PaginaDoFormulario(const QImage &formulario, const QList<TextoNoFormulario> &textos) {
  PageDocument doc;
  doc.drawImage(0, 0, doc.pageWidth(), doc.pageHeight(), formulario);
  const double pixel = formulario.width() > 0 ? doc.pageWidth() / formulario.width() : 0;
  for (const TextoNoFormulario &t : textos) {
    CanvasFont f;
    f.name = t.fonte;
    f.bold = t.negrito;
    // The em in image pixels as the form's own canvas had it, then in points of the page.
    const int em = qRound(t.pontos * 96.0 / 72.0);
    // Example: 10 points give em = round(13.33) = 13 pixels; times pixel that is in page units,
    // and 72/2.54 is points per centimetre.
    f.size = em * pixel / 2.54 * 72.0;
    doc.drawTextCell(t.left * pixel, t.top * pixel, t.texto, f, t.angulo, t.fundo ? QColor(Qt::white) : QColor());
  }
  return doc;
}

// Copies every draw step of every page onto a new page of the same size and orientation, keeping x
// almost unchanged, scaling y and font sizes to 96 percent and moving everything down by 2 percent
// of the page height. With page height 1000, a step at y 100 lands at 20 + 96 = 116.
PageDocument PaginaParaImpressao(const PageDocument &pagina) {
  PageDocument out(pagina.layout().pageSize(), pagina.layout().orientation());
  const double sx = 0.99999;
  const double sy = 0.96;
  const double dy = pagina.pageHeight() * 0.02;
  for (int i = 0; i < pagina.pageCount(); ++i) {
    if (i > 0)
      out.newPage();
    for (const DrawStep &s : pagina.page(i)) {
      switch (s.kind) {
      case DrawStep::Image:
        // Images and rectangles take x2 and y2 scaled but not shifted, as extents, while a line's
        // end point gets dy like its start.
        out.drawImage(s.x * sx, dy + s.y * sy, s.x2 * sx, s.y2 * sy, s.image);
        break;
      case DrawStep::Text: {
        CanvasFont f = s.font;
        f.size *= sy;
        // Only steps placed from the top keep their angle and fill; the others go through drawText
        // with position, text and font alone.
        if (s.fromTop)
          out.drawTextCell(s.x * sx, dy + s.y * sy, s.text, f, s.angle, s.fill);
        else
          out.drawText(s.x * sx, dy + s.y * sy, s.text, f);
        break;
      }
      case DrawStep::Line:
        out.drawLine(s.x * sx, dy + s.y * sy, s.x2 * sx, dy + s.y2 * sy, s.penWidth, s.pen);
        break;
      case DrawStep::Rect:
        out.drawRect(s.x * sx, dy + s.y * sy, s.x2 * sx, s.y2 * sy, s.penWidth, s.pen, s.fill);
        break;
      }
    }
  }
  return out;
}

// The order and grouping of the additions decide the resulting double, and so the MD5 of the
// authentication line: the 24 general fields and the 12 ISSQN fields are each summed in long
// double and rounded once, while each rate field is rounded to double right after it is added.
// Moving a field from one group to another changes the result.
double SomaDeAutenticacao(const Registro &r) {
  const auto v = [&r](const QString &c) { return numero(r, c); };
  static const char *const kGerais[] = {
      "QT_COO_ANTES",     "QT_COO_APOS",     "QT_CRO_ANTES",   "QT_CRO_APOS",   "QT_CRZ_ANTES",     "QT_CRZ_APOS",
      "QT_CCF_ANTES",     "QT_CCF_APOS",     "VLR_GT_ANTES",   "VLR_GT_APOS",   "VLR_VBD_ANTES",    "VLR_VBD_APOS",
      "VLR_CANCEL_ANTES", "VLR_CANCEL_APOS", "VLR_DESC_ANTES", "VLR_DESC_APOS", "VLR_ACRESC_ANTES", "VLR_ACRESC_APOS",
      "VLR_ISENTO_ANTES", "VLR_ISENTO_APOS", "VLR_NI_ANTES",   "VLR_NI_APOS",   "VLR_ST_ANTES",     "VLR_ST_APOS"};
  static const char *const kIssqn[] = {"VLR_ISSQN_CANCEL_ANTES", "VLR_ISSQN_CANCEL_APOS",  "VLR_ISSQN_DESC_ANTES",
                                       "VLR_ISSQN_DESC_APOS",    "VLR_ISSQN_ACRESC_ANTES", "VLR_ISSQN_ACRESC_APOS",
                                       "VLR_ISSQN_ISENTO_ANTES", "VLR_ISSQN_ISENTO_APOS",  "VLR_ISSQN_NI_ANTES",
                                       "VLR_ISSQN_NI_APOS",      "VLR_ISSQN_ST_ANTES",     "VLR_ISSQN_ST_APOS"};
  double total = 0;
  long double estendido = total;
  for (const char *c : kGerais)
    estendido += v(QString::fromLatin1(c));
  total = double(estendido);
  // For each of n rates, adds its percentage and then its _ANTES and _APOS base: 10 rates for
  // ICMS, 2 for ISSQN.
  const auto aliquotas = [&](const QString &perc, const QString &base, int n) {
    for (int i = 1; i <= n; ++i) {
      total = double(total + v(perc.arg(i)));
      total = double(total + v(base.arg(i) + QStringLiteral("_ANTES")));
      total = double(total + v(base.arg(i) + QStringLiteral("_APOS")));
    }
  };
  aliquotas(QStringLiteral("ALIQ_PERC_ICMS_ALIQUOTA%1"), QStringLiteral("ALIQ_ICMS_ALIQ%1"), 10);
  aliquotas(QStringLiteral("ALIQ_ISSQN_ALIQUOTA%1"), QStringLiteral("ALIQ_ISSQN_ALIQ%1"), 2);
  estendido = total;
  for (const char *c : kIssqn)
    estendido += v(QString::fromLatin1(c));
  total = double(estendido);
  return total;
}

QString LinhaDeAutenticacao(const Registro &r) {
  // The FloatToStr text of the sum is hashed, and the line carries the digest's length in two
  // digits before the digest itself.
  const QString digest = MD5DoTexto(FloatToStr(SomaDeAutenticacao(r)));
  return QStringLiteral("Autenticação: ") + FormatFloat(QStringLiteral("00"), double(digest.size())) + digest;
}

// --- observations ------------------------------------------------------------------

namespace {

// Contido tests a protection against this text, so LACRE EXCLUSIVO and NÃO POSSUI both match,
// while LACRE COMPARTILHADO COM O does not and is compared exactly against kCompartilhado.
const QString kExclusivoOuSem = QStringLiteral("LACRE EXCLUSIVO/NÃO POSSUI");
const QString kCompartilhado = QStringLiteral("LACRE COMPARTILHADO COM O");

// A protection text found inside another; an empty one never is.
bool Contido(const QString &protecao, const QString &em) { return !protecao.isEmpty() && em.contains(protecao); }

struct LacreAnterior {
  QString lacre;
  QString atestado;
};

// Both seals given and, read as numbers, different. Seals that are not
// numbers are not compared.
bool Difere(const LacreAnterior &anterior, const QString &removido) { return LacresDiferem(anterior.lacre, removido); }

QString MensagemSB(const LacreAnterior &s) {
  return QStringLiteral("<Lacre SB Aplicado: ") + s.lacre + QStringLiteral("> informado no atestado anterior (") +
         s.atestado + QStringLiteral("), diferente do <Lacre SB Removido> informado neste atestado!");
}

} // namespace

// A blank on either side, or text that is not an integer, never counts as different; 00123 and 123
// read as the same seal.
bool LacresDiferem(const QString &anterior, const QString &removido) {
  if (EstaEmBranco(anterior) || EstaEmBranco(removido))
    return false;
  bool ok1 = false, ok2 = false;
  const qint64 a = anterior.trimmed().toLongLong(&ok1);
  const qint64 b = removido.trimmed().toLongLong(&ok2);
  return ok1 && ok2 && a != b;
}

// Groups the taxpayer's and ECF's certificates by protection and applied internal seals, keeping
// each group's highest id, newest first. antesDe 0 sets no upper bound on the id. An empty result
// leaves encontrado false and every seal blank.
LacresInternosAnteriores LeLacresInternosAnteriores(const QString &ieEmpresa, const QString &ecf, qint64 antesDe,
                                                    ClientDataSet *ds) {
  LimpaClientDataSet(ds);
  ds->CommandText =
      QStringLiteral(" SELECT   max(ID_ATESTADO) as ID_ATESTADO,  DS_ECF_MFD_PROTECAO,  NR_LAC_INT_SB_APLICADA,  "
                     "NR_LAC_INT_MFD_APLICADA FROM VazORO.TBVOK_INTERVENCOES  WHERE CD_EMPRESA_IE=") +
      QuotedStr(ieEmpresa) + QStringLiteral("   AND CD_ECF_NUMFAB=") + QuotedStr(ecf) +
      QStringLiteral("   AND DS_ECF_MFD_PROTECAO in ('LACRE EXCLUSIVO','LACRE COMPARTILHADO COM O','NÃO POSSUI')"
                     "   AND ( LENGTH(TRIM(NR_LAC_INT_SB_APLICADA))>0 OR LENGTH(TRIM(NR_LAC_INT_MFD_APLICADA))>0 )") +
      (antesDe == 0 ? QString() : QStringLiteral(" AND ID_ATESTADO < ") + SqlNumero(antesDe)) +
      QStringLiteral("   GROUP BY DS_ECF_MFD_PROTECAO,NR_LAC_INT_SB_APLICADA,NR_LAC_INT_MFD_APLICADA"
                     "   ORDER BY ID_ATESTADO DESC");
  {
    ScopedConnection aberta(ds->RemoteServer());
    ds->Open();
  }
  LacresInternosAnteriores r;
  if (ds->IsEmpty())
    return r;
  r.encontrado = true;
  ds->First();
  const Registro R = RegistroDe(ds);
  const QString primeira = texto(R, QStringLiteral("DS_ECF_MFD_PROTECAO"));
  const auto numeroDe = [&R] { return QString::number(inteiro(R, QStringLiteral("ID_ATESTADO"))); };
  r.protecao = primeira;
  // Without a shared seal, SB and MFD are each taken from the newest row where they are non-blank,
  // each with its own certificate, and the walk stops once both are found; protecao ends as that
  // of the last row read.
  if (Contido(primeira, kExclusivoOuSem)) {
    for (; !ds->Eof(); ds->Next()) {
      r.protecao = texto(R, QStringLiteral("DS_ECF_MFD_PROTECAO"));
      if (EstaEmBranco(r.sb)) {
        r.sb = texto(R, QStringLiteral("NR_LAC_INT_SB_APLICADA"));
        r.atestadoSB = numeroDe();
      }
      if (EstaEmBranco(r.mfd)) {
        r.mfd = texto(R, QStringLiteral("NR_LAC_INT_MFD_APLICADA"));
        r.atestadoMFD = numeroDe();
      }
      if (!EstaEmBranco(r.sb) && !EstaEmBranco(r.mfd))
        break;
    }
  } else if (primeira == kCompartilhado) {
    // A shared seal serves both: a blank side is filled with the other, and both take the first
    // row's certificate. Any other protection leaves the seals blank.
    const QString sb = texto(R, QStringLiteral("NR_LAC_INT_SB_APLICADA"));
    const QString mfd = texto(R, QStringLiteral("NR_LAC_INT_MFD_APLICADA"));
    r.sb = EstaEmBranco(sb) ? mfd : sb;
    r.mfd = EstaEmBranco(mfd) ? sb : mfd;
    r.atestadoSB = r.atestadoMFD = numeroDe();
  }
  return r;
}

// Runs three checks of certificate C against earlier ones and returns a message for each mismatch.
// ds is reused for both queries, and the guard closes it and clears the status on every return;
// status may be empty.
TObservacoes Gera_Observacoes(const Registro &C, bool pendente, bool anteriorDigitado, ClientDataSet *ds,
                              const std::function<void(const QString &)> &status) {
  TObservacoes obs;
  struct Fim {
    ClientDataSet *ds;
    const std::function<void(const QString &)> &status;
    ~Fim() {
      if (ds)
        ds->Close();
      if (status)
        status(QString());
    }
  } fim{ds, status};
  const auto mostra = [&status](const QString &t) {
    if (status)
      status(t);
  };
  const auto s = [&C](const char *c) { return texto(C, QString::fromLatin1(c)); };

  const qint64 anterior = inteiro(C, QStringLiteral("ID_INTERV_ATS_ANTERIOR"));
  // A pending certificate whose previous number was typed looks the previous row up under
  // -|anterior|; otherwise the stored id is used. absN is the number shown in messages.
  const qint64 N = (pendente && anteriorDigitado) ? -std::llabs(anterior) : anterior;
  const QString absN = QString::number(std::llabs(N));

  mostra(QStringLiteral("Consistindo informações sobre lacres aplicados. Aguarde..."));
  LimpaClientDataSet(ds);
  ds->CommandText =
      QStringLiteral("SELECT  ID_ATESTADO, DT_TRANSMISSAO, CD_EMITENTE_TCR,  DS_ECF_MFD_PROTECAO,  NR_MFD_APOS, "
                     "NR_LAC_EXT_APLIC_APOS1, NR_LAC_EXT_APLIC_APOS2, NR_LAC_EXT_APLIC_APOS3  FROM "
                     "VAZORO.TBVOK_INTERVENCOES  WHERE ID_ATESTADO=") +
      SqlNumero(N) + QStringLiteral("   AND CD_ECF_NUMFAB=") + QuotedStr(s("CD_ECF_NUMFAB"));
  ds->Open();
  if (!ds->IsEmpty()) {
    const Registro P = RegistroDe(ds);
    const QString mfdP = texto(P, QStringLiteral("NR_MFD_APOS"));
    const QString mfdC = s("NR_MFD_ANTES");
    // MFD numbers are compared trimmed and only when both are present; the message depends on the
    // previous certificate's protection, and any other protection gives none.
    if (!EstaEmBranco(mfdP) && !EstaEmBranco(mfdC) && mfdP.trimmed() != mfdC.trimmed()) {
      const QString protecao = texto(P, QStringLiteral("DS_ECF_MFD_PROTECAO"));
      if (Contido(protecao, kExclusivoOuSem))
        obs.Numero_MFD = QStringLiteral("<Número MFD antes da intervenção: ") + mfdP + QStringLiteral(" -> Atestado ") +
                         absN + QStringLiteral(", diferente do informado neste atestado: MFD ") + mfdC;
      else if (protecao == kCompartilhado)
        obs.Numero_MFD = QStringLiteral("<Número MFD após a intervenção: ") + mfdP +
                         QStringLiteral("> informado no atestado anterior (") + absN +
                         QStringLiteral("), diferente do <Número MFD antes da intervenção> informado neste atestado!");
    }
    // An applied seal counts as removed when its text appears anywhere in the three removed seals
    // joined together; the first one not found sets the message and ends the loop.
    const QString removidos =
        s("NR_LAC_EXT_REMOV_ANTES1") + s("NR_LAC_EXT_REMOV_ANTES2") + s("NR_LAC_EXT_REMOV_ANTES3");
    for (int i = 1; i <= 3; ++i) {
      const QString aplicado = texto(P, QStringLiteral("NR_LAC_EXT_APLIC_APOS%1").arg(i));
      if (!EstaEmBranco(aplicado) && !removidos.contains(aplicado)) {
        obs.Lacres_Externos = QStringLiteral("<Lacres Externos aplicados após a intervenção> informados no atestado "
                                             "anterior (") +
                              QString::number(std::llabs(anterior)) +
                              QStringLiteral(") diferente dos <Lacres Externos removidos antes da intervenção> "
                                             "informados neste atestado!");
        break;
      }
    }
  }

  mostra(QStringLiteral("Identificando Lacre MFD aplicado  - Atestado anterior..."));
  // Pending certificates search every earlier seal; others only those of certificates with a lower
  // id.
  const LacresInternosAnteriores anteriores = LeLacresInternosAnteriores(
      s("CD_EMPRESA_IE"), s("CD_ECF_NUMFAB"), pendente ? 0 : inteiro(C, QStringLiteral("ID_ATESTADO")), ds);
  const LacreAnterior S{anteriores.sb, anteriores.atestadoSB}, M{anteriores.mfd, anteriores.atestadoMFD};

  const QString protecaoC = s("DS_ECF_MFD_PROTECAO");
  const QString sbRem = s("NR_LAC_INT_SB_REMOVIDA"), mfdRem = s("NR_LAC_INT_MFD_REMOVIDA");
  // Seals are checked by this certificate's protection: separately for exclusive or none; as one
  // combined message for a shared seal, which clears any SB message; otherwise only the SB seal,
  // and only when the intervention motive starts with 03.
  if (Contido(protecaoC, kExclusivoOuSem)) {
    if (Difere(S, sbRem))
      obs.Lacres_Internos_SB = MensagemSB(S);
    if (Difere(M, mfdRem))
      obs.Lacres_Internos_MFD = QStringLiteral("<Lacre MFD Aplicado: ") + M.lacre +
                                QStringLiteral("> informado no atestado anterior (") + M.atestado +
                                QStringLiteral("), diferente do <Lacre MFD Removido> informado neste atestado!");
  } else if (protecaoC.trimmed() == kCompartilhado) {
    if (Difere(M, mfdRem) || Difere(S, sbRem)) {
      obs.Lacres_Internos_MFD = QStringLiteral("<Lacre SB/MFD Aplicado: <") + M.lacre +
                                QStringLiteral("> informado no atestado anterior (") + M.atestado +
                                QStringLiteral("), diferente do <Lacre SB/MFD Removido> informado neste atestado!");
      obs.Lacres_Internos_SB.clear();
    }
  } else if (Esquerda(s("DS_INTERV_MOTIVO"), 2) == QLatin1String("03")) {
    if (Difere(S, sbRem))
      obs.Lacres_Internos_SB = MensagemSB(S);
  }
  return obs;
}
