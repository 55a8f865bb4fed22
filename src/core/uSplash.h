#pragma once
// The window shown while the program starts; the login window's first
// showing frees it.
#include <QWidget>

class QLabel;

class TfSplash : public QWidget {
  Q_OBJECT
 public:
  explicit TfSplash(QWidget *parent = nullptr);
  ~TfSplash() override;
  QLabel *labVersao;

 protected:
  void showEvent(QShowEvent *e) override;
};

extern TfSplash *fSplash;
// Frees the splash window when it exists.
void LiberaSplash();
