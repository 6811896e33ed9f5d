#!/usr/bin/env python3
"""Scans a CD image with libdravonis (ctypes only) and prints each listed
sector, what differs in it, and the file it belongs to; then how many
sectors it listed of those it examined.

    python3 scan.py IMAGE        (IMAGE: a .bin or a .cue sheet)

DRAVONIS_LIBRARY names another libdravonis.so.2 than the system's."""
import ctypes
import os
import sys

lib = ctypes.CDLL(os.environ.get("DRAVONIS_LIBRARY", "libdravonis.so.2"))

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


class ScanSummary(ctypes.Structure):
    """dravonis_scan_summary: size tells the library how many bytes of it
    this program knows, and it fills only those (a newer library too)."""
    _fields_ = [("size", ctypes.c_size_t)] + [(name, ctypes.c_uint64) for name in (
        "examined", "listed", "codes", "correctable", "data", "missing", "form1", "form2_edc_correct",
        "form2_edc_zero", "form2_edc_wrong", "mode1", "mode2_subheader_mismatch", "no_sync", "other_mode",
        "not_examined", "not_examined_damaged", "not_examined_after_file_system", "tail_bytes")] + [
        ("file_system", ctypes.c_int)]


lib.dravonis_disc_open.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.c_void_p, ctypes.POINTER(ctypes.c_void_p)]
lib.dravonis_disc_scan.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.POINTER(Callbacks),
                                   ctypes.POINTER(ScanSummary)]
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
    summary = ScanSummary(ctypes.sizeof(ScanSummary))
    result = lib.dravonis_disc_scan(disc, 0, ctypes.byref(callbacks), ctypes.byref(summary))
    message = lib.dravonis_last_message().decode("utf-8", "replace")
    lib.dravonis_disc_close(disc)
    if result != 0:
        sys.exit(message)
    print(f"{summary.listed} of {summary.examined} sectors listed")


if __name__ == "__main__":
    main()
