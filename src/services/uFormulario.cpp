/*
 * Shows one line of the validator's text file as a form. The line's first two characters pick the
 * record type, the type's fields are cut from the line into read-only controls, and the
 * validator's findings for that line recolour and annotate the matching fields. The constructor
 * builds one tab per record type, with a control per layout field, and keys the controls in
 * Controles by field name. MostraLinha runs on each show from the program, fills the tab of the
 * current line's type and rebuilds Campos. Hovering a control reaches MostraErro through
 * eventFilter, which reads Campos.
 */
#include "services/uFormulario.h"

#include "core/uControles.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/RegraDoEsc.h"
#include "platform/ui/StatusLine.h"
#include "services/LeiauteArquivosFabricante.h"
#include "services/uValidador.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Background of the fields that have a finding.
const QColor kLaranja(255, 140, 0);

// Text and Base are the palette roles that line edits and plain-text edits use to paint their text
// and background.
void Cores(QWidget *w, const QColor &texto, const QColor &fundo) {
  QPalette p = w->palette();
  p.setColor(QPalette::Text, texto);
  p.setColor(QPalette::Base, fundo);
  w->setPalette(p);
}

// Widgets of any other class are left unchanged.
void Texto(QWidget *w, const QString &t) {
  if (auto *e = qobject_cast<QLineEdit *>(w))
    e->setText(t);
  else if (auto *k = qobject_cast<QPlainTextEdit *>(w))
    k->setPlainText(t);
}

} // namespace

TfFormulario::TfFormulario(TfValidador *validador) : QDialog(validador), validador_(validador) {
  setObjectName(QStringLiteral("fFormulario"));
  resize(1000, 600);
  auto *layout = new QVBoxLayout(this);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  // Filtering the tab bar lets eventFilter clear the field details when the mouse moves onto the
  // tabs.
  PageControl1->tabBar()->installEventFilter(this);
  PageControl1->tabBar()->setMouseTracking(true);
  layout->addWidget(PageControl1, 1);
  QFont fixa(QStringLiteral("Courier New"));
  fixa.setStyleHint(QFont::Monospace);
  fixa.setPixelSize(13);
  // Width of one character cell of the fixed font, used to size each edit to its field.
  const int largura = QFontMetrics(fixa).horizontalAdvance(QLatin1Char('M'));
  for (const char *tipo : {"S1", "S2", "S9", "I1", "I2", "I9"}) {
    const QString t = QString::fromLatin1(tipo);
    auto *rolagem = new QScrollArea;
    rolagem->setWidgetResizable(true);
    auto *pagina = new QWidget;
    pagina->setObjectName(QStringLiteral("tsRegistros") + t);
    auto *grade = new QGridLayout(pagina);
    grade->setContentsMargins(8, 24, 8, 8);
    grade->setVerticalSpacing(26);
    int linha = 0;
    for (const CampoDoLeiaute &c : CamposDoTipo(t)) {
      QWidget *controle;
      // Key fields get a label above a five-line text box, and the other fields an edit whose
      // width follows the field. With an 'M' 8 pixels wide, a 14-character field gets 14 × 8 + 14
      // = 126 pixels, and any field over 50 characters gets the 50-character width.
      if (c.chave) {
        auto *rotulo = new QLabel(c.Rotulo(), pagina);
        grade->addWidget(rotulo, linha++, 0);
        auto *caixa = new QPlainTextEdit(pagina);
        caixa->setObjectName(c.Nome());
        caixa->setReadOnly(true);
        caixa->setFont(fixa);
        caixa->setFixedHeight(5 * QFontMetrics(fixa).lineSpacing() + 10);
        controle = caixa;
      } else {
        auto *e = new TLabeledEdit(c.Nome(), c.Rotulo(), pagina);
        e->setReadOnly(true);
        e->setFont(fixa);
        e->setFixedWidth(std::min(c.tamanho, 50) * largura + 14);
        controle = e;
      }
      // Mouse tracking makes MouseMove reach eventFilter without a pressed button, so hovering
      // alone shows the field's details.
      controle->installEventFilter(this);
      controle->setMouseTracking(true);
      grade->addWidget(controle, linha++, 0, Qt::AlignLeft);
      // MostraLinha, MostraErro and eventFilter (through objectName) all look controls up in
      // Controles by this field name.
      Controles.insert(c.Nome(), controle);
    }
    // The stretch row below the last field keeps the fields packed at the top of the page.
    grade->setRowStretch(linha, 1);
    rolagem->setWidget(pagina);
    Paginas.insert(t, rolagem);
    PageControl1->addTab(rolagem, QStringLiteral("Registros ") + t);
  }
  auto *painel = new QWidget(this);
  painel->setObjectName(QStringLiteral("Panel1"));
  auto *lp = new QVBoxLayout(painel);
  lbPropriedades = new QLabel(QStringLiteral("Propriedades ..."), painel);
  lbPropriedades->setObjectName(QStringLiteral("lbPropriedades"));
  lbErros = new QLabel(QStringLiteral("Erros..."), painel);
  lbErros->setObjectName(QStringLiteral("lbErros"));
  lbErros->setStyleSheet(QStringLiteral("color: red;"));
  lbErros->setWordWrap(true);
  lp->addWidget(lbPropriedades);
  lp->addWidget(lbErros);
  layout->addWidget(painel);
  stMensagens = new StatusLine(this);
  stMensagens->setObjectName(QStringLiteral("stMensagens"));
  layout->addWidget(stMensagens);
  btTelaAnterior = new QPushButton(QStringLiteral("Tela &anterior"), this);
  btTelaAnterior->setObjectName(QStringLiteral("btTelaAnterior"));
  layout->addWidget(btTelaAnterior, 0, Qt::AlignRight);
  RegraDoEsc::respondeAoEsc(btTelaAnterior);
  connect(btTelaAnterior, &QPushButton::clicked, this, [this] { accept(); });
}

