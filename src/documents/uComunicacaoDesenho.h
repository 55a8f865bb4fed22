#pragma once
// The notice of a change of PAF-ECF program or UAP as a picture: its texts on
// the blank form and its authentication code, pure functions of the
// communication's row and of the ECFs found for its 24 slots.
#include "uAtestadoDesenho.h"

#include <QList>
#include <QString>

// Slots of a communication: CD_ECF_NUMFAB1 to CD_ECF_NUMFAB24.
constexpr int kSlotsDaComunicacao = 24;

// The ECF rows of the slots, in slot order; a null Registro where the slot
// is empty or its ECF was not found. Each row holds NR_SERIE_EQUIPAMENTO,
// CD_ATO_HOMOLOGATORIO, TP_ATO_HOMOLOGATORIO, DS_MARCA_ECF, DS_MODELO_ECF
// and DS_VERSAO_SOFTWARE_BASICO.
using ECFsDaComunicacao = QList<Registro>;

// MD5 of the communication's values, each trimmed and followed by "/", then
// the serial of each ECF found, followed by "/".
QString CodigoDaComunicacao(const Registro &com, const ECFsDaComunicacao &ecfs);

// Texts of the notice, in drawing order, the mark last when due. Slot n's
// row has its top at 560 + 32 * (n - 1); a slot without ECF stays empty.
QList<TextoNoFormulario> TextosDaComunicacao(const Registro &com, const ECFsDaComunicacao &ecfs,
                                             const ContextoDoAtestado &c);
