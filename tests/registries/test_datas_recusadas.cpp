// A date that does not exist typed in a register form and the save asked for
// by the keyboard (the "&Confirmar" mnemonic) or by a click, both as the
// window system gives them: the date is said once, in the form's words, and
// the save goes no further (no question, no statement, no success text), the
// date kept in its box as typed with the focus. Cancelar over it drops the
// edit without a word and shows what is stored.
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DataBinder.h"
#include "platform/ui/Dialogs.h"
#include "registries/uCadastroAutorizacaoDeUsoECF.h"
#include "registries/uCadastroDeAtosHomologatorios.h"
#include "registries/uCadastroEmpresasDesenvolvedorasPAF.h"
#include "registries/uCadastroEmpresasInterventoras.h"
#include "registries/uGravacaoDeRegistro.h"
#include "support/EventosDoSistema.h"
#include "cadastro_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTabWidget>
#include <QtTest/QTest>

#include <functional>
#include <ostream>

inline void PrintTo(const QStringList &l, std::ostream *os) {
  *os << '{' << l.join(QStringLiteral(" | ")).toStdString() << '}';
}

namespace {

namespace ev = EventosDoSistema;

// One register form on a stored row, in edit: the date box, another field
// changed (so a save would write), the buttons, and where the row is.
struct Registro {
  std::unique_ptr<QDialog> form;
  ClientDataSet *ds = nullptr;
  QLineEdit *data = nullptr;  // the date box
  QLineEdit *outro = nullptr; // another field, changed before the date
  QString outroValor;
  QAbstractButton *confirmar = nullptr;
  QAbstractButton *cancelar = nullptr;
  QString tabela, chave; // the stored row: "VAZORO.T", "K='v'"
  QString coluna;        // the date's column
};

struct CasoDeRegistro {
  const char *nome;
  std::function<Registro()> abre;
};
void PrintTo(const CasoDeRegistro &c, std::ostream *os) { *os << c.nome; }

bool Posiciona(ClientDataSet *ds, const char *campo, const QString &valor) {
  for (ds->First(); !ds->Eof(); ds->Next())
    if (ds->FieldByName(QString::fromLatin1(campo))->AsString().trimmed() == valor)
      return true;
  return false;
}

// Typed as a person types into a masked box: from its first position.
void DigitaComTeclas(QLineEdit *e, const QString &texto) {
  e->setFocus(Qt::MouseFocusReason);
  QApplication::processEvents();
  e->selectAll();
  QTest::keyClick(e, Qt::Key_Delete);
  e->home(false);
  QTest::keyClicks(e, texto);
}

// The form `f`, shown, on its page "Manutenção", the row where `posiciona` left
// its dataset `ds`: the date box of `coluna`, `outro` to be changed to `valor`.
template <class Form>
Registro Abre(Form *f, ClientDataSet *ds, const std::function<void()> &posiciona, const char *coluna,
              QLineEdit *data, QLineEdit *outro, const QString &valor, const QString &tabela, const QString &chave) {
  Registro r;
  r.form.reset(f);
  r.ds = ds;
  posiciona();
  f->PageControl1->setCurrentWidget(f->TabManutencao);
  r.data = data;
  r.outro = outro;
  r.outroValor = valor;
  r.cancelar = f->btCancelar;
  r.tabela = tabela;
  r.chave = chave;
  r.coluna = QString::fromLatin1(coluna);
  return r;
}

Registro Interventora() {
  auto *f = new TfCadastroEmpresasInterventoras;
  f->show();
  Registro r = Abre(
      f, dm->cdsInterventoras, [] { Posiciona(dm->cdsInterventoras, "CD_IE", QStringLiteral("1002003004154")); },
      "DT_SITUACAO", f->Edits.value(QStringLiteral("DT_SITUACAO")), f->Edits.value(QStringLiteral("DS_BAIRRO")),
      QStringLiteral("CENTRO 2"), QStringLiteral("VAZORO.TBEMPRESA_INTERVENTORA"),
      QStringLiteral("CD_IE='1002003004154'"));
  r.confirmar = f->btConfirmarDados;
  return r;
}

Registro Desenvolvedora() {
  auto *f = new TfCadastroEmpresasDesenvolvedorasPAF;
  f->show();
  ClientDataSet *ds = dm->cdsDesenvolvedores_PAF;
  ds->First();
  Registro r = Abre(
      f, ds, [] {}, "DT_SITUACAO", f->Edits.value(QStringLiteral("DT_SITUACAO")),
      f->Edits.value(QStringLiteral("DS_BAIRRO")), QStringLiteral("CENTRO 2"),
      QStringLiteral("VAZORO.TBEMPRESA_DESENVOLVEDORA"),
      QStringLiteral("CD_CNPJ='") + ds->FieldByName(QStringLiteral("CD_CNPJ"))->AsString().trimmed() + u'\'');
  r.confirmar = f->btConfirmarDados;
  return r;
}

Registro Ato(const char *coluna) {
  auto *f = new TfCadastroDeAtosHomologatorios;
  f->show();
  Registro r = Abre(
      f, f->cdsAtosHomologatorios,
      [f] { Posiciona(f->cdsAtosHomologatorios, "CD_ATO_HOMOLOGATORIO", QStringLiteral("001/2015")); }, coluna,
      f->Edits.value(QString::fromLatin1(coluna)), f->Edits.value(QStringLiteral("DS_MODELO_ECF")),
      QStringLiteral("MODELO 2"), QStringLiteral("VAZORO.TBATO_HOMOLOGATORIO"),
      QStringLiteral("CD_ATO_HOMOLOGATORIO='001/2015'"));
  r.confirmar = f->btConfirmarDados;
  return r;
}

Registro Autorizacao() {
  auto *f = new TfCadastroAutorizacaoDeUsoECF;
  f->show();
  f->edIE->setText(QStringLiteral("1002003004642"));
  f->btPesquisar->click();
  Registro r = Abre(
      f, f->cdsCadastroAutorizacaoDeUso,
      [f] { Posiciona(f->cdsCadastroAutorizacaoDeUso, "NR_SERIE_EQUIPAMENTO", QStringLiteral("FT0100000123")); },
      "DT_AUTORIZACAO", f->edDataAutorizacao, f->edNrAtestado, QStringLiteral("7"), QStringLiteral("VAZORO.TBECF"),
      QStringLiteral("NR_SERIE_EQUIPAMENTO='FT0100000123'"));
  r.confirmar = f->btConfirmar;
  return r;
}

class DatasRecusadasTest : public CadastroTest, public ::testing::WithParamInterface<CasoDeRegistro> {
 protected:
  void SetUp() override {
    CadastroTest::SetUp();
    CodigoOpcaoMenu = QStringLiteral("G.1");
    // Every box the program shows, questions included, is seen here: none
    // is scripted, so a question is answered "No" and still counted.
    dialogs.onUnexpected = [](const QString &) {};
  }
  void TearDown() override {
    r.form.reset();
    CodigoOpcaoMenu.clear();
    CadastroTest::TearDown();
  }
  QString Guardado(const QString &coluna) {
    return Valor(QStringLiteral("SELECT ") + coluna + QStringLiteral(" FROM ") + r.tabela + QStringLiteral(" WHERE ") +
                 r.chave);
  }
  // The row open in edit: another field changed, then the date typed.
  void PreparaComData(const QString &digitos) {
    r = GetParam().abre();
    ASSERT_TRUE(r.data && r.outro && r.confirmar && r.cancelar);
    QApplication::processEvents();
    DigitaComTeclas(r.outro, r.outroValor);
    DigitaComTeclas(r.data, digitos);
    digitado = r.data->displayText();
    dataAntes = Guardado(r.coluna);
    dialogs.clearShown();
    rec->statements.clear();
  }
  QString Recusa() const {
    const QString campo = r.ds->FieldByName(r.coluna)->DisplayName();
    return QStringLiteral("Campo ") + campo + QStringLiteral(" não corresponde uma data válida!");
  }

