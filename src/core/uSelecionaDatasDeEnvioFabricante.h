#pragma once
// The transmission dates (or times) of a manufacturer's ECF data, newest
// first, with the number of ECFs sent at each. Staff first choose the
// manufacturer; an ECF manufacturer sees its own.
#include <QDialog>

class QListWidget;
class QToolButton;
class StatusLine;

// The manufacturer prefix under query: set here for staff and manufacturers,
// by the caller (the administration console) for anyone else.
extern QString PrefixoFabricanteConsulta;
// List transmission days instead of exact transmission times (set by the console).
extern bool DatasDeEnvioPorDia;

class TfSelecionaDatasDeEnvioFabricante : public QDialog {
  Q_OBJECT
 public:
  explicit TfSelecionaDatasDeEnvioFabricante(QWidget *parent = nullptr);
  ~TfSelecionaDatasDeEnvioFabricante() override;

  QListWidget *ListBox1;
  QToolButton *btConfirmar;
  QToolButton *btNovoPrefixo;
  QToolButton *btCancelar;
  StatusLine *stMensagens;

  void FormShow();
  static QString SqlDatasDeEnvio(const QString &prefixo, bool porDia);
  // Result 1 needs a chosen line; 2 empties the list; 4 closes at once.
  void done(int r) override;

 protected:
  void showEvent(QShowEvent *e) override;

 private:
  // Staff: the prefix through the manufacturer picker; false when cancelled.
  bool EscolhePrefixo();
  void CarregaDatas();
};

extern TfSelecionaDatasDeEnvioFabricante *fSelecionaDatasDeEnvioFabricante;
