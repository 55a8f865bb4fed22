// The report's seal sections: external seals (frame 10), internal seals
// (frame 11), and the comparisons with the company's other certificates and
// with the ECF's previous ones.
#include "core/SqlQuote.h"
#include "core/uFunString.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/remote/ServerConnection.h"
#include "uValidaAtestado.h"

#include <QApplication>

namespace {

QString C(const char *c) { return QString::fromLatin1(c); }
// Builds a numbered slot's field name, e.g. Slot("NR_LAC_EXT_DURANTE", 4) gives
// "NR_LAC_EXT_DURANTE4"; the loops below walk slots 1 to 3 or 1 to 6 this way.
QString Slot(const char *prefixo, int k) { return QString::fromLatin1(prefixo) + QString::number(k); }

// The MFD protection text by which SB and MFD share one seal. Quadro11 compares the field trimmed
// against it, while LacresInternosDosAnteriores compares the previous certificate's value exactly.
const QString kCompartilhado = QStringLiteral("LACRE COMPARTILHADO COM O");

// A seal read as a number: digits only, after trimming.
bool LacreNumerico(const QString &v, double *n) {
  // The value is trimmed first, so " 0012 " reads 12. Blank text, or any character that is not an
  // ASCII digit, returns false and leaves *n untouched. The unicode() > 127 test turns away digits
  // of other scripts that isDigit accepts.
  const QString t = v.trimmed();
  if (t.isEmpty())
    return false;
  for (QChar ch : t)
    if (!ch.isDigit() || ch.unicode() > 127)
      return false;
  *n = t.toDouble();
  return true;
}

// The checks of a filled applied seal: digits, the company's TCR first, 6 or 12 long.
void ConfereLacreAplicado(const QString &rotulo, const QString &v, const QString &tcr, RelatorioDeValidacao &r) {
  // The three checks run in order and only the first one that fails is reported. With TCR
  // "123456", the seal "123456000789" passes all three, and "999999000789" gets only the TCR line.
  if (!ContemSomenteDigitos(v)) {
    r.erro(QStringLiteral("Campo ") + rotulo + u'(' + v + QStringLiteral(") deve conter somente dígitos"));
  } else if (v.left(6) != tcr) {
    r.erro(QStringLiteral("Campo ") + rotulo + u'(' + v +
           QStringLiteral(") TCR não corresponde ao TCR desta interventora"));
  } else if (v.size() != 6 && v.size() != 12) {
    r.erro(QStringLiteral("Campo ") + rotulo + u'(' + v +
           QStringLiteral(") deve conter até 6 dígitos (Lacre) ou 12 TCR+Lacre no formato 00000-0/000000"));
  }
}

// The comparison ignores case, so duplicates and matches are found whatever the letter case.
bool NaLista(const QStringList &lista, const QString &v) { return lista.contains(v, Qt::CaseInsensitive); }

} // namespace

bool LacreAutorizado(const QString &lacre, const QString &tcr, ClientDataSet *ds) {
  // A blank seal counts as authorized without asking the server.
  if (EstaEmBranco(lacre))
    return true;
  // The seal's number within its batch: its last six characters, which
  // reach the statement only as a number.
  const QString sequencia = lacre.right(6).trimmed();
  // Example: "123456000789" gives "000789". It is checked character by character, so only ASCII
  // digits reach toLongLong. The statement then receives 789 as an unquoted number.
  if (sequencia.isEmpty() || sequencia.size() > 6)
    return false;
  for (QChar ch : sequencia)
    if (ch < u'0' || ch > u'9')
      return false;
  LimpaClientDataSet(ds);
  ds->CommandText = QStringLiteral("SELECT * FROM VAZORO.TBLAC_EXT_INTERVENTORA  WHERE ") +
                    QString::number(sequencia.toLongLong()) +
                    QStringLiteral(" BETWEEN  NM_LACRE_INICIAL AND NM_LACRE_FINAL  AND CD_TCR_INTERVENTORA=") +
                    QuotedStr(tcr) + QStringLiteral(" AND DS_SITUACAO=") + QuotedStr(QStringLiteral("FABRICADO"));
  {
    // The connection is held only while Open runs. IsEmpty and Close work on the rows already
    // fetched.
    ScopedConnection aberta(ds->RemoteServer());
    ds->Open();
  }
  // True when at least one "FABRICADO" batch of this TCR has bounds that cover the number. The
  // dataset is closed before returning, so the next caller finds it closed.
  const bool achou = !ds->IsEmpty();
  ds->Close();
  return achou;
}

