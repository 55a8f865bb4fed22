// The heaviest statements the client sends, through the engine, against the
// same statements written by hand for SQLite, on a database of 100,000
// certificates and 20,000 ECFs.
#include "Bench.h"
#include "engine/Engine.h"

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <sqlite3.h>

namespace {

constexpr int kEcfs = 20000;
constexpr int kAtestados = 100000;
constexpr int kEmpresas = 200;
constexpr int kMarcas = 20;
constexpr int kAtos = 100;
const QString kIeConsultado = QStringLiteral("1002003000007"); // 10 ECFs, three of them with 1,500 certificates
// Keys start past the demo rows the schema folder brings.
constexpr int kTcrBase = 500000;
constexpr int kMarcaBase = 900;
constexpr int kAtestadoBase = 1000000;
const QString kTcr = QStringLiteral("500001");
const QString kIeEmpresa = QStringLiteral("1002004000001");

QString serie(int ecf) { return QStringLiteral("FT%1").arg(ecf, 10, 10, QLatin1Char('0')); }
QString ieContribuinte(int ecf) { return QStringLiteral("100200300%1").arg(ecf / 10, 4, 10, QLatin1Char('0')); }

// Runs one statement on the raw connection inside a transaction of inserts.
class Lote {
 public:
  Lote(sqlite3 *db, const char *sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK)
      printf("  insert not prepared: %s\n", sqlite3_errmsg(db));
  }
  ~Lote() { sqlite3_finalize(st_); }
  Lote &t(int i, const QString &v) {
    const QByteArray b = v.toUtf8();
    sqlite3_bind_text(st_, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Lote &n(int i, double v) {
    sqlite3_bind_double(st_, i, v);
    return *this;
  }
  void run() {
    if (sqlite3_step(st_) != SQLITE_DONE && !falhou_) {
      falhou_ = true;
      printf("  insert failed: %s\n", sqlite3_errmsg(db_));
    }
    sqlite3_reset(st_);
  }

 private:
  sqlite3 *db_;
  sqlite3_stmt *st_ = nullptr;
  bool falhou_ = false;
};

void povoa(sqlite3 *db) {
  sqlite3_exec(db, "PRAGMA foreign_keys=OFF; BEGIN", nullptr, nullptr, nullptr);
  {
    Lote m(db, "INSERT INTO VAZORO.TBMARCA_ECF (ID_MARCA_ECF, DS_MARCA_ECF, CD_IE_FAB) VALUES (?,?,?)");
    for (int i = 1; i <= kMarcas; ++i)
      m.n(1, kMarcaBase + i)
          .t(2, QStringLiteral("MARCA%1").arg(i))
          .t(3, QStringLiteral("1002005%1").arg(i, 6, 10, QLatin1Char('0')))
          .run();
    Lote a(db, "INSERT INTO VAZORO.TBATO_HOMOLOGATORIO (CD_ATO_HOMOLOGATORIO, TP_ATO_HOMOLOGATORIO, DS_MARCA_ECF, "
               "DS_MODELO_ECF, DS_VERSAO_SOFTWARE_BASICO, DS_MFD, DS_PROTECAO_SB, DS_PROTECAO_MFD, QT_LACRES_EXT, "
               "CD_CNI) VALUES (?,?,?,'MODELO','01.00.00','SIM','LACRE','CHAVE',2,'123456')");
    for (int i = 0; i < kAtos; ++i)
      a.t(1, QStringLiteral("ATO%1").arg(i, 4, 10, QLatin1Char('0')))
          .t(2, i % 4 == 0 ? QStringLiteral("ECF-MFB") : QStringLiteral("ECF-IF"))
          .t(3, QStringLiteral("MARCA%1").arg(i % kMarcas + 1))
          .run();
  }
  {
    Lote e(db, "INSERT INTO VAZORO.TBEMPRESA_INTERVENTORA (CD_TCR, NM_EMPRESA_INTERVENTORA, CD_CNPJ, CD_IE, "
               "DS_ENDERECO, DS_BAIRRO, DS_MUNICIPIO, CD_CEP, CD_UF, DS_FONE, DS_EMAIL, NM_RESPONSAVEL, ID_SITUACAO, "
               "SN_ACESSO, FL_ACESSO_INICIAL) VALUES (?,?,?,?,'RUA A','CENTRO','CAPITAL','01000000','QZ','1','a@b',"
               "'RESP',1,'x','N')");
    Lote t(db, "INSERT INTO VAZORO.TBTECNICO_INTERVENTOR (CD_CPF, DS_NOME, CD_DOC_IDENTIDADE, CD_TCR_INTERVENTORA, "
               "DT_INICIO, SN_ACESSO, FL_ACESSO_INICIAL) VALUES (?,?,'123',?,44000,'x','S')");
    Lote c(db, "INSERT INTO VAZORO.TBMARCA_ECF_CREDENCIADA (ID_MARCA_CREDENCIADA, CD_TCR_INTERVENTORA, ID_MARCA_ECF) "
               "VALUES (?,?,?)");
    for (int i = 1; i <= kEmpresas; ++i) {
      const QString tcr = QString::number(kTcrBase + i);
      e.t(1, tcr)
          .t(2, QStringLiteral("INTERVENTORA %1 LTDA").arg(i))
          .t(3, QStringLiteral("11222333%1").arg(i, 6, 10, QLatin1Char('0')))
          .t(4, QStringLiteral("100200400%1").arg(i, 4, 10, QLatin1Char('0')))
          .run();
      for (int k = 0; k < 25; ++k)
        t.t(1, QStringLiteral("9%1").arg(i * 100 + k, 10, 10, QLatin1Char('0')))
            .t(2, QStringLiteral("TECNICO %1").arg(k))
            .t(3, tcr)
            .run();
      for (int m = 0; m < 5; ++m)
        c.n(1, 100000 + i * 10 + m).t(2, tcr).n(3, kMarcaBase + (i + m * 3) % kMarcas + 1).run();
    }
  }
  {
    Lote e(db, "INSERT INTO VAZORO.TBECF (NR_ANO_AUTORIZACAO, NR_PROCESSAMENTO, CD_IE, CD_CNPJ, CD_ATO_HOMOLOGATORIO, "
               "NR_SERIE_EQUIPAMENTO, DT_AUTORIZACAO, FL_CONFIRMADO, TP_ACESSORIO, CD_MD5, DS_RECADASTRAMENTO) "
               "VALUES (2020,?,?,?,?,?,?,'S','PAF',?,'RECADASTRADO')");
    Lote f(db, "INSERT INTO VAZORO.TBVOK_ECF_FAB (FL_AUTORIZADO, NR_SERIE_EQUIPAMENTO, DT_TRANSMISSAO, CD_CNI, "
               "CD_CNPJ_USU, CD_IE_USU, CD_CNPJ_INT, CD_IE_INT, NM_INTERVENTORA, CD_CPAD_DE, CD_CPAD_AE, "
               "CD_ATO_HOMOLOGATORIO) VALUES (?,?,?,'123456',?,?,'11222333000001',?,'INTERVENTORA','D','A',?)");
    for (int i = 0; i < kEcfs; ++i) {
      const QString ato = QStringLiteral("ATO%1").arg(i % kAtos, 4, 10, QLatin1Char('0'));
      const QString cnpj = QStringLiteral("9988%1").arg(i / 10, 10, 10, QLatin1Char('0'));
      e.n(1, 500000 + i)
          .t(2, ieContribuinte(i))
          .t(3, cnpj)
          .t(4, ato)
          .t(5, serie(i))
          .n(6, 43000 + i % 2000)
          .t(7, QStringLiteral("%1").arg(i % 500, 32, 16, QLatin1Char('0')))
          .run();
      f.t(1, i % 50 == 0 ? QStringLiteral("N") : QStringLiteral("S"))
          .t(2, serie(i))
          .n(3, 44000 + i % 1500)
          .t(4, cnpj)
          .t(5, ieContribuinte(i))
          .t(6, QStringLiteral("100200400%1").arg(i % kEmpresas + 1, 4, 10, QLatin1Char('0')))
          .t(7, ato)
          .run();
    }
  }
  {
    // The consulted taxpayer's first three ECFs carry 1,500 certificates
    // each (as the demo's serials do); the rest is spread over the others.
    std::vector<int> ecfDe;
    ecfDe.reserve(kAtestados);
    const int primeiro = 70; // ECFs 70..79 belong to kIeConsultado
    for (int k = 0; k < 3; ++k)
      ecfDe.insert(ecfDe.end(), 1500, primeiro + k);
    for (int i = 0; int(ecfDe.size()) < kAtestados; ++i)
      ecfDe.push_back(i % kEcfs);
    std::rotate(ecfDe.begin(), ecfDe.begin() + 2000, ecfDe.end()); // numbers interleaved
    Lote a(db, "INSERT INTO VAZORO.TBVOK_INTERVENCOES (ID_ATESTADO, CD_ECF_NUMFAB, QT_CRO_APOS, CD_EMITENTE_TCR, "
               "CD_EMITENTE_IE, DT_TRANSMISSAO, NR_LAC_EXT_APLIC_APOS1, NR_LAC_EXT_APLIC_APOS2, "
               "NR_LAC_EXT_APLIC_APOS3, NM_EMPRESA, DS_INTERV_MOTIVO) VALUES (?,?,?,?,?,?,'L1','L2','L3','EMPRESA',"
               "'02 - MANUTENCAO')");
    for (int i = 0; i < kAtestados; ++i)
      a.n(1, kAtestadoBase + i + 1)
          .t(2, serie(ecfDe[size_t(i)]))
          .n(3, i % 97)
          .t(4, QString::number(kTcrBase + i % kEmpresas + 1))
          .t(5, QStringLiteral("100200400%1").arg(i % kEmpresas + 1, 4, 10, QLatin1Char('0')))
          .n(6, 43000 + i / 50.0)
          .run();
  }
  sqlite3_exec(db, "COMMIT; ANALYZE", nullptr, nullptr, nullptr);
}

struct Comando {
  const char *nome;
  QString oracle;    // as the client sends it
  QByteArray sqlite; // the same, written by hand for SQLite
};

// Raw SQLite: prepare, step every row reading every column, finalize.
int executaBruto(sqlite3 *db, const QByteArray &sql) {
  sqlite3_stmt *st = nullptr;
  if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
    printf("  raw statement failed: %s\n", sqlite3_errmsg(db));
    return -1;
  }
  int linhas = 0;
  const int n = sqlite3_column_count(st);
  while (sqlite3_step(st) == SQLITE_ROW) {
    ++linhas;
    for (int c = 0; c < n; ++c) {
      switch (sqlite3_column_type(st, c)) {
      case SQLITE_TEXT:
        (void)sqlite3_column_text(st, c);
        break;
      case SQLITE_FLOAT:
        (void)sqlite3_column_double(st, c);
        break;
      case SQLITE_INTEGER:
        (void)sqlite3_column_int64(st, c);
        break;
      default:
        break;
      }
    }
  }
  sqlite3_finalize(st);
  return linhas;
}

// Best of `vezes` runs, in milliseconds.
double melhor(int vezes, const std::function<void()> &f) {
  double m = 1e18;
  for (int i = 0; i < vezes; ++i) {
    QElapsedTimer t;
    t.start();
    f();
    m = std::min(m, t.nsecsElapsed() / 1e6);
  }
  return m;
}

QString listaDeSeries() {
  QStringList s;
  for (int i = 70; i < 80; ++i)
    s << QStringLiteral("'%1'").arg(serie(i));
  s << QStringLiteral("'-'");
  return s.join(u',');
}

std::vector<Comando> comandos() {
  const QString series = listaDeSeries();
  const QString pontos = QStringLiteral("'............'");
  std::vector<Comando> c;
  c.push_back(
      {"G.1 authorised ECFs of a taxpayer",
       QStringLiteral(
           "SELECT DISTINCT CASE WHEN E.DT_CESSACAO IS NULL AND E.DT_CANCELAMENTO IS NOT NULL THEN "
           "'Exclusivo_Cessacao' ELSE 'Normal' END \"Status_ECF\", E.CD_IE \"IE_usuario\", E.CD_CNPJ "
           "\"CNPJ_usuario\", E.DS_RECADASTRAMENTO \"Status_Recadastramento\", E.DT_AUTORIZACAO "
           "\"Data_Autorizacao\", E.NR_SERIE_EQUIPAMENTO \"Nr_Serie\", A1.CD_ATO_HOMOLOGATORIO \"Ato_Registro_ECF\", "
           "A1.DS_MARCA_ECF \"Marca_ECF\", A1.DS_MODELO_ECF \"Modelo_ECF\", A1.DS_VERSAO_SOFTWARE_BASICO "
           "\"Versao_SB_ECF\", A1.DS_MFD \"MFD\", A1.DS_PROTECAO_SB \"Protecao_SB\", A1.DS_PROTECAO_MFD "
           "\"Protecao_MFD\", E.TP_ACESSORIO \"Tipo_Acessorio\", TO_CHAR(E.NM_FABRICAO_UAP) \"Nr_Fabricacao_UAP\", "
           "E.CD_MD5 \"MD5\", E.DT_CESSACAO \"Data_Cessacao\", E.DT_CANCELAMENTO \"Data_Cancelamento\", "
           "'Inexistente' \"Atestado_Anterior\", %1 \"Qtde_CRO_Apos\", %1 \"TCR_Interventora_Anterior\", %1 "
           "\"Lacre_Ant_Aplicado_1\", %1 \"Lacre_Ant_Aplicado_2\", %1 \"Lacre_Ant_Aplicado_3\" FROM VazORO.TBECF E, "
           "VazORO.TBATO_HOMOLOGATORIO A1, VazORO.TBMARCA_ECF M, VazORO.TBMARCA_ECF_CREDENCIADA C WHERE E.CD_IE = "
           "'%2' AND E.NR_SERIE_EQUIPAMENTO IS NOT NULL AND E.CD_ATO_HOMOLOGATORIO = A1.CD_ATO_HOMOLOGATORIO AND "
           "A1.DS_MARCA_ECF = M.DS_MARCA_ECF AND C.ID_MARCA_ECF = M.ID_MARCA_ECF AND (M.CD_IE_FAB = '%3' OR "
           "A1.TP_ATO_HOMOLOGATORIO <> 'ECF-MFB' OR 0 = 2) AND (E.DT_CESSACAO IS NULL AND C.DT_FIM IS NULL) AND "
           "C.CD_TCR_INTERVENTORA = '%4' ORDER BY E.NR_SERIE_EQUIPAMENTO")
           .arg(pontos, kIeConsultado, kIeEmpresa, kTcr),
       QStringLiteral(
           "SELECT DISTINCT CASE WHEN E.DT_CESSACAO IS NULL AND E.DT_CANCELAMENTO IS NOT NULL THEN "
           "'Exclusivo_Cessacao' ELSE 'Normal' END, E.CD_IE, E.CD_CNPJ, E.DS_RECADASTRAMENTO, E.DT_AUTORIZACAO, "
           "E.NR_SERIE_EQUIPAMENTO, A1.CD_ATO_HOMOLOGATORIO, A1.DS_MARCA_ECF, A1.DS_MODELO_ECF, "
           "A1.DS_VERSAO_SOFTWARE_BASICO, A1.DS_MFD, A1.DS_PROTECAO_SB, A1.DS_PROTECAO_MFD, E.TP_ACESSORIO, "
           "CAST(E.NM_FABRICAO_UAP AS TEXT), E.CD_MD5, E.DT_CESSACAO, E.DT_CANCELAMENTO, 'Inexistente', %1, %1, %1, "
           "%1, %1 FROM VAZORO.TBECF E JOIN VAZORO.TBATO_HOMOLOGATORIO A1 ON E.CD_ATO_HOMOLOGATORIO = "
           "A1.CD_ATO_HOMOLOGATORIO JOIN VAZORO.TBMARCA_ECF M ON A1.DS_MARCA_ECF = M.DS_MARCA_ECF JOIN "
           "VAZORO.TBMARCA_ECF_CREDENCIADA C ON C.ID_MARCA_ECF = M.ID_MARCA_ECF WHERE E.CD_IE = '%2' AND "
           "(M.CD_IE_FAB = '%3' OR A1.TP_ATO_HOMOLOGATORIO <> 'ECF-MFB') AND E.DT_CESSACAO IS NULL AND C.DT_FIM IS "
           "NULL AND C.CD_TCR_INTERVENTORA = '%4' ORDER BY E.NR_SERIE_EQUIPAMENTO")
           .arg(pontos, kIeConsultado, kIeEmpresa, kTcr)
           .toUtf8()});
  c.push_back({"G.1 latest certificate of each ECF",
               QStringLiteral("SELECT DISTINCT A.ID_ATESTADO, A.CD_ECF_NUMFAB, A.QT_CRO_APOS, A.CD_EMITENTE_TCR, "
                              "A.NR_LAC_EXT_APLIC_APOS1, A.NR_LAC_EXT_APLIC_APOS2, A.NR_LAC_EXT_APLIC_APOS3 FROM "
                              "VAZORO.TBVOK_INTERVENCOES A WHERE A.CD_ECF_NUMFAB IN (%1) AND A.ID_ATESTADO = (SELECT "
                              "MAX(X.ID_ATESTADO) FROM VAZORO.TBVOK_INTERVENCOES X WHERE X.CD_ECF_NUMFAB = "
                              "A.CD_ECF_NUMFAB) AND A.CD_ECF_NUMFAB IS NOT NULL")
                   .arg(series),
               QStringLiteral("SELECT DISTINCT A.ID_ATESTADO, A.CD_ECF_NUMFAB, A.QT_CRO_APOS, A.CD_EMITENTE_TCR, "
                              "A.NR_LAC_EXT_APLIC_APOS1, A.NR_LAC_EXT_APLIC_APOS2, A.NR_LAC_EXT_APLIC_APOS3 FROM "
                              "VAZORO.TBVOK_INTERVENCOES A WHERE A.CD_ECF_NUMFAB IN (%1) AND A.ID_ATESTADO = (SELECT "
                              "MAX(X.ID_ATESTADO) FROM VAZORO.TBVOK_INTERVENCOES X WHERE X.CD_ECF_NUMFAB = "
                              "A.CD_ECF_NUMFAB)")
                   .arg(series)
                   .toUtf8()});
  c.push_back({"C pending initialisations of a company",
               QStringLiteral("SELECT CASE WHEN F.FL_AUTORIZADO = 'S' THEN 'Autorizado' WHEN F.FL_AUTORIZADO = 'N' "
                              "THEN 'Pendente' WHEN F.FL_AUTORIZADO = 'C' THEN 'Cancelado' END \"Status_ECF\", "
                              "TO_DATE('14/03/2025','dd/mm/yyyy')-trunc(F.DT_TRANSMISSAO) \"Tempo-Dias\", F.* FROM "
                              "VAZORO.TBVOK_ECF_FAB F WHERE F.FL_AUTORIZADO = 'N' AND TRIM(F.CD_IE_INT) = '%1' ORDER "
                              "BY TO_DATE('14/03/2025','dd/mm/yyyy')-trunc(F.DT_TRANSMISSAO) DESC")
                   .arg(kIeEmpresa),
               QStringLiteral("SELECT CASE F.FL_AUTORIZADO WHEN 'S' THEN 'Autorizado' WHEN 'N' THEN 'Pendente' WHEN "
                              "'C' THEN 'Cancelado' END, 45730 - CAST(F.DT_TRANSMISSAO AS INTEGER), F.* FROM "
                              "VAZORO.TBVOK_ECF_FAB F WHERE F.FL_AUTORIZADO = 'N' AND TRIM(F.CD_IE_INT) = '%1' ORDER "
                              "BY 2 DESC")
                   .arg(kIeEmpresa)
                   .toUtf8()});
  c.push_back(
      {"login: the company by its IE",
       QStringLiteral("SELECT * FROM VAZORO.TBEMPRESA_INTERVENTORA WHERE CD_IE='%1'").arg(kIeEmpresa),
       QStringLiteral("SELECT * FROM VAZORO.TBEMPRESA_INTERVENTORA WHERE CD_IE='%1'").arg(kIeEmpresa).toUtf8()});
  c.push_back({"login: a technician's companies",
               QStringLiteral("SELECT I.CD_IE,I.NM_EMPRESA_INTERVENTORA,I.CD_TCR FROM  VAZORO.TBTECNICO_INTERVENTOR T, "
                              "VAZORO.TBEMPRESA_INTERVENTORA I WHERE T.CD_TCR_INTERVENTORA=I.CD_TCR   AND "
                              "I.ID_SITUACAO=1   AND T.DT_FIM IS NULL   AND T.CD_CPF='90000000107' ORDER BY "
                              "I.NM_EMPRESA_INTERVENTORA"),
               QByteArray("SELECT I.CD_IE, I.NM_EMPRESA_INTERVENTORA, I.CD_TCR FROM VAZORO.TBTECNICO_INTERVENTOR T "
                          "JOIN VAZORO.TBEMPRESA_INTERVENTORA I ON T.CD_TCR_INTERVENTORA = I.CD_TCR WHERE "
                          "I.ID_SITUACAO = 1 AND T.DT_FIM IS NULL AND T.CD_CPF = '90000000107' ORDER BY 2")});
  c.push_back({"login: the company's technicians (A.1)",
               QStringLiteral("SELECT   DECODE (  T.FL_ACESSO_INICIAL,'X', 'Indefinida','S', 'Gerada','N', "
                              "'Iniciada'   ) FL_ACESSO_INICIAL, T.CD_CPF, T.DS_NOME, T.CD_DOC_IDENTIDADE, "
                              "T.CD_TCR_INTERVENTORA, T.DT_INICIO, T.DT_FIM, T.SN_ACESSO, T.DT_ACESSO_VALIDADE,  "
                              "T.FL_BLOQUEIO_USR  from VAZORO.TBTECNICO_INTERVENTOR T, VAZORO.TBEMPRESA_INTERVENTORA "
                              "I  WHERE T.CD_TCR_INTERVENTORA=I.CD_TCR    AND I.ID_SITUACAO=1   AND T.DT_FIM is NULL  "
                              " AND T.CD_TCR_INTERVENTORA='%1'")
                   .arg(kTcr),
               QStringLiteral("SELECT CASE T.FL_ACESSO_INICIAL WHEN 'X' THEN 'Indefinida' WHEN 'S' THEN 'Gerada' WHEN "
                              "'N' THEN 'Iniciada' END, T.CD_CPF, T.DS_NOME, T.CD_DOC_IDENTIDADE, "
                              "T.CD_TCR_INTERVENTORA, T.DT_INICIO, T.DT_FIM, T.SN_ACESSO, T.DT_ACESSO_VALIDADE, "
                              "T.FL_BLOQUEIO_USR FROM VAZORO.TBTECNICO_INTERVENTOR T JOIN "
                              "VAZORO.TBEMPRESA_INTERVENTORA I ON T.CD_TCR_INTERVENTORA = I.CD_TCR WHERE "
                              "I.ID_SITUACAO = 1 AND T.DT_FIM IS NULL AND T.CD_TCR_INTERVENTORA = '%1'")
                   .arg(kTcr)
                   .toUtf8()});
  c.push_back({"result viewer: a previous certificate",
               QStringLiteral("SELECT * FROM VAZORO.TBVOK_INTERVENCOES WHERE ID_ATESTADO=1073456"),
               QByteArray("SELECT * FROM VAZORO.TBVOK_INTERVENCOES WHERE ID_ATESTADO=1073456")});
  return c;
}

} // namespace

