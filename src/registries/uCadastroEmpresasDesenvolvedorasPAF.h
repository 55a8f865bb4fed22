#pragma once
// The register of the companies that develop PAF-ECF programs: the list, and
// one company's data added or changed through the registries' save.
#include "core/uGridTools.h"
#include "registries/uCadastroComum.h"

#include <QDialog>
#include <QHash>
#include <QString>

class ClientDataSet;
class DataBinder;
class DataSetModel;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTimer;
class QToolBar;
class QToolButton;
class StatusLine;
struct GravacaoDeRegistro;

class TfCadastroEmpresasDesenvolvedorasPAF : public QDialog {
  Q_OBJECT
 public:
  explicit TfCadastroEmpresasDesenvolvedorasPAF(QWidget *owner = nullptr);
  ~TfCadastroEmpresasDesenvolvedorasPAF() override;

  // The list, with the columns of the data module's persistent fields.
  static QString SqlDaLista();

  // --- components ----------------------------------------------------------
  QToolBar *ToolBar1;
  QToolButton *btFecharFormulario;
  QTabWidget *PageControl1;
  QWidget *TabGrade;
  QWidget *TabManutencao;
  QTableView *DBGrid1;
  QLineEdit *edLocaliza;
  QGroupBox *GroupBox1;
  QHash<QString, QLineEdit *> Edits; // by field name
  QComboBox *cbSituacao;
  BotoesDeManutencao Botoes;
  QPushButton *btNovo;
  QPushButton *btCancelar;
  QPushButton *btConfirmarDados;
  StatusLine *stMensagens;
  DataSetModel *dsDesenvolvedores;
  DataBinder *Binder;
  MenuDaGrade PopupGrade;

  // --- handlers ----------------------------------------------------------------
  void FormShow();
  void FormActivate();
  void btNovoClick();
  void btCancelarClick();
  void btConfirmarDadosClick();
  void edLocalizaChange();
  void AtualizaControles();
  GravacaoDeRegistro Parametros();

 protected:
  void showEvent(QShowEvent *e) override;
  void done(int r) override;

 private:
  ClientDataSet *ds() const;
  void ReleLista();
  QTimer *estados_;
  QString cnpjLido_;       // the key of the row being edited, as read
  bool sorteando_ = false; // the data module is drawing the new row's TCR
};
