#pragma once
// The display-mode dialog and its two routines. The screen's mode is the
// window system's: this program can read it but not change it, so a change
// to another mode reports failure and the caller's failure path runs.
#include <QDialog>

class QLabel;
class QPushButton;
class QTabWidget;
class StatusLine;
class TRadioGroup;

class TfDefineResolucaoVideo : public QDialog {
  Q_OBJECT
 public:
  explicit TfDefineResolucaoVideo(QWidget *parent = nullptr);
  ~TfDefineResolucaoVideo() override;

  QTabWidget *PageControl1;
  TRadioGroup *RadioGroup1;
  QLabel *Memo1;
  QPushButton *btOK;
  QPushButton *btCancelar;
  StatusLine *stMensagens;

  // Sets the primary screen to X by Y; true when the screen has that mode
  // afterwards. The two further arguments are not used.
  static bool TrocaResolucao(qint16 X, qint16 Y, qint16 a = 0, qint16 b = 0);
  // The same change back to a by b, without a message.
  static bool VoltaResolucao(qint16 a, qint16 b);

  void done(int r) override;
};

extern TfDefineResolucaoVideo *fDefineResolucaoVideo;
