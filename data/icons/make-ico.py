#!/usr/bin/env python3
"""Packs the icon's PNGs (16 to 256 pixels) into gkconvert.ico, PNG images as Windows
Vista and later read them: the Windows programs' icon. Run when the PNGs change."""
import struct
from pathlib import Path

here = Path(__file__).parent
sizes = [16, 32, 48, 64, 128, 256]
images = [(here / f"gkconvert-{s}.png").read_bytes() for s in sizes]
header = struct.pack("<HHH", 0, 1, len(images))
entries, offset = b"", 6 + 16 * len(images)
for size, png in zip(sizes, images):
    entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(png), offset)
    offset += len(png)
(here / "gkconvert.ico").write_bytes(header + entries + b"".join(images))
