#pragma once
// The shared data module: the client datasets every form uses to reach the
// application server, the open/close bracket around each request, the delete
// prompts, the translation of server errors and the small server routines
// (next key, server clock, taxpayer look-up, copy of common fields).
#include "platform/dataset/ClientDataSet.h"
#include "platform/remote/ServerConnection.h"

#include <QDateTime>
#include <QObject>
#include <QString>

class QWidget;

class Tdm : public QObject {
  Q_OBJECT
 public:
  // spc: the login window's connection; every dataset names it as remote server.
  explicit Tdm(ServerConnection *spc, QObject *parent = nullptr);
  ~Tdm() override;

  ServerConnection *spc() const { return spc_; }

  ClientDataSet *cdsEquipamentos;
  ClientDataSet *cdsInterventoras;
  ClientDataSet *cdsTecnicos;
  ClientDataSet *cdsUsuariosQAL;
  ClientDataSet *cdsAtoHomologatorio;
  ClientDataSet *cdsLacresExternos;
  ClientDataSet *cdsLacresSBMFD;
  ClientDataSet *cdsMarcas;
  ClientDataSet *cdsMarcasCredenciadas;
  ClientDataSet *cdsMonitor;
  ClientDataSet *cdsPendentes;
  ClientDataSet *cdsDadosBasicos;
  ClientDataSet *cdsFabricante;
  ClientDataSet *cdsECFCredenciados;
  ClientDataSet *cdsBlobMF;
  ClientDataSet *cdsFabricantes_Lacre;
  ClientDataSet *cdsDesenvolvedores_PAF;
  ClientDataSet *cdsSituacoes;
  ClientDataSet *cdsVersoes_ER;
  ClientDataSet *cdsIntervencoes;
  ClientDataSet *cdsDataServer;
  ClientDataSet *cdsTipos_ECF;
  ClientDataSet *cdsTipos_MFD;
  ClientDataSet *cdsProtecao_SB;
  ClientDataSet *cdsProtecao_MFD;
  ClientDataSet *cdsTempo1;
  ClientDataSet *cdsTempo2;
  ClientDataSet *cdsTempo3;
  ClientDataSet *cdsTempo4;
  ClientDataSet *cdsTempo5;
  ClientDataSet *cdsGenerico;

  // All 31, in declaration order (closing at the end of the program, tests).
  QList<ClientDataSet *> DataSets() const;

  // Window that owns the delete questions (the certificate form once it exists).
  QWidget *DonoDasPerguntas = nullptr;

  // Server error for the user: the text of the seven rules, empty when the
  // message matches none of them. TraduzErroDoServidor shows it when not empty.
  QString TextoDoErroDoServidor(ClientDataSet *ds, const QString &mensagem) const;
  // A server's message with the server's address replaced by "<->".
  QString SemEnderecoDoServidor(const QString &mensagem) const;
  void TraduzErroDoServidor(ClientDataSet *ds, const QString &mensagem) const;

  // Maximum of the column plus 1 on the first closed one of cdsTempo1..4,
  // which is left open. Raises when all four are open or the query fails.
  qint64 ProximoCodigo(const QString &tabela, const QString &coluna);
  // Next five-digit code plus check digit ("000018" on an empty table);
  // '999999' is reserved and never counts. Empty on any error.
  QString ProximoCodigoComDigito(const QString &tabela, const QString &coluna);
  // The server clock; an invalid date-time (the program's 0) after three
  // failed tries, each reported.
  QDateTime RetornaDataServidor();
  // Register data of the taxpayer whose IE is in the current record of ds.
  QString RetornaDadosCadastraisPorIE(ClientDataSet *ds);
  // Copies every field of destino that origem also has; destino is left in
  // edit state for the caller to post.
  static void CopiaCamposComuns(ClientDataSet *origem, ClientDataSet *destino);

 private:
  ClientDataSet *novo(const QString &name, const QString &provider, const QString &sql = QString());
  void DataModuleCreate();
  void perguntaAntesDeExcluir(ClientDataSet &ds);
  void perguntaDepoisDeExcluir(ClientDataSet &ds);
  ServerConnection *spc_;
  QList<ClientDataSet *> all_;
};

extern Tdm *dm;

// The titles the transmitted certificates' dataset gives its rate columns
// ("Perc.Aliquota 01", "Vr.Aliquota 01 - Antes", "Perc_Aliquota_ISSQN_1",
// "Vr_Aliquota_ISSQN_1 - Apos", ...); empty for any other column.
QString TituloDaAliquotaTransmitida(const QString &campo);
