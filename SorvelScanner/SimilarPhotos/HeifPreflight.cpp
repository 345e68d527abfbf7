#include "SorvelScanner/SimilarPhotos/HeifPreflight.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

namespace sorvel::HeifPreflight {

namespace {

using Bytes = std::span<const std::uint8_t>;

// Big-endian fields read with bounds checks; a read past the end marks the reader failed.
class Reader {
public:
    explicit Reader(Bytes bytes) : bytes_(bytes) {}
    bool ok() const { return ok_; }
    std::size_t position() const { return at_; }
    uint64_t uint(std::size_t width) {
        if (width > 8 || width > bytes_.size() - std::min(at_, bytes_.size())) {
            ok_ = false;
            at_ = bytes_.size();
            return 0;
        }
        uint64_t value = 0;
        for (std::size_t i = 0; i < width; ++i) value = value << 8 | bytes_[at_ + i];
        at_ += width;
        return value;
    }
    void skip(std::size_t count) {
        if (count > bytes_.size() - std::min(at_, bytes_.size())) {
            ok_ = false;
            at_ = bytes_.size();
            return;
        }
        at_ += count;
    }
    std::string fourcc() {
        const uint64_t v = uint(4);
        return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    }

private:
    Bytes bytes_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

class BitReader {
public:
    explicit BitReader(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    bool ok() const { return ok_; }
    uint32_t bits(int count) {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            if (position_ >= bytes_.size() * 8) {
                ok_ = false;
                return 0;
            }
            value = value << 1 | ((bytes_[position_ / 8] >> (7 - position_ % 8)) & 1);
            ++position_;
        }
        return value;
    }
    void skip(std::size_t count) {
        position_ += count;
        if (position_ > bytes_.size() * 8) ok_ = false;
    }
    // Exp-Golomb code, unsigned.
    uint64_t ue() {
        int zeros = 0;
        while (ok_ && bits(1) == 0) {
            if (++zeros > 31) {
                ok_ = false;
                return 0;
            }
        }
        return (uint64_t(1) << zeros) - 1 + bits(zeros);
    }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t position_ = 0;
    bool ok_ = true;
};

// Width and height of one SPS NAL unit (header included).
std::optional<Size> spsSize(Bytes nal) {
    if (nal.size() < 3) return std::nullopt;
    std::vector<std::uint8_t> payload;  // without the emulation-prevention bytes
    payload.reserve(nal.size());
    int zeros = 0;
    for (std::size_t i = 2; i < nal.size(); ++i) {
        if (zeros >= 2 && nal[i] == 3) {
            zeros = 0;
            continue;
        }
        zeros = nal[i] == 0 ? zeros + 1 : 0;
        payload.push_back(nal[i]);
    }
    BitReader r(std::move(payload));
    r.skip(4);  // sps_video_parameter_set_id
    const uint32_t maxSubLayersMinus1 = r.bits(3);
    r.skip(1);  // temporal id nesting
    r.skip(96);  // general profile, tier and level
    bool profilePresent[8] = {};
    bool levelPresent[8] = {};
    for (uint32_t i = 0; i < maxSubLayersMinus1; ++i) {
        profilePresent[i] = r.bits(1);
        levelPresent[i] = r.bits(1);
    }
    if (maxSubLayersMinus1 > 0) r.skip(2 * (8 - maxSubLayersMinus1));
    for (uint32_t i = 0; i < maxSubLayersMinus1; ++i) {
        if (profilePresent[i]) r.skip(88);
        if (levelPresent[i]) r.skip(8);
    }
    r.ue();  // sps_seq_parameter_set_id
    if (r.ue() == 3) r.skip(1);  // chroma_format_idc 4:4:4 carries separate_colour_plane_flag
    const uint64_t width = r.ue();
    const uint64_t height = r.ue();
    if (!r.ok()) return std::nullopt;
    return Size{int64_t(width), int64_t(height)};
}

struct Extent {
    uint64_t offset;
    uint64_t length;
};

struct Location {
    int constructionMethod = 0;  // 0: file offsets, 1: offsets into 'idat'
    uint64_t baseOffset = 0;
    std::vector<Extent> extents;
};

struct Scan {
    explicit Scan(std::size_t fileSize) : budget(fileSize) {}

