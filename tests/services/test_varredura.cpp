// The validator's scan without a window: generated lines of both kinds, each
// table changing one field of a clean line and naming every finding it must
// give (type, line, column, length, content, message).
#include "arquivos_fixture.h"

#include <gtest/gtest.h>

using namespace arquivos;

namespace {

// The scan's today: the header's month and year are compared with it, and messages print it as
// dd/MM/yyyy.
const QDate kHoje(2026, 3, 15);

// atos is passed by pointer inside the input, so the map must outlive VarreArquivo, as the
// caller's argument does. antes, when given, is called before each line with its index and start,
// and can stop the scan.
ResultadoDaVarredura Varre(int tipo, const QByteArray &bytes, const AtosPorCodigo &atos, QDate hoje = kHoje,
                           const AntesDaLinha &antes = {}) {
  EntradaDaVarredura e;
  e.tipo = TipoDoArquivo(tipo);
  e.bytes = bytes;
  e.atos = &atos;
  e.hoje = hoje;
  return VarreArquivo(e, antes);
}

// "Erro 2 9/20 [conteúdo] mensagem", one per finding.
QStringList Achados(const ResultadoDaVarredura &r) {
  QStringList l;
  // Type and record fill %1 and %2 in one arg call. Line, column and length follow as integers,
  // then content and message together.
  for (const Ocorrencia &o : r.ocorrencias)
    l << QStringLiteral("%1 %2 %3 %4/%5 [%6] %7")
             .arg(o.tipoErro, o.tipoRegistro)
             .arg(o.linha)
             .arg(o.posInicial)
             .arg(o.tamanho)
             .arg(o.conteudo, o.mensagem);
  return l;
}

// Builds the file with the helper's line ending and scans it with the full act table and the given
// day.
QStringList Achados(int tipo, std::initializer_list<QByteArray> linhas, QDate hoje = kHoje) {
  return Achados(Varre(tipo, Arquivo(linhas), Atos(), hoje));
}

// The literals are UTF-8, so accented messages compare as QStrings.
QString S(const char *utf8) { return QString::fromUtf8(utf8); }

} // namespace

TEST(ValidaNumeroFabricacao, FormatosENumeros) {
  // An empty result means the number fits its format. An '_' in the format takes the number's
  // character, so AB1_ with AB02… is compared as AB12 against the first four positions. INDEFINIDO
  // accepts anything, even empty.
  struct Caso {
    const char *numero, *formato, *esperado;
  } casos[] = {
      {"AB12345678", "AB1_999999", ""},
      {"AB02345678", "AB1_999999",
       "As 4 posições iniciais do número <AB02345678> diferente das 4 posicoes iniciais do formato <AB12999999>"},
      {"AB12A45678", "AB1_999999",
       "<AB12A45678->AB12?45678> Número imcompatível com o formato <AB12999999> nas posições indicadas por <?> "},
      {"", "INDEFINIDO", ""},
      {"qualquer coisa", "INDEFINIDO", ""},
      {"   ", "FT0199999999", "Número de fabricação não informado"},
      {"FT01123", "FT0199999999",
       "Tamanho do número de fabricação <FT01123> incompatível com o respectivo formato <FT0199999999>"},
      {"X", "", "Tamanho do número de fabricação <X> incompatível com o respectivo formato <>"},
      // Blanks around both are trimmed; a lower-case letter fails under "X".
      {"  FT0100000123  ", " FT0199999999 ", ""},
      {"FT01ab000123", "FT01XX999999",
       "<FT01ab000123->FT01??000123> Número imcompatível com o formato <FT01XX999999> nas posições indicadas por <?> "},
      // "/" needs itself; "-" and "." accept anything; a format without a
      // leading letter requires no prefix.
      {"12/34-5.6", "99/99-9.9", ""},
      {"12-34-5x6", "99/99-9.9",
       "<12-34-5x6->12?34-5x6> Número imcompatível com o formato <99/99-9.9> nas posições indicadas por <?> "},
      {"1Ç", "9X", "<1Ç->1?> Número imcompatível com o formato <9X> nas posições indicadas por <?> "},
  };
  // Each failure prints the number and the format that produced it.
  for (const Caso &c : casos)
    EXPECT_EQ(ValidaNumeroFabricacao(S(c.numero), S(c.formato)), S(c.esperado)) << c.numero << " / " << c.formato;
}

