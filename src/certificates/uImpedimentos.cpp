/*
 * Checks, before an ECF's initial sealing, whether the taxpayer, the equipment and its accessories
 * allow it, in three stages that appear one after another. OK on the IE validates the taxpayer,
 * keeps its CNPJ in cnpj_ and reveals the ECF group. OK on the equipment runs EtapaDoEquipamento's
 * checks and reveals the accessories group. Concluir runs FormCloseQuery, which checks the
 * accessory, gathers resumo_ and shows it. Which groups are visible is the progress state, and the
 * entries are written to ConfigIni's IMPEDIMENTOS section at every closing and read back at every
 * showing.
 */
#include "certificates/uImpedimentos.h"

#include "certificates/uManutencao.h"
#include "certificates/uManutencaoInterno.h"
#include "core/SqlQuote.h"
#include "core/uAcessorios.h"
#include "core/uAplicativo.h"
#include "core/uControles.h"
#include "core/uLogin.h"
#include "core/uLoginState.h"
#include "core/uPrincipal.h"
#include "core/uValidaFormato.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Digitacao.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/RegraDoEsc.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace manutencao;

// Set by the constructor to the most recently built dialog.
TfImpedimentos *fImpedimentos = nullptr;

namespace {
// The ConfigIni section that holds the entries, keyed by each widget's object name.
const QString kSecao = QStringLiteral("IMPEDIMENTOS");

// Prefers the act's DS_STATUS column when the data set has one. Otherwise it maps ID_STATUS
// through the table below: 4 gives CANCELADO, while 0, 3 and anything outside 0 to 6 give empty
// text.
QString StatusDoAto() {
  if (dm->cdsAtoHomologatorio->FindField(QStringLiteral("DS_STATUS")))
    return DoAto("DS_STATUS");
  static const char *nomes[] = {"", "ATIVO", "SUSPENSO", "", "CANCELADO", "BLOQUEADO", "REVOGADO"};
  const int s = DoAto("ID_STATUS").toInt();
  return s >= 0 && s < 7 ? QString::fromLatin1(nomes[s]) : QString();
}
} // namespace

