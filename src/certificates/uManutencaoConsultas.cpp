// The look-ups of the certificate form: which ECFs the company may work on
// for the taxpayer, usage and motive, the ECF's act, the previous certificate
// of the same ECF and establishment, and the small checks other forms call.
#include "certificates/uManutencao.h"

#include "certificates/uManutencaoInterno.h"
#include "certificates/uManutencaoRegras.h"
#include "core/SqlQuote.h"
#include "core/uLoginServicos.h"
#include "core/uLoginState.h"
#include "core/uPrincipal.h"
#include "core/uPrincipalFormularios.h"
#include "platform/dataset/widgets/DataBinder.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

using namespace manutencao;

// Answers the certificate form's look-ups against the database. They cover whether the
// technician's intervening-company set has rows, which ECF serials the logged TCR may service for
// the taxpayer under the current usage and motive, an act's family and external seal count, and
// what earlier certificates for the same serial recorded. Most queries are built by concatenating
// QuotedStr'd form texts into SQL, run on a shared scratch ClientDataSet after a Pausa call, read,
// and then end with spc()->Close(). GeraListaECF validates inscription, CNPJ and motive, fills
// DbComboNumFab through PoeListaDeECF and then loads cdsECFCredenciados. PoeListaDeECF and
// ListaSegueORegistro keep a current and a previous list keyed by ChaveDaLista.
bool TfManutencao::Tecnico_OK() {
  ClientDataSet *emp = dm->cdsInterventoras;
  // Up to three attempts, made only while the set is closed or empty. An open set that already has
  // rows skips the loop. Each attempt calls Pausa(100) and reopens. A failed open is logged and
  // the next attempt follows.
  for (int tentativa = 0; tentativa < 3 && (!emp->Active() || emp->IsEmpty()); ++tentativa) {
    try {
      Pausa(100);
      ScopedConnection conexao(dm->spc());
      // Closing first makes an open but empty set read again instead of keeping its empty result.
      if (emp->Active())
        emp->Close();
      emp->Open();
    } catch (const std::exception &) {
      logDropped("empresas interventoras; tenta outra vez");
    }
  }
  // After three empty attempts the technician is reported as having no linked company and false is
  // returned.
  if (emp->Active() && !emp->IsEmpty())
    return true;
  // The name is read only when cdsTecnicos is open with a row; otherwise the message carries an
  // empty name after "Técnico ".
  const QString nome = dm->cdsTecnicos->Active() && !dm->cdsTecnicos->IsEmpty()
                           ? dm->cdsTecnicos->FieldByName(QStringLiteral("DS_NOME"))->AsString()
                           : QString();
  Dialogs::instance().ShowMessage(QStringLiteral("Técnico ") + nome + u'\n' +
                                  QStringLiteral("sem empresa interventora vinculada!"));
  // The label keeps the reason on screen after the dialog is closed.
  stIntervencaoAtiva->setText(QStringLiteral("Técnico sem empresa interventora vinculada"));
  return false;
}

// Returns the serials as newline-terminated text. Motive 1 lists factory units (TBVOK_ECF_FAB) not
// yet authorized for the CNPJ edit. Other motives list TBECF units matched by FiltroDeUso and
// PecaCessacao. Both keep only brands credentialed to the logged TCR with DT_FIM null, and only
// where the fabricator IE matches or the act type is not ECF-MFB.
QString TfManutencao::GeraECFcredenciados() {
  MostraMensagem(stMensagens, QStringLiteral("Gerando lista de ECF credenciados. Aguarde..."));
  LimpaStatus limpa(stMensagens);
  ClientDataSet *ds = dm->cdsPendentes;
  ClientDataSet *t = dm->cdsTempo2;
  // Quoted once and used in both the join condition and the WHERE clause.
  const QString tcr = QuotedStr(UsuarioLogado.TCRInterventora);
  const auto texto = [this](const char *campo) { return Edit(QString::fromLatin1(campo))->text(); };
  const int motivo = MotivoIntervencao;
  QString sql;
  // In this motive 1 text the TBECF condition sits inside the fabricator-IE branch of the OR, so a
  // unit whose act is not ECF-MFB is listed whatever its TBECF row holds; CarregaNovosECF places
  // that condition outside.
  if (motivo == 1) {
    sql =
        QStringLiteral("SELECT DISTINCT   E.DT_AUTORIZACAO,   E.DT_CESSACAO,   F.NR_SERIE_EQUIPAMENTO,   "
                       "A.DS_MARCA_ECF,   A.CD_ATO_HOMOLOGATORIO   FROM  VazORO.TBVOK_ECF_FAB                F   "
                       "LEFT  JOIN VazORO.TBECF                   E on (E.NR_SERIE_EQUIPAMENTO=F.NR_SERIE_EQUIPAMENTO)"
                       "   INNER JOIN VazORO.TBMARCA_ECF_CREDENCIADA C on (C.CD_TCR_INTERVENTORA=") +
        tcr + u')' +
        QStringLiteral("  INNER JOIN VazORO.TBMARCA_ECF             M on (M.ID_MARCA_ECF = C.ID_MARCA_ECF) "
                       "  INNER JOIN VazORO.TBATO_HOMOLOGATORIO     A on (A.DS_MARCA_ECF = M.DS_MARCA_ECF) "
                       "  WHERE F.CD_CNI=A.CD_CNI  AND F.FL_AUTORIZADO = 'N' "
                       "  AND A.DS_MARCA_ECF  = M.DS_MARCA_ECF "
                       "  AND M.ID_MARCA_ECF  = C.ID_MARCA_ECF "
                       "  AND C.CD_TCR_INTERVENTORA=") +
        tcr + QStringLiteral("  AND F.CD_CNPJ_USU=") + QuotedStr(texto("CD_EMPRESA_CNPJ")) +
        QStringLiteral("  AND C.DT_FIM IS NULL "
                       "  AND A.ID_STATUS = 1 "
                       "  AND ( trim(M.CD_IE_FAB)=") +
        QuotedStr(texto("CD_EMITENTE_IE").trimmed()) +
        QStringLiteral("  AND ( E.NR_SERIE_EQUIPAMENTO IS NULL OR (E.DT_CESSACAO IS NOT NULL AND "
                       "TRIM(A.DS_MFD)='REMOVÍVEL LACRADA') ) "
                       "   OR  trim(A.TP_ATO_HOMOLOGATORIO)<>'ECF-MFB' ) "
                       "  ORDER BY F.NR_SERIE_EQUIPAMENTO ");
  } else {
    // Usage 1 filters by the company IE and any other usage by the CNPJ; FiltroDeUso receives the
    // usage and that text.
    const QString chave = TipoDeUso == 1 ? texto("CD_EMPRESA_IE") : texto("CD_EMPRESA_CNPJ");
    sql = QStringLiteral("  SELECT DISTINCT   E.NR_SERIE_EQUIPAMENTO,  A.DS_MARCA_ECF,  A.CD_ATO_HOMOLOGATORIO  FROM "
                         "VazORO.TBECF E,        VazORO.TBEMPRESA_INTERVENTORA I,        VazORO.TBATO_HOMOLOGATORIO A,"
                         "        VazORO.TBMARCA_ECF M,        VazORO.TBMARCA_ECF_CREDENCIADA C  WHERE "
                         "(E.CD_ATO_HOMOLOGATORIO=A.CD_ATO_HOMOLOGATORIO)     AND A.DS_MARCA_ECF=M.DS_MARCA_ECF    AND "
                         "M.ID_MARCA_ECF=C.ID_MARCA_ECF    AND C.CD_TCR_INTERVENTORA=") +
          tcr + QStringLiteral("    AND ") + FiltroDeUso(TipoDeUso, chave) +
          QStringLiteral("    AND C.DT_FIM IS NULL     AND  (     (E.DT_CESSACAO IS NULL AND E.DT_CANCELAMENTO IS "
                         "NULL) ") +
          PecaCessacao(motivo) + QStringLiteral(" )     AND (         trim(M.CD_IE_FAB)=") +
          QuotedStr(texto("CD_EMITENTE_IE")) +
          QStringLiteral("        OR         trim(A.TP_ATO_HOMOLOGATORIO)<>'ECF-MFB'        ) ORDER BY "
                         "E.NR_SERIE_EQUIPAMENTO");
  }
  // On a failed open the dialog is shown and lista keeps whatever rows were read before the
  // failure.
  QString lista;
  try {
    LimpaClientDataSet(t);
    t->CommandText = sql;
    Pausa(100);
    t->Open();
    for (t->First(); !t->Eof(); t->Next())
      lista += t->FieldByName(QStringLiteral("NR_SERIE_EQUIPAMENTO"))->AsString() + u'\n';
  } catch (const std::exception &) {
    dm->spc()->Close();
    Dialogs::instance().ShowMessage(QStringLiteral("Erro ao abrir a Tabela de Equipamentos!\nTente novamente ou "
                                                   "contate o fornecedor se o problema persistir"));
  }
  // Runs on both paths, so after a failure spc()->Close() is called twice.
  dm->spc()->Close();
  // Only motives other than 1 reset the combo, its title and the act edits on an empty result
  // here; for motive 1 the caller's PoeListaDeECF updates the combo and title.
  if (lista.isEmpty() && motivo != 1) {
    PoeEmEdicao(ds);
    DbComboNumFab->clear();
    DefineTexto(DbComboNumFab, kEcfNaoEncontrado);
    GroupBox8->setTitle(QStringLiteral("Identificação do equipamento: (Qtde: 0)"));
    for (const char *c :
         {"CD_ECF_ATO", "CD_ECF_TIPO_EQUIP", "CD_ECF_MARCA", "CD_ECF_MODELO", "DS_ECF_VERSAO_SB", "DS_ECF_MFD"})
      Edit(QString::fromLatin1(c))->clear();
  }
  // Two rows "A1" and "B2" give "A1\nB2\n"; callers split with SkipEmptyParts, so the trailing
  // newline adds no item.
  return lista;
}

