#pragma once

#include "ascii.hpp"
#include "bracket_kinds.hpp"

#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

// Copy-free views over a list of parsed records. A view is a stack of layers, each deriving from
// the one below and adding operations but no data; the bottom layer holds a reference to the
// record list. Views, walks and pair walks own nothing: none of them may outlive the record list
// they were made from (nor, with it, the mapped input).

template <class SequenceList> class base_adaptor {
  public:
    using list_type = SequenceList;
    using record_type = typename SequenceList::value_type;
    using const_record_iterator = typename SequenceList::const_iterator;
    using position_type = typename record_type::position_type;
    using range_type = typename record_type::range_type;

    explicit base_adaptor(const SequenceList& sequences) : sequences_(&sequences) {}

    const_record_iterator begin() const { return sequences_->begin(); }
    const_record_iterator end() const { return sequences_->end(); }

  private:
    const SequenceList* sequences_;
};

template <class Base> class num_sequences : public Base {
  public:
    using Base::Base;

    unsigned long get_num_sequences() const
    {
        return static_cast<unsigned long>(std::distance(this->begin(), this->end()));
    }
};

template <class Base> class name_data : public Base {
  public:
    using Base::Base;
    using typename Base::const_record_iterator;
    using typename Base::range_type;

    // Yields each record's name range, in list order.
    class const_name_iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = range_type;
        using difference_type = std::ptrdiff_t;
        using pointer = const range_type*;
        using reference = const range_type&;

        const_name_iterator() = default;
        explicit const_name_iterator(const_record_iterator record) : record_(record) {}

        reference operator*() const { return record_->name; }
        pointer operator->() const { return &record_->name; }
        const_name_iterator& operator++()
        {
            ++record_;
            return *this;
        }
        const_name_iterator operator++(int)
        {
            const_name_iterator old = *this;
            ++record_;
            return old;
        }
        friend bool operator==(const const_name_iterator& a, const const_name_iterator& b)
        {
            return a.record_ == b.record_;
        }
        friend bool operator!=(const const_name_iterator& a, const const_name_iterator& b)
        {
            return a.record_ != b.record_;
        }

      private:
        const_record_iterator record_;
    };

    const_name_iterator name_begin() const { return const_name_iterator(this->begin()); }
    const_name_iterator name_end() const { return const_name_iterator(this->end()); }
};

template <class Base> class num_nuc : public Base {
  public:
    using Base::Base;
    using typename Base::const_record_iterator;

    // The number of sequence characters the reader counted for the record.
    unsigned long get_num_nuc(const const_record_iterator& record) const
    {
        return record->get_sequence_length();
    }
};

// A walk over a record's pieces (its sequence or its structure) as if they were one text.
// It never rests on the end of an inner piece, and rests on the end of the last piece exactly
// when it is at end. A record without pieces walks as an empty text. Equality compares only the
// current position, which has the position type of the pieces.
template <class Record, typename Record::piece_list Record::*Pieces> class piece_walk {
  public:
    using position_type = typename Record::piece_list::value_type::first_type;
    using piece_iterator = typename Record::piece_list::const_iterator;

    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    piece_walk() = default;

    static piece_walk begin_of(const Record& record)
    {
        const auto& pieces = record.*Pieces;
        if (pieces.empty())
            return piece_walk(record, pieces.begin(), position_type());
        return piece_walk(record, pieces.begin(), pieces.front().first);
    }
    static piece_walk end_of(const Record& record)
    {
        const auto& pieces = record.*Pieces;
        if (pieces.empty())
            return piece_walk(record, pieces.begin(), position_type());
        return piece_walk(record, pieces.end() - 1, pieces.back().second);
    }

    reference operator*() const { return *position_; }

    // Stepping at the end stays at the end, so a walk that is advanced in step with a longer
    // one never reads past its text.
    piece_walk& operator++()
    {
        const auto& pieces = record_->*Pieces;
        if (piece_ == pieces.end() || (position_ == piece_->second && piece_ + 1 == pieces.end()))
            return *this;
        ++position_;
        if (position_ == piece_->second && piece_ + 1 != pieces.end()) {
            ++piece_;
            position_ = piece_->first;
        }
        return *this;
    }
    piece_walk operator++(int)
    {
        piece_walk old = *this;
        ++*this;
        return old;
    }
    piece_walk& operator--()
    {
        const auto& pieces = record_->*Pieces;
        if (pieces.empty())
            return *this;
        if (position_ == piece_->first && piece_ != pieces.begin()) {
            --piece_;
            position_ = piece_->second;
        }
        --position_;
        return *this;
    }
    piece_walk operator--(int)
    {
        piece_walk old = *this;
        --*this;
        return old;
    }

    friend bool operator==(const piece_walk& a, const piece_walk& b)
    {
        return a.position_ == b.position_;
    }
    friend bool operator!=(const piece_walk& a, const piece_walk& b)
    {
        return a.position_ != b.position_;
    }

    const position_type& position() const { return position_; }

  private:
    piece_walk(const Record& record, piece_iterator piece, position_type position)
        : position_(std::move(position)), piece_(piece), record_(&record)
    {
    }

    position_type position_;
    piece_iterator piece_;
    const Record* record_ = nullptr;
};

