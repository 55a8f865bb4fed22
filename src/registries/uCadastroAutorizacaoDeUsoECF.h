#pragma once
// The staff's register of ECF use authorizations, one taxpayer at a time:
// search by state registration, the taxpayer's authorizations in a grid, and
// one authorization added or changed with its accessory (PAF-ECF program or
// UAP) recorded in the accessory history.
#include "core/uGridTools.h"

#include <QDateTime>
#include <QDialog>
#include <QHash>
#include <QString>

class ClientDataSet;
class DataBinder;
class DataSetModel;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTimer;
class QToolBar;
class QToolButton;
class QWidget;
class StatusLine;
class TRadioGroup;

class TfCadastroAutorizacaoDeUsoECF : public QDialog {
  Q_OBJECT
 public:
  explicit TfCadastroAutorizacaoDeUsoECF(QWidget *owner = nullptr);
  ~TfCadastroAutorizacaoDeUsoECF() override;

  // --- components ----------------------------------------------------------
  QToolBar *pnComandos; // the command panel
  QToolButton *btFecharFormulario;
  QLineEdit *edIE;
  QPushButton *btPesquisar;
  QTabWidget *PageControl1;
  QWidget *TabGrade;
  QWidget *TabManutencao;
  QTableView *DBGrid1;
  MenuDaGrade PopupGrade;
  QToolBar *tbRegistro;
  QToolButton *btNovo;
  QToolButton *btCancelar;
  QToolButton *btConfirmar;
  QLabel *lbNomeUsuario;
  QLabel *lbEnderecoUsuario;
  QLineEdit *edAno;
  QLineEdit *edProcessamento;
  QLineEdit *edDataHoraProcessamento;
  QLineEdit *edCNPJ;
  TRadioGroup *rgTipoAcessorio;
  QComboBox *cbAtoRegistro;
  QLineEdit *edSerie;
  QHash<QString, QLineEdit *> DadosDoAto; // the chosen act's columns, read-only
  QGroupBox *pnAcessorio;
  QComboBox *cbMD5PAF;
  QComboBox *cbAtoUAP;
  QLineEdit *edNrFabricacaoUAP;
  QLineEdit *edDataCancelamento;
  QPushButton *btMotivo;
  QLineEdit *edDataAutorizacao;
  QLineEdit *edDataCessacao;
  QComboBox *cbInterventora;
  QLineEdit *edNrAtestado;
  QLineEdit *edMD5Arquivo;
  QLineEdit *edLogin;
  QComboBox *cbRecadastramento;
  StatusLine *stMensagens;

  ClientDataSet *cdsCadastroAutorizacaoDeUso;
  ClientDataSet *cdsUsuarioECF;
  ClientDataSet *cdsAtosDeRegistroPAF;
  ClientDataSet *cdsAtosDeRegistroUAP;
  ClientDataSet *cdsTabelaPAF;
  DataSetModel *dsCadastroAutorizacaoDeUso;
  DataBinder *Binder;

  // --- handlers ----------------------------------------------------------------
  // The lists loaded in seven phases; false when one failed (the window then closes).
  bool FormActivate();
  void btPesquisarClick();
  void btNovoClick();
  void btCancelarClick();
  void btConfirmarClick();
  void btMotivoClick();
  void cbAtoRegistroClick();
  // An accessory item chosen (0 "PAF", 1 "UAP", 2 "Nenhum"), by a click or by the act rule.
  void rgTipoAcessorioClick(int item);
  void AtualizaControles();

 protected:
  void showEvent(QShowEvent *e) override;
  void done(int r) override;
  bool eventFilter(QObject *o, QEvent *e) override;

 private:
  bool Editando() const;
  void Edita();
  QString IE() const;
  QString TipoDoAto() const;
  void PosicionaAto();
  void MostraAcessorioDoRegistro();
  void HabilitaCamposDoAcessorio(int item);
  void LimpaCampos(std::initializer_list<const char *> campos);
  void Grava();
  void GravaHistorico(int ano, int numero, QString &resultado);
  QTimer *estados_;
  bool pesquisaFeita_ = false;
  Qt::FocusReason razaoDoFocoNaIE_ = Qt::OtherFocusReason;
  QMetaObject::Connection focoNaIE_;
};

extern TfCadastroAutorizacaoDeUsoECF *fCadastroAutorizacaoDeUsoECF;
