#pragma once
// "Informação de exercícios por data de transmissão dos atestados": the first
// and the last year of a search of issued certificates. Made at start-up and
// kept for the run; the years are offered afresh at each showing.
#include <QDialog>

class QPushButton;
class StatusLine;
class TRadioGroup;

class TfRetornaExercicios : public QDialog {
  Q_OBJECT
 public:
  explicit TfRetornaExercicios(QWidget *owner = nullptr);

  TRadioGroup *RadioGroup1; // "Exercício inicial:"
  TRadioGroup *RadioGroup2; // "Exercício final:"
  QPushButton *btConfirmar;
  QPushButton *btCancelar;
  QPushButton *btAjuda;
  StatusLine *stMensagens;

  // Both groups hold the years from 2011 to the workstation's current year,
  // nothing chosen.
  void FormActivate();
  // The refusal of a closing with "Confirmar", empty when the years may go.
  QString VerificaExercicios() const;
  void btAjudaClick();
  void done(int r) override;

 protected:
  void showEvent(QShowEvent *e) override;
};

extern TfRetornaExercicios *fRetornaExercicios;
