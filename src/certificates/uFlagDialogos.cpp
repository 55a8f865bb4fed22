/*
 * Runs a modal declaration the technician must answer before a certificate goes on. It asks up to
 * four yes/no questions, each shown only when the pending record (dm->cdsPendentes) holds the data
 * it asks about. For an ECF whose authorization is PENDENTE it also asks for the two internal
 * seals applied. The seal edits are bound to a RecordCopy of the record's two seal fields, so each
 * typed value is checked by its rule without touching the record. Each showing runs FormShow, each
 * answer re-evaluates Confirmar, and an accepted done applies the copy to the record only after
 * every check passes.
 */
#include "certificates/uFlagDialogos.h"
#include "platform/ui/ModalForm.h"

#include <QApplication>

#include "certificates/uManutencao.h"
#include "certificates/uManutencaoInterno.h"
#include "certificates/uManutencaoRegras.h"
#include "core/SqlQuote.h"
#include "core/uControles.h"
#include "core/uLogin.h"
#include "core/uValorRecusado.h"
#include "platform/dataset/RecordCopy.h"
#include "platform/dataset/widgets/DataBinder.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/RegraDoEsc.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace manutencao;

TfFlagDialogos *fFlagDialogos = nullptr;

namespace {
// The MFD kind for which the applied MFD seal is required and editable; it is compared with
// DS_ECF_MFD exactly, accents and case included.
const QString kRemovivelLacrada = QStringLiteral("REMOVÍVEL LACRADA");

// Reads a field of the current pending record as text, for the visibility rules and the seal
// checks.
QString Campo(const char *nome) { return dm->cdsPendentes->FieldByName(QString::fromLatin1(nome))->AsString(); }
// Gives the refusal messages the field's display name rather than its column name.
QString Rotulo(const char *nome) { return dm->cdsPendentes->FieldByName(QString::fromLatin1(nome))->DisplayName(); }
} // namespace

