/*
 * Builds the drawing lists of the documents derived from a certificate: the use authorization, the
 * two closure documents, the seal-manufacture authorization and the MFD substitution, plus the
 * codes and PDF names printed with them. Each Textos function writes its values at fixed image
 * pixels through one EscritaNoFormulario, calling fonteDe before each group so the following texts
 * take that font. A TextoDiagonal mark is appended last when LevaMarcaSemValorLegal asks for it.
 * The codes are MD5 digests of trimmed record fields joined in a fixed order, so the field order
 * there must not change.
 */
#include "uAutorizacaoDesenho.h"

#include "core/uFunString.h"
#include "platform/dataset/Formats.h"

namespace {

// An empty Registro reads as empty text, so optional records such as the history or the UAP act
// can be passed empty.
QString txt(const Registro &r, const char *campo) {
  return r ? TextoDoRegistro(r, QString::fromLatin1(campo)) : QString();
}

using Escreve = EscritaNoFormulario;

// The value is padded to seven digits: 42 gives "0000042", and null reads 0, giving "0000000".
QString numero7(const Registro &r, const char *campo) {
  return FormatFloat(QStringLiteral("0000000"), NumeroDoRegistro(r, QString::fromLatin1(campo)));
}

// A moment of the record as the documents print it.
QString momento(const Registro &r, const char *campo) {
  // A null moment prints as empty text rather than a default date.
  const QVariant v = r(QString::fromLatin1(campo));
  return v.isNull() ? QString() : FormatDateTime(QStringLiteral("dd/mm/yyyy-hh:mm:ss"), v.toDateTime());
}
QString transmissao(const Registro &r) { return momento(r, "DT_TRANSMISSAO"); }

} // namespace

// The sixth flag character picks the use: "000002" gives 2 and "000003" gives 3. Any other
// character, or a flag shorter than six characters, gives 1.
int TipoDeUsoDoFlag(const QString &flag) {
  const QChar c = flag.size() >= 6 ? flag[5] : QChar();
  if (c == u'2')
    return 2;
  if (c == u'3')
    return 3;
  return 1;
}

// An empty result means nothing is missing. A missing ECF act returns alone at once, while the
// accessory checks can add several lines.
QString FalhasDaAutorizacao(const Registro &ecf, const QString &flag, const QString &tipoEquipamento) {
  QString m;
  if (EstaEmBranco(txt(ecf, "CD_ATO_HOMOLOGATORIO")))
    return QStringLiteral("Ato de Registro do ECF não encontrado para esta autorização!\n");
  const QChar uso = flag.size() >= 6 ? flag[5] : QChar();
  // The use is fiscal by the same rule as TipoDeUsoDoFlag. The type test after this is a substring
  // test on "ECF-IF/ECF-MFB".
  const bool fiscal = uso != u'2' && uso != u'3';
  // A blank equipment type names no fiscal printer kind: no accessory check.
  if (!fiscal || tipoEquipamento.isEmpty() || !QStringLiteral("ECF-IF/ECF-MFB").contains(tipoEquipamento))
    return m;
  // A trimmed type other than PAF or UAP adds no line.
  const QString tipo = txt(ecf, "TP_ACESSORIO").trimmed();
  if (tipo.isEmpty())
    m += QStringLiteral("Tipo de acessório PAF/UAP não encontrado no registro de autorização!\n");
  else if (tipo == QLatin1String("PAF")) {
    if (EstaEmBranco(txt(ecf, "CD_MD5")))
      m += QStringLiteral("Código MD5 do PAF não encontrado no registro de autorização!\n");
  } else if (tipo == QLatin1String("UAP")) {
    if (EstaEmBranco(txt(ecf, "NM_FABRICAO_UAP")))
      m += QStringLiteral("Número de fabricação UAP não encontrado no registro de autorização!\n");
    if (EstaEmBranco(txt(ecf, "CD_ATO_REGISTRO_UAP")))
      m += QStringLiteral("Ato de Registro da UAP não encontrado no registro de autorização!\n");
  }
  return m;
}

