#!/usr/bin/env bash
# Regenerates the small picture fixtures of the loader tests (needs imagemagick,
# libjpeg-turbo-progs, libtiff-tools and python3). Every picture is 16x8 in four 8x4 quadrants:
# red, green / blue, white (the grey and two-colour files: black, white / white, black).
set -euo pipefail
cd "$(dirname "$0")"
python3 - <<'PY'
w, h = 16, 8
def px(x, y, mono=False):
    q = (x >= 8) + 2 * (y >= 4)
    if mono:
        return [(0,0,0), (255,255,255), (255,255,255), (0,0,0)][q]
    return [(255,0,0), (0,255,0), (0,0,255), (255,255,255)][q]
with open("quad.ppm", "wb") as f:
    f.write(b"P6\n16 8\n255\n" + bytes(c for y in range(h) for x in range(w) for c in px(x, y)))
with open("mono.ppm", "wb") as f:
    f.write(b"P6\n16 8\n255\n" + bytes(c for y in range(h) for x in range(w) for c in px(x, y, True)))
# Transparent right half over the quadrants, for the alpha tests (laid over white).
with open("alpha.pam", "wb") as f:
    body = bytes(v for y in range(h) for x in range(w) for v in (*px(x, y), 0 if x >= 8 else 255))
    f.write(b"P7\nWIDTH 16\nHEIGHT 8\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" + body)
PY
cjpeg -quality 100 -sample 1x1 quad.ppm > quad.jpg
cjpeg -quality 100 -sample 1x1 -progressive quad.ppm > quad-progressive.jpg
cjpeg -quality 100 -grayscale mono.ppm > mono.jpeg
convert quad.ppm -quality 100 -colorspace CMYK quad-cmyk.jpe
convert quad.ppm PNG24:quad.png
convert quad.ppm PNG8:quad-palette.png
convert mono.ppm -colorspace Gray -define png:color-type=0 -define png:bit-depth=8 PNG:mono-grey.png
convert mono.ppm -colorspace Gray -depth 1 -type Bilevel PNG:mono-1bit.png
convert quad.ppm -depth 16 PNG48:quad-16bit.png
convert quad.ppm -interlace PNG PNG24:quad-interlaced.png
convert alpha.pam PNG32:quad-alpha.png
convert quad.ppm quad.jp2
convert quad.ppm quad.j2k
cp quad.j2k quad.jpc
convert quad.ppm BMP3:quad.bmp
cp quad.bmp quad.dib
convert quad.ppm -type Palette -compress RLE BMP3:quad.rle
convert quad.ppm quad.gif
convert quad.ppm ICO:quad.ico
convert quad.ppm ICO:quad.cur
printf "\x02" | dd of=quad.cur bs=1 seek=2 conv=notrunc status=none  # a cursor differs from an icon in its type field
convert mono.ppm -type Bilevel mono.pbm
convert mono.ppm -colorspace Gray mono.pgm
cp quad.ppm quad.pxm
convert quad.ppm -compress none quad.tif
convert quad.ppm -compress LZW quad-lzw.tiff
# This convert stores the rows top first but marks them bottom first: -flip makes true bottom-up files.
convert quad.ppm -flip -compress none quad.tga
convert quad.ppm -flip -compress RLE quad-rle.vda
convert quad.ppm -flip -type Palette -compress none quad-mapped.icb
convert mono.ppm -flip -colorspace Gray -compress RLE TGA:mono-rle.targa
rm -f alpha.pam

python3 - <<'PY'
# PCX in each depth, raw fax in both bit orders and a metafile, all written here
# byte by byte except the fax lines, which libtiff's own encoder makes.
import struct, subprocess, os, tempfile
w, h = 16, 8
def quad(x, y):
    return (x >= 8) + 2 * (y >= 4)          # 0 red, 1 green, 2 blue, 3 white
colours = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)]

def rle(line):
    out, i = bytearray(), 0
    while i < len(line):
        j = i
        while j < len(line) and j - i < 63 and line[j] == line[i]:
            j += 1
        if j - i > 1 or line[i] >= 0xC0:
            out += bytes([0xC0 | (j - i), line[i]])
        else:
            out.append(line[i])
        i = j
    return bytes(out)

def pcx(name, bits, planes, rows, palette16=b"", palette256=None, xmin=0, ymin=0):
    bpl = len(rows[0][0])
    head = struct.pack("<BBBBHHHHHH", 10, 5, 1, bits, xmin, ymin, xmin + w - 1, ymin + h - 1, 72, 72)
    head += palette16.ljust(48, b"\0") + b"\0" + bytes([planes]) + struct.pack("<HH", bpl, 1)
    head = head.ljust(128, b"\0")
    body = b"".join(rle(p) for row in rows for p in row)
    tail = b"\x0c" + palette256 if palette256 else b""
    open(name, "wb").write(head + body + tail)

