/*
 * Checks the notice that tells the user where a capture went. It is built from the parts that were
 * delivered and not from the mode, so a save or a print that failed simply leaves its sentence
 * out. Where a file and a copy both arrived, the file's sentence comes first and a space joins the
 * two. Taking a file's name from its path is checked separately.
 */
#include "core/delivery_notice.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick {
namespace {

TEST(DeliveryNotice, OneSentencePerPartThatWasDelivered) {
    struct Case {
        const char* what;
        // The rows fill this by position: the saved file's path, the copied width and height, the
        // printer, the chosen folder and the colour. An empty text or a size of 0 means that the
        // part was not delivered; an empty folder beside a saved file means the Desktop.
        DeliveredParts parts;
        const wchar_t* notice;
    };
    // A printer's name silences the size: 320 by 240 with a printer gives the printer's sentence
    // alone. A folder counts only beside a saved file. Its closing separator is dropped before the
    // last name is taken, and a drive's root, which has no such name, is shown as E: instead.
    const Case cases[] = {
        {"saved",
         {L"C:\\Users\\ann\\Desktop\\Tarnwick3.jpg", 0, 0, L"", L"", L""},
         L"Saved Tarnwick3.jpg on the Desktop."},
        {"saved as PNG",
         {L"C:\\Users\\ann\\Desktop\\Tarnwick.png", 0, 0, L"", L"", L""},
         L"Saved Tarnwick.png on the Desktop."},
        {"copied", {L"", 320, 240, L"", L"", L""}, L"Copied 320 \u00D7 240 pixels to the clipboard."},
        {"saved and copied",
         {L"D:\\Desk\\Tarnwick12.jpg", 2, 3, L"", L"", L""},
         L"Saved Tarnwick12.jpg on the Desktop. Copied 2 \u00D7 3 pixels to the clipboard."},
        // The print mode fills the clipboard too; a printed page is its own word.
        {"printed", {L"", 320, 240, L"HP LaserJet 4", L"", L""}, L"Sent to the printer HP LaserJet 4."},
        {"printed without the clipboard", {L"", 0, 0, L"PDF", L"", L""}, L"Sent to the printer PDF."},
        // A page that failed leaves the clipboard's sentence to say where the picture went.
        {"print failed, clipboard held",
         {L"", 640, 480, L"", L"", L""},
         L"Copied 640 \u00D7 480 pixels to the clipboard."},
        {"save failed, clipboard held",
         {L"", 50, 60, L"", L"", L""},
         L"Copied 50 \u00D7 60 pixels to the clipboard."},
        {"copy failed, file saved",
         {L"C:\\D\\Tarnwick2.jpg", 0, 0, L"", L"", L""},
         L"Saved Tarnwick2.jpg on the Desktop."},
        {"nothing", {L"", 0, 0, L"", L"", L""}, L""},
        // A folder of the user's is named by its own name, never its whole path.
        {"saved in a chosen folder",
         {L"D:\\Shots\\Screenshots\\Tarnwick3.png", 0, 0, L"", L"D:\\Shots\\Screenshots", L""},
         L"Saved Tarnwick3.png in Screenshots."},
        {"chosen folder given with its separator",
         {L"D:\\Screenshots\\Tarnwick 2026-12-19 08.30.12 (2).png", 4, 5, L"", L"D:\\Screenshots\\", L""},
         L"Saved Tarnwick 2026-12-19 08.30.12 (2).png in Screenshots. Copied 4 \u00D7 5 pixels to the "
         L"clipboard."},
        {"a drive's root", {L"E:\\Tarnwick.jpg", 0, 0, L"", L"E:\\", L""}, L"Saved Tarnwick.jpg in E:."},
        {"a network share",
         {L"\\\\nas\\shots\\Tarnwick.jpg", 0, 0, L"", L"\\\\nas\\shots", L""},
         L"Saved Tarnwick.jpg in shots."},
        {"a colour", {L"", 0, 0, L"", L"", L"#1E90FF"}, L"Copied the colour #1E90FF."},
        {"a folder but no file saved",
         {L"", 7, 8, L"", L"D:\\Shots", L""},
         L"Copied 7 \u00D7 8 pixels to the clipboard."},
        {"a size of no pixels is no copy", {L"", 320, 0, L"", L"", L""}, L""},
        {"nor a negative one", {L"", -5, 7, L"", L"", L""}, L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeliveryNotice(c.parts), c.notice) << c.what;
}

TEST(DeliveryNotice, TheFileIsNamedWithoutItsFolder) {
    struct Case {
        const wchar_t* path;
        const wchar_t* name;
    };
    // Both kinds of slash end a folder, and the last one counts whichever kind it is, as in the
    // row that mixes them. A path without a slash is returned whole, and one that ends in a slash
    // gives an empty name.
    const Case cases[] = {
        {L"C:\\Users\\ann\\Desktop\\Tarnwick3.jpg", L"Tarnwick3.jpg"},
        {L"\\\\server\\share\\Desk\\Tarnwick.jpg", L"Tarnwick.jpg"},
        {L"C:/Users/ann/Desktop/Tarnwick4.png", L"Tarnwick4.png"},
        {L"C:\\Desk top\\my shots/Tarnwick5.jpg", L"Tarnwick5.jpg"},
        {L"Tarnwick.jpg", L"Tarnwick.jpg"},
        {L"C:\\", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileNameOf(c.path), c.name) << c.path;
}

} // namespace
} // namespace tarnwick