TEST(TestesDosCampos, BrancoZerosEspacosDigitos) {
  // Blank means empty or only spaces. Zeros allow blanks around them but not between ("0 0"
  // fails). Double spaces count only between words, not at the ends. A digit anywhere counts.
  struct Caso {
    const char *texto;
    bool branco, zeros, espacos, digito;
  } casos[] = {
      {"", true, false, false, false},
      {"    ", true, false, false, false},
      {"000", false, true, false, true},
      {"  00  ", false, true, false, true},
      {"0 0", false, false, false, true},
      {"JOSE  SILVA", false, false, true, false},
      {"  JOSE SILVA   ", false, false, false, false},
      {"JOSE SILVA 2", false, false, false, true},
  };
  for (const Caso &c : casos) {
    EXPECT_EQ(EmBranco(c.texto), c.branco) << c.texto;
    EXPECT_EQ(SomenteZeros(c.texto), c.zeros) << c.texto;
    EXPECT_EQ(ContemEspacosDuplos(c.texto), c.espacos) << c.texto;
    EXPECT_EQ(ContemDigito(c.texto), c.digito) << c.texto;
  }
}

TEST(LinhasDoArquivo, FinsDeLinha) {
  // CRLF, LF and CR each end a line. A final terminator adds no empty line, but an empty line
  // between two terminators is kept. NUL bytes stay inside the line.
  struct Caso {
    QByteArray bytes;
    QList<QByteArray> linhas;
  } casos[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"\n", {""}},
      {"a\n\r\n", {"a", ""}},
      {"a\r\rb", {"a", "", "b"}},
      {QByteArray("a\0b\n", 4), {QByteArray("a\0b", 3)}},
  };
  for (const Caso &c : casos) {
    const LinhasDoArquivo l(c.bytes);
    QList<QByteArray> lidas;
    for (int i = 0; i < l.Quantidade(); ++i)
      lidas << l.Linha(i).toByteArray();
    // Percent-encoding prints the bytes, so line endings and NULs are visible in the failure
    // output.
    EXPECT_EQ(lidas, c.linhas) << c.bytes.toPercentEncoding().toStdString();
  }
}

TEST(Varredura, ArquivosLimposNaoTemAchados) {
  const auto s = Varre(kTipoS, Arquivo({S1(), S2(), S2("FT0100009998"), S9()}), Atos());
  EXPECT_TRUE(s.ocorrencias.empty()) << Achados(s).join('\n').toStdString();
  EXPECT_EQ(s.linhas, 4);
  EXPECT_EQ(s.destinatariosQZ, 2);
  EXPECT_EQ(s.codigosDeModelo, QStringList{"FT0101"});
  const auto i = Varre(kTipoI, Arquivo({I1(), I2(), I9()}, "\n"), Atos());
  EXPECT_TRUE(i.ocorrencias.empty()) << Achados(i).join('\n').toStdString();
  EXPECT_EQ(i.destinatariosQZ, 1);
}

TEST(Varredura, TamanhoDasLinhas) {
  // Each case is a single line, so the missing-trailer finding is dropped before comparing. Header
  // kinds name the first column past their limit; the detail kinds S2 and I2 name 0/0.
  struct Caso {
    int tipo;
    QByteArray linha;
    QStringList achados;
  } casos[] = {
      {kTipoS, S1(), {}},
      {kTipoS, S1().mais("X"), {S("Erro S1 1 176/176 [X] Tamanho da linha supera 175 colunas com o texto <X>")}},
      {kTipoS, S2(), {}},
      {kTipoS, S2().mais("YZ"), {S("Erro S2 1 0/0 [YZ] Tamanho da linha supera 143 colunas com o texto <YZ>")}},
      // A line ending before the state reads an empty state.
      {kTipoS, S2().corta(141), {S("Erro S2 1 142/2 [] UF do usuário do ECF não informada")}},
      {kTipoI, I1(), {}},
      {kTipoI, I1().mais("X"), {S("Erro I1 1 177/177 [X] Tamanho da linha supera 176 colunas com o texto <X>")}},
      {kTipoI, I2(), {}},
      {kTipoI, I2().mais("X"), {S("Erro I2 1 0/0 [X] Tamanho da linha supera 586 colunas com o texto <X>")}},
      // Byte C7 ("Ç" in Windows-1252) is one column.
      {kTipoS, S1().em(17, 50, "FABRICA \xC7"), {}},
  };
  // removeIf drops the missing-trailer finding that every one-line file produces.
  for (const Caso &c : casos) {
    const auto r = Varre(c.tipo, c.linha, Atos());
    QStringList achados = Achados(r);
    achados.removeIf([](const QString &a) { return a.contains(S("Última linha")); });
    EXPECT_EQ(achados, c.achados) << c.linha.toStdString();
  }
}