def packbits(values, bits):
    out, acc, n = bytearray(), 0, 0
    for v in values:
        acc = acc << bits | v
        n += bits
        if n == 8:
            out.append(acc); acc, n = 0, 0
    if n: out.append(acc << (8 - n))
    if len(out) % 2: out.append(0)           # lines hold an even number of bytes
    return bytes(out)

mono = [[packbits([int(quad(x, y) in (1, 2)) for x in range(w)], 1)] for y in range(h)]
pcx("mono-1bit.pcx", 1, 1, mono)
pal16 = b"".join(bytes(c) for c in colours)
pcx("quad-4planes.pcx", 1, 4, [[packbits([(quad(x, y) >> p) & 1 for x in range(w)], 1) for p in range(4)] for y in range(h)], pal16)
pcx("quad-4bit.pcx", 4, 1, [[packbits([quad(x, y) for x in range(w)], 4)] for y in range(h)], pal16)
index = [200, 7, 0xC1, 255]                  # indices at and above 0xC0 go as runs of one
pal256 = bytearray(768)
for i, c in zip(index, colours): pal256[3 * i:3 * i + 3] = bytes(c)
pcx("quad-8bit.pcx", 8, 1, [[bytes(index[quad(x, y)] for x in range(w))] for y in range(h)], palette256=bytes(pal256), xmin=100, ymin=30)
pcx("quad-24bit.pcx", 8, 3, [[bytes(colours[quad(x, y)][p] for x in range(w)) for p in range(3)] for y in range(h)])

# Fax: 1728 x 16, the left half black in the top eight lines, the right half
# black in the bottom eight.
fw, fh = 1728, 16
with tempfile.TemporaryDirectory() as tmp:
    pbm = os.path.join(tmp, "fax.pbm")
    rows = b""
    for y in range(fh):
        rows += bytes(0xFF if (x < 864) == (y < 8) else 0 for x in range(0, fw, 8))
    open(pbm, "wb").write(b"P4\n1728 16\n" + rows)
    plain, g3 = os.path.join(tmp, "plain.tif"), os.path.join(tmp, "g3.tif")
    subprocess.run(["convert", pbm, "-define", "quantum:polarity=min-is-white", "-compress", "none", plain], check=True)
    subprocess.run(["tiffcp", "-c", "g3:1d", "-r", str(fh), plain, g3], check=True)
    tif = open(g3, "rb").read()
    count = struct.unpack_from("<H", tif, struct.unpack_from("<I", tif, 4)[0])[0]
    entries = {}
    for k in range(count):
        tag, typ, n, value = struct.unpack_from("<HHII", tif, struct.unpack_from("<I", tif, 4)[0] + 2 + 12 * k)
        entries[tag] = value
    data = tif[entries[273]:entries[273] + entries[279]]
open("fax-fine.g3f", "wb").write(data)
open("fax-normal.g3n", "wb").write(data)
open("fax-reversed.fax", "wb").write(bytes(int(f"{b:08b}"[::-1], 2) for b in data))

# A placeable metafile, 160 x 80 units at 960 an inch: 16 x 8 pixels at 96 dpi.
def record(function, *words):
    return struct.pack("<IH", 3 + len(words), function) + struct.pack("<%dH" % len(words), *[v & 0xFFFF for v in words])
def colorref(c):
    v = c[0] | c[1] << 8 | c[2] << 16
    return v & 0xFFFF, v >> 16