template <class Base> class brace_fold_data : public Base {
  public:
    using Base::Base;
    using typename Base::const_record_iterator;
    using const_brace_iterator =
        piece_walk<typename Base::record_type, &Base::record_type::fold_ranges>;

    const_brace_iterator brace_begin(const const_record_iterator& record) const
    {
        return const_brace_iterator::begin_of(*record);
    }
    const_brace_iterator brace_end(const const_record_iterator& record) const
    {
        return const_brace_iterator::end_of(*record);
    }
};

template <class Base> class sequence_data : public Base {
  public:
    using Base::Base;
    using typename Base::const_record_iterator;
    using const_sequence_iterator =
        piece_walk<typename Base::record_type, &Base::record_type::sequence_ranges>;

    const_sequence_iterator sequence_begin(const const_record_iterator& record) const
    {
        return const_sequence_iterator::begin_of(*record);
    }
    const_sequence_iterator sequence_end(const const_record_iterator& record) const
    {
        return const_sequence_iterator::end_of(*record);
    }
};

// The view stacks the tools use.
template <class SequenceList>
using pairwise_view = sequence_data<brace_fold_data<num_sequences<base_adaptor<SequenceList>>>>;
template <class SequenceList>
using ct_writer_view =
    sequence_data<brace_fold_data<num_nuc<name_data<base_adaptor<SequenceList>>>>>;

// Two walks advanced in step, here a structure walk and a sequence walk of one record, so that
// the sequence character at the structure's column can be read. Equality compares the first
// member only.
template <class First, class Second> struct pair_iterator {
    First first;
    Second second;

    pair_iterator() = default;
    pair_iterator(First f, Second s) : first(std::move(f)), second(std::move(s)) {}

    pair_iterator& operator++()
    {
        ++first;
        ++second;
        return *this;
    }
    pair_iterator operator++(int)
    {
        pair_iterator old = *this;
        ++*this;
        return old;
    }

    friend bool operator==(const pair_iterator& a, const pair_iterator& b)
    {
        return a.first == b.first;
    }
    friend bool operator!=(const pair_iterator& a, const pair_iterator& b)
    {
        return a.first != b.first;
    }
};

namespace hidden {

// Yields the character at a position upper-cased. Only ASCII letters change: the user's locale
// must not decide how a base is read.
template <class Pos> class to_upper_iterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = char;

    to_upper_iterator() = default;
    explicit to_upper_iterator(Pos position) : position_(std::move(position)) {}

    char operator*() const { return ascii::to_upper(*position_); }
    to_upper_iterator& operator++()
    {
        ++position_;
        return *this;
    }
    to_upper_iterator operator++(int)
    {
        to_upper_iterator old = *this;
        ++position_;
        return old;
    }
    friend bool operator==(const to_upper_iterator& a, const to_upper_iterator& b)
    {
        return a.position_ == b.position_;
    }
    friend bool operator!=(const to_upper_iterator& a, const to_upper_iterator& b)
    {
        return a.position_ != b.position_;
    }

  private:
    Pos position_;
};

template <class Pos> to_upper_iterator<Pos> g_tup_it(const Pos& position)
{
    return to_upper_iterator<Pos>(position);
}

} // namespace hidden

namespace phylokit {
namespace detail {

// Finds the next base pair of a structure, in order of opening column. The caller starts with
// `it` and `partner` at the begin of the record's pair walk, `end` at its end and `columns` at
// (0, 0). On true, `it` stands on an opening bracket and `partner` on its closing one, and
// `columns` holds their columns. Each bracket kind ("()", "[]", "{}", "<>") is matched with its
// own kind only, so pairs of different kinds may cross; a surplus closing bracket is skipped,
// and an opening bracket whose partner is missing ends the enumeration. Finding a partner scans
// forward from its opening bracket.
template <class PairWalk, class Columns>
bool get_next_brace_pair(PairWalk& it, PairWalk& partner, PairWalk& end, Columns& columns)
{
    if (it == end || partner == end)
        return false;
    if (it != partner) {
        ++it;
        ++columns.first;
    }
    int kind = -1;
    while (it != end && (kind = brackets::opening_kind(*it.first)) < 0) {
        ++it;
        ++columns.first;
    }
    if (it == end)
        return false;
    const char open = brackets::opening[kind];
    const char close = brackets::closing[kind];
    columns.second = columns.first;
    partner = it;
    unsigned long depth = 0;
    for (;;) {
        if (partner == end)
            return false;
        ++partner;
        ++columns.second;
        if (partner == end)
            return false;
        const char c = *partner.first;
        if (c == close) {
            if (depth == 0)
                return true;
            --depth;
        }
        else if (c == open)
            ++depth;
    }
}

} // namespace detail
} // namespace phylokit
