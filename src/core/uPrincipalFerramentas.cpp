// The main window's tools: the queries its menu letters show in the result
// viewer, the export of the certificates a company issued, the record as
// text, the users of a PAF-ECF program, the version history and the manuals.
#include "core/uPerfis.h"
#include "core/uPrincipal.h"

#include "core/SqlQuote.h"
#include "core/uConsultas.h"
#include "core/uControles.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uGridTools.h"
#include "core/uLogin.h"
#include "core/uLoginServicos.h"
#include "core/uLoginState.h"
#include "core/uPrincipalFormularios.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StatusLine.h"
#include "platform/ui/SystemServices.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QSaveFile>
#include <QTableView>
#include <QTextCursor>
#include <QTextEdit>

namespace {

// The server's lists take at most 1,000 items: longer ones go as several
// lists joined by OR.
QString EmListas(const QString &coluna, const QStringList &itens) {
  // Splits the items into chunks of 1,000: with 2,500 items the loop runs for i = 0, 1000 and
  // 2000, making lists of 1,000, 1,000 and 500 items.
  QStringList partes;
  for (int i = 0; i < itens.size(); i += 1000)
    partes << coluna + QStringLiteral(" IN (") + itens.mid(i, 1000).join(u',') + u')';
  // A single list comes back bare, e.g. "A.X IN ('1','2')"; several are wrapped in parentheses so
  // the OR stays grouped when the caller follows it with AND. An empty item list gives no parts
  // and so returns "()".
  return partes.size() == 1 ? partes.first() : u'(' + partes.join(QStringLiteral(" OR ")) + u')';
}

// The shared failure text of the user queries; it ends with the support mailbox from the
// deployment settings so the user knows whom to notify.
QString ErroDaConsulta() {
  return QStringLiteral(
             "Ocorreu um erro ao tentar executar esta consulta!\nTente novamente.\n\nSe persistir o problema, "
             "notifique o responsável pelo email ") +
         DeploymentSettings::instance().supportMailbox();
}

// The connection (and, where the tool used it, the scratch dataset) is put
// back and the status line cleared however a tool ends.
struct FimDaFerramenta {
  // Status line cleared by the destructor; the tools pass their stMensagens.
  QLabel *mensagens;
  // True only in tools whose query lives in cdsTempo1 and must be closed at the end; false leaves
  // that dataset as the tool left it.
  bool fechaTempo1;
  // Runs on every exit path, including returns from inside loops and exceptions. The tools declare
  // it after their viewer, so it runs before the viewer is deleted.
  ~FimDaFerramenta() {
    // Skipped when there is no data module, so a tool ending during shutdown does not touch it;
    // the status line is still cleared.
    if (dm) {
      if (fechaTempo1)
        dm->cdsTempo1->Close();
      dm->spc()->Close();
    }
    MostraMensagem(mensagens, QString());
  }
};

// The checks an IE or a CNPJ goes through, each failure with its own text.
QString ConfereIdentificador(const QString &t, bool (*valida)(const QString &), const QString &vazio,
                             const QString &naoDigitos, const QString &invalido) {
  // The checks run in a fixed order and stop at the first failure: empty, then non-digit
  // characters, then the validator. So "12A" reports the digits text and never reaches the
  // validator.
  if (t.isEmpty())
    return vazio;
  if (!ContemSomenteDigitos(t))
    return naoDigitos;
  if (!valida(t))
    return invalido;
  return QString();
}

// Both lists of a program's users start with these columns.
QString ColunasDosUsuariosDoPAF() {
  // Ends with a comma and two spaces: each caller appends its own last columns and FROM clause
  // directly.
  return QStringLiteral(" SELECT DISTINCT  E.CD_MD5               AS \"CD_MD5_PAF\",  E.CD_IE                AS "
                        "\"IE_USUARIO\",  E.CD_CNPJ              AS \"CNPJ_USUARIO\",  E.NR_SERIE_EQUIPAMENTO,  "
                        "E.CD_ATO_HOMOLOGATORIO AS \"ATO_REGISTRO\",  ");
}

// The result viewer of one tool, in the viewer's form variable while the
// tool runs; a viewer some other form holds is left to it.
struct Visualizador {
  // Saves the form variable's current value before pointing it at the new viewer, so code that
  // reads fConsultas while the tool runs sees this viewer.
  explicit Visualizador(QWidget *dono) : anterior(fConsultas), v(new TfConsultas(dono)) { fConsultas = v; }
  // Deletes only the viewer this object made and puts the saved pointer back; nested tools thus
  // unwind to whatever each one found on entry.
  ~Visualizador() {
    delete v;
    fConsultas = anterior;
  }
  // Copying is forbidden so the viewer is never deleted twice or the pointer restored twice.
  Visualizador(const Visualizador &) = delete;
  Visualizador &operator=(const Visualizador &) = delete;
  TfConsultas *anterior;
  TfConsultas *v;
};

// Turns one field into its CSV text. Text and numeric types use the field's own string form; dates
// use a fixed day-month-year pattern.
QString TextoDoCampo(Field *f, bool *novoTipo) {
  switch (f->DataType()) {
  case FieldType::String:
  case FieldType::WideString:
  case FieldType::Integer:
  case FieldType::LargeInt:
  case FieldType::Float:
  case FieldType::Decimal:
    return f->AsString();
  case FieldType::Date:
    // A null date gives an empty cell instead of a formatted default value.
    return f->IsNull() ? QString() : f->AsDateTime().toString(QStringLiteral("dd/MM/yyyy"));
  case FieldType::DateTime:
  case FieldType::Timestamp:
    return f->IsNull() ? QString() : f->AsDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
  // Any other type gives an empty cell and raises the flag, which the caller must have set to
  // false before the call.
  default:
    *novoTipo = true;
    return QString();
  }
}

} // namespace

