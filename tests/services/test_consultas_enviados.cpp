// The queries over the data sent: the 31-day interval, the serial of any
// manufacturer (quoted), the status texts, nothing found.
#include "validador_fixture.h"

#include "core/uConsultas.h"
#include "core/uFormularioSerieECF.h"
#include "core/uSelecionaData.h"

#include <QDateTimeEdit>
#include <QTableView>

using namespace arquivos;

namespace {

class ConsultasEnviadosTest : public ValidadorTest {
 protected:
  void SetUp() override {
    ValidadorTest::SetUp();
    UsuarioLogado.PrefixoFabricante = QStringLiteral("FT");
    DataHoraServidor = QDateTime(QDate(2025, 3, 14), QTime(10, 15));
    fSelecionaData = new TfSelecionaData;
    fFormularioSerieECF = new TfFormularioSerieECF;
  }
  void TearDown() override {
    delete fSelecionaData;
    fSelecionaData = nullptr;
    delete fFormularioSerieECF;
    fFormularioSerieECF = nullptr;
    ValidadorTest::TearDown();
  }
  // The first column of the rows the viewer showed.
  void NaConsulta() {
    aoAbrirModal<TfConsultas>([this](TfConsultas &c) {
      ClientDataSet *ds = DataSetDaGrade(c.findChild<QTableView *>());
      status.clear();
      if (ds)
        for (ds->First(); !ds->Eof(); ds->Next())
          status << ds->FieldByName(QStringLiteral("Status_ECF"))->AsString();
      senhaVisivel = c.btGerarSenhaInicial->isVisible();
    });
  }
  QStringList status;
  bool senhaVisivel = true;
};

void Datas(TfSelecionaData &d, QDate de, QDate ate) {
  d.DateTimePicker1->setDate(de);
  d.DateTimePicker2->setDate(ate);
  d.btOK->click();
}

} // namespace

TEST_F(ConsultasEnviadosTest, IntervaloDeNoMaximo31Dias) {
  // 32 days: refused and asked again; 31 days: the schema's demo rows of 01/02/2024.
  aoAbrirModal<TfSelecionaData>([](TfSelecionaData &d) {
    Datas(d, QDate(2024, 1, 1), QDate(2024, 2, 2));
    aoAbrirModal<TfSelecionaData>([](TfSelecionaData &d2) { Datas(d2, QDate(2024, 1, 2), QDate(2024, 2, 2)); });
  });
  NaConsulta();
  form->PesquisaPorIntervaloClick();
  EXPECT_TRUE(dlg.wasShown(QStringLiteral("Intervalo deverá no máximo de 31 dias!")));
  EXPECT_EQ(status, (QStringList{QStringLiteral("Autorizado"), QStringLiteral("Disponivel")}));
  EXPECT_FALSE(senhaVisivel);
  EXPECT_EQ(rec->containing(QStringLiteral("BETWEEN  TO_DATE('02/01/2024', 'dd/mm/yyyy')")).size(), 1);
}

TEST_F(ConsultasEnviadosTest, PorNumeroDeQualquerFabricanteComAspas) {
  const bool antes = SerieECFSemConferencia;
  struct Caso {
    QString digitado;
    QString esperado; // status shown, or the message
  } casos[] = {
      // Another manufacturer's serial (PRINTAX), typed in lower case.
      {QStringLiteral("px150000301 "), QString()},
      {QStringLiteral("AB'1"), QStringLiteral("Dados não encontrados para o ECF AB'1")},
  };
  for (const Caso &c : casos) {
    status.clear();
    aoAbrirModal<TfFormularioSerieECF>([&c](TfFormularioSerieECF &f) {
      EXPECT_TRUE(SerieECFSemConferencia);
      f.labNrSerieEquipamento->setText(c.digitado);
      f.btOK->click();
    });
    if (c.esperado.isEmpty())
      NaConsulta();
    form->PesquisaPorNumeroClick();
    EXPECT_EQ(SerieECFSemConferencia, antes);
    if (c.esperado.isEmpty())
      EXPECT_EQ(status, QStringList{QStringLiteral("Autorizado")});
    else
      EXPECT_EQ(dlg.lastText(), c.esperado);
  }
  EXPECT_EQ(rec->containing(QStringLiteral("trim(A.NR_SERIE_EQUIPAMENTO)='AB''1'")).size(), 1);
}
