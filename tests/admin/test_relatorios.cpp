// The numbered reports through their window: the cross-checks on small
// fixtures, the statistics' exact counts, the questions that send nothing,
// the text layouts as a tree, the printout read back from the PDF, the
// interval dialog, the grid's refusals and colours, the export's two roads.
#include "gerente_fixture.h"

#include "admin/uIntervalo_Tempo.h"
#include "admin/uRelatorios.h"
#include "admin/uRelatoriosImpressao.h"
#include "admin/uRelatoriosRegras.h"
#include "core/SqlQuote.h"
#include "core/uAplicativo.h"
#include "core/uGridTools.h"
#include "engine/Engine.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/print/PageCanvas.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/Clock.h"
#include "platform/ui/SystemServices.h"
#include "support/Modal.h"

#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

namespace {

const QString kAssistec = QStringLiteral("ASSISTEC AUTOMAÇÃO COMERCIAL LTDA");
const QString kCaixaForte = QStringLiteral("CAIXA FORTE SERVIÇOS EM ECF LTDA");
const QString kTecnoponto = QStringLiteral("TECNOPONTO MANUTENÇÃO DE EQUIPAMENTOS LTDA");

class RelatoriosTest : public GerenteTest {
 protected:
  void SetUp() override {
    GerenteTest::SetUp();
    UsuarioLogado.Departamento = QStringLiteral("KOVAN");
    ASSERT_TRUE(pasta.isValid());
    pastaAnterior = PastaAplicativo;
    PastaAplicativo = pasta.path() + u'/';
    Clock::setInstance(&relogio);
    Shell::setInstance(&shell);
    DataHoraServidor = QDateTime(QDate(2025, 3, 14), QTime(10, 15, 0));
    Layout = EstadoDoLayout();
    ErroNaPinturaDaGrade = false;
    sql(QStringLiteral("DELETE FROM VAZORO.TBVOK_INTERVENCOES"));
    intervalo = std::make_unique<TfIntervalo_Tempo>();
    form = std::make_unique<TfRelatorios>();
    form->show();
  }
  void TearDown() override {
    form.reset();
    intervalo.reset();
    Shell::setInstance(nullptr);
    Clock::setInstance(nullptr);
    PastaAplicativo = pastaAnterior;
    GerenteTest::TearDown();
  }

  void sql(const QString &s) { db.engine().execute(s); }
  // A certificate with the columns given as SQL literals.
  void certificado(int id, const QString &transmissao, const QList<QPair<QString, QString>> &colunas) {
    QString nomes = QStringLiteral("ID_ATESTADO, DT_TRANSMISSAO");
    QString valores = QString::number(id) + QStringLiteral(", TO_DATE('") + transmissao +
                      QStringLiteral("', 'dd/mm/yyyy hh24:mi')");
    for (const auto &c : colunas) {
      nomes += QStringLiteral(", ") + c.first;
      valores += QStringLiteral(", ") + c.second;
    }
    sql(QStringLiteral("INSERT INTO VAZORO.TBVOK_INTERVENCOES (") + nomes + QStringLiteral(") VALUES (") + valores +
        u')');
  }
  // Runs a cross-check answering the interval dialog with two days.
  void cruzamento(const QString &codigo, const QDate &inicio, const QDate &fim) {
    aoAbrirModal<TfIntervalo_Tempo>([&](TfIntervalo_Tempo &d) {
      d.DateTimePicker1->setDateTime(QDateTime(inicio, QTime(0, 0)));
      d.DateTimePicker2->setDateTime(QDateTime(fim, QTime(0, 0)));
      d.btOK->click();
    });
    form->Executa(codigo);
  }
  // The grid's rows as texts of the given fields.
  QList<QStringList> linhas(const QStringList &campos) {
    QList<QStringList> r;
    ClientDataSet *ds = form->dsRelatorios->dataSet();
    if (!ds || !ds->Active())
      return r;
    for (ds->First(); !ds->Eof(); ds->Next()) {
      QStringList l;
      for (const QString &c : campos)
        l << ds->FieldByName(c)->AsString();
      r << l;
    }
    return r;
  }
  void mostraVisao() { form->PageControl1->setCurrentWidget(form->tsVisualizacao); }
  QStringList arvore() const {
    QStringList r;
    std::function<void(QTreeWidgetItem *, int)> desce = [&](QTreeWidgetItem *i, int nivel) {
      r << QString(nivel, u'>') + i->text(0);
      for (int k = 0; k < i->childCount(); ++k)
        desce(i->child(k), nivel + 1);
    };
    for (int k = 0; k < form->VisaoTreeView->topLevelItemCount(); ++k)
      desce(form->VisaoTreeView->topLevelItem(k), 0);
    return r;
  }
  QString pdf(const QString &nome) {
    form->RvSystem1.allowSetup = false;
    form->RvSystem1.defaultDestination = ReportDestination::File;
    form->RvSystem1.outputFileName = pasta.filePath(nome);
    return form->RvSystem1.outputFileName;
  }

