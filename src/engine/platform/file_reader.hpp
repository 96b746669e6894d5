#pragma once
// Reads a whole file with a size limit, so that a device, a directory or a huge file given where
// a small text is expected fails quickly with a one-line reason instead of hanging or exhausting
// memory.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace engine {

// The file's bytes, or nullopt with `problem` set ("is a directory", "is larger than 1048576
// bytes", "cannot be read: No such file or directory"). A pipe without a writer reads as empty;
// character devices are refused.
std::optional<std::string> readFileLimited(const std::filesystem::path& file, std::size_t maxBytes,
                                           std::string& problem);

}  // namespace engine