TEST(Varredura, RegistroDeCabecalho) {
  // I1's fields sit one column to the right of S1's: CNPJ at 4, name at 18, address at 68,
  // responsible at 126. Month 13 gives both the month finding and the combined one; month 04 of
  // the current year is after a March day.
  struct Caso {
    int tipo;
    QByteArray linha;
    QStringList achados;
  } casos[] = {
      {kTipoI, I1().em(3, 1, "3"), {S("Erro I1 1 3/1 [3] Tipo de informante inválido")}},
      {kTipoI, I1().em(3, 1, " "), {S("Erro I1 1 3/1 [ ] Tipo de informante inválido")}},
      {kTipoS,
       S1().em(119, 2, "13").em(121, 4, "2020"),
       {S("Erro S1 1 119/2 [13] Mês inválido"), S("Erro S1 1 119/6 [132020] Conjunto Mês e Ano, inválido")}},
      {kTipoS, S1().em(119, 2, "04").em(121, 4, "2026"),
       {S("Erro S1 1 119/6 [042026] Mês e Ano posterior à data atual: 15/03/2026")}},
      {kTipoS, S1().em(121, 4, "2008"), {S("Erro S1 1 121/4 [2008] Ano menor que 2009")}},
      {kTipoS, S1().em(121, 4, "2027"),
       {S("Erro S1 1 121/4 [2027] Ano maior que ano corrente 2026"),
        S("Erro S1 1 119/6 [062027] Mês e Ano posterior à data atual: 15/03/2026")}},
      {kTipoS, S1().em(121, 4, "+202"), {S("Erro S1 1 121/4 [+202] Ano não corresponde a um inteiro válido")}},
      {kTipoS, S1().em(121, 4, " 202"), {S("Erro S1 1 121/4 [ 202] Ano não corresponde a um inteiro válido")}},
      // The text comparison runs whatever the month test found: "1-" passes the month list.
      {kTipoS, S1().em(119, 2, "1-"), {S("Erro S1 1 119/6 [1-2021] Conjunto Mês e Ano, inválido")}},
      {kTipoS, S1().em(3, 14, "00000000000000"), {S("Erro S1 1 3/14 [00000000000000] CNPJ inválido")}},
      {kTipoS, S1().em(3, 14, ""), {S("Erro S1 1 3/14 [              ] CNPJ inexistente")}},
      {kTipoS, S1().em(3, 14, "12345678000196"), {S("Erro S1 1 3/14 [12345678000196] CNPJ DV inválido")}},
      {kTipoI, I1().em(4, 14, "1234567800019"), {S("Erro I1 1 4/14 [1234567800019 ] CNPJ DV inválido")}},
      {kTipoS, S1().em(17, 50, " FISCALTEC"),
       {S("Erro S1 1 17/50 [ FISCALTEC                                        ] Razão social deve ser iniciada na "
          "coluna 17")}},
      {kTipoI, I1().em(18, 50, "FISCALTEC  LTDA"),
       {S("Erro I1 1 18/50 [FISCALTEC  LTDA                                   ] Mais de um espaço utilizado na "
          "composição da razão social")}},
      {kTipoS, S1().em(67, 50, ""),
       {S("Erro S1 1 67/50 [                                                  ] Endereço inexistente")}},
      {kTipoI, I1().em(68, 50, " RUA"),
       {S("Erro I1 1 68/50 [ RUA                                              ] Endereço deve ser iniciado na "
          "coluna 68")}},
      {kTipoS, S1().em(117, 2, "00"), {S("Erro S1 1 117/2 [00] Conteúdo inválido")}},
      {kTipoS, S1().em(117, 2, "XX"), {S("Erro S1 1 117/2 [XX] UF inválida")}},
      {kTipoS, S1().em(117, 2, ""), {S("Erro S1 1 117/2 [  ] UF inexistente")}},
      {kTipoS, S1().em(125, 50, "JOSE  SILVA"),
       {S("Erro S1 1 125/50 [JOSE  SILVA                                       ] Mais de um espaço na composição "
          "do nome")}},
      {kTipoS, S1().em(125, 50, "000"),
       {S("Erro S1 1 125/50 [000                                               ] Conteúdo inválido")}},
      // S1 looks at the first column before the digits; I1 the other way round.
      {kTipoS, S1().em(125, 50, " JOSE 2"),
       {S("Erro S1 1 125/50 [ JOSE 2                                           ] Responsável pelas informações "
          "deve iniciar na coluna 125")}},
      {kTipoI, I1().em(126, 50, " JOSE 2"),
       {S("Erro I1 1 126/50 [ JOSE 2                                           ] Conteúdo inválido - contém "
          "dígito (0..9)")}},
      {kTipoI, I1().em(126, 50, " JOSE"),
       {S("Erro I1 1 126/50 [ JOSE                                             ] Responsável pelas informações "
          "deve iniciar na coluna 126")}},
      // A line cut inside the CNPJ: the CNPJ fails its check digits, every later field is missing.
      {kTipoS, S1().corta(12),
       {S("Erro S1 1 3/14 [1234567800] CNPJ DV inválido"), S("Erro S1 1 17/50 [] Razão social inexistente"), S("Erro S1 1 67/50 [] Endereço inexistente"),
        S("Erro S1 1 117/2 [] UF inexistente"), S("Erro S1 1 119/2 [] Mês inválido"),
        S("Erro S1 1 121/4 [] Ano não corresponde a um inteiro válido"),
        S("Erro S1 1 125/50 [] Conteúdo inexistente")}},
  };
  // The trailer finding is dropped because each case is one header line without S9 or I9.
  for (const Caso &c : casos) {
    QStringList achados = Achados(Varre(c.tipo, c.linha, Atos()));
    achados.removeIf([](const QString &a) { return a.contains(S("Última linha")); });
    EXPECT_EQ(achados, c.achados) << c.linha.toStdString();
  }
}

