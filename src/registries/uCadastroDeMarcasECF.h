#pragma once
// The ECF brands: each brand name tied to its manufacturer's IE and CNPJ.
#include "registries/uCadastroComum.h"

#include <QDialog>
#include <QHash>
#include <QString>

class ClientDataSet;
class DataBinder;
class DataSetModel;
class QLineEdit;
class QTabWidget;
class QTableView;
class QTimer;
class QToolBar;
class QToolButton;
class StatusLine;
struct GravacaoDeRegistro;

class TfCadastroDeMarcasECF : public QDialog {
  Q_OBJECT
 public:
  explicit TfCadastroDeMarcasECF(QWidget *owner = nullptr);
  ~TfCadastroDeMarcasECF() override;

  // The brands with their manufacturers (none for a CNPJ no manufacturer has).
  static QString SqlDaLista();

  // --- components ----------------------------------------------------------
  QToolBar *ToolBar1;
  QToolButton *btFecharFormulario;
  QTabWidget *PageControl1;
  QWidget *TabGrade;
  QWidget *TabManutencao;
  QTableView *DBGrid1;
  QHash<QString, QLineEdit *> Edits; // by field name
  BotoesDeManutencao Botoes;
  QPushButton *btNovo;
  QPushButton *btCancelar;
  QPushButton *btConfirmarDados;
  QPushButton *btFechar;
  StatusLine *stMensagens;
  ClientDataSet *cdsMarcasECF;
  DataSetModel *dsMarcasECF;
  DataBinder *Binder;

  // --- handlers ----------------------------------------------------------------
  void FormShow();
  void btNovoClick();
  void btCancelarClick();
  void btConfirmarDadosClick();
  void AtualizaControles();
  GravacaoDeRegistro Parametros();

 protected:
  void showEvent(QShowEvent *e) override;
  void done(int r) override;

 private:
  void AbreLista();
  QTimer *estados_;
  QString idLido_;     // the identifier of the brand being edited, as read
  QString idLembrado_; // the row to come back to after a save
};
