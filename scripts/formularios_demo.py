#!/usr/bin/env python3
"""Blank-form images of the demo: one 24-bit BMP per document, A4 at 150 dpi,
with the document's title and a labelled frame wherever the program writes a
value. Drawn with a built-in 5x7 font so that the same bytes come out on any
machine (their MD5 digests live in the deployment settings).

    formularios_demo.py PASTA          writes the eight images into PASTA
    formularios_demo.py --md5          prints "name=MD5" lines
"""
import hashlib
import os
import struct
import sys

LARGURA, ALTURA = 1240, 1754

# 5x7 glyphs, one string of 7 rows per character ('#' on).
GLIFOS = {
    'A': ".###.#...##...#######...##...##...#", 'B': "####.#...##...#####.#...##...#####.",
    'C': ".###.#...##....#....#....#...#.###.", 'D': "####.#...##...##...##...##...#####.",
    'E': "######....#....####.#....#....#####", 'F': "######....#....####.#....#....#....",
    'G': ".###.#...##....#.####...##...#.####", 'H': "#...##...##...#######...##...##...#",
    'I': ".###...#....#....#....#....#...###.", 'J': "..###...#....#....#....##..#..##...",
    'K': "#...##..#.#.#..##...#.#..#..#.#...#", 'L': "#....#....#....#....#....#....#####",
    'M': "#...###.###.#.##.#.##...##...##...#", 'N': "#...###..##.#.##..###...##...##...#",
    'O': ".###.#...##...##...##...##...#.###.", 'P': "####.#...##...#####.#....#....#....",
    'Q': ".###.#...##...##...##.#.##..#..##.#", 'R': "####.#...##...#####.#.#..#..#.#...#",
    'S': ".####.....#.....###.....#....#####.", 'T': "#####..#....#....#....#....#....#..",
    'U': "#...##...##...##...##...##...#.###.", 'V': "#...##...##...##...##...#.#.#...#..",
    'W': "#...##...##...##.#.##.#.##.#.#.#.#.", 'X': "#...##...#.#.#...#...#.#.#...##...#",
    'Y': "#...##...#.#.#...#....#....#....#..", 'Z': "#####....#...#...#...#...#....#####",
    '0': ".###.#...##..###.#.###..##...#.###.", '1': "..#...##....#....#....#....#...###.",
    '2': ".###.#...#....#...#...#...#...#####", '3': "#####...#...#.....#.....##...#.###.",
    '4': "...#...##..#.#.#..#.#####...#....#.", '5': "#####.#....####.....#....##...#.###.",
    '6': "..##..#...#....####.#...##...#.###.", '7': "#####....#...#...#...#....#....#...",
    '8': ".###.#...##...#.###.#...##...#.###.", '9': ".###.#...##...#.####....#...#..##..",
    ' ': "." * 35, '-': "." * 15 + ".###." + "." * 15, '.': "." * 25 + "....." + "..#..",
    '/': "....#....#...#...#...#...#....#....", ':': ".....#..........#........" + "." * 10,
    ',': "." * 25 + "..#...#...", '(': "...#...#...#....#....#.....#.....#.",
    ')': ".#.....#.....#....#....#...#...#...", 'º': ".###.#...#.###.......#####.........",
}
GLIFOS['5'] = "######....####.....#....##...#.###."
# Accented letters: base glyph plus a mark above (or a cedilla below).
ACENTOS = {'Á': ('A', 'agudo'), 'À': ('A', 'grave'), 'Â': ('A', 'circ'), 'Ã': ('A', 'til'), 'É': ('E', 'agudo'),
           'Ê': ('E', 'circ'), 'Í': ('I', 'agudo'), 'Ó': ('O', 'agudo'), 'Ô': ('O', 'circ'), 'Õ': ('O', 'til'),
           'Ú': ('U', 'agudo'), 'Ç': ('C', 'cedilha')}
MARCAS = {'agudo': ["...#.", "..#.."], 'grave': [".#...", "..#.."], 'circ': ["..#..", ".#.#."],
          'til': [".#.#.", "#.#.."], 'cedilha': ["..#..", ".##.."]}


