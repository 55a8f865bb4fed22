/*
 * Shared building blocks for the registry forms: the window frame, datasets on the data module's
 * connection, the list grid and its popup, locate and export, the maintenance buttons, combo boxes
 * tied to text fields, and server lookups for identifiers and existing keys. A form typically
 * builds the frame with MontaMolduraDoCadastro, attaches its dataset with ListaDoCadastro, adds
 * and wires the maintenance buttons, then lets a timer from AcompanhaEstados re-run its update so
 * that HabilitaBotoesDeManutencao follows EmEdicao. ProximoIdentificador and JaCadastrado both
 * work on the data module's scratch datasets, which they leave closed for the next caller.
 */
#include "registries/uCadastroComum.h"

#include "core/SqlQuote.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uGridTools.h"
#include "core/uLogin.h"
#include "core/uLoginState.h"
#include "core/uPrincipal.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DataBinder.h"
#include "platform/dataset/widgets/DataSetDelegate.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/remote/ServerConnection.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/RegraDoEsc.h"
#include "platform/ui/StatusLine.h"
#include "registries/uGravacaoDeRegistro.h"

#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>

// The window gets one vertical layout holding the toolbar, the tab widget with stretch 1 so it
// takes the spare height, and the status line. The returned struct only points at widgets the
// window owns through Qt parenting.
MolduraDoCadastro MontaMolduraDoCadastro(QDialog *janela) {
  MolduraDoCadastro m;
  auto *layout = new QVBoxLayout(janela);
  m.barra = new QToolBar(janela);
  m.barra->setObjectName(QStringLiteral("ToolBar1"));
  m.fechar = new QToolButton(m.barra);
  m.fechar->setObjectName(QStringLiteral("btFecharFormulario"));
  m.fechar->setText(QStringLiteral("&Fechar Formulário"));
  m.fechar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  RegraDoEsc::sai(m.fechar);
  m.barra->addWidget(m.fechar);
  layout->addWidget(m.barra);
  QObject::connect(m.fechar, &QToolButton::clicked, janela, [janela] { janela->close(); });

  m.paginas = new QTabWidget(janela);
  m.paginas->setObjectName(QStringLiteral("PageControl1"));
  layout->addWidget(m.paginas, 1);
  // The pages are created without a parent; addTab reparents them to the tab widget.
  m.abaGrade = new QWidget;
  m.abaGrade->setObjectName(QStringLiteral("TabGrade"));
  m.paginas->addTab(m.abaGrade, QStringLiteral("&Grade"));
  m.grade = new QVBoxLayout(m.abaGrade);
  m.tabela = new QTableView(m.abaGrade);
  m.tabela->setObjectName(QStringLiteral("DBGrid1"));
  m.tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m.tabela->setSelectionBehavior(QAbstractItemView::SelectRows);
  m.grade->addWidget(m.tabela, 1);
  m.abaManutencao = new QWidget;
  m.abaManutencao->setObjectName(QStringLiteral("TabManutencao"));
  m.paginas->addTab(m.abaManutencao, QStringLiteral("&Manutenção"));
  m.manutencao = new QVBoxLayout(m.abaManutencao);

  m.status = new StatusLine(janela);
  m.status->setObjectName(QStringLiteral("stMensagens"));
  m.status->setAlignment(Qt::AlignCenter);
  m.status->setBackground(Qt::yellow);
  layout->addWidget(m.status);
  return m;
}

// Expects the frame's original order, grid at index 0 and maintenance at 1. After moveTab(1, 0)
// the indices swap, so tab 0 is maintenance and tab 1 the grid when the texts are set.
void ManutencaoPrimeiro(const MolduraDoCadastro &m, const QString &tituloConsulta) {
  m.abaGrade->setObjectName(QStringLiteral("TabConsulta"));
  m.paginas->tabBar()->moveTab(1, 0);
  m.paginas->setTabText(0, QStringLiteral("&Manutenção"));
  m.paginas->setTabText(1, tituloConsulta);
  m.paginas->setCurrentWidget(m.abaManutencao);
}

