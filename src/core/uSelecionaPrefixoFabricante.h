#pragma once
// Picks an ECF manufacturer (its serial prefix) from the manufacturers' register.
#include <QDialog>

class ClientDataSet;
class DataSetModel;
class QPushButton;
class QTableView;
class StatusLine;

class TfSelecionaPrefixoFabricante : public QDialog {
  Q_OBJECT
 public:
  explicit TfSelecionaPrefixoFabricante(QWidget *parent = nullptr);
  ~TfSelecionaPrefixoFabricante() override;

  QTableView *DBGrid1;
  ClientDataSet *cdsSelecionaPrefixo;
  DataSetModel *dsSelecionaPrefixo;
  QPushButton *btConfirmar;
  QPushButton *btCancelar;
  StatusLine *stMensagens;

  void FormShow();

 protected:
  void showEvent(QShowEvent *e) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
};

extern TfSelecionaPrefixoFabricante *fSelecionaPrefixoFabricante;
