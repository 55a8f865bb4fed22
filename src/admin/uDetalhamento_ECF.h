#pragma once
// Everything the server knows of one ECF, as text: its use authorization, the
// registration acts of the ECF and of its UAP, its PAF-ECF program with the
// developer, and the history of its PAF/UAP. Staff open it from the list of
// issued certificates and print it. Made at start-up and kept for the run.
#include "platform/print/ReportSystem.h"

#include <QDateTime>
#include <QDialog>
#include <QStringList>

class ClientDataSet;
class QTextEdit;
class QToolButton;

// The ECF detail query for a taxpayer condition ("E.CD_IE='...'" or
// "E.CD_CNPJ='...'") and a serial number; the latest authorization first.
QString ConsultaDoUniversoECF(const QString &condicao, const QString &serie);
// The PAF/UAP history of an authorization, newest first.
QString ConsultaDoHistoricoECF(qint64 ano, qint64 processamento);

// One line of the detail: the label followed by dots, cut to 50 characters,
// then the value.
QString LinhaDoDetalhe(const QString &rotulo, const QString &valor);

// The report's lines: the heading, one line per listed field of the current
// row of `universo` that holds a value (a rule where the label's group
// changes), then the rows of `historico` when it has any.
QStringList LinhasDoDetalhamento(ClientDataSet *universo, ClientDataSet *historico, const QDateTime &agora,
                                 const QString &usuario);

class TfDetalhamento_ECF : public QDialog {
  Q_OBJECT
 public:
  explicit TfDetalhamento_ECF(QWidget *owner = nullptr);

  QTextEdit *RichEdit1;
  QToolButton *btImprimir;
  QToolButton *btFechar;
  // The printout: the preview first, maximised at 125 %, portrait centimetres.
  ReportSystem RvSystem1;

  // The print event: every line of RichEdit1 in Courier New 8 bold.
  void RvSystem1Print(PageDocument &doc);
  PageDocument RvSystem1Print();
  void btImprimirClick();

  // Printout constants, in centimetres.
  static constexpr double MargemEsquerda = 1.0;
  static constexpr double LinhaInicial = 1.0;
  static constexpr double DeslocamentoDaLinha = 0.8;
  static constexpr double Entrelinha = 0.4;
  static constexpr double MargemInferior = 2.0;
};

extern TfDetalhamento_ECF *fDetalhamento_ECF;
