/*
 * Builds the program's data module: client datasets that all talk through one server connection
 * and are owned by Tdm. Each dataset opens inside a bracket: the connection is opened just before
 * the request and closed in AfterOpen. The constructor then attaches the per-dataset behaviour:
 * delete prompts, translation of post and reconcile errors, immediate apply of user changes,
 * generated codes, and field titles and visibility that are reapplied on every open. The helpers
 * translate server error text, work out next codes from the table maxima, read the server clock,
 * fetch registration data by inscription, and copy same-named fields from one dataset to another.
 */
#include "core/uDataModulo.h"

#include "core/SqlQuote.h"
#include "core/uFunString.h"
#include "core/uLoginState.h"
#include "platform/remote/ServerConnection.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/SystemServices.h"

#include <QRegularExpression>

// The global module. The destructor clears it only while it still points at the instance being
// destroyed.
Tdm *dm = nullptr;

// Maps a transmitted-rate column name to a title. Examples: "ALIQ_PERC_ICMS_ALIQUOTA3" gives
// "Perc.Aliquota 03", "ALIQ_ICMS_ALIQ12_ANTES" gives "Vr.Aliquota 12 - Antes", and
// "ALIQ_ISSQN_ALIQ2_APOS" gives "Vr_Aliquota_ISSQN_2 - Apos" with no padding. Any other name gives
// an empty string, which the caller takes as "keep the label".
QString TituloDaAliquotaTransmitida(const QString &campo) {
  static const QRegularExpression icms(
      QStringLiteral("^ALIQ_(?:PERC_ICMS_ALIQUOTA(\\d+)|ICMS_ALIQ(\\d+)_(ANTES|APOS))$"));
  static const QRegularExpression issqn(QStringLiteral("^ALIQ_ISSQN_(?:ALIQUOTA(\\d+)|ALIQ(\\d+)_(ANTES|APOS))$"));
  // The patterns allow only ANTES or APOS here, so every value other than ANTES means APOS.
  const auto momento = [](const QString &m) {
    return m == QLatin1String("ANTES") ? QStringLiteral(" - Antes") : QStringLiteral(" - Apos");
  };
  if (const auto m = icms.match(campo); m.hasMatch()) {
    // Capture 1 is filled only by the PERC branch; the other branch fills captures 2 and 3.
    if (!m.captured(1).isEmpty())
      return QStringLiteral("Perc.Aliquota %1").arg(m.captured(1).toInt(), 2, 10, QLatin1Char('0'));
    return QStringLiteral("Vr.Aliquota %1").arg(m.captured(2).toInt(), 2, 10, QLatin1Char('0')) +
           momento(m.captured(3));
  }
  if (const auto m = issqn.match(campo); m.hasMatch()) {
    if (!m.captured(1).isEmpty())
      return QStringLiteral("Perc_Aliquota_ISSQN_") + m.captured(1);
    return QStringLiteral("Vr_Aliquota_ISSQN_") + m.captured(2) + momento(m.captured(3));
  }
  return QString();
}

namespace {
// One entry of a field's persistent properties, as applied by aplicaCampos.
struct CampoPersistente {
  const char *nome;
  const char *titulo; // nullptr: the field's name
  bool obrigatorio;
  bool visivel;
};

// Field properties the datasets keep from open to open.
void aplicaCampos(ClientDataSet &ds, std::initializer_list<CampoPersistente> campos) {
  // A field missing from the current command text is skipped, so a narrower SELECT does not fail
  // here.
  for (const auto &c : campos) {
    Field *f = ds.FindField(QString::fromUtf8(c.nome));
    if (!f)
      continue;
    if (c.titulo)
      f->DisplayLabel = QString::fromUtf8(c.titulo);
    f->Required = c.obrigatorio;
    f->Visible = c.visivel;
  }
}
} // namespace

