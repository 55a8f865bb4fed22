#pragma once
// The record navigator bar of the list and edit forms: first, prior, next,
// last, insert, delete, edit, post, cancel and refresh, each a button that
// runs the same operation on its client dataset. The buttons follow the
// dataset: moving is enabled only where there is a record to go to, post and
// cancel only while a record is being edited.
//
// Dataset errors (a required field left empty, a refused value) are not
// thrown at the event loop: they are sent through error() for the form to
// report; a silent abort (a question answered No) ends the operation quietly.
#include "platform/dataset/ClientDataSet.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

class QToolButton;

class DBNavigator : public QWidget {
  Q_OBJECT
 public:
  enum Botao { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh };
  static constexpr int QuantidadeDeBotoes = 10;

  explicit DBNavigator(QWidget *parent = nullptr);
  DBNavigator(const QString &nome, QWidget *parent);

  void setDataSet(ClientDataSet *ds);
  ClientDataSet *dataSet() const { return ds_; }

  // The buttons shown, in the bar's fixed order (the rest are hidden); all
  // but refresh at first.
  void setVisibleButtons(const QList<Botao> &botoes);
  // Tool tips of the visible buttons, in order.
  void setHints(const QStringList &hints);
  // The button of an operation; its objectName is the operation's name ("nbInsert").
  QToolButton *button(Botao b) const { return botoes_[b]; }

  // Runs an operation as a click does (when the button is enabled).
  void click(Botao b);
  // The dataset operation of a button, errors and aborts left to the caller.
  void executa(Botao b);
  // How a click runs its operation, for forms that report errors their own
  // way. Empty: dataset errors go to error(), aborts end quietly.
  std::function<void(const std::function<void()> &operacao)> Executor;
  // Recomputes every button's enabled state from the dataset.
  void atualizaBotoes();

 signals:
  void error(const QString &message);
  // After an operation ran (also when it failed).
  void clicked(DBNavigator::Botao b);

 private:
  void clica(Botao b);
  QPointer<ClientDataSet> ds_;
  QToolButton *botoes_[QuantidadeDeBotoes];
};