  QTemporaryDir pasta;
  QString pastaAnterior;
  FixedClock relogio{QDateTime(QDate(2025, 3, 14), QTime(10, 15, 0))};
  RecordingShell shell;
  std::unique_ptr<TfIntervalo_Tempo> intervalo;
  std::unique_ptr<TfRelatorios> form;
};

QString Q(const char *s) { return QuotedStr(QString::fromUtf8(s)); }

// --- 1.1 -----------------------------------------------------------------------------------

class CruzamentoTest : public RelatoriosTest {
 protected:
  void SetUp() override {
    RelatoriosTest::SetUp();
    // The predecessor: what it applied.
    certificado(100, QStringLiteral("10/01/2024 09:00"),
                {{"NM_EMITENTE", Q("CAIXA FORTE SERVIÇOS EM ECF LTDA")}, {"NR_LAC_EXT_APLIC_APOS1", Q("L1")},
                 {"NR_LAC_EXT_APLIC_APOS2", Q("L2")}, {"NR_LAC_EXT_APLIC_APOS3", Q("L3")}, {"NR_MFD_APOS", Q("M1")},
                 {"NR_LAC_INT_MFD_APLICADA", Q("X1")}, {"NR_LAC_INT_SB_APLICADA", Q("Y1")}});
    const auto sucessor = [this](int id, const char *quando, const char *r1, const char *r2, const char *r3,
                                 const char *mfd) {
      certificado(id, QString::fromLatin1(quando),
                  {{"NM_EMITENTE", Q("ASSISTEC AUTOMAÇÃO COMERCIAL LTDA")}, {"ID_INTERV_ATS_ANTERIOR", "100"},
                   {"CD_ECF_NUMFAB", Q("FT0100000999")},
                   {"NR_LAC_EXT_REMOV_ANTES1", r1 ? Q(r1) : QStringLiteral("NULL")},
                   {"NR_LAC_EXT_REMOV_ANTES2", Q(r2)}, {"NR_LAC_EXT_REMOV_ANTES3", Q(r3)},
                   {"NR_MFD_ANTES", mfd ? Q(mfd) : QStringLiteral("NULL")}, {"NR_LAC_INT_MFD_REMOVIDA", Q("X1")},
                   {"NR_LAC_INT_SB_REMOVIDA", Q("Y1")}});
    };
    sucessor(101, "11/01/2024 09:00", "L2", "L1", "L3", "M1");  // seals swapped only
    sucessor(102, "12/01/2024 09:00", "L2", "L1", "L3", "M9");  // and another device
    sucessor(103, "13/01/2024 09:00", nullptr, "L2", "L3", nullptr); // nulls only
    sucessor(104, "20/01/2024 10:00", "Q9", "L2", "L3", "M1");  // on the final day, after 00:00
  }
};

TEST_F(CruzamentoTest, SelectsByPositionlessSealsAndBlanksEqualPairsLocally) {
  cruzamento(QStringLiteral("1.1"), QDate(2024, 1, 1), QDate(2024, 1, 20));
  EXPECT_EQ(CodigoOpcaoMenu, QStringLiteral("1.1"));
  EXPECT_EQ(DescricaoOpcaoMenu, QStringLiteral("1.1 - Inconsistências entre lacres/dispositivos removidos e aplicados"));
  const QList<QStringList> r = linhas({QStringLiteral("Atestado"), QStringLiteral("Atestado_Anterior"),
                                       QStringLiteral("Removido1"), QStringLiteral("Aplicado1"),
                                       QStringLiteral("Removido2"), QStringLiteral("Aplicado2"),
                                       QStringLiteral("Removido3"), QStringLiteral("Aplicado3"),
                                       QStringLiteral("MFD_antes"), QStringLiteral("MFD_apos"),
                                       QStringLiteral("Lac_MFD_Removido"), QStringLiteral("Lac_SB_Aplicado")});
  // 101: a seal found in another position selects nothing; 103: nulls select
  // nothing; 104: after the final bound.
  ASSERT_EQ(r.size(), 1);
  EXPECT_EQ(r[0], (QStringList{"102", "100", "L2", "L1", "L1", "L2", "", "", "M9", "M1", "", ""}));
  // The blanking stayed in the client.
  const int pedidos = rec->requests;
  const QStringList enviados = rec->statements;
  ClientDataSet *ds = form->dsRelatorios->dataSet();
  EXPECT_EQ(ds->ChangeCount(), 0);
  ds->Close();
  EXPECT_EQ(rec->requests, pedidos);
  EXPECT_EQ(rec->statements, enviados);
  EXPECT_EQ(rec->containing(QStringLiteral("TBVOK_INTERVENCOES B")).size(), 1);
  EXPECT_TRUE(rec->statements.last().contains(QStringLiteral("to_date('20/01/2024','DD/MM/YYYY')")));
  EXPECT_EQ(form->PageControl1->currentWidget(), form->tsResultado);
}

TEST_F(CruzamentoTest, CancelledIntervalSendsNothingAndEmptyResultSaysSo) {
  const int antes = rec->requests;
  aoAbrirModal<TfIntervalo_Tempo>([](TfIntervalo_Tempo &d) { d.btCancelar->click(); });
  form->Executa(QStringLiteral("1.1"));
  EXPECT_EQ(rec->requests, antes);

  cruzamento(QStringLiteral("1.1"), QDate(2023, 1, 1), QDate(2023, 12, 31));
  cruzamento(QStringLiteral("1.2"), QDate(2023, 1, 1), QDate(2023, 12, 31));
  EXPECT_EQ(mensagens(), (QStringList{QStringLiteral("Dados não encontrados!"),
                                      QStringLiteral("Dados não encontrados para o intervalo 01/01/2023 a 31/12/2023")}));
  EXPECT_EQ(form->stMensagens->text(), QString());
}

TEST_F(CruzamentoTest, ViewLayoutNestsCompaniesAndShowsBlanks) {
  cruzamento(QStringLiteral("1.1"), QDate(2024, 1, 1), QDate(2024, 1, 20));
  mostraVisao();
  const QStringList t = arvore();
  ASSERT_GE(t.size(), 7);
  EXPECT_EQ(t[0], QStringLiteral("Emitente: ") + kAssistec);
  EXPECT_EQ(t[1], QString(230, u'='));
  EXPECT_EQ(t[2], QStringLiteral(">Emitente anterior: ") + kCaixaForte);
  EXPECT_EQ(t[4].left(18), QStringLiteral(">ATESTADO|AT.ANTER"));
  EXPECT_EQ(t[6], QStringLiteral(">00000102|00000100|L2             L1            |L1             L2            |") +
                      QString(14, u' ') + u' ' + QString(14, u' ') + u'|' + QStringLiteral("M9") +
                      QString(18, u' ') + u' ' + QStringLiteral("M1") + QString(18, u' ') + u'|' +
                      QString(15, u' ') + u' ' + QString(15, u' ') + u'|' + QString(15, u' ') + u' ' +
                      QString(15, u' '));
  // The text file of the title: "/" became "_".
  EXPECT_TRUE(QFile::exists(
      pasta.filePath(QStringLiteral("1.1 - Inconsistências entre lacres_dispositivos removidos e aplicados.txt"))));
  EXPECT_TRUE(form->btImprimir->isEnabled());
  // The result tab empties the tree; the view tab makes it again.
  form->PageControl1->setCurrentWidget(form->tsResultado);
  EXPECT_EQ(form->VisaoTreeView->topLevelItemCount(), 0);
  EXPECT_FALSE(form->btImprimir->isEnabled());
  mostraVisao();
  EXPECT_EQ(arvore(), t);
}

TEST_F(CruzamentoTest, ViewScrollsSidewaysInsteadOfCuttingTheLines) {
  form->showNormal();
  form->resize(800, 600);
  cruzamento(QStringLiteral("1.1"), QDate(2024, 1, 1), QDate(2024, 1, 20));
  mostraVisao();
  QApplication::processEvents();
  QTreeWidget *v = form->VisaoTreeView;
  const QFontMetrics medida(v->font());
  // Every line whole within its column, the 230 "=" of the company included.
  int maisLarga = 0;
  std::function<void(QTreeWidgetItem *, int)> mede = [&](QTreeWidgetItem *i, int nivel) {
    maisLarga = std::max(maisLarga, (nivel + 1) * v->indentation() + medida.horizontalAdvance(i->text(0)));
    for (int k = 0; k < i->childCount(); ++k)
      mede(i->child(k), nivel + 1);
  };
  for (int k = 0; k < v->topLevelItemCount(); ++k)
    mede(v->topLevelItem(k), 0);
  EXPECT_GE(maisLarga, medida.horizontalAdvance(QString(230, u'=')));
  EXPECT_GE(v->header()->sectionSize(0), maisLarga);
  EXPECT_EQ(v->textElideMode(), Qt::ElideNone);
  // Wider than the window: the view scrolls to the last column.
  EXPECT_GT(v->horizontalScrollBar()->maximum(), 0);
  EXPECT_GE(v->horizontalScrollBar()->maximum() + v->viewport()->width(), maisLarga);
}

// --- 1.2 -----------------------------------------------------------------------------------

TEST_F(RelatoriosTest, CounterContinuityComparesEachCertificateWithTheNextOfItsEcf) {
  const auto cro = [this](int id, const char *dia, const char *ecf, int antes, int apos) {
    certificado(id, QString::fromLatin1(dia),
                {{"NM_EMITENTE", Q("ASSISTEC AUTOMAÇÃO COMERCIAL LTDA")}, {"NM_EMPRESA", Q("MERCADINHO")},
                 {"CD_ECF_NUMFAB", Q(ecf)}, {"DS_INTERV_MOTIVO", Q("03 - OUTROS")},
                 {"QT_CRO_ANTES", QString::number(antes)}, {"QT_CRO_APOS", QString::number(apos)}});
  };
  cro(201, "01/02/2024 09:00", "FT01", 0, 5);
  cro(202, "02/02/2024 09:00", "FT01", 5, 7);   // continues: no line
  cro(203, "03/02/2024 09:00", "FT01", 10, 12); // a gap of 3
  cro(204, "04/02/2024 09:00", "FT02", 1, 2);   // another ECF: not compared
  cro(205, "05/02/2024 09:00", "FT02", 9, 9);   // the last: compared with nothing after it
  cruzamento(QStringLiteral("1.2"), QDate(2024, 1, 1), QDate(2024, 12, 31));
  ASSERT_EQ(linhas({QStringLiteral("Atestado")}).size(), 5);
  mostraVisao();
  const QStringList t = arvore();
  ASSERT_EQ(t.size(), 5) << t.join(u'\n').toStdString();
  EXPECT_TRUE(t[0].startsWith(QStringLiteral("ATS.Ant Motivo Interventor anterior")));
  EXPECT_EQ(t[2], QStringLiteral("0000202 03     ") + AlinhaEsquerda(kAssistec, 40) +
                      QStringLiteral(" 0000203 03     ") + AlinhaEsquerda(kAssistec, 40) + u' ' +
                      AlinhaEsquerda(QStringLiteral("MERCADINHO"), 40) + u' ' + AlinhaEsquerda(QStringLiteral("FT01"), 40) +
                      u' ' + AlinhaEsquerda(QStringLiteral("3"), 11));
  EXPECT_EQ(t[3], QStringLiteral("0000204 03     ") + AlinhaEsquerda(kAssistec, 40) +
                      QStringLiteral(" 0000205 03     ") + AlinhaEsquerda(kAssistec, 40) + u' ' +
                      AlinhaEsquerda(QStringLiteral("MERCADINHO"), 40) + u' ' + AlinhaEsquerda(QStringLiteral("FT02"), 40) +
                      u' ' + AlinhaEsquerda(QStringLiteral("7"), 11));
  EXPECT_EQ(t[4], QStringLiteral("Fim") + QString(230, u'-'));
}

// The demo's pair the README names: 936 follows 935 of the same company and
// ECF, its restart counter three above where 935 left it.
TEST_F(RelatoriosTest, CounterGapOfTheDemoIsListed) {
  QFile demo(sourcePath(QStringLiteral("appserver/demo/993_demo_relatorios_numerados.sql")));
  ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
  db.engine().runScript(QString::fromUtf8(demo.readAll()));
  cruzamento(QStringLiteral("1.2"), QDate(2024, 10, 1), QDate(2024, 11, 30));
  mostraVisao();
  const QStringList t = arvore();
  const QStringList lacunas = t.filter(QRegularExpression(QStringLiteral("^\\d{7} ")));
  EXPECT_EQ(lacunas, QStringList{QStringLiteral("0000935 02     ") + AlinhaEsquerda(kAssistec, 40) +
                                 QStringLiteral(" 0000936 03     ") + AlinhaEsquerda(kAssistec, 40) + u' ' +
                                 AlinhaEsquerda(QStringLiteral("MERCADINHO BOA ESPERANÇA LTDA"), 40) + u' ' +
                                 AlinhaEsquerda(QStringLiteral("FT0300000935"), 40) + u' ' +
                                 AlinhaEsquerda(QStringLiteral("3"), 11)})
      << t.join(u'\n').toStdString();
}

// --- statistics ------------------------------------------------------------------------------

class EstatisticaTest : public RelatoriosTest {
 protected:
  void SetUp() override {
    RelatoriosTest::SetUp();
    sql(QStringLiteral("UPDATE VAZORO.TBEMPRESA_INTERVENTORA SET ID_SITUACAO=CASE WHEN CD_IE='1002003004316' THEN 2 "
                       "ELSE 1 END"));
    const auto c = [this](int id, const char *quando, const QString &nome, const char *ie, const char *motivo) {
      certificado(id, QString::fromLatin1(quando),
                  {{"NM_EMITENTE", QuotedStr(nome)}, {"CD_EMITENTE_IE", Q(ie)},
                   {"DS_INTERV_MOTIVO", Q(motivo)}});
    };
    c(1, "15/01/2023 10:00", kAssistec, "1002003004154", "01 - INÍCIO");
    c(2, "15/01/2023 11:00", kAssistec, "1002003004154", "02 - REVISÃO");
    c(3, "03/03/2023 09:00", kAssistec, "1002003004154", "01 - INÍCIO");
    c(4, "20/03/2024 09:00", kAssistec, "1002003004154", "04 - CESSAÇÃO");
    c(5, "03/03/2023 09:00", kCaixaForte, "1002003004235", "07 - OUTROS");
    c(6, "05/05/2023 09:00", kTecnoponto, "1002003004316", "01 - INÍCIO");
  }
};

TEST_F(EstatisticaTest, CountsPerCompanyYearMonthDayAndMotive) {
  const struct {
    const char *codigo;
    QStringList campos;
    QList<QStringList> esperado;
  } casos[] = {
      {"2.1.1",
       {"Quantidade", "IE_EMITENTE", "EMITENTE"},
       {{"4", "1002003004154", kAssistec}, {"1", "1002003004235", kCaixaForte}}},
      {"2.1.2",
       {"EMITENTE", "ANO", "TOTAL", "Janeiro", "Marco", "Maio", "Dezembro"},
       {{kAssistec, "2023", "3", "2", "1", "0", "0"},
        {kAssistec, "2024", "1", "0", "1", "0", "0"},
        {kCaixaForte, "2023", "1", "0", "1", "0", "0"},
        {kTecnoponto, "2023", "1", "0", "0", "1", "0"}}},
      {"2.1.3",
       {"EMITENTE", "ANO", "Mes", "TOTAL", "Dia 03", "Dia 05", "Dia 15", "Dia 20"},
       {{kAssistec, "2023", "Janeiro", "2", "0", "0", "2", "0"}}},
      {"2.1.4",
       {"ANO", "TOTAL", "Janeiro", "Marco", "Maio", "Motivo_01", "Motivo_02", "Motivo_04", "Motivo_07"},
       {{"2023", "5", "2", "2", "1", "3", "1", "0", "1"}, {"2024", "1", "0", "1", "0", "0", "0", "1", "0"}}},
      {"2.1.5",
       {"IE_EMITENTE", "TOTAL", "Motivo_01", "Motivo_02", "Motivo_04", "Motivo_07"},
       {{"1002003004154", "4", "2", "1", "1", "0"},
        {"1002003004235", "1", "0", "0", "0", "1"},
        {"1002003004316", "1", "1", "0", "0", "0"}}},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.codigo);
    form->Executa(QString::fromLatin1(c.codigo));
    QList<QStringList> r = linhas(c.campos);
    if (QLatin1String(c.codigo) == QLatin1String("2.1.3")) {
      // Ordered by count: the one busy month first; then the months of one each.
      ASSERT_EQ(r.size(), 5);
      QStringList meses;
      for (const QStringList &l : r)
        meses << l[2];
      EXPECT_TRUE(meses.contains(QStringLiteral("Marco")));
      r = r.mid(0, 1);
    }
    EXPECT_EQ(r, c.esperado);
  }
  EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(EstatisticaTest, LayoutsOfFrequencyReports) {
  form->Executa(QStringLiteral("2.1.1"));
  mostraVisao();
  EXPECT_EQ(arvore(), (QStringList{QStringLiteral("QUANTIDADE    IE                NOME"), QString(224, u'-'),
                                   QStringLiteral("000004        100200300-4154    ") + AlinhaEsquerda(kAssistec, 60),
                                   QStringLiteral("000001        100200300-4235    ") +
                                       AlinhaEsquerda(kCaixaForte, 60)}));
  // A filtered grid: the view is made again from the rows left.
  form->PageControl1->setCurrentWidget(form->tsResultado);
  ClientDataSet *ds = form->dsRelatorios->dataSet();
  ds->setFilter(QStringLiteral("IE_EMITENTE = '1002003004235'"));
  ds->setFiltered(true);
  mostraVisao();
  EXPECT_EQ(arvore().size(), 3);
  EXPECT_TRUE(arvore().last().contains(kCaixaForte));

  form->Executa(QStringLiteral("2.1.5"));
  form->PageControl1->setCurrentWidget(form->tsResultado);
  mostraVisao();
  const QStringList t = arvore();
  ASSERT_EQ(t.size(), 6);
  EXPECT_EQ(Layout.TamanhoFonte, 8);
  EXPECT_EQ(t[2], QStringLiteral("100200300-4154    ") + AlinhaEsquerda(kAssistec, 50) + QStringLiteral("     4") +
                      QStringLiteral("          2          1          0          1          0          0          0"));
}

TEST_F(EstatisticaTest, ReportWithoutLayoutHasNothingToPrint) {
  form->Executa(QStringLiteral("2.1.3"));
  mostraVisao();
  EXPECT_EQ(form->VisaoTreeView->topLevelItemCount(), 0);
  EXPECT_TRUE(form->btImprimir->isEnabled());
  pdf(QStringLiteral("vazio.pdf"));
  form->btImprimir->click();
  EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Não há itens na aba de visualização do relatório!")});
  EXPECT_FALSE(QFile::exists(pasta.filePath(QStringLiteral("vazio.pdf"))));
}

TEST_F(RelatoriosTest, QuestionsOfTaxpayersAndProgramsSendNothingOnNo) {
  for (const char *codigo : {"2.3", "2.4"}) {
    SCOPED_TRACE(codigo);
    const int antes = rec->requests;
    dialogs.no(QStringLiteral("Deseja prosseguir com a execução desta consulta?"));
    form->Executa(QString::fromLatin1(codigo));
    EXPECT_EQ(rec->requests, antes);
    EXPECT_EQ(dialogs.shown().last().caption, QStringLiteral("Consulta"));
    EXPECT_EQ(dialogs.shown().last().defaultButton, mbNo);
  }
  // 2.4 lists only programs registered more than once on one day.
  sql(QStringLiteral("UPDATE VAZORO.TBPAF_ECF SET DT_ALT_REGISTRO=NULL"));
  dialogs.yes();
  form->Executa(QStringLiteral("2.4"));
  EXPECT_EQ(mensagens().last(), QStringLiteral("Dados não encontrados"));
  dialogs.yes();
  form->Executa(QStringLiteral("2.3"));
  EXPECT_FALSE(linhas({QStringLiteral("Quantidade_ECF"), QStringLiteral("IE_Usuario")}).isEmpty());
}

TEST_F(RelatoriosTest, EveryReportRunsOnTheSchemaWithItsColumns) {
  const struct {
    const char *codigo;
    const char *colunas;
  } casos[] = {
      {"1.1", "Atestado Emitente Atestado_Anterior Emitente_Anterior NR_ECF MFD MFD_Protecao MFD_Tipo Removido1 "
              "Aplicado1 Removido2 Aplicado2 Removido3 Aplicado3 MFD_antes MFD_apos Lac_MFD_Removido "
              "Lac_MFD_Aplicado Lac_SB_Removido Lac_SB_Aplicado"},
      {"1.2", "Atestado Motivo Emitente Usuario NR_ECF MFD MFD_Protecao MFD_Tipo CRO_Inicial CRO_Final"},
      {"2.2.1", "CNPJ Empresa Prefixo_Fabricante Quantidade"},
      {"2.2.2", "CNPJ Empresa Prefixo_Fabricante Transmissao Quantidade"},
      {"2.3", "Quantidade_ECF IE_Usuario"},
      {"3.1", "Atestado Ano_Autorizacao Nr_Processamento Emitente Usuario NR_ECF MFD MFD_Protecao MFD_Tipo"},
      {"3.2", "Atestado Ocorrencia Motivo Transmissão Emitente Usuario NR_ECF MFD MFD_Protecao MFD_Tipo "
              "Data_Autorizacao Data_Cessacao Data_Autorizacao Data_Processamento Login_Usuario Nome_Usuario "
              "Telefone Municipio Delegacia_Fiscal"},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.codigo);
    const DataPacket p = db.engine().query(
        RelatoriosNumeradosSql::Consulta(QString::fromLatin1(c.codigo), QDate(2019, 1, 1), QDate(2025, 1, 1)));
    QStringList nomes;
    for (const FieldDef &f : p.fields)
      nomes << f.name;
    EXPECT_EQ(nomes.join(u' '), QString::fromUtf8(c.colunas));
  }
}

