#include "certificates/uTransmissao.h"

#include "core/SqlQuote.h"
#include "core/uAplicativo.h"
#include "core/uAutorizacaoDeUso.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/remote/ServerConnection.h"
#include "platform/ui/ErrorHandler.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace {

const QString kMascara = QStringLiteral("dd/mm/yyyy hh24:mi:ss");
const QString kSemMFD = QStringLiteral("NÃO POSSUI");

QString ComPosicao(QString flag, int posicao, QChar valor) {
  while (flag.size() < 15)
    flag += u'-';
  flag[posicao - 1] = valor;
  return flag;
}

QChar Digito(int n) { return QChar(u'0' + char16_t(n)); }

// The text up to, not including, the first blank; empty when it has none.
QString AtePrimeiroBranco(const QString &texto) {
  const qsizetype i = texto.indexOf(u' ');
  return i < 0 ? QString() : texto.left(i);
}

} // namespace

// --- control flags -----------------------------------------------------------------

QChar FlagCessacao(const EntradasDoFlag &e) {
  if (e.motivo != 4)
    return u'-';
  return e.semMFD ? QChar(u'0') : Digito(e.opcaoCessacao);
}

bool ArquivoMFExigido(const EntradasDoFlag &e) {
  if (e.tipoDeUso != 1)
    return false;
  return !(e.motivo == 4 && FlagCessacao(e) != u'1');
}

QString FlagsDeControle(const EntradasDoFlag &e) {
  QString f = ComPosicao(e.flag, 1, e.anteriorDoServidor ? u'S' : u'N');
  f = ComPosicao(f, 2, FlagCessacao(e));
  f = ComPosicao(f, 3, e.motivo == 4 ? QChar(u'-') : (e.idSubstMFD > 0 ? Digito(e.situacaoSubstMFD) : QChar(u'0')));
  QChar mf = u'-';
  if (e.tipoDeUso == 1)
    mf = ArquivoMFExigido(e) ? u'1' : u'2';
  f = ComPosicao(f, 4, mf);
  return ComPosicao(f, 6, Digito(e.tipoDeUso));
}

// --- the certificate row ---------------------------------------------------------------

