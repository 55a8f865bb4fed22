#pragma once
// The choice of an ECF's fiscal-memory file (.MF): the technician points at
// the file and the form refuses names, sizes and files that cannot be those
// of the ECF whose serial the caller gave.
#include <QDialog>
#include <QString>

#include <functional>

class ClientDataSet;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QTextEdit;
class QToolButton;
class StatusLine;

// The file dialog of the form: it keeps its last file between showings.
struct TOpenDialogBinario {
  QString FileName;
  QString InitialDir;
};

// Rules 1 to 5 of a chosen file, in order: the first refusal, empty when
// the name and size fit the serial. `tamanho` is -1 for a missing file.
QString RegraDoArquivoMF(const QString &nome, const QString &serie, qint64 tamanho, const QString &emailSuporte);

// The largest .MF accepted.
inline constexpr qint64 kTamanhoMaximoMF = 10000000;

// What the technician's and the administrator's file forms share.
// The status line's hint of the forms' first step, "Localizar Arquivo".
QString DicaDoArquivoMF();
// The file dialog opened on the folder last used; the chosen file's folder,
// name and size go to the three controls. Empty when nothing was chosen.
QString EscolheArquivoMF(QWidget *dono, TOpenDialogBinario &dialogo, QTextEdit *pasta, QLabel *nome,
                         QLabel *tamanho);
// Keeps the chosen file's folder for the next choice.
void LembraPastaDoArquivoMF(const QString &arquivo);
// The refusal of a file whose stored name is already in the base, naming the
// certificate and the ECF it went with; empty when the name is free.
QString ArquivoMFJaGravado(ClientDataSet *cds, const QString &nomeGravado);
// Runs a closing's checks with the button off, so that a second click cannot
// start a second close while they run.
bool ConfirmaComBotaoDesligado(QToolButton *botao, const std::function<bool()> &checagens);
// The keys of the forms' buttons. "&Con&firmar" and "&Cancelar" both mark a
// C: the form's toolkit took a caption's last mark, so Alt+F confirms and
// Alt+C cancels. Return presses the button that has the focus and is
// Confirmar's everywhere else.
void TeclasDosBotoesMF(QToolButton *confirmar);
bool ReturnNoFormularioMF(QWidget *form, QKeyEvent *e, QToolButton *confirmar);

class TfArquivoBinario : public QDialog {
  Q_OBJECT
 public:
  explicit TfArquivoBinario(QWidget *parent = nullptr);
  ~TfArquivoBinario() override;

  QToolButton *btLocalizarArquivo, *btConfirmar, *btCancelar;
  QGroupBox *gbDiretorioOrigem, *gbNomeArq, *gbTamanhoArq;
  QTextEdit *Memo1;
  QLabel *stNomeArq, *stTamanhoArq;
  TOpenDialogBinario OpenDialogBinario;
  ClientDataSet *cdsConsulta;
  StatusLine *stMensagens;

  // The ECF the file must belong to; the caller sets it before showing.
  QString Serie;

  int ShowModal() { return exec(); }
  void FormShow();
  void FormActivate();
  void btLocalizarArquivoClick();
  // The checks of a closing with OK: true when the file may go.
  bool FormCloseQuery();
  // Empties what the last choice showed (the dialog keeps its file).
  void Limpa();
  void done(int r) override;

 protected:
  void showEvent(QShowEvent *e) override;
  void changeEvent(QEvent *e) override;
  void keyPressEvent(QKeyEvent *e) override;
};

extern TfArquivoBinario *fArquivoBinario;