// --- issued-certificate export --------------------------------------------------------

bool TfPrincipal::ExportaAtestadosDoPeriodo(const QDate &d1, const QDate &d2) {
  // The file name carries only the digits of the identifier. They come from the login window's
  // label when that window exists, and otherwise from the logged user.
  const QString identificador =
      SomenteNumeros(fLogin ? fLogin->labIdentificador->text() : UsuarioLogado.IdentificadorAcesso.str());
  const QString arquivo =
      PastaAplicativo + QStringLiteral("Atestados_Emitidos_") + identificador + QStringLiteral(".csv");
  // No is the default button, so Enter declines and nothing is written.
  if (Dialogs::instance().MessageBox(
          QStringLiteral("Esta opção destina-se a exportar os dados dos atestados,\nemitidos entre ") +
              d1.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" e ") +
              d2.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral("\n\nDestino: ") + arquivo +
              QStringLiteral("\n\nDeseja continuar?"),
          QStringLiteral("Exportação de Atestados"), mbYes | mbNo, MsgIcon::Question, mbNo, this) != mrYes)
    return false;

  // Written whole and renamed at the end: a failed export leaves no half file.
  QSaveFile f(arquivo);
  // A failure to open is thrown before the status line is touched, so there is nothing to undo.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
    throw ERotinaErro(QStringLiteral("Não foi possível criar o arquivo %1: %2").arg(arquivo, f.errorString()));
  MostraMensagem(stMensagens, QStringLiteral("Exportando dados de atestados emitidos. Aguarde..."));
  // The scratch dataset is shared with other tools; it is emptied before use and closed on both
  // success and failure.
  ClientDataSet *ds = dm->cdsTempo1;
  try {
    LimpaClientDataSet(ds);
    // Dates go as dd.MM.yyyy strings with the matching Oracle mask, so the server parses them
    // whatever its own date settings.
    const auto dataOracle = [](const QDate &d) {
      return QStringLiteral("TO_DATE(") + QuotedStr(d.toString(QStringLiteral("dd.MM.yyyy"))) +
             QStringLiteral(",'dd.mm.yyyy')");
    };
    // TRUNC drops the time of transmission, so BETWEEN covers whole days with both ends included;
    // the newest certificates come first.
    ds->CommandText = QStringLiteral(" SELECT  A.*  FROM VAZORO.TBVOK_INTERVENCOES A WHERE A.CD_EMITENTE_IE = ") +
                      QuotedStr(UsuarioLogado.IdentificadorAcesso.str()) + QStringLiteral(" AND ") +
                      QStringLiteral(" TRUNC(DT_TRANSMISSAO) BETWEEN ") + dataOracle(d1) + QStringLiteral(" AND ") +
                      dataOracle(d2) + QStringLiteral(" ORDER BY ID_ATESTADO DESC");
    ds->Open();

    // Columns: those whose namesake in the certificate dataset is visible.
    ClientDataSet *modelo = dm->cdsIntervencoes;
    QList<Field *> campos;
    QStringList nomes, titulos;
    for (Field *c : ds->Fields()) {
      QString titulo = c->FieldName();
      // When the certificate dataset has no fields defined, every column is kept and its title is
      // its field name.
      if (modelo->FieldCount() > 0) {
        Field *m = modelo->FindField(c->FieldName());
        // A column absent from the certificate dataset, or hidden there, is left out of the file
        // entirely.
        if (!m || !m->Visible)
          continue;
        titulo = m->DisplayName();
      }
      campos << c;
      nomes << c->FieldName() + u';';
      titulos << titulo + u';';
    }
    // There are two header lines, field names and then display titles, and each item ends with
    // ';'. Two columns A and B give "A;B;" on each line.
    QString saida = nomes.join(QString()) + u'\n' + titulos.join(QString()) + u'\n';
    bool avisouNovoTipo = false;
    // Each row follows the same column order as the headers, also with a ';' after its last value.
    for (ds->First(); !ds->Eof(); ds->Next()) {
      for (Field *c : campos) {
        bool novoTipo = false;
        saida += TextoDoCampo(c, &novoTipo) + u';';
        // The unknown-type notice appears once per export, not once per cell.
        if (novoTipo && !avisouNovoTipo) {
          avisouNovoTipo = true;
          Dialogs::instance().ShowMessage(QStringLiteral("Novo Tipo"));
        }
      }
      saida += u'\n';
    }
    // UTF-8 with its byte-order mark, as every file a spreadsheet opens:
    // without it the accents come out garbled.
    const QByteArray bytes = QByteArrayLiteral("\xEF\xBB\xBF") + saida.toUtf8();
    // A short write or a failed commit throws; the QSaveFile then discards its temporary file when
    // it goes out of scope.
    if (f.write(bytes) != bytes.size() || !f.commit())
      throw ERotinaErro(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(arquivo, f.errorString()));
    ds->Close();
  } catch (...) {
    ds->Close();
    MostraMensagem(stMensagens, QString());
    Dialogs::instance().ShowMessage(QStringLiteral("Ocorreu uma falha ao tentar exportar os atestados emitidos"));
    throw;
  }
  MostraMensagem(stMensagens, QString());
  Dialogs::instance().ShowMessage(QStringLiteral("Dados de atestados emitidos exportados com sucesso para:\n\n") +
                                  arquivo + QStringLiteral("\n\n") +
                                  QStringLiteral("Este arquivo também pode ser aberto pelo Excel"));
  // Reached only after the file was committed.
  return true;
}