// Returns an empty string when no edit carries that name, instead of dereferencing a null pointer.
QString TfManutencao::Texto(const char *campo) const {
  QLineEdit *e = Edit(QString::fromLatin1(campo));
  return e ? e->text() : QString();
}

// avisos_ counts every warning shown through this method.
void TfManutencao::MostraAviso(const QString &texto) {
  ++avisos_;
  Dialogs::instance().ShowMessage(texto);
}

namespace {
// Runs the statement on the scratch dataset and lists one column, a line
// each; on a failure shows `erro` and returns what was read.
QString Lista(ClientDataSet *t, const QString &sql, const char *coluna, const QString &erro, int pausa = 100) {
  QString lista;
  try {
    LimpaClientDataSet(t);
    t->CommandText = sql;
    // pausa defaults to 100; every caller in this file keeps the default.
    Pausa(pausa);
    t->Open();
    for (t->First(); !t->Eof(); t->Next())
      lista += t->FieldByName(QString::fromLatin1(coluna))->AsString() + u'\n';
  } catch (const std::exception &) {
    dm->spc()->Close();
    // An empty erro suppresses the dialog, and the rows read so far are still returned.
    if (!erro.isEmpty())
      Dialogs::instance().ShowMessage(erro);
  }
  dm->spc()->Close();
  return lista;
}
} // namespace

