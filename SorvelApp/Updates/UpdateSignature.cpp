/*
 * Decodes a base64 key and signature, then has OpenSSL judge the bytes in one call. Any step that
 * fails ends in false, so a caller cannot tell malformed input from a mismatch. The OpenSSL
 * objects are owned by unique_ptr and freed on each return path.
 */
#include "UpdateSignature.h"

#include <QtCore/QByteArray>

#include <openssl/evp.h>

#include <memory>
#include <optional>

namespace sorvel::UpdateSignature {

namespace {

std::optional<QByteArray> decoded(std::string_view text, qsizetype size) {
    const QByteArray encoded(text.data(), static_cast<qsizetype>(text.size()));
    auto result = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    // Encoding the result again refuses other spellings of the same bytes, such as stray bits set
    // just before the padding.
    if (!result || result.decoded.size() != size || result.decoded.toBase64() != encoded) return std::nullopt;
    return result.decoded;
}

}  // namespace

bool verify(std::string_view publicKeyBase64, std::string_view bytes, std::string_view signatureBase64) {
    const auto key = decoded(publicKeyBase64, 32);
    const auto signature = decoded(signatureBase64, 64);
    if (!key || !signature) return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> publicKey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key->data()),
                                    static_cast<std::size_t>(key->size())),
        &EVP_PKEY_free);
    if (!publicKey) return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 does its own hashing, so the digest argument stays null.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, publicKey.get()) != 1) return false;
    // Only 1 means a match; 0 and negative error results both become false.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature->data()),
                            static_cast<std::size_t>(signature->size()),
                            reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) == 1;
}

}  // namespace sorvel::UpdateSignature
