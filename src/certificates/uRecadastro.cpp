#include "certificates/uRecadastro.h"

#include "certificates/uManutencao.h"
#include "certificates/uManutencaoInterno.h"
#include "certificates/uManutencaoRegras.h"
#include "core/SqlQuote.h"
#include "core/uAcessorios.h"
#include "core/uGridTools.h"
#include "core/uLogin.h"
#include "core/uValidaFormato.h"
#include "platform/dataset/RecordCopy.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Digitacao.h"
#include "platform/ui/RegraDoEsc.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTextEdit>
#include <QVBoxLayout>
#include <functional>
#include <stdexcept>

using namespace manutencao;

TfRecadastro *fRecadastro = nullptr;

namespace {
const QString kFalhaGravacao = QStringLiteral(
    "Gravação não pode ser realizada\n\nTente novamente ou contate o fornecedor\nse o problema persistir.");

QString TextoDaManutencao(const char *campo) {
  return fManutencao ? fManutencao->Edit(QString::fromLatin1(campo))->text() : QString();
}
} // namespace

TfRecadastro::TfRecadastro(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fRecadastro"));
  fRecadastro = this;
  setWindowTitle(QStringLiteral("ECF -Conferência e Recadastro"));
  certificado_ = new RecordCopy(dm->cdsPendentes, {QStringLiteral("CD_TCR_DESENVOLVEDORA")}, this);
  auto *lay = new QVBoxLayout(this);
  auto *barra = new QHBoxLayout;
  btGravar = new QPushButton(QStringLiteral("Gravar"), this);
  btGravar->setObjectName(QStringLiteral("btGravar"));
  btCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
  btCancelar->setObjectName(QStringLiteral("btCancelar"));
  for (QPushButton *b : {btGravar, btCancelar}) {
    b->setAutoDefault(false);
    barra->addWidget(b);
  }
  barra->addStretch();
  lay->addLayout(barra);

  auto *g = new QGridLayout;
  const auto rotulo = [&](const char *texto, int linha, int coluna) {
    g->addWidget(new QLabel(QString::fromUtf8(texto), this), linha, coluna);
  };
  const auto edit = [&](const char *nome, bool somenteLeitura) {
    auto *e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(nome));
    e->setReadOnly(somenteLeitura);
    if (somenteLeitura)
      CorDeFundo(e, kPrata);
    return e;
  };
  const auto combo = [this](const char *nome, bool colunas) { return NovaCaixaDeLista(this, nome, colunas); };
  NR_ANO_AUTORIZACAO = edit("NR_ANO_AUTORIZACAO", true);
  NR_PROCESSAMENTO = edit("NR_PROCESSAMENTO", true);
  DT_AUTORIZACAO = edit("DT_AUTORIZACAO", true);
  DS_RECADASTRAMENTO = edit("DS_RECADASTRAMENTO", true);
  rotulo("Ano Autorização", 0, 0);
  rotulo("Nr.Processamento", 0, 1);
  rotulo("Data Autorização:", 0, 2);
  rotulo("ECF-Situação atual:", 0, 3);
  g->addWidget(NR_ANO_AUTORIZACAO, 1, 0);
  g->addWidget(NR_PROCESSAMENTO, 1, 1);
  g->addWidget(DT_AUTORIZACAO, 1, 2);
  g->addWidget(DS_RECADASTRAMENTO, 1, 3);

  ComboAtoRegistro = combo("ComboAtoRegistro", true);
  EDIT_NR_SERIE_EQUIPAMENTO = edit("EDIT_NR_SERIE_EQUIPAMENTO", false);
  MaiusculasNaDigitacao(EDIT_NR_SERIE_EQUIPAMENTO);
  rotulo("Atos de Registro e Versão ECF:", 2, 0);
  rotulo("Nr.Série Fabricação:", 2, 2);
  g->addWidget(ComboAtoRegistro, 3, 0, 1, 2);
  g->addWidget(EDIT_NR_SERIE_EQUIPAMENTO, 3, 2, 1, 2);
  labTipoEquipamento = new QLabel(QStringLiteral("Tipo equipamento: "), this);
  labTipoEquipamento->setObjectName(QStringLiteral("labTipoEquipamento"));
  g->addWidget(labTipoEquipamento, 4, 0, 1, 2);

  ComboTipoAcessorio = combo("ComboTipoAcessorio", false);
  ComboTipoAcessorio->addItems({QStringLiteral("PAF"), QStringLiteral("UAP")});
  rotulo("Tipo Acessório:", 5, 0);
  g->addWidget(ComboTipoAcessorio, 6, 0);
  ComboMD5 = combo("ComboMD5", true);
  btBuscaMD5 = new QPushButton(QStringLiteral("..."), this);
  btBuscaMD5->setObjectName(QStringLiteral("btBuscaMD5"));
  btBuscaMD5->setToolTip(QStringLiteral("Clique aqui para selecionar os MD5 a partir do TCR da empresa"));
  btBuscaMD5->setFixedWidth(30);
  btBuscaMD5->setAutoDefault(false);
  rotulo("MD-5 do PAF-ECF", 7, 0);
  auto *md5 = new QHBoxLayout;
  md5->addWidget(ComboMD5, 1);
  md5->addWidget(btBuscaMD5);
  g->addLayout(md5, 8, 0, 1, 4);
  EDIT_NM_FABRICAO_UAP = edit("EDIT_NM_FABRICAO_UAP", false);
  EDIT_NM_FABRICAO_UAP->setMaxLength(10);
  rotulo("Número de Fabricação UAP", 9, 0);
  g->addWidget(EDIT_NM_FABRICAO_UAP, 10, 0);
  ComboUAP = combo("ComboUAP", true);
  ComboUAP->setMinimumWidth(640);
  rotulo("Ato de Registro UAP", 11, 0);
  g->addWidget(ComboUAP, 12, 0, 1, 4);
  EDIT_TCR_INTERVENTORA = edit("EDIT_TCR_INTERVENTORA", true);
  EDIT_NM_VOK = edit("EDIT_NM_VOK", true);
  rotulo("TCR Interventora:", 13, 0);
  rotulo("Nr.Atestado", 13, 1);
  g->addWidget(EDIT_TCR_INTERVENTORA, 14, 0);
  g->addWidget(EDIT_NM_VOK, 14, 1);
  lay->addLayout(g);
  Memo1 = new QTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setReadOnly(true);
  lay->addWidget(Memo1);
  stMensagens = new StatusLine(this);
  stMensagens->setObjectName(QStringLiteral("stMensagens"));
  stMensagens->setBackground(kAmarelo);
  lay->addWidget(stMensagens);

  for (QWidget *w : findChildren<QWidget *>())
    w->installEventFilter(this);
  EnterPassaAoProximo(this);

  const auto protegido = [](const std::function<void()> &f) { return [f] { Protegido(f); }; };
  connect(ComboAtoRegistro, &QComboBox::currentTextChanged, this, protegido([this] { ComboAtoRegistroChange(); }));
  connect(ComboTipoAcessorio, &QComboBox::activated, this, [this] { ComboTipoAcessorioClick(); });
  connect(ComboTipoAcessorio, &QComboBox::currentTextChanged, this, protegido([this] {
            if (ComboTipoAcessorio->currentText() == QStringLiteral("UAP"))
              Preenche_ComboUAP(ComboUAP, ComboTipoAcessorio->currentText(), stMensagens);
          }));
  connect(btBuscaMD5, &QPushButton::clicked, this, protegido([this] { btBuscaMD5Click(); }));
  connect(btGravar, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
  RegraDoEsc::respondeAoEsc(btCancelar);
  connect(btCancelar, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
}

void TfRecadastro::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  if (e->spontaneous())
    return;
  Protegido([this] { FormShow(); });
  if (fManutencao)
    MostraMensagem(fManutencao->stMensagens, QString());
}