// Acts only while this form is the active window. Modo 1 lists new units through CarregaNovosECF
// and Modo 2 lists credentialed units through GeraECFcredenciados. Any other Modo, or a failed
// validation, leaves the list as it is, but Gera_Tabela_ECF still runs at the end.
void TfManutencao::GeraListaECF(int Modo) {
  if (!isActiveWindow() && QApplication::activeWindow() != this)
    return;
  LimpaStatus limpa(stMensagens);
  // Its destructor closes spc() on every exit from this method, including an exception rethrown by
  // Gera_Tabela_ECF.
  struct Fecha {
    ~Fecha() { dm->spc()->Close(); }
  } fecha;
  ClientDataSet *ds = dm->cdsPendentes;
  QLineEdit *ie = Edit(QStringLiteral("CD_EMPRESA_IE"));
  QLineEdit *cnpj = Edit(QStringLiteral("CD_EMPRESA_CNPJ"));
  // Focus is moved to a flagged widget only while the first tab is current.
  const bool primeiraAba = PageControl1->currentIndex() == 0;
  const auto amarelo = [](QWidget *w) { CorDeFundo(w, kAmarelo); };
  // Shows nothing while SaindoPeloFechar() is true, so closing the form raises no warning.
  const auto semMotivo = [&] {
    if (SaindoPeloFechar())
      return;
    MostraMensagem(stMensagens, QString());
    MostraAviso(QStringLiteral("Selecione o Motivo da intervenção."));
    amarelo(DbComboMotivo);
    if (primeiraAba)
      DbComboMotivo->setFocus();
  };
  // Records the list through PoeListaDeECF under the current ChaveDaLista and shows the item count
  // in the group title; an empty lista gives "(Qtde: 0)".
  const auto preencheLista = [&](const QString &lista) {
    const QStringList itens = lista.split(u'\n', Qt::SkipEmptyParts);
    PoeListaDeECF(itens);
    GroupBox8->setTitle(QStringLiteral("Identificação do equipamento: (Qtde: %1)").arg(itens.size()));
    return itens.size();
  };
  // Refills dbComboSBapos with the family of the act in CD_ECF_ATO, limited by prefix, brand and
  // order. An empty act yields an empty string and leaves the combo empty.
  const auto familiaSB = [&] {
    const QString f = GeraFamiliaATOShomologatorios(Texto("CD_ECF_ATO"), false);
    dbComboSBapos->clear();
    dbComboSBapos->addItems(f.split(u'\n', Qt::SkipEmptyParts));
  };
  // familiaSB runs before the zero check. With no units, the dataset's ECF and act fields, CD_CNI
  // included, are cleared and dbComboSBapos is emptied again. The warning then ends with the label
  // from RotulosTipoDeUso.
  const auto modo2 = [&] {
    const int n = preencheLista(GeraECFcredenciados());
    familiaSB();
    if (n == 0) {
      PoeEmEdicao(ds);
      for (const char *c : {"CD_ECF_CNIE", "CD_ECF_ATO", "CD_ECF_TIPO_EQUIP", "CD_ECF_MARCA", "CD_ECF_MODELO",
                            "DS_ECF_VERSAO_SB", "DS_ECF_MFD", "CD_CNI"})
        ds->FieldByName(QString::fromLatin1(c))->Clear();
      DefineTexto(DbComboNumFab, kEcfNaoEncontrado);
      GroupBox8->setTitle(QStringLiteral("Identificação do equipamento: (Qtde: 0)"));
      dbComboSBapos->clear();
      DefineTexto(dbComboSBapos, QString());
      MostraAviso(QStringLiteral("Interventora não credenciada para os equipamentos em uso deste contribuinte\nou "
                                 "não há autorizações para o tipo de intervenção ") +
                  RotulosTipoDeUso(TipoDeUso));
    }
  };
  // The motive counts as missing when no item is selected or the selected text is blank.
  const bool semItemDeMotivo = ItemIndex(DbComboMotivo) < 0 || DbComboMotivo->currentText().trimmed().isEmpty();
  if (TipoDeUso == 1 || TipoDeUso == 3) {
    // The IE check passes while the IE edit has focus even if it is still empty.
    if (ie->hasFocus() || !ie->text().trimmed().isEmpty()) {
      if (semItemDeMotivo) {
        semMotivo();
      } else if (Modo == 1) {
        familiaSB();
        // Only the IE usages clear DS_DISP_VSB_ANTES before loading new units; the CNPJ branch
        // below does not.
        PoeEmEdicao(ds);
        ds->FieldByName(QStringLiteral("DS_DISP_VSB_ANTES"))->Clear();
        preencheLista(CarregaNovosECF());
      } else if (Modo == 2) {
        modo2();
      }
    } else if (!SaindoPeloFechar()) {
      MostraMensagem(stMensagens, QString());
      MostraAviso(QStringLiteral("Informe inscrição da empresa usuária do ECF."));
      amarelo(ie);
      // Focus is not moved into an IE edit that is read-only.
      if (primeiraAba && !SomenteLeitura(ie))
        ie->setFocus();
    }
  } else {
    // The CNPJ is reported missing only when its edit is blank and not focused.
    if (!cnpj->hasFocus() && cnpj->text().trimmed().isEmpty()) {
      if (!SaindoPeloFechar()) {
        MostraAviso(QStringLiteral("Informe CNPJ da empresa desenvolvedora de PAF."));
        amarelo(cnpj);
        if (primeiraAba)
          cnpj->setFocus();
      }
    } else if (semItemDeMotivo) {
      semMotivo();
    } else if (Modo == 1) {
      familiaSB();
      preencheLista(CarregaNovosECF());
    } else if (Modo == 2) {
      modo2();
    }
  }
  // Usage 1 passes the IE text; every other usage, 3 included, passes the CNPJ text.
  Gera_Tabela_ECF(TipoDeUso == 1 ? ie->text() : cnpj->text());
}

// Runs the same factory-unit query as motive 1 in GeraECFcredenciados, but the TBECF condition is
// a separate AND. It therefore applies whichever side of the fabricator-IE or act-type OR matches.
// Read errors go through Lista with their own message.
QString TfManutencao::CarregaNovosECF() {
  MostraMensagem(stMensagens, QStringLiteral("Gerando lista de ECF credenciados. Aguarde..."));
  LimpaStatus limpa(stMensagens);
  const QString tcr = QuotedStr(UsuarioLogado.TCRInterventora);
  const QString sql =
      QStringLiteral(
          "SELECT DISTINCT   E.DT_AUTORIZACAO,   E.DT_CESSACAO,   F.NR_SERIE_EQUIPAMENTO,   A.DS_MARCA_ECF,  "
          " A.CD_ATO_HOMOLOGATORIO   FROM  VazORO.TBVOK_ECF_FAB                 F    LEFT  JOIN "
          "VazORO.TBECF                   E on (E.NR_SERIE_EQUIPAMENTO=F.NR_SERIE_EQUIPAMENTO)    INNER "
          "JOIN VazORO.TBMARCA_ECF_CREDENCIADA C on (C.CD_TCR_INTERVENTORA=") +
      tcr + u')' +
      QStringLiteral("   INNER JOIN VazORO.TBMARCA_ECF             M on (M.ID_MARCA_ECF = C.ID_MARCA_ECF) "
                     "   INNER JOIN VazORO.TBATO_HOMOLOGATORIO     A on (A.DS_MARCA_ECF = M.DS_MARCA_ECF) "
                     "   WHERE F.CD_CNI=A.CD_CNI  AND F.FL_AUTORIZADO = 'N' "
                     "     AND A.DS_MARCA_ECF  = M.DS_MARCA_ECF "
                     "     AND M.ID_MARCA_ECF  = C.ID_MARCA_ECF "
                     "     AND C.CD_TCR_INTERVENTORA=") +
      tcr + QStringLiteral("     AND F.CD_CNPJ_USU=") + QuotedStr(Texto("CD_EMPRESA_CNPJ")) +
      QStringLiteral("     AND C.DT_FIM IS NULL "
                     "     AND A.ID_STATUS = 1 "
                     "     AND ( E.NR_SERIE_EQUIPAMENTO IS NULL OR (E.DT_CESSACAO IS NOT NULL AND "
                     "TRIM(A.DS_MFD)='REMOVÍVEL LACRADA') ) "
                     "     AND ( trim(M.CD_IE_FAB)=") +
      QuotedStr(Texto("CD_EMITENTE_IE").trimmed()) +
      QStringLiteral("      OR   trim(A.TP_ATO_HOMOLOGATORIO)<>'ECF-MFB' ) "
                     "   ORDER BY F.NR_SERIE_EQUIPAMENTO ");
  const QString lista = Lista(dm->cdsTempo2, sql, "NR_SERIE_EQUIPAMENTO",
                              QStringLiteral("Erro ao abrir a Tabela de Novos Equipamentos!\nTente novamente ou "
                                             "contate o fornecedor se persistir o problema"));
  // Unlike GeraECFcredenciados, the empty-result reset here happens whatever the motive.
  if (lista.isEmpty()) {
    DbComboNumFab->clear();
    DefineTexto(DbComboNumFab, kEcfNaoEncontrado);
    GroupBox8->setTitle(QStringLiteral("Identificação do equipamento: (Qtde: 0)"));
    for (const char *c :
         {"CD_ECF_ATO", "CD_ECF_TIPO_EQUIP", "CD_ECF_MARCA", "CD_ECF_MODELO", "DS_ECF_VERSAO_SB", "DS_ECF_MFD"})
      Edit(QString::fromLatin1(c))->clear();
  }
  return lista;
}

