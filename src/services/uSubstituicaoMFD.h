#pragma once
// An intervention company's requests to replace the detail memory (MFD) of a
// taxpayer's ECF (TBVOK_SUBST_MFD): the taxpayer by its state registration,
// its ECFs with their open and completed requests, a new request with the
// TDM file of the memory's data, and the authorization of an open request.
// Made at start-up and kept for the whole run; staff see it from the console.
#include "core/uGridTools.h"
#include "services/uPecasDosFormularios.h"

#include <QDialog>
#include <QString>

class ClientDataSet;
class DataSetModel;
class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QTableView;
class StatusLine;

class TfSubstituicaoMFD : public QDialog {
  Q_OBJECT
 public:
  explicit TfSubstituicaoMFD(QWidget *owner = nullptr);
  ~TfSubstituicaoMFD() override;

  // --- rules, as functions of values ------------------------------------------
  // The taxpayer's ECFs with the counts of their open and completed
  // requests; companies and technicians see only the active ECFs of brands
  // credentialed to their company.
  static QString SqlDosECF(const QString &ie, int perfil, const QString &tcr);
  // The question before another replacement ("" for none done yet).
  static QString PerguntaDeTrocas(int realizadas);
  // Why an ECF's memory kind allows no request ("" for "REMOVÍVEL LACRADA").
  static QString RecusaDoTipoDeMFD(const QString &tipo);
  // A taxpayer's text as stored: cut to `tamanho`, `vazio` when blank.
  static QString TextoDoContribuinte(const QString &valor, int tamanho, const QString &vazio);

  // --- components ------------------------------------------------------------
  QPushButton *btFechar;
  QLineEdit *meIE;
  QPushButton *btConfirmar;
  QGroupBox *GroupBox1; // "Dados cadastrais do usuário do ECF:"
  QLineEdit *edNome, *edCNPJ, *edEndereco, *edBairro, *edCodMunicipio, *edMunicipio, *edCEP, *edUF;
  QTabWidget *PageControl1;
  QWidget *TabSolicitacoes;
  QWidget *TabAutorizacoes;
  QTableView *DBGrid1; // the ECFs
  QTableView *DBGrid2; // the requests
  QMenu *PopupMenu1;
  QAction *N3; // "Gerar documento de Autorização"
  QAction *opIrParaPasta;
  QAction *opContarLinhas;
  QWidget *pnLegenda;
  QLabel *lbOrange;
  QLabel *lbOutras;
  StatusLine *stMensagens;
  ClientDataSet *cdsContribuinte;
  ClientDataSet *cdsCredenciados;
  ClientDataSet *cdsAutorizados;
  DataSetModel *dsCredenciados;
  DataSetModel *dsAutorizados;

  // --- handlers ------------------------------------------------------------------
  void FormShow();
  void btConfirmarClick();
  void DBGrid1DblClick();
  // "Gerar documento de Autorização" only on the second tab, for an open request.
  void PopupMenu1Popup();
  void N3Click();
  void LeAutorizacoes();

 protected:
  void showEvent(QShowEvent *e) override;
  void done(int r) override;

 private:
  QString IE() const;
  bool SolicitaSubstituicao();
  // An edit of the IE box: the taxpayer, its ECFs and requests leave the window.
  void RetiraConfirmacao();
  bool dicaDeCarga_ = true; // until the first request of a showing
  InscricaoConfirmada confirmada_;
};
