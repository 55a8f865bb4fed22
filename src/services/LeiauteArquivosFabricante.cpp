#include "services/LeiauteArquivosFabricante.h"

#include "core/uFunString.h"

QString CampoDoLeiaute::Nome() const { return NomeDoCampo(QString::fromLatin1(tipo), coluna, tamanho); }

QString NomeDoCampo(const QString &tipo, int coluna, int tamanho) {
  return tipo + QStringLiteral("%1%2").arg(coluna, 3, 10, QLatin1Char('0')).arg(tamanho, 3, 10, QLatin1Char('0'));
}

const std::vector<CampoDoLeiaute> &CamposDoLeiaute() {
  static const std::vector<CampoDoLeiaute> campos = {
      {"S1", 3, 14, "CNPJ:"},
      {"S1", 17, 50, "Razão social:"},
      {"S1", 67, 50, "Endereço:"},
      {"S1", 117, 2, "UF:"},
      {"S1", 119, 2, "Mês:"},
      {"S1", 121, 4, "Ano:"},
      {"S1", 125, 50, "Responsável:"},
      {"S1", 175, 1, "Identificão da estrutura:"},
      {"S2", 3, 6, "CNIE:"},
      {"S2", 9, 20, "Nr.Fabricação:"},
      {"S2", 29, 14, "CNPJ usuário:"},
      {"S2", 43, 15, "Inscrição Estadual do usuário:"},
      {"S2", 58, 15, "Inscrição Municipal do usuário:"},
      {"S2", 73, 14, "CNPJ da interventora:"},
      {"S2", 87, 15, "Inscrição Estadual da interventora:"},
      {"S2", 102, 40, "Razão Social/Nome:"},
      {"S2", 142, 2, "UF usuário ECF:"},
      {"S9", 3, 14, "CNPJ:"},
      {"S9", 17, 3, "Indicador de movimento"},
      {"S9", 20, 6, "Total de registros:"},
      {"I1", 3, 1, "Tipo de informante"},
      {"I1", 4, 14, "CNPJ:"},
      {"I1", 18, 50, "Razão social:"},
      {"I1", 68, 50, "Endereço:"},
      {"I1", 118, 2, "UF:"},
      {"I1", 120, 2, "Mês:"},
      {"I1", 122, 4, "Ano:"},
      {"I1", 126, 50, "Responsável:"},
      {"I1", 176, 1, "Identificão da estrutura:"},
      {"I2", 3, 6, "CNIE:"},
      {"I2", 9, 20, "Nr.Fabricação:"},
      {"I2", 29, 14, "CNPJ usuário:"},
      {"I2", 43, 15, "Inscrição Estadual do usuário:"},
      {"I2", 58, 15, "Inscrição Municipal do usuário:"},
      {"I2", 73, 256, "Chave  Pública da Assinatura Digital de documentos emitidos:", true},
      {"I2", 329, 256, "Chave Pública da Assinatura Digital de Arquivos Eletrônicos:", true},
      {"I2", 585, 2, "UF usuário ECF:"},
      {"I9", 3, 14, "CNPJ:"},
      {"I9", 17, 3, "Indicador de movimento"},
      {"I9", 20, 6, "Total de registros:"},
  };
  return campos;
}

QList<CampoDoLeiaute> CamposDoTipo(const QString &tipo) {
  QList<CampoDoLeiaute> r;
  for (const CampoDoLeiaute &c : CamposDoLeiaute())
    if (tipo == QLatin1String(c.tipo))
      r << c;
  return r;
}

QString TipoDeArquivo::Conjunto() const {
  return Cabecalho() + QLatin1Char('-') + Detalhe() + QLatin1Char('-') + Trailer();
}

const TipoDeArquivo *TipoDoArquivo(int numero) {
  static const TipoDeArquivo tipos[] = {
      {kTipoS, "Senhas Geradas - Tipo S (Sem MFB)", "S1", "S2", "S9", "ECF_Senhas_geradas", 3, 175, 175, 143, 142,
       "(Obs: Avisos não inviabilizam a transmissão dos dados)"},
      {kTipoI, "Lacração Inicial - Tipo I (Com MFB) ", "I1", "I2", "I9", "ECF_Lacração_inicial", 4, 176, 176, 586, 585,
       "(Obs: Avisos não impossibilitam a geração da mídia)"},
  };
  for (const TipoDeArquivo &t : tipos)
    if (t.numero == numero)
      return &t;
  return nullptr;
}

// --- lines ----------------------------------------------------------------------------------

void LinhasDoArquivo::Limpa() {
  bytes_ = QByteArray();
  inicios_ = {};
  tamanhos_ = {};
}

void LinhasDoArquivo::Indexa(const QByteArray &bytes) {
  Limpa();
  bytes_ = bytes;
  ParaCadaLinha(bytes_, [this](qsizetype inicio, qsizetype tamanho) {
    inicios_.push_back(inicio);
    tamanhos_.push_back(int(tamanho));
    return true;
  });
}

QByteArrayView LinhasDoArquivo::Linha(int indice) const {
  if (indice < 0 || indice >= Quantidade())
    return {};
  return QByteArrayView(bytes_.constData() + inicios_[size_t(indice)], tamanhos_[size_t(indice)]);
}

QByteArrayView CampoDaLinha(QByteArrayView linha, int coluna, int tamanho) {
  const qsizetype inicio = coluna - 1;
  if (inicio < 0 || inicio >= linha.size() || tamanho <= 0)
    return {};
  return linha.sliced(inicio, std::min<qsizetype>(tamanho, linha.size() - inicio));
}

QString TextoDoCampo(QByteArrayView linha, int coluna, int tamanho) {
  const QByteArrayView c = CampoDaLinha(linha, coluna, tamanho);
  return DeWindows1252(c.data(), c.size());
}

QString TextoParaExibicao(QByteArrayView bytes) {
  QString r(bytes.size(), Qt::Uninitialized);
  QChar *d = r.data();
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const QChar c = CaractereWindows1252(uchar(bytes[i]));
    // Control bytes (and the code page's holes, read as controls) show as "?".
    d[i] = c.category() == QChar::Other_Control ? QLatin1Char('?') : c;
  }
  return r;
}