TEST_F(RelatoriosTest, SendingMapRestoresTheStatusAndUsesItsOwnDataset) {
  form->stMensagens->showMessage(QStringLiteral("antes"));
  form->Executa(QStringLiteral("2.2.2"));
  EXPECT_EQ(form->dsRelatorios->dataSet(), dm->cdsTempo3);
  EXPECT_EQ(form->stMensagens->text(), QStringLiteral("antes"));
  EXPECT_FALSE(linhas({QStringLiteral("Prefixo_Fabricante")}).isEmpty());
}

TEST_F(RelatoriosTest, EmptyResultKeepsWhateverTheGridShowsAndSaysSo) {
  // Each map shares its dataset with the other one, and every other report
  // shares cdsTempo1: an empty result run over the one the grid shows must
  // leave it there, with the report's message where it has one.
  const QStringList mapa = {QStringLiteral("Prefixo_Fabricante"), QStringLiteral("Quantidade")};
  const QStringList contribuintes = {QStringLiteral("IE_Usuario"), QStringLiteral("Quantidade_ECF")};
  const struct {
    const char *antes;    // the report on show
    const char *vazio;    // the one that finds nothing
    const char *mensagem; // what it says, if anything
  } casos[] = {
      {"2.2.2", "2.2.1", ""}, {"2.2.1", "2.2.2", ""},
      {"2.3", "2.2.1", ""},   {"2.3", "2.1.1", "Dados não encontrados!"},
      {"2.2.2", "2.1.1", "Dados não encontrados!"},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(std::string(c.antes) + " -> " + c.vazio);
    sql(QStringLiteral("DELETE FROM VAZORO.TBVOK_ECF_FAB"));
    sql(QStringLiteral("INSERT INTO VAZORO.TBVOK_ECF_FAB (FL_AUTORIZADO, NR_SERIE_EQUIPAMENTO, DT_TRANSMISSAO, "
                       "CD_CNI, CD_CNPJ_USU, CD_IE_USU, CD_CNPJ_INT, CD_IE_INT, NM_INTERVENTORA, CD_CPAD_DE, "
                       "CD_CPAD_AE, CD_ATO_HOMOLOGATORIO) VALUES ('S', 'FT0100000123', "
                       "TO_DATE('10/01/2024','dd/mm/yyyy'), '010203', '78901234000105', '1002003004642', "
                       "'12345678000195', '1002003004154', 'ASSISTEC', 'X', 'Y', '001/2015')"));
    const bool ehMapa = QByteArray(c.antes).startsWith("2.2.");
    if (!ehMapa)
      dialogs.yes(QStringLiteral("Deseja prosseguir com a execução desta consulta?"));
    form->Executa(QString::fromLatin1(c.antes));
    const QStringList campos = ehMapa ? mapa : contribuintes;
    ClientDataSet *mostrado = form->dsRelatorios->dataSet();
    ASSERT_EQ(mostrado, ehMapa ? dm->cdsTempo3 : dm->cdsTempo1);
    const QList<QStringList> antes = linhas(campos);
    ASSERT_FALSE(antes.isEmpty());
    sql(QStringLiteral("DELETE FROM VAZORO.TBVOK_ECF_FAB"));
    dialogs.clearShown();
    form->Executa(QString::fromLatin1(c.vazio));
    EXPECT_EQ(form->dsRelatorios->dataSet(), mostrado);
    EXPECT_EQ(linhas(campos), antes);
    EXPECT_EQ(form->DBGrid1->model()->rowCount(), antes.size());
    // The maps have no empty message of their own.
    EXPECT_EQ(mensagens(), *c.mensagem ? QStringList{QString::fromUtf8(c.mensagem)} : QStringList());
  }
}