bool TfPrincipal::SelecionaPeriodo(QDate &d1, QDate &d2) {
  // The shared date dialog of the menu forms. When it does not exist, the user gets the
  // not-available text and the call behaves like Cancel.
  QDialog *dialogo = FormulariosDoMenu::InstanciaDe(QStringLiteral("TfSelecionaData"));
  if (!dialogo) {
    Indisponivel(QStringLiteral("TfSelecionaData"));
    return false;
  }
  // A range of dates, whatever the last caller left.
  if (auto *intervalo = dialogo->findChild<QCheckBox *>(QStringLiteral("cbIntervalo")))
    intervalo->setChecked(true);
  // The dates are read only after OK.
  if (dialogo->exec() != QDialog::Accepted)
    return false;
  auto *p1 = dialogo->findChild<QDateTimeEdit *>(QStringLiteral("DateTimePicker1"));
  auto *p2 = dialogo->findChild<QDateTimeEdit *>(QStringLiteral("DateTimePicker2"));
  // Missing pickers also count as Cancel, and d1 and d2 are left untouched.
  if (!p1 || !p2)
    return false;
  d1 = p1->date();
  d2 = p2->date();
  return true;
}

void TfPrincipal::Exportar_Atestados() {
  QDate d1, d2;
  // The loop below keeps asking until a period fits or the user cancels.
  Dialogs::instance().ShowMessage(QStringLiteral("Clique OK e informe o período:\n(máximo de 31 dias)"));
  for (;;) {
    if (!SelecionaPeriodo(d1, d2))
      return;
    // Both ends count: a d2 30 days after d1 gives 31 and is accepted; 31 days after gives 32 and
    // is refused.
    const qint64 dias = d1.daysTo(d2) + 1;
    if (dias > 31) {
      Dialogs::instance().ShowMessage(QStringLiteral("Intervalo máximo: 31 dias!\nInformado: ") +
                                      QString::number(dias) + QStringLiteral(" dias"));
      // After the refusal the dialog is shown again.
      continue;
    }
    break;
  }
  // The result is not needed here: declining at the confirmation just ends the command.
  ExportaAtestadosDoPeriodo(d1, d2);
}

// --- authorised ECFs (G.1) ------------------------------------------------------------------

QString TfPrincipal::ValidaIdentificadorG1(const QString &texto) {
  // The length is taken from the text as typed. 13 characters mean an IE and 14 a CNPJ; any other
  // length is refused with its count, e.g. "(12)".
  const int tamanho = int(texto.size());
  if (tamanho != 13 && tamanho != 14)
    return QStringLiteral("Tamanho inválido para IE ou CNPJ (") + QString::number(tamanho) + QStringLiteral(")!");
  const QString t = texto.trimmed();
  // The 13-character case uses the IE validator and texts; 14 falls through to the CNPJ ones.
  if (tamanho == 13)
    return ConfereIdentificador(t, ValidaIEQZ, QStringLiteral("Inscrição não informada!"),
                                QStringLiteral("Inscrição deve conter somente dígitos!"),
                                QStringLiteral("Inscrição inválida!"));
  return ConfereIdentificador(t, ValidaCNPJ, QStringLiteral("CNPJ não informado!"),
                              QStringLiteral("CNPJ deve conter somente dígitos!"), QStringLiteral("CNPJ inválido!"));
}

