// The text search of the validator: hits listed and marked, a click moves
// the view to the hit's line, the text kept for the next search.
#include "validador_fixture.h"

#include "services/LeiauteArquivosFabricante.h"
#include "services/VisaoDoArquivo.h"
#include "services/uFormulario.h"
#include "services/uOcorrencias_Validador.h"
#include "support/EventosDoSistema.h"

#include <QImage>
#include <QListWidget>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

using namespace arquivos;

TEST_F(ValidadorTest, PesquisaListaMarcaELevaALinha) {
  QByteArray bytes = S1().b + "\r\n";
  for (int i = 0; i < 60; ++i)
    bytes += QByteArray(S2(("FT01" + QByteArray::number(i).rightJustified(8, '0')))) + "\r\n";
  bytes += S9().b + "\r\n";
  Abre(0, Grava(QStringLiteral("pesquisa.txt"), bytes));
  // The file's lines 52 to 61 (the view's 51 to 60, counted from 0) hold the
  // serials FT0100000050 to FT0100000059.
  TextoPesquisadoNoValidador.clear();
  dlg.input(QStringLiteral("ft010000005"), QStringLiteral("Informe texto a pesquisar: "));
  QString titulo;
  QStringList entradas;
  aoAbrirModal<TfOcorrencias_Validador>([&](TfOcorrencias_Validador &o) {
    titulo = o.windowTitle();
    for (int i = 0; i < o.ListBox1->count(); ++i)
      entradas << o.ListBox1->item(i)->text();
    emit o.ListBox1->itemClicked(o.ListBox1->item(3));
  });
  form->Pesquisarumexpressoneste1->trigger();
  // The hits, each under its line in the file, between the list's opening
  // and closing lines (62 lines in the file); the caption counts the hits.
  EXPECT_EQ(titulo, QStringLiteral("10 ocorrências encontradas"));
  ASSERT_EQ(entradas.size(), 12);
  EXPECT_EQ(entradas.first(), QStringLiteral("         1   Início do texto"));
  for (int i = 1; i <= 10; ++i)
    EXPECT_TRUE(entradas.at(i).startsWith(QStringLiteral("%1   S2FT0101FT01000000%2").arg(51 + i, 10).arg(49 + i)))
        << entradas.at(i).toStdString();
  EXPECT_EQ(entradas.last(), QStringLiteral("        63   Final do texto"));
  // The entry "54" is the file's line 54, the view's 53.
  EXPECT_EQ(LinhaEscolhidaNoValidador, 54);
  EXPECT_EQ(form->RichEdit1->PrimeiraLinhaVisivel() <= 53, true);
  EXPECT_EQ(form->RichEdit1->LinhaDoCursor(), 53);
  EXPECT_EQ(form->RichEdit1->Sublinhada().linha, 53);
  EXPECT_EQ(form->RichEdit1->Marcas().size(), 10);
  EXPECT_TRUE(form->btOcorrencias->isEnabled());

  // The list again: each entry takes the view to its line; the start and the
  // end of the text move the view only.
  const struct {
    int entrada, cursor, sublinhada;
  } casos[] = {{0, 0, 53}, {1, 51, 51}, {10, 60, 60}, {11, 61, 60}};
  for (const auto &c : casos) {
    SCOPED_TRACE(c.entrada);
    QString tituloDeNovo;
    aoAbrirModal<TfOcorrencias_Validador>([&](TfOcorrencias_Validador &o) {
      tituloDeNovo = o.windowTitle();
      emit o.ListBox1->itemClicked(o.ListBox1->item(c.entrada));
    });
    form->btOcorrencias->click();
    EXPECT_EQ(tituloDeNovo, QStringLiteral("10 ocorrências encontradas"));
    EXPECT_EQ(form->RichEdit1->LinhaDoCursor(), c.cursor);
    EXPECT_EQ(form->RichEdit1->Sublinhada().linha, c.sublinhada);
    if (c.entrada == 0) {
      EXPECT_EQ(form->RichEdit1->PrimeiraLinhaVisivel(), 0);
    }
  }
  // The next search starts from the text searched last.
  dlg.cancelInput();
  form->Pesquisarumexpressoneste1->trigger();
  EXPECT_EQ(dlg.shown().last().value, QStringLiteral("ft010000005"));
}

