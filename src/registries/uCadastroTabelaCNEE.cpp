#include "registries/uCadastroTabelaCNEE.h"

#include "common/Endpoints.h"
#include "core/uAplicativo.h"
#include "core/uControles.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uLoginServicos.h"
#include "core/uPrincipal.h"
#include "core/uValorRecusado.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DBNavigator.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/RegraDoEsc.h"
#include "platform/ui/StatusLine.h"
#include "registries/TabelaCNIEE.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QSaveFile>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

TfCadastroTabelaCNEE *fCadastroTabelaCNEE = nullptr;

namespace {

Dialogs &dlg() { return Dialogs::instance(); }

// The editor's columns in grid order, each with the model's member behind
// it. Each is as wide as its field in the file, so a value read is written
// back whole.
struct ColunaCNEE {
  const char *nome;
  const char *rotulo; // nullptr: the column's name
  int tamanho;        // 0: a 32-bit integer
  QString ModeloCNIEE::*texto;
  qint32 ModeloCNIEE::*inteiro;
};
const ColunaCNEE kColunas[] = {
    {"COD_MODELO", "Código do Modelo", TabelaCNIEE::TamanhoCodigo, &ModeloCNIEE::CodModelo, nullptr},
    {"TIPO", "Tipo", TabelaCNIEE::TamanhoTipo, &ModeloCNIEE::Tipo, nullptr},
    {"MARCAECF", "Marca", TabelaCNIEE::TamanhoMarca, &ModeloCNIEE::MarcaECF, nullptr},
    {"MODELOECF", "Modelo", TabelaCNIEE::TamanhoModelo, &ModeloCNIEE::ModeloECF, nullptr},
    {"VERSAOSB", "Versão SB", TabelaCNIEE::TamanhoVersaoSB, &ModeloCNIEE::VersaoSB, nullptr},
    {"QTDELACRESEXTSL", "Qtde Lacres Externos SL", 0, nullptr, &ModeloCNIEE::QtdeLacresExtSL},
    {"QTDELACRESEXTFAB", "Qtde Lacres Ext Fab", 0, nullptr, &ModeloCNIEE::QtdeLacresExtFab},
    {"MFD", nullptr, TabelaCNIEE::TamanhoMFD, &ModeloCNIEE::MFD, nullptr},
    {"LACREMFD", "Lacre MFD", TabelaCNIEE::TamanhoLacreMFD, &ModeloCNIEE::LacreMFD, nullptr},
    {"ATO", "Ato", TabelaCNIEE::TamanhoAto, &ModeloCNIEE::Ato, nullptr},
    {"ATO_QZ", "Ato QZ", TabelaCNIEE::TamanhoAtoQZ, &ModeloCNIEE::AtoQZ, nullptr},
    {"FORMATONUMFAB", "Formato", TabelaCNIEE::TamanhoFormato, &ModeloCNIEE::FormatoNumFab, nullptr},
};

ModeloCNIEE ModeloDaLinha(const ClientDataSet &ds, int linha) {
  ModeloCNIEE m;
  for (int i = 0; i < int(std::size(kColunas)); ++i) {
    const QVariant v = ds.ValueAt(linha, i);
    if (kColunas[i].texto)
      m.*kColunas[i].texto = v.toString();
    else
      m.*kColunas[i].inteiro = qint32(v.toLongLong());
  }
  return m;
}

void AcrescentaModelo(ClientDataSet &ds, const ModeloCNIEE &m) {
  ds.Append();
  for (int i = 0; i < int(std::size(kColunas)); ++i)
    ds.Fields()[i]->setValue(kColunas[i].texto ? QVariant(m.*kColunas[i].texto)
                                               : QVariant(qlonglong(m.*kColunas[i].inteiro)));
  ds.Post();
}

const QString kRecusaQuantidade = QStringLiteral(
    "A tabela atual não possui uma quantidade de registros\ncompatível com o esperado para esta ela!\n\nIndício de "
    "recuperação de uma fonte de dados defasada\nou possível erro no momento da recuperação desses dados!");

} // namespace

