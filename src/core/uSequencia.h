#pragma once
// The yearly rows of the certificate and process sequences (TBSEQUENCIA,
// kinds 'E' and 'P'). The login keeps next year's ready in December; the
// certificate form makes sure the current year's exist early in January.
#include <QDateTime>
#include <QString>

// True when the upkeep runs: the server day ("MMdd") lies from inicio to
// fim inclusive, or the environment is training (1) or development (2).
bool PeriodoDeSemeadura(const QDateTime &servidor, const QString &inicio, const QString &fim, int ambiente);

// Adds the two rows of `ano` with value 0 when that year has no row at all,
// through the data module's cdsGenerico. A row another workstation added in
// the meantime (unique key) is no error. With ignoraFalhasDaInclusao any
// failure of the inserts is passed over; otherwise it is raised. A failure
// of the query is always raised. The connection is closed at the end.
void SemeiaSequencias(int ano, bool ignoraFalhasDaInclusao = false);
