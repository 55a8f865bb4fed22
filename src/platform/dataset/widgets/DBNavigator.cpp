#include "platform/dataset/widgets/DBNavigator.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/RegraDoEsc.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>

namespace {

const char *const kNomes[] = {"nbFirst",  "nbPrior", "nbNext", "nbLast",   "nbInsert",
                              "nbDelete", "nbEdit",  "nbPost", "nbCancel", "nbRefresh"};

// The button faces, drawn rather than shipped: a triangle for moving, a bar
// for the ends, plus and minus, a pencil-like caret, a tick and a cross.
QIcon desenhaIcone(DBNavigator::Botao b) {
  const int t = 16;
  QPixmap pm(t, t);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor escuro(40, 40, 40);
  p.setPen(Qt::NoPen);
  p.setBrush(escuro);
  auto triangulo = [&](bool paraEsquerda, double x) {
    QPainterPath path;
    if (paraEsquerda) {
      path.moveTo(x + 5, 3);
      path.lineTo(x, 8);
      path.lineTo(x + 5, 13);
    } else {
      path.moveTo(x, 3);
      path.lineTo(x + 5, 8);
      path.lineTo(x, 13);
    }
    path.closeSubpath();
    p.drawPath(path);
  };
  switch (b) {
  case DBNavigator::nbFirst:
    p.drawRect(QRectF(3, 3, 2, 10));
    triangulo(true, 7);
    break;
  case DBNavigator::nbPrior:
    triangulo(true, 5);
    break;
  case DBNavigator::nbNext:
    triangulo(false, 6);
    break;
  case DBNavigator::nbLast:
    triangulo(false, 4);
    p.drawRect(QRectF(11, 3, 2, 10));
    break;
  case DBNavigator::nbInsert:
    p.drawRect(QRectF(3, 7, 10, 2));
    p.drawRect(QRectF(7, 3, 2, 10));
    break;
  case DBNavigator::nbDelete:
    p.drawRect(QRectF(3, 7, 10, 2));
    break;
  case DBNavigator::nbEdit: {
    QPainterPath path;
    path.moveTo(3, 12);
    path.lineTo(8, 4);
    path.lineTo(13, 12);
    path.lineTo(11, 12);
    path.lineTo(8, 7);
    path.lineTo(5, 12);
    path.closeSubpath();
    p.drawPath(path);
    break;
  }
  case DBNavigator::nbPost:
    p.setPen(QPen(QColor(0, 120, 0), 2.2));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(7, 12), QPointF(13, 4)}));
    break;
  case DBNavigator::nbCancel:
    p.setPen(QPen(QColor(170, 0, 0), 2.2));
    p.drawLine(QPointF(4, 4), QPointF(12, 12));
    p.drawLine(QPointF(12, 4), QPointF(4, 12));
    break;
  case DBNavigator::nbRefresh:
    p.setPen(QPen(escuro, 2));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(3, 3, 10, 10), 30 * 16, 300 * 16);
    break;
  }
  return QIcon(pm);
}

} // namespace

DBNavigator::DBNavigator(QWidget *parent) : QWidget(parent) {
  auto *layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (int i = 0; i < QuantidadeDeBotoes; ++i) {
    auto *b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(kNomes[i]));
    b->setIcon(desenhaIcone(Botao(i)));
    b->setAutoRaise(false);
    b->setMinimumSize(28, 24);
    b->setFocusPolicy(Qt::NoFocus); // the grid keeps the focus, as with the original bar
    connect(b, &QToolButton::clicked, this, [this, i] { clica(Botao(i)); });
    layout->addWidget(b);
    botoes_[i] = b;
  }
  botoes_[nbRefresh]->hide();
  // Cancel drops what is typed: a value that cannot be kept never stops it.
  RegraDoEsc::sai(botoes_[nbCancel]);
  atualizaBotoes();
}

DBNavigator::DBNavigator(const QString &nome, QWidget *parent) : DBNavigator(parent) { setObjectName(nome); }

void DBNavigator::setDataSet(ClientDataSet *ds) {
  if (ds_)
    disconnect(ds_, nullptr, this, nullptr);
  ds_ = ds;
  if (ds_) {
    connect(ds_, &ClientDataSet::stateChanged, this, &DBNavigator::atualizaBotoes);
    connect(ds_, &ClientDataSet::dataSetChanged, this, &DBNavigator::atualizaBotoes);
    connect(ds_, &ClientDataSet::scrolled, this, &DBNavigator::atualizaBotoes);
  }
  atualizaBotoes();
}

void DBNavigator::setVisibleButtons(const QList<Botao> &botoes) {
  for (int i = 0; i < QuantidadeDeBotoes; ++i)
    botoes_[i]->setVisible(botoes.contains(Botao(i)));
}

void DBNavigator::setHints(const QStringList &hints) {
  int h = 0;
  for (QToolButton *b : botoes_)
    if (!b->isHidden())
      b->setToolTip(hints.value(h++));
}

void DBNavigator::atualizaBotoes() {
  const bool ativo = ds_ && ds_->Active();
  const DataSetState estado = ativo ? ds_->State() : DataSetState::Inactive;
  const bool editando = estado == DataSetState::Edit || estado == DataSetState::Insert;
  const bool modificavel = ativo && !ds_->ReadOnly;
  const int total = ativo ? ds_->RecordCount() : 0;
  const int atual = ativo ? ds_->RecNo() : 0;
  const bool vazio = total == 0;
  // While inserting the new record stands apart from the others: moving
  // posts it first, so every move stays available.
  const bool antes = ativo && !vazio && (estado == DataSetState::Insert || atual > 1);
  const bool depois = ativo && !vazio && (estado == DataSetState::Insert || atual < total);
  botoes_[nbFirst]->setEnabled(antes);
  botoes_[nbPrior]->setEnabled(antes);
  botoes_[nbNext]->setEnabled(depois);
  botoes_[nbLast]->setEnabled(depois);
  botoes_[nbInsert]->setEnabled(modificavel);
  botoes_[nbDelete]->setEnabled(modificavel && (!vazio || estado == DataSetState::Insert));
  botoes_[nbEdit]->setEnabled(modificavel && !vazio && !editando);
  botoes_[nbPost]->setEnabled(ativo && editando);
  botoes_[nbCancel]->setEnabled(ativo && editando);
  botoes_[nbRefresh]->setEnabled(ativo && !editando && ds_->RemoteServer() != nullptr);
}

void DBNavigator::click(Botao b) {
  if (botoes_[b]->isEnabled())
    clica(b);
}

void DBNavigator::clica(Botao b) {
  if (!ds_)
    return;
  const auto operacao = [this, b] { executa(b); };
  if (Executor) {
    Executor(operacao);
  } else {
    try {
      operacao();
    } catch (const EAbort &) {
    } catch (const EDatabaseError &e) {
      emit error(e.message());
    }
  }
  atualizaBotoes();
  emit clicked(b);
}

void DBNavigator::executa(Botao b) {
  if (!ds_)
    return;
  switch (b) {
  case nbFirst:
    ds_->First();
    break;
  case nbPrior:
    ds_->Prior();
    break;
  case nbNext:
    ds_->Next();
    break;
  case nbLast:
    ds_->Last();
    break;
  case nbInsert:
    ds_->Insert();
    break;
  case nbDelete:
    ds_->Delete();
    break;
  case nbEdit:
    ds_->Edit();
    break;
  case nbPost:
    ds_->Post();
    break;
  case nbCancel:
    ds_->Cancel();
    break;
  case nbRefresh:
    ds_->Refresh();
    break;
  }
}
