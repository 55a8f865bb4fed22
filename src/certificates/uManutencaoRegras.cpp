/*
 * Value-only rules of the certificate form: labels, the identifier text, the 15-character flag,
 * the basic post checks, SQL pieces for the ECF statements, field-state rules, seal checks and the
 * eligibility table. RegrasDosCampos appends its decisions to somenteLeitura in order, and leitura
 * reads the last entry for a control, so later steps override earlier ones. LinhaQueRecusa walks
 * its table top to bottom and stops at the first refusing row, sizing revenue bounds with
 * MesesAtivos2018 and LimiteEmCentavos. The seal functions act as a field's OnValidate and
 * OnChange, and PoeLacreSemConferir suspends the validation for one write.
 */
#include "certificates/uManutencaoRegras.h"

#include "core/SqlQuote.h"
#include "core/uFunString.h"
#include "platform/dataset/ClientDataSet.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <utility>

QString RotulosTipoDeUso(int tipoDeUso) {
  switch (tipoDeUso) {
  case 1:
    return QStringLiteral("Uso Fiscal");
  case 2:
    return QStringLiteral("Teste-PAF");
  case 3:
    return QStringLiteral("Demonstração");
  default:
    return QString();
  }
}

QString TextoIdentificador(const QDateTime &inicializacao, int tipoDeUso) {
  // Index 0 is an empty suffix, and the range test keeps 0, negatives and values above 3 from
  // reading past the array; type 2 appends " - Uso TESTE-PAF".
  static const char *usos[] = {"", " - Uso FISCAL", " - Uso TESTE-PAF", " - Uso DEMONSTRACAO"};
  return QStringLiteral("Identificador desta intervenção: ") +
         inicializacao.toString(QStringLiteral("yyyyMMdd-hhmmss")) +
         QString::fromLatin1(tipoDeUso >= 1 && tipoDeUso <= 3 ? usos[tipoDeUso] : "");
}

QString TextoSemAtestado() { return QStringLiteral("<Atestado não disponível - Clique (+) para incluir>"); }

QString DefineFlag(const QString &flag, int posicao, QChar valor) {
  QString f = flag;
  // Padding comes first so positions up to 15 exist even on an empty flag; a longer flag keeps its
  // length, and a position outside 1..size changes nothing.
  if (f.size() < 15)
    f += QString(15 - f.size(), u'-');
  if (posicao >= 1 && posicao <= f.size())
    f[posicao - 1] = valor;
  return f;
}

// Type 2 gives "-----2---------".
QString FlagInicial(int tipoDeUso) { return DefineFlag(QString(15, u'-'), 6, QChar(u'0' + char16_t(tipoDeUso))); }

