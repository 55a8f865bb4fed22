// The record viewer: fields of the line's type, the last finding of a field,
// whole-record findings colouring nothing, the refusals on opening.
#include "validador_fixture.h"

#include "platform/ui/StatusLine.h"
#include "services/uFormulario.h"

#include <QPlainTextEdit>

using namespace arquivos;

namespace {

QColor Fundo(QWidget *w) { return w->palette().color(QPalette::Base); }

} // namespace

TEST_F(ValidadorTest, VisualizadorMarcaOsCamposComAchados) {
  // Line 2: two findings on the number, one on the whole record.
  Abre(0, Grava(QStringLiteral("achados.txt"), Arquivo({S1(), S2("000000000000").mais("XX"), S9()})));
  form->btValidar->click();
  ASSERT_EQ(form->cdsInconsistencias->RecordCount(), 3);
  bool aberto = false;
  aoAbrirModal<TfFormulario>([&](TfFormulario &f) {
    aberto = true;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Conteúdo da linha 2 do arquivo-texto"));
    EXPECT_EQ(f.Campos.size(), 9);
    EXPECT_EQ(Fundo(f.Controles.value(QStringLiteral("S2009020"))), QColor(255, 140, 0));
    EXPECT_NE(Fundo(f.Controles.value(QStringLiteral("S2003006"))), QColor(255, 140, 0));
    EXPECT_EQ(qobject_cast<QLineEdit *>(f.Controles.value(QStringLiteral("S2003006")))->text(),
              QStringLiteral("FT0101"));
    f.MostraErro(QStringLiteral("S2009020"));
    EXPECT_EQ(f.lbPropriedades->text(),
              QStringLiteral("Campo: Nr.Fabricação: Tipo: S2 - Posição inicial: 9   Tamanho: 20"));
    EXPECT_EQ(f.lbErros->text(), QStringLiteral("Erro: Número de fabricação - Conteúdo inválido"));
    f.MostraErro(QStringLiteral("S2029014"));
    EXPECT_TRUE(f.lbErros->text().isEmpty());
    EXPECT_TRUE(f.PageControl1->isTabVisible(f.PageControl1->indexOf(f.Paginas.value(QStringLiteral("S2")))));
    EXPECT_FALSE(f.PageControl1->isTabVisible(f.PageControl1->indexOf(f.Paginas.value(QStringLiteral("S1")))));
  });
  form->RichEdit1->SelecionaInicioDaLinha(1);
  emit form->RichEdit1->duploClique();
  EXPECT_TRUE(aberto);
  EXPECT_FALSE(form->cdsInconsistencias->Filtered());
  EXPECT_EQ(form->cdsInconsistencias->RecordCount(), 3);
}

TEST_F(ValidadorTest, VisualizadorRecusaLinhaForaDoArquivoEPedeValidacao) {
  Abre(0, Grava(QStringLiteral("sem_trailer.txt"), Arquivo({S1(), S2()})));
  // Before any validation: no colour, and the status line asks for one.
  aoAbrirModal<TfFormulario>([](TfFormulario &f) {
    EXPECT_EQ(f.stMensagens->text(), QStringLiteral("Para que este formulário destaque eventuais inconsistências é "
                                                    "necessário efetivar a validação"));
  });
  form->RichEdit1->SelecionaInicioDaLinha(0);
  emit form->RichEdit1->duploClique();
  form->btValidar->click();
  // The end-of-file finding lies past the last line.
  ClientDataSet *ds = form->cdsInconsistencias;
  ASSERT_TRUE(ds->Locate(QStringLiteral("LINHA"), {3}));
  emit form->DBGrid1->doubleClicked(form->DBGrid1->currentIndex());
  EXPECT_EQ(dlg.lastText(), QStringLiteral("Tipo  inválido para este arquivo"));
}
