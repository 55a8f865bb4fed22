-- The monitor row: operation mode, active version, message to all users.
-- Exactly one row, no key; every write is an UPDATE without a WHERE clause.
CREATE TABLE VAZORO.TBVOK_MONITOR (
  CD_MODO_OPERACAO NUMBER(2)    NOT NULL,
  DS_VERSAO        VARCHAR2(10) NOT NULL,
  OBS_USUARIO      VARCHAR2(4000),
  FL_ENVIAR_OBS    CHAR(1)
);
INSERT INTO VAZORO.TBVOK_MONITOR (CD_MODO_OPERACAO, DS_VERSAO, OBS_USUARIO, FL_ENVIAR_OBS)
VALUES (1, '3.0.1.0', 'Bem-vindo ao ambiente de demonstração.', 'S');
