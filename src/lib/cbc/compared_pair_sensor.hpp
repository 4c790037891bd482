#pragma once

// Decides whether a base pair that two sequences share could show a CBC: the pair is canonical
// in both (A-U, U-A, G-C, C-G, G-U, U-G; case ignored, T read as U), changed or not. Counting it
// tells on how many pairs two structures were compared, so that 0 CBCs over 2 such pairs is not
// read like 0 over 25. Symmetric; called like PairSensor; immutable, so one instance may be
// called from several threads.
class compared_pair_sensor {
  public:
    // x1, x2: the first sequence's bases at the opening and the closing column; y1, y2: the
    // second sequence's bases at the same columns. Returns 1 when both pairs are canonical.
    int operator()(char x1, char x2, char y1, char y2) const;
};