TfCadastroTabelaCNEE::TfCadastroTabelaCNEE(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("fCadastroTabelaCNEE"));
  fCadastroTabelaCNEE = this;
  setWindowTitle(QStringLiteral("Cadastro e Manutenção da Tabela de Modelos de ECF - CNEE"));
  setMinimumSize(900, 700);
  setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
  if (!CorCinzaClaro.isValid())
    DefinePaletaDeCores();

  auto *layout = new QVBoxLayout(this);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  TabSheet1 = new QWidget(PageControl1);
  TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
  PageControl1->addTab(TabSheet1, QStringLiteral("Manutenção Tabela CNEE"));
  layout->addWidget(PageControl1, 1);

  auto *pagina = new QVBoxLayout(TabSheet1);
  DBGrid1 = new QTableView(TabSheet1);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 6);
  DBGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  pagina->addWidget(DBGrid1, 1);

  auto *barra = new QHBoxLayout;
  DBNavigator1 = new DBNavigator(TabSheet1);
  DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
  DBNavigator1->setVisibleButtons({DBNavigator::nbFirst, DBNavigator::nbPrior, DBNavigator::nbNext, DBNavigator::nbLast,
                                   DBNavigator::nbInsert, DBNavigator::nbDelete, DBNavigator::nbEdit,
                                   DBNavigator::nbPost, DBNavigator::nbCancel});
  DBNavigator1->setHints({QStringLiteral("Primeiro Registro"), QStringLiteral("Registro Anterior"),
                          QStringLiteral("Próximo Registro"), QStringLiteral("Último Registro"),
                          QStringLiteral("Incluir"), QStringLiteral("Excluir"), QStringLiteral("Editar"),
                          QStringLiteral("Confirmar"), QStringLiteral("Cancelar")});
  barra->addWidget(DBNavigator1);
  barra->addStretch(1);
  btAbrirTabCNEE = new QPushButton(QStringLiteral("Abrir Tabela"), TabSheet1);
  btAbrirTabCNEE->setObjectName(QStringLiteral("btAbrirTabCNEE"));
  btAbrirTabCNEE->setEnabled(false);
  btAbrirTabCNEE->setAutoDefault(false);
  barra->addWidget(btAbrirTabCNEE);
  btFechar = new QPushButton(QStringLiteral("&Fechar"), TabSheet1);
  btFechar->setObjectName(QStringLiteral("btFechar"));
  btFechar->setAutoDefault(false);
  barra->addWidget(btFechar);
  pagina->addLayout(barra);

  stMensagens = AdicionaLinhaDeMensagens(layout, this, QString());
  stMensagens->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  stMensagens->setBackground(QColor(255, 255, 0));
  QFont negrito = stMensagens->font();
  negrito.setBold(true);
  stMensagens->setFont(negrito);

  cdsTabModelos = new ClientDataSet(this, QStringLiteral("cdsTabModelos"));
  cdsTabModelos->LogChanges = false; // no server behind it: the file is the store
  for (const ColunaCNEE &c : kColunas)
    cdsTabModelos->FieldDefs().append(
        FieldDef{QString::fromLatin1(c.nome), c.texto ? FieldType::String : FieldType::Integer, c.tamanho, 0, 0, true});
  cdsTabModelos->BeforeDelete = [this](ClientDataSet &) {
    if (dlg().MessageBox(QStringLiteral("Confirma exclusão deste registro?"),
                         QStringLiteral("Atenção: Exclusão de registro da Tabela CNIEE.bin"), mbYes | mbNo,
                         MsgIcon::Question, mbNo, this) != mrYes)
      Abort();
  };
  dsTabModelos = new DataSetModel(cdsTabModelos, this);
  dsTabModelos->setObjectName(QStringLiteral("dsTabModelos"));
  dsTabModelos->attachView(DBGrid1);
  DBNavigator1->setDataSet(cdsTabModelos);
  // Esc drops the row being edited, as in the grid; it does not close the window.
  RegraDoEsc::respondeAoEsc(DBNavigator1->button(DBNavigator::nbCancel));

  OpcoesMenuDaGrade opcoes;
  opcoes.exibirComoTexto = [](QTableView *grade) {
    if (fPrincipal)
      fPrincipal->ExibirEmOutroFormato(grade);
    else
      dlg().ShowMessage(RegistroComoTexto(DataSetDaGrade(grade)));
  };
  opcoes.exportar = [this](QTableView *) { ExportarparaarquivoCSVExcel1Click(); };
  PopupGrade = AnexaFerramentasDaGrade(DBGrid1, opcoes);

  MostraValoresRecusados(dsTabModelos);
  connect(dsTabModelos, &DataSetModel::error, this, &TfCadastroTabelaCNEE::MostraErroDoCadastro);
  connect(DBNavigator1, &DBNavigator::error, this, &TfCadastroTabelaCNEE::MostraErroDoCadastro);
  connect(btAbrirTabCNEE, &QPushButton::clicked, this, &TfCadastroTabelaCNEE::btAbrirTabCNEEClick);
  // Closing asks first: its save checks what is typed, its "Não" drops it.
  RegraDoEsc::sai(btFechar);
  connect(btFechar, &QPushButton::clicked, this, &QDialog::close);
  for (auto sinal : {&ClientDataSet::dataSetChanged, &ClientDataSet::stateChanged})
    connect(cdsTabModelos, sinal, this, &TfCadastroTabelaCNEE::AtualizaBotoes);

  ArquivoTabela = PastaAplicativo + QString::fromLatin1(TabelaCNIEE::NomeArquivo);
}

