#!/usr/bin/env python3
"""Sample PDF files in the client's folders of saved certificates and of
generated authorizations, for their browsers in the document viewer and in
the list of issued certificates: one page with one line of text each.

Usage: pdfs_demo.py <client folder>
"""
import sys
from pathlib import Path

AMOSTRAS = {
    "Atestados_PDF_Salvos": [("Atestado_911.pdf", "Atestado 911 - exemplo da demonstracao")],
    "Autorizacoes_PDF_Geradas": [("Autorizacao_ECF_FT0100000131.pdf",
                                  "Autorizacao de uso do ECF FT0100000131 - exemplo da demonstracao")],
}


def pdf(texto):
    conteudo = f"BT /F1 14 Tf 72 760 Td ({texto}) Tj ET".encode("latin-1")
    objetos = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
        b"/Resources << /Font << /F1 5 0 R >> >> >>",
        b"<< /Length %d >>\nstream\n" % len(conteudo) + conteudo + b"\nendstream",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    ]
    saida = bytearray(b"%PDF-1.4\n")
    posicoes = []
    for n, o in enumerate(objetos, 1):
        posicoes.append(len(saida))
        saida += b"%d 0 obj\n" % n + o + b"\nendobj\n"
    xref = len(saida)
    saida += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objetos) + 1)
    for p in posicoes:
        saida += b"%010d 00000 n \n" % p
    saida += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objetos) + 1, xref)
    return bytes(saida)


def main():
    raiz = Path(sys.argv[1])
    for pasta, arquivos in AMOSTRAS.items():
        (raiz / pasta).mkdir(parents=True, exist_ok=True)
        for nome, texto in arquivos:
            destino = raiz / pasta / nome
            if not destino.exists():
                destino.write_bytes(pdf(texto))


if __name__ == "__main__":
    main()
