// Check digits and formats of the registration numbers.
#include "core/uFunString.h"

#include "platform/ui/ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace {

struct Caso {
  const char *texto;
  bool esperado;
};

void Confere(bool (*rotina)(const QString &), const char *nome, std::initializer_list<Caso> casos) {
  for (const Caso &c : casos)
    EXPECT_EQ(rotina(QString::fromUtf8(c.texto)), c.esperado) << nome << "(\"" << c.texto << "\")";
}

} // namespace

TEST(Identificadores, CPF) {
  Confere(ValidaCPF, "ValidaCPF",
          {{"11144477735", true}, // both digits right
           {"52998224725", true},
           {"11144477736", false}, // second digit wrong
           {"11144477725", false}, // first digit wrong
           {"00000000000", false}, // one digit repeated, although its digits match
           {"99999999999", false},
           {"1114447773", false},   // ten digits
           {"111444777350", false}, // twelve
           {"111.444.777-35", false},
           {"1114447773A", false},
           {" 1144477735", false},
           {"", false}});
}

TEST(Identificadores, CNPJ) {
  Confere(ValidaCNPJ, "ValidaCNPJ",
          {{"11222333000181", true},
           {"11222333000182", false},
           {"11222333000171", false},
           {"11111111111111", false}, // repeated digit
           {"00000000000000", false},
           {"1122233300018", false},
           {"11.222.333/0001-81", false},
           {"1122233300018A", false},
           {"", false}});
  Confere(ValidaCNPJDigitos, "ValidaCNPJDigitos",
          {{"00000000000000", true}, // no repeated-digit test
           {"11222333000181", true},
           {"11222333000182", false},
           {"A1222333000181", false}, // the letter counts as 0, so the digits no longer match
           {"01222333000181", false},
           {"X0000000000000", true}, // every non-digit is a 0
           {"", false},
           {"1122233300018", false}});
  EXPECT_EQ(ValidaCNPJDigitos(QStringLiteral("A1222333000181")), ValidaCNPJDigitos(QStringLiteral("01222333000181")));
}

TEST(Identificadores, InscricaoQZ) {
  Confere(ValidaIEQZ, "ValidaIEQZ",
          {{"1234567890179", true},
           {"1100390000022", true},
           {"0000000000000", true},
           {" 1234567890179 ", true}, // trimmed
           {"1234567890189", false},  // first check digit wrong
           {"1234567890178", false},  // second check digit wrong
           {"123456789017", false},
           {"12345678901790", false},
           {"123456.890179", false},
           {"123456789-179", false},
           {"", false},
           {"             ", false}});
}

TEST(Identificadores, NIRT) {
  Confere(ValidaNIRT, "ValidaNIRT",
          {{"12345674", true},
           {" 12345674 ", true}, // blanks around are trimmed
           {"12345675", false},
           {"22222222", false}, // repeated digit
           {"00000000", false},
           {"1234567A", false},
           {"1234A674", false},
           {"1234567", false},
           {"123456740", false},
           {"", false}});
}

TEST(Identificadores, UFEDigitos) {
  // A substring test on the list text, as the screens have always done.
  Confere(ValidaUF, "ValidaUF",
          {{"SP", true},
           {"QZ", true},
           {"PN", true},
           {"RO", true},
           {"S", true},
           {"-", true},
           {"P-", true},
           {"XY", false},
           {"sp", false},
           {"", false}});
  Confere(ContemSomenteDigitos, "ContemSomenteDigitos",
          {{"12/05-2020", true},
           {"12:30", true},
           {"a_b", false},
           {"1_2", true},
           {"", true},
           {"12 05", false},
           {"12.5", false},
           {"١٢", false}});
}

TEST(Identificadores, ValidaSomenteDigitosAvisaOUsuario) {
  ScriptedDialogs dialogs;
  EXPECT_TRUE(ValidaSomenteDigitos(QStringLiteral("12/05-2020")));
  EXPECT_TRUE(dialogs.shown().isEmpty());
  EXPECT_FALSE(ValidaSomenteDigitos(QStringLiteral("12a")));
  ASSERT_EQ(dialogs.shown().size(), 1);
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Campo deve conter somente dígitos!"));
}