TfCadastroTabelaCNEE::~TfCadastroTabelaCNEE() {
  if (fCadastroTabelaCNEE == this)
    fCadastroTabelaCNEE = nullptr;
}

// --- the table ----------------------------------------------------------------------

void TfCadastroTabelaCNEE::CriaTabela() {
  cdsTabModelos->Close();
  cdsTabModelos->CreateDataSet();
  const QFontMetrics fm(DBGrid1->font());
  for (int i = 0; i < cdsTabModelos->FieldCount(); ++i) {
    Field *f = cdsTabModelos->Fields()[i];
    f->Required = true;
    if (kColunas[i].rotulo)
      f->DisplayLabel = QString::fromUtf8(kColunas[i].rotulo);
    // As wide as the title or the column's usual contents, whichever is wider.
    const int caracteres = kColunas[i].tamanho > 0 ? qMin(kColunas[i].tamanho, 24) : 8;
    DBGrid1->setColumnWidth(i, qMax(fm.horizontalAdvance(f->DisplayName()), fm.averageCharWidth() * caracteres) + 16);
  }
  dsTabModelos->refreshColumns();
}

void TfCadastroTabelaCNEE::AtualizaBotoes() {
  btAbrirTabCNEE->setEnabled(!cdsTabModelos->Active() || cdsTabModelos->IsEmpty());
}

QVector<ModeloCNIEE> TfCadastroTabelaCNEE::ModelosDaTabela() const {
  QVector<ModeloCNIEE> r;
  if (!cdsTabModelos->Active())
    return r;
  // A cursor of its own: the table's order and index, without the grid's filter.
  ClientDataSet todas;
  todas.CloneCursor(cdsTabModelos);
  todas.setFiltered(false);
  const int n = todas.RecordCount();
  r.reserve(n);
  for (int i = 0; i < n; ++i)
    r.append(ModeloDaLinha(todas, i));
  return r;
}

// --- download, load, save -------------------------------------------------------------

bool TfCadastroTabelaCNEE::DownloadTabelaCNEE() {
  const QString nome = QFileInfo(ArquivoTabela).fileName();
  if (dlg().MessageBox(QStringLiteral("Confirma download de ") + nome + u'?',
                       QStringLiteral("Download da Tabela CNIEE.bin"), mbYes | mbNo, MsgIcon::Question, mbYes,
                       this) != mrYes)
    return false;
  if (!Internet::Conectado()) {
    dlg().ShowMessage(QStringLiteral("No momento você não está conectado à Internet!"));
    return false;
  }
  bool ok = false;
  {
    WaitCursor ampulheta;
    MostraMensagem(stMensagens, QStringLiteral("Executando download do Tabela Códigos Nacionais"));
    QCoreApplication::processEvents();
    QString erro;
    // The file at the path is replaced only by a whole answer: a failure
    // leaves the former file, or none, as it was.
    ok = Internet::BaixaParaArquivo(Implantacao::EnderecoWeb() + filesFolderPath() + nome, ArquivoTabela, nullptr,
                                    &erro);
  }
  if (!ok) {
    MostraMensagem(stMensagens, QString());
    dlg().ShowMessage(QStringLiteral("Não foi possível fazer o download da tabela de códigos nacionais!"));
    return false;
  }
  // The rows of the former file go once the new one is in place.
  cdsTabModelos->Close();
  MostraMensagem(stMensagens, QStringLiteral("Download concluído"));
  dlg().ShowMessage(QStringLiteral("Download concluído com sucesso!\n\nArquivo disponibilizado como: \n") +
                    ArquivoTabela);
  return true;
}

