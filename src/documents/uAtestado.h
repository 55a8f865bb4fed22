#pragma once
// The one viewer and renderer of the system's documents: the certificate and
// the documents derived from it, each a blank-form image with the record's
// values written on it. From its popup menu the user prints, saves a PDF,
// browses the folders of saved PDFs and changes the zoom.
#include "documents/uComunicacaoDesenho.h"
#include "documents/uValidaAtestado.h"
#include "platform/print/PageCanvas.h"

#include <QDialog>
#include <QImage>
#include <functional>

class ClientDataSet;
class QAction;
class QLabel;
class QMenu;
class QScrollArea;
class StatusLine;

// Where the viewer takes its record from: callers set the dataset,
// positioned on the record to show.
struct TFonteDeDados {
  ClientDataSet *DataSet = nullptr;
};

class TfAtestado : public QDialog {
  Q_OBJECT
 public:
  explicit TfAtestado(QWidget *parent = nullptr);
  ~TfAtestado() override;

  QScrollArea *ScrollBox1;
  QLabel *Image1;
  StatusLine *stMensagens;
  TFonteDeDados dsFonteDados;
  QMenu *PopupAtestado;
  QMenu *PopupMenuSimplificado;
  // The form's own popup menu, and the one of Image1 (nullptr: none, the
  // form's own is used).
  QMenu *PopupMenu = nullptr;
  QMenu *Image1Popup = nullptr;

  int ShowModal() { return exec(); }

  // --- operations ----------------------------------------------------------------
  static QString MD5(const QString &fileName); // upper-case hex; throws std::runtime_error when unreadable
  void FormShow();
  void PreencheAtestado();
  void ImprimeAuto();
  void btImprimirClick() { ImprimeAuto(); }
  void ImprimirAtestadoTeste1Click();
  // The PDF step every document uses: the current picture, one page.
  bool GeraPDF(const QString &arquivo, QString *erro);
  void PopupAtestadoPopup(QMenu *aberto);
  void Ajustaraotamanhodatela1Click();
  void Exibeemtamanhonormal1Click();
  // The folder browser of a popup index (3, 6, 9, 12 or 15).
  void AbrePastaDoItem(int indice);
  // The blank-form check of a document: true when the image is in place and
  // unaltered (it is then loaded into `imagem`); otherwise the user was told,
  // and `alterado` says whether the image was there but altered.
  bool ConfereFormulario(const QString &nome, const QString &msgAusente, const QString &msgAlterado, QImage *imagem,
                         bool *alterado = nullptr);
  // Shows a drawn page in Image1, with the standard sizing.
  void ExibeDocumento(const PageDocument &pagina);
  // Standard sizing of the view.
  void TamanhoPadrao();
  // The seal-manufacture authorization's sizing: wider and stretched.
  void TamanhoDaAutorizacaoDeLacres();

  // The picture shown and whether a drawing of it completed.
  const PageDocument &Documento() const { return documento_; }
  bool DesenhoConcluido() const { return desenhoConcluido_; }
  QImage ImagemExibida() const;

  // The validation report of the certificate being edited in the certificate
  // form (dm->cdsPendentes): written into fVisualizacao->RichEdit1, shown
  // when it holds errors or warnings. True when it holds no error line. The
  // pending record is left in edit mode, with the report's corrections.
  // Server errors propagate to the caller after the clean-up.
  bool Valida_Atestado();
  // Counters of the last report's errors and warnings (-1 before any).
  int QtdeErros = -1;
  int QtdeAvisos = -1;
  const RelatorioDeValidacao &UltimoRelatorio() const { return relatorio_; }
  // Whether an external seal may be used by the certificate's company (the
  // pending record's TCR): blank, or inside one of its "FABRICADO" batches.
  static bool LacreAutorizado(const QString &lacre);
  // What the report reads from the certificate form; the form installs it.
  // Without it the report sees empty controls.
  static std::function<ContextoDaValidacao()> ContextoDaManutencao;