// Loads full rows into cdsECFCredenciados and returns their count, or 0 when the form is closing
// or no motive item is selected. The motive code comes from CodigoDoMotivo on the combo text, not
// from MotivoIntervencao.
int TfManutencao::Gera_Tabela_ECF(const QString &IEusuario) {
  if (SaindoPeloFechar())
    return 0;
  // With no motive item the combo text is blanked and focused, and no query is run.
  if (ItemIndex(DbComboMotivo) < 0) {
    DefineTexto(DbComboMotivo, QString());
    DbComboMotivo->setFocus();
    return 0;
  }
  ClientDataSet *t = dm->cdsECFCredenciados;
  const QString tcr = QuotedStr(UsuarioLogado.TCRInterventora);
  const int motivo = CodigoDoMotivo(DbComboMotivo->currentText());
  const QString u = FiltroDeUso(TipoDeUso, IEusuario);
  QString sql;
  // The motive 1 text filters by the CD_EMPRESA_CNPJ edit and adds a constant DS_RECADASTRAMENTO
  // column of '--'. Only the other branch appends the usage filter u.
  if (motivo == 1) {
    sql = QStringLiteral("SELECT DISTINCT '--' DS_RECADASTRAMENTO, F.*  FROM  VazORO.TBVOK_ECF_FAB           F  LEFT  "
                         "JOIN VazORO.TBECF        E on (E.NR_SERIE_EQUIPAMENTO=F.NR_SERIE_EQUIPAMENTO)  INNER JOIN "
                         "VazORO.TBMARCA_ECF_CREDENCIADA C on (C.CD_TCR_INTERVENTORA=") +
          tcr +
          QStringLiteral(" ) "
                         " INNER JOIN VazORO.TBMARCA_ECF  M on (M.ID_MARCA_ECF = C.ID_MARCA_ECF) "
                         " INNER JOIN VazORO.TBATO_HOMOLOGATORIO     A on (A.DS_MARCA_ECF = M.DS_MARCA_ECF) "
                         " WHERE F.CD_CNI=A.CD_CNI "
                         "   AND F.FL_AUTORIZADO = 'N' "
                         "   AND A.DS_MARCA_ECF  = M.DS_MARCA_ECF "
                         "   AND M.ID_MARCA_ECF  = C.ID_MARCA_ECF "
                         "   AND C.CD_TCR_INTERVENTORA=") +
          tcr + QStringLiteral("   AND F.CD_CNPJ_USU=") + QuotedStr(Texto("CD_EMPRESA_CNPJ")) +
          QStringLiteral("   AND C.DT_FIM IS NULL "
                         "   AND A.ID_STATUS = 1  "
                         "   AND ( E.NR_SERIE_EQUIPAMENTO IS NULL OR (E.DT_CESSACAO IS NOT NULL AND "
                         "TRIM(A.DS_MFD)='REMOVÍVEL LACRADA') ) "
                         "   AND ( trim(M.CD_IE_FAB)=") +
          QuotedStr(Texto("CD_EMITENTE_IE")) +
          QStringLiteral("    OR  trim(A.TP_ATO_HOMOLOGATORIO)<>'ECF-MFB' ) "
                         "   ORDER BY F.NR_SERIE_EQUIPAMENTO ");
  } else {
    sql = QStringLiteral("SELECT E.*   FROM VazORO.TBECF E,     VazORO.TBATO_HOMOLOGATORIO A,       VazORO.TBMARCA_ECF "
                         "M,      VazORO.TBMARCA_ECF_CREDENCIADA C    WHERE "
                         "E.CD_ATO_HOMOLOGATORIO=A.CD_ATO_HOMOLOGATORIO      AND A.DS_MARCA_ECF=M.DS_MARCA_ECF      "
                         "AND M.ID_MARCA_ECF=C.ID_MARCA_ECF       AND C.CD_TCR_INTERVENTORA=") +
          tcr +
          QStringLiteral("      AND C.DT_FIM is NULL       AND ((E.DT_CESSACAO IS NULL AND E.DT_CANCELAMENTO IS NULL) "
                         "      AND (            trim(M.CD_IE_FAB)=") +
          QuotedStr(Texto("CD_EMITENTE_IE")) +
          QStringLiteral("           OR            trim(A.TP_ATO_HOMOLOGATORIO)<>'ECF-MFB'           )") +
          PecaCessacao(motivo) + QStringLiteral(" )         AND ") + u +
          QStringLiteral(" ORDER BY NR_SERIE_EQUIPAMENTO");
  }
  // A failed open closes spc() and rethrows. On success the connection is left to the caller;
  // GeraListaECF's Fecha closes it.
  try {
    LimpaClientDataSet(t);
    t->CommandText = sql;
    Pausa(100);
    ScopedConnection conexao(dm->spc());
    t->Open();
  } catch (...) {
    dm->spc()->Close();
    throw;
  }
  // An inactive set gives 0 rather than reading RecordCount.
  return t->Active() ? t->RecordCount() : 0;
}

// Lists the distinct acts of the four ECF types for brands credentialed to the logged TCR, one per
// line, with the same fabricator-IE or non ECF-MFB rule. IEInterventora is compared against the
// trimmed fabricator IE without trimming it itself.
QString TfManutencao::GeraATOShomologatorios(const QString &IEInterventora) {
  MostraMensagem(stMensagens, QStringLiteral("Gerando lista de Ato Homologatórios. Aguarde..."));
  LimpaStatus limpa(stMensagens);
  const QString sql =
      QStringLiteral("SELECT DISTINCT  A.CD_ATO_HOMOLOGATORIO, A.QT_LACRES_EXT     from  VazORO.TBATO_HOMOLOGATORIO A, "
                     "VazORO.TBMARCA_ECF M,  VazORO.TBMARCA_ECF_CREDENCIADA C"
                     "  WHERE A.DS_MARCA_ECF=M.DS_MARCA_ECF"
                     "    AND M.ID_MARCA_ECF=C.ID_MARCA_ECF"
                     "    AND C.CD_TCR_INTERVENTORA=") +
      QuotedStr(UsuarioLogado.TCRInterventora) +
      QStringLiteral("    AND A.TP_ATO_HOMOLOGATORIO IN ('ECF-IF','ECF-PDV','ECF-MR','ECF-MFB')"
                     "    AND C.DT_FIM IS NULL "
                     "    AND (         trim(M.CD_IE_FAB)=") +
      QuotedStr(IEInterventora) +
      QStringLiteral("        OR         trim(A.TP_ATO_HOMOLOGATORIO)<>'ECF-MFB'        )"
                     "  ORDER BY A.CD_ATO_HOMOLOGATORIO");
  return Lista(dm->cdsTempo2, sql, "CD_ATO_HOMOLOGATORIO",
               QStringLiteral("Erro ao abrir a tabela de Atos de Registro!\nTente novamente ou contate o fornecedor "
                              "se o problema persistir"));
}