// The row goes below the table, since the grid layout already holds it.
QLineEdit *AcrescentaLocalizador(const MolduraDoCadastro &m) {
  auto *linha = new QHBoxLayout;
  linha->addWidget(new QLabel(QStringLiteral("Localize um nome digitando aqui as iniciais correspondentes: ")));
  auto *ed = new QLineEdit(m.abaGrade);
  ed->setObjectName(QStringLiteral("edLocaliza"));
  linha->addWidget(ed, 1);
  m.grade->addLayout(linha);
  return ed;
}

// PostOnLeave is switched off before the model is attached, so no row change made through the grid
// can post a record being typed.
DataSetModel *ListaDoCadastro(QTableView *grade, ClientDataSet *ds, QObject *dono) {
  GravaSomentePeloConfirmar(ds);
  auto *modelo = new DataSetModel(ds, dono);
  modelo->setReadOnly(true);
  modelo->attachView(grade);
  return modelo;
}

MenuDaGrade MenuDaListaDoCadastro(QTableView *grade, std::function<void()> exporta, bool anularData) {
  OpcoesMenuDaGrade opcoes;
  opcoes.anularData = anularData;
  opcoes.exibirComoTexto = [](QTableView *g) {
    if (fPrincipal)
      fPrincipal->ExibirEmOutroFormato(g);
  };
  opcoes.exportar = [exporta](QTableView *) { exporta(); };
  return AnexaFerramentasDaGrade(grade, opcoes);
}

// BeforeOpen and AfterOpen open the connection only for the duration of the open request.
ClientDataSet *DataSetDoCadastro(QObject *dono, const QString &nome) {
  auto *ds = new ClientDataSet(dono, nome);
  if (dm)
    ds->setRemoteServer(dm->spc());
  ds->ProviderName = QStringLiteral("dspConsulta");
  ds->BeforeOpen = [](ClientDataSet &) { dm->spc()->Open(); };
  ds->AfterOpen = [](ClientDataSet &) { dm->spc()->Close(); };
  return ds;
}

QString FimDaMensagemDeFalha() {
  return QStringLiteral("\n\nTente novamente. Se o problema persistir, notifique\no fornecedor pelo email ") +
         DeploymentSettings::instance().supportMailbox();
}

// Any index on the dataset is tried first through FindNearest. A database error there falls
// through to a linear scan that assumes the rows are sorted by campoDaOrdem. Example: rows "ANA",
// "BRUNO", "CARLA" and procurado "b": "ana" compares below "b", "bruno" does not, so the cursor
// goes to RecNo 2. When no row qualifies, the last row is taken.
void LocalizaNaLista(ClientDataSet *ds, const QString &campoDaOrdem, const QString &procurado) {
  // A record being typed is not left for a search: it stays as typed.
  if (!ds->Active() || procurado.isEmpty() || ds->KeepsEdit())
    return;
  try {
    if (!ds->IndexName().isEmpty() || !ds->IndexFieldNames().isEmpty()) {
      ds->FindNearest({procurado});
      return;
    }
  } catch (const EDatabaseError &) {
    logDropped("busca pelo índice da lista; procura pela ordem da consulta");
  }
  Field *campo = ds->FindField(campoDaOrdem);
  if (!campo)
    return;
  const int n = ds->RecordCount();
  for (int r = 0; r < n; ++r)
    if (campo->TextOf(ds->ValueAt(r, campo->Index()), false).compare(procurado, Qt::CaseInsensitive) >= 0) {
      // RecNo is 1-based while r counts from 0.
      ds->setRecNo(r + 1);
      return;
    }
  ds->Last();
}

