#pragma once
// The intervention company's declaration of what became of an ECF's fiscal
// data when it leaves use or its MFD is replaced, and the check of the TDM
// file that holds them (its record types and its MD5).
#include <QDialog>

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTextEdit;
class TLabeledEdit;
class TRadioGroup;

class TfMotivosBaixaECF : public QDialog {
  Q_OBJECT
  // Set by a caller that names the ECF of the declaration (the MFD request):
  // a TDM file that names another ECF is refused.
  Q_PROPERTY(QString SerieDoECF MEMBER SerieDoECF)
 public:
  explicit TfMotivosBaixaECF(QWidget *parent = nullptr);

  // The ECF the declaration is about; empty when the caller names none.
  QString SerieDoECF;

  TRadioGroup *RadioGroup1;
  QGroupBox *gbInformacoesComplementares;
  TLabeledEdit *labNomeArquivo, *labMD5;
  QPushButton *btLocalizarTDM, *btConfirmar, *btCancelar;
  QLabel *stValida, *StaticText1;
  QProgressBar *ProgressBar1;
  QTextEdit *Memo1;

  void FormShow();
  void FormActivate();
  void RadioGroup1Click();
  void btLocalizarTDMClick();
  // Checks the file chosen (the file dialog's answer); tests call it directly.
  void VerificaArquivo(const QString &arquivo);
  bool FormCloseQuery();

  void done(int r) override;

 protected:
  void showEvent(QShowEvent *e) override;

 private:
  void StatusInicial();
  void StatusLaranja(const QString &texto);
  QString SecaoDoUsuario() const;
};

extern TfMotivosBaixaECF *fMotivosBaixaECF;
