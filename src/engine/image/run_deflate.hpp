#pragma once
// A deflate compressor that matches only runs of one repeated byte (a match at distance 1) and
// codes literals and run lengths with Huffman codes made for the data, one block a call. It does
// less than a general compressor and so runs several times faster: for filtered 16-bit heightmap
// rows, whose repeats are almost all runs, it gives what zlib's run-only strategy gives.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

// Appends `data` as raw deflate (no zlib header or checksum) to `out`. With `last` the block is
// the final one of the stream; otherwise the output ends on a byte boundary after an empty stored
// block, as a sync flush leaves it, so that the blocks of another call can follow.
void deflateRuns(const std::uint8_t* data, std::size_t size, bool last,
                 std::vector<std::uint8_t>& out);

}  // namespace engine
