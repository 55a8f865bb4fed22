/*
 * Gives the validation report's frame tests a certificate and the form around it, kept in hash
 * tables and one dataset of acts that a test edits before it runs a frame. atestado() and
 * contexto() hand the frame code lambdas that capture this object. Reads therefore see the tables
 * as they are at call time, and writes (grava, DefineTexto, Habilita, GeraListaECF) land back in
 * them for the test to inspect, so the Certificado must outlive both results. linhas() runs one
 * frame on a fresh report and keeps only its error and warning lines, in the E|/A| shape that E()
 * and A() build for expected values.
 */
#pragma once
// What the validation report's frame tests stand on: a certificate and the
// certificate form around it, as tables.
#include "core/uFunString.h"
#include "core/uLoginState.h"
#include "documents/uValidaAtestado.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/Clock.h"

#include <QHash>
#include <QSet>
#include <QTextBlock>
#include <QTextEdit>
#include <functional>
#include <vector>

#include <gtest/gtest.h>
#include <ostream>

// gtest calls a PrintTo it can find for a value's type when a check fails, so a QString shows as
// its quoted UTF-8 text.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
// A list shows in braces with its items joined by " | ", the form in which a failed comparison of
// linhas() results is read.
inline void PrintTo(const QStringList &l, std::ostream *os) {
  *os << '{' << l.join(QStringLiteral(" | ")).toStdString() << '}';
}

