#pragma once
// The register of accredited intervention companies: the list, and one
// company's data added or changed through the registries' save.
#include "core/uGridTools.h"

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

class TfCadastroEmpresasInterventoras : public QDialog {
  Q_OBJECT
 public:
  explicit TfCadastroEmpresasInterventoras(QWidget *owner = nullptr);
  ~TfCadastroEmpresasInterventoras() override;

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
  QPushButton *btNovo;
  QPushButton *btCancelar;
  QPushButton *btConfirmarDados;
  QPushButton *btTabelasDependentes;
  StatusLine *stMensagens;
  DataSetModel *dsInterventoras;
  DataBinder *Binder;
  MenuDaGrade PopupGrade;

  // --- handlers ----------------------------------------------------------------
  void FormShow();
  void FormClose();
  void btNovoClick();
  void btCancelarClick();
  void btConfirmarDadosClick();
  void btTabelasDependentesClick();
  void edLocalizaChange();
  void Exporta();
  // Read-only states and enabled buttons from the dataset's state.
  void AtualizaControles();
  // This register's parameters of the registries' save.
  GravacaoDeRegistro Parametros();

 protected:
  void showEvent(QShowEvent *e) override;
  void done(int r) override;

 private:
  ClientDataSet *ds() const;
  QTimer *estados_;
  QString ieLido_, tcrLido_; // the key of the row being edited, as read
};

extern TfCadastroEmpresasInterventoras *fCadastroEmpresasInterventoras;
