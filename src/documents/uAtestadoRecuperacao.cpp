// The recovery of a lost use authorization: the TBECF row an initial
// sealing should have left, and the first row of its PAF/UAP history,
// rebuilt from the certificate shown and the accessory given in the dialog.
#include "core/SqlQuote.h"
#include "core/uAutorizacaoDeUso.h"
#include "core/uControles.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uLogin.h"
#include "core/uLoginState.h"
#include "documents/uAtestado.h"
#include "documents/uAtestadoDesenho.h"
#include "documents/uLacracaoInicial_Recuperacao.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/remote/ServerConnection.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Espera.h"
#include "platform/ui/StatusLine.h"

std::function<void(int)> TfAtestado::PausaDaRecuperacao = [](int ms) { EsperaSemTravar(ms); };

void TfAtestado::RecuperaAutorizacaoPerdida() {
  // The certificate is read from the record the form's data source currently shows, so the rows
  // written below describe that certificate.
  const Registro c = RegistroDe(dsFonteDados.DataSet);
  const auto s = [&c](const char *campo) { return TextoDoRegistro(c, QString::fromLatin1(campo)); };
  // The dialog's accessory values are used when that dialog exists; otherwise every value is
  // default-built, which leaves the type empty and skips the history step.
  const ValoresDaRecuperacao v =
      fLacracaoInicial_Recuperacao ? fLacracaoInicial_Recuperacao->Valores() : ValoresDaRecuperacao();
  // Both the UAP act and an MD5 filled in is refused before anything is written, so the server
  // gets no partial row.
  if (!v.uap.isEmpty() && !v.md5.isEmpty()) {
    Dialogs::instance().ShowMessage(QStringLiteral("Detectado concomitância entre <Ato UAP> e <MD5>!\nVerifique a "
                                                   "tela de <Dados Complementares>"));
    return;
  }
  // Each pause goes through the static hook. Emptying PausaDaRecuperacao turns every wait of the
  // recovery into nothing, while the default calls EsperaSemTravar.
  const auto pausa = [](int ms) {
    if (PausaDaRecuperacao)
      PausaDaRecuperacao(ms);
  };

  // The row takes the company and ECF from the certificate and the accessory from the dialog. The
  // act and serial are trimmed, because the read-back below looks the row up by the serial.
  LinhaDaAutorizacaoDeUso l;
  l.ie = s("CD_EMPRESA_IE");
  l.cnpj = s("CD_EMPRESA_CNPJ");
  l.ato = s("CD_ECF_ATO").trimmed();
  l.serie = s("CD_ECF_NUMFAB").trimmed();
  l.autorizacao = c(QStringLiteral("DT_TRANSMISSAO")).toDateTime();
  // The identifier is empty when the login form or its label is not there.
  l.login = fLogin && fLogin->labIdentificador ? fLogin->labIdentificador->text() : QString();
  l.tcr = s("CD_EMITENTE_TCR");
  l.tp = v.tipo;
  l.md5 = v.md5;
  l.uap = v.uap;
  l.fab = v.fab;
  l.idAtestado = qint64(NumeroDoRegistro(c, QStringLiteral("ID_ATESTADO")));
  const QString insert = QStringLiteral("INSERT INTO VAZORO.TBECF ") + ValoresDaAutorizacaoDeUso(l);
  // There are at most two tries. The first success logs OK and leaves the loop, and a failure logs
  // its try number and waits 100 ms. The history step below still runs after two failures.
  for (int i = 1; i <= 2; ++i) {
    stMensagens->showMessage(QStringLiteral("Gravando dados da Autorização de uso do ECF. Aguarde..."));
    try {
      // The shared dataset is reset before every try, so a failed command does not carry over.
      LimpaClientDataSet(dm->cdsGenerico);
      dm->cdsGenerico->CommandText = insert;
      pausa(100);
      withConnection(dm->spc(), [] { dm->cdsGenerico->Execute(); });
      MensagemRetorno += QStringLiteral("Autorização de uso do ECF: OK\n");
      break;
    } catch (const std::exception &) {
      MensagemRetorno += QStringLiteral("Autorização de uso do ECF - Tentativa %1: Erro\n").arg(i);
      pausa(100);
    }
  }

  // This is a substring test on "PAF/UAP": "PAF" and "UAP" go on, and a type such as "X" ends
  // here. An empty type is tested first because an empty text is contained in any text.
  if (v.tipo.isEmpty() || !QStringLiteral("PAF/UAP").contains(v.tipo))
    return;
  // The row just written takes its numbers on the server: read it back. An
  // ECF keeps the rows of its earlier authorizations, so the one in force at
  // the transmission is taken.
  ClientDataSet *t = dm->cdsTempo1;
  const QString leitura = SqlDaAutorizacaoEmVigor(
      QStringLiteral("*"), l.serie, false, {{QStringLiteral("CD_IE"), l.ie}, {QStringLiteral("CD_CNPJ"), l.cnpj}},
      l.autorizacao);
  // This records that the last try read no row. An empty read goes straight to the next try,
  // without the 1000 ms error pause.
  bool semLinha = false;
  for (int i = 1; i <= 2; ++i) {
    try {
      semLinha = false;
      LimpaClientDataSet(t);
      t->CommandText = leitura;
      pausa(300);
      withConnection(dm->spc(), [t] { t->Open(); });
      if (t->IsEmpty()) {
        semLinha = true;
        continue;
      }
      t->First();
      // Null fields are passed on as null QVariants, not as 0 or empty text, so the history insert
      // keeps them null.
      const auto f = [t](const char *campo) {
        Field *x = t->FieldByName(QString::fromLatin1(campo));
        return x->IsNull() ? QVariant() : x->Value();
      };
      const auto texto = [t](const char *campo) { return t->FieldByName(QString::fromLatin1(campo))->AsString(); };
      const QString sql =
          InsertDoHistoricoPafUap(f("NR_ANO_AUTORIZACAO"), f("NR_PROCESSAMENTO"), f("CD_TCR_INTERVENTORA"),
                                  texto("TP_ACESSORIO"), texto("CD_MD5"), f("CD_ATO_REGISTRO_UAP"),
                                  f("NM_FABRICAO_UAP"), t->FieldByName(QStringLiteral("DT_AUTORIZACAO"))->AsDateTime());
      // The read is closed before the insert runs on a different dataset, cdsTempo2.
      t->Close();
      LimpaClientDataSet(dm->cdsTempo2);
      dm->cdsTempo2->CommandText = sql;
      withConnection(dm->spc(), [] { dm->cdsTempo2->Execute(); });
      MensagemRetorno += QStringLiteral("Atualização de Histórico: OK\n");
      // Returning on success keeps the closing "Tentativa 2" line from being added.
      return;
    } catch (const std::exception &) {
      MensagemRetorno += QStringLiteral("Atualização de Histórico - Tentativa %1: Erro\n").arg(i);
      pausa(1000);
    }
  }
  // Never a silence: a history left unwritten is told like a failed try.
  if (semLinha)
    MensagemRetorno += QStringLiteral("Atualização de Histórico - Tentativa 2: Erro\n");
}
