#!/usr/bin/env python3
"""Writes the decompression bombs of the loader tests into this folder: files
that claim a picture far larger than their data can fill, an icon whose
picture is larger than an icon's can be, and a metafile whose frame is far
larger than a screen. Python 3 with its standard library only.

    make-bombs.py [--large DIR]

--large also writes, into DIR, the large files that fill their pictures
legitimately or draw slowly (too large to keep in the repository), for
measuring by hand how the loader copes with them."""
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write(folder, name, data):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# --- JPEG -------------------------------------------------------------------

def segment(marker, payload):
    return bytes([0xFF, marker]) + struct.pack(">H", len(payload) + 2) + payload


def sof(marker, width, height, components):
    """components: (id, h, v) each, all on quantisation table 0."""
    body = struct.pack(">BHHB", 8, height, width, len(components))
    for cid, h, v in components:
        body += bytes([cid, h << 4 | v, 0])
    return segment(marker, body)


def tables():
    """One quantisation table, and DC and AC Huffman tables that each hold one
    code of one bit: symbol 0 (a DC difference of 0, an end of block). A block
    then costs one bit in a DC scan and two in a sequential scan."""
    dqt = segment(0xDB, bytes([0]) + bytes([1] * 64))
    one_code = bytes([1] + [0] * 15) + bytes([0])
    return dqt + segment(0xC4, bytes([0x00]) + one_code + bytes([0x10]) + one_code)


def sos(component_ids, ss, se, ah=0, al=0):
    body = bytes([len(component_ids)])
    for cid in component_ids:
        body += bytes([cid, 0x00])
    return segment(0xDA, body + bytes([ss, se, ah << 4 | al]))


def progressive(width, height, components, dc_data, scans):
    """A progressive file: an interleaved DC scan holding dc_data, then `scans`
    empty AC scans, taking the components in turn."""
    ids = [c[0] for c in components]
    out = b"\xFF\xD8" + tables() + sof(0xC2, width, height, components)
    out += sos(ids, 0, 0) + dc_data
    for k in range(scans - 1):
        out += sos([ids[k % len(ids)]], 1, 63)
    return out + b"\xFF\xD9"


