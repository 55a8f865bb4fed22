// The text search of the validator: hits listed and marked, a click moves
// the view to the hit's line, the text kept for the next search.
#include "validador_fixture.h"

#include "services/uOcorrencias_Validador.h"

#include <QListWidget>

using namespace arquivos;

TEST_F(ValidadorTest, PesquisaListaMarcaELevaALinha) {
  QByteArray bytes = S1().b + "\r\n";
  for (int i = 0; i < 60; ++i)
    bytes += QByteArray(S2(("FT01" + QByteArray::number(i).rightJustified(8, '0')))) + "\r\n";
  bytes += S9().b + "\r\n";
  Abre(0, Grava(QStringLiteral("pesquisa.txt"), bytes));
  // Lines 51 to 60 hold the serials FT0100000050 to FT0100000059.
  TextoPesquisadoNoValidador.clear();
  dlg.input(QStringLiteral("ft010000005"), QStringLiteral("Informe texto a pesquisar: "));
  QString titulo;
  QStringList entradas;
  aoAbrirModal<TfOcorrencias_Validador>([&](TfOcorrencias_Validador &o) {
    titulo = o.windowTitle();
    for (int i = 0; i < o.ListBox1->count(); ++i)
      entradas << o.ListBox1->item(i)->text();
    emit o.ListBox1->itemClicked(o.ListBox1->item(2));
  });
  form->Pesquisarumexpressoneste1->trigger();
  EXPECT_EQ(titulo, QStringLiteral("10 ocorrências encontradas"));
  ASSERT_EQ(entradas.size(), 10);
  EXPECT_TRUE(entradas.first().startsWith(QStringLiteral("        51   S2FT0101FT0100000050")))
      << entradas.first().toStdString();
  EXPECT_EQ(LinhaEscolhidaNoValidador, 53);
  EXPECT_EQ(form->RichEdit1->PrimeiraLinhaVisivel() <= 53, true);
  EXPECT_EQ(form->RichEdit1->LinhaDoCursor(), 53);
  EXPECT_EQ(form->RichEdit1->Sublinhada().linha, 53);
  EXPECT_EQ(form->RichEdit1->Marcas().size(), 10);
  EXPECT_TRUE(form->btOcorrencias->isEnabled());
  // The next search starts from the text searched last.
  dlg.cancelInput();
  form->Pesquisarumexpressoneste1->trigger();
  EXPECT_EQ(dlg.shown().last().value, QStringLiteral("ft010000005"));
}