Tdm::Tdm(ServerConnection *spc, QObject *parent) : QObject(parent), spc_(spc) {
  setObjectName(QStringLiteral("dm"));
  // The main provider name, shared by most datasets.
  const QString c0 = QStringLiteral("dspConsulta");
  // Commands with "1=2" or "ROWNUM=0" return the columns with no rows, which gives an empty
  // dataset of the right shape.
  cdsEquipamentos = novo(QStringLiteral("cdsEquipamentos"), c0, QStringLiteral("SELECT * FROM VAZORO.TBECF where 1=2"));
  cdsInterventoras = novo(QStringLiteral("cdsInterventoras"), c0,
                          QStringLiteral("SELECT * FROM VAZORO.TBEMPRESA_INTERVENTORA WHERE ROWNUM=0"));
  cdsTecnicos =
      novo(QStringLiteral("cdsTecnicos"), c0, QStringLiteral("select *  from VAZORO.tbtecnico_interventor where 1=2"));
  cdsUsuariosQAL = novo(QStringLiteral("cdsUsuariosQAL"), c0,
                        QStringLiteral("SELECT * FROM VAZORO.TBVOK_USUARIOS_QAL ORDER BY NM_USUARIO"));
  cdsAtoHomologatorio =
      novo(QStringLiteral("cdsAtoHomologatorio"), c0, QStringLiteral("SELECT * FROM VAZORO.TBATO_HOMOLOGATORIO"));
  cdsLacresExternos = novo(QStringLiteral("cdsLacresExternos"), c0);
  cdsLacresSBMFD = novo(QStringLiteral("cdsLacresSBMFD"), c0);
  cdsMarcas = novo(QStringLiteral("cdsMarcas"), c0, QStringLiteral("SELECT * FROM VAZORO.TBMARCA_ECF"));
  cdsMarcasCredenciadas =
      novo(QStringLiteral("cdsMarcasCredenciadas"), c0, QStringLiteral("SELECT * FROM VAZORO.TBMARCA_ECF_CREDENCIADA"));
  cdsMonitor = novo(QStringLiteral("cdsMonitor"), c0, QStringLiteral("SELECT * FROM VAZORO.TBVOK_MONITOR"));
  // The empty provider sends cdsPendentes through the local branch of novo.
  cdsPendentes = novo(QStringLiteral("cdsPendentes"), QString());
  cdsDadosBasicos = novo(QStringLiteral("cdsDadosBasicos"), c0);
  cdsFabricante = novo(QStringLiteral("cdsFabricante"), c0);
  cdsECFCredenciados = novo(QStringLiteral("cdsECFCredenciados"), c0);
  cdsBlobMF =
      novo(QStringLiteral("cdsBlobMF"), c0, QStringLiteral("SELECT * FROM  VAZORO.TBVOK_ARQ_MF WHERE ROWNUM=0"));
  cdsFabricantes_Lacre =
      novo(QStringLiteral("cdsFabricantes_Lacre"), c0, QStringLiteral("SELECT * FROM VAZORO.TBVOK_FABRICANTE_LACRE"));
  cdsDesenvolvedores_PAF = novo(QStringLiteral("cdsDesenvolvedores_PAF"), c0,
                                QStringLiteral("SELECT * FROM VAZORO.TBEMPRESA_DESENVOLVEDORA ORDER BY NM_EMPRESA"));
  cdsSituacoes =
      novo(QStringLiteral("cdsSituacoes"), c0, QStringLiteral("SELECT * FROM VAZORO.TBSITUACAO ORDER BY ID_SITUACAO"));
  cdsVersoes_ER = novo(QStringLiteral("cdsVersoes_ER"), c0,
                       QStringLiteral("SELECT * FROM VAZORO.TBVOKVERSAO_ERPAFECF ORDER BY CD_VERSAO_ER"));
  cdsIntervencoes = novo(QStringLiteral("cdsIntervencoes"), c0,
                         QStringLiteral("SELECT * FROM VAZORO.TBVOK_INTERVENCOES WHERE ROWNUM=0"));
  cdsDataServer =
      novo(QStringLiteral("cdsDataServer"), c0, QStringLiteral("SELECT SYSDATE  AS DATASERVIDOR FROM DUAL"));
  cdsTipos_ECF = novo(QStringLiteral("cdsTipos_ECF"), c0,
                      QStringLiteral("SELECT DISTINCT TP_ATO_HOMOLOGATORIO FROM VAZORO.TBATO_HOMOLOGATORIO"));
  cdsTipos_MFD = novo(QStringLiteral("cdsTipos_MFD"), c0,
                      QStringLiteral("SELECT DISTINCT DS_MFD FROM VAZORO.TBATO_HOMOLOGATORIO"));
  cdsProtecao_SB = novo(QStringLiteral("cdsProtecao_SB"), c0,
                        QStringLiteral("SELECT DISTINCT DS_PROTECAO_SB FROM VAZORO.TBATO_HOMOLOGATORIO"));
  cdsProtecao_MFD = novo(QStringLiteral("cdsProtecao_MFD"), c0,
                         QStringLiteral("SELECT DISTINCT DS_PROTECAO_MFD FROM VAZORO.TBATO_HOMOLOGATORIO"));
  cdsTempo1 = novo(QStringLiteral("cdsTempo1"), c0);
  cdsTempo2 = novo(QStringLiteral("cdsTempo2"), QStringLiteral("dspConsulta1"));
  cdsTempo3 = novo(QStringLiteral("cdsTempo3"), QStringLiteral("dspConsulta2"));
  cdsTempo4 = novo(QStringLiteral("cdsTempo4"), QStringLiteral("dspConsulta3"));
  cdsTempo5 = novo(QStringLiteral("cdsTempo5"), QStringLiteral("dspConsulta3"));
  cdsGenerico =
      novo(QStringLiteral("cdsGenerico"), c0, QStringLiteral("SELECT * FROM VAZORO.TBEMPRESA_INTERVENTORA WHERE 1=2"));

  // Filters on these datasets ignore letter case.
  for (ClientDataSet *ds : {cdsUsuariosQAL, cdsMarcas, cdsFabricante, cdsFabricantes_Lacre, cdsDesenvolvedores_PAF,
                            cdsSituacoes, cdsTempo1, cdsTempo2, cdsTempo3, cdsTempo5})
    ds->FilterCaseInsensitive = true;

  // The users list is kept ordered by name through this index.
  cdsUsuariosQAL->AddIndex(QStringLiteral("INDEX1"), QStringLiteral("NM_USUARIO"));
  cdsUsuariosQAL->setIndexName(QStringLiteral("INDEX1"));

  // Delete prompts.
  for (ClientDataSet *ds : {cdsEquipamentos, cdsInterventoras, cdsTecnicos, cdsUsuariosQAL, cdsAtoHomologatorio,
                            cdsTempo1, cdsIntervencoes, cdsPendentes})
    ds->BeforeDelete = [this](ClientDataSet &d) { perguntaAntesDeExcluir(d); };
  // These two datasets ask again after the delete, and that second prompt does not check
  // ExclusaoSemConfirmacao.
  for (ClientDataSet *ds : {cdsEquipamentos, cdsTecnicos})
    ds->AfterDelete = [this](ClientDataSet &d) { perguntaDepoisDeExcluir(d); };

  // Post and reconcile errors: translated, then the operation ends silently.
  cdsEquipamentos->OnPostError = [this](ClientDataSet &d, EDatabaseError &e, DataAction &action) {
    // A message is shown only when the error text is recognised. Abort then ends the post without
    // a further error.
    TraduzErroDoServidor(&d, e.message());
    action = DataAction::Abort;
  };
  for (ClientDataSet *ds : {cdsEquipamentos, cdsTecnicos})
    ds->OnReconcileError = [this](ClientDataSet &d, const QString &msg, UpdateKind, ReconcileAction &action) {
      TraduzErroDoServidor(&d, msg);
      action = ReconcileAction::Abort;
    };

  // Each post is sent to the server at once. If that fails, the cached changes are cancelled and
  // the exception goes back to the caller, so the cache does not keep a change the server refused.
  cdsUsuariosQAL->AfterPost = [](ClientDataSet &d) {
    try {
      d.ApplyUpdates(-1);
    } catch (...) {
      d.CancelUpdates();
      throw;
    }
  };
  // A new developer record gets its CD_TCR from ProximoCodigoComDigito, which is an empty string
  // when that call fails.
  cdsDesenvolvedores_PAF->AfterInsert = [this](ClientDataSet &d) {
    d.FieldByName(QStringLiteral("CD_TCR"))
        ->setAsString(ProximoCodigoComDigito(QStringLiteral("TBEMPRESA_DESENVOLVEDORA"), QStringLiteral("CD_TCR")));
  };
  // Closing either dataset closes cdsFabricantes_Lacre. When cdsFabricantes_Lacre's own AfterClose
  // runs it is already inactive, so the Active check stops a second close.
  const auto fechaFabricantesLacre = [this](ClientDataSet &) {
    if (cdsFabricantes_Lacre->Active())
      cdsFabricantes_Lacre->Close();
  };
  cdsFabricantes_Lacre->AfterClose = fechaFabricantesLacre;
  cdsDesenvolvedores_PAF->AfterClose = fechaFabricantesLacre;

  // Persistent fields: titles, required and hidden columns survive a reopen.
  const auto comCampos = [this](ClientDataSet *ds, std::function<void(ClientDataSet &)> campos) {
    ds->AfterOpen = [this, campos](ClientDataSet &d) {
      spc_->Close();
      campos(d);
    };
  };
  comCampos(cdsIntervencoes, [](ClientDataSet &d) {
    for (Field *f : d.Fields()) {
      const QString t = TituloDaAliquotaTransmitida(f->FieldName());
      if (!t.isEmpty())
        f->DisplayLabel = t;
    }
  });
  comCampos(cdsInterventoras, [](ClientDataSet &d) {
    aplicaCampos(d, {{"CD_TCR", nullptr, true, true},
                     {"NM_EMPRESA_INTERVENTORA", nullptr, true, true},
                     {"CD_CNPJ", nullptr, true, true},
                     {"CD_IE", nullptr, true, true},
                     {"DS_ENDERECO", nullptr, true, true},
                     {"DS_BAIRRO", nullptr, true, true},
                     {"DS_MUNICIPIO", nullptr, true, true},
                     {"CD_CEP", nullptr, true, true},
                     {"CD_UF", nullptr, true, true},
                     {"DS_FONE", nullptr, true, true},
                     {"DS_EMAIL", nullptr, true, true},
                     {"NM_RESPONSAVEL", nullptr, true, true}});
  });
  comCampos(cdsDesenvolvedores_PAF, [](ClientDataSet &d) {
    aplicaCampos(d, {{"FL_ACESSO_INICIAL", "Acesso Inicial", false, true},
                     {"CD_TCR", "TCR", true, true},
                     {"NM_EMPRESA", "Empresa", true, true},
                     {"CD_CNPJ", "CNPJ", true, true},
                     {"DS_ENDERECO", "Endereço", true, true},
                     {"DS_BAIRRO", "Bairro", true, true},
                     {"DS_CIDADE", "Cidade", true, true},
                     {"CD_CEP", "CEP", true, true},
                     {"DS_EMAIL", "email", true, true},
                     {"DS_UF", "UF", false, true},
                     {"DS_FONE", "Fone", false, true},
                     {"ID_SITUACAO", "Situação", false, true},
                     {"DS_SITUACAO", "Situação", false, true},
                     {"DT_SITUACAO", "Data Situação", false, true},
                     {"SN_ACESSO", "Senha", false, false},
                     {"DT_ACESSO_VALIDADE", "Validade", false, true}});
    // DT_SITUACAO is shown as day/month/year and edited through a fixed-width date mask.
    if (Field *f = d.FindField(QStringLiteral("DT_SITUACAO"))) {
      f->DisplayFormat = QStringLiteral("dd/mm/yyyy");
      f->EditMask = QStringLiteral("!99/99/9999;1;_");
    }
  });
  comCampos(cdsUsuariosQAL, [](ClientDataSet &d) {
    aplicaCampos(d, {{"FL_ACESSO_INICIAL", "Status", true, true},
                     {"CD_NIRT", "NIRT", true, true},
                     {"NM_USUARIO", "Nome", true, true},
                     {"SN_ACESSO", "Senha", true, false},
                     {"DT_ACESSO_VALIDADE", "Validade", true, true},
                     {"DS_PERFIL_USUARIO", "Perfil", true, true}});
  });
  comCampos(cdsVersoes_ER, [](ClientDataSet &d) {
    aplicaCampos(d, {{"CD_VERSAO_ER", "Versão ER", true, true},
                     {"DS_VERSAO_ER", "Descrição", true, true},
                     {"FL_LIBERADA", "Liberada-QZ", true, true}});
  });

  // This runs last, because it changes cdsFabricante, which must exist by then.
  DataModuleCreate();
}