// Builds "act/version" lines for the act family. An empty Ato returns an empty string before any
// status message or query.
QString TfManutencao::GeraFamiliaATOShomologatorios(const QString &Ato, bool TodosAtos) {
  if (Ato.isEmpty())
    return QString();
  // The combo is cleared when the form's act edit is blank, even though a non-empty Ato was
  // passed.
  if (Texto("CD_ECF_ATO").trimmed().isEmpty())
    dbComboSBapos->clear();
  MostraMensagem(stMensagens, QStringLiteral("Gerando lista de Atos de Registro. Aguarde..."));
  LimpaStatus limpa(stMensagens);
  QString p1, p2, p3;
  if (!TodosAtos) {
    p1 = QStringLiteral(" AND A.CD_ATO_HOMOLOGATORIO LIKE ") + QuotedStr(Ato.left(5) + u'%');
    p2 = QStringLiteral(" AND A.DS_MARCA_ECF=") + QuotedStr(Texto("CD_ECF_MARCA"));
    p3 = QStringLiteral(" AND A.CD_ATO_HOMOLOGATORIO >= ") + QuotedStr(Ato);
  }
  const QString sql =
      QStringLiteral("SELECT DISTINCT  A.CD_ATO_HOMOLOGATORIO,   A.DS_VERSAO_SOFTWARE_BASICO      from  "
                     "VazORO.TBATO_HOMOLOGATORIO A,            VazORO.TBMARCA_ECF M,             "
                     "VazORO.TBMARCA_ECF_CREDENCIADA C"
                     "  WHERE A.DS_MARCA_ECF=M.DS_MARCA_ECF"
                     "    AND M.ID_MARCA_ECF=C.ID_MARCA_ECF"
                     "    AND C.CD_TCR_INTERVENTORA=") +
      QuotedStr(UsuarioLogado.TCRInterventora) + p1 + p2 +
      QStringLiteral("    AND A.TP_ATO_HOMOLOGATORIO IN ('ECF-IF','ECF-PDV','ECF-MR','ECF-MFB')"
                     "    AND C.DT_FIM IS NULL ") +
      p3 + QStringLiteral("  ORDER BY A.CD_ATO_HOMOLOGATORIO");
  ClientDataSet *t = dm->cdsTempo2;
  QString lista;
  try {
    LimpaClientDataSet(t);
    t->CommandText = sql;
    Pausa(100);
    t->Open();
    // Each line is the trimmed act and the trimmed software version, each passed through
    // AlinhaEsquerda with width 10, joined by '/' and ended by a newline.
    for (t->First(); !t->Eof(); t->Next())
      lista += AlinhaEsquerda(t->FieldByName(QStringLiteral("CD_ATO_HOMOLOGATORIO"))->AsString().trimmed(), 10) + u'/' +
               AlinhaEsquerda(t->FieldByName(QStringLiteral("DS_VERSAO_SOFTWARE_BASICO"))->AsString().trimmed(), 10) +
               u'\n';
  } catch (...) {
    dm->spc()->Close();
    throw;
  }
  dm->spc()->Close();
  return lista;
}

// Keys an ECF list by document and motive. It uses the CNPJ for usage 2 and the IE otherwise, then
// '|' and the first two characters of DS_INTERV_MOTIVO. IE "123" with motive "03 x" gives
// "123|03". A closed dataset gives an empty key.
QString TfManutencao::ChaveDaLista() const {
  const ClientDataSet *ds = dm->cdsPendentes;
  if (!ds->Active())
    return QString();
  const auto v = [ds](const char *n) { return ds->FieldByName(QString::fromLatin1(n))->AsString().trimmed(); };
  return (TipoDeUso == 2 ? v("CD_EMPRESA_CNPJ") : v("CD_EMPRESA_IE")) + u'|' + v("DS_INTERV_MOTIVO").left(2);
}

// An unchanged key keeps the list. The previous key swaps the two lists so the earlier one returns
// without a query. Any other key empties the list through EsvaziaListaDeECF.
void TfManutencao::ListaSegueORegistro() {
  const QString chave = ChaveDaLista();
  if (chave == lista_.chave)
    return;
  // A non-empty previous key is required, so a list saved under no key is never restored by this
  // path.
  if (!listaAnterior_.chave.isEmpty() && chave == listaAnterior_.chave) {
    std::swap(lista_, listaAnterior_);
    // The typed serial is kept across the refill, because clear() and addItems() would otherwise
    // replace the edit text.
    const QString texto = DbComboNumFab->currentText();
    DbComboNumFab->clear();
    DbComboNumFab->addItems(lista_.itens);
    DbComboNumFab->setEditText(texto);
    GroupBox8->setTitle(QStringLiteral("Identificação do equipamento: (Qtde: %1)").arg(lista_.itens.size()));
    return;
  }
  EsvaziaListaDeECF();
}

// Stores the items as the current list under the current key. The old list becomes the previous
// one only when its key differs and is non-empty, so refilling the same key replaces the current
// list without losing the older one.
void TfManutencao::PoeListaDeECF(const QStringList &itens) {
  const ListaDeECF nova{ChaveDaLista(), itens};
  if (nova.chave != lista_.chave && !lista_.chave.isEmpty())
    listaAnterior_ = lista_;
  lista_ = nova;
  const QString texto = DbComboNumFab->currentText();
  DbComboNumFab->clear();
  DbComboNumFab->addItems(itens);
  // The kEcfNaoEncontrado placeholder is blanked once the new list has items; any other text, the
  // placeholder with an empty list included, is kept.
  if (!itens.isEmpty() && texto == kEcfNaoEncontrado)
    DefineTexto(DbComboNumFab, QString());
  else
    DbComboNumFab->setEditText(texto);
}

// Blanks the serial and clears every destination field listed in kDadosDoAto.
void TfManutencao::EsqueceECF() {
  ClientDataSet *ds = dm->cdsPendentes;
  PoeEmEdicao(ds);
  DefineTexto(DbComboNumFab, QString());
  for (const auto &c : kDadosDoAto)
    ds->FieldByName(QString::fromLatin1(c.destino))->Clear();
}

