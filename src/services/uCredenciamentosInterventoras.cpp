/*
 * Runs the manufacturer's window for crediting and discrediting intervention companies for one of
 * its ECF brands. On each non-spontaneous show, FormActivate fills the top line and the list of
 * active companies and chooses the brand into idMarca_. A list click stores the selection in item_
 * and tcr_ and reads that pair's credential row. The two buttons write through
 * AlteraCredenciamento, which then reads the row again. The second tab lists the brand's open
 * credentials whenever it becomes current. Statements are built from the logged CNPJ, idMarca_ and
 * tcr_, so the state set at activation and on a click feeds every later call.
 */
#include "services/uCredenciamentosInterventoras.h"

#include "core/SqlQuote.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uGridTools.h"
#include "core/uLoginState.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/remote/ServerConnection.h"
#include "platform/remote/Transport.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/DrawnTabBar.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/StatusLine.h"
#include "services/uCredenciamentoComum.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>

// Set by the constructor and cleared by the destructor only while it still points to that window,
// so destroying an older window never clears a newer one.
TfCredenciamentosInterventoras *fCredenciamentosInterventoras = nullptr;

namespace {

const QString kDica = QStringLiteral("Selecione uma empresa interventora da lista, verifique o status atual e clique "
                                     "em <Credenciar> ou <Descredenciar>, conforme o caso");
const QString kSemMarca = QStringLiteral("Marca de ECF não localizada para este fabricante");

// The logged user's access identifier, used as the manufacturer's CNPJ in each query.
QString Cnpj() { return UsuarioLogado.IdentificadorAcesso.str(); }

// The window's own statements go through the shared command dataset.
qint64 Executa(const QString &sql) {
  // The shared command dataset is cleared before reuse so nothing from an earlier statement
  // remains. The value Execute returns is passed back, and AlteraCredenciamento compares it with
  // zero.
  ClientDataSet *cmd = dm->cdsGenerico;
  LimpaClientDataSet(cmd);
  cmd->CommandText = sql;
  return withConnection(dm->spc(), [cmd] { return cmd->Execute(); });
}

void Abre(ClientDataSet *ds, const QString &sql) {
  // Clears the dataset before setting the command, so reopening never shows stale rows. The open
  // runs inside withConnection on dm's connection.
  LimpaClientDataSet(ds);
  ds->CommandText = sql;
  withConnection(dm->spc(), [ds] { ds->Open(); });
}

} // namespace

QString TfCredenciamentosInterventoras::SqlDoCredenciamento(const QString &cnpj, int idMarca, const QString &tcr) {
  // Joined to the brand chosen at activation: a manufacturer with two brands
  // sees, and changes, that brand's row only.
  return QStringLiteral("SELECT  MA.DS_MARCA_ECF             as \"Marca\",  MC.DT_INICIO                as "
                        "\"Data_Credenciamento\", MC.DT_FIM                   as \"Data_Descredenciamento\"  FROM    "
                        "VAZORO.TBMARCA_ECF_CREDENCIADA MC,    VAZORO.TBMARCA_ECF MA WHERE "
                        "MC.ID_MARCA_ECF=MA.ID_MARCA_ECF    AND MA.CD_CNPJ=") +
         QuotedStr(cnpj) + QStringLiteral("   AND MC.ID_MARCA_ECF=") + SqlNumero(qint64(idMarca)) +
         QStringLiteral("   AND MC.CD_TCR_INTERVENTORA=") + QuotedStr(tcr);
}

