// The report's numeric sections: negative values, the counters and
// totalizers read before and after the intervention, the rates, and the
// devices (software-basic version device, detail memory MFD).
#include "core/uFunString.h"
#include "uValidaAtestado.h"

namespace {

// Turns an ASCII field name or message key into a QString through Latin-1; every column name in
// this file goes through it.
QString C(const char *c) { return QString::fromLatin1(c); }

// Quadro09 compares this with the untrimmed DS_ECF_MFD text by exact equality, unlike the trimmed
// comparisons elsewhere.
const QString kRemovivelLacrada = QStringLiteral("REMOVÍVEL LACRADA");

// The conditions the decreasing checks share.
struct Condicoes {
  // temMFD: the trimmed DS_ECF_MFD is not "NÃO POSSUI"; mesmaMFD: the trimmed MFD serials before
  // and after are equal; semReducaoZ: QT_CRZ_ANTES is at least QT_CRZ_APOS, so the Z-reduction
  // counter did not grow.
  bool temMFD, mesmaMFD, semReducaoZ;
};

// Each Quadro calls this again instead of sharing a copy, so the flags reflect whatever the
// document holds at that moment.
Condicoes CondicoesDe(const AtestadoEmValidacao &a) {
  return {a.texto(C("DS_ECF_MFD")).trimmed() != QStringLiteral("NÃO POSSUI"),
          a.texto(C("NR_MFD_ANTES")).trimmed() == a.texto(C("NR_MFD_APOS")).trimmed(),
          a.inteiro(C("QT_CRZ_ANTES")) >= a.inteiro(C("QT_CRZ_APOS"))};
}

// One rate slot: percentage P, amounts before A and after D.
// Returns whether the slot counts as informed.
bool SlotDeAliquota(const AtestadoEmValidacao &a, const Condicoes &k, const QString &P, const QString &A,
                    const QString &D, bool issqn, RelatorioDeValidacao &r) {
  // The raw texts drive the blank and "0" tests, and the transmitted label names the field in
  // messages.
  const QString tP = a.texto(P), tA = a.texto(A), tD = a.texto(D);
  const QString rP = a.rotuloTransmitido(P);
  // Both amounts literally "0" with no percentage reports the percentage as missing and leaves the
  // slot uncounted; e.g. P "", A "0", D "0" gives the error and false.
  if (tA == QLatin1String("0") && tD == QLatin1String("0") && tP.isEmpty()) {
    r.erro(QStringLiteral("Campo ") + rP + QStringLiteral(" (") + tP + QStringLiteral(") não informado!"));
    return false;
  }
  // When the numbers sum to zero the slot is skipped without messages, which also happens when
  // they cancel out, e.g. P 0, A -5, D 5.
  const double nP = a.numero(P), nA = a.numero(A), nD = a.numero(D);
  if (nP + nA + nD == 0)
    return false;
  // A negative percentage reports only that error and skips the amount checks, yet the slot still
  // counts as informed.
  if (nP < 0) {
    r.erro(QStringLiteral("Campo ") + rP + QStringLiteral(" (") + tP + QStringLiteral(") inválido (menor que zero)"));
    return true;
  }
  // A blank percentage is reported, and the checks go on; the ISSQN wording leaves out the
  // parenthesised text, the ICMS wording keeps it.
  if (EstaEmBranco(tP))
    r.erro(issqn ? QStringLiteral("Campo ") + rP + QStringLiteral(" não informado!")
                 : QStringLiteral("Campo ") + rP + u'(' + tP + QStringLiteral("), não informado!"));
  // Before and then after are each checked on their own; a blank amount is reported as missing and
  // never also as negative.
  for (const auto &[campo, texto, valor] : {std::tuple{A, tA, nA}, std::tuple{D, tD, nD}}) {
    if (EstaEmBranco(texto))
      r.erro(QStringLiteral("Campo ") + a.rotuloTransmitido(campo) + u'(' + texto +
             QStringLiteral("), não informado!"));
    else if (valor < 0)
      r.erro(QStringLiteral("Campo ") + a.rotuloTransmitido(campo) + u'(' + texto +
             QStringLiteral("), inválido (menor que zero)!"));
  }
  // The decrease check runs only with the same MFD present and no Z reduction; e.g. A 100 and D 80
  // report that D is less than A.
  if (k.temMFD && k.mesmaMFD && k.semReducaoZ && nA > nD)
    r.erro(QStringLiteral("campo ") + a.rotulo(D) + QStringLiteral(" menor que ") + a.rotulo(A));
  // Reaching here always counts the slot as informed, whatever errors were reported above.
  return true;
}

// A case-sensitive substring test with the value as the searched text; an
// empty value occurs nowhere.
bool Ocorre(const QString &valor, const QString &em) { return !valor.isEmpty() && em.contains(valor); }

} // namespace

