#pragma once
// SipHash with one compression round per block and three finalisation rounds
// (SipHash-1-3), 64-bit output.

#include <cstdint>
#include <span>

namespace mf {

std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, std::span<const std::uint8_t> message);

}  // namespace mf
