/*
 * A modal viewer that draws a filled-in certificate over a blank form image and lets the user
 * print it, save it as PDF, generate related authorizations and open the folders where those PDFs
 * are kept. On each showing, showEvent defers FormShow, which dumps a field listing to a text file
 * and then, except for three datasets, fills the certificate: ConfereFormulario loads and checks
 * the blank form against a digest, and ExibeDocumento sizes the box and draws the page through
 * MostraPicture. The members formulario_, documento_, desenhoConcluido_, esticado_ and
 * ArqFormularioAtual carry the page between these steps. The popup menu's items are enabled from
 * them and from the logged user each time it opens. The constructor also installs
 * TfConsultas::ExibeAtestado, which shows another dataset with only the two sizing items in the
 * menu.
 */
#include "uAtestado.h"

#include "core/uConsultas.h"
#include "core/uControles.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uLogin.h"
#include "core/uLoginState.h"
#include "core/uPerfis.h"
#include "core/uPrincipal.h"
#include "core/uPrincipalFormularios.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Formats.h"
#include "platform/print/PrintTargets.h"
#include "platform/remote/ServerConnection.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StatusLine.h"
#include "platform/ui/SystemServices.h"
#include "uAtestadoDesenho.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSaveFile>
#include <QScrollArea>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <stdexcept>

// Set by the constructor and cleared by the destructor only while it still points at the instance
// being destroyed.
TfAtestado *fAtestado = nullptr;

// Fetches a blank form by name through the login form, and is false when there is no login form.
// ConfereFormulario checks that it is set before calling it.
std::function<bool(const QString &)> TfAtestado::BaixaFormulario = [](const QString &nome) {
  return fLogin && fLogin->BaixeArquivo(nome);
};

namespace {

Dialogs &dlg() { return Dialogs::instance(); }

// The popup's items by index, separators included.
struct ItemDoMenu {
  const char *nome;
  const char *titulo; // nullptr: a separator
};
// The position of each entry is the action's index in PopupAtestado, separators included: 0
// prints, 2 saves the PDF, 5, 8, 11 and 14 generate documents, 3, 6, 9, 12 and 15 open folders,
// and 17 and 18 size the page. Inserting an entry shifts every index used by CriaComponentes,
// kPastas and PopupAtestadoPopup.
const ItemDoMenu kItens[] = {
    {"MenuItem1", "&Imprimir"},
    {"MenuItem2", nullptr},
    {"MenuItem3", "&Gerar Atestado como PDF"},
    {"MenuItem4", "Ir para a pasta de Atestados salvos"},
    {"MenuItem5", nullptr},
    {"MenuItem6", "Gerar Autorização ECF como PDF"},
    {"MenuItem7", "Ir para a pasta de Autorizações geradas"},
    {"N3", nullptr},
    {"GerarAutorizaodeCessaodeUso1", "Gerar Autorização de Cessação de Uso de ECF"},
    {"IrparaapastadeAutorizaesdeCessaodeUso1", "Ir para a pasta de Autorizações de Cessação de Uso de ECF geradas"},
    {"N5", nullptr},
    {"GerarCertidodeCancelamentodeUsodeECF1", "Gerar Certidão de Cancelamento de Uso de ECF"},
    {"IrparaapastadeCertidesdeCancelamentodeUsodeECF1",
     "Ir para a pasta de Certidões de Cancelamento de Uso de ECF geradas"},
    {"MenuItem8", nullptr},
    {"opGerarAutorizacaoFabLacre", "Gerar Autorização para Fabricação de Lacre"},
    {"IrparaapastadeAutorizaesparaFabricaodeLacresgeradas1",
     "Ir para a pasta de Autorizações para Fabricação de Lacres geradas"},
    {"N1", nullptr},
    {"MenuItem9", "Ajustar à largura da tela"},
    {"MenuItem10", "Exibir em tamanho padrão"},
};

// A folder item: its index in kItens, its subfolder under PastaAplicativo, the file dialog's
// title, and whether a missing folder is created before browsing.
struct Pasta {
  int indice;
  const char *pasta;
  const char *titulo;
  bool cria;
};
const Pasta kPastas[] = {
    {3, "Atestados_PDF_Salvos", "Atestados PDF Salvos", false},
    {6, "Autorizacoes_PDF_Geradas", "Autorizações PDF geradas", false},
    {9, "Autorizacoes_Cessacao_PDF_Geradas", "Autorizações de Cessação", true},
    {12, "Certidoes_Cancelamento_PDF_Geradas", "Certidões de Cancelamento", true},
    {15, "Autorizacoes_Lacres_Geradas", "Autorizações Fabricação de Lacres", true},
};

// The maintenance form looked up by class name. It may be null, and each caller below has its own
// fallback.
QDialog *Manutencao() { return FormulariosDoMenu::InstanciaDe(QStringLiteral("TfManutencao")); }

// Null when the maintenance form or its child named stMensagens is absent.
StatusLine *StatusDaManutencao() {
  QDialog *m = Manutencao();
  return m ? m->findChild<StatusLine *>(QStringLiteral("stMensagens")) : nullptr;
}

// Tolerates a null status line, so callers need not check StatusDaManutencao's result.
void Mostra(StatusLine *s, const QString &t) {
  if (s)
    s->showMessage(t);
}

// The selected connection's index, or 0 when there is no login form or no connection group.
int AmbienteDoLogin() { return fLogin && fLogin->rgConexoes ? fLogin->rgConexoes->ItemIndex() : 0; }

const QString kTitulo = QStringLiteral("Exibição de Formulários");

} // namespace

