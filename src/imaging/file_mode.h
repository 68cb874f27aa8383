#pragma once
// How a writer opens its file; shared by the JPEG and PNG writers and the file layer under both.

namespace tarnwick {

enum class FileMode {
    // Never replaces anything: an existing entry of that name gives NameTaken and no message.
    CreateNew,
    // Replaces (truncates) an existing file.
    Replace,
};

} // namespace tarnwick
