#!/usr/bin/env python3
"""Draws hwirodam.svg as a square PNG of the given size, with no library
beyond Python's own: the file holds rounded rectangles and circles only,
each filled and then stroked (the stroke centred on the outline, as in SVG),
anti-aliased by the distance of each pixel centre from the outline.

    render_icon.py hwirodam.svg SIZE OUT.png
"""

import math
import struct
import sys
import xml.etree.ElementTree as ET
import zlib

SVG = "{http://www.w3.org/2000/svg}"


def colour(value):
    if value is None or value == "none":
        return None
    value = value.lstrip("#")
    return tuple(int(value[i:i + 2], 16) / 255.0 for i in (0, 2, 4))


def rect_distance(x, y, width, height, rx):
    """Signed distance to a rounded rectangle (negative inside)."""
    cx, cy = x + width / 2, y + height / 2
    hx, hy = width / 2 - rx, height / 2 - rx

    def d(px, py):
        qx, qy = abs(px - cx) - hx, abs(py - cy) - hy
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - rx
    return d


def circle_distance(cx, cy, r):
    return lambda px, py: math.hypot(px - cx, py - cy) - r


def shapes(path):
    root = ET.parse(path).getroot()
    view = [float(v) for v in root.get("viewBox").split()]
    out = []
    for el in root:
        a = el.attrib
        if el.tag == SVG + "rect":
            dist = rect_distance(float(a["x"]), float(a["y"]), float(a["width"]),
                                 float(a["height"]), float(a.get("rx", 0)))
        elif el.tag == SVG + "circle":
            dist = circle_distance(float(a["cx"]), float(a["cy"]), float(a["r"]))
        else:
            continue
        out.append((dist, colour(a.get("fill", "#000000")), colour(a.get("stroke")),
                    float(a.get("stroke-width", 1))))
    return view, out


def render(path, size):
    (vx, vy, vw, vh), items = shapes(path)
    scale = vw / size  # viewBox units per pixel
    rows = []
    for j in range(size):
        row = bytearray([0])  # filter type: none
        for i in range(size):
            px, py = vx + (i + 0.5) * scale, vy + (j + 0.5) * scale * vh / vw
            r = g = b = a = 0.0
            for dist, fill, stroke, width in items:
                d = dist(px, py)
                for paint, edge in ((fill, d), (stroke, abs(d) - width / 2)):
                    if paint is None:
                        continue
                    cover = min(1.0, max(0.0, 0.5 - edge / scale))
                    if cover <= 0.0:
                        continue
                    # Source over destination, straight alpha.
                    out_a = cover + a * (1 - cover)
                    r = (paint[0] * cover + r * a * (1 - cover)) / out_a
                    g = (paint[1] * cover + g * a * (1 - cover)) / out_a
                    b = (paint[2] * cover + b * a * (1 - cover)) / out_a
                    a = out_a
            row += bytes(round(v * 255) for v in (r, g, b, a))
        rows.append(bytes(row))
    return b"".join(rows)


def png(size, pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(pixels, 9)) + chunk(b"IEND", b""))


def main():
    source, size, target = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    with open(target, "wb") as f:
        f.write(png(size, render(source, size)))


if __name__ == "__main__":
    main()
