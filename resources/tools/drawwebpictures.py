#!/usr/bin/env python3
"""Draws the pictures of the web page set into resources/web/.

Seven 54 x 67 flags on a pole (JPEG) and the 250 x 100 logo of the page (GIF), made here
shape by shape, with small encoders of both formats, so that they can be changed and drawn
again:
    python3 resources/tools/drawwebpictures.py
"""

import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(os.path.dirname(HERE), "web")

WHITE = (255, 255, 255)
BLACK = (0, 0, 0)


# ---------------------------------------------------------------- drawing

class Picture:
    def __init__(self, width, height, background=WHITE):
        self.width = width
        self.height = height
        self.pixels = [[background] * width for _ in range(height)]

    def fill(self, inside, colour):
        """Paints every pixel whose centre lies inside the shape; colour may depend on x, y."""
        for y in range(self.height):
            for x in range(self.width):
                cx, cy = x + 0.5, y + 0.5
                if inside(cx, cy):
                    self.pixels[y][x] = colour(cx, cy) if callable(colour) else colour

    def rect(self, x0, y0, x1, y1, colour):
        self.fill(lambda x, y: x0 <= x < x1 and y0 <= y < y1, colour)


# ---------------------------------------------------------------- the flags

POLE = (120, 84, 48)
POLE_LIGHT = (176, 132, 88)
KNOB = (212, 175, 55)
OUTLINE = (60, 60, 60)

FLAG_LEFT, FLAG_TOP, FLAG_RIGHT, FLAG_BOTTOM = 10, 6, 51, 36


def wave(x):
    """The flag's cloth rises and falls a little along its length."""
    return 2.0 * math.sin((x - FLAG_LEFT) / (FLAG_RIGHT - FLAG_LEFT) * 2 * math.pi)


def in_cloth(x, y):
    w = wave(x)
    return FLAG_LEFT <= x < FLAG_RIGHT and FLAG_TOP + w <= y < FLAG_BOTTOM + w


def cloth_v(x, y):
    """Where the point lies on the cloth from its top (0) to its bottom (1)."""
    w = wave(x)
    return (y - FLAG_TOP - w) / (FLAG_BOTTOM - FLAG_TOP)


def cloth_u(x):
    return (x - FLAG_LEFT) / (FLAG_RIGHT - FLAG_LEFT)


def shaded(colour, x):
    """Folds of the cloth: a little lighter and darker along its length."""
    f = 1.0 + 0.12 * math.cos((x - FLAG_LEFT) / (FLAG_RIGHT - FLAG_LEFT) * 2 * math.pi)
    return tuple(max(0, min(255, int(c * f))) for c in colour)


def flag_picture(cloth_colour):
    p = Picture(54, 67)
    # The pole from the top to the ground, lit from the left.
    p.rect(5, 3, 10, 66, POLE)
    p.rect(6, 3, 7, 66, POLE_LIGHT)
    p.fill(lambda x, y: (x - 7.5) ** 2 + (y - 3.5) ** 2 <= 9.0, KNOB)
    # The cloth's rim, then the cloth inside it.
    p.fill(lambda x, y: FLAG_LEFT <= x < FLAG_RIGHT + 1 and
           FLAG_TOP - 1 + wave(x) <= y < FLAG_BOTTOM + 1 + wave(x), OUTLINE)
    p.fill(lambda x, y: in_cloth(x, y) and x < FLAG_RIGHT, cloth_colour)
    return p


def plain(colour):
    return lambda x, y: shaded(colour, x)


def checkered(x, y):
    u, v = cloth_u(x), cloth_v(x, y)
    dark = (int(u * 6) + int(v * 4)) % 2 == 0
    return shaded((20, 20, 20) if dark else (245, 245, 245), x)


def blue_with_stripe(x, y):
    u, v = cloth_u(x), cloth_v(x, y)
    # A yellow band from the top left to the bottom right corner.
    if abs(v - u) < 0.16:
        return shaded((250, 210, 0), x)
    return shaded((20, 70, 200), x)


FLAGS = {
    "green.jpg": plain((0, 160, 60)),
    "yellow.jpg": plain((250, 210, 0)),
    "red.jpg": plain((210, 20, 20)),
    "black.jpg": plain((25, 25, 25)),
    "blue.jpg": blue_with_stripe,
    "white.jpg": plain((250, 250, 250)),
    "checkered.jpg": checkered,
}


# ---------------------------------------------------------------- the logo