// --- 3.2 -------------------------------------------------------------------------------------

TEST_F(RelatoriosTest, MissingAuthorizationsAndTheirNotes) {
  const auto c = [this](int id, const char *ecf, const char *motivo) {
    certificado(id, QStringLiteral("01/06/2024 09:00"),
                {{"CD_ECF_NUMFAB", Q(ecf)}, {"DS_INTERV_MOTIVO", Q(motivo)}, {"NM_EMITENTE", Q("ASSISTEC")}});
  };
  c(301, "ZZ0000000001", "01 - INÍCIO");
  c(302, "ZZ0000000002", "01 - INÍCIO");
  c(303, "FT0100000123", "01 - INÍCIO"); // its ECF is authorized
  c(304, "ZZ0000000004", "02 - REVISÃO");
  sql(QStringLiteral("DELETE FROM VAZORO.TBVOK_OCORRENCIAS WHERE ID_ATESTADO IN (301, 302)"));
  sql(QStringLiteral("INSERT INTO VAZORO.TBVOK_OCORRENCIAS (ID_ATESTADO, OBS_OCORRENCIA, DT_EDICAO, DS_USUARIO) "
                     "VALUES (301, 'ECF devolvido ao fabricante', SYSDATE, 'ana')"));
  form->Executa(QStringLiteral("3.2"));
  EXPECT_EQ(linhas({QStringLiteral("Atestado"), QStringLiteral("Ocorrencia"), QStringLiteral("Data_Autorizacao_1"),
                    QStringLiteral("Nome_Usuario")}),
            (QList<QStringList>{{"302", "Não", "", ""}, {"301", "Sim", "", ""}}));
  // "Não" says nothing; "Sim" shows the note.
  const int coluna = form->dsRelatorios->columnOf(QStringLiteral("Ocorrencia"));
  const int antes = rec->requests;
  form->DBGrid1CellClick(0, coluna);
  EXPECT_EQ(rec->requests, antes);
  EXPECT_TRUE(mensagens().isEmpty());
  form->DBGrid1CellClick(1, coluna);
  EXPECT_EQ(mensagens(), QStringList{QStringLiteral("Descrição da ocorrência: \n\nECF devolvido ao fabricante")});
  EXPECT_TRUE(rec->statements.last().endsWith(QStringLiteral("WHERE ID_ATESTADO=301")));
  EXPECT_EQ(form->stMensagens->text(), QString());
}

