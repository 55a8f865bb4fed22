// The recovery of a lost use authorization: its dialog's rules and checks,
// and the rows it writes from the certificate shown.
#include "atestado_fixture.h"

#include "core/SqlQuote.h"
#include "core/uFunString.h"
#include "core/uLoginState.h"
#include "core/uValidaFormato.h"
#include "documents/uLacracaoInicial_Recuperacao.h"
#include "platform/remote/ServerConnection.h"
#include "platform/ui/StatusLine.h"
#include "support/Modal.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString kSuporte = QStringLiteral("\n\nContate o serviço de suporte técnico pelo email: "
                                        "suporte.voke@sefaz.qz.gov.example");
const QString kAtivo = QStringLiteral("A1B2C3D4E5F60718293A4B5C6D7E8F90");

// Scans the items in order and returns the index of the first one whose text contains `trecho`, or
// -1 if none does. Matching on a part lets the tests pick an item by its act, digest or status
// without knowing the padding of the full item text.
int IndiceCom(QComboBox *c, const QString &trecho) {
  for (int i = 0; i < c->count(); ++i)
    if (c->itemText(i).contains(trecho))
      return i;
  return -1;
}

// The fatal ASSERT_GE sits in a void helper, so a missing item returns from this helper and fails
// the test, but the caller goes on with the combo's previous selection.
void Escolhe(QComboBox *c, const QString &trecho) {
  const int i = IndiceCom(c, trecho);
  ASSERT_GE(i, 0) << trecho.toStdString();
  c->setCurrentIndex(i);
}

// True only when the widget's Base colour is exactly RGB 192,192,192, the grey the dialog gives a
// box it has disabled.
bool Prata(QWidget *w) { return w->palette().color(QPalette::Base) == QColor(192, 192, 192); }

} // namespace

