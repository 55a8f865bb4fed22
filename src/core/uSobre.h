#pragma once
// The about window: product, version and who develops it.
#include <QDialog>

class QLabel;
class QPushButton;

class TfSobre : public QDialog {
  Q_OBJECT
 public:
  explicit TfSobre(QWidget *parent = nullptr);
  ~TfSobre() override;

  QLabel *ProductName;
  QLabel *Version;
  QLabel *Comments;
  QPushButton *OKButton;

 protected:
  void showEvent(QShowEvent *e) override;
};

extern TfSobre *fSobre;