// Filler text for the five columns that ConsultaEcfAutorizados later overwrites with the latest
// certificate. ECFs without a certificate keep this filler, and "Atestado_Anterior" keeps
// 'Inexistente'.
QString TfPrincipal::SqlEcfAutorizados(const QString &identificador) {
  const QString pontos = QuotedStr(QStringLiteral("............"));
  // The identifier's length picks the column: 13 searches by IE and any other length by CNPJ,
  // matching ValidaIdentificadorG1.
  const QString coluna = identificador.size() == 13 ? QStringLiteral("E.CD_IE") : QStringLiteral("E.CD_CNPJ");
  // Keeps only ECFs with a serial that have not ceased, of a brand still accredited to the logged
  // user's TCR. The OR lets through ECFs whose brand's manufacturer IE is the logged
  // interventora's, and acts of a type other than ECF-MFB. It also lets through any act for the
  // QAL profile, since that last test compares two literal numbers.
  return QStringLiteral(
             "SELECT DISTINCT CASE WHEN E.DT_CESSACAO IS NULL AND E.DT_CANCELAMENTO IS NOT NULL THEN 'Exclusivo_Cessacao' "
             "ELSE 'Normal' END \"Status_ECF\", E.CD_IE \"IE_usuario\", E.CD_CNPJ \"CNPJ_usuario\", "
             "E.DS_RECADASTRAMENTO \"Status_Recadastramento\", E.DT_AUTORIZACAO \"Data_Autorizacao\", "
             "E.NR_SERIE_EQUIPAMENTO \"Nr_Serie\", A1.CD_ATO_HOMOLOGATORIO \"Ato_Registro_ECF\", "
             "A1.DS_MARCA_ECF \"Marca_ECF\", A1.DS_MODELO_ECF \"Modelo_ECF\", "
             "A1.DS_VERSAO_SOFTWARE_BASICO \"Versao_SB_ECF\", A1.DS_MFD \"MFD\", A1.DS_PROTECAO_SB \"Protecao_SB\", "
             "A1.DS_PROTECAO_MFD \"Protecao_MFD\", E.TP_ACESSORIO \"Tipo_Acessorio\", "
             "TO_CHAR(E.NM_FABRICAO_UAP) \"Nr_Fabricacao_UAP\", E.CD_MD5 \"MD5\", E.DT_CESSACAO \"Data_Cessacao\", "
             "E.DT_CANCELAMENTO \"Data_Cancelamento\", 'Inexistente' \"Atestado_Anterior\", ") +
         pontos + QStringLiteral(" \"Qtde_CRO_Apos\", ") + pontos + QStringLiteral(" \"TCR_Interventora_Anterior\", ") +
         pontos + QStringLiteral(" \"Lacre_Ant_Aplicado_1\", ") + pontos +
         QStringLiteral(" \"Lacre_Ant_Aplicado_2\", ") + pontos +
         QStringLiteral(" \"Lacre_Ant_Aplicado_3\" "
                        "FROM VazORO.TBECF E, VazORO.TBATO_HOMOLOGATORIO A1, VazORO.TBMARCA_ECF M, "
                        "VazORO.TBMARCA_ECF_CREDENCIADA C WHERE ") +
         coluna + QStringLiteral(" = ") + QuotedStr(identificador) +
         QStringLiteral(" AND E.NR_SERIE_EQUIPAMENTO IS NOT NULL"
                        " AND E.CD_ATO_HOMOLOGATORIO = A1.CD_ATO_HOMOLOGATORIO"
                        " AND A1.DS_MARCA_ECF = M.DS_MARCA_ECF"
                        " AND C.ID_MARCA_ECF = M.ID_MARCA_ECF"
                        " AND (M.CD_IE_FAB = ") +
         QuotedStr(UsuarioLogado.InscricaoInterventora.str()) +
         QStringLiteral(" OR A1.TP_ATO_HOMOLOGATORIO <> 'ECF-MFB' OR ") +
         SqlNumero(qint64(UsuarioLogado.CodigoPerfil)) + QStringLiteral(" = ") + SqlNumero(qint64(perfilQAL)) +
         QStringLiteral(")"
                        " AND (E.DT_CESSACAO IS NULL AND C.DT_FIM IS NULL)"
                        " AND C.CD_TCR_INTERVENTORA = ") +
         QuotedStr(UsuarioLogado.TCRInterventora.str()) + QStringLiteral(" ORDER BY E.NR_SERIE_EQUIPAMENTO");
}

