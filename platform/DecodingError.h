// A stored value that could not be decoded, with Foundation's decoding error kinds and user texts.
#pragma once

#include "SorvelError.h"

#include <string>

namespace sorvel {

class DecodingError : public SorvelError {
public:
    enum class Kind { typeMismatch, valueNotFound, keyNotFound, dataCorrupted };

    // `codingPath` names the value ("summaries[2].folders"); `debugDescription` says what was wrong.
    DecodingError(Kind kind, std::string codingPath, std::string debugDescription)
        : SorvelError(userText(kind)),
          kind_(kind),
          codingPath_(std::move(codingPath)),
          debugDescription_(std::move(debugDescription)) {}

    Kind kind() const { return kind_; }
    const std::string& codingPath() const { return codingPath_; }
    const std::string& debugDescription() const { return debugDescription_; }

    // The same error for a value nested under `prefix` ("summaries[2]").
    DecodingError nestedIn(const std::string& prefix) const {
        std::string path = codingPath_.empty()          ? prefix
                           : codingPath_.front() == '[' ? prefix + codingPath_
                                                        : prefix + "." + codingPath_;
        return DecodingError(kind_, std::move(path), debugDescription_);
    }

    // Foundation's descriptions of its coder errors.
    static std::string userText(Kind kind) {
        if (kind == Kind::keyNotFound || kind == Kind::valueNotFound)
            return "The data couldn\u2019t be read because it is missing.";
        return "The data couldn\u2019t be read because it isn\u2019t in the correct format.";
    }

private:
    Kind kind_;
    std::string codingPath_;
    std::string debugDescription_;
};

}  // namespace sorvel