def blocks(width, height, components):
    hmax = max(c[1] for c in components)
    vmax = max(c[2] for c in components)
    total = 0
    for _, h, v in components:
        w = -(-width * h // hmax)
        ht = -(-height * v // vmax)
        total += -(-w // 8) * -(-ht // 8)
    return total


def jpegs(folder):
    full = [(1, 1, 1), (2, 1, 1), (3, 1, 1)]
    # 499 scans and no picture data at all, for 19999 x 10000: every scan
    # walks the whole picture's coefficients.
    write(folder, "empty-scans-19999x10000.jpg", progressive(19999, 10000, full, b"", 499))
    # A DC scan that fills the picture (one bit a block), then 498 empty scans.
    sub = [(1, 2, 2), (2, 1, 1), (3, 1, 1)]
    dc = bytes(-(-blocks(4000, 4000, sub) // 8))
    write(folder, "499-scans-4000x4000.jpg", progressive(4000, 4000, sub, dc, 499))
    # Fewer scans than the cap, but each sends the whole AC band again: 149
    # times, where a valid file touches a coefficient at most 14 times.
    grey = [(1, 1, 1)]
    dc = bytes(-(-blocks(256, 256, grey) // 8))
    write(folder, "150-scans-256x256.jpg", progressive(256, 256, grey, dc, 150))
    # Exactly as much picture data as the least that can fill the picture: the
    # tests take one byte off.
    data = bytes(-(-2 * blocks(256, 256, sub) // 8))
    least = b"\xFF\xD8" + tables() + sof(0xC0, 256, 256, sub) + sos([1, 2, 3], 0, 63) + data + b"\xFF\xD9"
    write(folder, "least-256x256.jpg", least)
    dc = bytes(-(-blocks(256, 256, sub) // 8))
    write(folder, "least-progressive-256x256.jpg", progressive(256, 256, sub, dc, 10))
    # Baseline, cut 64 bytes into its picture data: shown, the rows below
    # its data grey.
    cut = b"\xFF\xD8" + tables() + sof(0xC0, 19999, 10000, full) + sos([1, 2, 3], 0, 63) + bytes(64)
    write(folder, "cut-19999x10000.jpg", cut)
    # Arithmetic coding, whose decoder reads zeros past the end of the data:
    # a few bytes decode as a whole picture. No least data holds for
    # arithmetic coding, so it is shown, at the cost of its picture.
    arith = b"\xFF\xD8" + tables() + sof(0xC9, 19999, 10000, full) + sos([1, 2, 3], 0, 63) + bytes(16)
    write(folder, "arithmetic-19999x10000.jpg", arith + b"\xFF\xD9")


# --- TGA, BMP, PCX, PNG -----------------------------------------------------

def tga_header(width, height, image_type, depth=24):
    return struct.pack("<BBBHHBHHHHBB", 0, 0, image_type, 0, 0, 0, 0, 0, width, height, depth, 0x20)


def tga_rle(width, height, pixel=b"\x40\x80\xC0"):
    """Run-length true colour, each packet the longest run (128 pixels)."""
    total = width * height
    packet = b"\xFF" + pixel
    out = bytearray(tga_header(width, height, 10))
    full, rest = divmod(total, 128)
    out += packet * full
    if rest:
        out += bytes([0x80 | (rest - 1)]) + pixel
    return bytes(out)


def bmp(width, height, bits, compression, data, colours=256):
    palette = b"".join(bytes([i, i, i, 0]) for i in range(colours)) if bits <= 8 else b""
    offset = 14 + 40 + len(palette)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, len(data), 2835, 2835,
                       colours if bits <= 8 else 0, 0)
    return b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + info + palette + data


def pcx(width, height, data):
    head = struct.pack("<BBBBHHHHHH", 10, 5, 1, 8, 0, 0, width - 1, height - 1, 96, 96)
    head += bytes(48) + bytes([0, 1]) + struct.pack("<HH", width + (width & 1), 1)
    return head.ljust(128, b"\0") + data


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def png_grey(width, height, compressed):
    head = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0))
    return head + chunk(b"IDAT", compressed) + chunk(b"IEND", b"")


def png_zeros(width, height):
    """Grey, every byte zero, compressed as tightly as deflate can."""
    z = zlib.compressobj(9)
    row = bytes(width + 1)
    out = [z.compress(row) for _ in range(height)]
    out.append(z.flush())
    return png_grey(width, height, b"".join(out))


def raster(folder):
    # A few runs where 19999 x 10000 pixels need 1.5 million of them.
    write(folder, "short-rle-19999x10000.tga", tga_rle(19999, 10000)[:4096])
    write(folder, "short-19999x10000.tga", tga_header(19999, 10000, 2) + bytes(4096))
    write(folder, "short-19999x10000.bmp", bmp(19999, 10000, 24, 0, bytes(4096)))
    write(folder, "short-19999x10000.pcx", pcx(19999, 10000, b"\xFF\x00" * 2048))
    write(folder, "short-19999x10000.png", png_grey(19999, 10000, zlib.compress(bytes(20000 * 8))))
    write(folder, "short-19999x10000.gif", gif(19999, 10000, bytes(255) * 4))
    # A picture of 16 x 16 whose text chunks inflate to 8 MB each, each within
    # what libpng allows one chunk (a text ends at its first zero byte).
    z = zlib.compressobj(9)
    text = z.compress(b"x" * 8000000) + z.flush()
    head = png_zeros(16, 16)
    texts = b"".join(chunk(b"zTXt", b"note%d\0\0" % k + text) for k in range(12))
    write(folder, "texts-16x16.png", head[:33] + texts + head[33:])


def gif(width, height, codes, frame=None):
    """One frame, as large as the screen unless `frame` gives its size, two
    colours, its LZW data `codes`."""
    out = b"GIF89a" + struct.pack("<HHBBB", width, height, 0x80, 0, 0) + b"\0\0\0\xFF\xFF\xFF"
    out += b"," + struct.pack("<HHHHB", 0, 0, *(frame or (width, height)), 0) + b"\x02"
    for k in range(0, len(codes), 255):
        block = codes[k:k + 255]
        out += bytes([len(block)]) + block
    return out + b"\0;"


def png_rgb_zeros(width, height, rows=None):
    """RGB, every byte zero; only the first `rows` rows of data when given."""
    z = zlib.compressobj(9)
    row = bytes(width * 3 + 1)
    out = [z.compress(row) for _ in range(height if rows is None else rows)]
    out.append(z.flush())
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", b"".join(out)) + chunk(b"IEND", b"")


def icon(entries):
    """An icon file of (directory width byte, height byte, data) entries."""
    out = struct.pack("<HHH", 0, 1, len(entries))
    at = 6 + 16 * len(entries)
    body = b""
    for w, h, data in entries:
        out += struct.pack("<BBBBHHII", w, h, 0, 0, 1, 32, len(data), at + len(body))
        body += data
    return out + body


def icons(folder):
    # A PNG entry of 14000 x 14000, where an entry holds at most 256 x 256;
    # only its first rows are here.
    write(folder, "png-14000x14000.ico", icon([(0, 0, png_rgb_zeros(14000, 14000, rows=16))]))


# --- JPEG 2000 -------------------------------------------------------------

def j2k_marker(marker, payload):
    return struct.pack(">HH", 0xFF00 | marker, len(payload) + 2) + payload


def j2k(width, height, components, tile=None, tiles=True, levels=0, block=4):
    """A code stream of 8-bit components with `levels` wavelet levels and
    code-blocks of 2 ** (block + 2) samples a side, one layer: each tile a
    tile-part of empty packets, one a resolution of a component, so its
    code-blocks stay empty; tiles=False leaves out everything after the main
    header."""
    tw, th = tile or (width, height)
    siz = struct.pack(">HIIIIIIIIH", 0, width, height, 0, 0, tw, th, 0, 0, components)
    siz += bytes([7, 1, 1]) * components
    cod = bytes([0, 0]) + struct.pack(">H", 1) + bytes([0, levels, block, block, 0, 1])
    qcd = bytes([0x40]) + bytes([8 << 3]) * (3 * levels + 1)
    out = b"\xFF\x4F" + j2k_marker(0x51, siz) + j2k_marker(0x52, cod) + j2k_marker(0x5C, qcd)
    if tiles:
        count = -(-width // tw) * -(-height // th)
        packets = (levels + 1) * components
        for t in range(count):
            out += j2k_marker(0x90, struct.pack(">HIBB", t, 14 + packets, 0, 1)) + b"\xFF\x93"
            out += bytes(packets)
    return out + b"\xFF\xD9"


def box(kind, body):
    return struct.pack(">I", len(body) + 8) + kind + body


def jp2_palette(width, height, channels):
    """A JP2 file of one component whose palette makes `channels` of it."""
    head = box(b"ihdr", struct.pack(">IIHBBBB", height, width, 1, 7, 7, 0, 0))
    head += box(b"colr", bytes([1, 0, 0]) + struct.pack(">I", 16))
    head += box(b"pclr", struct.pack(">HB", 2, channels) + bytes([7]) * channels + bytes([0, 1]) * channels)
    head += box(b"cmap", b"".join(struct.pack(">HBB", 0, 1, k) for k in range(channels)))
    out = box(b"jP  ", b"\r\n\x87\n") + box(b"ftyp", b"jp2 " + bytes(4) + b"jp2 ")
    return out + box(b"jp2h", head) + box(b"jp2c", j2k(width, height, 1))


def jpeg2000(folder):
    # No photograph has a thousand components; OpenJPEG takes each one's
    # plane before it reads any data.
    write(folder, "components-256x256.j2k", j2k(256, 256, 1024))
    # A picture of 200 million pixels, no data in it and no wavelet level to
    # read it at a lower resolution: OpenJPEG would take 2.4 GB.
    write(folder, "empty-19999x10000.j2k", j2k(19999, 10000, 3))
    # The main header alone, for 49,141 tiles of 64 pixels a side.
    write(folder, "tiles-20000x10000.j2k", j2k(20000, 10000, 3, (64, 64), tiles=False))
    # Code-blocks of 4 x 4 samples: OpenJPEG makes the structures of all 3
    # million of them, 1.2 GB, at whatever resolution it decodes.
    write(folder, "code-blocks-4000x4000.j2k", j2k(4000, 4000, 3, levels=5, block=0))
    # A palette that makes 200 components of one: 3.2 GB in OpenJPEG.
    write(folder, "palette-2000x2000.jp2", jp2_palette(2000, 2000, 200))


# --- TIFF -------------------------------------------------------------------

def tiff(width, height, compression, data, bits=8, samples=3, photometric=2, count=None, rows=None):
    """A little-endian TIFF file of one strip, `data`, right after its
    directory; `count` is the strip's byte count (its length unless given)."""
    entries = [(256, 4, width), (257, 4, height), (258, 3, bits), (259, 3, compression), (262, 3, photometric),
               (273, 4, 0), (277, 3, samples), (278, 4, rows or height),
               (279, 4, len(data) if count is None else count)]
    offset = 8 + 2 + 12 * len(entries) + 4
    out = b"II*\0" + struct.pack("<IH", 8, len(entries))
    for tag, kind, value in entries:
        value = offset if tag == 273 else value
        out += struct.pack("<HHI", tag, kind, 1) + (struct.pack("<HH", value, 0) if kind == 3 else struct.pack("<I", value))
    return out + struct.pack("<I", 0) + data


def lzw(codes):
    """Codes of nine bits, high bit first, as TIFF's LZW stores them before
    its table reaches 511 codes."""
    bits = "".join(format(c, "09b") for c in codes)
    bits += "0" * (-len(bits) % 8)
    return bytes(int(bits[k:k + 8], 2) for k in range(0, len(bits), 8))


def tiffs(folder):
    # 14000 x 14000 RGB from a few bytes of data: Deflate's rows of zeros,
    # LZW's runs of 1, 2, ... 20 zeros, PackBits' runs of 128.
    side = 14000
    write(folder, "short-deflate-14000x14000.tif", tiff(side, side, 8, zlib.compress(bytes(side * 3), 9)))
    write(folder, "short-lzw-14000x14000.tif", tiff(side, side, 5, lzw([256, 0] + list(range(258, 277)) + [257])))
    write(folder, "short-packbits-14000x14000.tif", tiff(side, side, 32773, b"\x81\x00" * 16))
    # A white fax page, a row in each bit: 160 of its 14000 rows.
    write(folder, "short-g4-14000x14000.tif", tiff(side, side, 4, b"\xFF" * 20, bits=1, samples=1, photometric=0))
    # Baseline JPEG, one component, the least a block can take: 16 bytes for
    # 64 blocks, where libjpeg would make up the other 3 million.
    grey = [(1, 1, 1)]
    stream = b"\xFF\xD8" + tables() + sof(0xC0, side, side, grey) + sos([1], 0, 63) + bytes(16)
    write(folder, "short-jpeg-14000x14000.tif", tiff(side, side, 7, stream, samples=1, photometric=1))
    # A strip that runs 2 MB past the end of the file.
    write(folder, "cut-14000x14000.tif", tiff(side, side, 8, zlib.compress(bytes(side * 3), 9), count=2000000))


# --- Metafiles --------------------------------------------------------------

def record(function, *words):
    return struct.pack("<IH", 3 + len(words), function) + struct.pack("<%dH" % len(words), *[v & 0xFFFF for v in words])


def metafile(width, height, shapes):
    """A placeable metafile of width x height units at 96 an inch (so as many
    pixels at 96 dots an inch): a black pen, a grey brush, then `shapes`."""
    recs = record(0x020B, 0, 0) + record(0x020C, height, width)
    recs += record(0x02FA, 0, 1, 0, 0, 0) + record(0x012D, 0)          # pen, one unit wide, black
    recs += record(0x02FC, 0, 0x8080, 0x0080, 0) + record(0x012D, 1)   # solid grey brush
    recs += shapes + record(0x0000)
    largest = 8  # the pen
    header = struct.pack("<HHHIHIH", 1, 9, 0x0300, (18 + len(recs)) // 2, 2, largest, 0)
    head = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, width, height, 96, 0)
    checksum = 0
    for k in range(10):
        checksum ^= struct.unpack_from("<H", head, 2 * k)[0]
    return head + struct.pack("<H", checksum) + header + recs


def ellipse(left, top, right, bottom):
    return record(0x0418, bottom, right, top, left)


def metafiles(folder):
    # One ellipse in the middle of a 19000 x 10000 frame.
    write(folder, "frame-19000x10000.wmf", metafile(19000, 10000, ellipse(4750, 2500, 14250, 7500)))


def write_strips(folder, name, width, height, bits, samples, row, sample_format=1, rows=64):
    """An uncompressed RGB TIFF file whose rows are all `row`: its directory,
    then its strip tables, then its rows."""
    strips = -(-height // rows)
    entries = 11
    tables = 8 + 2 + 12 * entries + 4
    first = tables + 8 * strips
    offsets = [first + k * rows * len(row) for k in range(strips)]
    counts = [min(rows, height - k * rows) * len(row) for k in range(strips)]
    head = b"II*\0" + struct.pack("<IH", 8, entries)
    for tag, kind, count, value in [(256, 4, 1, width), (257, 4, 1, height), (258, 3, 1, bits), (259, 3, 1, 1),
                                    (262, 3, 1, 2), (273, 4, strips, tables), (277, 3, 1, samples),
                                    (278, 4, 1, rows), (279, 4, strips, tables + 4 * strips), (284, 3, 1, 1),
                                    (339, 3, 1, sample_format)]:
        head += struct.pack("<HHII", tag, kind, count, value)
    head += struct.pack("<I", 0) + struct.pack("<%dI" % strips, *offsets) + struct.pack("<%dI" % strips, *counts)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(head)
        for _ in range(height):
            f.write(row)


def large(folder):
    os.makedirs(folder, exist_ok=True)
    write(folder, "rle-19999x10000.tga", tga_rle(19999, 10000))
    write(folder, "zeros-19999x10000.png", png_zeros(19999, 10000))
    write(folder, "png-14000x14000.ico", icon([(0, 0, png_rgb_zeros(14000, 14000))]))
    # Run-length BMP: 8 rows of runs, then the end of the picture; the rest of
    # its 10000 rows is blank, as the format allows.
    row = b"\xFF\x10" * (19999 // 255) + bytes([19999 % 255, 0x10]) + b"\x00\x00"
    write(folder, "short-rle8-19999x10000.bmp", bmp(19999, 10000, 8, 1, row * 8 + b"\x00\x01"))
    # One pixel on a screen of 200 million: the screen is the picture.
    write(folder, "screen-19999x10000.gif", gif(19999, 10000, b"\x4C\x01", (1, 1)))
    # 20,000 ellipses, each nearly as large as the 4000 x 4000 frame: drawn
    # for longer than a drawing may take.
    shapes = b"".join(ellipse(k % 97, k % 89, 4000 - k % 83, 4000 - k % 79) for k in range(20000))
    write(folder, "ellipses-20000.wmf", metafile(4000, 4000, shapes))
    # Pictures a camera or a scanner makes, uncompressed, 64 rows a strip: 32-bit
    # floating-point RGB (722 MB) and 16-bit RGB (840 MB), a gradient across.
    width, height = 9504, 6336
    row = b"".join(struct.pack("<3f", x / width, 0.5, 1 - x / width) for x in range(width))
    write_strips(folder, "float-9504x6336.tif", width, height, 32, 3, row, sample_format=3)
    width, height = 14000, 10000
    row = b"".join(struct.pack("<3H", x * 65535 // width, 32768, 65535 - x * 65535 // width) for x in range(width))
    write_strips(folder, "rgb16-14000x10000.tif", width, height, 16, 3, row)


def main():
    jpegs(HERE)
    raster(HERE)
    icons(HERE)
    jpeg2000(HERE)
    metafiles(HERE)
    tiffs(HERE)
    if len(sys.argv) == 3 and sys.argv[1] == "--large":
        large(sys.argv[2])
    elif len(sys.argv) != 1:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
