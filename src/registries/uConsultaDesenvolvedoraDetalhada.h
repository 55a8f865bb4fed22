#pragma once
// One PAF developer company found by CNPJ or by a part of its name: its data
// as text and every PAF-ECF program registered under its TCR.
#include "registries/uConsultaDetalhada.h"

#include <QDialog>
#include <QString>

class TfConsultaDesenvolvedoraDetalhada : public QDialog {
  Q_OBJECT
 public:
  explicit TfConsultaDesenvolvedoraDetalhada(QWidget *owner = nullptr);
  ~TfConsultaDesenvolvedoraDetalhada() override;

  // The company statement for what the search box holds.
  static QString SqlDaEmpresa(const QString &parametro);
  static QString SqlDosProgramas(const QString &tcr);

  // --- components ----------------------------------------------------------
  QGroupBox *GroupBox1;
  QPushButton *btFechar;
  QPushButton *btProsseguir;
  QComboBox *cbParametrosConsulta;
  QPushButton *btCaixaAlta;
  QLabel *stInterventora;
  QTabWidget *PageControl1;
  QWidget *TabDesenvolvedora;
  QWidget *TabPAF;
  QTextEdit *RichEdit1;
  QTableView *DBGrid1;
  StatusLine *stMensagens;
  DataSetModel *dsProgramas;
  MenuDaGrade PopupGrade;

  // --- handlers ----------------------------------------------------------------
  void FormShow();
  void btProsseguirClick();

 protected:
  void showEvent(QShowEvent *e) override;
  void done(int r) override;

 private:
  // The text's problem, or empty when it may be searched.
  QString ProblemaDoParametro(const QString &texto) const;
  bool escolhido_ = false; // the box's text is one of its items, chosen
  GradeDaConsulta programas_;
};
