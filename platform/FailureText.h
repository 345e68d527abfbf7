// The text a person reads for a failure that reached the interface as an exception_ptr.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace sorvel {

// What a failure says when it carries no text of its own.
inline constexpr std::string_view defaultFailureText = "The operation couldn't be completed.";

// The exception's own text (every SorvelError's is the person's), else `fallback`: for an exception of no standard
// type, or no exception at all.
std::string failureText(const std::exception_ptr& error, std::string_view fallback = defaultFailureText);

}  // namespace sorvel
