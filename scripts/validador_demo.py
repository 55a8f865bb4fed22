#!/usr/bin/env python3
"""Sample manufacturer files (fixed columns, Windows-1252, CR LF) for the file
validator (D.1), written into the kind folders of the client's folder:

ECF_Senhas_geradas (kind S):
  S_FISCALTEC_LIMPO.txt          no finding: FT0100000123 (authorized), FT0100000303 (in use),
                                 FT0300000002 and FT0400000003 (ceased), new serials, one SP line
  S_FISCALTEC_400000_LINHAS.txt  no finding, 400,000 records: long enough to stop with Esc
  S_SOMENTE_AVISOS.txt           warnings only (IE exempt, IM blank): closing message, then the
                                 confirmation
  S_SEM_MOVIMENTO.txt            every record of state SP: "*** Sem movimento ***"
  S_NOME_COM_CEDILHA.txt         no finding; names with "Ç" (one byte, one column)
  S_CNPJ_ALHEIO.txt              header CNPJ of another manufacturer (PRINTAX)
  S_ESTRUTURA_2.txt              structure identifier "2": not for this validator
  S_ERROS_CABECALHO.txt          header findings (month 13, responsible with two blanks, ...)
  S_ERROS_DETALHES.txt           detail findings (unknown model, format misfits, repeated keys, ...)
  S_ERROS_TAMANHO.txt            lines longer than their layout
  S_ERROS_TIPOS.txt              foreign and empty lines, two headers, no trailer
ECF_Lacração_inicial (kind I):
  I_FISCALTEC_LIMPO.txt          no finding (models FT0201, "ECF-MFB")
  I_ERROS_DETALHES.txt           key findings, an "ECF-IF" model in an I file, informant "3"

Headers are of 05/2021, valid under the production clock and under training's (from 07/2021).

Usage: validador_demo.py <client folder>
"""
import sys
from pathlib import Path

FABRICANTE = "12345678000195"
ASSISTEC = ("11222333000181", "1002003004154", "ASSISTEC AUTOMACAO COMERCIAL LTDA")
# Users of the demo register: CNPJ, IE.
BOA_VISTA = ("78901234000105", "1002003004642")
PADARIA = ("89012345000179", "1002003004723")
REDE = ("90123456000131", "1002003004804")


def campo(texto, tamanho):
    return texto[:tamanho].ljust(tamanho)


def s1(cnpj=FABRICANTE, nome="FISCALTEC INDUSTRIA DE EQUIPAMENTOS FISCAIS LTDA", mes="05", ano="2021",
       responsavel="JOAO CARLOS PEREIRA", estrutura="1", uf="QZ"):
    return ("S1" + campo(cnpj, 14) + campo(nome, 50) + campo("AV DAS INDUSTRIAS, 1000 - DISTRITO INDUSTRIAL", 50)
            + campo(uf, 2) + campo(mes, 2) + campo(ano, 4) + campo(responsavel, 50) + estrutura)


def s2(cni, numero, usuario=BOA_VISTA, uf="QZ", im="0012345", interventora=ASSISTEC, ie=None):
    cnpj, ie_usu = usuario
    return ("S2" + campo(cni, 6) + campo(numero, 20) + campo(cnpj, 14) + campo(ie_usu if ie is None else ie, 15)
            + campo(im, 15) + campo(interventora[0], 14) + campo(interventora[1], 15) + campo(interventora[2], 40)
            + campo(uf, 2))


def s9(total):
    return "S9" + campo(FABRICANTE, 14) + "001" + str(total).rjust(6, "0")


def i1(informante="1"):
    return ("I1" + informante + campo(FABRICANTE, 14) + campo("FISCALTEC INDUSTRIA DE EQUIPAMENTOS FISCAIS LTDA", 50)
            + campo("AV DAS INDUSTRIAS, 1000 - DISTRITO INDUSTRIAL", 50) + "QZ" + "05" + "2021"
            + campo("JOAO CARLOS PEREIRA", 50) + "1")


def chave(semente):
    return ("".join(f"{(semente * 7919 + i * 104729) % 65536:04X}" for i in range(64)))[:256]


def i2(cni, numero, usuario=BOA_VISTA, adde=None, adae=None, uf="QZ"):
    cnpj, ie = usuario
    return ("I2" + campo(cni, 6) + campo(numero, 20) + campo(cnpj, 14) + campo(ie, 15) + campo("0012345", 15)
            + campo(chave(1) if adde is None else adde, 256) + campo(chave(2) if adae is None else adae, 256)
            + campo(uf, 2))


def i9(total):
    return "I9" + campo(FABRICANTE, 14) + "001" + str(total).rjust(6, "0")


def grava(pasta, nome, linhas):
    pasta.mkdir(parents=True, exist_ok=True)
    (pasta / nome).write_bytes(("\r\n".join(linhas) + "\r\n").encode("cp1252"))


def arquivo_s(detalhes, **cabecalho):
    return [s1(**cabecalho)] + detalhes + [s9(len(detalhes) + 2)]