TfAtestado::TfAtestado(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fAtestado"));
  setWindowTitle(kTitulo);
  resize(1070, 649);
  setMinimumSize(800, 500);
  CriaComponentes();
  fAtestado = this;
  // While a query shows a dataset here, the menu is the simplified one. Image1Popup is nulled so
  // that eventFilter falls back to PopupMenu. Volta's destructor puts the certificate menu back
  // after ShowModal returns, even if it throws. The dataset stays set after the showing.
  TfConsultas::ExibeAtestado = [this](ClientDataSet *ds) {
    dsFonteDados.DataSet = ds;
    PopupMenu = PopupMenuSimplificado;
    Image1Popup = nullptr;
    struct Volta {
      TfAtestado *v;
      ~Volta() {
        v->Image1Popup = v->PopupAtestado;
        v->PopupMenu = v->PopupAtestado;
      }
    } volta{this};
    ShowModal();
  };
}

// Only the current instance clears the global and the hook, so destroying a stale instance leaves
// a newer one's hook in place.
TfAtestado::~TfAtestado() {
  if (fAtestado == this) {
    fAtestado = nullptr;
    TfConsultas::ExibeAtestado = nullptr;
  }
}

void TfAtestado::CriaComponentes() {
  // Nesting: an outer scroll area holds a fixed-size inner widget, which holds ScrollBox1, which
  // holds Image1. The sizing methods resize ScrollBox1 and its parent, so the outer area scrolls
  // when the box outgrows the window.
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The form scrolls when the box is larger than the window.
  auto *rolagem = new QScrollArea(this);
  rolagem->setObjectName(QStringLiteral("Rolagem"));
  rolagem->setWidgetResizable(false);
  auto *interior = new QWidget;
  ScrollBox1 = new QScrollArea(interior);
  ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
  ScrollBox1->setWidgetResizable(false);
  Image1 = new QLabel;
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setMouseTracking(true);
  Image1->setContextMenuPolicy(Qt::DefaultContextMenu);
  // The filter puts the pointer's coordinates in the title and opens the popup chosen by
  // Image1Popup or PopupMenu.
  Image1->installEventFilter(this);
  ScrollBox1->setWidget(Image1);
  ScrollBox1->resize(1000, 600);
  interior->resize(1040, 620);
  rolagem->setWidget(interior);
  layout->addWidget(rolagem, 1);
  stMensagens = new StatusLine(this);
  stMensagens->setObjectName(QStringLiteral("stMensagens"));
  stMensagens->setBackground(QColor(255, 255, 0));
  layout->addWidget(stMensagens);

  PopupAtestado = new QMenu(this);
  PopupAtestado->setObjectName(QStringLiteral("PopupAtestado"));
  for (const ItemDoMenu &i : kItens) {
    // Separators are real actions too, so they take up indices in actions() and get their names.
    QAction *a = i.titulo ? PopupAtestado->addAction(QString::fromUtf8(i.titulo)) : PopupAtestado->addSeparator();
    a->setObjectName(QString::fromLatin1(i.nome));
  }
  const QList<QAction *> itens = PopupAtestado->actions();
  connect(itens[0], &QAction::triggered, this, [this] { btImprimirClick(); });
  connect(itens[2], &QAction::triggered, this, [this] { ImprimirAtestadoTeste1Click(); });
  // Generates only when EmAndamento() is false. The same guard applies to item 14.
  connect(itens[5], &QAction::triggered, this, [this] {
    if (!EmAndamento())
      GeraAutorizacaoECF(TipoDeUso);
  });
  connect(itens[8], &QAction::triggered, this, [this] { GerarAutorizaodeCessaodeUso1Click(); });
  connect(itens[11], &QAction::triggered, this, [this] { GerarCertidodeCancelamentodeUsodeECF1Click(); });
  connect(itens[14], &QAction::triggered, this, [this] {
    if (EmAndamento())
      return;
    // An EAbort from the generation ends it silently. Other exceptions propagate.
    try {
      GeraAutorizacaoFabricacaoLacres(dsFonteDados.DataSet, stMensagens);
    } catch (const EAbort &) {
    }
  });
  for (const Pasta &p : kPastas)
    connect(itens[p.indice], &QAction::triggered, this, [this, i = p.indice] { AbrePastaDoItem(i); });
  connect(itens[17], &QAction::triggered, this, [this] { Ajustaraotamanhodatela1Click(); });
  connect(itens[18], &QAction::triggered, this, [this] { Exibeemtamanhonormal1Click(); });

  PopupMenuSimplificado = new QMenu(this);
  PopupMenuSimplificado->setObjectName(QStringLiteral("PopupMenuSimplificado"));
  QAction *a28 = PopupMenuSimplificado->addAction(QStringLiteral("Ajustar à largura da tela"));
  a28->setObjectName(QStringLiteral("MenuItem28"));
  QAction *a29 = PopupMenuSimplificado->addAction(QStringLiteral("Exibir em tamanho padrão"));
  a29->setObjectName(QStringLiteral("MenuItem29"));
  connect(a28, &QAction::triggered, this, [this] { Ajustaraotamanhodatela1Click(); });
  connect(a29, &QAction::triggered, this, [this] { Exibeemtamanhonormal1Click(); });
  for (QMenu *m : {PopupAtestado, PopupMenuSimplificado})
    connect(m, &QMenu::aboutToShow, this, [this, m] { PopupAtestadoPopup(m); });

  PopupMenu = PopupAtestado;
  Image1Popup = PopupAtestado;
}

