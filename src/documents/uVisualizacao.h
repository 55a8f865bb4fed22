#pragma once
// The shared read-only text viewer: validation reports, the version history,
// a grid record as text. Callers fill RichEdit1 and show it; the viewer only
// keeps the text from being edited and prints it, colouring the lines that
// speak of errors and warnings.
#include "platform/print/ReportSystem.h"

#include <QDialog>

class QTextEdit;
class QToolButton;
class StatusLine;

class TfVisualizacao : public QDialog {
  Q_OBJECT
 public:
  explicit TfVisualizacao(QWidget *parent = nullptr);

  QTextEdit *RichEdit1;
  QToolButton *btImprimir;
  QToolButton *btFechar;
  StatusLine *StaticText1;

  int ShowModal() { return exec(); }

  // The report system of the printout.
  ReportSystem RvSystem1;
  // The printout of RichEdit1's lines (the report's print event): landscape,
  // centimetres, at most 150 characters a row.
  void RvSystem1Print(PageDocument &doc);
  PageDocument RvSystem1Print();
  // Runs the report: the output choice, then the preview (from which the
  // user prints or saves a PDF), the printer or a file.
  void btImprimirClick();
  void btFecharClick() { close(); }

  // Printout constants, in centimetres.
  static constexpr double MargemEsquerda = 1.0;
  static constexpr double LinhaInicial = 1.0;
  static constexpr double DeslocamentoDaLinha = 0.8;
  static constexpr double Entrelinha = 0.4;
  static constexpr double MargemInferior = 2.0;
  static constexpr int CaracteresPorLinha = 150;

 protected:
  void showEvent(QShowEvent *e) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void FormShow();
};

extern TfVisualizacao *fVisualizacao;