// Builds all three stages at once. The equipment and accessories groups start hidden and Concluir
// starts disabled.
TfImpedimentos::TfImpedimentos(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fImpedimentos"));
  fImpedimentos = this;
  setWindowTitle(QStringLiteral("Avaliação de impedimentos para lacração inicial de ECF"));
  setFixedSize(800, 450);
  auto *lay = new QVBoxLayout(this);

  auto *painel = new QWidget(this);
  painel->setObjectName(QStringLiteral("Panel1"));
  auto *lp = new QHBoxLayout(painel);
  lp->setContentsMargins(0, 16, 0, 0);
  labIE = new TLabeledEdit(QStringLiteral("labIE"), QStringLiteral("I.E. do contribuinte usuário do ECF:"), painel);
  // Thirteen characters, because the IE step splits the text into parts of 9, 2 and 2.
  labIE->setMaxLength(13);
  btConfirmaIE = new QPushButton(QStringLiteral("OK"), painel);
  btConfirmaIE->setObjectName(QStringLiteral("btConfirmaIE"));
  lp->addWidget(labIE);
  lp->addWidget(btConfirmaIE);
  lp->addStretch();
  lay->addWidget(painel);

  GroupBoxEquipamento = new QGroupBox(QStringLiteral("ECF:"), this);
  GroupBoxEquipamento->setObjectName(QStringLiteral("GroupBoxEquipamento"));
  auto *ge = new QGridLayout(GroupBoxEquipamento);
  ge->setVerticalSpacing(18);
  ComboAtoRegistro_ECF = NovaCaixaDeLista(GroupBoxEquipamento, "ComboAtoRegistro_ECF", true);
  labECF = new TLabeledEdit(QStringLiteral("labECF"), QStringLiteral("Número Série do ECF:"), GroupBoxEquipamento);
  labECF->setMaxLength(20);
  btConfirmaEquipamento = new QPushButton(QStringLiteral("OK"), GroupBoxEquipamento);
  btConfirmaEquipamento->setObjectName(QStringLiteral("btConfirmaEquipamento"));
  ge->addWidget(new QLabel(QStringLiteral("Ato de Registro:"), GroupBoxEquipamento), 0, 0);
  ge->addWidget(ComboAtoRegistro_ECF, 1, 0);
  ge->addWidget(labECF, 1, 1);
  ge->addWidget(btConfirmaEquipamento, 1, 2);
  GroupBox1 = new QGroupBox(QStringLiteral("Especificações:"), GroupBoxEquipamento);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  auto *gs = new QGridLayout(GroupBox1);
  gs->setVerticalSpacing(18);
  const auto espec = [&](const char *nome, const char *rotulo, int i) {
    auto *e = new TLabeledEdit(QString::fromLatin1(nome), QString::fromUtf8(rotulo), GroupBox1);
    e->setReadOnly(true);
    CorDeFundo(e, kPrata);
    // Places four boxes per row on rows 1 and 3. For example, index 5 (Proteção MFD) goes to row 1
    // + 5/4*2 = 3 and column 5%4 = 1.
    gs->addWidget(e, 1 + i / 4 * 2, i % 4);
    return e;
  };
  labMarca = espec("labMarca", "Marca", 0);
  labModelo = espec("labModelo", "Modelo", 1);
  labVersaoSB = espec("labVersaoSB", "Versão SB", 2);
  labMFD = espec("labMFD", "MFD", 3);
  labProtecaoSB = espec("labProtecaoSB", "Proteção SB", 4);
  labProtecaoMFD = espec("labProtecaoMFD", "Proteção MFD", 5);
  labLacres = espec("labLacres", "Lacres", 6);
  labStatus = espec("labStatus", "Status", 7);
  ge->addWidget(GroupBox1, 2, 0, 1, 3);
  lay->addWidget(GroupBoxEquipamento);

  GroupBoxAcessorios = new QGroupBox(QStringLiteral("Acessórios: "), this);
  GroupBoxAcessorios->setObjectName(QStringLiteral("GroupBoxAcessorios"));
  auto *ga = new QGridLayout(GroupBoxAcessorios);
  ComboTipoAcessorio = NovaCaixaDeLista(GroupBoxAcessorios, "ComboTipoAcessorio", false);
  // The empty first item leaves no accessory type chosen.
  ComboTipoAcessorio->addItems({QString(), QStringLiteral("PAF"), QStringLiteral("UAP")});
  Combo_MD5 = NovaCaixaDeLista(GroupBoxAcessorios, "Combo_MD5", true);
  btBuscaMD5 = new QPushButton(QStringLiteral("..."), GroupBoxAcessorios);
  btBuscaMD5->setObjectName(QStringLiteral("btBuscaMD5"));
  btBuscaMD5->setFixedWidth(30);
  Combo_UAP = NovaCaixaDeLista(GroupBoxAcessorios, "Combo_UAP", true);
  auto *labMD5 = new QLabel(QStringLiteral("MD-5"), GroupBoxAcessorios);
  labMD5->setObjectName(QStringLiteral("labMD5"));
  ga->addWidget(new QLabel(QStringLiteral("Tipo Acessório:"), GroupBoxAcessorios), 0, 0);
  ga->addWidget(ComboTipoAcessorio, 1, 0);
  ga->addWidget(labMD5, 0, 1);
  ga->addWidget(Combo_MD5, 1, 1);
  ga->addWidget(btBuscaMD5, 1, 2);
  ga->addWidget(new QLabel(QStringLiteral("Ato de Registro UAP"), GroupBoxAcessorios), 2, 0, 1, 2);
  ga->addWidget(Combo_UAP, 3, 0, 1, 3);
  ga->setColumnStretch(1, 1);
  lay->addWidget(GroupBoxAcessorios);
  lay->addStretch();

  stMensagens = new StatusLine(this);
  stMensagens->setObjectName(QStringLiteral("stMensagens"));
  stMensagens->setBackground(kAmarelo);
  stMensagens->setText(QStringLiteral("Preencha os campos acima e clique em <Concluir>"));
  lay->addWidget(stMensagens);
  auto *botoes = new QHBoxLayout;
  btConcluir = new QPushButton(QStringLiteral("&Concluir"), this);
  btConcluir->setObjectName(QStringLiteral("btConcluir"));
  btConcluir->setEnabled(false);
  btLimpar = new QPushButton(QStringLiteral("&Limpar"), this);
  btLimpar->setObjectName(QStringLiteral("btLimpar"));
  btCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
  btCancelar->setObjectName(QStringLiteral("btCancelar"));
  botoes->addStretch();
  for (QPushButton *b : {btConcluir, btLimpar, btCancelar}) {
    // Not auto-default, so pressing Return in an entry does not press one of these buttons.
    b->setAutoDefault(false);
    botoes->addWidget(b);
  }
  lay->addLayout(botoes);
  GroupBoxEquipamento->setVisible(false);
  GroupBoxAcessorios->setVisible(false);

  // The filter shows status-line hints on focus, hides the later stages when an earlier entry gets
  // focus, and refuses typing in the act combo and its line edit.
  for (QWidget *w :
       {static_cast<QWidget *>(labIE), static_cast<QWidget *>(labECF), static_cast<QWidget *>(ComboAtoRegistro_ECF),
        static_cast<QWidget *>(ComboAtoRegistro_ECF->lineEdit()), static_cast<QWidget *>(ComboTipoAcessorio),
        static_cast<QWidget *>(Combo_MD5), static_cast<QWidget *>(Combo_UAP)})
    w->installEventFilter(this);
  MaiusculasNaDigitacao(labECF);
  // Any change to the IE makes the later stages stale: both groups hide and OK is enabled again.
  connect(labIE, &QLineEdit::textChanged, this, [this] {
    GroupBoxEquipamento->setVisible(false);
    GroupBoxAcessorios->setVisible(false);
    btConfirmaIE->setEnabled(true);
  });
  // A failing step leaves the status line reset.
  const auto protegido = [this](const std::function<void()> &f) {
    return [this, f] {
      Protegido([this, f] {
        try {
          f();
        } catch (...) {
          MostraMensagem(stMensagens, QString());
          throw;
        }
      });
    };
  };
  connect(btConfirmaIE, &QPushButton::clicked, this, protegido([this] { btConfirmaIEClick(); }));
  connect(btConfirmaEquipamento, &QPushButton::clicked, this, protegido([this] { btConfirmaEquipamentoClick(); }));
  // Refreshes the accessories only while the dialog is the active window.
  connect(ComboAtoRegistro_ECF, &QComboBox::currentTextChanged, this, protegido([this] {
            if (isActiveWindow())
              DefineAcessorios();
          }));
  connect(ComboTipoAcessorio, &QComboBox::currentTextChanged, this, protegido([this] { ComboTipoAcessorioChange(); }));
  connect(btBuscaMD5, &QPushButton::clicked, this, protegido([this] { btBuscaMD5Click(); }));
  connect(btLimpar, &QPushButton::clicked, this, [this] { btLimparClick(); });
  // Concluir goes through done, which runs FormCloseQuery.
  connect(btConcluir, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
  RegraDoEsc::respondeAoEsc(btCancelar);
  connect(btCancelar, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
}

// The entries saved to and restored from ConfigIni and cleared by Limpar; their object names serve
// as the keys.
QList<QWidget *> TfImpedimentos::Entradas() const {
  return {labIE,         ComboAtoRegistro_ECF, labECF,    labMarca,  labModelo,          labVersaoSB, labMFD,
          labProtecaoSB, labProtecaoMFD,       labLacres, labStatus, ComboTipoAcessorio, Combo_MD5,   Combo_UAP};
}

void TfImpedimentos::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  // Shows coming from the window system skip FormShow, so the entries and the current stage are
  // kept.
  if (e->spontaneous())
    return;
  Protegido([this] { FormShow(); });
}

// Rebuilds the act list for the logged-in interventora, restores the saved entries and refreshes
// the specifications, leaving both later groups hidden.
void TfImpedimentos::FormShow() {
  if (fPrincipal)
    MostraMensagem(fPrincipal->stMensagens, QStringLiteral("Aguarde..."));
  resumo_.clear();
  GroupBoxEquipamento->setVisible(false);
  GroupBoxAcessorios->setVisible(false);
  Combo_MD5->clear();
  // Signals are blocked so that clearing and refilling the act list does not run DefineAcessorios
  // through currentTextChanged.
  ComboAtoRegistro_ECF->blockSignals(true);
  ComboAtoRegistro_ECF->clear();
  if (fManutencao)
    ComboAtoRegistro_ECF->addItems(
        fManutencao->GeraATOShomologatorios(UsuarioLogado.InscricaoInterventora).split(u'\n', Qt::SkipEmptyParts));
  ComboAtoRegistro_ECF->blockSignals(false);
  // Without ConfigIni, every entry is restored as blank.
  for (QWidget *w : Entradas()) {
    const QString v = ConfigIni ? ConfigIni->ReadString(kSecao, w->objectName()) : QString();
    if (auto *c = qobject_cast<QComboBox *>(w))
      c->setEditText(v);
    else if (auto *e = qobject_cast<QLineEdit *>(w))
      e->setText(v);
  }
  GroupBoxEquipamento->setVisible(false);
  // A restored UAP type needs its act list refilled. A restored PAF type leaves the MD5 list empty
  // until the search button is used.
  if (ComboTipoAcessorio->currentText() == QStringLiteral("UAP"))
    Preenche_ComboUAP(Combo_UAP, ComboTipoAcessorio->currentText(), stMensagens);
  // Reads the restored act text, so the specification boxes match what was saved.
  PreencheEspecificacoesECF();
  if (fPrincipal)
    MostraMensagem(fPrincipal->stMensagens, QString());
}

// Validates the IE, then looks up the taxpayer. The ECF group shows only when no message was
// produced.
void TfImpedimentos::btConfirmaIEClick() {
  GroupBoxEquipamento->setVisible(false);
  GroupBoxAcessorios->setVisible(false);
  resumo_.clear();
  MostraMensagem(stMensagens, QStringLiteral("Pesquisando inscrição do contribuinte..."));
  // The format is checked before any query, so an empty or invalid IE never reaches the database.
  const QString ie = labIE->text().trimmed();
  QString mensagem;
  if (ie.isEmpty())
    mensagem = QStringLiteral("IE do contribuinte usuário não informada!");
  else if (!ValidaIEQZ(ie))
    mensagem = QStringLiteral("IE do contribuinte usuário inválida!");
  if (mensagem.isEmpty()) {
    // Without the maintenance form, or when TrataResolucao_5234_2019 returns false, it stops here
    // with the ECF group still hidden and no message box.
    if (!fManutencao || !fManutencao->TrataResolucao_5234_2019(ie)) {
      MostraMensagem(stMensagens, QStringLiteral("Selecione o Ato de Registro e digite o Número de Série do ECF"));
      return;
    }
    ClientDataSet *t = dm->cdsTempo4;
    LimpaClientDataSet(t);
    // Splits the IE into three parts: 1234567890123 gives 123456789, 01 and 23.
    t->CommandText = QStringLiteral(" SELECT  A.*  FROM VAZORO.VWUSUARIOS_ECF A  WHERE A.IE_NUCLEO  = ") +
                     QuotedStr(ie.left(9)) + QStringLiteral("   AND A.IE_FILIAL  = ") + QuotedStr(ie.mid(9, 2)) +
                     QStringLiteral("   AND A.IE_DV      = ") + QuotedStr(ie.right(2));
    {
      ScopedConnection conexao(dm->spc());
      t->Open();
    }
    // Only an ATIVO taxpayer passes. Its CNPJ is kept in cnpj_ for EtapaDoEquipamento's query of
    // the manufacturer's table.
    if (t->IsEmpty())
      mensagem = QStringLiteral("Dados não encontrados para o contribuinte IE = ") + ie;
    else if (t->FieldByName(QStringLiteral("DS_SITUACAO"))->AsString().trimmed() != QStringLiteral("ATIVO"))
      mensagem = QStringLiteral("Não é possível emitir VOKe de lacração inicial para este contribuinte\ndevido a "
                                "existência de pendências cadastrais junto à QAL/QZ.\nO contribuinte deverá procurar "
                                "a Repartição Fazendária de seu município\npara regularização.");
    else
      cnpj_ = t->FieldByName(QStringLiteral("CD_CNPJ"))->AsString();
    t->Close();
  }
  // On a refusal the message box is shown and focus goes back to the IE.
  if (!mensagem.isEmpty()) {
    MostraMensagem(stMensagens, QString());
    Dialogs::instance().ShowMessage(mensagem);
    labIE->setFocus();
  } else {
    GroupBoxEquipamento->setVisible(true);
  }
  MostraMensagem(stMensagens, QString());
  stMensagens->setText(QStringLiteral("Selecione o Ato de Registro e digite o Número de Série do ECF"));
}

// Fills the eight read-only boxes from the act the combo names, or blanks them all when
// LocalizaAto fails. The Status box shows the raw ID_STATUS.
void TfImpedimentos::PreencheEspecificacoesECF() {
  const bool achou = LocalizaAto(ComboAtoRegistro_ECF->currentText());
  const struct {
    TLabeledEdit *e;
    const char *coluna;
  } campos[] = {
      {labMarca, "DS_MARCA_ECF"},   {labModelo, "DS_MODELO_ECF"},      {labVersaoSB, "DS_VERSAO_SOFTWARE_BASICO"},
      {labMFD, "DS_MFD"},           {labProtecaoSB, "DS_PROTECAO_SB"}, {labProtecaoMFD, "DS_PROTECAO_MFD"},
      {labLacres, "QT_LACRES_EXT"}, {labStatus, "ID_STATUS"}};
  for (const auto &c : campos)
    c.e->setText(achou ? DoAto(c.coluna) : QString());
}

// Decides from the act's type whether accessories are required, enables or disables the
// accessories group to match, and reapplies the combo rules.
void TfImpedimentos::DefineAcessorios() {
  const bool achou = LocalizaAto(ComboAtoRegistro_ECF->currentText());
  const QString tipo = achou ? DoAto("TP_ATO_HOMOLOGATORIO") : QString();
  // The type counts as required when it is found inside the text ECF-IF/ECF-MFB, as ECF-IF and
  // ECF-MFB are; an empty type never counts.
  const bool exigido = !tipo.isEmpty() && QStringLiteral("ECF-IF/ECF-MFB").contains(tipo);
  GroupBoxAcessorios->setEnabled(exigido);
  if (exigido) {
    ComboTipoAcessorio->setEnabled(true);
    GroupBoxAcessorios->setTitle(QStringLiteral("Acessórios ") + tipo);
    AplicaRegras();
    if (Combo_UAP->isEnabled())
      Preenche_ComboUAP(Combo_UAP, ComboTipoAcessorio->currentText(), stMensagens);
  } else {
    // When accessories are not required, the title names the type and all three combos are emptied
    // before AplicaRegras disables them.
    GroupBoxAcessorios->setTitle(QStringLiteral("Acessórios: (NÃO EXIGIDO: ") + tipo + u')');
    for (QComboBox *c : {ComboTipoAcessorio, Combo_UAP, Combo_MD5}) {
      c->setCurrentIndex(-1);
      c->setEditText(QString());
    }
    AplicaRegras();
  }
  // Refreshes the specifications for the act now selected.
  PreencheEspecificacoesECF();
}

// Returns the first reason the equipment cannot be authorized, or empty text when every check
// passes. The act must be present, found, active and found again by its code. The serial must be
// present, match the act's mask and pass the repeated-digit test. Then three queries follow: the
// manufacturer must have offered the serial to this CNPJ, it must not be in use or barred by its
// MFD, and the act's brand must be credentialed to the interventora.
QString TfImpedimentos::EtapaDoEquipamento() {
  const QString ato = ComboAtoRegistro_ECF->currentText();
  if (ato.trimmed().isEmpty())
    return QStringLiteral("Ato de Registro ECF não informado!\n");
  if (!LocalizaAto(ato))
    return QStringLiteral("Ato de Registro ECF não localizado na Tabela\n");
  // Only ID_STATUS 1 passes. Any other status is named through StatusDoAto and dated from
  // DT_FINAL_AUTORIZACAO.
  if (DoAto("ID_STATUS") != QStringLiteral("1"))
    return QStringLiteral("Ato de Registro ECF ") + StatusDoAto() + QStringLiteral(" a partir de ") +
           dm->cdsAtoHomologatorio->FieldByName(QStringLiteral("DT_FINAL_AUTORIZACAO"))
               ->AsDateTime()
               .toString(QStringLiteral("dd/MM/yyyy")) +
           QStringLiteral(",\nnão podendo ser autorizado para uso!\n");
  // The act is looked up again by the code AtoDoItem takes from the item, and the mask below is
  // read from that record.
  if (!LocalizaAto(AtoDoItem(ato)))
    return QStringLiteral("Ato de Registro ECF não encontrado na tabela de Atos de Registro!\n");
  const QString mascara = DoAto("CD_FORMATO_NUM_FABRICACAO");
  const QString serie = labECF->text();
  if (serie.trimmed().isEmpty())
    return QStringLiteral("Nr. Série ECF não informado!");
  QString m = ValidaFormato(serie, mascara);
  // n is the mask's length, or the serial's own length when the mask is INDEFINIDO. Each digit 0
  // to 9 goes to ReplicaCaractere with n, and a result equal to the serial adds its message. The
  // format message and this one can come back together.
  const int n = mascara == QStringLiteral("INDEFINIDO") ? int(serie.size()) : int(mascara.size());
  for (char d = '0'; d <= '9'; ++d)
    if (ReplicaCaractere(QLatin1Char(d), n) == serie)
      m += QStringLiteral("Nr. Série ECF indicado por caracteres replicados!");
  if (!m.isEmpty())
    return m;

  const QString s = serie.trimmed();
  ClientDataSet *t = dm->cdsTempo4;
  // Closes cdsTempo4 on every return from here on, refusals included.
  struct Fecha {
    ClientDataSet *t;
    ~Fecha() { t->Close(); }
  } fecha{t};
  MostraMensagem(stMensagens, QStringLiteral("Consultando tabela de ECF fabricante. Aguarde..."));
  LimpaClientDataSet(t);
  // Matches the trimmed serial against the CNPJ kept by the IE step. FL_AUTORIZADO S refuses the
  // serial as already authorized and C as cancelled; any other value lets the checks go on.
  t->CommandText = QStringLiteral("  SELECT F.FL_AUTORIZADO,F.CD_CNPJ_USU FROM VazORO.TBVOK_ECF_FAB F     WHERE "
                                  "TRIM(F.NR_SERIE_EQUIPAMENTO)=") +
                   QuotedStr(s) + QStringLiteral("      AND F.CD_CNPJ_USU=") + QuotedStr(cnpj_);
  {
    ScopedConnection conexao(dm->spc());
    t->Open();
  }
  if (t->IsEmpty())
    return QStringLiteral("ECF ") + serie + QStringLiteral(" não disponibilizado pelo fabricante!");
  const QString fl = t->FieldByName(QStringLiteral("FL_AUTORIZADO"))->AsString();
  if (fl == QStringLiteral("S"))
    return QStringLiteral("ECF ") + serie + QStringLiteral(" já autorizado!");
  if (fl == QStringLiteral("C"))
    return QStringLiteral("ECF ") + serie + QStringLiteral(" encontra-se <Cancelado>!");

  MostraMensagem(stMensagens, QStringLiteral("Consultando tabela de ECF autorizados. Aguarde..."));
  LimpaClientDataSet(t);
  // Fetches the serial's most recent authorization. With no cessation date the serial is in use by
  // that CNPJ. A ceased authorization passes only when its act's MFD is REMOVÍVEL LACRADA, and a
  // serial never authorized passes.
  t->CommandText =
      QStringLiteral("  SELECT   E.NR_SERIE_EQUIPAMENTO,   E.CD_CNPJ,   E.DT_AUTORIZACAO,   E.DT_CESSACAO,   "
                     "E.NM_VOK,   AH.DS_MFD     FROM VazORO.TBECF E     LEFT JOIN VAZORO.TBATO_HOMOLOGATORIO AH ON "
                     "(AH.CD_ATO_HOMOLOGATORIO=E.CD_ATO_HOMOLOGATORIO)    WHERE TRIM(E.NR_SERIE_EQUIPAMENTO)=") +
      QuotedStr(s) +
      QStringLiteral("     AND E.DT_AUTORIZACAO=(SELECT max(X.DT_AUTORIZACAO) FROM VAZORO.TBECF X WHERE "
                     "TRIM(X.NR_SERIE_EQUIPAMENTO)=") +
      QuotedStr(s) + u')';
  {
    ScopedConnection conexao(dm->spc());
    t->Open();
  }
  if (!t->IsEmpty()) {
    if (t->FieldByName(QStringLiteral("DT_CESSACAO"))->IsNull())
      return QStringLiteral("ECF ") + serie + QStringLiteral(" em uso pelo CNPJ ") +
             FormataCNPJ(t->FieldByName(QStringLiteral("CD_CNPJ"))->AsString()) + QStringLiteral(". Autorização: ") +
             t->FieldByName(QStringLiteral("DT_AUTORIZACAO"))->AsDateTime().toString(QStringLiteral("dd/MM/yyyy"));
    if (t->FieldByName(QStringLiteral("DS_MFD"))->AsString().trimmed() != QStringLiteral("REMOVÍVEL LACRADA"))
      return QStringLiteral(" ECF ") + serie +
             QStringLiteral(" usado que não possui MFD removível; não pode ser autorizado novamente");
  }

  // An ended credential is no credential.
  LimpaClientDataSet(t);
  // The act's brand must be credentialed to the logged-in interventora's TCR.
  t->CommandText =
      QStringLiteral(
          "  SELECT   A.CD_ATO_HOMOLOGATORIO,   C.CD_TCR_INTERVENTORA,   M.CD_IE_FAB,   "
          "A.TP_ATO_HOMOLOGATORIO,   A.DS_MARCA_ECF   FROM VazORO.TBATO_HOMOLOGATORIO A, VazORO.TBMARCA_ECF M, "
          "VazORO.TBMARCA_ECF_CREDENCIADA C  WHERE A.CD_ATO_HOMOLOGATORIO=") +
      QuotedStr(AtoDoItem(ato)) + QStringLiteral("    AND C.CD_TCR_INTERVENTORA=") +
      QuotedStr(UsuarioLogado.TCRInterventora) +
      QStringLiteral(
          "    AND A.DS_MARCA_ECF=M.DS_MARCA_ECF    AND M.ID_MARCA_ECF=C.ID_MARCA_ECF    AND C.DT_FIM IS NULL");
  {
    ScopedConnection conexao(dm->spc());
    t->Open();
  }
  if (t->IsEmpty())
    return QStringLiteral("Referência de Marca Credenciada não encontrada para o Ato ") + QuotedStr(AtoDoItem(ato));
  // An ECF-MFB act also needs the brand's manufacturer IE to equal the interventora's own; other
  // types skip this check.
  if (t->FieldByName(QStringLiteral("CD_IE_FAB"))->AsString().trimmed() != UsuarioLogado.InscricaoInterventora &&
      t->FieldByName(QStringLiteral("TP_ATO_HOMOLOGATORIO"))->AsString().trimmed() == QStringLiteral("ECF-MFB"))
    return QStringLiteral("Interventora não credenciada para ECF tipo MFB");
  return QString();
}

// DefineAcessorios runs first, so the accessories group's enabled state, which picks the status
// text below, matches the current act. A refusal keeps the accessories group hidden.
void TfImpedimentos::btConfirmaEquipamentoClick() {
  DefineAcessorios();
  const QString mensagem = EtapaDoEquipamento();
  MostraMensagem(stMensagens, QString());
  if (!mensagem.isEmpty()) {
    Dialogs::instance().ShowMessage(mensagem);
    return;
  }
  GroupBoxAcessorios->setVisible(true);
  // Concluir becomes usable only once the equipment has passed.
  btConcluir->setEnabled(true);
  stMensagens->setText(GroupBoxAcessorios->isEnabled() ? QStringLiteral("Selecione o Tipo de Acessório do ECF")
                                                       : QStringLiteral("Clique em <Concluir> para finalizar a "
                                                                        "consistência"));
}

// The type combo follows the group. The UAP list is usable only for type UAP, and the MD5 list and
// its search button only for PAF. A combo turned off is emptied, except the type combo, which
// keeps its choice.
void TfImpedimentos::AplicaRegras() {
  const bool grupo = GroupBoxAcessorios->isEnabled();
  const QString tipo = ComboTipoAcessorio->currentText().trimmed();
  const auto aplica = [](QComboBox *c, bool habilitado, bool esvazia) {
    c->setEnabled(habilitado);
    CorDeFundo(c, habilitado ? kBranco : kPrata);
    if (!habilitado && esvazia) {
      c->setCurrentIndex(-1);
      c->setEditText(QString());
    }
  };
  aplica(ComboTipoAcessorio, grupo, false);
  aplica(Combo_UAP, grupo && tipo == QStringLiteral("UAP"), true);
  aplica(Combo_MD5, grupo && tipo == QStringLiteral("PAF"), true);
  btBuscaMD5->setEnabled(Combo_MD5->isEnabled());
}

void TfImpedimentos::ComboTipoAcessorioChange() {
  // Any type change, even to blank, enables Concluir. FormCloseQuery still refuses a blank type
  // when accessories are required.
  btConcluir->setEnabled(true);
  AplicaRegras();
  if (ComboTipoAcessorio->currentText().trimmed() == QStringLiteral("UAP"))
    Preenche_ComboUAP(Combo_UAP, ComboTipoAcessorio->currentText().trimmed(), stMensagens);
}

// Fills the MD5 list through Preenche_ComboMD5. When rows come back, the selection is cleared so
// one must be picked, and the label shows the count, as in MD5 - PAF: 12 itens.
void TfImpedimentos::btBuscaMD5Click() {
  auto *rotulo = findChild<QLabel *>(QStringLiteral("labMD5"));
  rotulo->setText(QStringLiteral("MD5"));
  const ResultadoBuscaMD5 r = Preenche_ComboMD5(Combo_MD5, QString(), stMensagens);
  if (r.registros > 0) {
    Combo_MD5->setCurrentIndex(-1);
    Combo_MD5->setEditText(QString());
    Combo_MD5->setFocus();
    rotulo->setText(QStringLiteral("MD5 - PAF: %1 itens").arg(Combo_MD5->count()));
  }
  stMensagens->setText(QStringLiteral("Selecione o código MD5 da lista contida em MD5 - PAF"));
}

// Checks the stages in order and, when all pass, shows the summary and asks whether to make
// another query. Returns true only when the dialog may close.
bool TfImpedimentos::FormCloseQuery() {
  // Runs on every exit, a throw included: it closes the connection and cdsTempo4 and resets the
  // status line.
  struct Fim {
    TfImpedimentos *f;
    ~Fim() {
      dm->spc()->Close();
      dm->cdsTempo4->Close();
      MostraMensagem(f->stMensagens, QString());
      f->stMensagens->setText(QStringLiteral("Preencha ou altere os campos acima e clique em <Concluir>"));
    }
  } fim{this};
  QString mensagem;
  // Both groups hidden means the IE was never confirmed, and only the accessories hidden means the
  // equipment was not confirmed.
  if (GroupBoxEquipamento->isHidden() && GroupBoxAcessorios->isHidden())
    mensagem = QStringLiteral("Clique <OK> e confirme a inscrição do contribuinte usuário no quadro <IE do "
                              "contribuinte> !");
  else if (GroupBoxAcessorios->isHidden())
    mensagem = QStringLiteral("Clique <OK> para confirmar o Ato de Registro e Número do Equipamento no quadro <ECF>!");
  else if (GroupBoxAcessorios->isEnabled() && ComboTipoAcessorio->currentText().trimmed().isEmpty())
    mensagem = QStringLiteral("Tipo de Acessório não selecionado!");
  if (!mensagem.isEmpty()) {
    Dialogs::instance().ShowMessage(mensagem);
    return false;
  }
  resumo_.clear();
  resumo_ << QStringLiteral("Situação cadastral do contribuinte ") + FormataIEQZ(labIE->text(), QStringLiteral("QZ")) +
                 QStringLiteral(" -> OK")
          << QStringLiteral("Ato Registro ECF ") + ComboAtoRegistro_ECF->currentText() + QStringLiteral(" -> OK")
          << QStringLiteral("Nr.Série Equipamento ECF ") + labECF->text() + QStringLiteral(" -> OK");
  // Accessories are checked only when the type combo is enabled, that is, when the act requires
  // them.
  if (ComboTipoAcessorio->isEnabled()) {
    if (Combo_MD5->isEnabled()) {
      // An MD5 item must contain ATIVO to pass. An empty one gets a hint that depends on whether
      // the list was ever filled.
      const QString item = Combo_MD5->currentText();
      if (ComboAtoRegistro_ECF->currentText().trimmed().isEmpty())
        mensagem = QStringLiteral("Ato de registro não informado!");
      else if (item.trimmed().isEmpty())
        mensagem = Combo_MD5->count() == 0
                       ? QStringLiteral("MD5 não informado! Clique no botão com os símbolos [...] e informe\no TCR "
                                        "da empresa desenvolvedora para gerar a lista")
                       : QStringLiteral("MD5 inválido! Selecione o <Código MD5> da respectiva lista\nclicando na seta "
                                        "ao lado da caixa de seleção <MD-5>");
      else if (item.contains(QStringLiteral("ATIVO")))
        resumo_ << QStringLiteral("MD5 ") + item + QStringLiteral(" -> OK");
      else
        mensagem = QStringLiteral("PAF-ECF ( ") + item + QStringLiteral(" )\nUso não autorizado!");
    }
    if (Combo_UAP->isEnabled()) {
      const QString item = Combo_UAP->currentText();
      if (item.trimmed().isEmpty()) {
        mensagem = QStringLiteral("Ato de Registro UAP não informado!");
        Combo_UAP->setFocus();
      } else {
        // The UAP item is read as act, then " -> ", then status. For example, X -> ATIVO gives p =
        // 1, and the status starts four characters past p. Without the separator the status is
        // empty and the act is refused.
        const int p = item.indexOf(QStringLiteral(" -> "));
        const QString status = p < 0 ? QString() : item.mid(p + 4);
        const QString ato = AtoDoItem(item);
        if (status.contains(QStringLiteral("ATIVO"))) {
          QString erro;
          // An active UAP act must exist, and its mask must accept the ECF serial typed in the
          // equipment stage.
          if (!LocalizaAto(ato))
            erro = QStringLiteral("Ato de Registro UAP não encontrado na tabela de Atos de Registro!");
          else
            // The UAP act's mask against this form's serial, as the initial sealing pairs them.
            erro = ValidaFormato(labECF->text(), DoAto("CD_FORMATO_NUM_FABRICACAO"));
          if (erro.isEmpty())
            resumo_ << QStringLiteral("Ato de Registro UAP ") + item + QStringLiteral(" -> OK");
          else
            mensagem = erro;
        } else {
          mensagem = QStringLiteral("Ato de Registro UAP (") + ato + QStringLiteral(") ") + status +
                     QStringLiteral(",\nUso não autorizado!");
        }
      }
    }
  }
  // Any message keeps the dialog open with the entries as they are.
  if (!mensagem.isEmpty()) {
    stMensagens->setText(QStringLiteral("Concluído"));
    Dialogs::instance().ShowMessage(mensagem);
    return false;
  }
  {
    // Fetches the server's time for the summary and keeps it in DataHoraServidor.
    ScopedConnection conexao(dm->spc());
    dm->cdsDataServer->Close();
    dm->cdsDataServer->Open();
  }
  DataHoraServidor = dm->cdsDataServer->FieldByName(QStringLiteral("DATASERVIDOR"))->AsDateTime();
  resumo_ << QString() << QStringLiteral("O equipamento pode ser inicializado de acordo com os parâmetros informados")
          << QStringLiteral("Data da consulta: ") + DataHoraServidor.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
  stMensagens->setText(
      QStringLiteral("Concluído: Equipamento pode ser inicializado de acordo com os parâmetros informados"));
  const int r = Dialogs::instance().MessageBox(resumo_.join(u'\n') + QStringLiteral("\n\nDeseja fazer outra consulta?"),
                                               QStringLiteral("Análise prévia para inicialização ECF"), mbYes | mbNo,
                                               MsgIcon::Question, mbNo);
  resumo_.clear();
  GroupBoxEquipamento->setVisible(false);
  GroupBoxAcessorios->setVisible(false);
  // Yes keeps the dialog open for another query, with both groups hidden so it starts again at the
  // IE; No lets it close.
  return r != mrYes;
}

// Clears every entry. Clearing a non-empty IE fires textChanged, which hides both later groups.
void TfImpedimentos::btLimparClick() {
  for (QWidget *w : Entradas()) {
    if (auto *c = qobject_cast<QComboBox *>(w)) {
      c->setCurrentIndex(-1);
      c->setEditText(QString());
    } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
      e->clear();
    }
  }
}

