/*
 * Prints report texts and their page headers onto a PageDocument in centimetres, through the
 * global Layout that every function here reads and changes. Imprime_VisaoTree resets the page
 * count, then for each text line lets Cabecalho draw a header whenever ImprimirCabecalho is set.
 * MontaCabecalho draws both kinds of header, moves PaginaAtual on, clears the flag and switches
 * the line spacing from the header's to the body's. Text goes out through PrintString, which hands
 * over to TfConsultas, and long rules are cut by ReguaQueCabe to the width of the page.
 */
#include "admin/uRelatoriosImpressao.h"

#include "core/uAplicativo.h"
#include "core/uConsultas.h"
#include "core/uFunString.h"
#include "core/uLoginState.h"
#include "platform/print/PageCanvas.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/ui/Clock.h"

#include <QColor>
#include <QFileInfo>
#include <QImage>

EstadoDoLayout Layout;

namespace ImpressaoDosRelatorios {

namespace {

const QString kSiglaDoSistema = QStringLiteral("VOKe");
const QString kFonteDoCabecalho = QStringLiteral("Arial");
const QString kFonteDoCorpo = QStringLiteral("courier new");
constexpr double kEntrelinhaDoCabecalho = 0.37;
constexpr double kEntrelinhaDoCorpo = 0.3;

// Steps shared by both headers: margin, page, logo at `linhaDoLogo`, the five
// lines, the rule; returns the row after `linhasAteOCorpo` header lines.
double MontaCabecalho(PageDocument &RV, double linhaDoLogo, const QStringList &linhas, int linhasAteOCorpo) {
  // A zero margin is taken as unset; a margin a report has already chosen is kept.
  if (Layout.MargemEsquerda == 0)
    Layout.MargemEsquerda = 0.5;
  // The page counter moves here, so Cabecalho and Cabecalho2 read PaginaAtual + 1 before calling
  // in, to print the number of the page being started.
  ++Layout.PaginaAtual;
  Layout.LinhaAtual = 1.0;
  Layout.EspacoEntreLinhas = kEntrelinhaDoCabecalho;
  const QString logo = PastaAplicativo + QStringLiteral("LogoQAL.bmp");
  if (QFileInfo::exists(logo))
    PrintImage(RV, linhaDoLogo, Layout.MargemEsquerda, 4.5, 1.5, QImage(), logo);
  const double coluna = Layout.MargemEsquerda + 5.0;
  // Header line k sits k × 0.37 cm below LinhaAtual (1 cm), so the first is at 1.37 and the fifth
  // at 2.85. The first is two points larger than the body, the others one point larger, and only
  // the first two are bold.
  for (int k = 1; k <= linhas.size(); ++k) {
    const int tamanho = Layout.TamanhoFonte + (k == 1 ? 2 : 1);
    PrintString(RV, Layout.LinhaAtual + k * Layout.EspacoEntreLinhas, coluna,
                AlinhaEsquerda(linhas[k - 1], Layout.LarguraTexto), kFonteDoCabecalho, tamanho, Qt::black, k <= 2);
  }
  // The rule sits one spacing below the fifth line, at 1 + 6 × 0.37 = 3.22 cm, and ends 0.5 cm
  // short of the page's right edge.
  const double regua = Layout.LinhaAtual + 6 * kEntrelinhaDoCabecalho;
  RV.drawLine(Layout.MargemEsquerda - 0.5, regua, RV.pageWidth() - 0.5, regua);
  Layout.ImprimirCabecalho = false;
  // Cabecalho passes 7, so its body starts at 1 + 7 × 0.37 = 3.59 cm; Cabecalho2 passes 8, giving
  // 3.96 cm.
  const double corpo = Layout.LinhaAtual + linhasAteOCorpo * kEntrelinhaDoCabecalho;
  Layout.EspacoEntreLinhas = kEntrelinhaDoCorpo;
  return corpo;
}

// A rule of the text ("=" or "-" repeated up to its end) ends where the
// header's rule ends: the characters beyond the page's right margin are left
// out. Other lines print whole.
QString ReguaQueCabe(const QString &linha, const PageDocument &RV, double tamanho) {
  const double largura = RV.pageWidth() - 0.5 - Layout.MargemEsquerda;
  // The width of one body character is averaged over ten '='; Courier New is fixed-width, so the
  // figure holds for every character.
  const double letra = PageDocument::textWidth(QStringLiteral("=========="), CanvasFont{kFonteDoCorpo, tamanho}) / 10;
  if (letra <= 0)
    return linha;
  // Example: 28.7 cm of room and 0.127 cm per character give 225, so a 230-character rule loses
  // its last five characters.
  const qsizetype cabem = qsizetype(largura / letra);
  if (linha.size() <= cabem || cabem <= 0)
    return linha;
  // A line is cut only if it ends in '=' or '-' and that character fills every position from cabem
  // to its end; any other text past the margin keeps the line whole.
  const QChar c = linha.back();
  if (c != u'=' && c != u'-')
    return linha;
  for (qsizetype i = cabem; i < linha.size(); ++i)
    if (linha[i] != c)
      return linha;
  return linha.left(cabem);
}

} // namespace

QString NomeDaAutoridade() { return DeploymentSettings::instance().authorityText(QStringLiteral("nome")); }
QString NomeDaSubsecretaria() {
  return DeploymentSettings::instance().authorityText(QStringLiteral("subsecretaria"));
}
QString NomeDoSistema() { return DeploymentSettings::instance().authorityText(QStringLiteral("sistema")); }

double Cabecalho(PageDocument &RV) {
  // Each header reads the local clock when it is drawn, so the pages of one report can show
  // different times.
  const QString data = Clock::instance().now().toString(QStringLiteral("dd/MM/yyyy - hh:mm:ss"));
  // The page number is known once the header counted it.
  const qint16 pagina = qint16(Layout.PaginaAtual + 1);
  return MontaCabecalho(
      RV, 1.5,
      {NomeDaAutoridade().toUpper(), NomeDaSubsecretaria().toUpper(),
       QStringLiteral("Sistema: ") + NomeDoSistema() + QStringLiteral(" - ") + kSiglaDoSistema +
           QStringLiteral("  | Unidade Gestora: KOVAN"),
       QStringLiteral("Usuário emitente: ") + NomeDoUsuarioWindows() + QStringLiteral(" - Data: ") + data +
           QStringLiteral(" - Página: ") + QString::number(pagina),
       QStringLiteral("Consulta: ") + DescricaoOpcaoMenu},
      7);
}

double Cabecalho2(PageDocument &RV, const QString &Titulo) {
  const qint16 pagina = qint16(Layout.PaginaAtual + 1);
  return MontaCabecalho(
      RV, 1.0,
      {NomeDaAutoridade().toUpper(), NomeDaSubsecretaria().toUpper(),
       QStringLiteral("Sistema: ") + NomeDoSistema() + u' ' + kSiglaDoSistema, QStringLiteral("Relatório: ") + Titulo,
       QStringLiteral("Emissão: ") + DataHoraServidor.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) +
           QStringLiteral(" - Página ") + QString::number(pagina) + QStringLiteral(" - Emitente: ") +
           NomeDoUsuarioWindows()},
      8);
}