class RecuperacaoTest : public AtestadoTest {
 protected:
  // Order matters: the demo certificates are loaded before the extra act and program rows are
  // inserted, and the pause hook is swapped before the dialog is built. The tests then run without
  // waiting and can compare the exact sequence of pauses asked for.
  void SetUp() override {
    AtestadoTest::SetUp();
    // A missing demo script fails SetUp through the fatal assertion below, before any row is
    // inserted.
    QFile demo(sourcePath(QStringLiteral("appserver/demo/980_demo_certificados.sql")));
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
    db.engine().runScript(QString::fromUtf8(demo.readAll()));
    // An active UAP act whose serial mask takes any number, and a cancelled program of the TCR 18.
    db.engine().execute(QStringLiteral(
        "INSERT INTO VAZORO.TBATO_HOMOLOGATORIO (CD_ATO_HOMOLOGATORIO, DT_ATO_HOMOLOGATORIO, TP_ATO_HOMOLOGATORIO, "
        "DS_MARCA_ECF, DS_MODELO_ECF, DS_VERSAO_SOFTWARE_BASICO, DT_FINAL_AUTORIZACAO, CD_FORMATO_NUM_FABRICACAO, "
        "ID_STATUS, QT_LACRES_EXT, CD_CNI) VALUES ('UAP-009/2020', TO_DATE('01/02/2020','dd/mm/yyyy'), 'UAP', "
        "'PRINTAX', 'PX-UAP 9', '9.0', TO_DATE('31/12/2030','dd/mm/yyyy'), 'INDEFINIDO', 1, 0, 'PX9909')"));
    // The program's developer TCR is stored as '000018'. Tests that type "18" at the TCR prompt
    // find it because the typed value is padded to six digits, as "1234" becomes 001234 in a later
    // test.
    db.engine().execute(QStringLiteral(
        "INSERT INTO VAZORO.TBPAF_ECF (CD_MD5, ID_SITUACAO, DS_APLICATIVO, CD_VERSAO, DS_ARQ_EXEC_PRINC, NM_TAMANHO, "
        "DT_GERACAO, DS_LING_PROG, DS_SO, DS_BD, CD_TCR_EMP_DES, TP_DESENVOLVIMENTO, CD_VERSAO_ER) VALUES "
        "('C0C0C0C0C0C0C0C0C0C0C0C0C0C0C0C0', 4, 'CAIXA VELHO', '0.9', 'CV.EXE', 1, TO_DATE('01/01/2020','dd/mm/yyyy'), "
        "'C', 'LINUX', 'SQLITE', '000018', 'COMERCIALIZÁVEL', '01.06')"));
    // The viewer reads the blank form for each authorization type from these globals.
    ArqFormularioAutorizacao = QStringLiteral("Formulario_0607131.bmp");
    ArqFormularioAutorizacaoTipo2 = QStringLiteral("Formulario_0607115.bmp");
    UsuarioLogado.CodigoPerfil = 1;
    // MensagemRetorno is a global log that grows with each recovery step, so it is emptied here
    // and again in TearDown.
    MensagemRetorno.clear();
    // The previous hook is kept so TearDown can put it back. The replacement captures `this` and
    // must not outlive the fixture.
    pausaAnterior = TfAtestado::PausaDaRecuperacao;
    TfAtestado::PausaDaRecuperacao = [this](int ms) { pausas << ms; };
    dlg = std::make_unique<TfLacracaoInicial_Recuperacao>();
  }
  // The dialog is destroyed first, then the recording hook is replaced, while the fixture it
  // captures still exists.
  void TearDown() override {
    dlg.reset();
    TfAtestado::PausaDaRecuperacao = pausaAnterior;
    MensagemRetorno.clear();
    AtestadoTest::TearDown();
  }
  // An initial sealing of MERCADINHO's ECF FT0100000199 under `ato`, transmitted
  // at 14/03/2025 10:00:00, shown in the viewer.
  void selagem(qint64 id, const QString &ato, const QString &equipamento = QStringLiteral("ECF-IF")) {
    // QuotedStr wraps the act and the equipment type in SQL quotes. The other values are literals
    // already quoted here.
    insereAtestado(id, QStringLiteral("CD_EMPRESA_CNPJ, CD_ECF_ATO, CD_ECF_TIPO_EQUIP, NM_EMPRESA, NM_TECNICO_NOME"),
                   QStringLiteral("'78901234000105', ") + QuotedStr(ato) + u',' + QuotedStr(equipamento) +
                       QStringLiteral(", 'MERCADINHO BOA VISTA LTDA', 'JOSE'"));
    // The serial FT0100000199 set here is the one ecf() filters on, so the rows read back belong
    // to this sealing only.
    db.engine().execute(QStringLiteral("UPDATE VAZORO.TBVOK_INTERVENCOES SET DS_INTERV_MOTIVO='01 - INICIO', "
                                       "CD_ECF_NUMFAB='FT0100000199' WHERE ID_ATESTADO=%1")
                            .arg(id));
    // The opened intervention becomes the viewer's data source, so GeraAutorizacaoECF and
    // RecuperaAutorizacaoPerdida act on this row.
    abreIntervencao(id);
    viewer->dsFonteDados.DataSet = dm->cdsIntervencoes;
  }
  // One column of the ECF's authorization rows, and of its history rows, in order.
  QVariantList colunas(const QString &sql) {
    // Reuses the scratch dataset cdsTempo5. It is cleared before the new command and closed
    // afterwards, so consecutive calls do not see each other's rows.
    ClientDataSet *t = dm->cdsTempo5;
    LimpaClientDataSet(t);
    t->CommandText = sql;
    withConnection(dm->spc(), [t] { t->Open(); });
    QVariantList r;
    for (t->First(); !t->Eof(); t->Next())
      r << (t->Fields().first()->IsNull() ? QVariant() : t->Fields().first()->Value());
    t->Close();
    return r;
  }
  QVariantList ecf(const char *coluna) {
    // Ordering by NR_PROCESSAMENTO keeps several rows in the order the server numbered them, so
    // lists from ecf() and historico() line up.
    return colunas(QStringLiteral("SELECT %1 FROM VAZORO.TBECF WHERE NR_SERIE_EQUIPAMENTO='FT0100000199' ORDER BY "
                                  "NR_PROCESSAMENTO")
                       .arg(QString::fromLatin1(coluna)));
  }
  QVariantList historico(const char *coluna) {
    // History rows are found by DT_TROCA equal to the sealing's transmission time, 14/03/2025
    // 10:00:00.
    return colunas(QStringLiteral("SELECT %1 FROM VAZORO.TBHISTORICO_PAF_UAP WHERE DT_TROCA=TO_DATE('14/03/2025 "
                                  "10:00:00','dd/mm/yyyy hh24:mi:ss') ORDER BY ID_HISTORICO_PAF_UAP")
                       .arg(QString::fromLatin1(coluna)));
  }
  // The dialog as the viewer shows it, with `acao` done while it is open.
  void recupera(std::function<void(TfLacracaoInicial_Recuperacao &)> acao) {
    // The action is registered before the viewer's request, so it is in place when the viewer
    // opens the dialog modally.
    aoAbrirModal<TfLacracaoInicial_Recuperacao>(std::move(acao));
    viewer->GeraAutorizacaoECF(1);
  }

