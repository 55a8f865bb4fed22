#!/usr/bin/env python3
"""Sample fiscal-memory files (.MF) of the demo's ECFs, for the finalisation
of a certificate, the re-send gate of the document viewer and the
administrator's upload; and the compressed copies (.zib, one zlib stream at
the maximum level) that the demo database stores for the console's
fiscal-memory file query.

Each name is the ECF's serial followed by 19 characters ("_yyyymmdd_hhmmss.MF"),
as the file choice requires. The content imitates a memory dump: a header
record, the daily reductions and a trailer, the same for every run.

Usage: mf_demo.py <folder>
       mf_demo.py --zib <folder>   writes the stored copies and prints, per
                                   file, its serial, the .MF digest and the
                                   .zib path, separated by tabs
"""
import hashlib
import sys
import zlib
from pathlib import Path

# Serial, taxpayer CNPJ and the moment the file was read from the ECF.
ECFS = [
    ("FT0100000123", "78901234000105", "20250314_110005"),
    ("FT0100000124", "89012345000179", "20250314_110005"),
    ("FT0100000140", "67382910000157", "20250314_110005"),
    ("FT020000000456", "90123456000131", "20250220_094000"),
    ("FT0300000001", "90123456000131", "20250314_100000"),
    ("FT0300000002", "90123456000131", "20250314_100000"),
    ("FT0400000003", "90123456000131", "20250314_100000"),
    ("AM0100000001", "90123456000131", "20250314_100000"),
    ("FT0100000201", "56789012000100", "20250314_100000"),
    ("PX5000000301", "45678901000175", "20250314_100000"),
    ("PX150000987", "89012345000179", "20250314_100000"),
    # An IB01, converted by the Bematech library of the IBM folder.
    ("IB010000000106", "78901234000105", "20250212_170000"),
]

# ECFs of several makers whose files the demo database holds (the rows of
# appserver/demo/991_demo_arquivos_mf.sql); MERCADINHO holds most of them.
ARMAZENADOS = [
    ("BE040000000101", "78901234000105", "20250210_083000"),
    ("IB040000000102", "78901234000105", "20250210_090000"),
    ("ZP030000000103", "78901234000105", "20250211_101500"),
    ("ZP050000000104", "78901234000105", "20250211_143000"),
    ("EP030000000105", "78901234000105", "20250212_160000"),
    ("BE040000000201", "89012345000179", "20250213_091000"),
    ("ZP050000000202", "89012345000179", "20250213_113000"),
]


def conteudo(serie: str, cnpj: str, quando: str) -> bytes:
    linhas = [f"E01{serie:<20}{cnpj}{quando.replace('_', '')}MEMORIA FISCAL"]
    for dia in range(1, 366):
        gt = dia * 123457
        linhas.append(f"E12{serie:<20}{dia:06d}{gt:018d}{dia % 7:02d}")
    assinatura = hashlib.md5("".join(linhas).encode("ascii")).hexdigest().upper()
    linhas.append(f"E99{serie:<20}{len(linhas):06d}{assinatura}")
    return ("\r\n".join(linhas) + "\r\n").encode("ascii")


def main() -> int:
    args = sys.argv[1:]
    comprimidos = args[:1] == ["--zib"]
    if comprimidos:
        args = args[1:]
    if len(args) != 1:
        print(__doc__.strip().split("\n\n")[-1], file=sys.stderr)
        return 2
    pasta = Path(args[0])
    pasta.mkdir(parents=True, exist_ok=True)
    if comprimidos:
        for serie, cnpj, quando in ARMAZENADOS:
            dados = conteudo(serie, cnpj, quando)
            zib = pasta / f"{serie}_{quando}.zib"
            zib.write_bytes(zlib.compress(dados, 9))
            print(f"{serie}\t{hashlib.md5(dados).hexdigest().upper()}\t{zib}")
        return 0
    for serie, cnpj, quando in ECFS + ARMAZENADOS:
        nome = f"{serie}_{quando}.MF"
        assert len(nome) == len(serie) + 19, nome
        (pasta / nome).write_bytes(conteudo(serie, cnpj, quando))
    return 0


if __name__ == "__main__":
    sys.exit(main())
