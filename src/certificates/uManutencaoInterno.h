#pragma once
// What the certificate form's source files share and nobody else needs.
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/remote/ServerConnection.h"
#include "platform/ui/StatusLine.h"

#include <QColor>
#include <QComboBox>
#include <QPointer>
#include <QThread>
#include <functional>

namespace manutencao {

inline const QColor kPrata(192, 192, 192);
inline const QColor kBranco(255, 255, 255);
inline const QColor kAmarelo(255, 255, 0);

// What the ECF box shows when its list has no ECF.
inline const QString kEcfNaoEncontrado = QStringLiteral("<ECF não encontrado>");

inline void Pausa(int ms) { QThread::msleep(ulong(ms)); }

// Clears the status line when the scope ends.
class LimpaStatus {
 public:
  explicit LimpaStatus(StatusLine *s) : s_(s) {}
  ~LimpaStatus() {
    if (s_)
      MostraMensagem(s_, QString());
  }

 private:
  StatusLine *s_;
};

inline bool Editando(const ClientDataSet *ds) {
  return ds && ds->Active() && (ds->State() == DataSetState::Edit || ds->State() == DataSetState::Insert);
}

inline void PoeEmEdicao(ClientDataSet *ds) {
  if (!Editando(ds))
    ds->Edit();
}

} // namespace manutencao

namespace manutencao {

// The acts table of the data module, opened when closed; `LocalizaAto` makes
// the act (letter case ignored) its current row.
bool LocalizaAto(const QString &ato);
QString DoAto(const char *coluna);

// Made before the tool bar is disabled for the work of its button, ended
// after it is enabled again: the focus waits on the form meanwhile and comes
// back to the button clicked. Qt hands the focus of a disabled button to the
// first field, which the next click would leave, running its exit work (the
// taxpayer's look-up) instead of what was clicked.
class FocoNaBarra {
 public:
  FocoNaBarra(QWidget *form, QWidget *barra);
  ~FocoNaBarra();
  FocoNaBarra(const FocoNaBarra &) = delete;
  FocoNaBarra &operator=(const FocoNaBarra &) = delete;

 private:
  QPointer<QWidget> form_, botao_;
};

// A list box of the dialogs: typing allowed, nothing added to the list,
// Courier New when its items are columns.
QComboBox *NovaCaixaDeLista(QWidget *pai, const char *nome, bool colunas);

// Paints an edit's or a box's background.
void CorDeFundo(QWidget *w, const QColor &c);

// What the choice of an ECF copies from its act into the certificate: the
// certificate's field and the act list's column.
struct DadoDoAto {
  const char *destino, *origem;
};
inline constexpr DadoDoAto kDadosDoAto[] = {{"CD_ECF_CNIE", "CD_CNI"},
                                            {"CD_ECF_ATO", "CD_ATO_HOMOLOGATORIO"},
                                            {"CD_ECF_TIPO_EQUIP", "TP_ATO_HOMOLOGATORIO"},
                                            {"CD_ECF_MARCA", "DS_MARCA_ECF"},
                                            {"CD_ECF_MODELO", "DS_MODELO_ECF"},
                                            {"DS_ECF_VERSAO_SB", "DS_VERSAO_SOFTWARE_BASICO"},
                                            {"DS_DISP_VSB_ANTES", "DS_VERSAO_SOFTWARE_BASICO"},
                                            {"DS_ECF_MFD", "DS_MFD"},
                                            {"DS_ECF_MFD_TIPO", "DS_PROTECAO_SB"},
                                            {"DS_ECF_MFD_PROTECAO", "DS_PROTECAO_MFD"},
                                            {"QT_LACRES_EXT", "QT_LACRES_EXT"},
                                            {"CD_CNI", "CD_CNI"}};

} // namespace manutencao
