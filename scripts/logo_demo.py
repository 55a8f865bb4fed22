#!/usr/bin/env python3
"""The demo's logo for the page header of the reports: LogoQAL.bmp in the
client's folder, a plain 24-bit image (a blue field, a gold band and a white
check mark) drawn without any imaging library. Usage: logo_demo.py FOLDER"""
import os
import struct
import sys

W, H = 360, 120


def pixel(x, y):
    # y counts from the top.
    if 70 <= y < 82:
        return (0x2A, 0xB8, 0xF0)  # gold (BGR)
    # The check mark: two strokes ending at (150, 60).
    for (x0, y0, x1, y1) in ((110, 30, 150, 60), (150, 60, 250, 12)):
        if min(x0, x1) <= x <= max(x0, x1):
            yy = y0 + (y1 - y0) * (x - x0) / (x1 - x0)
            if abs(y - yy) <= 6:
                return (0xFF, 0xFF, 0xFF)
    return (0x80, 0x40, 0x10)  # dark blue (BGR)


def bmp():
    linha = (W * 3 + 3) // 4 * 4
    corpo = bytearray()
    for y in range(H - 1, -1, -1):
        r = bytearray()
        for x in range(W):
            r += bytes(pixel(x, y))
        r += b'\0' * (linha - len(r))
        corpo += r
    cab = struct.pack('<2sIHHI', b'BM', 54 + len(corpo), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, W, H, 1, 24, 0, len(corpo), 3780, 3780, 0, 0)
    return cab + info + bytes(corpo)


if __name__ == '__main__':
    pasta = sys.argv[1]
    os.makedirs(pasta, exist_ok=True)
    with open(os.path.join(pasta, 'LogoQAL.bmp'), 'wb') as f:
        f.write(bmp())
