/*
 * Turns a list of findings into one string, as text lines or JSON objects, and decides from their
 * severities whether the check fails. Report chooses the formatter; both formatters take the
 * file's path from FindingPath, so a finding is named alike in either form. Strings in the JSON go
 * through JsonString, which relies on Utf8Length to keep malformed bytes out. The functions hold
 * no state and print nothing themselves.
 */
#include "authoring/check_report.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "authoring/issue_bytes.h"

namespace kova::authoring {

namespace {

std::string_view SeverityWord(Severity severity) {
  return severity == Severity::Error ? "error" : "warning";
}

// The length of the well-formed UTF-8 sequence (shortest form, no surrogate, at most
// U+10FFFF) that starts `bytes`; 0 when there is none.
std::size_t Utf8Length(std::string_view bytes) {
  // The cast matters where char is signed: bytes from 0x80 up would compare as negative. `bytes`
  // must not be empty, since b(0) is read unchecked.
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = b(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  // These bounds hold for the second byte alone. After 0xED, high is 0x9F, so ED A0 80, a
  // surrogate, gives 0, while ED 9F BF gives 3.
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // The size is tested first, so a sequence cut off by the end gives 0 without a read past it.
  if (bytes.size() < length || b(1) < low || b(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (b(i) < 0x80 || b(i) > 0xBF) return 0;
  return length;
}

// `text` as a JSON string: quotes, backslashes and control characters escaped, every
// byte that starts no UTF-8 character as U+FFFD.
std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    const std::size_t length = Utf8Length(text.substr(at));
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      // Just one byte is skipped, so E2 82 41 becomes two U+FFFD and then "A": the good character
      // after a broken sequence survives.
      ++at;
      continue;
    }
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      out += escaped;
    } else {
      out.append(text.substr(at, length));
    }
    at += length;
  }
  return out + "\"";
}

std::string PathStart(std::string_view issuePath) {
  std::string path(issuePath);
  // An empty path stays empty; a slash here would turn a relative name into one at the root.
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

}  // namespace

std::string FindingPath(std::string_view issuePath, const Finding& finding) {
  return PathStart(issuePath) + Shown(finding.file);
}

std::string FindingText(const Finding& finding, std::string_view issuePath) {
  std::string text = FindingPath(issuePath, finding);
  if (finding.line > 0) {
    text += ":" + std::to_string(finding.line);
    if (finding.column > 0) text += ":" + std::to_string(finding.column);
  }
  text += ": ";
  text += SeverityWord(finding.severity);
  return text + ": " + Shown(finding.message) + "\n";
}

std::string FindingJson(const Finding& finding, std::string_view issuePath) {
  return "{\"path\":" + JsonString(FindingPath(issuePath, finding)) +
         ",\"line\":" + std::to_string(finding.line) +
         ",\"column\":" + std::to_string(finding.column) +
         ",\"severity\":" + JsonString(SeverityWord(finding.severity)) +
         ",\"code\":" + JsonString(finding.code) +
         ",\"message\":" + JsonString(Shown(finding.message)) + "}\n";
}

std::string Report(const std::vector<Finding>& findings, const CheckOptions& options) {
  std::string report;
  for (const Finding& finding : findings) {
    report += options.format == ReportFormat::Json ? FindingJson(finding, options.issuePath)
                                                   : FindingText(finding, options.issuePath);
  }
  return report;
}

bool CheckFails(const std::vector<Finding>& findings, bool strict) {
  // Over an empty list any_of is false, so a check without findings passes even when strict.
  return std::any_of(findings.begin(), findings.end(), [strict](const Finding& f) {
    return strict || f.severity == Severity::Error;
  });
}

}  // namespace kova::authoring
