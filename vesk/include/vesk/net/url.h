#pragma once

#include <cstdint>
#include <optional>

#include "vesk/core/strings.h"

// The pieces of web addresses that the HTTP clients need. URLs are UTF-8 or ASCII text.

namespace vesk {

struct UrlParts {
    ByteString host;  // As written, with ":port" when the URL has one; at most 259 bytes.
    ByteString path;  // From the first single '/' after the host, query included; empty when there is none.
};

/// A scheme and its "//" are passed over; without "//" the text starts with the host.
UrlParts SplitUrl(std::string_view url, size_t pathCapacity);

/// The parts that the cloud requests take apart: TLS for "https" in any case, default port 443, else 80.
struct ServiceUrl {
    bool tls = false;
    ByteString host;  // Without the port.
    uint16_t port = 0;
    ByteString path;  // With the query; "/" when the URL has none.
};
ServiceUrl ParseServiceUrl(std::string_view url);

/// The number after "HTTP/1.x "; 0 when the text has no "HTTP/1.".
int ParseHttpStatus(std::string_view statusLine);
/// The number of a line "Content-Length: N" (exactly so written); nothing for another line or a number too large.
std::optional<uint64_t> ParseContentLength(std::string_view headerLine);
/// Decimal digits after leading blanks; nothing when there are none or they overflow.
std::optional<uint64_t> ParseDecimal(std::string_view text);

/// A Location against the URL that was asked for: "://" is taken as it is, "/y" keeps the scheme and host, and
/// anything else is relative to the requested document's folder, with "./" and "../" steps applied.
ByteString ResolveRedirectUrl(std::string_view location, std::string_view requestUrl);

bool StartsWithNoCase(std::string_view text, std::string_view prefix);

}  // namespace vesk
