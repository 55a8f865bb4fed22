#!/usr/bin/env python3
"""Sample executables for the PAF-ECF registration (F.1 of a developer): a few
bytes each, the same for every run, so their MD5 digests do not change.

  PDVDEMO.EXE                        registers (its digest is not in the demo)
  PDVDEMO                            no extension: refused unless the system is LINUX
  PDVDEMONSTRACAOLOJACENTRAL1.EXE    31 characters: longer than the name column
  PDVDEMONSTRACAOLOJACENTRAL.EXE     30 characters: accepted

Usage: paf_demo.py <folder>
"""
import sys
from pathlib import Path

ARQUIVOS = {
    "PDVDEMO.EXE": b"MZ PDV de demonstracao 1.0\n",
    "PDVDEMO": b"\x7fELF PDV de demonstracao 1.0\n",
    "PDVDEMONSTRACAOLOJACENTRAL1.EXE": b"MZ PDV da loja central, nome longo\n",
    "PDVDEMONSTRACAOLOJACENTRAL.EXE": b"MZ PDV da loja central\n",
}


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    pasta = Path(sys.argv[1])
    pasta.mkdir(parents=True, exist_ok=True)
    for nome, conteudo in ARQUIVOS.items():
        destino = pasta / nome
        # Written once: the last-write time is the program's generation date.
        if not destino.exists() or destino.read_bytes() != conteudo:
            destino.write_bytes(conteudo)


if __name__ == "__main__":
    main()