// The ECF row is the default. The history replaces all four values at once when it exists and
// either the use is not fiscal or its MD5 is filled, so values from the two rows are never mixed.
AcessorioDaAutorizacao EscolheAcessorio(const Registro &ecf, const Registro &historico, int tipoDeUso) {
  AcessorioDaAutorizacao a{txt(ecf, "TP_ACESSORIO"), txt(ecf, "CD_MD5"), txt(ecf, "CD_ATO_REGISTRO_UAP"),
                           txt(ecf, "NM_FABRICAO_UAP")};
  if (historico && (tipoDeUso != 1 || !EstaEmBranco(txt(historico, "CD_MD5"))))
    a = {txt(historico, "TP_ACESSORIO"), txt(historico, "CD_MD5"), txt(historico, "CD_ATO_REGISTRO_UAP"),
         txt(historico, "NM_FABRICACAO_UAP")};
  return a;
}

// Three untrimmed values separated by spaces are hashed, for example "0000042 act serial".
QString CodigoDaAutorizacao(const Registro &r) {
  return MD5DoTexto(numero7(r, "ID_ATESTADO") + u' ' + txt(r, "CD_ECF_ATO") + u' ' + txt(r, "CD_ECF_NUMFAB"));
}

// Use type 1 has one layout and every other type shares the second. Inside the second, the
// developer's TCR, phone and e-mail appear only for type 2.
QList<TextoNoFormulario> TextosDaAutorizacao(const Registro &r, const DadosDaAutorizacao &d, int tipoDeUso,
                                             const ContextoDoAtestado &c) {
  QList<TextoNoFormulario> lista;
  Escreve w{lista};
  const auto s = [&r](const char *campo) { return txt(r, campo); };
  // The year and number come from the authorization row in d.ecf, not from the certificate.
  const QString ano =
      FormatFloat(QStringLiteral("0000"), NumeroDoRegistro(d.ecf, QStringLiteral("NR_ANO_AUTORIZACAO")));
  const QString nr = QStringLiteral("NR.") + numero7(d.ecf, "NR_PROCESSAMENTO");
  const AcessorioDaAutorizacao &a = d.acessorio;
  if (tipoDeUso == 1) {
    w.fonteDe("Courier New", 11);
    w(1015, 80, nr);
    w(1015, 105, QStringLiteral("ANO   ") + ano);
    w.fonteDe("Arial", 12);
    w(135, 186, s("NM_EMPRESA"));
    w(135, 225, FormataIEQZ(s("CD_EMPRESA_IE"), QStringLiteral("QZ")));
    w(500, 225, FormataCNPJ(s("CD_EMPRESA_IM")));
    w(860, 225, FormataCNPJ(s("CD_EMPRESA_CNPJ")));
    w(135, 265, s("DS_EMPRESA_ENDERECO"));
    w(135, 303, s("DS_EMPRESA_BAIRRO"));
    w(490, 303, s("DS_EMPRESA_MUNICIPIO"));
    w(925, 303, FormataCEP(s("CD_EMPRESA_CEP")));
    w(1060, 303, s("SG_EMPRESA_UF"));
    w(140, 365, s("CD_ECF_ATO"));
    w(310, 365, s("CD_ECF_TIPO_EQUIP"));
    w(400, 365, s("CD_ECF_MARCA"));
    w(540, 365, s("CD_ECF_MODELO"));
    w(710, 365, s("DS_ECF_VERSAO_SB").trimmed());
    w(875, 365, s("CD_ECF_NUMFAB"));
    w.fonteDe("Arial", 10);
    w(120, 430, a.tipo.trimmed());
    w(210, 430, a.atoUap);
    w(390, 430, txt(d.atoUap, "DS_MARCA_ECF"));
    w(540, 430, txt(d.atoUap, "DS_MODELO_ECF"));
    w(740, 430, txt(d.atoUap, "DS_VERSAO_SOFTWARE_BASICO"));
    w(870, 430, a.serieUap);
    w.fonteDe("Arial", 13);
    w(120, 465, a.md5);
    w.fonteDe("Arial", 12);
    w(550, 465, txt(d.paf, "DS_APLICATIVO"));
    w(120, 503, txt(d.paf, "DS_ARQ_EXEC_PRINC"));
    w(470, 503, txt(d.paf, "CD_VERSAO"));
    w(810, 503, txt(d.paf, "TP_DESENVOLVIMENTO"));
    w(135, 542, FormataCodigoComDigito(txt(d.paf, "CD_TCR_EMP_DES")));
    w(370, 542, txt(d.desenvolvedora, "NM_EMPRESA"));
    w(140, 605, FormataCodigoComDigito(s("CD_EMITENTE_TCR")));
    w(400, 605, s("NM_EMITENTE"));
    w(990, 605, numero7(r, "ID_ATESTADO"));
    w(150, 665, s("NM_TECNICO_NOME"));
    w(690, 665, s("CD_TECNICO_IDENTIDADE"));
    w(910, 665, FormataCPF(s("CD_TECNICO_CPF")));
    w(330, 700, transmissao(r));
    w.fonteDe("Arial", 14);
    w(160, 758, CodigoDaAutorizacao(r));
  } else {
    const bool testes = tipoDeUso == 2;
    w.fonteDe("Arial", 12);
    w(965, 90, nr);
    w(967, 115, QStringLiteral("ANO    ") + ano);
    w.fonteDe("Arial", 14);
    w(120, 213, s("NM_EMPRESA"));
    w(120, 254, FormataCNPJ(s("CD_EMPRESA_CNPJ")));
    w(580, 254, FormataIEQZ(s("CD_EMPRESA_IE"), QStringLiteral("QZ")));
    if (testes)
      w(980, 252, FormataCodigoComDigito(txt(d.desenvolvedora, "CD_TCR")));
    w(120, 295, s("DS_EMPRESA_ENDERECO"));
    w(120, 335, s("DS_EMPRESA_BAIRRO"));
    w(580, 335, s("DS_EMPRESA_MUNICIPIO"));
    w(110, 377, s("SG_EMPRESA_UF"));
    if (testes)
      w(240, 377, txt(d.desenvolvedora, "DS_FONE"));
    w(955, 377, FormataCEP(s("CD_EMPRESA_CEP")));
    if (testes)
      w(120, 412, txt(d.desenvolvedora, "DS_EMAIL"));
    w(120, 488, s("CD_ECF_ATO"));
    w.fonteDe("Arial", 10);
    w(285, 488, s("CD_ECF_TIPO_EQUIP"));
    w(360, 488, s("CD_ECF_MARCA"));
    w(490, 488, s("CD_ECF_MODELO"));
    w(705, 488, s("DS_ECF_VERSAO_SB").trimmed());
    w.fonteDe("Arial", 14);
    w(835, 488, s("CD_ECF_NUMFAB"));
    w(120, 525, a.md5.trimmed());
    w(150, 595, FormataCodigoComDigito(s("CD_EMITENTE_TCR")));
    w.fonteDe("Arial", 12);
    w(360, 598, s("NM_EMITENTE"));
    w.fonteDe("Arial", 14);
    w(960, 595, numero7(r, "ID_ATESTADO"));
    w(120, 660, s("NM_TECNICO_NOME"));
    w(660, 660, s("CD_TECNICO_IDENTIDADE"));
    w(920, 660, FormataCPF(s("CD_TECNICO_CPF")));
    w(320, 695, transmissao(r));
    w(120, 758, CodigoDaAutorizacao(r));
  }
  // This mark uses offset 40 and divisor 2. A viewer 900 pixels high puts it at y = 900 / 2 - 105
  // = 345.
  if (LevaMarcaSemValorLegal(c.ambiente, c.dataset))
    lista << TextoDiagonal(TextoSemValorLegal, 40, c.alturaDoVisualizador, 2);
  return lista;
}