VOKE_BENCH(engine_heavy_statements) {
  QTemporaryDir tmp;
  const QString path = QDir(tmp.path()).filePath(QStringLiteral("bench.db"));
  Engine::createDatabase(path, QStringLiteral(VOKE_SOURCE_DIR "/appserver/schema"));
  Engine engine;
  engine.open(path);
  QElapsedTimer t;
  t.start();
  povoa(engine.handle());
  printf("  %d certificates, %d ECFs made in %.1f s\n", kAtestados, kEcfs, t.nsecsElapsed() / 1e9);

  double par = 0;
  for (const Comando &c : comandos()) {
    int linhasMotor = -1, linhasBrutas = -1;
    const double motor = melhor(7, [&] { linhasMotor = int(engine.query(c.oracle).rows.size()); });
    const double bruto = melhor(7, [&] { linhasBrutas = executaBruto(engine.handle(), c.sqlite); });
    if (QByteArray(c.nome).startsWith("G.1"))
      par += motor;
    const double razao = motor / std::max(bruto, 0.001);
    const bool mesmas = linhasMotor == linhasBrutas && linhasMotor >= 0;
    printf("  %s: %d rows, engine %.3f ms, hand-written SQLite %.3f ms\n", c.nome, linhasMotor, motor, bruto);
    const QByteArray rotulo = QByteArray(c.nome) + ", engine / SQLite";
    benchReport(rotulo.constData(), razao, "x", "<= 3", mesmas && razao <= 3);
  }
  benchReport("G.1's pair through the engine", par, "ms", "< 50", par < 50);
}
