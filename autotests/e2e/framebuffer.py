# SPDX-License-Identifier: GPL-3.0-or-later
"""Pictures of the screen without any image tool: Xvfb started with -fbdir keeps its screen as
an XWD file, which this module crops and writes as PNG with zlib alone."""

import struct
import zlib


def read_xwd(path):
    """(width, height, rows of RGB bytes) of a 24- or 32-bit ZPixmap XWD file."""
    with open(path, "rb") as file:
        data = file.read()
    header = struct.unpack(">25I", data[:100])
    header_size, _, pixmap_format, depth, width, height = header[:6]
    byte_order, bits_per_pixel, bytes_per_line = header[7], header[11], header[12]
    colours = header[19]
    if pixmap_format != 2 or bits_per_pixel != 32 or depth < 24:
        raise ValueError(f"unsupported XWD: format {pixmap_format}, {bits_per_pixel} bits")
    start = header_size + colours * 12
    rows = []
    for y in range(height):
        line = data[start + y * bytes_per_line:start + y * bytes_per_line + width * 4]
        if byte_order == 0:  # least significant byte first: B G R x
            rgb = bytearray(width * 3)
            rgb[0::3] = line[2::4]
            rgb[1::3] = line[1::4]
            rgb[2::3] = line[0::4]
        else:  # x R G B
            rgb = bytearray(width * 3)
            rgb[0::3] = line[1::4]
            rgb[1::3] = line[2::4]
            rgb[2::3] = line[3::4]
        rows.append(bytes(rgb))
    return width, height, rows


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    raw = b"".join(b"\0" + row for row in rows)
    with open(path, "wb") as file:
        file.write(b"\x89PNG\r\n\x1a\n")
        file.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        file.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        file.write(chunk(b"IEND", b""))


def save_region(xwd_path, png_path, x, y, width, height):
    """Writes the part of the screen at (x, y) of that size as a PNG."""
    screen_width, screen_height, rows = read_xwd(xwd_path)
    x, y = max(0, x), max(0, y)
    width, height = min(width, screen_width - x), min(height, screen_height - y)
    write_png(png_path, width, height, [row[x * 3:(x + width) * 3] for row in rows[y:y + height]])
