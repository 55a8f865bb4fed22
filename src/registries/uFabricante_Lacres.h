#pragma once
// The register of seal manufacturers: the list, and one manufacturer's data
// added or changed, its situation dated by the moment of the save.
#include "registries/uCadastroComum.h"

#include <QDateTime>
#include <QDialog>
#include <QHash>
#include <QString>

class ClientDataSet;
class DataBinder;
class DataSetModel;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QTabWidget;
class QTableView;
class QTimer;
class QToolBar;
class QToolButton;
class StatusLine;
struct GravacaoDeRegistro;

class TfFabricante_Lacres : public QDialog {
  Q_OBJECT
 public:
  explicit TfFabricante_Lacres(QWidget *owner = nullptr);
  ~TfFabricante_Lacres() override;

  // The register's own list (the console's C2 leaves the dataset with a
  // joined statement; the password column stays out).
  static QString SqlDaLista();
  // Whether the logged user may change the register.
  static bool PodeAlterar();

  // --- components ----------------------------------------------------------
  QToolBar *ToolBar1;
  QToolButton *btFecharFormulario;
  QTabWidget *PageControl1;
  QWidget *TabGrade;
  QWidget *TabManutencao;
  QTableView *DBGrid1;
  QWidget *ToolBar2; // the maintenance toolbar
  QGroupBox *GroupBox1;
  QHash<QString, QLineEdit *> Edits; // by field name
  QComboBox *cbSituacao;
  BotoesDeManutencao Botoes;
  QPushButton *btNovo;
  QPushButton *btCancelar;
  QPushButton *btConfirmarDados;
  StatusLine *stMensagens;
  DataSetModel *dsFabricantes;
  DataBinder *Binder;

  // --- handlers ----------------------------------------------------------------
  void FormActivate();
  void btNovoClick();
  void btCancelarClick();
  void btConfirmarDadosClick();
  void AtualizaControles();
  QStringList Verificacoes();
  GravacaoDeRegistro Parametros();

 protected:
  void showEvent(QShowEvent *e) override;
  void done(int r) override;

 private:
  ClientDataSet *ds() const;
  void ReleLista();
  QString Momento();
  QTimer *estados_;
  QString cnpjLido_;     // the key of the row being edited, as read
  QString cnpjLembrado_; // the row to come back to after the save
  int linhaLembrada_ = 0;
  QDateTime momento_; // the save's moment
};
