// The validator's printouts: the list of findings and the table of
// registration acts, drawn in centimetres and shown in the preview, and the
// notification of the last sending on the default printer.
#include "core/uAplicativo.h"
#include "core/uFunString.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/print/PrintTargets.h"
#include "platform/ui/Clock.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StatusLine.h"
#include "services/uValidador.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QTextBlock>
#include <QTextEdit>

namespace {

// A fixed-pitch font, so the padded columns of each row line up under the header's separators.
const QString kCourier = QStringLiteral("Courier New");

// Called once per report, before the pages are drawn, so every page carries the same emission
// time.
QString Emissao() { return Clock::instance().now().toString(QStringLiteral("dd/MM/yyyy-hh:mm:ss")); }

// "SIM" unless the act says the device is missing.
QString SimOuNao(const QString &valor) {
  // The comparison is exact: an empty value or any other text prints "SIM".
  return valor == QStringLiteral("NÃO POSSUI") ? QStringLiteral("NÃO") : QStringLiteral("SIM");
}

} // namespace

// Every text of the reports goes through here: plain, black.
void TfValidador::ImprimeTexto(PageDocument &doc, const QString &texto, double tamanho, double x, double y) {
  // PrintString takes the vertical position first and the horizontal one second, both in the
  // report's centimetres.
  doc.PrintString(y, x, texto, kCourier, tamanho, Qt::black, false);
}

// Both reports share the one RvSystem1, so every setting is written again before each run. No page
// setup is offered; the report goes straight to a maximized landscape A4 preview at 125 %, titled,
// with the PDF name the preview saves under in the application's folder.
void TfValidador::PreparaRelatorio(const QString &titulo, const QString &arquivoPdf) {
  RvSystem1.allowSetup = false;
  RvSystem1.defaultDestination = ReportDestination::Preview;
  RvSystem1.orientation = QPageLayout::Landscape;
  RvSystem1.pageSize = QPageSize(QPageSize::A4);
  RvSystem1.settings.previewZoom = 1.25;
  RvSystem1.settings.previewMaximized = true;
  RvSystem1.settings.jobTitle = titulo;
  RvSystem1.settings.saveFolder = PastaAplicativo;
  RvSystem1.settings.saveName = arquivoPdf;
}

// --- findings ---------------------------------------------------------------------------------

