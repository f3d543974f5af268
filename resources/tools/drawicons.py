#!/usr/bin/env python3
"""Draws the program's icons into resources/icons/ as PNG files.

The artwork is made here, shape by shape, so that it can be changed and drawn again:
    python3 resources/tools/drawicons.py
Shapes are sampled 4 x 4 times per pixel for smooth edges; a thin darker rim outlines them.
"""

import math
import os
import struct
import zlib

SAMPLES = 4
HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(os.path.dirname(HERE), "icons")


class Canvas:
    def __init__(self, size, height=None, background=(0, 0, 0, 0)):
        self.size = size
        self.height = height or size
        self.pixels = [[background] * size for _ in range(self.height)]

    def paint(self, inside, colour, rim=None):
        """Paints the shape given by inside(x, y) -> colour or None, sampled per pixel."""
        n, m = self.size, self.height
        cover = [[0.0] * n for _ in range(m)]
        for py in range(m):
            for px in range(n):
                acc = [0.0, 0.0, 0.0]
                hits = 0
                for sy in range(SAMPLES):
                    for sx in range(SAMPLES):
                        x = px + (sx + 0.5) / SAMPLES
                        y = py + (sy + 0.5) / SAMPLES
                        c = colour(x, y) if inside(x, y) else None
                        if c is not None:
                            hits += 1
                            for i in range(3):
                                acc[i] += c[i]
                if hits:
                    cover[py][px] = hits / (SAMPLES * SAMPLES)
                    rgb = tuple(int(acc[i] / hits) for i in range(3))
                    self.blend(px, py, rgb, cover[py][px])
        if rim:
            for py in range(m):
                for px in range(n):
                    if cover[py][px] < 0.5:
                        continue
                    edge = any(
                        not (0 <= px + dx < n and 0 <= py + dy < m) or cover[py + dy][px + dx] < 0.5
                        for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
                    if edge:
                        self.blend(px, py, rim, 0.85)

    def blend(self, x, y, rgb, alpha):
        r, g, b, a = self.pixels[y][x]
        a0 = a / 255.0
        out_a = alpha + a0 * (1 - alpha)
        if out_a <= 0:
            return
        mix = [(rgb[i] * alpha + (r, g, b)[i] * a0 * (1 - alpha)) / out_a for i in range(3)]
        self.pixels[y][x] = (int(mix[0]), int(mix[1]), int(mix[2]), int(out_a * 255))

    def save(self, name):
        raw = b"".join(b"\0" + b"".join(struct.pack("4B", *p) for p in row) for row in self.pixels)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        header = struct.pack(">IIBBBBB", self.size, self.height, 8, 6, 0, 0, 0)
        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
        png += chunk(b"IEND", b"")
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(png)


def solid(rgb):
    return lambda x, y: rgb


def polygon(points):
    def inside(x, y):
        hit = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                hit = not hit
            j = i
        return hit
    return inside


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, outer, inner):
    return lambda x, y: inner * inner <= (x - cx) ** 2 + (y - cy) ** 2 <= outer * outer


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


# The waving cloth of a flag on a pole at the left of a 32-pixel icon.
FLAG_X0, FLAG_X1, FLAG_TOP, FLAG_H = 9.0, 29.0, 4.0, 14.0


def flag_top(x):
    return FLAG_TOP + 1.6 * math.sin((x - FLAG_X0) / (FLAG_X1 - FLAG_X0) * 2 * math.pi)


def in_flag(x, y):
    return FLAG_X0 <= x < FLAG_X1 and flag_top(x) <= y < flag_top(x) + FLAG_H


def flag_icon(name, cloth, rim=(40, 40, 40)):
    c = Canvas(32)
    c.paint(rect(6, 3, 9, 30), solid((90, 70, 50)), rim=(50, 40, 30))
    c.paint(circle(7.5, 3, 2), solid((200, 170, 60)))
    c.paint(in_flag, cloth, rim=rim)
    c.save(name)