// Twelve trimmed fields are each followed by '/', then the seven-digit id is added and the whole
// text is hashed. The id is also appended visibly, for example "…-VOKe0000042".
QString CodigoDaBaixa(const Registro &r) {
  QString t;
  for (const char *campo :
       {"CD_EMPRESA_IE", "CD_EMPRESA_IM", "CD_EMPRESA_CNPJ", "CD_EMPRESA_CEP", "SG_EMPRESA_UF", "CD_ECF_ATO",
        "CD_ECF_TIPO_EQUIP", "CD_ECF_MARCA", "CD_ECF_MODELO", "DS_ECF_VERSAO_SB", "CD_ECF_NUMFAB", "CD_EMITENTE_TCR"})
    t += txt(r, campo).trimmed() + u'/';
  const QString id = numero7(r, "ID_ATESTADO");
  return MD5DoTexto(t + id) + QStringLiteral("-VOKe") + id;
}

QList<TextoNoFormulario> TextosDaBaixa(DocumentoDeBaixa doc, const Registro &r, const Registro &ecf,
                                       const ContextoDoAtestado &c) {
  QList<TextoNoFormulario> lista;
  Escreve w{lista};
  const auto s = [&r](const char *campo) { return txt(r, campo); };
  // Cessation is told apart from every other DocumentoDeBaixa value, which all share the second
  // layout.
  const bool cessacao = doc == DocumentoDeBaixa::Cessacao;
  const QString nr = QStringLiteral("NR.") + numero7(ecf, "NR_PROCESSAMENTO");
  const QString ano = QStringLiteral("ANO   ") +
                      FormatFloat(QStringLiteral("0000"), NumeroDoRegistro(ecf, QStringLiteral("NR_ANO_AUTORIZACAO")));
  // The blanks cover the form's own number there.
  if (cessacao) {
    w.fonteDe("Courier New", 11);
    // Each blank text gets a white background cell by default, and that cell is what paints over
    // the printed number.
    w(1040, 58, Espacos(10));
    w(1050, 75, nr);
    w(1050, 100, ano);
  } else {
    w.fonteDe("Courier New", 12);
    w(1020, 68, Espacos(10));
    w(1030, 85, nr);
    w(1030, 104, ano);
  }
  w.fonteDe("Arial", 12);
  w(180, 178, s("NM_EMPRESA"));
  const int linhaIe = cessacao ? 230 : 228;
  w(180, linhaIe, FormataIEQZ(s("CD_EMPRESA_IE"), QStringLiteral("QZ")));
  w(cessacao ? 530 : 440, linhaIe, FormataCNPJ(s("CD_EMPRESA_IM")));
  w(cessacao ? 890 : 920, linhaIe, FormataCNPJ(s("CD_EMPRESA_CNPJ")));
  w(180, cessacao ? 280 : 275, s("DS_EMPRESA_ENDERECO"));
  w(180, 325, s("DS_EMPRESA_BAIRRO"));
  w(510, 325, s("DS_EMPRESA_MUNICIPIO"));
  w(930, 325, FormataCEP(s("CD_EMPRESA_CEP")));
  w(1110, 325, s("SG_EMPRESA_UF"));
  w(180, 400, s("CD_ECF_ATO"));
  w(310, 400, s("CD_ECF_TIPO_EQUIP"));
  w(410, 400, s("CD_ECF_MARCA"));
  w(575, 400, s("CD_ECF_MODELO"));
  w(810, 400, s("DS_ECF_VERSAO_SB").trimmed());
  w(940, 400, s("CD_ECF_NUMFAB"));
  // Cessation prints the MF file's name and MD5 and no technician. The other layout prints the
  // certificate number and the technician.
  if (cessacao) {
    w(180, 470, txt(ecf, "CD_NM_ARQUIVO"));
    w(700, 470, txt(ecf, "CD_MD5_ARQUIVO"));
    w(180, 545, FormataCodigoComDigito(s("CD_EMITENTE_TCR")));
    w(420, 545, s("NM_EMITENTE"));
    w(370, 585, transmissao(r));
    w.fonteDe("Arial", 14);
    w(180, 650, CodigoDaBaixa(r));
  } else {
    w(180, 470, FormataCodigoComDigito(s("CD_EMITENTE_TCR")));
    w(420, 470, s("NM_EMITENTE"));
    w(1000, 470, numero7(r, "ID_ATESTADO"));
    w(180, 520, s("NM_TECNICO_NOME"));
    w(720, 520, s("CD_TECNICO_IDENTIDADE"));
    w(1000, 520, FormataCPF(s("CD_TECNICO_CPF")));
    w(370, 560, transmissao(r));
    w.fonteDe("Arial", 14);
    w(180, 625, CodigoDaBaixa(r));
  }
  if (LevaMarcaSemValorLegal(c.ambiente, c.dataset))
    lista << TextoDiagonal(TextoSemValorLegal, 40, c.alturaDoVisualizador, 2);
  return lista;
}

