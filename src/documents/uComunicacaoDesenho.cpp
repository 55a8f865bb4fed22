/*
 * Draws the notice of a PAF-ECF or UAP change. TextosDaComunicacao places the communication row's
 * values at fixed form positions, then the rows of the ECF slots, the issuer, the transmission
 * time and the code. CodigoDaComunicacao builds that code from the same row and ECF list, so equal
 * data always draws the same code.
 */
#include "uComunicacaoDesenho.h"

#include "core/uFunString.h"
#include "platform/dataset/Formats.h"

namespace {

// A null row gives empty text, so a slot or row that was not found draws blanks instead of
// failing.
QString txt(const Registro &r, const char *campo) {
  return r ? TextoDoRegistro(r, QString::fromLatin1(campo)) : QString();
}

using Escreve = EscritaNoFormulario;

} // namespace

QString CodigoDaComunicacao(const Registro &com, const ECFsDaComunicacao &ecfs) {
  QString texto;
  // The field order is part of the code: adding, removing or reordering a field changes every
  // digest. Each value is trimmed and followed by "/", so an empty field still adds its "/".
  for (const char *campo : {"ID_COM_ALT_PAF", "CD_EMITENTE_TCR", "NM_EMITENTE", "CD_EMPRESA_IE", "CD_EMPRESA_IM",
                            "CD_EMPRESA_CNPJ", "CD_EMPRESA_CEP", "SG_EMPRESA_UF", "CD_ATO_REGISTRO_UAP",
                            "TP_ACESSORIO", "DS_MARCA_UAP", "DS_MODELO_UAP", "DS_VERSAO_UAP", "NR_FABRICAO_UAP", "CD_MD5",
                            "DS_APLICATIVO", "DS_ARQ_EXEC_PRINC", "TP_DESENVOLVIMENTO", "CD_TCR_EMP_DES",
                            "NM_EMPRESA_DES"})
    texto += txt(com, campo).trimmed() + u'/';
  // Null slots add nothing, so ECFs with a gap between them give the same code as the same ECFs in
  // adjacent slots. Serials are not trimmed here.
  for (const Registro &ecf : ecfs)
    if (ecf)
      texto += txt(ecf, "NR_SERIE_EQUIPAMENTO") + u'/';
  return MD5DoTexto(texto);
}

QList<TextoNoFormulario> TextosDaComunicacao(const Registro &com, const ECFsDaComunicacao &ecfs,
                                             const ContextoDoAtestado &c) {
  QList<TextoNoFormulario> lista;
  Escreve w{lista};
  const auto s = [&com](const char *campo) { return txt(com, campo); };
  w.fonteDe("Arial", 14);
  w(960, 70, FormatFloat(QStringLiteral("000000000"), NumeroDoRegistro(com, QStringLiteral("ID_COM_ALT_PAF"))));
  w.fonteDe("Arial", 12);
  w(110, 150, s("NM_EMPRESA"));
  w(110, 190, FormataIEQZ(s("CD_EMPRESA_IE"), QStringLiteral("QZ")));
  w(530, 190, FormataCNPJ(s("CD_EMPRESA_IM")));
  w(820, 190, FormataCNPJ(s("CD_EMPRESA_CNPJ")));
  w(110, 235, s("DS_EMPRESA_ENDERECO"));
  w(100, 285, s("DS_EMPRESA_BAIRRO").left(60));
  w(390, 285, s("DS_EMPRESA_MUNICIPIO"));
  w(825, 285, FormataCEP(s("CD_EMPRESA_CEP")));
  w(1020, 285, s("SG_EMPRESA_UF"));
  w(100, 350, s("TP_ACESSORIO"));
  w(180, 350, s("CD_ATO_REGISTRO_UAP"));
  w(340, 350, s("DS_MARCA_UAP"));
  w(530, 350, s("DS_MODELO_UAP"));
  w(740, 350, s("DS_VERSAO_UAP"));
  w.fonteDe("Arial", 14);
  w(850, 350, s("NR_FABRICAO_UAP"));
  w.fonteDe("Arial", 12);
  w(110, 390, s("CD_MD5"));
  w(500, 390, s("DS_APLICATIVO"));
  w(110, 435, s("DS_ARQ_EXEC_PRINC"));
  w(590, 435, s("CD_VERSAO"));
  w(800, 435, s("TP_DESENVOLVIMENTO"));
  w(110, 480, FormataCodigoComDigito(s("CD_TCR_EMP_DES")));
  w(360, 480, s("NM_EMPRESA_DES"));
  // Both the list's size and kSlotsDaComunicacao bound the loop, so a list longer than the form
  // draws only its first 24 rows.
  for (int n = 1; n <= ecfs.size() && n <= kSlotsDaComunicacao; ++n) {
    const Registro &ecf = ecfs[n - 1];
    if (!ecf)
      continue;
    // Slot 3, for example, has its row at 560 + 32 * 2 = 624.
    const int t = 560 + 32 * (n - 1);
    w.fonteDe("Arial", 12);
    w(110, t, txt(ecf, "CD_ATO_HOMOLOGATORIO"));
    w(240, t, txt(ecf, "TP_ATO_HOMOLOGATORIO"));
    w(325, t, txt(ecf, "DS_MARCA_ECF"));
    w(495, t, txt(ecf, "DS_MODELO_ECF"));
    w(720, t, txt(ecf, "DS_VERSAO_SOFTWARE_BASICO"));
    w.fonteDe("Courier New", 12);
    w(850, t, txt(ecf, "NR_SERIE_EQUIPAMENTO"));
  }
  w.fonteDe("Arial", 12);
  w(110, 1388, FormataCodigoComDigito(s("CD_EMITENTE_TCR")));
  w(400, 1388, s("NM_EMITENTE"));
  // A null transmission time leaves its place on the form blank.
  const QVariant quando = com(QStringLiteral("DT_TRANSMISSAO"));
  w(295, 1425, quando.isNull() ? QString() : FormatDateTime(QStringLiteral("dd/mm/yyyy-hh:mm:ss"), quando.toDateTime()));
  w.fonteDe("Arial", 14);
  w(138, 1485, CodigoDaComunicacao(com, ecfs));
  // The mark is appended last so that it is drawn over every other text.
  if (LevaMarcaSemValorLegal(c.ambiente, c.dataset))
    lista << TextoDiagonal(TextoSemValorLegal, 180, c.alturaDoVisualizador, 1);
  return lista;
}
