#!/usr/bin/env python3
"""32-bit float WAVE files for the host tests, sample for sample.

  float-wave.py merge OUT.wav IN.wav...
      interleaves mono files (a host's recorded channels) into one file,
      the samples copied bit for bit
  float-wave.py compare GOT.wav EXPECTED.wav TOLERANCE
      fails unless GOT has EXPECTED's channels and rate, at least its length,
      and every frame within TOLERANCE x EXPECTED's peak of it (EXPECTED
      taken as silent beyond its end); on a mismatch it tells the shift
      that would have lined them up
"""
import array
import struct
import sys

FLOAT_TAG = 3
EXTENSIBLE_TAG = 0xFFFE


class Wave:
    def __init__(self, channels, rate, samples):
        self.channels = channels
        self.rate = rate
        self.samples = samples  # interleaved

    @property
    def frames(self):
        return len(self.samples) // self.channels


def read(path):
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 12 or data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        sys.exit(f"{path}: not a WAVE file")
    fmt = body = None
    pos = 12
    while pos + 8 <= len(data):
        chunk, size = data[pos:pos + 4], struct.unpack_from("<I", data, pos + 4)[0]
        content = data[pos + 8:pos + 8 + size]
        if chunk == b"fmt " and size >= 16:
            tag, channels, rate = struct.unpack_from("<HHI", content)
            bits = struct.unpack_from("<H", content, 14)[0]
            if tag == EXTENSIBLE_TAG and size >= 26:
                tag = struct.unpack_from("<H", content, 24)[0]
            fmt = (tag, channels, rate, bits)
        elif chunk == b"data":
            body = content
        pos += 8 + size + (size & 1)
    if fmt is None or body is None:
        sys.exit(f"{path}: no format or no data")
    tag, channels, rate, bits = fmt
    if tag != FLOAT_TAG or bits != 32 or channels == 0:
        sys.exit(f"{path}: not 32-bit float samples")
    samples = array.array("f")
    samples.frombytes(body[:len(body) // (4 * channels) * 4 * channels])
    if sys.byteorder != "little":
        samples.byteswap()
    return Wave(channels, rate, samples)


def write(path, wave):
    samples = array.array("f", wave.samples)
    if sys.byteorder != "little":
        samples.byteswap()
    body = samples.tobytes()
    fmt = struct.pack("<HHIIHHH", FLOAT_TAG, wave.channels, wave.rate, wave.rate * 4 * wave.channels,
                      4 * wave.channels, 32, 0)
    fact = struct.pack("<I", wave.frames)
    chunks = (b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"fact" + struct.pack("<I", len(fact)) + fact +
              b"data" + struct.pack("<I", len(body)) + body)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + len(chunks)) + b"WAVE" + chunks)


def merge(out, inputs):
    waves = [read(p) for p in inputs]
    for p, w in zip(inputs, waves):
        if w.channels != 1 or w.rate != waves[0].rate or w.frames != waves[0].frames:
            sys.exit(f"{p}: not a mono file of the first one's rate and length")
    merged = array.array("f", bytes(4 * len(waves) * waves[0].frames))
    for c, w in enumerate(waves):
        merged[c::len(waves)] = w.samples
    write(out, Wave(len(waves), waves[0].rate, merged))


def largest_difference(got, expected, shift, first, last):
    """The largest |got[f + shift] - expected[f]| over frames first..last-1."""
    c = got.channels
    worst, at = 0.0, first
    for f in range(first, last):
        g = f + shift
        for ch in range(c):
            a = got.samples[g * c + ch] if 0 <= g < got.frames else 0.0
            b = expected.samples[f * c + ch] if f < expected.frames else 0.0
            if abs(a - b) > worst:
                worst, at = abs(a - b), f
    return worst, at


def compare(got_path, expected_path, tolerance):
    got, expected = read(got_path), read(expected_path)
    if (got.channels, got.rate) != (expected.channels, expected.rate):
        sys.exit(f"{got_path}: {got.channels} channels at {got.rate} Hz, "
                 f"expected {expected.channels} at {expected.rate}")
    if got.frames < expected.frames:
        sys.exit(f"{got_path}: {got.frames} frames, shorter than the expected {expected.frames}")
    peak = max(abs(x) for x in expected.samples)
    if peak == 0.0:
        sys.exit(f"{expected_path}: silent, nothing to compare")
    worst, at = largest_difference(got, expected, 0, 0, got.frames)
    print(f"{got.frames} frames: largest difference {worst:.3g} at frame {at}, {worst / peak:.3g} of the peak {peak:.3g}")
    if worst <= tolerance * peak:
        return
    # Which shift would have matched: a latency not or twice compensated.
    window = (min(4096, expected.frames // 4), min(8192, expected.frames // 2))
    best = min(range(-256, 257), key=lambda s: largest_difference(got, expected, s, *window)[0])
    late = largest_difference(got, expected, best, *window)[0]
    if best != 0 and late <= tolerance * peak:
        print(f"differs beyond {tolerance:g} of the peak; frames {window[0]}..{window[1]} match "
              f"{abs(best)} frames {'late' if best > 0 else 'early'}")
    else:
        print(f"differs beyond {tolerance:g} of the peak; no shift of up to 256 frames lines them up")
    sys.exit(1)


def main(args):
    if len(args) >= 3 and args[0] == "merge":
        merge(args[1], args[2:])
    elif len(args) == 4 and args[0] == "compare":
        compare(args[1], args[2], float(args[3]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
