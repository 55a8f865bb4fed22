#!/usr/bin/env python3
"""Sample TDM files (the fiscal data of an ECF saved as text) for the cessation
declaration: good ones and faulty ones, the same for every run.

  FT0100000123_TDM_COMPLETO.txt    every record type once, EAD signed: passes option 1
  FT0100000123_TDM_MONTADO.txt     no EAD record: passes option 2, fails option 1
  FT0100000123_TDM_INVALIDO.txt    first line E02: not a TDM file
  FT0100000123_TDM_DOIS_E02.txt    two E02 records
  FT0100000123_TDM_SEM_E18.txt     no E18 record
  FT0100000137_TDM_COMPLETO.txt    every record type once, EAD signed, of the ECF
                                   of the demo's certificate 917
  FT010000092n_TDM_COMPLETO.txt    the same for the ECFs of the cessations to repair,
                                   921 and 923
  FT030000071n_TDM_COMPLETO.txt    the same for EMPORIO DA VILA's FT0300000711 to
                                   FT0300000713, for the MFD replacement requests
                                   (a file names its ECF in its E01 record: the
                                   request of another ECF refuses it)

Usage: tdm_demo.py <folder>
"""
import sys
from pathlib import Path

TIPOS = ["E05", "E06", "E08", "E12", "E13", "E14", "E15", "E18", "E21"]


def linhas(sem=(), e02=1, ead=True, primeira=None, serie="FT0100000123", modelo="FT-2000", versao="01.00.05",
           usuario="78901234000105 MERCADINHO BOA VISTA LTDA"):
    r = []
    if primeira:
        r.append(primeira)
    r.append(f"E01{serie:<20}FISCALTEC           {modelo:<20}{versao:<10}20150310")
    r += ["E02" + usuario] * e02
    for n, t in enumerate(TIPOS):
        if t in sem:
            continue
        for i in range(3):
            r.append(f"{t}{serie}{n:02d}{i:06d} 20250314 000000123456 REGISTRO DE DEMONSTRACAO")
    if ead:
        r.append("EAD" + "0123456789ABCDEF" * 8)
    return "\r\n".join(r) + "\r\n"


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    pasta = Path(sys.argv[1])
    pasta.mkdir(parents=True, exist_ok=True)
    arquivos = {
        "FT0100000123_TDM_COMPLETO.txt": linhas(),
        "FT0100000123_TDM_MONTADO.txt": linhas(ead=False),
        "FT0100000123_TDM_INVALIDO.txt": linhas(primeira="E02" + "0" * 20),
        "FT0100000123_TDM_DOIS_E02.txt": linhas(e02=2),
        "FT0100000123_TDM_SEM_E18.txt": linhas(sem=("E18",)),
        "FT0100000137_TDM_COMPLETO.txt": linhas(serie="FT0100000137"),
        "FT0100000921_TDM_COMPLETO.txt": linhas(serie="FT0100000921"),
        "FT0100000923_TDM_COMPLETO.txt": linhas(serie="FT0100000923"),
    }
    for n in (711, 712, 713):
        arquivos[f"FT0300000{n}_TDM_COMPLETO.txt"] = linhas(
            serie=f"FT0300000{n}", modelo="FT-4000", versao="03.00.00",
            usuario="31415926000171 EMPORIO DA VILA LTDA")
    for nome, texto in arquivos.items():
        (pasta / nome).write_bytes(texto.encode("cp1252"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
