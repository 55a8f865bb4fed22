#pragma once
// The seal manufacturer's answer to the seal orders addressed to its brand:
// the pending orders, each marked made or cancelled from the grid's menu.
#include "services/uPecasDosFormularios.h"

#include <QDialog>
#include <QString>

class ClientDataSet;
class DataSetModel;
class QAction;
class QMenu;
class QPushButton;
class QTableView;
class StatusLine;

class TfFabricante_Lacres_ConfirmacaoPedido : public QDialog {
  Q_OBJECT
 public:
  explicit TfFabricante_Lacres_ConfirmacaoPedido(QWidget *owner = nullptr);
  ~TfFabricante_Lacres_ConfirmacaoPedido() override;

  // The pending orders of the maker with this CNPJ (the brands compared on
  // their first 15 characters).
  static QString SqlDosPedidos(const QString &cnpj);

  QPushButton *btFechar;
  QTableView *DBGrid1;
  QMenu *PopupMenu1;
  QAction *opFabricado;
  QAction *opCancelado;
  StatusLine *stMensagens;
  ClientDataSet *cdsPedidos;
  DataSetModel *dsPedidos;

  // The pending orders read again (every activation of the window).
  void FormActivate();
  // Marks the current order with the situation ("FABRICADO" or "CANCELADO").
  void DefineSituacao(const QString &situacao);

 protected:
  void showEvent(QShowEvent *e) override;
  void changeEvent(QEvent *e) override;

 private:
  ReleituraNaAtivacao releitura_;
  bool haviaPedidos_ = false;      // the previous reading listed orders
};