// ValidaIE per state: a number built from the state's rule, the same with
// another check digit, a wrong length, and the prefix where there is one
// (with check digits recomputed, so only the prefix is wrong).
TEST(Identificadores, InscricaoDeCadaEstado) {
  struct CasoIE {
    const char *uf;
    const char *ie;
    bool esperado;
  };
  const CasoIE casos[] = {
      {"AC", "0100482300112", true},   {"AC", "0100482300113", false},
      {"AC", "0100482300122", false},  {"AC", "010048230011", false},
      {"AC", "0200482300194", false},  {"AL", "240000048", true},
      {"AL", "240000049", false},      {"AL", "24000004", false},
      {"AL", "250000040", false},      {"AM", "041458710", true},
      {"AM", "000000019", true},       {"AM", "041458711", false},
      {"AM", "0414587100", false},     {"AP", "030123459", true},
      {"AP", "030180017", true},       {"AP", "030200008", true},
      {"AP", "030123458", false},      {"AP", "03012345", false},
      {"AP", "040123456", false},      {"AP", "030000009", false}, // below 3000001: refused whatever the digit
      {"BA", "12345663", true},        {"BA", "61234557", true},
      {"BA", "12345664", false},       {"BA", "12345653", false},
      {"BA", "123456630", false},      {"CE", "060000015", true},
      {"CE", "060000016", false},      {"CE", "06000001", false},
      {"DF", "0730000100109", true},   {"DF", "0730000100108", false},
      {"DF", "073000010010", false},   {"DF", "0100482300112", false}, // AC's number: prefix 01, not 07
      {"ES", "082560013", true},       {"ES", "082560014", false},
      {"ES", "0825600130", false},     {"GO", "109876547", true},
      {"GO", "119876540", true},       {"GO", "159876540", true},
      {"GO", "101031051", true}, // remainder 1 inside the special range gives 1
      {"GO", "101031050", false},      {"GO", "109876548", false},
      {"GO", "10987654", false},       {"GO", "129876542", false},
      {"MA", "120000385", true},       {"MA", "120000386", false},
      {"MA", "12000038", false},       {"MA", "130000388", false},
      {"MT", "00130000019", true},     {"MT", "130000019", true}, // nine characters take "00" in front
      {"MT", "00130000018", false},    {"MT", "0130000019", false},
      {"MS", "280000006", true},       {"MS", "280000007", false},
      {"MS", "28000000", false},       {"MS", "290000009", false},
      {"PA", "159999995", true},       {"PA", "159999996", false},
      {"PA", "15999999", false},       {"PA", "169999998", false},
      {"PB", "060000015", true},       {"PB", "060000014", false},
      {"PB", "0600000150", false},     {"PR", "1234567850", true},
      {"PR", "1234567851", false},     {"PR", "1234567840", false},
      {"PR", "123456785", false},      {"PE", "032141840", true},
      {"PE", "18100100000049", true},  {"PE", "032141841", false},
      {"PE", "18100100000048", false}, {"PE", "0321418400", false},
      {"PI", "012345679", true},       {"PI", "012345678", false},
      {"PI", "01234567", false},       {"RJ", "99999993", true},
      {"RJ", "99999994", false},       {"RJ", "999999930", false},
      {"RN", "200400401", true},       {"RN", "200400402", false},
      {"RN", "20040040", false},       {"RS", "2243658792", true},
      {"RS", "2243658793", false},     {"RS", "224365879", false},
      {"RO", "101625213", true},       {"RO", "00000000625213", true},
      {"RO", "101625214", false},      {"RO", "00000000625214", false},
      {"RO", "1016252130", false},     {"RR", "240066281", true},
      {"RR", "240066282", false},      {"RR", "24006628", false},
      {"RR", "250066283", false},      {"SC", "251040852", true},
      {"SC", "251040853", false},      {"SC", "25104085", false},
      {"SE", "271234563", true},       {"SE", "271234564", false},
      {"SE", "2712345630", false},     {"SP", "110042490114", true},
      {"SP", "110042490115", false},   {"SP", "110042491114", false},
      {"SP", "11004249011", false},    {"SP", "P011004243002", true},
      {"SP", "p011004243002", true},   {"SP", "P011004244002", false},
      {"SP", "P01100424300", false},   {"SP", "P01100424300X", false},
      {"TO", "290102278", true},       {"TO", "290102279", false},
      {"TO", "2901022780", false},     {"QZ", "1234567890179", true},
      {"QZ", "1234567890178", false},  {"QZ", "123456789017", false},
  };
  for (const CasoIE &c : casos)
    EXPECT_EQ(ValidaIE(QString::fromLatin1(c.ie), QString::fromLatin1(c.uf)), c.esperado)
        << "ValidaIE(\"" << c.ie << "\", \"" << c.uf << "\")";
}

TEST(Identificadores, InscricaoRecusadaPelaForma) {
  // A separator anywhere, a blank, an unknown or lower-case state, an empty IE.
  for (const char *ie : {"24.000004-8", "240000048.", "24000004/8", "24000004_8", "2400 00048", "24000004\\8",
                         "24000004;8", "24000004,8", "24000004:8", " 240000048"})
    EXPECT_FALSE(ValidaIE(QString::fromLatin1(ie), QStringLiteral("AL"))) << ie;
  EXPECT_FALSE(ValidaIE(QStringLiteral("240000048"), QStringLiteral("al")));
  EXPECT_FALSE(ValidaIE(QStringLiteral("240000048"), QStringLiteral("PN")));
  EXPECT_FALSE(ValidaIE(QStringLiteral("240000048"), QStringLiteral("XX")));
  EXPECT_FALSE(ValidaIE(QString(), QStringLiteral("AL")));
  EXPECT_FALSE(ValidaIE(QStringLiteral("24000004A"), QStringLiteral("AL")));
}

