// Generates a reproducible test tree for the scan benchmarks: realistic fan-out, names and sizes,
// a few hard links, symbolic links, non-ASCII and non-UTF-8 names.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Builds a folder tree on disk from a seed: main turns the arguments into Options, and
// Generator::run makes the root, then one entry at a time until the wanted number exists. For each
// entry it draws a parent folder and a kind, and a make method creates it under a name from
// makeName. The methods share the lists of folders and files made so far, which later draws choose
// from, and one random engine, so adding, dropping or reordering a draw changes the rest of the
// tree.
constexpr std::array<std::string_view, 40> kWords = {
    "alpha",   "build",  "cache",    "data",   "editor",  "fonts",   "gallery", "helper", "icons",  "journal",
    "kernel",  "locale", "modules",  "notes",  "output",  "plugins", "queue",   "render", "shared", "themes",
    "utils",   "vendor", "widgets",  "xfer",   "youtube", "zone",    "Project", "Report", "Photos", "Backup",
    "archive", "lib",    "resource", "config", "test",    "docs",    "src",     "assets", "media",  "tmp"};
constexpr std::array<std::string_view, 20> kExtensions = {".c",   ".h",   ".txt",  ".png", ".json", ".py", ".so",
                                                          ".jpg", ".md",  ".html", ".css", ".js",   ".gz", ".xml",
                                                          ".mo",  ".pyc", ".svg",  ".dat", ".log",  ""};
constexpr std::array<std::string_view, 6> kForeign = {"caf\xc3\xa9",
                                                      "M\xc3\xbcnchen",
                                                      "\xe6\x97\xa5\xe6\x9c\xac",
                                                      "na\xc3\xafve",
                                                      "\xd0\xbf\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82",
                                                      "e\xcc\x81t\xc3\xa9"};

struct Options {
    std::string root;
    // The root counts too, so 1 makes an empty folder and nothing else.
    std::int64_t entries = 1'000'000;
    std::uint64_t seed = 1;
    std::int64_t maxFileSize = 4096;
};

