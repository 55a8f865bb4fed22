#pragma once
// The registration acts: every ECF model and UAP is used under one, which
// fixes its brand, model, features, serial-number format and end dates.
#include "registries/uCadastroComum.h"

#include <QDialog>
#include <QHash>
#include <QString>

class ClientDataSet;
class DataBinder;
class DataSetModel;
class QComboBox;
class QLineEdit;
class QTabWidget;
class QTableView;
class QTimer;
class QToolBar;
class QToolButton;
class StatusLine;
struct GravacaoDeRegistro;

class TfCadastroDeAtosHomologatorios : public QDialog {
  Q_OBJECT
 public:
  explicit TfCadastroDeAtosHomologatorios(QWidget *owner = nullptr);
  ~TfCadastroDeAtosHomologatorios() override;

  static QString SqlDaLista();
  // The kinds of equipment an act registers.
  static const QStringList &TiposDeAto();
  // The proposed code of a new act: NNNNN-N, empty when the greatest code
  // does not begin with five digits.
  static QString CodigoProposto();

  // --- components ----------------------------------------------------------
  QToolBar *ToolBar1;
  QToolButton *btFecharFormulario;
  QTabWidget *PageControl1;
  QWidget *TabGrade;
  QWidget *TabManutencao;
  QTableView *DBGrid1;
  QHash<QString, QLineEdit *> Edits; // by field name
  QComboBox *cbTipo;
  QComboBox *cbMarca;
  QComboBox *cbSituacao;
  QComboBox *cbMFD;
  QComboBox *cbProtecaoMFD;
  QComboBox *cbProtecaoSB;
  BotoesDeManutencao Botoes;
  QPushButton *btNovo;
  QPushButton *btCancelar;
  QPushButton *btConfirmarDados;
  QPushButton *btFechar;
  StatusLine *stMensagens;
  ClientDataSet *cdsAtosHomologatorios;
  DataSetModel *dsAtosHomologatorios;
  DataBinder *Binder;

  // --- handlers ----------------------------------------------------------------
  void FormActivate();
  void FormClose();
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
  void AbreLista();
  void PreencheListas();
  QString SqlDosValores(bool insercao);
  QTimer *estados_;
  QString codigoLido_;     // the code of the act being edited, as read
  QString codigoLembrado_; // the existing row to come back to
};

extern TfCadastroDeAtosHomologatorios *fCadastroDeAtosHomologatorios;
