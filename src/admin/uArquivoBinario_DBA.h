#pragma once
// The administrator's upload of a fiscal-memory file that a certificate
// reached the server without (or with a wrong one): the form checks the
// chosen .MF against the typed serial and certificate, and
// GravaArquivoBinario_DBA stores it compressed, with its digest.
#include "documents/uArquivoBinario.h"

#include <QDialog>
#include <QString>

class ClientDataSet;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTextEdit;
class QToolButton;
class StatusLine;

// What became of an upload.
enum class ResultadoDoEnvioMF {
  Gravado,  // the row was written
  Recusado, // the administrator declined to create the missing row
  Falhou,   // not an .MF file, or the statement failed
};

// The checks of the form, in order: the first refusal, empty when the file
// may go. `tamanho` is -1 for a missing file. The duplicate lookup (the last
// check) is the form's own.
QString RecusaDoEnvioMF(const QString &atestado, const QString &serie, const QString &nomeArquivo, qint64 tamanho,
                        const QString &emailSuporte);

class TfArquivoBinario_DBA : public QDialog {
  Q_OBJECT
 public:
  explicit TfArquivoBinario_DBA(QWidget *parent = nullptr);
  ~TfArquivoBinario_DBA() override;

  QGroupBox *gbDiretorio, *gbNomeArq, *gbTamanho, *gbAtestado, *gbNrFabricacao;
  QTextEdit *Memo1;
  QLabel *stNomeArq, *stTamanhoArq;
  QLineEdit *EditAtestado, *EditNrFabricacaoECF;
  QToolButton *btLocalizarArquivo, *btConfirmar, *btCancelar;
  StatusLine *stMensagens;
  TOpenDialogBinario OpenDialogBinario;
  ClientDataSet *cdsConsulta; // the duplicate lookup
  ClientDataSet *cdsBlobDBA;  // the write, the blob bound

  int ShowModal() { return exec(); }
  void FormShow();
  void FormActivate();
  void btLocalizarArquivoClick();
  // The checks of a closing with OK: true when the file may go.
  bool FormCloseQuery();
  // Stores `Arquivo` for the certificate `Atestado` and the serial `ECF`;
  // `erro` receives the failure's text.
  ResultadoDoEnvioMF GravaArquivoBinario_DBA(const QString &Atestado, const QString &ECF, const QString &Arquivo,
                                             QString *erro = nullptr);

  void done(int r) override;

 protected:
  void showEvent(QShowEvent *e) override;
  void changeEvent(QEvent *e) override;
  void keyPressEvent(QKeyEvent *e) override;
};

extern TfArquivoBinario_DBA *fArquivoBinario_DBA;