// --- tree, printing ---------------------------------------------------------------------------

TEST(ArvoreDaVisao, EachLeadingTabIsOneLevelDeeper) {
  const QStringList linhas{"a", "\tb", "\t\tc", "\td", "e", "\tf", "\t\tg"};
  EXPECT_EQ(PaisDasLinhas(linhas), (QList<int>{-1, 0, 1, 0, -1, 4, 5}));
  EXPECT_EQ(PaisDasLinhas({}), QList<int>());
}

TEST_F(RelatoriosTest, HeadersAndImages) {
  Layout.TamanhoFonte = 6;
  Layout.LarguraTexto = 153;
  PageDocument doc(QPageSize(QPageSize::A4), QPageLayout::Portrait);
  Layout.PaginaAtual = 4;
  const double corpo = ImpressaoDosRelatorios::Cabecalho2(doc, QStringLiteral("Empresas Credenciadas"));
  EXPECT_DOUBLE_EQ(corpo, 1.0 + 8 * 0.37);
  EXPECT_EQ(Layout.PaginaAtual, 5);
  EXPECT_DOUBLE_EQ(Layout.MargemEsquerda, 0.5);
  EXPECT_DOUBLE_EQ(Layout.EspacoEntreLinhas, 0.3);
  EXPECT_FALSE(Layout.ImprimirCabecalho);
  const QStringList t = doc.texts(0);
  ASSERT_EQ(t.size(), 5);
  EXPECT_EQ(t[0].trimmed(), cfg.authorityText(QStringLiteral("nome")).toUpper());
  EXPECT_EQ(t[2].trimmed(), QStringLiteral("Sistema: ") + cfg.authorityText(QStringLiteral("sistema")) +
                                QStringLiteral(" VOKe"));
  EXPECT_EQ(t[3].trimmed(), QStringLiteral("Relatório: Empresas Credenciadas"));
  EXPECT_EQ(t[4].trimmed(), QStringLiteral("Emissão: 14/03/2025 10:15:00 - Página 5 - Emitente: ") +
                                NomeDoUsuarioWindows());
  for (const DrawStep &s : doc.page(0)) {
    if (s.kind == DrawStep::Text) {
      EXPECT_DOUBLE_EQ(s.x, 5.5);
    }
  }

  // A logo in the program's folder goes on both headers; a width alone keeps
  // the image's proportions.
  QImage logo(200, 50, QImage::Format_RGB32);
  logo.fill(Qt::darkBlue);
  ASSERT_TRUE(logo.save(PastaAplicativo + QStringLiteral("LogoQAL.bmp")));
  PageDocument outro;
  ImpressaoDosRelatorios::PrintImage(outro, 2.0, 3.0, 4.0, 0, QImage(), PastaAplicativo + QStringLiteral("LogoQAL.bmp"));
  ImpressaoDosRelatorios::PrintImage(outro, 2.0, 3.0, 0, 2.0, logo, QString());
  ImpressaoDosRelatorios::Cabecalho(outro);
  QList<DrawStep> imagens;
  for (const DrawStep &s : outro.page(0))
    if (s.kind == DrawStep::Image)
      imagens << s;
  ASSERT_EQ(imagens.size(), 3);
  EXPECT_DOUBLE_EQ(imagens[0].y2, 1.0);
  EXPECT_DOUBLE_EQ(imagens[1].x2, 8.0);
  EXPECT_DOUBLE_EQ(imagens[2].y, 1.5);
  EXPECT_DOUBLE_EQ(imagens[2].x2, 4.5);
  EXPECT_DOUBLE_EQ(imagens[2].y2, 1.5);
}