Tdm::~Tdm() {
  if (dm == this)
    dm = nullptr;
}

// Creates a dataset owned by this module and bound to the shared connection. all_ keeps the
// datasets in creation order for DataSets().
ClientDataSet *Tdm::novo(const QString &name, const QString &provider, const QString &sql) {
  auto *ds = new ClientDataSet(this, name);
  ds->setObjectName(name);
  ds->setRemoteServer(spc_);
  ds->ProviderName = provider;
  ds->CommandText = sql;
  // The connection bracket: connect just before the request, disconnect as
  // soon as the rows are in memory.
  if (provider.isEmpty()) {
    // Local dataset: the bracket still closes the connection after an open,
    // but no address is needed to open it.
    ds->BeforeOpen = [this](ClientDataSet &) {
      // A local dataset opens the connection only when an address is set; with no address it opens
      // without contacting the server.
      if (!spc_->URL().isEmpty())
        spc_->Open();
    };
  } else {
    ds->BeforeOpen = [this](ClientDataSet &) { spc_->Open(); };
  }
  // The close runs once the rows are in memory. Any later AfterOpen assignment must also close the
  // connection, as comCampos does.
  ds->AfterOpen = [this](ClientDataSet &) { spc_->Close(); };
  all_ << ds;
  return ds;
}