void TfCadastroTabelaCNEE::btAbrirTabCNEEClick() {
  if (!QFileInfo::exists(ArquivoTabela) && !DownloadTabelaCNEE())
    return;
  if (!cdsTabModelos->Active())
    CriaTabela();
  MostraMensagem(stMensagens, QStringLiteral("Aguarde carga da tabela de Códigos CNEE"));
  QByteArray conteudo;
  {
    QFile arquivo(ArquivoTabela);
    if (!arquivo.open(QIODevice::ReadOnly)) {
      MostraMensagem(stMensagens, QString());
      dlg().ShowMessage(QStringLiteral("Não foi possível abrir o arquivo ") + ArquivoTabela + u'!');
      return;
    }
    conteudo = arquivo.readAll();
  }
  const QVector<ModeloCNIEE> modelos = TabelaCNIEE::LeTabela(conteudo);

  // The file's rows are taken as they are: an empty value of a published
  // model does not stop the load, which would hide the rest of the file (the
  // row is asked for it when edited, and the save refuses it).
  struct Carga {
    TfCadastroTabelaCNEE *f;
    QVector<bool> obrigatorios;
    ~Carga() {
      for (int i = 0; i < obrigatorios.size(); ++i)
        f->cdsTabModelos->Fields()[i]->Required = obrigatorios[i];
      f->cdsTabModelos->EnableControls();
      MostraMensagem(f->stMensagens, QString());
    }
  } carga{this, {}};
  cdsTabModelos->DisableControls();
  for (Field *campo : cdsTabModelos->Fields()) {
    carga.obrigatorios.append(campo->Required);
    campo->Required = false;
  }
  try {
    cdsTabModelos->CheckBrowseMode();
  } catch (const EDatabaseError &) {
    cdsTabModelos->Cancel();
  }
  // Every load starts from an empty table: rows are never doubled.
  cdsTabModelos->EmptyDataSet();
  for (const ModeloCNIEE &m : modelos)
    AcrescentaModelo(*cdsTabModelos, m);
  cdsTabModelos->First();
}

