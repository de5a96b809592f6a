#!/usr/bin/env python3
"""Writes the seed packages of the update-server wire target: the packages
of one inquiry and download as client and server exchange them, for the
healthy sample drive (its IDENTIFY seed and FD page).
usage: make-corpus.py (run from anywhere; writes corpus/ beside this file)"""
import os
import struct
import zlib

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "corpus")
identify = open(os.path.join(here, "..", "client", "corpus-identify", "identify-healthy"), "rb").read()
fd_page = bytes.fromhex("56 4C 46 44 01 00 00 02 56 54 31 2E 32 2E 30 00").ljust(512, b"\0")


def lm_crc32(payload):
    # The reflected CRC-32 from 0 without final inversion: zlib's from ~0, inverted.
    return zlib.crc32(payload, 0xFFFFFFFF) ^ 0xFFFFFFFF


def package(payload, last):
    return struct.pack("<III", len(payload) + 12, lm_crc32(payload), last) + payload


def text(value, size):
    return value.encode().ljust(size, b"\0")[:size]


name = "R420E_VT130.sfb"
firmware = bytes((i * 7 + 3) & 0xFF for i in range(1000))
echo = 0x4242
inquiry = struct.pack("<I", 1) + identify + fd_page
inquiry_reply = struct.pack("<I", 0) + text(name, 512) + text("VT1.3.0", 12) + struct.pack("<iH", len(firmware), echo)
no_newer = struct.pack("<i", 19) + bytes(530)
chunk = struct.pack("<III", 0, 0, len(firmware)) + text(name, 512) + struct.pack("<H", echo) + bytes(502)
chunk_reply = struct.pack("<I", 0) + firmware
refused = struct.pack("<I", 20)

os.makedirs(out, exist_ok=True)
for file, data in {
    "inquiry-request": package(inquiry, 1),
    "inquiry-response-available": package(inquiry_reply, 1),
    "inquiry-response-no-newer": package(no_newer, 1),
    "chunk-request-last": package(chunk, 1),
    "chunk-response-last": package(chunk_reply, 1),
    "chunk-response-refused": package(refused, 1),
}.items():
    with open(os.path.join(out, file), "wb") as f:
        f.write(data)