// Every field marked numeric with a non-null value below zero is reported with its label, except
// ID_INTERV_ATS_ANTERIOR, which is never checked here.
void NegativosDaValidacao(const AtestadoEmValidacao &a, RelatorioDeValidacao &r) {
  r.quadro(QStringLiteral("IDENTIFICAÇÃO GERAL DE CAMPOS NUMERICOS COM VALORES MENOR QUE ZERO"));
  for (const CampoDoAtestado &f : a.campos)
    if (f.numerico && f.nome != QLatin1String("ID_INTERV_ATS_ANTERIOR") && !a.le(f.nome).isNull() &&
        a.numero(f.nome) < 0)
      r.erro(QStringLiteral("Campo ") + f.rotulo + QStringLiteral(" menor que zero"));
}

void Quadro05(const AtestadoEmValidacao &a, RelatorioDeValidacao &r) {
  r.quadro(QStringLiteral("Quadro 05 - VALORES ACUMULADOS NOS CONTADORES"));
  // Each blank counter gets its own message, whether or not the ECF has an MFD.
  static const std::pair<const char *, const char *> brancos[] = {
      {"QT_COO_ANTES", "COO: Ordem de operação antes da intervenção não informado!"},
      {"QT_COO_APOS", "COO: Ordem de operação após a intervenção não informado!"},
      {"QT_CRO_ANTES", "CRO: Reinício de operação antes da intervenção não informado!"},
      {"QT_CRO_APOS", "CRO: Reinício de operação após a intervenção não informado!"},
      {"QT_CRZ_ANTES", "CRZ: Redução Z antes da intervenção não informada!"},
      {"QT_CRZ_APOS", "CRZ: Redução Z após a intervenção não informada!"}};
  for (const auto &[campo, mensagem] : brancos)
    if (a.emBranco(C(campo)))
      r.erro(QString::fromUtf8(mensagem));
  const Condicoes k = CondicoesDe(a);
  // Each entry is the before field, the after field and the message reported when the after value
  // is lower.
  static const std::tuple<const char *, const char *, const char *> decrescentes[] = {
      {"QT_COO_ANTES", "QT_COO_APOS",
       "COO: Ordem de operação após a intervenção menor que Ordem de operação antes da intervenção!"},
      {"QT_CRO_ANTES", "QT_CRO_APOS",
       "CRO: Reinício de operação após a intervenção menor que Reinício de operação antes da intervenção!"},
      {"QT_CRZ_ANTES", "QT_CRZ_APOS",
       "CRZ: Contador de Redução Z após a intervenção menor que Contador de Redução Z antes da intervenção!"},
      {"QT_CCF_ANTES", "QT_CCF_APOS",
       "CCF: Contador de Cupom Fiscal após a intervenção menor que Cupom Fiscal antes da intervenção!"}};
  // Counters are only compared when the MFD is present and kept. x + y > 0 lets a pair of zeros
  // pass; e.g. COO 500 before and 20 after reports the decrease.
  if (k.temMFD && k.mesmaMFD)
    for (const auto &[antes, apos, mensagem] : decrescentes) {
      const qint64 x = a.inteiro(C(antes)), y = a.inteiro(C(apos));
      if (x + y > 0 && y < x)
        r.erro(QString::fromUtf8(mensagem));
    }
  // With an MFD both CCF counters must be filled. Without one, and only when a grava callback
  // exists, both are written as null so later reads see them empty.
  if (k.temMFD) {
    if (a.emBranco(C("QT_CCF_ANTES")))
      r.erro(QStringLiteral("CCF: Contador de Cupom Fiscal antes da intervenção não informado!"));
    if (a.emBranco(C("QT_CCF_APOS")))
      r.erro(QStringLiteral("CCF: Contador de Cupom Fiscal após a intervenção não informado!"));
  } else if (a.grava) {
    // An ECF without MFD counts no fiscal receipts.
    a.grava(C("QT_CCF_ANTES"), QVariant());
    a.grava(C("QT_CCF_APOS"), QVariant());
  }
}