void TfRecadastro::FormShow() {
  certificado_->Begin();
  motivo_ = fManutencao ? fManutencao->DbComboMotivo->currentText().left(2) : QString();
  const QString itens12 =
      QStringLiteral("1 - Confira e atualize a versão do Soft Básico do ECF no campo Ato de Registro de ECF;\n2 - "
                     "Confira o número de fabricação de ECF e corrija se necessário;");
  if (motivo_ == QStringLiteral("04"))
    Memo1->setPlainText(QStringLiteral("Motivo 04 (Cessação) \n\nSenhor Técnico, observe as instruções abaixo: \n\n") +
                        itens12);
  else
    Memo1->setPlainText(
        QStringLiteral("Senhor Técnico, observe as instruções abaixo: \n\n") + itens12 +
        QStringLiteral("\n3 - Tratando-se de ECF do tipo IF ou MFB cadastre o tipo de acessório utilizado (PAF ou "
                       "UAP);\n4 - Sendo UAP, cadastre o Ato de Registro correspondente e seu número de fabricação;\n5 "
                       "- Sendo PAF, cadastre o código MD5 correspondente."));
  if (fManutencao)
    MostraMensagem(fManutencao->stMensagens,
                   QStringLiteral("Carregando formulário para recadastramento do ECF. Aguarde..."));
  // The authorization shown and rewritten is the one the ECF choice found.
  ClientDataSet *e = dm->cdsECFCredenciados;
  const QString serie = fManutencao ? fManutencao->DbComboNumFab->currentText() : QString();
  const bool achou = e->Active() && !e->IsEmpty() &&
                     e->Locate(QStringLiteral("NR_SERIE_EQUIPAMENTO"), {serie}, int(LocateOption::CaseInsensitive));
  const auto valor = [e, achou](const char *c) {
    return achou && e->FindField(QString::fromLatin1(c)) ? e->FieldByName(QString::fromLatin1(c))->AsString()
                                                         : QString();
  };
  NR_ANO_AUTORIZACAO->setText(valor("NR_ANO_AUTORIZACAO"));
  NR_PROCESSAMENTO->setText(valor("NR_PROCESSAMENTO"));
  DT_AUTORIZACAO->setText(valor("DT_AUTORIZACAO"));
  DS_RECADASTRAMENTO->setText(valor("DS_RECADASTRAMENTO"));
  // The TCR as stored: the form's edit shows it through its mask ("00001-8").
  EDIT_TCR_INTERVENTORA->setText(dm->cdsPendentes->FieldByName(QStringLiteral("CD_EMITENTE_TCR"))->AsString());
  EDIT_NM_VOK->setText(QStringLiteral("0"));
  EDIT_NR_SERIE_EQUIPAMENTO->setText(valor("NR_SERIE_EQUIPAMENTO").toUpper());
  ComboAtoRegistro->blockSignals(true);
  ComboAtoRegistro->clear();
  if (fManutencao)
    ComboAtoRegistro->addItems(fManutencao->GeraFamiliaATOShomologatorios(TextoDaManutencao("CD_ECF_ATO"), true)
                                   .split(u'\n', Qt::SkipEmptyParts));
  ComboAtoRegistro->setCurrentIndex(-1);
  ComboAtoRegistro->setEditText(QString());
  ComboAtoRegistro->blockSignals(false);
  ComboTipoAcessorio->setCurrentIndex(-1);
  ComboTipoAcessorio->setEditText(QString());
  ComboMD5->clear();
  ComboMD5->setEditText(QString());
  ComboAtoRegistro->setFocus();
  ato_ = TextoDaManutencao("CD_ECF_ATO").trimmed();
  tipoEquipamento_ = TextoDaManutencao("CD_ECF_TIPO_EQUIP").trimmed();
  AplicaEventos();
  if (fManutencao)
    MostraMensagem(fManutencao->stMensagens,
                   QStringLiteral("Confira, altere ou confirme os dados e clique em <Gravar> "));
  labTipoEquipamento->setText(QStringLiteral("Tipo equipamento: "));
}

