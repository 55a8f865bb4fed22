#pragma once
// The register of ECF manufacturers: the list, and one manufacturer's data
// added or changed through the registries' save.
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
class QTabWidget;
class QTableView;
class QTimer;
class QToolBar;
class QToolButton;
class StatusLine;
struct GravacaoDeRegistro;

class TfFabricante : public QDialog {
  Q_OBJECT
 public:
  explicit TfFabricante(QWidget *owner = nullptr);
  ~TfFabricante() override;

  // The list as this register reads it (the password column stays out).
  static QString SqlDaLista();
  // The prefix items; the column keeps an item's first two characters.
  static const QStringList &Prefixos();

  // --- components ----------------------------------------------------------
  QToolBar *ToolBar1;
  QToolButton *btFecharFormulario;
  QTabWidget *PageControl1;
  QWidget *TabGrade;
  QWidget *TabManutencao;
  QTableView *DBGrid1;
  QGroupBox *GroupBox1;
  QHash<QString, QLineEdit *> Edits; // by field name
  QComboBox *cbSituacao;
  QComboBox *cbPrefixo;
  BotoesDeManutencao Botoes;
  QPushButton *btNovo;
  QPushButton *btCancelar;
  QPushButton *btConfirmarDados;
  StatusLine *stMensagens;
  DataSetModel *dsFabricante;
  DataBinder *Binder;
  MenuDaGrade PopupGrade;

  // --- handlers ----------------------------------------------------------------
  void FormActivate();
  void btNovoClick();
  void btCancelarClick();
  void btConfirmarDadosClick();
  void AtualizaControles();
  // This register's checks, in the order of the fields.
  QStringList Verificacoes();
  // This register's parameters of the registries' save.
  GravacaoDeRegistro Parametros();

 protected:
  void showEvent(QShowEvent *e) override;
  void done(int r) override;

 private:
  ClientDataSet *ds() const;
  void ReleLista();
  void AjustaCampos();
  QTimer *estados_;
  QString cnpjLido_; // the key of the row being edited, as read
};
