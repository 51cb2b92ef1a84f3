/*
 * Builds the two Turtle texts of a saved preset: its own file and the manifest that points to it.
 * Both share WritePresetHead, which leaves the statement open so that each caller adds its own
 * properties and the closing full stop. The preset's Uri, its Impulse and the file name go between
 * < and > as they stand, so they must already pass IsTurtleIri; only the label is escaped here.
 */
#include "lv2/PresetTurtle.h"

#include "lv2/PluginPorts.h"

#include <cstdio>
#include <sstream>

namespace {

// A Turtle string literal: quotes, backslashes and line breaks escaped.
std::string QuotedString(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        switch (c) {
        case '"':
            quoted += "\\\"";
            break;
        case '\\':
            quoted += "\\\\";
            break;
        case '\n':
            quoted += "\\n";
            break;
        case '\r':
            quoted += "\\r";
            break;
        case '\t':
            quoted += "\\t";
            break;
        default:
            quoted += c;
        }
    }
    return quoted + "\"";
}

// With no Uri and an empty self this gives <>, which in Turtle means the document itself.
std::string Subject(const PresetDescription& preset, const std::string& self) {
    return "<" + (preset.Uri.empty() ? self : preset.Uri) + ">";
}

void WritePresetHead(std::ostream& out, const PresetDescription& preset, const std::string& self) {
    out << Subject(preset, self) << "\n"
        << "    a pset:Preset ;\n"
        << "    lv2:appliesTo <" KV_LV2_STEREO_URI "> , <" KV_LV2_MONO_URI "> ;\n"
        << "    rdfs:label " << QuotedString(preset.Label);
}

}  // namespace

bool IsTurtleIri(const std::string& text) {
    if (text.empty())
        return false;
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        // The first test covers the control characters and the space; bytes from 0x80 up pass.
        if (u <= 0x20 || c == '<' || c == '>' || c == '"' || c == '{' || c == '}' || c == '|' || c == '^' || c == '`' ||
            c == '\\') {
            return false;
        }
    }
    return true;
}

std::string FileUri(const std::string& absolutePath) {
    std::string uri = "file://";
    for (const char c : absolutePath) {
        // Unsigned, so that a byte such as 0xC3 prints as %C3 and is not sign-extended past the
        // four-byte buffer.
        const unsigned char u = static_cast<unsigned char>(c);
        const bool plain = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            uri += c;
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", u);
            uri += escaped;
        }
    }
    return uri;
}

std::string PresetTurtle(const PresetDescription& preset) {
    std::ostringstream out;
    out << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
        << "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
        << "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
        << "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n";
    WritePresetHead(out, preset, "");
    out << " ;\n    lv2:port";
    for (size_t i = 0; i < kControlPortCount; ++i) {
        out << (i == 0 ? " " : " , ") << "[\n        lv2:symbol \"" << kControlPorts[i].Symbol << "\" ;\n"
            << "        pset:value " << ControlDecimal(kControlPorts[i], preset.Values[i]) << "\n    ]";
    }
    // Without an impulse the state property is left out altogether.
    if (!preset.Impulse.empty()) {
        out << " ;\n    state:state [\n        <" KV_LV2_IMPULSE_URI "> <" << preset.Impulse << ">\n    ]";
    }
    out << " .\n";
    return out.str();
}

std::string PresetManifest(const PresetDescription& preset, const std::string& fileName) {
    std::ostringstream out;
    out << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
        << "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
        << "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n\n";
    WritePresetHead(out, preset, fileName);
    out << " ;\n    rdfs:seeAlso <" << fileName << "> .\n";
    return out.str();
}
