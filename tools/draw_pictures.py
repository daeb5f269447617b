#!/usr/bin/env python3
"""Draws Velorin's pictures from the pixel art below and writes them to velorin/resources/:
the main icon (32 x 32, 16 colours: COM in black on yellow), the same on grey for the tray while
the port is not connected, and the 16 x 16 pictures of the tray
menu, the reload button and the help mark (32-bit with alpha). Run it after changing the art;
the files it writes are committed, so a build needs no Python."""

import pathlib
import struct

OUT = pathlib.Path(__file__).resolve().parent.parent / "velorin" / "resources"

# The 16 colours of the icon's palette (the classic VGA set), as (r, g, b).
VGA = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
       (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
       (255, 0, 255), (0, 255, 255), (255, 255, 255)]
BLACK, YELLOW, DARK_GRAY, LIGHT_GRAY = 0, 11, 8, 7

COM = [
    "..######...######...##......##",
    ".#######..########..###....###",
    "##.......##......##.####..####",
    "##.......##......##.##.####.##",
    "##.......##......##.##..##..##",
    "##.......##......##.##......##",
    "##.......##......##.##......##",
    "##.......##......##.##......##",
    "##.......##......##.##......##",
    "##.......##......##.##......##",
    "##.......##......##.##......##",
    "##.......##......##.##......##",
    ".#######..########..##......##",
    "..######...######...##......##",
]

PICTURES = {
    # A grey gear.
    "setup": ({"#": (90, 90, 90), "+": (170, 170, 170)}, [
        "................",
        ".......##.......",
        "...##..##..##...",
        "...###++++###...",
        "....#++++++#....",
        "...#++####++#...",
        ".###+##..##+###.",
        ".##++#....#++##.",
        ".##++#....#++##.",
        ".###+##..##+###.",
        "...#++####++#...",
        "....#++++++#....",
        "...###++++###...",
        "...##..##..##...",
        ".......##.......",
        "................",
    ]),
    # A green arrow going into a brown door.
    "exit": ({"#": (110, 70, 30), "+": (180, 130, 70), "g": (0, 150, 0), "o": (250, 220, 60)}, [
        "................",
        ".........######.",
        ".........#++++#.",
        ".........#++++#.",
        ".....g...#++++#.",
        ".....gg..#++++#.",
        ".gggggggg#++++#.",
        ".ggggggggg+++o#.",
        ".gggggggg#++++#.",
        ".....gg..#++++#.",
        ".....g...#++++#.",
        ".........#++++#.",
        ".........#++++#.",
        ".........######.",
        "................",
        "................",
    ]),
    # Two arrows chasing each other round: blue above, green below.
    "reload": ({"b": (30, 90, 220), "g": (20, 160, 40)}, [
        "................",
        ".....bbbbb......",
        "...bbbbbbbbb.b..",
        "..bbb.....bbbb..",
        ".bbb.......bbb..",
        ".bb.......bbbb..",
        ".bb.............",
        ".bb.............",
        ".............gg.",
        ".............gg.",
        "..gggg.......gg.",
        "..ggg.......ggg.",
        "..gggg.....ggg..",
        "..g.ggggggggg...",
        "......ggggg.....",
        "................",
    ]),
    # A blue speech bubble with a white question mark.
    "help": ({"b": (40, 100, 210), "w": (255, 255, 255)}, [
        "................",
        "...bbbbbbbbbb...",
        "..bbbbbbbbbbbb..",
        ".bbbbbwwwwbbbbb.",
        ".bbbbwwbbwwbbbb.",
        ".bbbbbbbbwwbbbb.",
        ".bbbbbbbwwbbbbb.",
        ".bbbbbbwwbbbbbb.",
        ".bbbbbbwwbbbbbb.",
        ".bbbbbbbbbbbbbb.",
        "..bbbbbwwbbbbb..",
        "...bbbbbbbbbb...",
        ".....bbb........",
        "....bb..........",
        "...b............",
        "................",
    ]),
}


def icon_pixels(ground):
    """32 x 32 palette indices, top row first: the ground, dark frame, COM centred."""
    rows = [[ground] * 32 for _ in range(32)]
    for i in range(32):
        rows[0][i] = rows[31][i] = rows[i][0] = rows[i][31] = DARK_GRAY
    top, left = 9, 1
    for y, line in enumerate(COM):
        for x, c in enumerate(line):
            if c == "#":
                rows[top + y][left + x] = BLACK
    return rows


def write_icon(path, ground):
    rows = icon_pixels(ground)
    xor = b""
    for row in reversed(rows):  # bottom-up
        xor += bytes((row[x] << 4) | row[x + 1] for x in range(0, 32, 2))  # 16 bytes: already 4-aligned
    and_mask = bytes(4 * 32)  # fully opaque
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in VGA)
    header = struct.pack("<IiiHHIIiiII", 40, 32, 64, 1, 4, 0, len(xor) + len(and_mask), 0, 0, 16, 0)
    image = header + palette + xor + and_mask
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 32, 32, 16, 0, 1, 4, len(image), 22)
    path.write_bytes(directory + image)


def write_picture(path, colours, art):
    assert len(art) == 16 and all(len(line) == 16 for line in art), path
    pixels = b""
    for line in reversed(art):  # bottom-up
        for c in line:
            if c == ".":
                pixels += struct.pack("<BBBB", 0, 0, 0, 0)
            else:
                r, g, b = colours[c]
                pixels += struct.pack("<BBBB", b, g, r, 255)  # opaque, so premultiplied as it stands
    info = struct.pack("<IiiHHIIiiII", 40, 16, 16, 1, 32, 0, len(pixels), 2835, 2835, 0, 0)
    offset = 14 + len(info)
    path.write_bytes(struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset) + info + pixels)


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    write_icon(OUT / "velorin.ico", YELLOW)
    write_icon(OUT / "velorin-off.ico", LIGHT_GRAY)
    for name, (colours, art) in PICTURES.items():
        write_picture(OUT / f"{name}.bmp", colours, art)


if __name__ == "__main__":
    main()
