#include "registries/uCadastroAutorizacaoDeUsoECF.h"

#include "core/SqlQuote.h"
#include "core/uControles.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uLoginState.h"
#include "core/uValidaFormato.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DataBinder.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/remote/ServerConnection.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Digitacao.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/RegraDoEsc.h"
#include "platform/ui/StatusLine.h"
#include "registries/uCadastroComum.h"
#include "registries/uCadastroMotivoCancelamentoECF.h"
#include "registries/uGravacaoDeRegistro.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

TfCadastroAutorizacaoDeUsoECF *fCadastroAutorizacaoDeUsoECF = nullptr;

namespace {

const QString kTBECF = QStringLiteral("TBECF");
const QStringList kStatusRecadastramento = {QStringLiteral("NÃO RECADASTRADO"), QStringLiteral("PENDENTE"),
                                            QStringLiteral("RECADASTRADO"), QStringLiteral("NÃO EXIGIDO"),
                                            QStringLiteral("DISPENSADO")};
enum { kPAF = 0, kUAP = 1, kNenhum = 2 };

struct Rotulo {
  const char *campo;
  const char *rotulo;
  bool obrigatorio;
  bool naGrade;
};
// The authorization's columns in grid order, with their labels.
const Rotulo kCampos[] = {
    {"NR_ANO_AUTORIZACAO", "Ano da Autorização", true, true},
    {"NR_PROCESSAMENTO", "Nr.Processamento", true, true},
    {"CD_IE", "IE Usuário", true, true},
    {"CD_CNPJ", "CNPJ Usuário", false, true},
    {"CD_ATO_HOMOLOGATORIO", "Ato de Registro", false, true},
    {"NR_SERIE_EQUIPAMENTO", "Série Equipamento", true, true},
    {"DT_AUTORIZACAO", "Data Autorização", true, true},
    {"DT_CESSACAO", "Data Cessação", false, true},
    {"DT_HORA_PROCESSAMENTO", "Data/Hora Processamento", false, true},
    {"CD_TCR_INTERVENTORA", "TCR Interventora", false, true},
    {"TP_ACESSORIO", "Tipo Acessório", false, true},
    {"CD_MD5", "Código MD5-PAF", false, true},
    {"CD_ATO_REGISTRO_UAP", "Ato de Registro UAP", false, true},
    {"NM_FABRICAO_UAP", "Nr.Fabricação UAP", false, true},
    {"DT_CANCELAMENTO", "Data Cancelamento", false, true},
    {"NM_VOK", "Nr.VOKe", false, true},
    {"DS_RECADASTRAMENTO", "Status-Recadastramento", false, true},
    {"CD_NM_ARQUIVO", "Arquivo MF", false, false},
    {"CD_MD5_ARQUIVO", "Cód.MD5 Arq.MF", false, false},
    {"DS_LOGIN_USUARIO", "Login Usuário", false, false},
    {"FL_CONFIRMADO", "Confirmado", true, false},
};

// The chosen act's columns shown under the equipment.
const struct {
  const char *campo;
  const char *rotulo;
} kDadosDoAto[] = {
    {"TP_ATO_HOMOLOGATORIO", "Tipo Ato Registro:"},
    {"DS_MARCA_ECF", "Marca:"},
    {"DS_MODELO_ECF", "Modelo:"},
    {"DS_VERSAO_SOFTWARE_BASICO", "Versão SB:"},
    {"DS_PROTECAO_SB", "Proteção SB:"},
    {"CD_FORMATO_NUM_FABRICACAO", "Formato:"},
    {"DS_MFD", "MFD"},
    {"DS_PROTECAO_MFD", "Proteção MFD:"},
    {"QT_LACRES_EXT", "Qtde de Lacres:"},
    {"CD_CNI", "Código CNI:"},
    {"ID_STATUS", "Status:"},
};

void AbreComConexao(ClientDataSet *ds) {
  if (!ds->Active())
    withConnection(dm->spc(), [ds] { ds->Open(); });
}

// The opening's pause between phases: the status line shows meanwhile.
void Pausa(int ms) {
  QCoreApplication::processEvents();
  QThread::msleep(ulong(ms));
  QCoreApplication::processEvents();
}

// The accessory's fields sit each in a holder of their own: the data binder
// decides a list's own enabled state, the accessory rule the holder's.
QWidget *Suporte(QWidget *campo) {
  auto *s = new QWidget(campo->parentWidget());
  s->setObjectName(campo->objectName() + QStringLiteral("_suporte"));
  auto *l = new QHBoxLayout(s);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(campo);
  return s;
}

void Pinta(QWidget *w, bool habilitado) {
  w->parentWidget()->setEnabled(habilitado);
  QPalette p = w->palette();
  // clMenu for the accessory fields that do not apply, the window colour otherwise.
  p.setColor(QPalette::Base, habilitado ? CorDaJanela() : QColor(240, 240, 240));
  p.setColor(QPalette::Button, habilitado ? CorDaJanela() : QColor(240, 240, 240));
  w->setPalette(p);
}

bool TeclaImprimivel(QEvent *e) {
  if (e->type() != QEvent::KeyPress)
    return false;
  const QString t = static_cast<QKeyEvent *>(e)->text();
  return !t.isEmpty() && t.at(0).isPrint();
}

QString Ou(const QString &texto, const QString &seVazio) { return texto.isEmpty() ? seVazio : texto; }

} // namespace

