/*
 * Prints the manager's grouped listings and the data dictionary onto a page document.
 * GeradoresDoGerente::Gera looks up a report's settings by code, sets the shared Layout, and hands
 * the dataset to one GeraRelatorio_ function. Each of those describes its grouping levels as key,
 * header and end callbacks, which Caminha drives row by row while Pagina prints lines, asks for
 * breaks and frames each page's body. DicionarioDeDados::Gera uses its own Paginas class and walks
 * the table list twice: first for a one-line-per-table summary, then for each table's columns and
 * constraints. Both generators rewrite Layout at the start of a run.
 */
#include "admin/uGeradoresDoGerente.h"

#include "admin/uRelatoriosImpressao.h"
#include "core/SqlQuote.h"
#include "core/uFunString.h"
#include "core/uLoginState.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/print/PageCanvas.h"

#include <QColor>
#include <QDate>
#include <QLabel>
#include <QList>
#include <algorithm>

namespace {

const QString kFonte = QStringLiteral("Courier New");

// One entry per report code; Gera reads from each the code, title, progress text, base font size,
// bottom margin and text width. H.4.2 has no title here because Gera composes one from the
// requested code.
const QList<MembroDoGerador> &Membros() {
  static const QList<MembroDoGerador> m = {
      {QStringLiteral("D.4.1"),
       QStringLiteral("Código D.4.1 - Empresas Interventoras Credenciadas Ativas - Ordem de Nome->Marca ECF"),
       QPageLayout::Portrait, 6, 2.0, QStringLiteral("Gerando relatório. Aguarde..."), 200},
      {QStringLiteral("D.4.2"),
       QStringLiteral("Código D-4.2 - Marcas ECF Credenciadas - Ordem de Marca->Cidade->Interventora"),
       QPageLayout::Landscape, 8, 3.5, QStringLiteral("Gerando relatório de Marcas Credenciadas. Aguarde..."), 200},
      {QStringLiteral("E.4"), QStringLiteral("Código E.4 - Empresas Desenvolvedoras Ativas - Ordem de Nome"),
       QPageLayout::Landscape, 8, 3.0, QStringLiteral("Gerando relatório. Aguarde..."), 200},
      {QStringLiteral("H.4.2"), QString(), QPageLayout::Portrait, 8, 3.0, QStringLiteral("Gerando relatório. Aguarde..."),
       200},
      {QStringLiteral("G.2.2"), QStringLiteral("Código G.2.2 - Relação de ECF Autorizados - Ordem de Nr.Série"),
       QPageLayout::Portrait, 6, 2.0, QStringLiteral("Gerando relatório. Aguarde..."), 153},
  };
  return m;
}

// One report's pages: the page header when due, the lines, the breaks and
// the frame around each page's body.
class Pagina {
 public:
  // Keeps a reference to the document, which must outlive this object, since the destructor still
  // draws on it.
  Pagina(PageDocument &rv, const QString &titulo, double margemInferior)
      : rv_(rv), titulo_(titulo), margem_(margemInferior) {}
  // The last page's frame is drawn here, when the report function returns.
  ~Pagina() { FechaMoldura(); }

  // The page header when one is due; true when it was printed (the group
  // headers follow it).
  bool CabecalhoSeDevido() {
    if (!Layout.ImprimirCabecalho)
      return false;
    // The finished page is framed before the break, so each frame lands on the page it bounds.
    if (usada_) {
      FechaMoldura();
      rv_.newPage();
    }
    Layout.LinhaAtual = ImpressaoDosRelatorios::Cabecalho2(rv_, titulo_);
    usada_ = true;
    // Just under the header's rule, two header lines above the first body line.
    topo_ = Layout.LinhaAtual - 2 * 0.37 + 0.1;
    // The lowest printed row restarts at the new page's first body row.
    maisBaixa_ = Layout.LinhaAtual;
    return true;
  }
  void Linha(const QString &texto, int passo = 0, double coluna = -1) {
    ImpressaoDosRelatorios::PrintString(rv_, Layout.LinhaAtual, coluna < 0 ? Layout.MargemEsquerda : coluna, texto,
                                        kFonte, Layout.TamanhoFonte + passo, Qt::black, true);
    // maisBaixa_ records the lowest row drawn, which sets where the frame's bottom edge goes.
    maisBaixa_ = std::max(maisBaixa_, Layout.LinhaAtual);
    Layout.LinhaAtual += Layout.EspacoEntreLinhas;
  }
  // A line at a row of its own, the current row left as it is.
  void LinhaEm(double linha, const QString &texto, int passo) {
    // Does not move the current row; the caller must advance past the rows it used.
    ImpressaoDosRelatorios::PrintString(rv_, linha, Layout.MargemEsquerda, texto, kFonte, Layout.TamanhoFonte + passo,
                                        Qt::black, true);
    maisBaixa_ = std::max(maisBaixa_, linha);
  }
  void Avanca(int linhas) { Layout.LinhaAtual += linhas * Layout.EspacoEntreLinhas; }
  void QuebraSeNecessario() {
    // Only raises the flag; the break itself happens at the next CabecalhoSeDevido.
    if (Layout.LinhaAtual > rv_.pageHeight() - margem_)
      Layout.ImprimirCabecalho = true;
  }
  // The next page starts with the next line.
  void NovaPagina() { Layout.ImprimirCabecalho = true; }