FONT = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "C": ["01111", "10000", "10000", "10000", "10000", "10000", "01111"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "G": ["01111", "10000", "10000", "10011", "10001", "10001", "01111"],
    "I": ["11111", "00100", "00100", "00100", "00100", "00100", "11111"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "V": ["10001", "10001", "10001", "10001", "01010", "01010", "00100"],
    " ": ["00000"] * 7,
}

NAVY = (16, 40, 96)
ORANGE = (240, 120, 0)
GREY = (200, 200, 200)
LOGO_DARK = (30, 30, 30)


def text(p, words, left, top, scale, colour, slant=0.0):
    x = left
    for letter in words:
        rows = FONT[letter]
        for r, row in enumerate(rows):
            for c, bit in enumerate(row):
                if bit == "1":
                    shift = int(slant * (len(rows) - r) * scale)
                    p.rect(x + c * scale + shift, top + r * scale,
                           x + (c + 1) * scale + shift, top + (r + 1) * scale, colour)
        x += 6 * scale


def logo_picture():
    p = Picture(250, 100)
    # A chequered band along the top and the bottom.
    for row, y in ((0, 4), (1, 10), (0, 84), (1, 90)):
        for i in range(0, 250, 6):
            if (i // 6 + row) % 2 == 0:
                p.rect(i, y, i + 6, y + 6, LOGO_DARK)
    # The name, slanted as if moving, with an orange swoosh under it.
    text(p, "TAVRICK", 22, 24, 5, NAVY, slant=0.18)
    p.fill(lambda x, y: 20 <= x < 232 and abs(y - (64 - 6 * math.sin((x - 20) / 212 * math.pi))) < 2.2,
           ORANGE)
    text(p, "LIVE TIMING", 92, 68, 2, LOGO_DARK)
    # The mark the file is named after, small at the bottom right.
    text(p, "TM", 226, 26, 1, LOGO_DARK)
    return p


# ---------------------------------------------------------------- JPEG (baseline, 4:4:4)

ZIGZAG = [
    0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5,
    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6, 7, 14, 21, 28,
    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
]

LUMA_QUANT = [
    16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55,
    14, 13, 16, 24, 40, 57, 69, 56, 14, 17, 22, 29, 51, 87, 80, 62,
    18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99,
]
CHROMA_QUANT = [
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
    24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
] + [99] * 32

# The standard Huffman tables: counts of codes of each length 1-16, then the symbols.
DC_LUMA = ([0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0], list(range(12)))
DC_CHROMA = ([0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0], list(range(12)))
AC_LUMA = ([0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D], [
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07,
    0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xA1, 0x08, 0x23, 0x42, 0xB1, 0xC1, 0x15, 0x52, 0xD1, 0xF0,
    0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0A, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x25, 0x26, 0x27, 0x28,
    0x29, 0x2A, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49,
    0x4A, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69,
    0x6A, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89,
    0x8A, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7,
    0xA8, 0xA9, 0xAA, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xC2, 0xC3, 0xC4, 0xC5,
    0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xE1, 0xE2,
    0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8,
    0xF9, 0xFA])
AC_CHROMA = ([0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77], [
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71,
    0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xA1, 0xB1, 0xC1, 0x09, 0x23, 0x33, 0x52, 0xF0,
    0x15, 0x62, 0x72, 0xD1, 0x0A, 0x16, 0x24, 0x34, 0xE1, 0x25, 0xF1, 0x17, 0x18, 0x19, 0x1A, 0x26,
    0x27, 0x28, 0x29, 0x2A, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48,
    0x49, 0x4A, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68,
    0x69, 0x6A, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87,
    0x88, 0x89, 0x8A, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0xA2, 0xA3, 0xA4, 0xA5,
    0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xC2, 0xC3,
    0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA,
    0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8,
    0xF9, 0xFA])


def scaled_quant(table, quality):
    scale = 5000 // quality if quality < 50 else 200 - 2 * quality
    return [max(1, min(255, (q * scale + 50) // 100)) for q in table]


def huffman_codes(spec):
    counts, symbols = spec
    codes, code, k = {}, 0, 0
    for length in range(1, 17):
        for _ in range(counts[length - 1]):
            codes[symbols[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return codes


class BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.count = 0

    def put(self, value, length):
        for i in range(length - 1, -1, -1):
            self.acc = (self.acc << 1) | ((value >> i) & 1)
            self.count += 1
            if self.count == 8:
                self.out.append(self.acc)
                if self.acc == 0xFF:
                    self.out.append(0)  # byte stuffing
                self.acc = 0
                self.count = 0

    def flush(self):
        if self.count:
            self.put((1 << (8 - self.count)) - 1, 8 - self.count)


COS = [[math.cos((2 * x + 1) * u * math.pi / 16) for x in range(8)] for u in range(8)]


def fdct(block):
    out = [0.0] * 64
    for v in range(8):
        for u in range(8):
            s = 0.0
            for y in range(8):
                cy = COS[v][y]
                row = block[y * 8:(y + 1) * 8]
                for x in range(8):
                    s += row[x] * COS[u][x] * cy
            cu = 1 / math.sqrt(2) if u == 0 else 1.0
            cv = 1 / math.sqrt(2) if v == 0 else 1.0
            out[v * 8 + u] = 0.25 * cu * cv * s
    return out


def magnitude(value):
    """The JPEG category of a coefficient and the bits that give its value."""
    if value == 0:
        return 0, 0
    size = abs(value).bit_length()
    bits = value if value > 0 else value + (1 << size) - 1
    return size, bits


def encode_jpeg(p, quality=90):
    w, h = p.width, p.height
    quants = [scaled_quant(LUMA_QUANT, quality), scaled_quant(CHROMA_QUANT, quality)]
    dc = [huffman_codes(DC_LUMA), huffman_codes(DC_CHROMA)]
    ac = [huffman_codes(AC_LUMA), huffman_codes(AC_CHROMA)]

    def channel(rgb, c):
        r, g, b = rgb
        if c == 0:
            return 0.299 * r + 0.587 * g + 0.114 * b - 128
        if c == 1:
            return -0.168736 * r - 0.331264 * g + 0.5 * b
        return 0.5 * r - 0.418688 * g - 0.081312 * b

    bits = BitWriter()
    previous = [0, 0, 0]
    for by in range(0, h, 8):
        for bx in range(0, w, 8):
            for c in range(3):
                table = 0 if c == 0 else 1
                block = []
                for y in range(8):
                    for x in range(8):
                        px = p.pixels[min(by + y, h - 1)][min(bx + x, w - 1)]
                        block.append(channel(px, c))
                coefficients = fdct(block)
                q = [int(round(coefficients[ZIGZAG[i]] / quants[table][ZIGZAG[i]])) for i in range(64)]
                size, value = magnitude(q[0] - previous[c])
                previous[c] = q[0]
                code, length = dc[table][size]
                bits.put(code, length)
                bits.put(value, size)
                run = 0
                for i in range(1, 64):
                    if q[i] == 0:
                        run += 1
                        continue
                    while run > 15:
                        code, length = ac[table][0xF0]
                        bits.put(code, length)
                        run -= 16
                    size, value = magnitude(q[i])
                    code, length = ac[table][(run << 4) | size]
                    bits.put(code, length)
                    bits.put(value, size)
                    run = 0
                if run:
                    code, length = ac[table][0x00]
                    bits.put(code, length)
    bits.flush()

    def segment(marker, payload):
        return struct.pack(">BBH", 0xFF, marker, len(payload) + 2) + payload

    out = bytearray(b"\xFF\xD8")
    out += segment(0xE0, b"JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00")
    for index, table in enumerate(quants):
        out += segment(0xDB, bytes([index]) + bytes(table[ZIGZAG[i]] for i in range(64)))
    out += segment(0xC0, struct.pack(">BHHB", 8, h, w, 3) + bytes([1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1]))
    for cls_id, spec in ((0x00, DC_LUMA), (0x10, AC_LUMA), (0x01, DC_CHROMA), (0x11, AC_CHROMA)):
        out += segment(0xC4, bytes([cls_id]) + bytes(spec[0]) + bytes(spec[1]))
    out += segment(0xDA, bytes([3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0]))
    out += bits.out
    out += b"\xFF\xD9"
    return bytes(out)


# ---------------------------------------------------------------- GIF (87a, LZW)

def encode_gif(p):
    palette = []
    index_of = {}
    indices = []
    for row in p.pixels:
        for colour in row:
            if colour not in index_of:
                index_of[colour] = len(palette)
                palette.append(colour)
            indices.append(index_of[colour])
    if len(palette) > 256:
        raise ValueError("the logo uses more than 256 colours")
    depth = max(1, (len(palette) - 1).bit_length())
    palette += [(0, 0, 0)] * ((1 << depth) - len(palette))
    min_code = max(2, depth)

    clear, end = 1 << min_code, (1 << min_code) + 1
    codes = []
    table = {(i,): i for i in range(clear)}
    next_code = end + 1
    width = min_code + 1
    codes.append((clear, width))
    current = ()
    for value in indices:
        candidate = current + (value,)
        if candidate in table:
            current = candidate
            continue
        codes.append((table[current], width))
        if next_code < 4096:
            table[candidate] = next_code
            next_code += 1
            if next_code > (1 << width) and width < 12:
                width += 1
        else:
            codes.append((clear, width))
            table = {(i,): i for i in range(clear)}
            next_code = end + 1
            width = min_code + 1
        current = (value,)
    if current:
        codes.append((table[current], width))
    codes.append((end, width))

    data = bytearray()
    acc, count = 0, 0
    for code, length in codes:
        acc |= code << count
        count += length
        while count >= 8:
            data.append(acc & 0xFF)
            acc >>= 8
            count -= 8
    if count:
        data.append(acc & 0xFF)

    out = bytearray(b"GIF87a")
    out += struct.pack("<HHBBB", p.width, p.height, 0x80 | ((depth - 1) << 4) | (depth - 1), 0, 0)
    for colour in palette:
        out += bytes(colour)
    out += b"," + struct.pack("<HHHHB", 0, 0, p.width, p.height, 0)
    out.append(min_code)
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        out.append(len(chunk))
        out += chunk
    out += b"\x00;"
    return bytes(out)


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, colour in FLAGS.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(encode_jpeg(flag_picture(colour)))
    with open(os.path.join(OUT, "corvanel_logo_trdmrk.gif"), "wb") as f:
        f.write(encode_gif(logo_picture()))


if __name__ == "__main__":
    main()
