/*
 * Builds the balloon's text by appending one sentence for each delivered part, in a fixed order,
 * so an empty result means that nothing was delivered.
 */
#include "core/delivery_notice.h"

#include "core/file_naming.h"
#include "core/user_texts.h"

namespace tarnwick {

std::wstring_view FileNameOf(std::wstring_view path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    // A path that ends in a separator gives an empty name.
    return slash == std::wstring_view::npos ? path : path.substr(slash + 1);
}

std::wstring DeliveryNotice(const DeliveredParts& parts) {
    std::wstring text;
    const auto sentence = [&text](std::wstring_view before, std::wstring_view middle,
                                  std::wstring_view after) {
        // The blank goes in before every sentence but the first, so skipped parts leave no stray
        // spaces.
        if (!text.empty())
            text += L' ';
        text.append(before).append(middle).append(after);
    };
    if (!parts.savedFile.empty()) {
        if (parts.savedFolder.empty()) {
            sentence(kNoticeSavedBefore, FileNameOf(parts.savedFile), kNoticeSavedAfter);
        } else {
            // FolderNameOf drops trailing separators first, so "D:\Shots\" still reads as "Shots".
            std::wstring where(FileNameOf(parts.savedFile));
            where += kNoticeSavedInFolder;
            where += FolderNameOf(parts.savedFolder);
            sentence(kNoticeSavedBefore, where, kNoticeSavedInFolderAfter);
        }
    }
    if (!parts.copiedColour.empty())
        sentence(kNoticeColourBefore, parts.copiedColour, kNoticeColourAfter);
    const bool printed = !parts.printerName.empty();
    if (printed)
        sentence(kNoticePrintedBefore, parts.printerName, kNoticePrintedAfter);
    // A named printer silences this sentence but not the colour's; both sizes must be positive, so
    // 320 by 0 says nothing.
    if (!printed && parts.copiedWidth > 0 && parts.copiedHeight > 0) {
        const std::wstring size = std::to_wstring(parts.copiedWidth) + std::wstring(kNoticeCopiedTimes) +
                                  std::to_wstring(parts.copiedHeight);
        sentence(kNoticeCopiedBefore, size, kNoticeCopiedAfter);
    }
    return text;
}

} // namespace tarnwick
