/*
 * Implements the two controls and the dialog builders declared in the header. TRadioGroup keeps an
 * exclusive QButtonGroup whose button ids are the item indices, so the checked id is the item
 * index, and it lays the buttons out column by column in a grid. Its itemIndexChanged signal comes
 * from two places: a button turning on, or setItemIndex clearing every button. TLabeledEdit moves
 * its sibling label on every move and resize of the edit. A tool-bar button keeps the QAction the
 * tool bar returned for it, so MostraBotaoDaBarra can later show or hide it through that action.
 */
#include "core/uControles.h"

#include "platform/ui/RegraDoEsc.h"
#include "platform/ui/StatusLine.h"
#include "platform/ui/WrappingRadioButton.h"

#include <QAction>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QGridLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

TRadioGroup::TRadioGroup(const QString &name, const QString &caption, const QStringList &items, QWidget *parent,
                         int columns)
    : QGroupBox(caption, parent), group_(new QButtonGroup(this)), columns_(qMax(1, columns)) {
  setObjectName(name);
  group_->setExclusive(true);
  new QGridLayout(this);
  // Only the button turning on emits. Switching from one button to another toggles two buttons, so
  // this gives one signal per change, carrying the new index.
  connect(group_, &QButtonGroup::idToggled, this, [this](int id, bool on) {
    if (on)
      emit itemIndexChanged(id);
  });
  setItems(items);
}

void TRadioGroup::setItems(const QStringList &items) {
  // The old buttons are dropped in full. The new ones start unchecked, so nothing is chosen
  // afterwards, and no itemIndexChanged is emitted for that.
  for (QRadioButton *b : std::as_const(buttons_)) {
    group_->removeButton(b);
    delete b;
  }
  buttons_.clear();
  items_ = items;
  auto *grid = static_cast<QGridLayout *>(layout());
  // This is the ceiling of items over columns. With 5 items and 2 columns, rows is 3, item i goes
  // to row i%3 and column i/3, so column 0 holds items 0 to 2 and column 1 holds items 3 and 4.
  const int rows = (int(items.size()) + columns_ - 1) / columns_;
  for (int i = 0; i < items.size(); ++i) {
    auto *b = new WrappingRadioButton(items[i], this);
    b->setObjectName(objectName() + QStringLiteral("_") + QString::number(i));
    // The id equals the position in items, so ItemIndex can return checkedId directly, which is -1
    // when no button is checked.
    group_->addButton(b, i);
    grid->addWidget(b, rows ? i % rows : 0, rows ? i / rows : 0);
    buttons_ << b;
  }
}

int TRadioGroup::ItemIndex() const { return group_->checkedId(); }

void TRadioGroup::setItemIndex(int index) {
  // Asking for the current index, or for -1 when nothing is chosen, returns without emitting
  // anything.
  if (index == ItemIndex())
    return;
  if (index < 0 || index >= buttons_.size()) {
    // An exclusive group refuses to uncheck its last button; lift it for a moment.
    group_->setExclusive(false);
    for (auto *b : buttons_)
      b->setChecked(false);
    group_->setExclusive(true);
    emit itemIndexChanged(-1);
    return;
  }
  // The emit comes through the idToggled connection set up in the constructor.
  buttons_[index]->setChecked(true);
}

TLabeledEdit::TLabeledEdit(const QString &name, const QString &label, QWidget *parent)
    : QLineEdit(parent), label_(new QLabel(label, parent)) {
  setObjectName(name);
  label_->setObjectName(name + QStringLiteral("Label"));
  label_->setBuddy(this);
}

void TLabeledEdit::posicionaRotulo() {
  const QRect g = geometry();
  // The label sits 18 px above the edit and is 16 px high. It is at least 260 px wide, so a
  // caption longer than a narrow edit is not cut.
  label_->setGeometry(g.x(), g.y() - 18, qMax(g.width(), 260), 16);
}

void TLabeledEdit::moveEvent(QMoveEvent *e) {
  QLineEdit::moveEvent(e);
  posicionaRotulo();
}