// Only open credentials (no end date) of the given brand, for companies whose situation id is 1,
// ordered by company name. The status tab's grid shows these rows.
QString TfCredenciamentosInterventoras::SqlDasCredenciadas(int idMarca) {
  return QStringLiteral("SELECT  EI.CD_IE                    as \"IE\",  EI.NM_EMPRESA_INTERVENTORA  as \"Nome\",  "
                        "MA.DS_MARCA_ECF             as \"Marca\",  MC.DT_INICIO                as "
                        "\"Data_Credenciamento\"  FROM    VAZORO.TBEMPRESA_INTERVENTORA  EI,    "
                        "VAZORO.TBMARCA_ECF_CREDENCIADA MC,    VAZORO.TBMARCA_ECF             MA WHERE "
                        "MC.ID_MARCA_ECF=MA.ID_MARCA_ECF    AND MC.ID_MARCA_ECF=") +
         SqlNumero(qint64(idMarca)) +
         QStringLiteral("   AND MC.CD_TCR_INTERVENTORA=EI.CD_TCR   AND EI.ID_SITUACAO=1   AND MC.DT_FIM IS NULL  "
                        "ORDER BY EI.NM_EMPRESA_INTERVENTORA");
}

// Returns the id of the first brand whose trimmed name equals the trimmed manufacturer brand, or
// else the smallest id met. For example, with {7 "ALFA", 4 "BETA"}, " BETA " gives 4 and "GAMA"
// also gives 4. An empty list gives 0, which the callers treat as no brand.
int TfCredenciamentosInterventoras::EscolheMarca(const QList<QPair<int, QString>> &marcas,
                                                 const QString &marcaFabricante) {
  int menor = 0;
  for (const auto &[id, nome] : marcas) {
    if (nome.trimmed() == marcaFabricante.trimmed())
      return id;
    if (menor == 0 || id < menor)
      menor = id;
  }
  return menor;
}

TfCredenciamentosInterventoras::TfCredenciamentosInterventoras(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("fCredenciamentosInterventoras"));
  fCredenciamentosInterventoras = this;
  setWindowTitle(QStringLiteral("Credenciamento e Descredenciamento de Empresas Interventoras"));
  resize(900, 560);
  auto *lay = new QVBoxLayout(this);
  stFabricante = LinhaAmarela(this, QStringLiteral("stFabricante"));
  lay->addWidget(stFabricante);

  PageControl1 = new DrawnTabWidget(DrawnTabBar::Caption::Centred, this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  auto *pagina = new QWidget;
  pagina->setObjectName(QStringLiteral("TabCredenciamentos"));
  PageControl1->addTab(pagina, QStringLiteral("&Interventoras-Credenciamentos"));
  const PaginaDeCredenciamento p = MontaPaginaDeCredenciamento(pagina, QStringLiteral("gbInterventoras"),
                                                               QStringLiteral("lbInterventoras"));
  lbInterventoras = p.lista;
  mmSituacao = p.mmSituacao;
  pnBotoes = p.pnBotoes;
  btCredenciar = p.btCredenciar;
  btDescredenciar = p.btDescredenciar;
  btFechar = p.btFechar;
  // A zero-stretch spacer under the button panel; the situation text, with stretch 1, takes the
  // spare height.
  p.direita->addStretch(0);

  auto *status = new QWidget;
  status->setObjectName(QStringLiteral("TabStatus"));
  PageControl1->addTab(status, QStringLiteral("&Credenciamentos-Status"));
  auto *s = new QVBoxLayout(status);
  DBGrid1 = new QTableView(status);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid1->horizontalHeader()->setStretchLastSection(true);
  s->addWidget(DBGrid1);
  lay->addWidget(PageControl1, 1);

  stMensagens = LinhaAmarela(this, QStringLiteral("stMensagens"));
  lay->addWidget(stMensagens);

  cdsCredenciamento = new ClientDataSet(this, QStringLiteral("cdsCredenciamento"));
  cdsCredenciadas = new ClientDataSet(this, QStringLiteral("cdsCredenciadas"));
  // Both datasets read through the same provider. The remote server is set only when dm already
  // exists.
  for (ClientDataSet *ds : {cdsCredenciamento, cdsCredenciadas}) {
    ds->setObjectName(ds == cdsCredenciamento ? QStringLiteral("cdsCredenciamento")
                                              : QStringLiteral("cdsCredenciadas"));
    ds->ProviderName = QStringLiteral("dspConsulta");
    if (dm)
      ds->setRemoteServer(dm->spc());
  }
  // The grid is read-only twice over: the model refuses edits and the view has no edit triggers.
  dsCredenciadas = new DataSetModel(cdsCredenciadas, this);
  dsCredenciadas->setReadOnly(true);
  dsCredenciadas->attachView(DBGrid1);

  // Both widgets route their events through eventFilter so that deletion attempts can be stopped
  // there.
  lbInterventoras->installEventFilter(this);
  DBGrid1->installEventFilter(this);
  connect(lbInterventoras, &QListWidget::itemClicked, this, [this] { lbInterventorasClick(); });
  connect(btCredenciar, &QPushButton::clicked, this, [this] { btCredenciarClick(); });
  connect(btDescredenciar, &QPushButton::clicked, this, [this] { btDescredenciarClick(); });
  connect(btFechar, &QPushButton::clicked, this, [this] { close(); });
  // The status query runs only when its tab becomes current, so it reflects the moment of viewing
  // and uses the brand chosen at activation.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this, status](int) {
    if (PageControl1->currentWidget() == status)
      TabStatusShow();
  });
}