// Leaves the result in cdsTempo1 for the caller, which closes it.
bool TfPrincipal::ConsultaEcfAutorizados(const QString &identificador) {
  ClientDataSet *ds = dm->cdsTempo1;
  // The rows are edited below to fill the previous-certificate columns, so the dataset must accept
  // changes.
  ds->ReadOnly = false;
  LimpaClientDataSet(ds);
  MostraMensagem(stMensagens, QStringLiteral("Aguarde..."));
  ds->CommandText = SqlEcfAutorizados(identificador);
  ds->Open();
  // No ECF means the logged interventora may not act for this taxpayer; the status line is cleared
  // before the message.
  if (ds->IsEmpty()) {
    MostraMensagem(stMensagens, QString());
    Dialogs::instance().ShowMessage(
        QStringLiteral("Interventora não credenciada para os equipamentos\nem uso deste contribuinte!"));
    return false;
  }
  DefineTitulosDasColunas(ds);
  // The two date columns stay in the data but are hidden from the grid.
  ds->FieldByName(QStringLiteral("Data_Cessacao"))->Visible = false;
  ds->FieldByName(QStringLiteral("Data_Cancelamento"))->Visible = false;

  // The latest certificate of each ECF fills the "previous" columns, here only.
  QStringList series;
  // Gathers the quoted serial of every row of the result.
  for (ds->First(); !ds->Eof(); ds->Next())
    series << QuotedStr(ds->FieldByName(QStringLiteral("Nr_Serie"))->AsString());
  // Adds a literal '-' to the list, so the IN clause is never empty.
  series << QStringLiteral("'-'");
  ClientDataSet *ultimos = dm->cdsTempo2;
  LimpaClientDataSet(ultimos);
  // The subquery keeps, for each serial, only the row with the highest certificate id, giving one
  // latest certificate per ECF.
  ultimos->CommandText =
      QStringLiteral("SELECT DISTINCT A.ID_ATESTADO, A.CD_ECF_NUMFAB, A.QT_CRO_APOS, A.CD_EMITENTE_TCR, "
                     "A.NR_LAC_EXT_APLIC_APOS1, A.NR_LAC_EXT_APLIC_APOS2, A.NR_LAC_EXT_APLIC_APOS3 "
                     "FROM VAZORO.TBVOK_INTERVENCOES A WHERE ") +
      EmListas(QStringLiteral("A.CD_ECF_NUMFAB"), series) +
      QStringLiteral(" AND A.ID_ATESTADO = (SELECT MAX(X.ID_ATESTADO) FROM VAZORO.TBVOK_INTERVENCOES X "
                     "WHERE X.CD_ECF_NUMFAB = A.CD_ECF_NUMFAB) AND A.CD_ECF_NUMFAB IS NOT NULL");
  ultimos->Open();
  // Pairs of a result column and the certificate column copied into it.
  const struct {
    const char *destino, *origem;
  } copias[] = {{"Atestado_Anterior", "ID_ATESTADO"},
                {"Qtde_CRO_Apos", "QT_CRO_APOS"},
                {"TCR_Interventora_Anterior", "CD_EMITENTE_TCR"},
                {"Lacre_Ant_Aplicado_1", "NR_LAC_EXT_APLIC_APOS1"},
                {"Lacre_Ant_Aplicado_2", "NR_LAC_EXT_APLIC_APOS2"},
                {"Lacre_Ant_Aplicado_3", "NR_LAC_EXT_APLIC_APOS3"}};
  for (ultimos->First(); !ultimos->Eof(); ultimos->Next()) {
    const QString serie = ultimos->FieldByName(QStringLiteral("CD_ECF_NUMFAB"))->AsString();
    // Serials are matched ignoring case; a certificate whose serial is not in the result is
    // skipped.
    if (!ds->Locate(QStringLiteral("Nr_Serie"), {serie}, int(LocateOption::CaseInsensitive)))
      continue;
    ds->Edit();
    for (const auto &c : copias) {
      Field *destino = ds->FieldByName(QString::fromLatin1(c.destino));
      const QString valor = ultimos->FieldByName(QString::fromLatin1(c.origem))->AsString();
      // Values are copied as text, so the certificate's numbers arrive as their string form.
      destino->setValue(valor);
    }
    ds->Post();
  }
  ultimos->Close();
  // Returns the cursor to the first ECF so the viewer opens at the top.
  ds->First();
  MostraMensagem(stMensagens, QString());
  return true;
}

void TfPrincipal::AutorizacaoDeUsoECF(int /*Modo*/) {
  // Declared before fim, so fim's cleanup runs before the viewer is freed.
  Visualizador visualizador(this);
  TfConsultas *viewer = visualizador.v;
  AjustaFormularioResolucao(viewer);
  const FimDaFerramenta fim{stMensagens, true};
  QString texto;
  // Asks again after each view, so several taxpayers can be checked in one session. Cancel, or a
  // taxpayer with no ECF, ends the tool.
  for (;;) {
    if (!Dialogs::instance().InputQuery(QStringLiteral("Pesquisa de equipamentos ECF"),
                                        QStringLiteral("Informe IE ou CNPJ da empresa usuária:"), texto))
      return;
    const QString erro = ValidaIdentificadorG1(texto);
    // An invalid entry shows its specific reason and asks again.
    if (!erro.isEmpty()) {
      Dialogs::instance().ShowMessage(erro);
      continue;
    }
    // The query gets the trimmed text. When nothing is found, ConsultaEcfAutorizados has already
    // told the user and the tool ends.
    if (!ConsultaEcfAutorizados(texto.trimmed()))
      return;
    viewer->setDataSet(dm->cdsTempo1);
    viewer->exec();
  }
}

// --- pending initialisations (C) -------------------------------------------------------------

QString TfPrincipal::SqlInicializacoesPendentes(const QDate &hoje) {
  // The QAL profile sees every pending initialisation. Any other profile sees only those of its
  // own interventora's IE, compared with the stored value trimmed.
  const QString filtro = UsuarioLogado.CodigoPerfil == perfilQAL
                             ? QStringLiteral(" WHERE F.FL_AUTORIZADO = 'N' ")
                             : QStringLiteral(" WHERE F.FL_AUTORIZADO = 'N'    AND TRIM(F.CD_IE_INT) = ") +
                                   QuotedStr(UsuarioLogado.InscricaoInterventora.str());
  // "Today" is passed in rather than read on the server, so the caller decides which clock counts;
  // InicializacoesPendentes passes the server's.
  const QString d = QuotedStr(hoje.toString(QStringLiteral("dd/MM/yyyy")));
  // Tempo-Dias is today minus the truncated transmission day, so a record sent three days before
  // hoje shows 3. Ordering by it descending puts the oldest pending record first, and because the
  // filter keeps only 'N', the status column reads 'Pendente' on every row.
  return QStringLiteral(
             "SELECT  CASE    WHEN F.FL_AUTORIZADO = 'S' THEN 'Autorizado'    WHEN F.FL_AUTORIZADO = 'N' "
             "THEN 'Pendente'    WHEN F.FL_AUTORIZADO = 'C' THEN 'Cancelado'  END \"Status_ECF\",  TO_DATE(") +
         d + QStringLiteral(",'dd/mm/yyyy')-trunc(F.DT_TRANSMISSAO) \"Tempo-Dias\", ") +
         QStringLiteral(" F.* FROM VAZORO.TBVOK_ECF_FAB F ") + filtro + QStringLiteral(" ORDER BY TO_DATE(") + d +
         QStringLiteral(",'dd/mm/yyyy')-trunc(F.DT_TRANSMISSAO) DESC");
}