  std::unique_ptr<TfLacracaoInicial_Recuperacao> dlg;
  // Every pause the code under test asks for, in milliseconds and in order.
  QList<int> pausas;
  std::function<void(int)> pausaAnterior;
};

TEST_F(RecuperacaoTest, AnEcfWithoutAccessoryGetsItsRowAndTheNextRequestDrawsIt) {
  // An ECF-PDV sealing needs no accessory, so the dialog disables the accessory group and the
  // recovery writes a row without type or digest.
  selagem(7001, QStringLiteral("015/2014"), QStringLiteral("ECF-PDV"));
  bool habilitado = true;
  QString titulo;
  recupera([&](TfLacracaoInicial_Recuperacao &f) {
    habilitado = f.GroupBoxAcessorios->isEnabled();
    titulo = f.GroupBoxAcessorios->title();
    f.btOk->click();
  });
  EXPECT_FALSE(habilitado);
  EXPECT_EQ(titulo, QStringLiteral("Acessórios: (NÃO EXIGIDO: ECF-PDV)"));
  EXPECT_TRUE(dialogs.wasShown(QStringLiteral("Tipo de acessórios não exigido para este equipamento!\n\nClique OK e "
                                              "<Prosseguir> para gerar a autorização")));
  // The log and the support line; no document in this run.
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Autorização de uso do ECF: OK\n") + kSuporte);
  EXPECT_FALSE(QDir(PastaAplicativo + QStringLiteral("Autorizacoes_PDF_Geradas")).exists());
  EXPECT_TRUE(viewer->stMensagens->text().isEmpty());
  // The server numbered the row by the transmission's year.
  ASSERT_EQ(ecf("NR_ANO_AUTORIZACAO"), QVariantList{2025.0});
  EXPECT_GT(ecf("NR_PROCESSAMENTO").value(0).toDouble(), 0);
  EXPECT_EQ(ecf("DT_AUTORIZACAO").value(0).toDateTime(), QDateTime(QDate(2025, 3, 14), QTime(10, 0)));
  EXPECT_EQ(ecf("NM_VOK"), QVariantList{7001.0});
  EXPECT_EQ(ecf("CD_TCR_INTERVENTORA"), QVariantList{QStringLiteral("000018")});
  EXPECT_EQ(ecf("DS_RECADASTRAMENTO"), QVariantList{QStringLiteral("NÃO EXIGIDO")});
  EXPECT_EQ(ecf("TP_ACESSORIO"), QVariantList{QVariant()});
  EXPECT_EQ(ecf("CD_MD5"), QVariantList{QVariant()});
  EXPECT_TRUE(historico("NR_PROCESSAMENTO").isEmpty());
  // Acts read (pause first), the insert (pause before it); no history.
  EXPECT_EQ(pausas, (QList<int>{100, 100}));

  // With the row now present, the same request draws the document. Its file name carries the
  // certificate number padded to seven digits, 7001 → 0007001, and the company's IE.
  viewer->GeraAutorizacaoECF(1);
  EXPECT_TRUE(QFileInfo::exists(PastaAplicativo + QStringLiteral("Autorizacoes_PDF_Geradas/Autorizacao_Ref_Atestado_"
                                                                 "0007001_Tipo_1_IE1002003004154.PDF")))
      << dialogs.texts().join(u'|').toStdString();
}

