// The grid tools over a local dataset shown in a table view: filter by cell,
// sort toggling, count, exact sums, date clearing, titles and masks, the
// record as text, and the CSV, text and workbook exports.
#include "core/uFunString.h"
#include "core/uGridTools.h"
#include "core/uLogin.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/SystemServices.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <memory>

namespace {

struct Grade {
  std::unique_ptr<ClientDataSet> ds = std::make_unique<ClientDataSet>();
  std::unique_ptr<QTableView> view = std::make_unique<QTableView>();
  std::unique_ptr<DataSetModel> model;

  void mostra() {
    model = std::make_unique<DataSetModel>(ds.get());
    model->attachView(view.get());
  }
  void seleciona(int linha, const QString &campo) {
    view->setCurrentIndex(model->index(linha, model->columnOf(campo)));
  }
  QStringList coluna(const QString &campo) const {
    QStringList r;
    Field *f = ds->FieldByName(campo);
    for (int i = 0; i < ds->RecordCount(); ++i)
      r << f->TextOf(ds->ValueAt(i, f->Index()), false);
    return r;
  }
};

// NM text, DT date, NR integer, OBS memo, VR money.
std::unique_ptr<Grade> gradeDeExemplo() {
  auto g = std::make_unique<Grade>();
  auto &defs = g->ds->FieldDefs();
  defs << FieldDef{QStringLiteral("NM"), FieldType::String, 20} << FieldDef{QStringLiteral("DT_X"), FieldType::Date}
       << FieldDef{QStringLiteral("NR"), FieldType::Integer} << FieldDef{QStringLiteral("OBS"), FieldType::Memo}
       << FieldDef{QStringLiteral("VR"), FieldType::Decimal, 0, 12, 2};
  g->ds->CreateDataSet();
  struct L {
    const char *nm;
    QDate dt;
    int nr;
    double vr;
  };
  const L linhas[] = {{"BETA", QDate(2020, 2, 1), 2, 1.5},
                      {"ALFA", QDate(2020, 3, 1), 1, 2.25},
                      {"GAMA", QDate(2020, 2, 1), 3, 0.1},
                      {"O'HARA", QDate(2021, 1, 1), 4, 0.2}};
  for (const L &l : linhas) {
    g->ds->Append();
    g->ds->FieldByName(QStringLiteral("NM"))->setValue(QString::fromUtf8(l.nm));
    g->ds->FieldByName(QStringLiteral("DT_X"))->setValue(l.dt);
    g->ds->FieldByName(QStringLiteral("NR"))->setValue(l.nr);
    g->ds->FieldByName(QStringLiteral("OBS"))->setValue(QStringLiteral("nota"));
    g->ds->FieldByName(QStringLiteral("VR"))->setValue(l.vr);
    g->ds->Post();
  }
  g->ds->First();
  g->mostra();
  return g;
}

QString leArquivo(const QString &nome) {
  QFile f(nome);
  if (!f.open(QIODevice::ReadOnly))
    return QStringLiteral("<ausente>");
  QByteArray b = f.readAll();
  if (b.startsWith("\xEF\xBB\xBF"))
    b = b.mid(3);
  else
    return QStringLiteral("<sem BOM>") + QString::fromUtf8(b);
  return QString::fromUtf8(b);
}

} // namespace

TEST(GradeFiltro, DataTextoENumeroFiltramComOValorDigitado) {
  struct Caso {
    const char *campo;
    int linha;
    const char *digitado;
    const char *expressao;
    int registros;
  };
  const Caso casos[] = {{"DT_X", 0, "01/02/2020", "DT_X='01/02/2020'", 2},
                        {"NM", 3, "O'HARA", "NM='O''HARA'", 1},
                        {"NR", 1, "3", "NR=3", 1}};
  for (const Caso &c : casos) {
    auto g = gradeDeExemplo();
    ScriptedDialogs d;
    d.input(QString::fromUtf8(c.digitado), QStringLiteral("Informe conteúdo para: "));
    g->seleciona(c.linha, QString::fromUtf8(c.campo));
    ASSERT_TRUE(FiltraPelaCelula(g->view.get())) << c.campo;
    EXPECT_EQ(g->ds->Filter(), QString::fromUtf8(c.expressao));
    EXPECT_TRUE(g->ds->Filtered());
    EXPECT_EQ(g->ds->RecordCount(), c.registros) << c.campo;
    EXPECT_EQ(CorDaGrade(g->view.get()), CorDaGradeFiltrada());
    // The box offered the cell's own text.
    ASSERT_FALSE(d.shown().isEmpty());
    EXPECT_EQ(d.shown().first().caption, QStringLiteral("Pesquisa de ") + QString::fromUtf8(c.campo));
    EXPECT_EQ(g->model->rowCount(), c.registros);

    EXPECT_TRUE(DesfazFiltro(g->view.get()));
    EXPECT_FALSE(g->ds->Filtered());
    EXPECT_EQ(g->ds->RecordCount(), 4);
    EXPECT_EQ(CorDaGrade(g->view.get()), CorDaJanela());
  }
}

