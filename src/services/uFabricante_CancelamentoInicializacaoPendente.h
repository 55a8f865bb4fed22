#pragma once
// An ECF manufacturer cancels the initialization of an ECF of its prefix
// whose password was generated but whose use was never authorized, after a
// sworn declaration chosen by the reason. D.3 of the main window.
#include <QDialog>

class ClientDataSet;
class DataSetModel;
class QPushButton;
class QTableView;
class StatusLine;
class TRadioGroup;

class TfFabricante_CancelamentoInicializacaoPendente : public QDialog {
  Q_OBJECT
 public:
  explicit TfFabricante_CancelamentoInicializacaoPendente(QWidget *owner = nullptr);
  ~TfFabricante_CancelamentoInicializacaoPendente() override;

  // The pending ECFs of a prefix: transmitted, not authorized, and with no
  // use authorization for the same user.
  static QString SqlDosPendentes(const QString &prefixo);
  // The declaration of each reason (1 to 3).
  static QString DeclaracaoDoMotivo(int motivo);

  QTableView *DBGrid1;
  TRadioGroup *rgMotivo;
  QPushButton *btConfirmar;
  QPushButton *btFechar;
  StatusLine *stMensagens;
  DataSetModel *dsPendentes;

  void FormActivate();
  void DBGrid1CellClick();
  void btConfirmarClick();

 protected:
  void showEvent(QShowEvent *e) override;
  void done(int r) override;

 private:
  bool LePendentes();
  void Dica();
  QString serie_;
  QString cnpj_;
};

extern TfFabricante_CancelamentoInicializacaoPendente *fFabricante_CancelamentoInicializacaoPendente;
