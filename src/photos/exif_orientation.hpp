#pragma once
// The EXIF orientation of a JPEG file: one read of its first 128 KiB, a walk
// over the marker segments to the first EXIF block, and the Orientation tag of
// IFD0. Every failure or absence answers 1 (upright).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace mf {

enum class ByteOrder { Little, Big };

inline constexpr std::size_t kExifReadWindow = 131072;

// Offset of IFD0 inside a TIFF block, or nothing when the block is under 8 bytes.
std::optional<std::uint32_t> read_ifd0_offset(std::span<const std::uint8_t> tiff, ByteOrder order);

// The orientation found in the first bytes of a file (at most the read window).
std::uint16_t exif_orientation_in(std::span<const std::uint8_t> head);

// Opens the file, reads once up to 128 KiB, closes it; 1 on any failure.
std::uint16_t read_exif_orientation(const std::string& path);

}  // namespace mf