TfFlagDialogos::TfFlagDialogos(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fFlagDialogos"));
  fFlagDialogos = this;
  setWindowTitle(QStringLiteral("Declaração do interventor:"));
  // The seals are typed into a copy of the record, each checked by its rule
  // as it is written there; "Confirmar" puts them in the record.
  lacres = new RecordCopy(dm->cdsPendentes,
                          {QStringLiteral("NR_LAC_INT_SB_APLICADA"), QStringLiteral("NR_LAC_INT_MFD_APLICADA")}, this);
  // Both seal fields share one check and one completion rule, applied as each value is written
  // into the copy.
  for (const QString &c : {QStringLiteral("NR_LAC_INT_SB_APLICADA"), QStringLiteral("NR_LAC_INT_MFD_APLICADA")})
    lacres->setRule(c, ConfereLacreInterno, CompletaLacreInterno);
  // The binder works on the copy's data set, not on cdsPendentes, so typed seals reach the record
  // only through Apply in done.
  dsPendentes = new DataBinder(lacres->dataSet(), this);
  MostraErrosDaDigitacao(dsPendentes);
  auto *lay = new QVBoxLayout(this);
  const QStringList naoSim{QStringLiteral("NÃO"), QStringLiteral("SIM")};
  // Each group offers NÃO at index 0 and SIM at index 1, which is why AtualizaConfirmar counts
  // index 1. Any change of answer re-evaluates the button.
  const auto grupo = [&](const char *nome, const char *titulo) {
    auto *g = new TRadioGroup(QString::fromLatin1(nome), QString::fromUtf8(titulo), naoSim, this, 2);
    connect(g, &TRadioGroup::itemIndexChanged, this, [this] { AtualizaConfirmar(); });
    lay->addWidget(g);
    return g;
  };
  rgLacres = grupo("rgLacres", "<Números de lacres removidos antes da intervenção>, conferem com os efetivamente "
                               "removidos do ECF?");
  rgMFD = grupo("rgMFD", "<Número da MFD antes da intervenção>, confere com o nº da MFD efetivamente existente no ECF "
                         "antes da intervenção?");
  rgLacreMFD = grupo("rgLacreMFD", "<Número do lacre da MFD antes da intervenção>, confere com o lacre efetivamente "
                                   "existente na MFD antes da intervenção?");
  rgLacreSB = grupo("rgLacreSB",
                    "<Número do lacre Soft Básico antes da intervenção>, confere com o efetivamente removido do ECF?");

  gbRecadastroLacresSBMFD = new QGroupBox(QStringLiteral("Recadastro de lacres internos de SB e MFD:"), this);
  gbRecadastroLacresSBMFD->setObjectName(QStringLiteral("gbRecadastroLacresSBMFD"));
  auto *g = new QGridLayout(gbRecadastroLacresSBMFD);
  const auto edit = [&](const char *campo, const char *rotulo, int linha) {
    auto *e = new QLineEdit(gbRecadastroLacresSBMFD);
    e->setObjectName(QString::fromLatin1(campo));
    dsPendentes->bind(e, QString::fromLatin1(campo));
    g->addWidget(new QLabel(QString::fromUtf8(rotulo), gbRecadastroLacresSBMFD), linha, 0);
    g->addWidget(e, linha, 1);
    return e;
  };
  NR_LAC_INT_SB_APLICADA = edit("NR_LAC_INT_SB_APLICADA", "Lacre SB aplicado: ", 0);
  NR_LAC_INT_MFD_APLICADA = edit("NR_LAC_INT_MFD_APLICADA", "Lacre MFD aplicado:", 1);
  lay->addWidget(gbRecadastroLacresSBMFD);
  // Starts hidden. FormShow shows it only for a PENDENTE authorization whose reason is neither 01
  // nor 04.
  gbRecadastroLacresSBMFD->setVisible(false);

  auto *status = new QLabel(
      QStringLiteral("Assinale as alternativas de acordo com a situação encontrada ao inicializar a manutenção do ECF"),
      this);
  status->setObjectName(QStringLiteral("stMensagens"));
  status->setAutoFillBackground(true);
  QPalette p = status->palette();
  p.setColor(QPalette::Window, kAmarelo);
  status->setPalette(p);
  lay->addWidget(status);
  auto *botoes = new QHBoxLayout;
  btConfirmar = new QPushButton(QStringLiteral("&Confirmar"), this);
  btConfirmar->setObjectName(QStringLiteral("btConfirmar"));
  btConfirmar->setEnabled(false);
  btCancelar = new QPushButton(QStringLiteral("&Retificar/Cancelar"), this);
  btCancelar->setObjectName(QStringLiteral("btCancelar"));
  botoes->addStretch();
  botoes->addWidget(btConfirmar);
  botoes->addWidget(btCancelar);
  lay->addLayout(botoes);
  // Goes through the done override, so the seal checks and the apply run before the dialog closes.
  connect(btConfirmar, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
  // Esc takes the certificate back to be rectified, as the button does.
  RegraDoEsc::respondeAoEsc(btCancelar);
  connect(btCancelar, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
}

// The four questions in a fixed order, walked by FormShow to clear them and by AtualizaConfirmar
// to count them.
QList<TRadioGroup *> TfFlagDialogos::grupos() const { return {rgLacres, rgMFD, rgLacreMFD, rgLacreSB}; }

void TfFlagDialogos::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  // Shows coming from the window system, such as restoring a minimised window, skip FormShow so
  // the answers and typed seals are kept.
  if (e->spontaneous())
    return;
  try {
    FormShow();
  } catch (...) {
    // A failed FormShow may leave the authorization query or the connection open. Both are closed
    // before the error is reported, and the window still sizes and centres itself below.
    dm->cdsTempo3->Close();
    dm->spc()->Close();
    TrataExcecoes(std::current_exception());
  }
  // Which questions show depends on the certificate: the window takes the
  // size they need and is centred again before the window system maps it, so
  // each opening stands where its own questions put it, wholly on the screen.
  if (layout())
    layout()->activate();
  adjustSize();
  QWidget *dono = parentWidget() ? parentWidget()->window() : QApplication::activeWindow();
  CentraJanela(this, dono && dono != this && dono->isVisible() ? dono : nullptr);
}

// Resets the dialog for the current pending record. It clears every answer and shows only the
// questions that have data behind them. When the maintenance form exists, it queries the ECF's
// live authorization to decide whether the seal group shows.
void TfFlagDialogos::FormShow() {
  lacres->Begin();
  if (fManutencao)
    fManutencao->PageControl1->setCurrentIndex(2);
  // Index -1 selects no option, so each opening starts with every question unanswered.
  for (TRadioGroup *g : grupos())
    g->setItemIndex(-1);
  QLineEdit *sbRemovida = fManutencao ? fManutencao->Edit(QStringLiteral("NR_LAC_INT_SB_REMOVIDA")) : nullptr;
  // For example, a record with QT_LACRES_EXT 0 hides the external-seals question and a blank
  // NR_MFD_ANTES hides the MFD question. A hidden question does not count against Confirmar.
  rgLacres->setVisible(dm->cdsPendentes->FieldByName(QStringLiteral("QT_LACRES_EXT"))->AsInteger() > 0);
  rgMFD->setVisible(!Campo("NR_MFD_ANTES").trimmed().isEmpty());
  rgLacreMFD->setVisible(!Campo("NR_LAC_INT_MFD_REMOVIDA").trimmed().isEmpty());
  // Without the maintenance form, sbRemovida is null and this question stays hidden. It also hides
  // when that form shows the removed SB seal read-only.
  rgLacreSB->setVisible(sbRemovida && !SomenteLeitura(sbRemovida) &&
                        !Campo("NR_LAC_INT_SB_REMOVIDA").trimmed().isEmpty());
  // Runs before the early return below, so the button state matches the visible questions even
  // without the maintenance form.
  AtualizaConfirmar();
  if (!fManutencao)
    return;
  const QString serie = fManutencao->DbComboNumFab->currentText();
  // The ECF's live authorization: a ceased one of the same IE keeps its old state.
  ClientDataSet *t = dm->cdsTempo3;
  // cdsTempo3 is shared, so it is cleared first. The connection is held only for Open, and the
  // data set is closed right after reading.
  LimpaClientDataSet(t);
  t->CommandText = QStringLiteral(" SELECT DS_RECADASTRAMENTO FROM VAZORO.TBECF   WHERE CD_IE=") +
                   QuotedStr(Campo("CD_EMPRESA_IE")) + QStringLiteral("    AND NR_SERIE_EQUIPAMENTO=") +
                   QuotedStr(serie) + QStringLiteral("    AND DT_CESSACAO IS NULL");
  {
    ScopedConnection conexao(dm->spc());
    t->Open();
  }
  const QString recadastro =
      t->IsEmpty() ? QString() : t->FieldByName(QStringLiteral("DS_RECADASTRAMENTO"))->AsString();
  t->Close();
  // The reason code is the first two characters of the combo text; an item starting with 01 gives
  // 01.
  const QString motivo = fManutencao->DbComboMotivo->currentText().left(2);
  if (motivo == QStringLiteral("01")) {
    gbRecadastroLacresSBMFD->setVisible(false);
    return;
  }
  ClientDataSet *ecfs = dm->cdsECFCredenciados;
  // Locate serves only to check that the serial is among the credentialed ECFs, ignoring case. The
  // fields read after it come from cdsPendentes.
  if (!ecfs->Active() ||
      !ecfs->Locate(QStringLiteral("NR_SERIE_EQUIPAMENTO"), {serie}, int(LocateOption::CaseInsensitive)))
    return;
  // For example, state PENDENTE with reason 03 shows the group, while the same state with reason
  // 04 hides it. An empty state from a missing live row hides it as well.
  gbRecadastroLacresSBMFD->setVisible(recadastro.trimmed() == QStringLiteral("PENDENTE") &&
                                      motivo != QStringLiteral("04"));
  // The applied MFD seal can be typed only for a REMOVÍVEL LACRADA MFD; otherwise its edit is
  // read-only.
  DefineSomenteLeitura(NR_LAC_INT_MFD_APLICADA, Campo("DS_ECF_MFD") != kRemovivelLacrada);
}

// Uses isHidden, the widget's own hide flag, instead of isVisible, so the count is right before
// the dialog is on screen. For example, three questions shown with two answered SIM give 2 against
// 3 and the button stays off. With no question shown, both counts are 0 and it turns on.
void TfFlagDialogos::AtualizaConfirmar() {
  int visiveis = 0, sim = 0;
  for (TRadioGroup *g : grupos())
    if (!g->isHidden()) {
      ++visiveis;
      sim += g->ItemIndex() == 1;
    }
  btConfirmar->setEnabled(sim == visiveis);
}

// Checks only the re-registration seals, and only when their group shows. The SB seal must be
// present, all digits and positive. An empty MFD seal is refused only for a REMOVÍVEL LACRADA MFD,
// and the MFD seal is checked further only under shared or exclusive protection.
bool TfFlagDialogos::FormCloseQuery() {
  if (gbRecadastroLacresSBMFD->isHidden())
    return true;
  const QString sb = NR_LAC_INT_SB_APLICADA->text().trimmed();
  const QString mfd = NR_LAC_INT_MFD_APLICADA->text().trimmed();
  const QString lsb = Rotulo("NR_LAC_INT_SB_APLICADA"), lmfd = Rotulo("NR_LAC_INT_MFD_APLICADA");
  const auto recusa = [](const QString &m) {
    Dialogs::instance().ShowMessage(m);
    return false;
  };
  if (sb.isEmpty())
    return recusa(lsb + QStringLiteral(" não informado!"));
  if (!ContemSomenteDigitos(sb))
    return recusa(lsb + QStringLiteral(" deve conter somente dígitos!"));
  if (Campo("DS_ECF_MFD") == kRemovivelLacrada && mfd.isEmpty())
    return recusa(lmfd + QStringLiteral(" não informado!"));
  if (NumeroDoLacre(sb) <= 0)
    return recusa(lsb + QStringLiteral(" inválido!"));
  const QString protecao = Campo("DS_ECF_MFD_PROTECAO");
  const bool compartilhado = protecao == QStringLiteral("LACRE COMPARTILHADO COM O");
  // Any other protection text ends the checks with the SB seal alone accepted.
  if (!compartilhado && protecao != QStringLiteral("LACRE EXCLUSIVO"))
    return true;
  if (!ContemSomenteDigitos(mfd))
    return recusa(lmfd + QStringLiteral(" deve conter somente dígitos!"));
  if (NumeroDoLacre(mfd) <= 0)
    return recusa(lmfd + QStringLiteral(" inválido!"));
  // For example, shared protection with SB 1234 and MFD 1235 is refused, and exclusive protection
  // with both at 1234 is refused too.
  if (compartilhado && sb != mfd)
    return recusa(QStringLiteral("Lacre compartilhado para SB e MFD devem ser iguais!"));
  if (!compartilhado && sb == mfd)
    return recusa(QStringLiteral("Lacre exclusivo para SB e MFD devem ser diferentes!"));
  return true;
}

void TfFlagDialogos::done(int r) {
  // On acceptance, the bound edits are first committed into the copy and checked, then the copy is
  // applied to the pending record. A false from either step returns here and keeps the dialog
  // open. On rejection the copy is reloaded instead, so nothing typed reaches the record.
  if (r == QDialog::Accepted) {
    // A seal its rule refused was said as it was written: nothing more here.
    if (!ConfereProtegido([this] { return dsPendentes->updateRecord() && FormCloseQuery(); }))
      return;
    if (!ConfereProtegido([this] {
          lacres->Apply();
          return true;
        }))
      return;
  } else {
    // What was typed goes, unchecked; the record is left as it was.
    lacres->Reload();
  }
  QDialog::done(r);
}