bool TfRecadastro::AcessoriosAplicam() const {
  return !tipoEquipamento_.isEmpty() && QStringLiteral("ECF-IF/ECF-MFB").contains(tipoEquipamento_) &&
         motivo_ != QStringLiteral("04");
}

void TfRecadastro::Habilita(QWidget *w, bool habilitado) {
  w->setEnabled(habilitado);
  if (habilitado) {
    if (!w->hasFocus())
      CorDeFundo(w, kBranco);
    return;
  }
  if (auto *c = qobject_cast<QComboBox *>(w)) {
    c->setCurrentIndex(-1);
    c->setEditText(QString());
  } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
    e->clear();
  }
  CorDeFundo(w, kPrata);
}

void TfRecadastro::AplicaEventos() {
  const QString acessorio = ComboTipoAcessorio->currentText().trimmed();
  const bool fora04 = motivo_ != QStringLiteral("04");
  Habilita(ComboTipoAcessorio, AcessoriosAplicam());
  Habilita(ComboUAP, acessorio == QStringLiteral("UAP") && fora04);
  Habilita(EDIT_NM_FABRICAO_UAP, acessorio == QStringLiteral("UAP") && fora04);
  Habilita(ComboMD5, acessorio == QStringLiteral("PAF") && fora04);
  btBuscaMD5->setVisible(ComboMD5->isEnabled());
  btBuscaMD5->setEnabled(ComboMD5->isEnabled());
}

