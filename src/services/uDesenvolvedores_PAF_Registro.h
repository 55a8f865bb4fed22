#pragma once
// A PAF-ECF developer registers its programs by the MD5 digest of their main
// executable, states their data, accepts the declaration of responsibility,
// and may later block one of them. F.1 of the main window, profile 5.
#include "services/uTabelaPAF.h"

#include <QDateTime>
#include <QDialog>
#include <QHash>
#include <QString>
#include <QVariantList>

class ClientDataSet;
class DataBinder;
class DataSetModel;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTimer;
class QToolButton;
class StatusLine;

class TfDesenvolvedores_PAF_Registro : public QDialog {
  Q_OBJECT
 public:
  explicit TfDesenvolvedores_PAF_Registro(QWidget *owner = nullptr);
  ~TfDesenvolvedores_PAF_Registro() override;

  // The list of the developer's programs, newest registration first.
  static QString SqlDaLista(const QString &tcr);
  // The declaration accepted before a program is registered.
  static QString Declaracao();

  // --- components ----------------------------------------------------------
  QToolButton *btFecharFormulario;
  QTabWidget *PageControl1;
  QWidget *TabManutencao;
  QWidget *TabConsulta;
  QGroupBox *gbMD5;
  QPushButton *btGerarMD5;
  QLineEdit *meMD5;
  QPushButton *btConfirmarMD5;
  QGroupBox *gbDados;
  QHash<QString, QLineEdit *> Edits; // by field name
  QComboBox *cbTipoDesenvolvimento;
  QComboBox *cbVersaoER;
  QLabel *lbVersaoER;
  QPushButton *btConfirmarRegistro;
  QTableView *DBGrid1;
  MenuDaListaPAF PopupGrade;
  StatusLine *stMensagens;
  ClientDataSet *cdsTabelaPAF;
  ClientDataSet *cdsTiposDesenvolvimento;
  DataSetModel *dsTabelaPAF;
  DataBinder *Binder;

  // True once the digest in the box came from a file chosen here.
  bool MD5GeradoDoArquivo = false;

  // --- handlers ----------------------------------------------------------------
  void FormActivate();
  void btGerarMD5Click();
  void btConfirmarMD5Click();
  void btConfirmarRegistroClick();
  void TipoDesenvolvimentoChange();
  void BloqueioClick();
  void AtualizaControles();

 protected:
  void showEvent(QShowEvent *e) override;
  void done(int r) override;
  bool eventFilter(QObject *o, QEvent *e) override;

 private:
  void AbreLista();
  void NovoRegistro();
  void PintaEdicoes();
  void MostraDados(bool visivel);
  void PaginaMudou();
  bool ConfirmaMD5();
  QString ProblemasDoRegistro();
  QString ProblemasDaEspecificacao();
  bool VersaoLiberada(const QString &versao, bool *conhecida = nullptr) const;
  QTimer *estados_;
  QString arquivoEscolhido_;
  bool ativado_ = false;
  bool mudandoMD5_ = false;
  // A record half typed set aside while the list page shows it no more.
  QVariantList guardado_;
  bool dadosVisiveis_ = false;
};

extern TfDesenvolvedores_PAF_Registro *fDesenvolvedores_PAF_Registro;