const std::vector<ColunaDoAtestado> &ColunasDoAtestado() {
  using T = TipoDeColuna;
  static const std::vector<ColunaDoAtestado> colunas = [] {
    std::vector<ColunaDoAtestado> c = {
        {"ID_ATESTADO", T::Numero},   {"DT_INICIALIZACAO", T::Data}, {"DS_MODELO_FORMULARIO", T::Texto},
        {"DS_VERSAO_SOFT", T::Texto}, {"DT_TRANSMISSAO", T::Data},   {"DT_IMPRESSAO", T::Data},
        {"QT_IMPRESSAO", T::Numero},
    };
    for (const char *n : {"NM_EMITENTE",          "CD_EMITENTE_IE",       "FL_FLAG_CONTROLE",    "CD_EMITENTE_CNPJ",
                          "CD_EMITENTE_TCR",      "DS_EMITENTE_ENDERECO", "DS_EMITENTE_BAIRRO",  "DS_EMITENTE_CIDADE",
                          "CD_EMITENTE_CEP",      "SG_EMITENTE_UF",       "NM_EMPRESA",          "CD_EMPRESA_IE",
                          "CD_EMPRESA_IM",        "CD_EMPRESA_CNPJ",      "DS_EMPRESA_ENDERECO", "DS_EMPRESA_BAIRRO",
                          "DS_EMPRESA_MUNICIPIO", "CD_EMPRESA_CEP",       "SG_EMPRESA_UF",       "CD_ECF_NUMFAB",
                          "CD_ECF_CNIE",          "CD_ECF_ATO",           "CD_ECF_TIPO_EQUIP",   "CD_ECF_MARCA",
                          "CD_ECF_MODELO",        "DS_ECF_VERSAO_SB",     "DS_ECF_MFD",          "DS_ECF_MFD_TIPO",
                          "DS_ECF_MFD_PROTECAO",  "DS_INTERV_LOCAL"})
      c.push_back({n, T::Texto});
    c.push_back({"DT_INTERV_INICIO", T::Data});
    c.push_back({"DT_INTERV_TERMINO", T::Data});
    c.push_back({"DS_INTERV_MOTIVO", T::Texto});
    c.push_back({"DS_INTERV_SERVICO", T::Texto});
    c.push_back({"NM_INTERV_EMP_ANTERIOR", T::Texto});
    c.push_back({"ID_INTERV_ATS_ANTERIOR", T::Numero});
    for (const char *n : {"QT_COO_ANTES",
                          "QT_COO_APOS",
                          "QT_CRO_ANTES",
                          "QT_CRO_APOS",
                          "QT_CRZ_ANTES",
                          "QT_CRZ_APOS",
                          "QT_CCF_ANTES",
                          "QT_CCF_APOS",
                          "VLR_GT_ANTES",
                          "VLR_GT_APOS",
                          "VLR_VBD_ANTES",
                          "VLR_VBD_APOS",
                          "VLR_CANCEL_ANTES",
                          "VLR_CANCEL_APOS",
                          "VLR_DESC_ANTES",
                          "VLR_DESC_APOS",
                          "VLR_ACRESC_ANTES",
                          "VLR_ACRESC_APOS",
                          "VLR_ISENTO_ANTES",
                          "VLR_ISENTO_APOS",
                          "VLR_NI_ANTES",
                          "VLR_NI_APOS",
                          "VLR_ST_ANTES",
                          "VLR_ST_APOS",
                          "ALIQ_PERC_ICMS_ALIQUOTA1",
                          "ALIQ_ICMS_ALIQ1_ANTES",
                          "ALIQ_ICMS_ALIQ1_APOS",
                          "ALIQ_PERC_ICMS_ALIQUOTA2",
                          "ALIQ_ICMS_ALIQ2_ANTES",
                          "ALIQ_ICMS_ALIQ2_APOS",
                          "ALIQ_ICMS_ALIQ3_ANTES",
                          "ALIQ_PERC_ICMS_ALIQUOTA3",
                          "ALIQ_ICMS_ALIQ3_APOS",
                          "ALIQ_PERC_ICMS_ALIQUOTA4",
                          "ALIQ_ICMS_ALIQ4_ANTES",
                          "ALIQ_ICMS_ALIQ4_APOS",
                          "ALIQ_PERC_ICMS_ALIQUOTA5",
                          "ALIQ_ICMS_ALIQ5_ANTES",
                          "ALIQ_ICMS_ALIQ5_APOS",
                          "ALIQ_PERC_ICMS_ALIQUOTA6",
                          "ALIQ_ICMS_ALIQ6_ANTES",
                          "ALIQ_ICMS_ALIQ6_APOS",
                          "ALIQ_PERC_ICMS_ALIQUOTA7",
                          "ALIQ_ICMS_ALIQ7_ANTES",
                          "ALIQ_ICMS_ALIQ7_APOS",
                          "ALIQ_PERC_ICMS_ALIQUOTA8",
                          "ALIQ_ICMS_ALIQ8_ANTES",
                          "ALIQ_ICMS_ALIQ8_APOS",
                          "ALIQ_PERC_ICMS_ALIQUOTA9",
                          "ALIQ_ICMS_ALIQ9_ANTES",
                          "ALIQ_ICMS_ALIQ9_APOS",
                          "ALIQ_PERC_ICMS_ALIQUOTA10",
                          "ALIQ_ICMS_ALIQ10_ANTES",
                          "ALIQ_ICMS_ALIQ10_APOS",
                          "VLR_ISSQN_CANCEL_ANTES",
                          "VLR_ISSQN_CANCEL_APOS",
                          "VLR_ISSQN_DESC_ANTES",
                          "VLR_ISSQN_DESC_APOS",
                          "VLR_ISSQN_ACRESC_ANTES",
                          "VLR_ISSQN_ACRESC_APOS",
                          "VLR_ISSQN_ISENTO_ANTES",
                          "VLR_ISSQN_ISENTO_APOS",
                          "VLR_ISSQN_NI_ANTES",
                          "VLR_ISSQN_NI_APOS",
                          "VLR_ISSQN_ST_ANTES",
                          "VLR_ISSQN_ST_APOS",
                          "ALIQ_ISSQN_ALIQUOTA1",
                          "ALIQ_ISSQN_ALIQ1_ANTES",
                          "ALIQ_ISSQN_ALIQ1_APOS",
                          "ALIQ_ISSQN_ALIQUOTA2",
                          "ALIQ_ISSQN_ALIQ2_ANTES",
                          "ALIQ_ISSQN_ALIQ2_APOS"})
      c.push_back({n, T::Numero});
    for (const char *n : {"DS_DISP_VSB_ANTES",
                          "DS_DISP_VSB_APOS",
                          "NR_MFD_ANTES",
                          "NR_MFD_APOS",
                          "NR_LAC_EXT_REMOV_ANTES1",
                          "NR_LAC_EXT_REMOV_ANTES2",
                          "NR_LAC_EXT_REMOV_ANTES3",
                          "NR_LAC_EXT_DURANTE1",
                          "NR_LAC_EXT_DURANTE2",
                          "NR_LAC_EXT_DURANTE3",
                          "NR_LAC_EXT_DURANTE4",
                          "NR_LAC_EXT_DURANTE5",
                          "NR_LAC_EXT_DURANTE6",
                          "NR_LAC_EXT_APLIC_APOS1",
                          "NR_LAC_EXT_APLIC_APOS2",
                          "NR_LAC_EXT_APLIC_APOS3",
                          "NR_LAC_INT_SB_REMOVIDA",
                          "NR_LAC_INT_SB_APLICADA",
                          "NR_LAC_INT_MFD_REMOVIDA",
                          "NR_LAC_INT_MFD_APLICADA",
                          "CD_TECNICO_CPF",
                          "NM_TECNICO_NOME",
                          "CD_TECNICO_IDENTIDADE",
                          "DS_EMPRESA_SITUACAO"})
      c.push_back({n, T::Texto});
    c.push_back({"ID_SUBST_MFD", T::Numero});
    c.push_back({"CD_CNI", T::Texto});
    return c;
  }();
  return colunas;
}

