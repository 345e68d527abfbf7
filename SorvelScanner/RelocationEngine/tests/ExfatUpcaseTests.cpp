#include "LoopDrive.h"
#include "SorvelScanner/RelocationEngine/ExfatUpcase.h"
#include "platform/UnicodeText.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace sorvel {
namespace {

using testing::LoopDrive;

// Creates `name` in `folder` only when the drive has no entry it takes for the same name.
bool createdAlone(const std::string& folder, std::u32string_view name) {
    const int fd = ::open((folder + "/" + UnicodeText::utf8(name)).c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644);
    if (fd < 0 && errno != EEXIST) ADD_FAILURE() << "create failed: " << errno;
    if (fd >= 0) ::close(fd);
    return fd >= 0;
}

// The drive itself is the judge: every unit the table up-cases is one name with its up-cased form on a freshly
// formatted exFAT drive, and pairs that other case rules merge stay two names there.
TEST(ExfatUpcaseTest, TheDriveTellsNamesApartExactlyAsTheTableDoes) {
    LoopDrive drive(LoopDrive::Format::exfat, "Stick");
    if (drive.empty()) GTEST_SKIP() << "needs root, loop devices and mkfs.exfat to mount a test drive";

    const std::string merged = drive.path() + "/merged";
    ASSERT_EQ(::mkdir(merged.c_str(), 0755), 0);
    int upcasedUnits = 0;
    for (char32_t unit = 0; unit <= 0xFFFF; ++unit) {
        if (unit >= 0xD800 && unit <= 0xDFFF) continue;
        const char32_t upper = ExfatUpcase::upcased(unit);
        if (upper == unit) continue;
        ++upcasedUnits;
        // Several units share an up-cased form (σ and ς both become Σ): the first of them may have made it.
        createdAlone(merged, std::u32string(1, upper));
        EXPECT_FALSE(createdAlone(merged, std::u32string(1, unit))) << std::hex << unsigned(unit);
    }
    EXPECT_GT(upcasedUnits, 800);

    struct Pair {
        const char* what;
        std::u32string a, b;
    };
    const Pair apart[] = {
        {"sharp s and capital sharp s", U"\u00DF", U"\u1E9E"},
        {"sharp s and SS", U"stra\u00DFe", U"STRASSE"},
        {"dotless i and I", U"\u0131", U"I"},
        {"dotted capital I and i", U"\u0130", U"i"},
        {"long s and s", U"\u017F", U"s"},
        {"micro sign and mu", U"\u00B5", U"\u03BC"},
        {"Kelvin sign and k", U"\u212A", U"k"},
        {"title-case and capital digraph", U"\u01C5", U"\u01C4"},
        {"Greek beta symbol and beta", U"\u03D0", U"\u03B2"},
        {"Cherokee small and capital", U"\uAB70", U"\u13A0"},
        {"Georgian letter and its capital", U"\u10D0", U"\u1C90"},
        {"Deseret beyond U+FFFF", U"\U00010428", U"\U00010400"},
        {"composed and decomposed", U"\u00C9", U"E\u0301"},
    };
    for (const Pair& pair : apart) {
        SCOPED_TRACE(pair.what);
        EXPECT_NE(ExfatUpcase::upcased(UnicodeText::utf8(pair.a)), ExfatUpcase::upcased(UnicodeText::utf8(pair.b)));
        const std::string folder = drive.path() + "/" + UnicodeText::utf8(pair.a);
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        EXPECT_TRUE(createdAlone(folder, pair.a));
        EXPECT_TRUE(createdAlone(folder, pair.b));
    }
    EXPECT_EQ(ExfatUpcase::upcased("\u03C3\u03C2.txt"), ExfatUpcase::upcased("\u03A3\u03A3.TXT"));
}

}  // namespace
}  // namespace sorvel
