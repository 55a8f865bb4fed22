-- Demo personnel database: the staff system's six tables (only the columns
-- the dismissed-staff check reads) and a dozen staff. Dismissal kinds 2, 3, 4
-- and 13 are definitive; 1 and 5 are not. Read by the account LEITOR.
CREATE TABLE tbcargos (id INTEGER NOT NULL PRIMARY KEY, ds_cargo VARCHAR(60));
CREATE TABLE tbunidades (
  id INTEGER NOT NULL PRIMARY KEY, sg_srf CHAR(4), ds_srf VARCHAR(60), tp_unidadepai INTEGER,
  cd_unidade VARCHAR(10), cd_municipio VARCHAR(7), ds_municipio VARCHAR(60), ds_unidade_filha VARCHAR(60));
CREATE TABLE tbusuarios (
  id INTEGER NOT NULL PRIMARY KEY, ds_logrede VARCHAR(30), cd_nirt CHAR(8), ds_nome VARCHAR(60),
  ds_email VARCHAR(80), id_cargo INTEGER);
CREATE TABLE tbservidores (id INTEGER NOT NULL PRIMARY KEY, id_usuario INTEGER NOT NULL, id_exercicio INTEGER);
CREATE TABLE tbdesligamentos_codigos (id INTEGER NOT NULL PRIMARY KEY, ds_desligamento VARCHAR(60));
CREATE TABLE tbdesligamentos (
  id INTEGER NOT NULL PRIMARY KEY, id_servidor INTEGER NOT NULL, id_desligamento INTEGER NOT NULL,
  dt_desligamento_inicio DATE, dt_desligamento_fim DATE);
COMMIT;

INSERT INTO tbcargos VALUES (1, 'AUDITOR FISCAL');
INSERT INTO tbcargos VALUES (11, 'ANALISTA TRIBUTARIO');
INSERT INTO tbcargos VALUES (106, 'TECNICO FAZENDARIO');
INSERT INTO tbcargos VALUES (26, 'AGENTE FISCAL');
INSERT INTO tbcargos VALUES (50, 'ASSISTENTE ADMINISTRATIVO');

INSERT INTO tbunidades VALUES (10, 'DRF1', 'DELEGACIA REGIONAL 1', 1, 'U010', '5300108', 'CIDADE DE QZ', 'SETOR DE FISCALIZACAO');
INSERT INTO tbunidades VALUES (20, 'DRF2', 'DELEGACIA REGIONAL 2', 1, 'U020', '5300109', 'PORTO CLARO', 'SETOR DE ARRECADACAO');

INSERT INTO tbdesligamentos_codigos VALUES (1, 'LICENCA SEM VENCIMENTOS');
INSERT INTO tbdesligamentos_codigos VALUES (2, 'APOSENTADORIA');
INSERT INTO tbdesligamentos_codigos VALUES (3, 'EXONERACAO');
INSERT INTO tbdesligamentos_codigos VALUES (4, 'DEMISSAO');
INSERT INTO tbdesligamentos_codigos VALUES (5, 'CESSAO A OUTRO ORGAO');
INSERT INTO tbdesligamentos_codigos VALUES (13, 'FALECIMENTO');