TEST_F(RelatoriosTest, PrintedTextBreaksPagesWithARuleAndPrintsFindingsInBold) {
  QStringList linhas{QStringLiteral("ZJ/ achado"), QStringLiteral("\tnível um")};
  for (int i = 0; i < 80; ++i)
    linhas << QStringLiteral("linha %1").arg(i);
  DescricaoOpcaoMenu = QStringLiteral("Teste");
  PageDocument doc(QPageSize(QPageSize::A4), QPageLayout::Landscape);
  ImpressaoDosRelatorios::Imprime_VisaoTree(doc, linhas);
  ASSERT_EQ(doc.pageCount(), 2);
  QList<DrawStep> textos;
  for (const DrawStep &s : doc.page(0))
    if (s.kind == DrawStep::Text && s.font.name == QLatin1String("courier new"))
      textos << s;
  EXPECT_TRUE(textos[0].font.bold);
  EXPECT_FALSE(textos[1].font.bold);
  EXPECT_EQ(textos[1].text, QStringLiteral("   nível um"));
  // The page's closing rule of "-", as far as the header's rule reaches.
  EXPECT_GT(textos.last().text.size(), 200);
  EXPECT_EQ(textos.last().text, QString(textos.last().text.size(), u'-'));
  EXPECT_LE(textos.last().x + PageDocument::textWidth(textos.last().text, textos.last().font),
            doc.pageWidth() - 0.5 + 1e-6);
  EXPECT_FALSE(doc.pageHeight() - 1.0 > textos.last().y);
  EXPECT_TRUE(doc.texts(1).join(u'|').contains(QStringLiteral("Página: 2")));

  const QString arquivo = pasta.filePath(QStringLiteral("negrito.pdf"));
  ASSERT_TRUE(savePdf(doc, arquivo, QStringLiteral("Teste")));
  QProcess fontes;
  fontes.start(QStringLiteral("pdffonts"), {arquivo});
  ASSERT_TRUE(fontes.waitForFinished(30000));
  const QString lista = QString::fromUtf8(fontes.readAllStandardOutput());
  EXPECT_TRUE(lista.contains(QStringLiteral("LiberationMono-Bold"))) << lista.toStdString();
  EXPECT_GE(lista.count(QStringLiteral("LiberationMono")), 2) << lista.toStdString();
}

