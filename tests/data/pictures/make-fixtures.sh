#!/usr/bin/env bash
# Regenerates the small picture fixtures of the loader tests (needs imagemagick,
# libjpeg-turbo-progs and python3). Every picture is 16x8 in four 8x4 quadrants:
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
tif = rd("quad.tif"); w("truncated.tif", tif[:40])
w("text.tga", b"This is not a picture at all, only some words.\n" * 4)
w("garbage.jp2", b"\0\0\0\x0cjP  \r\n\x87\n" + bytes(random.randrange(256) for _ in range(200)))
PY