def checker(cell, dark=(20, 20, 20), light=(250, 250, 250)):
    def colour(x, y):
        u = int((x - FLAG_X0) // cell)
        v = int((y - flag_top(x)) // cell)
        return dark if (u + v) % 2 == 0 else light
    return colour


def two_to_go_icon(name):
    # The white flag with a black "2" on its cloth, drawn as segments.
    c = Canvas(32)
    c.paint(rect(6, 3, 9, 30), solid((90, 70, 50)), rim=(50, 40, 30))
    c.paint(circle(7.5, 3, 2), solid((200, 170, 60)))
    c.paint(in_flag, solid((248, 248, 248)), rim=(110, 110, 110))
    for segment in ((15, 7.5, 23, 9), (21.5, 7.5, 23, 12), (15, 10.75, 23, 12.25),
                    (15, 11, 16.5, 15.5), (15, 14, 23, 15.5)):
        c.paint(rect(*segment), solid((20, 20, 20)))
    c.save(name)


def caution_score(x, y):
    # Yellow with a black band from the top of the pole to the far bottom corner.
    v = (y - flag_top(x)) / FLAG_H
    u = (x - FLAG_X0) / (FLAG_X1 - FLAG_X0)
    return (20, 20, 20) if abs(v - u) < 0.16 else (250, 210, 20)


def pre_start(x, y):
    # Green at the pole, white toward the end: the field forms up before the start.
    u = (x - FLAG_X0) / (FLAG_X1 - FLAG_X0)
    return (30, 160, 60) if u < 0.5 else (245, 245, 245)


def arrow_icon(name, up, bar):
    c = Canvas(16)
    green = (40, 120, 200)
    if up:
        head = polygon([(8, 2 if not bar else 4), (14, 9 if not bar else 10), (2, 9 if not bar else 10)])
        c.paint(head, solid(green), rim=(20, 60, 110))
        c.paint(rect(5.5, 9, 10.5, 15), solid(green), rim=(20, 60, 110))
        if bar:
            c.paint(rect(2, 1, 14, 3), solid((60, 60, 60)))
    else:
        head = polygon([(8, 14 if not bar else 12), (14, 7 if not bar else 6), (2, 7 if not bar else 6)])
        c.paint(head, solid(green), rim=(20, 60, 110))
        c.paint(rect(5.5, 1, 10.5, 7), solid(green), rim=(20, 60, 110))
        if bar:
            c.paint(rect(2, 13, 14, 15), solid((60, 60, 60)))
    c.save(name)


def reset_icon(name):
    c = Canvas(16)
    def arc(x, y):
        if not ring(8, 8.5, 6.2, 3.6)(x, y):
            return False
        angle = math.degrees(math.atan2(8.5 - y, x - 8)) % 360
        return not (20 < angle < 95)  # the gap where the arrow head sits
    c.paint(arc, solid((40, 120, 200)), rim=(20, 60, 110))
    c.paint(polygon([(9, 0.5), (15.5, 3.5), (10, 7.5)]), solid((40, 120, 200)), rim=(20, 60, 110))
    c.save(name)


def stop_icon(name):
    c = Canvas(32)
    pts = [(16 + 13 * math.cos(math.radians(22.5 + 45 * i)), 16 + 13 * math.sin(math.radians(22.5 + 45 * i)))
           for i in range(8)]
    c.paint(polygon(pts), solid((200, 30, 30)), rim=(110, 10, 10))
    c.paint(rect(8, 14, 24, 18), solid((250, 250, 250)))
    c.save(name)


def continue_icon(name):
    c = Canvas(32)
    c.paint(polygon([(9, 5), (27, 16), (9, 27)]), solid((30, 160, 60)), rim=(10, 80, 30))
    c.paint(rect(4, 5, 7, 27), solid((30, 160, 60)), rim=(10, 80, 30))
    c.save(name)


def light_icon(name, colour, rim):
    c = Canvas(16)
    def shaded(x, y):
        d = math.hypot(x - 6.5, y - 6)
        k = max(0.0, 1.0 - d / 9)
        return tuple(min(255, int(colour[i] + (255 - colour[i]) * k * 0.6)) for i in range(3))
    c.paint(circle(8, 8, 6.5), shaded, rim=rim)
    c.save(name)


def image_strip(name, size):
    """The grids' images in a row on white, the colour the grids take as transparent: 0 a lap
    counted by force, 1 the finish flag, 2 a lap counted since the leader's last lap."""
    c = Canvas(3 * size, size, background=(255, 255, 255, 255))
    k = size / 16.0
    # 0: a blue plus.
    c.paint(rect(7 * k, 2 * k, 9 * k, 14 * k), solid((40, 90, 200)))
    c.paint(rect(2 * k, 7 * k, 14 * k, 9 * k), solid((40, 90, 200)))
    # 1: a checkered flag on its pole.
    x0 = size
    c.paint(rect(x0 + 2 * k, 1 * k, x0 + 3.5 * k, 15 * k), solid((90, 70, 50)))
    cell = max(1.0, 2.5 * k)

    def squares(x, y):
        u = int((x - x0 - 3.5 * k) // cell)
        v = int((y - 2 * k) // cell)
        return (20, 20, 20) if (u + v) % 2 == 0 else (235, 235, 235)
    c.paint(rect(x0 + 3.5 * k, 2 * k, x0 + 15 * k, 10 * k), squares)
    # 2: a green tick.
    x0 = 2 * size
    c.paint(polygon([(x0 + 2 * k, 8 * k), (x0 + 4.5 * k, 6 * k), (x0 + 7 * k, 9 * k),
                     (x0 + 12.5 * k, 2.5 * k), (x0 + 14.5 * k, 4.5 * k), (x0 + 7 * k, 13 * k)]),
            solid((30, 150, 60)))
    c.save(name)


def main():
    os.makedirs(OUT, exist_ok=True)
    flag_icon("flag-green.png", solid((30, 160, 60)))
    flag_icon("flag-yellow.png", solid((250, 210, 20)))
    flag_icon("flag-red.png", solid((210, 30, 30)))
    flag_icon("flag-white.png", solid((248, 248, 248)), rim=(110, 110, 110))
    flag_icon("flag-checkered.png", checker(3.5))
    two_to_go_icon("two-to-go.png")
    flag_icon("flag-caution-score.png", caution_score)
    flag_icon("flag-pre-start.png", pre_start)
    stop_icon("stop.png")
    continue_icon("continue.png")
    arrow_icon("move-top.png", up=True, bar=True)
    arrow_icon("move-up.png", up=True, bar=False)
    arrow_icon("move-down.png", up=False, bar=False)
    arrow_icon("move-bottom.png", up=False, bar=True)
    reset_icon("reset-order.png")
    light_icon("light-off.png", (70, 80, 70), (30, 30, 30))
    light_icon("light-on.png", (40, 200, 60), (10, 90, 20))
    image_strip("grid-images-16.png", 16)
    image_strip("grid-images-12.png", 12)
    image_strip("grid-images-8.png", 8)


if __name__ == "__main__":
    main()
