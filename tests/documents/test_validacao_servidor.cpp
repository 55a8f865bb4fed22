// The seal checks that ask the server: the company's manufactured batches,
// seals already used by another certificate, and the ECF's previous
// certificates.
#include "core/uDataModulo.h"
#include "support/RecordingTransport.h"
#include "support/TestDb.h"
#include "validacao_fixture.h"

#include <memory>

namespace {

class ValidacaoNoServidor : public ::testing::Test {
 protected:
  void SetUp() override {
    conn = RecordingConnection(db, rec);
    modulo = std::make_unique<Tdm>(conn.get());
    dm = modulo.get();
    for (const char *sql :
         {"INSERT INTO VAZORO.TBLAC_EXT_INTERVENTORA (AFAL, DT_EMISSAO, NM_LACRE_INICIAL, NM_LACRE_FINAL, QT_LACRE, "
          "CD_TCR_INTERVENTORA, DS_MARCA_LACRE, DS_SITUACAO) VALUES ('000011', SYSDATE, 100, 200, 101, '012345', "
          "'SEGURLAC', 'FABRICADO')",
          "INSERT INTO VAZORO.TBLAC_EXT_INTERVENTORA (AFAL, DT_EMISSAO, NM_LACRE_INICIAL, NM_LACRE_FINAL, QT_LACRE, "
          "CD_TCR_INTERVENTORA, DS_MARCA_LACRE, DS_SITUACAO) VALUES ('000029', SYSDATE, 201, 300, 100, '012345', "
          "'SEGURLAC', 'PENDENTE')",
          "INSERT INTO VAZORO.TBLAC_EXT_INTERVENTORA (AFAL, DT_EMISSAO, NM_LACRE_INICIAL, NM_LACRE_FINAL, QT_LACRE, "
          "CD_TCR_INTERVENTORA, DS_MARCA_LACRE, DS_SITUACAO) VALUES ('000037', SYSDATE, 100, 200, 101, '000026', "
          "'SEGURLAC', 'FABRICADO')"})
      db.engine().execute(QString::fromUtf8(sql));
  }
  void TearDown() override { dm = nullptr; }

  // A transmitted certificate of the issuer 1002003004154 for ECF FT01.
  void transmitido(int id, const QString &colunas, const QString &valores) {
    db.engine().execute(QStringLiteral("INSERT INTO VAZORO.TBVOK_INTERVENCOES (ID_ATESTADO, CD_EMITENTE_IE, "
                                       "CD_EMPRESA_IE, CD_ECF_NUMFAB, DT_TRANSMISSAO, ") +
                        colunas +
                        QStringLiteral(") VALUES (%1, '1002003004154', '1002003004642', 'FT01', "
                                       "TO_DATE('01/02/2020 10:00:00','dd/mm/yyyy hh24:mi:ss'), ")
                            .arg(id) +
                        valores + u')');
  }

  TestDb db;
  RecordingTransport *rec = nullptr;
  std::unique_ptr<ServerConnection> conn;
  std::unique_ptr<Tdm> modulo;
};

QStringList Linhas(const RelatorioDeValidacao &r) {
  QStringList l;
  for (const LinhaDoRelatorio &x : r.linhas())
    if (x.tipo == TipoDeLinha::Erro || x.tipo == TipoDeLinha::Aviso)
      l << (x.tipo == TipoDeLinha::Erro ? QStringLiteral("E|") : QStringLiteral("A|")) + x.texto;
  return l;
}

} // namespace

TEST_F(ValidacaoNoServidor, SealInsideTheCompanysManufacturedBatches) {
  const struct {
    const char *lacre, *tcr;
    bool autorizado;
    bool pergunta;
  } casos[] = {
      {"", "012345", true, false},
      {"   ", "012345", true, false},
      {"012345000123", "012345", true, true},
      {"000123", "012345", true, true},
      {"012345000250", "012345", false, true}, // the batch is still PENDENTE
      {"012345000201", "000018", false, true}, // another company's batch
      {"012345000099", "012345", false, true},
      {"12-3", "012345", false, false},
      {"12345 OR 1=1", "012345", false, false},
      {"0123450001'3", "012345", false, false},
  };
  for (const auto &k : casos) {
    rec->statements.clear();
    EXPECT_EQ(LacreAutorizado(QString::fromUtf8(k.lacre), QString::fromUtf8(k.tcr), dm->cdsTempo4), k.autorizado)
        << k.lacre << " / " << k.tcr;
    EXPECT_EQ(rec->statements.size(), k.pergunta ? 1 : 0) << k.lacre;
  }
  EXPECT_FALSE(conn->Connected());
}