TEST(GradeFiltro, RecusasDeixamODataSetComoEstava) {
  auto g = gradeDeExemplo();
  ScriptedDialogs d;
  const QColor antes = CorDaGrade(g->view.get());
  g->seleciona(0, QStringLiteral("OBS"));
  d.input(QStringLiteral("nota"));
  EXPECT_FALSE(FiltraPelaCelula(g->view.get()));
  EXPECT_EQ(d.lastText(), QStringLiteral("Filtro não aplicável a esta coluna!"));
  EXPECT_EQ(CorDaGrade(g->view.get()), antes);

  g->seleciona(0, QStringLiteral("NR"));
  d.input(QStringLiteral("1 or NR>0"));
  EXPECT_FALSE(FiltraPelaCelula(g->view.get()));
  EXPECT_FALSE(g->ds->Filtered());

  g->seleciona(0, QStringLiteral("NM"));
  d.cancelInput();
  EXPECT_FALSE(FiltraPelaCelula(g->view.get()));

  g->ds->Edit();
  g->ds->FieldByName(QStringLiteral("NM"))->Clear();
  g->ds->Post();
  g->seleciona(0, QStringLiteral("NM"));
  EXPECT_FALSE(FiltraPelaCelula(g->view.get()));
  EXPECT_EQ(d.lastText(), QStringLiteral("Campo nulo não é válido para composição do critério de filtro!"));

  QTableView semDados;
  EXPECT_FALSE(FiltraPelaCelula(&semDados));
  EXPECT_EQ(d.lastText(), QStringLiteral("Nenhum DataSet definido para esta grade!"));
  EXPECT_FALSE(DesfazFiltro(&semDados));
}

TEST(GradeClassificacao, AlternaNaColunaAtualERestauraAoVoltar) {
  auto g = gradeDeExemplo();
  const QStringList asc{"ALFA", "BETA", "GAMA", "O'HARA"};
  const QStringList desc{"O'HARA", "GAMA", "BETA", "ALFA"};
  g->seleciona(0, QStringLiteral("NM"));
  ClassificaColuna(g->view.get(), -1, false);
  EXPECT_EQ(g->coluna(QStringLiteral("NM")), asc);
  ClassificaColuna(g->view.get(), -1, false);
  EXPECT_EQ(g->coluna(QStringLiteral("NM")), desc);
  ClassificaColuna(g->view.get(), -1, false);
  EXPECT_EQ(g->coluna(QStringLiteral("NM")), asc);
  ClassificaColuna(g->view.get(), -1, false);
  EXPECT_EQ(g->coluna(QStringLiteral("NM")), desc);

  // Another column, then back: NM keeps the direction it had.
  ClassificaColuna(g->view.get(), g->model->columnOf(QStringLiteral("NR")), false);
  EXPECT_EQ(g->coluna(QStringLiteral("NR")), (QStringList{"1", "2", "3", "4"}));
  ClassificaColuna(g->view.get(), g->model->columnOf(QStringLiteral("NM")), false);
  EXPECT_EQ(g->coluna(QStringLiteral("NM")), desc);

  // The ascending-only flag on the current index.
  ClassificaColuna(g->view.get(), g->model->columnOf(QStringLiteral("NM")), true);
  EXPECT_EQ(g->coluna(QStringLiteral("NM")), asc);
  ClassificaColuna(g->view.get(), g->model->columnOf(QStringLiteral("NM")), true);
  EXPECT_EQ(g->coluna(QStringLiteral("NM")), asc);

  ScriptedDialogs d;
  QTableView semDados;
  ClassificaColuna(&semDados, -1, false);
  EXPECT_EQ(d.lastText(), QStringLiteral("DataSet não atribuído!"));
}

TEST(GradeContagemESoma, ContaESomaOCampoDaColunaMesmoComCamposOcultos) {
  auto g = gradeDeExemplo();
  ScriptedDialogs d;
  ContaRegistros(g->ds.get());
  EXPECT_EQ(d.lastText(), QStringLiteral("Quantidade atual de registros: 4"));

  // NM hidden: the grid's column 0 is DT_X, column 3 is VR (field 4).
  g->ds->FieldByName(QStringLiteral("NM"))->Visible = false;
  g->model->refreshColumns();
  g->seleciona(0, QStringLiteral("VR"));
  SomaColuna(g->view.get());
  EXPECT_EQ(d.lastText(), QStringLiteral("Soma do campo VR é :\n4,05"));
  g->seleciona(0, QStringLiteral("NR"));
  SomaColuna(g->view.get());
  EXPECT_EQ(d.lastText(), QStringLiteral("Soma do campo NR é :\n10"));

  g->ds->FieldByName(QStringLiteral("NM"))->Visible = true;
  g->model->refreshColumns();
  g->seleciona(0, QStringLiteral("NM"));
  SomaColuna(g->view.get());
  EXPECT_EQ(d.lastText(), QStringLiteral("Aplicável somente a campos númericos"));
  EXPECT_FALSE(g->ds->ControlsDisabled());
}

