-- Demo users: passwords of the intervention companies (README, "Demo users"),
-- enciphered with the demo installation's key (config/demo/deployment.ini).
-- ASSISTEC: password in use; CAIXA FORTE: initial password to be replaced.
UPDATE VAZORO.TBEMPRESA_INTERVENTORA SET
  SN_ACESSO = DECODE(CD_IE, '1002003004154', '282FF63CE017DB0A2B09007692', '1002003004235', '3FF738CF403037C951FC'),
  FL_ACESSO_INICIAL = DECODE(CD_IE, '1002003004154', 'N', '1002003004235', 'S'),
  DT_ACESSO_VALIDADE = TRUNC(SYSDATE) + 365
WHERE CD_IE IN ('1002003004154', '1002003004235');