class Tela:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = bytearray(b'\xff' * (w * h * 3))

    def ponto(self, x, y, cor=(0, 0, 0)):
        if 0 <= x < self.w and 0 <= y < self.h:
            i = (y * self.w + x) * 3
            self.px[i:i + 3] = bytes((cor[2], cor[1], cor[0]))  # BMP keeps BGR

    def retangulo_cheio(self, x0, y0, x1, y1, cor):
        x0, x1 = max(0, x0), min(self.w, x1)
        linha = bytes((cor[2], cor[1], cor[0])) * max(0, x1 - x0)
        for y in range(max(0, y0), min(self.h, y1)):
            i = (y * self.w + x0) * 3
            self.px[i:i + len(linha)] = linha

    def hlinha(self, x0, x1, y, cor=(0, 0, 0), esp=1):
        self.retangulo_cheio(x0, y, x1 + 1, y + esp, cor)

    def vlinha(self, x, y0, y1, cor=(0, 0, 0), esp=1):
        self.retangulo_cheio(x, y0, x + esp, y1 + 1, cor)

    def moldura(self, x0, y0, x1, y1, cor=(0, 0, 0), esp=1):
        self.hlinha(x0, x1, y0, cor, esp)
        self.hlinha(x0, x1, y1 - esp + 1, cor, esp)
        self.vlinha(x0, y0, y1, cor, esp)
        self.vlinha(x1 - esp + 1, y0, y1, cor, esp)

    def glifo(self, x, y, linhas, escala, cor):
        for r, linha in enumerate(linhas):
            for c, b in enumerate(linha):
                if b == '#':
                    self.retangulo_cheio(x + c * escala, y + r * escala, x + (c + 1) * escala, y + (r + 1) * escala, cor)

    def texto(self, x, y, s, escala=1, cor=(0, 0, 0)):
        """Top-left at (x, y) of the capital letters; 6 x escala per character."""
        for ch in s.upper():
            base, marca = ACENTOS.get(ch, (ch, None))
            g = GLIFOS.get(base, GLIFOS[' '])
            self.glifo(x, y, [g[i:i + 5] for i in range(0, 35, 5)], escala, cor)
            if marca == 'cedilha':
                self.glifo(x, y + 7 * escala, MARCAS[marca], escala, cor)
            elif marca:
                self.glifo(x, y - 3 * escala, MARCAS[marca], escala, cor)
            x += 6 * escala
        return x

    @staticmethod
    def largura(s, escala=1):
        return len(s) * 6 * escala

    def bmp(self):
        linha = self.w * 3
        pad = (4 - linha % 4) % 4
        corpo = bytearray()
        for y in range(self.h - 1, -1, -1):
            corpo += self.px[y * linha:(y + 1) * linha] + b'\0' * pad
        cab = struct.pack('<2sIHHI', b'BM', 54 + len(corpo), 0, 0, 54)
        info = struct.pack('<IiiHHIIiiII', 40, self.w, self.h, 1, 24, 0, len(corpo), 5906, 5906, 0, 0)
        return bytes(cab + info + corpo)


TITULOS = {
    'Formulario_060757.bmp': ('ATESTADO DE INTERVENÇÃO TÉCNICA EM ECF', 'VOKE'),
    'Formulario_0607131.bmp': ('AUTORIZAÇÃO DE USO DE ECF', 'USO FISCAL'),
    'Formulario_0607115.bmp': ('AUTORIZAÇÃO DE USO DE ECF', 'TESTES DE PAF-ECF E DEMONSTRAÇÃO'),
    'Formulario_0607133.bmp': ('AUTORIZAÇÃO DE CESSAÇÃO DE USO DE ECF', ''),
    'Formulario_0607134.bmp': ('CERTIDÃO DE CANCELAMENTO DE USO DE ECF', ''),
    'Formulario_0607132.bmp': ('AUTORIZAÇÃO DE SUBSTITUIÇÃO DE MFD', ''),
    'Formulario_0607136.bmp': ('COMUNICADO DE ALTERAÇÃO DE PAF-ECF / UAP', ''),
    'Formulario_060782.bmp': ('AUTORIZAÇÃO PARA FABRICAÇÃO DE LACRES', 'LACRES EXTERNOS'),
}
AZUL = (0, 84, 168)
CINZA = (110, 110, 110)

# The form's own number, top right, where the program writes ten blanks in
# Courier New (left, top and em in pixels): the blanks' cell (0.6 em a
# character, 1.2 em high) must cover it whole, and no frame may reach into
# that cell.
NUMERO_DO_FORMULARIO = {
    'Formulario_0607133.bmp': (1040, 58, 15),
    'Formulario_0607134.bmp': (1020, 68, 16),
}