// A certificate that passes every rule of frames 01 to 04 and 13, and the
// certificate form around it.
class Certificado {
 public:
  // campos holds the certificate's stored values by column name: texts as QString, the previous
  // certificate's id as a qlonglong, and the intervention's start and end as QDateTime.
  Certificado() {
    campos = {{QStringLiteral("NM_EMITENTE"), QStringLiteral("ASSISTEC AUTOMAÇÃO COMERCIAL LTDA")},
              {QStringLiteral("CD_EMITENTE_CNPJ"), QStringLiteral("11222333000181")},
              {QStringLiteral("CD_EMITENTE_IE"), QStringLiteral("1002003004154")},
              {QStringLiteral("CD_EMITENTE_TCR"), QStringLiteral("000018")},
              {QStringLiteral("DS_EMITENTE_ENDERECO"), QStringLiteral("RUA DAS FLORES, 120")},
              {QStringLiteral("DS_EMITENTE_BAIRRO"), QStringLiteral("CENTRO")},
              {QStringLiteral("DS_EMITENTE_CIDADE"), QStringLiteral("VILA NOVA")},
              {QStringLiteral("CD_EMITENTE_CEP"), QStringLiteral("70000100")},
              {QStringLiteral("SG_EMITENTE_UF"), QStringLiteral("QZ")},
              {QStringLiteral("NM_EMPRESA"), QStringLiteral("Erro & Aviso Comércio Ltda")},
              {QStringLiteral("CD_EMPRESA_CNPJ"), QStringLiteral("78901234000105")},
              {QStringLiteral("CD_EMPRESA_IE"), QStringLiteral("1002003004642")},
              {QStringLiteral("CD_EMPRESA_IM"), QStringLiteral("0012345")},
              {QStringLiteral("DS_EMPRESA_ENDERECO"), QStringLiteral("RUA BOA VISTA, 15")},
              {QStringLiteral("DS_EMPRESA_BAIRRO"), QStringLiteral("VILA ESPERANÇA")},
              {QStringLiteral("DS_EMPRESA_MUNICIPIO"), QStringLiteral("VILA NOVA")},
              {QStringLiteral("CD_EMPRESA_CEP"), QStringLiteral("70010015")},
              {QStringLiteral("SG_EMPRESA_UF"), QStringLiteral("QZ")},
              {QStringLiteral("CD_ECF_NUMFAB"), QStringLiteral("FT0100000123")},
              {QStringLiteral("CD_ECF_ATO"), QStringLiteral("001/2015")},
              {QStringLiteral("CD_ECF_TIPO_EQUIP"), QStringLiteral("ECF-IF")},
              {QStringLiteral("CD_ECF_MARCA"), QStringLiteral("FISCALTEC")},
              {QStringLiteral("CD_ECF_MODELO"), QStringLiteral("FT-2000")},
              {QStringLiteral("DS_ECF_VERSAO_SB"), QStringLiteral("01.00.05")},
              {QStringLiteral("DS_INTERV_LOCAL"), QStringLiteral("1 - ESTABELECIMENTO DO USUÁRIO")},
              {QStringLiteral("DS_INTERV_MOTIVO"), QStringLiteral("02 - MANUTENÇÃO")},
              {QStringLiteral("DS_INTERV_SERVICO"), QStringLiteral("102 - LIMPEZA")},
              {QStringLiteral("ID_INTERV_ATS_ANTERIOR"), qlonglong(1)},
              {QStringLiteral("NM_INTERV_EMP_ANTERIOR"), QStringLiteral("ASSISTEC")},
              {QStringLiteral("DT_INTERV_INICIO"), QDateTime(QDate(2025, 3, 13), QTime(0, 0))},
              {QStringLiteral("DT_INTERV_TERMINO"), QDateTime(QDate(2025, 3, 14), QTime(0, 0))},
              {QStringLiteral("CD_TECNICO_CPF"), QStringLiteral("12345678909")},
              {QStringLiteral("CD_TECNICO_IDENTIDADE"), QStringLiteral("1234567")},
              {QStringLiteral("NM_TECNICO_NOME"), QStringLiteral("JOSE CARLOS PEREIRA")}};
    // textos is what each form control shows, by control name; Texto() of a name not listed gives
    // an empty QString, the default value QHash::value returns.
    textos = {{QStringLiteral("DbComboNumFab"), QStringLiteral("FT0100000123")},
              {QStringLiteral("DbComboMotivo"), QStringLiteral("02 - MANUTENÇÃO")},
              {QStringLiteral("DbComboLocal"), QStringLiteral("1 - ESTABELECIMENTO DO USUÁRIO")},
              {QStringLiteral("DBComboServico"), QStringLiteral("102 - LIMPEZA")},
              {QStringLiteral("CD_EMPRESA_CNPJ"), QStringLiteral("78901234000105")},
              {QStringLiteral("CD_ECF_ATO"), QStringLiteral("001/2015")}};
    // itens lists the choices three combos offer; Itens() of any other combo gives an empty list.
    itens = {{QStringLiteral("DbComboNumFab"), {QStringLiteral("FT0100000123")}},
             {QStringLiteral("DbComboMotivo"), {QStringLiteral("01 - LACRAÇÃO"), QStringLiteral("02 - MANUTENÇÃO")}},
             {QStringLiteral("DBComboServico"), {QStringLiteral("101 - TROCA SB"), QStringLiteral("102 - LIMPEZA")}}};
    atos.setObjectName(QStringLiteral("cdsAtoHomologatorio"));
    DataPacket p;
    // The field order here is the order of the values in each row below.
    p.fields = {{QStringLiteral("CD_ATO_HOMOLOGATORIO"), FieldType::String, 20},
                {QStringLiteral("ID_STATUS"), FieldType::Integer},
                {QStringLiteral("CD_FORMATO_NUM_FABRICACAO"), FieldType::String, 20},
                {QStringLiteral("TP_ATO_HOMOLOGATORIO"), FieldType::String, 10},
                {QStringLiteral("DS_MARCA_ECF"), FieldType::String, 30},
                {QStringLiteral("DS_MODELO_ECF"), FieldType::String, 30},
                {QStringLiteral("DS_VERSAO_SOFTWARE_BASICO"), FieldType::String, 20}};
    // The first act agrees with campos on act, equipment type, brand, model and software version
    // and has ID_STATUS 1; the third has ID_STATUS 0.
    p.rows = {{QStringLiteral("001/2015"), 1, QStringLiteral("FT0199999999"), QStringLiteral("ECF-IF"),
               QStringLiteral("FISCALTEC"), QStringLiteral("FT-2000"), QStringLiteral("01.00.05")},
              {QStringLiteral("AB/2020"), 1, QStringLiteral("AB1_9999"), QStringLiteral("ECF-IF"),
               QStringLiteral("XPTO"), QStringLiteral("X-1"), QStringLiteral("1.0")},
              {QStringLiteral("00234/2010"), 0, QStringLiteral("INDEFINIDO"), QStringLiteral("ECF-IF"),
               QStringLiteral("DARUMA"), QStringLiteral("D-1"), QStringLiteral("1.0")}};
    atos.LoadFromPacket(p);
  }

