#pragma once
// The authority's registry of PAF-ECF programs: every program of every
// developer, the data only the authority holds, the situation and blocking.
// Console item F.1; saving is the KOVAN department's.
#include "registries/uCadastroComum.h"
#include "services/uTabelaPAF.h"

#include <QDialog>
#include <QHash>
#include <QString>

class ClientDataSet;
class DataBinder;
class DataSetModel;
class QComboBox;
class QPlainTextEdit;
class QTabWidget;
class QTableView;
class QTimer;
class QToolButton;
class StatusLine;
struct GravacaoDeRegistro;

class TfCadastro_PAF_perfil_QAL : public QDialog {
  Q_OBJECT
 public:
  explicit TfCadastro_PAF_perfil_QAL(QWidget *owner = nullptr);
  ~TfCadastro_PAF_perfil_QAL() override;

  static QString SqlDaLista();

  // --- components ----------------------------------------------------------
  QToolButton *btFecharFormulario;
  QTabWidget *PageControl1;
  QWidget *TabManutencao;
  QWidget *TabConsulta;
  QPushButton *btGerarMD5;
  QHash<QString, QLineEdit *> Edits; // by field name, CD_MD5 among them
  QComboBox *cbTCR;
  QComboBox *cbEmpresa;
  QComboBox *cbTipoDesenvolvimento;
  QComboBox *cbVersaoER;
  QComboBox *cbSituacao;
  QPlainTextEdit *mmObservacao;
  BotoesDeManutencao Botoes;
  QPushButton *btNovo;
  QPushButton *btCancelar;
  QPushButton *btConfirmarDados;
  QTableView *DBGrid1;
  MenuDaListaPAF PopupGrade;
  StatusLine *stMensagens;
  ClientDataSet *cdsTabelaPAF;
  DataSetModel *dsTabelaPAF;
  DataBinder *Binder;

  // --- handlers ----------------------------------------------------------------
  void FormActivate();
  void btNovoClick();
  void btCancelarClick();
  void btConfirmarDadosClick();
  void btGerarMD5Click();
  void TipoDesenvolvimentoChange();
  void BloqueioClick();
  void AtualizaControles();
  GravacaoDeRegistro Parametros();

 protected:
  void showEvent(QShowEvent *e) override;
  void done(int r) override;
  bool eventFilter(QObject *o, QEvent *e) override;

 private:
  void AbreLista();
  void PaginaMudou();
  QStringList Verificacoes();
  QTimer *estados_;
  QString md5Lido_;     // the key of the row being edited, as read
  bool reescrito_ = false; // the tab change rewrote the row
};

extern TfCadastro_PAF_perfil_QAL *fCadastro_PAF_perfil_QAL;