// The filter offers .xlsx, but the suffix appended is .xls: "dados" becomes "dados.xls", while
// "dados.XLSX" is kept as it is. An empty returned name shows no message.
void ExportaListaDoCadastro(ClientDataSet *ds, QLabel *status) {
  QString arquivo = Dialogs::instance().SaveFileName(QStringLiteral("Exportar para Excel"), PastaAplicativo,
                                                     QStringLiteral("Planilha (*.xlsx)"));
  if (arquivo.isEmpty())
    return;
  if (!arquivo.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive) &&
      !arquivo.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
    arquivo += QStringLiteral(".xls");
  try {
    const QString escrito = ExportaParaExcelComCancelamento(ds, arquivo, status);
    if (!escrito.isEmpty())
      Dialogs::instance().ShowMessage(QStringLiteral("Exportação concluída para ") + escrito);
  } catch (...) {
    // A StatusLine is cleared through its own clearMessage, a plain label by clearing its text,
    // and a null status is skipped.
    if (auto *s = qobject_cast<StatusLine *>(status))
      s->clearMessage();
    else if (status)
      status->clear();
    Dialogs::instance().ShowMessage(QStringLiteral("Ocorreu um erro ao tentar exportar estes dados para Excel!"));
  }
}

// The hook runs for every cell but changes only FL_ACESSO_INICIAL, matching its trimmed display
// text exactly. Any other value leaves the style as it was.
void ColoreEstadoDeAcesso(DataSetModel *modelo) {
  modelo->setStyleHook([](const DataSetModel &m, int row, const Field &f, CellStyle &st) {
    if (f.FieldName() != QLatin1String("FL_ACESSO_INICIAL"))
      return;
    const QString v = f.TextOf(m.value(row, f.FieldName()), false).trimmed();
    if (v == QLatin1String("Indefinida"))
      st.background = CorBranca;
    else if (v == QLatin1String("Iniciada"))
      st.background = CorAmarelo;
    else if (v == QLatin1String("Gerada"))
      st.background = CorAzulClaro;
  });
}

// The label gets 30 dots appended and is then cut to 30 characters, so every colon lines up.
// "Nome" becomes "Nome" followed by 26 dots, then ": ".
QString RegistroEmLinhasPontilhadas(ClientDataSet *ds) {
  QStringList linhas;
  for (Field *f : ds->Fields())
    linhas << Esquerda(f->DisplayName() + ReplicaCaractere(u'.', 30), 30) + QStringLiteral(": ") + f->DisplayText();
  return linhas.join(u'\n');
}

// The suffix decides the writer: ".csv" goes to the CSV export and anything else to Excel. The
// Excel writer's returned name is the one reported. A CSV export returning false, or an empty
// Excel name, ends quietly.
void ExportaGradeDaConsulta(ClientDataSet *ds, QWidget *dono, StatusLine *status) {
  const QString arquivo = Dialogs::instance().SaveFileName(QStringLiteral("Exportar"), PastaDeConsultasSalvas(),
                                                           QStringLiteral("Planilha (*.xlsx);;Texto CSV (*.csv)"));
  if (arquivo.isEmpty())
    return;
  try {
    QString escrito = arquivo;
    if (arquivo.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)) {
      if (!ExportaDataSetParaCSV(ds, arquivo, dono, status, false))
        return;
    } else {
      escrito = ExportaParaExcelComCancelamento(ds, arquivo, status);
      if (escrito.isEmpty())
        return;
    }
    Dialogs::instance().ShowMessage(QStringLiteral("Arquivo Exportado para ") + escrito);
  } catch (...) {
    status->clearMessage();
    Dialogs::instance().ShowMessage(QStringLiteral("Erro ao exportar para CSV/Excel"));
  }
}

bool EmEdicao(ClientDataSet *ds) { return ds->State() == DataSetState::Edit || ds->State() == DataSetState::Insert; }

