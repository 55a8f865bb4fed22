#pragma once
// The rules every window of the program keeps, installed on the application
// once at start, by the program and by the tests alike.
#include "platform/ui/CampoComMascara.h"
#include "platform/ui/ColagemNaLista.h"
#include "platform/ui/ModalForm.h"
#include "platform/ui/RegraDoEsc.h"
#include "platform/ui/RodaComFoco.h"
#include "platform/ui/SegundoClique.h"
#include "platform/ui/TextoSimples.h"
#include "platform/ui/TrabalhoDaJanela.h"

inline void InstalaRegrasDasJanelas() {
  // Esc in the forms as the program has it.
  RegraDoEsc::instala();
  // Labels show the program's texts as written.
  TextoSimples::instala();
  // A masked field clicked past its typed text is typed from its first blank.
  CampoComMascara::instala();
  // A paste into a list box's text is typed there, refused where typing is.
  ColagemNaLista::instala();
  // The wheel changes only the box the user is in.
  RodaComFoco::instala();
  // A double click on a window that its first click closes is that window's.
  SegundoClique::instala();
  // Dialogs open centred, one title bar neither above nor below.
  LugarDasJanelas::instala();
  // Keys sent to a window a box blocks are the box's once it shows.
  TrabalhoDaJanela::instala();
}