TEST_F(RecuperacaoTest, APafProgramIsChosenFromTheDevelopersListAndStartsTheHistory) {
  selagem(7002, QStringLiteral("001/2015"));
  QStringList passos;
  recupera([&](TfLacracaoInicial_Recuperacao &f) {
    passos << f.GroupBoxAcessorios->title();
    // Index 1 is the PAF type: it enables the digest box and its search button and disables the
    // act box.
    f.ComboTipoAcessorio->setCurrentIndex(1);
    EXPECT_TRUE(f.ComboMD5->isEnabled());
    EXPECT_TRUE(f.btBuscaMD5->isEnabled());
    EXPECT_FALSE(f.ComboUAP->isEnabled());
    EXPECT_TRUE(Prata(f.ComboUAP));
    // OK with no program list yet is refused with the "MD5 não informado" text.
    f.btOk->click(); // no list yet
    passos << dialogs.lastText();
    // Queues the answer the next TCR prompt receives when the search button asks for it.
    dialogs.input(QStringLiteral("18"));
    f.btBuscaMD5->click();
    passos << dialogs.lastText() << f.ComboMD5->currentText();
    // The cancelled program inserted in SetUp is chosen so OK refuses it with its status and "Uso
    // não autorizado!".
    Escolhe(f.ComboMD5, QStringLiteral("CANCELADO"));
    f.btOk->click();
    passos << dialogs.lastText();
    Escolhe(f.ComboMD5, kAtivo);
    f.btOk->click();
  });
  ASSERT_EQ(passos.size(), 5) << passos.join(u'|').toStdString();
  EXPECT_EQ(passos[0], QStringLiteral("Acessórios ECF-IF"));
  EXPECT_TRUE(passos[1].startsWith(QStringLiteral("MD5 não informado! Clique no botão com os símbolos [...]")));
  EXPECT_TRUE(passos[2].startsWith(QStringLiteral("Encontrados ")));
  // Right after the list is built, the box shows no current text until an item is chosen.
  EXPECT_TRUE(passos[3].isEmpty()) << "a list made anew leaves the box empty";
  EXPECT_TRUE(passos[4].startsWith(QStringLiteral("PAF-ECF ( C0C0C0C0C0C0C0C0C0C0C0C0C0C0C0C0 Versão 0.9  CANCELADO")));
  EXPECT_TRUE(passos[4].endsWith(QStringLiteral(" )\nUso não autorizado!")));

  EXPECT_EQ(dialogs.lastText(),
            QStringLiteral("Autorização de uso do ECF: OK\nAtualização de Histórico: OK\n") + kSuporte);
  EXPECT_EQ(ecf("TP_ACESSORIO"), QVariantList{QStringLiteral("PAF")});
  EXPECT_EQ(ecf("CD_MD5"), QVariantList{kAtivo});
  // The history takes the numbers the server gave.
  EXPECT_EQ(historico("NR_ANO_AUTORIZACAO"), ecf("NR_ANO_AUTORIZACAO"));
  EXPECT_EQ(historico("NR_PROCESSAMENTO"), ecf("NR_PROCESSAMENTO"));
  EXPECT_EQ(historico("CD_MD5"), QVariantList{kAtivo});
  EXPECT_EQ(historico("CD_TCR_INTERVENTORA"), QVariantList{QStringLiteral("000018")});
  EXPECT_EQ(historico("DT_TROCA").value(0).toDateTime(), QDateTime(QDate(2025, 3, 14), QTime(10, 0)));
  // The PAF recovery adds a 300 ms pause, taken before the history insert, to the two 100 ms ones.
  EXPECT_EQ(pausas, (QList<int>{100, 100, 300}));

  // The next request draws the document with the program.
  viewer->GeraAutorizacaoECF(1);
  EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("Arquivo salvo na pasta")))
      << dialogs.lastText().toStdString();
}