void TfFormulario::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  // Each show from the program refreshes the form to the validator's LinhaAtual.
  if (!e->spontaneous())
    MostraLinha();
}

void TfFormulario::MostraLinha() {
  lbPropriedades->clear();
  lbErros->clear();
  stMensagens->setText(validador_->Validado
                           ? QStringLiteral("Para exibir detalhes do campo posicione o mouse sobre ele")
                           : QStringLiteral("Para que este formulário destaque eventuais inconsistências é necessário "
                                            "efetivar a validação"));
  const int atual = validador_->LinhaAtual;
  setWindowTitle(QStringLiteral("Conteúdo da linha ") + QString::number(atual + 1) +
                 QStringLiteral(" do arquivo-texto"));
  const QByteArrayView linha = validador_->Linhas.Linha(atual);
  // A line shorter than two bytes yields a shorter type. If no page is stored under that type,
  // every tab is hidden below and none is made current.
  const QString tipo = TextoParaExibicao(linha.first(std::min<qsizetype>(2, linha.size())));
  Campos.clear();
  const QColor janela = palette().color(QPalette::Window);
  for (const CampoDoLeiaute &c : CamposDoTipo(tipo)) {
    QWidget *w = Controles.value(c.Nome());
    // Each field of the type enters Campos with an empty finding and is painted blue on the window
    // colour, which undoes the marks left by the line shown before.
    Campos << qMakePair(c.Nome(), QString());
    Cores(w, Qt::blue, janela);
    Texto(w, TextoParaExibicao(CampoDaLinha(linha, c.coluna, c.tamanho)));
  }
  // The findings of this line; the last one of a field wins.
  ClientDataSet *ds = validador_->cdsInconsistencias;
  if (ds->Active()) {
    ds->setFilter(QStringLiteral("LINHA = ") + QString::number(atual + 1));
    ds->setFiltered(true);
    for (ds->First(); !ds->Eof(); ds->Next()) {
      // The finding's type, start and size are turned back into a field name so that it can be
      // matched against Campos.
      const QString nome = NomeDoCampo(ds->FieldByName(QStringLiteral("TIPO_REGISTRO"))->AsString(),
                                       int(ds->FieldByName(QStringLiteral("POS_INICIAL"))->AsInteger()),
                                       int(ds->FieldByName(QStringLiteral("TAMANHO"))->AsInteger()));
      for (auto &campo : Campos) {
        if (campo.first != nome)
          continue;
        campo.second = QStringLiteral(" - ") + ds->FieldByName(QStringLiteral("TIPO_ERRO"))->AsString() +
                       QStringLiteral(": ") + ds->FieldByName(QStringLiteral("MENSAGEM"))->AsString();
        QWidget *w = Controles.value(nome);
        // Key fields keep the text cut from the line and only turn red on orange. Other fields
        // turn white on orange and show the finding's CONTEUDO instead.
        if (qobject_cast<QPlainTextEdit *>(w)) {
          Cores(w, Qt::red, kLaranja);
        } else {
          Cores(w, Qt::white, kLaranja);
          Texto(w, ds->FieldByName(QStringLiteral("CONTEUDO"))->AsString());
        }
      }
    }
    // The shared findings dataset is unfiltered as soon as the loop ends.
    ds->setFiltered(false);
    ds->setFilter(QString());
  }
  // Only the tab of this line's type stays visible.
  for (auto it = Paginas.cbegin(); it != Paginas.cend(); ++it)
    PageControl1->setTabVisible(PageControl1->indexOf(it.value()), it.key() == tipo);
  if (QWidget *pagina = Paginas.value(tipo))
    PageControl1->setCurrentWidget(pagina);
}