// Copies the act of serial ECF into the dataset and returns whether it was found. Motive 1 looks
// it up through TBVOK_ECF_FAB and the CNPJ. Usage 1 uses TBECF and the IE, and other usages use
// TBECF and the CNPJ. The IE and CNPJ come from the dataset fields, not from the edits.
bool TfManutencao::PreencheDadosECF(const QString &ECF) {
  MostraMensagem(stMensagens, QStringLiteral("Preenchendo campos de dispositivos..."));
  LimpaStatus limpa(stMensagens);
  struct Fecha {
    ~Fecha() { dm->spc()->Close(); }
  } fecha;
  ClientDataSet *ds = dm->cdsPendentes;
  ClientDataSet *t = dm->cdsTempo3;
  const auto campo = [ds](const char *n) { return ds->FieldByName(QString::fromLatin1(n)); };
  QString sql;
  if (MotivoIntervencao == 1)
    sql = QStringLiteral("SELECT A.* FROM  VAZORO.TBVOK_ECF_FAB F,  VAZORO.TBATO_HOMOLOGATORIO A  WHERE "
                         "F.NR_SERIE_EQUIPAMENTO=") +
          QuotedStr(ECF) + QStringLiteral("   AND F.CD_ATO_HOMOLOGATORIO=A.CD_ATO_HOMOLOGATORIO   AND F.CD_CNPJ_USU=") +
          QuotedStr(campo("CD_EMPRESA_CNPJ")->AsString());
  else if (TipoDeUso == 1)
    sql = QStringLiteral(
              "SELECT A.* FROM  VAZORO.TBECF E,  VAZORO.TBATO_HOMOLOGATORIO A  WHERE E.NR_SERIE_EQUIPAMENTO=") +
          QuotedStr(ECF) + QStringLiteral("   AND E.CD_IE=") + QuotedStr(campo("CD_EMPRESA_IE")->AsString()) +
          QStringLiteral("   AND E.CD_ATO_HOMOLOGATORIO=A.CD_ATO_HOMOLOGATORIO");
  else
    sql = QStringLiteral(
              "SELECT A.* FROM  VAZORO.TBECF E,  VAZORO.TBATO_HOMOLOGATORIO A  WHERE E.NR_SERIE_EQUIPAMENTO=") +
          QuotedStr(ECF) + QStringLiteral("   AND E.CD_ATO_HOMOLOGATORIO=A.CD_ATO_HOMOLOGATORIO   AND E.CD_CNPJ=") +
          QuotedStr(campo("CD_EMPRESA_CNPJ")->AsString());
  // No try block: a failed open propagates, and Fecha still closes spc().
  LimpaClientDataSet(t);
  t->CommandText = sql;
  t->Open();
  // Reset before the lookup, so an unknown act leaves it at 0.
  QtdeLacresExternos = 0;
  const bool achou = !t->IsEmpty();
  bool retifica = false;
  PoeEmEdicao(ds);
  // Each kDadosDoAto pair copies its source column into its destination field when the act was
  // found; otherwise every destination is cleared.
  for (const auto &c : kDadosDoAto) {
    if (achou)
      campo(c.destino)->setValue(t->FieldByName(QString::fromLatin1(c.origem))->Value());
    else
      campo(c.destino)->Clear();
  }
  if (!achou)
    campo("QT_LACRES_EXT")->setAsInteger(0);
  if (achou) {
    QtdeLacresExternos = int(t->FieldByName(QStringLiteral("QT_LACRES_EXT"))->AsInteger());
    // The correction form is wanted only when MotivoLacracaoInicial is set and the act's ID_STATUS
    // is not 1. It opens at the end, after the connection has been closed.
    retifica = MotivoLacracaoInicial && t->FieldByName(QStringLiteral("ID_STATUS"))->AsInteger() != 1;
  }
  // An empty CD_CNI after the copy is set to "000000".
  if (campo("CD_CNI")->AsString().isEmpty())
    campo("CD_CNI")->setAsString(QStringLiteral("000000"));
  // Runs before the seal query below; both read the serial from DbComboNumFab's text, not from
  // ECF.
  PesquisaAtestadoAnterior();

  MostraMensagem(stMensagens, QStringLiteral("Identificando Lacre MFD aplicado  - Atestado anterior..."));
  ClientDataSet *t2 = dm->cdsTempo2;
  LimpaClientDataSet(t2);
  // One row per distinct protection and seal pair, newest certificate first, limited to the three
  // protection texts and to rows with an applied SB or MFD seal.
  t2->CommandText =
      QStringLiteral(
          " SELECT    MAX(ID_ATESTADO)  as ID_ATESTADO,   DS_ECF_MFD_PROTECAO,    NR_LAC_INT_SB_APLICADA,    "
          "NR_LAC_INT_MFD_APLICADA   FROM VazORO.TBVOK_INTERVENCOES  WHERE CD_EMPRESA_IE=") +
      QuotedStr(campo("CD_EMPRESA_IE")->AsString()) + QStringLiteral("   AND CD_ECF_NUMFAB=") +
      QuotedStr(DbComboNumFab->currentText()) +
      QStringLiteral("   AND DS_ECF_MFD_PROTECAO in ('LACRE EXCLUSIVO','LACRE COMPARTILHADO COM O','NÃO POSSUI') "
                     "   AND ( LENGTH(TRIM(NR_LAC_INT_SB_APLICADA))>0 OR LENGTH((NR_LAC_INT_MFD_APLICADA))>0) "
                     " GROUP BY    DS_ECF_MFD_PROTECAO,    NR_LAC_INT_SB_APLICADA,    NR_LAC_INT_MFD_APLICADA  "
                     " ORDER BY ID_ATESTADO DESC ");
  Pausa(100);
  t2->Open();
  if (!t2->IsEmpty()) {
    PoeEmEdicao(ds);
    t2->First();
    const QString p = t2->FieldByName(QStringLiteral("DS_ECF_MFD_PROTECAO"))->AsString();
    const auto valor = [t2](const char *n) { return t2->FieldByName(QString::fromLatin1(n))->AsString(); };
    // A shared seal fills both removed fields with one number, the applied SB seal or the MFD seal
    // when SB is blank, through FormataCodigoComDigito.
    if (p == QStringLiteral("LACRE COMPARTILHADO COM O")) {
      QString lacre = valor("NR_LAC_INT_SB_APLICADA");
      if (lacre.trimmed().isEmpty())
        lacre = valor("NR_LAC_INT_MFD_APLICADA");
      lacre = FormataCodigoComDigito(lacre);
      PoeLacreSemConferir(campo("NR_LAC_INT_SB_REMOVIDA"), lacre);
      PoeLacreSemConferir(campo("NR_LAC_INT_MFD_REMOVIDA"), lacre);
    } else if (!p.isEmpty() && QStringLiteral("LACRE EXCLUSIVO/NÃO POSSUI").contains(p)) {
      QString sb, mfd;
      // Walks rows newest first until both seals are known. If the newest row has only SB and the
      // next only MFD, SB comes from the first and MFD from the second. A seal never found is
      // written as a null QVariant.
      for (; !t2->Eof() && (sb.isEmpty() || mfd.isEmpty()); t2->Next()) {
        if (sb.isEmpty() && !valor("NR_LAC_INT_SB_APLICADA").trimmed().isEmpty())
          sb = valor("NR_LAC_INT_SB_APLICADA").trimmed();
        if (mfd.isEmpty() && !valor("NR_LAC_INT_MFD_APLICADA").trimmed().isEmpty())
          mfd = valor("NR_LAC_INT_MFD_APLICADA").trimmed();
      }
      PoeLacreSemConferir(campo("NR_LAC_INT_SB_REMOVIDA"),
                          sb.isEmpty() ? QVariant() : QVariant(FormataComZeros(sb, 12)));
      PoeLacreSemConferir(campo("NR_LAC_INT_MFD_REMOVIDA"),
                          mfd.isEmpty() ? QVariant() : QVariant(FormataComZeros(mfd, 12)));
    }
  }
  // Closed before the optional modal dialog; Fecha closes again on return.
  dm->spc()->Close();
  MostraMensagem(stMensagens, QString());
  // When InstanciaDe returns null no dialog is shown, and the result is unaffected.
  if (retifica)
    if (QDialog *d = FormulariosDoMenu::InstanciaDe(QStringLiteral("TfRetificaAtoFabricante")))
      d->exec();
  return achou;
}