TEST_F(RecuperacaoTest, TheDeveloperTcrIsAskedUntilDigitsAndTypingInTheMd5ListIsRefused) {
  selagem(7003, QStringLiteral("001/2015"));
  // The dialog is driven directly here, without the viewer opening it.
  dlg->FormShow();
  dlg->ComboTipoAcessorio->setCurrentIndex(1);
  dialogs.clearShown();
  // Three queued answers are traced in the expectation below. The empty one is refused as not
  // given, "12-3" is refused for its dash, and "1234" is padded to 001234 and finds no program.
  dialogs.input(QStringLiteral("")).input(QStringLiteral("12-3")).input(QStringLiteral("1234"));
  dlg->btBuscaMD5->click();
  EXPECT_EQ(dialogs.texts(),
            (QStringList{QStringLiteral("Informe TCR da empresa desenvolvedora:"),
                         QStringLiteral("Parâmetro TCR não informado!"),
                         QStringLiteral("Informe TCR da empresa desenvolvedora:"),
                         QStringLiteral("TCR deve conter somente dígitos e\nsem formatação com caracteres de "
                                        "\"máscara\"!"),
                         QStringLiteral("Informe TCR da empresa desenvolvedora:"),
                         QStringLiteral("Nenhum registro encontrado para esse TCR (001234)")}));
  // Only the padded, all-digit value reaches the server. The two refused answers send no query.
  EXPECT_EQ(rec->containing(QStringLiteral("CD_TCR_EMP_DES='001234'")).size(), 1);
  EXPECT_TRUE(dlg->stMensagens->text().isEmpty());

  dialogs.input(QStringLiteral("18"));
  dlg->btBuscaMD5->click();
  Escolhe(dlg->ComboMD5, kAtivo);
  const QString escolhido = dlg->ComboMD5->currentText();
  dialogs.clearShown();
  // A typed letter and a backspace each bring the refusal message once, and the chosen text stays
  // as it was.
  QKeyEvent letra(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  QApplication::sendEvent(dlg->ComboMD5->lineEdit(), &letra);
  QKeyEvent apaga(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
  QApplication::sendEvent(dlg->ComboMD5->lineEdit(), &apaga);
  EXPECT_EQ(dialogs.texts(), QStringList(2, QStringLiteral("Modificação não permitida neste campo!\nSelecione um "
                                                           "item da lista disponível nesta caixa")));
  EXPECT_EQ(dlg->ComboMD5->currentText(), escolhido);
  // The values the recovery takes: the digest alone.
  EXPECT_EQ(dlg->Valores().tipo, QStringLiteral("PAF"));
  EXPECT_EQ(dlg->Valores().md5, kAtivo);
  // The Down key changes the selection without a message, since it only moves through the list.
  QKeyEvent seta(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  QApplication::sendEvent(dlg->ComboMD5->lineEdit(), &seta);
  EXPECT_EQ(dialogs.texts().size(), 2) << "moving through the list is no typing";
  EXPECT_NE(dlg->ComboMD5->currentText(), escolhido);
  // Each showing starts again with no type and no program list.
  dlg->FormShow();
  EXPECT_TRUE(dlg->ComboTipoAcessorio->currentText().isEmpty());
  EXPECT_EQ(dlg->ComboMD5->count(), 0);
  EXPECT_FALSE(dlg->ComboMD5->isEnabled());
}

TEST_F(RecuperacaoTest, UapChecksOnClosing) {
  selagem(7004, QStringLiteral("001/2015"));
  dlg->FormShow();
  // Index 2 is the UAP type: the act box and the number field are enabled, and the digest box and
  // search button are disabled.
  dlg->ComboTipoAcessorio->setCurrentIndex(2);
  EXPECT_TRUE(dlg->ComboUAP->isEnabled());
  EXPECT_TRUE(dlg->NM_FABRICAO_UAP->isEnabled());
  EXPECT_FALSE(dlg->ComboMD5->isEnabled());
  EXPECT_FALSE(dlg->btBuscaMD5->isEnabled());
  // The suspended act stays in the list, with its status and date appended to the item text, but
  // nothing is preselected.
  const int suspenso = IndiceCom(dlg->ComboUAP, QStringLiteral("UAP-004/2018"));
  ASSERT_GE(suspenso, 0);
  EXPECT_TRUE(dlg->ComboUAP->itemText(suspenso).endsWith(QStringLiteral("-> SUSPENSO   em 30/06/2024")));
  EXPECT_TRUE(dlg->ComboUAP->currentText().isEmpty());

  const struct {
    const char *ato; // a part of the item chosen; empty: none
    const char *numero;
    QString esperado; // the text shown; empty: the dialog closes
  } casos[] = {
      // The act's later check replaces the first text.
      {"", "4455", QStringLiteral("Ato de Registro UAP não informado!")},
      {"UAP-009/2020", "", QStringLiteral("<Número de Fabricação UAP> não informado!")},
      {"UAP-009/2020", "44a5", QStringLiteral("<Número de Fabricação UAP> somente dígitos!")},
      {"UAP-004/2018", "4455",
       QStringLiteral("Ato de Registro UAP-004/2018        PX-UAP 2         2.0        -> SUSPENSO   em 30/06/2024,\n"
                      "Uso não autorizado!")},
      // The ECF's serial against the act's mask.
      {"UAP-003/2017", "4455", ValidaFormato(QStringLiteral("FT0100000199"), QStringLiteral("9999999999"))},
      {"UAP-009/2020", "4455", QString()},
  };
  for (const auto &k : casos) {
    SCOPED_TRACE(k.ato);
    // Clearing the selection first keeps one case's act from carrying into the next.
    dlg->ComboUAP->setCurrentIndex(-1);
    if (*k.ato)
      Escolhe(dlg->ComboUAP, QString::fromLatin1(k.ato));
    dlg->NM_FABRICAO_UAP->setText(QString::fromLatin1(k.numero));
    dialogs.clearShown();
    // FormCloseQuery returns true exactly when no message is shown. Each case expects at most one
    // text, the last check made.
    EXPECT_EQ(dlg->FormCloseQuery(), k.esperado.isEmpty());
    EXPECT_EQ(dialogs.texts(), k.esperado.isEmpty() ? QStringList() : QStringList{k.esperado});
  }
  // Shows that the mask case above expects a real message, so it cannot pass by matching an empty
  // list.
  EXPECT_FALSE(ValidaFormato(QStringLiteral("FT0100000199"), QStringLiteral("9999999999")).isEmpty());
  // Valores reflects the last case's accepted act and number, and carries no digest for a UAP
  // recovery.
  const ValoresDaRecuperacao v = dlg->Valores();
  EXPECT_EQ(v.uap, QStringLiteral("UAP-009/2020"));
  EXPECT_EQ(v.fab, QStringLiteral("4455"));
  EXPECT_TRUE(v.md5.isEmpty());

  // No type at all, and one that is neither.
  dlg->ComboTipoAcessorio->setCurrentIndex(0);
  EXPECT_TRUE(dlg->ComboUAP->currentText().isEmpty()) << "a disabled box is emptied";
  EXPECT_TRUE(dlg->NM_FABRICAO_UAP->text().isEmpty());
  dialogs.clearShown();
  EXPECT_FALSE(dlg->FormCloseQuery());
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("<Tipo Acessório> não informado!"));
  // A typed type outside the list is refused separately from an empty one.
  dlg->ComboTipoAcessorio->setEditText(QStringLiteral("XYZ"));
  EXPECT_FALSE(dlg->FormCloseQuery());
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Tipo de Acessório inválido: informe PAF ou UAP!"));
}

TEST_F(RecuperacaoTest, AUapRecoveryAndBothAccessoriesAtOnce) {
  selagem(7005, QStringLiteral("001/2015"));
  dlg->FormShow();
  dlg->ComboTipoAcessorio->setCurrentIndex(2);
  Escolhe(dlg->ComboUAP, QStringLiteral("UAP-009/2020"));
  dlg->NM_FABRICAO_UAP->setText(QStringLiteral("4455"));
  // A program besides the act: nothing is written.
  dlg->ComboMD5->setEditText(kAtivo + QStringLiteral(" Versão 3.2.1  ATIVO"));
  // Clearing the recorded statements makes the check below see only this call's SQL.
  rec->statements.clear();
  viewer->RecuperaAutorizacaoPerdida();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Detectado concomitância entre <Ato UAP> e <MD5>!\nVerifique a tela de "
                                               "<Dados Complementares>"));
  EXPECT_TRUE(rec->containing(QStringLiteral("INSERT")).isEmpty());

  dlg->ComboMD5->setEditText(QString());
  // With the digest box empty, the same recovery writes the ECF row and the history.
  viewer->RecuperaAutorizacaoPerdida();
  EXPECT_EQ(MensagemRetorno, QStringLiteral("Autorização de uso do ECF: OK\nAtualização de Histórico: OK\n"));
  EXPECT_EQ(ecf("CD_ATO_REGISTRO_UAP"), QVariantList{QStringLiteral("UAP-009/2020")});
  // The fabrication number is stored as a number, so it reads back as the double 4455.
  EXPECT_EQ(ecf("NM_FABRICAO_UAP"), QVariantList{4455.0});
  EXPECT_EQ(historico("TP_ACESSORIO"), QVariantList{QStringLiteral("UAP")});
  EXPECT_EQ(historico("CD_ATO_REGISTRO_UAP"), QVariantList{QStringLiteral("UAP-009/2020")});
  EXPECT_EQ(historico("NM_FABRICACAO_UAP"), QVariantList{4455.0});
  EXPECT_EQ(historico("NR_PROCESSAMENTO"), ecf("NR_PROCESSAMENTO"));
}

