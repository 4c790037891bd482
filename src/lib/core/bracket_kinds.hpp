#pragma once

// The four kinds of brackets of bracket-dot-bracket text, in the order in which crossing levels
// of pairs take them: nested pairs are written "()", pairs that cross those "[]", then "{}", then
// "<>". Each kind pairs with its own kind only, so pairs of different kinds may cross.
namespace brackets {

inline constexpr int kinds = 4;
inline constexpr char opening[kinds] = {'(', '[', '{', '<'};
inline constexpr char closing[kinds] = {')', ']', '}', '>'};

// The kind of an opening bracket, or -1 for any other character.
constexpr int opening_kind(char c)
{
    return c == '(' ? 0 : c == '[' ? 1 : c == '{' ? 2 : c == '<' ? 3 : -1;
}

// The kind of a closing bracket, or -1 for any other character.
constexpr int closing_kind(char c)
{
    return c == ')' ? 0 : c == ']' ? 1 : c == '}' ? 2 : c == '>' ? 3 : -1;
}

} // namespace brackets
