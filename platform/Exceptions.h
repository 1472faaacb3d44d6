#pragma once
// The image library's exception: misuse of the engine and its helpers raises it
// with a short English message.
#include <stdexcept>
#include <string>

namespace lnv {

class EPVException : public std::runtime_error {
 public:
  explicit EPVException(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace lnv