void TfPrincipal::InicializacoesPendentes(QWidget *Handle) {
  // The confirmation box belongs to the given window, so callers other than the main window can
  // own it; no default button is set.
  if (Dialogs::instance().MessageBox(
          QStringLiteral("Pesquisa de registros de ECF com inicializações pendentes.\n\nDeseja "
                         "continuar?"),
          QStringLiteral("ECF pendentes"), mbYes | mbNo, MsgIcon::Question, 0, Handle) != mrYes)
    return;
  Visualizador visualizador(this);
  TfConsultas *viewer = visualizador.v;
  AjustaFormularioResolucao(viewer);
  // Here fim returns the connection and clears the status line, but does not close cdsTempo1.
  const FimDaFerramenta fim{stMensagens, false};
  MostraMensagem(stMensagens, QStringLiteral("Aguarde consulta de ECF com inicialização pendente"));
  // Refreshes the shared server time so the day count uses the server's date, not the
  // workstation's.
  DataHoraServidor = dm->RetornaDataServidor();
  ClientDataSet *ds = dm->cdsTempo1;
  LimpaClientDataSet(ds);
  ds->CommandText = SqlInicializacoesPendentes(DataHoraServidor.date());
  ds->Open();
  // Hidden before the titles are set; the column is looked up because it may be absent.
  if (Field *f = ds->FindField(QStringLiteral("FL_AUTORIZADO")))
    f->Visible = false;
  DefineTitulosDasColunas(ds);
  viewer->setDataSet(ds);
  viewer->exec();
}

// --- access administration (A.1) ----------------------------------------------------------------

void TfPrincipal::AdministracaoDeAcesso() {
  // The wait text goes up before the viewer is built and is cleared below, before the modal view.
  MostraMensagem(stMensagens, QStringLiteral("Aguarde..."));
  Visualizador visualizador(this);
  TfConsultas *viewer = visualizador.v;
  AjustaFormularioResolucao(viewer);
  const FimDaFerramenta fim{stMensagens, false};
  ClientDataSet *empresas = dm->cdsInterventoras;
  // A company chosen in the interventora dataset takes precedence. Without an open, non-empty one,
  // the logged user's TCR is used.
  const QString tcr = empresas->Active() && !empresas->IsEmpty()
                          ? empresas->FieldByName(QStringLiteral("CD_TCR"))->AsString()
                          : UsuarioLogado.TCRInterventora.str();
  ClientDataSet *ds = dm->cdsTecnicos;
  LimpaClientDataSet(ds);
  // Lists only current technicians (no end date) of companies in situation 1, with the
  // initial-access flag translated: X to Indefinida, S to Gerada, N to Iniciada.
  ds->CommandText =
      QStringLiteral(
          "SELECT   DECODE (  T.FL_ACESSO_INICIAL,'X', 'Indefinida','S', 'Gerada','N', 'Iniciada'   ) "
          "FL_ACESSO_INICIAL, T.CD_CPF, T.DS_NOME, T.CD_DOC_IDENTIDADE, T.CD_TCR_INTERVENTORA, T.DT_INICIO, "
          "T.DT_FIM, T.SN_ACESSO, T.DT_ACESSO_VALIDADE,  T.FL_BLOQUEIO_USR  from "
          "VAZORO.TBTECNICO_INTERVENTOR T, VAZORO.TBEMPRESA_INTERVENTORA I  WHERE T.CD_TCR_INTERVENTORA=I.CD_TCR "
          "   AND I.ID_SITUACAO=1   AND T.DT_FIM is NULL   AND T.CD_TCR_INTERVENTORA=") +
      QuotedStr(tcr);
  ds->Open();
  DefineTitulosDasColunas(ds);
  MostraMensagem(stMensagens, QString());
  viewer->setDataSet(ds);
  viewer->exec();
}

// --- users of a developer's programs (F.2) and of one program ----------------------------------