// Fills the previous company, certificate, MFD and external seals from the newest earlier
// certificate for this IE and serial, and locks those widgets when data was captured. Motive 1 is
// marked captured without any query.
void TfManutencao::PesquisaAtestadoAnterior() {
  MostraMensagem(stMensagens, QStringLiteral("Identificando lacres - Atestado anterior..."));
  LimpaStatus limpa(stMensagens);
  struct Fecha {
    ~Fecha() { dm->spc()->Close(); }
  } fecha;
  ClientDataSet *ds = dm->cdsPendentes;
  PoeEmEdicao(ds);
  const auto campo = [ds](const char *n) { return ds->FieldByName(QString::fromLatin1(n)); };
  QLineEdit *atsAnterior = Edit(QStringLiteral("ID_INTERV_ATS_ANTERIOR"));
  // Keeps the S/N flag and the read-only state of both previous-certificate widgets in step.
  const auto capturada = [&](bool s) {
    campo("FL_EMPRESA_ANTERIOR_CAPTURADA")->setAsString(s ? QStringLiteral("S") : QStringLiteral("N"));
    DefineSomenteLeitura(dbComboEmpresaAnterior, s);
    DefineSomenteLeitura(atsAnterior, s);
  };
  if (MotivoIntervencao == 1) {
    capturada(true);
  } else {
    ClientDataSet *t = dm->cdsTempo2;
    LimpaClientDataSet(t);
    t->CommandText =
        QStringLiteral(" SELECT   max(ID_ATESTADO) as ID_ATESTADO,  DT_TRANSMISSAO,  CD_EMITENTE_TCR,  NM_EMITENTE,  "
                       "NR_MFD_APOS,  NR_LAC_EXT_APLIC_APOS1,  NR_LAC_EXT_APLIC_APOS2,  NR_LAC_EXT_APLIC_APOS3 FROM "
                       "VazORO.TBVOK_INTERVENCOES  WHERE CD_EMPRESA_IE=") +
        QuotedStr(campo("CD_EMPRESA_IE")->AsString()) + QStringLiteral("   AND CD_ECF_NUMFAB=") +
        QuotedStr(DbComboNumFab->currentText()) +
        QStringLiteral("   GROUP BY DT_TRANSMISSAO,CD_EMITENTE_TCR,NM_EMITENTE,NR_LAC_EXT_APLIC_APOS1,"
                       "NR_LAC_EXT_APLIC_APOS2,NR_LAC_EXT_APLIC_APOS3,NR_MFD_APOS   ORDER BY ID_ATESTADO DESC");
    Pausa(100);
    t->Open();
    // No earlier certificate unlocks the widgets so the user can type them, and clears the
    // previous values.
    if (t->IsEmpty()) {
      capturada(false);
      for (const char *c : {"NM_INTERV_EMP_ANTERIOR", "ID_INTERV_ATS_ANTERIOR", "NR_LAC_EXT_REMOV_ANTES1",
                            "NR_LAC_EXT_REMOV_ANTES2", "NR_LAC_EXT_REMOV_ANTES3"})
        campo(c)->Clear();
    } else {
      t->First();
      const auto valor = [t](const char *n) { return t->FieldByName(QString::fromLatin1(n))->AsString(); };
      // TCR with its check digit, a space, then at most 50 characters of the issuer's name.
      campo("NM_INTERV_EMP_ANTERIOR")
          ->setAsString(FormataCodigoComDigito(valor("CD_EMITENTE_TCR")) + u' ' + valor("NM_EMITENTE").left(50));
      campo("ID_INTERV_ATS_ANTERIOR")->setValue(t->FieldByName(QStringLiteral("ID_ATESTADO"))->Value());
      // NR_MFD_ANTES and the three removed external seals are filled only when empty, so values
      // already entered are kept.
      if (campo("NR_MFD_ANTES")->AsString().isEmpty())
        campo("NR_MFD_ANTES")->setAsString(valor("NR_MFD_APOS"));
      capturada(true);
      // Seal n removed now comes from seal n applied after the earlier certificate, for n from 1
      // to 3.
      for (int n = 1; n <= 3; ++n) {
        Field *removido = ds->FieldByName(QStringLiteral("NR_LAC_EXT_REMOV_ANTES%1").arg(n));
        if (removido->AsString().isEmpty())
          removido->setAsString(t->FieldByName(QStringLiteral("NR_LAC_EXT_APLIC_APOS%1").arg(n))->AsString());
      }
    }
    // For motive 3 with no removed SB seal yet, the newest SB seal applied by a certificate whose
    // motive starts with 01 or 03 is used.
    if (MotivoIntervencao == 3 && campo("NR_LAC_INT_SB_REMOVIDA")->AsString().isEmpty()) {
      MostraMensagem(stMensagens, QStringLiteral("Identificando SB aplicada - Atestado anterior..."));
      LimpaClientDataSet(t);
      t->CommandText =
          QStringLiteral(" SELECT   max(ID_ATESTADO) as ID_ATESTADO,  NR_LAC_INT_SB_APLICADA  FROM "
                         "VazORO.TBVOK_INTERVENCOES  WHERE CD_EMPRESA_IE=") +
          QuotedStr(campo("CD_EMPRESA_IE")->AsString()) + QStringLiteral("   AND CD_ECF_NUMFAB=") +
          QuotedStr(DbComboNumFab->currentText()) +
          QStringLiteral("   AND (DS_INTERV_MOTIVO LIKE '01%' OR DS_INTERV_MOTIVO LIKE '03%')   AND "
                         "LENGTH(TRIM(NR_LAC_INT_SB_APLICADA))>0    GROUP BY NR_LAC_INT_SB_APLICADA    ORDER BY "
                         "ID_ATESTADO DESC");
      Pausa(100);
      t->Open();
      if (!t->IsEmpty()) {
        t->First();
        campo("NR_LAC_INT_SB_REMOVIDA")
            ->setAsString(FormataCodigoComDigito(t->FieldByName(QStringLiteral("NR_LAC_INT_SB_APLICADA"))->AsString()));
      }
    }
  }
  // Position 1 of FL_FLAG_CONTROLE gets 'S' or 'N' through DefineFlag, according to the read-only
  // state that capturada just set.
  Field *flag = campo("FL_FLAG_CONTROLE");
  flag->setAsString(DefineFlag(flag->AsString(), 1, SomenteLeitura(dbComboEmpresaAnterior) ? u'S' : u'N'));
}

