#include "services/VarreduraDoValidador.h"

#include "core/uFunString.h"

#include <cstring>

namespace {

bool Branco(char c) { return c == ' '; }

// Trimming as the program does: blanks and control bytes at both ends.
QByteArrayView Aparado(QByteArrayView t) {
  qsizetype i = 0, f = t.size();
  while (i < f && uchar(t[i]) <= ' ')
    ++i;
  while (f > i && uchar(t[f - 1]) <= ' ')
    --f;
  return t.sliced(i, f - i);
}

// The first column of a field is blank (a field cut off by the line's end
// reads as empty, and empty is blank).
bool PrimeiraColunaEmBranco(QByteArrayView campo) { return campo.isEmpty() || Branco(campo[0]); }

QString Texto(QByteArrayView v) { return DeWindows1252(v.data(), v.size()); }

QStringView AparadoView(QStringView t) {
  qsizetype i = 0, f = t.size();
  while (i < f && t.at(i).unicode() <= ' ')
    ++i;
  while (f > i && t.at(f - 1).unicode() <= ' ')
    --f;
  return t.sliced(i, f - i);
}

bool EhLetraOuDigito(QChar c) {
  return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

} // namespace

Ocorrencia NovaOcorrencia(const QString &tipo, const QString &registro, const QString &mensagem,
                          const QString &conteudo, int tamanho, int posicao, int linha) {
  Ocorrencia o;
  o.tipoErro = tipo == QLatin1String("A") ? QStringLiteral("Aviso") : QStringLiteral("Erro");
  o.tipoRegistro = registro.left(2);
  o.linha = linha + 1;
  o.posInicial = posicao;
  o.tamanho = tamanho;
  o.conteudo = conteudo.left(kTamanhoConteudo);
  o.mensagem = mensagem.left(kTamanhoMensagem);
  return o;
}

// --- tests ----------------------------------------------------------------------------------

bool EmBranco(QByteArrayView texto) {
  for (char c : texto)
    if (!Branco(c))
      return false;
  return true;
}

bool SomenteZeros(QByteArrayView texto) {
  if (EmBranco(texto))
    return false;
  for (char c : Aparado(texto))
    if (c != '0')
      return false;
  return true;
}

bool ContemEspacosDuplos(QByteArrayView texto) { return Aparado(texto).indexOf("  ") >= 0; }

bool ContemDigito(QByteArrayView texto) {
  for (char c : texto)
    if (c >= '0' && c <= '9')
      return true;
  return false;
}

QString ValidaNumeroFabricacao(const QString &numeroDado, const QString &formatoDado) {
  // Views all the way: a number that fits costs no copy (the scan checks a
  // million of them).
  const QStringView numero = AparadoView(numeroDado), original = AparadoView(formatoDado);
  // A "_" fourth stands for the 2 of every number of that model.
  const bool sublinhado = original.size() >= 4 && original.at(3) == QLatin1Char('_');
  auto f = [&](qsizetype i) { return sublinhado && original.at(i) == QLatin1Char('_') ? QLatin1Char('2') : original.at(i); };
  auto formato = [&] { return sublinhado ? original.toString().replace(QLatin1Char('_'), QLatin1Char('2')) : original.toString(); };
  const bool comPrefixo = !original.isEmpty() && original.at(0) >= QLatin1Char('A') && original.at(0) <= QLatin1Char('Z');
  if (original == QLatin1String("INDEFINIDO"))
    return QString();
  if (numero.isEmpty())
    return QStringLiteral("Número de fabricação não informado");
  if (numero.size() != original.size())
    return QStringLiteral("Tamanho do número de fabricação <") + numero.toString() +
           QStringLiteral("> incompatível com o respectivo formato <") + formato() + QLatin1Char('>');
  if (comPrefixo) {
    // The format's first four characters against the number's (same lengths by now).
    bool igual = true;
    for (qsizetype i = 0; i < std::min<qsizetype>(4, original.size()); ++i)
      igual = igual && numero.at(i) == f(i);
    if (!igual)
      return QStringLiteral("As 4 posições iniciais do número <") + numero.toString() +
             QStringLiteral("> diferente das 4 posicoes iniciais do formato <") + formato() + QLatin1Char('>');
  }
  QString marcado;
  for (qsizetype i = 0; i < numero.size(); ++i) {
    const QChar c = numero.at(i), fc = f(i);
    const bool cabe = (fc != QLatin1Char('/') || c == QLatin1Char('/')) &&
                      (fc != QLatin1Char('9') || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))) &&
                      (fc != QLatin1Char('X') || EhLetraOuDigito(c)) && (!EhLetraOuDigito(fc) || EhLetraOuDigito(c));
    if (!cabe) {
      if (marcado.isEmpty())
        marcado = numero.toString();
      marcado[i] = QLatin1Char('?');
    }
  }
  if (marcado.isEmpty())
    return QString();
  return QLatin1Char('<') + numero.toString() + QStringLiteral("->") + marcado +
         QStringLiteral("> Número imcompatível com o formato <") + formato() +
         QStringLiteral("> nas posições indicadas por <?> ");
}

