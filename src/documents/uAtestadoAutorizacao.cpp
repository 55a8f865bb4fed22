// The documents derived from a certificate (the use authorization with the
// checks of its TBECF row; the cessation authorization and the cancellation
// certificate) and the seal-manufacture authorization of an order: each
// drawn on its blank form and saved as PDF.
#include "core/SqlQuote.h"
#include "core/uAutorizacaoDeUso.h"
#include "core/uControles.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uLogin.h"
#include "core/uLoginState.h"
#include "core/uPrincipal.h"
#include "core/uPrincipalFormularios.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Formats.h"
#include "platform/remote/ServerConnection.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Espera.h"
#include "platform/ui/StatusLine.h"
#include "platform/ui/SystemServices.h"
#include "uAtestado.h"
#include "uAtestadoInterno.h"
#include "uAutorizacaoDesenho.h"
#include "uLacracaoInicial_Recuperacao.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>

// The default recovery hook returns true only when the recovery form exists and its modal run ends
// Accepted. With no instance it returns false, so GeraAutorizacaoECF stops without recovering.
std::function<bool()> TfAtestado::RecuperaAutorizacao = [] {
  return fLacracaoInicial_Recuperacao && fLacracaoInicial_Recuperacao->exec() == QDialog::Accepted;
};

// Finds the open TfManutencao form through FormulariosDoMenu and returns its stMensagens line. It
// returns nullptr when that form has no instance or no such child, and Mostra accepts that null.
StatusLine *StatusDaManutencao() {
  QDialog *m = FormulariosDoMenu::InstanciaDe(QStringLiteral("TfManutencao"));
  return m ? m->findChild<StatusLine *>(QStringLiteral("stMensagens")) : nullptr;
}

// Writes to a status line only when there is one; callers pass an empty text to clear it.
void Mostra(StatusLine *s, const QString &t) {
  if (s)
    s->showMessage(t);
}

// Copies the current record of ds into a map captured by value, so reopening or moving the dataset
// later does not change the returned Registro. A null, inactive or empty dataset gives an empty
// Registro, which callers test with `if (!r)`. Null fields and unknown names read as an invalid
// QVariant.
Registro Retrato(ClientDataSet *ds) {
  if (!ds || !ds->Active() || ds->IsEmpty())
    return nullptr;
  QVariantMap v;
  for (Field *f : ds->Fields())
    v.insert(f->FieldName(), f->IsNull() ? QVariant() : f->Value());
  return [v](const QString &campo) { return v.value(campo); };
}

namespace {

Dialogs &dlg() { return Dialogs::instance(); }

// Runs LimpaClientDataSet on the dataset before giving it new SQL, so every query in this file
// replaces whatever that shared dataset held before.
void Abre(ClientDataSet *ds, const QString &sql) {
  LimpaClientDataSet(ds);
  ds->CommandText = sql;
  ds->Open();
}

// Builds an Oracle TO_DATE expression. The value is formatted dd/mm/yyyy hh:mm:ss, quoted with
// QuotedStr and paired with the matching hh24 mask, so the query compares to the second.
QString DataOracle(const QVariant &v) {
  return QStringLiteral("TO_DATE(") +
         QuotedStr(v.isNull() ? QString() : FormatDateTime(QStringLiteral("dd/mm/yyyy hh:mm:ss"), v.toDateTime())) +
         QStringLiteral(", 'dd/mm/yyyy hh24:mi:ss')");
}

// The end of every derived drawing, however it ends: the picture no longer
// holds the certificate, status lines cleared, default cursor.
struct FimDoDerivado {
  // The viewer whose popup is touched. The maintenance form's status line, which may be null.
  TfAtestado *v;
  StatusLine *manutencao;
  ~FimDoDerivado() {
    // The third action is disabled only when PopupAtestado is the active menu; the simplified
    // popup is left alone.
    if (v->PopupMenu == v->PopupAtestado)
      v->PopupAtestado->actions()[2]->setEnabled(false);
    Mostra(manutencao, QString());
    Mostra(v->stMensagens, QString());
    // Pairs with the setOverrideCursor each caller issues after constructing this guard. Any
    // return after that point therefore restores the cursor exactly once.
    QApplication::restoreOverrideCursor();
  }
};

// Gathers what the drawing routines need from the viewer: the login's connection index (0 when
// there is no login form or radio group), the source dataset's objectName (empty when none) and
// the viewer's height.
ContextoDoAtestado ContextoDe(const TfAtestado *v) {
  ContextoDoAtestado ctx;
  ctx.ambiente = fLogin && fLogin->rgConexoes ? fLogin->rgConexoes->ItemIndex() : 0;
  ctx.dataset = v->dsFonteDados.DataSet ? v->dsFonteDados.DataSet->objectName() : QString();
  ctx.alturaDoVisualizador = v->height();
  return ctx;
}

// The ECF's authorization in force when the certificate was transmitted: an
// ECF keeps the rows of its earlier authorizations.
void LeAutorizacaoEmVigor(ClientDataSet *ds, const Registro &c, const QString &colunas) {
  // Passes the ECF's serial number, a CD_CNPJ filter from the certificate's company and the
  // transmission time, so the row chosen is the one valid at that moment.
  Abre(ds, SqlDaAutorizacaoEmVigor(colunas, TextoDoRegistro(c, QStringLiteral("CD_ECF_NUMFAB")), false,
                                   {{QStringLiteral("CD_CNPJ"), TextoDoRegistro(c, QStringLiteral("CD_EMPRESA_CNPJ"))}},
                                   c(QStringLiteral("DT_TRANSMISSAO")).toDateTime()));
}

} // namespace