TfCredenciamentosInterventoras::~TfCredenciamentosInterventoras() {
  if (fCredenciamentosInterventoras == this)
    fCredenciamentosInterventoras = nullptr;
}

void TfCredenciamentosInterventoras::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  // Only a show made by the application reactivates the window. A spontaneous show from the window
  // system, such as a restore, keeps the current list, selection and brand.
  if (!e->spontaneous())
    FormActivate();
}

bool TfCredenciamentosInterventoras::eventFilter(QObject *o, QEvent *e) {
  // Ctrl+Delete on the list is consumed with a message and never reaches the list. On the grid,
  // RecusaExclusao decides, and when it answers true the event is consumed as well.
  if (o == lbInterventoras && e->type() == QEvent::KeyPress) {
    const auto *k = static_cast<QKeyEvent *>(e);
    if (k->key() == Qt::Key_Delete && (k->modifiers() & Qt::ControlModifier)) {
      Dialogs::instance().ShowMessage(QStringLiteral("Método não permitido para exclusão de registro!"));
      return true;
    }
  }
  if (o == DBGrid1 && RecusaExclusao(e))
    return true;
  return QDialog::eventFilter(o, e);
}

void TfCredenciamentosInterventoras::Dica() { stMensagens->setText(kDica); }

void TfCredenciamentosInterventoras::FormActivate() {
  setWindowTitle(VersaoDoExecutavel() + QStringLiteral(" - Credenciamento e Descredenciamento de Empresas "
                                                       "Interventoras"));
  try {
    stMensagens->showMessage(QStringLiteral("Identificando Marca do Fabricante logado..."));
    ClientDataSet *t = dm->cdsTempo1;
    // The query joins to current credentials of active companies. When several match, only the
    // first row, the current one after the open, fills the top line.
    Abre(t, QStringLiteral("SELECT  FB.CD_CNPJ,  FB.NM_EMPRESA, FB.CD_PREFIXO_FAB, ME.DS_MARCA_ECF  FROM  "
                           "VAZORO.TBVOK_FABRICANTE        FB,  VAZORO.TBEMPRESA_INTERVENTORA  EI,  VAZORO.TBMARCA_ECF "
                           "            ME,  VAZORO.TBMARCA_ECF_CREDENCIADA MC   WHERE FB.CD_CNPJ=") +
                    QuotedStr(Cnpj()) +
                    QStringLiteral("   AND FB.CD_CNPJ=ME.CD_CNPJ    AND ME.ID_MARCA_ECF=MC.ID_MARCA_ECF    AND "
                                   "MC.CD_TCR_INTERVENTORA=EI.CD_TCR   AND EI.ID_SITUACAO=1   AND MC.DT_FIM IS NULL"));
    // Without a current credential the line stays empty.
    QString topo;
    if (!t->IsEmpty()) {
      const auto campo = [t](const char *nome) { return t->FieldByName(QString::fromLatin1(nome))->AsString().trimmed(); };
      topo = FormataCNPJ(campo("CD_CNPJ")) + u' ' + campo("NM_EMPRESA") + QStringLiteral("  Marca: ") +
             campo("DS_MARCA_ECF") + QStringLiteral(" - ") + campo("CD_PREFIXO_FAB");
    }
    t->Close();
    stFabricante->setText(topo);

    stMensagens->showMessage(QStringLiteral("Gerando lista de empresa interventoras..."));
    // Only companies whose situation description is ATIVO are listed. Each item is the TCR
    // formatted with its digit, " - " and the name; lbInterventorasClick reads the TCR back from
    // this text.
    Abre(t, QStringLiteral("SELECT I.CD_TCR,I.NM_EMPRESA_INTERVENTORA  FROM  VAZORO.TBEMPRESA_INTERVENTORA I,  "
                           "VAZORO.TBSITUACAO S  WHERE I.ID_SITUACAO=S.ID_SITUACAO    AND S.DS_SITUACAO='ATIVO' "));
    QStringList itens;
    for (t->First(); !t->Eof(); t->Next())
      itens << FormataCodigoComDigito(t->FieldByName(QStringLiteral("CD_TCR"))->AsString().trimmed()) +
                   QStringLiteral(" - ") + t->FieldByName(QStringLiteral("NM_EMPRESA_INTERVENTORA"))->AsString().trimmed();
    t->Close();
    lbInterventoras->clear();
    lbInterventoras->addItems(itens);
    // The old selection goes with the old list, so AlteraCredenciamento refuses to act until a new
    // item is clicked.
    tcr_.clear();
    item_.clear();
    // With no active company, activation stops here: no brand is chosen, idMarca_ keeps whatever
    // value it had, and no hint is shown.
    if (itens.isEmpty()) {
      stMensagens->clearMessage();
      Dialogs::instance().ShowMessage(QStringLiteral("Não encontrado empresa interventora na condição de <ATIVA>!"));
      return;
    }

    // The brand is chosen once here; every statement of the window uses it.
    Abre(t, QStringLiteral("SELECT * FROM VAZORO.TBMARCA_ECF WHERE CD_CNPJ=") + QuotedStr(Cnpj()));
    QList<QPair<int, QString>> marcas;
    for (t->First(); !t->Eof(); t->Next())
      marcas.append({t->FieldByName(QStringLiteral("ID_MARCA_ECF"))->AsInteger(),
                     t->FieldByName(QStringLiteral("DS_MARCA_ECF"))->AsString()});
    t->Close();
    // See EscolheMarca for how the id is chosen. Only a positive id is copied into the logged
    // user's IdMarcaECF.
    idMarca_ = EscolheMarca(marcas, UsuarioLogado.MarcaFabricante.str());
    nomeMarca_.clear();
    // nomeMarca_ stays empty when no listed id matches, as with the 0 that an empty brand list
    // gives.
    for (const auto &[id, nome] : marcas)
      if (id == idMarca_)
        nomeMarca_ = nome.trimmed();
    if (idMarca_ > 0) {
      UsuarioLogado.IdMarcaECF = idMarca_;
    } else {
      stMensagens->clearMessage();
      Dialogs::instance().ShowMessage(kSemMarca);
    }
  } catch (const std::exception &) {
    // Any failure while activating clears the status line and goes to the application handler. In
    // that case the hint is not shown.
    stMensagens->clearMessage();
    handleApplicationException(std::current_exception());
    return;
  }
  stMensagens->clearMessage();
  Dica();
}