int LacresExternosDoAto(const ContextoDaValidacao &c, ClientDataSet *atos) {
  // A context without Texto looks up an empty act, and one without fQtdeLacresExterno starts from
  // 0. The act table overrides that count only when it is active and the act is found, ignoring
  // case. When the table is closed or null, the form's count stands.
  const QString ato = c.Texto ? c.Texto(C("CD_ECF_ATO")) : QString();
  int n = c.fQtdeLacresExterno ? c.fQtdeLacresExterno(ato) : 0;
  if (atos && atos->Active() && atos->Locate(C("CD_ATO_HOMOLOGATORIO"), {ato}, int(LocateOption::CaseInsensitive)))
    n = int(atos->FieldByName(C("QT_LACRES_EXT"))->AsInteger());
  return n;
}

void Quadro10(const AtestadoEmValidacao &a, const ContextoDaValidacao &c, int n,
              const std::function<bool(const QString &)> &autorizado, RelatorioDeValidacao &r) {
  r.quadro(QStringLiteral("Quadro 10 - LACRES EXTERNOS"));
  // Use type 1 alone turns on the removed-before checks and the during-intervention rules. The
  // duplicate check and the applied-after checks run for every use type.
  const bool fiscal = c.TipoDeUso == 1;
  const QString tcr = a.texto(C("CD_EMITENTE_TCR"));
  const auto rotulo = [&a](const QString &campo) { return a.rotulo(campo); };

  r.titulo(QStringLiteral("--- Lacres Removidos antes da intervenção"));
  if (fiscal)
    for (int k = 1; k <= 3; ++k) {
      const QString campo = Slot("NR_LAC_EXT_REMOV_ANTES", k), v = a.texto(campo);
      // Slots beyond the act's count n must stay blank, and slots up to n are required. With n =
      // 2, a filled slot 3 gives "não exigido" and a blank slot 2 gives "não informado". With n =
      // 0, every slot must be blank.
      if (k > n) {
        if (!EstaEmBranco(v))
          r.erro(QStringLiteral("Campo ") + rotulo(campo) + QStringLiteral(" não exigido!"));
      } else if (EstaEmBranco(v)) {
        r.erro(QStringLiteral("Campo ") + rotulo(campo) + QStringLiteral(" não informado!"));
      } else if (!ContemSomenteDigitos(v)) {
        r.erro(QStringLiteral("Campo ") + rotulo(campo) + u'(' + v + QStringLiteral(") deve conter somente dígitos"));
      } else if (v.size() < 12) {
        r.erro(QStringLiteral("Campo ") + rotulo(campo) + u'(' + v +
               QStringLiteral(") deve conter 12 dígitos: TCR+Lacre (000000000000) - sem caracteres de \"máscara\""));
      }
    }

  r.titulo(QStringLiteral("--- Lançamento de lacres em duplicidade"));
  // Every slot's value is appended in visiting order, blanks included, but blanks are never
  // tested. So the first occurrence of a seal passes and only its later repeats are reported.
  QStringList vistos;
  const auto confere = [&](const QString &campo, bool aplicado, const char *formato) {
    const QString v = a.texto(campo);
    if (!EstaEmBranco(v)) {
      if (NaLista(vistos, v))
        r.erro(rotulo(campo) + QStringLiteral(" informado em duplicidade!"));
      else if (aplicado && autorizado && !autorizado(v))
        r.erro(QString::fromUtf8(formato).arg(rotulo(campo), v.right(6)));
    }
    vistos << v;
  };
  // The visiting order is removed k, applied k, during k for k = 1 to 3, then during 4 to 6.
  // Example: a seal typed in APLIC_APOS1 and again in REMOV_ANTES2 is reported on REMOV_ANTES2.
  for (int k = 1; k <= 6; ++k) {
    if (k <= 3) {
      confere(Slot("NR_LAC_EXT_REMOV_ANTES", k), false, nullptr);
      confere(Slot("NR_LAC_EXT_APLIC_APOS", k), true,
              "Lacre: <%1: %2 > não contido no intervalo de lacres autorizados!");
    }
    confere(Slot("NR_LAC_EXT_DURANTE", k), true, "Lacre <%1: %2> não contido no intervalo de lacres autorizados!");
  }

  r.titulo(QStringLiteral("--- Lacres Aplicados após a intervenção"));
  // Same n rule as the removed slots, plus ConfereLacreAplicado on each filled slot up to n. It
  // runs whatever the use type.
  for (int k = 1; k <= 3; ++k) {
    const QString campo = Slot("NR_LAC_EXT_APLIC_APOS", k), v = a.texto(campo);
    if (k > n) {
      if (!EstaEmBranco(v))
        r.erro(QStringLiteral("Campo ") + rotulo(campo) + QStringLiteral(" não exigido!"));
    } else if (EstaEmBranco(v)) {
      r.erro(QStringLiteral("Campo ") + rotulo(campo) + QStringLiteral(" não informado!"));
    } else {
      ConfereLacreAplicado(rotulo(campo), v, tcr, r);
    }
  }

  r.titulo(QStringLiteral("--- Lacres Aplicados durante a intervenção"));
  if (fiscal) {
    // Seals applied during the intervention are required only when the place combo's first
    // character is "1" and the start and end fall on different calendar days. A null or unreadable
    // date gives an invalid date-time, which never counts as a different day.
    const QString local = c.Texto ? c.Texto(C("DbComboLocal")).left(1) : QString();
    bool ok1 = true, ok2 = true;
    const QDateTime inicio = DataDoCampo(a.le(C("DT_INTERV_INICIO")), &ok1);
    const QDateTime termino = DataDoCampo(a.le(C("DT_INTERV_TERMINO")), &ok2);
    const bool diasDiferentes = inicio.isValid() && termino.isValid() && inicio.date() != termino.date();
    const bool exigidos = local == QLatin1String("1") && diasDiferentes;
    int preenchidos = 0;
    for (int k = 1; k <= 6; ++k) {
      const QString campo = Slot("NR_LAC_EXT_DURANTE", k), v = a.texto(campo);
      if (exigidos) {
        // When required, slots beyond n are skipped entirely, and only a blank slot 1 is reported.
        // Every filled slot up to n gets the applied-seal checks.
        if (k > n)
          continue;
        if (EstaEmBranco(v)) {
          if (k == 1)
            r.erro(QStringLiteral("Campo ") + rotulo(campo) + QStringLiteral(" não informado!"));
        } else {
          ++preenchidos;
          ConfereLacreAplicado(rotulo(campo), v, tcr, r);
        }
      } else if (!ContemSomenteDigitos(v)) {
        r.erro(QStringLiteral("Campo ") + rotulo(campo) + QStringLiteral(" deve conter somente dígitos!"));
      }
    }
    // This line comes on top of slot 1's own line, so a blank first slot with n > 0 yields two
    // errors.
    if (exigidos && n > 0 && preenchidos == 0)
      r.erro(QStringLiteral("exigido o preenchimento de no mínimo o primeiro campo!"));
  }

  // After a full-width dash rule, every NR_LAC_EXT field of the record, in the record's order,
  // gets a digits test on its SomenteNumeros form. The line uses the label carried in the field
  // list.
  r.titulo(QString(kLarguraDoRelatorio, u'-'));
  for (const CampoDoAtestado &f : a.campos)
    if (f.nome.startsWith(QLatin1String("NR_LAC_EXT"))) {
      const QString v = a.texto(f.nome);
      if (!EstaEmBranco(v) && !ContemSomenteDigitos(SomenteNumeros(v)))
        r.erro(QStringLiteral("Campo ") + f.rotulo + u'(' + v + QStringLiteral(") deve conter somente dígitos!"));
    }
}

