"""Sets the dates and the revision number in an installer's summary, in place.

wixl stamps an installer's summary information with the time it ran and a random revision number
(the package code). Both are fixed here, so that the same files give the same installer: the
property set's values keep their sizes, so only their bytes change, wherever the compound file
keeps them.
"""
import struct
import uuid

SUMMARY = "\x05SummaryInformation"
FREE_SECTOR, END_OF_CHAIN = 0xFFFFFFFF, 0xFFFFFFFE
PID_REVNUMBER, PID_CREATE_DTM, PID_LASTSAVE_DTM = 9, 12, 13
VT_LPSTR, VT_FILETIME = 30, 64


def stream_offsets(data, name):
    """The file offsets of every byte of stream `name` in the compound file `data`."""
    if data[:8] != bytes.fromhex("d0cf11e0a1b11ae1"):
        raise ValueError("not a compound file")
    sector_size = 1 << struct.unpack_from("<H", data, 0x1E)[0]
    mini_size = 1 << struct.unpack_from("<H", data, 0x20)[0]
    fat_count, first_directory = struct.unpack_from("<II", data, 0x2C)
    cutoff, first_mini_fat, _, first_difat, difat_count = struct.unpack_from("<IIIII", data, 0x38)

    def at(sector):
        return (sector + 1) * sector_size

    fat_sectors = list(struct.unpack_from("<109I", data, 0x4C))
    sector = first_difat
    for _ in range(difat_count):
        entries = struct.unpack_from(f"<{sector_size // 4}I", data, at(sector))
        fat_sectors += entries[:-1]
        sector = entries[-1]
    fat = []
    for sector in fat_sectors[:fat_count]:
        fat += struct.unpack_from(f"<{sector_size // 4}I", data, at(sector))

    def chain(first):
        sectors, sector = [], first
        while sector not in (END_OF_CHAIN, FREE_SECTOR):
            sectors.append(sector)
            sector = fat[sector]
        return sectors

    directory = b"".join(data[at(s):at(s) + sector_size] for s in chain(first_directory))
    entries = {}
    for i in range(len(directory) // 128):
        entry = directory[128 * i:128 * (i + 1)]
        length = struct.unpack_from("<H", entry, 64)[0]
        if length >= 2:
            entries[entry[:length - 2].decode("utf-16-le")] = struct.unpack_from("<II", entry, 116)
    start, size = entries[name]
    if size >= cutoff:
        offsets = [at(s) + k for s in chain(start) for k in range(sector_size)]
        return offsets[:size]
    # A small stream lies in the mini stream, itself a chain of sectors from the root entry.
    root_start = struct.unpack_from("<I", directory, 116)[0]
    mini_stream = [at(s) + k for s in chain(root_start) for k in range(sector_size)]
    mini_fat = []
    for s in chain(first_mini_fat):
        mini_fat += struct.unpack_from(f"<{sector_size // 4}I", data, at(s))
    offsets, sector = [], start
    while sector not in (END_OF_CHAIN, FREE_SECTOR):
        offsets += mini_stream[sector * mini_size:(sector + 1) * mini_size]
        sector = mini_fat[sector]
    return offsets[:size]


def filetime(seconds):
    return (seconds + 11644473600) * 10_000_000


def pin_summary(path, seconds, revision):
    """Sets the creation and last-save times to `seconds` (Unix time) and the revision number
    to the GUID `revision`."""
    data = bytearray(path.read_bytes())
    offsets = stream_offsets(data, SUMMARY)
    stream = bytearray(data[k] for k in offsets)
    section = struct.unpack_from("<I", stream, 44)[0]
    count = struct.unpack_from("<I", stream, section + 4)[0]
    pinned = set()
    for i in range(count):
        pid, offset = struct.unpack_from("<II", stream, section + 8 + 8 * i)
        value = section + offset
        kind = struct.unpack_from("<I", stream, value)[0]
        if pid in (PID_CREATE_DTM, PID_LASTSAVE_DTM) and kind == VT_FILETIME:
            struct.pack_into("<Q", stream, value + 4, filetime(seconds))
            pinned.add(pid)
        elif pid == PID_REVNUMBER and kind == VT_LPSTR:
            length = struct.unpack_from("<I", stream, value + 4)[0]
            text = ("{%s}" % str(uuid.UUID(revision)).upper()).encode("ascii") + b"\0"
            if len(text) != length:
                raise ValueError(f"revision number of {length} bytes, not {len(text)}")
            stream[value + 8:value + 8 + length] = text
            pinned.add(pid)
    if pinned != {PID_REVNUMBER, PID_CREATE_DTM, PID_LASTSAVE_DTM}:
        raise ValueError(f"the summary lacks some of its dates or its revision number ({pinned})")
    for k, byte in zip(offsets, stream):
        data[k] = byte
    path.write_bytes(data)