def main():
    cliente = Path(sys.argv[1])
    s = cliente / "ECF_Senhas_geradas"
    i = cliente / "ECF_Lacração_inicial"

    limpo = [
        s2("FT0101", "FT0100000123"),                 # authorized already
        s2("FT0101", "FT0100000303", PADARIA),        # in use
        s2("FT0301", "FT0300000002", REDE),           # ceased, "REMOVÍVEL LACRADA"
        s2("FT0401", "FT0400000003", REDE),           # ceased, "FIXA BLINDADA"
        s2("FT0101", "FT0100007001", BOA_VISTA),
        s2("FT0101", "FT0100007002", PADARIA),
        s2("FT0601", "FT1200000001", REDE),           # a model whose format has "_" fourth
        s2("PX1001", "PX150000999", BOA_VISTA),       # format "INDEFINIDO"
        s2("FT0101", "FT0100009003", ("12345678000195", "1002003004499"), uf="SP"),
    ]
    grava(s, "S_FISCALTEC_LIMPO.txt", arquivo_s(limpo))
    grava(s, "S_FISCALTEC_400000_LINHAS.txt",
          arquivo_s([s2("FT0101", f"FT01{n:08d}", (BOA_VISTA, PADARIA, REDE)[n % 3]) for n in range(400000)]))
    grava(s, "S_SOMENTE_AVISOS.txt", arquivo_s([
        s2("FT0101", "FT0100009101", ie="0000000000000"),
        s2("FT0101", "FT0100009102", PADARIA, im=""),
    ]))
    grava(s, "S_SEM_MOVIMENTO.txt", arquivo_s([
        s2("FT0101", f"FT010000920{n}", BOA_VISTA, uf="SP") for n in range(4)]))
    grava(s, "S_NOME_COM_CEDILHA.txt", arquivo_s([
        s2("FT0101", "FT0100009301", interventora=(ASSISTEC[0], ASSISTEC[1], "ASSISTEC AUTOMAÇÃO COMERCIAL LTDA")),
    ], nome="FISCALTEC INDÚSTRIA E COMÉRCIO DE EQUIPAMENTOS LTDA", responsavel="JOÃO CARLOS PEREIRA"))
    grava(s, "S_CNPJ_ALHEIO.txt", arquivo_s([s2("FT0101", "FT0100009401")], cnpj="23456789000195"))
    grava(s, "S_ESTRUTURA_2.txt", arquivo_s([s2("FT0101", "FT0100009501")], estrutura="2"))
    grava(s, "S_ERROS_CABECALHO.txt", arquivo_s([s2("FT0101", "FT0100009601")], mes="13", ano="2020",
                                               responsavel="JOAO  CARLOS 2", uf="00"))
    grava(s, "S_ERROS_DETALHES.txt", arquivo_s([
        s2("ZZ9999", "ZZ0000000001"),                                   # unknown model
        s2("FT0101", "FT0200000001"),                                   # prefix of another format
        s2("FT0101", "FT01A0000001"),                                   # a letter under "9"
        s2("FT0101", "FT01000001"),                                     # too short for its format
        s2("FT0201", "FT020000000777"),                                 # an "ECF-MFB" model in an S file
        s2("FT0101", "FT0100009701"),
        s2("FT0101", "FT0100009701"),                                   # repeated key
        s2("FT0101", "FT0100009702", ("78901234000106", BOA_VISTA[1])),  # user CNPJ check digit
        s2("FT0101", "FT0100009703", ie="1002003004643"),               # IE check digit
        s2("FT0101", "FT0100009704", interventora=("11222333000181", "  1002003004154", "ASSISTEC  LTDA")),
        s2("FT0101", "FT0100009705", uf="XY"),
    ]))
    tamanho = [s1() + "EXCESSO", s2("FT0101", "FT0100009801") + "XX", s2("FT0101", "FT0100009802")[:120],
               s9(4)]
    grava(s, "S_ERROS_TAMANHO.txt", tamanho)
    grava(s, "S_ERROS_TIPOS.txt", [s1(), "X2 LINHA ESTRANHA", "", s1(), s2("FT0101", "FT0100009901")])

    grava(i, "I_FISCALTEC_LIMPO.txt", [i1(), i2("FT0201", "FT020000009001"), i2("FT0201", "FT020000009002", PADARIA),
                                       i2("FT0201", "FT020000009003", REDE, adde="", adae=""),
                                       i2("FT0201", "FT020000009004", uf="SP"), i9(6)])
    grava(i, "I_ERROS_DETALHES.txt", [i1(informante="3"), i2("FT0201", "FT020000009101", adde=" " + chave(3)),
                                      i2("FT0201", "FT020000009102", adae="0" * 40),
                                      i2("FT0101", "FT0100009103", adde=""),
                                      i2("FT0201", "FT020000009104", ("00000000000000", BOA_VISTA[1])), i9(6)])


if __name__ == "__main__":
    main()
