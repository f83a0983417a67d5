#include "textblock.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace jl {

namespace {

bool isAscii(std::string_view bytes) {
    const char* p = bytes.data();
    const size_t n = bytes.size();
    uint64_t any = 0;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        std::memcpy(&word, p + i, 8);
        any |= word;
    }
    for (; i < n; ++i) any |= static_cast<unsigned char>(p[i]);
    return (any & 0x8080808080808080ull) == 0;
}

}  // namespace

TextBlock::TextBlock(qsizetype units, qsizetype count) : left_(count) {
    if (count <= 0) return;
    auto [data, start] = QTypedArrayData<char16_t>::allocate(units + count);
    if (!data) qBadAlloc();
    // One reference for each text to come; texts adopt theirs as they are made.
    data->ref_.storeRelaxed(int(count));
    data_ = data;
    next_ = start;
    end_ = start + units + count;
}

TextBlock::~TextBlock() {
    // References of texts never made.
    for (; left_ > 0; --left_)
        if (!data_->deref()) QTypedArrayData<char16_t>::deallocate(data_);
}

QString TextBlock::make(std::string_view bytes, bool time) {
    const auto n = qsizetype(bytes.size());
    // A text past the count or the room is made on its own: the block's sums were
    // wrong, which costs an allocation but never a text.
    if (left_ <= 0 || end_ - next_ < n + 1) {
        QString s = QString::fromUtf8(bytes.data(), n);
        if (time) s.replace(QLatin1Char('T'), QLatin1Char(' '));
        return s;
    }
    char16_t* const out = next_;
    qsizetype length = n;
    if (isAscii(bytes)) {
        // Widened (a time with its "T" made a blank on the way) in loops the
        // compiler turns into vector code.
        const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
        if (time)
            for (qsizetype i = 0; i < n; ++i) out[i] = in[i] == 'T' ? u' ' : char16_t(in[i]);
        else
            for (qsizetype i = 0; i < n; ++i) out[i] = in[i];
    } else {
        // Converted aside, then copied in (never longer than its bytes).
        const QString s = QString::fromUtf8(bytes.data(), n);
        length = s.size();
        std::copy_n(reinterpret_cast<const char16_t*>(s.utf16()), length, out);
        if (time)
            for (qsizetype i = 0; i < length; ++i) out[i] = out[i] == u'T' ? u' ' : out[i];
    }
    out[length] = u'\0';
    next_ += length + 1;
    --left_;
    return QString(QString::DataPointer(data_, out, length));
}

QString TextBlock::utf8(std::string_view bytes) { return make(bytes, false); }

QString TextBlock::serviceTime(std::string_view bytes) {
    const size_t dot = bytes.find('.');
    if (dot != std::string_view::npos) bytes = bytes.substr(0, dot);
    return make(bytes, true);
}

}  // namespace jl
