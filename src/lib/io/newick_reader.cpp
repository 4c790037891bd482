#include "newick_reader.hpp"

#include "text_stepping.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The characters that end an unquoted label. A label that goes on over a line break is far more
// likely text that is no tree than a name.
bool endsLabel(char c)
{
    return std::string_view("()[]':;,\n\r").find(c) != std::string_view::npos;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

class newick_parser {
  public:
    explicit newick_parser(std::string_view text) : text_(text) {}

    newick_tree read();

  private:
    // An inner node whose ")" is still to come, and where its "(" stands.
    struct open_node {
        std::size_t node;
        std::size_t opened_at;
    };

    bool at_char(char c) const { return at_ < text_.size() && text_[at_] == c; }
    std::size_t add_node(std::size_t parent);
    // Skips blanks and comments; with `kept`, the text of the last comment skipped goes there.
    void skip_blanks(std::string* kept = nullptr);
    std::string read_label();
    void read_length(newick_node& node);
    // The closing part of a subtree: its label and its length.
    void read_label_and_length(std::size_t node);

    std::string where(std::size_t position) const;
    std::string found(std::size_t position) const;
    [[noreturn]] void fail(std::size_t position, const std::string& what) const;

    std::string_view text_;
    std::size_t at_ = 0;
    newick_tree tree_;
};

std::size_t newick_parser::add_node(std::size_t parent)
{
    const std::size_t index = tree_.nodes.size();
    tree_.nodes.emplace_back();
    tree_.nodes.back().parent = parent;
    if (parent != newick_node::no_parent)
        tree_.nodes[parent].children.push_back(index);
    return index;
}

void newick_parser::skip_blanks(std::string* kept)
{
    for (;;) {
        while (at_ < text_.size() && isBlank(text_[at_]))
            ++at_;
        if (!at_char('['))
            return;
        const std::size_t close = text_.find(']', at_ + 1);
        if (close == std::string_view::npos)
            fail(at_, "the comment that starts here has no closing \"]\"");
        if (kept)
            kept->assign(text_.substr(at_ + 1, close - at_ - 1));
        at_ = close + 1;
    }
}

std::string newick_parser::read_label()
{
    skip_blanks();
    if (!at_char('\'')) {
        const std::size_t begin = at_;
        while (at_ < text_.size() && !endsLabel(text_[at_]))
            ++at_;
        return std::string(trimmed(text_.substr(begin, at_ - begin)));
    }
    const std::size_t opened_at = at_++;
    std::string label;
    for (;;) {
        if (at_ == text_.size())
            fail(opened_at, "the quoted label that starts here has no closing quote");
        if (text_[at_] == '\'') {
            if (at_ + 1 < text_.size() && text_[at_ + 1] == '\'') {
                label += '\'';
                at_ += 2;
                continue;
            }
            ++at_;
            return label;
        }
        label += text_[at_++];
    }
}

void newick_parser::read_length(newick_node& node)
{
    skip_blanks(&node.comment);
    if (!at_char(':'))
        return;
    ++at_;
    skip_blanks();
    const std::size_t begin = at_;
    while (at_ < text_.size() && !endsLabel(text_[at_]) && !isBlank(text_[at_]))
        ++at_;
    std::string_view number = text_.substr(begin, at_ - begin);
    if (number.empty())
        fail(begin, "expected a branch length after \":\" but found " + found(begin));
    // from_chars reads what strtod reads in the C locale, but no leading "+".
    const std::string_view digits = number.front() == '+' ? number.substr(1) : number;
    double value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value))
        fail(begin, "\"" + std::string(number) + "\" is not a branch length");
    node.has_length = true;
    node.length = value;
    skip_blanks(&node.comment);
}

void newick_parser::read_label_and_length(std::size_t node)
{
    skip_blanks(&tree_.nodes[node].comment);
    std::string label = read_label();
    tree_.nodes[node].label = std::move(label);
    read_length(tree_.nodes[node]);
}

newick_tree newick_parser::read()
{
    skip_blanks();
    if (at_ == text_.size())
        fail(at_, "there is no tree in the text");
    std::vector<open_node> open;
    std::size_t parent = newick_node::no_parent;
    for (;;) {
        // At the start of a subtree.
        skip_blanks();
        if (at_char('(')) {
            const std::size_t node = add_node(parent);
            open.push_back({node, at_});
            parent = node;
            ++at_;
            continue;
        }
        read_label_and_length(add_node(parent));

        // After a subtree.
        for (;;) {
            skip_blanks();
            if (at_char(',')) {
                if (open.empty())
                    fail(at_, "expected \";\" but found \",\" outside of all parentheses");
                ++at_;
                parent = open.back().node;
                break;
            }
            if (at_char(')')) {
                if (open.empty())
                    fail(at_, "found \")\" without a matching \"(\"");
                const std::size_t node = open.back().node;
                open.pop_back();
                ++at_;
                read_label_and_length(node);
                continue;
            }
            if (!open.empty()) {
                if (at_char(';') || at_ == text_.size())
                    fail(at_, "expected \",\" or \")\" but found " + found(at_) + ": the \"(\" " +
                                  where(open.back().opened_at) + " is not closed");
                fail(at_, "expected \",\" or \")\" but found " + found(at_));
            }
            if (!at_char(';'))
                fail(at_, "expected \";\" at the end of the tree but found " + found(at_));
            ++at_;
            skip_blanks();
            if (at_ != text_.size())
                fail(at_,
                     "expected nothing after the \";\" that ends the tree but found " + found(at_));
            return std::move(tree_);
        }
    }
}

std::string newick_parser::where(std::size_t position) const
{
    const char* begin = text_.data();
    const auto lc = text_stepping::locate(begin, begin + text_.size(), begin + position);
    return "at line " + std::to_string(lc.line) + ", column " + std::to_string(lc.column);
}

std::string newick_parser::found(std::size_t position) const
{
    if (position >= text_.size())
        return "the end of the text";
    const char c = text_[position];
    if (text_stepping::is_line_break(c))
        return "a line break";
    if (c > ' ' && c < 127)
        return std::string("\"") + c + "\"";
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X",
                  static_cast<unsigned>(static_cast<unsigned char>(c)));
    return std::string("the byte ") + code;
}

void newick_parser::fail(std::size_t position, const std::string& what) const
{
    throw std::runtime_error("Not a Newick tree " + where(position) + ": " + what + ".");
}

} // namespace

newick_tree read_newick(std::string_view text)
{
    return newick_parser(text).read();
}
