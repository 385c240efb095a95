/*
 * Takes slash-separated paths apart and joins them purely as text. Apart from pathComponents, the
 * functions reduce their text to a tidy form and look backwards in it for the last slash or dot,
 * or append to it. The offset helpers rely on that form, since a trailing slash would make the
 * last component empty. pathComponents walks the raw text instead, because a trailing slash shows
 * in its result.
 */
#include "platform/values/TextPaths.hpp"

namespace pf::text {

namespace {

// Repeated slashes become one and a trailing slash goes, unless the path is the root.
std::string tidySlashes(std::string_view path) {
    std::string tidy;
    tidy.reserve(path.size());
    for (char c : path) {
        // Comparing with the last character kept collapses a run of any length: "//a///b/" leaves
        // the loop as "/a/b/" and then loses its last slash.
        if (c == '/' && !tidy.empty() && tidy.back() == '/') {
            continue;
        }
        tidy.push_back(c);
    }
    if (tidy.size() > 1 && tidy.back() == '/') {
        tidy.pop_back();
    }
    return tidy;
}

// The offset in a tidy path where its last component starts.
std::size_t lastComponentStart(const std::string& tidy) {
    std::size_t slash = tidy.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

// The offset of the extension's dot in a tidy path, or npos when it has no extension.
std::size_t extensionDot(const std::string& tidy) {
    if (tidy == "/") {
        return std::string::npos;
    }
    std::size_t start = lastComponentStart(tidy);
    std::size_t dot = tidy.rfind('.');
    // The search covers the whole path, so the dot may belong to a folder: in "/a.d/b" it is at 2,
    // before the last component at 5, and does not count.
    if (dot == std::string::npos || dot <= start || dot + 1 == tidy.size()) {
        return std::string::npos;
    }
    return dot;
}

}  // namespace

std::string lastPathComponent(std::string_view path) {
    std::string tidy = tidySlashes(path);
    // Nothing follows the root's slash, so without this case the result would be "".
    if (tidy == "/") {
        return tidy;
    }
    return tidy.substr(lastComponentStart(tidy));
}

std::string pathExtension(std::string_view path) {
    std::string tidy = tidySlashes(path);
    std::size_t dot = extensionDot(tidy);
    return dot == std::string::npos ? std::string() : tidy.substr(dot + 1);
}

std::string deletingLastPathComponent(std::string_view path) {
    std::string tidy = tidySlashes(path);
    if (tidy == "/") {
        return tidy;
    }
    std::size_t slash = tidy.rfind('/');
    if (slash == std::string::npos) {
        return {};
    }
    // A slash at 0 is the root itself and has to stay: "/tmp" gives "/", while "a/b" gives "a".
    return slash == 0 ? std::string("/") : tidy.substr(0, slash);
}

std::string deletingPathExtension(std::string_view path) {
    std::string tidy = tidySlashes(path);
    std::size_t dot = extensionDot(tidy);
    return dot == std::string::npos ? tidy : tidy.substr(0, dot);
}

std::vector<std::string> pathComponents(std::string_view path) {
    std::vector<std::string> components;
    if (path.empty()) {
        return components;
    }
    if (path.front() == '/') {
        components.emplace_back("/");
    }
    std::size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && path[i] == '/') {
            ++i;
        }
        std::size_t end = i;
        while (end < path.size() && path[end] != '/') {
            ++end;
        }
        // The run is empty when only slashes were left, so no empty component is added.
        if (end > i) {
            components.emplace_back(path.substr(i, end - i));
        }
        i = end;
    }
    // The size test keeps "/" from being listed twice.
    if (path.size() > 1 && path.back() == '/') {
        components.emplace_back("/");
    }
    return components;
}

std::string appendingPathComponent(std::string_view path, std::string_view component) {
    // Joining onto an empty path would put a slash in front and make a relative component
    // absolute.
    if (path.empty()) {
        return tidySlashes(component);
    }
    // The slash is added unconditionally, as tidying removes any surplus: "/" and "x" join to
    // "//x" and give "/x", and an empty component leaves the path itself.
    std::string joined(path);
    joined += '/';
    joined += component;
    return tidySlashes(joined);
}

std::optional<std::string> appendingPathExtension(std::string_view path, std::string_view extension) {
    std::string tidy = tidySlashes(path);
    // The path is tested in tidy form, so "//" counts as the root. A slash in the extension would
    // start a new component.
    if (tidy.empty() || tidy == "/" || extension.empty() || extension.find('/') != std::string_view::npos) {
        return std::nullopt;
    }
    tidy += '.';
    tidy += extension;
    return tidy;
}

}  // namespace pf::text
