#pragma once
// Row filtering for the PNG writer. Each row is filtered with each of the five PNG filters and
// keeps the one whose bytes, read as signed, sum smallest in magnitude (the usual choice, as
// libpng makes it; ties go to the lower filter number).
#include <cstddef>
#include <cstdint>

namespace engine {

// Writes the filter byte and the filtered row (rowBytes + 1 bytes in all) to `out`. `row` and
// `above` hold rowBytes bytes each, `above` all zeros for the first row of an image; pixelBytes is
// the distance to a byte's left neighbour (2 for 16-bit grey, 3 for 8-bit RGB). None of the three
// buffers may overlap.
void filterPngRow(const std::uint8_t* row, const std::uint8_t* above, std::size_t rowBytes,
                  std::size_t pixelBytes, std::uint8_t* out);

}  // namespace engine