void TfRecadastro::ComboAtoRegistroChange() {
  ato_ = AtoDoItem(ComboAtoRegistro->currentText());
  tipoEquipamento_ = LocalizaAto(ato_) ? DoAto("TP_ATO_HOMOLOGATORIO") : QString();
  labTipoEquipamento->setText(QStringLiteral("Tipo equipamento: ") + tipoEquipamento_);
  ComboTipoAcessorio->setEnabled(AcessoriosAplicam());
  if (ComboTipoAcessorio->isEnabled()) {
    ComboTipoAcessorio->setCurrentIndex(-1);
    ComboTipoAcessorio->setEditText(QString());
  }
  AplicaEventos();
}

void TfRecadastro::ComboTipoAcessorioClick() {
  AplicaEventos();
  AvisoComboMD5();
}

void TfRecadastro::AvisoComboMD5() {
  if (ComboTipoAcessorio->currentText().trimmed() != QStringLiteral("PAF"))
    return;
  if (ComboMD5->currentIndex() >= 0 && !ComboMD5->currentText().trimmed().isEmpty())
    return;
  QString m = QStringLiteral("Selecione o <Código MD5> da lista!");
  if (ComboMD5->count() == 0)
    m += QStringLiteral("\n\nClique no botão com os símbolos [...] e informe\no TCR da empresa para gerar a lista");
  Dialogs::instance().ShowMessage(m);
}

void TfRecadastro::btBuscaMD5Click() {
  const ResultadoBuscaMD5 r = Preenche_ComboMD5(ComboMD5, QString(), stMensagens);
  if (r.registros == 0)
    return;
  if (ClientDataSet *c = certificado_->dataSet(); c->Active())
    c->FieldByName(QStringLiteral("CD_TCR_DESENVOLVEDORA"))->setAsString(r.tcr);
  ComboMD5->setCurrentIndex(-1);
  ComboMD5->setEditText(QString());
  ComboMD5->setFocus();
}

