// Signed team statements for test bundles: a fresh Ed25519 key per signer, and bundles with a main executable.
#pragma once

#include "platform/CodeIdentity.h"
#include "platform/PropertyListValue.h"

#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace sorvel::testing {

// Writes `contents` to `path`, creating the folders above it.
inline void writeBundleFile(const std::string& path, const std::string& contents) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
    if (!out) throw std::runtime_error("cannot write " + path);
}

class TeamSigner {
public:
    explicit TeamSigner(std::string team)
        : team_(std::move(team)), key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")) {
        if (!key_) throw std::runtime_error("no Ed25519 key");
    }

    const std::string& team() const { return team_; }

    std::vector<std::uint8_t> publicKey() const {
        std::vector<std::uint8_t> raw(32);
        std::size_t length = raw.size();
        if (EVP_PKEY_get_raw_public_key(key_.get(), raw.data(), &length) != 1)
            throw std::runtime_error("no public key");
        return raw;
    }
    CodeIdentity::TrustedTeams trust() const { return {{team_, publicKey()}}; }

    PropertyListValue::Data sign(const std::string& message) const {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        PropertyListValue::Data signature(64);
        std::size_t length = signature.size();
        if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_.get()) != 1 ||
            EVP_DigestSign(context.get(), signature.data(), &length,
                           reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1)
            throw std::runtime_error("cannot sign");
        return signature;
    }

    // Writes the statement that the bundle's current executable belongs to this team (or to `claimed`).
    void signBundle(const std::string& bundle, const std::string& claimed = "") const {
        const auto identity = CodeIdentity::read(FileURL(bundle, true));
        if (!identity) throw std::runtime_error("no executable in " + bundle);
        const std::string team = claimed.empty() ? team_ : claimed;
        const auto& digest = identity->executableSHA256;
        PropertyListValue::Dictionary statement{
            {"TeamIdentifier", team},
            {"ExecutableSHA256", PropertyListValue::Data(digest.begin(), digest.end())},
            {"Signature", sign(CodeIdentity::teamStatementMessage(team, digest))}};
        writeBundleFile(bundle + "/" + std::string(CodeIdentity::teamStatementPath),
                        PropertyListValue(std::move(statement)).serialized(PropertyListValue::Format::xml));
    }

private:
    struct KeyFree {
        void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    };
    std::string team_;
    std::unique_ptr<EVP_PKEY, KeyFree> key_;
};

// An application bundle at `path` whose Info.plist names the executable "Contents/MacOS/<executable>".
inline std::string executableBundle(const std::string& path, const std::string& identifier,
                                    const std::string& executable = "main", const std::string& code = "#!code\n") {
    PropertyListValue::Dictionary info{{"CFBundleIdentifier", identifier}, {"CFBundleExecutable", executable}};
    writeBundleFile(path + "/Contents/Info.plist",
                    PropertyListValue(std::move(info)).serialized(PropertyListValue::Format::xml));
    writeBundleFile(path + "/Contents/MacOS/" + executable, code);
    return path;
}

}  // namespace sorvel::testing