QString ScriptInsertDoAtestado(const ClientDataSet *ds, bool *inconsistente) {
  if (inconsistente)
    *inconsistente = false;
  const auto &colunas = ColunasDoAtestado();
  QStringList nomes, valores;
  int brancos = 0;
  try {
    for (size_t i = 0; i < colunas.size(); ++i) {
      const ColunaDoAtestado &c = colunas[i];
      const QString nome = QString::fromLatin1(c.nome);
      const Field *f = ds->FieldByName(nome);
      if (i < 41 && (f->IsNull() || EstaEmBranco(f->AsString())))
        ++brancos;
      QString valor;
      switch (c.tipo) {
      case TipoDeColuna::Texto: {
        // Quotes stay in the text: the helper doubles them.
        const QString t = f->IsNull() && f->Required ? QStringLiteral("-") : f->AsString();
        valor = EstaEmBranco(t) ? QStringLiteral("null") : QuotedStr(t);
        break;
      }
      case TipoDeColuna::Numero:
        valor = f->IsNull() ? (f->Required ? QStringLiteral("0") : QStringLiteral("null")) : SqlValor(*f);
        break;
      case TipoDeColuna::Data:
        // An empty date goes as the zero date, as the table has always held it.
        valor = SqlData(f->IsNull() ? QDateTime(QDate(1899, 12, 30), QTime(0, 0)) : f->AsDateTime());
        break;
      }
      nomes << nome;
      valores << valor;
    }
  } catch (const std::exception &) {
    logDropped("script do atestado: campo ausente ou valor inválido");
    return QString();
  }
  if (brancos > 10) {
    if (inconsistente)
      *inconsistente = true;
    return QString();
  }
  return QStringLiteral("INSERT INTO VAZORO.TBVOK_INTERVENCOES (") + nomes.join(u',') + QStringLiteral(") VALUES (") +
         valores.join(u',') + u')';
}

// --- fiscal-memory file ------------------------------------------------------------------

