# SPDX-License-Identifier: GPL-3.0-or-later
"""Screenshots of an X display through libX11 (ctypes), with no tool beyond what Qt's X platform
itself needs, and the few measures the end-to-end tests take of them."""

import ctypes
import ctypes.util
import struct
import zlib

_x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
                ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XDefaultRootWindow.restype = ctypes.c_ulong
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XGetImage.restype = ctypes.POINTER(_XImage)
_x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                           ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]

_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
_x11.XFree.argtypes = [ctypes.c_void_p]

_ALL_PLANES = ctypes.c_ulong(-1).value
_Z_PIXMAP = 2


class Image:
    """Pixels as (r, g, b) rows, taken from the screen at (left, top)."""

    def __init__(self, width, height, rows):
        self.width, self.height, self.rows = width, height, rows

    def pixel(self, x, y):
        return self.rows[y][x]

    def crop(self, x, y, width, height):
        return Image(width, height, [row[x:x + width] for row in self.rows[y:y + height]])

    def colours(self):
        """{colour: count} over the image."""
        counts = {}
        for row in self.rows:
            for colour in row:
                counts[colour] = counts.get(colour, 0) + 1
        return counts

    def save_png(self, path):
        raw = b"".join(b"\0" + bytes(c for colour in row for c in colour) for row in self.rows)

        def chunk(kind, data):
            return (struct.pack(">I", len(data)) + kind + data +
                    struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff))
        with open(path, "wb") as file:
            file.write(b"\x89PNG\r\n\x1a\n" +
                       chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0,
                                                  0, 0)) +
                       chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def grab(display, x, y, width, height):
    """The screen's pixels in the rectangle, on a 24- or 32-bit TrueColor screen (Xvfb's)."""
    connection = _x11.XOpenDisplay(display.encode())
    if not connection:
        raise RuntimeError(f"cannot open display {display}")
    try:
        root = _x11.XDefaultRootWindow(connection)
        image = _x11.XGetImage(connection, root, x, y, width, height, _ALL_PLANES, _Z_PIXMAP)
        if not image:
            raise RuntimeError("XGetImage failed")
        try:
            ximage = image.contents
            if ximage.bits_per_pixel != 32:
                raise RuntimeError(f"{ximage.bits_per_pixel} bits per pixel is not handled")
            stride = ximage.bytes_per_line
            data = ctypes.string_at(ximage.data, stride * height)
            rows = []
            for row in range(height):
                line = data[row * stride:row * stride + 4 * width]
                # Xvfb's TrueColor pixels are 0x00RRGGBB in the host's (little-endian) order.
                rows.append([(line[4 * k + 2], line[4 * k + 1], line[4 * k])
                             for k in range(width)])
        finally:
            _x11.XFree(ctypes.cast(ximage.data, ctypes.c_void_p))
            _x11.XFree(ctypes.cast(image, ctypes.c_void_p))
        return Image(width, height, rows)
    finally:
        _x11.XCloseDisplay(connection)


def luminance(colour):
    """Relative luminance of an sRGB colour (WCAG 2)."""
    def channel(value):
        value /= 255
        return value / 12.92 if value <= 0.03928 else ((value + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(c) for c in colour)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    """WCAG contrast ratio of two colours, 1 to 21."""
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)
