-- External seal batches an intervention company orders from a seal
-- manufacturer (AFAL: the manufacture authorization number). The seal
-- numbers of one company form consecutive ranges; a certificate accepts an
-- applied seal only inside a "FABRICADO" batch of its company.

CREATE TABLE VAZORO.TBLAC_EXT_INTERVENTORA (
  AFAL                CHAR(6)      NOT NULL,
  DT_EMISSAO          DATE         NOT NULL,
  NM_LACRE_INICIAL    NUMBER(7)    NOT NULL,
  NM_LACRE_FINAL      NUMBER(7)    NOT NULL,
  QT_LACRE            NUMBER(5)    NOT NULL,
  CD_TCR_INTERVENTORA CHAR(6)      NOT NULL,
  DS_MARCA_LACRE      VARCHAR2(15) NOT NULL,
  DS_SITUACAO         VARCHAR2(10) NOT NULL,
  DT_ALT_REGISTRO     DATE,
  CONSTRAINT PK_TBLAC_EXT_INTERVENTORA PRIMARY KEY (AFAL)
);
CREATE INDEX VAZORO.IX_LAC_EXT_TCR ON VAZORO.TBLAC_EXT_INTERVENTORA (CD_TCR_INTERVENTORA, NM_LACRE_INICIAL);
