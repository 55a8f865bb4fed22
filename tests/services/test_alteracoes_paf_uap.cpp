// Communications of PAF/UAP changes: the taxpayer's ECFs, marking with its
// questions and refusals, the sending by blocks of 24 with its writes and
// failures, the accessory dialog's checks and the notice drawn from a row.
#include "core/uAcessorios.h"
#include "core/uAplicativo.h"
#include "core/uControles.h"
#include "core/uFunString.h"
#include "core/uLoginState.h"
#include "documents/uAtestado.h"
#include "documents/uComunicacaoDesenho.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/StatusLine.h"
#include "platform/ui/SystemServices.h"
#include "services/uAlteracoesPAFUAP.h"
#include "services/uDlgComunicacaoAlteracao.h"
#include "support/AmbienteDeFormulario.h"
#include "support/Modal.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <memory>

namespace {

// The taxpayer confirmed by Confirma by default; InsereECFs gives it every ECF.
const QString kIE = QStringLiteral("1002003004642"); // MERCADINHO
// The program that EscolhePAF chooses; after a successful sending, the current authorizations
// carry it in CD_MD5.
const QString kMD5 = QStringLiteral("A1B2C3D4E5F60718293A4B5C6D7E8F90");

// Returns the first column of the first row, or "<nenhuma>" when there are no rows, so an absent
// row shows up in a failure as a readable value instead of an empty string.
QString Valor(TestDb &db, const QString &sql) {
  const DataPacket p = db.engine().query(sql);
  for (const auto &linha : p.rows)
    return linha[0].toString();
  return QStringLiteral("<nenhuma>");
}

// Like the accessory fixture, but with a fixed engine clock and a temporary application folder for
// the generated notices.
class AlteracoesTest : public AmbienteDeFormulario {
 protected:
  void SetUp() override {
    AmbienteDeFormulario::SetUp();
    // The clock is fixed at 2026-03-13 10:05:09, so SYSDATE and the dates in messages are known:
    // SYSDATE - 1 is shown as "ontem (12/03/2026 10:05:09)", and history rows get DT_TROCA
    // 13/03/2026 10:05:09.
    EngineClock c;
    EngineClock::parse(QStringLiteral("2026-03-13 10:05:09"), &c);
    db.engine().setClock(c);
    UsuarioLogado.CodigoPerfil = 0;
    UsuarioLogado.IdentificadorAcesso = QStringLiteral("1002003004154");
    UsuarioLogado.NomeInterventora = QStringLiteral("ASSISTEC AUTOMAÇÃO COMERCIAL LTDA");
    UsuarioLogado.TCRInterventora = QStringLiteral("000018");
    // The trailing slash matters: the PDF test expects PastaAplicativo +
    // "Comunicacoes_PAF_UAP_Geradas/…".
    PastaAplicativo = pasta.path() + u'/';
    TfAlteracoesPAFUAP::Pausa = [](int) {};
    dialogo = std::make_unique<TfDlgComunicacaoAlteracao>();
    fDlgComunicacaoAlteracao = dialogo.get();
    form = std::make_unique<TfAlteracoesPAFUAP>();
    form->show();
  }
  void TearDown() override {
    form.reset();
    fDlgComunicacaoAlteracao = nullptr;
    dialogo.reset();
    PastaAplicativo.clear();
    AmbienteDeFormulario::TearDown();
  }
  // n ECFs of the taxpayer in use, serials FT0190000001 on, processing 101 on;
  // the first has an older ceased authorization too.
  void InsereECFs(int n, const QString &ato = QStringLiteral("001/2015")) {
    // Serial i is "FT01900" plus i padded to five digits (1 becomes FT0190000001, 48 becomes
    // FT0190000048), and its processing number is 100 + i.
    for (int i = 1; i <= n; ++i)
      db.engine().execute(
          QStringLiteral("INSERT INTO VAZORO.TBECF (NR_ANO_AUTORIZACAO, NR_PROCESSAMENTO, CD_IE, CD_CNPJ, "
                         "CD_ATO_HOMOLOGATORIO, NR_SERIE_EQUIPAMENTO, DT_AUTORIZACAO, FL_CONFIRMADO, TP_ACESSORIO, "
                         "CD_MD5) VALUES (2026, %1, '%2', '78901234000105', '%3', 'FT01900%4', "
                         "TO_DATE('01/02/2026','dd/mm/yyyy'), 'S', 'PAF', '0F1E2D3C4B5A69788796A5B4C3D2E1F0')")
              .arg(100 + i)
              .arg(kIE, ato)
              .arg(i, 5, 10, QLatin1Char('0')));
    // A ceased 2020 authorization for the serial FT0190000001 (processing 9001, MD5 'ANTIGO'), so
    // tests can check that only the current authorization changes.
    db.engine().execute(QStringLiteral(
        "INSERT INTO VAZORO.TBECF (NR_ANO_AUTORIZACAO, NR_PROCESSAMENTO, CD_IE, CD_CNPJ, CD_ATO_HOMOLOGATORIO, "
        "NR_SERIE_EQUIPAMENTO, DT_AUTORIZACAO, DT_CESSACAO, FL_CONFIRMADO, TP_ACESSORIO, CD_MD5) VALUES (2020, 9001, "
        "'1002003004642', '78901234000105', '001/2015', 'FT0190000001', TO_DATE('01/02/2020','dd/mm/yyyy'), "
        "TO_DATE('01/02/2021','dd/mm/yyyy'), 'S', 'PAF', 'ANTIGO')"));
  }
  void Confirma(const QString &ie = kIE) {
    form->meIE->setText(ie);
    form->btConfirmarIE->click();
  }
  // Returns -1 when no row holds the serial.
  int Linha(const QString &serie) {
    ClientDataSet *c = form->cdsCredenciadosClone;
    Field *f = c->FieldByName(QStringLiteral("NR_SERIE_EQUIPAMENTO"));
    for (int r = 0; r < c->RecordCount(); ++r)
      if (c->ValueAt(r, f->Index()).toString() == serie)
        return r;
    return -1;
  }
  // Each call toggles the mark of the serial's row, the same as a click on column 0.
  void Marca(const QString &serie) { form->DBGrid1CellClick(Linha(serie), 0); }
  // The boxes are filled directly instead of going through the dialog; these five are what the
  // sendings in this suite need.
  void EscolhePAF() {
    form->labAcessorio->setText(QStringLiteral("PAF"));
    form->labMD5PAF->setText(kMD5);
    form->labNomePAF->setText(QStringLiteral("SOFTCAIXA PDV"));
    form->labTCRDesenvolvedora->setText(QStringLiteral("000018"));
    form->labDesenvolvedora->setText(QStringLiteral("SOFTCAIXA SISTEMAS LTDA"));
  }
  // The same serial format as InsereECFs, so Serie(25) names the 25th inserted ECF.
  QString Serie(int i) { return QStringLiteral("FT01900%1").arg(i, 5, 10, QLatin1Char('0')); }

