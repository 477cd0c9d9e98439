#!/usr/bin/env python3
"""Writes idat_2gib.png: a 1 x 1 RGB picture whose image data inflates to 2 GiB of zeros.

The first four bytes are its one row (filter byte and pixel); the rest runs on past the last row.
Deflate restarted after every MiB gives the same bytes for each MiB, so the 2 GiB are never held.
Usage: make_idat_2gib.py OUTPUT
"""
import struct
import sys
import zlib

TOTAL = 1 << 31
PIECE = 1 << 20

deflate = zlib.compressobj(9)
first = deflate.compress(b"\0" * PIECE) + deflate.flush(zlib.Z_FULL_FLUSH)
again = deflate.compress(b"\0" * PIECE) + deflate.flush(zlib.Z_FULL_FLUSH)
assert first[2:] == again  # the same after the two-byte zlib header
end = deflate.flush(zlib.Z_FINISH)[:-4]  # the last block, without zlib's checksum of 2 MiB
adler = ((TOTAL % 65521) << 16) | 1  # the checksum of TOTAL zero bytes
data = first + again * (TOTAL // PIECE - 1) + end + struct.pack(">I", adler)


def chunk(kind, body):
    crc = zlib.crc32(kind + body) & 0xFFFFFFFF
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", crc)


png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0))
for at in range(0, len(data), 1 << 15):
    png += chunk(b"IDAT", data[at:at + (1 << 15)])
png += chunk(b"IEND", b"")
with open(sys.argv[1], "wb") as out:
    out.write(png)
