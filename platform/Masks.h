#pragma once
// File-name masks as the class library reads them: "*" any run of characters,
// "?" one character, "[abc]", "[a-z]" and "[!abc]" one character of (or not
// of) a set; everything else stands for itself. Letter case is ignored.
#include <QString>
#include <stdexcept>
#include <vector>

namespace lnv {

// A mask that cannot be read: a set without its closing "]", an empty set, a
// range without its end.
class EMaskException : public std::runtime_error {
 public:
  explicit EMaskException(const std::string& message) : std::runtime_error(message) {}
};

class TMask {
 public:
  // Throws EMaskException for a mask that cannot be read.
  explicit TMask(const QString& mask);
  bool Matches(const QString& fileName) const;

 // One step of the mask.
  struct TRange {
    char32_t First, Last;
  };
  struct TToken {
    enum Kind { Literal, AnyChar, AnyRun, Set } kind = Literal;
    char32_t ch = 0;              // Literal, upper-cased
    bool negate = false;          // Set
    std::vector<TRange> ranges;   // Set, upper-cased
  };
 private:
  static bool MatchesOne(const TToken& t, char32_t c);
  std::vector<TToken> fTokens;
};

// One mask, compiled for the one test.
bool MatchesMask(const QString& fileName, const QString& mask);

}  // namespace lnv