void TfPrincipal::ConsultaDeUsuariosDoPAF() {
  // No default button is given.
  if (Dialogs::instance().MessageBox(QStringLiteral("Confirma consulta de usuários desta empresa desenvolvedora?"),
                                     QStringLiteral("Consulta de usuários"), mbYes | mbNo, MsgIcon::Question, 0,
                                     this) != mrYes)
    return;
  Visualizador visualizador(this);
  TfConsultas *viewer = visualizador.v;
  ClientDataSet *ds = dm->cdsTempo1;
  // Declared after the viewer, so cdsTempo1 is closed and the status line cleared before the
  // viewer goes, on every path including the empty result.
  const FimDaFerramenta fim{stMensagens, true};
  MostraMensagem(stMensagens, QStringLiteral("Gerando consulta. Aguarde..."));
  // Only std::exception is caught here; anything else passes to the caller after fim's cleanup.
  try {
    LimpaClientDataSet(ds);
    // Every ECF that uses any program of the logged developer, one row per distinct combination,
    // ordered by the user's IE.
    ds->CommandText =
        ColunasDosUsuariosDoPAF() +
        QStringLiteral(
            "D.CD_TCR               AS \"TCR_DESENVOLVEDORA\",  "
            "D.NM_EMPRESA           AS \"DESENVOLVEDORA\"  FROM VAZORO.TBEMPRESA_DESENVOLVEDORA D  INNER JOIN "
            "VAZORO.TBPAF_ECF P      ON (P.CD_TCR_EMP_DES=D.CD_TCR)  INNER JOIN VAZORO.TBECF E          ON "
            "(E.CD_MD5=P.CD_MD5)  WHERE D.CD_TCR=") +
        QuotedStr(UsuarioLogado.TCRDesenvolvedoraPAF.str()) + QStringLiteral(" ORDER BY E.CD_IE ");
    ds->Open();
    if (ds->IsEmpty()) {
      MostraMensagem(stMensagens, QString());
      Dialogs::instance().ShowMessage(QStringLiteral("Dados não encontrados!"));
      return;
    }
    MostraMensagem(stMensagens, QString());
    viewer->setDataSet(ds);
    viewer->exec();
  } catch (const std::exception &) {
    MostraMensagem(stMensagens, QString());
    Dialogs::instance().ShowMessage(ErroDaConsulta());
  }
}

// Shows the first customer record linked to the program with the given MD5 in a message box rather
// than in the viewer.
void TfPrincipal::ExibirDadosDoUsuario(const QString &md5) {
  ClientDataSet *ds = dm->cdsTempo1;
  MostraMensagem(stMensagens, QStringLiteral("Aguarde..."));
  try {
    LimpaClientDataSet(ds);
    // The user's IE is rebuilt by joining its three stored parts before it is compared with the
    // ECF's IE.
    ds->CommandText =
        ColunasDosUsuariosDoPAF() +
        QStringLiteral(
            "U.NM_CONTRIBUINTE      AS "
            "\"CLIENTE_DESENVOLVEDORA\",  U.DS_ENDERECO          AS \"CLIENTE_ENDERECO\",  U.NM_BAIRRO            "
            "AS \"CLIENTE_BAIRRO\",  U.NM_MUNICIPIO         AS \"CLIENTE_MUNICIPIO\",  U.CD_CEP               AS "
            "\"CLIENTE_CEP\",  U.SG_UF                AS \"CLIENTE_UF\"  FROM  VAZORO.VWUSUARIOS_ECF U, "
            "VAZORO.TBECF E  WHERE E.CD_MD5=") +
        QuotedStr(md5) + QStringLiteral("   AND E.CD_IE=U.IE_NUCLEO||U.IE_FILIAL||U.IE_DV");
    ds->Open();
    MostraMensagem(stMensagens, QString());
    // The status line is cleared before either message. On success the dataset stays open with the
    // result; only the error path closes it.
    if (ds->IsEmpty()) {
      Dialogs::instance().ShowMessage(QStringLiteral("PAF não vinculado a nenhum ECF!"));
      return;
    }
    ds->First();
    // Reads a column of the current row as text.
    const auto v = [ds](const char *c) { return ds->FieldByName(QString::fromLatin1(c))->AsString(); };
    Dialogs::instance().ShowMessage(
        QStringLiteral("Empresa: ") + v("CLIENTE_DESENVOLVEDORA") + QStringLiteral("\n") + QStringLiteral("Endreço: ") +
        v("CLIENTE_ENDERECO") + QStringLiteral("\n") + QStringLiteral("Bairro: ") + v("CLIENTE_BAIRRO") +
        QStringLiteral("\n") + QStringLiteral("Município: ") + v("CLIENTE_MUNICIPIO") + QStringLiteral("\n") +
        QStringLiteral("CEP: ") + v("CLIENTE_CEP") + QStringLiteral("\n") + QStringLiteral("UF: ") + v("CLIENTE_UF"));
  } catch (const std::exception &) {
    MostraMensagem(stMensagens, QString());
    Dialogs::instance().ShowMessage(ErroDaConsulta());
    ds->Close();
  }
}

// --- record as text and the version history --------------------------------------------------

QTextEdit *TfPrincipal::TextoDoVisualizador() {
  // Returns the text area of the viewer form. It is null when the form does not exist (after the
  // not-available message) or has no such child.
  QDialog *v = FormulariosDoMenu::InstanciaDe(QStringLiteral("TfVisualizacao"));
  if (!v) {
    Indisponivel(QStringLiteral("TfVisualizacao"));
    return nullptr;
  }
  return v->findChild<QTextEdit *>(QStringLiteral("RichEdit1"));
}