// Words of a PDF page with their left and top, in points.
struct Palavra {
  QString texto;
  double x, y;
};
QList<QList<Palavra>> PalavrasDoPdf(const QString &arquivo, double *largura = nullptr) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), arquivo, QStringLiteral("-")});
  p.waitForFinished(30000);
  const QString html = QString::fromUtf8(p.readAllStandardOutput());
  QList<QList<Palavra>> paginas;
  static const QRegularExpression pagina(QStringLiteral("<page width=\"([0-9.]+)\""));
  static const QRegularExpression palavra(
      QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"[0-9.]+\">([^<]*)</word>"));
  for (const QString &parte : html.split(QStringLiteral("<page "), Qt::SkipEmptyParts).mid(1)) {
    const auto m = pagina.match(QStringLiteral("<page ") + parte);
    if (largura && m.hasMatch())
      *largura = m.captured(1).toDouble();
    QList<Palavra> ws;
    for (auto it = palavra.globalMatch(parte); it.hasNext();) {
      const auto w = it.next();
      ws << Palavra{w.captured(3).replace(QStringLiteral("&amp;"), QStringLiteral("&")), w.captured(1).toDouble(),
                    w.captured(2).toDouble()};
    }
    paginas << ws;
  }
  return paginas;
}

TEST_F(CruzamentoTest, PrintedCrossCheckInLandscapeAndFrequencyInPortrait) {
  cruzamento(QStringLiteral("1.1"), QDate(2024, 1, 1), QDate(2024, 1, 20));
  mostraVisao();
  const QString arquivo = pdf(QStringLiteral("cruzamento.pdf"));
  form->btImprimir->click();
  EXPECT_EQ(form->RvSystem1.orientation, QPageLayout::Landscape);
  EXPECT_EQ(form->RvSystem1.settings.setupTitle, QStringLiteral("Opções de Saída"));
  double largura = 0;
  const auto paginas = PalavrasDoPdf(arquivo, &largura);
  ASSERT_EQ(paginas.size(), 1);
  EXPECT_NEAR(largura, 842, 1);
  const double cm = 72 / 2.54;
  bool consulta = false, pagina = false, tab = false;
  for (int i = 0; i < paginas[0].size(); ++i) {
    const Palavra &w = paginas[0][i];
    if (w.texto == QLatin1String("Consulta:")) {
      consulta = true;
      EXPECT_NEAR(w.x, 5.5 * cm, 1);
      EXPECT_EQ(paginas[0][i + 1].texto, QStringLiteral("1.1"));
    }
    if (w.texto == QStringLiteral("Página:"))
      pagina = paginas[0][i + 1].texto == QLatin1String("1");
    // "\tEmitente anterior:" begins three blanks in: 3 × 0.6 × 6 pt.
    if (w.texto == QLatin1String("anterior:") && paginas[0][i - 1].texto == QLatin1String("Emitente")) {
      tab = true;
      EXPECT_NEAR(paginas[0][i - 1].x, 0.5 * cm + 3 * 3.6, 0.5);
    }
  }
  QStringList todas;
  for (const Palavra &w : paginas[0])
    todas << w.texto;
  EXPECT_TRUE(consulta);
  EXPECT_TRUE(pagina) << todas.join(u' ').toStdString();
  EXPECT_TRUE(tab);
}

TEST_F(EstatisticaTest, FrequencyPrintsInPortrait) {
  form->Executa(QStringLiteral("2.1.1"));
  mostraVisao();
  const QString arquivo = pdf(QStringLiteral("frequencia.pdf"));
  form->btImprimir->click();
  double largura = 0;
  const auto paginas = PalavrasDoPdf(arquivo, &largura);
  ASSERT_EQ(paginas.size(), 1);
  EXPECT_NEAR(largura, 595, 1);
}

// --- the interval dialog ---------------------------------------------------------------------

TEST_F(RelatoriosTest, IntervalDialogRefusesABackwardIntervalForBothButtonsAndKeepsTheDates) {
  IniFile ini(PastaAplicativo + QStringLiteral("CONFIG.INI"));
  IniFile *anterior = ConfigIni;
  ConfigIni = &ini;
  intervalo->show();
  EXPECT_EQ(intervalo->DateTimePicker1->dateTime(), relogio.now().addMonths(-12));
  EXPECT_EQ(intervalo->DateTimePicker2->dateTime(), relogio.now());
  const QDateTime d1(QDate(2024, 5, 10), QTime(0, 0)), d2(QDate(2024, 5, 9), QTime(0, 0));
  intervalo->DateTimePicker1->setDateTime(d1);
  intervalo->DateTimePicker2->setDateTime(d2);
  for (QPushButton *b : {intervalo->btOK, intervalo->btCancelar}) {
    b->click();
    EXPECT_TRUE(intervalo->isVisible());
    EXPECT_EQ(intervalo->DateTimePicker1->dateTime(), d1);
    EXPECT_EQ(intervalo->DateTimePicker2->dateTime(), d2);
  }
  EXPECT_EQ(mensagens(), QStringList(2, QStringLiteral("Data final menor que data inicial!")));
  // Either button writes both dates.
  intervalo->DateTimePicker2->setDateTime(QDateTime(QDate(2024, 6, 1), QTime(0, 0)));
  intervalo->btCancelar->click();
  EXPECT_FALSE(intervalo->isVisible());
  IniFile relido(PastaAplicativo + QStringLiteral("CONFIG.INI"));
  EXPECT_EQ(relido.ReadDateTime(QStringLiteral("INTERVALO_TEMPO"), QStringLiteral("Data1")), d1);
  EXPECT_EQ(relido.ReadDateTime(QStringLiteral("INTERVALO_TEMPO"), QStringLiteral("Data2")),
            QDateTime(QDate(2024, 6, 1), QTime(0, 0)));
  intervalo->show();
  EXPECT_EQ(intervalo->DateTimePicker1->dateTime(), d1);
  intervalo->hide();
  ConfigIni = anterior;
}

