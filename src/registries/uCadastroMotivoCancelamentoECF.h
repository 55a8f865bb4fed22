#pragma once
// The reason one use authorization was cancelled for, chosen from the list of
// reasons the staff keep on the window's second page. Made once and kept for
// the run; the caller sets the authorization's key before showing it.
#include <QDialog>
#include <QString>

class ClientDataSet;
class DataBinder;
class DataSetModel;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTimer;
class QToolButton;
class StatusLine;
struct GravacaoDeRegistro;

class TfCadastroMotivoCancelamentoECF : public QDialog {
  Q_OBJECT
 public:
  explicit TfCadastroMotivoCancelamentoECF(QWidget *owner = nullptr);
  ~TfCadastroMotivoCancelamentoECF() override;

  // The authorization whose reason is kept (its TBECF key, read from the server).
  int AnoAutorizacao = 0;
  int NumProcessamento = 0;

  // --- components ----------------------------------------------------------
  QToolButton *btFecharFormulario;
  QTabWidget *PageControl1;
  QWidget *TabMotivo;
  QWidget *TabTabela;
  QPushButton *btCancelar;
  QPushButton *btConfirmar;
  QLineEdit *edAno;
  QLineEdit *edProcessamento;
  QComboBox *cbMotivo;
  QPlainTextEdit *edJustificativa;
  StatusLine *stMensagens;
  QPushButton *btNovoMotivo;
  QPushButton *btCancelarMotivo;
  QPushButton *btConfirmarMotivo;
  QTableView *DBGrid1;
  ClientDataSet *cdsMotivosCancelamento;
  ClientDataSet *cdsTabMotivos;
  DataSetModel *dsTabMotivos;
  DataBinder *Binder;

  // --- handlers ----------------------------------------------------------------
  void FormShow();
  void btConfirmarClick();
  void btConfirmarMotivoClick();
  void AtualizaControles();
  GravacaoDeRegistro ParametrosDoMotivo();
  GravacaoDeRegistro ParametrosDaTabela();

 protected:
  void showEvent(QShowEvent *e) override;
  void done(int r) override;

 private:
  QString SqlDoMotivo() const;
  void ReleMotivo();
  QTimer *estados_;
  QVariant codigoLido_; // the list row being edited, as read
};

extern TfCadastroMotivoCancelamentoECF *fCadastroMotivoCancelamentoECF;
