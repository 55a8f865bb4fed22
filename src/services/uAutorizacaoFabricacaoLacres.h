#pragma once
// An intervention company's orders of external seals (TBLAC_EXT_INTERVENTORA):
// the list of its orders with the authorization document of the pending one,
// a new order for a consecutive range of its seal numbers (at most one
// pending order at a time) and the active seal manufacturers.
#include "core/uGridTools.h"
#include "services/uPecasDosFormularios.h"

#include <QDialog>
#include <QString>
#include <QVariant>

class ClientDataSet;
class DataSetModel;
class DBNavigator;
class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class StatusLine;

class TfAutorizacaoFabricacaoLacres : public QDialog {
  Q_OBJECT
 public:
  explicit TfAutorizacaoFabricacaoLacres(QWidget *owner = nullptr);
  ~TfAutorizacaoFabricacaoLacres() override;

  // --- rules, as functions of values ------------------------------------------
  // The first problem of a new order ("" when none): the brand chosen, the
  // quantity typed (1 to 4 digits, 100 to 5000).
  static QString ProblemaDoPedido(bool temMarca, const QString &quantidade);
  // The message of a pending order, from its last change and its maker.
  static QString MensagemDePendencia(const QVariant &alteracao, const QString &fabricante);
  // Why an order gives no document ("" when it does), from its situation
  // and its last change.
  static QString RecusaDoDocumento(const QString &situacao, const QVariant &alteracao);
  // The company's orders with their maker's name.
  static QString SqlDaLista(const QString &tcr);

  // --- components ------------------------------------------------------------
  QPushButton *btFechar;
  QTabWidget *PageControl1;
  QWidget *TabGerarFormulario;
  QWidget *TabNovoPedido;
  QWidget *TabFabricantes;
  QTableView *DBGrid1;
  DBNavigator *DBNavigator1;
  MenuDaGrade PopupGrade;
  QAction *opGerarAutorizacaoFabLacre;
  QGroupBox *GroupBox1;
  QComboBox *cbMarcaLacre;
  QLineEdit *edQuantidade;
  QLineEdit *edLacreInicial;
  QLineEdit *edLacreFinal;
  QPushButton *btConfirmar;
  QPushButton *btCancelar;
  QLabel *lbDica;
  QTableView *DBGrid2;
  StatusLine *stMensagens;
  ClientDataSet *cdsAutorizacaoFabLacres;
  ClientDataSet *cdsFabricantesLacre;
  DataSetModel *dsAutorizacaoFabLacres;
  DataSetModel *dsFabricantesLacre;

  // --- handlers ------------------------------------------------------------------
  void FormShow();
  // The company's orders read again (every activation of the window).
  void FormActivate();
  // While "&Novo Pedido" is the page shown: true when the company has a
  // pending order (the user was told and is back on the list).
  bool VerificaPendencia();
  void btConfirmarClick();
  void opGerarAutorizacaoFabLacreClick();

 protected:
  void showEvent(QShowEvent *e) override;
  void changeEvent(QEvent *e) override;
  void done(int r) override;

 private:
  void LeLista();
  bool IncluiPedido(const QString &marca, qint64 quantidade);
  ReleituraNaAtivacao releitura_;
};

extern TfAutorizacaoFabricacaoLacres *fAutorizacaoFabricacaoLacres;
