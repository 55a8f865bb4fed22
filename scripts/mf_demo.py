#!/usr/bin/env python3
"""Sample fiscal-memory files (.MF) of the demo's ECFs, for the finalisation
of a certificate and the re-send gate of the document viewer.

Each name is the ECF's serial followed by 19 characters ("_yyyymmdd_hhmmss.MF"),
as the file choice requires. The content imitates a memory dump: a header
record, the daily reductions and a trailer, the same for every run.

Usage: mf_demo.py <folder>
"""
import hashlib
import sys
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
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    pasta = Path(sys.argv[1])
    pasta.mkdir(parents=True, exist_ok=True)
    for serie, cnpj, quando in ECFS:
        nome = f"{serie}_{quando}.MF"
        assert len(nome) == len(serie) + 19, nome
        (pasta / nome).write_bytes(conteudo(serie, cnpj, quando))
    return 0


if __name__ == "__main__":
    sys.exit(main())