TEST(Identificadores, FiltrosEMarcadores) {
  EXPECT_EQ(SomenteNumeros(QStringLiteral("R$ 1.234,56")), QStringLiteral("1234,56"));
  EXPECT_EQ(SomenteNumeros(QStringLiteral("abc")), QString());
  EXPECT_EQ(FiltraCaracteres(QStringLiteral("12/05-2020 x"), QStringLiteral("/")), QStringLiteral("12/052020"));
  EXPECT_EQ(MarcaCaracteresNaoHexadecimais(QStringLiteral("12AF")), QString());
  EXPECT_EQ(MarcaCaracteresNaoHexadecimais(QStringLiteral("12af")),
            QStringLiteral("O código <12af> contem caracteres inválidos\nnas posições indicadas por (?)\n12??"));
  EXPECT_EQ(MarcaCaracteresNaoHexadecimais(QStringLiteral("G1 2")).section(QLatin1Char('\n'), 2),
            QStringLiteral("?1?2"));
}

TEST(Identificadores, DigitoDoCodigo) {
  const std::pair<const char *, const char *> casos[] = {{"12345", "6"}, {"00123", "1"}, {"123", "2"}, {"00122", "6"},
                                                         {"99999", "6"}, {"1234A", ""},  {" 1234", ""}};
  for (auto [codigo, digito] : casos)
    EXPECT_EQ(DigitoVerificadorDoCodigo(QString::fromLatin1(codigo)), QString::fromLatin1(digito)) << codigo;
}

TEST(Identificadores, Formatadores) {
  const std::pair<QString, QString> casos[] = {
      {FormataCPF(QStringLiteral(" 11144477735 ")), QStringLiteral("111.444.777-35")},
      {FormataCPF(QStringLiteral(" 1114447773 ")), QStringLiteral("1114447773")},
      {FormataCNPJ(QStringLiteral("11222333000181")), QStringLiteral("11.222333/0001-81")},
      {FormataCNPJ(QStringLiteral("1122233300018")), QStringLiteral("1122233300018")},
      {FormataCNPJ(QStringLiteral(" 1222333000181")), QStringLiteral(" 1.222333/0001-81")}, // not trimmed
      {FormataCEP(QStringLiteral(" 01310100")), QStringLiteral("01.310.100")},
      {FormataCEP(QStringLiteral("0131010")), QStringLiteral("0131010")},
      {FormataIEQZ(QStringLiteral("1234567890179"), QStringLiteral("QZ")), QStringLiteral("123456789-0179")},
      {FormataIEQZ(QStringLiteral("1234567890179"), QStringLiteral("SP")), QStringLiteral("1234567890179")},
      {FormataIEQZ(QStringLiteral("123456789017"), QStringLiteral("QZ")), QStringLiteral("123456789017")},
      {FormataNIRT(QStringLiteral("12345674")), QStringLiteral("1234567-4")},
      {FormataCodigoComDigito(QStringLiteral("123456")), QStringLiteral("12345-6")},
      {FormataCodigoComDigito(QStringLiteral("12345")), QStringLiteral("12345")},
      {FormataCodigoComDigitoAut(QStringLiteral("000017")), QStringLiteral("00001-7")},
  };
  for (const auto &[obtido, esperado] : casos)
    EXPECT_EQ(obtido, esperado);
}

TEST(Identificadores, NumeroDeLacre) {
  struct CasoLacre {
    const char *prefixo, *numero;
    bool mascara;
    const char *esperado;
  };
  const CasoLacre casos[] = {
      {"12345", "77", true, "01234-5/000077"},
      {"12345", "77", false, "012345000077"},
      {"12345", " 77 ", false, "012345000077"},
      {"12345", "0", true, ""},
      {"12345", "", true, ""},
      {"12345", "123456789", true, "123456789"}, // 7 to 11 characters: unchanged, no mask
      {"12345", "1234567890123", true, "1234567890123"},
      {"1", "123456789012", true, "12345-6/789012"}, // 12 characters stay as they are
      {"1", "ABCDEFGHIJKL", false, "ABCDEFGHIJKL"},
      {"XY", "77", true, "77"}, // the prefix is not a number
      {"12345", "7A", true, "7A"},
  };
  for (const CasoLacre &c : casos)
    EXPECT_EQ(FormataNumeroLacre(QString::fromLatin1(c.prefixo), QString::fromLatin1(c.numero), c.mascara),
              QString::fromLatin1(c.esperado))
        << c.prefixo << " / " << c.numero;
}