 private:
  void FechaMoldura() {
    // fechada_ holds the page count at the last frame, so a page is framed at most once even
    // though breaks and the destructor both call this; nothing is drawn before the first header.
    if (!usada_ || fechada_ == rv_.pageCount())
      return;
    fechada_ = rv_.pageCount();
    const double esquerda = Layout.MargemEsquerda - 0.3;
    const double direita = rv_.pageWidth() - 0.5;
    // The bottom edge sits at the margin line, or lower when text went below it, but never past
    // 0.3 from the edge. Height 29.7 and margin 2.0 give 27.7; text at 28.0 gives 28.15; text at
    // 29.5 is capped at 29.4.
    const double base = std::min(std::max(rv_.pageHeight() - margem_, maisBaixa_ + 0.15), rv_.pageHeight() - 0.3);
    rv_.drawRect(esquerda, topo_, direita - esquerda, base - topo_);
  }
  PageDocument &rv_;
  QString titulo_;
  double margem_;
  bool usada_ = false;
  int fechada_ = 0;
  double topo_ = 0;
  double maisBaixa_ = 0;
};

// A level of grouping: its key, the header printed at its start and after a
// page break inside it, and what follows its last row.
struct Nivel {
  std::function<QString()> chave;
  std::function<void()> cabecalho;
  std::function<void()> fim;
};

// A control break over the whole dataset. Rows must come sorted by the level keys, outer level
// first. With keys (brand, city), going from ("A","X") to ("A","Y") ends only level 1 and prints
// only the city header. Identical keys print only the detail.
void Caminha(Pagina &p, ClientDataSet *ds, const QList<Nivel> &niveis, const std::function<void()> &detalhe) {
  QStringList atuais;
  const auto fecha = [&](int desde) {
    for (int j = int(niveis.size()) - 1; j >= desde; --j)
      if (niveis[j].fim)
        niveis[j].fim();
  };
  for (ds->First(); !ds->Eof();) {
    QStringList chaves;
    for (const Nivel &n : niveis)
      chaves << n.chave();
    // Starts at the level count, which means no key changed; on the first row atuais is empty, so
    // level 0 is taken.
    int muda = int(niveis.size());
    for (int i = 0; i < niveis.size(); ++i)
      if (i >= atuais.size() || chaves[i] != atuais[i]) {
        muda = i;
        break;
      }
    // Levels are ended innermost first and only when a previous row exists, so the first row ends
    // nothing.
    if (!atuais.isEmpty())
      fecha(muda);
    // After a new page header every level header is printed again, so the groups still open are
    // named on the new page.
    const int desde = p.CabecalhoSeDevido() ? 0 : muda;
    atuais = chaves;
    for (int j = desde; j < niveis.size(); ++j)
      niveis[j].cabecalho();
    detalhe();
    ds->Next();
    // Checked after the detail, so a break falls between rows, never inside one.
    p.QuebraSeNecessario();
  }
  // The last open groups are ended once the rows run out.
  if (!atuais.isEmpty())
    fecha(0);
}

// A missing field gives an empty string rather than a failure, and surrounding spaces are trimmed.
QString T(ClientDataSet *ds, const char *campo) {
  Field *f = ds->FindField(QString::fromLatin1(campo));
  return f ? f->AsString().trimmed() : QString();
}

// A date as dd/mm/yyyy; `vazio` when null or, with `ate1900`, not after 01/01/1900.
QString Data(ClientDataSet *ds, const char *campo, const QString &vazio, bool ate1900) {
  Field *f = ds->FindField(QString::fromLatin1(campo));
  if (!f || f->IsNull())
    return vazio;
  const QDateTime d = f->AsDateTime();
  // With ate1900, a value of 01/01/1900 00:00 or earlier gives vazio, just as a null does.
  if (!d.isValid() || (ate1900 && d <= QDateTime(QDate(1900, 1, 1), QTime(0, 0))))
    return vazio;
  return d.toString(QStringLiteral("dd/MM/yyyy"));
}

QString IE(const QString &ie) { return FormataIEQZ(ie, QStringLiteral("QZ")); }

using GeradoresDoGerente::Linha;
const QString kTraco = QStringLiteral("----------");

// One group per state registration: the company block and column titles, then one brand per row,
// and two blank lines after each company.
void GeraRelatorio_D41(Pagina &p, ClientDataSet *ds) {
  Caminha(p, ds,
          {{[ds] { return T(ds, "CD_IE"); },
            [&p, ds] {
              p.Linha(Linha({{QStringLiteral("TCR: ") + FormataCodigoComDigito(T(ds, "CD_TCR")), 40},
                             {QStringLiteral("Nome: ") + T(ds, "NM_EMPRESA_INTERVENTORA"), 60},
                             {QStringLiteral("IE: ") + IE(T(ds, "CD_IE")), 20},
                             {QStringLiteral("CNPJ: ") + FormataCNPJ(T(ds, "CD_CNPJ")), 24}}));
              p.Linha(Linha({{QStringLiteral("Endereço: ") + T(ds, "DS_ENDERECO"), 60},
                             {QStringLiteral("Bairro: ") + T(ds, "DS_BAIRRO"), 40}}));
              p.Linha(Linha({{QStringLiteral("Cidade: ") + T(ds, "DS_MUNICIPIO"), 60},
                             {QStringLiteral("UF: ") + T(ds, "CD_UF"), 40},
                             {QStringLiteral("CEP: ") + FormataCEP(T(ds, "CD_CEP")), 20},
                             {QStringLiteral("FONE: ") + T(ds, "DS_FONE"), 20}}));
              p.Linha(Linha({{QStringLiteral(" Marcas credenciadas"), 40}, {QStringLiteral("Data Início"), 60}}));
            },
            [&p] { p.Avanca(2); }}},
          [&p, ds] { p.Linha(Linha({{T(ds, "DS_MARCA_ECF"), 40}, {Data(ds, "DT_INICIO", QString(), true), 60}})); });
}

void GeraRelatorio_D42(Pagina &p, ClientDataSet *ds) {
  constexpr double kColuna = 2.0;
  Caminha(p, ds,
          {{[ds] { return T(ds, "DS_MARCA_ECF"); },
            // The brand's larger letters take a line of room above them.
            [&p, ds] {
              p.Avanca(1);
              // 12 - TamanhoFonte makes the absolute size 12 whatever the base: with D.4.2's base
              // of 8 the step is 4.
              p.Linha(T(ds, "DS_MARCA_ECF"), 12 - Layout.TamanhoFonte, 1.0);
            },
            {}},
           {[ds] { return T(ds, "DS_MUNICIPIO"); },
            [&p, ds] {
              // The municipality is printed at absolute size 9 at column 2.0, under its brand.
              p.Linha(Linha({{T(ds, "DS_MUNICIPIO"), 40}}), 9 - Layout.TamanhoFonte, kColuna);
              p.Linha(Linha({{QStringLiteral("TCR"), 8},
                             {QStringLiteral("Interventora"), 60},
                             {QStringLiteral("CNPJ"), 17},
                             {QStringLiteral("Insc.Estadual"), 15}}),
                      0, kColuna);
              p.Linha(Linha({{QStringLiteral("Endereço"), 69},
                             {QStringLiteral("Bairro"), 40},
                             {QStringLiteral("UF"), 11},
                             {QStringLiteral("CEP"), 10},
                             {QStringLiteral("Fone"), 14}}),
                      0, kColuna);
              p.Linha(Linha({{QStringLiteral("Email"), 69}}), 0, kColuna);
            },
            {}}},
          [&p, ds] {
            // Each interventor takes three lines, laid out under the three title lines of its
            // municipality.
            p.Linha(Linha({{FormataCodigoComDigito(T(ds, "CD_TCR")), 8},
                           {T(ds, "NM_EMPRESA_INTERVENTORA"), 60},
                           {FormataCNPJ(T(ds, "CD_CNPJ")), 17},
                           {IE(T(ds, "CD_IE")), 15}}),
                    0, kColuna);
            p.Linha(Linha({{T(ds, "DS_ENDERECO"), 69},
                           {T(ds, "DS_BAIRRO"), 40},
                           {T(ds, "CD_UF"), 10},
                           {FormataCEP(T(ds, "CD_CEP")), 10},
                           {T(ds, "DS_FONE"), 14}}),
                    0, kColuna);
            p.Linha(Linha({{T(ds, "DS_EMAIL"), 69}}), 0, kColuna);
          });
}

// One group per developer CNPJ, then one line per program of that developer.
void GeraRelatorio_E4(Pagina &p, ClientDataSet *ds) {
  Caminha(
      p, ds,
      {{[ds] { return T(ds, "CD_CNPJ"); },
        [&p, ds] {
          p.Linha(Linha({{QStringLiteral("TCR: ") + FormataCodigoComDigito(T(ds, "CD_TCR")) +
                              QStringLiteral(" - Nome: ") + T(ds, "NM_EMPRESA"),
                          71},
                         {QStringLiteral("CNPJ: ") + FormataCNPJ(T(ds, "CD_CNPJ")), 40}}));
          p.Linha(Linha({{QStringLiteral("Endereço: ") + T(ds, "DS_ENDERECO"), 71},
                         {QStringLiteral("Bairro: ") + T(ds, "DS_BAIRRO"), 59},
                         {QStringLiteral("Cidade: ") + T(ds, "DS_CIDADE"), 40}}));
          // Two Linha results are joined so one printed line holds both pairs of fields.
          p.Linha(Linha({{QStringLiteral("UF: ") + T(ds, "DS_UF"), 35},
                         {QStringLiteral("CEP: ") + FormataCEP(T(ds, "CD_CEP")), 36}}) +
                  Linha({{QStringLiteral("Email: ") + T(ds, "DS_EMAIL"), 60},
                         {QStringLiteral("Fone: ") + T(ds, "DS_FONE"), 20}},
                        QString()));
          p.Linha(Linha({{QStringLiteral("MD5"), 35},
                         {QStringLiteral("Aplicativo"), 35},
                         {QStringLiteral("Versão"), 15},
                         {QStringLiteral("Situação"), 20},
                         {QStringLiteral("Motivo"), 30},
                         {QStringLiteral("Prazo Atualização"), 30}}));
        },
        {}}},
      [&p, ds] {
        p.Linha(Linha({{T(ds, "CD_MD5"), 35},
                       {T(ds, "DS_APLICATIVO"), 35},
                       {T(ds, "CD_VERSAO"), 15},
                       {T(ds, "DS_SITUACAO"), 20},
                       {T(ds, "DS_MOTIVO_SITUACAO"), 30},
                       {Data(ds, "DT_PRAZO_ATUALIZACAO", kTraco, false), 30}}));
      });
}

void GeraRelatorio_H42(Pagina &p, ClientDataSet *ds) {
  // Pads every label to 23 characters so the values line up.
  const auto rotulo = [](const QString &r) { return AlinhaEsquerda(r, 23); };
  Caminha(p, ds,
          {{[ds] { return T(ds, "Usuario_Municipio"); },
            // The larger letters take a line of room above them; the files of
            // certificates without a municipality are grouped under a heading
            // that says so.
            [&p, ds] {
              const QString municipio = T(ds, "Usuario_Municipio");
              p.Avanca(1);
              // Printed two sizes above the base.
              p.Linha(Linha({{municipio.isEmpty() ? QStringLiteral("Município não informado")
                                                  : QStringLiteral("Município: ") + municipio,
                              60}}),
                      2);
              p.Avanca(2);
            },
            {}},
           {[ds] { return T(ds, "Usuario_IE"); },
            [&p, ds, rotulo] {
              p.Linha(rotulo(QStringLiteral("IE/CNPJ:")) + IE(T(ds, "Usuario_IE")) + QStringLiteral(" - ") +
                      FormataCNPJ(T(ds, "Usuario_CNPJ")));
              p.Linha(rotulo(QStringLiteral("Nome: ")) + T(ds, "Usuario_Nome"));
              p.Linha(rotulo(QStringLiteral("Endereço: ")) + T(ds, "Usuario_Endereco") + QStringLiteral(" Bairro: ") +
                      T(ds, "Usuario_Bairro"));
              p.Linha(rotulo(QStringLiteral("Município:")) + T(ds, "Usuario_Municipio"));
              p.Linha(Linha({{QStringLiteral("Série Equipamento"), 22},
                             {QStringLiteral("Arquivo MF"), 41},
                             {QStringLiteral("Atestado"), 10},
                             {QStringLiteral("Autorização"), 12},
                             {QStringLiteral("Cancelamento"), 12},
                             {QStringLiteral("Cessação"), 12}}));
            },
            {}}},
          [&p, ds] {
            p.Linha(Linha({{T(ds, "ECF_Serie_Equipamento"), 22},
                           {T(ds, "ECF_Arq_MF"), 41},
                           {T(ds, "Atestado_Numero"), 10},
                           {Data(ds, "ECF_Data_Autorizacao", kTraco, false), 12},
                           {Data(ds, "ECF_Data_Cancelamento", kTraco, false), 12},
                           {Data(ds, "ECF_Data_Cessacao", kTraco, false), 12}}));
          });
}

void GeraRelatorio_G22(Pagina &p, ClientDataSet *ds,
                       const std::function<ClientDataSet *(const QString &)> &leContribuinte) {
  // Ordered by the taxpayer through a local index.
  ds->AddIndex(QStringLiteral("IDX_USUARIO_IE"), QStringLiteral("Usuario_IE"));
  // Makes the taxpayer index the active order, which keeps rows of one taxpayer together as
  // Caminha needs.
  ds->setIndexName(QStringLiteral("IDX_USUARIO_IE"));
  QString lido;
  ClientDataSet *contribuinte = nullptr;
  const auto C = [&contribuinte](const char *campo) { return contribuinte ? T(contribuinte, campo) : QString(); };
  Caminha(
      p, ds,
      {{[ds] { return T(ds, "Usuario_IE"); },
        [&] {
          const QString ie = T(ds, "Usuario_IE");
          // The taxpayer is read again only when the IE changes or the last read gave nothing; a
          // header repeated after a page break reuses the record.
          if (ie != lido || !contribuinte) {
            lido = ie;
            contribuinte = leContribuinte ? leContribuinte(ie) : nullptr;
          }
          const double linha = Layout.LinhaAtual;
          const double e = Layout.EspacoEntreLinhas;
          // The four taxpayer lines take the rows one to four below the current row; Avanca(5)
          // then moves past them.
          p.LinhaEm(linha + e, Linha({{QStringLiteral("Nome....: ") + C("NM_CONTRIBUINTE"), 60},
                                      {QStringLiteral("IE-CNPJ.: ") + IE(ie) + QStringLiteral(" - ") +
                                           FormataCNPJ(C("CD_CNPJ")),
                                       45}}),
                    1);
          p.LinhaEm(linha + 2 * e, Linha({{QStringLiteral("Endereço: ") + C("DS_ENDERECO"), 60},
                                          {QStringLiteral("Bairro..: ") + C("NM_BAIRRO"), 40}}),
                    1);
          p.LinhaEm(linha + 3 * e, Linha({{QStringLiteral("Cidade..: ") + C("NM_MUNICIPIO"), 60},
                                          {QStringLiteral("UF-CEP..: ") + C("SG_UF") + u'-' + FormataCEP(C("CD_CEP")),
                                           40}}),
                    1);
          p.LinhaEm(linha + 4 * e, QStringLiteral("Situação cadastral: ") + C("DS_SITUACAO"), 1);
          p.Avanca(5);
          p.Linha(Replica(QStringLiteral("="), 153));
          p.Linha(Linha({{QStringLiteral("Serie"), 21},
                         {QStringLiteral("PAF_MD5"), 33},
                         {QStringLiteral("Autorização"), 12},
                         {QStringLiteral("Cancelamento"), 13},
                         {QStringLiteral("Cesssação"), 12},
                         {QStringLiteral("Marca"), 16},
                         {QStringLiteral("Modelo"), 25},
                         {QStringLiteral("Versão SB"), 10}},
                        QString()));
          p.Linha(Replica(QStringLiteral("-"), 153));
        },
        // Each taxpayer on pages of its own, numbered from 1.
        [&p] {
          // The end of a taxpayer resets the page count and asks for a new page, so Caminha's next
          // header starts the next taxpayer on a fresh page.
          Layout.PaginaAtual = 0;
          p.NovaPagina();
        }}},
      [&p, ds] {
        p.Linha(Linha({{T(ds, "ECF_Nr_Serie"), 21},
                       {T(ds, "PAF_MD5"), 33},
                       {Data(ds, "ECF_Data_Autorizacao", kTraco, true), 12},
                       {Data(ds, "ECF_Data_Cancelamento", kTraco, true), 13},
                       {Data(ds, "ECF_Data_Cessacao", kTraco, true), 12},
                       {T(ds, "ECF_Marca"), 16},
                       {T(ds, "ECF_Modelo"), 25},
                       {T(ds, "ECF_Versao_SB_ECF"), 10}},
                      QString()));
      });
}

} // namespace