TfCadastroAutorizacaoDeUsoECF::TfCadastroAutorizacaoDeUsoECF(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("fCadastroAutorizacaoDeUsoECF"));
  fCadastroAutorizacaoDeUsoECF = this;
  setWindowTitle(QStringLiteral("Formulário para Cadastro de Autorização de Uso de ECF"));
  resize(1100, 700);
  // The registries' frame; its tool bar is the command panel with the IE box.
  const MolduraDoCadastro moldura = MontaMolduraDoCadastro(this);
  pnComandos = moldura.barra;
  btFecharFormulario = moldura.fechar;
  auto *caixaIE = new QGroupBox(QStringLiteral("IE do usuário:"), pnComandos);
  auto *linhaIE = new QHBoxLayout(caixaIE);
  edIE = new QLineEdit(caixaIE);
  edIE->setObjectName(QStringLiteral("edIE"));
  edIE->setInputMask(QStringLiteral("999999999-9999;_"));
  edIE->setFixedWidth(edIE->fontMetrics().horizontalAdvance(QStringLiteral("0000000000-00000")));
  linhaIE->addWidget(edIE);
  btPesquisar = new QPushButton(QStringLiteral("Pesquisar"), caixaIE);
  btPesquisar->setObjectName(QStringLiteral("btPesquisar"));
  btPesquisar->setDefault(true);
  btPesquisar->setEnabled(false);
  linhaIE->addWidget(btPesquisar);
  linhaIE->addStretch(1);
  moldura.barra->addWidget(caixaIE);
  PageControl1 = moldura.paginas;
  TabGrade = moldura.abaGrade;
  PageControl1->setTabText(0, QStringLiteral("Grade"));
  DBGrid1 = moldura.tabela;
  TabManutencao = moldura.abaManutencao;
  PageControl1->setTabText(1, QStringLiteral("Manutenção"));
  stMensagens = moldura.status;
  // While the pages are hidden, the command panel stays on top and the
  // status line one line high at the bottom.
  stMensagens->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  if (auto *janela = qobject_cast<QBoxLayout *>(layout()))
    janela->insertStretch(janela->indexOf(stMensagens), 0);
  // The record's fields scroll under the record's bar when the screen is too
  // low for them all: the window keeps within the screen.
  auto *rolagem = new QScrollArea(TabManutencao);
  rolagem->setObjectName(QStringLiteral("sbManutencao"));
  rolagem->setWidgetResizable(true);
  rolagem->setFrameShape(QFrame::NoFrame);
  auto *campos = new QWidget(rolagem);
  auto *manut = new QVBoxLayout(campos);
  manut->setContentsMargins(0, 0, 0, 0);
  tbRegistro = new QToolBar(TabManutencao);
  tbRegistro->setObjectName(QStringLiteral("tbRegistro"));
  btNovo = AdicionaBotaoDaBarra(tbRegistro, QStringLiteral("btNovo"), QStringLiteral("&Novo "));
  btCancelar = AdicionaBotaoDaBarra(tbRegistro, QStringLiteral("btCancelar"), QStringLiteral("Cancelar"));
  RegraDoEsc::sai(btCancelar);
  btConfirmar = AdicionaBotaoDaBarra(tbRegistro, QStringLiteral("btConfirmar"), QStringLiteral("&Confirmar"));
  moldura.manutencao->addWidget(tbRegistro);
  moldura.manutencao->addWidget(rolagem, 1);

  const auto edicao = [](QWidget *pai, const char *nome, bool somenteLeitura = false) {
    auto *e = new QLineEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->setReadOnly(somenteLeitura);
    // Kept so by the data binder whatever the field allows.
    e->setProperty("ReadOnly", somenteLeitura);
    return e;
  };

  auto *usuario = new QGroupBox(QStringLiteral("Usuário do ECF:"), TabManutencao);
  auto *linhasUsuario = new QVBoxLayout(usuario);
  lbNomeUsuario = new QLabel(usuario);
  lbNomeUsuario->setObjectName(QStringLiteral("lbNomeUsuario"));
  QFont negrito = lbNomeUsuario->font();
  negrito.setBold(true);
  lbNomeUsuario->setFont(negrito);
  lbEnderecoUsuario = new QLabel(usuario);
  lbEnderecoUsuario->setObjectName(QStringLiteral("lbEnderecoUsuario"));
  linhasUsuario->addWidget(lbNomeUsuario);
  linhasUsuario->addWidget(lbEnderecoUsuario);
  manut->addWidget(usuario);

  auto *ids = new QGroupBox(QStringLiteral("Identificadores do registro E CNPJ do usuário:"), TabManutencao);
  auto *linhaIds = new QHBoxLayout(ids);
  const auto rotulada = [](QHBoxLayout *l, const QString &rotulo, QWidget *w) {
    auto *f = new QFormLayout;
    f->setRowWrapPolicy(QFormLayout::WrapAllRows);
    f->addRow(rotulo, w);
    l->addLayout(f);
  };
  edAno = edicao(ids, "NR_ANO_AUTORIZACAO", true);
  edProcessamento = edicao(ids, "NR_PROCESSAMENTO", true);
  edDataHoraProcessamento = edicao(ids, "DT_HORA_PROCESSAMENTO");
  edCNPJ = edicao(ids, "CD_CNPJ", true);
  rotulada(linhaIds, QStringLiteral("Ano da Autorização"), edAno);
  rotulada(linhaIds, QStringLiteral("Nr.Processamento"), edProcessamento);
  rotulada(linhaIds, QStringLiteral("Data/Hora Processamento:"), edDataHoraProcessamento);
  rotulada(linhaIds, QStringLiteral("CNPJ:"), edCNPJ);
  manut->addWidget(ids);

  // The equipment: accessory, act and serial, the act's data, the accessory's data.
  auto *equipamento = new QGroupBox(TabManutencao);
  auto *eq = new QGridLayout(equipamento);
  rgTipoAcessorio =
      new TRadioGroup(QStringLiteral("rgTipoAcessorio"), QStringLiteral("Tipo Acessório:"),
                      {QStringLiteral("PAF"), QStringLiteral("UAP"), QStringLiteral("Nenhum")}, equipamento, 3);
  eq->addWidget(rgTipoAcessorio, 0, 0);
  auto *atoSerie = new QFormLayout;
  cbAtoRegistro = new QComboBox(equipamento);
  cbAtoRegistro->setObjectName(QStringLiteral("CD_ATO_HOMOLOGATORIO"));
  atoSerie->addRow(QStringLiteral("Ato de Registro:"), cbAtoRegistro);
  edSerie = edicao(equipamento, "NR_SERIE_EQUIPAMENTO");
  atoSerie->addRow(QStringLiteral("Nr. de Serie:"), edSerie);
  eq->addLayout(atoSerie, 0, 1);
  auto *gradeDoAto = new QGridLayout;
  int n = 0;
  for (const auto &d : kDadosDoAto) {
    auto *e = edicao(equipamento, d.campo, true);
    e->setObjectName(QStringLiteral("ato_") + QString::fromLatin1(d.campo));
    gradeDoAto->addWidget(new QLabel(QString::fromUtf8(d.rotulo), equipamento), (n / 4) * 2, n % 4);
    gradeDoAto->addWidget(e, (n / 4) * 2 + 1, n % 4);
    DadosDoAto.insert(QString::fromLatin1(d.campo), e);
    ++n;
  }
  eq->addLayout(gradeDoAto, 1, 0, 1, 2);
  pnAcessorio = new QGroupBox(equipamento);
  pnAcessorio->setObjectName(QStringLiteral("pnAcessorio"));
  auto *acessorio = new QFormLayout(pnAcessorio);
  cbMD5PAF = new QComboBox(pnAcessorio);
  cbMD5PAF->setObjectName(QStringLiteral("CD_MD5"));
  acessorio->addRow(QStringLiteral("Código MD5-PAF:"), Suporte(cbMD5PAF));
  cbAtoUAP = new QComboBox(pnAcessorio);
  cbAtoUAP->setObjectName(QStringLiteral("CD_ATO_REGISTRO_UAP"));
  acessorio->addRow(QStringLiteral("Ato Registro UAP:"), Suporte(cbAtoUAP));
  edNrFabricacaoUAP = edicao(pnAcessorio, "NM_FABRICAO_UAP");
  acessorio->addRow(QStringLiteral("Nr.Fabricação UAP:"), Suporte(edNrFabricacaoUAP));
  eq->addWidget(pnAcessorio, 2, 0, 1, 2);
  manut->addWidget(equipamento);

  auto *datas = new QHBoxLayout;
  edDataCancelamento = edicao(TabManutencao, "DT_CANCELAMENTO");
  btMotivo = new QPushButton(QStringLiteral("Motivo"), TabManutencao);
  btMotivo->setObjectName(QStringLiteral("btMotivo"));
  btMotivo->setAutoDefault(false);
  auto *cancelamento = new QHBoxLayout;
  cancelamento->addWidget(edDataCancelamento, 1);
  cancelamento->addWidget(btMotivo);
  auto *fCancelamento = new QFormLayout;
  fCancelamento->setRowWrapPolicy(QFormLayout::WrapAllRows);
  fCancelamento->addRow(QStringLiteral("Data Cancelamento:"), cancelamento);
  datas->addLayout(fCancelamento);
  edDataAutorizacao = edicao(TabManutencao, "DT_AUTORIZACAO");
  edDataCessacao = edicao(TabManutencao, "DT_CESSACAO");
  rotulada(datas, QStringLiteral("Data Autorização:"), edDataAutorizacao);
  rotulada(datas, QStringLiteral("Data Cessação:"), edDataCessacao);
  manut->addLayout(datas);

  auto *resto = new QHBoxLayout;
  cbInterventora = new QComboBox(TabManutencao);
  cbInterventora->setObjectName(QStringLiteral("CD_TCR_INTERVENTORA"));
  rotulada(resto, QStringLiteral("Interventora:"), cbInterventora);
  edNrAtestado = edicao(TabManutencao, "NM_VOK");
  rotulada(resto, QStringLiteral("Nr.Atestado:"), edNrAtestado);
  edMD5Arquivo = edicao(TabManutencao, "CD_MD5_ARQUIVO");
  edMD5Arquivo->setEnabled(false);
  rotulada(resto, QStringLiteral("MD5-Arquivo MFD:"), edMD5Arquivo);
  edLogin = edicao(TabManutencao, "DS_LOGIN_USUARIO", true);
  rotulada(resto, QStringLiteral("Identificador do usuário:"), edLogin);
  cbRecadastramento = new QComboBox(TabManutencao);
  cbRecadastramento->setObjectName(QStringLiteral("DS_RECADASTRAMENTO"));
  cbRecadastramento->addItems(kStatusRecadastramento);
  rotulada(resto, QStringLiteral("Status do Recadastramento:"), cbRecadastramento);
  manut->addLayout(resto);
  manut->addStretch(1);
  rolagem->setWidget(campos);
  PageControl1->setVisible(false);

  // Datasets.
  cdsCadastroAutorizacaoDeUso = DataSetDoCadastro(this, QStringLiteral("cdsCadastroAutorizacaoDeUso"));
  cdsCadastroAutorizacaoDeUso->AfterOpen = [](ClientDataSet &d) {
    dm->spc()->Close();
    for (const Rotulo &r : kCampos)
      if (Field *f = d.FindField(QString::fromLatin1(r.campo))) {
        f->DisplayLabel = QString::fromUtf8(r.rotulo);
        f->Required = r.obrigatorio;
        f->Visible = r.naGrade;
        if (f->IsDateTimeField()) {
          f->DisplayFormat = QStringLiteral("dd/mm/yyyy hh:mm:ss");
          f->EditMask = QStringLiteral("!99/99/0000 00:00:00 ;1;_");
        }
        if (f->IsDateTimeField())
          f->DisplayWidth = 19;
      }
    if (Field *f = d.FindField(QStringLiteral("DS_LOGIN_USUARIO")))
      f->ReadOnly = true;
  };
  cdsUsuarioECF = DataSetDoCadastro(this, QStringLiteral("cdsUsuarioECF"));
  cdsAtosDeRegistroPAF = DataSetDoCadastro(this, QStringLiteral("cdsAtosDeRegistroPAF"));
  cdsAtosDeRegistroUAP = DataSetDoCadastro(this, QStringLiteral("cdsAtosDeRegistroUAP"));
  cdsTabelaPAF = DataSetDoCadastro(this, QStringLiteral("cdsTabelaPAF"));
  cdsTabelaPAF->CommandText = QStringLiteral("SELECT CD_MD5 FROM VAZORO.TBPAF_ECF ORDER BY CD_MD5");

  dsCadastroAutorizacaoDeUso = ListaDoCadastro(DBGrid1, cdsCadastroAutorizacaoDeUso, this);
  PopupGrade =
      MenuDaListaDoCadastro(DBGrid1, [this] { ExportaListaDoCadastro(cdsCadastroAutorizacaoDeUso, stMensagens); });

  Binder = new DataBinder(cdsCadastroAutorizacaoDeUso, this);
  for (QLineEdit *e : {edAno, edProcessamento, edDataHoraProcessamento, edCNPJ, edSerie, edNrFabricacaoUAP,
                       edDataCancelamento, edDataAutorizacao, edDataCessacao, edNrAtestado, edMD5Arquivo, edLogin})
    Binder->bind(e, e->objectName());
  Binder->bind(cbRecadastramento, QStringLiteral("DS_RECADASTRAMENTO"));
  const QString ato = QStringLiteral("CD_ATO_HOMOLOGATORIO");
  Binder->bindLookup(cbAtoRegistro, ato, cdsAtosDeRegistroPAF, ato, ato);
  Binder->bindLookup(cbMD5PAF, QStringLiteral("CD_MD5"), cdsTabelaPAF, QStringLiteral("CD_MD5"),
                     QStringLiteral("CD_MD5"));
  Binder->bindLookup(cbAtoUAP, QStringLiteral("CD_ATO_REGISTRO_UAP"), cdsAtosDeRegistroUAP, ato, ato);
  Binder->bindLookup(cbInterventora, QStringLiteral("CD_TCR_INTERVENTORA"), dm->cdsInterventoras,
                     QStringLiteral("NM_EMPRESA_INTERVENTORA"), QStringLiteral("CD_TCR"));
  MostraValoresRecusados(Binder);
  connect(Binder, &DataBinder::error, this, [](const QString &m) {
    if (m.startsWith(QStringLiteral("Informação não digitável")))
      Dialogs::instance().ShowMessage(m);
  });

  connect(edIE, &QLineEdit::textChanged, this, [this] { btPesquisar->setEnabled(IE().size() == 13); });
  connect(btPesquisar, &QPushButton::clicked, this, [this] { btPesquisarClick(); });
  connect(btNovo, &QToolButton::clicked, this, [this] { btNovoClick(); });
  connect(btCancelar, &QToolButton::clicked, this, [this] { btCancelarClick(); });
  connect(btConfirmar, &QToolButton::clicked, this, [this] { btConfirmarClick(); });
  connect(btMotivo, &QPushButton::clicked, this, [this] { btMotivoClick(); });
  connect(cbAtoRegistro, &QComboBox::activated, this, [this] { cbAtoRegistroClick(); });
  for (int i = 0; i < 3; ++i)
    connect(rgTipoAcessorio->Button(i), &QRadioButton::clicked, this, [this, i] { rgTipoAcessorioClick(i); });
  connect(PageControl1, &QTabWidget::currentChanged, this, [this] { ColoreDBEditsSomenteLeitura(this); });

  // The act's data and the accessory follow the record on screen.
  ClientDataSet *d = cdsCadastroAutorizacaoDeUso;
  connect(d, &ClientDataSet::recordChanged, this, [this] { PosicionaAto(); });
  connect(d, &ClientDataSet::scrolled, this, [this] {
    PosicionaAto();
    MostraAcessorioDoRegistro();
  });
  connect(d, &ClientDataSet::dataSetChanged, this, [this] {
    PosicionaAto();
    MostraAcessorioDoRegistro();
  });
  connect(d, &ClientDataSet::stateChanged, this, [this, d] {
    if (d->State() != DataSetState::Edit) {
      PosicionaAto();
      MostraAcessorioDoRegistro();
    }
    AtualizaControles();
  });

  // The IE box resets the window, dates are cleared by a double click, and
  // the two lists refuse typing: those children report here.
  for (QWidget *w : std::initializer_list<QWidget *>{edIE, edDataCancelamento, edDataAutorizacao, edDataCessacao,
                                                     cbInterventora, cbRecadastramento})
    w->installEventFilter(this);
  EnterPassaAoProximo(this);
  // Entering the IE box returns the window to searching: the pages go, and so
  // does a record half typed. Only a person's move counts, not the focus Qt
  // passes on from a page being hidden.
  focoNaIE_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *antes, QWidget *agora) {
    if (agora != edIE)
      return;
    const bool tecla = razaoDoFocoNaIE_ == Qt::TabFocusReason || razaoDoFocoNaIE_ == Qt::BacktabFocusReason;
    const bool pessoa = razaoDoFocoNaIE_ == Qt::MouseFocusReason || razaoDoFocoNaIE_ == Qt::ShortcutFocusReason ||
                        (tecla && antes && antes->isVisible());
    if (!pessoa)
      return;
    PageControl1->setVisible(false);
    if (Editando())
      btCancelarClick();
  });
  estados_ = AcompanhaEstados(this, [this] { AtualizaControles(); });
}

