// The IFF reader. A block counts only when its header and its whole declared size lie inside
// the block that holds it; everything else is a structural error that fails the operation
// and leaves the position where it was.
#include "lang/Iff.h"

#include <algorithm>

#include "core/ZNReport.h"

// Builds the tag's text with the most significant byte first. Bytes outside printable ASCII become
// '?'. For example, TAG_FORM gives "FORM".
std::string IffTagText(IffTag tag) {
    std::string s(4, ' ');
    for (int i = 0; i < 4; ++i) {
        char c = char(tag >> (24 - 8 * i));
        s[size_t(i)] = (c >= 32 && c < 127) ? c : '?';
    }
    return s;
}

// A null image gets size 0, so every header check fails.
Iff::Iff(const uint8_t* image, size_t size) : image_(image), size_(image ? size : 0) { stack_.reserve(64); }

size_t Iff::limit() const {
    if (stack_.empty()) return size_;
    const Block& b = stack_.back();
    // The end of a block is start + 8-byte header + declared size. A FORM's size includes its
    // 4-byte type.
    return b.start + 8 + b.size;
}

uint32_t Iff::peek32(size_t at) const {
    return uint32_t(image_[at]) << 24 | uint32_t(image_[at + 1]) << 16 | uint32_t(image_[at + 2]) << 8 | image_[at + 3];
}

bool Iff::headerAt(size_t at, IffTag* tag, uint32_t* size) const {
    size_t end = limit();
    // Tests at > end before subtracting, so end - at cannot underflow. For example, with end 100
    // and at 90, a header fits and its size may be at most 2.
    if (at > end || end - at < 8) return false;
    *tag = peek32(at);
    *size = peek32(at + 4);
    return *size <= end - at - 8;
}

IffTag Iff::currentTag() const {
    size_t end = limit();
    // Gives 0 when fewer than 4 bytes remain in the current block.
    return pos_ <= end && end - pos_ >= 4 ? peek32(pos_) : 0;
}

bool Iff::isForm(IffTag tag) const {
    IffTag t;
    uint32_t size;
    // A FORM needs a size of at least 4 to hold its type tag. A tag of 0 accepts any type.
    if (!headerAt(pos_, &t, &size) || t != TAG_FORM || size < 4) return false;
    return tag == 0 || peek32(pos_ + 8) == tag;
}

bool Iff::isBlock() const {
    IffTag t;
    uint32_t size;
    return headerAt(pos_, &t, &size) && (t != TAG_FORM || size >= 4);
}

uint32_t Iff::currentSize() const {
    IffTag t;
    uint32_t size;
    return headerAt(pos_, &t, &size) ? size : 0;
}

bool Iff::isChunk(IffTag tag) const {
    IffTag t;
    uint32_t size;
    // A header tagged FORM is never taken as a chunk.
    return headerAt(pos_, &t, &size) && t != TAG_FORM && t == tag;
}

void Iff::report(const char* text, const char* function, bool warningLevel) const {
    std::string path;
    // The path lists the tags of the open blocks, outermost first.
    for (const Block& b : stack_) path += "/" + IffTagText(b.tag);
    std::string line = "File:" + fileName_ + ", Path:" + path + ": " + text + " Tag at current position = '" +
                       IffTagText(currentTag()) + "'.";
    if (warningLevel) ZNReport::warning("%s %s\n", line.c_str(), function);
    else ZNReport::error("%s %s\n", line.c_str(), function);
}

bool Iff::enterForm(IffTag tag) {
    if (!isForm(tag)) {
        std::string text = "Cannot enter FORM '" + IffTagText(tag) + "'";
        report(text.c_str(), "bool Iff::enterForm (IffTag tag)");
        return false;
    }
    // Pushes the block with the FORM's type as its tag, then moves past the header and the type
    // (12 bytes) to the first child.
    stack_.push_back({pos_, peek32(pos_ + 4), peek32(pos_ + 8)});
    pos_ += 12;
    return true;
}

bool Iff::enterChunk(IffTag tag) {
    // A tag of 0 is refused.
    if (tag == 0 || !isChunk(tag)) {
        std::string text = "Cannot enter CHUNK '" + IffTagText(tag) + "'";
        report(text.c_str(), "bool Iff::enterChunk (IffTag tag)");
        return false;
    }
    stack_.push_back({pos_, peek32(pos_ + 4), tag});
    pos_ += 8;
    return true;
}

