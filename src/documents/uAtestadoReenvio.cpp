// The re-send gate before a certificate is printed or saved: a certificate
// that says its fiscal-memory file went with it, while the server holds none
// for the ECF's latest certificate, is printed only after the file is sent
// again.
#include "core/SqlQuote.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uLoginServicos.h"
#include "core/uLoginState.h"
#include "core/uServicosDoCertificado.h"
#include "documents/uArquivoBinario.h"
#include "documents/uAtestado.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/remote/ServerConnection.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StatusLine.h"

#include <QFileInfo>
#include <memory>

// This decides whether the re-send gate is skipped. For example, "2.01.00" gives "20100", which
// sorts below "3003" as text, so it is dispensed. From that version on, only a fourth flag
// character of '1' asks for the file, and flags shorter than four characters dispense it.
bool TfAtestado::ReenvioDispensado(const QString &versaoSoft, const QString &flags) {
  // A text comparison, as the certificates of every version were always
  // judged: "3.00.03" gives "30003" and passes.
  if (SubstituiTexto(versaoSoft, QStringLiteral("."), QString()) < QLatin1String("3003"))
    return true;
  return flags.size() < 4 || flags.at(3) != u'1';
}

// A return of true lets printing or PDF go on, and false stops it. Forms other than the
// certificate, and a missing or closed dataset, pass at once.
bool TfAtestado::ReTransmiteArquivoMF() {
  if (ArqFormularioAtual != ArqFormularioAtestado)
    return true;
  ClientDataSet *r = dsFonteDados.DataSet;
  if (!r || !r->Active())
    return true;
  // FindField makes a column the dataset lacks read as empty text instead of failing.
  const auto campo = [r](const char *nome) {
    Field *f = r->FindField(QString::fromLatin1(nome));
    return f ? f->AsString() : QString();
  };
  if (ReenvioDispensado(campo("DS_VERSAO_SOFT"), campo("FL_FLAG_CONTROLE")))
    return true;

  // The destructor clears the status line on every return from here on, and also when an exception
  // leaves the method.
  struct Limpa {
    StatusLine *s;
    ~Limpa() { s->showMessage(QString()); }
  } limpa{stMensagens};

  // The serial is trimmed, and the query trims both columns it compares with it, so padded serials
  // still match.
  const QString serie = campo("CD_ECF_NUMFAB").trimmed();
  ClientDataSet *t = dm->cdsTempo2;
  LimpaClientDataSet(t);
  // The file of the ECF's latest certificate, also for an older one.
  t->CommandText =
      QStringLiteral("SELECT * FROM VAZORO.TBVOK_ARQ_MF A  WHERE A.ID_ATESTADO=(SELECT "
                     "MAX(B.ID_ATESTADO)  FROM VAZORO.TBVOK_INTERVENCOES B  WHERE TRIM(B.CD_ECF_NUMFAB)=") +
      QuotedStr(serie) + QStringLiteral(")    AND TRIM(A.NR_SERIE_EQUIPAMENTO)=") + QuotedStr(serie);
  withConnection(dm->spc(), [t] { t->Open(); });
  // Any row means the latest certificate's file is already on the server, so the gate opens.
  const bool enviado = !t->IsEmpty();
  t->Close();
  if (enviado)
    return true;

  Dialogs &dlg = Dialogs::instance();
  // The default button is No, and any answer other than Yes blocks printing.
  if (dlg.MessageBox(QStringLiteral("Senhor usuário,\n\nArquivo da memória fiscal não identificado como transmitido\n"
                                    "para este atestado por ocasião de sua transmissão.\n\nEsse procedimento "
                                    "precisa ser refeito para permitir a\nimpressão ou geração deste atestado em "
                                    "PDF.\n\nDeseja retransmitir o arquivo agora?"),
                     QStringLiteral("Erro de envio de arquivo MF"), mbYes | mbNo, MsgIcon::Question, mbNo,
                     nullptr) != mrYes)
    return false;

  // The form's own file dialog is used when it exists. Otherwise a temporary one is made, and
  // unique_ptr destroys it on every return.
  std::unique_ptr<TfArquivoBinario> proprio;
  TfArquivoBinario *escolha = fArquivoBinario;
  if (!escolha) {
    proprio = std::make_unique<TfArquivoBinario>();
    escolha = proprio.get();
  }
  // The viewer's ECF, whatever the certificate form holds.
  escolha->Serie = serie;
  if (escolha->ShowModal() != QDialog::Accepted) {
    dlg.ShowMessage(QStringLiteral("Procedimento de localização do Arquivo MF, cancelado!\n"
                                   "Impressão/Geração em PDF não permitida!"));
    return false;
  }
  // The file name chosen in the dialog is checked on disk before any sending, so a name with no
  // file blocks printing with a message.
  const QString arquivo = escolha->OpenDialogBinario.FileName;
  if (!QFileInfo::exists(arquivo)) {
    dlg.ShowMessage(QStringLiteral("Arquivo MF indicado como: \n\n") + arquivo +
                    QStringLiteral("\nnão encontrado!\n\nImpressão/Geração em PDF não permitida!"));
    return false;
  }
  // There are up to three sends, each logged as "i/3". An empty GravaArquivoBinario counts as a
  // failure on every try, so all three fail.
  for (int i = 1; i <= 3; ++i) {
    stMensagens->showMessage(QStringLiteral("Enviando arquivo da memória fiscal: tentativa ") + QString::number(i));
    const auto &grava = ServicosDoCertificado::GravaArquivoBinario;
    if (grava && grava(serie, arquivo)) {
      MensagemRetorno += QStringLiteral("Envio do arquivo binário da MF - Tentativa ") + QString::number(i) +
                         QStringLiteral("/3: OK \n");
      return true;
    }
    MensagemRetorno += QStringLiteral("Envio do arquivo binário da MF -  Tentativa ") + QString::number(i) +
                       QStringLiteral("/3: Erro - \n");
  }
  // After three failures the user is told to contact support, at the address Implantacao gives,
  // and printing stays blocked.
  dlg.ShowMessage(QStringLiteral("Não foi possível a transmissão do arquivo da memória fiscal!\nFavor contatar o "
                                 "responsável pelo suporte ") +
                  Implantacao::EmailSuporte());
  return false;
}