QList<ClientDataSet *> Tdm::DataSets() const { return all_; }

void Tdm::DataModuleCreate() {
  LimpaClientDataSet(cdsFabricante);
  // The fabricator list gets its column list and name order here instead of in the constructor.
  cdsFabricante->CommandText = QStringLiteral(
      "SELECT  F.FL_ACESSO_INICIAL, F.SN_ACESSO,  F.CD_CNPJ,  F.CD_IE_QZ,  F.NM_EMPRESA,  F.DS_ENDERECO,  F.DS_BAIRRO,  "
      "F.DS_CIDADE,  F.CD_CEP,  F.DS_EMAIL,  F.DS_UF,  F.DS_FONE,  F.NM_CONTATO,  F.ID_SITUACAO,  F.DT_SITUACAO,  "
      "F.CD_PREFIXO_FAB,  F.DT_ACESSO_VALIDADE,  F.FL_BLOQUEIO_USR  from VAZORO.TBVOK_FABRICANTE F  ORDER BY F.NM_EMPRESA ");
}

void Tdm::perguntaAntesDeExcluir(ClientDataSet &) {
  // When ExclusaoSemConfirmacao is set, the delete goes ahead without a prompt.
  if (ExclusaoSemConfirmacao)
    return;
  // No is the default button, so pressing Enter declines the delete.
  if (Dialogs::instance().MessageBox(QStringLiteral("Confirma exclusão deste registro?"), QStringLiteral("Exclusão"),
                                     mbYes | mbNo, MsgIcon::Question, mbNo, DonoDasPerguntas) != mrYes)
    Abort();
}