void PrintString(PageDocument &RVSystem, double Row, double Column, const QString &TextToPrint,
                 const QString &NewFontName, double NewFontSize, const QColor &NewFontColor, bool Negrito) {
  TfConsultas::PrintString(RVSystem, Row, Column, TextToPrint, NewFontName, NewFontSize, NewFontColor, Negrito);
}

void PrintImage(PageDocument &RVSystem, double Row, double Col, double ImageWidth, double ImageHeight,
                const QImage &BitMap, const QString &FileName) {
  // When BitMap is null the file is loaded instead; when neither gives an image, nothing is drawn.
  const QImage imagem = BitMap.isNull() ? QImage(FileName) : BitMap;
  if (imagem.isNull())
    return;
  if (ImageWidth > 0 && ImageHeight > 0)
    RVSystem.drawImage(Col, Row, ImageWidth, ImageHeight, imagem);
  else if (ImageWidth > 0)
    RVSystem.drawImage(Col, Row, ImageWidth, 0, imagem);
  else
    RVSystem.drawImage(Col, Row, 0, ImageHeight, imagem);
}

bool LinhaEmNegrito(const QString &linha) {
  // Only the start of the line is compared, and Imprime_VisaoTree passes the line before its tabs
  // are replaced, so a line indented by a tab is never bold.
  for (const char *prefixo : {"ZJ/", "SRF/", "PF/", "ZJT/"})
    if (linha.startsWith(QLatin1String(prefixo)))
      return true;
  return false;
}

void Imprime_VisaoTree(PageDocument &RV, const QStringList &linhas) {
  // Every call restarts at page 0 and asks for a header before the first line, so numbering starts
  // at 1 whatever was printed before.
  Layout.PaginaAtual = 0;
  Layout.ImprimirCabecalho = true;
  for (const QString &linha : linhas) {
    if (Layout.ImprimirCabecalho) {
      // The page that ended waits for its successor until a line needs it:
      // the report never ends on an empty page.
      if (Layout.PaginaAtual > 0)
        RV.newPage();
      Layout.LinhaAtual = Cabecalho(RV);
    }
    const bool negrito = LinhaEmNegrito(linha);
    QString texto = linha;
    texto.replace(u'\t', QStringLiteral("   "));
    // Lines pass through ReguaQueCabe at the body size, so the text's rules stop where the
    // header's rule stops.
    PrintString(RV, Layout.LinhaAtual, Layout.MargemEsquerda, ReguaQueCabe(texto, RV, Layout.TamanhoFonte),
                kFonteDoCorpo, Layout.TamanhoFonte, Qt::black, negrito);
    Layout.LinhaAtual += Layout.EspacoEntreLinhas;
    // Once the next row is within 1 cm of the page's foot, a dashed rule closes the page at that
    // row, and the flag makes the next line open a new page.
    if (!(RV.pageHeight() - 1.0 > Layout.LinhaAtual)) {
      PrintString(RV, Layout.LinhaAtual, Layout.MargemEsquerda,
                  ReguaQueCabe(Replica(QStringLiteral("-"), 230), RV, Layout.TamanhoFonte), kFonteDoCorpo,
                  Layout.TamanhoFonte, Qt::black, negrito);
      Layout.ImprimirCabecalho = true;
    }
  }
}

} // namespace ImpressaoDosRelatorios
