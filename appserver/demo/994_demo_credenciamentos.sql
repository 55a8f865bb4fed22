-- Demo: FISCALTEC's credentials of intervention companies (main-window item
-- D.2). Besides ASSISTEC and TREINA ECF (current), ALFA's credential ended in
-- 2023 (final: neither action is offered) and BETA's row was made without a
-- start date (credentialing starts it). CAIXA FORTE has none for FISCALTEC.
INSERT INTO VAZORO.TBMARCA_ECF_CREDENCIADA (ID_MARCA_CREDENCIADA, CD_TCR_INTERVENTORA, ID_MARCA_ECF, DT_INICIO, DT_FIM, DT_ALT_REGISTRO)
VALUES (-1, '001008', 1, TO_DATE('02/05/2018 10:00:00', 'dd/mm/yyyy hh24:mi:ss'), TO_DATE('28/02/2023 17:30:00', 'dd/mm/yyyy hh24:mi:ss'), TO_DATE('28/02/2023 17:30:00', 'dd/mm/yyyy hh24:mi:ss'));
INSERT INTO VAZORO.TBMARCA_ECF_CREDENCIADA (ID_MARCA_CREDENCIADA, CD_TCR_INTERVENTORA, ID_MARCA_ECF, DT_INICIO, DT_FIM, DT_ALT_REGISTRO)
VALUES (-1, '001015', 1, NULL, NULL, TO_DATE('15/01/2025 09:00:00', 'dd/mm/yyyy hh24:mi:ss'));
