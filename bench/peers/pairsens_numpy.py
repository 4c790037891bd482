#!/usr/bin/python3
"""The CBC count matrix of a bracket-dot-bracket alignment, written plainly with numpy: the
peer of `helixor-cli pairsens` in the side-by-side comparison. It prints the same text.

Reads entries of three lines (">name", sequence, structure), as generate_alignment writes
them. Base pairs are the round brackets matched by nesting; the first "(" without a partner
ends a record's pairs. Every record is coded once as one number per pair column of the
alignment (0: no pair there, else which of the six canonical pairs it holds), and the counts of
each record against all later ones are looked up in a 7 x 7 table of the 18 CBCs (a wobble pair
in the earlier record against a Watson-Crick pair in the later one counts, not the other way
round).

Usage: pairsens_numpy.py FILE
"""
import math
import sys

import numpy as np

CANONICAL = ["AU", "UA", "GC", "CG", "GU", "UG"]
CBCS = {
    "AU": ["UA", "CG", "GC"],
    "UA": ["AU", "GC", "CG"],
    "GC": ["AU", "UA", "CG"],
    "CG": ["UA", "AU", "GC"],
    "GU": ["UA", "CG", "UG"],
    "UG": ["AU", "GC", "GU"],
}


def read_records(path):
    with open(path, encoding="latin-1") as f:
        lines = f.read().split("\n")
    records = []
    for k in range(0, len(lines) - 2, 3):
        records.append((lines[k][1:], lines[k + 1], lines[k + 2]))
    return records


def base_pairs(structure, length):
    pairs, stack = [], []
    for column, c in enumerate(structure):
        if c == "(":
            stack.append(len(pairs))
            pairs.append([column, column])
        elif c == ")" and stack:
            pairs[stack.pop()][1] = column
    if stack:
        del pairs[stack[0]:]
    return [(a, b) for a, b in pairs if b < length]


def main():
    records = read_records(sys.argv[1])
    n = len(records)
    code_of = {p: k + 1 for k, p in enumerate(CANONICAL)}
    table = np.zeros((7, 7), dtype=np.uint8)
    for x, ys in CBCS.items():
        for y in ys:
            table[code_of[x], code_of[y]] = 1

    per_record = []
    columns = {}
    for name, sequence, structure in records:
        rna = sequence.upper().replace("T", "U")
        coded = []
        for a, b in base_pairs(structure, len(sequence)):
            code = code_of.get(rna[a] + rna[b], 0)
            if code:
                coded.append((columns.setdefault((a, b), len(columns)), code))
        per_record.append(coded)
    codes = np.zeros((n, max(1, len(columns))), dtype=np.uint8)
    for r, coded in enumerate(per_record):
        for column, code in coded:
            codes[r, column] = code

    counts = np.zeros((n, n), dtype=np.int64)
    for i in range(n - 1):
        counts[i, i + 1:] = table[codes[i], codes[i + 1:]].sum(axis=1)
    counts += counts.T

    largest = int(counts.max()) if n else 0
    width = 1 + (int(math.log10(largest)) if largest > 0 else 0)
    names = [name.replace(" ", "_") for name, _, _ in records]
    name_width = max((len(name) for name in names), default=0)
    cells = [" " + str(v).rjust(width) for v in range(largest + 1)]
    out = sys.stdout
    out.write(f"{n}\n")
    for r in range(n):
        out.write(names[r].rjust(name_width) + "".join([cells[v] for v in counts[r].tolist()]) + "\n")


if __name__ == "__main__":
    main()