bool GravaArquivoMF(ClientDataSet *cdsBlob, const QString &ECF, const QString &arquivo, QString *erro) {
  const auto falha = [erro](const QString &motivo) {
    if (erro)
      *erro = motivo;
    return false;
  };
  if (QFileInfo(arquivo).suffix().toUpper() != QLatin1String("MF"))
    return falha(kMsgSomenteArquivoMF);
  // A trailing blank of the serial would store the file under no certificate.
  const QString ecf = ECF.trimmed();
  try {
    const QString zib = NomeDoArquivoZib(PastaAplicativo, arquivo);
    CompactaArquivo(arquivo, zib);
    const QString md5 = MD5DoArquivo(arquivo);
    QFile f(zib);
    if (!f.open(QIODevice::ReadOnly))
      return falha(QStringLiteral("Erro ao ler o arquivo ") + zib);
    const QByteArray conteudo = f.readAll();
    f.close();
    const QString nomeZib = QFileInfo(zib).fileName();

    ClientDataSet *t3 = dm->cdsTempo3;
    LimpaClientDataSet(t3);
    t3->CommandText = QStringLiteral("SELECT MAX(B.ID_ATESTADO) FROM VAZORO.TBVOK_INTERVENCOES B WHERE "
                                     "TRIM(B.CD_ECF_NUMFAB)=") +
                      QuotedStr(ecf);
    withConnection(dm->spc(), [t3] { t3->Open(); });
    const qint64 id = t3->IsEmpty() || t3->Fields().isEmpty() ? 0 : t3->Fields().first()->AsInteger();
    t3->Close();

    ClientDataSet *t2 = dm->cdsTempo2;
    LimpaClientDataSet(t2);
    t2->CommandText =
        QStringLiteral("SELECT * FROM VAZORO.TBVOK_ARQ_MF WHERE TRIM(NR_SERIE_EQUIPAMENTO)=") + QuotedStr(ecf);
    withConnection(dm->spc(), [t2] { t2->Open(); });
    const bool existe = !t2->IsEmpty();
    t2->Close();

    cdsBlob->Close();
    cdsBlob->clearParams();
    if (existe) {
      cdsBlob->CommandText =
          QStringLiteral("UPDATE VAZORO.TBVOK_ARQ_MF SET NM_ARQUIVO=:NM_ARQUIVO,  ARQ_MF=:ARQ_MF,  "
                         "ID_ATESTADO=:ID_ATESTADO,  CD_MD5_ARQMF=:CD_MD5_ARQMF  WHERE TRIM(NR_SERIE_EQUIPAMENTO)=") +
          QuotedStr(ecf);
      cdsBlob->setParam(QStringLiteral("NM_ARQUIVO"), FieldType::String, nomeZib);
      cdsBlob->setParam(QStringLiteral("ARQ_MF"), FieldType::Blob, conteudo);
      cdsBlob->setParam(QStringLiteral("ID_ATESTADO"), FieldType::Integer, id);
      cdsBlob->setParam(QStringLiteral("CD_MD5_ARQMF"), FieldType::String, md5);
    } else {
      cdsBlob->CommandText = QStringLiteral("INSERT INTO VAZORO.TBVOK_ARQ_MF ( NR_SERIE_EQUIPAMENTO,  ID_ATESTADO,  "
                                            "NM_ARQUIVO,  CD_MD5_ARQMF, ARQ_MF ) VALUES(") +
                             QuotedStr(ecf) + u',' + SqlNumero(id) + u',' + QuotedStr(nomeZib) + u',' + QuotedStr(md5) +
                             QStringLiteral(", :ARQ_MF )");
      cdsBlob->setParam(QStringLiteral("ARQ_MF"), FieldType::Blob, conteudo);
    }
    QCoreApplication::processEvents();
    const qint64 linhas = withConnection(cdsBlob->RemoteServer(), [cdsBlob] { return cdsBlob->Execute(); });
    cdsBlob->clearParams();
    if (linhas < 1)
      return falha(QStringLiteral("Nenhum registro gravado"));
    return true;
  } catch (const ERotinaErro &e) {
    return falha(e.message());
  } catch (const std::exception &e) {
    cdsBlob->clearParams();
    return falha(QString::fromUtf8(e.what()));
  }
}

// --- the authorization record file --------------------------------------------------------

QString AutenticacaoDoScript(qint64 idAtestado, const QString &script) {
  return MD5DoTexto(QString::number(idAtestado) + script);
}

bool RegistraAutorizacaoPendente(ClientDataSet *contingencia, const QString &arquivo, qint64 idAtestado,
                                 const QString &script, QString *erro) {
  try {
    if (!contingencia->Active())
      contingencia->CreateDataSet();
    if (contingencia->Locate(QStringLiteral("ID_ATESTADO"), {idAtestado}))
      return true;
    contingencia->Append();
    contingencia->FieldByName(QStringLiteral("ID_ATESTADO"))->setAsInteger(idAtestado);
    contingencia->FieldByName(QStringLiteral("MM_SCRIPT"))->setAsString(script);
    contingencia->FieldByName(QStringLiteral("CD_AUTENTICACAO_MD5"))
        ->setAsString(AutenticacaoDoScript(idAtestado, script));
    contingencia->Post();
    contingencia->SaveToFile(arquivo);
    return true;
  } catch (const std::exception &e) {
    if (contingencia->State() != DataSetState::Browse && contingencia->Active())
      contingencia->Cancel();
    if (erro)
      *erro = QString::fromUtf8(e.what());
    return false;
  }
}