void Quadro11(const AtestadoEmValidacao &a, const ContextoDaValidacao &c, RelatorioDeValidacao &r) {
  r.quadro(QStringLiteral("Quadro 11 - LACRES INTERNOS"));
  // The banner is always written, but the internal-seal rules run only for use type 1.
  if (c.TipoDeUso != 1)
    return;
  const auto t = [&a](const char *campo) { return a.texto(C(campo)); };
  const auto edit = [&c](const char *nome) { return c.Texto ? c.Texto(C(nome)) : QString(); };
  const auto somenteLeitura = [&c](const char *nome) { return c.SomenteLeitura && c.SomenteLeitura(C(nome)); };
  // The first two characters of the motive are taken from the form's combo when the context gives
  // texts, otherwise from the record. The messages treat "01" as initial sealing.
  const QString motivo = (c.Texto ? c.Texto(C("DbComboMotivo")) : t("DS_INTERV_MOTIVO")).left(2);

  // A seal that is not a number gets rule 1's line and no numeric rule.
  for (const CampoDoAtestado &f : a.campos)
    if (f.nome.startsWith(QLatin1String("NR_LAC_INT"))) {
      const QString v = a.texto(f.nome);
      double n = 0;
      // A filled internal seal fails if either digits test rejects it. Later numeric rules then
      // see it as not a number and skip it.
      if (!EstaEmBranco(v) && (!ContemSomenteDigitos(SomenteNumeros(v)) || !LacreNumerico(v, &n)))
        r.erro(QStringLiteral("Campo ") + f.rotulo + u'(' + v + QStringLiteral(") deve conter somente dígitos!"));
    }
  // Returns false for blank or non-numeric text, leaving the caller's 0 in place.
  const auto numero = [&t](const char *campo, double *n) { return LacreNumerico(t(campo), n); };

  // With shared protection, both the removed pair and the applied pair of SB and MFD must match.
  // This applies only while the form lets both applied fields be edited.
  if (t("DS_ECF_MFD_PROTECAO").trimmed() == kCompartilhado && !somenteLeitura("NR_LAC_INT_SB_APLICADA") &&
      !somenteLeitura("NR_LAC_INT_MFD_APLICADA")) {
    if (t("NR_LAC_INT_SB_REMOVIDA").trimmed() != t("NR_LAC_INT_MFD_REMOVIDA"))
      r.erro(QStringLiteral("Lacre SB/MFD: o campo <Nr.Lacre Interno SB removido> deve ser igual ao campo <Nr.Lacre "
                            "Interno SB/MFD removido>!"));
    if (t("NR_LAC_INT_SB_APLICADA").trimmed() != t("NR_LAC_INT_MFD_APLICADA"))
      r.erro(QStringLiteral("Lacre SB/MFD: o campo <Nr.Lacre Interno SB aplicado> deve ser igual ao campo <Nr.Lacre "
                            "Interno SB/MFD aplicado>!"));
  }

  double sbRem = 0, sbApl = 0;
  const bool sbRemNumero = numero("NR_LAC_INT_SB_REMOVIDA", &sbRem);
  const bool sbAplNumero = numero("NR_LAC_INT_SB_APLICADA", &sbApl);
  // Blankness is judged on the form's edit text, but the value compared with zero comes from the
  // record. For motive "01" the field must be blank, and for any other motive it is required and
  // must be above zero.
  if (!somenteLeitura("NR_LAC_INT_SB_REMOVIDA")) {
    if (motivo != QLatin1String("01")) {
      if (EstaEmBranco(edit("NR_LAC_INT_SB_REMOVIDA")))
        r.erro(QStringLiteral("Campo Nr.Lacre Interno SB removido não informado!"));
      else if (sbRemNumero && sbRem <= 0)
        r.erro(QStringLiteral("Campo Nr.Lacre Interno SB removido menor ou igual a zero!"));
    } else if (!a.emBranco(C("NR_LAC_INT_SB_REMOVIDA"))) {
      r.erro(QStringLiteral("Campo Nr.Lacre Interno SB removido não exigido para lacração inicial!"));
    }
  }
  // When SB applied is read-only under motive "01", the form's SB removed text is cleared through
  // the context instead of being reported. Otherwise a filled SB removed requires an applied seal
  // above zero and different from it. Example: removed 1500 with applied 1500 gives the "igual"
  // line.
  if (somenteLeitura("NR_LAC_INT_SB_APLICADA")) {
    if (motivo == QLatin1String("01") && c.DefineTexto)
      c.DefineTexto(C("NR_LAC_INT_SB_REMOVIDA"), QString());
  } else if (!EstaEmBranco(edit("NR_LAC_INT_SB_REMOVIDA"))) {
    if (a.emBranco(C("NR_LAC_INT_SB_APLICADA")))
      r.erro(QStringLiteral("Campo Nr.Lacre Interno SB aplicado não informado!"));
    else if (sbAplNumero && sbApl <= 0)
      r.erro(QStringLiteral("Campo Nr.Lacre Interno SB aplicado menor ou igual a zero!"));
    else if (sbAplNumero && !somenteLeitura("NR_LAC_INT_SB_REMOVIDA") && sbRemNumero && sbRem == sbApl)
      r.erro(QStringLiteral("Campo Nr.Lacre Interno SB removido igual Campo Nr.Lacre Interno SB aplicado!"));
  }

  // The MFD counts as replaced when the form's before and after texts differ after trimming. A
  // context without Texto compares two empty strings, so the MFD is never replaced.
  const bool mfdSubstituida = edit("NR_MFD_ANTES").trimmed() != edit("NR_MFD_APOS").trimmed();
  const QString mfdRem = t("NR_LAC_INT_MFD_REMOVIDA"), mfdApl = t("NR_LAC_INT_MFD_APLICADA");
  // The first matching branch decides: replaced under "01", replaced under "04", replaced under
  // any other motive, or not replaced under any motive but "04". Not replaced under "04" gets no
  // MFD-removed rule.
  if (!somenteLeitura("NR_LAC_INT_MFD_REMOVIDA")) {
    if (mfdSubstituida && motivo == QLatin1String("01")) {
      if (!EstaEmBranco(mfdRem))
        r.erro(QStringLiteral("Campo Nr.Lacre Interno MFD removido não exigido para lacração inicial!"));
    } else if (mfdSubstituida && motivo == QLatin1String("04")) {
      if (EstaEmBranco(edit("NR_LAC_INT_MFD_REMOVIDA")))
        r.erro(QStringLiteral("Campo Nr.Lacre Interno MFD removido não informado!"));
      else if (mfdRem == mfdApl)
        r.erro(QStringLiteral("Campo Nr.Lacre Interno MFD removido igual Campo Nr.Lacre Interno MFD aplicado!"));
    } else if (mfdSubstituida) {
      if (!EstaEmBranco(mfdRem) && EstaEmBranco(mfdApl))
        r.erro(QStringLiteral("Campo Nr.Lacre Interno MFD removido sem o correspondente lacre aplicado!"));
    } else if (motivo != QLatin1String("04")) {
      if (!EstaEmBranco(mfdRem) && EstaEmBranco(mfdApl))
        r.erro(QStringLiteral("Campo Nr.Lacre Interno MFD removido não exigido ou sem o correspondente lacre "
                              "aplicado!"));
      else if (!EstaEmBranco(mfdApl) && mfdRem == mfdApl)
        r.erro(QStringLiteral("Campos Nr.Lacres Internos MFD aplicado e removido são iguais!"));
    }
  }
  // A read-only MFD applied field under "01" has its removed field cleared on the form. Otherwise,
  // when the MFD was replaced, the applied seal is required and, if numeric, must be above zero.
  if (somenteLeitura("NR_LAC_INT_MFD_APLICADA")) {
    if (motivo == QLatin1String("01") && c.DefineTexto)
      c.DefineTexto(C("NR_LAC_INT_MFD_REMOVIDA"), QString());
  } else if (mfdSubstituida) {
    double n = 0;
    if (EstaEmBranco(edit("NR_LAC_INT_MFD_APLICADA")))
      r.erro(QStringLiteral("Campo Nr.Lacre Interno MFD aplicado não informado!"));
    else if (numero("NR_LAC_INT_MFD_APLICADA", &n) && n <= 0)
      r.erro(QStringLiteral("Campo Nr.Lacre Interno MFD aplicado menor/igual a zero!"));
  }
  // With exclusive protection, SB and MFD applied must differ. The blank test on their
  // concatenation lets two blank fields through.
  if (t("DS_ECF_MFD_PROTECAO") == QLatin1String("LACRE EXCLUSIVO") && t("NR_LAC_INT_SB_APLICADA") == mfdApl &&
      !EstaEmBranco(t("NR_LAC_INT_SB_APLICADA") + mfdApl))
    r.erro(QStringLiteral("Lacre exclusivo para SB e MFD devem ser diferentes!"));
  // For intervention motive 1, the sealing dialog must have been confirmed. A result of 0 (not
  // closed yet) or 2 (cancelled) gives the error.
  if (c.MotivoIntervencao == 1 && (c.LacracaoResultado == 0 || c.LacracaoResultado == 2))
    r.erro(QStringLiteral("completar as informações adicionais de lacração inicial (botão: <Dados complementares>)"));
}