// Treats a viewer fed by cdsPendentes as a certificate still being edited. The derived documents
// are refused then, with a message.
bool TfAtestado::EmAndamento() {
  if (NomeDoDataSet() != QLatin1String("cdsPendentes"))
    return false;
  dlg().ShowMessage(QStringLiteral("Não aplicável a atestado em andamento!"));
  return true;
}

// The guard restores the cursor only when `cursor` was set right after setOverrideCursor. Early
// returns before that point leave the override stack untouched, and stMensagens is cleared on
// every exit.
void TfAtestado::GeraAutorizacaoECF(int Tipo) {
  StatusLine *manutencao = StatusDaManutencao();
  struct Fim {
    TfAtestado *v;
    bool cursor = false;
    ~Fim() {
      if (cursor)
        QApplication::restoreOverrideCursor();
      Mostra(v->stMensagens, QString());
    }
  } fim{this};
  // All texts here come from this single record, the one the viewer shows.
  const Registro c = RegistroDe(dsFonteDados.DataSet);
  const auto s = [&c](const char *campo) { return TextoDoRegistro(c, QString::fromLatin1(campo)); };
  // Keeps the server connection open across the lookup and, if recovery runs, across the recovery
  // too.
  ScopedConnection conexao(dm->spc());
  LeAutorizacaoEmVigor(dm->cdsTempo1, c,
                       QStringLiteral("NR_SERIE_EQUIPAMENTO,   CD_MD5,   CD_ATO_HOMOLOGATORIO,   TP_ACESSORIO,"
                                      "   NM_FABRICAO_UAP,   CD_ATO_REGISTRO_UAP"));
  // This summary goes into both not-found messages below.
  const QString quando = QStringLiteral("Atestado de Inicialização (nr.") + s("ID_ATESTADO") +
                         QStringLiteral(")\ntransmitido em: ") + s("DT_TRANSMISSAO") + QStringLiteral("\npor:") +
                         s("NM_TECNICO_NOME");
  // When a row is found, FalhasDaAutorizacao puts its findings in MensagemRetorno; empty means the
  // row passed. Without a row, profiles above 1 are refused, and the remaining profiles are sent
  // to the recovery dialog.
  if (Registro ecf = Retrato(dm->cdsTempo1)) {
    MensagemRetorno = FalhasDaAutorizacao(ecf, s("FL_FLAG_CONTROLE"), s("CD_ECF_TIPO_EQUIP"));
  } else if (UsuarioLogado.CodigoPerfil > 1) {
    dlg().ShowMessage(QStringLiteral("Autorização de uso Tipo: ") + QString::number(Tipo) +
                      QStringLiteral(", não encontrada para este ECF (") + s("CD_ECF_NUMFAB") +
                      QStringLiteral(")\n\n") + quando +
                      QStringLiteral("\n\nA recuperação dessa Autorização é permitida somente para os perfis "
                                     "<Interventora> ou <Técnico>"));
    return;
  } else {
    dlg().ShowMessage(QStringLiteral("Autorização de uso não encontrada para este ECF (") + s("CD_ECF_NUMFAB") +
                      QStringLiteral(")\n\nClique OK e utilize a tela a seguir para informar os parâmetros "
                                     "necessários\nà recuperação das informações relacionadas à autorização de uso "
                                     "deste ECF.\n") +
                      quando);
    // An unset hook or a dialog that does not end with OK stops here silently; the not-found
    // message was already shown.
    if (!RecuperaAutorizacao || !RecuperaAutorizacao())
      return;
    RecuperaAutorizacaoPerdida();
  }
  // Any text left in MensagemRetorno, whether from the failure check or from the recovery's steps,
  // is shown with the support mailbox and ends the operation. It is cleared so it does not carry
  // into the next call.
  if (!MensagemRetorno.isEmpty()) {
    dlg().ShowMessage(MensagemRetorno + QStringLiteral("\n\nContate o serviço de suporte técnico pelo email: ") +
                      DeploymentSettings::instance().supportMailbox());
    MensagemRetorno.clear();
    return;
  }
  // Closed here because PreencheAutorizacao reopens cdsTempo1 with its own query.
  dm->cdsTempo1->Close();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  fim.cursor = true;
  Mostra(manutencao, QStringLiteral("Gerando Autorização PDF. Aguarde..."));
  // PreencheAutorizacao has already shown its own message on failure.
  if (!PreencheAutorizacao())
    return;
  // mkpath creates missing parents and succeeds when the folder already exists.
  const QString pasta = PastaAplicativo + QStringLiteral("Autorizacoes_PDF_Geradas/");
  QDir().mkpath(pasta);
  const QVariant id = c(QStringLiteral("ID_ATESTADO"));
  // The ID is zero-padded to seven digits and a null ID counts as 0. TipoDeUso is the one
  // PreencheAutorizacao just set. For example, ID 1234, type 1 and IE "12.345-6" give
  // Autorizacao_Ref_Atestado_0001234_Tipo_1_IE12_345-6.PDF.
  const QString nome = QStringLiteral("Autorizacao_Ref_Atestado_") +
                       FormatFloat(QStringLiteral("0000000"), id.isNull() ? 0 : id.toDouble()) +
                       QStringLiteral("_Tipo_") + QString::number(TipoDeUso) + QStringLiteral("_IE") +
                       ParaNomeDeArquivo(s("CD_EMITENTE_IE")) + QStringLiteral(".PDF");
  QString erro;
  // GeraPDF reports its failure through erro, which is shown as it is.
  if (!GeraPDF(pasta + nome, &erro)) {
    dlg().ShowMessage(erro);
    return;
  }
  dlg().ShowMessage(QStringLiteral("Arquivo salvo na pasta: \n\n") + pasta + QStringLiteral("\n\ncomo: ") + nome);
}