// --- the grid ----------------------------------------------------------------------------------

TEST_F(EstatisticaTest, DeleteIsRefusedAndTheRowStays) {
  form->Executa(QStringLiteral("2.1.1"));
  ClientDataSet *ds = form->dsRelatorios->dataSet();
  for (auto mods : {Qt::NoModifier, Qt::ControlModifier}) {
    QKeyEvent tecla(QEvent::KeyPress, Qt::Key_Delete, mods);
    QApplication::sendEvent(form->DBGrid1, &tecla);
  }
  EXPECT_EQ(mensagens(), QStringList(2, QStringLiteral("Exclusão não permitida com esse recurso!")));
  EXPECT_EQ(ds->RecordCount(), 2);
}

TEST(CoresDoRelatorio, PairsStatusesAndTheFailureFlag) {
  const QHash<QString, QString> linha{{"REMOVIDO1", "L1"},  {"APLICADO1", "L2"},  {"REMOVIDO2", "L5"},
                                      {"APLICADO2", "L5"},  {"REMOVIDO3", ""},    {"APLICADO3", "L9"},
                                      {"MFD_ANTES", "M1"},  {"MFD_APOS", "M1"},   {"LAC_MFD_REMOVIDO", "X"},
                                      {"LAC_MFD_APLICADO", "Y"}, {"LAC_SB_REMOVIDO", "S"}, {"LAC_SB_APLICADO", "S"}};
  const auto valorDe = [&](const QString &c) {
    if (!linha.contains(c))
      throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(c));
    return linha.value(c);
  };
  const QColor amarelo(Qt::yellow), janela;
  const struct {
    const char *campo, *titulo, *valor;
    QColor cor;
  } casos[] = {
      {"DS_RECADASTRAMENTO", "Recadastramento", "NÃO RECADASTRADO ", amarelo},
      {"DS_RECADASTRAMENTO", "Recadastramento", "NÃO EXIGIDO", QColor(192, 192, 192)},
      {"DS_RECADASTRAMENTO", "Recadastramento", "RECADASTRADO", janela},
      {"FL_ACESSO_INICIAL", "FL_ACESSO_INICIAL", "Iniciada", amarelo},
      {"FL_ACESSO_INICIAL", "FL_ACESSO_INICIAL", "Gerada", QColor(166, 202, 240)},
      {"Removido1", "Removido1", "L1", amarelo},
      {"Aplicado2", "Aplicado2", "L5", janela},
      {"Removido3", "Removido3", "", janela},  // one side empty
      {"MFD", "MFD", "x", amarelo},            // tested against both MFD pairs
      {"Emitente", "Emitente", "x", janela},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.valor);
    ErroNaPinturaDaGrade = false;
    EXPECT_EQ(CorDaCelulaDoRelatorio(QString::fromLatin1(c.campo), QString::fromLatin1(c.titulo),
                                     QString::fromUtf8(c.valor), valorDe),
              c.cor);
  }
  // A result without the pair's fields: the flag stops the pair rule.
  ErroNaPinturaDaGrade = false;
  const auto semPares = [](const QString &c) -> QString { throw EDatabaseError(c); };
  EXPECT_EQ(CorDaCelulaDoRelatorio(QStringLiteral("MFD"), QStringLiteral("MFD"), QStringLiteral("x"), semPares),
            janela);
  EXPECT_TRUE(ErroNaPinturaDaGrade);
  EXPECT_EQ(CorDaCelulaDoRelatorio(QStringLiteral("Removido1"), QStringLiteral("Removido1"), QStringLiteral("L1"),
                                   valorDe),
            janela);
  EXPECT_EQ(CorDaCelulaDoRelatorio(QStringLiteral("FL_ACESSO_INICIAL"), QStringLiteral("x"), QStringLiteral("Gerada"),
                                   valorDe),
            QColor(166, 202, 240));
  ErroNaPinturaDaGrade = false;
}

TEST_F(RelatoriosTest, ExportIsAWorkbookBelowSixtyThousandRowsAndTextFromThere) {
  ClientDataSet ds(nullptr, QStringLiteral("linhas"));
  ds.FieldDefs().append(FieldDef{QStringLiteral("N"), FieldType::Integer});
  ds.CreateDataSet();
  for (int i = 0; i < 59999; ++i) {
    ds.Append();
    ds.FieldByName(QStringLiteral("N"))->setAsInteger(i);
    ds.Post();
  }
  form->dsRelatorios->setDataSet(&ds);
  form->PopupGrade.Exportar->trigger();
  ASSERT_EQ(shell.opened.size(), 1);
  EXPECT_TRUE(shell.opened[0].endsWith(QStringLiteral(".xlsx")));
  EXPECT_TRUE(dialogs.shown().isEmpty());

  ds.Append();
  ds.FieldByName(QStringLiteral("N"))->setAsInteger(59999);
  ds.Post();
  const QString csv = PastaAplicativo + QStringLiteral("Consultas_Salvas/Consulta_20250314_101500.csv");
  form->PopupGrade.Exportar->trigger();
  EXPECT_EQ(mensagens(),
            QStringList{QStringLiteral("Exportação concluída para o arquivo \n\n") + QDir::toNativeSeparators(csv)});
  EXPECT_EQ(shell.opened.size(), 1);
  QFile f(csv);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll().count('\n'), 60001);
  form->dsRelatorios->setDataSet(nullptr);
}

TEST_F(RelatoriosTest, MenuCaptionsAndPopupTexts) {
  QStringList codigos;
  for (const DefinicaoDeRelatorio &r : RelatoriosNumerados())
    codigos << CodigoDaOpcao(QString::fromUtf8(r.legenda));
  EXPECT_EQ(codigos.join(u' '), QStringLiteral("1.1 1.2 2.1.1 2.1.2 2.1.3 2.1.4 2.1.5 2.2.1 2.2.2 2.3 2.4 3.1 3.2"));
  EXPECT_EQ(form->Item(QStringLiteral("2.2.2"))->text(), QStringLiteral("2.2.2 - Por Data de Envio"));
  EXPECT_EQ(form->PopupGrade.ExibirComoTexto->text(), QStringLiteral("Exibir em outro formato"));
  EXPECT_EQ(form->PopupGrade.Exportar->text(), QStringLiteral("Exportar para Excel/Texto"));
  EXPECT_TRUE(form->windowTitle().startsWith(QStringLiteral("VOKe - v")));
}

} // namespace
