#pragma once
// The ECF serial number typed again (checked against the certificate being
// edited) or, as a free query, typed once.
#include <QDialog>

class QPushButton;
class StatusLine;
class TLabeledEdit;

class TfFormularioSerieECF : public QDialog {
  Q_OBJECT
 public:
  explicit TfFormularioSerieECF(QWidget *parent = nullptr);
  ~TfFormularioSerieECF() override;

  TLabeledEdit *labNrSerieEquipamento;
  QPushButton *btOK;
  QPushButton *btCancelar;
  StatusLine *stMensagens;

  void FormShow();
  void labNrSerieEquipamentoClick();
  // The refusal of a closing with OK, empty when the number may go.
  QString VerificaSerie() const;
  void done(int r) override;

 protected:
  void showEvent(QShowEvent *e) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
};

// The serial of the certificate form's DbComboNumFab; empty while that form
// is not there.
QString SerieDaTelaDeManutencao();

extern TfFormularioSerieECF *fFormularioSerieECF;
