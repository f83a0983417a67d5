#pragma once
#include <QString>
#include <string_view>

namespace jl {

// Several texts made in one allocation. A reader that makes many short texts for
// one record (the values of an element's attributes) writes them into one block;
// each text is an ordinary QString that refers to its own stretch of the block
// (Qt's strings keep a pointer into their data, which need not be its start), is
// terminated like any other, and keeps the block alive as long as it lives.
// Copies share as usual; changing a text gives it its own data first whenever the
// block is still shared, so no text ever sees another's changes.
//
// The number of texts is fixed when the block is made, so their references are
// counted once instead of one by one: make exactly that many (any not made are
// released when the block goes).
class TextBlock {
public:
    // Room for `count` texts of at most `units` UTF-16 code units together
    // (a UTF-8 value never needs more units than it has bytes).
    TextBlock(qsizetype units, qsizetype count);
    ~TextBlock();
    TextBlock(const TextBlock&) = delete;
    TextBlock& operator=(const TextBlock&) = delete;

    // The text of UTF-8 bytes (as QString::fromUtf8).
    QString utf8(std::string_view bytes);
    // The same with every "T" made a blank and everything from the first "." on
    // left out: a service date-time ("2011-06-15T10:30:00.000") as records keep it.
    QString serviceTime(std::string_view bytes);

private:
    QString make(std::string_view bytes, bool time);
    QTypedArrayData<char16_t>* data_ = nullptr;
    char16_t* next_ = nullptr;
    char16_t* end_ = nullptr;
    qsizetype left_ = 0;  // texts still to make
};

}  // namespace jl
