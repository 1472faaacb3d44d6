#!/usr/bin/env python3
"""Writes, into a folder, the kinds of picture file that the loader has to get
right: real pictures as cameras, scanners, editors and web pages make them
(through ImageMagick, the JPEG and JPEG 2000 encoders' tools and libtiff's),
and hostile files that claim huge pictures in little data. Files already there
are kept. Each line of the folder's kinds.txt names a file, its kind and, for a
picture that must show, the reference decode to compare with.

    make-kinds.py DIR"""
import importlib.util
import os
import struct
import subprocess
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def bombs():
    """The hand-made file builders of the loader tests."""
    path = os.path.join(ROOT, "tests", "data", "bombs", "make-bombs.py")
    spec = importlib.util.spec_from_file_location("make_bombs", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


B = bombs()


def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL)


# Where real pictures come from: a plasma is as busy as a photograph.
def photo(folder, width, height):
    path = os.path.join(folder, "photo-%dx%d.ppm" % (width, height))
    if not os.path.exists(path):
        run("convert", "-size", "%dx%d" % (width, height), "plasma:fractal", "-blur", "0x1", "-depth", "8", path)
    return path


def made(folder, name, make):
    path = os.path.join(folder, name)
    if not os.path.exists(path):
        make(path)
    return path


def put(path, data):
    with open(path, "wb") as f:
        f.write(data)


# --- JPEG, Huffman tables of our own: a DC difference of 0 in one bit, and
# every end-of-band run in four bits plus its extra bits ---------------------

def huffman(table_class, table_id, lengths_symbols):
    counts = [0] * 16
    symbols = b""
    for length, symbol in lengths_symbols:
        counts[length - 1] += 1
        symbols += bytes([symbol])
    return B.segment(0xC4, bytes([table_class << 4 | table_id] + counts) + symbols)


class BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def put(self, value, bits):
        for k in range(bits - 1, -1, -1):
            self.acc = self.acc << 1 | (value >> k & 1)
            self.n += 1
            if self.n == 8:
                self.out.append(self.acc)
                if self.acc == 0xFF:
                    self.out.append(0)
                self.acc = self.n = 0

    def bytes(self):
        if self.n:
            self.put((1 << (8 - self.n)) - 1, 8 - self.n)
        return bytes(self.out)


def eob_runs(blocks):
    """An AC scan of `blocks` empty blocks in end-of-band runs of up to 32,767."""
    w = BitWriter()
    while blocks:
        run_length = min(blocks, 32767)
        r = run_length.bit_length() - 1
        w.put(r, 4)  # the code of symbol r << 4 is r in four bits (see the table)
        if r:
            w.put(run_length - (1 << r), r)
        blocks -= run_length
    return w.bytes()