int TfAtestado::exec() {
  // exibindo_ is true only while the modal loop runs. Fim resets it on return or exception.
  exibindo_ = true;
  struct Fim {
    bool &b;
    ~Fim() { b = false; }
  } fim{exibindo_};
  return QDialog::exec();
}

void TfAtestado::showEvent(QShowEvent *e) {
  // The pointer's place of an earlier opening is no place on this page.
  if (!e->spontaneous())
    setWindowTitle(kTitulo);
  // The base class handles the show first, so the window is up before FormShow runs from the
  // timer.
  QDialog::showEvent(e);
  // Drawn once the window is up, inside its own event loop.
  QTimer::singleShot(0, this, [this] { FormShow(); });
}

bool TfAtestado::eventFilter(QObject *watched, QEvent *event) {
  if (watched == Image1) {
    if (event->type() == QEvent::MouseMove) {
      // Coordinates are in Image1's pixels, so on a stretched page they are not the page's own
      // pixels.
      const QPoint p = static_cast<QMouseEvent *>(event)->position().toPoint();
      setWindowTitle(QStringLiteral("Coluna: ") + QString::number(p.x()) + QStringLiteral(" - Linha: ") +
                     QString::number(p.y()));
    } else if (event->type() == QEvent::ContextMenu) {
      QMenu *m = Image1Popup ? Image1Popup : PopupMenu;
      if (m)
        m->exec(static_cast<QContextMenuEvent *>(event)->globalPos());
      // The context menu event is consumed even when neither menu is set, so nothing else handles
      // it.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Upper-case hex of the file's MD5, 32 characters for its 16 bytes. Throws std::runtime_error when
// the file cannot be opened or read. ConfereFormulario turns that into an empty digest.
QString TfAtestado::MD5(const QString &fileName) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly))
    throw std::runtime_error(
        (QStringLiteral("Não foi possível ler o arquivo ") + fileName + QStringLiteral(": ") + f.errorString())
            .toStdString());
  QCryptographicHash h(QCryptographicHash::Md5);
  if (!h.addData(&f))
    throw std::runtime_error((QStringLiteral("Não foi possível ler o arquivo ") + fileName).toStdString());
  return QString::fromLatin1(h.result().toHex().toUpper());
}

