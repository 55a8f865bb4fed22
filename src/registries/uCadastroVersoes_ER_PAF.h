#pragma once
// The versions of the PAF-ECF requirement specification and whether each is
// released in the state: the shared list of the data module, kept loaded
// between uses of the window.
#include "core/uGridTools.h"
#include "registries/uCadastroComum.h"

#include <QDialog>
#include <QString>

class ClientDataSet;
class DataBinder;
class DataSetModel;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTimer;
class QToolBar;
class QToolButton;
class StatusLine;
struct GravacaoDeRegistro;

class TfCadastroVersoes_ER_PAF : public QDialog {
  Q_OBJECT
 public:
  explicit TfCadastroVersoes_ER_PAF(QWidget *owner = nullptr);
  ~TfCadastroVersoes_ER_PAF() override;

  // --- components ----------------------------------------------------------
  QToolBar *ToolBar1;
  QToolButton *btFecharFormulario;
  QTabWidget *PageControl1;
  QWidget *TabGrade;
  QWidget *TabManutencao;
  QTableView *DBGrid1;
  BotoesDeManutencao Botoes;
  QPushButton *btNovo;
  QPushButton *btCancelar;
  QPushButton *btConfirmarDados;
  QLineEdit *edVersao;    // CD_VERSAO_ER
  QLineEdit *edDescricao; // DS_VERSAO_ER
  QComboBox *cbLiberada;  // FL_LIBERADA: "Sim" / "Não"
  QPushButton *btExcluir;
  StatusLine *stMensagens;
  DataSetModel *dsVersoes;
  DataBinder *Binder;
  MenuDaGrade PopupGrade;

  // --- handlers ----------------------------------------------------------------
  void FormActivate();
  void btNovoClick();
  void btCancelarClick();
  void btConfirmarDadosClick();
  void btExcluirClick();
  void Exporta();
  void AtualizaControles();
  GravacaoDeRegistro Parametros();

 protected:
  void showEvent(QShowEvent *e) override;
  void done(int r) override;

 private:
  ClientDataSet *ds() const;
  void MostraLiberada();
  void EscolheLiberada(int indice);
  void ReleLista();
  QTimer *estados_;
  QString versaoLida_; // the key of the row being edited, as read
};