TEST(Varredura, MesEAnoComparadosComODiaDoServidor) {
  // The header's month is judged by the date handed in (the server's), not
  // by the workstation's clock.
  const QByteArray abril = S1().em(119, 2, "04").em(121, 4, "2026");
  // April of the same year passes on the first of April and fails on the last day of March, whose
  // date the message prints.
  EXPECT_TRUE(Achados(kTipoS, {abril, S9()}, QDate(2026, 4, 1)).isEmpty());
  EXPECT_EQ(Achados(kTipoS, {abril, S9()}, QDate(2026, 3, 31)),
            QStringList{S("Erro S1 1 119/6 [042026] Mês e Ano posterior à data atual: 31/03/2026")});
}

TEST(Varredura, RegistroDeDetalhe) {
  // Thirteen zeros in the IE are a warning to confirm exemption; fourteen are an error. An unknown
  // code gives only its own finding. I2 reports a bad CNPJ check digit as invalid, where S2 says
  // DV. Key contents are cut to 50 characters.
  struct Caso {
    int tipo;
    QByteArray linha;
    QStringList achados;
  } casos[] = {
      // Other valid states (and "P-", part of the list) are passed over.
      {kTipoS, S2().em(142, 2, "SP").em(29, 14, "0"), {}},
      {kTipoS, S2().em(142, 2, "P-").em(3, 6, "ZZZZZZ"), {}},
      {kTipoS, S2().em(142, 2, "XY"), {S("Erro S2 2 142/2 [XY] UF do usuário do ECF não contida na lista de siglas válidas")}},
      {kTipoS, S2().em(43, 15, "0000000000000"),
       {S("Aviso S2 2 43/15 [0000000000000  ] Inscrição Estadual do usuário - certificar se ISENTO de IE")}},
      {kTipoS, S2().em(43, 15, ""), {S("Aviso S2 2 43/15 [               ] Inscrição Estadual do usuário não informada")}},
      {kTipoS, S2().em(43, 15, "00000000000000"),
       {S("Erro S2 2 43/15 [00000000000000 ] Inscrição Estadual do usuário - conteúdo inválido")}},
      {kTipoS, S2().em(43, 15, " 1002003004642"),
       {S("Erro S2 2 43/15 [ 1002003004642 ] Inscrição Estadual do usuário não alinhada à esquerda")}},
      {kTipoS, S2().em(43, 15, "1002003004643"),
       {S("Erro S2 2 43/15 [1002003004643  ] Inscrição Estadual valdoriana inválida")}},
      {kTipoS, S2().em(58, 15, ""), {S("Aviso S2 2 58/15 [               ] Inscrição Municipal do usuário não informada")}},
      {kTipoS, S2().em(58, 15, "000"),
       {S("Erro S2 2 58/15 [000            ] Inscrição Municipal do usuário - conteúdo inválido")}},
      {kTipoS, S2().em(58, 15, " 12"),
       {S("Erro S2 2 58/15 [ 12            ] Inscrição Municipal do usuário não alinhada à esquerda")}},
      // An unknown code: its finding, and no format or type finding.
      {kTipoS, S2("??").em(3, 6, "ZZ9999"),
       {S("Erro S2 2 3/6 [ZZ9999] Identificador (Marca+Modelo+Versão) não encontrado na tabela de dentificadores "
          "da QAL/QZ!")}},
      // Letter case of the code is ignored.
      {kTipoS, S2().em(3, 6, "ft0101"), {}},
      {kTipoS, S2().em(3, 6, "000000"),
       {S("Erro S2 2 3/6 [000000] Identificador (Marca+Modelo+Versão) não encontrado na tabela de dentificadores "
          "da QAL/QZ!"),
        S("Erro S2 2 3/6 [000000] 000000> CNIEE - Conteúdo inválido")}},
      {kTipoS, S2("FT020000000456").em(3, 6, "FT0201"),
       {S("Erro S2 2 0/0 [ECF-MFB] Tipo ECF incompatível com o leiaute deste arquivo (Tipo S2)")}},
      {kTipoI, I2("FT0100000123").em(3, 6, "FT0101").em(73, 256, ""),
       {S("Erro I2 2 0/0 [ECF-IF] Tipo ECF incompatível com o leiaute deste arquivo (Tipo I2)"),
        S("Erro I2 2 73/256 [                                                  ] Chave Pública da ADDE não "
          "informada")}},
      {kTipoS, S2().em(9, 20, " FT0100001234"),
       {S("Erro S2 2 9/20 [ FT0100001234       ] Número de fabricação - Campo não alinhado à esquerda - item 2.2")}},
      {kTipoS, S2("000000000000"),
       {S("Erro S2 2 9/20 [000000000000        ] As 4 posições iniciais do número <000000000000> diferente das 4 "
          "posicoes iniciais do formato <FT0199999999>"),
        S("Erro S2 2 9/20 [000000000000        ] Número de fabricação - Conteúdo inválido")}},
      {kTipoS, S2("FT0500000001").em(3, 6, "FT0601"),
       {S("Erro S2 2 9/20 [FT0500000001        ] As 4 posições iniciais do número <FT0500000001> diferente das 4 "
          "posicoes iniciais do formato <FT1299999999>")}},
      {kTipoS, S2("FT1200000001").em(3, 6, "FT0601"), {}},
      {kTipoS, S2().em(29, 14, "00000000000000"), {S("Erro S2 2 29/14 [00000000000000] CNPJ do usuário inválido")}},
      {kTipoS, S2().em(29, 14, "78901234000106"), {S("Erro S2 2 29/14 [78901234000106] CNPJ do usuário - DV inválido")}},
      {kTipoI, I2().em(29, 14, "00000000000000"), {S("Erro I2 2 29/14 [00000000000000] CNPJ do usuário inválido")}},
      {kTipoI, I2().em(29, 14, "78901234000106"), {S("Erro I2 2 29/14 [78901234000106] CNPJ do usuário inválido")}},
      {kTipoS, S2().em(73, 14, "11222333000182"), {S("Erro S2 2 73/14 [11222333000182] CNPJ da interventora inválido")}},
      {kTipoS, S2().em(87, 15, ""),
       {S("Erro S2 2 87/15 [               ] Inscrição Estadual da interventora não informada")}},
      {kTipoS, S2().em(87, 15, " 1"),
       {S("Erro S2 2 87/15 [ 1             ] Inscrição Estadual da interventora não alinhada à esquerda")}},
      {kTipoS, S2().em(87, 15, "0000"),
       {S("Erro S2 2 87/15 [0000           ] Inscrição Estadual da interventora - conteúdo inválido")}},
      {kTipoS, S2().em(102, 40, ""),
       {S("Erro S2 2 102/40 [                                        ] Razão social inexistente")}},
      {kTipoS, S2().em(102, 40, " ASSISTEC"),
       {S("Erro S2 2 102/40 [ ASSISTEC                               ] Razão social - Campo não alinhado à "
          "esquerda (item 2.2)")}},
      {kTipoS, S2().em(102, 40, "ASSISTEC  LTDA"),
       {S("Erro S2 2 102/40 [ASSISTEC  LTDA                          ] Mais de um espaço utilizado na composição "
          "da razão social")}},
      // "ECF-MFB" models may leave the keys blank; a key cut to 50 in the content.
      {kTipoI, I2().em(73, 256, "").em(329, 256, ""), {}},
      {kTipoI, I2().em(73, 256, " " + QByteArray(60, 'K')),
       {S("Erro I2 2 73/256 [ ") + QString(49, 'K') + S("] Chave Pública da ADDE não alinhada à esquerda")}},
      {kTipoI, I2().em(329, 256, "0000"),
       {S("Erro I2 2 329/256 [0000") + QString(46, ' ') + S("] Chave Pública da ADAE - conteúdo inválido")}},
  };
  for (const Caso &c : casos) {
    const QByteArray cabecalho = c.tipo == kTipoS ? QByteArray(S1()) : QByteArray(I1());
    const QByteArray trailer = c.tipo == kTipoS ? QByteArray(S9()) : QByteArray(I9());
    EXPECT_EQ(Achados(c.tipo, {cabecalho, c.linha, trailer}), c.achados) << c.linha.left(60).toStdString();
  }
}

