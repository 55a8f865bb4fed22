#include "uAtestadosConcluidos.h"

#include "core/SqlQuote.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uGridTools.h"
#include "core/uLogin.h"
#include "core/uLoginState.h"
#include "documents/uAtestado.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/remote/ServerConnection.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StatusLine.h"

#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QScrollArea>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The list's columns when a company or a technician opens the window.
const QString kColunasDaAbertura = QStringLiteral(
    "ID_ATESTADO as \"ID_Atestado\", DT_TRANSMISSAO as \"Transmissao\", DS_VERSAO_SOFT as \"Versao\", "
    "CD_ECF_NUMFAB as \"ECF\", CD_ECF_ATO as \"Ato_ECF\", Substr(DS_INTERV_MOTIVO,1,2) as \"Cod_Motivo\", "
    "CD_EMITENTE_IE as \"IE_Emitente\", NM_EMITENTE as \"Emitente\", CD_EMPRESA_IE as \"IE_Usuario\", "
    "NM_EMPRESA as \"Usuario_ECF\", NM_TECNICO_NOME as \"Tecnico\", DS_ECF_MFD, FL_FLAG_CONTROLE");

void Esconde(ClientDataSet *ds, const char *campo) {
  if (Field *f = ds->FindField(QString::fromLatin1(campo)))
    f->Visible = false;
}

} // namespace

TfAtestadosConcluidos::TfAtestadosConcluidos(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("fAtestadosConcluidos"));
  setWindowTitle(QStringLiteral("Consulta e Impressão de Atestados de Intervenção"));
  resize(1000, 600);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto *barra = new QToolBar(this);
  btFechar = new QToolButton(barra);
  btFechar->setObjectName(QStringLiteral("btFechar"));
  btFechar->setText(QStringLiteral("&Fechar"));
  barra->addWidget(btFechar);
  connect(btFechar, &QToolButton::clicked, this, &QDialog::reject);
  layout->addWidget(barra);
  DBGrid1 = new QTableView(this);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  layout->addWidget(DBGrid1, 1);
  stMensagem = new StatusLine(this);
  stMensagem->setObjectName(QStringLiteral("stMensagem"));
  stMensagem->setBackground(QColor(255, 255, 0));
  layout->addWidget(stMensagem);
  dsAtestadosDadosBasicos = new DataSetModel(dm ? dm->cdsDadosBasicos : nullptr, this);
  dsAtestadosDadosBasicos->attachView(DBGrid1);
  connect(DBGrid1, &QTableView::doubleClicked, this, [this] { DBGrid1DblClick(); });
}

TfAtestadosConcluidos::~TfAtestadosConcluidos() = default;

void TfAtestadosConcluidos::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  FormShow();
}

void TfAtestadosConcluidos::FormShow() {
  ClientDataSet *ds = dm->cdsDadosBasicos;
  MostraMensagem(stMensagem, QStringLiteral("Aguarde..."));
  ds->Close();
  LimpaClientDataSet(ds);
  ds->CommandText.clear();
  const int perfil = UsuarioLogado.CodigoPerfil;
  if (perfil == 0)
    ds->CommandText =
        QStringLiteral("SELECT ") + kColunasDaAbertura +
        QStringLiteral(" FROM VAZORO.TBVOK_INTERVENCOES WHERE CD_EMITENTE_IE=") +
        QuotedStr(UsuarioLogado.InscricaoInterventora.isEmpty() ? UsuarioLogado.IdentificadorAcesso.str()
                                                                : UsuarioLogado.InscricaoInterventora.str()) +
        QStringLiteral(" ORDER BY ID_ATESTADO DESC");
  else if (perfil == 1)
    ds->CommandText = QStringLiteral(" SELECT ") + kColunasDaAbertura +
                      QStringLiteral(" FROM VAZORO.TBVOK_INTERVENCOES  WHERE CD_TECNICO_CPF=") +
                      QuotedStr(UsuarioLogado.IdentificadorAcesso) + QStringLiteral("   AND CD_EMITENTE_TCR=") +
                      QuotedStr(UsuarioLogado.TCRInterventora) + QStringLiteral(" ORDER BY ID_ATESTADO DESC");
  struct Fim {
    ~Fim() { QApplication::restoreOverrideCursor(); }
  } fim;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  if (ds->CommandText.isEmpty()) {
    MostraMensagem(stMensagem,
                   QStringLiteral("Selecione um critério de pesquisa e informe o valor correspondente à chave"));
    return;
  }
  MostraMensagem(stMensagem, QStringLiteral("Buscando dados no servidor.Aguarde..."));
  {
    ScopedConnection conexao(dm ? dm->spc() : nullptr);
    ds->Open();
  }
  Esconde(ds, "DS_ECF_MFD");
  Esconde(ds, "FL_FLAG_CONTROLE");
  dsAtestadosDadosBasicos->setDataSet(ds);
  DefineTitulosDasColunas(ds);
  if (ds->IsEmpty()) {
    const QString texto = perfil == 0 ? QStringLiteral("Nenhuma intervenção para equipamentos da interventora: ") +
                                            UsuarioLogado.NomeInterventora.str()
                                      : QStringLiteral("Nenhuma intervenção de equipamentos realizada por: ") +
                                            UsuarioLogado.NomeUsuario.str();
    MostraMensagem(stMensagem, texto);
    Dialogs::instance().ShowMessage(texto);
    return;
  }
  MostraMensagem(stMensagem,
                 QStringLiteral("Pesquisa concluída. Para exibir o atestado dê um duplo clique na linha desejada"));
}

void TfAtestadosConcluidos::DBGrid1DblClick() {
  ClientDataSet *ds = dm->cdsDadosBasicos;
  struct Fim {
    TfAtestadosConcluidos *f;
    ClientDataSet *ds;
    ~Fim() {
      if (dm)
        dm->spc()->Close();
      MostraMensagem(f->stMensagem, ds->Active() && !ds->IsEmpty()
                                        ? QStringLiteral("Para exibir o atestado dê um duplo clique na linha desejada")
                                        : QStringLiteral("Pesquise atestados emitidos através de um dos critério de "
                                                         "consulta acima"));
    }
  } fim{this, ds};
  const QString anterior = stMensagem->text();
  MostraMensagem(stMensagem, QStringLiteral("Buscando dados. Aguarde..."));
  if (!QFileInfo::exists(PastaAplicativo + ArqFormularioAtestado)) {
    Dialogs::instance().ShowMessage(QStringLiteral("Arquivo de formulário não está presente!"));
    return;
  }
  if (!ds->Active() || ds->IsEmpty()) {
    Dialogs::instance().ShowMessage(QStringLiteral("Nenhum atestado encontrado para este perfil de usuário!"));
    return;
  }
  const qint64 numero = ds->FieldByName(QStringLiteral("ID_Atestado"))->AsInteger();
  {
    ScopedConnection conexao(dm ? dm->spc() : nullptr);
    dm->cdsIntervencoes->Close();
    dm->cdsIntervencoes->CommandText =
        QStringLiteral("SELECT * FROM VAZORO.TBVOK_INTERVENCOES WHERE ID_ATESTADO=") + SqlNumero(numero);
    dm->cdsIntervencoes->Open();
  }
  if (!fAtestado)
    return;
  fAtestado->dsFonteDados.DataSet = dm->cdsIntervencoes;
  fAtestado->ScrollBox1->resize(fAtestado->ScrollBox1->width(), int(fAtestado->ScrollBox1->height() * 0.8));
  MostraMensagem(stMensagem, anterior);
  fAtestado->ShowModal();
}
