#!/usr/bin/env python3
"""Scans a CD image with libdravonis (ctypes only) and prints each listed
sector, what differs in it, and the file it belongs to.

    python3 scan.py IMAGE        (IMAGE: a .bin or a .cue sheet)

DRAVONIS_LIBRARY names another libdravonis.so.1 than the system's."""
import ctypes
import os
import sys

lib = ctypes.CDLL(os.environ.get("DRAVONIS_LIBRARY", "libdravonis.so.1"))

REASONS = ["sync", "address", "edc", "ecc-p", "ecc-q", "reserved", "mode", "subheader", "missing"]
DIAGNOSES = ["codes", "correctable", "data"]


class Sector(ctypes.Structure):
    _fields_ = [("address", ctypes.c_uint32), ("track", ctypes.c_int), ("track_file", ctypes.c_char_p),
                ("reasons", ctypes.c_uint), ("diagnosis", ctypes.c_int), ("corrected_bytes", ctypes.c_int),
                ("ambiguous", ctypes.c_int), ("outcome", ctypes.c_int), ("area", ctypes.c_int),
                ("path", ctypes.c_char_p), ("file_offset", ctypes.c_int64)]


SECTOR_FN = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.POINTER(Sector))
PROGRESS_FN = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_int, ctypes.c_uint64, ctypes.c_uint64)


class Callbacks(ctypes.Structure):
    _fields_ = [("on_sector", SECTOR_FN), ("on_progress", PROGRESS_FN), ("context", ctypes.c_void_p)]


lib.dravonis_disc_open.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.c_void_p, ctypes.POINTER(ctypes.c_void_p)]
lib.dravonis_disc_scan.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.POINTER(Callbacks), ctypes.c_void_p]
lib.dravonis_disc_close.argtypes = [ctypes.c_void_p]
lib.dravonis_last_message.restype = ctypes.c_char_p


def print_sector(_context, sector):
    s = sector.contents
    reasons = ",".join(word for bit, word in enumerate(REASONS) if s.reasons & (1 << bit))
    place = s.path.decode("utf-8", "replace") if s.path else "-"
    print(f"{s.address} {reasons} {DIAGNOSES[s.diagnosis]} {place}")
    return 0  # nonzero would stop the scan


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: scan.py IMAGE")
    disc = ctypes.c_void_p()
    if lib.dravonis_disc_open(os.fsencode(sys.argv[1]), 0, None, ctypes.byref(disc)) != 0:
        sys.exit(lib.dravonis_last_message().decode("utf-8", "replace"))
    callbacks = Callbacks(SECTOR_FN(print_sector), PROGRESS_FN(lambda *_: 0), None)
    result = lib.dravonis_disc_scan(disc, 0, ctypes.byref(callbacks), None)
    message = lib.dravonis_last_message().decode("utf-8", "replace")
    lib.dravonis_disc_close(disc)
    if result != 0:
        sys.exit(message)


if __name__ == "__main__":
    main()