// Returns a blocking message when TBECF already has a row for this serial and CNPJ. An empty
// result means no conflict, and so does a blank serial or any motive other than 1.
QString TfManutencao::DataInicializacao(const QString &ECF, const QString &CNPJ) {
  if (ECF.trimmed().isEmpty() || MotivoIntervencao != 1)
    return QString();
  MostraMensagem(stMensagens, QStringLiteral("Consultando tabela de ECF. Aguarde..."));
  LimpaStatus limpa(stMensagens);
  ClientDataSet *t = dm->cdsTempo4;
  LimpaClientDataSet(t);
  t->CommandText = QStringLiteral("SELECT DT_AUTORIZACAO,NR_ANO_AUTORIZACAO,NR_PROCESSAMENTO  FROM VazORO.TBECF  WHERE "
                                  "NR_SERIE_EQUIPAMENTO=") +
                   QuotedStr(ECF) + QStringLiteral("   AND CD_CNPJ=") + QuotedStr(CNPJ);
  {
    // The scope block limits the ScopedConnection to the Open call.
    ScopedConnection conexao(dm->spc());
    t->Open();
  }
  if (t->IsEmpty())
    return QString();
  // Shows NR_PROCESSAMENTO and DT_AUTORIZACAO as dd/MM/yyyy hh:mm:ss; NR_ANO_AUTORIZACAO is
  // selected but not shown.
  return QStringLiteral("ECF nr.") + ECF + QStringLiteral(" em uso:") + QStringLiteral("\n\n") +
         QStringLiteral("Autorizaçao nº: ") + t->FieldByName(QStringLiteral("NR_PROCESSAMENTO"))->AsString() + u'\n' +
         QStringLiteral("Data: ") +
         t->FieldByName(QStringLiteral("DT_AUTORIZACAO"))
             ->AsDateTime()
             .toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) +
         QStringLiteral("\n\n") +
         QStringLiteral("Intervenção técnica não permitida para lacração inicial e autorização");
}

// Returns a message naming the first found certificate whose motive starts with "01" for this
// serial, plus the support e-mail. An empty result means none was found, the serial is blank, or
// the motive is not 1.
QString TfManutencao::JaInicializado(const QString &ECF) {
  if (ECF.trimmed().isEmpty() || MotivoIntervencao != 1)
    return QString();
  MostraMensagem(stMensagens, QStringLiteral("Consultando tabela de Atestado. Aguarde..."));
  LimpaStatus limpa(stMensagens);
  ClientDataSet *t = dm->cdsTempo4;
  LimpaClientDataSet(t);
  t->CommandText = QStringLiteral(" SELECT ID_ATESTADO FROM VazORO.TBVOK_INTERVENCOES  WHERE "
                                  "SUBSTR(DS_INTERV_MOTIVO,1,2)='01'   AND CD_ECF_NUMFAB=") +
                   QuotedStr(ECF);
  // Waits with Pausa(300), more than the other queries in this file.
  Pausa(300);
  {
    ScopedConnection conexao(dm->spc());
    t->Open();
  }
  if (t->IsEmpty())
    return QString();
  return QStringLiteral("Já existe o atestado de autorização (") +
         t->FieldByName(QStringLiteral("ID_ATESTADO"))->AsString() + QStringLiteral(") para este ECF (") + ECF +
         QStringLiteral(") com provável erro na geração da autorização. Comunique esta ocorrência ao ") +
         Implantacao::EmailSuporte();
}

// Scans cdsAtoHomologatorio, opening it when closed, for the act in CD_ECF_ATO without regard to
// case. Returns QT_LACRES_EXT of the first match, or 0 when nothing matches or the read fails.
int TfManutencao::fQtdeLacresExterno(const QString &) {
  // Every caller passes the act box's text; the box is read, as the callers expect.
  try {
    Pausa(100);
    ScopedConnection conexao(dm->spc());
    ClientDataSet *a = dm->cdsAtoHomologatorio;
    if (!a->Active())
      a->Open();
    const QString ato = Texto("CD_ECF_ATO");
    for (a->First(); !a->Eof(); a->Next())
      if (a->FieldByName(QStringLiteral("CD_ATO_HOMOLOGATORIO"))->AsString().compare(ato, Qt::CaseInsensitive) == 0)
        return int(a->FieldByName(QStringLiteral("QT_LACRES_EXT"))->AsInteger());
  } catch (const std::exception &) {
    logDropped("quantidade de lacres externos do ato; vale 0");
  }
  return 0;
}

void TfManutencao::Parametros_Autorizacao_Subst_MFD(const QString &ECF) {
  // Both values are reset first, so they stay 0 when no pending row exists or all three attempts
  // fail.
  IdSubstMFDPendente = 0;
  SituacaoArqSubstMFD = 0;
  ClientDataSet *t = dm->cdsTempo1;
  // The first successful open returns at once, found or not; only exceptions lead to another
  // attempt.
  for (int tentativa = 0; tentativa < 3; ++tentativa) {
    try {
      MensagemRetorno.clear();
      // Pending UI events run before each attempt, and MensagemRetorno is cleared each time.
      QApplication::processEvents();
      Pausa(100);
      ScopedConnection conexao(dm->spc());
      t->Close();
      t->CommandText =
          QStringLiteral(
              " SELECT S.ID_SUBST_MFD,S.CD_SITUACAO_ARQ FROM VAZORO.TBVOK_SUBST_MFD S WHERE S.CD_ECF_NUM_FAB=") +
          QuotedStr(ECF) + QStringLiteral("   AND S.ID_ATESTADO IS NULL");
      t->Open();
      // A pending substitution is a row for this serial with no ID_ATESTADO; only the first row's
      // id and file situation are kept.
      if (!t->IsEmpty()) {
        IdSubstMFDPendente = int(t->FieldByName(QStringLiteral("ID_SUBST_MFD"))->AsInteger());
        SituacaoArqSubstMFD = int(t->FieldByName(QStringLiteral("CD_SITUACAO_ARQ"))->AsInteger());
      }
      return;
    } catch (const std::exception &) {
      logDropped("substituição de MFD pendente; tenta outra vez");
    }
  }
}