void LacresReutilizados(const AtestadoEmValidacao &a, const ContextoDaValidacao &c, ClientDataSet *ds,
                        RelatorioDeValidacao &r) {
  const QString titulo = QStringLiteral("NÚMEROS DE LACRES EXTERNOS REUTILIZADOS");
  // The rule under this banner is 45 dashes long, whatever the title's length.
  r.quadro(titulo, 45);
  // The nine columns compared are the three applied-after slots and the six during-intervention
  // slots.
  QStringList colunas;
  for (int k = 1; k <= 3; ++k)
    colunas << Slot("NR_LAC_EXT_APLIC_APOS", k);
  for (int k = 1; k <= 6; ++k)
    colunas << Slot("NR_LAC_EXT_DURANTE", k);
  // pendentes keeps the raw values for matching rows. citados quotes each one, blanks included, to
  // build the IN list.
  QStringList pendentes, citados;
  for (const QString &col : colunas) {
    pendentes << a.texto(col);
    citados << QuotedStr(a.texto(col));
  }
  const QString lista = u'(' + citados.join(u',') + u')';
  if (c.MostraMensagem)
    c.MostraMensagem(QStringLiteral("Consistindo informações sobre lacres aplicados. Aguarde..."));
  // Lets the status message paint before the server is queried. User input is excluded so no click
  // can act on the form meanwhile.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  ds->Close();
  // Asks for every certificate of the same IE in which any of the nine columns holds one of this
  // certificate's seals and is not '0'.
  QString sql = QStringLiteral(" SELECT ID_ATESTADO, DT_TRANSMISSAO, CD_EMITENTE_TCR, ") +
                colunas.join(QStringLiteral(", ")) +
                QStringLiteral("   FROM VAZORO.TBVOK_INTERVENCOES    WHERE CD_EMITENTE_IE=") +
                QuotedStr(a.texto(C("CD_EMITENTE_IE"))) + QStringLiteral("     AND  (");
  for (int i = 0; i < colunas.size(); ++i)
    sql += (i ? QStringLiteral("    OR (") : QStringLiteral("    (")) + colunas[i] + QStringLiteral(" IN ") + lista +
           QStringLiteral(" and  ") + colunas[i] + QStringLiteral(" <> '0')");
  sql += QStringLiteral(" ) ORDER BY ID_ATESTADO");
  ds->CommandText = sql;
  {
    ScopedConnection aberta(ds->RemoteServer());
    ds->Open();
  }
  const QString tcr = a.texto(C("CD_EMITENTE_TCR"));
  // Only failures while reading the fetched rows are caught here. Open runs before this block.
  try {
    QStringList doAtestado;
    // For each certificate fetched, its non-blank seals are gathered. Every current seal found
    // among them, ignoring case, gets an error naming that certificate's id and transmission time,
    // followed by an empty line. One seal may be reported once per matching certificate.
    for (ds->First(); !ds->Eof(); ds->Next()) {
      doAtestado.clear();
      for (const QString &col : colunas) {
        const QString v = ds->FieldByName(col)->AsString();
        if (!EstaEmBranco(v))
          doAtestado << v;
      }
      for (const QString &v : pendentes) {
        // A blank seal or a "0" never matches.
        if (EstaEmBranco(v) || v.trimmed() == QLatin1String("0") || !NaLista(doAtestado, v))
          continue;
        r.linha(TipoDeLinha::Erro,
                QStringLiteral("Erro - Lacre ") + FormataNumeroLacre(tcr, v, true) +
                    QStringLiteral(" já aplicado conforme atestado número: ") +
                    ds->FieldByName(C("ID_ATESTADO"))->AsString() + QStringLiteral(" de ") +
                    ds->FieldByName(C("DT_TRANSMISSAO"))->AsDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")));
        r.vazia();
      }
    }
  } catch (const std::exception &) {
    r.linha(TipoDeLinha::Erro, QStringLiteral("Erro ao validar lacres externos! Tente novamente."));
  }
  ds->Close();
}

void LacresExternosDoAnterior(const AtestadoEmValidacao &a, const ContextoDaValidacao &c, ClientDataSet *ds,
                              RelatorioDeValidacao &r) {
  r.quadro(QStringLiteral("LACRES EXTERNOS REMOVIDOS DIFERENTE DOS LACRES EXTERNOS INFORMADOS COMO APLICADOS NO "
                          "ATESTADO ANTERIOR"));
  const qint64 anterior = a.inteiro(C("ID_INTERV_ATS_ANTERIOR"));
  // Without a previous certificate id, or with no external seals counted in the record, only the
  // banner is written.
  if (anterior == 0 || a.numero(C("QT_LACRES_EXT")) <= 0)
    return;
  if (c.MostraMensagem)
    c.MostraMensagem(QStringLiteral("Consistindo informações sobre lacres aplicados. Aguarde..."));
  ds->Close();
  // The three removed seals are joined into one text, so the check below is a substring test.
  // Example: removed "123456000789" contains the previous seal "000789".
  const QString removidos = a.texto(C("NR_LAC_EXT_REMOV_ANTES1")) + a.texto(C("NR_LAC_EXT_REMOV_ANTES2")) +
                            a.texto(C("NR_LAC_EXT_REMOV_ANTES3"));
  // The previous certificate is fetched by its id and this ECF's serial. A different serial
  // returns no row and no lines.
  ds->CommandText = QStringLiteral("SELECT  ID_ATESTADO, DT_TRANSMISSAO, CD_EMITENTE_TCR, NR_MFD_APOS, "
                                   "NR_LAC_EXT_APLIC_APOS1, NR_LAC_EXT_APLIC_APOS2, NR_LAC_EXT_APLIC_APOS3    FROM "
                                   "VAZORO.TBVOK_INTERVENCOES  WHERE ID_ATESTADO=") +
                    QString::number(anterior) + QStringLiteral("   AND CD_ECF_NUMFAB=") +
                    QuotedStr(a.texto(C("CD_ECF_NUMFAB")));
  {
    ScopedConnection aberta(ds->RemoteServer());
    ds->Open();
  }
  if (!ds->IsEmpty()) {
    const auto doAnterior = [ds](const QString &col) { return ds->FieldByName(col)->AsString(); };
    const QString numero = doAnterior(C("ID_ATESTADO"));
    // At most one warning is written. The first previous applied seal not found among the removed
    // ones stops the loop, and the warning lists all three previous seals, formatted with TCR "0".
    for (int k = 1; k <= 3; ++k) {
      const QString v = doAnterior(Slot("NR_LAC_EXT_APLIC_APOS", k));
      if (!v.trimmed().isEmpty() && !removidos.contains(v)) {
        r.linha(TipoDeLinha::Aviso,
                QStringLiteral("Aviso - <Lacres Externos aplicados no final da intervenção> informados no atestado "
                               "anterior: (") +
                    numero + QStringLiteral(" - ") +
                    FormataNumeroLacre(QStringLiteral("0"), doAnterior(C("NR_LAC_EXT_APLIC_APOS1")), true) +
                    QStringLiteral("  ") +
                    FormataNumeroLacre(QStringLiteral("0"), doAnterior(C("NR_LAC_EXT_APLIC_APOS2")), true) +
                    QStringLiteral("  ") +
                    FormataNumeroLacre(QStringLiteral("0"), doAnterior(C("NR_LAC_EXT_APLIC_APOS3")), true) +
                    QStringLiteral(") diferente dos <Lacres Externos removidos antes da intervenção> informados neste "
                                   "atestado!"));
        break;
      }
    }
    // The MFD after the previous certificate is compared, trimmed, with this certificate's MFD
    // before the intervention. This runs independently of the seal warning.
    if (doAnterior(C("NR_MFD_APOS")).trimmed() != a.texto(C("NR_MFD_ANTES")).trimmed())
      r.linha(TipoDeLinha::Aviso, QStringLiteral("Aviso - MFD antes desta intervenção ( MFD ") +
                                      doAnterior(C("NR_MFD_APOS")) + QStringLiteral(" - Atestado: ") + numero +
                                      QStringLiteral(") diferente da informada neste atestado: MFD ") +
                                      a.texto(C("NR_MFD_ANTES")));
  }
  ds->Close();
}

void LacresInternosDosAnteriores(const AtestadoEmValidacao &a, const ContextoDaValidacao &c, ClientDataSet *ds,
                                 RelatorioDeValidacao &r) {
  r.quadro(QStringLiteral("LACRES INTERNOS REMOVIDOS DIFERENTE DOS LACRES INTERNOS INFORMADOS COMO APLICADOS EM "
                          "ATESTADO ANTERIOR"));
  if (c.MostraMensagem)
    c.MostraMensagem(QStringLiteral("Identificando Lacre MFD aplicado  - Atestado anterior..."));
  const QString ie = a.texto(C("CD_EMPRESA_IE")), ecf = a.texto(C("CD_ECF_NUMFAB"));
  const LacresInternosAnteriores anteriores = LeLacresInternosAnteriores(ie, ecf, 0, ds);
  const QString sbRem = a.texto(C("NR_LAC_INT_SB_REMOVIDA")), mfdRem = a.texto(C("NR_LAC_INT_MFD_REMOVIDA"));
  const QString motivo = (c.Texto ? c.Texto(C("DbComboMotivo")) : a.texto(C("DS_INTERV_MOTIVO"))).left(2);
  // When no previous internal seals are found, only motive "03" goes on to a fallback query on SB
  // seals alone.
  if (!anteriores.encontrado) {
    if (motivo != QLatin1String("03"))
      return;
    if (c.MostraMensagem)
      c.MostraMensagem(QStringLiteral("Identificando SB aplicada - Atestado anterior..."));
    LimpaClientDataSet(ds);
    // Grouping by seal gives each distinct SB seal its highest certificate id. The descending
    // order puts the seal of the newest certificate with motive 01 or 03, with neither exclusive
    // nor shared protection, first.
    ds->CommandText = QStringLiteral(" SELECT   max(ID_ATESTADO) as ID_ATESTADO,  NR_LAC_INT_SB_APLICADA  FROM "
                                     "VazORO.TBVOK_INTERVENCOES  WHERE CD_EMPRESA_IE=") +
                      QuotedStr(ie) + QStringLiteral("   AND CD_ECF_NUMFAB=") + QuotedStr(ecf) +
                      QStringLiteral("   AND (DS_INTERV_MOTIVO LIKE '01%' OR DS_INTERV_MOTIVO LIKE '03%')"
                                     "   AND DS_ECF_MFD_PROTECAO NOT IN ('LACRE EXCLUSIVO','LACRE COMPARTILHADO COM O')"
                                     "   AND LENGTH(TRIM(NR_LAC_INT_SB_APLICADA))>0    GROUP BY NR_LAC_INT_SB_APLICADA "
                                     "   ORDER BY ID_ATESTADO DESC");
    {
      ScopedConnection aberta(ds->RemoteServer());
      ds->Open();
    }
    // Only that first row is compared, exactly and untrimmed, with this certificate's SB removed
    // seal.
    if (!ds->IsEmpty() && ds->FieldByName(C("NR_LAC_INT_SB_APLICADA"))->AsString() != sbRem)
      r.linha(TipoDeLinha::Aviso, QStringLiteral("Aviso - <Lacre SB após a intervenção> informado no atestado "
                                                 "anterior, diferente do <Lacre SB antes da intervenção> informado "
                                                 "neste atestado!"));
    ds->Close();
    return;
  }
  // Under shared protection, either mismatch gives a single combined SB/MFD warning. Otherwise MFD
  // and SB are warned separately.
  if (anteriores.protecao == kCompartilhado) {
    if (LacresDiferem(anteriores.mfd, mfdRem) || LacresDiferem(anteriores.sb, sbRem))
      r.linha(TipoDeLinha::Aviso, QStringLiteral("Aviso - <Lacre SB/MFD Aplicado> informado no atestado anterior, "
                                                 "diferente do <Lacre SB/MFD Removido> informado neste atestado!"));
  } else {
    if (LacresDiferem(anteriores.mfd, mfdRem))
      r.linha(TipoDeLinha::Aviso, QStringLiteral("Aviso - <Lacre MFD Aplicado> informado no atestado anterior, "
                                                 "diferente do <Lacre MFD Removido> informado neste atestado!"));
    if (LacresDiferem(anteriores.sb, sbRem))
      r.linha(TipoDeLinha::Aviso, QStringLiteral("Aviso - <Lacre SB Aplicado> informado no atestado anterior, "
                                                 "diferente do <Lacre SB Removido> informado neste atestado!"));
  }
}