QString TfAtestado::NomeDoDataSet() const {
  // Empty when no dataset is set. FormShow and PreencheAtestado compare it against fixed dataset
  // names.
  return dsFonteDados.DataSet ? dsFonteDados.DataSet->objectName() : QString();
}

QSize TfAtestado::TamanhoDaManutencao() const {
  QDialog *m = Manutencao();
  // Without the maintenance form, the sizes fall back to 1070x649, this form's own initial size.
  return m ? m->size() : QSize(1070, 649);
}

// --- opening ----------------------------------------------------------------------

void TfAtestado::EscreveTextoAtestado() {
  // One line per field, written as drawing-call text that always names fManutencao.dsPendentes,
  // whatever the dataset. For example, a Float field VL_TOTAL gives padr(FormatFloat('0.00',
  // ...VL_TOTAL...).AsFloat),14). A field whose name contains ALIQUOTA gets width 5 instead of 14.
  ClientDataSet *ds = dsFonteDados.DataSet;
  if (!ds)
    return;
  QString out;
  const QString inicio = QStringLiteral("fManutencao.dsPendentes.DataSet.FieldByName('");
  for (Field *f : ds->Fields()) {
    const QString F = f->FieldName();
    switch (f->DataType()) {
    case FieldType::String:
    case FieldType::WideString:
    case FieldType::Memo:
      out += QStringLiteral("Image1.Canvas.TextOut(0,0,") + inicio + F + QStringLiteral("'") +
             QStringLiteral(").AsString);");
      break;
    case FieldType::Float:
    case FieldType::Decimal:
      out += QStringLiteral("Image1.Canvas.TextOut(0,0,padr(FormatFloat('0.00',") + inicio + F + QStringLiteral("'") +
             QStringLiteral(").AsFloat),") +
             (F.contains(QStringLiteral("ALIQUOTA")) ? QStringLiteral("5") : QStringLiteral("14")) +
             QStringLiteral("));");
      break;
    case FieldType::Integer:
    case FieldType::LargeInt:
      out += QStringLiteral("Image1.Canvas.TextOut(0,0,FormatFloat('00000000',") + inicio + F + QStringLiteral("'") +
             QStringLiteral(").AsFloat));");
      break;
    case FieldType::Date:
      out += QStringLiteral("Image1.Canvas.TextOut(0,0,FormatDateTime('dd/mm/yyyy',") + inicio + F +
             QStringLiteral("'") + QStringLiteral(").AsDate);");
      break;
    case FieldType::DateTime:
    case FieldType::Timestamp:
      out += QStringLiteral("Image1.Canvas.TextOut(0,0,FormatDateTime('dd/mm/yyyy hh:mm:ss',") + inicio + F +
             QStringLiteral("'") + QStringLiteral(").AsDateTime);");
      break;
    default:
      // Other field types add no text and, through continue, no line break.
      continue;
    }
    out += QStringLiteral("\r\n");
  }
  // QSaveFile replaces the file only on commit. If it cannot be opened, the earlier file stays and
  // nothing is reported.
  QSaveFile arq(PastaAplicativo + QStringLiteral("TextoAtestado.txt"));
  if (arq.open(QIODevice::WriteOnly)) {
    arq.write(out.toUtf8());
    arq.commit();
  }
}

