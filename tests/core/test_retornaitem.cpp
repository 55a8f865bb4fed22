// The table-value lookup dialog on the engine: criteria from the table's
// columns, values of a column, nearest-value search, confirm rules and the
// refusals of blank or unknown names.
#include "core/uControles.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uRetornaItemDeUmaTabela.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/StatusLine.h"
#include "support/TestDb.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace {

class RetornaItemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    conn = db.connection();
    modulo = std::make_unique<Tdm>(conn.get());
    dm = modulo.get();
    db.engine().execute(QStringLiteral("DELETE FROM VAZORO.TBVOK_FABRICANTE_LACRE"));
    for (const char *v : {"'11222333000181', '1', 'ALFA LACRES'", "'22333444000172', '2', 'BETA SELOS'",
                          "'33444555000163', '3', 'BETA SELOS FILIAL'", "'44555666000154', '4', 'GAMA LACRES'"})
      db.engine().execute(QStringLiteral("INSERT INTO VAZORO.TBVOK_FABRICANTE_LACRE (CD_CNPJ, CD_IE, NM_EMPRESA, "
                                         "DS_ENDERECO, DS_CIDADE, SG_UF, CD_CEP, DS_MARCA_LACRE) VALUES (%1, 'R', 'C', "
                                         "'QZ', '12345678', 'M')")
                              .arg(QString::fromLatin1(v)));
    dialogo = std::make_unique<TfRetornaItemDeUmaTabela>();
  }
  void TearDown() override {
    delete fRetornaItemDeUmaTabela;
    fRetornaItemDeUmaTabela = nullptr;
    dialogo.reset();
    dm = nullptr;
  }
  void abre(const QString &tabela, const QString &campos) {
    dialogo->setTabela(tabela);
    dialogo->setCampos(campos);
    dialogo->FormActivate();
  }
  QStringList valores() const {
    QStringList r;
    for (int i = 0; i < dialogo->cdsPesquisa->RecordCount(); ++i)
      r << dialogo->cdsPesquisa->ValueAt(i, 0).toString();
    return r;
  }

  TestDb db;
  std::unique_ptr<ServerConnection> conn;
  std::unique_ptr<Tdm> modulo;
  ScriptedDialogs dialogs;
  std::unique_ptr<TfRetornaItemDeUmaTabela> dialogo;
};

} // namespace

TEST_F(RetornaItemTest, CriteriosSaoAsColunasCujoNomeOcorreEmCampos) {
  const std::pair<const char *, QStringList> casos[] = {
      {"CD_CNPJ NM_EMPRESA", {"CD_CNPJ", "NM_EMPRESA"}},
      {"CD_CNPJ_USU", {"CD_CNPJ"}},
      {"NM_EMPRESA;CD_CEP;XYZ", {"NM_EMPRESA", "CD_CEP"}},
  };
  for (const auto &[campos, esperado] : casos) {
    abre(QStringLiteral("TBVOK_FABRICANTE_LACRE"), QString::fromLatin1(campos));
    EXPECT_EQ(dialogo->rgFieldLabel->Items(), esperado) << campos;
    EXPECT_EQ(dialogo->rgFiedName, esperado);
    EXPECT_EQ(dialogo->rgFieldLabel->ItemIndex(), 0);
    // The first criterion's distinct values are loaded at once, in order.
    EXPECT_EQ(dialogo->cdsPesquisa->Fields()[0]->FieldName(), esperado.first());
    EXPECT_FALSE(dialogo->Panel1->isHidden());
    EXPECT_TRUE(dialogo->mePesquisa->isEnabled());
  }
  abre(QStringLiteral("TBVOK_FABRICANTE_LACRE"), QStringLiteral("NM_EMPRESA"));
  EXPECT_EQ(valores(), (QStringList{"ALFA LACRES", "BETA SELOS", "BETA SELOS FILIAL", "GAMA LACRES"}));
  EXPECT_TRUE(dialogs.texts().isEmpty());
}

TEST_F(RetornaItemTest, PesquisaPeloInicioEConfirmacao) {
  abre(QStringLiteral("TBVOK_FABRICANTE_LACRE"), QStringLiteral("NM_EMPRESA"));
  EXPECT_FALSE(dialogo->btConfirmar->isEnabled());
  const std::pair<const char *, const char *> casos[] = {
      {"BETA", "BETA SELOS"}, {"beta selos f", "BETA SELOS FILIAL"}, {"C", ""}, {"ZZZ", ""}, {"G", "GAMA LACRES"}};
  for (const auto &[digitado, esperado] : casos) {
    dialogo->mePesquisa->setText(QString::fromLatin1(digitado));
    EXPECT_EQ(dialogo->Edit1->text(), QString::fromLatin1(esperado)) << digitado;
    EXPECT_EQ(dialogo->btConfirmar->isEnabled(), *esperado != 0) << digitado;
  }
  // A click takes the row whatever was typed.
  dialogo->mePesquisa->setText(QStringLiteral("ZZZ"));
  dialogo->DBGrid1->setCurrentIndex(dialogo->dsPesquisa->index(1, 0));
  dialogo->DBGrid1CellClick();
  EXPECT_EQ(dialogo->Edit1->text(), QStringLiteral("BETA SELOS"));
  EXPECT_TRUE(dialogo->btConfirmar->isEnabled());

  // Another criterion replaces the values; the chosen value stays until the next pick.
  dialogo->rgFieldLabel->setItemIndex(0);
  abre(QStringLiteral("TBVOK_FABRICANTE_LACRE"), QStringLiteral("CD_CNPJ NM_EMPRESA"));
  dialogo->rgFieldLabel->setItemIndex(1);
  dialogo->DBGrid1->setCurrentIndex(dialogo->dsPesquisa->index(0, 0));
  dialogo->btOKClick();
  EXPECT_EQ(dialogo->cdsPesquisa->Fields()[0]->FieldName(), QStringLiteral("NM_EMPRESA"));
}

