#pragma once

#include "mapped_text.hpp"
#include "text_cursor.hpp"
#include "text_position.hpp"

#include <cstddef>
#include <memory>
#include <utility>

// The text a grammar runs over: cursors for matching, and the conversion of matched cursors
// into the positions of the ranges that records store.
class source_text {
  public:
    explicit source_text(std::shared_ptr<const mapped_text> text) : text_(std::move(text)) {}

    text_cursor begin() const { return text_cursor(text_->begin(), text_->end()); }
    text_cursor end() const { return text_cursor(text_->end(), text_->end()); }

    text_position position(const text_cursor& at) const
    {
        return text_position(text_, at.address());
    }
    std::pair<text_position, text_position> range(const text_cursor& first,
                                                  const text_cursor& last) const
    {
        return {position(first), position(last)};
    }
    // The same range without a reference count, for a piece list, which holds the text once.
    std::pair<borrowed_position, borrowed_position> borrowed_range(const text_cursor& first,
                                                                   const text_cursor& last) const
    {
        return {borrowed_position(text_.get(), first.address()),
                borrowed_position(text_.get(), last.address())};
    }
    // How many characters lie from `at` to the end of the text.
    std::size_t remaining(const text_cursor& at) const
    {
        return static_cast<std::size_t>(text_->end() - at.address());
    }

    const mapped_text& text() const { return *text_; }

  private:
    std::shared_ptr<const mapped_text> text_;
};