bool TfAtestado::PreencheAutorizacao() {
  const Registro c = RegistroDe(dsFonteDados.DataSet);
  const auto s = [&c](const char *campo) { return TextoDoRegistro(c, QString::fromLatin1(campo)); };
  // TipoDeUso is shared state: it is set here from the record's flag and read later by the PDF
  // name in GeraAutorizacaoECF. Type 1 picks its own blank form, and every other type uses the
  // Tipo2 form.
  TipoDeUso = TipoDeUsoDoFlag(s("FL_FLAG_CONTROLE"));
  const QString formulario = TipoDeUso == 1 ? ArqFormularioAutorizacao : ArqFormularioAutorizacaoTipo2;
  StatusLine *manutencao = StatusDaManutencao();
  QImage img;
  // A failed form check has already told the user. Because the guard below is not yet built, the
  // popup action and the cursor are not touched on this path.
  if (!ConfereFormulario(
          formulario, QStringLiteral("Arquivo referente ao ") + formulario + QStringLiteral(" não está presente!"),
          QStringLiteral("Não foi possível preencher o formulário representado pelo\narquivo ") + formulario +
              QStringLiteral(" devido a alterações detectadas\nno seu formato original\n\nClique OK "
                             "e aguarde download do formulário padrão"),
          &img)) {
    Mostra(stMensagens, QString());
    return false;
  }
  // Declared before the connection, so the connection is destroyed first and this clean-up runs
  // last.
  FimDoDerivado fim{this, manutencao};
  Mostra(manutencao, QString());
  QApplication::setOverrideCursor(Qt::WaitCursor);
  ScopedConnection conexao(dm->spc());

  const QString numfab = QuotedStr(s("CD_ECF_NUMFAB"));
  const QString cnpj = QuotedStr(s("CD_EMPRESA_CNPJ"));
  const QString transmissao = DataOracle(c(QStringLiteral("DT_TRANSMISSAO")));
  // Both queries require DT_AUTORIZACAO to equal the transmission time to the second. Types other
  // than 1 also match the homologation act, CD_ECF_ATO.
  if (TipoDeUso == 1)
    Abre(dm->cdsTempo1, QStringLiteral("SELECT *  FROM VAZORO.TBECF  WHERE NR_SERIE_EQUIPAMENTO=") + numfab +
                            QStringLiteral("   AND CD_CNPJ=") + cnpj + QStringLiteral("   AND DT_AUTORIZACAO=") +
                            transmissao);
  else
    Abre(dm->cdsTempo1, QStringLiteral("SELECT *  FROM VAZORO.TBECF  WHERE CD_ATO_HOMOLOGATORIO = ") +
                            QuotedStr(s("CD_ECF_ATO")) + QStringLiteral(" AND NR_SERIE_EQUIPAMENTO   = ") + numfab +
                            QStringLiteral(" AND CD_CNPJ                = ") + cnpj +
                            QStringLiteral(" AND DT_AUTORIZACAO=") + transmissao);
  DadosDaAutorizacao d;
  d.ecf = Retrato(dm->cdsTempo1);
  // The type 1 message names the CNPJ as well, since that type's query uses only serial, CNPJ and
  // date.
  if (!d.ecf) {
    dlg().ShowMessage(TipoDeUso == 1 ? QStringLiteral("Autorização não localizada para o ECF ") + s("CD_ECF_NUMFAB") +
                                           QStringLiteral(" e CNPJ ") + s("CD_EMPRESA_CNPJ")
                                     : QStringLiteral("Autorização não localizada para o ECF ") + s("CD_ECF_NUMFAB") +
                                           QStringLiteral("!"));
    return false;
  }
  // Reads a numeric field of the ECF row and truncates it to integer text for the history query's
  // key.
  const auto inteiro = [&d](const char *campo) {
    return QString::number(qint64(NumeroDoRegistro(d.ecf, QString::fromLatin1(campo))));
  };
  // Earliest accessory first, so that "the first row" is always the same.
  Abre(dm->cdsGenerico,
       QStringLiteral("SELECT min(DT_TROCA) AS DT_PRIMEIRA,CD_MD5,TP_ACESSORIO,CD_ATO_REGISTRO_UAP,NM_FABRICACAO_UAP "
                      "FROM VAZORO.TBHISTORICO_PAF_UAP  WHERE NR_ANO_AUTORIZACAO=") +
           inteiro("NR_ANO_AUTORIZACAO") + QStringLiteral("   AND NR_PROCESSAMENTO=") + inteiro("NR_PROCESSAMENTO") +
           QStringLiteral("   AND DT_TROCA >= TO_DATE('01/08/2011','dd/mm/yyyy') GROUP BY CD_MD5,TP_ACESSORIO,"
                          "CD_ATO_REGISTRO_UAP,NM_FABRICACAO_UAP ORDER BY DT_PRIMEIRA"));
  // Retrato takes the first row of the ordered history, which is its earliest accessory; with no
  // history an empty Registro is passed. EscolheAcessorio decides from the ECF row, that row and
  // the type.
  d.acessorio = EscolheAcessorio(d.ecf, Retrato(dm->cdsGenerico), TipoDeUso);
  // For type 1, the accessory's MD5 leads to the PAF row, the PAF row's CD_TCR_EMP_DES leads to
  // the developer, and the accessory's act leads to the act row. Any of these may be empty and is
  // passed on as it is.
  if (TipoDeUso == 1) {
    Abre(dm->cdsTempo2, QStringLiteral("SELECT *  FROM VAZORO.TBPAF_ECF  WHERE CD_MD5=") + QuotedStr(d.acessorio.md5));
    d.paf = Retrato(dm->cdsTempo2);
    Abre(dm->cdsTempo3, QStringLiteral("SELECT *  FROM VAZORO.TBATO_HOMOLOGATORIO  WHERE CD_ATO_HOMOLOGATORIO=") +
                            QuotedStr(d.acessorio.atoUap));
    d.atoUap = Retrato(dm->cdsTempo3);
    Abre(dm->cdsTempo4, QStringLiteral("SELECT *  FROM VAZORO.TBEMPRESA_DESENVOLVEDORA WHERE CD_TCR=") +
                            QuotedStr(d.paf ? TextoDoRegistro(d.paf, QStringLiteral("CD_TCR_EMP_DES")) : QString()));
    d.desenvolvedora = Retrato(dm->cdsTempo4);
  } else if (TipoDeUso == 2) {
    Abre(dm->cdsTempo4, QStringLiteral("SELECT *  FROM VAZORO.TBEMPRESA_DESENVOLVEDORA WHERE CD_CNPJ=") + cnpj);
    d.desenvolvedora = Retrato(dm->cdsTempo4);
  }
  const ContextoDoAtestado ctx = ContextoDe(this);
  ExibeDocumento(PaginaDoFormulario(img, TextosDaAutorizacao(c, d, TipoDeUso, ctx)));
  // Set only after the page is shown, so a failed lookup leaves the previous flag as it was.
  desenhoConcluido_ = true;
  return true;
}

