#pragma once
// The authority's personnel database, read to find staff dismissed for good.
// Where it is and the account that reads it are deployment settings
// ([branov] in deployment.ini); an empty host means a local file opened by
// Firebird's embedded engine.
#include <QString>
#include <QStringList>

class ClientDataSet;

struct ConfiguracaoBranov {
  QString host;
  QString banco;
  QString usuario;
  QString senha;
  QStringList carreiras; // acronyms of the careers 1, 11, 106 and 26, in that order
  static ConfiguracaoBranov DaImplantacao();
};

// The personnel query: dismissals of kinds 2, 3, 4 and 13 with the staff
// member's latest service record, unit and career.
QString SqlServidoresDesligados(const QStringList &carreiras);

// One connection for one check: opened by the constructor (throwing a
// std::runtime_error in Portuguese when the database cannot be reached),
// closed and released by the destructor.
class ConexaoBranov {
 public:
  explicit ConexaoBranov(const ConfiguracaoBranov &cfg);
  ~ConexaoBranov();
  ConexaoBranov(const ConexaoBranov &) = delete;
  ConexaoBranov &operator=(const ConexaoBranov &) = delete;
  // Fills `ds` with the personnel query's rows.
  void LeDesligados(ClientDataSet *ds, const QStringList &carreiras);

 private:
  QString nome_;
};