void TfCredenciamentosInterventoras::ConsultaCredenciamento() {
  stMensagens->showMessage(QStringLiteral("Consultando tabela de credenciamentos..."));
  // The guard clears the status line and restores the hint on every exit, including when Abre
  // throws, before the caller's handler runs.
  struct Fim {
    TfCredenciamentosInterventoras *f;
    ~Fim() {
      f->stMensagens->clearMessage();
      f->Dica();
    }
  } fim{this};
  Abre(cdsCredenciamento, SqlDoCredenciamento(Cnpj(), idMarca_, tcr_));
  mmSituacao->setPlainText(SituacaoDoRegistro(cdsCredenciamento));
  const bool vazio = cdsCredenciamento->IsEmpty();
  // Cases: no row turns Credenciar on and Descredenciar off. A row with no start and no end turns
  // Credenciar on. A row with a start and no end turns only Descredenciar on. Any end date turns
  // both off.
  const bool semFim = vazio || cdsCredenciamento->FieldByName(QStringLiteral("Data_Descredenciamento"))->IsNull();
  // Ending is final: a row with an end date offers neither action.
  btCredenciar->setEnabled(
      vazio || (cdsCredenciamento->FieldByName(QStringLiteral("Data_Credenciamento"))->IsNull() && semFim));
  btDescredenciar->setEnabled(!btCredenciar->isEnabled() && semFim);
}