bool TfCadastroTabelaCNEE::SalvaTabelaBinaria() {
  try {
    if (cdsTabModelos->Active())
      cdsTabModelos->CheckBrowseMode();
  } catch (const EAbort &) {
    return false;
  } catch (const EDatabaseError &e) {
    MostraErroDoCadastro(e.message());
    return false;
  }
  const QVector<ModeloCNIEE> modelos = ModelosDaTabela();
  if (modelos.size() < MinimoDeRegistros) {
    dlg().ShowMessage(kRecusaQuantidade);
    return false;
  }
  // Every column is required in the file written, also of rows loaded with
  // an empty one: the first such row is named and shown, nothing is written.
  for (qsizetype i = 0; i < modelos.size(); ++i)
    for (int c = 0; c < int(std::size(kColunas)); ++c) {
      if (!kColunas[c].texto || !(modelos[i].*kColunas[c].texto).isEmpty())
        continue;
      if (!cdsTabModelos->Filtered()) {
        cdsTabModelos->setRecNo(int(i) + 1);
        DBGrid1->setCurrentIndex(dsTabModelos->index(int(i), c));
      }
      const Field *campo = cdsTabModelos->Fields()[c];
      dlg().ShowMessage(TextoDoErro(QStringLiteral("Field '%1' must have a value").arg(campo->DisplayName())) +
                        QStringLiteral("\n\nRegistro %1 da tabela").arg(i + 1));
      return false;
    }

  MostraMensagem(stMensagens, QStringLiteral("Salvando os dados na Tabela CNIEE. Aguarde...!"));
  struct Fim {
    TfCadastroTabelaCNEE *f;
    ~Fim() {
      f->cdsTabModelos->EnableControls();
      MostraMensagem(f->stMensagens, QString());
    }
  } fim{this};
  cdsTabModelos->DisableControls();

  // Written whole to a temporary file that replaces the table only at the end.
  QSaveFile arquivo(ArquivoTabela);
  bool ok = arquivo.open(QIODevice::WriteOnly);
  char registro[TabelaCNIEE::TamanhoRegistro];
  for (qsizetype i = 0; ok && i < modelos.size(); ++i) {
    TabelaCNIEE::GravaRegistro(modelos[i], registro);
    ok = arquivo.write(registro, sizeof registro) == qint64(sizeof registro);
    // The window keeps painting; input waits for the end of the save.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  ok = ok && arquivo.commit();
  if (!ok) {
    arquivo.cancelWriting();
    MostraMensagem(stMensagens, QString());
    dlg().ShowMessage(QStringLiteral("Não foi possível gravar o arquivo ") + ArquivoTabela + u'!');
    return false;
  }
  const QFileInfo info(ArquivoTabela);
  MostraMensagem(stMensagens, QStringLiteral("Tabela CNIEE gerada com sucesso"));
  dlg().ShowMessage(QStringLiteral("Tabela CNIEE gerada e disponibilizada em:\n\n") + info.absolutePath() + u'/' +
                    u'\n' + QStringLiteral("como: ") + info.fileName());
  return true;
}

// --- the window's events --------------------------------------------------------------

void TfCadastroTabelaCNEE::FormShow() {
  ativado_ = false;
  CriaTabela();
  AtualizaBotoes();
}

void TfCadastroTabelaCNEE::FormActivate() {
  // Loaded once per showing: a later activation (after a message box, the
  // record viewer) keeps the rows being edited.
  if (ativado_)
    return;
  ativado_ = true;
  ArquivoTabela = PastaAplicativo + QString::fromLatin1(TabelaCNIEE::NomeArquivo);
  if (!QFileInfo::exists(ArquivoTabela))
    DownloadTabelaCNEE();
  if (QFileInfo::exists(ArquivoTabela))
    btAbrirTabCNEEClick();
  MostraMensagem(stMensagens, QString());
}

bool TfCadastroTabelaCNEE::FormCloseQuery() {
  const int r = dlg().MessageBox(
      QStringLiteral("Deseja salvar eventuais modificações destes dados e gerar a tabela de códigos "
                     "(Tabela_CNEE.bin)?"),
      QStringLiteral("Criação da Tabela CNIEE.bin"), mbYes | mbNo | mbCancel, MsgIcon::Question, mbYes, this);
  if (r == mrYes)
    return SalvaTabelaBinaria();
  return r == mrNo;
}

void TfCadastroTabelaCNEE::ExportarparaarquivoCSVExcel1Click() {
  QString nome = dlg().SaveFileName(QStringLiteral("Exportar para arquivo .CSV/Excel"), PastaAplicativo,
                                    QStringLiteral("Planilha (*.xls *.xlsx)"));
  if (nome.isEmpty())
    return;
  if (!nome.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive) &&
      !nome.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
    nome += QStringLiteral(".xls");
  try {
    const QString gravado = ExportaParaExcelComCancelamento(cdsTabModelos, nome, stMensagens);
    dlg().ShowMessage(QStringLiteral("Exportação concluída para ") + gravado);
  } catch (const EAbort &) {
  } catch (const std::exception &) {
    dlg().ShowMessage(QStringLiteral("Ocorreu um erro ao tentar exportar estes dados para Excel!"));
  }
  MostraMensagem(stMensagens, QString());
}

void TfCadastroTabelaCNEE::MostraErroDoCadastro(const QString &mensagem) {
  // A text typed into a number column: named by the column being edited.
  if (mensagem.contains(QLatin1String("is not a valid integer value")) ||
      mensagem.contains(QLatin1String("is not a valid value for field"))) {
    const Field *campo = CampoSelecionado(DBGrid1);
    dlg().ShowMessage(QStringLiteral("Valor inválido para o campo ") + (campo ? campo->DisplayName() : QString()) +
                      u'!');
    return;
  }
  dlg().ShowMessage(TextoDoErro(mensagem));
}

QString TfCadastroTabelaCNEE::TextoDoErro(const QString &mensagem) const {
  const QString texto = dm ? dm->TextoDoErroDoServidor(cdsTabModelos, mensagem) : QString();
  return texto.isEmpty() ? mensagem : texto;
}

void TfCadastroTabelaCNEE::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  if (e->spontaneous())
    return;
  setWindowState(windowState() | Qt::WindowMaximized);
  FormShow();
  // The first activation follows the showing, once the window is up.
  QTimer::singleShot(0, this, [this] {
    if (isVisible())
      FormActivate();
  });
}

bool TfCadastroTabelaCNEE::event(QEvent *e) {
  if (e->type() == QEvent::WindowActivate && isVisible())
    FormActivate();
  return QDialog::event(e);
}

void TfCadastroTabelaCNEE::done(int r) {
  if (fechando_)
    return;
  fechando_ = true;
  const bool fecha = FormCloseQuery();
  fechando_ = false;
  if (fecha)
    QDialog::done(r);
}