QString TfRecadastro::Problema(QString &atoUAP) {
  QString problema;
  atoUAP.clear();
  if (ComboTipoAcessorio->isEnabled() &&
      (ComboTipoAcessorio->currentText().trimmed().isEmpty() || TfManutencao::ItemIndex(ComboTipoAcessorio) < 0))
    problema = QStringLiteral("Tipo acessório não informado!");
  if (problema.isEmpty() && EDIT_NM_FABRICAO_UAP->isEnabled()) {
    problema = ProblemaDoNumeroUAP(EDIT_NM_FABRICAO_UAP->text());
    if (!problema.isEmpty())
      EDIT_NM_FABRICAO_UAP->setFocus();
  }
  if (problema.isEmpty() && ComboMD5->isEnabled()) {
    const QString t = ComboMD5->currentText();
    if (t.trimmed().isEmpty() || TfManutencao::ItemIndex(ComboMD5) < 0) {
      problema = QStringLiteral("MD5 inválido! Selecione o <Código MD5> da lista!");
      if (ComboMD5->count() == 0)
        problema += QStringLiteral("\n\nClique no botão com os símbolos [...] e informe\no TCR da empresa "
                                   "desenvolvedora para gerar a lista");
    }
  } else {
    ComboMD5->setEditText(QString());
  }
  if (problema.isEmpty() && ComboUAP->isEnabled()) {
    if (ComboUAP->currentText().trimmed().isEmpty()) {
      problema = QStringLiteral("Ato de Registro UAP não informado!");
      ComboUAP->setFocus();
    } else {
      atoUAP = AtoDoItem(ComboUAP->currentText());
      if (!LocalizaAto(atoUAP))
        problema = QStringLiteral("Ato de Registro UAP não encontrado na tabela de Atos de Registro!");
      else
        problema = ValidaFormato(fManutencao ? fManutencao->DbComboNumFab->currentText() : QString(),
                                 DoAto("CD_FORMATO_NUM_FABRICACAO"));
    }
  }
  if (problema.isEmpty() && ComboTipoAcessorio->isEnabled() && ComboAtoRegistro->currentText().trimmed().isEmpty()) {
    problema = QStringLiteral("Opção do <Ato de Registro> não informada");
    ComboAtoRegistro->setFocus();
  }
  if (problema.isEmpty()) {
    const QString ato = AtoDoItem(ComboAtoRegistro->currentText());
    if (!LocalizaAto(ato))
      problema = QStringLiteral("Ato de Registro ECF não encontrado na tabela de Atos de Registro!");
    else
      problema = ValidaFormato(EDIT_NR_SERIE_EQUIPAMENTO->text(), DoAto("CD_FORMATO_NUM_FABRICACAO"));
  }
  const QString serie = EDIT_NR_SERIE_EQUIPAMENTO->text().trimmed();
  if (problema.isEmpty() && fManutencao && serie != fManutencao->DbComboNumFab->currentText().trimmed()) {
    ClientDataSet *t = dm->cdsTempo4;
    LimpaClientDataSet(t);
    t->CommandText =
        QStringLiteral("SELECT NR_SERIE_EQUIPAMENTO FROM VAZORO.TBECF WHERE NR_SERIE_EQUIPAMENTO=") + QuotedStr(serie);
    t->Open();
    if (!t->IsEmpty())
      problema = QStringLiteral("Número de série de ECF já cadastrado!");
    t->Close();
  }
  return problema;
}

