#pragma once
// The one modal window in which the program shows the result of a query: a
// read-only grid over any client dataset with the grid tools, status colours,
// the jump to a previous certificate, a name search for company lists and,
// over a list of users, the initial-password tools and the responsibility
// term.
#include "core/uGridTools.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/print/ReportSystem.h"

#include <QDateTime>
#include <QDialog>
#include <QString>
#include <functional>

class ClientDataSet;
class Field;
class PageDocument;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableView;
class StatusLine;

// The user table chosen for the dataset shown (kept between showings).
struct TabelaDeUsuarios {
  QString tabela;    // "TBVOK_FABRICANTE_LACRE"; empty when the result is no user list
  QString campoNome; // "NM_EMPRESA"
  QString descricao; // "Fabricante Lacre"
  int perfil = -1;   // the profile whose users the table holds
};
extern TabelaDeUsuarios UsuarioSelecionado;
// The user table whose name occurs first in a command text (the order
// matters: one name contains another).
TabelaDeUsuarios SelecionaTabelaDeUsuarios(const QString &comandoSql);
// An initial password's expiry: three months on, same day (the month's last
// when shorter), same time.
QDateTime ValidadeDaSenhaInicial(const QDateTime &geracao);

class TfConsultas : public QDialog {
  Q_OBJECT
 public:
  explicit TfConsultas(QWidget *owner = nullptr);
  ~TfConsultas() override;

  // --- components ----------------------------------------------------------
  QTableView *DBGrid1;
  DataSetModel *dsConsultas; // the caller sets its dataset (setDataSet)
  QWidget *Panel1;
  QPushButton *btGerarSenhaInicial;
  QPushButton *btImprimirRecibo;
  QPushButton *btLerSenha;
  QPushButton *btFechar;
  QGroupBox *GroupBox1;
  QLineEdit *mePesquisa;
  StatusLine *stMensagem;
  MenuDaGrade PopupGrade;
  QAction *Exibirdadoscadastraisdousurio1;

  void setDataSet(ClientDataSet *ds);
  ClientDataSet *DataSet() const;
  // For results that hold no user's password: the initial-password buttons
  // stay hidden whatever the dataset's fields.
  void EscondeSenhaInicial();

  // Prints one text at Column (from the left) and Row (from the top), in
  // centimetres; the colour argument has no effect. Needs no instance.
  static void PrintString(PageDocument &RVSystem, double Row, double Column, const QString &TextToPrint,
                          const QString &NewFontName, double NewFontSize, const QColor &NewFontColor, bool Negrito);

  // --- handlers ----------------------------------------------------------------
  void FormShow();
  void FormClose();
  void btGerarSenhaInicialClick();
  void btLerSenhaClick();
  void btImprimirReciboClick();
  void ExportarparaarquivoCSVExcel1Click();
  void DBGrid1DblClick();
  void mePesquisaChange();
  // The responsibility term of the current record, one page: the print
  // event of RvTermo.
  void RvTermoPrint(PageDocument &doc) const;
  PageDocument TermoDeResponsabilidade() const;

  // The report system of the term.
  ReportSystem RvTermo;

  // Set by the forms that own them: the main window's text view of a record
  // and the document viewer of a certificate (given the dataset that holds it).
  static std::function<void(QTableView *)> ExibirEmOutroFormato;
  // A grid popup's "Exibir em outro formato": the main window's view where
  // there is one, else the row as plain text in a message.
  static void ExibeRegistroEmOutroFormato(QTableView *grade);
  static std::function<void(ClientDataSet *)> ExibeAtestado;

 protected:
  void showEvent(QShowEvent *e) override;
  void done(int r) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void pintaCelula(int row, const Field &f, CellStyle &st) const;
  QString texto(const QString &campo) const;
  bool fechado_ = false;
  bool semSenhaInicial_ = false;
  bool exportando_ = false; // the export reads the dataset: no closing meanwhile
};

extern TfConsultas *fConsultas;

// Shows a dataset in the viewer the way every caller does: created on demand
// with the calling form as owner, rescaled, shown modally, freed (also when an
// exception leaves the modal loop). `prepara` may hide buttons or set a size.
int MostraConsulta(ClientDataSet *ds, QWidget *dono, const std::function<void(TfConsultas &)> &prepara = {});
