#!/usr/bin/env python3
"""Draws the program's icon (resources/icon/qmanager.png): a priced sheet on a blue tile.
Plain Python, so the picture can be redrawn anywhere: python3 tools/gen_icon.py OUT.png"""
import struct
import sys
import zlib

N = 128


def inside_round_rect(x, y, x0, y0, x1, y1, r):
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r and x0 <= x <= x1 and y0 <= y <= y1


def colour(x, y):
    px, py = x + 0.5, y + 0.5
    c = (0, 0, 0, 0)
    if inside_round_rect(px, py, 4, 4, 124, 124, 22):
        c = (30, 90, 170, 255)                                    # tile
    if inside_round_rect(px, py, 30, 18, 98, 110, 6):
        c = (250, 250, 250, 255)                                  # sheet
        for top in (34, 48, 62, 76):                              # lines of the quotation
            if top <= py <= top + 5 and 40 <= px <= (88 if top != 76 else 66):
                c = (120, 140, 170, 255)
    if (px - 92) ** 2 + (py - 92) ** 2 <= 22 ** 2:
        c = (235, 140, 30, 255)                                   # the price
        if (px - 92) ** 2 + (py - 92) ** 2 >= 17 ** 2:
            c = (250, 250, 250, 255)
        elif abs(px - 92) <= 2.5 and 86 <= py <= 104:
            c = (250, 250, 250, 255)
        elif (83 <= py <= 86 or 90 <= py <= 93) and abs(px - 92) <= 8:
            c = (250, 250, 250, 255)
        elif 76 <= py <= 88 and abs(abs(px - 92) - (88 - py) * 0.75) <= 2:
            c = (250, 250, 250, 255)
    return c


def png(path):
    raw = b''.join(b'\x00' + b''.join(struct.pack('4B', *colour(x, y)) for x in range(N)) for y in range(N))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)

    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n')
        f.write(chunk(b'IHDR', struct.pack('>IIBBBBB', N, N, 8, 6, 0, 0, 0)))
        f.write(chunk(b'IDAT', zlib.compress(raw, 9)))
        f.write(chunk(b'IEND', b''))


if __name__ == '__main__':
    png(sys.argv[1] if len(sys.argv) > 1 else 'resources/icon/qmanager.png')
