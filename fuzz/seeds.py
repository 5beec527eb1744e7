#!/usr/bin/env python3
"""Seeds for the fuzz targets of files beside the ranking and of pictures and sounds.

Usage: fuzz/seeds.py journals|files CORPUS_FOLDER
"""
import os
import struct
import sys


def fnv(data):
    h = 1469598103934665603
    for c in data:
        h = ((h ^ c) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return h


def journal(times):
    data = b"TESVARI-TIMES-1\n"
    for t, code, base in times:
        record = struct.pack("<dIi", t, code, base)
        data += record + struct.pack("<Q", fnv(record))
    return data


def block(times, codes):
    t = list(times) + [99999.0] * (30 - len(times)) + [0.0] * 30
    c = list(codes) + [30] * (30 - len(codes)) + [0] * 30
    return struct.pack("<60d", *t) + struct.pack("<60i", *c)


def record(kind, data):
    return bytes([kind]) + struct.pack("<H", len(data)) + data


def journals():
    # The race time (36.00 s) and the player's code, then records [kind][length][bytes]: kind 0
    # the ranking, 1..8 files of the journal folder, 9 a link, 10 a FIFO, 11 a folder.
    head = struct.pack("<H", 2700) + bytes([2])
    return {
        "plain": record(0, block([40.5, 50.0], [1, 3])) + record(1, journal([(45.0, 4, 0)])),
        "many": record(0, block([40.5], [1]))
        + b"".join(record(k, journal([(41.0 + k, 1 + k, 0), (60.0, 2, 1)])) for k in range(1, 6)),
        "odd": record(2, journal([(4.9e-324, 3, 0), (1.0, 3, 0), (99999.0, 5, 0)]))
        + record(3, journal([(42.0, 27, 0)])[:30])
        + record(9, b"")
        + record(10, b"")
        + record(11, b"")
        + record(5, b"not a journal"),
        "none": record(0, block([], [])),
    }, head


def files():
    # Byte 0 chooses the file's name: 0 .png, 1 .bmp, 2 .jpg, 4 .tga, 6 .gif, 7 .wav.
    bmp = (b"BM" + struct.pack("<IiI", 70, 0, 54)
           + struct.pack("<IiiHHIIiiII", 40, 2, 2, 1, 24, 0, 16, 0, 0, 0, 0) + bytes(16))
    tga = bytes([0, 0, 2]) + bytes(9) + struct.pack("<HH", 2, 2) + bytes([24, 0x20]) + bytes(12)
    jpg = bytes([0xFF, 0xD8, 0xFF, 0xC0, 0, 17, 8, 0, 2, 0, 2, 3, 1, 0x11, 0, 2, 0x11, 0, 3, 0x11,
                 0, 0xFF, 0xD9])
    gif = bytes.fromhex("474946383961010001008000000000" "00ffffff2c00000000010001000002024401003b")
    fmt = struct.pack("<HHIIHH", 1, 1, 22050, 44100, 2, 16)
    samples = struct.pack("<8h", 0, 1000, 2000, 1000, 0, -1000, -2000, -1000)
    wav = (b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(samples)) + b"WAVE"
           + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(samples))
           + samples)
    return {"bmp": bytes([1]) + bmp, "tga": bytes([4]) + tga, "jpg": bytes([2]) + jpg,
            "gif": bytes([6]) + gif, "wav": bytes([7]) + wav}, b""


def main():
    target, folder = sys.argv[1], sys.argv[2]
    seeds, head = {"journals": journals, "files": files}[target]()
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(head + data)


if __name__ == "__main__":
    main()