TEST(Varredura, ChavesRepetidasNomeiamAPrimeiraLinha) {
  // Lines 2, 4 and 5 share a key; line 3 has a blank inside the number, so
  // it is another key (and a misfit of the format).
  const auto r = Varre(kTipoS,
                       Arquivo({S1(), S2("FT0100000123"), S2("FT01 0000123"), S2("FT0100000123"),
                                S2("FT0100000123"), S9()}),
                       Atos());
  const QString msg =
      S("FT0101-FT0100000123        -78901234000105 > Identificador + Número de fabricação + CNPJ Usuário já "
        "informado na linha 2");
  EXPECT_EQ(Achados(r), (QStringList{S("Erro S2 3 9/20 [FT01 0000123        ] <FT01 0000123->FT01?0000123> Número "
                                       "imcompatível com o formato <FT0199999999> nas posições indicadas por <?> "),
                                     S("Erro S2 4 9/20 [FT0100000123        ] ") + msg,
                                     S("Erro S2 5 9/20 [FT0100000123        ] ") + msg}));
  EXPECT_EQ(r.chaves.Quantidade(), 4);
  EXPECT_EQ(r.chaves.PrimeiraLinha(QByteArray(S2("FT0100000123")).mid(2, 40)), 2);
  EXPECT_EQ(r.chaves.PrimeiraLinha(QByteArray(S2("FT0100000999")).mid(2, 40)), 0);
  EXPECT_EQ(r.destinatariosQZ, 4);
}