void Quadro06(const AtestadoEmValidacao &a, RelatorioDeValidacao &r) {
  r.quadro(QStringLiteral("Quadro 06 - VALORES ACUMULADOS NOS TOTALIZADORES GERAIS"));
  static const std::pair<const char *, const char *> brancos[] = {
      {"VLR_GT_ANTES", "<Totalizador Geral - GT> antes da intervenção não informado!"},
      {"VLR_GT_APOS", "<Totalizador Geral - GT> após a intervenção não informado!"},
      {"VLR_VBD_ANTES", "<Totalizador Venda Bruta Diária> antes da intervenção não informado!"},
      {"VLR_VBD_APOS", "<Totalizador Venda Bruta Diária> após a intervenção não informado!"}};
  // As in Quadro05, blank totalizers are reported before any condition is looked at.
  for (const auto &[campo, mensagem] : brancos)
    if (a.emBranco(C(campo)))
      r.erro(QString::fromUtf8(mensagem));
  const Condicoes k = CondicoesDe(a);
  // With no MFD, or a different MFD after the intervention, only the blank checks above apply.
  if (!k.temMFD || !k.mesmaMFD)
    return;
  const double gt0 = a.numero(C("VLR_GT_ANTES")), gt1 = a.numero(C("VLR_GT_APOS"));
  // The GT comparison needs both values filled and a positive sum; e.g. 1000 before and 900 after
  // reports the decrease.
  if (!a.emBranco(C("VLR_GT_ANTES")) && !a.emBranco(C("VLR_GT_APOS")) && gt0 + gt1 > 0 && gt0 > gt1)
    r.erro(QStringLiteral("<Totalizador Geral - GT> após a intervenção menor que <Totalizador Geral - GT> antes da "
                          "intervenção!"));
  const double v0 = a.numero(C("VLR_VBD_ANTES")), v1 = a.numero(C("VLR_VBD_APOS"));
  // Daily gross sales are compared under the same guards as GT and, in addition, only when no Z
  // reduction was counted.
  if (!a.emBranco(C("VLR_VBD_ANTES")) && !a.emBranco(C("VLR_VBD_APOS")) && k.semReducaoZ && v0 + v1 > 0 && v0 > v1)
    r.erro(QStringLiteral("<Totalizador Venda Bruta Diária> após a intervenção> menor que <Totalizador Venda Bruta "
                          "Diária> antes da intervenção!"));
}