// --- the follow-up writes --------------------------------------------------------------------

QString ValoresAutorizacaoDeUso(const DadosDaTransmissao &d) {
  LinhaDaAutorizacaoDeUso l;
  l.ie = d.ie;
  l.cnpj = d.cnpj;
  l.ato = d.ato;
  l.serie = d.serie;
  l.autorizacao = d.transmissao;
  l.login = d.login;
  l.tcr = d.tcr;
  l.tp = d.tp;
  l.md5 = d.md5;
  l.uap = d.uap;
  l.fab = d.fab;
  l.idAtestado = d.idAtestado;
  return ValoresDaAutorizacaoDeUso(l);
}

void SeguimentoDaTransmissao::Status(const QString &t) {
  if (status)
    status(t);
}

void SeguimentoDaTransmissao::Pausa(int ms) {
  if (pausa)
    pausa(ms);
  else
    QThread::msleep(ulong(ms));
}

qint64 SeguimentoDaTransmissao::Executa(ClientDataSet *ds, const QString &sql) {
  LimpaClientDataSet(ds);
  ds->CommandText = sql;
  return withConnection(dm->spc(), [ds] { return ds->Execute(); });
}

bool SeguimentoDaTransmissao::GaranteChave(bool comIE, bool *semLinha) {
  if (semLinha)
    *semLinha = false;
  if (chave_)
    return true;
  ClientDataSet *t = dm->cdsTempo4;
  LimpaClientDataSet(t);
  // A re-authorized ECF has a ceased row besides the current one.
  t->CommandText = QStringLiteral("SELECT NR_ANO_AUTORIZACAO, NR_PROCESSAMENTO, DT_AUTORIZACAO, "
                                  "CD_TCR_INTERVENTORA, CD_ATO_REGISTRO_UAP, NM_FABRICAO_UAP FROM VAZORO.TBECF "
                                  " WHERE TRIM(NR_SERIE_EQUIPAMENTO)=") +
                   QuotedStr(d_.serie) + QStringLiteral("   AND CD_CNPJ=") + QuotedStr(d_.cnpj) +
                   (comIE ? QStringLiteral("   AND CD_IE=") + QuotedStr(d_.ieEmpresa) : QString()) +
                   QStringLiteral("   AND DT_CESSACAO IS NULL"
                                  " ORDER BY DT_AUTORIZACAO DESC, NR_ANO_AUTORIZACAO DESC, NR_PROCESSAMENTO DESC");
  withConnection(dm->spc(), [t] { t->Open(); });
  if (t->IsEmpty()) {
    t->Close();
    if (semLinha)
      *semLinha = true;
    return false;
  }
  t->First();
  ChaveAutorizacao c;
  c.ano = t->FieldByName(QStringLiteral("NR_ANO_AUTORIZACAO"))->Value();
  c.processamento = t->FieldByName(QStringLiteral("NR_PROCESSAMENTO"))->Value();
  c.autorizacao = t->FieldByName(QStringLiteral("DT_AUTORIZACAO"))->AsDateTime();
  c.tcr = t->FieldByName(QStringLiteral("CD_TCR_INTERVENTORA"))->Value();
  c.uap = t->FieldByName(QStringLiteral("CD_ATO_REGISTRO_UAP"))->Value();
  c.fab = t->FieldByName(QStringLiteral("NM_FABRICAO_UAP"))->Value();
  t->Close();
  chave_ = c;
  return true;
}

QString SeguimentoDaTransmissao::FiltroDaChave() const {
  return QStringLiteral(" NR_ANO_AUTORIZACAO=") + SqlValor(chave_->ano) + QStringLiteral("   AND NR_PROCESSAMENTO=") +
         SqlValor(chave_->processamento);
}

void SeguimentoDaTransmissao::Executa() {
  switch (d_.motivo) {
  case 1:
    LacracaoInicial();
    break;
  case 3:
    VersaoSB();
    break;
  case 4:
    Cessacao();
    break;
  default:
    break;
  }
  Recadastramento();
  if (d_.idSubstMFD > 0)
    SubstituicaoMFD();
}