void TfValidador::RelacaoDeInconsistencias(PageDocument &doc) {
  // Positions are in centimetres: text starts 3 cm from the left, each printed line is 0.25 cm
  // tall and pages start 1 cm down. largura is the character count of the header's rules.
  constexpr double x = 3, altura = 0.25, topo = 1;
  constexpr int largura = 245;
  ClientDataSet *t = cdsInconsistencias;
  // Without findings nothing is drawn.
  if (!t->Active() || t->IsEmpty())
    return;
  // The file's first line holds the header. The CNPJ sits at the kind's CNPJ column, or 3 when no
  // kind is chosen, and the company name is the 50 characters right after its 14.
  const QByteArrayView cabecalho = Linhas.Linha(0);
  const int colunaCNPJ = Tipo() ? Tipo()->colunaCNPJ : 3;
  const QString cnpj = TextoDoCampo(cabecalho, colunaCNPJ, 14);
  const QString empresa = TextoDoCampo(cabecalho, colunaCNPJ + 14, 50).trimmed();
  const QString legenda = windowTitle();
  const QString arquivo = QDir::toNativeSeparators(NomeArquivo);
  const QString emissao = Emissao();

  Field *tipo = t->FieldByName(QStringLiteral("TIPO_ERRO"));
  Field *registro = t->FieldByName(QStringLiteral("TIPO_REGISTRO"));
  Field *linha = t->FieldByName(QStringLiteral("LINHA"));
  Field *posicao = t->FieldByName(QStringLiteral("POS_INICIAL"));
  Field *tamanho = t->FieldByName(QStringLiteral("TAMANHO"));
  Field *conteudo = t->FieldByName(QStringLiteral("CONTEUDO"));
  Field *mensagem = t->FieldByName(QStringLiteral("MENSAGEM"));

  // The finding selected in the grid is kept and the grid stops repainting. Volta's destructor
  // restores both when the drawing ends, and also when it leaves by an exception.
  const Bookmark atual = t->GetBookmark();
  t->DisableControls();
  struct Volta {
    ClientDataSet *t;
    Bookmark b;
    ~Volta() {
      // The bookmark is checked first, since the record it points at may no longer exist.
      if (t->BookmarkValid(b))
        t->GotoBookmark(b);
      t->EnableControls();
    }
  } volta{t, atual};

  int pagina = 0;
  double y = topo;
  for (t->First(); !t->Eof(); t->Next()) {
    // A new page starts once the next line would fall within 2 cm of the page's foot.
    if (y > doc.pageHeight() - 2) {
      doc.newPage();
      y = topo;
    }
    // True only at the start and right after a page break: y is set to topo exactly in both places
    // and only grows between them.
    if (y == topo) {
      ++pagina;
      const QString regua = QString(largura, u'=');
      ImprimeTexto(doc, QStringLiteral("CNPJ: ") + FormataCNPJ(cnpj) + QStringLiteral(" - ") + empresa, 7, x, y);
      ImprimeTexto(doc,
                   AlinhaEsquerda(QStringLiteral("Demonstrativo das inconsistências do ") + legenda +
                                      QStringLiteral(" - Página: ") + QString::number(pagina),
                                  largura),
                   7, x, y + altura);
      ImprimeTexto(doc, AlinhaEsquerda(QStringLiteral("Arquivo ") + arquivo, largura), 7, x, y + 2 * altura);
      ImprimeTexto(doc, QStringLiteral("Emissão: ") + emissao, 6, x, y + 3 * altura);
      ImprimeTexto(doc, regua, 5, x, y + 4 * altura);
      ImprimeTexto(doc,
                   QStringLiteral("Erro/Aviso|Tipo Reg|  Linha |Pos Inic| Tamanho| Conteúdo                          "
                                  "                | Descrição da inconsistência"),
                   5, x, y + 5 * altura);
      ImprimeTexto(doc, regua, 5, x, y + 6 * altura);
      // The header takes seven lines and one more is left blank. With topo 1 and altura 0.25, the
      // first finding goes at 3 cm.
      y = topo + 8 * altura;
    }
    // The columns are padded to 10, 8, 8, 8, 8, 50 and 130 characters to sit under the header's
    // titles. Each finding takes two lines, its row and a dashed rule, 0.5 cm in all.
    ImprimeTexto(doc,
                 AlinhaEsquerda(tipo->AsString(), 10) + u'|' + Centraliza(registro->AsString(), 8) + u'|' +
                     Centraliza(linha->AsString(), 8) + u'|' + Centraliza(posicao->AsString(), 8) + u'|' +
                     Centraliza(tamanho->AsString(), 8) + QStringLiteral("| ") +
                     AlinhaEsquerda(conteudo->AsString(), 50) + QStringLiteral("| ") +
                     AlinhaEsquerda(mensagem->AsString(), 130),
                 5, x, y);
    y += altura;
    ImprimeTexto(doc, QString(largura, u'-'), 5, x, y);
    y += altura;
  }
}

void TfValidador::ImprimirInconsistenciasClick() {
  if (!cdsInconsistencias->Active() || cdsInconsistencias->IsEmpty())
    return;
  PreparaRelatorio(QStringLiteral("Relação de inconsistências"), QStringLiteral("Inconsistencias.pdf"));
  // Set before each run because the other report uses the same RvSystem1.
  RvSystem1.onPrint = [this](PageDocument &doc) { RelacaoDeInconsistencias(doc); };
  RvSystem1.Execute(this);
  // After the preview closes, the window's controls are brought up to date.
  AtualizaControles();
}

// --- registration acts ------------------------------------------------------------------------