// Writes each entry's current text under its object name. A std::exception from the writes is
// logged and dropped, so closing goes on.
void TfImpedimentos::Grava() {
  if (!ConfigIni)
    return;
  try {
    for (QWidget *w : Entradas()) {
      if (auto *c = qobject_cast<QComboBox *>(w))
        ConfigIni->WriteString(kSecao, w->objectName(), c->currentText());
      else if (auto *e = qobject_cast<QLineEdit *>(w))
        ConfigIni->WriteString(kSecao, w->objectName(), e->text());
    }
  } catch (const std::exception &) {
    logDropped("entradas da avaliação de impedimentos");
  }
}

// An acceptance closes only when FormCloseQuery returns true; an exception from it is reported and
// keeps the dialog open. The entries are saved on every closing, Cancel included.
void TfImpedimentos::done(int r) {
  if (r == QDialog::Accepted) {
    bool ok = false;
    try {
      ok = FormCloseQuery();
    } catch (...) {
      TrataExcecoes(std::current_exception());
    }
    if (!ok)
      return;
  }
  Grava();
  resumo_.clear();
  QDialog::done(r);
}

// Focus on the IE hides both later groups, and focus on the act or serial hides the accessories,
// so changing either means confirming the equipment again. Focus on the other combos only shows a
// hint.
bool TfImpedimentos::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::FocusIn) {
    if (watched == labIE) {
      GroupBoxEquipamento->setVisible(false);
      GroupBoxAcessorios->setVisible(false);
      stMensagens->setText(QStringLiteral("Informe inscrição do contribuinte usuário e clique em OK"));
    } else if (watched == ComboAtoRegistro_ECF || watched == ComboAtoRegistro_ECF->lineEdit() || watched == labECF) {
      GroupBoxAcessorios->setVisible(false);
    } else if (watched == ComboTipoAcessorio) {
      stMensagens->setText(QStringLiteral("Selecione o Tipo de Acessório"));
    } else if (watched == Combo_MD5) {
      stMensagens->setText(QStringLiteral(
          "Selecione o MD5. Clique em <...> para gerar lista (entre com o TRC da empresa desenvolvedora)"));
    } else if (watched == Combo_UAP) {
      stMensagens->setText(QStringLiteral("Selecione o Ato de Registro UAP"));
    }
  }
  // Keys that produce text are refused with a message, so the act must come from the list. Keys
  // without text, such as the arrows, and Tab, Return, Enter and Esc pass through.
  if (event->type() == QEvent::KeyPress &&
      (watched == ComboAtoRegistro_ECF || watched == ComboAtoRegistro_ECF->lineEdit())) {
    auto *k = static_cast<QKeyEvent *>(event);
    if (!k->text().isEmpty() && k->key() != Qt::Key_Tab && k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter &&
        k->key() != Qt::Key_Escape) {
      Dialogs::instance().ShowMessage(
          QStringLiteral("Modificação não permitida neste campo!Selecione um item da lista disponível nesta caixa"));
      // Consumed, so the character never reaches the combo.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
