/*
 * Collects the extra data for an initial sealing: the applied SB and MFD seal numbers and, when
 * the act's type calls for them, the PAF or UAP accessory. The dialog edits a RecordCopy of the
 * pending record (dm->cdsPendentes), not the record itself. On show, FormShow begins the copy and
 * decides from the ECF data and the act's type which seal fields and accessory boxes are editable.
 * AplicaRegras and Habilita then keep the boxes in step with the accessory type, emptying the
 * fields of any box they disable. OK runs FormCloseQuery, which checks seals and accessories and,
 * if they pass, applies the copy to the pending record; Cancel reloads the copy. ECF and act data
 * are read from the open fManutencao form when it exists, else from the record.
 */
#include "certificates/uLacracaoInicial.h"

#include "certificates/uManutencao.h"
#include "certificates/uManutencaoInterno.h"
#include "certificates/uManutencaoRegras.h"
#include "core/uAcessorios.h"
#include "core/uLogin.h"
#include "core/uValidaFormato.h"
#include "core/uValorRecusado.h"
#include "platform/dataset/RecordCopy.h"
#include "platform/dataset/widgets/DataBinder.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Digitacao.h"
#include "platform/ui/RegraDoEsc.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

using namespace manutencao;

TfLacracaoInicial *fLacracaoInicial = nullptr;

namespace {
// The only DS_ECF_MFD value for which an MFD seal number is asked, both in FormShow and in
// FormCloseQuery.
const QString kRemovivelLacrada = QStringLiteral("REMOVÍVEL LACRADA");

// The fields the dialog edits; they reach the pending record by OK only.
const QStringList &CamposDoDialogo() {
  // CD_TCR_DESENVOLVEDORA has no widget; btBuscaMD5Click writes it. Campo matches names against
  // this list case-insensitively.
  static const QStringList campos{QStringLiteral("NR_LAC_INT_SB_APLICADA"), QStringLiteral("NR_LAC_INT_MFD_APLICADA"),
                                  QStringLiteral("TP_ACESSORIO"),           QStringLiteral("CD_MD5"),
                                  QStringLiteral("CD_ATO_REGISTRO_UAP"),    QStringLiteral("NM_FABRICAO_UAP"),
                                  QStringLiteral("CD_TCR_DESENVOLVEDORA")};
  return campos;
}

} // namespace

