// The settings store in the registry: what it writes, and how it reads values it did not write.
#include <string>

#include "services/settings_store.h"
#include "win/support/scratch_key.h"

namespace tarnwick::tray_test {
namespace {

// Checks the registry store from both sides: one test saves through the store and looks at what
// landed in the key, the other plants raw values and reads them through the store. scratch reaches
// the same key without going through the store, so Save and Read are not only checked against each
// other. GoogleTest builds a new fixture for each test, and scratch comes first because the store
// is constructed from its path.
class SettingsStoreTest : public ::testing::Test {
  protected:
    ScratchKey scratch;
    RegistrySettingsStore store{scratch.path()};
};

TEST_F(SettingsStoreTest, SaveCreatesAndReplacesAndReadGivesItBack) {
    EXPECT_EQ(store.Read(L"tarnwick", L"Startup", L"function", L"jpg"), L"jpg")
        << "nothing stored: the default";
    store.Save(L"tarnwick", L"Startup", L"function", L"print");
    EXPECT_EQ(scratch.GetText(L"tarnwick\\Startup", L"function"), L"print");
    EXPECT_EQ(store.Read(L"tarnwick", L"Startup", L"function", L"jpg"), L"print");
    store.Save(L"tarnwick", L"Startup", L"function", L"copy");
    EXPECT_EQ(store.Read(L"tarnwick", L"Startup", L"function", L"jpg"), L"copy");
    store.Save(L"tarnwick", L"Startup", L"function", L"");
    EXPECT_EQ(store.Read(L"tarnwick", L"Startup", L"function", L"jpg"), L"")
        << "a stored empty text is a text";
    // Saving an empty text must leave a value behind, still of type REG_SZ, and not delete it.
    std::optional<ScratchKey::Raw> raw = scratch.GetRaw(L"tarnwick\\Startup", L"function");
    ASSERT_TRUE(raw.has_value());
    EXPECT_EQ(raw->type, static_cast<DWORD>(REG_SZ));
}

TEST_F(SettingsStoreTest, ValuesItDidNotWriteReadAsUnrecognisedNotAsTheDefault) {
    const DWORD number = 7;
    const BYTE binary[] = {'j', 0, 'p', 0, 'g', 0};
    const wchar_t expand[] = L"jpg";
    const wchar_t noZero[] = {L'j', L'p', L'g'};
    // sizeof counts all nine characters, 18 bytes, so the tail after the inner zero really is
    // stored.
    const wchar_t zeroInside[] = L"jpg\0tail";
    // Seven bytes make three whole characters and half of a fourth, and the half must be dropped.
    const BYTE oddLength[] = {'j', 0, 'p', 0, 'g', 0, 'x'};
    const std::wstring huge(RegistrySettingsStore::kMaxTextLength + 1, L'x');
    struct Case {
        const char* name;
        DWORD type;
        const void* data;
        DWORD bytes;
        std::wstring read;
    };
    const Case cases[] = {
        {"REG_DWORD", REG_DWORD, &number, sizeof(number), L""},
        {"REG_BINARY of a text", REG_BINARY, binary, sizeof(binary), L""},
        {"REG_EXPAND_SZ", REG_EXPAND_SZ, expand, sizeof(expand), L""},
        {"too long", REG_SZ, huge.c_str(), static_cast<DWORD>((huge.size() + 1) * sizeof(wchar_t)), L""},
        // REG_SZ data as other programs write it: the text is what a string call of Windows sees.
        {"no zero at the end", REG_SZ, noZero, sizeof(noZero), L"jpg"},
        {"a zero inside", REG_SZ, zeroInside, sizeof(zeroInside), L"jpg"},
        {"odd length", REG_SZ, oddLength, sizeof(oddLength), L"jpg"},
        {"no data at all", REG_SZ, nullptr, 0, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scratch.SetRaw(L"tarnwick\\Startup", L"function", c.type, c.data, c.bytes);
        // The default passed is jpg, so an empty result proves the value was found and refused,
        // not taken as missing.
        EXPECT_EQ(store.Read(L"tarnwick", L"Startup", L"function", L"jpg"), c.read);
    }
}

} // namespace
} // namespace tarnwick::tray_test