void TfCredenciamentosInterventoras::lbInterventorasClick() {
  QListWidgetItem *item = lbInterventoras->currentItem();
  if (!item)
    return;
  item_ = item->text();
  // The TCR is taken from the first seven characters of the item text with non-digits stripped, so
  // the formatted code must fit in those seven characters.
  tcr_ = SomenteNumeros(item_.left(7));
  try {
    ConsultaCredenciamento();
  } catch (const std::exception &) {
    handleApplicationException(std::current_exception());
  }
}

void TfCredenciamentosInterventoras::AlteraCredenciamento(bool credencia) {
  // The button panel stays disabled for the whole call, which blocks a second click during the
  // confirmation or the write. The guard re-enables it on every return, including the early ones
  // and exceptions.
  pnBotoes->setEnabled(false);
  struct Fim {
    QWidget *w;
    ~Fim() { w->setEnabled(true); }
  } fim{pnBotoes};
  if (tcr_.isEmpty()) {
    Dialogs::instance().ShowMessage(QStringLiteral("Empresa interventora não selecionada!"));
    return;
  }
  // Nothing is written under a brand this manufacturer does not have.
  if (idMarca_ <= 0) {
    Dialogs::instance().ShowMessage(kSemMarca);
    return;
  }
  const QString pergunta =
      credencia ? QStringLiteral("Confirma CREDENCIADMENTO da marca ") + nomeMarca_ +
                      QStringLiteral(" para a empresa \n") + item_
                : QStringLiteral("Confirma DESCREDENCIAMENTO desta marca de ECF para a empresa \n") + item_ +
                      QStringLiteral("\n\nAtenção! \nApós confirmado, esta ação é considerada como definitiva.");
  // No is the default answer, so pressing Enter alone never confirms.
  if (Dialogs::instance().MessageBox(pergunta,
                                     credencia ? QStringLiteral("Credenciamento de Interventora")
                                               : QStringLiteral("DesCredenciamento de Interventora"),
                                     mbYes | mbNo, MsgIcon::Question, mbNo, this) != mrYes)
    return;
  stMensagens->showMessage(credencia
                               ? QStringLiteral("Efetuando credenciamento para a empresa interventora selecionada...")
                               : QStringLiteral("Efetuando descredenciamento para a empresa interventora "
                                                "selecionada..."));
  try {
    // The server's clock supplies the start, end and change dates, and the value is also kept in
    // DataHoraServidor. An invalid time stops the call without writing and without an error
    // message.
    const QDateTime agora = dm->RetornaDataServidor();
    if (!agora.isValid()) {
      stMensagens->clearMessage();
      Dica();
      return;
    }
    DataHoraServidor = agora;
    const QString marca = SqlNumero(qint64(idMarca_));
    QString sql;
    // Crediting a pair that has no row inserts one that starts now and has no end. Every other
    // case updates the existing row for this brand and TCR.
    if (credencia && cdsCredenciamento->IsEmpty()) {
      sql = QStringLiteral(" INSERT INTO VAZORO.TBMARCA_ECF_CREDENCIADA  (  ID_MARCA_CREDENCIADA, CD_TCR_INTERVENTORA, "
                           "ID_MARCA_ECF, DT_INICIO, DT_FIM,  DT_ALT_REGISTRO   ) VALUES (  -1, ") +
            QuotedStr(tcr_) + u',' + marca + QStringLiteral(", ") + SqlData(agora) + QStringLiteral(",  null, ") +
            SqlData(agora) + QStringLiteral("  ) ");
    } else {
      const QString coluna = credencia ? QStringLiteral("MC.DT_INICIO") : QStringLiteral("MC.DT_FIM");
      sql = QStringLiteral(" UPDATE VAZORO.TBMARCA_ECF_CREDENCIADA MC  SET  ") + coluna + QStringLiteral(" = ") +
            SqlData(agora) + QStringLiteral(",  MC.DT_ALT_REGISTRO = ") + SqlData(agora) +
            QStringLiteral("  WHERE MC.ID_MARCA_ECF=") + marca + QStringLiteral("   AND MC.CD_TCR_INTERVENTORA=") +
            QuotedStr(tcr_);
      // Only a row never started is started, and an ended one is not ended again.
      sql += credencia ? QStringLiteral("   AND MC.DT_INICIO IS NULL AND MC.DT_FIM IS NULL")
                       : QStringLiteral("   AND MC.DT_FIM IS NULL");
    }
    // Zero means the WHERE conditions matched no row, for instance when the row already has an end
    // date. It is raised so that it takes the failure path.
    if (Executa(sql) == 0)
      throw ServerError(QStringLiteral("Nenhuma linha atualizada"));
  } catch (const std::exception &) {
    // Any exception here, including the zero-count one, is logged and shown only as the generic
    // failure message with the support mailbox.
    logDropped("credenciamento de interventora");
    stMensagens->clearMessage();
    Dialogs::instance().ShowMessage(FalhaDoCredenciamento(credencia));
    Dica();
    return;
  }
  // Written: the situation is read again; a failed reading does not undo the message.
  try {
    ConsultaCredenciamento();
  } catch (const std::exception &) {
    logDropped("credenciamento da interventora selecionada");
  }
  stMensagens->clearMessage();
  // The success message is shown even when reading the row again failed.
  Dialogs::instance().ShowMessage((credencia ? QStringLiteral("Credenciamento realizado com sucesso para a empresa \n")
                                             : QStringLiteral("Descredenciamento realizado com sucesso para a "
                                                              "empresa \n")) +
                                  item_);
  Dica();
}

