#pragma once
// Printing of the numbered reports and of the console's own reports: the
// layout state they share, the two page headers, text and images placed in
// centimetres, and the report text file printed line by line. Nothing here
// needs the reports window: the console prints through it without showing it.
#include <QString>
#include <QStringList>

class PageDocument;
class QColor;
class QImage;

// The layout state, kept while the program runs. Each report sets what it
// uses before printing; every header moves the page on by one.
struct EstadoDoLayout {
  qint16 PaginaAtual = 0;
  qint16 LarguraTexto = 230;   // characters of a text line or a rule
  qint16 TamanhoFonte = 6;     // body points; headers add 1 or 2
  bool ImprimirCabecalho = true;
  double MargemEsquerda = 0;   // cm; a header that finds 0 takes 0.5
  double LinhaAtual = 0;       // cm from the top of the next line
  double EspacoEntreLinhas = 0.3;
  QString ArquivoVisao;        // the report text file
};
extern EstadoDoLayout Layout;

namespace ImpressaoDosRelatorios {

// The header texts of the installation: the authority's and the
// department's names, the product's long name; "VOKe" is its short name.
QString NomeDaAutoridade();
QString NomeDaSubsecretaria();
QString NomeDoSistema();

// The page header of a numbered report (its title is DescricaoOpcaoMenu),
// stamped with the local clock; returns the row of the first body line.
double Cabecalho(PageDocument &RV);
// The page header of a console report titled Titulo, stamped with the
// server's clock as last read (DataHoraServidor).
double Cabecalho2(PageDocument &RV, const QString &Titulo);

// One text at Column from the left and Row from the top; the colour is
// accepted and not applied.
void PrintString(PageDocument &RVSystem, double Row, double Column, const QString &TextToPrint,
                 const QString &NewFontName, double NewFontSize, const QColor &NewFontColor, bool Negrito);
// BitMap, or the image of FileName when BitMap is null, with its top-left
// corner at (Col, Row): a missing side follows from the other by the
// image's proportions.
void PrintImage(PageDocument &RVSystem, double Row, double Col, double ImageWidth, double ImageHeight,
                const QImage &BitMap, const QString &FileName);

// A line printed bold: findings of the departments that print in bold.
bool LinhaEmNegrito(const QString &linha);
// Prints the lines of a report text (tabs as three blanks) under the
// numbered reports' header, a new page whenever the body reaches the foot.
void Imprime_VisaoTree(PageDocument &RV, const QStringList &linhas);

} // namespace ImpressaoDosRelatorios
