#pragma once
// One intervention company found by TCR, IE, CNPJ or a part of its name: its
// data as text, its technicians, external seal orders and brand credentials.
#include "registries/uConsultaDetalhada.h"

#include <QDialog>
#include <QString>

class TfConsultaInterventoraDetalhada : public QDialog {
  Q_OBJECT
 public:
  explicit TfConsultaInterventoraDetalhada(QWidget *owner = nullptr);
  ~TfConsultaInterventoraDetalhada() override;

  // The company statement for what the search box holds.
  static QString SqlDaEmpresa(const QString &parametro);
  static QString SqlDosTecnicos(const QString &tcr);
  static QString SqlDosLacres(const QString &tcr);
  static QString SqlDasMarcas(const QString &tcr);

  // --- components ----------------------------------------------------------
  QGroupBox *GroupBox1;
  QPushButton *btFechar;
  QPushButton *btProsseguir;
  QComboBox *cbParametrosConsulta;
  QPushButton *btCaixaAlta;
  QLabel *stInterventora;
  QTabWidget *PageControl1;
  QWidget *TabInterventora;
  QWidget *TabTecnicos;
  QWidget *TabLacres;
  QWidget *TabMarcas;
  QTextEdit *RichEdit1;
  QTableView *DBGrid1; // technicians
  QTableView *DBGrid2; // seal orders
  QTableView *DBGrid3; // brand credentials
  StatusLine *stMensagens;
  DataSetModel *dsTecnicos;
  DataSetModel *dsLacres;
  DataSetModel *dsMarcas;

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
  GradeDaConsulta tecnicos_, lacres_, marcas_;
};
