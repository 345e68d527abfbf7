// Where the scan report goes and how it gets there: the report option's path rule, the test of the destination
// before the scan, and the writer that only ever publishes a new, complete, owner-only file.
#pragma once

#include "platform/FileURL.h"
#include "platform/NewFile.h"
#include "platform/SorvelError.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel::ScanDiagnosticReport {

inline constexpr std::string_view reportOption = "--sorvel-scan-report";

class OutputError : public SorvelError {
public:
    enum class Case { invalidArgument, exists, unavailable, incomplete };

    explicit OutputError(Case which);
    Case which() const { return case_; }

private:
    Case case_;
};

// The report's file from the process arguments (the program's path first): none without the option; throws
// invalidArgument when the option is given twice, has no path after it, or the path is not absolute, ends in
// "/", holds a NUL, "." or "..". The folder is resolved (links and all) when it exists.
std::optional<FileURL> outputURL(const std::vector<std::string>& arguments);

// Before the scan: the folder opens without following a link and nothing, not even a broken link, has the
// name. Throws exists or unavailable.
void checkOutput(const FileURL& url);

// Publishes the bytes as a new file, mode 600, never replacing or following anything; a failure leaves no file.
// Throws exists, unavailable or incomplete.
void write(std::string_view bytes, const FileURL& url, const NewFileOptions& options = {});

}  // namespace sorvel::ScanDiagnosticReport