void Tdm::perguntaDepoisDeExcluir(ClientDataSet &) {
  if (Dialogs::instance().MessageBox(QStringLiteral("Confirma exclusão deste registro?"), QStringLiteral("Exclusão"),
                                     mbYes | mbNo, MsgIcon::Question, mbNo, DonoDasPerguntas) != mrYes)
    Abort();
}

// Each occurrence of the server URL, in any letter case, becomes "<->", so shown messages do not
// carry the address.
QString Tdm::SemEnderecoDoServidor(const QString &mensagem) const {
  QString msg = mensagem;
  const QString url = spc_ ? spc_->URL() : QString();
  if (!url.isEmpty())
    msg.replace(url, QStringLiteral("<->"), Qt::CaseInsensitive);
  return msg;
}

QString Tdm::TextoDoErroDoServidor(ClientDataSet *ds, const QString &mensagem) const {
  // Upper case makes the checks below ignore letter case, and the texts built from msg also come
  // out in upper case.
  QString msg = SemEnderecoDoServidor(mensagem).toUpper();

  if (msg.contains(QStringLiteral("ORA-00001")))
    return QStringLiteral("Violação de chave primária/única - Já existe um registro com essa chave!");
  if (msg.contains(QStringLiteral("ORA-02291")))
    return QStringLiteral("Violação de chave estrangeira!");
  // Lists each required field of ds whose value is blank, one per line. If ds is inactive or none
  // is blank, the empty result means nothing is shown.
  if (msg.contains(QStringLiteral("FIELD VALUE REQUIRED."))) {
    QString lista;
    if (ds && ds->Active()) {
      for (Field *f : ds->Fields())
        if (f->Required && f->AsString().trimmed().isEmpty())
          lista += f->DisplayName() + u'\n';
    }
    if (lista.isEmpty())
      return QString();
    return QStringLiteral("O(s) campo(s) abaixo deve(em) conter um valor:") + QStringLiteral("\n\n") + lista;
  }
  // Example: "Field 'X' must have a value" becomes "FIELD 'X' MUST HAVE A VALUE"; removing both
  // phrases leaves " 'X' ", so the result is "Campo  'X'  não informado!".
  if (msg.contains(QStringLiteral("MUST HAVE A VALUE"))) {
    msg.remove(QStringLiteral("FIELD"));
    msg.remove(QStringLiteral("MUST HAVE A VALUE"));
    return QStringLiteral("Campo ") + msg + QStringLiteral(" não informado!");
  }
  if (msg.contains(QStringLiteral("IS NOT A VALID DATE"))) {
    msg.remove(QStringLiteral("IS NOT A VALID DATE"));
    return QStringLiteral("Campo ") + msg + QStringLiteral(" não corresponde uma data válida!");
  }
  // An unrecognised message gives an empty text, and TraduzErroDoServidor then shows nothing.
  return QString();
}