void TLabeledEdit::resizeEvent(QResizeEvent *e) {
  QLineEdit::resizeEvent(e);
  posicionaRotulo();
}

// hide() and show() both go through this override, so the label follows either call.
void TLabeledEdit::setVisible(bool visible) {
  QLineEdit::setVisible(visible);
  label_->setVisible(visible);
}

QTableView *CriaGradeDeSelecao(QWidget *dono, const QString &nome) {
  auto *grade = new QTableView(dono);
  grade->setObjectName(nome);
  grade->setSelectionBehavior(QAbstractItemView::SelectRows);
  grade->setSelectionMode(QAbstractItemView::SingleSelection);
  grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grade->horizontalHeader()->setStretchLastSection(true);
  // The owner receives the grid's events in its own eventFilter.
  grade->installEventFilter(dono);
  return grade;
}

void AdicionaBotoesConfirmacao(QBoxLayout *layout, QWidget *dono, QPushButton *&btConfirma, const QString &nomeConfirma,
                               const QString &textoConfirma, bool confirmaPadrao, bool confirmaHabilitado,
                               QPushButton *&btCancelar, const QString &textoCancelar, bool alinhaADireita) {
  auto *botoes = new QHBoxLayout;
  if (alinhaADireita)
    botoes->addStretch(1);
  btConfirma = new QPushButton(textoConfirma, dono);
  btConfirma->setObjectName(nomeConfirma);
  if (confirmaPadrao)
    btConfirma->setDefault(true);
  if (!confirmaHabilitado)
    btConfirma->setEnabled(false);
  btCancelar = new QPushButton(textoCancelar, dono);
  btCancelar->setObjectName(QStringLiteral("btCancelar"));
  // With auto-default off, focusing the cancel button does not make it the button that Enter
  // presses.
  btCancelar->setAutoDefault(false);
  RegraDoEsc::respondeAoEsc(btCancelar);
  botoes->addWidget(btConfirma);
  botoes->addWidget(btCancelar);
  if (!alinhaADireita)
    botoes->addStretch(1);
  layout->addLayout(botoes);
}

StatusLine *AdicionaLinhaDeMensagens(QBoxLayout *layout, QWidget *dono, const QString &texto) {
  auto *linha = new StatusLine(dono);
  linha->setObjectName(QStringLiteral("stMensagens"));
  linha->setAlignment(Qt::AlignCenter);
  linha->setText(texto);
  layout->addWidget(linha);
  return linha;
}

QLabel *AdicionaFaixaDoAmbiente(QBoxLayout *layout, QWidget *dono, int pontos) {
  auto *faixa = new QLabel(dono);
  faixa->setObjectName(QStringLiteral("stAmbiente"));
  faixa->setAlignment(Qt::AlignCenter);
  faixa->setAutoFillBackground(true);
  QPalette p = faixa->palette();
  p.setColor(QPalette::Window, Qt::yellow);
  faixa->setPalette(p);
  QFont grande = faixa->font();
  grande.setPointSize(pontos);
  grande.setBold(true);
  faixa->setFont(grande);
  layout->addWidget(faixa);
  return faixa;
}

QToolButton *AdicionaBotaoDaBarra(QToolBar *barra, const QString &nome, const QString &texto) {
  auto *b = new QToolButton(barra);
  b->setObjectName(nome);
  b->setText(texto);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // The QAction returned by addWidget is stored on the button itself, so no separate map from
  // button to action is needed.
  b->setProperty("acaoDaBarra", QVariant::fromValue(barra->addWidget(b)));
  return b;
}

void MostraBotaoDaBarra(QToolButton *botao, bool visivel) {
  // A button that was not added through AdicionaBotaoDaBarra has no such property, and it is shown
  // or hidden directly.
  if (auto *a = botao->property("acaoDaBarra").value<QAction *>())
    a->setVisible(visivel);
  else
    botao->setVisible(visivel);
}
