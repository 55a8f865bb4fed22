// The queries over the data sent: the 31-day interval, the serial of any
// manufacturer (quoted), the status texts, nothing found.
#include "validador_fixture.h"

#include "core/uConsultas.h"
#include "core/uFormularioSerieECF.h"
#include "core/uSelecionaData.h"
#include "core/uSelecionaDatasDeEnvioFabricante.h"
#include "platform/settings/IniFile.h"
#include "support/EventosDoSistema.h"
#include "support/FiltrosDaAplicacao.h"
#include "support/PontoDoCaractere.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QtTest/QTest>
#include <QListWidget>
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
    fSelecionaDatasDeEnvioFabricante = new TfSelecionaDatasDeEnvioFabricante;
    ConfigIni = new IniFile(pasta.filePath(QStringLiteral("CONFIG.INI")));
  }
  void TearDown() override {
    delete ConfigIni;
    ConfigIni = nullptr;
    delete fSelecionaDatasDeEnvioFabricante;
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
      lerSenhaVisivel = c.btLerSenha->isVisible();
    });
  }
  // The dates the dialog keeps in the user's section of CONFIG.INI.
  QString Guardadas() const {
    const QString secao = UsuarioLogado.IdentificadorAcesso.str();
    return ConfigIni->ReadDateTime(secao, QStringLiteral("Data1Selecionada")).toString(QStringLiteral("dd/MM/yyyy")) +
           u'-' +
           ConfigIni->ReadDateTime(secao, QStringLiteral("Data2Selecionada")).toString(QStringLiteral("dd/MM/yyyy"));
  }
  QStringList status;
  bool senhaVisivel = true;
  bool lerSenhaVisivel = true;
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
  // No user's password among the ECFs sent: neither initial-password button.
  EXPECT_FALSE(senhaVisivel);
  EXPECT_FALSE(lerSenhaVisivel);
  EXPECT_EQ(rec->containing(QStringLiteral("BETWEEN  TO_DATE('02/01/2024', 'dd/mm/yyyy')")).size(), 1);
}

// An impossible end date typed and OK clicked without leaving the box: the
// date is named and left to be mended, and the interval is not checked on
// the date before; mended, OK runs the query.
TEST_F(ConsultasEnviadosTest, DataImpossivelNoIntervaloFicaParaCorrigir) {
  const auto digita = [](QDateTimeEdit *data, const QString &teclas) {
    auto *texto = data->findChild<QLineEdit *>();
    QTest::mouseClick(texto, Qt::LeftButton, {}, PontoDoCaractere(texto, 1));
    QTest::keyClicks(QApplication::focusWidget(), teclas);
  };
  aoAbrirModal<TfSelecionaData>([&](TfSelecionaData &d) {
    QApplication::setActiveWindow(&d);
    digita(d.DateTimePicker1, QStringLiteral("01022024"));
    digita(d.DateTimePicker2, QStringLiteral("31022024"));
    // Clicked as the window system delivers it: to the window, which moves the focus.
    const auto ok = [&d] {
      QTest::mouseClick(d.windowHandle(), Qt::LeftButton, {}, d.btOK->mapTo(&d, d.btOK->rect().center()));
    };
    ok();
    QApplication::processEvents();
    EXPECT_EQ(dlg.texts(), QStringList{QStringLiteral("Data inválida: 31/02/2024")});
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), d.DateTimePicker2);
    EXPECT_EQ(d.DateTimePicker2->findChild<QLineEdit *>()->text(), QStringLiteral("31/02/2024"));
    digita(d.DateTimePicker2, QStringLiteral("29"));
    ok();
  });
  NaConsulta();
  form->PesquisaPorIntervaloClick();
  EXPECT_FALSE(dlg.wasShown(QStringLiteral("Intervalo deverá no máximo de 31 dias!")));
  EXPECT_EQ(rec->containing(QStringLiteral("BETWEEN  TO_DATE('01/02/2024', 'dd/mm/yyyy')   AND  TO_DATE('29/02/2024'"))
                .size(),
            1);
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