void Tdm::TraduzErroDoServidor(ClientDataSet *ds, const QString &mensagem) const {
  const QString texto = TextoDoErroDoServidor(ds, mensagem);
  if (!texto.isEmpty())
    Dialogs::instance().ShowMessage(texto);
}

qint64 Tdm::ProximoCodigo(const QString &tabela, const QString &coluna) {
  ClientDataSet *ds = nullptr;
  // Takes the first inactive dataset among cdsTempo1 to cdsTempo4, so a dataset that is already
  // open is not reused. If all four are open, the call throws.
  for (ClientDataSet *c : {cdsTempo1, cdsTempo2, cdsTempo3, cdsTempo4})
    if (!c->Active()) {
      ds = c;
      break;
    }
  if (!ds)
    throw EDatabaseError(QStringLiteral("Nenhum conjunto de dados temporário disponível para obter o próximo código"));
  ds->CommandText = QStringLiteral("SELECT MAX(") + SqlNome(coluna) + QStringLiteral(") as \"MAXIMO\" FROM VAZORO.") +
                    SqlNome(tabela);
  ds->Open();
  const Field *f = ds->FieldByName(QStringLiteral("MAXIMO"));
  // MAX over an empty table is null, so the first code is 1.
  return (f->IsNull() ? 0 : f->AsInteger()) + 1;
}

QString Tdm::ProximoCodigoComDigito(const QString &tabela, const QString &coluna) {
  try {
    LimpaClientDataSet(cdsTempo1);
    // Takes the maximum of the first five characters of the code, leaving out the value '999999'.
    cdsTempo1->CommandText = QStringLiteral("SELECT max(SUBSTR(") + SqlNome(coluna) +
                             QStringLiteral(",1,5)) as MAXIMO FROM VAZORO.") + SqlNome(tabela) +
                             QStringLiteral(" WHERE ") + coluna + QStringLiteral(" <> '999999'");
    cdsTempo1->Open();
    qint64 n = 1;
    if (!cdsTempo1->IsEmpty()) {
      const Field *f = cdsTempo1->FieldByName(QStringLiteral("MAXIMO"));
      if (!f->IsNull()) {
        bool ok = false;
        const qint64 maximo = f->AsString().trimmed().toLongLong(&ok);
        if (!ok)
          throw EDatabaseError(QStringLiteral("MAXIMO não numérico"));
        // Example: a maximum of "00042" gives n = 43, and the result is "00043" followed by the
        // check digit.
        n = maximo + 1;
      }
    }
    cdsTempo1->Close();
    const QString digito = DigitoVerificadorDoCodigo(QString::number(n));
    // When no check digit can be produced, the result is an empty code.
    if (digito.isEmpty())
      return QString();
    return QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0')) + digito;
  } catch (const std::exception &) {
    logDropped("próximo código com dígito");
    return QString();
  }
}

