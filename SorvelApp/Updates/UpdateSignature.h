// Checks an update archive's Ed25519 signature over the exact bytes downloaded, with the build's public key.
#pragma once

#include <string>
#include <string_view>

namespace sorvel::UpdateSignature {

// False for any key or signature that is not canonical base64 of the right length, and for a bad signature.
bool verify(std::string_view publicKeyBase64, std::string_view bytes, std::string_view signatureBase64);

}  // namespace sorvel::UpdateSignature
