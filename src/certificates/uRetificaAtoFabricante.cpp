#include "certificates/uRetificaAtoFabricante.h"

#include "certificates/uManutencao.h"
#include "certificates/uManutencaoInterno.h"
#include "certificates/uManutencaoRegras.h"
#include "core/SqlQuote.h"
#include "core/uLogin.h"
#include "core/uLoginState.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/RegraDoEsc.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace manutencao;

TfRetificaAtoFabricante *fRetificaAtoFabricante = nullptr;

TfRetificaAtoFabricante::TfRetificaAtoFabricante(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fRetificaAtoFabricante"));
  fRetificaAtoFabricante = this;
  setWindowTitle(QStringLiteral("Retificação de Nr. de Ato informado pelo Fabricante"));
  auto *lay = new QVBoxLayout(this);
  auto *texto = new QLabel(QStringLiteral("Senhor Técnico,\n\nO número do Ato de Registro informado por ocasião da "
                                          "transmissão\ndos dados do ECF pelo fabricante tornou-se inativo.\nFavor "
                                          "selecionar ou confirmar o novo Ato válido para o modelo de\nequipamento ora "
                                          "inicializado. \n"),
                           this);
  texto->setAutoFillBackground(true);
  QPalette p = texto->palette();
  p.setColor(QPalette::Window, kAmarelo);
  texto->setPalette(p);
  lay->addWidget(texto);
  labAtos = new QLabel(this);
  labAtos->setObjectName(QStringLiteral("labAtos"));
  lay->addWidget(labAtos);
  ComboAtosAtivos = new QComboBox(this);
  ComboAtosAtivos->setObjectName(QStringLiteral("ComboAtosAtivos"));
  ComboAtosAtivos->setFont(QFont(QStringLiteral("Courier New"), 16));
  lay->addWidget(ComboAtosAtivos);
  auto *botoes = new QHBoxLayout;
  btOK = new QPushButton(QStringLiteral("OK"), this);
  btOK->setObjectName(QStringLiteral("btOK"));
  btOK->setDefault(true);
  btCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
  btCancelar->setObjectName(QStringLiteral("btCancelar"));
  botoes->addStretch();
  botoes->addWidget(btOK);
  botoes->addWidget(btCancelar);
  lay->addLayout(botoes);
  stMensagens = new StatusLine(this);
  stMensagens->setObjectName(QStringLiteral("stMensagens"));
  stMensagens->setText(QStringLiteral("Informe o novo Ato e clique OK"));
  lay->addWidget(stMensagens);
  connect(btOK, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
  RegraDoEsc::respondeAoEsc(btCancelar);
  connect(btCancelar, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
}

void TfRetificaAtoFabricante::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  if (e->spontaneous())
    return;
  FormShow();
  Protegido([this] { FormActivate(); });
}

void TfRetificaAtoFabricante::FormShow() {
  if (!fManutencao)
    return;
  for (const char *c :
       {"CD_ECF_ATO", "CD_ECF_TIPO_EQUIP", "CD_ECF_MODELO", "CD_ECF_MARCA", "DS_ECF_VERSAO_SB", "DS_ECF_MFD"}) {
    QLineEdit *e = fManutencao->Edit(QString::fromLatin1(c));
    CorDeFundo(e, kAmarelo);
  }
}

void TfRetificaAtoFabricante::FormActivate() {
  ComboAtosAtivos->clear();
  btOK->setEnabled(false);
  const QString ato = fManutencao ? fManutencao->Edit(QStringLiteral("CD_ECF_ATO"))->text() : QString();
  if (ato.isEmpty())
    return;
  labAtos->setText(QStringLiteral("Atos ativos derivados de: ") + ato.left(5));
  MostraMensagem(stMensagens, QStringLiteral("Gerando lista de Atos de Registro. Aguarde..."));
  ClientDataSet *t = dm->cdsTempo2;
  LimpaClientDataSet(t);
  t->CommandText =
      QStringLiteral("SELECT DISTINCT  A.CD_ATO_HOMOLOGATORIO,   A.DS_VERSAO_SOFTWARE_BASICO      from  "
                     "VazORO.TBATO_HOMOLOGATORIO A, VazORO.TBMARCA_ECF M,  VazORO.TBMARCA_ECF_CREDENCIADA C  WHERE "
                     "A.DS_MARCA_ECF=M.DS_MARCA_ECF    AND A.ID_STATUS=1    AND M.ID_MARCA_ECF=C.ID_MARCA_ECF    AND "
                     "C.CD_TCR_INTERVENTORA=") +
      QuotedStr(UsuarioLogado.TCRInterventora) + QStringLiteral(" AND A.CD_ATO_HOMOLOGATORIO LIKE ") +
      QuotedStr(ato.left(5) + u'%') + QStringLiteral(" AND A.DS_MARCA_ECF=") +
      QuotedStr(fManutencao->Edit(QStringLiteral("CD_ECF_MARCA"))->text()) +
      QStringLiteral(
          "    AND A.TP_ATO_HOMOLOGATORIO IN ('ECF-IF','ECF-PDV','ECF-MR','ECF-MFB')    AND C.DT_FIM IS NULL "
          " AND A.CD_ATO_HOMOLOGATORIO >= ") +
      QuotedStr(ato) + QStringLiteral("  ORDER BY A.CD_ATO_HOMOLOGATORIO");
  Pausa(300);
  {
    ScopedConnection conexao(dm->spc());
    t->Open();
  }
  for (t->First(); !t->Eof(); t->Next())
    ComboAtosAtivos->addItem(t->FieldByName(QStringLiteral("CD_ATO_HOMOLOGATORIO"))->AsString());
  t->Close();
  const int n = ComboAtosAtivos->count();
  ComboAtosAtivos->setEnabled(n != 1);
  ComboAtosAtivos->setCurrentIndex(n == 1 ? 0 : -1);
  // The answer stays on the line; only the wait text carries the hourglass.
  MostraMensagem(stMensagens, QString());
  if (n == 1)
    stMensagens->setText(QStringLiteral("Clique OK para confirmar o Ato de Registro"));
  else if (n > 1)
    stMensagens->setText(QStringLiteral("Selecione o Ato de Registros de clique OK"));
  else
    stMensagens->setText(QStringLiteral("Nenhum Ato de Registro ativo foi encontrado!"));
  btOK->setEnabled(n > 0);
}

bool TfRetificaAtoFabricante::Confirma() {
  const QString escolhido = ComboAtosAtivos->currentText().trimmed();
  if (ComboAtosAtivos->currentIndex() < 0 || escolhido.isEmpty()) {
    Dialogs::instance().ShowMessage(QStringLiteral("Novo Ato de Registro válido não foi informado!"));
    return false;
  }
  ClientDataSet *t = dm->cdsTempo3;
  LimpaClientDataSet(t);
  t->CommandText = QStringLiteral("SELECT A.* FROM  VAZORO.TBATO_HOMOLOGATORIO A  WHERE A.CD_ATO_HOMOLOGATORIO=") +
                   QuotedStr(escolhido);
  {
    ScopedConnection conexao(dm->spc());
    t->Open();
  }
  ClientDataSet *ds = dm->cdsPendentes;
  PoeEmEdicao(ds);
  const bool achou = !t->IsEmpty();
  for (const auto &c : kDadosDoAto) {
    Field *f = ds->FieldByName(QString::fromLatin1(c.destino));
    if (achou)
      f->setValue(t->FieldByName(QString::fromLatin1(c.origem))->Value());
    else
      f->Clear();
  }
  t->Close();
  if (!achou)
    ds->FieldByName(QStringLiteral("QT_LACRES_EXT"))->setAsInteger(0);
  Field *cni = ds->FieldByName(QStringLiteral("CD_CNI"));
  if (cni->AsString().trimmed().isEmpty())
    cni->setAsString(QStringLiteral("000000"));
  Field *flag = ds->FieldByName(QStringLiteral("FL_FLAG_CONTROLE"));
  flag->setAsString(DefineFlag(flag->AsString(), 5, u'1'));
  return true;
}

void TfRetificaAtoFabricante::done(int r) {
  if (r == QDialog::Accepted && !ConfereProtegido([this] { return Confirma(); }))
    return;
  QDialog::done(r);
}