void TfAtestado::FormShow() {
  // Both counters are reset to -1 before every showing.
  QtdeErros = -1;
  QtdeAvisos = -1;
  EscreveTextoAtestado();
  // A document refused after its record was let go: an empty page, no field read.
  if (!dsFonteDados.DataSet) {
    formulario_ = QImage();
    documento_ = PageDocument();
    desenhoConcluido_ = false;
    MostraPicture();
    return;
  }
  // For these three datasets no certificate is filled here, and the page keeps whatever documento_
  // already holds.
  const QString nome = NomeDoDataSet();
  if (nome != QLatin1String("cdsAutorizados") && nome != QLatin1String("cdsComunicacoes") &&
      nome != QLatin1String("cdsAutorizacaoFabLacres"))
    PreencheAtestado();
}

// --- sizing -----------------------------------------------------------------------

QImage TfAtestado::ImagemExibida() const {
  if (formulario_.isNull())
    return QImage();
  const double pageW = documento_.pageWidth();
  // Renders at the resolution that makes the page as wide as the blank form in pixels. The
  // division by 2.54 converts the page width into inches. For example, a 2480-pixel form on a 21
  // cm page gives 21/2.54 ≈ 8.27 in and so about 300 dpi.
  const double dpi = formulario_.width() / (pageW / 2.54);
  return renderPage(documento_, 0, dpi);
}