TEST_F(ValidacaoNoServidor, SealsAlreadyAppliedByAnotherCertificate) {
  transmitido(15, QStringLiteral("NR_LAC_EXT_APLIC_APOS1, NR_LAC_EXT_DURANTE2"), QStringLiteral("'012345000077', '0'"));
  transmitido(16, QStringLiteral("NR_LAC_EXT_DURANTE6"), QStringLiteral("'012345000077'"));
  transmitido(17, QStringLiteral("NR_LAC_EXT_APLIC_APOS2"), QStringLiteral("'012345000078'"));
  Certificado c;
  c.campos[QStringLiteral("CD_EMITENTE_IE")] = QStringLiteral("1002003004154");
  c.campos[QStringLiteral("CD_EMITENTE_TCR")] = QStringLiteral("012345");
  c.campos[QStringLiteral("NR_LAC_EXT_APLIC_APOS1")] = QStringLiteral("012345000077");
  c.campos[QStringLiteral("NR_LAC_EXT_DURANTE1")] = QStringLiteral("0");
  c.campos[QStringLiteral("NR_LAC_EXT_DURANTE3")] = QStringLiteral("it's");
  RelatorioDeValidacao r;
  LacresReutilizados(c.atestado(), c.contexto(), dm->cdsTempo1, r);
  EXPECT_EQ(Linhas(r),
            (QStringList{QStringLiteral("E|Erro - Lacre 01234-5/000077 já aplicado conforme atestado número: 15 de "
                                        "01/02/2020 10:00:00"),
                         QStringLiteral("E|Erro - Lacre 01234-5/000077 já aplicado conforme atestado número: 16 de "
                                        "01/02/2020 10:00:00")}));
  EXPECT_EQ(r.QtdeErros(), 2);
  EXPECT_EQ(r.textos().at(2), QString(45, u'-'));
  EXPECT_FALSE(conn->Connected());
}

TEST_F(ValidacaoNoServidor, PreviousCertificatesExternalSealsAndMFD) {
  transmitido(20, QStringLiteral("NR_MFD_APOS, NR_LAC_EXT_APLIC_APOS1, NR_LAC_EXT_APLIC_APOS2, NR_LAC_EXT_APLIC_APOS3"),
              QStringLiteral("'MFD9', '000018000001', '000018000002', '000018000003'"));
  const auto linhas = [this](const char *removidos, const char *mfd) {
    Certificado c;
    c.campos[QStringLiteral("CD_ECF_NUMFAB")] = QStringLiteral("FT01");
    c.campos[QStringLiteral("ID_INTERV_ATS_ANTERIOR")] = 20.0;
    c.campos[QStringLiteral("QT_LACRES_EXT")] = 3;
    c.campos[QStringLiteral("NR_MFD_ANTES")] = QString::fromUtf8(mfd);
    const QStringList l = QString::fromUtf8(removidos).split(u' ');
    for (int k = 0; k < l.size(); ++k)
      c.campos[QStringLiteral("NR_LAC_EXT_REMOV_ANTES%1").arg(k + 1)] = l[k];
    RelatorioDeValidacao r;
    LacresExternosDoAnterior(c.atestado(), c.contexto(), dm->cdsTempo1, r);
    return Linhas(r);
  };
  const QString aviso = QStringLiteral(
      "A|Aviso - <Lacres Externos aplicados no final da intervenção> informados no atestado anterior: (20 - "
      "00001-8/000001  00001-8/000002  00001-8/000003) diferente dos <Lacres Externos removidos antes da intervenção> "
      "informados neste atestado!");
  EXPECT_TRUE(linhas("000018000001 000018000002 000018000003", "MFD9").isEmpty());
  EXPECT_EQ(linhas("000018000001 000018000002", "MFD9"), QStringList{aviso});
  EXPECT_EQ(linhas("000018000001", "MFD9"), QStringList{aviso});
  EXPECT_EQ(linhas("000018000001 000018000002 000018000003", "MFD1"),
            QStringList{QStringLiteral("A|Aviso - MFD antes desta intervenção ( MFD MFD9 - Atestado: 20) diferente da "
                                       "informada neste atestado: MFD MFD1")});
}

TEST_F(ValidacaoNoServidor, InternalSealsOfTheLastCertificates) {
  transmitido(30, QStringLiteral("DS_ECF_MFD_PROTECAO, NR_LAC_INT_SB_APLICADA, NR_LAC_INT_MFD_APLICADA"),
              QStringLiteral("'LACRE EXCLUSIVO', '4101', NULL"));
  transmitido(31, QStringLiteral("DS_ECF_MFD_PROTECAO, NR_LAC_INT_SB_APLICADA, NR_LAC_INT_MFD_APLICADA"),
              QStringLiteral("'LACRE EXCLUSIVO', NULL, '4202'"));
  const auto linhas = [this](const char *sb, const char *mfd) {
    Certificado c;
    c.campos[QStringLiteral("CD_EMPRESA_IE")] = QStringLiteral("1002003004642");
    c.campos[QStringLiteral("CD_ECF_NUMFAB")] = QStringLiteral("FT01");
    c.campos[QStringLiteral("NR_LAC_INT_SB_REMOVIDA")] = QString::fromUtf8(sb);
    c.campos[QStringLiteral("NR_LAC_INT_MFD_REMOVIDA")] = QString::fromUtf8(mfd);
    RelatorioDeValidacao r;
    LacresInternosDosAnteriores(c.atestado(), c.contexto(), dm->cdsTempo2, r);
    return Linhas(r);
  };
  EXPECT_TRUE(linhas("4101", "4202").isEmpty());
  EXPECT_TRUE(linhas("12A", "").isEmpty()) << "a seal that is not a number is not compared";
  EXPECT_EQ(linhas("4100", "4200"),
            (QStringList{QStringLiteral("A|Aviso - <Lacre MFD Aplicado> informado no atestado anterior, diferente do "
                                        "<Lacre MFD Removido> informado neste atestado!"),
                         QStringLiteral("A|Aviso - <Lacre SB Aplicado> informado no atestado anterior, diferente do "
                                        "<Lacre SB Removido> informado neste atestado!")}));
}
