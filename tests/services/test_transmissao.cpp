// The sending of a validated file: the notes of every record kind, the rows
// written and updated, the notification and its file, the sender checked
// again, the acts missing.
#include "validador_fixture.h"

#include "core/uFunString.h"

#include <QTextEdit>

using namespace arquivos;

namespace {

const QByteArray kPadaria = "89012345000179";
const QByteArray kIePadaria = "1002003004723";

// Every test here starts from the base validator fixture plus the sending demo. The demo's rows
// and engine clock decide the notes, counters and times asserted below.
class TransmissaoTest : public ValidadorTest {
 protected:
  // The base SetUp runs first, so CarregaDemoDoEnvio adds the sending demo on top of what the base
  // prepared.
  void SetUp() override {
    ValidadorTest::SetUp();
    CarregaDemoDoEnvio();
  }
  // Validates the file and presses OK on the confirmation.
  void Envia(int item, const QString &nome, const QByteArray &bytes) {
    // The confirmation answer is scripted before the click because the confirmation opens inside
    // the validation that btValidar starts.
    Abre(item, Grava(nome, bytes));
    NaConfirmacao(true);
    form->btValidar->click();
  }
  // Returns the first column of the first row as text; the loop returns on its first pass, so
  // later rows are never read. A query with no rows gives "<nenhuma>".
  QString Valor(const QString &sql) {
    const DataPacket p = db.engine().query(sql);
    for (const auto &linha : p.rows)
      return linha[0].toString();
    return QStringLiteral("<nenhuma>");
  }
};

// Each S2 is built for one note of the sending: already authorized, in use under another user
// (kPadaria), updated, a used ECF without removable MFD (code FT0401), newly imported, and outside
// QZ (state SP at column 142).
QByteArray ArquivoS() {
  return Arquivo({S1(), S2("FT0100000123"), S2("FT0100000303").em(29, 14, kPadaria).em(43, 15, kIePadaria),
                  S2("FT0300000002").em(29, 14, "90123456000131").em(43, 15, "1002003004804").em(3, 6, "FT0301"),
                  S2("FT0400000003").em(29, 14, "90123456000131").em(43, 15, "1002003004804").em(3, 6, "FT0401"),
                  S2("FT0100007001"), S2("FT0100007002").em(142, 2, "SP"), S9()});
}

} // namespace

TEST_F(TransmissaoTest, ArquivoSEnviadoEReenviado) {
  Envia(0, QStringLiteral("limpo.txt"), ArquivoS());
  // The whole dialog text list is printed on failure, so a missing "concluída" shows what was
  // shown instead.
  EXPECT_EQ(dlg.texts().filter(QStringLiteral("Operação concluída!")).size(), 1) << dlg.texts().join('\n').toStdString();
  // The sending brings the findings tab forward to show its progress: no question of that tab.
  EXPECT_FALSE(dlg.wasShown(QStringLiteral("Arquivo atual sem ocorrências de erros ou avisos")));
  EXPECT_EQ(Notas(), (QStringList{
                         QStringLiteral("Linha     2 Tipo S2 ECF FT0100000123 já autorizado -> Rejeitado"),
                         QStringLiteral("Linha     3 Tipo S2 Rejeitado: ECF FT0100000303 em uso -> Rejeitado"),
                         // Its user's row was sent before (the demo's pending initialization).
                         QStringLiteral("Linha     4 Tipo S2 ECF FT0300000002 -> Atualizado"),
                         QStringLiteral("Linha     5 Tipo S2 ECF FT0400000003 usado que não possui MFD removível -> "
                                        "Rejeitado"),
                         QStringLiteral("Linha     6 Tipo S2 ECF FT0100007001 Importado"),
                         QStringLiteral("Linha     7 Tipo S2 UF diferente de QZ"),
                     }));
  const QStringList texto = form->RichEdit2->toPlainText().split(u'\n');
  EXPECT_EQ(texto.value(1), QStringLiteral("Notificação do envio realizado em: 13/03/2026 10:05:09"));
  EXPECT_EQ(texto.value(4), QString(98, u'='));
  EXPECT_EQ(texto.value(12), QStringLiteral("Importados       :      1"));
  EXPECT_EQ(texto.value(13), QStringLiteral("Atualizados      :      1"));
  EXPECT_EQ(texto.value(17), QStringLiteral("Total de linhas  :      8 Incluindo linhas dos tipos: S1 e S9"));
  // The file name carries the engine clock's time, not the workstation's. The file holds
  // RichEdit2's text plus one trailing newline.
  const QString arquivo = PastaAplicativo + QStringLiteral("Resultados do Envio/Envio_Data_2026-03-13_10-05-09");
  QFile f(arquivo);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(f.readAll()), form->RichEdit2->toPlainText() + u'\n');
  EXPECT_TRUE(dlg.wasShown(QStringLiteral("Concluído!\n\n    1 registros importados \n    1 registros atualizados \n    3 "
                                          "registros rejeitados (ECF já autorizados)\n    0 erros ocorridos")));
  // The shown path uses native separators, so the expected path is converted the same way.
  EXPECT_TRUE(dlg.wasShown(QDir::toNativeSeparators(arquivo)));
  // Flag and transmission time are concatenated so one Valor call checks both. N followed by the
  // sending time means the row was just written.
  EXPECT_EQ(Valor(QStringLiteral("SELECT FL_AUTORIZADO || TO_CHAR(DT_TRANSMISSAO, 'dd/mm/yyyy hh24:mi:ss') FROM "
                                 "VAZORO.TBVOK_ECF_FAB WHERE NR_SERIE_EQUIPAMENTO='FT0100007001'")),
            QStringLiteral("N13/03/2026 10:05:09"));

  // Sent again a minute later: the rows imported are updated; a "C" row is back to "N".
  db.engine().execute(QStringLiteral("UPDATE VAZORO.TBVOK_ECF_FAB SET FL_AUTORIZADO='C' WHERE "
                                     "NR_SERIE_EQUIPAMENTO='FT0100007001'"));
  // Moving the engine clock one minute ahead makes the second sending's time differ from the first
  // in DT_TRANSMISSAO.
  EngineClock c;
  EngineClock::parse(QStringLiteral("2026-03-13 10:06:00"), &c);
  db.engine().setClock(c);
  // The kind is chosen again because a finished validation leaves rgTipoArquivo with no item
  // chosen.
  form->rgTipoArquivo->Button(0)->click();
  Envia(0, QStringLiteral("limpo.txt"), ArquivoS());
  // The row imported by the first sending is now an update. Its flag, set to C above, reads N
  // again with the new time.
  EXPECT_TRUE(Notas().contains(QStringLiteral("Linha     6 Tipo S2 ECF FT0100007001 -> Atualizado")));
  EXPECT_TRUE(Notas().contains(QStringLiteral("Linha     4 Tipo S2 ECF FT0300000002 -> Atualizado")));
  EXPECT_EQ(Valor(QStringLiteral("SELECT FL_AUTORIZADO || TO_CHAR(DT_TRANSMISSAO, 'dd/mm/yyyy hh24:mi:ss') FROM "
                                 "VAZORO.TBVOK_ECF_FAB WHERE NR_SERIE_EQUIPAMENTO='FT0100007001'")),
            QStringLiteral("N13/03/2026 10:06:00"));
}

