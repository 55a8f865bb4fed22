#pragma once
// The register of the authority's staff users: their rows, the initial
// passwords handed to them, and the blocking of staff the personnel database
// records as dismissed for good.
#include "core/uGridTools.h"
#include "registries/uCadastroComum.h"

#include <QDialog>
#include <QString>

class ClientDataSet;
class DataBinder;
class DataSetModel;
class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;
class QTimer;
class QToolBar;
class QToolButton;
class StatusLine;
struct GravacaoDeRegistro;

class TfCadastroUsuariosQAL : public QDialog {
  Q_OBJECT
 public:
  explicit TfCadastroUsuariosQAL(QWidget *owner = nullptr);
  ~TfCadastroUsuariosQAL() override;

  // --- components ----------------------------------------------------------
  QToolBar *ToolBar1;
  QToolButton *btFecharFormulario;
  QTabWidget *PageControl1;
  QWidget *TabManutencao;
  QWidget *TabGrade;
  QWidget *TabBaixas;
  QGroupBox *GroupBox1;
  QLineEdit *edNIRT;
  QLineEdit *edNome;
  QComboBox *DBComboBoxPerfis;
  BotoesDeManutencao Botoes;
  QPushButton *btNovoRegistro;
  QPushButton *btCancelar;
  QPushButton *btConfirmarDados;
  QTableView *DBGrid1;
  QPushButton *btGerarSenhaInicial;
  QPushButton *btLerSenhaInicial;
  QPushButton *btFechar;
  QLineEdit *edPesquisa;
  QGroupBox *RadioGroup1;
  QButtonGroup *Situacoes;
  QRadioButton *rbGeradas;
  QRadioButton *rbIniciadas;
  QRadioButton *rbVencidas;
  QPushButton *btPesquisar;
  QLineEdit *mePesquisa;
  QPushButton *PanelBaixarUsuariosDesligados;
  QTableView *GradeUsuariosDesligados;
  StatusLine *stMensagens;
  ClientDataSet *cdsUsuariosDesligados;
  DataSetModel *dsUsuariosQAL;
  DataSetModel *dsUsuariosDesligados;
  DataBinder *Binder;
  MenuDaGrade PopupGrade;
  MenuDaGrade PopupDesligados;

  // --- handlers ----------------------------------------------------------------
  void FormShow();
  void FormClose();
  void btNovoRegistroClick();
  void btCancelarClick();
  void btConfirmarDadosClick();
  void btGerarSenhaInicialClick();
  void btLerSenhaInicialClick();
  void btPesquisarClick();
  void mePesquisaChange();
  void PanelBaixarUsuariosDesligadosClick();
  void Exporta();
  void AtualizaControles();
  // The status line's text for the tab shown.
  void TextoDaAba();
  // This register's parameters of the registries' save.
  GravacaoDeRegistro Parametros();

  // The list statement: every column but the enciphered password.
  static QString SqlDaLista(const QString &condicao = QString());

 protected:
  void showEvent(QShowEvent *e) override;
  void done(int r) override;

 private:
  ClientDataSet *ds() const;
  void AbreLista(const QString &sql);
  void LimpaSituacao();
  QTimer *estados_;
  QString nirtLido_;
};

extern TfCadastroUsuariosQAL *fCadastroUsuariosQAL;