// --- cessation authorization and cancellation certificate ----------------------------

int TfAtestado::PausaAposGravacao = 1000;

// The default TDM declaration runs on the TfMotivosBaixaECF form and returns false when that form
// has no instance.
std::function<bool(int, const QString &, QString *, QString *)> TfAtestado::DeclaraArquivoTDM =
    [](int motivo, const QString &serie, QString *arquivo, QString *md5) {
      QDialog *f = FormulariosDoMenu::InstanciaDe(QStringLiteral("TfMotivosBaixaECF"));
      if (!f)
        return false;
      auto *grupo = f->findChild<TRadioGroup *>(QStringLiteral("RadioGroup1"));
      // The group is enabled just long enough to select the reason (motivo 1 selects item 0). It
      // is then disabled so the user cannot pick another reason.
      if (grupo) {
        grupo->setEnabled(true);
        grupo->setItemIndex(motivo - 1);
        grupo->setEnabled(false);
      }
      // Whether the dialog is accepted, cancelled or left by an exception, this clears
      // MantemMotivoBaixa and re-enables the group.
      struct Volta {
        TRadioGroup *g;
        ~Volta() {
          MantemMotivoBaixa = false;
          if (g)
            g->setEnabled(true);
        }
      } volta{grupo};
      // Held true only while the dialog runs.
      MantemMotivoBaixa = true;
      // Lives until the function returns. Being declared after the Volta guard, it is destroyed
      // before that guard.
      const FormulariosDoMenu::EcfDaDeclaracao doEcf(f, serie);
      if (f->exec() != QDialog::Accepted)
        return false;
      // Reads a line edit of the form, trimmed; a missing edit yields an empty text.
      const auto texto = [f](const char *nome) {
        auto *e = f->findChild<QLineEdit *>(QString::fromLatin1(nome));
        return e ? e->text().trimmed() : QString();
      };
      *arquivo = texto("labNomeArquivo");
      *md5 = texto("labMD5");
      return true;
    };

// Refused for a certificate still being edited.
void TfAtestado::GerarAutorizaodeCessaodeUso1Click() {
  if (!EmAndamento())
    GeraCessacaoECF();
}