// The I2's two keys (columns 73 and 329, 256 wide) are left blank, which an ECF-MFB model allows.
TEST_F(TransmissaoTest, ArquivoIEParDeOutroTipo) {
  const QByteArray i = Arquivo({I1(), I2("FT020000007001").em(73, 256, "").em(329, 256, ""), I9()});
  Envia(1, QStringLiteral("lacracao.txt"), i);
  EXPECT_EQ(Notas(), QStringList{QStringLiteral("Linha     2 Tipo I2 ECF FT020000007001 Importado")});
  // The three columns are joined with '/' so the spellings Null, Null and null are checked in one
  // value.
  EXPECT_EQ(Valor(QStringLiteral("SELECT CD_CPAD_DE || '/' || CD_CPAD_AE || '/' || CD_CNPJ_INT FROM VAZORO.TBVOK_ECF_FAB "
                                 "WHERE NR_SERIE_EQUIPAMENTO='FT020000007001'")),
            QStringLiteral("Null/Null/null"));
  // The same I file again: its row, holding the text null, is updated.
  form->rgTipoArquivo->Button(1)->click();
  Envia(1, QStringLiteral("lacracao.txt"), i);
  EXPECT_EQ(Notas(), QStringList{QStringLiteral("Linha     2 Tipo I2 ECF FT020000007001 -> Atualizado")});
  // An S record of the same pair: the row is an I file's, never converted.
  form->rgTipoArquivo->Button(0)->click();
  Envia(0, QStringLiteral("mesmo_par.txt"),
        Arquivo({S1(), S2("FT020000007001").em(3, 6, "PX1001"), S9()}));
  EXPECT_EQ(Notas(), QStringList{QStringLiteral("Linha     2 Tipo S2 ECF FT020000007001 Erro ao atualizar")});
  EXPECT_TRUE(dlg.wasShown(QStringLiteral("    1 erros ocorridos")));
  // CD_CNPJ_INT still reads Null, so the failed update changed nothing in that row.
  EXPECT_EQ(Valor(QStringLiteral("SELECT CD_CNPJ_INT FROM VAZORO.TBVOK_ECF_FAB WHERE "
                                 "NR_SERIE_EQUIPAMENTO='FT020000007001'")),
            QStringLiteral("Null"));
}

