// "Finalizar Atestado": the checks, declarations and choices before anything
// is written, the control flags, the serial typed again, the certificate
// number, the certificate row, its fiscal-memory file and the follow-up
// writes of its motive, then the summary.
#include "certificates/uManutencao.h"
#include "certificates/uManutencaoRegras.h"

#include "certificates/uFlagDialogos.h"
#include "certificates/uLacracaoInicial.h"
#include "certificates/uManutencaoInterno.h"
#include "certificates/uMotivosBaixaECF.h"
#include "certificates/uTransmissao.h"
#include "core/uAplicativo.h"
#include "core/uControles.h"
#include "core/uFormularioSerieECF.h"
#include "core/uLogin.h"
#include "core/uLoginServicos.h"
#include "core/uLoginState.h"
#include "core/uPrincipal.h"
#include "core/uPrincipalFormularios.h"
#include "documents/uArquivoBinario.h"
#include "documents/uAtestado.h"
#include "platform/dataset/widgets/DataBinder.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>

using namespace manutencao;

namespace {

// Returns the shared dialog service, so every message and question in this file goes through the
// same Dialogs instance.
Dialogs &dlg() { return Dialogs::instance(); }

// The support team's test company: a deployment setting, this IE unless set.
QString InscricaoDeTestes() {
  // Reads key "interventora_testes" in section "contas" of the deployment settings and falls back
  // to the literal shown; step 11 compares the emitter's IE against this value.
  return DeploymentSettings::instance().value(QStringLiteral("contas"), QStringLiteral("interventora_testes"),
                                              QStringLiteral("9999999999912"));
}

// The cessation declaration of the ECF with that serial: its option 1 to 3
// and the TDM file's name and digest. False when cancelled.
bool DeclaracaoDeCessacao(const QString &serie, int *opcao, QString *nomeTDM, QString *md5TDM) {
  // A missing form counts the same as a cancel, so the caller stops without writing anything.
  TfMotivosBaixaECF *f = fMotivosBaixaECF;
  if (!f)
    return false;
  f->labNomeArquivo->clear();
  f->labMD5->clear();
  // The EcfDaDeclaracao object is built with the form and the serial before exec and stays alive
  // until the function returns.
  const FormulariosDoMenu::EcfDaDeclaracao doEcf(f, serie);
  // An accepted dialog with no option picked counts as cancelled. Otherwise the radio index 0 to 2
  // becomes option 1 to 3, so index 0 gives option 1.
  if (f->exec() != QDialog::Accepted || f->RadioGroup1->ItemIndex() < 0)
    return false;
  *opcao = f->RadioGroup1->ItemIndex() + 1;
  *nomeTDM = f->labNomeArquivo->text();
  *md5TDM = f->labMD5->text();
  return true;
}

} // namespace

