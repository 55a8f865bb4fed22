#pragma once
// The statements that create an ECF's use authorization (a TBECF row) and
// the first row of its PAF/UAP history. The transmission of an initial
// sealing writes them, and so does the recovery of a lost authorization.
#include <QDateTime>
#include <QString>
#include <QList>
#include <QVariant>
#include <utility>

struct LinhaDaAutorizacaoDeUso {
  QString ie, cnpj, ato, serie;
  QDateTime autorizacao; // DT_AUTORIZACAO and DT_HORA_PROCESSAMENTO
  QString login, tcr;
  QString tp, md5, uap, fab; // the accessory
  qint64 idAtestado = 0;     // NM_VOK
};

// The values part of the INSERT (what follows "INSERT INTO VAZORO.TBECF "):
// year and number -1, for the server to give.
QString ValoresDaAutorizacaoDeUso(const LinhaDaAutorizacaoDeUso &l);

// The INSERT of a PAF/UAP history row of the authorization (ano, processamento).
QString InsertDoHistoricoPafUap(const QVariant &ano, const QVariant &processamento, const QVariant &tcr,
                                const QString &tp, const QString &md5, const QVariant &uap, const QVariant &fab,
                                const QDateTime &troca);

// The SELECT of an ECF's authorization in force at a moment: of the rows of
// that serial and taxpayer (each pair a TBECF column and its value), the
// latest authorized not after it first. An ECF keeps the rows of its earlier
// authorizations, ceased or cancelled. serieAparada compares the trimmed
// column with the trimmed serial.
QString SqlDaAutorizacaoEmVigor(const QString &colunas, const QString &serie, bool serieAparada,
                                const QList<std::pair<QString, QString>> &contribuinte, const QDateTime &momento);