void TfAtestado::GerarCertidodeCancelamentodeUsodeECF1Click() {
  if (!EmAndamento())
    GeraCancelamentoECF();
}

void TfAtestado::GeraCessacaoECF() { GeraBaixa(true); }
void TfAtestado::GeraCancelamentoECF() { GeraBaixa(false); }
bool TfAtestado::PreencheCessacao() { return PreencheBaixa(true); }
bool TfAtestado::PreencheCancelamento() { return PreencheBaixa(false); }

// Only the cessation shows progress on the maintenance line at this level. The Limpa guard clears
// the viewer's own line on every exit.
void TfAtestado::GeraBaixa(bool cessacao) {
  struct Limpa {
    StatusLine *s;
    ~Limpa() { Mostra(s, QString()); }
  } limpa{stMensagens};
  if (cessacao)
    Mostra(StatusDaManutencao(), QStringLiteral("Gerando Autorização de Cessação PDF. Aguarde..."));
  // PreencheBaixa has already explained any failure.
  if (!PreencheBaixa(cessacao))
    return;
  const Registro c = RegistroDe(dsFonteDados.DataSet);
  const QString pasta = PastaAplicativo + (cessacao ? QStringLiteral("Autorizacoes_Cessacao_PDF_Geradas/")
                                                    : QStringLiteral("Certidoes_Cancelamento_PDF_Geradas/"));
  QDir().mkpath(pasta);
  // The same naming as the use authorization without the type. For example, ID 42 and IE "ab/1"
  // give Certidao_Cancelamento_Ref_Atestado_0000042_IEab_1.PDF.
  const QString nome = (cessacao ? QStringLiteral("Autorizacao_Cessacao_Ref_Atestado_")
                                 : QStringLiteral("Certidao_Cancelamento_Ref_Atestado_")) +
                       FormatFloat(QStringLiteral("0000000"), NumeroDoRegistro(c, QStringLiteral("ID_ATESTADO"))) +
                       QStringLiteral("_IE") + ParaNomeDeArquivo(TextoDoRegistro(c, QStringLiteral("CD_EMITENTE_IE"))) +
                       QStringLiteral(".PDF");
  QString erro;
  if (!GeraPDF(pasta + nome, &erro)) {
    dlg().ShowMessage(erro);
    return;
  }
  dlg().ShowMessage(QStringLiteral("Arquivo salvo na pasta: \n\n") + pasta + QStringLiteral("\n\ncomo: ") + nome);
}

