#pragma once
// An intervention company's roster of technicians: it includes a technician,
// ends a technician's link with it and starts one. A.2 of the main window;
// every read and write is the logged company's.
#include <QDialog>

class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextEdit;
class StatusLine;

class TfInclusaoDeTecnicos : public QDialog {
  Q_OBJECT
 public:
  explicit TfInclusaoDeTecnicos(QWidget *owner = nullptr);
  ~TfInclusaoDeTecnicos() override;

  // The company's technicians; with `cpf`, that one alone.
  static QString SqlDosTecnicos(const QString &tcr, const QString &cpf = QString());
  // The first refusal of an inclusion's typed values (checks 2 to 9), empty when they pass.
  static QString ProblemaDaInclusao(const QString &cpf, const QString &nome, const QString &identidade);

  QListWidget *lbTecnicos;
  QGroupBox *gbSituacao;
  QTextEdit *mmSituacao;
  QPushButton *btCredenciar;
  QPushButton *btDescredenciar;
  QPushButton *btIncluirTecnico;
  QPushButton *btFechar;
  QWidget *pnBotoes; // the four buttons above
  QGroupBox *gbInclusao;
  QLineEdit *edCPF;
  QLineEdit *edNome;
  QLineEdit *edIdentidade;
  QPushButton *btConfirmar;
  QPushButton *btCancelar;
  StatusLine *stMensagens;

  void FormActivate(bool avisa);
  void lbTecnicosClick();
  void btIncluirTecnicoClick();
  void btConfirmarClick();
  void btCancelarClick();
  void btDescredenciarClick();
  void btCredenciarClick();

 protected:
  void showEvent(QShowEvent *e) override;
  void changeEvent(QEvent *e) override;

 private:
  void Dica();
  // The company's technicians into the list, none selected.
  void LeLista();
  // The button panel back after an inclusion ends: each button as the selection left it.
  void LiberaBotoes();
  void ConsultaTecnico();
  void AtualizaConfirmar();
  // "DT_FIM" or "DT_INICIO" set to the server's time for the selected technician.
  void AlteraVinculo(bool credencia);
  QString cpf_;   // the selected technician's CPF
  QString item_;  // and its item text
};

extern TfInclusaoDeTecnicos *fInclusaoDeTecnicos;
