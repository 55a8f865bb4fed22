// The sending's notes when the check of an ECF fails on the server, and the
// notification that takes no deleting key.
#include "validador_fixture.h"

#include <QKeyEvent>
#include <QTextEdit>

using namespace arquivos;

namespace {

class EnvioNotasTest : public ValidadorTest {
 protected:
  void SetUp() override {
    ValidadorTest::SetUp();
    CarregaDemoDoEnvio();
  }
  void TearDown() override {
    rec->recusa = nullptr;
    ValidadorTest::TearDown();
  }
  int Linhas(const QString &serie) {
    const DataPacket p = db.engine().query(
        QStringLiteral("SELECT COUNT(*) FROM VAZORO.TBVOK_ECF_FAB WHERE NR_SERIE_EQUIPAMENTO='") + serie + u'\'');
    return p.rows.isEmpty() ? -1 : p.rows[0][0].toInt();
  }
};

TEST_F(EnvioNotasTest, FalhaNaPreValidacaoRejeitaSoAquelaLinha) {
  // Either reading of the check refused for the first ECF: its line is noted and
  // not written; the next ECF is sent as usual.
  const struct {
    const char *nome;
    const char *consulta; // the beginning of the refused statement
  } casos[] = {
      {"situação do envio", "SELECT  T.NR_SERIE_EQUIPAMENTO"},
      {"última autorização", "SELECT    E.NR_SERIE_EQUIPAMENTO"},
  };
  int vez = 0;
  for (const auto &c : casos) {
    SCOPED_TRACE(c.nome);
    const QString primeiro = QStringLiteral("FT010000710%1").arg(2 * vez + 1);
    const QString segundo = QStringLiteral("FT010000710%1").arg(2 * vez + 2);
    ++vez;
    const QString consulta = QString::fromLatin1(c.consulta);
    rec->recusa = [consulta, primeiro](const QString &sql) {
      return sql.trimmed().startsWith(consulta) && sql.contains(primeiro);
    };
    form->rgTipoArquivo->Button(0)->click();
    Abre(0, Grava(QStringLiteral("envio.txt"),
                  Arquivo({S1(), S2(primeiro.toLatin1()), S2(segundo.toLatin1()), S9()})));
    NaConfirmacao(true);
    form->btValidar->click();
    rec->recusa = nullptr;
    EXPECT_EQ(Notas(), (QStringList{QStringLiteral("Linha     2 -> Erro de \"exceção\" ao tentar validar o ECF"),
                                    QStringLiteral("Linha     3 Tipo S2 ECF ") + segundo + QStringLiteral(" Importado")}));
    EXPECT_EQ(Linhas(primeiro), 0);
    EXPECT_EQ(Linhas(segundo), 1);
  }
}

TEST_F(EnvioNotasTest, NotificacaoRecusaDeleteComOuSemCtrl) {
  const QString texto = QStringLiteral("Notificação do envio\nLinha     2 Tipo S2 ECF FT0100007001 Importado");
  form->RichEdit2->setPlainText(texto);
  for (const Qt::KeyboardModifiers m : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
    SCOPED_TRACE(int(m));
    dlg.clearShown();
    QKeyEvent tecla(QEvent::KeyPress, Qt::Key_Delete, m);
    EXPECT_TRUE(QApplication::sendEvent(form->RichEdit2, &tecla));
    EXPECT_EQ(dlg.texts(), QStringList{QStringLiteral("Exclusão não permitida com esse recurso!")});
    EXPECT_EQ(form->RichEdit2->toPlainText(), texto);
  }
  // Other keys pass without a word.
  dlg.clearShown();
  QKeyEvent seta(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  QApplication::sendEvent(form->RichEdit2, &seta);
  EXPECT_TRUE(dlg.texts().isEmpty());
}

} // namespace
