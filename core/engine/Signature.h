// Signatures of element sequences: the element-text hash of at most the first 201 elements, held
// as the signed 32-bit value that the patterns file stores, so that a pattern read back from a file
// and the same sequence computed anew meet under one key.
#pragma once

#include "util/ElementHash.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessel {

// Elements taken into a signature, a segment key or a path hash.
inline constexpr std::size_t kSignatureElements = 201;

inline long signatureOf(const std::vector<long>& sequence) {
    ElementHash h;
    const std::size_t n = std::min(sequence.size(), kSignatureElements);
    for (std::size_t i = 0; i < n; ++i) h.append(sequence[i]);
    return static_cast<long>(static_cast<std::int32_t>(h.value()));
}

}  // namespace tessel