// Runs every step in order and returns at the first refusal. Only a successful insert in step 22
// creates a certificate. After that point failures are only recorded as lines of the summary.
void TfManutencao::btConfirmarDadosAtestadoClick() {
  ClientDataSet *ds = dm->cdsPendentes;
  // If the pending record cannot be updated from the screen, nothing further is tried.
  if (!dsPendentes->updateRecord())
    return;
  // An inactive set, or an empty set with no record being edited, leaves nothing to finalize.
  if (!ds->Active() || (ds->IsEmpty() && !Editando(ds)))
    return;
  const auto campo = [ds](const char *n) { return ds->FieldByName(QString::fromLatin1(n)); };

  // 1. The eligibility rule of an initial sealing for fiscal use.
  if (MotivoIntervencao == 1 && TipoDeUso == 1) {
    // The rule is a callable. When it is empty, the function is reported as unavailable. When it
    // returns false for the company IE, the run stops with no further message here.
    const auto &regra = FormulariosDoMenu::RegraResolucao5234;
    if (!regra) {
      dlg().ShowMessage(QStringLiteral("Função ainda não disponível nesta versão do sistema!"));
      return;
    }
    if (!regra(Edit(QStringLiteral("CD_EMPRESA_IE"))->text()))
      return;
  }

  // 2. From here on every way out runs the clean-up.
  const FocoNaBarra focoNaBarra(this, ToolBar1);
  MostraMensagem(stMensagens, QStringLiteral("Aguarde..."));
  ExclusaoSemConfirmacao = true;
  bool transmitido = false;
  int abaSalva = 0;
  bool bloqueado = false;
  // The destructor of this local runs on every exit below, returns and exceptions alike. It clears
  // the message bar, restores the saved tab and closes the connection.
  struct Limpeza {
    std::function<void()> f;
    ~Limpeza() { f(); }
  } limpeza{[&] {
    MostraMensagem(stMensagens, QString());
    PageControl1->setCurrentIndex(abaSalva);
    if (dm->spc())
      dm->spc()->Close();
    // The pending list is written to its file only after a successful insert, when there are
    // unsaved changes and the file is not in use.
    if (transmitido && ds->Active() && ds->ChangeCount() > 0 && !ArquivoPendentes.isEmpty() &&
        !ArquivoEmUso(ArquivoPendentes))
      ds->SaveToFile(ArquivoPendentes);
    ExclusaoSemConfirmacao = false;
    // Controls are re-enabled only if step 4 disabled them, so an early exit leaves them as they
    // were.
    if (bloqueado) {
      // The buttons as the record now on screen has them: after a transmission
      // the list may be empty and nothing left to finalize.
      ToolBar1->setEnabled(true);
      // Passing true re-applies the button rules.
      AplicaRegras(true);
      QApplication::processEvents();
    }
  }};

  // 3. The monitor row: a blocked database refuses; an unreadable row stops.
  try {
    ClientDataSet *t = dm->cdsTempo4;
    LimpaClientDataSet(t);
    t->CommandText = QStringLiteral("SELECT * FROM VAZORO.TBVOK_MONITOR");
    withConnection(dm->spc(), [t] { t->Open(); });
    // An empty monitor table does not count as blocked. Only a row whose CD_MODO_OPERACAO is 0
    // blocks the run.
    const bool travado = !t->IsEmpty() && t->FieldByName(QStringLiteral("CD_MODO_OPERACAO"))->AsInteger() == 0;
    t->Close();
    if (travado) {
      MostraMensagem(stMensagens, QString());
      dlg().ShowMessage(QStringLiteral("Senhor Técnico,\nO banco de dados encontra-se atualmente bloqueado!\n"
                                       "Aguarde liberação ou entre em contato com o suporte VOKe\n"
                                       "para mais informações!"));
      return;
    }
  } catch (const std::exception &) {
    // Any read error stops the run before anything is sent, with the same effect as a blocked
    // database.
    logDropped("leitura do monitor antes da transmissão");
    MostraMensagem(stMensagens, QString());
    dlg().ShowMessage(QStringLiteral("Não foi possível verificar a situação do banco de dados.\n"
                                     "Nenhum dado foi transmitido. Tente novamente!"));
    return;
  }

  // 4. One run at a time.
  btConfirmarDadosAtestado->setEnabled(false);
  ToolBar1->setEnabled(false);
  // Setting this from here on makes the clean-up re-enable the toolbar and re-apply the rules.
  bloqueado = true;
  QApplication::processEvents();

  // 5. The validation report.
  MostraMensagem(stMensagens, QStringLiteral("Aguarde..."));
  try {
    // A missing certificate form stops the run just as a failed validation does. EAbort ends the
    // run with no message, and any other exception goes to TrataExcecoes.
    if (!fAtestado || !fAtestado->Valida_Atestado())
      return;
  } catch (const EAbort &) {
    return;
  } catch (...) {
    TrataExcecoes(std::current_exception());
    return;
  }

  // 6. Initial-sealing data still due.
  if (TipoDeUso == 1 && MotivoIntervencao == 1 && TagDadosComplementares() == 1) {
    dlg().ShowMessage(QStringLiteral("Favor completar as informações adicionais de lacração inicial"));
    if (fLacracaoInicial)
      fLacracaoInicial->exec();
    return;
  }

  // 7.
  abaSalva = PageControl1->currentIndex();
  QString resumo;
  // Binds the certificate form's data source to the pending set, which is the record being
  // finalized.
  fAtestado->dsFonteDados.DataSet = ds;

  // 8. The interventor's declarations.
  if (TipoDeUso == 1 && AbrirDialogos()) {
    if (!fFlagDialogos || fFlagDialogos->exec() != QDialog::Accepted)
      return;
  }

  // 9. The control flags.
  EntradasDoFlag e;
  e.flag = campo("FL_FLAG_CONTROLE")->AsString();
  e.anteriorDoServidor = SomenteLeitura(dbComboEmpresaAnterior);
  e.motivo = MotivoIntervencao;
  e.tipoDeUso = TipoDeUso;
  e.semMFD = campo("DS_ECF_MFD")->AsString() == QStringLiteral("NÃO POSSUI");
  e.idSubstMFD = IdSubstMFDPendente;
  e.situacaoSubstMFD = SituacaoArqSubstMFD;
  QString nomeTDM, md5TDM;
  // Motive 4 always selects auxiliary form 1. The cessation declaration is asked for only when the
  // ECF has an MFD. Otherwise, a pending MFD substitution id above 0 selects form 2.
  if (e.motivo == 4) {
    TipoFormularioAuxiliar = 1;
    if (!e.semMFD) {
      int opcao = 0;
      if (!DeclaracaoDeCessacao(DbComboNumFab->currentText(), &opcao, &nomeTDM, &md5TDM))
        return;
      e.opcaoCessacao = opcao;
    }
  } else if (e.idSubstMFD > 0) {
    TipoFormularioAuxiliar = 2;
  }
  QString arquivoMF;
  // The chosen file must exist on disk; a missing path stops the run before any write.
  if (ArquivoMFExigido(e)) {
    TfArquivoBinario *escolha = fArquivoBinario;
    if (!escolha)
      return;
    escolha->Serie = DbComboNumFab->currentText().trimmed();
    if (escolha->exec() != QDialog::Accepted)
      return;
    arquivoMF = escolha->OpenDialogBinario.FileName;
    if (!QFileInfo::exists(arquivoMF)) {
      dlg().ShowMessage(QStringLiteral("Arquivo MF indicado como: \n\n") + arquivoMF +
                        QStringLiteral("\n\nnão encontrado!"));
      return;
    }
  }
  const QString flags = FlagsDeControle(e);

  // 10.
  PoeEmEdicao(ds);
  // The computed flags are written into the record before the confirmations. Declining in step 11
  // or 12 leaves the record in edit with these flags, and the clean-up does not save them.
  campo("FL_FLAG_CONTROLE")->setAsString(flags);

  // 11. The support team's test company.
  if (Edit(QStringLiteral("CD_EMITENTE_IE"))->text() == InscricaoDeTestes() &&
      dlg().MessageBox(
          QStringLiteral("Empresa interventora destinada a TESTES\npor parte da equipe do suporte VOKe.\n\n"
                         "Transmissão não recomendada.\nDeseja continuar mesmo assim?!"),
          QStringLiteral("Transmissão do Atestado - Perfil QAL"), mbYes | mbNo, MsgIcon::Question, mbNo, this) != mrYes)
    return;

  // 12.
  if (dlg().MessageBox(QStringLiteral("Confirma a transmissão do atestado\nao servidor da QAL?"),
                       QStringLiteral("Transmissão do Atestado"), mbYes | mbNo, MsgIcon::Question, mbNo, this) != mrYes)
    return;

  // 13. The serial typed again.
  PageControl1->setCurrentIndex(TipoDeUso == 1 && PageControl1->count() == 3 ? 2 : 1);
  // Cleared just before the serial re-entry form opens.
  SerieECFSemConferencia = false;
  if (!fFormularioSerieECF || fFormularioSerieECF->exec() != QDialog::Accepted)
    return;

  // 14.
  PageControl1->setCurrentIndex(abaSalva);
  MostraMensagem(stMensagens, QStringLiteral("Aguarde..."));
  // Puts the record back into edit after the dialogs, since the fields below are written directly.
  PoeEmEdicao(ds);

  // 15. The server clock.
  {
    QString msg;
    // Up to four reads, each after a 500 ms pause. A read that succeeds ends the loop even when
    // its year is 2000 or earlier. Only a thrown error leads to another try, and after the fourth
    // failure the error text remains set.
    for (int i = 0; i < 4; ++i) {
      msg.clear();
      Pausa(500);
      try {
        withConnection(dm->spc(), [] {
          dm->cdsDataServer->Close();
          dm->cdsDataServer->Open();
        });
        DataHoraServidor = dm->cdsDataServer->FieldByName(QStringLiteral("DATASERVIDOR"))->AsDateTime();
        if (DataHoraServidor.date().year() <= 2000)
          msg = QStringLiteral("Data do servidor não identificada!\nClique OK e tente novamente!");
        break;
      } catch (const std::exception &) {
        msg = QStringLiteral("Não foi possível recuperar data e hora do servidor!");
      }
    }
    // A set message here means either an unusable date or four failed reads, and the run stops
    // before numbering.
    if (!msg.isEmpty()) {
      dlg().ShowMessage(msg);
      return;
    }
  }

  // 16. The certificate number: the table's maximum plus one.
  qint64 maximo = -1;
  // The loop continues while maximo is still -1, so the first read that succeeds ends it. An error
  // on tries one to three is retried after 300 ms. An error on the fourth try is reported and
  // stops the run.
  for (int i = 0; i < 4 && maximo < 0; ++i) {
    MostraMensagem(stMensagens, QStringLiteral("Atualizando número do Atestado. Aguarde..."));
    QApplication::processEvents();
    Pausa(300);
    try {
      ClientDataSet *t = dm->cdsTempo2;
      withConnection(dm->spc(), [t] {
        t->Close();
        t->CommandText = QStringLiteral("SELECT max(ID_ATESTADO) as maximo FROM VAZORO.TBVOK_INTERVENCOES");
        t->Open();
      });
      maximo = t->FieldByName(QStringLiteral("MAXIMO"))->AsInteger();
      t->Close();
    } catch (const std::exception &) {
      if (i == 3) {
        TrataExcecoes(std::current_exception());
        return;
      }
    }
  }

  // 17 to 19.
  PoeEmEdicao(ds);
  // The number is the table maximum plus one, so a maximum of 41 gives certificate 42.
  const qint64 id = maximo + 1;
  campo("ID_ATESTADO")->setAsInteger(id);
  campo("DT_TRANSMISSAO")->setAsDateTime(DataHoraServidor);
  campo("QT_IMPRESSAO")->setAsInteger(0);
  campo("DS_VERSAO_SOFT")->setAsString(VersaoDoExecutavel());
  // With shared protection, each non-blank MFD seal number is copied into its SB counterpart. This
  // happens before the loop below, so the copies are formatted too.
  if (campo("DS_ECF_MFD_PROTECAO")->AsString() == QStringLiteral("LACRE COMPARTILHADO COM O")) {
    if (!EstaEmBranco(campo("NR_LAC_INT_MFD_REMOVIDA")->AsString()))
      PoeLacreSemConferir(campo("NR_LAC_INT_SB_REMOVIDA"), campo("NR_LAC_INT_MFD_REMOVIDA")->AsString());
    if (!EstaEmBranco(campo("NR_LAC_INT_MFD_APLICADA")->AsString()))
      PoeLacreSemConferir(campo("NR_LAC_INT_SB_APLICADA"), campo("NR_LAC_INT_MFD_APLICADA")->AsString());
  }
  // Every non-blank seal field, SB or MFD, removed or applied, goes through FormataComZeros with
  // width 12.
  for (const char *n :
       {"NR_LAC_INT_SB_REMOVIDA", "NR_LAC_INT_SB_APLICADA", "NR_LAC_INT_MFD_REMOVIDA", "NR_LAC_INT_MFD_APLICADA"})
    if (!EstaEmBranco(campo(n)->AsString()))
      PoeLacreSemConferir(campo(n), FormataComZeros(campo(n)->AsString(), 12));
  Field *anterior = campo("ID_INTERV_ATS_ANTERIOR");
  if (!anterior->IsNull()) {
    const qint64 v = qAbs(anterior->AsInteger());
    // The sign records where the previous company came from. A value of 17 stays 17 when read-only
    // from the server and becomes -17 otherwise.
    anterior->setAsInteger(e.anteriorDoServidor ? v : -v);
  }

  // 20, 21.
  DadosDaTransmissao d;
  d.motivo = MotivoIntervencao;
  d.tipoDeUso = TipoDeUso;
  d.flags = flags;
  d.idAtestado = id;
  d.transmissao = DataHoraServidor;
  d.ato = Edit(QStringLiteral("CD_ECF_ATO"))->text().trimmed();
  d.serie = DbComboNumFab->currentText().trimmed();
  d.cnpj = Edit(QStringLiteral("CD_EMPRESA_CNPJ"))->text().trimmed();
  d.ieEmpresa = campo("CD_EMPRESA_IE")->AsString();
  d.numFab = campo("CD_ECF_NUMFAB")->AsString();
  d.versaoSbApos = campo("DS_DISP_VSB_APOS")->AsString();
  d.nomeTDM = nomeTDM;
  d.md5TDM = md5TDM;
  d.idSubstMFD = IdSubstMFDPendente;
  // Login, TCR and manufacturer are filled only for motive 1, and stay empty for every other
  // motive.
  if (MotivoIntervencao == 1) {
    d.login = fLogin ? fLogin->labIdentificador->text() : QString();
    d.tcr = campo("CD_EMITENTE_TCR")->AsString();
    d.fab = campo("NM_FABRICAO_UAP")->AsString();
    if (TipoDeUso == 1) {
      // The boxes hold the code and its description; a code typed alone is
      // the code, not nothing.
      const auto ateBranco = [](const QString &t) {
        // Keeps the text before the first space. "ABC 1 Descr" gives "ABC", and "ABC" alone stays
        // "ABC".
        const qsizetype i = t.indexOf(u' ');
        return i < 0 ? t : t.left(i);
      };
      const auto texto = [&](QComboBox *caixa, const char *nome) {
        // Without the initial-sealing form, the stored field value is used in place of the box
        // text.
        return caixa ? caixa->currentText() : campo(nome)->AsString();
      };
      d.tp = campo("TP_ACESSORIO")->AsString();
      d.md5 = ateBranco(texto(fLacracaoInicial ? fLacracaoInicial->dbComboMD5 : nullptr, "CD_MD5"));
      d.uap =
          ateBranco(texto(fLacracaoInicial ? fLacracaoInicial->dbComboUAP : nullptr, "CD_ATO_REGISTRO_UAP").trimmed())
              .trimmed();
      // MD5 and UAP are mutually exclusive. Having both stops the run before the insert, so no
      // certificate is created.
      if (!EstaEmBranco(d.md5) && !EstaEmBranco(d.uap)) {
        dlg().ShowMessage(QStringLiteral("Detectado concomitância entre <Ato UAP> e <MD5>!\n"
                                         "Verifique a tela de <Dados Complementares>"));
        return;
      }
      d.ie = campo("CD_EMPRESA_IE")->AsString();
    } else {
      // Use type 2 sends "TESTE-PAF" and any other non-fiscal type sends "DEMONSTRACAO", with an
      // IE of thirteen zeros.
      d.md5 = TipoDeUso == 2 ? QStringLiteral("TESTE-PAF") : QStringLiteral("DEMONSTRACAO");
      d.ie = QStringLiteral("0000000000000");
    }
  }

  // 22. The certificate row, one try.
  MostraMensagem(stMensagens, QStringLiteral("Transmitindo dados do testado para a QAL. Aguarde..."));
  dm->cdsTempo1->Close();
  const QString script = GeraScriptInsert();
  // An empty script stops the run before the connection is used.
  if (script.isEmpty()) {
    dlg().ShowMessage(
        QStringLiteral("Ocorreu um erro na geração do script\n\nTente novamente! Se persistir o problema\n"
                       "favor contatar ") +
        Implantacao::EmailSuporte());
    return;
  }
  try {
    Pausa(300);
    ClientDataSet *t = dm->cdsTempo1;
    LimpaClientDataSet(t);
    t->CommandText = script;
    withConnection(dm->spc(), [t] { t->Execute(); });
    // From here the clean-up saves the pending list.
    transmitido = true;
    resumo = QStringLiteral("Transmissão do Atestado: OK\n");
  } catch (const std::exception &) {
    logDropped("inclusão do atestado");
    dm->spc()->Close();
    // After a failed insert, the previous-company id goes back to its positive value, so a later
    // run applies the sign again from scratch.
    if (!anterior->IsNull())
      anterior->setAsInteger(qAbs(anterior->AsInteger()));
    dlg().ShowMessage(QStringLiteral("Falha ao tentar transmitir os dados à QAL!\n\nTente mais tarde. Se o problema "
                                     "persistir\nfavor contatar com o fornecedor do aplicativo.\n\nOs dados serão "
                                     "salvos para envio futuro."));
    return;
  }

  // From here on the certificate exists: nothing escapes, every failure is a line.
  SeguimentoDaTransmissao seguimento(d);
  seguimento.Acrescenta(resumo);
  try {
    // 23. The fiscal-memory file, three tries without pause.
    dm->spc()->Close();
    // The file is sent only when the fourth flag character is '1'. Each try appends its own OK or
    // error line, and the first success ends the loop.
    if (flags.at(3) == u'1') {
      for (int i = 1; i <= 3; ++i) {
        MostraMensagem(stMensagens, QStringLiteral("Enviando arquivo da memória fiscal: tentativa %1/3").arg(i));
        if (GravaArquivoBinario(d.serie, arquivoMF)) {
          seguimento.Acrescenta(QStringLiteral("Envio do arquivo binário da MF - Tentativa %1/3: OK \n").arg(i));
          break;
        }
        seguimento.Acrescenta(QStringLiteral("Envio do arquivo binário da MF -  Tentativa %1/3: Erro - \n").arg(i));
      }
    }
    // 24.
    if (fArquivoBinario)
      fArquivoBinario->Limpa();
    Pausa(300);
    // 25. The follow-up writes of the motive.
    seguimento.status = [this](const QString &t) { MostraMensagem(stMensagens, t); };
    if (fLogin) {
      seguimento.contingencia = fLogin->cdsContingencia_01;
      seguimento.arquivoContingencia = PastaAplicativo + QStringLiteral("LOGAUTOR_01.bin");
    }
    seguimento.Executa();
  } catch (const std::exception &) {
    // Any error here becomes one summary line. The pending record is still removed below.
    logDropped("escritas após a inclusão do atestado");
    seguimento.Acrescenta(QStringLiteral("Escritas complementares da transmissão: Erro\n"));
  }

  // 26. The pending record goes; the summary shows.
  bool excluido = false;
  // An edited record is posted before it is deleted. If either step fails, the transmitted
  // certificate stays in the local list.
  try {
    if (Editando(ds))
      ds->Post();
    ds->Delete();
    excluido = true;
  } catch (const std::exception &) {
    logDropped("exclusão do atestado transmitido da lista local");
  }
  // A failed delete, or a pending file still in use, adds a warning line not to transmit the
  // certificate again.
  if (!excluido || (!ArquivoPendentes.isEmpty() && ArquivoEmUso(ArquivoPendentes)))
    seguimento.Acrescenta(QStringLiteral("Lista local de atestados pendentes: Erro - o atestado transmitido ainda "
                                         "consta da lista; não o transmita novamente\n"));
  MostraMensagem(stMensagens, QStringLiteral("Concluído!"));
  dlg().ShowMessage(seguimento.Resumo());
  // The ECF list is emptied only after the summary dialog has been shown.
  EsvaziaListaDeECF();
}