// The lambda captures by reference, which holds because it is used only within this call. The
// object names are fixed so forms and style rules can find the buttons by name.
BotoesDeManutencao AcrescentaBotoesDeManutencao(QWidget *pai, QBoxLayout *onde) {
  const auto botao = [&](const char *nome, const QString &texto) {
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(QString::fromLatin1(nome));
    onde->addWidget(b);
    return b;
  };
  BotoesDeManutencao b;
  b.novo = botao("btNovo", QStringLiteral("Novo "));
  b.cancelar = botao("btCancelar", QStringLiteral("Cancelar"));
  RegraDoEsc::sai(b.cancelar);
  b.confirmar = botao("btConfirmarDados", QStringLiteral("&Confirmar"));
  b.confirmar->setToolTip(QStringLiteral("Aplicar efetivamente as alterações no banco de dados"));
  return b;
}

// The stretch after the buttons keeps them packed to the left.
BotoesDeManutencao AcrescentaBarraDeManutencao(const MolduraDoCadastro &m, QDialog *janela, bool comFechar) {
  auto *barra = new QHBoxLayout;
  BotoesDeManutencao b = AcrescentaBotoesDeManutencao(m.abaManutencao, barra);
  if (comFechar) {
    b.fechar = new QPushButton(QStringLiteral("&Fechar"), m.abaManutencao);
    b.fechar->setObjectName(QStringLiteral("btFechar"));
    RegraDoEsc::sai(b.fechar);
    barra->addWidget(b.fechar);
    QObject::connect(b.fechar, &QPushButton::clicked, janela, [janela] { janela->close(); });
  }
  barra->addStretch(1);
  m.manutencao->addLayout(barra);
  return b;
}

void LigaBotoesDeManutencao(const BotoesDeManutencao &b, QObject *dono, std::function<void()> novo,
                            std::function<void()> cancelar, std::function<void()> confirmar) {
  QObject::connect(b.novo, &QPushButton::clicked, dono, std::move(novo));
  QObject::connect(b.cancelar, &QPushButton::clicked, dono, std::move(cancelar));
  QObject::connect(b.confirmar, &QPushButton::clicked, dono, std::move(confirmar));
}

// The key is read only when the state becomes Edit, not Insert, so *lido holds the value as stored
// before any typing. `lido` must outlive `dono`, since the connection writes through it. atualiza
// runs on every state change, including a return to browsing.
void AcompanhaChaveLida(ClientDataSet *ds, QObject *dono, const QString &campo, QString *lido,
                        std::function<void()> atualiza) {
  QObject::connect(ds, &ClientDataSet::stateChanged, dono, [ds, campo, lido, atualiza] {
    if (ds->State() == DataSetState::Edit)
      *lido = ds->FieldByName(campo)->AsString().trimmed();
    atualiza();
  });
}

// The refresh runs even when nothing was cancelled, so the edits always show the current record.
void CancelaEdicao(ClientDataSet *ds, DataBinder *binder) {
  if (EmEdicao(ds))
    ds->Cancel();
  binder->refresh();
}

// The indices are looked up by page widget, so this also works after ManutencaoPrimeiro has
// reordered the tabs.
void TextosDaMolduraSemAtalhos(const MolduraDoCadastro &m) {
  m.fechar->setText(QStringLiteral("&Fechar formulário"));
  m.paginas->setTabText(m.paginas->indexOf(m.abaGrade), QStringLiteral("Grade"));
  m.paginas->setTabText(m.paginas->indexOf(m.abaManutencao), QStringLiteral("Manutenção"));
}

// fechar exists only when AcrescentaBarraDeManutencao was asked for it, hence the null check.
void HabilitaBotoesDeManutencao(const BotoesDeManutencao &b, ClientDataSet *ds) {
  const bool editando = EmEdicao(ds);
  b.novo->setEnabled(!editando);
  b.cancelar->setEnabled(editando);
  b.confirmar->setEnabled(editando);
  if (b.fechar)
    b.fechar->setEnabled(!editando);
}