void TfFormulario::MostraErro(const QString &nome) {
  for (const auto &campo : std::as_const(Campos)) {
    if (campo.first != nome)
      continue;
    QString rotulo = nome;
    // Non-key fields show their layout label, while key fields keep the bare name.
    for (const CampoDoLeiaute &c : CamposDoLeiaute())
      if (c.Nome() == nome && !c.chave)
        rotulo = c.Rotulo();
    // The name packs type, start and size. For S2009020, the type is S2, characters 2 to 4 give
    // start 9 and characters 5 to 7 give size 20.
    lbPropriedades->setText(QStringLiteral("Campo: ") + rotulo + QStringLiteral(" Tipo: ") + nome.left(2) +
                            QStringLiteral(" - Posição inicial: ") + QString::number(nome.mid(2, 3).toInt()) +
                            QStringLiteral("   Tamanho: ") + QString::number(nome.mid(5, 3).toInt()));
    // The entry's text from its twelfth character: the finding after the name.
    const QString entrada = campo.first + campo.second;
    // For an eight-character name, the entry is the name followed by ' - ' and the finding, so
    // index 8 + 3 = 11 starts the finding, cut to 120 characters. An entry with no finding gives
    // an empty text, which clears lbErros.
    lbErros->setText(entrada.mid(11, 120));
  }
}

bool TfFormulario::eventFilter(QObject *o, QEvent *e) {
  if (e->type() == QEvent::Enter || e->type() == QEvent::MouseMove) {
    if (o == PageControl1->tabBar()) {
      lbPropriedades->clear();
      lbErros->clear();
    } else if (Controles.contains(o->objectName())) {
      MostraErro(o->objectName());
    }
  }
  // The event is always passed on, never consumed here.
  return QDialog::eventFilter(o, e);
}

void TfFormulario::done(int r) {
  ClientDataSet *ds = validador_->cdsInconsistencias;
  // Removes any filter left on the validator's findings dataset before the dialog closes,
  // whichever way it closes.
  if (ds->Active() && ds->Filtered()) {
    ds->setFiltered(false);
    ds->setFilter(QString());
  }
  QDialog::done(r);
}
