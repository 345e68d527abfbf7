// An incremental SHA-256 computation whose state can be copied, so a digest can be continued later.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

struct evp_md_st;
struct evp_md_ctx_st;

namespace sorvel {

class Sha256 {
public:
    Sha256();  // throws std::bad_alloc
    Sha256(const Sha256& other);  // the same state, to continue separately
    Sha256& operator=(const Sha256&) = delete;
    ~Sha256();

    void start();
    void update(std::span<const std::uint8_t> bytes);
    // Ends the computation: the digest as 64 lower-case hexadecimal digits.
    std::string hex();

private:
    struct FreeDigest {
        void operator()(evp_md_st* digest) const;
    };
    struct FreeContext {
        void operator()(evp_md_ctx_st* context) const;
    };
    std::unique_ptr<evp_md_st, FreeDigest> digest_;
    std::unique_ptr<evp_md_ctx_st, FreeContext> context_;
};

}  // namespace sorvel
