#!/usr/bin/env python3
# The icons of an icon theme folder show one picture: the scalable SVG, drawn by librsvg (as
# the desktop draws it) at 128 and 256 pixels, matches the PNGs of those sizes, and the 64-pixel
# PNG matches the 256-pixel one shrunk four times wherever the picture has no edge.
#   icons_match.py HICOLOR_FOLDER NAME
import os
import struct
import subprocess
import sys
import tempfile
import zlib


def pixels(path):
    """Width, height and the RGBA pixels (colour weighted by alpha) of an 8-bit PNG."""
    data = open(path, 'rb').read()
    assert data[:8] == b'\x89PNG\r\n\x1a\n', path + ' is not a PNG'
    pos, idat = 8, b''
    while pos < len(data):
        n, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b'IHDR':
            width, height, depth, ctype, _, _, interlace = struct.unpack('>IIBBBBB', body)
            assert depth == 8 and ctype in (2, 6) and interlace == 0, (path, depth, ctype)
            bpp = 3 if ctype == 2 else 4
        elif kind == b'IDAT':
            idat += body
        pos += 12 + n
    raw, stride = zlib.decompress(idat), width * bpp
    out, prev = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        for x in range(width):
            px = line[x * bpp:(x + 1) * bpp]
            alpha = px[3] if bpp == 4 else 255
            out.append(tuple(v * alpha // 255 for v in px[:3]) + (alpha,))
        prev = line
    return width, height, out


def difference(p, q):
    return max(abs(a - b) for a, b in zip(p, q))


def main():
    folder, name = sys.argv[1], sys.argv[2]
    failed = False
    svg = os.path.join(folder, 'scalable', 'apps', name + '.svg')
    with tempfile.TemporaryDirectory() as work:
        for size in (128, 256):
            drawn = os.path.join(work, '%d.png' % size)
            subprocess.run(['rsvg-convert', '-w', str(size), '-h', str(size), '-o', drawn, svg],
                           check=True)
            w, h, png = pixels(os.path.join(folder, '%dx%d' % (size, size), 'apps', name + '.png'))
            assert (w, h) == (size, size), 'the %d-pixel PNG is %dx%d' % (size, w, h)
            _, _, ref = pixels(drawn)
            diffs = [difference(p, q) for p, q in zip(png, ref)]
            mean = sum(diffs) / len(diffs)
            off = sum(d > 32 for d in diffs) / len(diffs)
            print('%d pixels: PNG against the SVG: mean difference %.2f, %.2f %% of pixels off '
                  'by more than 32' % (size, mean, 100 * off))
            if mean > 1.0 or off > 0.005:
                failed = True
                print('  the %d-pixel PNG is not the SVG\'s picture' % size)

    _, _, small = pixels(os.path.join(folder, '64x64', 'apps', name + '.png'))
    _, _, large = pixels(os.path.join(folder, '256x256', 'apps', name + '.png'))
    compared = worst = 0
    for y in range(64):
        for x in range(64):
            block = [large[(4 * y + j) * 256 + 4 * x + i] for j in range(4) for i in range(4)]
            if max(difference(p, q) for p in block for q in block) > 16:
                continue  # an edge of the picture runs through this pixel
            mean = tuple(sum(p[k] for p in block) // 16 for k in range(4))
            worst = max(worst, difference(small[y * 64 + x], mean))
            compared += 1
    print('64 pixels: %d pixels away from edges, off the 256-pixel PNG by at most %d'
          % (compared, worst))
    if compared < 0.8 * 64 * 64 or worst > 16:
        failed = True
        print('  the 64-pixel PNG is not the larger ones\' picture')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
