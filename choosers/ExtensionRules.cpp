/*
 * Pulls extensions out of filter lists and type labels, and tests, replaces or appends them on
 * file names. A filter's extension comes without its dot, which AppendExtension adds; a label's
 * keeps it, as ReplaceExtension needs.
 */
#include "choosers/ExtensionRules.h"

#include <cstring>

namespace {

constexpr size_t kDefaultExtensionChars = 6;

// Where the file name starts: a '.' in a folder of a typed path is no
// extension.
size_t NameStart(const std::string& name) {
    const size_t separator = name.find_last_of("\\/:");
    return separator == std::string::npos ? 0 : separator + 1;
}

// The cut is at the end, so an overlong name loses its extension first.
std::string Fit(std::string text) {
    if (text.size() > kFileNameEditChars) {
        text.resize(kFileNameEditChars);
    }
    return text;
}

}  // namespace

std::string FilterPairExtension(const char* filter, unsigned index) {
    const unsigned pair = index > 0 ? index - 1 : 0;
    const char* text = filter;
    // Descriptions and patterns alternate: index 2 is pair 1, whose pattern follows 3 strings. An
    // empty string on the way ends the list.
    for (unsigned skip = 0; skip < pair * 2 + 1; ++skip) {
        if (*text == '\0') {
            return std::string();
        }
        text += std::strlen(text) + 1;
    }
    const char* dot = std::strchr(text, '.');
    if (dot == nullptr) {
        return std::string();
    }
    // "*.wvi;*.wav" is first limited to "wvi;*."; the cut at ';' must precede the wildcard test,
    // or that '*' would reject it.
    std::string extension(dot + 1, strnlen(dot + 1, kDefaultExtensionChars));
    // A pattern of several types ("*.wvi;*.wav") gives its first.
    extension = extension.substr(0, extension.find(';'));
    // A wildcard type ("*.*") has no extension to add.
    if (extension.find_first_of("*?") != std::string::npos) {
        return std::string();
    }
    return extension;
}

std::string TypeExtension(const std::string& typeText) {
    if (typeText.find('(') == std::string::npos) {
        return std::string();
    }
    const size_t dot = typeText.find('.');
    if (dot == std::string::npos) {
        return std::string();
    }
    const size_t end = typeText.find_first_of(");", dot);
    std::string extension = typeText.substr(dot, end == std::string::npos ? std::string::npos : end - dot);
    if (extension.size() >= 2 && extension[1] == '*') {
        return std::string();
    }
    return extension;
}

std::string ReplaceExtension(const std::string& name, const std::string& extension) {
    if (name.empty()) {
        return name;
    }
    const size_t dot = name.rfind('.');
    // In "C:\a.b\take" the last dot belongs to the folder, so the extension goes at the end.
    const size_t cut = dot != std::string::npos && dot >= NameStart(name) ? dot : name.size();
    return Fit(name.substr(0, cut) + extension);
}

bool HasExtension(const std::string& name) {
    const size_t start = NameStart(name);
    // The search skips the first character: ".wav" has no extension, while "a." counts as having
    // one.
    return name.size() > start + 1 && name.find('.', start + 1) != std::string::npos;
}

std::string AppendExtension(const std::string& name, const std::string& extension) {
    if (extension.empty()) {
        return Fit(name);
    }
    return Fit(name + "." + extension);
}