void Quadro07(const AtestadoEmValidacao &a, RelatorioDeValidacao &r) {
  r.quadro(QStringLiteral("Quadro 07 - VALORES ACUMULADOS NOS TOTALIZADORES DE ICMS"));
  // Each group holds the field suffix, the display name, the ending that makes "informado" or
  // "informada", and the decrease message.
  static const std::tuple<const char *, const char *, const char *, const char *> grupos[] = {
      {"CANCEL", "Cancelamento", "o", "Cancelamento após a intervenção menor que Cancelamento antes da intervenção!"},
      {"DESC", "Desconto", "o", "Desconto após a intervenção menor que Desconto antes da intervenção!"},
      {"ACRESC", "Acréscimo", "o", "Acréscimo após a intervenção menor que Acréscimo antes da intervenção!"},
      {"ISENTO", "Isento", "o", "<Isento após a intervenção> menor que <Isento antes da intervenção>!"},
      {"NI", "Não incidência", "a",
       "<Não incidência> após a intervenção menor que <Não incidência> antes da intervenção!"},
      {"ST", "Substituição tributária", "a",
       "Substituição Tributária após a intervenção menor que Substituição Tributária antes da intervenção!"}};
  // Builds the field name from suffix and moment; e.g. a blank VLR_NI_APOS reports "Não incidência
  // após a intervenção não informada!".
  for (const auto &[sufixo, nome, genero, _] : grupos)
    for (const char *momento : {"ANTES", "APOS"})
      if (a.emBranco(QStringLiteral("VLR_%1_%2").arg(QLatin1String(sufixo), QLatin1String(momento))))
        r.erro(QString::fromUtf8(nome) +
               (qstrcmp(momento, "ANTES") == 0 ? QStringLiteral(" antes da") : QStringLiteral(" após a")) +
               QStringLiteral(" intervenção não informad") + QLatin1String(genero) + u'!');
  const Condicoes k = CondicoesDe(a);
  // Here the amounts are compared directly, with no check that their sum is positive.
  if (k.temMFD && k.mesmaMFD && k.semReducaoZ)
    for (const auto &[sufixo, _n, _g, mensagem] : grupos)
      if (a.numero(QStringLiteral("VLR_%1_ANTES").arg(QLatin1String(sufixo))) >
          a.numero(QStringLiteral("VLR_%1_APOS").arg(QLatin1String(sufixo))))
        r.erro(QString::fromUtf8(mensagem));
  // Ten ICMS rate slots; if none counts as informed, a warning is issued rather than an error.
  bool informada = false;
  for (int n = 1; n <= 10; ++n)
    informada |= SlotDeAliquota(a, k, QStringLiteral("ALIQ_PERC_ICMS_ALIQUOTA%1").arg(n),
                                QStringLiteral("ALIQ_ICMS_ALIQ%1_ANTES").arg(n),
                                QStringLiteral("ALIQ_ICMS_ALIQ%1_APOS").arg(n), false, r);
  if (!informada)
    r.aviso(QStringLiteral("Nenhuma alíquota de ICMS informada!"));
}

void Quadro08(const AtestadoEmValidacao &a, RelatorioDeValidacao &r) {
  r.quadro(QStringLiteral("Quadro 08 - VALORES ACUMULADOS NOS TOTALIZADORES DE ISSQN"));
  static const std::pair<const char *, const char *> grupos[] = {
      {"CANCEL", "Cancelamento após a intervenção menor que Cancelamento antes da intervenção!"},
      {"DESC", "Desconto após a intervenção menor que Desconto antes da intervenção!"},
      {"ACRESC", "Acréscimo após a intervenção menor que Acréscimo antes da intervenção!"},
      {"ISENTO", "Isento após a intervenção menor que Isento antes da intervenção!"},
      {"NI", "Não Incidência após a intervenção menor que Não Incidência antes da intervenção!"},
      {"ST", "Substituição Tributária após a intervenção menor que Substituição Tributária antes da intervenção!"}};
  const Condicoes k = CondicoesDe(a);
  // ISSQN groups have no blank checks; a decrease is reported only under all three conditions and
  // when the sum is positive.
  if (k.temMFD && k.mesmaMFD && k.semReducaoZ)
    for (const auto &[sufixo, mensagem] : grupos) {
      const double x = a.numero(QStringLiteral("VLR_ISSQN_%1_ANTES").arg(QLatin1String(sufixo)));
      const double y = a.numero(QStringLiteral("VLR_ISSQN_%1_APOS").arg(QLatin1String(sufixo)));
      if (x + y > 0 && x > y)
        r.erro(QString::fromUtf8(mensagem));
    }
  // Two ISSQN slots with the ISSQN wording; their results are discarded, so no warning comes from
  // an empty set.
  for (int n = 1; n <= 2; ++n)
    SlotDeAliquota(a, k, QStringLiteral("ALIQ_ISSQN_ALIQUOTA%1").arg(n),
                   QStringLiteral("ALIQ_ISSQN_ALIQ%1_ANTES").arg(n), QStringLiteral("ALIQ_ISSQN_ALIQ%1_APOS").arg(n),
                   true, r);
}

