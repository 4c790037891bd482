#!/usr/bin/env python3
"""The peer of the foldconv benchmark: a plain Python converter that writes what
`helixor-cli foldconv` writes for the generated inputs (CT base lines of six columns; one
sequence line and one structure line per bracket-dot-bracket entry). CT text becomes
bracket-dot-bracket text; text whose first line starts with ">" becomes CT text.
Usage: foldconv_peer.py FILE > OUT"""
import re, sys

HEADER = re.compile(r"\s*(\d+)\s*((?:ENERGY|dG)\s*=\s*[-+]?\d+(?:\.\d+)?)\s*(?:\[[^\]]*\]?)?\s*(.*)")

def ct_to_brackets(lines, out):
    at, last = 0, None
    while at < len(lines):
        if not lines[at]:
            at += 1
            continue
        count, energy, title = HEADER.fullmatch(lines[at]).groups()
        columns = " ".join(lines[at + 1:at + 1 + int(count)]).split()
        at += 1 + int(count)
        name, bases = title or energy, "".join(columns[1::6]).upper()
        brackets = "".join("." if p == 0 else "(" if i < p else ")"
                           for i, p in enumerate(map(int, columns[4::6]), 1))
        if last != (name, bases):
            out.append(("\n" if last else "") + f"> {name}\n{bases}\n")
        out.append(brackets + "\n")
        last = (name, bases)
    out.append("\n" if last else "")

def brackets_to_ct(lines, out):
    for at in range(0, len(lines) - 2, 3):
        name, bases, structure = lines[at][1:], lines[at + 1].upper(), lines[at + 2]
        n, opened, partner = len(bases), [], [0] * (len(bases) + 1)
        for i, c in enumerate(structure, 1):
            if c == "(":
                opened.append(i)
            elif c == ")" and opened:
                j = opened.pop()
                partner[i], partner[j] = j, i
        nums = [str(k).rjust(len(str(n))) for k in range(n + 2)]
        out.append(f"  {n}{'  ' if name.startswith('ENERGY') else '  ENERGY = 0 '}{name}\n")
        out.append("".join(["  %s %s     %s  %s  %s  %s\n" % (nums[k + 1], bases[k], nums[k],
                            nums[(k + 2) % (n + 1)], nums[partner[k + 1]], nums[k + 1])
                            for k in range(n)]))

lines = open(sys.argv[1], encoding="latin-1").read().split("\n")
out = []
(brackets_to_ct if lines[0].startswith(">") else ct_to_brackets)(lines, out)
sys.stdout.buffer.write("".join(out).encode("latin-1"))