// Each edit is named after its field and bound to it. If a field is listed twice, both edits are
// added to the form, but the hash keeps only the later one because insert replaces the entry.
QHash<QString, QLineEdit *> AcrescentaEdicoes(QFormLayout *onde, QWidget *pai, DataBinder *binder,
                                              std::initializer_list<EdicaoDoCadastro> edicoes) {
  QHash<QString, QLineEdit *> r;
  for (const EdicaoDoCadastro &e : edicoes) {
    const QString campo = QString::fromLatin1(e.campo);
    auto *ed = new QLineEdit(pai);
    ed->setObjectName(campo);
    onde->addRow(QString::fromUtf8(e.rotulo), ed);
    binder->bind(ed, campo);
    r.insert(campo, ed);
  }
  return r;
}

QComboBox *AcrescentaListaDeSituacoes(QFormLayout *onde, QWidget *pai, DataBinder *binder, const QString &rotulo,
                                      const QString &campo) {
  auto *lista = new QComboBox(pai);
  lista->setObjectName(campo);
  onde->addRow(rotulo, lista);
  binder->bindLookup(lista, campo, dm->cdsSituacoes, QStringLiteral("DS_SITUACAO"), QStringLiteral("ID_SITUACAO"));
  // The list's refusal of a typed key is the only binder text shown as it is.
  QObject::connect(binder, &DataBinder::error, lista, [](const QString &m) {
    if (m.startsWith(QStringLiteral("Informação não digitável")))
      Dialogs::instance().ShowMessage(m);
  });
  return lista;
}

// The field's ReadOnly flag is set only when the dataset is open and has the field, while the
// edit's own state and colour always change. A read-only edit gets the `cinza` base colour, an
// editable one the window colour.
void DefineChaveEditavel(ClientDataSet *ds, QLineEdit *e, const QString &campo, bool editavel, const QColor &cinza) {
  if (Field *f = ds->Active() ? ds->FindField(campo) : nullptr)
    f->ReadOnly = !editavel;
  e->setReadOnly(!editavel);
  QPalette p = e->palette();
  p.setColor(QPalette::Base, editavel ? CorDaJanela() : cinza);
  e->setPalette(p);
}

// The timer is not started here; the caller starts it, after which it fires every 100 ms.
QTimer *AcompanhaEstados(QObject *dono, std::function<void()> atualiza) {
  auto *t = new QTimer(dono);
  t->setInterval(100);
  QObject::connect(t, &QTimer::timeout, dono, std::move(atualiza));
  return t;
}

// Every field name is placed in verificadosPelaForma, so the shared save leaves all of them to
// `verificacoes`. leDataDoServidor is false and the wait text is cleared.
GravacaoDeRegistro GravacaoComVerificacoesProprias(ClientDataSet *ds, const QString &tabela, QLabel *status,
                                                   QWidget *dono, std::function<QStringList()> verificacoes) {
  GravacaoDeRegistro g;
  g.ds = ds;
  g.tabela = tabela;
  g.status = status;
  g.dono = dono;
  g.leDataDoServidor = false;
  g.aguarde.clear();
  for (Field *f : ds->Fields())
    g.verificadosPelaForma << f->FieldName();
  g.verificacoes = std::move(verificacoes);
  return g;
}

// The text and the status pointer are captured by value, so the closure can run after the caller's
// locals are gone.
std::function<void()> AvisoDeSucesso(const QString &texto, StatusLine *status) {
  return [texto, status] {
    if (status)
      status->clearMessage();
    Dialogs::instance().ShowMessage(texto);
  };
}

std::function<void(const QString &)> AvisoDeFalha(const QString &texto) {
  return [texto](const QString &) { Dialogs::instance().ShowMessage(texto); };
}

void AvisosDeFalhaDosDados(GravacaoDeRegistro &g) {
  g.falhaDaInsercao =
      AvisoDeFalha(QStringLiteral("Ocorreu um erro ao tentar gravar estes dados!") + FimDaMensagemDeFalha());
  g.falhaDaAtualizacao =
      AvisoDeFalha(QStringLiteral("Ocorreu um erro ao tentar atualizar estes dados!") + FimDaMensagemDeFalha());
}