QString MarcacaoDoLacre(const QString &tcr) {
  return QStringLiteral("QAL-ECF-") + FormataCodigoComDigito(tcr) +
         QStringLiteral("-NNNNNN onde NNNNNN representa o sequencial do lacre fabricado");
}

// The AFAL is hashed untrimmed, while the file name below trims it.
QString CodigoDaAutorizacaoDeLacres(const Registro &pedido) { return MD5DoTexto(txt(pedido, "AFAL")); }

QString ArquivoDaAutorizacaoDeLacres(const QString &afal) {
  return QStringLiteral("Autorizacao_Lacre_AFAL_") + FormataCodigoComDigitoAut(afal.trimmed()) +
         QStringLiteral(".PDF");
}

QList<TextoNoFormulario> TextosDaAutorizacaoDeLacres(const Registro &p, const Registro &i, const Registro &f,
                                                     const ContextoDoAtestado &c) {
  QList<TextoNoFormulario> lista;
  Escreve w{lista};
  // Quantities and the first and last seal numbers alike are grouped by thousands with "#,##0", so
  // 1500 is printed with a separator.
  const auto quantidade = [&p](const char *campo) {
    return FormatFloat(QStringLiteral("#,##0"), NumeroDoRegistro(p, QString::fromLatin1(campo)));
  };
  w.fonteDe("Arial", 16);
  w(1065, 110, FormataCodigoComDigitoAut(txt(p, "AFAL")));
  w.fonteDe("Arial", 12);
  w(130, 210, txt(i, "NM_EMPRESA_INTERVENTORA"));
  w(130, 250, FormataIEQZ(txt(i, "CD_IE"), QStringLiteral("QZ")));
  w(580, 250, FormataCNPJ(txt(i, "CD_CNPJ")));
  w(1020, 250, FormataCodigoComDigito(txt(i, "CD_TCR")));
  w(130, 290, txt(i, "DS_ENDERECO"));
  w(130, 330, txt(i, "DS_BAIRRO"));
  w(705, 330, txt(i, "DS_MUNICIPIO"));
  w(130, 375, txt(i, "CD_UF"));
  w(200, 375, txt(i, "DS_FONE"));
  w(960, 375, FormataCEP(txt(i, "CD_CEP")));
  w(130, 415, txt(i, "DS_EMAIL"));
  w(130, 465, txt(i, "NM_RESPONSAVEL"));
  w(130, 544, txt(f, "NM_EMPRESA"));
  w(130, 583, FormataIEQZ(txt(f, "CD_IE"), QStringLiteral("QZ")));
  w(670, 583, FormataCNPJ(txt(f, "CD_CNPJ")));
  w(130, 628, txt(f, "DS_ENDERECO"));
  w(130, 670, txt(f, "DS_BAIRRO"));
  w(700, 670, txt(f, "DS_CIDADE"));
  w(130, 710, txt(f, "SG_UF"));
  w(220, 710, txt(f, "DS_FONE"));
  w(960, 710, FormataCEP(txt(f, "CD_CEP")));
  w(170, 750, txt(f, "DS_EMAIL"));
  w(170, 795, txt(f, "DS_MARCA_LACRE"));
  w(150, 873, quantidade("QT_LACRE"));
  w(375, 873, quantidade("NM_LACRE_INICIAL"));
  w(830, 873, quantidade("NM_LACRE_FINAL"));
  w(120, 922, MarcacaoDoLacre(txt(i, "CD_TCR")));
  w(130, 1105, momento(p, "DT_ALT_REGISTRO"));
  w(460, 1105, CodigoDaAutorizacaoDeLacres(p));
  // With offset 180 and divisor 1, the mark's y is the full viewer height minus 105.
  if (LevaMarcaSemValorLegal(c.ambiente, c.dataset))
    lista << TextoDiagonal(TextoSemValorLegal, 180, c.alturaDoVisualizador, 1);
  return lista;
}