bool TfRecadastro::Grava(const QString &atoUAP) {
  ClientDataSet *ds = dm->cdsPendentes;
  const QString md5 = MD5DoItem(ComboMD5->currentText());
  const QString serieNova = EDIT_NR_SERIE_EQUIPAMENTO->text().toUpper();
  const QString serieAntiga = fManutencao ? fManutencao->DbComboNumFab->currentText() : QString();
  const QString acessorio = ComboTipoAcessorio->currentText();
  const QString ano = NR_ANO_AUTORIZACAO->text().trimmed(), numero = NR_PROCESSAMENTO->text().trimmed();
  const QString ato = AtoDoItem(ComboAtoRegistro->currentText());
  MostraMensagem(stMensagens, QStringLiteral("Gravando dados. Aguarde..."));
  // The authorization the ECF choice found, by its key: an earlier, ceased
  // authorization of the same ECF and IE keeps what it had.
  const QString onde =
      QStringLiteral("  WHERE CD_IE=") + QuotedStr(ds->FieldByName(QStringLiteral("CD_EMPRESA_IE"))->AsString()) +
      QStringLiteral("    AND NR_SERIE_EQUIPAMENTO=") + QuotedStr(serieAntiga) +
      QStringLiteral("    AND NR_ANO_AUTORIZACAO=") + SqlNumero(ano.isEmpty() ? QStringLiteral("-1") : ano) +
      QStringLiteral("    AND NR_PROCESSAMENTO=") + SqlNumero(numero.isEmpty() ? QStringLiteral("-1") : numero);
  QString sql = QStringLiteral(" UPDATE VAZORO.TBECF SET   CD_ATO_HOMOLOGATORIO  = ") + QuotedStr(ato) + u',';
  if (motivo_ != QStringLiteral("04"))
    sql += QStringLiteral("  CD_TCR_INTERVENTORA   = ") + QuotedStr(EDIT_TCR_INTERVENTORA->text()) + u',' +
           QStringLiteral("  NM_VOK                = ") + SqlNumero(EDIT_NM_VOK->text()) + u',' +
           QStringLiteral("  NR_SERIE_EQUIPAMENTO  = ") + QuotedStr(serieNova) + u',' +
           QStringLiteral("  TP_ACESSORIO          = ") + QuotedStr(acessorio) + u',' +
           QStringLiteral("  CD_MD5                = ") + QuotedStr(md5) + u',' +
           QStringLiteral("  CD_ATO_REGISTRO_UAP   = ") + QuotedStr(atoUAP) + u',' +
           QStringLiteral("  NM_FABRICAO_UAP       = ") + QuotedStr(EDIT_NM_FABRICAO_UAP->text()) + u',';
  else
    sql += QStringLiteral("  NR_SERIE_EQUIPAMENTO  = ") + QuotedStr(serieNova) + u',';
  sql += QStringLiteral("  DS_RECADASTRAMENTO    = 'PENDENTE'") + onde;
  ClientDataSet *g = dm->cdsGenerico;
  LimpaClientDataSet(g);
  g->CommandText = sql;
  {
    // A dataset's open closes the connection behind it: a statement opens its own.
    ScopedConnection conexao(dm->spc());
    // No row rewritten is no save.
    if (g->Execute() == 0)
      throw std::runtime_error("autorização não encontrada");
  }
  // Saved: what the dialog holds for the certificate goes into it.
  certificado_->Apply();

  // The look-ups below close the connection when they end: each step opens its own.
  if (serieAntiga != EDIT_NR_SERIE_EQUIPAMENTO->text()) {
    PoeEmEdicao(ds);
    ds->FieldByName(QStringLiteral("CD_ECF_NUMFAB"))->setAsString(serieNova);
    ScopedConnection conexao(dm->spc());
    fManutencao->PreencheDadosECF(serieNova);
  }
  bool historico = true;
  if (!acessorio.trimmed().isEmpty() && QStringLiteral("PAF/UAP").contains(acessorio.trimmed())) {
    try {
      ScopedConnection conexao(dm->spc());
      dm->cdsDataServer->Close();
      dm->cdsDataServer->Open();
      const QDateTime agora = dm->cdsDataServer->FieldByName(QStringLiteral("DATASERVIDOR"))->AsDateTime();
      ClientDataSet *t = dm->cdsTempo2;
      LimpaClientDataSet(t);
      t->CommandText =
          QStringLiteral(" INSERT INTO VAZORO.TBHISTORICO_PAF_UAP (  NR_ANO_AUTORIZACAO,  NR_PROCESSAMENTO,  "
                         "CD_TCR_INTERVENTORA,  TP_ACESSORIO,  CD_MD5,  CD_ATO_REGISTRO_UAP,  NM_FABRICACAO_UAP,  "
                         "DT_TROCA  ) VALUES ( ") +
          SqlNumero(ano.isEmpty() ? QStringLiteral("-1") : ano) + u',' +
          SqlNumero(numero.isEmpty() ? QStringLiteral("-1") : numero) + u',' +
          QuotedStr(EDIT_TCR_INTERVENTORA->text()) + u',' + QuotedStr(acessorio) + u',' + QuotedStr(md5) + u',' +
          QuotedStr(atoUAP) + u',' + QuotedStr(EDIT_NM_FABRICAO_UAP->text()) + u',' + SqlData(agora) +
          QStringLiteral(" )");
      ScopedConnection escrita(dm->spc());
      t->Execute();
    } catch (const std::exception &) {
      historico = false;
    }
  }
  {
    ScopedConnection conexao(dm->spc());
    fManutencao->PreencheDadosECF(serieNova);
  }
  QComboBox *ecf = fManutencao->DbComboNumFab;
  QStringList lista;
  {
    ScopedConnection conexao(dm->spc());
    lista = fManutencao->GeraECFcredenciados().split(u'\n', Qt::SkipEmptyParts);
  }
  ecf->clear();
  ecf->addItems(lista);
  ecf->setCurrentIndex(ecf->findText(serieNova, Qt::MatchFixedString));
  MostraMensagem(stMensagens, QString());
  Dialogs::instance().ShowMessage(
      historico ? QStringLiteral("Dados gravados com sucesso!")
                : QStringLiteral("Dados gravados com sucesso!\n\nO histórico do acessório (PAF/UAP) não pôde ser "
                                 "registrado."));
  return true;
}