// The value is empty when the dataset is closed, or empty while browsing, so the list shows no
// item. Otherwise the first item starting with the trimmed value is chosen: value "ST" selects
// "ST-STRATEMA". With no match, the index becomes -1 and an editable list shows the raw value.
void MostraItemDoCampo(QComboBox *lista, ClientDataSet *ds, const QString &campo) {
  QString valor;
  if (ds->Active() && !(ds->IsEmpty() && ds->State() == DataSetState::Browse))
    if (Field *f = ds->FindField(campo))
      valor = f->AsString().trimmed();
  int indice = -1;
  for (int i = 0; i < lista->count() && indice < 0 && !valor.isEmpty(); ++i)
    if (lista->itemText(i).startsWith(valor))
      indice = i;
  // Blocked so the programmatic selection does not reach the list's own change listeners.
  const QSignalBlocker bloqueio(lista);
  lista->setCurrentIndex(indice);
  if (indice < 0 && lista->isEditable())
    lista->setEditText(valor);
}

// Only a user's choice (activated) writes to the dataset. A browsing dataset is put into Append
// when empty, otherwise into Edit. With caracteres 2, choosing "ST-STRATEMA" stores "ST".
// Afterwards the display is brought back in line with the field, even after an error.
void LigaItensAoCampo(QComboBox *lista, ClientDataSet *ds, const QString &campo, int caracteres) {
  // A value outside the items is shown as it is, never typed.
  lista->setEditable(true);
  lista->lineEdit()->setReadOnly(true);
  lista->setInsertPolicy(QComboBox::NoInsert);
  const auto mostra = [lista, ds, campo] { MostraItemDoCampo(lista, ds, campo); };
  QObject::connect(ds, &ClientDataSet::scrolled, lista, mostra);
  QObject::connect(ds, &ClientDataSet::dataSetChanged, lista, mostra);
  QObject::connect(ds, &ClientDataSet::recordChanged, lista, mostra);
  QObject::connect(ds, &ClientDataSet::stateChanged, lista, mostra);
  QObject::connect(lista, &QComboBox::activated, lista, [lista, ds, campo, caracteres](int indice) {
    if (!ds->Active() || indice < 0)
      return;
    try {
      if (ds->State() == DataSetState::Browse) {
        if (ds->IsEmpty())
          ds->Append();
        else
          ds->Edit();
      }
      ds->FieldByName(campo)->setAsString(lista->itemText(indice).left(caracteres));
    } catch (const EDatabaseError &e) {
      Dialogs::instance().ShowMessage(e.message());
    }
    MostraItemDoCampo(lista, ds, campo);
  });
}

// Same setup as DataSetDoCadastro, but it also names the object and needs dm to be set.
ClientDataSet *NovoDataSetDoCadastro(QObject *dono, const QString &nome) {
  auto *ds = new ClientDataSet(dono, nome);
  ds->setObjectName(nome);
  ds->setRemoteServer(dm->spc());
  ds->ProviderName = QStringLiteral("dspConsulta");
  ds->BeforeOpen = [](ClientDataSet &) { dm->spc()->Open(); };
  ds->AfterOpen = [](ClientDataSet &) { dm->spc()->Close(); };
  return ds;
}

// Only the scratch datasets that were closed before the call are recorded. The guard's destructor
// closes them on return and also when ProximoCodigo throws, while datasets that were already open
// are left as they were.
qint64 ProximoIdentificador(const QString &tabela, const QString &coluna) {
  // The data module's routine leaves the first closed scratch dataset open
  // on its answer: closed again here, so that every save finds one free.
  QList<ClientDataSet *> fechados;
  for (ClientDataSet *c : {dm->cdsTempo1, dm->cdsTempo2, dm->cdsTempo3, dm->cdsTempo4})
    if (!c->Active())
      fechados << c;
  struct Fecha {
    QList<ClientDataSet *> &l;
    ~Fecha() {
      for (ClientDataSet *c : l)
        if (c->Active())
          c->Close();
    }
  } fecha{fechados};
  return dm->ProximoCodigo(tabela, coluna);
}