TEST_F(RecuperacaoTest, FailedTriesAreLoggedWithTheirPauses) {
  const struct {
    const char *nome;
    std::function<bool(const QString &)> recusa;
    QString log;
    QList<int> pausas;
  } casos[] = {
      {"first insert refused",
       [n = std::make_shared<int>(0)](const QString &s) {
         return s.startsWith(QStringLiteral("INSERT INTO VAZORO.TBECF")) && ++*n == 1;
       },
       QStringLiteral("Autorização de uso do ECF - Tentativa 1: Erro\nAutorização de uso do ECF: OK\n"
                      "Atualização de Histórico: OK\n"),
       {100, 100, 100, 300}},
      {"history refused",
       [](const QString &s) { return s.contains(QStringLiteral("TBHISTORICO_PAF_UAP")); },
       QStringLiteral("Autorização de uso do ECF: OK\nAtualização de Histórico - Tentativa 1: Erro\n"
                      "Atualização de Histórico - Tentativa 2: Erro\n"),
       {100, 300, 1000, 300, 1000}},
      {"no row to read back",
       [](const QString &s) { return s.startsWith(QStringLiteral("INSERT INTO VAZORO.TBECF")); },
       QStringLiteral("Autorização de uso do ECF - Tentativa 1: Erro\nAutorização de uso do ECF - Tentativa 2: "
                      "Erro\nAtualização de Histórico - Tentativa 2: Erro\n"),
       {100, 100, 100, 100, 300, 300}},
  };
  // The dialog is shown and a program is chosen once. Every case then reruns the recovery with the
  // same choice.
  selagem(7006, QStringLiteral("001/2015"));
  dlg->FormShow();
  dlg->ComboTipoAcessorio->setCurrentIndex(1);
  dialogs.input(QStringLiteral("18"));
  dlg->btBuscaMD5->click();
  Escolhe(dlg->ComboMD5, kAtivo);
  for (const auto &k : casos) {
    SCOPED_TRACE(k.nome);
    // Each case starts with no ECF row and no history from the transmission day, so earlier cases'
    // inserts do not change the next one's path.
    db.engine().execute(QStringLiteral("DELETE FROM VAZORO.TBECF WHERE NR_SERIE_EQUIPAMENTO='FT0100000199'"));
    db.engine().execute(QStringLiteral("DELETE FROM VAZORO.TBHISTORICO_PAF_UAP WHERE DT_TROCA>=TO_DATE('14/03/2025',"
                                       "'dd/mm/yyyy')"));
    MensagemRetorno.clear();
    pausas.clear();
    // The refusal rule is active only around the recovery call and is reset before the checks.
    rec->recusa = k.recusa;
    viewer->RecuperaAutorizacaoPerdida();
    rec->recusa = nullptr;
    EXPECT_EQ(MensagemRetorno, k.log);
    EXPECT_EQ(pausas, k.pausas);
  }
}

