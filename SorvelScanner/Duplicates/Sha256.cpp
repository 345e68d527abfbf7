#include "SorvelScanner/Duplicates/Sha256.h"

#include <openssl/evp.h>

#include <new>

#include "platform/HexDigits.h"

namespace sorvel {

void Sha256::FreeDigest::operator()(EVP_MD* digest) const { EVP_MD_free(digest); }
void Sha256::FreeContext::operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }

// The digest is looked up once per computation object; copies share it.
Sha256::Sha256() : digest_(EVP_MD_fetch(nullptr, "SHA256", nullptr)), context_(EVP_MD_CTX_new()) {
    if (!digest_ || !context_) throw std::bad_alloc();
}

Sha256::Sha256(const Sha256& other) : context_(EVP_MD_CTX_new()) {
    if (EVP_MD_up_ref(other.digest_.get()) != 1) throw std::bad_alloc();
    digest_.reset(other.digest_.get());
    if (!context_ || EVP_MD_CTX_copy_ex(context_.get(), other.context_.get()) != 1) throw std::bad_alloc();
}

Sha256::~Sha256() = default;

void Sha256::start() {
    if (EVP_DigestInit_ex2(context_.get(), digest_.get(), nullptr) != 1) throw std::bad_alloc();
}

void Sha256::update(std::span<const std::uint8_t> bytes) {
    EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size());
}

std::string Sha256::hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context_.get(), digest, &length);
    std::string text;
    text.reserve(std::size_t(length) * 2);
    for (unsigned int i = 0; i < length; ++i) {
        text.push_back(HexDigits::lower[digest[i] >> 4]);
        text.push_back(HexDigits::lower[digest[i] & 0xF]);
    }
    return text;
}

}  // namespace sorvel