// A whole-item match, not a substring one.
bool ItemDaLista(const QStringList &lista, const QString &texto, bool aparar) {
  const QString t = aparar ? texto.trimmed() : texto;
  for (const QString &item : lista)
    if (item.compare(t, Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

QString ProblemasBasicos(const DadosBasicos &d) {
  QString r;
  // With an empty ECF list both ECF checks are skipped; a blank serial is reported instead of the
  // membership problem, never both.
  if (!d.listaECF.isEmpty()) {
    if (d.textoECF.trimmed().isEmpty())
      r += QStringLiteral("Nr. fabricação do ECF não informado!\n");
    else if (!ItemDaLista(d.listaECF, d.textoECF))
      r += QStringLiteral("Nr. fabricação do ECF não contido na respectiva lista \n");
  }
  if (d.inicioVazio)
    r += QStringLiteral("Inicio da intervenção\n");
  if (d.terminoVazio)
    r += QStringLiteral("Termino da intervenção\n");
  if (d.local.trimmed().isEmpty())
    r += QStringLiteral("Local da intervenção\n");
  if (!d.motivoSelecionado)
    r += QStringLiteral("Motivo da intervenção\n");
  if (!d.servicoSelecionado)
    r += QStringLiteral("Principal serviço executado\n");
  return r;
}

QString FiltroDeUso(int tipoDeUso, const QString &chave) {
  // The key is trimmed and quoted before splicing. Type 1 filters on E.CD_IE and keeps rows whose
  // CD_MD5 has neither test marker or is null. Types 2 and 3 filter on E.CD_CNPJ and require their
  // marker. Any other type yields "(1=2)", which matches no row.
  const QString k = QuotedStr(chave.trimmed());
  switch (tipoDeUso) {
  case 1:
    return QStringLiteral(" (E.CD_IE=") + k +
           QStringLiteral(" and (INSTR(E.CD_MD5,'TESTE-PAF',1)=0 and INSTR(E.CD_MD5,'DEMONSTRACAO',1)=0 OR "
                          "E.CD_MD5 IS NULL) )");
  case 2:
    return QStringLiteral(" (E.CD_CNPJ=") + k + QStringLiteral(" and INSTR(E.CD_MD5,'TESTE-PAF',1)>0 )");
  case 3:
    return QStringLiteral(" (E.CD_CNPJ=") + k + QStringLiteral(" and INSTR(E.CD_MD5,'DEMONSTRACAO',1)>0 )");
  default:
    return QStringLiteral(" (1=2)");
  }
}

QString PecaCessacao(int motivo) {
  // Built to be appended after an OR; any other motive adds nothing.
  return motivo == 4 ? QStringLiteral(" OR (E.DT_CESSACAO IS NULL AND E.DT_CANCELAMENTO IS NOT NULL) ") : QString();
}

int CodigoDoMotivo(const QString &texto) {
  bool ok = false;
  // Only the first two characters are read: "02 - ..." gives 2, and "" or "X1" give 0.
  const int n = texto.left(2).toInt(&ok);
  return ok ? n : 0;
}

int EstadoDosCampos::leitura(const QString &controle) const {
  int r = -1;
  // The loop does not stop at the first hit, so the last entry for the name wins: 1 read-only, 0
  // editable, -1 never decided.
  for (const auto &p : somenteLeitura)
    if (p.first == controle)
      r = p.second ? 1 : 0;
  return r;
}

QStringList CamposISSQN() {
  QStringList r;
  // Six kinds times before and after make 12 names, plus two rates times three make 6, giving 18.
  for (const char *n : {"CANCEL", "DESC", "ACRESC", "ISENTO", "NI", "ST"})
    r << QStringLiteral("VLR_ISSQN_%1_ANTES").arg(QLatin1String(n))
      << QStringLiteral("VLR_ISSQN_%1_APOS").arg(QLatin1String(n));
  for (int i = 1; i <= 2; ++i)
    r << QStringLiteral("ALIQ_ISSQN_ALIQUOTA%1").arg(i) << QStringLiteral("ALIQ_ISSQN_ALIQ%1_ANTES").arg(i)
      << QStringLiteral("ALIQ_ISSQN_ALIQ%1_APOS").arg(i);
  return r;
}

namespace {
// "a occurs inside b"; an empty text occurs nowhere.
bool Dentro(const QString &a, const QString &b) { return !a.isEmpty() && b.contains(a); }
} // namespace

EstadoDosCampos RegrasDosCampos(const EntradasDosCampos &e) {
  EstadoDosCampos s;
  auto &ro = s.somenteLeitura;
  // define appends rather than replaces, so one control may appear several times, and the step
  // order is the override order.
  const auto define = [&ro](const char *c, bool v) { ro.append({QString::fromLatin1(c), v}); };
  // 1.
  s.motivoIntervencao = CodigoDoMotivo(e.motivo);
  const int motivo = s.motivoIntervencao;
  // 2.
  s.parte2Visivel = e.tipoDeUso == 1;
  s.anteriorVisivel = e.tipoDeUso == 1;
  // 3.
  const bool E = e.barraHabilitada;
  // Complementary data only for motive 1 in fiscal use with the bar enabled.
  s.btDadosComplementares = motivo == 1 && e.tipoDeUso == 1 && E;
  s.btValidarAtestado = E;
  s.btPreVisualizarAtestado = s.btConfirmarDadosAtestado =
      !e.inscricao.trimmed().isEmpty() && !e.motivo.trimmed().isEmpty() && E;
  s.btFechar = E;
  // 4.
  const QString k = e.tipoMfd.trimmed();
  define("QT_CCF_ANTES", k == QStringLiteral("NÃO POSSUI"));
  define("QT_CCF_APOS", k == QStringLiteral("NÃO POSSUI"));
  // 5.
  if (!Dentro(k, QStringLiteral("NÃO POSSUI/FIXA BLINDADA"))) {
    define("NR_MFD_ANTES", false);
    define("NR_MFD_APOS", false);
  } else {
    // The copy of the before number is asked only when the after number is still empty.
    s.copiaMfdAntes = e.mfdApos.isEmpty();
    define("NR_MFD_ANTES", true);
    define("NR_MFD_APOS", true);
  }
  // 6.
  const bool sbEditavel =
      e.tipoDeUso == 1 && motivo == 3 && Dentro(e.protecaoSb.trimmed(), QStringLiteral("ETIQUETA/LACRE"));
  // The SB seals are editable only in fiscal use, for motive 3, with a protection found in
  // "ETIQUETA/LACRE".
  define("NR_LAC_INT_SB_REMOVIDA", !sbEditavel);
  define("NR_LAC_INT_SB_APLICADA", !sbEditavel);
  // 7.
  const bool resinada = Dentro(k, QStringLiteral("FIXA RESINADA"));
  // Exactly one branch of step 7 runs: test or demo usage first, then fiscal motive 4, then
  // motives whose first two characters fall in "02/03", then every other fiscal case.
  if (e.tipoDeUso == 2 || e.tipoDeUso == 3) {
    if (resinada) {
      // A resinated MFD reopens the after number, overriding step 5.
      define("NR_MFD_APOS", false);
    } else if (motivo == 4) {
      // Motive 4 on a non-resinated MFD clears the after number, cancels step 5's copy and locks
      // the field.
      s.esvaziaMfdApos = true;
      s.copiaMfdAntes = false;
      define("NR_MFD_APOS", true);
    }
    define("NR_LAC_INT_MFD_REMOVIDA", true);
    define("NR_LAC_INT_MFD_APLICADA", true);
  } else if (motivo == 4) {
    if (resinada) {
      define("NR_MFD_APOS", false);
      define("NR_LAC_INT_MFD_REMOVIDA", true);
      define("NR_LAC_INT_MFD_APLICADA", true);
    } else if (Dentro(k, QStringLiteral("REMOVÍVEL LACRADA"))) {
      define("NR_MFD_APOS", true);
      define("NR_LAC_INT_MFD_REMOVIDA", false);
      define("NR_LAC_INT_MFD_APLICADA", true);
    }
  } else if (Dentro(e.motivo.left(2), QStringLiteral("02/03"))) {
    if (k == QStringLiteral("REMOVÍVEL LACRADA")) {
      define("NR_LAC_INT_MFD_REMOVIDA", false);
      define("NR_LAC_INT_MFD_APLICADA", false);
    } else if (k == QStringLiteral("FIXA BLINDADA")) {
      define("NR_LAC_INT_MFD_REMOVIDA", true);
      define("NR_LAC_INT_MFD_APLICADA", true);
    }
  } else {
    // The seals open only when the MFD numbers differ and the protection's first 15 characters
    // occur in the combined text. "LACRE EXCLUSIVO" is exactly 15 characters, and "LACRE
    // COMPARTIL" matches as a prefix.
    const bool editavel = e.mfdAntes != e.mfdApos &&
                          Dentro(e.protecaoMfd.left(15), QStringLiteral("LACRE EXCLUSIVO/LACRE COMPARTILHADO"));
    define("NR_LAC_INT_MFD_REMOVIDA", !editavel);
    define("NR_LAC_INT_MFD_APLICADA", !editavel);
  }
  // 8.
  for (const QString &c : CamposISSQN())
    ro.append({c, e.inscricaoMunicipalVazia});
  // 10.
  s.anteriorBloqueado = e.anteriorCapturada;
  // 11.
  s.motivoLacracaoInicial = motivo == 1;
  return s;
}

qint64 NumeroDoLacre(const QString &texto) {
  bool ok = false;
  const qint64 n = texto.trimmed().toLongLong(&ok);
  // Trimmed text to a 64-bit integer; non-numbers, overflow and negatives give -1, and "00012"
  // gives 12.
  return ok && n >= 0 ? n : -1;
}

void ConfereLacreInterno(Field &f) {
  const QString texto = f.AsString().trimmed();
  if (texto.isEmpty())
    return;
  // The digit test runs first so its message wins; a blank field returned above without any check.
  if (!ContemSomenteDigitos(texto))
    throw EDatabaseError(QStringLiteral("Campo deve conter somente dígitos!"));
  if (NumeroDoLacre(texto) < 0)
    throw EDatabaseError(QStringLiteral("Informação inválida!"));
}

void CompletaLacreInterno(Field &f) {
  const QString texto = f.AsString().trimmed();
  // Blank or unreadable text is left for ConfereLacreInterno to report; nothing is padded.
  const qint64 n = texto.isEmpty() ? -1 : NumeroDoLacre(texto);
  if (n < 0)
    return;
  // "123" becomes "000000000123"; a number of more than 12 digits is written without padding.
  const QString lacre = QStringLiteral("%1").arg(n, 12, 10, QLatin1Char('0'));
  // Writes only when the text differs, so a field already in form is not touched again.
  if (f.AsString() != lacre)
    f.setAsString(lacre);
}

void PoeLacreSemConferir(Field *f, const QVariant &valor) {
  // Devolve moves the OnValidate rule out with std::exchange and puts it back in its destructor.
  // The rule returns even if setValue throws, and is off only for this one write.
  struct Devolve {
    Field *f;
    std::function<void(Field &)> regra;
    ~Devolve() { f->OnValidate = std::move(regra); }
  } devolve{f, std::exchange(f->OnValidate, nullptr)};
  f->setValue(valor);
}

int MesesAtivos2018(const QDate &inicio, const QDate &fim) {
  if (fim.year() < 2018 || inicio.year() > 2018)
    return 0;
  if (inicio.year() < 2018 && fim.year() > 2018)
    return 12;
  // Partial months count whole: a start in March 2018 and an end after 2018 give 12 − 3 + 1 = 10.
  return std::min(fim, QDate(2018, 12, 31)).month() - std::max(inicio, QDate(2018, 1, 1)).month() + 1;
}

qint64 LimiteEmCentavos(int meses, qint64 anual) {
  // months × x ÷ 12 to two decimals, half up, in integers: no float lets a
  // revenue fall on either side of its own limit.
  const qint64 centavos12 = qint64(meses) * anual * 100;
  // Ten months of 360000 give 10 × 360000 × 100 = 360,000,000; (720,000,000 + 12) / 24 =
  // 30,000,000 cents.
  return (centavos12 * 2 + 12) / 24;
}

int LinhaQueRecusa(const EntradasResolucao &e, QString *texto) {
  enum Tipo { Todos, Faixa, Cnae, Acima, Inscricao };
  static const struct {
    Tipo tipo;
    QDate desde;
    qint64 de, ate;
    const char *texto;
  } tabela[] = {
      {Todos, QDate(2021, 8, 1), 0, 0, " negada para este contribuinte nos termos do Art. 2º da Resolução 5.234/2019"},
      {Faixa, QDate(2020, 12, 1), 360000, 1000000,
       " negada para este contribuinte, nos termos da Resolução 5.313/2019, Art. 2º, Inciso VI"},
      {Faixa, QDate(2020, 2, 1), 1000000, 4500000,
       " negada para este contribuinte, nos termos da Resolução 5.313/2019, Art. 2º, Inciso V"},
      {Faixa, QDate(2019, 10, 1), 4500000, 15000000,
       " negada para este contribuinte, nos termos da Resolução 5234/2019, Art.2º, Inciso IV!"},
      {Faixa, QDate(2019, 7, 1), 15000000, 100000000,
       " negada para este contribuinte, nos termos da Resolução 5234/2019, Art.2º, Inciso III!"},
      {Cnae, QDate(2019, 4, 1), 0, 0,
       " negada para este contribuinte, nos termos da Resolução 5234/2019, Art.2º, Inciso II alínea \"a\"!"},
      {Acima, QDate(2019, 4, 1), 100000000, 0,
       " negada para este contribuinte, nos termos da Resolução 5234/2019, Art.2º, Inciso II alínea \"b\"!"},
      {Inscricao, QDate(2019, 3, 1), 0, 0,
       " negada para este contribuinte, nos termos da Resolução 5234/2019, Art.2º, Inciso I"},
  };
  const qint64 r = e.receitaCentavos;
  for (int i = 0; i < int(std::size(tabela)); ++i) {
    const auto &l = tabela[i];
    bool recusa = false;
    switch (l.tipo) {
    case Todos:
      recusa = e.servidor >= l.desde;
      break;
    case Faixa:
      // The lower bound is exclusive and the upper inclusive: at 12 months, revenue of exactly
      // 36,000,000 cents is not above L(360000), so row 2 does not refuse it.
      recusa = e.servidor >= l.desde && LimiteEmCentavos(e.meses, l.de) < r && r <= LimiteEmCentavos(e.meses, l.ate);
      break;
    case Cnae:
      recusa = e.servidor >= l.desde && e.cnae == QStringLiteral("4731-8/00");
      break;
    case Acima:
      recusa = e.servidor >= l.desde && r > LimiteEmCentavos(e.meses, l.de);
      break;
    case Inscricao:
      // This row ignores the server date, and an invalid registration date never refuses.
      recusa = e.inscricao.isValid() && e.inscricao >= l.desde;
      break;
    }
    if (!recusa)
      continue;
    // A null texto only skips the text; the row number is still returned.
    if (texto) {
      *texto = QString::fromUtf8(l.texto);
      if (l.tipo == Cnae)
        *texto += QStringLiteral("\nCNAE ") + e.cnae;
      else if (l.tipo == Inscricao)
        *texto += QStringLiteral("\nInscrito a partir de 01/03/2019 (") +
                  e.inscricao.toString(QStringLiteral("dd/MM/yyyy")) + u')';
    }
    return i + 1;
  }
  return 0;
}