// --- before the scan ----------------------------------------------------------------------

QString VerificaPrimeiraLinha(const TipoDeArquivo &tipo, QByteArrayView primeiraLinha) {
  const QByteArrayView registro = primeiraLinha.first(std::min<qsizetype>(2, primeiraLinha.size()));
  if (registro == QByteArrayView(tipo.cabecalho))
    return QString();
  return QStringLiteral("Tipo primeira linha (") + Texto(registro) +
         (tipo.numero == kTipoI ? QStringLiteral(")  não") : QStringLiteral(") não")) +
         QStringLiteral(" corresponde ao tipo de arquivo selecionado: (") + tipo.Escolha() + QLatin1Char(')');
}

QString VerificaRemetente(const TipoDeArquivo &tipo, QByteArrayView primeiraLinha, const QString &identificador) {
  const QString cnpj = TextoDoCampo(primeiraLinha, tipo.colunaCNPJ, 14);
  if (cnpj.trimmed() == identificador.trimmed() && !identificador.trimmed().isEmpty())
    return QString();
  return QStringLiteral("CNPJ do usuário (") + identificador +
         QStringLiteral(") incompatível com o\nindicado no arquivo como <CNPJ do emitente> (") + cnpj +
         QLatin1Char(')');
}

bool EstruturaReconhecida(const TipoDeArquivo &tipo, QByteArrayView primeiraLinha) {
  return CampoDaLinha(primeiraLinha, tipo.colunaEstrutura, 1) == QByteArrayView("1");
}

// --- model codes -----------------------------------------------------------------------------

QString ChaveDoCodigo(const QString &codigo) { return codigo.toUpper(); }

const AtoDoModelo *AtoDoCodigo(const AtosPorCodigo &atos, const QString &codigo) {
  const auto it = atos.constFind(ChaveDoCodigo(codigo));
  return it == atos.cend() ? nullptr : &it.value();
}

// --- duplicate keys -------------------------------------------------------------------------

void ChavesRepetidas::Reinicia(const QByteArray &bytes) {
  bytes_ = bytes;
  tabela_ = {};
  quantidade_ = 0;
}

quint32 ChavesRepetidas::Hash(QByteArrayView chave) {
  // FNV-1a: short keys, no need for more.
  quint32 h = 2166136261u;
  for (char c : chave)
    h = (h ^ uchar(c)) * 16777619u;
  return h;
}

qsizetype ChavesRepetidas::Procura(QByteArrayView chave, quint32 hash) const {
  const qsizetype mascara = qsizetype(tabela_.size()) - 1;
  for (qsizetype i = hash & mascara;; i = (i + 1) & mascara) {
    const Entrada &e = tabela_[size_t(i)];
    if (e.inicioETamanho == 0)
      return i;
    if (e.hash == hash && qsizetype(e.inicioETamanho & 0xff) == chave.size() &&
        std::memcmp(bytes_.constData() + (e.inicioETamanho >> 8), chave.data(), size_t(chave.size())) == 0)
      return i;
  }
}

void ChavesRepetidas::Reserva(int registros) {
  // Room for that many keys below three quarters full: no growth on the way.
  size_t tamanho = 1024;
  while (size_t(registros) * 4 >= tamanho * 3)
    tamanho *= 2;
  if (tamanho > tabela_.size() && quantidade_ == 0)
    tabela_.assign(tamanho, Entrada());
}