const MembroDoGerador *MembroDoCodigo(const QString &codigo) {
  // H.4.3 uses H.4.2's entry; Gera still puts "H.4.3" in the composed title.
  const QString c = codigo == QLatin1String("H.4.3") ? QStringLiteral("H.4.2") : codigo;
  for (const MembroDoGerador &m : Membros())
    if (m.codigo == c)
      return &m;
  return nullptr;
}

namespace GeradoresDoGerente {

// Pads or cuts each part to its width and joins the parts with the separator; an empty separator
// puts them side by side.
QString Linha(std::initializer_list<Parte> partes, const QString &separador) {
  QStringList r;
  for (const Parte &p : partes)
    r << AlinhaEsquerda(p.texto, p.largura);
  return r.join(separador);
}

void Gera(PageDocument &RVS, const QString &CodOpcao, const QString &DescOpcao, ClientDataSet *ds, QLabel *status,
          const std::function<ClientDataSet *(const QString &ie)> &leContribuinte) {
  Q_UNUSED(DescOpcao);
  const MembroDoGerador *m = MembroDoCodigo(CodOpcao);
  // An unknown code, a null dataset or a closed one returns before anything is drawn.
  if (!m || !ds || !ds->Active())
    return;
  // Clears the status message on every way out of the function.
  struct Fim {
    QLabel *st;
    ~Fim() { MostraMensagem(st, QString()); }
  } fim{status};
  MostraMensagem(status, m->progresso);
  Layout.TamanhoFonte = qint16(m->tamanhoFonte);
  Layout.MargemEsquerda = 1.0;
  Layout.LarguraTexto = qint16(m->largura);
  // The first line of the report starts with a page header.
  Layout.ImprimirCabecalho = true;
  Layout.PaginaAtual = 0;
  // For "H.4.3" the composed title is "Código H.4.3  - Demonstrativo Geral de Arquivos MF - Ordem
  // de Município->Usuário->ECF".
  const QString titulo = m->titulo.isEmpty() ? QStringLiteral("Código ") + CodOpcao +
                                                   QStringLiteral("  - Demonstrativo Geral de Arquivos MF - Ordem de "
                                                                  "Município->Usuário->ECF")
                                             : m->titulo;
  // Declared after fim and before controles, so on return controls are enabled first, then the
  // last frame is drawn, then the status is cleared.
  Pagina p(RVS, titulo, m->margemInferior);
  // Controls are turned off while the rows are walked and turned back on by the guard below, even
  // on an early exit.
  ds->DisableControls();
  struct Controles {
    ClientDataSet *ds;
    ~Controles() { ds->EnableControls(); }
  } controles{ds};
  if (m->codigo == QLatin1String("D.4.1"))
    GeraRelatorio_D41(p, ds);
  else if (m->codigo == QLatin1String("D.4.2"))
    GeraRelatorio_D42(p, ds);
  else if (m->codigo == QLatin1String("E.4"))
    GeraRelatorio_E4(p, ds);
  else if (m->codigo == QLatin1String("H.4.2"))
    GeraRelatorio_H42(p, ds);
  else if (m->codigo == QLatin1String("G.2.2"))
    GeraRelatorio_G22(p, ds, leContribuinte);
}

} // namespace GeradoresDoGerente