TEST_F(ConsultasEnviadosTest, PorUmaDataEspecificaDeEnvio) {
  // FISCALTEC's sendings, newest first: one ECF on 10/02/2025, two on 01/02/2024, the demo's of 2020.
  struct Caso {
    const char *nome;
    int linha;          // the sending chosen; -1: "Cancelar"
    bool apagaAntes;    // its rows deleted while the list is open
    QStringList status; // shown in the viewer
    QString mensagem;   // or said instead
  } casos[] = {
      {"dois ECF", 1, false, {QStringLiteral("Autorizado"), QStringLiteral("Disponivel")}, {}},
      {"um ECF", 0, false, {QStringLiteral("Autorizado")}, {}},
      {"apagados", 0, true, {}, QStringLiteral("Dados não encontrados para o período selecionado")},
      {"cancelado", -1, false, {}, {}},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    status.clear();
    dlg.clearShown();
    const int antes = rec->containing(QStringLiteral("A.DT_TRANSMISSAO = TO_DATE(")).size();
    QStringList itens;
    aoAbrirModal<TfSelecionaDatasDeEnvioFabricante>([&](TfSelecionaDatasDeEnvioFabricante &d) {
      for (int i = 0; i < d.ListBox1->count(); ++i)
        itens << d.ListBox1->item(i)->text();
      if (c.apagaAntes)
        db.engine().execute(QStringLiteral("DELETE FROM VAZORO.TBVOK_ECF_FAB WHERE NR_SERIE_EQUIPAMENTO LIKE 'FT%' "
                                           "AND DT_TRANSMISSAO=TO_DATE('10/02/2025 11:00:00', 'dd/mm/yyyy "
                                           "hh24:mi:ss')"));
      if (c.linha < 0) {
        d.btCancelar->click();
        return;
      }
      d.ListBox1->setCurrentRow(c.linha);
      d.btConfirmar->click();
    });
    if (!c.status.isEmpty())
      NaConsulta();
    form->PesquisaPorDataDeEnvioClick();
    if (c.linha >= 0 && !c.apagaAntes) {
      EXPECT_EQ(itens.mid(0, 2), (QStringList{QStringLiteral("10.02.2025 11:00:00 ->     1"),
                                              QStringLiteral("01.02.2024 08:30:00 ->     2")}));
    }
    EXPECT_EQ(status, c.status);
    if (!c.status.isEmpty()) {
      EXPECT_FALSE(senhaVisivel);
      EXPECT_FALSE(lerSenhaVisivel);
    }
    EXPECT_EQ(dlg.texts(), c.mensagem.isEmpty() ? QStringList() : QStringList{c.mensagem});
    const QStringList consultas = rec->containing(QStringLiteral("A.DT_TRANSMISSAO = TO_DATE("));
    EXPECT_EQ(consultas.size(), antes + (c.linha < 0 ? 0 : 1));
    if (c.linha >= 0) {
      EXPECT_TRUE(consultas.last().contains(itens.value(c.linha).left(19))) << consultas.last().toStdString();
    }
  }
}

// The interval asked from the query's menu, a date that does not exist typed
// in the first box as the window system gives the keys, and OK clicked: the
// date is named and waits in its box, and nothing is searched; Tab says it
// again and leaves it there.
TEST_F(ConsultasEnviadosTest, DataImpossivelNaPrimeiraCaixaNaoPesquisaNemFica) {
  namespace ev = EventosDoSistema;
  QStringList textos;
  QString mostrado;
  bool visivel = false;
  aoAbrirModal<TfSelecionaData>([&](TfSelecionaData &d) {
    auto *texto = d.DateTimePicker1->findChild<QLineEdit *>();
    ev::Clica(texto, PontoDoCaractere(texto, 1));
    ev::Espera(100);
    ev::Digita(QStringLiteral("31022024"));
    ev::Espera(100);
    ev::Clica(d.btOK);
    ev::Espera(300);
    ev::Tecla(Qt::Key_Tab);
    ev::Espera(300);
    textos = dlg.texts();
    visivel = d.isVisible();
    mostrado = texto->text();
  });
  form->PesquisaPorIntervaloClick();
  EXPECT_EQ(textos, (QStringList{QStringLiteral("Data inválida: 31/02/2024"), QStringLiteral("Data inválida: 31/02/2024")}));
  EXPECT_TRUE(visivel);
  EXPECT_EQ(mostrado, QStringLiteral("31/02/2024"));
  EXPECT_TRUE(rec->containing(QStringLiteral("BETWEEN")).isEmpty());
}