void ChavesRepetidas::Cresce() {
  std::vector<Entrada> antiga;
  antiga.swap(tabela_);
  tabela_.assign(antiga.empty() ? 1024 : antiga.size() * 2, Entrada());
  const qsizetype mascara = qsizetype(tabela_.size()) - 1;
  for (const Entrada &e : antiga) {
    if (e.inicioETamanho == 0)
      continue;
    qsizetype i = e.hash & mascara;
    while (tabela_[size_t(i)].inicioETamanho != 0)
      i = (i + 1) & mascara;
    tabela_[size_t(i)] = e;
  }
}

int ChavesRepetidas::Registra(qsizetype inicio, int tamanho, int linha) {
  // Home-state records reach column 142 or further: their keys are never empty.
  if (tamanho <= 0)
    return 0;
  if ((quantidade_ + 1) * 4 > qsizetype(tabela_.size()) * 3)
    Cresce();
  const QByteArrayView chave(bytes_.constData() + inicio, tamanho);
  const quint32 h = Hash(chave);
  const qsizetype i = Procura(chave, h);
  Entrada &e = tabela_[size_t(i)];
  ++quantidade_;
  if (e.inicioETamanho != 0)
    return int(e.linha);
  e.inicioETamanho = (quint64(inicio) << 8) | quint64(tamanho);
  e.linha = quint32(linha);
  e.hash = h;
  return 0;
}

int ChavesRepetidas::PrimeiraLinha(QByteArrayView chave) const {
  if (tabela_.empty() || chave.isEmpty())
    return 0;
  const Entrada &e = tabela_[size_t(Procura(chave, Hash(chave)))];
  return e.inicioETamanho == 0 ? 0 : int(e.linha);
}

// --- the scan ------------------------------------------------------------------------------

namespace {

class Varredura {
 public:
  Varredura(const EntradaDaVarredura &e, ResultadoDaVarredura &r)
      : t_(*e.tipo), atos_(e.atos), hoje_(e.hoje), r_(r) {
    ehI_ = t_.numero == kTipoI;
    d_ = ehI_ ? 1 : 0; // the I1 header lies one column to the right of S1's
    conjunto_ = QByteArray(t_.cabecalho) + '-' + t_.detalhe + '-' + t_.trailer;
    r_.chaves.Reinicia(e.bytes);
  }

  void Linha(QByteArrayView linha, qsizetype inicio, int indice);
  void FimDoArquivo();

 private:
  void Registra(const char *tipo, const QString &mensagem, QByteArrayView conteudo, int tamanho, int posicao) {
    Registra(tipo, mensagem, Texto(conteudo), tamanho, posicao);
  }
  void Registra(const char *tipo, const QString &mensagem, const QString &conteudo, int tamanho, int posicao) {
    r_.ocorrencias.push_back(
        NovaOcorrencia(QLatin1String(tipo), registro_, mensagem, conteudo, tamanho, posicao, indice_));
  }
  void Cabecalho(QByteArrayView l);
  void Detalhe(QByteArrayView l, qsizetype inicio);