void SeguimentoDaTransmissao::LacracaoInicial() {
  const QString V = ValoresAutorizacaoDeUso(d_);
  if (contingencia) {
    QString erro;
    if (!RegistraAutorizacaoPendente(contingencia, arquivoContingencia, d_.idAtestado, V, &erro))
      resumo_ += QStringLiteral("Registro local da Autorização de uso: Erro\n");
  }

  for (int i = 1; i <= 2; ++i) {
    Status(QStringLiteral("Gravando dados da Autorização de uso do ECF. Aguarde..."));
    try {
      LimpaClientDataSet(dm->cdsGenerico);
      dm->cdsGenerico->CommandText = QStringLiteral("INSERT INTO VAZORO.TBECF ") + V;
      Pausa(100);
      withConnection(dm->spc(), [] { dm->cdsGenerico->Execute(); });
      resumo_ += QStringLiteral("Autorização de uso do ECF: OK\n");
      break;
    } catch (const std::exception &) {
      resumo_ += QStringLiteral("Autorização de uso do ECF - Tentativa %1: Erro\n").arg(i);
      Pausa(500);
    }
  }

  if (d_.tipoDeUso == 1) {
    bool gravado = false;
    bool semLinha = false;
    for (int i = 1; i <= 3 && !gravado; ++i) {
      try {
        Pausa(300);
        if (!GaranteChave(true, &semLinha))
          continue;
        const ChaveAutorizacao &c = *chave_;
        const QString sql =
            InsertDoHistoricoPafUap(c.ano, c.processamento, c.tcr, d_.tp, d_.md5, c.uap, c.fab, c.autorizacao);
        Executa(dm->cdsTempo2, sql);
        resumo_ += QStringLiteral("Atualização de Histórico: OK\n");
        gravado = true;
      } catch (const std::exception &) {
        semLinha = false;
        resumo_ += QStringLiteral("Atualização de Histórico - Tentativa %1: Erro\n").arg(i);
        Pausa(300);
      }
    }
    // Three looks without the new row are a failure too, never a silence.
    if (!gravado && semLinha)
      resumo_ += QStringLiteral("Atualização de Histórico - Tentativa 3: Erro\n");
  }

  try {
    const qint64 n = Executa(
        dm->cdsTempo1, QStringLiteral(" UPDATE VAZORO.TBVOK_ECF_FAB SET   FL_AUTORIZADO=") +
                           QuotedStr(QStringLiteral("S")) + QStringLiteral("  WHERE TRIM(NR_SERIE_EQUIPAMENTO)=") +
                           QuotedStr(d_.serie) + QStringLiteral("    AND CD_CNPJ_USU=") + QuotedStr(d_.cnpj));
    resumo_ += n > 0 ? QStringLiteral("Flag de Autorização de novos ECF: OK\n")
                     : QStringLiteral("Flag de Autorização de novos ECF: Erro\n");
  } catch (const std::exception &) {
    resumo_ += QStringLiteral("Flag de Autorização de novos ECF: Erro\n");
  }
}

void SeguimentoDaTransmissao::VersaoSB() {
  const QString X = AtePrimeiroBranco(d_.versaoSbApos);
  for (int i = 1; i <= 3; ++i) {
    try {
      qint64 n = 0;
      if (GaranteChave(true))
        n = Executa(dm->cdsGenerico, QStringLiteral(" UPDATE VAZORO.TBECF SET CD_ATO_HOMOLOGATORIO=") + QuotedStr(X) +
                                         QStringLiteral("  WHERE CD_IE=") + QuotedStr(d_.ieEmpresa) +
                                         QStringLiteral("    AND TRIM(NR_SERIE_EQUIPAMENTO)=") + QuotedStr(d_.serie) +
                                         QStringLiteral("    AND CD_CNPJ=") + QuotedStr(d_.cnpj) +
                                         QStringLiteral("    AND") + FiltroDaChave());
      if (n > 0) {
        resumo_ += QStringLiteral("Atualização versão SB: OK\n");
        return;
      }
    } catch (const std::exception &) {
    }
    resumo_ += QStringLiteral("Atualização versão SB: Erro\n");
    Pausa(300);
  }
}

