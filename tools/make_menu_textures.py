#!/usr/bin/env python3
"""Draws the menu's icon textures (mission types, lock, stars, loading spinner) as small RGBA PNGs
into assets/textures/. Pure Python: no imaging library needed. Run from the repository root."""
import math
import struct
import zlib
from pathlib import Path

OUT = Path(__file__).resolve().parent.parent / "assets" / "textures"
SIZE = 64


def write_png(path, pixels, size=SIZE):
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    path.write_bytes(png)


def canvas():
    return [[(0, 0, 0, 0) for _ in range(SIZE)] for _ in range(SIZE)]


def inside_polygon(x, y, pts):
    hit = False
    j = len(pts) - 1
    for i in range(len(pts)):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit


def fill(img, test, color, samples=3):
    """Anti-aliased fill: `test(x, y)` in pixel units, several samples per pixel."""
    for py in range(SIZE):
        for px in range(SIZE):
            n = sum(test(px + (sx + 0.5) / samples, py + (sy + 0.5) / samples)
                    for sx in range(samples) for sy in range(samples))
            if n:
                a = n / (samples * samples) * color[3] / 255
                r, g, b, a0 = img[py][px]
                out_a = a + a0 / 255 * (1 - a)
                mix = lambda c, c0: int((c * a + c0 * a0 / 255 * (1 - a)) / out_a) if out_a else 0
                img[py][px] = (mix(color[0], r), mix(color[1], g), mix(color[2], b), int(out_a * 255))


def star_points(cx, cy, outer, inner):
    pts = []
    for k in range(10):
        ang = -math.pi / 2 + k * math.pi / 5
        rad = outer if k % 2 == 0 else inner
        pts.append((cx + rad * math.cos(ang), cy + rad * math.sin(ang)))
    return pts


def star(color, rim):
    img = canvas()
    pts = star_points(32, 34, 30, 12)
    fill(img, lambda x, y: inside_polygon(x, y, pts), rim)
    inner = star_points(32, 34, 25, 10)
    fill(img, lambda x, y: inside_polygon(x, y, inner), color)
    return img


def disc_icon(color, draw):
    img = canvas()
    fill(img, lambda x, y: (x - 32) ** 2 + (y - 32) ** 2 < 30 ** 2, (30, 30, 36, 255))
    fill(img, lambda x, y: (x - 32) ** 2 + (y - 32) ** 2 < 27 ** 2, color)
    draw(img)
    return img


WHITE = (250, 250, 250, 255)


def flag(img):  # checkpoint: a flag on a pole
    fill(img, lambda x, y: 20 <= x <= 24 and 14 <= y <= 50, WHITE)
    fill(img, lambda x, y: 24 <= x <= 46 and 14 <= y <= 30 and ((int((x - 24) / 5) + int((y - 14) / 5)) % 2 == 0), WHITE)


def ramp(img):  # jump: a ramp and an arc
    fill(img, lambda x, y: inside_polygon(x, y, [(12, 48), (34, 48), (34, 34)]), WHITE)
    fill(img, lambda x, y: abs(math.hypot(x - 40, y - 44) - 16) < 2.2 and y < 40, WHITE)


def loop_arrow(img):  # lap: a circular arrow
    def ring(x, y):
        d = math.hypot(x - 32, y - 32)
        ang = math.atan2(y - 32, x - 32)
        return 13 < d < 18 and not (-0.9 < ang < -0.1)
    fill(img, ring, WHITE)
    fill(img, lambda x, y: inside_polygon(x, y, [(42, 14), (54, 22), (42, 28)]), WHITE)


def chequered(img):  # race: a chequered square
    fill(img, lambda x, y: 16 <= x < 48 and 16 <= y < 48 and (int((x - 16) / 8) + int((y - 16) / 8)) % 2 == 0, WHITE)
    fill(img, lambda x, y: 16 <= x < 48 and 16 <= y < 48 and (int((x - 16) / 8) + int((y - 16) / 8)) % 2 == 1, (20, 20, 20, 255))


def padlock(img):
    fill(img, lambda x, y: 18 <= x <= 46 and 30 <= y <= 50, (235, 190, 60, 255))
    fill(img, lambda x, y: abs(math.hypot(x - 32, y - 30) - 10) < 3 and y < 31, (220, 220, 225, 255))
    fill(img, lambda x, y: (x - 32) ** 2 + (y - 39) ** 2 < 9, (40, 30, 10, 255))


def spinner(frame):
    img = canvas()
    for k in range(8):
        ang = 2 * math.pi * k / 8
        shade = 60 + int(195 * (((k - frame) % 8) / 7))
        cx, cy = 32 + 20 * math.cos(ang), 32 + 20 * math.sin(ang)
        fill(img, lambda x, y, cx=cx, cy=cy: (x - cx) ** 2 + (y - cy) ** 2 < 36, (shade, shade, 255, 255))
    return img


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    write_png(OUT / "menu_star_yellow.png", star((255, 205, 40, 255), (150, 90, 10, 255)))
    write_png(OUT / "menu_star_black.png", star((45, 45, 50, 255), (15, 15, 18, 255)))
    write_png(OUT / "menu_icon_checkpoints.png", disc_icon((40, 150, 90, 255), flag))
    write_png(OUT / "menu_icon_jump.png", disc_icon((200, 110, 30, 255), ramp))
    write_png(OUT / "menu_icon_lap.png", disc_icon((40, 110, 200, 255), loop_arrow))
    write_png(OUT / "menu_icon_race.png", disc_icon((190, 40, 50, 255), chequered))
    write_png(OUT / "menu_icon_locked.png", disc_icon((70, 70, 80, 255), padlock))
    for f in range(8):
        write_png(OUT / f"menu_spinner_{f}.png", spinner(f))


if __name__ == "__main__":
    main()