// The interval dialog opened again and again in one session, as the
// validator keeps it, each opening answered with digits typed at once as the
// window system gives them: every opening has the focus in the first date
// box, so the digits are the first date, Tab and more digits the second, and
// OK searches on them and keeps them, whatever closed the opening before.
// Cancelar, and the window's close with a date half typed, search nothing and
// keep nothing, and the validator, active again, asks the server nothing.
TEST_F(ConsultasEnviadosTest, CadaAberturaDoIntervaloTemOFocoNaPrimeiraData) {
  namespace ev = EventosDoSistema;
  enum Fim { OK, Cancelar, Fecha };
  const struct {
    const char *nome;
    const char *teclas;
    Fim fim;
    const char *sql; // the interval searched
    const char *guardadas;
  } casos[] = {
      {"primeira", "01022024\t10022024", OK, "'01/02/2024', 'dd/mm/yyyy')   AND  TO_DATE('10/02/2024'",
       "01/02/2024-10/02/2024"},
      {"segunda", "31012024\t01022024", OK, "'31/01/2024', 'dd/mm/yyyy')   AND  TO_DATE('01/02/2024'",
       "31/01/2024-01/02/2024"},
      {"cancelada", "05022024\t06022024", Cancelar, nullptr, "31/01/2024-01/02/2024"},
      {"depois da cancelada", "01022024\t01022024", OK, "'01/02/2024', 'dd/mm/yyyy')   AND  TO_DATE('01/02/2024'",
       "01/02/2024-01/02/2024"},
      {"fechada no meio da data", "0502", Fecha, nullptr, "01/02/2024-01/02/2024"},
      {"depois da fechada", "31012024\t10022024", OK, "'31/01/2024', 'dd/mm/yyyy')   AND  TO_DATE('10/02/2024'",
       "31/01/2024-10/02/2024"},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.nome);
    QWidget *foco = nullptr;
    aoAbrirModal<TfSelecionaData>([&](TfSelecionaData &d) {
      foco = d.focusWidget();
      ev::DigitaNaJanela(&d, QString::fromLatin1(c.teclas));
      ev::Espera(100);
      if (c.fim == Fecha)
        ev::Fecha(&d);
      else
        ev::Clica(c.fim == OK ? d.btOK : d.btCancelar);
      ev::Espera(100);
    });
    if (c.fim == OK)
      NaConsulta();
    const int pedidos = rec->requests;
    const QStringList antes = rec->containing(QStringLiteral("BETWEEN"));
    form->PesquisaPorIntervaloClick();
    // The window manager gives the validator the keyboard back.
    ev::AtivaNaFila(form.get());
    ev::Espera(100);
    EXPECT_EQ(foco, fSelecionaData->DateTimePicker1);
    const QStringList pesquisas = rec->containing(QStringLiteral("BETWEEN")).mid(antes.size());
    if (c.fim == OK) {
      ASSERT_EQ(pesquisas.size(), 1);
      EXPECT_TRUE(pesquisas[0].contains(QString::fromLatin1(c.sql))) << pesquisas[0].toStdString();
    } else {
      EXPECT_EQ(rec->requests, pedidos);
      // Nothing of the dialog's boxes stays on the application's events.
      EXPECT_TRUE(FiltrosDaAplicacaoDe(fSelecionaData).isEmpty());
    }
    EXPECT_EQ(Guardadas().toStdString(), c.guardadas);
  }
}
