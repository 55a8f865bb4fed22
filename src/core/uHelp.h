#pragma once
// The help box "Ajuda": a read-only text, centred, and OK. Made at start-up
// and kept for the run; callers fill Memo1 and show it.
#include <QDialog>

class QPushButton;
class QTextEdit;

class TfHelp : public QDialog {
  Q_OBJECT
 public:
  explicit TfHelp(QWidget *parent = nullptr);
  ~TfHelp() override;

  QTextEdit *Memo1;
  QPushButton *btOK;
};

extern TfHelp *fHelp;