// In the demo's data ASSISTEC's initial sealing 914 has lost its authorization;
// the technician gives the PAF of the TCR 18 and the next request draws it.
class RecuperacaoDemoTest : public AtestadoTest {};

TEST_F(RecuperacaoDemoTest, TheInitialSealingWithoutAuthorizationIsRecoveredAndThenDrawn) {
  QDir dir(sourcePath(QStringLiteral("appserver/demo")));
  // Every demo script is run in file-name order, so scripts that depend on earlier ones find their
  // rows.
  for (const QString &nome : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
    QFile f(dir.filePath(nome));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    db.engine().runScript(QString::fromUtf8(f.readAll()));
  }
  ArqFormularioAutorizacao = QStringLiteral("Formulario_0607131.bmp");
  UsuarioLogado.CodigoPerfil = 1;
  MensagemRetorno.clear();
  const auto pausa = TfAtestado::PausaDaRecuperacao;
  // The pause is made a no-op here, since this test does not record pauses.
  TfAtestado::PausaDaRecuperacao = [](int) {};
  TfLacracaoInicial_Recuperacao dialogo;
  abreIntervencao(914);
  viewer->dsFonteDados.DataSet = dm->cdsIntervencoes;
  aoAbrirModal<TfLacracaoInicial_Recuperacao>([this](TfLacracaoInicial_Recuperacao &f) {
    f.ComboTipoAcessorio->setCurrentIndex(1);
    dialogs.input(QStringLiteral("18"));
    f.btBuscaMD5->click();
    // The item is matched by its "ATIVO" status rather than by a digest.
    Escolhe(f.ComboMD5, QStringLiteral("ATIVO"));
    f.btOk->click();
  });
  // The first request runs the recovery and ends with the log and support line. The second finds
  // the row and saves the document.
  viewer->GeraAutorizacaoECF(1);
  EXPECT_TRUE(dialogs.lastText().startsWith(
      QStringLiteral("Autorização de uso do ECF: OK\nAtualização de Histórico: OK\n\n\nContate")))
      << dialogs.texts().join(u'|').toStdString();
  viewer->GeraAutorizacaoECF(1);
  EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("Arquivo salvo na pasta")))
      << dialogs.lastText().toStdString();
  TfAtestado::PausaDaRecuperacao = pausa;
}
