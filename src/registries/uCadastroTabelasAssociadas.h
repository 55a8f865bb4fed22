#pragma once
// The two tables that hang on one intervention company, its technicians and
// its brand credentials, shown and edited in one grid for the company current
// in the intervention company register.
#include "core/uGridTools.h"

#include <QDateTime>
#include <QDialog>
#include <QString>

class ClientDataSet;
class DataSetModel;
class Field;
class QLabel;
class QTableView;
class QTimer;
class QToolBar;
class QToolButton;
class StatusLine;
class TRadioGroup;
struct GravacaoDeRegistro;

class TfCadastroTabelasAssociadas : public QDialog {
  Q_OBJECT
 public:
  explicit TfCadastroTabelasAssociadas(QWidget *owner = nullptr);
  ~TfCadastroTabelasAssociadas() override;

  // --- components ----------------------------------------------------------
  QLabel *stInterventora; // "Empresa interventora: " + name
  QToolBar *ToolBar1;
  QToolButton *btNovo;
  QToolButton *btCancelar;
  QToolButton *btConfirmar;
  QToolButton *btFechar;
  TRadioGroup *rgTabelas;
  QTableView *DBGrid1;
  StatusLine *stMensagens;
  ClientDataSet *cdsTecnicos;
  ClientDataSet *cdsMarcasCredenciadas;
  ClientDataSet *cdsConsulta; // the duplicate test
  ClientDataSet *cdsComando;  // the statements
  DataSetModel *dsTabela;     // the grid's source: the chosen table
  MenuDaGrade PopupGrade;

  // --- handlers --------------------------------------------------------------
  void FormShow();
  void FormClose();
  void rgTabelasClick();
  void btNovoClick();
  void btCancelarClick();
  void btConfirmarClick();
  void AnularCampoDataClick();
  // Enabled buttons and writable keys from the shown dataset's state.
  void AtualizaControles();

  // The statements, public for the table of cases.
  static QString SqlDosTecnicos(const QString &tcr);
  static QString SqlDasMarcas(const QString &tcr);
  // The duplicate test of a new technician.
  static QString SqlDoTecnico(const QString &cpf, const QString &tcr);
  // A date on or before 01/01/1900 is written as null; other values by type.
  static QString SqlValorDoCampo(const Field &campo);

  // The shown dataset; nullptr before a table is chosen.
  ClientDataSet *Tabela() const;
  QString ItemEscolhido() const; // "Técnicos" or "Marcas Credenciadas"

 protected:
  void showEvent(QShowEvent *e) override;
  void done(int r) override;

 private:
  GravacaoDeRegistro Parametros();
  QStringList Problemas();
  QString SqlDaInsercao();
  QString SqlDaAtualizacao();
  bool TecnicoNaoCadastrado();
  void Rele();
  void DefineCampos(ClientDataSet *ds);
  // The grid's open editor closed, its text written to the row or dropped.

  QTimer *estados_;
  QString tcr_, nome_;        // the company, read from the register on show
  QString cpfLido_, tcrLido_; // the technician's key as read when an edit began
  qint64 marcaLida_ = 0;      // the credential's number as read
  QString avisoPendente_;     // the success text, shown once the table was read again
};

extern TfCadastroTabelasAssociadas *fCadastroTabelasAssociadas;
