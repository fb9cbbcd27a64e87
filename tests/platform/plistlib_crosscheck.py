#!/usr/bin/env python3
"""Checks our property lists against Python's plistlib, both ways, over generated files.

Each file holds a random value written by plistlib; our reader reads it and our writer writes it again
(plist_roundtrip); plistlib must read our file back as the same value. Then the edge cases where the two
must agree on refusing: files plistlib cannot read are refused by our reader too.

usage: plistlib_crosscheck.py PATH/TO/plist_roundtrip [count]
"""

import datetime
import math
import os
import plistlib
import random
import string
import subprocess
import sys
import tempfile

SEED = 20240517
# No carriage return: plistlib writes it raw, and every XML reader turns a raw one into a line feed.
TEXT = string.ascii_letters + string.digits + " &<>\"'\t\n]]>" + "\u00e9\u4e2d\U0001F600\u2019"


def random_text(rng):
    return "".join(rng.choice(TEXT) for _ in range(rng.randint(0, 24)))


def random_real(rng):
    kind = rng.randint(0, 9)
    if kind == 0:
        return rng.choice([0.0, -0.0, math.inf, -math.inf, 5e-324, -5e-324, 1.7976931348623157e308, 2.2250738585072014e-308])
    if kind == 1:
        return math.nan
    return rng.uniform(-1.0, 1.0) * 10.0 ** rng.randint(-320, 300)


def random_date(rng):
    return datetime.datetime(rng.randint(1, 9999), rng.randint(1, 12), rng.randint(1, 28),
                             rng.randint(0, 23), rng.randint(0, 59), rng.randint(0, 59))


def random_scalar(rng):
    kind = rng.randint(0, 6)
    if kind == 0:
        return random_text(rng)
    if kind == 1:
        return rng.choice([0, 1, -1, -(1 << 63), (1 << 63) - 1, (1 << 64) - 1, rng.randint(-(1 << 63), (1 << 64) - 1)])
    if kind == 2:
        return random_real(rng)
    if kind == 3:
        return rng.random() < 0.5
    if kind == 4:
        return random_date(rng)
    return bytes(rng.getrandbits(8) for _ in range(rng.randint(0, 70)))


def random_value(rng, depth=0):
    kind = rng.randint(0, 9)
    if depth < 4 and kind < 3:
        return {random_text(rng): random_value(rng, depth + 1) for _ in range(rng.randint(0, 6))}
    if depth < 4 and kind < 5:
        return [random_value(rng, depth + 1) for _ in range(rng.randint(0, 6))]
    return random_scalar(rng)


def same(a, b):
    """Equal values, with NaN equal to NaN, the sign of zero compared and bools kept apart from integers."""
    if isinstance(a, bool) or isinstance(b, bool):
        return type(a) is type(b) and a == b
    if isinstance(a, float) and isinstance(b, float):
        if math.isnan(a) or math.isnan(b):
            return math.isnan(a) and math.isnan(b)
        return a == b and math.copysign(1.0, a) == math.copysign(1.0, b)
    if isinstance(a, dict) and isinstance(b, dict):
        return a.keys() == b.keys() and all(same(a[k], b[k]) for k in a)
    if isinstance(a, list) and isinstance(b, list):
        return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    return type(a) is type(b) and a == b


def roundtrip(tool, folder, files):
    """Writes each (name, data) file, has our tool read and write them all in one run; answers, per file, None
    and the written file's path, or our error and None."""
    arguments = [tool]
    targets = []
    for name, data in files:
        source = os.path.join(folder, name + ".plist")
        target = os.path.join(folder, name + ".out.plist")
        with open(source, "wb") as f:
            f.write(data)
        arguments += [source, target]
        targets.append(target)
    run = subprocess.run(arguments, capture_output=True, text=True, timeout=240)
    lines = run.stdout.splitlines()
    if len(lines) != len(files):
        raise SystemExit("plist_roundtrip answered %d lines for %d files: %s" % (len(lines), len(files), run.stderr))
    return [(None, target) if line == "ok" else (line, None) for line, target in zip(lines, targets)]


# Files plistlib refuses (or could not write), which our reader must refuse too.
HEAD = b'<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">'
REFUSED = {
    "truncated-base64": b"<data>AAECA</data>",
    "one-char-base64": b"<data>o</data>",
    "spaced-sign": b"<integer>+ 5</integer>",
    "empty-date": b"<date></date>",
}
# Files both read, to the same value.
AGREED = {
    "underflow": (b"<real>1e-400</real>", 0.0),
    "negative-zero": (b"<real>-0.0</real>", -0.0),
    "signed-integer": (b"<integer>+5</integer>", 5),
}


def main():
    tool = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 100
    rng = random.Random(SEED)
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        values = [random_value(rng) for _ in range(count)]
        files = [("v%03d" % i, plistlib.dumps(v, fmt=plistlib.FMT_XML)) for i, v in enumerate(values)]
        for i, (error, target) in enumerate(roundtrip(tool, folder, files)):
            if error:
                failures.append("file %d: ours refused plistlib's file: %s" % (i, error))
                continue
            with open(target, "rb") as f:
                back = plistlib.loads(f.read(), fmt=plistlib.FMT_XML)
            if not same(values[i], back):
                failures.append("file %d: %r came back as %r" % (i, values[i], back))

        refused = [(name, HEAD + body + b"</plist>\n") for name, body in REFUSED.items()]
        for name, data in refused:
            try:
                plistlib.loads(data, fmt=plistlib.FMT_XML)
                failures.append("%s: plistlib reads it; the case is not one to refuse" % name)
            except Exception:
                pass
        for (name, _), (error, _) in zip(refused, roundtrip(tool, folder, refused)):
            if not error:
                failures.append("%s: ours read a file plistlib refuses" % name)

        agreed = [(name, HEAD + body + b"</plist>\n") for name, (body, _) in AGREED.items()]
        for (name, data), (error, target) in zip(agreed, roundtrip(tool, folder, agreed)):
            expected = AGREED[name][1]
            if not same(plistlib.loads(data, fmt=plistlib.FMT_XML), expected):
                failures.append("%s: plistlib reads something else" % name)
            if error:
                failures.append("%s: ours refused it: %s" % (name, error))
                continue
            with open(target, "rb") as f:
                back = plistlib.loads(f.read(), fmt=plistlib.FMT_XML)
            if not same(back, expected):
                failures.append("%s: ours gave %r" % (name, back))
    for failure in failures:
        print(failure)
    print("%d generated files, %d edge cases, %d disagreements" % (count, len(REFUSED) + len(AGREED), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