TEST(GradeContagemESoma, SomaDeValoresMonetariosEhExata) {
  struct Caso {
    std::function<double(int)> valor;
    int n;
    const char *esperado;
  };
  const Caso casos[] = {{[](int i) { return i * 0.1; }, 10000, "5.000.500"},
                        {[](int i) { return i == 1 ? 0.105 : 0.1; }, 10000, "1.000,01"},
                        {[](int i) { return i % 2 ? 1234567.89 : -1234567.88; }, 10000, "50"},
                        {[](int) { return -0.004; }, 1, "0"}};
  for (const Caso &c : casos) {
    ClientDataSet ds;
    ds.FieldDefs() << FieldDef{QStringLiteral("VR"), FieldType::Decimal, 0, 15, 2};
    ds.CreateDataSet();
    for (int i = 1; i <= c.n; ++i) {
      ds.Append();
      ds.FieldByName(QStringLiteral("VR"))->setValue(c.valor(i));
      ds.Post();
    }
    QString soma;
    ASSERT_TRUE(SomaExataDoCampo(&ds, ds.FieldByName(QStringLiteral("VR")), &soma));
    EXPECT_EQ(soma, QString::fromUtf8(c.esperado));
  }
}

TEST(GradeData, AnulaSomenteCamposDataAposConfirmacao) {
  auto g = gradeDeExemplo();
  ScriptedDialogs d;
  g->seleciona(0, QStringLiteral("NM"));
  EXPECT_FALSE(AnulaDataNaGrade(g->view.get()));
  EXPECT_EQ(d.lastText(), QStringLiteral("Coluna atual não é do tipo Data!"));

  g->seleciona(0, QStringLiteral("DT_X"));
  d.no(QStringLiteral("Confirma anulação deste campo Data?"));
  EXPECT_FALSE(AnulaDataNaGrade(g->view.get()));
  EXPECT_FALSE(g->ds->FieldByName(QStringLiteral("DT_X"))->IsNull());

  d.yes(QStringLiteral("Confirma anulação deste campo Data?"));
  EXPECT_TRUE(AnulaDataNaGrade(g->view.get()));
  EXPECT_EQ(g->ds->State(), DataSetState::Edit);
  EXPECT_TRUE(g->ds->FieldByName(QStringLiteral("DT_X"))->IsNull());
  EXPECT_EQ(d.shown().last().caption, QStringLiteral("Anulação de Campo Data"));
  EXPECT_EQ(d.shown().last().defaultButton, int(mbNo));
  g->ds->Cancel();

  // The edit's variant: a null field asks nothing; an edit in progress is refused.
  Field *dt = g->ds->FieldByName(QStringLiteral("DT_X"));
  d.yes();
  EXPECT_TRUE(AnulaDataNoDBEdit(dt));
  EXPECT_TRUE(dt->IsNull());
  const int caixas = int(d.shown().size());
  EXPECT_FALSE(AnulaDataNoDBEdit(dt));
  EXPECT_EQ(int(d.shown().size()), caixas);
  g->ds->Post();
  g->ds->Next();
  g->ds->Edit();
  d.yes();
  EXPECT_FALSE(AnulaDataNoDBEdit(dt));
  EXPECT_FALSE(dt->IsNull());
  g->ds->Cancel();
}