bool TfAtestado::PreencheBaixa(bool cessacao) {
  const Registro c = RegistroDe(dsFonteDados.DataSet);
  const auto s = [&c](const char *campo) { return TextoDoRegistro(c, QString::fromLatin1(campo)); };
  StatusLine *manutencao = StatusDaManutencao();
  // The choice of document selects the blank form and, below, which TBECF column is completed.
  const QString formulario = cessacao ? ArqFormularioCessacao : ArqFormularioCancelamento;
  if (cessacao)
    Mostra(manutencao, QStringLiteral("Gerando Autorização de Cessação de Uso de ECF. Aguarde..."));
  QImage img;
  if (!ConfereFormulario(formulario, QStringLiteral("Arquivo <") + formulario + QStringLiteral("> não está presente!"),
                         cessacao ? QStringLiteral("Não foi possível preencher o formulário de Cessação\ndevido a "
                                                   "alterações detectadas no seu formato original\n\nClique OK e "
                                                   "aguarde download do formulário padrão")
                                  : QStringLiteral("Não foi possível preencher o formulário de Cancelamento de Uso\nde "
                                                   "ECF, devido a alterações detectadas no seu formato original\n\n"
                                                   "Clique OK e aguarde download do formulário padrão"),
                         &img)) {
    Mostra(manutencao, QString());
    Mostra(stMensagens, QString());
    return false;
  }
  // Built only after a successful form check. Failed checks clear both lines themselves and leave
  // the popup action and cursor as they were.
  FimDoDerivado fim{this, manutencao};
  QApplication::setOverrideCursor(Qt::WaitCursor);
  ServerConnection *spc = dm->spc();
  ScopedConnection conexao(spc);

  const QString flag = s("FL_FLAG_CONTROLE");
  // The reason is the flag's second character. A flag shorter than two gives a null QChar, which
  // matches none of '1', '2' or '3', so nothing is written and the page is drawn directly.
  const QChar motivo = flag.size() >= 2 ? flag[1] : QChar();
  const QString transmissao = DataOracle(c(QStringLiteral("DT_TRANSMISSAO")));
  Registro ecf;
  // Each pass re-reads the authorization in force, writes at most one missing value, and loops to
  // read it back. A pass with nothing to write ends the loop. i starts at 1 and is incremented
  // after each write, so the third write makes it 4 and ends the operation with a message. A
  // cessation may need two passes that write: the date, then the file.
  for (int i = 1;;) {
    LeAutorizacaoEmVigor(dm->cdsTempo1, c, QStringLiteral("*"));
    ecf = Retrato(dm->cdsTempo1);
    if (!ecf) {
      // This file in the application folder marks an authorization never confirmed. When it
      // exists, the message asks for it to be sent to the support mailbox.
      const QString pendente = PastaAplicativo +
                               QStringLiteral("Autorizacoes_nao_confirmadas/Autorizacao_ECF_Atestado_") +
                               s("ID_ATESTADO") + QStringLiteral(".txt");
      QString m = QStringLiteral("ECF ") + s("CD_ECF_NUMFAB") + QStringLiteral(" não localizado!");
      if (QFileInfo::exists(pendente))
        m += QStringLiteral("\n\nFavor enviar o arquivo ") + pendente + QStringLiteral("\n\npara <") +
             DeploymentSettings::instance().supportMailbox();
      dlg().ShowMessage(m);
      return false;
    }
    // Writes go to this authorization alone, never to the ECF's older ones.
    const QString chave = QStringLiteral(" WHERE NR_ANO_AUTORIZACAO=") +
                          QString::number(qint64(NumeroDoRegistro(ecf, QStringLiteral("NR_ANO_AUTORIZACAO")))) +
                          QStringLiteral(" AND NR_PROCESSAMENTO=") +
                          QString::number(qint64(NumeroDoRegistro(ecf, QStringLiteral("NR_PROCESSAMENTO"))));
    // Tests the snapshot taken in this pass, not the live dataset.
    const auto nulo = [&ecf](const char *campo) { return ecf(QString::fromLatin1(campo)).isNull(); };
    bool gravou = false;
    if (cessacao) {
      // Only reasons '1' and '2' write anything for a cessation. The date comes first, set to the
      // transmission time, and the file's name and MD5 are checked on the next pass.
      const bool comArquivo = motivo == u'1' || motivo == u'2';
      if (comArquivo && nulo("DT_CESSACAO")) {
        try {
          LimpaClientDataSet(dm->cdsTempo1);
          dm->cdsTempo1->CommandText = QStringLiteral("UPDATE VAZORO.TBECF  SET  DT_CESSACAO=") + transmissao + chave;
          withConnection(spc, [] { dm->cdsTempo1->Execute(); });
        } catch (const std::exception &) {
          dlg().ShowMessage(QStringLiteral("Ocorreu um erro ao tentar gravar informações desta Cessação"));
          return false;
        }
        // Gives the server time before the date is read back on the next pass, while keeping the
        // windows painting.
        EsperaSemTravar(PausaAposGravacao);
        gravou = true;
      } else if (comArquivo && (nulo("CD_NM_ARQUIVO") || nulo("CD_MD5_ARQUIVO"))) {
        const QString falha = QStringLiteral("Detectada falha no registro desta CESSAÇÃO impedindo\na emissão do "
                                             "formulário correspondente!\n\n");
        if (UsuarioLogado.CodigoPerfil >= 2) {
          dlg().ShowMessage(falha + QStringLiteral("Contate a empresa interventora emitente do atestado para "
                                                   "regularização."));
          return false;
        }
        dlg().ShowMessage(falha + QStringLiteral("Clique OK e localize o arquivo TDM para validação e registro."));
        Mostra(stMensagens, QStringLiteral("Aguarde..."));
        QString arquivo, md5;
        // An unset hook or a cancelled declaration ends the operation without writing.
        if (!DeclaraArquivoTDM || !DeclaraArquivoTDM(motivo.digitValue(), s("CD_ECF_NUMFAB"), &arquivo, &md5))
          return false;
        try {
          LimpaClientDataSet(dm->cdsGenerico);
          dm->cdsGenerico->CommandText = QStringLiteral("UPDATE VAZORO.TBECF SET  CD_NM_ARQUIVO=") +
                                         QuotedStr(arquivo) + QStringLiteral(",  CD_MD5_ARQUIVO=") + QuotedStr(md5) +
                                         chave;
          withConnection(spc, [] { dm->cdsGenerico->Execute(); });
        } catch (const std::exception &) {
          dlg().ShowMessage(QStringLiteral("Ocorreu um erro ao tentar gravar esta complementação!"));
          return false;
        }
        dlg().ShowMessage(QStringLiteral("Clique OK e aguarde a geração do formulário de Cessação"));
        gravou = true;
      }
    } else if (motivo == u'3' && nulo("DT_CANCELAMENTO")) {
      // Errors of this write reach the application-wide handler.
      LimpaClientDataSet(dm->cdsGenerico);
      dm->cdsGenerico->CommandText = QStringLiteral("UPDATE VAZORO.TBECF  SET  DT_CANCELAMENTO=") + transmissao + chave;
      withConnection(spc, [] { dm->cdsGenerico->Execute(); });
      gravou = true;
    }
    // Reached when nothing needed writing, so `ecf` holds the confirmed row used for the drawing.
    if (!gravou)
      break;
    if (++i >= 4) {
      dlg().ShowMessage(QStringLiteral("Ocorreu uma falha ao tentar resolver um problema de\ncomplementação de "
                                       "informação do cancelamento deste ECF!\n\nFavor notificar o responsável pelo "
                                       "email ") +
                        DeploymentSettings::instance().supportMailbox());
      return false;
    }
    // The next pass reads with the same connection object, which the write's withConnection left
    // closed.
    if (spc)
      spc->Open(); // the write's bracket closed it
  }
  const ContextoDoAtestado ctx = ContextoDe(this);
  // The page is drawn from the certificate, the ECF row confirmed above and the viewer's context.
  ExibeDocumento(PaginaDoFormulario(
      img, TextosDaBaixa(cessacao ? DocumentoDeBaixa::Cessacao : DocumentoDeBaixa::Cancelamento, c, ecf, ctx)));
  desenhoConcluido_ = true;
  return true;
}