// The cursor stays on the first matching row, comparing the trimmed field with valor as given.
// Without a match it goes back to the first row.
bool VoltaAoRegistro(ClientDataSet *ds, const QString &campo, const QString &valor) {
  if (!ds->Active() || valor.isEmpty())
    return false;
  for (ds->First(); !ds->Eof(); ds->Next())
    if (ds->FieldByName(campo)->AsString().trimmed() == valor)
      return true;
  ds->First();
  return false;
}

namespace {

// The first key typed into a cell puts its row into edit state; the text
// being typed stays in the editor as the row repaints.
class DelegadoQueEditaAoDigitar : public DataSetDelegate {
 public:
  using DataSetDelegate::DataSetDelegate;
  // Only line-edit editors are hooked. The QPointer lets a dataset deleted while the editor is
  // open be skipped. Edit is requested only from Browse, so later keystrokes in the same row do
  // nothing, and a failure is logged rather than shown.
  QWidget *createEditor(QWidget *pai, const QStyleOptionViewItem &opcao, const QModelIndex &indice) const override {
    QWidget *editor = DataSetDelegate::createEditor(pai, opcao, indice);
    auto *modelo = qobject_cast<const DataSetModel *>(indice.model());
    if (auto *linha = qobject_cast<QLineEdit *>(editor); linha && modelo && modelo->dataSet()) {
      QPointer<ClientDataSet> ds = modelo->dataSet();
      connect(linha, &QLineEdit::textEdited, linha, [ds] {
        if (!ds || ds->State() != DataSetState::Browse)
          return;
        try {
          ds->Edit();
        } catch (const std::exception &) {
          logDropped("edição da linha ao digitar na grade");
        }
      });
    }
    return editor;
  }
};

} // namespace

void GravaSomentePeloConfirmar(ClientDataSet *ds) { ds->PostOnLeave = false; }

// The delegate is parented to the grid, which deletes it along with itself.
void EditaAoDigitar(QTableView *grade) { grade->setItemDelegate(new DelegadoQueEditaAoDigitar(grade)); }

// The text is written through the model first, and a refusal returns false with the editor still
// open. The editor is found through the model, or else as the current index's widget. closeEditor
// is a protected slot of the view, so it is reached through the meta-object.
bool FechaEditorDaGrade(QTableView *grade, bool gravaTexto) {
  DataSetModel *modelo = ModeloDaGrade(grade);
  if (gravaTexto && modelo && !modelo->updateRecord())
    return false;
  QWidget *editor = modelo ? modelo->openEditor() : grade->indexWidget(grade->currentIndex());
  if (!editor)
    return true;
  // Written above (or dropped): closed without handing its text over again.
  QMetaObject::invokeMethod(grade, "closeEditor", Qt::DirectConnection, Q_ARG(QWidget *, editor),
                            Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
  return true;
}

// Uses the data module's first scratch dataset: it is cleared, the query is built under the VAZORO
// prefix, and the dataset is opened and closed again. Any returned row means the value is already
// registered.
bool JaCadastrado(const QString &tabela, const QString &coluna, const QString &valor) {
  ClientDataSet *t = dm->cdsTempo1;
  LimpaClientDataSet(t);
  t->CommandText = QStringLiteral("SELECT ") + SqlNome(coluna) + QStringLiteral(" FROM VAZORO.") + SqlNome(tabela) +
                   QStringLiteral(" WHERE ") + SqlNome(coluna) + u'=' + QuotedStr(valor);
  t->Open();
  const bool cadastrado = !t->IsEmpty();
  t->Close();
  return cadastrado;
}