  // The temporary folder is removed with the fixture, taking generated notices and forms with it.
  QTemporaryDir pasta;
  ScriptedDialogs dlg;
  std::unique_ptr<TfDlgComunicacaoAlteracao> dialogo;
  std::unique_ptr<TfAlteracoesPAFUAP> form;
};

// Sendings of 24, 25 and 48 marked ECFs show that one communication row holds at most 24 serials
// in CD_ECF_NUMFAB1 to CD_ECF_NUMFAB24.
TEST_F(AlteracoesTest, BlocosDe24ComAutorizacaoEHistoricoDeCadaECF) {
  InsereECFs(48);
  const int antes = Valor(db, QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBVOK_ALT_PAF")).toInt();
  // The next number expected, taken as the largest ID_COM_ALT_PAF plus one before anything is
  // sent.
  const int primeiro = Valor(db, QStringLiteral("SELECT MAX(ID_COM_ALT_PAF) FROM VAZORO.TBVOK_ALT_PAF")).toInt() + 1;
  Confirma();
  // On failure, the messages shown and the statements sent are printed, to tell why the grid did
  // not appear.
  ASSERT_TRUE(form->DBGrid1->isVisibleTo(form.get())) << dlg.texts().join('\n').toStdString() << rec->statements.join('\n').toStdString();
  EscolhePAF();
  struct Caso {
    int marcados;
    int linhas;
    const char *ultimoNoSegundo; // CD_ECF_NUMFAB24 of the second row, or the first serial when one
  } casos[] = {{24, 1, nullptr}, {25, 2, nullptr}, {48, 2, "FT0190000048"}};
  // id is the first number expected for the next sending; comunicados is how many of the first
  // serials were already sent today.
  int id = primeiro, comunicados = 0;
  for (const Caso &k : casos) {
    // ECFs communicated today ask before they are marked again.
    for (int i = 1; i <= std::min(k.marcados, comunicados); ++i)
      dlg.yes(QStringLiteral("Já existe uma comunicação de alteração feita hoje ("));
    for (int i = 1; i <= k.marcados; ++i)
      Marca(Serie(i));
    comunicados = std::max(comunicados, k.marcados);
    EXPECT_EQ(form->labStatus->text(), QStringLiteral("%1 itens selecionados").arg(k.marcados));
    // The transmission question is queued last, after any "today" questions, because answers are
    // used up in order.
    dlg.yes(QStringLiteral("Confirma transmissão desta comunicação de alteração à QAL/QZ?"));
    form->btConfirmar->click();
    // No answer is left over, so the number of "today" questions asked was exactly the number
    // queued.
    EXPECT_EQ(dlg.remaining(), 0);
    EXPECT_TRUE(dlg.wasShown(QStringLiteral("gravado com sucesso!"))) << dlg.texts().join('\n').toStdString();
    // A successful sending clears every mark.
    EXPECT_EQ(form->Marcados(), 0);
    const QString onde = QStringLiteral(" FROM VAZORO.TBVOK_ALT_PAF WHERE ID_COM_ALT_PAF>=%1").arg(id);
    EXPECT_EQ(Valor(db, QStringLiteral("SELECT COUNT(*)") + onde).toInt(), k.linhas) << k.marcados;
    EXPECT_EQ(Valor(db, QStringLiteral("SELECT MAX(ID_COM_ALT_PAF)") + onde).toInt(), id + k.linhas - 1);
    if (k.linhas == 2) {
      const QString segundo = QStringLiteral(" FROM VAZORO.TBVOK_ALT_PAF WHERE ID_COM_ALT_PAF=%1").arg(id + 1);
      // In both two-row cases, the second row starts with the 25th serial; with 25 marked it holds
      // only that one, and with 48 it runs to FT0190000048 in slot 24.
      EXPECT_EQ(Valor(db, QStringLiteral("SELECT CD_ECF_NUMFAB1") + segundo), Serie(25));
      EXPECT_EQ(Valor(db, QStringLiteral("SELECT NVL(CD_ECF_NUMFAB2,'-')") + segundo),
                k.ultimoNoSegundo ? Serie(26) : QStringLiteral("-"));
      EXPECT_EQ(Valor(db, QStringLiteral("SELECT NVL(CD_ECF_NUMFAB24,'-')") + segundo),
                k.ultimoNoSegundo ? QString::fromLatin1(k.ultimoNoSegundo) : QStringLiteral("-"));
    }
    // The rows add up to 1 + 2 + 2 = 5, which is checked against the table total below.
    id += k.linhas;
  }
  EXPECT_EQ(Valor(db, QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBVOK_ALT_PAF")).toInt(), antes + 5);
  // Each current authorization carries the program; three sendings, three history rows each.
  EXPECT_EQ(Valor(db, QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBECF WHERE CD_IE='1002003004642' AND "
                                     "NR_ANO_AUTORIZACAO=2026 AND CD_MD5='") +
                          kMD5 + u'\''),
            QStringLiteral("48"));
  // The first ECF (processing 101) was in all three sendings, so its history has three rows, all
  // at the fixed clock: "3" + "/" + "13/03/2026 10:05:09".
  EXPECT_EQ(Valor(db, QStringLiteral("SELECT COUNT(*) || '/' || MIN(TO_CHAR(DT_TROCA,'dd/mm/yyyy hh24:mi:ss')) FROM "
                                     "VAZORO.TBHISTORICO_PAF_UAP WHERE NR_ANO_AUTORIZACAO=2026 AND NR_PROCESSAMENTO=101")),
            QStringLiteral("3/13/03/2026 10:05:09"));
  // The older ceased authorization of the same ECF is left alone.
  EXPECT_EQ(Valor(db, QStringLiteral("SELECT TRIM(CD_MD5) FROM VAZORO.TBECF WHERE NR_PROCESSAMENTO=9001")),
            QStringLiteral("ANTIGO"));
  // The ceased 2020 authorization gets no history row.
  EXPECT_EQ(Valor(db, QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBHISTORICO_PAF_UAP WHERE NR_PROCESSAMENTO=9001")),
            QStringLiteral("0"));
}

} // namespace

namespace {

// 25 ECFs make two blocks; every history insert is refused, so the first block fails on both
// attempts and the second block is never sent.
TEST_F(AlteracoesTest, BlocoQueFalhaDuasVezesParaAsCosasENumeroTomadoPassaAoSeguinte) {
  InsereECFs(25);
  const int primeiro = Valor(db, QStringLiteral("SELECT MAX(ID_COM_ALT_PAF) FROM VAZORO.TBVOK_ALT_PAF")).toInt() + 1;
  Confirma();
  EscolhePAF();
  for (int i = 1; i <= 25; ++i)
    Marca(Serie(i));
  // Another sending takes the number just read: this one goes to the next.
  bool tomado = false;
  // The hook runs before each statement; on the first communication insert, it writes another
  // sender's row under the number just read, which forces the form to write under the next number.
  rec->recusa = [&](const QString &sql) {
    if (!tomado && sql.startsWith(QStringLiteral("INSERT INTO VAZORO.TBVOK_ALT_PAF"))) {
      tomado = true;
      db.engine().execute(QStringLiteral("INSERT INTO VAZORO.TBVOK_ALT_PAF (ID_COM_ALT_PAF, NM_EMITENTE, "
                                         "CD_EMITENTE_TCR, CD_EMPRESA_IE, CD_EMPRESA_CNPJ, DS_EMPRESA_ENDERECO, "
                                         "DS_EMPRESA_BAIRRO, DS_EMPRESA_MUNICIPIO, SG_EMPRESA_UF, TP_ACESSORIO, "
                                         "CD_ECF_NUMFAB1) VALUES (%1, 'OUTRA', '000026', '1002003004723', "
                                         "'89012345000179', 'R', 'B', 'M', 'QZ', 'PAF', 'PX150000987')")
                              .arg(primeiro));
    }
    // Only the history inserts are refused (they are sent with a leading space), so the
    // communication is written on each attempt and then has to be taken out.
    return sql.startsWith(QStringLiteral(" INSERT INTO VAZORO.TBHISTORICO_PAF_UAP"));
  };
  dlg.yes(QStringLiteral("Confirma transmissão"));
  form->btConfirmar->click();
  // Both attempts report the first ECF of block 1; only the attempt number changes.
  const QString tentativa = QStringLiteral("Erro ao gravar o bloco 1 - Tentativa %1 ECF: FT0190000001 - Sequencia geral: 2");
  EXPECT_TRUE(dlg.wasShown(tentativa.arg(1))) << dlg.texts().join('\n').toStdString();
  EXPECT_TRUE(dlg.wasShown(tentativa.arg(2)));
  EXPECT_FALSE(dlg.wasShown(QStringLiteral("gravado com sucesso!")));
  EXPECT_TRUE(dlg.wasShown(QStringLiteral("Falha ao gravar a atualização PAF/UAP!\nTente novamente ou contate ") +
                           cfg.supportMailbox()));
  // Each attempt wrote its communication under the next number and took it
  // out again: nothing of the block is left, the other sending's row stays,
  // and the second block was never sent.
  EXPECT_EQ(rec->containing(QStringLiteral("DELETE FROM VAZORO.TBVOK_ALT_PAF WHERE ID_COM_ALT_PAF=%1 ").arg(primeiro + 1))
                .size(),
            2);
  // Rows at or above primeiro other than the competing row: none remain.
  EXPECT_EQ(Valor(db, QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBVOK_ALT_PAF WHERE NM_EMITENTE<>'OUTRA' AND "
                                     "ID_COM_ALT_PAF>=%1")
                          .arg(primeiro)),
            QStringLiteral("0"));
  EXPECT_EQ(Valor(db, QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBVOK_ALT_PAF WHERE NM_EMITENTE='OUTRA'")),
            QStringLiteral("1"));
  EXPECT_EQ(Valor(db, QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBECF WHERE NR_ANO_AUTORIZACAO=2026 AND CD_MD5='") +
                          kMD5 + u'\''),
            QStringLiteral("0"));
  EXPECT_EQ(Valor(db, QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBHISTORICO_PAF_UAP WHERE NR_ANO_AUTORIZACAO=2026")),
            QStringLiteral("0"));
  // No UPDATE names FT0190000025, the only serial of the second block.
  EXPECT_EQ(rec->containing(QStringLiteral("FT0190000025")).filter(QStringLiteral("UPDATE")).size(), 0);
}

// A block of three ECFs fails in four different ways, and each way leaves the authorizations and
// history as they were; only an undo that cannot delete leaves the communication behind.
TEST_F(AlteracoesTest, BlocoQueFalhaNaoDeixaNadaGravado) {
  InsereECFs(3);
  // The hash InsereECFs gives every ECF; a failed sending must leave it in place.
  const QString antigo = QStringLiteral("0F1E2D3C4B5A69788796A5B4C3D2E1F0");
  // Refuses the statements that start with `inicio` and hold every one of `trechos`.
  const auto recusa = [](const char *inicio, const QStringList &trechos) {
    return std::function<bool(const QString &)>([inicio, trechos](const QString &sql) {
      if (!sql.startsWith(QString::fromLatin1(inicio)))
        return false;
      for (const QString &t : trechos)
        if (!sql.contains(t))
          return false;
      return true;
    });
  };
  // Refuses the history insert of one processing number; historicoDe(103) refuses the row of
  // FT0190000003, because processing is 100 + i.
  const auto historicoDe = [&recusa](int processamento) {
    return recusa(" INSERT INTO VAZORO.TBHISTORICO_PAF_UAP", {QStringLiteral("( 2026, %1,").arg(processamento)});
  };
  struct Caso {
    const char *nome;
    std::function<bool(const QString &)> recusa; // statements the server refuses
    bool cessa2;          // FT0190000002 ceases after it was marked
    const char *ecf;      // the serial the report names
    int tentativas;       // attempts reported
    bool comunicacaoFica; // the communication could not be taken out
  } casos[] = {
      {"histórico do terceiro recusado", historicoDe(103), false, "FT0190000003", 2, false},
      {"autorização do segundo recusada",
       recusa(" UPDATE VAZORO.TBECF", {QStringLiteral("CD_MD5='") + kMD5, QStringLiteral("NR_PROCESSAMENTO=102")}),
       false, "FT0190000002", 2, false},
      {"segundo cessado depois de marcado", nullptr, true, "FT0190000002", 2, false},
      {"comunicação que não sai",
       [historico = historicoDe(102), excluir = recusa("DELETE FROM VAZORO.TBVOK_ALT_PAF", {})](const QString &sql) {
         // The history of 102 and every DELETE from TBVOK_ALT_PAF are refused, so the first
         // attempt cannot be undone, no second attempt is made, and the communication stays.
         return historico(sql) || excluir(sql);
       },
       false, "FT0190000002", 1, true},
  };
  for (const Caso &k : casos) {
    SCOPED_TRACE(k.nome);
    // The cessa2 case ceases ECF 102, so each case starts by making it current again.
    db.engine().execute(QStringLiteral("UPDATE VAZORO.TBECF SET DT_CESSACAO=NULL WHERE NR_PROCESSAMENTO=102"));
    // Counts taken before each case, because rows from earlier cases may still be present.
    const QString comunicacoes = Valor(db, QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBVOK_ALT_PAF"));
    const QString historicos = Valor(db, QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBHISTORICO_PAF_UAP"));
    Confirma();
    EscolhePAF();
    for (int i = 1; i <= 3; ++i)
      Marca(Serie(i));
    // The cessation happens between marking and confirming, so the mark itself was accepted.
    if (k.cessa2)
      db.engine().execute(QStringLiteral("UPDATE VAZORO.TBECF SET DT_CESSACAO=SYSDATE WHERE NR_PROCESSAMENTO=102"));
    // Refusals apply only during the click; they are lifted before the checking queries run.
    rec->recusa = k.recusa;
    dlg.clearShown();
    dlg.yes(QStringLiteral("Confirma transmissão"));
    form->btConfirmar->click();
    rec->recusa = nullptr;
    // Attempt t must be reported exactly when t is within the expected number of attempts.
    for (int t = 1; t <= 2; ++t)
      EXPECT_EQ(dlg.wasShown(QStringLiteral("Erro ao gravar o bloco 1 - Tentativa %1 ECF: %2 - Sequencia geral: 1")
                                 .arg(t)
                                 .arg(QString::fromLatin1(k.ecf))),
                t <= k.tentativas)
          << t << "\n" << dlg.texts().join('\n').toStdString();
    EXPECT_EQ(dlg.wasShown(QStringLiteral("Não foi possível desfazer a gravação parcial do bloco 1!")),
              k.comunicacaoFica);
    EXPECT_TRUE(dlg.wasShown(QStringLiteral("Falha ao gravar a atualização PAF/UAP!")));
    EXPECT_FALSE(dlg.wasShown(QStringLiteral("gravado com sucesso!")));
    // The authorizations keep their program and no history row is left.
    EXPECT_EQ(Valor(db, QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBECF WHERE NR_ANO_AUTORIZACAO=2026 AND "
                                       "TP_ACESSORIO='PAF' AND NM_FABRICAO_UAP IS NULL AND TRIM(CD_MD5)='") +
                            antigo + u'\''),
              QStringLiteral("3"));
    EXPECT_EQ(Valor(db, QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBHISTORICO_PAF_UAP")), historicos);
    EXPECT_EQ(Valor(db, QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBVOK_ALT_PAF")).toInt(),
              comunicacoes.toInt() + (k.comunicacaoFica ? 1 : 0));
    // Takes out any communication this case left (the one with FT0190000001 in slot 1) before the
    // next case counts.
    db.engine().execute(QStringLiteral("DELETE FROM VAZORO.TBVOK_ALT_PAF WHERE CD_ECF_NUMFAB1='FT0190000001'"));
  }
}

// The first attempt fails on the second ECF's history and is undone, so the second attempt writes
// the block exactly once.
TEST_F(AlteracoesTest, TentativaDesfeitaAntesDaSegundaQueGravaOBlocoUmaVez) {
  InsereECFs(3);
  const int primeiro = Valor(db, QStringLiteral("SELECT MAX(ID_COM_ALT_PAF) FROM VAZORO.TBVOK_ALT_PAF")).toInt() + 1;
  Confirma();
  EscolhePAF();
  for (int i = 1; i <= 3; ++i)
    Marca(Serie(i));
  // The second serial's history row is refused once.
  bool recusado = false;
  rec->recusa = [&recusado](const QString &sql) {
    if (recusado || !sql.startsWith(QStringLiteral(" INSERT INTO VAZORO.TBHISTORICO_PAF_UAP")) ||
        !sql.contains(QStringLiteral("( 2026, 102,")))
      return false;
    recusado = true;
    return true;
  };
  dlg.yes(QStringLiteral("Confirma transmissão"));
  form->btConfirmar->click();
  EXPECT_TRUE(dlg.wasShown(QStringLiteral("Erro ao gravar o bloco 1 - Tentativa 1 ECF: FT0190000002")))
      << dlg.texts().join('\n').toStdString();
  EXPECT_TRUE(dlg.wasShown(QStringLiteral("gravado com sucesso!")));
  EXPECT_FALSE(dlg.wasShown(QStringLiteral("Falha ao gravar")));
  // One row, and it has the number read first: the undone attempt's number is taken again by the
  // second attempt.
  EXPECT_EQ(Valor(db, QStringLiteral("SELECT COUNT(*) || '/' || MIN(ID_COM_ALT_PAF) FROM VAZORO.TBVOK_ALT_PAF WHERE "
                                     "ID_COM_ALT_PAF>=%1")
                          .arg(primeiro)),
            QStringLiteral("1/%1").arg(primeiro));
  // Three history rows for three distinct processings: none is doubled by the failed attempt.
  EXPECT_EQ(Valor(db, QStringLiteral("SELECT COUNT(*) || '/' || COUNT(DISTINCT NR_PROCESSAMENTO) FROM "
                                     "VAZORO.TBHISTORICO_PAF_UAP WHERE NR_ANO_AUTORIZACAO=2026")),
            QStringLiteral("3/3"));
  EXPECT_EQ(Valor(db, QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBECF WHERE NR_ANO_AUTORIZACAO=2026 AND CD_MD5='") +
                          kMD5 + u'\''),
            QStringLiteral("3"));
}

// When a write is carried out but its answer is lost, the attempt is undone and retried; when the
// undo cannot find what it wrote, there is no retry and the report lists what may be left.
TEST_F(AlteracoesTest, GravacaoSemRespostaEDesfeitaEDesfazimentoQueNaoAchaOQueGravouDizOQueFicou) {
  InsereECFs(3);
  const QString blocoDe3 = QStringLiteral("FT0190000001, FT0190000002, FT0190000003");
  // With the default empty trecho, any statement with the given start matches, because every
  // string contains "".
  const auto comeca = [](const char *inicio, const char *trecho = "") {
    return [inicio, trecho](const QString &sql) {
      return sql.startsWith(QString::fromLatin1(inicio)) && sql.contains(QString::fromLatin1(trecho));
    };
  };
  // The flag sits behind a shared_ptr, so every copy of the returned function (in the case array
  // and in rec->quedaDepois) fires only once between them.
  const auto umaVez = [](std::function<bool(const QString &)> f) {
    auto feito = std::make_shared<bool>(false);
    return std::function<bool(const QString &)>([f, feito](const QString &sql) {
      if (*feito || !f(sql))
        return false;
      *feito = true;
      return true;
    });
  };
  struct Caso {
    const char *nome;
    std::function<bool(const QString &)> quedaDepois; // carried out, then the connection drops
    std::function<bool(const QString &)> recusa;      // refused (or altered before it runs)
    bool gravado;                                     // the second attempt writes the block
    const char *resto;                                // what the report says is left
  };
  // The undo's DELETE finds nothing when the row it must take out changed meanwhile.
  const auto mudaAntes = [this](const char *inicio, const char *mudanca) {
    return [this, inicio, mudanca](const QString &sql) {
      if (sql.startsWith(QString::fromLatin1(inicio)))
        db.engine().execute(QString::fromLatin1(mudanca));
      return false;
    };
  };
  // Refusing the third ECF's history makes the first attempt fail after the communication and the
  // first two history rows were written, so the undo has rows to delete.
  const auto historico103 = comeca(" INSERT INTO VAZORO.TBHISTORICO_PAF_UAP", "( 2026, 103,");
  // Combines two hooks: a statement is refused when either one refuses it, and both are called
  // only as || allows.
  const auto e = [](std::function<bool(const QString &)> a, std::function<bool(const QString &)> b) {
    return std::function<bool(const QString &)>([a, b](const QString &sql) { return a(sql) || b(sql); });
  };
  const Caso casos[] = {
      {"comunicação gravada sem resposta", umaVez(comeca("INSERT INTO VAZORO.TBVOK_ALT_PAF")), nullptr, true, ""},
      {"histórico do segundo gravado sem resposta",
       umaVez(comeca(" INSERT INTO VAZORO.TBHISTORICO_PAF_UAP", "( 2026, 102,")), nullptr, true, ""},
      {"comunicação que o desfazimento não acha", nullptr,
       e(historico103,
         mudaAntes("DELETE FROM VAZORO.TBVOK_ALT_PAF", "UPDATE VAZORO.TBVOK_ALT_PAF SET CD_EMITENTE_TCR='999999' WHERE "
                                                       "CD_ECF_NUMFAB1='FT0190000001'")),
       false, "Comunicação nº %1 dos ECFs: FT0190000001, FT0190000002, FT0190000003"},
      {"histórico que o desfazimento não acha", nullptr,
       e(historico103, mudaAntes("DELETE FROM VAZORO.TBHISTORICO_PAF_UAP",
                                 "UPDATE VAZORO.TBHISTORICO_PAF_UAP SET CD_TCR_INTERVENTORA='999999' WHERE "
                                 "NR_ANO_AUTORIZACAO=2026 AND NR_PROCESSAMENTO=102")),
       false, "Alteração de PAF/UAP dos ECFs: FT0190000002"},
  };
  for (const Caso &k : casos) {
    SCOPED_TRACE(k.nome);
    // Successful cases write history and set the new program, so each case resets history and
    // authorizations to the state before any sending.
    db.engine().execute(QStringLiteral("DELETE FROM VAZORO.TBHISTORICO_PAF_UAP WHERE NR_ANO_AUTORIZACAO=2026"));
    db.engine().execute(QStringLiteral("UPDATE VAZORO.TBECF SET TP_ACESSORIO='PAF', CD_ATO_REGISTRO_UAP=NULL, "
                                       "NM_FABRICAO_UAP=NULL, CD_MD5='0F1E2D3C4B5A69788796A5B4C3D2E1F0' WHERE "
                                       "NR_ANO_AUTORIZACAO=2026"));
    // The number the attempt is expected to take; the report of the communication case shows it
    // through %1.
    const int numero = Valor(db, QStringLiteral("SELECT MAX(ID_COM_ALT_PAF) FROM VAZORO.TBVOK_ALT_PAF")).toInt() + 1;
    Confirma();
    EscolhePAF();
    for (int i = 1; i <= 3; ++i)
      Marca(Serie(i));
    // quedaDepois lets the statement run and then drops the connection; both hooks are lifted
    // right after the click.
    rec->quedaDepois = k.quedaDepois;
    rec->recusa = k.recusa;
    dlg.clearShown();
    dlg.yes(QStringLiteral("Confirma transmissão"));
    form->btConfirmar->click();
    rec->quedaDepois = nullptr;
    rec->recusa = nullptr;
    const QString texto = dlg.texts().join(u'\n');
    // Exactly one failed attempt in each case: in the lost-answer cases the retry succeeds, and in
    // the undo cases no retry is made.
    EXPECT_TRUE(dlg.wasShown(QStringLiteral("Erro ao gravar o bloco 1 - Tentativa 1 "))) << texto.toStdString();
    EXPECT_EQ(dlg.wasShown(QStringLiteral("Erro ao gravar o bloco 1 - Tentativa 2 ")), false);
    EXPECT_EQ(dlg.wasShown(QStringLiteral("gravado com sucesso!")), k.gravado) << texto.toStdString();
    const QString comunicacoes =
        Valor(db, QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBVOK_ALT_PAF WHERE CD_ECF_NUMFAB1='FT0190000001'"));
    const QString historicos =
        Valor(db, QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBHISTORICO_PAF_UAP WHERE NR_ANO_AUTORIZACAO=2026"));
    if (k.gravado) {
      // One communication and one history row per ECF: nothing of the first attempt is left.
      EXPECT_EQ(comunicacoes, QStringLiteral("1"));
      EXPECT_EQ(historicos, QStringLiteral("3"));
      EXPECT_FALSE(dlg.wasShown(QStringLiteral("Não foi possível desfazer")));
    } else {
      // No second attempt over what could not be undone; the report says what may be left.
      EXPECT_TRUE(dlg.wasShown(QStringLiteral("Não foi possível desfazer a gravação parcial do bloco 1!\n"
                                              "Podem ter ficado gravados:\n") +
                               QString::fromUtf8(k.resto).arg(numero)))
          << texto.toStdString();
      EXPECT_TRUE(dlg.wasShown(QStringLiteral("Falha ao gravar a atualização PAF/UAP!")));
    }
    // The list of the three serials appears only in the report that names the communication, the
    // resto starting with "Com".
    EXPECT_EQ(dlg.wasShown(blocoDe3), !k.gravado && QByteArray(k.resto).startsWith("Com"));
    db.engine().execute(QStringLiteral("DELETE FROM VAZORO.TBVOK_ALT_PAF WHERE CD_ECF_NUMFAB1='FT0190000001'"));
  }
}

// Typing another IE drops the confirmed taxpayer at once, without any click, and typing the old IE
// back does not restore the confirmation.
TEST_F(AlteracoesTest, OutraIEDigitadaRetiraOContribuinteConfirmado) {
  InsereECFs(2);
  const QString antes = Valor(db, QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBVOK_ALT_PAF"));
  Confirma();
  EscolhePAF();
  Marca(Serie(1));
  Marca(Serie(2));
  ASSERT_EQ(form->Marcados(), 2);
  // Another IE typed after the confirmation: the taxpayer and its ECFs go.
  form->meIE->setText(QStringLiteral("9999999999999"));
  EXPECT_TRUE(form->IEConfirmada().isEmpty());
  EXPECT_FALSE(form->cdsCredenciadosClone->Active());
  EXPECT_FALSE(form->DBGrid1->isVisibleTo(form.get()));
  EXPECT_TRUE(form->edNome->text().isEmpty());
  EXPECT_EQ(form->ComboECFs->count(), 0);
  EXPECT_EQ(form->Marcados(), 0);
  EXPECT_EQ(form->labAcessorio->text(), QStringLiteral("PAF")); // the accessory stays chosen
  // With no confirmed taxpayer, the send and the accessory buttons are each refused, and nothing
  // is written.
  form->btConfirmar->click();
  EXPECT_EQ(dlg.lastText(), QStringLiteral("Inscrição do usuário do ECF não informada!"));
  form->btSelecionarAcessorio->click();
  EXPECT_EQ(dlg.lastText(), QStringLiteral("Contribuinte nâo selecionado!"));
  // The confirmed IE typed back is no confirmation either.
  form->meIE->setText(kIE);
  EXPECT_TRUE(form->IEConfirmada().isEmpty());
  form->btConfirmar->click();
  EXPECT_EQ(dlg.lastText(), QStringLiteral("Inscrição do usuário do ECF não informada!"));
  EXPECT_EQ(Valor(db, QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBVOK_ALT_PAF")), antes);
  // Confirmed again: the communication names the taxpayer confirmed.
  Confirma();
  EXPECT_EQ(form->IEConfirmada(), kIE);
  Marca(Serie(1));
  dlg.yes(QStringLiteral("Confirma transmissão"));
  form->btConfirmar->click();
  EXPECT_TRUE(dlg.wasShown(QStringLiteral("gravado com sucesso!"))) << dlg.texts().join('\n').toStdString();
  EXPECT_EQ(Valor(db, QStringLiteral("SELECT CD_EMPRESA_IE || '/' || CD_ECF_NUMFAB1 FROM VAZORO.TBVOK_ALT_PAF WHERE "
                                     "ID_COM_ALT_PAF=(SELECT MAX(ID_COM_ALT_PAF) FROM VAZORO.TBVOK_ALT_PAF)")),
            kIE + u'/' + Serie(1));
}

// Four IEs stop at different points: invalid, not located, located without ECFs, and located with
// the ECF query refused; in the last two the taxpayer stays confirmed and named, but no grid is
// shown.
TEST_F(AlteracoesTest, ConfirmacaoDaIEQueNaoChegaAosECF) {
  InsereECFs(1);
  struct Caso {
    const char *ie;
    bool recusaOsECF;
    bool confirmada;
    const char *mensagem;
  } casos[] = {
      {"1002003004641", false, false, "Inscrição Estadual do contribuinte inválida"},
      {"1002003005304", false, false,
       "Contribuinte não localizado!\nProvavelmente não cadastrado no ambiente de teste."},
      {"1002003004987", false, true, "ECF não encontrados para esta inscrição!"},
      {"1002003004642", true, true,
       "Erro ao abrir a Tabela de Equipamentos!\nTente novamente ou contate o fornecedor se o problema persistir"},
  };
  for (const Caso &k : casos) {
    SCOPED_TRACE(k.ie);
    if (k.recusaOsECF)
      rec->recusa = [](const QString &sql) { return sql.contains(QStringLiteral("'N' AS SELECIONADO")); };
    dlg.clearShown();
    Confirma(QString::fromLatin1(k.ie));
    rec->recusa = nullptr;
    EXPECT_EQ(dlg.texts(), QStringList{QString::fromUtf8(k.mensagem)});
    EXPECT_EQ(form->IEConfirmada().isEmpty(), !k.confirmada);
    EXPECT_FALSE(form->DBGrid1->isVisibleTo(form.get()));
    EXPECT_EQ(form->ComboECFs->count(), 0);
    EXPECT_EQ(form->edNome->text().isEmpty(), !k.confirmada);
    // The "Buscando" wait text does not stay on the status line after any of these outcomes.
    EXPECT_FALSE(form->stMensagens->text().startsWith(QStringLiteral("Buscando")));
  }
}

// Communication 42 has FT0190000001 in slot 1 and FT0190000003 in slot 24, so the search by serial
// must look through every slot.
TEST_F(AlteracoesTest, ComunicacoesDeUmECFNaSegundaAba) {
  InsereECFs(3);
  db.engine().execute(QStringLiteral(
      "INSERT INTO VAZORO.TBVOK_ALT_PAF (ID_COM_ALT_PAF, NM_EMITENTE, CD_EMITENTE_TCR, CD_EMPRESA_IE, CD_EMPRESA_CNPJ, "
      "DS_EMPRESA_ENDERECO, DS_EMPRESA_BAIRRO, DS_EMPRESA_MUNICIPIO, SG_EMPRESA_UF, TP_ACESSORIO, DT_TRANSMISSAO, "
      "CD_ECF_NUMFAB1, CD_ECF_NUMFAB24) VALUES (42, 'ASSISTEC', '000018', '1002003004642', '78901234000105', 'R', 'B', "
      "'M', 'QZ', 'PAF', SYSDATE, 'FT0190000001', 'FT0190000003')"));
  form->PageControl1->setCurrentWidget(form->tsImpressao);
  struct Caso {
    const char *serie;
    const char *mensagem; // nullptr: none
    int linhas;
  } casos[] = {
      {"", "Equipamento não informado!", -1},
      {"   ", "Equipamento não informado!", -1},
      {"FT0190000002", "Nenhum registro encontrado para o ECF informado!", 0},
      {"FT0190000003", nullptr, 1}, // found in the last slot
      {" FT0190000001 ", nullptr, 1},
  };
  for (const Caso &k : casos) {
    SCOPED_TRACE(k.serie);
    // Closed before each case, so Active() and RecordCount() reflect only this search.
    form->cdsComunicacoes->Close();
    dlg.clearShown();
    // Statements are cleared, so the blank cases can show that no query was sent at all.
    rec->statements.clear();
    form->ComboECFs->setEditText(QString::fromLatin1(k.serie));
    form->btOK->click();
    EXPECT_EQ(dlg.texts(), k.mensagem ? QStringList{QString::fromUtf8(k.mensagem)} : QStringList{});
    if (k.linhas < 0) {
      EXPECT_TRUE(rec->statements.isEmpty());
      EXPECT_FALSE(form->cdsComunicacoes->Active());
    } else {
      EXPECT_EQ(form->cdsComunicacoes->RecordCount(), k.linhas);
      EXPECT_EQ(form->stMensagens->text(),
                QStringLiteral("Para gerar e imprimir o documento de comunicação, clique botão direito do mouse sobre a "
                               "linha desejada"));
    }
  }
}

TEST_F(AlteracoesTest, MarcacaoPerguntasRecusasEPintura) {
  InsereECFs(3);
  // A point-of-sale ECF of the taxpayer cannot be marked.
  db.engine().execute(QStringLiteral(
      "INSERT INTO VAZORO.TBECF (NR_ANO_AUTORIZACAO, NR_PROCESSAMENTO, CD_IE, CD_CNPJ, CD_ATO_HOMOLOGATORIO, "
      "NR_SERIE_EQUIPAMENTO, DT_AUTORIZACAO, FL_CONFIRMADO) VALUES (2026, 500, '1002003004642', '78901234000105', "
      "'015/2014', 'PX150000555', TO_DATE('01/02/2026','dd/mm/yyyy'), 'S')"));
  const auto comunicacao = [this](int id, const char *quando, const QString &serie) {
    db.engine().execute(QStringLiteral("INSERT INTO VAZORO.TBVOK_ALT_PAF (ID_COM_ALT_PAF, NM_EMITENTE, CD_EMITENTE_TCR, "
                                       "CD_EMPRESA_IE, CD_EMPRESA_CNPJ, DS_EMPRESA_ENDERECO, DS_EMPRESA_BAIRRO, "
                                       "DS_EMPRESA_MUNICIPIO, SG_EMPRESA_UF, TP_ACESSORIO, DT_TRANSMISSAO, "
                                       "CD_ECF_NUMFAB1, CD_ECF_NUMFAB5) VALUES (%1, 'ASSISTEC', '000018', "
                                       "'1002003004642', '78901234000105', 'R', 'B', 'M', 'QZ', 'PAF', %2, 'X', '%3')")
                            .arg(id)
                            .arg(QString::fromLatin1(quando), serie));
  };
  // The serial goes into slot 5, with 'X' in slot 1, so the "already communicated" check finds a
  // serial outside the first slot.
  comunicacao(901, "SYSDATE - 1", Serie(1));
  comunicacao(902, "SYSDATE - 10", Serie(2));
  Confirma();
  // Before any accessory.
  Marca(Serie(3));
  EXPECT_EQ(dlg.lastText(), QStringLiteral("Tipo Acessório ainda não definido!"));
  EscolhePAF();
  Marca(QStringLiteral("PX150000555"));
  EXPECT_EQ(dlg.lastText(), QStringLiteral("Item não corresponde a um Tipo selecionável!"));
  // The point-of-sale ECF is painted (255, 140, 0) in column 1, while a marked row gets (255, 255,
  // 0).
  DataSetModel *m = form->dsCredenciadosClone;
  EXPECT_EQ(m->data(m->index(Linha(QStringLiteral("PX150000555")), 1), Qt::BackgroundRole).value<QColor>(),
            QColor(255, 140, 0));
  // Yesterday asks (No leaves it unmarked), ten days ago does not.
  dlg.no(QStringLiteral("Já existe uma comunicação de alteração feita ontem (12/03/2026 10:05:09)."));
  Marca(Serie(1));
  EXPECT_EQ(dlg.shown().last().caption, QStringLiteral("Comunicação de novo PAF?"));
  EXPECT_EQ(form->Marcados(), 0);
  // Yes marks the first serial; the second, whose communication is ten days old, is marked with no
  // question.
  dlg.yes(QStringLiteral(" ontem ("));
  Marca(Serie(1));
  Marca(Serie(2));
  EXPECT_EQ(form->Marcados(), 2);
  EXPECT_EQ(form->labStatus->text(), QStringLiteral("2 itens selecionados"));
  EXPECT_EQ(m->data(m->index(Linha(Serie(1)), 1), Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 0));
  // Unmarking never asks.
  Marca(Serie(1));
  EXPECT_EQ(form->labStatus->text(), QStringLiteral("1 item selecionado"));
  // Nothing queued is left, so neither the ten-day-old serial nor the unmarking asked anything.
  EXPECT_EQ(dlg.remaining(), 0);
  // A UAP goes to one ECF only.
  form->labAcessorio->setText(QStringLiteral("UAP"));
  form->labNrFabricacaoUAP->setText(QStringLiteral("1234567890"));
  Marca(Serie(3));
  EXPECT_EQ(dlg.lastText(), QStringLiteral("Seleção permitida apenas para um item de ECF"));
  form->btConfirmar->click();
  EXPECT_EQ(dlg.lastText(), QStringLiteral("Seleção permitida apenas para um item de ECF"));

  // The staff look, and print, but change nothing.
  UsuarioLogado.CodigoPerfil = 2;
  const QString qal = QStringLiteral("Ação não aplicável ao perfil de usuário: QAL");
  dlg.clearShown();
  form->btSelecionarAcessorio->click();
  Marca(Serie(3));
  form->btConfirmar->click();
  EXPECT_EQ(dlg.texts(), QStringList(3, qal));
}

// ProblemaDoOK returns the text OK would refuse with, or an empty string when OK is accepted.
TEST_F(AlteracoesTest, DialogoDoAcessorio) {
  // An act with DT_FINAL_AUTORIZACAO 30/06/2024, before the fixed clock date, ID_STATUS 2 and an
  // 'INDEFINIDO' format; the dialog refuses it as not authorized.
  db.engine().execute(QStringLiteral(
      "INSERT INTO VAZORO.TBATO_HOMOLOGATORIO (CD_ATO_HOMOLOGATORIO, TP_ATO_HOMOLOGATORIO, DS_MARCA_ECF, "
      "DS_MODELO_ECF, DS_VERSAO_SOFTWARE_BASICO, DT_FINAL_AUTORIZACAO, CD_FORMATO_NUM_FABRICACAO, ID_STATUS, "
      "QT_LACRES_EXT, CD_CNI) VALUES ('UAP-009/2020', 'UAP', 'PRINTAX', 'PX-UAP 9', '9.0', "
      "TO_DATE('30/06/2024','dd/mm/yyyy'), 'INDEFINIDO', 2, 0, 'PX9909')"));
  TfDlgComunicacaoAlteracao &d = *dialogo;
  d.show();
  EXPECT_EQ(d.ProblemaDoOK(), QStringLiteral("<Tipo Acessório> não informado!"));
  d.ComboTipoAcessorio->setCurrentText(QStringLiteral("PAF"));
  // Choosing PAF enables the MD5 list and disables the act list; switching to UAP then empties the
  // MD5 choice.
  EXPECT_TRUE(d.ComboMD5->isEnabled());
  EXPECT_FALSE(d.ComboUAP->isEnabled());
  EXPECT_TRUE(d.ProblemaDoOK().startsWith(QStringLiteral("MD5 não informado! Clique no botão")));
  // An item with status SUSPENSO is refused, and the refusal quotes the item's whole text.
  d.ComboMD5->addItem(ItemMD5(kMD5, QStringLiteral("3.2.1"), QStringLiteral("SUSPENSO")));
  d.ComboMD5->setCurrentIndex(0);
  EXPECT_EQ(d.ProblemaDoOK(), QStringLiteral("PAF-ECF ( ") + d.ComboMD5->currentText() +
                                  QStringLiteral(" )\nUso não autorizado!"));

  d.ComboTipoAcessorio->setCurrentText(QStringLiteral("UAP"));
  EXPECT_EQ(d.ComboMD5->currentText(), QString());
  ASSERT_GT(d.ComboUAP->count(), 0);
  d.ComboUAP->setCurrentIndex(d.ComboUAP->findText(QStringLiteral("UAP-003/2017"), Qt::MatchStartsWith));
  struct Caso {
    const char *numero, *problema;
  } casos[] = {
      {"", "<Número de Fabricação UAP> não informado!"},
      {"12-3", "<Número de Fabricação UAP> deve conter somente dígitos!"},
      {"123", "  Erro - Número de fabricação <123> incompatível com o respectivo formato <9999999999>"},
      {"1234567890", ""},
  };
  // The number checks run in order: empty, non-digit, length against the act's format
  // "9999999999", and then accepted.
  for (const Caso &k : casos) {
    d.NM_FABRICAO_UAP->setText(QString::fromLatin1(k.numero));
    EXPECT_EQ(d.ProblemaDoOK(), QString::fromUtf8(k.problema)) << k.numero;
  }
  d.ComboUAP->setCurrentIndex(d.ComboUAP->findText(QStringLiteral("UAP-009/2020"), Qt::MatchStartsWith));
  EXPECT_TRUE(d.ProblemaDoOK().endsWith(QStringLiteral(",\nUso não autorizado!"))) << d.ProblemaDoOK().toStdString();
  d.close();
}

// A communication row as the notice reads it.
Registro Comunicacao(int id, const QStringList &series) {
  // The row is handed out as a lookup from column name to value; a column not put in the map comes
  // back as an empty QVariant.
  QVariantMap v{{QStringLiteral("ID_COM_ALT_PAF"), id},
                {QStringLiteral("NM_EMPRESA"), QStringLiteral("MERCADINHO BOA VISTA LTDA")},
                {QStringLiteral("CD_EMPRESA_IE"), kIE},
                {QStringLiteral("CD_EMPRESA_CNPJ"), QStringLiteral("78901234000105")},
                {QStringLiteral("TP_ACESSORIO"), QStringLiteral("PAF")},
                {QStringLiteral("CD_MD5"), kMD5},
                {QStringLiteral("CD_EMITENTE_TCR"), QStringLiteral("000018")},
                {QStringLiteral("NM_EMITENTE"), QStringLiteral("ASSISTEC")},
                {QStringLiteral("DT_TRANSMISSAO"), QDateTime(QDate(2026, 3, 13), QTime(10, 5, 9))}};
  // Slots are numbered from 1, so series[3] goes into CD_ECF_NUMFAB4.
  for (int n = 0; n < series.size(); ++n)
    v.insert(QStringLiteral("CD_ECF_NUMFAB%1").arg(n + 1), series[n]);
  return [v](const QString &c) { return v.value(c); };
}

TEST_F(AlteracoesTest, AvisoDesenhadoDasLinhasDaComunicacao) {
  InsereECFs(3);
  // Slot 2 is empty and slot 4 holds an unknown serial; only slots 1 and 3 name ECFs that were
  // inserted.
  const Registro com = Comunicacao(42, {Serie(1), QString(), Serie(3), QStringLiteral("DESCONHECIDO")});
  const ECFsDaComunicacao ecfs = TfAtestado::ECFsDaComunicacaoAtual(com);
  // There is one entry per slot, and it is set only where the slot's serial is an ECF that was
  // found.
  ASSERT_EQ(ecfs.size(), kSlotsDaComunicacao);
  EXPECT_TRUE(ecfs[0] && ecfs[2]);
  EXPECT_FALSE(ecfs[1] || ecfs[3]);
  ContextoDoAtestado ctx;
  const QList<TextoNoFormulario> textos = TextosDaComunicacao(com, ecfs, ctx);
  QList<int> linhas;
  QString numero;
  for (const TextoNoFormulario &t : textos) {
    // The serial lines are the Courier New texts at left 850; one line is drawn for each ECF
    // found, at tops 560 and 624.
    if (t.left == 850 && t.fonte == QLatin1String("Courier New"))
      linhas << t.top;
    if (t.left == 960 && t.top == 70)
      numero = t.texto;
  }
  EXPECT_EQ(linhas, (QList<int>{560, 624}));
  // The number is padded to nine digits: 42 becomes "000000042".
  EXPECT_EQ(numero, QStringLiteral("000000042"));
  // The code is the hash of the fields joined by "/", with empty fields kept as empty; the serials
  // found follow, each ending in "/", and the empty and unknown slots are left out.
  EXPECT_EQ(CodigoDaComunicacao(com, ecfs),
            MD5DoTexto(QStringLiteral("42/000018/ASSISTEC/1002003004642//78901234000105////PAF/////") + kMD5 +
                       QStringLiteral("//////") + Serie(1) + u'/' + Serie(3) + u'/'));
  // No mark in production; training adds it, drawn at 180.
  EXPECT_FALSE(textos.last().angulo != 0);
  // A non-zero environment adds a final text drawn at left 180, while in production the last text
  // has angle 0.
  ctx.ambiente = 1;
  EXPECT_EQ(TextosDaComunicacao(com, ecfs, ctx).last().left, 180);
}

} // namespace

namespace {

TEST_F(AlteracoesTest, AvisoEmPdfPelaSegundaAba) {
  // The blank form of the notice, as the demo draws it.
  QProcess p;
  // The script writes the blank forms into the temporary folder before DefineArquivosDeFormulario
  // is called.
  p.start(QStringLiteral("python3"), {sourcePath(QStringLiteral("scripts/formularios_demo.py")), pasta.path()});
  ASSERT_TRUE(p.waitForFinished(120000));
  DefineArquivosDeFormulario();
  InsereECFs(3);
  TfAtestado visualizador;
  // Set to 0, so there is no wait after the PDF is opened.
  TfAtestado::EsperaAposAbrirPDF = 0;
  db.engine().execute(QStringLiteral(
      "INSERT INTO VAZORO.TBVOK_ALT_PAF (ID_COM_ALT_PAF, NM_EMITENTE, CD_EMITENTE_TCR, NM_EMPRESA, CD_EMPRESA_IE, "
      "CD_EMPRESA_CNPJ, DS_EMPRESA_ENDERECO, DS_EMPRESA_BAIRRO, DS_EMPRESA_MUNICIPIO, SG_EMPRESA_UF, TP_ACESSORIO, "
      "CD_MD5, DT_TRANSMISSAO, CD_ECF_NUMFAB1, CD_ECF_NUMFAB3) VALUES (42, 'ASSISTEC AUTOMAÇÃO COMERCIAL LTDA', "
      "'000018', 'MERCADINHO BOA VISTA LTDA', '1002003004642', '78901234000105', 'RUA BOA VISTA, 15', 'CENTRO', "
      "'VILA NOVA', 'QZ', 'PAF', 'A1B2C3D4E5F60718293A4B5C6D7E8F90', SYSDATE, 'FT0190000001', 'FT0190000003')"));
  // Another taxpayer on the first tab: the notice is the same.
  Confirma(QStringLiteral("1002003004723"));
  form->PageControl1->setCurrentWidget(form->tsImpressao);
  form->ComboECFs->setEditText(QStringLiteral("FT0190000003"));
  form->btOK->click();
  ASSERT_EQ(form->cdsComunicacoes->RecordCount(), 1);
  RecordingShell shell;
  // RecordingShell records the files it is asked to open, and the real instance is put back to
  // none right after the print action.
  Shell::setInstance(&shell);
  form->Imprimircomunicao1->trigger();
  Shell::setInstance(nullptr);
  // The file name has the communication number padded to seven digits ("0000042") and the
  // taxpayer's IE.
  const QString arquivo = PastaAplicativo + QStringLiteral("Comunicacoes_PAF_UAP_Geradas/Comunicacao_PAF_UAP_0000042_IE1002003004642.PDF");
  ASSERT_TRUE(QFileInfo::exists(arquivo)) << dlg.texts().join('\n').toStdString();
  EXPECT_EQ(shell.opened, QStringList{arquivo});
  EXPECT_TRUE(dlg.wasShown(QStringLiteral("\n\ncomo: Comunicacao_PAF_UAP_0000042_IE1002003004642.PDF\n\nClique em OK e "
                                          "aguarde a exibição do Formulário")));
  QProcess t;
  // pdftotext writes the extracted text to standard output ("-"), which is then searched for the
  // name, the two serials and the number.
  t.start(QStringLiteral("pdftotext"), {arquivo, QStringLiteral("-")});
  ASSERT_TRUE(t.waitForFinished(20000));
  const QString texto = QString::fromUtf8(t.readAllStandardOutput());
  for (const QString &s : {QStringLiteral("MERCADINHO BOA VISTA LTDA"), QStringLiteral("FT0190000001"),
                           QStringLiteral("FT0190000003"), QStringLiteral("000000042")})
    EXPECT_TRUE(texto.contains(s)) << s.toStdString() << "\n" << texto.toStdString();
  EXPECT_EQ(form->stMensagens->text(),
            QStringLiteral("Para gerar e imprimir o documento de comunicação, clique botão direito do mouse sobre a "
                           "linha desejada"));
}

} // namespace
