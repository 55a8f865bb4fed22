#pragma once
// The dialog that picks one value occurring in one column of a server table:
// the caller names the table and the columns that may serve as criteria; the
// user chooses a column, sees its distinct values, types the beginning of a
// value or clicks one, and confirms.
#include <QDialog>
#include <QStringList>

class ClientDataSet;
class DataSetModel;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class StatusLine;
class TRadioGroup;

class TfRetornaItemDeUmaTabela : public QDialog {
  Q_OBJECT
 public:
  explicit TfRetornaItemDeUmaTabela(QWidget *parent = nullptr);
  ~TfRetornaItemDeUmaTabela() override;

  // Blank values are refused with ERotinaErro.
  QString Tabela() const { return tabela_; }
  void setTabela(const QString &tabela);
  QString Campos() const { return campos_; }
  void setCampos(const QString &campos);

  // --- components ----------------------------------------------------------
  QWidget *Panel3;
  TRadioGroup *rgFieldLabel;
  QPushButton *btOK;
  QWidget *Panel1;
  QStringList rgFiedName; // the column behind each item of rgFieldLabel
  QTableView *DBGrid1;
  QGroupBox *GroupBox2;
  QLineEdit *Edit1;
  QGroupBox *GroupBox1;
  QLineEdit *mePesquisa;
  QPushButton *btConfirmar;
  QPushButton *btCancelar;
  StatusLine *stMensagens;
  ClientDataSet *cdsPesquisa;
  DataSetModel *dsPesquisa;

  // --- handlers ----------------------------------------------------------------
  void FormActivate();
  void btOKClick();
  void DBGrid1CellClick();
  void mePesquisaChange();
  // Panel1 shows only with values; Confirmar only with a value chosen.
  void AtualizaEstado();

  // Closing with OK while no value is chosen is refused.
  void done(int r) override;

 protected:
  void showEvent(QShowEvent *e) override;

 private:
  void recriaCriterios(const QStringList &itens);
  QString tabela_;
  QString campos_;
  QStringList colunasConhecidas_;
};

extern TfRetornaItemDeUmaTabela *fRetornaItemDeUmaTabela;

// Shows the dialog over `tabela` with the columns of `campos` as criteria and
// returns the chosen value, empty unless the user confirmed. The status line
// says what is being opened meanwhile. Blank names raise ERotinaErro.
QString RetornaItemDeUmaTabela(QLabel *linhaDeStatus, const QString &tabela, const QString &campos);
