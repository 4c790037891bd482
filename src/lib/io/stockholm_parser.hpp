#pragma once

#include "mapped_text.hpp"
#include "parsed_sequence.hpp"

#include <memory>
#include <string>

// Reads Stockholm 1.0 alignments: from a "# STOCKHOLM 1.0" line to a "//" line, sequence lines
// of a name and its aligned text, possibly split over blocks separated by empty lines, the
// consensus structure "#=GC SS_cons" and per-sequence structures "#=GR <name> SS" in WUSS
// notation; other markup and comment lines are read past. Appends one record per sequence of
// each alignment, when its "//" line is read, in the order of first appearance:
// - `name`: the sequence's name as its first line gives it;
// - `sequence_ranges`: one piece per block, the aligned text (letters, "." and "-" as gaps);
// - `fold_ranges`: the pieces of the sequence's own "#=GR" structure, or else of the consensus
//   (none when the alignment has neither);
// - `partners`: per column, the 1-based column it pairs with, or 0; filled whenever there is a
//   structure. "<>", "()", "[]" and "{}" pair each with its own kind, and an upper-case letter
//   with its lower-case one (pseudoknots); ".,_-:~" are unpaired;
// - `sequence_length`: the number of columns.
//
// Throws text_error (a std::runtime_error) with the reading frame's message when the text is not
// accepted to its end. Besides lines that the format does not allow, a text fails at:
// - an aligned line whose text is not as long as the block's first one, or whose sequence
//   (or "#=GR" structure, or the consensus) already has a piece in that block;
// - a "#=GR" line for a name no sequence line has given yet;
// - the "//" line of an alignment whose sequences or structures differ in length;
// - a bracket or letter of a structure that has no partner of its kind;
// - the "# STOCKHOLM" line of an alignment that has no "//" line.
// The records of the alignments read before the failing one stay in the list.
void parse_stockholm(const std::string& file_name, sequence_list& sequences);
// The same over a text that is mapped already (a name of its own, so that parse_stockholm stays
// one function whose address callers can take).
void parse_stockholm_mapped(std::shared_ptr<const mapped_text> text, sequence_list& sequences);
