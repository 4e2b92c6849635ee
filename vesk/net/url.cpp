#include "vesk/net/url.h"

#include <charconv>

namespace vesk {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

UrlParts SplitUrl(std::string_view url, size_t pathCapacity) {
    UrlParts parts;
    size_t i = 0;
    for (; i < url.size(); ++i) {
        if (url[i] == '/' && i + 1 < url.size() && url[i + 1] == '/') {
            parts.host.clear();
            ++i;
        } else if (url[i] == '/') {
            break;
        } else if (parts.host.size() < MaxShortTextLength) {
            parts.host += url[i];
        }
    }
    if (i < url.size() && pathCapacity > 0) {
        parts.path = url.substr(i, pathCapacity - 1);
    }
    return parts;
}

ServiceUrl ParseServiceUrl(std::string_view url) {
    ServiceUrl parts;
    const size_t scheme = url.find("://");
    if (scheme != url.npos) {
        parts.tls = EqualsNoCase(url.substr(0, scheme), std::string_view("https"));
        url.remove_prefix(scheme + 3);
    }
    parts.port = parts.tls ? 443 : 80;
    const size_t hostEnd = std::min(url.find_first_of("/:?"), url.size());
    parts.host = url.substr(0, std::min(hostEnd, MaxShortTextLength));
    url.remove_prefix(hostEnd);
    if (url.starts_with(':')) {
        const size_t portEnd = std::min(url.find_first_of("/?"), url.size());
        parts.port = static_cast<uint16_t>(ParseDecimal(url.substr(1, portEnd - 1)).value_or(0) & 0xFFFF);
        url.remove_prefix(portEnd);
    }
    parts.path = url.starts_with('/') ? ByteString(url) : "/" + ByteString(url);
    return parts;
}

int ParseHttpStatus(std::string_view statusLine) {
    const size_t version = statusLine.find("HTTP/1.");
    if (version == statusLine.npos || version + 9 > statusLine.size()) {
        return 0;
    }
    const std::string_view code = statusLine.substr(version + 9, MaxShortTextLength);
    int status = 0;
    std::from_chars(code.data(), code.data() + code.size(), status);
    return status;
}

std::optional<uint64_t> ParseDecimal(std::string_view text) {
    text = TrimStart(text);
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data()) {
        return std::nullopt;
    }
    return value;
}

std::optional<uint64_t> ParseContentLength(std::string_view headerLine) {
    constexpr std::string_view Name = "Content-Length:";
    return headerLine.starts_with(Name) ? ParseDecimal(headerLine.substr(Name.size())) : std::nullopt;
}

ByteString ResolveRedirectUrl(std::string_view location, std::string_view requestUrl) {
    if (location.find("://") != location.npos) {
        return ByteString(location);
    }
    const size_t scheme = requestUrl.find("://");
    const size_t hostStart = scheme == requestUrl.npos ? 0 : scheme + 3;
    const size_t pathStart = std::min(requestUrl.find('/', hostStart), requestUrl.size());
    const std::string_view origin = requestUrl.substr(0, pathStart);
    if (location.starts_with("//")) {
        return ByteString(requestUrl.substr(0, hostStart == 0 ? 0 : hostStart - 2)) + ByteString(location);
    }
    if (location.starts_with('/')) {
        return ByteString(origin) + ByteString(location);
    }
    std::string_view path = requestUrl.substr(pathStart);
    path = path.substr(0, std::min(path.find_first_of("?#"), path.size()));
    ByteString folder(path.substr(0, path.rfind('/') == path.npos ? 0 : path.rfind('/')));
    for (;;) {
        if (location.starts_with("./")) {
            location.remove_prefix(2);
        } else if (location.starts_with("../")) {
            location.remove_prefix(3);
            folder.resize(folder.rfind('/') == folder.npos ? 0 : folder.rfind('/'));
        } else {
            break;
        }
    }
    return ByteString(origin) + folder + "/" + ByteString(location);
}

}  // namespace vesk
