#pragma once
// The pending certificate record: its 152 fields in file order, with the
// properties the grids and messages show, and the presentation rule applied
// to the dataset once it is created.
#include "common/DataPacket.h"

#include <QString>
#include <vector>

class ClientDataSet;

struct CampoPendente {
  const char *nome;
  FieldType tipo;
  int tamanho; // text width; decimal precision
  int escala;  // decimal scale
  bool obrigatorio;
  const char *titulo;  // nullptr: untitled (the field's name shows)
  const char *mascara; // EditMask
  const char *formato; // DisplayFormat
  bool visivel;        // false: hidden in grids
};

// The 152 fields in the order of the file layout.
const std::vector<CampoPendente> &CamposPendentes();

// Closes ds, gives it the 152 field definitions, creates it empty and sets
// each field's title, mask, format, required flag and grid visibility.
void CriaDataSetPendentes(ClientDataSet *ds);

// The presentation rule by field type (integer, float, date and date-time
// formats; masks of the fields named CEP, CPF, INSC_ESTADUAL and CNPJ).
// Decimal and timestamp fields keep their own formats.
void PreparaDataSet(ClientDataSet *ds);
