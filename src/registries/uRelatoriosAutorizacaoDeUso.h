#pragma once
// The use authorizations of one registration act, ECF brand, ECF model,
// PAF-ECF program or PAF developer, optionally of one year, each ECF completed
// with its latest intervention certificate.
#include "core/uGridTools.h"
#include "platform/dataset/ClientDataSet.h"

#include <QDialog>
#include <QHash>
#include <QString>
#include <QStringList>

class DataSetModel;
class QAction;
class QPushButton;
class QTableView;
class QToolBar;
class QWidget;
class StatusLine;
class TLabeledEdit;
class TRadioGroup;

class TfRelatoriosAutorizacaoDeUso : public QDialog {
  Q_OBJECT
 public:
  explicit TfRelatoriosAutorizacaoDeUso(QWidget *owner = nullptr);
  ~TfRelatoriosAutorizacaoDeUso() override;

  // --- statements -------------------------------------------------------------
  // The select list of a use authorization (aliases "Usuario_IE" ... "ECF_Arquivo_MFD_MD5"),
  // with or without its year and processing number, and the joins it reads
  // (the authorization is EC); the console's use-authorization query shares them.
  static QString ColunasDasAutorizacoes(bool comNumero);
  static QString OrigemDasAutorizacoes();
  // The search's statement: the base query, the criterion's condition with
  // the text (trimmed, quoted), the year's condition and the order.
  static QString SqlDaPesquisa(int criterio, const QString &texto, const QString &ano);
  // The problem of a year typed, empty when it may be searched (an empty year
  // is asked about apart).
  static QString ProblemaDoAno(const QString &ano, int anoAtual);
  // The serials of the result (each once, in the result's order) as the
  // completion's lists: each of at most 1,000 items, its closing null counted.
  static QStringList ListasDaComplementacao(ClientDataSet *resultados);
  static QString SqlDaComplementacao(const QString &lista);
  // Upper-cased serial -> the first row (RecNo) of the result that holds it.
  static QHash<QString, int> MapaDasSeries(ClientDataSet *resultados);
  // Each certificate of `atestados` written into the row of its serial;
  // certificates without a row are skipped. Returns the rows completed.
  static int CompletaComAtestados(ClientDataSet *resultados, const QHash<QString, int> &mapa, ClientDataSet *atestados);
  // Each statement's certificates read into `atestados` (the connection open
  // around them all, the dataset closed after) and written into their rows.
  static void CompletaPorConsultas(ClientDataSet *resultados, const QStringList &consultas, ClientDataSet *atestados);

  // --- components ------------------------------------------------------------
  QToolBar *ToolBar1;
  QWidget *pnCriterio;
  TRadioGroup *rgPesquisarPor;
  TLabeledEdit *labPesquisa;
  TLabeledEdit *labAno;
  QPushButton *btPesquisar;
  QPushButton *btFechar;
  QTableView *DBGrid1;
  StatusLine *stMensagens;
  ClientDataSet *cdsResultados;
  DataSetModel *dsResultados;
  MenuDaGrade PopupGrade;
  QAction *Exibirdadoscadastraisdousurio1;

  // --- handlers --------------------------------------------------------------
  void rgPesquisarPorClick();
  void btPesquisarClick();
  void Exporta();

 protected:
  void done(int r) override;

 private:
  void Pesquisa(const QString &sql);
  void Complementa();
};