TfCadastroAutorizacaoDeUsoECF::~TfCadastroAutorizacaoDeUsoECF() {
  // QDialog's destructor hides the window and the focus moves on: by then
  // this form is gone, and Qt only drops the connection later, in ~QObject.
  disconnect(focoNaIE_);
  if (fCadastroAutorizacaoDeUsoECF == this)
    fCadastroAutorizacaoDeUsoECF = nullptr;
}

bool TfCadastroAutorizacaoDeUsoECF::eventFilter(QObject *o, QEvent *e) {
  if (e->type() == QEvent::KeyPress) {
    if ((o == cbInterventora || o == cbRecadastramento) && TeclaImprimivel(e)) {
      Dialogs::instance().ShowMessage(o == cbInterventora
                                          ? QStringLiteral("Campo não digitável! Selecione um item da lista.")
                                          : QStringLiteral("Campo não digitável. Selecione um item da lista!"));
      return true;
    }
  } else if (e->type() == QEvent::MouseButtonDblClick) {
    for (QLineEdit *edData : {edDataCancelamento, edDataAutorizacao, edDataCessacao})
      if (o == edData) {
        if (cdsCadastroAutorizacaoDeUso->Active() &&
            AnulaDataNoDBEdit(cdsCadastroAutorizacaoDeUso->FindField(edData->objectName())))
          Binder->refresh();
        return true;
      }
  } else if (e->type() == QEvent::FocusIn && o == edIE) {
    razaoDoFocoNaIE_ = static_cast<QFocusEvent *>(e)->reason();
  }
  return QDialog::eventFilter(o, e);
}

