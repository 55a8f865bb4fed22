// The queries over the data a manufacturer has sent (TBVOK_ECF_FAB), from the
// validator's drop-down "Consulta de dados enviados".
#include "core/SqlQuote.h"
#include "core/uConsultas.h"
#include "core/uControles.h"
#include "core/uDataModulo.h"
#include "core/uFormularioSerieECF.h"
#include "core/uFunString.h"
#include "core/uGridTools.h"
#include "core/uLoginState.h"
#include "core/uSelecionaData.h"
#include "core/uSelecionaDatasDeEnvioFabricante.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/remote/ServerConnection.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StatusLine.h"
#include "services/uValidador.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

// The database's own date mask, where mm is the month; the Qt patterns below spell the month MM,
// so the two must keep the same order of day, month and year, as "dd/MM/yyyy" and this mask do.
const QString kMascaraData = QStringLiteral("dd/mm/yyyy");
const QString kNaoEncontradosPeriodo = QStringLiteral("Dados não encontrados para o período selecionado");

} // namespace

// Every query shows a Status_ECF column first, with the flag S, N or C spelled out, and then every
// column of the row; restante brings the WHERE and ORDER BY.
QString TfValidador::SqlDadosEnviados(const QString &restante) {
  return QStringLiteral("SELECT DECODE(A.FL_AUTORIZADO, 'S','Autorizado','N','Disponivel','C','Cancelado') AS "
                        "\"Status_ECF\", A.* FROM VAZORO.TBVOK_ECF_FAB A ") +
         restante;
}

// The dates are compared on TRUNC of the transmission time, so both end days count whole. prefixo
// keeps only serials whose first two characters match the logged-in manufacturer's.
QString TfValidador::SqlPorIntervalo(const QDate &de, const QDate &ate, const QString &prefixo) {
  return SqlDadosEnviados(
      QStringLiteral("WHERE TRUNC(A.DT_TRANSMISSAO) BETWEEN  TO_DATE(") +
      QuotedStr(de.toString(QStringLiteral("dd/MM/yyyy"))) + QStringLiteral(", ") + QuotedStr(kMascaraData) +
      QStringLiteral(")   AND  TO_DATE(") + QuotedStr(ate.toString(QStringLiteral("dd/MM/yyyy"))) +
      QStringLiteral(", ") + QuotedStr(kMascaraData) + QStringLiteral(")   AND substr(A.NR_SERIE_EQUIPAMENTO,1,2)=") +
      QuotedStr(prefixo) + QStringLiteral(" ORDER BY A.NR_SERIE_EQUIPAMENTO,A.CD_CNPJ_USU "));
}

QString TfValidador::SqlPorNumero(const QString &numero) {
  // Any manufacturer's serial may be asked for, as the query has always allowed.
  return SqlDadosEnviados(QStringLiteral("WHERE trim(A.NR_SERIE_EQUIPAMENTO)=") + QuotedStr(numero));
}

// Only the first 19 characters of the chosen entry are read. That is exactly a day and time in the
// dd/mm/yyyy hh24:mi:ss mask; any text after them in the list entry is left out.
QString TfValidador::SqlPorDataDeEnvio(const QString &entrada) {
  return SqlDadosEnviados(QStringLiteral("WHERE A.DT_TRANSMISSAO = TO_DATE(") + QuotedStr(entrada.left(19)) +
                          QLatin1Char(',') + QuotedStr(QStringLiteral("dd/mm/yyyy hh24:mi:ss")) +
                          QStringLiteral(") ORDER BY A.NR_SERIE_EQUIPAMENTO,CD_CNPJ_USU"));
}

void TfValidador::MostraDadosEnviados(const QString &sql, bool titulos, const QString &vazio) {
  // cdsTempo1 is shared with other queries, so it is emptied and given this statement before it
  // opens.
  ClientDataSet *t = dm->cdsTempo1;
  LimpaClientDataSet(t);
  t->CommandText = sql;
  {
    // The wait cursor and the connection last only while the query runs. Both are gone before any
    // message or viewer shows.
    WaitCursor ampulheta;
    ScopedConnection conexao(dm->spc());
    t->Open();
  }
  if (t->IsEmpty()) {
    t->Close();
    Dialogs::instance().ShowMessage(vazio);
    return;
  }
  // Hidden because Status_ECF already shows this flag in words.
  if (Field *f = t->FindField(QStringLiteral("FL_AUTORIZADO")))
    f->Visible = false;
  if (titulos)
    DefineTitulosDasColunas(t);
  MostraConsulta(t, this, [](TfConsultas &c) { c.EscondeSenhaInicial(); });
  // Closed once the viewer returns, so the shared dataset keeps no rows afterwards.
  t->Close();
}

void TfValidador::PesquisaPorIntervaloClick() {
  if (!fSelecionaData || !dm)
    return;
  QDate de, ate;
  // Asked again until cancelled or at most 31 days apart.
  for (;;) {
    fSelecionaData->cbIntervalo->setChecked(true);
    if (fSelecionaData->exec() != QDialog::Accepted)
      return;
    de = fSelecionaData->DateTimePicker1->date();
    ate = fSelecionaData->DateTimePicker2->date();
    // From the 1st of a 31-day month to the 1st of the next is 31 days and passes. One day later
    // makes 32, and the dialog opens again.
    if (de.daysTo(ate) <= 31)
      break;
    Dialogs::instance().ShowMessage(QStringLiteral("Intervalo deverá no máximo de 31 dias!"));
  }
  MostraDadosEnviados(SqlPorIntervalo(de, ate, UsuarioLogado.PrefixoFabricante.str()), true, kNaoEncontradosPeriodo);
}

void TfValidador::PesquisaPorNumeroClick() {
  if (!fFormularioSerieECF || !dm)
    return;
  // A free query: no certificate to check the number against. Put back after,
  // or the certificate form's re-typing check would be skipped later.
  const bool antes = SerieECFSemConferencia;
  SerieECFSemConferencia = true;
  const int r = fFormularioSerieECF->exec();
  SerieECFSemConferencia = antes;
  if (r != QDialog::Accepted)
    return;
  // Trimmed and upper-cased once, so the query and the not-found message use the same text; the
  // query trims the stored serial as well.
  const QString numero = fFormularioSerieECF->labNrSerieEquipamento->text().trimmed().toUpper();
  MostraDadosEnviados(SqlPorNumero(numero), false, QStringLiteral("Dados não encontrados para o ECF ") + numero);
}

void TfValidador::PesquisaPorDataDeEnvioClick() {
  if (!fSelecionaDatasDeEnvioFabricante || !dm)
    return;
  if (fSelecionaDatasDeEnvioFabricante->exec() != QDialog::Accepted)
    return;
  // With no entry selected in the list, nothing is queried.
  QListWidgetItem *item = fSelecionaDatasDeEnvioFabricante->ListBox1->currentItem();
  if (!item)
    return;
  MostraDadosEnviados(SqlPorDataDeEnvio(item->text()), true, kNaoEncontradosPeriodo);
}
