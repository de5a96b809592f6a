#!/usr/bin/env python3
"""Writes the seed packages of the update-server wire target: the packages
of one inquiry and download as client and server exchange them, for the
healthy sample drive (its IDENTIFY seed and FD page).
Also writes the seeds of the conversation target: lists of server replies,
each a flag byte (1: sent as a package), a 16-bit length and the reply.
And the seeds of the update-server target: the bytes of one client
connection as pieces, each a flag byte (1: sent as a package, 2: made a
1,028-byte request, 4: the catalogue's file name and echo word put in), a
16-bit length and the piece.
usage: make-corpus.py (run from anywhere; writes corpus/,
corpus-conversation/ and corpus-server/ beside this file)"""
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


def reply(data, wrapped=True):
    return struct.pack("<BH", 1 if wrapped else 0, len(data)) + data


def inquiry_answer(length):
    return struct.pack("<I", 0) + text(name, 512) + text("VT1.3.0", 12) + struct.pack("<iH", length, echo)


big = bytes((i * 13 + 1) & 0xFF for i in range(40000))
conversation = os.path.join(here, "corpus-conversation")
os.makedirs(conversation, exist_ok=True)
for file, data in {
    "one-chunk": reply(inquiry_answer(len(firmware))) + reply(chunk_reply),
    "two-chunks": reply(inquiry_answer(len(big))) + reply(struct.pack("<I", 0) + big[:32768])
    + reply(struct.pack("<I", 0) + big[32768:]),
    "no-newer": reply(no_newer),
    "chunk-refused": reply(inquiry_answer(len(firmware))) + reply(refused),
    "chunk-short": reply(inquiry_answer(len(firmware))) + reply(chunk_reply[:600]),
    "raw-package": reply(package(inquiry_reply, 1), wrapped=False),
}.items():
    with open(os.path.join(conversation, file), "wb") as f:
        f.write(data)


def piece(data, flags):
    return struct.pack("<BH", flags, len(data)) + data


def chunk_request(offset, length):
    return struct.pack("<III", 0, offset, length)


server = os.path.join(here, "corpus-server")
os.makedirs(server, exist_ok=True)
for file, data in {
    "inquiry": piece(inquiry, 3),
    "download": piece(inquiry, 3) + piece(chunk_request(0, 32768), 7) + piece(chunk_request(32768, 7232), 7),
    "chunk-out-of-range": piece(chunk_request(39000, 2000), 7),
    "chunk-wrong-echo": piece(chunk, 3),
    "inquiry-split": piece(package(inquiry, 1)[:500], 0) + piece(package(inquiry, 1)[500:], 0),
    "bad-checksum": piece(package(inquiry, 1)[:-1] + b"\x55", 0),
    "unknown-command": piece(struct.pack("<I", 7), 3),
}.items():
    with open(os.path.join(server, file), "wb") as f:
        f.write(data)