bool TfRecadastro::FormCloseQuery() {
  ScopedConnection conexao(dm->spc());
  LimpaStatus limpa(stMensagens);
  QString atoUAP;
  const QString problema = Problema(atoUAP);
  if (!problema.isEmpty()) {
    Dialogs::instance().ShowMessage(problema);
    return false;
  }
  if (Dialogs::instance().MessageBox(
          QStringLiteral("Senhor usuário,\n\nCertifique-se quanto à exatidão das informações aqui prestadas\ndada a "
                         "impossibilidade de reversão ou retificação dos dados.\n\nTem certeza de que deseja "
                         "confirmar esta gravação?"),
          QStringLiteral("Atenção!"), mbYes | mbNo, MsgIcon::Question, mbNo) != mrYes)
    return false;
  try {
    return Grava(atoUAP);
  } catch (const std::exception &) {
    MostraMensagem(stMensagens, QString());
    Dialogs::instance().ShowMessage(kFalhaGravacao);
    return false;
  }
}

void TfRecadastro::done(int r) {
  if (r == QDialog::Accepted && !ConfereProtegido([this] { return FormCloseQuery(); }))
    return;
  if (r != QDialog::Accepted)
    certificado_->Reload();
  // FormClose: an ECF text that is no item of the certificate form's list
  // goes, from the box and the certificate alike.
  if (fManutencao && !fManutencao->Valida_ComboText(TfManutencao::ItensDe(fManutencao->DbComboNumFab),
                                                    fManutencao->DbComboNumFab->currentText()))
    Protegido([] { fManutencao->EsqueceECF(); });
  QDialog::done(r);
}

bool TfRecadastro::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::KeyPress) {
    if (RecusaExclusao(event))
      return true;
    if (watched == ComboMD5 || watched == ComboMD5->lineEdit())
      AvisoComboMD5();
  }
  if (event->type() == QEvent::FocusOut &&
      (watched == ComboAtoRegistro || watched == ComboAtoRegistro->lineEdit() || watched == EDIT_NR_SERIE_EQUIPAMENTO))
    CorDeFundo(watched == EDIT_NR_SERIE_EQUIPAMENTO ? static_cast<QWidget *>(EDIT_NR_SERIE_EQUIPAMENTO)
                                                    : ComboAtoRegistro,
               kBranco);
  return QDialog::eventFilter(watched, event);
}
