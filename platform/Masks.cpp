/*
 * Compiles a file-name mask into a list of tokens, then tests names against that list. The
 * constructor and Matches both pass their text through CodePoints, so mask and name are compared
 * in the same upper case. Matches walks the name and the tokens side by side, asking MatchesOne
 * about tokens that take one character and handling runs itself by backtracking.
 */
#include "platform/Masks.h"

#include <QChar>
#include <QList>

namespace lnv {

namespace {

// Names and masks are compared by code point, so a character outside the basic
// plane is one character to "?" as it is to the user.
std::u32string CodePoints(const QString& text) {
  std::u32string out;
  out.reserve(size_t(text.size()));
  for (const char32_t c : text.toUcs4()) out.push_back(char32_t(QChar::toUpper(c)));
  return out;
}

TMask::TToken Token(TMask::TToken::Kind kind) {
  TMask::TToken t;
  t.kind = kind;
  return t;
}

[[noreturn]] void InvalidMask(const QString& mask, qsizetype at) {
  throw EMaskException("'" + mask.toStdString() + "' is an invalid mask at (" + std::to_string(at + 1) + ")");
}

}  // namespace

TMask::TMask(const QString& mask) {
  const std::u32string m = CodePoints(mask);
  const size_t n = m.size();
  size_t p = 0;
  while (p < n) {
    const char32_t c = m[p];
    if (c == U'*') {
      // A run directly after a run adds nothing, so "**" is kept as one token.
      if (fTokens.empty() || fTokens.back().kind != TToken::AnyRun) fTokens.push_back(Token(TToken::AnyRun));
      ++p;
    } else if (c == U'?') {
      fTokens.push_back(Token(TToken::AnyChar));
      ++p;
    } else if (c == U'[') {
      TToken t = Token(TToken::Set);
      ++p;
      if (p < n && m[p] == U'!') {
        t.negate = true;
        ++p;
      }
      // A "]" straight after "[" or "[!" ends the set, which is then empty and refused below.
      // "[a-cx]" gives the ranges A to C and X to X.
      while (p < n && m[p] != U']') {
        const char32_t first = m[p++];
        if (p < n && m[p] == U'-') {
          ++p;
          if (p >= n) InvalidMask(mask, qsizetype(p));
          t.ranges.push_back({first, m[p++]});
        } else {
          t.ranges.push_back({first, first});
        }
      }
      if (p >= n || t.ranges.empty()) InvalidMask(mask, qsizetype(p));
      ++p;  // the closing "]"
      fTokens.push_back(std::move(t));
    } else {
      TToken t = Token(TToken::Literal);
      t.ch = c;
      fTokens.push_back(std::move(t));
      ++p;
    }
  }
}

bool TMask::MatchesOne(const TToken& t, char32_t c) {
  switch (t.kind) {
    case TToken::Literal: return t.ch == c;
    case TToken::AnyChar: return true;
    case TToken::Set: {
      bool in = false;
      for (const TRange& r : t.ranges)
        if (c >= r.First && c <= r.Last) {
          in = true;
          break;
        }
      return in != t.negate;
    }
    case TToken::AnyRun: break;
  }
  return false;
}

bool TMask::Matches(const QString& fileName) const {
  const std::u32string name = CodePoints(fileName);
  const size_t n = name.size(), tn = fTokens.size();
  // Every token but "*" takes exactly one character, so going back to the
  // last "*" and letting it take one more is enough.
  size_t i = 0, t = 0, starT = size_t(-1), starI = 0;
  while (i < n) {
    if (t < tn && fTokens[t].kind == TToken::AnyRun) {
      starT = t++;
      starI = i;
    } else if (t < tn && MatchesOne(fTokens[t], name[i])) {
      ++t;
      ++i;
    } else if (starT != size_t(-1)) {
      // With "*ab" and "aab", B fails at index 1, so the run takes one character and matching
      // restarts there with A, which then fits.
      t = starT + 1;
      i = ++starI;
    } else {
      return false;
    }
  }
  while (t < tn && fTokens[t].kind == TToken::AnyRun) ++t;
  // Tokens left over still need a character each, so the name fails; an empty mask matches only an
  // empty name.
  return t == tn;
}

bool MatchesMask(const QString& fileName, const QString& mask) { return TMask(mask).Matches(fileName); }

}  // namespace lnv