void TfPrincipal::ExibeVisualizador() {
  // Does nothing when the viewer form does not exist.
  if (QDialog *v = FormulariosDoMenu::InstanciaDe(QStringLiteral("TfVisualizacao")))
    ExibeModal(v);
}

void TfPrincipal::ExibirEmOutroFormato(QTableView *Grade) {
  QTextEdit *texto = TextoDoVisualizador();
  if (!texto)
    return;
  texto->clear();
  // The grid's current record as text. Windows line breaks become single ones so the text area
  // does not show doubled spacing.
  QString registro = RegistroComoTexto(DataSetDaGrade(Grade));
  registro.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  // Drops one trailing line break so the view has no empty last line.
  if (registro.endsWith(u'\n'))
    registro.chop(1);
  texto->setPlainText(registro);
  ExibeVisualizador();
}

void TfPrincipal::ExibeVersoes() {
  QTextEdit *texto = TextoDoVisualizador();
  if (!texto)
    return;
  texto->clear();
  // Writes directly into the document with its own character formats.
  QTextCursor c(texto->document());
  QTextCharFormat titulo;
  titulo.setForeground(QColor(255, 0, 0));
  titulo.setFontWeight(QFont::Bold);
  QTextCharFormat item;
  item.setForeground(QColor(0, 0, 255));
  // Each line ends with a new block in the default format, so the next line never inherits red or
  // blue.
  const auto linha = [&c](const QString &t, const QTextCharFormat &f) {
    c.insertText(t, f);
    c.insertBlock(QTextBlockFormat(), QTextCharFormat());
  };
  // Starts with a blank line. Then each version gets a red bold title, its numbered groups in
  // capitals, their items in blue, and two blank lines.
  linha(QString(), QTextCharFormat());
  for (const NotaDeVersao &n : NotasDeVersao()) {
    linha(QStringLiteral("Versão: ") + n.versao + QStringLiteral(" - ") + n.data, titulo);
    for (const auto &g : n.grupos) {
      linha(QString::number(g.numero) + QStringLiteral(" - ") + g.nome.toUpper(), item);
      for (const QString &i : g.itens)
        linha(i, item);
    }
    linha(QString(), QTextCharFormat());
    linha(QString(), QTextCharFormat());
  }
  // Leaves the view at the first line rather than at the end where writing stopped.
  texto->moveCursor(QTextCursor::Start);
  ExibeVisualizador();
}

// --- manuals and links -------------------------------------------------------------------------

void TfPrincipal::AbreDocumentoWeb(const QString &url, const QString &semInternet, const QString &aguarde,
                                   const QString &erro) {
  // Without a connection the user is told at once and nothing is opened.
  if (!Internet::Conectado()) {
    MostraMensagem(stMensagens, QString());
    Dialogs::instance().ShowMessage(semInternet);
    return;
  }
  MostraMensagem(stMensagens, aguarde);
  // The status line shows the wait text only while the shell opens the address.
  const bool aberto = Shell::instance().open(url);
  MostraMensagem(stMensagens, QString());
  // The error texts end with "contate ", so the support mailbox completes the sentence.
  if (!aberto)
    Dialogs::instance().ShowMessage(erro + DeploymentSettings::instance().supportMailbox());
}

void TfPrincipal::AbreAjudaExterna() {
  // The manual is on the public web base address.
  AbreDocumentoWeb(
      DeploymentSettings::instance().webBaseUrl().toString() +
          QStringLiteral("/empresas/sistemas/ecf/manuais/manual_VOKe.pdf"),
      QStringLiteral("Você não está conectado à Internet."), QStringLiteral("Aguarde download do arquivo de ajuda!"),
      QStringLiteral("Ocorreu um erro ao tentar abrir o arquivo de ajuda!\n\nTente novamente.\nSe persistir o "
                     "problema, contate "));
}

void TfPrincipal::AbreAjudaInterna() {
  // The internal manual is on the intranet host, always over plain http.
  AbreDocumentoWeb(
      QStringLiteral("http://") + DeploymentSettings::instance().intranetHost() +
          QStringLiteral("/openintranet/opencms/atendimento/_download/_download_ECF/"
                         "Manual_do_Sistema_VOKe_Modulo_Interno.pdf"),
      QStringLiteral("Você não está conectado à Internet."), QStringLiteral("Aguarde download do arquivo de ajuda!"),
      QStringLiteral("Ocorreu um erro ao tentar abrir o arquivo de ajuda!\n\nTente novamente.\nSe persistir o "
                     "problema, contate "));
}

void TfPrincipal::AbreLinks() {
  // Same flow as the manuals, with its own texts.
  AbreDocumentoWeb(
      DeploymentSettings::instance().webBaseUrl().toString() +
          QStringLiteral("/empresas/sistemas/ecf/informacoes/Instrucoes_e_Informacoes_Uteis.pdf"),
      QStringLiteral("No momento você não está conectado à internet."),
      QStringLiteral("Aguarde download do arquivo de links!"),
      QStringLiteral("Ocorreu um erro ao tentar abrir o arquivo de links!\n\nTente novamente.\nSe persistir o "
                     "problema, contate "));
}
