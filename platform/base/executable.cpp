/*
 * Resolves the /proc/self/exe link without throwing, then drops the file name from its target.
 */
#include "platform/base/executable.h"

#include <filesystem>
#include <system_error>

std::string ExecutableFolder() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.parent_path().string();
}
