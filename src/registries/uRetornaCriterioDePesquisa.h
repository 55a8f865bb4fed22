#pragma once
// "Critério de Pesquisa": which column a use-authorization search goes by.
// Made once and kept for the run, so the last choice is offered again.
#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QPushButton;

class TfRetornaCriterioDePesquisa : public QDialog {
  Q_OBJECT
 public:
  explicit TfRetornaCriterioDePesquisa(QWidget *owner = nullptr);

  // 0 "Inscrição do Usuário ECF", 1 "CNPJ do Usuário ECF", 2 "Nr. de
  // Fabricação do ECF", 3 "Núcleo de CNPJ"; -1 while none is chosen.
  int ItemIndex() const;

  QGroupBox *rgCriterios;
  QButtonGroup *Criterios;
  QPushButton *btOK;
  QPushButton *btCancelar;

  void accept() override;
};

extern TfRetornaCriterioDePesquisa *fRetornaCriterioDePesquisa;