// Reads errno for its message, so no call that could change errno belongs between the failed
// system call and this one.
[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "make_tree: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}

void usage() {
    std::fprintf(stderr, "usage: make_tree DIR [--entries N] [--seed S] [--max-file-size BYTES]\n"
                         "Creates DIR (which must not exist) holding N entries (default 1000000).\n");
    std::exit(2);
}

class Generator {
public:
    // The standard fixes the engine's numbers for a seed but not those of the distributions, so
    // another standard library can build another tree from the same seed.
    explicit Generator(const Options& o) : options(o), random(o.seed) {}

    void run() {
        if (mkdir(options.root.c_str(), 0755) != 0) fail("mkdir " + options.root);
        dirs.push_back(options.root);
        // The root counts as an entry of folder 0, itself. This keeps entryDir non-empty for the
        // first pick, where size() - 1 would otherwise wrap around.
        entryDir.push_back(0);
        content.assign(static_cast<std::size_t>(std::max<std::int64_t>(options.maxFileSize, 1)), 'x');
        for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>('a' + i % 26);

        std::int64_t created = 1;  // the root
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        while (created < options.entries) {
            std::size_t dir = pickDirectory(unit(random));
            double roll = unit(random);
            bool ok;
            // The limits add up: 9% folders, 1% hard links, 0.5% symbolic links, 89.5% files. A
            // link needs a file to point to, so while there is none a roll of 0.095 falls through
            // to makeFile.
            if (roll < 0.09)
                ok = makeDirectory(dir);
            else if (roll < 0.10 && !files.empty())
                ok = makeHardLink(dir);
            else if (roll < 0.105 && !files.empty())
                ok = makeSymlink(dir);
            else
                ok = makeFile(dir);
            // A taken name gives false: nothing is counted and the loop draws again. entryDir
            // grows in step with created, one item per entry.
            if (ok) {
                ++created;
                entryDir.push_back(dir);
                if (created % 100000 == 0) std::fprintf(stderr, "make_tree: %lld entries\n", (long long)created);
            }
        }
        std::printf("entries %lld\ndirectories %zu\nhard links %lld\nsymlinks %lld\n", (long long)created, dirs.size(),
                    (long long)hardLinks, (long long)symlinks);
    }

private:
    // Mostly preferential attachment (a random entry's folder), so fan-out is heavy-tailed like real trees;
    // sometimes a uniformly chosen folder, so new folders keep getting filled.
    std::size_t pickDirectory(double roll) {
        // Below 0.3 a random entry's folder is taken, so one holding 50 of 100 entries is picked
        // half the time here. Other rolls choose evenly among the folders. Only that way can a new
        // folder get its first entry, since entryDir records it under its parent.
        if (roll < 0.3) {
            std::uniform_int_distribution<std::size_t> any(0, entryDir.size() - 1);
            return entryDir[any(random)];
        }
        std::uniform_int_distribution<std::size_t> anyDir(0, dirs.size() - 1);
        return anyDir(random);
    }

    // Joins a word, an optional number, an optional second word, an extension unless it names a
    // folder, and a last number. With counter at 12 a file can become cache_12.png.13, leaving
    // counter at 14. Only the middle number wraps at 10000, so the last one doesn't repeat.
    std::string makeName(bool directory) {
        std::uniform_int_distribution<std::size_t> word(0, kWords.size() - 1);
        std::uniform_int_distribution<int> percent(0, 999);
        std::string name;
        int p = percent(random);
        if (p < 15)
            name = kForeign[static_cast<std::size_t>(p) % kForeign.size()];
        else if (p == 15)
            name = "bad\xff\xfe";  // not UTF-8
        else
            name = kWords[word(random)];
        if (percent(random) < 600) {
            name += percent(random) < 500 ? "_" : "-";
            name += std::to_string(counter++ % 10000);
        }
        if (percent(random) < 300) {
            name += "_";
            name += kWords[word(random)];
        }
        if (!directory) {
            std::uniform_int_distribution<std::size_t> ext(0, kExtensions.size() - 1);
            name += kExtensions[ext(random)];
        }
        name += "." + std::to_string(counter++);  // unique within the tree
        return name;
    }

    bool makeDirectory(std::size_t parent) {
        std::string path = dirs[parent] + "/" + makeName(true);
        if (mkdir(path.c_str(), 0755) != 0) {
            // Only a taken name is worth another try. An error such as a full disk could come back
            // on each turn of run's loop, so it ends the program.
            if (errno == EEXIST) return false;
            fail("mkdir " + path);
        }
        dirs.push_back(std::move(path));
        return true;
    }

    bool makeFile(std::size_t parent) {
        std::string path = dirs[parent] + "/" + makeName(false);
        // O_EXCL makes an existing name fail with EEXIST instead of opening that file for writing.
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST) return false;
            fail("create " + path);
        }
        // Log-uniform sizes from 0 to the maximum: many small files, a few large ones.
        std::uniform_real_distribution<double> exponent(0.0, std::log2(static_cast<double>(content.size()) + 1.0));
        // With the default maximum of 4096 the exponent goes up to just over 12. A draw of 6 gives
        // 63 bytes, so about half the files are no larger than that. For a maximum of 0 the buffer
        // still has one byte, the exponent stays below 1 and the size comes out as 0.
        auto size = static_cast<std::size_t>(std::exp2(exponent(random)) - 1.0);
        size = std::min(size, content.size());
        if (size > 0 && write(fd, content.data(), size) != static_cast<ssize_t>(size)) fail("write " + path);
        close(fd);
        files.push_back(std::move(path));
        return true;
    }

    // Needs at least one file, which run checks first, as size() - 1 would wrap around on an empty
    // list. The new path isn't added to files, so targets are always paths that makeFile created.
    bool makeHardLink(std::size_t parent) {
        std::uniform_int_distribution<std::size_t> any(0, files.size() - 1);
        const std::string& target = files[any(random)];
        std::string path = dirs[parent] + "/" + makeName(false);
        if (link(target.c_str(), path.c_str()) != 0) {
            if (errno == EEXIST) return false;
            fail("link " + path);
        }
        ++hardLinks;
        return true;
    }

    bool makeSymlink(std::size_t parent) {
        std::uniform_int_distribution<std::size_t> any(0, files.size() - 1);
        const std::string& target = files[any(random)];
        std::string path = dirs[parent] + "/" + makeName(false);
        if (symlink(target.c_str(), path.c_str()) != 0) {
            if (errno == EEXIST) return false;
            fail("symlink " + path);
        }
        ++symlinks;
        return true;
    }

    Options options;
    std::mt19937_64 random;
    // Index 0 is the root. entryDir holds indexes into this list, so folders are only ever
    // appended.
    std::vector<std::string> dirs;
    std::vector<std::size_t> entryDir;  // the folder of every entry made, for preferential attachment
    std::vector<std::string> files;
    std::string content;
    std::uint64_t counter = 0;
    std::int64_t hardLinks = 0;
    std::int64_t symlinks = 0;
};

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // Takes the next argument and moves i past it, so the loop doesn't read it as an option.
        // Text that isn't a number gives 0, which for the entry count ends in usage() below.
        auto value = [&]() -> std::int64_t {
            if (i + 1 >= argc) usage();
            return std::strtoll(argv[++i], nullptr, 10);
        };
        if (arg == "--entries")
            options.entries = value();
        else if (arg == "--seed")
            options.seed = static_cast<std::uint64_t>(value());
        else if (arg == "--max-file-size")
            options.maxFileSize = value();
        else if (!arg.empty() && arg[0] == '-')
            usage();
        else if (options.root.empty())
            options.root = std::string(arg);
        else
            usage();
    }
    if (options.root.empty() || options.entries < 1) usage();
    while (options.root.size() > 1 && options.root.back() == '/') options.root.pop_back();
    Generator(options).run();
    return 0;
}
