-- Demo: CAIXA FORTE's later seal orders beside its manufactured batch 1-500:
-- a cancelled one, whose document is refused, and a pending one older than
-- the system's control of changes (no DT_ALT_REGISTRO), which keeps its new
-- orders closed with the message of such an order. The ranges stay
-- consecutive; TECNOPONTO has no order.
INSERT INTO VAZORO.TBLAC_EXT_INTERVENTORA (AFAL, DT_EMISSAO, NM_LACRE_INICIAL, NM_LACRE_FINAL, QT_LACRE, CD_TCR_INTERVENTORA, DS_MARCA_LACRE, DS_SITUACAO, DT_ALT_REGISTRO)
VALUES ('000043', TO_DATE('10/01/2024 14:00:00', 'dd/mm/yyyy hh24:mi:ss'), 501, 800, 300, '000026', 'SEGURLAC', 'CANCELADO', TO_DATE('15/01/2024 16:20:00', 'dd/mm/yyyy hh24:mi:ss'));
INSERT INTO VAZORO.TBLAC_EXT_INTERVENTORA (AFAL, DT_EMISSAO, NM_LACRE_INICIAL, NM_LACRE_FINAL, QT_LACRE, CD_TCR_INTERVENTORA, DS_MARCA_LACRE, DS_SITUACAO, DT_ALT_REGISTRO)
VALUES ('000051', TO_DATE('02/04/2024 10:30:00', 'dd/mm/yyyy hh24:mi:ss'), 801, 1000, 200, '000026', 'FIXALACRE', 'PENDENTE', NULL);