void SeguimentoDaTransmissao::Cessacao() {
  const QChar opcao = d_.flags.size() >= 2 ? d_.flags.at(1) : QChar(u'-');
  QString coluna;
  if (opcao == u'0' || opcao == u'1' || opcao == u'2')
    coluna = QStringLiteral("DT_CESSACAO");
  else if (opcao == u'3')
    coluna = QStringLiteral("DT_CANCELAMENTO");
  if (coluna.isEmpty())
    return;
  try {
    if (!GaranteChave(false))
      throw std::runtime_error("sem autorização de uso vigente");
    const qint64 n =
        Executa(dm->cdsGenerico, QStringLiteral("UPDATE VAZORO.TBECF SET ") + coluna + QStringLiteral(" = ") +
                                     SqlData(d_.transmissao) + QStringLiteral(" , CD_NM_ARQUIVO=") +
                                     QuotedStr(d_.nomeTDM.trimmed()) + QStringLiteral(",  CD_MD5_ARQUIVO=") +
                                     QuotedStr(d_.md5TDM.trimmed()) + QStringLiteral(" WHERE CD_CNPJ=") +
                                     QuotedStr(d_.cnpj) + QStringLiteral("   AND TRIM(NR_SERIE_EQUIPAMENTO)=") +
                                     QuotedStr(d_.serie) + QStringLiteral("   AND") + FiltroDaChave());
    if (n < 1)
      throw std::runtime_error("nenhuma autorização alterada");
    if (opcao == u'3')
      Executa(dm->cdsGenerico,
              QStringLiteral("INSERT INTO VAZORO.TBVOKCANCELAMENTO_ECF_MOTIVO ( NR_ANO_AUTORIZACAO, NR_PROCESSAMENTO, "
                             "CD_MOTIVO, DS_JUSTIFICATIVA  ) VALUES ( ") +
                  SqlValor(chave_->ano) + u',' + SqlValor(chave_->processamento) + u',' + SqlNumero(qint64(1)) + u',' +
                  QuotedStr(QStringLiteral("Arquivo TDM não foi gerado na cessação de uso - Emitida Certidão "
                                           "Eletrônica de Cancelamento da Autorização de Uso")) +
                  QStringLiteral(" )"));
    resumo_ += QStringLiteral("Cessação/Cancelamento de uso do ECF: OK\n");
  } catch (const std::exception &) {
    resumo_ += QStringLiteral("Cessação/Cancelamento de uso do ECF: Erro\n");
  }
}

void SeguimentoDaTransmissao::Recadastramento() {
  const QString R = d_.motivo == 4 ? QStringLiteral("DISPENSADO") : QStringLiteral("RECADASTRADO");
  for (int i = 1; i <= 3; ++i) {
    try {
      if (GaranteChave(d_.motivo == 3)) {
        QString sql = QStringLiteral(" UPDATE VAZORO.TBECF  SET DS_RECADASTRAMENTO=") + QuotedStr(R);
        if (d_.tipoDeUso == 1)
          sql += QStringLiteral("  WHERE TRIM(NR_SERIE_EQUIPAMENTO)=") + QuotedStr(d_.serie) +
                 QStringLiteral("    AND TRIM(CD_CNPJ)=") + QuotedStr(d_.cnpj);
        else
          sql += QStringLiteral("  WHERE CD_CNPJ=") + QuotedStr(d_.cnpj) +
                 QStringLiteral("    AND TRIM(NR_SERIE_EQUIPAMENTO)=") + QuotedStr(d_.serie);
        if (Executa(dm->cdsGenerico, sql + QStringLiteral("    AND") + FiltroDaChave()) > 0)
          return;
      }
    } catch (const std::exception &) {
    }
    Pausa(300);
  }
  resumo_ += QStringLiteral("Atualização de Recadastramento: Erro\n");
}

void SeguimentoDaTransmissao::SubstituicaoMFD() {
  for (int i = 1; i <= 2; ++i) {
    try {
      const qint64 n =
          Executa(dm->cdsGenerico, QStringLiteral(" UPDATE VAZORO.TBVOK_SUBST_MFD  SET ID_ATESTADO=") +
                                       SqlNumero(d_.idAtestado) + QStringLiteral(" WHERE TRIM(CD_ECF_NUM_FAB)=") +
                                       QuotedStr(d_.numFab.trimmed()) + QStringLiteral("   AND ID_ATESTADO IS NULL"));
      if (n > 0) {
        resumo_ += QStringLiteral("Atualização de Substituição MFD: OK\n");
        return;
      }
    } catch (const std::exception &) {
    }
    resumo_ += QStringLiteral("Atualização de Substituição MFD - Tentativa %1: Erro\n").arg(i);
    Pausa(300);
  }
}