TfLacracaoInicial::TfLacracaoInicial(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fLacracaoInicial"));
  fLacracaoInicial = this;
  setWindowTitle(QStringLiteral("Informações adicionais de Lacração Inicial"));
  // Every widget below is bound to this copy's dataset, so typing reaches cdsPendentes only
  // through dados->Apply in FormCloseQuery.
  dados = new RecordCopy(dm->cdsPendentes, CamposDoDialogo(), this);
  // The UAP number is digits only, checked as it is written.
  dados->setRule(QStringLiteral("NM_FABRICAO_UAP"), [](Field &f) {
    if (!ContemSomenteDigitos(f.AsString()))
      throw EDatabaseError(QStringLiteral("Campo deve conter somente dígitos!"));
  });
  dsPendentes = new DataBinder(dados->dataSet(), this);
  MostraErrosDaDigitacao(dsPendentes);
  auto *lay = new QVBoxLayout(this);

  auto *lacres = new QGroupBox(QStringLiteral("Lacres originais: "), this);
  auto *gl = new QGridLayout(lacres);
  // Each line edit is bound to a field of the copy and passes its events through eventFilter,
  // which colours it on focus.
  const auto edit = [this](QWidget *pai, const char *campo) {
    auto *e = new QLineEdit(pai);
    e->setObjectName(QString::fromLatin1(campo));
    dsPendentes->bind(e, QString::fromLatin1(campo));
    e->installEventFilter(this);
    return e;
  };
  NR_LAC_INT_SB_APLICADA = edit(lacres, "NR_LAC_INT_SB_APLICADA");
  NR_LAC_INT_MFD_APLICADA = edit(lacres, "NR_LAC_INT_MFD_APLICADA");
  gl->addWidget(new QLabel(QStringLiteral("Lacre Soft.Básico:"), lacres), 0, 0);
  gl->addWidget(NR_LAC_INT_SB_APLICADA, 1, 0);
  gl->addWidget(new QLabel(QStringLiteral("Lacre MFD:"), lacres), 0, 1);
  gl->addWidget(NR_LAC_INT_MFD_APLICADA, 1, 1);
  lay->addWidget(lacres);

  GroupBoxAcessorios = new QGroupBox(QStringLiteral("Outras informações: "), this);
  GroupBoxAcessorios->setObjectName(QStringLiteral("GroupBoxAcessorios"));
  auto *ga = new QGridLayout(GroupBoxAcessorios);
  // Combos are editable so their line edit shows the bound text, but NoInsert keeps typed text out
  // of the list. Both the combo and its inner line edit are filtered, since key presses go to the
  // line edit.
  const auto combo = [this](const char *nome, const char *campo) {
    auto *c = new QComboBox(GroupBoxAcessorios);
    c->setObjectName(QString::fromLatin1(nome));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    dsPendentes->bind(c, QString::fromLatin1(campo));
    c->installEventFilter(this);
    c->lineEdit()->installEventFilter(this);
    return c;
  };
  DBComboTipoAcessorio = combo("DBComboTipoAcessorio", "TP_ACESSORIO");
  // The empty first item lets the type be unset; AplicaRegras then leaves only the type box
  // enabled in the group.
  DBComboTipoAcessorio->addItems({QString(), QStringLiteral("PAF"), QStringLiteral("UAP")});
  dbComboMD5 = combo("dbComboMD5", "CD_MD5");
  dbComboMD5->setMaxVisibleItems(20);
  dbComboMD5->setFont(QFont(QStringLiteral("Courier New"), 9));
  dbComboUAP = combo("dbComboUAP", "CD_ATO_REGISTRO_UAP");
  dbComboUAP->setFont(QFont(QStringLiteral("Courier New"), 9));
  dbComboUAP->setMinimumWidth(640);
  btBuscaMD5 = new QPushButton(QStringLiteral("..."), GroupBoxAcessorios);
  btBuscaMD5->setObjectName(QStringLiteral("btBuscaMD5"));
  btBuscaMD5->setFixedWidth(30);
  btBuscaMD5->setAutoDefault(false);
  NM_FABRICAO_UAP = edit(GroupBoxAcessorios, "NM_FABRICAO_UAP");
  // Ten characters at most; the rule set on the copy rejects non-digits when the value is written.
  NM_FABRICAO_UAP->setMaxLength(10);
  ga->addWidget(new QLabel(QStringLiteral("Tipo Acessório:"), GroupBoxAcessorios), 0, 0);
  ga->addWidget(DBComboTipoAcessorio, 1, 0);
  ga->addWidget(new QLabel(QStringLiteral("MD-5"), GroupBoxAcessorios), 2, 0);
  auto *md5 = new QHBoxLayout;
  md5->addWidget(dbComboMD5, 1);
  md5->addWidget(btBuscaMD5);
  ga->addLayout(md5, 3, 0);
  ga->addWidget(new QLabel(QStringLiteral("Ato de Registro UAP"), GroupBoxAcessorios), 4, 0);
  ga->addWidget(dbComboUAP, 5, 0);
  ga->addWidget(new QLabel(QStringLiteral("Número de Fabricação UAP"), GroupBoxAcessorios), 6, 0);
  ga->addWidget(NM_FABRICAO_UAP, 7, 0);
  lay->addWidget(GroupBoxAcessorios);

  auto *botoes = new QHBoxLayout;
  btOk = new QPushButton(QStringLiteral("OK"), this);
  btOk->setObjectName(QStringLiteral("btOk"));
  btOk->setAutoDefault(false);
  btCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
  btCancelar->setObjectName(QStringLiteral("btCancelar"));
  btCancelar->setAutoDefault(false);
  botoes->addStretch();
  botoes->addWidget(btOk);
  botoes->addWidget(btCancelar);
  lay->addLayout(botoes);
  stMensagens = new StatusLine(this);
  stMensagens->setObjectName(QStringLiteral("stMensagens"));
  stMensagens->setBackground(kAmarelo);
  lay->addWidget(stMensagens);

  connect(DBComboTipoAcessorio, &QComboBox::currentTextChanged, this,
          [this] { Protegido([this] { DBComboTipoAcessorioChange(); }); });
  connect(btBuscaMD5, &QPushButton::clicked, this, [this] { Protegido([this] { btBuscaMD5Click(); }); });
  // OK and Cancel both go through done, which runs the checks or the reload.
  connect(btOk, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
  RegraDoEsc::respondeAoEsc(btCancelar);
  connect(btCancelar, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
  EnterPassaAoProximo(this);
}

Field *TfLacracaoInicial::Campo(const QString &nome) const {
  // The fields the dialog edits are its copy's; the rest the pending record's.
  if (CamposDoDialogo().contains(nome, Qt::CaseInsensitive))
    return dados->dataSet()->FieldByName(nome);
  return dm->cdsPendentes->FieldByName(nome);
}

QString TfLacracaoInicial::Valor(const char *nome) const { return Campo(QString::fromLatin1(nome))->AsString(); }

// Only a non-null field is cleared, so emptying an already empty field never puts its dataset into
// edit mode.
void TfLacracaoInicial::Esvazia(const QString &nome) {
  Field *f = Campo(nome);
  if (f->IsNull())
    return;
  PoeEmEdicao(f->DataSet());
  f->Clear();
}

void TfLacracaoInicial::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  // Shows sent by the window system, such as restoring a minimised window, are spontaneous and
  // skipped, so FormShow, which begins the copy and empties fields, runs only on a show the
  // program asks for.
  if (e->spontaneous())
    return;
  Protegido([this] { FormShow(); });
}

void TfLacracaoInicial::FormShow() {
  // The copy is begun before any field is read or emptied below, since every field emptied here
  // belongs to the copy.
  dados->Begin();
  const QString tipoSB = Valor("DS_ECF_MFD_TIPO");
  // A containment test in the combined text: a type of ETIQUETA or LACRE makes the SB seal
  // editable. The empty type is excluded first because an empty string is contained in any text.
  const bool sb = !tipoSB.isEmpty() && QStringLiteral("ETIQUETA/LACRE").contains(tipoSB);
  if (!sb)
    Esvazia(QStringLiteral("NR_LAC_INT_SB_APLICADA"));
  DefineSomenteLeitura(NR_LAC_INT_SB_APLICADA, !sb);
  const bool mfd = Valor("DS_ECF_MFD") == kRemovivelLacrada;
  if (!mfd)
    Esvazia(QStringLiteral("NR_LAC_INT_MFD_APLICADA"));
  DefineSomenteLeitura(NR_LAC_INT_MFD_APLICADA, !mfd);

  // With the certificate form open, the act is taken from what its edit shows rather than from the
  // record.
  const QString ato = fManutencao ? fManutencao->Edit(QStringLiteral("CD_ECF_ATO"))->text() : Valor("CD_ECF_ATO");
  const QString tipo = LocalizaAto(ato) ? DoAto("TP_ATO_HOMOLOGATORIO") : QString();
  // The same containment test: ECF-IF or ECF-MFB requires accessories. An act that LocalizaAto
  // doesn't find gives an empty type and no requirement.
  const bool exigido = !tipo.isEmpty() && QStringLiteral("ECF-IF/ECF-MFB").contains(tipo);
  GroupBoxAcessorios->setEnabled(exigido);
  if (exigido) {
    GroupBoxAcessorios->setTitle(QStringLiteral("Acessórios ") + tipo);
    // AplicaRegras reads the group's enabled state set just above, so it must follow setEnabled.
    AplicaRegras();
    if (dbComboUAP->isEnabled())
      Preenche_ComboUAP(dbComboUAP, DBComboTipoAcessorio->currentText(), stMensagens);
  } else {
    GroupBoxAcessorios->setTitle(QStringLiteral("Acessórios: (NÃO EXIGIDO: ") + tipo + u')');
    // Without a requirement, the accessory fields are emptied and AplicaRegras then disables every
    // box in the disabled group.
    for (const char *c : {"TP_ACESSORIO", "CD_ATO_REGISTRO_UAP", "CD_MD5", "NM_FABRICAO_UAP"})
      Esvazia(QString::fromLatin1(c));
    AplicaRegras();
  }
}

// Enabling turns a box white unless it has focus, which leaves eventFilter's yellow in place.
// Disabling turns it silver and, for the four accessory boxes, empties both the bound field and
// the shown text. Example: switching the type from UAP to PAF disables dbComboUAP and
// NM_FABRICAO_UAP, clearing CD_ATO_REGISTRO_UAP and NM_FABRICAO_UAP.
void TfLacracaoInicial::Habilita(QWidget *w, bool habilitado) {
  w->setEnabled(habilitado);
  if (habilitado) {
    if (!w->hasFocus())
      CorDeFundo(w, kBranco);
    return;
  }
  CorDeFundo(w, kPrata);
  const QString campo = w == DBComboTipoAcessorio ? QStringLiteral("TP_ACESSORIO")
                        : w == dbComboMD5         ? QStringLiteral("CD_MD5")
                        : w == dbComboUAP         ? QStringLiteral("CD_ATO_REGISTRO_UAP")
                        : w == NM_FABRICAO_UAP    ? QStringLiteral("NM_FABRICAO_UAP")
                                                  : QString();
  if (campo.isEmpty())
    return;
  if (!Campo(campo)->AsString().isEmpty())
    Esvazia(campo);
  if (auto *c = qobject_cast<QComboBox *>(w))
    c->setEditText(QString());
  else if (auto *e = qobject_cast<QLineEdit *>(w))
    e->clear();
}

void TfLacracaoInicial::AplicaRegras() {
  const bool grupo = GroupBoxAcessorios->isEnabled();
  // Trimmed, so " UAP" typed in the editable combo still counts. Any text other than UAP or PAF
  // leaves only the type box enabled.
  const QString tipo = DBComboTipoAcessorio->currentText().trimmed();
  Habilita(DBComboTipoAcessorio, grupo);
  Habilita(dbComboUAP, grupo && tipo == QStringLiteral("UAP"));
  Habilita(NM_FABRICAO_UAP, grupo && tipo == QStringLiteral("UAP"));
  Habilita(dbComboMD5, grupo && tipo == QStringLiteral("PAF"));
  // The search button follows the MD5 box, so it is only usable when PAF is chosen.
  btBuscaMD5->setEnabled(dbComboMD5->isEnabled());
}

void TfLacracaoInicial::DBComboTipoAcessorioChange() {
  // The box emptied because the record is gone (the pending list closed):
  // there is nothing to apply its rules to.
  ClientDataSet *copia = dados->dataSet();
  Field *tipo = copia->Active() ? copia->FindField(QStringLiteral("TP_ACESSORIO")) : nullptr;
  if (!tipo)
    return;
  // The choice reaches the record before the rules empty other fields (and
  // refresh every box from the record).
  if (tipo->AsString() != DBComboTipoAcessorio->currentText()) {
    PoeEmEdicao(tipo->DataSet());
    tipo->setAsString(DBComboTipoAcessorio->currentText());
  }
  AplicaRegras();
  // Only UAP reloads its list here; the MD5 list is filled on demand by btBuscaMD5Click.
  if (DBComboTipoAcessorio->currentText() == QStringLiteral("UAP"))
    Preenche_ComboUAP(dbComboUAP, DBComboTipoAcessorio->currentText(), stMensagens);
}

void TfLacracaoInicial::btBuscaMD5Click() {
  // An empty filter is passed; with zero records found, nothing in the record changes.
  const ResultadoBuscaMD5 r = Preenche_ComboMD5(dbComboMD5, QString(), stMensagens);
  if (r.registros == 0)
    return;
  // The TCR returned with the MD5 list goes to a field that has no widget; it is held in the copy
  // until Apply.
  Field *tcr = Campo(QStringLiteral("CD_TCR_DESENVOLVEDORA"));
  PoeEmEdicao(tcr->DataSet());
  tcr->setAsString(r.tcr);
  // The edit text is emptied, so an MD5 must be picked from the refreshed list.
  dbComboMD5->setEditText(QString());
  if (!SomenteLeitura(dbComboMD5))
    dbComboMD5->setFocus();
}

bool TfLacracaoInicial::FormCloseQuery() {
  // Text still pending in the widgets is written to the copy first; a value the binder or a field
  // rule refuses keeps the dialog open.
  if (!dsPendentes->updateRecord())
    return false;
  QString problema;
  QWidget *foco = nullptr;
  const auto L = [this](const char *campo) { return Campo(QString::fromLatin1(campo))->DisplayName(); };
  const bool sbEditavel = !SomenteLeitura(NR_LAC_INT_SB_APLICADA);
  const bool mfdEditavel = !SomenteLeitura(NR_LAC_INT_MFD_APLICADA);
  const QString sb = NR_LAC_INT_SB_APLICADA->text().trimmed();
  const QString mfd = NR_LAC_INT_MFD_APLICADA->text().trimmed();
  const QString ecfMfd = fManutencao ? fManutencao->Edit(QStringLiteral("DS_ECF_MFD"))->text() : Valor("DS_ECF_MFD");
  // Seals. Without an SB seal to type (the ECF needs none) only the MFD's are asked.
  if (sbEditavel || mfdEditavel) {
    const QString p = Valor("DS_ECF_MFD_PROTECAO");
    const bool compartilhado = p == QStringLiteral("LACRE COMPARTILHADO COM O");
    const bool exclusivo = p == QStringLiteral("LACRE EXCLUSIVO");
    // These checks form one chain, so only the first failing one sets problema. The empty-MFD test
    // depends on ecfMfd, not on mfdEditavel.
    if (sbEditavel && sb.isEmpty())
      problema = L("NR_LAC_INT_SB_APLICADA") + QStringLiteral(" não informado!");
    else if (sbEditavel && !ContemSomenteDigitos(sb))
      problema = L("NR_LAC_INT_SB_APLICADA") + QStringLiteral(" deve conter somente dígitos!");
    else if (ecfMfd == kRemovivelLacrada && mfd.isEmpty())
      problema = L("NR_LAC_INT_MFD_APLICADA") + QStringLiteral(" não informado!");
    else if (sbEditavel && NumeroDoLacre(sb) <= 0)
      problema = L("NR_LAC_INT_SB_APLICADA") + QStringLiteral(" inválido!");
    else if (mfdEditavel && (compartilhado || exclusivo)) {
      if (!ContemSomenteDigitos(mfd))
        problema = L("NR_LAC_INT_MFD_APLICADA") + QStringLiteral(" deve conter somente dígitos!");
      else if (NumeroDoLacre(mfd) <= 0)
        problema = L("NR_LAC_INT_MFD_APLICADA") + QStringLiteral(" inválido!");
      else if (sbEditavel && compartilhado && sb != mfd)
        problema = QStringLiteral("Lacre compartilhado para SB e MFD devem ser iguais!");
      else if (sbEditavel && exclusivo && sb == mfd)
        problema = QStringLiteral("Lacre exclusivo para SB e MFD devem ser diferentes!");
    }
  }
  // Accessories: a later problem replaces an earlier one.
  if (GroupBoxAcessorios->isEnabled()) {
    // ConfereAcessorios may overwrite problema and foco. A false result makes the method return at
    // once, without the message below.
    const bool seguiu =
        ConfereAcessorios({DBComboTipoAcessorio, dbComboMD5, dbComboUAP, NM_FABRICAO_UAP},
                          fManutencao ? fManutencao->DbComboNumFab->currentText() : Valor("CD_ECF_NUMFAB"), problema,
                          foco, [](QWidget *w) { return !SomenteLeitura(w); });
    // MD5 is emptied on any problem, or when its box is off, so after a failed close it has to be
    // searched again.
    if (!problema.isEmpty() || !dbComboMD5->isEnabled())
      Esvazia(QStringLiteral("CD_MD5"));
    if (!seguiu)
      return false;
  }
  if (!problema.isEmpty()) {
    Dialogs::instance().ShowMessage(problema);
    if (foco)
      foco->setFocus();
    return false;
  }
  // Taken: what the dialog holds goes into the pending record, which the
  // certificate form posts.
  dados->Apply();
  if (fManutencao)
    fManutencao->btDadosComplementares->setProperty("Tag", 0);
  return true;
}

void TfLacracaoInicial::done(int r) {
  // FormCloseQuery runs under ConfereProtegido; a false result returns before QDialog::done, so
  // the dialog stays open.
  if (r == QDialog::Accepted && !ConfereProtegido([this] { return FormCloseQuery(); }))
    return;
  // Cancelled: what was typed goes, unchecked, and the record is left as it was.
  if (r != QDialog::Accepted)
    dados->Reload();
  QDialog::done(r);
}

bool TfLacracaoInicial::eventFilter(QObject *watched, QEvent *event) {
  auto *w = qobject_cast<QWidget *>(watched);
  // Key and focus events arrive at a combo's inner line edit, so it is mapped to its combo before
  // the tests below.
  if (auto *le = qobject_cast<QLineEdit *>(watched); le && qobject_cast<QComboBox *>(le->parentWidget()))
    w = le->parentWidget();
  const bool lista = w == dbComboMD5 || w == dbComboUAP;
  // MD5 and UAP take only picks from their lists: a key that TeclaAlteraTexto accepts is refused
  // and consumed, and other keys pass on.
  if (event->type() == QEvent::KeyPress && lista && TeclaAlteraTexto(static_cast<QKeyEvent *>(event))) {
    RecusaDigitacaoNaLista();
    return true;
  }
  const bool colorido =
      lista || w == DBComboTipoAcessorio || w == NR_LAC_INT_SB_APLICADA || w == NR_LAC_INT_MFD_APLICADA;
  // Only enabled, writable boxes are recoloured, so the silver of disabled ones stays.
  if (event->type() == QEvent::FocusIn && colorido && w->isEnabled() && !SomenteLeitura(w))
    CorDeFundo(w, kAmarelo);
  if (event->type() == QEvent::FocusOut && colorido && w->isEnabled() && !SomenteLeitura(w))
    CorDeFundo(w, kBranco);
  // Left with a number its rule took: window-coloured again.
  if (event->type() == QEvent::FocusOut && w == NM_FABRICAO_UAP && NM_FABRICAO_UAP->isEnabled() &&
      ContemSomenteDigitos(NM_FABRICAO_UAP->text()))
    CorDeFundo(NM_FABRICAO_UAP, kBranco);
  // Every event, whether acted on above or not, still goes on to the base filter unless it was
  // consumed.
  return QDialog::eventFilter(watched, event);
}
