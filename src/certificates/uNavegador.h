#pragma once
// The record navigator of a data form: first, prior, next, last, insert,
// delete, edit, post and cancel over one client dataset, each button enabled
// as the dataset's state allows. The form runs the operation (it decides how
// errors are shown); the navigator only says which button was pressed.
#include <QPointer>
#include <QWidget>
#include <array>

#include "platform/dataset/ClientDataSet.h"
class QToolButton;

class TDBNavigator : public QWidget {
  Q_OBJECT
 public:
  enum Botao { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel };
  static constexpr int QtdeBotoes = 9;

  TDBNavigator(const QString &nome, QWidget *parent = nullptr);
  void setDataSet(ClientDataSet *ds);
  ClientDataSet *dataSet() const { return ds_; }
  QToolButton *botao(Botao b) const { return botoes_[b]; }
  void setHints(const QStringList &hints);
  // Runs the button's dataset operation.
  void executa(Botao b);
  void atualiza();

 signals:
  void clicado(int botao);

 private:
  QPointer<ClientDataSet> ds_;
  std::array<QToolButton *, QtdeBotoes> botoes_{};
};
