#pragma once
// The accessory lists of an ECF's use authorization: the registered PAF-ECF
// programs of a developer company (by the MD5 of their main file) and the
// registration acts of UAP units. The re-registration, the initial-sealing
// data, the authorization register and the PAF/UAP notice fill their boxes
// with these routines, and cut the stored values out of the item texts here.
#include <QString>
#include <functional>

class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QWidget;

struct ResultadoBuscaMD5 {
  QString tcr;           // the developer TCR searched, six digits; empty when nothing was searched
  int registros = 0;     // rows listed
  bool digitado = false; // the TCR was typed by the user
};

// Fills combo with the programs of the developer TCR; an empty tcr asks for it
// (asked again after a refused one; Cancel leaves the list as it was). The
// status line is cleared and the connection closed on every way out.
// `antesDaLista`, when given, runs with the six-digit TCR once it is known and
// before the list is read, the connection open.
ResultadoBuscaMD5 Preenche_ComboMD5(QComboBox *combo, const QString &tcr, QLabel *status,
                                    const std::function<void(const QString &tcr)> &antesDaLista = {});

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

// The acts table of the data module (opened when closed) with `ato` (letter
// case ignored) as its current row; false when it is not there.
bool LocalizaAtoDeRegistro(const QString &ato);
// A column of the acts table's current row.
QString DoAtoDeRegistro(const char *coluna);

// Whether a key pressed in a list box would change its text: the lists take
// only their own items, by arrow, page, F4 or the mouse.
bool TeclaAlteraTexto(const QKeyEvent *k);
// Shows the refusal of typing in a list box.
void RecusaDigitacaoNaLista();

// A UAP unit's fabrication number as typed: "<Número de Fabricação UAP> não
// informado!" when blank, "... somente dígitos!" when not digits, else empty.
QString ProblemaDoNumeroUAP(const QString &numero);

// The accessory boxes of a dialog: type, PAF MD5, UAP act and UAP number.
struct CaixasDeAcessorio {
  QComboBox *tipo = nullptr;
  QComboBox *md5 = nullptr;
  QComboBox *uap = nullptr;
  QLineEdit *fab = nullptr;
};

// The accessory checks of an OK closing, on enabled boxes. `problema` comes
// in with the caller's earlier problem, and a later check replaces it; `foco`
// is set, where `focavel` allows, to the box at fault. The MD5 box is emptied
// after a problem and when disabled. False: a refusal was shown at once
// (a program or act not "ATIVO") and the dialog stays open.
bool ConfereAcessorios(const CaixasDeAcessorio &c, const QString &numeroDeFabricacaoDoECF, QString &problema,
                       QWidget *&foco, const std::function<bool(QWidget *)> &focavel);