TEST_F(TransmissaoTest, RemetenteOuAtosAusentesNaoGravamNada) {
  // The row count taken before both refusals must be unchanged at the end.
  const QString antes = Valor(QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBVOK_ECF_FAB"));
  // Another login by the time of the sending: nothing is written.
  Abre(0, Grava(QStringLiteral("limpo.txt"), ArquivoS()));
  // The login changes inside the confirmation, after the validation's own sender check has passed.
  // Only the check repeated at sending time can see it.
  aoAbrirModal<TfConfirma_Midia>([](TfConfirma_Midia &c) {
    UsuarioLogado.IdentificadorAcesso = QStringLiteral("23456789000195");
    c.btOK->click();
  });
  form->btValidar->click();
  EXPECT_TRUE(dlg.wasShown(QStringLiteral("CNPJ do usuário (23456789000195) incompatível")));
  EXPECT_EQ(dlg.lastText(), QStringLiteral("Transmissão dos dados à QAL/QZ não realizada"));
  // The login is restored so the second case fails only for lack of acts.
  UsuarioLogado.IdentificadorAcesso = QStringLiteral("12345678000195");
  // No act for the file's model codes.
  form->CodigosDeModelo = QStringList{QStringLiteral("ZZ0000")};
  // TransmiteDados is called directly with a code list that no act matches. It returns false and
  // shows the act message as its last text.
  EXPECT_FALSE(form->TransmiteDados(kTipoS));
  EXPECT_EQ(dlg.lastText(),
            QStringLiteral("Não foi encontrada nenhuma correspondência de\nAto de Registro para os códigos CNI do arquivo"));
  EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBVOK_ECF_FAB")), antes);
}

TEST_F(TransmissaoTest, ApostrofoChegaDobrado) {
  Envia(0, QStringLiteral("apostrofo.txt"),
        Arquivo({S1(), S2("FT0100007003").em(102, 40, "D'ARC SERVICOS LTDA"), S9()}));
  // rec holds the statements sent; exactly one carries the name with its apostrophe doubled inside
  // quotes. The stored value reads back with a single apostrophe.
  EXPECT_EQ(rec->containing(QStringLiteral("'D''ARC SERVICOS LTDA")).size(), 1);
  EXPECT_EQ(Valor(QStringLiteral("SELECT TRIM(NM_INTERVENTORA) FROM VAZORO.TBVOK_ECF_FAB WHERE "
                                 "NR_SERIE_EQUIPAMENTO='FT0100007003'")),
            QStringLiteral("D'ARC SERVICOS LTDA"));
}

TEST_F(TransmissaoTest, CodigosEmQualquerCaixaEnviadosComoORegistroEscreve) {
  // The validator finds "ft0101" as it finds "FT0101": the sending does too,
  // and every row carries the register's spelling and act.
  const QString ato = Valor(QStringLiteral("SELECT CD_ATO_HOMOLOGATORIO FROM VAZORO.TBATO_HOMOLOGATORIO WHERE "
                                           "CD_CNI='FT0101'"));
  // The same model in lower case, in the register's spelling and in mixed case; all three lines
  // are imported.
  Envia(0, QStringLiteral("caixas.txt"),
        Arquivo({S1(), S2("FT0100007011").em(3, 6, "ft0101"), S2("FT0100007012"),
                 S2("FT0100007013").em(3, 6, "Ft0101"), S9()}));
  EXPECT_TRUE(dlg.wasShown(QStringLiteral("Operação concluída!"))) << dlg.texts().join('\n').toStdString();
  EXPECT_EQ(Notas(), (QStringList{QStringLiteral("Linha     2 Tipo S2 ECF FT0100007011 Importado"),
                                  QStringLiteral("Linha     3 Tipo S2 ECF FT0100007012 Importado"),
                                  QStringLiteral("Linha     4 Tipo S2 ECF FT0100007013 Importado")}));
  EXPECT_TRUE(dlg.wasShown(QStringLiteral("    3 registros importados ")));
  // The LIKE's '_' matches the last digit of the three serials. Equal MIN and MAX show that each
  // row has FT0101 and the register's act.
  EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) || '/' || MIN(CD_CNI) || '/' || MAX(CD_CNI) || '/' || "
                                 "MIN(CD_ATO_HOMOLOGATORIO) || '/' || MAX(CD_ATO_HOMOLOGATORIO) FROM "
                                 "VAZORO.TBVOK_ECF_FAB WHERE NR_SERIE_EQUIPAMENTO LIKE 'FT010000701_'")),
            QStringLiteral("3/FT0101/FT0101/") + ato + u'/' + ato);
  // The acts are asked once, by the register's spelling.
  EXPECT_EQ(rec->containing(QStringLiteral("WHERE CD_CNI in ('FT0101','-')")).size(), 1)
      << rec->containing(QStringLiteral("TBATO_HOMOLOGATORIO  WHERE CD_CNI")).join('\n').toStdString();
}