-- Staff still at work.
INSERT INTO tbusuarios VALUES (1, 'admsis', '12345674', 'ADMINISTRADOR DO SISTEMA', 'admsis@sefaz.qz.example', 1);
INSERT INTO tbusuarios VALUES (2, 'vununes', '24680241', 'VALTER URBANO NUNES', 'vununes@sefaz.qz.example', 11);
INSERT INTO tbusuarios VALUES (3, 'tovaz', '36925816', 'TEREZA OLIVEIRA VAZ', 'tovaz@sefaz.qz.example', 106);
INSERT INTO tbusuarios VALUES (4, 'zjardim', '48261598', 'ZENAIDE JARDIM', 'zjardim@sefaz.qz.example', 26);
INSERT INTO tbusuarios VALUES (5, 'mcfreitas', '10293843', 'MARCIA COSTA FREITAS', 'mcfreitas@sefaz.qz.example', 50);
-- On leave (kind 1): not definitive.
INSERT INTO tbusuarios VALUES (6, 'lhmarques', '76543214', 'LUCIA HELENA MARQUES', 'lhmarques@sefaz.qz.example', 1);
-- Retired (2) and then deceased (13): listed twice.
INSERT INTO tbusuarios VALUES (7, 'rdpinto', '58201468', 'ROGERIO DESLIGADO PINTO', 'rdpinto@sefaz.qz.example', 11);
-- Dismissed (3), already blocked in the register.
INSERT INTO tbusuarios VALUES (8, 'acbrito', '13579131', 'ANTONIO CARLOS BRITO', 'acbrito@sefaz.qz.example', 106);
-- Dismissed (4) and deceased (13), never users of the register.
INSERT INTO tbusuarios VALUES (9, 'psaraujo', '60932175', 'PAULO SERGIO ARAUJO', 'psaraujo@sefaz.qz.example', 26);
INSERT INTO tbusuarios VALUES (10, 'hmlima', '71520381', 'HELENA MOTA LIMA', 'hmlima@sefaz.qz.example', 1);
-- Ceded to another body (5): not definitive.
INSERT INTO tbusuarios VALUES (11, 'jrsouza', '82641093', 'JORGE RAMOS SOUZA', 'jrsouza@sefaz.qz.example', 11);
-- Retired (2) long ago; his older service record carries a dismissal that no longer counts.
INSERT INTO tbusuarios VALUES (12, 'ebcampos', '93751204', 'EDSON BARROS CAMPOS', 'ebcampos@sefaz.qz.example', 50);

INSERT INTO tbservidores VALUES (101, 1, 10);
INSERT INTO tbservidores VALUES (102, 2, 10);
INSERT INTO tbservidores VALUES (103, 3, 20);
INSERT INTO tbservidores VALUES (104, 4, 20);
INSERT INTO tbservidores VALUES (105, 5, 10);
INSERT INTO tbservidores VALUES (106, 6, 10);
INSERT INTO tbservidores VALUES (107, 7, 20);
INSERT INTO tbservidores VALUES (108, 8, 10);
INSERT INTO tbservidores VALUES (109, 9, 20);
INSERT INTO tbservidores VALUES (110, 10, 10);
INSERT INTO tbservidores VALUES (111, 11, 20);
INSERT INTO tbservidores VALUES (112, 12, 10);
INSERT INTO tbservidores VALUES (90, 12, 20);

INSERT INTO tbdesligamentos VALUES (1, 106, 1, '2026-03-01', '2027-02-28');
INSERT INTO tbdesligamentos VALUES (2, 107, 2, '2026-05-04', NULL);
INSERT INTO tbdesligamentos VALUES (3, 107, 13, '2026-09-12', NULL);
INSERT INTO tbdesligamentos VALUES (4, 108, 3, '2024-06-30', NULL);
INSERT INTO tbdesligamentos VALUES (5, 109, 4, '2025-11-03', NULL);
INSERT INTO tbdesligamentos VALUES (6, 110, 13, '2026-01-20', NULL);
INSERT INTO tbdesligamentos VALUES (7, 111, 5, '2026-02-01', NULL);
INSERT INTO tbdesligamentos VALUES (8, 90, 2, '2019-04-01', NULL);
COMMIT;

-- The check's account may read, never write (the embedded engine checks no
-- password, so the grants are what keeps it read-only).
GRANT SELECT ON tbcargos TO LEITOR;
GRANT SELECT ON tbunidades TO LEITOR;
GRANT SELECT ON tbusuarios TO LEITOR;
GRANT SELECT ON tbservidores TO LEITOR;
GRANT SELECT ON tbdesligamentos_codigos TO LEITOR;
GRANT SELECT ON tbdesligamentos TO LEITOR;
COMMIT;
