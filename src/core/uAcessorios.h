#pragma once
// The accessory lists of an ECF's use authorization: the registered PAF-ECF
// programs of a developer company (by the MD5 of their main file) and the
// registration acts of UAP units. The re-registration, the initial-sealing
// data, the authorization register and the PAF/UAP notice fill their boxes
// with these routines, and cut the stored values out of the item texts here.
#include <QString>

class QComboBox;
class QLabel;

struct ResultadoBuscaMD5 {
  QString tcr;           // the developer TCR searched, six digits; empty when nothing was searched
  int registros = 0;     // rows listed
  bool digitado = false; // the TCR was typed by the user
};

// Fills combo with the programs of the developer TCR; an empty tcr asks for it
// (asked again after a refused one; Cancel leaves the list as it was). The
// status line is cleared and the connection closed on every way out.
ResultadoBuscaMD5 Preenche_ComboMD5(QComboBox *combo, const QString &tcr, QLabel *status);

// Refills combo with the UAP registration acts while the accessory text is
// exactly "UAP"; the status line shows the wait text meanwhile.
void Preenche_ComboUAP(QComboBox *combo, const QString &tipoAcessorio, QLabel *status);

// The item texts of the two lists.
QString ItemMD5(const QString &md5, const QString &versao, const QString &situacao);
QString ItemUAP(const QString &ato, const QString &marca, const QString &modelo, const QString &versao,
                const QString &status, const QString &dataFinal);
// The digest of an MD5 item: its text up to the first blank (none: empty).
QString MD5DoItem(const QString &item);
// The act code of a UAP or act-list item: up to the first blank, trimmed.
QString AtoDoItem(const QString &item);
// The "tail" of a UAP item, its status part as the initial sealing tests it.
QString CaudaDoItemUAP(const QString &item);