TEST(Varredura, ChavesRepetidasEmMuitosRegistros) {
  // Past the table's growth: every key found again exactly once.
  ChavesRepetidas chaves;
  QByteArray base;
  // 5000 keys of 40 digits are laid end to end in one buffer. Registra receives an offset and
  // length into it, so the buffer given to Reinicia must stay alive. Each new key returns 0, and
  // each key's lookup returns its own line.
  for (int i = 0; i < 5000; ++i)
    base += QByteArray::number(i).rightJustified(40, '0');
  chaves.Reinicia(base);
  for (int i = 0; i < 5000; ++i)
    ASSERT_EQ(chaves.Registra(qsizetype(i) * 40, 40, i + 1), 0);
  for (int i = 0; i < 5000; ++i)
    ASSERT_EQ(chaves.PrimeiraLinha(base.mid(qsizetype(i) * 40, 40)), i + 1);
}

TEST(Varredura, TiposDeLinhaEFimDoArquivo) {
  struct Caso {
    int tipo;
    QList<QByteArray> linhas;
    QStringList achados;
  } casos[] = {
      {kTipoS, {S1(), "", S9()}, {S("Erro  2 1/2 [] Tipo não contido no conjunto {S1,S2,S9}")}},
      {kTipoS, {S1(), "X2ABC", S9()}, {S("Erro X2 2 1/2 [X2] Tipo não contido no conjunto {S1,S2,S9}")}},
      // Fragments of the set pass the type test and are not tested further.
      {kTipoS, {S1(), "1-XYZ", "S", S9()}, {}},
      {kTipoI, {I1(), S2(), I9()}, {S("Erro S2 2 1/2 [S2] Tipo não contido no conjunto {I1,I2,I9}")}},
      {kTipoS, {S1(), S2()}, {S("Erro S2 3 0/0 [] Última linha do arquivo deve ser do tipo S9")}},
      {kTipoS,
       {S1(), S1(), S1(), S9()},
       {S("Erro S9 5 0/0 [] Quantidade de linhas tipo S1 (3) diferente do esperado (1)")}},
      {kTipoI,
       {I1(), I1().em(176, 1, "2"), I9()},
       {S("Erro I1 2 176/1 [2] Identificação da estrutura inválida"),
        S("Erro I9 4 0/0 [] Quantidade de linhas tipo I1 (2) diferente do esperado (1)")}},
      {kTipoI, {I1(), I2()}, {S("Erro I2 3 0/0 [] Última linha do arquivo deve ser do tipo I9")}},
  };
  // Lines are joined with CRLF after each, so the trailer is the file's last line.
  for (const Caso &c : casos) {
    QByteArray bytes;
    for (const QByteArray &l : c.linhas)
      bytes += l + "\r\n";
    EXPECT_EQ(Achados(Varre(c.tipo, bytes, Atos())), c.achados) << c.linhas.size();
  }
}