namespace DicionarioDeDados {

namespace {

// Characters per line for every rule and header line of the dictionary.
constexpr int kRegua = 150;
constexpr double kEntrelinha = 0.2;
// The header's and the summary's larger lines get the room their size needs.
constexpr double kEntrelinhaDoCabecalho = 0.37;
constexpr double kEntrelinhaDoResumo = 0.4;

// Tracks only whether a page has been used; rows, page numbers and the break flag stay in Layout.
class Paginas {
 public:
  explicit Paginas(PageDocument &rv) : rv_(rv) {}
  // The dictionary's own page header when due.
  void CabecalhoSeDevido(bool comTitulosDeColunas) {
    if (!Layout.ImprimirCabecalho)
      return;
    // The first header goes on the page the document already has.
    if (usada_)
      rv_.newPage();
    usada_ = true;
    // The page number is counted here, so the first header prints page 1.
    ++Layout.PaginaAtual;
    const QStringList linhas{
        ImpressaoDosRelatorios::NomeDaAutoridade().toUpper(),
        ImpressaoDosRelatorios::NomeDaSubsecretaria().toUpper(),
        QStringLiteral("Sistema: ") + ImpressaoDosRelatorios::NomeDoSistema() +
            QStringLiteral(" - VOKe  | Unidade Gestora: KOVAN"),
        QStringLiteral("Usuário emitente: ") + NomeDoUsuarioWindows() + QStringLiteral(" - Data: ") +
            DataHoraServidor.toString(QStringLiteral("dd/MM/yyyy - hh:mm:ss")) + QStringLiteral(" - Página: ") +
            QString::number(Layout.PaginaAtual),
        QStringLiteral("Consulta: ") + DescricaoOpcaoMenu,
        Replica(QStringLiteral("="), kRegua)};
    // Line k sits at 1.0 + (k + 1) × 0.37; the first two lines are bold and printed 3 and 2 sizes
    // larger.
    for (int k = 0; k < linhas.size(); ++k)
      Texto(1.0 + (k + 1) * kEntrelinhaDoCabecalho, AlinhaEsquerda(linhas[k], kRegua),
            k == 0 ? 3 : k == 1 ? 2 : 0, k < 2);
    // The body starts at 1.0 + 7.5 × 0.37 = 3.775, below the rule that sits at 3.22.
    Layout.LinhaAtual = 1.0 + 7.5 * kEntrelinhaDoCabecalho;
    Layout.ImprimirCabecalho = false;
    if (comTitulosDeColunas)
      TitulosDasColunas();
  }
  void Linha(const QString &t, int passo = 0, bool negrito = false, double entrelinha = kEntrelinha) {
    Texto(Layout.LinhaAtual, t, passo, negrito);
    Layout.LinhaAtual += entrelinha;
  }
  void Regua(QChar c) { Linha(Replica(QString(c), kRegua)); }
  // Fewer than n line heights left: a rule and the next page.
  bool Resta(int n) const { return rv_.pageHeight() - Layout.LinhaAtual >= n * kEntrelinha + 1.0; }
  // Closes the page with a rule; the next header call starts the next page.
  void Quebra() {
    Regua(u'-');
    Layout.ImprimirCabecalho = true;
  }
  void TitulosDasColunas() {
    Linha(AlinhaEsquerda(QStringLiteral("C O L U N A"), 30) + AlinhaEsquerda(QStringLiteral("T I P O"), 10) +
          AlinhaDireita(QStringLiteral("TAMANHO"), 10) + AlinhaDireita(QStringLiteral("PRECISAO"), 10) + u' ' +
          AlinhaEsquerda(QStringLiteral("NULO (Y/N)"), 10));
    Regua(u'-');
  }