// --- seal-manufacture authorization ----------------------------------------------------

bool TfAtestado::GeraAutorizacaoFabricacaoLacres(ClientDataSet *pedido, StatusLine *status) {
  // The cursor is set before the guard exists, and the guard restores it unconditionally, so the
  // two always pair, even when an exception passes through.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // However it ends, no line is left saying it is at work.
  struct Fim {
    TfAtestado *v;
    StatusLine *chamador;
    ~Fim() {
      QApplication::restoreOverrideCursor();
      Mostra(chamador, QString());
      Mostra(v->stMensagens, QString());
    }
  } fim{this, status};
  Mostra(status, QStringLiteral("Gerando Autorização para Fabricação de Lacres em PDF. Aguarde..."));
  // An altered blank form makes PreencheAutorizacaoFabLacre raise EAbort, which leaves through
  // here with the guard still clearing the cursor and lines.
  if (!PreencheAutorizacaoFabLacre(pedido, status))
    return false;
  const QString pasta = PastaAplicativo + QStringLiteral("Autorizacoes_Lacres_Geradas/");
  QDir().mkpath(pasta);
  // Reads AFAL from dsFonteDados, which PreencheAutorizacaoFabLacre has just pointed back at
  // `pedido`. ArquivoDaAutorizacaoDeLacres builds the file name from the sanitized value.
  const QString nome = ArquivoDaAutorizacaoDeLacres(
      ParaNomeDeArquivo(TextoDoRegistro(RegistroDe(dsFonteDados.DataSet), QStringLiteral("AFAL"))));
  QString erro;
  if (!GeraPDF(pasta + nome, &erro)) {
    dlg().ShowMessage(erro);
    return false;
  }
  dlg().ShowMessage(QStringLiteral("Arquivo salvo na pasta: \n\n") + pasta + QStringLiteral("\n\ncomo: ") + nome);
  return true;
}

bool TfAtestado::PreencheAutorizacaoFabLacre(ClientDataSet *pedido, StatusLine *status) {
  const Registro p = Retrato(pedido);
  // A missing order or a null DT_ALT_REGISTRO is treated as outside the controlled period.
  if (!p || p(QStringLiteral("DT_ALT_REGISTRO")).isNull()) {
    dlg().ShowMessage(QStringLiteral("Este registro não está compreendido no período de controle\nde Autorizações "
                                     "deste sistema!\nEm caso de dúvida, contate o <") +
                      DeploymentSettings::instance().supportMailbox() + u'>');
    return false;
  }
  QImage img;
  bool alterado = false;
  if (!ConfereFormulario(ArqFormularioFabricacaoLacres,
                         QStringLiteral("Arquivo ") + ArqFormularioFabricacaoLacres +
                             QStringLiteral(" não está presente!"),
                         QStringLiteral("Não foi possível preencher o formulário de Autorização\npara Fabricação de "
                                        "Lacres, devido a alterações detectadas\nno seu formato original\n\nClique OK "
                                        "e aguarde download do formulário padrão"),
                         &img, &alterado)) {
    // An altered form ends the whole operation through Abort rather than a plain false. A missing
    // form only returns false.
    if (alterado)
      Abort();
    return false;
  }
  // From here the viewer holds no record until the page is drawn.
  dsFonteDados.DataSet = nullptr;
  // Closes both temporary datasets on every exit. On a failure past this point dsFonteDados stays
  // null, as the header describes.
  struct Limpeza {
    TfAtestado *v;
    StatusLine *chamador;
    ~Limpeza() {
      if (v->PopupMenu == v->PopupAtestado)
        v->PopupAtestado->actions()[2]->setEnabled(false);
      dm->cdsTempo1->Close();
      dm->cdsTempo2->Close();
      Mostra(chamador, QString());
      Mostra(v->stMensagens, QString());
    }
  } limpeza{this, status};
  Mostra(status, QStringLiteral("Gerando Autorização para Fabricação de Lacres. Aguarde..."));
  ScopedConnection conexao(dm->spc());

  Registro interventora;
  try {
    // A query error gets its own message. An empty result is not checked and reaches the drawing
    // as an empty Registro.
    Abre(dm->cdsTempo1, QStringLiteral("SELECT * FROM VAZORO.TBEMPRESA_INTERVENTORA  WHERE CD_TCR=") +
                            QuotedStr(TextoDoRegistro(p, QStringLiteral("CD_TCR_INTERVENTORA"))));
    interventora = Retrato(dm->cdsTempo1);
  } catch (const std::exception &) {
    dlg().ShowMessage(QStringLiteral("Ocorreu um erro ao obter os dados desta empresa interventora!"));
    return false;
  }
  // Makers sharing the brand's first 15 characters: always the same one.
  Registro fabricante;
  try {
    // The ORDER BY together with Retrato's first row is what picks the lowest CNPJ among makers
    // whose brand shares the first 15 characters.
    Abre(dm->cdsTempo2,
         QStringLiteral("SELECT F.* FROM  VAZORO.TBVOK_FABRICANTE_LACRE F  WHERE SUBSTR(F.DS_MARCA_LACRE,1,15)=") +
             QuotedStr(TextoDoRegistro(p, QStringLiteral("DS_MARCA_LACRE")).left(15)) +
             QStringLiteral(" ORDER BY F.CD_CNPJ"));
    fabricante = Retrato(dm->cdsTempo2);
  } catch (const std::exception &) {
    dlg().ShowMessage(QStringLiteral("Ocorreu um erro ao obter os dados do Fabricante de Lacres!"));
    return false;
  }
  if (!fabricante) {
    dlg().ShowMessage(QStringLiteral("Dados não encontrados para a marca atualmente selecionada!"));
    return false;
  }
  // The record is restored and the current form is recorded globally. documento_ is set directly
  // rather than through ExibeDocumento, so the stretched sizing replaces the standard one.
  dsFonteDados.DataSet = pedido;
  ArqFormularioAtual = ArqFormularioFabricacaoLacres;
  documento_ = PaginaDoFormulario(img, TextosDaAutorizacaoDeLacres(p, interventora, fabricante, ContextoDe(this)));
  TamanhoDaAutorizacaoDeLacres();
  desenhoConcluido_ = true;
  return true;
}