TEST(Varredura, InterrompidaJulgaAUltimaLinhaVarrida) {
  const QByteArray bytes = Arquivo({S1(), S2(), S2("FT0100009998"), S2("FT0100009997"), S9()});
  QList<qsizetype> inicios;
  const auto r = Varre(kTipoS, bytes, Atos(), kHoje, [&](int indice, qsizetype inicio) {
    inicios << inicio;
    return indice < 2;
  });
  EXPECT_TRUE(r.interrompida);
  EXPECT_EQ(r.linhasVarridas, 2);
  EXPECT_EQ(r.linhas, 5);
  EXPECT_EQ(inicios, (QList<qsizetype>{0, 177, 322}));
  EXPECT_EQ(Achados(r), QStringList{S("Erro S2 6 0/0 [] Última linha do arquivo deve ser do tipo S9")});
}

TEST(Varredura, ModelosEncontradosUmaVezNaOrdem) {
  // Codes are listed in first-seen order, each once; ZZ0000 has no act and is left out, while
  // PX1001's number X fits INDEFINIDO. The SP line is not a QZ recipient, leaving 5 of 6 S2, and
  // the unknown code is the single error.
  const auto r = Varre(kTipoS,
                       Arquivo({S1(), S2("FT1200000001").em(3, 6, "FT0601"), S2(), S2("FT0100000002"),
                                S2("X").em(3, 6, "PX1001"), S2().em(3, 6, "ZZ0000"), S2().em(142, 2, "SP"), S9()}),
                       Atos());
  EXPECT_EQ(r.codigosDeModelo, (QStringList{"FT0601", "FT0101", "PX1001"}));
  EXPECT_EQ(r.destinatariosQZ, 5);
  EXPECT_EQ(r.erros, 1);
}

TEST(Varredura, CodigoEmQualquerCaixaAchaSeuAtoENomeiaOComoORegistro) {
  AtosPorCodigo atos = Atos();
  // ChaveDoCodigo gives the map key that AtoDoCodigo finds in any letter case. The entry's codigo
  // is set to the register's spelling, which codigosDeModelo then reports.
  atos[ChaveDoCodigo(QStringLiteral("FT0101"))].codigo = QStringLiteral("FT0101");
  for (const char *codigo : {"FT0101", "ft0101", "Ft0101"}) {
    const AtoDoModelo *a = AtoDoCodigo(atos, QString::fromLatin1(codigo));
    ASSERT_NE(a, nullptr) << codigo;
    EXPECT_EQ(a->formato, QStringLiteral("FT0199999999")) << codigo;
  }
  EXPECT_EQ(AtoDoCodigo(atos, QStringLiteral("ZZ0000")), nullptr);
  // One model in two spellings is one model code, spelled as the register does.
  const auto r = Varre(kTipoS,
                       Arquivo({S1(), S2("FT0100000001").em(3, 6, "ft0101"), S2("FT0100000002"),
                                S2("FT0100000003").em(3, 6, "fT0101"), S9()}),
                       atos);
  EXPECT_TRUE(r.ocorrencias.empty()) << Achados(r).join('\n').toStdString();
  EXPECT_EQ(r.codigosDeModelo, QStringList{"FT0101"});
}