// A hit far along a line is drawn red and bold in its own columns: the plain
// text beside it keeps its place and shows once, nothing of it under the red.
TEST(VisaoDoArquivoTest, MarcaFicaNasSuasColunas) {
  const int coluna = 89;
  const QByteArray linha = QByteArray(coluna, '.') + "4154" + QByteArray(12, '.');
  const LinhasDoArquivo linhas(linha + "\r\n");
  VisaoDoArquivo visao;
  visao.resize(1200, 80);
  visao.DefineLinhas(&linhas);
  visao.DefineMarcas({{0, coluna, 4}});
  visao.setFocusPolicy(Qt::NoFocus); // no caret
  visao.show();
  QApplication::processEvents();
  const QImage imagem = visao.viewport()->grab().toImage();
  const QFontMetricsF fm(visao.font());
  const qreal largura = fm.horizontalAdvance(QLatin1Char('M'));
  const qreal de = 2 + coluna * largura, ate = de + 4 * largura;
  // The dots sit at the foot of the line; above them only the hit's digits.
  const int topo = 1, meio = int(fm.ascent() * 0.6);
  const QColor fundo = visao.palette().color(QPalette::AlternateBase); // the caret's line
  int vermelhos = 0, foraDoLugar = 0, restos = 0;
  for (int y = topo; y < meio; ++y)
    for (int x = 0; x < imagem.width(); ++x) {
      const QColor c = imagem.pixelColor(x, y);
      if (c == fundo || c == visao.palette().color(QPalette::Base))
        continue;
      const bool vermelho = c.red() > 150 && c.green() < 100 && c.blue() < 100;
      if (x < de - 1 || x > ate + 1) {
        vermelho ? ++foraDoLugar : ++restos;
      } else if (vermelho) {
        ++vermelhos;
      }
    }
  EXPECT_GT(vermelhos, 20);
  EXPECT_EQ(foraDoLugar, 0); // the red over no neighbour
  EXPECT_EQ(restos, 0);      // no plain digit left beside the red
}

namespace {

// Runs `acao` once a modal window of class T is in front, from a timer, as a
// person acts on it; the window is rejected after two seconds if it is
// still there (`ficou` then says so).
template <class T>
void NaJanela(std::function<void(T &)> acao, bool *ficou = nullptr) {
  auto *timer = new QTimer;
  timer->setInterval(10);
  auto passos = std::make_shared<int>(0);
  auto janela = std::make_shared<QPointer<T>>();
  QObject::connect(timer, &QTimer::timeout, [timer, acao, passos, janela, ficou] {
    if (!*janela) {
      auto *w = qobject_cast<T *>(QApplication::activeModalWidget());
      if (!w)
        return;
      *janela = w;
      acao(*w);
      return;
    }
    if (!(*janela)->isVisible() || ++*passos > 200) {
      if ((*janela)->isVisible()) {
        if (ficou)
          *ficou = true;
        (*janela)->reject();
      }
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start();
}

} // namespace

// The hit list closes at the first click of a double click on an entry: the
// second click and the double click are the list's too, never the file
// view's beneath it (whose double click opens the line's record). Esc closes
// the list, and the record viewer, as their buttons do.
TEST_F(ValidadorTest, ListaDePesquisaTomaOSeuDuploCliqueEFechaNoEsc) {
  QByteArray bytes = S1().b + "\r\n";
  for (int i = 0; i < 60; ++i)
    bytes += QByteArray(S2(("FT01" + QByteArray::number(i).rightJustified(8, '0')))) + "\r\n";
  bytes += S9().b + "\r\n";
  Abre(0, Grava(QStringLiteral("pesquisa.txt"), bytes));
  form->resize(1200, 700);
  TextoPesquisadoNoValidador.clear();
  dlg.input(QStringLiteral("ft010000005"), QStringLiteral("Informe texto a pesquisar: "));
  bool visualizador = false;
  QTimer vigia;
  vigia.setInterval(5);
  QObject::connect(&vigia, &QTimer::timeout, [&visualizador] {
    if (auto *f = qobject_cast<TfFormulario *>(QApplication::activeModalWidget())) {
      visualizador = true;
      f->reject();
    }
  });
  vigia.start();
  bool sobreAVisao = false;
  NaJanela<TfOcorrencias_Validador>([&](TfOcorrencias_Validador &o) {
    QListWidget *lista = o.ListBox1;
    const QPoint ponto = lista->visualItemRect(lista->item(3)).center();
    const QPoint global = lista->viewport()->mapToGlobal(ponto);
    const QPoint abaixo = form->mapFromGlobal(global);
    const QWidget *alvo = form->childAt(abaixo);
    sobreAVisao = alvo && (alvo == form->RichEdit1 || form->RichEdit1->isAncestorOf(alvo));
    EventosDoSistema::Clica(lista->viewport(), ponto);
    EventosDoSistema::Clica(form.get(), abaixo);
  });
  form->Pesquisarumexpressoneste1->trigger();
  EventosDoSistema::Espera(150);
  vigia.stop();
  ASSERT_TRUE(sobreAVisao);
  EXPECT_FALSE(visualizador);
  // The entry "54" chosen: the file's line 54, the view's 53, and the caret there.
  EXPECT_EQ(LinhaEscolhidaNoValidador, 54);
  EXPECT_EQ(form->RichEdit1->LinhaDoCursor(), 53);

  // Esc, as the keyboard gives it, closes the list and the viewer.
  bool listaFicou = false;
  NaJanela<TfOcorrencias_Validador>([](TfOcorrencias_Validador &) { EventosDoSistema::Tecla(Qt::Key_Escape); },
                                    &listaFicou);
  form->btOcorrencias->click();
  EXPECT_FALSE(listaFicou);
  bool visualizadorFicou = false;
  NaJanela<TfFormulario>([](TfFormulario &) { EventosDoSistema::Tecla(Qt::Key_Escape); }, &visualizadorFicou);
  form->RichEdit1->SelecionaInicioDaLinha(1);
  emit form->RichEdit1->duploClique();
  EXPECT_FALSE(visualizadorFicou);
}
