// Iff: a reader of the IFF container format (nested FORMs and CHUNKs with four-character
// tags and big-endian sizes) over a memory image. Every block's size is checked against the
// block that holds it, and no read goes past the image: a read that runs out of data is
// reported and yields what is there.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using IffTag = uint32_t;

constexpr IffTag IffMakeTag(char a, char b, char c, char d) {
    return IffTag(uint8_t(a)) << 24 | IffTag(uint8_t(b)) << 16 | IffTag(uint8_t(c)) << 8 | IffTag(uint8_t(d));
}
constexpr IffTag TAG_FORM = IffMakeTag('F', 'O', 'R', 'M');

class Iff {
public:
    Iff(const uint8_t* image, size_t size);
    void setFileName(const std::string& name) { fileName_ = name; }

    // The current position holds a whole FORM (of that type unless tag is 0) or CHUNK.
    bool isForm(IffTag tag = 0) const;
    bool isChunk(IffTag tag) const;
    IffTag currentTag() const;
    // A whole block (FORM or CHUNK) starts at the current position.
    bool isBlock() const;
    // The declared size of the block at the current position (0 when none fits).
    uint32_t currentSize() const;

    bool enterForm(IffTag tag = 0);
    bool enterChunk(IffTag tag);
    bool exitChunk(IffTag tag = 0, bool checkEnd = false);
    bool exitForm(IffTag tag = 0);
    // Steps over the block at the current position; false when none fits.
    bool skipBlock();

    bool atEndOfBlock() const;
    unsigned int charsLeft();
    int depth() const { return int(stack_.size()); }

    // Zero-terminated 8-bit text; at most maxChars are kept (the rest is read and dropped).
    bool readString(std::string& out, size_t maxChars = SIZE_MAX);
    // Zero-terminated 16-bit little-endian text.
    bool readString16(std::u16string& out, size_t maxChars = SIZE_MAX);
    int32_t readInt32(bool bigEndian = false);
    const uint8_t* currentData() const { return image_ + pos_; }

    // The error formatter: "File:<name>, Path:/TAG...: <text> Tag at current position =
    // 'TAG'. <function>", at error level (warning level when asked).
    void report(const char* text, const char* function, bool warningLevel = false) const;

private:
    struct Block {
        size_t start;
        uint32_t size;
        IffTag tag;
    };
    size_t limit() const;  // end of the innermost block, or of the image
    bool headerAt(size_t at, IffTag* tag, uint32_t* size) const;
    uint32_t peek32(size_t at) const;

    const uint8_t* image_;
    size_t size_;
    size_t pos_ = 0;
    std::string fileName_;
    std::vector<Block> stack_;
};

std::string IffTagText(IffTag tag);