// --- MFD replacement authorization -------------------------------------------------------

int TfAtestado::PausaAposAbrirPDF = 2000;

// Sets no cursor itself: the FimDoDerivado inside PreencheAutorizacaoSubstituicaoMFD sets and
// restores it. This guard clears the caller's line and the viewer's line.
bool TfAtestado::GeraAutorizacaoSubstituicaoMFD(ClientDataSet *pedido, StatusLine *status) {
  struct Fim {
    TfAtestado *v;
    StatusLine *chamador;
    ~Fim() {
      Mostra(chamador, QString());
      Mostra(v->stMensagens, QString());
    }
  } fim{this, status};
  Mostra(status, QStringLiteral("Gerando Autorização para Substituição de MFD. Aguarde..."));
  if (!PreencheAutorizacaoSubstituicaoMFD(pedido, status))
    return false;
  const QString pasta = PastaAplicativo + QStringLiteral("Substituicoes_MFD_Geradas/");
  QDir().mkpath(pasta);
  // chopped(4) drops the last four characters of ArquivoDaSubstituicaoMFD's name before
  // sanitizing. The order matters: sanitizing first would also change those characters.
  const QString nome = ParaNomeDeArquivo(ArquivoDaSubstituicaoMFD(Retrato(pedido)).chopped(4)) + QStringLiteral(".PDF");
  QString erro;
  if (!GeraPDF(pasta + nome, &erro)) {
    dlg().ShowMessage(erro);
    return false;
  }
  dlg().ShowMessage(QStringLiteral("Arquivo salvo na pasta: \n\n") + pasta + QStringLiteral("\n\ncomo: ") + nome +
                    QStringLiteral("\n\nClique em OK e aguarde a exibição do Formulário"));
  // The saved file is checked again before the system is asked to open it.
  if (!QFileInfo::exists(pasta + nome)) {
    dlg().ShowMessage(QStringLiteral("Arquivo de Autorização para Substituição MFD não encontrado!"));
    return false;
  }
  Mostra(stMensagens, QStringLiteral("Aguarde carga do documento de Autorização..."));
  Shell::instance().open(pasta + nome);
  // The pause keeps the windows painting while the external viewer loads.
  EsperaSemTravar(PausaAposAbrirPDF);
  return true;
}

bool TfAtestado::PreencheAutorizacaoSubstituicaoMFD(ClientDataSet *pedido, StatusLine *status) {
  const Registro p = Retrato(pedido);
  // An empty order returns false without any message.
  if (!p)
    return false;
  QImage img;
  if (!ConfereFormulario(ArqFormularioSubstituicaoMFD,
                         QStringLiteral("Arquivo ") + ArqFormularioSubstituicaoMFD +
                             QStringLiteral(" não está presente!"),
                         QStringLiteral("Não foi possível preencher o formulário de Autorização\npara Substituição de "
                                        "MFD, devido a alterações detectadas\nno seu formato original\n\nClique OK e "
                                        "aguarde download do formulário padrão"),
                         &img))
    return false;
  FimDoDerivado fim{this, status};
  Mostra(status, QStringLiteral("Gerando Autorização para substituição de MFD. Aguarde..."));
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The viewer now reads the request as its record, so later actions on the picture use `pedido`.
  dsFonteDados.DataSet = pedido;
  ExibeDocumento(PaginaDoFormulario(img, TextosDaSubstituicaoMFD(p, ContextoDe(this))));
  desenhoConcluido_ = true;
  return true;
}