TEST_F(RetornaItemTest, FecharComOkSemValorEhRecusado) {
  abre(QStringLiteral("TBVOK_FABRICANTE_LACRE"), QStringLiteral("NM_EMPRESA"));
  dialogo->setResult(-1);
  dialogo->done(QDialog::Accepted);
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Valor pesquisado não encontrado!"));
  EXPECT_EQ(dialogo->result(), -1);
  dialogo->done(QDialog::Rejected);
  EXPECT_EQ(dialogo->result(), int(QDialog::Rejected));
}

TEST_F(RetornaItemTest, NomesEmBrancoOuDesconhecidosSaoRecusados) {
  const std::pair<const char *, const char *> brancos[] = {{"", "Nome da Tabela não foi informado!"},
                                                           {"   ", "Nome da Tabela não foi informado!"}};
  for (const auto &[tabela, texto] : brancos) {
    try {
      dialogo->setTabela(QString::fromLatin1(tabela));
      ADD_FAILURE() << tabela;
    } catch (const ERotinaErro &e) {
      EXPECT_EQ(e.message(), QString::fromUtf8(texto));
    }
  }
  try {
    RetornaItemDeUmaTabela(nullptr, QStringLiteral("TBVOK_FABRICANTE_LACRE"), QString());
    ADD_FAILURE();
  } catch (const ERotinaErro &e) {
    EXPECT_EQ(e.message(), QStringLiteral("Nome dos campos de referência não foram informados!"));
  }

  // A name the dictionary does not know reaches no statement.
  const int pedidos = conn->requestCount();
  for (const char *tabela : {"TBNAOEXISTE", "TBVOK_MONITOR WHERE 1=1 --", "DUAL"}) {
    abre(QString::fromLatin1(tabela), QStringLiteral("NM_EMPRESA"));
    EXPECT_TRUE(dialogs.lastText().endsWith(QStringLiteral(" não encontrada!"))) << tabela;
    EXPECT_TRUE(dialogo->rgFieldLabel->Items().isEmpty());
    EXPECT_TRUE(dialogo->Panel1->isHidden());
  }
  EXPECT_LE(conn->requestCount() - pedidos, 2); // the dictionary look-ups only

  abre(QStringLiteral("TBVOK_FABRICANTE_LACRE"), QStringLiteral("NADA_DISSO"));
  EXPECT_TRUE(dialogs.lastText().startsWith(
      QStringLiteral("Nenhum parâmetros foi definido nesta requisição!\nGentileza notificar ao responsavel pelo ")));
  EXPECT_TRUE(dialogo->Panel1->isHidden());
}

namespace {

// Runs `acao` on the dialog once it shows its values (the status line lets
// pending events run before the dialog exists and while it loads).
void quandoVisivel(const std::function<void(TfRetornaItemDeUmaTabela *)> &acao) {
  QTimer::singleShot(0, [acao] {
    if (fRetornaItemDeUmaTabela && fRetornaItemDeUmaTabela->isVisible() && !fRetornaItemDeUmaTabela->Panel1->isHidden())
      acao(fRetornaItemDeUmaTabela);
    else
      quandoVisivel(acao);
  });
}

} // namespace

TEST_F(RetornaItemTest, RotinaDevolveOValorConfirmado) {
  StatusLine linha;
  QString visto;
  quandoVisivel([&](TfRetornaItemDeUmaTabela *f) {
    visto = linha.text();
    f->mePesquisa->setText(QStringLiteral("GAMA"));
    f->btConfirmar->click();
  });
  EXPECT_EQ(RetornaItemDeUmaTabela(&linha, QStringLiteral("TBVOK_FABRICANTE_LACRE"), QStringLiteral("NM_EMPRESA")),
            QStringLiteral("GAMA LACRES"));
  EXPECT_EQ(visto, QStringLiteral("Abrindo tabela TBVOK_FABRICANTE_LACRE. Aguarde..."));
  EXPECT_TRUE(linha.text().isEmpty());

  // Reused: the value of the last use is not offered again; Cancel gives nothing.
  quandoVisivel([](TfRetornaItemDeUmaTabela *f) {
    EXPECT_TRUE(f->Edit1->text().isEmpty());
    f->mePesquisa->setText(QStringLiteral("ALFA"));
    f->btCancelar->click();
  });
  EXPECT_EQ(RetornaItemDeUmaTabela(&linha, QStringLiteral("TBVOK_FABRICANTE_LACRE"), QStringLiteral("NM_EMPRESA")),
            QString());
  delete fRetornaItemDeUmaTabela;
  fRetornaItemDeUmaTabela = nullptr;
}