TEST(Varredura, BytesDeForaLidosUmPorColuna) {
  // UTF-8 read byte by byte: "Ç" (C3 87) takes two columns and pushes the
  // rest of the line one column right.
  QByteArray utf8 = S1().em(17, 50, "FABRICA \xC3");
  utf8.insert(25, '\x87');
  const QStringList achados = Achados(kTipoS, {utf8, S9()});
  EXPECT_TRUE(achados.contains(S("Erro S1 1 176/176 [1] Tamanho da linha supera 175 colunas com o texto <1>")))
      << achados.join('\n').toStdString();
  EXPECT_TRUE(achados.filter(S("Endereço deve ser iniciado na coluna 67")).size() == 1);
  // NUL and other control bytes are one column each.
  EXPECT_TRUE(Achados(kTipoS, {S1().em(67, 50, QByteArray("RUA\0\x01A", 6)), S9()}).isEmpty());
}

TEST(AntesDaVarredura, PrimeiraLinhaRemetenteEstrutura) {
  // These checks run before the scan: the first line's type against the kind chosen, the header's
  // CNPJ against the login (an empty login fails), and the structure flag in the last header
  // column, 175 for S and 176 for I.
  const TipoDeArquivo &s = *TipoDoArquivo(kTipoS), &i = *TipoDoArquivo(kTipoI);
  EXPECT_EQ(VerificaPrimeiraLinha(s, S1()), QString());
  EXPECT_EQ(VerificaPrimeiraLinha(i, S1()),
            S("Tipo primeira linha (S1)  não corresponde ao tipo de arquivo selecionado: (Lacração Inicial - Tipo I "
              "(Com MFB) )"));
  EXPECT_EQ(VerificaPrimeiraLinha(s, QByteArray()),
            S("Tipo primeira linha () não corresponde ao tipo de arquivo selecionado: (Senhas Geradas - Tipo S (Sem "
              "MFB))"));
  EXPECT_EQ(VerificaRemetente(s, S1(), S("12345678000195")), QString());
  EXPECT_EQ(VerificaRemetente(i, I1(), S("12345678000195")), QString());
  EXPECT_EQ(VerificaRemetente(s, S1().em(3, 14, "23456789000195"), S("12345678000195")),
            S("CNPJ do usuário (12345678000195) incompatível com o\nindicado no arquivo como <CNPJ do emitente> "
              "(23456789000195)"));
  // The I header's CNPJ is one column further: read at S's columns it differs.
  EXPECT_FALSE(VerificaRemetente(s, I1(), S("12345678000195")).isEmpty());
  EXPECT_FALSE(VerificaRemetente(s, S1(), QString()).isEmpty());
  EXPECT_TRUE(EstruturaReconhecida(s, S1()));
  EXPECT_FALSE(EstruturaReconhecida(s, S1().em(175, 1, "2")));
  EXPECT_FALSE(EstruturaReconhecida(i, I1().corta(175)));
}

TEST(Leiaute, CamposNomeadosEDentroDoRegistro) {
  // S1's field names in column order, as Nome builds them.
  const QStringList s1 = [] {
    QStringList l;
    for (const CampoDoLeiaute &c : CamposDoTipo(QStringLiteral("S1")))
      l << c.Nome();
    return l;
  }();
  EXPECT_EQ(s1, (QStringList{"S1003014", "S1017050", "S1067050", "S1117002", "S1119002", "S1121004", "S1125050",
                             "S1175001"}));
  EXPECT_EQ(CamposDoTipo(QStringLiteral("I1")).size(), 9);
  // Every field lies within its record's length, and fields do not overlap.
  for (const char *tipo : {"S1", "S2", "I1", "I2"}) {
    const int limite = QByteArray(tipo) == "S1" ? 175 : QByteArray(tipo) == "S2" ? 143 : QByteArray(tipo) == "I1" ? 176 : 586;
    int fim = 2;
    for (const CampoDoLeiaute &c : CamposDoTipo(QString::fromLatin1(tipo))) {
      EXPECT_GT(c.coluna, fim) << tipo << c.coluna;
      fim = c.coluna + c.tamanho - 1;
    }
    EXPECT_EQ(fim, limite) << tipo;
  }
}