void TfCadastroAutorizacaoDeUsoECF::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  if (e->spontaneous())
    return;
  // The console's status line belongs to the console.
  if (auto *s = parentWidget()
                    ? parentWidget()->findChild<StatusLine *>(QStringLiteral("stMensagens"), Qt::FindDirectChildrenOnly)
                    : nullptr)
    s->clearMessage();
  if (!FormActivate())
    QMetaObject::invokeMethod(
        this, [this] { reject(); }, Qt::QueuedConnection);
}

bool TfCadastroAutorizacaoDeUsoECF::FormActivate() {
  pnComandos->setEnabled(false);
  struct Fim {
    TfCadastroAutorizacaoDeUsoECF *f;
    ~Fim() {
      f->pnComandos->setEnabled(true);
      f->edIE->setFocus(Qt::ActiveWindowFocusReason);
      f->stMensagens->clearMessage();
    }
  } fim{this};
  const auto fase = [this](int n) {
    stMensagens->showMessage(QStringLiteral("Preparando informações - fase %1 de 7. Aguarde...").arg(n));
  };
  LimpaClientDataSet(cdsCadastroAutorizacaoDeUso);
  fase(1);
  PageControl1->setCurrentWidget(TabGrade);
  PageControl1->setVisible(false);
  pesquisaFeita_ = false;
  LimpaClientDataSet(cdsAtosDeRegistroPAF);
  cdsAtosDeRegistroPAF->CommandText = QStringLiteral(
      "  SELECT *    FROM VAZORO.TBATO_HOMOLOGATORIO     WHERE TP_ATO_HOMOLOGATORIO <> 'UAP'    ORDER BY "
      "CD_ATO_HOMOLOGATORIO ");
  LimpaClientDataSet(cdsAtosDeRegistroUAP);
  cdsAtosDeRegistroUAP->CommandText =
      QStringLiteral("  SELECT    CD_ATO_HOMOLOGATORIO,   CD_FORMATO_NUM_FABRICACAO,    TP_ATO_HOMOLOGATORIO    FROM "
                     "VAZORO.TBATO_HOMOLOGATORIO     WHERE TP_ATO_HOMOLOGATORIO  = 'UAP'    ORDER BY "
                     "CD_ATO_HOMOLOGATORIO ");
  const auto interventoras = [] {
    ClientDataSet *l = dm->cdsInterventoras;
    if (l->Active())
      return;
    // Only what the list shows and stores: the table also holds passwords.
    LimpaClientDataSet(l);
    l->CommandText = QStringLiteral("SELECT CD_TCR, NM_EMPRESA_INTERVENTORA FROM VAZORO.TBEMPRESA_INTERVENTORA "
                                    "ORDER BY NM_EMPRESA_INTERVENTORA");
    AbreComConexao(l);
  };
  try {
    Pausa(100);
    fase(2);
    AbreComConexao(dm->cdsSituacoes);
    Pausa(100);
    fase(3);
    interventoras();
    fase(4);
    AbreComConexao(cdsTabelaPAF);
    Pausa(100);
    fase(5);
    interventoras();
    Pausa(100);
    fase(6);
    AbreComConexao(cdsAtosDeRegistroPAF);
    Pausa(100);
    fase(7);
    AbreComConexao(cdsAtosDeRegistroUAP);
  } catch (const std::exception &) {
    logDropped("listas do cadastro de autorizações");
    Dialogs::instance().ShowMessage(QStringLiteral("Não foi possível carregar todas as tabelas\nnecessárias para este "
                                                   "módulo de cadastro!\n\nFavor tentar novamente."));
    return false;
  }
  tbRegistro->setVisible(CodigoOpcaoMenu == QStringLiteral("G.1"));
  Binder->refresh();
  AtualizaControles();
  estados_->start();
  return true;
}