 private:
  void Texto(double linha, const QString &t, int passo, bool negrito) {
    ImpressaoDosRelatorios::PrintString(rv_, linha, Layout.MargemEsquerda, t, kFonte, Layout.TamanhoFonte + passo,
                                        Qt::black, negrito);
  }
  PageDocument &rv_;
  bool usada_ = false;
};

// NUM_ROWS, right-aligned in ten characters, followed by " registros".
QString NumeroDeLinhas(ClientDataSet *t) { return AlinhaDireita(T(t, "NUM_ROWS"), 10) + QStringLiteral(" registros"); }

} // namespace

void Gera(PageDocument &RV, ClientDataSet *tabelas, ClientDataSet *restricoes,
          const std::function<ClientDataSet *(const QString &tabela)> &colunasDe, QLabel *status) {
  struct Fim {
    QLabel *st;
    ~Fim() { MostraMensagem(st, QString()); }
  } fim{status};
  Layout.LarguraTexto = kRegua;
  Layout.TamanhoFonte = 6;
  Layout.MargemEsquerda = 1.0;
  Layout.EspacoEntreLinhas = kEntrelinha;
  Layout.PaginaAtual = 0;
  Layout.ImprimirCabecalho = true;
  Paginas p(RV);

  // The summary: one line per table.
  for (tabelas->First(); !tabelas->Eof();) {
    p.CabecalhoSeDevido(false);
    const QString nome = T(tabelas, "TABLE_NAME");
    MostraMensagem(status, QStringLiteral("Listando campos para tabela ") + nome);
    p.Linha(AlinhaEsquerda(nome, 40) + NumeroDeLinhas(tabelas), 3, true, kEntrelinhaDoResumo);
    tabelas->Next();
    // A full page ends with a rule and asks for a new page only if more tables follow, so no empty
    // page is made.
    if (!p.Resta(4)) {
      p.Regua(u'-');
      if (!tabelas->Eof())
        Layout.ImprimirCabecalho = true;
    }
  }

  // Each table: its columns, then its constraints.
  Layout.ImprimirCabecalho = true;
  // The flag set just above starts the table details on a fresh page.
  for (tabelas->First(); !tabelas->Eof(); tabelas->Next()) {
    p.CabecalhoSeDevido(false);
    const QString nome = T(tabelas, "TABLE_NAME");
    MostraMensagem(status, QStringLiteral("Listando campos para tabela ") + nome);
    p.Regua(u'=');
    p.Linha(AlinhaEsquerda(nome, 37) + NumeroDeLinhas(tabelas), 0, true);
    p.Regua(u'-');
    p.TitulosDasColunas();
    // No callback, or no result from it, leaves the table with its titles and no column lines.
    if (ClientDataSet *colunas = colunasDe ? colunasDe(nome) : nullptr) {
      for (colunas->First(); !colunas->Eof(); colunas->Next()) {
        // After a break inside the columns, the new page repeats the column titles.
        p.CabecalhoSeDevido(true);
        p.Linha(AlinhaEsquerda(T(colunas, "COLUMN_NAME"), 30) + AlinhaEsquerda(T(colunas, "DATA_TYPE"), 10) +
                AlinhaDireita(T(colunas, "DATA_LENGTH"), 10) + AlinhaDireita(T(colunas, "DATA_PRECISION"), 10) + u' ' +
                AlinhaEsquerda(T(colunas, "NULLABLE"), 10));
        // Six rows of room are kept while listing columns, more than the four kept elsewhere.
        if (!p.Resta(6))
          p.Quebra();
      }
    }

    MostraMensagem(status, QStringLiteral("Pesquisando constraints para ") + nome);
    p.CabecalhoSeDevido(false);
    p.Regua(u'-');
    p.Linha(QStringLiteral("Restrições da tabela ") + nome);
    p.Regua(u'-');
    // The filter is switched off before its text changes and on again after, so each table sees
    // only its own constraints.
    restricoes->setFiltered(false);
    restricoes->setFilter(QStringLiteral("TABLE_NAME=") + QuotedStr(nome));
    restricoes->setFiltered(true);
    p.Linha(GeradoresDoGerente::Linha({{QStringLiteral("Coluna"), 30},
                                       {QStringLiteral("Nome chave"), 30},
                                       {QStringLiteral("Tipo"), 6},
                                       {QStringLiteral("Atualizado em:"), 12},
                                       {QStringLiteral("Relacionamento"), 30},
                                       {QStringLiteral("Status"), 8}}));
    for (restricoes->First(); !restricoes->Eof(); restricoes->Next()) {
      p.CabecalhoSeDevido(false);
      Field *quando = restricoes->FindField(QStringLiteral("LAST_CHANGE"));
      p.Linha(GeradoresDoGerente::Linha(
          {{T(restricoes, "column_name"), 30},
           {T(restricoes, "Constraint_Name"), 30},
           {T(restricoes, "Constraint_Type"), 6},
           {quando && !quando->IsNull() ? quando->AsDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"))
                                        : QString(),
            12},
           {T(restricoes, "R_Constraint_Name"), 30},
           {T(restricoes, "STATUS"), 8}}));
      if (!p.Resta(4))
        p.Quebra();
    }
    // Leaves the constraint dataset unfiltered for the next table and for the caller.
    restricoes->setFiltered(false);
  }
}

} // namespace DicionarioDeDados