void Quadro09(const AtestadoEmValidacao &a, const ContextoDaValidacao &c, RelatorioDeValidacao &r) {
  r.quadro(QStringLiteral("Quadro 09 - DISPOSITIVOS"));
  // t reads the document; doFormulario and somenteLeitura query the form through the context
  // callbacks, giving an empty string or false when a callback is missing.
  const auto t = [&a](const char *campo) { return a.texto(C(campo)); };
  const auto doFormulario = [&c](const char *nome) { return c.Texto ? c.Texto(C(nome)) : QString(); };
  const auto somenteLeitura = [&c](const char *nome) { return c.SomenteLeitura && c.SomenteLeitura(C(nome)); };
  // fiscal is just TipoDeUso equal to 1, and it gates several of the checks below.
  const bool fiscal = c.TipoDeUso == 1;
  // Only the first two characters of the reason are compared; e.g. "03 - ..." gives "03".
  const QString motivo = t("DS_INTERV_MOTIVO").left(2);
  const bool mesmaMFD = CondicoesDe(a).mesmaMFD;

  // A changed removable sealed MFD under fiscal use needs an authorisation found from the form's
  // DbComboNumFab value, except for reason "01" or MotivoIntervencao 4.
  if (fiscal && motivo != QLatin1String("01") && t("DS_ECF_MFD") == kRemovivelLacrada && c.MotivoIntervencao != 4 &&
      !mesmaMFD) {
    const int pedido =
        c.Parametros_Autorizacao_Subst_MFD ? c.Parametros_Autorizacao_Subst_MFD(doFormulario("DbComboNumFab")) : 0;
    // A non-zero authorisation is stored in ID_SUBST_MFD; a zero result or a missing callback
    // reports it as not found.
    if (pedido != 0) {
      if (a.grava)
        a.grava(C("ID_SUBST_MFD"), pedido);
    } else {
      r.erro(QStringLiteral("Autorização para substituição de MFD não encontrada!"));
    }
  }
  // Compares the form's value with the document's software version, while the message shows the
  // document's DS_DISP_VSB_ANTES.
  if (motivo == QLatin1String("03") && doFormulario("DS_DISP_VSB_ANTES").trimmed() != t("DS_ECF_VERSAO_SB").trimmed())
    r.erro(QStringLiteral("Versão Soft Básico antes da intervenção (") + t("DS_DISP_VSB_ANTES") +
           QStringLiteral("), diferente do informado na identificação do equipamento - Parte 1 (") +
           t("DS_ECF_VERSAO_SB") + QStringLiteral(")!"));
  // Evaluated once and reused by both the reason "03" check and the resin or removable branch.
  const bool sbAposEditavelEVazio = !somenteLeitura("dbComboSBapos") && EstaEmBranco(doFormulario("dbComboSBapos"));
  if (motivo == QLatin1String("03") && fiscal && sbAposEditavelEVazio)
    r.erro(QStringLiteral("Versão Soft Básico após da intervenção (") + t("DS_DISP_VSB_APOS") +
           QStringLiteral("), não informado!"));

  const QString mfd = t("DS_ECF_MFD").trimmed();
  // Seal and version checks run only while the form leaves DS_DISP_VSB_ANTES editable.
  if (!somenteLeitura("DS_DISP_VSB_ANTES")) {
    const QString resinadaOuRemovivel = QStringLiteral("FIXA RESINADA/REMOVÍVEL LACRADA");
    // Ocorre(form value, "ETIQUETA") holds when the trimmed form text is a non-empty piece of
    // "ETIQUETA"; an mfd such as "REMOVÍVEL LACRADA", being part of the combined string, goes to
    // the second branch.
    if (!Ocorre(mfd, resinadaOuRemovivel) && Ocorre(doFormulario("DS_ECF_MFD").trimmed(), QStringLiteral("ETIQUETA"))) {
      // MotivoIntervencao 1 exempts only the removed seal; the applied seal is always required in
      // this branch.
      if (c.MotivoIntervencao != 1 && a.emBranco(C("NR_LAC_INT_SB_REMOVIDA")))
        r.erro(QStringLiteral("Lacre Versão Soft Básico antes da intervenção (") + t("DS_DISP_VSB_ANTES") +
               QStringLiteral("), não informado!"));
      if (a.emBranco(C("NR_LAC_INT_SB_APLICADA")))
        r.erro(QStringLiteral("Versão Soft Básico após a intervenção (") + t("DS_DISP_VSB_APOS") +
               QStringLiteral("), não informada!"));
    } else if (Ocorre(mfd, resinadaOuRemovivel)) {
      if (c.MotivoIntervencao != 1 && a.emBranco(C("DS_DISP_VSB_ANTES")))
        r.erro(QStringLiteral("Versão Soft Básico removido antes da intervenção (") + t("DS_DISP_VSB_ANTES") +
               QStringLiteral("), não informada!"));
      if (sbAposEditavelEVazio)
        r.erro(QStringLiteral("Versão Soft Básico aplicado após a intervenção (") + t("DS_DISP_VSB_APOS") +
               QStringLiteral("), não informada!"));
    }
  }

  // "FIXA RESINADA" is part of both this string and the one above, so it counts as fixed and also
  // passes the resin or removable test.
  const bool fixa = Ocorre(mfd, QStringLiteral("FIXA RESINADA/FIXA BLINDADA"));
  if (fixa && !mesmaMFD)
    r.erro(QStringLiteral("MFD fixa não pode ser substituída!"));
  // When the before serial is read-only, a fixed MFD copies it into the after serial; any other
  // MFD has it cleared.
  if (somenteLeitura("NR_MFD_ANTES")) {
    // A fixed MFD keeps its serial; another is not asked for here.
    if (a.grava) {
      if (fixa)
        a.grava(C("NR_MFD_APOS"), a.le(C("NR_MFD_ANTES")));
      else
        a.grava(C("NR_MFD_ANTES"), QVariant());
    }
  } else if (a.emBranco(C("NR_MFD_ANTES"))) {
    r.erro(a.rotulo(C("NR_MFD_ANTES")) + QStringLiteral(" não informado!"));
  }
  // This runs after the copy above, so with fiscal use and a read-only after serial, the copied
  // value is cleared again.
  if (somenteLeitura("NR_MFD_APOS")) {
    if (fiscal && a.grava)
      a.grava(C("NR_MFD_APOS"), QVariant());
  } else if (a.emBranco(C("NR_MFD_APOS"))) {
    r.erro(a.rotulo(C("NR_MFD_APOS")) + QStringLiteral(" não informado!"));
  } else if (motivo == QLatin1String("04") && t("DS_ECF_MFD") == kRemovivelLacrada && fiscal) {
    if (t("NR_MFD_APOS").trimmed() != QLatin1String("0"))
      r.erro(a.rotulo(C("NR_MFD_APOS")) +
             QStringLiteral(" intervenção, deverá ser 0 (zero) para motivo=04 (cessação de uso)!"));
    if (t("NR_LAC_INT_MFD_APLICADA").trimmed() != QLatin1String("0"))
      r.erro(a.rotulo(C("NR_LAC_INT_MFD_APLICADA")) +
             QStringLiteral(" deverá ser 0 (zero)para motivo=04 (cessação de uso)!"));
  }
}