void TfCadastroAutorizacaoDeUsoECF::done(int r) {
  estados_->stop();
  stMensagens->showMessage(QStringLiteral("Fechando tabelas. Aguarde..."));
  if (Editando())
    cdsCadastroAutorizacaoDeUso->Cancel();
  for (ClientDataSet *l : {dm->cdsSituacoes, dm->cdsInterventoras, cdsTabelaPAF, cdsAtosDeRegistroPAF,
                           cdsAtosDeRegistroUAP, cdsCadastroAutorizacaoDeUso})
    l->Close();
  stMensagens->clearMessage();
  QDialog::done(r);
}

QString TfCadastroAutorizacaoDeUsoECF::IE() const {
  QString r;
  for (QChar c : edIE->text())
    if (c.isDigit())
      r += c;
  return r;
}

bool TfCadastroAutorizacaoDeUsoECF::Editando() const {
  return cdsCadastroAutorizacaoDeUso->Active() && EmEdicao(cdsCadastroAutorizacaoDeUso);
}

void TfCadastroAutorizacaoDeUsoECF::Edita() {
  ClientDataSet *d = cdsCadastroAutorizacaoDeUso;
  if (d->Active() && d->State() == DataSetState::Browse && !d->IsEmpty())
    d->Edit();
}

void TfCadastroAutorizacaoDeUsoECF::btPesquisarClick() {
  const QString ie = IE();
  if (!ValidaIEQZ(ie)) {
    Dialogs::instance().ShowMessage(QStringLiteral("Inscrição do Usuário inválida!"));
    edIE->setFocus();
    return;
  }
  stMensagens->showMessage(QStringLiteral("Pesquisando Dados do Usuário ") + ie);
  LimpaClientDataSet(cdsUsuarioECF);
  cdsUsuarioECF->CommandText = QStringLiteral(" SELECT  A.*  FROM VAZORO.VWUSUARIOS_ECF A  WHERE A.IE_NUCLEO  = ") +
                               QuotedStr(ie.left(9)) + QStringLiteral("   AND A.IE_FILIAL  = ") +
                               QuotedStr(ie.mid(9, 2)) + QStringLiteral("   AND A.IE_DV      = ") +
                               QuotedStr(ie.right(2));
  cdsUsuarioECF->Open();
  if (cdsUsuarioECF->IsEmpty()) {
    stMensagens->clearMessage();
    Dialogs::instance().ShowMessage(QStringLiteral("Inscrição não localizada no arquivo GALVE!"));
    edIE->setFocus();
    return;
  }
  const auto coluna = [this](const char *c) { return cdsUsuarioECF->FieldByName(QString::fromLatin1(c))->AsString(); };
  lbNomeUsuario->setText(coluna("NM_CONTRIBUINTE"));
  lbEnderecoUsuario->setText(coluna("DS_ENDERECO") + QStringLiteral(" - ") + coluna("NM_BAIRRO") +
                             QStringLiteral(" - CEP ") + coluna("CD_CEP") + QStringLiteral(" - ") +
                             coluna("NM_MUNICIPIO") + QStringLiteral(" - Situação ") + coluna("DS_SITUACAO"));

  stMensagens->showMessage(QStringLiteral("Pesquisando Autorizações da IE ") + ie);
  ClientDataSet *d = cdsCadastroAutorizacaoDeUso;
  LimpaClientDataSet(d);
  d->CommandText = QStringLiteral("SELECT * FROM VAZORO.TBECF E WHERE E.CD_IE=") + QuotedStr(ie);
  const auto mostraPaginas = [this] {
    PageControl1->setCurrentWidget(TabGrade);
    PageControl1->setVisible(true);
  };
  try {
    d->Open();
  } catch (...) {
    dm->spc()->Close();
    mostraPaginas();
    stMensagens->clearMessage();
    throw;
  }
  dsCadastroAutorizacaoDeUso->refreshColumns();
  // Each column as wide as its title and its values.
  const QFontMetrics fm = DBGrid1->fontMetrics();
  for (int c = 0; c < dsCadastroAutorizacaoDeUso->columnCount(); ++c)
    if (Field *f = dsCadastroAutorizacaoDeUso->fieldAt(c))
      DBGrid1->setColumnWidth(c, qMax(fm.horizontalAdvance(QLatin1Char('0')) *
                                          (qBound(4, f->DisplayWidth > 0 ? f->DisplayWidth : f->Size(), 34) + 1),
                                      fm.horizontalAdvance(f->DisplayName()) + 24));
  mostraPaginas();
  DBGrid1->setFocus();
  Binder->refresh();
  stMensagens->clearMessage();
  pesquisaFeita_ = true;
  btPesquisar->setEnabled(false);
  AtualizaControles();
}

void TfCadastroAutorizacaoDeUsoECF::btNovoClick() {
  ClientDataSet *d = cdsCadastroAutorizacaoDeUso;
  if (!d->Active())
    return;
  const QDateTime agora = dm->RetornaDataServidor();
  d->Append();
  d->FieldByName(QStringLiteral("CD_CNPJ"))
      ->setValue(cdsUsuarioECF->Active() ? cdsUsuarioECF->FieldByName(QStringLiteral("CD_CNPJ"))->Value() : QVariant());
  d->FieldByName(QStringLiteral("CD_IE"))->setAsString(IE());
  d->FieldByName(QStringLiteral("DT_HORA_PROCESSAMENTO"))->setAsDateTime(agora);
  stMensagens->clearMessage();
  Binder->refresh();
  AtualizaControles();
}

void TfCadastroAutorizacaoDeUsoECF::btCancelarClick() {
  if (Editando())
    cdsCadastroAutorizacaoDeUso->Cancel();
  Binder->refresh();
  AtualizaControles();
}

