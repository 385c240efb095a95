// Slash-separated path texts with the platform's path-string semantics.
//
// Repeated slashes count as one and a trailing slash is ignored ("/a/b/" has the last
// component "b"), except that "/" alone is the root. An extension is the part of the last
// component after its last '.', when that dot is neither the component's first nor its last
// character. No tilde expansion, no "." or ".." resolution, no access to the file system.
//
// Stateless free functions; any thread may call them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pf::text {

// "/tmp/scratch.tiff" → "scratch.tiff", "/a/b/" → "b", "/" → "/", "" → "".
std::string lastPathComponent(std::string_view path);
// "/tmp/scratch.tiff" → "tiff"; "" when there is none (".profile", "name.", "/tmp/").
std::string pathExtension(std::string_view path);
// "/tmp/scratch.tiff" → "/tmp", "/tmp/" → "/", "/" → "/", "scratch" → "".
std::string deletingLastPathComponent(std::string_view path);
// "/tmp/scratch.tiff" → "/tmp/scratch", "/tmp/" → "/tmp", ".profile" unchanged.
std::string deletingPathExtension(std::string_view path);
// "/tmp/scratch" → {"/", "tmp", "scratch"}; a trailing slash adds a last "/"; "" → {}.
std::vector<std::string> pathComponents(std::string_view path);
// Joins with one slash and tidies the slashes: ("/tmp/", "/x") → "/tmp/x", ("", "x") → "x".
std::string appendingPathComponent(std::string_view path, std::string_view component);
// The path with "." and the extension after its last component: ("/tmp/", "txt") →
// "/tmp.txt". None when the path is empty or the root, or when the extension is empty or
// holds a slash.
std::optional<std::string> appendingPathExtension(std::string_view path, std::string_view extension);

}  // namespace pf::text