void TfAtestado::MostraPicture() {
  const QImage img = ImagemExibida();
  // Without a loaded blank form the label is emptied.
  if (img.isNull()) {
    Image1->setPixmap(QPixmap());
    return;
  }
  if (esticado_) {
    // The box's own size: its viewport follows it only once the window shows,
    // and a page drawn before (to be saved first) would shrink to the
    // viewport's first size.
    const QSize alvo = ScrollBox1->maximumViewportSize();
    Image1->setPixmap(QPixmap::fromImage(img.scaled(alvo, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    Image1->resize(alvo);
  } else {
    // Not stretched: the label takes the page's natural size and the box scrolls it.
    Image1->setPixmap(QPixmap::fromImage(img));
    Image1->resize(img.size());
  }
}

void TfAtestado::TamanhoPadrao() {
  const QSize m = TamanhoDaManutencao();
  // With the fallback size, this gives 1070*1.092 ≈ 1168 by 649*2.22 ≈ 1440. The width is then
  // replaced by 98% of this window's width, 1048 for 1070, and the height stays.
  ScrollBox1->resize(int(m.width() * 1.092), int(m.height() * 2.22));
  esticado_ = false;
  ScrollBox1->resize(int(width() * 0.98), ScrollBox1->height());
  // Nothing draws between these two assignments, so only the final true counts: the page is scaled
  // to the box.
  esticado_ = true;
  // The inner widget is kept 8 pixels larger than the box each way, so the outer scroll area
  // covers the whole box.
  ScrollBox1->parentWidget()->resize(ScrollBox1->size() + QSize(8, 8));
  MostraPicture();
}

void TfAtestado::Ajustaraotamanhodatela1Click() {
  // That one form gets 90% of the window's width, and every other form gets 98%. The box's height
  // is kept.
  const double fator = ArqFormularioAtual == QLatin1String("Formulario_060782.bmp") ? 0.9 : 0.98;
  ScrollBox1->resize(int(width() * fator), ScrollBox1->height());
  ScrollBox1->parentWidget()->resize(ScrollBox1->size() + QSize(8, 8));
  esticado_ = true;
  MostraPicture();
}

void TfAtestado::Exibeemtamanhonormal1Click() {
  const QSize m = TamanhoDaManutencao();
  // Same box size as the first step of TamanhoPadrao, but the page stays at natural size and
  // scrolls inside the box.
  ScrollBox1->resize(int(m.width() * 1.092), int(m.height() * 2.22));
  ScrollBox1->parentWidget()->resize(ScrollBox1->size() + QSize(8, 8));
  esticado_ = false;
  MostraPicture();
}

void TfAtestado::TamanhoDaAutorizacaoDeLacres() {
  const QSize m = TamanhoDaManutencao();
  // Width factor 1.1 instead of 1.092, with the page stretched to the box.
  ScrollBox1->resize(int(m.width() * 1.1), int(m.height() * 2.22));
  ScrollBox1->parentWidget()->resize(ScrollBox1->size() + QSize(8, 8));
  esticado_ = true;
  MostraPicture();
}

void TfAtestado::ExibeDocumento(const PageDocument &pagina) {
  documento_ = pagina;
  // Any new page is shown with the standard sizing, stretched.
  TamanhoPadrao();
}

// --- blank forms ------------------------------------------------------------------

bool TfAtestado::ConfereFormulario(const QString &nome, const QString &msgAusente, const QString &msgAlterado,
                                   QImage *imagem, bool *alterado) {
  if (alterado)
    *alterado = false;
  // Recorded before any check, so the popup's rules and the width factor see this form even when
  // it is refused.
  ArqFormularioAtual = nome;
  desenhoConcluido_ = false; // the picture shown is no longer a finished drawing
  const QString caminho = PastaAplicativo + nome;
  // The login fetches only some of the forms: a missing one is fetched now.
  if (!QFileInfo::exists(caminho) && !(BaixaFormulario && BaixaFormulario(nome) && QFileInfo::exists(caminho))) {
    dlg().ShowMessage(msgAusente);
    return false;
  }
  QImage img(caminho);
  formulario_ = img;
  // The blank page is shown at once, before the digest check, and stays shown when the check
  // fails. desenhoConcluido_ stays false, so it can be neither printed nor saved.
  documento_ = PaginaDoFormulario(img, {});
  desenhoConcluido_ = false;
  TamanhoPadrao();
  QString digest;
  try {
    digest = MD5(caminho);
  } catch (const std::runtime_error &) {
    // A read failure gives an empty digest instead of an exception out of the check.
    digest.clear();
  }
  const QString esperado = DeploymentSettings::instance().blankFormDigest(nome);
  // A form that does not load as an image is refused just like one whose digest differs from the
  // deployment's.
  if (img.isNull() || digest != esperado) {
    if (alterado)
      *alterado = true;
    dlg().ShowMessage(msgAlterado);
    // Returns false even after a successful download, so the user must repeat the operation to use
    // the new file.
    if (BaixaFormulario && BaixaFormulario(nome))
      dlg().ShowMessage(QStringLiteral("Download concluído. Repita a operação!"));
    else
      dlg().ShowMessage(QStringLiteral("Falha ao atualizar o arquivo: ") + nome);
    return false;
  }
  if (imagem)
    *imagem = img;
  return true;
}

// --- the certificate --------------------------------------------------------------

void TfAtestado::PreencheAtestado() {
  StatusLine *statusManutencao = StatusDaManutencao();
  // Fim runs on every return, including a refused form. It re-enables the PDF item when the
  // certificate menu is active, clears both status lines and pops the wait cursor pushed just
  // below.
  struct Fim {
    TfAtestado *v;
    StatusLine *manutencao;
    ~Fim() {
      if (v->PopupMenu == v->PopupAtestado)
        v->PopupAtestado->actions()[2]->setEnabled(true);
      Mostra(manutencao, QString());
      Mostra(v->stMensagens, QString());
      QApplication::restoreOverrideCursor();
    }
  } fim{this, statusManutencao};
  QApplication::setOverrideCursor(Qt::WaitCursor);
  Mostra(statusManutencao, QStringLiteral("Preenhendo formulário. Aguarde..."));
  ArqFormularioAtual = ArqFormularioAtestado;
  // The connection object lives until the method returns, and gets null when there is no data
  // module.
  ScopedConnection conexao(dm ? dm->spc() : nullptr);

  QImage img;
  if (!ConfereFormulario(ArqFormularioAtestado, QStringLiteral("Arquivo de formulário não está presente!"),
                         QStringLiteral("Não foi possível preencher o formulário do Atestado\ndevido a alterações "
                                        "detectadas no seu formato original\n\nClique OK e aguarde download do "
                                        "formulário padrão"),
                         &img))
    return;

  ClientDataSet *ds = dsFonteDados.DataSet;
  const Registro r = RegistroDe(ds);
  ContextoDoAtestado c;
  c.ambiente = AmbienteDoLogin();
  c.dataset = NomeDoDataSet();
  c.alturaDoVisualizador = height();
  bool anteriorDigitado = false;
  if (QDialog *m = Manutencao())
    if (auto *combo = m->findChild<QComboBox *>(QStringLiteral("dbComboEmpresaAnterior")))
      anteriorDigitado = combo->isEnabled() && !combo->property("ReadOnly").toBool();
  // The second argument is true only for cdsPendentes. Messages of the generation go to this
  // form's own status line.
  Observacoes = Gera_Observacoes(r, c.dataset == QLatin1String("cdsPendentes"), anteriorDigitado,
                                 dm ? dm->cdsTempo1 : nullptr, [this](const QString &t) { Mostra(stMensagens, t); });
  c.observacoes = Observacoes;
  ExibeDocumento(PaginaDoFormulario(img, TextosDoAtestado(r, c)));
  // Set only after the filled page is shown. Impede and the popup's rules read it to allow
  // printing and saving.
  desenhoConcluido_ = true;
}

// --- printing and PDF ---------------------------------------------------------------

bool TfAtestado::DepartamentoIsento(const QString &departamento) {
  // Exact match, after trimming, against one of the four slash-separated codes. For example, " ZK
  // " matches and "Z" does not. Empty input is never exempt.
  const QString d = departamento.trimmed();
  if (d.isEmpty())
    return false;
  for (const QString &t : QStringLiteral("ZJ/ZK/TOVRA/VURN").split(u'/'))
    if (t.trimmed() == d)
      return true;
  return false;
}

QString TfAtestado::ParaNomeDeArquivo(const QString &valor) {
  // Every character except an ASCII letter, an ASCII digit or '-' becomes '_', and the length is
  // kept. For example, "12.345/678-9" becomes "12_345_678-9".
  QString r = valor;
  for (QChar &ch : r)
    if (!(ch.isLetterOrNumber() && ch.unicode() < 128) && ch != u'-')
      ch = u'_';
  return r;
}

bool TfAtestado::Impede() {
  // True blocks the action. A page not fully drawn is always blocked. A QAL user of an exempt
  // department passes without the call below. Anyone else passes only when ReTransmiteArquivoMF
  // returns true.
  if (!desenhoConcluido_)
    return true;
  if (UsuarioLogado.CodigoPerfil == perfilQAL && DepartamentoIsento(UsuarioLogado.Departamento))
    return false;
  return !ReTransmiteArquivoMF();
}

void TfAtestado::ImprimeAuto() {
  if (Impede())
    return;
  const QString impressora = NomeDaImpressoraPadrao();
  // The default button is No, so Enter alone does not print.
  if (dlg().MessageBox(QStringLiteral("Destino da impressão: ") + impressora + QStringLiteral("\n\nConfirma?"),
                       QStringLiteral("Impressão"), mbYes | mbNo, MsgIcon::Question, mbNo, this) != mrYes)
    return;
  QString erro;
  if (!printOnDefaultPrinter(PaginaParaImpressao(documento_), QStringLiteral("VOKe"), &erro)) {
    dlg().ShowMessage(erro);
    return;
  }
  dlg().ShowMessage(QStringLiteral("Impressão concluída\n\nem: ") + impressora);
}

bool TfAtestado::GeraPDF(const QString &arquivo, QString *erro) {
  return savePdf(documento_, arquivo, QStringLiteral("VOKe"), erro);
}

void TfAtestado::ImprimirAtestadoTeste1Click() {
  if (Impede())
    return;
  Mostra(stMensagens, QStringLiteral("Salvando atestado como PDF. Aguarde..."));
  struct Limpa {
    StatusLine *s;
    ~Limpa() { Mostra(s, QString()); }
  } limpa{stMensagens};
  const QString pasta = PastaAplicativo + QStringLiteral("Atestados_PDF_Salvos/");
  // The folder is created on demand, with its parents.
  QDir().mkpath(pasta);
  const Registro r = RegistroDe(dsFonteDados.DataSet);
  const QVariant id = r(QStringLiteral("ID_ATESTADO"));
  // For example, ID 42 and IE "12.345" give "Atestado_0000042_IE12_345.PDF". A null ID gives seven
  // zeros.
  const QString nome = QStringLiteral("Atestado_") +
                       FormatFloat(QStringLiteral("0000000"), id.isNull() ? 0 : id.toDouble()) + QStringLiteral("_IE") +
                       ParaNomeDeArquivo(r(QStringLiteral("CD_EMITENTE_IE")).toString()) + QStringLiteral(".PDF");
  QString erro;
  if (!GeraPDF(pasta + nome, &erro)) {
    dlg().ShowMessage(erro);
    return;
  }
  dlg().ShowMessage(QStringLiteral("Arquivo salvo na pasta: \n\n") + pasta + QStringLiteral("\n\ncomo: ") + nome);
}

// --- popup rules and folders ----------------------------------------------------------

void TfAtestado::PopupAtestadoPopup(QMenu *aberto) {
  ClientDataSet *ds = dsFonteDados.DataSet;
  const bool temId = ds && ds->FindField(QStringLiteral("ID_ATESTADO"));
  // Recomputed on every opening of either menu: the integer value of the first two characters of
  // DS_INTERV_MOTIVO. "01 ..." gives 1. It is 0 without ID_ATESTADO or the field, or when those
  // characters are not a number.
  MotivoIntervencao = 0;
  if (temId) {
    Field *m = ds->FindField(QStringLiteral("DS_INTERV_MOTIVO"));
    MotivoIntervencao = m ? Esquerda(m->AsString(), 2).toInt() : 0;
  }
  // With the simplified menu active, no item is enabled or disabled here.
  if (PopupMenu != PopupAtestado || !aberto)
    return;
  const QList<QAction *> itens = aberto->actions();
  // The bounds check keeps indices past the end of a shorter menu harmless.
  const auto habilita = [&itens](int i, bool on) {
    if (i < itens.size())
      itens[i]->setEnabled(on);
  };
  const int perfil = UsuarioLogado.CodigoPerfil;
  const bool intervencoes = dm && ds == dm->cdsIntervencoes;
  QString flag;
  if (ds)
    if (Field *f = ds->FindField(QStringLiteral("FL_FLAG_CONTROLE")))
      flag = f->AsString();
  // Null when the flag has fewer than two characters, and a null character never matches below.
  const QChar pos2 = flag.size() >= 2 ? flag[1] : QChar();
  // A picture that did not draw is neither printed nor saved.
  habilita(0, desenhoConcluido_);
  habilita(2, desenhoConcluido_ && ArqFormularioAtual == ArqFormularioAtestado);
  // The folder items 3, 6, 9 and 12 are only for profiles numerically below perfilFabricanteECF.
  // Item 15 has its own rule.
  for (int i : {3, 6, 9, 12})
    habilita(i, perfil < perfilFabricanteECF);
  habilita(5, temId && MotivoIntervencao == 1);
  // Cessation needs the interventions dataset with a second flag character of 0, 1 or 2.
  // Cancellation, on the next line, needs it to be 3.
  PopupAtestado->actions()[8]->setEnabled(intervencoes && !pos2.isNull() && QStringLiteral("012").contains(pos2));
  habilita(11, intervencoes && pos2 == u'3');
  // Lacre generation also needs an AFAL field in the dataset.
  habilita(14, (perfil == perfilInterventora || perfil == perfilQAL) && ds && ds->FindField(QStringLiteral("AFAL")));
  habilita(15, perfil == perfilInterventora || perfil == perfilQAL);
}

void TfAtestado::AbrePastaDoItem(int indice) {
  // An index with no entry in kPastas does nothing.
  for (const Pasta &p : kPastas)
    if (p.indice == indice)
      AbrePastaDeDocumentosPDF(QString::fromUtf8(p.titulo), QString::fromLatin1(p.pasta), p.cria);
}

void AbrePastaDeDocumentosPDF(const QString &titulo, const QString &subpasta, bool cria) {
  const QString pasta = PastaAplicativo + subpasta;
  // Only entries marked cria create a missing folder. The others browse whatever the dialog does
  // with a missing one.
  if (cria && !QDir(pasta).exists())
    QDir().mkpath(pasta);
  QCoreApplication::processEvents();
  const QString arquivo = dlg().OpenFileName(titulo, pasta, QStringLiteral("Arquivos PDF (*.pdf *.PDF)"));
  if (arquivo.isEmpty())
    return;
  // The extension check ignores case, so .pdf and .PDF both pass. Anything else is refused before
  // the shell opens it.
  if (QFileInfo(arquivo).suffix().toUpper() != QLatin1String("PDF")) {
    dlg().ShowMessage(QStringLiteral("Arquivo não corresponde a um tipo esperado (PDF)!"));
    return;
  }
  Shell::instance().open(arquivo);
  // Blocks the calling thread for one second after asking the shell to open the file.
  QThread::msleep(1000);
}
