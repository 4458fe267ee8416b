// MD5 message digest (RFC 1321), for the map-block check table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace datagen {

std::array<uint8_t, 16> Md5(const uint8_t* data, size_t length);
std::string Md5Hex(const uint8_t* data, size_t length);

}  // namespace datagen
