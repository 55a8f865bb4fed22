#pragma once
// Communications of a change of the PAF-ECF program or UAP used with a
// taxpayer's ECFs (J, and the console's H.3.2): the taxpayer by its IE, the
// new accessory, the ECFs marked, the sending by blocks of 24 and, on the
// second tab, the notices of the communications of one ECF.
#include "services/uPecasDosFormularios.h"

#include <QDateTime>
#include <QDialog>
#include <QStringList>
#include <functional>

class ClientDataSet;
class DataSetModel;
class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QTableView;
class QToolBar;
class QToolButton;
class StatusLine;
class TLabeledEdit;

class TfAlteracoesPAFUAP : public QDialog {
  Q_OBJECT
 public:
  explicit TfAlteracoesPAFUAP(QWidget *parent = nullptr);

  // --- components ------------------------------------------------------------------
  QToolBar *ToolBar1;
  QLineEdit *meIE;
  QToolButton *btConfirmarIE, *btFechar;
  StatusLine *stMensagens;
  QTabWidget *PageControl1;
  QWidget *tsManutencao, *tsImpressao;
  QGroupBox *gbContribuinte;
  TLabeledEdit *edNome, *edCNPJ, *edEndereco, *edBairro, *edCodMunicipio, *edMunicipio;
  QGroupBox *gbAcessorio;
  TLabeledEdit *labAcessorio, *labAtoUAP, *labMarcaUAP, *labModeloUAP, *labVersaoUAP, *labNrFabricacaoUAP, *labMD5PAF,
      *labNomePAF, *labArquivoPrincipal, *labVersaoPAF, *labTipoDesenvolvimento, *labTCRDesenvolvedora,
      *labDesenvolvedora;
  QPushButton *btSelecionarAcessorio, *btConfirmar;
  QTableView *DBGrid1;
  QLabel *labStatus;
  QGroupBox *gbECF;
  QComboBox *ComboECFs;
  QPushButton *btOK;
  QTableView *DBGrid2;
  QMenu *PopupComunicacoes;
  QAction *Imprimircomunicao1, *IrParaPasta1;
  ClientDataSet *cdsContribuinte;
  ClientDataSet *cdsCredenciadosClone; // the taxpayer's ECFs, SELECIONADO "S" or "N"
  ClientDataSet *cdsComunicacoes;      // the communications of one ECF
  ClientDataSet *cdsExecutaSQL;        // the sending's statements
  DataSetModel *dsCredenciadosClone, *dsComunicacoes;

  // --- handlers ----------------------------------------------------------------------
  void btConfirmarIEClick();
  void btSelecionarAcessorioClick();
  // A click on a cell of the ECF grid.
  void DBGrid1CellClick(int linha, int coluna);
  void btConfirmarClick();
  void btOKClick();
  void Imprimircomunicao1Click();
  void IrParaPasta1Click();
  // A new login: no taxpayer, marks or accessory of the previous user.
  void Limpa();

  // --- rules ---------------------------------------------------------------------------
  int Marcados() const;
  // "1 item selecionado", "3 itens selecionados".
  static QString TextoDoStatus(int marcados);
  // " hoje (", " ontem (", " anteontem (", " há N dias (" + the date-time + ")".
  static QString QuandoFoi(int dias, const QDateTime &quando);
  // The serial list of a block, 24 to a block, in serial order.
  static QList<QStringList> Blocos(const QStringList &series);
  // The IE box's digits.
  QString IE() const;
  // The IE " Confirmar IE        " checked; empty once the box is edited.
  const QString &IEConfirmada() const { return confirmada_.IE(); }

  // The pauses between requests (ms); tests make them instant.
  static std::function<void(int ms)> Pausa;

 protected:
  void showEvent(QShowEvent *e) override;
  void done(int r) override;

 private:
  bool PerfilPodeAlterar();
  void AtualizaStatus();
  void PreencheContribuinte();
  bool GravaBloco(int bloco, int blocos, const QString &ie, const QStringList &series, QString &relatorio);
  QString Acessorio(TLabeledEdit *e) const;
  // An edit of the IE box: the taxpayer and its ECFs leave the form.
  void RetiraConfirmacao();
  InscricaoConfirmada confirmada_;
  QString usuario_; // the login the form was last shown to
};

extern TfAlteracoesPAFUAP *fAlteracoesPAFUAP;