void TfValidador::TabelaCNIEE(PageDocument &doc) {
  // Centimetres again: rows start 2 cm from the left, rules at 1 cm and the title at 1.5 cm. Lines
  // are 0.22 cm apart and pages start 2 cm down.
  constexpr double xTexto = 2, xRegua = 1, xTitulo = 1.5, altura = 0.22, topo = 2;
  constexpr int largura = 200;
  ClientDataSet *t = cdsTabCNIEE;
  if (!t->Active())
    return;
  const QString emissao = Emissao();
  const QString traco = QString(largura, u'-');
  // Returns a field's text by its name, read on the act table's current row.
  auto texto = [t](const char *campo) { return t->FieldByName(QString::fromLatin1(campo))->AsString(); };

  t->DisableControls();
  // On leaving by any path, the table goes back to its first row and repaints again. Unlike the
  // findings report, the row it was on is not kept.
  struct Volta {
    ClientDataSet *t;
    ~Volta() {
      t->First();
      t->EnableControls();
    }
  } volta{t};

  int pagina = 0;
  double y = topo;
  for (t->First(); !t->Eof(); t->Next()) {
    if (y > doc.pageHeight() - 2) {
      doc.newPage();
      y = topo;
    }
    if (y == topo) {
      ++pagina;
      const QString regua = QString(largura, u'=');
      ImprimeTexto(doc,
                   QStringLiteral("TABELA NACIONAL DE CÓDIGOS DE IDENTIFICAÇÃO DE ECF - Página: ") +
                       QString::number(pagina) + QStringLiteral(" - Emissão: ") + emissao,
                   12, xTitulo, y);
      ImprimeTexto(doc, regua, 6, xRegua, y + altura);
      ImprimeTexto(doc,
                   QStringLiteral("   Identificação    |    Tipo    |       Marca          | Modelo               | "
                                  "Versão SB  | Qtde Lacres  |Qtde Lacres   | Tem   | Lacre | Ato de                    "
                                  "| Formato Número"),
                   6, xTexto, y + 2 * altura);
      ImprimeTexto(doc,
                   QStringLiteral("Marca |Modelo|Versão|    ECF     |       ECF            | ECF                  | do "
                                  "ECF     | Ext SL       |Ext Fab       | MFD?  | MFD?  | Aprovação                 "
                                  "| de Fabricação"),
                   6, xTexto, y + 3 * altura);
      ImprimeTexto(doc, regua, 6, xRegua, y + 4 * altura);
      // The title, a rule, two title lines and another rule take five lines; one more is left
      // blank before the first act.
      y = topo + 6 * altura;
    }
    // CD_CNI is cut into three pairs for the brand, model and version columns: "ABCDEF" prints as
    // AB, CD and EF.
    const QString cni = texto("CD_CNI");
    // The manufacturer's own external seal count is not kept with the act:
    // its column stays blank.
    ImprimeTexto(doc,
                 Centraliza(cni.mid(0, 2), 6) + u'|' + Centraliza(cni.mid(2, 2), 6) + u'|' +
                     Centraliza(cni.mid(4, 2), 6) + u'|' + AlinhaEsquerda(texto("TP_ATO_HOMOLOGATORIO"), 10) +
                     QStringLiteral("  | ") + AlinhaEsquerda(texto("DS_MARCA_ECF"), 20) + QStringLiteral(" | ") +
                     AlinhaEsquerda(texto("DS_MODELO_ECF"), 20) + QStringLiteral(" | ") +
                     AlinhaEsquerda(texto("DS_VERSAO_SOFTWARE_BASICO"), 10) + QStringLiteral(" | ") +
                     Centraliza(texto("QT_LACRES_EXT"), 10) + QStringLiteral("   | ") + Centraliza(QString(), 12) +
                     QStringLiteral(" | ") + Centraliza(SimOuNao(texto("DS_MFD")), 5) + QStringLiteral(" | ") +
                     Centraliza(SimOuNao(texto("DS_PROTECAO_MFD")), 5) + QStringLiteral(" | ") +
                     AlinhaEsquerda(texto("CD_ATO_HOMOLOGATORIO"), 25) + QStringLiteral(" | ") +
                     AlinhaEsquerda(texto("CD_FORMATO_NUM_FABRICACAO"), 20),
                 6, xTexto, y);
    y += altura;
    ImprimeTexto(doc, traco, 6, xRegua, y);
    y += altura;
  }
  // One more dashed line goes under the last act's own, only when at least one act was printed.
  if (pagina > 0)
    ImprimeTexto(doc, traco, 6, xRegua, y);
}