// The id comes first, then thirteen trimmed fields. All are joined with '/', so unlike
// CodigoDaBaixa there is no trailing separator.
QString CodigoDaSubstituicaoMFD(const Registro &p) {
  QStringList partes{numero7(p, "ID_SUBST_MFD")};
  for (const char *campo :
       {"CD_EMPRESA_IE", "CD_EMPRESA_IM", "CD_EMPRESA_CNPJ", "CD_EMPRESA_CEP", "SG_EMPRESA_UF", "CD_ECF_ATO",
        "CD_ECF_TP_EQUIP", "CD_ECF_MARCA", "CD_ECF_MODELO", "DS_ECF_VERSAO_SB", "CD_MD5_ARQUIVO",
        "CD_TCR_INTERVENTORA", "NM_INTERVENTORA"})
    partes << txt(p, campo).trimmed();
  return MD5DoTexto(partes.join(u'/'));
}

// The name joins the seven-digit id and the trimmed IE, for example
// "Autorizacao_Substituicao_MFD_0000042_IE" followed by the IE and ".PDF".
QString ArquivoDaSubstituicaoMFD(const Registro &p) {
  return QStringLiteral("Autorizacao_Substituicao_MFD_") + numero7(p, "ID_SUBST_MFD") + QStringLiteral("_IE") +
         txt(p, "CD_EMPRESA_IE").trimmed() + QStringLiteral(".PDF");
}

