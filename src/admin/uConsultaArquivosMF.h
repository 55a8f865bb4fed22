#pragma once
// Fiscal-memory files sent with the certificates: the staff query them by the
// taxpayer's state registration, bring one or all of them back to disk
// (stored compressed, inflated at once), and the managing department brings
// back every file of the system, registration by registration, resuming
// where an earlier run stopped.
#include "core/uGridTools.h"

#include <QDialog>
#include <QString>

class ClientDataSet;
class DataSetModel;
class QCheckBox;
class QProgressBar;
class QTabWidget;
class QTableView;
class QTextEdit;
class QToolButton;
class QWidget;
class StatusLine;

// The maker's folder name for the first two characters of a file name
// (exact, case-sensitive); "Outros_Fabricantes" for any other prefix.
QString RetornaNomeFabricante(const QString &nomeArquivo);

// A stored file name as a name inside the download folder: what follows its
// last "/" or "\". Empty when nothing usable is left ("", "." or "..").
QString NomeLocalDoArquivo(const QString &nomeArmazenado);

// The failure text of a download or an inflation: `base` + "!" when the
// failure's text holds "http" (it would show the server's address),
// otherwise `base` + ":\n\n(" + the text + ")".
QString TextoDaFalhaDeArquivo(const QString &base, const QString &falha);

// The queries of the window.
namespace ConsultasArquivosMF {
// The files of one registration, the nine columns of the grid.
QString DaInscricao(const QString &ie);
// The stored file of one serial (a row without a blob is no file).
QString DoECF(const QString &serie);
// Registrations holding stored files, from the resume point on.
QString InscricoesComArquivos(const QString &retomada);
// The files of one registration for the bulk run, each once, without the
// blob (read one at a time by DoECF).
QString ArquivosDaInscricao(const QString &ie);
} // namespace ConsultasArquivosMF

// The resume point of a bulk run that starts from the first registration.
inline const QString kInicioDaBaixaGeral = QStringLiteral("0000000000000");

class TfConsultaArquivosMF : public QDialog {
  Q_OBJECT
 public:
  explicit TfConsultaArquivosMF(QWidget *owner = nullptr);
  ~TfConsultaArquivosMF() override;

  QToolButton *tbConsultar, *tbSelecionado, *tbTodosDaIE, *tbTodosDoSistema, *tbDescompactar, *tbConverter,
      *tbFechar;
  QTabWidget *PageControl1;
  QWidget *tsConsultas_Baixas, *tsLogConversaoMF;
  QTableView *DBGrid1;
  QCheckBox *cbIgnorarBematechs;
  QTextEdit *RichEdit1;
  QProgressBar *ProgressBar1;
  StatusLine *stMensagens;
  ClientDataSet *cdsArquivosMF;
  ClientDataSet *cdsArquivosMF_Baixa;
  DataSetModel *dsArquivosMF;
  MenuDaGrade PopupGrade;

  // The pause after a failed file of the bulk run, in milliseconds (tests
  // shorten it).
  static int PausaAposFalhaMs;

  void FormShow();
  void FormActivate();
  void FormClose();
  void tbConsultarClick();
  void tbSelecionadoClick();
  void tbTodosDaIEClick();
  void tbTodosDoSistemaClick();
  void tbDescompactarClick();
  void tbConverterClick();
  // One file through its maker's library, a line in the log (none for a
  // name that does not end in ".MF").
  void ConverteBinarioMFParaTexto(const QString &arquivo);
  // The converter's library search path (folders of the program's own),
  // grown by every activation and file.
  QString CaminhoDasBibliotecas;
  // "Baixar &Selecionado", "Todos da IE" and "Descompactar" follow the grid.
  void AtualizaBotoes();

  void done(int r) override;

 protected:
  void showEvent(QShowEvent *e) override;
  void changeEvent(QEvent *e) override;

 private:
  // The folder dialog set from the settings; false when it was cancelled.
  bool EscolhePastaDeBaixa(QString *pasta);
  // Writes the blob of cdsArquivosMF_Baixa's current row into `pasta` under
  // its stored name and returns the file's path.
  QString GravaArquivoCompactado(const QString &pasta);
  // A line at the end of the conversion log.
  void AnotaNoLog(const QString &linha);
  bool fechado_ = false;
};
