#pragma once

#include "parsed_sequence.hpp"

#include <string>

// Reads bracket-dot-bracket text: entries of a ">" name line, one or more sequence lines and
// one or more structure lines, written with ".", "-" and brackets: "()", and "[]", "{}" and "<>"
// for pairs that cross (a structure run does not start with ">", which opens a name line).
// Appends one record per structure line, sharing the entry's name and sequence pieces. Throws
// text_error (a std::runtime_error) with the reading frame's message when the text is not accepted
// to its end; records of the accepted entries stay in the list.
void parse_bdb(const std::string& file_name, sequence_list& sequences);