void TfCredenciamentosInterventoras::btCredenciarClick() { AlteraCredenciamento(true); }
void TfCredenciamentosInterventoras::btDescredenciarClick() { AlteraCredenciamento(false); }

void TfCredenciamentosInterventoras::TabStatusShow() {
  // The message names the chosen brand, or the logged user's brand text when no brand was chosen.
  // The query still runs with idMarca_ either way.
  stMensagens->showMessage(QStringLiteral("Identificando empresas credenciadas para a marca ") +
                           (idMarca_ > 0 ? nomeMarca_ : UsuarioLogado.MarcaFabricante.str()));
  try {
    Abre(cdsCredenciadas, SqlDasCredenciadas(idMarca_));
    DefineTitulosDasColunas(cdsCredenciadas);
    dsCredenciadas->refreshColumns();
    LarguraDasColunasPelosCampos(DBGrid1);
    // After the widths are fitted to the fields, the Nome column is widened to 51 widths of the
    // digit zero in the grid's font, so that long names are not cut.
    const int nome = dsCredenciadas->columnOf(QStringLiteral("Nome"));
    if (nome >= 0)
      DBGrid1->setColumnWidth(nome, DBGrid1->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 51);
  } catch (const std::exception &) {
    stMensagens->clearMessage();
    handleApplicationException(std::current_exception());
    return;
  }
  stMensagens->clearMessage();
}