  Registro r;
  QString digitado, dataAntes;
};

TEST_P(DatasRecusadasTest, TheSaveByMnemonicOrClickSaysTheDateOnceAndStops) {
  const struct {
    const char *como;
    std::function<void(Registro &)> salva;
  } roads[] = {
      {"Alt+C", [](Registro &) { ev::Tecla(Qt::Key_C, Qt::AltModifier); }},
      {"clique", [](Registro &x) { ev::Clica(x.confirmar); }},
  };
  for (const auto &road : roads) {
    SCOPED_TRACE(road.como);
    PreparaComData(QStringLiteral("31042024"));
    ASSERT_EQ(QApplication::focusWidget(), r.data);
    road.salva(r);
    ev::Espera(400);
    EXPECT_EQ(dialogs.texts(), QStringList{Recusa()});
    EXPECT_EQ(Sentencas(QStringLiteral("UPDATE")), QStringList());
    EXPECT_EQ(Sentencas(QStringLiteral("INSERT")), QStringList());
    EXPECT_EQ(Guardado(r.coluna), dataAntes);
    EXPECT_EQ(r.ds->State(), DataSetState::Edit);
    EXPECT_EQ(r.data->displayText(), digitado);
    EXPECT_EQ(QApplication::focusWidget(), r.data);
    // Closed as the user closes it: the edit kept so far is dropped.
    r.form->reject();
    r.form.reset();
  }
}

TEST_P(DatasRecusadasTest, CancelarOverTheDateDropsTheEditWithoutAWord) {
  const struct {
    const char *como;
    std::function<void(Registro &)> cancela;
  } roads[] = {
      {"clique", [](Registro &x) { ev::Clica(x.cancelar); }},
      {"Tab e espaço",
       [](Registro &x) {
         x.cancelar->setFocus(Qt::TabFocusReason);
         ev::Tecla(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
       }},
  };
  for (const auto &road : roads) {
    SCOPED_TRACE(road.como);
    PreparaComData(QStringLiteral("31042024"));
    road.cancela(r);
    ev::Espera(400);
    EXPECT_EQ(dialogs.texts(), QStringList());
    EXPECT_EQ(r.ds->State(), DataSetState::Browse);
    EXPECT_EQ(Sentencas(QStringLiteral("UPDATE")), QStringList());
    EXPECT_NE(r.data->displayText(), digitado);
    EXPECT_NE(r.outro->text(), r.outroValor);
    r.form.reset();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cadastros, DatasRecusadasTest,
    ::testing::Values(CasoDeRegistro{"Interventoras", Interventora}, CasoDeRegistro{"Desenvolvedoras", Desenvolvedora},
                      CasoDeRegistro{"AtoData", [] { return Ato("DT_ATO_HOMOLOGATORIO"); }},
                      CasoDeRegistro{"AtoFimCessacao", [] { return Ato("DT_FINAL_CESSACAO"); }},
                      CasoDeRegistro{"AutorizacaoDeUso", Autorizacao}),
    [](const auto &caso) { return std::string(caso.param.nome); });

} // namespace