  const TipoDeArquivo &t_;
  const AtosPorCodigo *atos_;
  QDate hoje_;
  ResultadoDaVarredura &r_;
  bool ehI_ = false;
  int d_ = 0;
  int indice_ = 0;
  QString registro_;
  QByteArray tipoAnterior_ = QByteArray("\xff\xff");
  QByteArray conjunto_;
  // The last model code met and its act: records of one model come in runs.
  QByteArray codigoAnterior_ = QByteArray("\xff");
  QString textoCodigoAnterior_;
  const AtoDoModelo *atoAnterior_ = nullptr;
  QSet<QString> codigos_;
};

void Varredura::Linha(QByteArrayView l, qsizetype inicio, int indice) {
  indice_ = indice;
  const QByteArrayView tipo = l.first(std::min<qsizetype>(2, l.size()));
  // Most lines repeat the type before them: the text is made once per change.
  if (tipo != QByteArrayView(tipoAnterior_)) {
    tipoAnterior_ = tipo.toByteArray();
    registro_ = Texto(tipo);
  }
  r_.ultimoTipo = registro_;
  r_.linhasVarridas = indice + 1;
  // A substring of "S1-S2-S9", as the set has always been tested: "1-" passes.
  if (tipo.isEmpty() || conjunto_.indexOf(tipo) < 0) {
    Registra("E", QStringLiteral("Tipo não contido no conjunto {") + t_.Cabecalho() + QLatin1Char(',') +
                      t_.Detalhe() + QLatin1Char(',') + t_.Trailer() + QLatin1Char('}'),
             tipo, 2, 1);
    return;
  }
  if (tipo == QByteArrayView(t_.cabecalho)) {
    ++r_.cabecalhos;
    Cabecalho(l);
  } else if (tipo == QByteArrayView(t_.detalhe)) {
    Detalhe(l, inicio);
  }
}

void Varredura::Cabecalho(QByteArrayView l) {
  auto campo = [&](int coluna, int tamanho) { return CampoDaLinha(l, coluna, tamanho); };
  if (ehI_) {
    const QByteArrayView informante = campo(3, 1);
    if (informante.isEmpty() || QByteArrayView("12").indexOf(informante) < 0)
      Registra("E", QStringLiteral("Tipo de informante inválido"), informante, 1, 3);
  }
  const int cCNPJ = 3 + d_;
  const QByteArrayView cnpj = campo(cCNPJ, 14);
  if (EmBranco(cnpj))
    Registra("E", QStringLiteral("CNPJ inexistente"), cnpj, 14, cCNPJ);
  else if (SomenteZeros(cnpj))
    Registra("E", QStringLiteral("CNPJ inválido"), cnpj, 14, cCNPJ);
  else if (!ValidaCNPJDigitos(Texto(cnpj)))
    Registra("E", QStringLiteral("CNPJ DV inválido"), cnpj, 14, cCNPJ);

  const int cNome = 17 + d_;
  const QByteArrayView nome = campo(cNome, 50);
  if (EmBranco(nome))
    Registra("E", QStringLiteral("Razão social inexistente"), nome, 50, cNome);
  else if (PrimeiraColunaEmBranco(nome))
    Registra("E", QStringLiteral("Razão social deve ser iniciada na coluna ") + QString::number(cNome), nome, 50,
             cNome);
  else if (ContemEspacosDuplos(nome))
    Registra("E", QStringLiteral("Mais de um espaço utilizado na composição da razão social"), nome, 50, cNome);

  const int cEndereco = 67 + d_;
  const QByteArrayView endereco = campo(cEndereco, 50);
  if (EmBranco(endereco))
    Registra("E", QStringLiteral("Endereço inexistente"), endereco, 50, cEndereco);
  else if (PrimeiraColunaEmBranco(endereco))
    Registra("E", QStringLiteral("Endereço deve ser iniciado na coluna ") + QString::number(cEndereco), endereco,
             50, cEndereco);

  const int cUF = 117 + d_;
  const QByteArrayView uf = campo(cUF, 2);
  if (EmBranco(uf))
    Registra("E", QStringLiteral("UF inexistente"), uf, 2, cUF);
  else if (uf == QByteArrayView("00"))
    Registra("E", QStringLiteral("Conteúdo inválido"), uf, 2, cUF);
  else if (!ValidaUF(Texto(uf)))
    Registra("E", QStringLiteral("UF inválida"), uf, 2, cUF);

  // Month and year, against the server's date.
  const int cMes = 119 + d_, cAno = 121 + d_;
  const QByteArrayView mes = campo(cMes, 2), ano = campo(cAno, 4);
  static const QByteArrayView meses("01-02-03-04-05-06-07-08-09-10-11-12");
  if (mes.isEmpty() || meses.indexOf(mes) < 0)
    Registra("E", QStringLiteral("Mês inválido"), mes, 2, cMes);
  // Four digits, no sign, blank or other notation.
  bool anoInteiro = ano.size() == 4;
  for (char c : ano)
    anoInteiro = anoInteiro && c >= '0' && c <= '9';
  const QString mesEAno = Texto(campo(cMes, 6));
  if (!anoInteiro) {
    Registra("E", QStringLiteral("Ano não corresponde a um inteiro válido"), ano, 4, cAno);
  } else {
    const int valor = Texto(ano).toInt();
    if (valor <= 2008)
      Registra("E", QStringLiteral("Ano menor que 2009"), ano, 4, cAno);
    else if (valor > hoje_.year())
      Registra("E", QStringLiteral("Ano maior que ano corrente ") + QString::number(hoje_.year()), ano, 4, cAno);
    else if (!QDate::fromString(QStringLiteral("01/") + Texto(mes) + QLatin1Char('/') + Texto(ano),
                                QStringLiteral("dd/MM/yyyy"))
                  .isValid())
      Registra("E", QStringLiteral("Conjunto Mês e Ano, inválido"), mesEAno, 6, cMes);
  }
  // Compared as texts, whatever the tests above found.
  const QString atual = hoje_.toString(QStringLiteral("yyyyMM"));
  if (Texto(ano) + Texto(mes) > atual)
    Registra("E", QStringLiteral("Mês e Ano posterior à data atual: ") + hoje_.toString(QStringLiteral("dd/MM/yyyy")),
             mesEAno, 6, cMes);

  const int cResp = 125 + d_;
  const QByteArrayView resp = campo(cResp, 50);
  const QString inicioResp = QStringLiteral("Responsável pelas informações deve iniciar na coluna ") +
                             QString::number(cResp);
  const QString comDigito = QStringLiteral("Conteúdo inválido - contém dígito (0..9)");
  if (EmBranco(resp))
    Registra("E", QStringLiteral("Conteúdo inexistente"), resp, 50, cResp);
  else if (SomenteZeros(resp))
    Registra("E", QStringLiteral("Conteúdo inválido"), resp, 50, cResp);
  else if (ContemEspacosDuplos(resp))
    Registra("E", QStringLiteral("Mais de um espaço na composição do nome"), resp, 50, cResp);
  else if (!ehI_ && PrimeiraColunaEmBranco(resp))
    Registra("E", inicioResp, resp, 50, cResp);
  else if (ContemDigito(resp))
    Registra("E", comDigito, resp, 50, cResp);
  else if (ehI_ && PrimeiraColunaEmBranco(resp))
    Registra("E", inicioResp, resp, 50, cResp);

  // A later I1 is held to the structure identifier the first one had to show.
  if (ehI_ && indice_ > 0 && campo(t_.colunaEstrutura, 1) != QByteArrayView("1"))
    Registra("E", QStringLiteral("Identificação da estrutura inválida"), campo(t_.colunaEstrutura, 1), 1,
             t_.colunaEstrutura);

  if (l.size() > t_.tamanhoCabecalho)
    Registra("E",
             QStringLiteral("Tamanho da linha supera %1 colunas com o texto <").arg(t_.tamanhoCabecalho) +
                 Texto(l.sliced(t_.tamanhoCabecalho)) + QLatin1Char('>'),
             l.sliced(t_.tamanhoCabecalho), int(l.size()), t_.tamanhoCabecalho + 1);
}

void Varredura::Detalhe(QByteArrayView l, qsizetype inicio) {
  auto campo = [&](int coluna, int tamanho) { return CampoDaLinha(l, coluna, tamanho); };
  const int cUF = t_.colunaUF;
  const QByteArrayView uf = campo(cUF, 2);
  if (EmBranco(uf)) {
    Registra("E", QStringLiteral("UF do usuário do ECF não informada"), uf, 2, cUF);
    return;
  }
  if (uf != QByteArrayView("QZ") && !ValidaUF(Texto(uf))) {
    Registra("E", QStringLiteral("UF do usuário do ECF não contida na lista de siglas válidas"), uf, 2, cUF);
    return;
  }
  if (uf != QByteArrayView("QZ"))
    return;

  ++r_.destinatariosQZ;
  const QByteArrayView codigo = campo(3, 6), numero = campo(9, 20), cnpj = campo(29, 14);
  if (codigo != QByteArrayView(codigoAnterior_)) {
    codigoAnterior_ = codigo.toByteArray();
    textoCodigoAnterior_ = Texto(codigo);
    atoAnterior_ = atos_ ? AtoDoCodigo(*atos_, textoCodigoAnterior_) : nullptr;
  }
  const QString &textoCodigo = textoCodigoAnterior_;
  const AtoDoModelo *ato = atoAnterior_;
  if (ato) {
    const QString erro = ValidaNumeroFabricacao(Texto(numero), ato->formato);
    if (!erro.isEmpty())
      Registra("E", erro, numero, 20, 9);
  } else {
    Registra("E", QStringLiteral("Identificador (Marca+Modelo+Versão) não encontrado na tabela de dentificadores da QAL/QZ!"),
             codigo, 6, 3);
  }
  if (ato) {
    // The sending asks the register for these: they go as it spells them.
    const QString &doRegistro = ato->codigo.isEmpty() ? textoCodigo : ato->codigo;
    if (!codigos_.contains(doRegistro)) {
      codigos_.insert(doRegistro);
      r_.codigosDeModelo << doRegistro;
    }
    const bool mfb = ato->tipo.trimmed() == QLatin1String("ECF-MFB");
    if (!ehI_ && mfb)
      Registra("E", QStringLiteral("Tipo ECF incompatível com o leiaute deste arquivo (Tipo S2)"), ato->tipo, 0, 0);
    if (ehI_ && !mfb)
      Registra("E", QStringLiteral("Tipo ECF incompatível com o leiaute deste arquivo (Tipo I2)"), ato->tipo, 0, 0);
  }
  if (EmBranco(codigo))
    Registra("E", QStringLiteral("CNIEE - Conteúdo inexistente"), codigo, 6, 3);
  else if (SomenteZeros(codigo))
    Registra("E", textoCodigo + QStringLiteral("> CNIEE - Conteúdo inválido"), codigo, 6, 3);

  // The key: columns 3 to 42 as they stand (fields past the line's end read empty).
  const qsizetype fimDaChave = std::min<qsizetype>(42, l.size());
  const int tamanhoChave = int(std::max<qsizetype>(0, fimDaChave - 2));
  const int anterior = r_.chaves.Registra(inicio + 2, tamanhoChave, indice_ + 1);
  if (PrimeiraColunaEmBranco(numero))
    Registra("E", QStringLiteral("Número de fabricação - Campo não alinhado à esquerda - item 2.2"), numero, 20, 9);
  else if (SomenteZeros(numero))
    Registra("E", QStringLiteral("Número de fabricação - Conteúdo inválido"), numero, 20, 9);
  else if (anterior > 0)
    Registra("E",
             textoCodigo + QLatin1Char('-') + Texto(numero) + QLatin1Char('-') + Texto(cnpj) +
                 QStringLiteral(" > Identificador + Número de fabricação + CNPJ Usuário já informado na linha ") +
                 QString::number(anterior),
             numero, 20, 9);

  const QString cnpjInvalido = QStringLiteral("CNPJ do usuário inválido");
  if (EmBranco(cnpj))
    Registra("E", cnpjInvalido, cnpj, 14, 29);
  else if (!ehI_ && SomenteZeros(cnpj))
    Registra("E", cnpjInvalido, cnpj, 14, 29);
  else if (!ehI_ && !ValidaCNPJDigitos(Texto(cnpj)))
    Registra("E", QStringLiteral("CNPJ do usuário - DV inválido"), cnpj, 14, 29);
  else if (ehI_ && (!ValidaCNPJDigitos(Texto(cnpj)) || SomenteZeros(cnpj)))
    Registra("E", cnpjInvalido, cnpj, 14, 29);

  const QByteArrayView ie = campo(43, 15);
  if (EmBranco(ie))
    Registra("A", QStringLiteral("Inscrição Estadual do usuário não informada"), ie, 15, 43);
  else if (ie == QByteArrayView("0000000000000  "))
    Registra("A", QStringLiteral("Inscrição Estadual do usuário - certificar se ISENTO de IE"), ie, 15, 43);
  else if (SomenteZeros(ie))
    Registra("E", QStringLiteral("Inscrição Estadual do usuário - conteúdo inválido"), ie, 15, 43);
  else if (PrimeiraColunaEmBranco(ie))
    Registra("E", QStringLiteral("Inscrição Estadual do usuário não alinhada à esquerda"), ie, 15, 43);
  else if (!ValidaIEQZ(Texto(Aparado(ie))))
    Registra("E", QStringLiteral("Inscrição Estadual valdoriana inválida"), ie, 15, 43);

  const QByteArrayView im = campo(58, 15);
  if (EmBranco(im))
    Registra("A", QStringLiteral("Inscrição Municipal do usuário não informada"), im, 15, 58);
  else if (SomenteZeros(im))
    Registra("E", QStringLiteral("Inscrição Municipal do usuário - conteúdo inválido"), im, 15, 58);
  else if (PrimeiraColunaEmBranco(im))
    Registra("E", QStringLiteral("Inscrição Municipal do usuário não alinhada à esquerda"), im, 15, 58);

  if (!ehI_) {
    const QByteArrayView cnpjInt = campo(73, 14);
    if (EmBranco(cnpjInt) || SomenteZeros(cnpjInt) || !ValidaCNPJDigitos(Texto(cnpjInt)))
      Registra("E", QStringLiteral("CNPJ da interventora inválido"), cnpjInt, 14, 73);
    const QByteArrayView ieInt = campo(87, 15);
    if (EmBranco(ieInt))
      Registra("E", QStringLiteral("Inscrição Estadual da interventora não informada"), ieInt, 15, 87);
    else if (PrimeiraColunaEmBranco(ieInt))
      Registra("E", QStringLiteral("Inscrição Estadual da interventora não alinhada à esquerda"), ieInt, 15, 87);
    else if (SomenteZeros(ieInt))
      Registra("E", QStringLiteral("Inscrição Estadual da interventora - conteúdo inválido"), ieInt, 15, 87);
    const QByteArrayView nome = campo(102, 40);
    if (EmBranco(nome))
      Registra("E", QStringLiteral("Razão social inexistente"), nome, 40, 102);
    else if (PrimeiraColunaEmBranco(nome))
      Registra("E", QStringLiteral("Razão social - Campo não alinhado à esquerda (item 2.2)"), nome, 40, 102);
    else if (ContemEspacosDuplos(nome))
      Registra("E", QStringLiteral("Mais de um espaço utilizado na composição da razão social"), nome, 40, 102);
  } else {
    // The two public keys: blank only for a model whose act is not "ECF-MFB".
    const bool mfb = ato && ato->tipo.toUpper().trimmed() == QLatin1String("ECF-MFB");
    struct Chave {
      int coluna;
      const char *nome;
    };
    for (const Chave &k : {Chave{73, "ADDE"}, Chave{329, "ADAE"}}) {
      const QByteArrayView chave = campo(k.coluna, 256);
      const QString prefixo = QStringLiteral("Chave Pública da ") + QLatin1String(k.nome);
      if (EmBranco(chave)) {
        if (ato && !mfb)
          Registra("E", prefixo + QStringLiteral(" não informada"), chave, 256, k.coluna);
      } else if (PrimeiraColunaEmBranco(chave)) {
        Registra("E", prefixo + QStringLiteral(" não alinhada à esquerda"), chave, 256, k.coluna);
      } else if (SomenteZeros(chave)) {
        Registra("E", prefixo + QStringLiteral(" - conteúdo inválido"), chave, 256, k.coluna);
      }
    }
  }

  if (l.size() > t_.tamanhoDetalhe) {
    const QByteArrayView excesso = l.sliced(t_.tamanhoDetalhe);
    Registra("E",
             QStringLiteral("Tamanho da linha supera %1 colunas com o texto <").arg(t_.tamanhoDetalhe) +
                 Texto(excesso) + QLatin1Char('>'),
             excesso, 0, 0);
  }
}

void Varredura::FimDoArquivo() {
  indice_ = r_.linhas; // recorded on line count + 1
  registro_ = r_.ultimoTipo;
  if (r_.ultimoTipo != t_.Trailer())
    Registra("E", QStringLiteral("Última linha do arquivo deve ser do tipo ") + t_.Trailer(), QString(), 0, 0);
  if (r_.cabecalhos > 1)
    Registra("E",
             QStringLiteral("Quantidade de linhas tipo ") + t_.Cabecalho() + QStringLiteral(" (") +
                 QString::number(r_.cabecalhos) + QStringLiteral(") diferente do esperado (1)"),
             QString(), 0, 0);
}

} // namespace

ResultadoDaVarredura VarreArquivo(const EntradaDaVarredura &entrada, const AntesDaLinha &antes) {
  ResultadoDaVarredura r;
  if (!entrada.tipo)
    return r;
  LinhasDoArquivo::ParaCadaLinha(entrada.bytes, [&](qsizetype, qsizetype) {
    ++r.linhas;
    return true;
  });
  Varredura v(entrada, r);
  r.chaves.Reserva(r.linhas);
  int indice = 0;
  const char *base = entrada.bytes.constData();
  LinhasDoArquivo::ParaCadaLinha(entrada.bytes, [&](qsizetype inicio, qsizetype tamanho) {
    if (antes && !antes(indice, inicio)) {
      r.interrompida = true;
      return false;
    }
    v.Linha(QByteArrayView(base + inicio, tamanho), inicio, indice);
    ++indice;
    return true;
  });
  v.FimDoArquivo();
  for (const Ocorrencia &o : r.ocorrencias)
    (o.tipoErro == QLatin1String("Aviso") ? r.avisos : r.erros)++;
  return r;
}
