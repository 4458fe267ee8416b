// Builds one server packet: id, optional length word, big-endian fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace shard {

using Bytes = std::vector<uint8_t>;

class PacketWriter {
public:
    // A variable id gets a length word at bytes 1-2, filled in by Finish.
    explicit PacketWriter(uint8_t id);

    PacketWriter& Put8(uint8_t v);
    PacketWriter& Put16(uint16_t v);
    PacketWriter& Put32(uint32_t v);
    // Text in a zero-padded field of width bytes (cut to width - 1 so a zero remains).
    PacketWriter& PutText(std::string_view text, size_t width);
    // Text followed by one zero byte.
    PacketWriter& PutTerminated(std::string_view text);
    PacketWriter& PutZeros(size_t n);

    // The finished packet. A fixed id is padded or checked against the table length.
    Bytes Finish();

private:
    Bytes bytes_;
    bool variable_;
};

}  // namespace shard