  // The re-send gate of the fiscal-memory file (uAtestadoReenvio.cpp): true
  // when the certificate shown may be printed or saved.
  bool ReTransmiteArquivoMF();
  // Its first checks, on the record's values: a version that sorts before
  // "3003" without its points, or no file declared as sent, passes at once.
  static bool ReenvioDispensado(const QString &versaoSoft, const QString &flags);
  // The use authorization of the certificate shown (an initial sealing):
  // checks its authorization row, draws it and saves its PDF. `Tipo` is the
  // caller's usage type, named in the message of a missing row.
  void GeraAutorizacaoECF(int Tipo);
  // Draws the authorization into Image1; false after a message.
  bool PreencheAutorizacao();
  // The dialog of a lost authorization's recovery, shown modally: true when
  // it closed with OK (the recovery then runs). Unset: no recovery offered.
  static std::function<bool()> RecuperaAutorizacao;
  // Rebuilds the missing authorization row of the certificate shown, and
  // the first row of its accessory history, from the recovery dialog's
  // values; each step's outcome is a line of MensagemRetorno.
  void RecuperaAutorizacaoPerdida();
  // The pauses between the recovery's requests (ms); they keep the windows
  // painting. Tests make them instant.
  static std::function<void(int ms)> PausaDaRecuperacao;
  // The documents that end an ECF's use, from a transmitted certificate:
  // the TBECF row completed first (date, and for a cessation the TDM file),
  // then drawn and saved as PDF.
  void GerarAutorizaodeCessaodeUso1Click();
  void GerarCertidodeCancelamentodeUsodeECF1Click();
  void GeraCessacaoECF();
  void GeraCancelamentoECF();
  bool PreencheCessacao();
  bool PreencheCancelamento();
  // The cessation declaration preset with its reason digit: true when
  // confirmed, with the TDM file's name and MD5.
  static std::function<bool(int motivo, const QString &serie, QString *arquivo, QString *md5)> DeclaraArquivoTDM;
  // Pause after a cessation date is written, before it is read back (ms).
  static int PausaAposGravacao;
  // The seal-manufacture authorization of the order current in `pedido` (a
  // row of TBLAC_EXT_INTERVENTORA): drawn, then saved as PDF under
  // "Autorizacoes_Lacres_Geradas". The progress goes to `status`, the calling
  // form's line. True when saved. An altered blank form ends the operation
  // with EAbort once it was fetched again.
  bool GeraAutorizacaoFabricacaoLacres(ClientDataSet *pedido, StatusLine *status);
  // The drawing alone; false after a message. Once the order's company and
  // maker are being read the viewer holds no record, until a page is drawn.
  bool PreencheAutorizacaoFabLacre(ClientDataSet *pedido, StatusLine *status);
  // The MFD replacement authorization of the request current in `pedido`
  // (a row of TBVOK_SUBST_MFD): drawn, saved as PDF under
  // "Substituicoes_MFD_Geradas" and opened by the system. The progress goes
  // to `status`, the calling form's line. True when saved.
  bool GeraAutorizacaoSubstituicaoMFD(ClientDataSet *pedido, StatusLine *status);
  // The drawing alone; false after a message.
  bool PreencheAutorizacaoSubstituicaoMFD(ClientDataSet *pedido, StatusLine *status);
  // The pause after the PDF is handed to the system (ms); tests make it instant.
  static int PausaAposAbrirPDF;
  // Download of a blank form into the program folder (the login's).
  static std::function<bool(const QString &)> BaixaFormulario;

  // The notice of a PAF/UAP change for the current row of the communications
  // dsFonteDados points at: drawn, saved as PDF under
  // "Comunicacoes_PAF_UAP_Geradas" and opened. `status` is the caller's
  // status line (null: the certificate form's).
  void GeraComunicacaoAlteracaoPAFUAP(StatusLine *status = nullptr);
  // Draws the notice into Image1; false after a message.
  bool PreencheComunicacaoPAFUAP();
  // The ECFs of the communication's 24 slots, read under its own taxpayer.
  static ECFsDaComunicacao ECFsDaComunicacaoAtual(const Registro &com);
  // The wait after the system was asked to open a generated PDF (ms).
  static int EsperaAposAbrirPDF;

  // Staff departments printing without the re-send gate.
  static bool DepartamentoIsento(const QString &departamento);
  // A value fit for a file name: letters, digits and "-" kept, the rest "_".
  static QString ParaNomeDeArquivo(const QString &valor);

  int exec() override;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void showEvent(QShowEvent *e) override;

 private:
  void CriaComponentes();
  void EscreveTextoAtestado();
  QString NomeDoDataSet() const;
  QSize TamanhoDaManutencao() const;
  void MostraPicture();
  bool Impede();      // the gate before a print or a PDF; true when refused
  bool EmAndamento(); // a certificate in progress: told so, true
  void GeraBaixa(bool cessacao);
  bool PreencheBaixa(bool cessacao);

  PageDocument documento_;
  RelatorioDeValidacao relatorio_;
  QImage formulario_; // the loaded blank form (also when altered)
  bool desenhoConcluido_ = false;
  bool esticado_ = false;
  bool exibindo_ = false;
};

extern TfAtestado *fAtestado;

// The browser of a folder of generated PDF files under the program's folder:
// an open dialog titled titulo in that folder (made first when cria), the
// chosen file checked to be a PDF, opened by the system, one second's wait.
void AbrePastaDeDocumentosPDF(const QString &titulo, const QString &pasta, bool cria);
