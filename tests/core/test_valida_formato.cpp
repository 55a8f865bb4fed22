// A serial number against its act's mask: prefix, length and per-position rules.
#include "core/uValidaFormato.h"

#include <gtest/gtest.h>

TEST(ValidaFormato, Cases) {
  const struct {
    const char *numero, *formato, *resultado;
  } casos[] = {
      {"AB139999", "AB1_9999",
       "  Erro - <AB139999->AB1?9999> Número imcompatível com o formato <AB1_9999> nas posições indicadas por <?> "},
      {"AB129999", "AB1_9999", ""},
      {" AB119999 ", " AB1_9999", ""},
      {"AC129999", "AB1_9999",
       "  Erro - As 3 posições iniciais do número <AC129999> diferem das 3 posicoes iniciais do formato <AB1_9999>"},
      {"", "INDEFINIDO", ""},
      {"QUALQUER'1", "INDEFINIDO", ""},
      {"", "AB1_9999", "  Erro - Validação do formato: Número de fabricação não informado"},
      {"X12345", "X99999",
       "  Erro - As 4 posições iniciais do número <X12345> diferem das 4 posicoes iniciais do formato <X99999>"},
      {"X99912", "X99999", ""},
      {"9A5", "1X9", ""},
      {"1a5", "1X9", "  Erro - <1a5->1?5> Número imcompatível com o formato <1X9> nas posições indicadas por <?> "},
      {"AB1299990", "AB1_9999",
       "  Erro - Número de fabricação <AB1299990> incompatível com o respectivo formato <AB1_9999>"},
      {"12-3/x", "99-9/a", ""},
      {"12.3/4", "99-9/9", ""},
      {"12-334", "99-9/9",
       "  Erro - <12-334->12-3?4> Número imcompatível com o formato <99-9/9> nas posições indicadas "
       "por <?> "},
      // A typed "?" where the mask takes anything fits; elsewhere it is refused.
      {"12?3/4", "99-9/9", ""},
      {"12?3?4", "99-9/9",
       "  Erro - <12?3?4->12?3?4> Número imcompatível com o formato <99-9/9> nas posições indicadas por <?> "},
      {"1?5", "199", "  Erro - <1?5->1?5> Número imcompatível com o formato <199> nas posições indicadas por <?> "},
  };
  for (const auto &c : casos)
    EXPECT_EQ(ValidaFormato(QString::fromUtf8(c.numero), QString::fromUtf8(c.formato)).toStdString(),
              std::string(c.resultado))
        << c.numero << " / " << c.formato;
}
