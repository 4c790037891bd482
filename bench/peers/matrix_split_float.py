#!/usr/bin/python3
"""Reads a distance matrix of the form `helixor-cli pairgrove` reads, the plain Python way: each
line split at blanks and every value made a float; a name is the first field of a row. The peer
of the matrix reader in the side-by-side comparison. Prints what read_distance_matrix prints:
the count, the last name and three cells in full precision.

Usage: matrix_split_float.py FILE
"""
import sys


def main(path):
    with open(path, "rb") as text:
        n = int(text.readline())
        names, rows = [], []
        for line in text:
            fields = line.split()
            if len(fields) != n + 1:
                sys.exit("invalid number of columns")
            names.append(fields[0].decode())
            rows.append(list(map(float, fields[1:])))
    if len(rows) != n:
        sys.exit("Invalid number of rows")
    print(n, names[-1], "%.17g %.17g %.17g" % (rows[0][n - 1], rows[n // 2][n // 3], rows[n - 1][0]))


if __name__ == "__main__":
    main(sys.argv[1])