bool Iff::exitChunk(IffTag tag, bool checkEnd) {
    // The tag argument appears only in the messages; it is not compared with the open block.
    if (stack_.empty()) {
        std::string text = tag ? "depth <= 0. Cannot exit CHUNK '" + IffTagText(tag) + "'" : "depth <= 0. Cannot exit CHUNK";
        report(text.c_str(), "bool Iff::exitChunk (IffTag tag)");
        return false;
    }
    // Extra data is reported but the chunk is still exited. The position moves to the declared
    // end, so unread bytes are skipped.
    if (checkEnd && !atEndOfBlock()) report("extra data in CHUNK", "bool Iff::exitChunk (IffTag tag)");
    Block b = stack_.back();
    stack_.pop_back();
    pos_ = b.start + 8 + b.size;
    // The pad byte after an odd-sized chunk, where the holding block has room for it.
    if ((b.size & 1) && pos_ < limit()) ++pos_;
    return true;
}

bool Iff::exitForm(IffTag tag) {
    if (stack_.empty()) {
        std::string text = tag ? "depth <= 0. Cannot exit FORM '" + IffTagText(tag) + "'" : "depth <= 0. Cannot exit FORM";
        report(text.c_str(), "bool Iff::exitForm (IffTag tag)");
        return false;
    }
    Block b = stack_.back();
    stack_.pop_back();
    // No pad byte is stepped over after a FORM, as in skipBlock.
    pos_ = b.start + 8 + b.size;
    return true;
}

bool Iff::skipBlock() {
    IffTag t;
    uint32_t size;
    // headerAt ensures that 8 + size fits inside the current block.
    if (!headerAt(pos_, &t, &size)) return false;
    pos_ += 8 + size;
    if (t != TAG_FORM && (size & 1) && pos_ < limit()) ++pos_;
    return true;
}

bool Iff::atEndOfBlock() const { return pos_ >= limit(); }

unsigned int Iff::charsLeft() {
    // Outside any block, this reports the problem and returns 0.
    if (stack_.empty()) {
        report("depth <= 0", "unsigned int Iff::charsLeft (void)");
        return 0;
    }
    size_t end = limit();
    return pos_ < end ? unsigned(end - pos_) : 0;
}

int32_t Iff::readInt32(bool bigEndian) {
    size_t end = limit();
    size_t have = pos_ < end ? std::min<size_t>(4, end - pos_) : 0;
    // Reads only as many bytes as remain, up to 4; missing bytes count as zero. For example, with
    // bytes 01 02 left, a little-endian read gives 0x0201 and advances 2.
    if (have < 4) report("At end of CHUNK. Not enough data ?", "int Iff::readInt32");
    uint8_t b[4] = {};
    for (size_t i = 0; i < have; ++i) b[i] = image_[pos_ + i];
    pos_ += have;
    uint32_t v = bigEndian ? uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]
                           : uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0];
    return int32_t(v);
}

bool Iff::readString(std::string& out, size_t maxChars) {
    out.clear();
    size_t end = limit();
    if (pos_ >= end) {
        report("At end of CHUNK. Not enough data ?", "void Iff::readString");
        return false;
    }
    // The terminator is consumed. Chars beyond maxChars are read but dropped. Without a
    // terminator, the text read so far is kept and false is returned at the block's end.
    while (pos_ < end) {
        char c = char(image_[pos_++]);
        if (c == 0) return true;
        if (out.size() < maxChars) out += c;
    }
    report("At end of CHUNK. Not enough data ?", "void Iff::readString");
    return false;
}

bool Iff::readString16(std::u16string& out, size_t maxChars) {
    out.clear();
    size_t end = limit();
    // A single odd byte left in the block is stepped over, so the position still ends at the
    // block's end.
    if (pos_ >= end || end - pos_ < 2) {
        report("At end of CHUNK. Not enough data ?", "void Iff::readString");
        if (pos_ < end) pos_ = end;
        return false;
    }
    while (end - pos_ >= 2) {
        // Each unit is two bytes, little-endian.
        char16_t c = char16_t(image_[pos_] | image_[pos_ + 1] << 8);
        pos_ += 2;
        if (c == 0) return true;
        if (out.size() < maxChars) out += c;
    }
    pos_ = end;
    report("At end of CHUNK. Not enough data ?", "void Iff::readString");
    return false;
}