def many_scans(width, height, components, refinements):
    """A progressive JPEG whose DC scan fills the picture, each component's
    first AC scan and then `refinements` AC refinement scans spread over the
    components, every one of them over the whole component."""
    comps = [(k + 1, 1, 1) for k in range(components)]
    dqt = B.segment(0xDB, bytes([0]) + bytes([1] * 64))
    dc = huffman(0, 0, [(1, 0)])
    ac = huffman(1, 0, [(4, r << 4) for r in range(15)])
    out = b"\xFF\xD8" + dqt + dc + ac + B.sof(0xC2, width, height, comps)
    per = -(-width // 8) * -(-height // 8)
    out += B.sos([c[0] for c in comps], 0, 0) + bytes(-(-per * components // 8))
    for c in comps:
        out += B.sos([c[0]], 1, 63, 0, 1) + eob_runs(per)
    for k in range(refinements):
        out += B.sos([comps[k % components][0]], 1, 63, 1, 0) + eob_runs(per)
    return out + b"\xFF\xD9"


# --- TIFF: one strip of a few bytes for a picture of 14000 x 14000 ------------

def tiff_bomb(compression, strip):
    """An RGB picture of 14000 x 14000 in one strip of `strip`."""
    entries = [(256, 4, 14000), (257, 4, 14000), (258, 3, None), (259, 3, compression), (262, 3, 2),
               (273, 4, None), (277, 3, 3), (278, 4, 14000), (279, 4, len(strip))]
    after_ifd = 8 + 2 + 12 * len(entries) + 4
    bits = struct.pack("<HHH", 8, 8, 8)
    ifd = struct.pack("<H", len(entries))
    for tag, kind, value in entries:
        if tag == 258:
            ifd += struct.pack("<HHII", tag, kind, 3, after_ifd)
            continue
        if tag == 273:
            value = after_ifd + len(bits)
        ifd += struct.pack("<HHI", tag, kind, 1) + (struct.pack("<HH", value, 0) if kind == 3 else struct.pack("<I", value))
    return b"II*\0" + struct.pack("<I", 8) + ifd + b"\0\0\0\0" + bits + strip


def lzw_zeros(count):
    """TIFF LZW of `count` zero bytes, its codes nine bits, the table cleared
    before it fills."""
    w = BitWriter()
    w.put(256, 9)
    for _ in range(count):
        w.put(0, 9)
    w.put(257, 9)
    return w.bytes()


# --- ICO, BMP ------------------------------------------------------------------

def ico(entries):
    """entries: (width byte, height byte, bits, data) each."""
    out = struct.pack("<HHH", 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    body = b""
    for w, h, bits, data in entries:
        out += struct.pack("<BBBBHHII", w, h, 0, 0, 1, bits, len(data), offset + len(body))
        body += data
    return out + body


def rle8_blank_rows(width, height):
    """Stripes of runs; every other row blank, written as end-of-line only."""
    data = b""
    for y in range(height):
        if y % 2:
            data += b"\x00\x00"
            continue
        left = width
        while left:
            n = min(left, 255)
            data += bytes([n, (y * 7) % 256])
            left -= n
        data += b"\x00\x00"
    return B.bmp(width, height, 8, 1, data + b"\x00\x01")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    kinds = []

    def kind(name, what, reference=""):
        kinds.append("%s\t%s\t%s" % (name, what, reference))

    # Must show.
    p8000 = photo(folder, 8000, 6000)
    p12000 = photo(folder, 12000, 8000)
    for name, src, tile in [("j2k-8000x6000-64-tiles.j2k", p8000, 64), ("j2k-8000x6000-100-tiles.j2k", p8000, 100),
                            ("j2k-12000x8000-128-tiles.j2k", p12000, 128)]:
        made(folder, name, lambda p: run("opj_compress", "-i", src, "-o", p, "-t", "%d,%d" % (tile, tile), "-n", "5",
                                         "-r", "20"))
        kind(name, "must show", "opj")
    ppm = os.path.join(folder, "gradient-3840x2160.ppm")
    if not os.path.exists(ppm):
        run("convert", "-size", "3840x2160", "gradient:#1e3c72-#87a8d8", "-depth", "8", ppm)
    flat = made(folder, "flat-400x300.ppm", lambda p: run("convert", "-size", "400x300", "xc:#6c8ca8", "-depth", "8", p))
    page = made(folder, "page-1000x1000.ppm", lambda p: run(
        "convert", "-size", "1000x1000", "xc:white", "-fill", "black", "-pointsize", "24", "-draw",
        "text 100,120 'Minutes of the meeting'", "-depth", "8", p))
    for name, src in [("arith-gradient-3840x2160.jpg", ppm), ("arith-flat-400x300.jpg", flat),
                      ("arith-page-1000x1000.jpg", page)]:
        made(folder, name, lambda p: put(p, subprocess.run(["cjpeg", "-quality", "50", "-arithmetic", src],
                                                           check=True, capture_output=True).stdout))
        kind(name, "must show", "djpeg")
    made(folder, "tiff-float-9504x6336.tif", lambda p: run(
        "convert", p8000, "-resize", "9504x6336!", "-depth", "32", "-define", "quantum:format=floating-point",
        "-compress", "zip", p))
    kind("tiff-float-9504x6336.tif", "must show", "convert")
    made(folder, "tiff-16bit-14000x10000.tif", lambda p: run(
        "convert", p12000, "-resize", "14000x10000!", "-depth", "16", "-compress", "zip", p))
    kind("tiff-16bit-14000x10000.tif", "must show", "convert")
    made(folder, "gif-framed-3000x2000.gif", lambda p: run(
        "convert", p8000, "-resize", "1500x1000!", "-colors", "128", "-repage", "3000x2000+750+500", p))
    kind("gif-framed-3000x2000.gif", "must show", "convert")
    sprites = []
    for k in range(6):
        sprites += ["(", p8000, "-resize", "64x64!", "-colors", "32", "-repage", "3000x2000+%d+%d" % (k * 400, k * 250),
                    ")"]
    made(folder, "gif-sprites-3000x2000.gif", lambda p: run("convert", *sprites, p))
    kind("gif-sprites-3000x2000.gif", "must show", "convert")
    whole = made(folder, "bmp-641x480.bmp.whole", lambda p: run(
        "convert", p8000, "-resize", "641x480!", "-type", "TrueColor", "BMP3:" + p))
    made(folder, "bmp-641-without-last-padding.bmp", lambda p: put(p, open(whole, "rb").read()[:-1]))
    kind("bmp-641-without-last-padding.bmp", "must show", "convert")
    made(folder, "bmp-rle8-blank-rows-eol.bmp", lambda p: put(p, rle8_blank_rows(640, 480)))
    kind("bmp-rle8-blank-rows-eol.bmp", "must show", "")
    jpg = made(folder, "photo-3000x2000.jpg", lambda p: put(p, subprocess.run(
        ["cjpeg", "-quality", "90", photo(folder, 3000, 2000)], check=True, capture_output=True).stdout))
    made(folder, "jpeg-cut-at-10-percent.jpg", lambda p: put(p, open(jpg, "rb").read()[:os.path.getsize(jpg) // 10]))
    kind("jpeg-cut-at-10-percent.jpg", "must show", "djpeg")
    # Shown wrong.
    for sub in ("RGB565", "RGB555"):
        name = "bmp-%s-white.bmp" % sub.lower()
        made(folder, name, lambda p: run("convert", "-size", "64x64", "xc:white", "-define", "bmp:subtype=" + sub,
                                         "BMP:" + p))
        kind(name, "shown wrong: white", "convert")
    small = made(folder, "icon-16.png", lambda p: run("convert", p8000, "-resize", "16x16!", p))
    big = made(folder, "icon-256.png", lambda p: run("convert", p8000, "-resize", "256x256!", p))
    made(folder, "ico-16-then-256.ico", lambda p: put(p, ico([(16, 16, 32, open(small, "rb").read()),
                                                              (0, 0, 32, open(big, "rb").read())])))
    kind("ico-16-then-256.ico", "shown wrong: the largest entry", "")
    made(folder, "j2k-16-bit.j2k", lambda p: run(
        "opj_compress", "-i", made(folder, "photo-512x384-16.ppm", lambda q: run(
            "convert", p8000, "-resize", "512x384!", "-depth", "16", q)), "-o", p))
    kind("j2k-16-bit.j2k", "shown wrong: rounding", "opj")
    made(folder, "j2k-4-components.j2k", lambda p: run(
        "opj_compress", "-i", made(folder, "alpha-512x384.png", lambda q: run(
            "convert", p8000, "-resize", "512x384!", "(", "-size", "512x384", "gradient:white-black", ")", "-alpha",
            "off", "-compose", "CopyOpacity", "-composite", q)), "-o", p))
    kind("j2k-4-components.j2k", "shown wrong: alpha", "")
    made(folder, "bmp-rle8-end-and-junk.bmp", lambda p: put(p, B.bmp(640, 480, 8, 1, b"\x00\x01" + bytes(range(256)) * 8)))
    kind("bmp-rle8-end-and-junk.bmp", "shown wrong: unset pixels", "")
    # Hostile.
    def comment(stream, size):
        """Padded to `size` bytes with a comment in the main header."""
        at = stream.index(b"\xFF\x90")
        return stream[:at] + B.j2k_marker(0x64, b"\0\1" + b"x" * (size - len(stream) - 6)) + stream[at:]

    for comps, size in ((3, 20000), (4, 30000)):
        name = "j2k-14000x14000-no-levels-%d-components.j2k" % comps
        made(folder, name, lambda p: put(p, comment(B.j2k(14000, 14000, comps), size)))
        kind(name, "hostile", "")
    made(folder, "jpeg-14000x14000-290-scans.jpg", lambda p: put(p, many_scans(14000, 14000, 3, 286)))
    kind("jpeg-14000x14000-290-scans.jpg", "hostile", "")
    made(folder, "jpeg-grey-14000x14000-300-scans.jpg", lambda p: put(p, many_scans(14000, 14000, 1, 298)))
    kind("jpeg-grey-14000x14000-300-scans.jpg", "hostile", "")
    for name, compression, strip in [("tiff-deflate-14000x14000.tif", 8, zlib.compress(bytes(14000 * 3 * 2), 9)),
                                     ("tiff-lzw-14000x14000.tif", 5, lzw_zeros(40)),
                                     ("tiff-packbits-14000x14000.tif", 32773, b"\x81\x00" * 20)]:
        made(folder, name, lambda p: put(p, tiff_bomb(compression, strip)))
        kind(name, "hostile", "")
    made(folder, "ico-png-14000x14000.ico", lambda p: put(p, ico([(0, 0, 32, B.png_zeros(14000, 14000))])))
    kind("ico-png-14000x14000.ico", "hostile", "")
    with open(os.path.join(folder, "kinds.txt"), "w") as f:
        f.write("\n".join(kinds) + "\n")


if __name__ == "__main__":
    main()