    // Boxes, items and extents read so far may not outnumber the file's bytes: fields can be declared zero
    // bytes wide, and a box the decoder never reads can declare millions of them.
    bool spend() {
        if (work >= budget) malformed = true;
        ++work;
        return !malformed;
    }

    Facts facts;
    std::size_t budget;
    std::size_t work = 0;
    bool malformed = false;
    bool foundHevc = false;
    std::optional<uint32_t> primary;
    std::map<uint32_t, std::string> itemTypes;
    std::map<uint32_t, Location> locations;
    Bytes idat;
};

void hvcC(Bytes record, Scan& scan) {
    Reader r(record);
    r.skip(22);
    const uint64_t arrays = r.uint(1);
    for (uint64_t a = 0; a < arrays && r.ok(); ++a) {
        const int nalType = int(r.uint(1) & 0x3F);
        const uint64_t count = r.uint(2);
        for (uint64_t n = 0; n < count && r.ok(); ++n) {
            const std::size_t length = std::size_t(r.uint(2));
            const std::size_t start = r.position();
            if (!r.ok() || length > record.size() - start) {
                scan.malformed = true;
                return;
            }
            if (nalType == 33) {
                const auto size = spsSize(record.subspan(start, length));
                if (!size) {
                    scan.malformed = true;
                    return;
                }
                scan.facts.codedSizes.push_back(*size);
            }
            r.skip(length);
        }
    }
    if (!r.ok()) scan.malformed = true;
    scan.foundHevc = true;
}

void pitm(Bytes box, Scan& scan) {
    Reader r(box);
    const uint64_t version = r.uint(1);
    r.uint(3);
    scan.primary = uint32_t(r.uint(version == 0 ? 2 : 4));
    if (!r.ok()) scan.malformed = true;
}

void infe(Bytes box, Scan& scan) {
    Reader r(box);
    const uint64_t version = r.uint(1);
    r.uint(3);
    if (version < 2) return;  // old entries carry no item type
    const uint32_t id = uint32_t(r.uint(version == 2 ? 2 : 4));
    r.uint(2);  // protection index
    const std::string type = r.fourcc();
    if (!r.ok()) {
        scan.malformed = true;
        return;
    }
    scan.itemTypes[id] = type;
}

void iloc(Bytes box, Scan& scan) {
    Reader r(box);
    const uint64_t version = r.uint(1);
    r.uint(3);
    const uint64_t sizes = r.uint(2);
    const std::size_t offsetSize = std::size_t(sizes >> 12 & 0xF);
    const std::size_t lengthSize = std::size_t(sizes >> 8 & 0xF);
    const std::size_t baseOffsetSize = std::size_t(sizes >> 4 & 0xF);
    const std::size_t indexSize = version == 1 || version == 2 ? std::size_t(sizes & 0xF) : 0;
    const uint64_t count = r.uint(version < 2 ? 2 : 4);
    for (uint64_t i = 0; i < count && r.ok() && scan.spend(); ++i) {
        const uint32_t id = uint32_t(r.uint(version < 2 ? 2 : 4));
        Location location;
        if (version == 1 || version == 2) location.constructionMethod = int(r.uint(2) & 0xF);
        r.uint(2);  // data reference index
        location.baseOffset = r.uint(baseOffsetSize);
        const uint64_t extents = r.uint(2);
        for (uint64_t e = 0; e < extents && r.ok() && scan.spend(); ++e) {
            r.uint(indexSize);
            const uint64_t offset = r.uint(offsetSize);
            const uint64_t length = r.uint(lengthSize);
            location.extents.push_back(Extent{offset, length});
        }
        scan.locations[id] = std::move(location);
    }
    if (!r.ok()) scan.malformed = true;
}

void boxes(Bytes data, Scan& scan, int depth);

void box(const char* type, Bytes payload, Scan& scan, int depth) {
    const auto is = [type](const char* name) { return std::memcmp(type, name, 4) == 0; };
    if (is("meta")) {
        if (payload.size() < 4) {
            scan.malformed = true;
            return;
        }
        boxes(payload.subspan(4), scan, depth + 1);  // a full box: version and flags first
    } else if (is("iprp") || is("ipco")) {
        boxes(payload, scan, depth + 1);
    } else if (is("iinf")) {
        // Version and flags, then the entry count in two bytes (version 0) or four.
        const std::size_t header = !payload.empty() && payload[0] == 0 ? 6 : 8;
        if (payload.size() < header) {
            scan.malformed = true;
            return;
        }
        boxes(payload.subspan(header), scan, depth + 1);
    } else if (is("infe")) {
        infe(payload, scan);
    } else if (is("pitm")) {
        pitm(payload, scan);
    } else if (is("iloc")) {
        iloc(payload, scan);
    } else if (is("idat")) {
        scan.idat = payload;
    } else if (is("hvcC")) {
        hvcC(payload, scan);
    }
}

void boxes(Bytes data, Scan& scan, int depth) {
    if (depth > 8) {
        scan.malformed = true;
        return;
    }
    std::size_t at = 0;
    while (at + 8 <= data.size() && scan.spend()) {
        Reader r(data.subspan(at));
        uint64_t size = r.uint(4);
        const std::string type = r.fourcc();
        std::size_t header = 8;
        if (size == 1) {
            size = r.uint(8);
            header = 16;
        } else if (size == 0) {
            size = data.size() - at;
        }
        if (!r.ok() || size < header || size > data.size() - at) {
            scan.malformed = true;
            return;
        }
        box(type.c_str(), data.subspan(at + header, std::size_t(size) - header), scan, depth);
        at += std::size_t(size);
    }
}

// The bytes of one item, joined from its extents.
std::optional<std::vector<std::uint8_t>> itemData(Bytes file, const Scan& scan, uint32_t id) {
    const auto found = scan.locations.find(id);
    if (found == scan.locations.end()) return std::nullopt;
    const Location& location = found->second;
    const Bytes source = location.constructionMethod == 0   ? file
                         : location.constructionMethod == 1 ? scan.idat
                                                            : Bytes{};
    if (source.empty()) return std::nullopt;
    std::vector<std::uint8_t> data;
    for (const Extent& extent : location.extents) {
        const uint64_t start = location.baseOffset + extent.offset;
        const uint64_t length =
            extent.length == 0 ? source.size() - std::min<uint64_t>(start, source.size()) : extent.length;
        if (start < location.baseOffset || start > source.size() || length > source.size() - start ||
            length > 64 - data.size()) {
            return std::nullopt;  // a grid descriptor is a few bytes long
        }
        data.insert(data.end(), source.begin() + long(start), source.begin() + long(start + length));
    }
    return data;
}

}  // namespace

std::optional<Facts> inspect(std::span<const std::uint8_t> file) {
    Scan scan(file.size());
    boxes(file, scan, 0);
    if (scan.malformed || !scan.foundHevc || scan.facts.codedSizes.empty() || !scan.primary) return std::nullopt;
    const auto type = scan.itemTypes.find(*scan.primary);
    if (type == scan.itemTypes.end()) return std::nullopt;
    if (type->second == "hvc1") return scan.facts;
    if (type->second != "grid") return std::nullopt;

    const auto descriptor = itemData(file, scan, *scan.primary);
    if (!descriptor) return std::nullopt;
    Reader r(*descriptor);
    r.uint(1);  // version
    const uint64_t flags = r.uint(1);
    r.uint(2);  // rows and columns, minus one
    const std::size_t width = (flags & 1) ? 4 : 2;
    const int64_t outputWidth = int64_t(r.uint(width));
    const int64_t outputHeight = int64_t(r.uint(width));
    if (!r.ok()) return std::nullopt;
    scan.facts.gridOutput = Size{outputWidth, outputHeight};
    return scan.facts;
}

}  // namespace sorvel::HeifPreflight
