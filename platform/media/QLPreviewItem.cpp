/*
 * Decides from the address alone whether a document can be previewed, by its scheme and then by
 * the extension of its last path component.
 */
#include "platform/media/QLPreviewItem.hpp"

#include <array>
#include <string_view>

#include "platform/values/Text.hpp"

namespace pf {

namespace {

constexpr std::array<std::string_view, 26> kPreviewableExtensions{
    "pdf",   "txt",     "rtf", "csv", "html", "htm", "doc",  "docx", "xls", "xlsx", "ppt", "pptx", "key",
    "pages", "numbers", "png", "jpg", "jpeg", "gif", "heic", "tiff", "mp3", "m4a",  "mov", "mp4",  "usdz"};

}  // namespace

bool canPreviewDocument(const Url& url) {
    if (!url.scheme() || text::lowercased(*url.scheme()) != "file") {
        return false;
    }
    const std::string path = url.path();
    // Only the last component is searched, so the dot in "/a.pdf/notes" does not count.
    const auto slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind('.');
    // A leading dot marks a hidden name, not an extension: ".pdf" is refused, while "a.b.PDF"
    // gives "pdf" and passes.
    if (dot == std::string::npos || dot == 0) {
        return false;
    }
    const std::string extension = text::lowercased(name.substr(dot + 1));
    for (auto known : kPreviewableExtensions) {
        if (extension == known) {
            return true;
        }
    }
    return false;
}

}  // namespace pf