void TfValidador::ImprimirTabelaCNIEEClick() {
  // Without Tabela_CNIEE.bin in the application's folder, the click does nothing and says nothing.
  if (!QFileInfo::exists(PastaAplicativo + QStringLiteral("Tabela_CNIEE.bin")))
    return;
  // The acts are read only when the table is not already open.
  if (!cdsTabCNIEE->Active())
    CarregaAtos();
  if (!cdsTabCNIEE->Active())
    return; // the reading failed and said why
  PreparaRelatorio(QStringLiteral("Tabela CNIEECF"), QStringLiteral("Tabela_CNIEECF.pdf"));
  RvSystem1.onPrint = [this](PageDocument &doc) { TabelaCNIEE(doc); };
  RvSystem1.Execute(this);
  AtualizaControles();
}

// --- the sending's notification -----------------------------------------------------------------

PageDocument TfValidador::DocumentoDaNotificacao() const {
  // The text as the tab shows it, in a fixed-pitch font, long lines carried
  // over to the next.
  constexpr double x = 1.5, altura = 0.4, topo = 2, tamanho = 8;
  // Lines of the tab longer than 105 characters are cut: a 250-character line prints as 105, 105
  // and 40.
  constexpr int caracteres = 105;
  PageDocument doc(QPageSize(QPageSize::A4), QPageLayout::Portrait);
  double y = topo;
  for (QTextBlock b = RichEdit2->document()->begin(); b.isValid(); b = b.next()) {
    QString resto = b.text();
    // A do-while loop, so an empty line of the tab still takes its 0.4 cm and blank lines stay in
    // the printout.
    do {
      // A page break 2 cm above the foot, as in the other reports.
      if (y > doc.pageHeight() - 2) {
        doc.newPage();
        y = topo;
      }
      doc.PrintString(y, x, resto.left(caracteres), kCourier, tamanho, Qt::black, false);
      resto = resto.mid(caracteres);
      y += altura;
    } while (!resto.isEmpty());
  }
  return doc;
}

void TfValidador::ImprimirNotificacoesClick() {
  // With no notification in the tab there is nothing to print.
  if (RichEdit2->document()->isEmpty())
    return;
  // The name shown in the question: the sending's printer when one is set, otherwise the default
  // printer's.
  const QString impressora = ImpressoraDoEnvio ? ImpressoraDoEnvio->printerName() : NomeDaImpressoraPadrao();
  if (Dialogs::instance().MessageBox(QStringLiteral("Destino da impressão: ") + impressora +
                                         QStringLiteral("\n\nConfirma?"),
                                     QStringLiteral("Impressão"), mbYes | mbNo, MsgIcon::Question, mbNo,
                                     this) != mrYes)
    return;
  const QString titulo = QStringLiteral("Resultados do envio");
  QString erro;
  bool impresso = false;
  {
    WaitCursor ampulheta;
    const PageDocument doc = DocumentoDaNotificacao();
    if (ImpressoraDoEnvio) {
      ImpressoraDoEnvio->setDocName(titulo);
      impresso = printDocument(doc, *ImpressoraDoEnvio, &erro);
    } else {
      impresso = printOnDefaultPrinter(doc, titulo, &erro);
    }
  }
  if (!impresso) {
    // The printing's own error text when it gave one; otherwise a note naming the printer.
    Dialogs::instance().ShowMessage(erro.isEmpty() ? QStringLiteral("Não foi possível imprimir em ") + impressora
                                                   : erro);
    return;
  }
  Dialogs::instance().ShowMessage(QStringLiteral("Concluído.\n\nImpressão disponível em ") + impressora);
}
