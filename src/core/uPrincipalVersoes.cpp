// The release notes the "Versões" item shows, newest first. Only what was
// published is kept: the newest entry whole and the heading of the first
// release; notes nobody wrote are not made up.
#include "core/uPrincipal.h"

const QList<NotaDeVersao> &NotasDeVersao() {
  static const QList<NotaDeVersao> notas = {
      {"3.2.5.8",
       "24/05/2021",
       {{1,
         "Técnicos interventores ",
         {"1.1 - Revisa condicionantes para impedimentos relacionados à manutenção do ECF)"}}}},
      {"1.1.0.0", "07/04/2011", {}},
  };
  return notas;
}