  // The field list is lista in its order, then one entry per rotulos pair with false as its third
  // member, in QHash order, which is unspecified. le reads campos at call time. grava updates
  // campos and also appends the name to gravados, so a test can see which fields a frame wrote and
  // in what order, duplicates included.
  AtestadoEmValidacao atestado() {
    AtestadoEmValidacao a;
    a.le = [this](const QString &c) { return campos.value(c); };
    a.campos = lista;
    for (auto i = rotulos.begin(); i != rotulos.end(); ++i)
      a.campos.append({i.key(), i.value(), false});
    a.grava = [this](const QString &c, const QVariant &v) {
      campos[c] = v;
      gravados << c;
    };
    return a;
  }
  // Most callbacks read members when they are called, so a test may change those members after
  // building the context. TipoDeUso and MotivoIntervencao are copied here, so tipoDeUso and motivo
  // must be set before this call. DataServidor and LacracaoResultado are fixed values, not read
  // from members.
  ContextoDaValidacao contexto() {
    ContextoDaValidacao c;
    c.Texto = [this](const QString &n) { return textos.value(n); };
    c.Itens = [this](const QString &n) { return itens.value(n); };
    c.DefineTexto = [this](const QString &n, const QString &t) { textos[n] = t; };
    c.Habilita = [this](const QString &n, bool h) { habilitados[n] = h; };
    // Only records each mode asked for, in call order, in modos; no list is made.
    c.GeraListaECF = [this](int modo) { modos << modo; };
    // Both arguments are ignored: every call returns recusaDaInicializacao as it stands at that
    // moment.
    c.DataInicializacao = [this](const QString &, const QString &) { return recusaDaInicializacao; };
    c.ExisteInformacaoISSQN = [this] { return issqn; };
    // An edit counts as read-only exactly when its name is in somenteLeitura.
    c.SomenteLeitura = [this](const QString &n) { return somenteLeitura.contains(n); };
    c.Parametros_Autorizacao_Subst_MFD = [this](const QString &) { return pedidoSubstMFD; };
    c.fQtdeLacresExterno = [this](const QString &) { return lacresExternos; };
    c.TipoDeUso = tipoDeUso;
    c.MotivoIntervencao = motivo;
    c.DataServidor = QDateTime(QDate(2025, 3, 14), QTime(10, 15));
    c.LacracaoResultado = 1;
    return c;
  }

  // The error and warning lines a frame writes.
  QStringList linhas(void (*quadro)(Certificado &, RelatorioDeValidacao &)) {
    // A new report on each call, so lines from an earlier run never mix with this one's.
    RelatorioDeValidacao r;
    quadro(*this, r);
    QStringList l;
    // Lines of any other type are dropped; each kept line is its text with E| or A| in front.
    for (const LinhaDoRelatorio &x : r.linhas())
      if (x.tipo == TipoDeLinha::Erro || x.tipo == TipoDeLinha::Aviso)
        l << (x.tipo == TipoDeLinha::Erro ? QStringLiteral("E|") : QStringLiteral("A|")) + x.texto;
    return l;
  }

  // grava writes here as well as le reading from it, so after a frame it holds what the frame
  // stored.
  QHash<QString, QVariant> campos;
  QHash<QString, QString> textos;
  QHash<QString, QStringList> itens;
  // Filled by Habilita: the last enabled state set for each control name.
  QHash<QString, bool> habilitados;
  QStringList gravados;
  QList<int> modos;
  QString recusaDaInicializacao;
  bool issqn = false;
  QList<CampoDoAtestado> lista;    // fields in order, with labels
  QHash<QString, QString> rotulos; // more labels (certificate)
  QSet<QString> somenteLeitura;    // read-only edits of the form
  int pedidoSubstMFD = 0;          // open MFD replacement request
  int lacresExternos = 2;          // external seals of the act
  QSet<QString> autorizados;       // seals inside the company's batches
  QStringList consultados;         // seals whose batch was asked for
  int motivo = 2;
  int tipoDeUso = 1;
  int lacracao = 1;
  int tag = 0;
  QString uap, md5;
  QDateTime hoje = QDateTime(QDate(2025, 3, 14), QTime(10, 15));
  ClientDataSet atos;
};

// The line linhas() would return for an error or warning whose text is two spaces, the word Erro
// or Aviso, a dash and t; t is read as UTF-8, so accented literals match.
inline QString E(const char *t) { return QStringLiteral("E|  Erro - ") + QString::fromUtf8(t); }
inline QString A(const char *t) { return QStringLiteral("A|  Aviso - ") + QString::fromUtf8(t); }
