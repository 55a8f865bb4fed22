#pragma once
// Issued certificates. An intervention company or a technician sees the
// certificates it transmitted, newest first; the authority's staff search the
// whole table by one of fifteen options. A double click opens a certificate in
// the document viewer, after offering the company the repair of a cessation
// whose parameters were not recorded. Staff also read everything the server
// knows of a listed certificate's ECF.
#include "core/uGridTools.h"

#include <QDateTime>
#include <QDialog>
#include <QString>

class ClientDataSet;
class DataSetModel;
class QAction;
class QGroupBox;
class QListWidget;
class QTableView;
class QToolButton;
class StatusLine;
class Field;
struct CellStyle;

// A certificate of cessation (motive "04") transmitted by a version that
// records the cessation parameters (its digits, compared as text, not below
// "3001") whose position 2 of the control flags is still "-".
bool PrecisaDeCorrecao(const QString &codMotivo, const QString &flagControle, const QString &versao);

// The list query of a staff search option (item 0 to 14) for a value that
// passed its checks (option 11: the date as "dd/mm/yyyy"); exercicios is the
// years text of the options that take one ("2015 AND 2016"). Raises
// ESqlValor when a number does not parse.
QString ConsultaDaOpcao(int item, const QString &valor, const QString &exercicios);
// "Exibir 1000 mais recentes".
QString ConsultaDosMaisRecentes();
// The refusal of a typed value for an option, empty when it passes.
QString RecusaDoParametro(int item, const QString &caption, const QString &valor);
// Options whose search is limited to a range of transmission years.
bool OpcaoComExercicios(int item);

class TfAtestadosConcluidos : public QDialog {
  Q_OBJECT
 public:
  explicit TfAtestadosConcluidos(QWidget *owner = nullptr);
  ~TfAtestadosConcluidos() override;

  QToolButton *btExibirTodos;
  QToolButton *btFechar;
  QGroupBox *gbOpcoes;
  QListWidget *lbOpcoes;
  QTableView *DBGrid1;
  StatusLine *stMensagem;
  DataSetModel *dsAtestadosDadosBasicos;
  // The ECF detail query of the selected row (the window's own dataset).
  ClientDataSet *cdsUniversoECF;

  MenuDaGrade PopupGrade;
  QAction *IrParaAtestadosSalvos;
  QAction *IrParaAutorizacoesGeradas;
  QAction *VisualizarDadosDoECF;

  void FormShow();
  void FormActivate();
  void FormClose();
  void lbOpcoesClick(int item);
  void btExibirTodosClick();
  void DBGrid1DblClick();
  void DBGrid1MouseMove();
  void VisualizarDadosDoECFClick();
  void ExportarEstaPesquisaClick();
  void PopupGradePopup();

  // The years dialog's first and last year joined by " AND "; empty when it
  // was cancelled or is missing.
  static QString RetornaExerciciosSelecionados();

  // The repair of the selected certificate's cessation parameters (profiles
  // 0 and 1): false when the user declined or cancelled.
  bool CorrigeParametrosDeCessacao();

  void done(int r) override;

 protected:
  void showEvent(QShowEvent *e) override;
  void changeEvent(QEvent *e) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void pintaCelula(int row, const Field &f, CellStyle &st) const;
  void abreLista(const QString &sql);
  void escondeColunas();
  bool fechado_ = false;
};
