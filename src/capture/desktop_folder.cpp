#include "capture/desktop_folder.h"

#include "core/file_naming.h"

namespace tarnwick {
namespace {

std::wstring TrimBlanks(std::wstring_view text) {
    const size_t first = text.find_first_not_of(L' ');
    if (first == std::wstring_view::npos)
        return {};
    const size_t last = text.find_last_not_of(L' ');
    return std::wstring(text.substr(first, last - first + 1));
}

} // namespace

void KnownDesktopFolder::ReadFromShell(IShellFolders& shell, IMessageBox& messages) {
    if (std::optional<std::wstring> folder = shell.DesktopFolder()) {
        // The shell's text as a fixed buffer would hold it: the path ended by its zero. The zero is
        // no blank, so trimming never eats into the end of the path.
        std::wstring text = std::move(*folder);
        text.push_back(L'\0');
        trimmedPathText_ = TrimBlanks(text);
    } else {
        messages.Show(kMsgDesktopNotFound, MessageIcon::None, kTitleDesktopNotFound);
    }
    // On failure this cuts the last good answer again, which gives the folder it gave then.
    path_ = CutDesktopPath(trimmedPathText_, path_);
}

} // namespace tarnwick