def desenha(nome, campos):
    t = Tela(LARGURA, ALTURA)
    t.moldura(20, 20, LARGURA - 21, ALTURA - 21, AZUL, 3)
    titulo, sub = TITULOS[nome]
    t.texto(40, 34, 'SECRETARIA DE ESTADO DA FAZENDA - ESTADO QZ', 2, AZUL)
    t.texto(40, 62, titulo, 3, (0, 0, 0))
    if sub:
        t.texto(40, 96, sub, 2, CINZA)
    rodape = 'MODELO DE DEMONSTRAÇÃO - SEM VALOR OFICIAL'
    t.texto((LARGURA - t.largura(rodape, 2)) // 2, ALTURA - 50, rodape, 2, CINZA)
    codigo = nome[len('Formulario_'):-len('.bmp')]
    t.texto(LARGURA - 40 - t.largura(codigo, 2), ALTURA - 50, codigo, 2, CINZA)

    # The program paints each value's cell white (from its top down by the
    # font's height), so no frame line or label may lie inside a cell. Tops
    # within 3 pixels make one row; a row close under the one above (the
    # 20-pixel tables) gets no label or line above it, but its first value's
    # label in the left margin when there is room.
    numero = NUMERO_DO_FORMULARIO.get(nome)
    if numero:
        nx, ny, em = numero
        reservado = (nx, ny, nx + 6 * em, ny + (6 * em + 4) // 5 + 1)
    else:
        reservado = None
    tops = sorted({y for _, y, _ in campos})
    grupos = []
    for y in tops:
        if grupos and y - grupos[-1][-1] <= 3:
            grupos[-1].append(y)
        else:
            grupos.append([y])

    def altura(y):
        return 22 if y < 100 else (15 if y < 530 else 13)

    def fundo_do_grupo(g):
        return max(y + altura(y) for y in g)

    for i, g in enumerate(grupos):
        topo_cel = min(g)
        fundo_cel = fundo_do_grupo(g)
        anterior = fundo_do_grupo(grupos[i - 1]) if i > 0 else 0
        sob_o_numero = reservado is not None and reservado[1] < topo_cel and anterior < reservado[3]
        if sob_o_numero:
            anterior = reservado[3]
        apertado = topo_cel - anterior < 14
        proximo = min(grupos[i + 1]) if i + 1 < len(grupos) else ALTURA - 60
        proximo_apertado = i + 1 < len(grupos) and proximo - fundo_cel < 14
        topo = None if apertado else topo_cel - 13
        fundo = fundo_cel + 2
        if fundo >= (proximo if proximo_apertado else proximo - 13):
            fundo = None
        itens = sorted((x, y, rotulo) for x, y, rotulo in campos if y in g)
        for j, (x, y, rotulo) in enumerate(itens):
            dir_ = itens[j + 1][0] - 8 if j + 1 < len(itens) else LARGURA - 40
            esq = x - 6
            alto = topo if topo is not None else topo_cel - 1
            if sob_o_numero and esq < reservado[2]:
                alto = max(alto, reservado[3])
            baixo = fundo if fundo is not None else fundo_cel
            if topo is not None:
                t.hlinha(esq, dir_, topo, CINZA)
            if fundo is not None:
                t.hlinha(esq, dir_, fundo, CINZA)
            t.vlinha(esq, alto, baixo, CINZA)
            t.vlinha(dir_, alto, baixo, CINZA)
            if topo is not None:
                caber = max(1, (dir_ - esq - 4) // 6)
                t.texto(x - 3, topo + 3, rotulo[:caber], 1, AZUL)
            elif j == 0 and esq - 44 >= 6 * min(len(rotulo), 4):
                caber = (esq - 44) // 6
                t.texto(esq - 4 - 6 * len(rotulo[:caber]), topo_cel + 3, rotulo[:caber], 1, AZUL)
    if reservado:
        t.retangulo_cheio(reservado[0], reservado[1], reservado[2], reservado[3], (255, 255, 255))
        t.texto(reservado[0] + 6, reservado[1] + 5, 'Nº 000000', 1, CINZA)
    return t.bmp()


def main():
    from formularios_demo_campos import CAMPOS
    if len(sys.argv) == 2 and sys.argv[1] == '--md5':
        for nome in sorted(CAMPOS):
            print('%s=%s' % (nome, hashlib.md5(desenha(nome, CAMPOS[nome])).hexdigest().upper()))
        return 0
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    pasta = sys.argv[1]
    os.makedirs(pasta, exist_ok=True)
    for nome in sorted(CAMPOS):
        dados = desenha(nome, CAMPOS[nome])
        destino = os.path.join(pasta, nome)
        if os.path.exists(destino) and open(destino, 'rb').read() == dados:
            continue
        tmp = destino + '.tmp'
        with open(tmp, 'wb') as f:
            f.write(dados)
        os.replace(tmp, destino)
    return 0


if __name__ == '__main__':
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    sys.exit(main())