QList<TextoNoFormulario> TextosDaSubstituicaoMFD(const Registro &p, const ContextoDoAtestado &c) {
  QList<TextoNoFormulario> lista;
  Escreve w{lista};
  const auto s = [&p](const char *campo) { return txt(p, campo); };
  w.fonteDe("Arial", 14);
  w(1040, 105, numero7(p, "ID_SUBST_MFD"));
  w.fonteDe("Arial", 12);
  w(180, 190, s("NM_EMPRESA"));
  w(180, 240, FormataIEQZ(s("CD_EMPRESA_IE"), QStringLiteral("QZ")));
  w(540, 240, FormataCNPJ(s("CD_EMPRESA_IM")));
  w(920, 240, FormataCNPJ(s("CD_EMPRESA_CNPJ")));
  w(180, 290, s("DS_EMPRESA_ENDERECO"));
  w(180, 340, s("DS_EMPRESA_BAIRRO"));
  w(510, 340, s("DS_EMPRESA_MUNICIPIO"));
  w(930, 340, FormataCEP(s("CD_EMPRESA_CEP")));
  w(1110, 340, s("SG_EMPRESA_UF"));
  w(180, 412, s("CD_ECF_ATO"));
  w(310, 412, s("CD_ECF_TP_EQUIP"));
  w(410, 412, s("CD_ECF_MARCA"));
  w(575, 412, s("CD_ECF_MODELO"));
  w(810, 412, s("DS_ECF_VERSAO_SB").trimmed());
  w(940, 412, s("CD_ECF_NUM_FAB"));
  w(155, 484, s("NM_ARQUIVO"));
  w(700, 484, s("CD_MD5_ARQUIVO"));
  w(170, 555, FormataCodigoComDigito(s("CD_TCR_INTERVENTORA")));
  // The request's company, the one its code names.
  w(415, 555, s("NM_INTERVENTORA"));
  w(370, 600, transmissao(p));
  w.fonteDe("Arial", 14);
  w(180, 655, CodigoDaSubstituicaoMFD(p));
  // The substitution uses the same mark placement as the seal authorization: offset 180, full
  // viewer height minus 105.
  if (LevaMarcaSemValorLegal(c.ambiente, c.dataset))
    lista << TextoDiagonal(TextoSemValorLegal, 180, c.alturaDoVisualizador, 1);
  return lista;
}