void TfCadastroAutorizacaoDeUsoECF::AtualizaControles() {
  ClientDataSet *d = cdsCadastroAutorizacaoDeUso;
  const bool editando = Editando();
  btNovo->setEnabled(!editando);
  btCancelar->setEnabled(editando);
  btConfirmar->setEnabled(editando);
  // A reason belongs to a stored authorization: its key as the server gave it.
  bool motivo = false;
  if (d->Active() && !d->IsEmpty() && d->State() != DataSetState::Insert) {
    Field *cancelamento = d->FindField(QStringLiteral("DT_CANCELAMENTO"));
    motivo = cancelamento && !cancelamento->IsNull() &&
             d->FieldByName(QStringLiteral("NR_ANO_AUTORIZACAO"))->AsInteger() >= 1 &&
             d->FieldByName(QStringLiteral("NR_PROCESSAMENTO"))->AsInteger() >= 1;
  }
  btMotivo->setEnabled(motivo);
  pnAcessorio->setEnabled(rgTipoAcessorio->ItemIndex() >= 0);
}

void TfCadastroAutorizacaoDeUsoECF::PosicionaAto() {
  // The act list stands on the record's act; without one its data are empty.
  ClientDataSet *d = cdsCadastroAutorizacaoDeUso;
  Field *campo = d->Active() ? d->FindField(QStringLiteral("CD_ATO_HOMOLOGATORIO")) : nullptr;
  bool achou = false;
  if (campo && !campo->IsNull() && cdsAtosDeRegistroPAF->Active())
    achou = cdsAtosDeRegistroPAF->Locate(QStringLiteral("CD_ATO_HOMOLOGATORIO"), {campo->AsString().trimmed()},
                                         int(LocateOption::CaseInsensitive));
  for (auto it = DadosDoAto.cbegin(); it != DadosDoAto.cend(); ++it) {
    QString texto;
    if (achou) {
      Field *f = cdsAtosDeRegistroPAF->FindField(it.key());
      texto = f ? f->AsString() : QString();
      if (it.key() == QStringLiteral("ID_STATUS") && f && !f->IsNull() && dm->cdsSituacoes->Active())
        texto = dm->cdsSituacoes->Lookup(QStringLiteral("ID_SITUACAO"), {f->AsInteger()}, QStringLiteral("DS_SITUACAO"))
                    .toString();
    }
    it.value()->setText(texto);
  }
}

QString TfCadastroAutorizacaoDeUsoECF::TipoDoAto() const {
  return DadosDoAto.value(QStringLiteral("TP_ATO_HOMOLOGATORIO"))->text().trimmed();
}

void TfCadastroAutorizacaoDeUsoECF::MostraAcessorioDoRegistro() {
  ClientDataSet *d = cdsCadastroAutorizacaoDeUso;
  Field *f = d->Active() && !d->IsEmpty() ? d->FindField(QStringLiteral("TP_ACESSORIO")) : nullptr;
  const QString tipo = f ? f->AsString().trimmed() : QString();
  const int item = tipo == QStringLiteral("PAF") ? kPAF : tipo == QStringLiteral("UAP") ? kUAP : -1;
  rgTipoAcessorio->setItemIndex(item);
  HabilitaCamposDoAcessorio(item);
}

void TfCadastroAutorizacaoDeUsoECF::HabilitaCamposDoAcessorio(int item) {
  cbAtoRegistro->setEnabled(true);
  Pinta(cbMD5PAF, item == kPAF);
  Pinta(cbAtoUAP, item == kUAP);
  Pinta(edNrFabricacaoUAP, item == kUAP);
  pnAcessorio->setEnabled(item >= 0);
}

void TfCadastroAutorizacaoDeUsoECF::LimpaCampos(std::initializer_list<const char *> campos) {
  ClientDataSet *d = cdsCadastroAutorizacaoDeUso;
  if (!Editando())
    return;
  for (const char *c : campos)
    d->FieldByName(QString::fromLatin1(c))->Clear();
}

void TfCadastroAutorizacaoDeUsoECF::rgTipoAcessorioClick(int item) {
  ClientDataSet *d = cdsCadastroAutorizacaoDeUso;
  Binder->updateRecord();
  Edita();
  if (rgTipoAcessorio->ItemIndex() != item)
    rgTipoAcessorio->setItemIndex(item);
  if (Editando()) {
    Field *tipo = d->FieldByName(QStringLiteral("TP_ACESSORIO"));
    if (item == kPAF)
      tipo->setAsString(QStringLiteral("PAF"));
    else if (item == kUAP)
      tipo->setAsString(QStringLiteral("UAP"));
    else
      tipo->Clear();
  }
  if (item == kPAF)
    LimpaCampos({"CD_ATO_REGISTRO_UAP", "NM_FABRICAO_UAP"});
  else if (item == kUAP)
    LimpaCampos({"CD_MD5"});
  else
    LimpaCampos({"CD_ATO_REGISTRO_UAP", "NM_FABRICAO_UAP", "CD_MD5"});
  HabilitaCamposDoAcessorio(item);
  Binder->refresh();
  AtualizaControles();
}

void TfCadastroAutorizacaoDeUsoECF::cbAtoRegistroClick() {
  PosicionaAto();
  // Only the types that take a PAF-ECF program or a UAP keep an accessory.
  const QString tipo = TipoDoAto();
  if (tipo != QStringLiteral("ECF-IF") && tipo != QStringLiteral("ECF-MFB"))
    rgTipoAcessorioClick(kNenhum);
}

void TfCadastroAutorizacaoDeUsoECF::btMotivoClick() {
  ClientDataSet *d = cdsCadastroAutorizacaoDeUso;
  if (!btMotivo->isEnabled())
    return;
  stMensagens->showMessage(QStringLiteral("Carregando formulário. Aguarde..."));
  TfCadastroMotivoCancelamentoECF *motivo = fCadastroMotivoCancelamentoECF;
  std::unique_ptr<TfCadastroMotivoCancelamentoECF> proprio;
  if (!motivo) {
    proprio = std::make_unique<TfCadastroMotivoCancelamentoECF>(this);
    motivo = proprio.get();
  }
  AjustaFormularioResolucao(motivo);
  motivo->AnoAutorizacao = int(d->FieldByName(QStringLiteral("NR_ANO_AUTORIZACAO"))->AsInteger());
  motivo->NumProcessamento = int(d->FieldByName(QStringLiteral("NR_PROCESSAMENTO"))->AsInteger());
  motivo->exec();
  stMensagens->clearMessage();
}