TEST(GradeColunas, LetrasDasColunas) {
  const std::pair<int, const char *> casos[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"}, {256, "IV"}};
  for (const auto &[n, letras] : casos)
    EXPECT_EQ(LetraDaColuna(n), QString::fromUtf8(letras)) << n;
  for (int n : {0, 257, -3}) {
    try {
      LetraDaColuna(n);
      ADD_FAILURE() << n;
    } catch (const ERotinaErro &e) {
      EXPECT_EQ(e.message(), QStringLiteral("Coluna deve estar entre 1 e 256"));
    }
  }
}

// A column is as wide as its field and shows its whole title, also when the
// title is drawn bold as the current column's.
TEST(GradeColunas, LarguraPeloCampoEPeloTituloEmNegrito) {
  Grade g;
  g.ds->FieldDefs() << FieldDef{QStringLiteral("ID_MARCA_CREDENCIADA"), FieldType::Integer}
                    << FieldDef{QStringLiteral("NM"), FieldType::String, 30};
  g.ds->CreateDataSet();
  g.mostra();
  LarguraDasColunasPelosCampos(g.view.get());
  const QHeaderView *h = g.view->horizontalHeader();
  EXPECT_GE(g.view->columnWidth(0), h->sectionSizeHint(0));
  EXPECT_GE(g.view->columnWidth(1), g.view->fontMetrics().horizontalAdvance(QString(30, u'0')));
}

TEST(GradeTitulos, RotulosMascarasEVisibilidade) {
  ClientDataSet ds;
  ds.FieldDefs() << FieldDef{QStringLiteral("ID"), FieldType::Integer}
                 << FieldDef{QStringLiteral("SN_ACESSO"), FieldType::String, 50}
                 << FieldDef{QStringLiteral("ds_login_usuario"), FieldType::String, 30}
                 << FieldDef{QStringLiteral("CD_CNPJ"), FieldType::String, 14}
                 << FieldDef{QStringLiteral("CD_IE"), FieldType::String, 13}
                 << FieldDef{QStringLiteral("IE"), FieldType::String, 13}
                 << FieldDef{QStringLiteral("CD_IE_USU"), FieldType::String, 13}
                 << FieldDef{QStringLiteral("CD_CPF"), FieldType::String, 11}
                 << FieldDef{QStringLiteral("ID_ATESTADO"), FieldType::Decimal, 0, 10, 0}
                 << FieldDef{QStringLiteral("DT_TRANSMISSAO"), FieldType::DateTime}
                 << FieldDef{QStringLiteral("DT_INTERV_INICIO"), FieldType::DateTime}
                 << FieldDef{QStringLiteral("DT_FIM"), FieldType::Date}
                 << FieldDef{QStringLiteral("NF_DATA"), FieldType::String, 8}
                 << FieldDef{QStringLiteral("LACRE6"), FieldType::String, 10}
                 << FieldDef{QStringLiteral("CD_ECF_NUMFAB24"), FieldType::String, 20}
                 << FieldDef{QStringLiteral("XPTO"), FieldType::String, 5};
  ds.CreateDataSet();
  DefineTitulosDasColunas(&ds);
  struct Caso {
    const char *campo;
    const char *rotulo;
    const char *mascara;
    bool visivel;
  };
  const Caso casos[] = {
      {"ID", "ID", "", false},
      {"SN_ACESSO", "Senha", "", false},
      {"ds_login_usuario", "Login-Usuário", "", false},
      {"CD_CNPJ", "CNPJ", "99.999.999/9999-99;0;_", true},
      {"CD_IE", "Insc.Estadual", "", true},
      {"IE", "Insc.Estadual", "", true},
      {"CD_IE_USU", "Insc.Est.Usuário", "999.999999-9999;0;_", true},
      {"CD_CPF", "CPF", "999.999.999-99;0;_", true},
      {"ID_ATESTADO", "Nr.Atestado", "", true},
      {"DT_TRANSMISSAO", "Transmissão", "!00/00/0000-00:00:00;1;_", true},
      {"DT_INTERV_INICIO", "DT_INTERV_INICIO", "!00/00/0000;1;_", true},
      {"DT_FIM", "Data Fim", "!00/00/0000;1;_", true},
      {"NF_DATA", "Data NF", "!0000/00/00;0;_", true},
      {"LACRE6", "Lacre 6", "", true},
      {"CD_ECF_NUMFAB24", "ECF-Nr.Fabricação 24", "", true},
      {"XPTO", "XPTO", "", true},
  };
  for (const Caso &c : casos) {
    Field *f = ds.FieldByName(QString::fromUtf8(c.campo));
    EXPECT_EQ(f->DisplayName(), QString::fromUtf8(c.rotulo)) << c.campo;
    EXPECT_EQ(f->EditMask, QString::fromUtf8(c.mascara)) << c.campo;
    EXPECT_EQ(f->Visible, c.visivel) << c.campo;
    EXPECT_GE(f->DisplayWidth, std::max(f->DisplayName().size(), f->EditMask.size())) << c.campo;
  }
  EXPECT_EQ(ds.FieldByName(QStringLiteral("DT_TRANSMISSAO"))->DisplayFormat, QStringLiteral("dd/mm/yyyy hh:mm:ss"));
  EXPECT_EQ(ds.FieldByName(QStringLiteral("ID_ATESTADO"))->DisplayFormat, QString());
  EXPECT_EQ(ds.FieldByName(QStringLiteral("DT_FIM"))->DisplayFormat, QStringLiteral("dd/mm/yyyy"));
}

TEST(GradeTitulos, MascaraSoParaONumeroInteiroDoTipoNomeadoPorUmaPalavra) {
  // The kind is a whole "_"-separated word of the name (the IE's followed by
  // another, as "IE_" always was); a word that only
  // holds its letters (SERIE) or a piece of the number (NUCLEO, FILIAL, DV)
  // keeps the text as it came.
  const char *const ie = "999.999999-9999;0;_";
  const char *const cnpj = "99.999.999/9999-99;0;_";
  const char *const cpf = "999.999.999-99;0;_";
  const struct {
    const char *campo;
    const char *mascara;
    const char *valor;
    const char *exibido;
  } casos[] = {
      {"NR_SERIE_EQUIPAMENTO", "", "FT0100000123", "FT0100000123"},
      {"EDIT_NR_SERIE_EQUIPAMENTO", "", "BE040000000101", "BE040000000101"},
      {"ECF_SERIE_EQUIPAMENTO", "", "BE040000000101", "BE040000000101"},
      {"CD_IE", "", "1002003004642", "1002003004642"},
      {"CD_IE_FAB", ie, "1002003004642", "100.200300-4642"},
      {"CD_IE_USU", ie, "1002003004642", "100.200300-4642"},
      {"IE_USUARIO", ie, "1002003004642", "100.200300-4642"},
      {"ECF_IE_USUARIO", ie, "1002003004642", "100.200300-4642"},
      {"CD_EMPRESA_IE", "", "1002003004642", "1002003004642"},
      {"MATRIZ_IE", "", "1002003004642", "1002003004642"},
      {"IE_NUCLEO", "", "100200300", "100200300"},
      {"IE_FILIAL", "", "46", "46"},
      {"MATRIZ_IE_DV", "", "42", "42"},
      {"CD_CNPJ", cnpj, "78901234000105", "78.901.234/0001-05"},
      {"CNPJ_EMPRESA", cnpj, "78901234000105", "78.901.234/0001-05"},
      {"CD_NUCLEO_CNPJ_EMP_USR", "", "78901234", "78901234"},
      {"CD_CNPJ_NUCLEO", "", "78901234", "78901234"},
      {"CD_TECNICO_CPF", cpf, "12345678909", "123.456.789-09"},
      {"CD_CPFX", "", "12345678909", "12345678909"},
      {"DS_SERIE", "", "IE_1", "IE_1"},
  };
  ClientDataSet ds;
  for (const auto &c : casos)
    ds.FieldDefs() << FieldDef{QString::fromLatin1(c.campo), FieldType::String, 20};
  ds.CreateDataSet();
  ds.Append();
  for (const auto &c : casos)
    ds.FieldByName(QString::fromLatin1(c.campo))->setAsString(QString::fromLatin1(c.valor));
  ds.Post();
  DefineTitulosDasColunas(&ds);
  DataSetModel modelo(&ds);
  for (const auto &c : casos) {
    SCOPED_TRACE(c.campo);
    EXPECT_EQ(ds.FieldByName(QString::fromLatin1(c.campo))->EditMask, QString::fromLatin1(c.mascara));
    const int coluna = modelo.columnOf(QString::fromLatin1(c.campo));
    ASSERT_GE(coluna, 0);
    EXPECT_EQ(modelo.data(modelo.index(0, coluna)).toString(), QString::fromLatin1(c.exibido));
  }
}

TEST(GradeTitulos, CodigosEAnosSemSeparadorQuantidadesComEle) {
  const struct {
    const char *campo;
    qint64 valor;
    const char *exibido;
  } casos[] = {
      {"ECF_Ano_Autorizacao", 2024, "2024"}, {"NR_ANO_AUTORIZACAO", 2024, "2024"},
      {"ECF_Processamento", 9101, "9101"},   {"CD_MOTIVO", 12, "12"},
      {"ID_MARCA_ECF", 10234, "10234"},      {"QT_LACRES", 1234, "1.234"},
      {"Qtde_Atestados", 12345, "12.345"},   {"VL_TOTAL", 1000, "1.000"},
  };
  ClientDataSet ds;
  for (const auto &c : casos)
    ds.FieldDefs() << FieldDef{QString::fromLatin1(c.campo), FieldType::Integer};
  ds.CreateDataSet();
  ds.Append();
  for (const auto &c : casos)
    ds.FieldByName(QString::fromLatin1(c.campo))->setAsInteger(int(c.valor));
  ds.Post();
  DefineTitulosDasColunas(&ds);
  DataSetModel modelo(&ds);
  for (const auto &c : casos) {
    const int coluna = modelo.columnOf(QString::fromLatin1(c.campo));
    ASSERT_GE(coluna, 0) << c.campo;
    EXPECT_EQ(modelo.data(modelo.index(0, coluna)).toString(), QString::fromLatin1(c.exibido)) << c.campo;
  }
}

TEST(GradeTexto, RegistroComoTextoEmDuasColunas) {
  ClientDataSet ds;
  ds.FieldDefs() << FieldDef{QStringLiteral("NM_EMPRESA"), FieldType::String, 30}
                 << FieldDef{QStringLiteral("VR_BCD"), FieldType::Decimal, 0, 10, 2}
                 << FieldDef{QStringLiteral("DT_TRANSMISSAO"), FieldType::DateTime}
                 << FieldDef{QStringLiteral("DT_FIM"), FieldType::Date}
                 << FieldDef{QStringLiteral("OCULTO"), FieldType::String, 5};
  ds.CreateDataSet();
  ds.Append();
  ds.FieldByName(QStringLiteral("NM_EMPRESA"))->setValue(QStringLiteral("ACME"));
  ds.FieldByName(QStringLiteral("VR_BCD"))->setValue(1.5);
  ds.FieldByName(QStringLiteral("DT_TRANSMISSAO"))->setValue(QDateTime(QDate(2020, 2, 1), QTime(10, 5, 7), Qt::UTC));
  ds.FieldByName(QStringLiteral("DT_FIM"))->setValue(QDate(2021, 12, 31));
  ds.Post();
  DefineTitulosDasColunas(&ds);
  ds.FieldByName(QStringLiteral("OCULTO"))->Visible = false;
  const QString esperado = QStringLiteral("T Í T U L O                          C O N T E Ú D O\r\n") +
                           QString(100, u'-') +
                           QStringLiteral("\r\nUsuário............................: ACME\r\n"
                                          "Transmissão........................: 01/02/2020 - 10:05:07\r\n"
                                          "Data Fim...........................: 31/12/2021\r\n");
  EXPECT_EQ(RegistroComoTexto(&ds), esperado);
}

class GradeExportacao : public ::testing::Test {
 protected:
  void SetUp() override {
    ds.FieldDefs() << FieldDef{QStringLiteral("CD_CNPJ"), FieldType::String, 14}
                   << FieldDef{QStringLiteral("CD_CURTO"), FieldType::String, 12}
                   << FieldDef{QStringLiteral("NM_EMPRESA"), FieldType::String, 40}
                   << FieldDef{QStringLiteral("NR"), FieldType::Integer}
                   << FieldDef{QStringLiteral("VR"), FieldType::Decimal, 0, 12, 2}
                   << FieldDef{QStringLiteral("DT_FIM"), FieldType::Date}
                   << FieldDef{QStringLiteral("DT_TRANSMISSAO"), FieldType::DateTime}
                   << FieldDef{QStringLiteral("ID_AF"), FieldType::Integer};
    ds.CreateDataSet();
    auto linha = [this](const QVariantList &v) {
      ds.Append();
      for (int i = 0; i < v.size(); ++i)
        ds.Fields()[i]->setValue(v[i]);
      ds.Post();
    };
    linha({QStringLiteral("12345678000195"), QStringLiteral("123456789012"), QStringLiteral("a;b Ação"), 7, 1234.5,
           QDate(2020, 2, 1), QDateTime(QDate(2020, 2, 1), QTime(10, 0, 0), Qt::UTC), 1});
    linha({QVariant(), QStringLiteral("X1"), QStringLiteral("O'Hara"), QVariant(), QVariant(), QVariant(), QVariant(),
           2});
    ds.First();
    KeyState::setKeyDown(Qt::Key_Escape, false);
  }
  void TearDown() override { KeyState::setKeyDown(Qt::Key_Escape, false); }
  QString arquivo(const char *nome) const { return dir.filePath(QString::fromUtf8(nome)); }

  QTemporaryDir dir;
  ClientDataSet ds;
  ScriptedDialogs dialogs;
};

TEST_F(GradeExportacao, CsvComApostrofoNosNumerosLongosESemPontoEVirgulaInterno) {
  DefineTitulosDasColunas(&ds);
  ds.FieldByName(QStringLiteral("CD_CNPJ"))->EditMask.clear(); // the raw digits, as a plain query gives them
  ds.Next();
  ASSERT_TRUE(ExportaDataSetParaCSV(&ds, arquivo("c.csv"), nullptr));
  EXPECT_EQ(leArquivo(arquivo("c.csv")),
            QStringLiteral("CNPJ;CD_CURTO;Usuário;NR;VR;Data Fim;Transmissão;ID_AF;\r\n"
                           "'12345678000195;123456789012;a!b Ação;7;1234,5;01/02/2020;01/02/2020 10:00:00;1;\r\n"
                           ";X1;O'Hara;;;;;2;\r\n"));
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Dados exportados com sucesso para: \n\n") + arquivo("c.csv"));
  EXPECT_EQ(ds.RecNo(), 2); // back where it was
  EXPECT_FALSE(ds.ControlsDisabled());
}

TEST_F(GradeExportacao, EscCancelaOCsvEGravaOParcial) {
  KeyState::setKeyDown(Qt::Key_Escape, true);
  dialogs.yes(QStringLiteral("Confirma cancelamento?"));
  EXPECT_FALSE(ExportaDataSetParaCSV(&ds, arquivo("p.csv"), nullptr));
  EXPECT_EQ(dialogs.shown().first().caption, QStringLiteral("Interrupção de Tarefa"));
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Tarefa cancelada pelo usuário!\nArquivo salvo parcialmente."));
  // The line begun is kept, nothing after it.
  EXPECT_EQ(leArquivo(arquivo("p.csv")),
            QStringLiteral("CD_CNPJ;CD_CURTO;NM_EMPRESA;NR;VR;DT_FIM;DT_TRANSMISSAO;ID_AF;\r\n'12345678000195;\r\n"));

  // Answering No goes on to the end and asks once per press.
  KeyState::setKeyDown(Qt::Key_Escape, true);
  dialogs.no(QStringLiteral("Confirma cancelamento?"));
  EXPECT_TRUE(ExportaDataSetParaCSV(&ds, arquivo("q.csv"), nullptr));
  EXPECT_EQ(dialogs.remaining(), 0);
  EXPECT_EQ(leArquivo(arquivo("q.csv")).count(QStringLiteral("\r\n")), 3);
}

TEST_F(GradeExportacao, TextoSeparadoPorPontoEVirgula) {
  ExportaParaArquivoTexto(&ds, arquivo("t.txt"));
  EXPECT_EQ(leArquivo(arquivo("t.txt")),
            QStringLiteral("CD_CNPJ;CD_CURTO;NM_EMPRESA;NR;VR;DT_FIM;DT_TRANSMISSAO;ID_AF;\r\n"
                           "12345678000195;123456789012;a;b Ação;7;1234,50;01/02/2020;01/02/2020 - 10:00:00;1;\r\n"
                           "'';X1;O'Hara;0;0;;;2;\r\n"));
  EXPECT_TRUE(dialogs.texts().isEmpty());
}

TEST_F(GradeExportacao, PlanilhaLidaDeVoltaTemAsMesmasCelulasETipos) {
  const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                           : QStringLiteral("python3");
  QProcess teste;
  teste.start(python, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
  if (!teste.waitForFinished() || teste.exitCode() != 0)
    GTEST_SKIP() << "python3-openpyxl ausente";

  const QString gravado = ExportaParaExcelComCancelamento(&ds, arquivo("p.xls"));
  EXPECT_EQ(gravado, arquivo("p.xlsx"));
  QProcess py;
  py.start(python, {QStringLiteral("-c"),
                    QStringLiteral("import sys, openpyxl\n"
                                   "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                   "for row in ws.iter_rows():\n"
                                   "  print('|'.join('%s:%s' % (type(c.value).__name__, c.value) for c in row))\n"
                                   "print('bold', ws['A1'].font.b)\n"),
                    gravado});
  ASSERT_TRUE(py.waitForFinished(30000));
  const QString saida = QString::fromUtf8(py.readAllStandardOutput());
  EXPECT_EQ(saida,
            QStringLiteral("str:CD_CNPJ|str:CD_CURTO|str:NM_EMPRESA|str:NR|str:VR|str:DT_FIM|str:DT_TRANSMISSAO\n"
                           "str:12345678000195|str:123456789012|str:a;b Ação|str:7|float:1234.5|"
                           "datetime:2020-02-01 00:00:00|datetime:2020-02-01 10:00:00\n"
                           "NoneType:None|str:X1|str:O'Hara|NoneType:None|NoneType:None|NoneType:None|"
                           "NoneType:None\n"
                           "bold True\n"))
      << QString::fromUtf8(py.readAllStandardError()).toStdString();
}

TEST_F(GradeExportacao, CsvIgualAoTextoDeExibicaoDeCadaCampo) {
  // Every kind of value through the export's shortcuts must read as the grid
  // shows it: thousands, negative numbers, old and odd dates, masks with
  // values of the wrong length, ";" inside.
  ClientDataSet v;
  v.FieldDefs() << FieldDef{QStringLiteral("NR"), FieldType::Integer}
                << FieldDef{QStringLiteral("GRANDE"), FieldType::LargeInt}
                << FieldDef{QStringLiteral("DT"), FieldType::Date}
                << FieldDef{QStringLiteral("DH"), FieldType::DateTime}
                << FieldDef{QStringLiteral("CNPJ_X"), FieldType::String, 14}
                << FieldDef{QStringLiteral("CD_CPF"), FieldType::String, 11}
                << FieldDef{QStringLiteral("VR"), FieldType::Decimal, 0, 15, 2};
  v.CreateDataSet();
  for (int i = 0; i < 400; ++i) {
    v.Append();
    v.Fields()[0]->setValue(qlonglong((i % 2 ? -1 : 1) * qint64(i) * 99991));
    v.Fields()[1]->setValue(qlonglong(i) * 1234567891LL);
    v.Fields()[2]->setValue(QDate(i % 3 ? 2020 : 999, 1 + i % 12, 1 + i % 28));
    v.Fields()[3]->setValue(
        QDateTime(QDate(1990 + i % 40, 1 + i % 12, 1 + i % 28), QTime(i % 24, i % 60, (i * 7) % 60), Qt::UTC));
    v.Fields()[4]->setValue(i % 5 == 0 ? QStringLiteral("123;456")
                                       : QStringLiteral("%1").arg(i, i % 4 ? 14 : 9, 10, QLatin1Char('0')));
    v.Fields()[5]->setValue(QStringLiteral("%1").arg(i * 37, 11, 10, QLatin1Char('0')));
    v.Fields()[6]->setValue(i * 10.005 - 7);
    v.Post();
  }
  for (int i = 0; i < 3; ++i) {
    v.Append();
    v.Post(); // nulls
  }
  DefineTitulosDasColunas(&v);
  ASSERT_FALSE(v.FieldByName(QStringLiteral("CNPJ_X"))->EditMask.isEmpty());
  ASSERT_TRUE(ExportaDataSetParaCSV(&v, arquivo("v.csv"), nullptr));
  const QStringList linhas = leArquivo(arquivo("v.csv")).split(QStringLiteral("\r\n"));
  ASSERT_EQ(linhas.size(), v.RecordCount() + 2);
  for (int r = 0; r < v.RecordCount(); ++r) {
    QString esperado;
    for (Field *f : v.Fields()) {
      QString t = f->TextOf(v.ValueAt(r, f->Index()), true).replace(u';', u'!');
      // A text's blanks at the end pad it; they are not written.
      while (f->DataType() == FieldType::String && t.endsWith(u' '))
        t.chop(1);
      if (f->DataType() == FieldType::String && f->Size() > 12 && !t.isEmpty() && t.front().isDigit())
        t.prepend(u'\'');
      esperado += t + u';';
    }
    ASSERT_EQ(linhas[r + 1], esperado) << r;
  }
}

TEST(GradeMenu, ItensDoMenuAlternamFiltroECorDaGrade) {
  auto g = gradeDeExemplo();
  ScriptedDialogs d;
  DefinePaletaDeCores();
  MenuDaGrade m = AnexaFerramentasDaGrade(g->view.get(), {true, {}, {}});
  ASSERT_NE(m.AnularData, nullptr);
  EXPECT_EQ(m.ExibirComoTexto, nullptr);
  EXPECT_TRUE(m.Filtro->isEnabled());
  EXPECT_FALSE(m.DesativarFiltro->isEnabled());
  g->seleciona(0, QStringLiteral("NM"));
  d.input(QStringLiteral("BETA"));
  m.Filtro->trigger();
  EXPECT_FALSE(m.Filtro->isEnabled());
  EXPECT_TRUE(m.DesativarFiltro->isEnabled());
  EXPECT_EQ(CorDaGrade(g->view.get()), CorCinzaClaro);
  EXPECT_EQ(g->ds->RecordCount(), 1);
  m.DesativarFiltro->trigger();
  EXPECT_TRUE(m.Filtro->isEnabled());
  EXPECT_EQ(g->ds->RecordCount(), 4);
  EXPECT_EQ(CorDaGrade(g->view.get()), CorDaJanela());
  m.Contar->trigger();
  EXPECT_EQ(d.lastText(), QStringLiteral("Quantidade atual de registros: 4"));
}

TEST(GradeMenu, ExportacaoOfereceAPastaDasConsultasSalvas) {
  auto g = gradeDeExemplo();
  ScriptedDialogs d;
  QTemporaryDir dir;
  const QString antes = PastaAplicativo;
  PastaAplicativo = dir.path() + u'/';
  MenuDaGrade m = AnexaFerramentasDaGrade(g->view.get(), {true, {}, {}});
  d.file(QString());
  m.Exportar->trigger();
  PastaAplicativo = antes;
  ASSERT_EQ(d.shown().size(), 1);
  // The result viewer's folder, spelt the same: one folder on any disk.
  EXPECT_TRUE(d.shown()[0].value.startsWith(dir.path() + QStringLiteral("/Consultas_Salvas|")));
  EXPECT_TRUE(QFileInfo(dir.path() + QStringLiteral("/Consultas_Salvas")).isDir());
}

TEST(GradeMenu, EditsSomenteLeituraFicamPrateados) {
  QWidget form;
  auto *editavel = new QLineEdit(&form);
  auto *leitura = new QLineEdit(&form);
  leitura->setReadOnly(true);
  auto *desabilitado = new QLineEdit(&form);
  desabilitado->setEnabled(false);
  ColoreDBEditsSomenteLeitura(&form);
  const QColor prata(192, 192, 192);
  EXPECT_EQ(editavel->palette().color(QPalette::Base), CorDaJanela());
  EXPECT_EQ(leitura->palette().color(QPalette::Base), prata);
  EXPECT_EQ(desabilitado->palette().color(QPalette::Base), prata);
}

TEST_F(GradeExportacao, PlanilhaSemArquivoAbreComOProgramaDoSistema) {
  RecordingShell shell;
  Shell::setInstance(&shell);
  ExportaParaExcel(&ds);
  Shell::setInstance(nullptr);
  ASSERT_EQ(shell.opened.size(), 1);
  EXPECT_TRUE(shell.opened.first().endsWith(QStringLiteral(".xlsx")));
  EXPECT_GT(QFileInfo(shell.opened.first()).size(), 0);
  QFile::remove(shell.opened.first());
  EXPECT_EQ(ds.RecNo(), 1);
}