QDateTime Tdm::RetornaDataServidor() {
  QDateTime valor;
  static const QDateTime limite(QDate(1900, 1, 1), QTime(0, 0));
  ScopedConnection conexao(spc_);
  // Up to three attempts. An attempt ends the loop only when the value is valid and not earlier
  // than 1900-01-01.
  for (int tentativa = 0; tentativa < 3; ++tentativa) {
    try {
      cdsDataServer->Close();
      cdsDataServer->CommandText = QStringLiteral("SELECT SYSDATE AS DATASERVIDOR FROM DUAL");
      cdsDataServer->Open();
      valor = cdsDataServer->FieldByName(QStringLiteral("DATASERVIDOR"))->AsDateTime();
      if (valor.isValid() && valor >= limite)
        break;
    } catch (const std::exception &e) {
      QString msg;
      if (auto *se = dynamic_cast<const ServerError *>(&e))
        msg = se->message();
      else if (auto *de = dynamic_cast<const EDatabaseError *>(&e))
        msg = de->message();
      else
        msg = QString::fromUtf8(e.what());
      // The error text is copied to the clipboard and shown, and the loop goes on with the next
      // attempt. If all three attempts fail, the result is an invalid QDateTime.
      Clipboard::instance().setText(msg);
      Dialogs::instance().ShowMessage(QStringLiteral("Erro ao recuperar a hora no servidor:") +
                                      QStringLiteral("\n\n(") + msg + u')');
      valor = QDateTime();
    }
  }
  return valor;
}

QString Tdm::RetornaDadosCadastraisPorIE(ClientDataSet *ds) {
  Field *campo = nullptr;
  // The first of these column names found in ds is used.
  for (const char *nome : {"CD_IE", "CD_IE_FAB", "IE_USUARIO", "Usuario_IE", "USUARIO_IE"}) {
    campo = ds ? ds->FindField(QString::fromLatin1(nome)) : nullptr;
    if (campo)
      break;
  }
  if (!campo) {
    Dialogs::instance().ShowMessage(
        QStringLiteral("Campo de inscrição para consulta a dados cadastrais não encontrados nesta consulta!"));
    return QString();
  }
  try {
    const QString ie = campo->AsString().trimmed();
    LimpaClientDataSet(cdsGenerico);
    // The inscription is split into its first 9 characters, the 2 after them and the last 2. For
    // "1234567890123" that gives "123456789", "01" and "23".
    cdsGenerico->CommandText =
        QStringLiteral("SELECT  NM_CONTRIBUINTE, CD_CNPJ,  DS_ENDERECO, NM_BAIRRO, NM_MUNICIPIO, CD_CEP, SG_UF  FROM "
                       "VAZORO.VWUSUARIOS_ECF A  WHERE A.IE_NUCLEO  = ") +
        QuotedStr(ie.left(9)) + QStringLiteral("   AND A.IE_FILIAL  = ") + QuotedStr(ie.mid(9, 2)) +
        QStringLiteral("   AND A.IE_DV      = ") + QuotedStr(ie.right(2));
    cdsGenerico->Open();
    if (cdsGenerico->IsEmpty())
      return QStringLiteral("Sem dados para esta inscrição ") + FormataIEQZ(ie, QStringLiteral("QZ"));
    const auto v = [this](const char *n) { return cdsGenerico->FieldByName(QString::fromLatin1(n))->AsString(); };
    return QStringLiteral("Nome: ") + v("NM_CONTRIBUINTE") + QStringLiteral("\n\n") + QStringLiteral("CNPJ: ") +
           v("CD_CNPJ") + u'\n' + QStringLiteral("Endereço: ") + v("DS_ENDERECO") + u'\n' + QStringLiteral("Bairro: ") +
           v("NM_BAIRRO") + u'\n' + QStringLiteral("Município: ") + v("NM_MUNICIPIO") + u'\n' +
           QStringLiteral("CEP: ") + v("CD_CEP") + u'\n' + QStringLiteral("UF: ") + v("SG_UF");
  } catch (const std::exception &) {
    // Any failure gives this fixed text instead of an exception.
    return QStringLiteral("Ocorreu um erro ao tentar recuperar dados deste usuário!");
  }
}

void Tdm::CopiaCamposComuns(ClientDataSet *origem, ClientDataSet *destino) {
  // Cancel drops pending edits on destino, and Edit puts its current record into edit mode. Only
  // destination fields with a same-named field in origem are overwritten, and the record is not
  // posted here.
  destino->Cancel();
  destino->Edit();
  for (Field *f : destino->Fields())
    if (Field *o = origem->FindField(f->FieldName()))
      f->setValue(o->Value());
}
