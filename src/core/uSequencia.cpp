#include "core/uSequencia.h"

#include "core/SqlQuote.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "platform/remote/ServerConnection.h"
#include "platform/ui/ErrorHandler.h"

bool PeriodoDeSemeadura(const QDateTime &servidor, const QString &inicio, const QString &fim, int ambiente) {
  if (ambiente == 1 || ambiente == 2)
    return true;
  if (!servidor.isValid())
    return false;
  const QString mmdd = servidor.toString(QStringLiteral("MMdd"));
  return mmdd >= inicio && mmdd <= fim;
}

void SemeiaSequencias(int ano, bool ignoraFalhasDaInclusao) {
  ServerConnection *spc = dm->spc();
  ClientDataSet *ds = dm->cdsGenerico;
  struct Fecha {
    ServerConnection *c;
    ClientDataSet *ds;
    ~Fecha() {
      ds->Close();
      c->Close();
    }
  } fecha{spc, ds};
  const QString nrAno = SqlNumero(qint64(ano));
  LimpaClientDataSet(ds);
  ds->CommandText = QStringLiteral("SELECT * FROM VAZORO.TBSEQUENCIA WHERE NR_ANO=") + nrAno;
  ds->Open();
  if (!ds->IsEmpty())
    return;
  ScopedConnection conexao(spc);
  for (const char *tipo : {"'E'", "'P'"}) {
    try {
      ds->CommandText = QStringLiteral("INSERT INTO VAZORO.TBSEQUENCIA (TP_SEQUENCIA,NR_ANO,VL_SEQUENCIA) VALUES (") +
                        QString::fromLatin1(tipo) + u',' + nrAno + QStringLiteral(",0 )");
      ds->Execute();
    } catch (const ServerError &e) {
      if (!ignoraFalhasDaInclusao && !e.message().contains(QStringLiteral("ORA-00001")))
        throw;
      logDropped("linha da sequência do ano");
    } catch (const std::exception &) {
      if (!ignoraFalhasDaInclusao)
        throw;
      logDropped("linha da sequência do ano");
    }
  }
}
