// How the Save As dialog keeps a file name's extension in step with the
// chosen file type.
#pragma once

#include <cstddef>
#include <string>

// The text buffer file names are rewritten in: 255 characters and a terminator.
constexpr size_t kFileNameEditChars = 255;

// The default extension of filter pair `index` (1-based, 0 also selects the
// first pair) of a filter list (description and pattern, each zero-terminated,
// ended by an empty string): at most 6 characters after the first '.' of the
// pattern, without the dot, up to a ';'; empty when the pair or the dot is
// missing or the extension is a wildcard.
std::string FilterPairExtension(const char* filter, unsigned index);

// The extension of a file-type item such as "Microsoft WAV File (*.wav)": from
// the first '.' up to the next ')' or ';' (".wav"); empty without a '(' or a
// '.', or when the type shows "*.*".
std::string TypeExtension(const std::string& typeText);

// name cut at its last '.' with extension appended, within kFileNameEditChars;
// an empty name stays empty.
std::string ReplaceExtension(const std::string& name, const std::string& extension);

// Whether the name already carries an extension: a '.' after its first
// character.
bool HasExtension(const std::string& name);

// name + "." + extension within kFileNameEditChars; name alone when there is
// no extension.
std::string AppendExtension(const std::string& name, const std::string& extension);
