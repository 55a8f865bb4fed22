#!/usr/bin/env python3
"""Writes appserver/demo/980_demo_interventoras_N.sql: a few hundred intervention
companies across the five situations and three access states, every TCR, CNPJ
and IE with valid check digits. Run from the repository root; --livres prints a
valid CNPJ and IE that the files do not use (the README quotes them). Each file
is one statement of at most 50 rows (the demo script sends a file as one
statement, and the server refuses deeper nesting)."""
import glob
import os
import sys

def dv_codigo(numero):
    s = sum(int(c) * (i + 2) for i, c in enumerate(str(numero)))
    e = round(s * 10 / 11) % 10
    return 0 if e == 0 else 10 - e

def tcr(n):
    return "%05d%d" % (n, dv_codigo(n))

def mod11(digitos, pesos):
    r = sum(int(d) * p for d, p in zip(digitos, pesos)) % 11
    return 0 if r < 2 else 11 - r

def cnpj(base):
    d = "%08d0001" % base
    d += str(mod11(d, [5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2]))
    d += str(mod11(d, [6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2]))
    return d

def ie_qz(onze):
    doze = onze[:3] + "0" + onze[3:]
    texto = "".join(str(int(c) * (1 if i % 2 == 0 else 2)) for i, c in enumerate(doze))
    s = sum(int(c) for c in texto)
    d12 = 0 if s % 10 == 0 else 10 - s % 10
    d13 = mod11(onze + str(d12), [3, 2, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2])
    return onze + str(d12) + str(d13)

NOMES = ["ALFA", "BETA", "GAMA", "DELTA", "ÔMEGA", "SIGMA", "TAURUS", "ÓRION", "VEGA", "ATLAS", "PRISMA", "NÚCLEO"]
RAMOS = ["AUTOMAÇÃO COMERCIAL", "SERVIÇOS EM ECF", "MANUTENÇÃO DE EQUIPAMENTOS", "TECNOLOGIA FISCAL", "SISTEMAS"]
BAIRROS = ["CENTRO", "SETOR COMERCIAL", "BAIRRO ALTO", "VILA OPERÁRIA", "JARDIM TECNOLÓGICO", "ASA NORTE"]
CIDADES = ["VILA NOVA", "PORTO CLARO", "SÃO BENTO", "SERRA AZUL", "LAGOA SECA"]
SITUACOES = [1, 1, 1, 2, 4, 5, 6]
ACESSOS = ["X", "S", "N"]

def q(t):
    return "NULL" if t is None else "'" + t.replace("'", "''") + "'"

def empresas(n=300):
    for i in range(n):
        seq = 100 + i
        nome = "%s %s %s LTDA" % (NOMES[i % len(NOMES)], RAMOS[i % len(RAMOS)], seq)
        if i == 7:
            nome = "D'ÁVILA & FILHOS LTDA"
        yield dict(
            CD_TCR=tcr(seq), NM=nome, CNPJ=cnpj(20000000 + i * 37), IE=ie_qz("2003%07d" % (i * 13 + 5)),
            END="RUA %d, %d" % (i % 90 + 1, i * 7 % 900 + 10), BAIRRO=BAIRROS[i % len(BAIRROS)],
            CIDADE=CIDADES[i % len(CIDADES)], CEP="70%06d" % (i * 101 % 1000000), FONE="(61) 3%03d-%04d" % (i % 1000, i * 17 % 10000),
            EMAIL="contato%d@interventora.example" % seq, RESP="RESPONSÁVEL %d" % seq,
            SIT=SITUACOES[i % len(SITUACOES)], DT="%02d/%02d/%d" % (i % 28 + 1, i % 12 + 1, 2012 + i % 12),
            ACESSO=ACESSOS[i % len(ACESSOS)])

def main():
    if "--livres" in sys.argv:
        print("CNPJ", cnpj(29999999), "IE", ie_qz("20039999999"))
        return
    linhas = []
    for e in empresas():
        linhas.append("SELECT %s, %s, %s, %s, %s, %s, %s, %s, 'QZ', %s, %s, %s, %d, TO_DATE(%s, 'dd/mm/yyyy'), NULL, %s, %s, 'N' FROM DUAL" % (
            q(e["CD_TCR"]), q(e["NM"]), q(e["CNPJ"]), q(e["IE"]), q(e["END"]), q(e["BAIRRO"]), q(e["CIDADE"]), q(e["CEP"]),
            q(e["FONE"]), q(e["EMAIL"]), q(e["RESP"]), e["SIT"], q(e["DT"]),
            "NULL" if e["ACESSO"] == "X" else "TRUNC(SYSDATE) + 90", q(e["ACESSO"])))
    for velho in glob.glob("appserver/demo/980_demo_interventoras*.sql"):
        os.remove(velho)
    for n in range(0, len(linhas), 50):
        with open("appserver/demo/980_demo_interventoras_%d.sql" % (n // 50 + 1), "w", encoding="utf-8") as f:
            f.write("-- Demo intervention companies for the register (written by scripts/demo_interventoras.py):\n")
            f.write("-- every situation and access state; TCR, CNPJ and IE with valid check digits.\n")
            f.write("INSERT INTO VAZORO.TBEMPRESA_INTERVENTORA (CD_TCR, NM_EMPRESA_INTERVENTORA, CD_CNPJ, CD_IE, "
                    "DS_ENDERECO, DS_BAIRRO, DS_MUNICIPIO, CD_CEP, CD_UF, DS_FONE, DS_EMAIL, NM_RESPONSAVEL, "
                    "ID_SITUACAO, DT_SITUACAO, SN_ACESSO, DT_ACESSO_VALIDADE, FL_ACESSO_INICIAL, FL_BLOQUEIO_USR)\n")
            f.write("\nUNION ALL\n".join(linhas[n:n + 50]) + ";\n")

main()