recs = record(0x020B, 0, 0) + record(0x020C, 80, 160)
recs += record(0x02FA, 5, 0, 0, 0, 0) + record(0x012D, 0)       # a null pen
for q, c in enumerate(colours):
    left, top = (q % 2) * 80, (q // 2) * 40
    recs += record(0x02FC, 0, *colorref(c), 0) + record(0x012D, 1)
    recs += record(0x041B, top + 40, left + 80, top, left) + record(0x01F0, 1)
recs += record(0x0000)
size_words = (18 + len(recs)) // 2
header = struct.pack("<HHHIHIH", 1, 9, 0x0300, size_words, 2, 8, 0)
placeable = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, 160, 80, 960, 0)
checksum = 0
for k in range(10): checksum ^= struct.unpack_from("<H", placeable, 2 * k)[0]
open("quad.wmf", "wb").write(placeable + struct.pack("<H", checksum) + header + recs)
# A word in black 30-unit Arial at (10, 5), without the placeable header: the
# window extent gives its size.
text = b"Hello"
logfont = struct.pack("<hhhhh", -30, 0, 0, 0, 700) + bytes(8) + b"Arial".ljust(32, b"\0")
recs = record(0x020B, 0, 0) + record(0x020C, 80, 160)
recs += struct.pack("<IH", 3 + len(logfont) // 2, 0x02FB) + logfont + record(0x012D, 0)
recs += record(0x0521, len(text), *struct.unpack("<3H", text + b"\0"), 10, 5) + record(0x0000)
header = struct.pack("<HHHIHIH", 1, 9, 0x0300, (18 + len(recs)) // 2, 1, 3 + len(logfont) // 2, 0)
open("text.wmf", "wb").write(header + recs)
PY

# The broken corpus: each file must fail to load, cleanly.
python3 - <<'PY'
import struct, zlib, os, random
random.seed(7)
out = "../broken"
def w(name, data):
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
def rd(name):
    return open(name, "rb").read()
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
def png_header(wd, ht):
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", wd, ht, 8, 2, 0, 0, 0))

w("empty.jpg", b"")
jpg = rd("quad.jpg")
# Cut right after its scan header: no picture data at all (a cut inside the data loads what it holds).
sos = jpg.index(b"\xff\xda"); w("no-picture-data.jpg", jpg[: sos + 2 + struct.unpack(">H", jpg[sos + 2 : sos + 4])[0]])
sof = jpg.index(b"\xff\xc0"); w("huge.jpg", jpg[: sof + 5] + struct.pack(">HH", 60000, 60000) + jpg[sof + 9 :])
w("garbage.jpg", b"\xff\xd8\xff" + bytes(random.randrange(256) for _ in range(500)))
png = rd("quad.png")
idat = png.index(b"IDAT")
w("truncated.png", png[: idat + 12])
bad = bytearray(png); bad[idat + 6] ^= 0xFF; w("badcrc.png", bytes(bad))
w("garbage.png", bytes(random.randrange(256) for _ in range(300)))
w("huge.png", png_header(30000, 30000) + chunk(b"IDAT", zlib.compress(b"\0" * 1000)) + chunk(b"IEND", b""))
w("huge-pixels.png", png_header(20000, 15000) + chunk(b"IDAT", zlib.compress(b"\0" * 1000)) + chunk(b"IEND", b""))
j2k = rd("quad.j2k"); siz = j2k.index(b"\xff\x51")
w("huge.j2k", j2k[: siz + 6] + struct.pack(">II", 90000, 90000) + j2k[siz + 14 :])
jp2 = rd("quad.jp2"); w("truncated.jp2", jp2[: len(jp2) // 2])
w("huge.bmp", b"BM" + struct.pack("<IHHI", 54, 0, 0, 54) + struct.pack("<IiiHHIIiiII", 40, 100000, 100000, 1, 24, 0, 0, 0, 0, 0, 0))
gif = rd("quad.gif"); w("huge.gif", gif[:6] + struct.pack("<HH", 65535, 65535) + gif[10:])
w("truncated.gif", gif[: len(gif) // 2])
at = gif.index(b"\x2c\x00\x00\x00\x00")  # the image descriptor, at (0, 0)
w("zero-size.gif", gif[:6] + struct.pack("<HH", 0, 0) + gif[10 : at + 5] + struct.pack("<HH", 0, 0) + gif[at + 9 :])
tif = rd("quad.tif"); w("truncated.tif", tif[:40])
w("text.tga", b"This is not a picture at all, only some words.\n" * 4)
w("garbage.jp2", b"\0\0\0\x0cjP  \r\n\x87\n" + bytes(random.randrange(256) for _ in range(200)))
pcx = rd("quad-24bit.pcx")
w("truncated.pcx", pcx[: len(pcx) - 30])
w("narrow-lines.pcx", pcx[:66] + struct.pack("<H", 4) + pcx[68:])           # lines too short for the width
w("huge.pcx", pcx[:8] + struct.pack("<HH", 4999, 4999) + pcx[12:66] + struct.pack("<H", 5000) + pcx[68:])  # 5000 x 5000 in 80 bytes
w("huge-side.pcx", pcx[:8] + struct.pack("<HH", 65535, 0) + pcx[12:])
w("text.g3n", b"This is not a picture at all, only some words.\n" * 4)
w("empty.g3f", b"")
w("tiff-inside.fax", rd("quad.tif")[:40])
wmf = rd("quad.wmf")
w("truncated.wmf", wmf[:60])
def placeable(right, bottom, inch):
    head = wmf[:10] + struct.pack("<hhH", right, bottom, inch) + wmf[16:20]
    checksum = 0
    for k in range(10): checksum ^= struct.unpack_from("<H", head, 2 * k)[0]
    return head + struct.pack("<H", checksum)
w("huge.wmf", placeable(32000, 32000, 1) + wmf[22:])                     # 32000 inches a side
w("record-past-end.wmf", wmf[:60] + struct.pack("<I", 0x7FFFFFF0) + wmf[64:])
PY