void TfCadastroAutorizacaoDeUsoECF::btConfirmarClick() {
  if (!Binder->updateRecord())
    return;
  if (!Editando())
    return;
  pnComandos->setEnabled(false);
  tbRegistro->setEnabled(false);
  btConfirmar->setEnabled(false);
  struct Fim {
    TfCadastroAutorizacaoDeUsoECF *f;
    ~Fim() {
      dm->spc()->Close();
      f->pnComandos->setEnabled(true);
      f->tbRegistro->setEnabled(true);
      f->stMensagens->clearMessage();
      f->Binder->refresh();
      f->AtualizaControles();
    }
  } fim{this};
  try {
    Grava();
  } catch (const EAbort &) {
  } catch (const std::exception &) {
    logDropped("gravação da autorização de uso");
    stMensagens->clearMessage();
    Dialogs::instance().ShowMessage(QStringLiteral("Ocorreu um erro ao tentar gravar estes dados!") +
                                    FimDaMensagemDeFalha());
  }
}

void TfCadastroAutorizacaoDeUsoECF::Grava() {
  ClientDataSet *d = cdsCadastroAutorizacaoDeUso;
  const auto campo = [d](const char *nome) { return d->FieldByName(QString::fromLatin1(nome)); };
  const auto texto = [&campo](const char *nome) { return campo(nome)->AsString().trimmed(); };
  const bool insercao = d->State() == DataSetState::Insert;

  // 1. The server's clock again.
  stMensagens->showMessage(QStringLiteral("Validando informações..."));
  DataHoraServidor = dm->RetornaDataServidor();

  // 2. An accessory item must be chosen.
  const int acessorio = rgTipoAcessorio->ItemIndex();
  if (acessorio < 0) {
    stMensagens->clearMessage();
    Dialogs::instance().ShowMessage(QStringLiteral("Tipo de acessorio: informação obrigatória!"));
    return;
  }

  // 3 to 8. The problems, one line each.
  QStringList problemas;
  PosicionaAto();
  const QString tipo = TipoDoAto();
  if ((tipo == QStringLiteral("ECF-IF") || tipo == QStringLiteral("ECF-MFB")) && acessorio == kNenhum)
    problemas << QStringLiteral("Tipo ") + tipo + QStringLiteral(" exige um tipo de acessório!");
  Field *vok = campo("NM_VOK");
  vok->setAsInteger(vok->IsNull() ? 0 : qAbs(vok->AsInteger()));
  problemas << ProblemasDosCampos(d, DataHoraServidor.date(), QDate(2000, 1, 1),
                                  insercao
                                      ? QStringList{QStringLiteral("NR_ANO_AUTORIZACAO"),
                                                    QStringLiteral("NR_PROCESSAMENTO"), QStringLiteral("FL_CONFIRMADO")}
                                      : QStringList{});
  if (acessorio == kPAF && texto("CD_MD5").isEmpty())
    problemas << QStringLiteral("Código MD5 do PAF não informado!");
  if (acessorio == kUAP) {
    if (texto("CD_ATO_REGISTRO_UAP").isEmpty())
      problemas << QStringLiteral("Ato de Registro UAP não informado!");
    if (texto("NM_FABRICAO_UAP").isEmpty())
      problemas << QStringLiteral("Número de Fabricação UAP não informado!");
  }
  if (acessorio == kNenhum)
    LimpaCampos({"CD_ATO_REGISTRO_UAP", "NM_FABRICAO_UAP", "CD_MD5"});
  if (!kStatusRecadastramento.contains(cbRecadastramento->currentText()))
    problemas << QStringLiteral("Status do recadastramento não contido em sua lista de itens válidos!");
  const QString cnpj = texto("CD_CNPJ");
  if (!ContemSomenteDigitos(cnpj))
    problemas << QStringLiteral("Campo CNPJ deve conter somente dígitos!");
  else if (!ValidaCNPJ(cnpj))
    problemas << QStringLiteral("CNPJ do usuário do ECF inválido!");

  // 9. The serial against its act's format, alone.
  const QString serie = campo("NR_SERIE_EQUIPAMENTO")->AsString();
  const QString erroDeFormato =
      ValidaFormato(serie, DadosDoAto.value(QStringLiteral("CD_FORMATO_NUM_FABRICACAO"))->text());
  if (!erroDeFormato.isEmpty()) {
    stMensagens->clearMessage();
    Dialogs::instance().ShowMessage(QStringLiteral("Erro de formato do Nr.de Série: \n\n") + erroDeFormato + u'\n');
    return;
  }

  // 10. An insert with problems stops; an edit may go on.
  if (!problemas.isEmpty()) {
    QString linhas;
    for (const QString &p : problemas)
      linhas += p + u'\n';
    stMensagens->clearMessage();
    if (insercao) {
      Dialogs::instance().ShowMessage(QStringLiteral("Favor corrigir ou completar os campos abaixo: \n") + linhas);
      return;
    }
    if (Dialogs::instance().MessageBox(
            QStringLiteral("Inconsistências detectadas: \n\n") + linhas + QStringLiteral("\n\nContinuar mesmo assim?"),
            QStringLiteral("Autorização de Uso ECF"), mbYes | mbNo, MsgIcon::Question, mbNo, this) != mrYes)
      return;
  }

  // 11. The accessory as chosen.
  stMensagens->showMessage(QStringLiteral("Gravando dados. Aguarde..."));
  if (acessorio == kPAF)
    campo("TP_ACESSORIO")->setAsString(QStringLiteral("PAF"));
  else if (acessorio == kUAP)
    campo("TP_ACESSORIO")->setAsString(QStringLiteral("UAP"));
  else
    campo("TP_ACESSORIO")->Clear();

  const QString ie = IE();
  const QString progresso = QStringLiteral("Registrando dados do ECF ") + serie + QStringLiteral(" para o usuário ") +
                            ie + QStringLiteral(" .Aguarde...");
  ClientDataSet *cmd = dm->cdsGenerico;
  const auto executa = [cmd](const QString &sql) {
    LimpaClientDataSet(cmd);
    cmd->CommandText = sql;
    return withConnection(dm->spc(), [cmd] { return cmd->Execute(); });
  };
  QString resultado;
  qint64 ano = 0, numero = 0;
  bool gravou = true;
  // A new row as the server stored it, read back with its key.
  QHash<QString, QVariant> gravada;
  if (insercao) {
    // 12. A serial that ever had an authorization is not added again.
    LimpaClientDataSet(cmd);
    cmd->CommandText = QStringLiteral("SELECT * FROM VAZORO.TBECF WHERE NR_SERIE_EQUIPAMENTO=") + QuotedStr(serie);
    withConnection(dm->spc(), [cmd] { cmd->Open(); });
    const bool existe = !cmd->IsEmpty();
    cmd->Close();
    if (existe) {
      stMensagens->clearMessage();
      Dialogs::instance().ShowMessage(QStringLiteral("Nr de Série já cadastrado!"));
      return;
    }
    campo("NR_ANO_AUTORIZACAO")->setAsInteger(campo("DT_AUTORIZACAO")->AsDateTime().date().year());
    // The database numbers the row within its year.
    campo("NR_PROCESSAMENTO")->setAsInteger(-1);
    campo("DS_RECADASTRAMENTO")->setAsString(QStringLiteral("NÃO RECADASTRADO"));
    DataHoraServidor = dm->RetornaDataServidor();
    campo("DT_HORA_PROCESSAMENTO")->setAsDateTime(DataHoraServidor);
    campo("FL_CONFIRMADO")->setAsString(QStringLiteral("S"));
    const QString sql = SqlInsercaoDoRegistro(d, kTBECF, QString());
    try {
      stMensagens->showMessage(progresso);
      executa(sql);
      resultado = QStringLiteral("Gravação da autorização: OK\n");
      ClientDataSet *lido = dm->cdsTempo3;
      LimpaClientDataSet(lido);
      lido->CommandText = QStringLiteral("SELECT * FROM VAZORO.TBECF  WHERE NR_SERIE_EQUIPAMENTO=") + QuotedStr(serie) +
                          QStringLiteral("   AND CD_CNPJ=") + QuotedStr(cnpj);
      withConnection(dm->spc(), [lido] { lido->Open(); });
      if (lido->IsEmpty()) {
        lido->Close();
        stMensagens->clearMessage();
        Dialogs::instance().ShowMessage(
            QStringLiteral("Ano e Número de Processamento não identificado para o ECF cadastrado!"));
        return;
      }
      ano = lido->FieldByName(QStringLiteral("NR_ANO_AUTORIZACAO"))->AsInteger();
      numero = lido->FieldByName(QStringLiteral("NR_PROCESSAMENTO"))->AsInteger();
      for (const Field *f : lido->Fields())
        gravada.insert(f->FieldName(), f->Value());
      lido->Close();
    } catch (const std::exception &) {
      logDropped("inclusão da autorização de uso");
      resultado = QStringLiteral("Gravação da autorização: Erro\n");
      ano = numero = 0;
      gravou = false;
    }
  } else {
    // 13. The row as read, rewritten.
    ano = campo("NR_ANO_AUTORIZACAO")->AsInteger();
    numero = campo("NR_PROCESSAMENTO")->AsInteger();
    const QString sql = SqlAtualizacaoDoRegistro(d, kTBECF, QStringLiteral("NR_ANO_AUTORIZACAO/NR_PROCESSAMENTO"),
                                                 QStringLiteral(" WHERE  NR_ANO_AUTORIZACAO=") + SqlNumero(ano) +
                                                     QStringLiteral(" AND NR_PROCESSAMENTO=") + SqlNumero(numero) +
                                                     QStringLiteral(" AND CD_IE=") + QuotedStr(ie));
    if (!sql.toUpper().contains(QStringLiteral("WHERE"))) {
      stMensagens->clearMessage();
      Dialogs::instance().ShowMessage(QStringLiteral("Sentença SQL deve possuir uma cláusula WHERE"));
      return;
    }
    stMensagens->showMessage(progresso);
    try {
      // A row no longer there wrote nothing: that is no success.
      if (executa(sql) == 0)
        throw ServerError(QStringLiteral("Nenhuma linha atualizada"));
      resultado = QStringLiteral("Atualização da autorização: OK\n");
    } catch (const std::exception &) {
      logDropped("atualização da autorização de uso");
      resultado = QStringLiteral("Atualziação da autorização: Erro\n");
      gravou = false;
    }
  }

  // 14. The accessory's history, only after the authorization was written.
  if (gravou && (acessorio == kPAF || acessorio == kUAP)) {
    if (numero < 1) {
      stMensagens->clearMessage();
      Dialogs::instance().ShowMessage(
          QStringLiteral("Número de processamento referenciado na tabela de ECF cadastrado, inválido!"));
      return;
    }
    if (ano < 1) {
      stMensagens->clearMessage();
      Dialogs::instance().ShowMessage(
          QStringLiteral("Número do Ano da Autorização referenciado na tabela de ECF cadastrado, inválido!"));
      return;
    }
    const QString uap = texto("NM_FABRICAO_UAP");
    const QString sql =
        QStringLiteral("INSERT INTO VAZORO.TBHISTORICO_PAF_UAP  ( ID_HISTORICO_PAF_UAP,  NR_ANO_AUTORIZACAO,  "
                       "NR_PROCESSAMENTO,  CD_TCR_INTERVENTORA,  TP_ACESSORIO,  CD_MD5,  CD_ATO_REGISTRO_UAP,  "
                       "NM_FABRICACAO_UAP,  DT_TROCA  ) VALUES ( -1, ") +
        SqlNumero(ano) + QStringLiteral(", ") + SqlNumero(numero) + QStringLiteral(", ") +
        QuotedStr(Ou(texto("CD_TCR_INTERVENTORA"), QStringLiteral("999999"))) + QStringLiteral(", ") +
        QuotedStr(texto("TP_ACESSORIO")) + QStringLiteral(", ") + QuotedStr(texto("CD_MD5")) + QStringLiteral(", ") +
        QuotedStr(texto("CD_ATO_REGISTRO_UAP")) + QStringLiteral(", ") +
        (uap.isEmpty() ? QuotedStr(QString()) : SqlNumero(uap)) + QStringLiteral(", ") + QStringLiteral("TO_DATE(") +
        QuotedStr(DataHoraServidor.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"))) + QStringLiteral(", ") +
        QuotedStr(QStringLiteral("dd/mm/yyyy hh24:mi:ss")) + QStringLiteral(") )");
    stMensagens->showMessage(QStringLiteral("Registrando Histórico PAF/UAP - ECF ") + serie +
                             QStringLiteral(" para o usuário ") + ie + QStringLiteral(" .Aguarde..."));
    try {
      executa(sql);
      resultado += QStringLiteral("Gravação Histórico: OK");
      stMensagens->clearMessage();
    } catch (const std::exception &) {
      logDropped("histórico do acessório");
      resultado += QStringLiteral("Gravação Histórico: Erro");
    }
  }

  // The record written leaves its insert or edit state showing what is
  // stored (a new row its key, not the -1 it was sent with), so Cancelar
  // cannot put back on screen what the database no longer holds. A failed
  // write keeps the record as typed, to be mended and confirmed again.
  if (gravou && ano >= 1 && numero >= 1) {
    // A read-only field was written as it shows.
    for (Field *f : d->Fields()) {
      const auto lido = gravada.constFind(f->FieldName());
      if (lido != gravada.cend() && !f->ReadOnly)
        f->setValue(*lido);
    }
    d->Post();
    d->MergeChangeLog();
    // A sort chosen in the grid is dropped for a new row once it is stored:
    // the record being typed never leaves its place in the list before.
    if (insercao && !d->IndexFieldNames().isEmpty())
      d->setIndexFieldNames(QString());
  }

  // 15. The result.
  if (!cdsUsuarioECF->Active())
    cdsUsuarioECF->Open();
  dm->spc()->Close();
  stMensagens->clearMessage();
  Dialogs::instance().ShowMessage(resultado);
}
