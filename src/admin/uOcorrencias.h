#pragma once
// The staff's notes about a transmitted certificate: one note per
// certificate number, looked up by number or all at once, written, changed
// and deleted here.
#include <QDialog>
#include <QString>

class ClientDataSet;
class DataSetModel;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QToolBar;
class QToolButton;
class StatusLine;

class TfOcorrencias : public QDialog {
  Q_OBJECT
 public:
  explicit TfOcorrencias(QWidget *owner = nullptr);
  ~TfOcorrencias() override;

  // --- components ----------------------------------------------------------
  QTabWidget *PageControl1;
  QWidget *TabFicha;
  QWidget *TabGrade;
  QLineEdit *ID_ATESTADO;
  QPushButton *btLocalizar;
  QCheckBox *cbAbrangencia;
  QLineEdit *DT_EDICAO;
  QLineEdit *DS_USUARIO;
  QGroupBox *GroupBox1;
  QPlainTextEdit *MemoMensagem;
  QToolBar *ToolBar1;
  QToolButton *btNovo;
  QToolButton *btAlterar;
  QToolButton *btLimpar;
  QToolButton *btExcluir;
  QToolButton *btSalvar;
  QToolButton *btFechar;
  QTableView *DBGrid1;
  QPlainTextEdit *MemoMensagem2;
  StatusLine *stMensagens;
  ClientDataSet *cdsOcorrencias;
  DataSetModel *dsOcorrencias;

  // --- handlers ----------------------------------------------------------------
  void FormShow();
  void btLocalizarClick();
  void btNovoClick();
  void btAlterarClick();
  void btLimparClick();
  void btExcluirClick();
  void btSalvarClick();
  void cbAbrangenciaClick();
  // The current row of the grid into the boxes.
  void LinhaAtual();

  // The statements, as sent.
  static QString SqlPesquisa(const QString &condicao);
  static QString SqlInsere(const QString &numero, const QDateTime &data, const QString &usuario, const QString &texto);
  static QString SqlAltera(const QString &numero, const QDateTime &data, const QString &usuario, const QString &texto);
  static QString SqlExclui(const QString &numero);

 protected:
  void showEvent(QShowEvent *e) override;
  void changeEvent(QEvent *e) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  void done(int r) override;

 private:
  void Pesquisa(const QString &condicao);
  void Limpa(bool numeroTambem);
  void Editavel(bool sim);
  void Colore();
  QString condicao_;
};

extern TfOcorrencias *fOcorrencias;
