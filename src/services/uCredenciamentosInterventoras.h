#pragma once
// An ECF manufacturer credentials active intervention companies for its brand
// and ends such credentials. D.2 of the main window; the manufacturer is the
// logged CNPJ, its brand chosen once when the window activates.
#include <QDialog>

class ClientDataSet;
class DataSetModel;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTableView;
class QTextEdit;
class StatusLine;

class TfCredenciamentosInterventoras : public QDialog {
  Q_OBJECT
 public:
  explicit TfCredenciamentosInterventoras(QWidget *owner = nullptr);
  ~TfCredenciamentosInterventoras() override;

  // The company's credential for the manufacturer's brand.
  static QString SqlDoCredenciamento(const QString &cnpj, int idMarca, const QString &tcr);
  // The active companies credentialed for the brand, by name.
  static QString SqlDasCredenciadas(int idMarca);
  // The brand of the manufacturer's brand rows (ID_MARCA_ECF, DS_MARCA_ECF)
  // named as the login named it, else the lowest number; 0 without rows.
  static int EscolheMarca(const QList<QPair<int, QString>> &marcas, const QString &marcaFabricante);

  StatusLine *stFabricante; // the manufacturer, its brand and prefix
  QTabWidget *PageControl1;
  QListWidget *lbInterventoras;
  QTextEdit *mmSituacao;
  QWidget *pnBotoes;
  QPushButton *btCredenciar;
  QPushButton *btDescredenciar;
  QPushButton *btFechar;
  QTableView *DBGrid1;
  StatusLine *stMensagens;
  ClientDataSet *cdsCredenciamento;
  ClientDataSet *cdsCredenciadas;
  DataSetModel *dsCredenciadas;

  void FormActivate();
  void lbInterventorasClick();
  void btCredenciarClick();
  void btDescredenciarClick();
  void TabStatusShow();

 protected:
  void showEvent(QShowEvent *e) override;
  bool eventFilter(QObject *o, QEvent *e) override;

 private:
  void Dica();
  void ConsultaCredenciamento();
  // DT_INICIO or DT_FIM of the selected company's credential set to the server's time.
  void AlteraCredenciamento(bool credencia);
  int idMarca_ = 0;  // the brand chosen at activation; 0: none found
  QString nomeMarca_; // and its name, which the questions and the status page name
  QString tcr_;      // the selected company's TCR
  QString item_;     // and its item text
};

extern TfCredenciamentosInterventoras *fCredenciamentosInterventoras;
