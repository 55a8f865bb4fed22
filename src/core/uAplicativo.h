#pragma once
// What every window of the program reads from the start-up: its own
// writable folder, the settings file kept open in it and the colour palette.
// The login window sets them; nothing here needs the login window itself.
#include <QColor>
#include <QString>

class IniFile;

// The program's own writable folder, with a trailing "/": the executable's
// folder when it can be written to, otherwise the per-user data folder.
extern QString PastaAplicativo;
// CONFIG.INI in PastaAplicativo, open while the login window lives.
extern IniFile *ConfigIni;

// Resolves PastaAplicativo for an executable in `pastaExecutavel`.
QString ResolvePastaAplicativo(const QString &pastaExecutavel);

// The palette the grids and fields are coloured with; assigned at every
// activation of the login window.
extern QColor CorAzulClaro, CorAzul, CorAzulEscuro, CorVermelhoClaro, CorVermelho, CorVermelhoEscuro, CorCianoClaro,
    CorCiano, CorCianoEscuro, CorAmareloClaro, CorAmarelo, CorAmareloEscuro, CorCinzaClaro, CorCinza, CorCinzaEscuro,
    CorCinzaGelo, CorPrata, CorArdosia, CorLaranjaClaro, CorLaranja, CorLaranjaEscuro, CorBranca;
void DefinePaletaDeCores();
